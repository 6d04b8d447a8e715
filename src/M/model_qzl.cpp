/*
 * Turns model records and project attributes into script text. Each statement writer reads a
 * record from the store, checks the names and sizes it relies on, fills in resource format items
 * and passes the finished lines to a Writer, which remembers the first file error. Statement
 * writers that call one another share only the file reference, so each starts by asking for that
 * file's error. The group writers loop over 1-based indexes and poll for the user's break before
 * each statement. SaveModelQZL wraps one such group in opening, progress, and closing of the file.
 */
#include "M/model_qzl.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/attr_bridge.h"
#include "M/store/model_arrays.h"
#include "M/store/model_materials.h"
#include "M/store/model_textures.h"
#include "M/store/script_attr_defs.h"
#include "attributes/attr_layouts.h"
#include "platform/toolbox/memory.h"
#include "base/fail_code.h"
#include "base/file_layer.h"
#include "base/pen_colours.h"
#include "base/quoting.h"
#include "base/string_lists.h"
#include "base/user_break.h"

namespace {

constexpr double kDegPerRad = 57.29577951308232;
// A fill description is this head followed by line records, each 32 bytes plus 8 bytes for each of
// its dash values. Two lines with 2 and 0 dashes take 80 + 32 + 16 + 32 = 160 bytes.
constexpr int32_t kFillHeadBytes = 80;
constexpr int32_t kFillLineBytes = 32;
// Both wrap limits are compared with the text already built, so a line can run past its limit by
// one item before it is broken.
constexpr size_t kEdgeLineWrap = 50;
constexpr size_t kPartLineWrap = 100;
constexpr int16_t kShadowBodyType = 30500;
constexpr int16_t kQZLPens = 99;

constexpr int16_t kFormatItems = 32;

// The format item (1-based) of list 2030, read from the resources once (every line takes one).
const std::string& Item(int16_t item) {
  // Slot 0 stays unused so that item numbers index directly. The resize happens once, even if some
  // items cannot be read; those stay empty strings. The vector does not change afterwards, so the
  // returned references remain valid.
  static std::vector<std::string> items;
  static const std::string none;
  if (items.empty()) {
    items.resize(kFormatItems + 1);
    for (int16_t i = 1; i <= kFormatItems; ++i) {
      char buf[256];
      if (GetStrfText(buf, kModelQZLFormats, i)) items[static_cast<size_t>(i)] = buf;
    }
  }
  return item >= 1 && item <= kFormatItems ? items[static_cast<size_t>(item)] : none;
}

std::string FormatText(const char* fmt, ...) {
  char buf[1024];
  va_list args;
  va_start(args, fmt);
  // vsnprintf returns the length the full text would need, which can exceed the buffer. The
  // minimum below therefore cuts longer text to 1023 characters instead of reading past buf.
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  if (n < 0) return std::string();
  return std::string(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
}

// A line from a format item; the values are those the item's conversions name.
template <typename... Values>
std::string Format(const std::string& fmt, Values... values) {
  // The values pass through C varargs and the format comes from a resource, so the compiler cannot
  // check them. Each argument must match its conversion: int for whole numbers, double for reals,
  // c_str() for names.
  return FormatText(fmt.c_str(), values...);
}

// The format with the double quotes that frame "%s" replaced by quote.
std::string WithQuote(std::string fmt, char quote) {
  if (quote == '"') return fmt;
  // Only the two quotes around %s change, so the length stays the same and the search can go on 4
  // characters later. With an apostrophe, "%s" becomes '%s'.
  for (size_t at = fmt.find("\"%s\""); at != std::string::npos; at = fmt.find("\"%s\"", at + 4)) {
    fmt[at] = quote;
    fmt[at + 3] = quote;
  }
  return fmt;
}

// A stored name (at most size bytes, its zero possibly missing) as a C string; false when it holds a
// control byte.
bool StoredName(const char* field, size_t size, std::string* out) {
  const void* end = std::memchr(field, 0, size);
  out->assign(field, end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - field) : size);
  // The bytes are taken as unsigned, so characters from 128 up pass; as signed values they would
  // be negative and count as control bytes.
  for (unsigned char c : *out) {
    if (c < 32 || c == 127) return false;
  }
  return true;
}

// The quote character for a name: -1111 when none frames it.
bool QuoteFor(const std::string& name, char* quote) {
  *quote = PickQuoteChar(name.c_str());
  // A space from PickQuoteChar means that no quote character fits. This function then returns
  // false, and its callers turn that into kFail.
  return *quote != ' ';
}

// Removes the separator left after the final item of a statement. Text behind the comma stays: "1,
// 2, " becomes "1, 2 ". A line without a comma is left alone.
void StripLastComma(std::string* line) {
  const size_t at = line->find_last_of(',');
  if (at != std::string::npos) line->erase(at, 1);
}

// Holds the first error: once a write fails, or if the file already had an error, later lines do
// nothing and return that same error. This is why callers can ignore the result of single lines
// and return that of the last one.
class Writer {
 public:
  explicit Writer(int16_t ref) : ref_(ref), err_(GetFileRefErr(ref, false)) {}
  int16_t Line(const std::string& text) {
    if (err_ != 0) return err_;
    std::string out = text;
    out += "\r\n";
    err_ = WriteFileRef(ref_, static_cast<int32_t>(out.size()), out.data());
    return err_;
  }
  int16_t Empty() { return Line(std::string()); }
  int16_t err() const { return err_; }

