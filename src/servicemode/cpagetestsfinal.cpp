/*
 * Links the page to a test bench over a serial port. Bytes pass from readFromSerialPort through
 * receiveBytes into rxBuffer; processLines cuts lines out of it, parsePaket checks them against
 * the table and processPaket runs the command, while refusals go to processError. Entering the
 * page opens the port and leaving closes it; in between, a failed open or a lost port leads to
 * retryLater, which has openComPort called again. A command may let events run, so receiveBytes
 * can be re-entered while processLines is still on the stack, and the buffer handling allows for
 * that.
 */
#include "cpagetestsfinal.h"

#include "app/globals.h"
#include "app/logging.h"
#include "platform/iomanager.h"
#include "platform/sensorservice.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagemaintests.h"
#include "servicemode/cxcutils.h"

#include <QImage>
#include <QSocketNotifier>

#include <iterator>

int CPageTestsFinal::lastXcOnline = -1;
int CPageTestsFinal::bleedStatus = CPageTestsFinal::BLEED_STATUS_NONE;
int CPageTestsFinal::maxBleedTimeMs = 0;

using Page = CPageTestsFinal;
using Pictures = TestBenchCommand::Pictures;

// The table is searched in this order; no two codes are equal.
const TestBenchCommand CPageTestsFinal::COMMAND_TABLE[] = {
    {QStringLiteral("fd"), QStringLiteral("set factory defaults"), 0, 0, &Page::factoryDefaults},
    {QStringLiteral("sa"), QStringLiteral("set valve current"), 2, 2, &Page::setValveCurrent},
    {QStringLiteral("sb"), QStringLiteral("set buzzer"), 1, 1, &Page::setBuzzer},
    {QStringLiteral("sc"), QStringLiteral("set command"), 1, 2, &Page::sendXcCommand},
    {QStringLiteral("sd"), QStringLiteral("set display"), 0, 1, &Page::setDisplay,
     Pictures::KeptWithParameter},
    {QStringLiteral("se"), QStringLiteral("set ep"), 3, 3, &Page::setEp},
    {QStringLiteral("sf"), QStringLiteral("set production date"), 0, 1, &Page::productionDate},
    {QStringLiteral("sg"), QStringLiteral("set xcupgrade"), 1, 1, &Page::upgradeXc},
    {QStringLiteral("sh"), QStringLiteral("set pcupgrade"), 1, 1, &Page::upgradeSoftware},
    {QStringLiteral("si"), QStringLiteral("set i2cbus"), 2, 2, &Page::setI2cLine},
    {QStringLiteral("sj"), QStringLiteral("set ga-alarm"), 0, 2, &Page::gaTest},
    {QStringLiteral("sk"), QStringLiteral("set keytest"), 1, 1, &Page::setKeyTest},
    {QStringLiteral("sl"), QStringLiteral("set led"), 1, 1, &Page::setLed},
    {QStringLiteral("sm"), QStringLiteral("set eeprom init"), 0, 0, &Page::resetEeprom},
    {QStringLiteral("sn"), QStringLiteral("set serialnum"), 2, 2, &Page::setSerialNumber},
    {QStringLiteral("so"), QStringLiteral("set previous patient"), 1, 2, &Page::previousPatient},
    {QStringLiteral("sp"), QStringLiteral("set powerupseconds"), 1, 1, &Page::setPowerUpSeconds},
    {QStringLiteral("sq"), QStringLiteral("set sensor adjust"), 1, 2, &Page::calibrateSensor},
    {QStringLiteral("sr"), QStringLiteral("set run xc selftest"), 0, 0, &Page::runXcSelfTest},
    {QStringLiteral("ss"), QStringLiteral("set speaker"), 1, 1, &Page::setSpeaker},
    {QStringLiteral("st"), QStringLiteral("set testimage"), 1, 1, &Page::setTestImage,
     Pictures::KeptForPicture},
    {QStringLiteral("su"), QStringLiteral("set co2 pump"), 1, 1, &Page::setCo2Pump},
    {QStringLiteral("sv"), QStringLiteral("set vcom"), 0, 1, &Page::setVcom, Pictures::Kept},
    {QStringLiteral("sw"), QStringLiteral("set erase logs"), 0, 0, &Page::eraseLogs},
    {QStringLiteral("sx"), QStringLiteral("set xml"), 0, 0, &Page::receiveXml},
    {QStringLiteral("sy"), QStringLiteral("set co2 module installed"), 0, 1,
     &Page::co2ModuleInstalled, Pictures::KeptWithParameter},
    {QStringLiteral("sz"), QStringLiteral("set time"), 1, 1, &Page::setTime},
    {QStringLiteral("qa"), QStringLiteral("query akku"), 0, 0, &Page::queryBattery},
    {QStringLiteral("qb"), QStringLiteral("query bluetooth"), 1, 1, &Page::queryBluetooth},
    {QStringLiteral("qc"), QStringLiteral("query bleed time"), 1, 1, &Page::queryBleedTime,
     Pictures::KeptWhenStarting},
    {QStringLiteral("qe"), QStringLiteral("query ep"), 2, 2, &Page::answerNothing},
    {QStringLiteral("ql"), QStringLiteral("query loopback"), 1, 2, &Page::queryLoopback},
    {QStringLiteral("qn"), QStringLiteral("query serialnum"), 1, 1, &Page::querySerialNumber},
    {QStringLiteral("qp"), QStringLiteral("query powerupseconds"), 0, 0,
     &Page::queryPowerUpSeconds},
    {QStringLiteral("qr"), QStringLiteral("query revision"), 2, 2, &Page::queryRevision},
    {QStringLiteral("qt"), QStringLiteral("query test"), 1, 1, &Page::queryTest},
    {QStringLiteral("qv"), QStringLiteral("query version"), 0, 0, &Page::queryVersion},
    {QStringLiteral("qx"), QStringLiteral("query xml"), 0, 0, &Page::queryXml},
    {QStringLiteral("qy"), QStringLiteral("query co2 module installed"), 0, 0,
     &Page::queryCo2Module, Pictures::Kept},
    {QStringLiteral("qz"), QStringLiteral("query time"), 0, 0, &Page::answerNothing},
};

