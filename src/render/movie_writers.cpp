/*
 * Passes movie calls to the QT or the AVI writer by the kind chosen in SetMovieKind, with one
 * movie record shared between them. Options, frame rate and frame rectangle go to both writers, so
 * they hold whichever kind is chosen later. The kind must not change between OpenMovie and
 * CloseMovie, because each call picks the writer afresh. StartMovieRecording belongs before
 * OpenMovie, which hands the frame depth set there to the AVI writer.
 */
#include "render/movie_writers.h"

#include "platform/emulation/dib_convert.h"
#include "render/avi_movies.h"
#include "render/qt_movies.h"

namespace {

uint8_t movieKindQT = 0;
uint8_t recording = 0;
uint8_t ditherFlag = 0;
int16_t frameDepth = 32;
MovieRec movieRec{0, nullptr};

}  // namespace

void StartMovieRecording(int16_t depth, uint8_t dither) {
  // Codes above 32 are grey depths offset by 32, so 40 becomes 8; 24 is held as 32, and the other
  // codes up to 32 stand as they are.
  frameDepth = depth == 24 ? 32 : depth <= 32 ? depth : static_cast<int16_t>(depth - 32);
  recording = 1;
  ditherFlag = dither;
  // The writers take each frame at the depth code itself (the grey codes keep their grey tables).
  SetQTFrameDepthCode(depth);
  SetAVIFrameDepthCode(depth);
}

int16_t StopMovieRecording() {
  recording = 0;
  ditherFlag = 0;
  return 0;
}

// QuickDraw's plain copy mode (0) while recording without dither; its dither mode (64) otherwise,
// also when nothing is being recorded.
int16_t GetFrameCopyMode() { return recording != 0 && ditherFlag == 0 ? 0 : 64; }
uint8_t IsMovieRecording() { return recording; }
int16_t GetMovieFrameDepth() { return frameDepth; }

void SetMovieOptions(uint8_t pending, int16_t framesPerPicture, int32_t) {
  SetQTOptions(pending, framesPerPicture);
  SetAVIOptions(pending, framesPerPicture);
}

bool IsMovieIdle() { return movieKindQT != 0 ? IsQTIdle(movieRec.isOpen) : IsAVIIdle(movieRec.isOpen); }

void SelectMovieSettings(int16_t set) { SelectQTSettings(set); }

bool MovieSettingsDlg(int16_t set) {
  SelectMovieSettings(set);
  return QTSettingsDialog();
}

int16_t InitMovieWriters(uint8_t available) {
  int16_t result = InitQTWriter(available);
  // The AVI writer is started only when the QT one did not fail; a negative result goes straight
  // back to the caller.
  if (result >= 0) result = InitAVIWriter(available);
  return result;
}

void QuitMovieWriters() {
  QuitQTWriter();
  QuitAVIWriter();
}

void SetMovieKind(int16_t fileKind) { movieKindQT = fileKind == kQTMovieKind ? 1 : 0; }
bool IsMovieKindQT() { return movieKindQT != 0; }

void SetMovieFrameRect(const tb::Rect* rect) {
  SetQTFrameRect(rect);
  SetAVIFrameRect(rect);
}

void GetMovieFrameRate(int32_t* rate) {
  if (movieKindQT != 0) {
    GetQTFrameRate(rate);
  } else {
    GetAVIFrameRate(rate);
  }
}

void SetMovieFrameRate(int32_t rate) {
  SetQTFrameRate(rate);
  SetAVIFrameRate(rate);
}

int16_t SetMovieKeyFrames(uint8_t on) { return SetQTKeyFrames(on); }

int16_t OpenMovie(int16_t dirRef, const char* name, int32_t, int32_t, const char*) {
  return movieKindQT != 0 ? OpenQTMovie(dirRef, name, &movieRec) : OpenAVIMovie(dirRef, name, frameDepth, &movieRec);
}

int16_t AddMovieFrame(tb::Handle picture) {
  return movieKindQT != 0 ? AddQTFrame(picture, ditherFlag, &movieRec) : AddAVIFrame(picture, ditherFlag, &movieRec);
}

void CloseMovie() {
  if (movieKindQT != 0) {
    CloseQTMovie(&movieRec);
  } else {
    CloseAVIMovie(&movieRec);
  }
}

int16_t CompressStripMovie(int16_t file, tb::PixMapHandle strip, const void* regionData, int32_t regionDataSize,
                           const int32_t* regionTable, const tb::Rect* frameRect, int16_t frameStep,
                           int16_t frameCount) {
  return WriteQTStripMovie(file, strip, regionData, regionDataSize, regionTable, frameRect, frameStep, frameCount,
                           &movieRec);
}

int16_t CheckStripMovie(int32_t, const char*, int32_t) { return 0; }

// Only forgets the pointer; the world itself is not disposed of here.
void ClearMovieWorld() { movieRec.frameWorld = nullptr; }

int16_t MovieWorldHook(void*) { return 0; }

tb::CTabHandle GetSystemCTable() { return emu::GetWindowsDefaultCTable(); }

MovieRec* GetMovieRec() { return &movieRec; }
