// The SDL2 backend: a window showing the framebuffer; its mouse and keys become Toolbox input.
#include "platform/backend/display.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#ifdef MX_HAVE_SDL2
#include <SDL.h>
#endif

#include "platform/backend/framebuffer.h"
#include "platform/backend/pc_keys.h"
#include "platform/toolbox/cursors.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"

namespace tb {

#ifdef MX_HAVE_SDL2
namespace {

SDL_Window* gWindow = nullptr;
SDL_Renderer* gRenderer = nullptr;
SDL_Texture* gTexture = nullptr;
SDL_Texture* gBarTexture = nullptr;  // the menu bar strip shown above the screen

SDL_Cursor* gCursor = nullptr;
uint32_t gLastPresent = 0;

// The PC key of each SDL scancode the program knows (platform/backend/pc_keys.h gives their codes).
PCKey PCKeyOf(SDL_Scancode s) {
  static const struct {
    SDL_Scancode scan;
    PCKey key;
  } kKeys[] = {
      {SDL_SCANCODE_A, PCKey::a}, {SDL_SCANCODE_B, PCKey::b}, {SDL_SCANCODE_C, PCKey::c}, {SDL_SCANCODE_D, PCKey::d},
      {SDL_SCANCODE_E, PCKey::e}, {SDL_SCANCODE_F, PCKey::f}, {SDL_SCANCODE_G, PCKey::g}, {SDL_SCANCODE_H, PCKey::h},
      {SDL_SCANCODE_I, PCKey::i}, {SDL_SCANCODE_J, PCKey::j}, {SDL_SCANCODE_K, PCKey::k}, {SDL_SCANCODE_L, PCKey::l},
      {SDL_SCANCODE_M, PCKey::m}, {SDL_SCANCODE_N, PCKey::n}, {SDL_SCANCODE_O, PCKey::o}, {SDL_SCANCODE_P, PCKey::p},
      {SDL_SCANCODE_Q, PCKey::q}, {SDL_SCANCODE_R, PCKey::r}, {SDL_SCANCODE_S, PCKey::s}, {SDL_SCANCODE_T, PCKey::t},
      {SDL_SCANCODE_U, PCKey::u}, {SDL_SCANCODE_V, PCKey::v}, {SDL_SCANCODE_W, PCKey::w}, {SDL_SCANCODE_X, PCKey::x},
      {SDL_SCANCODE_Y, PCKey::y}, {SDL_SCANCODE_Z, PCKey::z},
      {SDL_SCANCODE_0, PCKey::d0}, {SDL_SCANCODE_1, PCKey::d1}, {SDL_SCANCODE_2, PCKey::d2}, {SDL_SCANCODE_3, PCKey::d3},
      {SDL_SCANCODE_4, PCKey::d4}, {SDL_SCANCODE_5, PCKey::d5}, {SDL_SCANCODE_6, PCKey::d6}, {SDL_SCANCODE_7, PCKey::d7},
      {SDL_SCANCODE_8, PCKey::d8}, {SDL_SCANCODE_9, PCKey::d9},
      {SDL_SCANCODE_RETURN, PCKey::enter}, {SDL_SCANCODE_TAB, PCKey::tab}, {SDL_SCANCODE_SPACE, PCKey::space},
      {SDL_SCANCODE_BACKSPACE, PCKey::backspace}, {SDL_SCANCODE_ESCAPE, PCKey::escape},
      {SDL_SCANCODE_DELETE, PCKey::forwardDelete}, {SDL_SCANCODE_KP_ENTER, PCKey::keypadEnter},
      {SDL_SCANCODE_LEFT, PCKey::left}, {SDL_SCANCODE_RIGHT, PCKey::right}, {SDL_SCANCODE_DOWN, PCKey::down},
      {SDL_SCANCODE_UP, PCKey::up}, {SDL_SCANCODE_HOME, PCKey::home}, {SDL_SCANCODE_END, PCKey::end},
      {SDL_SCANCODE_PAGEUP, PCKey::pageUp}, {SDL_SCANCODE_PAGEDOWN, PCKey::pageDown},
      {SDL_SCANCODE_MINUS, PCKey::minus}, {SDL_SCANCODE_EQUALS, PCKey::equals},
      {SDL_SCANCODE_LEFTBRACKET, PCKey::leftBracket}, {SDL_SCANCODE_RIGHTBRACKET, PCKey::rightBracket},
      {SDL_SCANCODE_BACKSLASH, PCKey::backslash}, {SDL_SCANCODE_SEMICOLON, PCKey::semicolon},
      {SDL_SCANCODE_APOSTROPHE, PCKey::quote}, {SDL_SCANCODE_GRAVE, PCKey::grave}, {SDL_SCANCODE_COMMA, PCKey::comma},
      {SDL_SCANCODE_PERIOD, PCKey::period}, {SDL_SCANCODE_SLASH, PCKey::slash},
      {SDL_SCANCODE_LCTRL, PCKey::leftCtrl}, {SDL_SCANCODE_RCTRL, PCKey::rightCtrl},
      {SDL_SCANCODE_LALT, PCKey::leftAlt}, {SDL_SCANCODE_RALT, PCKey::rightAlt},
      {SDL_SCANCODE_LSHIFT, PCKey::leftShift}, {SDL_SCANCODE_RSHIFT, PCKey::rightShift},
      {SDL_SCANCODE_LGUI, PCKey::leftSuper}, {SDL_SCANCODE_RGUI, PCKey::rightSuper},
      {SDL_SCANCODE_CAPSLOCK, PCKey::capsLock}, {SDL_SCANCODE_APPLICATION, PCKey::menu},
      {SDL_SCANCODE_F1, PCKey::f1}, {SDL_SCANCODE_INSERT, PCKey::insert},
  };
  for (const auto& k : kKeys) {
    if (k.scan == s) return k.key;
  }
  return PCKey::none;
}

// The character a key types: the keyboard layout's character for printable keys (with shift, the
// upper form that key has on the standard layout), the fixed characters of the others.
uint8_t CharOf(const SDL_Keysym& k) {
  const bool shift = (k.mod & KMOD_SHIFT) != 0;
  if (k.sym >= 32 && k.sym < 127) {
    const uint8_t c = static_cast<uint8_t>(k.sym);
    const PCKey key = PCKeyOfChar(c);
    return shift && key != PCKey::none ? CharCodeOf(key, true) : c;
  }
  return CharCodeOf(PCKeyOf(k.scancode), shift);
}

// The window shows the menu bar strip on top of the screen, so its rows start at v -kMenuBarHeight.
Point PointOf(int32_t x, int32_t y) {
  auto clamp = [](int32_t v) { return static_cast<int16_t>(v < -32767 ? -32767 : (v > 32767 ? 32767 : v)); };
  return Point{clamp(y - kMenuBarHeight), clamp(x)};
}

// The pixels last shown (screen and menu bar), so that a frame with nothing new is not sent again;
// they are compared at most once a tick (gLastPresent is the tick of the last look).
std::vector<uint8_t> gShown;
bool gExposed = true;  // the window system lost the window's pixels: show them again

void PresentIfChanged() {
  PixMapHandle pm = GetScreenPixMap();
  PixMapHandle bar = GetMenuBarPixMap();
  if (pm == nullptr) return;
  const size_t screenBytes = static_cast<size_t>((*pm)->rowBytes & kRowBytesMask) * ((*pm)->bounds.bottom - (*pm)->bounds.top);
  const size_t barBytes =
      bar != nullptr ? static_cast<size_t>((*bar)->rowBytes & kRowBytesMask) * ((*bar)->bounds.bottom - (*bar)->bounds.top) : 0;
  const auto* screen = reinterpret_cast<const uint8_t*>((*pm)->baseAddr);
  const auto* barPixels = bar != nullptr ? reinterpret_cast<const uint8_t*>((*bar)->baseAddr) : nullptr;
  const bool same = !gExposed && gShown.size() == screenBytes + barBytes &&
                    std::memcmp(gShown.data(), screen, screenBytes) == 0 &&
                    (barBytes == 0 || std::memcmp(gShown.data() + screenBytes, barPixels, barBytes) == 0);
  gLastPresent = TickCount();
  if (same) return;
  gShown.resize(screenBytes + barBytes);
  std::memcpy(gShown.data(), screen, screenBytes);
  if (barBytes != 0) std::memcpy(gShown.data() + screenBytes, barPixels, barBytes);
  gExposed = false;
  PresentDisplay();
}

bool gInBackground = false;  // the window lost the input focus and has not got it back

// Takes the window system's input into the Event Manager. A press or a release of the main button
// ends the run: what follows waits for the next poll, so that a click whose press and release came
// within one frame is still seen pressed by the poll after the press (a menu or a button tracking
// with Button and StillDown would otherwise miss it) and the mouse stays where the button changed.
void SDLPump() {
  SDL_Event ev;
  bool buttonChanged = false;
  while (!buttonChanged && SDL_PollEvent(&ev) != 0) {
    switch (ev.type) {
      case SDL_MOUSEMOTION:
        SetMousePlace(PointOf(ev.motion.x, ev.motion.y));
        MouseMovedForCursor();
        NoteMouseMotion();
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_RIGHT) {
          // The secondary button: application event 1 when pressed, 2 (the context-menu click) when released.
          SetMousePlace(PointOf(ev.button.x, ev.button.y));
          PostEvent(ev.type == SDL_MOUSEBUTTONDOWN ? app1Evt : app2Evt, 0);
          break;
        }
        if (ev.button.button != SDL_BUTTON_LEFT) break;
        SetMousePlace(PointOf(ev.button.x, ev.button.y));
        SetMouseButton(ev.type == SDL_MOUSEBUTTONDOWN);
        PostEvent(ev.type == SDL_MOUSEBUTTONDOWN ? mouseDown : mouseUp, 0);
        buttonChanged = true;
        break;
      case SDL_KEYDOWN:
        if (ev.key.repeat == 0) PressKey(CharOf(ev.key.keysym), VirtualKeyCode(PCKeyOf(ev.key.keysym.scancode)));
        break;
      case SDL_KEYUP: ReleaseKey(VirtualKeyCode(PCKeyOf(ev.key.keysym.scancode))); break;
      case SDL_QUIT: HostCloseRequested(); break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) HostCloseRequested();
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) gExposed = true;
        // The program starts in front: only a focus lost earlier makes a later gain a resume.
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !gInBackground) {
          gInBackground = true;
          HostFocusChanged(false);
        }
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && gInBackground) {
          gInBackground = false;
          HostFocusChanged(true);
        }
        break;
      default: break;
    }
  }
  // About thirty frames a second while the program works.
  if (TickCount() - gLastPresent >= 2) PresentIfChanged();
}

