/*
 * Keeps the state of open dialogs in relocatable blocks: a context handle owns an info handle,
 * which holds a header followed by item records. NewDlgContext builds a context and makes it
 * current, PrepareDlgItems fills its records, and DisposeDlgContext tears it down and brings back
 * the one beneath. Modal dialogs go through a bounded stack, while modeless ones are found through
 * their window's reference value. Item lookups without a dialog argument use gCurr, so code
 * serving another window must switch it first. Pointers into the blocks go stale when memory
 * moves, hence the repeated lookups after Toolbox calls.
 */
#include "dialogs/dialog_context.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/report_lines.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/number_fields.h"
#include "platform/emulation/dialog_extras.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/text.h"

// Placement of the resource rectangle before the dialog is made, by placement kind:
//   1, 4, 11  centred on the main screen, 40 pixels below its top (4: an 'ALRT')
//   2, 6, 12 to 16  as stored (6: an 'ALRT'; 15 and 16 modeless, not stacked)
//   3, 5      top-left at the position stored by SetDlgPosition
//   7, 8      top-left at GetDlgScreenPosition
//   9         centred on the deepest secondary screen when there is one, else on the main screen
//   10        moved by the top-left corner of the deepest secondary screen when there is one
// Kinds 1, 2, 9, 10, 15 and 16 make the dialog; for the others the caller makes its own dialog or
// alert from the same id, and the context gives it the stack level.

