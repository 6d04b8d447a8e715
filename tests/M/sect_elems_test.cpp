// The generated drawing of a section window in a database of its own: which lines, fills and virtual
// symbols count as generated, freeing them with the dimension points on them detached, the walk by
// source over lines then fills, the grouping of a frozen section by source, the group map's growth
// and the trimming of tables left with free records only.
#include "views3d/sections/sect_elems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "plandraw/plan_draw_services.h"
#include "support/database_fixture.h"
#include "views3d/sections/sect_images.h"

namespace sect_elems_test {

namespace {

class SectElems : public DatabaseFixture {
 protected:
  void TearDown() override {
    FreeSectFlags();
    DisposeGroupMap();
    DatabaseFixture::TearDown();
  }
  static int32_t AddLine(uint32_t source, int8_t state = 1) {
    const int32_t ind = NewLineInd();
    Line l{};
    l.head.state = state;
    l.head.layer = 1;
    l.end = Coord{1, 0};
    l.lineType = 1;
    l.word104 = source;
    PutLineRec(ind, &l);
    return ind;
  }
  static int32_t AddFill(uint32_t source, int8_t state) {
    const int32_t ind = NewHatchInd();
    Hatch h{};
    h.head.state = state;
    h.head.layer = 1;
    h.word172 = source;
    PutHatchRec(ind, &h);
    return ind;
  }
  static int32_t AddVirtSy(int32_t source) {
    const int32_t ind = NewVirtSyInd();
    VirtSy v{};
    v.head.state = 1;
    v.head.layer = 1;
    v.kind = 5;
    v.vsTypeCode = kWallType;
    v.vsElemInd = source;
    PutSymbKindRec(ind, &v, 5);
    return ind;
  }
  static int32_t AddDimPointOn(uint8_t kind, int32_t index) {
    const int32_t ind = NewDimElemInd();
    DimElem d{};
    d.head.state = 1;
    d.head.layer = 1;
    d.ref.kind = kind;
    d.ref.index = index;
    PutDimElemRec(ind, &d);
    return ind;
  }
  static const Line& LineRec(int32_t ind) { return *reinterpret_cast<const Line*>(GetLineRec(ind)); }
  static const Hatch& FillRec(int32_t ind) { return *reinterpret_cast<const Hatch*>(GetHatchRec(ind)); }
  static bool MarkedAs(ElemTypeCode type, int32_t ind) { return IsFlagSet(GetSelFlagsOfType(type, &CurSelFlags()), ind); }
};

TEST_F(SectElems, GeneratedElementsAreMarkedAndFreedAndDimensionPointsOnThemDetached) {
  const int32_t tagged = AddLine(11), plain = AddLine(0);
  const int32_t fill1 = AddFill(11, 1), fill2 = AddFill(11, 2), fillPlain = AddFill(0, 1);
  const int32_t symbol = AddVirtSy(11);
  const int32_t onLine = AddDimPointOn(25, tagged), onPlain = AddDimPointOn(25, plain);
  const int32_t onFill = AddDimPointOn(22, fill1), onSymbol = AddDimPointOn(45, symbol);
  ASSERT_EQ(AllocSectFlags(), 0);
  MarkGeneratedElems();
  struct Case {
    ElemTypeCode type;
    int32_t ind;
    bool marked;
  };
  const Case cases[] = {
      {kLineType, tagged, true},      {kLineType, plain, false},     {kHatchType, fill1, true},
      {kHatchType, fill2, false},     // a fill of state 2 is the user's
      {kHatchType, fillPlain, false}, {kVirtSyType, symbol, true},
  };
  for (const Case& c : cases) EXPECT_EQ(MarkedAs(c.type, c.ind), c.marked) << c.type << "/" << c.ind;
  FreeMarkedElems();
  EXPECT_EQ(GetLineRec(tagged)->state, 0);
  EXPECT_GT(GetLineRec(plain)->state, 0);
  EXPECT_EQ(GetHatchRec(fill1)->state, 0);
  EXPECT_GT(GetHatchRec(fill2)->state, 0);
  EXPECT_LE(GetVirtSyRec(symbol)->state, 0);
  // The points stay, detached from what was freed.
  for (const int32_t d : {onLine, onFill, onSymbol}) {
    const auto* rec = reinterpret_cast<const DimElem*>(GetDimElemRec(d));
    EXPECT_GT(rec->head.state, 0) << d;
    EXPECT_EQ(rec->ref.index, 0) << d;
  }
  EXPECT_EQ(reinterpret_cast<const DimElem*>(GetDimElemRec(onPlain))->ref.index, plain);
  FreeSectFlags();
}

// After the generated drawing went, the window's dimensions are evaluated again and drawn: the points
// that were detached stay detached and live, the one on a drafting line keeps its line, and the
// drawing's erase and immediate modes are as they were.
TEST_F(SectElems, TheDimensionsAreRefreshedWithoutLosingTheirPoints) {
  const int32_t tagged = AddLine(11), plain = AddLine(0);
  const int32_t onLine = AddDimPointOn(25, tagged), onPlain = AddDimPointOn(25, plain);
  ASSERT_EQ(AllocSectFlags(), 0);
  MarkGeneratedElems();
  FreeMarkedElems();
  for (const uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
    EraseMode() = mode;
    ImmediateMode() = mode;
    RefreshSectDims(15000);
    EXPECT_EQ(EraseMode(), mode);
    EXPECT_EQ(ImmediateMode(), mode);
  }
  EraseMode() = 0;
  ImmediateMode() = 0;
  const auto* detached = reinterpret_cast<const DimElem*>(GetDimElemRec(onLine));
  EXPECT_GT(detached->head.state, 0);
  EXPECT_EQ(detached->ref.index, 0);
  EXPECT_EQ(reinterpret_cast<const DimElem*>(GetDimElemRec(onPlain))->ref.index, plain);
  FreeSectFlags();
}

TEST_F(SectElems, TheWalkBySourceGoesOverTheLinesThenTheFillsAndEndsAtStage6) {
  AddLine(5);
  AddLine(0);
  AddLine(5);
  AddLine(7);
  AddFill(5, 1);
  AddFill(9, 2);
  AddFill(8, 1);
  int16_t stage = 0;
  int32_t index = 0;
  std::vector<uint32_t> ids;
  for (uint32_t id = NextSourceId(&stage, &index); id != 0 && ids.size() < 10; id = NextSourceId(&stage, &index)) {
    ids.push_back(id);
    SkipSourceElems(&stage, &index, id);
  }
  // The fills of source 5 come as a source of their own after the lines; the fill of state 2 is not
  // generated.
  EXPECT_EQ(ids, (std::vector<uint32_t>{5, 7, 5, 8}));
  EXPECT_EQ(stage, 6);
  EXPECT_EQ(NextSourceId(&stage, &index), 0u);
  EXPECT_EQ(stage, 6);
}

TEST_F(SectElems, AFrozenSectionGroupsEachSourcesLinesAndFillsInOneNewGroup) {
  ASSERT_TRUE(GroupsInForce());
  const int32_t before = GetMaxGroupId();
  const int32_t a1 = AddLine(5), b1 = AddLine(6), a2 = AddLine(5), own = AddLine(0);
  const int32_t fa = AddFill(5, 2);  // a fill of any state with a source
  GroupSectElems();
  const int32_t g = LineRec(a1).head.group;
  EXPECT_GT(g, before);
  EXPECT_EQ(LineRec(a1).head.topGroup, g);
  EXPECT_EQ(LineRec(a2).head.group, g);
  EXPECT_EQ(FillRec(fa).head.group, g);
  EXPECT_NE(LineRec(b1).head.group, g);
  EXPECT_GT(LineRec(b1).head.group, before);
  EXPECT_EQ(LineRec(own).head.group, 0) << "the user's own line stays ungrouped";
  EXPECT_EQ(GetMaxGroupId(), before + 2);
  EXPECT_GT(FindGroupRecById(g), 0);
}

// Two walls of one top group become virtual symbols of one new group of the window (after the
// highest group there was), and a wall of no group a symbol of none.
TEST_F(SectElems, TwoSourcesOfOneTopGroupGetSymbolsInOneNewGroup) {
  InitMemoHeap();
  struct Source {
    int32_t unId;
    int32_t topGroup;
  };
  const Source sources[] = {{71, 500}, {72, 500}, {73, 0}};
  for (const Source& src : sources) {
    Wall wall{};
    wall.head.state = 1;
    wall.head.layer = 1;
    wall.head.unId = src.unId;
    wall.head.group = wall.head.topGroup = src.topGroup;
    PutWallRec(NewWallInd(), &wall);
    const double x = src.unId;
    const Coord c[4] = {{x, 0}, {x + 0.2, 0}, {x + 0.2, 3}, {x, 3}};
    for (int k = 0; k < 4; ++k) {
      Line l{};
      l.head.state = 1;
      l.head.layer = 1;
      l.beg = c[k];
      l.end = c[(k + 1) % 4];
      l.lineType = 1;
      l.word104 = static_cast<uint32_t>(src.unId);
      PutLineRec(NewLineInd(), &l);
    }
  }
  const int32_t before = GetMaxGroupId();
  SectElemsToVirtSy();
  std::map<int32_t, const VirtSy*> bySource;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v != nullptr && v->head.state > 0) bySource[v->vsElemInd] = v;
  }
  ASSERT_EQ(bySource.size(), 3u);
  const int32_t g = bySource[71]->head.group;
  EXPECT_GT(g, before);
  EXPECT_EQ(bySource[71]->head.topGroup, g);
  EXPECT_EQ(bySource[72]->head.group, g) << "one new group for the one top group";
  EXPECT_EQ(bySource[72]->head.topGroup, g);
  EXPECT_EQ(bySource[73]->head.group, 0) << "a source without a group";
  EXPECT_EQ(bySource[73]->head.topGroup, 0);
  EXPECT_EQ(GetMaxGroupId(), before + 1);
}

