/*
 * Checks the speaker and buzzer page, first alone and then inside the service mode shell. Enter on
 * a row sets the volume and sends a sound number to the test device, which records both in lists,
 * so whole lists are compared and an extra or missing call fails the test. A speaker row is done
 * after that one call, while the buzzer keeps running and asks for a refresh after 1000 ms, which
 * switches it off. Leaving the page sends 0 to stop whatever still sounds.
 */
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagetestsbuzzer.h"
#include "servicemode/cservicemode.h"
#include "servicemode/cstandardview.h"
#include "servicemode/cxcutils.h"
#include "support/keyclick.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QKeyEvent>
#include <QTimer>

#include <memory>

namespace {

constexpr int PAGE_ID = 11;

// The speaker and buzzer page on the shared view, opened from the module tests page.
struct Screen
{
    Screen()
        : view(&shell)
        , page(&shell, PAGE_ID, &view)
    {
        page.enterAction();
        page.enterEditMode();
    }

    int key(int k) { return page.keyPressEvent(k); }
    void moveTo(int row)
    {
        // Edit mode starts on BACK, row 4, so Up is the short way to the sounds. Going back to row
        // 4 wraps from row 0. No guard has to be ended in between, since this page takes keys
        // while it runs.
        while (page.getCursorRow() != row)
            key(Qt::Key_Up);
    }

    QWidget shell;
    CStandardView view;
    CPageTestsBuzzer page;
};

} // namespace

class TestPageTestsBuzzer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rows();
    void enterOnARow_data();
    void enterOnARow();
    void keysNeedNoGuardAndClearTheHint();
    void leavingStopsEverySound();
    void buzzerSoundsForASecond();

private:
    std::unique_ptr<TestDevice> device;
};

void TestPageTestsBuzzer::init()
{
    device = std::make_unique<TestDevice>();
    // A sleep in the tested code advances the test device by the same number of milliseconds
    // instead of holding up the test.
    CXCUtils::setSleepHandler([this](int ms) { device->io.advanceMs(ms); });
}

void TestPageTestsBuzzer::cleanup()
{
    // Cleared before the device goes: the handler reaches it through this object, and a sleep
    // after the reset would use a null pointer.
    CXCUtils::setSleepHandler({});
    device.reset();
}

void TestPageTestsBuzzer::rows()
{
    Screen screen;
    const QStringList names = {"Speaker - Alarm High Prio", "Speaker - Alarm Medium Prio",
                               "Speaker - Alarm Low Prio", "Buzzer"};
    for (int row = 0; row < CStandardView::ROW_COUNT; ++row) {
        // Four rows have a name; the fifth has only BACK on its right side, hence the different
        // limits.
        QCOMPARE(screen.view.leftLabels[row]->isHidden(), row >= 4);
        QCOMPARE(screen.view.rightLabels[row]->isHidden(), row >= 5);
        if (row < 4) {
            QCOMPARE(screen.view.leftLabels[row]->text(), names[row]);
            QCOMPARE(screen.view.rightLabels[row]->text(), QStringLiteral("test"));
        }
    }
    QCOMPARE(screen.view.rightLabels[4]->text(), QStringLiteral("BACK"));
    QCOMPARE(screen.page.getCursorRow(), 4);
    QCOMPARE(screen.view.rightLabels[4]->style(), 1);
    QVERIFY(!screen.view.hintLabel->isHidden());
    // -1 means that the page wants no periodic refresh.
    QCOMPARE(screen.page.getUpdateInterval(), -1);
}

void TestPageTestsBuzzer::enterOnARow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("sounds");
    QTest::addColumn<bool>("buzzer");
    // The platform maps alarm priorities 3, 2 and 1 to sounds 3, 2 and 1.
    QTest::newRow("high priority") << 0 << QList<int> {3} << false;
    QTest::newRow("medium priority") << 1 << QList<int> {2} << false;
    QTest::newRow("low priority") << 2 << QList<int> {1} << false;
    // 100 switches the buzzer on. It is the one row that leaves something running, so it alone
    // expects a refresh interval of 1000.
    QTest::newRow("buzzer") << 3 << QList<int> {100} << true;
}

