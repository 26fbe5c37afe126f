/*
 * Drives the settings page by key presses and checks what it shows against what it stores. Tests
 * put values into the data pool first, then build a Screen, which opens the page on a view and
 * enters edit mode, and then send keys and compare label texts, cursor row and stored values. The
 * page and the checks meet in the same pool, so a test sees at once whether a key only changed the
 * display or also the setting. After an edit or a password, settle() has to run before navigation
 * keys count again.
 */
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "servicemode/accesssettings.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagesettings.h"
#include "servicemode/cstandardview.h"
#include "servicemode/passwordentry.h"
#include "support/testdevice.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QFile>
#include <QSignalSpy>

#include <memory>

namespace {

// keyPressEvent() returns this number while the page stays open; BACK makes it return -1 instead.
constexpr int PAGE_ID = 5;

class Page : public CPageSettings
{
public:
    using CPageSettings::CPageSettings;
    // The key guard of the last action runs out.
    void settle()
    {
        // Stopped first, so that the timer cannot fire again later, after its handler has been
        // called by hand.
        keyEventKillTimer.stop();
        keyEventKillTimerExpired();
    }
};

// The settings page on the shared view, current and in edit mode.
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
    int press(int k, int times)
    {
        // With a count of 0 or less no key is sent and the result says that the page stays open.
        int result = PAGE_ID;
        for (int i = 0; i < times; ++i)
            result = key(k);
        return result;
    }
    void moveTo(int row)
    {
        // Only Down is sent, so a row above the cursor is reached by passing BACK and wrapping to
        // row 0. The row must exist and navigation must be enabled, or the loop never ends: rows 7
        // and 8 are there only once the alarm options are unlocked.
        while (page.getCursorRow() != row)
            key(Qt::Key_Down);
    }
    QString right(int row) const { return view.rightLabels[row]->text(); }
    QStringList visibleRows(CDoubleLabel *const *labels) const
    {
        QStringList texts;
        for (int i = 0; i < CStandardView::ROW_COUNT; ++i) {
            // The shell is never shown, so isVisible() would be false for every label. isHidden()
            // still tells which labels the page has hidden itself.
            if (!labels[i]->isHidden())
                texts << labels[i]->text();
        }
        return texts;
    }
    void typePassword(const QString &password)
    {
        for (QChar c : password) {
            // The index is the full number of Down presses, which relies on every place starting
            // at the first character of the set. The first character itself has index 0 and needs
            // Enter alone. One that is not in the set gives -1, sends no Down and so enters the
            // first character.
            press(Qt::Key_Down, PasswordEntry::CHARACTER_SET.indexOf(c));
            key(Qt::Key_Return);
        }
    }
    void unlockAlarmOptions(const QString &password)
    {
        moveTo(CPageSettings::ROW_ALARM_OPTIONS);
        key(Qt::Key_Return);
        typePassword(password);
        // Without this the guard would still be running and a following moveTo() would get no
        // cursor movement.
        page.settle();
    }

    // The order matters: the page takes pointers to the shell and the view, so it has to be built
    // last and destroyed first.
    QWidget shell;
    CStandardView view;
    Page page;
};

IntegerEinstellParameter *parameter(int id)
{
    return global::datenpool->getEPByID(id);
}

int opModeSettings()
{
    return parameter(EinstellParameterSet::OPMODESETTINGS)->value();
}

QString confPath()
{
    return TestFiles::dataFile(AccessSettings::FILE_NAME);
}

} // namespace

class TestPageSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every data row, not just once for each test
    // function, so each row gets its own device.
    void init();
    void cleanup();
    void rows_data();
    void rows();
    void emergencyModeRow();
    void bitRows_data();
    void bitRows();
    void vtKg_data();
    void vtKg();
    void language_data();
    void language();
    void alarmOptions_data();
    void alarmOptions();
    void hintLabel();
    void backLeavesEditMode_data();
    void backLeavesEditMode();

private:
    std::unique_ptr<TestDevice> device;
};

void TestPageSettings::init()
{
    // Removed before the device is built, so that a password file left by an aborted run cannot
    // replace the built-in password.
    QFile::remove(confPath());
    device = std::make_unique<TestDevice>();
}

void TestPageSettings::cleanup()
{
    device.reset();
    QFile::remove(confPath());
}

