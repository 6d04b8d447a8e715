/*
 * Answers the emulation layer's questions about files, windows, dialog items and quitting, through
 * callbacks that RegisterApplInterface hands over in one call. Many answers depend on the window's
 * kind, so a new kind has to be considered in each callback that lists kinds. Callbacks that
 * switch the drawing port put the earlier one back. Work after a resize that belongs to other
 * modules reaches them through the hooks of SetWindowResizedHooks.
 */
#include "shell/appl_interface.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/file_layer.h"
#include "base/startup_services.h"
#include "platform/emulation/dialog_extras.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/ui_settings.h"
#include "platform/emulation/prog_registry.h"
#include "platform/emulation/startup.h"
#include "platform/emulation/window_limits.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/system_info.h"
#include "shell/apple_event_handlers.h"
#include "shell/main_loop.h"
#include "shell/menu_help.h"
#include "windows/open_windows.h"
#include "database/plan_db.h"
#include "windows/view_contexts.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

constexpr int16_t kDialogHelpList1 = 5051;
constexpr int16_t kDialogHelpList2 = 5050;
constexpr tb::OSType kSymbolCreator = tb::FourCC("ESYM");
constexpr int32_t kSymbolHeaderSize = 64;
constexpr int32_t kSymbolTypeOffset = 44;
constexpr int16_t kFirstKindTried = 4;
constexpr int16_t kLastKindTried = 75;
constexpr int16_t kSizeBoxSide = 14;

// The loop stops where the shorter text ends, and the last comparison then holds only if both
// ended: ".pl" and ".pln" differ.
bool EqualNoCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    // The casts are needed because tolower is undefined for negative values other than EOF, which
    // a signed char above 127 would give.
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

// The extension of a path (from its last dot, within its last name); "" when it has none.
const char* PathExtension(const char* path) {
  // The search for the dot starts after the last separator; otherwise "C:\plans.old\house" would
  // yield ".old\house" instead of no extension.
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr ? dot : "";
}

// The type at byte 44 of a symbol file's 64-byte header; 0 when the header cannot be read whole.
tb::OSType SymbolFileType(const char* fullPath) {
  tb::FSSpec spec{};
  if (!emu::InsertFile(fullPath, &spec.vRefNum, &spec.parID, spec.name)) return 0;
  int16_t refNum = 0;
  if (tb::FSpOpenDF(&spec, tb::fsRdPerm, &refNum) != tb::noErr) return 0;
  unsigned char header[kSymbolHeaderSize] = {};
  int32_t count = kSymbolHeaderSize;
  const tb::OSErr err = tb::FSRead(refNum, &count, header);
  // Closed before the result is tested, so a failed or short read does not leave the file open.
  tb::FSClose(refNum);
  if (err != tb::noErr || count != kSymbolHeaderSize) return 0;
  tb::OSType type = 0;
  // Copies bytes 44 to 47 as they lie, without swapping their order; memcpy also avoids an
  // unaligned read.
  std::memcpy(&type, header + kSymbolTypeOffset, sizeof type);
  return type;
}

// The window decides when there is one; otherwise the kind is the first two bytes of the handle.
// With neither, or with a handle that is too small, the kind is 0.
int16_t KindOfWindow(tb::WindowPtr window, tb::Handle kindHandle) {
  if (window != nullptr) return GetWinKind(window);
  if (kindHandle != nullptr && *kindHandle != nullptr && tb::GetHandleSize(kindHandle) >= 2) {
    int16_t kind = 0;
    std::memcpy(&kind, *kindHandle, sizeof kind);
    return kind;
  }
  return 0;
}

// The frame's size around a content area of width x height: the window's structure less its content.
w32::POINT FrameSize(tb::WindowPtr window, int32_t width, int32_t height) {
  // A window pointer can be read as a WindowRecord because the record begins with the window's
  // port.
  const auto* peek = reinterpret_cast<const tb::WindowRecord*>(window);
  int32_t extraW = 0, extraH = 0;
  if (peek->strucRgn != nullptr && peek->contRgn != nullptr) {
    const tb::Rect s = (*peek->strucRgn)->rgnBBox;
    const tb::Rect c = (*peek->contRgn)->rgnBBox;
    // A structure of 408 by 330 around a content of 400 by 300 adds 8 and 30, so a content of 200
    // by 100 needs a frame of 208 by 130. Without the regions nothing is added.
    extraW = (s.right - s.left) - (c.right - c.left);
    extraH = (s.bottom - s.top) - (c.bottom - c.top);
  }
  return w32::POINT{width + extraW, height + extraH};
}

// Only four zeros mean that GetWinSizeLimits gave no limits; this is narrower than the toolbox's
// empty rectangle.
bool EmptyLimits(const tb::Rect& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }

}  // namespace

