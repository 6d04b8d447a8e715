// The 3D menu (132) and the 3D window update: every change of a 3D setting ends in Show3DWin, which
// decides whether the 3D window needs its model built again, a new projection, only a redraw, or
// nothing. The model build, the projection and the drawing themselves are the 3D engine's
// (M/model_build_seams.h, views3d/view3d_seams.h); this module decides when to call them.
#pragma once

#include <cstdint>

#include "platform/toolbox/pictures.h"
#include "platform/toolbox/windows.h"
#include "views3d/view3d_state.h"

constexpr int16_t k3DMenuId = 132;
constexpr int16_t kPlan3DKind = 27;
constexpr int16_t kPart3DKind = 28;

// The dialogs and engines the 3D menu runs, filled with the 3D views' entries; tests put fakes in.
struct Menu3DHooks {
  bool (*projectionDlg)(Proj3DSettings* view, int16_t mode, int16_t* flags);
  bool (*modelContentsDlg)();
  bool (*view3DSettingsDlg)();
  bool (*cuttingPlanesDlg)();
  // The movie generators by camera set kind (0 the fly-through; 10 and 11 the rendering add-ons'
  // panorama and object movies) and the sun study.
  void (*cameraMovie)(int16_t setKind);
  void (*sunStudy)();
  void (*renderPicture)();
};
Menu3DHooks& Get3DMenuHooks();
void Reset3DMenuHooks();

void Do3DMenu(int16_t item);
bool Show3DWin(bool applyCamera);
bool Update3DWin(tb::WindowPtr window);
tb::WindowPtr Open3DWindow(int16_t kind, tb::WindowPtr window, int16_t argument);
void Show3DResult(tb::WindowPtr window, bool process);
// Gives the library part editor's 3D view runs the 3D menu's draw method, camera and showing.
void InstallPart3DViewHooks();
tb::WindowPtr Open3DForCurrent(bool option, int16_t argument);
tb::WindowPtr Get3DWinForRender(bool useFirst, int16_t argument);
bool RebuildModelKeepView(tb::WindowPtr window);
bool NeedsModelRebuild(int16_t kind, tb::WindowPtr window);
bool ModelContentsChanged(const ModelBuiltWith& built);
bool ViewChanged(tb::WindowPtr window, const Proj3DSettings& view, bool* projChanged, bool* envChanged);
void Set3DViewFromCam(tb::WindowPtr window, const Proj3DSettings& view, bool envFlag, bool projChanged, bool envChanged);
void SyncViewToCurCamera();
// False (the view untouched) when camIndex is no live camera.
bool CopyCamToView(int32_t camIndex, Proj3DSettings* view);
void ApplyDrawMethod();
void Mark3DMethodItems();
void Set3DMethodCmd(int16_t item);
void ProjectionSettingsCmd();
void RenderCmd();
tb::PicHandle RenderPreviewPicture(tb::WindowPtr window);
// The plan's 3D window for animation frames: with build its model built again for the frame, else
// the window the render command would use (built when it must be).
tb::WindowPtr OpenAnimWindow(bool build, int16_t frame);
tb::WindowPtr GetAnimWindow(bool useFirst, int16_t argument);
// The animation runs' per-frame update of the plan's 3D window: the bodies of the placed library
// parts dropped and the parts run again for the frame (BuildMovieFramePrims), the rest of the model
// kept. 0, or -1 without a 3D window and model or when the model's bodies cannot be read.
int16_t UpdateFrameElems(int16_t frame);
// The animation runs' table of hooks (render/animation/anim_run_state.h), filled at start-up.
void InstallAnimHooks();
// A picture rendered as 3D > Render makes it, with the eye at the point and the view's target and
// cone kept; the 3D view state and the window's view are put back after and the model projected
// for them again. 0, -2222 when the user broke the render off, -1111 when no picture can be had
// (no 3D window, a point not finite or on the target, a failed render).
int16_t RenderFromEyePoint(double x, double y, double z);
// Hands the add-ons' service table the renderer (RenderFromEyePoint).
void InstallAddOnRenderHooks();
void SetNavPaletteMenuText(int16_t setKind);
// Cuts the model of the front window's 3D window with the plan's cutting planes and draws it again;
// nothing without a 3D window that takes a projection or without planes.
void ApplyCuttingPlanes();
// Special menu item 9: cuts the 3D window's model along each selected section marker, in selection
// order; a marker without a cut line ends the command.
void CutAlongSectionMarkers();
// The 3D window that shows the model of a window (the window itself for a 3D window); nil when none.
tb::WindowPtr Get3DWinFor(tb::WindowPtr window);