 private:
  int16_t ref_;
  int16_t err_;
};

// Copies the bytes instead of casting the pointer, so the offset need not be aligned for T. There
// is no bounds check; the caller must have checked the record's length first.
template <typename T>
T At(const char* p, int32_t offset) {
  T v{};
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

// Size of an inclusive 1-based range: 5..7 gives 3. A first index of 0 or less, or a last one
// before the first as in 1..0, counts as empty.
int32_t Count(int32_t first, int32_t last) { return first > 0 && last >= first ? last - first + 1 : 0; }

constexpr int16_t kUserBreak = -2222;

// Before each statement of a writing: the progress one step on, and the user's break polled (true
// when the writing must stop).
bool BreakBeforeStatement() {
  LongOpAddValue(1);
  return CheckInterrupt(true);
}

}  // namespace

int16_t WritePenQZL(int16_t fileRef, int16_t pen) {
  Writer w(fileRef);
  if (w.err() != 0) return w.err();
  tb::RGBColor c{65535, 65535, 65535};
  // The colour is set to white again on failure, so that nothing a failed call may have left in c
  // is written.
  if (GetPenColor(pen, &c) != 0) c = tb::RGBColor{65535, 65535, 65535};
  return w.Line(Format(Item(32), static_cast<int>(pen), static_cast<unsigned>(c.red), static_cast<unsigned>(c.green),
                       static_cast<unsigned>(c.blue)));
}

int16_t WriteFillQZL(int16_t fileRef, const char* d, int32_t length) {
  Writer w(fileRef);
  if (w.err() != 0) return w.err();
  // The order of the tests matters: the length must cover the head before its first field is read.
  if (d == nullptr || length < kFillHeadBytes || At<int32_t>(d, 0) != length) return kFail;
  std::string name;
  char quote = '"';
  if (!StoredName(d + 4, 32, &name) || !QuoteFor(name, &quote)) return kFail;
  const int16_t n = At<int16_t>(d, 72);
  if (n < 0) return kFail;
  // Every line record lies inside the description.
  int64_t at = kFillHeadBytes;
  // This pass checks every record before anything is written, so a refused fill leaves no partial
  // statement and the writing loop can read without checks. With length 112 and one line, 80 + 32
  // fits when k is 0, but k = 1 needs 120 and is refused.
  for (int16_t i = 0; i < n; ++i) {
    if (at + kFillLineBytes > length) return kFail;
    const int16_t k = At<int16_t>(d, static_cast<int32_t>(at) + 24);
    if (k < 0 || at + kFillLineBytes + 8 * int64_t{k} > length) return kFail;
    at += kFillLineBytes + 8 * int64_t{k};
  }
  const auto* pat = reinterpret_cast<const unsigned char*>(d + 48);
  w.Line(Format(WithQuote(Item(17), quote), name.c_str(), pat[0], pat[1], pat[2], pat[3], pat[4], pat[5], pat[6],
                pat[7]));
  std::string line = Format(Item(18), At<double>(d, 56), At<double>(d, 64) * kDegPerRad, static_cast<int>(n));
  // The head normally continues into line records; with none, its trailing separator has to go.
  if (n == 0) StripLastComma(&line);
  w.Line(line);
  int32_t rec = kFillHeadBytes;
  for (int16_t i = 0; i < n; ++i) {
    const int16_t k = At<int16_t>(d, rec + 24);
    line = Format(Item(19), At<double>(d, rec), At<double>(d, rec + 8) * kDegPerRad,
                  static_cast<double>(At<float>(d, rec + 16)), static_cast<double>(At<float>(d, rec + 20)),
                  static_cast<int>(k));
    // A line with dashes is written at once and its dash list begins on a new line. Without dashes
    // the record's own line stays pending, so the code below can still strip its comma.
    if (k > 0) {
      w.Line(line);
      line = Item(20);
      for (int16_t j = 0; j < k; ++j) {
        // The break comes before the next dash is added, so the pending line holds at least one
        // dash when the loop ends, and the last comma of the statement is still in memory.
        if (line.size() > kPartLineWrap) {
          w.Line(line);
          line = Item(20);
        }
        line += Format(Item(21), At<double>(d, rec + kFillLineBytes + 8 * j));
      }
    }
    // Only the final record ends the statement. Its pending line is either the record line or its
    // last row of dashes, and both lose the comma here.
    if (i == n - 1) StripLastComma(&line);
    w.Line(line);
    rec += kFillLineBytes + 8 * k;
  }
  return w.Empty();
}

int16_t WriteModelFillQZL(int16_t fileRef, int32_t ind) {
  if (int16_t err = GetFileRefErr(fileRef, false); err != 0) return err;
  const m3d::UfilRec* f = m3d::GetUFIL(nullptr, ind);
  if (f == nullptr) return kFail;
  const int32_t bytes = m3d::GetFIDESNum();
  // dataStart is 1-based, so the last byte used is dataStart - 1 + dataLength: start 81 with
  // length 80 needs 160 bytes. The sum is made in 64 bits so that damaged values cannot overflow
  // and pass the test.
  if (f->dataStart < 1 || f->dataLength < 1 || int64_t{f->dataStart} - 1 + f->dataLength > bytes) return kFail;
  const char* d = m3d::GetFIDES(nullptr, f->dataStart);
  if (d == nullptr) return kFail;
  return WriteFillQZL(fileRef, d, f->dataLength);
}

namespace {

// The values of one DEFINE MATERIAL statement, from a model material or a material attribute.
struct MatStatement {
  std::string name;
  // 0, 10 or 20, chosen by the callers. It decides how much follows the attenuation: nothing for
  // 0, the fill for 10, and for 20 the fill, its pen and a texture line.
  int type = 0;
  double surface[3] = {};
  double factors[6] = {};
  double specular[3] = {};
  double emission[3] = {};
  double atten = 0;
  int16_t fill = 0;
  int16_t fillPen = 0;
  bool textured = false;
};

// DEFINE MATERIAL with its colour lines, its fill (by name when it has one) and, for type 20, the
// texture reference; then an empty line. -1111 when no quote character frames the name.
int16_t WriteMatStatement(Writer& w, const MatStatement& m, int32_t ind) {
  char quote = '"';
  if (!QuoteFor(m.name, &quote)) return kFail;
  w.Line(Format(WithQuote(Item(12), quote), m.name.c_str(), m.type));
  w.Line(Format(Item(13), m.surface[0], m.surface[1], m.surface[2]));
  w.Line(Format(Item(14), m.factors[0], m.factors[1], m.factors[2], m.factors[3], m.factors[4], m.factors[5]));
  w.Line(Format(Item(13), m.specular[0], m.specular[1], m.specular[2]));
  w.Line(Format(Item(13), m.emission[0], m.emission[1], m.emission[2]));
  std::string line;
  char fillName[32] = {};
  // A fill index below 1 is not looked up. When the name is missing, holds a control byte or
  // cannot be quoted, the statement falls back to the fill's index instead of failing.
  const bool named = m.fill >= 1 && m3d::GetFillName(m.fill, fillName) == 0 && fillName[0] != '\0';
  std::string fill;
  char fillQuote = '"';
  const bool quoted = named && StoredName(fillName, sizeof fillName, &fill) && QuoteFor(fill, &fillQuote);
  if (m.type == 0) {
    line = Format(Item(15), m.atten);
  } else if (m.type == 10) {
    line = quoted ? Format(WithQuote(Item(26), fillQuote), m.atten, fill.c_str())
                  : Format(Item(16), m.atten, static_cast<int>(m.fill));
  } else {
    line = quoted ? Format(WithQuote(Item(28), fillQuote), m.atten, fill.c_str(), static_cast<int>(m.fillPen))
                  : Format(Item(27), m.atten, static_cast<int>(m.fill), static_cast<int>(m.fillPen));
    w.Line(line);
    // The texture is referred to by the material's own index, the same number the callers put in
    // the DEFINE TEXTURE line, so both must be given the same ind.
    line = m.textured ? Format(Item(30), static_cast<int>(ind)) : Format(Item(31), 0);
  }
  w.Line(line);
  return w.Empty();
}

}  // namespace

int16_t WriteMatQZL(int16_t fileRef, const m3d::UmatRec& m, int32_t ind) {
  Writer w(fileRef);
  if (w.err() != 0) return w.err();
  MatStatement s;
  if (!StoredName(m.name, sizeof m.name, &s.name)) return kFail;
  s.type = m.rtxt > 0 && m.fillPen != 0 ? 20 : m.fill != 0 ? 10 : 0;
  // 16-bit colour components become fractions: 65535 gives 1.0 and 13107 gives 0.2.
  s.surface[0] = m.red / 65535.0;
  s.surface[1] = m.green / 65535.0;
  s.surface[2] = m.blue / 65535.0;
  // The order must match the conversions of format item 14, and WriteAttrMatRecQZL lists its
  // fields in the same order. Stored percentages are scaled by 0.01, so 75 is written as 0.75.
  const int16_t factors[6] = {m.ka, m.kd, m.ks, m.kt, m.shine, m.transpAtten};
  for (int k = 0; k < 6; ++k) s.factors[k] = factors[k] * 0.01;
  s.specular[0] = m.specRed / 65535.0;
  s.specular[1] = m.specGreen / 65535.0;
  s.specular[2] = m.specBlue / 65535.0;
  s.emission[0] = m.emisRed / 65535.0;
  s.emission[1] = m.emisGreen / 65535.0;
  s.emission[2] = m.emisBlue / 65535.0;
  s.atten = m.emisAtten * 0.01;
  s.fill = m.fill;
  s.fillPen = m.fillPen;
  s.textured = m.rtxt > 0;
  return WriteMatStatement(w, s, ind);
}

int16_t WriteAttrMatRecQZL(int16_t fileRef, const MaterialRec& rec, int32_t ind) {
  Writer w(fileRef);
  if (w.err() != 0) return w.err();
  MatStatement s;
  if (!StoredName(rec.head.name, sizeof rec.head.name, &s.name)) return kFail;
  const auto status = static_cast<uint16_t>(rec.texStatus);
  std::string texture;
  if (!StoredName(rec.texName, sizeof rec.texName, &texture)) return kFail;
  // A texture counts as in use only when it has a name and its status flag is set; a name left in
  // the record without the flag is ignored.
  s.textured = !texture.empty() && (status & static_cast<uint16_t>(m3d::kTexNamed)) != 0;
  if (s.textured) {
    // Both names are checked before anything is written, so that a refused material leaves no line.
    char quote = '"', nameQuote = '"';
    if (!QuoteFor(s.name, &nameQuote) || !QuoteFor(texture, &quote)) return kFail;
    w.Line(Format(WithQuote(Item(29), quote), static_cast<int>(ind), texture.c_str(), rec.xSize, rec.ySize,
                  (status >> 3) & 0x3ff, rec.rotAng));
    w.Empty();
  }
  // A texture in use or a fill colour gives type 20. Otherwise a fill gives 10, and a material
  // with none of these is 0.
  s.type = s.textured || rec.fillCol != 0 ? 20 : rec.ifill != 0 ? 10 : 0;
  for (int k = 0; k < 3; ++k) {
    s.surface[k] = rec.surfaceRGB[k] / 65535.0;
    s.specular[k] = rec.specularRGB[k] / 65535.0;
    s.emission[k] = rec.emissionRGB[k] / 65535.0;
  }
  const int16_t factors[6] = {rec.ambientPc, rec.diffusePc, rec.specularPc, rec.transpPc, rec.shine, rec.transpAtt};
  for (int k = 0; k < 6; ++k) s.factors[k] = factors[k] * 0.01;
  s.atten = rec.emissionAtt * 0.01;
  s.fill = rec.ifill;
  s.fillPen = rec.fillCol;
  if (w.err() != 0) return w.err();
  return WriteMatStatement(w, s, ind);
}

int16_t WriteAttrMatQZL(int16_t fileRef, int32_t ind) {
  if (int16_t err = GetFileRefErr(fileRef, false); err != 0) return err;
  // The range test comes before the cast to 16 bits; without it index 65537 would wrap round and
  // write attribute 1.
  if (ind < 1 || ind > INT16_MAX) return 0;
  m3d::MatDef rec{};
  if (m3d::GetMatAttr(static_cast<int16_t>(ind), &rec) != 0) return 0;
  return WriteAttrMatRecQZL(fileRef, rec, ind);
}

int16_t WriteLineTypeQZL(int16_t fileRef, const char* rec, int32_t length) {
  Writer w(fileRef);
  if (w.err() != 0) return w.err();
  // The size test comes first, so the length field and the fixed offsets used below are read only
  // from a record large enough to hold them.
  if (rec == nullptr || length < static_cast<int32_t>(sizeof(LineTypeRec)) || At<int32_t>(rec, 0) != length) {
    return kFail;
  }
  if (At<int16_t>(rec, 72) == 3) return 0;
  std::string name;
  char quote = '"';
  if (!StoredName(rec + 4, 31, &name) || !QuoteFor(name, &quote)) return kFail;
  // Dash lengths are divided by 1000 when the field at 74 is 1, otherwise by the record's own
  // scale at 48. A dash of 5 with divisor 1000 goes out as 0.005.
  const double divisor = At<int16_t>(rec, 74) == 1 ? 1000.0 : At<double>(rec, 48);
  // A defining scale of zero (or not a number) would write infinite dashes no script can read back.
  if (!(std::isfinite(divisor) && divisor != 0)) return kFail;
  double dashes[12] = {};
  const int32_t count = m3d::LineTypeToDashes(rec, dashes, 12);
  std::string line = Format(WithQuote(Item(24), quote), name.c_str(), 1.0, static_cast<int>(count));
  for (int32_t i = 0; i < count && i < 12; ++i) line += Format(Item(25), dashes[i] / divisor);
  StripLastComma(&line);
  w.Line(line);
  return w.Empty();
}

namespace {

// Writes attribute ind through its record writer: the attribute's block is fetched, written and
// freed; an index out of range or an attribute without a block writes nothing.
int16_t WriteAttrBlockQZL(int16_t fileRef, int32_t ind, void (*fetch)(int16_t, tb::Ptr*, int32_t*),
                          int16_t (*write)(int16_t, const char*, int32_t)) {
  if (int16_t err = GetFileRefErr(fileRef, false); err != 0) return err;
  if (ind < 1 || ind > INT16_MAX) return 0;
  // Starting from null lets a fetch that delivers nothing be recognised below.
  tb::Ptr block = nullptr;
  int32_t length = 0;
  fetch(static_cast<int16_t>(ind), &block, &length);
  if (block == nullptr) return 0;
  const int16_t err = write(fileRef, block, length);
  // The block belongs to this function once it is fetched. It is freed whether or not the writing
  // succeeded, so the result is kept in err first.
  tb::DisposePtr(block);
  return err;
}

}  // namespace

int16_t WriteAttrLineTypeQZL(int16_t fileRef, int32_t ind) {
  return WriteAttrBlockQZL(fileRef, ind, m3d::GetLineTypeAttr, WriteLineTypeQZL);
}

int16_t WriteAttrFillQZL(int16_t fileRef, int32_t ind) {
  return WriteAttrBlockQZL(fileRef, ind, m3d::GetFillAttr, WriteFillQZL);
}

int16_t WriteAttrMatsQZL(int16_t fileRef) {
  if (int16_t err = GetFileRefErr(fileRef, false); err != 0) return err;
  const int16_t last = m3d::GetMatMaxInd();
  if (last < 1) return kFail;
  // The counter is wider than last: a 16-bit one could not step past 32767 to end the loop.
  for (int32_t i = 1; i <= last; ++i) {
    // The break is polled between statements, so a material and its texture line are not separated
    // by it.
    if (BreakBeforeStatement()) return kUserBreak;
    if (int16_t err = WriteAttrMatQZL(fileRef, i); err != 0) return err;
  }
  return GetFileRefErr(fileRef, false);
}

int16_t WriteAttrFillsQZL(int16_t fileRef) {
  if (int16_t err = GetFileRefErr(fileRef, false); err != 0) return err;
  const int16_t fills = m3d::GetFillMaxInd(), lineTypes = m3d::GetLineTypeMaxInd();
  if (fills < 1 || lineTypes < 1) return kFail;
  // Fills, line types and pens each advance the progress once per index, and FormProgress adds up
  // the same three counts. A change to one of these loops needs the same change there.
  for (int32_t i = 1; i <= fills; ++i) {
    if (BreakBeforeStatement()) return kUserBreak;
    if (int16_t err = WriteAttrFillQZL(fileRef, i); err != 0) return err;
  }
  for (int32_t i = 1; i <= lineTypes; ++i) {
    if (BreakBeforeStatement()) return kUserBreak;
    if (int16_t err = WriteAttrLineTypeQZL(fileRef, i); err != 0) return err;
  }
  for (int16_t pen = 1; pen <= kQZLPens; ++pen) {
    if (BreakBeforeStatement()) return kUserBreak;
    if (int16_t err = WritePenQZL(fileRef, pen); err != 0) return err;
  }
  return GetFileRefErr(fileRef, false);
}

int16_t WriteModelMatQZL(int16_t fileRef, int32_t ind) {
  Writer w(fileRef);
  if (w.err() != 0) return w.err();
  const m3d::UmatRec* p = m3d::GetUMAT(nullptr, ind);
  if (p == nullptr) return kFail;
  // The code works on a copy from here on, so it does not depend on p staying valid during the
  // later store calls.
  const m3d::UmatRec m = *p;
  if (m.rtxt > 0) {
    const m3d::RtxtRec* t = m3d::GetRtxtRec(m.rtxt);
    // The picture name is stored with its length in the first byte and the characters after it; a
    // length above 31 is refused before the characters are read.
    if (t == nullptr || t->picture.name[0] > 31) return kFail;
    std::string name;
    char quote = '"';
    if (!StoredName(reinterpret_cast<const char*>(t->picture.name + 1), t->picture.name[0], &name) ||
        !QuoteFor(name, &quote)) {
      return kFail;
    }
    // The record keeps the rotation as sine and cosine; atan2 recovers the signed angle, so sine 1
    // and cosine 0 give 90 degrees and sine -1 gives -90.
    const double angle = std::atan2(static_cast<double>(m.texSin), static_cast<double>(m.texCos)) * kDegPerRad;
    w.Line(Format(WithQuote(Item(29), quote), static_cast<int>(ind), name.c_str(), static_cast<double>(t->width),
                  static_cast<double>(t->height), (t->status >> 3) & 0x1ff, angle));
    w.Empty();
  }
  // WriteMatQZL makes its own Writer, so an error held only by this one has to be returned here.
  if (w.err() != 0) return w.err();
  return WriteMatQZL(fileRef, m, ind);
}

// Writes one body in a fixed order: vertices, wrap, edges, vectors, polygons, then the closing
// body line. The body's ranges are 1-based positions in the shared arrays, while the numbers
// written restart at 1 for each body: with vertFirst 41, entry 41 goes out as vertex 1.
int16_t WriteBodyQZL(int16_t fileRef, int32_t index, int16_t kind) {
  Writer w(fileRef);
  if (w.err() != 0) return w.err();
  ModelBody* pb = nullptr;
  if (GetBody(&pb, index) == nullptr) return kFail;
  const ModelBody b = *pb;
  // Shadow bodies and deleted ones are not part of what the model shows.
  if (b.type == kShadowBodyType || (b.status & kBodyDeleted) != 0) return 0;
  const int32_t nVert = Count(b.vertFirst, b.vertLast), nEdge = Count(b.edgeFirst, b.edgeLast),
                nVect = Count(b.vectFirst, b.vectLast), nPgon = Count(b.pgonFirst, b.pgonLast);
  for (int32_t i = 0; i < nVert; ++i) {
    ModelVert* v = nullptr;
    GetVert(&v, b.vertFirst + i);
    w.Line(Format(Item(1), v->x, v->y, v->z, static_cast<int>(i + 1)));
  }
  // The extension array can be shorter than the body array, so the index is tested before the wrap
  // record is read.
  if (index <= GetBextNum()) {
    ModelBext* x = nullptr;
    GetBext(&x, index);
    if (x->wrap != 0) {
      w.Line(Format(Item(2), static_cast<int>(x->wrap), static_cast<int>(x->coorRef[0]),
                    static_cast<int>(x->coorRef[1]), static_cast<int>(x->coorRef[2]), static_cast<int>(x->coorRef[3])));
    }
  }
  int16_t pen = 0;
  if (nEdge > 0) {
    ModelEdge* e = nullptr;
    GetEdge(&e, b.edgeFirst);
    if (e->color > 0) {
      pen = e->color;
      w.Line(Format(Item(3), static_cast<int>(pen)));
    }
  }
  for (int32_t i = 0; i < nEdge; ++i) {
    ModelEdge* pe = nullptr;
    GetEdge(&pe, b.edgeFirst + i);
    const ModelEdge e = *pe;
    // A pen line is written only when the colour changes, and an edge without a positive colour
    // writes none. Edge colours 3, 3, 0, 5 give PEN 3 at the start and PEN 5 before the fourth
    // edge.
    if (e.color > 0 && e.color != pen) {
      pen = e.color;
      w.Line(Format(Item(3), static_cast<int>(pen)));
    }
    // The mask drops the bits 0x2000 and 0x4000, so 0x6003 goes out as 3. Polygon and body status
    // lose the same two bits.
    int flags = e.status & 0x9fff;
    if (kind == 2) flags |= 2;
    // Stored vertex and polygon references count from 0 within the body and are written from 1, so
    // a stored -1 becomes 0. Kind 3 writes -1 for both polygons.
    const int p1 = kind == 3 ? -1 : e.pgon1 + 1, p2 = kind == 3 ? -1 : e.pgon2 + 1;
    w.Line(Format(Item(4), static_cast<int>(e.v1 + 1), static_cast<int>(e.v2 + 1), p1, p2, flags,
                  static_cast<int>(i + 1)));
  }
  // Kind 3 leaves the vectors out, and its polygons below accordingly refer to vector 0.
  if (kind != 3) {
    for (int32_t i = 0; i < nVect; ++i) {
      ModelVect* v = nullptr;
      GetVect(&v, b.vectFirst + i);
      w.Line(Format(Item(5), v->x, v->y, v->z, static_cast<int>(i + 1)));
    }
  }
  bool haveMaterial = false;
  int16_t material = 0;
  if (nPgon > 0) {
    ModelPgon* g = nullptr;
    GetPgon(&g, b.pgonFirst);
    material = g->iumat;
    haveMaterial = true;
    // The index goes out negated, so material 5 is written as -5. Later lines follow only when a
    // polygon's material differs from the one in force.
    w.Line(Format(Item(6), -static_cast<int>(material)));
  }
  const int32_t textures = m3d::GetRTXTNum();
  for (int32_t i = 0; i < nPgon && w.err() == 0; ++i) {
    ModelPgon* pg = nullptr;
    GetPgon(&pg, b.pgonFirst + i);
    const ModelPgon g = *pg;
    if (g.iumat != material) {
      material = g.iumat;
      w.Line(Format(Item(6), -static_cast<int>(material)));
    }
    int flags = g.status & 0x9fff;
    bool edgeList = g.pedgLast >= g.pedgFirst;
    // For these bodies the flag bits 0x70 are cleared as well. The polygon line still carries its
    // edge count; only the list after it is left out.
    if (kind == 1 && (b.status & 0x2) != 0) {
      flags &= 0xff8f;
      edgeList = false;
    }
    if (kind == 2) flags |= 2;
    const int vect = kind == 3 ? 0 : g.ivect;
    // The polygon's edges lie inside the body's polygon edges.
    const int64_t edges64 = g.pedgLast >= g.pedgFirst ? int64_t{g.pedgLast} - g.pedgFirst + 1 : 0;
    // Polygon edge positions are 0-based within the body's 1-based range: with pedgFirst 101,
    // polygon edges 0..3 are entries 101..104, so the array must hold at least 104. The 64-bit sum
    // keeps damaged indexes from overflowing.
    if (edges64 > 0 && (g.pedgFirst < 0 || int64_t{b.pedgFirst} + g.pedgLast > GetPedgNum())) return kFail;
    const int edges = static_cast<int>(edges64);
    if (edges == 0) {
      w.Line(Format(Item(7), vect, flags, static_cast<int>(i + 1)));
      continue;
    }
    if (g.irtxt > 1 && g.irtxt <= textures) {
      const m3d::RtxtRec* t = m3d::GetRtxtRec(g.irtxt);
      std::string name;
      char quote = '"';
      if (t->picture.name[0] > 31 ||
          !StoredName(reinterpret_cast<const char*>(t->picture.name + 1), t->picture.name[0], &name) ||
          !QuoteFor(name, &quote)) {
        return kFail;
      }
      // A textured polygon takes two lines: the picture's name, size and polygon number first,
      // then the edge count, vector and flags that otherwise share one line.
      w.Line(Format(WithQuote(Item(22), quote), name.c_str(), static_cast<double>(t->width),
                    static_cast<double>(t->height), t->status & 1, static_cast<int>(i + 1)));
      w.Line(Format(Item(23), edges, vect, flags));
    } else {
      w.Line(Format(Item(8), edges, vect, flags, static_cast<int>(i + 1)));
    }
    if (!edgeList) continue;
    std::string line = Item(9);
    for (int32_t j = 0; j < edges; ++j) {
      int32_t* r = nullptr;
      const int64_t at = int64_t{b.pedgFirst} + g.pedgFirst + j;
      // The earlier test limits only the upper end; this one also catches a body whose own
      // pedgFirst is below 1.
      if (at < 1 || at > GetPedgNum()) return kFail;
      GetPedg(&r, static_cast<int32_t>(at));
      // The stored entry is written unchanged, without the + 1 that vertex references get.
      line += Format(Item(10), static_cast<int>(*r));
      if (j + 1 < edges) line += ", ";
      // The separator is added before the break, so a continued line ends with a comma. The break
      // is skipped after the last edge, which avoids an empty list line at the end.
      if (line.size() > kEdgeLineWrap && j + 1 < edges) {
        w.Line(line);
        line = Item(9);
      }
    }
    w.Line(line);
  }
  // The body's own pen and material must be in force when the body line is written, so they are
  // set again here if the last edge or polygon left others.
  if (b.color > 0 && b.color != pen) w.Line(Format(Item(3), static_cast<int>(b.color)));
  // Without polygons no material line has been written yet, so one is needed even when the body's
  // material is 0, the start value of the variable.
  if (!haveMaterial || b.iumat != material) w.Line(Format(Item(6), -static_cast<int>(b.iumat)));
  // Kind 2 sets bit 0x2 after the mask, so a status of 0x2001 is written as 3.
  const int status = kind == 3 ? -1 : kind == 2 ? ((b.status & ~0x6000) | 2) : (b.status & ~0x6000);
  w.Line(Format(Item(11), status, static_cast<int>(index)));
  return w.Empty();
}

int16_t WriteModelQZL(int16_t fileRef, int16_t kind) {
  if (int16_t err = GetFileRefErr(fileRef, false); err != 0) return err;
  m3d::BindUMatFills();
  // Fills come before the materials that refer to them, and the bodies that use the materials come
  // last.
  for (int32_t i = 1; i <= m3d::GetUFILNum(); ++i) {
    if (BreakBeforeStatement()) return kUserBreak;
    if (int16_t err = WriteModelFillQZL(fileRef, i); err != 0) return err;
  }
  for (int32_t i = 1; i <= GetUMATNum(); ++i) {
    if (BreakBeforeStatement()) return kUserBreak;
    if (int16_t err = WriteModelMatQZL(fileRef, i); err != 0) return err;
  }
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    if (BreakBeforeStatement()) return kUserBreak;
    if (int16_t err = WriteBodyQZL(fileRef, i, kind); err != 0) return err;
  }
  return GetFileRefErr(fileRef, false);
}

