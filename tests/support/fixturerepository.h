#pragma once

#include "datapool/repositoryutilities.h"

#include <QString>

// The repository over a fixture document from the test's own resources instead of the
// product definition; the language files stay the product's.
class FixtureRepository : public RepositoryUtilities
{
public:
    explicit FixtureRepository(const QString &path);
    bool isLoaded() const { return loaded; }

private:
    bool loaded = false;
};
