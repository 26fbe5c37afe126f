/*
 * Defines the global object pointers, which are null until something assigns them.
 */
#include "globals.h"

namespace global {
IoManager *ioManager = nullptr;
RepositoryUtilities *repository = nullptr;
FontCollection *fonts = nullptr;
BreathSimulationModel *simulation = nullptr;
DatenPool *datenpool = nullptr;
} // namespace global
