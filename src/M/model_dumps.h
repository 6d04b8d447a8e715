// The Special menu's reports on the 3D model as lines of the report window: the memory statistics of
// the model's arrays (item 1), the dump of the bodies with their vertices, vectors, edges and polygons
// (item 3, after the dump filter dialog) and the dump of the model's texture, fill, material and light
// lists (item 4). The texts are printf formats of the format list 2500, each checked against its
// values before it is used; each report takes a detail level (the 3D environment's report option).
//
// A range of a body that does not lie inside its array is written as it is read, followed by the
// error line, and its items are not listed; a clip-polygon list whose counts do not fit its size
// ends with the error line.
//
// The model keeps no fill list and no list of the text fields of its polygons: their counts are
// shown as 0 and their lines are not written.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int16_t kModelReportFormats = 2500;

// What the dump filter dialog (2050) edits and DumpModel3D reads.
struct DumpFilter {
  int16_t bodyRangeOn;
  int16_t typeRangeOn;
  int16_t bodyStatusOn;
  int16_t bodyMaterialOn;
  int16_t pgonRangeOn;
  int16_t pgonStatusOn;
  int16_t pgonMaterialOn;
  int32_t firstBody, lastBody;
  int32_t firstPgon, lastPgon;  // 1-based within the body
  int16_t firstType, lastType;
  char bodyMaskText[16];
  char pgonMaskText[16];
  int32_t bodyMask, pgonMask;
  int16_t bodyAllBits, pgonAllBits;  // the status holds every bit of the mask
  int16_t bodyNoBits, pgonNoBits;    // the status holds none of them
  int16_t bodyMaterial, pgonMaterial;
};

// The filter's first use: bodies 1 .. bodies, polygons 1 .. 1, types 0 .. 32767, all-bits tests on,
// no-bits tests off, materials 1, masks "ffff"; every filter off.
void InitDumpFilter(DumpFilter* filter, int32_t bodies);

// The count lines of the arrays (extended: with the projected records).
void ReportArrayCounts(bool extended);
void ReportModelMemory(int16_t level);
void DumpModel3D(const DumpFilter* filter, int16_t level);
// The clip-polygon lines of one polygon's list: nothing for nil or an empty handle.
void DumpCpols(tb::Handle cpols);
void DumpModelLists(int16_t level);
// The summed byte sizes of the clip-polygon lists of the current polygons.
int32_t GetCpolsSize();

// Special menu items 1, 3 and 4 at the 3D environment's report level; item 3 runs the dump only when
// the filter dialog is confirmed (the filter is kept for the next time).
void ReportModelMemoryCmd();
void DumpModel3DCmd();
void DumpModelListsCmd();
