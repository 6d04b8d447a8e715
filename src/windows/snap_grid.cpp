#include "windows/snap_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/sel_state.h"
#include "dialogs/alerts.h"
#include "base/draw_modes.h"
#include "geom/view_clipping.h"
#include "geom/angles_arcs.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "database/edit_rights.h"
#include "geom/elem_edges.h"

namespace {
constexpr int32_t kSnapGridMapSize = static_cast<int32_t>(sizeof(SnapGridMapRec));
tb::Handle gSnapGridMap = nullptr;
}  // namespace

bool NewSnapGridMap() {
  KillHandle(&gSnapGridMap);
  return NewHandleClearErr(&gSnapGridMap, kSnapGridMapSize) == 0;
}

void DisposeSnapGridMap() { KillHandle(&gSnapGridMap); }
tb::Handle SnapGridMap() { return gSnapGridMap; }

namespace {

constexpr int16_t kOutOfMemoryList = 708;
constexpr int16_t kOutOfMemoryItem = 4;

SnapGridStores gOwnStores;
SnapGridStores* gStores = &gOwnStores;
// The batch of lines kept but not yet registered, if any.
SnapLineBatch* gPendingLines = nullptr;

// The start of every registration call but the batch's own: a pending batch is registered (logged)
// first, so that the log keeps the calls' order.
[[gnu::always_inline]] inline void RegisterPendingLines() {
  if (gPendingLines != nullptr) [[unlikely]] gPendingLines->Flush();
}

// ---- Deferred registration ----
//
// A full redraw registers everything it draws, and the next full redraw resets the grid whether or
// not anything read it in between. Registration calls therefore only append what they were given to
// a log, with what the insertion depends on captured at call time (the pixel-to-cell mapping, the
// screen mapping and the visible model box; the pass is tested at call time). The first call that
// reads, resets or otherwise touches the grid replays the log in order into the grid (SettleSnapGrid),
// so that it holds what eager registration would have put there; a reset drops an unread log.

// What an insertion depends on besides its own arguments.
struct RegEnv {
  ScreenMappingRec screen;
  SnapGridMapRec map;
  Box visible;
};

// The log: records of a header and the call's arguments, in call order; the environments they were
// logged in. Bounded: a call that would take the log past kLogMaxBytes, or whose record cannot be
// allocated, replays the log and registers directly.
constexpr size_t kLogMaxBytes = size_t{24} << 20;
enum class LogOp : uint8_t { kPoints, kLines, kSegments, kCircle, kArc, kArcAngles };
struct LogHead {
  LogOp op;
  uint8_t pad;
  uint16_t env;   // into gLogEnvs
  int32_t count;  // points, lines or segments
  int32_t index;  // the points' element index
  int32_t spare;  // records stay 8-byte aligned
};
static_assert(sizeof(LogHead) == 16);
// Records of sizes rounded up to 8 bytes, from a block new[] aligns for any of them; kept from one
// redraw to the next.
struct LogBuffer {
  std::unique_ptr<unsigned char[]> data;
  size_t size = 0;
  size_t cap = 0;
  bool empty() const { return size == 0; }
  void clear() { size = 0; }
  void swap(LogBuffer& o) noexcept {
    data.swap(o.data);
    std::swap(size, o.size);
    std::swap(cap, o.cap);
  }
  // Room for bytes more: false when the block cannot grow.
  bool Grow(size_t bytes) {
    if (size + bytes <= cap) return true;
    const size_t newCap = std::max({cap * 2, size + bytes, size_t{1} << 16});
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[newCap]);
    if (block == nullptr) return false;
    if (size > 0) std::memcpy(block.get(), data.get(), size);
    data = std::move(block);
    cap = newCap;
    return true;
  }
};
LogBuffer gLog;
std::vector<RegEnv> gLogEnvs;
bool gDeferOn = true;  // off: registration is eager (a switch for tests)
// While the log is replayed: the environment its records are inserted in (the screen mapping is the
// live one meanwhile), else null.
const RegEnv* gReplayEnv = nullptr;
ScreenMappingRec gLiveScreen{};  // the live screen mapping while the log is replayed
bool gReplaying = false;         // the log is being replayed (registration calls then insert directly)

void ReplayLog();

// Every entry point but the registration calls: a pending batch is logged and the log replayed.
[[gnu::always_inline]] inline void SettleSnapGrid() {
  RegisterPendingLines();
  if (!gLog.empty()) [[unlikely]] ReplayLog();
}

// A reset's start: a pending batch is logged and the whole log, unread, dropped.
void DropSnapLog() {
  RegisterPendingLines();
  gLog.clear();
  gLogEnvs.clear();
}
// The out-of-memory alert of a failed growth was shown during this redraw.
bool gGrowAlertShown = false;

// The handle and block whose size was last found to be the record's: the size is looked at again
// whenever the handle or its block changes (the record is made whole by NewSnapGridMap and never
// resized).
tb::Handle gSizedMap = nullptr;
char* gSizedMapBlock = nullptr;

SnapGridMapRec* MapRec() {
  if (gReplayEnv != nullptr) [[unlikely]] return const_cast<SnapGridMapRec*>(&gReplayEnv->map);
  tb::Handle h = SnapGridMap();
  if (h == nullptr || *h == nullptr) return nullptr;
  if (h != gSizedMap || *h != gSizedMapBlock) [[unlikely]] {
    if (tb::GetHandleSize(h) != static_cast<tb::Size>(sizeof(SnapGridMapRec))) return nullptr;
    gSizedMap = h;
    gSizedMapBlock = *h;
  }
  return reinterpret_cast<SnapGridMapRec*>(*h);
}

SnapPointEntry* Points() {
  tb::Handle h = gStores->points;
  return h == nullptr || *h == nullptr ? nullptr : reinterpret_cast<SnapPointEntry*>(*h);
}

SnapCellHdr* Cells() {
  tb::Handle h = gStores->cells;
  return h == nullptr || *h == nullptr ? nullptr : reinterpret_cast<SnapCellHdr*>(*h);
}

SnapRef* Segs() {
  tb::Handle h = gStores->segs;
  return h == nullptr || *h == nullptr ? nullptr : reinterpret_cast<SnapRef*>(*h);
}

int32_t PointCount() {
  return gStores->points == nullptr ? 0 : static_cast<int32_t>(tb::GetHandleSize(gStores->points) / sizeof(SnapPointEntry));
}

// Registration is for the screen only: not while printing, capturing a picture or drawing into an
// off-screen copy (any draw target other than the screen).
// A replayed record was logged in the pass.
bool PassBlocked() { return gReplayEnv == nullptr && !IsSnapRegistrationPass(); }

// The visible model box a segment with an end outside the grid is clipped to.
Box VisibleBox() { return gReplayEnv != nullptr ? gReplayEnv->visible : GetVisibleModelBox(); }

bool InGridRect(tb::Point pt) {
  const SnapGridMapRec* m = MapRec();
  return m != nullptr && emu::MPtInRect(pt, &m->rect);
}

// x truncated toward zero and clamped to 0 .. last (NaN: 0); the clamp comes first so that the
// conversion is a plain one.
int16_t TruncIndex(double x, int16_t last) {
  if (!(x >= 1.0)) return 0;
  if (x >= last) return last;
  return static_cast<int16_t>(x);
}

int16_t ClampPix(int32_t x) { return static_cast<int16_t>(std::clamp<int32_t>(x, -32768, 32767)); }

int16_t RowOf(const SnapGridMapRec& m, int16_t v) {
  return TruncIndex((v - m.rect.top) * m.rowsPerPix, kSnapRows - 1);
}

int16_t ColOf(const SnapGridMapRec& m, int16_t h) {
  return TruncIndex((h - m.rect.left) * m.colsPerPix, kSnapCols - 1);
}

// What the mapping gives, worked out once for each mapping instead of for every point and step: the
// cell of every pixel row and column of the grid rectangle (RowOf x kSnapCols and ColOf), so that a
// point's cell is two table reads, and the cells' edges relative to the grid's corner, RoundL(i x
// pixels a column or row), for every i that a segment's walk can reach.
constexpr int32_t kWalkMaxSteps = 4 * (kSnapRows + kSnapCols);
constexpr int32_t kEdgeReach = kWalkMaxSteps + 2;

struct GridCache {
  SnapGridMapRec map{};  // the mapping the tables were made for
  bool made = false;
  std::vector<int16_t> rowBase;  // pixel row rect.top + i: its row x kSnapCols
  std::vector<uint8_t> rowOf;    // pixel row rect.top + i: its row
  std::vector<uint8_t> colOf;    // pixel column rect.left + i: its column
  int32_t colEdge[kSnapCols + 1 + 2 * kEdgeReach] = {};  // edge i at i + kEdgeReach
  int32_t rowEdge[kSnapRows + 1 + 2 * kEdgeReach] = {};
  // For each pixel row of the rectangle and the one below it: the rows of the pixels 3 above, at and
  // 3 below it; likewise for the columns (the cells a round figure marks about a point on it).
  struct Near {
    uint8_t before, at, after;
  };
  std::vector<Near> nearRow;
  std::vector<Near> nearCol;
  // The window pixel of each row and column edge, as the round figures find their crossings.
  int32_t rowLine[kSnapRows + 1] = {};
  int32_t colLine[kSnapCols + 1] = {};

