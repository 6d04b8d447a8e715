// Picking up an element's settings into its tool's defaults: the layer rule, the elevation rebased to
// the current story, the live tests of the tables, the arrow pens of lines and the prefix cut of a
// radial dimension's text, and doors, windows, objects and lamps: their part, sizes, offset choice and
// parameters into the library tools' defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "settings/dialogs/settings_pickup.h"
#include "settings/default_settings.h"
#include "settings/lib_default_recs.h"
#include "platform/toolbox/memory.h"
#include "tools/fill_tool.h"
#include "tools/hotspot_tool.h"
#include "tools/line_services.h"
#include "tools/text_tool.h"
#include "undo_redo_fixture.h"

namespace settings_pickup_test {

namespace {

// Each pick-up writes into global tool defaults, so all of them are reset before a test. A test
// then fills an element record, calls the pick-up and compares the defaults, often against a value
// seeded or read beforehand.
class SettingsPickUp : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    ResetToolDefaults();
    ResetLineToolSets();
    ResetHotToolSets();
    ResetWordToolSets();
    ResetFillDefaults();
    // Pairs with DisposeLibDefaultRecs in TearDown, which runs before the base fixture takes its
    // own state down.
    InitLibDefaultRecs();
  }
  void TearDown() override {
    DisposeLibDefaultRecs();
    DbOpsFixture::TearDown();
  }
};

TEST_F(SettingsPickUp, DoorsAndWindowsGiveTheirPartSizesAndOffsetChoice) {
  struct Case {
    const char* what;
    int16_t partKind;
    double depth;
    uint8_t otherFace;
    int16_t tool;
    uint8_t placement;
    double toolDepth;  // the tool's distance afterwards
  };
  // An inset of 0 means placement 0 and leaves the tool's distance alone, whichever face is set.
  // Otherwise the face decides: the other face gives 2, the reference face gives 1, and the
  // distance is copied.
  const Case cases[] = {
      {"a door with inset 0 keeps the tool's inset depth", 1, 0.0, 1, 6, 0, 0.25},
      {"a door inset from the other face", 1, 0.12, 1, 6, 2, 0.12},
      {"a window inset from the reference face", 2, 0.05, 0, 5, 1, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpeningSettings before{};
    // The tool starts with an inset of 0.25 and part 9, values no element here has. What survives
    // or changes afterwards therefore shows what the pick-up wrote.
    before.insetDepth = 0.25;
    const int32_t beforePart = 9;
    SetLibDefault(c.partKind, nullptr, &beforePart, &before);
    const ElemTypeCode type = c.partKind == 1 ? kDoorType : kWindType;
    const int32_t o = AddElem(type);
    // Doors are read through the window layout too, so both kinds share these field positions.
    Wind* rec = R<Wind>(type, o);
    rec->head.layer = 1;
    rec->libInd = 3;
    rec->width = 0.9;
    rec->height = 2.1;
    rec->sillHeight = 0.4;
    rec->revealDepth = c.depth;
    rec->sideFlag = c.otherFace;
    EXPECT_EQ(PickUpLibPartSettings(c.partKind, o, 0), c.tool);
    OpeningSettings after{};
    int32_t afterPart = 0;
    ASSERT_TRUE(GetLibDefault(c.partKind, nullptr, &afterPart, &after));
    EXPECT_EQ(afterPart, 3);
    EXPECT_DOUBLE_EQ(after.width, 0.9);
    EXPECT_DOUBLE_EQ(after.height, 2.1);
    EXPECT_DOUBLE_EQ(after.sill, 0.4);
    EXPECT_DOUBLE_EQ(after.insetDepth, c.toolDepth);
    // Windows have placement slot 0 and doors slot 1, the reverse of the order of their part
    // kinds.
    EXPECT_EQ(ToolDefaults().openingPlacement[c.partKind == 2 ? 0 : 1], c.placement);
  }
}

TEST_F(SettingsPickUp, ObjectsAndLampsGiveTheirPartAndParameters) {
  // Kind 3 is an object, with tool 7 and settings slot 0; kind 4 is a lamp, with tool 8 and slot
  // 1. Both use the same record layout.
  for (int16_t partKind : {3, 4}) {
    SCOPED_TRACE(partKind);
    const ElemTypeCode type = partKind == 3 ? kSymbType : kLightType;
    const int32_t o = AddElem(type);
    Symb* rec = R<Symb>(type, o);
    rec->head.layer = 1;
    rec->libInd = 4;
    rec->sizeX = 1.5;
    rec->sizeY = 0.7;
    const char bytes[] = "params";
    // sizeof counts the terminator, so the block is 7 bytes long. The comparison below uses the
    // same length and would notice a lost last byte.
    tb::Handle h = tb::NewHandle(sizeof bytes);
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, bytes, sizeof bytes);
    int32_t block = 0;
    StoreHandleMemo(&block, h);
    // The handle is gone before the pick-up runs, so the parameters found later must have come
    // through the stored memo block.
    tb::DisposeHandle(h);
    // The record is looked up again after storing the memo, so the write does not rely on the
    // earlier pointer.
    R<Symb>(type, o)->addPar = block;
    EXPECT_EQ(PickUpLibPartSettings(partKind, o, 0), partKind == 3 ? 7 : 8);
    tb::Handle pars = nullptr;
    int32_t part = 0;
    ASSERT_TRUE(GetLibDefault(partKind, &pars, &part, nullptr));
    EXPECT_EQ(part, 4);
    // Checked before the next line dereferences the handle.
    ASSERT_NE(pars, nullptr);
    EXPECT_EQ(std::string(*pars, tb::GetHandleSize(pars)), std::string(bytes, sizeof bytes));
    const SymbSettings& set = ToolDefaults().obj[partKind == 3 ? 0 : 1];
    EXPECT_DOUBLE_EQ(set.sizeX, 1.5);
    EXPECT_DOUBLE_EQ(set.anchorOffs.x, 0.0) << "no hotspot hit: anchored at the position";
  }
  // A dead element or a kind outside 1 .. 4 picks up nothing.
  const int32_t dead = AddElem(kSymbType);
  R<Symb>(kSymbType, dead)->head.state = -1;
  // Three different refusals, each returning 0: a deleted record, a part kind beyond 4, and an
  // index past the end of the door table.
  EXPECT_EQ(PickUpLibPartSettings(3, dead, 0), 0);
  EXPECT_EQ(PickUpLibPartSettings(5, 1, 0), 0);
  EXPECT_EQ(PickUpLibPartSettings(1, 999, 0), 0);
}

