#include "shell/app/commands/menu_3d.h"

#include "library/editor/ed_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "addons/addon_manager.h"
#include "addons/addon_services.h"
#include "addons/path_services.h"
#include "dialogs/settings/render_settings_dlg.h"
#include "base/standin_calls.h"
#include "base/string_lists.h"
#include "base/tools_typesets.h"
#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "geom/elem_ref_points.h"
#include "M/cutting_planes.h"
#include "M/model_build_seams.h"
#include "M/model_facades.h"
#include "M/model_projection.h"
#include "M/model_steps.h"
#include "M/store/env_record.h"
#include "M/store/model_store.h"
#include "M/store/body_ranges.h"
#include "M/store/body_build.h"
#include "M/store/view3d_access.h"
#include "platform/toolbox/menus.h"
#include "scripthost/model_build.h"
#include "settings/work_prefs.h"
#include "shell/main_loop.h"
#include "shell/menu_bar.h"
#include "shell/standin_commands.h"
#include "views3d/cutting_planes_dlg.h"
#include "views3d/output/vect_out.h"
#include "views3d/view3d_draw.h"
#include "views3d/view3d_projection.h"
#include "views3d/view3d_seams.h"
#include "views3d/view_methods.h"
#include "plandraw/redraw_seams.h"
#include "primitives/model_build_driver.h"
#include "primitives/model_prims.h"
#include "render/animation/anim_run_state.h"
#include "render/animation/fly_through.h"
#include "render/animation/sun_study.h"
#include "render/animation/vr_object_movie.h"
#include "render/animation/vr_pano_scene.h"
#include "render/engine/render_run.h"
#include "windows/nav_palette.h"
#include "windows/palettes.h"
#include "windows/progress_win.h"
#include "windows/view_contexts.h"
#include "windows/window_activate.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/model_windows.h"
#include "windows/window_updates.h"
#include "plandraw/window_redraw.h"
#include "primitives/model_filter_dlg.h"
#include "views3d/view3d_dialogs.h"
#include "views3d/proj_settings.h"
#include "planfile/view_keyframes.h"
#include "geom/view_projections.h"
#include "M/store/env_record.h"
#include "plandraw/draw_startup.h"
#include "windows/activate_seams.h"
#include "windows/color_palettes.h"
#include "windows/loop_windows.h"
#include "addons/pq_capture.h"
#include "render/animation/anim_output.h"
#include "views3d/output/view_plan_file.h"

namespace {

constexpr double kViewEps = 0.0001;
constexpr double kDegPerRad = 57.29577951308232;
constexpr int16_t kPlanKind = 20;
constexpr int16_t kSymbolKind = 21;
constexpr int16_t kLibDrawKind = 24;
constexpr int16_t kRenderWinKind = 30;
constexpr int16_t k3DClass = 2;
constexpr int16_t kProgress3D = 7;
constexpr int32_t kProgressDelay = 600;
constexpr int16_t kNavTextList = 1961;
constexpr int16_t kMovieItem = 16;
// The projection kind a free axonometry's matrix is kept under (a general parallel matrix).
constexpr int16_t kFreeProjKind = 3;

bool DefaultProjectionDlg(Proj3DSettings* view, int16_t mode, int16_t* flags) {
  uint8_t changed = 0;
  const bool ok = DoProjSettings(view, &changed, mode);
  if (flags != nullptr) *flags = changed;
  return ok;
}
// Kind 0 sets fly through their camera path, kind 10 sets make the panorama scene of their
// cameras, kind 11 sets the object movie of their orbit camera.
void MakeCameraSetMovie(int16_t setKind) {
  if (setKind == 0) MakeFlyThrough();
  else if (setKind == 10) MakeVRPanoScene();
  else if (setKind == 11) MakeVRObjectMovie();
}
void RenderPictureOnce() { RenderPicture(1, 1, 1); }

const Menu3DHooks kDefaultHooks = {DefaultProjectionDlg, Model3DFilterDlg,  Image3DSettingsDlg,   DoCuttingPlanesDlg,
                                   MakeCameraSetMovie,   MakeSunStudy, RenderPictureOnce};
Menu3DHooks gHooks = kDefaultHooks;

tb::MenuHandle Menu3D() { return GetSlotMenu(MenuSlotOf(k3DMenuId)); }

void Check3DItem(int16_t item, bool on) {
  if (tb::MenuHandle m = Menu3D(); m != nullptr) tb::CheckItem(m, item, on);
}

bool Diff(double a, double b) { return std::fabs(a - b) > kViewEps; }

// While Cut the Model is on, a model just built from the plan is cut by the plan's cutting planes.
void CutBuiltModelWhenAsked() {
  if ((GetView3DFlags() & kView3DCutFlag) != 0) AddCuttingPlanesToBuild();
}

bool SharedPaletteOpen() { return FindPaletteWin(kSharedProjectPalette) != nullptr; }

bool CanProject(tb::WindowPtr window) { return window != nullptr && Set3DProjForWin(window); }

Proj3DSettings& ViewRecOfKind(int16_t kind) {
  return kind == kPart3DKind ? View3DWin().partViewRec : View3DWin().planViewRec;
}

// The model pass of a freshly projected or built 3D window: the wireframe's own form of the
// processing for method 4, the processing otherwise. The second argument asks a library-part 3D
// window for its own pass.
void RunModelPass(tb::WindowPtr window, bool process) {
  const bool partFlag = false;  // the library-part 3D windows' own flag is theirs to give
  (void)window;
  if (GetView3DMethod() == 4) ProcessModel3DAlt(process, partFlag);
  else ProcessModel3D(process, partFlag);
}

void ValidateContent(tb::WindowPtr window) {
  if (window == nullptr) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(window);
  tb::ValidRect(&window->portRect);
  tb::SetPort(saved);
}

// Redraws the whole window and keeps whether its picture stayed incomplete; true when completed.
bool RedrawAndKeep(tb::WindowPtr window) {
  RedrawWinContents(window);
  View3DWin().view3DPending = DrawFlags().incomplete3D;
  return View3DWin().view3DPending == 0;
}

bool DrawAndKeep(tb::WindowPtr window) {
  const bool incomplete = DrawWindowContents(window, false);
  View3DWin().view3DPending = incomplete ? 1 : 0;
  return !incomplete;
}

bool SelHasModelElems() {
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    if (!GetSelItem(p, &e) || e.kind == 0) continue;
    switch (KindToTypeCode(e.kind)) {
      case kWallType: case kWindType: case kDoorType: case kSymbType: case kLightType: case kCeilType:
      case kOldRoofType: case kNewRoofType: case kGableType: case kRoomType: case kColuType: case kWall2Type:
        return true;
      default: break;
    }
  }
  return false;
}

