// The 3D and picture windows' openers: the plan's one 3D window and its wanted flag, the library
// part's 3D window per owner, the 3D window that belongs to a window, the 3D window's size limits,
// picture windows' minimum width and their reuse for the next rendering, and the plan title's story.
#include "windows/model_windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/stories.h"
#include "support/stories_fixture.h"
#include "platform/toolbox/memory.h"
#include "windows/activate_seams.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_menu.h"
#include "windows/windows_fixture.h"
#include "support/image_store.h"
#include "windows/window_images.h"
#include "windows/zoom_display.h"
#include "windows/view_contexts.h"
#include "database/element_tables.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "M/store/env_record.h"

namespace model_windows_test {

namespace {

// A window title is a Pascal string: p[0] holds the length and the text starts at p + 1 without a
// terminator. The string is therefore built from pointer and length, not by searching for a zero
// byte.
std::string Title(tb::WindowPtr w) {
  tb::Str255 p;
  tb::GetWTitle(w, p);
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

int16_t Width(tb::WindowPtr w) { return static_cast<int16_t>(w->portRect.right - w->portRect.left); }

// The wanted flag and the state behind ResetModelWindows are not members of the fixture, so one
// test could pass them on to the next. Both are cleared after the base set-up and again before the
// base tear-down, so a test that ends early with its 3D window still wanted leaves no wish behind.
class ModelWindows : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ResetModelWindows();
    Plan3DWinWanted() = false;
  }
  void TearDown() override {
    ResetModelWindows();
    Plan3DWinWanted() = false;
    WindowsFixture::TearDown();
  }
};

TEST_F(ModelWindows, ThePlans3DWindowOpensOnlyWhenWantedAndOnce) {
  // The flag is false after SetUp, so a direct open is refused with null. ShowPlan3DWin below
  // succeeds and leaves the flag true.
  EXPECT_EQ(Open3DWin(nullptr, nullptr, true), nullptr) << "not wanted";
  tb::WindowPtr a = ShowPlan3DWin();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetWinKind(a), 27);
  EXPECT_TRUE(Plan3DWinWanted());
  EXPECT_EQ(CurWin(), a);
  EXPECT_NE(Title(a).find(" : 3D"), std::string::npos) << Title(a);
  // The plan is put in front first. Otherwise the 3D window would still be current from its
  // opening, and the CurWin check after the second call would prove nothing.
  ActivateWin(plan_, false);
  tb::WindowPtr b = ShowPlan3DWin();
  EXPECT_EQ(b, a) << "the existing window is brought forward";
  EXPECT_EQ(CurWin(), a);
  // The user's close forgets the wish.
  CloseWin(a);
  EXPECT_FALSE(Plan3DWinWanted());
  EXPECT_EQ(FindWin(27), nullptr);
}

TEST_F(ModelWindows, ALibraryPart3DWindowBelongsToOneOwner) {
  tb::WindowPtr ownerA = OpenWinOfKind("A", "A", 44, nullptr);
  tb::WindowPtr ownerB = OpenWinOfKind("B", "B", 44, nullptr);
  ASSERT_NE(ownerA, nullptr);
  ASSERT_NE(ownerB, nullptr);
  // Asking twice for the same owner must give the same window, while asking for ownerB replaces
  // it. From that point on, the pointer a must not be dereferenced.
  tb::WindowPtr a = OpenNamedWin(nullptr, nullptr, 28, ownerA, true, false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(OpenNamedWin(nullptr, nullptr, 28, ownerA, true, false), a);
  tb::WindowPtr b = OpenNamedWin(nullptr, nullptr, 28, ownerB, true, false);
  ASSERT_NE(b, nullptr);
  // The window list holds one 3D window of a part, B's: A's was closed first (its record is gone, so
  // it is looked for by kind and owner, never by its old address).
  int32_t partWindows = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) partWindows += GetWinKind(GetWinListWindow(i)) == 28 ? 1 : 0;
  EXPECT_EQ(partWindows, 1) << "another owner's 3D window is closed first";
  EXPECT_EQ(FindWinOfOwner(28, ownerA), nullptr);
  EXPECT_EQ(FindWinOfOwner(28, ownerB), b);
  EXPECT_EQ(GetLinkedWin(b), ownerB);
  EXPECT_EQ(OpenNamedWin(nullptr, nullptr, 35, ownerB, true, false), nullptr) << "only kinds 27 and 28";
}

