// The Info box's choices written into the selection: only the elements whose value differs are
// replaced by copies, in one undo step named for the kind; the opening offset's three modes and the
// wall thickness rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/info_box_edits.h"
#include "database/stories.h"
#include "tools/wall_make.h"
#include "undo_redo_fixture.h"

namespace info_box_edits_test {

namespace {

class InfoBoxEdits : public DbOpsFixture {
 protected:
  void TearDown() override {
    ClearSelList();
    DbOpsFixture::TearDown();
  }
  static std::string Steps() {
    std::string names;
    UndoEntry e{};
    for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
      if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
    }
    return names;
  }
  static bool Live(ElemTypeCode type, int32_t ind) { return GetElemRec(type, ind)->state > 0; }
  // The indexes the used selection entries name, in list order.
  static std::vector<int32_t> SelIndexes() {
    std::vector<int32_t> out;
    for (int32_t p = 1; p <= SelListCount(); ++p) {
      SelItem e{};
      if (GetSelItem(p, &e) && e.kind != 0) out.push_back(e.index);
    }
    return out;
  }
  // The step's selected flags and index maps are gone once it ended.
  static bool StepArraysDisposed() {
    for (tb::Handle h : CurSelFlags().flags) {
      if (h != nullptr) return false;
    }
    return GetElemMarkHdl(kWallType) == nullptr && GetElemMarkHdl(kWindType) == nullptr;
  }
  // The live records of the type whose byte at the offset is v.
  template <class T>
  static int CountWith(ElemTypeCode type, uint8_t T::*field, uint8_t v) {
    int n = 0;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
      const T* r = reinterpret_cast<const T*>(GetElemRec(type, i));
      n += r->head.state > 0 && r->*field == v;
    }
    return n;
  }
};

TEST_F(InfoBoxEdits, WallReferenceKindReplacesOnlyTheWallsOfAnotherKind) {
  const int32_t a = AddWallAt({0, 0}, {5, 0});
  const int32_t b = AddWallAt({0, 3}, {5, 3});
  const int32_t c = AddWallAt({0, 6}, {5, 6});
  for (int32_t w : {a, b, c}) {
    Wall* r = R<Wall>(kWallType, w);
    r->thick = 0.3;
    r->dirX = 1.0;
  }
  R<Wall>(kWallType, a)->skinOrder = 1;
  R<Wall>(kWallType, b)->skinOrder = 0;
  R<Wall>(kWallType, c)->skinOrder = 3;
  for (int32_t w : {a, b}) ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);
  SetSelWallRefKind(1);
  EXPECT_TRUE(Live(kWallType, a)) << "already of the kind";
  EXPECT_FALSE(Live(kWallType, b)) << "replaced by a copy";
  EXPECT_EQ(Steps(), "503 ");
  // The selection names the copy in the old wall's place.
  const std::vector<int32_t> sel = SelIndexes();
  ASSERT_EQ(sel.size(), 2u);
  EXPECT_EQ(sel[0], a);
  EXPECT_NE(sel[1], b);
  EXPECT_TRUE(Live(kWallType, sel[1]));
  EXPECT_TRUE(StepArraysDisposed());
  EXPECT_EQ(CountWith<Wall>(kWallType, &Wall::skinOrder, 1), 2);
  // Kind 2 is chosen: the wall of kind 3 counts as equal and stays.
  ClearSelList();
  ASSERT_EQ(AppendSelElem(kWallType, c, 1), 0);
  SetSelWallRefKind(2);
  EXPECT_TRUE(Live(kWallType, c));
  EXPECT_EQ(Steps(), "503 ") << "no second step";
}

// A straight band Wall2 from a to b, 0.3 thick, of the reference kind (the first face on the
// reference line for kind 1, the other face for kind 0).
int32_t AddWall2Of(uint8_t kind, Coord a, Coord b) {
  Wall2 rec{};
  rec.head.state = 1;
  rec.head.layer = 1;
  rec.head.story = CurStoryInfo().current;
  rec.refKind = kind;
  rec.begThick = rec.endThick = 0.3;
  rec.begOffset = rec.endOffset = kind == 1 ? 0.0 : -0.3;
  rec.forwardFlag = 1;
  rec.refFaceVertex = kind == 1 ? 1 : 3;
  rec.faceVertex1 = kind == 1 ? 1 : 3;
  rec.faceVertex2 = kind == 1 ? 3 : 1;
  return NewWall2Rec(&rec, &a, &b);
}

