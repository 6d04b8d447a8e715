/*
 * Finds, parses, edits and saves criteria texts, where a pen and fill key precedes a braced body
 * of descriptor and component list. ReadCritFile loads a text, FindCritEntry and FindCritBody give
 * offsets into it, and ParseCritBody turns the body into handles. On the way back BuildCritBody
 * makes a body, StoreCritBody puts it into the text and SaveCritFile writes the file. The escForm
 * passed along must match the text, and offsets go stale once the text changes. A separate
 * collector gathers script output between BeginListCollect and TakeListCollect.
 */
#include "windows/crit_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "base/number_parsing.h"
#include "base/string_lists.h"
#include "dialogs/error_alerts.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kCritNamesList = 542;  // 1-5 default file names, 6-10 properties part names

// The file remembered for one slot. The name is a Pascal string, its length in byte 0, and a
// volume of kNoCritVolume means that nothing is remembered.
struct CritFileEntry {
  int16_t volume = kNoCritVolume;
  int32_t folderId = 0;
  unsigned char name[64] = {};
};
// Indexed by CritFileSlot, so tools 10 and 11 share an entry. An entry is set after a file was
// read or saved without error, which keeps a bad location from being remembered.
CritFileEntry gFiles[5];
CritFileHooks gHooks;

// The collector's state, shared by the Add, Take and End functions below. Additions are refused
// while gCollecting is false.
std::vector<ListDescriptor> gDescs;
std::vector<ListComponent> gComps;
bool gCollecting = false;

// A null or emptied handle counts as size 0, so callers can range-check a text without testing the
// handle first.
int32_t SizeOf(tb::Handle h) { return h != nullptr && *h != nullptr ? GetHdlSize(h) : 0; }
const char* BytesOf(tb::Handle h) { return h != nullptr ? *h : nullptr; }

// The first offset >= from of needle in text[0..n), -1 when none.
int32_t Search(const char* text, int32_t n, int32_t from, const char* needle, int32_t len) {
  if (text == nullptr || len <= 0 || from < 0) return -1;
  // The bound i + len <= n keeps the comparison inside the text; a needle longer than what is left
  // gives -1.
  for (int32_t i = from; i + len <= n; ++i) {
    if (std::memcmp(text + i, needle, static_cast<size_t>(len)) == 0) return i;
  }
  return -1;
}

// The offset of the next opening (or closing) list mark from `from`, and the mark's length.
int32_t FindMark(const std::string& s, size_t from, char mark, bool esc, int32_t* markLen) {
  // In the ESC form a mark counts only right behind an ESC, so a bare parenthesis in a descriptor
  // or name stays ordinary text.
  if (esc) {
    const char m[2] = {static_cast<char>(kCritEsc), mark};
    const size_t at = s.find(std::string(m, 2), from);
    *markLen = 2;
    return at == std::string::npos ? -1 : static_cast<int32_t>(at);
  }
  const size_t at = s.find(mark, from);
  *markLen = 1;
  return at == std::string::npos ? -1 : static_cast<int32_t>(at);
}

