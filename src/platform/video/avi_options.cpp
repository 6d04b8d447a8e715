#include "platform/video/avi_options.h"

#include <cstdio>
#include <cstdlib>

#include "platform/video/compressor.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/template_builder.h"

namespace vfw {

namespace {

struct CompressorRow {
  const char* text;
  uint32_t fcc;
};
constexpr CompressorRow kAviCompressors[] = {
    {"Video 1", kFccMsvc},
    {"Cinepak", kFccCvid},
    {"Full Frames (Uncompressed)", kFccDib},
};
constexpr int kAviCompressorCount = 3;

AVICOMPRESSOPTIONS* gAviDlgOptions = nullptr;
uint32_t gAviDlgFlags = 0;

int RowOf(uint32_t fcc) {
  for (int i = 0; i < kAviCompressorCount; ++i) {
    if ((kAviCompressors[i].fcc | 0x20202020) == (fcc | 0x20202020)) return i;
  }
  return fcc == 0 ? 2 : 0;
}

uint32_t NumberOf(w32::HWND dialog, int id) {
  char text[32] = "";
  w32::GetWindowTextA(w32::GetDlgItem(dialog, id), text, sizeof text);
  const long v = std::strtol(text, nullptr, 10);
  return v < 0 ? 0 : static_cast<uint32_t>(v);
}

void SetNumber(w32::HWND dialog, int id, uint32_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%u", v);
  w32::SetWindowTextA(w32::GetDlgItem(dialog, id), text);
}

w32::INT_PTR AviOptionsProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM) {
  AVICOMPRESSOPTIONS* o = gAviDlgOptions;
  if (o == nullptr) return 0;
  switch (message) {
    case w32::WM_INITDIALOG: {
      w32::SetWindowTextA(dialog, "Video Compression");
      for (const CompressorRow& r : kAviCompressors) {
        w32::SendDlgItemMessageA(dialog, kAviOptCompressor, w32::CB_ADDSTRING, 0, reinterpret_cast<w32::LPARAM>(r.text));
      }
      w32::SendDlgItemMessageA(dialog, kAviOptCompressor, w32::CB_SETCURSEL, static_cast<w32::WPARAM>(RowOf(o->fccHandler)), 0);
      w32::CheckDlgButton(dialog, kAviOptKeyCheck,
                          (o->dwFlags & AVICOMPRESSF_KEYFRAMES) != 0 && o->dwKeyFrameEvery != 0 ? w32::BST_CHECKED
                                                                                              : w32::BST_UNCHECKED);
      SetNumber(dialog, kAviOptKeyEvery, o->dwKeyFrameEvery);
      w32::CheckDlgButton(dialog, kAviOptRateCheck,
                          (o->dwFlags & AVICOMPRESSF_DATARATE) != 0 ? w32::BST_CHECKED : w32::BST_UNCHECKED);
      SetNumber(dialog, kAviOptRate, o->dwBytesPerSecond / 1024);
      if ((gAviDlgFlags & ICMF_CHOOSE_KEYFRAME) == 0) {
        w32::EnableWindow(w32::GetDlgItem(dialog, kAviOptKeyCheck), 0);
        w32::EnableWindow(w32::GetDlgItem(dialog, kAviOptKeyEvery), 0);
      }
      if ((gAviDlgFlags & ICMF_CHOOSE_DATARATE) == 0) {
        w32::EnableWindow(w32::GetDlgItem(dialog, kAviOptRateCheck), 0);
        w32::EnableWindow(w32::GetDlgItem(dialog, kAviOptRate), 0);
      }
      return 1;
    }
    case w32::WM_COMMAND: {
      const int id = w32::LOWORD(wParam);
      if (id == w32::IDOK) {
        const w32::LRESULT row = w32::SendDlgItemMessageA(dialog, kAviOptCompressor, w32::CB_GETCURSEL, 0, 0);
        if (row >= 0 && row < kAviCompressorCount) o->fccHandler = kAviCompressors[row].fcc;
        if ((gAviDlgFlags & ICMF_CHOOSE_KEYFRAME) != 0) {
          const bool keys = w32::IsDlgButtonChecked(dialog, kAviOptKeyCheck) == w32::BST_CHECKED;
          o->dwKeyFrameEvery = keys ? NumberOf(dialog, kAviOptKeyEvery) : 0;
          o->dwFlags = keys ? (o->dwFlags | AVICOMPRESSF_KEYFRAMES) : (o->dwFlags & ~AVICOMPRESSF_KEYFRAMES);
        }
        if ((gAviDlgFlags & ICMF_CHOOSE_DATARATE) != 0) {
          const bool rate = w32::IsDlgButtonChecked(dialog, kAviOptRateCheck) == w32::BST_CHECKED;
          if (rate) o->dwBytesPerSecond = NumberOf(dialog, kAviOptRate) * 1024;
          o->dwFlags = rate ? (o->dwFlags | AVICOMPRESSF_DATARATE) : (o->dwFlags & ~AVICOMPRESSF_DATARATE);
        }
        o->dwFlags |= AVICOMPRESSF_VALID;
        w32::EndDialog(dialog, 1);
      } else if (id == w32::IDCANCEL) {
        w32::EndDialog(dialog, 0);
      }
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

int AVISaveOptions(w32::HWND owner, uint32_t flags, int streams, PAVISTREAM*, AVICOMPRESSOPTIONS** options) {
  if (streams != 1 || options == nullptr || options[0] == nullptr || gAviDlgOptions != nullptr) return 0;
  using w32::kSysChild;
  const w32::SysControl controls[] = {
      {0, 0x82, kSysChild, 7, 8, 60, 10, "Compressor:"},
      {kAviOptCompressor, 0x85, kSysChild | w32::CBS_DROPDOWNLIST | w32::WS_VSCROLL, 70, 6, 150, 60, ""},
      {kAviOptKeyCheck, 0x80, kSysChild | w32::BS_AUTOCHECKBOX, 7, 28, 90, 12, "Key Frame Every"},
      {kAviOptKeyEvery, 0x81, kSysChild | w32::WS_BORDER, 100, 27, 40, 12, ""},
      {0, 0x82, kSysChild, 145, 29, 40, 10, "frames"},
      {kAviOptRateCheck, 0x80, kSysChild | w32::BS_AUTOCHECKBOX, 7, 46, 90, 12, "Data Rate"},
      {kAviOptRate, 0x81, kSysChild | w32::WS_BORDER, 100, 45, 40, 12, ""},
      {0, 0x82, kSysChild, 145, 47, 40, 10, "KB/sec"},
      {w32::IDOK, 0x80, kSysChild | w32::BS_DEFPUSHBUTTON, 104, 68, 56, 14, "OK"},
      {w32::IDCANCEL, 0x80, kSysChild, 166, 68, 56, 14, "Cancel"},
  };
  const std::string bytes = w32::BuildSysTemplate(controls, 10, 230, 90);
  gAviDlgOptions = options[0];
  gAviDlgFlags = flags;
  const w32::INT_PTR result = w32::DialogBoxTemplateA(bytes.data(), bytes.size(), owner, AviOptionsProc, 0);
  gAviDlgOptions = nullptr;
  return result == 1 ? 1 : 0;
}

int32_t AVISaveOptionsFree(int streams, AVICOMPRESSOPTIONS** options) {
  if (options == nullptr) return 0;
  for (int i = 0; i < streams; ++i) {
    if (options[i] == nullptr) continue;
    options[i]->lpFormat = nullptr;
    options[i]->cbFormat = 0;
    options[i]->lpParms = nullptr;
    options[i]->cbParms = 0;
  }
  return 0;
}

}  // namespace vfw
