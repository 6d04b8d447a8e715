#include "render/engine/shadows.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "M/model_projection.h"
#include "M/view_cut.h"
#include "M/store/body_build.h"
#include "M/store/body_ranges.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_lists.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "base/report_lines.h"
#include "base/screen_mapping.h"
#include "base/user_break.h"
#include "geom/light_views.h"
#include "geom/view_projections.h"
#include "render/engine/render_grid.h"
#include "render/engine/render_scan.h"
#include "render/engine/render_scene.h"
#include "render/engine/shadow_body.h"
#include "render/render_output.h"

namespace {

constexpr int16_t kShadowFail = -1111;
constexpr uint16_t kSkipBits = 0x8800;
constexpr int16_t kShadowLinesType = 30600;
constexpr int16_t kBuildRunning = 1, kBuildFailed = 2, kBuildIdle = 0;
constexpr int16_t kCasterPhase = 9, kBodiesPhase = 10;
constexpr int16_t kShadowFailMsg = 41;
constexpr double kMinTangent = 1e-10;
constexpr double kShift = 0.001;

ShadowPassSwitches gSwitches;
// A light-view render has left the view arrays projected from a light: the model is projected for
// the view again before the volumes are used.
bool gLightViewProjected = false;
// A sun pass of the 3D window takes its transparency switch from the display flags, not from the
// render settings (-1: the settings').
int8_t gSunPassTransp = -1;
constexpr uint16_t kDisplayTranspFlag = 0x0800;
constexpr double kLightViewMargin = 2;  // pixels kept free around the light's image

struct LightMaps {
  std::vector<uint8_t> lit, hidden;  // one bit per body, body 1 at bit 0
  const LightViewLayer* layers = nullptr;
  int32_t layerCount = 0;
};
LightMaps gMaps;

const RenderSettings& ShadowSettings() { return CurEnv3D()->render; }

bool SunShadowsAsked() { return (ShadowSettings().lightFlags & 0x2) != 0; }
bool LampShadowsAsked() { return (ShadowSettings().lightFlags & 0x8) != 0; }

void SetBodyBit(std::vector<uint8_t>& map, int32_t body) {
  const size_t i = static_cast<size_t>(body - 1);
  if (body >= 1 && i / 8 < map.size()) map[i / 8] = static_cast<uint8_t>(map[i / 8] | (1u << (i % 8)));
}
bool GetBodyBit(const std::vector<uint8_t>& map, int32_t body) {
  const size_t i = static_cast<size_t>(body - 1);
  return body >= 1 && i / 8 < map.size() && (map[i / 8] & (1u << (i % 8))) != 0;
}

// A body that takes part in shadows as a possible caster: not a shadow body of either kind.
bool RealBody(const ModelBody& b) { return b.type != m3d::kTypeShadow && b.type != kShadowLinesType; }

// The transparency class of a material by its transmission Kt (percent): 4 from 99, 3 above 70, 2
// above 50, 1 above 30, else 0.
int16_t TransparencyClass(int16_t material) {
  m3d::UmatRec* mp = nullptr;
  if (material < 1 || material > m3d::GetUMATNum()) return 0;
  const m3d::UmatRec* m = m3d::GetUMAT(&mp, material);
  if (m == nullptr) return 0;
  const int16_t kt = m->kt;
  if (kt >= 99) return 4;
  if (kt > 70) return 3;
  if (kt > 50) return 2;
  if (kt > 30) return 1;
  return 0;
}

// A lamp as the shadow driver reads it: its light point and direction, its kind, whether it needs
// volumes.
struct ShadowLamp {
  double pos[3] = {}, dir[3] = {0, 0, -1};
  int16_t kind = m3d::kLightPoint;
  bool casts = false;
  double tangent = 0;
  // Its near and far distances and radius (finite, not negative; far 0 when it has none), and how far
  // a spot's light point lies behind the lamp.
  double nearDist = 0, farDist = 0, radius = 0, back = 0;
};

bool ReadLamp(int32_t index, ShadowLamp* lamp) {
  double slope = 0;
  uint8_t shadow = 0;
  if (m3d::GetLightGeom(index, lamp->pos, lamp->dir, &slope, &lamp->kind, &shadow) != 0) return false;
  double len = 0;
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(lamp->pos[k])) lamp->pos[k] = 0;
    if (!std::isfinite(lamp->dir[k])) lamp->dir[k] = 0;
    len += lamp->dir[k] * lamp->dir[k];
  }
  len = std::sqrt(len);
  for (int k = 0; k < 3; ++k) lamp->dir[k] = len > 1e-10 ? lamp->dir[k] / len : (k == 2 ? -1 : 0);
  lamp->casts = shadow != 0;
  lamp->tangent = std::isfinite(slope) && slope > 0 ? std::min(slope, 1e6) : 0;
  float d1 = 0, d2 = 0, radius = 0;
  m3d::GetLightRange(index, &d1, &d2, &radius);
  const auto safe = [](float v) { return std::isfinite(v) && v > 0 ? static_cast<double>(v) : 0.0; };
  lamp->nearDist = safe(d1);
  lamp->farDist = safe(d2);
  lamp->radius = safe(radius);
  if (lamp->kind == m3d::kLightSpot && lamp->tangent >= kMinTangent) {
    // A spot casts from the apex of its cone: behind the lamp by its radius over the cone's tangent.
    lamp->back = std::min(lamp->radius / lamp->tangent, 1e6);
    for (int k = 0; k < 3; ++k) lamp->pos[k] -= lamp->dir[k] * lamp->back;
  }
  return true;
}

