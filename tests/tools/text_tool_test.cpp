// The text tool, driven through the nested inputs of the event loop: the box or point of a new text,
// the typing into the field, the store in one undo step, an empty new text that stores nothing, and
// a selected text edited in place: emptied, it is deleted in its step; changed, it is selected again.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>

#include "base/core_hooks.h"
#include "base/screen_mapping.h"
#include "base/text_measure.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "platform/toolbox/events.h"
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "tools/loop_tools.h"
#include "tools/point_script.h"
#include "tools/text_tool.h"
#include "windows/prompt_stack.h"
#include "windows/window_updates.h"

namespace text_tool_test {

namespace {

constexpr int16_t kTextTool = 17;

// Actions run one at a time when the loop is idle with no event waiting.
std::deque<std::function<void()>>& Actions() {
  static std::deque<std::function<void()>> actions;
  return actions;
}
void StartActions() {
  SetMainLoopIdleProc([] {
    tb::EventRecord e{};
    if (Actions().empty() || tb::EventAvail(tb::everyEvent, &e)) return;
    const std::function<void()> next = Actions().front();
    Actions().pop_front();
    next();
  });
}
// The point input given a point (as the point script does).
void GivePoint(Coord pt) {
  Actions().push_back([pt] {
    LoopTools().inputPoint = pt;
    tb::PostEvent(tb::keyDown, 13);
  });
}
void Type(const std::string& text) {
  Actions().push_back([text] {
    for (char c : text) tb::PostEvent(tb::keyDown, static_cast<uint8_t>(c));
  });
}
// A click at a local point of the plan window.
void ClickLocal(tb::Point local) {
  Actions().push_back([local] {
    tb::Point g = local;
    tb::LocalToGlobal(&g);
    tb::PostEventRecord(tb::EventRecord{tb::mouseDown, 0, tb::TickCount(), g, 0});
    tb::PostEventRecord(tb::EventRecord{tb::mouseUp, 0, tb::TickCount(), g, 0});
  });
}

class TextToolTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(kTextTool);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetWordToolSets();
    // Letters ten model units (ten pixels) high at the window's scale of 1:100.
    WordToolSets().textSize = 100.0;
    InstallProbeDrawers();
    ResetPromptStack();
    SetUnIdCounter(400);
    Actions().clear();
    // The part of the plan the window shows, which the texts' regions are clipped to.
    savedHooks_ = GetCoreHooks();
    CoreHooks hooks = savedHooks_;
    hooks.getShownRect = [](Box* out) { *out = Box{0, -300, 400, 0}; };
    SetCoreHooks(hooks);
  }
  void TearDown() override {
    SetCoreHooks(savedHooks_);
    Actions().clear();
    RemoveProbeDrawers();
    SetCurWin(nullptr);
    window_.Close();
    UndoFixture::TearDown();
  }
  // A new point text typed at the click (the window shows y below 0) and ended by a click far from it.
  static void NewPointText(Coord at, const std::string& text) {
    GivePoint(at);
    Type(text);
    ClickLocal(tb::Point{280, 380});
    StartActions();
    InputWord(at, CoordToPt(at), false);
    Actions().clear();
  }
  static std::string TextOf(int32_t ind) {
    Word w;
    std::memcpy(&w, GetElemRec(kWordType, ind), sizeof w);
    const char* t = GetTextMemoStr(w.text);
    const int32_t n = GetTextMemoLength(w.text);
    return t != nullptr && n > 0 ? std::string(t, static_cast<size_t>(n)) : std::string();
  }
  static Word Rec(int32_t ind) {
    Word w;
    std::memcpy(&w, GetElemRec(kWordType, ind), sizeof w);
    return w;
  }
  pointscript::PlanInputWindow window_;
  CoreHooks savedHooks_{};
};

