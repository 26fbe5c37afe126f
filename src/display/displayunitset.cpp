/*
 * Finds display units by their ID or by their parameter ID, and passes a language update on to
 * them. The set holds bare pointers and deletes none of the units. A duplicate ID or a failed
 * lookup is logged and leads to fatalError.
 */
#include "displayunitset.h"

#include "app/logging.h"
#include "display/atomdisplayunit.h"

DisplayUnitSet::~DisplayUnitSet()
{
    displayUnits.clear();
}

void DisplayUnitSet::addDisplayUnit(AtomDisplayUnit *displayUnit)
{
    if (!VASSERT(displayUnit != 0))
        return;
    const bool inserted = displayUnits.emplace(displayUnit->getID(), displayUnit).second;
    if (!inserted) {
        VLOG(LOG_LEVEL_FATAL, "DisplayUnit with same id is already in map.");
        fatalError();
    }
}

AtomDisplayUnit *DisplayUnitSet::getDisplayUnitByID(unsigned int id)
{
    const auto iter = displayUnits.find(id);
    if (iter == displayUnits.end()) {
        VLOG(LOG_LEVEL_FATAL, "requested DisplayUnit is not in map.");
        fatalError();
        return nullptr;
    }
    VASSERT((*iter).second != 0);
    return (*iter).second;
}

AtomDisplayUnit *DisplayUnitSet::getDisplayUnitByEinstellParameterID(int iep)
{
    // A linear search: the first unit with this parameter wins, and null entries are skipped.
    for (const auto &entry : displayUnits) {
        if (entry.second && entry.second->getParameterId() == iep)
            return entry.second;
    }
    VLOG(LOG_LEVEL_FATAL, "iep=%d NOT found in %d displayUnits", iep,
         static_cast<int>(displayUnits.size()));
    fatalError();
    return nullptr;
}

bool DisplayUnitSet::updateLanguageFromRepository()
{
    bool result = true;
    for (const auto &entry : displayUnits) {
        // A failure is remembered but does not stop the loop, so the remaining units are still
        // updated.
        if (!entry.second->updateLanguageFromRepository())
            result = false;
    }
    return result;
}
