/*
 * Opens, finds, sizes and titles the 3D, picture, preview and library part drawing windows. The
 * openers share one path: take the names from the caller or the owner, fit a rectangle for the
 * kind, create the window, then activate it where asked. Where a window can serve again it is
 * reused, and its old image or database is dropped first. Kinds map to an environment entry, 0 or
 * 1, which must be selected before model work because the model hooks act on what is current. The
 * hooks, the last picture window and a pending picture title are kept between calls.
 */
#include "windows/model_windows.h"

#include <cstdio>
#include <cstring>

#include "M/store/env_record.h"

#include "base/file_layer.h"
#include "base/cursors.h"
#include "base/story_lookups.h"
#include "database/plan_db.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "dialogs/alerts.h"
#include "database/stories.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/activate_seams.h"
#include "windows/doc_titles.h"
#include "windows/report_win.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_create.h"
#include "windows/window_drag.h"
#include "windows/window_images.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/view_contexts.h"
#include "windows/window_updates.h"
#include "windows/zoom_display.h"

namespace {

// The neutral hooks do nothing and report no body, so the code below calls its hooks without
// testing them for nil. A hook set that is installed must therefore fill every member.
bool NoBody(int16_t) { return false; }
void NoReset() {}
void NoNote() {}

constexpr ModelWinHooks kNeutralHooks{NoBody, NoReset, NoNote};
ModelWinHooks gHooks = kNeutralHooks;

// This may still name a window that has been closed, so it is read through GetLastPictWin, which
// checks it against the window list.
tb::WindowPtr gLastPictWin = nullptr;
bool gPictReuse = false;
char gPendingPictTitle[32] = {};

constexpr int16_t kMinPictWidth = 106;
constexpr int16_t kMax3DSize = 4096;
constexpr int16_t kMinWinSize = 80;
constexpr int16_t kPreviewSide = 128;
constexpr int16_t kMinPreviewHeight = 92;

bool IsListed(tb::WindowPtr w) { return w != nullptr && GetWinListIndex(w) >= 0; }

// The target must have room for 32 bytes. Longer names are cut to 31 characters and nil becomes an
// empty name.
void CopyName(char* dst, const char* src) { std::snprintf(dst, 32, "%s", src != nullptr ? src : ""); }

// The names a window takes: both given and not empty, else the owner's document names.
void TakeNames(const char* docName, const char* title, tb::WindowPtr owner, char* name, char* ttl) {
  // The two names are taken only as a pair: a document name with an empty title is ignored, and
  // both then come from the owner.
  if (docName != nullptr && docName[0] != '\0' && title != nullptr && title[0] != '\0') {
    CopyName(name, docName);
    CopyName(ttl, title);
  } else {
    GetWinFileName(owner, name, ttl);
  }
}

// The drawing of a 3D window starts anew at its next update: its picture is no longer current.
void Mark3DForRedraw(tb::WindowPtr window) {
  DrawFlags().incomplete3D = 1;
  View3DRedrawRequested() = true;
  tb::GrafPtr old = nullptr;
  // InvalRect works on the current port, so the window's port is set for it and the caller's port
  // put back.
  tb::GetPort(&old);
  tb::SetPort(window);
  tb::InvalRect(&window->portRect);
  tb::SetPort(old);
}

// A drawing window's element database starts again empty: the old one is disposed and a new one
// made in its place, in the window's own context, loaded quietly; the context in use comes back.
void EmptyWinDatabase(tb::WindowPtr window, WinKind kind) {
  // A window without a view holder has no database to empty.
  if (GetViewHolder(window) == nullptr) return;
  tb::WindowPtr cur = CurWin();
  // The context in use is stored before another one is loaded over it, so that the last line can
  // bring it back with its latest state. When the window is itself the current one, its context
  // simply stays loaded.
  StoreWinContext(cur);
  LoadWinContext(window, true);
  DisposePlanDb(kind);
  NewPlanDb(window, kind, 0);
  ViewHolder* h = GetViewHolder(window);
  StoreDbContext(kind, h->db, h->spare, h->sel);
  if (cur != window) LoadWinContext(cur, true);
}

}  // namespace

void SetModelWinHooks(const ModelWinHooks* hooks) { gHooks = hooks != nullptr ? *hooks : kNeutralHooks; }
const ModelWinHooks& GetModelWinHooks() { return gHooks; }

