/*
 * Converts settings, story, text, font and attribute sections stored in old layouts into the
 * records the program now keeps. ReadOldSettingSect sends a section number either to a reader of
 * its own or to a table of rows, where one row says which old bytes go to which offset of which
 * current section. On the table path the body is read, swapped in place, copied by rows over
 * images of the current sections, completed by FinishOldSetting and only then put back. Fields
 * that nothing writes or clears therefore keep the open plan's values. The readers return 0, a
 * stream or memory error, or -1 when the section does not fit its layout.
 */
#include "planfile/old_settings_sects.h"

#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/handle_utils.h"
#include "attributes/attr_blocks_io.h"
#include "attributes/attr_store.h"
#include "base/string_lists.h"
#include "database/plan_stream.h"
#include "database/stories.h"
#include "planfile/old_env_sects.h"
#include "planfile/plan_header.h"
#include "planfile/plan_services.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "settings/default_settings.h"
#include "windows/plan_text.h"

namespace {

// How one old value becomes a field of a current record.
enum ValKind : uint8_t {
  kI16,     // int16 as it is
  kI32,     // int32 as it is
  kByte,    // one byte
  kByteSx,  // a byte widened with its sign to int16
  kByteZx,  // a byte widened without sign to int16
  kReal,    // 4-byte real to double
  kDouble,  // 8-byte real as it is
  kColor,   // three 16-bit values
  // The width counts the terminator, so a text of width 16 carries at most 15 bytes of characters.
  kText,    // characters (width bytes), zero-terminated inside the field
};

// One value's move: old is its byte offset in the stored body, off its offset in the image of
// section sect. The value's sizes on the two sides follow from kind through OldBytes and NewBytes,
// and width matters for kText alone.
struct Row {
  int16_t old;
  ValKind kind;
  int16_t sect;
  int16_t off;
  int16_t count = 1;
  uint8_t width = 0;  // texts: their bytes
};

// Size in the stored body. It is also the step Run takes through the old record and, for the kinds
// ApplyRow copies unchanged, the number of bytes copied.
int32_t OldBytes(const Row& r) {
  switch (r.kind) {
    case kI16: return 2;
    case kI32:
    case kReal: return 4;
    case kDouble: return 8;
    case kColor: return 6;
    case kText: return r.width;
    default: return 1;
  }
}
// Size in the current record, which differs from OldBytes where a value is widened: kReal grows
// from 4 to 8 bytes, kByteSx and kByteZx from 1 to 2.
int32_t NewBytes(const Row& r) {
  switch (r.kind) {
    case kI16:
    case kByteSx:
    case kByteZx: return 2;
    case kI32: return 4;
    case kReal:
    case kDouble: return 8;
    case kColor: return 6;
    case kText: return r.width;
    default: return 1;
  }
}

// The layout of one old section. size is the number of bytes read from it; a shorter section is
// refused, while a longer one is accepted and its tail is not read here.
struct OldSetting {
  int16_t id;
  int32_t size;
  std::vector<Row> rows;
};

// Runs of equal rows: n values from old stepping by their old size, to new stepping by step.
std::vector<Row> Run(int16_t old, ValKind k, int16_t sect, int16_t off, int n, int16_t step) {
  // Run(24, kReal, 311, 40, 8, 8) gives old offsets 24, 28 up to 52 and new offsets 40, 48 up to
  // 96. The new step is passed separately because the current record may space the values more
  // widely than their old size.
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i) {
    Row r{old, k, sect, static_cast<int16_t>(off + step * i)};
    // The row must exist before its old offset can be stepped, since OldBytes takes the size from
    // the row's kind.
    r.old = static_cast<int16_t>(old + OldBytes(r) * i);
    rows.push_back(r);
  }
  return rows;
}
// Joins the parts in the order given, so a table entry can mix single rows and runs and still read
// in offset order.
std::vector<Row> Join(std::initializer_list<std::vector<Row>> parts) {
  std::vector<Row> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Row Text(int16_t old, int16_t sect, int16_t off, uint8_t width) { return Row{old, kText, sect, off, 1, width}; }

// An old 48-byte arrow record at old into the 120-byte arrow record at off of section 515.
std::vector<Row> ArrowRows(int16_t old, int16_t off) {
  // Offsets a and b count from the start of the arrow record on each side. With old 48 and off
  // 208, the real at 12 is read from 60 and stored as a double at 264. What these rows leave out,
  // such as the tag, FinishOldSetting supplies for section 287.
  auto at = [&](int a, ValKind k, int b) { return Row{static_cast<int16_t>(old + a), k, 515, static_cast<int16_t>(off + b)}; };
  return {at(0, kByte, 0),  at(1, kByte, 112), at(8, kByte, 48),  at(11, kByte, 51), at(12, kReal, 56),
          at(16, kReal, 64), at(20, kReal, 72), at(24, kByte, 80), at(27, kByte, 83), at(28, kReal, 88),
          at(32, kReal, 96), at(36, kReal, 104)};
}

// An arrow record of the view section 330 at old into the arrow record at off of section 515: the
// same offsets, its head byte 1 to 112.
std::vector<Row> ViewArrowRows(int16_t old, int16_t off) {
  // Both sides hold doubles here, so the values are copied without widening. With old 192 and off
  // 208, the double at 56 goes from 248 to 264.
  auto at = [&](int a, ValKind k, int b) { return Row{static_cast<int16_t>(old + a), k, 515, static_cast<int16_t>(off + b)}; };
  return {at(1, kByte, 112),   at(48, kByte, 48),   at(51, kByte, 51),   at(56, kDouble, 56),
          at(64, kDouble, 64), at(72, kDouble, 72), at(80, kByte, 80),   at(83, kByte, 83),
          at(88, kDouble, 88), at(96, kDouble, 96), at(104, kDouble, 104)};
}

// Built once, on the first call, and not changed afterwards, so the pointers FindOldSetting
// returns into it stay valid. A new entry must keep its rows inside both the old size and the
// current section, which OldSettingTableFits checks.
const std::vector<OldSetting>& OldSettings() {
  static const std::vector<OldSetting> table = {
      {106, 4, {{0, kI16, 331, 4}, {2, kI16, 331, 6}}},
      {143, 4, Run(0, kByte, 331, 8, 3, 1)},
      {232, 24, {{0, kByteSx, 451, 0}, {2, kI16, 451, 4}, {4, kI16, 451, 6}, {6, kByte, 451, 8}, Text(8, 451, 16, 16)}},
      {240, 44, {{0, kI32, 331, 0}}},
      {253, 52,
       Join({{{0, kI16, 515, 0}, {2, kByte, 515, 2}, {4, kI16, 515, 4}, {6, kI16, 515, 6}, {8, kReal, 515, 8}},
             Run(12, kByte, 515, 32, 6, 1), Run(19, kByte, 515, 39, 3, 1), Run(22, kI16, 515, 42, 3, 2),
             {{28, kReal, 515, 48}, {32, kReal, 515, 56}, {36, kI16, 515, 64}}})},
      {255, 40,
       Join({Run(0, kI16, 476, 0, 3, 2),
             {{6, kI16, 476, 10}, {8, kI16, 476, 12}, {10, kI16, 476, 32}},
             Run(12, kByte, 476, 34, 4, 1),
             {{16, kReal, 476, 24}, {20, kReal, 476, 16}, {28, kByteSx, 476, 6}, {29, kByteSx, 476, 8},
              {32, kReal, 476, 40}, {36, kReal, 476, 48}}})},
      {257, 40,
       Join({{{0, kI16, 473, 0}, {2, kI16, 473, 2}, {4, kReal, 473, 16}, {8, kReal, 473, 24}},
             Run(12, kI16, 473, 4, 4, 2), {Text(20, 473, 32, 16)}, Run(36, kByte, 473, 12, 3, 1)})},
      {258, 120,
       Join({{{0, kI16, 474, 0}, {2, kI16, 474, 2}}, Run(4, kReal, 474, 16, 5, 8),
             {{24, kReal, 474, 56}, {28, kReal, 474, 64}, Text(32, 474, 72, 16)}, Run(48, kI16, 474, 4, 3, 2),
             Run(54, kByte, 474, 10, 3, 1), {{60, kI16, 475, 0}, {62, kI16, 475, 2}}, Run(64, kReal, 475, 16, 3, 8),
             {Text(76, 475, 48, 16)}, Run(92, kI16, 475, 40, 4, 2), Run(100, kByte, 475, 6, 3, 1)})},
      {256, 56,
       Join({Run(0, kReal, 456, 0, 8, 8), {{32, kByte, 456, 64}, {33, kByte, 456, 65}, {36, kByteSx, 456, 144},
                                           {37, kByte, 456, 145}, {38, kI16, 456, 146}}})},
      {259, 136,
       Join({{{0, kByte, 311, 0}}, Run(4, kReal, 311, 8, 3, 8), Run(24, kReal, 311, 40, 8, 8),
             {{64, kI16, 311, 112}}, Run(68, kReal, 311, 120, 6, 8)})},
      {287, 112, Join({ArrowRows(0, 72), ArrowRows(48, 208)})},
      {276, 60,
       Join({Run(0, kI16, 316, 0, 3, 2), {{6, kByte, 316, 6}, {7, kByte, 316, 7}}, Run(8, kReal, 316, 8, 3, 8),
             {{20, kI16, 316, 40}, {24, kReal, 316, 32}}, Run(28, kI16, 316, 44, 3, 2), {Text(36, 316, 56, 16)}})},
      {281, 152,
       Join({{{0, kI16, 323, 0}, {2, kI16, 323, 2}, {4, kReal, 323, 8}, {8, kI16, 323, 4}, {12, kReal, 323, 16},
              {16, kByte, 323, 24}, {17, kByte, 323, 25}},
             Run(20, kI16, 323, 32, 6, 2), {{34, kByte, 323, 46}, {35, kByte, 323, 47}},
             Run(36, kReal, 323, 48, 3, 8), Run(48, kI16, 323, 80, 4, 2), Run(56, kReal, 323, 88, 3, 8),
             Run(68, kByte, 323, 112, 3, 1), {{72, kI16, 323, 116}, {76, kI16, 323, 128}, {78, kI16, 323, 130},
                                              {82, kByte, 323, 134}, {83, kByte, 323, 135}},
             Run(84, kReal, 323, 136, 5, 8), {Text(104, 323, 176, 4)}, Run(108, kByte, 323, 180, 3, 1),
             {Text(112, 323, 184, 8)}})},
      {282, 36, Join({{{0, kI16, 324, 0}, {2, kI16, 324, 2}}, Run(4, kReal, 324, 8, 3, 8), {{16, kI16, 324, 4}}})},
      {283, 44,
       Join({{{0, kByte, 324, 48}, {1, kByte, 324, 50}, {4, kI16, 324, 52}, {6, kI16, 324, 54}},
             Run(8, kReal, 324, 56, 4, 8), {{24, kI16, 324, 88}, {26, kI16, 324, 90}}})},
      {285, 92,
       Join({{{0, kI16, 327, 0}, {2, kByte, 327, 2}, {4, kReal, 327, 8}, {10, kByte, 327, 6}, {11, kByte, 327, 7}},
             Run(12, kByte, 327, 16, 4, 1),
             {{16, kReal, 327, 24}, {20, kReal, 327, 32}, {24, kI16, 327, 20}, {26, kI16, 327, 22},
              {28, kReal, 327, 40}, {32, kReal, 327, 48}, {36, kI16, 327, 56}, {38, kI16, 327, 58}},
             Run(40, kReal, 327, 80, 4, 8),
             {{56, kColor, 327, 128}, {62, kColor, 327, 134}, {70, kI16, 327, 140}, {72, kI16, 327, 142}}})},
      {286, 108,
       Join({{{0, kByte, 459, 0}, {1, kByte, 459, 1}, {2, kI16, 459, 2}, {4, kI16, 459, 4}},
             Run(6, kByte, 459, 6, 7, 1), {{14, kI16, 459, 14}}, Run(16, kByte, 459, 20, 3, 1),
             {{20, kReal, 459, 24}, {24, kReal, 459, 32}, {28, kI16, 459, 16}, {30, kI16, 459, 18}},
             Run(32, kByte, 459, 40, 8, 1), {{40, kByteZx, 459, 48}, {41, kByteZx, 459, 50}, {42, kI16, 459, 52}},
             Run(44, kI32, 459, 56, 4, 4), Run(60, kI16, 459, 88, 3, 2), Run(68, kByte, 459, 96, 3, 1),
             {{71, kByteZx, 459, 184}, {72, kI16, 459, 186}, {74, kI16, 459, 188}}})},
      {292, 36,
       {{0, kReal, 312, 0}, {4, kReal, 312, 8}, {8, kColor, 312, 16}, {14, kI16, 312, 22}, {16, kI16, 312, 24},
        {18, kColor, 312, 26}, {24, kI16, 312, 32}, {26, kColor, 312, 34}, {32, kI16, 312, 40}}},
      // The view sections of the previous version, whose values are as wide as the current ones.
      {321, 88,
       Join({{{0, kI16, 473, 0}, {2, kI16, 473, 2}, {8, kDouble, 473, 16}, {16, kDouble, 473, 24}},
             Run(24, kI16, 473, 4, 4, 2), {Text(32, 473, 32, 16)}, Run(48, kByte, 473, 12, 3, 1)})},
      {322, 176,
       Join({Run(0, kI16, 474, 0, 5, 2), Run(10, kByte, 474, 10, 3, 1), Run(16, kDouble, 474, 16, 5, 8),
             {{56, kDouble, 474, 56}, {64, kDouble, 474, 64}, Text(72, 474, 72, 16), {88, kI16, 475, 0},
              {90, kI16, 475, 2}},
             Run(92, kI16, 475, 40, 4, 2), Run(100, kByte, 475, 6, 3, 1), Run(104, kDouble, 475, 16, 3, 8),
             {Text(128, 475, 48, 16), {144, kI16, 475, 4}}})},
      {325, 80,
       Join({Run(0, kI16, 476, 0, 3, 2),
             {{6, kI16, 476, 10}, {8, kI16, 476, 12}, {10, kI16, 476, 32}},
             Run(12, kByte, 476, 34, 4, 1),
             {{16, kDouble, 476, 24}, {24, kDouble, 476, 16}, {40, kDouble, 476, 40}, {48, kDouble, 476, 48},
              {56, kI16, 476, 6}, {58, kI16, 476, 8}}})},
      {330, 328,
       Join({{{0, kI16, 515, 0}, {2, kByte, 515, 2}, {4, kI16, 515, 4}, {6, kI16, 515, 6}, {8, kDouble, 515, 8}},
             Run(32, kByte, 515, 32, 6, 1), Run(39, kByte, 515, 39, 3, 1), Run(42, kI16, 515, 42, 3, 2),
             {{48, kDouble, 515, 48}, {56, kDouble, 515, 56}, {64, kI16, 515, 64}}, ViewArrowRows(72, 72),
             ViewArrowRows(192, 208)})},
      {298, 44,
       Join({{{0, kI16, 323, 208}, {2, kI16, 323, 210}, {6, kByte, 323, 214}, {7, kByte, 323, 215}},
             Run(8, kReal, 323, 216, 5, 8), {Text(28, 323, 256, 4)}, Run(32, kByte, 323, 260, 3, 1),
             {Text(36, 323, 264, 8)}})},
  };
  return table;
}

// Returns null for a number without a row list, which includes sections that have a reader of
// their own, such as 104 or 275.
const OldSetting* FindOldSetting(int16_t id) {
  for (const OldSetting& s : OldSettings()) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// A length of 0 succeeds without touching the stream, which the callers need for empty lists,
// names and texts. A read that reports no error but delivers fewer bytes than asked becomes
// eofErr, so callers need not compare counts.
int16_t ReadBytes(void* data, int32_t n) {
  int32_t got = n;
  const int16_t err = n > 0 ? StreamRead(PlanRefNum(), &got, data) : 0;
  if (err != 0) return err;
  return got == n ? 0 : tb::eofErr;
}

// Works in place on the body, so it must run before ApplyRow and only once per value: a second
// swap of the same bytes would restore the stored order. Bytes need no swap, and a colour is
// swapped as three separate int16 values. Texts have no byte order but are translated to the local
// character set at the same point.
void SwapRow(const Row& r, uint8_t* body) {
  uint8_t* p = body + r.old;
  switch (r.kind) {
    case kI16: SwapShort(p); break;
    case kI32:
    case kReal: SwapLong(p); break;
    case kDouble: SwapDouble(p); break;
    case kColor:
      for (int i = 0; i < 3; ++i) SwapShort(p + 2 * i);
      break;
    case kText: TranslateTextField(reinterpret_cast<char*>(p), r.width); break;
    default: break;
  }
}

// Copies one value, by now in native byte order, into the section image. It goes through memcpy
// and the Put helpers because offsets in the byte buffers carry no promise of alignment.
void ApplyRow(const Row& r, const uint8_t* body, uint8_t* img) {
  const uint8_t* from = body + r.old;
  uint8_t* to = img + r.off;
  switch (r.kind) {
    case kI16:
    case kI32:
    case kByte:
    case kDouble:
    case kColor: std::memcpy(to, from, static_cast<size_t>(OldBytes(r))); break;
    // The two widenings differ from 128 up: a stored byte of 255 becomes -1 here and 255 under
    // kByteZx.
    case kByteSx: PutShortAt(to, static_cast<int16_t>(static_cast<int8_t>(from[0]))); break;
    case kByteZx: PutShortAt(to, static_cast<int16_t>(from[0])); break;
    case kReal: {
      float f;
      std::memcpy(&f, from, 4);
      const double d = f;
      std::memcpy(to, &d, 8);
      break;
    }
    case kText:
      std::memcpy(to, from, r.width);
      // The last byte is overwritten even if the stored text filled the whole width, so the field
      // is terminated at the cost of its last character.
      to[r.width - 1] = 0;
      break;
  }
}

// The values a row list cannot say.
void FinishOldSetting(int16_t id, const uint8_t* body, bool swapped, std::vector<uint8_t>* imgs,
                      const std::vector<int16_t>& ids) {
  // Finds the image by section number; ids and imgs run in parallel. Each case below asks for a
  // section that its own rows name, so the image is there, and a new case has to do the same.
  auto img = [&](int16_t sect) -> uint8_t* {
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] == sect) return imgs[i].data();
    }
    return nullptr;
  };
  switch (id) {
    case 232: {
      uint8_t* p = img(451);
      // Byte 7 of the old record is a switch rather than a value: when set, the number the rows
      // put at 0 is repeated at 2, otherwise 2 becomes 0.
      PutShortAt(p + 2, body[7] != 0 ? GetShortAt(p) : int16_t{0});
      break;
    }
    case 240: {
      uint8_t* p = img(331);
      // A stored 0 is replaced by 1; other values stay as read.
      if (GetLongAt(p) == 0) PutLongAt(p, 1);
      break;
    }
    case 255: {
      uint8_t* p = img(476);
      for (int at : {6, 8}) {
        // These two come from the old bytes 28 and 29, widened with their sign. A 0 becomes 1,
        // while negative values pass unchanged.
        if (GetShortAt(p + at) == 0) PutShortAt(p + at, 1);
      }
      break;
    }
    case 256: {
      // The camera tool's defaults, in place of what the old record held there; the camera name
      // is the camera format of the first camera.
      uint8_t* p = img(456);
      p[66] = 0;
      p[67] = 0;
      PutShortAt(p + 68, 15);
      PutShortAt(p + 70, 7);
      char format[256];
      // If the string cannot be had the format is empty, and the name is then built from that
      // empty format.
      if (!GetIndStr(format, 532, 6)) format[0] = 0;
      char name[256];
      SubstParamText(format, "1", nullptr, nullptr, nullptr, name);
      // The field is cleared first and at most 25 bytes are copied into its 32, so the name always
      // ends in a zero. The cut falls on a character boundary so that a multi-byte character is
      // not split.
      std::memset(p + 72, 0, 32);
      std::memcpy(p + 72, name, CutAtCharBoundary(name, std::strlen(name), 25));
      // The double at 48 replaces the one the rows have just carried over from old offset 24, so
      // this must come after them.
      const double d104 = 0.0, d112 = 90.0, d48 = 30.0;
      std::memcpy(p + 104, &d104, 8);
      std::memcpy(p + 112, &d112, 8);
      std::memcpy(p + 48, &d48, 8);
      break;
    }
    case 259: {
      // The second part as stored (its int16 values of the other byte order swapped), the byte at
      // 23 limited to 1.
      uint8_t* p = img(311);
      // The 36 bytes from 100 to the end of the 136-byte body have no rows and so were not swapped
      // with the rest. The work is done on a copy because the body is read-only here.
      uint8_t second[36];
      std::memcpy(second, body + 100, 36);
      if (swapped) {
        for (int at : {2, 16, 18, 20}) SwapShort(second + at);
      }
      if (second[23] > 1) second[23] = 1;
      std::memcpy(p + 176, second, 36);
      break;
    }
    case 287: {
      // Two arrow records: their tags, no story and no unique id.
      uint8_t* p = img(515);
      const tb::OSType tag = tb::FourCC("ARRO");
      // The offsets are the starts of the two arrow records, the same ones ArrowRows was given.
      // The rows do not write the tag, story or id.
      for (int off : {72, 208}) {
        std::memcpy(p + off + 8, &tag, 4);
        PutShortAt(p + off + 20, 0);
        PutLongAt(p + off + 28, 0);
      }
      break;
    }
    case 325: {
      // The text at 60 replaces the target's only when it is not empty and has a terminator.
      char text[8];
      std::memcpy(text, body + 60, sizeof text);
      const size_t n = strnlen(text, sizeof text);
      // A length of 8 means no terminator was found in the eight bytes, and 0 means an empty text;
      // in both cases the current text at 88 stays.
      if (n > 0 && n < sizeof text) {
        if (swapped) TranslateTextField(text, sizeof text);
        std::memcpy(img(476) + 88, text, n + 1);
      }
      break;
    }
    case 330: {
      uint8_t* p = img(515);
      // The old head byte went to offset 112 of each arrow record, so the byte at its start is
      // cleared instead of keeping what the current image held there.
      p[72] = 0;
      p[208] = 0;
      break;
    }
    case 281: {
      uint8_t* p = img(323);
      PutShortAt(p + 44, 0);
      // Bytes 128 to 199 are repeated 80 bytes further on, giving the second group of fields the
      // first group's values. Section 298 fills that second group from its own record, at offsets
      // such as 208 for 128 and 256 for 176, so it has to be read after 281 or its values are
      // overwritten.
      std::memcpy(p + 208, p + 128, 72);
      break;
    }
    case 285: {
      // The drawing scale: the settings take it from 144 (and its factor); a tool above the tools
      // there are becomes the first, as the settings' own reader does.
      uint8_t* p = img(327);
      PutLongAt(p + 144, GetShortAt(body + 68));
      break;
    }
    case 286: {
      uint8_t* p = img(459);
      for (int at : {48, 50}) {
        // A 0 here, widened from old byte 40 or 41, becomes 4.
        if (GetShortAt(p + at) == 0) PutShortAt(p + at, 4);
      }
      // Must precede the copying below, so that the cleared byte at 98 reaches the repeated
      // entries too.
      if (GetShortAt(p + 88) > 4) p[98] = 0;
      // The old record has one 12-byte entry at 88 where the current one has eight. Copies go to
      // 100, 112 up to 172 and end at 184, just where the next field carried over by the rows
      // begins.
      for (int i = 1; i <= 7; ++i) std::memcpy(p + 88 + 12 * i, p + 88, 12);
      p[13] = 1;
      break;
    }
    default: break;
  }
}

