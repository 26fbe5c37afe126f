/*
 * Checks how the data pool is stored in a binary file, from single bytes up to a full save and
 * start-up. The first tests call DatenPoolFile directly with a sample header and the settings of a
 * running TestDevice, and compare against offsets and a checksum worked out here on their own. The
 * later ones go through DatenPool: they change settings, call saveAll, tamper with the data
 * directory, then restart the device and look at what it loaded and logged. When the binary file
 * is refused, start-up has to fall back to the XML store, so many tests give the two different
 * contents.
 */
#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/datenpoolfile.h"
#include "datapool/einstellparameterset.h"
#include "datapool/md5xml.h"
#include "datapool/xmldatenpool.h"
#include "platform/datadirectory.h"
#include "support/fifowatchdog.h"
#include "support/testdevice.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <csignal>
#include <cstdint>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::modeOf;

using Set = EinstellParameterSet;

// Written apart from the product code: add the byte as signed, then rotate left with the
// inverted top bit coming in at the bottom.
std::uint32_t referenceChecksum(const QByteArray &bytes)
{
    // For "abc" the sum goes 0 + 97, doubled plus 1 = 195; 195 + 98 = 293, giving 587; 587 + 99 =
    // 686, giving 1373 = 0x55d, the fixed value in checksum_data.
    std::uint32_t s = 0;
    for (char c : bytes) {
        // The sum is formed in 64 bits and cut back to 32, so a negative byte wraps modulo 2^32.
        // From 0, byte 0xff gives 0xffffffff; its top bit is set, so a 0 comes in and the result
        // is 0xfffffffe.
        s = std::uint32_t(std::int64_t(s) + std::int8_t(c));
        const std::uint32_t top = s >> 31;
        s = (s << 1) | (top ^ 1u);
    }
    return s;
}

// Recomputes the checksum in the last four bytes after an edit, so that a changed field gets past
// the checksum test and reaches the check meant for it. The file must hold at least four bytes.
void reseal(QByteArray &file)
{
    const int end = file.size() - 4;
    qToLittleEndian<quint32>(referenceChecksum(file.left(end)), file.data() + end);
}

// Ways a stored file can be bad; each makes the whole file invalid.
enum Fault {
    OneByteShort,
    OneByteLong,
    Empty,
    RecordByteChanged,
    OtherVersion,
    LanguageIndex20,
    LanguageIndex25,
    LanguageIndexNegative,
};

// The damaged file and the one line its check logs.
QByteArray damaged(const QByteArray &good, Fault fault, int *level, QString *message)
{
    // Works on a copy, so the good bytes stay usable by the caller. Level 3 is the default, and
    // the version fault alone overrides it below.
    QByteArray file = good;
    *level = 3;
    // Offset 72 is the language index in the header. Without the reseal, the checksum would no
    // longer match and the range message would not be what gets tested.
    const auto languageIndex = [&](int index) {
        qToLittleEndian<qint32>(index, file.data() + 72);
        reseal(file);
        *message = QStringLiteral("\"language index %1 of DatenPool out of range.\"").arg(index);
    };
    switch (fault) {
    case OneByteShort:
        file.chop(1);
        *message = QStringLiteral("\"wrong size of DatenPool!\"");
        break;
    case OneByteLong:
        file.append('\0');
        *message = QStringLiteral("\"wrong size of DatenPool!\"");
        break;
    case Empty:
        file.clear();
        *message = QStringLiteral("\"wrong size of DatenPool!\"");
        break;
    case RecordByteChanged: {
        // Second byte of the fourth record's value: 96 header bytes + 3 records of 176 + 1 = 625.
        // This case is deliberately not resealed, as the stale checksum is the fault.
        const int at = 96 + 176 * 3 + 1;
        file[at] = char(file[at] ^ 0x20);
        // The message quotes both sums, so the stored one is read from the file's end and the
        // other computed over the changed bytes.
        const quint32 saved = qFromLittleEndian<quint32>(file.constData() + file.size() - 4);
        *message = QString::asprintf("\"chksum is wrong: saved 0x%x calc 0x%x.\"", saved,
                                     referenceChecksum(file.left(file.size() - 4)));
        break;
    }
    case OtherVersion:
        // The version is the first 16-bit field. Resealing leaves the version as the one thing
        // wrong, and a mismatch is expected at level 1, not 3.
        qToLittleEndian<quint16>(4551, file.data());
        reseal(file);
        *level = 1;
        *message = QStringLiteral(
            "\"Error: DatenPool version mismatch detected (file is 4551 should be 4552).\"");
        break;
    case LanguageIndex20:
        // The tests allow 20 languages, so 19 is the last good index and 20 the first bad one. The
        // negative case shows that the field has to be compared as signed.
        languageIndex(20);
        break;
    case LanguageIndex25:
        languageIndex(25);
        break;
    case LanguageIndexNegative:
        languageIndex(-1);
        break;
    }
    return file;
}

