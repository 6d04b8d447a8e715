// The parameter records of the library-part settings dialogs: walks over damaged records, the value
// texts and cells of the list, the check-box band of booleans, the flags of edited positions, the
// merge of edited parameters into an element's own, and the dialogs' small rules (the three heights
// of an opening, a quarter turn), and the preview's box, mapping and cache rule.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "library/lib_par_list.h"
#include "library/lib_preview.h"
#include "library/lib_settings_apply.h"
#include "library/lib_settings_dlgs.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "library/room_settings.h"
#include "library/script_globals.h"

namespace lib_settings_test {

namespace {

// One record as the part files keep it: length (a multiple of 8), type, value, name, text.
std::string Rec(const char* name, int16_t type, double value, const char* text = nullptr) {
  std::string r(16, '\0');
  std::memcpy(r.data() + 4, &type, sizeof type);
  std::memcpy(r.data() + 8, &value, sizeof value);
  r += name;
  r += '\0';
  if (type == kParTypeText) {
    r += text != nullptr ? text : "";
    r += '\0';
  }
  r.resize((r.size() + 7) / 8 * 8, '\0');
  const auto len = static_cast<int32_t>(r.size());
  std::memcpy(r.data(), &len, sizeof len);
  return r;
}

tb::Handle HandleOf(const std::string& s) {
  tb::Handle h = NewHdl(static_cast<int32_t>(s.size()));
  if (!s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}

std::string BytesOf(tb::Handle h) { return std::string(*h, static_cast<size_t>(GetHdlSize(h))); }

struct HandleGuard {
  tb::Handle h;
  ~HandleGuard() {
    if (h != nullptr) DisposeHdl(h);
  }
};

// A working list as the dialog holds it: A, B and three parameters of the part.
std::string WorkingList() {
  return Rec("A", 2, 1.0) + Rec("B", 2, 0.6) + Rec("height", 2, 0.75) + Rec("finish", 12, 0, "Oak") +
         Rec("lit", 13, 0.0);
}

}  // namespace

TEST(ParRecordWalk, ValidRecordsAreFoundByPosition) {
  const std::string list = WorkingList();
  EXPECT_EQ(CountPars(list.data(), nullptr, static_cast<int32_t>(list.size())), 5);
  const int32_t at = FindParAtPosition(list.data(), static_cast<int32_t>(list.size()), 3);
  ASSERT_GE(at, 0);
  EXPECT_STREQ(ParRecordName(list.data() + at), "finish");
  EXPECT_STREQ(ParRecordString(list.data() + at), "Oak");
  EXPECT_EQ(FindParAtPosition(list.data(), static_cast<int32_t>(list.size()), 5), -1);
  EXPECT_EQ(FindParAtPosition(list.data(), static_cast<int32_t>(list.size()), -1), -1);
}

TEST(ParRecordWalk, ADamagedRecordEndsEveryWalk) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t valid;
  };
  std::string shortLen = WorkingList();
  const int32_t eight = 8;
  std::memcpy(shortLen.data() + 48, &eight, sizeof eight);  // the third record claims 8 bytes
  std::string pastEnd = WorkingList();
  const int32_t huge = 1 << 20;
  std::memcpy(pastEnd.data() + 24, &huge, sizeof huge);  // B runs past the list
  std::string noNameEnd = Rec("A", 2, 1.0);
  std::memset(noNameEnd.data() + 16, 'x', noNameEnd.size() - 16);  // the name never ends
  std::string noTextEnd = Rec("A", 2, 1.0) + Rec("t", 12, 0, "abc");
  std::memset(noTextEnd.data() + 24 + 18, 'y', 6);  // the string runs to the record's end
  std::string negative = WorkingList();
  const int32_t minus = -24;
  std::memcpy(negative.data(), &minus, sizeof minus);
  const std::vector<Case> cases = {
      {"a length below the fixed header", shortLen, 2},
      {"a length past the end", pastEnd, 1},
      {"a name without its end", noNameEnd, 0},
      {"a string without its end", noTextEnd, 1},
      {"a negative length", negative, 0},
      {"a list cut inside a header", WorkingList().substr(0, 30), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountPars(c.bytes.data(), nullptr, static_cast<int32_t>(c.bytes.size())), c.valid) << c.what;
    EXPECT_EQ(FindParAtPosition(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.valid), -1) << c.what;
  }
}

