#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/md5xml.h"
#include "datapool/xmldatenpool.h"
#include "missions/metainfo.h"
#include "missions/missiondata.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagefileexport.h"
#include "servicemode/cstandardview.h"
#include "support/testdevice.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <memory>

namespace {

constexpr int PAGE_ID = 2;
// The expected names in serviceFiles() spell this number out, as in "debug-SN4711.zq", so both
// have to change together.
constexpr int SERIAL = 4711;

using PT = IntegerEinstellParameter::PATIENT_TYPE;
using TestFiles::readFile;
using TestFiles::writeFile;

// Opens the key guard of the page to the tests, so that they need not wait for its timer.
class Page : public CPageFileExport
{
public:
    using CPageFileExport::CPageFileExport;
    // The key guard after an action runs out.
    void settle()
    {
        // The timer is stopped before its handler is called by hand; otherwise it could fire a
        // second time during a later action.
        keyEventKillTimer.stop();
        keyEventKillTimerExpired();
    }
};

// The file export page on the shared view, current and in edit mode.
struct Screen
{
    // The page is entered first, which fills the rows, and then put into edit mode, where the keys
    // move a cursor that starts at row 0.
    Screen()
        : view(&shell)
        , page(&shell, PAGE_ID, &view)
    {
        page.enterAction();
        page.enterEditMode();
    }

    // Moves the cursor to the row and presses Enter there; the key guard then runs out.
    int run(int row)
    {
        // Goes down only, and reaches rows above the cursor because the cursor wraps from the last
        // row to the first. The loop would not end for a row the cursor cannot stand on, or while
        // keys are held back, which is why the guard is released after each action.
        while (page.getCursorRow() != row)
            page.keyPressEvent(Qt::Key_Down);
        const int answer = page.keyPressEvent(Qt::Key_Return);
        page.settle();
        return answer;
    }
    QString right(int row) const { return view.rightLabels[row]->text(); }
    QString left(int row) const { return view.leftLabels[row]->text(); }
    QString hint() const { return view.hintLabel->text(); }

    // The view and the page refer to the members before them, so this order must stay.
    QWidget shell;
    CStandardView view;
    Page page;
};

// Asks the platform object on each call, so the helpers built on it can be used only once init()
// has made the device.
QString usbRoot()
{
    return global::ioManager->getUsbPath();
}

// The folder an export creates for a device, without a slash at the end. The page's own
// getUsbPath() adds one when asked for the folder itself.
QString stickFolder(int serial = SERIAL)
{
    return usbRoot() + QStringLiteral("/Kavix-SN%1").arg(serial);
}

QString debugLog(const char *name)
{
    return global::ioManager->devicePath(QStringLiteral("/application/DebugLog/")
                                         + QLatin1String(name));
}

// Follows a path of element names below the root, whose own name is not part of the path. A
// missing step gives a null element, which the tests use to show that a part is absent from a
// file.
QDomElement at(const QDomDocument &document, const QString &path)
{
    QDomElement element = document.documentElement();
    for (const QString &part : path.split('/', Qt::SkipEmptyParts)) {
        if (element.isNull())
            break;
        element = element.firstChildElement(part);
    }
    return element;
}

// Sets the "int" attribute at a path and creates the elements that are missing on the way. That is
// how a test can add "sn/DEVICE" to an exported file that has no such part.
void setInt(QDomDocument &document, const QString &path, int value)
{
    QDomElement element = document.documentElement();
    for (const QString &part : path.split('/')) {
        QDomElement child = element.firstChildElement(part);
        if (child.isNull())
            child = element.appendChild(document.createElement(part)).toElement();
        // QDomElement is a handle to a shared node, so stepping down and setting the attribute
        // changes the caller's document.
        element = child;
    }
    element.setAttribute(QStringLiteral("int"), value);
}

} // namespace

class TestPageFileExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void screen();
    void cursorAndBack();
    void noStickWritesNothing();
    void presetsExportedAndImported();
    void importAppliesOnlyThePresetPart();
    void importWithoutFileFails();
    void importOfADamagedFileFails();
    void importThatCannotBeStoredChangesNothing_data();
    void importThatCannotBeStoredChangesNothing();
    void serviceFiles_data();
    void serviceFiles();
    void screenshots_data();
    void screenshots();
    void missionLogs();
    void deviceFolder_data();
    void deviceFolder();
    void linkOnTheStickIsNotWrittenThrough();
    void enterWhileKeysAreHeldBack();

private:
    std::unique_ptr<TestDevice> device;
};

// The device comes first because the paths below are taken from its platform object. The results
// of the removals are ignored, since most of these files need not exist; what matters is that no
// log, picture or mission of an earlier test is exported by the next one.
void TestPageFileExport::init()
{
    device = std::make_unique<TestDevice>();
    device->datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] = SERIAL;
    QDir(usbRoot()).removeRecursively();
    QVERIFY(QDir().mkpath(usbRoot()));
    for (const char *name :
         {"AlarmLog-1.txt", "AlarmLog-2.txt", "ErrorLog-1.txt", "ErrorLog-2.txt"})
        QFile::remove(TestFiles::dataFile(name));
    QFile::remove(debugLog("debug-1.zq"));
    QFile::remove(debugLog("debug-2.zq"));
    QDir(global::ioManager->getDataPath() + "/screenshots").removeRecursively();
    QDir(MetaInfo::getMissionsPath()).removeRecursively();
}

void TestPageFileExport::cleanup()
{
    device.reset();
}

void TestPageFileExport::screen()
{
    Screen s;
    QCOMPARE(s.view.headerLabels[0]->text(), QStringLiteral("File Import/Export"));
    const QStringList left {"Service Files", "Mission Logs", "Screenshots", "Export Presets",
                            "Import Presets"};
    // One entry more than on the left: BACK in row 5 has no name beside it.
    const QStringList right {"export", "export", "export", "export", "import", "BACK"};
    for (int i = 0; i < CStandardView::ROW_COUNT; ++i) {
        QCOMPARE(s.view.leftLabels[i]->isHidden(), i >= left.size());
        QCOMPARE(s.view.rightLabels[i]->isHidden(), i >= right.size());
    }
    for (int i = 0; i < left.size(); ++i)
        QCOMPARE(s.left(i), left[i]);
    for (int i = 0; i < right.size(); ++i)
        QCOMPARE(s.right(i), right[i]);
    QCOMPARE(s.view.hintLabel->geometry(), QRect(85, 350, 630, 50));
    QVERIFY(!s.view.hintLabel->isHidden());
    QCOMPARE(s.hint(), QString());
    QCOMPARE(s.view.softkeyLabels[7]->text(), QStringLiteral("UP  ENTER  DOWN"));
    QCOMPARE(s.page.getCursorRow(), 0);
    QCOMPARE(s.view.rightLabels[0]->style(), 1);

    // Leaving the page puts the hint label back.
    s.page.leaveAction();
    QCOMPARE(s.view.hintLabel->geometry(), CStandardView::HINT_GEOMETRY);
}

void TestPageFileExport::cursorAndBack()
{
    Screen s;
    // Up from row 0 wraps to row 5, which is BACK.
    QCOMPARE(s.page.keyPressEvent(Qt::Key_Up), PAGE_ID);
    QCOMPARE(s.page.getCursorRow(), 5);
    QCOMPARE(s.view.rightLabels[5]->style(), 1);
    QCOMPARE(s.view.rightLabels[0]->style(), 0);
    // Leaves with -1 instead of the page's own number, and without touching the stick. No key
    // guard follows either: the Down key after it works at once.
    QCOMPARE(s.page.keyPressEvent(Qt::Key_Return), -1);
    QVERIFY(device->io.usbMounts.isEmpty());
    QCOMPARE(s.page.keyPressEvent(Qt::Key_Down), PAGE_ID);
    QCOMPARE(s.page.getCursorRow(), 0);
    // A key without a function keeps the page and the cursor as they are.
    QCOMPARE(s.page.keyPressEvent(Qt::Key_A), PAGE_ID);
    QCOMPARE(s.page.getCursorRow(), 0);
}