// The model box (min, max per axis) and its diagonal.
double ModelBoxOf(double box[6]) {
  m3d::GetModelBox(&box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
  double d = 0;
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(box[2 * a]) || !std::isfinite(box[2 * a + 1]) || box[2 * a] > box[2 * a + 1]) {
      box[2 * a] = box[2 * a + 1] = 0;
    }
    d += (box[2 * a + 1] - box[2 * a]) * (box[2 * a + 1] - box[2 * a]);
  }
  return std::sqrt(d);
}

// The planes a lamp's volumes are cut to: those of the beam it lights. A spot's cone from its light
// point (the apex) to its far distance, a parallel lamp's beam of its radius between its near and far
// distances; the far cap no farther than the model box's farthest corner, beyond which nothing
// receives a shadow. False (the model box's planes stay) for other lamps and a parallel lamp without
// a radius, whose light reaches across the whole model.
bool LampBeamPlanes(int32_t light, const double box[6], Plane3D planes[6]) {
  if (light < 1 || light > m3d::GetLGHTNum()) return false;
  ShadowLamp lamp;
  if (!ReadLamp(light, &lamp)) return false;
  const bool spot = lamp.kind == m3d::kLightSpot && lamp.tangent >= kMinTangent;
  const bool beam = lamp.kind == m3d::kLightParallel && lamp.radius > 0;
  if (!spot && !beam) return false;
  double reach = 0;
  for (int corner = 0; corner < 8; ++corner) {
    double d = 0;
    for (int k = 0; k < 3; ++k) {
      const double c = box[2 * k + ((corner >> k) & 1)] - lamp.pos[k];
      d += c * c;
    }
    reach = std::max(reach, std::sqrt(d));
  }
  reach += 1;
  double farDist = lamp.farDist > 0 ? lamp.farDist + lamp.back : reach;
  farDist = std::min(farDist, reach);
  const double nearDist = spot ? 0 : std::min(lamp.nearDist, farDist);
  int16_t count = 0, value = 0;
  LightConePlanes(lamp.dir, lamp.pos, nearDist, farDist, spot ? 0 : lamp.radius, &count, &value, planes,
                  spot ? lamp.tangent : 0);
  return count == 6;
}

}  // namespace

const ShadowPassSwitches& CurShadowPassSwitches() { return gSwitches; }

void SetSunShadowSwitches(bool transparency) {
  gSunPassTransp = transparency ? 1 : 0;
  gSwitches = ShadowPassSwitches{};
  gSwitches.transpOn = transparency;
}

void ClearSunShadowSwitches() { gSunPassTransp = -1; }

bool ShadowsDone(bool sun, bool lamps) {
  if (sun && m3d::GetModelSlot(kSunShadowSlot) != m3d::kSlotComplete) return false;
  if (lamps && m3d::GetModelSlot(kLampShadowSlot) != m3d::kSlotComplete) return false;
  return true;
}

