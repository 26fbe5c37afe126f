#pragma once

#include "missions/hintcreator.h"

#include <vector>

class QTableWidget;

// Size of the block the developer menu builds the hint records of one source list in.
constexpr unsigned int HINT_TABLE_BLOCK_SIZE = 4096;

// Builds the hint records of the sources and shows one per row from the given row on:
// name, label, unit, attributes as hex and the value table. Returns the next free row.
int addHints(int row, QTableWidget &table, const std::vector<HintDataSource> &sources);
