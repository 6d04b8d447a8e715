// Window repaints: what the frame and the content ask for and in which case, pictures drawn from the
// window's image, the grid display mode and the dark background flag.
#include "plandraw/window_redraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "plandraw/plan_output.h"
#include "plandraw/selection_marks.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "M/store/body_build.h"
#include "M/store/model_store.h"
#include "scripthost/model_build.h"
#include "shared/share_services.h"
#include "tools/coord_input.h"
#include "tools/input_feedback.h"
#include "tools/marquee_services.h"
#include "database/plan_db.h"
#include "support/image_store.h"
#include "support/screen_pixels.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "base/screen_mapping.h"
#include "base/cursors.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/events.h"
#include "shell/main_loop.h"
#include "windows/info_box.h"
#include "windows/window_frames.h"
#include "windows/window_images.h"
#include "platform/toolbox/windows.h"

namespace window_redraw_test {

namespace {

// A fresh model holding one stored body, which the build's body memory then names.
void StoreOneModelBody() {
  // The repaint of the plan is expected to leave GetPrevBody() at 0. Without a body stored here
  // that check would hold even if nothing were reset.
  m3d::InitModelStore(nullptr, nullptr, true);
  m3d::BodyCtx ctx{};
  m3d::InitBodyCtx(&ctx);
  m3d::AddPrimVert(&ctx, 0, 0, 0);
  m3d::StoreBody(&ctx, nullptr);
}

using Log = std::vector<std::string>;

// The fixture's offscreen world plays the repainted window and a second small one plays the window
// that was active before. The calls a repaint makes end up in a frame log and an output log, and
// the tests compare these with the exact order expected.
class WindowRedraw : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    // The modules keep their state in globals, so it is reset before a test as well as after it.
    ResetAll();
    win_ = reinterpret_cast<tb::GrafPtr>(world_);
    const tb::Rect other{0, 0, 10, 10};
    ASSERT_EQ(tb::NewGWorld(&other_, 32, &other, nullptr, nullptr, 0), tb::noErr);
    tb::SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    // The reset runs while both worlds still exist, because the window context may still name one
    // of them.
    ResetAll();
    tb::DisposeGWorld(other_);
    QuickDrawTest::TearDown();
  }
  static void ResetAll() {
    ResetWindowRedraw();
    ResetWindowFrames();
    ResetPlanOutput();
    ResetScreenView();
    ResetSelMarks();
    StoreOneModelBody();
    ResetCoordInput();
    ResetShareState();
    ResetDrawTarget();
    DisposeDispLists();
    ClearUserBreak();
    tb::ResetMenuManager();
  }
  // Reading empties the log, so a check sees just the calls made since the previous one. A second
  // call in a row returns an empty list.
  static Log Frames() {
    Log l = GetWindowFrameLog();
    ClearWindowFrameLog();
    return l;
  }
  static Log Output() {
    Log l = GetPlanOutputLog();
    ClearPlanOutputLog();
    return l;
  }
  // The window as the port and the context of another window, as a repaint finds them.
  tb::GrafPtr OtherPort() const { return reinterpret_cast<tb::GrafPtr>(other_); }
  // Port and context are both moved away from win_, so a repaint has to switch to the window
  // itself and switch back at the end. The log is cleared to drop entries from the setup.
  void FromElsewhere() {
    tb::SetGWorld(other_, nullptr);
    SetDbWinRef(OtherPort());  // another window's context is the live one
    ClearWindowFrameLog();
  }
  tb::GrafPtr CurPort() const {
    tb::GrafPtr p = nullptr;
    tb::GetPort(&p);
    return p;
  }
  tb::GrafPtr win_ = nullptr;
  tb::GWorldPtr other_ = nullptr;
};