int16_t CountShadowPasses(bool flagsOnly, int32_t from, int32_t to) {
  const RenderSettings& s = ShadowSettings();
  int32_t passes = 0;
  const bool oneBody = m3d::GetLastBody() == 1;
  for (int32_t a = std::max(from, int32_t{0}); a <= to; ++a) {
    bool casts = false, done = false;
    int16_t kind = m3d::kLightParallel;
    if (a == 0) {
      casts = (s.lightFlags & 0x2) != 0;
      done = m3d::GetModelSlot(kSunShadowSlot) == m3d::kSlotComplete;
    } else {
      ShadowLamp lamp;
      if (!ReadLamp(a, &lamp)) continue;
      casts = (s.lightFlags & 0x8) != 0 && lamp.casts;
      done = m3d::GetModelSlot(kLampShadowSlot) == m3d::kSlotComplete;
      kind = lamp.kind;
    }
    if (flagsOnly) done = false;
    if (!casts || done) continue;
    ++passes;
    if (oneBody) continue;
    if (s.shadowMode != 1) passes += 4;
    else if (kind != m3d::kLightParallel) passes += 1;
  }
  return static_cast<int16_t>(std::min<int32_t>(passes, INT16_MAX));
}

// ---- The light-view maps ----

bool NewLightMaps(int32_t n) {
  gMaps = LightMaps{};
  if (n <= 0) return true;
  try {
    gMaps.lit.assign(static_cast<size_t>(n + 7) / 8, 0);
    gMaps.hidden.assign(static_cast<size_t>(n + 7) / 8, 0);
  } catch (const std::bad_alloc&) {
    gMaps = LightMaps{};
    return false;
  }
  return true;
}

bool BodyLit(int32_t body) { return GetBodyBit(gMaps.lit, body); }
bool BodyHidden(int32_t body) { return GetBodyBit(gMaps.hidden, body); }

void SetLightViewLayers(const LightViewLayer* layers, int32_t count) {
  gMaps.layers = layers;
  gMaps.layerCount = layers != nullptr ? std::max(count, int32_t{0}) : 0;
}

void MarkLitBodies(bool sunPass) {
  int stage = 0;
  int32_t remembered = 0;
  for (int32_t i = 0; i < gMaps.layerCount; ++i) {
    const LightViewLayer& l = gMaps.layers[i];
    if (stage == 0) {
      remembered = l.body;
      if (sunPass) SetBodyBit(gMaps.lit, l.body);
      // A transparent layer lets the next one be seen as a front layer too.
      if (!l.transparent) stage = 1;
    } else if (stage == 1) {
      SetBodyBit(gMaps.lit, remembered);
      remembered = l.body;
      SetBodyBit(gMaps.hidden, l.body);
      stage = 2;
    } else {
      SetBodyBit(gMaps.hidden, l.body);
    }
  }
  // A front layer with nothing behind it is lit too.
  if (stage == 1) SetBodyBit(gMaps.lit, remembered);
}

// ---- Caster flags ----

void SetBodyCasterFlag(int32_t body, bool lit, bool receives) {
  if (body < 1 || body > GetBodyNum()) return;
  ModelBody* bp = nullptr;
  ModelBody* b = GetBody(&bp, body);
  if (b == nullptr) return;
  const bool always = (b->status & kAlwaysCasterBit) != 0;
  const bool never = (b->status & kNeverCasterBit) != 0;
  const bool clear = gSwitches.transpOn && TransparencyClass(b->iumat) > 2;
  const bool caster = always || !(never || !lit || clear);
  b->status = static_cast<uint16_t>(caster ? (b->status | kCasterBit) : (b->status & ~kCasterBit));
  if (receives && body <= GetBextNum()) {
    ModelBext* xp = nullptr;
    ModelBext* x = GetBext(&xp, body);
    if (x != nullptr) x->flags = static_cast<int16_t>(x->flags | kReceiverFlag);
  }
}

void SetCasterFlags(bool useMaps) {
  const bool maps = useMaps && !gMaps.lit.empty();
  const int32_t n = m3d::GetLastBody();
  for (int32_t f = 1; f <= n; ++f) {
    ModelBody* bp = nullptr;
    const ModelBody b = *GetBody(&bp, f);
    if (!RealBody(b)) continue;
    const bool lit = maps ? BodyLit(f) : true;
    const bool receives = maps ? !lit && BodyHidden(f) : false;
    SetBodyCasterFlag(f, lit, receives);
  }
}

