/*
 * Translates single-byte text between the Macintosh and Windows character sets through 256-byte
 * tables, and works out which script, and so which table, a font needs. InitFontScripts must run
 * first: it builds the current table and loads the list of font names and scripts. When a plan is
 * opened, MapPlanFontScripts matches that list against the plan's fonts and stores pairs of font
 * id and script, which the font translations then search. The current table serves text of the
 * default script, while other requests share one scratch table that is rebuilt when script or
 * platform changes.
 */
#include "base/code_pages.h"

#include <cstring>

#include "base/core_hooks.h"
#include "base/file_layer.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace {

constexpr tb::ResType kCharTableType = tb::FourCC("CSST");
constexpr int32_t kListHeader = 8;      // int32 used bytes, int32 entry count
constexpr int32_t kListGrowth = 4096;
constexpr int32_t kMaxLine = 511;
constexpr size_t kMaxFontName = 255;

// Font-id ranges of the Macintosh scripts and the Windows character sets of the scripts.
struct CharsetRow {
  int16_t lastFontId;
  int16_t script;
  uint8_t charset;
};
// The rows must stay in ascending order of lastFontId, since the id searches take the first row
// that reaches the id. Searches by character set also take the first match: 136 gives script 2,
// although script 25 has it too.
constexpr CharsetRow kCharsetRows[] = {
    {16383, 0, 0},    {16895, 1, 128},  {17407, 2, 136},  {17919, 3, 129},  {18431, 4, 178},  {18943, 5, 177},
    {19455, 6, 161},  {19967, 7, 204},  {20479, 8, 2},    {20991, 9, 2},    {21503, 10, 2},   {22015, 11, 2},
    {22527, 12, 2},   {23039, 13, 2},   {23551, 14, 2},   {24063, 15, 2},   {24575, 16, 2},   {25087, 17, 2},
    {25599, 18, 2},   {26111, 19, 2},   {26623, 20, 2},   {26624, 21, 222}, {27647, 22, 134}, {28159, 23, 255},
    {28671, 24, 186}, {29183, 25, 136}, {29695, 26, 77},  {30207, 27, 162}, {30719, 28, 130}, {31231, 29, 238},
    {31743, 30, 163}, {32255, 31, 2},
};

constexpr int32_t kMaxFontScriptFile = 1 << 20;  // a list of font names; anything larger is not one

int16_t gSysPlatform = kPlatformWin;
int16_t gFontScriptFileRef = 0;
int16_t gDefaultScript = 0;
CharTable gCurrentTable;
CharTable gScratchTable;
// Layout: the int32 used bytes (header included), the int32 entry count, then packed entries of a
// zero-terminated name followed by an int16 script. Entries are not aligned, hence the memcpy
// reads.
tb::Handle gFontScriptList = nullptr;
tb::Handle gPlanFontScripts = nullptr;  // (int16 font id, int16 script) pairs
int32_t gPlanFontScriptCount = 0;

// The pairs of a table resource: int16 count (the program's own order), then count pairs of
// (Macintosh byte, Windows byte). False when the resource is missing; a count that does not fit the
// resource or passes 256 pairs is cut to what the resource holds.
bool FetchCharPairs(int16_t id, uint8_t pairs[256][2], int32_t* count) {
  *count = 0;
  tb::Handle h = tb::GetResource(kCharTableType, id);
  if (!h || !*h) return false;
  int32_t size = tb::GetHandleSize(h);
  if (size >= 2) {
    int16_t n;
    std::memcpy(&n, *h, sizeof n);
    // A resource of 11 bytes holds (11 - 2) / 2 = 4 whole pairs; an odd last byte is ignored.
    int32_t fit = (size - 2) / 2;
    int32_t use = n < 0 ? 0 : n;
    if (use > fit) use = fit;
    if (use > 256) use = 256;
    // The pairs are copied out because the resource is released before they are used.
    std::memcpy(pairs, *h + 2, static_cast<size_t>(use) * 2);
    *count = use;
  }
  tb::ReleaseResource(h);
  return true;
}