constexpr int32_t kOldStoryEntry = 52;
constexpr int32_t kMaxOldStoryEntries = 64002;
constexpr int32_t kOldTextHead = 70;

constexpr int32_t kOld104Head = 8, kOld104Entry = 42, kEntry310 = 80;
constexpr int32_t kOld275Head = 40, kOld275Entry = 88;
// Limits the capacity before it is multiplied by the entry size, which keeps the allocation size
// of the 3D view list well inside int32.
constexpr int32_t kMaxListEntries = 1 << 16;
constexpr int32_t kZoomBoxes = 20;
// Section 111 is 14 bytes followed by 20 boxes of 16 bytes, 334 in all. Section 288 has its boxes
// from 12 to 332 and 16 further bytes that are not carried over.
constexpr int32_t kOld111Size = 334, kOld288Size = 348;

// Copied rather than cast because the reals may lie at odd places; the boxes of section 111, for
// instance, start at 14.
float RealIn(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
void PutDoubleIn(uint8_t* p, double v) { std::memcpy(p, &v, 8); }

// The drawing window's view (313): the origin, the zoom history count (kept within the 20 boxes
// there are, in both of its copies) and the boxes. boxesAt: the old offset of the first box; all:
// every box is converted whatever the count.
int16_t ReadOldView(int32_t length, int32_t size, int32_t countAt, int32_t boxesAt, bool all) {
  // Anything shorter than the fixed record is refused before the stream is touched.
  if (length < size) return -1;
  std::vector<uint8_t> body(static_cast<size_t>(size));
  const int16_t err = ReadBytes(body.data(), size);
  if (err != 0) return err;
  const bool swap = SwapOnRead();
  if (swap) {
    SwapLong(body.data());
    SwapLong(body.data() + 4);
    SwapShort(body.data() + countAt);
    for (int32_t at = boxesAt; at + 4 <= size; at += 4) SwapLong(body.data() + at);
  }
  // The count is forced into 0 to 20, since it later bounds the loop over the boxes: -3 becomes 0
  // and 50 becomes 20.
  int16_t count = GetShortAt(body.data() + countAt);
  if (count < 0) count = 0;
  if (count > kZoomBoxes) count = kZoomBoxes;
  // Starts from the section as it is now, so boxes beyond the count, when not all are converted,
  // keep their current contents.
  std::vector<uint8_t> img(static_cast<size_t>(SettingSectSize(313)));
  if (!GetSettingSect(313, img.data())) return -1;
  PutDoubleIn(img.data(), RealIn(body.data()));
  PutDoubleIn(img.data() + 8, RealIn(body.data() + 4));
  PutShortAt(img.data() + 16, count);
  PutShortAt(img.data() + 18, count);
  const int32_t boxes = all ? kZoomBoxes : count;
  // Four 4-byte reals per box become four doubles. For section 111 the third real of the second
  // box is read from 14 + 16 + 8 = 38 and stored at 24 + 32 + 16 = 72. The size test also stops
  // the loop before a box that would pass the end of the body.
  for (int32_t i = 0; i < boxes && boxesAt + 16 * (i + 1) <= size; ++i) {
    for (int k = 0; k < 4; ++k) PutDoubleIn(img.data() + 24 + 32 * i + 8 * k, RealIn(body.data() + boxesAt + 16 * i + 4 * k));
  }
  PutSettingSect(313, img.data());
  return 0;
}

// Section 104: the head of list 310 and its entries of 42 bytes, each into an 80-byte entry.
int16_t ReadOld104(int32_t length) {
  // Builds the new list completely before handing it to SetCountedList, so a failed read or
  // allocation returns with the current list not yet replaced.
  if (length < kOld104Head) return -1;
  uint8_t head[kOld104Head];
  int16_t err = ReadBytes(head, kOld104Head);
  if (err != 0) return err;
  const bool swap = SwapOnRead();
  if (swap) {
    SwapShort(head + 4);
    SwapShort(head + 6);
  }
  // The entry count sits at 6 and must agree with the section length: a section of 92 bytes has
  // room for two entries (8 + 2 * 42), so a count of 3 is refused.
  const int16_t count = GetShortAt(head + 6);
  // The entries lie inside the section.
  if (count < 0 || static_cast<int64_t>(count) * kOld104Entry > length - kOld104Head) return -1;
  std::vector<uint8_t> old(static_cast<size_t>(count) * kOld104Entry);
  err = ReadBytes(old.data(), static_cast<int32_t>(old.size()));
  if (err != 0) return err;
  // Cleared memory matters, because the entries below fill only part of their 80 bytes and the
  // rest must be zero. The block has room for one entry more than the count and is cut back once
  // the entries are in.
  tb::Handle list = tb::NewHandleClear(kOld104Head + (count + 1) * kEntry310);
  if (list == nullptr) return tb::MemError() != 0 ? tb::MemError() : tb::memFullErr;
  uint8_t* l = reinterpret_cast<uint8_t*>(*list);
  std::memcpy(l, head, kOld104Head);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* o = old.data() + static_cast<size_t>(i) * kOld104Entry;
    uint8_t* e = l + kOld104Head + i * kEntry310;
    if (swap) {
      SwapShort(o);
      SwapShort(o + 4);
      // The four reals at 6, 10, 14 and 18, which become the doubles at 8, 16, 24 and 32 of the
      // new entry.
      for (int at = 6; at <= 18; at += 4) SwapLong(o + at);
    }
    std::memcpy(e, o, 2);
    e[3] = o[3];
    std::memcpy(e + 4, o + 4, 2);
    for (int k = 0; k < 4; ++k) PutDoubleIn(e + 8 + 8 * k, RealIn(o + 6 + 4 * k));
  }
  tb::SetHandleSize(list, kOld104Head + count * kEntry310);
  SetCountedList(list);
  return 0;
}

