// Lines from the production test bench as the final-test page assembles, parses and answers
// them, on a device without an XC controller and without the serial port: the answers go
// nowhere, an error reply shows in the failed write it logs. "sj voda" asks the event loop to
// end; none runs here, so the process goes on.
//
// Input: one byte, then the bytes the bench sends. Bits 0 and 1 of the byte choose how they
// arrive: 0 one line per read (each read ends after a CR or LF); 1 in reads of 7 x n + 1 bytes
// (n from bits 4 to 7; 0: in one read); 2 the same, but while a command waits every wait takes
// the next read; 3 the reads of 1, and at the first wait of a command the bench floods the page
// with the stream repeated beyond the receive buffer. The page is left at the end.
//
// After a read that no command waits for, no complete line is left and at most MAX_LINE_BYTES
// of an unfinished one are held; while a command waits, at most MAX_PENDING_BYTES. No line
// longer than MAX_LINE_BYTES reaches the parser. Once "sj voda" has ended the program, no
// further line is carried out. Read one line at a time, a line answered with an error reply
// leaves the data pool, the stored files and the clock as they were (a refused "se" may have
// set the patient group: it sets that first); looked at for the first CHECKED_LINES lines, as
// it takes longer than the line itself.

#include "fuzzsupport.h"

#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/xmldatenpool.h"
#include "servicemode/cbluetoothutils.h"
#include "servicemode/cpagetestsfinal.h"
#include "servicemode/cstandardview.h"
#include "servicemode/cversionutils.h"
#include "servicemode/cxcutils.h"
#include "servicemode/miscutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <utility>

