// Label geometry: the direction taken from the owner or fixed by the angle mode, the turned flag, the
// leader keeping its length and the text kept readable beyond the gap.

#include <cmath>

#include "dim_chain_fixture.h"
#include "dimensions/labels.h"
#include "database/record_store.h"
#include "settings/default_settings.h"

namespace labels_test {

namespace {

// Checks the two steps that shape a label: GetLabelAngle settles dirAng from the owner, the angle
// mode and the turned flag, and UpdLabelGeom then lays the leader's last segment along dirAng and
// derives the text's readable flag, angle and position. Most labels are local records built by
// Make; the last test stores them, because SetLabelGap works through the label table. The gap is a
// shared tool default, so the fixture saves it first and puts it back afterwards.
class Labels : public DimChainFixture {
 protected:
  void SetUp() override {
    DimChainFixture::SetUp();
    savedGap_ = GetLabelGap();
  }
  void TearDown() override {
    // Written straight into the defaults, because SetLabelGap would also place the stored labels
    // again.
    ToolDefaults().labelGap = savedGap_;
    DimChainFixture::TearDown();
  }
  // A label of the owner with its leader's last segment from (1, 1) to (3, 1).
  static Label Make(ElemTypeCode ownerKind, int32_t owner, uint8_t angMode, uint8_t turned = 0) {
    Label l{};
    l.ownerKind = static_cast<uint8_t>(ownerKind);
    l.owner = owner;
    l.angMode = angMode;
    l.turned = turned;
    l.elbow = {1, 1};
    l.pointerPt2 = {3, 1};
    l.size = 2.0f;
    l.width = 10.0f;
    // A value that no owner or fixed mode below yields, so a result of 0.25 means the direction
    // was left alone.
    l.dirAng = 0.25;
    return l;
  }
  int16_t savedGap_ = 0;
};

TEST_F(Labels, DirectionByOwnerAndAngleMode) {
  const int32_t wall = AddWall({0, 0}, {0, 4});  // along +y
  const int32_t door = AddRecord(kDoorType, 1, NextId());
  R<Wind>(kDoorType, door)->ownerLink = -wall;
  const int32_t symb = AddRecord(kSymbType, 1, NextId());
  R<Symb>(kSymbType, symb)->angle = 0.7;
  const int32_t w2 = AddRecord(kWall2Type, 1, NextId());
  R<Wall2>(kWall2Type, w2)->begC = {0, 0};
  R<Wall2>(kWall2Type, w2)->endC = {-1, 0};
  struct Case {
    const char* what;
    ElemTypeCode kind;
    int32_t owner;
    uint8_t angMode, turned;
    double want;
  };
  // Mode 0 takes the owner's direction, 1 gives 0, 2 gives pi / 2 and 3 keeps what is there. The
  // turned flag adds pi, so the vertical wall's pi / 2 becomes 3 pi / 2. A label of kind 9 without
  // an owner keeps its direction in modes 1 and 2 too.
  const Case cases[] = {
      {"wall", kWallType, wall, 0, 0, kPi / 2},
      {"door follows its wall", kDoorType, door, 0, 0, kPi / 2},
      {"object", kSymbType, symb, 0, 0, 0.7},
      {"Wall2 from begin to end", kWall2Type, w2, 0, 0, kPi},
      {"slab", kCeilType, 1, 0, 0, 0.0},
      {"other owner keeps it", kLineType, 1, 0, 0, 0.25},
      {"horizontal", kWallType, wall, 1, 0, 0.0},
      {"vertical, turned", kWallType, wall, 2, 1, 3 * kPi / 2},
      {"wall turned", kWallType, wall, 0, 1, 3 * kPi / 2},
      {"free mode: turned has no effect", kWallType, wall, 3, 1, 0.25},
      {"free label in mode 1", static_cast<ElemTypeCode>(9), 0, 1, 0, 0.25},
      {"free label turned", static_cast<ElemTypeCode>(9), 0, 2, 1, 0.25},
  };
  for (const Case& c : cases) {
    Label l = Make(c.kind, c.owner, c.angMode, c.turned);
    GetLabelAngle(&l);
    EXPECT_NEAR(l.dirAng, c.want, 1e-12) << c.what;
  }
}

TEST_F(Labels, TheLeaderKeepsItsLengthAndTheTextReadsFromLeftToRight) {
  SetLabelGap(50);
  const double s = 2.0 * kPf, w = 10.0 * kPf, gap = s * 0.5;
  struct Case {
    double dirAng;
    bool readable;
  };
  // Both limits, pi / 2 + 0.0001 and 3 pi / 2 + 0.0001, count as unreadable.
  const Case cases[] = {{0.3, true}, {kPi / 2 + 0.0001, false}, {kPi, false}, {3 * kPi / 2 + 0.0001, false},
                        {3 * kPi / 2 + 0.0002, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dirAng);
    Label l = Make(static_cast<ElemTypeCode>(9), 0, 3);
    l.dirAng = c.dirAng;
    UpdLabelGeom(&l);
    const Coord u{std::cos(c.dirAng), std::sin(c.dirAng)}, n{-u.y, u.x};
    // The elbow at (1, 1) stays fixed and the segment keeps its length of 2, so a direction of pi
    // puts the end at (-1, 1).
    EXPECT_COORD(l.pointerPt2, 1 + 2 * u.x, 1 + 2 * u.y);
    EXPECT_EQ(l.readable, c.readable ? 1 : 0);
    if (c.readable) {
      EXPECT_NEAR(l.angle, c.dirAng, 1e-12);
      EXPECT_COORD(l.pos, l.pointerPt2.x + gap * u.x - s / 2 * n.x, l.pointerPt2.y + gap * u.y - s / 2 * n.y);
    } else {
      const double turnedAng = c.dirAng - kPi;
      EXPECT_NEAR(l.angle, turnedAng < 0 ? turnedAng + 2 * kPi : turnedAng, 1e-12);
      // Turned text is anchored at its far end, hence the extra w along the leader; its up
      // direction is reversed, so the half height that centres it on the leader changes sign.
      EXPECT_COORD(l.pos, l.pointerPt2.x + (gap + w) * u.x + s / 2 * n.x,
                   l.pointerPt2.y + (gap + w) * u.y + s / 2 * n.y);
    }
  }
}

// The gap is the document's setting: changing it places the text of every live label again, a
// deleted label is left alone.
TEST_F(Labels, AChangedGapPlacesTheLabelsAgain) {
  SetLabelGap(0);
  const int32_t live = AddRecord(kLabelType, 1);
  const int32_t gone = AddRecord(kLabelType, -1);
  for (int32_t i : {live, gone}) {
    Label l = Make(static_cast<ElemTypeCode>(9), 0, 3);
    l.dirAng = 0.0;
    // Make leaves the head zeroed, and storing that would wipe the state that tells the live label
    // from the deleted one.
    l.head = *GetLabelRec(i);
    UpdLabelGeom(&l);
    PutLabelRec(i, &l);
  }
  const double s = 2.0 * kPf;
  auto posOf = [](int32_t i) { return reinterpret_cast<const Label*>(GetLabelRec(i))->pos; };
  EXPECT_NEAR(posOf(live).x, 3.0, 1e-12) << "no gap: the text starts at the leader's end";
  SetLabelGap(50);
  EXPECT_EQ(ToolDefaults().labelGap, 50);
  EXPECT_NEAR(posOf(live).x, 3.0 + 0.5 * s, 1e-12) << "half the text height beyond the leader's end";
  EXPECT_NEAR(posOf(live).y, 1.0 - s / 2, 1e-12);
  EXPECT_NEAR(posOf(gone).x, 3.0, 1e-12);
}

}  // namespace

}  // namespace labels_test
