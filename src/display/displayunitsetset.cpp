/*
 * Keeps sets of display units under an index, hands them out again and passes a language update on
 * to them. A set belongs to the container from its successful insertion until the destructor
 * deletes it, so a pointer handed out must not outlive the container.
 */
#include "displayunitsetset.h"

#include "app/logging.h"
#include "display/displayunitset.h"

DisplayUnitSetSet::~DisplayUnitSetSet()
{
    // Every stored set, whatever its index.
    for (auto &entry : displayUnitSets)
        delete entry.second;
    displayUnitSets.clear();
}

void DisplayUnitSetSet::addDisplayUnitSet(unsigned int index, DisplayUnitSet *displayUnitSet)
{
    if (!VASSERT(displayUnitSet != 0))
        return;
    const bool inserted = displayUnitSets.emplace(index, displayUnitSet).second;
    if (!inserted) {
        VLOG(LOG_LEVEL_FATAL, "DisplayUnitSet with same id is already in map.");
        fatalError();
    }
}

DisplayUnitSet *DisplayUnitSetSet::getDisplayUnitSet(unsigned int index)
{
    const auto iter = displayUnitSets.find(index);
    if (iter == displayUnitSets.end()) {
        VLOG(LOG_LEVEL_FATAL, "requested DisplayUnitSet is not in map.");
        fatalError();
        return nullptr;
    }
    VASSERT((*iter).second != 0);
    return (*iter).second;
}

bool DisplayUnitSetSet::updateLanguageFromRepository()
{
    bool result = true;
    for (const auto &entry : displayUnitSets) {
        // No early return: a set that fails turns the result false but does not keep the later
        // ones from being updated.
        if (!entry.second->updateLanguageFromRepository())
            result = false;
    }
    return result;
}