// The current camera set's record (nil without a valid current set).
const CamSet* CurCamSetRec() {
  const int32_t ind = GetCurCamSet();
  if (ind < 1 || ind > GetElemCount(kCamSetType, nullptr, false)) return nullptr;
  return reinterpret_cast<const CamSet*>(GetCamSetRec(ind));
}

void EndSteps(int16_t prevFirst, int16_t prevLast) {
  View3DWinState& s = View3DWin();
  s.movieState = 0;
  s.movieFrame = 0;
  // The floor plan draws the camera path's new frame range when it is next activated.
  if (s.firstFrame != prevFirst || s.lastFrame != prevLast) SetWinFlagB(FindWin(kPlanKind), 1);
  SetAnimReusePictWin(false);
  AnimRun().frameTitle = nullptr;
}

void RememberFrames() {
  View3DWinState& s = View3DWin();
  s.prevFirstFrame = s.firstFrame;
  s.prevLastFrame = s.lastFrame;
}

void MovieCmd() {
  RememberFrames();
  const int16_t first = View3DWin().firstFrame, last = View3DWin().lastFrame;
  if (const CamSet* set = CurCamSetRec(); set != nullptr) {
    if (set->kind == 0 || set->kind == 10 || set->kind == 11) gHooks.cameraMovie(set->kind);
  }
  EndSteps(first, last);
}

void SunStudyItem() {
  RememberFrames();
  const int16_t first = View3DWin().firstFrame, last = View3DWin().lastFrame;
  gHooks.sunStudy();
  EndSteps(first, last);
}

// The 3D window's model built again from the plan (the view kept) and drawn: a cut is folded into
// the model, so taking it off or changing its planes needs a new build, which cuts the model again
// while Cut the Model is on.
void RebuildWindowModel() {
  RestoreUncutModel(-1);
  tb::WindowPtr window = Get3DWinFor(CurWin());
  if (window == nullptr || !CanProject(window)) return;
  Set3DModeForKind(window, GetWinKind(window));
  RebuildModelKeepView(window);
}

void CutModelCmd() {
  const int32_t flags = GetView3DFlags() ^ kView3DCutFlag;
  SetView3DFlags(flags);
  const bool on = (flags & kView3DCutFlag) != 0;
  Check3DItem(6, on);
  if (on) ApplyCuttingPlanes();
  else RebuildWindowModel();
}

}  // namespace

Menu3DHooks& Get3DMenuHooks() { return gHooks; }
void Reset3DMenuHooks() { gHooks = kDefaultHooks; }

tb::WindowPtr Get3DWinFor(tb::WindowPtr window) {
  if (window == nullptr) return nullptr;
  switch (GetWinKind(window)) {
    case kPlan3DKind:
    case kPart3DKind: return window;
    case kPlanKind: return FindWin(kPlan3DKind);
    case kSymbolKind:
    case kLibDrawKind: return FindWinOfOwner(kPart3DKind, window);
    default: return nullptr;
  }
}

void Do3DMenu(int16_t item) {
  switch (item) {
    case 1: ProjectionSettingsCmd(); break;
    case 2:
      if (gHooks.modelContentsDlg()) {
        View3DWin().model3DStale = 1;
        View3DWin().view3DPending = 1;
        Show3DWin(true);
      }
      break;
    case 3:
      if (gHooks.view3DSettingsDlg()) Show3DWin(true);
      break;
    case 5:
      if (gHooks.cuttingPlanesDlg() && (GetView3DFlags() & kView3DCutFlag) != 0) {
        // The cut is part of the model: the new planes cut the model built afresh.
        RebuildWindowModel();
      }
      break;
    case 6: CutModelCmd(); break;
    case 8:
    case 9:
    case 10:
    case 11: Set3DMethodCmd(item); break;
    case 14: RenderCmd(); break;
    case kMovieItem: MovieCmd(); break;
    case 17: SunStudyItem(); break;
    default: break;
  }
}