void CasterFlagsByBox(int32_t light) {
  LongOpNextPhase(kCasterPhase, 1);
  double box[6];
  m3d::LightInfluenceBox(light, box);
  const int32_t n = m3d::GetLastBody();
  for (int32_t f = 1; f <= n; ++f) {
    ModelBody* bp = nullptr;
    ModelBody* b = GetBody(&bp, f);
    if (b == nullptr || !RealBody(*b)) continue;
    bool meets = true;
    for (int k = 0; k < 3; ++k) meets = meets && b->box[k + 3] >= box[k] && b->box[k] <= box[k + 3];
    b->status = static_cast<uint16_t>(meets ? (b->status | kCasterBit) : (b->status & ~kCasterBit));
  }
}

// ---- The light-view render ----

namespace {

// The light view's grid mapping: the projected model limits fitted into the w x h image with a small
// margin, one scale for both axes and the depth (which keeps nearer surfaces at greater depths).
void MapLightViewGrid(int16_t w, int16_t h) {
  double limits[6];
  m3d::GetModelLimits(limits);
  const double dx = limits[3] - limits[0], dy = limits[4] - limits[1];
  const double sx = dx > 0 ? (w - 2 * kLightViewMargin) / dx : 1, sy = dy > 0 ? (h - 2 * kLightViewMargin) / dy : 1;
  const double scale = std::max(std::min(sx, sy), 1e-12);
  RenderGrid& g = CurRenderGrid();
  g.cylindrical = false;
  g.xScale = g.yScale = g.zScale = scale;
  g.xOffset = kLightViewMargin - limits[0] * scale;
  g.yOffset = kLightViewMargin - limits[1] * scale;
}

// The caster and receiver flags of one light from its own view: the model projected from the light
// (along the rays of the sun or a parallel lamp; from a spot's apex through its cone), scanned one
// sample a pixel with MarkLitBodies at every sample, the flags set from the lit and hidden maps. The
// view's projection and the engine's scan switches are put back; the view arrays stay the light's
// until the model is projected for the view again (gLightViewProjected). 1 when the light sees no
// image (nothing flagged), 0, -1111 or -2222.
int16_t RenderLightView(int32_t light, const double pos[3], const double dir[3], int16_t kind, double tangent,
                        ShadowAddOnHook addOnHook) {
  if (CurView3DState() == nullptr) return kShadowFail;
  SaveViewState(true);
  const Coord3D eye{pos[0], pos[1], pos[2]}, target{pos[0] + dir[0], pos[1] + dir[1], pos[2] + dir[2]};
  if (light == 0 || kind == m3d::kLightParallel) {
    SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  } else {
    const double cone = std::min(2 * std::atan(tangent) * 57.29577951308232, 170.0);
    SetViewProj(kProjPersp, &eye, 0.0f, &target, 0.0f, cone, nullptr);
  }
  m3d::SetBodyStart(1);
  gLightViewProjected = true;
  int16_t w = 0, h = 0;
  int16_t rc = LightViewProject(light, &w, &h);
  if (rc != 0 || w < 1) {
    if (rc == 0) LongOpSkip(3);
    SaveViewState(false);
    return rc != 0 ? rc : 1;
  }
  if (addOnHook != nullptr) {
    // The add-on's visibility step over the light's view; the host keeps no maps of it, so every
    // body casts from this light.
    BeginInterruptible(true);
    rc = addOnHook(light, w, h);
    if (rc == 0 && IsInterrupted()) rc = -2222;
    if (rc == 0) SetCasterFlags(false);
    EndInterruptible(false);
    SaveViewState(false);
    return rc < 0 ? rc : 0;
  }
  RenderEngine& e = Engine();
  const bool direct = e.directScan, region = e.regionStart;
  RenderOutState& out = RenderOut();
  const uint8_t pass = out.shadowViewPass;
  e.directScan = e.regionStart = false;
  BeginInterruptible(true);
  // The shading records tell which surfaces let the light through; nothing else of the shading runs.
  rc = PrepareCamera(rc);
  e.straightView = gSwitches.straightView;
  e.transpOn = gSwitches.transpOn;
  e.sunOn = gSwitches.sunOn;
  e.lampsOn = gSwitches.lampsOn;
  e.smoothOn = gSwitches.smoothOn;
  e.emissionOn = gSwitches.emissionOn;
  e.specularOn = gSwitches.specularOn;
  e.spotFalloffOn = gSwitches.spotFalloffOn;
  e.textureOn = gSwitches.textureOn;
  e.shadows = e.bkgTexels = false;
  if (rc == 0 && !NewLightMaps(m3d::GetLastBody())) rc = kShadowFail;
  SetRenderGrid(w, h, 1, h, 1, 1, w, 1, 1);
  MapLightViewGrid(w, h);
  out.shadowViewPass = 1;
  rc = PrepareScene(rc);
  if (rc == 0) rc = RenderScanlines(light == 0, nullptr, rc);
  rc = EndScene(rc);
  out.shadowViewPass = pass;
  if (rc == 0) SetCasterFlags(true);
  NewLightMaps(0);
  FreeShadeRecs();
  EndInterruptible(false);
  e.directScan = direct;
  e.regionStart = region;
  SaveViewState(false);
  return rc;
}

}  // namespace

