#include "dimensions/assoc_dims.h"

#include "database/record_store.h"
#include "database/selection.h"
#include "dimensions/dim_markers.h"

namespace {

AssocDimCalls gCalls;

constexpr int16_t kSetLinkFlag = 1219;

bool Flagged(int slot, int32_t ind) { return IsFlagSet(CurSelFlags().flags[slot], ind); }

template <typename T>
const T* RecAt(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<const T*>(GetElemRec(type, ind));
}

void SetLinkFlag(ElemTypeCode type, int32_t ind, bool on) {
  uint8_t v = on ? 1 : 0;
  switch (type) {
    case kDimElemType: SetDimElemField(ind, kSetLinkFlag, &v); break;
    case kLevDimType: SetLevDimField(ind, kSetLinkFlag, &v); break;
    case kRadDimType: SetRadDimField(ind, kSetLinkFlag, &v); break;
    case kAngDimType: SetAngDimField(ind, kSetLinkFlag, &v); break;
    default: break;
  }
}

int32_t Count(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }

// The three passes differ only in the flag each kind of dimension gets; a rule returns false in
// *write when the record is to be left as it is.
struct LinkRules {
  bool (*point)(int32_t ind, const DimElem& p);
  bool (*level)(int32_t ind, const LevDim& l, bool* write);
  bool (*radial)(int32_t ind, const RadDim& r);
  bool (*angular)(int32_t ind, const AngDim& a, bool* write);
  bool levelDeadToo;  // the level flag is written for records that are not live as well
};

void RunLinkPass(const LinkRules& rules) {
  for (int32_t i = 1, n = Count(kDimElemType); i <= n; ++i) {
    const auto* p = RecAt<DimElem>(kDimElemType, i);
    if (p->head.state > 0) SetLinkFlag(kDimElemType, i, rules.point(i, *p));
  }
  for (int32_t i = 1, n = Count(kLevDimType); i <= n; ++i) {
    const auto* l = RecAt<LevDim>(kLevDimType, i);
    if (l->head.state <= 0 && !rules.levelDeadToo) continue;
    bool write = true;
    const bool on = rules.level(i, *l, &write);
    if (write) SetLinkFlag(kLevDimType, i, on);
  }
  for (int32_t i = 1, n = Count(kRadDimType); i <= n; ++i) {
    const auto* r = RecAt<RadDim>(kRadDimType, i);
    if (r->head.state > 0) SetLinkFlag(kRadDimType, i, rules.radial(i, *r));
  }
  for (int32_t i = 1, n = Count(kAngDimType); i <= n; ++i) {
    const auto* a = RecAt<AngDim>(kAngDimType, i);
    if (a->head.state <= 0) continue;
    bool write = true;
    const bool on = rules.angular(i, *a, &write);
    if (write) SetLinkFlag(kAngDimType, i, on);
  }
}

// The slab a level dimension measures: whether it has one, and its selected flag.
bool HasSlab(const LevDim& l) { return l.ceil > 0; }
bool SlabSelected(const LevDim& l) { return Flagged(kSfCeil, l.ceil); }

bool AnyRefSelected(const AngDim& a) {
  for (const DimRef& r : a.refs) {
    if (IsRefElemSelected(&r)) return true;
  }
  return false;
}
bool AllRefsFree(const AngDim& a) {
  for (const DimRef& r : a.refs) {
    if (r.kind != 0) return false;
  }
  return true;
}

}  // namespace

ElemTypeCode DimRefTableType(uint8_t kind) {
  switch (kind) {
    case 1:
    case 2:
    case 3: return kWallType;
    case 5: return kWindType;
    case 8: return kDoorType;
    case 10: return kSymbType;
    case 11:
    case 12: return kCeilType;
    case 13: return kOldRoofType;
    case 15:
    case 16: return kNewRoofType;
    case 21:
    case 55:
    case 56: return kWall2Type;
    case 22:
    case 23: return kHatchType;
    case 25: return kLineType;
    case 27:
    case 28: return kArcType;
    case 29:
    case 30: return kCircType;
    case 32: return kHotType;
    case 39: return kLightType;
    case 44: return kSplineType;
    case 45: return kVirtSyType;
    case 52: return kColuType;
    default: return 0;
  }
}

bool IsRefElemSelected(const DimRef* ref) {
  if (ref == nullptr) return false;
  const ElemTypeCode type = DimRefTableType(ref->kind);
  if (type == 0 || !IsInElemTable(type, ref->index)) return false;
  return IsElemSelFlagged(type, ref->index);
}

bool IsDimPointSelected(int32_t point) {
  if (!IsInElemTable(kDimElemType, point)) return false;
  const auto* p = RecAt<DimElem>(kDimElemType, point);
  return Flagged(kSfDimElem, point) || Flagged(kSfDimElem2, point) ||
         (p->nextLink > 0 && Flagged(kSfDimElem2, p->nextLink)) || Flagged(kSfDim, p->dim);
}

bool NextDimElem(const DimElem** point) {
  if (point == nullptr || *point == nullptr) return false;
  const int32_t next = (*point)->nextLink;
  if (next <= 0 || !IsInElemTable(kDimElemType, next)) return false;
  *point = RecAt<DimElem>(kDimElemType, next);
  return true;
}

void UpdDimLinkFlags() {
  ++gCalls.linkFlags;
  static const LinkRules rules = {
      [](int32_t i, const DimElem& p) {
        return IsRefElemSelected(&p.ref) || (p.ref.kind == 0 && IsDimPointSelected(i));
      },
      [](int32_t i, const LevDim& l, bool*) { return HasSlab(l) ? SlabSelected(l) : Flagged(kSfLevDim, i); },
      [](int32_t, const RadDim& r) { return IsRefElemSelected(&r.ref); },
      [](int32_t i, const AngDim& a, bool*) {
        return AnyRefSelected(a) || (AllRefsFree(a) && Flagged(kSfAngDim, i));
      },
      false};
  RunLinkPass(rules);
}

void SetDimCopyFlags() {
  static const LinkRules rules = {
      [](int32_t i, const DimElem& p) {
        return IsDimPointSelected(i) && (IsRefElemSelected(&p.ref) || p.ref.kind == 0);
      },
      [](int32_t i, const LevDim& l, bool* write) {
        *write = Flagged(kSfLevDim, i);  // an unselected level dimension is left as it is
        return !HasSlab(l) || SlabSelected(l);
      },
      [](int32_t i, const RadDim& r) { return Flagged(kSfRadDim, i) && IsRefElemSelected(&r.ref); },
      [](int32_t i, const AngDim& a, bool* write) {
        *write = Flagged(kSfAngDim, i);
        for (const DimRef& r : a.refs) {
          if (r.kind != 0 && !IsRefElemSelected(&r)) return false;
        }
        return true;
      },
      false};
  RunLinkPass(rules);
}

void SetDimSelFlags() {
  static const LinkRules rules = {
      [](int32_t i, const DimElem&) { return IsDimPointSelected(i); },
      [](int32_t i, const LevDim&, bool*) { return Flagged(kSfLevDim, i); },
      [](int32_t i, const RadDim&) { return Flagged(kSfRadDim, i); },
      [](int32_t i, const AngDim&, bool*) { return Flagged(kSfAngDim, i); },
      true};
  RunLinkPass(rules);
}

void UpdAssocDims(int16_t, int16_t) { ++gCalls.assocDims; }

const AssocDimCalls& GetAssocDimCalls() { return gCalls; }
void ResetAssocDimCalls() { gCalls = AssocDimCalls{}; }