  // Pixels outside the rectangle (the clamped border cells) are worked out.
  int32_t Row(int16_t v) const {
    const uint32_t i = static_cast<uint32_t>(v - map.rect.top);
    return i < rowOf.size() ? rowOf[i] : RowOf(map, v);
  }
  int32_t Col(int16_t h) const {
    const uint32_t i = static_cast<uint32_t>(h - map.rect.left);
    return i < colOf.size() ? colOf[i] : ColOf(map, h);
  }
  // The cell of a point inside the rectangle.
  int32_t CellIn(tb::Point pt) const {
    return rowBase[static_cast<uint32_t>(pt.v - map.rect.top)] + colOf[static_cast<uint32_t>(pt.h - map.rect.left)];
  }
  // Edge i of a clamped cell range: 0 .. kSnapRows (kSnapCols).
  int32_t RowLine(int32_t i) const { return rowLine[i]; }
  int32_t ColLine(int32_t j) const { return colLine[j]; }
  const int32_t* ColEdges() const { return colEdge + kEdgeReach; }
  const int32_t* RowEdges() const { return rowEdge + kEdgeReach; }
};
GridCache gGridCache;

// The same record bit for bit.
[[gnu::always_inline]] inline bool SameMap(const SnapGridMapRec& a, const SnapGridMapRec& b) {
  auto bits = [](double x) { return std::bit_cast<uint64_t>(x); };
  return std::bit_cast<uint64_t>(a.rect) == std::bit_cast<uint64_t>(b.rect) && bits(a.colsPerPix) == bits(b.colsPerPix) &&
         bits(a.rowsPerPix) == bits(b.rowsPerPix) && bits(a.pixPerCol) == bits(b.pixPerCol) &&
         bits(a.pixPerRow) == bits(b.pixPerRow);
}

void MakeGridCache(const SnapGridMapRec& m) {
  GridCache& g = gGridCache;
  g.map = m;
  g.made = true;
  const int32_t height = std::max(m.rect.bottom - m.rect.top, 0);
  const int32_t width = std::max(m.rect.right - m.rect.left, 0);
  g.rowBase.resize(static_cast<size_t>(height));
  g.rowOf.resize(static_cast<size_t>(height));
  g.colOf.resize(static_cast<size_t>(width));
  for (int32_t i = 0; i < height; ++i) {
    g.rowOf[i] = static_cast<uint8_t>(RowOf(m, static_cast<int16_t>(m.rect.top + i)));
    g.rowBase[i] = static_cast<int16_t>(g.rowOf[i] * kSnapCols);
  }
  for (int32_t i = 0; i < width; ++i) g.colOf[i] = static_cast<uint8_t>(ColOf(m, static_cast<int16_t>(m.rect.left + i)));
  for (int32_t i = -kEdgeReach; i <= kSnapCols + kEdgeReach; ++i) g.colEdge[i + kEdgeReach] = RoundL(i * m.pixPerCol);
  for (int32_t i = -kEdgeReach; i <= kSnapRows + kEdgeReach; ++i) g.rowEdge[i + kEdgeReach] = RoundL(i * m.pixPerRow);
  g.nearRow.resize(static_cast<size_t>(height) + 1);
  g.nearCol.resize(static_cast<size_t>(width) + 1);
  for (int32_t i = 0; i <= height; ++i) {
    const int32_t v = m.rect.top + i;
    g.nearRow[i] = {static_cast<uint8_t>(g.Row(ClampPix(v - 3))), static_cast<uint8_t>(g.Row(ClampPix(v))),
                    static_cast<uint8_t>(g.Row(ClampPix(v + 3)))};
  }
  for (int32_t i = 0; i <= width; ++i) {
    const int32_t h = m.rect.left + i;
    g.nearCol[i] = {static_cast<uint8_t>(g.Col(ClampPix(h - 3))), static_cast<uint8_t>(g.Col(ClampPix(h))),
                    static_cast<uint8_t>(g.Col(ClampPix(h + 3)))};
  }
  for (int32_t i = 0; i <= kSnapRows; ++i) g.rowLine[i] = RoundL(i * height * kSnapRowFactor + m.rect.top);
  for (int32_t j = 0; j <= kSnapCols; ++j) g.colLine[j] = RoundL(j * width * kSnapColFactor + m.rect.left);
}

[[gnu::always_inline]] inline const GridCache& GridCacheOf(const SnapGridMapRec& m) {
  if (!gGridCache.made || !SameMap(gGridCache.map, m)) [[unlikely]] MakeGridCache(m);
  return gGridCache;
}

// A reference as one word without its flag byte: equal words are equal references (SameRef).
constexpr uint64_t kRefFlagBits = std::bit_cast<uint64_t>(SnapRef{0, 0xFF, 0, 0});
uint64_t RefKey(const SnapRef& r) { return std::bit_cast<uint64_t>(r) & ~kRefFlagBits; }

bool SameRef(const SnapRef& a, const SnapRef& b) { return a.kind == b.kind && a.index == b.index && a.sub == b.sub; }

void ShowGrowAlert() {
  if (gGrowAlertShown) return;
  gGrowAlertShown = true;
  // The alert runs in the live state, not in a replayed record's.
  const RegEnv* env = gReplayEnv;
  if (env != nullptr) {
    gReplayEnv = nullptr;
    ScreenMapping() = gLiveScreen;
  }
  StopAlertInd(kOutOfMemoryList, kOutOfMemoryItem, nullptr, false);
  if (env != nullptr) {
    gLiveScreen = ScreenMapping();
    ScreenMapping() = env->screen;
    gReplayEnv = env;
  }
}

// The entries of the point array, cell by cell, while points are being registered. A redraw
// registers a great many points, and a cell that outgrows its neighbours moves every later cell up
// by the growth: done in the array each time, that is a move of most of the array for every 200
// points. The entries are therefore kept per cell while points are added, with each cell's spare
// slots (capacity less count), and written into the array when anything reads or changes the array
// or the headers otherwise: a cell's count is its number of entries, its capacity that count and
// its spare slots, and its first slot the sum of the capacities before it (the spans are chained
// from slot 0). The array's size follows the insertion rules at once, so the array and the headers,
// once written, hold what the rules would have put there.
// A cell's entries in order: those put in front of the others (the last put first), then the rest.
struct CellList {
  std::vector<SnapPointEntry> front;  // in reverse order
  std::vector<SnapPointEntry> back;
  int32_t Size() const { return static_cast<int32_t>(front.size() + back.size()); }
  void Clear() {
    front.clear();
    back.clear();
  }
  // The first n entries into out.
  void CopyTo(SnapPointEntry* out, int32_t n) const {
    const int32_t f = std::min(n, static_cast<int32_t>(front.size()));
    for (int32_t i = 0; i < f; ++i) out[i] = front[front.size() - 1 - static_cast<size_t>(i)];
    if (n > f) std::memcpy(out + f, back.data(), static_cast<size_t>(n - f) * sizeof(SnapPointEntry));
  }
};

struct CellEntries {
  tb::Handle points = nullptr;  // the point array the entries belong to; nil: none kept
  std::vector<CellList> cells = std::vector<CellList>(kSnapCells);
  int32_t unwrittenFrom = kSnapCells;  // the first cell whose entries, header or place the stores lack
  int32_t spare[kSnapCells] = {};      // each cell's slots beyond its entries
  // One bit for each cell with spare slots, so that the nearest cell that can lend a slot is found a
  // word at a time.
  uint64_t room[(kSnapCells + 63) / 64] = {};

  void SetRoom(int32_t c) { room[c >> 6] |= uint64_t{1} << (c & 63); }
  void ClearRoom(int32_t c) { room[c >> 6] &= ~(uint64_t{1} << (c & 63)); }
  // One spare slot of cell c used.
  void TakeSpare(int32_t c) {
    if (--spare[c] == 0) ClearRoom(c);
  }
  // The spare slots as the headers have them.
  void SpareFrom(const SnapCellHdr* cells) {
    for (int32_t c = 0; c < kSnapCells; ++c) {
      spare[c] = std::max(cells[c].capacity - cells[c].count, 0);
      if (spare[c] > 0) {
        SetRoom(c);
      } else {
        ClearRoom(c);
      }
    }
  }
  // Cell c (0 .. kSnapCells - 1) when it has room, else the nearest cell after it within reach with
  // room, or -1. The reach spans at most two words; no bit past the last cell is ever set.
  int32_t RoomFrom(int32_t c) const {
    static_assert(kSnapBorrowReach < 64 && kSnapCells < 64 * static_cast<int32_t>(sizeof room / sizeof room[0]));
    int32_t from = c;
    uint64_t bits = room[from >> 6] >> (from & 63);
    if (bits == 0) {
      from = (from | 63) + 1;
      if (from > c + kSnapBorrowReach) return -1;
      bits = room[from >> 6];
    }
    const int32_t found = from + std::countr_zero(bits);
    return found <= c + kSnapBorrowReach ? found : -1;
  }
  // The last cell of to .. from (to <= from) with room, or -1.
  int32_t PrevRoom(int32_t from, int32_t to) const {
    for (int32_t c = from; c >= to;) {
      const uint64_t bits = room[c >> 6] << (63 - (c & 63));
      if (bits != 0) {
        const int32_t found = c - __builtin_clzll(bits);
        return found >= to ? found : -1;
      }
      c = (c & ~63) - 1;
    }
    return -1;
  }
};
CellEntries gEntries;

