/*
 * Turns the element and memo numbers stored in old plans into indexes of the joined tables. Each
 * story block numbers its records from 1, so once a block is appended, FixOldStoryRefs adds the
 * counts held in the snapshot to the links of the new records and then renews the snapshot for the
 * next block. SnapElemCounts must therefore run before the blocks are read. FixOldDraftRefs works
 * on the whole tables and handles links that depend on a record's story, and FixOldMemoRefs adds
 * the base of each memo list.
 */
#include "planfile/old_ref_passes.h"

#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/memory.h"
#include "database/table_reads.h"

namespace {

// Element counts from before the block being fixed; they mean something only while gHaveSnap is
// true.
std::vector<int32_t> gSnap;
bool gHaveSnap = false;
// Memo count before each old list was added; 0 means there is nothing to add.
int32_t gBases[kOldMemoBases] = {};

constexpr int32_t kPassABelow = 4176;
constexpr int32_t kPassBBelow = 4480;
constexpr int32_t kPassCUpTo = 4500;

int32_t Rd32(const ElemHead* rec, int off) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(rec) + off, 4);
  return v;
}
void Wr32(ElemHead* rec, int off, int32_t v) { std::memcpy(reinterpret_cast<char*>(rec) + off, &v, 4); }
uint8_t Rd8(const ElemHead* rec, int off) { return static_cast<uint8_t>(reinterpret_cast<const char*>(rec)[off]); }

// Adds in 64 bits, and a result outside the 32-bit range becomes 0, so a damaged link cannot wrap
// round to some other index.
int32_t Sum(int32_t a, int64_t b) {
  const int64_t s = int64_t{a} + b;
  return s < INT32_MIN || s > INT32_MAX ? 0 : static_cast<int32_t>(s);
}
// Adds n to the field, always or only when it is positive.
void Add(ElemHead* rec, int off, int64_t n, bool onlyPositive) {
  const int32_t v = Rd32(rec, off);
  // With onlyPositive, 0 and negative values stay as read; without it even a 0 is shifted, so that
  // form is for fields that always hold a link.
  if (onlyPositive && v <= 0) return;
  Wr32(rec, off, Sum(v, n));
}

// Runs fn over the records of type the block added (index above the snapshot's count).
template <typename Fn>
void ForBlock(int16_t type, Fn fn) {
  const int32_t n = CountOf(type);
  // With 40 records in the snapshot and 55 now, fn sees records 41 to 55.
  for (int32_t i = SnapCount(type) + 1; i <= n; ++i) fn(GetElemRec(type, i));
}

// A positive link names a record of the same type, a negative one is minus a wall index, and 0 is
// no link. With 5 windows and 10 walls before the block, 3 becomes 8 and -2 becomes -12.
void OwnerLink(ElemHead* r, int off, int32_t sameType, int32_t walls) {
  const int32_t link = Rd32(r, off);
  if (link > 0) Wr32(r, off, Sum(link, sameType));
  else if (link < 0) Wr32(r, off, Sum(link, -int64_t{walls}));
}

void PassA() {
  const int32_t cNode = SnapCount(kNodeType), cWall = SnapCount(kWallType), cWind = SnapCount(kWindType),
                cDoor = SnapCount(kDoorType), cGable = SnapCount(kGableType), cSymb = SnapCount(kSymbType);
  ForBlock(kWallType, [&](ElemHead* r) {
    Add(r, 120, cNode, false);
    Add(r, 124, cNode, false);
    Add(r, 128, cWall, true);
    Add(r, 132, cWall, true);
    Add(r, 136, cWind, true);
    Add(r, 140, cDoor, true);
    Add(r, 144, cGable, true);
  });
  // Window and door records keep these links at the same offsets, so one body serves both.
  for (int16_t type : {kWindType, kDoorType}) {
    const int32_t same = type == kWindType ? cWind : cDoor;
    ForBlock(type, [&](ElemHead* r) {
      OwnerLink(r, 84, same, cWall);
      Add(r, 88, same, true);
    });
  }
  ForBlock(kGableType, [&](ElemHead* r) {
    OwnerLink(r, 48, cGable, cWall);
    Add(r, 52, cGable, true);
  });
  // Byte 176 tells whether the link at 80 is a window or a door.
  ForBlock(kWinDimType, [&](ElemHead* r) { Add(r, 80, Rd8(r, 176) != 0 ? cWind : cDoor, false); });
  ForBlock(kDimElemType, [&](ElemHead* r) {
    // The kind byte picks the table that the link at 108 points into. -1 marks kinds not handled
    // here, since 0 is a valid count; FixOldDraftRefs handles some of the others at the same
    // offset.
    int32_t c = -1;
    switch (Rd8(r, 104)) {
      case 1: case 2: case 3: c = cWall; break;
      case 5: c = cWind; break;
      case 8: c = cDoor; break;
      case 10: c = cSymb; break;
      default: break;
    }
    if (c >= 0) Add(r, 108, c, true);
  });
}

