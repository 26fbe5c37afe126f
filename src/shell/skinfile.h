#pragma once

#include "shell/skinarea.h"

#include <QByteArray>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class QDomElement;

// What a skin file describes: the two pictures of the device's front, the device screen's
// rectangle, the audio-pause LED and the clickable areas in file order.
class SkinFile
{
public:
    // The compiled-in skin file has about 3 KiB; anything near this is no skin file.
    static constexpr qint64 MAX_SIZE = 65536;

    // Reads the file's content. Content that is too large, is no XML or has another root than
    // "skin" is reported on the debug output and leaves everything empty (false).
    bool read(const QByteArray &content);

    // The Qt::CursorShape of a cursor name of the file; the pointing hand for any other name.
    static int cursorShape(const QString &name);

    QString upPictureName;
    QString downPictureName;
    QRect screenRect;
    // Empty (no LED) without an `led` element.
    QRectF ledRect;
    std::vector<std::unique_ptr<SkinArea>> areas;
    // The last area marked as power button; null when none is.
    SkinArea *powerArea = nullptr;

private:
    void readArea(const QDomElement &element);
};