// Copies at most room - 1 bytes and ends them with a zero: with room 32, a text of 40 characters
// keeps its first 31. The room must be at least 1, as room - 1 would wrap around at 0.
void CopyCut(char* out, size_t room, const std::string& s) {
  const size_t n = std::min(s.size(), room - 1);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

// Strips CR, LF, space and tab from both ends; a text of nothing else comes back empty.
std::string Trimmed(const std::string& s) {
  const auto sep = [](char c) { return c == '\r' || c == ' ' || c == '\t' || c == '\n'; };
  size_t a = 0, b = s.size();
  while (a < b && sep(s[a])) ++a;
  while (b > a && sep(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// The caller owns the new handle. Null means that memory ran out, while an empty string asks for a
// handle of size 0.
tb::Handle HandleOf(const std::string& s) {
  tb::Handle h = NewHdl(static_cast<int32_t>(s.size()));
  if (h != nullptr && !s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}

// Replaces bytes [at, at + oldLen) of h by the given bytes; false when the handle cannot grow.
bool Replace(tb::Handle h, int32_t at, int32_t oldLen, const char* bytes, int32_t len) {
  const int32_t size = SizeOf(h);
  // A range outside the text is refused before anything is changed.
  if (h == nullptr || at < 0 || oldLen < 0 || at + oldLen > size) return false;
  const int32_t newSize = size - oldLen + len;
  // Growing comes before the move and shrinking after it, so the tail stays inside the block. With
  // size 10, at 4, oldLen 2 and len 5, the block grows to 13 and the 4 bytes from offset 6 move to
  // offset 9. The given bytes must not lie in h itself, since the tail is shifted before they are
  // copied.
  if (len > oldLen) {
    if (SetHdlSize(h, newSize) != newSize) return false;
  }
  std::memmove(*h + at + len, *h + at + oldLen, static_cast<size_t>(size - at - oldLen));
  if (len > 0) std::memcpy(*h + at, bytes, static_cast<size_t>(len));
  if (len < oldLen) SetHdlSize(h, newSize);
  return true;
}

// Pen 3 and fill 12 give "3,12" and a CR, with an ESC before the CR in the ESC form. The buffer
// must hold 32 bytes; two full-length negative numbers with comma, ESC, CR and zero need 26.
void KeyText(int32_t pen, int32_t fill, bool escForm, char* keyBuffer) {
  if (escForm) std::snprintf(keyBuffer, 32, "%d,%d%c%c", pen, fill, kCritEsc, kCritCR);
  else std::snprintf(keyBuffer, 32, "%d,%d%c", pen, fill, kCritCR);
}

void DefaultName(int16_t slotItem, unsigned char* out) {
  char text[256] = {};
  GetIndStr(text, kCritNamesList, slotItem);
  // Cut to 63 characters, because the 64-byte name also holds the length byte.
  const size_t n = std::min<size_t>(std::strlen(text), 63);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

std::string PName(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The first valid folder of the library folder list; false when there is none.
bool FirstLibFolder(int16_t* volume, int32_t* folderId) {
  char name[kDirListNameBytes] = {};
  int32_t dir = 0;
  int16_t vol = 0;
  if (FindValidDirListItem(ActiveLibList(), 0, &dir, &vol, name) < 0) return false;
  *volume = vol;
  *folderId = dir;
  return true;
}

// Reads a whole file into *out; errors as the file layer gives them, -1111 for a file above the cap.
int16_t ReadWholeFile(int16_t volume, int32_t folderId, const unsigned char* pname, tb::Handle* out) {
  *out = nullptr;
  int16_t dirRef = 0;
  int16_t err = NewDirRef(volume, folderId, &dirRef);
  if (err != 0) return err;
  int16_t ref = 0;
  const std::string name = PName(pname);
  err = MakeFileRef(dirRef, name.c_str(), &ref);
  if (err == 0) err = OpenFileRef(ref, tb::fsRdPerm);
  int32_t length = 0;
  if (err == 0) err = GetFileRefEOF(ref, &length);
  // The length is checked before memory is asked for, so a huge or negative size cannot reach
  // NewHdl.
  if (err == 0 && (length < 0 || length > kCritFileCap)) err = kNilHandleCode;
  tb::Handle h = nullptr;
  if (err == 0) {
    h = NewHdl(length);
    // Kept apart from file errors: ReadCritFile returns at once on -108, but goes on after an
    // alert for others.
    if (h == nullptr) err = -108;
  }
  if (err == 0 && length > 0) err = ReadFileRef(ref, length, *h);
  if (ref != 0) {
    CloseFileRef(ref);
    FreeFileRef(&ref);
  }
  FreeDirRef(dirRef);
  // On failure the half-filled handle is freed and *out stays null, so the caller has nothing to
  // dispose of.
  if (err != 0) {
    if (h != nullptr) DisposeHdl(h);
    return err;
  }
  *out = h;
  return 0;
}

// Any error counts as absent, also one from making the folder reference.
bool FileExists(int16_t volume, int32_t folderId, const unsigned char* pname) {
  int16_t dirRef = 0;
  if (NewDirRef(volume, folderId, &dirRef) != 0) return false;
  ItemInfo info{};
  const std::string name = PName(pname);
  const bool found = GetDirItemInfo(dirRef, name.c_str(), &info) == 0;
  FreeDirRef(dirRef);
  return found;
}

}  // namespace

uint8_t CritOpChar(int16_t propCode) {
  switch (propCode) {
    case 1: return '#';
    case 2: return '_';
    case 3: return '|';
    case 4: return '&';
    case 5: return 0xA7;
    case 6: return 0xAB;
    default: return 0;
  }
}

// The reverse of CritOpChar, found by trying the six codes. The result 0 doubles as the test for
// "not an operator character" in the parser and in SanitizeCritField.
int16_t CritOpCode(uint8_t c) {
  for (int16_t code = 1; code <= 6; ++code) {
    if (CritOpChar(code) == c) return code;
  }
  return 0;
}

// This table and the one in ScriptNumToPropCode undo each other and must be changed together: code
// 4 becomes number 6, 5 becomes 4 and 6 becomes 5. Index 0 is a filler, and values outside 1 to 6
// fall back to 1.
int16_t PropCodeToScriptNum(int16_t propCode) {
  static constexpr int16_t kNum[] = {1, 1, 2, 3, 6, 4, 5};
  return propCode >= 1 && propCode <= 6 ? kNum[propCode] : 1;
}

int16_t ScriptNumToPropCode(int16_t number) {
  static constexpr int16_t kCode[] = {1, 1, 2, 3, 5, 6, 4};
  return number >= 1 && number <= 6 ? kCode[number] : 1;
}

// The item is reset after its handles are freed, so a second call on it does nothing.
void DisposeListItem(ListItem* item) {
  if (item == nullptr) return;
  if (item->descriptors != nullptr) DisposeHdl(item->descriptors);
  if (item->components != nullptr) DisposeHdl(item->components);
  *item = ListItem{};
}

// The form is told by the first two bytes alone, ESC and CR. An empty text therefore counts as
// plain.
bool IsEscCritText(tb::Handle text) {
  const int32_t n = SizeOf(text);
  return n >= 2 && static_cast<uint8_t>((*text)[0]) == kCritEsc && static_cast<uint8_t>((*text)[1]) == kCritCR;
}

// An emptied ESC text keeps its two-byte mark. Without it the text would be taken for plain the
// next time, and its first entry would have no CR in front.
void EmptyCritText(tb::Handle text, bool escForm) {
  if (text == nullptr) return;
  if (!escForm) {
    SetHdlSize(text, 0);
    return;
  }
  if (SetHdlSize(text, 2) == 2) {
    (*text)[0] = static_cast<char>(kCritEsc);
    (*text)[1] = static_cast<char>(kCritCR);
  }
}

// Returns the offset of the CR in front of the key, or 0 for a plain entry at the very start. The
// leading CR in the search keeps key 3,12 from matching inside 13,12, and the opening mark keeps a
// descriptor line that looks like a key from matching.
int32_t FindCritEntry(int32_t pen, int32_t fill, tb::Handle text, bool escForm, char* keyBuffer) {
  char key[32];
  KeyText(pen, fill, escForm, key);
  // Filled before the text is looked at, so the caller gets the key even when no entry exists;
  // StoreCritBody builds its new entry from it.
  if (keyBuffer != nullptr) std::memcpy(keyBuffer, key, sizeof key);
  const int32_t n = SizeOf(text);
  if (n == 0) return -1;
  // CR + key + the opening mark: an entry behind the CR that ends the one before it (or the mark).
  std::string needle(1, static_cast<char>(kCritCR));
  needle += key;
  if (escForm) needle += static_cast<char>(kCritEsc);
  needle += '{';
  const int32_t at = Search(*text, n, 0, needle.data(), static_cast<int32_t>(needle.size()));
  if (at >= 0) return at;
  if (escForm) return -1;
  // The newest entry of a plain text has no CR in front of it: a match counts only at offset 0.
  const std::string first = std::string(key) + '{';
  if (n >= static_cast<int32_t>(first.size()) && std::memcmp(*text, first.data(), first.size()) == 0) return 0;
  return -1;
}

// Gives the offset of the opening brace and of the closing mark, which is the brace itself in
// plain text and the ESC before it in the ESC form. The body runs from open + 1 up to close. For
// "3,12", CR, "{", CR, "AB", CR, "}" that is open 5 and close 10. A missing closing mark leaves
// close at -1 with open set, so callers must test open < close.
void FindCritBody(tb::Handle text, int32_t keyOffset, int32_t* open, int32_t* close, bool escForm) {
  *open = -1;
  *close = -1;
  const int32_t n = SizeOf(text);
  if (keyOffset < 0 || keyOffset >= n) return;
  const char* t = *text;
  if (escForm) {
    const char o[2] = {static_cast<char>(kCritEsc), '{'};
    const char c[2] = {static_cast<char>(kCritEsc), '}'};
    const int32_t a = Search(t, n, keyOffset, o, 2);
    if (a < 0) return;
    *open = a + 1;
    *close = Search(t, n, *open + 1, c, 2);
  } else {
    const int32_t a = Search(t, n, keyOffset, "{", 1);
    if (a < 0) return;
    *open = a;
    *close = Search(t, n, a + 1, "}", 1);
  }
}

// Splits one list piece into name, operator, quantity and unit. The plain piece "Brick # 2.5 m2"
// gives name "Brick", code 1, quantity "2.5" and unit "m2". Without an operator the whole piece
// becomes the name, and the default code stays.
void ParseCritComponent(ListComponent* record, bool escForm, int16_t defaultCode, const char* piece, int32_t length) {
  *record = ListComponent{};
  record->propCode = defaultCode;
  const auto at = [&](int32_t i) { return static_cast<uint8_t>(piece[i]); };
  int32_t i = 0;
  while (i < length && (at(i) == kCritEsc || at(i) == kCritCR)) ++i;
  // The name: up to the operator (ESC form: an ESC followed by an operator character).
  std::string name;
  int16_t op = 0;
  while (i < length) {
    // A bare operator character is part of the name in the ESC form; in plain text the first one
    // ends the name.
    if (escForm) {
      if (at(i) == kCritEsc && i + 1 < length && CritOpCode(at(i + 1)) != 0) {
        op = CritOpCode(at(i + 1));
        i += 2;
        break;
      }
    } else if (CritOpCode(at(i)) != 0) {
      op = CritOpCode(at(i));
      ++i;
      break;
    }
    // A CR inside the name is dropped, so a name broken over two lines is joined.
    if (at(i) != kCritCR) name += piece[i];
    ++i;
  }
  name = Trimmed(name);
  CopyCut(record->name, 32, name);
  if (op != 0) record->propCode = op;
  // The quantity: sign and digits, then a point and its digits.
  while (i < length && (at(i) == ' ' || at(i) == kCritEsc)) ++i;
  std::string qty;
  while (i < length && ((at(i) >= '0' && at(i) <= '9') || at(i) == '-' || at(i) == '+')) qty += piece[i++];
  // One point is taken, followed by digits alone; whatever comes next, even a second point,
  // belongs to the unit.
  if (i < length && at(i) == '.') {
    qty += piece[i++];
    while (i < length && at(i) >= '0' && at(i) <= '9') qty += piece[i++];
  }
  CopyCut(record->quantity, 32, qty);
  if (i < length && at(i) == kCritEsc) ++i;
  std::string unit(piece + i, piece + length);
  // Inner spaces of an ESC unit are kept and just its closing ESC is removed, while a plain unit
  // is trimmed at both ends.
  if (escForm) {
    if (!unit.empty() && static_cast<uint8_t>(unit.back()) == kCritEsc) unit.pop_back();
  } else {
    unit = Trimmed(unit);
  }
  if (unit.empty() || unit[0] == ' ') return;
  CopyCut(record->unit, 32, unit);
}

// Reads back what MakeCritBody writes. On success the caller owns both handles, and either is null
// when its part is empty; on failure both are null. An empty body is a success with count 0.
bool ParseCritBody(tb::Handle text, int32_t open, int32_t close, int16_t defaultCode, bool escForm,
                   tb::Handle* descriptor, int16_t* count, tb::Handle* components) {
  *descriptor = nullptr;
  *components = nullptr;
  *count = 0;
  const int32_t n = SizeOf(text);
  if (open < 0 || close <= open || close > n) return false;
  std::string body(*text + open + 1, *text + close);
  // Skips the line end that MakeCritBody puts right behind the opening brace, which is not part of
  // the descriptor.
  size_t start = 0;
  if (escForm) {
    if (body.size() >= 2 && static_cast<uint8_t>(body[0]) == kCritEsc && static_cast<uint8_t>(body[1]) == kCritCR) start = 2;
  } else if (!body.empty() && static_cast<uint8_t>(body[0]) == kCritCR) {
    start = 1;
  }
  int32_t markLen = 0;
  const int32_t list = FindMark(body, start, '(', escForm, &markLen);
  // The descriptor ends with the line end in front of the list (dropped) and may carry one more.
  std::string desc = list < 0 ? body.substr(start) : body.substr(start, static_cast<size_t>(list) - start);
  if (list >= 0 && !desc.empty() && static_cast<uint8_t>(desc.back()) == kCritCR) desc.pop_back();
  if (!desc.empty() && static_cast<uint8_t>(desc.back()) == kCritCR) desc.pop_back();
  std::vector<ListComponent> comps;
  size_t from = start;
  // The limit keeps the number of records within the int16_t count. A body may hold several lists,
  // whose components end up in one array; a list without its closing mark ends the search.
  while (comps.size() < 32767) {
    int32_t openLen = 0, closeLen = 0;
    const int32_t o = FindMark(body, from, '(', escForm, &openLen);
    if (o < 0) break;
    const int32_t c = FindMark(body, static_cast<size_t>(o + openLen), ')', escForm, &closeLen);
    if (c < 0) break;
    const std::string inner = body.substr(static_cast<size_t>(o + openLen), static_cast<size_t>(c - o - openLen));
    // The ESC form separates pieces by ESC and comma, so a bare comma may stand in a name or unit
    // there.
    const std::string sep = escForm ? std::string{static_cast<char>(kCritEsc), ','} : std::string(",");
    size_t p = 0;
    while (comps.size() < 32767) {
      const size_t q = inner.find(sep, p);
      const std::string piece = inner.substr(p, q == std::string::npos ? std::string::npos : q - p);
      ListComponent rec{};
      ParseCritComponent(&rec, escForm, defaultCode, piece.data(), static_cast<int32_t>(piece.size()));
      comps.push_back(rec);
      if (q == std::string::npos) break;
      p = q + sep.size();
    }
    from = static_cast<size_t>(c + closeLen);
  }
  if (!desc.empty()) {
    *descriptor = HandleOf(desc);
    if (*descriptor == nullptr) return false;
  }
  if (!comps.empty()) {
    *components = NewHdl(static_cast<int32_t>(comps.size() * sizeof(ListComponent)));
    // The descriptor made just before is given back, so that a failure leaves the caller nothing
    // to free.
    if (*components == nullptr) {
      if (*descriptor != nullptr) DisposeHdl(*descriptor);
      *descriptor = nullptr;
      return false;
    }
    std::memcpy(**components, comps.data(), comps.size() * sizeof(ListComponent));
  }
  *count = static_cast<int16_t>(comps.size());
  return true;
}

// Makes one field fit for the plain form by replacing characters that have a meaning there, byte
// for byte in place. After trimming, "a(b),c#" becomes "a[b].c?".
void SanitizeCritField(char* text) {
  if (text == nullptr) return;
  TrimSeparators(text);
  if (text[0] == ' ' || static_cast<uint8_t>(text[0]) == kCritCR) {
    text[0] = '\0';
    return;
  }
  for (char* p = text; *p != '\0'; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    // A field is a single line, so the first CR ends it.
    if (c == kCritCR) {
      *p = '\0';
      break;
    }
    if (c == '(' || c == '{') *p = '[';
    else if (c == ')' || c == '}') *p = ']';
    else if (c == ',') *p = '.';
    else if (CritOpCode(c) != 0) *p = '?';
  }
}

// Rewrites operators that came from another tool's criteria, one byte for one byte, so the size
// stays. 0xA7 and 0xAB become "|"; tool 4 also turns "_" into "#", and tool 20 turns "&" into "#".
// Tool 3 keeps the body as it is.
void ConvertPastedOps(int16_t tool, tb::Handle body, bool escForm) {
  if (tool == 3) return;
  const int32_t n = SizeOf(body);
  char* t = n > 0 ? *body : nullptr;
  int32_t i = 0;
  // Goes to the first list mark, so the descriptor in front of it is not touched. Without a list,
  // i reaches n and nothing changes.
  for (; i < n; ++i) {
    if (escForm ? (static_cast<uint8_t>(t[i]) == kCritEsc && i + 1 < n && t[i + 1] == '(') : t[i] == '(') break;
  }
  for (; i < n; ++i) {
    if (escForm && (i == 0 || static_cast<uint8_t>(t[i - 1]) != kCritEsc)) continue;
    uint8_t c = static_cast<uint8_t>(t[i]);
    if (c == 0xA7 || c == 0xAB) c = '|';
    if (tool == 4 && c == '_') c = '#';
    if (tool == 20 && c == '&') c = '#';
    t[i] = static_cast<char>(c);
  }
}

// Writes the layout ParseCritBody expects. Descriptor "AB" and one component Brick, code 1, 2.5 m2
// give in plain form: CR, "AB", CR, "(Brick # 2.5 m2 )", CR. With neither descriptor nor
// components just the leading line end is left, which StoreCritBody takes as blank.
tb::Handle MakeCritBody(const char* descriptor, int32_t descLength, const ListComponent* components, int16_t count,
                        bool escForm) {
  const char esc = static_cast<char>(kCritEsc);
  const char cr = static_cast<char>(kCritCR);
  std::string s;
  if (escForm) s += esc;
  s += cr;
  std::string desc = descriptor != nullptr && descLength > 0 ? std::string(descriptor, static_cast<size_t>(descLength)) : "";
  if (desc.size() == 1 && desc[0] == cr) desc.clear();
  // The descriptor's last line ends with its own CR, so that the list starts on a line of its own.
  if (!desc.empty() && desc.back() != cr) desc += cr;
  // Marks inside the descriptor would end the body or start a list too early on reading. Plain
  // text gets square brackets for them; the ESC form needs no more than its ESC bytes turned into
  // spaces.
  for (char& c : desc) {
    if (escForm) {
      if (c == esc) c = ' ';
    } else if (c == '{' || c == '(') {
      c = '[';
    } else if (c == '}' || c == ')') {
      c = ']';
    }
  }
  s += desc;
  for (int16_t k = 0; k < count; ++k) {
    const ListComponent& comp = components[k];
    char name[32], qty[32], unit[32];
    // The length is bounded by the field size, so a field without a closing zero is not read past
    // its end.
    CopyCut(name, sizeof name, std::string(comp.name, strnlen(comp.name, sizeof comp.name)));
    CopyCut(qty, sizeof qty, std::string(comp.quantity, strnlen(comp.quantity, sizeof comp.quantity)));
    CopyCut(unit, sizeof unit, std::string(comp.unit, strnlen(comp.unit, sizeof comp.unit)));
    const char op = static_cast<char>(CritOpChar(comp.propCode));
    const bool last = k == count - 1;
    if (escForm) {
      if (k == 0) s += std::string{esc, '('};
      else s += esc;
      // An empty name is written as a space. The parser skips ESC bytes at the start of a piece,
      // so without the space it would skip the one that marks the operator and read the operator
      // as part of the name.
      s += name[0] != '\0' ? std::string(name) : std::string(" ");
      if (op != 0) s += std::string{esc, op};
      s += esc;
      s += qty;
      s += esc;
      s += unit;
      s += last ? std::string{esc, ')', esc, cr} : std::string{esc, ',', esc, cr};
    } else {
      s += k == 0 ? '(' : ' ';
      s += name;
      if (op != 0) {
        s += ' ';
        s += op;
        s += ' ';
      }
      s += qty;
      s += ' ';
      s += unit;
      s += last ? std::string{' ', ')', cr} : std::string{' ', ',', cr};
    }
  }
  return HandleOf(s);
}

// Mode 1 uses pen and fill, 2 the fill alone and 3 the pen alone; other modes give 0,0, the entry
// without criteria. Pen 5 and fill 7 in mode 2 give the key 0,7.
void CritKeyOfMode(const CritEditRec* rec, int32_t* pen, int32_t* fill) {
  *pen = rec->mode == 1 || rec->mode == 3 ? rec->pen : 0;
  *fill = rec->mode == 1 || rec->mode == 2 ? rec->fill : 0;
}

// Replaces the body of an existing entry or adds a new one at the front of the text, then updates
// the record's offsets. The body handle stays with the caller. False means that memory ran out.
bool StoreCritBody(CritEditRec* rec, int32_t pen, int32_t fill, tb::Handle body) {
  if (rec->text == nullptr) {
    rec->text = NewHdl(0);
    if (rec->text == nullptr) return false;
  }
  const bool esc = rec->escForm != 0;
  const int32_t bodyLen = SizeOf(body);
  int32_t entry = FindCritEntry(pen, fill, rec->text, esc, rec->keyText);
  int32_t open = -1, close = -1;
  if (entry >= 0) FindCritBody(rec->text, entry, &open, &close, esc);
  // An existing entry takes even a blank body and stays in the text; it is DeleteCritEntry that
  // removes one.
  if (entry >= 0 && open > 0 && open < close) {
    if (!Replace(rec->text, open + 1, close - open - 1, BytesOf(body), bodyLen)) return false;
  } else if (bodyLen > (esc ? 2 : 1)) {
    std::string e = rec->keyText;
    // New entries go to offset 0 in plain text, and behind the two-byte mark in the ESC form,
    // whose CR then serves as the one in front of the key.
    const int32_t at = esc ? 2 : 0;
    if (esc) {
      e += std::string{static_cast<char>(kCritEsc), '{'};
      e.append(BytesOf(body), static_cast<size_t>(bodyLen));
      e += std::string{static_cast<char>(kCritEsc), '}', static_cast<char>(kCritEsc), static_cast<char>(kCritCR)};
      // A text without its mark gets it first, so that the entry has its CR in front.
      if (!IsEscCritText(rec->text) && !Replace(rec->text, 0, 0, "\x1b\r", 2)) return false;
    } else {
      e += '{';
      e.append(BytesOf(body), static_cast<size_t>(bodyLen));
      e += std::string{'}', static_cast<char>(kCritCR)};
    }
    if (!Replace(rec->text, at, 0, e.data(), static_cast<int32_t>(e.size()))) return false;
  }
  // Looked up again because the offsets found above no longer fit the changed text.
  rec->entryPos = FindCritEntry(pen, fill, rec->text, esc, rec->keyText);
  rec->open = rec->close = -1;
  if (rec->entryPos >= 0) FindCritBody(rec->text, rec->entryPos, &rec->open, &rec->close, esc);
  rec->entryFound = rec->open > 0 && rec->open < rec->close ? 1 : 0;
  return true;
}

// Removes the entry from the offset FindCritEntry gave. As the final CR stays, the entry behind it
// still has a CR in front. In an ESC text with one entry, removal starts at offset 1 and leaves
// ESC and CR, which is again a valid mark.
void DeleteCritEntry(tb::Handle text, int32_t entryPos, bool escForm) {
  int32_t open = -1, close = -1;
  FindCritBody(text, entryPos, &open, &close, escForm);
  if (open <= 0 || close <= open) return;
  // Through "}" (plain) or ESC "}" ESC; the entry's final CR stays.
  int32_t end = escForm ? close + 3 : close + 1;
  // A text that breaks off right behind the brace has no ESC there, so the end is held to the
  // text's size.
  end = std::min(end, SizeOf(text));
  Replace(text, entryPos, end - entryPos, nullptr, 0);
}

// With useGiven the body in *keep is stored and remains the caller's. Otherwise one is made from
// the edit field and the component handle; it is handed over through keep, even when storing it
// failed, or freed when keep is null.
bool BuildCritBody(CritEditRec* rec, tb::Handle* keep, bool useGiven) {
  tb::Handle body = nullptr;
  if (useGiven) {
    body = keep != nullptr ? *keep : nullptr;
  } else {
    const char* desc = nullptr;
    int32_t descLen = 0;
    if (rec->descTE != nullptr && (*rec->descTE)->hText != nullptr) {
      desc = *(*rec->descTE)->hText;
      descLen = std::min<int32_t>((*rec->descTE)->teLength, SizeOf((*rec->descTE)->hText));
    }
    // The count is held to the number of whole records the handle really contains, so a count that
    // is too large cannot read beyond it.
    const int16_t count = static_cast<int16_t>(
        std::min<int32_t>(rec->count, SizeOf(rec->components) / static_cast<int32_t>(sizeof(ListComponent))));
    body = MakeCritBody(desc, descLen, count > 0 ? reinterpret_cast<const ListComponent*>(*rec->components) : nullptr,
                        count, rec->escForm != 0);
    if (body == nullptr) return false;
  }
  int32_t pen = 0, fill = 0;
  CritKeyOfMode(rec, &pen, &fill);
  const bool ok = StoreCritBody(rec, pen, fill, body);
  if (useGiven) return ok;
  if (keep != nullptr) *keep = body;
  else DisposeHdl(body);
  return ok;
}

// Resets the item without freeing handles it may hold, so pass an empty one. On success the item
// owns the new handles.
bool ReadCritEntryForListing(tb::Handle text, int32_t keyOffset, bool escForm, ListItem* item) {
  *item = ListItem{};
  int32_t open = -1, close = -1;
  FindCritBody(text, keyOffset, &open, &close, escForm);
  if (open <= 0 || open >= close) return false;
  tb::Handle desc = nullptr, comps = nullptr;
  int16_t count = 0;
  if (!ParseCritBody(text, open, close, 1, escForm, &desc, &count, &comps)) {
    DisposeListItem(item);
    return false;
  }
  // The descriptor is raw text here, not an array of ListDescriptor records as TakeListCollect
  // makes, so its length is given by descSize and the count stays 0.
  item->descCount = 0;
  item->descriptors = desc;
  item->descSize = SizeOf(desc);
  item->compCount = count;
  item->components = comps;
  item->compSize = SizeOf(comps);
  return true;
}

int16_t CritFileSlot(int16_t tool) {
  switch (tool) {
    case 3: return 0;
    case 20: return 1;
    case 9: return 2;
    case 10:
    case 11: return 3;
    case 4: return 4;
    default: return -1;
  }
}

// This order differs from that of CritFileSlot: tool 20 has slot 1 but comes after tools 10 and 11
// here and in CritNameItem. The numbers cannot be derived from one another.
int16_t CritFileKind(int16_t tool) {
  switch (tool) {
    case 3: return 42;
    case 9: return 43;
    case 10:
    case 11: return 44;
    case 20: return 45;
    case 4: return 46;
    default: return 0;
  }
}

namespace {

// Item of list 542 of the tool's default file name (1-5); its properties part name is 5 further.
int16_t CritNameItem(int16_t tool) {
  switch (tool) {
    case 3: return 1;
    case 9: return 2;
    case 10:
    case 11: return 3;
    case 20: return 4;
    case 4: return 5;
    default: return 0;
  }
}

}  // namespace

// A result of 0 does not mean that a file was loaded: fileKnown tells that, and readFailed tells
// that reading went wrong. In both other cases the record holds an empty plain text.
int16_t ReadCritFile(CritEditRec* rec, int16_t tool, int16_t volume, int32_t folderId, const unsigned char* fileName,
                     bool* openedPart) {
  if (openedPart != nullptr) *openedPart = false;
  const int16_t slot = CritFileSlot(tool);
  if (slot < 0) return kNilHandleCode;
  rec->tool = tool;
  if (rec->text == nullptr) rec->text = NewHdl(0);
  if (rec->text == nullptr) return -108;
  SetHdlSize(rec->text, 0);
  rec->fileKnown = 0;
  rec->readFailed = 0;
  rec->escForm = 0;
  // Which file: the one named, else the one remembered for the slot, else the default name in the
  // first library folder when a file of that name is there.
  if (fileName != nullptr && fileName[0] > 0 && volume != kNoCritVolume) {
    // Copies the length byte and at most 63 characters; the next line then corrects the length
    // byte of a longer name.
    std::memcpy(rec->fileName, fileName, std::min<size_t>(fileName[0], 63) + 1);
    rec->fileName[0] = std::min<unsigned char>(fileName[0], 63);
    rec->volume = volume;
    rec->folderId = folderId;
  } else if (gFiles[slot].volume != kNoCritVolume) {
    std::memcpy(rec->fileName, gFiles[slot].name, sizeof rec->fileName);
    rec->volume = gFiles[slot].volume;
    rec->folderId = gFiles[slot].folderId;
  } else {
    DefaultName(CritNameItem(tool), rec->fileName);
    rec->volume = kNoCritVolume;
    rec->folderId = 0;
    int16_t v = 0;
    int32_t d = 0;
    if (rec->fileName[0] > 0 && FirstLibFolder(&v, &d) && FileExists(v, d, rec->fileName)) {
      rec->volume = v;
      rec->folderId = d;
    }
  }
  if (rec->volume != kNoCritVolume) {
    tb::Handle h = nullptr;
    const int16_t err = ReadWholeFile(rec->volume, rec->folderId, rec->fileName, &h);
    if (err == -108) return -108;
    if (err == 0) {
      // The empty text made above is freed before the file's handle takes its place, and the form
      // is read from the new content.
      DisposeHdl(rec->text);
      rec->text = h;
      rec->fileKnown = 1;
      rec->escForm = IsEscCritText(rec->text) ? 1 : 0;
      gFiles[slot].volume = rec->volume;
      gFiles[slot].folderId = rec->folderId;
      std::memcpy(gFiles[slot].name, rec->fileName, sizeof gFiles[slot].name);
      return 0;
    }
    // The file is there but cannot be read: say so, and keep the window from saving over it.
    rec->readFailed = 1;
    ErrorAlert(709, 7, err);
  }
  int16_t result = 0;
  // The hook is asked only when no file was loaded and none failed. When it returns true, its
  // result is passed on and *openedPart tells the caller.
  if (openedPart != nullptr && rec->readFailed == 0 && gHooks.openPropsPart != nullptr &&
      gHooks.openPropsPart(tool, &result)) {
    *openedPart = true;
    return result;
  }
  return 0;
}

int16_t SaveCritFile(CritEditRec* rec) {
  if (rec->readFailed != 0) {
    ErrorAlert(709, 7, -61);
    return -61;
  }
  // With an edit field attached, its current content is stored in the text first; otherwise the
  // last edits would be missing from the file.
  if (rec->descTE != nullptr && !BuildCritBody(rec, nullptr, false)) {
    ErrorAlert(708, 4, -108);
    return -108;
  }
  int16_t volume = rec->volume;
  int32_t folderId = rec->folderId;
  int16_t err = 0;
  // Without a known file the text goes to the first library folder, under the default name if the
  // record has none. No valid folder gives -120.
  if (rec->fileKnown == 0 || volume == kNoCritVolume) {
    if (rec->fileName[0] == 0) DefaultName(CritNameItem(rec->tool), rec->fileName);
    if (!FirstLibFolder(&volume, &folderId)) err = -120;
  }
  int32_t creator = 0, type = 0;
  GetFileKindInfo(CritFileKind(rec->tool), nullptr, nullptr, &creator, &type, nullptr);
  int16_t dirRef = 0, ref = 0;
  char wanted[64] = {};
  const std::string name = PName(rec->fileName);
  std::snprintf(wanted, sizeof wanted, "%s", name.c_str());
  if (err == 0 && wanted[0] == '\0') err = -37;
  if (err == 0) err = NewDirRef(volume, folderId, &dirRef);
  // Through a temporary file: the old file is replaced only once the new one is complete.
  if (err == 0) err = CreateSaveFileRef(dirRef, wanted, &ref);
  if (err == 0) err = OpenFileRef(ref, tb::fsRdWrPerm);
  const int32_t size = SizeOf(rec->text);
  if (err == 0 && size > 0) err = WriteFileRef(ref, size, *rec->text);
  if (ref != 0) {
    const int16_t closeErr = CloseFileRef(ref);
    // A close error counts when nothing failed before it, since it too can mean that data was not
    // written. The first error is the one reported.
    if (err == 0) err = closeErr;
  }
  if (err == 0) err = FinishSaveFileRef(ref, creator, type);
  // After a failure the reference is deleted instead of just freed, and the record and the slot
  // below keep their old values.
  if (ref != 0) {
    if (err == 0) FreeFileRef(&ref);
    else DeleteFileRef(&ref);
  }
  if (dirRef != 0) FreeDirRef(dirRef);
  if (err != 0) {
    ErrorAlert(709, 7, err);
    return err;
  }
  rec->volume = volume;
  rec->folderId = folderId;
  rec->fileKnown = 1;
  const int16_t slot = CritFileSlot(rec->tool);
  if (slot >= 0) {
    gFiles[slot].volume = volume;
    gFiles[slot].folderId = folderId;
    std::memcpy(gFiles[slot].name, rec->fileName, sizeof gFiles[slot].name);
  }
  return 0;
}

// Any output may be null, but a name buffer must hold 64 bytes. A slot outside 0 to 4 gives an
// empty entry.
void GetCritFileEntry(int16_t slot, int16_t* volume, int32_t* folderId, unsigned char* name) {
  const CritFileEntry e = slot >= 0 && slot < 5 ? gFiles[slot] : CritFileEntry{};
  if (volume != nullptr) *volume = e.volume;
  if (folderId != nullptr) *folderId = e.folderId;
  if (name != nullptr) std::memcpy(name, e.name, sizeof e.name);
}

void ForgetCritFiles() {
  for (CritFileEntry& e : gFiles) e = CritFileEntry{};
}

CritFileHooks& GetCritFileHooks() { return gHooks; }

// Discards what an unfinished collection left behind. The reserved sizes are no limits; the
// vectors grow beyond them.
int16_t BeginListCollect() {
  gDescs.clear();
  gComps.clear();
  gDescs.reserve(255);
  gComps.reserve(10);
  gCollecting = true;
  return 0;
}

int16_t NoListOp() { return 0; }

// An empty text is skipped and still returns 0. Longer texts are cut to the record's field.
int16_t AddListDescriptor(const char* text, int16_t code) {
  if (!gCollecting) return kNilHandleCode;
  if (text == nullptr || text[0] == '\0') return 0;
  ListDescriptor d{};
  CopyCut(d.text, sizeof d.text, text);
  d.code = code;
  gDescs.push_back(d);
  return 0;
}

// The script's operator number is turned into a property code here. The quantity is kept twice, as
// the number itself and as text: 2.5 becomes "2.500000".
int16_t AddListComponent(const char* name, const char* unit, double quantity, int16_t keyCode, int16_t scriptCode) {
  if (!gCollecting) return kNilHandleCode;
  ListComponent c{};
  CopyCut(c.name, 32, name != nullptr ? name : "");
  CopyCut(c.unit, 32, unit != nullptr ? unit : "");
  c.propCode = ScriptNumToPropCode(scriptCode);
  c.keyCode = keyCode;
  // Quantities beyond what 31 characters of "%f" hold are cut like any other text.
  char q[400];
  std::snprintf(q, sizeof q, "%f", quantity);
  CopyCut(c.quantity, sizeof c.quantity, q);
  c.amount = quantity;
  gComps.push_back(c);
  return 0;
}

int16_t EndListCollect() {
  gDescs = {};
  gComps = {};
  gCollecting = false;
  return 0;
}

// Hands the collected records over in handles the item then owns. The collection ends even when
// memory runs out, so a new one needs BeginListCollect; a null item is refused earlier and leaves
// it running.
int16_t TakeListCollect(ListItem* item) {
  if (item == nullptr || !gCollecting) return kNilHandleCode;
  *item = ListItem{};
  int16_t err = 0;
  // Both counts are stored as int16_t, so records beyond 32767 are left out.
  const size_t nd = std::min<size_t>(gDescs.size(), 32767), nc = std::min<size_t>(gComps.size(), 32767);
  if (nd > 0) {
    item->descriptors = NewHdl(static_cast<int32_t>(nd * sizeof(ListDescriptor)));
    if (item->descriptors == nullptr) err = -108;
    else std::memcpy(*item->descriptors, gDescs.data(), nd * sizeof(ListDescriptor));
  }
  if (err == 0 && nc > 0) {
    item->components = NewHdl(static_cast<int32_t>(nc * sizeof(ListComponent)));
    if (item->components == nullptr) err = -108;
    else std::memcpy(*item->components, gComps.data(), nc * sizeof(ListComponent));
  }
  if (err != 0) {
    DisposeListItem(item);
  } else {
    item->descCount = static_cast<int16_t>(nd);
    item->compCount = static_cast<int16_t>(nc);
    item->descSize = SizeOf(item->descriptors);
    item->compSize = SizeOf(item->components);
  }
  EndListCollect();
  return err;
}
