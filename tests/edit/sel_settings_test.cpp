// The settings command's selection services and the wall settings applied to selected walls, on a
// plan database (the editing folder's fixture): which entries count and which are dropped, the
// masked write-back of a wall record, the override of the Info box, and the whole step taken back
// when a copy cannot be had.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/record_store.h"
#include "database/heap_blocks.h"
#include "database/undo_log.h"
#include "edit/3d/xform_3d_cmds.h"
#include "edit/undo_redo.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "settings/dialogs/apply/wall_apply.h"
#include "support/cur_win_rig.h"
#include "tools/wall_make.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"
#include "undo_redo_fixture.h"

namespace sel_settings_test {

namespace {

// For values computed in double. Where a composite's thickness is involved the tests allow 1e-6,
// because it is stored as a float and 0.2f is not exactly 0.2.
constexpr double kEps = 1e-9;

class SelSettings : public DbOpsFixture {
 protected:
  // The fault hook is removed before the base class cleans up, so that memory calls there cannot
  // be made to fail when a test left early.
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    DbOpsFixture::TearDown();
  }
  // A wall from a to b on layer 1, 0.3 thick with the reference line on its first face.
  static int32_t Wall30(Coord a, Coord b) {
    // Writes the fields directly and does not renew the check sum. Tests that compare whole
    // records call FixWallCheckSums before they take their copies.
    const int32_t w = AddWallAt(a, b);
    Wall* r = R<Wall>(kWallType, w);
    r->head.layer = 1;
    r->thick = 0.3;
    r->offset = 0.0;
    r->skinOrder = 0;
    r->height = 3.0;
    r->fillPen = 5;
    return w;
  }
  // The kind is the selection list's own code, such as 1 for a wall and 21 for a wall of the
  // second kind, and not the element type code.
  static void Select(uint8_t kind, int32_t index) { ASSERT_EQ(AppendSelEntry(kind, index, 1), 0); }
  static int16_t AddComposite(float thick) {
    // The struct is handed over as raw bytes with its size, so the order and types of its fields
    // are what the attribute store receives.
    struct {
      float totalThick;
      int16_t nVariation;
      int16_t reserved;
    } body{thick, 0, 0};
    int16_t ind = 0;
    EXPECT_EQ(AddAttrWith(kAttrComposite, "Comp", 0, &body, sizeof body, &ind), 0);
    return ind;
  }
  // The override path of the settings command on the selected walls, inside one undo step.
  static void ApplyOverride(const SettingsOverride& ovr) {
    BegUndoStep(503);
    int32_t prime = 0;
    // Runs from the end of the list and stops at the first entry that is not empty, so the wall
    // selected last becomes the prime one. Entries of kind 0 are empty and are passed over.
    for (int32_t pos = SelListCount(); pos >= 1 && prime == 0; --pos) {
      SelItem e{};
      if (GetSelItem(pos, &e) && e.kind != 0) prime = e.index;
    }
    ChWall_Elem(SelListCount(), SelListCount(), prime, &ovr, nullptr);
    EndUndoStep(503);
  }
  // The walls' check sums as a store leaves them, so that records can be compared byte for byte.
  static void FixWallCheckSums() {
    for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
      UpdElemCheckSum(GetElemRec(kWallType, i), false);
    }
  }
  // Compares bytes, so check sums count as well as the visible fields. The size check returns
  // early, which keeps the loop from reading past the shorter list.
  static void ExpectSameWalls(const std::vector<Wall>& a, const std::vector<Wall>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(std::memcmp(&a[k], &b[k], sizeof(Wall)), 0) << k;
  }
  // Returns copies of the records, which stay as they were while the edits under test change or
  // replace the table's own.
  static std::vector<Wall> LiveWalls() {
    std::vector<Wall> out;
    for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
      if (State(kWallType, i) > 0) out.push_back(*R<Wall>(kWallType, i));
    }
    return out;
  }
};

