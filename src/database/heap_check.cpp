#include "database/heap_check.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/db_check.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/memo_layouts.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/table_reads.h"
#include "geom/points_boxes.h"
#include "database/plan_read_state.h"

namespace {

constexpr int32_t kMaxContours = 10000;
constexpr int32_t kMaxTextLines = 1000;

int32_t RdI32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void WrI32(char* p, int32_t v) { std::memcpy(p, &v, 4); }
void WrU16(char* p, uint16_t v) { std::memcpy(p, &v, 2); }


template <typename T>
T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

// The largest block a kind may have, in bytes (the whole block).
int32_t KindSizeLimit(uint8_t kind) {
  switch (kind) {
    case kMemoPoly: return 1065000;
    case kMemoText: return 40000;
    case kMemoAddPar: return 19456;
    case kMemoNet: return 10000;
    case kMemoPict: return 16700000;
    default: return 1000000;
  }
}

// An array of count elements of elemSize bytes at offs lies after the kind header, aligned, and
// whole inside a payload of paySize bytes.
bool ArrayInPayload(int32_t paySize, int32_t headSize, int32_t offs, int64_t count, int32_t elemSize,
                    int32_t align) {
  return count >= 0 && offs >= headSize && offs % align == 0 &&
         count * elemSize <= static_cast<int64_t>(paySize) - offs;
}

// The contents of a POLY block: every array inside the block, contours of at least 3 points that
// end exactly at the point count. An unclosed contour gets its first point replaced by its last one,
// and the block's check word is recomputed.
bool CheckPolyContents(char* block, int32_t blockSize) {
  char* pay = block + kMemoBlockHeadSize;
  const int32_t paySize = blockSize - kMemoBlockHeadSize;
  if (paySize < static_cast<int32_t>(sizeof(PolyMemoHead))) return false;
  PolyMemoHead h;
  std::memcpy(&h, pay, sizeof h);
  if (h.nContours > kMaxContours || h.nContours < 0 || h.nPoints < 0) return false;
  const int32_t hs = sizeof(PolyMemoHead);
  if (!ArrayInPayload(paySize, hs, h.coordOffs, int64_t{h.nPoints} + 1, 16, 8) ||
      !ArrayInPayload(paySize, hs, h.endOffs, int64_t{h.nContours} + 1, 4, 4) ||
      !ArrayInPayload(paySize, hs, h.arcOffs, h.nArcs, 16, 8)) {
    return false;
  }
  const char* ends = pay + h.endOffs;
  if (RdI32(ends) != 0) return false;
  for (int32_t c = 1; c <= h.nContours; ++c) {
    if (int64_t{RdI32(ends + 4 * c)} - RdI32(ends + 4 * (c - 1)) < 3) return false;
  }
  if (RdI32(ends + 4 * h.nContours) != h.nPoints) return false;
  bool fixed = false;
  char* coords = pay + h.coordOffs;
  for (int32_t c = 1; c <= h.nContours; ++c) {
    char* first = coords + 16 * (int64_t{RdI32(ends + 4 * (c - 1))} + 1);
    const char* last = coords + 16 * int64_t{RdI32(ends + 4 * c)};
    Coord a, b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, last, sizeof b);
    if (!EqualCoord(&a, &b)) {
      std::memcpy(first, &b, sizeof b);
      fixed = true;
    }
  }
  if (fixed) WrU16(block + 10, CalcMemoCheckSum(block));
  return true;
}

// The contents of a TEXT block: at most 1000 lines whose starts rise strictly from 0 or more to the
// text length, all inside the block.
bool CheckTextContents(const char* block, int32_t blockSize) {
  const char* pay = block + kMemoBlockHeadSize;
  const int32_t paySize = blockSize - kMemoBlockHeadSize;
  if (paySize < static_cast<int32_t>(sizeof(TextMemoHead))) return false;
  TextMemoHead h;
  std::memcpy(&h, pay, sizeof h);
  if (h.nLines > kMaxTextLines || h.nLines < 0) return false;
  const int32_t hs = sizeof(TextMemoHead);
  if (!ArrayInPayload(paySize, hs, h.startOffs, int64_t{h.nLines} + 1, 2, 2) ||
      !ArrayInPayload(paySize, hs, h.textOffs, h.textLen, 1, 1)) {
    return false;
  }
  const char* starts = pay + h.startOffs;
  int16_t prev;
  std::memcpy(&prev, starts, 2);
  if (prev < 0) return false;
  for (int32_t i = 1; i <= h.nLines; ++i) {
    int16_t s;
    std::memcpy(&s, starts + 2 * i, 2);
    if (s <= prev) return false;
    prev = s;
  }
  return prev == h.textLen;
}