void TestPageFileExport::noStickWritesNothing()
{
    Screen s;
    device->io.setMountUsbResult(false);
    QCOMPARE(s.run(CPageFileExport::ROW_EXPORT_PRESETS), PAGE_ID);
    QCOMPARE(s.hint(), QStringLiteral("Insert USB stick and retry!"));
    QCOMPARE(s.right(3), QStringLiteral("export"));
    // A single request to mount: after a failed mount there is nothing to release, so no false
    // follows as it does in the other tests.
    QCOMPARE(device->io.usbMounts, QList<bool> {true});
    QVERIFY(!QFile::exists(usbRoot() + "/vq-presets.xml"));
    QVERIFY(!QFile::exists(stickFolder()));

    // The next key empties the hint.
    s.page.keyPressEvent(Qt::Key_Down);
    QCOMPARE(s.hint(), QString());
}

void TestPageFileExport::presetsExportedAndImported()
{
    DatenPool *pool = device->datenpool.get();
    IntegerEinstellParameter *peep = pool->getEPByID(EinstellParameterSet::PEEP);
    QVERIFY(peep);
    QVERIFY(XmlDatenPool::save());
    // Any recognisable text will do; it is searched for in the exported bytes and must still be in
    // the store after the import.
    const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef");
    QVERIFY(XmlDatenPool::setString("password/op", hash));
    int exported = 0;
    // Entry 2 of the table for Erw is the value that the file holds under
    // presets/IPPV/ERWACHSENER/PEEP.
    QVERIFY(peep->getPresetTableValue(2, PT::Erw, &exported));

    Screen s;
    QCOMPARE(s.run(CPageFileExport::ROW_EXPORT_PRESETS), PAGE_ID);
    QCOMPARE(s.right(3), QStringLiteral("exported"));
    QCOMPARE(s.view.rightLabels[3]->style(), 1);
    QCOMPARE(device->io.usbMounts, (QList<bool> {true, false}));

    const QByteArray bytes = readFile(usbRoot() + "/vq-presets.xml");
    // Checks the signature and gives a null document when it does not fit, so the exported file
    // must pass the same test an import relies on.
    const QDomDocument file = Md5Xml::verify(bytes);
    QVERIFY(!file.isNull());
    QVERIFY(at(file, "password").isNull());
    QVERIFY(at(file, "sn").isNull());
    // Searches the raw bytes as well, in case the hash got into the file under some other element.
    QVERIFY(!bytes.contains(hash.toLatin1()));
    QCOMPARE(at(file, "presets/IPPV/ERWACHSENER/PEEP").attribute("int"), QString::number(exported));

    // What the device holds meanwhile: another preset, serial number and operating time.
    QVERIFY(peep->setPresetTableValue(2, PT::Erw, exported + 2));
    pool->serialNumbers[DatenPool::SERIAL_MAINBOARD] = 777;
    device->io.setUptimeBase(5000);

    QCOMPARE(s.run(CPageFileExport::ROW_IMPORT_PRESETS), PAGE_ID);
    QCOMPARE(s.right(4), QStringLiteral("imported"));
    int imported = 0;
    QVERIFY(peep->getPresetTableValue(2, PT::Erw, &imported));
    QCOMPARE(imported, exported);
    // Serial numbers and operating time belong to the device and must keep the values set after
    // the export.
    QCOMPARE(pool->serialNumbers[DatenPool::SERIAL_DEVICE], SERIAL);
    QCOMPARE(pool->serialNumbers[DatenPool::SERIAL_MAINBOARD], 777);
    QCOMPARE(device->io.getUptime(), 5000u);
    QCOMPARE(XmlDatenPool::getString("password/op"), hash);
}

