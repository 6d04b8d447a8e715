/*
 * Holds the one run block of the process and carries out the changes that commands make to it,
 * calling optional host slots to flush bodies and to begin and end services. The block is created
 * first, then given its environment, then begun; many setters and getters use it without a null
 * test. A forced flush is followed by the body-limit rule, which sets the flush switch again.
 * Ending a run closes the host services but leaves the block itself, which is freed separately.
 */
#include "script/run_block.h"

#include "script/cut_planes.h"

#include <cmath>
#include <cstring>
#include <new>

#include "script/part_files.h"
#include "script/messages.h"
#include "script/script_source.h"

namespace {

RunBlock* gBlock = nullptr;
uint8_t gCheckMode = 0;
const HostCallbacks kNoSlots = {};

constexpr double kMinLen = 0.00001;

// The body-limit rule: the per-body switch is on while the limit is negative or the bodies started
// are below it.
void ApplyForceFlushRule() {
  // With a limit of 5, counters 0 to 4 turn the switch on and 5 turns it off; a limit of 0 keeps
  // it off from the first body.
  int32_t limit = gBlock->env.BodyLimit;
  gBlock->build.forceFlush = (limit < 0 || gBlock->bodyCounter < limit) ? 1 : 0;
}

int16_t CallFlush() {
  if (HostSlots().FlushBody3D == nullptr) return 0;
  return HostSlots().FlushBody3D(&gBlock->build, 0) < 0 ? -1 : 0;
}

// A missing slot counts as success, so a host may leave out services it does not offer.
int16_t CallVoid(HostVoidProc proc) { return proc != nullptr ? proc() : 0; }

int16_t CallBody(BodyStateProc proc) { return proc != nullptr ? proc(&gBlock->build) : 0; }

AttrRef* RefOfKind(int16_t kind) {
  switch (kind) {
    case kAttrMaterial: return &gBlock->curMaterial;
    case kAttrFill: return &gBlock->curFill;
    case kAttrLineType: return &gBlock->curLineType;
    case kAttrStyle: return &gBlock->curStyle;
    default: return nullptr;
  }
}

}  // namespace

int16_t NewRunBlock() {
  if (gBlock != nullptr) return 0;
  gBlock = new (std::nothrow) RunBlock{};
  return gBlock != nullptr ? 0 : -1;
}

void DisposeRunBlock() {
  if (gBlock == nullptr) return;
  for (DefTable& t : gBlock->defTables) FreeDefTable(&t);
  delete gBlock;
  gBlock = nullptr;
}

RunBlock* GetRunBlock() { return gBlock; }

// Without a block this gives a table of empty slots, so callers need only test the slot. Otherwise
// the reference points into the block and must not be kept past DisposeRunBlock.
const HostCallbacks& HostSlots() { return gBlock != nullptr ? gBlock->env.callbacks : kNoSlots; }

int16_t SetRunEnv(int16_t mode, const QZLHostEnv* env) {
  if (gBlock == nullptr || env == nullptr) return -1;
  gBlock->env = *env;
  // Kept outside the block, so GetEngineCheckMode still answers after the block is gone.
  gCheckMode = env->CheckMode;
  SetScriptProgressPhase(mode);
  return 0;
}

uint8_t GetEngineCheckMode() { return gCheckMode; }

