/*
 * Turns the parameter data of older part files into the current list form. ConvertParList works
 * inside the caller's handle: it reads the old head and records into a fresh header and NewRecord
 * entries, resizes the handle and lets WriteNewList lay everything out. For parts without such
 * data, ParListFromOld3DScript reads the script from the open file, and ParListFromOld3DText scans
 * it for a PARS statement and builds a separate list, which is then copied into the handle. That
 * scan changes the working units and number separators for a while, so they have to be put back
 * before it returns.
 */
#include "library/old_par_lists.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/memory_blocks.h"
#include "base/number_parsing.h"
#include "base/number_texts.h"
#include "library/par_lists.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kOwnOrder = 0x5757;
constexpr int32_t kRecordSize = 24;
constexpr int32_t kDescMax = 31;
constexpr int16_t kKindDoor = 1;
constexpr int16_t kKindWindow = 2;
constexpr int16_t kKindObject = 3;
constexpr int16_t kKindLamp = 4;
constexpr int16_t kKindRoom = 6;
constexpr int32_t kScriptLines = 20;
// With 24 parameters the letters run from C to Z ('C' + 23 is 'Z'); a larger limit would leave the
// alphabet.
constexpr int32_t kScriptArgs = 24;
constexpr int16_t kParTypeNumber = 0;
constexpr int16_t kParTypeReal = 3;

// Where the fields of an old form lie.
struct OldForm {
  int32_t first;       // first record
  int32_t recordSize;
  int32_t descAt;      // description within the record
  int32_t descRoom;
  bool pascalDesc;
  int32_t valueAt;
  bool doubleValue;
};
constexpr OldForm kFormBelow10 = {24, 38, 2, 32, true, 34, false};
constexpr OldForm kForm10to11 = {32, 44, 4, 32, false, 36, false};
constexpr OldForm kForm12to13 = {64, 48, 4, 36, false, 40, true};

int32_t RoundUp8(int32_t n) { return (n + 7) & ~7; }

