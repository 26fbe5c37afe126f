/*
 * Builds and owns the list of setting parameters, finds them by id and passes their change signals
 * on as its own. Filling expects an empty list, reads the key names below a base path and creates
 * one parameter per name, in that order. A second table holds the same pointers by id and owns
 * nothing.
 */
#include "einstellparameterset.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/repositoryutilities.h"

#include <QStringList>
#include <new>

EinstellParameterSet::EinstellParameterSet() = default;

EinstellParameterSet::~EinstellParameterSet()
{
    for (IntegerEinstellParameter *einstParam : einstellParameter)
        delete einstParam;
    einstellParameter.clear();
    byId.clear();
}

bool EinstellParameterSet::fillFromRepository(const QString &base)
{
    VASSERT(!einstellParameter.size());
    QStringList names;
    if (!global::repository || !global::repository->getKeyList(base, &names)) {
        VLOG(LOG_LEVEL_FATAL, "List of EinstellParameter is empty!");
        fatalError();
        return false;
    }
    for (const QString &name : names) {
        // Appended only once it has read its definition: a ref can name earlier ones only.
        auto *einstParam = new (std::nothrow) IntegerEinstellParameter(base, name, this);
        if (!einstParam) {
            VLOG(LOG_LEVEL_FATAL, "error allocating einstParam!");
            fatalError();
            return false;
        }
        einstellParameter.push_back(einstParam);
        index(einstParam);
        // Connected only after construction, so changes made while the definition is read are not
        // passed on. The direct connection runs the receivers inside the call that changes the
        // value.
        VASSERT(connect(einstParam, &IntegerEinstellParameter::parameterChanged, this,
                        &EinstellParameterSet::einstellParameterChanged, Qt::DirectConnection));
    }
    return true;
}

void EinstellParameterSet::index(IntegerEinstellParameter *einstParam)
{
    const int id = einstParam->id();
    if (id < 0 || id >= MAX_INDEXED_ID)
        return;
    // Grows only as far as needed: id 5 on an empty table gives six slots, with 0 to 4 null until
    // their parameters come.
    if (byId.size() <= size_t(id))
        byId.resize(size_t(id) + 1, nullptr);
    // The first parameter of an id is the one found, as in the list.
    if (!byId[size_t(id)])
        byId[size_t(id)] = einstParam;
}

IntegerEinstellParameter *EinstellParameterSet::getEPByID(unsigned int id) const
{
    // Looked up many times in every tick: by index where the id allows.
    if (id < byId.size() && byId[id])
        return byId[id];
    // Reached for ids the index does not hold. The cast lets a negative id match too: -1 is found
    // as 4294967295.
    for (IntegerEinstellParameter *einstParam : einstellParameter) {
        if (unsigned(einstParam->id()) == id)
            return einstParam;
    }
    VLOG(LOG_LEVEL_FATAL, "EinstellParameter %d not found!", int(id));
    fatalError();
    return nullptr;
}

bool EinstellParameterSet::updateTranslations()
{
    for (IntegerEinstellParameter *einstParam : einstellParameter)
        einstParam->updateTranslations();
    return true;
}