int16_t BeginRunBlock() {
  if (gBlock == nullptr) return -1;
  const HostCallbacks& h = HostSlots();
  if (h.ResetWarnings != nullptr && h.ResetWarnings(nullptr, nullptr, 0) < 0) return -1;
  gBlock->surf3D = -1.0;
  gBlock->vol3D = -1.0;
  gBlock->position = -1;
  gBlock->cmdMode = 1;
  gBlock->reportLines = 0;
  for (int i = 0; i < 5; ++i) {
    if (NewDefTable(&gBlock->defTables[i]) != 0) {
      for (int k = 0; k < i; ++k) FreeDefTable(&gBlock->defTables[k]);
      return -1;
    }
  }
  // ended is the number of services that did start: a failure of BeginChannels passes 2, which
  // ends the body and property services only.
  auto fail = [&](int ended) {
    // Ends, in the order begun, the services already begun.
    if (ended >= 1) CallBody(h.EndBody3D);
    if (ended >= 2) CallVoid(h.EndProps);
    if (ended >= 3) CallVoid(h.EndChannels);
    if (ended >= 4) CallVoid(h.EndUI);
    for (DefTable& t : gBlock->defTables) FreeDefTable(&t);
    return static_cast<int16_t>(-1);
  };
  // The cut list a run starts with is its own: a finished run freed its list, and an outer run's list
  // is kept in the block its nested run is given back (a host without BeginBody3D never sets one up).
  ClearDynArr(&gBlock->build.cutPlanes);
  if (CallBody(h.BeginBody3D) < 0) return fail(0);
  if (CallVoid(h.BeginProps) < 0) return fail(1);
  if (CallVoid(h.BeginChannels) < 0) return fail(2);
  if (CallVoid(h.BeginUI) < 0) return fail(3);
  if (CallVoid(h.BeginValues) < 0) return fail(4);
  gBlock->bodyCounter = 0;
  ApplyForceFlushRule();
  gBlock->boxFlag = 0;
  // Count mode reads only countA, so a run starts with 36 segments and the other arguments have no
  // effect.
  SetResolution(kResolCount, 36, 1.0, 1.0, 36);
  SetModelMode(2);
  CheckBox3D(0, 100, 0, 100, 0, 100);
  return BeginBodyItems();
}

int16_t EndRunBlock() {
  if (gBlock == nullptr) return -1;
  for (DefTable& t : gBlock->defTables) FreeDefTable(&t);
  const HostCallbacks& h = HostSlots();
  // The result is held until the end, so a failing EndChannels does not keep the other services
  // from being closed; it alone decides the return value.
  int16_t channels = CallVoid(h.EndChannels);
  CallBody(h.EndBody3D);
  // Records a host without a body builder never freed (its list was set up by the cut commands).
  FreeCutPlaneList(&gBlock->build);
  CallVoid(h.EndProps);
  CallVoid(h.EndUI);
  CallVoid(h.EndValues);
  return channels < 0 ? -1 : 0;
}

int16_t SetResolution(int32_t mode, int32_t countA, double radiusA, double radiusB, int32_t countB) {
  switch (mode) {
    case kResolRadius:
      // The negated test also refuses NaN, and a refused call leaves the earlier resolution in
      // force. The counts are stored unchecked; ArcSegments limits what it makes of them to 1 to
      // 360.
      if (!(radiusA >= 0.0 && radiusA <= radiusB)) return ReportQZLWarning(1006);
      gBlock->resolMode = kResolRadius;
      gBlock->resolR1 = radiusA;
      gBlock->resolR2 = radiusB;
      gBlock->resolN1 = countA;
      gBlock->resolN2 = countB;
      return 0;
    case kResolToler:
      if (!(radiusA >= kMinLen)) return ReportQZLWarning(1007);
      gBlock->resolMode = kResolToler;
      gBlock->resolR1 = radiusA;
      return 0;
    case kResolCount:
      if (countA < 3) return ReportQZLWarning(1013);
      gBlock->resolMode = kResolCount;
      gBlock->resolN1 = countA;
      return 0;
    default:
      return 0;
  }
}

void GetResolution(int32_t* mode, double* r1, double* r2, int32_t* n1, int32_t* n2) {
  if (mode) *mode = gBlock->resolMode;
  if (r1) *r1 = gBlock->resolR1;
  if (r2) *r2 = gBlock->resolR2;
  if (n1) *n1 = gBlock->resolN1;
  if (n2) *n2 = gBlock->resolN2;
}