namespace {

constexpr int16_t kStackSlots = 10;  // saved contexts in slots 1 .. 10
// Items of the error texts (list 2005).
constexpr int16_t kDlgStackFull = 4;
constexpr int16_t kDlgStackEmpty = 3;
constexpr int16_t kWindowTableGrowth = 20;

DlgContextHandle gCurr = nullptr;
// -1 means no modal dialog is open and 0 means one, with nothing saved. Above 0, slots 1 to
// gStackTop hold the contexts underneath: with two dialogs open it is 1, and slot 1 holds the
// first.
int16_t gStackTop = -1;
DlgContextHandle gSlots[kStackSlots + 1] = {};
// Stacked NewDlgContext calls that were refused; the DisposeDlgContext of each disposes nothing.
int16_t gRefused = 0;
bool gReportingRefusal = false;
tb::CGrafPtr gSavedWorldPort = nullptr;
tb::GDHandle gSavedWorldDevice = nullptr;
bool gWorldSaved = false;
// Dialog windows of the layer; a free slot is nil.
tb::Handle gWindowTable = nullptr;
int32_t gWindowSlots = 0;
tb::Point gDlgPosition{0, 0};
tb::Point gScreenOffset{0, 0};
uint8_t gArrowShown = 0;
// Every context alive, so that a window's reference value is taken as a context only when it is one.
std::vector<DlgContextHandle> gLive;

bool IsModelessKind(int16_t kind) { return kind == kPlaceModeless || kind == kPlaceModelessBare; }
bool MakesDialog(int16_t kind) { return kind == 1 || kind == 2 || kind == 9 || kind == 10 || IsModelessKind(kind); }

bool IsLive(DlgContextHandle ctx) {
  // Only handle values are compared and nothing is dereferenced, so a handle that was already
  // disposed can be tested here.
  return ctx != nullptr && std::find(gLive.begin(), gLive.end(), ctx) != gLive.end();
}

DlgInfo* InfoOf(DlgContextHandle ctx) {
  if (!IsLive(ctx) || *ctx == nullptr) return nullptr;
  tb::Handle info = (**ctx).info;
  if (info == nullptr || *info == nullptr) return nullptr;
  return reinterpret_cast<DlgInfo*>(*info);
}

DlgItemRec* RecOf(DlgContextHandle ctx, int16_t item) {
  DlgInfo* info = InfoOf(ctx);
  if (info == nullptr || item < 1 || item > info->itemCount) return nullptr;
  // Records lie directly behind the header, item 1 first, so item 3 is two records in. The result
  // points into a relocatable block and must be fetched again after any call that can move memory.
  return reinterpret_cast<DlgItemRec*>(reinterpret_cast<char*>(info) + sizeof(DlgInfo)) + (item - 1);
}

tb::WindowPtr* TableSlots() { return gWindowTable != nullptr ? reinterpret_cast<tb::WindowPtr*>(*gWindowTable) : nullptr; }

tb::TEHandle DialogTE(tb::DialogPtr d) { return d != nullptr ? reinterpret_cast<tb::DialogPeek>(d)->textH : nullptr; }

// Moves the rectangle at the start of a 'DLOG' or 'ALRT' (four big-endian words) by (dh, dv).
bool ReadResRect(tb::Handle res, tb::Rect* r) {
  if (res == nullptr || *res == nullptr || tb::GetHandleSize(res) < 8) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(*res);
  // Bytes are joined by hand, which makes the result independent of the machine's byte order: 0x01
  // 0x2C gives 300. The words come as top, left, bottom, right.
  auto word = [&](int i) { return static_cast<int16_t>((p[2 * i] << 8) | p[2 * i + 1]); };
  *r = tb::Rect{word(0), word(1), word(2), word(3)};
  return true;
}

void MoveResRect(tb::Handle res, int16_t dh, int16_t dv) {
  tb::Rect r;
  if (!ReadResRect(res, &r)) return;
  auto put = [&](int i, int32_t v) {
    // The sum arrives in 32 bits and is limited before it is narrowed, so 32000 + 1000 is stored
    // as 32767 instead of wrapping to a negative coordinate.
    const auto w = static_cast<uint16_t>(static_cast<int16_t>(std::clamp<int32_t>(v, -32767, 32767)));
    (*res)[2 * i] = static_cast<char>(w >> 8);
    (*res)[2 * i + 1] = static_cast<char>(w & 0xFF);
  };
  put(0, int32_t{r.top} + dv);
  put(1, int32_t{r.left} + dh);
  put(2, int32_t{r.bottom} + dv);
  put(3, int32_t{r.right} + dh);
}

tb::Rect MainScreenRect() {
  tb::GDHandle gd = tb::GetMainDevice();
  if (gd != nullptr && *gd != nullptr) return (**gd).gdRect;
  return tb::qd.screenBits.bounds;
}

void PlaceResource(tb::Handle res, int16_t kind) {
  tb::Rect r;
  if (!ReadResRect(res, &r)) return;
  int16_t dh = 0, dv = 0;
  auto topLeftAt = [&](tb::Point p) {
    dh = static_cast<int16_t>(p.h - r.left);
    dv = static_cast<int16_t>(p.v - r.top);
  };
  switch (kind) {
    case 1:
    case 4:
    case 11: {
      const tb::Rect screen = MainScreenRect();
      CenterDlgRect(&screen, &r, &dh, &dv);
      break;
    }
    case 3:
    case 5: topLeftAt(gDlgPosition); break;
    case 7:
    case 8: topLeftAt(GetDlgScreenPosition()); break;
    case 9: {
      tb::Rect screen;
      if (!FindDeepestScreen(&screen)) screen = MainScreenRect();
      CenterDlgRect(&screen, &r, &dh, &dv);
      break;
    }
    case 10: {
      tb::Rect screen;
      // The stored rectangle counts as relative to that screen: a left of 100 on a screen that
      // begins at 640 becomes 740. Without such a screen both offsets stay 0.
      if (FindDeepestScreen(&screen)) dh = screen.left, dv = screen.top;
      break;
    }
    default: break;
  }
  // The move is written into the loaded resource itself, so it has to happen before a dialog or
  // alert is made from it.
  if (dh != 0 || dv != 0) MoveResRect(res, dh, dv);
}

void Forget(DlgContextHandle ctx) { gLive.erase(std::remove(gLive.begin(), gLive.end(), ctx), gLive.end()); }

void DisposeContext(DlgContextHandle ctx) {
  if (ctx == nullptr) return;
  // The context leaves the live list first, so no lookup can find it while its blocks go. The info
  // handle is stored inside the context and therefore has to be disposed before it.
  Forget(ctx);
  if ((**ctx).info != nullptr) tb::DisposeHandle((**ctx).info);
  tb::DisposeHandle(reinterpret_cast<tb::Handle>(ctx));
}

// A refused stacked dialog: reported once (the report may itself open an alert, which is refused
// silently), and remembered so that its close disposes nothing.
void RefuseStacked() {
  ++gRefused;
  if (gReportingRefusal) return;
  gReportingRefusal = true;
  // The number reported is 11: ten saved contexts and the current one.
  ReportError(kDlgStackFull, kStackSlots + 1);
  gReportingRefusal = false;
}

}  // namespace

void EmptyDItemProc(int16_t, double, double) {}

DlgContextHandle CurrDlgContext() { return gCurr; }

