/*
 * Holds the single 3D environment record together with the view states and view-transform stacks
 * of the numbered entries. SelectSlot points gView3D and gViewXforms at one entry's data, making
 * missing pieces on the way, and SelectEnvEntry then switches the model to the same entry. The
 * accessors go through EnsureEnv, so the first use starts the environment; after that, code works
 * on whichever entry is current. Entry 0's view state lies inside the record itself, while other
 * entries own heap blocks. PackEnvSection and TakeEnvSection carry the record to and from its
 * stored section, with the Sanitize functions repairing what was read, and the Swap functions
 * reverse the byte order of raw record bytes.
 */
#include "M/store/env_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_data.h"
#include "base/byte_order.h"
#include "base/code_pages.h"
#include "base/date_texts.h"
#include "base/fail_code.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kStartSlots = 4;
constexpr int16_t kStackEntries = 20;
constexpr uint8_t kTag[4] = {'E', 'N', 'V', '5'};
constexpr int32_t kPathAt = 4 + kEnv3DRecSize;  // the path field of section 303
// What remains of the section after the tag and the record, including the zero byte that must end
// the path.
constexpr int32_t kPathField = kEnvSectionSize - kPathAt;
constexpr int16_t kMinImageSide = 5;

// The record lives in static storage: it never moves, and its first use makes it.
Env3DRec gEnvStore;
// Nil means not started: EnsureEnv tests only this pointer, so Init3DEnv sets it before anything
// that calls an accessor.
Env3DRec* gEnv3D = nullptr;
View3DState* gView3D = nullptr;
ViewXformStack* gViewXforms = nullptr;
// Handles of arrays of pointers: the view states and the view-transform stacks of the entries.
tb::Handle gViewSlots = nullptr;
// Both arrays are indexed by entry number and have gSlotCount elements. A nil element is an entry
// whose block has not been made yet or was freed.
tb::Handle gXformSlots = nullptr;
int16_t gSlotCount = 0;
// The entry ReselectEnvEntry goes back to; it changes only through SelectEnvEntry with
// makeDefault, or to 0 at start and disposal.
int16_t gDefaultEntry = 0;
// The stack an entry uses when its own cannot be had (the current stack is never nil).
struct FallbackStack {
  // The entries must follow the head directly, because ViewXformEntries finds them by stepping
  // over the size of the head, just as in a heap-made stack.
  ViewXformStack head;
  ViewXform entries[kStackEntries + 3];
};
FallbackStack gFallback;

void NoViewSettings() {}
void NoPaletteEntry(int16_t, const uint16_t[3]) {}
void NoDropLightBodies() {}
// The current model's soft edges are marked for the light's direction.
void MarkModelLightEdges(int16_t light) { m3d::MarkLightEdges(light); }
const Env3DHooks kNeutralHooks{NoViewSettings, NoPaletteEntry, NoDropLightBodies, MarkModelLightEdges};
Env3DHooks gHooks = kNeutralHooks;

// The handle is dereferenced at every call because resizing may move its block; a pointer kept
// across GrowSlots could point at the old place.
View3DState** ViewSlots() { return gViewSlots != nullptr ? reinterpret_cast<View3DState**>(*gViewSlots) : nullptr; }
ViewXformStack** XformSlots() {
  return gXformSlots != nullptr ? reinterpret_cast<ViewXformStack**>(*gXformSlots) : nullptr;
}

ViewXformStack* Fallback() {
  // A capacity of 0 marks the first use. The capacity has to be set before the reset, which loops
  // up to it.
  if (gFallback.head.capacity == 0) {
    gFallback.head.capacity = kStackEntries + 3;
    ResetViewXformStack(&gFallback.head);
  }
  return &gFallback.head;
}

void DisposeStack(ViewXformStack* s) {
  // The fallback is static memory and several entries may be using it, so it must not reach
  // DisposePtr.
  if (s != nullptr && s != &gFallback.head) tb::DisposePtr(reinterpret_cast<tb::Ptr>(s));
}