int32_t ArcSegments(double r) {
  if (!(r >= kMinLen)) return 6;
  double n = 0;
  switch (gBlock->resolMode) {
    case kResolRadius:
      if (r > gBlock->resolR2) {
        n = gBlock->resolN2;
      } else if (r <= gBlock->resolR1) {
        n = gBlock->resolN1;
      } else {
        double span = gBlock->resolR2 - gBlock->resolR1;
        double f = span <= kMinLen ? 0.0 : (r - gBlock->resolR1) / span;
        // With 12 segments up to radius 1 and 36 above radius 3, a radius of 2 gives f = 0.5 and
        // 12 + 24 * 0.5 = 24.
        n = std::trunc(gBlock->resolN1 + (static_cast<double>(gBlock->resolN2) - gBlock->resolN1) * f);
      }
      break;
    case kResolToler:
      // Leaving here for small radii also keeps the acos argument below between 0 and 1.
      if (r <= gBlock->resolR1) return 6;
      // The acos is half the angle of a chord that strays from the arc by exactly the tolerance,
      // so pi divided by it is the segment count; adding 1 before the cut rounds up. Tolerance
      // 0.01 at radius 1 gives about 0.1415, then 23.2, so 23.
      n = std::trunc(M_PI / std::acos(1.0 - gBlock->resolR1 / r) + 1.0);
      break;
    default:
      n = gBlock->resolN1;
      break;
  }
  // Limited in doubles, so that a huge count never passes through an integer conversion.
  if (!(n >= 1.0)) return 1;
  if (n > 360.0) return 360;
  return static_cast<int32_t>(n);
}

int32_t ResolSegments() {
  // N1 is read whatever the mode, so in tolerance mode this is the count left by an earlier call.
  int32_t n = gBlock->resolN1;
  return n < 1 ? 1 : (n > 360 ? 360 : n);
}

int16_t SetRunPen(double pen) {
  // Checked as a number, so that a pen like 65537 is refused instead of wrapping into range.
  if (!(pen >= 1.0 && pen < 100.0)) return ReportQZLWarning(1014);
  gBlock->pen = static_cast<int16_t>(pen);
  return 0;
}

int16_t GetRunPen() { return gBlock->pen; }

int16_t SetModelMode(int32_t mode) {
  // A mode outside 0 to 2 is still stored in modelMode below, but neither changes the body's kind
  // nor flushes.
  if (mode >= 0 && mode <= 2 && gBlock->build.modelKind != mode) {
    gBlock->build.modelKind = static_cast<int16_t>(mode);
    gBlock->build.forceFlush = 1;
    if (CallFlush() != 0) return -1;
    ApplyForceFlushRule();
    BeginBodyItems();
  }
  gBlock->modelMode = mode;
  return 0;
}

int32_t GetModelMode() { return gBlock->modelMode; }

int16_t SetShadowMode(int32_t mode, int32_t kind) {
  uint16_t bits = mode == 1 ? 0x0020 : (mode == 2 ? 0x0040 : 0);
  if (kind == 2) bits |= 0x0080;
  if ((gBlock->build.status & kBodyShadingMask) != bits) {
    gBlock->build.forceFlush = 1;
    if (CallFlush() != 0) return -1;
    ApplyForceFlushRule();
    BeginBodyItems();
  }
  // Written after the flush, so the old bits are still in place while the body is flushed. 0xFF1F
  // clears just the three bits set here; mode 1 with kind 2 then puts in 0x00A0.
  gBlock->build.status = static_cast<uint16_t>((gBlock->build.status & 0xFF1F) | bits);
  gBlock->shadowMode = mode;
  gBlock->shadowKind = kind;
  return 0;
}

void GetShadowMode(int32_t* mode, int32_t* kind) {
  if (mode) *mode = gBlock->shadowMode;
  if (kind) *kind = gBlock->shadowKind;
}

int16_t CheckBox3D(double x1, double x2, double y1, double y2, double z1, double z2) {
  // The limits are checked but not stored. A box that is flat in one direction, such as x1 = x2,
  // is refused and leaves the flag as it was.
  if (!(x2 > x1 && y2 > y1 && z2 > z1)) return ReportQZLWarning(1007);
  gBlock->boxFlag = 1;
  return 0;
}

void SetBoxFlag(uint8_t flag) { gBlock->boxFlag = flag; }
uint8_t GetBoxFlag() { return gBlock->boxFlag; }

