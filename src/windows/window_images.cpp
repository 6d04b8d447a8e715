#include "windows/window_images.h"

#include <algorithm>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "shell/scratch_prefs.h"
#include "windows/scroll_bars.h"
#include "windows/window_frames.h"
#include "windows/window_list.h"
#include "windows/zoom_display.h"

namespace {

constexpr tb::ResType kPictType = tb::FourCC("PICT");
constexpr int16_t kFirstImageId = 129;
constexpr unsigned char kImageName[] = "\x0CWindow image";

// The handle LoadWinImageRes locked last and the state it had before.
tb::Handle gLastImage = nullptr;
tb::SignedByte gLastImageState = 0;

bool HasImageKind(WinKind kind) { return kind == 27 || kind == 28 || kind == 30 || kind == 31; }

WinRec* ImageWinRec(tb::GrafPtr window) {
  WinRec* r = GetWinRec(window);
  return r != nullptr && HasImageKind(r->kind) ? r : nullptr;
}

// Makes the temporary resource file current; false (ResError set) when it is not open.
bool UseImageFile() {
  const int16_t file = TempPrefsResFile();
  if (file == 0) {
    tb::SetResError(tb::resFNotFound);
    return false;
  }
  tb::UseResFile(file);
  return tb::ResError() == tb::noErr;
}

}  // namespace

int16_t NewImageResId() {
  // Ids are probed upward from the first free one of the current file; a picture found in the
  // current file or any file below it in the chain rules the id out. Only the presence is asked, so
  // no picture is read for it.
  const int16_t first = std::max<int16_t>(tb::Unique1ID(kPictType), kFirstImageId);
  tb::SetResLoad(tb::kFalse);
  int16_t found = 0;
  for (int32_t id = first; id <= 32767 && found == 0; ++id) {
    if (tb::GetPicture(static_cast<int16_t>(id)) == nullptr) found = static_cast<int16_t>(id);
  }
  tb::SetResLoad(tb::kTrue);
  return found;
}

int16_t AddWinImageRes(tb::PicHandle picture) {
  if (picture == nullptr) return 0;
  auto h = reinterpret_cast<tb::Handle>(picture);
  const int16_t saved = tb::CurResFile();
  int16_t id = 0;
  bool added = false;
  if (UseImageFile()) {
    id = NewImageResId();
    if (id != 0) {
      tb::AddResource(h, kPictType, id, kImageName);
      added = tb::ResError() == tb::noErr;
      if (added) {
        tb::ChangedResource(h);
        tb::WriteResource(h);
        if (tb::ResError() == tb::noErr) {
          tb::SetResAttrs(h, tb::resPurgeable);
        } else {
          id = 0;
        }
      } else {
        id = 0;
      }
    }
  }
  if (id == 0) {
    // Nothing of a failed image stays behind: neither an entry in the file nor the picture.
    if (added) tb::RemoveResource(h);
    tb::KillPicture(picture);
  }
  tb::UseResFile(saved);
  return id;
}

tb::PicHandle LoadWinImageRes(int16_t id) {
  if (id == 0) return nullptr;
  const int16_t saved = tb::CurResFile();
  tb::Handle h = UseImageFile() ? tb::Get1Resource(kPictType, id) : nullptr;
  tb::UseResFile(saved);
  if (h == nullptr || *h == nullptr) return nullptr;
  gLastImage = h;
  gLastImageState = tb::HGetState(h);
  tb::HLock(h);
  return reinterpret_cast<tb::PicHandle>(h);
}

void RestoreWinImageState(tb::Handle image) {
  if (image == nullptr || image != gLastImage) return;
  tb::HSetState(image, gLastImageState);
}

void DeleteWinImageRes(int16_t id) {
  tb::PicHandle picture = LoadWinImageRes(id);
  if (picture == nullptr) return;
  auto h = reinterpret_cast<tb::Handle>(picture);
  tb::HUnlock(h);
  if (gLastImage == h) gLastImage = nullptr;
  const int16_t saved = tb::CurResFile();
  if (UseImageFile()) {
    tb::RemoveResource(h);
    tb::UpdateResFile(TempPrefsResFile());
  }
  tb::UseResFile(saved);
  tb::KillPicture(picture);
}

tb::Handle GetWinImage(tb::GrafPtr window) {
  const WinRec* r = ImageWinRec(window);
  return r != nullptr ? reinterpret_cast<tb::Handle>(LoadWinImageRes(r->templateId)) : nullptr;
}

bool Is3DOrPictWin(tb::GrafPtr window) {
  const WinRec* r = ImageWinRec(window);
  return r != nullptr && r->templateId != 0;
}

void ReleaseWinImage(tb::GrafPtr window) {
  WinRec* r = ImageWinRec(window);
  if (r == nullptr) return;
  const int16_t id = r->templateId;
  r->templateId = 0;
  DeleteWinImageRes(id);
}

void SaveWinImage(tb::GrafPtr window, tb::PicHandle picture, const tb::Rect* viewRect) {
  if (ImageWinRec(window) == nullptr) {
    if (picture != nullptr) tb::KillPicture(picture);
    return;
  }
  ReleaseWinImage(window);
  const int16_t id = picture != nullptr ? AddWinImageRes(picture) : 0;
  ImageWinRec(window)->templateId = id;
  if (id != 0) SetPictWinRects(window, viewRect, nullptr);
  const WinKind kind = GetWinKind(window);
  if (kind == 30 || kind == 31) ClipToContent(window);
}

void ClearWinImage(tb::GrafPtr window) {
  if (ImageWinRec(window) == nullptr) return;
  ReleaseWinImage(window);
  const tb::Rect empty{0, 0, 128, 128};
  SetPictWinRects(window, &empty, &empty);
  ResizeWinByClass(window, GetWinClass(GetWinKind(window)));
  DrawImageWin(window);
}