// False when the resource is missing.
bool ApplyTableResource(int16_t id, int16_t platform, CharTable* table) {
  uint8_t pairs[256][2];
  int32_t count = 0;
  if (!FetchCharPairs(id, pairs, &count)) return false;
  // The platform is the target of the translation. A pair (138, 228) sets table[228] = 138 towards
  // the Macintosh and table[138] = 228 towards Windows. When a source byte occurs twice, the later
  // pair wins.
  bool toMac = platform == kPlatformMac || platform == kPlatformUnix;
  bool toWin = platform == kPlatformWin;
  for (int32_t i = 0; i < count; i++) {
    uint8_t mac = pairs[i][0], win = pairs[i][1];
    if (toMac) table->table[win] = mac;
    if (toWin) table->table[mac] = win;
  }
  return true;
}

char* TranslateThrough(const CharTable& table, char* buf, int32_t length) {
  if (!buf || length <= 0) return buf;
  unsigned char* p = reinterpret_cast<unsigned char*>(buf);
  for (int32_t i = 0; i < length; i++) p[i] = table.table[p[i]];
  return buf + length;
}

int32_t ReadInt32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void WriteInt32(char* p, int32_t v) { std::memcpy(p, &v, sizeof v); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void DisposeHandleAndClear(tb::Handle* h) {
  if (*h) tb::DisposeHandle(*h);
  *h = nullptr;
}

}  // namespace

int16_t GetSysPlatform() { return gSysPlatform; }

int16_t GetSystemScript() { return 0; }

int16_t GetDefaultFontScript() { return gDefaultScript; }

void BuildCharTable(int16_t script, int16_t platform, CharTable* table) {
  // A zeroed table has 0 in entry 1, whereas the identity fill below puts 1 there, so a nonzero
  // entry marks a table that was built. Clearing a table with memset therefore forces a rebuild.
  if (table->table[1] != 0 && table->script == script && table->platform == platform) return;
  table->script = script;
  table->platform = platform;
  // Starting from the identity leaves bytes without a pair unchanged, and keeps the whole text
  // unchanged when a script has no resource.
  for (int i = 0; i < 256; i++) table->table[i] = static_cast<uint8_t>(i);
  // Only script 0 has a second choice, resource 0, and it is tried only when the first resource is
  // missing, not when it holds no pairs.
  if (!ApplyTableResource(script == 0 ? kRomanTableId : script, platform, table) && script == 0)
    ApplyTableResource(0, platform, table);
}

const CharTable* GetCurrentCharTable() { return &gCurrentTable; }

char* TranslateChars(char* buf, int32_t length) { return TranslateThrough(gCurrentTable, buf, length); }

void TranslateCStr(char* text) {
  if (text) TranslateChars(text, static_cast<int32_t>(std::strlen(text)));
}

void TranslatePStr(unsigned char* text) {
  // The length byte in text[0] is not translated.
  if (text) TranslateChars(reinterpret_cast<char*>(text + 1), text[0]);
}

char* TranslateCharsFrom(char* buf, int32_t length, int16_t platform) {
  // Keeps the script of the current table but takes the given platform as the target, so
  // kPlatformMac turns Windows bytes into Macintosh bytes.
  BuildCharTable(gCurrentTable.script, platform, &gScratchTable);
  return TranslateThrough(gScratchTable, buf, length);
}

void TranslateCStrFrom(char* text, int16_t platform) {
  if (!text) return;
  int32_t length = static_cast<int32_t>(std::strlen(text));
  if (platform == gSysPlatform)
    TranslateChars(text, length);
  else
    TranslateCharsFrom(text, length, platform);
}

void TranslatePStrFrom(unsigned char* text, int16_t platform) {
  if (!text) return;
  char* chars = reinterpret_cast<char*>(text + 1);
  if (platform == gSysPlatform)
    TranslateChars(chars, text[0]);
  else
    TranslateCharsFrom(chars, text[0], platform);
}

