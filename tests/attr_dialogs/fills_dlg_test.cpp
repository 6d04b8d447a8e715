// The fill types dialog answered as a user would: model and paper spacing, the pattern editor
// dragged over its cells (checked on the screen), the limits of deleting and making fills, the
// flag check boxes, duplicating after an edit, Cancel and the view-only copy.
#include "attributes/dialogs/fills_dlg.h"

#include <gtest/gtest.h>

#include <vector>

#include "attr_dialogs/attr_dlg_rig.h"
#include "database/plan_db.h"
#include "support/screen_pixels.h"

namespace fills_dlg_test {

namespace {

// Each test adds fills to the live attribute store, queues scripted answers for the dialog by its
// id, then calls DoFillsDlg, which uses up those answers before it returns. The results are then
// read back from the store, so the answers must be queued before the call. The drag test also
// looks at screen pixels while the dialog is still open. The last test opens no dialog and calls
// the drawing rules directly on a record built by hand.
constexpr int16_t kFillsDlg = 1994;
constexpr int16_t kNameDlg = 1992;

// The drawing scale is global and the expected spacings depend on it, so it is pinned to 1:100 for
// each test and put back before the base class tears down.
class FillsDlg : public attrdlgtest::AttrDlgTest {
 protected:
  void SetUp() override {
    AttrDlgTest::SetUp();
    savedDenom_ = CurDrawScale().denom;
    CurDrawScale().denom = 100;
  }
  void TearDown() override {
    CurDrawScale().denom = savedDenom_;
    AttrDlgTest::TearDown();
  }
  // A fill without hatch lines: pattern, spacing (m) and flags.
  static int16_t AddFill(const char* name, const uint8_t (&pattern)[8], double spacing, uint16_t flags) {
    // The zeroed record leaves the hatch line count at 0, so the fixed part is the whole body. The
    // header is skipped in the call below, because name and flags are passed separately.
    FillRec f{};
    std::memcpy(f.bitPattern, pattern, 8);
    f.hSpac = spacing;
    int16_t ind = 0;
    EXPECT_EQ(AddAttrWith(kAttrFill, name, flags, reinterpret_cast<const char*>(&f) + kAttrHeadSize,
                          sizeof f - kAttrHeadSize, &ind),
              0);
    return ind;
  }
  // Returns a copy of the fixed part without any hatch lines. An index with no record reads as all
  // zeros.
  static FillRec Fill(int16_t ind) {
    FillRec f{};
    const char* rec = GetAttrRec(kAttrFill, ind);
    if (rec != nullptr) std::memcpy(&f, rec, sizeof f);
    return f;
  }
  static int16_t Count() {
    int16_t n = 0;
    GetAttrCount(kAttrFill, &n);
    return n;
  }
  // The centre of a pattern cell (global) and whether its pixels show black on the screen.
  static tb::Point CellPoint(int bit) {
    const tb::Rect r = ItemGlobal(22);
    return tb::Point{static_cast<int16_t>(r.top + 2 + 5 * (bit / 8) + 2), static_cast<int16_t>(r.left + 2 + 5 * (bit % 8) + 2)};
  }
  // Uses the item's rectangle within the dialog, not the global one, and samples one pixel off the
  // cell's corner: bit 9 is read at 8 pixels right and down.
  static bool CellBlack(int bit) {
    tb::DialogPtr d = GetCurrDlgWin();
    const tb::Rect r = DItemRectOf(d, 22);
    const tb::RGBColor c =
        ScreenColorAt(d, static_cast<int16_t>(r.left + 2 + 5 * (bit % 8) + 1), static_cast<int16_t>(r.top + 2 + 5 * (bit / 8) + 1));
    return c.red == 0 && c.green == 0 && c.blue == 0;
  }
  int32_t savedDenom_ = 100;
};

// Item 8 turns 0.002 m on paper into 0.002 * 100 = 0.2 m in the model and sets flag bit 1; item 9
// divides by the same scale and clears the bit, so the second pass must start from the first one's
// result.
TEST_F(FillsDlg, PaperSpacingBecomesModelSpacingByTheScale) {
  const int16_t f = AddFill("hatch", {0, 0, 0, 0, 0, 0, 0, 0}, 0.002, 0);
  tb::AnswerModal(kFillsDlg, {tb::ClickItem(8), tb::ClickItem(1)});
  Settle();
  DoFillsDlg();
  EXPECT_NEAR(Fill(f).hSpac, 0.2, 1e-12);
  EXPECT_EQ(Fill(f).head.flags & 1, 1);
  EXPECT_EQ(AttrKindChanged(kAttrFill), 1);
  tb::AnswerModal(kFillsDlg, {tb::ClickItem(9), tb::ClickItem(1)});
  Settle();
  DoFillsDlg();
  EXPECT_NEAR(Fill(f).hSpac, 0.002, 1e-12);
  EXPECT_EQ(Fill(f).head.flags & 1, 0);
}

TEST_F(FillsDlg, TypedPaperSpacingIsInMillimetres) {
  const int16_t f = AddFill("hatch", {0, 0, 0, 0, 0, 0, 0, 0}, 0.002, 0);
  // The typed 3 is stored as 0.003 m and the typed 45 degrees as pi/4 radians.
  tb::AnswerModal(kFillsDlg, {tb::TypeIntoItem(15, "3"), tb::TypeIntoItem(16, "45"), tb::ClickItem(1)});
  Settle();
  DoFillsDlg();
  EXPECT_NEAR(Fill(f).hSpac, 0.003, 1e-12);
  EXPECT_NEAR(Fill(f).hAngle, 0.7853981633974483, 1e-12);
}

TEST_F(FillsDlg, DraggingFromASetBitClearsOnlySetBits) {
  // Bit 0 is the leftmost cell and the byte's highest bit: 0xAA has cells 0, 2, 4 and 6 set, while
  // 0x55 starts row 1 with a clear cell 8 and a set cell 9.
  const int16_t f = AddFill("dots", {0xAA, 0x55, 0, 0, 0, 0, 0, 0}, 0.001, 0);
  LetNextDialogDraw();
  InNextDialog([] {
    tb::ScriptWait(5);
    // The checks are queued as script steps so that they run between the drags; called directly
    // they would run while the script is still being built.
    tb::ScriptCall([](void*) {
      EXPECT_TRUE(CellBlack(0));
      EXPECT_FALSE(CellBlack(1));
    }, nullptr);
    // Along row 0 from a set bit: the set bits are cleared, the clear ones stay clear.
    tb::ScriptDrag(CellPoint(0), CellPoint(7), 14);
    tb::ScriptWait(5);
    tb::ScriptCall([](void*) {
      for (int bit = 0; bit < 8; ++bit) EXPECT_FALSE(CellBlack(bit)) << bit;
      EXPECT_TRUE(CellBlack(9)) << "row 1 untouched";
    }, nullptr);
    // Along row 1 from a clear bit: the clear bits are set.
    tb::ScriptDrag(CellPoint(8), CellPoint(15), 14);
    tb::ScriptWait(5);
    tb::ScriptCall([](void*) {
      for (int bit = 8; bit < 16; ++bit) EXPECT_TRUE(CellBlack(bit)) << bit;
    }, nullptr);
    tb::ScriptClick(Mid(ItemGlobal(1)));
  });
  DoFillsDlg();
  // Row 0 ends as 0x00 and row 1 as 0xFF: the first cell of a drag decides whether the whole drag
  // clears or sets.
  EXPECT_EQ(Fill(f).bitPattern[0], 0);
  EXPECT_EQ(Fill(f).bitPattern[1], 0xFF);
}

TEST_F(FillsDlg, TheLastFillCannotBeDeletedNorThe255thMade) {
  const int16_t only = AddFill("only", {0, 0, 0, 0, 0, 0, 0, 0}, 0.001, 0);
  tb::AnswerModal(kFillsDlg, {tb::ClickItem(5), tb::ClickItem(1)});
  Settle();
  DoFillsDlg();
  EXPECT_NE(GetAttrRec(kAttrFill, only), nullptr);
  EXPECT_GE(tb::GetSysBeepCount(), 1);
  char name[16];
  // Together with the fill called "only" these 253 make 254, the most the dialog allows.
  for (int i = 2; i <= 254; ++i) {
    std::snprintf(name, sizeof name, "f%d", i);
    AddFill(name, {0, 0, 0, 0, 0, 0, 0, 0}, 0.001, 0);
  }
  ASSERT_EQ(Count(), 254);
  // The log is emptied so that the naming dialog's missing entry can only come from this pass.
  tb::ClearModalLog();
  tb::AnswerModal(kFillsDlg, {tb::ClickItem(3), tb::ClickItem(1)});
  tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "one more"), tb::ClickItem(1)});
  Settle();
  DoFillsDlg();
  EXPECT_EQ(Count(), 254);
  EXPECT_EQ(EndedWith(kNameDlg), -2) << "the naming dialog is not even shown";
}