void TestPageFileExport::importAppliesOnlyThePresetPart()
{
    DatenPool *pool = device->datenpool.get();
    IntegerEinstellParameter *peep = pool->getEPByID(EinstellParameterSet::PEEP);
    QVERIFY(peep);
    QVERIFY(XmlDatenPool::save());
    const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef");
    QVERIFY(XmlDatenPool::setString("password/op", hash));
    device->io.setUptimeBase(5000);
    int before = 0;
    QVERIFY(peep->getPresetTableValue(2, PT::Erw, &before));

    // A presets file from elsewhere that also carries a serial number, an operating time and
    // a password.
    QDomDocument foreign = XmlDatenPool::exportPresets();
    setInt(foreign, "presets/IPPV/ERWACHSENER/PEEP", before + 1);
    setInt(foreign, "sn/DEVICE", 99);
    setInt(foreign, "misc/TOTAL_UPTIME", 123456);
    // Built by hand because the password is a "string" attribute and setInt() writes "int".
    QDomElement op = foreign.documentElement()
                         .appendChild(foreign.createElement("password"))
                         .appendChild(foreign.createElement("op"))
                         .toElement();
    op.setAttribute("string", "ffffffffffffffffffffffffffffffff");
    // Signed after the additions, so the file is valid as a whole. The foreign parts must be left
    // out by the import's choice of what it applies, not by the signature check.
    QVERIFY(writeFile(usbRoot() + "/vq-presets.xml", Md5Xml::sign(foreign)));

    Screen s;
    QCOMPARE(s.run(CPageFileExport::ROW_IMPORT_PRESETS), PAGE_ID);
    QCOMPARE(s.right(4), QStringLiteral("imported"));
    int after = 0;
    QVERIFY(peep->getPresetTableValue(2, PT::Erw, &after));
    // The changed preset shows that the file really was read, so the unchanged values below mean
    // something.
    QCOMPARE(after, before + 1);
    QCOMPARE(pool->serialNumbers[DatenPool::SERIAL_DEVICE], SERIAL);
    QCOMPARE(device->io.getUptime(), 5000u);
    QCOMPARE(XmlDatenPool::getString("password/op"), hash);
}

// init() has emptied the stick, so the mount succeeds and only the file is missing. The stick must
// still be released afterwards.
void TestPageFileExport::importWithoutFileFails()
{
    Screen s;
    QCOMPARE(s.run(CPageFileExport::ROW_IMPORT_PRESETS), PAGE_ID);
    QCOMPARE(s.right(4), QStringLiteral("failed"));
    QCOMPARE(s.view.rightLabels[4]->style(), 1);
    QCOMPARE(device->io.usbMounts, (QList<bool> {true, false}));
}

void TestPageFileExport::importOfADamagedFileFails()
{
    IntegerEinstellParameter *peep = device->datenpool->getEPByID(EinstellParameterSet::PEEP);
    QVERIFY(peep);
    int before = 0;
    QVERIFY(peep->getPresetTableValue(2, PT::Erw, &before));
    QDomDocument edited = XmlDatenPool::exportPresets();
    setInt(edited, "presets/IPPV/ERWACHSENER/PEEP", before + 1);
    QByteArray bytes = Md5Xml::sign(edited);
    // Edited after signing.
    bytes.replace("ERWACHSENER", "ERWACHSENEr");
    // The replacement changes opening and closing tags alike, so the file is still well-formed XML
    // of the same length. Only the signature can give the change away.
    QVERIFY(writeFile(usbRoot() + "/vq-presets.xml", bytes));

    Screen s;
    s.run(CPageFileExport::ROW_IMPORT_PRESETS);
    QCOMPARE(s.right(4), QStringLiteral("failed"));
    int after = 0;
    QVERIFY(peep->getPresetTableValue(2, PT::Erw, &after));
    QCOMPARE(after, before);
}