// Both slot arrays hold n entries, the new ones nil; false (both as they were) when either cannot.
bool GrowSlots(int16_t n) {
  const tb::Size bytes = static_cast<tb::Size>(n) * static_cast<tb::Size>(sizeof(void*));
  // First allocation: the globals are set only once both handles exist, so a half-made pair is
  // never visible.
  if (gViewSlots == nullptr || gXformSlots == nullptr) {
    tb::Handle views = tb::NewHandleClear(bytes);
    tb::Handle stacks = views != nullptr ? tb::NewHandleClear(bytes) : nullptr;
    if (views == nullptr || stacks == nullptr) {
      if (views != nullptr) tb::DisposeHandle(views);
      return false;
    }
    gViewSlots = views;
    gXformSlots = stacks;
    gSlotCount = n;
    return true;
  }
  const tb::Size old = static_cast<tb::Size>(gSlotCount) * static_cast<tb::Size>(sizeof(void*));
  tb::SetHandleSize(gViewSlots, bytes);
  if (tb::MemError() != 0) return false;
  tb::SetHandleSize(gXformSlots, bytes);
  if (tb::MemError() != 0) {
    // The first array has already grown; shrinking it back keeps both arrays at gSlotCount
    // elements.
    tb::SetHandleSize(gViewSlots, old);
    return false;
  }
  // Growing a handle does not clear the added bytes, and a nil element is what tells SelectSlot to
  // make a block.
  for (int16_t i = gSlotCount; i < n; ++i) {
    ViewSlots()[i] = nullptr;
    XformSlots()[i] = nullptr;
  }
  gSlotCount = n;
  return true;
}

// The record made on first use (tests and tools that do not run the start-up).
void EnsureEnv() {
  if (gEnv3D != nullptr) return;
  // The order matters: ResetEnv3D reaches the record through CurEnv3D, which calls EnsureEnv
  // again. That inner call returns at once because Init3DEnv has already set gEnv3D.
  Init3DEnv();
  ResetEnv3D();
}

// Makes entry slot current; false when the slot arrays could not grow (nothing selected).
bool SelectSlot(int16_t slot) {
  // A negative slot keeps the current selection and counts as success.
  if (slot < 0) return true;
  EnsureEnv();
  if (slot >= gSlotCount || gViewSlots == nullptr) {
    // Grows to exactly slot + 1 elements: with 4 slots, selecting slot 6 makes 7. INT16_MAX is
    // refused because slot + 1 would not fit in int16_t.
    if (slot >= INT16_MAX || !GrowSlots(std::max<int16_t>(static_cast<int16_t>(slot + 1), gSlotCount))) return false;
  }
  View3DState*& view = ViewSlots()[slot];
  if (view == nullptr) {
    if (slot == 0) {
      view = &gEnv3D->view0;
      gView3D = view;
    } else if (tb::Ptr p = tb::NewPtrClear(sizeof(View3DState)); p != nullptr) {
      view = reinterpret_cast<View3DState*>(p);
      // Must come before the reset, which fills whatever view state is current.
      gView3D = view;
      ResetView3DState();
    } else {
      // Without memory the entry borrows view0. Its slot stays nil, so the next selection tries
      // the allocation again.
      gView3D = &gEnv3D->view0;
    }
  } else {
    gView3D = view;
  }
  if (XformSlots()[slot] == nullptr) NewViewXformStack(slot, kStackEntries);
  gViewXforms = XformSlots()[slot] != nullptr ? XformSlots()[slot] : Fallback();
  if (slot > 0) {
    // The kViewShared bits are common to all entries and view0 holds the master copy; the entry
    // keeps its own value for the other flag bits.
    gView3D->flags = static_cast<uint16_t>((gView3D->flags & ~kViewShared) | (gEnv3D->view0.flags & kViewShared));
  }
  ClampEnvCounts();
  gHooks.viewSettingsChanged();
  return true;
}

void ForgetEntry(int16_t slot) {
  View3DState*& view = ViewSlots()[slot];
  ViewXformStack*& stack = XformSlots()[slot];
  // The current pointers move to entry 0 before the blocks are freed, so they never refer to
  // released memory. Both move together even if only one matches, which keeps view and stack on
  // the same entry.
  if (gView3D == view || gViewXforms == stack) {
    gView3D = &gEnv3D->view0;
    gViewXforms = XformSlots()[0] != nullptr ? XformSlots()[0] : Fallback();
  }
  if (view != nullptr && view != &gEnv3D->view0) tb::DisposePtr(reinterpret_cast<tb::Ptr>(view));
  DisposeStack(stack);
  view = nullptr;
  stack = nullptr;
}

bool Finite(const double* d, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(d[i])) return false;
  }
  return true;
}

}  // namespace