// ---- The volumes ----

int16_t BuildShadowBodies(int32_t light, const double position[3], const double direction[3], int16_t type,
                          int16_t status) {
  if (status < 0) return status;
  const int32_t n = m3d::GetLastBody();
  LongOpNextPhase(kBodiesPhase, n);
  double box[6];
  const double diagonal = ModelBoxOf(box);
  Plane3D planes[6];
  // A lamp's volumes end where its light does; the sun's and the others' at the model box.
  if (!LampBeamPlanes(light, box, planes)) LightViewBox(box, planes);
  const int16_t slot = light == 0 ? kSunShadowSlot : kLampShadowSlot;
  m3d::SetSlotRun(slot, kBuildRunning);
  BeginInterruptible(true);
  // The model box stays what the model proper makes it: the volumes' cuts do not widen it.
  double saved[6];
  m3d::Model3D* model = m3d::CurModel();
  if (model != nullptr) std::copy(model->box, model->box + 6, saved);
  bool failed = false;
  for (int32_t f = 1; f <= n; ++f) {
    if (CheckInterrupt(false)) {
      failed = true;
      break;
    }
    LongOpSetValue(f);
    ModelBody* bp = nullptr;
    const ModelBody b = *GetBody(&bp, f);
    if ((b.status & kSkipBits) != 0 || (b.status & kCasterBit) == 0 || !RealBody(b)) continue;
    int32_t made = MakeShadowBody(f, light, diagonal, 1, type, position, direction, kShift, 6, planes);
    // A body that is not closed casts from both sides.
    if (made >= 0 && (b.status & m3d::kBodyOneSided) == 0) {
      made = MakeShadowBody(f, light, diagonal, 0, type, position, direction, kShift, 6, planes);
    }
    if (made < 0) {
      ReportMsgInd(kShadowFailMsg);
      failed = true;
      break;
    }
  }
  if (model != nullptr) std::copy(saved, saved + 6, model->box);
  EndInterruptible(false);
  if (failed) {
    if (light == 0) {
      m3d::SetModelSlot(kSunShadowSlot, m3d::kSlotAbsent);
      m3d::SetSlotRun(kSunShadowSlot, kBuildFailed);
    }
    return kShadowFail;
  }
  if (light == 0) {
    m3d::SetModelSlot(kSunShadowSlot, m3d::kSlotComplete);
    m3d::SetSlotRun(kSunShadowSlot, kBuildIdle);
  } else {
    m3d::SetModelSlot(kLampShadowSlot, m3d::kSlotDue);
  }
  return 0;
}