// Writes the kept entries and the headers they give into the current stores.
void WriteCellEntries() {
  if (gEntries.points == nullptr || gEntries.unwrittenFrom >= kSnapCells) return;
  SnapCellHdr* cells = Cells();
  SnapPointEntry* pts = Points();
  if (cells != nullptr && pts != nullptr && gEntries.points == gStores->points) {
    const int32_t n = PointCount();
    const int32_t from = std::max(gEntries.unwrittenFrom, 0);
    int32_t first = cells[from].first;  // the capacities before it are as they were
    for (int32_t c = from; c < kSnapCells; ++c) {
      const CellList& list = gEntries.cells[c];
      const int32_t count = list.Size();
      cells[c] = SnapCellHdr{first, count, count + gEntries.spare[c]};
      if (count > 0 && first >= 0 && first <= n - count) list.CopyTo(&pts[first], count);
      first += cells[c].capacity;
    }
    cells[kSnapCells].first = first;
  }
  gEntries.unwrittenFrom = kSnapCells;
}

// Writes the kept entries, and keeps none until points are added again: for whatever reads the
// array or changes it in place, or moves to other stores.
void ReleaseCellEntries() {
  WriteCellEntries();
  gEntries.points = nullptr;
}

// The kept entries of the current point array, read from the array when none are kept for it.
CellEntries* ReadCellEntries() {
  if (Points() == nullptr) {
    ReleaseCellEntries();
    return nullptr;
  }
  if (gEntries.points == gStores->points) return &gEntries;
  ReleaseCellEntries();
  const SnapCellHdr* cells = Cells();
  const SnapPointEntry* pts = Points();
  if (cells == nullptr || pts == nullptr) return nullptr;
  const int32_t n = PointCount();
  for (int32_t c = 0; c < kSnapCells; ++c) {
    const int32_t first = cells[c].first;
    const int32_t count = cells[c].count;
    CellList& list = gEntries.cells[c];
    list.Clear();
    if (count > 0 && first >= 0 && first <= n - count) list.back.assign(pts + first, pts + first + count);
  }
  gEntries.points = gStores->points;
  gEntries.unwrittenFrom = kSnapCells;
  gEntries.SpareFrom(cells);
  return &gEntries;
}

[[gnu::always_inline]] inline CellEntries* KeptCellEntries() {
  const tb::Handle h = gStores->points;
  if (h != nullptr && *h != nullptr && gEntries.points == h) [[likely]] return &gEntries;
  return ReadCellEntries();
}

// The last way of TakeSlot: the whole array grows by 200 slots, all of them the cell's (the cells
// after it move up by the growth); a failure loses only this point.
void GrowForPoint(CellEntries& kept, int32_t c, const SnapPointEntry& entry) {
  const int32_t newCount = PointCount() + kSnapGrowBy;
  if (SetHandleSizeErr(gStores->points, newCount * static_cast<int32_t>(sizeof(SnapPointEntry))) != 0) {
    ShowGrowAlert();
    return;
  }
  kept.spare[c] += kSnapGrowBy - 1;
  kept.SetRoom(c);
  kept.cells[c].back.push_back(entry);
}

// The slot a new entry of cell c takes by the insertion rules: a spare slot of its own; else one
// borrowed from the nearest following cell within reach that has one (the spans between move up by
// one, and the entry takes the cell's new last slot); else from the nearest preceding one (the spans
// between move down by one, and the entry takes the cell's new first slot). 1: the entry goes last,
// -1: first, 0: no cell within reach has room (the array is to grow).
[[gnu::always_inline]] inline int32_t TakeSlot(CellEntries& kept, int32_t c) {
  if (c < kept.unwrittenFrom) kept.unwrittenFrom = c;
  if (const int32_t j = kept.RoomFrom(c); j >= 0) {  // its own spare slot first (a cell has room when it has one)
    kept.TakeSpare(j);
    return 1;
  }
  if (const int32_t k = kept.PrevRoom(c - 1, std::max(c - kSnapBorrowReach, 0)); k >= 0) {
    kept.TakeSpare(k);
    if (k < kept.unwrittenFrom) kept.unwrittenFrom = k;
    return -1;
  }
  return 0;
}

// ---- Segment slots ----

// A byte for each segment slot, kept beside the segment table so that a cell's seven slots are looked
// at a word at a time: byte i of a cell's word is 0 for an empty slot i (kind 0) and otherwise a hash,
// never 0, of the slot's reference without its flag byte. A reference can only be held in a slot
// whose byte is its own hash, and the first empty slot is the first zero byte.
constexpr uint64_t kByteOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighsOf7 = 0x0080808080808080ULL;  // the high bits of bytes 0..6: all slots
constexpr uint64_t kHighsOf6 = 0x0000808080808080ULL;  // bytes 0..5: the first six slots

uint8_t SlotByte(const SnapRef& r) {
  if (r.kind == 0) return 0;
  const auto h = static_cast<uint8_t>((RefKey(r) * 0x9E3779B97F4A7C15ULL) >> 56);
  return h != 0 ? h : 1;
}

// The high bit of every zero byte of x among highs. Exact up to the lowest zero byte; above it a byte
// of 1 may show as well (the borrow of the subtraction).
uint64_t ZeroBytes(uint64_t x, uint64_t highs) { return (x - kByteOnes) & ~x & highs; }

// The bytes describe one segment table, known by its handle: the current stores' until others are
// selected or swapped in, when they are made afresh. A table changes only here, and its handle is
// made and disposed of only here (a disposed owner is forgotten), so a table with the owner's handle
// is the one described.
struct SlotBytes {
  tb::Handle owner = nullptr;  // the segment table the bytes describe; nil: none
  uint64_t cell[kSnapCells] = {};
};
SlotBytes gSlotBytes;

void ForgetSlotBytes() { gSlotBytes.owner = nullptr; }

// The segment table in use with its slot bytes, which are made afresh when they describe another table.
struct SegTable {
  SnapRef* slots = nullptr;
  uint64_t* bytes = nullptr;
};

void MakeSlotBytes(const SnapRef* segs) {
  for (int32_t c = 0; c < kSnapCells; ++c) {
    uint64_t word = 0;
    for (int32_t i = 0; i < kSnapCellSlots; ++i) word |= uint64_t{SlotByte(segs[c * kSnapCellSlots + i])} << (8 * i);
    gSlotBytes.cell[c] = word;
  }
  gSlotBytes.owner = gStores->segs;
}

[[gnu::always_inline]] inline SegTable CurSegTable() {
  SnapRef* segs = Segs();
  if (segs == nullptr) return {};
  if (gSlotBytes.owner != gStores->segs) [[unlikely]] MakeSlotBytes(segs);
  return SegTable{segs, gSlotBytes.cell};
}

// Marks cells with one reference: a reference already held is not taken again; else the first empty
// slot of the first six takes it, or the seventh when those are taken.
class CellMarker {
 public:
  CellMarker(const SegTable& table, const SnapRef& ref)
      : slots_(table.slots),
        cellBytes_(table.bytes),
        word_(std::bit_cast<uint64_t>(ref)),
        want_(RefKey(ref)),
        byte_(SlotByte(ref)),
        bytes_(kByteOnes * byte_) {}

  void MarkCell(int32_t cell) {
    SnapRef* slots = slots_ + cell * kSnapCellSlots;
    const uint64_t bytes = cellBytes_[cell];
    // The slots whose byte is the reference's (for a reference of kind 0: the empty ones, which
    // kept the rest of what they held) are the only ones that can hold it.
    for (uint64_t c = ZeroBytes(bytes ^ bytes_, kHighsOf7); c != 0; c &= c - 1) {
      if (RefKey(slots[std::countr_zero(c) >> 3]) == want_) return;
    }
    // The first empty slot of the first six (the high bit of its byte found: 8 x slot + 7), else the
    // seventh.
    const uint64_t z = ZeroBytes(bytes, kHighsOf6);
    const int32_t shift = z != 0 ? (std::countr_zero(z) & ~7) : 8 * (kSnapCellSlots - 1);
    std::memcpy(slots + shift / 8, &word_, sizeof word_);
    cellBytes_[cell] = (bytes & ~(uint64_t{0xFF} << shift)) | (uint64_t{byte_} << shift);
  }

 private:
  SnapRef* slots_;
  uint64_t* cellBytes_;
  uint64_t word_;  // the reference as it is stored
  uint64_t want_;
  uint8_t byte_;
  uint64_t bytes_;  // byte_ in every byte
};

// The marks of one circle or arc: the figure's reference in the seventh slot of cells, the cells
// found through the mapping's tables; then the cells that hold it there moved into the first six.
class RoundMarker {
 public:
  RoundMarker(const GridCache& g, const SegTable& t, const SnapRef& ref)
      : g_(g),
        slots_(t.slots),
        bytes_(t.bytes),
        ref_(ref),
        word_(std::bit_cast<uint64_t>(ref)),
        lastByte_(uint64_t{SlotByte(ref)} << kLastShift) {}