void RegisterApplInterface() {
  emu::SetApplicationInterface(GetFileTypeCallBack, DlgFontScaleCallBack, WinIconIdCallBack, DrawUserItemCallBack,
                               QuitRequestCallBack, IsDocWindowCallBack, UpdateWindowCallBack, WindowResizedCallBack,
                               MinMaxSizeCallBack, FixedSizeCallBack, NoticeCallBack, MenuHelpStrCallBack,
                               RegisterProgCallBack);
  emu::SetContextHelpIDs(kDialogHelpList1, kDialogHelpList2);
}

int32_t GetFileTypeCallBack(const char* fullPath, tb::OSType* fileType, tb::OSType* creator) {
  if (fullPath == nullptr || fileType == nullptr || creator == nullptr) return 0;
  const char* ext = PathExtension(fullPath);
  // Symbol files are told by their extension alone: the answer is 1 even when the header cannot be
  // read, with a type of 0.
  if (EqualNoCase(ext, ".esm")) {
    *creator = kSymbolCreator;
    *fileType = SymbolFileType(fullPath);
    return 1;
  }
  // Kinds are tried in ascending order and the first with the same extension wins. The outputs are
  // written on every pass, so after a return of 0 they hold the values of the last kind tried and
  // mean nothing.
  for (int16_t kind = kFirstKindTried; kind <= kLastKindTried; ++kind) {
    int32_t kindCreator = 0, kindType = 0;
    char kindExt[16] = {};
    GetFileKindInfo(kind, nullptr, nullptr, &kindCreator, &kindType, kindExt);
    *fileType = static_cast<tb::OSType>(kindType);
    *creator = static_cast<tb::OSType>(kindCreator);
    // Without the test for an empty extension, a file that has none would match the first kind
    // that has none.
    if (kindExt[0] != '\0' && EqualNoCase(kindExt, ext)) return 1;
  }
  return 0;
}

int32_t DlgFontScaleCallBack(const w32::TEXTMETRICA* metrics) {
  if (metrics == nullptr) return 0;
  // The low word holds the horizontal base unit.
  const int32_t baseX = w32::GetDialogBaseUnits() & 0xFFFF;
  if (baseX <= 0) return 4;
  // An average width equal to the base unit gives 4. With a base of 8, a width of 10 gives 5, and
  // a width of 20 gives 10, which is held to 8.
  int32_t scale = emu::DoubleToLong(4.0 * metrics->tmAveCharWidth / baseX);
  if (scale > 8) scale = 8;
  if (scale < 4) {
    tb::GrafPtr port = nullptr;
    tb::GetPort(&port);
    const int16_t kind = port != nullptr ? GetWinKind(port) : 0;
    // Scales below 4 are kept only while the current port is a window of kind 44 to 48: a width of
    // 6 on a base of 8 stays 3 there and becomes 4 elsewhere.
    if (kind < 44 || kind > 48) scale = 4;
  }
  return scale;
}

// Where the flag matters, the id for a zero flag is the other id plus 9, as in 305 and 314. Kinds
// not listed, including 0 for no window, get 1.
int16_t WinIconIdCallBack(tb::WindowPtr window, tb::Handle kindHandle, uint8_t flag) {
  const int16_t kind = KindOfWindow(window, kindHandle);
  const bool first = flag != 0;
  switch (kind) {
    case 20: case 21: case 22: case 24: return 129;
    case 23: return first ? 307 : 316;
    case 27: case 28: return first ? 305 : 314;
    case 30: case 31: return first ? 303 : 312;
    case 35: return 300;
    case 36: return first ? 302 : 311;
    case 37: case 38: return first ? 306 : 315;
    case 39: case 40: case 41: case 43: case 44: case 45: case 46: case 47: case 48: case 49:
      return first ? 301 : 310;
    case 42: return first ? 304 : 313;
    case 50: return 133;
    case 52: return 134;
    case 53: return 137;
    case 54: return 136;
    case 55: return 135;
    case 56: return 176;
    default: return 1;
  }
}