TEST_F(SectElems, The101stSourceGroupGrowsTheMapTo200Entries) {
  ASSERT_EQ(NewGroupMap(), 0);
  EXPECT_EQ(GroupMapRoom(), 100);
  int32_t highest = GetMaxGroupId();
  const int32_t first = MapSectGroup(1000, &highest);
  for (int32_t s = 1; s < 100; ++s) ASSERT_NE(MapSectGroup(1000 + s, &highest), 0);
  EXPECT_EQ(GroupMapRoom(), 100);
  ASSERT_NE(MapSectGroup(2000, &highest), 0);
  EXPECT_EQ(GroupMapRoom(), 200);
  EXPECT_EQ(MapSectGroup(1000, &highest), first) << "a known source keeps its group";
  DisposeGroupMap();
  EXPECT_EQ(MapSectGroup(1000, &highest), 0) << "no map";
}

TEST_F(SectElems, OnlyTablesOfFreeRecordsAreTrimmed) {
  const int32_t l = AddLine(5);
  AddFill(5, 2);
  FreeLine(l);
  TrimEmptyTables();
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 0);
  EXPECT_EQ(GetElemCount(kHatchType, nullptr, false), 1);
}

// A wall of the plan cut square by the section: its four generated outline lines and its cut fill
// (0.2 thick, 3 high, from x = 2) become one virtual symbol standing for the wall (type, unique id)
// at the image's lower-left corner, its image holding the four lines and the fill; the generated
// lines of a source the plan does not hold and the user's own line stay as they were.
TEST_F(SectElems, AWallsLinesAndFillBecomeOneVirtualSymbolStandingForIt) {
  InitMemoHeap();
  constexpr int32_t kWallUnId = 77;
  const int32_t wallInd = NewWallInd();
  Wall wall{};
  wall.head.state = 1;
  wall.head.layer = 3;
  wall.head.unId = kWallUnId;
  PutWallRec(wallInd, &wall);
  const Coord c[4] = {{2, 0}, {2.2, 0}, {2.2, 3}, {2, 3}};
  std::vector<int32_t> outline;
  for (int k = 0; k < 4; ++k) {
    const int32_t ind = NewLineInd();
    Line l{};
    l.head.state = 1;
    l.head.layer = 1;
    l.beg = c[k];
    l.end = c[(k + 1) % 4];
    l.lineType = 1;
    l.word104 = kWallUnId;
    PutLineRec(ind, &l);
    outline.push_back(ind);
  }
  const int32_t fill = NewHatchInd();
  Hatch h{};
  h.head.state = 1;
  h.head.layer = 1;
  h.word172 = kWallUnId;
  h.poly.poly = NewPolyMemoInd();
  const Coord coords[6] = {{0, 0}, c[0], c[1], c[2], c[3], c[0]};
  const int32_t ends[2] = {0, 5};
  ASSERT_TRUE(WritePolyMemoFromPtrs(h.poly.poly, coords, ends, nullptr, 5, 1, 0));
  h.poly.pointCount = 5;
  h.poly.contourCount = 1;
  PutHatchRec(fill, &h);
  const int32_t orphan = AddLine(99), own = AddLine(0);
  const tb::Handle marksBefore = CurSelFlags().flags[kSfLine];

  SectElemsToVirtSy();

  int32_t symbols = 0, symbol = 0;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v != nullptr && v->head.state > 0) ++symbols, symbol = i;
  }
  ASSERT_EQ(symbols, 1);
  const VirtSy v = *reinterpret_cast<const VirtSy*>(GetVirtSyRec(symbol));
  EXPECT_EQ(v.kind, 5);
  EXPECT_EQ(v.vsTypeCode, kWallType);
  EXPECT_EQ(v.vsElemInd, kWallUnId);
  EXPECT_EQ(v.head.layer, 3) << "the wall's layer";
  EXPECT_DOUBLE_EQ(v.pos.x, 2);
  EXPECT_DOUBLE_EQ(v.pos.y, 0);
  EXPECT_EQ(CountImagePrims(v, false), 5) << "four lines and the fill";
  EXPECT_GT(CountImagePrims(v, true), 5) << "with the reference points";
  for (const int32_t l : outline) EXPECT_LE(LineRec(l).head.state, 0) << l;
  EXPECT_LE(FillRec(fill).head.state, 0);
  EXPECT_GT(LineRec(orphan).head.state, 0) << "no such source in the plan";
  EXPECT_GT(LineRec(own).head.state, 0);
  EXPECT_EQ(CurSelFlags().flags[kSfLine], marksBefore) << "the marks were freed";
}