TEST_F(WindowRedraw, GridModeRequests) {
  struct Case {
    uint8_t from;
    int16_t request;
    uint8_t to;
  };
  // Request 1 turns 1 into 3 and 2 into 4, leaves 3 and 4 alone and lifts 0 to 1. Request 2 sets
  // mode 2, request 3 sets mode 1, and an unknown request such as 9 changes nothing.
  const Case cases[] = {
      {1, 1, 3}, {2, 1, 4}, {3, 1, 3}, {4, 1, 4}, {0, 1, 1},
      {1, 2, 2}, {3, 2, 2}, {2, 2, 2},
      {2, 3, 1}, {4, 3, 1}, {1, 3, 1},
      {1, 9, 1},
  };
  for (const Case& c : cases) {
    GridMode() = c.from;
    ClearInfoBoxRefreshLog();
    ToggleGridMode(c.request, true);
    EXPECT_EQ(GridMode(), c.to) << "from " << int{c.from} << " request " << c.request;
    EXPECT_EQ(InfoBoxRefreshLog().size(), c.from == c.to ? 0u : 1u) << "the Info box is rebuilt only after a change";
  }
  ResetInfoBox();
  // Despite the name, the call is no switch back and forth: repeating request 1 keeps mode 3, and
  // it takes request 2 or 3 to leave it.
  GridMode() = 1;
  ToggleGridMode(1, false);
  ToggleGridMode(1, false);
  EXPECT_EQ(GridMode(), 3) << "toggling twice from 1 gives 3, then stays";
}

TEST_F(WindowRedraw, GridChangeMarksTheMenuAndTheIndicator) {
  const unsigned char title[] = {4, 'V', 'i', 'e', 'w'};
  tb::MenuHandle menu = tb::NewMenu(131, title);
  // A Pascal string: the first byte is the length, 7, and the semicolons separate four items. The
  // grid item has to be the fourth, where the mark is read below.
  const unsigned char items[] = {7, 'a', ';', 'b', ';', 'c', ';', 'g'};
  tb::AppendMenu(menu, items);
  // ToggleGridMode is not handed the menu, so it has to be in the menu bar to be found. Before-ID
  // 0 puts it at the end of the bar.
  tb::InsertMenu(menu, 0);
  ListPortAsWindow(win_, kWinKindPlan);
  FromElsewhere();
  int16_t mark = 0;

  ToggleGridMode(3, false);
  tb::GetItemMark(menu, 4, &mark);
  EXPECT_EQ(mark, tb::checkMark);
  EXPECT_EQ(Frames(), Log{"gridIndicator"});
  EXPECT_EQ(CurPort(), OtherPort()) << "the port comes back";

  ToggleGridMode(1, false);
  tb::GetItemMark(menu, 4, &mark);
  EXPECT_EQ(mark, tb::noMark) << "hidden";
  EXPECT_EQ(Frames(), Log{"gridIndicator"});

  // The mode still changes to 1 while the control box draws; just the indicator is held back.
  CtlBoxDrawing() = 1;
  ToggleGridMode(3, false);
  EXPECT_EQ(GridMode(), 1);
  EXPECT_TRUE(Frames().empty()) << "no indicator while the control box draws";
  CtlBoxDrawing() = 0;
  PlanDisplayMode() = 2;
  ToggleGridMode(2, false);
  EXPECT_TRUE(Frames().empty()) << "nor outside the standard display";
  tb::DisposeMenu(menu);
}

TEST_F(WindowRedraw, DarkBackgroundByValue) {
  struct Case {
    tb::RGBColor back;
    uint8_t dark;
  };
  // The limit lies between 14999 and 15000 with the other two channels at 0. One bright channel is
  // enough to make the background not dark, as green at 60000 shows.
  const Case cases[] = {
      {{65535, 65535, 65535}, 0}, {{0, 0, 0}, 1}, {{0, 0, 14999}, 1}, {{15000, 0, 0}, 0}, {{3000, 60000, 2000}, 0},
  };
  for (const Case& c : cases) {
    PlanBackColor() = c.back;
    CheckDarkBackColor();
    EXPECT_EQ(DarkBackground(), c.dark) << c.back.red << " " << c.back.green << " " << c.back.blue;
  }
}

TEST_F(WindowRedraw, FrameOfThePlanWindow) {
  ListPortAsWindow(win_, kWinKindPlan);
  FromElsewhere();
  // Mode 2 shows the grid and calls for the indicator. Mode 3, used further down, hides it, and
  // the indicator drops out of the log.
  GridMode() = 2;
  SetShareMode('V');
  DrawWindowFrame(kWinKindPlan, win_);
  // The whole list is compared, so a step that is added, dropped or moved in DrawWindowFrame fails
  // here.
  EXPECT_EQ(Frames(), (Log{"growIcon", "winControls", "gridIndicator", "controls"}));
  EXPECT_EQ(Output(), (Log{"overlays", "share", "ctlBoxOverlay"}));
  EXPECT_EQ(GetLastMousePointResets(), 1);
  EXPECT_EQ(DbWinRef(), OtherPort()) << "the other window's context is live again";
  EXPECT_EQ(CurPort(), OtherPort());

  // A window whose context is current already; no grid, no shared project, another kind.
  SetDbWinRef(win_);
  ClearWindowFrameLog();
  GridMode() = 3;
  SetShareMode(0);
  // The kind passed in is not the plan's although the port is listed as a plan window. The control
  // box overlay must therefore follow the port and not the kind.
  DrawWindowFrame(22, win_);
  EXPECT_EQ(Frames(), (Log{"growIcon", "winControls", "controls"}));
  EXPECT_EQ(Output(), (Log{"overlays", "ctlBoxOverlay"})) << "the registered plan port still gets its overlay";
  // The share mode is still 0 here, so this flag alone must bring the share step back.
  ShareOverlayShown() = 1;
  DrawWindowFrame(kWinKindPlan, win_);
  EXPECT_EQ(Output(), (Log{"overlays", "share", "ctlBoxOverlay"})) << "the shared-project display is on";
}