// Shared by checkRejects and badFileFallsBackToTheStore, so a fault added here is tried both on
// check alone and on a whole start-up. The enum travels as int, which spares registering it as a
// meta type.
void addFaultRows()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("9955 bytes") << int(OneByteShort);
    QTest::newRow("9957 bytes") << int(OneByteLong);
    QTest::newRow("empty") << int(Empty);
    QTest::newRow("one record byte changed") << int(RecordByteChanged);
    QTest::newRow("other version") << int(OtherVersion);
    QTest::newRow("language index 20") << int(LanguageIndex20);
    QTest::newRow("language index 25") << int(LanguageIndex25);
    QTest::newRow("language index -1") << int(LanguageIndexNegative);
}

using TestFiles::dataFile;
using TestFiles::readFile;
using TestFiles::writeFile;

} // namespace

// Qt Test runs the private slots in the order declared, with init before and cleanup after each
// data row. A slot ending in _data supplies the rows for the test of the same name. Tests that
// restart swap the device under the helpers, so references and pointers got from pool(), ep() or
// set() must not be kept across restart().
class TestDatenPoolFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // The layout.
    void checksum_data();
    void checksum();
    void layout();
    void headerRoundTrip();
    void recordsRoundTrip();
    void checkRejects_data();
    void checkRejects();

    // DatenPool::load and save.
    void saveAndStartAgainRestoresEverything();
    void badFileFallsBackToTheStore_data();
    void badFileFallsBackToTheStore();
    void savingDisabledWritesNothing();
    void storeIsWrittenOnlyWithItsFlag();
    void interruptedSaveKeepsTheOldFile();

    // A data directory that others may write to.
    void plantedLinksLeaveTheirTargetsUnchanged();
    void storedFilesAreOwnerOnlyUnderUmask000();
    void storedModeWithoutTableRowIsRejected_data();
    void storedModeWithoutTableRowIsRejected();
    void fifoInPlaceOfAStoredFileDoesNotBlock_data();
    void fifoInPlaceOfAStoredFileDoesNotBlock();
    void linkedDataDirectoryIsUsed();

private:
    DatenPoolFile::Header sampleHeader() const;
    DatenPool *pool() { return device->datenpool.get(); }
    IntegerEinstellParameter *ep(int id) { return pool()->getEPByID(unsigned(id)); }
    Set &set() { return *pool()->getEPSet(); }
    void restart();

    std::unique_ptr<TestDevice> device;
};

// Start-up may log lines of its own. Clearing them lets tests such as headerRoundTrip and
// checkRejects compare the exact number of lines logged afterwards.
void TestDatenPoolFile::init()
{
    device = std::make_unique<TestDevice>();
    device->io.clearRecords();
}

// A fatal log line fails the test even if its own checks passed. The device goes before the files
// are removed, so the next test starts without stored data.
void TestDatenPoolFile::cleanup()
{
    if (device)
        QCOMPARE(device->io.countLines("", LOG_LEVEL_FATAL), 0);
    device.reset();
    TestDevice::removeStoredData();
}

// Switches the device off and on again with whatever files are in the data directory.
void TestDatenPoolFile::restart()
{
    // The old device has to be gone first: a bare assignment would build the new one while the old
    // still existed. The log is not cleared afterwards, because callers count the lines that
    // start-up wrote. Switches such as savingEnabled belong to the pool, so callers set them again
    // on the new one.
    device.reset();
    device = std::make_unique<TestDevice>(TestDevice::DEFAULT_NOW, false,
                                          TestDevice::StoredData::Keep);
}

// Gives the fields values that differ from each other, so swapped or shifted fields show up in
// layout and headerRoundTrip. Negative numbers test the signed fields, and the address has a
// different value in every byte, which exposes a wrong byte order.
DatenPoolFile::Header TestDatenPoolFile::sampleHeader() const
{
    DatenPoolFile::Header header;
    header.uptime = 0xA1B2C3D4u;
    header.filterChangeTime = Q_INT64_C(1700000000);
    header.lastFunctionCheckTime = -Q_INT64_C(5);
    // Entry 0 becomes 1000 and entry 5 becomes 6005. Entry 6 is then overwritten with a negative
    // number.
    for (int i = 0; i < DatenPoolFile::SERIAL_NUMBER_COUNT; ++i)
        header.serialNumbers[i] = 1000 * (i + 1) + i;
    header.serialNumbers[6] = -7;
    header.btAddress = Q_INT64_C(0x0011223344556677);
    header.reserved = Q_INT64_C(0x7fedcba987654321);
    // Highest index that passes when check is told there are 20 languages.
    header.activeLanguageIndex = 19;
    for (int mode = 0; mode < Modus::COUNT; ++mode)
        header.modeEnabled[mode] = mode % 3 == 0;
    return header;
}