// Copied by memcpy because a float in an old record can lie off its alignment: with 38-byte
// records from 24 the first value is at 58.
float FloatAt(const char* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
double DoubleAt(const char* p) {
  double d;
  std::memcpy(&d, p, 8);
  return d;
}

// The placement flags of the current header from the part kind and the two old flag bytes.
int16_t PlacementFlags(int16_t kind, uint8_t first, uint8_t second) {
  // Only doors and windows carry flags. A second byte other than 0 drops the base value (6 for a
  // window, 2 for a door); a first byte of 0 adds 1. A window with both bytes 0 gets 6 | 1 = 7, a
  // door with 1 and 0 gets 2.
  if (kind != kKindDoor && kind != kKindWindow) return 0;
  int16_t flags = second != 0 ? 0 : (kind == kKindWindow ? 6 : 2);
  if (first == 0) flags = static_cast<int16_t>(flags | 1);
  return flags;
}

struct NewRecord {
  char letter;
  int16_t type;
  double value;
  std::string desc;
};

std::string OldDesc(const char* rec, const OldForm& form) {
  const char* d = rec + form.descAt;
  size_t len;
  if (form.pascalDesc) {
    // A length byte of 200 is cut to 31, the most a 32-byte field can hold behind it.
    len = std::min<size_t>(static_cast<uint8_t>(d[0]), static_cast<size_t>(form.descRoom - 1));
    ++d;
  } else {
    len = strnlen(d, static_cast<size_t>(form.descRoom));
  }
  std::string s(d, len);
  // A description ends at its first zero, and is cut to 31 characters.
  s = s.substr(0, std::min(s.find('\0'), static_cast<size_t>(kDescMax)));
  return s;
}

// Writes the new list into h (already sized and zeroed, room bytes): header, records, descriptions
// while they fit; then the handle is cut to its length.
int16_t WriteNewList(tb::Handle h, int32_t room, const ParListHeader& head0, const std::vector<NewRecord>& recs,
                     int32_t emptyDescs) {
  ParListHeader head = head0;
  const auto n = static_cast<int32_t>(recs.size());
  char* base = *h;
  for (int32_t i = 0; i < n; ++i) {
    const char name[2] = {recs[static_cast<size_t>(i)].letter, '\0'};
    if (MakeParRecord(base + kParListHeaderSize + kRecordSize * i, kRecordSize, name, recs[static_cast<size_t>(i)].type,
                      recs[static_cast<size_t>(i)].value, nullptr) != kRecordSize) {
      return -1;
    }
  }
  const int32_t descAt = kParListHeaderSize + kRecordSize * n;
  // The first emptyDescs descriptions are one zero byte each. The memory is already zeroed, so
  // they are only counted, even when the list has fewer records.
  int32_t used = std::min(emptyDescs, room - descAt);
  for (int32_t i = emptyDescs; i < n; ++i) {
    const std::string& d = recs[static_cast<size_t>(i)].desc;
    const auto len = static_cast<int32_t>(d.size()) + 1;
    if (descAt + used + len > room) break;  // no room left: the rest is dropped
    std::memcpy(base + descAt + used, d.c_str(), static_cast<size_t>(len));
    used += len;
  }
  int32_t block = RoundUp8(used);
  if (descAt + block > room) block = (room - descAt) & ~7;
  head.recordCount = static_cast<int16_t>(n);
  head.recordLength = kRecordSize * n;
  head.descLength = block;
  head.descOffset = descAt;
  std::memcpy(base, &head, sizeof head);
  const int32_t total = descAt + block;
  // Cutting the handle comes last, since base may no longer point at the data after a resize.
  if (total != GetHdlSize(h)) SetHdlSize(h, total);
  return 0;
}

// Mends a list whose version byte is 13 and returns 0 for everything else too. For a door or
// window the long at 20 moves to 28; this must come before bytes 8 to 23 are cleared, as they
// contain it.
int16_t FixVersion13(tb::Handle params, int16_t kind) {
  if (GetHdlSize(params) < kParListHeaderSize || static_cast<uint8_t>((*params)[2]) != 13) return 0;
  char* p = *params;
  p[2] = 14;
  if (kind == kKindDoor || kind == kKindWindow) {
    PutLongAt(p + 28, GetLongAt(p + 20));
  } else {
    PutLongAt(p + 28, 0);
  }
  std::memset(p + 8, 0, 16);
  return 0;
}

// ---- The "PARS" statement of an old 3D script ----

struct ScannedPar {
  std::string name;
  std::string value;
  // False also for an argument like "x=" with nothing behind the sign; such a parameter becomes a
  // length of 0.
  bool hasValue;
};

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Reads up to the next blank, so a keyword must stand alone: "pars a" gives PARS, but "PARS,"
// keeps its comma and does not match.
std::string FirstWordUpper(const char* p, const char* end) {
  std::string w;
  while (p < end && !IsBlank(*p)) w += static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
  return w;
}

// The arguments of the statement that begins at text[from]: commas separate them, and a line that
// does not end in a comma ends the statement.
std::vector<std::string> StatementArgs(const char* text, int32_t length, int32_t from) {
  std::string statement;
  int32_t pos = from;
  while (pos < length) {
    int32_t end = pos;
    while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
    const std::string line(text + pos, static_cast<size_t>(end - pos));
    statement += line;
    const std::string t = Trimmed(line);
    pos = end;
    // A carriage return with its line feed counts as one line end, because the loop stops after
    // the line feed.
    while (pos < length && (text[pos] == '\r' || text[pos] == '\n')) {
      if (text[pos] == '\n') {
        ++pos;
        break;
      }
      ++pos;
    }
    if (t.empty() || t.back() != ',') break;
  }
  std::vector<std::string> args;
  size_t start = 0;
  // Runs one step past the end so that the last argument is stored too; an empty statement gives
  // one empty argument.
  for (size_t i = 0; i <= statement.size(); ++i) {
    if (i == statement.size() || statement[i] == ',') {
      args.push_back(statement.substr(start, i - start));
      start = i + 1;
    }
  }
  return args;
}

}  // namespace

