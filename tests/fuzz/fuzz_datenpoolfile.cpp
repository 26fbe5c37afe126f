// "Datenpool.dat" as the data pool reads it at switch-on (DatenPool::init).
//
// Input: one byte of repairs, then the file. Bit 0 pads or cuts the file to the size of the
// definition, bit 1 writes the build revision into its version field, bit 2 puts the right
// checksum at its end, so that the records behind the checks are reached as well.
//
// A rejected file must leave the data pool exactly as the service-mode store beside it makes it
// (nothing of the file applied); an accepted one must bring every stored value within its
// setting's limits. Reading never changes a stored file.

#include "fuzzsupport.h"

#include "app/buildrevision.h"
#include "datapool/datenpool.h"
#include "datapool/datenpoolfile.h"
#include "datapool/einstellparameterset.h"
#include "datapool/xmldatenpool.h"

#include <QtEndian>

namespace {

FuzzSupport::Device *device = nullptr;
qint64 expectedSize = 0;
QByteArray store;
QByteArray stateFromStore;

QString dataPoolFile()
{
    return FuzzSupport::dataFile(QStringLiteral("Datenpool.dat"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::setUp(argc, argv);
    device = new FuzzSupport::Device();

    // A service-mode store that differs from the factory state wherever it can.
    FuzzSupport::removeFile(dataPoolFile());
    DatenPool &pool = device->switchOn();
    for (int i = 0; i < DatenPool::SERIAL_NUMBER_COUNT; ++i)
        pool.serialNumbers[i] = 4711 + i;
    pool.setActiveLanguage(QStringLiteral("DE-DE"));
    pool.getEPByID(EinstellParameterSet::PEEP)->setValue(7);
    pool.modeEnabled[Modus::INHALATION] = true;
    device->io.uptimeBase = 123456;
    FUZZ_CHECK(XmlDatenPool::save(), QString());
    store = FuzzSupport::readFile(XmlDatenPool::xmlPath());
    expectedSize = DatenPoolFile::fileSize(DatenPoolFile::persistentCount(*pool.getEPSet()));

    device->switchOn();
    stateFromStore = device->state();
    device->switchOff();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::Input input(data, size);
    const quint8 repairs = input.byte();
    QByteArray file = input.rest();
    if (repairs & 1)
        file.resize(expectedSize, '\0');
    if ((repairs & 2) && file.size() >= 2)
        qToLittleEndian<quint16>(BUILD_REVISION_NUMBER, file.data());
    if ((repairs & 4) && file.size() >= DatenPoolFile::CHECKSUM_SIZE) {
        const qint64 checked = file.size() - DatenPoolFile::CHECKSUM_SIZE;
        qToLittleEndian<quint32>(DatenPoolFile::checksum(file.constData(), checked),
                                 file.data() + checked);
    }

    FuzzSupport::writeFile(dataPoolFile(), file);
    FuzzSupport::writeFile(XmlDatenPool::xmlPath(), store);
    const auto before = FuzzSupport::snapshot(FuzzSupport::dataPath());

    DatenPool &pool = device->switchOn();
    const auto after = FuzzSupport::snapshot(FuzzSupport::dataPath());
    FUZZ_CHECK(before == after, FuzzSupport::differences(before, after));

    if (pool.factoryDefaultsLoaded) {
        FUZZ_CHECK(device->state() == stateFromStore,
                   QStringLiteral("a rejected file changed the data pool"));
    } else {
        const QString invalid = device->invalidState();
        FUZZ_CHECK(invalid.isEmpty(), invalid);
        // What was accepted is stored again as a file that is accepted.
        FUZZ_CHECK(DatenPoolFile::check(device->state(),
                                        DatenPoolFile::persistentCount(*pool.getEPSet()),
                                        int(pool.getLanguageList().size()), nullptr),
                   QString());
    }
    device->switchOff();
    return 0;
}
