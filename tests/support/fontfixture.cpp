/*
 * Publishes the fonts, and withdraws them only while the global pointer still names this
 * collection.
 */
#include "fontfixture.h"

#include "app/globals.h"

FontFixture::FontFixture()
{
    global::fonts = &fonts;
}

FontFixture::~FontFixture()
{
    if (global::fonts == &fonts)
        global::fonts = nullptr;
}
