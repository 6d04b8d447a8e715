/*
 * Turns the dump text of one attribute resource back into binary records. IsAttrDumpHeader
 * recognises the opening line; CompileAttrDump then lets WalkAttrRecord drive a Reader, which
 * answers a request for a banner or field by consuming the next content line, comparing its label
 * and writing the value into the record. FinishAttrRecord completes a record before it joins the
 * block, and CheckWithStore finally installs the whole block as a trial. The Reader keeps its
 * position from one record to the next, so the lines must follow the order of the walk. Errors
 * leave through Fail, which throws.
 */
#include "rescomp_attrs.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "attributes/attr_dump_text.h"
#include "attributes/attr_store.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"

namespace rescomp {

namespace {

constexpr int32_t kMaxRecordBytes = 1 << 20;

// Carriage return counts as a blank here, so lines with CR LF endings read the same; a text of
// blanks alone gives an empty string.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// A label without its blanks: "[  0] name" and "[0]name" are the same label.
std::string Squeeze(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c != ' ' && c != '\t') out += c;
  }
  return out;
}

// Checks the form of the bytes: a lead byte sets how many continuation bytes (10xxxxxx) must
// follow. 0xC3 0xA9 passes with more = 1; a lone 0xC3 at the end fails, because i + 1 is already
// the size.
bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int more = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (more < 0 || (more > 0 && i + static_cast<size_t>(more) >= s.size())) return false;
    for (int k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) >> 6) != 0x2) return false;
    }
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Parsed {
  std::string where;
  std::string label;  // squeezed
  std::string shown;  // as written, for messages
  std::string value;  // empty for a banner
};

// Implements the callbacks of the record walk over the text lines. It keeps a reference to the
// lines, so the vector must outlive it.
class Reader : public AttrDumpIO {
 public:
  Reader(const std::vector<DumpLine>& lines, bool utf8) : lines_(lines), utf8_(utf8) {}

  // Moves to the next line that is not empty; false at the end.
  bool AtContent() {
    while (pos_ < lines_.size() && Trim(lines_[pos_].text).empty()) ++pos_;
    return pos_ < lines_.size();
  }
  // Past the end this gives the last line's place, so there must be at least one line.
  const std::string& Where() const { return lines_[pos_ < lines_.size() ? pos_ : lines_.size() - 1].where; }
  const std::string& LastWhere() const { return last_; }

  bool Banner(const std::string& text) override {
    const Parsed p = Next("the banner /*" + text + "*/");
    if (!p.value.empty() || p.label != Squeeze(text)) {
      Fail(p.where, "expected the banner /*" + text + "*/, found /*" + p.shown + "*/" + (p.value.empty() ? "" : " with a value"));
    }
    return true;
  }

  bool Value(std::string* rec, const std::string& label, DumpForm form, int32_t offset, int32_t size) override {
    const Parsed p = Next("the field " + Trim(label));
    if (p.label != Squeeze(label)) Fail(p.where, "expected the field " + Trim(label) + ", found " + Trim(p.shown));
    if (p.value.empty()) Fail(p.where, "the field " + Trim(label) + " has no value");
    // Nothing grows the record here: Room must already have been called for an end of at least
    // offset + size. The memcpy calls below make no demand on alignment and store numbers in the
    // host's byte order.
    char* at = rec->data() + offset;
    switch (form) {
      case DumpForm::kText: {
        const std::string t = Text(p);
        // The escape \x00 can put a zero byte into a text, where it would end the stored string
        // early.
        if (t.find('\0') != std::string::npos) Fail(p.where, "a text cannot hold a zero byte");
        if (t.size() + 1 > static_cast<size_t>(size)) {
          Fail(p.where, "the text holds at most " + std::to_string(size - 1) + " characters");
        }
        // size counts the closing zero, so a field of 32 bytes takes 31 characters. Clearing it
        // first supplies that zero and leaves no old bytes behind the text.
        std::memset(at, 0, static_cast<size_t>(size));
        std::memcpy(at, t.data(), t.size());
        break;
      }
      // The range covers both signed and unsigned spellings of a 16-bit field: -1 and 65535 store
      // the same bits.
      case DumpForm::kShort: Put16(at, Integer(p, p.value, -32768, 65535, 10)); break;
      // Base 0 lets flags be written in hexadecimal: 0x10 is 16. It also makes a leading zero
      // octal, so 010 is 8.
      case DumpForm::kFlags: Put16(at, Integer(p, p.value, 0, 65535, 0)); break;
      case DumpForm::kLong: {
        const uint32_t v = static_cast<uint32_t>(Integer(p, p.value, 0, UINT32_MAX, 10));
        std::memcpy(at, &v, 4);
        break;
      }
      case DumpForm::kByte: *at = static_cast<char>(Integer(p, p.value, 0, 255, 10)); break;
      case DumpForm::kDouble: {
        const double v = Real(p, p.value);
        std::memcpy(at, &v, 8);
        break;
      }
      case DumpForm::kSingle: {
        const double d = Real(p, p.value);
        // The limit lies just under the largest float, so the narrowing below cannot overflow.
        if (std::fabs(d) > 3.4e38) Fail(p.where, "out of the range of a 4-byte real: " + p.value);
        const float v = static_cast<float>(d);
        std::memcpy(at, &v, 4);
        break;
      }
      case DumpForm::kColour:
      case DumpForm::kPattern: {
        const bool colour = form == DumpForm::kColour;
        const std::vector<std::string> parts = Words(p.value);
        if (parts.size() != (colour ? 3u : 8u)) {
          Fail(p.where, colour ? "a colour is three values (red green blue)" : "a pattern is eight byte values");
        }
        for (size_t i = 0; i < parts.size(); ++i) {
          if (colour) Put16(at + 2 * i, Integer(p, parts[i], 0, 65535, 10));
          else at[i] = static_cast<char>(Integer(p, parts[i], 0, 255, 0));
        }
        break;
      }
    }
    return true;
  }