TEST_F(ModelWindows, TheThreeDWindowOfAWindow) {
  tb::WindowPtr threeD = ShowPlan3DWin();
  ASSERT_NE(threeD, nullptr);
  EXPECT_EQ(Get3DWinFor(plan_, 0), threeD);
  EXPECT_EQ(Get3DWinFor(threeD, 0), threeD);
  // No owner is passed here, yet a picture window is linked to the plan window, so asking for its
  // 3D window leads to the same answer as asking for the plan's.
  tb::WindowPtr pict = OpenPictWin(300, 200, "Shot");
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(Get3DWinFor(pict, 0), threeD) << "a picture window of the plan: the plan's 3D window";
  // Kind 27 has model slot 0, kinds 28 and 47 share slot 1, and -1 means that the kind has no
  // slot. Callers have to check for -1 before using the result as an index.
  EXPECT_EQ(ModelSlotOfKind(27), 0);
  EXPECT_EQ(ModelSlotOfKind(28), 1);
  EXPECT_EQ(ModelSlotOfKind(47), 1);
  EXPECT_EQ(ModelSlotOfKind(30), -1);
  // The plan's 3D window is open at this point, so the test also shows that an open 3D window does
  // not by itself count as a 3D model.
  EXPECT_FALSE(Has3DModelForWin(plan_));
  EXPECT_FALSE(Has3DModelForWin(nullptr));
}

// The kind argument is looked at first, and the window's own kind counts only when that argument
// has no slot. For example, {part, 30} finds no slot for 30 and falls back to part's kind 44,
// which gives slot 1, while {part, 27} gives slot 0 although part alone would give 1.
TEST_F(ModelWindows, EachKindSelectsItsModelSlotAndOtherKindsTakeTheWindows) {
  tb::WindowPtr part = OpenWinOfKind("P", "P", 44, nullptr);
  ASSERT_NE(part, nullptr);
  struct Case {
    tb::WindowPtr window;
    int16_t kind;
    int16_t slot;  // -1: nothing selected
  };
  const Case cases[] = {
      {nullptr, 20, 0}, {nullptr, 27, 0}, {nullptr, 39, 0}, {nullptr, 40, 0}, {nullptr, 41, 0},
      {nullptr, 21, 1}, {nullptr, 24, 1}, {nullptr, 28, 1}, {nullptr, 44, 1}, {nullptr, 45, 1},
      {nullptr, 49, 1}, {nullptr, 50, 1}, {nullptr, 51, 1},
      // Kinds without a slot: the window's kind decides; without a window nothing happens.
      {nullptr, 30, -1}, {nullptr, 0, -1}, {part, 30, 1}, {part, 0, 1}, {plan_, 23, 0},
      // A listed kind wins over the window's.
      {plan_, 28, 1}, {part, 27, 0},
  };
  // The slot is the 3D environment entry: its view state becomes current.
  constexpr int16_t kOther = 3;
  // Slot 3 is selected before each case because no case expects it. A result left by the case
  // before cannot pass for a new one, and the -1 cases can check that slot 3 is still current.
  for (const Case& c : cases) {
    SelectViewSlot(kOther);
    Set3DModeForKind(c.window, c.kind);
    EXPECT_EQ(CurView3DState(), EnvEntryView(c.slot < 0 ? kOther : c.slot)) << c.kind;
  }
  // The last case already ends on slot 0 when it passes. This call makes sure of it when it fails,
  // since a failed EXPECT lets the test run on.
  SelectViewSlot(0);
}

TEST_F(ModelWindows, The3DWindowSizeStaysWithinItsLimits) {
  tb::WindowPtr w = ShowPlan3DWin();
  ASSERT_NE(w, nullptr);
  const tb::Rect before = w->portRect;
  // One side is bad at a time while the other is an acceptable 300. 5000 is too large, 40 too
  // small and -3 negative. The whole request is refused instead of being pulled to the nearest
  // limit, so the good side must not change either.
  for (int16_t bad : {int16_t{5000}, int16_t{40}, int16_t{-3}}) {
    Set3DWinSize(w, false, bad, 300);
    EXPECT_EQ(w->portRect, before) << bad;
    Set3DWinSize(w, false, 300, bad);
    EXPECT_EQ(w->portRect, before) << bad;
  }
  Set3DWinSize(w, false, 320, 240);
  EXPECT_EQ(Width(w), 320);
  EXPECT_EQ(w->portRect.bottom - w->portRect.top, 240);
  // The size asked for has just been accepted for the 3D window, so only the kind of window can be
  // the reason for a refusal. The check relies on the plan window not being 320 wide to begin
  // with.
  Set3DWinSize(plan_, false, 320, 240);
  EXPECT_NE(Width(plan_), 320) << "only 3D windows";
}

TEST_F(ModelWindows, PictureWindowsAreAtLeast106Wide) {
  // A width of 10 is raised to the minimum instead of being refused. The window also becomes the
  // last picture window, which is the one reuse looks for first.
  tb::WindowPtr w = OpenPictWin(10, 50, "Narrow");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetWinKind(w), 30);
  EXPECT_GE(Width(w), 106);
  EXPECT_EQ(GetLastPictWin(), w);
  EXPECT_EQ(GetLinkedWin(w), plan_);
}