void TestDatenPoolFile::checksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("expected");
    // The one row with bytes whose expected sum is a literal, so a mistake shared by the product
    // code and referenceChecksum would still be noticed.
    QTest::newRow("abc") << QByteArray("abc") << quint32(0x55d);
    QTest::newRow("no bytes") << QByteArray() << quint32(0);
    QByteArray mixed;
    // 37 is odd, so the sequence 11, 48, 85 and so on runs through all 256 byte values before it
    // repeats. The 997 bytes therefore cover every byte, signed ones included.
    for (int i = 0; i < 997; ++i)
        mixed.append(char((i * 37 + 11) & 0xff));
    QTest::newRow("bytes above 0x7f count as negative")
        << QByteArray(64, char(0xff)) << referenceChecksum(QByteArray(64, char(0xff)));
    QTest::newRow("long mixed") << mixed << referenceChecksum(mixed);
}

void TestDatenPoolFile::checksum()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, expected);
    QCOMPARE(DatenPoolFile::checksum(bytes.constData(), bytes.size()), expected);
}

// Pins the stored format byte by byte. If one of these numbers has to change, files already saved
// no longer fit the code that reads them. The size follows from 96 header bytes, 56 records of 176
// and a 4-byte checksum: 96 + 9856 + 4 = 9956.
void TestDatenPoolFile::layout()
{
    int persistent = 0;
    for (const IntegerEinstellParameter *p : set().getEinstellParameter())
        persistent += p->persistent() ? 1 : 0;
    QCOMPARE(persistent, 56);
    QCOMPARE(DatenPoolFile::persistentCount(set()), persistent);

    ep(Set::FREQ)->setValue(17);
    const QByteArray file = DatenPoolFile::encode(sampleHeader(), set());
    QCOMPARE(file.size(), 100 + 176 * persistent);
    QCOMPARE(file.size(), 9956);

    // The offsets are written out as numbers instead of taken from the product code, so a moved
    // field cannot go unnoticed. The first two bytes, 0xC8 and 0x11, make 0x11C8 = 4552 with the
    // low byte first.
    const auto *d = reinterpret_cast<const uchar *>(file.constData());
    QCOMPARE(int(d[0]), 0xC8);
    QCOMPARE(int(d[1]), 0x11);
    QCOMPARE(qFromLittleEndian<quint16>(d), quint16(4552));
    QCOMPARE(qFromLittleEndian<quint32>(d + 4), 0xA1B2C3D4u);
    QCOMPARE(qFromLittleEndian<qint64>(d + 8), Q_INT64_C(1700000000));
    QCOMPARE(qFromLittleEndian<qint64>(d + 16), -Q_INT64_C(5));
    QCOMPARE(qFromLittleEndian<qint32>(d + 24), 1000);
    QCOMPARE(qFromLittleEndian<qint32>(d + 24 + 4 * 5), 6005);
    QCOMPARE(qFromLittleEndian<qint32>(d + 48), -7);
    QCOMPARE(qFromLittleEndian<qint64>(d + 56), Q_INT64_C(0x0011223344556677));
    QCOMPARE(qFromLittleEndian<qint64>(d + 64), Q_INT64_C(0x7fedcba987654321));
    QCOMPARE(qFromLittleEndian<qint32>(d + 72), 19);
    for (int mode = 0; mode < Modus::COUNT; ++mode)
        QCOMPARE(int(d[76 + mode]), mode % 3 == 0 ? 1 : 0);
    // Gaps between the fields: after the 16-bit version up to offset 4, after the seven serial
    // numbers (24 + 4 * 7 = 52) up to the 64-bit address at 56, and after the mode flags up to the
    // first record at 96. They count in the checksum, so they have to be zero and not leftover
    // memory.
    for (int zero : {2, 3, 52, 53, 54, 55, 90, 91, 92, 93, 94, 95})
        QCOMPARE(int(d[zero]), 0);

    // The records follow in set order, skipping the settings that are not persistent.
    const char *record = file.constData() + 96;
    for (IntegerEinstellParameter *p : set().getEinstellParameter()) {
        if (!p->persistent())
            continue;
        QCOMPARE(qFromLittleEndian<qint32>(record), p->value());
        QCOMPARE(qFromLittleEndian<qint32>(record + 4), p->rememberedValue());
        // Encoding is also expected to note the written value as last saved, so this has to follow
        // the FREQ change made above.
        QCOMPARE(p->lastSavedValue(), p->value());
        record += 176;
    }
    // Landing exactly on the checksum proves that there are neither more nor fewer records than
    // persistent settings.
    QCOMPARE(record, file.constData() + file.size() - 4);
    QCOMPARE(qFromLittleEndian<quint32>(record), referenceChecksum(file.left(file.size() - 4)));
}

