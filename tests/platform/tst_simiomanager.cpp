/*
 * Runs SimIoManager against real files and real QSoundEffect objects. Its constructor copies the
 * alarm sounds into the scratch folder, playSound adds one child effect per accepted request, and
 * the destructor removes effects and copies. The tests look at these through effectsOf and
 * soundCopies. Where a test needs another data directory, it changes the environment only while
 * the constructor runs, because the copies are made there.
 */
#include "platform/datadirectory.h"
#include "platform/simiomanager.h"
#include "support/stderrcapture.h"
#include "support/testmain.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QWidget>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts real playbacks even without an output device (they then run until stopped).
class AudibleSimIoManager : public SimIoManager
{
public:
    using SimIoManager::SimIoManager;

protected:
    // Without this, playSound on a machine with no output still returns true but leaves no active
    // effect, and the tests that count effects would find none.
    bool hasAudioOutput() const override { return true; }
};

class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

QList<QSoundEffect *> effectsOf(const SimIoManager &io)
{
    // The effects are direct children of the platform and come back in the order they were
    // created, which onePlaybackPerRequest relies on for its indexes.
    return io.findChildren<QSoundEffect *>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList soundCopies()
{
    return QDir(DataDirectory::tempPath()).entryList({QStringLiteral("*.wav")}, QDir::Files);
}

} // namespace

class TestSimIoManager : public QObject
{
    Q_OBJECT

private slots:
    void playSoundIds_data();
    void playSoundIds();
    void alarmSoundThroughBase();
    void silentWithoutAudioDevice();
    void onePlaybackPerRequest();
    void finishedPlaybackIsDeleted();
    void destroyedWhilePlaying();
    void copiesArePrivateAndRemoved();
    void failedCopyFailsQuietly();
    void staleCopiesAreRemovedAtStart();
    void copiesAreOwnerOnlyWhateverTheUmask();
    void linkInPlaceOfTheScratchFolderIsRefused();
    void muteLedRepaintsSkin();
};

void TestSimIoManager::playSoundIds_data()
{
    QTest::addColumn<int>("soundId");
    QTest::addColumn<bool>("result");
    // True means that an alarm sound was accepted, which holds for 1 to 4. The other ids in the
    // table give false and must leave no effect behind.
    QTest::newRow("0 stop") << 0 << false;
    QTest::newRow("1 low") << 1 << true;
    QTest::newRow("2 medium") << 2 << true;
    QTest::newRow("3 high") << 3 << true;
    QTest::newRow("4 high plus") << 4 << true;
    QTest::newRow("5 start-up") << 5 << false;
    QTest::newRow("6 sine") << 6 << false;
    QTest::newRow("100 buzzer on") << 100 << false;
    QTest::newRow("101 buzzer off") << 101 << false;
    QTest::newRow("-1") << -1 << false;
}

void TestSimIoManager::playSoundIds()
{
    QFETCH(int, soundId);
    QFETCH(bool, result);
    AudibleSimIoManager io(nullptr);
    QCOMPARE(io.playSound(soundId), result);
    QCOMPARE(effectsOf(io).size(), result ? 1 : 0);
}

void TestSimIoManager::alarmSoundThroughBase()
{
    AudibleSimIoManager io(nullptr);
    QVERIFY(io.playAlarmSound(7));
    const QList<QSoundEffect *> effects = effectsOf(io);
    QCOMPARE(effects.size(), 1);
    // The number 7 is on playAlarmSound's own scale, and it must end at the alarm_highplus copy.
    // The dash begins the part of the file name that differs from copy to copy.
    QVERIFY(effects[0]->source().fileName().startsWith(QStringLiteral("alarm_highplus-")));
}

void TestSimIoManager::silentWithoutAudioDevice()
{
    // The expectation of no active sound holds only where there is no output, so other machines
    // skip the test.
    if (!QMediaDevices::defaultAudioOutput().isNull())
        QSKIP("this machine has an audio output");
    SimIoManager io(nullptr);
    for (int id = 1; id <= 4; ++id)
        QVERIFY(io.playSound(id));
    QCoreApplication::processEvents();
    QCOMPARE(io.activeSoundCount(), 0);
}

