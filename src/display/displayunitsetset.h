#pragma once

#include <cstddef>
#include <map>

class DisplayUnitSet;

// Several display-unit sets by index; owns the sets it stores.
class DisplayUnitSetSet
{
public:
    DisplayUnitSetSet() = default;
    ~DisplayUnitSetSet();
    DisplayUnitSetSet(const DisplayUnitSetSet &) = delete;
    DisplayUnitSetSet &operator=(const DisplayUnitSetSet &) = delete;

    // Takes the set over when it is stored; a used index is fatal and leaves the set with
    // the caller.
    void addDisplayUnitSet(unsigned int index, DisplayUnitSet *displayUnitSet);
    // A missing index is fatal and gives null.
    DisplayUnitSet *getDisplayUnitSet(unsigned int index);
    // Every set in index order; true when all succeeded.
    bool updateLanguageFromRepository();

    std::size_t size() const { return displayUnitSets.size(); }

private:
    std::map<unsigned int, DisplayUnitSet *> displayUnitSets;
};
