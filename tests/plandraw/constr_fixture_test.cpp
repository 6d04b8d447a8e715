// A headless plan of construction elements and library-part symbols: walls (straight and curved,
// with a door), a column with its veneer, a slab with an arc edge, a new roof with its pivot line, an
// old roof with an excluded edge, an object turned with its own pens, a lamp whose part is missing, a
// virtual symbol, a room with its stamp and the column's label, all drawn by the full plan drawing with recording on,
// then replayed from the display lists into a second world: the pixels must be the same. Both
// pictures are written to the test output folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "base/text_measure.h"
#include "geom/elem_record_fields.h"
#include "plan_draw_rig.h"
#include "plandraw/basic_elems.h"
#include "plandraw/constr_draw.h"
#include "plandraw/dim_draw.h"
#include "plandraw/dim_draw_other.h"
#include "plandraw/line_types.h"
#include "plandraw/pict_draw.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/symbol_draw.h"
#include "plandraw/text_draw.h"
#include "platform/toolbox/fonts.h"

namespace constr_fixture_test {

namespace {

using namespace planrig;
namespace ef = elemfields;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 160, 0};

class ConstrFixtureTest : public PlanDrawRig {
 protected:
  void SetUp() override {
    PlanDrawRig::SetUp();
    InstallConstrDrawers();
    InstallSymbolDrawers();
    InstallBasicElemDrawers();
    InstallLineTypeReplays();
    InstallPictReplays();
  }
  void TearDown() override {
    ClearDrawerTables();
    PlanDrawRig::TearDown();
  }