void ApplyDrawMethod() {
  const View3DWinState& s = View3DWin();
  const int16_t method = GetView3DMethod();
  if (method == 16) {
    SetShadeOutFlags(s.methodShading != 2, s.methodShading != 1);
    SetViewMethodFlags(s.methodShading, false);
  } else {
    SetShadeOutFlags(true, true);
  }
  SetView3DMethod(method);
}

void Mark3DMethodItems() {
  View3DWinState& s = View3DWin();
  for (int16_t item = 8; item <= 11; ++item) Check3DItem(item, false);
  int16_t mark = 11;
  switch (GetView3DMethod()) {
    case 4: mark = 8; break;
    case 10: mark = 9; break;
    case 11:
      mark = 10;
      s.methodVariantA = 2;
      break;
    case 14:
      mark = 10;
      s.methodVariantA = 1;
      break;
    case 12:
      s.methodVariantB = 2;
      s.methodShading = 2;
      break;
    case 13:
      s.methodVariantB = 2;
      if (s.methodShading == 2) s.methodShading = 1;
      break;
    case 16: s.methodVariantB = 1; break;
    default: SetView3DMethod(16); break;  // an unknown code read from a plan
  }
  Check3DItem(mark, true);
}

void Set3DMethodCmd(int16_t item) {
  View3DWinState& s = View3DWin();
  tb::WindowPtr before = CurWin();
  const int16_t oldMethod = GetView3DMethod();
  SetShadeOutFlags(true, true);
  switch (item) {
    case 8: SetView3DMethod(4); break;
    case 9: SetView3DMethod(10); break;
    case 10: SetView3DMethod(s.methodVariantA == 1 ? 14 : 11); break;
    case 11:
      if (s.methodVariantB != 2) SetView3DMethod(16);
      else SetView3DMethod((s.methodShading == 1 || s.methodShading == 3) ? 13 : 12);
      if (GetView3DMethod() == 16) {
        SetShadeOutFlags(s.methodShading != 2, s.methodShading != 1);
        SetViewMethodFlags(s.methodShading, false);
      }
      break;
    default: return;
  }
  Mark3DMethodItems();
  // The view takes the method at once, so the window's update cannot see the change by itself: its
  // picture is marked as to be drawn again.
  if (GetView3DMethod() != oldMethod) s.view3DPending = 1;
  if (Show3DWin(true)) return;
  tb::WindowPtr window = Get3DWinFor(CurWin());
  if (!CanProject(window) || CurWin() == before || FrontClass() != k3DClass) return;
  Set3DModeForKind(window, GetWinKind(window));
  ValidateContent(window);
  PrepareModelForMethod();
  ApplyDrawMethod();
  DrawAndKeep(window);
  StopProgress();
}

void ProjectionSettingsCmd() {
  tb::WindowPtr current = CurWin();
  StoreWinContext(current);
  const int16_t kind = GetCurrDrawWinKind(false, false);
  const bool part = kind == kSymbolKind || kind == kLibDrawKind;
  Proj3DSettings rec{};
  if (part) {
    rec = View3DWin().partViewRec;
  } else {
    SyncViewToCurCamera();
    rec = View3DWin().planViewRec;
  }
  int16_t flags = 0;
  if (!gHooks.projectionDlg(&rec, part ? 2 : 1, &flags)) {
    LoadWinContext(current, true);
    return;
  }
  if (part) {
    View3DWin().partViewRec = rec;
  } else {
    View3DWin().planViewRec = rec;
    if (tb::WindowPtr plan = FindWin(kPlanKind); plan != nullptr) SetWinChanged(plan, true);
    const CamSet* set = CurCamSetRec();
    if (flags != 0 && set != nullptr && set->lastCam != 0) SetWinFlagA(FindWin(kPlanKind), 1);
  }
  LoadWinContext(current, true);
  Show3DWin(false);
}

bool Show3DWin(bool applyCamera) {
  if (applyCamera) SyncViewToCurCamera();
  tb::WindowPtr current = CurWin();
  tb::WindowPtr window = Get3DWinFor(current);
  if (window != nullptr && window == current) return Update3DWin(window);
  if (WorkPrefs().auto3DWindow == 0) return false;
  if (window == nullptr) {
    switch (GetCurrDrawWinKind(false, false)) {
      case kSymbolKind:
      case kLibDrawKind:
        Show3DResult(Open3DWindow(kPart3DKind, current, -1), true);
        return true;
      case kPlanKind:
        Show3DResult(Open3DWindow(kPlan3DKind, nullptr, -1), true);
        return true;
      default: return false;
    }
  }
  if (CanProject(window)) ActivateWin(window, true);
  return Update3DWin(window);
}

