/*
 * Keeps the single copy of the run globals, the two path flags and the hook table, and hands them
 * out by reference, so that whoever sets up a run and whoever draws its frames see one state. The
 * frame range and the picture-window reuse switch are not stored here; their accessors pass
 * through to the 3D view state and to the picture windows' own switch.
 */
#include "render/animation/anim_run_state.h"

#include "M/store/view3d_access.h"
#include "windows/model_windows.h"
#include "windows/window_list.h"

namespace {

AnimRunGlobals gAnimRun;
uint8_t gUseViewPath = 0;
uint8_t gKeysOnly = 0;

Proj3DSettings* DefaultCurViewRec() { return &View3DWin().planViewRec; }
void DefaultSetViewFromCam(tb::WindowPtr, const Proj3DSettings&, bool, bool, bool) {}
tb::WindowPtr DefaultOpenAnimWindow(bool, int16_t) { return nullptr; }
tb::WindowPtr DefaultGetAnimWindow(bool, int16_t) { return nullptr; }
bool DefaultDrawFrame(tb::WindowPtr, bool) { return false; }
int16_t DefaultRenderFrame(int16_t, int16_t, int16_t) { return -1111; }
void DefaultEndWindowRun(tb::WindowPtr) {}
int16_t DefaultUpdateFrameElems(int16_t) { return -1111; }
void DefaultSetPathOptions(uint8_t, uint8_t, const int16_t*, bool) {}

// Filled by position, so the order must follow the members of AnimHooks; the nil entry is
// renderPanoByAddOn.
const AnimHooks kDefaultAnimHooks = {DefaultCurViewRec,  DefaultSetViewFromCam, DefaultOpenAnimWindow,
                                     DefaultGetAnimWindow, DefaultDrawFrame,    DefaultRenderFrame,
                                     DefaultEndWindowRun, nullptr,              DefaultUpdateFrameElems,
                                     DefaultSetPathOptions};
AnimHooks gAnimHooks = kDefaultAnimHooks;

}  // namespace

AnimRunGlobals& AnimRun() { return gAnimRun; }

// savedView is owned by the globals and must be deleted before fresh ones overwrite the pointer.
// viewRec is only dropped, since it can point to a caller's local record. The installed hooks and
// the frame range stay as they are.
void ResetAnimRun() {
  delete gAnimRun.savedView;
  gAnimRun = AnimRunGlobals{};
  gUseViewPath = 0;
  gKeysOnly = 0;
  SetPictWinReuse(false);
}

int16_t& AnimRangeFirst() { return View3DWin().firstFrame; }
int16_t& AnimRangeLast() { return View3DWin().lastFrame; }
uint8_t& AnimUseViewPath() { return gUseViewPath; }
uint8_t& AnimKeysOnly() { return gKeysOnly; }
void SetAnimReusePictWin(bool on) { SetPictWinReuse(on); }
bool GetAnimReusePictWin() { return GetPictWinReuse(); }

// The table is copied whole, so the caller's own may go afterwards. Members it leaves nil stay
// nil; they are not filled from the defaults.
void SetAnimHooks(const AnimHooks* hooks) { gAnimHooks = hooks != nullptr ? *hooks : kDefaultAnimHooks; }
const AnimHooks& GetAnimHooks() { return gAnimHooks; }

// Each output pointer may be nil. Without a record the outputs keep their old values.
void GetAnimViewPoints(double* vx, double* vy, double* vz, double* tx, double* ty, double* tz) {
  const Proj3DSettings* v = gAnimRun.viewRec != nullptr && gUseViewPath == 0 ? gAnimRun.viewRec : gAnimHooks.curViewRec();
  if (v == nullptr) return;
  if (vx != nullptr) *vx = v->viewPoint.x;
  if (vy != nullptr) *vy = v->viewPoint.y;
  if (vz != nullptr) *vz = v->viewPoint.z;
  if (tx != nullptr) *tx = v->targetPoint.x;
  if (ty != nullptr) *ty = v->targetPoint.y;
  if (tz != nullptr) *tz = v->targetPoint.z;
}

int16_t GetRebuildSteps() { return (GetView3DFlags() & 0x400) != 0 ? 9 : 8; }

int16_t MovieWinOpened(tb::WindowPtr window) {
  const WinClass c = GetWinClass(GetWinKind(window));
  return c >= 1 && c <= 4 ? -1111 : 0;
}
int16_t MovieWinClosing(tb::WindowPtr window) { return static_cast<int16_t>(GetWinClass(GetWinKind(window))); }
int16_t MovieWinClick(tb::WindowPtr, const void*) { return -1111; }
int16_t GetMovieCtrlRgn(tb::RgnHandle, tb::WindowPtr) { return -1111; }
bool IsMovieCtrlWin(const void*) { return false; }
