// The movie front end: the recording state of the window drawing that records frames, and one set
// of calls over the two movie writers (render/qt_movies.h for file kind 56, render/avi_movies.h for
// every other movie kind). The writer is chosen by the output file kind; settings both writers keep
// (the frame rectangle, the frame rate, the options) go to both.
//
// A recorded movie: SetMovieKind, SetMovieFrameRect, StartMovieRecording, ClearMovieWorld,
// OpenMovie, one AddMovieFrame per frame (while isOpen of the movie record holds), CloseMovie,
// StopMovieRecording.
#pragma once

#include <cstdint>

#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// The file kind of QuickTime-format movies.
constexpr int16_t kQTMovieKind = 56;

// The open movie, shared by the front end and the writers.
struct MovieRec {
  uint8_t isOpen;      // a movie file is open and takes frames; a writer's failure clears it
  void* frameWorld;    // the offscreen world of a frame, passed on by the drawing side
};

// The recording state.
void StartMovieRecording(int16_t depth, uint8_t ditherFlag);
int16_t StopMovieRecording();
// 0 (a plain copy) while recording without dithering, else 64 (a dithered copy).
int16_t GetFrameCopyMode();
uint8_t IsMovieRecording();
// The pixel depth frames are recorded at (32 for the depth 24, the grey codes at their bits).
int16_t GetMovieFrameDepth();

void SetMovieOptions(uint8_t pending, int16_t framesPerPicture, int32_t unused);
bool IsMovieIdle();
void SelectMovieSettings(int16_t set);
// Selects the set and shows its compression settings dialog (the QuickTime-format writer's; the
// AVI writer asks for its options when a movie opens): true on OK.
bool MovieSettingsDlg(int16_t set);
// The writers' start: the QuickTime-format writer's, then (when that is not negative) the AVI
// writer's; the last result.
int16_t InitMovieWriters(uint8_t available);
void QuitMovieWriters();
void SetMovieKind(int16_t fileKind);
bool IsMovieKindQT();
void SetMovieFrameRect(const tb::Rect* rect);
void GetMovieFrameRate(int32_t* rate);
void SetMovieFrameRate(int32_t rate);
int16_t SetMovieKeyFrames(uint8_t on);
// Opens the movie file name in the folder reference; the other values are passed along unused.
int16_t OpenMovie(int16_t dirRef, const char* name, int32_t unused1, int32_t unused2, const char* docName);
int16_t AddMovieFrame(tb::Handle picture);
void CloseMovie();
// A movie of a strip of frames (always QuickTime-format); regionData of regionDataSize bytes with
// its table of {offset, size} pairs per frame adds a region track.
int16_t CompressStripMovie(int16_t file, tb::PixMapHandle strip, const void* regionData, int32_t regionDataSize,
                           const int32_t* regionTable, const tb::Rect* frameRect, int16_t frameStep,
                           int16_t frameCount);
int16_t CheckStripMovie(int32_t value, const char* name, int32_t unused);
void ClearMovieWorld();
int16_t MovieWorldHook(void* world);
// The emulation's default 256-colour table (the caller disposes of it).
tb::CTabHandle GetSystemCTable();

// The open movie's record (the drawing side reads isOpen and frameWorld).
MovieRec* GetMovieRec();
