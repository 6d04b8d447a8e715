/*
 * Wraps the dialog context stack in matching pushes and pops: opening pushes the cursor, the help
 * id and then the context, and closing takes them back along with the window list entry. The
 * pushes come before the context is tried, so they stand even when no dialog results, which is why
 * a close is due either way. Item helpers go through the Dialog Manager by item number, and item
 * procedures leave work in one resizable handle of pending numbers. The window layer is reached
 * only through an optional table of procedures, tested for null before use.
 */
#include "dialogs/dialog_bracket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/cursors.h"
#include "base/pen_colours.h"
#include "base/string_lists.h"
#include "base/text_measure.h"
#include "database/selection.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_items.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/balloons.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/windows.h"

namespace {

constexpr int16_t kHelpSlots = 10;
constexpr int16_t kCounterTexts = 559;
constexpr int16_t kCounterLabel = 9;
constexpr int16_t kCounterNone = 10;
constexpr int16_t kDialogWinKind = 5;

tb::DialogPtr gCurrDlgWin = nullptr;
bool gHelpPresent = false;
int16_t gHelpResFile = -1;
int16_t gHelpTop = 0;
// Slot 0 is never filled, since gHelpTop is raised before an id is stored; ids sit in slots 1 to
// 10. An id of 0 marks a dialog without a help resource.
int16_t gHelpIds[kHelpSlots + 1] = {};
int16_t gPendingCount = 0;
tb::Handle gPending = nullptr;
// Fractional widths switched off by the outermost OpenDlg, to be switched on when the last closes.
bool gFractOff = false;
const DlgWindowHooks* gHooks = nullptr;

bool HelpWorks() { return gHelpPresent && gHelpResFile != -1; }

bool EnsurePending() {
  if (gPending == nullptr) gPending = tb::NewHandle(0);
  return gPending != nullptr;
}

// Appends an item to the queue; false (nothing pushed) when memory cannot be had.
bool Push(int16_t item) {
  if (!EnsurePending()) return false;
  const int16_t count = static_cast<int16_t>(gPendingCount + 1);
  // The handle is resized before the count changes, so a failed resize leaves the queue as it was.
  // The block may move, so *gPending is read again afterwards. A third item makes the size 6 bytes
  // and is written at offset 4.
  tb::SetHandleSize(gPending, static_cast<tb::Size>(sizeof(int16_t) * static_cast<size_t>(count)));
  if (tb::MemError() != tb::noErr) return false;
  std::memcpy(*gPending + sizeof(int16_t) * static_cast<size_t>(count - 1), &item, sizeof item);
  gPendingCount = count;
  return true;
}

}  // namespace

tb::DialogPtr OpenDlg(int16_t dlgId, int16_t placeKind) {
  // Only an open at depth 0 touches the setting, and the flag is kept only when the call answers
  // true, so CloseDlg switches fractional widths on only after such a change.
  if (GetDlgStackDepth() == 0 && SetFractFonts(false)) gFractOff = true;
  PushCursor(kArrowCursorKind);
  PushDlgHelpId(dlgId);
  tb::DialogPtr dialog = NewDlgContext(dlgId, placeKind);
  if (dialog != nullptr) {
    gCurrDlgWin = dialog;
    if (gHooks != nullptr && gHooks->addToWinList != nullptr) gHooks->addToWinList(dialog);
  }
  return dialog;
}

