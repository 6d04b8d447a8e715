// The stored views of the drawing windows: default names of new views, deleting and showing views,
// a section's list across the closing of its window, and the plan file's blocks checked before they
// are taken.
#include "windows/view_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plandraw/disp_list.h"
#include "platform/toolbox/memory.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/windows_fixture.h"
#include "windows/zoom_history.h"

namespace view_lists_test {

namespace {

// Checks the lists of stored views kept for the drawing windows, including how they are written to
// and read from plan file blocks. Each test starts with one fresh list for the plan window, which
// is then selected, and the calls that add, name, show and delete views work on the selected list.
// Entries 0 and 1 are the fixed Current View and Base View, so stored views begin at index 2 and a
// new list already counts 2. The section test relies on a list being keyed by the section's
// reference number, which lets it be found after its window has gone.
std::string DefaultName() {
  char name[300];
  DefaultViewName(name, sizeof name);
  return name;
}

std::string EntryName(int32_t e) {
  // Zeroed so that a lookup which writes nothing gives an empty string instead of stray bytes.
  char name[300] = {};
  GetViewEntry(e, nullptr, name, sizeof name);
  return name;
}

class ViewLists : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    // Lists can outlast their windows, so leftovers are cleared before the plan's list is made.
    ResetViewLists();
    NewViewList(plan_, 20, 0);
    SelectViewList(plan_);
  }
  void TearDown() override {
    ResetViewLists();
    DisposeDispLists();  // the lists the redraw of a shown view recorded
    WindowsFixture::TearDown();
  }
};

TEST_F(ViewLists, DefaultNamesCountOnFromTheNumbersOfTheStoredViews) {
  ASSERT_EQ(CurViewCount(), 2);
  EXPECT_EQ(DefaultName(), "#0 View") << "the first stored view of a new window";
  ASSERT_TRUE(AddStoredView(Box{0, 0, 1, 1}, "7 Kitchen"));
  // A number at the front of a name counts with or without "#": "7 Kitchen" leads to 8, and "#12"
  // below to 13.
  EXPECT_EQ(DefaultName(), "#8 View");
  ASSERT_TRUE(AddStoredView(Box{0, 0, 2, 2}, "#12"));
  EXPECT_EQ(DefaultName(), "#13 View");
  // Without numbers the count of stored views is the number.
  ResetViewLists();
  NewViewList(plan_, 20, 0);
  ASSERT_TRUE(AddStoredView(Box{0, 0, 1, 1}, "Hall"));
  ASSERT_TRUE(AddStoredView(Box{0, 0, 1, 1}, ""));
  EXPECT_EQ(EntryName(3), "View") << "an empty name takes the default word";
  EXPECT_EQ(DefaultName(), "#2 View");
  EXPECT_EQ(EntryName(0), "Current View");
  EXPECT_EQ(EntryName(1), "Base View");
}

TEST_F(ViewLists, DeletingTheSelectedViewSelectsTheCurrentView) {
  ASSERT_TRUE(AddStoredView(Box{0, 0, 1, 1}, "A"));
  ASSERT_TRUE(AddStoredView(Box{1, 1, 2, 2}, "B"));
  ASSERT_TRUE(AddStoredView(Box{2, 2, 3, 3}, "C"));
  // Entry 3 is "B", since A, B and C take the indices 2, 3 and 4.
  SelectView(3);
  ASSERT_TRUE(DeleteView(3));
  EXPECT_EQ(GetSelectedView(), 0);
  ASSERT_EQ(CurViewCount(), 4);
  EXPECT_EQ(EntryName(2), "A");
  EXPECT_EQ(EntryName(3), "C") << "the names after the deleted one move up";
  Box b{};
  ASSERT_TRUE(GetViewEntry(3, &b, nullptr, 0));
  // Boxes must move up together with names: xMin 2 is the box stored with "C".
  EXPECT_EQ(b.xMin, 2);
  EXPECT_FALSE(DeleteView(1)) << "the fixed entries stay";
  // Index 4 held "C" before the deletion and is now one past the end.
  EXPECT_FALSE(DeleteView(4));
}

TEST_F(ViewLists, ShowingTheBaseViewZoomsToItThenSelectsTheCurrentView) {
  const Box base = ZoomHistoryEntry(0);
  // Zooms to a quarter of the base view, so that showing the base view has something to undo.
  ASSERT_TRUE(PushZoomRect(Box{base.xMin, base.yMin, (base.xMin + base.xMax) / 2, (base.yMin + base.yMax) / 2}));
  SelectViewList(plan_);
  Box zoomed{};
  ASSERT_TRUE(GetViewEntry(0, &zoomed, nullptr, 0));
  EXPECT_NE(zoomed.xMax, base.xMax);
  ASSERT_TRUE(ShowStoredView(1));
  EXPECT_EQ(GetSelectedView(), 0);
  // The last entry of the zoom history is the rectangle now shown.
  const Box top = ZoomHistoryEntry(static_cast<int16_t>(ZoomHistoryLength() - 1));
  // The base view is shown whole (widened to the window's proportions).
  EXPECT_LE(top.xMin, base.xMin + 1e-9);
  EXPECT_LE(top.yMin, base.yMin + 1e-9);
  EXPECT_GE(top.xMax, base.xMax - 1e-9);
  EXPECT_GE(top.yMax, base.yMax - 1e-9);
  EXPECT_GT(top.xMax - top.xMin, zoomed.xMax - zoomed.xMin) << "no longer the zoomed view";
}