  void BuildPlan() {
    red_ = AddPen(kRed, 0.2f);
    blue_ = AddPen(kBlue, 0.0f);
    green_ = AddPen(kGreen, 0.3f);

    // Walls along the bottom, the straight one with a door.
    wall_ = AddWall({0.1, 0.15}, {0.9, 0.15}, 0.1, static_cast<int8_t>(red_));
    curved_ = AddWall({0.1, 0.45}, {0.7, 0.45}, 0.06, 1, 0.8);
    SetPart(1, SymbolBuilder(Box{-0.5, 0.0, 0.5, 1.0})
                   .AddLine({-0.5, 0.0}, {-0.5, 1.0}, blue_)
                   .AddArc({-0.5, 0.0}, 1.0, 0.0, 3.141592653589793 / 2, blue_)
                   .AddHotspot({0.0, 0.0}),
            1.0);
    door_ = AddRecord(kDoorType, 1);
    Wind* door = Rec<Wind>(kDoorType, door_);
    door->kind = 1;
    door->libInd = 1;
    door->width = 0.2;
    door->pos = 0.5;
    door->ownerLink = -wall_;
    ef::Write<uint8_t>(door, ef::kOpeningSide, 1);
    Rec<Wall>(kWallType, wall_)->firstDoor = door_;

    // A column with a veneer, its fills in two pens.
    colu_ = AddRecord(kColuType, 1);
    Colu* colu = Rec<Colu>(kColuType, colu_);
    colu->centre = Coord{1.2, 0.3};
    colu->coreSizeX = 0.2;
    colu->coreSizeY = 0.16;
    colu->veneerThick = 0.03;
    colu->rotCos = std::cos(0.3);
    colu->rotSin = std::sin(0.3);
    colu->coreFill = 256;
    colu->coreFillPen = static_cast<int16_t>(blue_);
    colu->veneerFill = 255;
    colu->veneerFillPen = static_cast<int16_t>(green_);
    ef::Write<int16_t>(colu, ef::kColuCrossLines, 2);
    // The column's label, its leader from the column to the text.
    label_ = AddRecord(kLabelType, 1);
    Label* label = Rec<Label>(kLabelType, label_);
    label->ownerKind = static_cast<uint8_t>(kColuType);
    label->owner = colu_;
    label->pos = Coord{1.45, 0.6};
    label->size = 2.0f;
    label->slant = 1.5707963f;
    std::memcpy(label->text, "C1", 3);
    label->pen2 = red_;
    label->pointerPt1 = Coord{1.25, 0.35};
    label->elbow = Coord{1.35, 0.6};
    label->pointerPt2 = Coord{1.45, 0.6};
    Rec<Colu>(kColuType, colu_)->label = label_;

    // A slab whose top edge is an arc, linked to the story (drawn 2 x 2).
    {
      const std::vector<Coord> pts{{0, 0}, {1.5, 0.1}, {1.9, 0.1}, {1.9, 0.5}, {1.5, 0.5}, {1.5, 0.1}};
      const int32_t ends[2] = {0, 5};
      const PolyArc arc{3, 4, 1.2};
      const int32_t poly = NewPolyMemoInd();
      ASSERT_TRUE(WritePolyMemoFromPtrs(poly, pts.data(), ends, &arc, 5, 1, 1));
      slab_ = AddRecord(kCeilType, 1);
      Ceil* ceil = Rec<Ceil>(kCeilType, slab_);
      ceil->poly.poly = poly;
      ceil->poly.pen = static_cast<uint8_t>(green_);
      ceil->poly.contourLineType = 1;
      ceil->box3D = Box3D{1.5, 0.1, 2.0, 0.5, 0, 0};
      LinkStorySlab(slab_);
    }

    // A new roof with its pivot line.
    newRoof_ = AddRecord(kNewRoofType, 1);
    NewRoof* roof = Rec<NewRoof>(kNewRoofType, newRoof_);
    roof->poly.poly = AddPoly({{0.1, 0.7}, {0.8, 0.7}, {0.8, 1.1}, {0.1, 1.1}});
    roof->poly.pen = static_cast<uint8_t>(red_);
    roof->poly.contourLineType = 1;
    roof->pivotBeg = Coord{0.2, 0.8};
    roof->pivotEnd = Coord{0.7, 0.8};
    roof->side = 1;
    roof->box3D = Box3D{0.1, 0.7, 0.8, 1.1, 0, 0};

    // An old roof: a square with both diagonals, one of them excluded.
    {
      const std::vector<Coord> coords{{0, 0}, {1.0, 0.7}, {1.4, 0.7}, {1.4, 1.1}, {1.0, 1.1}};
      const std::vector<int16_t> ends{0, 3, 5, 8, 10};
      const std::vector<int16_t> neighbours{0, 2, 4, 3, 1, 3, 2, 4, 1, 3, 1};
      const std::vector<int16_t> pairs{4, 2};
      const int32_t block = NewNetMemoInd();
      const tb::Handle none[4] = {nullptr, nullptr, nullptr, nullptr};
      const void* const data[4] = {coords.data(), ends.data(), neighbours.data(), pairs.data()};
      const int32_t bytes[4] = {static_cast<int32_t>(coords.size() * sizeof(Coord)),
                                static_cast<int32_t>(ends.size() * 2), static_cast<int32_t>(neighbours.size() * 2), 4};
      ASSERT_TRUE(WriteNetMemo(block, none, data, bytes));
      oldRoof_ = AddRecord(kOldRoofType, static_cast<int8_t>(blue_));
      Rec<OldRoof>(kOldRoofType, oldRoof_)->pointCount = 4;
      Rec<OldRoof>(kOldRoofType, oldRoof_)->pointBlock = block;
    }

    // An object turned by 30 degrees drawing with its own pens, with a fill.
    SetPart(2, SymbolBuilder(Box{-0.1, -0.05, 0.1, 0.05})
                   .AddFill({{-0.1, -0.05}, {0.1, -0.05}, {0.1, 0.05}, {-0.1, 0.05}}, 255, red_)
                   .AddLine({-0.1, -0.05}, {0.1, 0.05}, green_)
                   .AddLine({-0.1, 0.05}, {0.1, -0.05}, blue_));
    object_ = AddPlaced(kSymbType, 3, {1.7, 0.9}, 2, 0, 0.5235987755982988);
    // A lamp whose part is missing: the black oval.
    SetPart(3, SymbolBuilder(Box{0, 0, 0, 0}), 1.0, kLibPartMissing);
    lamp_ = AddPlaced(kLightType, 4, {1.85, 1.3}, 3, 1, 0.0);
    // A virtual symbol from the record heap.
    {
      tb::Handle image = SymbolBuilder(Box{-0.08, -0.08, 0.08, 0.08})
                             .AddLine({-0.08, -0.08}, {0.08, 0.08}, 1)
                             .AddLine({-0.08, 0.08}, {0.08, -0.08}, 1)
                             .ToHandle();
      const int32_t block = NewSymbImMemoInd();
      ASSERT_TRUE(PutSymbImMemo(block, &image));
      if (image != nullptr) DisposeHdl(image);
      virtSy_ = AddPlaced(kVirtSyType, 5, {1.3, 1.3}, 0, 1, 0.0);
      Rec<Symb>(kVirtSyType, virtSy_)->symbImage = block;
    }
    // A room in its category's colour; its stamp part is absent: the default stamp.
    uint8_t body[sizeof(RoomCatRec) - sizeof(AttrRecHeader)] = {};
    const uint16_t yellow[3] = {0xFFFF, 0xFFFF, 0};
    std::memcpy(body + offsetof(RoomCatRec, rgb) - sizeof(AttrRecHeader), yellow, sizeof yellow);
    int16_t cat = 0;
    ASSERT_EQ(AddAttrWith(kAttrRoomCat, "Yellow", 0, body, sizeof body, &cat), 0);
    room_ = AddRecord(kRoomType, 1);
    Room* room = Rec<Room>(kRoomType, room_);
    room->kind = 6;
    room->poly.poly = AddPoly({{0.1, 1.2}, {1.1, 1.2}, {1.1, 1.45}, {0.1, 1.45}});
    room->poly.fill = 256;
    room->box = Box{0.1, 1.2, 1.1, 1.45};
    room->pos = Coord{0.6, 1.32};
    room->sizeX = 0.1;
    room->sizeY = 0.1;
    room->box3D = Box3D{0.5, 1.27, 0.7, 1.37, 0, 0};
    ef::Write<int16_t>(room, ef::kRoomCategory, cat);
    ef::Write<uint8_t>(room, ef::kSymbPenUse, 1);
  }

