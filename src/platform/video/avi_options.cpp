/*
 * Runs a modal compression dialog over a choice record and moves that record to and from an AVI
 * stream's options or a sequence's settings. Both public dialog calls fill a CompressionChoice,
 * pass it to ChooseCompression and, after OK, copy back the compressor and the settings that their
 * flags opened. The dialog procedure finds its data through gChoice, which points at a working
 * copy while the dialog runs, so one dialog can be open at a time.
 */
#include "platform/video/avi_options.h"

#include <algorithm>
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
// Must equal the number of rows above; it also sizes the array that ICCompressorChoose fills.
constexpr int kAviCompressorCount = 3;

// What the dialog edits: the compressor, a key frame every n frames and the data rate (kilobytes a
// second), each of the last two with its check box; the rows offered and which choices are open.
struct CompressionChoice {
  // Borrowed, not owned: ICCompressorChoose passes an array on its own stack, which lasts as long
  // as the dialog does.
  const CompressorRow* rows;
  int rowCount;
  uint32_t flags;  // ICMF_CHOOSE_KEYFRAME, ICMF_CHOOSE_DATARATE
  uint32_t fcc;
  bool keys;
  uint32_t keyEvery;
  bool rate;
  uint32_t kbPerSecond;
};

// Null except while a dialog runs, which also makes it the guard against opening a second one.
CompressionChoice* gChoice = nullptr;

// Gives the list row to preselect, comparing codes without case. A zero code selects the
// uncompressed row if it is offered; an unknown code falls back to row 0, and OK then replaces it
// with that row's code.
int RowOf(const CompressionChoice& c) {
  for (int i = 0; i < c.rowCount; ++i) {
    if ((c.rows[i].fcc | 0x20202020) == (c.fcc | 0x20202020)) return i;
  }
  for (int i = 0; i < c.rowCount; ++i) {
    if (c.fcc == 0 && c.rows[i].fcc == kFccDib) return i;
  }
  return 0;
}

// Text without a leading number and negative values both give 0, and \"12abc\" gives 12. The
// ceiling of 1000000 keeps the later step to bytes within 32 bits: 1000000 * 1024 is 1024000000.
uint32_t NumberOf(w32::HWND dialog, int id) {
  char text[32] = "";
  w32::GetWindowTextA(w32::GetDlgItem(dialog, id), text, sizeof text);
  const long v = std::strtol(text, nullptr, 10);
  return v < 0 ? 0 : static_cast<uint32_t>(std::min<long>(v, 1000000));
}

void SetNumber(w32::HWND dialog, int id, uint32_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%u", v);
  w32::SetWindowTextA(w32::GetDlgItem(dialog, id), text);
}

const char* gChoiceTitle = "Video Compression";

w32::INT_PTR CompressionProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM) {
  CompressionChoice* c = gChoice;
  if (c == nullptr) return 0;
  switch (message) {
    case w32::WM_INITDIALOG: {
      w32::SetWindowTextA(dialog, gChoiceTitle);
      for (int i = 0; i < c->rowCount; ++i) {
        w32::SendDlgItemMessageA(dialog, kAviOptCompressor, w32::CB_ADDSTRING, 0,
                                 reinterpret_cast<w32::LPARAM>(c->rows[i].text));
      }
      // List positions equal row indexes because the strings were added in row order and the box
      // has no sorting style; the OK branch relies on this too.
      w32::SendDlgItemMessageA(dialog, kAviOptCompressor, w32::CB_SETCURSEL, static_cast<w32::WPARAM>(RowOf(*c)), 0);
      w32::CheckDlgButton(dialog, kAviOptKeyCheck, c->keys ? w32::BST_CHECKED : w32::BST_UNCHECKED);
      SetNumber(dialog, kAviOptKeyEvery, c->keyEvery);
      w32::CheckDlgButton(dialog, kAviOptRateCheck, c->rate ? w32::BST_CHECKED : w32::BST_UNCHECKED);
      SetNumber(dialog, kAviOptRate, c->kbPerSecond);
      // Settings that are not open are still shown, but greyed out; OK skips them by testing the
      // same flags.
      if ((c->flags & ICMF_CHOOSE_KEYFRAME) == 0) {
        w32::EnableWindow(w32::GetDlgItem(dialog, kAviOptKeyCheck), 0);
        w32::EnableWindow(w32::GetDlgItem(dialog, kAviOptKeyEvery), 0);
      }
      if ((c->flags & ICMF_CHOOSE_DATARATE) == 0) {
        w32::EnableWindow(w32::GetDlgItem(dialog, kAviOptRateCheck), 0);
        w32::EnableWindow(w32::GetDlgItem(dialog, kAviOptRate), 0);
      }
      return 1;
    }
    case w32::WM_COMMAND: {
      const int id = w32::LOWORD(wParam);
      if (id == w32::IDOK) {
        const w32::LRESULT row = w32::SendDlgItemMessageA(dialog, kAviOptCompressor, w32::CB_GETCURSEL, 0, 0);
        // With nothing selected the box answers -1, and the earlier compressor stays.
        if (row >= 0 && row < c->rowCount) c->fcc = c->rows[row].fcc;
        if ((c->flags & ICMF_CHOOSE_KEYFRAME) != 0) {
          c->keys = w32::IsDlgButtonChecked(dialog, kAviOptKeyCheck) == w32::BST_CHECKED;
          // Unchecking resets the interval to 0, whereas the data rate below keeps its old number
          // and just loses its check.
          c->keyEvery = c->keys ? NumberOf(dialog, kAviOptKeyEvery) : 0;
        }
        if ((c->flags & ICMF_CHOOSE_DATARATE) != 0) {
          c->rate = w32::IsDlgButtonChecked(dialog, kAviOptRateCheck) == w32::BST_CHECKED;
          if (c->rate) c->kbPerSecond = NumberOf(dialog, kAviOptRate);
        }
        w32::EndDialog(dialog, 1);
      } else if (id == w32::IDCANCEL) {
        w32::EndDialog(dialog, 0);
      }
      return 1;
    }
    default: return 0;
  }
}