// Section 275: the head of the 3D view list 332 (count at 0, capacity at 4) and its entries of 88
// bytes, each into a 120-byte entry.
int16_t ReadOld275(int32_t length) {
  // Like ReadOld104, converts into a fresh block and gives it away only at the end. The head is
  // kept as stored, so its count and capacity go on describing the new block.
  if (length < kOld275Head) return -1;
  uint8_t head[kOld275Head];
  int16_t err = ReadBytes(head, kOld275Head);
  if (err != 0) return err;
  const bool swap = SwapOnRead();
  if (swap) {
    for (int at = 0; at <= 12; at += 4) SwapLong(head + at);
  }
  const int32_t n = GetLongAt(head);
  const int32_t capacity = GetLongAt(head + 4);
  // The count fits the capacity and its entries lie inside the section.
  if (n < 0 || capacity < 0 || capacity >= kMaxListEntries || n > capacity + 1 ||
      static_cast<int64_t>(n) * kOld275Entry > length - kOld275Head) {
    return -1;
  }
  std::vector<uint8_t> old(static_cast<size_t>(n) * kOld275Entry);
  err = ReadBytes(old.data(), static_cast<int32_t>(old.size()));
  if (err != 0) return err;
  tb::Handle list = tb::NewHandleClear(kOld275Head + (capacity + 1) * kViewEntrySize);
  // Without memory the open plan's list stays as it was.
  if (list == nullptr) return tb::MemError() != 0 ? tb::MemError() : tb::memFullErr;
  uint8_t* l = reinterpret_cast<uint8_t*>(*list);
  std::memcpy(l, head, kOld275Head);
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* o = old.data() + static_cast<size_t>(i) * kOld275Entry;
    uint8_t* e = l + kOld275Head + i * kViewEntrySize;
    // Ends the 32-byte name before it is translated and copied, whatever the stored last byte was.
    o[31] = 0;
    if (swap) {
      TranslateTextField(reinterpret_cast<char*>(o), 32);
      SwapShort(o + 32);
      SwapShort(o + 34);
      for (int at = 36; at <= 72; at += 4) SwapLong(o + at);
    }
    std::memcpy(e, o, 32);
    std::memcpy(e + 32, o + 32, 4);
    // The order of two fields changes here: the real from 36 goes to 40 as a double, while the
    // four bytes from 40 go to 36 unchanged. The eight reals from 44 on then fill the doubles from
    // 48 to 111.
    PutDoubleIn(e + 40, RealIn(o + 36));
    std::memcpy(e + 36, o + 40, 4);
    for (int k = 0; k < 8; ++k) PutDoubleIn(e + 48 + 8 * k, RealIn(o + 44 + 4 * k));
  }
  return TakeStoredViewList(list) ? 0 : tb::memFullErr;
}