TEST_F(InfoBoxEdits, Wall2ReferenceKindReplacesOnlyTheOthersAndKeepsTheirBodies) {
  const int32_t a = AddWall2Of(1, {0, 0}, {5, 0});
  const int32_t b = AddWall2Of(0, {0, 3}, {5, 3});
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  const Box3D bodyB = R<Wall2>(kWall2Type, b)->box3D;
  for (int32_t w : {a, b}) ASSERT_EQ(AppendSelElem(kWall2Type, w, 1), 0);
  SetSelWall2RefKind(1);
  EXPECT_TRUE(Live(kWall2Type, a)) << "already of the kind";
  EXPECT_FALSE(Live(kWall2Type, b)) << "replaced by a copy";
  EXPECT_EQ(Steps(), "503 ");
  int32_t copy = 0;
  for (const auto& [kind, ind] : SelPairs()) {
    if (ind != a && ind != b && KindToTypeCode(static_cast<int16_t>(kind)) == kWall2Type) copy = ind;
  }
  ASSERT_GT(copy, 0) << "the selection names the copy";
  const Wall2* c = R<Wall2>(kWall2Type, copy);
  EXPECT_EQ(c->refKind, 1);
  EXPECT_EQ(c->head.unId, R<Wall2>(kWall2Type, b)->head.unId) << "the same element";
  // The reference line moved onto the first face; the body stayed.
  EXPECT_NEAR(c->begC.y, 2.7, 1e-9);
  EXPECT_NEAR(c->endC.y, 2.7, 1e-9);
  EXPECT_NEAR(c->begOffset, 0.0, 1e-9);
  EXPECT_NEAR(c->box3D.yMin, bodyB.yMin, 1e-9);
  EXPECT_NEAR(c->box3D.yMax, bodyB.yMax, 1e-9);
  EXPECT_NEAR(c->box3D.xMax, bodyB.xMax, 1e-9);
  EXPECT_EQ(c->refFaceVertex, 1) << "both offsets 0: the reference line on the first face";
  EXPECT_EQ(c->faceVertex1, 1);
  EXPECT_EQ(c->faceVertex2, 3);
  // Kind 2 over a wall of kind 3 changes nothing, and makes no step.
  R<Wall2>(kWall2Type, a)->refKind = 3;
  ClearSelList();
  ASSERT_EQ(AppendSelElem(kWall2Type, a, 1), 0);
  SetSelWall2RefKind(2);
  EXPECT_TRUE(Live(kWall2Type, a));
  EXPECT_EQ(Steps(), "503 ");
  // Kind 2 (the middle) over a wall of kind 1: the line moves to the middle, offsets half the width.
  ClearSelList();
  ASSERT_EQ(AppendSelElem(kWall2Type, copy, 1), 0);
  SetSelWall2RefKind(2);
  EXPECT_FALSE(Live(kWall2Type, copy));
  int32_t middle = 0;
  for (const auto& [kind, ind] : SelPairs()) middle = ind;
  ASSERT_GT(middle, 0);
  const Wall2* m = R<Wall2>(kWall2Type, middle);
  EXPECT_NEAR(m->begOffset, -0.15, 1e-9);
  EXPECT_NEAR(m->begC.y, 2.85, 1e-9);
  EXPECT_NEAR(m->box3D.yMin, bodyB.yMin, 1e-9);
  EXPECT_EQ(m->refFaceVertex, -3);
  EXPECT_EQ(m->faceVertex1, 3);
}

