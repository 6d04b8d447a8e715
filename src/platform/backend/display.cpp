/*
 * Picks the screen's backend and passes clipboard, cursor and window calls on to it. gKind, set by
 * StartDisplay and cleared by StopDisplay, decides the route for the clipboard and for raising the
 * window; without SDL, even before a start, these go to the headless functions. Close requests and
 * focus changes travel the other way, from the backend to the program.
 */
#include "platform/backend/display.h"

#include <cstdlib>

#include "platform/backend/headless.h"

namespace tb {
namespace {

DisplayKind gKind = DisplayKind::none;
HostCloseProc gCloseProc = nullptr;

bool DisplayThere() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

}  // namespace

// A running backend is stopped first, so a restart is allowed; the result is none when neither
// backend starts.
DisplayKind StartDisplay(int16_t width, int16_t height) {
  StopDisplay();
  if (DisplayThere() && StartSDLDisplay(width, height)) {
    gKind = DisplayKind::sdl;
  } else if (StartHeadless(width, height)) {
    gKind = DisplayKind::headless;
  }
  return gKind;
}

void StopDisplay() {
  if (gKind == DisplayKind::sdl) StopSDLDisplay();
  if (gKind == DisplayKind::headless) StopHeadless();
  gKind = DisplayKind::none;
}

DisplayKind GetDisplayKind() { return gKind; }

bool SetHostClipboardText(const std::string& utf8) {
  if (gKind == DisplayKind::sdl) return SetSDLClipboardText(utf8);
  SetHeadlessClipboardText(utf8);
  return true;
}

bool GetHostClipboardText(std::string* utf8) {
  if (gKind == DisplayKind::sdl) return GetSDLClipboardText(utf8);
  return GetHeadlessClipboardText(utf8);
}

uint32_t GetHostClipboardMark() {
  return gKind == DisplayKind::sdl ? GetSDLClipboardMark() : GetHeadlessClipboardMark();
}

void SetHostCloseProc(HostCloseProc proc) { gCloseProc = proc; }

void HostCloseRequested() {
  if (gCloseProc != nullptr) gCloseProc();
}

void HostFocusChanged(bool gained) {
  // The high byte 1 marks suspend/resume and bit 0 means resume: 0x01000001 on gaining focus,
  // 0x01000000 on losing it.
  constexpr uint32_t kSuspendResumeMessage = 0x01000000;
  PostEvent(osEvt, kSuspendResumeMessage | (gained ? 1u : 0u));
}

void RaiseHostWindow() {
  if (gKind == DisplayKind::sdl) {
    RaiseSDLWindow();
  } else {
    RaiseHeadlessWindow();
  }
}

void ShowDisplayCursor(const Cursor& cursor, bool visible) {
  ShowSDLCursor(cursor, visible);  // nothing without an SDL window
  if (IsHeadlessRunning()) SetHeadlessCursor(cursor, visible);
}

}  // namespace tb
