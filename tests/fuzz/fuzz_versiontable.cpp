// The version table "version.txt" of the data directory, as the version matching reads it.
//
// Input: the table. It is asked for the XC revision "4448", once with the simulation flag set
// and once without.
//
// Reading changes nothing; a version found has a name of one field (no blank), one not found
// has neither a name nor an approval; a match without the simulation flag is also one with it.

#include "fuzzsupport.h"

#include "control/overallversion.h"

namespace {

FuzzSupport::Device *device = nullptr;

QString versionTable()
{
    return FuzzSupport::dataFile(QStringLiteral("version.txt"));
}

void checkConsistent(const OverallVersion &version)
{
    if (version.found)
        FUZZ_CHECK(!version.name.isEmpty() && !version.name.contains(QLatin1Char(' ')),
                   version.name);
    else
        FUZZ_CHECK(version.name.isEmpty() && !version.approved, version.name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::setUp(argc, argv);
    device = new FuzzSupport::Device();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray table(reinterpret_cast<const char *>(data), int(size));
    FuzzSupport::writeFile(versionTable(), table);
    device->io.clearRecords();

    const QString xcRevision = QStringLiteral("4448");
    const OverallVersion exact = OverallVersion::getOverallVersion(xcRevision, false);
    const OverallVersion simulated = OverallVersion::getOverallVersion(xcRevision, true);
    checkConsistent(exact);
    checkConsistent(simulated);
    if (exact.found)
        FUZZ_CHECK(simulated.found, exact.name);
    FUZZ_CHECK(FuzzSupport::readFile(versionTable()) == table,
               QStringLiteral("reading changed the table"));
    return 0;
}