// Returns 0 only for a picture it does not handle; 1 means handled, even if nothing was drawn.
// With draw at 0 a separator may still be resized.
int32_t DrawUserItemCallBack(int16_t pictureId, w32::HWND itemWindow, uint8_t draw) {
  switch (pictureId) {
    case 250: case 511: case 512: case 513: case 757: case 5101: case 5111:
      break;
    default:
      return 0;
  }
  if (itemWindow == nullptr) return 1;
  w32::HWND item = itemWindow;
  w32::RECT client{};
  w32::GetClientRect(item, &client);
  const bool horizontal = pictureId == 511 || pictureId == 512 || pictureId == 757 || pictureId == 5111;
  if (emu::IsNewShell()) {
    // Separator lines take the height (or width) of the system's edge.
    const int edgeH = w32::GetSystemMetrics(w32::SM_CYEDGE), edgeW = w32::GetSystemMetrics(w32::SM_CXEDGE);
    // The window is resized only when its size differs, and client is corrected by hand because
    // the drawing rectangle below is built from it. Pictures 250 and 5101 are frames and keep
    // their size.
    if (horizontal && client.bottom != edgeH) {
      w32::SetWindowPos(item, nullptr, 0, 0, client.right, edgeH, w32::SWP_NOMOVE | w32::SWP_NOZORDER | w32::SWP_NOACTIVATE);
      client.bottom = edgeH;
    } else if (pictureId == 513 && client.right != edgeW) {
      w32::SetWindowPos(item, nullptr, 0, 0, edgeW, client.bottom, w32::SWP_NOMOVE | w32::SWP_NOZORDER | w32::SWP_NOACTIVATE);
      client.right = edgeW;
    }
  }
  tb::WindowPtr parent = w32::GetHWNDWindow(w32::GetParent(item));
  if (draw == 0 || parent == nullptr) return 1;
  // The item's rectangle in the parent's local coordinates.
  w32::RECT screen{};
  w32::GetWindowRect(item, &screen);
  tb::GrafPtr save = nullptr;
  tb::GetPort(&save);
  // GlobalToLocal converts for the current port, so the parent must be set first.
  tb::SetPort(parent);
  tb::Point topLeft{static_cast<int16_t>(screen.top), static_cast<int16_t>(screen.left)};
  tb::GlobalToLocal(&topLeft);
  w32::RECT r{topLeft.h, topLeft.v, topLeft.h + client.right, topLeft.v + client.bottom};
  // The clip is narrowed for 5101 alone; the ClipRect near the end opens it to the whole port
  // again.
  if (pictureId == 5101) emu::ExcludeSTEXTFromClip(reinterpret_cast<tb::DialogPtr>(parent));
  if (emu::IsNewShell()) {
    const w32::UINT sides = horizontal ? w32::BF_TOP : (pictureId == 513 ? w32::BF_LEFT : w32::BF_RECT);
    w32::DrawEdge(w32::GetPortContext(parent, 0), &r, w32::EDGE_ETCHED, sides);
  } else {
    const tb::Rect q{static_cast<int16_t>(r.top), static_cast<int16_t>(r.left), static_cast<int16_t>(r.bottom),
                     static_cast<int16_t>(r.right)};
    const bool gray = pictureId == 757 || pictureId == 5101 || pictureId == 5111;
    tb::PenState pen{};
    // The pen is saved because the gray pattern would otherwise stay in the parent's port for
    // later drawing.
    tb::GetPenState(&pen);
    tb::PenNormal();
    if (gray) tb::PenPat(&tb::qd.gray);
    auto line = [](int h1, int v1, int h2, int v2) {
      tb::MoveTo(static_cast<int16_t>(h1), static_cast<int16_t>(v1));
      tb::LineTo(static_cast<int16_t>(h2), static_cast<int16_t>(v2));
    };
    switch (pictureId) {
      case 250: case 5101: tb::FrameRect(&q); break;
      // LineTo also draws its end point, so right - 1 is the last column inside the item. The two
      // lines leave one row free between them: top 10 gives rows 10 and 12.
      case 511: line(q.left, q.top, q.right - 1, q.top); line(q.left, q.top + 2, q.right - 1, q.top + 2); break;
      case 512: line(q.left, q.top, q.right - 1, q.top); break;
      case 513: line(q.left, q.top, q.left, q.bottom - 1); line(q.left + 2, q.top, q.left + 2, q.bottom - 1); break;
      default: tb::PaintRect(&q); break;
    }
    tb::SetPenState(&pen);
  }
  if (pictureId == 5101) tb::ClipRect(&parent->portRect);
  tb::SetPort(save);
  return 1;
}

int32_t QuitRequestCallBack() {
  tb::WindowPtr front = tb::FrontWindow();
  // The quit is refused while an emulated dialog is in front, before the handler can begin
  // anything.
  if (front != nullptr && emu::IsEMUDIALOGClass(w32::GetWindowHWND(front))) return 0;
  tb::AppleEvent empty{tb::typeNull, nullptr};
  tb::AppleEvent reply{tb::typeNull, nullptr};
  // Runs the same handler as a quit Apple event. Whether the program will really end is then read
  // from the main loop's leave flag.
  AEQuitAppHandler(&empty, &reply, 0);
  return LeaveLoopSet() ? 1 : 0;
}

