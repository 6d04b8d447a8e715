/*
 * Reads and writes the settings of the current 3D view: its view state, the environment record
 * around it, and the stack of view transforms. Some setters also mark model passes as out of date,
 * so writing the fields directly would leave old results in use. The light settings live apart in
 * one module-wide record and reach the view state through ApplyLightFields. A whole view can be
 * taken out or put back as an exchange record, with unusable values replaced or passed over on the
 * way in.
 */
#include "M/store/view3d_access.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "M/store/model_extents.h"
#include "M/store/model_store.h"
#include "base/fail_code.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr int16_t kMinBands = 1;
constexpr int16_t kMaxBands = 1000;
constexpr int16_t kMaxStub = 30000;
constexpr int16_t kMinImageSide = 5;
constexpr int16_t kBackPaletteEntry = 2;
constexpr int16_t kSunShadowSlot = 14;

// One saved transform, not a stack: a second SaveTopXform overwrites the first.
ViewXform gSavedXform = kIdentityXform;
Light3DSettings gLight{};
bool gLightMade = false;

// Looked up on every call, so the accessors follow a change of the current view.
View3DState& V() { return *CurView3DState(); }
Env3DRec& E() { return *CurEnv3D(); }

void SetFlag(uint16_t bit, bool on) {
  V().flags = static_cast<uint16_t>(on ? (V().flags | bit) : (V().flags & ~bit));
}

// The top of the current stack (a damaged depth is taken as the nearest entry).
ViewXform& TopXform() {
  ViewXformStack* s = CurViewXforms();
  if (s->capacity < 1) {
    // With no entries to point at, callers still get a transform they can read and write. It
    // starts as the identity and keeps what is written to it.
    static ViewXform none = kIdentityXform;
    return none;
  }
  // The corrected depth is written back: depth 7 with capacity 4 becomes 3.
  s->depth = std::clamp<int16_t>(s->depth, 0, static_cast<int16_t>(s->capacity - 1));
  return ViewXformEntries(s)[s->depth];
}

uint16_t Trunc16(double v) {
  // Written as a negated test so that NaN also gives 0. Above it the fraction is cut: 1.9 gives 1,
  // and 70000 gives 65535.
  if (!(v > 0.0)) return 0;
  if (v >= 65535.0) return 65535;
  return static_cast<uint16_t>(v);
}

// Limited to 0..1: 30 gives 0.3, 150 gives 1.0 and -5 gives 0.
double Percent(int16_t p) { return std::min(1.0, std::max(0, int{p}) * 0.01); }

}  // namespace

// ---- Drawing method and passes ----

void SetView3DMethod(int16_t code) { V().method = code; }
int16_t GetView3DMethod() { return V().method; }
bool IsShadedMethod() { return GetView3DMethod() == 12; }
bool IsImageMethod() {
  switch (GetView3DMethod()) {
    case 12: case 13: case 15: case 16: case 17: case 18: case 19: return true;
    default: return false;
  }
}

// The limit is applied on reading, while the setter stores and compares the raw value: a stored 0
// reads as 1.
int16_t GetHiddenLineParam() { return std::clamp(E().hiddenLineParam, kMinBands, kMaxBands); }

void SetHiddenLineParam(int16_t v) {
  if (E().hiddenLineParam == v) return;
  E().hiddenLineParam = v;
  const int16_t m = GetView3DMethod();
  // Clearing the model flag makes NeedsHiddenPass answer true for methods 11 and 13. Under other
  // methods the new value is stored without touching the flag.
  if (m == 11 || m == 12 || m == 13) m3d::SetModelFlag(false);
}

bool NeedsHiddenPass() {
  const int16_t m = GetView3DMethod();
  return m > 10 && m != 12 && !m3d::GetModelFlag();
}

// Clears the model flag when a pass the method relies on is not complete: slots 7 and 8 for code
// 11, slot 8 alone for code 14. Other codes change nothing, and the flag is not set here.
void CheckMethodPasses(int16_t code) {
  if (code == 11) {
    if (!(m3d::GetModelSlot(7) == m3d::kSlotComplete && m3d::GetModelSlot(8) == m3d::kSlotComplete)) {
      m3d::SetModelFlag(false);
    }
  } else if (code == 14) {
    if (m3d::GetModelSlot(8) != m3d::kSlotComplete) m3d::SetModelFlag(false);
  }
}

// ---- View flag word ----

uint16_t GetView3DFlags() { return static_cast<uint16_t>(V().flags & 0xffe0); }

void SetView3DFlags(uint16_t v) {
  // The kept bits of the old word are merged in, so a caller can set them here but not clear them.
  // The bits in kViewShared are then copied to the environment's first view, whose other bits
  // stay.
  V().flags = static_cast<uint16_t>(v | (V().flags & kViewKeptBits));
  View3DState& first = E().view0;
  first.flags = static_cast<uint16_t>((first.flags & ~kViewShared) | (v & kViewShared));
}

