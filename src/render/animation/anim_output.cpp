/*
 * Writes the frames of an animation, one at a time, from the picture of the target window to the
 * output that belongs to the kind. A run calls OpenAnimOutput, then WriteAnimFrame for each frame,
 * then CloseAnimOutput; frames of movie kinds 56 and 57 go through AddAnimMovieFrame instead.
 * Opening resizes the target and changes the view record, keeping the old values in gSavedSize and
 * savedView, and closing puts back what the target calls for. Frame files pass through
 * SaveFrameFile, which leaves no half-written file behind after an error.
 */
#include "render/animation/anim_output.h"

#include <cstdio>
#include <cstring>

#include "base/cursors.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "base/temp_names.h"
#include "dialogs/error_alerts.h"
#include "M/store/env_record.h"
#include "platform/emulation/dib_convert.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "render/animation/anim_run_state.h"
#include "render/flc_movies.h"
#include "render/frame_series.h"
#include "render/movie_addon_access.h"
#include "render/movie_writers.h"
#include "render/picture_files.h"
#include "shell/editor_hooks.h"
#include "shell/run_state.h"
#include "windows/doc_titles.h"
#include "windows/image_worlds.h"
#include "windows/model_windows.h"
#include "windows/window_drag.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

constexpr int16_t kNationalList = 529;
constexpr int16_t kFrameSepItem = 5;
constexpr int16_t kFileErrList = 709;
constexpr int16_t kAlertPlanPart = 5, kAlertLayout = 9, kAlertAddOn = 7;
// The most characters a frame's base name and its extension may have together; the separator comes
// on top.
constexpr int32_t kBaseRoom = 26;
// The error returned where a step fails without a code of its own to pass on.
constexpr int16_t kNoOutput = -1111;

AnimPictOptionsRec gPictOptions;
tb::Rect gFrameRect{0, 0, 120, 160};

// Set until real writers are given, so the table can be called without a null test: a drawing
// frame then fails with kNoOutput and its file is deleted.
int16_t NoDrawingWriter(int16_t) { return kNoOutput; }
const AnimDrawingWriters kNoDrawingWriters = {NoDrawingWriter, NoDrawingWriter};
AnimDrawingWriters gDrawingWriters = kNoDrawingWriters;

// The size the frame size replaced, for its restoration.
struct SavedFrameSize {
  // Set while a size is waiting to be restored; pict tells whether it came from the render
  // settings or from the 3D window.
  bool held = false;
  bool pict = false;
  int16_t width = 0;
  int16_t height = 0;
};
SavedFrameSize gSavedSize;

int32_t FileType(int16_t kind, int32_t* creator) {
  // Type and creator start at 0, so both have a defined value even when the kind supplies none.
  int32_t type = 0;
  *creator = 0;
  GetFileKindInfo(kind, nullptr, nullptr, creator, &type, nullptr);
  return type;
}

// The target window's picture as a bitmap's two blocks (form 0 a bitmap file's, 1 a frame record's):
// 0, or -1111 with both blocks nil when there is no picture or the conversion fails.
int16_t GetWindowDIB(int32_t form, tb::Ptr* data, int32_t* dataSize, tb::Ptr* head, int32_t* headSize) {
  bool made = false;
  tb::Handle picture = GetAnimWinPicture(&made);
  if (picture == nullptr) return kNoOutput;
  const int16_t err = emu::GetDIBitmap(picture, gPictOptions.depth, gPictOptions.dither, 0, data, dataSize, head,
                                       headSize, form);
  // A picture made for this call belongs to it and is disposed of. One that the window keeps must
  // stay, and only its state is put back. This happens before the error is looked at, so a failed
  // conversion leaves nothing behind.
  if (made) tb::DisposeHandle(picture);
  else RestoreWinImageState(picture);
  return err != 0 ? kNoOutput : 0;
}

void DisposeBlocks(tb::Ptr data, tb::Ptr head) {
  if (data != nullptr) tb::DisposePtr(data);
  if (head != nullptr) tb::DisposePtr(head);
}