// Copies 18 consecutive doubles starting at b1, so it relies on b1 and b2 lying next to each other
// without a gap. For the perspective, parallel and panorama kinds only the first 16 must be
// finite, and the distance and tangent must be positive as well; other kinds from 0 to 15 need all
// 18 finite.
bool IsUsableProjRec(const ProjRec& p) {
  double d[18];
  std::memcpy(d, &p.b1, sizeof d);
  if (p.kind == kProjPersp || p.kind == kProjParallel || p.kind == kProjPano) {
    return Finite(d, 16) && p.b2.lens.projDist > 0.0 && p.b2.lens.tangent > 0.0;
  }
  return p.kind >= 0 && p.kind <= 15 && Finite(d, 18);
}

namespace {

void FillViewDefaults(View3DState* v) {
  std::memset(v, 0, sizeof *v);
  InitProjRec(7, v, 270.0);
  v->viewAngle = 270.0f;
  v->method = 10;
  v->flags = 0;
  // Order is top, left, bottom, right: 200 high and 300 wide, the same size as the default picture
  // in InitRenderSettings.
  const int16_t rect[4] = {0, 0, 200, 300};
  std::memcpy(v->imageRect, rect, sizeof rect);
  v->xform = kIdentityXform;
  for (uint16_t& c : v->backColor) c = 65535;
  v->auxFlag = 0;
}

}  // namespace

ViewXform* ViewXformEntries(ViewXformStack* stack) {
  return reinterpret_cast<ViewXform*>(reinterpret_cast<char*>(stack) + sizeof(ViewXformStack));
}

void SetEnv3DHooks(const Env3DHooks* hooks) {
  // The hooks are copied, so the caller's structure need not outlive the call. Nil members are
  // replaced by the neutral ones below, which lets the rest of the code call hooks without testing
  // them.
  gHooks = hooks != nullptr ? *hooks : kNeutralHooks;
  if (gHooks.viewSettingsChanged == nullptr) gHooks.viewSettingsChanged = NoViewSettings;
  if (gHooks.setPaletteEntry == nullptr) gHooks.setPaletteEntry = NoPaletteEntry;
  if (gHooks.dropLightBodies == nullptr) gHooks.dropLightBodies = NoDropLightBodies;
  if (gHooks.markLightEdges == nullptr) gHooks.markLightEdges = MarkModelLightEdges;
}
const Env3DHooks& GetEnv3DHooks() { return gHooks; }

// ---- Life cycle and entries ----

int16_t Init3DEnv() {
  if (gEnv3D != nullptr) Dispose3DEnv();
  gEnv3D = &gEnvStore;
  // The projection code reads and writes the current view state through these.
  static const ViewStateRefs refs{
      [] { return &CurView3DState()->proj; }, [](float degrees) { CurView3DState()->viewAngle = degrees; },
      [](uint16_t sky[3], uint16_t ground[3]) {
        std::memcpy(sky, CurEnv3D()->render.skyColour, 6);
        std::memcpy(ground, CurEnv3D()->render.groundColour, 6);
      }};
  // The functions look up the current record at each call, so this one registration follows every
  // later change of entry.
  SetViewStateRefs(&refs);
  gView3D = &gEnv3D->view0;
  // Set before any allocation: if the slot arrays or the stack cannot be made, the function
  // reports kFail but view0 and the fallback still serve as current.
  gViewXforms = Fallback();
  gDefaultEntry = 0;
  gSlotCount = 0;
  const bool slots = GrowSlots(kStartSlots);
  int16_t result = slots ? int16_t{0} : kFail;
  if (slots) {
    ViewSlots()[0] = &gEnv3D->view0;
    if (NewViewXformStack(0, kStackEntries) != 0) result = kFail;
    if (XformSlots()[0] != nullptr) gViewXforms = XformSlots()[0];
  }
  ResetView3DState();
  return result;
}

void Dispose3DEnv() {
  if (gEnv3D == nullptr) return;
  for (int16_t i = 0; i < gSlotCount && gViewSlots != nullptr; ++i) {
    View3DState*& view = ViewSlots()[i];
    // Slot 0's view is part of the static record and must not be disposed; only the blocks of
    // later slots came from NewPtrClear.
    if (i > 0 && view != nullptr && view != &gEnv3D->view0) tb::DisposePtr(reinterpret_cast<tb::Ptr>(view));
    view = nullptr;
    DisposeStack(XformSlots()[i]);
    XformSlots()[i] = nullptr;
  }
  if (gViewSlots != nullptr) tb::DisposeHandle(gViewSlots);
  if (gXformSlots != nullptr) tb::DisposeHandle(gXformSlots);
  gViewSlots = gXformSlots = nullptr;
  gSlotCount = 0;
  gDefaultEntry = 0;
  // Back to nil, so the next accessor call starts the environment afresh through EnsureEnv.
  gEnv3D = nullptr;
  gView3D = nullptr;
  gViewXforms = nullptr;
}