int16_t SetSfLineCount(int32_t n) {
  if (n < 0) return ReportQZLWarning(1025);
  gBlock->sfLineCount = n;
  return 0;
}

int32_t GetSfLineCount() { return gBlock->sfLineCount; }

void SetPosition(int16_t n) { gBlock->position = n; }

void SetAttrRef(int16_t kind, AttrRef ref) {
  AttrRef* r = RefOfKind(kind);
  if (r != nullptr) *r = ref;
}

void GetAttrRef(int16_t kind, AttrRef* ref) {
  if (ref == nullptr) return;
  AttrRef* r = RefOfKind(kind);
  *ref = r != nullptr ? *r : AttrRef{1, 0};
}

int16_t SetRunTransf(const double matrix[12], bool saveFlag) {
  Transf* tr = &gBlock->transf;
  // Relies on twelve doubles lying one after another from m11 in Transf, so that layout must not
  // change.
  std::memcpy(&tr->m11, matrix, 12 * sizeof(double));
  switch (gBlock->env.ScriptKind) {
    case kScript2D:
    case kScriptUI:
      CalcTransfStatus(tr);
      break;
    case kScript3D:
      CalcTransfStatus3D(tr);
      break;
    default:
      InitTransf(tr);
      break;
  }
  if (saveFlag) SaveTransf(tr);
  // Tested only after the status has been worked out above; the transformation is already in the
  // block by then, so the warning does not bring back the earlier one.
  if (tr->status & kTransfSingular) return ReportQZLWarning(1004);
  return 0;
}

int16_t BeginBodyItems() {
  gBlock->vertCount = gBlock->vectCount = gBlock->edgeCount = 0;
  return CallBody(HostSlots().MarkBodyBase) < 0 ? -1 : 0;
}

int16_t SetBodyCounter(int32_t n) {
  // n counts from 1: with n = 5 and a limit of 5 the counter becomes 4 and the switch is on.
  gBlock->bodyCounter = n - 1;
  ApplyForceFlushRule();
  if (gBlock->build.bodyType == kBodyTypeUnset) gBlock->build.bodyType = 30900;
  return CallFlush();
}

int16_t ForceFlushBody() {
  gBlock->build.forceFlush = 1;
  gBlock->build.autoStatus = 1;
  // The result is held so that the switch goes back to the limit rule even when the flush fails.
  int16_t r = CallFlush();
  ApplyForceFlushRule();
  return r;
}

int16_t FlushBodyNow() {
  gBlock->build.forceFlush = 1;
  int16_t r = CallFlush();
  ApplyForceFlushRule();
  return r;
}

int16_t SetMacroSource(tb::Handle source, int16_t kind) {
  qzlsrc::SetRunSource(source, kind);
  // The flush goes by the old counter and what follows by the new one: with a limit of 3 and a
  // counter of 2, the switch is 1 going into the flush and 0 on return.
  ApplyForceFlushRule();
  int16_t r = CallFlush();
  ++gBlock->bodyCounter;
  ApplyForceFlushRule();
  return r;
}

int16_t CallResetWarnings(const QZLSource* source, const void* params, int32_t paramLen) {
  ResetWarningsProc proc = HostSlots().ResetWarnings;
  if (proc == nullptr) return 0;
  return proc(source, params, paramLen) < 0 ? -1 : 0;
}

int16_t CheckStoredCode(const QZLSource* part) {
  // The header is checked only for a 3D script whose source is not in memory; other cases, and a
  // call without a block, give 0.
  if (gBlock == nullptr || gBlock->srcInMemory || gBlock->env.ScriptKind != kScript3D) return 0;
  return CheckPartHeader(part);
}

int16_t GetScriptKind() { return gBlock != nullptr ? gBlock->env.ScriptKind : static_cast<int16_t>(kScript3D); }

void SetScriptKind(int16_t kind) {
  if (gBlock != nullptr) gBlock->env.ScriptKind = kind;
}

void GetEnvVersion(int32_t* out) {
  if (out != nullptr) *out = gBlock != nullptr ? gBlock->env.EnvVersion : kHostEnvVersion;
}