  // The cells of the four points 3 pixels off (v, h) diagonally. Here and below, the pixels given lie
  // within the figure's box, which lies within the grid rectangle (bottom and right included).
  void NearPt(int32_t v, int32_t h) {
    const GridCache::Near rows = NearRow(v), cols = NearCol(h);
    const int32_t row1 = rows.before * kSnapCols, row2 = rows.after * kSnapCols;
    const int32_t col1 = cols.before, col2 = cols.after;
    Mark(row1 + col1);
    if (row2 != row1) Mark(row2 + col1);
    if (col2 != col1) {
      Mark(row1 + col2);
      if (row2 != row1) Mark(row2 + col2);
    }
  }
  // A crossing of row edge i at pixel column h: the cells on both sides of the edge in the columns
  // of h and 3 pixels either way.
  void RowCrossing(int32_t i, int32_t h) {
    const GridCache::Near cols = NearCol(h);
    const int32_t col = cols.at, left = cols.before, right = cols.after;
    MarkAcrossRow(i, col);
    if (left != col) MarkAcrossRow(i, left);
    if (right != col && right != left) MarkAcrossRow(i, right);
  }
  void ColCrossing(int32_t j, int32_t v) {
    const GridCache::Near rows = NearRow(v);
    const int32_t row = rows.at, up = rows.before, down = rows.after;
    MarkAcrossCol(j, row);
    if (up != row) MarkAcrossCol(j, up);
    if (down != row && down != up) MarkAcrossCol(j, down);
  }
  // Cells of rows row1..row2 and columns col1..col2 that hold a reference of the figure's kind and
  // index in the seventh slot move it to the first slot of the first six that is empty, or drop it
  // when that slot holds it already (kind, index and point number alike).
  void Compact(int32_t row1, int32_t row2, int32_t col1, int32_t col2) {
    row1 = std::max(row1, 0);
    row2 = std::min<int32_t>(row2, kSnapRows - 1);
    col1 = std::max(col1, 0);
    col2 = std::min<int32_t>(col2, kSnapCols - 1);
    for (int32_t r = row1; r <= row2; ++r) {
      for (int32_t c = col1; c <= col2; ++c) {
        const int32_t cell = r * kSnapCols + c;
        SnapRef* slots = slots_ + cell * kSnapCellSlots;
        const SnapRef last = slots[kSnapCellSlots - 1];
        if (last.kind != ref_.kind || last.index != ref_.index) continue;
        // The slots of the first six that may hold the same reference (their byte is its byte) or
        // are empty (byte 0); the first of them that does or is decides.
        const uint64_t bytes = bytes_[cell];
        const uint64_t lastByte = bytes >> kLastShift & 0xFF;
        uint64_t maybe = ZeroBytes(bytes ^ (kByteOnes * lastByte), kHighsOf6) | ZeroBytes(bytes, kHighsOf6);
        for (; maybe != 0; maybe &= maybe - 1) {
          const int32_t i = std::countr_zero(maybe) >> 3;
          if (slots[i].kind == 0) {
            slots[i] = last;
            SetByte(cell, i, lastByte);
            break;
          }
          if (SameRef(slots[i], last)) break;
        }
        if (maybe != 0) {
          slots[kSnapCellSlots - 1] = SnapRef{};
          SetByte(cell, kSnapCellSlots - 1, 0);
        }
      }
    }
  }

 private:
  static constexpr int32_t kLastShift = 8 * (kSnapCellSlots - 1);
  GridCache::Near NearRow(int32_t v) const { return g_.nearRow[static_cast<uint32_t>(v - g_.map.rect.top)]; }
  GridCache::Near NearCol(int32_t h) const { return g_.nearCol[static_cast<uint32_t>(h - g_.map.rect.left)]; }
  void Mark(int32_t cell) {
    std::memcpy(slots_ + cell * kSnapCellSlots + kSnapCellSlots - 1, &word_, sizeof word_);
    bytes_[cell] = (bytes_[cell] & ~(uint64_t{0xFF} << kLastShift)) | lastByte_;
  }
  // The cells of column col above and below row edge i, and of row row left and right of column
  // edge j.
  void MarkAcrossRow(int32_t i, int32_t col) {
    if (i > 0) Mark((i - 1) * kSnapCols + col);
    if (i < kSnapRows) Mark(i * kSnapCols + col);
  }
  void MarkAcrossCol(int32_t j, int32_t row) {
    if (j > 0) Mark(row * kSnapCols + j - 1);
    if (j < kSnapCols) Mark(row * kSnapCols + j);
  }
  void SetByte(int32_t cell, int32_t i, uint64_t byte) {
    bytes_[cell] = (bytes_[cell] & ~(uint64_t{0xFF} << (8 * i))) | byte << (8 * i);
  }

  const GridCache& g_;
  SnapRef* slots_;
  uint64_t* bytes_;
  SnapRef ref_;
  uint64_t word_;      // the reference as it is stored
  uint64_t lastByte_;  // its slot byte in the seventh byte
};

bool PtInBox(int32_t v, int32_t h, const tb::Rect& r) { return v >= r.top && v <= r.bottom && h >= r.left && h <= r.right; }

// Model coordinates to pixels and back, as XToPix, YToPix, PixToX and PixToY give them, with the
// screen mapping held in locals.
struct RoundMapping {
  ScreenMappingRec m = ScreenMapping();
  int32_t H(double x) const { return RoundPix((x - m.originX) / m.scaleH); }
  int32_t V(double y) const { return RoundPix((m.originY - y) / m.scaleV); }
  double X(int16_t h) const { return h * m.scaleH + m.originX; }
  double Y(int16_t v) const { return m.originY - v * m.scaleV; }
};

// The circle or arc (begAng/endAng set) registered through its extreme points and the crossings of the
// cell boundaries; pixBox is the figure's pixel box before clipping to the grid (for a circle, that of
// its extreme points).
void RegisterRound(SegTable& t, const RoundMapping& pix, Coord centre, double r, const tb::Rect& pixBox, const double* begAng,
                   const double* endAng, const Coord* ends, const SnapRef& ref) {
  const SnapGridMapRec* m = MapRec();
  if (m == nullptr || m->pixPerCol < 1e-12 || m->pixPerRow < 1e-12) return;
  const tb::Rect box{std::max(pixBox.top, m->rect.top), std::max(pixBox.left, m->rect.left),
                     std::min(pixBox.bottom, m->rect.bottom), std::min(pixBox.right, m->rect.right)};
  if (box.left >= box.right || box.top >= box.bottom) return;
  const GridCache& g = GridCacheOf(*m);
  const int32_t row1 = g.Row(box.top);
  const int32_t col1 = g.Col(box.left);
  const int32_t row2 = g.Row(box.bottom);
  const int32_t col2 = g.Col(box.right);
  RoundMarker marker(g, t, ref);
  const bool arc = begAng != nullptr;
  // An arc takes what lies at its angles; the angle of an offset from the centre is worked out only
  // for an arc.
  auto offsetOk = [&](double dx, double dy) {
    if (!arc) return true;
    double a = SafeArcTan2(dy, dx);
    if (a < 0) a += 2 * M_PI;
    return IsAngBetween(*begAng, *endAng, a);
  };

  if (arc) {
    for (int i = 0; i < 2; ++i) {
      const int32_t v = pix.V(ends[i].y), h = pix.H(ends[i].x);
      if (PtInBox(v, h, box)) marker.NearPt(v, h);
    }
  }
  const int32_t vc = pix.V(centre.y);
  const int32_t hc = pix.H(centre.x);
  // A circle's pixel box is made of its extreme points' pixels already.
  const int32_t extremes[4][2] = {{vc, arc ? pix.H(centre.x + r) : pixBox.right},
                                  {vc, arc ? pix.H(centre.x - r) : pixBox.left},
                                  {arc ? pix.V(centre.y + r) : pixBox.top, hc},
                                  {arc ? pix.V(centre.y - r) : pixBox.bottom, hc}};
  const double extremeAng[4] = {0, M_PI, M_PI / 2, 3 * M_PI / 2};
  for (int i = 0; i < 4; ++i) {
    if (PtInBox(extremes[i][0], extremes[i][1], box) && (!arc || IsAngBetween(*begAng, *endAng, extremeAng[i]))) {
      marker.NearPt(extremes[i][0], extremes[i][1]);
    }
  }

  if (row1 != row2 || col1 != col2) {
    for (int32_t i = row1; i <= row2 + 1; ++i) {
      const int32_t v = g.RowLine(i);
      if (v < box.top || v > box.bottom) continue;
      const double dy = pix.Y(ClampPix(v)) - centre.y;
      const double d = r * r - dy * dy;
      if (d <= 1e-12) continue;
      const double s = std::sqrt(d);
      for (double dx : {s, -s}) {
        const int32_t h = pix.H(centre.x + dx);
        if (h >= box.left && h <= box.right && offsetOk(dx, dy)) marker.RowCrossing(i, h);
      }
    }
    for (int32_t j = col1; j <= col2 + 1; ++j) {
      const int32_t h = g.ColLine(j);
      if (h < box.left || h > box.right) continue;
      const double dx = pix.X(ClampPix(h)) - centre.x;
      const double d = r * r - dx * dx;
      if (d <= 1e-12) continue;
      const double s = std::sqrt(d);
      for (double dy : {s, -s}) {
        const int32_t v = pix.V(centre.y + dy);
        if (v >= box.top && v <= box.bottom && offsetOk(dx, dy)) marker.ColCrossing(j, v);
      }
    }
  }
  marker.Compact(row1 - 1, row2 + 1, col1 - 1, col2 + 1);
}

}  // namespace