TEST(ParList, AttributeNamesAreCutOnlyBeyondNineteenCharacters) {
  char out[64];
  FitAttrName("Nineteen characters", out, sizeof out);
  EXPECT_STREQ(out, "Nineteen characters");
  FitAttrName("Twenty-five characters ab", out, sizeof out);
  EXPECT_EQ(std::string(out), std::string("Twenty-five charac") + static_cast<char>(0x85));
}

TEST(ParList, TheCheckBoxBandOfABooleanRow) {
  // 0.64 x (200 - 28) = 110.08: the band runs from 110 to 172 of a list 200 wide.
  const tb::Rect list{0, 0, 100, 200};
  EXPECT_FALSE(InParBoolBand(list, 109));
  EXPECT_TRUE(InParBoolBand(list, 110));
  EXPECT_TRUE(InParBoolBand(list, 171));
  EXPECT_FALSE(InParBoolBand(list, 172));
  const tb::Rect shifted{0, 50, 100, 250};
  EXPECT_FALSE(InParBoolBand(shifted, 159));
  EXPECT_TRUE(InParBoolBand(shifted, 160));
}

TEST(ParList, CellsCarryTheStyleAndKindCodes) {
  char cell[128];
  MakeParCell("Own size", "0.75", false, 2, cell, sizeof cell);
  EXPECT_STREQ(cell, "Own size\t0.75\t2C\tN");
  MakeParCell("Lit", "1", true, 13, cell, sizeof cell);
  EXPECT_STREQ(cell, "Lit\t1\t1C\tB");
}

TEST(ParList, ValueTextsByType) {
  HandleGuard g{HandleOf(Rec("n", 0, 2.6) + Rec("t", 12, 0, "Oak") + Rec("b", 13, 0.7) + Rec("x", 1, 3.0))};
  char text[64];
  int16_t type = -1;
  EXPECT_EQ(FormatParValue(g.h, 0, text, sizeof text, &type), 0);
  EXPECT_STREQ(text, "3");
  FormatParValue(g.h, 1, text, sizeof text, &type);
  EXPECT_STREQ(text, "Oak");
  FormatParValue(g.h, 2, text, sizeof text, &type);
  EXPECT_STREQ(text, "1");
  FormatParValue(g.h, 3, text, sizeof text, &type);
  EXPECT_STREQ(text, "bad Type!");
  EXPECT_EQ(FormatParValue(g.h, 4, text, sizeof text, &type), -1);
}

TEST(ParList, RetypingANumberWithinATenThousandthChangesNothing) {
  HandleGuard g{HandleOf(WorkingList())};
  EXPECT_FALSE(ChangeParValue(g.h, 2, 0.75 + 0.00005, nullptr));
  EXPECT_TRUE(ChangeParValue(g.h, 2, 0.9, nullptr));
  EXPECT_DOUBLE_EQ(ParRecordValue(*g.h + FindParRecord(g.h, 2)), 0.9);
  // A longer string grows its record and keeps the records after it.
  EXPECT_FALSE(ChangeParValue(g.h, 3, 0, "Oak"));
  EXPECT_TRUE(ChangeParValue(g.h, 3, 0, "Walnut with a long name"));
  EXPECT_STREQ(ParRecordString(*g.h + FindParRecord(g.h, 3)), "Walnut with a long name");
  EXPECT_STREQ(ParRecordName(*g.h + FindParRecord(g.h, 4)), "lit");
  EXPECT_FALSE(ChangeParValue(g.h, 9, 1.0, nullptr));
}

TEST(ParList, OnlyPositionsBelowSixtyFourAreFlagged) {
  ParChangeFlags flags{};
  FlagParPosition(&flags, 63);
  EXPECT_EQ(flags.edited[63], 1);
  EXPECT_EQ(flags.any, 1);
  ParChangeFlags none{};
  FlagParPosition(&none, 64);
  FlagParPosition(&none, -1);
  EXPECT_EQ(none.any, 0);
  HandleGuard g{HandleOf(WorkingList())};
  ParChangeFlags byName{};
  EXPECT_EQ(MarkParChanged(g.h, "finish", &byName), 3);
  EXPECT_EQ(byName.edited[3], 1);
  EXPECT_EQ(MarkParChanged(g.h, "absent", &byName), -1);
}

