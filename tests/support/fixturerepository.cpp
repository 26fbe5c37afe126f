/*
 * Loads the fixture into the inherited document, emptied first, and keeps the result for
 * isLoaded().
 */
#include "fixturerepository.h"

FixtureRepository::FixtureRepository(const QString &path)
{
    document.clear();
    loaded = loadXML(path, document);
}