// The stores may be saved, replaced or switched by the caller: the array is written first.
SnapGridStores& CurSnapGrid() {
  SettleSnapGrid();
  ReleaseCellEntries();
  return *gStores;
}

void SelectSnapGrid(SnapGridStores* stores) {
  SettleSnapGrid();
  ReleaseCellEntries();
  gStores = stores != nullptr ? stores : &gOwnStores;
}

void DisposeSnapGrid(SnapGridStores* stores) {
  SnapGridStores* s = stores != nullptr ? stores : gStores;
  // What the log holds is for the stores in use: gone with them.
  if (s == gStores) {
    DropSnapLog();
  } else {
    SettleSnapGrid();
  }
  if (gSlotBytes.owner == s->segs) ForgetSlotBytes();
  if (gEntries.points != nullptr && gEntries.points == s->points) gEntries.points = nullptr;
  KillHandle(&s->points);
  KillHandle(&s->cells);
  KillHandle(&s->segs);
}

void InstallSnapGridSelProcs() {
  SelStateProcs procs = GetSelStateProcs();
  procs.initSnapGrid = [] {
    CurSnapGrid() = SnapGridStores{};
    InitSnapGrid();
  };
  procs.clearSnapGrid = [] { CurSnapGrid() = SnapGridStores{}; };
  procs.disposeSnapGrid = [] { DisposeSnapGrid(); };
  SetSelStateProcs(procs);
}

void SetSnapGridRect(const tb::Rect* rect) {
  SettleSnapGrid();
  SnapGridMapRec* m = MapRec();
  if (m == nullptr || rect == nullptr) return;
  const int32_t width = rect->right - rect->left;
  const int32_t height = rect->bottom - rect->top;
  if (width <= 0 || height <= 0) {
    *m = SnapGridMapRec{};
    return;
  }
  m->colsPerPix = static_cast<double>(kSnapCols) / width;
  m->rowsPerPix = static_cast<double>(kSnapRows) / height;
  m->pixPerCol = width * kSnapColFactor;
  m->pixPerRow = height * kSnapRowFactor;
  m->rect = *rect;
}

const SnapGridMapRec* GetSnapGridMap() {
  SettleSnapGrid();
  return MapRec();
}

bool InitSnapGrid(const tb::Rect* rect) {
  DropSnapLog();  // the stores are made afresh
  DisposeSnapGrid();
  if (NewHandleClearErr(&gStores->points, kSnapPointsInit * static_cast<int32_t>(sizeof(SnapPointEntry))) != 0 ||
      NewHandleClearErr(&gStores->cells, (kSnapCells + 1) * static_cast<int32_t>(sizeof(SnapCellHdr))) != 0 ||
      NewHandleClearErr(&gStores->segs, kSnapSegSlots * static_cast<int32_t>(sizeof(SnapRef))) != 0) {
    DisposeSnapGrid();
    return false;
  }
  const tb::Rect none{0, 0, 0, 0};
  ResetSnapGrid(rect != nullptr ? rect : &none);
  return true;
}

void ResetSnapGrid(const tb::Rect* rect) {
  DropSnapLog();  // what it would register is reset
  SetSnapGridRect(rect);
  EmptySnapPointCells();
  if (SnapRef* segs = Segs()) {
    std::memset(segs, 0, kSnapSegSlots * sizeof(SnapRef));
    std::memset(gSlotBytes.cell, 0, sizeof gSlotBytes.cell);
    gSlotBytes.owner = gStores->segs;
  }
}

void EmptySnapPointCells() {
  SettleSnapGrid();
  gGrowAlertShown = false;
  SnapCellHdr* cells = Cells();
  if (cells == nullptr) return;
  if (gEntries.points != nullptr && gEntries.points == gStores->points) {
    for (CellList& list : gEntries.cells) list.Clear();
    gEntries.unwrittenFrom = kSnapCells;
  }
  for (int32_t i = 0; i <= kSnapCells; ++i) cells[i] = SnapCellHdr{kSnapCellSlots * i, 0, kSnapCellSlots};
  if (gStores->points != nullptr && PointCount() != kSnapPointsInit) {
    // Shrinking cannot fail; should a growth back to the initial size fail, the cells are laid over
    // what the array holds so that no span points past its end.
    if (SetHandleSizeErr(gStores->points, kSnapPointsInit * static_cast<int32_t>(sizeof(SnapPointEntry))) != 0) {
      const int32_t n = PointCount();
      for (int32_t i = 0; i <= kSnapCells; ++i) {
        cells[i].first = std::min(cells[i].first, n);
        cells[i].capacity = std::clamp(n - cells[i].first, 0, kSnapCellSlots);
      }
    }
  }
  if (gEntries.points != nullptr && gEntries.points == gStores->points) gEntries.SpareFrom(Cells());
}


int16_t SnapGridRow(int16_t v) {
  const SnapGridMapRec* m = MapRec();
  return m != nullptr ? RowOf(*m, v) : 0;
}

int16_t SnapGridCol(int16_t h) {
  const SnapGridMapRec* m = MapRec();
  return m != nullptr ? ColOf(*m, h) : 0;
}

namespace {

// The start of every registration: nothing while printing, capturing a picture or drawing off
// screen, or without a usable mapping; else what the mapping gives.
[[gnu::always_inline]] inline const GridCache* RegistrationGrid() {
  if (PassBlocked()) return nullptr;
  const SnapGridMapRec* m = MapRec();
  return m != nullptr ? &GridCacheOf(*m) : nullptr;
}

// A point's cell read through the tables of a mapping, with what they need kept at hand for a batch
// of points (the tables stay where they are until the mapping changes).
struct PointCells {
  int16_t top, left;
  uint32_t height, width;
  const int16_t* rowBase;
  const uint8_t* colOf;