namespace {

// A progress for the passes of a redraw or a cut: each pass (clipping, projection, the method's
// passes) opens a phase of its own, so the count of the passes is the progress's phase count.
void StartPassProgress(int16_t title, int32_t passes) {
  StartProgress(title, static_cast<int16_t>(std::clamp<int32_t>(passes, 1, INT16_MAX)), kProgressDelay);
}

bool Update3DWinSteps(tb::WindowPtr window, int16_t kind) {
  View3DWinState& s = View3DWin();
  const Proj3DSettings& view = ViewRecOfKind(kind);
  if (window != CurWin()) return false;
  if (kind == kPlan3DKind && s.builtWith.contentsMode == 0) return false;
  if (kind == kPlan3DKind) DrawWindowPicture(window, kind);
  Set3DModeForKind(window, kind);
  const int16_t method = GetView3DMethod();
  bool projChanged = false, envChanged = false;
  if (ViewChanged(window, view, &projChanged, &envChanged)) {
    Set3DViewFromCam(window, view, envChanged, projChanged, envChanged);
    ApplyDrawMethod();
    Mark3DMethodItems();
    if (projChanged) {
      SetViewChangedFlag();
      ValidateContent(window);
      StartPassProgress(kProgress3D, CountBuildSteps3D(0));
      RunModelPass(window, true);
      return RedrawAndKeep(window);
    }
    const bool first = EnvChangeNeedsRedrawA(), second = EnvChangeNeedsRedrawB();
    if ((!first && second) || (first && WorkPrefs().auto3DRebuild != 0)) {
      ValidateContent(window);
      const int32_t steps = EnvRedrawSteps();
      if (steps > 0) StartPassProgress(kProgress3D, steps);
      return RedrawAndKeep(window);
    }
    if (s.view3DPending != 0) {
      SetViewChangedFlag();
      ValidateContent(window);
      return DrawAndKeep(window);
    }
    return false;
  }
  if (s.view3DPending == 0 && GetView3DMethod() == method && !View3DChangedItself()) return false;
  ValidateContent(window);
  PrepareModelForMethod();
  ApplyDrawMethod();
  Mark3DMethodItems();
  DrawAndKeep(window);
  return true;
}

}  // namespace

bool Update3DWin(tb::WindowPtr window) {
  if (window == nullptr) return false;
  const int16_t kind = GetWinKind(window);
  if (kind != kPlan3DKind && kind != kPart3DKind) return false;
  if (kind == kPlan3DKind && SharedPaletteOpen()) return false;
  if (NeedsModelRebuild(kind, window)) {
    Show3DResult(Open3DWindow(kind, window, -1), true);
    StopProgress();
    return true;
  }
  const bool done = Update3DWinSteps(window, kind);
  StopProgress();
  return done;
}

bool NeedsModelRebuild(int16_t kind, tb::WindowPtr window) {
  (void)window;
  if (WorkPrefs().auto3DRebuild == 0) return false;
  // The library-part 3D window keeps its own model (its test belongs to the library part windows).
  if (kind == kPart3DKind) return false;
  if (SharedPaletteOpen()) return false;
  const View3DWinState& s = View3DWin();
  if (s.builtWith.contentsMode == 0 || s.model3DStale != 0) return true;
  // The floor plan changed since the model was built (an element drawn, edited or deleted there or
  // through another window): the window builds it again by itself, only the changed elements when
  // the change log allows it.
  if (s.builtPlanSerial != FloorPlanChangeSerial()) return true;
  if (s.builtWith.wholeModel != Filter3DRec().wholeModel) return true;
  return ModelContentsChanged(s.builtWith);
}

bool ModelContentsChanged(const ModelBuiltWith& built) {
  // The contents the next build takes: the 3D filter, the selection and the marquee.
  const Filter3D& now = Filter3DRec();
  if (now.wholeModel != 0) return false;
  const bool selModel = SelHasModelElems();
  if (built.contentsMode == 3) {
    if (built.forceRebuild != 0 || !selModel) return true;
  } else if (selModel) {
    return true;
  }
  Box marquee{};
  if (MarqueeBoundsPass(&marquee)) {
    if (built.contentsMode != 4 || built.areaByte != now.marqueeCuts) return true;
    const double area[4] = {marquee.xMin, marquee.yMin, marquee.xMax, marquee.yMax};
    for (int i = 0; i < 4; ++i) {
      if (Diff(built.area[i], area[i])) return true;
    }
  } else if (built.contentsMode == 4) {
    return true;
  }
  if (built.contentsMode == 2) {
    if (built.firstStory != now.firstStory || built.lastStory != now.lastStory) return true;
    const uint8_t switches[5] = {now.wallsColumns, now.objectsLamps, now.slabs, now.roofs, now.doorsWindows};
    if (std::memcmp(built.switches, switches, sizeof built.switches) != 0) return true;
  }
  return false;
}

bool ViewChanged(tb::WindowPtr window, const Proj3DSettings& view, bool* projChanged, bool* envChanged) {
  Proj3DSettings drawn{};
  bool proj = true, env = true;
  if (GetWinView3D(window, &drawn)) {
    proj = drawn.perspective != view.perspective;
    if (!proj && view.perspective != 0) {
      proj = Diff(drawn.viewPoint.x, view.viewPoint.x) || Diff(drawn.viewPoint.y, view.viewPoint.y) || Diff(drawn.viewPoint.z, view.viewPoint.z) ||
             Diff(drawn.targetPoint.x, view.targetPoint.x) || Diff(drawn.targetPoint.y, view.targetPoint.y) ||
             Diff(drawn.targetPoint.z, view.targetPoint.z) || Diff(drawn.viewCone, view.viewCone) ||
             Diff(drawn.rollAngle, view.rollAngle);
    } else if (!proj) {
      for (int i = 0; i < 6 && !proj; ++i) proj = Diff(AxisValues(drawn)[i], AxisValues(view)[i]);
      proj = proj || Diff(drawn.viewAngle, view.viewAngle) || drawn.projKind != view.projKind;
    }
    env = drawn.sunAzimuth != view.sunAzimuth || drawn.sunAltitude != view.sunAltitude;
  }
  *projChanged = proj;
  *envChanged = env;
  return proj || env;
}