namespace {

// The position in this list is the row on the screen, so the texts must stay in step with the ROW_
// constants: entry 3 is the empty gap row and entry 4 stands beside ROW_TRANSMITTED.
const char *const LEFT_TEXTS[] = {
    "Received String", "      command", "      parameters", "", "Transmitted String",
};
constexpr int LEFT_ROWS = int(std::size(LEFT_TEXTS));
// One row more than on the left (6 against 5), because BACK has no text beside it.
constexpr int RIGHT_ROWS = CPageTestsFinal::ROW_BACK + 1;
constexpr int LEFT_GAP_ROW = 3;

constexpr QRect HINT_GEOMETRY {85, 340, 625, 60};

struct KeyCode
{
    int key;
    int code;
};

// The device keys as the bench numbers them.
const KeyCode KEY_TEST_CODES[] = {
    {Qt::Key_E, 1}, // SK5
    {Qt::Key_F10, 2}, // SK4
    {Qt::Key_F11, 3}, // SK3
    {Qt::Key_M, 4}, // SK0
    {Qt::Key_Tab, 5}, // SK1
    {Qt::Key_Return, 6}, // SK2
    {Qt::Key_F4, 7}, // HK0
    {Qt::Key_F2, 8}, // HK1
    {Qt::Key_F5, 9}, // HK2
    {Qt::Key_F3, 10}, // HK4
    {Qt::Key_1, 11}, // En0-
    {Qt::Key_2, 12}, // En0+
    {Qt::Key_3, 13}, // En1-
    {Qt::Key_4, 14}, // En1+
    {Qt::Key_5, 15}, // En2-
    {Qt::Key_6, 16}, // En2+
    {Qt::Key_7, 17}, // En3-
    {Qt::Key_8, 18}, // En3+
    {Qt::Key_Up, 19}, // En4-
    {Qt::Key_Down, 20}, // En4+
    {Qt::Key_N, 21}, // En4Press
};

// What a failed write is logged with.
const char *const WRITE_CALL = "global::ioManager->writeFd(m_usbPort, data, length)";

// The label starts hidden and covers the whole screen once shown; the parent widget owns it.
CLabel *newPictureLabel(QWidget *parent, const QPixmap &pixmap)
{
    auto *label = new CLabel(parent);
    label->setStyle(CLabel::STYLE_HINT);
    label->resize(CStandardView::SCREEN_WIDTH, CStandardView::SCREEN_HEIGHT);
    label->setPixmap(pixmap);
    label->hide();
    return label;
}

} // namespace