TEST_F(InfoBoxEdits, ColumnOptionReplacesOnlyTheColumnsWhoseOptionDiffers) {
  const int32_t c1 = AddElem(kColuType);
  const int32_t c2 = AddElem(kColuType);
  R<Colu>(kColuType, c1)->bytes126[0] = 1;
  R<Colu>(kColuType, c2)->bytes126[0] = 0;
  for (int32_t c : {c1, c2}) ASSERT_EQ(AppendSelElem(kColuType, c, 1), 0);
  SetSelColuOption(1);
  EXPECT_TRUE(Live(kColuType, c1));
  EXPECT_FALSE(Live(kColuType, c2));
  EXPECT_EQ(Steps(), "504 ");
  int withOption = 0;
  for (int32_t i = 1; i <= GetElemCount(kColuType, nullptr, false); ++i) {
    const Colu* r = R<Colu>(kColuType, i);
    withOption += r->head.state > 0 && r->bytes126[0] == 1;
  }
  EXPECT_EQ(withOption, 2);
  // The selection names the copy now.
  bool copySelected = false;
  for (const auto& [kind, ind] : SelPairs()) copySelected = copySelected || (ind != c1 && ind != c2 && kind == 52);
  EXPECT_TRUE(copySelected);
}

TEST_F(InfoBoxEdits, OpeningOffsetModes) {
  struct Case {
    const char* what;
    int16_t mode;
    double dist;
    uint8_t flag;
    double x;
    bool changes;
    double wantDist;
    uint8_t wantFlag;
  };
  const double t = 0.3;
  const Case cases[] = {
      {"mode 0 removes an offset", 0, 0.1, 1, 0.2, true, 0.0, 0},
      {"mode 0 without an offset", 0, 0.0, 0, 0.2, false, 0.0, 0},
      {"mode 1 gives an offset", 1, 0.0, 0, 0.2, true, 0.2, 0},
      {"mode 1 with x not below the thickness changes no opening without an offset", 1, 0.0, 0, 0.3, false, 0.0, 0},
      {"mode 1 keeps an offset", 1, 0.1, 0, 0.2, false, 0.1, 0},
      {"mode 1 from the other face", 1, 0.1, 1, 0.2, true, 0.1, 0},
      {"mode 2 gives an offset from the other face", 2, 0.0, 0, 0.2, true, 0.2, 1},
      {"mode 2 with x not below the thickness", 2, 0.0, 0, 0.5, false, 0.0, 0},
      {"mode 2 already from the other face", 2, 0.1, 1, 0.2, false, 0.1, 1},
      {"mode 2 keeps the distance", 2, 0.1, 0, 0.2, true, 0.1, 1},
      {"an unknown mode", 3, 0.1, 0, 0.2, false, 0.1, 0},
  };
  for (const Case& c : cases) {
    Wind w{};
    w.revealDepth = c.dist;
    w.sideFlag = c.flag;
    Wind tested = w;
    EXPECT_EQ(ApplyOpeningOffset(&tested, c.mode, c.x, t, true), c.changes) << c.what;
    EXPECT_EQ(std::memcmp(&tested, &w, sizeof w), 0) << c.what << ": the test changes nothing";
    EXPECT_EQ(ApplyOpeningOffset(&w, c.mode, c.x, t, false), c.changes) << c.what;
    EXPECT_DOUBLE_EQ(w.revealDepth, c.wantDist) << c.what;
    EXPECT_EQ(w.sideFlag, c.wantFlag) << c.what;
  }
}