// Sections 277 to 280: the old settings of a library-part tool into its 120-byte settings block.
constexpr int32_t kLibBlockSize = 120;
// The block is copied as raw bytes to and from the tool's settings record, so the two sizes must
// agree.
static_assert(sizeof(SymbSettings) == kLibBlockSize);

// The object's record is two bytes shorter than the other three.
int32_t OldLibDefaultSize(int16_t id) { return id == 279 ? 74 : 76; }

// The block the section fills: the window's (277) and the door's (278) are the records of
// sections 317 and 318; the object's (279) and the lamp's (280) their tools' settings records.
void GetLibBlock(int16_t id, uint8_t* block) {
  if (id == 277 || id == 278) {
    GetSettingSect(id == 277 ? 317 : 318, block);
  } else {
    std::memcpy(block, &ToolDefaults().obj[id == 279 ? 0 : 1], kLibBlockSize);
  }
}
// Must choose the same place for a number as GetLibBlock, or the edited block would land in
// another tool's settings.
void PutLibBlock(int16_t id, const uint8_t* block) {
  if (id == 277 || id == 278) {
    PutSettingSect(id == 277 ? 317 : 318, block);
  } else {
    std::memcpy(&ToolDefaults().obj[id == 279 ? 0 : 1], block, kLibBlockSize);
  }
}

