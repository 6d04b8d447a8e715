/*
 * Runs the warning and volume dialogs of the program's set-up and moves a dialog's stored
 * rectangle to a point. The warning gathers one text per flag into a styled text record, and a
 * filter procedure and a scroll action keep that text and its bar in step through the file's
 * shared state. That state holds one warning at a time and is cleared when the dialog ends. The
 * volume choice runs on the common dialog layer instead: it fills a list from the volume records
 * and keeps the last usable row as the answer.
 */
#include "dialogs/start_warning.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dialogs/error_alerts.h"
#include "base/fatal.h"
#include "base/number_texts.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/windows.h"
#include "base/reserve_block.h"
#include "shell/temp_folder.h"
#include "windows/window_create.h"

namespace {

constexpr int16_t kWarningDlg = 614;
constexpr int16_t kWarningList = 614;
constexpr int16_t kFirstWarningText = 600;
constexpr int16_t kTextItem = 3;
constexpr int16_t kScrollItem = 7;
constexpr int16_t kStartVolumeDlg = 605;
constexpr int16_t kPrefsVolumeDlg = 606;
constexpr int16_t kVolumeListItem = 3;
constexpr int16_t kUnitStr = 641;
constexpr int16_t kNoAccessAlert = 607;
constexpr int16_t kConfirmVolumeAlert = 608;
constexpr int16_t kErrorList = 709;
constexpr int16_t kTempErrorItem = 2;
constexpr int16_t kNoAccessErr = -5000;

// The running dialog 614: its text and its scroll bar.
tb::TEHandle gTE = nullptr;
tb::ControlHandle gBar = nullptr;
// Set before the event loop starts; both the loop and WarningFilter read it to know whether item 2
// is an answer.
bool gTwoButtons = true;
StartDialogHook gHook = nullptr;

tb::ControlHandle ItemControl(tb::DialogPtr d, int16_t item) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(d, item, &type, &h, &r);
  return reinterpret_cast<tb::ControlHandle>(h);
}

tb::Rect ItemRect(tb::DialogPtr d, int16_t item) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(d, item, &type, &h, &r);
  return r;
}

// Falls back to 12 when there is no text or the record gives no positive height, as styled text
// can. The result is used as a divisor, so it must not be 0.
int16_t LineHeight() {
  if (gTE == nullptr) return 12;
  const int16_t h = (*gTE)->lineHeight;
  return h > 0 ? h : 12;
}

// The text moves with the scroll bar's value (1 shows the top).
void ScrollTextTo(int16_t oldValue, int16_t newValue) {
  if (gTE == nullptr || oldValue == newValue) return;
  // A higher value moves the text up, hence old minus new: from 1 to 4 at a line height of 12
  // gives -36 pixels.
  tb::TEScroll(0, static_cast<int16_t>((oldValue - newValue) * LineHeight()), gTE);
}

// Called again and again by TrackControl while an arrow or page area is held. A page is the number
// of whole lines in view, at least 1: 200 pixels at 12 per line give 16. With the pointer off the
// part, delta stays 0 and nothing moves.
void ScrollAction(tb::ControlHandle control, int16_t part) {
  if (control == nullptr || gTE == nullptr) return;
  const tb::Rect view = (*gTE)->viewRect;
  const int16_t page = static_cast<int16_t>(std::max(1, (view.bottom - view.top) / LineHeight()));
  int16_t delta = 0;
  if (part == tb::inUpButton) delta = -1;
  if (part == tb::inDownButton) delta = 1;
  if (part == tb::inPageUp) delta = static_cast<int16_t>(-page);
  if (part == tb::inPageDown) delta = page;
  const int16_t oldValue = tb::GetControlValue(control);
  const int16_t max = tb::GetControlMaximum(control);
  // The upper bound is raised to at least 1, because clamp needs its bounds in order.
  const int16_t value = static_cast<int16_t>(std::clamp<int>(oldValue + delta, 1, std::max<int>(1, max)));
  if (value == oldValue) return;
  tb::SetControlValue(control, value);
  ScrollTextTo(oldValue, value);
}

