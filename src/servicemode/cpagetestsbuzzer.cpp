/*
 * Plays alarm sounds and switches a buzzer through IoManager, one test per row. The alarm rows
 * just start their sound, but the buzzer needs an explicit off: keyPressEvent sets buzzerRunning,
 * getUpdateInterval then asks for a refresh after 1000 ms, and timerAction sends the off id and
 * clears the flag. leaveAction stops whatever still sounds.
 */
#include "cpagetestsbuzzer.h"

#include "app/globals.h"
#include "platform/iomanager.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagemaintests.h"

namespace {

// Indexed by row; the first three entries follow the order of ROW_PRIORITY.
const char *const ROW_TEXTS[] = {
    "Speaker - Alarm High Prio",
    "Speaker - Alarm Medium Prio",
    "Speaker - Alarm Low Prio",
    "Buzzer",
};

// Alarm priorities of the speaker rows 0 to 2: high, medium, low.
constexpr int ROW_PRIORITY[] = {3, 2, 1};

} // namespace

CPageTestsBuzzer::CPageTestsBuzzer(QWidget *parent, int id, CStandardView *view)
    : CStandardPage(parent, id, view)
{
}

void CPageTestsBuzzer::enterAction()
{
    CStandardPage::enterAction();
    showOwnTitle(QStringLiteral("Speaker and Buzzer"));
    for (int row = 0; row < ROW_BACK; ++row) {
        leftLabels[row]->setPlainText(QString::fromUtf8(ROW_TEXTS[row]));
        rightLabels[row]->setPlainText(QStringLiteral("test"));
    }
    rightLabels[ROW_BACK]->setPlainText(QStringLiteral("BACK"));
    leftRowCount = ROW_BACK;
    rightRowCount = ROW_BACK + 1;
    cursorRow = ROW_BACK;
    setItemHighlight(cursorRow, CLabel::STYLE_SELECTED);
    setSoftkeyLegend(LEGEND_USUAL);
    hintLabel->show();
    showRows();
}

void CPageTestsBuzzer::leaveAction()
{
    if (IoManager *io = global::ioManager)
        io->playSound(SOUND_STOP_ALL);
    // Cleared so that a timerAction arriving after the page was left sends no further off id.
    buzzerRunning = false;
    CStandardPage::leaveAction();
}

// Keys count whether or not the key guard is set: nothing here blocks.
int CPageTestsBuzzer::keyPressEvent(int key)
{
    hintLabel->setText(QString());
    IoManager *io = global::ioManager;
    if (isEnterKey(key)) {
        // Set before a sound starts, so each test asks for the same level whatever the volume was.
        if (io)
            io->setVolume(TEST_VOLUME);
        if (cursorRow == ROW_BACK)
            return CPageMainTests::PAGE_ID;
        // Keeps the index into ROW_PRIORITY within 0 to 2; a negative cursorRow is excluded as
        // well.
        if (cursorRow >= 0 && cursorRow < ROW_BUZZER) {
            if (io)
                io->playAlarmSound(ROW_PRIORITY[cursorRow]);
        } else if (cursorRow == ROW_BUZZER) {
            if (io)
                io->playSound(SOUND_BUZZER_ON);
            buzzerRunning = true;
        }
        if (cursorRow >= 0 && cursorRow < ROW_BACK)
            rightLabels[cursorRow]->setPlainText(QStringLiteral("tested"));
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        moveSelection(key);
    }
    return pageId;
}

int CPageTestsBuzzer::getUpdateInterval()
{
    return buzzerRunning ? BUZZER_MS : NO_REFRESH;
}

void CPageTestsBuzzer::timerAction()
{
    // The shell's refresh keeps running after the buzzer went off; it is switched off once.
    if (!buzzerRunning)
        return;
    if (IoManager *io = global::ioManager)
        io->playSound(SOUND_BUZZER_OFF);
    // Without this each further refresh would send the off id again.
    buzzerRunning = false;
}
