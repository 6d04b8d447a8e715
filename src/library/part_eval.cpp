/*
 * Prepares library parts for evaluation, either for a placed instance or on their own, and works
 * out their 2D boxes and nominal sizes. GetPartParList joins the part's records with an element's
 * memo, GetInstParList then writes the instance's sizes into A and B, and ExprList passes such a
 * list to the expression evaluator. A nominal size is a stored number or an expression, decided
 * separately for each value. The script globals are shared state, so the size functions save them
 * before filling them and put them back afterwards. The current instance, room category and report
 * mode also persist between calls.
 */
#include "library/part_eval.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "database/memo_handles.h"
#include "dialogs/error_alerts.h"
#include "database/record_layouts.h"
#include "database/heap_blocks.h"
#include "library/lib_par_list.h"
#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "library/room_sym2d.h"
#include "library/script_globals.h"
#include "plandraw/symbol_data.h"
#include "script/eval_expr.h"

namespace {

int16_t gCurKind = 0;
int32_t gCurElem = 0;
int16_t gCurRoomCategory = 0;

// The value field of the list's record at a position (A at 0, B at 1); -1 when there is none.
int32_t ValueOffset(tb::Handle list, int32_t position) {
  const int32_t at = FindParRecord(list, position);
  return at < 0 ? -1 : at + 8;
}

// A missing record reads as 0.0, and WriteValue skips one, so neither needs a check by its caller.
double ReadValue(tb::Handle list, int32_t position) {
  const int32_t at = ValueOffset(list, position);
  double v = 0.0;
  if (at >= 0) std::memcpy(&v, *list + at, sizeof v);
  return v;
}

void WriteValue(tb::Handle list, int32_t position, double v) {
  const int32_t at = ValueOffset(list, position);
  if (at >= 0) std::memcpy(*list + at, &v, sizeof v);
}

}  // namespace

// On true the caller owns the list and must dispose of it; on false the output is nil. The result
// is a separate handle, so writing values into it leaves the element's memo alone.
bool GetPartParList(int32_t libInd, int32_t memoInd, tb::Handle* listOut) {
  if (listOut == nullptr) return false;
  *listOut = nullptr;
  tb::Handle records = ReadPartParRecords(libInd, nullptr, nullptr);
  if (records == nullptr) return false;
  // Without A and B the list is no part's list.
  if (FindParRecord(records, 1) < 0) {
    DisposeHdl(records);
    return false;
  }
  if (memoInd <= 0) {
    *listOut = records;
    return true;
  }
  tb::Handle elemPars = nullptr;
  CopyMemoToHandle(memoInd, &elemPars);
  // The merge gives a new handle, so both inputs are released whether or not it succeeds.
  tb::Handle merged = MergeElemParList(records, elemPars);
  if (elemPars != nullptr) DisposeHdl(elemPars);
  DisposeHdl(records);
  if (merged == nullptr) return false;
  *listOut = merged;
  return true;
}