void SetCurrDlgContext(DlgContextHandle ctx) { gCurr = IsLive(ctx) ? ctx : nullptr; }

DlgInfo* CurrDlgInfo() { return InfoOf(gCurr); }

DlgItemRec* DItemRec(int16_t item) { return RecOf(gCurr, item); }

DlgContextHandle DlgContextOfWindow(tb::WindowPtr window) {
  if (window == nullptr || !tb::IsDialog(window)) return nullptr;
  auto ctx = reinterpret_cast<DlgContextHandle>(tb::GetWRefCon(window));
  return IsLive(ctx) ? ctx : nullptr;
}

DlgInfo* DlgInfoOf(tb::DialogPtr dialog) { return InfoOf(DlgContextOfWindow(dialog)); }

DlgItemRec* DItemRecOf(tb::DialogPtr dialog, int16_t item) { return RecOf(DlgContextOfWindow(dialog), item); }

int16_t DItemTypeOf(tb::DialogPtr dialog, int16_t item) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::GetDialogItem(dialog, item, &type, &h, nullptr);
  return type;
}

int16_t DItemKindOf(tb::DialogPtr dialog, int16_t item) {
  // The Dialog Manager marks a disabled item by adding 128 to its type, so disabled static text,
  // 136, is reduced to 8 and compares equal to the enabled kind.
  return static_cast<int16_t>(DItemTypeOf(dialog, item) & ~tb::itemDisable);
}

uint8_t& ArrowShownFlag() { return gArrowShown; }
int16_t GetDlgStackDepth() { return static_cast<int16_t>(gStackTop + 1); }

bool PushDlgContext() {
  if (gStackTop >= kStackSlots) return false;
  // The first push only marks the stack as in use and does not save gCurr; saving starts with the
  // second.
  if (gStackTop < 0) {
    gStackTop = 0;
    return true;
  }
  ++gStackTop;
  gSlots[gStackTop] = gCurr;
  return true;
}

void PopDlgContext() {
  if (gStackTop < 0) {
    // Reported and ignored: ending the program here would lose the user's unsaved work.
    ReportError(kDlgStackEmpty, 0);
    return;
  }
  // The outermost level has no saved context, so gCurr is left as it is and the caller has to set
  // it.
  if (gStackTop == 0) {
    gStackTop = -1;
    return;
  }
  // A saved context may have been disposed while it was covered, so it becomes current only if it
  // is still in the live list.
  gCurr = IsLive(gSlots[gStackTop]) ? gSlots[gStackTop] : nullptr;
  gSlots[gStackTop] = nullptr;
  --gStackTop;
}