void TestDatenPoolFile::headerRoundTrip()
{
    const DatenPoolFile::Header written = sampleHeader();
    const QByteArray file = DatenPoolFile::encode(written, set());
    DatenPoolFile::Header read;
    // 56 is the number of persistent settings, from which the expected size follows, and 20 is the
    // number of languages. A good file must pass without logging anything.
    QVERIFY(DatenPoolFile::check(file, 56, 20, &read));
    QCOMPARE(read.version, quint16(4552));
    QCOMPARE(read.uptime, written.uptime);
    QCOMPARE(read.filterChangeTime, written.filterChangeTime);
    QCOMPARE(read.lastFunctionCheckTime, written.lastFunctionCheckTime);
    for (int i = 0; i < DatenPoolFile::SERIAL_NUMBER_COUNT; ++i)
        QCOMPARE(read.serialNumbers[i], written.serialNumbers[i]);
    QCOMPARE(read.btAddress, written.btAddress);
    QCOMPARE(read.reserved, written.reserved);
    QCOMPARE(read.activeLanguageIndex, written.activeLanguageIndex);
    for (int mode = 0; mode < Modus::COUNT; ++mode)
        QCOMPARE(read.modeEnabled[mode], written.modeEnabled[mode]);
    QCOMPARE(device->io.lines.size(), 0);
}

void TestDatenPoolFile::recordsRoundTrip()
{
    ep(Set::VT)->setValue(450);
    ep(Set::AUDIO_VOLUME)->setValue(70);
    QVERIFY(ep(Set::VT)->setPresetTableValue(Modus::SIMV, IntegerEinstellParameter::Kind, 222));
    const QByteArray file = DatenPoolFile::encode(sampleHeader(), set());

    // A second set filled from the definitions knows nothing of the changes above, so the values
    // found in it afterwards were brought by the file. The SIMV preset shows that a record carries
    // the table per mode as well as the current value.
    EinstellParameterSet fresh;
    QVERIFY(
        fresh.fillFromRepository("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/"));
    DatenPoolFile::importRecords(file, fresh);
    QCOMPARE(fresh.getEPByID(Set::VT)->value(), 450);
    QCOMPARE(fresh.getEPByID(Set::AUDIO_VOLUME)->value(), 70);
    int preset = 0;
    QVERIFY(fresh.getEPByID(Set::VT)->getPresetTableValue(Modus::SIMV,
                                                          IntegerEinstellParameter::Kind, &preset));
    QCOMPARE(preset, 222);
}

void TestDatenPoolFile::checkRejects_data()
{
    addFaultRows();
}

void TestDatenPoolFile::checkRejects()
{
    QFETCH(int, fault);
    int level = 0;
    QString message;
    const QByteArray file
        = damaged(DatenPoolFile::encode(sampleHeader(), set()), Fault(fault), &level, &message);
    // The 77 is a marker: a refused file must leave the caller's header as it was, so that nothing
    // half-read is used. Exactly one line may be logged, which means checking ends at the first
    // fault.
    DatenPoolFile::Header untouched;
    untouched.uptime = 77;
    QVERIFY(!DatenPoolFile::check(file, 56, 20, &untouched));
    QCOMPARE(untouched.uptime, quint32(77));
    QCOMPARE(device->io.lines.size(), 1);
    QCOMPARE(device->io.lines[0].level, level);
    QCOMPARE(device->io.lines[0].text, message);
}

