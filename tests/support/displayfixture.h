#pragma once

#include "display/fontcollection.h"
#include "support/fixturerepository.h"
#include "support/testiomanager.h"

#include <QString>

// The global objects a display unit reads, published while the fixture lives: the test
// platform, the repository over a fixture definition and the fonts.
class DisplayFixture
{
public:
    explicit DisplayFixture(const QString &definition);
    ~DisplayFixture();

    DisplayFixture(const DisplayFixture &) = delete;
    DisplayFixture &operator=(const DisplayFixture &) = delete;

    TestIoManager io;
    FixtureRepository repository;
    FontCollection fonts;
};
