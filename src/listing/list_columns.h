// The column layout of the element listing: eight tables of column entries (width x 10 + decimals)
// read from string list 512 (a metric and an imperial item per table) into the running listing's
// record, with built-in tables for a missing or unusable list item.
#pragma once

#include <cstdint>

#include "listing/list_run.h"

// Fills the current run's eight tables; the first table that falls back to its built-in entries
// shows note 760 (once per load). Nothing without a run.
void LoadListColumns();
// Reads count entries of table item (item + 1 with imperial units) into table (13 entries, the rest
// 0). True when the read failed: too few numbers, a number out of range, or a sum over 2550.
bool ReadListColumns(int16_t* table, int16_t item, int16_t count);
// The built-in entries of table t (0 .. 7) with the current length decimals and unit.
void BuiltInListColumns(int32_t t, int16_t* table);
