#include "app/globals.h"
#include "datapool/datenpoolfile.h"
#include "datapool/einstellparameterset.h"
#include "datapool/repositoryutilities.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QtEndian>
#include <cstdint>
#include <memory>

namespace {

const QString PARAMETERS
    = QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/");

// Written apart from the product code: add the byte as signed, then rotate left with the
// inverted top bit coming in at the bottom.
std::uint32_t referenceChecksum(const QByteArray &bytes)
{
    std::uint32_t s = 0;
    for (char c : bytes) {
        s = std::uint32_t(std::int64_t(s) + std::int8_t(c));
        const std::uint32_t top = s >> 31;
        s = (s << 1) | (top ^ 1u);
    }
    return s;
}

void reseal(QByteArray &file)
{
    const int end = file.size() - 4;
    qToLittleEndian<quint32>(referenceChecksum(file.left(end)), file.data() + end);
}

} // namespace

class TestDatenPoolFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void checksum_data();
    void checksum();
    void layout();
    void headerRoundTrip();
    void recordsRoundTrip();
    void rejected_data();
    void rejected();

private:
    DatenPoolFile::Header sampleHeader() const;

    std::unique_ptr<TestIoManager> io;
    std::unique_ptr<RepositoryUtilities> repository;
    std::unique_ptr<EinstellParameterSet> set;
};

// The data functions run before init: the set lives for the whole test program.
void TestDatenPoolFile::initTestCase()
{
    io = std::make_unique<TestIoManager>();
    repository = std::make_unique<RepositoryUtilities>();
    global::repository = repository.get();
    set = std::make_unique<EinstellParameterSet>();
    QVERIFY(set->fillFromRepository(PARAMETERS));
}

void TestDatenPoolFile::init()
{
    io->clearRecords();
}

void TestDatenPoolFile::cleanupTestCase()
{
    set.reset();
    global::repository = nullptr;
    repository.reset();
    io.reset();
}

DatenPoolFile::Header TestDatenPoolFile::sampleHeader() const
{
    DatenPoolFile::Header header;
    header.uptime = 0xA1B2C3D4u;
    header.filterChangeTime = Q_INT64_C(1700000000);
    header.lastFunctionCheckTime = -Q_INT64_C(5);
    for (int i = 0; i < DatenPoolFile::SERIAL_NUMBER_COUNT; ++i)
        header.serialNumbers[i] = 1000 * (i + 1) + i;
    header.serialNumbers[6] = -7;
    header.btAddress = Q_INT64_C(0x0011223344556677);
    header.reserved = Q_INT64_C(0x7fedcba987654321);
    header.activeLanguageIndex = 19;
    for (int mode = 0; mode < Modus::COUNT; ++mode)
        header.modeEnabled[mode] = mode % 3 == 0;
    return header;
}

void TestDatenPoolFile::checksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("abc") << QByteArray("abc") << quint32(0x55d);
    QTest::newRow("no bytes") << QByteArray() << quint32(0);
    QByteArray mixed;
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

void TestDatenPoolFile::layout()
{
    int persistent = 0;
    for (const IntegerEinstellParameter *p : set->getEinstellParameter())
        persistent += p->persistent() ? 1 : 0;
    QCOMPARE(persistent, 56);
    QCOMPARE(DatenPoolFile::persistentCount(*set), persistent);

    set->getEPByID(EinstellParameterSet::FREQ)->setValue(17);
    const QByteArray file = DatenPoolFile::encode(sampleHeader(), *set);
    QCOMPARE(file.size(), 100 + 176 * persistent);
    QCOMPARE(file.size(), 9956);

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
    for (int zero : {2, 3, 52, 53, 54, 55, 90, 91, 92, 93, 94, 95})
        QCOMPARE(int(d[zero]), 0);

    // The records follow in set order, skipping the settings that are not persistent.
    const char *record = file.constData() + 96;
    for (IntegerEinstellParameter *p : set->getEinstellParameter()) {
        if (!p->persistent())
            continue;
        QCOMPARE(qFromLittleEndian<qint32>(record), p->value());
        QCOMPARE(qFromLittleEndian<qint32>(record + 4), p->rememberedValue());
        QCOMPARE(p->lastSavedValue(), p->value());
        record += 176;
    }
    QCOMPARE(record, file.constData() + file.size() - 4);
    QCOMPARE(qFromLittleEndian<quint32>(record), referenceChecksum(file.left(file.size() - 4)));
}

