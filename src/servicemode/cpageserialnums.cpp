/*
 * Lists the seven serial numbers of the data pool and lets the user replace one digit by digit.
 * The index into names, into serialNumbers and cursorRow are the same number, so a selected row
 * addresses its pool entry directly. Enter on a row runs startEntry, which hands the following
 * keys to editDigits; finishEntry writes the result back and returns to row selection. In between,
 * digits and digitCursor hold the entry, and replacedText holds the text to fall back on.
 */
#include "cpageserialnums.h"

#include "app/globals.h"
#include "datapool/datenpool.h"
#include "display/fontcollection.h"
#include "servicemode/cdoublelabel.h"

#include <limits>

namespace {

constexpr int TEXT_PIXEL_SIZE = 20;
constexpr int LEGEND_ENCODER0 = 3;
const QRect HINT_GEOMETRY {85, 370, 625, 60};

// At most ten digits, so the value always fits 64 bits.
bool fitsSerialNumber(const QString &text)
{
    // toLongLong clears ok for an empty or non-numeric text, so that is refused too. 2147483648
    // parses into 64 bits but is one above the qint32 maximum.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= 0 && value <= std::numeric_limits<qint32>::max();
}

QFont digitFont()
{
    QFont font(FontCollection::getFontFamily());
    font.setWeight(QFont::Bold);
    font.setPixelSize(TEXT_PIXEL_SIZE);
    return font;
}

} // namespace

CPageSerialNums::CPageSerialNums(QWidget *parent, int id, CStandardView *view)
    : CStandardPage(parent, id, view)
    , names {QStringLiteral("Corvana Transport"), QStringLiteral("Mainboard"),
             QStringLiteral("Powerboard"),        QStringLiteral("Display Adapter"),
             QStringLiteral("SyTaven Sensor"),    QStringLiteral("Qt license"),
             QStringLiteral("Pneumatic")}
    , digitY {DIGIT_Y,
              DIGIT_Y + DIGIT_ROW_PITCH,
              DIGIT_Y + 2 * DIGIT_ROW_PITCH,
              DIGIT_Y + 3 * DIGIT_ROW_PITCH,
              DIGIT_Y + 4 * DIGIT_ROW_PITCH,
              DIGIT_Y + 5 * DIGIT_ROW_PITCH,
              DIGIT_Y + 6 * DIGIT_ROW_PITCH}
{
    for (quint8 &digit : digits)
        digit = DIGIT_NOT_SET;
    for (int i = 0; i < DIGIT_COUNT; ++i) {
        // On the shared view, so that they stand over its rows.
        CLabel *label = new CLabel(view);
        // Position 9 starts at x = 506 + 17 * 9 = 659. The y of the first row is only a start
        // value: startEntry moves the labels to the selected row.
        label->setGeometry(DIGIT_X + DIGIT_PITCH * i, DIGIT_Y, DIGIT_WIDTH, DIGIT_HEIGHT);
        label->setFont(digitFont());
        label->setAlignment(Qt::AlignCenter);
        label->setStyle(CLabel::STYLE_SELECTED);
        label->hide();
        digitLabels[i] = label;
    }
}

void CPageSerialNums::enterAction()
{
    CStandardPage::enterAction();
    headerLabels[0]->setText(QStringLiteral("Serial Numbers"));
    leftRowCount = 0;
    rightRowCount = 0;
    for (int i = 0; i < NUMBER_COUNT; ++i) {
        leftLabels[leftRowCount++]->setPlainText(names[i]);
        const qint32 number = global::datenpool ? global::datenpool->serialNumbers[i] : 0;
        rightLabels[rightRowCount++]->setPlainText(QString::number(number));
    }
    // BACK takes right row 7 and has no left label, so the right side counts one row more than the
    // left.
    rightLabels[rightRowCount++]->setPlainText(QStringLiteral("BACK"));
    setSoftkeyLegend(LEGEND_USUAL);
    hintLabel->setGeometry(HINT_GEOMETRY);
    showRows();
}

int CPageSerialNums::keyPressEvent(int key)
{
    // Keys within the guard time after an entry are dropped, never taken as digits.
    if (keyEventKillTimer.isActive())
        return pageId;
    return keyEventsEnabled ? selectRow(key) : editDigits(key);
}

int CPageSerialNums::selectRow(int key)
{
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        moveSelection(key);
    } else if (isEnterKey(key)) {
        if (isBackSelected())
            return -1;
        if (cursorRow >= 0 && cursorRow < NUMBER_COUNT)
            startEntry();
    }
    return pageId;
}