int16_t ConvertParList(tb::Handle params, int16_t kind, int16_t fileVersion) {
  if (params == nullptr || *params == nullptr) return -1;
  if (fileVersion >= 14) return FixVersion13(params, kind);
  const OldForm& form = fileVersion < 10 ? kFormBelow10 : (fileVersion < 12 ? kForm10to11 : kForm12to13);
  const bool third = fileVersion >= 12;
  const int32_t size = GetHdlSize(params);
  if (size < form.first || size < 28 + (third ? 4 : 0)) return -1;
  const char* old = *params;
  const int16_t count = GetShortAt(old);
  // The whole record area must lie inside the data, or the loop below would read past it: version
  // 13 with count 3 needs 3 x 48 + 64 = 208 bytes.
  if (count < 0 || static_cast<int64_t>(count) * form.recordSize + form.first > size) return -1;

  // Everything is taken from the old data before the handle is touched.
  std::vector<NewRecord> recs;
  // The two older forms keep A and B in the head and not among the records, so they are put in
  // front here.
  if (!third) {
    recs.push_back({'A', kParTypeLength, static_cast<double>(FloatAt(old + 12)), {}});
    recs.push_back({'B', kParTypeLength, static_cast<double>(FloatAt(old + 8)), {}});
  }
  for (int32_t i = 0; i < count; ++i) {
    const char* rec = old + form.first + form.recordSize * i;
    const double value = form.doubleValue ? DoubleAt(rec + form.valueAt) : static_cast<double>(FloatAt(rec + form.valueAt));
    // A record without a letter gets none of the parameter names scripts could use.
    if (IsBlank(rec[0])) return -1;
    recs.push_back({rec[0], static_cast<int16_t>(static_cast<uint8_t>(rec[1])), value, OldDesc(rec, form)});
  }
  // A third-form list with fewer than two records is replaced by A and B of size 0; a single
  // record it held is given up.
  if (third && recs.size() < 2) {
    recs.clear();
    recs.push_back({'A', kParTypeLength, 0.0, {}});
    recs.push_back({'B', kParTypeLength, 0.0, {}});
  }
  ParListHeader head{};
  head.byteOrder = kOwnOrder;
  head.version = 14;
  const auto flag2 = static_cast<uint8_t>(old[2]);
  const auto flag3 = static_cast<uint8_t>(old[3]);
  if (fileVersion < 10) {
    head.optByte = 0;
    head.optBits = PlacementFlags(kind, flag2, 0);
  } else if (!third) {
    head.optByte = 1;
    head.optBits = PlacementFlags(kind, flag2, flag3);
  } else {
    head.optByte = static_cast<uint8_t>(old[26]);
    head.optBits = PlacementFlags(kind, flag2, flag3);
  }
  head.symLayers = 0xFFFF;
  // Read now and written back at the end, because WriteNewList copies a header over this place.
  const int32_t kept = third ? GetLongAt(old + 28) : 0;

  // The resize may shorten or move the block, so old is not used after it, and a failure restores
  // the list from this copy.
  const std::vector<char> copy(old, old + size);
  // Enough for two added records and full descriptions. With count 3 the room is 328; header and
  // five records take 96 + 120 = 216, and the 112 bytes left hold two empty descriptions and three
  // of 32 bytes (98, padded to 104).
  const int32_t room = 56 * static_cast<int32_t>(count) + 160;
  SetHdlSize(params, room);
  int16_t err = GetMemError();
  if (err == 0 && GetHdlSize(params) != room) err = -108;
  if (err != 0) {
    // The old list stays as it was.
    if (GetHdlSize(params) != size) SetHdlSize(params, size);
    if (GetHdlSize(params) == size) std::memcpy(*params, copy.data(), copy.size());
    return err;
  }
  std::memset(*params, 0, static_cast<size_t>(room));
  // A lamp's first seven records lose their descriptions, with other kinds only the first two.
  const int32_t emptyDescs = kind == kKindLamp ? 7 : 2;
  // The room must hold the records; it always does: 96 + 24 x (count + 2) <= 56 x count + 160.
  if (WriteNewList(params, room, head, recs, emptyDescs) != 0) {
    SetHdlSize(params, size);
    if (GetHdlSize(params) == size) std::memcpy(*params, copy.data(), copy.size());
    return -1;
  }
  PutLongAt(*params + 28, kept);
  return 0;
}

