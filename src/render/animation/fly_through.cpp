/*
 * Runs the camera fly-through and supplies the steps of an animation run: naming, opening,
 * drawing, writing and closing. MakeFlyThrough copies the current view into a working record,
 * takes the choices from the dialog, and opens the run; its loop then moves the view with
 * SetFrameCamera and makes and writes the frames with RunAnimPicture. State passes through
 * AnimRun() and the AnimRunContext. The working record must be set before OpenAnimRun, and
 * PrepareAnimNames needs saveMode already set. FinishAnimRun belongs only to a run for which
 * OpenAnimRun returned true.
 */
#include "render/animation/fly_through.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/cursors.h"
#include "base/date_texts.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/alerts.h"
#include "geom/elem_ref_points.h"
#include "M/model_projection.h"
#include "M/store/model_arrays.h"
#include "planfile/view_keyframes.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/windows.h"
#include "render/animation/anim_options_dlg.h"
#include "render/animation/anim_output.h"
#include "render/engine/render_run.h"
#include "render/movie_writers.h"
#include "scripthost/model_build.h"
#include "views3d/cam_path.h"
#include "windows/doc_titles.h"
#include "windows/loop_windows.h"
#include "windows/model_windows.h"
#include "windows/progress_win.h"
#include "windows/window_activate.h"
#include "windows/window_list.h"
#include "windows/zoom_display.h"

namespace {

constexpr int16_t kNoPathAlert = 896;
constexpr int16_t kFlyProgressTitle = 74;
constexpr int32_t kFlyProgressDelay = 600;
constexpr int16_t kFormatList = 529;
constexpr double kSunEps = 0.0001;

// The path entry (from 1) of a camera-path frame; 0 outside the path.
int32_t PathEntryOf(int32_t frame) { return GetCamOfFrame(frame); }

// Entries count from 1, so entry 1 is read at offset 0. The entry is checked against the table's
// real size, and out is left untouched when the frame has no entry.
bool PathEntryView(int32_t frame, CamPathFrame* out) {
  const int32_t entry = PathEntryOf(frame);
  tb::Handle table = CamPathFrames();
  if (entry < 1 || table == nullptr || *table == nullptr) return false;
  const int64_t n = tb::GetHandleSize(table) / static_cast<int64_t>(sizeof(CamPathFrame));
  if (entry > n) return false;
  std::memcpy(out, *table + static_cast<size_t>(entry - 1) * sizeof(CamPathFrame), sizeof *out);
  return true;
}

// Makes a length-prefixed string: "Walk" gives the byte 4 and then the four letters. Text past 255
// bytes is cut, so p needs room for 256.
void ToPStr(const char* text, unsigned char* p) {
  const size_t n = std::min<size_t>(std::strlen(text), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text, n);
}

void SetWinTitleText(tb::WindowPtr window, const char* text) {
  if (window == nullptr || text == nullptr) return;
  unsigned char p[256];
  ToPStr(text, p);
  tb::SetWTitle(window, p);
}

// The progress marks of a run.
struct AnimMarks {
  // Progress steps one picture takes; the total given to the progress window is this times the
  // number of pictures.
  int32_t perPicture = 1;
  // The mark handed to StepProgress, counted from the start of the run: with 12 steps per picture
  // it goes 1, 13, 25.
  int32_t step = 1;
};

}  // namespace

int32_t CountViewPathFrames(bool viewsOnly) { return CountKeyFrames(viewsOnly); }

// Tells how many frames in a row share the view of the current one, so that a run can draw once
// and write the picture that many times. A stored view's length is cut at the range's end: at
// frame 8 with length 5 and last 10, the answer is 3. The result is at least 1, which keeps the
// loops that advance by it moving.
int32_t GetAnimStepFrames(int32_t current, int32_t last, bool keysOnly, bool viewPath) {
  if (keysOnly || current > last) return 1;
  if (viewPath) {
    ViewKeyframe v{};
    int32_t n = 1;
    if (!GetKeyFrameView(current, false, &v, &n) || n < 1) n = 1;
    if (current + n > last) n = last - current + 1;
    return std::max<int32_t>(n, 1);
  }
  const int32_t entry = PathEntryOf(current);
  int32_t n = 1;
  while (current + n <= last && PathEntryOf(current + n) == entry) ++n;
  return n;
}

