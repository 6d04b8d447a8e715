#include "library/window_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "M/store/model_file.h"
#include "base/cursors.h"
#include "base/file_layer.h"
#include "base/system_utils.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "base/screen_mapping.h"
#include "base/temp_names.h"
#include "dialogs/error_alerts.h"
#include "plandraw/plan_pictures.h"
#include "planfile/clip_files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/scrap.h"
#include "shell/editor_hooks.h"
#include "windows/extent_services.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kFailed = -1111;
constexpr int16_t kCancelled = -2222;
constexpr int16_t kNoClipData = -102;
constexpr int16_t kPictSectionWinKind = 22;  // a section window
// The most pixel bytes (32 bits a pixel) of a picture made here, the picture files' own limit.
constexpr int64_t kMaxPlanPictBytes = int64_t{256} << 20;

// The busy cursor while a picture is made and written; the arrow afterwards.
class BusyCursor {
 public:
  BusyCursor() { SetCursorKind(kWatchCursorKind); }
  ~BusyCursor() { SetArrowCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// The whole drawing of the plan at the plan window's scale, as large as its extent in pixels.
int16_t WritePlanPicture(int16_t fileRef, char pictKind) {
  if (FindWin(kWinKindPlan) == nullptr) return kFailed;
  Box extent{};
  GetDrawingExtent(false, &extent);
  tb::Rect frame{};
  if (!PlanPictFrame(extent.xMin, extent.yMin, extent.xMax, extent.yMax, &frame)) return kFailed;
  tb::Handle picture = RenderPlanPicture(&frame, nullptr, nullptr);
  if (picture == nullptr) return kFailed;
  const int16_t err = WritePictFile(fileRef, pictKind, nullptr, picture);
  tb::DisposeHandle(picture);
  return err;
}

// The 3D window's picture as the 3D view chooses it (its stored image or its view drawn from its
// vectors; the editor hook, filled at start-up), else its stored image.
int16_t Write3DPicture(int16_t fileRef, tb::WindowPtr window, char pictKind) {
  bool made = false;
  tb::Handle picture = GetEditorHooks().view3DPicture(window, &made);
  if (picture == nullptr) picture = GetWinImage(window);
  if (picture == nullptr) return kFailed;
  const int16_t err = WritePictFile(fileRef, pictKind, nullptr, picture);
  if (made) tb::DisposeHandle(picture);
  else RestoreWinImageState(picture);
  return err;
}

}  // namespace

bool PlanPictFrame(double xMin, double yMin, double xMax, double yMax, tb::Rect* frame) {
  if (frame == nullptr) return false;
  *frame = tb::Rect{0, 0, 0, 0};
  if (!(xMin < xMax) || !(yMin < yMax)) return false;
  // The sides in pixels, in doubles first: a far extent at a close zoom must not wrap.
  const double width = std::fabs(XToPixReal(xMax) - XToPixReal(xMin));
  const double height = std::fabs(YToPixReal(yMax) - YToPixReal(yMin));
  if (!(width >= 1.0) || !(height >= 1.0) || width > 32767.0 || height > 32767.0) return false;
  const auto w = static_cast<int16_t>(std::lround(width));
  const auto h = static_cast<int16_t>(std::lround(height));
  if (int64_t{w} * int64_t{h} * 4 > kMaxPlanPictBytes) return false;
  *frame = tb::Rect{0, 0, h, w};
  return true;
}

int16_t SaveWindowPicture(int16_t fileRef, char pictKind) {
  tb::WindowPtr front = reinterpret_cast<tb::WindowPtr>(CurWin());
  const int16_t kind = GetWinKind(front);
  const bool plan = kind == kWinKindPlan || kind == kPictSectionWinKind;
  if (!plan && kind != kWinKind3D && kind != kWinKind3DLinked) {
    tb::SysBeep(1);
    return kFailed;
  }
  BusyCursor busy;
  return plan ? WritePlanPicture(fileRef, pictKind) : Write3DPicture(fileRef, front, pictKind);
}

tb::Handle GetWindowPicture(int16_t winKind, int16_t* madeOut) {
  if (madeOut != nullptr) *madeOut = 0;
  tb::WindowPtr window = FindWin(winKind);
  if (window == nullptr) return nullptr;
  tb::Handle image = GetWinImage(window);
  if (image != nullptr) RestoreWinImageState(image);
  return image;
}

int16_t SaveClipFile(int16_t fileRef) {
  const int16_t err = WriteClipFile(fileRef);
  if (err == kNoClipData) {
    ErrorAlert(708, 19, kNoClipData);
    return kCancelled;
  }
  return err;
}

bool LoadClipFile(int16_t fileRef) {
  const int16_t err = ReadClipFile(fileRef);
  // A file that is no clipboard file (or a damaged one) is told, not merged in silence.
  if (err != 0) ErrorAlert(709, 3, err);
  return err == 0;
}

bool CopyPictFileToClip(int16_t fileRef, char pictKind) {
  tb::Handle picture = nullptr;
  int16_t err = ReadPictFile(fileRef, pictKind, &picture);
  if (err == 0 && (picture == nullptr || *picture == nullptr)) err = kFailed;
  if (err == 0) {
    tb::ZeroScrap();
    tb::HLock(picture);
    err = tb::PutScrap(tb::GetHandleSize(picture), tb::FourCC("PICT"), *picture);
    tb::HUnlock(picture);
  }
  if (picture != nullptr) tb::DisposeHandle(picture);
  if (err != 0) ErrorAlert(709, 3, err);
  return err == 0;
}

int16_t WriteModelFileChecked(int16_t fileRef, bool cameraFlag) {
  constexpr int16_t kSpaceCautionStr = 541;
  constexpr int16_t kNoSpaceStr = 542;
  const int64_t need = EstimateModelFileSize(nullptr, cameraFlag);
  ItemInfo info{};
  // The volume reports its free bytes cut at the largest 32-bit count: that much counts as enough.
  if (GetRefVolInfo(fileRef, false, &info) == 0 && info.date2 >= 0 && info.date2 < INT32_MAX && info.date2 < need) {
    int16_t appVolume = 0;
    int32_t appFolder = 0;
    GetAppFolder(&appVolume, &appFolder);
    if (info.extra != appVolume) {
      NoteAlertStr(kNoSpaceStr, 0, false);
      return -2222;
    }
    char question[256] = "";
    GetCStr(question, kSpaceCautionStr);
    if (!AskCaution(question)) return -2222;
  }
  return WriteModelFileToRef(fileRef, cameraFlag);
}

void GetFileNamePart(const char* path, char* nameOut, int32_t nameSize) {
  if (nameOut == nullptr || nameSize <= 0) return;
  nameOut[0] = '\0';
  if (path == nullptr) return;
  const char* start = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\' || *p == ':') start = p + 1;
  }
  size_t n = std::strlen(start);
  // The extension is what follows the last dot; a name that is only a dot-name keeps it.
  if (const char* dot = std::strrchr(start, '.'); dot != nullptr && dot != start) n = static_cast<size_t>(dot - start);
  n = std::min(n, static_cast<size_t>(nameSize - 1));
  std::memcpy(nameOut, start, n);
  nameOut[n] = '\0';
}
