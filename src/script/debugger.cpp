/*
 * Serves a debugger around a script run: it reports the last error, collects the macro and picture
 * names a part uses, and reads or changes variables by textual reference. Name collection runs
 * CollectScriptNames on a part's scripts and packs the results into handles that pass to the
 * caller. Variable access goes through ParseVarRef and FindVarPlace, which settle on a letter
 * variable, a parameter or a user variable. Parameters live both in the debug state's paramCopy
 * and in the run frame, so SetDebugParams has to fill the copy before DebugSyncParams can carry
 * frame values into it.
 */
#include "script/debugger.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "database/par_records.h"
#include "script/called_parts.h"
#include "script/code_layout.h"
#include "script/code_reader.h"
#include "script/compile_driver.h"
#include "script/compiler_state.h"
#include "script/interpreter.h"
#include "script/part_files.h"
#include "script/run_block.h"
#include "script/script_source.h"
#include "script/tokens.h"

namespace r = qzlreader;

namespace {

constexpr int16_t kFail = -1111;
constexpr int16_t kPictureType = 6;
// Raised in the run's feature flags when a script or a called part could not be followed, which
// tells the caller that the list may be incomplete.
constexpr uint32_t kFeatNamesFailed = 0x10000000u;
// Most names the deep collection follows: a library of parts calling each other ends there.
constexpr size_t kMaxDeepNames = 10000;

// Copies the bytes because names of varying length precede the values, so an offset need not be
// aligned for a direct 32-bit read.
int32_t LongAt(const char* p) {
  int32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The length-prefixed names of a handle.
std::vector<std::string> NamesOf(tb::Handle names) {
  // The bytes 2 'A' 'B' 1 'C' give "AB" and "C".
  std::vector<std::string> out;
  if (names == nullptr || *names == nullptr) return out;
  const int32_t size = GetHdlSize(names);
  for (int32_t at = 0; at < size;) {
    // Read as unsigned, so that lengths from 128 to 255 do not turn negative.
    const auto n = static_cast<uint8_t>((*names)[at]);
    // A length that runs past the end of the handle stops the walk; the names before it are kept.
    if (n > size - at - 1) break;
    out.emplace_back(*names + at + 1, n);
    at += 1 + n;
  }
  return out;
}

// Appends a 32-bit count and the names of a table to out.
bool AppendTable(tb::Handle out, tb::Handle names) {
  const std::vector<std::string> list = NamesOf(names);
  const int32_t count = static_cast<int32_t>(list.size());
  const int32_t at = GetHdlSize(out);
  const int32_t bytes = names != nullptr ? GetHdlSize(names) : 0;
  SetHdlSize(out, at + 4 + bytes);
  // The size is read back to learn whether the handle really grew. Only then is *out dereferenced,
  // since growing may have moved the block.
  if (GetHdlSize(out) != at + 4 + bytes) return false;
  std::memcpy(*out + at, &count, 4);
  if (bytes > 0) std::memcpy(*out + at + 4, *names, static_cast<size_t>(bytes));
  return true;
}

// The parameter list of a part, or 26 number parameters A to Z of 0 when it has none.
void PartParamsOrLetters(const QZLSource* part, tb::Handle* params, int32_t* length) {
  *params = nullptr;
  *length = 0;
  GetPartParams(part, params, length);
  if (*params != nullptr && *length > 0) return;
  if (*params != nullptr) DisposeHdl(*params);
  *params = nullptr;
  *length = 0;
  // The letters stand in so that a script using A to Z as parameters can still be compiled for its
  // names. A failed append ends the loop and leaves a shorter list.
  for (char c = 'A'; c <= 'Z'; ++c) {
    const char name[2] = {c, 0};
    if (AppendParRecord(params, nullptr, name, 4, 0, nullptr, nullptr) != 0) break;
  }
  *length = *params != nullptr ? GetHdlSize(*params) : 0;
}

void FreeHandle(tb::Handle* h) {
  if (*h != nullptr) DisposeHdl(*h);
  *h = nullptr;
}

// The running script's user variable named name: its cell, type and dimensions from the code's
// variable-name table. False when the code has no such table or name.
bool FindUserVariable(const char* name, int32_t* cell, int32_t* dim1, int32_t* dim2, int32_t* index) {
  // The table is an array of 32-bit offsets from the start of the code, each leading to a length
  // byte, the name and four 32-bit values, of which the last three are the cell and the two
  // dimensions. A null name matches the first entry.
  const r::CodeRec* c = r::GetCodeRec();
  if (c->hdl == nullptr || *c->hdl == nullptr || c->header.debugFlag != 1) return false;
  const char* code = *c->hdl;
  const int32_t used = c->length;
  const int32_t count = c->header.userVarCount, offset = c->header.varNameOffset;
  // Dividing the remaining bytes by 4 bounds the count without a product that could overflow.
  if (count < 0 || offset < kCodeHeaderSize || offset > used || count > (used - offset) / 4) return false;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t at = LongAt(code + offset + 4 * k);
    if (at < kCodeHeaderSize || at >= used) return false;
    const auto n = static_cast<uint8_t>(code[at]);
    // The name and its 16 bytes of values must lie inside the code; an entry that does not ends
    // the search.
    if (at + 1 + n + 16 > used) return false;
    if (name != nullptr && !EqualStrNoCase(std::string(code + at + 1, n).c_str(), name)) continue;
    if (index != nullptr) *index = k;
    if (cell != nullptr) *cell = LongAt(code + at + 1 + n + 4);
    if (dim1 != nullptr) *dim1 = LongAt(code + at + 1 + n + 8);
    if (dim2 != nullptr) *dim2 = LongAt(code + at + 1 + n + 12);
    return true;
  }
  return false;
}

// The frame cell of element (i, j) of a variable of dimensions d1, d2 (0 for a plain variable);
// nil outside its dimensions or the frame.
QZLValue* ElementCell(int32_t cell, int32_t d1, int32_t d2, int32_t i, int32_t j) {
  // Elements lie row by row with indexes from 1: in a 3 by 4 array, element (2, 3) is 1 * 4 + 2 =
  // 6 cells after the first. The sum is kept in 64 bits so that large dimensions cannot wrap
  // before the frame check. An array named without indexes has i = 0 and gives nil.
  int64_t c = cell;
  if (d1 > 0) {
    if (i < 1 || i > d1) return nullptr;
    if (d2 > 0) {
      if (j < 1 || j > d2) return nullptr;
      c += static_cast<int64_t>(i - 1) * d2 + (j - 1);
    } else {
      if (j != 0) return nullptr;
      c += i - 1;
    }
  } else if (i != 0 || j != 0) {
    return nullptr;
  }
  const QZLState* s = GetQZLState();
  if (s == nullptr || c < kFirstVarCell || s->varBase + c >= s->frameBottom) return nullptr;
  return ValueAt(static_cast<int32_t>(s->varBase + c));
}

}  // namespace