int32_t IsDocWindowCallBack(tb::WindowPtr window) {
  if (window == nullptr) return 0;
  switch (GetWinKind(window)) {
    case 14: case 20: case 21: case 22: case 23: case 24: case 27: case 28: case 30: case 31:
      return 1;
    default:
      return 0;
  }
}

void UpdateWindowCallBack(tb::WindowPtr window) {
  if (window != nullptr) UpdateWin(window, 1);
}

namespace {
WindowResizedHooks gResized;
}  // namespace

// Replaces the whole set, so a hook left null in the new one is no longer called.
void SetWindowResizedHooks(const WindowResizedHooks& hooks) { gResized = hooks; }

void WindowResizedCallBack(tb::WindowPtr window) {
  if (window == nullptr) return;
  tb::GrafPtr save = nullptr;
  tb::GetPort(&save);
  tb::SetPort(window);
  // The layer sizes a window's port with its frame, so the port rectangle is the client rectangle.
  const tb::Rect old = window->portRect;
  // The clip is opened to the new port rectangle, or drawing in a window that grew would still be
  // cut at the old edges.
  tb::ClipRect(&window->portRect);
  const int16_t kind = GetWinKind(window);
  if (kind == 10) {
    if (gResized.palette != nullptr) gResized.palette(window);
  } else if (kind == 14) {
    if (gResized.storedViews != nullptr) gResized.storedViews(window);
  } else if ((kind >= 20 && kind <= 24) || kind == 30 || kind == 31 || (kind >= 35 && kind <= 49)) {
    // The size box is the 14-pixel square in the lower right corner: a port ending at 400 across
    // and 300 down gives left 386 and top 286.
    const tb::Rect box{static_cast<int16_t>(old.bottom - kSizeBoxSide), static_cast<int16_t>(old.right - kSizeBoxSide),
                       old.bottom, old.right};
    tb::InvalRect(&box);
    tb::EraseRect(&box);
    // The bars and bottom controls laid out along the new edges (a full-window drag of the grow box
    // leaves this to the system's notice).
    if (gResized.bars != nullptr) gResized.bars(window, GetWinClass(kind));
  } else if (kind == 50) {
    LayoutEditorWin(window);
  }
  tb::SetPort(save);
}

void MinMaxSizeCallBack(tb::WindowPtr window, w32::MINMAXINFO* info) {
  if (window == nullptr || info == nullptr) return;
  tb::Rect limits = emu::minMaxRect;
  // Limits set in the layer's minMaxRect come first and apply to a window of any kind. Only
  // without them are the four kinds below asked for their own; other windows leave info untouched.
  if (limits.top == 0 && limits.left == 0) {
    const int16_t kind = GetWinKind(window);
    if (kind != 14 && kind != 30 && kind != 31 && kind != 50) return;
    GetWinSizeLimits(kind, window, &limits);
    if (EmptyLimits(limits)) return;
  }
  info->ptMinTrackSize = FrameSize(window, limits.left, limits.top);
  // Left and top hold the smallest content size, right and bottom the largest plus one: a right of
  // 801 allows 800 pixels, before the frame is added.
  info->ptMaxTrackSize = FrameSize(window, limits.right - 1, limits.bottom - 1);
  // A maximized window must not exceed the largest size that dragging allows.
  info->ptMaxSize.x = std::min(info->ptMaxSize.x, info->ptMaxTrackSize.x);
  info->ptMaxSize.y = std::min(info->ptMaxSize.y, info->ptMaxTrackSize.y);
}

int32_t FixedSizeCallBack(tb::WindowPtr window, int32_t* width, int32_t* height) {
  if (window == nullptr || width == nullptr || height == nullptr) return 0;
  const int16_t kind = GetWinKind(window);
  if (kind != 30 && kind != 31) return 0;
  tb::Rect limits{};
  GetWinSizeLimits(kind, window, &limits);
  if (EmptyLimits(limits)) return 0;
  // The fixed size is the upper limit, worked out as in MinMaxSizeCallBack. On a return of 0 width
  // and height are left as they were.
  const w32::POINT size = FrameSize(window, limits.right - 1, limits.bottom - 1);
  *width = size.x;
  *height = size.y;
  return 1;
}

// Notices need no action, but the registration takes a callback in this position.
void NoticeCallBack(int16_t, int32_t) {}

void RegisterProgCallBack(uint8_t registerFlag) {
  if (registerFlag != 0) {
    RegisterProgSounds(true, 1);
  } else {
    RegisterProgSounds(false, 1);
    // Unregistering also deletes the program's key; registering makes only the sound call.
    emu::DeleteProgKey();
  }
}