tb::DialogPtr NewDlgContext(int16_t dlgId, int16_t placeKind) {
  if (!AreDlgProcsInstalled()) InitDlgProcs();
  const bool modeless = IsModelessKind(placeKind);
  if (!modeless) {
    if (gStackTop >= kStackSlots) {
      RefuseStacked();
      return nullptr;
    }
    if (gStackTop < 0) {
      // Port and device are saved only for the outermost modal dialog; DisposeDlgContext puts them
      // back when the stack is empty again.
      tb::GetGWorld(&gSavedWorldPort, &gSavedWorldDevice);
      gWorldSaved = true;
      tb::SetGDevice(tb::GetMainDevice());
    }
    if (const DlgInfo* info = CurrDlgInfo(); info != nullptr) {
      tb::TEHandle te = DialogTE(info->dialog);
      // The text field of the dialog being covered is deactivated, so its caret and selection do
      // not look live behind the new one. DisposeDlgContext activates it again.
      if (te != nullptr && (**te).active != 0) tb::TEDeactivate(te);
    }
    PushDlgContext();
  } else if (const DlgInfo* info = CurrDlgInfo(); info != nullptr && !IsModelessKind(info->placeKind)) {
    return nullptr;  // no modeless dialog while a modal one is current
  }
  DlgContextHandle saved = gCurr;
  auto ctx = reinterpret_cast<DlgContextHandle>(tb::NewHandleClear(sizeof(DlgContext)));
  // Room for one record is enough for now; PrepareDlgItems enlarges the block once the number of
  // items is known.
  tb::Handle info = ctx != nullptr ? tb::NewHandleClear(sizeof(DlgInfo) + sizeof(DlgItemRec)) : nullptr;
  if (ctx == nullptr || info == nullptr) {
    if (ctx != nullptr) tb::DisposeHandle(reinterpret_cast<tb::Handle>(ctx));
    gCurr = nullptr;
    if (!modeless) {
      // Undo the push: the dialog before stays current, and the close that follows disposes nothing.
      gCurr = saved;
      PopDlgContext();
      gCurr = saved;
      ++gRefused;
    }
    return nullptr;
  }
  (**ctx).winKind = kDlgContextKind;
  (**ctx).dlgId = dlgId;
  (**ctx).info = info;
  gLive.push_back(ctx);
  gCurr = ctx;
  DlgInfo* hdr = CurrDlgInfo();
  // Stays set until UpdateDlgWin has drawn this dialog while its context is the current one.
  hdr->settingUp = 1;
  hdr->modeless = modeless ? 1 : 0;
  hdr->keysReleased = 0;
  hdr->placeKind = placeKind;
  gArrowShown = 1;
  if (!modeless) {
    SetArrowCursor();
    tb::GrafPtr port;
    tb::GetPort(&port);
    hdr = CurrDlgInfo();
    hdr->savedPort = port;
    const bool alert = placeKind == kPlaceAlertCentred || placeKind == kPlaceAlert;
    tb::Handle res = tb::GetResource(alert ? tb::FourCC("ALRT") : tb::FourCC("DLOG"), dlgId);
    // Loading a resource can move the block that hdr points into, so the pointer is fetched again
    // before it is written through.
    hdr = CurrDlgInfo();
    hdr->dlgRes = res;
    if (res != nullptr && *res != nullptr) {
      // A purge would lose the rectangle that PlaceResource changes in memory, so the resource is
      // held until the close.
      tb::HNoPurge(res);
      PlaceResource(res, placeKind);
    }
  }
  // For kinds whose dialog the caller makes, this stays nil although the context is in place. A
  // nil result is therefore no proof of failure, and the context still has to be disposed.
  tb::DialogPtr dialog = nullptr;
  if (MakesDialog(placeKind)) {
    dialog = tb::GetNewDialog(dlgId, nullptr, tb::kFrontmost);
    CurrDlgInfo()->dialog = dialog;
    if (dialog != nullptr) {
      tb::SetPort(dialog);
      // The bare modeless kind gets no item records, no entry in the window table and no reference
      // value, so DlgContextOfWindow does not find it by this route.
      if (placeKind != kPlaceModelessBare) PrepareDlgItems();
    }
  }
  return dialog;
}

void PrepareDlgItems() {
  DlgInfo* info = CurrDlgInfo();
  if (info == nullptr || info->dialog == nullptr) return;
  tb::DialogPtr dialog = info->dialog;
  RegisterDlgWindow();
  TakeDlgDecimalSep();
  const int16_t count = tb::CountDITL(dialog);
  tb::Handle h = (**gCurr).info;
  // The block keeps room for at least one record, even for a dialog without items.
  const tb::Size want = static_cast<tb::Size>(sizeof(DlgInfo) + sizeof(DlgItemRec) * static_cast<size_t>(std::max<int16_t>(count, 1)));
  const tb::Size had = tb::GetHandleSize(h);
  bool grown = false;
  for (int attempt = 0; attempt < 2 && !grown; ++attempt) {
    tb::SetHandleSize(h, want);
    grown = tb::MemError() == tb::noErr;
  }
  info = CurrDlgInfo();
  if (grown) {
    // Growing a handle leaves the new bytes undefined, so only those behind the old size are
    // cleared and the header values set earlier survive.
    if (want > had) std::memset(*h + had, 0, static_cast<size_t>(want - had));
    info->itemCount = count;
  } else {
    // Without room for the records the items are left to the Dialog Manager alone.
    info->itemCount = 0;
  }
  // From here on DlgContextOfWindow can find the context. The handle is stored rather than a
  // pointer, because it stays valid when the block moves.
  tb::SetWRefCon(dialog, reinterpret_cast<intptr_t>(gCurr));
  info->hitItem = 0;
  info->teItem = 0;
  info->clickTime = tb::TickCount();
  info->dblClick = 0;
  const int16_t items = info->itemCount;
  for (int16_t item = 1; item <= items; ++item) {
    DlgItemRec* rec = DItemRec(item);
    std::memset(rec, 0, sizeof *rec);
    switch (DItemKindOf(dialog, item)) {
      case tb::userItem: rec->enabled = 1; break;
      case tb::ctrlItem + tb::chkCtrl:
      case tb::ctrlItem + tb::radCtrl: {
        // "Title#a": the title shown is "Title", the radio group 'a'.
        char title[256];
        GetDItemCtlTitle(item, title);
        // The last '#' counts: "50# paper#2" shows "50# paper" and stores the character '2' as its
        // group. A '#' at the very end gives group 0.
        if (char* mark = std::strrchr(title, '#'); mark != nullptr) {
          rec = DItemRec(item);
          rec->radioGroup = static_cast<unsigned char>(mark[1]);
          *mark = 0;
          SetDlgCtlTitle(dialog, item, title);
        }
        rec = DItemRec(item);
        rec->itemProc = EmptyDItemProc;
        break;
      }
      case tb::ctrlItem + tb::resCtrl:
        rec->pageStep = 1;
        rec->itemProc = EmptyDItemProc;
        break;
      case tb::statText:
        rec->fontNum = 0;
        rec->fontSize = emu::FontSize_12;
        break;
      case tb::editText: {
        rec->itemProc = EmptyDItemProc;
        rec->fontNum = 0;
        rec->fontSize = emu::FontSize_12;
        rec->fillChar = '*';
        rec->frameRect = DItemRectOf(dialog, item);
        ReadDItemDecl(item, rec);
        rec = DItemRec(item);
        // This test needs the values that ReadDItemDecl has just filled in. Such a field gets size
        // 9 instead of 12, and the standard text state is restored so that the change stays with
        // this item.
        if (rec->numKind == kNumReal && rec->format == 2 && IsDlgImperial()) {
          rec->fontNum = 1;
          rec->fontSize = emu::FontSize_9;
          ApplyDItemFont(dialog, item, rec->fontNum, rec->fontSize);
          RestoreStdTextState();
        }
        break;
      }
      default: break;
    }
  }
}