void TranslateScriptChars(char* buf, int32_t length, int16_t script) {
  BuildCharTable(script, kPlatformWin, &gScratchTable);
  TranslateThrough(gScratchTable, buf, length);
}

void TranslateFontChars(char* buf, int32_t length, int16_t fontId) {
  TranslateFontCharsFor(buf, length, fontId, kPlatformWin);
}

void TranslateFontCharsFor(char* buf, int32_t length, int16_t fontId, int16_t platform) {
  int16_t script;
  // The pairs stored for the plan come first; the hook is asked only when they do not list the
  // font.
  if (!FindFontScript(fontId, &script)) GetCoreHooks().getPlanFontScript(fontId, &script);
  BuildCharTable(script, platform, &gScratchTable);
  TranslateThrough(gScratchTable, buf, length);
}

// ---- Font scripts ------------------------------------------------------------------------------

void InitFontScripts() {
  gSysPlatform = kPlatformWin;
  // Both tables are cleared so that BuildCharTable cannot keep one from an earlier run.
  std::memset(&gCurrentTable, 0, sizeof gCurrentTable);
  std::memset(&gScratchTable, 0, sizeof gScratchTable);
  DisposeFontScriptList();
  ClearPlanFontScripts();
  gDefaultScript = GetSystemScript();
  // The default table is built before the file is looked at, so translation works even when the
  // file is absent or unreadable.
  BuildCharTable(gDefaultScript, kPlatformWin, &gCurrentTable);
  if (gFontScriptFileRef == 0 || OpenFileRef(gFontScriptFileRef, 1) != 0) return;
  int32_t length = 0;
  tb::Handle text = nullptr;
  if (GetFileRefEOF(gFontScriptFileRef, &length) == 0 && length > 0 && length <= kMaxFontScriptFile) {
    text = tb::NewHandle(length);
    if (text && ReadFileRef(gFontScriptFileRef, length, *text) != 0) {
      tb::DisposeHandle(text);
      text = nullptr;
    }
  }
  CloseFileRef(gFontScriptFileRef);
  if (text) {
    // The parsed list holds its own copies of the names, so the text can be disposed of
    // afterwards.
    UseFontScripts(text, length);
    tb::DisposeHandle(text);
  }
}

void SetFontScriptFileRef(int16_t ref) { gFontScriptFileRef = ref; }

bool UseFontScripts(tb::Handle text, int32_t length) {
  tb::Handle list = nullptr;
  // Parsing goes into locals, so a failure leaves the list, default script and table in use as
  // they were. A text that names no default script keeps the present one.
  int16_t script = gDefaultScript;
  if (!ParseFontScripts(text, length, &list, &script)) return false;
  DisposeFontScriptList();
  gFontScriptList = list;
  gDefaultScript = script;
  BuildCharTable(gDefaultScript, kPlatformWin, &gCurrentTable);
  return true;
}

// Drops the plan's pairs and the scratch table; the font-script list and the current table stay.
void DisposeFontScripts() {
  std::memset(&gScratchTable, 0, sizeof gScratchTable);
  DisposeHandleAndClear(&gPlanFontScripts);
  gPlanFontScriptCount = 0;
}

void DisposeFontScriptList() { DisposeHandleAndClear(&gFontScriptList); }

// The line buffer must hold kMaxLine + 1 bytes. An empty line still returns true; false means the
// text is used up, and line is then empty.
bool ReadTextLine(const char* text, int32_t length, int32_t* pos, char* line) {
  int32_t p = *pos;
  line[0] = 0;
  if (p >= length) return false;
  int32_t n = 0;
  while (p < length && text[p] != '\r' && text[p] != '\n') {
    // The excess of an overlong line is skipped, not returned as a further line.
    if (n < kMaxLine) line[n++] = text[p];
    p++;
  }
  line[n] = 0;
  // The line end: CR, LF, or CR LF taken as one.
  if (p < length) {
    char end = text[p++];
    if (end == '\r' && p < length && text[p] == '\n') p++;
  }
  *pos = p;
  return true;
}