namespace {

// A parallel view record becomes the 3D view's projection: a standard kind from its view angle, a
// free axonometry from the images of the three unit axes (rows x and y of the screen, the depth row
// their cross product over its squared length, so that the three rows keep the axes' orientation).
void ApplyParallelProjection(const Proj3DSettings& view) {
  View3DState* state = CurView3DState();
  if (state == nullptr) return;
  const int16_t kind = view.projKind == 8 ? int16_t{15} : view.projKind;
  // A record whose kind names no parallel projection (as the empty record of a new plan) leaves the
  // view with the projection it has.
  if (kind < 1 || kind > 15) return;
  double axes[6];
  if (kind != 15 && StdAxonoAxes(kind, axes, view.viewAngle)) {
    SetStdViewMatrix(GetProjKind(kind), &state->proj, view.viewAngle);
    state->viewAngle = static_cast<float>(view.viewAngle);
    return;
  }
  const double* a = AxisValues(view);
  double m[9];
  for (int k = 0; k < 3; ++k) {
    const double r = a[2 * k + 1] / kDegPerRad;
    m[k] = a[2 * k] * std::cos(r);
    m[3 + k] = -a[2 * k] * std::sin(r);
  }
  const double c[3] = {m[1] * m[5] - m[2] * m[4], m[2] * m[3] - m[0] * m[5], m[0] * m[4] - m[1] * m[3]};
  const double n2 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
  if (!(n2 > 1e-12)) return;
  for (int k = 0; k < 3; ++k) m[6 + k] = c[k] / n2;
  SetProjMatrix(kFreeProjKind, m, &state->proj);
  state->viewAngle = static_cast<float>(view.viewAngle);
}

}  // namespace

void Set3DViewFromCam(tb::WindowPtr window, const Proj3DSettings& view, bool envFlag, bool projChanged, bool envChanged) {
  if (projChanged) {
    View3DProjection p{};
    if (view.perspective != 0) {
      double dir = std::atan2(view.viewPoint.y - view.targetPoint.y, view.viewPoint.x - view.targetPoint.x) * kDegPerRad;
      if (dir < 0.0) dir += 360.0;
      p.code = kPerspViewCode;
      p.direction = dir;
    } else {
      p.code = view.projKind == 8 ? 15 : view.projKind;
      p.direction = view.viewAngle;
    }
    p.eye[0] = view.viewPoint.x;
    p.eye[1] = view.viewPoint.y;
    p.eye[2] = view.viewPoint.z;
    p.target[0] = view.targetPoint.x;
    p.target[1] = view.targetPoint.y;
    p.target[2] = view.targetPoint.z;
    p.persp[0] = view.viewCone;
    p.persp[1] = view.rollAngle;
    SetView3DProjection(p);
    if (view.perspective == 0) ApplyParallelProjection(view);
  }
  if (envChanged && view.perspective != 0) {
    // A camera's two environment values are the sun's azimuth and altitude (degrees): they become
    // the document's light direction, which the view state then takes. A parallel view carries no
    // camera, and so no sun.
    Light3DSettings light = *CurLight3D();
    light.azimuth = view.sunAzimuth;
    light.altitude = view.sunAltitude;
    SetLight3DSettings(light);
    ApplyPrefColors3D(envFlag);
  }
  if ((projChanged || envChanged) && window != nullptr) SetWinView3D(window, view);
}

void SyncViewToCurCamera() {
  if (FrontWinKind() != kPlanKind) return;
  const CamSet* set = CurCamSetRec();
  if (set == nullptr || set->kind == 10) return;
  int32_t cam = 0;
  if (CountSelCameras(&cam) != 0 && cam != 0) CopyCamToView(cam, &View3DWin().planViewRec);
}

bool CopyCamToView(int32_t camIndex, Proj3DSettings* view) {
  if (camIndex < 1 || camIndex > GetElemCount(kCameraType, nullptr, false)) return false;
  const ElemHead* head = GetCameraRec(camIndex);
  if (head == nullptr || head->state <= 0) return false;
  Camera cam{};
  std::memcpy(&cam, head, sizeof cam);
  uint8_t flagByte = 0;
  std::memcpy(&flagByte, reinterpret_cast<const uint8_t*>(head) + 198, 1);
  view->perspective = 1;
  view->targetPoint = cam.target;
  if (cam.kind == 11) {
    // An orbit camera stores its centre and an offset from it.
    const Coord3D sum{cam.pos.x + cam.target.x, cam.pos.y + cam.target.y, cam.pos.z + cam.target.z};
    if ((flagByte & 0x02) != 0) {
      view->viewPoint = cam.pos;
      view->targetPoint = sum;
    } else {
      view->viewPoint = sum;
    }
  } else {
    view->viewPoint = cam.pos;
  }
  const CameraViewValues values = ReadCameraViewValues(&cam);
  view->sunAzimuth = values.sunAzimuth;
  view->sunAltitude = values.sunAltitude;
  view->viewCone = values.viewCone;
  view->rollAngle = values.rollAngle;
  return true;
}