TEST_F(SelSettings, CountingRefusalsThatAgreeGiveTheNegatedReason) {
  const int16_t locked = AddLayer(kLayerLocked);
  struct Case {
    const char* what;
    std::vector<int16_t> layers;
    int32_t count, editable;
  };
  // When no entry can be edited, the result is the reason with a minus sign if it is the same for
  // all, and 0 if the reasons differ. As soon as one can be edited it is their number, as with the
  // single wall on layer 1 in the last row.
  const Case cases[] = {
      {"all editable", {1, 1, 1}, 3, 3},
      {"none editable, one reason", {locked, locked, locked}, 3, -kEditRightLocked},
      {"none editable, two reasons", {locked, 99, locked}, 3, 0},
      {"some editable", {locked, 1, locked}, 3, 1},
  };
  for (const Case& c : cases) {
    ClearSelList();
    for (int16_t layer : c.layers) {
      const int32_t w = Wall30({0, 0}, {1, 0});
      R<Wall>(kWallType, w)->head.layer = layer;
      Select(1, w);
    }
    // The code goes in and may come out changed, so it is set again for each case.
    int16_t code = 3, undo = 0;
    int32_t count = 0, editable = 0;
    CountSelOfType(&code, &undo, 3, &count, &editable);
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(editable, c.editable) << c.what;
    EXPECT_EQ(code, 3) << c.what;
    // A prime entry is found even when none of the walls may be edited.
    EXPECT_GT(SelPrimePos(), 0) << c.what;
  }
}

TEST_F(SelSettings, OnlyWallsOfTheSecondKindCountAs410UnderTheWallUndoName) {
  const int32_t w2 = AddElem(kWall2Type);
  R<Wall2>(kWall2Type, w2)->head.layer = 1;
  Select(21, w2);
  int16_t code = 3, undo = 0;
  int32_t count = 0, editable = 0;
  CountSelOfType(&code, &undo, 3, &count, &editable);
  EXPECT_EQ(code, kWall2ChangeCode);
  EXPECT_EQ(undo, 3);
  EXPECT_EQ(count, 1);
  // With a wall of the first kind selected too, walls are counted.
  const int32_t w = Wall30({0, 0}, {1, 0});
  Select(1, w);
  // The call above turned the code into the one for walls of the second kind, so it starts again
  // from 3.
  code = 3;
  CountSelOfType(&code, &undo, 3, &count, &editable);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(count, 1);
  // The prime position is that of the wall counted, which is second in the list. The other entry
  // stays selected but is not counted.
  EXPECT_EQ(SelPrimePos(), 2);
}

TEST_F(SelSettings, PreparationDropsWhatAnotherEntryCovers) {
  // A linear dimension with one point and two texts of that point.
  const int32_t dim = AddElem(kDimType);
  const int32_t point = AddElem(kDimElemType);
  R<DimElem>(kDimElemType, point)->dim = dim;
  const int32_t t1 = AddElem(kNoteType), t2 = AddElem(kNoteType);
  for (int32_t t : {t1, t2}) {
    // A dimension's text names the point as its owner, and the point names its dimension.
    // Preparation has to follow both links to see that a text is covered by the selected
    // dimension.
    R<Note>(kNoteType, t)->ownerKind = 0;
    R<Note>(kNoteType, t)->owner = point;
  }
  // A wall holding a window whose label is selected with the wall.
  const int32_t wall = Wall30({0, 0}, {5, 0});
  const int32_t wind = AddOpening(wall, 2);
  // The label belongs to the window and not to the wall, so it is covered through two links: label
  // to window, window to wall.
  const int32_t label = R<Wind>(kWindType, wind)->label;
  R<Label>(kLabelType, label)->ownerKind = static_cast<uint8_t>(kWindType);
  R<Label>(kLabelType, label)->owner = wind;

  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, int32_t>> sel;
    bool penLayer;
    std::vector<std::pair<uint8_t, int32_t>> kept;
  };
  // An entry goes when another selected one covers it, in whichever order they were selected. Of
  // two texts of one point the first stays, except for a pen and layer change, which keeps both.
  const Case cases[] = {
      {"a text selected with its dimension", {{20, dim}, {36, t1}}, false, {{20, dim}}},
      {"two texts of one point", {{36, t1}, {36, t2}}, false, {{36, t1}}},
      {"two texts of one point, pen and layer", {{36, t1}, {36, t2}}, true, {{36, t1}, {36, t2}}},
      {"a point selected with its dimension", {{49, point}, {20, dim}}, false, {{20, dim}}},
      {"a label with the wall holding its window", {{40, label}, {1, wall}}, false, {{1, wall}}},
      {"a label alone", {{40, label}}, false, {{40, label}}},
  };
  for (const Case& c : cases) {
    ClearSelList();
    for (const auto& [kind, ind] : c.sel) Select(kind, ind);
    PrepSelForSettings(c.penLayer);
    // Shows that the preparation did not run short of memory on the way to this result.
    EXPECT_EQ(MemFullFlag(), 0) << c.what;
    std::vector<std::pair<uint8_t, int32_t>> kept;
    for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
      SelItem e{};
      if (GetSelItem(pos, &e) && e.kind != 0) kept.emplace_back(e.kind, e.index);
    }
    EXPECT_EQ(kept, c.kept) << c.what;
  }
}