void DrawWarningText(tb::DialogPtr d, int16_t item) {
  const tb::Rect r = ItemRect(d, item);
  tb::Rect inner = r;
  tb::InsetRect(&inner, 1, 1);
  tb::EraseRect(&inner);
  tb::FrameRect(&r);
  // The text is redrawn after the erase, which stops one pixel inside the frame.
  if (gTE != nullptr) tb::TEUpdate(&r, gTE);
}

void DrawNothing(tb::DialogPtr, int16_t) {}

void DrawSunkenItemFrame(tb::DialogPtr d, int16_t item) {
  const tb::Rect r = ItemRect(d, item);
  tb::FrameRect(&r);
}

tb::Boolean WarningFilter(tb::DialogPtr d, tb::EventRecord* event, int16_t* itemHit) {
  if (event->what == tb::keyDown || event->what == tb::autoKey) {
    const char c = static_cast<char>(event->message & tb::charCodeMask);
    // 13 is Return and 3 is Enter; other keys are left to ModalDialog.
    if (c == 13 || c == 3) {
      // Going on is the keyboard's answer: quitting would delete the temporary folder.
      *itemHit = gTwoButtons ? 2 : 1;
      return tb::kTrue;
    }
    return tb::kFalse;
  }
  if (event->what == tb::mouseDown && gBar != nullptr) {
    tb::GrafPtr save = nullptr;
    tb::GetPort(&save);
    // FindControl and TrackControl want the point in the dialog's own coordinates, so its port is
    // set for the conversion and the earlier port is put back on both ways out.
    tb::SetPort(d);
    tb::Point local = event->where;
    tb::GlobalToLocal(&local);
    tb::ControlHandle hit = nullptr;
    const int16_t part = tb::FindControl(local, d, &hit);
    if (hit == gBar && part != 0) {
      if (part == tb::inThumb) {
        const int16_t before = tb::GetControlValue(gBar);
        // Without an action procedure the text stands still during a drag. It then moves once, by
        // the difference between the values before and after.
        if (tb::TrackControl(gBar, local, nullptr) == tb::inThumb) ScrollTextTo(before, tb::GetControlValue(gBar));
      } else {
        tb::TrackControl(gBar, local, ScrollAction);
      }
      tb::SetPort(save);
      *itemHit = 0;
      return tb::kTrue;
    }
    tb::SetPort(save);
  }
  return tb::kFalse;
}

// The pointer goes into a relocatable block, so it is fetched anew at each use and not kept across
// toolbox calls.
const VolumeRec* Volumes(tb::Handle list) { return reinterpret_cast<const VolumeRec*>(*list); }

int16_t SelectedRow(tb::ListHandle list) {
  tb::Cell cell{0, 0};
  // The search starts at the first row, so the topmost selected row is returned, or -1 when none
  // is.
  return tb::LGetSelect(tb::kTrue, &cell, list) ? cell.v : -1;
}

void SelectRow(tb::ListHandle list, int16_t row, int16_t count) {
  // Each row is set one way or the other, so exactly one stays selected when row is within the
  // count.
  for (int16_t r = 0; r < count; ++r) tb::LSetSelect(r == row ? tb::kTrue : tb::kFalse, tb::Cell{r, 0}, list);
  tb::LAutoScroll(list);
}

}  // namespace

