#pragma once

#include "servicemode/cstandardpage.h"

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTimer>

class CPageTestsFinal;
class QSocketNotifier;

// One row of the test bench's command table: the command and the function that carries it out.
struct TestBenchCommand
{
    // What a command that succeeded does to the pictures shown by "st".
    enum class Pictures {
        Hidden,
        Kept,
        KeptWithParameter, // kept when the command has a parameter
        KeptForPicture, // kept when it shows one of the two pictures
        KeptWhenStarting, // kept when it starts the bleed-time measurement
    };

    QString code; // two lower-case letters
    QString name; // shown on the page
    int minParams;
    int maxParams;
    // HANDLED (any answer sent) or an error code.
    int (CPageTestsFinal::*run)();
    Pictures pictures = Pictures::Hidden;
};

// "Final Test Procedure": the link to the production test bench on the USB-serial converter.
// While the page is shown it holds the port open, assembles received bytes into lines, checks
// each against the command table, carries the command out (processPaket) and writes the
// answer or an error reply; the last exchange is shown on the screen. The bench can also put
// the page into a key test that reports every device key.
//
// Line protocol: a line ends at CR or LF (CR becomes LF on receipt); an answer is the text
// followed by CR LF, an error reply one character ("?" not accepted, "!" failed) followed by
// LF CR, a key-test report "ke <code>" followed by CR alone.
//
// The commands wait for the XC controller with event processing, so bytes that arrive while a
// command runs stay in the receive buffer and are processed after it. receiveBytes is the way
// in for received bytes; a test or fuzz target can feed it without a port (answers then go
// nowhere, the screen rows still show them).
class CPageTestsFinal : public CStandardPage
{
    Q_OBJECT

public:
    static constexpr const char *PORT = "/dev/ttyUSB0";
    static constexpr int BAUD_RATE = 115200;
    static constexpr int RETRY_MS = 2000;
    static constexpr int XC_STATE_POLL_MS = 1000;
    static constexpr int READ_SIZE = 1024;
    static constexpr int COMMAND_COUNT = 40;
    static constexpr const char *DOT_INVERSION_PICTURE = ":/Resources/dotinv.png";
    static constexpr const char *TEST_IMAGE = ":/Resources/kavi-test.png";

    // Bounds on what the bench can make the page hold. A longer line is refused as a whole,
    // as is the line being received when the buffer is full.
    static constexpr int MAX_LINE_BYTES = 4096;
    static constexpr int MAX_PENDING_BYTES = 262144;
    // "sx": the document read behind the command line.
    static constexpr int MAX_DOCUMENT_BYTES = 1048576;
    static constexpr int DOCUMENT_READ_TIMEOUT_MS = 1000;
    static constexpr int DOCUMENT_TIMEOUT_MS = 10000;

    // Result of processPaket when the command was handled; anything else is an error code.
    static constexpr int HANDLED = 1;
    enum ErrorCode {
        ERR_UNKNOWN_COMMAND = 3,
        ERR_WRONG_NUMBER = 4,
        ERR_VALUE_ILLEGAL = 5,
        ERR_WRONG_FORMAT = 6,
        ERR_NO_XC_DATA = 7,
        ERR_FAILED = 8,
        ERR_EMPTY_LINE = 9,
        ERR_UNKNOWN = 10,
    };

    // Rows of the right column.
    static constexpr int ROW_RECEIVED = 0;
    static constexpr int ROW_COMMAND = 1;
    static constexpr int ROW_PARAMETERS = 2;
    static constexpr int ROW_GAP = 3;
    static constexpr int ROW_TRANSMITTED = 4;
    static constexpr int ROW_BACK = 5;
    // Status fields of the bottom legend row.
    static constexpr int STATUS_PORT = 3;
    static constexpr int STATUS_CONVERTER = 4;
    static constexpr int STATUS_XC = 5;

    // The XC state shown last: -1 before the first poll, then 0 or 1. Kept when the page is
    // entered again.
    static int lastXcOnline;
    // "qc": the last status word of the bleed-time measurement and the largest bleed time.
    static constexpr int BLEED_STATUS_NONE = -999;
    static int bleedStatus;
    static int maxBleedTimeMs;

    CPageTestsFinal(QWidget *parent, int id, CStandardView *view);
    ~CPageTestsFinal() override;

    void enterAction() override;
    void leaveAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;