TEST_F(SelSettings, WallWriteBackByMask) {
  struct Case {
    const char* what;
    uint8_t refKind;
    double offset;
    // The bits used here are 0x100 for the pen, 0x2000 for the thickness and 0x4000 for the
    // reference offset. A setting whose bit is not given must leave the wall's field as it was.
    SettingsMask mask;
    double thick;  // the settings' thickness
    double wantThick, wantOffset;
    int8_t wantPen;
  };
  // For kind 0 the sum stays: -0.3 + 0.3 and -0.5 + 0.5 are both 0. For kind 1 the offset itself
  // stays at 0. On the centre line it is minus half the thickness, so 0.3 to 0.5 takes it from
  // -0.15 to -0.25.
  const Case cases[] = {
      {"pen only", 0, 0.0, 0x100, 0.5, 0.3, 0.0, 9},
      {"pen only keeps a centre offset", 2, -0.15, 0x100, 0.5, 0.3, -0.15, 9},
      // Kind 0 places the reference line on the face at offset + thickness, kind 1 on the face at
      // offset: that face stays on the line and the other one moves.
      {"thicker, reference on a face of kind 0", 0, -0.3, 0x2000, 0.5, 0.5, -0.5, 1},
      {"thicker, reference on a face of kind 1", 1, 0.0, 0x2000, 0.5, 0.5, 0.0, 1},
      {"a new reference offset moves the line into the wall", 1, 0.0, 0x4000, 0.1, 0.3, -0.1, 1},
      {"thicker on the centre line grows both ways", 2, -0.15, 0x2000, 0.5, 0.5, -0.25, 1},
  };
  for (const Case& c : cases) {
    Wall w{};
    w.head.state = 1;
    w.skinOrder = c.refKind;
    w.thick = 0.3;
    w.offset = c.offset;
    WallSettings set{};
    // Pen 9 is in the settings in every row, so a row without 0x100 shows that the wall's pen 1 is
    // kept.
    set.pen = 9;
    set.thick = c.thick;
    set.refKind = c.refKind;
    set.offset = 0.1;  // written with 0x4000 only
    WriteWallSettings(&w, set, c.mask, false, 0.0);
    EXPECT_NEAR(w.thick, c.wantThick, kEps) << c.what;
    EXPECT_NEAR(w.offset, c.wantOffset, kEps) << c.what;
    EXPECT_EQ(w.head.state, c.wantPen) << c.what;
  }
}

TEST_F(SelSettings, OverrideElevationsAreAbsolute) {
  Wall w{};
  w.head.state = 1;
  w.bottom = 0.5;
  w.height = 3.0;  // top at story level + 3.5
  WallSettings set{};
  set.bottom = 11.0;  // story at 10: bottom 1 above it, the top stays at 13.5
  WriteWallSettings(&w, set, 0x1000, true, 10.0);
  EXPECT_NEAR(w.bottom, 1.0, kEps);
  EXPECT_NEAR(w.height, 2.5, kEps);
  // With 0x800 in the override the height field is an absolute top. The bottom is now at 10 + 1,
  // so a top at 14 leaves a height of 3.
  set.height = 14.0;  // a new top
  WriteWallSettings(&w, set, 0x800, true, 10.0);
  EXPECT_NEAR(w.height, 3.0, kEps);
}