// A compile error takes precedence over a run error for the text and the location. When there is
// no error at all, the two locations are left untouched, so the caller must go by the result.
bool GetLastQZLError(int32_t* depth, QZLWhere* mainWhere, QZLWhere* where, char* text, int16_t* loadCode) {
  const CompileErrRec* ce = GetCompileError();
  const QZLErrRec* e = GetQZLErrRec();
  const bool runError = e != nullptr && e->code != 0;
  if (ce != nullptr && ce->code != 0) {
    const QZLWhere at{ce->source, ce->firstLine, ce->lastLine};
    if (depth != nullptr) *depth = 0;
    if (where != nullptr) *where = at;
    // If a run error is recorded as well, its main location is given, so the caller sees where the
    // main script stood and not just the script that failed to compile.
    if (mainWhere != nullptr) *mainWhere = runError ? e->mainWhere : at;
    if (text != nullptr) std::snprintf(text, kErrTextSize, "%s", ce->text);
    if (loadCode != nullptr) *loadCode = e != nullptr ? e->loadCode : 0;
    return true;
  }
  if (!runError) {
    if (depth != nullptr) *depth = 0;
    if (text != nullptr) text[0] = 0;
    if (loadCode != nullptr) *loadCode = 0;
    return false;
  }
  if (depth != nullptr) *depth = e->depth;
  if (where != nullptr) *where = e->where;
  if (mainWhere != nullptr) *mainWhere = e->mainWhere;
  if (text != nullptr) std::snprintf(text, kErrTextSize, "%s", e->text != nullptr ? e->text : "");
  if (loadCode != nullptr) *loadCode = e->loadCode;
  return true;
}

// Looks at the run error record alone; a compile error that GetLastQZLError would report does not
// show here unless that record has a code too.
int16_t GetLastQZLErrorId() {
  const QZLErrRec* e = GetQZLErrRec();
  return e != nullptr ? e->code : 0;
}

