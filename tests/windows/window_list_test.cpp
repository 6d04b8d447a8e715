// The window list: insertion and removal, lookups, kinds of foreign windows, and the layer order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/backend/framebuffer.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "windows/window_list.h"

namespace window_list_test {

namespace {

// Checks the ordered window list, in which index 0 is the front. Tests of placing and finding use
// fake addresses, since the list only compares them there. Tests of kinds, owners and layers make
// real windows, because those answers also depend on the window's record, its reference constant
// or the screen's own window chain. Each test starts with a new, empty list, and Order or
// GetWinListIndex shows where the entries ended up.
class WindowList : public ::testing::Test {
 protected:
  // The screen comes first, then QuickDraw, then the Window Manager, each building on the one
  // before. Any list left over is dropped so that counts start at 0.
  void SetUp() override {
    ASSERT_TRUE(tb::StartScreen(800, 600));
    tb::InitGraf(nullptr);
    tb::InitWindows();
    DisposeWinList();
    ASSERT_TRUE(NewWinList());
  }
  // The list goes before the windows, so it does not hold pointers to windows that are already
  // gone.
  void TearDown() override {
    DisposeWinList();
    tb::ResetWindowManager();
    tb::StopScreen();
  }
  // Distinct addresses standing for windows (the list only compares them).
  tb::WindowPtr Fake(int i) { return reinterpret_cast<tb::WindowPtr>(&fakes_[i]); }
  std::vector<tb::WindowPtr> Order() {
    std::vector<tb::WindowPtr> v;
    for (int32_t i = 0; i < CountWinList(); ++i) v.push_back(GetWinListWindow(i));
    return v;
  }
  // Makes a visible window, 150 wide and 100 high, in front of the existing ones. Windows made one
  // after another therefore stand on the screen in reverse order of their making.
  tb::WindowPtr NewWin(int16_t left) {
    const tb::Rect r{40, left, 140, static_cast<int16_t>(left + 150)};
    const unsigned char title[] = {1, 'w'};
    return tb::NewCWindow(nullptr, &r, title, tb::kTrue, tb::documentProc, tb::kFrontmost, tb::kTrue, 0);
  }
  // Only the addresses matter for most uses, so an index passed to Fake must stay below 64. The
  // ports are zeroed because GetWinKind is also asked about one of them.
  tb::CGrafPort fakes_[64]{};
};

TEST_F(WindowList, InsertionPlacesAndGrowth) {
  // The fakes in the list after each call, front first: 0; 0 1; 2 0 1; 3 2 0 1; 3 2 0 4 1.
  ASSERT_TRUE(AddToWinList(Fake(0), 20, 0, 1, nullptr));
  ASSERT_TRUE(AddToWinList(Fake(1), 36, 1, 3, nullptr));              // nil: at the back
  ASSERT_TRUE(AddToWinList(Fake(2), 36, 2, 3, tb::kFrontmost));       // -1: at the front
  ASSERT_TRUE(AddToWinList(Fake(3), 36, 3, 3, Fake(40)));             // unlisted: at the front
  ASSERT_TRUE(AddToWinList(Fake(4), 30, 1, 4, Fake(0)));              // right behind a listed one
  EXPECT_EQ(Order(), (std::vector<tb::WindowPtr>{Fake(3), Fake(2), Fake(0), Fake(4), Fake(1)}));
  EXPECT_EQ(GetWinListCapacity(), 20);
  // Adds 14 entries to the 5 present, which makes 19 and still fits the first capacity of 20.
  for (int i = 5; i < 19; ++i) ASSERT_TRUE(AddToWinList(Fake(i), 36, static_cast<int16_t>(i), 3, nullptr));
  EXPECT_EQ(CountWinList(), 19);
  EXPECT_EQ(GetWinListCapacity(), 20);
  // Growth comes when the count reaches 20, not with the 21st entry, so a full block of 20 is
  // never left without spare room.
  ASSERT_TRUE(AddToWinList(Fake(19), 36, 19, 3, nullptr));
  EXPECT_EQ(GetWinListCapacity(), 40) << "the 20th insertion grows the list by 20";
  for (int i = 19; i >= 5; --i) RemoveFromWinList(Fake(i));
  EXPECT_EQ(CountWinList(), 5);
  EXPECT_EQ(GetWinListCapacity(), 40) << "the list never shrinks";
  RemoveFromWinList(Fake(50));  // unlisted: nothing changes
  EXPECT_EQ(CountWinList(), 5);
}

TEST_F(WindowList, LookupsByKindAndNumber) {
  AddToWinList(Fake(0), 36, 2, 3, nullptr);
  AddToWinList(Fake(1), 36, 5, 3, nullptr);
  AddToWinList(Fake(2), 20, 0, 1, nullptr);
  // Two windows have kind 36, and the one nearer the front is found.
  EXPECT_EQ(FindWin(36), Fake(0));
  EXPECT_EQ(FindWin(27), nullptr);
  EXPECT_EQ(FindWinOfNumber(36, 5), Fake(1));
  // Neither window of kind 36 has the number 0 (they have 2 and 5), so a match here can only come
  // from 0 standing for any number.
  EXPECT_EQ(FindWinOfNumber(36, 0), FindWin(36)) << "number 0 is any";
  // The search starts behind the given window, and null starts it at the front. Passing each
  // result back in visits the windows of a kind in order and ends with null.
  EXPECT_EQ(FindWinIndex(Fake(0), 36), Fake(1)) << "the first of the kind behind the window";
  EXPECT_EQ(FindWinIndex(nullptr, 36), Fake(0));
  EXPECT_EQ(FindWinIndex(Fake(1), 36), nullptr);
  EXPECT_EQ(GetWinListIndex(Fake(2)), 2);
  EXPECT_EQ(GetWinListIndex(Fake(9)), -1);
  // The place argument works as in AddToWinList: kFrontmost, null for the back, or the window to
  // stand behind. The order goes from 0 1 2 to 2 0 1, back to 0 1 2, and then to 0 2 1.
  MoveInWinList(Fake(2), tb::kFrontmost);
  EXPECT_EQ(GetWinListIndex(Fake(2)), 0);
  MoveInWinList(Fake(2), nullptr);
  EXPECT_EQ(GetWinListIndex(Fake(2)), 2);
  MoveInWinList(Fake(2), Fake(0));
  EXPECT_EQ(Order(), (std::vector<tb::WindowPtr>{Fake(0), Fake(2), Fake(1)}));
}

TEST_F(WindowList, ClassesOfTheKinds) {
  struct Case {
    WinKind kind;
    WinClass cls;
  };
  // Samples kinds from each class, including the ends of some ranges. Kinds that belong to no
  // class, such as 15, 25, 29 and 58, give 0.
  const Case cases[] = {{3, 9},  {8, 6},  {9, 6},  {10, 7}, {14, 8}, {20, 1}, {24, 1}, {27, 2}, {28, 2},
                        {30, 4}, {31, 4}, {35, 3}, {49, 3}, {51, 3}, {50, 5}, {52, 5}, {57, 5}, {25, 0},
                        {29, 0}, {58, 0}, {0, 0},  {15, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetWinClass(c.kind), c.cls) << c.kind;
}

TEST_F(WindowList, KindsOfForeignWindows) {
  EXPECT_EQ(GetWinKind(nullptr), 0);
  tb::WindowPtr foreign = NewWin(10);
  const tb::Rect r{50, 50, 150, 250};
  const unsigned char title[] = {1, 'd'};
  // A dialog without items: the item list's count word holds the count less one.
  tb::Handle items = tb::NewHandleClear(2);
  // The word 0xFFFF is -1, the count less one for a list of no items. Both bytes are equal, so
  // byte order does not matter.
  const uint8_t none[2] = {0xFF, 0xFF};
  std::memcpy(*items, none, 2);
  tb::DialogPtr dialog = tb::NewDialog(nullptr, &r, title, tb::kTrue, tb::dBoxProc, tb::kFrontmost, tb::kFalse, 0, items);
  tb::DisposeHandle(items);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetWinKind(dialog), 1) << "a dialog outside the list";
  EXPECT_EQ(GetWinKind(foreign), 2) << "any other window outside the list";
  EXPECT_EQ(GetWinKind(Fake(3)), 2) << "a port that is no window";
  AddToWinList(foreign, 36, 0, 3, nullptr);
  EXPECT_EQ(GetWinKind(foreign), 36) << "listed without a record: the entry's kind";
  EXPECT_EQ(GetWinNumber(foreign), 0);
  // Taken out of the list before it is disposed of, so the list does not keep a dangling pointer.
  RemoveFromWinList(foreign);
  tb::DisposeDialog(dialog);
  tb::DisposeWindow(foreign);
}

TEST_F(WindowList, RemovingAnOwnerClearsItsLinkedWindows) {
  // Records in the reference constants of real windows.
  tb::WindowPtr editor = NewWin(10);
  tb::WindowPtr linked = NewWin(200);
  WinRec recEditor{}, recLinked{};
  recEditor.kind = 50;
  recLinked.kind = 45;
  recLinked.owner = editor;
  // The reference constant holds a handle to the record, that is a pointer to a pointer. These
  // locals act as the master pointers, so they must live as long as the list may read the records.
  WinRec* pe = &recEditor;
  WinRec* pl = &recLinked;
  tb::SetWRefCon(editor, reinterpret_cast<intptr_t>(&pe));
  tb::SetWRefCon(linked, reinterpret_cast<intptr_t>(&pl));
  AddToWinList(editor, 50, 0, 5, nullptr);
  AddToWinList(linked, 45, 0, 3, nullptr);
  EXPECT_EQ(GetLinkedWin(linked), editor);
  EXPECT_EQ(GetLinkedWinKind(linked), 50);
  EXPECT_EQ(FindWinOfOwner(45, editor), linked);
  // Removing a window also goes through the linked records and clears the owner there. Otherwise
  // the linked window would keep pointing to a window that may soon be disposed of.
  RemoveFromWinList(editor);
  EXPECT_EQ(recLinked.owner, nullptr) << "the removed owner is forgotten";
  EXPECT_EQ(GetLinkedWin(linked), nullptr);
  // An owner that left the list by other means is cleared on the next question.
  recLinked.owner = editor;
  EXPECT_EQ(GetLinkedWin(linked), nullptr);
  EXPECT_EQ(recLinked.owner, nullptr);
  RemoveFromWinList(linked);
  tb::DisposeWindow(editor);
  tb::DisposeWindow(linked);
}

TEST_F(WindowList, SortingPutsPalettesInFrontOfDocuments) {
  // Screen order as made (each new window in front): doc20, qv14, pal10a, doc36, pal8, foreign, pal10b.
  struct Made {
    WinKind kind;
    tb::WindowPtr w;
  };
  std::vector<Made> made;
  // Each window opens 40 further right than the last, at 10, 50, 90, 130 and 170.
  for (WinKind k : {20, 14, 10, 36, 8}) made.push_back({k, NewWin(static_cast<int16_t>(10 + made.size() * 40))});
  // This window is never added to the list, so sorting has to place it without an entry to go by.
  tb::WindowPtr foreign = NewWin(500);
  made.push_back({10, NewWin(560)});
  // The list in an order that breaks the layers: documents mixed with palettes.
  for (const Made& m : made) AddToWinList(m.w, m.kind, 0, GetWinClass(m.kind), nullptr);
  // Each window was added at the back, so the list reads 20, 14, 10, 36, 8, 10, with a document on
  // top and palettes behind it.
  SetTopWin(made[0].w);
  EXPECT_FALSE(AreWinsOrdered());

  SortWinLayers();
  // List: the palettes (kinds 10, 10, 8 in their order), then the documents 20, 14, 36.
  std::vector<WinKind> kinds;
  for (int32_t i = 0; i < CountWinList(); ++i) kinds.push_back(GetWinKind(GetWinListWindow(i)));
  // Sorting separates the two layers but keeps the order inside each: 10, 8, 10 are taken from the
  // front to the back of the old list, then 20, 14, 36.
  EXPECT_EQ(kinds, (std::vector<WinKind>{10, 8, 10, 20, 14, 36}));
  // The screen chain follows the list, and the foreign window stands behind every listed one.
  std::vector<tb::WindowPtr> chain;
  for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) chain.push_back(w);
  // Six listed windows and the foreign one.
  ASSERT_EQ(chain.size(), 7u);
  for (int32_t i = 0; i < CountWinList(); ++i) EXPECT_EQ(chain[static_cast<size_t>(i)], GetWinListWindow(i)) << i;
  EXPECT_EQ(chain.back(), foreign);
  EXPECT_EQ(GetTopWin(), GetWinListWindow(0));
  EXPECT_TRUE(IsTopPaletteDialog());
  EXPECT_TRUE(AreWinsOrdered());
  // Highlighting: visible palettes, and the first document only.
  EXPECT_TRUE(reinterpret_cast<tb::WindowPeek>(GetWinListWindow(0))->hilited);
  EXPECT_TRUE(reinterpret_cast<tb::WindowPeek>(GetWinListWindow(3))->hilited);
  EXPECT_TRUE(reinterpret_cast<tb::WindowPeek>(GetWinListWindow(4))->hilited) << "kind 14 is highlighted as a palette";
  EXPECT_FALSE(reinterpret_cast<tb::WindowPeek>(GetWinListWindow(5))->hilited) << "a second document is not";
  // Only the list entries are removed here; the windows themselves are left to ResetWindowManager
  // in TearDown.
  for (const Made& m : made) RemoveFromWinList(m.w);
}

TEST_F(WindowList, TheQuickViewsPaletteStaysBehindItsWindow) {
  tb::WindowPtr plan = NewWin(10);
  tb::WindowPtr qv = NewWin(100);  // in front of the plan
  tb::WindowPtr text = NewWin(200);
  AddToWinList(text, 36, 0, 3, nullptr);
  AddToWinList(qv, 14, 0, 8, nullptr);
  AddToWinList(plan, 20, 0, 1, nullptr);
  SetTopWin(text);
  // Both the list and the screen start as text, qv, plan. The call moves qv to just behind plan,
  // giving text, plan, qv in both.
  KeepQuickViewsBehind(plan, false);
  EXPECT_EQ(tb::GetNextWindow(plan), qv);
  EXPECT_EQ(GetWinListIndex(qv), GetWinListIndex(plan) + 1);
  KeepQuickViewsBehind(plan, false);  // already there: nothing moves
  EXPECT_EQ(tb::GetNextWindow(plan), qv);
  for (tb::WindowPtr w : {plan, qv, text}) RemoveFromWinList(w);
}

}  // namespace

}  // namespace window_list_test
