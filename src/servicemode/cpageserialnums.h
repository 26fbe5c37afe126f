#pragma once

#include "servicemode/cstandardpage.h"

#include <QString>
#include <QtGlobal>

// "Serial Numbers": shows and edits the seven serial numbers of the data pool. A number is
// entered digit by digit: the main encoder moves between ten digit positions, encoder 0
// changes the digit under the cursor. The page selects a row while its keys are enabled and
// takes digits while they are not.
class CPageSerialNums : public CStandardPage
{
public:
    static constexpr int NUMBER_COUNT = 7;
    static constexpr int DIGIT_COUNT = 10;
    // A digit position not reached yet.
    static constexpr quint8 DIGIT_NOT_SET = 10;
    static constexpr int DIGIT_X = 506;
    static constexpr int DIGIT_PITCH = 17;
    static constexpr int DIGIT_WIDTH = 15;
    static constexpr int DIGIT_HEIGHT = 30;
    static constexpr int DIGIT_Y = 55;
    static constexpr int DIGIT_ROW_PITCH = 35;

    CPageSerialNums(QWidget *parent, int id, CStandardView *view);

    void enterAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;
    void leaveEditMode() override;

    CLabel *digitLabel(int position) const { return digitLabels[position]; }
    int getDigitCursor() const { return digitCursor; }

private:
    int selectRow(int key);
    int editDigits(int key);
    void startEntry();
    void moveDigitCursor(int step);
    void finishEntry();
    void hideDigits();

    const QString names[NUMBER_COUNT];
    quint8 digits[DIGIT_COUNT];
    quint8 digitCursor = 0;
    CLabel *digitLabels[DIGIT_COUNT];
    const int digitY[NUMBER_COUNT];
    // The text of the number being replaced.
    QString replacedText;
};