tb::DialogPtr DisposeDlgContext(bool* lastClosed) {
  // Refused opens are closed first: the count goes down and the dialog that is still current is
  // returned untouched.
  if (gRefused > 0) {
    --gRefused;
    if (lastClosed != nullptr) *lastClosed = gStackTop < 0;
    return GetCurrDlg();
  }
  const DlgInfo* info = CurrDlgInfo();
  if (info == nullptr) {
    if (lastClosed != nullptr) *lastClosed = gStackTop < 0;
    return nullptr;
  }
  // What the close needs is copied out now, because the info block can move during the calls below
  // and is disposed before the ports are restored.
  const int16_t kind = info->placeKind;
  tb::DialogPtr dialog = info->dialog;
  tb::Handle res = info->dlgRes;
  tb::GrafPtr savedPort = info->savedPort;
  const bool modeless = IsModelessKind(kind);
  if (dialog != nullptr) {
    // The extras go first, since finding them needs the dialog's item list, which DisposeDialog
    // destroys.
    if (kind != kPlaceModelessBare) DisposeDItemExtras();
    tb::DisposeDialog(dialog);
  }
  // A nested dialog of the same resource shares its handle: only the last context releases it.
  const bool shared = std::count_if(gLive.begin(), gLive.end(), [&](DlgContextHandle c) {
                        const DlgInfo* other = InfoOf(c);
                        return c != gCurr && other != nullptr && other->dlgRes == res;
                      }) > 0;
  if (!modeless && res != nullptr && !shared) {
    // Releasing the resource also drops the rectangle moved in memory, so a later open that loads
    // it afresh starts from the stored position.
    tb::HPurge(res);
    tb::ReleaseResource(res);
  }
  DisposeContext(gCurr);
  // Cleared before the pop, because PopDlgContext leaves gCurr alone at the outermost level and
  // would otherwise keep the disposed handle current.
  gCurr = nullptr;
  bool last = true;
  if (!modeless) {
    PopDlgContext();
    tb::DialogPtr restored = GetCurrDlg();
    if (tb::TEHandle te = DialogTE(restored); te != nullptr) tb::TEActivate(te);
    gArrowShown = 1;
    SetArrowCursor();
    last = gStackTop < 0;
    // A dialog that becomes current again takes the port. Otherwise the saved port is used, unless
    // it is the window just disposed.
    if (restored != nullptr) tb::SetPort(restored);
    else if (savedPort != nullptr && savedPort != dialog) tb::SetPort(savedPort);
    if (last && gWorldSaved) {
      // This comes after the port choice above, so the port and device from before the first modal
      // dialog have the last word.
      tb::SetGWorld(gSavedWorldPort, gSavedWorldDevice);
      gWorldSaved = false;
      gSavedWorldPort = nullptr;
      gSavedWorldDevice = nullptr;
    }
  }
  if (lastClosed != nullptr) *lastClosed = last;
  return GetCurrDlg();
}