bool CheckBlockContents(char* block, int32_t blockSize) {
  switch (static_cast<uint8_t>(block[8])) {
    case kMemoPoly: return CheckPolyContents(block, blockSize);
    case kMemoText: return CheckTextContents(block, blockSize);
    default: return true;
  }
}

// The index handle holds at least count + 1 entries; missing ones are added free (-1).
bool EnsureIndexEntries(int32_t count) {
  tb::Handle index = MemoIndexHdl();
  const int64_t need = (int64_t{count} + 1) * 4;
  if (need > INT32_MAX) return false;
  if (index == nullptr) {
    index = NewHdl(static_cast<int32_t>(need));
    if (index == nullptr) return false;
    ElemHdls()[kMemoIndexSlot] = index;
    for (int64_t i = 0; i <= count; ++i) WrI32(*index + 4 * i, -1);
    return true;
  }
  const int32_t had = *index == nullptr ? 0 : GetHdlSize(index);
  if (had >= need) return true;
  if (SetHdlSize(index, static_cast<int32_t>(need)) != need) return false;
  for (int64_t at = had / 4; at <= count; ++at) WrI32(*index + 4 * at, -1);
  return true;
}

// Step 1: the walk. Returns false when the marks cannot be had.
bool WalkAndRepairHeap(tb::Handle heap, int32_t count) {
  tb::Handle seen = NewHdlClear(count + 1);
  if (seen == nullptr) return false;
  const int32_t size = GetHdlSize(heap);
  char* p = *heap;
  int32_t at = kMemoHeapHeadSize;
  int32_t cut = -1;
  while (at < size) {
    // A block needs its owner and size; a size that is not a whole number of 8-byte units cannot
    // be stepped over, and a block that runs past the end cannot be kept.
    if (at > size - 8) {
      cut = at;
      break;
    }
    const int32_t owner = RdI32(p + at);
    const int32_t bs = RdI32(p + at + 4);
    if (bs < 8 || bs % 8 != 0 || bs > size - at) {
      cut = at;
      break;
    }
    if (owner != 0) {
      const int64_t m = owner < 0 ? -int64_t{owner} : owner;
      bool lose = m > count || (*seen)[m] != 0 || bs < kMemoBlockHeadSize;
      if (!lose) lose = bs > KindSizeLimit(static_cast<uint8_t>(p[at + 8]));
      // A deleted element's block is checked as well: a live record may still name it and would
      // then read its contents.
      if (!lose) lose = !CheckBlockContents(p + at, bs);
      if (lose) {
        WrI32(p + at, 0);
      } else {
        (*seen)[m] = 1;
      }
    }
    at += bs;
  }
  DisposeHdl(seen);
  if (cut >= 0) {
    SetHdlSize(heap, cut);  // shrinking keeps the block
    WrI32(*heap, cut);
  }
  return true;
}

