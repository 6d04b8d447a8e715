// The line types dialog: the rules of the dash editor (typed lengths within the period limit, the
// pair count, dragged markers), the records it builds and reads, suggested names, and the dialog
// answered as a user would (typing, deleting, Cancel, the view-only copy).
#include "attributes/dialogs/line_types_dlg.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "attr_dialogs/attr_dlg_rig.h"
#include "dialogs/dialog_items.h"
#include "support/screen_pixels.h"
#include "tools/line_services.h"

namespace line_types_dlg_test {

namespace {

constexpr int16_t kLineTypesDlg = 221;
constexpr int16_t kNewLineTypeDlg = 222;

class LineTypesDlg : public attrdlgtest::AttrDlgTest {
 protected:
  void SetUp() override {
    AttrDlgTest::SetUp();
    const double none[12] = {};
    const double dashes[12] = {5, 2};
    // Line types 1 to 4, then a dashed one of 80 mm (its first dash 20 mm).
    for (const char* name : {"Solid", "Dash A", "Dash B", "Dash C"}) Add(name, 1, name[0] == 'S' ? none : dashes);
    const double eighty[12] = {20, 20, 20, 20};
    dashed_ = Add("Long dash", 2, eighty);
  }
  static int16_t Add(const char* name, int16_t pairs, const double* lengths) {
    tb::Ptr rec = MakeDashedLineType(0, name, 1, 1.0, pairs, lengths);
    EXPECT_NE(rec, nullptr);
    EXPECT_EQ(AddAttr(kAttrLineType, rec), 0);
    int16_t ind = 0;
    std::memcpy(&ind, rec + offsetof(AttrRecHeader, index), sizeof ind);
    tb::DisposePtr(rec);
    return ind;
  }
  static int16_t Read(int16_t ind, double* lengths) { return ReadDashedLineType(GetAttrRec(kAttrLineType, ind), lengths); }
  int16_t dashed_ = 0;
};

TEST_F(LineTypesDlg, TypedLengthsStayWithinThePeriod) {
  const double lengths[12] = {20, 20, 20, 20};
  EXPECT_NEAR(ClampTypedLength(lengths, 0, 60.0), 47.95, 1e-9);
  EXPECT_DOUBLE_EQ(ClampTypedLength(lengths, 0, 30.0), 30.0);
  EXPECT_DOUBLE_EQ(ClampTypedLength(lengths, 1, -3.0), 0.0);
}

TEST_F(LineTypesDlg, RaisingThePairCountSharesWhatIsLeft) {
  struct Case {
    double first, second;
    double added;
  };
  for (const Case& c : {Case{6, 4, 5.0}, Case{60, 40, 1.9875}}) {
    double lengths[12] = {c.first, c.second};
    int16_t pairs = 1;
    SetPairCount(lengths, &pairs, 3);
    EXPECT_EQ(pairs, 3);
    for (int i = 2; i < 6; ++i) EXPECT_NEAR(lengths[i], c.added, 1e-9) << c.first + c.second << " " << i;
    SetPairCount(lengths, &pairs, 1);
    for (int i = 2; i < 12; ++i) EXPECT_DOUBLE_EQ(lengths[i], 0.0);
  }
}

TEST_F(LineTypesDlg, MarkersFollowTheDragWithinThePeriod) {
  double lengths[12] = {10, 5, 10, 5};
  // The last gap marker dragged far beyond the limit stops at 107.95 mm.
  MoveMarker(lengths, 2, 3, 500.0);
  double total = 0.0;
  for (double l : lengths) total += l;
  EXPECT_NEAR(total, 107.95, 1e-9);
  EXPECT_NEAR(lengths[3], 107.95 - 25.0, 1e-9);
  // A marker moved right keeps the later lengths; one moved left of the marker before collapses it.
  double more[12] = {10, 5, 10, 5};
  MoveMarker(more, 2, 0, 12.0);
  EXPECT_DOUBLE_EQ(more[0], 12.0);
  EXPECT_DOUBLE_EQ(more[1], 5.0);
  double back[12] = {10, 5, 10, 5};
  MoveMarker(back, 2, 2, 8.0);
  EXPECT_DOUBLE_EQ(back[2], 0.0);
  EXPECT_DOUBLE_EQ(back[1], 0.0);
  EXPECT_DOUBLE_EQ(back[0], 8.0);
}

TEST_F(LineTypesDlg, DashedRecordsRoundTripIncludingZeroDashes) {
  const double lengths[12] = {4, 2, 0, 3, 1, 1};
  tb::Ptr rec = MakeDashedLineType(0, "x", 1, 1.0, 3, lengths);
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(CheckLineTypeSums(rec));
  double back[12] = {};
  EXPECT_EQ(ReadDashedLineType(rec, back), 3) << "the zero dash stays a pair";
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(back[i], lengths[i], 1e-12) << i;
  tb::DisposePtr(rec);
  // Sizes that grow with the plan are stored in model metres at the scale they were defined at.
  tb::Ptr scaled = MakeDashedLineType(0, "y", 2, 100.0, 1, lengths);
  LineTypeRec head{};
  std::memcpy(&head, scaled, sizeof head);
  EXPECT_NEAR(head.linePeriod, 0.6, 1e-12);
  EXPECT_EQ(ReadDashedLineType(scaled, back), 1);
  EXPECT_NEAR(back[0], 4.0, 1e-9);
  // A dash item longer than its record is refused.
  int32_t length = 0;
  std::memcpy(&length, scaled, sizeof length);
  const int16_t many = 3000;
  std::memcpy(scaled + head.longOffs[3] + 6, &many, sizeof many);
  EXPECT_EQ(ReadDashedLineType(scaled, back), -1);
  tb::DisposePtr(scaled);
}

TEST_F(LineTypesDlg, SuggestedNamesAreNumberedWhenTaken) {
  char out[32];
  SuggestAttrName("Dashed Line", kAttrLineType, false, "Dashed Line", 2, out);
  EXPECT_STREQ(out, "Dashed Line");
  Add("Dashed Line", 1, std::array<double, 12>{1, 1}.data());
  SuggestAttrName("Dashed Line", kAttrLineType, false, "Dashed Line", 2, out);
  EXPECT_STREQ(out, "Dashed Line-002");
  Add("Dashed Line-002", 1, std::array<double, 12>{1, 1}.data());
  SuggestAttrName("Dashed Line", kAttrLineType, false, "Dashed Line", 2, out);
  EXPECT_STREQ(out, "Dashed Line-003");
}

TEST_F(LineTypesDlg, TypingInTheDialogStoresTheClampedLength) {
  LineToolSets().lineType = dashed_;
  tb::AnswerModal(kLineTypesDlg, {tb::TypeIntoItem(11, "60"), tb::ClickItem(1)});
  Settle();
  DoLineTypesDlg();
  double lengths[12] = {};
  ASSERT_EQ(Read(dashed_, lengths), 2);
  EXPECT_NEAR(lengths[0], 47.95, 1e-9);
  EXPECT_EQ(AttrKindChanged(kAttrLineType), 1);
  LineToolSets().lineType = 1;
}

TEST_F(LineTypesDlg, TheFirstFourCannotBeDeleted) {
  for (int16_t ind = 1; ind <= 4; ++ind) {
    LineToolSets().lineType = ind;
    tb::ResetSysBeepCount();
    tb::AnswerModal(kLineTypesDlg, {tb::ClickItem(25), tb::ClickItem(1)});
    Settle();
    DoLineTypesDlg();
    EXPECT_NE(GetAttrRec(kAttrLineType, ind), nullptr) << ind;
  }
  LineToolSets().lineType = dashed_;
  tb::AnswerModal(kLineTypesDlg, {tb::ClickItem(25), tb::ClickItem(1)});
  Settle();
  DoLineTypesDlg();
  EXPECT_EQ(GetAttrRec(kAttrLineType, dashed_), nullptr);
  LineToolSets().lineType = 1;
}

TEST_F(LineTypesDlg, NewLineTypeAsACopyFromDialog222) {
  LineToolSets().lineType = dashed_;
  tb::AnswerModal(kLineTypesDlg, {tb::ClickItem(23), tb::PressModalKey(3)});
  tb::AnswerModal(kNewLineTypeDlg, {tb::PauseModal(static_cast<int16_t>(tb::GetDblTime() + 2)), tb::ClickItem(1)});
  Settle();
  DoLineTypesDlg();
  int16_t ind = 0;
  ASSERT_EQ(FindAttrByName(kAttrLineType, "Copy of Long dash", &ind), 0);
  double lengths[12] = {};
  ASSERT_EQ(Read(ind, lengths), 2);
  EXPECT_DOUBLE_EQ(lengths[0], 20.0);
  EXPECT_EQ(AttrKindChanged(kAttrLineType), 1);
  LineToolSets().lineType = 1;
}

TEST_F(LineTypesDlg, CancelRestoresAndViewOnlyCannotCommit) {
  LineToolSets().lineType = dashed_;
  const std::string before = KindBytes(kAttrLineType);
  tb::AnswerModal(kLineTypesDlg, {tb::TypeIntoItem(11, "3"), tb::ClickItem(23), tb::PressModalKey(27)});
  tb::AnswerModal(kNewLineTypeDlg, {tb::PauseModal(static_cast<int16_t>(tb::GetDblTime() + 2)), tb::ClickItem(1)});
  Settle();
  DoLineTypesDlg();
  EXPECT_EQ(KindBytes(kAttrLineType), before);
  EXPECT_EQ(AttrKindChanged(kAttrLineType), 0);
  EXPECT_EQ(CountSavedAttrBlocks(), 0);
  SetShareMode('V');
  tb::AnswerModal(kLineTypesDlg, {tb::TypeIntoItem(11, "3"), tb::ClickItem(1)});
  Settle();
  DoLineTypesDlg();
  EXPECT_EQ(EndedWith(kLineTypesDlg), 2);
  EXPECT_EQ(KindBytes(kAttrLineType), before);
  LineToolSets().lineType = 1;
}

TEST_F(LineTypesDlg, ScaledRadioStoresModelSizes) {
  LineToolSets().lineType = dashed_;
  tb::AnswerModal(kLineTypesDlg, {tb::ClickItem(7), tb::ClickItem(1)});
  Settle();
  DoLineTypesDlg();
  LineTypeRec head{};
  std::memcpy(&head, GetAttrRec(kAttrLineType, dashed_), sizeof head);
  EXPECT_EQ(head.lineFlags, 2);
  LineToolSets().lineType = 1;
}

// The symbol's items as the clipboard's lists and pasted lists sorted back into items: every item
// type goes to its list; pasted shapes are sorted by where they lie against the box of all of them.
TEST_F(LineTypesDlg, SymbolItemsBecomePatternListsAndPastedShapesAreSorted) {
  const std::map<int16_t, std::vector<double>> items = {
      {1, {2}}, {2, {3}}, {3, {0, 5}}, {4, {1, 2}}, {6, {4, -1, 2}}, {7, {0, 1, 6}},
      {9, {0, 4, 8, -4}}, {11, {5, 0, 1}}, {12, {6, 0, 2, 0.5, 1.5}}};
  LineTypePattern p;
  SymbolToElements(items, 8.0, &p);
  auto entry = [&p](int list, int field) {
    double v = 0;
    std::memcpy(&v, *p.lists[list] + field * 8, 8);
    return v;
  };
  const int32_t counts[kPatternLists] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (int l = 0; l < kPatternLists; ++l) EXPECT_EQ(p.counts[l], counts[l]) << l;
  EXPECT_EQ(entry(0, 1), -4.0);  // the tick across the line height
  EXPECT_EQ(entry(0, 3), 4.0);
  EXPECT_EQ(entry(2, 2), 5.0);   // the dash's end
  EXPECT_EQ(entry(4, 3), 1.0);   // the vertical segment's end
  EXPECT_EQ(entry(5, 2), 6.0);   // the horizontal segment's end
  EXPECT_EQ(entry(8, 4), 1.5);
  for (tb::Handle h : p.lists) tb::DisposeHandle(h);

  // Pasted shapes in plan units (tenths of the millimetres): the box is y -0.4 .. 0.4, its middle
  // the axis; x from the reference point.
  LineTypePattern pasted;
  auto put = [&pasted](int list, std::vector<std::vector<double>> entries) {
    std::vector<double> flat;
    for (auto& e : entries) flat.insert(flat.end(), e.begin(), e.end());
    pasted.lists[list] = tb::NewHandle(static_cast<int32_t>(flat.size() * 8));
    std::memcpy(*pasted.lists[list], flat.data(), flat.size() * 8);
    pasted.counts[list] = static_cast<int32_t>(entries.size());
  };
  put(kPatternSegList, {{0.2, -0.4, 0.2, 0.4},     // across the box: a tick
                        {0.1, 0.1, 0.1, 0.2},      // vertical: type 6
                        {0, 0, 0.5, 0},            // on the axis: a dash
                        {0, 0.3, 0.6, 0.3},        // horizontal: type 7
                        {0, 0.4, 0.8, -0.4}});     // slanted: type 9
  put(kPatternPointList, {{0.3, 0, 0.3, 0}, {0.1, 0.2, 0.1, 0.2}});
  put(kPatternCircList, {{0.5, 0, 0.1, 0, 0}});
  put(kPatternArcList, {{0.6, 0, 0.2, 0.5, 1.5}});
  pasted.refSet = 1;
  pasted.refX = -0.1;
  std::map<int16_t, std::vector<double>> sorted;
  double height = 0;
  ClassifyPastedElems(pasted, &sorted, &height);
  auto near = [](const std::vector<double>& got, const std::vector<double>& want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i) {
      if (std::abs(got[i] - want[i]) > 1e-9) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(sorted[1], {3})) << sorted[1].size();
  EXPECT_TRUE(near(sorted[6], {2, 1, 1}));
  EXPECT_TRUE(near(sorted[3], {1, 5}));
  EXPECT_TRUE(near(sorted[7], {1, 3, 6}));
  EXPECT_TRUE(near(sorted[9], {1, 4, 9, -4}));
  EXPECT_TRUE(near(sorted[2], {4}));
  EXPECT_TRUE(near(sorted[4], {2, 2}));
  EXPECT_TRUE(near(sorted[11], {6, 0, 1}));
  EXPECT_TRUE(near(sorted[12], {7, 0, 2, 0.5, 1.5}));
  EXPECT_NEAR(height, 8.0, 1e-9);
  for (tb::Handle h : pasted.lists) {
    if (h != nullptr) tb::DisposeHandle(h);
  }
}

// A symbol line of paper millimetres: a tick 2 mm high across the line every 10 mm.
int16_t AddTickLine() {
  const std::vector<double> tick{0.0, -1.0, 2.0};
  const int32_t size = static_cast<int32_t>(sizeof(LineTypeRec) + sizeof(LineItem) + tick.size() * sizeof(double));
  tb::Ptr rec = tb::NewPtrClear(size);
  LineTypeRec head{};
  head.head.length = size;
  std::memcpy(head.head.name, "Ticks", 5);
  head.defineScale = 1.0;
  head.linePeriod = 10.0;
  head.lineHeight = 2.0;
  head.lineType = 3;
  head.lineFlags = 1;
  head.numberOfLItems = 1;
  head.longOffs[6] = sizeof head;
  const LineItem item{0, 6, static_cast<int16_t>(tick.size())};
  std::memcpy(rec, &head, sizeof head);
  std::memcpy(rec + sizeof head, &item, sizeof item);
  std::memcpy(rec + sizeof head + sizeof item, tick.data(), tick.size() * sizeof(double));
  EXPECT_TRUE(SetLineTypeSums(rec));
  EXPECT_EQ(AddAttr(kAttrLineType, rec), 0);
  int16_t ind = 0;
  std::memcpy(&ind, rec + offsetof(AttrRecHeader, index), sizeof ind);
  tb::DisposePtr(rec);
  return ind;
}

// Black at h pixels from the pattern editor's start, dv pixels above its line.
bool EditorBlack(int h, int dv) {
  tb::DialogPtr d = GetCurrDlgWin();
  const tb::Rect r = DItemRectOf(d, 28);
  const tb::RGBColor c = ScreenColorAt(d, static_cast<int16_t>(r.left + 17 + h), static_cast<int16_t>(r.bottom - 5 - dv));
  return c.red == 0 && c.green == 0 && c.blue == 0;
}

// The editor shows a symbol line as the plan draws it, at the editor's 3 pixels per millimetre: the
// ticks stand across the line once every period (30 pixels), with nothing between them.
TEST_F(LineTypesDlg, TheEditorDrawsTheSymbolLineItself) {
  LineToolSets().lineType = AddTickLine();
  tb::ResetSysBeepCount();
  LetNextDialogDraw();
  InNextDialog([] {
    tb::ScriptWait(5);
    tb::ScriptCall([](void*) {
      for (int period = 0; period < 3; ++period) {
        EXPECT_TRUE(EditorBlack(30 * period, 2)) << period;
        EXPECT_TRUE(EditorBlack(30 * period, -2)) << period;
      }
      EXPECT_FALSE(EditorBlack(15, 2));
      EXPECT_FALSE(EditorBlack(45, 2));
    }, nullptr);
    tb::ScriptClick(Mid(ItemGlobal(2)));
  });
  DoLineTypesDlg();
  EXPECT_EQ(tb::GetSysBeepCount(), 0);
  LineToolSets().lineType = 1;
}

}  // namespace

}  // namespace line_types_dlg_test