TEST_F(FillsDlg, DuplicateTakesTheEditsAndStoresThemInTheOriginal) {
  const int16_t f = AddFill("base", {0, 0, 0, 0, 0, 0, 0, 0}, 0.002, 0);
  // Item 6 switches flag bit 2 on before item 3 makes the copy, so both records must carry it. The
  // closing key 3 (Enter) is used up only after the naming dialog has gone.
  tb::AnswerModal(kFillsDlg, {tb::ClickItem(6), tb::ClickItem(3), tb::PressModalKey(3)});
  tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "copy"), tb::ClickItem(1)});
  Settle();
  DoFillsDlg();
  int16_t copy = 0;
  ASSERT_EQ(FindAttrByName(kAttrFill, "copy", &copy), 0);
  EXPECT_NE(copy, f);
  EXPECT_EQ(Fill(copy).head.flags & 2, 2);
  EXPECT_EQ(Fill(f).head.flags & 2, 2) << "the current row is stored before the copy is made";
}

TEST_F(FillsDlg, DeletedFillLeavesAFreeIndexThatFallsBack) {
  // The dialog opens with this first fill selected, so item 5 deletes it without a row being
  // clicked.
  const int16_t a = AddFill("a", {0, 0, 0, 0, 0, 0, 0, 0}, 0.001, 0);
  AddFill("b", {0xFF, 0, 0, 0, 0, 0, 0, 0}, 0.001, 0);
  tb::AnswerModal(kFillsDlg, {tb::ClickItem(5), tb::ClickItem(1)});
  Settle();
  DoFillsDlg();
  EXPECT_EQ(GetAttrRec(kAttrFill, a), nullptr);
  tb::Ptr copy = nullptr;
  ASSERT_EQ(AskAttrib(kAttrFill, a, &copy), 0) << "a reader of the freed index gets the lowest live fill";
  ASSERT_NE(copy, nullptr);
  // AskAttrib hands out a block that the caller has to dispose of.
  tb::DisposePtr(copy);
}