    bool closeComPort();
    // Bytes as read from the port: CR turned into LF, appended to the receive buffer, and the
    // complete lines processed unless a command is running.
    void receiveBytes(const QByteArray &bytes);
    // Splits and checks a line; false after an error reply was sent.
    bool parsePaket(const QString &line);
    // Carries out the parsed command: HANDLED (any answer sent) or an error code.
    int processPaket();
    void processError(int code);
    // Shows the text as transmitted and writes it with CR LF.
    void sendReply(const QString &text);
    // Several answers in one write, as sendReply would send them one after the other.
    void sendReplies(const QStringList &texts);
    void resetPaket();

    // "sz": the argument of the bench's date command as a local date and time. Accepted:
    // MMDDhhmm[[CC]YY][.ss], [YYYY.]MM.DD-hh:mm[:ss] and hh:mm[:ss]; missing parts are taken
    // from now. False for anything else and for a date that does not exist.
    static bool parseBenchDate(const QString &text, const QDateTime &now, QDateTime *result);
    // The key-test code of a device key, 0 for a key without one.
    static int keyTestCode(int key);
    static const TestBenchCommand *command(int index);

    bool isPortOpen() const { return m_usbPort >= 0; }
    int portDescriptor() const { return m_usbPort; }
    bool isKeyTestActive() const { return keyTestActive; }
    int getBleedTimeRunning() const { return bleedTimeRunning; }
    const QString &getCurrentLine() const { return currentLine; }
    const QStringList &getParameters() const { return m_parameterList; }
    int getParamCount() const { return paramCount; }
    int getCommandIndex() const { return commandIndex; }
    // Received bytes not yet consumed as lines.
    const QByteArray &pendingBytes() const { return rxBuffer; }
    CLabel *dotInversionPicture() const { return dotInversionLabel; }
    CLabel *testImagePicture() const { return testImageLabel; }
    QTimer *getRetryTimer() const { return retryTimer; }

public slots:
    bool openComPort();
    void readFromSerialPort();
    void testXcOnline();

private:
    // Shows the converter missing and tries to open the port again RETRY_MS later.
    void retryLater();
    // Appends received (already converted) bytes within the bounds.
    void appendReceived(const QByteArray &data);
    // Replaces the partial line at the end of the buffer by an empty one, which is refused,
    // and drops what follows up to its line end.
    void refusePartialLine(const char *reason);
    void processLines();
    // Writes raw bytes to the open port; the count written, -1 without a port.
    int writePort(const QByteArray &bytes);
    void showParameters(const QString &text);
    void valueAnswer(const QString &value);
    void echo();
    // Whether the command about to run leaves the pictures shown.
    bool keepsPictures() const;

    // COMMAND_COUNT rows, each with the function that carries the command out.
    static const TestBenchCommand COMMAND_TABLE[];

    // The commands, one function each, in the order of the table.
    int factoryDefaults();
    int setValveCurrent();
    int setBuzzer();
    int sendXcCommand();
    int setDisplay();
    int setEp();
    int productionDate();
    int upgradeXc();
    int upgradeSoftware();
    int upgrade(bool software);
    int setI2cLine();
    int gaTest();
    int setKeyTest();
    int setLed();
    int resetEeprom();
    int setSerialNumber();
    int previousPatient();
    int setPowerUpSeconds();
    int calibrateSensor();
    int runXcSelfTest();
    int setSpeaker();
    int setTestImage();
    int setCo2Pump();
    int setVcom();
    int eraseLogs();
    int receiveXml();
    int co2ModuleInstalled();
    int setTime();
    int queryBattery();
    int queryBluetooth();
    int queryBleedTime();
    int queryLoopback();
    int querySerialNumber();
    int queryPowerUpSeconds();
    int queryRevision();
    int queryTest();
    int queryVersion();
    int queryXml();
    int queryCo2Module();
    // Known to the bench, answered by nothing.
    int answerNothing();

    QTimer xcStateTimer;
    // The line being processed, as received without its terminator.
    QString currentLine;
    CLabel *dotInversionLabel;
    CLabel *testImageLabel;
    QPixmap dotInversionPixmap;
    QPixmap testImagePixmap;
    int commandIndex = -1;
    QStringList m_parameterList;
    int paramCount = 0;
    QSocketNotifier *comNotifier = nullptr;
    int m_usbPort = -1;
    QTimer *retryTimer = nullptr;
    // Held while received lines are processed; only ever try-locked, so that a pass re-entered
    // from a command's event processing leaves the lines to the pass that holds it.
    QMutex busyGuard;
    bool keyTestActive = false;
    // The bleed-time measurement of "qc" runs; also the run flag the measurement polls.
    int bleedTimeRunning = 0;
    QByteArray rxBuffer;
    // The rest of a refused line is being dropped up to its line end.
    bool droppingLine = false;
    // "sj voda" has asked the event loop to end: no further line is carried out.
    bool programEnding = false;
};
