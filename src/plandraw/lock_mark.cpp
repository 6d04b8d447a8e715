#include "plandraw/lock_mark.h"

#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/window_list.h"

namespace {

struct LockMarkScreen {
  tb::GrafPtr window = nullptr;  // where the mark is (or was, before an erase)
  tb::Point at{};                // the pixel it is centred on
  bool shown = false;            // inverted on the screen now
  bool erased = false;           // shown until a drawing erased it; RestoreLockMark brings it back
};

LockMarkScreen gLockMark;

// A window still in the window list (a closed one is not drawn into).
bool LockMarkWindowLive(tb::GrafPtr window) { return window != nullptr && GetWinListIndex(window) >= 0; }

void InvertLockMarkAt(tb::GrafPtr window, tb::Point at) {
  if (!LockMarkWindowLive(window)) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(window);
  const tb::Rect r{static_cast<int16_t>(at.v - 1), static_cast<int16_t>(at.h - 1), static_cast<int16_t>(at.v + 1),
                   static_cast<int16_t>(at.h + 1)};
  emu::MInvertRect(&r);
  tb::SetPort(saved);
}

}  // namespace

void ShowLockMark(tb::GrafPtr window, tb::Point at) {
  if (window == nullptr) return HideLockMark();
  if (gLockMark.shown && gLockMark.window == window && gLockMark.at.h == at.h && gLockMark.at.v == at.v) return;
  HideLockMark();
  InvertLockMarkAt(window, at);
  gLockMark = LockMarkScreen{window, at, true, false};
}

void HideLockMark() {
  if (gLockMark.shown) InvertLockMarkAt(gLockMark.window, gLockMark.at);
  gLockMark = LockMarkScreen{};
}

bool LockMarkShown() { return gLockMark.shown; }
tb::Point LockMarkPlace() { return gLockMark.at; }

void LockMarkErased(tb::GrafPtr window) {
  if (!gLockMark.shown || window != gLockMark.window) return;
  gLockMark.shown = false;
  gLockMark.erased = true;
}

void RestoreLockMark(tb::GrafPtr window) {
  if (!gLockMark.erased || window != gLockMark.window) return;
  InvertLockMarkAt(window, gLockMark.at);
  gLockMark.shown = true;
  gLockMark.erased = false;
}

void ResetLockMark() { gLockMark = LockMarkScreen{}; }