void ShowDlg() {
  const DlgInfo* info = CurrDlgInfo();
  if (info == nullptr || info->dialog == nullptr) return;
  tb::DialogPtr dialog = info->dialog;
  const DlgItemRec* te = info->teItem > 0 ? DItemRec(info->teItem) : nullptr;
  // The selection is made before the window is shown. A text item whose enabled field is 0 gets
  // the insertion point at its end, while other text is selected whole.
  if (te != nullptr && te->subKind == kUserText && te->teHandle != nullptr) {
    const int16_t len = (**te->teHandle).teLength;
    if (te->enabled == 0) tb::TESetSelect(len, len, te->teHandle);
    else tb::TESetSelect(0, tb::kTEMaxLength, te->teHandle);
  } else if (const int16_t field = CurrEditField(dialog); field > 0) {
    tb::SelectDialogItemText(dialog, field, 0, tb::kTEMaxLength);
  }
  emu::MShowWindow(dialog);
}

tb::DialogPtr GetCurrDlg() {
  const DlgInfo* info = CurrDlgInfo();
  return info != nullptr ? info->dialog : nullptr;
}

void CenterDlgRect(const tb::Rect* screen, const tb::Rect* dlgRect, int16_t* dh, int16_t* dv) {
  if (screen == nullptr || dlgRect == nullptr) return;
  // The result is an offset, not a position. On a screen from 0 to 1024, a dialog from 50 to 350
  // gives 512 - 150 - 50 = 312 and lands at 362 to 662, centred on 512.
  const int32_t h = (int32_t{screen->left} + screen->right) / 2 + (int32_t{dlgRect->left} - dlgRect->right) / 2 - dlgRect->left;
  const int32_t v = int32_t{screen->top} - dlgRect->top + 40;
  if (dh != nullptr) *dh = static_cast<int16_t>(std::clamp<int32_t>(h, -32767, 32767));
  if (dv != nullptr) *dv = static_cast<int16_t>(std::clamp<int32_t>(v, -32767, 32767));
}

// A Point holds the vertical coordinate first, while the parameters come horizontal first, hence
// the swap.
void SetDlgPosition(int16_t h, int16_t v) { gDlgPosition = tb::Point{v, h}; }
tb::Point GetDlgPosition() { return gDlgPosition; }
void SetDlgScreenOffset(int16_t h, int16_t v) { gScreenOffset = tb::Point{v, h}; }

tb::Point GetDlgScreenPosition() {
  tb::Point p = gScreenOffset;
  tb::Rect screen;
  if (FindDeepestScreen(&screen)) {
    p.h = static_cast<int16_t>(p.h + screen.left);
    p.v = static_cast<int16_t>(p.v + screen.top);
  }
  return p;
}

bool FindDeepestScreen(tb::Rect* screen) {
  tb::GDHandle best = nullptr;
  // Starting at 1 rules out one-bit screens. The comparison below is strict, so the first of
  // several equally deep screens is kept.
  int16_t bestDepth = 1;
  for (tb::GDHandle gd = tb::GetDeviceList(); gd != nullptr; gd = tb::GetNextDevice(gd)) {
    if (!tb::TestDeviceAttribute(gd, tb::screenDevice) || !tb::TestDeviceAttribute(gd, tb::gdDevType)) continue;
    if ((**gd).gdPMap == nullptr || *(**gd).gdPMap == nullptr) continue;
    const int16_t depth = (**(**gd).gdPMap).pixelSize;
    if (depth > bestDepth) {
      best = gd;
      bestDepth = depth;
    }
  }
  if (best == nullptr) return false;
  tb::GDHandle main = tb::GetMainDevice();
  // A main screen of the same depth wins, which also covers the case that the best screen is the
  // main one. With 8 bits on both the answer is false; with 16 on the second, its rectangle is
  // returned.
  if (main != nullptr && tb::TestDeviceAttribute(main, tb::gdDevType) && (**main).gdPMap != nullptr &&
      (**(**main).gdPMap).pixelSize == bestDepth) {
    return false;
  }
  if (screen != nullptr) *screen = (**best).gdRect;
  return true;
}