void FillStartWarningText(tb::TEHandle te, int32_t flags) {
  if (te == nullptr) return;
  for (int16_t bit = 0; bit < 32; ++bit) {
    // Shifted as unsigned, so that bit 31 is tested like the others. Flags of 5 (bits 0 and 2)
    // append texts 600 and 602.
    if ((static_cast<uint32_t>(flags) >> bit & 1u) == 0) continue;
    tb::Handle text = tb::GetResource(tb::FourCC("TEXT"), static_cast<int16_t>(kFirstWarningText + bit));
    if (text == nullptr) continue;
    tb::Handle styles = tb::GetResource(tb::FourCC("styl"), static_cast<int16_t>(kFirstWarningText + bit));
    const int32_t end = (*te)->teLength;
    // An empty selection at the end makes the insertion an append, after the texts of lower bits.
    tb::TESetSelect(end, end, te);
    const int8_t state = tb::HGetState(text);
    // TEStyleInsert gets a bare pointer into the handle and may allocate memory, so the block must
    // not move. The saved state is restored afterwards, which keeps a lock that was there before.
    tb::HLock(text);
    tb::TEStyleInsert(*text, tb::GetHandleSize(text), reinterpret_cast<tb::StScrpHandle>(styles), te);
    tb::HSetState(text, state);
  }
  // The insertion point goes back to the start of the text.
  tb::TESetSelect(0, 0, te);
}

void SetStartWarningHook(StartDialogHook hook) { gHook = hook; }

// Builds the dialog by hand: button form, text, draw procedures and scroll range, in that order,
// before it is shown. A dialog that cannot be created counts as going on (false). The caller's
// port is saved and put back at the end.
bool ShowStartWarningDlg(bool oneButton, int32_t flags) {
  if (gHook != nullptr) gHook();
  tb::DialogPtr d = tb::GetNewDialog(kWarningDlg, nullptr, reinterpret_cast<tb::WindowPtr>(-1));
  if (d == nullptr) return false;
  tb::GrafPtr save = nullptr;
  tb::GetPort(&save);
  tb::SetPort(d);
  gTwoButtons = !oneButton;
  char text[256];
  tb::getindstring(text, kWarningList, oneButton ? 1 : 2);
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(d, 4, &type, &h, &r);
  tb::setdialogitemtext(h, text);
  if (oneButton) {
    // The two forms share one dialog: items 2 and 5 belong to the form with two buttons, item 6 to
    // the one with a single button.
    tb::HideDialogItem(d, 2);
    tb::HideDialogItem(d, 5);
  } else {
    tb::HideDialogItem(d, 6);
  }
  const tb::Rect box = ItemRect(d, kTextItem);
  tb::Rect view = box;
  tb::InsetRect(&view, 3, 3);
  // The lines end before the scroll bar, which lies inside the frame on its right edge.
  view.right = static_cast<int16_t>(box.right - 17 - 3);
  gTE = tb::TEStyleNew(&view, &view);
  // Must come before the scroll bar is set up, as its range is worked out from the lines of the
  // filled text.
  FillStartWarningText(gTE, flags);
  // For a user item the handle slot holds its draw procedure. SetDialogItem replaces type, handle
  // and rectangle together, so the present values are read first.
  tb::GetDialogItem(d, kTextItem, &type, &h, &r);
  tb::SetDialogItem(d, kTextItem, type, reinterpret_cast<tb::Handle>(DrawWarningText), &r);
  tb::GetDialogItem(d, 8, &type, &h, &r);
  tb::SetDialogItem(d, 8, type, reinterpret_cast<tb::Handle>(DrawNothing), &r);
  tb::GetDialogItem(d, 9, &type, &h, &r);
  tb::SetDialogItem(d, 9, type, reinterpret_cast<tb::Handle>(DrawSunkenItemFrame), &r);
  gBar = ItemControl(d, kScrollItem);
  if (gBar != nullptr) {
    // The bar lies inside the text's frame, on its right edge.
    tb::MoveControl(gBar, static_cast<int16_t>(box.right - 17), static_cast<int16_t>(box.top + 1));
    tb::SizeControl(gBar, 16, static_cast<int16_t>(box.bottom - box.top - 2));
    tb::SetControlMinimum(gBar, 1);
    tb::SetControlValue(gBar, 1);
    const int32_t textHeight = tb::TEGetHeight((*gTE)->nLines, 1, gTE);
    const int32_t visible = view.bottom - view.top;
    if (textHeight > visible) {
      // Value 1 is the top, so the range gives maximum - 1 steps. For 300 pixels of text in 200
      // visible at 12 per line, 100 / 12 = 8 and the maximum is 10: nine steps, or 108 pixels,
      // reach the end.
      tb::SetControlMaximum(gBar, static_cast<int16_t>((textHeight - visible) / LineHeight() + 2));
      tb::HiliteControl(gBar, 0);
    } else {
      tb::SetControlMaximum(gBar, 1);
      tb::HiliteControl(gBar, 255);
    }
  }
  tb::ShowWindow(d);
  int16_t hit = 0;
  // A click in the bar comes back as item 0 and the loop goes on. Item 2 ends it in the two-button
  // form alone.
  while (hit != 1 && !(hit == 2 && gTwoButtons)) {
    tb::ModalDialog(WarningFilter, &hit);
    if (!tb::IsDialog(d)) break;
  }
  tb::TEDispose(gTE);
  // The drawing and scrolling helpers test these for null, so they are cleared with the text and
  // the dialog.
  gTE = nullptr;
  gBar = nullptr;
  tb::DisposeDialog(d);
  tb::SetPort(save);
  return hit == 1;
}

