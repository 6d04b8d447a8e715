#include "dialogs/files/file_preview.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/file_layer.h"
#include "base/string_compare.h"
#include "base/temp_names.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_services.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/modules.h"

namespace {

int16_t gStatus = 0;
int16_t gLastKind = 0;  // the kind whose labels the rows were last measured for
tb::Handle gPict = nullptr;
char gText1[80] = "";
char gText2[80] = "";

void LoadLabel(uint32_t id, char* out) {
  if (w32::LoadStringA(nullptr, id, out, 64) <= 0) std::strcpy(out, "? :");
}

}  // namespace

int16_t PreviewStatus() { return gStatus; }
const char* PreviewText1() { return gText1; }
const char* PreviewText2() { return gText2; }
tb::Handle PreviewPict() { return gPict; }

void ClearPreview() {
  gStatus = 0;
  gText1[0] = gText2[0] = '\0';
  if (gPict != nullptr) tb::KillPicture(reinterpret_cast<tb::PicHandle>(gPict));
  gPict = nullptr;
}

void FormatPlanVersion(int32_t version, int16_t byteOrder, char* out) {
  char v[40];
  std::snprintf(v, sizeof v, "%5.3f", version / 1000.0);
  std::string t = v;
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t += '0';
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  const uint16_t order = static_cast<uint16_t>(byteOrder);
  if (order == 0x4D4D) t += " M";
  else if (order == 0x5555) t += " U";
  else if (order == 0x5757) t += " W";
  std::snprintf(out, 80, "%s", t.c_str());
}

bool IsEsmKind(int16_t kind) {
  char ext[16] = "";
  return kind > 0 && GetFileKindExt(kind, ext) && EqualStrNoCase(ext, ".ESM");
}

bool HasPreview(int16_t kind) {
  return (kind >= 7 && kind <= 15) || (kind >= 21 && kind <= 27) || kind == 50 || kind == 52 || kind == 53 ||
         kind == 54 || kind == 55 || kind == 63 || kind == 10001 || IsEsmKind(kind);
}

bool HasPreviewInfo(int16_t kind) { return (kind >= 7 && kind <= 15) || (kind >= 22 && kind <= 27) || IsEsmKind(kind); }

namespace {

bool IsPreviewPictKind(int16_t kind) {
  return kind == 50 || kind == 52 || kind == 53 || kind == 54 || kind == 55 || kind == 63;
}

// The bits per pixel that the header of the picture file at path stores (bits untouched when the
// kind has no header reader or the file cannot be read).
void StoredPictDepth(int16_t kind, const char* path, int16_t* bits) {
  int16_t vol = 0, ref = 0;
  int32_t dir = 0;
  tb::Str63 name;
  if (!emu::InsertFile(path, &vol, &dir, name) || tb::HOpen(vol, dir, name, tb::fsRdPerm, &ref) != tb::noErr) return;
  int32_t w = 0, h = 0;
  int16_t stored = 0;
  if (GetFileDlgServices().readPictInfo(ref, kind, &w, &h, &stored) == 0 && stored > 0) *bits = stored;
  tb::FSClose(ref);
}

// A picture file read whole through the file layer's readers. The rows: the frame's size for the
// metafile kinds; for the bitmap kinds the bitmap's width, its height without the sign that a
// top-down bitmap carries, and its bits per pixel (a GIF always shows 8).
bool LoadPictPreview(int16_t kind, const char* path) {
  // Refused, the state untouched: a path without a folder, a name longer than 31 characters, a
  // name that names no picture kind under "All image files".
  const char* slash = path != nullptr ? std::strrchr(path, '\\') : nullptr;
  if (slash == nullptr || std::strlen(slash + 1) > 31 || std::strlen(path) >= emu::kMaxPathText) return false;
  if (kind == kAllPicturesKind && RecogniseFileKind(path, &kind, 0, nullptr) == 0) return false;
  if (!IsPreviewPictKind(kind)) {
    gStatus = 2;
    return false;
  }
  int16_t ref = 0;
  tb::Handle pict = nullptr;
  int16_t err = PathToRef(path, false, &ref);
  if (err == 0) err = ReadPictFile(ref, PictKindLetter(kind), &pict);
  if (ref != 0) FreeFileRef(&ref);
  ClearPreview();
  if (err != 0 || pict == nullptr || tb::GetHandleSize(pict) < emu::kPictHeaderSize) {
    if (pict != nullptr) tb::KillPicture(reinterpret_cast<tb::PicHandle>(pict));
    gStatus = 2;
    return false;
  }
  gPict = pict;
  const tb::Picture& head = **reinterpret_cast<tb::PicHandle>(pict);
  if (kind == 55 || kind == 63) {
    std::snprintf(gText1, sizeof gText1, "%d x %d", head.picFrame.right - head.picFrame.left,
                  head.picFrame.bottom - head.picFrame.top);
    return true;
  }
  w32::BITMAPINFOHEADER info{};
  if (head.kind != tb::kDIBPictKind || !emu::IsDIBPictValid(pict)) {
    ClearPreview();
    gStatus = 2;
    return false;
  }
  std::memcpy(&info, *pict + emu::kPictHeaderSize, sizeof info);
  const int64_t height = info.biHeight < 0 ? -int64_t{info.biHeight} : int64_t{info.biHeight};
  std::snprintf(gText1, sizeof gText1, "%d x %lld", info.biWidth, static_cast<long long>(height));
  // A TIFF or JPEG picture is read at a depth of its reader's choosing: the row tells the depth the
  // file stores, when its header tells it.
  int16_t bits = kind == 54 ? 8 : info.biBitCount;
  if (kind == 52 || kind == 53) StoredPictDepth(kind, path, &bits);
  std::snprintf(gText2, sizeof gText2, "%d", bits);
  return true;
}

// The picture of a clipboard file and the version its picture's form tells (the older private
// forms, or the picture with comments); no picture is no preview.
bool LoadClipPreview(const char* path) {
  int16_t ref = 0, form = 0;
  tb::Handle pict = nullptr;
  if (PathToRef(path, false, &ref) == 0) pict = GetFileDlgServices().readClipPreview(ref, &form);
  if (ref != 0) FreeFileRef(&ref);
  if (pict == nullptr) {
    gStatus = 2;
    return false;
  }
  ClearPreview();
  gPict = pict;
  static const char* const kFormVersions[4] = {"", "4.16", "4.55", "5.0"};
  std::snprintf(gText1, sizeof gText1, "%s", form >= 0 && form <= 3 ? kFormVersions[form] : "");
  return true;
}

}  // namespace

