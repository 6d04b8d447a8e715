// Attribute selection lists and menus: which attributes each mode offers and in which order, the
// modes each filler refuses, menu items named exactly, and list cells of names or record bytes.
#include "attributes/attr_menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "support/alert_rig.h"
#include "support/attr_store_reset.h"

namespace attr_menus_test {

namespace {

// Adds an attribute with the shortest body its kind allows, filled with zeros, and returns the
// index the store gave it.
int16_t Add(AttrKind kind, const std::string& name, uint16_t flags = 0) {
  int16_t index = 0;
  // AttrMinLength counts the head, while AddAttrWith takes only the bytes behind it. A kind
  // without a body gives 0, and the vector size is held at 0 so that a negative difference can't
  // turn into a huge size_t.
  const int32_t body = AttrMinLength(kind) - kAttrHeadSize;
  std::vector<char> bytes(static_cast<size_t>(body > 0 ? body : 0), 0);
  EXPECT_EQ(AddAttrWith(kind, name.c_str(), flags, bytes.data(), body, &index), 0) << name;
  return index;
}

// Returns the offered names in order. The count passed to CollectAttrInds works both ways: it
// brings in the index of the current attribute, or 0, and comes back as the number of entries.
std::vector<std::string> Names(AttrKind kind, int16_t mode, const char* text, int16_t current = 0) {
  int16_t count = current;
  tb::Handle h = nullptr;
  EXPECT_EQ(CollectAttrInds(kind, mode, text, &count, &h), 0);
  std::vector<std::string> out;
  for (int16_t i = 0; i < count; ++i) {
    int16_t ind = 0;
    // The block is a packed array of 16-bit indexes, so entry i starts at byte 2 * i.
    std::memcpy(&ind, *h + 2 * i, 2);
    char name[32] = {};
    GetAttrName(kind, ind, name);
    out.push_back(name);
  }
  if (h != nullptr) {
    // The block has room for one index more than the count: three names take 8 bytes, not 6.
    EXPECT_EQ(tb::GetHandleSize(h), 2 * (count + 1));
    tb::DisposeHandle(h);
  }
  return out;
}

using V = std::vector<std::string>;

class AttrMenus : public ::testing::Test {
 protected:
  void SetUp() override { ResetAttrStore(); }
  void TearDown() override { ResetAttrStore(); }
};

TEST_F(AttrMenus, ModesOfferAndOrder) {
  Add(kAttrMaterial, "b");
  Add(kAttrMaterial, "x.tex");
  Add(kAttrMaterial, "tex.x");
  Add(kAttrMaterial, "A");
  Add(kAttrMaterial, "Y.TEX");
  Add(kAttrMaterial, "a.b");
  // Mode 1 sorts by name without regard to case, which puts "Y.TEX" last, while mode 2 keeps the
  // order of creation.
  EXPECT_EQ(Names(kAttrMaterial, 1, nullptr), (V{"A", "a.b", "b", "tex.x", "x.tex", "Y.TEX"}));
  EXPECT_EQ(Names(kAttrMaterial, 2, nullptr), (V{"b", "x.tex", "tex.x", "A", "Y.TEX", "a.b"}));
  // Mode 4 keeps the names whose extension equals the text in either case; "tex.x" drops out
  // because its "tex" is the stem.
  EXPECT_EQ(Names(kAttrMaterial, 4, "tex"), (V{"x.tex", "Y.TEX"}));
  EXPECT_EQ(Names(kAttrMaterial, 4, "TEX"), (V{"x.tex", "Y.TEX"}));
  // Mode 9 of another kind counts as mode 1.
  EXPECT_EQ(Names(kAttrMaterial, 9, nullptr), Names(kAttrMaterial, 1, nullptr));
}

TEST_F(AttrMenus, ExtensionOrderGoesByTheExtensionThenTheStem) {
  Add(kAttrMaterial, "b.z");
  Add(kAttrMaterial, "a.y");
  Add(kAttrMaterial, "c.y");
  Add(kAttrMaterial, "b.y");
  EXPECT_EQ(Names(kAttrMaterial, 3, nullptr), (V{"a.y", "b.y", "c.y", "b.z"}));
}

TEST_F(AttrMenus, ExtensionOrderNeverMovesANameWithoutADot) {
  // A name without an extension goes in front of nothing and nothing goes in front of it for its
  // extension: the binary insertion leaves it where the entries before it put it.
  Add(kAttrMaterial, "z.b");
  Add(kAttrMaterial, "plain");
  Add(kAttrMaterial, "y.a");
  Add(kAttrMaterial, "a.b");
  // "y.a" stays behind "z.b" although its extension sorts first, because "plain" stands between
  // them. A full sort by extension would break this expectation.
  EXPECT_EQ(Names(kAttrMaterial, 3, nullptr), (V{"z.b", "plain", "y.a", "a.b"}));
}

TEST_F(AttrMenus, LayerModesFollowFlagsAndKeepTheCurrentLayer) {
  const int16_t hidden = Add(kAttrLayer, "Hidden", kLayerHidden);
  const int16_t locked = Add(kAttrLayer, "Locked", kLayerLocked);
  Add(kAttrLayer, "Open");
  (void)hidden;
  // Mode 5 drops both hidden and locked layers, and mode 6 drops just the locked ones.
  EXPECT_EQ(Names(kAttrLayer, 5, nullptr), (V{"Open"}));
  EXPECT_EQ(Names(kAttrLayer, 6, nullptr), (V{"Hidden", "Open"}));
  // With the locked layer passed in as the current one, mode 6 lists it after all, in its place by
  // name.
  EXPECT_EQ(Names(kAttrLayer, 6, nullptr, locked), (V{"Hidden", "Locked", "Open"}));
  EXPECT_EQ(Names(kAttrLayer, 8, nullptr, locked), (V{"Hidden", "Locked", "Open"}));
}

TEST_F(AttrMenus, RoomCategoriesGoByTheirCode) {
  // The record is zeroed and at most size - 1 characters are copied, so the code always ends in a
  // zero byte. The body handed over starts behind the head, since name and flags go in as separate
  // arguments.
  auto addCat = [](const char* name, const char* code) {
    RoomCatRec r{};
    std::strncpy(r.catCode, code, sizeof r.catCode - 1);
    int16_t index = 0;
    EXPECT_EQ(AddAttrWith(kAttrRoomCat, name, 0, reinterpret_cast<const char*>(&r) + kAttrHeadSize,
                          static_cast<int32_t>(sizeof r) - kAttrHeadSize, &index),
              0);
  };
  addCat("Office", "B2");
  addCat("Bath", "C1");
  addCat("Kitchen", "A7");
  // The codes sort as A7, B2, C1, which differs from both the order of creation and the order by
  // name.
  EXPECT_EQ(Names(kAttrRoomCat, 9, nullptr), (V{"Kitchen", "Office", "Bath"}));
}

TEST_F(AttrMenus, FillersRefuseModesTheyDoNotServe) {
  Add(kAttrLayer, "One");
  // Toolbox titles are Pascal strings, with the length in the first byte.
  const unsigned char title[] = {1, 'L'};
  tb::MenuHandle menu = tb::NewMenu(300, title);
  int16_t count = 5;
  tb::Handle h = nullptr;
  // CollectAttrInds serves mode 6 for layers, so the refusal here belongs to the menu filler. It
  // must come before any change: the handle stays null and the menu stays empty.
  EXPECT_EQ(FillAttrMenu(kAttrLayer, menu, 6, nullptr, &count, &h), kAttrBadMode);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(tb::CountMItems(menu), 0);
  // The list is null, so the mode has to be refused before the list is used.
  EXPECT_EQ(FillAttrList(kAttrLayer, nullptr, 9, nullptr, true, 100, &count, &h), kAttrBadMode);
  // Mode 1 is valid, which leaves the kind 11 as the reason for the refusal.
  EXPECT_EQ(FillAttrMenu(11, menu, 1, nullptr, &count, &h), kAttrBadKind);
  EXPECT_EQ(CollectAttrInds(kAttrLayer, 0, nullptr, &count, &h), kAttrBadMode);
  tb::DisposeMenu(menu);
}

TEST_F(AttrMenus, MenuItemsCarryTheNamesExactly) {
  // AppendMenu reads these characters as commands: a semicolon separates items, a parenthesis
  // disables one, and ^ and ! set an icon and a mark. Names passed to it as they are would be
  // split or lose characters.
  Add(kAttrPen, "a;b(c");
  Add(kAttrPen, "^2!x");
  const unsigned char title[] = {1, 'P'};
  tb::MenuHandle menu = tb::NewMenu(301, title);
  const unsigned char first[] = {5, 'F', 'i', 'r', 's', 't'};
  tb::AppendMenu(menu, first);
  int16_t count = 0;
  tb::Handle h = nullptr;
  ASSERT_EQ(AppendAttrNamesToMenu(kAttrPen, menu, 1, nullptr, &count, &h), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(tb::CountMItems(menu), 3);
  unsigned char text[256];
  // "First" holds item 1, so the appended names start at item 2.
  tb::GetMenuItemText(menu, 2, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "a;b(c");
  tb::GetMenuItemText(menu, 3, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "^2!x");
  tb::DisposeHandle(h);
  tb::DisposeMenu(menu);
}

// Adds a window with an empty one-column list to the store reset of the base fixture, for tests
// that look into cells.
class AttrLists : public AttrMenus {
 protected:
  void SetUp() override {
    AttrMenus::SetUp();
    StartAlertRig();
    const tb::Rect bounds{40, 40, 300, 400};
    window_ = tb::NewCWindow(nullptr, &bounds, nullptr, tb::kTrue, 0, reinterpret_cast<tb::WindowPtr>(-1), tb::kFalse, 0);
    tb::SetPort(window_);
    const tb::Rect view{10, 10, 200, 200};
    // The bounds are top, left, bottom, right: no rows yet and one column.
    const tb::ListBounds data{0, 0, 0, 1};
    list_ = tb::LNew(&view, &data, tb::Point{16, 190}, 0, window_, tb::kFalse, tb::kFalse, tb::kFalse, tb::kTrue);
  }
  void TearDown() override {
    // The list is drawn in the window, so it goes first, and the alert rig stops after both are
    // gone.
    if (list_ != nullptr) tb::LDispose(list_);
    if (window_ != nullptr) tb::DisposeWindow(window_);
    StopAlertRig();
    AttrMenus::TearDown();
  }
  // The length goes in as the room in the buffer and comes back as the size of the cell's data, so
  // zero bytes inside a record survive in the string.
  std::string Cell(int16_t row) {
    char data[256] = {};
    int16_t length = sizeof data;
    tb::LGetCell(data, &length, tb::Cell{row, 0}, list_);
    return std::string(data, static_cast<size_t>(length));
  }
  tb::WindowPtr window_ = nullptr;
  tb::ListHandle list_ = nullptr;
};

TEST_F(AttrLists, CellsHoldNamesOrRecordBytes) {
  std::vector<char> body(32, 0x5A);
  int16_t fill = 0;
  // A 32-byte body behind the 48-byte head makes a record of 80 bytes, shorter than the cell of
  // its kind.
  ASSERT_EQ(AddAttrWith(kAttrFill, "Short", 0, body.data(), 32, &fill), 0);
  Add(kAttrFill, "Another");
  int16_t count = 0;
  tb::Handle h = nullptr;
  ASSERT_EQ(FillAttrList(kAttrFill, list_, 1, nullptr, false, 200, &count, &h), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ((*list_)->dataBounds.bottom, 2);
  const std::string cell = Cell(1);  // "Short" after "Another"
  // Fill cells have a fixed 120 bytes: the 80 of this record, then 40 zeros, so a reader of the
  // cell meets no leftover bytes.
  ASSERT_EQ(cell.size(), 120u);
  EXPECT_EQ(cell.substr(0, 80), std::string(GetAttrRec(kAttrFill, fill), 80));
  EXPECT_EQ(cell.substr(80), std::string(40, '\0'));
  tb::DisposeHandle(h);
  // Names only: the rows are made anew.
  ASSERT_EQ(FillAttrList(kAttrFill, list_, 2, nullptr, true, 200, &count, &h), 0);
  // Still 2 rows and not 4, so the earlier rows were dropped. Mode 2 goes by creation, which now
  // puts "Short" first.
  EXPECT_EQ((*list_)->dataBounds.bottom, 2);
  EXPECT_EQ(Cell(0), "Short");
  tb::DisposeHandle(h);
  // A layer record's cell is its head.
  Add(kAttrLayer, "Walls");
  ASSERT_EQ(FillAttrList(kAttrLayer, list_, 1, nullptr, false, 200, &count, &h), 0);
  EXPECT_EQ(Cell(0).size(), 48u);
  tb::DisposeHandle(h);
}

}  // namespace

}  // namespace attr_menus_test