int16_t NewViewXformStack(int16_t slot, int16_t n) {
  // The upper limit keeps n + 3 within int16_t. The usual n of 20 gives a capacity of 23 entries.
  if (slot < 0 || slot >= gSlotCount || gXformSlots == nullptr || n < 0 || n > INT16_MAX - 3) return kFail;
  const int16_t capacity = static_cast<int16_t>(n + 3);
  tb::Ptr p = tb::NewPtrClear(static_cast<tb::Size>(sizeof(ViewXformStack) + capacity * sizeof(ViewXform)));
  if (p == nullptr) return kFail;
  auto* stack = reinterpret_cast<ViewXformStack*>(p);
  stack->depth = 0;
  stack->capacity = capacity;
  ResetViewXformStack(stack);
  // The old stack goes only after the new one exists, so a failed allocation leaves the slot as it
  // was.
  DisposeStack(XformSlots()[slot]);
  XformSlots()[slot] = stack;
  return 0;
}

void ResetViewXformStack(ViewXformStack* stack) {
  if (stack == nullptr) return;
  ViewXform* e = ViewXformEntries(stack);
  // Writes every entry up to the capacity, not just those in use; depth is left alone.
  for (int16_t i = 0; i < stack->capacity; ++i) e[i] = kIdentityXform;
}

int16_t EnvSlotCount() { return gSlotCount; }
int16_t DefaultEnvEntry() { return gDefaultEntry; }

// Switches the view state and transform stack but not the model; SelectEnvEntry does both.
void SelectViewSlot(int16_t slot) { SelectSlot(slot); }

int16_t SelectEnvEntry(int16_t slot, bool makeDefault) {
  if (slot < 0) return kFail;
  // When the slot arrays cannot grow nothing is selected: the model of this entry is not made
  // current either, so the view state and the model always belong to one entry.
  if (!SelectSlot(slot)) return kFail;
  // Models are made only in a started model store (the program starts it before any window).
  if (m3d::GetModelCount() == 0 || m3d::SelectModel(slot, true) != 0) return kFail;
  // Reached only when view and model were both selected, so a failed call leaves the earlier
  // default in force.
  if (makeDefault) gDefaultEntry = slot;
  return 0;
}

int16_t ReselectEnvEntry() { return SelectEnvEntry(gDefaultEntry, false); }

void FreeEnvEntry(int16_t slot) {
  EnsureEnv();
  // Entry 0 cannot be freed, since its view state belongs to the record and the other entries fall
  // back on it.
  if (slot <= 0 || slot >= gSlotCount || gViewSlots == nullptr) return;
  ForgetEntry(slot);
  m3d::DropModel(slot);
}

void FreeEnvEntries() {
  EnsureEnv();
  const int16_t models = m3d::GetModelCount();
  if (models <= 1) return;
  // Covers both models without a slot and slots without a model: 3 models and 7 slots give entries
  // 6 down to 2. Entries 0 and 1 stay.
  for (int16_t i = static_cast<int16_t>(std::max(models, gSlotCount) - 1); i >= 2; --i) {
    if (i < gSlotCount && gViewSlots != nullptr) ForgetEntry(i);
    m3d::DropModel(i);
  }
  m3d::SelectModel(0, true);
}

View3DState* EnvEntryView(int16_t slot) {
  EnsureEnv();
  if (slot < 0 || slot >= gSlotCount || gViewSlots == nullptr) return nullptr;
  // Nil also for a valid slot that was never selected; looking at an entry does not make its view
  // state.
  return ViewSlots()[slot];
}

ViewXformStack* EnvEntryStack(int16_t slot) {
  EnsureEnv();
  if (slot < 0 || slot >= gSlotCount || gXformSlots == nullptr) return nullptr;
  return XformSlots()[slot];
}

// ---- The current records ----

Env3DRec* CurEnv3D() {
  EnsureEnv();
  return gEnv3D;
}
View3DState* CurView3DState() {
  EnsureEnv();
  return gView3D;
}
ViewXformStack* CurViewXforms() {
  EnsureEnv();
  return gViewXforms;
}