bool LoadPreview(int16_t kind, const char* path) {
  if (kind == kAllPicturesKind || IsPreviewPictKind(kind)) return LoadPictPreview(kind, path);
  const char* slash = path != nullptr ? std::strrchr(path, '\\') : nullptr;
  if (slash == nullptr || std::strlen(slash + 1) > 31 || std::strlen(path) >= emu::kMaxPathText) return false;
  if (kind == 21) return LoadClipPreview(path);
  const bool libPart = (kind >= 22 && kind <= 27) || IsEsmKind(kind);
  if (!(kind >= 7 && kind <= 15) && !libPart) {
    // Other kinds have no preview.
    gStatus = 2;
    return false;
  }
  int16_t vol = 0;
  int32_t dir = 0;
  tb::Str63 name;
  int16_t ref = 0;
  if (!emu::InsertFile(path, &vol, &dir, name) || tb::HOpen(vol, dir, name, tb::fsRdPerm, &ref) != tb::noErr) {
    gStatus = 2;
    return false;
  }
  // A plan's or a library part's picture (nil: none) and its format version (0: its header did not
  // read, and the file is no valid one).
  int32_t version = 0, a = -1, b = -1;
  int16_t order = 0;
  tb::Handle pict = nullptr;
  if (libPart) {
    int16_t partVersion = 0;
    pict = GetFileDlgServices().readLibPartPreview(ref, &partVersion);
    version = partVersion;
  } else {
    pict = GetFileDlgServices().readPlanPreview(ref, &version, &a, &b, &order);
  }
  tb::FSClose(ref);
  if (pict == nullptr && version <= 0) {
    gStatus = 2;
    return false;
  }
  if (gPict != nullptr) tb::KillPicture(reinterpret_cast<tb::PicHandle>(gPict));
  gPict = pict;
  gStatus = pict != nullptr ? 0 : 1;
  // A part's row is its version number; a plan's its version with its byte order.
  if (libPart) std::snprintf(gText1, sizeof gText1, "%d", static_cast<int>(version));
  else FormatPlanVersion(version, order, gText1);
  gText2[0] = '\0';
  if (a >= 0 && b >= 0 && KindClass(kind) == 2) std::snprintf(gText2, sizeof gText2, "%d / %d", a, b);
  return true;
}

void FitPreviewRect(tb::Rect* r, int32_t w, int32_t h) {
  const int32_t rw = r->right - r->left, rh = r->bottom - r->top;
  if (w <= 0 || h <= 0 || rw <= 0 || rh <= 0) return;
  if (w < rw && h < rh) {
    r->left = static_cast<int16_t>(r->left + (rw - w) / 2);
    r->top = static_cast<int16_t>(r->top + (rh - h) / 2);
    r->right = static_cast<int16_t>(r->left + w);
    r->bottom = static_cast<int16_t>(r->top + h);
    return;
  }
  const float ratio = static_cast<float>(w) / static_cast<float>(h);
  if (static_cast<float>(rw) / static_cast<float>(rh) > ratio) {
    const auto nw = static_cast<int32_t>(ratio * static_cast<float>(rh));
    r->left = static_cast<int16_t>(r->left + (rw - nw) / 2);
    r->right = static_cast<int16_t>(r->left + nw);
  } else {
    const auto nh = static_cast<int32_t>(static_cast<float>(rw) / ratio);
    r->top = static_cast<int16_t>(r->top + (rh - nh) / 2);
    r->bottom = static_cast<int16_t>(r->top + nh);
  }
}

