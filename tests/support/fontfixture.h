#pragma once

#include "display/fontcollection.h"
#include "support/testiomanager.h"

// The test platform and a font collection published as global::fonts while it lives.
class FontFixture
{
public:
    FontFixture();
    ~FontFixture();

    FontFixture(const FontFixture &) = delete;
    FontFixture &operator=(const FontFixture &) = delete;

    TestIoManager io;
    FontCollection fonts;
};
