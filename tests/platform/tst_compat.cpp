/*
 * Checks a sleep function, a file replacement and a rounding function against fixed results. The
 * sleep and rounding tests run once per data row; the file tests write their own files, call
 * replaceFile() and read back what is left on disk. They share one temporary directory for the
 * whole run, so each uses file names of its own and does not depend on the order of the tests.
 */
#include "platform/compat.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <limits>

class TestCompat : public QObject
{
    Q_OBJECT

private slots:
    void usleepSleepsWholeMilliseconds_data();
    void usleepSleepsWholeMilliseconds();
    void replaceFileReplacesAnExistingTarget();
    void replaceFileIntoMissingDirectoryFails();
    void replaceFileWithoutSourceFails();
    void roundToInt_data();
    void roundToInt();

private:
    QString write(const QString &name, const QByteArray &content);
    QByteArray read(const QString &path);
    QTemporaryDir dir;
};

// Returns an empty path if the file cannot be opened. The QFile closes on return, so the content
// is written out before the caller uses the path.
QString TestCompat::write(const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

// A missing file and an empty one both read as empty, so the tests compare against content that is
// not empty.
QByteArray TestCompat::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void TestCompat::usleepSleepsWholeMilliseconds_data()
{
    QTest::addColumn<unsigned>("microseconds");
    QTest::addColumn<bool>("sleeps");
    QTest::newRow("999 yields only") << 999u << false;
    QTest::newRow("1500 sleeps 1 ms") << 1500u << true;
}

void TestCompat::usleepSleepsWholeMilliseconds()
{
    QFETCH(unsigned, microseconds);
    QFETCH(bool, sleeps);
    // The shortest of twenty calls: a sleeping call never returns before 1 ms, while a
    // call that only yields returns well before it at least once even on a loaded machine.
    qint64 shortestNs = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        corvana::usleep(microseconds);
        shortestNs = qMin(shortestNs, timer.nsecsElapsed());
    }
    if (sleeps)
        QVERIFY2(shortestNs >= 1000000, qPrintable(QString::number(shortestNs)));
    else
        QVERIFY2(shortestNs < 1000000, qPrintable(QString::number(shortestNs)));
}

void TestCompat::replaceFileReplacesAnExistingTarget()
{
    const QString source = write(QStringLiteral("new~"), "new content");
    const QString target = write(QStringLiteral("file"), "old content");
    QVERIFY(replaceFile(source.toLocal8Bit().constData(), target.toLocal8Bit().constData()) != 0);
    QCOMPARE(read(target), QByteArray("new content"));
    QVERIFY(!QFile::exists(source));
}

void TestCompat::replaceFileIntoMissingDirectoryFails()
{
    const QString source = write(QStringLiteral("orphan~"), "data");
    const QString target = dir.filePath(QStringLiteral("missing/file"));
    // Failure is reported as 0, and the source must survive it, or the new content would be lost.
    QCOMPARE(replaceFile(source.toLocal8Bit().constData(), target.toLocal8Bit().constData()), 0);
    QCOMPARE(read(source), QByteArray("data"));
    QVERIFY(!QFile::exists(target));
}

void TestCompat::replaceFileWithoutSourceFails()
{
    const QString target = write(QStringLiteral("kept"), "kept content");
    const QString source = dir.filePath(QStringLiteral("absent"));
    QCOMPARE(replaceFile(source.toLocal8Bit().constData(), target.toLocal8Bit().constData()), 0);
    QCOMPARE(read(target), QByteArray("kept content"));
}

void TestCompat::roundToInt_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("half up") << 2.5f << 3;
    QTest::newRow("below half") << 2.49f << 2;
    // Tells rounding away from zero from adding 0.5 and truncating, which would turn -2.5 into -2.
    QTest::newRow("negative half away") << -2.5f << -3;
    QTest::newRow("negative below half") << -2.49f << -2;
    QTest::newRow("zero") << 0.0f << 0;
    QTest::newRow("small negative") << -0.4f << 0;
}

void TestCompat::roundToInt()
{
    QFETCH(float, value);
    QFETCH(int, expected);
    // The leading :: is needed: inside this class the plain name means the test method, which
    // takes no argument.
    QCOMPARE(::roundToInt(value), expected);
}

CORVANA_TEST_MAIN(TestCompat)
#include "tst_compat.moc"