void TestDatenPoolFile::headerRoundTrip()
{
    const DatenPoolFile::Header written = sampleHeader();
    const QByteArray file = DatenPoolFile::encode(written, *set);
    DatenPoolFile::Header read;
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
    QCOMPARE(io->lines.size(), 0);
}

void TestDatenPoolFile::recordsRoundTrip()
{
    IntegerEinstellParameter *vt = set->getEPByID(EinstellParameterSet::VT);
    IntegerEinstellParameter *volume = set->getEPByID(EinstellParameterSet::AUDIO_VOLUME);
    vt->setValue(450);
    volume->setValue(70);
    QVERIFY(vt->setPresetTableValue(Modus::SIMV, IntegerEinstellParameter::Kind, 222));
    const QByteArray file = DatenPoolFile::encode(sampleHeader(), *set);

    EinstellParameterSet fresh;
    QVERIFY(fresh.fillFromRepository(PARAMETERS));
    DatenPoolFile::importRecords(file, fresh);
    QCOMPARE(fresh.getEPByID(EinstellParameterSet::VT)->value(), 450);
    QCOMPARE(fresh.getEPByID(EinstellParameterSet::AUDIO_VOLUME)->value(), 70);
    int preset = 0;
    QVERIFY(fresh.getEPByID(EinstellParameterSet::VT)
                ->getPresetTableValue(Modus::SIMV, IntegerEinstellParameter::Kind, &preset));
    QCOMPARE(preset, 222);
}

void TestDatenPoolFile::rejected_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("message");

    const QByteArray good = DatenPoolFile::encode(sampleHeader(), *set);
    const quint32 goodSum = qFromLittleEndian<quint32>(good.constData() + good.size() - 4);

    QTest::newRow("one byte short (9955)")
        << good.left(good.size() - 1) << 3 << QStringLiteral("\"wrong size of DatenPool!\"");
    QTest::newRow("one byte long (9957)")
        << good + '\0' << 3 << QStringLiteral("\"wrong size of DatenPool!\"");
    QTest::newRow("empty") << QByteArray() << 3 << QStringLiteral("\"wrong size of DatenPool!\"");

    QByteArray flipped = good;
    flipped[96 + 176 * 3 + 1] = char(flipped[96 + 176 * 3 + 1] ^ 0x20);
    const quint32 flippedSum = referenceChecksum(flipped.left(flipped.size() - 4));
    QTest::newRow("one record byte changed")
        << flipped << 3
        << QString::asprintf("\"chksum is wrong: saved 0x%x calc 0x%x.\"", goodSum, flippedSum);

    QByteArray version = good;
    qToLittleEndian<quint16>(4551, version.data());
    reseal(version);
    QTest::newRow("other version")
        << version << 1
        << QStringLiteral(
               "\"Error: DatenPool version mismatch detected (file is 4551 should be 4552).\"");

    for (int index : {20, 25, -1}) {
        QByteArray language = good;
        qToLittleEndian<qint32>(index, language.data() + 72);
        reseal(language);
        QTest::newRow(qPrintable(QStringLiteral("language index %1").arg(index)))
            << language << 3
            << QStringLiteral("\"language index %1 of DatenPool out of range.\"").arg(index);
    }
}

void TestDatenPoolFile::rejected()
{
    QFETCH(QByteArray, file);
    QFETCH(int, level);
    QFETCH(QString, message);
    DatenPoolFile::Header untouched;
    untouched.uptime = 77;
    QVERIFY(!DatenPoolFile::check(file, 56, 20, &untouched));
    QCOMPARE(untouched.uptime, quint32(77));
    QCOMPARE(io->lines.size(), 1);
    QCOMPARE(io->lines[0].level, level);
    QCOMPARE(io->lines[0].text, message);
}

CORVANA_TEST_MAIN(TestDatenPoolFile)
#include "tst_datenpoolfile.moc"
