// Runs the Bluetooth transfer protocol over standard input and output, so that a peer can be
// driven from outside the program: requests are read from standard input and the answers
// written to standard output, bytes as they are. The stored missions, the device data and the
// settings come from the data directory named on the command line; log lines go to standard
// error. The program ends when standard input ends.
//
//     btpipe <data directory> < requests.bin > answers.bin

#include "alarms/alarmmanager.h"
#include "app/globals.h"
#include "app/resourceinit.h"
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"
#include "missions/mission.h"
#include "platform/iomanager.h"
#include "support/testbluetoothadapter.h"

#include <QCoreApplication>
#include <QDir>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Answers every complete request received so far: the protocol takes one per signal.
bool answerReceived(TestBluetoothAdapter &adapter)
{
    for (;;) {
        const int before = adapter.bytesAvailable();
        adapter.receive(QByteArray());
        if (!writeAll(STDOUT_FILENO, adapter.takeWritten()))
            return false;
        const int after = adapter.bytesAvailable();
        if (after == before || after < 16)
            return true;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data directory>\n", argv[0]);
        return 2;
    }
    const QByteArray dataDirectory
        = QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toLocal8Bit();
    if (!QDir(QString::fromLocal8Bit(dataDirectory)).exists()) {
        std::fprintf(stderr, "%s: no such directory: %s\n", argv[0], argv[1]);
        return 2;
    }
    qputenv("CORVANA_DATA_DIR", dataDirectory);

    QCoreApplication app(argc, argv);
    initCorvanaResources();

    IoManager io;
    auto repository = std::make_unique<RepositoryUtilities>();
    global::repository = repository.get();
    auto datenpool = std::make_unique<DatenPool>();
    global::datenpool = datenpool.get();
    datenpool->init();
    // Plugged in after the data pool has started: the pipe has no own address to tell it.
    TestBluetoothAdapter adapter;
    io.btAdapter = &adapter;
    int result = 0;
    {
        // The alarm manager names the alarms of the hint records.
        AlarmManager alarmManager;
        Mission mission(nullptr, alarmManager);
        mission.getDataSender().reset();

        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                std::perror("read");
                result = 1;
            }
            if (n <= 0)
                break;
            adapter.received.append(chunk, int(n));
            if (!answerReceived(adapter)) {
                std::perror("write");
                result = 1;
                break;
            }
        }
    }
    io.btAdapter = nullptr;
    global::datenpool = nullptr;
    datenpool.reset();
    global::repository = nullptr;
    repository.reset();
    return result;
}