void CloseDlg() {
  PopDlgHelpId();
  // The window leaves the list before DisposeDlgContext, while the pointer still names an existing
  // dialog.
  if (tb::DialogPtr current = GetCurrDlg(); current != nullptr && gHooks != nullptr && gHooks->removeFromWinList != nullptr) {
    gHooks->removeFromWinList(current);
  }
  tb::DialogPtr closing = GetCurrDlg();
  bool last = false;
  tb::DialogPtr restored = DisposeDlgContext(&last);
  ForgetPenFore();
  if (gCurrDlgWin == closing) gCurrDlgWin = nullptr;
  if (last) {
    gCurrDlgWin = nullptr;
    if (gFractOff) {
      SetFractFonts(true);
      gFractOff = false;
    }
    if (gHooks != nullptr && gHooks->docWindowExists != nullptr && gHooks->docWindowExists() &&
        gHooks->restoreWinOrder != nullptr) {
      gHooks->restoreWinOrder();
    }
  } else if (restored != nullptr) {
    gCurrDlgWin = restored;
  }
  const bool dialogFront = gHooks != nullptr && gHooks->frontWinKind != nullptr && gHooks->frontWinKind() == kDialogWinKind;
  // PopDlgHelpId has already lowered gHelpTop, so this slot belongs to the dialog underneath,
  // whose balloon help was taken off when the one above opened.
  if ((restored != nullptr || dialogFront) && HelpWorks() && gHelpTop > 0 && gHelpIds[gHelpTop] != 0) {
    tb::HMSetDialogResID(gHelpIds[gHelpTop]);
  }
  PopCursor();
  if (restored == nullptr && gHooks != nullptr && gHooks->hiliteFrontWindows != nullptr) gHooks->hiliteFrontWindows();
}

tb::DialogPtr GetCurrDlgWin() { return gCurrDlgWin; }

tb::Handle PushDlgHelpId(int16_t dlgId) {
  if (!HelpWorks()) return nullptr;
  // The covered dialog's help is switched off, but its id stays in its slot for CloseDlg to bring
  // back.
  if (gHelpTop > 0 && gHelpIds[gHelpTop] != 0) tb::HMSetDialogResID(-1);
  if (gHelpTop >= kHelpSlots) gHelpTop = 0;
  const int16_t savedFile = tb::CurResFile();
  tb::UseResFile(gHelpResFile);
  // Get1Resource searches only the current resource file, so the help file is made current just
  // for this lookup and the former one is put back at once.
  tb::Handle help = tb::Get1Resource(tb::FourCC("hdlg"), dlgId);
  tb::UseResFile(savedFile);
  // A slot is taken even when no help resource is found, so that each later PopDlgHelpId removes
  // the entry of its own dialog.
  ++gHelpTop;
  if (help != nullptr) {
    tb::HMSetDialogResID(dlgId);
    gHelpIds[gHelpTop] = dlgId;
  } else {
    gHelpIds[gHelpTop] = 0;
  }
  return help;
}

void PopDlgHelpId() {
  if (!HelpWorks() || gHelpTop <= 0) return;
  if (gHelpIds[gHelpTop] != 0) tb::HMSetDialogResID(-1);
  gHelpIds[gHelpTop] = 0;
  --gHelpTop;
}

void SetDlgHelpFacility(bool present, int16_t helpResFile) {
  gHelpPresent = present;
  gHelpResFile = helpResFile;
}

int16_t GetDlgHelpDepth() { return gHelpTop; }

void GetDItemRect(tb::DialogPtr dialog, int16_t item, tb::Rect* r) {
  if (r == nullptr) return;
  *r = DItemRectOf(dialog, item);
}

void SetDItemRect(tb::DialogPtr dialog, int16_t item, const tb::Rect* r) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  // The Dialog Manager sets type, handle and rectangle together, so the first two are read and
  // written back unchanged.
  tb::GetDialogItem(dialog, item, &type, &h, nullptr);
  tb::SetDialogItem(dialog, item, type, h, r);
}

tb::Handle GetDItemHandle(tb::DialogPtr dialog, int16_t item) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::GetDialogItem(dialog, item, &type, &h, nullptr);
  return h;
}

void ValidDItem(tb::DialogPtr dialog, int16_t item) {
  if (dialog == nullptr) return;
  const tb::Rect r = DItemRectOf(dialog, item);
  // Validating takes the rectangle out of the update region, so the next update event does not
  // redraw the item on this account.
  InDlgPort(dialog, [&] { tb::ValidRect(&r); });
}

tb::MenuHandle GetPopupMenuHdl(tb::DialogPtr dialog, int16_t item, tb::ControlHandle* control) {
  auto c = reinterpret_cast<tb::ControlHandle>(GetDItemHandle(dialog, item));
  // The handle is passed out whatever the item's kind is; only a resource control goes on to the
  // menu lookup, so a nil result does not imply a nil *control.
  if (control != nullptr) *control = c;
  if (DItemKindOf(dialog, item) != tb::ctrlItem + tb::resCtrl || c == nullptr) return nullptr;
  return tb::GetControlPopupMenuHandle(c);
}