// Gives the part's list as this instance sees it. Openings put their width and height directly
// into A and B; the other kinds scale the part's own values.
bool GetInstParList(int32_t libInd, int16_t kind, const void* rec, tb::Handle* listOut, int32_t* slotOut,
                    int32_t* unIdOut, char* idText, bool fillGlobals, int16_t callerValue) {
  if (listOut == nullptr) return false;
  *listOut = nullptr;
  if (rec == nullptr) return false;
  double a = 0.0, b = 0.0;
  int32_t slot = 0, unId = 0, memo = 0;
  const char* id = nullptr;
  if (kind == 1 || kind == 2) {
    const auto* op = static_cast<const Wind*>(rec);
    memo = op->addPar;
    a = op->width;
    b = op->height;
    slot = op->binSlot;
    unId = op->head.unId;
    id = op->idText;
  } else if (kind == 3 || kind == 4 || kind == 6) {
    const auto* s = static_cast<const Symb*>(rec);
    memo = s->addPar;
    slot = s->binSlot;
    unId = s->head.unId;
    id = s->idText;
  } else {
    return false;
  }
  tb::Handle list = nullptr;
  if (!GetPartParList(libInd, memo, &list)) return false;
  if (kind >= 3) {
    // An object's sizes scale the part's own A and B (a mirrored object keeps its sizes positive).
    const auto* s = static_cast<const Symb*>(rec);
    // The part's value must be read before WriteValue replaces it. With A = 0.8 and sizeX = -1.5
    // the instance gets 0.8 * 1.5 = 1.2.
    a = ReadValue(list, 0) * std::fabs(s->sizeX);
    b = std::fabs(s->sizeY) * ReadValue(list, 1);
  }
  WriteValue(list, 0, a);
  WriteValue(list, 1, b);
  if (slotOut != nullptr) *slotOut = slot;
  if (unIdOut != nullptr) *unIdOut = unId;
  if (idText != nullptr) {
    // The caller's buffer must hold 16 bytes; the last one is overwritten with zero, so at most 15
    // characters arrive.
    std::memcpy(idText, id, 16);
    idText[15] = 0;
  }
  // Done only once the list is complete, so a call that fails leaves the globals as they were.
  if (fillGlobals) FillScriptGlobals(kind, libInd, rec, true, true, callerValue, false);
  *listOut = list;
  return true;
}

void SetCurLibInstance(int16_t kind, int32_t elemInd) {
  gCurKind = kind;
  // A negative index is stored as 0, so readers have a single value for no element.
  gCurElem = elemInd > 0 ? elemInd : 0;
}

void GetCurLibInstance(int16_t* kind, int32_t* elemInd) {
  if (kind != nullptr) *kind = gCurKind;
  if (elemInd != nullptr) *elemInd = gCurElem;
}

void SetCurRoomCategory(int16_t index) { gCurRoomCategory = index; }

// Both outputs are emptied first, so a false result still leaves valid strings.
bool GetRoomCategoryTexts(int16_t index, char* name, char* code) {
  if (name != nullptr) name[0] = 0;
  if (code != nullptr) code[0] = 0;
  if (index <= 0) return false;
  const char* rec = GetAttrRec(kAttrRoomCat, index);
  RoomCatRec cat{};
  if (rec == nullptr) return false;
  std::memcpy(&cat.head, rec, sizeof cat.head);
  // The code lies behind the head; a record too short for it has none.
  const auto length = static_cast<size_t>(cat.head.length > 0 ? cat.head.length : 0);
  // The record's own length decides whether the code may be read, since copying it from a shorter
  // record would run past its end. Without it catCode keeps its zeros and the code comes out
  // empty.
  if (length >= offsetof(RoomCatRec, catCode) + sizeof cat.catCode) {
    std::memcpy(cat.catCode, rec + offsetof(RoomCatRec, catCode), sizeof cat.catCode);
  }
  if (name != nullptr) {
    // Copies the whole field and then closes it in its last byte, so the buffers must be as large
    // as the record fields.
    std::memcpy(name, cat.head.name, sizeof cat.head.name);
    name[sizeof cat.head.name - 1] = 0;
  }
  if (code != nullptr) {
    std::memcpy(code, cat.catCode, sizeof cat.catCode);
    code[sizeof cat.catCode - 1] = 0;
  }
  return true;
}

bool GetCurRoomCategory(char* name, char* code) { return GetRoomCategoryTexts(gCurRoomCategory, name, code); }

// Mode 0 turns reports off, and modes 1 to 3 apply only while they are on, so a run started inside
// a silent one stays silent. Any other mode changes nothing, but the current one is still saved.
void SetRunReportMode(int16_t mode, int16_t* savedOut) {
  const int16_t current = GetReportMode();
  if (savedOut != nullptr) *savedOut = current;
  if (mode == 0) SetReportMode(kNoReports);
  else if (mode >= 1 && mode <= 3 && current != kNoReports) SetReportMode(mode);
}