// An import either takes effect everywhere or nowhere: in memory, in both files and after a
// restart. The last row, with nothing blocked, shows that the same file does change all of these
// when it can be stored.
void TestPageFileExport::importThatCannotBeStoredChangesNothing_data()
{
    // The file whose write fails: a folder stands where its new version is written.
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<bool>("imported");
    QTest::newRow("store cannot be written") << "Datenpool.xml" << false;
    QTest::newRow("data pool file cannot be written") << "Datenpool.dat" << false;
    QTest::newRow("both written") << QString() << true;
}

void TestPageFileExport::importThatCannotBeStoredChangesNothing()
{
    QFETCH(QString, blocked);
    QFETCH(bool, imported);
    using Set = EinstellParameterSet;
    DatenPool *pool = device->datenpool.get();
    pool->savingEnabled = true;
    // Both files need their content before the import, or an untouched file could not be told from
    // one that was never written.
    QVERIFY(pool->saveAll());
    IntegerEinstellParameter *peep = pool->getEPByID(Set::PEEP);
    IntegerEinstellParameter *vtkg = pool->getEPByID(Set::VtKg);
    QVERIFY(peep && vtkg);
    int presetBefore = 0;
    QVERIFY(peep->getPresetTableValue(2, PT::Erw, &presetBefore));
    const int vtkgBefore = vtkg->value();
    const QString languageBefore = pool->getActiveLanguage();
    const bool apcvBefore = pool->modeEnabled[Modus::APCV];

    // A presets file that changes a preset, a mode, a misc value and the language.
    QDomDocument file = XmlDatenPool::exportPresets();
    setInt(file, "presets/IPPV/ERWACHSENER/PEEP", presetBefore + 1);
    setInt(file, "config/APCV", apcvBefore ? 0 : 1);
    // Picks a value that differs from the present one and stays within the limits: the lower
    // limit, or one above it when the parameter already stands there.
    const int vtkgImported = vtkgBefore == vtkg->lowerLimit() ? vtkgBefore + 1 : vtkg->lowerLimit();
    setInt(file, "misc/VTKG", vtkgImported);
    const QString languageImported = languageBefore == QLatin1String("PL-PL")
        ? QStringLiteral("DE-DE")
        : QStringLiteral("PL-PL");
    QDomElement language = at(file, "misc/LANGUAGE");
    // at() does not create elements, so an export without a language would leave the attribute
    // below set on nothing.
    QVERIFY(!language.isNull());
    language.setAttribute("string", languageImported);
    QVERIFY(writeFile(usbRoot() + "/vq-presets.xml", Md5Xml::sign(file)));

    const QString dataFile = TestFiles::dataFile("Datenpool.dat");
    const QString storeFile = XmlDatenPool::xmlPath();
    // The bytes of both files are kept from before the import and compared with what it leaves
    // behind.
    const QByteArray dataBefore = readFile(dataFile);
    const QByteArray storeBefore = readFile(storeFile);
    QVERIFY(!dataBefore.isEmpty());
    QVERIFY(!storeBefore.isEmpty());
    // The new version of a file is written under its name with "~" added, so "Datenpool.xml" is
    // blocked by a folder called "Datenpool.xml~".
    const QString blocker
        = blocked.isEmpty() ? QString() : global::ioManager->getDataPath() + '/' + blocked + '~';
    // The folder gets a child, because an empty one could be cleared away by a plain rmdir().
    if (!blocker.isEmpty())
        QVERIFY(QDir().mkpath(blocker + "/in-the-way"));

    Screen s;
    s.run(CPageFileExport::ROW_IMPORT_PRESETS);
    // Taken away before the checks, as a failing check leaves the function and the folder would
    // then block later tests.
    if (!blocker.isEmpty())
        QVERIFY(QDir(blocker).removeRecursively());
    QCOMPARE(s.right(4), imported ? QStringLiteral("imported") : QStringLiteral("failed"));

    int preset = 0;
    QVERIFY(peep->getPresetTableValue(2, PT::Erw, &preset));
    QCOMPARE(preset, imported ? presetBefore + 1 : presetBefore);
    QCOMPARE(pool->modeEnabled[Modus::APCV], imported ? !apcvBefore : apcvBefore);
    QCOMPARE(vtkg->value(), imported ? vtkgImported : vtkgBefore);
    QCOMPARE(pool->getActiveLanguage(), imported ? languageImported : languageBefore);
    // Compares two truth values: the bytes must be the same exactly when the import failed. With
    // one file blocked, the other one, which could have been written, must be unchanged too.
    QCOMPARE(readFile(dataFile) == dataBefore, !imported);
    QCOMPARE(readFile(storeFile) == storeBefore, !imported);

    // What the next start finds.
    device.reset();
    // The old device is destroyed before this line, because the assignment alone would build the
    // new one while the old still exists. StoredData::Keep leaves the files in place, so the new
    // device loads what the import stored.
    device = std::make_unique<TestDevice>(TestDevice::DEFAULT_NOW, false,
                                          TestDevice::StoredData::Keep);
    // The earlier pool pointer and the parameters taken from it died with the old device, so they
    // are looked up again.
    pool = device->datenpool.get();
    QCOMPARE(pool->getActiveLanguage(), imported ? languageImported : languageBefore);
    QCOMPARE(pool->modeEnabled[Modus::APCV], imported ? !apcvBefore : apcvBefore);
    QCOMPARE(pool->getEPByID(Set::VtKg)->value(), imported ? vtkgImported : vtkgBefore);
    QVERIFY(pool->getEPByID(Set::PEEP)->getPresetTableValue(2, PT::Erw, &preset));
    QCOMPARE(preset, imported ? presetBefore + 1 : presetBefore);
}