// Sets values of every kind that the file holds, saves, then takes the store away so that the file
// is the sole source at the next start-up.
void TestDatenPoolFile::saveAndStartAgainRestoresEverything()
{
    pool()->savingEnabled = true;
    ep(Set::VT)->setValue(420);
    ep(Set::FREQ)->setValue(16);
    ep(Set::AUDIO_VOLUME)->setValue(90);
    ep(Set::ScreenshotNo)->setValue(12);
    QVERIFY(ep(Set::PEEP)->setPresetTableValue(Modus::PCV, IntegerEinstellParameter::KlKind, 8));
    for (int i = 0; i < DatenPool::SERIAL_NUMBER_COUNT; ++i)
        pool()->serialNumbers[i] = 5000 + i;
    pool()->modeEnabled[Modus::APCV] = true;
    pool()->modeEnabled[Modus::PRVC] = false;
    pool()->btAddress = Q_INT64_C(0x001122334455);
    pool()->filterChangeTime = 1800000000;
    pool()->lastFunctionCheckTime = 1610000000;
    QVERIFY(pool()->setActiveLanguage("RU-RU"));
    // 100 s banked plus 5 s of a running clock.
    device->io.uptimeBase = 100;
    device->io.startClock();
    // 5400 ms count as 5 whole seconds, so 100 + 5 = 105 is expected after the restart.
    device->io.advanceMs(5400);
    QVERIFY(pool()->saveAll());

    const QByteArray file = readFile(dataFile("Datenpool.dat"));
    QCOMPARE(file.size(), 100 + 176 * DatenPoolFile::persistentCount(set()));
    QCOMPARE(qFromLittleEndian<quint16>(file.constData()), quint16(4552));
    QCOMPARE(qFromLittleEndian<quint32>(file.constData() + file.size() - 4),
             referenceChecksum(file.left(file.size() - 4)));
    // The new content is written under the name with the tilde first; after a successful save that
    // name must be gone.
    QVERIFY(!QFile::exists(dataFile("Datenpool.dat~")));
    for (IntegerEinstellParameter *p : set().getEinstellParameter())
        QCOMPARE(p->lastSavedValue(), p->value());

    // Without the store, everything must come from the file.
    QVERIFY(QFile::remove(XmlDatenPool::xmlPath()));
    restart();
    QCOMPARE(device->io.countLines("invalid or non existent DatenPoolFile."), 0);
    QCOMPARE(device->io.factoryDefaultsCount, 0);
    QVERIFY(!pool()->factoryDefaultsLoaded);
    QCOMPARE(ep(Set::VT)->value(), 420);
    QCOMPARE(ep(Set::FREQ)->value(), 16);
    QCOMPARE(ep(Set::AUDIO_VOLUME)->value(), 90);
    QCOMPARE(ep(Set::ScreenshotNo)->value(), 12);
    int preset = 0;
    QVERIFY(
        ep(Set::PEEP)->getPresetTableValue(Modus::PCV, IntegerEinstellParameter::KlKind, &preset));
    QCOMPARE(preset, 8);
    for (int i = 0; i < DatenPool::SERIAL_NUMBER_COUNT; ++i)
        QCOMPARE(pool()->serialNumbers[i], 5000 + i);
    QVERIFY(pool()->modeEnabled[Modus::APCV]);
    QVERIFY(!pool()->modeEnabled[Modus::PRVC]);
    // Not touched before the save. It guards against a load that clears the flags it was not
    // expected to change.
    QVERIFY(pool()->modeEnabled[Modus::IPPV]);
    QCOMPARE(pool()->btAddress, Q_INT64_C(0x001122334455));
    QCOMPARE(pool()->filterChangeTime, qint64(1800000000));
    QCOMPARE(pool()->lastFunctionCheckTime, qint64(1610000000));
    QCOMPARE(pool()->getActiveLanguage(), QStringLiteral("RU-RU"));
    QCOMPARE(device->io.uptimeBase.load(), 105u);
    // The loaded settings must also have reached the data derived from them, not just the
    // parameter set.
    QCOMPARE(pool()->getXcModulData().vt, qint16(420));
}

void TestDatenPoolFile::badFileFallsBackToTheStore_data()
{
    addFaultRows();
}

// Saves twice with different values: first the file alone, which is kept and damaged, then file
// and store together. The damaged copy is put back last. Afterwards each value tells its origin:
// VT 700 would mean the bad file was used, 400 means the store was.
void TestDatenPoolFile::badFileFallsBackToTheStore()
{
    QFETCH(int, fault);
    pool()->savingEnabled = true;

    // What the bad file holds.
    pool()->saveXmlToo = false;
    // With saveXmlToo off, these values go to the binary file and leave the store alone.
    ep(Set::VT)->setValue(700);
    pool()->serialNumbers[DatenPool::SERIAL_DEVICE] = 9999;
    pool()->btAddress = 55;
    pool()->lastFunctionCheckTime = 4444;
    device->io.uptimeBase = 999;
    QVERIFY(pool()->setActiveLanguage("IT-IT"));
    QVERIFY(pool()->saveAll());
    int level = 0;
    QString message;
    const QByteArray bad
        = damaged(readFile(dataFile("Datenpool.dat")), Fault(fault), &level, &message);

    // What the store holds.
    pool()->saveXmlToo = true;
    ep(Set::VT)->setValue(400);
    pool()->serialNumbers[DatenPool::SERIAL_DEVICE] = 1111;
    pool()->btAddress = 0;
    pool()->lastFunctionCheckTime = 0;
    device->io.uptimeBase = 300;
    QVERIFY(pool()->setActiveLanguage("DE-DE"));
    QVERIFY(pool()->saveAll());
    QVERIFY(writeFile(dataFile("Datenpool.dat"), bad));

    restart();
    // The specific reason has to be logged once, followed by the general line, and factory
    // defaults must have been loaded once before the store's values were put on top.
    QCOMPARE(device->io.countLines(message, level), 1);
    QCOMPARE(device->io.countLines("invalid or non existent DatenPoolFile.", 3), 1);
    QCOMPARE(device->io.factoryDefaultsCount, 1);
    QVERIFY(pool()->factoryDefaultsLoaded);
    QCOMPARE(ep(Set::VT)->value(), 400);
    QCOMPARE(pool()->serialNumbers[DatenPool::SERIAL_DEVICE], 1111);
    QCOMPARE(pool()->getActiveLanguage(), QStringLiteral("DE-DE"));
    QCOMPARE(device->io.uptimeBase.load(), 300u);
    // Not in the store, and nothing was taken from the bad file.
    QCOMPARE(pool()->btAddress, qint64(0));
    QCOMPARE(pool()->lastFunctionCheckTime, qint64(0));
}