TEST_F(WindowRedraw, PlanContentIsDrawnBetweenTheMarqueeAndMapped) {
  ListPortAsWindow(win_, kWinKindPlan);
  // The drawing rectangle is the port less the scroll bars: 49 x 33 pixels for the shown 49 x 33 m.
  SetShownRect(Box{0, 0, 49, 33});
  // These values are wrong on purpose. With 49 pixels for 49 m the repaint has to arrive at a
  // scale of 1, which the check of scaleH below looks for.
  ScreenMapping() = ScreenMappingRec{5, 5, 100, 100};
  FromElsewhere();
  AreaShape& marquee = CurMarquee().area;
  marquee.empty = 0;
  marquee.kind = 1;
  marquee.box = Box{2, 2, 20, 20};
  EnableMarquee(true);
  // The marquee has to be on screen beforehand, otherwise the check after the drawing could not
  // tell whether it was put back.
  ShowMarquee();

  EXPECT_FALSE(DrawWindowContents(win_, true)) << "drawn completely";
  EXPECT_TRUE(Output().empty());
  EXPECT_TRUE(IsMarqueeShown()) << "hidden for the contents and shown again";
  EnableMarquee(false);
  ResetMarquee();
  // The log still holds the entries of the drawing, since nothing has read it in between. "valid"
  // comes last: the window is marked as up to date after its contents are there.
  EXPECT_EQ(Frames(), (Log{"growIcon", "winControls", "growIcon", "valid"})) << "replayed from its lists";
  EXPECT_EQ(DbWinRef(), OtherPort());
  EXPECT_EQ(GetSelMarkUpdateCount(), 2) << "by the update drawing, then again by the repaint";
  EXPECT_EQ(m3d::GetPrevBody(), 0) << "the body memory of the build is reset";
  EXPECT_DOUBLE_EQ(ScreenMapping().scaleH, 1.0) << "the plan's mapping is recomputed";
  EXPECT_EQ(CurPort(), OtherPort());

  // A drawing broken off by the user.
  tb::PostEvent(tb::keyDown, 0x1B);
  // 0x1B is the Escape key. The break must be polled and noted before the drawing starts, so the
  // assertion makes sure that the key was taken.
  ASSERT_TRUE(PollUserBreak());
  gDrawInterrupted() = 1;
  MarqueeFrozen() = 1;
  SuspendSelMarks();
  EXPECT_TRUE(DrawWindowContents(win_, false)) << "the drawing was broken off";
  EXPECT_EQ(Output(), Log{}) << "a frozen display keeps its marquee";
  ClearUserBreak();
  // The count is still 2 from the first drawing, so the broken-off one added no update.
  EXPECT_EQ(GetSelMarkUpdateCount(), 2) << "suspended marks are not redrawn";
}