TEST(ParList, TheElementKeepsNoSizesAndTooShortAListIsNone) {
  HandleGuard g{HandleOf(WorkingList())};
  HandleGuard rest{ParsWithoutSizes(g.h)};
  ASSERT_NE(rest.h, nullptr);
  EXPECT_EQ(BytesOf(rest.h), Rec("height", 2, 0.75) + Rec("finish", 12, 0, "Oak") + Rec("lit", 13, 0.0));
  HandleGuard sizes{HandleOf(Rec("A", 2, 1.0) + Rec("B", 2, 0.6))};
  HandleGuard none{ParsWithoutSizes(sizes.h)};
  ASSERT_NE(none.h, nullptr);
  EXPECT_EQ(GetHdlSize(none.h), 0);
}

TEST(ParList, AnElementsRecordsAreTakenByNameWhenTheirTypesAgree) {
  HandleGuard part{HandleOf(WorkingList())};
  // The element has the height under another case, the finish as a number (the part's is a string).
  HandleGuard elem{HandleOf(Rec("HEIGHT", 2, 0.9) + Rec("finish", 2, 5.0) + Rec("lit", 13, 1.0))};
  HandleGuard merged{MergeElemParList(part.h, elem.h)};
  ASSERT_NE(merged.h, nullptr);
  EXPECT_EQ(BytesOf(merged.h), Rec("A", 2, 1.0) + Rec("B", 2, 0.6) + Rec("HEIGHT", 2, 0.9) +
                                   Rec("finish", 12, 0, "Oak") + Rec("lit", 13, 1.0));
}

TEST(MergeChangedPars, OnlyEditedMatchingRecordsAreTaken) {
  // The dialog's parameters (without A and B) and the flags of positions 2 and 3 (its records 0, 1).
  HandleGuard edited{HandleOf(Rec("height", 2, 1.5) + Rec("finish", 12, 0, "Teak") + Rec("lit", 13, 1.0))};
  ParChangeFlags flags{};
  FlagParPosition(&flags, 2);
  FlagParPosition(&flags, 3);
  struct Case {
    const char* what;
    std::string element;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"same names and types", Rec("height", 2, 0.7) + Rec("finish", 12, 0, "Oak") + Rec("lit", 13, 0.0),
       Rec("height", 2, 1.5) + Rec("finish", 12, 0, "Teak") + Rec("lit", 13, 0.0)},
      {"names ignoring case", Rec("Height", 2, 0.7), Rec("height", 2, 1.5)},
      {"another type keeps its own", Rec("height", 3, 0.7) + Rec("finish", 12, 0, "Oak"),
       Rec("height", 3, 0.7) + Rec("finish", 12, 0, "Teak")},
      {"another name keeps its own", Rec("width", 2, 0.7) + Rec("finish", 12, 0, "Oak"),
       Rec("width", 2, 0.7) + Rec("finish", 12, 0, "Teak")},
      {"a longer element keeps its rest", Rec("height", 2, 0.7) + Rec("x", 2, 1) + Rec("y", 2, 2) + Rec("z", 2, 3),
       Rec("height", 2, 1.5) + Rec("x", 2, 1) + Rec("y", 2, 2) + Rec("z", 2, 3)},
  };
  for (const Case& c : cases) {
    HandleGuard elem{HandleOf(c.element)};
    MergeParRecords(elem.h, flags, edited.h);
    EXPECT_EQ(BytesOf(elem.h), c.expected) << c.what;
  }
}

TEST(MergeChangedPars, ABadLengthStopsTheMerge) {
  HandleGuard edited{HandleOf(Rec("height", 2, 1.5) + Rec("finish", 12, 0, "Teak"))};
  ParChangeFlags flags{};
  FlagParPosition(&flags, 2);
  FlagParPosition(&flags, 3);
  std::string element = Rec("height", 2, 0.7) + Rec("finish", 12, 0, "Oak");
  const int32_t bad = 1000;
  std::memcpy(element.data() + 24, &bad, sizeof bad);
  HandleGuard elem{HandleOf(element)};
  EXPECT_TRUE(MergeParRecords(elem.h, flags, edited.h));
  // The first record is taken; the damaged one and what follows stay as they were.
  EXPECT_EQ(BytesOf(elem.h), Rec("height", 2, 1.5) + element.substr(24));
  HandleGuard empty{NewHdl(0)};
  EXPECT_FALSE(MergeParRecords(empty.h, flags, edited.h));
}