CPageTestsFinal::CPageTestsFinal(QWidget *parent, int id, CStandardView *view)
    : CStandardPage(parent, id, view)
    , xcStateTimer(this)
    , dotInversionPixmap(QString::fromLatin1(DOT_INVERSION_PICTURE))
    , testImagePixmap(
          QPixmap::fromImage(QImage(QString::fromLatin1(TEST_IMAGE)), Qt::ThresholdDither))
{
    // The labels are filled here and not in the initialiser list because they are declared before
    // the pixmaps, which would not exist yet at that point. The test image is converted with
    // ThresholdDither, which picks the closest colour, so that no dither pattern is added to it.
    dotInversionLabel = newPictureLabel(this, dotInversionPixmap);
    testImageLabel = newPictureLabel(this, testImagePixmap);
    xcStateTimer.setObjectName(QStringLiteral("xcStateTimer"));
    VASSERT(connect(&xcStateTimer, &QTimer::timeout, this, &CPageTestsFinal::testXcOnline));
}

CPageTestsFinal::~CPageTestsFinal()
{
    // Covers a page destroyed while it is still shown; after leaveAction the port is already
    // closed and this does nothing.
    closeComPort();
}

const TestBenchCommand *CPageTestsFinal::command(int index)
{
    // parsePaket also loops up to COMMAND_COUNT, so a row added to the table without raising the
    // count must stop the build here.
    static_assert(std::size(COMMAND_TABLE) == COMMAND_COUNT, "one row per test-bench command");
    if (index < 0 || index >= COMMAND_COUNT)
        return nullptr;
    return &COMMAND_TABLE[index];
}

int CPageTestsFinal::keyTestCode(int key)
{
    // Codes start at 1, which leaves 0 free to mean that the key has none; Qt::Key_Return, for
    // example, gives 6.
    for (const KeyCode &entry : KEY_TEST_CODES) {
        if (entry.key == key)
            return entry.code;
    }
    return 0;
}

void CPageTestsFinal::enterAction()
{
    CStandardPage::enterAction();
    // The title field keeps what it had; the page names itself where the number stands.
    headerLabels[1]->setText(QStringLiteral("Final Test Procedure"));
    headerLabels[1]->setStyle(CLabel::STYLE_NORMAL);
    for (int row = 0; row < LEFT_ROWS; ++row)
        leftLabels[row]->setPlainText(QString::fromLatin1(LEFT_TEXTS[row]));
    leftLabels[LEFT_GAP_ROW]->setStyle(CLabel::STYLE_HINT);
    for (int row = 0; row < ROW_BACK; ++row)
        rightLabels[row]->setPlainText(QString());
    rightLabels[ROW_GAP]->setStyle(CLabel::STYLE_HINT);
    rightLabels[ROW_BACK]->setPlainText(QStringLiteral("BACK"));
    leftRowCount = LEFT_ROWS;
    rightRowCount = RIGHT_ROWS;
    cursorRow = ROW_BACK;
    setItemHighlight(ROW_BACK, CLabel::STYLE_SELECTED);
    setSoftkeyLegend(LEGEND_ENTER);
    showRows();

    // The legend cleared the bottom row; three of its fields carry the link's status.
    softkeyLabels[STATUS_PORT]->setText(QStringLiteral("Com Port:\n115200, 8N1, off"));
    softkeyLabels[STATUS_PORT]->setStyle(CLabel::STYLE_NORMAL);
    softkeyLabels[STATUS_XC]->setStyle(CLabel::STYLE_NORMAL);
    hintLabel->setGeometry(HINT_GEOMETRY);
    hintLabel->setText(QString());
    hintLabel->show();

    // A key test left on from an earlier visit would swallow the enter key, and the page could not
    // be left with it.
    keyTestActive = false;
    resetPaket();
    // A missing converter does not stop the page from opening: openComPort then arms the retry
    // timer itself, so its result is not needed here.
    openComPort();
    xcStateTimer.start(XC_STATE_POLL_MS);
}

