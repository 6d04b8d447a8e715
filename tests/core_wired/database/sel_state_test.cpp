/*
 * Checks which callbacks run, and in what order, when a selection state is created or disposed for
 * different window kinds. Stub procs each append a word to one shared vector, which the fixture
 * clears before installing them through SetSelStateProcs. The tests compare the whole vector, so a
 * call that is absent, extra or out of order fails. Tear-down disposes the state while the stubs
 * are still installed and then puts an empty proc table in their place.
 */
#include <string>
#include <vector>

#include "database/sel_state.h"
#include "database/selection.h"
#include "support/undo_fixture.h"

namespace sel_state_test {

namespace {

std::vector<std::string> gCalls;
void InitLists() { gCalls.push_back("lists"); }
void DisposeLists() { gCalls.push_back("dispose lists"); }
void InitGrid() { gCalls.push_back("grid"); }
void ClearGrid() { gCalls.push_back("clear grid"); }
void DisposeGrid() { gCalls.push_back("dispose grid"); }
void NewFeedback(WinRef) { gCalls.push_back("feedback"); }
void DisposeFeedback() { gCalls.push_back("dispose feedback"); }
void ClearGWorld() { gCalls.push_back("clear gworld"); }

tb::CGrafPort gWin{};  // a stand-in window: only its address is used

class SelState : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    gCalls.clear();
    SetSelStateProcs(SelStateProcs{InitLists, DisposeLists, InitGrid, ClearGrid, DisposeGrid, NewFeedback,
                                   DisposeFeedback, ClearGWorld});
    // The fixture's selection list belongs to the window whose state is replaced below.
    DisposeSelListHdl();
  }
  void TearDown() override {
    // A test may have disposed its state already, so disposal has to tolerate a second call.
    DisposeSelState();
    SetSelStateProcs(SelStateProcs{});
    UndoFixture::TearDown();
  }
};

TEST_F(SelState, APlanWindowGetsAFullSelectionState) {
  ASSERT_TRUE(NewSelState(&gWin, 22));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"lists", "grid", "feedback", "clear gworld"}));
  EXPECT_NE(CurSelList().items, nullptr);
  EXPECT_EQ(SelListCount(), 0);
  EXPECT_EQ(CurSelState().window, &gWin);
  EXPECT_EQ(CurSelState().kind, 22);
  EXPECT_NE(CurSelState().marks, nullptr);
  EXPECT_EQ(CurSelState().markState[2], 1);
  // The wall entry and the two nonzero fields give the reset something to undo; otherwise the
  // zeros below would prove nothing.
  ASSERT_EQ(AppendSelElem(kWallType, AddElem(kWallType), 0), 0);
  CurSelState().changed = 1;
  CurSelState().markCount = 4;
  ResetSelState(nullptr, 0, false);
  EXPECT_EQ(SelListCount(), 0);
  EXPECT_EQ(CurSelState().changed, 0);
  EXPECT_EQ(CurSelState().markCount, 0);
  EXPECT_EQ(CurSelState().window, &gWin);  // the context stays without setContext
}

TEST_F(SelState, PictureWindowsGetNoSelectionList) {
  ASSERT_TRUE(NewSelState(&gWin, 28));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"clear grid", "clear gworld"}));
  EXPECT_EQ(CurSelList().items, nullptr);
  EXPECT_EQ(CurSelList().capacity, 0);
  // Dropping the first state and its log leaves the next comparison with the calls of the second
  // creation alone.
  DisposeSelState();
  gCalls.clear();
  ASSERT_TRUE(NewSelState(&gWin, 27));  // the 3D window also gets a grid and a list
  EXPECT_EQ(gCalls, (std::vector<std::string>{"clear grid", "grid", "feedback", "clear gworld"}));
  EXPECT_NE(CurSelList().items, nullptr);
}

TEST_F(SelState, DisposingGivesEverythingUp) {
  ASSERT_TRUE(NewSelState(&gWin, 20));
  // Creation has logged its own calls by now; they must go before disposal is compared.
  gCalls.clear();
  DisposeSelState();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"dispose lists", "dispose grid", "dispose feedback", "clear gworld"}));
  EXPECT_EQ(CurSelList().items, nullptr);
  EXPECT_EQ(CurSelState().marks, nullptr);
  EXPECT_EQ(CurSelState().window, nullptr);
  EXPECT_EQ(CurSelState().kind, 0);
}

}  // namespace

}  // namespace sel_state_test