TEST(MergeChangedPars, AnInjectedRoomKeepsItsOwnRecordsZeroOneAndThreeToSixteen) {
  std::string room, tool;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "P" + std::to_string(i);
    room += Rec(name.c_str(), 2, 100.0 + i);
    tool += Rec(name.c_str(), 2, 200.0 + i);
  }
  HandleGuard elem{HandleOf(room)};
  HandleGuard defaults{HandleOf(tool)};
  EXPECT_TRUE(MergeParRecords(elem.h, KeptRoomParFlags(), defaults.h));
  for (int i = 0; i < 20; ++i) {
    const bool takesTool = i == 2 || i >= 17;
    EXPECT_DOUBLE_EQ(ParRecordValue(*elem.h + FindParRecord(elem.h, i)), (takesTool ? 200.0 : 100.0) + i) << i;
  }
}

TEST(LibPartSteps, AnEmptyLibraryHasNoNextPart) {
  ResetLoadedLib();
  EXPECT_EQ(NextLibPartOfKind(kLibKindWindow, 0), 0);
  EXPECT_EQ(PrevLibPartOfKind(kLibKindWindow, 1), 0);
}

TEST(OpeningDialog, TheMaskOfTheThreeHeights) {
  EXPECT_EQ(OpeningHeightBits(false, false, true), 0x800u);
  EXPECT_EQ(OpeningHeightBits(true, true, false), 0x4u | 0x8u);
  EXPECT_EQ(OpeningHeightBits(true, false, true), 0x4u | 0x8u);
  EXPECT_EQ(OpeningHeightBits(true, false, false), 0x4u);
  EXPECT_EQ(OpeningHeightBits(false, true, false), 0x8u);
  EXPECT_EQ(OpeningHeightBits(false, false, false), 0u);
}

TEST(ObjectDialog, AQuarterTurnKeepsFullCircleAndWrapsBelowZero) {
  EXPECT_DOUBLE_EQ(TurnAngleDeg(270.0, 90.0), 360.0);
  EXPECT_DOUBLE_EQ(TurnAngleDeg(0.0, -90.0), 270.0);
  EXPECT_DOUBLE_EQ(TurnAngleDeg(350.0, 90.0), 80.0);
}


// ---- The preview ----

TEST(Preview, TheBoxFollowsTheTurnAndGrowsAroundObjects) {
  Transf turn;
  const Coord origin{0.0, 0.0};
  BuildSymbolTransf(&origin, &turn, 1.5707963267948966, 1.0, 1.0);
  // A 2 by 1 box turned a quarter: 1 wide and 2 high; a door or window keeps it, an object gets 0.2
  // of each side more.
  const Box opening = PreviewBox(Box{0.0, 0.0, 2.0, 1.0}, turn, false);
  EXPECT_NEAR(opening.xMax - opening.xMin, 1.0, 1e-9);
  EXPECT_NEAR(opening.yMax - opening.yMin, 2.0, 1e-9);
  const Box object = PreviewBox(Box{0.0, 0.0, 2.0, 1.0}, turn, true);
  EXPECT_NEAR(object.xMax - object.xMin, 1.4, 1e-9);
  EXPECT_NEAR(object.yMax - object.yMin, 2.8, 1e-9);
}

TEST(Preview, DegenerateSymbolsGetABoxThatCanBeShown) {
  Transf none;
  InitTransf(&none);
  struct Case {
    Box symbol;
    double width, height;
  };
  const Case cases[] = {
      {Box{0.5, 0.5, 0.5, 0.5}, 1.0, 0.1},  // a point: 1 wide, then a tenth of that high
      {Box{0.0, 0.0, 0.0, 2.0}, 0.2, 2.0},  // a vertical line: a tenth of its height wide
      {Box{0.0, 0.0, 3.0, 0.0}, 3.0, 0.3},  // a horizontal line
  };
  for (const Case& c : cases) {
    const Box b = PreviewBox(c.symbol, none, false);
    EXPECT_NEAR(b.xMax - b.xMin, c.width, 1e-9);
    EXPECT_NEAR(b.yMax - b.yMin, c.height, 1e-9);
  }
}