// Kind 27 gives entry 0 and kind 28 entry 1; the other kinds follow the 3D window they work with.
// Kinds without an entry, such as 30, give -1, which must not reach SelectEnvEntry.
int16_t ModelSlotOfKind(WinKind kind) {
  switch (kind) {
    case 20: case 27: case 39: case 40: case 41: return 0;
    case 21: case 24: case 28: case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 51: return 1;
    default: return -1;
  }
}

void Set3DModeForKind(tb::GrafPtr window, int16_t kind) {
  // A kind without an entry is replaced by the window's own kind. If that has none either, the
  // selection stays as it was.
  if (ModelSlotOfKind(kind) < 0 && window != nullptr) kind = GetWinKind(window);
  const int16_t slot = ModelSlotOfKind(kind);
  if (slot >= 0) SelectEnvEntry(slot, false);
}

// Brings up the one 3D window of a kind, reusing an open one with new names and a fresh drawing.
// Without an owner the plan window takes that part. The result is nil for other kinds, when the
// user keeps the old window open, or when creation fails.
tb::WindowPtr OpenNamedWin(const char* docName, const char* title, WinKind kind, tb::WindowPtr owner, bool activate,
                           bool keepImage) {
  if (kind != 27 && kind != 28) return nullptr;
  if (owner == nullptr) owner = FindWin(20);
  char name[32] = {};
  char ttl[32] = {};
  TakeNames(docName, title, owner, name, ttl);
  tb::WindowPtr window = nullptr;
  if (kind == 27) {
    window = FindWin(27);
  } else {
    window = FindWin(28);
    // One library part 3D window at a time: another owner's goes first, with its save question.
    if (window != nullptr && GetLinkedWin(window) != owner) {
      // The close can be refused at the save question; the old window then stays and nothing new
      // is opened.
      if (!CloseOneWin(window, true)) return nullptr;
      window = nullptr;
    }
  }
  if (window != nullptr) {
    if (!keepImage) ReleaseWinImage(window);
    // The model reset takes no argument, so the entry of this kind is selected first.
    SelectEnvEntry(ModelSlotOfKind(kind), false);
    gHooks.resetCurModel();
    SetWinDocTitle(window, name, ttl);
    Mark3DForRedraw(window);
  } else {
    tb::Rect r{};
    GetDefaultWinRect(kind, &r);
    FitWinRect(kind, &r, false);
    window = CreateWin(&r, name, ttl, tb::zoomDocProc, nullptr, kind, 0, nullptr, 0, owner);
    if (window == nullptr) return nullptr;
  }
  if (activate) {
    ActivateWin(window, false);
    HiliteWinList(true);
  } else {
    SelectEnvEntry(ModelSlotOfKind(kind), false);
  }
  if (kind == 27) {
    // Once opened, the plan's 3D window counts as wanted, which Open3DWin requires before it does
    // anything.
    Plan3DWinWanted() = true;
    Store3DImageSize(GetWinDrawRect(window, kind));
  }
  gHooks.win3DOpened();
  if (ReportWinInUse() && MessagesOff() == 0) ShowReportWin();
  return window;
}

// Opens the plan's 3D window without making it current. The caller's port is put back and the
// window menu is still marked for the current window.
tb::WindowPtr Open3DWin(const char* docName, const char* title, bool show) {
  if (!Plan3DWinWanted()) return nullptr;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  tb::WindowPtr window = OpenNamedWin(docName, title, 27, FindWin(20), false, false);
  if (window != nullptr && show) tb::ShowWindow(window);
  tb::SetPort(port);
  if (window != nullptr) MarkWinMenu(CurWin());
  return window;
}

tb::WindowPtr ShowPlan3DWin() {
  // This must be set before the call below, which returns nil while the 3D window is not wanted.
  Plan3DWinWanted() = true;
  tb::WindowPtr window = Open3DWin(nullptr, nullptr, true);
  if (window == nullptr) return nullptr;
  ActivateWithLinked(window, false);
  return window;
}

// A picture window is first replaced by the window it is linked to. A 3D window then answers with
// itself, a library part's drawing or script window with the 3D window of its part, and the part
// window with its own. Whatever remains gets the plan's: a picture linked to a plan window of kind
// 20 leads to kind 27.
tb::WindowPtr Get3DWinFor(tb::WindowPtr window, WinKind kind) {
  if (kind == 0) kind = GetWinKind(window);
  if (kind == 30 && window != nullptr) {
    window = GetLinkedWin(window);
    kind = GetWinKind(window);
  }
  if (kind == 27 || kind == 28) return window;
  if (kind == 21 || kind == 24 || (kind >= 45 && kind <= 49) || kind == 51)
    return FindWinOfOwner(28, GetLinkedWin(window));
  if (kind == 50) return FindWinOfOwner(28, window);
  return FindWin(27);
}

