// The current window of a kind, for tests of code that follows the current window (menus, the event
// loop's input states, the tools). A rig keeps one such window at a time; Use replaces it.
//
// With the Window Manager running (a screen and InitWindows), the window is a visible window of its
// own, brought to the front; otherwise it is an offscreen port entered in the window list. Kinds 3
// and above are listed, and document kinds (16 and above) are made the current window as activation
// makes them; kind 1 is a dialog and kind 2 a window outside the list. Windows that are not documents
// (palettes, dialogs) lie in front and leave the current window as it is.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

class CurWinRig {
 public:
  CurWinRig() = default;
  ~CurWinRig() { Drop(); }
  CurWinRig(const CurWinRig&) = delete;
  CurWinRig& operator=(const CurWinRig&) = delete;

  // A window of the kind (0: none) in place of the one before; frontWindow asks for a window of the
  // Window Manager.
  tb::GrafPtr Use(int16_t kind, bool frontWindow = true, tb::Rect bounds = tb::Rect{60, 60, 260, 360});
  // A port the caller keeps (an offscreen world a test reads pixels from) entered as the window of
  // the kind, as Use enters its own; Drop takes it out of the list and leaves it to the caller.
  tb::GrafPtr Adopt(int16_t kind, tb::GrafPtr port);
  tb::GrafPtr Window() const { return window_; }
  // Takes the window away (the current window becomes nil when it was the current one).
  void Drop();

 private:
  tb::GrafPtr window_ = nullptr;
  bool managed_ = false;
  bool adopted_ = false;
};
