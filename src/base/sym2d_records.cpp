#include "base/sym2d_records.h"

#include "base/byte_order.h"

namespace {

constexpr int32_t kHeaderSize = 88;
constexpr uint8_t kHeaderKind = 1;
constexpr uint8_t kImageVersion = 14;
constexpr int32_t kSmallestRecord = 8;  // the end record

// A run of count values of one width (2, 4 or 8 bytes) at an offset.
struct Run {
  int32_t offset;
  int width;
  int count;
};

// A variable block of a record: where the head keeps its byte count and its offset (counted from the
// record's start), and the layout of one entry. A block without entry runs holds bytes that stay.
struct Block {
  int32_t bytesAt;
  int32_t offsetAt;
  int32_t entrySize;
  Run entry[2];
  int entryRuns;
};

struct RecordLayout {
  uint8_t kind;
  int32_t headSize;
  Run head[5];
  int headRuns;
  Block blocks[3];
  int blockCount;
};

// Header: length, box, fonts-mapped flag, end offset, the eight record counts and the last word. The
// byte-order word at 6 reads the same in both orders; it is set to the new order's code instead.
constexpr Run kHeaderRuns[] = {{0, 4, 1}, {8, 8, 4}, {40, 2, 1}, {48, 4, 1}, {52, 4, 8}, {84, 4, 1}};

constexpr RecordLayout kLayouts[] = {
    // hotspot: layer, point
    {2, 24, {{0, 4, 1}, {6, 2, 1}, {8, 8, 2}}, 3, {}, 0},
    // line: line type, two points, layer
    {3, 48, {{0, 4, 1}, {6, 2, 1}, {8, 8, 4}, {40, 2, 1}}, 4, {}, 0},
    // arc: line type, centre, radius, axis direction and ratio, two angles, two points; layer
    {4, 112, {{0, 4, 1}, {6, 2, 1}, {8, 8, 11}, {100, 2, 1}}, 4, {}, 0},
    // text: layer, font and the field after it, anchor and angle, five floats, five counts and
    // offsets; the characters stay, the line starts are int16
    {5, 80, {{0, 4, 1}, {6, 2, 1}, {12, 2, 2}, {16, 8, 3}, {40, 4, 10}}, 5,
     {{64, 68, 1, {}, 0}, {72, 76, 2, {{0, 2, 1}}, 1}}, 2},
    // fill: fill, layer, the field at 12, area point and the 8-byte value, nine counts and offsets;
    // coordinates, int32 contour ends, arcs of int32, int32, double
    {6, 80, {{0, 4, 1}, {6, 2, 2}, {12, 2, 1}, {16, 8, 3}, {40, 4, 9}}, 5,
     {{48, 52, 16, {{0, 8, 2}}, 1}, {56, 60, 4, {{0, 4, 1}}, 1}, {68, 72, 16, {{0, 4, 2}, {8, 8, 1}}, 2}}, 3},
    // spline: line type, layer, six counts and offsets; points, items of three doubles
    {7, 40, {{0, 4, 1}, {6, 2, 2}, {16, 4, 6}}, 3, {{24, 28, 16, {{0, 8, 2}}, 1}, {32, 36, 24, {{0, 8, 3}}, 1}}, 2},
    // font: font number; the name stays
    {8, 40, {{0, 4, 1}, {6, 2, 1}}, 2, {}, 0},
    // picture: layer, two corners and the angle, size and offset; the picture data stay
    {9, 64, {{0, 4, 1}, {8, 2, 1}, {16, 8, 5}, {56, 4, 2}}, 4, {{56, 60, 1, {}, 0}}, 1},
};

const RecordLayout* LayoutOf(uint8_t kind) {
  for (const RecordLayout& l : kLayouts) {
    if (l.kind == kind) return &l;
  }
  return nullptr;
}

int32_t OtherLong(const char* p) {
  int32_t v = GetLongAt(p);
  SwapLong(&v);
  return v;
}

void SwapRuns(char* p, const Run* runs, int n) {
  for (int i = 0; i < n; i++) SwapValues(p + runs[i].offset, runs[i].width, runs[i].count);
}

// Checks one record of a known kind (its length already within the data) and swaps it when apply is
// set. Its head must fit in it, and every non-empty block must lie behind the head, within the record
// and apart from the other blocks.
bool SwapRecord(char* rec, int32_t length, const RecordLayout& layout, bool apply) {
  if (length < layout.headSize) return false;
  int64_t from[3], to[3];
  for (int i = 0; i < layout.blockCount; i++) {
    const Block& b = layout.blocks[i];
    const int64_t bytes = OtherLong(rec + b.bytesAt), offset = OtherLong(rec + b.offsetAt);
    if (bytes < 0) return false;
    from[i] = offset;
    to[i] = offset + bytes;
    if (bytes == 0) continue;
    if (offset < layout.headSize || to[i] > length) return false;
    for (int k = 0; k < i; k++) {
      if (to[k] > from[k] && from[i] < to[k] && from[k] < to[i]) return false;
    }
  }
  if (!apply) return true;
  SwapRuns(rec, layout.head, layout.headRuns);
  for (int i = 0; i < layout.blockCount; i++) {
    const Block& b = layout.blocks[i];
    if (b.entryRuns == 0) continue;
    const int64_t entries = (to[i] - from[i]) / b.entrySize;
    char* e = rec + from[i];
    for (int64_t k = 0; k < entries; k++, e += b.entrySize) SwapRuns(e, b.entry, b.entryRuns);
  }
  return true;
}

// Walks the records behind the header, checking each; swaps them too when apply is set.
bool WalkRecords(char* data, int32_t size, bool apply) {
  int64_t pos = kHeaderSize;
  while (size - pos >= 5) {  // room for a length and a kind
    char* rec = data + pos;
    const int32_t length = OtherLong(rec);
    const auto kind = static_cast<uint8_t>(rec[4]);
    if (length <= 0 || kind == 0) {
      if (apply) SwapValues(rec, 4, 1);
      return true;
    }
    if (length < kSmallestRecord || length > size - pos) return false;
    if (const RecordLayout* layout = LayoutOf(kind)) {
      if (!SwapRecord(rec, length, *layout, apply)) return false;
    } else if (apply) {
      SwapValues(rec, 4, 1);  // a kind this version does not know is passed over by its length
    }
    pos += length;
  }
  return true;
}

}  // namespace

int16_t Swap2DRecords(char* data, int32_t size, int16_t platform) {
  if (data == nullptr || size < kHeaderSize) return -1;
  if (OtherLong(data) != kHeaderSize || static_cast<uint8_t>(data[4]) != kHeaderKind ||
      static_cast<uint8_t>(data[5]) != kImageVersion) {
    return -1;
  }
  if (!WalkRecords(data, size, false)) return -1;
  SwapRuns(data, kHeaderRuns, static_cast<int>(sizeof kHeaderRuns / sizeof kHeaderRuns[0]));
  PutShortAt(data + 6, platform);
  WalkRecords(data, size, true);
  return 0;
}