// Sets the mode without conditions, so it also ends a silent run; it needs the value saved by the
// matching SetRunReportMode.
void RestoreRunReportMode(int16_t saved) { SetReportMode(saved); }

// ---- Boxes and nominal sizes ----

namespace {

constexpr int kNominalCount = 5;
constexpr int32_t kNominalTextMax = 255;

// Nominal sizes being evaluated: an expression that asks for sizes again gets none.
int16_t gSizesDepth = 0;

// The element kind whose records a part of the kind is placed as (0 for others).
int16_t ElemKindOfPart(int16_t libKind) {
  switch (libKind) {
    case kLibKindDoor: return 1;
    case kLibKindWindow: return 2;
    case kLibKindObject:
    case kLibKindMacro: return 3;
    case kLibKindLamp: return 4;
    case kLibKindRoomStamp: return 6;
    default: return 0;
  }
}

// The parameter list of a part in 1..count that is not missing and loads; nil otherwise. kindOut
// receives the part's element kind.
tb::Handle UsablePartParams(int32_t libInd, int16_t* kindOut) {
  *kindOut = 0;
  if (libInd <= 0 || libInd > CountLoadedLibParts()) return nullptr;
  // Loading first: a part whose file turns out unusable is marked missing by the load.
  LoadedLibPartInfo info{};
  if (LoadLibPartData(libInd) != 0 || !GetLoadedLibPart(libInd, &info) || (info.flags & kLibPartMissing) != 0) {
    return nullptr;
  }
  tb::Handle pard = LibPartParameters(libInd);
  // ReadNominals copies the full header without testing the size, so a shorter list must be turned
  // away here. The returned handle is the part's own and is not disposed of by the callers.
  if (pard == nullptr || *pard == nullptr || GetHdlSize(pard) < kParListHeaderSize) return nullptr;
  *kindOut = ElemKindOfPart(info.kind);
  return pard;
}

// The nominal floats and the texts of the expression block. The texts are those that lie whole
// (terminated) inside the block, in order; present is -1 when the list has no block.
struct Nominals {
  double values[kNominalCount] = {};
  std::string texts[kNominalCount];
  int present = -1;
};

// Values and texts share one index: 0 is nominal0, and 1 to 4 are the four entries of nominal. A
// block of 5 bytes holding an empty text and then "A*2" gives present = 2, with texts[0] empty and
// texts[1] set.
Nominals ReadNominals(tb::Handle pard) {
  Nominals n;
  ParListHeader header{};
  std::memcpy(&header, *pard, sizeof header);
  n.values[0] = header.nominal0;
  for (int i = 0; i < 4; ++i) n.values[i + 1] = header.nominal[i];
  const int32_t size = GetHdlSize(pard);
  if (header.nomTextLength <= 0 || header.nomTextOffset <= 0) return n;
  // The block lies inside the list (a loaded list is checked so; kept for lists of other sources).
  if (header.nomTextOffset > size || header.nomTextLength > size - header.nomTextOffset) return n;
  n.present = 0;
  const char* block = *pard + header.nomTextOffset;
  int32_t at = 0;
  while (n.present < kNominalCount && at < header.nomTextLength) {
    const size_t len = strnlen(block + at, static_cast<size_t>(header.nomTextLength - at));
    if (len == static_cast<size_t>(header.nomTextLength - at)) break;  // not terminated inside the block
    n.texts[n.present++].assign(block + at, len);
    at += static_cast<int32_t>(len) + 1;
  }
  return n;
}

// The list the expressions are evaluated over: the instance's (without filling the globals) or the
// part's own.
tb::Handle ExprList(int32_t libInd, int16_t kind, const void* rec) {
  // The result belongs to the caller, with or without an instance. The globals are left alone here
  // so that the caller can save them first.
  tb::Handle list = nullptr;
  if (rec != nullptr) {
    if (!GetInstParList(libInd, kind, rec, &list, nullptr, nullptr, nullptr, false, 2)) list = nullptr;
  } else if (!GetPartParList(libInd, 0, &list)) {
    list = nullptr;
  }
  return list;
}

// Looks only for the characters, not for whole names; one hit is enough to have the globals filled
// before evaluation.
bool NamesGlobals(const std::string& text) { return text.find_first_of("_~") != std::string::npos; }

}  // namespace