// Loads the tool's current block, overwrites the fields the old record has and stores it back, so
// the other fields keep their values. Nothing is changed when the section is too short or the read
// fails.
int16_t ReadOldLibDefault(int16_t id, int32_t length) {
  const int32_t size = OldLibDefaultSize(id);
  if (length < size) return -1;
  uint8_t old[76] = {};
  const int16_t err = ReadBytes(old, size);
  if (err != 0) return err;
  const bool swap = SwapOnRead();
  // This helper and the next swap the stored bytes in place before reading them, so an offset may
  // be asked for only once.
  auto i16 = [&](int at) {
    if (swap) SwapShort(old + at);
    return GetShortAt(old + at);
  };
  auto real = [&](int at) {
    if (swap) SwapLong(old + at);
    return static_cast<double>(RealIn(old + at));
  };
  auto text = [&](int at, uint8_t* to) {
    char t[16];
    std::memcpy(t, old + at, 16);
    // Terminated before the translation, leaving at most 15 bytes of text.
    t[15] = 0;
    if (swap) TranslateTextField(t, 16);
    std::memcpy(to, t, 16);
  };
  uint8_t b[kLibBlockSize];
  GetLibBlock(id, b);
  if (id == 277 || id == 278) {
    PutShortAt(b + 0, i16(0));
    // The opening's side: 6 for a window, 2 for a door when byte 2 is set; bit 0 by byte 3.
    int16_t side = old[2] != 0 ? (id == 277 ? 6 : 2) : 0;
    if (old[3] != 0) side |= 1;
    PutShortAt(b + 2, side);
    for (int k = 0; k < 4; ++k) PutDoubleIn(b + 8 + 8 * k, real(4 + 4 * k));
    PutShortAt(b + 6, i16(22));
    PutShortAt(b + 82, i16(26));
    text(28, b + 64);
    b[84] = old[44];
    b[85] = old[45];
    for (int k = 0; k < 3; ++k) PutDoubleIn(b + 40 + 8 * k, real(48 + 4 * k));
  } else {
    PutShortAt(b + 0, i16(0));
    PutShortAt(b + 2, i16(2));
    PutShortAt(b + 4, i16(26));
    b[6] = old[44];
    PutDoubleIn(b + 16, real(8));
    text(28, b + 56);
    // Only the lamp's record supplies this byte; for the object the block keeps its current one.
    if (id == 280) b[78] = old[45];
  }
  PutLibBlock(id, b);
  return 0;
}