// Counts distinct pictures rather than frames, for the progress total. The stored view path is
// walked with the same steps as the run. The camera path takes the difference of path entries,
// which relies on entries rising by one along the frames: entries 3 to 7 make 5 pictures.
int32_t CountAnimPictures(int32_t first, int32_t last, bool keysOnly, bool viewPath) {
  if (last < first) return 0;
  if (keysOnly) return last - first + 1;
  if (viewPath) {
    int32_t pictures = 0;
    for (int32_t f = first; f <= last; f += GetAnimStepFrames(f, last, false, true)) ++pictures;
    return pictures;
  }
  return PathEntryOf(last) - PathEntryOf(first) + 1;
}

// The two differences are added before the test, so 0.00007 in azimuth and 0.00005 in altitude
// together count as a change. The previous values are replaced on every call, changed or not; on
// the first frame their old contents do not matter.
bool AnimSunChanged(bool firstFrame, double azimuth, double altitude, double* prevAzimuth, double* prevAltitude) {
  const bool changed =
      firstFrame || std::fabs(azimuth - *prevAzimuth) + std::fabs(altitude - *prevAltitude) > kSunEps;
  *prevAzimuth = azimuth;
  *prevAltitude = altitude;
  return changed;
}

// out must hold 256 bytes. When the list item is missing or empty the number simply follows the
// base: "Walk" and 7 give "Walk0007".
void FormatAnimTitle(char* out, int16_t item, const char* base, int32_t number) {
  char format[256] = "";
  char digits[16];
  if (GetIndStr(format, kFormatList, item) && format[0] != '\0') {
    std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(number));
    SubstParamText(format, base, digits, nullptr, nullptr, out);
    return;
  }
  std::snprintf(out, 256, "%s%04d", base, static_cast<int>(number));
}

// Loads the frame's view into the working record from one of three sources: stored views, the
// cameras themselves in key mode, or the camera path. When the lookup finds nothing the record
// keeps the view it had, which is still applied, and the answer is still 0; only a missing working
// record is an error.
int16_t SetFrameCamera(int32_t frame, bool firstFrame, double* prevAzimuth, double* prevAltitude, bool keysOnly,
                       bool viewPath) {
  Proj3DSettings* rec = AnimRun().viewRec;
  if (rec == nullptr) return -1111;
  if (viewPath) {
    ViewKeyframe v{};
    if (GetKeyFrameView(frame, keysOnly, &v, nullptr)) {
      rec->perspective = 0;
      rec->projKind = v.projKind;
      rec->viewAngle = v.viewAngle;
      // Copies the whole axes block in one go, so the record's fields from xAxisLen on must lie in
      // the same order and size as v.axes.
      std::memcpy(&rec->xAxisLen, v.axes, sizeof v.axes);
      rec->sunAzimuth = v.sunAzimuth;
      rec->sunAltitude = v.sunAltitude;
    }
  } else if (keysOnly) {
    // In key mode the frame number is a place in the camera set, not a time on the path, and has
    // to be turned into a camera element number first.
    const int32_t cam = GetNthCamInSet(frame);
    if (cam >= 1 && cam <= GetElemCount(kCameraType, nullptr, false)) {
      Camera c{};
      std::memcpy(&c, GetCameraRec(cam), sizeof c);
      rec->perspective = 1;
      rec->viewPoint = c.pos;
      rec->targetPoint = c.target;
      const CameraViewValues values = ReadCameraViewValues(&c);
      rec->sunAzimuth = values.sunAzimuth;
      rec->sunAltitude = values.sunAltitude;
      rec->viewCone = values.viewCone;
      rec->rollAngle = values.rollAngle;
      rec->viewAngle = 0;
    }
  } else {
    CamPathFrame e{};
    if (PathEntryView(frame, &e)) {
      rec->viewPoint = Coord3D{e.x, e.y, e.z};
      rec->targetPoint = Coord3D{e.tx, e.ty, e.tz};
      rec->sunAzimuth = e.azimuth;
      rec->sunAltitude = e.altitude;
      rec->viewCone = e.viewCone;
      rec->rollAngle = e.rollAngle;
    }
  }
  const bool sun = AnimSunChanged(firstFrame, rec->sunAzimuth, rec->sunAltitude, prevAzimuth, prevAltitude);
  GetAnimHooks().setViewFromCam(FindWin(kAnim3DWinKind), *rec, sun, true, true);
  return 0;
}