TEST_F(ModelWindows, WithReuseTheNextRenderingGoesIntoTheLastPictureWindow) {
  tb::WindowPtr first = OpenPictWin(200, 100, "One");
  tb::WindowPtr second = OpenPictWin(200, 100, "Two");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second) << "without reuse each rendering gets a window";
  ActivateWin(plan_, false);
  ASSERT_EQ(CurWin(), plan_);
  SetPictWinReuse(true);
  // The pending title takes precedence over the title argument: the window ends up showing
  // "Three", and the "ignored" passed to the next call is not expected anywhere.
  SetPendingPictTitle("Three");
  tb::WindowPtr third = OpenPictWin(200, 100, "ignored");
  EXPECT_EQ(third, second);
  EXPECT_EQ(CurWin(), second) << "made current though the plan was in front";
  EXPECT_NE(Title(second).find("Three"), std::string::npos) << Title(second);
  // The last one closed: the plan's first picture window is taken.
  ASSERT_TRUE(CloseOneWin(second, false));
  EXPECT_EQ(OpenPictWin(200, 100, nullptr), first);
  EXPECT_TRUE(ActivateIfPictWin(first));
  EXPECT_FALSE(ActivateIfPictWin(plan_));
}

TEST_F(ModelWindows, ThePlanTitleNamesTheCurrentStory) {
  RetitlePlanWin();
  char name[32], number[32];
  GetCurrStoryName(name, number);
  const std::string title = Title(plan_);
  EXPECT_NE(title.find(" : "), std::string::npos) << title;
  // The fixture's story may or may not have a name, so both forms are accepted. Without a name,
  // the title is built from the number: a number of "1" gives "1. Story".
  if (name[0] != '\0') {
    EXPECT_NE(title.find(name), std::string::npos) << title;
  } else {
    EXPECT_NE(title.find(std::string(number) + ". Story"), std::string::npos) << title;
  }
  // A named story shows its name.
  StoriesFixture::MakeStories(0, 1);
  // The entry is a copy: it is read out, given a name and put back. Changing e alone would not
  // reach the story table, and snprintf keeps the name within its field. The title is compared
  // only after RetitlePlanWin has run again.
  StoryInfo& info = PlanStoryInfo();
  StoryEntry e{};
  ASSERT_TRUE(GetStoryEntry(info, info.current, &e));
  std::snprintf(e.name, sizeof e.name, "%s", "Ground Floor");
  ASSERT_TRUE(PutStoryEntry(info, info.current, e));
  RetitlePlanWin();
  GetCurrStoryName(name, number);
  EXPECT_STREQ(name, "Ground Floor");
  EXPECT_NE(Title(plan_).find(" : Ground Floor"), std::string::npos) << Title(plan_);
}

// The extension is kept whole and the name gives way. The third name has 30 characters, and with
// ".txt" it would have 34, so it is cut to 27 and the result has exactly 31. A name that already
// ends in the extension does not get it twice.
TEST(KindExtensions, AreAppendedOnceAndTheNameIsCutToKeep31Characters) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  } cases[] = {
      {"House", ".txt", "House.txt"},
      {"House.txt", ".txt", "House.txt"},
      {"A name of exactly thirty chars", ".txt", "A name of exactly thirty ch.txt"},
      {"", ".rtf", ".rtf"},
  };
  for (const Case& c : cases) {
    // The buffer is well above the limit of 31, so a result left uncut (34 characters and the
    // terminator) would show up in the checks instead of running past the end.
    char name[64];
    std::snprintf(name, sizeof name, "%s", c.name);
    AppendKindExt(name, 0, c.text);
    EXPECT_STREQ(name, c.want) << c.name;
    EXPECT_LE(std::strlen(name), 31u);
  }
}

TEST_F(ModelWindows, PictureRectanglesFollowTheScrollBarsOnlyInPictureWindows) {
  tb::Rect r{};
  GetPictScrollRect(plan_, &r);
  EXPECT_TRUE(tb::EmptyRect(&r)) << "a plan window has no picture";
  tb::Rect moved{10, 10, 20, 20};
  OffsetByPictScroll(plan_, &moved);
  EXPECT_EQ(moved, (tb::Rect{10, 10, 20, 20}));
  char title[64];
  // The buffer is not initialised, so the function itself has to write the empty string when there
  // is no window.
  GetPictWinTitle(30, nullptr, title, sizeof title);
  EXPECT_STREQ(title, "");
  tb::WindowPtr pict = OpenPictWin(300, 200, "Render");
  ASSERT_NE(pict, nullptr);
  GetPictWinTitle(30, pict, title, sizeof title);
  EXPECT_NE(std::string(title).find(" : Picture"), std::string::npos) << title;
}

