#pragma once

#include "display/fontcollection.h"
#include "support/menufixturerepository.h"
#include "support/testdevice.h"

#include <QString>
#include <QWidget>
#include <memory>

class DisplayUnitSetSet;
class IntegerEinstellParameter;

// What a menu needs around it: the test platform, an initialised data pool, the screen
// fonts and a repository over the product definition plus the fixture's menus, published as
// the global objects while the rig lives, and a shown 800 x 480 screen as the menus' parent.
// Given a soft-key fixture, the rig also builds the soft-key set SK0 from it and hands it to
// the data pool, as the main view does (the trigger lines take their "off" text from it).
class MenuRig
{
public:
    explicit MenuRig(const QString &menuFixture = QString(),
                     const QString &softkeyFixture = QString());
    ~MenuRig();

    MenuRig(const MenuRig &) = delete;
    MenuRig &operator=(const MenuRig &) = delete;

    bool isValid() const { return valid; }
    bool setLanguage(const QString &code);
    IntegerEinstellParameter *setting(int id) const;
    // Value and pending value (no preview is open).
    void setSetting(int id, int value) const;
    int pending(int id) const;

    TestDevice device;
    TestIoManager &io;
    FontCollection fonts;
    std::unique_ptr<MenuFixtureRepository> repository;
    std::unique_ptr<DisplayUnitSetSet> softkeys;
    QWidget screen;

private:
    bool valid = true;
};
