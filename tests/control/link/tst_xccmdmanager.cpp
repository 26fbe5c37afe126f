/*
 * Drives XCCmdManager by hand, one call of send() per link cycle, and checks both the command
 * bytes that come out and the lines that reach the test platform. The usual path is addCommand,
 * one or more sends, then acknowledgeCommand, which makes room for the next command. A fault shows
 * up twice: as a fatal log line and as the stop command 0x0B in the sends that follow. Each test
 * function builds its own manager, while the logging platform is shared between them and has its
 * records cleared before each run.
 */
#include "control/link/xccmdmanager.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <functional>

namespace {

// Runs a hook for every log line, while the code that logs still holds its locks.
class HookedIoManager : public TestIoManager
{
public:
    void trace(int level, const char *place, const char *text) override
    {
        // Recorded before the hook runs, so the outer line stands ahead of anything the hook
        // itself causes to be logged.
        TestIoManager::trace(level, place, text);
        if (hook) {
            // Taken out and cleared before the call, because the hook may log and so re-enter
            // trace(), which would run it again and again. The explicit nullptr is needed since a
            // moved-from std::function is left in an unspecified state.
            auto once = std::move(hook);
            hook = nullptr;
            once(QString::fromUtf8(text));
        }
    }
    std::function<void(const QString &)> hook;
};

struct Sent
{
    quint8 command;
    quint8 params[4];
};

Sent send(XCCmdManager &manager)
{
    // Preset to 0xFF so that a byte the manager leaves unwritten cannot pass for the zeros
    // expected of an idle link.
    Sent sent {0xFF, {0xFF, 0xFF, 0xFF, 0xFF}};
    manager.getCommandToSend(sent.command, sent.params);
    return sent;
}

} // namespace

class TestXCCmdManager : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. The counts in verifyFatal()
    // are exact, so a line left over from an earlier run would break them.
    void init() { platform.clearRecords(); }
    void idleWithoutCommand();
    void sendsPendingUntilAcknowledged();
    void secondCommandWhileWaitingIsRefused();
    void acknowledgedCommandRepeatsAfterGap_data();
    void acknowledgedCommandRepeatsAfterGap();
    void stopCommandLatchesUntilReset();
    void tenthUnacknowledgedSendIsFatal();
    void wrongAcknowledgeIsFatal_data();
    void wrongAcknowledgeIsFatal();
    void acknowledgeWhileGuiHoldsTheLockIsFatal();

private:
    void verifyFatal(const QString &text);
    HookedIoManager platform;
};

// Expects the text once at fatal level and a single errorLog entry in total, so a second fault or
// a double report fails too. A failing QCOMPARE returns from this helper, not from the test that
// called it.
void TestXCCmdManager::verifyFatal(const QString &text)
{
    QCOMPARE(platform.countLines(text, LOG_LEVEL_FATAL), 1);
    QCOMPARE(platform.errorLog.size(), 1);
}

void TestXCCmdManager::idleWithoutCommand()
{
    XCCmdManager manager;
    for (int i = 0; i < 20; ++i) {
        const Sent sent = send(manager);
        QCOMPARE(sent.command, quint8(0));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sent.params), 4), QByteArray(4, 0));
    }
    QVERIFY(platform.lines.isEmpty());
}

void TestXCCmdManager::sendsPendingUntilAcknowledged()
{
    XCCmdManager manager;
    QVERIFY(manager.addCommand(0x47, 1, 2, 3, 4));
    // Sending does not use the command up: it goes out again in each cycle until its
    // acknowledgement arrives.
    for (int i = 0; i < 3; ++i) {
        const Sent sent = send(manager);
        QCOMPARE(sent.command, quint8(0x47));
        QCOMPARE(sent.params[0], quint8(1));
        QCOMPARE(sent.params[3], quint8(4));
    }
    manager.acknowledgeCommand(0x47);
    QCOMPARE(send(manager).command, quint8(0));
    QVERIFY(manager.addCommand(0x33, 0, 0, 0, 0));
    QCOMPARE(send(manager).command, quint8(0x33));
    QVERIFY(platform.lines.isEmpty());
    QVERIFY(platform.errorLog.isEmpty());
}

void TestXCCmdManager::secondCommandWhileWaitingIsRefused()
{
    XCCmdManager manager;
    QVERIFY(manager.addCommand(0x33, 0, 0, 0, 0));
    QVERIFY(!manager.addCommand(0x35, 9, 9, 9, 9));
    QCOMPARE(platform.countLines(QStringLiteral("\"there is still a command waiting\""),
                                 LOG_LEVEL_ERROR),
             1);
    // The refused command must not have touched the waiting one: 0x33 with parameter 0 goes out,
    // not 0x35 with 9.
    const Sent sent = send(manager);
    QCOMPARE(sent.command, quint8(0x33));
    QCOMPARE(sent.params[0], quint8(0));
    // A refusal is logged at error level, but unlike a fatal fault it leaves no entry in errorLog.
    QVERIFY(platform.errorLog.isEmpty());
}

void TestXCCmdManager::acknowledgedCommandRepeatsAfterGap_data()
{
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("idleCallsBefore");

    // After the acknowledgement, calls 1 to 8 return 0 and the ninth sends the repeat. The gap
    // applies when both code and parameters match the previous command, which the other two rows
    // tell apart.
    QTest::newRow("identical command waits eight idle cycles") << 0x33 << 8;
    QTest::newRow("other command goes at once") << 0x35 << 0;
    QTest::newRow("same code, other parameters, goes at once") << 0x133 << 0;
}

