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
        VASSERT(connect(einstParam, &IntegerEinstellParameter::parameterChanged, this,
                        &EinstellParameterSet::einstellParameterChanged, Qt::DirectConnection));
    }
    return true;
}

IntegerEinstellParameter *EinstellParameterSet::getEPByID(unsigned int id) const
{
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
