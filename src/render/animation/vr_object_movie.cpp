#include "render/animation/vr_object_movie.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/cursors.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "geom/elem_record_fields.h"
#include "M/store/env_record.h"
#include "geom/elem_ref_points.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/menus.h"
#include "render/animation/anim_options_dlg.h"
#include "render/animation/anim_output.h"
#include "render/animation/anim_run_state.h"
#include "render/animation/fly_through.h"
#include "render/animation/vr_object_grid.h"
#include "render/movie_writers.h"
#include "render/render_addon.h"
#include "windows/model_windows.h"
#include "windows/progress_win.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kVRDlgId = 1215;
constexpr int16_t kVROk = 1, kVRCancel = 2, kVR3DWin = 3, kVRPhoto = 4, kVRDepth = 5;
constexpr int16_t kVRAddOnOpt1 = 6, kVRAddOnOpt2 = 7, kVRDither = 8, kVRKind = 15;
// Alert texts: no movie output at all; an orbit camera whose grid makes no movie.
constexpr int16_t kNoMovieAlert = 797;
constexpr int16_t kBadGridStr = 1215;
constexpr int16_t kVRProgressTitle = 87;
constexpr int16_t kOrbitSetKind = 11;
// The movie kinds of menu 1246, in entry order.
constexpr int16_t kVRMovieKinds[] = {56, 57};
// The kind an add-on's object movie is written in before the add-on finishes it.
constexpr int16_t kVRAddOnMovieKind = 56;
// Movie add-on flags: makes object movies; has options (items 6 and 7).
constexpr int32_t kObjectMovieFlag = 8, kVRAddOnOptionsFlag = 0x40;
constexpr int16_t kVRMovieAddOnList = 7;
// The name an add-on may give a file of its own beside the movie.
constexpr char kVRTempName[] = "Tressali.TMP";

// The movie kind chosen last (kept between runs; -1 before the first).
int16_t vrAddOnKind = -1;

// The first camera of the current camera set, when the set is live and of kind 11.
bool FirstOrbitCamera(Camera* out) {
  const int32_t setInd = GetCurCamSet();
  if (setInd < 1 || setInd > GetElemCount(kCamSetType, nullptr, false)) return false;
  const CamSet* set = reinterpret_cast<const CamSet*>(GetCamSetRec(setInd));
  if (set->head.state <= 0 || set->kind != kOrbitSetKind) return false;
  if (set->firstCam < 1 || set->firstCam > GetElemCount(kCameraType, nullptr, false)) return false;
  std::memcpy(out, GetCameraRec(set->firstCam), sizeof *out);
  return out->head.state > 0 && out->kind == kOrbitSetKind;
}

// The host path of the file name in the folder of the reference; empty when it has none.
std::string VRMovieHostPath(int16_t dirRef, const char* name) {
  int16_t volume = 0;
  int32_t folderId = 0;
  GetDirRefLoc(dirRef, &volume, &folderId);
  std::string host;
  if (folderId == 0 || tb::DirIDToHostPath(volume, folderId, nullptr, &host) != 0 || host.empty()) return {};
  if (host.back() != '/') host += '/';
  return host + tb::Win1252ToUtf8(std::string(name));
}

}  // namespace

bool IsVRAddOnKind(int16_t kind) {
  for (int16_t k : kVRMovieKinds) {
    if (k == kind) return false;
  }
  return true;
}

bool BuildVRAddOnMenu(tb::DialogPtr dialog, VRKindMenu* list, int16_t current, int16_t item) {
  *list = VRKindMenu{};
  const bool movies = HaveMovieSupport();
  for (int16_t k : kVRMovieKinds) {
    list->kinds[list->count] = k;
    list->usable[list->count] = movies;
    ++list->count;
  }
  int16_t addOns = 0;
  const int16_t* codes = MovieAddOnKinds(kVRMovieAddOnList, &addOns);
  for (int16_t i = 0; codes != nullptr && i < addOns && list->count < VRKindMenu::kMax; ++i) {
    list->kinds[list->count] = codes[i];
    list->usable[list->count] = movies && MovieAddOnHasFlag(codes[i], kObjectMovieFlag);
    ++list->count;
  }
  int16_t firstUsable = 0;
  for (int16_t e = 1; e <= list->count; ++e) {
    if (!list->usable[e - 1]) continue;
    if (firstUsable == 0) firstUsable = e;
    if (list->kinds[e - 1] == current) list->shown = e;
  }
  if (list->shown == 1 && firstUsable != 0 && list->kinds[0] != current) list->shown = firstUsable;
  if (dialog != nullptr) {
    tb::ControlHandle control = nullptr;
    if (tb::MenuHandle menu = GetPopupMenuHdl(dialog, item, &control); menu != nullptr) {
      // The add-on entries are appended with the kinds' names while the menu has fewer items.
      // (Set by text after a blank entry: item text is taken as is, never read for item marks.)
      for (int16_t e = static_cast<int16_t>(tb::CountMItems(menu) + 1); e <= list->count; ++e) {
        char name[64] = "";
        if (!MovieAddOnName(list->kinds[e - 1], name) || name[0] == '\0')
          std::strcpy(name, "?");
        const unsigned char blank[2] = {1, ' '};
        tb::AppendMenu(menu, blank);
        unsigned char p[64];
        const size_t n = std::min<size_t>(std::strlen(name), 63);
        p[0] = static_cast<unsigned char>(n);
        std::memcpy(p + 1, name, n);
        tb::SetMenuItemText(menu, e, p);
      }
      if (control != nullptr) tb::SetControlMaximum(control, tb::CountMItems(menu));
      for (int16_t e = 1; e <= list->count; ++e) {
        if (list->usable[e - 1]) tb::EnableItem(menu, e);
        else tb::DisableItem(menu, e);
      }
    }
  }
  return firstUsable != 0;
}