void TestXCCmdManager::acknowledgedCommandRepeatsAfterGap()
{
    QFETCH(int, second);
    QFETCH(int, idleCallsBefore);
    XCCmdManager manager;
    QVERIFY(manager.addCommand(0x33, 0, 0, 0, 0));
    QCOMPARE(send(manager).command, quint8(0x33));
    manager.acknowledgeCommand(0x33);

    // Codes above 0xFF stand for the same code with a first parameter of 1.
    QVERIFY(manager.addCommand(quint8(second), quint8(second >> 8), 0, 0, 0));
    for (int call = 1; call <= idleCallsBefore; ++call)
        QVERIFY2(send(manager).command == 0, qPrintable(QString::number(call)));
    QCOMPARE(send(manager).command, quint8(second));
    QVERIFY(platform.lines.isEmpty());
}

void TestXCCmdManager::stopCommandLatchesUntilReset()
{
    XCCmdManager manager;
    QVERIFY(manager.addCommand(0x0B, 0, 0, 0, 0));
    QCOMPARE(send(manager).command, quint8(0x0B));
    manager.acknowledgeCommand(0x0B);
    // Still accepted while the stop command is latched, but it does not go out. The 30 sends also
    // pass the limit of ten unacknowledged sends without a fault.
    QVERIFY(manager.addCommand(0x33, 0, 0, 0, 0));
    for (int i = 0; i < 30; ++i)
        QCOMPARE(send(manager).command, quint8(0x0B));
    // The latched stop command is the pending one: its acknowledgement is no fault.
    manager.acknowledgeCommand(0x0B);
    QVERIFY(platform.errorLog.isEmpty());

    // Drops the latch and also the 0x33 accepted during it, so the next cycle is idle.
    manager.reset();
    QCOMPARE(send(manager).command, quint8(0));
    QVERIFY(manager.addCommand(0x33, 0, 0, 0, 0));
    QCOMPARE(send(manager).command, quint8(0x33));
}

void TestXCCmdManager::tenthUnacknowledgedSendIsFatal()
{
    XCCmdManager manager;
    QVERIFY(manager.addCommand(0x35, 0, 0, 0, 0));
    for (int i = 1; i <= 9; ++i)
        QCOMPARE(send(manager).command, quint8(0x35));
    QVERIFY(platform.errorLog.isEmpty());

    // The tenth send still carries the pending command; the fault is raised within this call and
    // changes the output from the next one on.
    QCOMPARE(send(manager).command, quint8(0x35));
    verifyFatal(
        QStringLiteral("\"The XC did not acknowledge the last command in the allowed time.\""));
    // From the next cycle on only the stop command goes out.
    QCOMPARE(send(manager).command, quint8(0x0B));
    QCOMPARE(send(manager).command, quint8(0x0B));

    manager.reset();
    QCOMPARE(send(manager).command, quint8(0));
}

void TestXCCmdManager::wrongAcknowledgeIsFatal_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<int>("acknowledged");
    QTest::addColumn<QString>("text");

    QTest::newRow("other code")
        << 0x33 << 0x35
        << QStringLiteral("\"Wrong command acknowledge (expected=51, received=53), sending "
                          "shutdown.\"");
    // A pending value of -1 means that no command is added. The messages give the codes in
    // decimal: 0x33 is 51 and 0x35 is 53.
    QTest::newRow("nothing pending")
        << -1 << 0x33
        << QStringLiteral("\"Unexpected command acknowledge, sending shutdown. (ack=51)\"");
}

void TestXCCmdManager::wrongAcknowledgeIsFatal()
{
    QFETCH(int, pending);
    QFETCH(int, acknowledged);
    QFETCH(QString, text);
    XCCmdManager manager;
    if (pending >= 0) {
        QVERIFY(manager.addCommand(quint8(pending), 0, 0, 0, 0));
        QCOMPARE(send(manager).command, quint8(pending));
    }
    manager.acknowledgeCommand(quint8(acknowledged));
    verifyFatal(text);
    QCOMPARE(send(manager).command, quint8(0x0B));
}

void TestXCCmdManager::acknowledgeWhileGuiHoldsTheLockIsFatal()
{
    XCCmdManager manager;
    QVERIFY(manager.addCommand(0x33, 0, 0, 0, 0));
    QCOMPARE(send(manager).command, quint8(0x33));
    // The refused second command logs while the GUI side holds the lock; the board's
    // acknowledgement arrives in exactly that moment.
    platform.hook = [&manager](const QString &) { manager.acknowledgeCommand(0x33); };
    // The refusal's log line fires the hook, which acknowledges from inside this very call. The
    // code 0x33 does match the pending command, yet it counts as a fault, because
    // acknowledgeCommand cannot wait for a lock that its own caller holds.
    QVERIFY(!manager.addCommand(0x35, 0, 0, 0, 0));
    verifyFatal(QStringLiteral("\"early command acknowledge, sending shutdown. (51)\""));
    QCOMPARE(send(manager).command, quint8(0x0B));
}

CORVANA_TEST_MAIN(TestXCCmdManager)
#include "tst_xccmdmanager.moc"