void CPageTestsFinal::leaveAction()
{
    // The timer exists only after a first failed open or a lost port. It is stopped so that no
    // retry opens the port once the page has been left.
    if (retryTimer)
        retryTimer->stop();
    dotInversionLabel->hide();
    testImageLabel->hide();
    if (IoManager *io = global::ioManager) {
        io->playSound(0);
        io->setMuteLed(false);
        io->setAlarmLed(false);
    }
    leftLabels[LEFT_GAP_ROW]->setStyle(CLabel::STYLE_NORMAL);
    softkeyLabels[STATUS_CONVERTER]->setText(QString());
    softkeyLabels[STATUS_XC]->setText(QString());
    // A bleed-time measurement still running would wait for a "qc" that can no longer come.
    bleedTimeRunning = 0;
    resetPaket();
    CStandardPage::leaveAction();
    hintLabel->hide();
    closeComPort();
    xcStateTimer.stop();
}

int CPageTestsFinal::keyPressEvent(int key)
{
    // During a key test the enter key is reported like the others and does not leave the page.
    // Keys without a code are swallowed without a report.
    if (keyTestActive) {
        const int code = keyTestCode(key);
        if (code == 0)
            return pageId;
        // Qt::Key_Return gives "ke 6" and a CR; the screen shows the same text without the CR,
        // even when no port is open.
        const QByteArray report = "ke " + QByteArray::number(code) + '\r';
        if (m_usbPort >= 0) {
            const int written = writePort(report);
            if (written != report.size()) {
                VLOG_ERROR("Expected %d from \"%s\" but got %d", int(report.size()), WRITE_CALL,
                           written);
            }
        }
        rightLabels[ROW_TRANSMITTED]->setPlainText(QString::fromLatin1(report.chopped(1)));
        return pageId;
    }
    if (isEnterKey(key))
        return CPageMainTests::PAGE_ID;
    return pageId;
}

bool CPageTestsFinal::openComPort()
{
    // A second call while the port is open must not create another descriptor and notifier.
    if (m_usbPort >= 0)
        return true;
    IoManager *io = global::ioManager;
    m_usbPort = io ? io->openFd(PORT, BAUD_RATE) : -1;
    if (m_usbPort < 0) {
        m_usbPort = -1;
        VLOG_ERROR("open com port failed!");
        retryLater();
        return false;
    }

    softkeyLabels[STATUS_CONVERTER]->setText(QStringLiteral("USB/serial conv\ndetected"));
    // closeComPort clears the notifier together with the port, so none should be left here. One
    // that is left would watch an old descriptor, so it is switched off before being replaced.
    if (!VASSERT(comNotifier == NULL)) {
        comNotifier->setEnabled(false);
        comNotifier->deleteLater();
    }
    comNotifier = new QSocketNotifier(m_usbPort, QSocketNotifier::Read, this);
    // The slot runs inside the notifier's signal, so the bytes are read before the event loop
    // looks at the descriptor again.
    VASSERT(connect(comNotifier, &QSocketNotifier::activated, this,
                    &CPageTestsFinal::readFromSerialPort, Qt::DirectConnection));
    comNotifier->setEnabled(true);
    return true;
}

void CPageTestsFinal::retryLater()
{
    // One single-shot timer is created on first need and then reused. If the next attempt fails
    // too, openComPort comes back here, which makes a try every 2000 ms until the port opens or
    // the page is left.
    if (!retryTimer) {
        retryTimer = new QTimer(this);
        retryTimer->setObjectName(QStringLiteral("retryTimer"));
        retryTimer->setSingleShot(true);
        VASSERT(connect(retryTimer, &QTimer::timeout, this, &CPageTestsFinal::openComPort));
    }
    retryTimer->start(RETRY_MS);
    softkeyLabels[STATUS_CONVERTER]->setText(QStringLiteral("USB/serial conv\nnot detected"));
}