  // Only ever lengthens the record, with zero bytes, so a field for which the walk reads no line
  // stays zero. Bounding end first keeps the resize from a negative or huge size.
  bool Room(std::string* rec, int32_t end) override {
    if (end < 0 || end > kMaxRecordBytes) Fail(Where(), "a record grows past " + std::to_string(kMaxRecordBytes) + " bytes");
    if (rec->size() < static_cast<size_t>(end)) rec->resize(static_cast<size_t>(end), '\0');
    return true;
  }

  // Looks at the next content line without consuming it, so the walk can decide whether another
  // parameter follows and then read that same line through Value or Banner.
  bool MoreParams(const std::string&, int32_t) override {
    if (!AtContent()) return false;
    return Parse(lines_[pos_]).label.rfind("par_dataLen[", 0) == 0;
  }

  // Reports the line last consumed, since the complaint concerns what was just read; before any
  // line has been read it falls back to the current one.
  [[noreturn]] bool Bad(const std::string& why) override { Fail(last_.empty() ? Where() : last_, why); }

 private:
  Parsed Parse(const DumpLine& line) const {
    Parsed p;
    p.where = line.where;
    const std::string t = Trim(line.text);
    if (t.rfind("/*", 0) != 0) Fail(line.where, "a line is /* label */ and a value");
    const size_t close = t.find("*/", 2);
    if (close == std::string::npos) Fail(line.where, "the label is not closed with */");
    p.shown = t.substr(2, close - 2);
    p.label = Squeeze(p.shown);
    p.value = Trim(t.substr(close + 2));
    return p;
  }

  // Consumes one content line and remembers its place for Bad. The what text is used only when the
  // lines have run out.
  Parsed Next(const std::string& what) {
    if (!AtContent()) Fail(Where(), "the resource ends where " + what + " was expected");
    const Parsed p = Parse(lines_[pos_++]);
    last_ = p.where;
    return p;
  }

  static std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
      size_t j = i;
      while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
      if (j > i) out.push_back(s.substr(i, j - i));
      i = j;
    }
    return out;
  }

  // Takes the whole string or fails. With base 10, "0x10" stops at the x and is refused; a value
  // too large for long long sets errno and is refused too.
  static long long Integer(const Parsed& p, const std::string& s, long long lo, long long hi, int base) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, base);
    // The empty string needs its own test, because strtoll then stops at the terminating zero just
    // as it does after a good number.
    if (s.empty() || *end != 0 || errno != 0) Fail(p.where, "not a whole number: " + s);
    if (v < lo || v > hi) Fail(p.where, "number out of range: " + s);
    return v;
  }

  static double Real(const Parsed& p, const std::string& s) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    // strtod also accepts "inf" and "nan" and turns 1e400 into infinity; the finite test refuses
    // them.
    if (*end != 0 || !std::isfinite(v)) Fail(p.where, "not a finite number: " + s);
    return v;
  }

  // The conversion keeps the low 16 bits, so -1 becomes 0xFFFF.
  static void Put16(char* at, long long v) {
    const uint16_t u = static_cast<uint16_t>(v);
    std::memcpy(at, &u, 2);
  }

  // A quoted text value: \" \\ and \xHH are its escapes; nothing may follow the closing quote.
  std::string Text(const Parsed& p) const {
    const std::string& s = p.value;
    if (s.empty() || s[0] != '"') Fail(p.where, "a text value stands between double quotes");
    std::string raw;
    std::string out;
    // Moves the pending characters to out, converting them when the lines are UTF-8. An unmappable
    // character is an error, so the '?' substitute never reaches a resource.
    auto flush = [&]() {
      if (utf8_) {
        bool lossy = false;
        out += tb::Utf8ToWin1252(raw, '?', &lossy);
        if (lossy) Fail(p.where, "a character of \"" + raw + "\" has no Windows-1252 code");
      } else {
        out += raw;
      }
      raw.clear();
    };
    size_t i = 1;
    bool closed = false;
    while (i < s.size()) {
      const char c = s[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c != '\\') {
        raw += c;
        continue;
      }
      // A backslash as the last character leaves closed false, so it is reported below as an
      // unclosed text.
      if (i >= s.size()) break;
      const char e = s[i++];
      if (e == '"' || e == '\\') {
        raw += e;
      } else if (e == 'x' && i + 2 <= s.size() && Hex(s[i]) >= 0 && Hex(s[i + 1]) >= 0) {
        // An \xHH byte is already a final code and must bypass the UTF-8 conversion. Flushing
        // first keeps the order: in A\x80B, A is converted, then byte 0x80 is added, and B waits
        // for the next flush.
        flush();
        out += static_cast<char>(Hex(s[i]) * 16 + Hex(s[i + 1]));
        i += 2;
      } else {
        Fail(p.where, std::string("unknown escape \\") + e + " (a text takes \\\" \\\\ and \\xHH)");
      }
    }
    if (!closed) Fail(p.where, "a quoted text is not closed");
    if (!Trim(s.substr(i)).empty()) Fail(p.where, "something follows the text: " + s.substr(i));
    flush();
    return out;
  }

  const std::vector<DumpLine>& lines_;
  bool utf8_;
  size_t pos_ = 0;
  std::string last_;
};