void TestPageSettings::rows_data()
{
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("right");
    const QStringList locked = {"Language",
                                "Emergency mode",
                                "Vt/kg body weight",
                                "Allow patient height entry",
                                "Allow gas type selection",
                                "Unlock alarm options"};
    // BACK has a text on the right side only, so the right list is one entry longer than the left
    // one.
    QTest::newRow("locked, nothing set")
        << false << 0 << locked
        << QStringList {"English (EN-GB)", "IPPV", "6", "no", "no", "xxxx", "BACK"};
    // 0x7c is 64 + 32 + 16 + 8 + 4, the bits of all five switchable rows. The two alarm rows stay
    // out of sight although their bits are set, as only the password reveals them.
    QTest::newRow("locked, every bit set")
        << false << 0x7c << locked
        << QStringList {"English (EN-GB)", "BiLevel", "6", "yes", "yes", "xxxx", "BACK"};
    // The sum is 104: bit 8 gives "yes" for the patient height, while the clear bits 16 and 4 give
    // IPPV and "no" for the gas type.
    QTest::newRow("unlocked, alarm options set")
        << true << (32 | 64 | 8)
        << locked + QStringList {"Allow 0% audio volume", "Allow alarm led off"}
        << QStringList {"English (EN-GB)", "IPPV", "6",   "yes", "no",
                        "unlocked",        "yes",  "yes", "BACK"};
    QTest::newRow("unlocked, only the alarm LED")
        << true << 64 << locked + QStringList {"Allow 0% audio volume", "Allow alarm led off"}
        << QStringList {"English (EN-GB)", "IPPV", "6",   "no",  "no",
                        "unlocked",        "no",   "yes", "BACK"};
}

void TestPageSettings::rows()
{
    QFETCH(bool, unlocked);
    QFETCH(int, bits);
    QFETCH(QStringList, left);
    QFETCH(QStringList, right);

    parameter(EinstellParameterSet::OPMODESETTINGS)->setValue(bits);
    Screen screen;
    if (unlocked)
        screen.unlockAlarmOptions("572u");
    QCOMPARE(screen.page.areAlarmOptionsUnlocked(), unlocked);
    // Builds the rows a second time; the unlocked state has to survive this, or the two alarm rows
    // would be missing below.
    screen.page.enterAction();
    QCOMPARE(screen.view.headerLabels[0]->text(), QStringLiteral("User Settings"));
    QCOMPARE(screen.visibleRows(screen.view.leftLabels), left);
    QCOMPARE(screen.visibleRows(screen.view.rightLabels), right);
    // The cursor reaches BACK as the last row.
    screen.moveTo(right.size() - 1);
    QVERIFY(screen.page.isBackSelected());
    // Showing the rows, unlocking and moving the cursor must not write to the settings.
    QCOMPARE(opModeSettings(), bits);
}

void TestPageSettings::emergencyModeRow()
{
    parameter(EinstellParameterSet::OPMODESETTINGS)->setValue(16 | 4);
    Screen screen;
    QCOMPARE(screen.right(1), QStringLiteral("BiLevel"));
    screen.moveTo(CPageSettings::ROW_EMERGENCY_MODE);
    QCOMPARE(screen.key(Qt::Key_N), PAGE_ID);
    QCOMPARE(screen.right(1), QStringLiteral("IPPV"));
    // 20 without the emergency mode bit 16 leaves 4, so the gas type setting is untouched.
    QCOMPARE(opModeSettings(), 4);
    // A toggle is no value editing: the next key moves on.
    QVERIFY(screen.page.areKeyEventsEnabled());
    screen.key(Qt::Key_Return);
    QCOMPARE(screen.right(1), QStringLiteral("BiLevel"));
    QCOMPARE(opModeSettings(), 16 | 4);
}

void TestPageSettings::bitRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("bit");
    QTest::addColumn<bool>("unlocked");
    QTest::newRow("patient height") << 3 << 8 << false;
    QTest::newRow("gas type") << 4 << 4 << false;
    // Rows 6 and 7 need the password. While locked, row 6 is BACK and row 7 does not exist.
    QTest::newRow("0% audio volume") << 6 << 32 << true;
    QTest::newRow("alarm LED off") << 7 << 64 << true;
}

void TestPageSettings::bitRows()
{
    QFETCH(int, row);
    QFETCH(int, bit);
    QFETCH(bool, unlocked);

    // Bits of other rows (and the hygiene-filter bit of no row) stay as they are.
    const int others = (2 | 4 | 8 | 16 | 32 | 64) & ~bit;
    // For the patient height, bit 8, this stores 126 - 8 = 118. The first toggle must give 126 and
    // the second 118 again, which shows that just the one bit moves.
    parameter(EinstellParameterSet::OPMODESETTINGS)->setValue(others);
    Screen screen;
    if (unlocked)
        screen.unlockAlarmOptions("572u");
    screen.moveTo(row);
    QCOMPARE(screen.right(row), QStringLiteral("no"));
    screen.key(Qt::Key_N);
    QCOMPARE(screen.right(row), QStringLiteral("yes"));
    QCOMPARE(opModeSettings(), others | bit);
    screen.key(Qt::Key_N);
    QCOMPARE(screen.right(row), QStringLiteral("no"));
    QCOMPARE(opModeSettings(), others);
}

