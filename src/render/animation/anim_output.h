// The output of the animation runs: one layer that knows the output file kinds and, for each, how
// the file is opened before the first frame, what is written after each frame has been drawn or
// rendered, and how it is closed.
//
//   50  one bitmap file per frame            51  one frame-series file
//   53  one JPEG file per frame              56  QuickTime-format movie    57  AVI movie
//   62  FLC animation                        20  one plan file per frame of the 3D window's drawing
//   32  one layout drawing per frame         above 75  a file add-on's kind (the whole run at once)
//
// A movie is recorded on the drawing side: while recording is on and the movie is open, every
// finished frame picture is added to it (AddAnimMovieFrame); nothing is written per frame here.
// Per-frame files are each written through the safe save: made under a temporary name and put in
// place only when complete; a file that fails is deleted.
#pragma once

#include <cstdint>

#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

// The picture options of bitmap output (shared with picture saving).
struct AnimPictOptionsRec {
  int16_t depth = 24;        // depth code: 1, 4, 8, 16, 24, 32; 36 16 greys; 40 256 greys
  uint8_t unused = 0;
  uint8_t dither = 0;
  int32_t sizePercent = 100;  // percent of the target's frame size
};
AnimPictOptionsRec& AnimPictOptions();
// The frame rectangle in pixels (top and left 0).
tb::Rect& MovieFrameRect();

// The hooks of the drawing-file kinds 20 and 32 (each writes the 3D window's drawing into the open
// file reference; 0 or an error), installed at start-up (the plan of lines and the layout drawing);
// without them both answer -1111.
struct AnimDrawingWriters {
  int16_t (*planFile)(int16_t fileRef);
  int16_t (*layoutDrawing)(int16_t fileRef);
};
void SetAnimDrawingWriters(const AnimDrawingWriters* writers);  // nil: the defaults

// The frame-file base name: cut at the last separator (item 5 of list 529) it holds, cut so that
// the name and the kind's extension keep within 26 characters, then the separator appended. A
// separator that cannot be fetched leaves the name unchanged. name holds 64 bytes.
void PrepareFrameBaseName(char* name, int16_t kind);
// A path separator or a colon in a built file name becomes '_', so that no frame file leaves its
// folder.
void SanitizeFrameFileName(char* name);

// The report of an animation run. The start: the frame report's head with the title (the kind's
// name when none is given), the start time and the frame or frame range with its count. The end: end
// time, elapsed time and the frames made (first to the frame reached, or to last), the name named
// when no frame was made. A run's result: ReportAnimError (base/report_lines.h).
void ReportAnimStart(int16_t kind, const char* title, int32_t first, int32_t last, int32_t startTime);
void ReportAnimEnd(int32_t first, int32_t last, int32_t reached, const char* name, int32_t startTime);

// Movie support as start-up found it (the movie kinds 56 and 57 need it).
bool HaveMovieSupport();

// The frame size for the run (picture target: the render picture size; else the 3D window's size)
// and its restoration.
void SetMovieFrameSize(tb::WindowPtr window, const tb::Rect& rect, bool pictTarget);
void RestoreMovieFrameSize(tb::WindowPtr window, bool pictTarget);

// 0, or -1111 on failure (a movie kind without movie support before anything is opened).
int16_t OpenAnimOutput(int16_t dirRef, char* name, int16_t* outRef, int16_t kind, int32_t frameCount,
                       tb::WindowPtr window, bool pictTarget, int32_t value1, int32_t value2);
// After frame `frame` of first..last has been drawn: 0 or an error.
int16_t WriteAnimFrame(int16_t dirRef, const char* fileName, int16_t* outRef, int16_t kind, int32_t frameCount,
                       int16_t frame, int16_t first, int16_t last);
void CloseAnimOutput(int16_t* outRef, int16_t kind, tb::WindowPtr window, bool pictTarget);

int16_t WriteDrawingFrameFile(int16_t dirRef, const char* fileName, int16_t kind);
int16_t WriteBMPFrameFile(int16_t dirRef, const char* fileName, const void* data, int32_t dataSize,
                          const void* head, int32_t headSize);
int16_t WriteJPEGFrameFile(int16_t dirRef, const char* fileName, tb::Handle picture);
int16_t WriteAnimByAddOn(int16_t kind, int16_t dirRef, const char* name);

// The picture the frame target holds now: the window's stored image, else one made of what it
// shows (*made then true: the caller disposes of it). Nil when there is neither.
tb::Handle GetAnimWinPicture(bool* made);
// The target's picture added to the open movie while recording; 0, or the writer's error.
int16_t AddAnimMovieFrame();