// The store's own checks of a whole block: record lengths, indexes each once, and then names each
// once (FindAttrByName finds every record under its own name first).
void CheckWithStore(AttrKind kind, const std::string& block, const std::vector<std::string>& recWhere,
                    const std::string& where) {
  // The store is set up on the first call only; the result is kept for later blocks.
  static bool ready = InitAttrManager() == 0;
  if (!ready) Fail(where, "the attribute store cannot be set up");
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(block.size()));
  if (h == nullptr) Fail(where, "out of memory");
  if (!block.empty()) std::memcpy(*h, block.data(), block.size());
  const int16_t err = InstallAttrBlock(kind, static_cast<int32_t>(block.size()), &h);
  if (err == kAttrDupIndex) Fail(where, "two records have the same index");
  if (err != 0) Fail(where, "the attribute store refuses the block (" + std::to_string(err) + ")");
  int32_t off = 0;
  std::string problem;
  size_t bad = 0;
  // Asks the store for each record by name. If the answer has a different index, another record
  // holds that name too. Lengths from the headers step from record to record, and recWhere[n]
  // belongs to the nth one.
  for (size_t n = 0; n < recWhere.size() && problem.empty(); ++n) {
    AttrRecHeader head;
    std::memcpy(&head, block.data() + off, sizeof head);
    int16_t found = 0;
    if (FindAttrByName(kind, head.name, &found) != 0 || found != head.index) {
      problem = std::string("the name \"") + head.name + "\" is also that of another record";
      bad = n;
    }
    off += head.length;
  }
  // The trial block goes before Fail throws, so a duplicate name does not leave it installed.
  DisposeAttrBlock(kind);
  if (!problem.empty()) Fail(recWhere[bad], problem);
}

}  // namespace

// Looks at the first and last tokens only, not at the ID or name between them. The brace must be
// unquoted, so a resource named "{" does not count as an opening.
bool IsAttrDumpHeader(const std::vector<Token>& toks) {
  if (toks.size() < 3 || !toks[0].quoted || toks[0].quote != '\'' || toks.back().quoted || toks.back().text != "{") {
    return false;
  }
  if (toks[0].text.size() != 4) return false;
  const std::string& t = toks[0].text;
  uint32_t tag = 0;
  // Packs the characters with the first one highest: PEN2 gives 0x50454E32. The unsigned cast
  // stops bytes from 0x80 up from spreading their sign over the tag.
  for (const char c : t) tag = (tag << 8) | static_cast<unsigned char>(c);
  return AttrKindOfTag(tag) != 0;
}

std::string CompileAttrDump(tb::ResType tag, const std::vector<DumpLine>& lines, const std::string& where) {
  const AttrKind kind = AttrKindOfTag(tag);
  if (kind == 0) Fail(where, "not an attribute tag");
  bool utf8 = true;
  // The encoding is decided once for the whole resource: a single line that is not UTF-8 makes all
  // its texts Windows-1252. Plain ASCII reads the same either way.
  for (const DumpLine& l : lines) utf8 = utf8 && ValidUtf8(l.text);
  Reader reader(lines, utf8);
  std::string block;
  std::vector<std::string> recWhere;
  for (int32_t number = 0; reader.AtContent(); ++number) {
    // Taken before the walk moves on, so errors about the finished record point to its first line.
    const std::string at = reader.Where();
    std::string rec;
    WalkAttrRecord(kind, number, &rec, &reader);
    std::string why;
    if (!FinishAttrRecord(kind, &rec, &why)) Fail(at, why);
    if (recWhere.size() >= static_cast<size_t>(kMaxAttrRecs)) Fail(at, "a block holds at most 32766 records");
    // Keeps the block's size well inside the int32_t that CheckWithStore passes to the store.
    if (block.size() + rec.size() > static_cast<size_t>(INT32_MAX / 2)) Fail(at, "the block grows too large");
    block += rec;
    recWhere.push_back(at);
  }
  CheckWithStore(kind, block, recWhere, where);
  return block;
}

}  // namespace rescomp