  static void SetPart(int32_t libInd, const SymbolBuilder& symbol, double nominal = 1.0, uint16_t flags = 0) {
    LibPartSymbolEntry e;
    e.flags = flags;
    e.nominalWidth = nominal;
    e.symbol = symbol.Bytes();
    SetLibPartSymbol(libInd, e);
  }
  static int32_t AddPlaced(ElemTypeCode type, int16_t kind, Coord pos, int32_t libInd, uint8_t penUse, double angle) {
    const int32_t s = AddRecord(type, 1);
    Symb* rec = Rec<Symb>(type, s);
    rec->kind = static_cast<uint8_t>(kind);
    rec->pos = pos;
    rec->angle = angle;
    rec->sizeX = 1.0;
    rec->sizeY = 1.0;
    rec->libInd = libInd;
    ef::Write<uint8_t>(rec, ef::kSymbPenUse, penUse);
    rec->box3D = Box3D{pos.x - 0.2, pos.y - 0.2, pos.x + 0.2, pos.y + 0.2, 0, 0};
    return s;
  }
  static int CountGroups(const DispList& list, uint8_t opcode, int32_t key) {
    int n = 0;
    for (const Found& f : RecordsOf(list, opcode)) n += f.head.key == key ? 1 : 0;
    return n;
  }