tb::WindowPtr Open3DWindow(int16_t kind, tb::WindowPtr window, int16_t argument) {
  Set3DModeForKind(window, kind);
  ApplyDrawMethod();
  Mark3DMethodItems();
  tb::WindowPtr result = nullptr;
  if (kind == kPlan3DKind) {
    bool projChanged = true, envChanged = true;
    if (window != nullptr) ViewChanged(window, View3DWin().planViewRec, &projChanged, &envChanged);
    Set3DViewFromCam(window, View3DWin().planViewRec, envChanged, projChanged, envChanged);
    result = Build3DModelPrims(argument, CountBuildSteps3D(1));
    if (result != nullptr) SetWinView3D(result, View3DWin().planViewRec);
  } else if (kind == kPart3DKind) {
    // The library part windows open their own 3D window: the 3D view of their editor, shown by the
    // caller.
    result = BuildPart3D(window, -1, true);
    return result;
  }
  if (result != nullptr) {
    EndModelBuild(true, true);
    CutBuiltModelWhenAsked();
  }
  return result;
}

void Show3DResult(tb::WindowPtr window, bool process) {
  if (CanProject(window)) {
    UpdModelPalette();
    SetWinModelPalette(window);
    ActivateWinPalette(window, 1);
    RunModelPass(window, process);
    RedrawAndKeep(window);
  }
  StopProgress();
  ClearModelForBuild();
}

void InstallPart3DViewHooks() {
  EdView3DHooks hooks{};
  hooks.prepare = [](tb::WindowPtr view) {
    ApplyDrawMethod();
    Mark3DMethodItems();
    Set3DViewFromCam(view, View3DWin().partViewRec, true, true, true);
  };
  hooks.finishBuild = [] {
    EndModelBuild(true, true);
    CutBuiltModelWhenAsked();
  };
  hooks.show = [](tb::WindowPtr view) { Show3DResult(view, true); };
  hooks.projectToSymbol = [](tb::WindowPtr, int16_t layer) { return !PutView3DToSymbol(layer); };
  SetEdView3DHooks(&hooks);
}

tb::WindowPtr Open3DForCurrent(bool option, int16_t argument) {
  tb::WindowPtr current = CurWin();
  StoreWinContext(current);
  switch (GetCurrDrawWinKind(option, true)) {
    case kSymbolKind:
    case kLibDrawKind: return Open3DWindow(kPart3DKind, current, argument);
    case kPlanKind: return Open3DWindow(kPlan3DKind, nullptr, argument);
    default: return nullptr;
  }
}

tb::WindowPtr Get3DWinForRender(bool useFirst, int16_t argument) {
  tb::WindowPtr window = useFirst ? FindWin(kPlan3DKind) : Get3DWinFor(CurWin());
  const bool projected = CanProject(window);
  if (projected && window == CurWin()) return window;
  if (projected && FrontWinKind() == kRenderWinKind) return window;
  const bool rebuild = window == nullptr || !projected ||
                       (GetWinKind(window) == kPlan3DKind && View3DWin().builtWith.contentsMode == 0) ||
                       NeedsModelRebuild(GetWinKind(window), window);
  if (rebuild) {
    window = Open3DForCurrent(useFirst, argument);
    Show3DResult(window, true);
  }
  return window;
}

bool RebuildModelKeepView(tb::WindowPtr window) {
  uint8_t& keep = WorkPrefs().keep3DViewOnRebuild;
  const uint8_t saved = keep;
  keep = 1;
  SaveTopXform();
  Build3DModelPrims(-1, CountBuildSteps3D(1));
  EndModelBuild(true, true);
  CutBuiltModelWhenAsked();
  RestoreTopXform();
  Show3DResult(window, false);
  keep = saved;
  return true;
}

void RenderCmd() {
  Show3DWin(true);
  tb::WindowPtr window = Get3DWinForRender(false, -1);
  if (window == nullptr) return;
  Set3DModeForKind(window, GetWinKind(window));
  ActivateWin(window, true);
  UpdateWin(window, false);
  // A picture add-on chosen in the rendering settings renders in place of the built-in engine.
  if (const int16_t kind = ChosenRenderAddOn(); kind >= 0) RunRenderAddOn(kind, 1);
  else gHooks.renderPicture();
  StopProgress();
}

tb::PicHandle RenderPreviewPicture(tb::WindowPtr window) {
  if (window == nullptr) return nullptr;
  ActivateWin(window, true);
  gHooks.renderPicture();
  StopProgress();
  // The rendered picture stays in its picture window and the image file; it is not handed back as
  // a picture yet.
  return nullptr;
}

