/*
 * Keeps enhanced metafiles as byte vectors in a table keyed by handle and converts between them
 * and the older Windows metafile form. Going in, the records are first walked and checked, then
 * rewritten one by one with their coordinates mapped onto pixel bounds, wrapped in a new header
 * and end record, and stored through SetEnhMetaFileBits. Going out, the stored bytes are rewritten
 * the other way on every call, and the result is not kept. Both directions share the object slot
 * bookkeeping and one count of records that could not be carried over, which a new conversion
 * starts again from zero. Files are read whole, checked record by record and then stored the same
 * way.
 */
#include "platform/win32/metafiles.h"

#include "platform/win32/gdi_dc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/emulation/paths.h"

namespace w32 {
namespace {

// Owns the bytes of the live metafiles. An entry runs from the header through nBytes, so its first
// sizeof(ENHMETAHEADER) bytes can be read without another check.
std::map<HENHMETAFILE, std::vector<BYTE>> gMetafiles;
// The next handle to give out. 0 is the failure answer of the functions that make metafiles, so it
// must not become a handle.
HENHMETAFILE gNext = 1;

// The pointer leads into the table itself. Map entries do not move, so it stays good while other
// metafiles come and go, but ends when this handle is deleted.
const std::vector<BYTE>* Find(HENHMETAFILE mf) {
  const auto it = gMetafiles.find(mf);
  return it != gMetafiles.end() ? &it->second : nullptr;
}

constexpr UINT kWinMetaHeaderSize = 18;
// 268,435,456 bytes, which also keeps a file's length well inside the UINT that the calls take.
constexpr size_t kMaxEnhMetaFileBytes = size_t{256} << 20;
constexpr WORD kSetWindowExt = 0x020C;

// Copied byte by byte because a record's fields may lie at addresses not aligned for their type.
uint16_t Word(const BYTE* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

uint32_t DWord(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void PutDWord(std::vector<BYTE>* out, DWORD v) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&v);
  out->insert(out->end(), p, p + 4);
}

// The records of a Windows metafile: their offsets, after a header of the documented form; false
// when the header or any record does not fit the bytes (each at least 3 words) or no end record
// closes them.
bool WalkWinMetaFile(UINT size, const BYTE* data, std::vector<uint64_t>* records) {
  // The 18 header bytes must be present before the type and the header length, which is counted in
  // words (9), are read.
  if (data == nullptr || size < kWinMetaHeaderSize) return false;
  const uint16_t type = Word(data), headerWords = Word(data + 2);
  if ((type != 1 && type != 2) || headerWords != kWinMetaHeaderSize / 2) return false;
  uint64_t at = kWinMetaHeaderSize;
  // Six bytes are the smallest record: a 4-byte size and a 2-byte function number.
  while (at + 6 <= size) {
    // Sizes count 16-bit words. Doubling in 64 bits matters: 0x80000000 words would wrap to 0 in
    // 32 bits and seem to fit.
    const uint64_t bytes = static_cast<uint64_t>(DWord(data + at)) * 2;
    const uint16_t function = Word(data + at + 4);
    // The lower limit also makes the walk move forward, as a size of 0 would hold it in place.
    // Since records pass this test, the later passes over them read sizes and functions without
    // checking again.
    if (bytes < 6 || at + bytes > size) return false;
    // The end record is not added to the list, and bytes after it are ignored.
    if (function == 0) return true;
    records->push_back(at);
    at += bytes;
  }
  // The bytes ran out before an end record. The list may already hold offsets by now, so it is of
  // use only after true.
  return false;
}

// Windows metafile functions.
constexpr WORD kMfSaveDC = 0x001E, kMfRestoreDC = 0x0127, kMfSetMapMode = 0x0103;
constexpr WORD kMfSetWindowOrg = 0x020B, kMfSetViewportOrg = 0x020D, kMfSetViewportExt = 0x020E;
constexpr WORD kMfLineTo = 0x0213, kMfMoveTo = 0x0214, kMfEllipse = 0x0418, kMfRectangle = 0x041B;
constexpr WORD kMfRoundRect = 0x061C, kMfPatBlt = 0x061D, kMfArc = 0x0817, kMfPie = 0x081A, kMfChord = 0x0830;
constexpr WORD kMfPolygon = 0x0324, kMfPolyline = 0x0325, kMfTextOut = 0x0521, kMfExtTextOut = 0x0A32;
constexpr WORD kMfStretchDIB = 0x0F43, kMfCreatePen = 0x02FA, kMfCreateBrush = 0x02FC, kMfCreateFont = 0x02FB;
constexpr WORD kMfSelectObject = 0x012D, kMfDeleteObject = 0x01F0;
// Enhanced metafile records.
constexpr DWORD kEmSetWindowExt = 9, kEmSetWindowOrg = 10, kEmSetViewportExt = 11, kEmSetViewportOrg = 12;
constexpr DWORD kEmSetMapMode = 17, kEmMoveTo = 27, kEmSaveDC = 33, kEmRestoreDC = 34, kEmSelectObject = 37;
constexpr DWORD kEmCreatePen = 38, kEmCreateBrush = 39, kEmDeleteObject = 40, kEmEllipse = 42, kEmRectangle = 43;
constexpr DWORD kEmRoundRect = 44, kEmArc = 45, kEmChord = 46, kEmPie = 47, kEmLineTo = 54, kEmFillRgn = 71;
constexpr DWORD kEmPaintRgn = 74, kEmInvertRgn = 73, kEmStretchDIBits = 81, kEmCreateFont = 82;
constexpr DWORD kEmTextOut = 83, kEmPolygon16 = 86, kEmPolyline16 = 87;
constexpr DWORD kPatCopy = 0x00F00021, kDstInvert = 0x00550009;

// Records the latest conversion left out, in either direction. It is reset once the input is
// accepted, so a call refused before that leaves the earlier count standing.
int gDroppedRecords = 0;

int16_t SWord(const BYTE* p) { return static_cast<int16_t>(Word(p)); }
int32_t SDWord(const BYTE* p) { return static_cast<int32_t>(DWord(p)); }

void PutWord(std::vector<BYTE>* out, WORD v) {
  out->push_back(static_cast<BYTE>(v));
  out->push_back(static_cast<BYTE>(v >> 8));
}

// Object slots of a Windows metafile: the lowest free one is taken by each object made.
struct MetaSlots {
  // One flag per slot ever taken. The vector does not shrink, so its size is the largest number of
  // objects alive at once, which EnhToWin hands to Finish for the header.
  std::vector<bool> used;
  // With slots 0, 1 and 2 taken and 1 freed, the next object gets 1, and the one after it 3. Later
  // records name objects by these numbers, so the choice of the lowest free slot must stay.
  int Take() {
    for (size_t i = 0; i < used.size(); ++i) {
      if (!used[i]) {
        used[i] = true;
        return static_cast<int>(i);
      }
    }
    used.push_back(true);
    return static_cast<int>(used.size() - 1);
  }
  void Free(size_t i) {
    // A number beyond the slots comes straight from a record and is ignored.
    if (i < used.size()) used[i] = false;
  }
};

// The enhanced records being made from a Windows metafile.
class EnhWriter {
 public:
  // Appends type, size, values and tail. The size counts its own 8 leading bytes and the padding
  // to a multiple of 4: 17 values and a 5-character string make 73 bytes, padded to 76, so the
  // size is 84.
  void Record(DWORD type, const std::vector<int32_t>& values, const std::vector<BYTE>& tail = {}) {
    std::vector<BYTE> body;
    for (int32_t v : values) PutDWord(&body, static_cast<DWORD>(v));
    body.insert(body.end(), tail.begin(), tail.end());
    body.resize((body.size() + 3) & ~size_t{3}, 0);
    PutDWord(&bytes_, type);
    PutDWord(&bytes_, static_cast<DWORD>(8 + body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    ++count_;
  }
  const std::vector<BYTE>& Bytes() const { return bytes_; }
  DWORD Count() const { return count_; }

 private:
  std::vector<BYTE> bytes_;
  DWORD count_ = 0;
};

// Windows metafile coordinates onto the enhanced metafile's bounds.
struct WinMapping {
  // Subtracts the window origin, then scales. With origin 100 and scale 2, x = 150 lands on 100. A
  // scale may be negative for a window whose axis runs backwards.
  double ox = 0, oy = 0, kx = 1, ky = 1;
  int32_t X(int16_t x) const { return Round((x - ox) * kx); }
  int32_t Y(int16_t y) const { return Round((y - oy) * ky); }
  // Lengths take the scale without its sign, so a flipped axis does not turn a width negative. A
  // length that is negative itself, such as a font height, keeps its sign.
  int32_t W(int16_t w) const { return Round(w * std::fabs(kx)); }
  int32_t H(int16_t h) const { return Round(h * std::fabs(ky)); }
  // The clamp comes before the rounding so that the result fits 32 bits.
  static int32_t Round(double v) { return static_cast<int32_t>(std::lround(std::clamp(v, -1e9, 1e9))); }
};

// The drawing records of a Windows metafile as enhanced records.
void ConvertWinRecords(const BYTE* data, const std::vector<uint64_t>& records, UINT size, const WinMapping& m,
                       EnhWriter* w) {
  MetaSlots slots;
  for (uint64_t at : records) {
    const uint64_t bytes = static_cast<uint64_t>(DWord(data + at)) * 2;
    const WORD function = Word(data + at + 4);
    const BYTE* p = data + at + 6;
    // Not below zero, because WalkWinMetaFile refused records shorter than 6 bytes.
    const uint64_t n = bytes - 6;  // parameter bytes
    // Reads the i-th 16-bit parameter with its sign and no bounds check, so has() must be asked
    // first. Shape records hold their arguments in reverse: for a line, y is s(0) and x is s(1).
    auto s = [&](int i) { return SWord(p + 2 * i); };
    auto has = [&](uint64_t need) { return n >= need; };
    bool done = true;
    switch (function) {
      case kMfSaveDC: w->Record(kEmSaveDC, {}); break;
      case kMfRestoreDC:
        // A negative number counts back from the latest save and passes through; zero or a
        // positive one becomes -1, the latest save.
        if (has(2)) w->Record(kEmRestoreDC, {s(0) < 0 ? s(0) : -1});
        else done = false;
        break;
      case kMfSetMapMode:
        if (has(2)) w->Record(kEmSetMapMode, {s(0)});
        else done = false;
        break;
      case kMfSetWindowOrg: case kMfSetViewportOrg:
        if (has(4)) w->Record(function == kMfSetWindowOrg ? kEmSetWindowOrg : kEmSetViewportOrg, {s(1), s(0)});
        else done = false;
        break;
      case kSetWindowExt: case kMfSetViewportExt:
        if (has(4)) w->Record(function == kSetWindowExt ? kEmSetWindowExt : kEmSetViewportExt, {s(1), s(0)});
        else done = false;
        break;
      case kMfMoveTo: case kMfLineTo:
        if (has(4)) w->Record(function == kMfMoveTo ? kEmMoveTo : kEmLineTo, {m.X(s(1)), m.Y(s(0))});
        else done = false;
        break;
      case kMfRectangle: case kMfEllipse:
        if (has(8)) {
          // Reversed again: s(3) and s(2) are left and top, s(1) and s(0) right and bottom.
          w->Record(function == kMfRectangle ? kEmRectangle : kEmEllipse, {m.X(s(3)), m.Y(s(2)), m.X(s(1)), m.Y(s(0))});
        } else {
          done = false;
        }
        break;
      case kMfRoundRect:
        if (has(12)) w->Record(kEmRoundRect, {m.X(s(5)), m.Y(s(4)), m.X(s(3)), m.Y(s(2)), m.W(s(1)), m.H(s(0))});
        else done = false;
        break;
      case kMfArc: case kMfPie: case kMfChord:
        if (has(16)) {
          const DWORD type = function == kMfArc ? kEmArc : function == kMfPie ? kEmPie : kEmChord;
          w->Record(type, {m.X(s(7)), m.Y(s(6)), m.X(s(5)), m.Y(s(4)), m.X(s(3)), m.Y(s(2)), m.X(s(1)), m.Y(s(0))});
        } else {
          done = false;
        }
        break;
      case kMfPolygon: case kMfPolyline: {
        // Unlike the reversed records, the points follow the count in plain x, y order. Three
        // points need 2 + 12 = 14 bytes.
        const int count = has(2) ? s(0) : -1;
        if (count <= 0 || !has(2 + 4 * static_cast<uint64_t>(count))) {
          done = false;
          break;
        }
        std::vector<BYTE> pts;
        int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
        for (int i = 0; i < count; ++i) {
          // The record made here stores 16-bit points, so scaled coordinates are held to that
          // range. The bounds are gathered from the held values and so agree with the points
          // written.
          const int32_t x = std::clamp(m.X(s(1 + 2 * i)), -32768, 32767), y = std::clamp(m.Y(s(2 + 2 * i)), -32768, 32767);
          PutWord(&pts, static_cast<WORD>(x));
          PutWord(&pts, static_cast<WORD>(y));
          l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
        }
        w->Record(function == kMfPolygon ? kEmPolygon16 : kEmPolyline16, {l, t, r, b, count}, pts);
        break;
      }
      case kMfPatBlt:
        // A pattern fill of a rectangle: a region fill of one rectangle with the brush selected.
        if (has(12)) {
          const int32_t x = m.X(s(5)), y = m.Y(s(4)), r = x + m.W(s(3)), b = y + m.H(s(2));
          // Both records carry a 48-byte region: a 32-byte header (32, 1, 1, 16 and the bounds)
          // and one 16-byte rectangle. The fill has one more value before it, a brush number given
          // as 0, which is why EnhToWin looks for the region 4 bytes further on in a fill. A
          // raster operation other than the inversion becomes a plain fill.
          w->Record(DWord(p) == kDstInvert ? kEmInvertRgn : kEmFillRgn,
                    DWord(p) == kDstInvert ? std::vector<int32_t>{x, y, r, b, 48, 32, 1, 1, 16, x, y, r, b, x, y, r, b}
                                           : std::vector<int32_t>{x, y, r, b, 48, 0, 32, 1, 1, 16, x, y, r, b, x, y, r, b});
        } else {
          done = false;
        }
        break;
      case kMfTextOut: case kMfExtTextOut: {
        int32_t x = 0, y = 0, count = 0;
        const BYTE* chars = nullptr;
        if (function == kMfTextOut && has(2)) {
          count = s(0);
          // The string takes a whole number of words, with y and x behind it. For 5 characters the
          // padded length is 6, y is s(4) at byte 8, x is s(5) at byte 10, and 12 bytes are
          // needed.
          const uint64_t padded = (static_cast<uint64_t>(std::max(count, 0)) + 1) & ~uint64_t{1};
          if (count > 0 && has(2 + padded + 4)) {
            chars = p + 2;
            y = s(static_cast<int>(1 + padded / 2));
            x = s(static_cast<int>(2 + padded / 2));
          }
        } else if (function == kMfExtTextOut && has(8)) {
          y = s(0);
          x = s(1);
          count = s(2);
          // With the opaque or clipping option (2 or 4) an 8-byte rectangle lies between the
          // options and the string, which then starts at byte 16 instead of 8.
          const uint64_t from = (Word(p + 6) & 6) != 0 ? 16 : 8;
          if (count > 0 && has(from + static_cast<uint64_t>(count))) chars = p + from;
        }
        // Reached with no string for a short record, a count of zero or less, or a string running
        // past the record.
        if (chars == nullptr) {
          done = false;
          break;
        }
        const int32_t px = m.X(static_cast<int16_t>(x)), py = m.Y(static_cast<int16_t>(y));
        const float one = 1.0f;
        int32_t oneBits = 0;
        // Record takes integers, so the scale 1.0 is passed as the integer with the same bits.
        std::memcpy(&oneBits, &one, 4);
        // The string's offset counts from the start of the record: 8 bytes of type and size plus
        // 17 values of 4 bytes give 76. Changing the number of values means changing the 76 as
        // well.
        w->Record(kEmTextOut, {px, py, px, py, 1, oneBits, oneBits, px, py, count, 76, 0, px, py, px, py, 0},
                  std::vector<BYTE>(chars, chars + count));
        break;
      }
      case kMfStretchDIB:
        if (has(22 + 40)) {
          const uint64_t dibBytes = n - 22;
          const BYTE* dib = p + 22;
          const int32_t dx = m.X(s(9)), dy = m.Y(s(8)), dw = m.W(s(7)), dh = m.H(s(6));
          const uint32_t infoSize = DWord(dib);
          // The info header states its own length; it must cover the 40 bytes read below and fit
          // in what the record has.
          if (infoSize < 40 || infoSize > dibBytes) {
            done = false;
            break;
          }
          // The bitmap's header and table, then its bits: the table's size from the header.
          const uint32_t bits = Word(dib + 14), used = DWord(dib + 32);
          // Up to 8 bits a pixel there is a colour table, full size when the header gives 0: 8
          // bits mean 256 entries, so 40 + 1024 = 1064 bytes come before the bits. Deeper bitmaps
          // have none, except that compression 3 puts three 4-byte masks there, giving 40 + 12 =
          // 52.
          const uint64_t colours = bits <= 8 ? (used != 0 ? used : 1u << bits) : (DWord(dib + 16) == 3 ? 3 : 0);
          const uint64_t bmi = infoSize + 4 * colours;
          // An absurd colour count ends here: the sum is made in 64 bits and cannot wrap to a
          // small value.
          if (bmi > dibBytes) {
            done = false;
            break;
          }
          // The bitmap goes over unsplit as the tail. Its header starts at 80, which is 8 bytes of
          // type and size plus 18 values of 4, and its bits follow at 80 + bmi.
          w->Record(kEmStretchDIBits,
                    {dx, dy, dx + dw, dy + dh, dx, dy, s(5), s(4), s(3), s(2), 80, static_cast<int32_t>(bmi),
                     static_cast<int32_t>(80 + bmi), static_cast<int32_t>(dibBytes - bmi), 0,
                     static_cast<int32_t>(DWord(p)), dw, dh},
                    std::vector<BYTE>(dib, dib + dibBytes));
        } else {
          done = false;
        }
        break;
      case kMfCreatePen:
        // Enhanced handle 0 stands for the metafile itself, so slot 0 becomes handle 1. Selecting
        // and deleting add the same 1. The slot is taken only when the record is long enough to be
        // converted.
        if (has(10)) w->Record(kEmCreatePen, {slots.Take() + 1, s(0), m.W(s(1)), 0, static_cast<int32_t>(DWord(p + 6))});
        else done = false;
        break;
      case kMfCreateBrush:
        if (has(8)) w->Record(kEmCreateBrush, {slots.Take() + 1, s(0), static_cast<int32_t>(DWord(p + 2)), s(3)});
        else done = false;
        break;
      case kMfCreateFont: {
        if (!has(18)) {
          done = false;
          break;
        }
        // The font's sizes, weight and flags, and its face name widened to 16-bit characters.
        std::vector<BYTE> tail;
        // Five 16-bit numbers become 32-bit ones. The first two are sizes and are scaled; the
        // angles and the weight go over as they are.
        for (int i = 0; i < 5; ++i) PutDWord(&tail, static_cast<DWORD>(i == 0 || i == 1 ? m.H(s(i)) : s(i)));
        tail.insert(tail.end(), p + 10, p + 18);
        for (uint64_t i = 0; i < 32; ++i) {
          // The name may be cut short by the end of the record; what is missing reads as 0 and
          // ends it.
          const BYTE c = 18 + i < n ? p[18 + i] : 0;
          PutWord(&tail, c);
          if (c == 0) {
            // Fills the name up to 32 characters, since the record has a fixed layout. A 5-letter
            // name writes 6 units with its zero, then 31 - 5 = 26 more.
            tail.resize(tail.size() + 2 * (31 - i), 0);
            break;
          }
        }
        w->Record(kEmCreateFont, {slots.Take() + 1}, tail);
        break;
      }
      case kMfSelectObject:
        if (has(2)) w->Record(kEmSelectObject, {static_cast<int32_t>(Word(p)) + 1});
        else done = false;
        break;
      case kMfDeleteObject:
        if (has(2)) {
          // The slot must be given back here, or the objects made later would get other numbers
          // than the records that select them use.
          slots.Free(Word(p));
          w->Record(kEmDeleteObject, {static_cast<int32_t>(Word(p)) + 1});
        } else {
          done = false;
        }
        break;
      default: done = false; break;
    }
    // Counts both unknown functions and records too short for their parameters. The rest of the
    // picture is still converted.
    if (!done) ++gDroppedRecords;
  }
  (void)size;
}

// The Windows metafile being made from an enhanced metafile.
class WinWriter {
 public:
  void Record(WORD function, const std::vector<int32_t>& words, const std::vector<BYTE>& tail = {}) {
    std::vector<BYTE> body;
    // The range covers signed coordinates as well as unsigned halves of colours and raster
    // operations, up to 65535. The cast then keeps the low 16 bits, so -1 is stored as 0xFFFF.
    for (int32_t v : words) PutWord(&body, static_cast<WORD>(std::clamp(v, -32768, 65535)));
    body.insert(body.end(), tail.begin(), tail.end());
    if (body.size() % 2 != 0) body.push_back(0);
    // The size is in words and includes the 3 words of size and function: a move with two
    // parameters gives (6 + 4) / 2 = 5.
    const DWORD sizeWords = static_cast<DWORD>((6 + body.size()) / 2);
    PutDWord(&bytes_, sizeWords);
    PutWord(&bytes_, function);
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    maxRecord_ = std::max(maxRecord_, sizeWords);
  }
  // The header (18 bytes) before the records and the end record.
  std::vector<BYTE> Finish(WORD objects) {
    // The end record is added first so that the total length below includes it. For that reason
    // Finish is to be called once, after the last drawing record.
    Record(0, {});
    std::vector<BYTE> out;
    PutWord(&out, 1);
    PutWord(&out, 9);
    PutWord(&out, 0x0300);
    PutDWord(&out, static_cast<DWORD>((kWinMetaHeaderSize + bytes_.size()) / 2));
    PutWord(&out, objects);
    PutDWord(&out, maxRecord_);
    PutWord(&out, 0);
    out.insert(out.end(), bytes_.begin(), bytes_.end());
    return out;
  }

 private:
  std::vector<BYTE> bytes_;
  // Starts at the end record's own 3 words, the least a record can have.
  DWORD maxRecord_ = 3;
};

// The Windows metafile of an enhanced metafile's bytes, at dpi pixels an inch.
std::vector<BYTE> EnhToWin(const std::vector<BYTE>& em, double dpi) {
  ENHMETAHEADER h;
  std::memcpy(&h, em.data(), sizeof h);
  // Pixels become thousandths of an inch: at 96 dpi, 48 pixels give 500. The result is held to 16
  // bits, so at that resolution places beyond 3145 pixels all end up at 32767.
  const double k = 1000.0 / (dpi > 0 ? dpi : 96.0);
  auto c = [k](int32_t v) { return std::clamp(static_cast<int32_t>(std::lround(v * k)), -32768, 32767); };
  WinWriter w;
  // The window origin and extent come first, as SetWinMetaFileBits takes its mapping from the
  // first of each it finds.
  w.Record(kMfSetWindowOrg, {c(h.rclBounds.top), c(h.rclBounds.left)});
  w.Record(kSetWindowExt, {c(h.rclBounds.bottom - h.rclBounds.top), c(h.rclBounds.right - h.rclBounds.left)});
  MetaSlots slots;
  // Enhanced handle to slot number. The two may differ, because enhanced records name their handle
  // themselves while Windows metafile objects are numbered by the order of making.
  std::map<DWORD, int> objects;
  for (uint64_t at = h.nSize; at + 8 <= h.nBytes;) {
    const DWORD type = DWord(em.data() + at), len = DWord(em.data() + at + 4);
    const BYTE* p = em.data() + at + 8;
    const uint64_t n = len - 8;
    // Moving on before the switch lets its cases leave with a plain break. From here on the
    // record's start is p - 8, not at.
    at += len;
    if (type == EMR_EOF) break;
    auto v = [&](int i) { return SDWord(p + 4 * i); };
    auto has = [&](uint64_t need) { return n >= need; };
    bool done = true;
    switch (type) {
      case kEmMoveTo: case kEmLineTo:
        if (has(8)) w.Record(type == kEmMoveTo ? kMfMoveTo : kMfLineTo, {c(v(1)), c(v(0))});
        else done = false;
        break;
      case kEmRectangle: case kEmEllipse:
        if (has(16)) w.Record(type == kEmRectangle ? kMfRectangle : kMfEllipse, {c(v(3)), c(v(2)), c(v(1)), c(v(0))});
        else done = false;
        break;
      case kEmRoundRect:
        if (has(24)) w.Record(kMfRoundRect, {c(v(5)), c(v(4)), c(v(3)), c(v(2)), c(v(1)), c(v(0))});
        else done = false;
        break;
      case kEmArc: case kEmPie: case kEmChord:
        if (has(32)) {
          w.Record(type == kEmArc ? kMfArc : type == kEmPie ? kMfPie : kMfChord,
                   {c(v(7)), c(v(6)), c(v(5)), c(v(4)), c(v(3)), c(v(2)), c(v(1)), c(v(0))});
        } else {
          done = false;
        }
        break;
      case kEmPolygon16: case kEmPolyline16: {
        const int64_t count = has(20) ? v(4) : -1;
        // The points start after 16 bytes of bounds and the 4-byte count. The count itself has to
        // fit one 16-bit word.
        if (count <= 0 || count > 16000 || !has(20 + 4 * static_cast<uint64_t>(count))) {
          done = false;
          break;
        }
        std::vector<int32_t> words{static_cast<int32_t>(count)};
        for (int64_t i = 0; i < count; ++i) {
          words.push_back(c(SWord(p + 20 + 4 * i)));
          words.push_back(c(SWord(p + 22 + 4 * i)));
        }
        w.Record(type == kEmPolygon16 ? kMfPolygon : kMfPolyline, words);
        break;
      }
      case kEmFillRgn: case kEmPaintRgn: case kEmInvertRgn: {
        // Each rectangle of the region as a pattern fill (an inversion for the inverting record).
        const uint64_t data = type == kEmFillRgn ? 24 : 20;
        if (!has(data + 32)) {
          done = false;
          break;
        }
        const uint64_t count = DWord(p + data + 8);
        // Compares by dividing, so a huge count cannot overflow a product; the check before it
        // keeps the subtraction from going below zero. A count of 0 passes and writes nothing.
        if (count > (n - data - 32) / 16) {
          done = false;
          break;
        }
        const DWORD rop = type == kEmInvertRgn ? kDstInvert : kPatCopy;
        for (uint64_t i = 0; i < count; ++i) {
          const BYTE* r = p + data + 32 + 16 * i;
          const int32_t l = c(SDWord(r)), t = c(SDWord(r + 4)), rr = c(SDWord(r + 8)), b = c(SDWord(r + 12));
          // Width and height are differences of converted edges rather than converted lengths, so
          // rectangles that touched before rounding still touch after it.
          w.Record(kMfPatBlt, {static_cast<int32_t>(rop & 0xFFFF), static_cast<int32_t>(rop >> 16), b - t, rr - l, t, l});
        }
        break;
      }
      case kEmTextOut: {
        if (!has(68)) {
          done = false;
          break;
        }
        const uint64_t count = DWord(p + 36), off = DWord(p + 40);
        // The offset counts from the record's start. It is tested against len before len - off is
        // formed, which keeps the subtraction from wrapping.
        if (count == 0 || count > 32767 || off < 8 || off > len || count > len - off) {
          done = false;
          break;
        }
        const BYTE* chars = p - 8 + off;
        // The string padded to a whole word, then the place (y, x).
        std::vector<BYTE> tail(chars, chars + count);
        if (tail.size() % 2 != 0) tail.push_back(0);
        // The place goes into the tail because Record writes its words ahead of the tail, while
        // here it has to come behind the string.
        PutWord(&tail, static_cast<WORD>(c(v(8))));
        PutWord(&tail, static_cast<WORD>(c(v(7))));
        w.Record(kMfTextOut, {static_cast<int32_t>(count)}, tail);
        break;
      }
      case kEmStretchDIBits: {
        if (!has(72)) {
          done = false;
          break;
        }
        const uint64_t offBmi = DWord(p + 40), cbBmi = DWord(p + 44), offBits = DWord(p + 48), cbBits = DWord(p + 52);
        // The Windows record holds one packed bitmap with no offsets, so the bits must lie right
        // behind the header and table. A record with a gap between them is dropped.
        if (offBmi < 8 || cbBmi < 40 || offBmi + cbBmi > len || offBits < 8 || offBits + cbBits > len ||
            offBmi + cbBmi != offBits) {
          done = false;
          break;
        }
        const BYTE* dib = p - 8 + offBmi;
        const DWORD rop = DWord(p + 60);
        // The source rectangle stays in bitmap pixels; only the destination is converted to
        // thousandths of an inch.
        w.Record(kMfStretchDIB,
                 {static_cast<int32_t>(rop & 0xFFFF), static_cast<int32_t>(rop >> 16), static_cast<int32_t>(DWord(p + 56)),
                  v(9), v(8), v(7), v(6), c(v(17)), c(v(16)), c(v(5)), c(v(4))},
                 std::vector<BYTE>(dib, dib + cbBmi + cbBits));
        break;
      }
      case kEmCreatePen: case kEmCreateBrush: {
        if (!has(16)) {
          done = false;
          break;
        }
        const DWORD ih = DWord(p);
        auto old = objects.find(ih);
        if (old != objects.end()) slots.Free(static_cast<size_t>(old->second));
        objects[ih] = slots.Take();
        if (type == kEmCreatePen && has(20)) {
          // Record takes 16-bit words, so the 32-bit colour is written as its low half and then
          // its high half.
          w.Record(kMfCreatePen, {v(1), c(v(2)), 0, static_cast<int32_t>(DWord(p + 16) & 0xFFFF),
                                  static_cast<int32_t>(DWord(p + 16) >> 16)});
        } else {
          w.Record(kMfCreateBrush, {v(1), static_cast<int32_t>(DWord(p + 8) & 0xFFFF),
                                    static_cast<int32_t>(DWord(p + 8) >> 16), v(3)});
        }
        break;
      }
      case kEmSelectObject: case kEmDeleteObject: {
        const auto it = has(4) ? objects.find(DWord(p)) : objects.end();
        if (it == objects.end()) {
          done = false;  // a stock object or one never made
          break;
        }
        w.Record(type == kEmSelectObject ? kMfSelectObject : kMfDeleteObject, {it->second});
        if (type == kEmDeleteObject) {
          // The slot number is read before the erase, which ends the iterator.
          slots.Free(static_cast<size_t>(it->second));
          objects.erase(it);
        }
        break;
      }
      case kEmSaveDC: w.Record(kMfSaveDC, {}); break;
      case kEmRestoreDC:
        if (has(4)) w.Record(kMfRestoreDC, {v(0)});
        else done = false;
        break;
      default: done = false; break;
    }
    if (!done) ++gDroppedRecords;
  }
  return w.Finish(static_cast<WORD>(slots.used.size()));
}

}  // namespace

// Answers a new handle, to be given up with DeleteEnhMetaFile, or 0 when the bytes do not pass the
// walk. The input is not kept.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC ref, const METAFILEPICT* mfp) {
  std::vector<uint64_t> records;
  if (!WalkWinMetaFile(size, data, &records)) return 0;
  gDroppedRecords = 0;
  // The window the records are drawn in: the first origin and extent set.
  LONG orgX = 0, orgY = 0, extX = 0, extY = 0;
  bool haveOrg = false, haveExt = false;
  for (uint64_t at : records) {
    const uint64_t bytes = static_cast<uint64_t>(DWord(data + at)) * 2;
    const WORD function = Word(data + at + 4);
    // Two parameters need 6 + 4 = 10 bytes; shorter records cannot be an origin or extent.
    if (bytes < 10) continue;
    if (function == kMfSetWindowOrg && !haveOrg) {
      orgY = SWord(data + at + 6);
      orgX = SWord(data + at + 8);
      haveOrg = true;
    } else if (function == kSetWindowExt && !haveExt) {
      extY = SWord(data + at + 6);
      extX = SWord(data + at + 8);
      haveExt = true;
    }
  }
  HDC dc = ref != nullptr ? ref : GetScreenDC();
  const LONG horzRes = GetDeviceCaps(dc, HORZRES), vertRes = GetDeviceCaps(dc, VERTRES);
  const LONG horzSize = GetDeviceCaps(dc, HORZSIZE), vertSize = GetDeviceCaps(dc, VERTSIZE);
  ENHMETAHEADER h{};
  h.iType = EMR_HEADER;
  h.nSize = sizeof h;
  h.dSignature = ENHMETA_SIGNATURE;
  h.nVersion = 0x10000;
  h.szlDevice = SIZEL{horzRes, vertRes};
  h.szlMillimeters = SIZEL{horzSize, vertSize};
  // Extents given by the caller set the frame, in hundredths of a millimetre. Otherwise the
  // window's extent is taken as device pixels: 300 on a device 1000 pixels and 250 mm wide gives
  // 300 * 250 * 100 / 1000 = 7500, or 75 mm.
  if (mfp != nullptr && (mfp->mm == MM_ISOTROPIC || mfp->mm == MM_ANISOTROPIC) && mfp->xExt > 0 && mfp->yExt > 0) {
    h.rclFrame = RECTL{0, 0, mfp->xExt, mfp->yExt};
  } else if (horzRes > 0 && vertRes > 0) {
    const int64_t w = extX < 0 ? -static_cast<int64_t>(extX) : extX;
    const int64_t hgt = extY < 0 ? -static_cast<int64_t>(extY) : extY;
    h.rclFrame = RECTL{0, 0, static_cast<LONG>(w * horzSize * 100 / horzRes),
                       static_cast<LONG>(hgt * vertSize * 100 / vertRes)};
  }
  if (horzSize > 0 && vertSize > 0) {
    // The frame turned back into pixels: 7500 on that same device gives 7500 * 1000 / 25000 = 300.
    // The products are made in 64 bits to avoid overflow.
    h.rclBounds = RECTL{0, 0, static_cast<LONG>(static_cast<int64_t>(h.rclFrame.right) * horzRes / (horzSize * 100)),
                        static_cast<LONG>(static_cast<int64_t>(h.rclFrame.bottom) * vertRes / (vertSize * 100))};
  }
  // The window's extent fills the bounds; without one the coordinates are the bounds' own.
  WinMapping m;
  m.ox = orgX;
  m.oy = orgY;
  if (haveExt && extX != 0 && extY != 0 && h.rclBounds.right > 0 && h.rclBounds.bottom > 0) {
    // The extent keeps its sign here, so a negative one gives a negative scale and its points
    // still fall between 0 and the right edge. A window of 300 on bounds of 100 pixels scales by a
    // third.
    m.kx = static_cast<double>(h.rclBounds.right) / extX;
    m.ky = static_cast<double>(h.rclBounds.bottom) / extY;
  }
  EnhWriter records2;
  ConvertWinRecords(data, records, size, m, &records2);
  constexpr DWORD kEofSize = 20;
  // The two extra are the header and the end record, which EnhWriter does not count.
  h.nRecords = records2.Count() + 2;
  h.nHandles = 1;
  // Must equal the bytes assembled below: SetEnhMetaFileBits refuses a larger figure and cuts the
  // metafile off at a smaller one.
  h.nBytes = static_cast<DWORD>(sizeof h + records2.Bytes().size() + kEofSize);
  std::vector<BYTE> bits(reinterpret_cast<const BYTE*>(&h), reinterpret_cast<const BYTE*>(&h) + sizeof h);
  bits.insert(bits.end(), records2.Bytes().begin(), records2.Bytes().end());
  // The end record: type, size, no palette entries, their offset, and the size once more as its
  // last value.
  for (DWORD v : {EMR_EOF, kEofSize, DWORD{0}, DWORD{16}, kEofSize}) PutDWord(&bits, v);
  return SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
}

// Given no buffer, answers the size needed; with one too small, answers 0 and writes nothing. The
// whole conversion runs in either case, so asking for the size and then the bytes does it twice.
// The mapping mode argument is ignored, and coordinates come out in thousandths of an inch by the
// device's horizontal resolution.
UINT GetWinMetaFileBits(HENHMETAFILE mf, UINT size, BYTE* data, int, HDC ref) {
  const std::vector<BYTE>* bits = Find(mf);
  if (bits == nullptr) return 0;
  gDroppedRecords = 0;
  HDC dc = ref != nullptr ? ref : GetScreenDC();
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  const std::vector<BYTE> win = EnhToWin(*bits, dpi > 0 ? dpi : 96);
  if (data == nullptr) return static_cast<UINT>(win.size());
  if (size < win.size()) return 0;
  std::memcpy(data, win.data(), win.size());
  return static_cast<UINT>(win.size());
}

int GetDroppedMetaRecords() { return gDroppedRecords; }

// Goes through every record up to the end record, whereas SetEnhMetaFileBits looks at the header
// alone. GetEnhMetaFileA asks it before storing what it read.
bool IsEnhMetaFileSound(UINT size, const BYTE* data) {
  if (data == nullptr || size < sizeof(ENHMETAHEADER)) return false;
  ENHMETAHEADER h;
  std::memcpy(&h, data, sizeof h);
  // A header longer than the structure is accepted, and so are bytes beyond nBytes.
  if (h.iType != EMR_HEADER || h.dSignature != ENHMETA_SIGNATURE || h.nSize < sizeof h || h.nSize > size ||
      h.nBytes < h.nSize || h.nBytes > size) {
    return false;
  }
  // The records up to the end record: each at least 8 bytes, a multiple of 4, inside nBytes; no more
  // of them than the header counts.
  uint64_t count = 1;
  for (uint64_t at = h.nSize; at + 8 <= h.nBytes;) {
    const DWORD type = DWord(data + at), len = DWord(data + at + 4);
    // The count starts at 1 for the header and goes up with each record, the end record included.
    // Fewer records than the header states still pass. The loop condition keeps at below nBytes,
    // so the subtraction cannot wrap.
    if (len < 8 || (len & 3) != 0 || len > h.nBytes - at || ++count > h.nRecords) return false;
    at += len;
    if (type == EMR_EOF) return true;
  }
  return false;
}

HENHMETAFILE GetEnhMetaFileA(const char* path) {
  if (path == nullptr) return 0;
  std::string host;
  // A path that cannot be translated is tried as it was given.
  if (!emu::WinPathToHost(path, &host)) host = path;
  FILE* f = std::fopen(host.c_str(), "rb");
  if (f == nullptr) return 0;
  std::vector<BYTE> bytes;
  BYTE buf[65536];
  size_t got;
  bool tooLarge = false;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // Tested before the bytes are added, so the buffer does not grow past the limit; a file of
    // exactly the limit is still taken.
    if (bytes.size() + got > kMaxEnhMetaFileBytes) {
      tooLarge = true;
      break;
    }
    bytes.insert(bytes.end(), buf, buf + got);
  }
  std::fclose(f);
  // A read error ends the loop just as the end of the file does, so this check also has to catch a
  // file cut short. An empty file fails it by its size.
  if (tooLarge || !IsEnhMetaFileSound(static_cast<UINT>(bytes.size()), bytes.data())) return 0;
  return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}

// Stores a copy, so the caller's buffer may go afterwards. Only the header is checked here: it
// must be whole, carry the right type and signature, and give sizes that fit the bytes.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  if (data == nullptr || size < sizeof(ENHMETAHEADER)) return 0;
  ENHMETAHEADER h;
  std::memcpy(&h, data, sizeof h);
  if (h.iType != EMR_HEADER || h.dSignature != ENHMETA_SIGNATURE || h.nSize < sizeof h || h.nSize > size ||
      h.nBytes < h.nSize || h.nBytes > size) {
    return 0;
  }