  int16_t red_ = 0, blue_ = 0, green_ = 0;
  int32_t wall_ = 0, curved_ = 0, door_ = 0, colu_ = 0, slab_ = 0, newRoof_ = 0, oldRoof_ = 0;
  int32_t object_ = 0, lamp_ = 0, virtSy_ = 0, room_ = 0, label_ = 0;
};

TEST_F(ConstrFixtureTest, EveryElementIsRecordedAndReplaysToTheSamePixels) {
  BuildPlan();
  gRoomFillOrder() = 2;
  gRecording() = 1;
  DrwPlanElems(reinterpret_cast<tb::GrafPtr>(world_));
  EXPECT_EQ(gRecording(), 0) << "the plan drawing ends the recording";
  Dump(world_, "_drawn");

  // Each element wrote its group or records.
  EXPECT_EQ(CountGroups(gMainDispList(), kDispWallGroup, wall_), 1);
  EXPECT_EQ(CountGroups(gMainDispList(), kDispWallGroup, curved_), 1);
  EXPECT_EQ(CountGroups(gMainDispList(), kDispColuGroup, colu_), 1);
  EXPECT_EQ(CountGroups(gMainDispList(), kDispColuCutRgn, colu_), 2) << "core and veneer";
  EXPECT_EQ(CountGroups(gMainDispList(), kDispSlab, slab_), 1);
  EXPECT_EQ(CountGroups(gMainDispList(), kDispNewRoof, newRoof_), 1);
  EXPECT_EQ(CountGroups(gMainDispList(), kDispOldRoofGroup, oldRoof_), 1);
  EXPECT_EQ(CountGroups(gMainDispList(), kDispSymbGroup, object_), 1);
  EXPECT_EQ(CountGroups(gMainDispList(), kDispLightGroup, lamp_), 1);
  EXPECT_EQ(CountGroups(gMainDispList(), kDispMissingPart, lamp_), 1);
  EXPECT_EQ(CountGroups(gMainDispList(), kDispVirtSyGroup, virtSy_), 1);
  EXPECT_EQ(CountGroups(gRoomDispList(), kDispRoomGroup, room_), 1);
  EXPECT_EQ(CountGroups(gRoomDispList(), kDispRoomRgn, room_), 1);
  EXPECT_EQ(CountGroups(gMainDispList(), kDispRoomStampGroup, room_), 1);
  EXPECT_EQ(RecordsOf(gMainDispList(), kDispSymbFillRgn).size(), 1u) << "the object's fill";
  EXPECT_EQ(CountGroups(gTopDispList(), kDispNote, -label_), 1) << "the column's label text";

  // A few places of the drawing.
  EXPECT_EQ(At(30, 135), kRed) << "the straight wall's first face";
  EXPECT_EQ(At(50, 130), kBlue) << "the door's leaf in its wall";
  EXPECT_EQ(At(124, 120), kBlue) << "the column's core fill";
  EXPECT_EQ(At(185, 20), kBlack) << "the missing lamp's oval";
  EXPECT_EQ(At(30, 20), (Rgb{255, 255, 0})) << "the room in its category's colour";
  EXPECT_GT(CountColour(kGreen), 100) << "the slab, the veneer and the object's line";

  // Replayed into a second world: the same pixels.
  EXPECT_EQ(DiffAfterReplay("fixture"), 0);
  Dump(second_, "_replayed");
}

TEST_F(ConstrFixtureTest, ErasingTheColumnAndTheObjectLeavesTheRestAsReplayed) {
  BuildPlan();
  gRecording() = 1;
  // Erasing in white also takes the pixels of what overlaps the erased element (the window redraws
  // that area afterwards): here the column goes without its label, which overlaps the old roof.
  Rec<Colu>(kColuType, colu_)->label = 0;
  DrwPlanElems(reinterpret_cast<tb::GrafPtr>(world_));
  gRecording() = 1;
  gRemoving() = 1;
  DrwColu(colu_);
  DrwSymb(object_, 3);
  gRemoving() = 0;
  gRecording() = 0;
  EXPECT_EQ(CountGroups(gMainDispList(), kDispColuGroup, colu_), 0);
  EXPECT_EQ(CountGroups(gMainDispList(), kDispSymbGroup, object_), 0);
  EXPECT_FALSE(Ink(124, 120)) << "the column's place is white";
  // The lists of what is left replay to what the window shows.
  EXPECT_EQ(DiffAfterReplay("erased"), 0);
}

// A text block and one dimension of each kind, with their notes, drawn by the full plan drawing with
// recording on (the window dimension by its own drawer): each wrote its records, and the lists replay
// to the same pixels.
class DimFixtureTest : public ConstrFixtureTest {
 protected:
  void SetUp() override {
    ConstrFixtureTest::SetUp();
    InstallDimDrawers();
    InstallOtherDimDrawers();
    InstallTextDrawers();
    SetDefPlanFont(tb::kFontIDHelvetica);
    SetPlanFractFonts(true);  // as every plan redraw does
  }

