// Page 2 of the preferences dialog: the current dimension formats (the plan's dimension standard)
// for each of the eight kinds of measured value and the angle fields, and the named dimension
// standards (attribute kind 9). Choosing a standard loads its formats; changing a format turns the
// choice into the unnamed custom set. Standards are added and deleted in the attribute store at once;
// the store's kind 9 is saved when the page is set up and restored on Cancel.
#pragma once

#include <cstdint>

#include "dimensions/dim_texts.h"

struct DimFormatsPage {
  DimStandard work{};        // the working copy of the formats
  int16_t entry = 0;         // the entry shown (0-7), or -1 for the angle fields
  int16_t stdCount = 0;      // standards in item 21's menu
  int16_t stdInds[256] = {}; // their attribute indices, in menu order
  bool saved = false;        // kind 9 saved for Cancel
  bool changed = false;      // the formats changed in a way that shows
  bool failed = false;       // the attribute store failed
};

// The entry item 34 shows for its value (1 entry 0, 2 the angle fields (-1), v entry v - 2), and back.
int16_t DimEntryOfItem(int16_t value);
int16_t DimItemOfEntry(int16_t entry);

// The entry the page opens on for the current tool (a base tool code): windows and doors the opening
// sizes (5), level dimensions 3, elevation dimensions 4, angle dimensions the angle fields (-1), fills
// the area format (7), any other tool the linear dimensions (0).
int16_t DimEntryOfTool(int16_t tool);
// The value the sample (item 41) formats: its digits stay alike for every count of decimals, and
// centimetres (unit 2) and millimetres (unit 3) show it as small as metres would.
double DimSampleValue(int16_t decimals, int16_t unit);

// Set-up: true on failure. The page's items are loaded and hidden.
bool SetupDimFormatsPage(DimFormatsPage* page);
// The page loop: returns the item that ended it (OK, Cancel or the page pop-up).
int16_t DimStandardsPage(DimFormatsPage* page);
// Commit on OK (1), restore the standards on any other final item.
void ApplyDimFormatsPage(int16_t finalItem, DimFormatsPage* page);
// Reads the items of the entry shown into the working copy.
void ReadDimEntryItems(DimFormatsPage* page);
