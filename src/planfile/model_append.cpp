/*
 * Joins two element databases by renumbering the second as if its records had followed the
 * first's. AppendModel drives the work: ShiftModelRefs rewrites record indexes, group ids and heap
 * offsets while the second model is still in use, then that model is parked in a buffer, the first
 * is put back and AppendModelTables copies the bytes behind it. The new walls are joined next and
 * the addition is logged for undo. A failure goes through RollBackAppend, which cuts the tables
 * back to the first model's counts and the heap to the size kept in gAHeapSize.
 */
#include "planfile/model_append.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/compaction.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/memo_layouts.h"
#include "database/model_images.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "database/wall_node_index.h"
#include "dimensions/dim_refs.h"
#include "dimensions/dim_services.h"
#include "planfile/attr_merge.h"
#include "planfile/plan_sections.h"
#include "platform/toolbox/memory.h"
#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"

namespace {

// Image id for the next undo step, handed over by SetMergeUndoImage. LogMergedElems puts it back
// to 0 once it has logged it, so one image serves one merge.
int32_t gUndoImage = 0;
// A's heap size before the append, for the rollback.
int32_t gAHeapSize = 0;

// Fields are reached by byte offset from the start of the record and moved with memcpy, so no
// alignment is needed and one set of helpers serves all record layouts.
int32_t G32(const char* r, int off) {
  int32_t v;
  std::memcpy(&v, r + off, 4);
  return v;
}
void S32(char* r, int off, int32_t v) { std::memcpy(r + off, &v, 4); }
int16_t G16(const char* r, int off) {
  int16_t v;
  std::memcpy(&v, r + off, 2);
  return v;
}
void S16(char* r, int off, int16_t v) { std::memcpy(r + off, &v, 2); }

// Adds n to an int32 field; only to values above 0 when positiveOnly.
void Add32(char* r, int off, int32_t n, bool positiveOnly) {
  // With positiveOnly an empty reference stays empty: for n = 10, 3 becomes 13 and 0 stays 0,
  // while without it 0 becomes 10. The sum is formed in 64 bits because v may be any number found
  // in a file, and an int32 sum could overflow.
  const int32_t v = G32(r, off);
  if (positiveOnly && v <= 0) return;
  S32(r, off, static_cast<int32_t>(int64_t{v} + n));
}

const ElemTableInfo& Info(ElemTypeCode type) { return *GetElemTableInfo(type); }
// A buffer's counts and the live ones are both indexed by the table's countWord, not by the type
// code.
int32_t CountIn(const int32_t* counts, ElemTypeCode type) { return counts[Info(type).countWord]; }
int32_t ACount(const ModelBuf& A, ElemTypeCode type) { return CountIn(A.counts, type); }
int32_t CurCount(ElemTypeCode type) { return CountIn(ElemCounts(), type); }

// Calls fn(record) for every record 1..count of the current table of a type.
template <typename Fn>
void ForEachRec(ElemTypeCode type, Fn fn) {
  // The count is capped by what the handle holds, so a wrong count cannot lead past the end of the
  // table: a count of 50 over room for 30 records visits 30. Records out of use are visited too,
  // so fn tests the state byte itself where it matters. The address is worked out afresh on each
  // pass and is meant for that one call.
  const ElemTableInfo& t = Info(type);
  tb::Handle h = ElemHdls()[t.slot];
  const int32_t count = ElemCounts()[t.countWord];
  if (h == nullptr || *h == nullptr || count <= 0) return;
  const int64_t have = GetHdlSize(h) / t.recSize;
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, have));
  for (int32_t i = 1; i <= n; ++i) fn(*h + int64_t{i - 1} * t.recSize, i);
}

// An 8-byte element reference at off: kind byte, byte, int16 sub-index, int32 index.
void ShiftElemRef(const ModelBuf& A, char* r, int off) {
  // The kind byte selects the table, and A's count of that table is the shift: if it holds 12
  // records in A, index 4 becomes 16. A kind that ItemRefType maps to 0 leaves the reference as it
  // is.
  const ElemTypeCode t = ItemRefType(static_cast<uint8_t>(r[off]));
  if (t != 0) Add32(r, off + 4, ACount(A, t), true);
}

