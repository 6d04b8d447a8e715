// An angular dimension computed and updated by the dimension code is drawn where its record says: the
// arc about its vertex through the ends on both legs, the legs' own points and the arc point
// registered for snapping, and the legs read back by GetAngDimLegs.

#include <cmath>
#include <cstring>

#include "database/selection.h"
#include "database/undo_log.h"
#include "dimensions/ang_dims.h"
#include "dimensions/assoc_dims.h"
#include "dimensions/dim_texts.h"
#include "database/elem_index_maps.h"
#include "edit/edit_xform.h"
#include "geom/elem_extents.h"
#include "geom/elem_ref_points.h"
#include "geom/geom_tolerances.h"
#include "plandraw/dim_draw_other.h"
#include "plandraw/text_dim_fixture.h"
#include "database/shell_services.h"

namespace ang_dim_draw_test {

namespace {

template <typename T>
T* R(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

class AngDimDraw : public textdim::PlanDrawFixture {
 protected:
  void SetUp() override {
    PlanDrawFixture::SetUp();
    ResetUndoLog();
    SetUndoLogging(true);
    ClearEditXform();
    savedAssoc_ = ParamSettings().assocDims;
    ParamSettings().assocDims = 1;
    gRecording() = 1;
  }
  void TearDown() override {
    DisposeSelFlags();
    DisposeElemIndexMaps();
    DisposeUndoLog();
    ParamSettings().assocDims = savedAssoc_;
    ClearEditXform();
    PlanDrawFixture::TearDown();
  }

  static int32_t AddLine(Coord a, Coord b) {
    const int32_t l = AddRecord(kLineType, 1, ++nextId_);
    R<Line>(kLineType, l)->beg = a;
    R<Line>(kLineType, l)->end = b;
    return l;
  }
  // The angle between the two lines from their common begin, made from the point p the way the
  // angle tool makes it: geometry, value text, text point, Note placement and extent.
  static int32_t MakeFromLines(int32_t l1, int32_t l2, Coord p, uint8_t textPos) {
    const int32_t d = AddRecord(kAngDimType, 1, ++nextId_);
    AngDim a = *R<AngDim>(kAngDimType, d);
    a.refs[0] = {25, 0, 1, l1};
    a.refs[1] = {25, 0, 2, l1};
    a.refs[2] = {25, 0, 1, l2};
    a.refs[3] = {25, 0, 2, l2};
    a.leg1A = R<Line>(kLineType, l1)->beg, a.leg1B = R<Line>(kLineType, l1)->end;
    a.leg2A = R<Line>(kLineType, l2)->beg, a.leg2B = R<Line>(kLineType, l2)->end;
    a.belowPi = 1;
    a.markerKind = 2;
    a.textPos = textPos;
    a.markerSize = 2.0;
    a.witnessStyle = 1;
    a.pen = 1;
    EXPECT_TRUE(CalcAngDimFromPt(&a, &p));
    a.noteInd = AddNote({0, 0}, 2.0f, "?");
    Note* note = NoteAt(a.noteInd);
    note->owner = d;
    FormatAngValue(note, a.angle);
    PlaceAngDimArc(&a, note);
    PlaceAngDimText(&a, note);
    UpdAngDimBox(&a);
    *R<AngDim>(kAngDimType, d) = a;
    return d;
  }

  // Ink within two pixels of the model point.
  int InkNear(Coord p) const { return InkIn(H(p.x) - 2, V(p.y) - 2, H(p.x) + 3, V(p.y) + 3); }
  // Ink on the circle about v of radius r at the angles (radians) given.
  void ExpectArcInk(Coord v, double r, std::initializer_list<double> angles, bool inked, const char* what) const {
    for (double t : angles) {
      const Coord p{v.x + r * std::cos(t), v.y + r * std::sin(t)};
      if (inked) EXPECT_GT(InkNear(p), 0) << what << " at " << t * 180 / kPi << " degrees";
      else EXPECT_EQ(InkNear(p), 0) << what << " at " << t * 180 / kPi << " degrees";
    }
  }
  // The snap point registered for the sub-index of the angle dimension, in pixels.
  static bool SnapPointOf(int32_t index, int16_t sub, int* h, int* v) {
    for (const SnapPointEntry& e : SnapPoints()) {
      if (e.ref.kind == kSnapKindAngDim && e.ref.index == index && e.ref.sub == sub) {
        *h = e.h, *v = e.v;
        return true;
      }
    }
    return false;
  }
  void ExpectSnapAt(int32_t index, int16_t sub, Coord at) const {
    int h = 0, v = 0;
    ASSERT_TRUE(SnapPointOf(index, sub, &h, &v)) << "sub " << sub;
    EXPECT_NEAR(h, H(at.x), 1) << "sub " << sub;
    EXPECT_NEAR(v, V(at.y), 1) << "sub " << sub;
  }
  void Redraw(int32_t index) {
    Clear();
    ResetSnapGrid();
    DrwAngDim(index);
  }
  static void ResetSnapGrid() {
    DisposeSnapGrid();
    const tb::Rect bounds{0, 0, textdim::kHeight, textdim::kWidth};
    ASSERT_TRUE(InitSnapGrid(&bounds));
  }

  static inline int32_t nextId_ = 5000;
  uint8_t savedAssoc_ = 0;
};

TEST_F(AngDimDraw, ComputedDimensionIsDrawnThroughItsLegEnds) {
  const Coord v{3.0, 1.5};
  const int32_t l1 = AddLine(v, {5.5, 1.5}), l2 = AddLine(v, {3.0, 4.2});
  const int32_t d = MakeFromLines(l1, l2, {4.0, 2.5}, 0);
  const AngDim a = *R<AngDim>(kAngDimType, d);
  const double r = std::sqrt(2.0);
  ASSERT_NEAR(a.radius, r, 1e-9);
  ASSERT_NEAR(a.angle, kPi / 2, 1e-9);

  // The legs' own points are the arc's ends, counter-clockwise from leg 1 to leg 2.
  Coord p1{}, p2{};
  GetAngDimLegs(&a, &p1, &p2);
  EXPECT_NEAR(p1.x, v.x + r, 1e-9);
  EXPECT_NEAR(p1.y, v.y, 1e-9);
  EXPECT_NEAR(p2.x, v.x, 1e-9);
  EXPECT_NEAR(p2.y, v.y + r, 1e-9);

  Redraw(d);
  ExpectArcInk(v, r, {0.15, 0.35, 1.2, 1.4}, true, "arc between the legs");
  ExpectArcInk(v, r, {2.4, 3.1, 3.9, 4.7, 5.5}, false, "no arc outside the measured angle");
  ExpectSnapAt(d, 1, a.leg1End);
  ExpectSnapAt(d, 2, a.leg2End);
  ExpectSnapAt(d, 3, a.textPt);
}

TEST_F(AngDimDraw, UpdatedDimensionIsDrawnThroughItsNewLegEnds) {
  // The text sits on the arc in a gap, and leg 2 turns from 90 to 135 degrees. The lines end short
  // of the arc, so that both legs draw their witness lines.
  const Coord v{3.0, 1.5};
  const int32_t l1 = AddLine(v, {3.8, 1.5}), l2 = AddLine(v, {3.0, 2.2});
  const int32_t d = MakeFromLines(l1, l2, {4.0, 2.5}, 1);
  const double r = std::sqrt(2.0);
  ASSERT_EQ(NewSelFlags(), 0);
  ASSERT_TRUE(NewElemIndexMaps());
  SetElemSelFlag(kLineType, l2, true);
  UpdDimLinkFlags();
  R<Line>(kLineType, l2)->end = {2.5, 2.0};
  UpdAssocDims(true, false);
  int32_t now = d;
  if (R<AngDim>(kAngDimType, d)->head.state <= 0) {
    std::memcpy(&now, *GetElemMarkHdl(kAngDimType) + d * 4, 4);
  }
  ASSERT_GT(now, 0);
  const AngDim a = *R<AngDim>(kAngDimType, now);
  ASSERT_NEAR(a.angle, 3 * kPi / 4, 1e-9);
  ASSERT_NEAR(a.radius, r, 1e-9);  // the arc keeps crossing the unchanged leg where it did

  const Coord end2{v.x - r * std::sqrt(0.5), v.y + r * std::sqrt(0.5)};
  Coord p1{}, p2{};
  GetAngDimLegs(&a, &p1, &p2);
  EXPECT_NEAR(p1.x, v.x + r, 1e-9);
  EXPECT_NEAR(p1.y, v.y, 1e-9);
  EXPECT_NEAR(p2.x, end2.x, 1e-9);
  EXPECT_NEAR(p2.y, end2.y, 1e-9);

  Redraw(now);
  ExpectArcInk(v, r, {0.2, 0.5, 2.2}, true, "arc between the legs");
  ExpectArcInk(v, r, {3.3, 4.0, 4.7, 5.5}, false, "no arc outside the measured angle");
  // The text on the arc at the bisector.
  const double mid = 3 * kPi / 8;
  EXPECT_NEAR(std::atan2(a.textPt.y - v.y, a.textPt.x - v.x), mid, 1e-9);
  ExpectSnapAt(now, 1, a.leg1End);
  ExpectSnapAt(now, 2, end2);
  ExpectSnapAt(now, 3, a.textPt);
  // The witness lines run along the legs through their own points.
  std::vector<AngWitness> legs;
  LayoutAngDimLegs(a, &legs);
  ASSERT_EQ(legs.size(), 2u);
  for (const AngWitness& w : legs) {
    const Coord m{(w.from.x + w.to.x) / 2, (w.from.y + w.to.y) / 2};
    const bool onLeg1 = std::hypot(m.x - a.leg1End.x, m.y - a.leg1End.y) < 1e-9;
    const bool onLeg2 = std::hypot(m.x - end2.x, m.y - end2.y) < 1e-9;
    EXPECT_TRUE(onLeg1 || onLeg2) << m.x << "," << m.y;
  }
}

}  // namespace

}  // namespace ang_dim_draw_test
