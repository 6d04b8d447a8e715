// The fly-through: the 3D viewpoint moved along the camera path of the current camera set or along
// the stored 3D view path, one picture per step drawn in the 3D window or photo-rendered into the
// picture window, shown only or sent to the animation output (anim_output.h).
//
// Frames are 1-based. A step is the run of frames that show one and the same view (a camera held
// for extra frames, a stored view held): it is drawn once and stands for all its frames (a movie
// writes its picture once per frame, frame files repeat it), unless the model is rebuilt or updated
// per frame.
#pragma once

#include <cstdint>

#include "render/animation/anim_run_state.h"

// The frames of the step starting at current (at most up to last): key mode 1; the view path the
// frames its view is held, cut at last; the camera path 1 plus the following frames up to last that
// map to the same path entry.
int32_t GetAnimStepFrames(int32_t current, int32_t last, bool keysOnly, bool viewPath);
// The pictures a run of first..last draws (its steps).
int32_t CountAnimPictures(int32_t first, int32_t last, bool keysOnly, bool viewPath);
// The frames and key positions of the stored view path.
int32_t CountViewPathFrames(bool viewsOnly);
// The sun of a frame moved: the first frame, or the angles moved by more than 0.0001 in sum. The
// new angles become the previous ones.
bool AnimSunChanged(bool firstFrame, double azimuth, double altitude, double* prevAzimuth, double* prevAltitude);

// The view of the frame into the working record (which must be set), applied to the 3D window.
// firstFrame: the run's first frame (the sun is always applied then).
int16_t SetFrameCamera(int32_t frame, bool firstFrame, double* prevAzimuth, double* prevAltitude, bool keysOnly,
                       bool viewPath);
// One frame drawn or rendered into the target (and added to the open movie); false stops the run.
bool RenderAnimFrame(int16_t frame, int16_t first, int16_t last, bool pictTarget);

// The frame-title and frame-file-name formats of list 529 applied to a base name and a number (the
// name is a value substituted into the text, never a format): title items 6 or 7, file-name items 8
// or 9; "%s%04d" when an item cannot be fetched.
void FormatAnimTitle(char* out, int16_t item, const char* base, int32_t number);

// The run.
void MakeFlyThrough();

// What a run shares with the sun study: the frame pictures of one step and the output.
struct AnimRunContext {
  int16_t kind = 51;
  int16_t dirRef = 0;
  char name[64] = "";
  char ext[16] = "";
  int16_t titleItem = 7;
  int16_t fileItem = 9;
  int16_t outRef = 0;
  tb::WindowPtr window = nullptr;
  bool pictTarget = false;
  bool rebuildPerFrame = false;
  bool updatePerFrame = false;
  int32_t count = 0;
  int32_t fileNumber = 0;
  char title[256] = "";
};
// Steps 6 and 7 of a run: the extension of the name and the two formats.
void PrepareAnimNames(AnimRunContext* run);
// One picture of frame `frame` standing for frame number frame + k: the title, a per-frame model
// rebuild or update, the drawing (k 0 or a per-frame flag), the frame file. 0 go on, 1 the loop ends
// normally, -1 abort.
int16_t RunAnimPicture(AnimRunContext* run, int16_t frame, int32_t k, int16_t first, int16_t last);
// After the frame loop: the output closed (unless aborted), the report, the clean-up.
void FinishAnimRun(AnimRunContext* run, bool aborted, int16_t first, int16_t last, int32_t current, bool keysOnly);
// Window and output of a run (steps 11 to 17): false when the run ends here.
bool OpenAnimRun(AnimRunContext* run, int16_t first, int16_t last, int32_t value1, int32_t value2, int16_t progressTitle,
                 int32_t total);