// Owner type codes of notes (by the owner kind byte) and labels (by the owner type code).
ElemTypeCode NoteOwnerTable(uint8_t kind) {
  // The kind byte is itself the position in this list, so the entries must keep their order. Kind
  // 7 and above gives 0, and ShiftModelRefs then leaves the note's owner alone.
  static const ElemTypeCode t[] = {kDimElemType, kLevDimType, kElDimType, kHatchType, kWinDimType, kAngDimType,
                                   kRadDimType};
  return kind < 7 ? t[kind] : 0;
}
ElemTypeCode LabelOwnerTable(uint8_t code) {
  // A code without a table here gives 0, and the label's owner index is then not shifted. Code 9,
  // which LogMergedElems looks for, is one of these.
  switch (code) {
    case 10: return kWallType;
    case 11: return kWindType;
    case 12: return kDoorType;
    case 13: return kSymbType;
    case 14: return kLightType;
    case 15: return kCeilType;
    case 16: return kOldRoofType;
    case 17: return kNewRoofType;
    case 18: return kHatchType;
    case 37: return kVirtSyType;
    case 42: return kColuType;
    case 45: return kWall2Type;
    default: return 0;
  }
}

// Group ids: the ids A uses, and the map of the second model's ids to ids A does not use, filled on
// first use with the lowest free id.
struct GroupRenumber {
  // Also receives each id as it is handed out, so two groups of the second model cannot end up on
  // the same one.
  std::set<int32_t> used;
  std::map<int32_t, int32_t> map;
  // Ids below this are all taken, so the search can go on from here instead of starting at 1
  // again.
  int32_t next = 1;
  // The same old id gives the same new one on each call, which keeps members, tops and parents in
  // step. With 1, 2 and 5 in use, old ids asked for in the order 1, 9, 7 become 3, 4 and 6.
  int32_t NewId(int32_t old) {
    auto it = map.find(old);
    if (it != map.end()) return it->second;
    while (used.count(next) != 0 && next < INT32_MAX) ++next;
    used.insert(next);
    map[old] = next;
    return next;
  }
};

// Both the id at 32 and the top id at 36 count as taken, even in records out of use; reserving one
// without need only makes the new ids a little higher.
void CollectUsedGroupIds(const ModelBuf& A, GroupRenumber* g) {
  tb::Handle h = A.handles[kGroupSlot];
  const int32_t count = A.counts[kGroupSlot];
  if (h == nullptr || *h == nullptr) return;
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, GetHdlSize(h) / kGroupRecSize));
  for (int32_t i = 0; i < n; ++i) {
    const char* r = *h + int64_t{i} * kGroupRecSize;
    if (G32(r, 32) > 0) g->used.insert(G32(r, 32));
    if (G32(r, 36) > 0) g->used.insert(G32(r, 36));
  }
}

// The common part of every live record: story, unique id, group ids.
void ShiftHead(char* r, ElemTypeCode type, int16_t storyOffset, bool keepIds, GroupRenumber* g,
               const std::set<int32_t>& groupIds) {
  // These three types keep their value at 20. For the others the offset is AppendModel's a - b:
  // with a = 3 and b = 1, an element of story 1 moves to story 3.
  if (type != kCameraType && type != kCamSetType && type != kCutPlaneType) {
    S16(r, 20, static_cast<int16_t>(G16(r, 20) + storyOffset));
  }
  if (!keepIds) S32(r, 28, GetNewUnId());
  const int32_t group = G32(r, 32), top = G32(r, 36);
  if (group == 0 && top == 0) return;
  // The two ids change only as a pair, and only when live Group records of the second model name
  // both. Otherwise the element leaves its group, because its old ids could by chance be those of
  // one of A's groups. With keepIds such ids stay untouched.
  if (group > 0 && top > 0 && groupIds.count(group) != 0 && groupIds.count(top) != 0) {
    S32(r, 32, g->NewId(group));
    S32(r, 36, g->NewId(top));
  } else if (!keepIds) {
    S32(r, 32, 0);
    S32(r, 36, 0);
  }
}