void TestDatenPoolFile::savingDisabledWritesNothing()
{
    // Start-up without stored data has written a store; saving must not write another.
    QVERIFY(QFile::remove(XmlDatenPool::xmlPath()));
    QVERIFY(!pool()->savingEnabled);
    // Saving while disabled counts as success, although no file is written.
    QVERIFY(pool()->saveAll());
    QVERIFY(!QFile::exists(dataFile("Datenpool.dat")));
    QVERIFY(!QFile::exists(XmlDatenPool::xmlPath()));

    pool()->savingEnabled = true;
    QVERIFY(pool()->saveAll());
    const QByteArray saved = readFile(dataFile("Datenpool.dat"));
    pool()->savingEnabled = false;
    // Changing a value makes sure a save that did go through would alter the file; equal bytes
    // then prove that nothing was written.
    ep(Set::VT)->setValue(ep(Set::VT)->value() + 10);
    QVERIFY(pool()->saveAll());
    QCOMPARE(readFile(dataFile("Datenpool.dat")), saved);
}

void TestDatenPoolFile::storeIsWrittenOnlyWithItsFlag()
{
    QVERIFY(QFile::remove(XmlDatenPool::xmlPath()));
    pool()->savingEnabled = true;
    pool()->saveXmlToo = false;
    QVERIFY(pool()->saveAll());
    QVERIFY(QFile::exists(dataFile("Datenpool.dat")));
    QVERIFY(!QFile::exists(XmlDatenPool::xmlPath()));

    pool()->saveXmlToo = true;
    pool()->serialNumbers[DatenPool::SERIAL_DISPLAY] = 404;
    QVERIFY(pool()->saveAll());
    const QDomDocument store = Md5Xml::verify(readFile(XmlDatenPool::xmlPath()));
    QCOMPARE(store.documentElement().firstChildElement("sn").firstChildElement("DISPLAY").attribute(
                 "int"),
             QStringLiteral("404"));
}

// A failed save must return false, leave the previous file byte for byte as it was and remove its
// unfinished temporary file.
void TestDatenPoolFile::interruptedSaveKeepsTheOldFile()
{
    pool()->savingEnabled = true;
    pool()->saveXmlToo = false;
    QVERIFY(pool()->saveAll());
    const QByteArray old = readFile(dataFile("Datenpool.dat"));
    ep(Set::VT)->setValue(ep(Set::VT)->value() + 10);
    device->io.clearRecords();

    // The file-size limit stops the write part way, as a full disk would.
    rlimit saved {};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
    // an error instead, which is the case wanted here.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // 4096 is less than the 9956 bytes of the file, so the write cannot complete. Lowering the
    // soft limit alone allows it to be raised again without privileges.
    limited.rlim_cur = 4096;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
    const bool result = pool()->saveAll();
    // Limit and handler apply to the whole process. They are put back before the first check,
    // because a failing QVERIFY returns at once and would leave later tests limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!result);
    QCOMPARE(readFile(dataFile("Datenpool.dat")), old);
    QVERIFY(!QFile::exists(dataFile("Datenpool.dat~")));
    QCOMPARE(device->io.countLines("\"qint64(BufSize) != saveFile.write(buf, BufSize)\"", 3), 1);
}