namespace {

// The progress title and the number of statements of a form.
void FormProgress(int16_t form, int16_t* title, int32_t* steps) {
  // The step count must equal the number of BreakBeforeStatement calls in the chosen writer.
  // Skipped attributes and left-out bodies count too, because the step is taken before the record
  // is looked at.
  if (form == kQZLAttrMaterials) {
    *title = 62;
    *steps = m3d::GetMatMaxInd();
  } else if (form == kQZLAttrFills) {
    *title = 63;
    *steps = int32_t{m3d::GetFillMaxInd()} + m3d::GetLineTypeMaxInd() + kQZLPens;
  } else {
    *title = 61;
    *steps = m3d::GetUFILNum() + GetUMATNum() + GetBodyNum();
  }
}

}  // namespace

int16_t SaveModelQZL(int16_t fileRef, int16_t form) {
  // If opening fails, neither the progress nor the break handling has started, so there is nothing
  // to undo.
  int16_t err = OpenFileRef(fileRef, 2);
  if (err != 0) return err;
  int16_t title = 0;
  int32_t steps = 0;
  FormProgress(form, &title, &steps);
  // A progress of one step a statement, shown after ten seconds; the user's break stops the writing
  // (-2222, what was written stays in the file until the safe save deletes it).
  BeginInterruptible(true);
  LongOpStart(title, steps, 600);
  // The other forms are passed on directly as the model's kind.
  err = form == kQZLAttrMaterials ? WriteAttrMatsQZL(fileRef)
        : form == kQZLAttrFills   ? WriteAttrFillsQZL(fileRef)
                                  : WriteModelQZL(fileRef, form);
  // A failure or a user's break also comes through here, so the progress and break handling end
  // and the file is closed on every path after opening.
  LongOpStop();
  EndInterruptible(false);
  const int16_t closed = CloseFileRef(fileRef);
  // A writing error or break takes precedence; the closing error is reported only when the writing
  // itself succeeded.
  return err != 0 ? err : closed;
}