TEST(Preview, TheMappingCentresTheBoxAndKeepsItsProportions) {
  // A 2 by 1 box in a 100 x 100 area: 2/100 per pixel both ways, centred vertically.
  double sh = 0, sv = 0, ox = 0, oy = 0;
  const tb::Rect area{10, 20, 110, 120};
  PreviewMapping(Box{0.0, 0.0, 2.0, 1.0}, area, &sh, &sv, &ox, &oy);
  EXPECT_NEAR(sh, 0.02, 1e-12);
  EXPECT_NEAR(sv, 0.02, 1e-12);
  // The left edge of the area is x 0, its middle row y 0.5.
  EXPECT_NEAR(area.left * sh + ox, 0.0, 1e-9);
  EXPECT_NEAR(oy - 60 * sv, 0.5, 1e-9);
}

TEST(Preview, TheCachedSymbolIsKeptUntilTheListOrTheIdChanges) {
  LibSetDlgState state;
  InitLibSetDlgState(&state);
  state.pars = HandleOf(WorkingList());
  // The first preview is always made; its list carries the preview's A and B.
  EXPECT_TRUE(PreparePreviewPars(&state, 2.0, 0.6));
  ASSERT_NE(state.previewPars, nullptr);
  EXPECT_DOUBLE_EQ(ParRecordValue(*state.previewPars + FindParRecord(state.previewPars, 0)), 2.0);
  state.symbolCache = NewHdl(8);
  // Nothing changed: the symbol stays.
  EXPECT_FALSE(PreparePreviewPars(&state, 2.0, 0.6));
  EXPECT_NE(state.symbolCache, nullptr);
  // Another size, another parameter value, another ID: each makes it anew.
  EXPECT_TRUE(PreparePreviewPars(&state, 2.5, 0.6));
  EXPECT_EQ(state.symbolCache, nullptr);
  state.symbolCache = NewHdl(8);
  ASSERT_TRUE(ChangeParValue(state.pars, 2, 0.9, nullptr));
  EXPECT_TRUE(PreparePreviewPars(&state, 2.5, 0.6));
  EXPECT_EQ(state.symbolCache, nullptr);
  std::strcpy(state.idText, "T-1");
  EXPECT_TRUE(PreparePreviewPars(&state, 2.5, 0.6));
  EXPECT_FALSE(PreparePreviewPars(&state, 2.5, 0.6));
  DoneLibSetDlgState(&state);
}

TEST(Preview, OnlyAGlobalTheScriptReadMakesTheSymbolAnew) {
  double saved[kScriptGlobalCount];
  std::memcpy(saved, ScriptGlobals(), sizeof saved);
  LibSetDlgState state;
  InitLibSetDlgState(&state);
  state.pars = HandleOf(WorkingList());
  // The last run read global 9 (the elevation) and global 27 (the first inset value).
  state.usedGlobals[0] = 1u << 9;
  state.usedGlobals[1] = 1u << 1;
  EXPECT_TRUE(PreparePreviewPars(&state, 1.0, 0.6));
  struct Case {
    int32_t global;
    double value;
    bool anew;
  };
  const Case cases[] = {
      {10, 4.0, false},     // not read: the symbol stays
      {9, 9.0 + 0.00005, false},  // read, but within a ten-thousandth
      {9, 1.5, true},
      {26, 3.0, false},
      {27, 0.25, true},
  };
  ScriptGlobals()[9] = 9.0;
  EXPECT_TRUE(PreparePreviewPars(&state, 1.0, 0.6));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.global);
    state.symbolCache = state.symbolCache != nullptr ? state.symbolCache : NewHdl(8);
    ScriptGlobals()[c.global] = c.value;
    EXPECT_EQ(PreparePreviewPars(&state, 1.0, 0.6), c.anew);
    EXPECT_EQ(state.symbolCache == nullptr, c.anew);
    // The snapshot is taken anew each time: the same values again change nothing.
    if (state.symbolCache == nullptr) state.symbolCache = NewHdl(8);
    EXPECT_FALSE(PreparePreviewPars(&state, 1.0, 0.6));
  }
  DoneLibSetDlgState(&state);
  std::memcpy(ScriptGlobals(), saved, sizeof saved);
}

}  // namespace lib_settings_test