// The record heap of the second model: owners grow by A's index count, index entries by A's heap
// size less its header (the second heap's header is cut off when it is appended).
void ShiftHeap(const ModelBuf& A) {
  // An owner is an index entry number whose sign has to survive the shift: with 50 entries in A,
  // owner 2 becomes 52 and -2 becomes -52. An owner of 0 stays 0.
  const int32_t aIndexes = A.counts[kMemoCountWord];
  const int32_t aHeapSize = A.handles[kMemoHeapSlot] != nullptr ? GetHdlSize(A.handles[kMemoHeapSlot]) : 0;
  tb::Handle heap = MemoHeapHdl();
  if (heap != nullptr && *heap != nullptr) {
    const int32_t size = GetHdlSize(heap);
    int32_t pos = kMemoHeapHeadSize;
    while (pos + kMemoBlockHeadSize <= size) {
      char* b = *heap + pos;
      const int32_t blockSize = G32(b, 4);
      // blockSize is the step to the next block, so a size of 0 would loop forever and too large a
      // one would leave the heap. The walk ends at the first block whose size is smaller than its
      // own header, no multiple of 8, or more than what is left.
      if (blockSize < kMemoBlockHeadSize || blockSize % 8 != 0 || blockSize > size - pos) break;
      const int32_t owner = G32(b, 0);
      if (owner > 0) S32(b, 0, owner + aIndexes);
      else if (owner < 0) S32(b, 0, owner - aIndexes);
      pos += blockSize;
    }
  }
  tb::Handle index = MemoIndexHdl();
  if (index != nullptr && *index != nullptr) {
    const int32_t n = GetHdlSize(index) / 4;
    // Entry 0 is skipped because the append leaves it behind. If A's heap has S bytes and the
    // header H, the second model's first block moves from offset H to H + S - H = S, which is
    // where AppendModelTables puts it.
    for (int32_t i = 1; i < n; ++i) Add32(*index, i * 4, aHeapSize - kMemoHeapHeadSize, true);
  }
  MemoHeapChanged();
}

}  // namespace

// Forgets the contents without freeing anything, for a buffer whose handles now belong elsewhere.
// DisposeModelBuf is the one that frees.
void ClearModelBuf(ModelBuf* buf) {
  if (buf != nullptr) *buf = ModelBuf{};
}

void DisposeModelBuf(ModelBuf* buf) {
  if (buf == nullptr) return;
  for (tb::Handle& h : buf->handles) KillHandle(&h);
  KillHandle(&buf->stories);
  ClearModelBuf(buf);
}

void SetMergeUndoImage(int32_t imageId) { gUndoImage = imageId; }