// ---- Resets ----

void InitProjRec(int16_t kind, View3DState* state, double angle) {
  if (state == nullptr) return;
  // kProjNoMatrix has no standard matrix to set, so kind 7, the default view, is used in its
  // place.
  SetStdViewMatrix(kind == kProjNoMatrix ? int16_t{7} : kind, &state->proj, angle);
}

void ResetView3DState() {
  // Acts on the selected entry's view state, which is view0 only while no other entry is current.
  FillViewDefaults(CurView3DState());
  ApplyPrefColors3D(false);
}

void InitRenderSettings(RenderSettings* block) {
  if (block == nullptr) return;
  RenderSettings s{};
  s.transpOn = 1;
  s.smoothOn = 1;
  s.shadowOn = 0;
  s.emissionOn = 1;
  s.specularOn = 1;
  s.hazeOn = 1;
  s.spotFalloffOn = 1;
  s.textureOn = 1;
  s.scanMode = 1;
  s.shadowMode = 1;
  s.lightFlags = 1;
  s.bkgFlags = 0;
  s.hazeDensity = 0.3f;
  // Rows and columns count from 1 and both ends are included, so 1..200 and 1..300 cover the whole
  // 300 x 200 picture.
  s.firstRow = 1;
  s.lastRow = 200;
  s.bandLines = 1;
  s.firstCol = 1;
  s.lastCol = 300;
  s.colourCacheRun = 1;
  s.oversample = 2;
  s.outCode = 255 * 4 + 2;
  s.outRec[0] = 65535;
  s.outRec[1] = 0;
  s.outRec[2] = 65535;
  s.picWidth = 300;
  s.picHeight = 200;
  s.picResolution = 72;
  s.skyColour[0] = 50000;
  s.skyColour[1] = 60000;
  s.skyColour[2] = 65000;
  s.groundColour[0] = 33000;
  s.groundColour[1] = 47000;
  s.groundColour[2] = 40000;
  s.oldResolution = 72;
  // The file reference's reset is an all-zero record: no volume, no folder, an empty name.
  *block = s;
}
void ResetRenderSettings() { InitRenderSettings(&CurEnv3D()->render); }

double HazeClassValue(int16_t hazeClass) {
  switch (hazeClass) {
    case 1: return 0.3;
    case 2: return 1.0;
    case 3: return 9.0;
    default: return 0.0;
  }
}

// Each limit lies 0.05 below the value HazeClassValue gives for that class, so a stored density
// maps back to its class despite float rounding: 0.3f exceeds 0.25 and gives 1. Values in between
// go to the lower class, for example 0.5 gives 1.
int16_t HazeClass(double density) {
  if (density > 8.95) return 3;
  if (density > 0.95) return 2;
  if (density > 0.25) return 1;
  return 0;
}

void GetRenderAuxFlag(uint8_t* flag) {
  if (flag != nullptr) *flag = CurEnv3D()->render.auxFlag;
}
void SetRenderAuxFlag(uint8_t flag) { CurEnv3D()->render.auxFlag = flag; }
void GetRenderBkgFlags(int16_t* flags) {
  if (flags != nullptr) *flags = CurEnv3D()->render.bkgFlags;
}
void SetRenderBkgFlags(int16_t flags) { CurEnv3D()->render.bkgFlags = flags; }

void ResetEnv3D() {
  Env3DRec* e = CurEnv3D();
  // Clears only what precedes view0; the view state and render settings are filled by their own
  // resets below.
  std::memset(e, 0, offsetof(Env3DRec, view0));
  std::memcpy(e->product, "Murvidax", 8);
  std::memcpy(e->platform, "Mac     ", 8);
  std::memcpy(e->version, "4.6", 3);
  if (const char* t = GetCTimeStr(); t != nullptr) {
    // At most size - 1 bytes are copied, so the cleared last byte still ends the text.
    std::memcpy(e->dateStamp, t, std::min<size_t>(std::strlen(t), sizeof e->dateStamp - 1));
  }
  std::memcpy(e->maker, "Corrivanta", 10);
  std::memcpy(e->filler, "     ", 5);
  ResetView3DState();
  ResetRenderSettings();
  e->hiddenLineParam = 5;
  e->dispFlags = 0;
  e->dispCount1 = 1;
  e->dispCount2 = 0;
  std::memset(e->shadowBlock, 0, sizeof e->shadowBlock);
  e->reportOption = 1;
}