  explicit PointCells(const GridCache& g)
      : top(g.map.rect.top),
        left(g.map.rect.left),
        height(static_cast<uint32_t>(g.rowOf.size())),
        width(static_cast<uint32_t>(g.colOf.size())),
        rowBase(g.rowBase.data()),
        colOf(g.colOf.data()) {}
  bool Inside(tb::Point pt) const {
    return static_cast<uint32_t>(pt.v - top) < height && static_cast<uint32_t>(pt.h - left) < width;
  }
  // The cell of a point inside the grid rectangle.
  int32_t CellIn(tb::Point pt) const {
    return rowBase[static_cast<uint32_t>(pt.v - top)] + colOf[static_cast<uint32_t>(pt.h - left)];
  }
};

// AddSnapPoints past its start. The headers and the kept entries are looked up once for the whole
// batch, and again after a growth of the array (whose warning may run anything).
// The kept entries points are added to: none without cell headers.
[[gnu::always_inline]] inline CellEntries* PointStore() { return Cells() != nullptr ? KeptCellEntries() : nullptr; }

// PutPoints with the store looked up; gives the store for the next points (none when it went).
[[gnu::always_inline]] inline CellEntries* PutPointsIn(const GridCache* grid, CellEntries* kept, const tb::Point* pts,
                                                       const SnapKey* keys, int32_t n, int32_t index) {
  PointCells cells(*grid);
  for (int32_t i = 0; i < n; ++i) {
    const tb::Point pt = pts[i];
    if (!cells.Inside(pt)) continue;
    const int32_t c = cells.CellIn(pt);
    // The entry: the point, the key and the index, as SnapPointEntry lays them out.
    static_assert(sizeof(SnapPointEntry) == sizeof pt + sizeof keys[i] + sizeof index);
    static_assert(std::endian::native == std::endian::little, "the point's bytes first, then the key's");
    const uint64_t head = uint64_t{std::bit_cast<uint32_t>(pt)} | uint64_t{std::bit_cast<uint32_t>(keys[i])} << 32;
    SnapPointEntry entry;
    std::memcpy(&entry, &head, sizeof head);
    entry.ref.index = index;
    CellList& list = kept->cells[c];
    if (const int32_t where = TakeSlot(*kept, c); where > 0) [[likely]] {
      list.back.push_back(entry);
    } else if (where < 0) {
      list.front.push_back(entry);
    } else {
      GrowForPoint(*kept, c, entry);
      const SnapGridMapRec* m = MapRec();
      if (m == nullptr || (kept = PointStore()) == nullptr) return nullptr;
      cells = PointCells(GridCacheOf(*m));
    }
  }
  return kept;
}

[[gnu::always_inline]] inline void PutPoints(const GridCache* grid, const tb::Point* pts, const SnapKey* keys, int32_t n,
                                             int32_t index) {
  if (CellEntries* kept = PointStore()) PutPointsIn(grid, kept, pts, keys, n, index);
}

// The cells of a segment's walk from cell (row, col), in the order walked, each handed to mark (cells
// outside the grid left out). Both ends are relative to the grid's top-left corner; the cell (row,
// col) spans columns ce[col] .. ce[col + 1] and rows re[row] .. re[row + 1], ends included. Every walk
// moves away from p1 toward p2 one cell at a time (DH and DV the directions to p2's column and row);
// the bound of steps keeps a degenerate mapping from walking on (and the edges looked up within the
// tables).
template <int DH, int DV, typename Mark>
[[gnu::always_inline]] inline void WalkCells(const int32_t* ce, const int32_t* re, int32_t row, int32_t col, int32_t h1,
                                             int32_t v1, int32_t h2, int32_t v2, Mark& mark) {
  auto put = [&] {
    if (static_cast<uint32_t>(row) < kSnapRows && static_cast<uint32_t>(col) < kSnapCols) mark(row * kSnapCols + col);
  };
  int32_t steps = 0;
  if (DH != 0 && DV != 0 && h2 != h1) {
    // Along the columns, stepping a row instead where the segment leaves the cell through its top
    // or bottom before the column edge it heads for.
    const double s = static_cast<double>(v2 - v1) / (h2 - h1);
    int32_t bound = ce[DH < 0 ? col : col + 1];
    int32_t b = RoundL(v1 + s * (bound - h1));
    while ((DH < 0 ? h2 < bound : h2 > bound) && steps++ < kWalkMaxSteps) {
      if (DV < 0 ? b < re[row] : b > re[row + 1]) {
        row += DV;
      } else {
        col += DH;
        bound = ce[DH < 0 ? col : col + 1];
        b = RoundL(v1 + s * (bound - h1));
      }
      put();
    }
  } else if (DH != 0) {
    while ((DH < 0 ? h2 < ce[col] : h2 > ce[col + 1]) && steps++ < kWalkMaxSteps) {
      col += DH;
      put();
    }
  }
  if (DV != 0) {
    while ((DV < 0 ? v2 < re[row] : v2 > re[row + 1]) && steps++ < kWalkMaxSteps) {
      row += DV;
      put();
    }
  }
}

// AddSnapSegment past its start.
// The segment table segments are marked in: none without one or for a mapping too small to walk.
[[gnu::always_inline]] inline SegTable SegmentStore(const GridCache& g) {
  if (g.map.pixPerCol < 1e-12 || g.map.pixPerRow < 1e-12) return {};
  return CurSegTable();
}

// PutSegment with the table looked up.
[[gnu::always_inline]] inline void PutSegmentIn(const GridCache& g, const SegTable& table, tb::Point p1, tb::Point p2,
                                                Coord c1, Coord c2, const SnapRef& ref) {
  const SnapGridMapRec& m = g.map;
  if (p1.h == p2.h && p1.v == p2.v) return;
  const PointCells at(g);
  int32_t row, col;
  if (at.Inside(p1) && at.Inside(p2)) [[likely]] {
    row = g.rowOf[static_cast<uint32_t>(p1.v - m.rect.top)];
    col = g.colOf[static_cast<uint32_t>(p1.h - m.rect.left)];
  } else {
    const bool in1 = at.Inside(p1);
    const bool in2 = at.Inside(p2);
    const Box visible = VisibleBox();
    if (!ClipSegToBox(&c1, &c2, &visible, false, true)) return;
    auto replace = [&](Coord c, tb::Point* p) {
      const double x = XToPixReal(c.x);
      const double y = YToPixReal(c.y);
      if (std::fabs(x) >= gPixLimit || std::fabs(y) >= gPixLimit) return false;
      *p = CoordToPt(c);
      return true;
    };
    if (!in1 && !replace(c1, &p1)) return;
    if (!in2 && !replace(c2, &p2)) return;
    row = g.Row(p1.v);
    col = g.Col(p1.h);
  }
  const int32_t h1 = p1.h - m.rect.left;
  const int32_t v1 = p1.v - m.rect.top;
  const int32_t h2 = p2.h - m.rect.left;
  const int32_t v2 = p2.v - m.rect.top;
  const int32_t* ce = g.ColEdges();
  const int32_t* re = g.RowEdges();
  const int32_t dh = h2 < ce[col] ? -1 : (h2 > ce[col + 1] ? 1 : 0);
  const int32_t dv = v2 < re[row] ? -1 : (v2 > re[row + 1] ? 1 : 0);
  CellMarker marker(table, ref);
  marker.MarkCell(row * kSnapCols + col);
  auto mark = [&marker](int32_t cell) { marker.MarkCell(cell); };
  switch ((dh + 1) * 3 + dv + 1) {
    case 0: WalkCells<-1, -1>(ce, re, row, col, h1, v1, h2, v2, mark); break;
    case 1: WalkCells<-1, 0>(ce, re, row, col, h1, v1, h2, v2, mark); break;
    case 2: WalkCells<-1, 1>(ce, re, row, col, h1, v1, h2, v2, mark); break;
    case 3: WalkCells<0, -1>(ce, re, row, col, h1, v1, h2, v2, mark); break;
    case 5: WalkCells<0, 1>(ce, re, row, col, h1, v1, h2, v2, mark); break;
    case 6: WalkCells<1, -1>(ce, re, row, col, h1, v1, h2, v2, mark); break;
    case 7: WalkCells<1, 0>(ce, re, row, col, h1, v1, h2, v2, mark); break;
    case 8: WalkCells<1, 1>(ce, re, row, col, h1, v1, h2, v2, mark); break;
    default: break;  // within the cell
  }
}

[[gnu::always_inline]] inline void PutSegment(const GridCache& g, tb::Point p1, tb::Point p2, Coord c1, Coord c2,
                                              const SnapRef& ref) {
  const SegTable table = SegmentStore(g);
  if (table.slots != nullptr) PutSegmentIn(g, table, p1, p2, c1, c2, ref);
}

}  // namespace

namespace {

size_t LogSize(size_t bytes) { return (bytes + 7) & ~size_t{7}; }

bool Deferring() { return gDeferOn && !gReplaying; }

// Room for a record of bytes in the log, its header written: null when the call is to register
// directly instead (the log replayed first, so that the order holds), or when it registers nothing
// (no pass, no mapping).
unsigned char* LogAppend(LogOp op, int32_t count, int32_t index, size_t bytes) {
  if (!Deferring()) {
    if (!gLog.empty() && !gReplaying) ReplayLog();
    return nullptr;
  }
  if (PassBlocked()) return nullptr;
  const SnapGridMapRec* m = MapRec();
  if (m == nullptr) return nullptr;
  const RegEnv env{ScreenMapping(), *m, GetVisibleModelBox()};
  const size_t need = sizeof(LogHead) + LogSize(bytes);
  if (gLog.size + need > kLogMaxBytes || !gLog.Grow(need)) {
    ReplayLog();
    return nullptr;
  }
  if (gLogEnvs.empty() || std::memcmp(&gLogEnvs.back(), &env, sizeof env) != 0) {
    if (gLogEnvs.size() > UINT16_MAX) {
      ReplayLog();
      return nullptr;
    }
    try {
      gLogEnvs.push_back(env);
    } catch (const std::bad_alloc&) {
      ReplayLog();
      return nullptr;
    }
  }
  const LogHead h{op, 0, static_cast<uint16_t>(gLogEnvs.size() - 1), count, index, 0};
  unsigned char* at = gLog.data.get() + gLog.size;
  std::memcpy(at, &h, sizeof h);
  gLog.size += need;
  return at + sizeof h;
}

bool LogRecord(LogOp op, int32_t count, int32_t index, const void* data, size_t bytes) {
  unsigned char* p = LogAppend(op, count, index, bytes);
  if (p == nullptr) return false;
  std::memcpy(p, data, bytes);
  return true;
}

bool LogPoints(const tb::Point* pts, const SnapKey* keys, int32_t n, int32_t index) {
  const size_t ptBytes = n * sizeof(tb::Point);
  unsigned char* p = LogAppend(LogOp::kPoints, n, index, ptBytes + n * sizeof(SnapKey));
  if (p == nullptr) return false;
  std::memcpy(p, pts, ptBytes);
  std::memcpy(p + ptBytes, keys, n * sizeof(SnapKey));
  return true;
}

// The registrations themselves, as the calls of the same names make them past their start.
void EagerPoints(const tb::Point* pts, const SnapKey* keys, int32_t n, int32_t index) {
  if (const GridCache* grid = RegistrationGrid()) PutPoints(grid, pts, keys, n, index);
}

void EagerSegment(tb::Point p1, tb::Point p2, Coord c1, Coord c2, const SnapRef& ref) {
  if (const GridCache* grid = RegistrationGrid()) PutSegment(*grid, p1, p2, c1, c2, ref);
}

void EagerLines(const SnapLineIn* lines, int32_t n) {
  // The pass, the mapping and the stores looked up once for the batch, and again after a failed
  // growth's warning (which may have changed anything).
  const GridCache* grid = RegistrationGrid();
  if (grid == nullptr) return;
  CellEntries* kept = PointStore();
  SegTable table = SegmentStore(*grid);
  for (int32_t i = 0; i < n; ++i) {
    const SnapLineIn& l = lines[i];
    if (l.n > 0 && kept != nullptr) {
      const bool warned = gGrowAlertShown;
      kept = PutPointsIn(grid, kept, l.pts, l.keys, std::min(l.n, 3), l.index);
      if (gGrowAlertShown != warned) {
        if ((grid = RegistrationGrid()) == nullptr) return;
        kept = PointStore();
        table = SegmentStore(*grid);
      }
    }
    if (table.slots != nullptr) PutSegmentIn(*grid, table, l.p1, l.p2, l.c1, l.c2, l.ref);
  }
}

void EagerSegments(const SnapSegIn* segs, int32_t n) {
  const GridCache* grid = RegistrationGrid();
  if (grid == nullptr) return;
  const SegTable table = SegmentStore(*grid);
  if (table.slots == nullptr) return;
  for (int32_t i = 0; i < n; ++i) {
    const SnapSegIn& s = segs[i];
    PutSegmentIn(*grid, table, s.p1, s.p2, s.c1, s.c2, s.ref);
  }
}

}  // namespace