  static int32_t AddNote(Coord pos, float size, const char* text) {
    const int32_t ind = AddRecord(kNoteType, 1);
    Note* n = Rec<Note>(kNoteType, ind);
    n->pos = pos;
    n->size = size;
    n->slant = 1.5707963f;
    n->font = tb::kFontIDHelvetica;
    std::strncpy(n->text, text, sizeof n->text - 1);
    n->width = static_cast<float>(MeasureTextWidth(n->font, 0, n->slant, size, text));
    return ind;
  }

  void BuildDims() {
    // A text block of two lines, turned a little.
    word_ = AddRecord(kWordType, 1);
    {
      const std::string text = "AB\rCDE";
      const int16_t starts[3] = {0, 3, 6};
      const int32_t memo = NewTextMemoInd();
      ASSERT_TRUE(PutTextMemoData(memo, text.data(), starts, 6, sizeof starts));
      Word* w = Rec<Word>(kWordType, word_);
      w->anchor = {0.1, 1.05};
      w->textSize = 1.5;
      w->slant = 1.5707963267948966;
      w->spacing = -1.0;
      w->font = tb::kFontIDHelvetica;
      w->anchorCode = 7;
      w->lineCount = 2;
      w->blockWidth = 4.0;
      w->blockHeight = 3.5;
      w->angle = 0.2;
      w->text = memo;
    }

    // A linear dimension of two points along the bottom.
    dim_ = AddRecord(kDimType, 1);
    {
      int32_t prev = 0;
      const double xs[2] = {0.2, 0.9};
      for (int i = 0; i < 2; ++i) {
        const int32_t e = AddRecord(kDimElemType, 1);
        DimElem* de = Rec<DimElem>(kDimElemType, e);
        de->dim = dim_;
        de->pt = {xs[i], 0.12};
        de->measuredPt = {xs[i], 0.03};
        de->witnessStyle = 2;
        if (i == 0) Rec<Dim>(kDimType, dim_)->firstDimElem = e;
        if (prev != 0) Rec<DimElem>(kDimElemType, prev)->nextLink = e;
        prev = e;
      }
      Dim* d = Rec<Dim>(kDimType, dim_);
      d->dir = {1.0, 0.0};
      d->markerSize = 1.0;
      d->markerByte = 5;
      d->pen = 1;
      d->box = Box{0.2, 0.03, 0.9, 0.12};
    }

    // A radial dimension with its centre mark.
    rad_ = AddRecord(kRadDimType, 1);
    {
      RadDim* rd = Rec<RadDim>(kRadDimType, rad_);
      rd->pt1 = {1.5, 0.3};
      rd->pt2 = {1.7, 0.5};
      rd->pt3 = {1.9, 0.5};
      rd->pt4 = {1.3, 0.1};
      rd->hasPt4 = 1;
      rd->markerKind = 5;
      rd->markerSize = 1.0;
      rd->pen = 1;
      rd->box = Box{1.3, 0.1, 1.9, 0.5};
    }

    // An angle between a leg along +x and one along +y, its arc gapped for its note.
    ang_ = AddRecord(kAngDimType, 1);
    {
      AngDim* a = Rec<AngDim>(kAngDimType, ang_);
      a->vertex = {0.2, 0.3};
      a->leg1A = {0.25, 0.3};
      a->leg1B = {0.35, 0.3};
      a->leg2A = {0.2, 0.35};
      a->leg2B = {0.2, 0.45};
      a->leg1End = {0.6, 0.3};
      a->leg2End = {0.2, 0.7};
      a->belowPi = 1;
      a->radius = 0.4;
      a->textPt = {0.2 + 0.4 * std::cos(0.8), 0.3 + 0.4 * std::sin(0.8)};
      a->markerKind = 1;
      a->textPos = 1;
      a->markerSize = 1.0;
      a->witnessStyle = 1;
      a->pen = 1;
      a->box = Box{0.2, 0.3, 0.6, 0.7};
      const int32_t note = AddNote(Rec<AngDim>(kAngDimType, ang_)->textPt, 1.0f, "90");
      Rec<AngDim>(kAngDimType, ang_)->noteInd = note;
    }

    // A level mark with its half circle, and an elevation mark with its shelf, both filled.
    lev_ = AddRecord(kLevDimType, 1);
    {
      const int32_t note = AddNote({1.05, 0.85}, 1.0f, "+0.00");
      LevDim* l = Rec<LevDim>(kLevDimType, lev_);
      l->pt = {1.0, 0.8};
      l->style = 1;
      l->angle = 0.3;
      l->markerSize = 1.0;
      l->note1 = note;
    }
    el_ = AddRecord(kElDimType, 1);
    {
      const int32_t note = AddNote({1.55, 1.0}, 1.0f, "2.50");
      ElDim* e = Rec<ElDim>(kElDimType, el_);
      e->pt = {1.5, 0.9};
      e->markerSize = 1.0;
      e->markerKind = 3;
      e->fill = 1;
      e->pen = 1;
      e->extLeft = e->extRight = 1.0;
      e->note = note;
    }

    // A window dimension of a door in a wall: its circle and its line, with their notes.
    SetPart(1, SymbolBuilder(Box{-0.5, 0.0, 0.5, 1.0}).AddLine({-0.5, 0.0}, {0.5, 0.0}, 1).AddHotspot({0.0, 0.0}), 1.0);
    wall_ = AddWall({1.1, 1.3}, {1.9, 1.3}, 0.06, 1);
    door_ = AddRecord(kDoorType, 1);
    {
      Wind* door = Rec<Wind>(kDoorType, door_);
      door->kind = 1;
      door->libInd = 1;
      door->width = 0.2;
      door->pos = 0.4;
      door->ownerLink = -wall_;
      Rec<Wall>(kWallType, wall_)->firstDoor = door_;
    }
    win_ = AddRecord(kWinDimType, 1);
    {
      const int32_t n1 = AddNote({1.5, 1.1}, 1.0f, "90"), n2 = AddNote({1.3, 1.4}, 1.0f, "210");
      const int32_t n3 = AddNote({1.3, 1.2}, 1.0f, "205");
      WinDim* w = Rec<WinDim>(kWinDimType, win_);
      w->opening = door_;
      w->openingKind = 0;
      w->note1 = n1;
      w->note2 = n2;
      w->note3 = n3;
      w->display[0] = w->display[1] = 1;
      w->circleSize = 1.0;
      ef::Write<double>(w, ef::kWinDimDist1, 1.0);
      ef::Write<double>(w, ef::kWinDimDist2, 2.0);
      ef::Write<double>(w, ef::kWinDimDist3, 1.0);
    }
  }