int16_t VRObjectDlg(int16_t* kind, bool* pictFlag, char* name) {
  if (!HaveMovieSupport()) return -1111;
  AnimDlgStateRec& s = AnimDlgState();
  SetTargetMode(*pictFlag, *pictFlag ? 5 : 4);
  LoadPictOptions();
  tb::DialogPtr dialog = OpenDlg(kVRDlgId, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    return -1;
  }
  tb::SetPort(dialog);
  VRKindMenu menu;
  if (!BuildVRAddOnMenu(dialog, &menu, *kind, kVRKind)) {
    CloseDlg();
    return -1111;
  }
  bool pict = *pictFlag;
  SetDItemValue(kVR3DWin, false, pict ? 0 : 1);
  SetDItemValue(kVRPhoto, false, pict ? 1 : 0);
  SetDItemValue(kVRDepth, false, DepthToItem(s.dlgDepth));
  SetDItemValue(kVRAddOnOpt1, false, 1);
  // The add-on options belong to the add-on shown at opening.
  const int16_t shownKind = menu.kinds[menu.shown - 1];
  const bool options = IsVRAddOnKind(shownKind) && (MovieAddOnFlags(shownKind) & kVRAddOnOptionsFlag) != 0;
  GrayDItem(kVRAddOnOpt1, !options);
  GrayDItem(kVRAddOnOpt2, !options);
  SetDItemValue(kVRDither, false, s.dlgDither);
  SetDItemValue(kVRKind, false, menu.shown);
  ShowDlg();
  int16_t hit = 0;
  while (hit != kVROk && hit != kVRCancel) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    switch (hit) {
      case kVR3DWin:
      case kVRPhoto:
        pict = hit == kVRPhoto;
        SetDItemValue(kVR3DWin, false, pict ? 0 : 1);
        SetDItemValue(kVRPhoto, false, pict ? 1 : 0);
        // The dialog's radio items stand for the shared target modes: 4 the 3D window, 5 photo rendering.
        SetTargetModeItem(pict, pict ? 5 : 4);
        break;
      case kVRDither: s.dlgDither = GetDItemValue(kVRDither) > 0.5 ? 1 : 0; break;
      case kVROk: {
        const int32_t e = GetDItemLong(kVRKind);
        const bool usable = e >= 1 && e <= menu.count && menu.usable[e - 1];
        if (!usable) {
          Beep(1);
          hit = 0;
          break;
        }
        *kind = menu.kinds[e - 1];
        *pictFlag = pict;
        s.dlgDepth = ItemToDepth(static_cast<int16_t>(GetDItemLong(kVRDepth)));
        StorePictOptions();
        break;
      }
      default: break;
    }
  }
  CloseDlg();
  if (hit != kVROk) return -1;
  return AskAnimFile(IsVRAddOnKind(*kind) ? kVRAddOnMovieKind : *kind, name, false) ? 1 : -1;
}

