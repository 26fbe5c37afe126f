/*
 * Creates the repository and then the data pool on top of the platform double, publishes both as
 * globals, and takes them down in reverse order.
 */
#include "testdevice.h"

#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"
#include "platform/datadirectory.h"

#include <QFile>

TestDevice::TestDevice(qint64 now, bool echo, StoredData stored)
    : io(echo)
{
    io.setWallDateTime(QDateTime::fromSecsSinceEpoch(now));
    if (stored == StoredData::Remove)
        removeStoredData();
    // The repository is published before the data pool is constructed and initialised, so that
    // both steps can reach it through the global.
    repository = std::make_unique<RepositoryUtilities>();
    global::repository = repository.get();
    datenpool = std::make_unique<DatenPool>();
    global::datenpool = datenpool.get();
    datenpool->init();
}

TestDevice::~TestDevice()
{
    // Cleared before the pool is destroyed, so that code running during the destruction finds null
    // instead of a dying object.
    global::datenpool = nullptr;
    datenpool.reset();
    global::repository = nullptr;
    repository.reset();
}

void TestDevice::removeStoredData()
{
    const QString dataPath = DataDirectory::dataPath();
    // With an empty path the names below, such as /Datenpool.dat, would point into the root
    // directory.
    if (dataPath.isEmpty())
        return;
    for (const char *name : {"/Datenpool.dat", "/Datenpool.xml", "/servicemode_presets.xml",
                             "/Datenpool.xml.rejected"})
        QFile::remove(dataPath + QLatin1String(name));
}