  int32_t word_ = 0, dim_ = 0, rad_ = 0, ang_ = 0, lev_ = 0, el_ = 0, win_ = 0;
};

TEST_F(DimFixtureTest, TextsAndEveryKindOfDimensionReplayToTheSamePixels) {
  BuildDims();
  gRecording() = 1;
  DrwPlanElems(reinterpret_cast<tb::GrafPtr>(world_));
  // The plan drawing draws no window dimension of an opening; its drawer draws it here.
  gRecording() = 1;
  DrwWinDim(win_);
  gRecording() = 0;
  Dump(world_, "_dims_drawn");

  EXPECT_EQ(CountGroups(DispListOf(kDispLevelMark), kDispLevelMark, lev_), 1);
  EXPECT_EQ(CountGroups(DispListOf(kDispElevMark), kDispElevMark, el_), 1);
  EXPECT_EQ(CountGroups(DispListOf(kDispWinDimMark), kDispWinDimMark, win_), 1);
  EXPECT_EQ(CountGroups(DispListOf(kDispAngDimGroup), kDispAngDimGroup, ang_), 1);
  EXPECT_FALSE(RecordsOf(gMainDispList(), kDispLTArc).empty()) << "the angle's arc pieces";
  EXPECT_FALSE(RecordsOf(DispListOf(kDispWord), kDispWord).empty()) << "the text block";
  EXPECT_GE(RecordsOf(DispListOf(kDispNote), kDispNote).size(), 6u) << "the dimensions' notes";

  EXPECT_EQ(DiffAfterReplay("dims"), 0);
  Dump(second_, "_dims_replayed");
}

}  // namespace

}  // namespace constr_fixture_test
