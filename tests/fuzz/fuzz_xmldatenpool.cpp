// The signed XML documents the data pool reads: the service-mode store "Datenpool.xml" at
// switch-on, a presets file imported from the USB stick, the older unsigned store
// "servicemode_presets.xml" and the password lookup in the store.
//
// Input: one byte, then the file. Bit 0 signs the file (a correct MD5 comment in front of it),
// so that the XML behind the signature is reached; bits 1 and 2 choose the reader: 0 the store
// at switch-on, 1 the presets import, 2 the older store at switch-on, 3 the password lookup
// and change.
//
// A rejected document applies nothing and changes no stored file (a rejected store is only
// moved aside as it is); an accepted one brings every value within its setting's limits. A
// presets file never changes serial numbers, operating time or passwords.

#include "fuzzsupport.h"

#include "datapool/datenpool.h"
#include "datapool/md5xml.h"
#include "datapool/xmldatenpool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {

FuzzSupport::Device *device = nullptr;
// Every file of the data directory of a device that has its data pool file and a store with a
// password.
QMap<QString, QByteArray> storedFiles;
QByteArray factoryState;
const QString PASSWORD = QStringLiteral("password/op");
const QString PASSWORD_HASH = QStringLiteral("0123456789abcdef0123456789abcdef");

QByteArray signedForm(const QByteArray &body)
{
    return "<!--" + QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex() + "-->\n"
        + body;
}

void restore(const QMap<QString, QByteArray> &files)
{
    FuzzSupport::restore(FuzzSupport::dataPath(), files);
}

void removeStores()
{
    for (const char *name :
         {"Datenpool.dat", "Datenpool.xml", "Datenpool.xml.rejected", "servicemode_presets.xml"})
        FuzzSupport::removeFile(FuzzSupport::dataFile(QLatin1String(name)));
}

bool isValidStore(const QByteArray &bytes)
{
    return !Md5Xml::verify(bytes).isNull();
}

void checkValid()
{
    const QString invalid = device->invalidState();
    FUZZ_CHECK(invalid.isEmpty(), invalid);
}

// The store read at switch-on, in place of a data pool file that is missing.
void storeAtSwitchOn(const QByteArray &file)
{
    restore({});
    FuzzSupport::writeFile(XmlDatenPool::xmlPath(), file);
    device->switchOn();
    const QString rejected = XmlDatenPool::xmlPath() + QStringLiteral(".rejected");
    if (QFile::exists(rejected)) {
        // Kept aside as it was, and a new store written from the factory state.
        FUZZ_CHECK(FuzzSupport::readFile(rejected) == file,
                   QStringLiteral("the rejected store was changed"));
        FUZZ_CHECK(device->state() == factoryState,
                   QStringLiteral("a rejected store changed the data pool"));
        FUZZ_CHECK(isValidStore(FuzzSupport::readFile(XmlDatenPool::xmlPath())), QString());
    } else {
        FUZZ_CHECK(FuzzSupport::readFile(XmlDatenPool::xmlPath()) == file,
                   QStringLiteral("an accepted store was changed by reading it"));
        checkValid();
    }
}