// The attribute kind of sections 1005 to 1013.
AttrKind OldAttrKind(int16_t id) {
  static const AttrKind kinds[] = {kAttrCity,  kAttrComposite,  kAttrFill,     kAttrLayer,      kAttrLayerComb,
                                   kAttrLineType, kAttrMaterial, kAttrPen, kAttrDimStandard};
  return id >= 1005 && id <= 1013 ? kinds[id - 1005] : 0;
}

}  // namespace

// The entry is a 70-byte head followed by a name with a leading length byte. That byte is read
// along with the head, so the second read takes exactly the characters.
int16_t ReadOldFontEntry(int32_t length) {
  constexpr int32_t kHead = 70;
  if (length < kHead + 1) return -1;
  uint8_t head[kHead + 1];
  int16_t err = ReadBytes(head, kHead + 1);
  if (err != 0) return err;
  unsigned char name[256] = {};
  name[0] = head[kHead];
  // A name of 12 characters needs a section of at least 83 bytes; a length byte pointing past the
  // end is refused before the name is read.
  if (kHead + 1 + name[0] > length) return -1;
  err = ReadBytes(name + 1, name[0]);
  if (err != 0) return err;
  const int16_t fileFont = GetShortAt(head);
  int16_t local = 0;
  // A font without a match is not an error: the entry has been consumed and no remapping is added.
  if (!MatchFontByName269(fileFont, name, &local)) return 0;
  return AddFontRemap(fileFont, local);
}