TEST_F(SelSettings, RemovingGablesFreesTheChainOfEveryChangedWall) {
  const int32_t a = Wall30({0, 0}, {5, 0}), b = Wall30({0, 3}, {5, 3});
  const int32_t ga = AddGable(a), gb = AddGable(b);
  for (int32_t w : {a, b}) {
    // The settings are written to a copy of the wall, as for a replacement record, yet the gables
    // in the table have to be freed as well. Two walls are used because each has a chain of its
    // own.
    Wall rec = *R<Wall>(kWallType, w);
    WallSettings set{};
    WriteWallSettings(&rec, set, 0x400, false, 0.0);
    EXPECT_EQ(rec.firstGable, 0);
  }
  EXPECT_LE(State(kGableType, ga), 0);
  EXPECT_LE(State(kGableType, gb), 0);
}

TEST_F(SelSettings, ACompositeBelowTheOffsetPutsTheReferenceOnTheFace) {
  const int16_t comp = AddComposite(0.2f);
  const int32_t w = Wall30({0, 0}, {5, 0});
  // The reference line 0.25 inside the wall from its face, more than the composite is thick.
  R<Wall>(kWallType, w)->skinOrder = 1;
  // The line lies 0.25 inside the wall, which fits a thickness of 0.3 but not the composite's 0.2,
  // so it would end up outside the wall.
  R<Wall>(kWallType, w)->offset = -0.25;
  Select(1, w);
  SettingsOverride ovr{};
  ovr.setAttr = true;
  // A negative number names a composite, both in the override and in the wall's fillInd.
  ovr.attr = static_cast<int16_t>(-comp);
  ApplyOverride(ovr);
  const std::vector<Wall> walls = LiveWalls();
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_EQ(walls[0].fillInd, -comp);
  EXPECT_NEAR(walls[0].thick, 0.2, 1e-6);
  EXPECT_NEAR(walls[0].offset, 0.0, 1e-6);  // the reference line on the face
  // The override sets the attribute alone, 0x80. The composite brings its own thickness, 0x2000,
  // and the offset that no longer fits adds 0x4000.
  EXPECT_EQ(LastSettingsMask(), 0x80u | 0x2000u | 0x4000u);
}

TEST_F(SelSettings, TheOverrideChangesEveryWallInOneUndoStepThatUndoTakesBack) {
  const int16_t other = AddLayer(0);
  for (int k = 0; k < 3; ++k) Select(1, Wall30({0, 3.0 * k}, {5, 3.0 * k}));
  // The check sums must be right before the copies are taken, or the walls brought back by Undo
  // would differ from them in these bytes.
  FixWallCheckSums();
  const std::vector<Wall> before = LiveWalls();
  SettingsOverride ovr{};
  ovr.setLayer = true;
  ovr.layer = other;
  ApplyOverride(ovr);
  const std::vector<Wall> walls = LiveWalls();
  ASSERT_EQ(walls.size(), 3u);
  for (const Wall& w : walls) {
    EXPECT_EQ(w.head.layer, other);
    EXPECT_NEAR(w.thick, 0.3, kEps);
  }
  int32_t pos = CurUndoLog().position;
  DoUndoRedo(-1, &pos);
  // The changed copies are no longer live after Undo, so the live walls must be the three old
  // records again, byte for byte.
  ExpectSameWalls(LiveWalls(), before);
}

// The wall table holds room for two copies; growing it for the third fails.
tb::MemFault FailWallTableGrowth(tb::MemCall call, tb::Size requested) {
  // Matches a single request: the full table of 7 records growing by 50. Other memory calls go
  // through, so the failure falls on the third copy and nowhere else.
  if (call == tb::MemCall::kSetHandleSize && requested == (7 + 50) * static_cast<tb::Size>(sizeof(Wall))) {
    return tb::MemFault::kFail;
  }
  return tb::MemFault::kNone;
}