void TestPageSettings::vtKg_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("value");
    QTest::newRow("one up") << 6 << int(Qt::Key_Down) << 1 << 7;
    QTest::newRow("one down") << 6 << int(Qt::Key_Up) << 1 << 5;
    // Eight steps up from 6 would reach 14, so the value has to stay at 10 once it gets there;
    // eight steps down would reach -2 and stay at 4.
    QTest::newRow("stops at 10") << 6 << int(Qt::Key_Down) << 8 << 10;
    QTest::newRow("stops at 4") << 6 << int(Qt::Key_Up) << 8 << 4;
    QTest::newRow("down from the upper limit") << 10 << int(Qt::Key_Up) << 1 << 9;
}

void TestPageSettings::vtKg()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(int, value);

    IntegerEinstellParameter *vtKg = parameter(EinstellParameterSet::VtKg);
    // Set before the Screen is built, so that the row starts from this value.
    vtKg->setValue(start);
    Screen screen;
    screen.moveTo(CPageSettings::ROW_VT_KG);
    screen.key(Qt::Key_N);
    // In value editing navigation is off, yet Up and Down still reach the page and change the
    // number instead of the cursor row.
    QVERIFY(!screen.page.areKeyEventsEnabled());
    QCOMPARE(screen.view.rightLabels[2]->style(), int(CLabel::STYLE_PASSED));
    screen.press(key, presses);
    QCOMPARE(screen.right(2), QString::number(value));
    // Stored only by Enter.
    QCOMPARE(vtKg->value(), start);
    screen.key(Qt::Key_N);
    QCOMPARE(vtKg->value(), value);
    QCOMPARE(screen.view.rightLabels[2]->style(), int(CLabel::STYLE_SELECTED));
    // Enter has ended the editing, but navigation is given back only when the guard has run out.
    screen.page.settle();
    // Navigation again: Down moves the cursor.
    screen.key(Qt::Key_Down);
    QCOMPARE(screen.page.getCursorRow(), 3);
    QCOMPARE(vtKg->value(), value);
}

void TestPageSettings::language_data()
{
    QTest::addColumn<QString>("active");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("down from English") << "EN-GB" << int(Qt::Key_Down) << "ES-ES";
    QTest::newRow("up from English") << "EN-GB" << int(Qt::Key_Up) << "EL-GR";
    // The list does not wrap: at either end a further step keeps the entry, so the chosen language
    // equals the active one.
    QTest::newRow("up on the first entry") << "PT-BR" << int(Qt::Key_Up) << "PT-BR";
    QTest::newRow("down on the last entry") << "" << int(Qt::Key_Down) << "";
}

void TestPageSettings::language()
{
    QFETCH(QString, active);
    QFETCH(int, key);
    QFETCH(QString, chosen);

    const std::vector<QString> &languages = device->datenpool->getLanguageList();
    // The data rows depend on this list: its first entry and the neighbours of EN-GB. A changed
    // list then fails here and not in a confusing way further down.
    QCOMPARE(int(languages.size()), 20);
    QCOMPARE(languages.front(), QStringLiteral("PT-BR"));
    // An empty code stands for the last entry.
    if (active.isEmpty())
        active = chosen = languages.back();
    QVERIFY(device->datenpool->setActiveLanguage(active));

    Screen screen;
    QCOMPARE(screen.right(0), CPageSettings::languageLabel(active));
    screen.key(Qt::Key_N);
    QVERIFY(!screen.page.areKeyEventsEnabled());
    screen.key(key);
    QCOMPARE(screen.right(0), CPageSettings::languageLabel(chosen));
    // Scrolling is only a preview; the pool keeps the old language until Enter.
    QCOMPARE(device->datenpool->getActiveLanguage(), active);

    // Created after setActiveLanguage() above, so that only the change made by the page is
    // counted.
    QSignalSpy changed(device->datenpool.get(), &DatenPool::languageChanged);
    screen.key(Qt::Key_N);
    QCOMPARE(device->datenpool->getActiveLanguage(), chosen);
    // One signal is expected even where the choice did not move, as on the first and last entry.
    QCOMPARE(changed.count(), 1);
    screen.page.settle();
    QVERIFY(screen.page.areKeyEventsEnabled());
}