// Just one bit is stored, so a setting of 5 reads back as 2.
void SetViewOpt04(int16_t n) { SetFlag(kViewThickLines, n > 0); }
int16_t GetViewOpt04() { return (V().flags & kViewThickLines) != 0 ? 2 : 0; }
void SetViewOpt08(bool on) { SetFlag(kViewPen1Opt, on); }
bool GetViewOpt08() { return (V().flags & kViewPen1Opt) != 0; }
void SetViewOpt10(bool on) { SetFlag(kViewSoftEdges, on); }
bool GetViewOpt10() { return (V().flags & kViewSoftEdges) != 0; }
void SetViewOpt02(bool on) { SetFlag(kViewFrameOpt, on); }
bool GetViewOpt02() { return (V().flags & kViewFrameOpt) != 0; }
bool ViewOpt100() { return (V().flags & 0x100) != 0; }
bool ViewOpt200() { return (V().flags & 0x200) != 0; }
void SetViewAuxFlag(bool on) { V().auxFlag = on ? 1 : 0; }
bool GetViewAuxFlag() { return V().auxFlag > 0; }

// ---- Image, colours, shadows ----

void SetView3DImageSize(int16_t w, int16_t h) {
  // The order is top, left, bottom, right, so the height comes before the width.
  const int16_t rect[4] = {0, 0, h, w};
  std::memcpy(V().imageRect, rect, sizeof rect);
}
void SetView3DImageRect(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  const int16_t rect[4] = {top, left, bottom, right};
  std::memcpy(V().imageRect, rect, sizeof rect);
}
void GetView3DImageSize(int16_t* w, int16_t* h) {
  const int16_t* r = V().imageRect;
  // Taken as differences, so a rectangle away from the origin works too: 10, 20, 110, 220 gives
  // width 200 and height 100.
  if (w != nullptr) *w = static_cast<int16_t>(r[3] - r[1]);
  if (h != nullptr) *h = static_cast<int16_t>(r[2] - r[0]);
}
void GetView3DImageRect(int16_t* top, int16_t* left, int16_t* bottom, int16_t* right) {
  const int16_t* r = V().imageRect;
  *top = r[0];
  *left = r[1];
  *bottom = r[2];
  *right = r[3];
}
void SetRenderImageSize(int16_t w, int16_t h) {
  E().render.picWidth = w;
  E().render.picHeight = h;
}
void GetRenderImageSize(int16_t* w, int16_t* h) {
  if (w != nullptr) *w = E().render.picWidth;
  if (h != nullptr) *h = E().render.picHeight;
}

void SetView3DBackColor(const uint16_t rgb[3]) {
  std::memcpy(V().backColor, rgb, sizeof V().backColor);
  // Keeps the palette entry in step with the colour just stored.
  GetEnv3DHooks().setPaletteEntry(kBackPaletteEntry, rgb);
}
void GetView3DBackColor(uint16_t rgb[3]) { std::memcpy(rgb, V().backColor, sizeof V().backColor); }
void SetView3DColor3(const uint16_t rgb[3]) { std::memcpy(V().thirdColor, rgb, sizeof V().thirdColor); }
void GetView3DColor3(uint16_t rgb[3]) { std::memcpy(rgb, V().thirdColor, sizeof V().thirdColor); }

bool ShadowsOn() { return E().render.shadowOn != 0 && (E().render.lightFlags & 0x2) != 0; }

// Switching on sets bits 1 and 2, switching off clears bits 2 and 8 and leaves bit 1. Starting
// from 0x9, on gives 0xB and off then gives 0x1. The view's own flag is changed along with the
// environment, so ShadowsShown agrees with this call.
void SetShadows(bool on) {
  EnvSettings& r = E().render;
  if (on) {
    r.shadowOn = 1;
    r.lightFlags = static_cast<int16_t>(r.lightFlags | 0x3);
  } else {
    r.shadowOn = 0;
    r.lightFlags = static_cast<int16_t>(r.lightFlags & ~0xa);
  }
  SetFlag(kViewShadowsShown, on);
}

bool ShadowsShown() { return (V().flags & kViewShadowsShown) != 0; }

// A pass is asked for only when its kind is switched on, so with both kinds off the answer is
// true.
bool ShadowPassesDone() {
  const int16_t kinds = E().render.lightFlags;
  if ((kinds & 0x2) != 0 && m3d::GetModelSlot(12) != m3d::kSlotComplete) return false;
  if ((kinds & 0x8) != 0 && m3d::GetModelSlot(15) != m3d::kSlotComplete) return false;
  return true;
}

// ---- Tail of the record ----