void ShiftModelRefs(const ModelBuf& A, int16_t storyOffset, bool keepIds) {
  // The order of the steps matters. Group ids are gathered and mapped before the element heads use
  // them, the heads get their unique ids before labels print them, and ShiftHeap comes last
  // because room blocks are still looked up through unshifted index entries. A second call on the
  // same model would shift everything twice.
  GroupRenumber g;
  CollectUsedGroupIds(A, &g);
  // The second model's own group ids: only ids of its Group records are renumbered.
  std::set<int32_t> groupIds;
  ForEachRec(kGroupType, [&](char* r, int32_t) {
    if (r[0] > 0 && G32(r, 32) > 0) groupIds.insert(G32(r, 32));
  });
  // Shift for fields that hold a heap index entry number, as n(type) is for fields that hold a
  // record index.
  const int32_t heapN = A.counts[kMemoCountWord];
  auto n = [&](ElemTypeCode t) { return ACount(A, t); };

  // Groups first: their ids are handed out in the order of the records.
  ForEachRec(kGroupType, [&](char* r, int32_t) {
    if (r[0] <= 0) return;
    const int32_t id = G32(r, 32), top = G32(r, 36), parent = G32(r, 112);
    if (groupIds.count(id) == 0 || groupIds.count(top) == 0) {
      r[0] = 0;  // a group record that names no group of the model is dropped
      return;
    }
    S32(r, 32, g.NewId(id));
    S32(r, 36, g.NewId(top));
    // A parent that is no group of this model is replaced by the top group, and a group that is
    // its own top has no parent. If id and top became 3 and 4 and the parent is unknown, the
    // parent becomes 4; if both became 3, it becomes 0.
    int32_t newParent = groupIds.count(parent) != 0 ? g.NewId(parent) : 0;
    if (G32(r, 32) == G32(r, 36)) newParent = 0;
    else if (newParent == 0) newParent = G32(r, 36);
    S32(r, 112, newParent);
    if (!keepIds) S32(r, 28, GetNewUnId());
    S16(r, 20, static_cast<int16_t>(G16(r, 20) + storyOffset));
    Add32(r, 120, heapN, true);
  });

  auto head = [&](ElemTypeCode type) {
    ForEachRec(type, [&](char* r, int32_t) {
      if (r[0] > 0) ShiftHead(r, type, storyOffset, keepIds, &g, groupIds);
    });
  };
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    // Group heads were finished above, and a second pass would take their new ids for old ones.
    // Node records get no head shift at all.
    if (t != kGroupType && t != kNodeType) head(t);
  }

  // From here on come the references peculiar to each type. The amount added is A's count of the
  // table the field points into, not of the table the record lies in: with 40 nodes in A, a wall's
  // node 5 at offset 120 becomes 45.
  ForEachRec(kWallType, [&](char* r, int32_t) {
    Add32(r, 120, n(kNodeType), false);
    Add32(r, 124, n(kNodeType), false);
    Add32(r, 128, n(kWallType), true);
    Add32(r, 132, n(kWallType), true);
    Add32(r, 136, n(kWindType), true);
    Add32(r, 140, n(kDoorType), true);
    Add32(r, 144, n(kGableType), true);
    Add32(r, 116, n(kLabelType), true);
  });
  ForEachRec(kWall2Type, [&](char* r, int32_t) {
    Add32(r, 228, n(kWindType), true);
    Add32(r, 232, n(kDoorType), true);
    Add32(r, 236, n(kGableType), true);
    Add32(r, 116, n(kLabelType), true);
    Add32(r, 152, heapN, false);
    for (int off = 204; off <= 224; off += 4) Add32(r, off, heapN, true);
    Add32(r, 320, heapN, true);
  });
  ForEachRec(kColuType, [&](char* r, int32_t) {
    Add32(r, 128, n(kGableType), true);
    Add32(r, 132, n(kLabelType), true);
  });
  ForEachRec(kGableType, [&](char* r, int32_t) {
    Add32(r, 48, n(kGableType), true);
    Add32(r, 52, n(kGableType), true);
  });
  for (ElemTypeCode t : {kWindType, kDoorType}) {
    ForEachRec(t, [&](char* r, int32_t) {
      // The sign selects the table: a positive owner is shifted as a record of the opening's own
      // type, a negative one as a wall. With 7 windows and 20 walls in A, a window's owner 5
      // becomes 12 and -3 becomes -23.
      const int32_t owner = G32(r, 84);
      S32(r, 84, owner > 0 ? owner + n(t) : owner - n(kWallType));
      Add32(r, 88, n(t), true);
      Add32(r, 92, n(kWinDimType), true);
      Add32(r, 68, n(kLabelType), true);
      Add32(r, 72, heapN, true);
      S32(r, 168, 0);
    });
  }
  for (ElemTypeCode t : {kSymbType, kLightType}) {
    ForEachRec(t, [&](char* r, int32_t) {
      Add32(r, 116, n(kLabelType), true);
      Add32(r, 120, heapN, true);
      S32(r, 196, 0);
    });
  }
  ForEachRec(kVirtSyType, [&](char* r, int32_t) {
    Add32(r, 116, n(kLabelType), true);
    Add32(r, 192, heapN, true);
  });
  ForEachRec(kCeilType, [&](char* r, int32_t) {
    Add32(r, 168, n(kLabelType), true);
    Add32(r, 128, heapN, false);
  });
  ForEachRec(kNewRoofType, [&](char* r, int32_t) {
    Add32(r, 116, n(kLabelType), true);
    Add32(r, 224, heapN, true);
    Add32(r, 176, heapN, false);
  });
  ForEachRec(kOldRoofType, [&](char* r, int32_t) {
    Add32(r, 116, n(kLabelType), true);
    Add32(r, 196, heapN, false);
  });
  ForEachRec(kCameraType, [&](char* r, int32_t) {
    // The camera set index is a 16-bit field, so it cannot go through Add32, which would also
    // change the two bytes behind it.
    S16(r, 196, static_cast<int16_t>(G16(r, 196) + n(kCamSetType)));
    Add32(r, 80, n(kCameraType), true);
    Add32(r, 84, n(kCameraType), true);
  });
  ForEachRec(kCamSetType, [&](char* r, int32_t) {
    Add32(r, 88, n(kCameraType), true);
    Add32(r, 92, n(kCameraType), true);
    Add32(r, 84, heapN, true);
  });
  if (!keepIds) {
    ForEachRec(kCutPlaneType, [&](char* r, int32_t) {
      S16(r, 50, 0);
      S16(r, 54, 0);
    });
  }
  ForEachRec(kRoomType, [&](char* r, int32_t) {
    // The room data block's entries carry two element references each.
    const int32_t block = G32(r, 256);
    const int32_t entries = G32(r, 228);
    if (block > 0 && entries > 0) {
      // The lookup needs the second model's own entry number, so the field at 256 is shifted only
      // after the block's contents have been dealt with.
      char* data = GetMemoBlockAddr(block);
      const int32_t payload = GetMemoPayloadSize(block);
      if (data != nullptr && payload > 0) {
        char* p = data + (kMemoBlockHeadSize - kMemoBlockPrefix);
        // An entry is 16 bytes, two references of 8. The record's entry count is held against the
        // block's payload: a count of 20 over 160 bytes handles 10 entries.
        const int32_t fit = payload / 16;
        for (int32_t e = 0; e < std::min(entries, fit); ++e) {
          ShiftElemRef(A, p, e * 16);
          ShiftElemRef(A, p, e * 16 + 8);
        }
      }
    }
    Add32(r, 120, heapN, true);
    Add32(r, 216, heapN, false);
    Add32(r, 256, heapN, false);
    S32(r, 196, 0);
  });
  ForEachRec(kNoteType, [&](char* r, int32_t) {
    const ElemTypeCode t = NoteOwnerTable(static_cast<uint8_t>(r[147]));
    if (t != 0) Add32(r, 116, n(t), false);
  });
  ForEachRec(kLevDimType, [&](char* r, int32_t) {
    Add32(r, 80, n(kCeilType), true);
    Add32(r, 84, n(kNoteType), true);
    Add32(r, 88, n(kNoteType), true);
  });
  ForEachRec(kDimType, [&](char* r, int32_t) { Add32(r, 104, n(kDimElemType), false); });
  ForEachRec(kDimElemType, [&](char* r, int32_t) {
    Add32(r, 80, n(kDimType), false);
    for (int off : {92, 96, 100}) Add32(r, off, n(kDimElemType), true);
    Add32(r, 84, n(kNoteType), true);
    Add32(r, 88, n(kNoteType), true);
    ShiftElemRef(A, r, 104);
  });
  ForEachRec(kRadDimType, [&](char* r, int32_t) {
    Add32(r, 88, n(kNoteType), false);
    ShiftElemRef(A, r, 104);
  });
  ForEachRec(kAngDimType, [&](char* r, int32_t) {
    Add32(r, 88, n(kNoteType), false);
    for (int off : {96, 104, 112, 120}) ShiftElemRef(A, r, off);
  });
  ForEachRec(kElDimType, [&](char* r, int32_t) { Add32(r, 80, n(kNoteType), false); });
  ForEachRec(kWinDimType, [&](char* r, int32_t) {
    for (int off : {84, 88, 92, 96}) Add32(r, off, n(kNoteType), false);
    // The byte at 176 tells which table the index at 80 points into: windows when it is nonzero,
    // doors when it is 0.
    Add32(r, 80, n(r[176] != 0 ? kWindType : kDoorType), false);
  });
  ForEachRec(kWordType, [&](char* r, int32_t) { Add32(r, 120, heapN, false); });
  ForEachRec(kHatchType, [&](char* r, int32_t) {
    Add32(r, 160, n(kNoteType), true);
    Add32(r, 164, n(kLabelType), true);
    Add32(r, 96, heapN, false);
  });
  ForEachRec(kLineType, [&](char* r, int32_t) { Add32(r, 96, n(kArrowType), true); });
  ForEachRec(kArcType, [&](char* r, int32_t) { Add32(r, 184, n(kArrowType), true); });
  ForEachRec(kSplineType, [&](char* r, int32_t) {
    Add32(r, 96, heapN, false);
    Add32(r, 100, n(kArrowType), true);
  });
  ForEachRec(kPictObjType, [&](char* r, int32_t) { Add32(r, 96, heapN, false); });
  // Labels last: a label of text kind 2 shows its owner's unique id, which the owner has by now.
  ForEachRec(kLabelType, [&](char* r, int32_t) {
    const ElemTypeCode t = LabelOwnerTable(static_cast<uint8_t>(r[147]));
    const int32_t owner = G32(r, 116);
    if (t != 0) S32(r, 116, owner + n(t));
    if (t != 0 && r[171] == 2 && owner >= 1 && owner <= CurCount(t)) {
      // Looked up with the unshifted owner, because the second model's tables are still the ones
      // in use, although the label's field already holds the shifted index.
      const ElemHead* o = GetElemRec(t, owner);
      char text[26];
      std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(static_cast<uint32_t>(o->unId)));
      std::memcpy(r + 120, text, sizeof text);
    }
  });
  ShiftHeap(A);
}