bool GetSym2DBox(tb::Handle sym2D, Box* boxOut) {
  if (boxOut != nullptr) *boxOut = Box{0.0, 0.0, 0.0, 0.0};
  if (sym2D == nullptr || *sym2D == nullptr || GetHdlSize(sym2D) < kSym2DHeaderSize) return false;
  Sym2DHeader head{};
  std::memcpy(&head, *sym2D, sizeof head);
  // The box is taken only from a header of the known length, as its fields could lie elsewhere in
  // another.
  if (head.headerLength != kSym2DHeaderSize) return false;
  if (boxOut != nullptr) *boxOut = Box{head.box[0], head.box[1], head.box[2], head.box[3]};
  return true;
}

bool GetLibPart2DBox(int32_t libInd, int32_t ind, const void* rec, int16_t kind, Box* boxOut) {
  (void)ind;
  Box box{0.0, 0.0, 0.0, 0.0};
  if (boxOut != nullptr) *boxOut = box;
  bool found = false;
  if (kind == 5) {
    // A virtual symbol draws the image kept with the element.
    tb::Handle image = nullptr;
    // The image is a handle made for this call, so it is released after its box is read; the
    // part's symbol data below is not.
    if (rec != nullptr && GetSymbImMemo(static_cast<const Symb*>(rec)->symbImage, &image) && image != nullptr) {
      found = GetSym2DBox(image, &box);
      DisposeHdl(image);
    }
  } else if (kind >= 1 && kind <= 6) {
    LoadedLibPartInfo info{};
    const bool loads = libInd > 0 && LoadLibPartData(libInd) == 0 && GetLoadedLibPart(libInd, &info);
    // Tested before the general case because a part can load and still be marked missing, and such
    // a room must take the other path.
    if (kind == 6 && (!loads || (info.flags & kLibPartMissing) != 0)) {
      // A room without its stamp part carries the program's own stamp.
      const auto* room = static_cast<const Room*>(rec);
      if (room != nullptr) found = GetSym2DBox(GetRoomSym2D(room, nullptr, kRoomStampFull, false), &box);
    } else if (loads) {
      found = GetSym2DBox(LibPartSymbolData(libInd), &box);
    }
  }
  if (found && boxOut != nullptr) *boxOut = box;
  return found;
}

bool GetLibPartDef2DBox(int32_t libInd, Box* boxOut) {
  if (boxOut != nullptr) *boxOut = Box{0.0, 0.0, 0.0, 0.0};
  if (libInd < 1 || libInd > CountLoadedLibParts() || LoadLibPartData(libInd) != 0) return false;
  return GetSym2DBox(LibPartSymbolData(libInd), boxOut);
}

// Returns the stored number if the first text is absent or empty and evaluates the text otherwise.
// A list that cannot be had or an expression that fails gives 0.
void GetLibPartHdrValue(int32_t libInd, const void* rec, double* out) {
  if (out == nullptr) return;
  *out = 0.0;
  int16_t kind = 0;
  tb::Handle pard = UsablePartParams(libInd, &kind);
  if (pard == nullptr) return;
  const Nominals n = ReadNominals(pard);
  if (n.present < 1 || n.texts[0].empty()) {
    *out = n.values[0];
    return;
  }
  tb::Handle list = ExprList(libInd, kind, rec);
  if (list == nullptr) return;
  double saved[kScriptGlobalCount];
  const bool withGlobals = NamesGlobals(n.texts[0]);
  if (withGlobals) {
    // Saved before the fill and copied back after the evaluation under the same condition; the
    // array holds nothing valid otherwise. This lets a size be asked for while a script is using
    // the globals.
    std::memcpy(saved, ScriptGlobals(), sizeof saved);
    FillScriptGlobals(kind, libInd, rec, false, false, 2, false);
  }
  double v = 0.0;
  if (EvalExprHandle(n.texts[0].c_str(), ScriptGlobals(), list, &v) != 0) v = 0.0;
  if (withGlobals) std::memcpy(ScriptGlobals(), saved, sizeof saved);
  DisposeHdl(list);
  *out = v;
}