int16_t ParListFromOld3DText(const char* text, int32_t length, int16_t kind, const double box[4],
                             tb::Handle* paramsOut) {
  *paramsOut = nullptr;
  if (text == nullptr || length < 0) return -1;
  bool noContour = false;
  int32_t statementAt = -1;
  int32_t pos = 0;
  int32_t lines = 0;
  // Only the first 20 lines that are not blank are searched; comment lines count towards them.
  while (pos < length && lines < kScriptLines) {
    int32_t end = pos;
    while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
    const char* p = text + pos;
    const char* e = text + end;
    const int32_t next = end < length ? end + 1 : end;
    while (p < e && IsBlank(*p)) ++p;
    if (p == e) {
      pos = next;
      continue;
    }
    ++lines;
    if (*p == '!') {
      // A comment: its first word still counts for NOCONTOUR, and for nothing else.
      ++p;
      while (p < e && IsBlank(*p)) ++p;
      if (!noContour && FirstWordUpper(p, e) == "NOCONTOUR") noContour = true;
      pos = next;
      continue;
    }
    const std::string word = FirstWordUpper(p, e);
    if (word == "NOCONTOUR") noContour = true;
    if (word == "PARS") {
      statementAt = static_cast<int32_t>(p - text) + 4;
      break;
    }
    pos = next;
  }

  std::vector<ScannedPar> pars;
  if (statementAt >= 0) {
    const std::vector<std::string> args = StatementArgs(text, length, statementAt);
    // The first two arguments are skipped, as A and B come from the box: in "PARS a, b, shelf=0.5"
    // shelf is the first one taken and becomes parameter C.
    for (size_t i = 2; i < args.size() && pars.size() < static_cast<size_t>(kScriptArgs); ++i) {
      const size_t eq = args[i].find('=');
      ScannedPar par;
      par.name = Trimmed(args[i].substr(0, eq)).substr(0, kDescMax);
      par.hasValue = eq != std::string::npos;
      par.value = par.hasValue ? Trimmed(args[i].substr(eq + 1)).substr(0, kDescMax) : std::string();
      if (par.value.empty()) par.hasValue = false;
      pars.push_back(par);
    }
  }

  // Values are read with the point as decimal character, and an imperial unit as feet and fractional
  // inches; both are restored afterwards.
  const UnitPrefs units = GetWorkingUnits();
  int16_t dec = 0, sep = 0;
  GetDecimalChar(&dec);
  GetThousandSep(&sep);
  const bool imperial = units.lengthUnit >= 5;
  UnitPrefs reading = units;
  if (imperial) reading.lengthUnit = 6;
  SetWorkingUnits(reading);
  // A thousands separator that is itself a point is switched off, or it would clash with the
  // decimal point.
  SetIntlSeparators('.', (sep & 0xFF) == '.' ? 0 : sep);

  // An object takes the width and height of the box, other kinds its x2 and y1 as they stand: the
  // box 1, 2, 4, 6 gives 3 and 4 for an object, 4 and 2 otherwise.
  const double a = kind == kKindObject ? box[2] - box[0] : box[2];
  const double b = kind == kKindObject ? box[3] - box[1] : box[1];
  tb::Handle list = NewParList(kind, a, b);
  int16_t result = list != nullptr ? 0 : -1;
  for (size_t i = 0; i < pars.size() && result == 0; ++i) {
    const ScannedPar& par = pars[i];
    int16_t type;
    // Quotes or a slash mark a length, as in 3'6" or 3/4. A value with a point, such as 0.5, is a
    // length in metric units but a plain real in imperial ones; 4 is a number in both.
    if (!par.hasValue || par.value.find_first_of("\"'/") != std::string::npos) {
      type = kParTypeLength;
    } else if (par.value.find('.') != std::string::npos) {
      type = imperial ? kParTypeReal : kParTypeLength;
    } else {
      type = kParTypeNumber;
    }
    double value = 0;
    if (par.hasValue) {
      if (type == kParTypeLength) {
        std::string text = par.value;
        StrToValue(text.data(), &value, false, false);
      } else {
        StrToNum(par.value.c_str(), &value, true, true);
      }
    }
    const char letter[2] = {static_cast<char>('C' + i), '\0'};
    if (AddParToList(list, letter, type, value, nullptr, par.name.c_str()) != 0) result = -1;
  }
  // Reached on success and failure alike, as nothing between the change and here returns early.
  SetWorkingUnits(units);
  SetIntlSeparators(dec, sep);
  if (result != 0) {
    if (list != nullptr) DisposeHdl(list);
    return -1;
  }
  ParListHeader head{};
  std::memcpy(&head, *list, sizeof head);
  // A NOCONTOUR found before the PARS statement takes the lowest bit away, 6 in place of 7; one
  // after it is not seen, as the scan has stopped.
  head.optBits = kind == kKindObject ? 0 : static_cast<int16_t>(noContour ? 6 : 7);
  std::memcpy(*list, &head, sizeof head);
  *paramsOut = list;
  return 0;
}

int16_t ParListFromOld3DScript(int16_t fileRef, tb::Handle params, const OldScriptParRequest& request) {
  int16_t item = 0;
  int16_t result = 0;
  if (request.kind == kKindRoom) {
    item = 9;
    result = -1;
  } else if (params == nullptr || request.offset < 0 || request.length < 0) {
    item = 7;
    result = -1;
  } else {
    int32_t fileLength = 0;
    std::vector<char> text;
    result = tb::GetEOF(fileRef, &fileLength);
    // Checked before the buffer is sized, so a false length cannot ask for more memory than the
    // file has bytes; the sum of two 32-bit values needs 64 bits.
    if (result == 0 && static_cast<int64_t>(request.offset) + request.length > fileLength) result = -1;
    if (result == 0) {
      text.resize(static_cast<size_t>(request.length));
      int32_t got = request.length;
      result = tb::SetFPos(fileRef, tb::fsFromStart, request.offset);
      if (result == 0 && got > 0) result = tb::FSRead(fileRef, &got, text.data());
      if (result == 0 && got != request.length) result = -1;
    }
    tb::Handle list = nullptr;
    if (result == 0) result = ParListFromOld3DText(text.data(), request.length, request.kind, request.box, &list);
    if (result == 0) {
      const int32_t n = GetHdlSize(list);
      // The caller keeps the same handle and only its contents change, so the temporary list is
      // disposed of below in either case.
      SetHdlSize(params, n);
      if (GetMemError() != 0 || GetHdlSize(params) != n) {
        result = -108;
      } else {
        std::memcpy(*params, *list, static_cast<size_t>(n));
      }
    }
    if (list != nullptr) DisposeHdl(list);
    if (result != 0) item = 7;
  }
  if (request.errorItemOut != nullptr) *request.errorItemOut = item;
  return result;
}