TEST_F(WindowRedraw, PictureWindowsDrawTheirPicture) {
  // The image is kept by a window record: a real window of kind 27, 64 x 48 at (40, 30).
  TempResFileRig store;
  ASSERT_EQ(store.Error(), 0);
  tb::InitWindows();
  tb::Handle rec = tb::NewHandleClear(sizeof(WinRec));
  reinterpret_cast<WinRec*>(*rec)->kind = 27;
  // A Rect lists top, left, bottom, right: 78 - 30 gives a height of 48 and 104 - 40 a width of
  // 64.
  const tb::Rect frame{30, 40, 78, 104};
  tb::SetGWorld(savedPort_, tb::GetMainDevice());  // a window of the screen
  tb::WindowPtr w = tb::NewCWindow(nullptr, &frame, reinterpret_cast<const unsigned char*>("\0"), tb::kTrue,
                                   tb::plainDBox, tb::kFrontmost, tb::kFalse, reinterpret_cast<intptr_t>(rec));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(AddToWinList(w, 27, 0, GetWinClass(27), nullptr));
  // The screen's colour at a local point of the window.
  auto screenAt = [&](int16_t h, int16_t v) { return ScreenColorAt(w, h, v); };
  // A picture of 2 x 1 pixels: red, then blue.
  tb::GWorldPtr src = nullptr;
  const tb::Rect sr{0, 0, 1, 2};
  ASSERT_EQ(tb::NewGWorld(&src, 32, &sr, nullptr, nullptr, 0), tb::noErr);
  tb::SetGWorld(src, nullptr);
  tb::RGBForeColor(&qdtest::kRed);
  const tb::Rect left{0, 0, 1, 1};
  tb::PaintRect(&left);
  tb::RGBForeColor(&qdtest::kBlue);
  const tb::Rect right{0, 1, 1, 2};
  tb::PaintRect(&right);
  tb::Handle pict = emu::PixMapToDIBPict(tb::GetGWorldPixMap(src), &sr, 64, 0);
  // The port is moved back before src is disposed of, so that the current port does not name a
  // world that is gone.
  tb::SetGWorld(world_, nullptr);
  tb::DisposeGWorld(src);
  ASSERT_NE(pict, nullptr);
  SaveWinImage(w, reinterpret_cast<tb::PicHandle>(pict));
  tb::Handle image = GetWinImage(w);
  ASSERT_NE(image, nullptr);
  // The handle's state is put back before the drawing, so the lock bit checked afterwards speaks
  // for the repaint and not for this access.
  RestoreWinImageState(image);
  Clear();

  // False means that the contents were drawn completely. Erasing a window without its picture
  // returns true further down.
  EXPECT_FALSE(DrawWindowContents(w, true));
  EXPECT_TRUE(screenAt(0, 0) == qdtest::kRed);
  EXPECT_TRUE(screenAt(1, 0) == qdtest::kBlue);
  EXPECT_TRUE(screenAt(2, 0) == qdtest::kWhite) << "at the picture's own size";
  EXPECT_EQ(Output(), Log{}) << "nothing else is drawn";
  EXPECT_EQ(GetSelMarkUpdateCount(), 1) << "the selection marks of a picture window";
  EXPECT_FALSE(tb::HGetState(image) & tb::kHandleLockedBit) << "the picture's lock state is put back";

  // Picture display off: the window is erased with its background colour.
  PictWinsShown() = 0;
  SetWinBackColor(w, qdtest::kGreen);
  EXPECT_TRUE(DrawWindowContents(w, true)) << "only erased";
  EXPECT_TRUE(screenAt(0, 0) == qdtest::kGreen);
  EXPECT_TRUE(screenAt(30, 20) == qdtest::kGreen);
  EXPECT_EQ(Output(), Log{});
  EXPECT_FALSE(DrawWindowPicture(w, 27));

  // A damaged picture is not drawn: the content is drawn instead.
  PictWinsShown() = 1;
  const int32_t huge = 1 << 20;
  // The handle is the one kept for the window, so the change reaches the picture that the next
  // drawing uses. It is dereferenced afresh because a block may have moved since.
  std::memcpy(*image + 24 + 8, &huge, 4);
  EXPECT_FALSE(DrawWindowPicture(w, 27));
  EXPECT_FALSE(DrawWindowContents(w, true));
  EXPECT_EQ(Output(), Log{});

  // The image goes first, while the window can still be found. The record goes after the window,
  // which holds it as its reference value.
  ReleaseWinImage(w);
  RemoveFromWinList(w);
  tb::DisposeWindow(w);
  tb::DisposeHandle(rec);
  tb::ResetWindowManager();
}

TEST_F(WindowRedraw, StoredImageWindowsAndRedrawOfContents) {
  ListPortAsWindow(win_, 28);
  // The stored image is set to report failure, and the repaint must still run to its end: one
  // attempt, no update left pending and the window marked valid.
  SetWinStoredImageResult(false);
  RedrawWinContents(win_);
  EXPECT_FALSE(IsWinUpdatePending(win_));
  EXPECT_EQ(Output(), Log{"storedImage"});
  const Log frames = Frames();
  // Calling back() on an empty log would be undefined, so the test stops here if nothing was
  // logged.
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back(), "valid");
}

}  // namespace

}  // namespace window_redraw_test