void DrawPreview(tb::WindowPtr window, const tb::Rect* rect, bool erase) {
  if (window == nullptr || rect == nullptr) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(window);
  tb::Rect r = *rect;
  if (erase) tb::EraseRect(&r);
  tb::FrameRect(&r);
  tb::InsetRect(&r, 1, 1);
  if (gPict != nullptr) {
    const tb::Rect frame = (*reinterpret_cast<tb::PicHandle>(gPict))->picFrame;
    FitPreviewRect(&r, frame.right - frame.left, frame.bottom - frame.top);
    tb::DrawPicture(reinterpret_cast<tb::PicHandle>(gPict), &r);
  } else if (gStatus == 1 || gStatus == 2) {
    char text[64];
    if (w32::LoadStringA(nullptr, gStatus == 1 ? 32250 : 32251, text, sizeof text) <= 0) {
      std::strcpy(text, gStatus == 1 ? "No Preview" : "Invalid File");
    }
    const auto n = static_cast<int16_t>(std::strlen(text));
    const int16_t width = tb::TextWidth(text, 0, n);
    tb::MoveTo(static_cast<int16_t>((r.left + r.right - width) / 2), static_cast<int16_t>((r.top + r.bottom) / 2 + 4));
    tb::DrawText(text, 0, n);
  }
  tb::SetPort(saved);
}

void GetPreviewLabels(int16_t kind, char* label1, char* label2) {
  label1[0] = label2[0] = '\0';
  if ((kind >= 7 && kind <= 15) || kind == 21) LoadLabel(32259, label1);
  if (KindClass(kind) == 2) LoadLabel(32260, label2);
  if (kind >= 22 && kind <= 27) LoadLabel(32258, label1);
  if (kind == 50 || kind == 52 || kind == 53 || kind == 54 || kind == 55 || kind == 63) LoadLabel(32256, label1);
  if (kind == 50 || kind == 52 || kind == 53 || kind == 54) LoadLabel(32257, label2);
}

namespace {

// The label takes its text and the width of it (left edge, top and height kept); its value control
// then starts right after it and keeps its own right edge.
void SetRowLabel(w32::HWND label, w32::HWND value, const char* text) {
  tb::Rect l{}, v{};
  tb::WindowPtr dialog = w32::GetHWNDWindow(label);
  if (dialog == nullptr || !w32::GetChildRect(label, &l)) return;
  w32::SetWindowTextA(label, text);
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(dialog);
  const auto n = static_cast<int16_t>(std::min<size_t>(std::strlen(text), 255));
  const int width = tb::TextWidth(text, 0, n);
  tb::SetPort(saved);
  w32::SetWindowPos(label, nullptr, l.left, l.top, width, l.bottom - l.top, w32::SWP_NOZORDER);
  if (value == nullptr || !w32::GetChildRect(value, &v)) return;
  const int left = l.left + width;
  w32::SetWindowPos(value, nullptr, left, v.top, std::max(0, v.right - left), v.bottom - v.top, w32::SWP_NOZORDER);
}

// The file's size and the local date and time of its last change; empty texts when it cannot be
// examined.
void FileRowTexts(const char* path, char size[80], char date[80], char time[80]) {
  size[0] = date[0] = time[0] = '\0';
  std::string host;
  struct stat st {};
  if (!emu::WinPathToHost(path, &host) || stat(host.c_str(), &st) != 0) return;
  std::snprintf(size, 80, "%lld", static_cast<long long>(st.st_size));
  std::tm local{};
  if (localtime_r(&st.st_mtime, &local) == nullptr) return;
  std::strftime(date, 80, "%x", &local);
  std::strftime(time, 80, "%X", &local);
}

}  // namespace

void DrawPreviewRows(w32::HWND first, const char* path, int16_t kind, bool fileRows) {
  if (first == nullptr || path == nullptr) return;
  if (kind == kAllPicturesKind && RecogniseFileKind(path, &kind, 0, nullptr) == 0) return;
  const bool measure = kind != gLastKind;
  w32::HWND next = w32::GetWindow(first, w32::GW_HWNDNEXT);
  // One row: its label (set and measured when the kind changed) and its value.
  auto row = [&](const char* label, const char* value) {
    w32::HWND l = next;
    w32::HWND v = l != nullptr ? w32::GetWindow(l, w32::GW_HWNDNEXT) : nullptr;
    next = v != nullptr ? w32::GetWindow(v, w32::GW_HWNDNEXT) : nullptr;
    if (l == nullptr) return;
    if (measure) SetRowLabel(l, v, label);
    if (v != nullptr) w32::SetWindowTextA(v, value);
  };
  if (fileRows) {
    char labels[3][64];
    const uint32_t ids[3] = {32253, 32254, 32255};
    for (int i = 0; i < 3; ++i) LoadLabel(ids[i], labels[i]);
    char size[80], date[80], time[80];
    FileRowTexts(path, size, date, time);
    row(labels[0], size);
    row(labels[1], date);
    row(labels[2], time);
  }
  char label1[64], label2[64];
  GetPreviewLabels(kind, label1, label2);
  row(label1, fileRows ? "" : gText1);
  row(label2, fileRows ? "" : gText2);
  if (fileRows) gLastKind = kind;
}