// The handle receives three tables in fixed order: macros of the 3D script, macros of the 2D
// script, then pictures. Each starts with its own 32-bit count, so an empty table still takes 4
// bytes and a reader can find the next one. On failure *out is nil.
int16_t CollectPartNames(const QZLSource* source, tb::Handle* out, bool store) {
  if (out == nullptr) return kFail;
  *out = nullptr;
  QZLSource part{};
  int16_t type = 0;
  if (source == nullptr || source->vRefNum == 0 || !ResolvePartSource(source, &part)) return -3;
  if (GetPartFileType(&part, &type) != 0 || type == kPictureType) return -3;
  tb::Handle params = nullptr;
  int32_t paramLen = 0;
  PartParamsOrLetters(&part, &params, &paramLen);
  tb::Handle macros3D = nullptr, macros2D = nullptr, pictures = nullptr;
  const void* list = params != nullptr ? *params : nullptr;
  int16_t r = CollectScriptNames(&part, kScript3D, list, paramLen, store, &macros3D, &pictures);
  // Pictures are asked for in the 3D pass only. A negative result from either pass skips building
  // the output, but the temporary handles are still released below.
  if (r >= 0) r = CollectScriptNames(&part, kScript2D, list, paramLen, store, &macros2D, nullptr);
  FreeHandle(&params);
  if (r >= 0) {
    *out = NewHdl(0);
    if (*out == nullptr || !AppendTable(*out, macros3D) || !AppendTable(*out, macros2D) ||
        !AppendTable(*out, pictures)) {
      FreeHandle(out);
      r = kFail;
    }
  }
  FreeHandle(&macros3D);
  FreeHandle(&macros2D);
  FreeHandle(&pictures);
  return r < 0 ? r : 0;
}

// Failures to resolve or compile a script are told through kFeatNamesFailed while the result stays
// 0; only a nil out or a failed append gives kFail. The flag words are reset first, so flags from
// an earlier run must be read before this call.
int16_t CollectMacrosDeep(const QZLSource* source, tb::Handle paramList, int32_t paramLen, int16_t kind, bool store,
                          tb::Handle* out) {
  if (out == nullptr) return kFail;
  *out = nullptr;
  ResetRunWords();
  QZLSource part{};
  if (source == nullptr || !ResolvePartSource(source, &part)) {
    SetRunFeatureFlag(kFeatNamesFailed);
    return 0;
  }
  std::unordered_set<std::string> seen;
  std::vector<std::string> order;
  // Each script is compiled once: the part's own, then each macro found, breadth first.
  std::vector<QZLSource> work{part};
  bool own = true;
  // The list grows while it is walked, hence the index in place of an iterator: push_back may move
  // the elements. The name limit is tested between scripts, so the last one can carry the list
  // beyond it.
  for (size_t next = 0; next < work.size() && order.size() < kMaxDeepNames; ++next, own = false) {
    tb::Handle params = nullptr;
    int32_t length = 0;
    // The caller's parameter list serves the first script only and remains the caller's: params
    // stays nil here, so the release below does not touch it.
    if (own && paramList != nullptr) {
      length = paramLen;
    } else {
      PartParamsOrLetters(&work[next], &params, &length);
    }
    const void* list = own && paramList != nullptr ? *paramList : (params != nullptr ? *params : nullptr);
    tb::Handle names = nullptr;
    const int16_t r = CollectScriptNames(&work[next], kind, list, length, store, &names, nullptr);
    FreeHandle(&params);
    if (r < 0) SetRunFeatureFlag(kFeatNamesFailed);
    for (const std::string& name : NamesOf(names)) {
      // Comparing upper-cased names keeps the first spelling and also ends cycles: when A calls B
      // and B calls A, each is queued once as a called macro.
      if (!seen.insert(Upper(name)).second) continue;
      order.push_back(name);
      QZLSource called{};
      // A macro whose part is not found stays in the list; only its own calls are missing, which
      // the flag records.
      if (FindPartSource(name.c_str(), &called)) work.push_back(called);
      else SetRunFeatureFlag(kFeatNamesFailed);
    }
    FreeHandle(&names);
  }
  for (const std::string& name : order) {
    if (!AppendPartName(out, name.c_str(), static_cast<uint8_t>(name.size() > 255 ? 255 : name.size()))) {
      FreeHandle(out);
      return kFail;
    }
  }
  return 0;
}