TEST_F(SettingsPickUp, UnusableLayerKeepsTheToolLayerButCopiesTheRest) {
  const int16_t hidden = AddLayer(kLayerHidden);
  const int16_t locked = AddLayer(kLayerLocked);
  const int16_t usable = AddLayer(0);
  struct Case {
    const char* what;
    int16_t layer;
    bool layerTaken;
  };
  // Layer 999 does not exist, so the layer must be looked up and not just tested for its flags.
  // The usable layer comes last as the counter-example in which the layer is taken.
  const Case cases[] = {
      {"hidden layer", hidden, false},
      {"locked layer", locked, false},
      {"missing layer", 999, false},
      {"usable layer", usable, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting each round from reset tools keeps one case from passing on values that the previous
    // one left behind.
    ResetHotToolSets();
    ResetLineToolSets();
    const int16_t toolLayer = HotToolSets().layer;
    Hot hot{};
    // For hotspots and lines the state byte is also the pen, so 5 here is expected as the tool's
    // pen below.
    hot.head.state = 5;
    hot.head.layer = c.layer;
    SetHotDefaults(&hot);
    EXPECT_EQ(HotToolSets().pen, 5);
    EXPECT_EQ(HotToolSets().layer, c.layerTaken ? c.layer : toolLayer);

    const int32_t l = AddLineAt({0, 0}, {1, 0});
    Line* line = R<Line>(kLineType, l);
    line->head.state = 3;
    line->head.layer = c.layer;
    line->lineType = 4;
    // Read before the pick-up, because this is the value an unusable layer must leave in place.
    const int16_t lineLayer = LineToolSets().layer;
    SetLineDefaults(line);
    EXPECT_EQ(LineToolSets().pen, 3);
    EXPECT_EQ(LineToolSets().lineType, 4);
    EXPECT_EQ(LineToolSets().layer, c.layerTaken ? c.layer : lineLayer);
  }
}

TEST_F(SettingsPickUp, SlabElevationIsRebasedToTheCurrentStory) {
  MakeStories(0, 2);  // story s at level 3 s
  CurStoryInfo().current = 0;
  const int32_t c = AddElem(kCeilType);
  Ceil* ceil = R<Ceil>(kCeilType, c);
  ceil->head.story = 1;
  ceil->head.layer = 1;
  ceil->elev = 0.25;
  ceil->thick = 0.3;
  EXPECT_EQ(PickUpConstrSettings(kCeilType, c, 0), 9);
  // The slab lies 0.25 above story 1, whose level is 3, so seen from story 0 it is at 3 + 0.25 - 0
  // = 3.25.
  EXPECT_NEAR(ToolDefaults().ceil.topOffset, 3.25, 1e-12);
  EXPECT_NEAR(ToolDefaults().ceil.thick, 0.3, 1e-12);
  // From story 2 at level 6 the same slab gives 3 + 0.25 - 6 = -2.75. The offset is worked out
  // from the element again, not from the previous result.
  CurStoryInfo().current = 2;
  EXPECT_EQ(PickUpConstrSettings(kCeilType, c, 0), 9);
  EXPECT_NEAR(ToolDefaults().ceil.topOffset, -2.75, 1e-12);
}

TEST_F(SettingsPickUp, DeadOrOutOfRangeElementsPickUpNothing) {
  const int32_t w = AddWallAt({0, 0}, {4, 0});
  // An unusual thickness, so that a pick-up which wrongly goes through would change the wall
  // defaults and show in the comparison below.
  R<Wall>(kWallType, w)->thick = 0.77;
  const int32_t c = AddElem(kCeilType);
  R<Ceil>(kCeilType, c)->head.state = 2;  // slabs must be exactly 1
  const WallSettings before = ToolDefaults().wall;
  struct Case {
    const char* what;
    int16_t type;
    int32_t index;
  };
  // The index must lie from 1 to the table's count, so 0, a negative number and w + 1 are all
  // refused. The last case is refused for its type: lines are not handled by this function.
  const Case cases[] = {
      {"index 0", kWallType, 0},
      {"index past the table", kWallType, w + 1},
      {"negative index", kWallType, -5},
      {"slab whose state is not 1", kCeilType, c},
      {"unsupported type", kLineType, 1},
  };
  for (const Case& k : cases) EXPECT_EQ(PickUpConstrSettings(k.type, k.index, 0), 0) << k.what;
  // Compares the whole settings block byte by byte, so a refusal that had written even one field
  // would show.
  EXPECT_EQ(std::memcmp(&before, &ToolDefaults().wall, sizeof before), 0);
  R<Wall>(kWallType, w)->head.state = -1;
  EXPECT_EQ(PickUpConstrSettings(kWallType, w, 0), 0) << "a deleted wall";
  // Bringing the state back to 1 makes the same wall work, so the deleted state was the sole
  // reason for the refusal.
  R<Wall>(kWallType, w)->head.state = 1;
  EXPECT_EQ(PickUpConstrSettings(kWallType, w, 0), 3);
  EXPECT_NEAR(ToolDefaults().wall.thick, 0.77, 1e-12);
}

TEST_F(SettingsPickUp, LineArrowPens) {
  struct Case {
    const char* what;
    bool arrow;
    uint8_t pen1, pen2;
    uint8_t want1, want2;
    int8_t wantKind;
  };
  // A pen of 0 counts as not set and takes the other end's pen: 0 and 6 become 6 and 6, while 2
  // and 5 stay as they are.
  const Case cases[] = {
      {"no arrow record: the tool draws none", false, 0, 0, 0, 0, 0},
      {"only the second pen: both take it", true, 0, 6, 6, 6, 3},
      {"only the first pen: both take it", true, 4, 0, 4, 4, 3},
      {"both pens kept", true, 2, 5, 2, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The value 1 is neither of the expected results, 0 without an arrow and 3 with one, so the
    // check proves that the block was written in both cases.
    ToolDefaults().lineArrow.head.state = 1;
    const int32_t l = AddLineAt({0, 0}, {1, 0});
    if (c.arrow) {
      // The arrow is made with state 3, which is the value the tool's block must take over.
      const int32_t a = AddElem(kArrowType, 3);
      Arrow* arrow = R<Arrow>(kArrowType, a);
      arrow->end1.kind = c.pen1;
      arrow->end2.kind = c.pen2;
      // The line is looked up after the arrow was added, so no pointer is kept across the
      // insertion.
      R<Line>(kLineType, l)->arrow = a;
    }
    SetLineDefaults(R<Line>(kLineType, l));
    const Arrow& block = ToolDefaults().lineArrow;
    EXPECT_EQ(block.head.state, c.wantKind);
    if (c.arrow) {
      EXPECT_EQ(block.end1.kind, c.want1);
      EXPECT_EQ(block.end2.kind, c.want2);
    }
  }
}

TEST_F(SettingsPickUp, FillsAndTextsCopyTheirStyle) {
  const int32_t f = AddElem(kHatchType);
  Hatch* fill = R<Hatch>(kHatchType, f);
  fill->poly.pen = 7;
  fill->poly.pen2 = 8;
  fill->poly.fill = 12;
  fill->head.layer = 1;
  // The id fills all 16 bytes. The tool's copy keeps 15 characters and uses the last place for a
  // terminator, so the final F is dropped.
  std::memcpy(fill->idText, "0123456789ABCDEF", 16);  // no terminator
  SetHatchDefaults(fill);
  EXPECT_EQ(FillDefaults().pen, 7);
  EXPECT_EQ(FillDefaults().outlinePen, 8);
  EXPECT_EQ(FillDefaults().pattern, 12);
  EXPECT_EQ(std::string(FillDefaults().idText), "0123456789ABCDE");

  Word word{};
  word.head.state = 9;
  word.head.layer = 1;
  word.textSize = 4.5;
  word.font = 3;
  word.anchorCode = 42;  // out of range: the tool keeps its own
  // Unlike the anchor code, a negative justification is accepted and copied, and it goes into the
  // general tool defaults instead of the text tool's own set.
  word.just = -1;
  const uint8_t anchor = WordToolSets().anchorCode;
  SetWordDefaults(&word);
  EXPECT_EQ(WordToolSets().pen, 9);
  EXPECT_EQ(WordToolSets().textSize, 4.5);
  EXPECT_EQ(WordToolSets().font, 3);
  EXPECT_EQ(WordToolSets().anchorCode, anchor);
  EXPECT_EQ(ToolDefaults().textJust, -1);
}

// A plain TEST is enough, because the function works on its arguments alone and needs no database.
TEST(CutBeforeDigit, Table) {
  struct Case {
    const char* text;
    int32_t size;
    const char* want;
  };
  // The cut comes before the first digit and takes a minus sign directly in front of it along. The
  // result is at most 8 characters even in a larger buffer, and at most size - 1 in a smaller one:
  // "ABCDEF1" with size 4 gives "ABC".
  const Case cases[] = {
      {"R=-12", 8, "R="},   {"R=12", 8, "R="},         {"R 5", 8, "R "},
      {"-3", 8, ""},        {"Radius", 8, "Radius"},   {"ABCDEFGHIJ", 16, "ABCDEFGH"},
      {"ABCDEFGH-1", 16, "ABCDEFGH"},                   {"ABCDEF1", 4, "ABC"},
      {"", 8, ""},
  };
  for (const Case& c : cases) {
    char out[16];
    // The buffer is filled with non-zero bytes, so the end of the text has to come from the
    // terminator the call writes, also for an empty result.
    std::memset(out, 'x', sizeof out);
    CutBeforeDigit(c.text, out, c.size);
    EXPECT_EQ(std::string(out), c.want) << c.text;
  }
  CutBeforeDigit(nullptr, nullptr, 8);  // nothing to write into: no write
}

}  // namespace

}  // namespace settings_pickup_test