void TestPageSettings::alarmOptions_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("unlocked");
    QTest::newRow("built-in password") << QString() << "572u" << true;
    QTest::newRow("wrong password") << QString() << "572v" << false;
    QTest::newRow("configured password") << "ab12"
                                         << "ab12" << true;
    // A configured password replaces the built-in one; it is not accepted in addition.
    QTest::newRow("built-in password when another is configured") << "ab12"
                                                                  << "572u" << false;
}

void TestPageSettings::alarmOptions()
{
    QFETCH(QString, configured);
    QFETCH(QString, password);
    QFETCH(bool, unlocked);

    // Written before the page is built, so the file is in place whenever the page reads it. With
    // an empty value no file exists and the built-in password counts.
    if (!configured.isEmpty()) {
        QVERIFY(TestFiles::writeFile(confPath(),
                                     "[access]\nalarmOptionsPassword=" + configured.toLatin1()));
    }
    Screen screen;
    screen.moveTo(CPageSettings::ROW_ALARM_OPTIONS);
    screen.key(Qt::Key_N);
    QCOMPARE(screen.view.hintLabel->text(), QStringLiteral("Enter password"));
    // The place being entered shows its current character in colour, starting at 0, and the places
    // still to come show an x.
    QCOMPARE(screen.right(5), QStringLiteral("<font size=4 color=#ff4040>0</font>xxx"));
    screen.typePassword(password);
    screen.page.settle();

    QCOMPARE(screen.page.areAlarmOptionsUnlocked(), unlocked);
    QCOMPARE(screen.view.hintLabel->text(),
             unlocked ? QString() : QStringLiteral("Wrong password"));
    QCOMPARE(screen.right(5), unlocked ? QStringLiteral("unlocked") : QStringLiteral("xxxx"));
    // The six fixed rows take 0 to 5, so BACK is row 6. Unlocking puts two rows in front of it and
    // moves it to 8.
    const int back = unlocked ? 8 : 6;
    QCOMPARE(screen.right(back), QStringLiteral("BACK"));
    QVERIFY(screen.view.rightLabels[back + 1]->isHidden());
    QCOMPARE(screen.page.getCursorRow(), CPageSettings::ROW_ALARM_OPTIONS);

    // Once open the options stay open, even after a wrong password.
    if (unlocked) {
        // Enter on the unlocked row asks for the password again, so a wrong one can be tried here
        // as well.
        screen.key(Qt::Key_N);
        screen.typePassword("0000");
        screen.page.settle();
        QVERIFY(screen.page.areAlarmOptionsUnlocked());
        QCOMPARE(screen.view.hintLabel->text(), QStringLiteral("Wrong password"));
        QCOMPARE(screen.right(8), QStringLiteral("BACK"));
    }
}

void TestPageSettings::hintLabel()
{
    Screen screen;
    CLabel *hint = screen.view.hintLabel;
    QVERIFY(!hint->isHidden());
    // The page moves the shared hint label to a place of its own, which is why leaving has to
    // restore the geometry for the other pages.
    QCOMPARE(hint->geometry(), QRect(85, 400, 300, 30));
    QCOMPARE(hint->text(), QString());

    // A message stays when the rows are built again.
    screen.unlockAlarmOptions("zzzz");
    screen.page.enterAction();
    QCOMPARE(hint->text(), QStringLiteral("Wrong password"));

    // Leaving the page puts the hint label back.
    screen.page.leaveAction();
    QVERIFY(hint->isHidden());
    QCOMPARE(hint->geometry(), CStandardView::HINT_GEOMETRY);
}

void TestPageSettings::backLeavesEditMode_data()
{
    QTest::addColumn<bool>("unlocked");
    QTest::newRow("locked") << false;
    QTest::newRow("unlocked") << true;
}

void TestPageSettings::backLeavesEditMode()
{
    QFETCH(bool, unlocked);
    Screen screen;
    if (unlocked)
        screen.unlockAlarmOptions("572u");
    // Up from the first row wraps to BACK.
    screen.moveTo(0);
    // In the unlocked case the cursor stood on row 5 after the password, so moveTo(0) has already
    // wrapped the other way, from BACK to the first row.
    screen.key(Qt::Key_Up);
    QCOMPARE(screen.page.getCursorRow(), unlocked ? 8 : 6);
    // -1 is no page number: it tells the caller that edit mode ends, where other keys return
    // PAGE_ID.
    QCOMPARE(screen.key(Qt::Key_N), -1);
}

CORVANA_TEST_MAIN(TestPageSettings)
#include "tst_cpagesettings.moc"
