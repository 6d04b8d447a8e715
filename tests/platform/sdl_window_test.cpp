// The SDL2 screen under a virtual X server: the emulation opens a window when a display is there,
// and the window system's request to close it becomes a 'quit' Apple event. Skipped when no X
// server can be started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#ifdef MX_HAVE_SDL2
#include <SDL.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/backend/display.h"
#include "platform/emulation/startup.h"
#include "platform/toolbox/apple_events.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"

namespace sdl_window_test {

namespace {

using namespace tb;

// A virtual X server of this test, on the display number it reports when ready.
class VirtualDisplay {
 public:
  // Starts the server as a child process and hands it the write end of a pipe, on which it reports
  // the display number it chose. Every failure on the way leaves display_ empty, and that is how
  // callers learn that there is no server.
  VirtualDisplay() {
    int fds[2];
    // The program is checked before the pipe is made, so an early return has no descriptors to
    // close and pid_ stays -1.
    if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The write end stays open across execl under the same number, which is why that number can
      // be passed as text.
      close(fds[0]);
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x800x24",
            static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied from
      // the test process, and the end of the child closes the pipe, so the parent reads end of
      // file.
      _exit(127);
    }
    // With the parent's own copy of the write end open, a server that died early would never give
    // end of file, and the loop below would wait out its timeout.
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The ten seconds count anew for each byte. Reading "99" and a newline gives the name ":99".
    while (poll(&p, 1, 10000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~VirtualDisplay() {
    // kill with -1 would signal every process it may reach, so a failed start must not get there.
    // waitpid then reaps the child.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The handler lambda captures nothing, so it passes the event ID out through this global.
AEEventID gHandled = 0;

TEST(SDLWindow, OpensUnderAVirtualDisplayAndClosingGivesQuit) {
#ifndef MX_HAVE_SDL2
  GTEST_SKIP() << "built without SDL2";
#else
  VirtualDisplay x;
  if (x.Name().empty()) GTEST_FAIL() << "no X server could be started (Xvfb is needed)";
  const char* oldDisplay = std::getenv("DISPLAY");
  // Copied because setenv may invalidate the string getenv returned.
  const std::string keep = oldDisplay != nullptr ? oldDisplay : "";
  setenv("DISPLAY", x.Name().c_str(), 1);
  // With this variable set SDL could choose a Wayland session instead of the virtual X server.
  unsetenv("WAYLAND_DISPLAY");
  const char* argv[] = {"murvidax"};
  emu::SetProgramArguments(1, argv);
  int32_t result = -1;
  // SDL's video start opens the session bus, whose library keeps blocks it never frees (no fault of
  // this program): the leak check leaves out what the start allocates.
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  const int16_t started = emu::InitMacEmulation(emu::hInst, "", 1, &result);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  ASSERT_NE(started, 0);
  EXPECT_EQ(GetDisplayKind(), DisplayKind::sdl);
  // The wild card stands for the event ID, so one handler receives both the open and the quit
  // event.
  ASSERT_EQ(AEInstallEventHandler(kCoreEventClass, typeWildCard,
                                  [](const AppleEvent* e, AppleEvent*, int32_t) -> OSErr {
                                    return AEGetAttributePtr(e, keyEventIDAttr, typeType, nullptr, &gHandled, 4,
                                                             nullptr);
                                  },
                                  0, kFalse),
            noErr);
  // Clears the last ID, then polls up to 200 times with 5 ms rests, about a second in all. It
  // returns 0 when no event was handled, which fails the comparison.
  auto next = [] {
    gHandled = 0;
    for (int i = 0; i < 200 && gHandled == 0; ++i) {
      EventRecord e;
      if (WaitNextEvent(everyEvent, &e, 0, nullptr) && e.what == kHighLevelEvent) AEProcessAppleEvent(&e);
      if (gHandled == 0) SDL_Delay(5);
    }
    return gHandled;
  };
  // The open event has to be taken first, or the later call would return it in place of the quit.
  EXPECT_EQ(next(), kAEOpenApplication);
  // What the window system sends when the window is closed.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a negative
  // value on error.
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_EQ(next(), kAEQuitApplication);
  emu::DestroyMACEmulation();
  ResetAppleEvents();
  EXPECT_EQ(GetDisplayKind(), DisplayKind::none);
  if (oldDisplay != nullptr) setenv("DISPLAY", keep.c_str(), 1);
  else unsetenv("DISPLAY");
#endif
}


#ifdef MX_HAVE_SDL2
// The SDL screen alone on a virtual display, for the input tests below.
class SDLInput : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, but TearDown still runs, so started_ tells it
  // whether there is a display to stop.
  void SetUp() override {
    if (x_.Name().empty()) GTEST_FAIL() << "no X server could be started (Xvfb is needed)";
    const char* old = std::getenv("DISPLAY");
    if (old != nullptr) keep_ = old, hadDisplay_ = true;
    setenv("DISPLAY", x_.Name().c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    started_ = StartSDLDisplay(320, 240);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    // Checked only after the leak check is on again, because a failing ASSERT returns at once.
    ASSERT_TRUE(started_);
  }
  void TearDown() override {
    // The window closes while the server still runs; x_ is destroyed later, with the fixture.
    if (started_) StopSDLDisplay();
    if (hadDisplay_) setenv("DISPLAY", keep_.c_str(), 1);
    else unsetenv("DISPLAY");
  }
  // Takes window coordinates, so callers add the menu bar's height to y. A failing ASSERT ends
  // only this helper, not the test.
  static void PushButton(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void PushKey(bool down, SDL_Scancode scan, SDL_Keycode sym, uint16_t mod) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scan;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  VirtualDisplay x_;
  std::string keep_;
  bool hadDisplay_ = false;
  bool started_ = false;
};

TEST_F(SDLInput, AClickWithinOneFrameIsSeenPressedThenReleasedWhereItHappened) {
  // Press and release arrive together, as a quick click does between two polls.
  PushButton(true, 40, 30 + kMenuBarHeight);
  PushButton(false, 40, 30 + kMenuBarHeight);
  EXPECT_TRUE(Button()) << "the poll after the press sees the button down";
  // The window's y of 30 + kMenuBarHeight becomes v 30, while x stays 40.
  Point p = GetMousePlace();
  EXPECT_EQ(p.h, 40);
  EXPECT_EQ(p.v, 30);
  EXPECT_FALSE(StillDown()) << "the next poll takes the release";
  EventRecord e;
  // Button and StillDown only looked at the button: both events are still queued, in order.
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, mouseDown);
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, mouseUp);
}

TEST_F(SDLInput, ControlIsTheCommandKeyAndSuperTheControlKey) {
  PushKey(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
  PushKey(true, SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL);
  PushKey(false, SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL);
  PushKey(false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE);
  PushKey(true, SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_LGUI);
  PushKey(true, SDL_SCANCODE_1, SDLK_1, KMOD_LGUI | KMOD_LSHIFT);
  EventRecord e;
  // The mask passes over the key-up events, and the Control press itself gives no key-down.
  ASSERT_TRUE(GetNextEvent(keyDownMask, &e));
  EXPECT_EQ(e.message & charCodeMask, uintptr_t{'z'});
  // The character is in the low byte and the key code in the next: 'z' (0x7A) with code 6 makes
  // 0x067A.
  EXPECT_EQ((e.message & keyCodeMask) >> 8, 6u);
  EXPECT_EQ(e.modifiers & (cmdKey | controlKey), cmdKey);
  ASSERT_TRUE(GetNextEvent(keyDownMask, &e));
  EXPECT_EQ(e.message & charCodeMask, uintptr_t{'!'}) << "shift gives the key's upper character";
  EXPECT_EQ((e.message & keyCodeMask) >> 8, 18u);
  EXPECT_EQ(e.modifiers & (cmdKey | controlKey), controlKey);
}

TEST_F(SDLInput, AnIdleWaitRestsUntilItsSleepOrInput) {
  EventRecord e;
  // Events left from opening the window would end the first wait early.
  while (GetNextEvent(everyEvent, &e)) {
  }
  const uint32_t start = TickCount();
  EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 10, nullptr));
  EXPECT_GE(TickCount() - start, 10u) << "no input: the whole sleep passes";
  // Queued before the wait begins, so the wait should return long before its 6000 ticks, about 100
  // seconds.
  PushButton(true, 5, 5 + kMenuBarHeight);
  EXPECT_TRUE(WaitNextEvent(everyEvent, &e, 6000, nullptr)) << "input ends the rest";
  EXPECT_EQ(e.what, mouseDown);
}
#endif

}  // namespace

}  // namespace sdl_window_test