// Rests until the window system has input or the ticks have passed; the screen is brought up to
// date first, since nothing is drawn while the program rests.
void SDLWait(uint32_t ticks) {
  if (TickCount() != gLastPresent) PresentIfChanged();
  SDL_WaitEventTimeout(nullptr, static_cast<int>(ticks * 1000 / 60) + 1);
}

}  // namespace

bool StartSDLDisplay(int16_t width, int16_t height) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  if (!StartScreen(width, height)) {
    SDL_Quit();
    return false;
  }
  gWindow = SDL_CreateWindow("Murvidax", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                             height + kMenuBarHeight, 0);
  gRenderer = gWindow != nullptr ? SDL_CreateRenderer(gWindow, -1, 0) : nullptr;
  // Each framebuffer pixel is the bytes pad, red, green, blue: read as a little-endian 32-bit value
  // that is blue, green, red, pad from the high byte down.
  gTexture = gRenderer != nullptr
                 ? SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_BGRX8888, SDL_TEXTUREACCESS_STREAMING, width, height)
                 : nullptr;
  gBarTexture = gRenderer != nullptr ? SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_BGRX8888,
                                                         SDL_TEXTUREACCESS_STREAMING, width, kMenuBarHeight)
                                      : nullptr;
  if (gTexture == nullptr || gBarTexture == nullptr) {
    StopSDLDisplay();
    return false;
  }
  SetInputPump(SDLPump);
  SetInputWait(SDLWait);
  gExposed = true;
  PresentIfChanged();
  SendCursorToDisplay();
  return true;
}