// Step 2: the index rebuilt from the blocks. Returns false when the marks cannot be had.
bool RebuildIndexFromBlocks(tb::Handle heap, int32_t count) {
  tb::Handle marks = NewHdlClear(count + 1);
  if (marks == nullptr) return false;
  tb::Handle index = MemoIndexHdl();
  const int32_t size = GetHdlSize(heap);
  const char* p = *heap;
  for (int32_t at = kMemoHeapHeadSize; at <= size - 8;) {
    const int32_t bs = RdI32(p + at + 4);
    if (bs < 8 || bs % 8 != 0 || bs > size - at) break;
    const int32_t owner = RdI32(p + at);
    const int64_t m = owner < 0 ? -int64_t{owner} : owner;
    if (m != 0 && m <= count) {
      if (RdI32(*index + 4 * m) != at + kMemoBlockPrefix) WrI32(*index + 4 * m, at + kMemoBlockPrefix);
      (*marks)[m] = 1;
    }
    at += bs;
  }
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t entry = RdI32(*index + 4 * int64_t{i});
    const int64_t start = int64_t{entry} - kMemoBlockPrefix;
    bool ok = (*marks)[i] != 0 && start >= kMemoHeapHeadSize && start <= size - kMemoBlockHeadSize;
    if (ok) {
      const int32_t owner = RdI32(p + start);
      ok = (owner < 0 ? -int64_t{owner} : owner) == i;
    }
    if (!ok) WrI32(*index + 4 * int64_t{i}, -1);
  }
  FreeSlotHints()[kMemoCountWord] = 0;
  DisposeHdl(marks);
  return true;
}

int32_t MemoCount() { return MemoIndCount(); }

int32_t IndexEntry(int32_t r) {
  tb::Handle index = MemoIndexHdl();
  if (index == nullptr || *index == nullptr || r < 0 || (int64_t{r} + 1) * 4 > GetHdlSize(index)) return -1;
  return RdI32(*index + 4 * int64_t{r});
}

uint8_t TableEntry(tb::Handle table, int32_t r) {
  if (table == nullptr || *table == nullptr || r < 1 || r > MemoCount() || r >= GetHdlSize(table)) return 0;
  return static_cast<uint8_t>((*table)[r]);
}

// A reference is good for a kind when it names an index whose block is of that kind and unclaimed.
bool IsGoodRef(tb::Handle table, int32_t r, uint8_t kind) { return kind != 0 && TableEntry(table, r) == kind; }

// Only live records claim. A block still marked as a deleted element's becomes the claiming
// record's, so that the release of unclaimed blocks and compaction keep it.
bool Claim(tb::Handle table, int32_t r, uint8_t kind) {
  if (!IsGoodRef(table, r, kind)) return false;
  (*table)[r] = 0;
  char* k = GetMemoBlockAddr(r);
  if (k != nullptr && RdI32(k - kMemoBlockPrefix) < 0) WrI32(k - kMemoBlockPrefix, r);
  return true;
}

void Kill(ElemHead* rec, bool counted = true) {
  rec->state = 0;
  if (counted) ++PlanCheck().gCheckKillCount;
}

bool IsLive(const ElemHead* rec) { return rec->state > 0; }

// The point and contour counts of a POLY block that passed the walk.
void PolyCounts(int32_t ind, int32_t* points, int32_t* contours) {
  *points = GetPolyPointCount(ind);
  *contours = GetPolyContourCount(ind);
}

void CheckCeils(tb::Handle table, int16_t emptyFill) {
  const int32_t n = CountOf(kCeilType);
  for (int32_t i = 1; i <= n; ++i) {
    Ceil c = *Rec<Ceil>(kCeilType, i);
    if (!IsLive(&c.head)) continue;
    if (Claim(table, c.poly.poly, kMemoPoly)) {
      PolyCounts(c.poly.poly, &c.poly.pointCount, &c.poly.contourCount);
      if (emptyFill > 0) c.poly.fillOrComp = emptyFill;
    } else {
      Kill(&c.head);
    }
    PutCeilRec(i, &c);
  }
}

void CheckWall2Polys(tb::Handle table) {
  const int32_t n = CountOf(kWall2Type);
  for (int32_t i = 1; i <= n; ++i) {
    Wall2 w = *Rec<Wall2>(kWall2Type, i);
    if (!IsLive(&w.head)) continue;
    if (Claim(table, w.baseOutline.poly, kMemoPoly) && Claim(table, w.workOutline.poly, kMemoPoly)) {
      w.baseOutline.pointCount = GetPolyPointCount(w.baseOutline.poly);
      w.workOutline.pointCount = GetPolyPointCount(w.workOutline.poly);
      for (int32_t& conn : w.conn) {
        if (conn > 0 && !Claim(table, conn, kMemoConn)) conn = 0;
      }
    } else {
      Kill(&w.head);
    }
    PutWall2Rec(i, &w);
  }
}

