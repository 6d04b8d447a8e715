// Symbol data turned into plan elements: hotspots, lines, arcs and full circles placed by the
// symbol's transform, in the element's pen or each record's own, with the group ids handed over;
// texts and fills become Words and Hatches, splines are passed over, and a damaged record ends the
// walk with what came before it made.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/explode_lib_parts.h"
#include "geom/transformations.h"
#include "plandraw/symbol_data.h"
#include "platform/toolbox/misc.h"
#include "support/fake_lib_symbols.h"
#include "undo_redo_fixture.h"

namespace explode_lib_parts_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

class SymbolToElems : public DbOpsFixture {
 public:
  // The symbol placed at (10, 20), in pen 5 (or each record's own for a negative pen), layer 1.
  static LibPartSymbolData Placed(tb::Handle symbol, int16_t pen) {
    LibPartSymbolData d;
    d.symbol = symbol;
    MakeTranslTransf(&d.transf, 10.0, 20.0, 0.0);
    d.pen = pen;
    d.layer = 1;
    return d;
  }
  static int32_t Made(const LibPartSymbolData& d, int32_t group) {
    ClearMemFullFlag();
    BegUndoStep(kExplodeLibPartsCmdId);
    const int32_t n = PlaceSym2DElements(d, group, group);
    EndUndoStep(kExplodeLibPartsCmdId);
    return n;
  }
  template <typename T>
  static const T* Only(ElemTypeCode type) {
    const T* found = nullptr;
    int live = 0;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
      const T* r = reinterpret_cast<const T*>(GetElemRec(type, i));
      if (r->head.state > 0) found = r, ++live;
    }
    return live == 1 ? found : nullptr;
  }
};

TEST_F(SymbolToElems, EachKindOfRecordBecomesItsElementWhereTheSymbolIsPlaced) {
  SymbolBuilder b(Box{0, 0, 4, 2});
  b.AddHotspot(Coord{1, 1})
      .AddLine(Coord{0, 0}, Coord{2, 0}, 3)
      .AddArc(Coord{0, 0}, 1.0, 0.0, kPi / 2, 3)
      .AddArc(Coord{3, 0}, 0.5, 0.0, 2 * kPi, 3)
      .AddText(Coord{1, 0}, "label", 2.0)
      .AddFill({{0, 0}, {2, 0}, {2, 2}, {0, 0}}, 4, 6)
      .AddSpline({{0, 0}, {1, 1}, {2, 0}});
  tb::Handle h = b.ToHandle();
  ASSERT_NE(h, nullptr);
  const LibPartSymbolData d = Placed(h, 5);
  EXPECT_EQ(Made(d, 7), 6) << "every record but the spline";
  EXPECT_EQ(MemFullFlag(), 0);
  const Hot* hot = Only<Hot>(kHotType);
  ASSERT_NE(hot, nullptr);
  EXPECT_DOUBLE_EQ(hot->pt.x, 11.0);
  EXPECT_DOUBLE_EQ(hot->pt.y, 21.0);
  const Line* line = Only<Line>(kLineType);
  ASSERT_NE(line, nullptr);
  EXPECT_DOUBLE_EQ(line->beg.x, 10.0);
  EXPECT_DOUBLE_EQ(line->end.x, 12.0);
  EXPECT_DOUBLE_EQ(line->end.y, 20.0);
  const Arc* arc = Only<Arc>(kArcType);
  ASSERT_NE(arc, nullptr);
  EXPECT_NEAR(arc->radius, 1.0, 1e-9);
  EXPECT_NEAR(arc->beg.x, 11.0, 1e-9);
  EXPECT_NEAR(arc->end.y, 21.0, 1e-9);
  const Circ* circ = Only<Circ>(kCircType);
  ASSERT_NE(circ, nullptr);
  EXPECT_NEAR(circ->centre.x, 13.0, 1e-9);
  EXPECT_NEAR(circ->radius, 0.5, 1e-9);
  EXPECT_NEAR(circ->box.xMax - circ->box.xMin, 1.0, 1e-9);
  const Word* word = Only<Word>(kWordType);
  ASSERT_NE(word, nullptr);
  EXPECT_NEAR(word->anchor.x, 11.0, 1e-9);
  EXPECT_NEAR(word->textSize, 2.0, 1e-9);
  EXPECT_EQ(std::string(GetTextMemoStr(word->text), static_cast<size_t>(GetTextMemoLength(word->text))), "label");
  const Hatch* fill = Only<Hatch>(kHatchType);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->poly.fill, 4);
  EXPECT_EQ(fill->head.state, 1) << "a fill's pen is its outline pen";
  EXPECT_EQ(fill->poly.pen2, 5);
  EXPECT_EQ(fill->poly.pointCount, 4);
  EXPECT_NEAR(fill->box.xMin, 10.0, 1e-9) << "the box recomputed from the placed polygon";
  EXPECT_NEAR(fill->box.yMax, 22.0, 1e-9);
  Coord c3{};
  ASSERT_TRUE(GetPolyCoord(fill->poly.poly, 3, &c3));
  EXPECT_NEAR(c3.x, 12.0, 1e-9);
  // The element's pen, its layer and the group pair on every element.
  for (const ElemHead* head : {&hot->head, &line->head, &arc->head, &circ->head, &word->head, &fill->head}) {
    if (head != &fill->head) { EXPECT_EQ(head->state, 5); }
    EXPECT_EQ(head->layer, 1);
    EXPECT_EQ(head->group, 7);
    EXPECT_EQ(head->topGroup, 7);
  }
  DisposeHdl(h);
}

