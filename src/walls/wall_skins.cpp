#include "walls/wall_skins.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "geom/wall_geometry.h"
#include "plandraw/draw_target.h"
#include "walls/wall_geom_work.h"

namespace {

// The composite's total thickness, or a negative value when the record cannot hold it.
double CompositeTotal(const char* composite, int32_t length) {
  if (length < static_cast<int32_t>(sizeof(CompositeRec))) return -1.0;
  float t;
  std::memcpy(&t, composite + offsetof(CompositeRec, totalThick), sizeof t);
  return std::isfinite(t) ? t : -1.0;
}

// The first variation of a composite, when the record is long enough for it and its skin count is
// one the variation can hold.
bool FirstVariation(const char* composite, int32_t length, CompVariation* out) {
  if (length < static_cast<int32_t>(sizeof(CompositeRec) + sizeof(CompVariation))) return false;
  int16_t nVar;
  std::memcpy(&nVar, composite + offsetof(CompositeRec, nVariation), sizeof nVar);
  if (nVar < 1) return false;
  std::memcpy(out, composite + sizeof(CompositeRec), sizeof *out);
  return out->nSkins >= 0 && out->nSkins <= kMaxSkins;
}

void OneSkin(const Wall* wall, int16_t fill, SkinList* out) {
  WallSkin& s = out->skins[0];
  s = WallSkin{};
  s.fillInd = fill;
  s.fillPen = s.linePen = wall->fillPen;
  s.contourPen = wall->contourPen();
  s.skinNo = 1;
  s.thickness = s.endPos = wall->thick;
  out->count = 1;
}

// Width of a pen in millimetres; false when the pen has no record.
bool PenWidth(int16_t pen, float* width) {
  const char* rec = GetAttrRec(kAttrPen, pen);
  if (rec == nullptr) return false;
  std::memcpy(width, rec + offsetof(PenRec, width), sizeof *width);
  return true;
}

}  // namespace

void SetSkinEndPos(SkinList* list, double total) {
  double run = 0.0;
  for (int16_t i = 0; i < list->count; ++i) {
    run += list->skins[i].thickness;
    list->skins[i].endPos = i == list->count - 1 ? total : run;
  }
}

bool ReadCompositeVariation(int16_t comp, CompVariation* out) {
  tb::Ptr copy = nullptr;
  if (comp <= 0 || GetAttr(kAttrComposite, comp, &copy) != 0 || copy == nullptr) {
    if (copy != nullptr) DisposeBlock(copy);
    return false;
  }
  AttrRecHeader head;
  std::memcpy(&head, copy, sizeof head);
  const bool ok = FirstVariation(copy, head.length, out) && out->nSkins >= 1;
  DisposeBlock(copy);
  return ok;
}

void ReverseSkins(SkinList* list) {
  const int16_t n = list->count;
  for (int16_t i = 0; i < n / 2; ++i) {
    WallSkin& a = list->skins[i];
    WallSkin& b = list->skins[n - 1 - i];
    const int16_t noA = a.skinNo, noB = b.skinNo;
    const WallSkin t = a;
    a = b;
    b = t;
    a.skinNo = noA;
    b.skinNo = noB;
  }
  for (int16_t i = 0; i < n; ++i) {
    int16_t& f = list->skins[i].lineFlags;
    const int16_t ends = f & (kSkinLineAtStart | kSkinLineAtEnd);
    if (ends == kSkinLineAtStart || ends == kSkinLineAtEnd) f = static_cast<int16_t>((f & ~3) | (ends ^ 3));
  }
}