void TestDatenPoolFile::plantedLinksLeaveTheirTargetsUnchanged()
{
    QTemporaryDir outside;
    const QStringList victims = {outside.filePath("victim.dat"), outside.filePath("victim.xml")};
    // These are the temporary names a save uses. If it opened them as they are, the write would go
    // through the link into the file outside.
    const QStringList planted = {dataFile("Datenpool.dat~"), XmlDatenPool::xmlPath() + "~"};
    for (int i = 0; i < 2; ++i) {
        QVERIFY(writeFile(victims[i], "not the device's"));
        QVERIFY(::symlink(QFile::encodeName(victims[i]).constData(),
                          QFile::encodeName(planted[i]).constData())
                == 0);
    }
    pool()->savingEnabled = true;
    QVERIFY(pool()->saveXmlToo);
    ep(Set::VT)->setValue(480);
    pool()->serialNumbers[DatenPool::SERIAL_DEVICE] = 314;
    QVERIFY(pool()->saveAll());

    for (const QString &victim : victims)
        QCOMPARE(readFile(victim), QByteArray("not the device's"));
    // QFileInfo::exists follows links and is false for a dangling one, so the link itself is asked
    // about separately.
    for (const QString &path : planted)
        QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
    QVERIFY(QFileInfo(dataFile("Datenpool.dat")).isFile());
    QVERIFY(!QFileInfo(dataFile("Datenpool.dat")).isSymLink());
    QVERIFY(!QFileInfo(XmlDatenPool::xmlPath()).isSymLink());

    // Both files hold the saved state.
    restart();
    QCOMPARE(ep(Set::VT)->value(), 480);
    // With the binary file gone, the second restart has to read the store, which proves that it
    // was written properly too.
    QVERIFY(QFile::remove(dataFile("Datenpool.dat")));
    restart();
    QCOMPARE(device->io.countLines("failed to load xml file"), 0);
    QCOMPARE(pool()->serialNumbers[DatenPool::SERIAL_DEVICE], 314);
}