void AddSnapPoint(tb::Point pt, SnapKey key, int32_t index) { AddSnapPoints(&pt, &key, 1, index); }

void AddSnapPoints(const tb::Point* pts, const SnapKey* keys, int32_t n, int32_t index) {
  RegisterPendingLines();
  if (pts == nullptr || keys == nullptr || n <= 0) return;
  if (!LogPoints(pts, keys, n, index)) EagerPoints(pts, keys, n, index);
}

void AddSnapLine(const tb::Point* pts, const SnapKey* keys, int32_t n, int32_t index, tb::Point p1, tb::Point p2, Coord c1,
                 Coord c2, SnapRef ref) {
  RegisterPendingLines();
  const bool withPoints = pts != nullptr && keys != nullptr && n > 0;
  if (Deferring()) {
    const SnapSegIn seg{p1, p2, c1, c2, ref};
    if (!withPoints || LogPoints(pts, keys, n, index)) {
      if (!LogRecord(LogOp::kSegments, 1, 0, &seg, sizeof seg)) EagerSegment(p1, p2, c1, c2, ref);
      return;
    }
  }
  const GridCache* grid = RegistrationGrid();
  if (grid == nullptr) return;
  if (withPoints) {
    const bool warned = gGrowAlertShown;
    PutPoints(grid, pts, keys, n, index);
    // The warning of a failed growth may have changed anything: the segment starts afresh.
    if (gGrowAlertShown != warned && (grid = RegistrationGrid()) == nullptr) return;
  }
  PutSegment(*grid, p1, p2, c1, c2, ref);
}

void AddSnapLines(const SnapLineIn* lines, int32_t n) {
  RegisterPendingLines();
  if (lines == nullptr || n <= 0) return;
  if (!LogRecord(LogOp::kLines, n, 0, lines, n * sizeof(SnapLineIn))) EagerLines(lines, n);
}

void SnapLineBatch::NotePending() {
  if (gPendingLines != this) RegisterPendingLines();  // another run's lines go first
  gPendingLines = this;
}

void SnapLineBatch::Flush() {
  if (gPendingLines == this) gPendingLines = nullptr;
  const int32_t n = n_;
  n_ = 0;
  if (n > 0) AddSnapLines(lines_, n);
}

void RemoveSnapPoint(tb::Point pt, SnapKey key, int32_t index) {
  SettleSnapGrid();
  if (!InGridRect(pt)) return;
  ReleaseCellEntries();
  SnapCellHdr* cells = Cells();
  SnapPointEntry* pts = Points();
  if (cells == nullptr || pts == nullptr) return;
  SnapCellHdr& cell = cells[SnapGridRow(pt.v) * kSnapCols + SnapGridCol(pt.h)];
  const SnapRef want{key.kind, key.flag, key.sub, index};
  int32_t i = 0;
  while (i < cell.count) {
    SnapPointEntry& e = pts[cell.first + i];
    if (SameRef(e.ref, want)) {
      e = pts[cell.first + cell.count - 1];
      --cell.count;
    } else {
      ++i;
    }
  }
}

void AddSnapSegment(tb::Point p1, tb::Point p2, Coord c1, Coord c2, SnapRef ref) {
  RegisterPendingLines();
  const SnapSegIn seg{p1, p2, c1, c2, ref};
  if (!LogRecord(LogOp::kSegments, 1, 0, &seg, sizeof seg)) EagerSegment(p1, p2, c1, c2, ref);
}

namespace {

// AddSnapCircle past the pass test.
void PutCircle(const Circle& circle, const SnapRef& ref) {
  if (Segs() == nullptr) return;
  const double r = circle.radius;
  const Coord c = circle.centre;
  const RoundMapping pix;
  const tb::Rect pixBox{static_cast<int16_t>(pix.V(c.y + r)), static_cast<int16_t>(pix.H(c.x - r)),
                        static_cast<int16_t>(pix.V(c.y - r)), static_cast<int16_t>(pix.H(c.x + r))};
  SegTable t = CurSegTable();
  RegisterRound(t, pix, c, r, pixBox, nullptr, nullptr, nullptr, ref);
}

// AddSnapArc past the pass test; withAngles: the edge's angles are those of its ends.
void PutArc(const ElemEdge& edge, const SnapRef& ref, bool withAngles = false) {
  if (Segs() == nullptr) return;
  Box box;
  CalcArcBox(&edge.begPt, &edge.endPt, &edge.centre, &box);
  const RoundMapping pix;
  const tb::Rect pixBox{static_cast<int16_t>(pix.V(box.yMax)), static_cast<int16_t>(pix.H(box.xMin)),
                        static_cast<int16_t>(pix.V(box.yMin)), static_cast<int16_t>(pix.H(box.xMax))};
  const double r = std::hypot(edge.begPt.x - edge.centre.x, edge.begPt.y - edge.centre.y);
  const double begAng = withAngles ? edge.begAng : CalcAng(&edge.centre, &edge.begPt);
  const double endAng = withAngles ? edge.endAng : CalcAng(&edge.centre, &edge.endPt);
  const Coord ends[2] = {edge.begPt, edge.endPt};
  SegTable t = CurSegTable();
  RegisterRound(t, pix, edge.centre, r, pixBox, &begAng, &endAng, ends, ref);
}

// The points of a figure and then the figure itself (put), as AddSnapPoints and the figure's own call
// would register them: the pass is tested again when the points' growth warned.
template <typename Put>
void PutPointsThen(const tb::Point* pts, const SnapKey* keys, int32_t n, int32_t index, Put put) {
  if (PassBlocked()) return;
  if (pts != nullptr && keys != nullptr && n > 0) {
    if (const SnapGridMapRec* m = MapRec()) {
      const bool warned = gGrowAlertShown;
      PutPoints(&GridCacheOf(*m), pts, keys, n, index);
      if (gGrowAlertShown != warned && PassBlocked()) return;
    }
  }
  put();
}

// A circle or arc record: the figure and its reference.
template <typename Figure>
struct RoundRec {
  Figure figure;
  SnapRef ref;
};

// Logs a figure's points (if any) and then the figure; false when it is to be registered directly
// (the log replayed already).
template <typename Figure>
bool LogRound(const tb::Point* pts, const SnapKey* keys, int32_t n, int32_t index, LogOp op, const Figure& figure,
              const SnapRef& ref) {
  if (!Deferring()) return false;
  if (pts != nullptr && keys != nullptr && n > 0 && !LogPoints(pts, keys, n, index)) return false;
  const RoundRec<Figure> rec{figure, ref};
  return LogRecord(op, 1, 0, &rec, sizeof rec);
}

}  // namespace

void AddSnapCircle(const Circle& circle, SnapRef ref) {
  RegisterPendingLines();
  if (LogRound(nullptr, nullptr, 0, 0, LogOp::kCircle, circle, ref)) return;
  if (!PassBlocked()) PutCircle(circle, ref);
}

void AddSnapArc(const ElemEdge& edge, SnapRef ref) {
  RegisterPendingLines();
  if (LogRound(nullptr, nullptr, 0, 0, LogOp::kArc, edge, ref)) return;
  if (!PassBlocked()) PutArc(edge, ref);
}

void AddSnapCircleElem(const tb::Point* pts, const SnapKey* keys, int32_t n, int32_t index, const Circle& circle,
                       SnapRef ref) {
  RegisterPendingLines();
  if (LogRound(pts, keys, n, index, LogOp::kCircle, circle, ref)) return;
  PutPointsThen(pts, keys, n, index, [&] { PutCircle(circle, ref); });
}

void AddSnapArcElem(const tb::Point* pts, const SnapKey* keys, int32_t n, int32_t index, const ElemEdge& edge, SnapRef ref) {
  RegisterPendingLines();
  if (LogRound(pts, keys, n, index, LogOp::kArcAngles, edge, ref)) return;
  PutPointsThen(pts, keys, n, index, [&] { PutArc(edge, ref, true); });
}

void AddSnapSegments(const SnapSegIn* segs, int32_t n) {
  RegisterPendingLines();
  if (segs == nullptr || n <= 0) return;
  if (!LogRecord(LogOp::kSegments, n, 0, segs, n * sizeof(SnapSegIn))) EagerSegments(segs, n);
}

