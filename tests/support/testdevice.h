#pragma once

#include "support/testiomanager.h"

#include <QtGlobal>
#include <memory>

class DatenPool;
class RepositoryUtilities;

// The platform double, the repository over the product definition and an initialised data
// pool, published as the global objects for as long as the fixture lives. The platform's
// wall clock is pinned to `now` before init. Unless told to keep them, the files a data pool
// stores are removed first, so that the device starts like a new one.
class TestDevice
{
public:
    // 2021-01-01 00:00:00 UTC.
    static constexpr qint64 DEFAULT_NOW = 1609459200;

    enum class StoredData { Remove, Keep };

    explicit TestDevice(qint64 now = DEFAULT_NOW, bool echo = false,
                        StoredData stored = StoredData::Remove);
    ~TestDevice();

    // Deletes the data pool file, the service-mode store, its older form and a rejected store
    // kept aside from the data directory.
    static void removeStoredData();

    TestDevice(const TestDevice &) = delete;
    TestDevice &operator=(const TestDevice &) = delete;

    TestIoManager io;
    std::unique_ptr<RepositoryUtilities> repository;
    std::unique_ptr<DatenPool> datenpool;
};