TEST_F(SymbolToElems, ANegativePenKeepsEachRecordsOwnPen) {
  SymbolBuilder b(Box{0, 0, 2, 1});
  b.AddLine(Coord{0, 0}, Coord{2, 0}, 3)
      .AddLine(Coord{0, 1}, Coord{2, 1}, 9)
      .AddHotspot(Coord{0, 0}, 4)
      .AddHotspot(Coord{2, 1}, 11);
  tb::Handle h = b.ToHandle();
  // No pen (0) and "each record's own" (a negative pen) both leave every record its pen: hotspots
  // as well as lines.
  for (int16_t pen : {-5, -1, 0}) {
    ASSERT_EQ(Made(Placed(h, pen), 0), 4) << pen;
    auto pensOf = [](ElemTypeCode type) {
      std::vector<int> pens;
      for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
        const ElemHead* e = GetElemRec(type, i);
        if (e->state > 0) pens.push_back(e->state);
        EXPECT_EQ(e->group, 0);
      }
      return pens;
    };
    EXPECT_EQ(pensOf(kLineType), (std::vector<int>{3, 9})) << pen;
    EXPECT_EQ(pensOf(kHotType), (std::vector<int>{4, 11})) << pen;
    for (ElemTypeCode type : {kLineType, kHotType}) {
      for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) GetElemRec(type, i)->state = -1;
    }
  }
  DisposeHdl(h);
}

TEST_F(SymbolToElems, ADamagedRecordEndsTheWalk) {
  // A line record whose length runs past the data: the line before it is made, the one after not.
  SymbolBuilder b(Box{0, 0, 2, 1});
  b.AddLine(Coord{0, 0}, Coord{2, 0});
  std::vector<char> bad(16, 0);
  const int32_t length = 1 << 20;
  std::memcpy(bad.data(), &length, sizeof length);
  bad[4] = kSym2DLine;
  b.AddRaw(bad).AddLine(Coord{0, 1}, Coord{2, 1});
  tb::Handle h = b.ToHandle();
  EXPECT_EQ(Made(Placed(h, 1), 0), 1);
  EXPECT_EQ(MemFullFlag(), 0);
  DisposeHdl(h);
}

TEST_F(SymbolToElems, NoDataMakesNothing) {
  EXPECT_EQ(Made(Placed(nullptr, 1), 0), 0);
  tb::Handle shortHandle = SymbolBytesToHandle(std::vector<char>(20, 0));
  EXPECT_EQ(Made(Placed(shortHandle, 1), 0), 0);
  DisposeHdl(shortHandle);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 0);
}

// A plan file may carry a group whose id is the largest an int32 holds. With the group option on,
// the elements of a converted object form a new group under the smallest id no group uses; the
// file's group stays as it was.
class ExplodeWithGroups : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    ClearLibPartSymbols();
    LibPartSymbolEntry entry;
    entry.symbol = SymbolBuilder(Box{0, 0, 2, 1}).AddLine(Coord{0, 0}, Coord{2, 0}, 3).Bytes();
    SetLibPartSymbol(kPart, entry);
    if (!GroupOption()) ToggleGroupOption(true);
  }
  void TearDown() override {
    if (GroupOption()) ToggleGroupOption(true);
    ClearLibPartSymbols();
    ClearSelList();
    ResetGroupState();
    DbOpsFixture::TearDown();
  }
  static constexpr int32_t kPart = 3;
};

TEST_F(ExplodeWithGroups, AGroupIdAtTheLimitLeavesTheNewGroupTheSmallestFreeId) {
  const int32_t huge = AddElem(kGroupType);
  GetElemRec(kGroupType, huge)->group = INT32_MAX;
  GetElemRec(kGroupType, huge)->topGroup = INT32_MAX;
  const int32_t symb = AddElem(kSymbType);
  Symb* rec = reinterpret_cast<Symb*>(GetElemRec(kSymbType, symb));
  rec->head.layer = 1;
  rec->libInd = kPart;
  UpdElemCheckSum(&rec->head, false);
  ASSERT_EQ(AppendSelEntry(static_cast<uint8_t>(TypeCodeToKind(kSymbType)), symb, 1), 0);
  const int32_t beeps = tb::GetSysBeepCount();
  ExplodeSelLibParts();
  EXPECT_EQ(GetElemRec(kSymbType, symb)->state <= 0, true) << "the object is converted";
  int32_t lines = 0;
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    const ElemHead* line = GetElemRec(kLineType, i);
    if (line->state <= 0) continue;
    ++lines;
    EXPECT_EQ(line->group, 1);
    EXPECT_EQ(line->topGroup, 1);
  }
  EXPECT_EQ(lines, 1);
  EXPECT_GT(FindGroupRecById(1), 0);
  EXPECT_EQ(FindGroupRecById(INT32_MAX), huge);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps);
}

}  // namespace

}  // namespace explode_lib_parts_test
