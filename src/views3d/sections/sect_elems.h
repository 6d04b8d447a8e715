// The generated drawing of a section window: the Line and Hatch elements a rebuild makes from the
// model, each tagged with the unique id of the plan element whose body it shows (its source: a
// line's word at +104, a fill's word at +172; a fill counts as generated only with state 1), and the
// virtual symbols that stand for a source (their vsElemInd). Before a rebuild every generated
// element is marked and freed, dimension points on them detached; after it, a frozen section's
// lines and fills are gathered into one new group per source. Tables left with only free records
// are trimmed. Everything works on the database of the current window context.
//
// The marks are the per-type flag arrays of the current selection flags (database/selection.h) of
// Hot, Line, Hatch, VirtSy and Group, allocated cleared by AllocSectFlags and disposed by
// FreeSectFlags (the arrays that were there before are put back).
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// 0, or -108 when an array could not be had (then none is allocated).
int16_t AllocSectFlags();
void FreeSectFlags();

// Marks every live VirtSy and Line with a source id and every Hatch of state 1 with one; a table
// whose mark array is missing is skipped.
void MarkGeneratedElems();
// Frees the marked Hatch, Line and VirtSy records, clears the marked Hot records, and detaches (index
// 0) every dimension point that sits on a marked fill, line or virtual symbol.
void FreeMarkedElems();
// The window's dimensions after its generated drawing went: every live dimension chain taken off the
// window, the linear chains of story id evaluated again (their points follow the elements they sit
// on; points on freed elements were detached), and drawn anew. The erase and immediate modes are as
// before afterwards.
void RefreshSectDims(int16_t id);

// During SectElemsToVirtSy the generated lines and fills are indexed by source once, so that
// CollectSourceImage and FreeMarkedElems touch only the current source's elements (the dimension
// points on freed elements are detached when the conversion ends); called on their own they walk the
// tables.
//
// The walk over the generated elements by source: stage 3 the lines (0 and 1 start there), 6 the
// fills. The next source id after *index (index left on it), 0 when none is left (stage 6 then).
uint32_t NextSourceId(int16_t* stage, int32_t* index);
// Moves *index over the generated elements of id (and over elements that are not generated), to one
// before the next other source's.
void SkipSourceElems(int16_t* stage, int32_t* index, uint32_t id);

// The map from a source's group id to the new group made for it in the section window; room for 100
// entries, grown by 100. -108 when it cannot be had.
int16_t NewGroupMap();
void DisposeGroupMap();
int32_t GroupMapRoom();
// The new group of sourceGroup (a new Group record with id *highest + 1 the first time); 0 without
// a map or when the group cannot be made.
int32_t MapSectGroup(int32_t sourceGroup, int32_t* highest);
// Frozen sections: every live ungrouped fill and line with a source id joins the one new group of
// its source (only while groups are in force).
void GroupSectElems();
// The count of the Hot, Hatch, Line and VirtSy tables becomes 0 when all their records are free.
void TrimEmptyTables();

// ---- Virtual symbols: one per source element ----

// Marks the generated lines from start (stage 6: none, the fills from start) and the generated fills
// of source id, and makes *image (disposed first; nil when nothing was marked) the 2D symbol data of
// the marked lines and fills. 0, or the error of the image (then *image is nil).
int16_t CollectSourceImage(int16_t stage, int32_t start, uint32_t id, tb::Handle* image);
// The image's reference points (hotspots on its box, with option at its corners too) added, and the
// image moved so that the lower-left corner of its box is the origin; *offset is minus that corner.
// *usable: the image has a box. 0 or the error of the hotspots.
int16_t PrepareSectImage(tb::Handle image, bool option, Coord* offset, bool* usable);
// A new virtual symbol (kind 5) standing for floor-plan element index of type (a model element:
// types 10-17, 42, 45) with the image as its symbol image (handed over to a memo block), placed at
// minus offset, in the source's state, layer (a door's or window's: its wall's), material (the
// source's first one) and top group mapped to a new group of the window. 0, or -1 when the source, the record or the memo cannot be had.
int16_t NewSectVirtSy(tb::Handle* image, ElemTypeCode type, int32_t index, Coord offset, int32_t* highest);
// Frees the marked elements (the source's lines and fills), then NewSectVirtSy.
int16_t ReplaceByVirtSy(tb::Handle* image, ElemTypeCode type, int32_t index, Coord offset, int32_t* highest);
// Every source element found in the floor plan whose generated lines and fills make a usable image
// is replaced by one virtual symbol with that image; the others' lines and fills stay. A failure
// stops after the current source with an alert (the converted ones stay converted).
void SectElemsToVirtSy();
