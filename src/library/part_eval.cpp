#include "library/part_eval.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "database/memo_handles.h"
#include "database/record_layouts.h"
#include "library/lib_par_list.h"
#include "library/script_globals.h"

namespace {

int16_t gCurKind = 0;
int32_t gCurElem = 0;
int16_t gCurRoomCategory = 0;

// The value field of the list's record at a position (A at 0, B at 1); -1 when there is none.
int32_t ValueOffset(tb::Handle list, int32_t position) {
  const int32_t at = FindParAtPosition(list, position);
  return at < 0 ? -1 : at + 8;
}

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

bool GetPartParList(int32_t libInd, int32_t memoInd, tb::Handle* listOut) {
  if (listOut == nullptr) return false;
  *listOut = nullptr;
  tb::Handle records = ReadPartParRecords(libInd, nullptr, nullptr);
  if (records == nullptr) return false;
  // Without A and B the list is no part's list.
  if (FindParAtPosition(records, 1) < 0) {
    DisposeHdl(records);
    return false;
  }
  if (memoInd <= 0) {
    *listOut = records;
    return true;
  }
  tb::Handle elemPars = nullptr;
  CopyMemoToHandle(memoInd, &elemPars);
  tb::Handle merged = MergeElemParList(records, elemPars);
  if (elemPars != nullptr) DisposeHdl(elemPars);
  DisposeHdl(records);
  if (merged == nullptr) return false;
  *listOut = merged;
  return true;
}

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
    slot = op->cacheKey;
    unId = op->head.unId;
    id = op->idText;
  } else if (kind == 3 || kind == 4 || kind == 6) {
    const auto* s = static_cast<const Symb*>(rec);
    memo = s->addPar;
    slot = s->cacheKey;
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
    a = ReadValue(list, 0) * std::fabs(s->sizeX);
    b = std::fabs(s->sizeY) * ReadValue(list, 1);
  }
  WriteValue(list, 0, a);
  WriteValue(list, 1, b);
  if (slotOut != nullptr) *slotOut = slot;
  if (unIdOut != nullptr) *unIdOut = unId;
  if (idText != nullptr) {
    std::memcpy(idText, id, 16);
    idText[15] = 0;
  }
  if (fillGlobals) FillScriptGlobals(kind, libInd, rec, true, true, callerValue, false);
  *listOut = list;
  return true;
}

void SetCurLibInstance(int16_t kind, int32_t elemInd) {
  gCurKind = kind;
  gCurElem = elemInd > 0 ? elemInd : 0;
}

void GetCurLibInstance(int16_t* kind, int32_t* elemInd) {
  if (kind != nullptr) *kind = gCurKind;
  if (elemInd != nullptr) *elemInd = gCurElem;
}

void SetCurRoomCategory(int16_t index) { gCurRoomCategory = index; }

bool GetCurRoomCategory(char* name, char* code) {
  if (name != nullptr) name[0] = 0;
  if (code != nullptr) code[0] = 0;
  if (gCurRoomCategory <= 0) return false;
  const char* rec = GetAttrRec(kAttrRoomCat, gCurRoomCategory);
  RoomCatRec cat{};
  if (rec == nullptr) return false;
  std::memcpy(&cat.head, rec, sizeof cat.head);
  // The code lies behind the head; a record too short for it has none.
  const auto length = static_cast<size_t>(cat.head.length > 0 ? cat.head.length : 0);
  if (length >= offsetof(RoomCatRec, catCode) + sizeof cat.catCode) {
    std::memcpy(cat.catCode, rec + offsetof(RoomCatRec, catCode), sizeof cat.catCode);
  }
  if (name != nullptr) {
    std::memcpy(name, cat.head.name, sizeof cat.head.name);
    name[sizeof cat.head.name - 1] = 0;
  }
  if (code != nullptr) {
    std::memcpy(code, cat.catCode, sizeof cat.catCode);
    code[sizeof cat.catCode - 1] = 0;
  }
  return true;
}