namespace {

// Appends bytes of src behind the used part (usedBytes) of dst; false when dst cannot grow.
bool AppendBytes(tb::Handle dst, int64_t usedBytes, const char* src, int64_t n) {
  if (n <= 0) return true;
  if (dst == nullptr || usedBytes + n > INT32_MAX) return false;
  // usedBytes, not the handle's size, decides where the new bytes go, so spare room behind the
  // used part is overwritten. *dst is read only after the resize, which may move the block.
  if (SetHandleSizeErr(dst, static_cast<int32_t>(usedBytes + n)) != 0) return false;
  std::memcpy(*dst + usedBytes, src, static_cast<size_t>(n));
  return true;
}

// Sets every table handle to count x record size and the index to (count + 1) entries.
void TrimTableHandles() {
  // The counts must be set before this runs, since they decide the sizes. It drops spare room
  // after RestoreModel and cuts off partly appended records in a rollback. The index has entry 0
  // in front of the counted ones, so a count of 10 takes 44 bytes.
  for (int s = 0; s < kElemTableNum; ++s) {
    const ElemTableInfo& t = GetElemTableInfoAt(s);
    tb::Handle h = ElemHdls()[s];
    if (h != nullptr) SetHandleSizeErr(h, ElemCounts()[t.countWord] * t.recSize);
  }
  if (tb::Handle index = ElemHdls()[kMemoIndexSlot]; index != nullptr) {
    SetHandleSizeErr(index, (ElemCounts()[kMemoCountWord] + 1) * 4);
  }
}

void SetHeapHeaderSize() {
  tb::Handle heap = ElemHdls()[kMemoHeapSlot];
  // The heap's first int32 holds its total size, header included, so it has to be rewritten after
  // the heap's length changes.
  if (heap != nullptr && *heap != nullptr && GetHdlSize(heap) >= kMemoHeapHeadSize) S32(*heap, 0, GetHdlSize(heap));
}

}  // namespace