// Everything before the first digit is skipped, even a minus sign, so "-5 or 7" gives 5. Without
// digits, or above 32767, the result is false and *number is unchanged.
bool ParseFirstNumber(const char* line, int16_t* number) {
  const char* p = line;
  while (*p && !IsDigit(*p)) p++;
  if (!*p) return false;
  int32_t v = 0;
  for (; IsDigit(*p); p++) {
    v = v * 10 + (*p - '0');
    // Checking after each digit keeps v small enough that the next multiplication cannot overflow.
    if (v > INT16_MAX) return false;
  }
  *number = static_cast<int16_t>(v);
  return true;
}

bool ParseFontScriptLine(const char* line, char* name, int16_t* script) {
  const char* open = std::strchr(line, '"');
  if (!open) return false;
  const char* close = std::strchr(open + 1, '"');
  if (!close) return false;
  // The system's texts are single-byte, so a name is copied byte by byte (cut at 255 bytes).
  size_t len = static_cast<size_t>(close - open - 1);
  if (len > kMaxFontName) len = kMaxFontName;
  std::memcpy(name, open + 1, len);
  name[len] = 0;
  // The search starts after the closing quote, so digits in the name do not count: "Font 9" 3
  // gives script 3.
  return ParseFirstNumber(close + 1, script);
}

bool AddFontScriptEntry(tb::Handle list, const char* name, int16_t script) {
  if (!list || !*list) return false;
  int32_t used = ReadInt32(*list);
  int32_t count = ReadInt32(*list + 4);
  // The name, its zero and the script: "Arial" takes 5 + 1 + 2 = 8 bytes, moving the used size of
  // a new list from 8 to 16.
  int32_t entry = static_cast<int32_t>(std::strlen(name)) + 1 + 2;
  int32_t size = tb::GetHandleSize(list);
  if (used < kListHeader || used > size) return false;
  if (used + entry > size) {
    // One growth step is enough for entries from ParseFontScriptLine, which take at most 258
    // bytes.
    tb::SetHandleSize(list, size + kListGrowth);
    if (tb::MemError() != tb::noErr) return false;
  }
  // The address is taken only now because resizing may have moved the block.
  char* p = *list + used;
  std::memcpy(p, name, static_cast<size_t>(entry - 2));
  std::memcpy(p + entry - 2, &script, sizeof script);
  WriteInt32(*list, used + entry);
  WriteInt32(*list + 4, count + 1);
  return true;
}

// On success the caller owns *list. On failure it is null, but *defaultScript may already have
// been changed.
bool ParseFontScripts(tb::Handle text, int32_t length, tb::Handle* list, int16_t* defaultScript) {
  *list = nullptr;
  if (!text || !*text || length < 0) return false;
  if (length > tb::GetHandleSize(text)) length = tb::GetHandleSize(text);
  // t points into the block, and the allocations below could move it if it were not locked.
  tb::HLock(text);
  const char* t = *text;
  char line[kMaxLine + 1];

  // First pass: the default script.
  int32_t pos = 0;
  bool ok = true;
  while (ReadTextLine(t, length, &pos, line)) {
    if (std::strncmp(line, ".DEFAULTSCRIPT", 14) != 0) continue;
    // Lines starting with '!' are comments. If the text ends here, line is left empty and the
    // number is not found, so a heading without a value fails the whole parse.
    while (ReadTextLine(t, length, &pos, line) && line[0] == '!') {
    }
    if (line[0] == '!' || !ParseFirstNumber(line, defaultScript)) ok = false;
    break;
  }

  // Second pass: the font entries.
  tb::Handle h = nullptr;
  if (ok) {
    h = tb::NewHandleClear(kListGrowth);
    ok = h != nullptr;
  }
  if (ok) {
    WriteInt32(*h, kListHeader);
    WriteInt32(*h + 4, 0);
    // Reading starts over, so the two sections may come in either order.
    pos = 0;
    bool inList = false;
    while (ok && ReadTextLine(t, length, &pos, line)) {
      if (!inList) {
        inList = std::strncmp(line, ".FONTSCRIPTS", 12) == 0;
        continue;
      }
      if (line[0] == '!') continue;
      char name[kMaxFontName + 1];
      int16_t script;
      // The first line that is not an entry, such as a blank one, ends the list without an error.
      if (!ParseFontScriptLine(line, name, &script)) break;
      ok = AddFontScriptEntry(h, name, script);
    }
  }
  tb::HUnlock(text);
  if (!ok) {
    if (h) tb::DisposeHandle(h);
    return false;
  }
  *list = h;
  return true;
}