// The safe save of one frame file: made, written by the writer, put in place with the kind's type
// and creator; deleted on any failure.
template <typename Writer>
int16_t SaveFrameFile(int16_t dirRef, const char* fileName, int16_t kind, Writer write) {
  // The name is cleaned in a copy, as the caller's string is constant; anything beyond 63
  // characters is cut.
  char name[64];
  std::snprintf(name, sizeof name, "%s", fileName);
  SanitizeFrameFileName(name);
  int16_t ref = 0;
  int16_t err = CreateSaveFileRef(dirRef, name, &ref);
  // Nothing has been created yet at this point, so there is no file to delete.
  if (err != 0) return err;
  err = write(ref);
  // A writer may return 0 although the file reference holds an error, so the reference is asked as
  // well before the file is put in place.
  if (err == 0) err = GetFileRefErr(ref, false);
  if (err == 0) {
    int32_t creator = 0;
    const int32_t type = FileType(kind, &creator);
    // A failure to finish counts like a failed write and leads to the deletion below.
    if (FinishSaveFileRef(ref, creator, type) != 0) err = kNoOutput;
  }
  if (err != 0) {
    DeleteFileRef(&ref);
    return err;
  }
  FreeFileRef(&ref);
  return 0;
}

// For photo rendering the last picture window comes first; when there is none, any target is
// looked up by its window kind.
tb::WindowPtr TargetWindow() {
  if (AnimRun().targetKind == kAnimPictWinKind) {
    if (tb::WindowPtr w = GetLastPictWin(); w != nullptr) return w;
  }
  return FindWin(AnimRun().targetKind);
}

}  // namespace

AnimPictOptionsRec& AnimPictOptions() { return gPictOptions; }
tb::Rect& MovieFrameRect() { return gFrameRect; }

// A null pointer brings back the writers that only report failure. The table is copied, so the
// caller's need not stay alive.
void SetAnimDrawingWriters(const AnimDrawingWriters* writers) {
  gDrawingWriters = writers != nullptr ? *writers : kNoDrawingWriters;
}

// Makes the stem that frame names start with: the text before the last separator, shortened to
// leave room for the extension, then the separator again. With the separator '_', "walk_7" becomes
// "walk_". The buffer needs room for one more character, since a name without a separator grows by
// one.
void PrepareFrameBaseName(char* name, int16_t kind) {
  char sep[256] = "";
  // Without a separator the name stays exactly as it came.
  if (!GetIndStr(sep, kNationalList, kFrameSepItem) || sep[0] == '\0') return;
  if (char* last = std::strrchr(name, sep[0]); last != nullptr) *last = '\0';
  char ext[16] = "";
  GetFileKindExt(kind, ext);
  const int32_t extLen = static_cast<int32_t>(std::strlen(ext));
  if (static_cast<int32_t>(std::strlen(name)) + extLen > kBaseRoom) {
    // The extension is measured but not added. With one of 4 characters a stem of 30 is cut to 22;
    // the lower bound of 0 guards against an extension longer than the whole room.
    const int32_t keep = kBaseRoom - extLen;
    name[keep > 0 ? keep : 0] = '\0';
  }
  const size_t n = std::strlen(name);
  name[n] = sep[0];
  name[n + 1] = '\0';
}

// Replaces the characters that could make a name point into another folder, so "a/b:c" becomes
// "a_b_c". The names "." and ".." stand for folders and get an underscore in front position: ".."
// becomes "_.". The length does not change, so it works in place.
void SanitizeFrameFileName(char* name) {
  for (char* p = name; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\' || *p == ':') *p = '_';
  }
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) name[0] = '_';
}

bool HaveMovieSupport() { return (GetStartFlags() & kStartFlagNoQuickTime) == 0; }