void GetLibPartSizes(int32_t libInd, const void* rec, double* a, double* b, double* c, double* d) {
  double* outs[4] = {a, b, c, d};
  for (double* o : outs) {
    if (o != nullptr) *o = 0.0;
  }
  int16_t kind = 0;
  tb::Handle pard = UsablePartParams(libInd, &kind);
  if (pard == nullptr) return;
  const Nominals n = ReadNominals(pard);
  bool evaluate[4] = {};
  bool any = false, withGlobals = false;
  for (int i = 0; i < 4; ++i) {
    if (outs[i] == nullptr) continue;
    const int value = i + 1;
    // Without a block each value is its stored number; with one, only an empty text selects it.
    // With three texts, where texts[1] is "A" and texts[2] is empty, a is evaluated, b is
    // nominal[1], and c and d stay 0.
    if (n.present < 0 || (value < n.present && n.texts[value].empty())) {
      *outs[i] = n.values[value];
    } else if (value < n.present) {
      evaluate[i] = true;
      any = true;
      withGlobals = withGlobals || NamesGlobals(n.texts[value]);
    }
    // A value whose text lies beyond the block stays 0.
  }
  // A nested call still returns its stored numbers, written above, but its expressions stay 0.
  // This stops a size expression that asks for sizes from recursing without end.
  if (!any || gSizesDepth > 0) return;
  tb::Handle list = ExprList(libInd, kind, rec);
  if (list == nullptr) return;
  ++gSizesDepth;
  double saved[kScriptGlobalCount];
  // One save and one fill serve all the expressions of this call, so they all see the same
  // globals.
  if (withGlobals) {
    std::memcpy(saved, ScriptGlobals(), sizeof saved);
    FillScriptGlobals(kind, libInd, rec, true, true, 2, false);
  }
  for (int i = 0; i < 4; ++i) {
    if (!evaluate[i]) continue;
    double v = 0.0;
    if (EvalExprHandle(n.texts[i + 1].c_str(), ScriptGlobals(), list, &v) != 0) v = 0.0;
    *outs[i] = v;
  }
  if (withGlobals) std::memcpy(ScriptGlobals(), saved, sizeof saved);
  // No return may be added between the increment and this line, or later calls would get no
  // evaluated sizes.
  --gSizesDepth;
  DisposeHdl(list);
}

// Evaluates nothing: it gives either the number or the expression, and the other output stays 0 or
// empty. A non-empty text therefore tells the caller that the size is an expression.
bool GetLibPartNominalDef(int16_t which, int32_t libInd, double* out, char* text) {
  if (out != nullptr) *out = 0.0;
  if (text != nullptr) text[0] = 0;
  if (which < 0 || which >= kNominalCount) return false;
  int16_t kind = 0;
  tb::Handle pard = UsablePartParams(libInd, &kind);
  if (pard == nullptr) return false;
  const Nominals n = ReadNominals(pard);
  if (n.present < 0 || (which < n.present && n.texts[which].empty())) {
    if (out != nullptr) *out = n.values[which];
  } else if (which < n.present && text != nullptr) {
    // Longer expressions are cut to 255 characters, so the text buffer needs 256 bytes.
    const size_t len = std::min(n.texts[which].size(), static_cast<size_t>(kNominalTextMax));
    std::memcpy(text, n.texts[which].data(), len);
    text[len] = 0;
  }
  return true;
}