tb::WindowPtr OpenAnimWindow(bool build, int16_t frame) {
  if (!build) return GetAnimWindow(true, frame);
  // The model built again for the frame (a per-frame rebuild), into the plan's 3D window.
  tb::WindowPtr window = Open3DWindow(kPlan3DKind, FindWin(kPlan3DKind), frame);
  if (window != nullptr && CanProject(window)) {
    UpdModelPalette();
    SetWinModelPalette(window);
    ActivateWinPalette(window, 1);
  }
  return window;
}

int16_t UpdateFrameElems(int16_t frame) {
  tb::WindowPtr window = FindWin(kPlan3DKind);
  if (window == nullptr || m3d::CurModel() == nullptr) return -1;
  // The placed library parts' bodies (doors, windows, objects, lamps) go; the frame's pass makes
  // them again, with the frame's number, and appends them to the walls, slabs and roofs kept.
  std::vector<int32_t> keys;
  const int32_t last = m3d::GetLastBody();
  for (int32_t body = 1; body <= last; ++body) {
    int16_t kind = 0;
    int32_t key = 0;
    if (m3d::GetBodyElem(body, &kind, &key) != 0) return -1;
    if (key != 0 && (kind == 3 || kind == 4 || kind == 5 || kind == 10)) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  if (!keys.empty() && m3d::DeleteKeyedBodies(keys.data(), static_cast<int32_t>(keys.size()), last) < 0) return -1;
  BuildMovieFramePrims(frame, CountBuildSteps3D(1));
  EndModelBuild(true, true);
  if (CanProject(window)) {
    UpdModelPalette();
    SetWinModelPalette(window);
    ActivateWinPalette(window, 1);
  }
  return 0;
}

tb::WindowPtr GetAnimWindow(bool useFirst, int16_t argument) {
  tb::WindowPtr window = Get3DWinForRender(useFirst, argument);
  if (window != nullptr) Set3DModeForKind(window, GetWinKind(window));
  return window;
}

namespace {

// The view of an animation frame: a camera's sun, and a parallel view's too (the sun study moves the
// sun of any view), becomes the light of the 3D view.
void SetAnimView(tb::WindowPtr window, const Proj3DSettings& view, bool sunChanged, bool proj, bool env) {
  // The frame's camera becomes the 3D view's perspective projection (Set3DViewFromCam), which the
  // 3D window's model pass and the renderer project through.
  Set3DViewFromCam(window, view, sunChanged, proj, env);
  if (env && view.perspective == 0) {
    Light3DSettings light = *CurLight3D();
    light.azimuth = view.sunAzimuth;
    light.altitude = view.sunAltitude;
    SetLight3DSettings(light);
    ApplyPrefColors3D(sunChanged);
  }
}

// One frame in the 3D window: the model processed for the frame's view and the window drawn.
bool DrawAnimFrame(tb::WindowPtr window, bool) {
  if (window == nullptr || !CanProject(window)) return false;
  Set3DModeForKind(window, GetWinKind(window));
  ValidateContent(window);
  RunModelPass(window, true);
  return DrawAndKeep(window);
}

// A frame of an animation on the picture target: by the picture add-on chosen in the rendering
// settings (command 2; the frame counts as done whatever it answers, its failures reported by the
// run itself), else by the built-in engine.
int16_t RenderAnimPicture(int16_t frame, int16_t first, int16_t last) {
  if (const int16_t kind = ChosenRenderAddOn(); kind >= 0) {
    RenderByAddOn(kind, 2);
    return 0;
  }
  return RenderPicture(frame, first, last);
}

// A panorama of the animation runs by the picture add-on chosen in the rendering settings (command 4).
int16_t RenderAnimPanoByAddOn(int16_t* width, int16_t* height, int16_t a, int16_t unit) {
  const int16_t kind = ChosenRenderAddOn();
  return kind >= 0 ? RenderPanoByAddOn(kind, 4, width, height, a, unit) : 1;
}

void EndAnimWindowRun(tb::WindowPtr) { ClearModelForBuild(); }

void SetAnimPathOptions(uint8_t pathKind, uint8_t sunStudy, const int16_t params[5], bool scripted) {
  SetPathOptions(pathKind, sunStudy, params[0], params[1], params[2], params[3], params[4]);
  SetScriptPathFlag(scripted);
}

}  // namespace

void InstallAnimHooks() {
  static const AnimHooks kHooks{[] { return &View3DWin().planViewRec; }, SetAnimView, OpenAnimWindow, GetAnimWindow,
                                DrawAnimFrame, RenderAnimPicture, EndAnimWindowRun, RenderAnimPanoByAddOn,
                                UpdateFrameElems, SetAnimPathOptions};
  SetAnimHooks(&kHooks);
  // The drawing kinds' frames: the 3D window's drawing as a plan of lines (20) or a layout drawing (32).
  static const AnimDrawingWriters kWriters{Save3DViewAsPlanFile, WritePQDrawing};
  SetAnimDrawingWriters(&kWriters);
}

int16_t RenderFromEyePoint(double x, double y, double z) {
  constexpr int16_t kNoPicture = -1111;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return kNoPicture;
  Proj3DSettings eyeView = View3DWin().planViewRec;
  eyeView.perspective = 1;
  eyeView.viewPoint = Coord3D{x, y, z};
  // An eye on the target gives no line of sight: the projection would stay the old one and the
  // picture would not be taken from the point.
  const Coord3D& t = eyeView.targetPoint;
  if (std::hypot(x - t.x, y - t.y, z - t.z) < 1e-6) return kNoPicture;
  // The caller (an add-on working on the plan) gets its window back in front after the picture, so
  // that what it does next goes to that window's database, not to the picture window's.
  tb::WindowPtr front = GetFrontDocWin(true);
  Show3DWin(true);
  tb::WindowPtr window = Get3DWinForRender(false, -1);
  if (window == nullptr) return kNoPicture;
  Set3DModeForKind(window, GetWinKind(window));
  ActivateWin(window, true);
  UpdateWin(window, false);
  View3DState* state = CurView3DState();
  if (state == nullptr) return kNoPicture;
  const View3DState savedState = *state;
  Proj3DSettings drawn{};
  const bool hadView = GetWinView3D(window, &drawn);
  Set3DViewFromCam(window, eyeView, false, true, false);
  int16_t result = ProcessModel3D(true, false) != 0 ? kNoPicture : RenderPicture(1, 1, 1);
  // The view as it was, and the model projected for it again.
  if (View3DState* now = CurView3DState(); now != nullptr) *now = savedState;
  if (hadView) SetWinView3D(window, drawn);
  else ForgetWinView3D(window);
  if (ProcessModel3D(true, false) != 0 && result == 0) result = kNoPicture;
  StopProgress();
  bool listed = false;
  for (int32_t i = 0; tb::WindowPtr w = GetWinListWindow(i); ++i) listed = listed || w == front;
  if (front != nullptr && listed && front != GetFrontDocWin(true)) ActivateWin(front, true);
  return result;
}

void InstallAddOnRenderHooks() {
  static const AddOnRenderHooks kHooks{RenderFromEyePoint};
  SetAddOnRenderHooks(&kHooks);
}

void SetNavPaletteMenuText(int16_t setKind) {
  char text[256] = {};
  int16_t index = 0;
  if (setKind == 0) index = 1;
  else if (setKind == 11) index = 2;
  else if (setKind == 10) index = 3;
  if (index != 0 && !GetIndStr(text, kNavTextList, index)) text[0] = 0;
  tb::MenuHandle m = Menu3D();
  if (m == nullptr) return;
  unsigned char p[256];
  const size_t n = std::strlen(text);
  p[0] = static_cast<unsigned char>(n > 255 ? 255 : n);
  std::memcpy(p + 1, text, p[0]);
  tb::SetMenuItemText(m, kMovieItem, p);
}

namespace {

// Cuts the 3D window's model (cut: the facade's call): the window comes to the front, the progress
// runs the given steps, and the model is processed and drawn again; the view transform kept before is
// restored.
template <typename CutProc>
void CutWindowModel(tb::WindowPtr window, int32_t steps, CutProc cut) {
  if (window != CurWin()) ActivateWin(window, true);
  StartPassProgress(6, steps);
  cut();
  EndModelBuild(true, true);
  UpdModelPalette();
  SetWinModelPalette(window);
  ActivateWinPalette(window, 1);
  RestoreTopXform();
  ProcessModel3D(true, false);
  RedrawAndKeep(window);
  StopProgress();
  ClearModelForBuild();
}

}  // namespace

void ApplyCuttingPlanes() {
  tb::WindowPtr window = Get3DWinFor(CurWin());
  if (window == nullptr || CutPlanes().count < 1 || !CanProject(window)) return;
  SaveTopXform();
  Set3DModeForKind(window, GetWinKind(window));
  ModelCutPlane planes[kMaxCuttingLines];
  const int16_t n = CuttingLinesToPlanes(planes, kMaxCuttingLines);
  CutWindowModel(window, CountBuildSteps3D(1) + 1, [&] { CutModelByPlanes(n, planes, 1); });
}

void CutAlongSectionMarkers() {
  tb::WindowPtr plan = FindWin(kPlanKind);
  if (plan == nullptr) return;
  tb::WindowPtr front = CurWin();
  StoreWinContext(front);
  LoadWinContext(plan, true);
  const int32_t count = SelListCount();
  for (int32_t pos = 1; pos <= count; ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item) || (item.kind != 6 && item.kind != kSelKindCutPlane)) continue;
    CutPlane marker{};
    std::memcpy(&marker, GetCutPlaneRec(item.index), sizeof marker);
    const MarkerCutLine line = SectionMarkerCutLine(marker);
    if (line.count == 0) break;
    // The marker's limits, when it has them in order; else none.
    const bool limited = marker.bytes60[5] != 0 && marker.elev < marker.rsv304 - 0.0001;
    const double lim1 = limited ? marker.elev : 1, lim2 = limited ? marker.rsv304 : -1;
    m3d::CutRec recs[kMaxMarkerCutEntries + 5];
    const int16_t n = SectionCutToRecs(line.count, line.lengths, line.ox, line.oy, line.dx, line.dy, line.offsets,
                                       line.depth, lim1, lim2, recs);
    tb::WindowPtr window = Get3DWinFor(plan);
    if (window == nullptr) continue;
    SaveTopXform();
    Set3DModeForKind(window, GetWinKind(window));
    CutWindowModel(window, 3, [&] { CutModelByRecs(n, recs, 1); });
  }
  LoadWinContext(front, true);
}