void TestPageTestsBuzzer::enterOnARow()
{
    QFETCH(int, row);
    QFETCH(QList<int>, sounds);
    QFETCH(bool, buzzer);
    Screen screen;
    screen.moveTo(row);
    QCOMPARE(screen.key(Qt::Key_N), PAGE_ID);
    // The volume is set once for each test, for the buzzer too.
    QCOMPARE(device->io.volumes, QList<int> {80});
    QCOMPARE(device->io.sounds, sounds);
    QCOMPARE(screen.page.isBuzzerRunning(), buzzer);
    QCOMPARE(screen.page.getUpdateInterval(), buzzer ? 1000 : -1);
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(screen.view.rightLabels[r]->text(),
                 r == row ? QStringLiteral("tested") : QStringLiteral("test"));
    }

    // BACK returns to the module tests page.
    screen.moveTo(4);
    QCOMPARE(screen.key(Qt::Key_Return), 8);
    // The way to BACK passes other rows; neither that nor the key on BACK itself may add a sound.
    QCOMPARE(device->io.sounds, sounds);
}

void TestPageTestsBuzzer::keysNeedNoGuardAndClearTheHint()
{
    Screen screen;
    screen.view.hintLabel->setText(QStringLiteral("left over"));
    // Starts the guard that makes the Bluetooth page drop keys. Here Up still moves from row 4 to
    // 3, and Enter still sounds the buzzer.
    screen.page.startKeyRepeat(false);
    screen.key(Qt::Key_Up);
    QCOMPARE(screen.page.getCursorRow(), 3);
    QCOMPARE(screen.view.hintLabel->text(), QString());
    screen.key(Qt::Key_Return);
    QCOMPARE(device->io.sounds, QList<int> {100});
}

void TestPageTestsBuzzer::leavingStopsEverySound()
{
    Screen screen;
    screen.moveTo(3);
    screen.key(Qt::Key_N);
    screen.page.leaveAction();
    // Leaving sends the general stop 0 and not the buzzer's own 101, and it ends the running
    // state, so no later refresh has a buzzer to switch off.
    QCOMPARE(device->io.sounds, (QList<int> {100, 0}));
    QVERIFY(!screen.page.isBuzzerRunning());
    QCOMPARE(screen.page.getUpdateInterval(), -1);
    QVERIFY(screen.view.hintLabel->isHidden());
}

// Through the shell: Enter on "Buzzer" switches the buzzer on, and the shell's refresh one
// second later switches it off.
void TestPageTestsBuzzer::buzzerSoundsForASecond()
{
    CServiceMode shell(nullptr, StartOptions());
    // Both levels are opened directly, so the keys below lead straight to the page without a
    // password entry.
    shell.operatorUnlocked = true;
    shell.serviceUnlocked = true;
    click(&shell, Qt::Key_Up);
    click(&shell, Qt::Key_Up);
    click(&shell, Qt::Key_N);
    click(&shell, Qt::Key_Down);
    click(&shell, Qt::Key_N);
    QCOMPARE(shell.getCurrentPage(), PAGE_ID);
    // Found by its object name, so renaming the timer in the shell makes the next check fail.
    QTimer *refresh = shell.findChild<QTimer *>(QStringLiteral("updateTimer"));
    QVERIFY(refresh);
    QVERIFY(!refresh->isActive());

    click(&shell, Qt::Key_Up);
    click(&shell, Qt::Key_N);
    QCOMPARE(device->io.sounds, QList<int> {100});
    QCOMPARE(shell.view()->rightLabels[3]->text(), QStringLiteral("tested"));
    QVERIFY(refresh->isActive());
    QCOMPARE(refresh->interval(), 1000);

    // Fires the timer's signal at once, so the test need not wait a second. The signal is private
    // to QTimer and cannot be emitted directly, but a call by name works.
    QVERIFY(QMetaObject::invokeMethod(refresh, "timeout"));
    QCOMPARE(device->io.sounds, (QList<int> {100, 101}));
    // Off once: later refreshes leave it.
    QVERIFY(QMetaObject::invokeMethod(refresh, "timeout"));
    QCOMPARE(device->io.sounds, (QList<int> {100, 101}));

    // Leaving by BACK stops every sound; the module tests page needs no refresh.
    click(&shell, Qt::Key_Down);
    click(&shell, Qt::Key_N);
    QCOMPARE(shell.getCurrentPage(), 8);
    // The buzzer was already off after 101, yet leaving still sends 0: the stop does not depend on
    // what is running.
    QCOMPARE(device->io.sounds, (QList<int> {100, 101, 0}));
    QVERIFY(!refresh->isActive());
}

CORVANA_TEST_MAIN(TestPageTestsBuzzer)

#include "tst_cpagetestsbuzzer.moc"
