/*
 * Sets up the global objects in steps: the fonts, then soft keys built from their own fixture,
 * then the repository with the fixture's menus. The flag valid gathers the results of the loads
 * and of choosing the default language. The setting methods work directly on the data pool.
 */
#include "menurig.h"

#include "app/globals.h"
#include "datapool/datenpool.h"
#include "display/atomdisplayunit.h"
#include "display/displayunitset.h"
#include "display/displayunitsetset.h"
#include "support/fixturerepository.h"

namespace {

const QString TRIGGER_FIELD = QStringLiteral("/MainApplication/DisplayUnitSection/SK0/Trigger");
constexpr unsigned int SOFTKEY_SET_SK0 = 0;

} // namespace

MenuRig::MenuRig(const QString &menuFixture, const QString &softkeyFixture)
    : io(device.io)
{
    global::fonts = &fonts;
    screen.resize(800, 480);
    screen.show();

    if (!softkeyFixture.isEmpty()) {
        // The field reads its definition once, when it is built.
        FixtureRepository definition(softkeyFixture);
        valid = definition.isLoaded();
        // The global pointer names a local object here, so it must return to the device's
        // repository before this block ends.
        global::repository = &definition;
        auto *set = new DisplayUnitSet;
        set->addDisplayUnit(new AtomDisplayUnit(TRIGGER_FIELD, &screen));
        softkeys = std::make_unique<DisplayUnitSetSet>();
        softkeys->addDisplayUnitSet(SOFTKEY_SET_SK0, set);
        // The data pool gets a plain pointer; the rig keeps ownership and withdraws the pointer in
        // its destructor.
        global::datenpool->softkeySets = softkeys.get();
        global::repository = device.repository.get();
    }

    if (!menuFixture.isEmpty()) {
        repository = std::make_unique<MenuFixtureRepository>(menuFixture);
        valid = valid && repository->isLoaded();
        global::repository = repository.get();
        // Runs after the repository switch, and not at all once an earlier step has failed.
        valid = valid && setLanguage(QString::fromLatin1(DatenPool::DEFAULTLANG));
    }
}

MenuRig::~MenuRig()
{
    // The soft keys, fonts and menu repository are members about to be destroyed, so no global may
    // keep pointing at them.
    global::datenpool->softkeySets = nullptr;
    global::repository = device.repository.get();
    global::fonts = nullptr;
}

bool MenuRig::setLanguage(const QString &code)
{
    return global::datenpool->setActiveLanguage(code);
}

IntegerEinstellParameter *MenuRig::setting(int id) const
{
    return global::datenpool->getEPByID(unsigned(id));
}

void MenuRig::setSetting(int id, int value) const
{
    setting(id)->setValue(value);
}

int MenuRig::pending(int id) const
{
    return setting(id)->previewValue();
}
