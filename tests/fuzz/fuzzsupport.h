#pragma once

#include "support/testiomanager.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

class DatenPool;
class RepositoryUtilities;

// What every fuzz target shares. A target defines LLVMFuzzerInitialize, which calls
// FuzzSupport::setUp, and LLVMFuzzerTestOneInput, which checks its properties with FUZZ_CHECK:
// a property that does not hold aborts, so that libFuzzer keeps the input and the replay of
// the committed inputs fails.
namespace FuzzSupport {

// A private data directory (CORVANA_DATA_DIR, removed at exit), the offscreen platform, an
// application object that lives until the process ends and the compiled-in resources.
void setUp(int *argc, char ***argv);
// The data directory of setUp.
QString dataPath();
QString dataFile(const QString &name);

[[noreturn]] void fail(const char *file, int line, const char *condition, const QString &detail);

QByteArray readFile(const QString &path);
// Replaces the file's content; a failure to write is a failure of the target itself.
void writeFile(const QString &path, const QByteArray &data);
void removeFile(const QString &path);

// Every regular file below the folder by its path relative to it, with its content: what a
// rejected input must leave as it was.
QMap<QString, QByteArray> snapshot(const QString &folder);
// Makes the folder hold exactly the files of the snapshot.
void restore(const QString &folder, const QMap<QString, QByteArray> &files);
// The names of the files that differ between two snapshots (added, removed or changed).
QString differences(const QMap<QString, QByteArray> &before,
                    const QMap<QString, QByteArray> &after);

// A device between switch-ons: the platform double (published as the platform, its wall clock
// pinned) and the repository. switchOn builds the data pool and has it read the stored files,
// as the device does at switch-on.
class Device
{
public:
    static constexpr qint64 NOW = 1609459200;

    Device();
    ~Device();

    DatenPool &switchOn();
    void switchOff();
    // What "Datenpool.dat" would hold for the data pool now: its whole state in one array.
    QByteArray state() const;
    // Where the data pool holds what no file may bring: a stored value or preset outside its
    // setting's limits, a mode without a row in the mode tables, a language it does not have.
    // Empty when there is nothing of the kind.
    QString invalidState() const;

    TestIoManager io;
    std::unique_ptr<RepositoryUtilities> repository;
    std::unique_ptr<DatenPool> pool;
};

// Reads an input front to back; past its end every value is 0.
class Input
{
public:
    Input(const uint8_t *data, size_t size);

    bool atEnd() const { return position >= size; }
    quint8 byte();
    quint16 word();
    // Up to n bytes.
    QByteArray take(size_t n);
    QByteArray rest();

private:
    const uint8_t *data;
    size_t size;
    size_t position = 0;
};

} // namespace FuzzSupport

#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::FuzzSupport::fail(__FILE__, __LINE__, #condition, (detail));                         \
    } while (false)
