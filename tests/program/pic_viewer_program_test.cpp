// The picture guides of the Help menu through the real program: a guide opens its viewer on the
// first page with the previous button dimmed; Next and Previous page through the pictures (each page
// drawn with its own picture and its "Page n of m" text) and the next button is dimmed on the last
// page; a key does not page; choosing an open guide again brings its viewer forward instead of
// opening a second one; a guide without pictures only beeps; a viewer closed by File > Close opens
// again where it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <string>

#include "platform/backend/framebuffer.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "windows/pic_viewer.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace pic_viewer_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kHelpMenu = 155;
constexpr int16_t kViewerKind = 57;
constexpr int16_t kQuickTour = 1;      // three pictures: a blue frame, a red disc, a green triangle
constexpr int16_t kWallsGuide = 2;     // two pictures
constexpr int16_t kRoofsGuide = 4;     // its pictures are missing
constexpr int16_t kNextItem = 2, kPrevItem = 3, kPictItem = 4, kPageTextItem = 1;

tb::Rect ItemRect(tb::WindowPtr w, int16_t item, tb::Handle* handle = nullptr) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  if (handle != nullptr) *handle = h;
  return r;
}

void ClickItem(tb::WindowPtr w, int16_t item) {
  const tb::Rect r = ItemRect(w, item);
  e2e::ClickAt(e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)}));
  e2e::Pause(tb::GetDblTime() + 1);
}

int32_t CountViewers() {
  int32_t n = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) n += GetWinKind(GetWinListWindow(i)) == kViewerKind ? 1 : 0;
  return n;
}