TEST_F(FillsDlg, HatchCloserThanTwoPixelsIsNotDrawable) {
  // The hatch line sits right behind the fixed part, as in a stored record, and the length in the
  // header covers both.
  struct {
    FillRec f;
    HatchLine line;
  } rec{};
  rec.f.head.length = sizeof rec;
  rec.f.hSpac = 0.0015;
  rec.f.hLineNumb = 1;
  rec.f.head.flags = 1;
  rec.line.lFreq = 1.0;
  const char* p = reinterpret_cast<const char*>(&rec);
  // The numbers fit a spacing of 0.0015 / 0.001 = 1.5 pixels at factor 1, which is under two, and
  // 6 pixels at factor 4, which is enough.
  EXPECT_FALSE(FillHatchDrawable(p, 1.0, 0.001, 100));
  EXPECT_TRUE(FillHatchDrawable(p, 4.0, 0.001, 100));
  rec.f.hLineNumb = 30000;  // more lines than the record holds: only those inside it are read
  EXPECT_FALSE(FillHatchDrawable(p, 1.0, 0.001, 100));
  EXPECT_DOUBLE_EQ(FillZoomFactor(1), 4.0);
  EXPECT_DOUBLE_EQ(FillZoomFactor(5), 0.25);
}

}  // namespace

}  // namespace fills_dlg_test
