/*
 * Turns the 16-bit colours and hundredfold factors of stored materials into the floating-point
 * values of a RenderMat, either from a definition or from a model material. Both conversions clear
 * the result first and stop early for type 7, so whatever they have not reached is zero. The other
 * functions read plain colours, append a ramp of shades to a list and look for hatched fills among
 * the model materials.
 */
#include "M/store/render_mats.h"

#include <cmath>
#include <cstring>

#include "M/store/attr_bridge.h"
#include "M/store/model_lists.h"
#include "M/store/model_materials.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"

namespace m3d {

namespace {

constexpr float kColourScale = 65535.0f;
constexpr int32_t kRampShades = 15;

// The fill record a model material's fill names: a UFIL entry's data, or a fill attribute's copy.
bool FillIsHatched(int16_t fill) {
  tb::Ptr block = nullptr;
  int32_t length = 0;
  if (fill < 0) {
    // A negative fill is a UFIL entry stored with its sign turned, so -3 reads entry 3; a positive
    // fill is an attribute index. Either way the block has to be freed here, after its flags are
    // read.
    if (GetUFILData(static_cast<int16_t>(-fill), &block, &length) != 0) return false;
  } else if (fill > 0) {
    GetFillAttr(fill, &block, &length);
  }
  if (block == nullptr) return false;
  bool hatched = false, plain = false;
  FillKindFlags(block, &hatched, &plain);
  DisposeBlock(block);
  return hatched;
}

void Fill3(float* to, float a, float b, float c) {
  to[0] = a;
  to[1] = b;
  to[2] = c;
}

}  // namespace

void RenderMatFromDef(const MatDef& def, const float* light, const float* ambient, RenderMat* out) {
  *out = RenderMat{};
  out->fill = def.ifill;
  for (int k = 0; k < 3; ++k) out->colour[k] = def.surfaceRGB[k] / kColourScale;
  // Leaving before the loop keeps the colour free of the light factor and the other values at
  // zero.
  if (def.mtype == 7) {
    out->flags = kRenderType7;
    return;
  }
  for (int k = 0; k < 3; ++k) {
    const float l = light != nullptr ? light[k] : 1.0f;
    out->colour[k] *= l;
    // Starts from the definition's own surface colour, not from the lit one above: ambientPc 50 on
    // a full component gives 0.5 whatever the light is.
    out->ambient[k] = def.ambientPc * (def.surfaceRGB[k] / (kColourScale * 100.0f));
    if (ambient != nullptr) out->ambient[k] *= ambient[k];
    out->specular[k] = def.specularRGB[k] / kColourScale * l;
    out->emission[k] = def.emissionRGB[k] / kColourScale;
  }
  out->kd = def.diffusePc / 100.0f;
  out->ks = def.specularPc / 100.0f;
  out->kt = def.transpPc / 100.0f;
  out->shine = def.shine / 100.0f;
  out->transpAtten = def.transpAtt / 100.0f;
  out->emissionAtten = def.emissionAtt / 100.0f;
  TexOfMatDef(def, &out->texture, &out->texCos, &out->texSin);
}

void RenderMatFromUMat(int16_t index, RenderMat* out) {
  *out = RenderMat{};
  const UmatRec* p = GetUMAT(nullptr, index);
  if (p == nullptr) return;
  const UmatRec r = *p;
  out->fill = r.fill;
  Fill3(out->colour, r.red / kColourScale, r.green / kColourScale, r.blue / kColourScale);
  if (r.mtype == 7) {
    out->flags = kRenderType7;
    return;
  }
  for (int k = 0; k < 3; ++k) out->ambient[k] = r.ka * out->colour[k] / 100.0f;
  out->kd = r.kd / 100.0f;
  out->ks = r.ks / 100.0f;
  out->kt = r.kt / 100.0f;
  out->shine = r.shine / 100.0f;
  out->transpAtten = r.transpAtten / 100.0f;
  Fill3(out->specular, r.specRed / kColourScale, r.specGreen / kColourScale, r.specBlue / kColourScale);
  Fill3(out->emission, r.emisRed / kColourScale, r.emisGreen / kColourScale, r.emisBlue / kColourScale);
  out->emissionAtten = r.emisAtten / 100.0f;
  out->texture = r.rtxt;
  out->texCos = r.texCos;
  out->texSin = r.texSin;
  if (r.emisRed != 0 || r.emisGreen != 0 || r.emisBlue != 0) out->flags |= kRenderEmits;
  // kt is a fraction by now, so a stored 10 does not set the flag and 11 does.
  if (out->kt > 0.1f) out->flags |= kRenderTransparent;
}

void GetUMatColor(int16_t index, uint16_t colour[3]) {
  const UmatRec* r = GetUMAT(nullptr, index);
  colour[0] = r != nullptr ? r->red : 0;
  colour[1] = r != nullptr ? r->green : 0;
  colour[2] = r != nullptr ? r->blue : 0;
}

int16_t GetMatColorByName(const char* name, float rgb[3]) {
  Fill3(rgb, 0.0f, 0.0f, 0.0f);
  const int16_t index = FindMatByName(name);
  MatDef def{};
  if (index < 1 || GetMatAttr(index, &def) != 0) return kFail;
  for (int k = 0; k < 3; ++k) rgb[k] = def.surfaceRGB[k] / kColourScale;
  return 0;
}

int16_t BuildShadeRamp(const uint16_t colour[3], DynArr* list) {
  if (list == nullptr || list->elemSize != 8) return kFail;
  double base[3], value[3];
  for (int k = 0; k < 3; ++k) {
    const double c = colour[k];
    // Splits the component into a first shade and a rise: 30000 gives base 10000 and a first shade
    // of 20000, while 8000 would give a negative base and so takes 4000 for both.
    base[k] = (c - 10000.0) / 2.0;
    if (base[k] <= 0.0) base[k] = c / 2.0;
    value[k] = std::trunc(c - base[k]);
  }
  // The steps are made smaller while the brightest shade would pass white in every component.
  double f = 0.25;
  auto top = [&](int k) { return value[k] + base[k] + f * 65535.0; };
  while (top(0) > 65535.0 && top(1) > 65535.0 && top(2) > 65535.0 && f > 0.00001) f = f * 2.0 / 3.0;
  double step[3];
  // Fifteen shades have fourteen steps between them; for 30000 with f at 0.25 the step is about
  // 1884.6 and the last shade 46383.
  for (int k = 0; k < 3; ++k) step[k] = (base[k] + f * 65535.0) / 14.0;
  uint16_t entries[kRampShades][4] = {};
  for (int32_t s = 0; s < kRampShades; ++s) {
    for (int k = 0; k < 3; ++k) {
      if (s > 0) value[k] += step[k];
      // f shrinks only while all three components would pass white, so a single bright one is held
      // at 65535 here before the 16-bit cast.
      if (value[k] > 65535.0) value[k] = 65535.0;
      entries[s][k] = static_cast<uint16_t>(value[k]);
    }
  }
  return AppendDynArrItems(list, entries, kRampShades) == 0 ? 0 : kFail;
}

bool NeedsPgonPasses() {
  const int16_t n = GetUMATNum();
  for (int16_t i = 1; i <= n; ++i) {
    const int16_t fill = GetUMAT(nullptr, i)->fill;
    if (fill != 0 && FillIsHatched(fill)) return true;
  }
  return false;
}

}  // namespace m3d