TEST_F(ViewLists, ASectionsListOutlivesItsWindowUntilTheSectionGoes) {
  tb::WindowPtr section = CreateWin(&plan_->portRect, nullptr, "S", tb::zoomDocProc, nullptr, 22, 0, nullptr, -1, plan_);
  ASSERT_NE(section, nullptr);
  // The record carries the same reference as the list made next, which ties the window to its
  // list.
  GetWinRec(section)->ref = 4711;
  NewViewList(section, 22, 4711);
  // Counted with the section's list already made, so an unchanged count after the close means that
  // list was kept.
  const int32_t lists = CountViewLists();
  SelectViewList(section);
  ASSERT_TRUE(AddStoredView(Box{0, 0, 5, 5}, "Cut A"));
  DropViewLists(section, 0);  // the section window closes
  EXPECT_EQ(CountViewLists(), lists);
  QuickViewBlock block;
  ASSERT_TRUE(GetQuickView(plan_, 4711, &block));
  // The two fixed entries and "Cut A".
  EXPECT_EQ(block.count, 3);
  // The references of the sections that remain, ended by 0. As 4711 is not among them, its list is
  // dropped.
  const int32_t keep[] = {99, 0};
  DropSectionViewLists(keep);  // the section element is deleted
  EXPECT_FALSE(GetQuickView(plan_, 4711, &block));
  EXPECT_EQ(CountViewLists(), lists - 1);
  CloseOneWin(section, false);
}

// The blocks of a plan file: boxes, offsets and names as GetQuickView gives them.
struct Blocks {
  // Owned by this struct and disposed of in its destructor, so a Blocks must not be copied.
  tb::Handle boxes, offsets, names;
  Blocks(int32_t count, const std::string& nameBytes, const std::vector<int32_t>& offs) {
    boxes = tb::NewHandleClear(count * kViewBoxSize);
    for (int32_t i = 0; i < count; ++i) {
      // Each box starts at its own index, so a box read back shows which entry it came from: xMin
      // 3 means entry 3.
      const Box b{double(i), double(i), double(i) + 1, double(i) + 1};
      std::memcpy(*boxes + i * kViewBoxSize, &b, sizeof b);
    }
    offsets = tb::NewHandleClear(static_cast<int32_t>(offs.size()) * 4);
    std::memcpy(*offsets, offs.data(), offs.size() * 4);
    names = tb::NewHandleClear(static_cast<int32_t>(nameBytes.size()));
    std::memcpy(*names, nameBytes.data(), nameBytes.size());
  }
  ~Blocks() {
    tb::DisposeHandle(boxes);
    tb::DisposeHandle(offsets);
    tb::DisposeHandle(names);
  }
};

TEST_F(ViewLists, StoredViewsFromAFileAreCheckedBeforeTheyAreTaken) {
  ASSERT_TRUE(AddStoredView(Box{0, 0, 1, 1}, "Mine"));
  // The length is given because the names are separated by zero bytes, which would end an ordinary
  // string. Offsets 0 and 1 are the empty names of the fixed entries, "First" starts at 2 and
  // "Second" at 8, with its closing zero at 14.
  const std::string names("\0\0First\0Second\0", 15);
  struct Case {
    const char* what;
    // Entries are taken starting at index from; with 2 the fixed entries are passed over.
    int32_t count, from;
    std::vector<int32_t> offsets;
    std::string names;
  };
  const Case bad[] = {
      {"offset past the names", 4, 2, {0, 1, 2, 40}, names},
      {"negative offset", 4, 2, {0, 1, -2, 8}, names},
      {"count past the boxes", 9, 2, {0, 1, 2, 8}, names},
      {"name without its end", 4, 2, {0, 1, 2, 8}, std::string("\0\0First\0Second", 14)},
      {"from past count", 4, 5, {0, 1, 2, 8}, names},
  };
  for (const Case& c : bad) {
    // The case claiming 9 entries gets only 4 boxes, so its count runs past the block.
    Blocks blocks(c.count == 9 ? 4 : c.count, c.names, c.offsets);
    EXPECT_FALSE(StoreQuickViews(plan_, 0, c.count, c.from, blocks.boxes, blocks.offsets, blocks.names)) << c.what;
    // A refused block must leave the list as it was: two fixed entries and "Mine".
    EXPECT_EQ(CurViewCount(), 3) << c.what;
    EXPECT_EQ(EntryName(2), "Mine") << c.what;
  }
  Blocks good(4, names, {0, 1, 2, 8});
  ASSERT_TRUE(StoreQuickViews(plan_, 0, 4, 2, good.boxes, good.offsets, good.names));
  // The stored views are replaced, not added to: "Mine" is gone and the file's two views follow
  // the fixed entries.
  ASSERT_EQ(CurViewCount(), 4);
  EXPECT_EQ(EntryName(2), "First");
  EXPECT_EQ(EntryName(3), "Second");
  Box b{};
  ASSERT_TRUE(GetViewEntry(3, &b, nullptr, 0));
  EXPECT_EQ(b.xMin, 3);
  // Written back and read again, the list is the same.
  QuickViewBlock block;
  ASSERT_TRUE(GetQuickView(plan_, 0, &block));
  ASSERT_EQ(block.count, 4);
  // The zero offsets only size the handle; the real ones are copied over them next, 4 entries of 4
  // bytes. The names take their length from the handle because they contain zero bytes.
  Blocks copy(4, std::string(*block.names, tb::GetHandleSize(block.names)), {0, 0, 0, 0});
  std::memcpy(*copy.offsets, *block.offsets, 16);
  std::memcpy(*copy.boxes, *block.boxes, 4 * kViewBoxSize);
  ASSERT_TRUE(StoreQuickViews(plan_, 0, 4, 2, copy.boxes, copy.offsets, copy.names));
  EXPECT_EQ(EntryName(3), "Second");
}

}  // namespace

}  // namespace view_lists_test
