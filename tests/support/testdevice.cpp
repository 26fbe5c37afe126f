#include "testdevice.h"

#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"

TestDevice::TestDevice(qint64 now, bool echo)
    : io(echo)
{
    repository = std::make_unique<RepositoryUtilities>();
    global::repository = repository.get();
    datenpool = std::make_unique<DatenPool>();
    global::datenpool = datenpool.get();
    datenpool->setClock([now] { return now; });
    datenpool->init();
}

TestDevice::~TestDevice()
{
    global::datenpool = nullptr;
    datenpool.reset();
    global::repository = nullptr;
    repository.reset();
}
