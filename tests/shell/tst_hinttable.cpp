/*
 * Checks the table rows that addHints() writes from three hint sources: measured values, settings
 * and alarms. QtTest calls init() and cleanup() around each test, so a new device and alarm
 * manager stand behind the sources while the table widget itself is reused. Some tests chain the
 * sources by passing the row returned by one addHints() call to the next; others fill from row 0
 * and find a record by the name in column 0. The block length and texts that do not fit are
 * checked through the log lines the test device records.
 */
#include "alarms/alarmmanager.h"
#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/repositoryutilities.h"
#include "missions/hintcreator.h"
#include "shell/hinttable.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QTableWidget>
#include <memory>

namespace {

using Set = EinstellParameterSet;

// Record counts expected from the sources. Chained from row 2, the three blocks start at rows 2,
// 11 and 58, and the next free row is 91.
constexpr int MEASURED_VALUES = 9;
constexpr int SETTINGS = 47;
constexpr int ALARMS = 33;

QString cell(const QTableWidget &table, int row, int column)
{
    const QTableWidgetItem *item = table.item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

int rowOf(const QTableWidget &table, const QString &name)
{
    for (int row = 0; row < table.rowCount(); ++row) {
        if (cell(table, row, 0) == name)
            return row;
    }
    return -1;
}

} // namespace

class TestHintTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsFollowOneAnother();
    void measuredValueRow();
    void settingRows();
    void alarmRow();
    void blockLengthIsLogged();
    void everySettingFitsInEveryLanguage_data();
    void everySettingFitsInEveryLanguage();
    void noRecordsLeaveTheRow();

private:
    std::unique_ptr<TestDevice> device;
    std::unique_ptr<AlarmManager> alarms;
    QTableWidget table;
};

void TestHintTable::init()
{
    device = std::make_unique<TestDevice>();
    alarms = std::make_unique<AlarmManager>();
    // clear() drops the items left by the previous test but keeps the table's dimensions.
    table.clear();
    table.setColumnCount(5);
    // 94 rows leave spare ones after row 91, so a null item there means an unwritten cell and not
    // a row outside the table.
    table.setRowCount(MEASURED_VALUES + SETTINGS + ALARMS + 5);
    // Drops what building the device and alarm manager logged, so the tests count lines from their
    // own calls.
    device->io.clearRecords();
}

void TestHintTable::cleanup()
{
    alarms.reset();
    device.reset();
}

void TestHintTable::rowsFollowOneAnother()
{
    int row = addHints(2, table, getMeasuredValueHintSources());
    QCOMPARE(row, 2 + MEASURED_VALUES);
    row = addHints(row, table, getIepHintSources());
    QCOMPARE(row, 2 + MEASURED_VALUES + SETTINGS);
    row = addHints(row, table, getAlarmHintSources());
    QCOMPARE(row, 2 + MEASURED_VALUES + SETTINGS + ALARMS);

    // Neither the row before the start nor the returned row may be touched.
    QCOMPARE(table.item(1, 0), nullptr);
    QCOMPARE(cell(table, 2, 0), QStringLiteral("Pmean"));
    QCOMPARE(cell(table, 2 + MEASURED_VALUES, 0), QStringLiteral("PEEP"));
    QCOMPARE(cell(table, 2 + MEASURED_VALUES + SETTINGS, 0), QStringLiteral("syTavenAlarm"));
    QCOMPARE(cell(table, row - 1, 0), QStringLiteral("temperatureLow"));
    QCOMPARE(table.item(row, 0), nullptr);
}

void TestHintTable::measuredValueRow()
{
    addHints(0, table, getMeasuredValueHintSources());
    const int row = rowOf(table, QStringLiteral("etCO2"));
    QCOMPARE(row, 3);
    QCOMPARE(cell(table, row, 1), QStringLiteral("etCO₂"));
    QCOMPARE(cell(table, row, 2), QStringLiteral("vol%"));
    QCOMPARE(cell(table, row, 3), QStringLiteral("0x1"));
    QCOMPARE(cell(table, row, 4), QString());
}