// False means the run should stop. In the 3D window a frame that was drawn completely is added to
// the movie before the user break is polled, so a break at that point loses no finished picture
// but still answers false.
bool RenderAnimFrame(int16_t frame, int16_t first, int16_t last, bool pictTarget) {
  AnimRunGlobals& run = AnimRun();
  if (!pictTarget) {
    tb::WindowPtr window = FindWin(kAnim3DWinKind);
    SetWinTitleText(window, run.frameTitle);
    const bool drawn = GetAnimHooks().drawFrame(window, false);
    if (drawn) AddAnimMovieFrame();
    return drawn && !PollUserBreak();
  }
  if (ProcessModel3D(true, false) != 0) return false;
  if (run.frameTitle != nullptr) SetPendingPictTitle(run.frameTitle);
  // Shown only, the picture window counts the seconds of the frame's rendering.
  if (run.saveMode == 0) SetRenderClockStart(tb::TickCount());
  const bool done = GetAnimHooks().renderFrame(frame, first, last) == 0;
  // Cleared whether or not the rendering succeeded, so the clock does not run on after a failed
  // frame.
  SetRenderClockStart(0);
  if (done) AddAnimMovieFrame();
  return done;
}

// When saving kinds 50, 20 and 32, "walk.bmp" is split into the base "walk" and the extension
// ".bmp", and the numbered-file formats are chosen. Otherwise the name stays whole. Only the last
// dot counts, so "a.b.bmp" keeps "a.b" as its base.
void PrepareAnimNames(AnimRunContext* run) {
  const char* dot = std::strrchr(run->name, '.');
  std::snprintf(run->ext, sizeof run->ext, "%s", dot != nullptr ? dot : "");
  const bool perFrame = run->kind == 50 || run->kind == 20 || run->kind == 32;
  const bool save = AnimRun().saveMode >= 1;
  run->titleItem = save && perFrame ? 6 : 7;
  run->fileItem = save && perFrame ? 8 : 9;
  // The base name of per-frame files is the name without its extension.
  if (save && perFrame && dot != nullptr) run->name[dot - run->name] = '\0';
}

// True means the frame loop may start. False covers a missing window and a failed output, but also
// the normal end of an add-on run, so the caller must just leave.
bool OpenAnimRun(AnimRunContext* run, int16_t first, int16_t last, int32_t value1, int32_t value2, int16_t progressTitle,
                 int32_t total) {
  AnimRunGlobals& g = AnimRun();
  *g.viewRec = *GetAnimHooks().curViewRec();
  const bool perFrame = run->rebuildPerFrame || run->updatePerFrame;
  if (perFrame) {
    ResetModel3D();
    run->window = GetAnimHooks().openAnimWindow(true, first);
  } else {
    run->window = GetAnimHooks().getAnimWindow(true, -1);
  }
  if (run->window == nullptr || !Set3DProjForWin(run->window)) {
    Beep(1);
    return false;
  }
  // The add-on makes all frames in this one call, so the run is reported here from start to end.
  // On an error the frame reached is given as first - 1, which stands for no frame made.
  if (run->kind > 75) {
    g.startTime = GetTime();
    ReportAnimStart(run->kind, nullptr, first, last, g.startTime);
    const int16_t err = WriteAnimByAddOn(run->kind, run->dirRef, run->name);
    if (err != 0) ReportAnimError(err);
    ReportAnimEnd(first, last, err == 0 ? last : first - 1, run->name, g.startTime);
    return false;
  }
  StopProgress();
  StartProgressSteps(progressTitle, 1, total, kFlyProgressDelay);
  if (g.targetKind != kAnimPictWinKind && GetWinKind(run->window) != g.targetKind) {
    g.targetKind = GetWinKind(run->window);
  }
  // Settled before the output is opened, because opening it and undoing the frame size both depend
  // on the target.
  run->pictTarget = g.targetKind == kAnimPictWinKind;
  if (OpenAnimOutput(run->dirRef, run->name, &run->outRef, run->kind, run->count, run->window, run->pictTarget, value1,
                     value2) != 0) {
    RestoreMovieFrameSize(run->window, run->pictTarget);
    StopMovieRecording();
    StopProgress();
    return false;
  }
  g.startTime = GetTime();
  ReportAnimStart(run->kind, run->name, first, last, g.startTime);
  if (run->window != tb::FrontWindow() && !run->pictTarget) ActivateWin(run->window, true);
  // Shown only: the frames are titled after the window the run draws in.
  if (g.saveMode == 0) {
    char title[256] = "";
    GetWinTitleName(GetWinKind(run->window), run->window, title);
    std::snprintf(run->name, sizeof run->name, "%.63s", title);
  }
  // Points into the run context rather than at a copy: RunAnimPicture rewrites the text in place
  // for each frame, and the context must live until FinishAnimRun clears the pointer.
  g.frameTitle = run->title;
  return true;
}