void CheckNewRoofs(tb::Handle table, int16_t emptyFill) {
  const int32_t n = CountOf(kNewRoofType);
  for (int32_t i = 1; i <= n; ++i) {
    NewRoof r = *Rec<NewRoof>(kNewRoofType, i);
    if (!IsLive(&r.head)) continue;
    if (Claim(table, r.poly.poly, kMemoPoly)) {
      PolyCounts(r.poly.poly, &r.poly.pointCount, &r.poly.contourCount);
      if (emptyFill > 0) r.poly.fillOrComp = emptyFill;
      if (r.roofSide > 0) {
        if (!Claim(table, r.roofSide, kMemoRoofSide)) {
          r.roofSide = 0;
        } else if (GetRoofSideMemoData(r.roofSide) == nullptr ||
                   GetRoofSideMemoCount(r.roofSide) != r.poly.pointCount) {
          DisposeRoofSideMemo(r.roofSide);
          r.roofSide = 0;
        }
      }
      if (r.roofSide == 0 && r.rsv228[0] != 0 && r.rsv228[0] != 1) r.rsv228[0] = 0;
    } else {
      Kill(&r.head);
    }
    PutNewRoofRec(i, &r);
  }
}

void CheckOldRoofs(tb::Handle table) {
  const int32_t n = CountOf(kOldRoofType);
  for (int32_t i = 1; i <= n; ++i) {
    OldRoof r = *Rec<OldRoof>(kOldRoofType, i);
    if (!IsLive(&r.head)) continue;
    if (!Claim(table, r.pointBlock, kMemoNet)) Kill(&r.head);
    PutOldRoofRec(i, &r);
  }
}

void CheckRooms(tb::Handle table) {
  const int32_t n = CountOf(kRoomType);
  for (int32_t i = 1; i <= n; ++i) {
    Room r = *Rec<Room>(kRoomType, i);
    if (!IsLive(&r.head)) continue;
    if (IsGoodRef(table, r.poly.poly, kMemoPoly) && IsGoodRef(table, r.roomData, kMemoRoomData)) {
      Claim(table, r.poly.poly, kMemoPoly);
      Claim(table, r.roomData, kMemoRoomData);
      PolyCounts(r.poly.poly, &r.poly.pointCount, &r.poly.contourCount);
    } else {
      Kill(&r.head);
    }
    PutRoomRec(i, &r);
  }
}

// An ADDP reference that cannot be claimed is cleared, with a diagnostic that says why.
void CheckAddParRef(tb::Handle table, char letter, int32_t ind, int32_t* ref, ElemHead* rec) {
  const int32_t r = *ref;
  if (r == 0 || Claim(table, r, kMemoAddPar)) return;
  char text[96];
  if (r < 1 || r > MemoCount()) {
    std::snprintf(text, sizeof text, "%c %d: parameter reference %d out of range", letter, ind, r);
  } else if (IndexEntry(r) < 0) {
    std::snprintf(text, sizeof text, "%c %d: parameter reference %d has no block", letter, ind, r);
  } else {
    std::snprintf(text, sizeof text, "%c %d: parameter reference %d names another block or a claimed one",
                  letter, ind, r);
  }
  WriteDebugMsg(text);
  PlanCheck().gCheckRepaired = 1;
  *ref = 0;
  UpdElemCheckSum(rec, false);
}

// Every heap index a record refers to, by the offsets of its reference fields (the six connection
// lists of a Wall2 included).
template <typename F>
void ForMemoRefs(ElemTypeCode type, const char* rec, F f) {
  auto at = [rec, &f](size_t offset) { f(RdI32(rec + offset)); };
  switch (type) {
    case kCeilType: at(offsetof(Ceil, poly)); break;
    case kWall2Type:
      at(offsetof(Wall2, baseOutline));
      at(offsetof(Wall2, workOutline));
      for (int k = 0; k < 6; ++k) at(offsetof(Wall2, conn) + 4 * k);
      break;
    case kNewRoofType: at(offsetof(NewRoof, poly)); at(offsetof(NewRoof, roofSide)); break;
    case kOldRoofType: at(offsetof(OldRoof, pointBlock)); break;
    case kRoomType: at(offsetof(Room, poly)); at(offsetof(Room, roomData)); at(offsetof(Room, addPar)); break;
    case kWindType: case kDoorType: at(offsetof(Wind, addPar)); break;
    case kSymbType: case kLightType: at(offsetof(Symb, addPar)); break;
    case kVirtSyType: at(offsetof(VirtSy, symbImage)); break;
    case kGroupType: at(offsetof(Group, grInfo)); break;
    case kHatchType: at(offsetof(Hatch, poly)); break;
    case kSplineType: at(offsetof(Spline, bezier)); break;
    case kWordType: at(offsetof(Word, text)); break;
    case kPictObjType: at(offsetof(PictObj, pict)); break;
    case kCamSetType: at(offsetof(CamSet, link)); break;
    default: break;
  }
}