TEST_F(SelSettings, AnAbortInTheThirdOfFiveWallsLeavesAllFiveAndNoRedo) {
  const int16_t other = AddLayer(0);
  for (int k = 0; k < 5; ++k) Select(1, Wall30({0, 3.0 * k}, {5, 3.0 * k}));
  tb::Handle table = nullptr;
  int32_t count = 0, recSize = 0;
  ASSERT_TRUE(GetElemTableView(kWallType, &table, &count, &recSize));
  ASSERT_EQ(count, 5);
  // Five walls plus room for two more records. The copies of the first two walls fill the table,
  // and the third needs it to grow.
  tb::SetHandleSize(table, 7 * recSize);
  ASSERT_EQ(tb::MemError(), 0);
  FixWallCheckSums();
  const std::vector<Wall> before = LiveWalls();
  const int32_t stepsBefore = CurUndoLog().stepCount;
  // Set only now, so that building the scene is not affected, and removed again right after the
  // command, before the results are read.
  tb::SetMemFaultHook(FailWallTableGrowth);
  SettingsOverride ovr{};
  ovr.setLayer = true;
  ovr.layer = other;
  ApplyOverride(ovr);
  tb::SetMemFaultHook(nullptr);
  // The first two walls had already been replaced when the third failed, so this holds only if the
  // whole step is taken back.
  ExpectSameWalls(LiveWalls(), before);
  EXPECT_EQ(CurUndoLog().stepCount, stepsBefore);
  EXPECT_EQ(CurUndoLog().position, CurUndoLog().count);  // nothing to redo
}

TEST_F(SelSettings, PenAndLayerOfOneWallAndItsLabel) {
  const int16_t other = AddLayer(0);
  const int32_t w = Wall30({0, 0}, {5, 0});
  const int32_t label = AddElem(kLabelType);
  // Wall and label point at each other: the wall by the label's index, the label by owner and
  // owner kind.
  R<Wall>(kWallType, w)->label = label;
  R<Label>(kLabelType, label)->owner = w;
  R<Label>(kLabelType, label)->ownerKind = static_cast<uint8_t>(kWallType);
  R<Label>(kLabelType, label)->head.layer = 1;
  // With no override passed, the pen and layer reach ChWall_Elem through this shared value. It is
  // cleared after the call so that later changes do not pick it up.
  SelPenLayerChange() = PenLayerChange{7, other, true, false};
  BegUndoStep(1001);
  EXPECT_TRUE(ChWall_Elem(-1, 1, w, nullptr, nullptr));
  EndUndoStep(1001);
  SelPenLayerChange() = PenLayerChange{};
  const std::vector<Wall> walls = LiveWalls();
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_EQ(walls[0].head.state, 7);
  EXPECT_EQ(walls[0].fillPen, 7);
  EXPECT_EQ(walls[0].head.layer, other);
  EXPECT_NEAR(walls[0].thick, 0.3, kEps);
  // The label is looked up through the changed wall, because both may have new records.
  ASSERT_GT(walls[0].label, 0);
  const Label& l = *R<Label>(kLabelType, walls[0].label);
  EXPECT_EQ(l.head.state, 7);
  EXPECT_EQ(l.pen2, 7);
  EXPECT_EQ(l.head.layer, other);
}

TEST_F(SelSettings, AKindWithoutItsApplyFunctionBeepsAndMakesNoStep) {
  // A change code that no apply function serves.
  const int32_t before = tb::GetSysBeepCount();
  const int32_t entries = CurUndoLog().count;
  ApplySelSettings(999, 999, 1, 1, 0);
  EXPECT_EQ(CurUndoLog().count, entries);
  EXPECT_EQ(tb::GetSysBeepCount(), before + 1);
}

// With a 3D window in front and 3D editing off, the settings command edits neither the 3D window's
// elements nor the plan's: it beeps and makes no step.
TEST_F(SelSettings, InA3DWindowWithout3DEditingTheCommandBeepsAndChangesNothing) {
  const int32_t w = Wall30({0, 0}, {4, 0});
  Select(1, w);
  CurWinRig front;
  front.Use(kWinKind3D, false);
  // The two checks make sure that the rig really gives a 3D window without 3D editing. Otherwise
  // the beep below could have another cause.
  ASSERT_EQ(FrontClass(), GetWinClass(kWinKind3D));
  ASSERT_FALSE(Edit3DInFront());
  std::vector<uint8_t> before(sizeof(Wall));
  std::memcpy(before.data(), GetElemRec(kWallType, w), before.size());
  const int32_t entries = CurUndoLog().count;
  const int32_t beeps = tb::GetSysBeepCount();
  DoSelSettings(false, 1, 0);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
  EXPECT_EQ(CurUndoLog().count, entries);
  EXPECT_EQ(std::memcmp(before.data(), GetElemRec(kWallType, w), before.size()), 0);
  front.Drop();
}

