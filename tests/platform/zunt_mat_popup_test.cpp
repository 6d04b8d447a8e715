// The settings library's material pop-up: what it shows of the material its value names (name and
// swatch, asked through the material slot), the list it pops up from the program's answer, the
// entry let go on becoming its value, and the answers it must not trust (a count beyond the list,
// the placeholder of an empty list, no callback at all).
#include "platform/zunt/mat_popup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/zunt/zunt.h"
#include "ui_fixture.h"

namespace zunt_mat_popup_test {

namespace {

using namespace uitest;
using tb::ControlHandle;
using tb::Point;
using tb::Rect;

// The program's side, as a table: the list it gives (in its order) and what else it reports.
std::vector<MatEntry> gTable;
int16_t gExtraCount = 0;     // added to the count of a list (a program that reports too many)
int gLastWithNone = -1;      // the withNone of the last list asked for
int gListCalls = 0;

MatEntry Entry(int16_t index, const char* name, uint16_t r, uint16_t g, uint16_t b, int16_t fill = 0,
               uint8_t pattern = 0) {
  MatEntry e{};
  e.index = index;
  e.fill = fill;
  std::snprintf(e.name, sizeof e.name, "%s", name);
  e.surfaceRGB[0] = r;
  e.surfaceRGB[1] = g;
  e.surfaceRGB[2] = b;
  std::memset(e.bitPattern, pattern, sizeof e.bitPattern);
  return e;
}

int32_t TableCallback(void* record) {
  auto* rec = static_cast<MatCtrlRec*>(record);
  if (rec == nullptr) return 0;
  switch (rec->action) {
    case 2: {
      ++gListCalls;
      gLastWithNone = rec->withNone;
      tb::SetHandleSize(rec->list, static_cast<tb::Size>(gTable.size() * sizeof(MatEntry)));
      if (!gTable.empty()) std::memcpy(*rec->list, gTable.data(), gTable.size() * sizeof(MatEntry));
      rec->count = static_cast<int16_t>(gTable.size() + gExtraCount);
      return 1;
    }
    case 3:
      for (const MatEntry& e : gTable) {
        if (e.index == rec->material && e.index >= 0) {
          std::memcpy(rec->entry, &e, sizeof e);
          return 1;
        }
      }
      return 0;
    default: return 0;
  }
}

// While the pop-up is up: the texts of its entries, the entry shown checked, and the release put on
// the entry named gPick (or, held, where it is when none has that name).
std::vector<std::string> gShown;
int16_t gChecked = 0;
std::string gPick;

void ReleaseOnPick(void*) {
  gShown.clear();
  gChecked = 0;
  tb::MenuHandle m = tb::GetOpenPopUpMenu();
  if (m == nullptr) return tb::ScriptMouseUp();
  Rect target{};
  for (int16_t k = 1; k <= tb::CountMItems(m); ++k) {
    char text[256];
    tb::getmenuitemtext(m, k, text);
    gShown.emplace_back(text);
    int16_t mark = 0;
    tb::GetItemMark(m, k, &mark);
    if (mark != 0) gChecked = k;
    if (gPick == text) tb::GetOpenPopUpItemRect(k, &target);
  }
  // Held and let go where it is when no entry has that name: the hand moves while it holds (a
  // release with no move at all would be a quick click, which keeps the pop-up open).
  tb::ScriptReleaseAtFirst(target.bottom > target.top ? Mid(target) : tb::GetMousePlace());
}

class MatPopup : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    const Rect bounds{40, 60, 400, 500};
    window_ = tb::NewCWindow(nullptr, &bounds, P("Materials").data(), tb::kTrue, tb::documentProc, tb::kFrontmost,
                             tb::kFalse, 0);
    ASSERT_NE(window_, nullptr);
    tb::SetPort(window_);
    gTable = {Entry(3, "Brick", 0xCCCC, 0x3333, 0x0000), Entry(7, "Glass;(clear)^1", 0x6666, 0x9999, 0xFFFF),
              Entry(9, "Oak", 0x9999, 0x6666, 0x3333, 4, 0xFF)};
    gExtraCount = 0;
    gLastWithNone = -1;
    gListCalls = 0;
    emu::ClearZuntCallbacks();
    emu::SetZuntCallback(emu::kZuntMatSlot, reinterpret_cast<emu::ZuntProc>(TableCallback));
  }
  void TearDown() override {
    tb::DisposeWindow(window_);
    emu::ClearZuntCallbacks();
    UiTest::TearDown();
  }

  ControlHandle Make(int16_t value, int16_t min) {
    const Rect r{20, 20, 38, 220};
    ControlHandle c = tb::NewControl(window_, &r, P("").data(), tb::kTrue, value, min, 32767, emu::kMatPopupProc, 0);
    EXPECT_NE(c, nullptr);
    return c;
  }

  Point G(Point local) {
    tb::SetPort(window_);
    tb::LocalToGlobal(&local);
    return local;
  }