void RegisterDlgWindow() {
  tb::DialogPtr dialog = GetCurrDlg();
  if (dialog == nullptr) return;
  if (gWindowTable == nullptr) {
    gWindowTable = tb::NewHandleClear(0);
    gWindowSlots = 0;
    if (gWindowTable == nullptr) return;
  }
  tb::WindowPtr* slots = TableSlots();
  // Slots freed by closed dialogs are reused before the table grows, so its order says nothing
  // about the order of opening.
  for (int32_t i = 0; i < gWindowSlots; ++i) {
    if (slots[i] == nullptr) {
      slots[i] = dialog;
      return;
    }
  }
  // The table grows by 20 slots at a time: the 21st window goes into slot 20 of a table that now
  // has 40. If memory is refused, the dialog stays open but is not entered.
  const int32_t grown = gWindowSlots + kWindowTableGrowth;
  tb::SetHandleSize(gWindowTable, static_cast<tb::Size>(sizeof(tb::WindowPtr) * static_cast<size_t>(grown)));
  if (tb::MemError() != tb::noErr) return;
  slots = TableSlots();
  for (int32_t i = gWindowSlots; i < grown; ++i) slots[i] = nullptr;
  slots[gWindowSlots] = dialog;
  gWindowSlots = grown;
}

void UnregisterDlgWindow() {
  tb::DialogPtr dialog = GetCurrDlg();
  tb::WindowPtr* slots = TableSlots();
  if (dialog == nullptr || slots == nullptr) return;
  for (int32_t i = 0; i < gWindowSlots; ++i) {
    if (slots[i] == dialog) slots[i] = nullptr;
  }
}

bool IsInDlgWindowTable(tb::WindowPtr window) {
  const tb::WindowPtr* slots = TableSlots();
  if (window == nullptr || slots == nullptr) return false;
  for (int32_t i = 0; i < gWindowSlots; ++i) {
    if (slots[i] == window) return true;
  }
  return false;
}

tb::DialogPtr DisposeDItemExtras() {
  DlgInfo* info = CurrDlgInfo();
  if (info == nullptr) return nullptr;
  tb::DialogPtr dialog = info->dialog;
  const int16_t count = info->itemCount;
  for (int16_t item = 1; item <= count; ++item) {
    DlgItemRec* rec = DItemRec(item);
    if (rec == nullptr || dialog == nullptr || DItemKindOf(dialog, item) != tb::userItem) continue;
    if (rec->teHandle != nullptr) {
      tb::TEDispose(rec->teHandle);
      // Disposing the text can move the record block, so the record is looked up again before its
      // field is cleared. Clearing it keeps a second call from disposing the same handle twice.
      rec = DItemRec(item);
      rec->teHandle = nullptr;
    }
    if (rec->listHandle != nullptr) {
      tb::LDispose(rec->listHandle);
      rec = DItemRec(item);
      rec->listHandle = nullptr;
    }
  }
  // UnregisterDlgWindow works on the current dialog, so this must run while the context is still
  // current and its window exists.
  UnregisterDlgWindow();
  return dialog;
}

bool SelectDlgOfWin(tb::WindowPtr window) {
  DlgContextHandle ctx = DlgContextOfWindow(window);
  if (ctx == nullptr || (**ctx).winKind != kDlgWindowContextKind || (**ctx).info == nullptr) return false;
  // A current modal dialog blocks the switch and gCurr stays put. After a successful switch the
  // new context remains current; nothing here restores the former one.
  if (const DlgInfo* curr = CurrDlgInfo(); curr != nullptr && !IsModelessKind(curr->placeKind)) return false;
  gCurr = ctx;
  return true;
}