bool CPageTestsFinal::closeComPort()
{
    if (m_usbPort >= 0) {
        // The notifier goes first, so that it never watches a closed descriptor; it may be
        // the sender of the signal being handled, hence deleteLater.
        if (comNotifier) {
            comNotifier->setEnabled(false);
            comNotifier->deleteLater();
            comNotifier = nullptr;
        }
        if (IoManager *io = global::ioManager)
            io->closeFd(m_usbPort);
        // From here on writePort returns -1, so a command still running when the port closes has
        // its answer dropped and not written to a closed descriptor. Its processLines pass then
        // finds the buffer empty and ends.
        m_usbPort = -1;
        // What the bench sent in this session is not carried out once the page has let go.
        rxBuffer.clear();
        // Otherwise the first line of the next session would be thrown away as the rest of a line
        // refused in this one.
        droppingLine = false;
        VLOG_INFO("closed com port.");
    }
    return true;
}

void CPageTestsFinal::readFromSerialPort()
{
    IoManager *io = global::ioManager;
    if (!io || m_usbPort < 0)
        return;
    char buffer[READ_SIZE];
    // At most READ_SIZE bytes are taken per call; if more are waiting, the descriptor stays
    // readable and the notifier fires again.
    const int count = io->readFd(m_usbPort, buffer, READ_SIZE, 0);
    if (count < 0) {
        // The converter was unplugged or the peer went away: a descriptor that stays
        // readable for ever would keep the notifier firing. Try again as for a missing port.
        VLOG_ERROR("com port lost");
        // Closing has to come before the retry, because openComPort returns at once while
        // m_usbPort still holds a descriptor.
        closeComPort();
        retryLater();
        return;
    }
    // A count of 0 means nothing was read; the port stays open.
    if (count < 1)
        return;
    receiveBytes(QByteArray(buffer, count));
}

void CPageTestsFinal::receiveBytes(const QByteArray &bytes)
{
    QByteArray data = bytes;
    // Each CR becomes a line end of its own, so CR LF counts as two, the second one closing an
    // empty line.
    data.replace('\r', '\n');
    // Stored before the guard is tried, so that bytes arriving during a command are kept even
    // though this pass returns early.
    appendReceived(data);

    // A blocking lock would hang here: when the guard is taken, its holder is further up the same
    // call stack and cannot go on until this call returns.
    const bool holdsGuard = busyGuard.tryLock();
    // A running bleed-time measurement is the exception: its command holds the guard while it
    // waits for another "qc", so lines must be carried out from the nested call too.
    if (!holdsGuard && bleedTimeRunning == 0) {
        // Left in the buffer for the pass that holds the guard.
        VLOG_ERROR("ignoring data because command is running!");
        return;
    }
    processLines();
    // A nested pass let through by the measurement does not own the guard and must leave it locked
    // for the outer one.
    if (holdsGuard)
        busyGuard.unlock();
}

void CPageTestsFinal::appendReceived(const QByteArray &data)
{
    QByteArray rest = data;
    // Still inside a refused line: data without a line end is dropped whole; otherwise "xyz\nfd\n"
    // is cut to "\nfd\n", and "fd" is handled normally.
    if (droppingLine) {
        const int end = rest.indexOf('\n');
        if (end < 0)
            return;
        // The line end stays: it ends the refused line.
        rest.remove(0, end);
        droppingLine = false;
    }
    // Checked before appending, so the bound holds whatever the size of the read. The new data is
    // dropped along with the partial line, while complete lines already waiting stay.
    if (rxBuffer.size() + rest.size() > MAX_PENDING_BYTES) {
        refusePartialLine("receive buffer full");
        return;
    }
    rxBuffer.append(rest);
    // Without a line end lastIndexOf gives -1, and the whole buffer counts as the partial line;
    // with the last LF at index 9 of 10 bytes, 10 - (9 + 1) leaves 0.
    const qsizetype lastEnd = rxBuffer.lastIndexOf('\n');
    if (rxBuffer.size() - (lastEnd + 1) > MAX_LINE_BYTES)
        refusePartialLine("line too long");
}

