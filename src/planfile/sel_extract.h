// Extracting the selected elements of the plan into an element database of their own, with every
// record they need to stand alone: the openings of selected walls with their window dimensions, the
// gables of walls and columns, the points and texts of dimensions, the labels of selected elements,
// the arrows of lines and arcs, and the record-heap blocks all of these name. What is taken is
// renumbered from 1 and every cross-reference rewritten (the compaction of the element tables does
// that), nodes no extracted wall uses are dropped.
//
// The extraction is made on a whole-database image of the plan: while it is current the plan's own
// tables, heap, stories and attributes wait in the image, and EndSelExtraction swaps them back
// unchanged, whatever was done to the extraction meanwhile. The selection list and the undo log of
// the plan are set aside for that time.
#pragma once

#include <cstdint>
#include <vector>

#include "database/element_tables.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"

struct SelExtraction {
  int32_t image = 0;      // the plan, parked; 0 while no extraction is current
  SelListRec selList{};
  UndoLogRec undo{};
  StoryInfo stories{};
};

// The selected flags (CurSelFlags, filled by the caller) with the records the selected ones depend
// on: one byte per record of every table (index 1 .. count), 1 when the record is extracted. Only
// live records are taken. With followLabels the labels of extracted elements come along; without,
// only selected labels do (and the extracted elements lose their links to the others).
struct ExtractMarks {
  std::vector<uint8_t> keep[kLastElemType - kFirstElemType + 1];
  bool Kept(ElemTypeCode type, int32_t ind) const;
  void Set(ElemTypeCode type, int32_t ind, bool on);
};
void MarkDependents(ExtractMarks* marks, bool followLabels);

// Makes the extraction of the selected elements current. singleStory: the copy covers the current
// story alone (the story list is cut to it and the story above it). False, with the plan current and
// unchanged, when memory ran short.
bool BeginSelExtraction(SelExtraction* state, bool singleStory, bool followLabels = true);
// Puts the plan back exactly as it was and drops the extraction.
void EndSelExtraction(SelExtraction* state);