bool AppendModelTables(ModelBuf* C, int32_t* cameraRef, bool keepIds) {
  (void)cameraRef;
  (void)keepIds;
  bool ok = true;
  for (int s = 0; s < kElemTableNum && ok; ++s) {
    const ElemTableInfo& t = GetElemTableInfoAt(s);
    tb::Handle src = C->handles[s];
    const int32_t n = C->counts[t.countWord];
    if (src == nullptr || n <= 0) continue;
    int32_t& count = ElemCounts()[t.countWord];
    if (ElemHdls()[s] == nullptr) ElemHdls()[s] = NewHdl(0);
    ok = AppendBytes(ElemHdls()[s], int64_t{count} * t.recSize, *src, int64_t{n} * t.recSize);
    // The count grows only once the bytes are in place, so it never covers records that were not
    // copied.
    if (ok) count += n;
  }
  // The heap: the second heap without its header; the index without its entry 0.
  if (ok) {
    tb::Handle heap = C->handles[kMemoHeapSlot];
    tb::Handle dst = ElemHdls()[kMemoHeapSlot];
    // Leaving the header behind matches the offsets ShiftHeap worked out, which take the first
    // appended block to start at the old end of A's heap.
    if (heap != nullptr && *heap != nullptr && GetHdlSize(heap) > kMemoHeapHeadSize) {
      ok = dst != nullptr && AppendBytes(dst, GetHdlSize(dst), *heap + kMemoHeapHeadSize,
                                         GetHdlSize(heap) - kMemoHeapHeadSize);
    }
  }
  if (ok) {
    tb::Handle index = C->handles[kMemoIndexSlot];
    tb::Handle dst = ElemHdls()[kMemoIndexSlot];
    const int32_t n = C->counts[kMemoCountWord];
    if (index != nullptr && *index != nullptr && n > 0 && GetHdlSize(index) >= (n + 1) * 4) {
      if (dst == nullptr) ElemHdls()[kMemoIndexSlot] = dst = NewHdl(0);
      const int32_t have = ElemCounts()[kMemoCountWord];
      if (dst != nullptr && GetHdlSize(dst) < (have + 1) * 4) SetHandleSizeErr(dst, (have + 1) * 4);
      // With 10 entries in use the table has 44 bytes; 3 new ones are taken from byte 4 of the
      // second index and land at bytes 44 to 55.
      ok = dst != nullptr && AppendBytes(dst, int64_t{have + 1} * 4, *index + 4, int64_t{n} * 4);
      if (ok) ElemCounts()[kMemoCountWord] += n;
    }
  }
  SetHeapHeaderSize();
  MemoHeapChanged();
  // AppendModel does not look at the return value; this flag is how it learns of the failure.
  if (!ok) SetErrorFlag(true);
  return ok;
}