void CPageTestsFinal::refusePartialLine(const char *reason)
{
    VLOG_ERROR("%s, line refused", reason);
    // With "ab\ncd" the last LF is at index 2, so truncating to 3 keeps "ab\n" and the NUL byte
    // takes the place of "cd". When the line end arrives, processLines sees one empty line and the
    // bench gets a single "?" for the refused one.
    rxBuffer.truncate(rxBuffer.lastIndexOf('\n') + 1);
    // Text after a NUL byte is ignored, so the line reads as empty and is refused.
    rxBuffer.append('\0');
    droppingLine = true;
}

void CPageTestsFinal::processLines()
{
    for (;;) {
        // Tested on each round, because the command just run may have set it; lines still waiting
        // are then discarded.
        if (programEnding) {
            rxBuffer.clear();
            return;
        }
        // The buffer is searched afresh each time, since a command's event processing can append
        // to it or, by closing the port, empty it.
        const qsizetype end = rxBuffer.indexOf('\n');
        if (end < 0)
            return;
        // The line is copied and taken out before its command runs, so a nested pass cannot find
        // it and run it a second time.
        QByteArray raw = rxBuffer.left(end);
        rxBuffer.remove(0, end + 1);
        // The read that ends a line may also be the one that makes it too long.
        if (raw.size() > MAX_LINE_BYTES) {
            VLOG_ERROR("line too long, line refused");
            raw.clear();
        }
        const qsizetype nul = raw.indexOf('\0');
        if (nul >= 0)
            raw.truncate(nul);
        // Keeps the blanks as they were received, whereas parsePaket works on a simplified copy.
        currentLine = QString::fromLatin1(raw);
        // When parsePaket returns false it has already sent the error reply; a second one here
        // would put the bench out of step.
        if (parsePaket(currentLine)) {
            const int result = processPaket();
            if (result != HANDLED)
                processError(result);
        }
        // Parameters must not survive into the next line, whether the command succeeded or was
        // refused.
        resetPaket();
    }
}

bool CPageTestsFinal::parsePaket(const QString &line)
{
    // Outer blanks go and inner runs shrink to one, so "  sl   1 " becomes "sl 1". Finding the
    // code and counting the parameters below both depend on this.
    const QString simple = line.simplified();
    if (simple.isEmpty()) {
        processError(ERR_EMPTY_LINE);
        return false;
    }
    const qsizetype blank = simple.indexOf(QLatin1Char(' '));
    const QString code = blank < 0 ? simple : simple.left(blank);

    // All four rows are renewed before the checks, so that a refused line does not stand beside
    // the command or answer of the one before.
    rightLabels[ROW_RECEIVED]->setPlainText(simple);
    rightLabels[ROW_COMMAND]->setPlainText(QString());
    rightLabels[ROW_PARAMETERS]->setPlainText(QString());
    rightLabels[ROW_TRANSMITTED]->setPlainText(QString());

    int index = -1;
    // The comparison is exact, upper and lower case included: "FD" does not match "fd" and is
    // refused as unknown.
    for (int i = 0; i < COMMAND_COUNT; ++i) {
        if (COMMAND_TABLE[i].code == code) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        processError(ERR_UNKNOWN_COMMAND);
        return false;
    }
    // Set before the parameters are counted, so it names the command even when the line is then
    // refused for their number. An unknown code leaves the earlier index in place.
    commandIndex = index;
    rightLabels[ROW_COMMAND]->setPlainText(COMMAND_TABLE[index].name);
    m_parameterList.clear();

    // After simplifying, each blank stands before one parameter: "sn 1 2" has two blanks and so
    // two parameters, which "sn" requires, while "sn 1" is refused.
    const int count = int(simple.count(QLatin1Char(' ')));
    if (count < COMMAND_TABLE[index].minParams || count > COMMAND_TABLE[index].maxParams) {
        processError(ERR_WRONG_NUMBER);
        return false;
    }
    paramCount = count;
    // Drops the code itself, so index 0 is the first parameter and the list is as long as
    // paramCount; a command alone gives an empty list.
    m_parameterList = simple.split(QLatin1Char(' ')).mid(1);
    return true;
}