void presetsImport(const QByteArray &file)
{
    restore(storedFiles);
    DatenPool &pool = device->switchOn();
    const QString usbFile = FuzzSupport::dataFile(QStringLiteral("usb/vq-presets.xml"));
    FuzzSupport::writeFile(usbFile, file);
    const QByteArray stateBefore = device->state();
    const auto before = FuzzSupport::snapshot(FuzzSupport::dataPath());
    qint32 serialNumbers[DatenPool::SERIAL_NUMBER_COUNT];
    std::copy(std::begin(pool.serialNumbers), std::end(pool.serialNumbers), serialNumbers);
    const quint32 uptime = device->io.getUptimeBase();

    const bool imported = XmlDatenPool::importPresets(usbFile);
    FUZZ_CHECK(FuzzSupport::readFile(usbFile) == file,
               QStringLiteral("the import changed its file"));
    if (!imported) {
        const auto after = FuzzSupport::snapshot(FuzzSupport::dataPath());
        FUZZ_CHECK(before == after, FuzzSupport::differences(before, after));
        FUZZ_CHECK(device->state() == stateBefore,
                   QStringLiteral("a rejected presets file changed the data pool"));
        return;
    }
    checkValid();
    FUZZ_CHECK(std::equal(std::begin(serialNumbers), std::end(serialNumbers),
                          std::begin(pool.serialNumbers)),
               QStringLiteral("a presets file changed the serial numbers"));
    FUZZ_CHECK(device->io.getUptimeBase() == uptime,
               QStringLiteral("a presets file changed the operating time"));
    bool ok = false;
    FUZZ_CHECK(XmlDatenPool::getString(PASSWORD, &ok) == PASSWORD_HASH && ok,
               QStringLiteral("a presets file changed the password"));
}

// The older store, read once when there is neither a data pool file nor a store.
void legacyAtSwitchOn(const QByteArray &file)
{
    restore({});
    FuzzSupport::writeFile(XmlDatenPool::legacyPath(), file);
    device->switchOn();
    FUZZ_CHECK(FuzzSupport::readFile(XmlDatenPool::legacyPath()) == file,
               QStringLiteral("the older store was changed by reading it"));
    FUZZ_CHECK(isValidStore(FuzzSupport::readFile(XmlDatenPool::xmlPath())),
               QStringLiteral("no valid store written after the older one"));
    checkValid();
}

void passwordLookup(const QByteArray &file)
{
    restore(storedFiles);
    device->switchOn();
    FuzzSupport::writeFile(XmlDatenPool::xmlPath(), file);
    const auto before = FuzzSupport::snapshot(FuzzSupport::dataPath());
    bool ok = false;
    XmlDatenPool::getString(PASSWORD, &ok);
    auto after = FuzzSupport::snapshot(FuzzSupport::dataPath());
    FUZZ_CHECK(before == after, FuzzSupport::differences(before, after));
    FUZZ_CHECK(ok == isValidStore(file), QString());

    const QString changed = QStringLiteral("fedcba9876543210fedcba9876543210");
    if (XmlDatenPool::setString(PASSWORD, changed)) {
        FUZZ_CHECK(ok, QStringLiteral("a rejected store was written"));
        FUZZ_CHECK(XmlDatenPool::getString(PASSWORD) == changed, QString());
    } else {
        after = FuzzSupport::snapshot(FuzzSupport::dataPath());
        FUZZ_CHECK(before == after, FuzzSupport::differences(before, after));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::setUp(argc, argv);
    device = new FuzzSupport::Device();

    removeStores();
    device->switchOn();
    factoryState = device->state();

    DatenPool &pool = device->switchOn();
    pool.savingEnabled = true;
    for (int i = 0; i < DatenPool::SERIAL_NUMBER_COUNT; ++i)
        pool.serialNumbers[i] = 4711 + i;
    device->io.uptimeBase = 123456;
    FUZZ_CHECK(pool.saveAll(), QString());
    FUZZ_CHECK(XmlDatenPool::setString(PASSWORD, PASSWORD_HASH), QString());
    storedFiles = FuzzSupport::snapshot(FuzzSupport::dataPath());
    device->switchOff();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::Input input(data, size);
    const quint8 choice = input.byte();
    QByteArray file = input.rest();
    if (choice & 1)
        file = signedForm(file);
    switch ((choice >> 1) & 3) {
    case 0:
        storeAtSwitchOn(file);
        break;
    case 1:
        presetsImport(file);
        break;
    case 2:
        legacyAtSwitchOn(file);
        break;
    default:
        passwordLookup(file);
        break;
    }
    device->switchOff();
    return 0;
}