void MakeVRObjectMovie() {
  if (!HaveMovieSupport()) {
    NoteAlertStr(kNoMovieAlert, 0, true);
    return;
  }
  AnimRunGlobals& g = AnimRun();
  Camera camera{};
  if (!FirstOrbitCamera(&camera)) return;
  VRObjectGrid grid;
  if (MakeVRObjectGrid(camera, &grid) != 0) {
    NoteAlertStr(kBadGridStr, 0, true);
    return;
  }
  Proj3DSettings work = *GetAnimHooks().curViewRec();
  g.viewRec = &work;
  Set3DModeForKind(nullptr, kAnim3DWinKind);
  // Every frame a key frame: a viewer steps to any view of the grid.
  SetMovieKeyFrames(0);
  AnimRunContext run;
  bool pict = g.targetKind == kAnimPictWinKind;
  int16_t kind = vrAddOnKind;
  if (VRObjectDlg(&kind, &pict, run.name) < 1) {
    SetMovieKeyFrames(1);
    g.viewRec = nullptr;
    return;
  }
  vrAddOnKind = kind;
  // A movie add-on's kind: the frames go into a QuickTime-format movie that the add-on, loaded for
  // the run, finishes.
  const bool byAddOn = IsVRAddOnKind(kind);
  if (byAddOn && LoadMovieAddOn(kind, nullptr) != 0) {
    SetMovieKeyFrames(1);
    g.viewRec = nullptr;
    return;
  }
  if (byAddOn) kind = kVRAddOnMovieKind;
  g.targetKind = pict ? kAnimPictWinKind : kAnim3DWinKind;
  g.saveMode = 1;
  g.outKind = kind;
  run.kind = kind;
  run.dirRef = AnimKindDirRef(kind);
  PrepareAnimNames(&run);
  const int16_t frames = static_cast<int16_t>(grid.frames);
  run.count = frames;
  run.rebuildPerFrame = (View3DWin().buildOptions & 1) != 0;
  run.updatePerFrame = (View3DWin().buildOptions & 2) != 0;
  const bool perFrame = run.rebuildPerFrame || run.updatePerFrame;
  const int32_t perPicture = 1 + (perFrame ? GetRebuildSteps() : 0) + 3;
  run.fileNumber = 1;
  if (!OpenAnimRun(&run, 1, frames, 0, 0, kVRProgressTitle, perPicture * grid.frames)) {
    if (byAddOn) FreeMovieAddOn();
    SetMovieKeyFrames(1);
    g.viewRec = nullptr;
    return;
  }
  const bool sunTurns = (camera.vrFlags & kVRSunTurns) != 0;
  // The view cone is the camera's view angle, the one its palette edits; one outside 0..180
  // degrees leaves the window's own.
  const double viewAngle = elemfields::Read<double>(&camera, elemfields::kCameraViewAngle);
  const double cone = viewAngle > 0.0 && viewAngle < 180.0 ? viewAngle : 0.0;
  bool aborted = false, ended = false;
  int32_t done = 0;  // the frames made
  for (int32_t i = 0; i < grid.rows && !aborted && !ended; ++i) {
    for (int32_t j = 0; j < grid.columns && !aborted && !ended; ++j) {
      const int32_t f = done + 1;
      VRFrameView v;
      VRObjectFrame(camera, grid, i, j, &v);
      work.perspective = 1;
      work.viewPoint = v.eye;
      work.targetPoint = v.target;
      work.rollAngle = v.roll;
      work.viewCone = cone;
      work.viewAngle = 0;
      work.sunAzimuth = v.sunAzimuth;
      work.sunAltitude = v.sunAltitude;
      SetMovieOptions(f == frames ? 1 : 0, 1, 0);
      GetAnimHooks().setViewFromCam(FindWin(kAnim3DWinKind), work, sunTurns || f == 1, true, true);
      const int16_t r = RunAnimPicture(&run, static_cast<int16_t>(f), 0, 1, frames);
      if (r < 0) aborted = true;
      else if (r > 0) ended = true;
      else done = f;
      if (r == 0) StepProgress(perPicture * f);
    }
  }
  if (aborted) Beep(1);
  FinishAnimRun(&run, aborted, 1, frames, done, false);
  if (byAddOn && !aborted) {
    // The written movie handed to the add-on with the grid: heights and the camera's direction in
    // degrees, rows and columns.
    const std::string path = VRMovieHostPath(run.dirRef, run.name);
    constexpr double kDeg = 180.0 / 3.14159265358979323846;
    const int16_t r = path.empty() ? int16_t{-43}
                                   : CallMovieAddOn7(path.c_str(), run.name, kVRTempName, grid.low * kDeg,
                                                     grid.high * kDeg, grid.az * kDeg, grid.el * kDeg,
                                                     static_cast<int16_t>(grid.rows),
                                                     static_cast<int16_t>(grid.columns), 1,
                                                     static_cast<int16_t>(CurEnv3D()->render.picWidth),
                                                     static_cast<int16_t>(CurEnv3D()->render.picHeight),
                                                     AnimDlgState().dlgDepth);
    if (r < 0) ReportOSError(4, r);
    // The movie writer's check of a finished strip movie.
    if (r == 0) CheckStripMovie(run.dirRef, run.name, 0);
  }
  if (byAddOn) FreeMovieAddOn();
  SetMovieKeyFrames(1);
  g.viewRec = nullptr;
}