void UpdateDlgWin(tb::WindowPtr window) {
  DlgContextHandle ctx = DlgContextOfWindow(window);
  if (ctx == nullptr) return;
  tb::GrafPtr savedPort;
  tb::GetPort(&savedPort);
  tb::SetPort(window);
  tb::BeginUpdate(window);
  // BeginUpdate narrows the visible region to the part that needs drawing. When that is empty, the
  // update still has to be ended and the port restored.
  if (tb::EmptyRgn(window->visRgn)) {
    tb::EndUpdate(window);
    tb::SetPort(savedPort);
    return;
  }
  // The item lookups below read records through gCurr, so it is switched for the drawing and put
  // back afterwards. This also lets a window be updated while another dialog is current.
  DlgContextHandle savedCtx = gCurr;
  gCurr = ctx;
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  tb::EraseRgn(window->visRgn);
  RestoreStdTextState();
  tb::DrawControls(window);
  const int16_t count = tb::CountDITL(window);
  for (int16_t item = 1; item <= count; ++item) {
    const int16_t kind = DItemKindOf(window, item);
    tb::Rect r = DItemRectOf(window, item);
    // The frame of an edit field is drawn outside its rectangle, so the test area is 3 pixels
    // larger on each side; otherwise damage to the frame alone would be passed over.
    if (kind == tb::editText) tb::InsetRect(&r, -3, -3);
    if (!tb::RectInRgn(&r, window->visRgn)) continue;
    // This is nil when PrepareDlgItems had no memory for records; the items are then still
    // redrawn, but without a font of their own.
    const DlgItemRec* rec = DItemRec(item);
    switch (kind) {
      case tb::statText:
        if (rec != nullptr) ApplyDItemFont(window, item, rec->fontNum, rec->fontSize);
        RedrawDItem(window, item);
        break;
      case tb::userItem:
      case tb::iconItem:
      case tb::picItem: RedrawDItem(window, item); break;
      case tb::editText:
        if (rec != nullptr && rec->hidden != 0) break;
        if (rec != nullptr && CurrEditField(window) == item && rec->grayed == 0) FitDlgTEToItem(window, item);
        else if (rec != nullptr) ApplyDItemFont(window, item, rec->fontNum, rec->fontSize);
        RedrawDItem(window, item);
        break;
      default: break;  // controls are drawn
    }
  }
  tb::EndUpdate(window);
  RestoreStdTextState();
  gCurr = savedCtx;
  tb::SetPort(savedPort);
  // gCurr is the former context again here, so settingUp is cleared only when the updated window
  // belongs to the current dialog.
  if (ctx == gCurr) {
    if (DlgInfo* info = CurrDlgInfo(); info != nullptr) info->settingUp = 0;
  }
}

void ActivateDlg(tb::WindowPtr window, bool release) {
  if (!SelectDlgOfWin(window)) return;
  DlgInfo* info = CurrDlgInfo();
  if (info == nullptr || info->modeless == 0) return;
  info->keysReleased = release ? 1 : 0;
  if (tb::TEHandle te = DialogTE(info->dialog); te != nullptr) {
    if (release) {
      // The selection is collapsed before the field is deactivated, so activating it later does
      // not bring the old selection back.
      tb::TESetSelect(0, 0, te);
      tb::TEDeactivate(te);
    } else {
      tb::TEActivate(te);
    }
  }
  CommitDItemNumbers(false);
}

bool IsDlgWinActive(tb::WindowPtr window) {
  // Asking has a lasting effect: a successful SelectDlgOfWin leaves this window's context current,
  // whatever the answer is.
  if (!SelectDlgOfWin(window)) return false;
  const DlgInfo* info = CurrDlgInfo();
  return info != nullptr && info->modeless != 0 && info->keysReleased != 0;
}

bool IsDlgDblClick() {
  const DlgInfo* info = CurrDlgInfo();
  return info != nullptr && info->dblClick != 0;
}

void ResetDlgContexts() {
  while (!gLive.empty()) {
    DlgContextHandle ctx = gLive.back();
    // Each context is made current in turn because DisposeDItemExtras acts on the current one.
    // DisposeContext takes it off gLive, which is what ends the loop.
    gCurr = ctx;
    const DlgInfo* info = CurrDlgInfo();
    if (info != nullptr && info->dialog != nullptr && tb::IsDialog(info->dialog)) {
      DisposeDItemExtras();
      tb::DisposeDialog(info->dialog);
    }
    DisposeContext(ctx);
  }
  gCurr = nullptr;
  gStackTop = -1;
  std::fill(std::begin(gSlots), std::end(gSlots), nullptr);
  gRefused = 0;
  gWorldSaved = false;
  gSavedWorldPort = nullptr;
  gSavedWorldDevice = nullptr;
  if (gWindowTable != nullptr) tb::DisposeHandle(gWindowTable);
  gWindowTable = nullptr;
  gWindowSlots = 0;
  gDlgPosition = tb::Point{0, 0};
  gScreenOffset = tb::Point{0, 0};
  gArrowShown = 0;
}
