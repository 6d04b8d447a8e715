/*
 * Predicts how many progress steps a 3D rebuild, a rendered frame or a window update will report,
 * and sets or reads the model state that a generation of bodies starts from. The counts combine
 * the view flags and environment settings with the shadow counts of the model store and the pass
 * counts of the drawing method's hooks, then are clamped to 16 bits. The update count also has the
 * drawing method plan its passes, so it changes the view slots while it works and restores them
 * before it returns.
 */
#include "M/model_steps.h"

#include <algorithm>

#include "M/store/body_ranges.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_files.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/view_method_hooks.h"
#include "base/date_texts.h"

namespace {

constexpr uint16_t kFlagGenStep = 0x0020;
constexpr uint16_t kFlagMethodOpt = 0x0040;
constexpr uint16_t kFlagShadows = 0x0080;
constexpr uint16_t kFlagCutModel = 0x0400;
// Shadow kinds of the rendering settings: the sun's and the lamps'.
constexpr int16_t kSunShadows = 0x2;
constexpr int16_t kLampShadows = 0x8;
constexpr int16_t kRenderSteps = 7;
constexpr int16_t kShadowText = 52;
constexpr int16_t kUpdateText = 71;

bool AuxPassOn() { return CurView3DState()->auxFlag > 0; }

// Adds two to what the drawing method's hook counts: a hook count of 3 gives 5.
int32_t ViewPassSteps(uint16_t flags) {
  return ViewMethods().countPassSteps(GetView3DMethod(), AuxPassOn(), (flags & kFlagMethodOpt) != 0, true) + 2;
}

// The sums are 32 bits wide, so an overlarge total stops at 32767 and a negative one at 0 instead
// of wrapping.
int16_t Steps(int32_t n) { return static_cast<int16_t>(std::clamp<int32_t>(n, 0, INT16_MAX)); }

}  // namespace

int16_t CountBuildSteps3D(bool flag) {
  const uint16_t flags = GetView3DFlags();
  int32_t n = 0;
  // This test comes first because it forces the full count of the sun shadows below. With flags
  // 0x0420 and a hook count of 3 the total is 1 + 1 + (3 + 2) = 7.
  if ((flags & kFlagCutModel) != 0) {
    n = 1;
    flag = true;
  }
  if ((flags & kFlagShadows) != 0) n += m3d::CountSunShadowSteps(flag);
  if ((flags & kFlagGenStep) != 0) n += 1;
  return Steps(n + ViewPassSteps(flags));
}

int16_t CountRenderSteps3D(bool render) {
  if (render) {
    EnvSettings s{};
    GetEnvSettings(&s);
    if (s.shadowOn == 0 || (s.lightFlags & (kSunShadows | kLampShadows)) == 0) return kRenderSteps;
    int32_t b = 0;
    if ((s.lightFlags & kLampShadows) != 0) b += m3d::CountShadowLightSteps(true, 1, m3d::GetLGHTNum());
    if ((s.lightFlags & kSunShadows) != 0) b += m3d::CountShadowLightSteps(true, 0, 0);
    // With 4 steps for the lamps and 3 for the sun the frame takes 7 + 7 + 2 = 16; when both
    // counts are 0 the extra two fall away as well.
    return Steps(kRenderSteps + b + (b > 0 ? 2 : 0));
  }
  const uint16_t flags = GetView3DFlags();
  int32_t n = (flags & kFlagGenStep) != 0 ? 1 : 0;
  if ((flags & kFlagShadows) != 0) n += m3d::CountSunShadowSteps(true);
  return Steps(n + ViewPassSteps(flags));
}

int16_t CountUpdateSteps3D(int16_t* text) {
  int16_t title = 0;
  // The shadow branches clear the view slots so that planPasses finds them that way; the saved
  // status is put back once the count is done.
  m3d::SaveViewSlots();
  const uint16_t flags = GetView3DFlags();
  int32_t n = (flags & kFlagGenStep) != 0 && m3d::GetModelSlot(16) != m3d::kSlotComplete ? 1 : 0;
  if ((flags & kFlagShadows) != 0) {
    if (m3d::GetModelSlot(12) != m3d::kSlotComplete) {
      m3d::ClearViewSlots();
      n += m3d::CountSunShadowSteps(false);
      title = kShadowText;
    } else if (m3d::GetModelSlot(14) != m3d::kSlotComplete) {
      n += 3;
      m3d::ClearViewSlots();
      title = kShadowText;
    }
  }
  int16_t pass = 0, result = 0, passText = 0, report = 0;
  ViewMethods().planPasses(GetView3DMethod(), (flags & kFlagMethodOpt) != 0, &pass, &result, &passText, &report);
  const bool merge = m3d::GetSlotRun(11) == 2;
  const bool visible = m3d::GetSlotRun(10) == 2;
  const bool vectHidden = m3d::GetSlotRun(8) == 2;
  if (pass > 0 || merge || visible || vectHidden) {
    n += ViewMethods().countPassSteps(pass, merge, visible, vectHidden);
    // A title already taken by the shadows is kept.
    if (title == 0) title = passText;
  }
  if (title == 0) title = kUpdateText;
  m3d::RestoreViewSlots();
  if (text != nullptr) *text = title;
  return Steps(n);
}

void SetModelPassReq(bool clearState, bool request) {
  if (clearState) m3d::SetModelSlot(5, 0);
  if (request) m3d::SetSlotRun(5, 2);
}

void BeginModelGen(const void* info, int32_t length, int32_t firstBody) {
  m3d::SetModelText(static_cast<const char*>(info), std::min(length, m3d::kModelTextBytes));
  m3d::SetModelStamp(GetMsClock64());
  m3d::SetBodyStart(firstBody);
  // An appended step, say firstBody 41, turns only a complete slot 3 into a due one; another state
  // stays as it is.
  if (firstBody <= 1) {
    m3d::SetModelSlot(3, 0);
  } else if (m3d::GetModelSlot(3) == m3d::kSlotComplete) {
    m3d::SetModelSlot(3, m3d::kSlotDue);
  }
  m3d::SetSlotRun(3, 2);
  m3d::SetModelSlot(1, m3d::kSlotComplete);
  m3d::RemoveIntersectionLines();
}

void SetGenBodyStart(int32_t first) { m3d::SetBodyStart(first); }

void GetModelInfo(void* dst, int32_t* length, int32_t* stamp) {
  // With dst null only the clamp applies: a room of 500 comes back as 200.
  if (length != nullptr) {
    *length = std::clamp(*length, 0, m3d::kModelTextBytes);
    if (dst != nullptr) m3d::GetModelText(static_cast<char*>(dst), length);
  }
  // The add-on interface's stamp is 32 bits wide: the low bits of the monotonic stamp.
  if (stamp != nullptr) *stamp = static_cast<int32_t>(m3d::GetModelStamp());
}

void GetModelRecSizes(int32_t* body, int32_t* bext, int32_t* vert, int32_t* vect, int32_t* edge, int32_t* pedg,
                      int32_t* pgon, int32_t* lght) {
  *body = m3d::ModelElemSize(m3d::kArrBody);
  *bext = m3d::ModelElemSize(m3d::kArrBext);
  *vert = m3d::ModelElemSize(m3d::kArrVert);
  *vect = m3d::ModelElemSize(m3d::kArrVect);
  *edge = m3d::ModelElemSize(m3d::kArrEdge);
  *pedg = m3d::ModelElemSize(m3d::kArrPedg);
  *pgon = m3d::ModelElemSize(m3d::kArrPgon);
  *lght = m3d::kLightRecBytes;
}