// The blocks of deleted records stay while an undo can bring the records back: not every removal
// marks its blocks as a deleted element's.
void SpareBlocksOfDeleted(tb::Handle table) {
  for (ElemTypeCode type : {kCeilType, kWall2Type, kNewRoofType, kOldRoofType, kRoomType, kWindType, kDoorType,
                            kSymbType, kLightType, kVirtSyType, kGroupType, kHatchType, kSplineType, kWordType,
                            kPictObjType, kCamSetType}) {
    const int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      const ElemHead* h = GetElemRec(type, i);
      if (h->state >= 0) continue;
      ForMemoRefs(type, reinterpret_cast<const char*>(h), [table](int32_t r) {
        if (TableEntry(table, r) != 0) (*table)[r] = 0;
      });
    }
  }
}

}  // namespace

int16_t CheckMemoHeap() {
  tb::Handle heap = MemoHeapHdl();
  if (heap == nullptr || *heap == nullptr || GetHdlSize(heap) < kMemoHeapHeadSize) return kHeapCheckWalkFailed;
  WrI32(*heap, GetHdlSize(heap));
  int32_t& count = ElemCounts()[kMemoCountWord];
  if (count < 0) count = 0;
  // The count read from the file drives the index and the marks: it may reach past the index the
  // file supplied only as far as the heap has room for blocks (16 bytes at least each).
  tb::Handle index = MemoIndexHdl();
  const int32_t supplied = index == nullptr || *index == nullptr ? 0 : GetHdlSize(index) / 4 - 1;
  const int32_t room = (GetHdlSize(heap) - kMemoHeapHeadSize) / 16;
  const int32_t bound = supplied > room ? supplied : room;
  if (count > bound) count = bound;
  MemoHeapChanged();  // the walk and the rebuild below write owners, sizes and entries
  if (!EnsureIndexEntries(count)) return kHeapCheckWalkFailed;
  if (!WalkAndRepairHeap(heap, count)) return kHeapCheckWalkFailed;
  if (!RebuildIndexFromBlocks(heap, count)) return kHeapCheckIndexFailed;
  return 0;
}

int16_t BuildMemoKindTable(tb::Handle* table) {
  if (table == nullptr) return -50;
  *table = nullptr;
  const int32_t count = MemoCount();
  tb::Handle t = NewHdlClear(count + 1);
  if (t == nullptr) return -108;
  tb::Handle heap = MemoHeapHdl();
  const int32_t size = heap != nullptr && *heap != nullptr ? GetHdlSize(heap) : 0;
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t entry = IndexEntry(i);
    if (entry < 1 || entry >= size) continue;
    const uint8_t kind = static_cast<uint8_t>((*heap)[entry]);
    (*t)[i] = static_cast<char>(kind > 0 ? kind : kMemoKindInvalid);
  }
  *table = t;
  return 0;
}

void CheckPolyRefs(tb::Handle table, int16_t emptyFill) {
  CheckCeils(table, emptyFill);
  CheckWall2Polys(table);
  CheckNewRoofs(table, emptyFill);
  CheckOldRoofs(table);
  CheckRooms(table);
}