// A log consists of a current file "-1" and an older half "-2". A missing older half is fine, a
// missing current file makes the whole action fail.
void TestPageFileExport::serviceFiles_data()
{
    QTest::addColumn<bool>("olderHalves");
    QTest::addColumn<bool>("currentErrorLog");
    QTest::addColumn<QString>("result");
    QTest::newRow("both halves") << true << true << "exported";
    QTest::newRow("no older halves") << false << true << "exported";
    QTest::newRow("no current error log") << true << false << "failed";
}

void TestPageFileExport::serviceFiles()
{
    QFETCH(bool, olderHalves);
    QFETCH(bool, currentErrorLog);
    QFETCH(QString, result);

    QVERIFY(device->io.writeDeviceFile("/application/DebugLog/debug-1.zq", "debug new\n"));
    QVERIFY(writeFile(TestFiles::dataFile("AlarmLog-1.txt"), "alarm new\n"));
    if (currentErrorLog)
        QVERIFY(writeFile(TestFiles::dataFile("ErrorLog-1.txt"), "error new\n"));
    if (olderHalves) {
        QVERIFY(device->io.writeDeviceFile("/application/DebugLog/debug-2.zq", "debug old\n"));
        QVERIFY(writeFile(TestFiles::dataFile("AlarmLog-2.txt"), "alarm old\n"));
        QVERIFY(writeFile(TestFiles::dataFile("ErrorLog-2.txt"), "error old\n"));
    }
    // What an earlier export left on the stick.
    const QString folder = stickFolder() + '/';
    QVERIFY(QDir().mkpath(folder));
    // Old content under the final names shows whether an export replaces a file, adds to it or
    // leaves it alone.
    for (const char *name : {"debug-SN4711.zq", "AlarmLog-SN4711.txt", "ErrorLog-SN4711.txt"})
        QVERIFY(writeFile(folder + name, "earlier export\n"));

    Screen s;
    QCOMPARE(s.run(CPageFileExport::ROW_SERVICE_FILES), PAGE_ID);
    QCOMPARE(s.right(0), result);
    // The older half comes first, so the joined log reads in order of time: "debug old", then
    // "debug new". Nothing of the earlier export may remain. This file and the alarm log are
    // exported even in the row where the error log fails.
    QCOMPARE(readFile(folder + "debug-SN4711.zq"),
             (olderHalves ? QByteArray("debug old\n") : QByteArray()) + "debug new\n");
    QCOMPARE(readFile(folder + "AlarmLog-SN4711.txt"),
             (olderHalves ? QByteArray("alarm old\n") : QByteArray()) + "alarm new\n");
    // A log that cannot be copied leaves the earlier copy as it was.
    QCOMPARE(readFile(folder + "ErrorLog-SN4711.txt"),
             currentErrorLog
                 ? (olderHalves ? QByteArray("error old\nerror new\n") : QByteArray("error new\n"))
                 : QByteArray("earlier export\n"));
    // The stick is released in the failing row as well.
    QCOMPARE(device->io.usbMounts, (QList<bool> {true, false}));
}