int16_t ShadowLights(int32_t first, int32_t last, bool flagsOnly, ShadowAddOnHook addOnHook) {
  if (m3d::CurModel() == nullptr) return kShadowFail;
  const RenderSettings& s = ShadowSettings();
  gSwitches = ShadowPassSwitches{};
  gSwitches.transpOn = gSunPassTransp >= 0 ? gSunPassTransp != 0 : s.transpOn != 0;
  const bool quick = s.shadowMode == 1;
  gLightViewProjected = false;
  m3d::SetBodyStart(1);
  // Old volumes that must be built again go first, unless a build is under way.
  if (!flagsOnly && m3d::GetSlotRun(kSunShadowSlot) != kBuildRunning &&
      m3d::GetSlotRun(kLampShadowSlot) != kBuildRunning) {
    if (SunShadowsAsked() && m3d::GetModelSlot(kSunShadowSlot) != m3d::kSlotComplete) m3d::RemoveSunShadows();
    if (LampShadowsAsked() && last > 0 && m3d::GetModelSlot(kLampShadowSlot) != m3d::kSlotComplete)
      m3d::RemoveLampShadows();
  }
  // The model proper ends at the body mark while volumes are built behind it; what a failed build
  // appended is cut back to the marked state.
  if (!m3d::IsSlotPresent(kSunShadowSlot) && !m3d::IsSlotPresent(kLampShadowSlot)) m3d::MarkBodies();
  m3d::MarkModelState();
  const bool lamps =
      last > 0 && LampShadowsAsked() && !flagsOnly && m3d::GetModelSlot(kLampShadowSlot) != m3d::kSlotComplete;
  if (lamps) m3d::SetSlotRun(kLampShadowSlot, kBuildRunning);
  int16_t status = 0;
  bool lampsBuilt = false;
  for (int32_t a = std::max(first, int32_t{0}); a <= last && status >= 0; ++a) {
    double pos[3] = {}, dir[3] = {0, 0, -1}, tangent = 0;
    int16_t type = m3d::kLightParallel;
    if (a == 0) {
      if (!SunShadowsAsked() || (m3d::GetModelSlot(kSunShadowSlot) == m3d::kSlotComplete && !flagsOnly)) continue;
      const View3DState* view = CurView3DState();
      for (int k = 0; k < 3; ++k)
        dir[k] = view != nullptr ? -static_cast<double>(view->lightDir[k]) : (k == 2 ? -1 : 0);
      // The sun's light point lies outside the model towards the sun, so that every ray runs along
      // the sun's direction.
      double box[6];
      const double diagonal = ModelBoxOf(box);
      for (int k = 0; k < 3; ++k) pos[k] = (box[2 * k] + box[2 * k + 1]) / 2 - dir[k] * (diagonal + 1);
    } else {
      if (!LampShadowsAsked() || (m3d::GetModelSlot(kLampShadowSlot) == m3d::kSlotComplete && !flagsOnly)) continue;
      ShadowLamp lamp;
      if (!ReadLamp(a, &lamp)) continue;
      if (!lamp.casts) continue;
      if (lamp.kind != m3d::kLightParallel && !(lamp.kind == m3d::kLightSpot && lamp.tangent >= kMinTangent)) continue;
      std::copy(lamp.pos, lamp.pos + 3, pos);
      std::copy(lamp.dir, lamp.dir + 3, dir);
      type = lamp.kind;
      tangent = lamp.tangent;
    }
    if (m3d::GetLastBody() == 1) {
      SetBodyCasterFlag(1, true, false);
    } else if (!quick) {
      const int16_t rc = RenderLightView(a, pos, dir, type, tangent, addOnHook);
      if (rc < 0) {
        status = rc == -2222 ? rc : kShadowFail;
        break;
      }
    } else if (a == 0 || type == m3d::kLightParallel) {
      SetCasterFlags(false);
    } else {
      CasterFlagsByBox(a);
    }
    if (flagsOnly) {
      LongOpSkip(1);
      continue;
    }
    status = BuildShadowBodies(a, pos, dir, type, status);
    if (a > 0) lampsBuilt = true;
  }
  // The view arrays back to the view's projection after a light's view (after a failure, of the model
  // as it was before), the new volumes with them.
  if (status >= 0 && gLightViewProjected && ProjectModel3D(false, 0, false) != 0) status = kShadowFail;
  if (status < 0) {
    if (lamps) {
      m3d::SetSlotRun(kLampShadowSlot, kBuildFailed);
      m3d::SetModelSlot(kLampShadowSlot, m3d::kSlotAbsent);
    }
    m3d::RestoreModelState();
    if (gLightViewProjected) ProjectModel3D(false, 0, false);
    return kShadowFail;
  }
  if (lamps) {
    (void)lampsBuilt;
    m3d::SetSlotRun(kLampShadowSlot, kBuildIdle);
    m3d::SetModelSlot(kLampShadowSlot, m3d::kSlotComplete);
  }
  return 0;
}