bool Has3DModelForWin(tb::WindowPtr window) {
  if (window == nullptr) return false;
  const WinKind kind = GetWinKind(window);
  if (kind != 27 && kind != 28) return false;
  // The hook takes the same numbers as ModelSlotOfKind: 0 for the plan's model, 1 for the library
  // part's.
  return gHooks.modelHasBody(kind == 27 ? 0 : 1);
}

// Resizes an open 3D window, or with a nil window stores the place and image size for the plan's
// 3D window. The rectangles are written top, left, bottom, right, so height comes before width.
void Set3DWinSize(tb::WindowPtr window, bool fitToContent, int16_t width, int16_t height) {
  const WinKind kind = window != nullptr ? GetWinKind(window) : 27;
  if (kind != 27 && kind != 28) return;
  if (fitToContent) {
    tb::Rect r{0, 0, height, width};
    FitWinRect(kind, &r, false);
    width = static_cast<int16_t>(r.right - r.left);
    height = static_cast<int16_t>(r.bottom - r.top);
  }
  // Sizes out of range are refused, not clamped, and the test follows the fitting: 79 by 600
  // changes nothing, 80 by 600 is taken.
  if (width < kMinWinSize || height < kMinWinSize || width > kMax3DSize || height > kMax3DSize) return;
  if (window == nullptr) {
    tb::Rect place{};
    GetDefaultWinRect(27, &place);
    place.right = static_cast<int16_t>(place.left + width);
    place.bottom = static_cast<int16_t>(place.top + height);
    StoreWinPlace(27, &place);
    Store3DImageSize(tb::Rect{0, 0, height, width});
    return;
  }
  const tb::Rect& port = window->portRect;
  // An unchanged size returns here, which saves drawing the 3D view again.
  if (port.right - port.left == width && port.bottom - port.top == height) return;
  tb::SizeWindow(window, width, height, true);
  const tb::Rect draw = GetWinDrawRect(window, kind);
  if (kind == 27) Store3DImageSize(draw);
  Mark3DForRedraw(window);
}

void SetPictWinReuse(bool on) { gPictReuse = on; }
bool GetPictWinReuse() { return gPictReuse; }
void SetPendingPictTitle(const char* title) { CopyName(gPendingPictTitle, title); }
tb::WindowPtr GetLastPictWin() { return IsListed(gLastPictWin) ? gLastPictWin : nullptr; }

// Shows a picture window of the given size. With reuse on, the last picture window still open is
// taken, then one belonging to the plan, and its size is left alone; otherwise a new one is made.
// A pending title overrides the names and is used up by the window that takes it.
tb::WindowPtr OpenPictWin(int16_t width, int16_t height, const char* title) {
  tb::WindowPtr plan = FindWin(20);
  if (gPictReuse) {
    tb::WindowPtr reuse = GetLastPictWin();
    if (reuse == nullptr) reuse = FindWinOfOwner(30, plan);
    if (reuse != nullptr) {
      ReleaseWinImage(reuse);
      if (gPendingPictTitle[0] != '\0') SetWinDocTitle(reuse, gPendingPictTitle, gPendingPictTitle);
      gPendingPictTitle[0] = '\0';
      // The old image is gone by now, so a window that is already current is marked for drawing
      // here.
      if (reuse == CurWin()) {
        tb::GrafPtr old = nullptr;
        tb::GetPort(&old);
        tb::SetPort(reuse);
        tb::InvalRect(&reuse->portRect);
        tb::SetPort(old);
      }
      ActivateWin(reuse, false);
      gLastPictWin = reuse;
      return reuse;
    }
  }
  // The owner is the window the current one is linked to, or the current window itself when it is
  // a library part window, and failing both the plan.
  tb::WindowPtr owner = CurWin() != nullptr ? GetLinkedWin(CurWin()) : nullptr;
  if (owner == nullptr && CurWin() != nullptr && GetWinKind(CurWin()) == 50) owner = CurWin();
  if (owner == nullptr) owner = plan;
  char name[32] = {};
  char ttl[32] = {};
  TakeNames(title, title, owner, name, ttl);
  // A request for 50 by 0 becomes 106 by 1.
  if (width < kMinPictWidth) width = kMinPictWidth;
  if (height < 1) height = 1;
  tb::Rect r{0, 0, height, width};
  FitWinRect(30, &r, true);
  // The picture keeps the size asked for, even when the window's rectangle was fitted to something
  // else.
  const tb::Rect pict{0, 0, height, width};
  tb::WindowPtr window = CreateWin(&r, name, ttl, tb::zoomDocProc, nullptr, 30, 0, &pict, 0, owner);
  if (window == nullptr) return nullptr;
  gLastPictWin = window;
  if (gPendingPictTitle[0] != '\0') SetWinDocTitle(window, gPendingPictTitle, gPendingPictTitle);
  gPendingPictTitle[0] = '\0';
  ActivateWin(window, false);
  return window;
}