void RaiseSDLWindow() {
  if (gWindow == nullptr) return;
  if ((SDL_GetWindowFlags(gWindow) & SDL_WINDOW_MINIMIZED) != 0) {
    SDL_RestoreWindow(gWindow);
  } else {
    SDL_ShowWindow(gWindow);
  }
  SDL_RaiseWindow(gWindow);
}

void StopSDLDisplay() {
  SetInputPump(nullptr);
  SetInputWait(nullptr);
  gShown.clear();
  gShown.shrink_to_fit();
  if (gCursor != nullptr) SDL_FreeCursor(gCursor);
  gCursor = nullptr;
  if (gTexture != nullptr) SDL_DestroyTexture(gTexture);
  if (gBarTexture != nullptr) SDL_DestroyTexture(gBarTexture);
  gBarTexture = nullptr;
  if (gRenderer != nullptr) SDL_DestroyRenderer(gRenderer);
  if (gWindow != nullptr) SDL_DestroyWindow(gWindow);
  gTexture = nullptr;
  gRenderer = nullptr;
  gWindow = nullptr;
  ResetEventQueue();
  StopScreen();
  SDL_Quit();
}

void PresentDisplay() {
  PixMapHandle pm = GetScreenPixMap();
  if (gTexture == nullptr || pm == nullptr) return;
  SDL_UpdateTexture(gTexture, nullptr, (*pm)->baseAddr, (*pm)->rowBytes & kRowBytesMask);
  const SDL_Rect bar{0, 0, (*pm)->bounds.right - (*pm)->bounds.left, kMenuBarHeight};
  const SDL_Rect screen{0, kMenuBarHeight, bar.w, (*pm)->bounds.bottom - (*pm)->bounds.top};
  PixMapHandle barMap = GetMenuBarPixMap();
  if (barMap != nullptr && (*barMap)->bounds.right - (*barMap)->bounds.left == bar.w) {
    SDL_UpdateTexture(gBarTexture, nullptr, (*barMap)->baseAddr, (*barMap)->rowBytes & kRowBytesMask);
    SDL_RenderCopy(gRenderer, gBarTexture, nullptr, &bar);
  }
  SDL_RenderCopy(gRenderer, gTexture, nullptr, &screen);
  SDL_RenderPresent(gRenderer);
  gLastPresent = TickCount();
}