bool IsOldAttrSect(int16_t id) { return OldAttrKind(id) != 0; }

int16_t ReadOldAttrSect(int16_t id, int32_t length, bool skipSettings, uint8_t* attrsRead) {
  // Set before the checks, so the caller sees it even when the section is then skipped or fails.
  if (attrsRead != nullptr) *attrsRead = 1;
  const AttrKind kind = OldAttrKind(id);
  if (kind == 0) return StreamSkip(length);
  // These four kinds can be left out, either at the caller's wish or while reading from memory.
  // The remaining kinds are read regardless, and skipping still moves the stream past the section.
  const bool optional = kind == kAttrPen || kind == kAttrCity || kind == kAttrLayerComb || kind == kAttrDimStandard;
  if (optional && (skipSettings || MemReading())) return StreamSkip(length);
  int16_t err = DisposeAttrBlock(kind);
  // Having no block to dispose of is fine, because the section about to be read supplies one.
  if (err == kAttrNoBlock) err = 0;
  if (err != 0) return err;
  return ReadOldAttrSection(PlanRefNum(), kind, length, false);
}

// The listed numbers are those ReadOldSettingSect hands to a special reader; the rest are looked
// up in the row table. A new special reader has to be entered in both places.
bool IsOldSettingSect(int16_t id) {
  switch (id) {
    case 104:
    case 111:
    case 241:
    case 275:
    case 288:
    case 289:
    case 277:
    case 278:
    case 279:
    case 280:
    case 301:
    case 1003:
    case 1004: return true;
    default: return FindOldSetting(id) != nullptr;
  }
}