int16_t GetEnvOption() { return E().reportOption; }
void SetEnvOption(int16_t v) { E().reportOption = v; }
uint16_t GetEnvDispFlags() { return E().dispFlags; }
void SetEnvDispFlags(uint16_t v) { E().dispFlags = v; }
void GetEnvCounts(int16_t* a, int16_t* b) {
  if (a != nullptr) *a = E().dispCount1;
  if (b != nullptr) *b = E().dispCount2;
}
void SetEnvCounts(int16_t a, int16_t b) {
  E().dispCount1 = a;
  E().dispCount2 = b;
}
// Brings both counts into range: the first to at least 1, the second to 0..30000. SetEnvCounts
// stores its values unchecked, so the limits hold after this call, not before.
void ClampEnvCounts() {
  E().dispCount1 = std::max<int16_t>(E().dispCount1, 1);
  E().dispCount2 = std::clamp<int16_t>(E().dispCount2, 0, kMaxStub);
}

void GetEnvBlock32(uint8_t dst[32]) { std::memcpy(dst, E().shadowBlock, sizeof E().shadowBlock); }

bool SetEnvBlock32(const uint8_t src[32]) {
  uint8_t* old = E().shadowBlock;
  bool changed = false;
  // The shadow slot becomes due when byte 1 changes, or when bytes 4 to 7 change while byte 1 is
  // 1. A change in byte 0 is reported to the caller without marking the slot, and differences
  // elsewhere are stored silently.
  if (src[1] != old[1] || (src[1] == 1 && std::memcmp(src + 4, old + 4, 4) != 0)) {
    m3d::SetModelSlot(kSunShadowSlot, m3d::kSlotDue);
    changed = true;
  }
  changed = changed || src[0] != old[0];
  // Comes last because the tests above need the old block.
  std::memcpy(old, src, sizeof E().shadowBlock);
  return changed;
}

// ---- View transform ----

void PutViewXform() { TopXform() = V().xform; }
// The opposite direction of PutViewXform: the stack's top replaces the transform in the view
// state, and changes not put on the stack are lost.
void GetViewXform() { V().xform = TopXform(); }
void SaveTopXform() { gSavedXform = TopXform(); }
// Writes to whatever entry is on top now, which need not be the one that was saved.
void RestoreTopXform() { TopXform() = gSavedXform; }
void ResetViewXform() { V().xform = kIdentityXform; }

void PrepareViewForProj(int16_t kind, bool flag) {
  // Copied by value before the depth is reset. The stack is flattened to one entry: with depth 3,
  // entry 3 moves to entry 0 and becomes the new top.
  const ViewXform top = TopXform();
  ViewXformStack* s = CurViewXforms();
  s->depth = 0;
  if (s->capacity > 0) ViewXformEntries(s)[0] = top;
  if (kind == kProjPersp) {
    m3d::SetSlotRun(4, 2);
    // The option is the inverse of the argument and is set for perspective alone. Parallel and
    // panorama clear it, and other kinds leave it as it was.
    SetFlag(kViewPerspOpt, !flag);
  } else if (kind == kProjParallel || kind == kProjPano) {
    SetFlag(kViewPerspOpt, false);
  }
  GetViewXform();
}

// ---- View exchange record ----

void ProjToViewRec(const View3DState* state, View3DRec* rec) {
  // The projection record and the first 152 bytes of the view record share one layout: the kind, a
  // zero word, then the matrices or the camera.
  rec->proj = state->proj;
  rec->proj.reserved1 = 0;
  rec->proj.reserved2 = 0;
}

int16_t GetView3DRec(View3DRec* rec) {
  if (rec == nullptr) return kFail;
  const View3DState& v = V();
  ProjToViewRec(&v, rec);
  rec->value = v.method;
  // The whole flag word goes out, including the low bits that GetView3DFlags holds back.
  rec->flag = static_cast<int16_t>(v.flags);
  std::memcpy(rec->sunDir, v.lightDir, sizeof rec->sunDir);
  rec->sunAng1 = v.lightAz;
  rec->sunAng2 = v.lightAlt;
  // Keeps leftovers in the caller's memory out of the record.
  std::memset(rec->reserved, 0, sizeof rec->reserved);
  FitViewRecToModel(rec);
  return 0;
}