// ---- Whole-record access ----

void GetView3DState(View3DState* dst) {
  if (dst != nullptr) *dst = *CurView3DState();
}
void SetView3DState(const View3DState* src) {
  if (src != nullptr) *CurView3DState() = *src;
}

void GetEnvSettings(EnvSettings* out) { *out = CurEnv3D()->render; }
void SetEnvSettings(const EnvSettings& in) {
  CurEnv3D()->render = in;
  GetViewXform();
}

void GetRenderFileRef(EnvFileRef* dst) {
  if (dst != nullptr) *dst = CurEnv3D()->render.bkgPictRef;
}
void SetRenderFileRef(const EnvFileRef* src) {
  if (src == nullptr) return;
  CurEnv3D()->render.bkgPictRef = *src;
  GetViewXform();
}

void GetBackgroundSpec(int16_t* volume, int32_t* folderId, unsigned char name[32]) {
  const EnvFileRef& r = CurEnv3D()->render.bkgPictRef;
  *volume = r.volume;
  *folderId = r.folderId;
  std::memcpy(name, r.name, sizeof r.name);
  // The first byte is the length, and a 32-byte field has room for 31 characters; a larger length
  // is treated as no name.
  if (name[0] > 31) name[0] = 0;
}

void SetBackgroundSpec(int16_t volume, int32_t folderId, const unsigned char* name) {
  EnvFileRef r{};
  // Starts from the stored reference so that its other fields survive the change.
  GetRenderFileRef(&r);
  r.volume = volume;
  r.folderId = folderId;
  // Clears the old name first, so no characters of a longer earlier name remain behind a shorter
  // one in the saved record.
  std::memset(r.name, 0, sizeof r.name);
  const size_t n = name != nullptr ? std::min<size_t>(name[0], 31) : 0;
  r.name[0] = static_cast<uint8_t>(n);
  if (n > 0) std::memcpy(r.name + 1, name + 1, n);
  SetRenderFileRef(&r);
}

// Repairs the settings in place and returns true when nothing had to change. The picture size is
// settled first because the row and column limits below depend on it.
bool SanitizeEnvSettings(EnvSettings* s) {
  const EnvSettings before = *s;
  RenderSettings f{};
  InitRenderSettings(&f);
  if (s->picWidth < kMinImageSide || s->picWidth > kMaxRenderSide || s->picHeight < kMinImageSide ||
      s->picHeight > kMaxRenderSide) {
    // Width and height are replaced as a pair, even if only one is out of range.
    s->picWidth = f.picWidth;
    s->picHeight = f.picHeight;
  }
  if (s->picResolution < 1) s->picResolution = f.picResolution;
  s->firstRow = std::clamp<int16_t>(s->firstRow, 1, s->picHeight);
  // Uses the already corrected first row as its lower limit, so the range is never reversed: with
  // height 200, rows 250..100 become 200..200.
  s->lastRow = std::clamp<int16_t>(s->lastRow, s->firstRow, s->picHeight);
  s->firstCol = std::clamp<int16_t>(s->firstCol, 1, s->picWidth);
  s->lastCol = std::clamp<int16_t>(s->lastCol, s->firstCol, s->picWidth);
  if (s->bkgPictRef.name[0] > 31) s->bkgPictRef.name[0] = 0;
  if (s->bkgPict != 0) s->bkgPict = 1;
  s->oldBkgPict = s->bkgPict;
  if (s->keepProportions > 1) s->keepProportions = 1;
  if (!std::isfinite(s->hazeDensity)) s->hazeDensity = f.hazeDensity;
  s->oversample = std::clamp<int16_t>(s->oversample, 1, 4);
  s->scanMode = std::clamp<int16_t>(s->scanMode, 1, 4);
  s->bandLines = std::max<int16_t>(s->bandLines, 1);
  s->colourCacheRun = std::max<int16_t>(s->colourCacheRun, 0);
  return std::memcmp(&before, s, sizeof before) == 0;
}