namespace {

constexpr int PAGE_ID = 10;
constexpr int MODE_LINES = 0;
constexpr int MODE_DURING_COMMANDS = 2;
constexpr int MODE_FLOOD = 3;
constexpr int CHECKED_LINES = 64;
// What an error reply logs when the write finds no port.
const QString ERROR_REPLY = QStringLiteral("writeFd(m_usbPort, data, length)\" but got");

FuzzSupport::Device *device = nullptr;
QMap<QString, QByteArray> storedFiles;
QByteArray switchedOn;

// The device files the commands read and write, as the drivers leave them.
const struct
{
    const char *device;
    const char *content;
} DEVICE_FILES[] = {
    {MiscUtils::VCOM_DEVICE, "81\n"},
    {CVersionUtils::MAINBOARD_DEVICE, "3\n"},
    {CBluetoothUtils::RESET_DEVICE, "5\n"},
    {"/dev/kavix/enable_Flow", ""},
};

// One input being read by one page.
struct Run
{
    CPageTestsFinal *page = nullptr;
    int mode = MODE_LINES;
    QList<QByteArray> reads;
    int next = 0;
    QByteArray flood;
    // A read is being handed over from a wait.
    bool feeding = false;
    // The line that ended the program, once it has.
    bool ended = false;
    QString endingLine;
};

Run *run = nullptr;

QString shown(const QString &line)
{
    return line.left(80) + QStringLiteral(" (%1 characters)").arg(line.size());
}

int errorReplies(int fromLine)
{
    int count = 0;
    for (int i = fromLine; i < device->io.lines.size(); ++i) {
        if (device->io.lines[i].text.contains(ERROR_REPLY))
            ++count;
    }
    return count;
}

void receive(const QByteArray &bytes, bool commandWaits)
{
    CPageTestsFinal &page = *run->page;
    page.receiveBytes(bytes);
    const QByteArray &pending = page.pendingBytes();
    FUZZ_CHECK(page.getCurrentLine().size() <= CPageTestsFinal::MAX_LINE_BYTES,
               shown(page.getCurrentLine()));
    if (commandWaits) {
        FUZZ_CHECK(pending.size() <= CPageTestsFinal::MAX_PENDING_BYTES,
                   QString::number(pending.size()));
    } else {
        FUZZ_CHECK(!pending.contains('\n'), QStringLiteral("a complete line left"));
        FUZZ_CHECK(pending.size() <= CPageTestsFinal::MAX_LINE_BYTES,
                   QString::number(pending.size()));
    }
    if (run->ended) {
        FUZZ_CHECK(page.getCurrentLine() == run->endingLine && pending.isEmpty(),
                   QStringLiteral("carried out after the end: ") + shown(page.getCurrentLine()));
    } else if (device->io.deviceFailures > 0) {
        run->ended = true;
        run->endingLine = page.getCurrentLine();
        FUZZ_CHECK(pending.isEmpty(), QString::number(pending.size()));
    }
}

// The XC utilities wait here: time passes, and the bench may go on sending.
void waitMs(int ms)
{
    device->io.advanceMs(ms);
    if (!run || run->feeding)
        return;
    run->feeding = true;
    if (run->mode == MODE_DURING_COMMANDS && run->next < run->reads.size()) {
        receive(run->reads[run->next++], true);
    } else if (run->mode == MODE_FLOOD && !run->flood.isEmpty()) {
        // Once: more than the receive buffer holds.
        const QByteArray flood = std::exchange(run->flood, QByteArray());
        receive(flood, true);
    }
    run->feeding = false;
}

QList<QByteArray> splitReads(const QByteArray &stream, int mode, int pieceSize)
{
    QList<QByteArray> reads;
    if (mode == MODE_LINES) {
        int start = 0;
        for (int i = 0; i < stream.size(); ++i) {
            if (stream[i] == '\r' || stream[i] == '\n') {
                reads << stream.mid(start, i + 1 - start);
                start = i + 1;
            }
        }
        if (start < stream.size())
            reads << stream.mid(start);
        return reads;
    }
    const int size = pieceSize > 0 ? pieceSize : qMax(1, int(stream.size()));
    for (int at = 0; at < stream.size(); at += size)
        reads << stream.mid(at, size);
    return reads;
}

// What the lines read so far have left: the data pool file's content, the stored files.
struct Stored
{
    QByteArray pool;
    QMap<QString, QByteArray> files;
};

// A line read alone: answered with an error reply, it changed nothing stored.
void readLineChecked(Stored &stored)
{
    const int patient = device->pool->getEPByID(EinstellParameterSet::PATIENT)->value();
    const qsizetype clockSettings = device->io.dateTimes.size();
    const int fromLine = int(device->io.lines.size());

    receive(run->reads[run->next++], false);

    const QByteArray pool = device->state();
    const auto files = FuzzSupport::snapshot(FuzzSupport::dataPath());
    const QString line = run->page->getCurrentLine();
    if (errorReplies(fromLine) > 0) {
        const bool patientSet
            = line.simplified().section(QLatin1Char(' '), 0, 0) == QLatin1String("se")
            && device->pool->getEPByID(EinstellParameterSet::PATIENT)->value() != patient;
        if (!patientSet)
            FUZZ_CHECK(pool == stored.pool, QStringLiteral("data pool changed by ") + shown(line));
        FUZZ_CHECK(files == stored.files,
                   FuzzSupport::differences(stored.files, files) + QStringLiteral(" by ")
                       + shown(line));
        FUZZ_CHECK(device->io.dateTimes.size() == clockSettings,
                   QStringLiteral("clock set by ") + shown(line));
    }
    stored = {pool, files};
}

// What a switch-on gives the data pool: every setting's value besides what the data pool file
// holds.
QByteArray poolState()
{
    QByteArray state = device->state();
    for (const IntegerEinstellParameter *setting : device->pool->getEPSet()->getEinstellParameter())
        state += QByteArray::number(setting->value()) + ',';
    return state;
}

// Every input starts on the device as it was switched on first; what an input changed is put
// back after it, within its run, so that libFuzzer sees what it allocated freed again.
// Switching on takes longer than most inputs: only a changed data pool is built anew.
void resetDevice()
{
    if (FuzzSupport::snapshot(FuzzSupport::dataPath()) != storedFiles)
        FuzzSupport::restore(FuzzSupport::dataPath(), storedFiles);
    stopSensors();
    if (poolState() != switchedOn)
        device->switchOn().savingEnabled = true;
    else
        device->io.clearRecords();
    for (const auto &file : DEVICE_FILES) {
        const QString name = QLatin1String(file.device);
        if (FuzzSupport::readFile(device->io.devicePath(name)) != file.content)
            FUZZ_CHECK(device->io.writeDeviceFile(name, file.content), name);
    }
    CXCUtils::busyFlag = 0;
    CPageTestsFinal::lastXcOnline = -1;
    CPageTestsFinal::bleedStatus = CPageTestsFinal::BLEED_STATUS_NONE;
    CPageTestsFinal::maxBleedTimeMs = 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::setUp(argc, argv);
    device = new FuzzSupport::Device();
    // The device lives until the process ends; the folder of its device files goes with it.
    std::atexit([] { QDir(device->io.devicePath(QString())).removeRecursively(); });
    DatenPool &pool = device->switchOn();
    pool.savingEnabled = true;
    pool.serialNumbers[DatenPool::SERIAL_DEVICE] = 4711;
    FUZZ_CHECK(pool.saveAll() && XmlDatenPool::save(), QStringLiteral("first save"));
    // Logs for "sw" to erase and a file on the stick for the upgrades.
    FuzzSupport::writeFile(FuzzSupport::dataFile(QStringLiteral("Persistency/ErrorLog.1")), "e\n");
    FuzzSupport::writeFile(FuzzSupport::dataFile(QStringLiteral("DebugLog/Debug.1")), "d\n");
    FuzzSupport::writeFile(device->io.getUsbPath() + QStringLiteral("/xc.hex"), "x\n");
    storedFiles = FuzzSupport::snapshot(FuzzSupport::dataPath());
    FUZZ_CHECK(storedFiles.size() >= 5, QStringList(storedFiles.keys()).join(' '));
    device->switchOn().savingEnabled = true;
    switchedOn = poolState();
    resetDevice();
    CXCUtils::setSleepHandler(waitMs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::Input input(data, size);
    const quint8 choice = input.byte();
    const QByteArray stream = input.rest();

    Run current;
    current.mode = choice & 3;
    const int n = choice >> 4;
    current.reads = splitReads(stream, current.mode, n > 0 ? n * 7 + 1 : 0);
    if (current.mode == MODE_FLOOD && !stream.isEmpty()) {
        while (current.flood.size() <= CPageTestsFinal::MAX_PENDING_BYTES)
            current.flood += stream;
    }
    {
        QWidget shell;
        CStandardView view(&shell);
        CPageTestsFinal page(&shell, PAGE_ID, &view);
        page.enterAction();
        page.enterEditMode();
        // No port to wait for and no XC state to poll: nothing runs but what the bench sends.
        if (QTimer *retry = page.getRetryTimer())
            retry->stop();
        if (auto *poll = page.findChild<QTimer *>(QStringLiteral("xcStateTimer")))
            poll->stop();
        current.page = &page;
        run = &current;

        Stored stored {device->state(), FuzzSupport::snapshot(FuzzSupport::dataPath())};
        while (current.next < current.reads.size()) {
            if (current.mode == MODE_LINES && current.next < CHECKED_LINES)
                readLineChecked(stored);
            else
                receive(current.reads[current.next++], false);
        }
        page.leaveAction();
        run = nullptr;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetDevice();
    return 0;
}
