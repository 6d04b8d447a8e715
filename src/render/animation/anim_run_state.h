// The state every animation run shares (the fly-through, the sun study): the run globals, the
// working copy of the 3D view a run moves, and the table of hooks through which a run reaches the
// 3D window and the menus of the application layer (filled at start-up by shell/app). The hooks'
// defaults answer "no window", so that a run without them ends at once with a beep.
//
// The frame range of a run is the 3D view state's firstFrame and lastFrame (the plan's camera-path
// display shows it): AnimRangeFirst and AnimRangeLast name that one state.
#pragma once

#include <cstdint>

#include "platform/toolbox/pictures.h"
#include "platform/toolbox/windows.h"
#include "views3d/view3d_state.h"

// The window kinds a run draws into.
constexpr int16_t kAnim3DWinKind = 27;
constexpr int16_t kAnimPictWinKind = 30;
// The most frames a run or a path may have (frame numbers are 16-bit).
constexpr int32_t kMaxAnimFrames = 32767;

struct AnimRunGlobals {
  int16_t outKind = 51;          // the output file kind; 51 when the run only shows frames
  int16_t saveMode = 0;          // 1: write a file, 0: show only
  Proj3DSettings* viewRec = nullptr;  // the run's working record; nil outside a run
  Proj3DSettings* savedView = nullptr;  // the working record as it was when the output opened
  int32_t startTime = 0;         // calendar seconds when the frames started
  const char* frameTitle = nullptr;  // the current frame's title; nil outside a run
  int16_t targetKind = kAnim3DWinKind;  // 27 the 3D window, 30 the picture window
};
AnimRunGlobals& AnimRun();
void ResetAnimRun();

int16_t& AnimRangeFirst();
int16_t& AnimRangeLast();
// The fly-through's path flags, kept from one run to the next (both initially off): the run follows
// the stored 3D view path rather than the camera path; key mode, one frame per camera or stored view.
uint8_t& AnimUseViewPath();
uint8_t& AnimKeysOnly();
// Reuse of the picture window for every photo-rendered frame after the first (the picture windows'
// own switch: one state).
void SetAnimReusePictWin(bool on);
bool GetAnimReusePictWin();

// What a run needs of the application layer.
struct AnimHooks {
  // The current view record of the plan's 3D window (the record the 3D menu edits).
  Proj3DSettings* (*curViewRec)();
  // The view applied to the window (nil: to the 3D view alone): its projection, and its sun with
  // the lighting recomputed when sunChanged.
  void (*setViewFromCam)(tb::WindowPtr window, const Proj3DSettings& view, bool sunChanged, bool proj, bool env);
  // The 3D window of the plan in front, made ready for frames: built when build is set (frame:
  // the frame the model is built for), else reused when it can be projected.
  tb::WindowPtr (*openAnimWindow)(bool build, int16_t frame);
  tb::WindowPtr (*getAnimWindow)(bool useFirst, int16_t argument);
  // The model processed and the 3D window drawn again; false when the drawing was interrupted.
  bool (*drawFrame)(tb::WindowPtr window, bool toPicture);
  // One photo-rendered picture of the frame of first..last; 0 when it was made.
  int16_t (*renderFrame)(int16_t frame, int16_t first, int16_t last);
  // Clean-up after a 3D-window run: the window's model built anew on its next drawing.
  void (*endWindowRun)(tb::WindowPtr window);
  // A panorama by the rendering add-on chosen in the rendering settings, with the sizes and values
  // RenderPanorama takes: its result, or 1 when no add-on renders it (nil: never by an add-on).
  int16_t (*renderPanoByAddOn)(int16_t* width, int16_t* height, int16_t a, int16_t unit) = nullptr;
  // The per-frame update: the model's frame-dependent elements (the placed library parts) made
  // again for the frame, the rest of the model kept. Negative when it failed.
  int16_t (*updateFrameElems)(int16_t frame) = nullptr;
  // The path a run follows, set once its dialog is accepted and before its output opens, for the
  // add-ons and the model files that ask for the path's views: the keyframes only (pathKind 1), the
  // sun study (with its start minute, step in minutes, city's time zone, longitude and latitude), the
  // stored 3D view path (scripted).
  void (*setPathOptions)(uint8_t pathKind, uint8_t sunStudy, const int16_t params[5], bool scripted) = nullptr;
};
void SetAnimHooks(const AnimHooks* hooks);  // nil: the defaults
const AnimHooks& GetAnimHooks();

// The view points of the view in force for the element primitives: the working record's during a
// run that does not follow the stored view path, else the current view record's.
void GetAnimViewPoints(double* vx, double* vy, double* vz, double* tx, double* ty, double* tz);
// Progress steps of one model rebuild: 9 when the 3D view flags have bit 0x400, else 8.
int16_t GetRebuildSteps();

// The window module's movie-controller hooks: nothing in this system turns the controller on, so
// none of them has an effect.
int16_t MovieWinOpened(tb::WindowPtr window);
int16_t MovieWinClosing(tb::WindowPtr window);
int16_t MovieWinClick(tb::WindowPtr window, const void* event);
int16_t GetMovieCtrlRgn(tb::RgnHandle region, tb::WindowPtr window);
bool IsMovieCtrlWin(const void* argument);