// Sources whose lines lie mixed in the table and whose fills come after them: each source found in
// the plan becomes one symbol, in the order its first line comes, holding every one of its lines and
// fills; the symbol carries its wall's first material; the dimension point on a converted line is
// detached, the one on the line of a source the plan lacks keeps its line; a wall of the second kind
// shares the first wall's unique id and the search by id finds the first wall (type codes upwards).
TEST_F(SectElems, MixedSourcesEachBecomeOneSymbolInTheOrderTheirFirstLineComes) {
  InitMemoHeap();
  struct Src {
    int32_t unId;
    int16_t material;
  };
  const Src walls[] = {{81, 7}, {82, 9}};
  for (const Src& w : walls) {
    Wall wall{};
    wall.head.state = 1;
    wall.head.layer = 2;
    wall.head.unId = w.unId;
    wall.material1 = w.material;
    PutWallRec(NewWallInd(), &wall);
  }
  Wall2 other{};
  other.head.state = 1;
  other.head.unId = 81;
  other.material1 = 55;
  PutWall2Rec(NewWall2Ind(), &other);
  auto boxFill = [](uint32_t source, double x) {
    const int32_t ind = NewHatchInd();
    Hatch h{};
    h.head.state = 1;
    h.head.layer = 1;
    h.word172 = source;
    h.poly.poly = NewPolyMemoInd();
    const Coord coords[6] = {{0, 0}, {x, 0}, {x + 0.2, 0}, {x + 0.2, 3}, {x, 3}, {x, 0}};
    const int32_t ends[2] = {0, 5};
    EXPECT_TRUE(WritePolyMemoFromPtrs(h.poly.poly, coords, ends, nullptr, 5, 1, 0));
    h.poly.pointCount = 5;
    h.poly.contourCount = 1;
    PutHatchRec(ind, &h);
    return ind;
  };
  // Lines: 81, 82, 83 (not in the plan), 81, 82; fills: 82, 81, 81.
  const int32_t l81a = AddLine(81), l82a = AddLine(82), l83 = AddLine(83), l81b = AddLine(81);
  AddLine(82);
  boxFill(82, 3);
  boxFill(81, 1);
  boxFill(81, 1.2);
  const int32_t onConverted = AddDimPointOn(25, l81b), onOrphan = AddDimPointOn(25, l83);

  SectElemsToVirtSy();

  std::vector<VirtSy> symbols;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v != nullptr && v->head.state > 0) symbols.push_back(*v);
  }
  ASSERT_EQ(symbols.size(), 2u);
  struct Want {
    int32_t source;
    int32_t items;  // lines and fills in the image
    int16_t material;
  };
  const Want want[] = {{81, 4, 7}, {82, 3, 9}};
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(symbols[k].vsElemInd, want[k].source);
    EXPECT_EQ(symbols[k].vsTypeCode, kWallType) << "the first wall of that id, not the wall of the second kind";
    EXPECT_EQ(CountImagePrims(symbols[k], false), want[k].items);
    EXPECT_EQ(symbols[k].material, want[k].material);
    EXPECT_EQ(symbols[k].head.layer, 2);
  }
  for (const int32_t l : {l81a, l82a, l81b}) EXPECT_LE(LineRec(l).head.state, 0) << l;
  EXPECT_GT(LineRec(l83).head.state, 0) << "no such source in the plan";
  DimElem d;
  std::memcpy(&d, GetDimElemRec(onConverted), sizeof d);
  EXPECT_EQ(d.ref.index, 0) << "detached from the freed line";
  EXPECT_GT(GetDimElemRec(onConverted)->state, 0) << "detached, not removed";
  std::memcpy(&d, GetDimElemRec(onOrphan), sizeof d);
  EXPECT_EQ(d.ref.index, l83);
  // Outside a conversion the table walk gives the same marks: nothing generated is left but line 83.
  ASSERT_EQ(AllocSectFlags(), 0);
  MarkGeneratedElems();
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) EXPECT_EQ(MarkedAs(kLineType, i), i == l83) << i;
}

}  // namespace

}  // namespace sect_elems_test
