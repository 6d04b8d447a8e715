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
// Sizes the marks from the current counts, all cleared; DisposeExtractFlags releases them.
void AllocExtractFlags(ExtractMarks* marks);
void DisposeExtractFlags(ExtractMarks* marks);
void MarkDependents(ExtractMarks* marks, bool followLabels);
// Keeps exactly the nodes that an extracted wall names.
void PruneUnusedNodes(ExtractMarks* marks);
// On the database in use: drops every record the marks do not keep and compacts the rest, which
// renumbers them from 1 and rewrites every cross-reference. False when the compaction failed.
bool CopyMarkedOrDrop(const ExtractMarks& marks);

// The two drivers. Each makes the extraction of the selected elements current, the plan parked in
// the state, and gives false, with the plan current and unchanged, when memory ran short.
// ExtractSelection (the selection copy): the labels of extracted elements come along; singleStory:
// the copy covers the current story alone (the story list is cut to it and the story above it).
bool ExtractSelection(SelExtraction* state, bool singleStory);
// ExtractMarked (the story copy): only the marked labels come along; the story list stays whole.
bool ExtractMarked(SelExtraction* state);
// Puts the plan back exactly as it was and drops the extraction.
void EndSelExtraction(SelExtraction* state);
