// Radial dimensions: the place on the arc kept from its nearer end, the arc read from arcs, circles
// and curved walls, the leader and the value text, and the associative update.

#include <cmath>
#include <string>

#include "database/selection.h"
#include "dim_chain_fixture.h"
#include "dimensions/rad_dims.h"

namespace rad_dims_test {

namespace {

// Builds arcs and radial dimensions directly as records, then drives them through the
// recalculation, text and update calls. The standard set here writes radii with two decimals,
// which the expected texts such as R=2.00 depend on.
class RadDims : public DimChainFixture {
 protected:
  void SetUp() override {
    DimChainFixture::SetUp();
    DimStandard std{};
    std.entries[kDimUseRadial].norm = 1;
    std.entries[kDimUseRadial].lenDecimals = 2;
    SetCurDimStandard(std);
  }
  void TearDown() override {
    // Flags are released here as well as in the tests, so a test that stops at a failed assertion
    // doesn't leave them behind. Most tests never make any, so the call has to cope with that.
    DisposeSelFlags();
    DimChainFixture::TearDown();
  }
  // An Arc element about c of radius r from angle a to angle b (clockwise when asked).
  static int32_t AddArc(Coord c, double r, double a, double b, bool clockwise = false) {
    // The end points are worked out from the angles once, here. A test that later changes begAng
    // or endAng leaves beg and end as they were.
    const int32_t i = AddRecord(kArcType, 1, NextId());
    Arc* arc = R<Arc>(kArcType, i);
    arc->centre = c;
    arc->radius = r;
    arc->begAng = a;
    arc->endAng = b;
    arc->beg = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
    arc->end = {c.x + r * std::cos(b), c.y + r * std::sin(b)};
    arc->clockwise = clockwise ? 1 : 0;  // the clockwise byte
    return i;
  }
  // A radial dimension measuring the element at the point p, its knee 0.5 beyond the arc, with a
  // 2.5 mm value Note 10 mm wide.
  static int32_t AddRadDim(DimRef ref, Coord p, const char* text = "R=") {
    // The note is made first because the dimension stores its index; the note's owner is set once
    // the dimension has an index too.
    const int32_t n = AddRecord(kNoteType, 1, NextId());
    Note* note = R<Note>(kNoteType, n);
    note->size = 2.5f;
    note->width = 10.0f;
    note->font = -1;
    std::strcpy(note->text, text);
    const int32_t d = AddRecord(kRadDimType, 1, NextId());
    RadDim* r = R<RadDim>(kRadDimType, d);
    r->note = n;
    r->ref = ref;
    r->pt1 = p;
    r->kneeDist = 0.5;
    r->fromBeg = 1;
    r->textDir = 4;
    note->owner = d;
    // With false the recalculation places the dimension from pt1: the point is moved onto the arc
    // and its offset from an end is stored. With true, as the tests call it later, the place is
    // rebuilt from that stored offset.
    EXPECT_TRUE(RecalcRadDim(r, false));
    return d;
  }
  // The pointer leads to the live record. Tests that recalculate for a changed arc copy the record
  // first, so the stored dimension stays as it was.
  static const RadDim* D(int32_t i) { return R<RadDim>(kRadDimType, i); }
  // Angles are measured about the origin and brought into 0 to 2 pi, so the arcs in these tests
  // have to be centred at (0, 0).
  static double AngOf(Coord p) {
    const double a = std::atan2(p.y, p.x);
    return a < 0 ? a + 2 * kPi : a;
  }
};

// Offsets are angles in radians along a quarter circle of 1.5708, with the middle at 0.7854. An
// offset of 1.2 from the begin is past the middle, so it becomes 0.3708 from the end.
TEST_F(RadDims, OffsetsAreKeptFromTheNearerEndWithinTheArc) {
  ElemEdge arc{};
  arc.begAng = 0.0;
  arc.endAng = kPi / 2;
  struct Case {
    uint8_t fromBeg;
    double offset;
    uint8_t wantFromBeg;
    double wantOffset;
  };
  const Case cases[] = {
      {1, 0.2, 1, 0.2},                    // first half: from the begin
      {1, 1.2, 0, kPi / 2 - 1.2},          // second half: from the end
      {0, 0.1, 0, 0.1},
      {1, 2.0, 1, kPi / 4},                // beyond the end: the middle
      {1, -0.3, 1, kPi / 4},               // before the begin: the middle
  };
  for (const Case& c : cases) {
    RadDim d{};
    d.fromBeg = c.fromBeg;
    d.arcOffset = c.offset;
    NormRadDimPos(&d, &arc);
    EXPECT_EQ(d.fromBeg, c.wantFromBeg) << c.offset;
    EXPECT_NEAR(d.arcOffset, c.wantOffset, 1e-12) << c.offset;
  }
}

TEST_F(RadDims, PointStaysAtItsDistanceFromTheNearerEndWhenTheArcChanges) {
  struct Case {
    const char* what;
    double pointAng;   // on the arc from 0 to pi/2
    double newBeg, newEnd;
    double wantAng;
  };
  const Case cases[] = {
      {"near the begin, end shortened", 0.3, 0.0, kPi / 4, 0.3},
      {"near the end, begin moved", 1.4, 0.5, kPi / 2 + 0.2, kPi / 2 + 0.2 - (kPi / 2 - 1.4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t arc = AddArc({0, 0}, 2.0, 0.0, kPi / 2);
    // The point is given at distance 3 from the centre, outside the arc of radius 2. The checks
    // that follow expect it pulled in to 2 at the same angle, with the knee at 2 + 0.5 = 2.5.
    const int32_t d = AddRadDim({28, 0, 0, arc}, {3 * std::cos(c.pointAng), 3 * std::sin(c.pointAng)});
    EXPECT_NEAR(AngOf(D(d)->pt1), c.pointAng, 1e-9);
    EXPECT_NEAR(std::hypot(D(d)->pt1.x, D(d)->pt1.y), 2.0, 1e-9);
    EXPECT_NEAR(std::hypot(D(d)->pt2.x, D(d)->pt2.y), 2.5, 1e-9);
    EXPECT_DOUBLE_EQ(D(d)->radius, 2.0);
    R<Arc>(kArcType, arc)->begAng = c.newBeg;
    R<Arc>(kArcType, arc)->endAng = c.newEnd;
    RadDim r = *D(d);
    ASSERT_TRUE(RecalcRadDim(&r, true));
    // In the second case the point lies 1.5708 - 1.4 = 0.1708 before the end. The end moves to
    // 1.7708, so the point follows it to 1.6, whatever happened to the begin.
    EXPECT_NEAR(AngOf(r.pt1), c.wantAng, 1e-9);
  }
}

TEST_F(RadDims, AClockwiseArcKeepsThePointWhereItIs) {
  const int32_t arc = AddArc({0, 0}, 1.0, kPi / 2, 0.0, true);
  const int32_t d = AddRadDim({28, 0, 0, arc}, {std::cos(0.3), std::sin(0.3)});
  EXPECT_NEAR(AngOf(D(d)->pt1), 0.3, 1e-9);
  RadDim r = *D(d);
  ASSERT_TRUE(RecalcRadDim(&r, true));
  EXPECT_NEAR(AngOf(r.pt1), 0.3, 1e-9);
  // The arc is stored from pi/2 down to 0, yet the offset is 0.3, counted from the angle 0. A
  // clockwise arc is thus measured counter-clockwise; from its stored begin the offset would be
  // 1.2708.
  EXPECT_NEAR(r.arcOffset, 0.3, 1e-9);
}

TEST_F(RadDims, AMirrorExchangesTheEndOrReflectsThePointOnACircle) {
  const int32_t arc = AddArc({0, 0}, 1.0, 0.0, kPi / 2);
  const int32_t onArc = AddRadDim({28, 0, 0, arc}, {std::cos(0.3), std::sin(0.3)});
  const int32_t circ = AddRecord(kCircType, 1, NextId());
  R<Circ>(kCircType, circ)->centre = {0, 0};
  R<Circ>(kCircType, circ)->radius = 1.0;
  const int32_t onCircle = AddRadDim({30, 0, 0, circ}, {std::cos(0.5), std::sin(0.5)});
  // The mirror axis is the x axis. Only the transform is set and the elements stay where they are,
  // so the results show how the dimension's own data is changed.
  SetMirrorXform({0, 0}, 0.0);
  RadDim a = *D(onArc), c = *D(onCircle);
  ASSERT_TRUE(RecalcRadDim(&a, true));
  ASSERT_TRUE(RecalcRadDim(&c, true));
  EXPECT_EQ(a.fromBeg, 0);
  // A mirrored arc swaps its ends, so the offset of 0.3 is kept but counted from the other one, at
  // 1.5708 - 0.3 = 1.2708.
  EXPECT_NEAR(AngOf(a.pt1), kPi / 2 - 0.3, 1e-9);
  // A circle has no ends to exchange, so the point itself is reflected from 0.5 to -0.5, which
  // AngOf returns as 2 pi - 0.5.
  EXPECT_NEAR(AngOf(c.pt1), 2 * kPi - 0.5, 1e-9);
}

TEST_F(RadDims, CurvedWallsInEitherDirectionStraightWallsAndGoneElements) {
  const int32_t fwd = AddWall({1, 0}, {0, 1});
  R<Wall>(kWallType, fwd)->arcAngle = kPi / 2;
  const int32_t back = AddWall({0, 1}, {1, 0});
  // The reversed wall with a negative angle describes the same quarter circle as the first: centre
  // (0, 0), radius 1. Both must give the same result for a point at angle 0.4.
  R<Wall>(kWallType, back)->arcAngle = -kPi / 2;
  for (int32_t w : {fwd, back}) {
    RadDim d{};
    d.ref = {2, 0, 0, w};
    d.pt1 = {2 * std::cos(0.4), 2 * std::sin(0.4)};
    d.fromBeg = 1;
    ASSERT_TRUE(RecalcRadDim(&d, false)) << w;
    EXPECT_NEAR(d.radius, 1.0, 1e-9) << w;
    EXPECT_COORD(d.pt4, 0, 0);
    EXPECT_NEAR(AngOf(d.pt1), 0.4, 1e-9) << w;
  }
  const int32_t straight = AddWall({5, 0}, {9, 0});
  const int32_t gone = AddArc({0, 0}, 1.0, 0.0, 1.0);
  R<Arc>(kArcType, gone)->head.state = 0;
  // A straight wall, an arc whose state is 0 and a kind with no radius all fail, and the reference
  // is cleared so that the dimension no longer points at the element.
  for (DimRef ref : {DimRef{2, 0, 0, straight}, DimRef{28, 0, 0, gone}, DimRef{25, 0, 0, 1}}) {
    RadDim d{};
    d.ref = ref;
    EXPECT_FALSE(RecalcRadDim(&d, false)) << int(ref.kind);
    EXPECT_EQ(d.ref.kind, 0);
  }
  RadDim none{};
  // Element index 0 means that nothing is linked. This is no failure: the call returns true and
  // the point stays where it was put.
  none.ref = {28, 0, 0, 0};
  none.pt1 = {7, 7};
  EXPECT_TRUE(RecalcRadDim(&none, false));
  EXPECT_COORD(none.pt1, 7, 7);
}

TEST_F(RadDims, ALeaderPointingLeftKeepsItsTextReadable) {
  const int32_t arc = AddArc({0, 0}, 2.0, kPi / 2, kPi);
  const int32_t d = AddRadDim({28, 0, 0, arc}, {-2, 1});
  R<RadDim>(kRadDimType, d)->textDir = 1;
  // The text direction was changed after the dimension was laid out, so the leader and the note
  // have to be worked out again before they are read.
  UpdRadDim(d);
  const RadDim* r = D(d);
  const Note* note = R<Note>(kNoteType, r->note);
  // The leader's run under the text is the text height plus the note width, here 2.5 + 10 = 12.5,
  // scaled by kPf.
  const double len = (note->size + note->width) * kPf;
  EXPECT_COORD(r->pt3, r->pt2.x - len, r->pt2.y);  // horizontal, away from the arc
  EXPECT_NEAR(note->angle, 0.0, 1e-9);               // turned to read left to right
  // Text along the radius to the right reads along it.
  R<RadDim>(kRadDimType, d)->textDir = 4;
  const int32_t right = AddRadDim({28, 0, 0, AddArc({0, 0}, 2.0, 0.0, kPi / 2)}, {2, 1});
  UpdRadDim(right);
  // The point (2, 1) lies at about 0.4636 radians, and the note must take that same angle.
  EXPECT_NEAR(R<Note>(kNoteType, D(right)->note)->angle, AngOf(D(right)->pt1), 1e-9);
}

TEST_F(RadDims, TheTextKeepsItsPrefixBeforeTheRadius) {
  struct Case {
    const char* text;
    const char* prefix;  // given, or null: the text's own
    std::string want;
  };
  const Case cases[] = {
      {"R=1.00", nullptr, "R=2.00"},
      {"LongPrefix1", nullptr, "LongPref2.00"},
      {"x", "r ", "r 2.00"},
  };
  const int32_t arc = AddArc({0, 0}, 2.0, 0.0, kPi / 2);
  for (const Case& c : cases) {
    const int32_t d = AddRadDim({28, 0, 0, arc}, {2, 1}, c.text);
    SetRadDimText(d, c.prefix);
    EXPECT_EQ(std::string(R<Note>(kNoteType, D(d)->note)->text), c.want) << c.text;
  }
}

TEST_F(RadDims, AChangedArcReplacesTheDimensionAndAGoneOneRemovesIt) {
  const int32_t arc = AddArc({0, 0}, 2.0, 0.0, kPi / 2);
  const int32_t d = AddRadDim({28, 0, 0, arc}, {3 * std::cos(0.3), 3 * std::sin(0.3)});
  SetRadDimText(d, nullptr);
  ASSERT_EQ(NewSelFlags(), 0);
  ASSERT_TRUE(NewElemIndexMaps());
  SetElemSelFlag(kArcType, arc, true);
  UpdDimLinkFlags();
  // The mark comes from the arc's selection flag and not from comparing geometry, as the radius is
  // changed only after this check.
  ASSERT_NE(D(d)->linkChanged, 0);
  R<Arc>(kArcType, arc)->radius = 3.0;
  UpdAssocDims(true, false);
  // The update writes a new dimension record and gives the old one a negative state. The index map
  // leads from the old index to the new one, which is why the maps must exist before UpdAssocDims
  // runs.
  const int32_t now = IndexMapEntry(kRadDimType, d);
  ASSERT_GT(now, 0);
  EXPECT_LT(State(kRadDimType, d), 0);
  EXPECT_DOUBLE_EQ(D(now)->radius, 3.0);
  EXPECT_NEAR(AngOf(D(now)->pt1), 0.3, 1e-9);
  EXPECT_EQ(D(now)->linkChanged, 0);
  EXPECT_EQ(std::string(R<Note>(kNoteType, D(now)->note)->text), "R=3.00");
  // The note has to name the new record as its owner, or it would still belong to the replaced
  // dimension.
  EXPECT_EQ(R<Note>(kNoteType, D(now)->note)->owner, now);
  DisposeSelFlags();
  DisposeElemIndexMaps();

  // The second round needs fresh flags and maps, since those of the first were released and would
  // still describe the earlier change.
  ASSERT_EQ(NewSelFlags(), 0);
  ASSERT_TRUE(NewElemIndexMaps());
  SetElemSelFlag(kArcType, arc, true);
  UpdDimLinkFlags();
  // The arc is flagged while still live and only then marked as gone, so the dimension is already
  // known to be affected when the update finds no arc.
  R<Arc>(kArcType, arc)->head.state = -1;
  UpdAssocDims(true, false);
  EXPECT_LT(State(kRadDimType, now), 0);
  const int32_t after = IndexMapEntry(kRadDimType, now);
  // A removed dimension has no live successor: the map gives either 0 or a record whose state is
  // 0.
  EXPECT_TRUE(after == 0 || State(kRadDimType, after) == 0);
}

}  // namespace

}  // namespace rad_dims_test
