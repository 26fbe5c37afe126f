/*
 * Holds the error catalogue to a second, written-out copy of its numbers and texts. Each row is
 * looked up with translateError(), which must echo the number, give the exact text and log
 * nothing. Numbers without an entry must come back with an empty text and one level-3 line, on the
 * main thread as on a worker. A scan over a range of numbers closes the loop from the other side,
 * so a new entry needs a row here and a higher count in two places.
 */
#include "app/errormessages.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QThread>

class TestErrorMessages : public QObject
{
    Q_OBJECT

private slots:
    void catalogue_data();
    void catalogue();
    void unknownNumbersAreLogged_data();
    void unknownNumbersAreLogged();
    void wholeRangeHoldsExactly71Entries();
    void lookupOnAWorkerThread();
};

void TestErrorMessages::catalogue_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");

    // The numbers have gaps, and the entries from 302 to 311 are stored as negative numbers. A
    // text need not be unique: 3 and 28 share theirs, so the number has to be compared as well.
    const QList<QPair<int, const char *>> rows = {
        {1, "Error EEPROM mainboard"},
        {2, "Wrong offsets in EEPROM"},
        {3, "Pressure drop time high"},
        {4, "Error in communication PC-XC"},
        {6, "Error internal flowsensor or SyTaven"},
        {7, "Error internal flow sensor or humidity sensor"},
        {10, "Error communication with humidity sensor"},
        {11, "Error humiditysensor"},
        {12, "Error internal flowsensor or injector valve"},
        {13, "Error internal flowsensor or leakage valve block or patient connected"},
        {14, "Error internal flowsensor or wrong operating range of valves"},
        {15, "Error ADC communication"},
        {16, "Error device temperature sensor"},
        {17, "Error voltage supply pressuresensors"},
        {20, "Error pressure sensor gas input"},
        {21, "Error pressure sensor pre-valve pressure"},
        {22, "Error pressure sensor mixing chamber"},
        {23, "Error pressure sensor PEEP"},
        {24, "Inconsistency between patient pressure sensor and mixing chamber pressure sensor"},
        {25, "Error barometric pressure sensor"},
        {28, "Pressure drop time high"},
        {29, "Error leak tightness"},
        {30, "Error bypass valve"},
        {31, "Error injector valve"},
        {35, "Error 9-15V voltage"},
        {36, "Error 6V voltage"},
        {37, "Error 5V voltage"},
        {38, "Error 3V+3 voltage"},
        {40, "PC-XC communication does not start"},
        {41, "PC-XC watchdog: last packet missing"},
        {42, "PC-XC watchdog: last packet with wrong checksum"},
        {43, "PC-XC watchdog: last packet invalid"},
        {44, "PC-XC watchdog: statistical packet underflow"},
        {45, "PC-XC watchdog: statistical packet overflow"},
        {50, "Drop time high once"},
        {51, "Drop time high twice"},
        {101, "Error flowsensor: internal pulse interrupt"},
        {102, "Error flowsensor: internal buffer"},
        {104, "Error flowsensor: internal eeprom startup"},
        {105, "Error flowsensor: flow (internal)"},
        {110, "Error flowsensor: internal uart"},
        {200, "Error flowsensor: checksum"},
        {220, "Error flowsensor: datagram"},
        {230, "Error flowsensor: repeated transit time"},
        {240, "Error flowsensor: comm"},
        {256, "VoDA forced system shutdown"},
        {261, "Com port could not be opened"},
        {262, "XC is not sending any valid data"},
        {263, "sending parameters to XC failed"},
        {264, "VoDA: failed to install watchdog"},
        {265, "VoDA: failed to update watchdog"},
        {266, "VoDA: error from pollingRead()"},
        {267, "VoDA watchdog: error in packet counter"},
        {268, "VoDA watchdog: packets arrived too fast"},
        {269, "VoDA watchdog: packets arrived too slow"},
        {270, "VoDA: no header found"},
        {271, "XCCmdManager error"},
        {272, "XCThread: caught global errorHandler"},
        {273, "XC watchdog detected error"},
        {274, "VoDA watchdog: expired"},
        {301, "Audio output not possible"},
        {-302, "Selfcheck done: "},
        {-303, "Function check done"},
        {-304, "Ventilation done"},
        {-305, "Powerfail"},
        {-306, "User power off"},
        {-307, "User warm start"},
        {-308, "User cold start"},
        {-309, "SyTaven Vti/Vte mismatch"},
        {-310, "CO2 module fault"},
        {-311, "SyTaven module fault"},
    };
    // Stops the data function when the copy is edited without its count; the scan in
    // wholeRangeHoldsExactly71Entries() expects the same 71.
    QCOMPARE(rows.size(), 71);
    // The decimal number names the row, so a failing row tells at once which entry differs.
    for (const auto &row : rows)
        QTest::newRow(QByteArray::number(row.first).constData())
                << row.first << QString::fromLatin1(row.second);
}