int16_t RollBackAppend(ModelBuf* A, ModelBuf* C, int32_t cameraRef, int16_t code) {
  (void)cameraRef;
  // The counts bring back the tables and the index, but none of them gives the size of the heap,
  // so AppendModel notes it beforehand. The counts have to be copied before TrimTableHandles,
  // which reads them.
  const int32_t heapSize = gAHeapSize;
  for (int w = 0; w < kElemCountWords; ++w) ElemCounts()[w] = A->counts[w];
  TrimTableHandles();
  if (tb::Handle heap = ElemHdls()[kMemoHeapSlot]; heap != nullptr && heapSize > 0) SetHandleSizeErr(heap, heapSize);
  SetHeapHeaderSize();
  ClearFreeSlotHints();
  MemoHeapChanged();
  InvalidateWallIndex();
  ClearModelBuf(A);
  DisposeModelBuf(C);
  return code;
}

bool LogMergedElems(const ModelBuf& A, int32_t cameraRef, int16_t a) {
  (void)cameraRef;
  if (ErrorFlag()) return false;
  BegUndoStep(kMergeCmdId);
  if (MemFullFlag() != 0) return false;
  if (a == kAllStories) MarkUndoStepDirty();
  if (gUndoImage != 0) {
    LogElemChange(kModelImageCode, gUndoImage);
    gUndoImage = 0;
  } else {
    // Only these types get an entry of their own; nodes, windows, doors, gables, dimension
    // elements and notes, among others, do not.
    static const std::pair<ElemTypeCode, int16_t> kLogged[] = {
        {kWallType, kWallChange},       {kWall2Type, kWall2Change},     {kColuType, kColuChange},
        {kSymbType, kSymbChange},       {kLightType, kLightChange},     {kVirtSyType, kVirtSyChange},
        {kCeilType, kCeilChange},       {kNewRoofType, kNewRoofChange}, {kOldRoofType, kOldRoofChange},
        {kCutPlaneType, kCutPlaneChange}, {kRoomType, kRoomChange},     {kDimType, kDimChange},
        {kLevDimType, kLevDimChange},   {kRadDimType, kRadDimChange},   {kAngDimType, kAngDimChange},
        {kElDimType, kElDimChange},     {kWordType, kWordChange},       {kHatchType, kHatchChange},
        {kLineType, kLineChange},       {kArcType, kArcChange},         {kCircType, kCircChange},
        {kSplineType, kSplineChange},   {kHotType, kHotChange},         {kPictObjType, kPictObjChange},
        {kLabelType, kLabelChange},     {kGroupType, kGroupChange},     {kCamSetType, kCamSetChange},
    };
    for (const auto& [type, code] : kLogged) {
      // The added records are those behind A's count: with 40 walls before and 55 now, 41 to 55.
      for (int32_t i = ACount(A, type) + 1; i <= CurCount(type); ++i) {
        const ElemHead* r = GetElemRec(type, i);
        if (r->state <= 0) continue;
        // Byte 147 is the owner type code that LabelOwnerTable reads. Labels with another code
        // than 9 get no entry here.
        if (type == kLabelType && reinterpret_cast<const char*>(r)[147] != 9) continue;
        LogElemChange(code, i);
      }
    }
  }
  EndUndoStep(kMergeCmdId);
  return MemFullFlag() == 0;
}

