/*
 * Lists the language files compiled into the resources and puts them in the order of the menu in
 * the application definition. The directory listing decides which codes exist; the menu only ranks
 * them, so an unreadable definition or a missing menu section still yields every code, in name
 * order.
 */
#include "testlanguages.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <algorithm>

namespace {

// The element names of the language menu of the compiled-in definition.
QStringList menuEntries()
{
    QFile file(QStringLiteral(":/Resources/mainapplication.xml"));
    QDomDocument definition;
    if (!file.open(QIODevice::ReadOnly) || !definition.setContent(&file))
        return {};
    QStringList names;
    const QDomElement menu = definition.documentElement()
                                 .firstChildElement(QStringLiteral("MenuSection"))
                                 .firstChildElement(QStringLiteral("Sprache"));
    for (QDomElement entry = menu.firstChildElement(); !entry.isNull();
         entry = entry.nextSiblingElement())
        names << entry.tagName();
    return names;
}

} // namespace

QStringList TestLanguages::codes()
{
    const QString suffix = QStringLiteral(".xml");
    QStringList codes = QDir(QStringLiteral(":/Resources/lang/"))
                            .entryList({QLatin1Char('*') + suffix}, QDir::Files, QDir::Name);
    // An empty list would let every test over the languages pass without testing one.
    if (codes.isEmpty())
        qFatal("no language files under :/Resources/lang/");
    for (QString &code : codes)
        code.chop(suffix.size());
    const QStringList menu = menuEntries();
    // Ranks a code missing from the menu one past the last entry: with 5 entries it gets 5, behind
    // 0 to 4.
    const auto place = [&menu](const QString &code) {
        const auto index = menu.indexOf(code);
        return index < 0 ? menu.size() : index;
    };
    // Stability keeps the listing's name order among codes of equal rank.
    std::stable_sort(codes.begin(), codes.end(),
                     [&place](const QString &a, const QString &b) { return place(a) < place(b); });
    return codes;
}