void CheckAddParRefs(tb::Handle table) {
  for (ElemTypeCode type : {kWindType, kDoorType}) {
    const int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      Wind* w = Rec<Wind>(type, i);
      if (IsLive(&w->head)) CheckAddParRef(table, type == kWindType ? 'W' : 'D', i, &w->addPar, &w->head);
    }
  }
  for (ElemTypeCode type : {kSymbType, kLightType, kRoomType}) {
    const char letter = type == kSymbType ? 'S' : type == kLightType ? 'L' : 'R';
    const int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      Symb* s = Rec<Symb>(type, i);  // Room repeats the Symb layout
      if (IsLive(&s->head)) CheckAddParRef(table, letter, i, &s->addPar, &s->head);
    }
  }
}

void CheckVirtSyRefs(tb::Handle table) {
  const int32_t n = CountOf(kVirtSyType);
  const int32_t labels = CountOf(kLabelType);
  for (int32_t i = 1; i <= n; ++i) {
    VirtSy* v = Rec<VirtSy>(kVirtSyType, i);
    if (!IsLive(&v->head)) continue;
    if (IndexEntry(v->symbImage) >= 0 && Claim(table, v->symbImage, kMemoSymbIm)) continue;
    Kill(&v->head);
    if (v->label >= 1 && v->label <= labels) GetLabelRec(v->label)->state = 0;
  }
}

void CheckGroupRefs(tb::Handle table) {
  const int32_t n = CountOf(kGroupType);
  for (int32_t i = 1; i <= n; ++i) {
    Group* g = Rec<Group>(kGroupType, i);
    if (!IsLive(&g->head) || g->grInfo == 0) continue;
    if (IndexEntry(g->grInfo) >= 0 && Claim(table, g->grInfo, kMemoGrIn)) continue;
    g->grInfo = 0;
    UpdElemCheckSum(g, false);
  }
}

void CheckLateMemoRefs(tb::Handle table) {
  int32_t n = CountOf(kHatchType);
  for (int32_t i = 1; i <= n; ++i) {
    Hatch h = *Rec<Hatch>(kHatchType, i);
    if (!IsLive(&h.head)) continue;
    if (Claim(table, h.poly.poly, kMemoPoly)) {
      PolyCounts(h.poly.poly, &h.poly.pointCount, &h.poly.contourCount);
    } else {
      Kill(&h.head);
    }
    PutHatchRec(i, &h);
  }
  n = CountOf(kSplineType);
  for (int32_t i = 1; i <= n; ++i) {
    Spline* s = Rec<Spline>(kSplineType, i);
    if (IsLive(&s->head) && !Claim(table, s->bezier, kMemoBezier)) Kill(&s->head);
  }
  n = CountOf(kWordType);
  for (int32_t i = 1; i <= n; ++i) {
    Word w = *Rec<Word>(kWordType, i);
    if (!IsLive(&w.head)) continue;
    const char* text = Claim(table, w.text, kMemoText) ? GetMemoData(w.text, kMemoText) : nullptr;
    if (text != nullptr) {
      TextMemoHead head;
      std::memcpy(&head, text, sizeof head);
      w.lineCount = head.nLines;
    } else {
      Kill(&w.head);
    }
    PutWordRec(i, &w);
  }
  n = CountOf(kPictObjType);
  for (int32_t i = 1; i <= n; ++i) {
    PictObj* p = Rec<PictObj>(kPictObjType, i);
    if (IsLive(&p->head) && !Claim(table, p->pict, kMemoPict)) Kill(&p->head, PlanReadSwapped() == 0);
  }
  n = CountOf(kCamSetType);
  for (int32_t i = 1; i <= n; ++i) {
    CamSet* c = Rec<CamSet>(kCamSetType, i);
    if (IsLive(&c->head) && c->link != 0 && !Claim(table, c->link, kMemoLink)) Kill(&c->head);
  }
}

void ReleaseUnclaimedMemos(tb::Handle table) {
  if (KeepDeletedRecords()) SpareBlocksOfDeleted(table);
  const int32_t count = MemoCount();
  for (int32_t i = 1; i <= count; ++i) {
    if (TableEntry(table, i) == 0) continue;
    const char* k = GetMemoBlockAddr(i);
    if (k != nullptr && RdI32(k - kMemoBlockPrefix) < 0) continue;  // a deleted element's block
    DisposePolyMemo(i);
  }
  if (table != nullptr) DisposeHdl(table);
}
