#pragma once

class IoManager;
class RepositoryUtilities;
class FontCollection;
class BreathSimulationModel;
class DatenPool;

// The program's long-lived objects. The platform object lives as long as the device
// window; the other four exist while the simulated device is switched on (created and
// deleted by global_alloc and global_free).
namespace global {
extern IoManager *ioManager;
extern RepositoryUtilities *repository;
extern FontCollection *fonts;
extern BreathSimulationModel *simulation;
extern DatenPool *datenpool;
} // namespace global