void TestSimIoManager::onePlaybackPerRequest()
{
    AudibleSimIoManager io(nullptr);
    QVERIFY(io.playSound(3));
    QVERIFY(io.playSound(3));
    QVERIFY(io.playSound(1));
    const QList<QSoundEffect *> effects = effectsOf(io);
    QCOMPARE(effects.size(), 3);
    QCOMPARE(io.activeSoundCount(), 3);
    // Indexes 0 and 1 are the two requests for sound 3 and index 2 is sound 1. Repeated requests
    // get their own effect but share one copied file.
    QCOMPARE(effects[0]->source(), effects[1]->source());
    QVERIFY(effects[0]->source() != effects[2]->source());
    for (QSoundEffect *effect : effects) {
        QVERIFY(effect->source().isLocalFile());
        QVERIFY(QFile::exists(effect->source().toLocalFile()));
    }
}

void TestSimIoManager::finishedPlaybackIsDeleted()
{
    AudibleSimIoManager io(nullptr);
    QVERIFY(io.playSound(2));
    QVERIFY(io.playSound(2));
    QList<QSoundEffect *> effects = effectsOf(io);
    QCOMPARE(effects.size(), 2);
    // The effect loads its file asynchronously, and stopping it before it plays would not be the
    // end of a playback.
    QTRY_VERIFY_WITH_TIMEOUT(effects[0]->isPlaying(), 1000);

    QPointer<QSoundEffect> ended(effects[0]);
    ended->stop();
    // An effect removed with deleteLater goes only when its deferred delete is delivered, which
    // processEvents would not do here, so the event is sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(ended.isNull());
    // The second effect of the same sound must survive the end of the first.
    QCOMPARE(io.activeSoundCount(), 1);
}

void TestSimIoManager::destroyedWhilePlaying()
{
    auto io = std::make_unique<AudibleSimIoManager>(nullptr);
    for (int id = 1; id <= 4; ++id)
        QVERIFY(io->playSound(id));
    // value(0) gives null for an empty list instead of an invalid access, and the next check
    // catches it.
    QPointer<QSoundEffect> effect(effectsOf(*io).value(0));
    QVERIFY(effect);
    io.reset();
    QVERIFY(effect.isNull());
    // The destructor must also withdraw the platform from the global pointer, or later code would
    // use a deleted object.
    QCOMPARE(global::ioManager, nullptr);
}

void TestSimIoManager::copiesArePrivateAndRemoved()
{
    QStringList copies;
    {
        // The inner block ends the platform's life, so the check after it sees what the destructor
        // left.
        SimIoManager io(nullptr);
        copies = soundCopies();
        QCOMPARE(copies.size(), 4);
        const QString dir = DataDirectory::tempPath();
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(dir).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);

        // The dash after alarm_high is needed because filter looks for a substring: without it
        // alarm_highplus would match too and give 2 instead of 1. It is taken off again to form
        // the resource name.
        const char *names[] = {"alarm_low", "alarm_medium", "alarm_high-", "alarm_highplus"};
        for (const char *name : names) {
            const QStringList match = copies.filter(QString::fromLatin1(name));
            QCOMPARE(match.size(), 1);
            QFile copy(dir + QLatin1Char('/') + match[0]);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QString resource = QString::fromLatin1(name).remove(QLatin1Char('-'));
            QFile original(QStringLiteral(":/Resources/") + resource + QStringLiteral(".wav"));
            QVERIFY(original.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), original.readAll());
        }
    }
    QVERIFY(soundCopies().isEmpty());
}