int16_t SetView3DRec(const View3DRec* rec) {
  // Checked before the first write, so a refused record leaves the view as it was.
  if (rec == nullptr || !IsUsableProjRec(rec->proj)) return kFail;
  View3DState& v = V();
  CopyProjRec(&rec->proj, &v.proj);
  v.proj.kind = rec->proj.kind;
  v.method = rec->value;
  // Replaces the whole word, without the merging of kept bits that SetView3DFlags does.
  v.flags = static_cast<uint16_t>(rec->flag);
  // Infinite and NaN values become 0, so they do not spread into later light calculations.
  for (int i = 0; i < 3; ++i) v.lightDir[i] = std::isfinite(rec->sunDir[i]) ? rec->sunDir[i] : 0.0f;
  v.lightAz = std::isfinite(rec->sunAng1) ? rec->sunAng1 : 0.0f;
  v.lightAlt = std::isfinite(rec->sunAng2) ? rec->sunAng2 : 0.0f;
  // Both sides must be in range or neither is taken. A width of 4 leaves the old image size in
  // place, while the rest of the record is still applied and the result is 0.
  if (rec->width >= kMinImageSide && rec->width <= kMaxRenderSide && rec->height >= kMinImageSide &&
      rec->height <= kMaxRenderSide) {
    SetView3DImageSize(rec->width, rec->height);
    SetRenderImageSize(rec->width, rec->height);
  }
  return 0;
}

// ---- Light settings of the document ----

Light3DSettings* CurLight3D() {
  // The defaults are made on first use, so callers need no set-up call.
  if (!gLightMade) ResetLight3DSettings();
  return &gLight;
}

void ResetLight3DSettings() {
  gLightMade = true;
  Light3DSettings& l = gLight;
  std::memset(&l, 0, sizeof l);
  l.azimuth = 270.0;
  l.altitude = 35.0;
  for (uint16_t& c : l.lightColor) c = 65535;
  l.intensity = 80;
  l.share = 30;
  for (uint16_t& c : l.surfaceColor) c = 65535;
  l.surfaceStrength = 20;
  for (uint16_t& c : l.thirdColor) c = 40000;
  l.qualityClass = 1;
}

void SetLight3DSettings(const Light3DSettings& in) {
  // Copied first because the argument may be the module's own record, as handed out by CurLight3D,
  // and the reset below overwrites that.
  Light3DSettings l = in;
  Light3DSettings d{};
  {
    // Borrows the reset to obtain the defaults: the current settings are kept aside, reset, read
    // into d and put back.
    const Light3DSettings keep = *CurLight3D();
    ResetLight3DSettings();
    d = gLight;
    gLight = keep;
  }
  // Angles are replaced only when not finite and are otherwise taken as given; the numbers below
  // are limited to their ranges.
  if (!std::isfinite(l.azimuth)) l.azimuth = d.azimuth;
  if (!std::isfinite(l.altitude)) l.altitude = d.altitude;
  l.intensity = std::clamp<int16_t>(l.intensity, 0, 100);
  l.share = std::clamp<int16_t>(l.share, 0, 100);
  l.surfaceStrength = std::clamp<int16_t>(l.surfaceStrength, 0, 100);
  l.qualityClass = std::clamp<int16_t>(l.qualityClass, 0, 3);
  gLight = l;
  gLightMade = true;
}

float QualityValue(int16_t c) { return static_cast<float>(HazeClassValue(c)); }

void ApplyLightFields(View3DState* v) {
  const Light3DSettings& l = *CurLight3D();
  const double f = Percent(l.intensity);
  for (int i = 0; i < 3; ++i) v->lightColor[i] = Trunc16(l.lightColor[i] * f);
  const double e = std::min(1.0, f * Percent(l.share));
  const double c = Percent(l.surfaceStrength);
  // Surface light plus a share of the light colour. With white colours, intensity 80, share 30 and
  // strength 20 the factors are 0.2 and 0.8 * 0.3 = 0.24, giving 28835. A sum above 65535 is held
  // at 65535 by Trunc16.
  for (int i = 0; i < 3; ++i) v->mixedColor[i] = Trunc16(l.surfaceColor[i] * c + l.lightColor[i] * e);
  v->qualityClass = l.qualityClass;
  std::memcpy(v->thirdColor, l.thirdColor, sizeof v->thirdColor);
  const double az = l.azimuth * kDegToRad, alt = l.altitude * kDegToRad;
  // A unit vector with z up. Azimuth 270 and altitude 35 give about (0, -0.82, 0.57).
  v->lightDir[0] = static_cast<float>(std::cos(az) * std::cos(alt));
  v->lightDir[1] = static_cast<float>(std::sin(az) * std::cos(alt));
  v->lightDir[2] = static_cast<float>(std::sin(alt));
  v->lightAz = static_cast<float>(l.azimuth);
  v->lightAlt = static_cast<float>(l.altitude);
}

// Brings the view in line with the light settings. With reset, the light bodies are dropped before
// the new values go in and the light edges are marked afterwards; without it just the values are
// refreshed. The view transform is also reloaded from the stack, so a changed one has to be put
// there first.
void ApplyPrefColors3D(bool reset) {
  if (reset) GetEnv3DHooks().dropLightBodies();
  ApplyLightFields(&V());
  E().render.hazeDensity = QualityValue(CurLight3D()->qualityClass);
  GetViewXform();
  if (reset) GetEnv3DHooks().markLightEdges(0);
}