void TestDatenPoolFile::storedFilesAreOwnerOnlyUnderUmask000()
{
    // Older files readable by everyone are replaced by owner-only ones.
    pool()->savingEnabled = true;
    QVERIFY(pool()->saveAll());
    const QStringList files = {dataFile("Datenpool.dat"), XmlDatenPool::xmlPath()};
    for (const QString &file : files)
        QVERIFY(QFile::setPermissions(file,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // With a umask of 0 the system removes no permission bits, so the mode found is the one the
    // code itself set. The umask belongs to the process and is restored before any check can leave
    // the function.
    const mode_t saved = ::umask(0);
    const bool result = pool()->saveAll();
    ::umask(saved);
    QVERIFY(result);
    for (const QString &file : files)
        QCOMPARE(modeOf(file), 0600);
}

void TestDatenPoolFile::storedModeWithoutTableRowIsRejected_data()
{
    QTest::addColumn<int>("mode");
    // The definition allows 0 to 25; the tables indexed by mode have 14 rows.
    QTest::newRow("14") << 14;
    // 25 is the upper end of what the definition allows, so a check against the setting's own
    // limits would let both rows through.
    QTest::newRow("25") << 25;
}

void TestDatenPoolFile::storedModeWithoutTableRowIsRejected()
{
    QFETCH(int, mode);
    pool()->savingEnabled = true;
    ep(Set::B_MODE)->setValue(Modus::PCV);
    ep(Set::VT)->setValue(520);
    QVERIFY(pool()->saveAll());

    int index = 0;
    // Records exist for persistent settings only, so the record number of B_MODE is the count of
    // persistent settings before it in the set. Its value is then found at 96 + 176 * index.
    for (IntegerEinstellParameter *p : set().getEinstellParameter()) {
        if (p->id() == Set::B_MODE)
            break;
        if (p->persistent())
            ++index;
    }
    QByteArray file = readFile(dataFile("Datenpool.dat"));
    qToLittleEndian<qint32>(mode, file.data() + 96 + 176 * index);
    // The checksum has to be right again, or the file would be refused for that and the mode would
    // not be looked at.
    reseal(file);
    QVERIFY(writeFile(dataFile("Datenpool.dat"), file));

    restart();
    QCOMPARE(device->io.countLines(
                 QStringLiteral("\"mode %1 of DatenPool out of range.\"").arg(mode), 3),
             1);
    QCOMPARE(device->io.countLines("invalid or non existent DatenPoolFile.", 3), 1);
    // Nothing of the file was applied; the settings come from the store.
    QVERIFY(pool()->factoryDefaultsLoaded);
    QCOMPARE(ep(Set::B_MODE)->value(), Modus::PCV);
    QCOMPARE(ep(Set::VT)->value(), 520);
    // No failed check on the way.
    for (const TestIoManager::LogLine &line : device->io.lines)
        QVERIFY2(!line.place.contains("isAdjustable"), qPrintable(line.text));
}

void TestDatenPoolFile::fifoInPlaceOfAStoredFileDoesNotBlock_data()
{
    QTest::addColumn<QStringList>("fifos");
    // Tells where VT should come from: the store while it is still a regular file, otherwise the
    // factory default.
    QTest::addColumn<bool>("fromStore");
    QTest::newRow("Datenpool.dat") << QStringList({"Datenpool.dat"}) << true;
    QTest::newRow("Datenpool.dat and Datenpool.xml")
        << QStringList({"Datenpool.dat", "Datenpool.xml"}) << false;
    QTest::newRow("all three with servicemode_presets.xml")
        << QStringList({"Datenpool.dat", "Datenpool.xml", "servicemode_presets.xml"}) << false;
}

// Opening a FIFO for reading normally waits until someone opens it for writing, which would hang
// start-up for good. The loader has to treat it as a file that cannot be opened and go on.
void TestDatenPoolFile::fifoInPlaceOfAStoredFileDoesNotBlock()
{
    QFETCH(QStringList, fifos);
    QFETCH(bool, fromStore);
    pool()->savingEnabled = true;
    const int defaultVt = ep(Set::VT)->defaultValue();
    // The offset of 44 keeps the saved VT apart from the default, so the check after the restart
    // can tell the two sources apart.
    ep(Set::VT)->setValue(defaultVt + 44);
    QVERIFY(pool()->saveAll());

    QStringList paths;
    for (const QString &name : fifos) {
        paths << dataFile(qPrintable(name));
        // The name has to be free before a FIFO can be made under it.
        QFile::remove(paths.last());
        QVERIFY(FifoWatchdog::makeFifo(paths.last()));
    }
    {
        // The watchdog covers the restart alone; the block ends its life before the ordinary file
        // access further down.
        FifoWatchdog watchdog(paths);
        restart();
        QVERIFY2(!watchdog.fired(), "start-up waited for a writer");
    }
    for (const QString &path : paths)
        QVERIFY(device->io.countLines(QStringLiteral("failed to open ") + path, 3) >= 1);
    QCOMPARE(ep(Set::VT)->value(), fromStore ? defaultVt + 44 : defaultVt);

    // Start-up wrote a store in place of a FIFO, and the next save a data pool file; a FIFO
    // is like a missing file, not a rejected one.
    pool()->savingEnabled = true;
    QVERIFY(pool()->saveAll());
    QVERIFY(QFileInfo(dataFile("Datenpool.dat")).isFile());
    QVERIFY(!Md5Xml::verify(readFile(XmlDatenPool::xmlPath())).isNull());
    QVERIFY(!QFileInfo::exists(XmlDatenPool::xmlPath() + ".rejected"));
    QFile::remove(XmlDatenPool::legacyPath());
}

void TestDatenPoolFile::linkedDataDirectoryIsUsed()
{
    // The operator named the data directory through a link: the folder it leads to is used.
    QTemporaryDir scratch;
    const QString target = scratch.filePath("target");
    QVERIFY(QDir().mkdir(target));
    const QString link = scratch.filePath("data");
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData())
            == 0);
    const QByteArray saved = qgetenv("CORVANA_DATA_DIR");
    qputenv("CORVANA_DATA_DIR", link.toUtf8());
    restart();
    pool()->savingEnabled = true;
    IntegerEinstellParameter *volumeSetting = ep(Set::AUDIO_VOLUME);
    // Picks a limit that differs from the present value. If the setting already stood there, a
    // failed load could look like a good one.
    const int wanted = volumeSetting->value() == volumeSetting->lowerLimit()
        ? volumeSetting->upperLimit()
        : volumeSetting->lowerLimit();
    volumeSetting->setValue(wanted);
    const bool result = pool()->saveAll();
    restart();
    // Results are kept in locals so that the environment variable can be restored before the
    // checks, since a failing one returns at once. The volume is read as a number because the
    // setting pointer from before the restart is no longer valid.
    const bool loaded = !pool()->factoryDefaultsLoaded;
    const int volume = ep(Set::AUDIO_VOLUME)->value();
    qputenv("CORVANA_DATA_DIR", saved);

    QVERIFY(result);
    QVERIFY(loaded);
    QCOMPARE(volume, wanted);
    QVERIFY(QFileInfo(target + "/Datenpool.dat").isFile());
    QCOMPARE(device->io.countLines("it is a link", 3), 0);
    // Saving has to go through the link and must not replace it with a folder of its own.
    QVERIFY(QFileInfo(link).isSymLink());
}

// The class with Q_OBJECT is defined in a source file and not in a header, so the code moc
// generates for it has to be included at the end, after the class is complete.
CORVANA_TEST_MAIN(TestDatenPoolFile)
#include "tst_datenpoolfile.moc"