void TestPageFileExport::screenshots_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("result");
    QTest::newRow("two pictures") << QStringList {"7-2021-01-01_000000.png",
                                                  "8-2021-01-01_000001.png"}
                                  << "exported";
    // The folder still gets a link and a subfolder below, so "failed" here means that it holds no
    // regular file to copy.
    QTest::newRow("empty folder") << QStringList() << "failed";
}

void TestPageFileExport::screenshots()
{
    QFETCH(QStringList, files);
    QFETCH(QString, result);

    const QString source = global::ioManager->getDataPath() + "/screenshots";
    QVERIFY(QDir().mkpath(source));
    for (const QString &name : files)
        QVERIFY(writeFile(source + '/' + name, "picture " + name.toLatin1()));
    // Neither a link nor a folder is copied.
    QVERIFY(QFile::link(TestFiles::dataFile("Datenpool.dat"), source + "/link.png"));
    QVERIFY(QDir().mkpath(source + "/folder"));

    Screen s;
    s.run(CPageFileExport::ROW_SCREENSHOTS);
    QCOMPARE(s.right(2), result);
    QCOMPARE(s.hint(), QString());
    const QString target = stickFolder() + "/screenshots";
    // entryList() sorts by name, the order in which the row lists its files. QDir::System would
    // also show broken links and special files. A target folder that was never made gives an empty
    // list, which fits the row without pictures.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), files);
    for (const QString &name : files)
        QCOMPARE(readFile(target + '/' + name), "picture " + name.toLatin1());
}

void TestPageFileExport::missionLogs()
{
    MissionData md(3);
    md.serialNumber = SERIAL;
    md.startTime = TestDevice::DEFAULT_NOW;
    md.lastChange = TestDevice::DEFAULT_NOW;
    QVERIFY(QDir().mkpath(MetaInfo::getMissionsPath()));
    // An empty mission file is enough: the export must still write a text for it.
    QVERIFY(writeFile(md.getFilePath(), QByteArray()));
    MetaInfo::MissionList list;
    // The list owns its entries, so it gets a copy; md is still needed below for the file name.
    list.push_back(std::make_unique<MissionData>(md));
    QVERIFY(MetaInfo::writeIndexData(3, list));

    Screen s;
    s.run(CPageFileExport::ROW_MISSIONS);
    QCOMPARE(s.right(1), QStringLiteral("exported"));
    QCOMPARE(s.hint(), QString());
    const QByteArray text = readFile(stickFolder() + "/missions/" + md.getFileName() + ".txt");
    QVERIFY(text.startsWith("# T\tIndex\tTime"));
    // A mission without recorded data gives three lines, ended by CR and LF.
    QCOMPARE(text.count("\r\n"), 3);

    // Without missions there is nothing to do, which is no failure.
    QDir(MetaInfo::getMissionsPath()).removeRecursively();
    // The cursor still stands on the row and run() has released the key guard, so Enter alone
    // repeats the action.
    s.page.keyPressEvent(Qt::Key_Return);
    QCOMPARE(s.right(1), QStringLiteral("exported"));
}