int16_t CalcShadows(int16_t lights, bool selectModel, ShadowAddOnHook addOnHook) {
  int16_t mode = 0;
  int16_t dataCopy[m3d::kModelSlots] = {}, runCopy[m3d::kModelSlots] = {};
  if (selectModel) {
    mode = m3d::GetBuildMode();
    m3d::SaveModelSlots(dataCopy, runCopy);
    m3d::SetBuildMode(2);
  }
  const int32_t bodiesBefore = GetBodyNum();
  int16_t result = ShadowLights(0, lights, false, addOnHook);
  // The new volumes into the view: cut by the view's frame where the view works on a cut copy, and
  // projected behind the model's view records.
  if (result == 0 && !gLightViewProjected && GetBodyNum() > bodiesBefore && m3d::GetUBodyNum() >= bodiesBefore) {
    if (CutBodiesToView(bodiesBefore + 1) != 0 || ProjectBodyRange(bodiesBefore + 1, GetCurBodyNum()) != 0) {
      result = kShadowFail;
    }
  }
  if (selectModel) {
    // The model's fit to the view renewed first: projected for the view once more with the view
    // fitted to its image, the new volumes with it.
    if (result == 0 && ProjectModel3D(true, 0, false) != 0) result = kShadowFail;
    // The slots of the shadow sets keep what the work made of them.
    const int16_t sun = m3d::GetModelSlot(kSunShadowSlot), lamp = m3d::GetModelSlot(kLampShadowSlot);
    const int16_t sunRun = m3d::GetSlotRun(kSunShadowSlot), lampRun = m3d::GetSlotRun(kLampShadowSlot);
    m3d::RestoreModelSlots(dataCopy, runCopy);
    m3d::SetModelSlot(kSunShadowSlot, sun);
    m3d::SetModelSlot(kLampShadowSlot, lamp);
    m3d::SetSlotRun(kSunShadowSlot, sunRun);
    m3d::SetSlotRun(kLampShadowSlot, lampRun);
    m3d::SetBuildMode(mode);
  }
  return result;
}

int16_t CalcSunShadowsFor(const double direction[3]) {
  View3DState* view = CurView3DState();
  const Env3DRec* env = CurEnv3D();
  if (view == nullptr || env == nullptr || direction == nullptr) return kShadowFail;
  double len = 0;
  for (int k = 0; k < 3; ++k) len += direction[k] * direction[k];
  len = std::sqrt(len);
  if (!std::isfinite(len) || len < 1e-10) return kShadowFail;
  double sh = 1, sv = 1, ox = 0, oy = 0;
  GetScreenMapping(&sh, &sv, &ox, &oy);
  float sun[3];
  std::copy(view->lightDir, view->lightDir + 3, sun);
  for (int k = 0; k < 3; ++k) view->lightDir[k] = static_cast<float>(-direction[k] / len);
  SetSunShadowSwitches((env->dispFlags & kDisplayTranspFlag) != 0);
  RenderOutState& out = RenderOut();
  const uint8_t pass = out.shadowViewPass;
  out.shadowViewPass = 1;
  const int16_t result = ShadowLights(0, 0, true, nullptr);
  // A body the sun's view found hidden keeps taking part with its receiver mark, which the 3D window's
  // pass reads as a body that casts nothing: its faces turned to the sun are shaded whole, not drawn
  // sunlit.
  const int32_t n = m3d::GetLastBody();
  for (int32_t f = 1; f <= n && result == 0; ++f) {
    ModelBody* bp = nullptr;
    ModelBody* b = GetBody(&bp, f);
    if (b == nullptr || !RealBody(*b) || (b->status & kCasterBit) != 0 || f > GetBextNum()) continue;
    ModelBext* xp = nullptr;
    const ModelBext* x = GetBext(&xp, f);
    if (x != nullptr && (x->flags & kReceiverFlag) != 0) b->status = static_cast<uint16_t>(b->status | kCasterBit);
  }
  out.shadowViewPass = pass;
  ClearSunShadowSwitches();
  std::copy(sun, sun + 3, view->lightDir);
  SetScreenMapping(sh, sv, ox, oy);
  return result;
}
