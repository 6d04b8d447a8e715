#include "library/part_eval.h"

#include <cmath>
#include <cstring>

#include "base/memory_blocks.h"
#include "database/memo_handles.h"
#include "database/record_layouts.h"
#include "library/lib_par_list.h"
#include "library/script_globals.h"

namespace {

// The value field of the list's record at a position (A at 0, B at 1); -1 when there is none.
int32_t ValueOffset(tb::Handle list, int32_t position) {
  const int32_t at = FindParRecord(list, position);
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
  tb::Handle merged = MergeElemPars(records, elemPars);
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