bool SanitizeView3DState(View3DState* s) {
  if (s == nullptr) return true;
  // Without a usable projection the whole view state goes back to defaults, not only the
  // projection; the milder faults below are repaired one by one.
  if (!IsUsableProjRec(s->proj) || !std::isfinite(s->viewAngle)) {
    FillViewDefaults(s);
    return false;
  }
  bool same = true;
  // Computed in 32 bits, because the difference of two int16 values can reach 65535.
  const int32_t w = int32_t{s->imageRect[3]} - s->imageRect[1];
  const int32_t h = int32_t{s->imageRect[2]} - s->imageRect[0];
  if (w < kMinImageSide || w > kMaxRenderSide || h < kMinImageSide || h > kMaxRenderSide) {
    const int16_t rect[4] = {0, 0, 200, 300};
    std::memcpy(s->imageRect, rect, sizeof rect);
    same = false;
  }
  if (s->qualityClass < 0 || s->qualityClass > 3) {
    s->qualityClass = std::clamp<int16_t>(s->qualityClass, 0, 3);
    same = false;
  }
  const float xf[4] = {s->xform.hScale, s->xform.vScale, s->xform.hOffset, s->xform.vOffset};
  for (float v : xf) {
    if (!std::isfinite(v)) {
      s->xform = kIdentityXform;
      same = false;
      break;
    }
  }
  // The direction and the two angles describe one light, so a single bad value resets all five to
  // a matching set: (0, 0, 1) is straight up, altitude 90.
  for (float v : {s->lightDir[0], s->lightDir[1], s->lightDir[2], s->lightAz, s->lightAlt}) {
    if (!std::isfinite(v)) {
      s->lightDir[0] = s->lightDir[1] = 0.0f;
      s->lightDir[2] = 1.0f;
      s->lightAz = 0.0f;
      s->lightAlt = 90.0f;
      same = false;
      break;
    }
  }
  return same;
}

const uint8_t* Env3DRecBytes() { return reinterpret_cast<const uint8_t*>(CurEnv3D()); }

void GetEnv3DRecRange(int32_t from, int32_t n, uint8_t* out) {
  // Comparing with size - n instead of adding from + n avoids overflow for large arguments. A
  // refused range leaves the output untouched.
  if (from < 0 || n < 0 || from > kEnv3DRecSize - n) return;
  std::memcpy(out, Env3DRecBytes() + from, static_cast<size_t>(n));
}
void SetEnv3DRecRange(int32_t from, int32_t n, const uint8_t* in) {
  if (from < 0 || n < 0 || from > kEnv3DRecSize - n) return;
  std::memcpy(reinterpret_cast<uint8_t*>(CurEnv3D()) + from, in, static_cast<size_t>(n));
}

void PackEnvSection(uint8_t out[kEnvSectionSize], bool stampDate) {
  // The date stamp tells when the record was written last.
  Env3DRec* e = CurEnv3D();
  // The stamp is written into the live record, not just the packed copy, so both show the same
  // date afterwards.
  if (const char* t = stampDate ? GetCTimeStr() : nullptr; t != nullptr) {
    std::memset(e->dateStamp, 0, sizeof e->dateStamp);
    std::memcpy(e->dateStamp, t, std::min<size_t>(std::strlen(t), sizeof e->dateStamp - 1));
  }
  std::memset(out, 0, kEnvSectionSize);
  std::memcpy(out, kTag, 4);
  std::memcpy(out + 4, CurEnv3D(), kEnv3DRecSize);
  // Folder ids hold only for the run that made them: the background picture's full path goes with
  // the record, so that a later run finds the file again. A path that does not fit leaves the field
  // empty.
  int16_t volume = 0;
  int32_t folderId = 0;
  unsigned char name[32] = {};
  GetBackgroundSpec(&volume, &folderId, name);
  // The record is already packed here; without a picture name or folder the path field simply
  // stays zero.
  if (name[0] == 0 || folderId == 0) return;
  char path[emu::kMaxPathText] = {};
  if (!emu::GetFilePath(volume, folderId, name, path)) return;
  const size_t length = std::strlen(path);
  // Strictly shorter than the field, so at least one zero byte follows the path; TakeEnvSection
  // looks for that byte.
  if (length < static_cast<size_t>(kPathField)) std::memcpy(out + kPathAt, path, length);
}