namespace {

// The skins of the composite record; thin skins merged only with mergeThin.
void SkinsOfComposite(const Wall* wall, const char* composite, int32_t length, SkinList* out, bool mergeThin) {
  out->ownPens = wall->compPens;
  out->count = 0;
  CompVariation var;
  if (!FirstVariation(composite, length, &var)) return;

  bool samePens = true;
  for (int16_t i = 0; i < var.nSkins && out->count < kMaxWallSkins; ++i) {
    const SkinSlot& slot = var.skins[i];
    if (slot.fillID <= 0 || !(slot.fillThick > 0.0f)) continue;
    WallSkin& s = out->skins[out->count];
    s = WallSkin{};
    s.fillInd = slot.fillID;
    s.fillPen = slot.fillPen;
    s.linePen = s.contourPen = slot.framePen;
    s.skinFlags = static_cast<int16_t>(slot.flagBits);
    s.thickness = slot.fillThick;
    s.skinNo = static_cast<int16_t>(i + 1);
    if (s.linePen != out->skins[0].linePen) samePens = false;
    ++out->count;
  }
  if (out->ownPens != 0 && samePens) out->ownPens = 0;

  // Skins thinner than two pixels are not drawn apart: a run of them becomes one skin. The model
  // conversion draws nothing: its skins do not depend on the window's scale.
  if (mergeThin) {
    const double minThick = 2.0 * WinScaleX();
    int16_t i = 0;
    while (i < out->count) {
      WallSkin& s = out->skins[i];
      if (s.thickness < minThick) {
        if (i > 0 && out->skins[i - 1].fillInd == kUnreadableSkinFill) {
          out->skins[i - 1].thickness += s.thickness;
          for (int16_t k = i; k + 1 < out->count; ++k) out->skins[k] = out->skins[k + 1];
          --out->count;
          continue;
        }
        s.fillInd = kUnreadableSkinFill;
      }
      ++i;
    }
  }

  if (out->ownPens != 0) {
    float prev = 0.0f;
    bool havePrev = false;
    for (int16_t i = 0; i < out->count; ++i) {
      float width;
      if (!PenWidth(out->skins[i].linePen, &width)) {
        if (i == 0) out->skins[0].lineFlags |= kSkinLineAtStart;
        continue;
      }
      if (i == 0 || !havePrev || width >= prev) out->skins[i].lineFlags |= kSkinLineAtStart;
      else out->skins[i - 1].lineFlags |= kSkinLineAtEnd;
      prev = width;
      havePrev = true;
    }
    if (out->count > 0) out->skins[out->count - 1].lineFlags |= kSkinLineAtEnd;
  } else {
    for (int16_t i = 0; i < out->count; ++i) {
      WallSkin& s = out->skins[i];
      if (wall->compPens == 0) {
        s.fillPen = s.linePen = wall->fillPen;
        s.contourPen = wall->contourPen();
      }
      s.lineFlags = kSkinLineAtStart;
    }
    if (out->count > 0) out->skins[out->count - 1].lineFlags = kSkinLineAtStart | kSkinLineAtEnd;
  }
}

// Whether thin skins are merged for the current drawing: not while plotting, exporting or building
// the model, whose skins do not depend on a window's scale.
bool MergesThinSkins() {
  const uint8_t target = gDrawTarget();
  return gPlotPass() == 0 && target != kTargetExport && target != kTargetPagemonde && target != kTargetNone &&
         target != kTargetModelPrims;
}

int16_t BuildSkins(int32_t wallInd, Wall* wall, SkinList* out, bool reverseFlag, bool mergeThin) {
  *out = SkinList{};
  // A wall without a fill index is drawn as filled with fill 0 (nothing to read).
  if (wall->fillInd >= 0) {
    OneSkin(wall, wall->fillInd, out);
    return out->count;
  }
  tb::Ptr copy = nullptr;
  if (GetAttr(kAttrComposite, static_cast<int16_t>(-wall->fillInd), &copy) != 0 || copy == nullptr) {
    if (copy != nullptr) DisposeBlock(copy);
    OneSkin(wall, kUnreadableSkinFill, out);
    return out->count;
  }
  AttrRecHeader head;
  std::memcpy(&head, copy, sizeof head);
  const double total = CompositeTotal(copy, head.length);
  // The stored thickness is a float: only a real difference, not the float's rounding, counts.
  if (total > 0.0 && std::fabs(total - wall->thick) > 1e-6 * (1.0 + std::fabs(total)) && wallInd > 0 &&
      wallInd <= GetElemCount(kWallType, nullptr, false)) {
    Wall stored;
    std::memcpy(&stored, GetWallRec(wallInd), sizeof stored);
    stored.thick = total;
    UpdElemCheckSum(&stored, false);
    std::memcpy(GetWallRec(wallInd), &stored, sizeof stored);
    wall->thick = total;
    WallGeomWork& w = WallGeom();
    if (w.wallInd == wallInd) {
      w.work.thick = total;
      CalcBandCorners(&w.begPt, &w.endPt, &w.faceABeg, &w.faceAEnd, &w.faceBBeg, &w.faceBEnd, w.work.offset,
                      total, w.arcAng);
    }
  }
  SkinsOfComposite(wall, copy, head.length, out, mergeThin);
  DisposeBlock(copy);
  if (out->count == 0) {
    OneSkin(wall, kUnreadableSkinFill, out);
    return out->count;
  }
  const bool refFirst = wall->skinOrder == 1 || wall->skinOrder == 3;
  if ((!refFirst && reverseFlag) || (refFirst && !reverseFlag)) ReverseSkins(out);
  SetSkinEndPos(out, wall->thick);
  return out->count;
}

}  // namespace

void SkinsFromComposite(const Wall* wall, const char* composite, int32_t length, SkinList* out) {
  SkinsOfComposite(wall, composite, length, out, MergesThinSkins());
}

int16_t BuildWallSkins(int32_t wallInd, Wall* wall, SkinList* out, bool reverseFlag) {
  return BuildSkins(wallInd, wall, out, reverseFlag, MergesThinSkins());
}

int16_t BuildModelWallSkins(Wall* wall, SkinList* out) { return BuildSkins(0, wall, out, true, false); }