// Remembers the present size and sets the frame's: in the render settings for a photo target, on
// the window otherwise. The old size is held even when the new one is empty and therefore not
// applied.
void SetMovieFrameSize(tb::WindowPtr window, const tb::Rect& rect, bool pictTarget) {
  const int16_t w = static_cast<int16_t>(rect.right - rect.left), h = static_cast<int16_t>(rect.bottom - rect.top);
  gSavedSize.pict = pictTarget;
  if (pictTarget) {
    RenderSettings& s = CurEnv3D()->render;
    gSavedSize.width = s.picWidth;
    gSavedSize.height = s.picHeight;
    gSavedSize.held = true;
    if (w > 0 && h > 0) {
      s.picWidth = w;
      s.picHeight = h;
    }
    return;
  }
  Get3DImageSize(&gSavedSize.width, &gSavedSize.height);
  gSavedSize.held = true;
  // A window that already has the right size is left alone.
  if (window != nullptr && w > 0 && h > 0 && (w != gSavedSize.width || h != gSavedSize.height)) {
    Set3DWinSize(window, false, w, h);
  }
}

void RestoreMovieFrameSize(tb::WindowPtr window, bool pictTarget) {
  if (!gSavedSize.held) return;
  // Cleared first, so a second call does nothing.
  gSavedSize.held = false;
  if (pictTarget && gSavedSize.pict) {
    RenderSettings& s = CurEnv3D()->render;
    s.picWidth = gSavedSize.width;
    s.picHeight = gSavedSize.height;
    return;
  }
  int16_t w = 0, h = 0;
  Get3DImageSize(&w, &h);
  if (window != nullptr && gSavedSize.width > 0 && gSavedSize.height > 0 && (w != gSavedSize.width || h != gSavedSize.height)) {
    Set3DWinSize(window, false, gSavedSize.width, gSavedSize.height);
  }
}

// Prepares the target and, when the run saves, the file. The frame size is set in either case,
// because a run that is only shown uses it as well.
int16_t OpenAnimOutput(int16_t dirRef, char* name, int16_t* outRef, int16_t kind, int32_t frameCount,
                       tb::WindowPtr window, bool pictTarget, int32_t value1, int32_t value2) {
  (void)frameCount;
  *outRef = 0;
  StartMovieRecording(gPictOptions.depth, gPictOptions.dither);
  ClearMovieWorld();
  SetMovieFrameSize(window, gFrameRect, pictTarget);
  bool failed = false;
  if (AnimRun().saveMode >= 1) {
    switch (kind) {
      // These kinds write one file per frame, so only the base name is made ready and no file is
      // opened here.
      case 50: case 53: case 20: case 32: PrepareFrameBaseName(name, kind); break;
      case 51: {
        SanitizeFrameFileName(name);
        int16_t old = 0;
        // A file already there under this name is removed first, so that the series starts in an
        // empty one.
        if (MakeFileRef(dirRef, name, &old) == 0 && old != 0) DeleteFileRef(&old);
        int32_t creator = 0;
        const int32_t type = FileType(51, &creator);
        if (CreateFileRef(dirRef, name, type, creator, outRef) != 0) {
          *outRef = 0;
          failed = true;
        }
        break;
      }
      case 56: case 57: {
        if (!HaveMovieSupport()) return kNoOutput;
        char docName[64] = "";
        char title[32] = "";
        if (tb::WindowPtr plan = FindWin(20); plan != nullptr) GetWinFileName(plan, docName, title);
        SanitizeFrameFileName(name);
        // The kind and the frame rectangle have to be known before OpenMovie is called. The two
        // extra values go to it alone, together with the plan's file name when a plan window is
        // open.
        SetMovieKind(kind);
        SetMovieFrameRect(&gFrameRect);
        if (OpenMovie(dirRef, name, value1, value2, docName) != 0) failed = true;
        break;
      }
      default: break;
    }
  }
  if (failed) return kNoOutput;
  AnimRunGlobals& run = AnimRun();
  if (run.viewRec != nullptr) {
    // A copy left from an earlier opening is freed before the new one is made. It must be taken
    // before the next two lines alter the record, since CloseAnimOutput restores from it.
    delete run.savedView;
    run.savedView = new Proj3DSettings(*run.viewRec);
    run.viewRec->projKind = 8;
    run.viewRec->perspective = 1;
  }
  return 0;
}