// Shows the dialog over the choice; true on OK (the choice taken), false on Cancel (left as it was).
bool ChooseCompression(w32::HWND owner, const char* title, CompressionChoice* choice) {
  if (gChoice != nullptr) return false;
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
  // The 10 is the number of entries in controls and has to change with them.
  const std::string bytes = w32::BuildSysTemplate(controls, 10, 230, 90);
  // The dialog edits a copy, so Cancel leaves the caller's record untouched.
  CompressionChoice working = *choice;
  gChoice = &working;
  gChoiceTitle = title;
  const w32::INT_PTR result = w32::DialogBoxTemplateA(bytes.data(), bytes.size(), owner, CompressionProc, 0);
  gChoice = nullptr;
  // OK ends the dialog with 1; Cancel gives 0 and a dialog that could not be shown gives -1, and
  // both count as no choice.
  if (result != 1) return false;
  *choice = working;
  return true;
}

}  // namespace

int AVISaveOptions(w32::HWND owner, uint32_t flags, int streams, PAVISTREAM*, AVICOMPRESSOPTIONS** options) {
  if (streams != 1 || options == nullptr || options[0] == nullptr) return 0;
  AVICOMPRESSOPTIONS* o = options[0];
  // The key frame box starts checked only if the flag is set and the interval is not 0. The rate
  // is shown in whole kilobytes, so 150000 bytes appears as 146 and, if OK is pressed with the box
  // checked, returns as 149504.
  CompressionChoice c{kAviCompressors,
                      kAviCompressorCount,
                      flags,
                      o->fccHandler,
                      (o->dwFlags & AVICOMPRESSF_KEYFRAMES) != 0 && o->dwKeyFrameEvery != 0,
                      o->dwKeyFrameEvery,
                      (o->dwFlags & AVICOMPRESSF_DATARATE) != 0,
                      o->dwBytesPerSecond / 1024};
  if (!ChooseCompression(owner, "Video Compression", &c)) return 0;
  o->fccHandler = c.fcc;
  if ((flags & ICMF_CHOOSE_KEYFRAME) != 0) {
    o->dwKeyFrameEvery = c.keyEvery;
    o->dwFlags = c.keys ? (o->dwFlags | AVICOMPRESSF_KEYFRAMES) : (o->dwFlags & ~AVICOMPRESSF_KEYFRAMES);
  }
  if ((flags & ICMF_CHOOSE_DATARATE) != 0) {
    // With the box unchecked the old rate stays in the record and just its flag is cleared.
    if (c.rate) o->dwBytesPerSecond = c.kbPerSecond * 1024;
    o->dwFlags = c.rate ? (o->dwFlags | AVICOMPRESSF_DATARATE) : (o->dwFlags & ~AVICOMPRESSF_DATARATE);
  }
  o->dwFlags |= AVICOMPRESSF_VALID;
  return 1;
}

int ICCompressorChoose(w32::HWND owner, uint32_t flags, const uint32_t* handlers, int handlerCount, COMPVARS* pc,
                       const char* title) {
  if (pc == nullptr || handlers == nullptr || handlerCount < 1) return 0;
  CompressorRow rows[kAviCompressorCount];
  int n = 0;
  for (int i = 0; i < handlerCount; ++i) {
    for (const CompressorRow& r : kAviCompressors) {
      // Rows follow the order of the caller's handlers and need an exact code match, case
      // included. A handler listed twice takes two rows, and the bound stops the array from
      // overflowing.
      if (r.fcc == handlers[i] && n < kAviCompressorCount) rows[n++] = r;
    }
  }
  if (n == 0) return 0;
  // An lKey of 1 or less shows as unchecked. Negative values are raised to 0 first, as they would
  // turn into huge unsigned numbers.
  CompressionChoice c{rows, n, flags, pc->fccHandler, pc->lKey > 1, static_cast<uint32_t>(std::max(pc->lKey, 0)),
                      pc->lDataRate > 0, static_cast<uint32_t>(std::max(pc->lDataRate, 0))};
  if (!ChooseCompression(owner, title != nullptr ? title : "Video Compression", &c)) return 0;
  pc->fccHandler = c.fcc;
  // No key frame interval asked for: every frame a key frame.
  if ((flags & ICMF_CHOOSE_KEYFRAME) != 0) pc->lKey = c.keys && c.keyEvery > 1 ? static_cast<int32_t>(c.keyEvery) : 1;
  // Kept in kilobytes here, not in bytes as in AVISaveOptions; 0 stands for no data rate.
  if ((flags & ICMF_CHOOSE_DATARATE) != 0) pc->lDataRate = c.rate ? static_cast<int32_t>(c.kbPerSecond) : 0;
  pc->dwFlags |= ICMF_COMPVARS_VALID;
  return 1;
}

// Clears the pointers and sizes without releasing memory, so a block that a caller put there
// itself stays the caller's to free.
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
