// Choosing and running the screen's backend: an SDL2 window showing the framebuffer when a display is
// there (DISPLAY or WAYLAND_DISPLAY set and SDL starts), the headless backend otherwise.
#pragma once

#include <string>

#include "platform/toolbox/types.h"

namespace tb {

struct Cursor;

enum class DisplayKind : uint8_t { none, headless, sdl };

// Starts the screen at width x height with the backend the environment allows.
DisplayKind StartDisplay(int16_t width, int16_t height);
void StopDisplay();
DisplayKind GetDisplayKind();

// The SDL backend alone; false (and nothing started) when SDL cannot open a window.
bool StartSDLDisplay(int16_t width, int16_t height);
void StopSDLDisplay();
// Shows the framebuffer now (the pump also does it every few ticks).
void PresentDisplay();

// The host clipboard, as UTF-8 text: the desktop's clipboard while the SDL backend runs, otherwise
// the headless backend's string. The mark changes whenever the clipboard's content changes, by this
// program or another, so that a reader can tell that someone else put something there.
bool SetHostClipboardText(const std::string& utf8);
bool GetHostClipboardText(std::string* utf8);  // false when the clipboard holds no text
uint32_t GetHostClipboardMark();
// The SDL backend's part of the above. Zero bytes go to the desktop as blanks (its clipboard text
// ends at a zero byte).
bool SetSDLClipboardText(const std::string& utf8);
bool GetSDLClipboardText(std::string* utf8);
uint32_t GetSDLClipboardMark();

// The host window's close (its close box, the window system's quit): the backend calls the
// procedure from its input pump; nullptr: closing does nothing.
using HostCloseProc = void (*)();
void SetHostCloseProc(HostCloseProc proc);
void HostCloseRequested();

// The host window gained (the program comes to the front) or lost the input focus: a resume or a
// suspend event (osEvt, suspend/resume message) is posted, as the backend's input pump sees it.
void HostFocusChanged(bool gained);

// The cursor the screen shows: the 16 x 16 data, mask and hot spot, and whether it is visible. The
// Cursor calls tell the running backend of every change; SDL shows it, headless keeps it.
void ShowDisplayCursor(const Cursor& cursor, bool visible);
void ShowSDLCursor(const Cursor& cursor, bool visible);

// Brings the host window to the front: restored when it is minimised, shown otherwise, then raised
// above the desktop's other windows (a partner program hands the user back to the program).
void RaiseHostWindow();
void RaiseSDLWindow();

}  // namespace tb