void VolumeRowText(const void* volumeRec, const char* unit, char* text, int32_t room) {
  const auto* v = static_cast<const VolumeRec*>(volumeRec);
  char name[32];
  // The name is a Pascal string: a length byte, then the characters. The length is cut to 31 to
  // fit the buffer with its terminator.
  const size_t n = v->name[0] > 31 ? 31 : v->name[0];
  std::memcpy(name, v->name + 1, n);
  name[n] = '\0';
  char megabytes[kNumTextSize];
  // A megabyte is 1048576 bytes here, so 5242880 free bytes show as 5 megabytes.
  RealToStr(1, megabytes, v->freeBytes / 1048576.0);
  std::snprintf(text, static_cast<size_t>(room), "%s\t%s\t%s\t%s\t", IsUsableVolume(*v) ? "1" : "0", name, megabytes,
                unit != nullptr ? unit : "");
}

// Returns an index into the caller's volume records. The row held in selected is the real answer;
// the list's highlight is put back to it whenever a click lands on nothing or on an unusable
// volume.
int16_t ChooseVolumeDlg(tb::Handle volumes, int16_t count, bool startup, bool retry) {
  if (volumes == nullptr || count <= 0) return -1;
  tb::DialogPtr d = OpenDlg(startup ? kStartVolumeDlg : kPrefsVolumeDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    return -1;
  }
  char unit[256];
  GetCStr(unit, kUnitStr);
  tb::ListHandle list = nullptr;
  NewDItemList(kVolumeListItem, count, 0, 16, true, false, false, &list);
  if (list == nullptr) {
    CloseDlg();
    return -1;
  }
  for (int16_t i = 0; i < count; ++i) {
    char row[128];
    VolumeRowText(&Volumes(volumes)[i], unit, row, sizeof row);
    tb::LSetCell(row, static_cast<int16_t>(std::strlen(row)), tb::Cell{i, 0}, list);
  }
  // The present scratch volume is preferred, then the default one; row 0 is the last resort, so
  // selected is a valid index from the start.
  int16_t selected = FindVolumeByName(volumes, count, ScratchVolumeName());
  if (selected < 0) selected = DefaultVolumeIndex(volumes, count);
  if (selected < 0 || selected >= count) selected = 0;
  SelectRow(list, selected, count);
  if (retry) tb::SysBeep(1);
  ShowDlg();
  // On a retry the two buttons change roles, so hits are compared with these and not with fixed
  // numbers.
  const int16_t confirm = retry ? 2 : 1;
  const int16_t cancel = retry ? 1 : 2;
  int16_t result = -1;
  for (;;) {
    int16_t hit = 0;
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (!tb::IsDialog(d)) break;
    if (hit == kVolumeListItem) {
      const int16_t row = SelectedRow(list);
      if (row < 0 || !IsUsableVolume(Volumes(volumes)[row])) {
        SelectRow(list, selected, count);  // an unusable volume cannot be chosen
      } else {
        selected = row;
      }
      continue;
    }
    if (hit == cancel) break;
    if (hit == confirm) {
      const VolumeRec& v = Volumes(volumes)[selected];
      // Such a volume needs a second confirmation. Item 2 of the alert accepts it; another answer
      // returns to the list with the row still chosen.
      if (v.smallVolume != 0 || v.fsId != 0) {
        char name[32];
        const size_t n = v.name[0] > 31 ? 31 : v.name[0];
        std::memcpy(name, v.name + 1, n);
        name[n] = '\0';
        // The calls bracket the alert and must stay paired around it, also on the way back to the
        // list.
        SetSysDlgOpen();
        const int16_t answer = DoAlertText(kConfirmVolumeAlert, kNoteAlertKind, name, nullptr, nullptr, true);
        ClearSysDlgOpen();
        if (answer != 2) continue;
      }
      result = selected;
      break;
    }
  }
  CloseDlg();
  return result;
}