void AddSnapPointsAndSegments(const tb::Point* pts, const SnapKey* keys, int32_t nPts, int32_t index,
                              const SnapSegIn* segs, int32_t nSegs) {
  if (pts == nullptr || keys == nullptr || nPts <= 0 || segs == nullptr || nSegs <= 0) {
    AddSnapPoints(pts, keys, nPts, index);
    AddSnapSegments(segs, nSegs);
    return;
  }
  RegisterPendingLines();
  // Both records in one piece of the log (the first's room rounded as LogAppend rounds it), under
  // one environment; when the log cannot take them, the two calls in turn.
  const size_t ptBytes = nPts * sizeof(tb::Point), keyBytes = nPts * sizeof(SnapKey);
  const size_t segBytes = nSegs * sizeof(SnapSegIn);
  const size_t firstRoom = LogSize(ptBytes + keyBytes);
  unsigned char* p = LogAppend(LogOp::kPoints, nPts, index, firstRoom + sizeof(LogHead) + segBytes);
  if (p == nullptr) {
    AddSnapPoints(pts, keys, nPts, index);
    AddSnapSegments(segs, nSegs);
    return;
  }
  // The room was asked for as one record: the first header gets its own count, the second follows.
  LogHead first;
  std::memcpy(&first, p - sizeof(LogHead), sizeof first);
  std::memcpy(p, pts, ptBytes);
  std::memcpy(p + ptBytes, keys, keyBytes);
  const LogHead second{LogOp::kSegments, 0, first.env, nSegs, 0, 0};
  std::memcpy(p + firstRoom, &second, sizeof second);
  std::memcpy(p + firstRoom + sizeof second, segs, segBytes);
}

namespace {

void ReplayLog() {
  if (gReplaying) return;
  // The log is taken out first: what the replay sets off (an alert) finds it empty.
  LogBuffer log;
  std::vector<RegEnv> envs;
  log.swap(gLog);
  envs.swap(gLogEnvs);
  gReplaying = true;
  gLiveScreen = ScreenMapping();
  size_t at = 0;
  while (at + sizeof(LogHead) <= log.size) {
    LogHead h;
    std::memcpy(&h, log.data.get() + at, sizeof h);
    at += sizeof h;
    const unsigned char* p = log.data.get() + at;
    const RegEnv& env = envs[h.env];
    ScreenMapping() = env.screen;
    gReplayEnv = &env;
    switch (h.op) {
      case LogOp::kPoints: {
        const auto* pts = reinterpret_cast<const tb::Point*>(p);
        EagerPoints(pts, reinterpret_cast<const SnapKey*>(pts + h.count), h.count, h.index);
        at += LogSize(h.count * (sizeof(tb::Point) + sizeof(SnapKey)));
        break;
      }
      case LogOp::kLines:
        EagerLines(reinterpret_cast<const SnapLineIn*>(p), h.count);
        at += LogSize(h.count * sizeof(SnapLineIn));
        break;
      case LogOp::kSegments:
        EagerSegments(reinterpret_cast<const SnapSegIn*>(p), h.count);
        at += LogSize(h.count * sizeof(SnapSegIn));
        break;
      case LogOp::kCircle: {
        RoundRec<Circle> rec;
        std::memcpy(&rec, p, sizeof rec);
        PutCircle(rec.figure, rec.ref);
        at += LogSize(sizeof rec);
        break;
      }
      case LogOp::kArc:
      case LogOp::kArcAngles: {
        RoundRec<ElemEdge> rec;
        std::memcpy(&rec, p, sizeof rec);
        PutArc(rec.figure, rec.ref, h.op == LogOp::kArcAngles);
        at += LogSize(sizeof rec);
        break;
      }
    }
    gReplayEnv = nullptr;
    ScreenMapping() = gLiveScreen;
  }
  gReplaying = false;
  // The storage is kept for the next redraw's log unless the replay set off a new one.
  if (gLog.empty()) {
    log.clear();
    envs.clear();
    gLog.swap(log);
    gLogEnvs.swap(envs);
  }
}

}  // namespace

void AddOpeningSnapPoints(int32_t index, int16_t kind, const Coord corners[4], int16_t count, const Coord* jambs) {
  if (gRecording() == 0 || corners == nullptr) return;
  const bool removing = gRemoving() != 0;
  auto put = [&](Coord c, int16_t sub) {
    const SnapKey key{static_cast<uint8_t>(kind), 0, sub};
    if (removing) {
      RemoveSnapPoint(CoordToPt(c), key, index);
    } else {
      AddSnapPoint(CoordToPt(c), key, index);
    }
  };
  for (int16_t i = 0; i < 4; ++i) put(corners[i], i);
  put(Coord{(corners[0].x + corners[1].x) / 2, (corners[0].y + corners[1].y) / 2}, 4);
  if (count >= 5 && jambs != nullptr) {
    const int32_t s = (jambs[0].x == corners[0].x && jambs[0].y == corners[0].y) ? 1 : 0;
    const int32_t offs[6] = {0, 1, 2, 4, 5, 6};
    for (int16_t i = 0; i < 6; ++i) {
      const int32_t n = s + offs[i];
      if (n >= count) break;  // only the jamb points the caller gave
      put(jambs[n], static_cast<int16_t>(21 + i));
    }
  }
}

namespace {

// Empties the segment slots a test picks: kind byte 0, and the bytes clear names cleared as well.
template <typename Match, typename Clear>
void ForgetSlots(Match match, Clear clear) {
  SnapRef* segs = Segs();
  if (segs == nullptr) return;
  uint64_t* bytes = gSlotBytes.owner == gStores->segs ? gSlotBytes.cell : nullptr;
  for (int32_t i = 0; i < kSnapSegSlots; ++i) {
    SnapRef& s = segs[i];
    if (!match(s)) continue;
    s.kind = 0;
    clear(s);
    if (bytes != nullptr) bytes[i / kSnapCellSlots] &= ~(uint64_t{0xFF} << (8 * (i % kSnapCellSlots)));
  }
}

}  // namespace

void ForgetSnapElem(SnapRef ref) {
  SettleSnapGrid();
  ForgetSlots([&](const SnapRef& s) { return s.kind == ref.kind && s.flag == ref.flag && s.sub == ref.sub && s.index == ref.index; },
              [](SnapRef& s) {
                s.flag = 0;
                s.sub = 0;
              });
}

void ForgetSnapElem16(SnapRef ref) {
  SettleSnapGrid();
  ForgetSlots([&](const SnapRef& s) { return s.kind == ref.kind && s.flag == ref.flag && s.index == ref.index; },
              [](SnapRef& s) { s.flag = 0; });
}

void ForgetSnapElemKind(SnapRef ref) {
  SettleSnapGrid();
  ForgetSlots([&](const SnapRef& s) { return s.kind == ref.kind && s.index == ref.index; }, [](SnapRef&) {});
}

SnapPointEntry* SnapPointAt(int32_t n) {
  SettleSnapGrid();
  ReleaseCellEntries();  // the caller may change the entry
  SnapPointEntry* pts = Points();
  if (pts == nullptr || n < 0 || n >= PointCount()) return nullptr;
  return pts + n;
}

int32_t SnapPointCapacity() {
  SettleSnapGrid();
  return PointCount();
}

const SnapCellHdr* SnapCellAt(int32_t k) {
  SettleSnapGrid();
  WriteCellEntries();  // the headers' pending moves
  SnapCellHdr* cells = Cells();
  if (cells == nullptr || k < 0 || k > kSnapCells) return nullptr;
  return cells + k;
}

const SnapRef* SnapCellSegs(int32_t cell) {
  SettleSnapGrid();
  SnapRef* segs = Segs();
  if (segs == nullptr || cell < 0 || cell >= kSnapCells) return nullptr;
  return segs + cell * kSnapCellSlots;
}

const SnapPointEntry* NextSnapPoint(int16_t row, int16_t col, const TypeSet* kinds, int32_t* pos, bool editableOnly) {
  SettleSnapGrid();
  if (pos == nullptr || row < 0 || row >= kSnapRows || col < 0 || col >= kSnapCols) return nullptr;
  const SnapCellHdr* cell = SnapCellAt(row * kSnapCols + col);
  WriteCellEntries();
  SnapPointEntry* pts = Points();
  if (cell == nullptr || pts == nullptr) return nullptr;
  while (*pos >= 0 && *pos < cell->count) {
    const SnapPointEntry* e = pts + cell->first + *pos;
    ++*pos;
    if (kinds != nullptr && !InTypeSet(kinds, e->ref.kind)) continue;
    if (!IsSnapElemLive(e->ref.kind, e->ref.index)) continue;
    if (editableOnly) {
      SelItem item;
      std::memcpy(&item, &e->ref, sizeof item);
      if (CheckSelEditRight(item, 1, false) != 0) continue;
    }
    return e;
  }
  return nullptr;
}

bool IsSnapElemLive(int16_t kind, int32_t index) {
  if (kind == 41 || kind == 42 || kind == 43) return true;
  const ElemTypeCode type = KindToTypeCode(kind);
  if (type == 0) return true;
  if (index < 1 || index > GetElemCount(type, nullptr, false)) return false;
  const ElemHead* rec = GetElemRec(type, index);
  return rec != nullptr && rec->state > 0;
}

void SetSnapRegistrationDeferred(bool on) {
  SettleSnapGrid();
  gDeferOn = on;
}

bool IsSnapRegistrationDeferred() { return gDeferOn; }