TEST_F(SelSettings, SelectedCamerasGoToTheNavigationPaletteWithoutAStep) {
  // Cameras (kind 38, change code 26) are edited in the navigation palette, which makes the steps.
  const int32_t set = AddElem(kCamSetType);
  SetCurCamSet(set);
  const int32_t camera = AddElem(kCameraType);
  R<Camera>(kCameraType, camera)->head.layer = 1;
  // The camera is put in the current camera set, which is a shared setting and is put back to 0 at
  // the end of the test.
  R<Camera>(kCameraType, camera)->camSet = static_cast<int16_t>(set);
  UpdElemCheckSum(GetElemRec(kCameraType, camera), false);
  Select(38, camera);
  const int32_t entries = CurUndoLog().count;
  const int32_t beeps = tb::GetSysBeepCount();
  DoSelSettings(false, 26, 0);
  // Neither a new undo entry nor a beep: the selection is passed on and not refused.
  EXPECT_EQ(CurUndoLog().count, entries);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps);
  SetCurCamSet(0);
}

// A tapered Wall2 (begin 0.2, end 0.4) along (0 y)-(5 y) on layer 1, its reference line on the
// first face, with a band outline.
int32_t Wall2Tapered(double y) {
  // The record is filled on the stack and handed over with the two end points. The offsets stay 0,
  // which with reference kind 1 puts the line on the first face. The edge codes are set last,
  // after the fields above, and callers check that the returned index is above 0.
  Wall2 rec{};
  rec.head.state = 1;
  rec.head.layer = 1;
  rec.head.story = CurStoryInfo().current;
  rec.refKind = 1;
  rec.begThick = 0.2;
  rec.endThick = 0.4;
  rec.forwardFlag = 1;
  rec.outlineKind = 1;
  rec.height = 3.0;
  SetWall2EdgeCodes(&rec);
  const Coord a{0, y}, b{5, y};
  return NewWall2Rec(&rec, &a, &b);
}

TEST_F(SelSettings, Wall2WriteBack) {
  struct Case {
    const char* what;
    uint8_t refKind;
    double begThick, endThick, begOffset, endOffset;
    SettingsMask mask;
    double thick, offset;
    // expected
    double begThickX, endThickX, begOffsetX, endOffsetX;
    uint8_t outlineKindX;
    int32_t refFaceX;
  };
  // The set thickness goes to the beginning and the end keeps its difference: 0.2 and 0.4 with 0.3
  // become 0.3 and 0.5. For 0.4 and 0.1 the end would be 0.2 - 0.3, below zero, so both become
  // 0.2. With reference kind 0 the offsets grow along, -0.2 to -0.3 and -0.4 to -0.5.
  const Case cases[] = {
      {"pen only", 1, 0.2, 0.4, 0, 0, 0x100, 0.5, 0.1, 0.2, 0.4, 0, 0, 1, 1},
      {"thickness keeps the wall's own taper", 1, 0.2, 0.4, 0, 0, 0x2000, 0.3, 0, 0.3, 0.5, 0, 0, 1, 1},
      {"equal thicknesses stay equal", 1, 0.2, 0.2, 0, 0, 0x2000, 0.3, 0, 0.3, 0.3, 0, 0, 0, 1},
      {"the second face stays where it is", 0, 0.2, 0.4, -0.2, -0.4, 0x2000, 0.3, 0, 0.3, 0.5, -0.3, -0.5, 1, 3},
      {"a taper that would leave no end gives one thickness", 1, 0.4, 0.1, 0, 0, 0x2000, 0.2, 0, 0.2, 0.2, 0, 0, 0,
       1},
      {"a reference offset off the faces", 1, 0.2, 0.4, 0, 0, 0x4000, 0.3, 0.1, 0.2, 0.4, -0.1, -0.1, 1, -1},
  };
  for (const Case& c : cases) {
    Wall2 w{};
    w.head.state = 3;
    w.refKind = c.refKind;
    w.begThick = c.begThick;
    w.endThick = c.endThick;
    w.begOffset = c.begOffset;
    w.endOffset = c.endOffset;
    // The outline kind is 1 for a tapered wall and 0 when both ends are equally thick to within
    // 0.0001, so the start value agrees with the thicknesses of the row.
    w.outlineKind = std::fabs(c.endThick - c.begThick) >= 0.0001 ? 1 : 0;
    WallSettings set{};
    set.pen = 9;
    set.refKind = c.refKind;
    set.thick = c.thick;
    set.offset = c.offset;
    WriteWall2Settings(&w, set, c.mask, false, 0.0);
    EXPECT_NEAR(w.begThick, c.begThickX, kEps) << c.what;
    EXPECT_NEAR(w.endThick, c.endThickX, kEps) << c.what;
    EXPECT_NEAR(w.begOffset, c.begOffsetX, kEps) << c.what;
    EXPECT_NEAR(w.endOffset, c.endOffsetX, kEps) << c.what;
    EXPECT_EQ(w.outlineKind, c.outlineKindX) << c.what;
    // A reference offset that puts the line on neither face gives -1 here. The row for the pen
    // alone is not compared.
    if (c.mask != 0x100) { EXPECT_EQ(w.refFaceVertex, c.refFaceX) << c.what; }
    EXPECT_EQ(w.head.state, c.mask == 0x100 ? 9 : 3) << c.what;
  }
}