// The alert is shown first, then the folder is deleted and last the program is ended. A null name
// gives the access alert an empty text.
void TempVolumeErrorAlert(int16_t error, bool deleteFolder, const unsigned char* name, bool quit) {
  if (error == kNoAccessErr) {
    char text[32] = {};
    if (name != nullptr) {
      const size_t n = name[0] > 31 ? 31 : name[0];
      std::memcpy(text, name + 1, n);
    }
    SetSysDlgOpen();
    DoAlertText(kNoAccessAlert, kNoteAlertKind, text, nullptr, nullptr, true);
    ClearSysDlgOpen();
  } else {
    ErrorAlert(kErrorList, kTempErrorItem, error);
  }
  // Must come before EndProgram, so that the folder is dealt with while the program still runs.
  if (deleteFolder) DeleteTempFolder(true);
  if (quit) EndProgram(3);
}

// Changes the loaded copy of the resource, so it has to be called before the dialog is opened. A
// missing or too short resource is left alone.
void PlaceDlgAtPoint(int16_t dialogId, tb::Point point) {
  tb::Handle res = tb::GetResource(tb::FourCC("DLOG"), dialogId);
  if (res == nullptr || tb::GetHandleSize(res) < static_cast<int32_t>(sizeof(tb::Rect))) return;
  // The 'DLOG' rectangle is stored big-endian.
  auto readBE = [&](int offset) {
    const auto* p = reinterpret_cast<const unsigned char*>(*res) + offset;
    return static_cast<int16_t>(p[0] << 8 | p[1]);
  };
  auto writeBE = [&](int offset, int v) {
    auto* p = reinterpret_cast<unsigned char*>(*res) + offset;
    p[0] = static_cast<unsigned char>((v >> 8) & 0xFF);
    p[1] = static_cast<unsigned char>(v & 0xFF);
  };
  // The four words lie in the order top, left, bottom, right at offsets 0, 2, 4 and 6.
  const int width = readBE(6) - readBE(2);
  const int height = readBE(4) - readBE(0);
  // The conversion uses the current port, which must therefore be the one the point is local to.
  tb::LocalToGlobal(&point);
  // The screen that holds the point (an empty rectangle when none does), below the menu bar, which
  // lies above the screens here.
  tb::Rect limit{};
  int16_t w = 0, h = 0;
  GetMainScreenRect(&limit, &w, &h);
  if (!tb::PtInRect(point, &limit)) limit = tb::Rect{0, 0, 0, 0};
  tb::InsetRect(&limit, 8, 8);
  int left = point.h - width / 2;
  int top = point.v - height / 2;
  // With a point at 100 and a width of 300, left would be -50; on a screen that starts at 0 the
  // inset raises it to 8.
  if (left < limit.left) left = limit.left;
  if (left + width > limit.right) left = limit.right - width;
  if (top < limit.top) top = limit.top;
  if (top + height > limit.bottom) top = limit.bottom - height;
  writeBE(0, top);
  writeBE(2, left);
  writeBE(4, top + height);
  writeBE(6, left + width);
  tb::HNoPurge(res);  // the next opening of the dialog uses the moved rectangle
}