namespace {

// The desktop clipboard's last content as seen here; the mark moves when it differs.
std::string gSeenClipboard;
bool gSeenClipboardText = false;
uint32_t gClipboardMark = 0;

void NoteClipboard(bool hasText, const std::string& text) {
  if (hasText != gSeenClipboardText || text != gSeenClipboard) {
    gSeenClipboard = text;
    gSeenClipboardText = hasText;
    ++gClipboardMark;
  }
}

}  // namespace

bool SetSDLClipboardText(const std::string& utf8) {
  std::string text = utf8;
  std::replace(text.begin(), text.end(), '\0', ' ');
  if (SDL_SetClipboardText(text.c_str()) != 0) return false;
  NoteClipboard(true, text);
  return true;
}

bool GetSDLClipboardText(std::string* utf8) {
  if (SDL_HasClipboardText() != SDL_TRUE) return false;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return false;
  if (utf8 != nullptr) utf8->assign(text);
  SDL_free(text);
  return true;
}

uint32_t GetSDLClipboardMark() {
  std::string text;
  const bool has = GetSDLClipboardText(&text);
  NoteClipboard(has, text);
  return gClipboardMark;
}

// A Toolbox cursor and an SDL cursor read their bits alike: data and mask set black, data alone
// clear white, neither transparent, data without mask inverted. Rows are big-endian words.
void ShowSDLCursor(const Cursor& cursor, bool visible) {
  if (gWindow == nullptr) return;
  uint8_t data[32];
  uint8_t mask[32];
  for (int r = 0; r < 16; ++r) {
    data[2 * r] = static_cast<uint8_t>(cursor.data[r] >> 8);
    data[2 * r + 1] = static_cast<uint8_t>(cursor.data[r]);
    mask[2 * r] = static_cast<uint8_t>(cursor.mask[r] >> 8);
    mask[2 * r + 1] = static_cast<uint8_t>(cursor.mask[r]);
  }
  auto clampHot = [](int16_t v) { return v < 0 ? 0 : (v > 15 ? 15 : v); };
  SDL_Cursor* made = SDL_CreateCursor(data, mask, 16, 16, clampHot(cursor.hotSpot.h), clampHot(cursor.hotSpot.v));
  if (made != nullptr) {
    SDL_SetCursor(made);
    if (gCursor != nullptr) SDL_FreeCursor(gCursor);
    gCursor = made;
  }
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

#else

bool SetSDLClipboardText(const std::string&) { return false; }
bool GetSDLClipboardText(std::string*) { return false; }
uint32_t GetSDLClipboardMark() { return 0; }
bool StartSDLDisplay(int16_t, int16_t) { return false; }
void ShowSDLCursor(const Cursor&, bool) {}
void RaiseSDLWindow() {}
void StopSDLDisplay() {}
void PresentDisplay() {}

#endif

}  // namespace tb