// Opens a preview window sized after the picture, or 128 by 128 without a usable frame. The
// picture passes to this function: it goes to the window as its image, or is disposed of when no
// window could be made.
tb::WindowPtr OpenPreviewWin(const char* docName, const char* title, tb::PicHandle picture, tb::WindowPtr owner) {
  int16_t width = kPreviewSide;
  int16_t height = kPreviewSide;
  if (picture != nullptr && *picture != nullptr && tb::GetHandleSize(reinterpret_cast<tb::Handle>(picture)) >= 24) {
    // A frame read from a file may be turned over or empty: such a picture gets the plain size.
    const tb::Rect frame = (*picture)->picFrame;
    // The sides are worked out in 32 bits because a frame from -20000 to 20000 is 40000 wide, more
    // than a 16-bit side can hold. Such a frame keeps the plain size.
    const int32_t w = static_cast<int32_t>(frame.right) - frame.left;
    const int32_t h = static_cast<int32_t>(frame.bottom) - frame.top;
    if (w > 0 && h > 0 && w <= 32767 && h <= 32767) {
      width = static_cast<int16_t>(w);
      height = static_cast<int16_t>(h);
    }
  }
  // A picture of 300 by 40 gets a window content of 300 by 92.
  if (height < kMinPreviewHeight) height = kMinPreviewHeight;
  if (owner == nullptr) owner = FindWin(20);
  const bool beside = GetWinKind(owner) == 50;
  tb::Rect r{0, 0, height, width};
  // The preview of a library part starts at the stored place for kind 31, if there is one, and
  // keeps the picture's size. It is created behind the current window and not activated, so the
  // part window stays in use.
  if (beside) {
    tb::Rect place{};
    GetDefaultWinRect(31, &place);
    if (!tb::EmptyRect(&place))
      r = tb::Rect{place.top, place.left, static_cast<int16_t>(place.top + height), static_cast<int16_t>(place.left + width)};
  }
  FitWinRect(31, &r, true);
  char name[32] = {};
  char ttl[32] = {};
  TakeNames(docName, title, owner, name, ttl);
  const tb::Rect pict{0, 0, height, width};
  tb::WindowPtr window =
      CreateWin(&r, name, ttl, tb::zoomDocProc, beside ? CurWin() : nullptr, 31, 0, &pict, 0, owner);
  if (window == nullptr) {
    if (picture != nullptr) tb::KillPicture(picture);
    return nullptr;
  }
  if (picture != nullptr) SaveWinImage(window, picture);
  if (!beside) ActivateWin(window, false);
  return window;
}

// Gives the drawing window of a library part, with an empty database when one is already open for
// that owner. The owner must be in the window list, else there is a beep and nil. The window is
// not activated here.
tb::WindowPtr OpenLibPartDrawWin(const char* docName, const char* title, WinKind kind, tb::WindowPtr owner) {
  if (owner == nullptr || GetWinListIndex(owner) < 0) {
    Beep(1);
    return nullptr;
  }
  if (kind != 21 && kind != 24) return nullptr;
  if (tb::WindowPtr window = FindWinOfOwner(kind, owner); window != nullptr) {
    EmptyWinDatabase(window, kind);
    return window;
  }
  tb::Rect r{};
  GetDefaultWinRect(kind, &r);
  FitWinRect(kind, &r, false);
  char name[32] = {};
  char ttl[32] = {};
  TakeNames(docName, title, owner, name, ttl);
  return CreateWin(&r, name, ttl, tb::zoomDocProc, nullptr, kind, 0, nullptr, 0, owner);
}

bool ActivateIfPictWin(tb::WindowPtr window) {
  if (window == nullptr || GetWinKind(window) != 30) return false;
  ActivateWin(window, false);
  return true;
}

