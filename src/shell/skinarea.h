#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>

// One clickable area of the device picture: the key it stands for and where it lies.
struct SkinArea
{
    QString name;
    // Key code posted for the area; 0 for none.
    int keyCode = 0;
    // A Qt::CursorShape value shown while the pointer is over the area.
    int cursorShape = Qt::PointingHandCursor;
    QRect rect;
    // The area cut from the picture of the pressed keys; null until the skin loads it.
    QPixmap downPicture;
};
