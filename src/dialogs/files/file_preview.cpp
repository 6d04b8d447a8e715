#include "dialogs/files/file_preview.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "base/string_compare.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dialogs/files/file_dlg_services.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/win32/modules.h"

namespace {

int16_t gStatus = 0;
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

bool LoadPreview(int16_t kind, const char* path) {
  const char* slash = path != nullptr ? std::strrchr(path, '\\') : nullptr;
  if (slash == nullptr || std::strlen(slash + 1) > 31 || std::strlen(path) >= emu::kMaxPathText) return false;
  if (!(kind >= 7 && kind <= 15)) {
    // Pictures and library parts are read by modules above the dialogs that offer no preview yet.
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
  int32_t version = 0, a = -1, b = -1;
  int16_t order = 0;
  tb::Handle pict = GetFileDlgServices().readPlanPreview(ref, &version, &a, &b, &order);
  tb::FSClose(ref);
  if (pict == nullptr && version <= 0) {
    gStatus = 2;
    return false;
  }
  if (gPict != nullptr) tb::KillPicture(reinterpret_cast<tb::PicHandle>(gPict));
  gPict = pict;
  gStatus = pict != nullptr ? 0 : 1;
  FormatPlanVersion(version, order, gText1);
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