TEST_F(TextToolTest, APointTextIsStoredWithItsTypedTextInOneStep) {
  NewPointText({100, -100}, "Door");
  ASSERT_EQ(GetElemCount(kWordType, nullptr, false), 1);
  const Word w = Rec(1);
  EXPECT_EQ(w.head.state, 1);
  // A point text is as wide as its text (in paper millimetres).
  EXPECT_GT(w.blockWidth, 0.0);
  EXPECT_DOUBLE_EQ(w.blockWidth, MeasureTextWidth(w.font, w.face, w.slant, w.textSize, "Door"));
  EXPECT_EQ(w.byte124, 1) << "a point text";
  EXPECT_EQ(w.anchor.x, 100.0);
  EXPECT_EQ(w.lineCount, 1);
  EXPECT_GT(w.head.unId, 400);
  EXPECT_EQ(TextOf(1), "Door");
  const auto changes = LoggedChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(int16_t{kWordChange}, int32_t{1}));
  EXPECT_EQ(LoopTools().textInput, 0);
  EXPECT_FALSE(LoopTools().textFieldExists);
  EXPECT_EQ(TextFieldTE(), nullptr);
}

TEST_F(TextToolTest, ANewTextLeftEmptyStoresNothing) {
  NewPointText({100, -100}, "");
  EXPECT_EQ(GetElemCount(kWordType, nullptr, false) > 0 ? GetElemRec(kWordType, 1)->state : 0, 0);
  EXPECT_TRUE(LoggedChanges().empty());
}

// The box's anchor: the reference point on the box by the anchor code's row and column.
TEST(WordAnchorPoint, TheCodeNamesTheBoxsColumnAndRow) {
  const Box b{10, 20, 30, 60};
  struct Case {
    int16_t code;
    Coord want;
  };
  for (const Case c : {Case{1, {10, 60}}, Case{2, {20, 60}}, Case{3, {30, 60}}, Case{5, {20, 40}}, Case{7, {10, 20}},
                       Case{9, {30, 20}}, Case{0, {10, 60}}, Case{12, {10, 60}}}) {
    const Coord p = WordAnchorPoint(b, c.code);
    EXPECT_EQ(p.x, c.want.x) << c.code;
    EXPECT_EQ(p.y, c.want.y) << c.code;
  }
}

// A selected text clicked with the text tool is edited in place: emptied, it is deleted in one step
// of its own (1017).
TEST_F(TextToolTest, AnEditedTextEmptiedIsDeletedInOneStep) {
  NewPointText({100, -100}, "abc");
  ASSERT_EQ(TextOf(1), "abc");
  ASSERT_EQ(AppendSelEntry(54, 1, 0), 0);
  const size_t before = LoggedChanges().size();
  Type(std::string("\x1d\x1d\x1d\b\b\b", 6));  // to the end, then three backspaces
  ClickLocal(tb::Point{280, 380});
  StartActions();
  const Coord inside{104, -105};
  InputWord(inside, CoordToPt(inside), true);
  Actions().clear();
  EXPECT_LE(GetElemRec(kWordType, 1)->state, 0) << "the old block is gone";
  for (int32_t i = 2; i <= GetElemCount(kWordType, nullptr, false); ++i) EXPECT_LE(GetElemRec(kWordType, i)->state, 0);
  const auto changes = LoggedChanges();
  ASSERT_EQ(changes.size(), before + 1);
  EXPECT_EQ(changes.back(), std::make_pair(int16_t{kWordChange}, int32_t{-1}));
}

TEST_F(TextToolTest, AnEditedTextKeepsItsIdentityAndIsSelectedAgain) {
  NewPointText({100, -100}, "ab");
  const int32_t unId = Rec(1).head.unId;
  ASSERT_EQ(AppendSelEntry(54, 1, 0), 0);
  Type(std::string("\x1d\x1d", 2) + "c");
  ClickLocal(tb::Point{280, 380});
  StartActions();
  const Coord inside{104, -105};
  InputWord(inside, CoordToPt(inside), true);
  Actions().clear();
  ASSERT_EQ(GetElemCount(kWordType, nullptr, false), 2);
  EXPECT_LE(GetElemRec(kWordType, 1)->state, 0);
  EXPECT_EQ(TextOf(2), "abc");
  EXPECT_EQ(Rec(2).head.unId, unId);
  SelItem last{};
  ASSERT_TRUE(GetSelItem(GetLastSelInd(), &last));
  EXPECT_EQ(last.kind, 54);
  EXPECT_EQ(last.index, 2);
}

}  // namespace

}  // namespace text_tool_test