int32_t CountFontScriptEntries() { return gFontScriptList ? ReadInt32(*gFontScriptList + 4) : 0; }

// The match is exact, including case, and the first of several equal names wins. *script is
// unchanged when nothing is found.
bool LookupFontScriptEntry(const char* name, int16_t* script) {
  if (!gFontScriptList) return false;
  const char* base = *gFontScriptList;
  int32_t used = ReadInt32(base);
  int32_t count = ReadInt32(base + 4);
  int32_t p = kListHeader;
  for (int32_t i = 0; i < count && p < used; i++) {
    const char* entry = base + p;
    // The bounded length keeps the search within the used bytes, and the next check requires the
    // zero and the script to fit as well.
    size_t len = strnlen(entry, static_cast<size_t>(used - p));
    if (p + static_cast<int32_t>(len) + 3 > used) return false;
    if (std::strcmp(entry, name) == 0) {
      std::memcpy(script, entry + len + 1, sizeof *script);
      return true;
    }
    p += static_cast<int32_t>(len) + 3;
  }
  return false;
}

bool FindFontScript(int16_t fontId, int16_t* script) {
  if (!gPlanFontScripts) return false;
  const char* base = *gPlanFontScripts;
  for (int32_t i = 0; i < gPlanFontScriptCount; i++) {
    int16_t pair[2];
    std::memcpy(pair, base + 4 * i, sizeof pair);
    if (pair[0] == fontId) {
      *script = pair[1];
      return true;
    }
  }
  return false;
}

// Duplicates are not looked for. FindFontScript returns the first pair, so a later pair for the
// same font has no effect.
bool AddPlanFontScript(int16_t fontId, int16_t script) {
  int32_t need = (gPlanFontScriptCount + 1) * 4;
  if (!gPlanFontScripts) {
    gPlanFontScripts = tb::NewHandle(need);
    if (!gPlanFontScripts) return false;
  } else if (tb::GetHandleSize(gPlanFontScripts) < need) {
    tb::SetHandleSize(gPlanFontScripts, need);
    if (tb::MemError() != tb::noErr) return false;
  }
  int16_t pair[2] = {fontId, script};
  std::memcpy(*gPlanFontScripts + 4 * gPlanFontScriptCount, pair, sizeof pair);
  // The count rises only after the pair is stored, so a failed allocation leaves the earlier pairs
  // valid.
  gPlanFontScriptCount++;
  return true;
}

void ClearPlanFontScripts() {
  DisposeHandleAndClear(&gPlanFontScripts);
  gPlanFontScriptCount = 0;
}

