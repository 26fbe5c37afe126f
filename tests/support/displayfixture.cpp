/*
 * Publishes the fixture's own repository and fonts through the global pointers and nulls both
 * before those members are destroyed.
 */
#include "displayfixture.h"

#include "app/globals.h"

DisplayFixture::DisplayFixture(const QString &definition)
    : repository(definition)
{
    global::repository = &repository;
    global::fonts = &fonts;
}

DisplayFixture::~DisplayFixture()
{
    global::repository = nullptr;
    global::fonts = nullptr;
}