bool TakeEnvSection(const uint8_t* body, int32_t length) {
  // Two lengths are accepted: with the path field, and the tag and record alone. Length and tag
  // are checked before anything is written, so a refused section leaves the current record intact.
  if (body == nullptr || (length != kEnvSectionSize && length != 4 + kEnv3DRecSize)) return false;
  if (std::memcmp(body, kTag, 4) != 0) return false;
  Env3DRec* e = CurEnv3D();
  std::memcpy(e, body + 4, kEnv3DRecSize);
  // What drives drawing, loops and memory is made safe; a sound record stays as it was read.
  if (!SanitizeView3DState(&e->view0)) ApplyLightFields(&e->view0);
  SanitizeEnvSettings(&e->render);
  ClampEnvCounts();
  if (length != kEnvSectionSize) return true;
  // The path field names the background picture for this run. An empty field (a record written
  // without one), a path without its end, one that names no folder of this machine or a name longer
  // than the reference holds keeps the reference as stored: the missing-items check then reports the
  // picture, and an archive's reader puts its extracted copy there.
  const uint8_t* field = body + kPathAt;
  // The end of the text must be found inside the field before the field is passed on as a C
  // string.
  if (std::memchr(field, 0, static_cast<size_t>(kPathField)) == nullptr || field[0] == 0) return true;
  int16_t volume = 0;
  int32_t folderId = 0;
  unsigned char name[64] = {};
  if (emu::InsertFile(reinterpret_cast<const char*>(field), &volume, &folderId, name) && name[0] > 0 &&
      name[0] <= 31) {
    SetBackgroundSpec(volume, folderId, name);
  }
  return true;
}

namespace {

// The values of the record from the view angle on (offset, kind, count): 's' int16, 'l' int32,
// 'f' float, 'c' three int16 (a colour), 'r' four int16 (a rectangle).
struct EnvSwapItem {
  int16_t at;
  char kind;
  int16_t count;
};
// Offsets count from the start of the whole record. The ranges do not overlap, so no value is
// swapped twice and the order of the items is free. The first one begins at 216, right after the
// 18 doubles that SwapEnv3DRec handles itself.
constexpr EnvSwapItem kEnvTailSwaps[] = {
    {216, 'f', 1}, {220, 's', 2}, {224, 'r', 1}, {232, 'f', 4}, {248, 'c', 1}, {254, 's', 1}, {256, 'f', 5},
    {276, 'c', 3}, {294, 's', 1}, {304, 's', 4}, {312, 'f', 1}, {316, 's', 8}, {332, 'c', 1}, {346, 'c', 1},
    {354, 'c', 1}, {338, 's', 3}, {352, 's', 1}, {360, 's', 2}, {404, 'r', 1}, {412, 's', 4}, {424, 'f', 1},
    {452, 's', 2},
};
constexpr int32_t kEnvCreatorBytes = 58;
constexpr int32_t kPictureRefAt = 366;

}  // namespace

// The shift is how many bytes closer to the start the fields lie in the caller's buffer: with a
// shift of 16, the float at 216 is swapped at 200. The count repeats an item at its own width, so
// {276, 'c', 3} swaps colours at 276, 282 and 288.
void SwapEnvTail(uint8_t* rec, int32_t shift) {
  for (const EnvSwapItem& s : kEnvTailSwaps) {
    for (int i = 0; i < s.count; ++i) {
      switch (s.kind) {
        case 's': SwapShort(rec + s.at - shift + 2 * i); break;
        case 'l': SwapLong(rec + s.at - shift + 4 * i); break;
        case 'f': SwapFloat(rec + s.at - shift + 4 * i); break;
        case 'c': Swap3Shorts(rec + s.at - shift + 6 * i); break;
        case 'r': SwapRect(rec + s.at - shift + 8 * i); break;
        default: break;
      }
    }
  }
  // The picture's file reference names a volume and folder of the other machine: none here.
  std::memset(rec + kPictureRefAt - shift, 0, 6);
  // Clearing the length byte is enough to make the name empty; the characters after it are not
  // touched.
  rec[kPictureRefAt + 6 - shift] = 0;
}

void SwapEnv3DRec(uint8_t rec[kEnv3DRecSize]) {
  // Through the file's character table, when one is set (no table: the texts stay as they are).
  const CharTable* table = GetCurrentCharTable();
  // A table whose entry 1 is zero counts as not set. Only the leading text bytes are translated;
  // they are single characters and need no swapping.
  if (table != nullptr && table->table[1] != 0) TranslateChars(reinterpret_cast<char*>(rec), kEnvCreatorBytes);
  SwapShort(rec + 64);
  SwapShort(rec + 66);
  SwapLong(rec + 68);
  // The projection's doubles fill bytes 72 to 215; the tail table continues from there with a
  // shift of 0, as this is a full record.
  for (int i = 0; i < 18; ++i) SwapDouble(rec + 72 + 8 * i);
  SwapEnvTail(rec, 0);
}
