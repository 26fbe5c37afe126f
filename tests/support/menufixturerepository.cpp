/*
 * Loads the fixture into a document of its own and copies its menus to the end of the product's
 * menu section. An unreadable fixture or a missing section on either side leaves isLoaded() false.
 */
#include "menufixturerepository.h"

#include <QDomDocument>

namespace {

const QString MENU_SECTION = QStringLiteral("MenuSection");

} // namespace

MenuFixtureRepository::MenuFixtureRepository(const QString &path)
{
    QDomDocument fixture;
    if (!loadXML(path, fixture))
        return;
    QDomElement target = document.documentElement().firstChildElement(MENU_SECTION);
    const QDomElement source = fixture.documentElement().firstChildElement(MENU_SECTION);
    if (target.isNull() || source.isNull())
        return;
    // A node belongs to its document, so a deep copy is imported; the source stays intact and the
    // sibling walk goes on.
    for (QDomElement menu = source.firstChildElement(); !menu.isNull();
         menu = menu.nextSiblingElement())
        target.appendChild(document.importNode(menu, true));
    loaded = true;
}
