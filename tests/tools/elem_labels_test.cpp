// Automatic element labels: the label text by the settings' text mode, the record the label maker
// fills (owner, leader points, layer and story), the anchor each element type gives and the link
// from the element to its label, free labels, and the memory-abort flag when no record can be had.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/memory.h"
#include "settings/default_settings.h"
#include "support/undo_fixture.h"
#include "tools/elem_labels.h"

namespace elem_labels_test {

namespace {

// Builds element records directly in the heap, calls the label functions on them and reads the
// finished labels back. Each test first puts its choices into ToolDefaults().label, because the
// label maker takes text mode, layer, pens and marker from there during the call. A positive
// result is the new label's index, and tests assert that before reading the record. Heap,
// settings, id counter and memory ceiling are shared state, so SetUp and TearDown bring them to
// known values.
class ElemLabelsTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    ResetToolDefaults();
    SetUnIdCounter(500);
  }
  void TearDown() override {
    tb::SetMemoryCeiling(0);
    ResetToolDefaults();
    UndoFixture::TearDown();
  }

  // The cast is unchecked, so T must be the layout that belongs to the type code; Symb serves both
  // kSymbType and kLightType.
  template <typename T>
  static T* Rec(ElemTypeCode type, int32_t ind) {
    return reinterpret_cast<T*>(GetElemRec(type, ind));
  }
  static Label LabelRec(int32_t ind) {
    Label l;
    std::memcpy(&l, GetElemRec(kLabelType, ind), sizeof l);
    return l;
  }
  // Reads the owner's unique id by byte offset; memcpy avoids an aliased or misaligned int32_t
  // access. Free labels hold 0 here.
  static int32_t OwnerUnId(const Label& l) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&l) + 228, sizeof v);
    return v;
  }
  static int32_t Node(Coord p) {
    const int32_t n = AddRecord(kNodeType, 1);
    // Inside the class the helper's own name hides the record type, hence the global qualifier.
    Rec<::Node>(kNodeType, n)->pos = p;
    return n;
  }
  static int32_t WallFrom(Coord b, Coord e, int32_t unId, const char* id, int16_t story = 0) {
    const int32_t w = AddRecord(kWallType, 1, unId, story);
    Wall* wall = Rec<Wall>(kWallType, w);
    wall->begNode = Node(b);
    wall->endNode = Node(e);
    wall->thick = 0.3;
    std::strcpy(wall->idText, id);
    return w;
  }
  // A polygon block of a rectangle.
  static int32_t RectPoly(double x0, double y0, double x1, double y1) {
    const int32_t ind = NewPolyMemoInd();
    // Slot 0 is unused, so points count from 1, and the first corner is repeated as point 5 to
    // close the ring. ends follows the same scheme: contour 1 ends at point 5.
    const Coord pts[6] = {{0, 0}, {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    const int32_t ends[2] = {0, 5};
    if (ind == 0 || !WritePolyMemoFromPtrs(ind, pts, ends, nullptr, 5, 1, 0)) return 0;
    return ind;
  }
  // The counts must match what RectPoly writes: five points with the closing one, one contour.
  static void SetPoly(PolySubRec* poly, int32_t block) {
    poly->poly = block;
    poly->pointCount = 5;
    poly->contourCount = 1;
  }
};

TEST_F(ElemLabelsTest, TextFollowsTheTextMode) {
  struct Case {
    // Mode 2 writes the element's unique id and mode 1 its id text; the unset mode 0 and the
    // unknown 7 both give "?".
    uint8_t mode;
    const char* text;
  } const cases[] = {{2, "4711"}, {1, "W-12"}, {0, "?"}, {7, "?"}};
  for (const Case& c : cases) {
    ToolDefaults().label.textMode = c.mode;
    const int32_t wall = WallFrom({0, 0}, {4, 0}, 4711, "W-12");
    const int32_t label = LabelWall(wall);
    ASSERT_GT(label, 0);
    EXPECT_STREQ(LabelRec(label).text, c.text) << "mode " << int{c.mode};
  }
}

TEST_F(ElemLabelsTest, WallLabelPointsAtTheWallAndIsLinked) {
  LabelSettings& set = ToolDefaults().label;
  set.layer = 7;
  set.pen = 3;
  set.leaderKind = 2;
  set.textMode = 1;
  set.markerPen = 4;
  set.markerType = 22;
  set.markerSize = 1.5;
  set.leaderPen = 5;
  const int32_t wall = WallFrom({1, 1}, {5, 1}, 321, "W-1", 2);
  const int32_t label = LabelWall(wall);
  ASSERT_GT(label, 0);
  const Label l = LabelRec(label);
  EXPECT_EQ(Rec<Wall>(kWallType, wall)->label, label);
  EXPECT_EQ(l.owner, wall);
  EXPECT_EQ(l.ownerKind, kWallType);
  EXPECT_EQ(OwnerUnId(l), 321);
  EXPECT_EQ(l.byte171, 1);
  EXPECT_EQ(l.leaderKind, 2) << "leader kind";
  EXPECT_EQ(l.textMode, 1) << "text mode";
  EXPECT_EQ(l.head.state, 3);
  EXPECT_EQ(l.head.layer, 7);
  EXPECT_EQ(l.head.story, 2) << "the element's story";
  EXPECT_NE(l.head.unId, 0);
  EXPECT_NE(l.head.unId, 321);
  // The wall runs from (1, 1) to (5, 1), so the leader starts at its middle, (3, 1). The elbow
  // lies 0.5 right and 0.5 up from there, and the leader then runs 0.3 further right.
  EXPECT_DOUBLE_EQ(l.pointerPt1.x, 3.0);
  EXPECT_DOUBLE_EQ(l.pointerPt1.y, 1.0);
  EXPECT_DOUBLE_EQ(l.elbow.x, 3.5);
  EXPECT_DOUBLE_EQ(l.elbow.y, 1.5);
  EXPECT_DOUBLE_EQ(l.pointerPt2.x, 3.8);
  EXPECT_DOUBLE_EQ(l.pointerPt2.y, 1.5);
  EXPECT_EQ(l.markerPen, 4);
  EXPECT_EQ(l.markerType, 22);
  EXPECT_DOUBLE_EQ(l.markerSize, 1.5);
  EXPECT_EQ(l.pen2, 5);
  // The stored checksum has to fit the finished record, so a field changed after the sum was taken
  // fails here.
  EXPECT_TRUE(IsElemCheckSumOK(GetElemRec(kLabelType, label)));
}

TEST_F(ElemLabelsTest, EachTypeAnchorsItsLabelAndStoresItsIndex) {
  ToolDefaults().label.textMode = 2;
  const int32_t colu = AddRecord(kColuType, 1, 11);
  Rec<Colu>(kColuType, colu)->centre = {2.0, 3.0};
  const int32_t obj = AddRecord(kSymbType, 1, 12);
  Rec<Symb>(kSymbType, obj)->kind = 3;
  Rec<Symb>(kSymbType, obj)->pos = {-1.0, 4.0};
  const int32_t lamp = AddRecord(kLightType, 1, 13);
  Rec<Symb>(kLightType, lamp)->kind = 4;
  Rec<Symb>(kLightType, lamp)->pos = {6.0, 6.0};
  const int32_t ceil = AddRecord(kCeilType, 1, 14);
  // The anchor expected for polygon elements is the middle: (0, 0) to (4, 2) gives (2, 1). In a
  // rectangle the centroid and the box centre coincide, so this does not tell them apart.
  SetPoly(&Rec<Ceil>(kCeilType, ceil)->poly, RectPoly(0, 0, 4, 2));
  const int32_t roof = AddRecord(kNewRoofType, 1, 15);
  SetPoly(&Rec<NewRoof>(kNewRoofType, roof)->poly, RectPoly(10, 10, 12, 16));
  const int32_t hatch = AddRecord(kHatchType, 1, 16);
  SetPoly(&Rec<Hatch>(kHatchType, hatch)->poly, RectPoly(-2, -2, 0, 0));
  const int32_t wall2 = AddRecord(kWall2Type, 1, 17);
  Rec<Wall2>(kWall2Type, wall2)->begC = {0.0, 8.0};
  Rec<Wall2>(kWall2Type, wall2)->endC = {0.0, 12.0};

  // One loop serves all types: make is a plain function pointer, which the captureless lambdas
  // convert to, and labelAt finds the link field, since each layout is a different struct.
  struct Case {
    const char* name;
    int32_t (*make)(int32_t);
    ElemTypeCode type;
    int32_t ind;
    Coord anchor;
    int32_t labelAt;  // offset of the element's label field
  } const cases[] = {
      {"column", LabelColu, kColuType, colu, {2.0, 3.0}, offsetof(Colu, label)},
      {"object", [](int32_t i) { return LabelSymbLight(i, 3); }, kSymbType, obj, {-1.0, 4.0}, offsetof(Symb, label)},
      {"lamp", [](int32_t i) { return LabelSymbLight(i, 4); }, kLightType, lamp, {6.0, 6.0}, offsetof(Symb, label)},
      {"slab", LabelCeil, kCeilType, ceil, {2.0, 1.0}, offsetof(Ceil, label)},
      {"roof", LabelNewRoof, kNewRoofType, roof, {11.0, 13.0}, offsetof(NewRoof, label)},
      {"fill", LabelHatch, kHatchType, hatch, {-1.0, -1.0}, offsetof(Hatch, label)},
      {"wall2", LabelWall2, kWall2Type, wall2, {0.0, 10.0}, offsetof(Wall2, label)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t label = c.make(c.ind);
    ASSERT_GT(label, 0);
    const Label l = LabelRec(label);
    EXPECT_NEAR(l.pointerPt1.x, c.anchor.x, 1e-9);
    EXPECT_NEAR(l.pointerPt1.y, c.anchor.y, 1e-9);
    EXPECT_EQ(l.ownerKind, c.type);
    EXPECT_EQ(l.owner, c.ind);
    EXPECT_EQ(std::string(l.text), std::to_string(GetElemRec(c.type, c.ind)->unId));
    int32_t linked = 0;
    std::memcpy(&linked, reinterpret_cast<const char*>(GetElemRec(c.type, c.ind)) + c.labelAt, sizeof linked);
    EXPECT_EQ(linked, label);
  }
}

TEST_F(ElemLabelsTest, NothingForMissingElementsOrOtherKinds) {
  const int32_t obj = AddRecord(kSymbType, 1, 12);
  // State -1 marks a dead record: the index exists, yet the element must get no label.
  const int32_t dead = AddRecord(kColuType, -1, 13);
  const int32_t before = GetElemCount(kLabelType, nullptr, false);
  EXPECT_EQ(LabelSymbLight(obj, 5), 0) << "virtual symbols are not labelled";
  EXPECT_EQ(LabelWindDoor(1, 3), 0);
  EXPECT_EQ(LabelColu(dead), 0);
  EXPECT_EQ(LabelWall(99), 0);
  EXPECT_EQ(LabelCeil(0), 0);
  EXPECT_EQ(GetElemCount(kLabelType, nullptr, false), before);
  EXPECT_FALSE(MemFullFlag());
}

TEST_F(ElemLabelsTest, FreeLabelKeepsItsTextAndHasNoOwnerId) {
  // Text mode 2 and leader kind 1 are set on purpose to differ from the 0 and 3 a free label must
  // get.
  ToolDefaults().label.textMode = 2;
  ToolDefaults().label.leaderKind = 1;
  const int32_t label = MakeElemLabel(-1, kFreeLabelOwner, {1.0, 2.0}, "North entrance", 0, 3);
  ASSERT_GT(label, 0);
  const Label l = LabelRec(label);
  EXPECT_STREQ(l.text, "North entrance");
  EXPECT_EQ(l.ownerKind, kFreeLabelOwner);
  EXPECT_EQ(OwnerUnId(l), 0);
  EXPECT_EQ(l.leaderKind, 3) << "free labels take leader kind 3";
  EXPECT_EQ(l.textMode, 0) << "and text mode 0";
  EXPECT_EQ(l.head.story, 3);
}

TEST_F(ElemLabelsTest, LongTextsAreCutToTheLabelField) {
  const std::string longText(60, 'x');
  const int32_t label = MakeElemLabel(-1, kFreeLabelOwner, {0.0, 0.0}, longText.c_str(), 0, 0);
  ASSERT_GT(label, 0);
  const Label l = LabelRec(label);
  // strnlen would return the full field size if the terminator were missing, so this checks both
  // the cut and the closing zero.
  EXPECT_EQ(strnlen(l.text, sizeof l.text), sizeof l.text - 1);
}

TEST_F(ElemLabelsTest, NoRecordLeavesTheMemoryAbortFlagSet) {
  const int32_t wall = WallFrom({0, 0}, {4, 0}, 9, "W-9");
  ClearMemFullFlag();
  // The wall exists already, so the 16 bytes left above current use are there to make the label's
  // record fail, not the wall's.
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 16);
  const int32_t label = LabelWall(wall);
  tb::SetMemoryCeiling(0);
  EXPECT_LE(label, 0);
  EXPECT_TRUE(MemFullFlag());
  EXPECT_EQ(Rec<Wall>(kWallType, wall)->label, 0) << "the wall is not linked to a label that was not made";
}

TEST_F(ElemLabelsTest, LabelLayerIsCheckedOnlyWhileLabelsOfTheKindAreOn) {
  ToolDefaults().label.layer = 55;  // no such layer: the check asks the user
  SetAutoLabel(kAutoLabelWalls, false);
  // With wall labels off, the missing layer does not matter and no answer needs to be scripted.
  EXPECT_TRUE(CheckAutoLabelLayer(kAutoLabelWalls));
  SetAutoLabel(kAutoLabelWalls, true);
  EXPECT_TRUE(AutoLabelOn(kAutoLabelWalls));
  EXPECT_FALSE(AutoLabelOn(kAutoLabelRoofs));
  // The answer is queued before the check, because the dialog runs inside the call and takes it
  // there.
  tb::AnswerModal(1234, {tb::ClickItem(2)});
  EXPECT_FALSE(CheckAutoLabelLayer(kAutoLabelWalls)) << "the user cancelled at the missing label layer";
  ToolDefaults().label.layer = 1;
  EXPECT_TRUE(CheckAutoLabelLayer(kAutoLabelWalls));
}

}  // namespace

}  // namespace elem_labels_test
