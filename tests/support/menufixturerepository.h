#pragma once

#include "datapool/repositoryutilities.h"

#include <QString>

// The repository over the product definition with the menus of a fixture document (the
// children of its MenuSection) added behind the product's menus, so that test menus can use
// the product's settings and texts.
class MenuFixtureRepository : public RepositoryUtilities
{
public:
    explicit MenuFixtureRepository(const QString &path);
    bool isLoaded() const { return loaded; }

private:
    bool loaded = false;
};