// Makes frame + k, where k is the offset within a step. Answers 0 to go on, 1 when drawing stopped
// or writing failed, so the output is still closed properly, and -1 when the model or window could
// not be made for the frame.
int16_t RunAnimPicture(AnimRunContext* run, int16_t frame, int32_t k, int16_t first, int16_t last) {
  AnimRunGlobals& g = AnimRun();
  FormatAnimTitle(run->title, run->titleItem, run->name, frame + k);
  if (run->rebuildPerFrame) {
    ResetModel3D();
    run->window = GetAnimHooks().openAnimWindow(true, static_cast<int16_t>(frame + k));
    if (run->window == nullptr || !Set3DProjForWin(run->window)) return -1;
  } else if (run->updatePerFrame && GetAnimHooks().updateFrameElems(static_cast<int16_t>(frame + k)) < 0) {
    return -1;
  }
  // Without a per-frame rebuild or update only the first frame of a step is drawn. For a step of 5
  // from frame 10, frame 10 is drawn and frames 11 to 14 write the same picture again.
  if (k == 0 || run->rebuildPerFrame || run->updatePerFrame) {
    if (!RenderAnimFrame(frame, first, last, run->pictTarget)) return 1;
  }
  if (g.saveMode >= 1) {
    char fileName[256];
    const bool oneFile = run->kind == 51 || run->kind == 56 || run->kind == 57 || run->kind == 62;
    if (oneFile) {
      std::snprintf(fileName, sizeof fileName, "%s", run->name);
    } else {
      char built[256];
      FormatAnimTitle(built, run->fileItem, run->name, run->fileNumber);
      // The built name is cut to 40 characters before the extension is added, so a long base
      // cannot push the extension off.
      std::snprintf(fileName, sizeof fileName, "%.*s%s", 40, built, run->ext);
    }
    if (WriteAnimFrame(run->dirRef, fileName, &run->outRef, run->kind, run->count,
                       static_cast<int16_t>(run->fileNumber), first, last) != 0) {
      return 1;
    }
    ++run->fileNumber;
  }
  if (frame == first) SetAnimReusePictWin(true);
  return 0;
}

// An aborted run may have no window left, so its output is not closed here and no window is
// retitled; only the frame size and the recording are put back.
void FinishAnimRun(AnimRunContext* run, bool aborted, int16_t first, int16_t last, int32_t current, bool keysOnly) {
  AnimRunGlobals& g = AnimRun();
  (void)keysOnly;
  StopProgress();
  if (!aborted) {
    CloseAnimOutput(&run->outRef, run->kind, run->window, run->pictTarget);
    if (run->kind == 56) CheckStripMovie(0, run->name, 0);
  } else {
    RestoreMovieFrameSize(run->window, run->pictTarget);
    StopMovieRecording();
  }
  // After a full run current lies just past the range, for example 121 with last 120, and is
  // brought back for the report.
  if (current > last) current = last;
  ReportAnimEnd(first, last, current, run->name, g.startTime);
  if (!aborted) {
    if (!run->pictTarget) GetAnimHooks().endWindowRun(run->window);
    // The frames' titles go: the target window is titled after its document again.
    RestoreWinTitle(FindWin(g.targetKind));
  }
  StopProgress();
  g.frameTitle = nullptr;
}

