#include "globalalloc.h"

#include "app/globals.h"
#include "app/logging.h"
#include "control/sim/breathsimulationmodel.h"
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"
#include "display/fontcollection.h"
#include "platform/iomanager.h"

#include <QCoreApplication>

// Each step ends with one pass of event processing so the window stays responsive.
void global_alloc()
{
    // 1. Repository: loads the definition.
    global::repository = new RepositoryUtilities();
    VASSERT(global::repository != 0);
    QCoreApplication::processEvents();

    // 2. Font collection.
    global::fonts = new FontCollection();
    VASSERT(global::fonts != 0);
    QCoreApplication::processEvents();

    // 3. Breath model.
    global::simulation = new BreathSimulationModel;
    global::simulation->setDefaults();
    global::simulation->reset();
    VASSERT(global::simulation != 0);
    QCoreApplication::processEvents();

    // 4. Data pool.
    global::datenpool = new DatenPool();
    VASSERT(global::datenpool != 0);
    QCoreApplication::processEvents();

    // 5. Factory defaults, then the stored data.
    if (global::datenpool)
        global::datenpool->init();

    if (VASSERT(global::ioManager) && global::ioManager->hasFailure()) {
        VLOG(LOG_LEVEL_FATAL, "failure in global_alloc() detected, abort");
        fatalError();
    }
}

void global_free()
{
    // Deleted in reverse order of creation: data pool, breath model, fonts, repository.
    delete global::datenpool;
    global::datenpool = nullptr;
    delete global::simulation;
    global::simulation = nullptr;
    delete global::fonts;
    global::fonts = nullptr;
    delete global::repository;
    global::repository = nullptr;
}