int16_t ReadOldSettingSect(int16_t id, int32_t length) {
  if (id == 241 || id == 289) return ReadOldStories(id, length);
  if (id == 1004) return ReadOldPlanText(length);
  if (id == 1003) return ReadOldFontEntry(length);
  // An empty section is refused here and does not reach the environment reader.
  if (id == 301) return length == 0 ? -1 : ReadOldEnvSection(length, SwapOnRead());
  if (id >= 277 && id <= 280) return ReadOldLibDefault(id, length);
  if (id == 104) return ReadOld104(length);
  if (id == 275) return ReadOld275(length);
  if (id == 111) return ReadOldView(length, kOld111Size, 12, 14, true);
  if (id == 288) return ReadOldView(length, kOld288Size, 10, 12, false);
  const OldSetting* s = FindOldSetting(id);
  if (s == nullptr) return StreamSkip(length);
  if (length < s->size) return -1;
  std::vector<uint8_t> body(static_cast<size_t>(s->size));
  const int16_t err = ReadBytes(body.data(), s->size);
  if (err != 0) return err;
  // The whole body is put into native order before any image is filled, so ApplyRow and
  // FinishOldSetting can read the row values directly.
  if (SwapOnRead()) {
    for (const Row& r : s->rows) SwapRow(r, body.data());
  }
  // The images of the sections the rows name, as they are now.
  std::vector<int16_t> ids;
  std::vector<std::vector<uint8_t>> imgs;
  // Loads one image per section named, however many rows share it: old section 258 yields images
  // of 474 and 475. If one cannot be loaded, the function returns with no section changed.
  for (const Row& r : s->rows) {
    bool have = false;
    for (int16_t i : ids) have = have || i == r.sect;
    if (have) continue;
    ids.push_back(r.sect);
    imgs.emplace_back(static_cast<size_t>(SettingSectSize(r.sect)));
    if (!GetSettingSect(r.sect, imgs.back().data())) return -1;
    // The 3D colour and light block, the first part of the view settings and the two arrow
    // records are cleared before they are filled.
    if (id == 292) std::fill(imgs.back().begin(), imgs.back().end(), 0);
    // Only the first 176 bytes are cleared, because FinishOldSetting writes the second part from
    // 176 on.
    if (id == 259) std::fill(imgs.back().begin(), imgs.back().begin() + 176, 0);
    if (id == 287) {
      std::fill(imgs.back().begin() + 72, imgs.back().begin() + 192, 0);
      std::fill(imgs.back().begin() + 208, imgs.back().begin() + 328, 0);
    }
  }
  for (const Row& r : s->rows) {
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] == r.sect) ApplyRow(r, body.data(), imgs[i].data());
    }
  }
  // Comes after the rows because several cases correct or repeat values the rows have just
  // written, and before the images are stored.
  FinishOldSetting(id, body.data(), SwapOnRead(), imgs.data(), ids);
  for (size_t i = 0; i < ids.size(); ++i) PutSettingSect(ids[i], imgs[i].data());
  return 0;
}

// Reads the whole section before touching the story table, so a bad length or failed read leaves
// the current entries alone. Each 52-byte entry yields a level, name, key and slab, and the new
// entry's other fields are zero. Sections 241 and 289 differ only in how the name is stored.
int16_t ReadOldStories(int16_t id, int32_t length) {
  if (length < 0 || length % kOldStoryEntry != 0) return -1;
  const int32_t n = length / kOldStoryEntry;
  if (n > kMaxOldStoryEntries) return -1;
  std::vector<uint8_t> body(static_cast<size_t>(length));
  const int16_t err = ReadBytes(body.data(), length);
  if (err != 0) return err;
  StoryInfo& info = CurStoryInfo();
  const int32_t size = n * kStoryEntrySize;
  if (info.entries == nullptr) {
    info.entries = tb::NewHandle(size);
    if (info.entries == nullptr) return tb::MemError() != 0 ? tb::MemError() : tb::memFullErr;
  } else {
    tb::SetHandleSize(info.entries, size);
    if (tb::MemError() != tb::noErr) return tb::MemError();
  }
  if (tb::GetHandleSize(info.entries) != size) return -1;
  const bool swap = SwapOnRead();
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* old = body.data() + static_cast<size_t>(i) * kOldStoryEntry;
    if (swap) {
      SwapLong(old);
      SwapShort(old + 30);
      SwapLong(old + 32);
    }
    StoryEntry e{};
    float level;
    std::memcpy(&level, old, 4);
    e.level = level;
    if (id == 241) {
      // A length byte of 128 or more names nothing; one above 25 is cut to the field.
      size_t len = old[4] >= 128 ? 0 : old[4];
      if (len > 25) len = 25;
      std::memcpy(e.name, old + 5, len);
    } else {
      std::memcpy(e.name, old + 4, 25);
    }
    // Needed for the names of 289, which may use all 25 bytes; it also precedes the translation,
    // which works on the whole field.
    e.name[25] = 0;
    if (swap) TranslateTextField(e.name, sizeof e.name);
    std::memcpy(&e.key, old + 30, 2);
    std::memcpy(&e.slab, old + 32, 4);
    std::memcpy(*info.entries + static_cast<size_t>(i) * kStoryEntrySize, &e, sizeof e);
  }
  return 0;
}

// The 70-byte head is read only to get past it; what follows up to the section's end is the text,
// possibly of length 0.
int16_t ReadOldPlanText(int32_t length) {
  if (length < kOldTextHead) return -1;
  uint8_t head[kOldTextHead];
  int16_t err = ReadBytes(head, kOldTextHead);
  if (err != 0) return err;
  const int32_t n = length - kOldTextHead;
  tb::Handle text = tb::NewHandle(n);
  if (text == nullptr) return tb::MemError() != 0 ? tb::MemError() : tb::memFullErr;
  err = ReadBytes(*text, n);
  if (err != 0) {
    // Until SetPlanText is called the handle belongs to this function, so a failed read has to
    // release it.
    tb::DisposeHandle(text);
    return err;
  }
  SetPlanText(text);
  return 0;
}

bool IsOldViewSect(int16_t id) { return id == 321 || id == 322 || id == 325 || id == 330; }

// Accepts only the four view sections of the row table; other numbers are skipped over, so the
// stream still ends up behind the section.
int16_t ReadOldViewSect(int16_t id, int32_t length) {
  if (!IsOldViewSect(id)) return StreamSkip(length);
  return ReadOldSettingSect(id, length);
}

// Returns 0 for a number without a row list, even if IsOldSettingSect accepts it because it has a
// reader of its own.
int32_t OldSettingBodySize(int16_t id) {
  const OldSetting* s = FindOldSetting(id);
  return s != nullptr ? s->size : 0;
}

// Checks a row list against the old size and the current section sizes, with the end of each value
// included: the last real of section 259 ends at 92 of 136 old bytes and at 168 in section 311. It
// covers the rows only, not the offsets FinishOldSetting writes.
bool OldSettingTableFits(int16_t id) {
  const OldSetting* s = FindOldSetting(id);
  if (s == nullptr) return false;
  for (const Row& r : s->rows) {
    if (r.old < 0 || r.old + OldBytes(r) > s->size) return false;
    if (r.off < 0 || r.off + NewBytes(r) > SettingSectSize(r.sect)) return false;
  }
  return true;
}