void MakeFlyThrough() {
  AnimRunGlobals& g = AnimRun();
  uint8_t& useViewPath = AnimUseViewPath();
  uint8_t& keysOnly = AnimKeysOnly();
  Proj3DSettings work = *GetAnimHooks().curViewRec();
  // The globals now point to a local record, so each way out of this function must set viewRec
  // back to nil.
  g.viewRec = &work;
  Set3DModeForKind(nullptr, kAnim3DWinKind);
  CalcCamPath();
  int32_t setFirst = 0, setLast = 0, camFrames = 0, camFirst = 0, camLast = 0, camCount = 0;
  GetAnimFrameRange(&setFirst, &setLast, &camFrames, &camFirst, &camLast, &camCount);
  camCount = CountSetChainCameras();
  if (camFrames < 1) camCount = 0;
  const int32_t viewFrames = CountViewPathFrames(false), viewKeys = CountViewPathFrames(true);
  // A path without frames gives way to the other one. The third test can therefore hold only when
  // neither path has frames.
  if (useViewPath != 0 && viewFrames < 1) useViewPath = 0;
  if (useViewPath == 0 && camFrames < 1) useViewPath = 1;
  if (useViewPath != 0 && viewFrames < 1) {
    NoteAlertStr(kNoPathAlert, 0, true);
    g.viewRec = nullptr;
    return;
  }
  if (useViewPath == 0) {
    // In key mode the range counts cameras, otherwise frames. Both ends are clamped to fit 16
    // bits, so 40000 becomes 32767.
    AnimRangeFirst() = static_cast<int16_t>(std::clamp<int32_t>(keysOnly != 0 ? camFirst : setFirst, 0, kMaxAnimFrames));
    AnimRangeLast() = static_cast<int16_t>(std::clamp<int32_t>(keysOnly != 0 ? camLast : setLast, 0, kMaxAnimFrames));
  }
  AnimRunContext run;
  const int16_t result = AnimOptionsDlg(&useViewPath, &keysOnly, &run.kind, std::min(viewFrames, kMaxAnimFrames),
                                        std::min(viewKeys, kMaxAnimFrames), std::min(camFrames, kMaxAnimFrames),
                                        std::min(camCount, kMaxAnimFrames), &run.dirRef, run.name);
  if (result < 0) {
    g.viewRec = nullptr;
    return;
  }
  // The dialog's answer doubles as the save mode: negative has already left above, 0 only shows
  // the frames, and a positive value writes them.
  g.saveMode = result;
  g.outKind = run.kind;
  if (result == 0) run.name[0] = '\0';
  PrepareAnimNames(&run);
  const bool keys = keysOnly != 0, view = useViewPath != 0;
  const int16_t pathParams[5] = {0, 1, 0, 0, 0};
  GetAnimHooks().setPathOptions(keys ? 1 : 0, 0, pathParams, view);
  const int16_t first = AnimRangeFirst(), last = AnimRangeLast();
  run.count = last - first + 1;
  // Add-on kinds above 75 get neither option, since the frame loop does not run for them.
  run.rebuildPerFrame = run.kind <= 75 && (View3DWin().buildOptions & 1) != 0;
  run.updatePerFrame = run.kind <= 75 && (View3DWin().buildOptions & 2) != 0;
  const int32_t pictures = keys ? run.count : CountAnimPictures(first, last, false, view);
  AnimMarks marks;
  // One step for the picture, the steps of a model rebuild or update, and three for saving: with 8
  // rebuild steps that is 1 + 8 + 3 = 12.
  marks.perPicture = 1 + ((run.rebuildPerFrame || run.updatePerFrame) ? GetRebuildSteps() : 0) + (g.saveMode ? 3 : 0);
  run.fileNumber = first;
  if (!OpenAnimRun(&run, first, last, 0, 0, kFlyProgressTitle, pictures * marks.perPicture)) {
    g.viewRec = nullptr;
    return;
  }
  int32_t current = first;
  bool aborted = false, ended = false;
  double prevAz = 0, prevAlt = 0;
  const bool perFrame = run.rebuildPerFrame || run.updatePerFrame;
  while (current <= last && !ended && !aborted) {
    const int32_t n = GetAnimStepFrames(current, last, keys, view);
    // Must come before the drawing, which adds the picture to the movie. The first value marks the
    // step that reaches the end: 4 frames from 97 with last 100 give 1. The second is the number
    // of frames one picture stands for, which is 1 when each frame is drawn anew.
    SetMovieOptions(current + n - 1 >= last ? 1 : 0, static_cast<int16_t>(perFrame ? 1 : n), 0);
    SetFrameCamera(current, current == first, &prevAz, &prevAlt, keys, view);
    for (int32_t k = 0; k < n && !ended && !aborted; ++k) {
      const int16_t r = RunAnimPicture(&run, static_cast<int16_t>(current), k, first, last);
      if (r < 0) aborted = true;
      if (r > 0) ended = true;
    }
    if (aborted) {
      Beep(1);
      break;
    }
    if (ended) break;
    StepProgress(marks.step);
    current += n;
    marks.step += marks.perPicture;
  }
  // A run that ended early does not count the step it stopped in: ending in the step that starts
  // at 30 reports 29 as reached.
  FinishAnimRun(&run, aborted, first, last, ended ? current - 1 : current, keys);
  g.viewRec = nullptr;
}