void TestSimIoManager::failedCopyFailsQuietly()
{
    // A plain file where the scratch folder belongs: no copy can be made.
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("CORVANA_DATA_DIR");
    qputenv("CORVANA_DATA_DIR", dir.path().toUtf8());
    QFile blocker(dir.filePath(QStringLiteral("tmp")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    AudibleSimIoManager io(nullptr);
    // The directory is restored before any sound is asked for. Playing still fails, so a copy that
    // could not be made at the start is not tried again later.
    qputenv("CORVANA_DATA_DIR", saved);
    for (int id = 1; id <= 4; ++id)
        QVERIFY(!io.playSound(id));
    QCOMPARE(io.activeSoundCount(), 0);
}

void TestSimIoManager::staleCopiesAreRemovedAtStart()
{
    // Left by runs that were killed: copies, a dangling link of the same form, and files of
    // other names that are not ours to remove.
    const QString dir = DataDirectory::tempPath();
    // The form that counts as a copy is a sound's name, a dash and six characters. Among the
    // others, toolong1 has eight characters and alarm_low.wav has no such part, so both must stay.
    const QStringList stale = {"alarm_low-a1B2c3.wav", "alarm_highplus-zzzzzz.wav",
                               "alarm_high-000000.wav", "alarm_medium-qqqqqq.wav"};
    for (const QString &name : stale.mid(0, 3)) {
        QFile file(dir + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The link has no target, so a check that follows links would take it for missing and leave it
    // behind.
    QVERIFY(::symlink("/nonexistent", QFile::encodeName(dir + "/" + stale[3]).constData()) == 0);
    const QStringList others = {"alarm_low-toolong1.wav", "notes.wav", "alarm_low.wav"};
    for (const QString &name : others) {
        QFile file(dir + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    {
        SimIoManager io(nullptr);
        // QDir::System is needed to list a dangling link. With QDir::Files alone it would be left
        // out, and the test would pass even if the link were still there.
        const QStringList left = QDir(dir).entryList(QDir::Files | QDir::System);
        for (const QString &name : stale)
            QVERIFY2(!left.contains(name), qPrintable(name));
        for (const QString &name : others)
            QVERIFY2(left.contains(name), qPrintable(name));
        QCOMPARE(left.size(), others.size() + SimIoManager::SOUND_COUNT);
    }
    // The scratch folder is shared with the other tests, and these names end in .wav, so
    // soundCopies would count them.
    for (const QString &name : others)
        QVERIFY(QFile::remove(dir + QLatin1Char('/') + name));
    QVERIFY(soundCopies().isEmpty());
}

void TestSimIoManager::copiesAreOwnerOnlyWhateverTheUmask()
{
    // With a mask of 0 the system takes no permission bits away, so mode 600 has to come from the
    // way the copy is created.
    const mode_t saved = ::umask(0);
    QStringList modes;
    {
        SimIoManager io(nullptr);
        for (const QString &name : soundCopies()) {
            struct stat st;
            QCOMPARE(
                ::stat(QFile::encodeName(DataDirectory::tempPath() + "/" + name).constData(), &st),
                0);
            // The mask 07777 also keeps the set-id and sticky bits, so an extra one would change
            // the octal text.
            modes << QString::number(st.st_mode & 07777, 8);
        }
    }
    ::umask(saved);
    QCOMPARE(modes, QStringList(SimIoManager::SOUND_COUNT, QStringLiteral("600")));
}

void TestSimIoManager::linkInPlaceOfTheScratchFolderIsRefused()
{
    // Someone who may write to the data directory plants "tmp" as a link to a folder of theirs.
    QTemporaryDir data;
    QTemporaryDir victim;
    // Owner 7, group 0 and others 5 make 0705. This differs from the 0700 the scratch folder gets,
    // so a permission change made through the link would show.
    QVERIFY(QFile::setPermissions(victim.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther));
    QVERIFY(::symlink(QFile::encodeName(victim.path()).constData(),
                      QFile::encodeName(data.filePath("tmp")).constData())
            == 0);
    const QByteArray saved = qgetenv("CORVANA_DATA_DIR");
    qputenv("CORVANA_DATA_DIR", data.path().toUtf8());
    QByteArray log;
    {
        StderrCapture capture;
        AudibleSimIoManager io(nullptr);
        qputenv("CORVANA_DATA_DIR", saved);
        for (int id = 1; id <= 4; ++id)
            QVERIFY(!io.playSound(id));
        // The text is taken while the capture still exists, and after the constructor has written
        // its refusal.
        log = capture.text();
    }
    QVERIFY2(log.contains(QFile::encodeName("refused directory '" + data.filePath("tmp")
                                            + "': it is a link")),
             log.constData());
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(victim.path()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0705);
    // An empty folder shows that no copy was written through the link.
    QVERIFY(QDir(victim.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestSimIoManager::muteLedRepaintsSkin()
{
    PaintCounter skin;
    skin.resize(40, 40);
    skin.show();
    // A window that is not exposed gets no paint events, so the counter would stay at 0.
    QVERIFY(QTest::qWaitForWindowExposed(&skin));
    SimIoManager io(&skin);
    QVERIFY(!io.isMuteLedOn());

    // Paints still pending from showing the window are delivered before the counter is cleared, so
    // they are not taken for the lamp's repaint.
    QCoreApplication::processEvents();
    skin.paints = 0;
    io.setMuteLed(true);
    QVERIFY(io.isMuteLedOn());
    // The repaint arrives through the event loop, so the count is waited for and not read at once.
    QTRY_VERIFY_WITH_TIMEOUT(skin.paints > 0, 1000);

    skin.paints = 0;
    io.setMuteLed(false);
    QVERIFY(!io.isMuteLedOn());
    QTRY_VERIFY_WITH_TIMEOUT(skin.paints > 0, 1000);
}

CORVANA_TEST_MAIN(TestSimIoManager)
#include "tst_simiomanager.moc"