void TestHintTable::settingRows()
{
    addHints(0, table, getIepHintSources());

    // A setting without value table leaves its last column empty.
    const IntegerEinstellParameter *peep = device->datenpool->getEPByID(Set::PEEP);
    int row = rowOf(table, QStringLiteral("PEEP"));
    QCOMPARE(cell(table, row, 1), device->repository->getLabel(peep->internalKey()));
    QCOMPARE(cell(table, row, 2), peep->unit());
    QCOMPARE(cell(table, row, 3), QStringLiteral("0x1"));
    QCOMPARE(cell(table, row, 4), QString());

    QCOMPARE(cell(table, rowOf(table, QStringLiteral("MV_HIGH")), 3), QStringLiteral("0x1604"));

    // A value table reads "value = label; " per entry.
    const IntegerEinstellParameter *mode = device->datenpool->getEPByID(Set::B_MODE);
    // With an empty value table the expected string would be empty too and would match an empty
    // cell.
    QVERIFY(mode->getValueTable().size() > 1);
    QString values;
    for (const ValueTableEntry &entry : mode->getValueTable())
        values += QStringLiteral("%1 = %2; ").arg(entry.value).arg(entry.label);
    row = rowOf(table, QStringLiteral("B_MODE"));
    QCOMPARE(cell(table, row, 4), values);
    // A fixed text, since the expected string above comes from the same value table as the cell.
    QVERIFY(cell(table, row, 4).startsWith(QStringLiteral("2 = IPPV; ")));
}

void TestHintTable::alarmRow()
{
    addHints(0, table, getAlarmHintSources());
    const int row = rowOf(table, QStringLiteral("apnoe"));
    QVERIFY(row >= 0);
    QVERIFY(!cell(table, row, 1).isEmpty());
    QCOMPARE(cell(table, row, 2), QStringLiteral("PRIO_HIGH"));
    // A value of zero is written out and not left as an empty cell.
    QCOMPARE(cell(table, rowOf(table, QStringLiteral("deviceLog")), 3), QStringLiteral("0x0"));
}

void TestHintTable::blockLengthIsLogged()
{
    const std::vector<HintDataSource> sources = getMeasuredValueHintSources();
    QByteArray block(int(HINT_TABLE_BLOCK_SIZE), '\0');
    const unsigned int length
        = HintCreator::fillBlock(sources, block.data(), HINT_TABLE_BLOCK_SIZE);
    // Only the lines logged by addHints() below may count, not those of the direct fillBlock()
    // call.
    device->io.clearRecords();

    addHints(0, table, sources);
    const QString line = QStringLiteral("total hint data length: %1 bytes").arg(length);
    QCOMPARE(device->io.countLines(line, LOG_LEVEL_INFO), 1);
    QCOMPARE(device->io.countLines(QStringLiteral("strings != hintHeader")), 0);
}

void TestHintTable::everySettingFitsInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    // QtTest runs the data function before init(), when the device member is empty, so the
    // language list comes from a local device.
    TestDevice languages;
    for (const QString &language : languages.datenpool->getLanguageList())
        QTest::newRow(qPrintable(language)) << language;
}

void TestHintTable::everySettingFitsInEveryLanguage()
{
    QFETCH(QString, language);
    QVERIFY(device->datenpool->setActiveLanguage(language));
    QCOMPARE(addHints(0, table, getIepHintSources()), SETTINGS);
    QCOMPARE(addHints(0, table, getAlarmHintSources()), ALARMS);
    QCOMPARE(device->io.countLines(QStringLiteral("does not fit")), 0);
}

void TestHintTable::noRecordsLeaveTheRow()
{
    // Without an alarm manager the source has no records: the start row comes back unchanged, yet
    // a 4-byte block is still logged.
    alarms.reset();
    QCOMPARE(addHints(7, table, getAlarmHintSources()), 7);
    QCOMPARE(table.item(7, 0), nullptr);
    QCOMPARE(device->io.countLines(QStringLiteral("total hint data length: 4 bytes")), 1);
}

CORVANA_TEST_MAIN(TestHintTable)

#include "tst_hinttable.moc"