void CPageSerialNums::startEntry()
{
    startKeyRepeat(false);
    // Must be read before the row is blanked below, since finishEntry puts this text back when no
    // new number is taken.
    replacedText = rightLabels[cursorRow]->text();
    digitCursor = 0;
    for (quint8 &digit : digits)
        digit = DIGIT_NOT_SET;
    // The first position counts as reached from the start, so Enter without any other key gives
    // the sum 0 and keeps the old number.
    digits[0] = 0;
    for (CLabel *label : digitLabels) {
        label->move(label->x(), digitY[cursorRow]);
        label->setText(QString());
        label->setStyle(CLabel::STYLE_SELECTED);
        label->show();
        label->raise();
    }
    digitLabels[0]->setStyle(CLabel::STYLE_PASSED);
    digitLabels[0]->setText(QStringLiteral("0"));
    rightLabels[cursorRow]->setPlainText(QString());
    softkeyLabels[LEGEND_ENCODER0]->setStyle(CLabel::STYLE_SELECTED);
    softkeyLabels[LEGEND_ENCODER0]->setText(QStringLiteral("Change Digit"));
    hintLabel->setText(QStringLiteral(
        "Set new serial number!\nTo keep the old number set everything to 0 and return!"));
    hintLabel->show();
}

int CPageSerialNums::editDigits(int key)
{
    if (key == Qt::Key_1 || key == Qt::Key_2) {
        // Encoder 0: a digit not set yet counts as 10, so minus gives 9 and plus 1.
        quint8 &digit = digits[digitCursor];
        // Adding 9 modulo 10 steps down without going negative: 5 becomes 14 % 10 = 4 and 0
        // becomes 9. Stepping up turns 9 into 0.
        digit = quint8((digit + (key == Qt::Key_1 ? 9 : 1)) % 10);
        digitLabels[digitCursor]->setText(QString::number(digit));
    } else if (key == Qt::Key_Up) {
        moveDigitCursor(-1);
    } else if (key == Qt::Key_Down) {
        moveDigitCursor(1);
    } else if (isEnterKey(key)) {
        finishEntry();
    }
    return pageId;
}

// Moves one position at a time and stays put at both ends. A position reached for the first time
// becomes 0 and so part of the number: after 1 and 2, a step to the third position makes it 120,
// and stepping back does not take that zero away. The positions reached form an unbroken run from
// the left, which finishEntry relies on.
void CPageSerialNums::moveDigitCursor(int step)
{
    digitLabels[digitCursor]->setStyle(CLabel::STYLE_SELECTED);
    const int next = digitCursor + step;
    if (next >= 0 && next < DIGIT_COUNT)
        digitCursor = quint8(next);
    if (digits[digitCursor] == DIGIT_NOT_SET)
        digits[digitCursor] = 0;
    digitLabels[digitCursor]->setText(QString::number(digits[digitCursor]));
    digitLabels[digitCursor]->setStyle(CLabel::STYLE_PASSED);
}

void CPageSerialNums::finishEntry()
{
    // The number ends at the first position never reached; only zeros keep the old number.
    QString entered;
    int sum = 0;
    for (quint8 digit : digits) {
        if (digit == DIGIT_NOT_SET)
            break;
        entered += QChar(u'0' + digit);
        sum += digit;
    }
    // The digits 0, 4, 2 give 042 with sum 6: the row shows 042 and the pool gets 42. A 3 followed
    // by nine zeros gives 3000000000, which is refused below.
    QString text = sum != 0 ? entered : replacedText;
    QString hint;
    if (!fitsSerialNumber(text)) {
        // Storing 0 instead would lose the old number: it stays, and the user is told why.
        hint = QStringLiteral("Number too large (at most 2147483647)!\nThe old number is kept.");
        text = replacedText;
    }

    hideDigits();
    rightLabels[cursorRow]->setPlainText(text);
    softkeyLabels[LEGEND_ENCODER0]->setText(QString());
    softkeyLabels[LEGEND_ENCODER0]->setStyle(CLabel::STYLE_NORMAL);
    hintLabel->setText(hint);
    hintLabel->setVisible(!hint.isEmpty());
    // text may be the replaced text by now, so it is checked again before toInt; a text out of
    // range leaves the pool unchanged.
    if (global::datenpool && fitsSerialNumber(text))
        global::datenpool->serialNumbers[cursorRow] = text.toInt();
    startKeyRepeat(true);
}

void CPageSerialNums::hideDigits()
{
    for (CLabel *label : digitLabels)
        label->hide();
}

// The digit labels sit on the shared view, so the page has to hide them itself. Digits entered so
// far are not written to the pool.
void CPageSerialNums::leaveEditMode()
{
    hideDigits();
    CStandardPage::leaveEditMode();
}