// Checks direct calls only, in the 3D script and then the 2D script, without regard to case. A
// script whose names cannot be collected counts as having no such call if it yields no names.
bool PartCallsMacro(const QZLSource* source, const char* name) {
  QZLSource part{};
  if (source == nullptr || name == nullptr || !ResolvePartSource(source, &part)) return false;
  tb::Handle params = nullptr;
  int32_t length = 0;
  PartParamsOrLetters(&part, &params, &length);
  const std::string wanted = Upper(name);
  bool found = false;
  for (int16_t kind : {kScript3D, kScript2D}) {
    tb::Handle names = nullptr;
    CollectScriptNames(&part, kind, params != nullptr ? *params : nullptr, length, false, &names, nullptr);
    for (const std::string& n : NamesOf(names)) found = found || Upper(n) == wanted;
    FreeHandle(&names);
    if (found) break;
  }
  FreeHandle(&params);
  return found;
}

// Answers true for a nil text and for a source that will not open, so false means the script was
// really examined.
bool ScriptHasContent(tb::Handle text, int16_t kind) {
  if (text == nullptr) return true;
  tb::Handle before = nullptr;
  int16_t beforeKind = 0;
  // The run source is shared state: it is saved here, replaced for the check and put back on both
  // the opened and the failed path.
  qzlsrc::GetRunSource(&before, &beforeKind);
  qzlsrc::SetRunSource(text, kind);
  QZLSource none{};
  int32_t length = 0;
  int16_t srcKind = 0;
  bool content = true;
  if (qzlsrc::OpenScriptSource(&none, &length, &srcKind) == 0) {
    // A result of 0 from ScriptHasText is the one that counts as content.
    content = ScriptHasText() == 0;
    qzlsrc::CloseScriptSource();
  }
  qzlsrc::SetRunSource(before, beforeKind);
  return content;
}

int16_t FlushBodyKeepState() {
  RunBlock* b = GetRunBlock();
  if (b == nullptr) return kFail;
  // The flush closes the body as it stands; the counters the script's item numbers use are cleared
  // meanwhile and, like the builder's record, given back afterwards.
  const BodyBuildState saved = b->build;
  const int32_t verts = b->vertCount, vects = b->vectCount, edges = b->edgeCount;
  b->vertCount = b->vectCount = b->edgeCount = 0;
  const int16_t r = ForceFlushBody();
  b->build = saved;
  b->vertCount = verts;
  b->vectCount = vects;
  b->edgeCount = edges;
  return r;
}

// Replaces the debugger's copy of the parameter list and keeps the caller's handle untouched. A
// nil handle or a length of 0 or less empties the copy; otherwise length must not exceed the bytes
// in params.
int16_t SetDebugParams(tb::Handle params, int32_t length) {
  QZLDebugState* d = GetQZLDebugState();
  if (d == nullptr) return kFail;
  if (d->paramCopy == nullptr && (d->paramCopy = NewHdl(0)) == nullptr) return kFail;
  const int32_t n = params != nullptr && *params != nullptr && length > 0 ? length : 0;
  SetHdlSize(d->paramCopy, n);
  if (GetHdlSize(d->paramCopy) != n) return kFail;
  if (n > 0) std::memcpy(*d->paramCopy, *params, static_cast<size_t>(n));
  return 0;
}

void DebugSyncParams() {
  QZLDebugState* d = GetQZLDebugState();
  const QZLState* s = GetQZLState();
  if (d == nullptr || s == nullptr || d->paramCopy == nullptr) return;
  int32_t length = GetHdlSize(d->paramCopy);
  // Parameter cells lie in a row from the first variable cell, in the order of the records in the
  // copy, so k serves as index for both. The first cell that is not a parameter (varKind 2) ends
  // the walk.
  for (int32_t k = 0; s->varBase + kFirstVarCell + k < s->frameBottom; ++k) {
    const QZLValue* v = ValueAt(s->varBase + kFirstVarCell + k);
    if (v == nullptr || v->varKind != 2) break;
    char text[256] = "";
    // A text cell holds the number of its string pool entry in value, so the text has to be
    // fetched from the pool before it can go into the record.
    const bool isText = v->type == kValString;
    if (isText) GetPoolString(static_cast<int32_t>(v->value), text);
    SetParValue(d->paramCopy, &length, k, nullptr, v->value, isText ? text : nullptr, true, nullptr);
  }
}