int16_t AppendModel(int16_t a, int16_t b, bool updateDims, ModelBuf* A, int32_t* cameraRef, bool remapAttrs,
                    bool keepIds) {
  ModelBuf C{};
  SetErrorFlag(false);
  ShiftModelRefs(*A, static_cast<int16_t>(a - b), keepIds);
  if (remapAttrs) RemapElemAttrs();
  // Taken while A still holds its heap handle, as RestoreModel hands the handles over to the
  // database in use.
  gAHeapSize = A->handles[kMemoHeapSlot] != nullptr ? GetHdlSize(A->handles[kMemoHeapSlot]) : 0;
  StoreModel(&C, false, false);
  const ModelBuf before = *A;  // A's counts, for the rollback and the log
  // From here on the handles copied into before belong to the database in use. Only its counts may
  // be used, and it must not be passed to DisposeModelBuf.
  RestoreModel(A, false);
  TrimTableHandles();
  AppendModelTables(&C, cameraRef, keepIds);
  InvalidateWallIndex();  // the tables were written whole, not record by record
  // The shifts and the copying changed record bytes directly, so the check words have to be
  // renewed before the steps below work on the records.
  if (!ErrorFlag()) UpdAllCheckSums(true);
  if (ErrorFlag()) {
    ModelBuf counts = before;
    return RollBackAppend(&counts, &C, cameraRef != nullptr ? *cameraRef : 0, kAppendFailed);
  }
  DisposeModelBuf(&C);
  // The new walls and Wall2s join among themselves; joining with the plan's own waits for the placement.
  const int32_t firstWall = ACount(before, kWallType) + 1;
  for (int32_t i = firstWall; i <= CurCount(kWallType); ++i) JoinWallNodes(i, firstWall, false);
  const int32_t firstWall2 = ACount(before, kWall2Type) + 1;
  for (int32_t i = firstWall2; i <= CurCount(kWall2Type); ++i) UpdWall2Links(i, firstWall2, 0);
  if (updateDims) {
    // A dimension point whose element did not come along (its reference lost, only the element's
    // unique id known) is detached rather than kept where it was.
    StrictRefAbsence() = true;
    UpdStoryDims(1, 0, 1, CurDrawScale().denom, a);
    StrictRefAbsence() = false;
  }
  if (!keepIds && !LogMergedElems(before, cameraRef != nullptr ? *cameraRef : 0, a)) {
    ModelBuf counts = before;
    // C was already disposed above, so the rollback gets an empty buffer in its place and only has
    // to shrink the tables.
    ModelBuf none{};
    ClearModelBuf(A);
    return RollBackAppend(&counts, &none, 0, kAppendLogFailed);
  }
  ClearModelBuf(A);
  return 0;
}