TEST_F(SelSettings, TheOverrideChangesSelectedWall2sAndUndoGivesThemBack) {
  const int32_t a = Wall2Tapered(0), b = Wall2Tapered(3);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  Select(21, a);
  Select(21, b);
  // Stamped before the copies are taken, since Undo is checked byte for byte at the end.
  for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
    UpdElemCheckSum(GetElemRec(kWall2Type, i), false);
  }
  std::vector<Wall2> before;
  for (int32_t i : {a, b}) before.push_back(*R<Wall2>(kWall2Type, i));
  const int16_t comp = AddComposite(0.25f);
  SettingsOverride ovr{};
  ovr.setAttr = true;
  ovr.attr = static_cast<int16_t>(-comp);
  BegUndoStep(503);
  EXPECT_TRUE(ChWall2_Elem(2, 2, b, &ovr, nullptr));
  EndUndoStep(503);
  std::vector<Wall2> after;
  for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
    if (State(kWall2Type, i) > 0) after.push_back(*R<Wall2>(kWall2Type, i));
  }
  ASSERT_EQ(after.size(), 2u);
  EXPECT_LT(State(kWall2Type, a), 0) << "the old records are removed undoably";
  for (const Wall2& w : after) {
    EXPECT_EQ(w.fillInd, -comp);
    EXPECT_NEAR(w.begThick, 0.25, 1e-6);
    // The taper of 0.2 is added to the composite's 0.25.
    EXPECT_NEAR(w.endThick, 0.45, 1e-6) << "the taper stays";
    // The outline is rebuilt: its corner at the end of the second face lies 0.45 from the first.
    std::vector<Coord> pts;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    ASSERT_TRUE(ReadPolyMemo(w.baseOutline.poly, &pts, &ends, &arcs));
    double span = 0;
    for (const Coord& p : pts) {
      // Looks at the outline points at the wall's end, x = 5, and takes the largest distance from
      // the reference line. That line is on the first face, so the distance is the full thickness
      // there.
      if (std::fabs(p.x - 5) < 1e-9) span = std::max(span, std::fabs(p.y - w.begC.y));
    }
    EXPECT_NEAR(span, 0.45, 1e-6);
  }
  int32_t pos = CurUndoLog().position;
  DoUndoRedo(-1, &pos);
  EXPECT_GT(State(kWall2Type, a), 0);
  // Undo revives the old records under their old indexes, so a and b can be used again directly.
  EXPECT_EQ(std::memcmp(R<Wall2>(kWall2Type, a), &before[0], sizeof(Wall2)), 0);
  EXPECT_EQ(std::memcmp(R<Wall2>(kWall2Type, b), &before[1], sizeof(Wall2)), 0);
}

}  // namespace

}  // namespace sel_settings_test