void MapPlanFontScripts(int16_t refNum, int16_t planVersion, int32_t offset) {
  // Clearing comes before the early returns so that pairs of the previous plan never remain.
  ClearPlanFontScripts();
  if (CountFontScriptEntries() == 0 || planVersion <= 4219 || offset <= 0) return;
  int32_t mark = 0;
  if (tb::GetFPos(refNum, &mark) != tb::noErr) return;
  int32_t count = 0;
  tb::Handle ids = nullptr, names = nullptr;
  bool ok = tb::SetFPos(refNum, tb::fsFromStart, offset) == tb::noErr &&
            GetCoreHooks().readPlanFontList(refNum, &count, &ids, &names) == 0;
  // The caller's file position is put back even when reading the fonts failed.
  if (tb::SetFPos(refNum, tb::fsFromStart, mark) != tb::noErr) ok = false;
  if (ok) {
    // Every entry of the font-script list whose name is one of the plan's fonts gives that plan font
    // its script.
    const char* base = *gFontScriptList;
    const int32_t used = ReadInt32(base);
    const int32_t entries = ReadInt32(base + 4);
    int32_t p = kListHeader;
    for (int32_t e = 0; ok && e < entries && p < used; e++) {
      const char* entry = *gFontScriptList + p;
      const size_t len = strnlen(entry, static_cast<size_t>(used - p));
      if (p + static_cast<int32_t>(len) + 3 > used) break;
      int16_t script;
      std::memcpy(&script, entry + len + 1, sizeof script);
      const char* name = *names;
      // The names lie end to end, each closed by a zero, and the ids are int16 values in the same
      // order, so name and i must advance together. All fonts are compared, since several ids may
      // share a name.
      for (int32_t i = 0; ok && i < count; i++) {
        if (std::strcmp(name, entry) == 0) {
          int16_t fontId;
          std::memcpy(&fontId, *ids + 2 * i, sizeof fontId);
          ok = AddPlanFontScript(fontId, script);
        }
        name += std::strlen(name) + 1;
      }
      p += static_cast<int32_t>(len) + 3;
    }
  }
  if (ids) tb::DisposeHandle(ids);
  if (names) tb::DisposeHandle(names);
  // A partial result is thrown away, so font lookups fall back to the hook for the entire plan.
  if (!ok) ClearPlanFontScripts();
}

// ---- Scripts and character sets ----------------------------------------------------------------

int16_t FontToScript(int16_t fontId) {
  if (fontId < 0) {
    int16_t script = GetCoreHooks().getVectorFontScript(fontId);
    if (script >= 0) return script;
    // Widening first lets -32768 be negated without overflow. An id of -16500 becomes 16500, past
    // 16383 but within 16895, and gives script 1.
    int32_t id = -static_cast<int32_t>(fontId);
    for (const CharsetRow& row : kCharsetRows) {
      if (row.lastFontId >= id) return row.script;
    }
    return kCharsetRows[0].script;
  }
  uint8_t charset = 0;
  char face[256];
  // For other fonts only the character set decides; the face name is not used.
  if (GetCoreHooks().getFontLogInfo(fontId, &charset, face)) return CharsetToScript(charset);
  return kCharsetRows[0].script;
}

// Id 17000 lies above 16895 and within 17407, so it gives 136. Negative ids stop at the first row,
// and ids above 32255 use its character set as the default.
uint8_t FontIdToCharset(int16_t fontId) {
  for (const CharsetRow& row : kCharsetRows) {
    if (row.lastFontId >= fontId) return row.charset;
  }
  return kCharsetRows[0].charset;
}

int16_t CharsetToScript(uint8_t charset) {
  for (const CharsetRow& row : kCharsetRows) {
    if (row.charset == charset) return row.script;
  }
  return kCharsetRows[0].script;
}

// This is not a full inverse of CharsetToScript: script 25 gives 136, which leads back to script
// 2.
uint8_t ScriptToCharset(int16_t script) {
  for (const CharsetRow& row : kCharsetRows) {
    if (row.script == script) return row.charset;
  }
  return kCharsetRows[0].charset;
}

// ---- Stored-data rules -------------------------------------------------------------------------

bool IsKnownFileVersion(int16_t version) { return version >= 4100 && version <= 5100; }

bool IsKnownLibHdrVersion(int16_t version) { return version < 15; }

// The stamp arrives in the other byte order. After the swap, the seconds between the Macintosh
// epoch and 1970 are taken off, so 2082844860 becomes 60. Zero is kept as zero instead of wrapping
// to a large value.
uint32_t ConvMacTime(uint32_t stored) {
  uint32_t t = __builtin_bswap32(stored);
  return t == 0 ? 0 : t - 2082844800u;
}
