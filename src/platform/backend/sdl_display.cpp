// The SDL2 backend: a window showing the framebuffer; its mouse and keys become Toolbox input.
#include "platform/backend/display.h"

#include <algorithm>
#include <string>

#ifdef MX_HAVE_SDL2
#include <SDL.h>
#endif

#include "platform/backend/framebuffer.h"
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

// Virtual key codes of the keys the program names, by SDL scancode; 0xFF: none.
uint8_t KeyCodeOf(SDL_Scancode s) {
  static const struct {
    SDL_Scancode scan;
    uint8_t code;
  } kKeys[] = {
      {SDL_SCANCODE_A, 0},       {SDL_SCANCODE_S, 1},      {SDL_SCANCODE_D, 2},       {SDL_SCANCODE_F, 3},
      {SDL_SCANCODE_H, 4},       {SDL_SCANCODE_G, 5},      {SDL_SCANCODE_Z, 6},       {SDL_SCANCODE_X, 7},
      {SDL_SCANCODE_C, 8},       {SDL_SCANCODE_V, 9},      {SDL_SCANCODE_B, 11},      {SDL_SCANCODE_Q, 12},
      {SDL_SCANCODE_W, 13},      {SDL_SCANCODE_E, 14},     {SDL_SCANCODE_R, 15},      {SDL_SCANCODE_Y, 16},
      {SDL_SCANCODE_T, 17},      {SDL_SCANCODE_O, 31},     {SDL_SCANCODE_U, 32},      {SDL_SCANCODE_I, 34},
      {SDL_SCANCODE_P, 35},      {SDL_SCANCODE_L, 37},     {SDL_SCANCODE_J, 38},      {SDL_SCANCODE_K, 40},
      {SDL_SCANCODE_N, 45},      {SDL_SCANCODE_M, 46},     {SDL_SCANCODE_RETURN, 36}, {SDL_SCANCODE_TAB, 48},
      {SDL_SCANCODE_SPACE, 49},  {SDL_SCANCODE_BACKSPACE, 51}, {SDL_SCANCODE_ESCAPE, 53},
      {SDL_SCANCODE_LGUI, kCommandKeyCode}, {SDL_SCANCODE_RGUI, kCommandKeyCode},
      {SDL_SCANCODE_LSHIFT, kShiftKeyCode}, {SDL_SCANCODE_RSHIFT, kShiftKeyCode},
      {SDL_SCANCODE_CAPSLOCK, kCapsLockKeyCode}, {SDL_SCANCODE_LALT, kOptionKeyCode},
      {SDL_SCANCODE_RALT, kOptionKeyCode}, {SDL_SCANCODE_LCTRL, kControlKeyCode},
      {SDL_SCANCODE_RCTRL, kControlKeyCode}, {SDL_SCANCODE_LEFT, 123}, {SDL_SCANCODE_RIGHT, 124},
      {SDL_SCANCODE_DOWN, 125},  {SDL_SCANCODE_UP, 126},   {SDL_SCANCODE_DELETE, 117},
  };
  for (const auto& k : kKeys) {
    if (k.scan == s) return k.code;
  }
  return 0xFF;
}

uint8_t CharCodeOf(const SDL_Keysym& k) {
  if (k.sym >= 32 && k.sym < 127) {
    uint8_t c = static_cast<uint8_t>(k.sym);
    if ((k.mod & KMOD_SHIFT) != 0 && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    return c;
  }
  switch (k.sym) {
    case SDLK_RETURN: return 13;
    case SDLK_TAB: return 9;
    case SDLK_BACKSPACE: return 8;
    case SDLK_ESCAPE: return 27;
    case SDLK_LEFT: return 28;
    case SDLK_RIGHT: return 29;
    case SDLK_UP: return 30;
    case SDLK_DOWN: return 31;
    case SDLK_DELETE: return 127;
    default: return 0;
  }
}

// The window shows the menu bar strip on top of the screen, so its rows start at v -kMenuBarHeight.
Point PointOf(int32_t x, int32_t y) {
  auto clamp = [](int32_t v) { return static_cast<int16_t>(v < -32767 ? -32767 : (v > 32767 ? 32767 : v)); };
  return Point{clamp(y - kMenuBarHeight), clamp(x)};
}

void SDLPump() {
  SDL_Event ev;
  while (SDL_PollEvent(&ev) != 0) {
    switch (ev.type) {
      case SDL_MOUSEMOTION:
        SetMousePlace(PointOf(ev.motion.x, ev.motion.y));
        MouseMovedForCursor();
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
        break;
      case SDL_KEYDOWN:
        if (ev.key.repeat == 0) {
          const uint8_t code = KeyCodeOf(ev.key.keysym.scancode);
          PressKey(CharCodeOf(ev.key.keysym), code == 0xFF ? 0x7F : code);
        }
        break;
      case SDL_QUIT: HostCloseRequested(); break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) HostCloseRequested();
        break;
      case SDL_KEYUP: {
        const uint8_t code = KeyCodeOf(ev.key.keysym.scancode);
        ReleaseKey(code == 0xFF ? 0x7F : code);
        break;
      }
      default: break;
    }
  }
  // About thirty frames a second.
  if (TickCount() - gLastPresent >= 2) PresentDisplay();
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
  PresentDisplay();
  SendCursorToDisplay();
  return true;
}

void StopSDLDisplay() {
  SetInputPump(nullptr);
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
void StopSDLDisplay() {}
void PresentDisplay() {}

#endif

}  // namespace tb