// Rectangles are given as top, left, bottom, right, hence height before width. PaintRect is
// recorded between OpenPicture and ClosePicture, so the picture has content. The tests hand the
// returned handle to OpenPreviewWin and do not dispose of it themselves.
tb::PicHandle PictureOf(int16_t width, int16_t height) {
  const tb::Rect frame{0, 0, height, width};
  tb::PicHandle pict = tb::OpenPicture(&frame);
  tb::PaintRect(&frame);
  tb::ClosePicture();
  return pict;
}

int16_t Height(tb::WindowPtr w) { return static_cast<int16_t>(w->portRect.bottom - w->portRect.top); }

TEST_F(ModelWindows, APreviewWindowTakesItsPictureAndIsAtLeast92High) {
  TempResFileRig images;  // the image store
  ASSERT_EQ(images.Error(), 0);
  tb::WindowPtr owner = OpenWinOfKind("Part", "Part", 44, nullptr);
  ASSERT_NE(owner, nullptr);
  // The picture is 160 x 20, so its width is enough but its height is below the minimum. The
  // window has to grow to 92 high, while the picture's own rectangle stays 160 wide.
  tb::WindowPtr low = OpenPreviewWin(nullptr, nullptr, PictureOf(160, 20), owner);
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(GetWinKind(low), 31);
  EXPECT_EQ(GetLinkedWin(low), owner);
  EXPECT_GE(Height(low), 92);
  EXPECT_GE(Width(low), 160);
  EXPECT_NE(GetWinImage(low), nullptr) << "the picture is the window's image";
  tb::Rect view{}, pict{};
  GetPictWinRects(low, &view, &pict);
  EXPECT_EQ(pict.right - pict.left, 160);
  EXPECT_EQ(CurWin(), low) << "beside a window that is no library part window it comes forward";
  // Without a picture, or with a frame turned over, the plain 128 x 128.
  tb::WindowPtr plain = OpenPreviewWin("Doc", "Plain", nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(GetLinkedWin(plain), plan_) << "no owner: the plan window's";
  EXPECT_NE(Title(plain).find("Plain"), std::string::npos) << Title(plain);
  // The picture is made properly and its frame is spoiled afterwards. The new frame is 10 - 300 =
  // -290 wide and -20000 - 40 = -20040 high. Its window must come out the same size as the one
  // opened without a picture.
  tb::PicHandle bad = PictureOf(50, 50);
  (*bad)->picFrame = tb::Rect{40, 300, -20000, 10};
  tb::WindowPtr turned = OpenPreviewWin(nullptr, nullptr, bad, owner);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(Width(turned), Width(plain));
  EXPECT_EQ(Height(turned), Height(plain));
  for (tb::WindowPtr w : {turned, plain, low}) CloseOneWin(w, false);  // before the image store goes
}

TEST_F(ModelWindows, ALibraryPartDrawingWindowNeedsAnOwnerAndIsEmptiedWhenOpenedAgain) {
  EXPECT_EQ(OpenLibPartDrawWin("P", "P", 21, nullptr), nullptr) << "no owner: a beep";
  tb::WindowPtr owner = OpenWinOfKind("Part", "Part", 44, nullptr);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(OpenLibPartDrawWin(nullptr, nullptr, 30, owner), nullptr) << "only drawing kinds";
  tb::WindowPtr draw = OpenLibPartDrawWin(nullptr, nullptr, 21, owner);
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(GetWinKind(draw), 21);
  EXPECT_EQ(GetLinkedWin(draw), owner);
  // Records go to the drawing of the active window, so this puts two lines into the drawing window
  // and, after the switch, one into the plan. Opening the drawing window again must clear the two,
  // keep the one, and leave the plan as the database context.
  ActivateWin(draw, true);
  AddRecord(kLineType, 1);
  AddRecord(kLineType, 1);
  ActivateWin(plan_, true);
  AddRecord(kLineType, 1);
  EXPECT_EQ(OpenLibPartDrawWin(nullptr, nullptr, 21, owner), draw) << "the owner's window again";
  EXPECT_EQ(DbWinRef(), plan_) << "the context in use comes back";
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 1) << "the plan keeps its drawing";
  ActivateWin(draw, true);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 0) << "the drawing window starts empty";
  // The emptied drawing still accepts records. Both drawings now hold one line each, counted
  // separately after switching between them.
  AddRecord(kLineType, 1);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 1);
  ActivateWin(plan_, true);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 1);
}

}  // namespace

}  // namespace model_windows_test
