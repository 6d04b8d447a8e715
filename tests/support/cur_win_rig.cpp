/*
 * Keeps at most one window or port at a time and undoes its entry in the window list and as the
 * current window. Use creates one, Adopt borrows the caller's, and both call Drop first; managed_
 * and adopted_ record how Drop must let it go.
 */
#include "cur_win_rig.h"

#include "platform/toolbox/gworld.h"
#include "platform/toolbox/windows.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

tb::GrafPtr CurWinRig::Use(int16_t kind, bool frontWindow, tb::Rect bounds) {
  Drop();
  if (kind == 0) {
    SetCurWin(nullptr);
    return nullptr;
  }
  if (frontWindow) {
    window_ = tb::NewCWindow(nullptr, &bounds, reinterpret_cast<const unsigned char*>("\0"), tb::kTrue, tb::documentProc,
                             tb::kFrontmost, tb::kFalse, 0);
    managed_ = window_ != nullptr;
    if (window_ != nullptr && kind == 1) reinterpret_cast<tb::WindowPeek>(window_)->windowKind = tb::dialogKind;
  } else {
    tb::GWorldPtr world = nullptr;
    // The offscreen world starts at 0, 0, in the order top, left, bottom, right: the default
    // bounds 60, 60, 260, 360 give 200 high by 300 wide.
    const tb::Rect local{0, 0, static_cast<int16_t>(bounds.bottom - bounds.top), static_cast<int16_t>(bounds.right - bounds.left)};
    if (tb::NewGWorld(&world, 32, &local, nullptr, nullptr, 0) == tb::noErr) window_ = reinterpret_cast<tb::GrafPtr>(world);
  }
  if (window_ == nullptr) return nullptr;
  if (kind >= 3) AddToWinList(window_, kind, 0, GetWinClass(kind), tb::kFrontmost);
  if (kind >= 16) SetCurWin(window_);
  return window_;
}

tb::GrafPtr CurWinRig::Adopt(int16_t kind, tb::GrafPtr port) {
  // The window before goes even when the arguments are then refused.
  Drop();
  if (port == nullptr || kind < 3) return nullptr;
  window_ = port;
  adopted_ = true;
  AddToWinList(window_, kind, 0, GetWinClass(kind), tb::kFrontmost);
  if (kind >= 16) SetCurWin(window_);
  return window_;
}

void CurWinRig::Drop() {
  if (window_ == nullptr) return;
  // The list entry goes first, while the port still exists.
  RemoveFromWinList(window_);
  if (CurWin() == window_) SetCurWin(nullptr);
  if (adopted_) {
    adopted_ = false;
  } else if (managed_) {
    tb::DisposeWindow(window_);
  } else {
    tb::DisposeGWorld(reinterpret_cast<tb::GWorldPtr>(window_));
  }
  window_ = nullptr;
  managed_ = false;
}