void PassB(int16_t story) {
  const int32_t cNote = SnapCount(kNoteType), cDimElem = SnapCount(kDimElemType), cLevDim = SnapCount(kLevDimType),
                cDim = SnapCount(kDimType);
  ForBlock(kNoteType, [&](ElemHead* r) {
    const uint8_t kind = Rd8(r, 147);
    // Kinds 2 to 4 are left for FixOldDraftRefs; shifting them here too would move them twice.
    if (kind == 0) Add(r, 116, cDimElem, false);
    else if (kind == 1) Add(r, 116, cLevDim, false);
    // Four types get the story of the block just read: notes, level dimensions, dimensions and
    // dimension elements.
    r->story = story;
  });
  ForBlock(kLevDimType, [&](ElemHead* r) {
    Add(r, 84, cNote, true);
    Add(r, 88, cNote, true);
    r->story = story;
  });
  ForBlock(kDimType, [&](ElemHead* r) {
    Add(r, 104, cDimElem, false);
    r->story = story;
  });
  ForBlock(kDimElemType, [&](ElemHead* r) {
    Add(r, 80, cDim, false);
    for (int off : {92, 96, 100}) Add(r, off, cDimElem, true);
    Add(r, 84, cNote, true);
    Add(r, 88, cNote, true);
    r->story = story;
  });
  ForBlock(kElDimType, [&](ElemHead* r) { Add(r, 80, cNote, true); });
  ForBlock(kWinDimType, [&](ElemHead* r) {
    for (int off : {84, 88, 92, 96}) Add(r, off, cNote, true);
  });
  ForBlock(kHatchType, [&](ElemHead* r) { Add(r, 160, cNote, true); });
}

void PassC() {
  const int32_t cArrow = SnapCount(kArrowType);
  ForBlock(kLineType, [&](ElemHead* r) { Add(r, 96, cArrow, true); });
  ForBlock(kArcType, [&](ElemHead* r) { Add(r, 184, cArrow, true); });
}

}  // namespace

void SnapElemCounts() {
  gSnap.assign(static_cast<size_t>(kElemCountWords), 0);
  std::memcpy(gSnap.data(), ElemCounts(), sizeof(int32_t) * kElemCountWords);
  gHaveSnap = true;
}

void RefreshElemCounts() {
  if (!gHaveSnap) return;
  std::memcpy(gSnap.data(), ElemCounts(), sizeof(int32_t) * kElemCountWords);
}

void DropElemCounts() {
  gSnap.clear();
  gHaveSnap = false;
}

bool HasElemCountSnap() { return gHaveSnap; }

int32_t SnapCount(int16_t typeCode) {
  const ElemTableInfo* info = GetElemTableInfo(typeCode);
  // Without a snapshot, or for an unknown type, the count is 0.
  if (!gHaveSnap || info == nullptr) return 0;
  return gSnap[static_cast<size_t>(info->countWord)];
}

void FixOldStoryRefs(int32_t version, bool firstBlock, int16_t storyRead) {
  // The first block's numbers are kept as read. Version 4170 takes all three passes, 4300 takes B
  // and C, and 4500 only C.
  if (!firstBlock && gHaveSnap) {
    PushCursor(0);
    if (version < kPassABelow) PassA();
    if (version < kPassBBelow) PassB(storyRead);
    if (version <= kPassCUpTo) PassC();
    PopCursor();
  }
  // This must follow the passes, which need the counts from before the block, and it also runs
  // after the first block so that the second one is shifted.
  RefreshElemCounts();
}

// Follows the owner links from gable to gable until a negative one names the wall: gable 3 linked
// to 5, and 5 holding -7, gives wall 7. No owner or an index outside its table gives 0.
int32_t GetGableWall(int32_t gable) {
  const int32_t gables = CountOf(kGableType), walls = CountOf(kWallType);
  int32_t link = gable;
  // A chain longer than the table loops: it reaches no wall.
  for (int32_t steps = 0; steps <= gables; ++steps) {
    if (link < 1 || link > gables) return 0;
    const int32_t next = Rd32(GetElemRec(kGableType, link), 48);
    // INT32_MIN is ruled out first because it cannot be negated.
    if (next <= 0) return next != INT32_MIN && -next <= walls ? -next : 0;
    link = next;
  }
  return 0;
}

