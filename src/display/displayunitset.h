#pragma once

#include <cstddef>
#include <map>

class AtomDisplayUnit;

// The top-level units of one definition group by their ID. The units are widgets owned by
// their parent widget; the set only refers to them.
class DisplayUnitSet
{
public:
    DisplayUnitSet() = default;
    ~DisplayUnitSet();

    // Stores the unit under its ID; an ID already present is fatal and keeps the first unit.
    void addDisplayUnit(AtomDisplayUnit *displayUnit);
    // A missing ID is fatal and gives null.
    AtomDisplayUnit *getDisplayUnitByID(unsigned int id);
    // The first unit in ascending ID order showing that setting parameter; none is fatal.
    AtomDisplayUnit *getDisplayUnitByEinstellParameterID(int iep);
    // Every unit in ID order; true when all succeeded.
    bool updateLanguageFromRepository();

    std::size_t size() const { return displayUnits.size(); }

private:
    std::map<unsigned int, AtomDisplayUnit *> displayUnits;
};