void ShowHideDItem(tb::DialogPtr dialog, int16_t item, bool show) {
  const int16_t kind = DItemKindOf(dialog, item);
  // This range covers buttons, check boxes, radio buttons and resource controls, whose controls
  // have a visibility of their own besides that of the dialog item.
  if (kind >= tb::ctrlItem && kind <= tb::ctrlItem + tb::resCtrl) {
    auto c = reinterpret_cast<tb::ControlHandle>(GetDItemHandle(dialog, item));
    if (c != nullptr) {
      if (show) tb::ShowControl(c);
      else tb::HideControl(c);
    }
  }
  if (show) tb::ShowDialogItem(dialog, item);
  else tb::HideDialogItem(dialog, item);
}

void HiliteDItem(tb::DialogPtr dialog, int16_t item, bool enable) {
  const int16_t kind = DItemKindOf(dialog, item);
  if (kind < tb::ctrlItem || kind > tb::ctrlItem + tb::resCtrl) return;
  // The Control Manager takes 0 as active and 255 as dimmed and not responding to clicks.
  tb::HiliteControl(reinterpret_cast<tb::ControlHandle>(GetDItemHandle(dialog, item)), enable ? 0 : 255);
}

void DrawDItemLabel(tb::DialogPtr dialog, int16_t item, const char* text, int16_t style) {
  if (dialog == nullptr) return;
  const tb::Rect r = DItemRectOf(dialog, item);
  InDlgPort(dialog, [&] {
    tb::TextFace(static_cast<tb::StyleParameter>(style));
    tb::Str255 p;
    tb::CopyCStringToPascal(text != nullptr ? text : "", p);
    // The baseline lies 3 pixels above the bottom of the item: a bottom of 40 gives 37. The face
    // is set back to plain below, so later drawing in this port does not inherit the style.
    tb::MoveTo(r.left, static_cast<int16_t>(r.bottom - 3));
    tb::DrawString(p);
    tb::ValidRect(&r);
    tb::TextFace(0);
  });
}

void SetDItemTextFit(tb::DialogPtr dialog, int16_t item, char* text) {
  if (dialog == nullptr || text == nullptr) return;
  const tb::Rect r = DItemRectOf(dialog, item);
  int16_t font = 0, size = emu::FontSize_12;
  GetDItemFont(item, &font, &size);
  // Text is measured with the font of the current port, so the item's own font and size are set in
  // the dialog's port for the cut.
  InDlgPort(dialog, [&] {
    tb::TextFont(font);
    tb::TextSize(size);
    TruncStrWidth(text, static_cast<int16_t>(r.right - r.left));
    RestoreStdTextState();
  });
  SetDItemText(item, text);
}

void SetDItemNumText(tb::DialogPtr dialog, int16_t item, int32_t total, int32_t current) {
  if (dialog == nullptr) return;
  // Room for the label (255 bytes) and two numbers; what is shown is cut at 255 bytes.
  char text[256 + 32];
  if (total == 0) {
    GetIndStr(text, kCounterTexts, kCounterNone);
  } else {
    char label[256];
    GetIndStr(label, kCounterTexts, kCounterLabel);
    // A negative total asks for the counts of the selection, and whatever current was passed is
    // replaced. If nothing is counted, the label is followed by 0/0 rather than by the text used
    // for a total of 0.
    if (total < 0) {
      int32_t editable = 0;
      total = CountSelEntries(&editable);
      current = editable;
    }
    // Values from -1 to -3 choose text 1 to 3 of the list and show only the total: -2 with a total
    // of 7 gives text 2 followed by 7. Anything lower shows 0/7.
    if (current >= 0) {
      std::snprintf(text, sizeof text, "%s%d/%d", label, current, total);
    } else if (current >= -3) {
      GetIndStr(label, kCounterTexts, static_cast<int16_t>(-current));
      std::snprintf(text, sizeof text, "%s%d", label, total);
    } else {
      std::snprintf(text, sizeof text, "%s0/%d", label, total);
    }
  }
  text[CutAtCharBoundary(text, std::strlen(text), 255)] = 0;
  // The blanks are set while the item still has its old rectangle, which the new one may not cover
  // completely.
  SetDItemText(item, "                     ");
  tb::Rect r = DItemRectOf(dialog, item);
  int16_t width = 0;
  InDlgPort(dialog, [&] {
    tb::TextFont(1);
    tb::TextSize(emu::FontSize_9);
    width = tb::TextWidth(text, 0, static_cast<int16_t>(std::strlen(text)));
    RestoreStdTextState();
  });
  // The left edge is derived from the right one, which stays fixed over repeated calls: right 200
  // and width 30 give left 168.
  r.left = static_cast<int16_t>(r.right - 2 - width);
  SetDItemRect(dialog, item, &r);
  SetDItemSmallFont(item);
  SetDItemText(item, text);
}