  // A press on the control and the release on the entry named pick; the part TrackControl gave.
  int16_t PressAndPick(ControlHandle c, const std::string& pick) {
    gPick = pick;
    gShown.clear();
    const Point at{29, 100};
    tb::ScriptMouseMove(G(at));
    tb::ScriptMouseDown();
    tb::ScriptCall(ReleaseOnPick, nullptr);
    tb::EventRecord e;
    while (!tb::GetNextEvent(tb::mDownMask, &e)) {
    }
    tb::SetPort(window_);
    const int16_t part = tb::TrackControl(c, at, nullptr);
    tb::FlushEvents(tb::everyEvent, 0);
    return part;
  }

  tb::WindowPtr window_ = nullptr;
};

TEST_F(MatPopup, TheEntryLetGoOnBecomesTheValue) {
  ControlHandle c = Make(3, 1);
  EXPECT_EQ(tb::FindControl(Point{29, 100}, window_, nullptr), tb::inPopUpMenu);
  EXPECT_EQ(PressAndPick(c, "Oak"), tb::inPopUpMenu);
  EXPECT_EQ(tb::GetControlValue(c), 9) << "the value is the material index, not the entry";
  EXPECT_EQ(gShown, (std::vector<std::string>{"Brick", "Glass;(clear)^1", "Oak"}))
      << "the program's list in its order, names taken as they are";
  EXPECT_EQ(gChecked, 1) << "the current material is marked";
  EXPECT_EQ(gLastWithNone, 0) << "a minimum of 1 offers no 'no material'";
  EXPECT_EQ(tb::GetOpenPopUpMenu(), nullptr) << "the list lives only while it is up";
  // Again from the new value: its entry is the marked one, and a name with item-string characters
  // is chosen like any other.
  EXPECT_EQ(PressAndPick(c, "Glass;(clear)^1"), tb::inPopUpMenu);
  EXPECT_EQ(gChecked, 3);
  EXPECT_EQ(tb::GetControlValue(c), 7);
}

TEST_F(MatPopup, NothingChosenKeepsTheValue) {
  ControlHandle c = Make(7, 0);
  EXPECT_EQ(PressAndPick(c, "Glass;(clear)^1"), 0) << "the same material again is no change";
  EXPECT_EQ(gLastWithNone, 1) << "a minimum of 0 asks for 'no material' first";
  EXPECT_EQ(PressAndPick(c, "not there"), 0);
  EXPECT_EQ(tb::GetControlValue(c), 7);
  // An empty list's placeholder (index -1) is shown but cannot be chosen.
  gTable = {Entry(-1, "No materials", 0, 0, 0)};
  EXPECT_EQ(PressAndPick(c, "No materials"), 0);
  EXPECT_EQ(gShown, (std::vector<std::string>{"No materials"}));
  EXPECT_EQ(tb::GetControlValue(c), 7);
}

TEST_F(MatPopup, ACountBeyondTheListIsHeldToTheList) {
  ControlHandle c = Make(3, 1);
  gExtraCount = 500;
  EXPECT_EQ(PressAndPick(c, "Oak"), tb::inPopUpMenu);
  EXPECT_EQ(gShown.size(), 3u) << "only the entries the handle holds are read";
  EXPECT_EQ(tb::GetControlValue(c), 9);
}

TEST_F(MatPopup, WithoutTheProgramsCallbackNothingPopsUp) {
  emu::ClearZuntCallbacks();
  ControlHandle c = Make(3, 1);
  EXPECT_EQ(PressAndPick(c, "Oak"), 0);
  EXPECT_TRUE(gShown.empty());
  EXPECT_EQ(tb::GetControlValue(c), 3);
  char text[32];
  emu::MatPopupText(3, text);
  EXPECT_STREQ(text, "[3]") << "the index stands in for a name it cannot have";
}

TEST_F(MatPopup, ShowsTheNameBesideASwatchOfTheMaterial) {
  char text[32];
  emu::MatPopupText(3, text);
  EXPECT_STREQ(text, "Brick");
  emu::MatPopupText(12, text);
  EXPECT_STREQ(text, "[12]") << "a material the program does not have";
  ControlHandle c = Make(3, 1);
  // The swatch lies at the left, 12 pixels square and centred: its inside is the surface colour.
  const Point swatchIn = G(Point{29, 30});
  EXPECT_EQ(Pixel(swatchIn.h, swatchIn.v), (tb::RGBColor{0xCCCC, 0x3333, 0x0000}));
  // The name is drawn in the window-text colour right of the swatch.
  auto textPixels = [&] {
    int n = 0;
    for (int16_t v = 22; v < 36; ++v) {
      for (int16_t h = 40; h < 90; ++h) {
        const Point g = G(Point{v, h});
        if (Pixel(g.h, g.v) == Sys(w32::COLOR_WINDOWTEXT)) ++n;
      }
    }
    return n;
  };
  EXPECT_GT(textPixels(), 10);
  // A material with a fill shows the fill's pattern (all set here: black) over its surface colour.
  tb::SetControlValue(c, 9);
  EXPECT_EQ(Pixel(swatchIn.h, swatchIn.v), (tb::RGBColor{0, 0, 0}));
  // Dimmed, the name is drawn in the gray-text colour.
  tb::HiliteControl(c, 255);
  EXPECT_EQ(textPixels(), 0);
  EXPECT_EQ(tb::FindControl(Point{29, 100}, window_, nullptr), 0) << "a dimmed pop-up takes no press";
}

}  // namespace

}  // namespace zunt_mat_popup_test