// Splits "AB[2][3]" into AB, 2 and 3, and gives 0 for an index that is absent. The name buffer
// needs 256 bytes and is written even when parsing fails later, while i and j are set on success
// only. Range is not checked here: "[-1]" parses and is left for ElementCell to turn down.
bool ParseVarRef(const char* ref, char* name, int32_t* i, int32_t* j) {
  if (ref == nullptr || name == nullptr) return false;
  int32_t index[2] = {0, 0};
  size_t p = 0;
  while (ref[p] == ' ') ++p;
  size_t n = 0;
  while (ref[p] != 0 && ref[p] != '[' && ref[p] != ' ' && n < 255) name[n++] = ref[p++];
  name[n] = 0;
  if (n == 0) return false;
  for (int k = 0; k < 2; ++k) {
    while (ref[p] == ' ') ++p;
    if (ref[p] != '[') break;
    char* end = nullptr;
    const long v = std::strtol(ref + p + 1, &end, 10);
    // Equal pointers mean that no digits followed the bracket.
    if (end == ref + p + 1 || v < INT32_MIN || v > INT32_MAX) return false;
    p = static_cast<size_t>(end - ref);
    while (ref[p] == ' ') ++p;
    if (ref[p] != ']') return false;
    ++p;
    index[k] = static_cast<int32_t>(v);
  }
  while (ref[p] == ' ') ++p;
  // Leftover characters refuse the reference; this also catches a third index and a name longer
  // than 255 characters.
  if (ref[p] != 0) return false;
  if (i != nullptr) *i = index[0];
  if (j != nullptr) *j = index[1];
  return true;
}

namespace {

// Where a variable reference leads: a letter variable's place, a parameter's record and frame cell,
// or a user variable's frame cell.
struct VarPlace {
  double* letter = nullptr;
  int32_t param = -1;        // offset of the record in the debugger's copy
  int32_t paramIndex = -1;   // its position
  QZLValue* cell = nullptr;  // the frame cell (parameter or user variable)
};

bool FindVarPlace(const char* ref, VarPlace* at) {
  char name[256];
  int32_t i = 0, j = 0;
  if (!ParseVarRef(ref, name, &i, &j)) return false;
  const QZLState* s = GetQZLState();
  if (s == nullptr) return false;
  // Letter variables are tried first, then parameters, then user variables, so an earlier kind
  // hides a later one of the same name.
  const int32_t letter = FindLetterVariable(name);
  if (letter >= 1) {
    if (i != 0 || j != 0 || s->letterVars == nullptr) return false;
    at->letter = &s->letterVars[letter - 1];
    return true;
  }
  const QZLDebugState* d = GetQZLDebugState();
  // Only a reference without indexes can match a parameter; with indexes the name is searched
  // among the user variables.
  if (d != nullptr && d->paramCopy != nullptr && i == 0 && j == 0) {
    int32_t k = -1;
    const int32_t off = FindParInListAt(d->paramCopy, name, &k);
    if (off >= 0) {
      at->param = off;
      at->paramIndex = k;
      const QZLValue* v = ValueAt(s->varBase + kFirstVarCell + k);
      // The frame may not hold this parameter. The cell then stays nil and the copy's record alone
      // stands for it, which still counts as found.
      if (v != nullptr && v->varKind == 2 && s->varBase + kFirstVarCell + k < s->frameBottom)
        at->cell = ValueAt(s->varBase + kFirstVarCell + k);
      return true;
    }
  }
  int32_t cell = 0, d1 = 0, d2 = 0;
  if (!FindUserVariable(name, &cell, &d1, &d2, nullptr)) return false;
  at->cell = ElementCell(cell, d1, d2, i, j);
  return at->cell != nullptr;
}

}  // namespace