void TestErrorMessages::catalogue()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    TestIoManager io;
    const ErrorMessages::ErrorPair pair = ErrorMessages::translateError(number);
    QCOMPARE(pair.number, number);
    QCOMPARE(QString::fromLatin1(pair.text), text);
    QVERIFY(io.lines.isEmpty());
}

void TestErrorMessages::unknownNumbersAreLogged_data()
{
    QTest::addColumn<int>("number");
    // Chosen from the gaps: 5 lies between 4 and 6, 257 follows the known 256, and -301 is the
    // known 301 with the wrong sign, which must not be accepted in its place.
    for (int number : {5, 8, 26, 103, 257, -301, 0})
        QTest::newRow(QByteArray::number(number).constData()) << number;
}

void TestErrorMessages::unknownNumbersAreLogged()
{
    QFETCH(int, number);
    TestIoManager io;
    const ErrorMessages::ErrorPair pair = ErrorMessages::translateError(number);
    QCOMPARE(pair.number, number);
    QCOMPARE(QByteArray(pair.text), QByteArray());
    QCOMPARE(io.lines.size(), 1);
    QCOMPARE(io.lines[0].level, 3);
    // The quotes belong to the logged text, since the log macros put them round each message.
    QCOMPARE(io.lines[0].text, QStringLiteral("\"failed to translate error=%1\"").arg(number));
    QVERIFY(io.lines[0].place.contains(QStringLiteral("translateError")));
}

void TestErrorMessages::wholeRangeHoldsExactly71Entries()
{
    TestIoManager io;
    int known = 0;
    for (int number = -400; number <= 400; ++number) {
        // The first character is read for unknown numbers too, so the lookup must give them an
        // empty string and not a null pointer. Of the 801 numbers tried, 730 are unknown and each
        // adds a line to io, which is not looked at here.
        if (ErrorMessages::translateError(number).text[0] != '\0')
            ++known;
    }
    // Catches an entry that was added to the catalogue but not to the rows, as long as its number
    // lies between -400 and 400.
    QCOMPARE(known, 71);
}

// The fatal path translates its number on whatever thread it runs on (worker threads
// included), and an unknown number is still logged through the platform from there.
void TestErrorMessages::lookupOnAWorkerThread()
{
    TestIoManager io;
    // Both start with number 0, which neither lookup returns, so the checks on the numbers show
    // that the worker really wrote them.
    ErrorMessages::ErrorPair known {0, nullptr};
    ErrorMessages::ErrorPair unknown {0, nullptr};
    // The lambda writes to these locals by reference. They are read again only after wait() has
    // returned, which orders the worker's writes before the reads, so no lock is needed.
    QThread *worker = QThread::create([&] {
        known = ErrorMessages::translateError(-311);
        unknown = ErrorMessages::translateError(399);
    });
    worker->start();
    QVERIFY(worker->wait(5000));
    delete worker;

    QCOMPARE(known.number, -311);
    QCOMPARE(QByteArray(known.text), QByteArray("SyTaven module fault"));
    QCOMPARE(unknown.number, 399);
    QCOMPARE(QByteArray(unknown.text), QByteArray());
    // One line for two lookups: it belongs to 399, as the known -311 logs nothing.
    QCOMPARE(io.lines.size(), 1);
    QCOMPARE(io.lines[0].level, 3);
    QCOMPARE(io.lines[0].text, QStringLiteral("\"failed to translate error=399\""));
}

CORVANA_TEST_MAIN(TestErrorMessages)
#include "tst_errormessages.moc"
