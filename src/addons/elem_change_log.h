// The element change log: which elements changed, and when, since the 3D model was last built, so that
// the next build drops and makes again only the bodies of the changed elements.
//
// The log starts stopped (nothing is logged; every element counts as changed). The model build starts
// it empty when it finds it stopped; every element change is then entered with a stamp of the
// program's monotonic millisecond clock. A change that makes the kept model useless as a whole (an
// attribute, a library part, another plan, a shared-project receive) stops it again, which forces the
// next build to be a full one.
#pragma once

#include <cstdint>
#include <vector>

#include "database/elem_head.h"

// One logged change. Stamps are 64-bit milliseconds of a monotonic clock: they never wrap, so an
// older change always compares below a newer one.
struct ChangeLogEntry {
  int32_t unId;   // the element's unique id (never 0)
  int16_t type;   // element type code (10 wall, 11 window, 12 door, 42 column ...)
  int16_t flags;  // 1: the element itself, edited; 2: logged because it depends on an edited one
  int64_t stamp;
};

// Log modes of GetChangeLogMode.
constexpr int16_t kChangeLogStopped = 0;
constexpr int16_t kChangeLogFullBuild = 1;
constexpr int16_t kChangeLogIncremental = 2;

// With stopped set, stops the log; otherwise starts it empty. 0, or -1111 (and stopped) when memory
// for the log cannot be had.
int16_t ResetChangeLog(bool stopped);
// When the log runs: stops it, drops its entries and clears the kept models' build stamps, so that
// the next build is a full one. Nothing when it is stopped.
void StopChangeLog();
bool IsChangeLogRunning();

// Enters a change of element ind of the floor plan (type code, a word the caller defines, whether the
// change was a real edit, a stamp: 0 takes the clock). A wall brings its doors, windows and, on a real
// edit, the columns it touches; a door or window brings its wall. A section marker (24) logs nothing.
// 0, or -1111 when the log cannot grow (it then stops itself).
int16_t LogModelChange(int32_t ind, int16_t type, int32_t data, bool realEdit, int64_t stamp);

// 0 the log is stopped, 1 a full rebuild is needed, 2 an incremental build is possible. Compacts the
// log to one entry per element (its latest change) and, in mode 2, logs the walls that cross a wall
// edited since the oldest kept model.
int16_t GetChangeLogMode();
// True while the log is stopped, or when the element's latest logged change is after stamp. Answers
// from the log as GetChangeLogMode last sorted it.
bool IsElemChangedSince(int32_t unId, int64_t stamp);

// Drops from the current model, among bodies 1..keptCount, the bodies of every element whose latest
// logged change is after stamp, and those of the doors and windows of such a wall (they are made
// again with it), together with the lights made under their ids. Their unique ids are appended to
// ids when given. The number of bodies dropped, or -1111 when the model's bodies cannot be told
// apart by element (the build must then be a full one).
int32_t DropChangedBodies(int32_t keptCount, int64_t stamp, std::vector<int32_t>* ids);

// Whether the element of that kind (the owner kinds of the model's bodies: 1 wall, 3 door, 4 window,
// 5 object, 6 slab, 8 stacked-level roof, 9 pivot-line roof, 10 lamp, 12 column) at index is live
// and has the unique id. Other kinds, or an index outside the table: false.
bool IsKindElemLive(int16_t kind, int32_t index, int32_t unId);
// Checks that every element whose bodies the first keptCount bodies of the model hold, and that did
// not change after stamp (those bodies are dropped), is still there, looking for it from its stored index downwards (a door or window on its wall too); a moved
// index or wall is written back into the bodies. False when an element or its wall is gone (the
// model cannot be built on: the build must be a full one).
bool RecheckChangeLog(int32_t keptCount, int64_t stamp);

// The entries as they stand (for the build's statistics and for tests).
const std::vector<ChangeLogEntry>& GetChangeLogEntries();

// The log's clock: the program's monotonic millisecond clock, replaceable for tests that must cross
// clock values a 32-bit stamp could not hold. Null puts the program's clock back.
void SetChangeLogClock(int64_t (*clock)());
int64_t ChangeLogNow();