// The frame cell is preferred because it holds the value the run is working with. Text needs a
// buffer of 256 bytes; the type is 12 for text and 4 for a number, and the output that does not
// apply becomes 0 or an empty string.
bool DebugGetVariable(const char* ref, double* number, char* text, void* lookup, int16_t* type) {
  (void)lookup;
  VarPlace at;
  if (!FindVarPlace(ref, &at)) return false;
  double v = 0;
  bool isText = false;
  char buffer[256] = "";
  if (at.letter != nullptr) {
    v = *at.letter;
  } else if (at.cell != nullptr) {
    isText = at.cell->type == kValString;
    if (isText) GetPoolString(static_cast<int32_t>(at.cell->value), buffer);
    else v = at.cell->value;
  } else {
    // Only a parameter can arrive here without a cell, since user variables are found only with
    // one, so the copy exists and at.param is a valid offset.
    const QZLDebugState* d = GetQZLDebugState();
    int16_t t = 0;
    if (!ReadParRecord(*d->paramCopy, GetHdlSize(d->paramCopy), at.param, &t, &v, nullptr, buffer)) return false;
    isText = t == kParString;
  }
  if (number != nullptr) *number = isText ? 0 : v;
  if (text != nullptr) std::snprintf(text, 256, "%s", isText ? buffer : "");
  if (type != nullptr) *type = isText ? 12 : 4;
  return true;
}

// Gives 1 for a letter variable, 2 for a parameter, 3 for a user variable and 0 when the reference
// leads nowhere.
int16_t DebugVariableKind(const char* ref) {
  VarPlace at;
  if (!FindVarPlace(ref, &at)) return 0;
  if (at.letter != nullptr) return 1;
  return at.param >= 0 ? 2 : 3;
}

// A non-nil text selects a string value and number is then not used for the cell. Letter variables
// hold plain doubles and refuse text.
bool DebugSetVariable(const char* ref, const char* text, double number, void* lookup) {
  (void)lookup;
  VarPlace at;
  if (!FindVarPlace(ref, &at)) return false;
  if (at.letter != nullptr) {
    if (text != nullptr) return false;
    *at.letter = number;
    return true;
  }
  QZLDebugState* d = GetQZLDebugState();
  // The copy is written before the frame cell, so a refused parameter value leaves the running
  // script unchanged.
  if (at.param >= 0) {
    int32_t length = GetHdlSize(d->paramCopy);
    if (SetParValue(d->paramCopy, &length, at.paramIndex, nullptr, number, text, true, nullptr) != 0) return false;
  }
  if (at.cell != nullptr) {
    if (text != nullptr) {
      // The cell stores a pool entry number, not the characters, so the text must be in the pool
      // first; entries count from 1.
      const int32_t cell = FindOrAddPoolString(text);
      if (cell < 1) return false;
      at.cell->type = kValString;
      at.cell->value = cell;
    } else {
      at.cell->type = kValNumber;
      at.cell->value = number;
    }
  }
  return true;
}

// Returns the names back to back, each ended by a zero byte, parameters first and then user
// variables. With no names the result is 0 and *out stays nil. Letter variables are not listed.
int16_t DebugListVariables(tb::Handle* out, int32_t* count) {
  if (out == nullptr) return kFail;
  *out = nullptr;
  std::string names;
  int32_t n = 0;
  const QZLDebugState* d = GetQZLDebugState();
  if (d != nullptr && d->paramCopy != nullptr) {
    const int32_t length = GetHdlSize(d->paramCopy);
    for (int32_t k = 0;; ++k) {
      const int32_t off = FindParAtPosition(*d->paramCopy, length, k);
      char name[256] = "";
      if (off < 0 || !ReadParRecord(*d->paramCopy, length, off, nullptr, nullptr, name, nullptr)) break;
      names.append(name);
      names.push_back('\0');
      ++n;
    }
  }
  const r::CodeRec* c = r::GetCodeRec();
  if (c->hdl != nullptr && *c->hdl != nullptr && c->header.debugFlag == 1) {
    const char* code = *c->hdl;
    const int32_t total = c->header.userVarCount, offset = c->header.varNameOffset;
    // User variable names exist only in code with debugFlag 1. The offset slot, the entry and the
    // name are each checked against the code length, and a bad one ends the list with what was
    // gathered so far.
    for (int32_t k = 0; offset >= kCodeHeaderSize && k < total && offset + 4 * (k + 1) <= c->length; ++k) {
      const int32_t at = LongAt(code + offset + 4 * k);
      if (at < kCodeHeaderSize || at >= c->length) break;
      const auto len = static_cast<uint8_t>(code[at]);
      if (at + 1 + len > c->length) break;
      names.append(code + at + 1, len);
      names.push_back('\0');
      ++n;
    }
  }
  if (count != nullptr) *count = n;
  if (names.empty()) return 0;
  *out = NewHdl(static_cast<int32_t>(names.size()));
  if (*out == nullptr) return kFail;
  std::memcpy(**out, names.data(), names.size());
  return 0;
}