// The screen pixel at a local point of a window, as 0xRRGGBB.
uint32_t RGBAt(tb::WindowPtr w, tb::Point local) {
  const tb::Point g = e2e::GlobalOf(w, local);
  const tb::PixMap& m = **tb::GetScreenPixMap();
  if (g.v < m.bounds.top || g.v >= m.bounds.bottom || g.h < m.bounds.left || g.h >= m.bounds.right) return 0xFFFFFFFFu;
  uint32_t p = 0;
  std::memcpy(&p, reinterpret_cast<const uint8_t*>(m.baseAddr) + (g.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (g.h - m.bounds.left) * 4, 4);
  // The screen's pixels are blue, green, red from the high byte down.
  return ((p >> 8) & 0xFF) << 16 | ((p >> 16) & 0xFF) << 8 | (p >> 24);
}

// What the front viewer shows: its page, the page text, the buttons' highlights and the colour at the
// middle of the picture area and at the middle of its left edge (the blue frame's side).
void NoteViewer(const std::string& key) {
  tb::WindowPtr w = tb::FrontWindow();
  Finding(key + " kind", GetWinKind(w));
  Finding(key + " viewers", CountViewers());
  const PicViewerRec* rec = GetPicViewerRec(w);
  if (rec == nullptr) return;
  Finding(key + " first", rec->firstPict);
  Finding(key + " page", rec->page);
  tb::Handle text = nullptr;
  ItemRect(w, kPageTextItem, &text);
  char s[256] = {};
  if (text != nullptr) tb::getdialogitemtext(text, s);
  Finding(key + " text", s);
  tb::Handle next = nullptr, prev = nullptr;
  ItemRect(w, kNextItem, &next);
  ItemRect(w, kPrevItem, &prev);
  Finding(key + " next hilite", next != nullptr ? (*reinterpret_cast<tb::ControlHandle>(next))->contrlHilite : -1);
  Finding(key + " prev hilite", prev != nullptr ? (*reinterpret_cast<tb::ControlHandle>(prev))->contrlHilite : -1);
  const tb::Rect area = ItemRect(w, kPictItem);
  const int16_t midV = static_cast<int16_t>((area.top + area.bottom) / 2);
  const int16_t midH = static_cast<int16_t>((area.left + area.right) / 2);
  Finding(key + " centre", static_cast<int64_t>(RGBAt(w, tb::Point{midV, midH})));
  // The pictures are 96 x 64 and drawn centred: the frame's left side lies 8 to 11 pixels in.
  Finding(key + " frame side", static_cast<int64_t>(RGBAt(w, tb::Point{midV, static_cast<int16_t>(midH - 48 + 9)})));
}

// Whether a window on the screen still waits for its update (its picture not drawn yet).
bool UpdatePending() {
  for (tb::WindowPtr w = tb::FrontWindow(); w != nullptr;
       w = reinterpret_cast<tb::WindowPtr>(reinterpret_cast<tb::WindowRecord*>(w)->nextWindow)) {
    const auto* rec = reinterpret_cast<const tb::WindowRecord*>(w);
    if (rec->visible && rec->updateRgn != nullptr && !tb::EmptyRgn(rec->updateRgn)) return true;
  }
  return false;
}

// The menu command or click, then the windows' updates (a moment, and more while a window still waits
// for its update, at most 40 more), then fn.
void AfterUpdates(std::function<void()> fn, int tries = 40) {
  e2e::Pause(10);
  Then([fn = std::move(fn), tries]() mutable {
    if (tries > 0 && UpdatePending()) return AfterUpdates(std::move(fn), tries - 1);
    fn();
  });
}

void Paging() {
  if (!e2e::ScriptMenuChoice(kHelpMenu, kQuickTour)) Finding("no guide item", "");
  AfterUpdates([] {
    NoteViewer("opened");
    tb::WindowPtr w = tb::FrontWindow();
    if (GetPicViewerRec(w) == nullptr) return e2e::QuitByMenu();
    ClickItem(w, kNextItem);
    AfterUpdates([w] {
      NoteViewer("second");
      ClickItem(w, kNextItem);
      AfterUpdates([w] {
        NoteViewer("last");
        // The dimmed next button and a key leave the last page.
        ClickItem(w, kNextItem);
        e2e::PressKey(29);  // the right arrow
        AfterUpdates([w] {
          NoteViewer("still last");
          ClickItem(w, kPrevItem);
          AfterUpdates([] {
            NoteViewer("back");
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

void TwoGuides() {
  tb::ResetSysBeepCount();
  e2e::ScriptMenuChoice(kHelpMenu, kQuickTour);
  AfterUpdates([] {
    tb::WindowPtr tour = tb::FrontWindow();
    tb::Rect g{};
    GetWinGlobalRect(tour, &g);
    Finding("tour top", g.top);
    Finding("tour left", g.left);
    e2e::ScriptMenuChoice(kHelpMenu, kWallsGuide);
    AfterUpdates([tour] {
      NoteViewer("walls");
      e2e::ScriptMenuChoice(kHelpMenu, kQuickTour);
      AfterUpdates([tour] {
        NoteViewer("tour again");
        Finding("tour in front", tb::FrontWindow() == tour ? 1 : 0);
        e2e::ScriptMenuChoice(kHelpMenu, kRoofsGuide);
        AfterUpdates([] {
          Finding("beeps", tb::GetSysBeepCount());
          Finding("after roofs viewers", CountViewers());
          // File > Close (the viewer is in front) and the guide opened again.
          e2e::CommandKey('W');
          AfterUpdates([] {
            Finding("after close viewers", CountViewers());
            e2e::ScriptMenuChoice(kHelpMenu, kQuickTour);
            AfterUpdates([] {
              tb::Rect again{};
              GetWinGlobalRect(tb::FrontWindow(), &again);
              Finding("reopened top", again.top);
              Finding("reopened left", again.left);
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

class PicViewerProgram : public e2e::ProgramTest {};

TEST_F(PicViewerProgram, TheGuidePagesByItsButtonsAndDimsThemAtTheEnds) {
  const e2e::RunResult r = Run(Paging);
  ASSERT_FALSE(r.Has("no guide item")) << r.Describe();
  EXPECT_EQ(r.Int("opened kind"), kViewerKind) << r.Describe();
  EXPECT_EQ(r.Int("opened first"), 3000);
  struct Page {
    const char* key;
    int page;
    const char* text;
    int next, prev;
    uint32_t centre;
  };
  const Page pages[] = {
      {"opened", 0, "Page 1 of 3", 0, 255, 0xFFFFFF},  // the blue frame, white inside
      {"second", 1, "Page 2 of 3", 0, 0, 0xC02020},    // the red disc
      {"last", 2, "Page 3 of 3", 255, 0, 0x008000},    // the green triangle
      {"still last", 2, "Page 3 of 3", 255, 0, 0x008000},
      {"back", 1, "Page 2 of 3", 0, 0, 0xC02020},
  };
  for (const Page& p : pages) {
    const std::string k = p.key;
    EXPECT_EQ(r.Int(k + " page"), p.page) << k;
    EXPECT_EQ(r.Get(k + " text"), p.text) << k;
    EXPECT_EQ(r.Int(k + " next hilite"), p.next) << k;
    EXPECT_EQ(r.Int(k + " prev hilite"), p.prev) << k;
    EXPECT_EQ(r.Int(k + " centre"), static_cast<int64_t>(p.centre)) << k;
  }
  EXPECT_EQ(r.Int("opened frame side"), 0x2040C0);
  EXPECT_EQ(r.Int("second frame side"), 0xFFFFFF);
}

TEST_F(PicViewerProgram, AnOpenGuideComesForwardAndAGuideWithoutPicturesOnlyBeeps) {
  const e2e::RunResult r = Run(TwoGuides);
  EXPECT_EQ(r.Int("walls viewers"), 2) << r.Describe();
  EXPECT_EQ(r.Int("walls first"), 3100);
  EXPECT_EQ(r.Get("walls text"), "Page 1 of 2") << r.Describe();
  EXPECT_EQ(r.Int("tour again viewers"), 2);
  EXPECT_EQ(r.Int("tour again first"), 3000);
  EXPECT_EQ(r.Int("tour in front"), 1);
  EXPECT_EQ(r.Int("beeps"), 1);
  EXPECT_EQ(r.Int("after roofs viewers"), 2);
  EXPECT_EQ(r.Int("after close viewers"), 1);
  EXPECT_EQ(r.Int("reopened top"), r.Int("tour top"));
  EXPECT_EQ(r.Int("reopened left"), r.Int("tour left"));
  EXPECT_EQ(r.Int("tour top"), 60);
  EXPECT_EQ(r.Int("tour left"), 80);
}

}  // namespace

}  // namespace pic_viewer_program_test
