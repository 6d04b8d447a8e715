// Library-part symbols on the plan: the pens of their records, the placement of doors and windows in
// their walls, hotspots and box snap points, the missing-part mark, rooms filled in their category's
// colour, the targets that draw nothing or hand the element to a writer, virtual symbols read from
// the record heap, scripted parts, and walks over damaged symbol data that must end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "geom/elem_record_fields.h"
#include "geom/transformations.h"
#include "plan_draw_rig.h"
#include "plandraw/export_sinks.h"
#include "plandraw/lib_part_symbols.h"
#include "plandraw/symbol_draw.h"
#include "support/qzl_sink_recorder.h"

namespace symbol_draw_test {

namespace {

using namespace planrig;
namespace ef = elemfields;

// Builds small symbols in memory, places elements that refer to them by library index, draws them
// and reads back what came out: pixels, display-list records, snap points or the placement
// transform. SetPart must have stored a part before the draw that needs it, and global switches
// such as recording, removing, printing and the draw target must be set before the call they
// affect. The pixel checks rest on one mapping, 100 pixels a metre with y upward: column 100x and
// row 150 - 100y, so an object at (1.0, 0.75) is centred on pixel (100, 75).
class SymbolDrawTest : public PlanDrawRig {
 protected:
  // An object (3), lamp (4) or virtual symbol (5) at pos.
  static int32_t AddPlaced(int16_t kind, Coord pos, int32_t libInd, int8_t pen = 1, uint8_t penUse = 1,
                           double angle = 0.0, double sx = 1.0, double sy = 1.0) {
    // Any kind other than 3 or 4 falls through to the virtual symbol type, so a door or window
    // cannot be placed with this helper; the opening tests build their own records.
    const ElemTypeCode type = kind == 3 ? kSymbType : kind == 4 ? kLightType : kVirtSyType;
    const int32_t s = AddRecord(type, pen);
    Symb* rec = Rec<Symb>(type, s);
    rec->kind = static_cast<uint8_t>(kind);
    rec->pos = pos;
    rec->angle = angle;
    rec->sizeX = sx;
    rec->sizeY = sy;
    rec->libInd = libInd;
    ef::Write<uint8_t>(rec, ef::kSymbPenUse, penUse);
    // A cached box around the placement, so that the view cull lets it through.
    rec->box3D = Box3D{pos.x - 0.5, pos.y - 0.5, pos.x + 0.5, pos.y + 0.5, 0.0, 0.0};
    return s;
  }
  static void SetPart(int32_t libInd, const SymbolBuilder& symbol, double nominal = 1.0, uint16_t flags = 0,
                      uint8_t boxHotspots = 0) {
    // Fields not set here keep the entry's defaults. A scripted part needs scriptDraw as well,
    // which is why those tests fill in an entry themselves.
    LibPartSymbolEntry e;
    e.flags = flags;
    e.nominalWidth = nominal;
    e.boxHotspots = boxHotspots;
    e.symbol = symbol.Bytes();
    SetLibPartSymbol(libInd, e);
  }
  // Rows of column h whose pixel has the colour.
  int RowsOf(int h, Rgb c) const {
    // For a horizontal line this count is the line's thickness in pixels, as the column crosses it
    // once.
    int n = 0;
    for (int v = 0; v < kWorldH; ++v) n += At(h, v) == c ? 1 : 0;
    return n;
  }
  static std::vector<int16_t> Subs(const std::vector<SnapPointEntry>& pts) {
    std::vector<int16_t> out;
    for (const SnapPointEntry& e : pts) out.push_back(e.ref.sub);
    // Sorted so that a comparison does not depend on the order in which the grid hands out its
    // points.
    std::sort(out.begin(), out.end());
    return out;
  }
};

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};

// ---------------------------------------------------------------------------------------------
// Pens and placement

TEST_F(SymbolDrawTest, PenUseByteZeroKeepsEachLinesOwnPenAndWidthAndSetTakesTheElementsPen) {
  const int16_t red = AddPen(kRed, 0.2f);    // 2 pixels at 10 pixels a millimetre
  const int16_t blue = AddPen(kBlue, 0.4f);  // 4 pixels
  const int16_t green = AddPen(kGreen, 0.0f);
  SymbolBuilder symbol(Box{-0.5, -0.1, 0.5, 0.4});
  // The object stands at y 0.5, so the line at 0.0 lands on row 150 - 50 = 100 and the one at 0.3
  // on row 150 - 80 = 70. They are far enough apart for their widths of 2 and 4 pixels not to
  // touch.
  symbol.AddLine({-0.5, 0.0}, {0.5, 0.0}, red).AddLine({-0.5, 0.3}, {0.5, 0.3}, blue);
  SetPart(1, symbol);
  // Lines on rows 100 and 70.
  const int32_t own = AddPlaced(3, {1.0, 0.5}, 1, static_cast<int8_t>(green), 0);
  // Recording is on for this one draw, so that the replay check below has records to redraw and
  // compare with the pixels.
  gRecording() = 1;
  DrwSymb(own, 3);
  gRecording() = 0;
  EXPECT_EQ(At(100, 100), kRed);
  EXPECT_EQ(RowsOf(100, kRed), 2);
  EXPECT_EQ(At(100, 70), kBlue);
  EXPECT_EQ(RowsOf(100, kBlue), 4);
  // Green is the element's own pen. A single green pixel would mean that it had replaced a pen
  // stored in the symbol.
  EXPECT_EQ(CountColour(kGreen), 0);
  EXPECT_EQ(DiffAfterReplay("own pens"), 0);

  // Both the pixels and the records of the first object must go, since the second stands on the
  // same spot and the colour counts cover the whole world.
  Clear();
  ClearDispLists();
  const int32_t element = AddPlaced(3, {1.0, 0.5}, 1, static_cast<int8_t>(green), 1);
  DrwSymb(element, 3);
  EXPECT_EQ(At(100, 100), kGreen);
  EXPECT_EQ(At(100, 70), kGreen);
  EXPECT_EQ(RowsOf(100, kGreen), 2) << "two hairlines";
  EXPECT_EQ(CountColour(kRed) + CountColour(kBlue), 0);
}

TEST_F(SymbolDrawTest, DoorIsScaledOnBothAxesAndWindowOnlyAlongTheWall) {
  // The wall runs along x, so the symbol's x axis lies along the wall and its y axis across it.
  // That lets the checks read the two scales directly from x and y.
  const int32_t wall = AddWall({0.5, 0.5}, {1.5, 0.5}, 0.2);
  SetPart(1, SymbolBuilder(Box{-0.5, 0.0, 0.5, 0.2}).AddLine({-0.5, 0.0}, {0.5, 0.0}), 0.9);
  SetPart(2, SymbolBuilder(Box{-0.5, 0.0, 0.5, 0.2}).AddLine({-0.5, 0.0}, {0.5, 0.0}), 0.0);
  SetPart(3, SymbolBuilder(Box{-0.5, 0.0, 0.5, 0.2}).AddLine({-0.5, 0.0}, {0.5, 0.0}), 0.9, kLibPartMissing);
  struct Case {
    const char* what;
    ElemTypeCode type;
    int32_t part;
    double sx, sy;
  };
  // Each opening is 1.8 wide. With a nominal width of 0.9 the scale is 1.8 / 0.9 = 2.0. A nominal
  // width of 0 cannot be divided by, and a missing part's 0.9 is ignored, so in both of those
  // cases the scale is the raw 1.8. A window keeps 1.0 across the wall each time.
  const Case cases[] = {
      {"door", kDoorType, 1, 2.0, 2.0},
      {"window", kWindType, 1, 2.0, 1.0},
      {"nominal width 0: the raw width", kDoorType, 2, 1.8, 1.8},
      {"missing part: the raw width", kWindType, 3, 1.8, 1.0},
  };
  for (const Case& c : cases) {
    const int32_t op = AddRecord(c.type, 1);
    Wind* rec = Rec<Wind>(c.type, op);
    rec->kind = c.type == kDoorType ? 1 : 2;
    rec->libInd = c.part;
    rec->width = 1.8;
    rec->pos = 0.4;
    // The opening refers to its wall by the negated wall index.
    rec->ownerLink = -wall;
    ef::Write<uint8_t>(rec, ef::kOpeningSide, 1);  // the symbol runs with the wall
    Transf tr;
    tb::Handle symbol = nullptr;
    ASSERT_TRUE(GetLibElemSymbol(c.type == kDoorType ? 1 : 2, op, wall, &tr, nullptr, nullptr, nullptr, nullptr,
                                 &symbol, true))
        << c.what;
    // The call hands back a symbol handle that the caller has to dispose of. This test needs the
    // transform alone, so the handle goes at once.
    DisposeHdl(symbol);
    // The origin and the tips of the two unit vectors are sent through the transform. Subtracting
    // the transformed origin removes the translation and leaves the scale on each axis.
    Coord origin{0.0, 0.0}, ux{1.0, 0.0}, uy{0.0, 1.0};
    TransfCoord2D(&tr, &origin.x, &origin.y);
    TransfCoord2D(&tr, &ux.x, &ux.y);
    TransfCoord2D(&tr, &uy.x, &uy.y);
    EXPECT_NEAR(origin.x, 0.9, 1e-12) << c.what << ": the wall begin plus the centre distance";
    EXPECT_NEAR(origin.y, 0.5, 1e-12) << c.what;
    EXPECT_NEAR(ux.x - origin.x, c.sx, 1e-12) << c.what;
    EXPECT_NEAR(uy.y - origin.y, c.sy, 1e-12) << c.what;
  }
}

// The wall is 0.2 thick with its base line at y 0.5, and t is the distance from that line. For a
// depth of 0.05 the four cases expect y at 0.65, 0.55, 0.58 and 0.62. The two direction 0 cases
// also turn the symbol by half a turn.
TEST_F(SymbolDrawTest, OpeningAgainstTheWallDirectionAndOnTheOtherFace) {
  const int32_t wall = AddWall({0.5, 0.5}, {1.5, 0.5}, 0.2);
  SetPart(1, SymbolBuilder(Box{-0.5, 0.0, 0.5, 0.2}), 1.0);
  LibPartGeom geom{};
  geom.hdrValue = 0.03;  // the frame
  SetLibPartGeom(1, geom);
  struct Case {
    uint8_t direction, side;
    double depth;
    Coord origin;
    double angle;
  };
  const Case cases[] = {
      {1, 1, 0.05, {0.9, 0.5 + 0.15}, 0.0},         // the other face: t = thickness - depth
      {0, 0, 0.05, {0.9, 0.5 + 0.05}, 3.141592653589793},  // reversed: t = depth
      // Side and direction bytes differ: the frame moves the symbol, outward from its face.
      {1, 0, 0.05, {0.9, 0.5 + 0.05 + 0.03}, 0.0},
      {0, 1, 0.05, {0.9, 0.5 + 0.15 - 0.03}, 3.141592653589793},
  };
  for (const Case& c : cases) {
    const int32_t door = AddRecord(kDoorType, 1);
    Wind* rec = Rec<Wind>(kDoorType, door);
    rec->kind = 1;
    rec->libInd = 1;
    // Equal to the part's nominal width, so the scale is 1 and the matrix entries checked below
    // are the plain cosine and sine of the angle.
    rec->width = 1.0;
    rec->pos = 0.4;
    rec->revealDepth = c.depth;
    rec->ownerLink = -wall;
    ef::Write<uint8_t>(rec, ef::kOpeningSide, c.direction);
    ef::Write<uint8_t>(rec, ef::kOpeningRevealSide, c.side);
    Transf tr;
    tb::Handle symbol = nullptr;
    // The wall argument is 0 here, so the expected origins can be met only if the wall is found
    // through the record's ownerLink.
    ASSERT_TRUE(GetLibElemSymbol(1, door, 0, &tr, nullptr, nullptr, nullptr, nullptr, &symbol, true));
    DisposeHdl(symbol);
    EXPECT_NEAR(tr.tx, c.origin.x, 1e-12) << int(c.direction) << int(c.side);
    EXPECT_NEAR(tr.ty, c.origin.y, 1e-12) << int(c.direction) << int(c.side);
    EXPECT_NEAR(tr.m11, std::cos(c.angle), 1e-12) << int(c.direction) << int(c.side);
    EXPECT_NEAR(tr.m21, std::sin(c.angle), 1e-12) << int(c.direction) << int(c.side);
  }
}

// ---------------------------------------------------------------------------------------------
// Hotspots and snap points

TEST_F(SymbolDrawTest, ObjectWithoutHotspotsRegistersItsBoxCornersAndCentre) {
  // The three parts cover the three rules: no hotspots gives the box points, own hotspots replace
  // them, and the box hotspot flag gives both. Box points carry the sub numbers -1 to -5, hotspots
  // count up from 1.
  SetPart(1, SymbolBuilder(Box{-0.2, -0.1, 0.2, 0.1}).AddLine({-0.2, 0.0}, {0.2, 0.0}));
  SetPart(2, SymbolBuilder(Box{-0.2, -0.1, 0.2, 0.1}).AddHotspot({0.0, 0.1}).AddHotspot({0.1, 0.0}));
  SetPart(3, SymbolBuilder(Box{-0.2, -0.1, 0.2, 0.1}).AddHotspot({0.0, 0.1}), 1.0, 0, 1);
  const int32_t plain = AddPlaced(3, {1.0, 0.75}, 1);
  const int32_t hot = AddPlaced(3, {0.5, 0.75}, 2);
  const int32_t boxFirst = AddPlaced(3, {1.5, 0.75}, 3);
  gRecording() = 1;
  for (int32_t s : {plain, hot, boxFirst}) DrwSymb(s, 3);
  const auto box = SnapPointsOf(10, plain);
  EXPECT_EQ(Subs(box), (std::vector<int16_t>{-5, -4, -3, -2, -1}));
  for (const SnapPointEntry& e : box) {
    // Negating the sub number gives an index from 1 to 5; entry 0 of both tables is padding. For
    // the object at (1.0, 0.75) the box runs over x 0.8 to 1.2 and y 0.65 to 0.85, thus columns 80
    // to 120 and rows 85 up to 65.
    const int16_t i = static_cast<int16_t>(-e.ref.sub);
    // (xMin, yMin), (xMin, yMax), (xMax, yMax), (xMax, yMin), centre.
    const int h[6] = {0, 80, 80, 120, 120, 100};
    const int v[6] = {0, 85, 65, 65, 85, 75};
    EXPECT_EQ(e.h, h[i]) << i;
    EXPECT_EQ(e.v, v[i]) << i;
  }
  EXPECT_EQ(Subs(SnapPointsOf(10, hot)), (std::vector<int16_t>{1, 2})) << "hotspots only";
  EXPECT_EQ(Subs(SnapPointsOf(10, boxFirst)), (std::vector<int16_t>{-5, -4, -3, -2, -1, 1}))
      << "the part asks for box hotspots besides its own";

  // Collected: the box points first when asked, then the hotspots; none: the box points.
  tb::Handle pts = NewHdl(0);
  int32_t n = 0, second = 0;
  // Asking for box points on a part with two hotspots gives 5 + 2 = 7 points. The second counter
  // comes back as 5, the number of box points that stand ahead of the hotspots.
  DrwLibPartSymbol(3, hot, 0, 1, 1, &n, &second, pts);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(second, 5);
  Coord c6{};
  // The sixth point is the first hotspot: (0.0, 0.1) in the symbol, moved by the placement (0.5,
  // 0.75) to (0.5, 0.85). The handle holds plain bytes, so the point is copied out.
  std::memcpy(&c6, *pts + 5 * sizeof(Coord), sizeof c6);
  EXPECT_NEAR(c6.x, 0.5, 1e-12);
  EXPECT_NEAR(c6.y, 0.85, 1e-12);
  // The same handle and counters go in again with the 7 points of the call before. A result of 5
  // shows that a call starts its collection anew and does not append.
  DrwLibPartSymbol(3, plain, 0, 1, 0, &n, &second, pts);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(second, 5);
  DisposeHdl(pts);
}

TEST_F(SymbolDrawTest, RemovingAnObjectTakesItsSnapsAndRecordsBack) {
  SetPart(1, SymbolBuilder(Box{-0.2, -0.1, 0.2, 0.1}).AddLine({-0.2, 0.0}, {0.2, 0.0}));
  const int32_t s = AddPlaced(3, {1.0, 0.75}, 1);
  gRecording() = 1;
  DrwSymb(s, 3);
  // These checks are assertions because the removal proves nothing unless snaps, a record and ink
  // were there first.
  ASSERT_EQ(SnapPointsOf(10, s).size(), 5u);
  ASSERT_EQ(RecordsOf(gMainDispList(), kDispSymbGroup).size(), 1u);
  ASSERT_TRUE(Ink(100, 75));
  // Removal is the same draw call with the removing switch on, while recording stays on. It has to
  // undo all three effects of the first call: snap points, display-list group and pixels.
  gRemoving() = 1;
  DrwSymb(s, 3);
  EXPECT_TRUE(SnapPointsOf(10, s).empty());
  EXPECT_TRUE(RecordsOf(gMainDispList(), kDispSymbGroup).empty());
  EXPECT_EQ(CountInk(world_), 0);
}

TEST_F(SymbolDrawTest, DrawingAnObjectRewritesItsCachedBoxFromTheSymbol) {
  SetPart(1, SymbolBuilder(Box{-0.2, -0.1, 0.2, 0.1}).AddLine({-0.2, 0.0}, {0.2, 0.0}));
  const int32_t s = AddPlaced(3, {1.0, 0.75}, 1, 1, 1, 3.141592653589793 / 2);
  gRecording() = 1;
  DrwSymb(s, 3);
  // The helper stored a box of 0.5 to each side. A quarter turn swaps the symbol's half sizes 0.2
  // and 0.1, so the new box must reach 0.1 from the centre in x and 0.2 in y.
  const Box3D b = Rec<Symb>(kSymbType, s)->box3D;
  EXPECT_NEAR(b.xMin, 0.9, 1e-9);
  EXPECT_NEAR(b.xMax, 1.1, 1e-9);
  EXPECT_NEAR(b.yMin, 0.55, 1e-9);
  EXPECT_NEAR(b.yMax, 0.95, 1e-9);
}

TEST_F(SymbolDrawTest, CornersComeFromTheCachedBoxOnlyAtRightAngles) {
  LibPartGeom geom{};
  geom.hasBox = true;
  geom.box = Box{-0.2, -0.1, 0.2, 0.1};
  SetLibPartGeom(1, geom);
  const int32_t right = AddPlaced(3, {1.0, 0.75}, 1, 1, 1, 3.141592653589793 / 2);
  const int32_t slant = AddPlaced(3, {1.0, 0.75}, 1, 1, 1, 3.141592653589793 / 4);
  // The cached box is set to values far from the object, so that the corners themselves tell which
  // source they were taken from.
  for (int32_t s : {right, slant}) Rec<Symb>(kSymbType, s)->box3D = Box3D{5, 6, 7, 8, 0, 0};
  Coord c[4];
  ASSERT_TRUE(GetLibElemCorners(right, nullptr, 3, true, c));
  EXPECT_EQ(c[0].x, 5);
  EXPECT_EQ(c[0].y, 6);
  EXPECT_EQ(c[2].x, 7);
  EXPECT_EQ(c[2].y, 8);
  ASSERT_TRUE(GetLibElemCorners(slant, nullptr, 3, true, c));
  // Corner (-0.2, -0.1) turned by 45 degrees has x = -0.1414 + 0.0707, so about 0.929 after the
  // move to 1.0. An upright cached box cannot describe a slanted part, hence the way back to the
  // part's own box.
  EXPECT_NEAR(c[0].x, 1.0 - 0.2 * std::cos(0.785398163) + 0.1 * std::sin(0.785398163), 1e-6) << "from the part";
  ASSERT_TRUE(GetLibElemCorners(right, nullptr, 3, false, c));
  // With the cache declined, the same corner is turned by 90 degrees and its x becomes +0.1,
  // giving 1.1 instead of the planted 5.
  EXPECT_NEAR(c[0].x, 1.1, 1e-9) << "not asked for the cached box";
}

// ---------------------------------------------------------------------------------------------
// Marks, rooms and targets

TEST_F(SymbolDrawTest, MissingPartDrawsTheTenPixelBlackOvalOnTheScreenOnly) {
  // The missing flag decides this, not the lack of a symbol: the entry does hold one, with an
  // empty box and no lines.
  SetPart(1, SymbolBuilder(Box{0, 0, 0, 0}), 1.0, kLibPartMissing);
  const int32_t s = AddPlaced(3, {1.0, 0.75}, 1, 1);
  gRecording() = 1;
  DrwSymb(s, 3);
  gRecording() = 0;
  const auto marks = RecordsOf(gMainDispList(), kDispMissingPart);
  ASSERT_EQ(marks.size(), 1u);
  // The mark is centred on the placement at pixel (100, 75), five pixels to each side. Right and
  // bottom are exclusive edges, as in any toolbox rectangle.
  const tb::Rect r = RecordAt<DispMissingPartRec>(gMainDispList(), marks[0].offset).rect;
  EXPECT_EQ(r.left, 95);
  EXPECT_EQ(r.right, 105);
  EXPECT_EQ(r.top, 70);
  EXPECT_EQ(r.bottom, 80);
  EXPECT_EQ(At(100, 75), kBlack);
  EXPECT_EQ(At(99, 71), kBlack);
  EXPECT_FALSE(Ink(100, 81));
  EXPECT_FALSE(Ink(106, 75));
  EXPECT_EQ(DiffAfterReplay("missing"), 0);
  // The first mark has to be wiped, or its ink would be counted against the printing pass.
  Clear();
  gPrinting() = 1;
  DrwSymb(s, 3);
  EXPECT_EQ(CountInk(world_), 0) << "not when printing";
}

// Drawing without a library (the part services' defaults): no part loads, so a placed object draws
// nothing, not even the missing-part mark, and no 2D script runs; a table of services draws it.
TEST_F(SymbolDrawTest, WithoutALibraryNoPlacedPartIsDrawn) {
  const int16_t red = AddPen(kRed, 0.0f);
  SetPart(1, SymbolBuilder(Box{-0.5, -0.1, 0.5, 0.1}).AddLine({-0.5, 0.0}, {0.5, 0.0}, red));
  const int32_t s = AddPlaced(3, {1.0, 0.5}, 1, static_cast<int8_t>(red), 0);
  // Takes the fake library away after the part was stored, so the draw below fails to load it even
  // though the entry exists.
  ResetLibPartSymbolServices();
  gRecording() = 1;
  DrwSymb(s, 3);
  gRecording() = 0;
  // The services come back without a second SetPart. The last draw then shows the line, which
  // proves that the earlier blank came from the missing services and not from the part or the
  // placement.
  UseFakeLibPartSymbols();
  EXPECT_EQ(CountInk(world_), 0);
  EXPECT_TRUE(RecordsOf(gMainDispList(), kDispMissingPart).empty());
  EXPECT_TRUE(GetLibScriptRuns().empty());
  DrwSymb(s, 3);
  EXPECT_EQ(At(100, 100), kRed) << "drawn through the installed services";
}

TEST_F(SymbolDrawTest, RoomIsFilledInItsCategorysColourAndBlackWithoutOne) {
  // The attribute call takes the part of the record behind the common header, so the offset of the
  // colour has to be reduced by the header's size. Colour components are 16 bits wide, with 0xFFFF
  // as full strength.
  uint8_t body[sizeof(RoomCatRec) - sizeof(AttrRecHeader)] = {};
  const uint16_t green[3] = {0, 0xFFFF, 0};
  std::memcpy(body + offsetof(RoomCatRec, rgb) - sizeof(AttrRecHeader), green, sizeof green);
  int16_t cat = 0;
  ASSERT_EQ(AddAttrWith(kAttrRoomCat, "Green", 0, body, sizeof body, &cat), 0);
  // Program pen 101 is turned red as a tell-tale: any red pixel below would mean that the fill had
  // been coloured with that pen.
  SetProgramPenColor(101, tb::RGBColor{0xFFFF, 0, 0});
  // Category 0 stands for no category. Each pass makes a new room on the same spot, so the world
  // is wiped first and the pixel at the room's centre belongs to that pass alone.
  for (int16_t category : {int16_t{0}, cat}) {
    Clear();
    const int32_t room = AddRecord(kRoomType, 1);
    Room* rec = Rec<Room>(kRoomType, room);
    rec->poly.poly = AddPoly({{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.0}, {0.5, 1.0}});
    rec->poly.fill = 256;
    rec->box = Box{0.5, 0.5, 1.5, 1.0};
    ef::Write<int16_t>(rec, ef::kRoomCategory, category);
    DrwRoom(room, 1, 0);
    EXPECT_EQ(At(100, 75), category == 0 ? kBlack : kGreen) << category;
    EXPECT_EQ(CountColour(kRed), 0) << category;
  }
}

TEST_F(SymbolDrawTest, TargetSixDrawsNoSymbolButCollectsUntransformedHotspots) {
  SetPart(1, SymbolBuilder(Box{-0.2, -0.1, 0.2, 0.1}).AddLine({-0.2, 0.0}, {0.2, 0.0}).AddHotspot({0.1, 0.05}));
  const int32_t s = AddPlaced(3, {1.0, 0.75}, 1);
  // With this target the hotspots stay in the symbol's own coordinates: (0.1, 0.05) comes back
  // unchanged, where a placed object would give (1.1, 0.80).
  gDrawTarget() = kTargetNone;
  DrwLibPartSymbol(3, s, 0, 0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(CountInk(world_), 0);
  EXPECT_TRUE(GetStandInCalls().empty());
  // The second call differs in asking for hotspots and passing somewhere to put them. The first
  // passed null for all three outputs and had to leave neither ink nor writer calls.
  tb::Handle pts = NewHdl(0);
  int32_t n = 0;
  DrwLibPartSymbol(3, s, 0, 1, 0, &n, nullptr, pts);
  ASSERT_EQ(n, 1);
  Coord c{};
  std::memcpy(&c, *pts, sizeof c);
  EXPECT_NEAR(c.x, 0.1, 1e-12);
  EXPECT_NEAR(c.y, 0.05, 1e-12);
  DisposeHdl(pts);
}

TEST_F(SymbolDrawTest, PlanDumpAndScriptWriterGetTheElementInsteadOfItsDrawing) {
  SetPart(1, SymbolBuilder(Box{-0.2, -0.1, 0.2, 0.1}).AddLine({-0.2, 0.0}, {0.2, 0.0}));
  // This entry has script output but no stored symbol, so anything drawn from it could come from a
  // script run alone.
  LibPartSymbolEntry scripted;
  scripted.flags = kLibPartScripted;
  scripted.scriptDraw = SymbolBuilder(Box{-0.2, -0.1, 0.2, 0.1}).AddLine({-0.2, 0.0}, {0.2, 0.0}).Bytes();
  SetLibPartSymbol(2, scripted);
  const int32_t stored = AddPlaced(3, {1.0, 0.75}, 1);
  const int32_t script = AddPlaced(3, {1.0, 0.75}, 2);
  // The plan dump gets each element with its part and its placement, scripted or not.
  static std::vector<std::pair<int32_t, int32_t>> dumped;
  // Static because the sink lambda captures nothing and can reach only statics. They outlive the
  // test body, so they are cleared before use.
  static std::vector<Coord> places;
  dumped.clear();
  places.clear();
  PlanDumpSinks sinks{};
  sinks.dumpLibPartElem = [](int16_t kind, int32_t elemInd, int32_t libInd, Coord pos, double) {
    // Kind and element index are packed into one number to compare them together: kind 3 with
    // element 1 gives 3001.
    dumped.emplace_back(kind * 1000 + elemInd, libInd);
    places.push_back(pos);
  };
  SetPlanDumpSinks(sinks);
  gDrawTarget() = kTargetDump;
  DrwLibPartSymbol(3, stored, 0, 0, 0, nullptr, nullptr, nullptr);
  DrwLibPartSymbol(3, script, 0, 0, 0, nullptr, nullptr, nullptr);
  // The sinks are reset before the checks, so a failing assertion cannot leave them installed for
  // later tests.
  ResetPlanDumpSinks();
  ASSERT_EQ(dumped.size(), 2u);
  EXPECT_EQ(dumped[0], std::make_pair(3000 + stored, int32_t{1}));
  EXPECT_EQ(dumped[1], std::make_pair(3000 + script, int32_t{2}));
  EXPECT_NEAR(places[0].x, 1.0, 1e-12);
  EXPECT_NEAR(places[0].y, 0.75, 1e-12);
  EXPECT_TRUE(GetLibScriptRuns().empty()) << "a scripted part is not run for the dump";
  // The QZL writer gets an element whose symbol it cannot write record by record.
  const QzlSinkRecorder qzlSinks;
  gDrawTarget() = kTargetQzl;
  DrwLibPartSymbol(3, script, 0, 0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(CountStandInCalls("QZLPutSymbol"), 1) << "a scripted part is not run for the writer";
  EXPECT_TRUE(GetLibScriptRuns().empty());
  DrwLibPartSymbol(3, stored, 0, 0, 0, nullptr, nullptr, nullptr);
  // The count is still the 1 left by the scripted part. The stored symbol added no whole-element
  // call.
  EXPECT_EQ(CountStandInCalls("QZLPutSymbol"), 1) << "a stored symbol is written record by record";
  EXPECT_EQ(CountInk(world_), 0);
}

TEST_F(SymbolDrawTest, ScriptedPartDrawsWhatItsScriptGivesAtScaleOne) {
  LibPartSymbolEntry scripted;
  scripted.flags = kLibPartScripted;
  scripted.scriptDraw = SymbolBuilder(Box{-0.2, -0.1, 0.2, 0.1}).AddLine({-0.2, 0.0}, {0.2, 0.0}).Bytes();
  SetLibPartSymbol(1, scripted);
  // Sizes of 3.0 would stretch the line to columns 40 to 160 if they were applied. Unscaled it
  // covers 80 to 120, and the probes sit on both ends and one pixel beyond them.
  const int32_t s = AddPlaced(3, {1.0, 0.75}, 1, 1, 1, 0.0, 3.0, 3.0);
  DrwSymb(s, 3);
  ASSERT_EQ(GetLibScriptRuns().size(), 1u);
  EXPECT_EQ(GetLibScriptRuns()[0].elemInd, s);
  EXPECT_TRUE(Ink(80, 75));
  EXPECT_TRUE(Ink(120, 75));
  EXPECT_FALSE(Ink(79, 75)) << "the placement's sizes do not scale a scripted symbol";
  EXPECT_FALSE(Ink(121, 75));
}

// A scripted part whose run gives nothing (a runaway or faulty script) shows its stored symbol,
// scaled by the placement as any stored symbol is.
TEST_F(SymbolDrawTest, AScriptThatFailsLeavesTheStoredSymbolScaled) {
  LibPartSymbolEntry scripted;
  // The scripted flag is set but scriptDraw stays empty, which is how the fake library plays a run
  // that gives nothing.
  scripted.flags = kLibPartScripted;
  scripted.symbol = SymbolBuilder(Box{-0.2, -0.1, 0.2, 0.1}).AddLine({-0.2, 0.0}, {0.2, 0.0}).Bytes();
  SetLibPartSymbol(1, scripted);
  const int32_t s = AddPlaced(3, {1.0, 0.75}, 1, 1, 1, 0.0, 2.0, 2.0);
  DrwSymb(s, 3);
  // One run shows that the script was tried before the stored symbol was used.
  ASSERT_EQ(GetLibScriptRuns().size(), 1u);
  // At size 2.0 the half length 0.2 becomes 0.4, so the line spans columns 60 to 140 and the
  // probes lie just inside its ends.
  EXPECT_TRUE(Ink(61, 75));
  EXPECT_TRUE(Ink(139, 75)) << "the stored line, twice as long";
  // Row 70 is where the top of a missing-part oval at this placement would be, so a blank pixel
  // here rules the mark out.
  EXPECT_FALSE(Ink(100, 70));
}

TEST_F(SymbolDrawTest, VirtualSymbolDrawsItsImageFromTheRecordHeap) {
  tb::Handle image = SymbolBuilder(Box{-0.2, -0.1, 0.2, 0.1}).AddLine({-0.2, 0.0}, {0.2, 0.0}).ToHandle();
  const int32_t block = NewSymbImMemoInd();
  // The handle is passed by address, and it is disposed of below only if it is still set after the
  // call. That way it is released here only when the heap has not taken it over.
  ASSERT_TRUE(PutSymbImMemo(block, &image));
  if (image != nullptr) DisposeHdl(image);
  const int32_t vs = AddPlaced(5, {1.0, 0.75}, 0);
  Rec<Symb>(kVirtSyType, vs)->symbImage = block;
  gRecording() = 1;
  DrwSymb(vs, 5);
  EXPECT_TRUE(Ink(100, 75));
  EXPECT_EQ(RecordsOf(gMainDispList(), kDispVirtSyGroup).size(), 1u);
  EXPECT_TRUE(RecordsOf(gMainDispList(), kDispMissingPart).empty()) << "a virtual symbol has no part";
  const int32_t none = AddPlaced(5, {0.5, 0.75}, 0);
  // No block was stored under this index, so the image lookup has to fail without drawing.
  Rec<Symb>(kVirtSyType, none)->symbImage = 999;
  DrwSymb(none, 5);
  EXPECT_FALSE(Ink(50, 75)) << "no image, nothing drawn";
}

// ---------------------------------------------------------------------------------------------
// Damaged symbol data

TEST_F(SymbolDrawTest, WalksOverDamagedSymbolDataEndWithoutReadingOutside) {
  // Makes a bare 16-byte record: the length in the first four bytes, the kind in the fifth, zeros
  // after that. The length may contradict the 16 bytes really there, which is the point of most
  // cases.
  auto raw = [](int32_t length, uint8_t kind) {
    std::vector<char> b(16, 0);
    std::memcpy(b.data(), &length, 4);
    b[4] = static_cast<char>(kind);
    return b;
  };
  // Header counts of 10 hotspots and 5 fills.
  const int32_t lyingHotspots = 10, lyingFills = 5;
  struct Case {
    const char* what;
    std::vector<char> bytes;
    int hotspots;  // collected (without box points)
    int fills;
  };
  auto build = [](const SymbolBuilder& b, const std::vector<char>& tail, bool end = false) {
    // The builder's bytes are taken without a closing record, so that the damaged tail is the next
    // thing the walk meets. The optional end is 16 zero bytes, a record of length 0.
    std::vector<char> v = b.Bytes(false);
    v.insert(v.end(), tail.begin(), tail.end());
    if (end) {
      const std::vector<char> e(16, 0);
      v.insert(v.end(), e.begin(), e.end());
    }
    return v;
  };
  SymbolBuilder two(Box{0, 0, 1, 1});
  two.AddHotspot({0.1, 0.1}).AddHotspot({0.2, 0.2});
  std::vector<char> bigFill = SymbolBuilder(Box{0, 0, 1, 1}).AddFill({{0, 0}, {1, 0}, {1, 1}}, 256, 1).Bytes(false);
  {
    // The fill record's point count far past its length.
    int32_t huge = 0x7FFFFFF0;
    // At 16 bytes a point, 0x7FFFFFF0 points would wrap to -256 in 32-bit arithmetic and seem to
    // fit, so the case also catches a size check that overflows.
    std::memcpy(bigFill.data() + kSym2DHeaderSize + offsetof(Sym2DFillRec, coordCount), &huge, 4);
  }
  std::vector<char> lyingHeader = two.Bytes();
  // The hotspot count is the first of the header's counts and the fill count lies 16 bytes further
  // on. Both now promise more records than follow.
  std::memcpy(lyingHeader.data() + offsetof(Sym2DHeader, counts), &lyingHotspots, 4);
  std::memcpy(lyingHeader.data() + offsetof(Sym2DHeader, counts) + 16, &lyingFills, 4);
  std::vector<char> oneFill = SymbolBuilder(Box{0, 0, 1, 1}).AddFill({{0, 0}, {1, 0}, {1, 1}}, 256, 1).Bytes();
  std::memcpy(oneFill.data() + offsetof(Sym2DHeader, counts) + 16, &lyingFills, 4);
  std::vector<char> badEnds = SymbolBuilder(Box{0, 0, 1, 1}).AddFill({{0, 0}, {1, 0}, {1, 1}}, 256, 1).Bytes();
  {
    const int32_t wild = 400;  // the last contour end past the points
    // The offset steps over the header, the fixed part of the fill, the five points stored for the
    // three corners and the first contour end. It thus hits the second and last end.
    std::memcpy(badEnds.data() + kSym2DHeaderSize + sizeof(Sym2DFillRec) + 5 * sizeof(Coord) + 4, &wild, 4);
  }
  // The expected numbers say what survives: records before the damage still count, the damaged one
  // does not. The hotspot that is too short is followed by a proper end record, so its length is
  // valid for the walk and only the size required for its kind can refuse it.
  const Case cases[] = {
      {"sound", two.Bytes(), 2, 0},
      {"a record of length 0 ends the walk", build(two, raw(0, kSym2DHot)), 2, 0},
      {"a negative length", build(SymbolBuilder(Box{0, 0, 1, 1}), raw(-16, kSym2DHot)), 0, 0},
      {"a length below the head", build(SymbolBuilder(Box{0, 0, 1, 1}), raw(8, kSym2DLine)), 0, 0},
      {"a record one past the handle", build(two, raw(17, kSym2DHot)), 2, 0},
      {"a hotspot shorter than its kind", build(two, raw(16, kSym2DHot), true), 2, 0},
      {"counts past the records present", lyingHeader, 2, 0},
      {"a fill count past the fills", oneFill, 0, 1},
      {"a fill whose point count runs past it", bigFill, 0, 0},
      {"contour ends past the points", badEnds, 0, 0},
      {"a handle shorter than the header", std::vector<char>(20, 0), 0, 0},
  };
  for (const Case& c : cases) {
    // The handle is exactly as long as the data, so a read past the last record would leave the
    // block.
    tb::Handle h = NewHdl(static_cast<int32_t>(c.bytes.size()));
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, c.bytes.data(), c.bytes.size());
    Transf tr;
    InitTransf(&tr);
    tb::Handle pts = NewHdl(0);
    // Both counters start at -1, which no valid result can be, so a call that left the first one
    // unset would show.
    int32_t n = -1, second = -1;
    GetLibElemHotspots(h, &tr, 1, &n, &second, pts, false);
    // A door without hotspots gets its placement point.
    EXPECT_EQ(n, c.hotspots == 0 ? 1 : c.hotspots) << c.what;
    // The handle's size must agree with the count, with no room left over for points that were
    // refused.
    EXPECT_EQ(GetHdlSize(pts), n * static_cast<int32_t>(sizeof(Coord))) << c.what;
    // Without this the fills recorded for earlier cases would be counted again.
    ClearDispLists();
    gRecording() = 1;
    DrwSymbolRecs(nullptr, h, &tr, SnapRef{10, 0, 0, 1}, 1, 1, true, false, 3, 0);
    gRecording() = 0;
    EXPECT_EQ(static_cast<int>(RecordsOf(gMainDispList(), kDispSymbFillRgn).size()), c.fills) << c.what;
    DisposeHdl(pts);
    DisposeHdl(h);
  }
}

TEST_F(SymbolDrawTest, ArcsThatCannotBeDrawnAreCountedOnlyWhileTheCountIsOn) {
  struct Case {
    const char* what;
    double radius;
    int32_t start;
    int32_t after;
  };
  // A start value of -1 means that counting is off, and it must stay -1. From 0 or above each arc
  // that cannot be drawn adds one, so a start of 2 ends at 3 and shows that the count is added to
  // and not reset.
  const Case cases[] = {
      {"a sound arc counts nothing", 0.5, 0, 0},
      {"a radius that is not a number", std::nan(""), 0, 1},
      {"a negative radius", -0.5, 0, 1},
      {"an infinite radius", INFINITY, 2, 3},
      {"not counting", std::nan(""), -1, -1},
  };
  for (const Case& c : cases) {
    // A sound arc precedes the one under test in each symbol, so a count of exactly one more also
    // shows that good arcs are left out.
    tb::Handle h = SymbolBuilder(Box{-1, -1, 1, 1}).AddArc({0, 0}, 0.5, 0.0, 3.0).AddArc({0, 0}, c.radius, 0.0, 3.0).ToHandle();
    ASSERT_NE(h, nullptr);
    Transf tr;
    InitTransf(&tr);
    SetSymbolArcErrors(c.start);
    DrwSymbolRecs(nullptr, h, &tr, SnapRef{10, 0, 0, 1}, 1, 1, true, false, 3, 0);
    EXPECT_EQ(SymbolArcErrors(), c.after) << c.what;
    DisposeHdl(h);
  }
  // Turns the counting off again, since the counter is global and outlasts this test.
  SetSymbolArcErrors(-1);
}

TEST_F(SymbolDrawTest, RecordReadersRefuseRecordsOfOtherKindsOrTooShort) {
  tb::Handle h = SymbolBuilder(Box{0, 0, 1, 1}).AddLine({0, 0}, {1, 1}, 3).AddText({0, 0}, "Hall", 2.0).ToHandle();
  // The cursor belongs to the walk and moves past each record it returns, while at receives the
  // offset of that record, which is what the readers take.
  int32_t cursor = SymbolWalkStart(), at = 0;
  SymbolRecHead head{};
  ASSERT_TRUE(NextSymbolRec(h, &cursor, &at, &head));
  Line line;
  Coord pt;
  EXPECT_FALSE(HotFromSym2D(h, at, &pt, nullptr)) << "a line is no hotspot";
  // The line was built with pen 3. A pen argument of -1 leaves it, and 7 in the next call replaces
  // it.
  ASSERT_TRUE(LineFromSym2D(h, at, &line, -1, 1, nullptr));
  EXPECT_EQ(line.head.state, 3) << "a negative pen keeps the record's own";
  ASSERT_TRUE(LineFromSym2D(h, at, &line, 7, 1, nullptr));
  EXPECT_EQ(line.head.state, 7);
  ASSERT_TRUE(NextSymbolRec(h, &cursor, &at, &head));
  SymbolText text;
  ASSERT_TRUE(WordFromSym2D(h, at, &text, -1, 1, nullptr));
  EXPECT_EQ(std::string(text.text.begin(), text.text.end()), "Hall");
  // The text's length made to run past its record.
  const int32_t longText = 200;
  // Changes the character count but not the record's own length, so the text reader has to compare
  // the two. The walk goes by the record length and still reaches the end record afterwards.
  std::memcpy(*h + at + offsetof(Sym2DTextRec, charCount), &longText, 4);
  EXPECT_FALSE(WordFromSym2D(h, at, &text, -1, 1, nullptr));
  EXPECT_FALSE(NextSymbolRec(h, &cursor, &at, &head)) << "the end record";
  EXPECT_FALSE(LineFromSym2D(h, 4, &line, 1, 1, nullptr)) << "inside the header";
  DisposeHdl(h);
}

}  // namespace

namespace {

TEST_F(SymbolDrawTest, MiniatureDrawsObjectsAsTheirPlacedBoxOnly) {
  LibPartGeom geom{};
  geom.hasBox = true;
  geom.box = Box{-0.2, -0.1, 0.2, 0.1};
  // The box comes from the part's geometry and the line from its symbol. Both are supplied, so
  // that the pixels show which of them was used.
  SetLibPartGeom(1, geom);
  SetPart(1, SymbolBuilder(Box{-0.2, -0.1, 0.2, 0.1}).AddLine({-0.2, 0.0}, {0.2, 0.0}));
  const int32_t s = AddPlaced(3, {1.0, 0.75}, 1);
  gMiniature() = 1;
  gRecording() = 1;
  DrwSymb(s, 3);
  // The placed box covers columns 80 to 120 and rows 65 to 85. Its outline passes through (80, 75)
  // and (100, 65), while the symbol's line would cross the blank centre (100, 75).
  EXPECT_TRUE(Ink(80, 75)) << "the box's left side";
  EXPECT_TRUE(Ink(100, 65)) << "its top";
  EXPECT_FALSE(Ink(100, 75)) << "not the symbol's own line";
  // Recording was on during the draw, so the empty list shows that a miniature leaves no records
  // behind.
  EXPECT_TRUE(Records(gMainDispList()).empty());
}

TEST_F(SymbolDrawTest, RoomPassesFromTheDrawerTableDrawItsPolygonAndItsStampApart) {
  InstallSymbolDrawers();
  SetPart(1, SymbolBuilder(Box{-0.2, -0.1, 0.2, 0.1}).AddLine({-0.2, 0.0}, {0.2, 0.0}));
  const int32_t room = AddRecord(kRoomType, 1);
  Room* rec = Rec<Room>(kRoomType, room);
  // The polygon covers rows 100 to 125 and the stamp's line lies on row 50, well apart, so one
  // pixel for each tells which pass has drawn.
  rec->poly.poly = AddPoly({{0.5, 0.25}, {1.5, 0.25}, {1.5, 0.5}, {0.5, 0.5}});
  rec->poly.fill = 256;
  rec->box = Box{0.5, 0.25, 1.5, 0.5};
  rec->libInd = 1;
  rec->pos = Coord{1.0, 1.0};
  rec->sizeX = rec->sizeY = 1.0;
  ef::Write<uint8_t>(rec, ef::kSymbPenUse, 1);
  gRecording() = 1;
  DrawElem(kRoomType, room, kRoomFillPass);
  EXPECT_TRUE(Ink(100, 112)) << "the polygon";
  EXPECT_FALSE(Ink(100, 50)) << "no stamp yet";
  EXPECT_EQ(RecordsOf(gRoomDispList(), kDispRoomGroup).size(), 1u);
  EXPECT_TRUE(RecordsOf(gMainDispList(), kDispRoomStampGroup).empty());
  // The stamp pass follows with the lists untouched. The polygon's group must still be single in
  // the room list, and the stamp's group now appears in the main list.
  DrawElem(kRoomType, room, kRoomStampPass);
  EXPECT_TRUE(Ink(100, 50)) << "the stamp's line";
  EXPECT_EQ(RecordsOf(gRoomDispList(), kDispRoomGroup).size(), 1u) << "the polygon once";
  EXPECT_EQ(RecordsOf(gMainDispList(), kDispRoomStampGroup).size(), 1u);
  // The drawer tables are global, so they are emptied again for the tests that call the drawers
  // directly.
  ClearDrawerTables();
}

struct DxfText {
  std::string text;
  Coord origin;
};
// A function with a static list, because the text sink is a lambda without captures and needs a
// place to write that it can reach by name.
std::vector<DxfText>& DxfTexts() {
  static std::vector<DxfText> texts;
  return texts;
}

// A room without its stamp part draws the program's own stamp, which the library gives: its text of
// several lines is drawn one line below the other (here as the exchange target's texts). Without the
// library's service the room has no stamp.
TEST_F(SymbolDrawTest, ARoomWithoutItsStampPartDrawsTheOwnStampLineByLine) {
  InstallSymbolDrawers();
  const int32_t room = AddRecord(kRoomType, 1);
  Room* rec = Rec<Room>(kRoomType, room);
  rec->poly.poly = AddPoly({{0.5, 0.25}, {1.5, 0.25}, {1.5, 0.5}, {0.5, 0.5}});
  rec->box = Box{0.5, 0.25, 1.5, 0.5};
  // Index 0 means that the room has no stamp part, which sends the stamp pass to the library's own
  // stamp service.
  rec->libInd = 0;
  rec->pos = Coord{1.0, 1.0};
  rec->sizeX = rec->sizeY = 1.0;
  // The exchange sinks the other tests count on come back however this test ends.
  struct KeepDxf {
    // The destructor restores the saved sinks even when a failed assertion returns from the middle
    // of the test.
    DxfSinks saved = GetDxfSinks();
    ~KeepDxf() { SetDxfSinks(saved); }
  } keep;
  // Starts from a copy of the current sinks, so that just the text sink is replaced.
  DxfSinks dxf = keep.saved;
  dxf.dxfPutText = [](const char* text, int16_t, Coord origin, int16_t, double, double, double, uint8_t, int16_t,
                      int16_t) { DxfTexts().push_back({text, origin}); };
  SetDxfSinks(dxf);
  DxfTexts().clear();
  LibPartSymbolServices services = GetLibPartSymbolServices();
  services.roomStampSymbol = [](const Room*) {
    // The text has three lines and mixes both breaks. If CR and LF were counted apart, an empty
    // line would appear between 12 and 20. Each call builds a new handle.
    return SymbolBuilder(Box{0.0, 0.0, 0.5, 0.2}).AddHotspot({0.0, 0.0}).AddText({0.0, 0.0}, "Hall\n12\r\n20", 3.0).ToHandle();
  };
  SetLibPartSymbolServices(services);
  gDrawTarget() = kTargetExport;
  DrawElem(kRoomType, room, kRoomStampPass);
  ASSERT_EQ(DxfTexts().size(), 3u);
  EXPECT_EQ(DxfTexts()[0].text, "Hall");
  EXPECT_EQ(DxfTexts()[1].text, "12");
  EXPECT_EQ(DxfTexts()[2].text, "20") << "CR LF is one break";
  EXPECT_NEAR(DxfTexts()[0].origin.x, 1.0, 1e-9);
  EXPECT_NEAR(DxfTexts()[1].origin.x, DxfTexts()[0].origin.x, 1e-9) << "one below the other";
  // The distance between lines is not checked as a number. It must be downward, and the same from
  // the second line to the third.
  const double step = DxfTexts()[0].origin.y - DxfTexts()[1].origin.y;
  EXPECT_GT(step, 0.0) << "the next line lower";
  EXPECT_NEAR(DxfTexts()[1].origin.y - DxfTexts()[2].origin.y, step, 1e-9) << "by the same line height";
  DxfTexts().clear();
  // The reset drops the stamp service added above, and the fake library put back after it supplies
  // none, so the same pass must now give no text.
  ResetLibPartSymbolServices();
  UseFakeLibPartSymbols();
  DrawElem(kRoomType, room, kRoomStampPass);
  EXPECT_TRUE(DxfTexts().empty()) << "without the library's stamp";
  gDrawTarget() = kTargetScreen;
  ClearDrawerTables();
}

}  // namespace

}  // namespace symbol_draw_test