void PushPendingItem(int16_t item, double, double) { Push(item); }

void CopyValueAndQueue(int16_t item, double, double newValue) {
  // The value goes to the item with the next number, and that item is the one queued: a change in
  // item 4 sets and queues item 5.
  SetDItemValue(static_cast<int16_t>(item + 1), false, newValue);
  Push(static_cast<int16_t>(item + 1));
}

void PushVisibleItem(tb::DialogPtr dialog, int16_t item) {
  if (dialog == nullptr || dialog != GetCurrDlg()) return;
  const tb::Rect r = DItemRectOf(dialog, item);
  // An item is queued only when its rectangle touches the visible region. Repeated draws may queue
  // it again, as duplicates are not filtered.
  if (tb::RectInRgn(&r, dialog->visRgn)) Push(item);
}

void ClearPendingItems() {
  gPendingCount = 0;
  if (EnsurePending()) tb::SetHandleSize(gPending, 0);
}

bool PopPendingItem(int16_t* item) {
  if (gPendingCount <= 0 || gPending == nullptr) {
    if (item != nullptr) *item = 0;
    return false;
  }
  int16_t last = 0;
  std::memcpy(&last, *gPending + sizeof(int16_t) * static_cast<size_t>(gPendingCount - 1), sizeof last);
  // The entry is removed even when the caller passes no place for its number.
  --gPendingCount;
  tb::SetHandleSize(gPending, static_cast<tb::Size>(sizeof(int16_t) * static_cast<size_t>(gPendingCount)));
  if (item != nullptr) *item = last;
  return true;
}

void GetStrRes(tb::StringPtr out, int16_t strId) {
  if (out == nullptr) return;
  out[0] = 0;
  tb::StringHandle s = tb::GetString(strId);
  if (s == nullptr || *s == nullptr) return;
  // The length byte is read from the file: never beyond what the resource holds.
  const tb::Size size = tb::GetHandleSize(reinterpret_cast<tb::Handle>(s));
  // One byte of the resource is the length itself: a length byte of 20 in a resource of 11 bytes
  // is cut to 10.
  const size_t n = size > 0 ? std::min<size_t>((*s)[0], static_cast<size_t>(size - 1)) : 0;
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, *s + 1, n);
}

void GetCStr(char* out, int16_t strId) {
  if (out == nullptr) return;
  tb::Str255 p;
  GetStrRes(p, strId);
  tb::CopyPascalStringToC(p, out);
}

// The table is kept by pointer, so it must outlive the opens and closes that follow; null detaches
// the window layer.
void SetDlgWindowHooks(const DlgWindowHooks* hooks) { gHooks = hooks; }

void ResetDlgBracket() {
  gCurrDlgWin = nullptr;
  gHelpPresent = false;
  gHelpResFile = -1;
  gHelpTop = 0;
  std::fill(std::begin(gHelpIds), std::end(gHelpIds), int16_t{0});
  gPendingCount = 0;
  if (gPending != nullptr) tb::DisposeHandle(gPending);
  gPending = nullptr;
  gFractOff = false;
  gHooks = nullptr;
}