int16_t WriteAnimFrame(int16_t dirRef, const char* fileName, int16_t* outRef, int16_t kind, int32_t frameCount,
                       int16_t frame, int16_t first, int16_t last) {
  (void)frameCount;
  tb::Ptr data = nullptr, head = nullptr;
  int32_t dataSize = 0, headSize = 0;
  switch (kind) {
    // Drawing kinds come from their writers and need no picture of the window.
    case 20: case 32: return WriteDrawingFrameFile(dirRef, fileName, kind);
    case 50: {
      // After an error both blocks are nil, so returning at once leaks nothing. The same holds for
      // kinds 51 and 62.
      if (const int16_t err = GetWindowDIB(0, &data, &dataSize, &head, &headSize); err != 0) return err;
      const int16_t err = WriteBMPFrameFile(dirRef, fileName, data, dataSize, head, headSize);
      DisposeBlocks(data, head);
      return err;
    }
    case 51: {
      if (const int16_t err = GetWindowDIB(1, &data, &dataSize, &head, &headSize); err != 0) return err;
      const int16_t err = WriteFrameSeries(outRef, frame, first, last, data, dataSize, head, headSize);
      DisposeBlocks(data, head);
      return err;
    }
    case 53: {
      bool made = false;
      tb::Handle picture = GetAnimWinPicture(&made);
      if (picture == nullptr) return kNoOutput;
      const int16_t err = WriteJPEGFrameFile(dirRef, fileName, picture);
      if (made) tb::DisposeHandle(picture);
      else RestoreWinImageState(picture);
      return err;
    }
    // The whole animation goes into one file that the FLC writer manages itself, so the frame
    // number and the range are passed with every frame, along with a scratch folder.
    case 62: {
      if (const int16_t err = GetWindowDIB(1, &data, &dataSize, &head, &headSize); err != 0) return err;
      char name[64];
      std::snprintf(name, sizeof name, "%s", fileName);
      SanitizeFrameFileName(name);
      unsigned char pname[64];
      const size_t n = std::strlen(name);
      // The length must fit the one-byte count and the 63 characters behind it.
      pname[0] = static_cast<unsigned char>(n > 63 ? 63 : n);
      std::memcpy(pname + 1, name, pname[0]);
      int16_t vol = 0, tmpVol = 0;
      int32_t dir = 0, tmpDir = 0;
      GetDirRefLoc(dirRef, &vol, &dir);
      GetDirRefLoc(GetScratchRef(0), &tmpVol, &tmpDir);
      const bool ok = WriteFLCMovie(pname, vol, dir, tmpVol, tmpDir, data, dataSize, frame, first, last);
      DisposeBlocks(data, head);
      // The writer reports only success or failure, so a failure becomes error 1.
      return ok ? 0 : 1;
    }
    // The movie kinds arrive here and count as written, because AddAnimMovieFrame takes their
    // frames.
    default: return 0;
  }
}

// Undoes OpenAnimOutput: file or movie first, then the frame size, then the view.
void CloseAnimOutput(int16_t* outRef, int16_t kind, tb::WindowPtr window, bool pictTarget) {
  AnimRunGlobals& run = AnimRun();
  if (run.saveMode >= 1) {
    if (kind == 51 && *outRef != 0) FreeFileRef(outRef);
    if (kind == 56 || kind == 57) CloseMovie();
  }
  RestoreMovieFrameSize(window, pictTarget);
  StopMovieRecording();
  // Only a photo target gets its old view back. With the 3D window the record stays as the run
  // left it, and the step at the end copies it to the current view.
  if (pictTarget && run.savedView != nullptr && run.viewRec != nullptr) {
    *run.viewRec = *run.savedView;
    GetAnimHooks().setViewFromCam(nullptr, *run.viewRec, false, true, true);
  }
  // Freed after its last use and set to null, so closing again cannot free it twice.
  delete run.savedView;
  run.savedView = nullptr;
  if (run.viewRec != nullptr) {
    if (Proj3DSettings* cur = GetAnimHooks().curViewRec(); cur != nullptr) *cur = *run.viewRec;
  }
}