TEST_F(InfoBoxEdits, OpeningOffsetRenewsOnlyTheOpeningsThatChange) {
  const int32_t wall = AddWallAt({0, 0}, {6, 0});
  R<Wall>(kWallType, wall)->thick = 0.3;
  const int32_t w1 = AddOpening(wall, 2);
  const int32_t w2 = AddOpening(wall, 2);
  R<Wind>(kWindType, w1)->revealDepth = 0.0;
  R<Wind>(kWindType, w2)->revealDepth = 0.1;  // an offset already: mode 1 keeps it
  for (int32_t w : {w1, w2}) ASSERT_EQ(AppendSelElem(kWindType, w, 1), 0);
  SetSelOpeningOffset(5, 1, 0.5);  // not below the thickness: the window without an offset stays
  EXPECT_TRUE(Live(kWindType, w1));
  EXPECT_TRUE(Live(kWindType, w2));
  EXPECT_EQ(Steps(), "") << "a step that changed nothing is not kept";
  SetSelOpeningOffset(5, 1, 0.2);
  EXPECT_FALSE(Live(kWindType, w1)) << "renewed";
  EXPECT_TRUE(Live(kWindType, w2));
  EXPECT_EQ(Steps(), "505 ");
  // The selection follows the renewed window.
  const std::vector<int32_t> sel = SelIndexes();
  ASSERT_EQ(sel.size(), 2u);
  EXPECT_NE(sel[0], w1);
  EXPECT_TRUE(Live(kWindType, sel[0]));
  EXPECT_EQ(sel[1], w2);
  EXPECT_TRUE(StepArraysDisposed());
  bool found = false;
  for (int32_t i = 1; i <= GetElemCount(kWindType, nullptr, false); ++i) {
    const Wind* r = R<Wind>(kWindType, i);
    if (r->head.state > 0 && i != w2) found = found || std::abs(r->revealDepth - 0.2) < 1e-12;
  }
  EXPECT_TRUE(found) << "the renewed window has the offset";
  SetSelOpeningOffset(6, 1, 0.2);
  EXPECT_EQ(Steps(), "505 ") << "the door tool leaves windows alone";
  SetSelOpeningOffset(3, 1, 0.2);
  EXPECT_EQ(Steps(), "505 ") << "not an opening tool";
}

// A dimension of three points at x = 0, 1, 2 with a value text on the second and third, whose last
// point links back to the point `back` (a damaged chain), selected; the chain mode set to 1.
TEST_F(InfoBoxEdits, ADimensionsChainModeCopiesEachPointOnceFromADamagedChain) {
  for (const int back : {2, 1}) {
    const int32_t dim = AddElem(kDimType);
    std::vector<int32_t> pts;
    for (int k = 0; k < 3; ++k) {
      const int32_t e = AddElem(kDimElemType);
      DimElem* de = R<DimElem>(kDimElemType, e);
      de->dim = dim;
      de->pt = Coord{double(k), 0};
      if (k > 0) {
        const int32_t note = AddElem(kNoteType);
        R<Note>(kNoteType, note)->owner = e;
        R<Note>(kNoteType, note)->ownerSubKind = 1;
        de->note1 = note;
        de->prevLink = pts.back();
        R<DimElem>(kDimElemType, pts.back())->nextLink = e;
      }
      pts.push_back(e);
    }
    R<DimElem>(kDimElemType, pts[0])->prevLink = -3;
    R<DimElem>(kDimElemType, pts[2])->nextLink = pts[static_cast<size_t>(back)];
    R<Dim>(kDimType, dim)->firstDimElem = pts[0];
    R<Dim>(kDimType, dim)->dir = Coord{1, 0};
    ClearSelList();
    ASSERT_EQ(AppendSelElem(kDimType, dim, 1), 0);
    SetSelDimMode(1);
    EXPECT_FALSE(Live(kDimType, dim)) << back;
    const std::vector<int32_t> sel = SelIndexes();
    ASSERT_EQ(sel.size(), 1u) << back;
    const int32_t copy = sel[0];
    ASSERT_TRUE(Live(kDimType, copy)) << back;
    EXPECT_EQ(R<Dim>(kDimType, copy)->chainMode, 1) << back;
    std::vector<double> xs;
    std::vector<int32_t> notes;
    for (int32_t e = R<Dim>(kDimType, copy)->firstDimElem; e > 0 && xs.size() < 100;
         e = R<DimElem>(kDimElemType, e)->nextLink) {
      const DimElem* de = R<DimElem>(kDimElemType, e);
      EXPECT_EQ(de->dim, copy) << back;
      xs.push_back(de->pt.x);
      if (de->note1 > 0) notes.push_back(de->note1);
    }
    EXPECT_EQ(xs, (std::vector<double>{0, 1, 2})) << back;
    EXPECT_EQ(R<DimElem>(kDimElemType, R<Dim>(kDimType, copy)->firstDimElem)->prevLink, -3) << back;
    ASSERT_EQ(notes.size(), 2u) << back;
    for (int32_t n : notes) EXPECT_TRUE(Live(kNoteType, n)) << back;
    EXPECT_NE(notes[0], notes[1]) << back;
  }
}

}  // namespace

}  // namespace info_box_edits_test