// Either target may be nil; each needs room for 32 bytes. The number is written before the story
// is looked up, so it is given even when no entry is found and the name stays empty.
void GetCurrStoryName(char* name, char* number) {
  if (name != nullptr) name[0] = '\0';
  if (number != nullptr) number[0] = '\0';
  const StoryInfo& info = PlanStoryInfo();
  if (number != nullptr) std::snprintf(number, 32, "%d", StoryDispNum(info.current));
  StoryEntry e{};
  if (!GetStoryEntry(info, info.current, &e)) return;
  // The name may fill its field to the last byte, so an end is forced before it is copied as a
  // string.
  e.name[sizeof e.name - 1] = '\0';
  if (name != nullptr) CopyName(name, e.name);
}

void RetitlePlanWin() { SetPlanWinTitle(0); }

// Setting the window's own names again makes its title be built anew from them.
void RetitleDocWin(tb::WindowPtr window) {
  char name[32] = {};
  char ttl[32] = {};
  GetWinFileName(window, name, ttl);
  SetWinDocTitle(window, name, ttl);
}

namespace {

// A window without the bar counts as not scrolled, so the shifts below become zero.
int16_t BarValue(tb::WindowPtr window, int16_t slot) {
  tb::ControlHandle bar = GetWinControl(window, slot);
  return bar != nullptr ? tb::GetControlValue(bar) : 0;
}

bool IsPictKind(WinKind kind) { return kind == 30 || kind == 31; }

}  // namespace

// Gives the picture's rectangle as it lies in the scrolled window; 3D windows get it unshifted.
// With the bars at 40 across and 10 down, a left edge of 0 becomes -40 and a top of 0 becomes -10.
// For other windows the result is an empty rectangle.
void GetPictScrollRect(tb::WindowPtr window, tb::Rect* out) {
  if (out == nullptr) return;
  *out = tb::Rect{};
  if (window == nullptr || !Is3DOrPictWin(window)) return;
  tb::Rect view{};
  GetPictWinRects(window, &view, out);
  if (IsPictKind(GetWinKind(window)))
    tb::OffsetRect(out, static_cast<int16_t>(-BarValue(window, kHorzBarSlot)),
                   static_cast<int16_t>(-BarValue(window, kVertBarSlot)));
}

// The reverse of the shift above: the bar values are added, so a left edge of -40 with the bar at
// 40 is 0 again. Windows other than pictures and previews leave the rectangle as it is.
void OffsetByPictScroll(tb::WindowPtr window, tb::Rect* rect) {
  if (window == nullptr || rect == nullptr || !IsPictKind(GetWinKind(window))) return;
  tb::OffsetRect(rect, BarValue(window, kHorzBarSlot), BarValue(window, kVertBarSlot));
}

void GetPictWinTitle(WinKind kind, tb::WindowPtr window, char* out, int32_t room) {
  if (out == nullptr || room <= 0) return;
  out[0] = '\0';
  if (window == nullptr) return;
  char name[32] = {};
  char ttl[32] = {};
  GetWinFileName(window, name, ttl);
  // A picture window with a document record gets a title built with the next free window number,
  // not the title it shows now.
  if (kind == 30 && GetWinRec(window) != nullptr && GetWinRec(window)->docRec != nullptr) {
    MakeWinTitle(30, NextWinNumber(30), ttl, out, room);
    return;
  }
  unsigned char p[256] = {};
  tb::GetWTitle(window, p);
  // The window title is a Pascal string: its first byte is the length, and the characters follow
  // without a closing zero.
  std::snprintf(out, static_cast<size_t>(room), "%.*s", p[0], reinterpret_cast<const char*>(p + 1));
}

// Adds the given extension, or the one of the file kind, to a name in a buffer of at least 32
// bytes. A name that already contains it anywhere stays as it is.
void AppendKindExt(char* name, int16_t fileKind, const char* text) {
  if (name == nullptr) return;
  char ext[64] = {};
  if (text != nullptr && text[0] != '\0') {
    std::snprintf(ext, sizeof ext, "%s", text);
  } else if (!GetFileKindExt(fileKind, ext)) {
    return;
  }
  if (ext[0] == '\0' || std::strstr(name, ext) != nullptr) return;
  const size_t extLen = std::strlen(ext);
  if (extLen > 31) return;
  size_t nameLen = std::strlen(name);
  // The name gives way to the extension: 30 characters with an extension of 4 are cut to 27, which
  // makes 31 together.
  if (nameLen + extLen > 31) nameLen = 31 - extLen;
  // One byte more is copied so that the closing zero comes along.
  std::memcpy(name + nameLen, ext, extLen + 1);
}

// Only the kept state is cleared; windows that are open stay open.
void ResetModelWindows() {
  gHooks = kNeutralHooks;
  gLastPictWin = nullptr;
  gPictReuse = false;
  gPendingPictTitle[0] = '\0';
}