void CPageTestsFinal::processError(int code)
{
    // "?" stands unless a case changes it. Only ERR_NO_XC_DATA and ERR_FAILED turn it into "!", as
    // there the command was accepted but could not be completed; an illegal value still gets "?".
    char reply = '?';
    switch (code) {
    case ERR_UNKNOWN_COMMAND:
        rightLabels[ROW_COMMAND]->setPlainText(QStringLiteral("unknown command!"));
        break;
    case ERR_WRONG_NUMBER:
        rightLabels[ROW_PARAMETERS]->setPlainText(QStringLiteral("wrong number!"));
        break;
    case ERR_VALUE_ILLEGAL:
        rightLabels[ROW_PARAMETERS]->setPlainText(QStringLiteral("value illegal!"));
        break;
    case ERR_WRONG_FORMAT:
        rightLabels[ROW_PARAMETERS]->setPlainText(QStringLiteral("wrong format!"));
        break;
    case ERR_NO_XC_DATA:
        rightLabels[ROW_PARAMETERS]->setPlainText(QStringLiteral("no xc data!"));
        reply = '!';
        break;
    case ERR_FAILED:
        reply = '!';
        break;
    case ERR_EMPTY_LINE:
        for (int row : {ROW_RECEIVED, ROW_COMMAND, ROW_PARAMETERS})
            rightLabels[row]->setPlainText(QString());
        break;
    default:
        rightLabels[ROW_RECEIVED]->setPlainText(QStringLiteral("unknown Error"));
        break;
    }

    const QByteArray bytes = QByteArray(1, reply) + "\n\r";
    const int written = writePort(bytes);
    if (written != bytes.size())
        VLOG_ERROR("Expected %d from \"%s\" but got %d", int(bytes.size()), WRITE_CALL, written);
    rightLabels[ROW_TRANSMITTED]->setPlainText(QString(QLatin1Char(reply)));
    // The parameters are gone after this call, so a command that still needs them has to return
    // its error code and leave the call to processLines.
    resetPaket();
}

void CPageTestsFinal::sendReply(const QString &text)
{
    // Shown before writing, so the answer appears on the screen even when no port is open.
    rightLabels[ROW_TRANSMITTED]->setPlainText(text);
    // Answers are not checked: the bench repeats a command it got no answer to.
    writePort(text.toLatin1() + "\r\n");
}

void CPageTestsFinal::sendReplies(const QStringList &texts)
{
    // Joined before writing: "a" and "b" go out as "a\r\nb\r\n" in one call. The screen has a
    // single row for answers and so shows only the last one.
    QByteArray bytes;
    for (const QString &text : texts)
        bytes += text.toLatin1() + "\r\n";
    if (!texts.isEmpty())
        rightLabels[ROW_TRANSMITTED]->setPlainText(texts.last());
    writePort(bytes);
}

void CPageTestsFinal::resetPaket()
{
    hintLabel->setText(QString());
    paramCount = 0;
    m_parameterList.clear();
}

int CPageTestsFinal::writePort(const QByteArray &bytes)
{
    IoManager *io = global::ioManager;
    // Callers that compare the count with the length see -1 as a failed write, so a missing port
    // is logged in the same way as a short write.
    if (!io || m_usbPort < 0)
        return -1;
    return io->writeFd(m_usbPort, bytes.constData(), int(bytes.size()));
}

void CPageTestsFinal::testXcOnline()
{
    const int online = CXCUtils::getSensorsInState(SensorService::SERVICE_RUNNING) ? 1 : 0;
    // The label is touched only when the state changes. The starting value -1 equals neither 0 nor
    // 1, so the very first poll sets the text.
    if (online == lastXcOnline)
        return;
    lastXcOnline = online;
    softkeyLabels[STATUS_XC]->setText(online ? QStringLiteral("XC\nonline")
                                             : QStringLiteral("XC\noffline"));
    softkeyLabels[STATUS_XC]->setStyle(CLabel::STYLE_NORMAL);
}