void TestPageFileExport::deviceFolder_data()
{
    QTest::addColumn<int>("serial");
    // Serial number 0 gets a folder like any other number and is not treated as missing.
    QTest::newRow("serial number 0") << 0;
    QTest::newRow("serial number 4711") << SERIAL;
}

void TestPageFileExport::deviceFolder()
{
    QFETCH(int, serial);
    device->datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] = serial;
    const QString folder = CPageFileExport::getUsbPath(QString());
    // An empty name gives the device folder with a slash at the end, so a file name can be put
    // right behind it. A subfolder is returned without the slash. In both cases the folder exists
    // when the call returns.
    QCOMPARE(folder, usbRoot() + QStringLiteral("/Kavix-SN%1/").arg(serial));
    QVERIFY(QFileInfo(folder).isDir());
    const QString missions = CPageFileExport::getUsbPath("missions");
    QCOMPARE(missions, usbRoot() + QStringLiteral("/Kavix-SN%1/missions").arg(serial));
    QVERIFY(QFileInfo(missions).isDir());
}

void TestPageFileExport::linkOnTheStickIsNotWrittenThrough()
{
    // A folder of the device that a prepared stick points its device folder at.
    const QString elsewhere = global::ioManager->getDataPath() + "/elsewhere";
    QDir(elsewhere).removeRecursively();
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QFile::link(elsewhere, stickFolder()));
    // The logs are all present, so the failure expected below can come only from the folder on the
    // stick.
    QVERIFY(writeFile(TestFiles::dataFile("AlarmLog-1.txt"), "alarm\n"));
    QVERIFY(writeFile(TestFiles::dataFile("ErrorLog-1.txt"), "error\n"));
    QVERIFY(device->io.writeDeviceFile("/application/DebugLog/debug-1.zq", "debug\n"));

    // A link in place of the device folder gives an empty path, although it leads to an existing
    // folder.
    QCOMPARE(CPageFileExport::getUsbPath(QString()), QString());
    // Counted before the page runs, since the export asks for the folder again and may add lines
    // of its own.
    QCOMPARE(device->io.countLines(QStringLiteral("\"!d.mkpath(dir)\""), 3), 1);
    Screen s;
    s.run(CPageFileExport::ROW_SERVICE_FILES);
    QCOMPARE(s.right(0), QStringLiteral("failed"));
    // Nothing may have reached the folder behind the link, and the link itself is left as it was.
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(QFileInfo(stickFolder()).isSymLink());
}

// Presses Enter without run(), which would release the key guard that this test is about.
void TestPageFileExport::enterWhileKeysAreHeldBack()
{
    Screen s;
    s.page.keyPressEvent(Qt::Key_Down);
    s.page.keyPressEvent(Qt::Key_Down);
    // Right after an action the keys are held back for a moment.
    s.page.keyPressEvent(Qt::Key_Return);
    QVERIFY(!s.page.areKeyEventsEnabled());
    // init() removed the screenshots folder, so the action ends at once with "failed", and that
    // text marks that it has run.
    QCOMPARE(s.right(2), QStringLiteral("failed"));
    QCOMPARE(s.page.keyPressEvent(Qt::Key_Down), PAGE_ID);
    // The Down key was swallowed: the cursor has not moved on to row 3.
    QCOMPARE(s.page.getCursorRow(), 2);
    QCOMPARE(s.page.keyPressEvent(Qt::Key_Return), PAGE_ID);
    // Enter during the guard starts no action. It writes "OK" into row 0, not into the row of the
    // cursor, and the list of mounts below still shows a single action.
    QCOMPARE(s.right(0), QStringLiteral("OK"));
    QCOMPARE(device->io.usbMounts, (QList<bool> {true, false}));
    s.page.settle();
    QVERIFY(s.page.areKeyEventsEnabled());
}

CORVANA_TEST_MAIN(TestPageFileExport)
#include "tst_cpagefileexport.moc"
