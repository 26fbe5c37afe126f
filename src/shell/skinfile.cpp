/*
 * Turns the XML of a skin file into picture names, rectangles and a list of clickable areas.
 * read() checks size, syntax and root element before it stores anything, then walks the root's
 * children and hands each area element to readArea(), which appends to the list. Unknown elements
 * are passed over, and missing attributes become empty strings or zeros.
 */
#include "skinfile.h"

#include <QDomDocument>
#include <QDomElement>
#include <QKeySequence>
#include <QMap>

#include <cstdio>

int SkinFile::cursorShape(const QString &name)
{
    static const QMap<QString, int> shapes = {
        {QStringLiteral("Arrow"), Qt::ArrowCursor},
        {QStringLiteral("UpArrow"), Qt::UpArrowCursor},
        {QStringLiteral("Cross"), Qt::CrossCursor},
        {QStringLiteral("Wait"), Qt::WaitCursor},
        {QStringLiteral("Ibeam"), Qt::IBeamCursor},
        {QStringLiteral("SizeVer"), Qt::SizeVerCursor},
        {QStringLiteral("SizeHor"), Qt::SizeHorCursor},
        {QStringLiteral("SizeBDiag"), Qt::SizeBDiagCursor},
        {QStringLiteral("SizeFDiag"), Qt::SizeFDiagCursor},
        {QStringLiteral("SizeAll"), Qt::SizeAllCursor},
        {QStringLiteral("Blank"), Qt::BlankCursor},
        {QStringLiteral("SplitV"), Qt::SplitVCursor},
        {QStringLiteral("SplitH"), Qt::SplitHCursor},
        {QStringLiteral("PointingHand"), Qt::PointingHandCursor},
        {QStringLiteral("Forbidden"), Qt::ForbiddenCursor},
        {QStringLiteral("WhatsThis"), Qt::WhatsThisCursor},
        {QStringLiteral("Busy"), Qt::BusyCursor},
    };
    // The lookup is case-sensitive; a missing cursor attribute arrives as an empty name and gets
    // the pointing hand too.
    return shapes.value(name, Qt::PointingHandCursor);
}

bool SkinFile::read(const QByteArray &content)
{
    // Checked ahead of the parser, so oversized content costs no document tree: 65536 bytes still
    // pass, 65537 do not.
    if (content.size() > MAX_SIZE) {
        qDebug("Skin file larger than %lld bytes.", MAX_SIZE);
        return false;
    }
    QDomDocument doc;
    QString errorMessage;
    int errorLine = 0;
    if (!doc.setContent(content, &errorMessage, &errorLine)) {
        qDebug("Error reading skin file at line %d: %s.", errorLine, qPrintable(errorMessage));
        return false;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("skin")) {
        qDebug("Expected 'skin' element");
        return false;
    }

    // A later images or led element replaces the values of an earlier one, while areas add up.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("images")) {
            upPictureName = e.attribute(QStringLiteral("up"));
            downPictureName = e.attribute(QStringLiteral("down"));
            screenRect = QRect(e.attribute(QStringLiteral("viewX")).toInt(),
                               e.attribute(QStringLiteral("viewY")).toInt(),
                               e.attribute(QStringLiteral("viewW")).toInt(),
                               e.attribute(QStringLiteral("viewH")).toInt());
        } else if (e.tagName() == QLatin1String("led")) {
            ledRect = QRectF(e.attribute(QStringLiteral("x")).toDouble(),
                             e.attribute(QStringLiteral("y")).toDouble(),
                             e.attribute(QStringLiteral("w")).toDouble(),
                             e.attribute(QStringLiteral("h")).toDouble());
        } else if (e.tagName() == QLatin1String("area")) {
            readArea(e);
        }
    }
    return true;
}

void SkinFile::readArea(const QDomElement &element)
{
    auto area = std::make_unique<SkinArea>();
    area->name = element.attribute(QStringLiteral("name"));

    // "Ctrl+A" is one combination, of which only the key A is kept; "A, B" counts two and is
    // refused. An area without a valid key stays in the list with code 0, so it can be clicked but
    // sends no key.
    const QKeySequence sequence(element.attribute(QStringLiteral("key")));
    // A name the parser does not know comes back as Key_unknown, which is no key either.
    if (sequence.count() == 1 && sequence[0].key() != Qt::Key_unknown) {
        area->keyCode = sequence[0].key();
    } else {
        std::fprintf(stderr, "Invalid key code for area '%s'\n", qPrintable(area->name));
        area->keyCode = 0;
    }

    area->cursorShape = cursorShape(element.attribute(QStringLiteral("cursor")));

    // The last rect element counts. Without one the rectangle stays null and contains no point, so
    // the area cannot be hit.
    for (QDomElement r = element.firstChildElement(QStringLiteral("rect")); !r.isNull();
         r = r.nextSiblingElement(QStringLiteral("rect"))) {
        area->rect = QRect(
            r.attribute(QStringLiteral("x")).toInt(), r.attribute(QStringLiteral("y")).toInt(),
            r.attribute(QStringLiteral("w")).toInt(), r.attribute(QStringLiteral("h")).toInt());
    }

    // Taken before the move below empties the unique_ptr; the area's address does not change when
    // the vector grows.
    if (element.attribute(QStringLiteral("powerbutton")) == QLatin1String("1"))
        powerArea = area.get();
    areas.push_back(std::move(area));
}
