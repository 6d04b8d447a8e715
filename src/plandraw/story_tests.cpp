/*
 * Answers two questions for a plan drawer: does an element show on a given story, and does its
 * extent reach the visible model area. The story tests check the index against the element table
 * first, then compare stories or read show flags at a byte offset into the record; a label passes
 * the question on to its owner. The view tests build a box in model units, scaling paper sizes by
 * the current plan scale, and compare it with the current view box.
 */
#include "plandraw/story_tests.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "geom/wall_geometry.h"

namespace {

// Record numbers start at 1, so a link of 0 fails here like one past the end, and callers may pass
// stored links before checking them.
bool InTable(ElemTypeCode type, int32_t index) { return index >= 1 && index <= GetElemCount(type, nullptr, false); }

// Own story, or one of the three show flags at offset (all stories), offset+1 (one story up: the
// element's story is s - 1), offset+2 (one story down: the element's story is s + 1).
bool OnStoryByFlags(ElemTypeCode type, int32_t index, int16_t story, int32_t offset) {
  if (!InTable(type, index)) return false;
  const auto* rec = reinterpret_cast<const uint8_t*>(GetElemRec(type, index));
  const int32_t own = reinterpret_cast<const ElemHead*>(rec)->story;
  if (own == story) return true;
  if (rec[offset] != 0) return true;
  // With story 3, an element on story 2 passes when this flag is set; on story 4 the same element
  // fails, since the flag reaches one story.
  if (rec[offset + 1] != 0 && own == story - 1) return true;
  if (rec[offset + 2] != 0 && own == story + 1) return true;
  return false;
}

// Looks at the home story alone, without show flags.
bool StoryOf(ElemTypeCode type, int32_t index, int16_t story) {
  return InTable(type, index) && GetElemRec(type, index)->story == story;
}

// The zoom rectangle of the view and the paper-millimetre length of the plan scale.
Box ViewBox() { return GetVisibleModelBox(); }
double MMLength() { return CurDrawScale().factor; }

// Meets accepts boxes that share just an edge, whereas OverlapsStrictly refuses them.
bool Meets(const Box& a, const Box& b) { return !IsBoxOutside(&a, &b); }
bool OverlapsStrictly(const Box& a, const Box& b) {
  return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

}  // namespace

bool IsLibElemOnStory(int32_t index, int16_t kind, int16_t story) {
  const ElemTypeCode type = kind == 4 ? kLightType : kind == 5 ? kVirtSyType : kind == 6 ? kRoomType : kSymbType;
  // One offset serves the four library kinds, so their records must keep the three flags at the
  // same place.
  return OnStoryByFlags(type, index, story, 130);
}
bool IsCeilOnStory(int32_t index, int16_t story) { return OnStoryByFlags(kCeilType, index, story, 178); }
bool IsOldRoofOnStory(int32_t index, int16_t story) { return OnStoryByFlags(kOldRoofType, index, story, 112); }
bool IsNewRoofOnStory(int32_t index, int16_t story) { return OnStoryByFlags(kNewRoofType, index, story, 112); }

bool IsLabelOnStory(int32_t labelIndex, int16_t story) {
  if (!InTable(kLabelType, labelIndex)) return false;
  const auto* label = reinterpret_cast<const Label*>(GetElemRec(kLabelType, labelIndex));
  const int32_t owner = label->owner;
  const ElemTypeCode ownerType = static_cast<ElemTypeCode>(label->ownerKind);
  switch (ownerType) {
    case kWallType:
    case kColuType:
    case kWall2Type: return StoryOf(ownerType, owner, story);
    case kWindType:
    case kDoorType: {
      // The opening itself is checked before its wall is looked up; StoryOf then checks the wall
      // number.
      if (!InTable(ownerType, owner)) return false;
      const int32_t wall = ownerType == kWindType ? GetWindWall(owner) : GetDoorWall(owner);
      return StoryOf(kWallType, wall, story);
    }
    case kSymbType: return IsLibElemOnStory(owner, 3, story);
    case kLightType: return IsLibElemOnStory(owner, 4, story);
    case kCeilType: return IsCeilOnStory(owner, story);
    case kOldRoofType: return IsOldRoofOnStory(owner, story);
    case kNewRoofType: return IsNewRoofOnStory(owner, story);
    default: return label->head.story == story;
  }
}

bool IsBoxOutside(const Box* a, const Box* b) {
  // A null box counts as outside, so a drawer that skips on true skips it.
  if (a == nullptr || b == nullptr) return true;
  return a->xMax < b->xMin || b->xMax < a->xMin || a->yMax < b->yMin || b->yMax < a->yMin;
}

bool IsSymbBoxInView(const ElemHead* symb, const Box* box) {
  if (symb == nullptr || box == nullptr) return false;
  Box cached{};
  // The box sits 64 bytes into the record. The type is not checked, so the caller must pass a
  // record with that layout.
  std::memcpy(&cached, reinterpret_cast<const char*>(symb) + 64, sizeof cached);
  return Meets(cached, *box);
}

bool IsDimInView(int32_t dimElemIndex, double d) {
  if (!InTable(kDimElemType, dimElemIndex)) return false;
  const int32_t count = GetElemCount(kDimElemType, nullptr, false);
  const auto* first = reinterpret_cast<const DimElem*>(GetElemRec(kDimElemType, dimElemIndex));
  const DimElem* last = first;
  // The links come from the plan: at most one step per record, and only to records of the table.
  for (int32_t steps = 0; steps < count; ++steps) {
    // A link of 0 ends the chain. If the links run in a circle, the step limit ends it instead.
    const int32_t next = last->nextLink;
    if (!InTable(kDimElemType, next)) break;
    last = reinterpret_cast<const DimElem*>(GetElemRec(kDimElemType, next));
  }
  const Box b{std::min(first->pt.x, last->pt.x) - d, std::min(first->pt.y, last->pt.y) - d,
              std::max(first->pt.x, last->pt.x) + d, std::max(first->pt.y, last->pt.y) + d};
  return OverlapsStrictly(b, ViewBox());
}

namespace {

bool SquareOutOfView(const Coord& pt, double half) {
  const Box b{pt.x - half, pt.y - half, pt.x + half, pt.y + half};
  return !Meets(b, ViewBox());
}

}  // namespace

bool IsLevDimOutOfView(int32_t levDimIndex) {
  if (!InTable(kLevDimType, levDimIndex)) return true;
  const auto* rec = reinterpret_cast<const LevDim*>(GetElemRec(kLevDimType, levDimIndex));
  // The half side is a paper size in model units: marker size 3 at factor 0.05 gives 2 * 3 * 0.05
  // = 0.3.
  return SquareOutOfView(rec->pt, 2.0 * rec->markerSize * MMLength());
}

bool IsElDimOutOfView(int32_t elDimIndex) {
  if (!InTable(kElDimType, elDimIndex)) return true;
  const auto* rec = reinterpret_cast<const ElDim*>(GetElemRec(kElDimType, elDimIndex));
  return SquareOutOfView(rec->pt, 4.0 * rec->markerSize * MMLength());
}

bool IsNoteInView(int32_t noteIndex) {
  if (noteIndex <= 0 || !InTable(kNoteType, noteIndex)) return false;
  const auto* note = reinterpret_cast<const Note*>(GetElemRec(kNoteType, noteIndex));
  const double k = MMLength();
  const double len = static_cast<double>(note->width) * k;
  const Coord end{note->pos.x + len * std::cos(note->angle), note->pos.y + len * std::sin(note->angle)};
  // Growing by the text size on every side covers the height whatever the angle. Position (0, 0),
  // width 40, size 3, angle 0 and factor 0.05 give x -0.15..2.15 and y -0.15..0.15.
  const double grow = static_cast<double>(note->size) * k;
  const Box b{std::min(note->pos.x, end.x) - grow, std::min(note->pos.y, end.y) - grow,
              std::max(note->pos.x, end.x) + grow, std::max(note->pos.y, end.y) + grow};
  return Meets(b, ViewBox());
}

bool IsCoordsInView(int32_t count, const Coord* coords) {
  if (count <= 0 || coords == nullptr) return false;
  Box b{coords[0].x, coords[0].y, coords[0].x, coords[0].y};
  for (int32_t i = 1; i < count; ++i) {
    b.xMin = std::min(b.xMin, coords[i].x);
    b.yMin = std::min(b.yMin, coords[i].y);
    b.xMax = std::max(b.xMax, coords[i].x);
    b.yMax = std::max(b.yMax, coords[i].y);
  }
  // A flat box still passes inside the view: y 5..5 against 0..10 holds because 5 < 10 and 0 < 5.
  // Points lying along the view's edge fail.
  return OverlapsStrictly(b, ViewBox());
}