  const HENHMETAFILE mf = gNext++;
  if (gNext == 0) gNext = 1;
  // Keeps nBytes rather than size bytes, dropping whatever trails the metafile.
  gMetafiles[mf] = std::vector<BYTE>(data, data + h.nBytes);
  return mf;
}

// 0 for an unknown handle or a buffer too small, and the size needed when there is no buffer.
UINT GetEnhMetaFileBits(HENHMETAFILE mf, UINT size, BYTE* data) {
  const std::vector<BYTE>* bits = Find(mf);
  if (bits == nullptr) return 0;
  if (data == nullptr) return static_cast<UINT>(bits->size());
  if (size < bits->size()) return 0;
  std::memcpy(data, bits->data(), bits->size());
  return static_cast<UINT>(bits->size());
}

UINT GetEnhMetaFileHeader(HENHMETAFILE mf, UINT size, ENHMETAHEADER* header) {
  const std::vector<BYTE>* bits = Find(mf);
  if (bits == nullptr) return 0;
  if (header == nullptr) return sizeof(ENHMETAHEADER);
  if (size < sizeof(ENHMETAHEADER)) return 0;
  // Cannot run past the stored bytes, because SetEnhMetaFileBits demanded a header of at least
  // this length. What a longer header has beyond it is not handed out.
  std::memcpy(header, bits->data(), sizeof(ENHMETAHEADER));
  return sizeof(ENHMETAHEADER);
}

// Frees the bytes. A handle that is unknown or already deleted answers 0 and changes nothing.
BOOL DeleteEnhMetaFile(HENHMETAFILE mf) { return gMetafiles.erase(mf) != 0 ? 1 : 0; }

int CountEnhMetaFiles() { return static_cast<int>(gMetafiles.size()); }

}  // namespace w32