// Kind 32 goes to the layout writer, kind 20 to the plan writer. The alert is shown here, while
// the bitmap and JPEG writers only return their error.
int16_t WriteDrawingFrameFile(int16_t dirRef, const char* fileName, int16_t kind) {
  const int16_t alertItem = kind == 32 ? kAlertLayout : kAlertPlanPart;
  const int16_t err = SaveFrameFile(dirRef, fileName, kind, [kind](int16_t ref) {
    return kind == 32 ? gDrawingWriters.layoutDrawing(ref) : gDrawingWriters.planFile(ref);
  });
  if (err != 0) ErrorAlertFile(kFileErrList, alertItem, err, fileName);
  return err;
}

int16_t WriteBMPFrameFile(int16_t dirRef, const char* fileName, const void* data, int32_t dataSize, const void* head,
                          int32_t headSize) {
  return SaveFrameFile(dirRef, fileName, 50, [&](int16_t ref) {
    return WriteHeadAndData(ref, data, dataSize, head, headSize);
  });
}

int16_t WriteJPEGFrameFile(int16_t dirRef, const char* fileName, tb::Handle picture) {
  return SaveFrameFile(dirRef, fileName, 53, [&](int16_t ref) { return WritePictFile(ref, '5', nullptr, picture); });
}

int16_t WriteAnimByAddOn(int16_t kind, int16_t dirRef, const char* name) {
  // The add-on writes the whole animation into the file (the safe save deletes it on a failure).
  PushCursor(2);
  const int16_t err =
      SaveFrameFile(dirRef, name, kind, [kind](int16_t ref) -> int16_t { return WriteAnimFileByAddOn(kind, ref); });
  // The cursor is put back before the alert can appear, on success and failure alike.
  PopCursor();
  if (err != 0) ErrorAlertFile(kFileErrList, kAlertAddOn, err, name);
  return err;
}

// Tells through made who owns the result: when it is true the caller disposes of the picture, when
// it is false and there is a picture the caller passes it to RestoreWinImageState. A null result
// needs neither.
tb::Handle GetAnimWinPicture(bool* made) {
  *made = false;
  tb::WindowPtr window = TargetWindow();
  if (window == nullptr) return nullptr;
  if (tb::Handle image = GetWinImage(window); image != nullptr) return image;
  // A window that keeps no image (the 3D window's vector drawings): its drawing made anew into a
  // picture of its own, so that the palettes floating over the window stay out of the frame.
  tb::PicHandle picture = GetEditorHooks().winPicture(window);
  if (picture == nullptr && GetWinKind(window) == kAnim3DWinKind) {
    // Without such a picture: the pixels of its drawing area as they are shown.
    tb::GrafPtr saved = nullptr;
    // Taking the pixels needs the window as the current port; the caller's port is put back right
    // after.
    tb::GetPort(&saved);
    tb::SetPort(window);
    const tb::Rect area = GetWinDrawRect(window, 0);
    picture = MakePictFromRect(&area);
    tb::SetPort(saved);
  }
  *made = picture != nullptr;
  return reinterpret_cast<tb::Handle>(picture);
}

int16_t AddAnimMovieFrame() {
  // Without an open movie this is a success, not an error, so it may be called for a frame of any
  // kind.
  if (IsMovieRecording() == 0 || GetMovieRec()->isOpen == 0) return 0;
  bool made = false;
  tb::Handle picture = GetAnimWinPicture(&made);
  if (picture == nullptr) return kNoOutput;
  const int16_t err = AddMovieFrame(picture);
  // The same ownership rule as in GetWindowDIB, applied whether or not the frame was added.
  if (made) tb::DisposeHandle(picture);
  else RestoreWinImageState(picture);
  return err;
}

void ReportAnimStart(int16_t kind, const char* title, int32_t first, int32_t last, int32_t startTime) {
  char name[64] = "";
  // An empty title counts as none, and the report then carries the name of the kind.
  if (title != nullptr && title[0] != '\0') std::snprintf(name, sizeof name, "%s", title);
  else GetFileKindInfo(kind, name, nullptr, nullptr, nullptr, nullptr);
  ReportFramesBegin(0, name, first, last, startTime);
}

void ReportAnimEnd(int32_t first, int32_t last, int32_t reached, const char* name, int32_t startTime) {
  // An empty name is passed on as null, so the report has one form of having no name.
  ReportFramesEnd(first, last, reached, name != nullptr && name[0] != '\0' ? name : nullptr, startTime);
}