bool FixOldDraftRefs(int16_t bottom, int16_t top) {
  if (top < bottom) return true;
  const size_t stories = static_cast<size_t>(top - bottom + 1);
  const int16_t types[] = {kElDimType, kWinDimType, kHatchType, kLineType, kArcType, kCircType, kHotType};
  constexpr size_t kTypes = sizeof types / sizeof types[0];
  // One table per type: for each story, the index before its first record.
  tb::Handle tables[kTypes] = {};
  bool made = true;
  for (size_t t = 0; t < kTypes && made; ++t) made = NewHandleClearErr(&tables[t], static_cast<int32_t>(stories * 4)) == 0;
  if (!made) {
    for (tb::Handle& h : tables) KillHandle(&h);
    // No record has been changed yet when this fails.
    return false;
  }
  // The type must be one of types, or the search would not end. The handle is dereferenced anew on
  // each call, so no pointer is kept across other calls.
  auto slot = [&](int16_t type) -> int32_t* {
    size_t t = 0;
    while (types[t] != type) ++t;
    return reinterpret_cast<int32_t*>(*tables[t]);
  };
  for (size_t t = 0; t < kTypes; ++t) {
    // Relies on the records of a story standing together. With bottom 0 and stories 0, 0, 0, 1, 1,
    // record 4 opens story 1 and its entry is 3, so link 2 of that story becomes 5. Starting at
    // bottom is right because that story's entry is already 0.
    int16_t running = bottom;
    const int32_t n = CountOf(types[t]);
    for (int32_t i = 1; i <= n; ++i) {
      const int16_t s = GetElemRec(types[t], i)->story;
      if (s == running) continue;
      running = s;
      if (s >= bottom && s <= top) slot(types[t])[s - bottom] = i - 1;
    }
  }
  // The entry of a record's story; the record is left as read when its story is outside the range.
  auto entry = [&](int16_t type, int16_t story, int32_t* out) {
    if (story < bottom || story > top) return false;
    *out = slot(type)[story - bottom];
    return true;
  };
  // Windows and doors take the story of their wall first, because the loop after the gables uses
  // that story to choose the entry to add. Without a wall they keep their own.
  for (int16_t type : {kWindType, kDoorType}) {
    const int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t wall = type == kWindType ? GetWindWall(i) : GetDoorWall(i);
      if (wall > 0) GetElemRec(type, i)->story = GetElemRec(kWallType, wall)->story;
    }
  }
  for (int32_t i = 1, n = CountOf(kGableType); i <= n; ++i) {
    const int32_t wall = GetGableWall(i);
    if (wall > 0) GetElemRec(kGableType, i)->story = GetElemRec(kWallType, wall)->story;
  }
  for (int16_t type : {kWindType, kDoorType}) {
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      ElemHead* r = GetElemRec(type, i);
      int32_t e = 0;
      if (entry(kWinDimType, r->story, &e)) Add(r, 92, e, true);
    }
  }
  for (int32_t i = 1, n = CountOf(kLabelType); i <= n; ++i) {
    ElemHead* r = GetElemRec(kLabelType, i);
    int32_t e = 0;
    // Only labels with 18 in byte 147 hold a hatch index at 116.
    if (Rd8(r, 147) == 18 && entry(kHatchType, r->story, &e)) Add(r, 116, e, false);
  }
  for (int32_t i = 1, n = CountOf(kNoteType); i <= n; ++i) {
    ElemHead* r = GetElemRec(kNoteType, i);
    const uint8_t kind = Rd8(r, 147);
    // These are the note kinds that PassB leaves alone; type 0 means no change.
    const int16_t type = kind == 2 ? kElDimType : kind == 3 ? kHatchType : kind == 4 ? kWinDimType : 0;
    int32_t e = 0;
    if (type != 0 && entry(type, r->story, &e)) Add(r, 116, e, false);
  }
  for (int32_t i = 1, n = CountOf(kDimElemType); i <= n; ++i) {
    ElemHead* r = GetElemRec(kDimElemType, i);
    int16_t type = 0;
    // Complements the kinds in PassA: these links at 108 count from the start of the record's own
    // story.
    switch (Rd8(r, 104)) {
      case 22: type = kHatchType; break;
      case 25: type = kLineType; break;
      case 27: type = kArcType; break;
      case 29: type = kCircType; break;
      case 32: type = kHotType; break;
      default: break;
    }
    int32_t e = 0;
    if (type != 0 && entry(type, r->story, &e)) Add(r, 108, e, true);
  }
  for (tb::Handle& h : tables) KillHandle(&h);
  return true;
}

void SetOldMemoBase(OldMemoBase which, int32_t base) { gBases[which] = base; }
int32_t OldMemoBaseOf(OldMemoBase which) { return gBases[which]; }
void ResetOldMemoBases() {
  for (int32_t& b : gBases) b = 0;
}

void FixOldMemoRefs() {
  struct Field {
    int16_t type;
    int off;
    OldMemoBase base;
    bool onlyPositive;
  };
  static const Field fields[] = {
      {kCeilType, 128, kPolyBase, false},  {kNewRoofType, 176, kPolyBase, false}, {kHatchType, 96, kPolyBase, false},
      {kWordType, 120, kTextBase, false},  {kWindType, 72, kParamBase, true},     {kDoorType, 72, kParamBase, true},
      {kSymbType, 120, kParamBase, true},  {kLightType, 120, kParamBase, true},   {kOldRoofType, 196, kNetBase, false},
      {kPictObjType, 96, kPictBase, false},
  };
  for (const Field& f : fields) {
    const int32_t base = gBases[f.base];
    // With base 200, list number 3 becomes memo index 203. The bases are not cleared here, so a
    // second call would add them again.
    if (base == 0) continue;
    for (int32_t i = 1, n = CountOf(f.type); i <= n; ++i) Add(GetElemRec(f.type, i), f.off, base, f.onlyPositive);
  }
}
