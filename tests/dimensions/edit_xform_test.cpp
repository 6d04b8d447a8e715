// The edit transformation that the dimension updates apply to points, directions and texts, and the
// name cut before a number.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "edit/edit_xform.h"
#include "support/database_fixture.h"

namespace edit_xform_test {

namespace {

// Each test sets the one current edit transformation, then calls functions that read it from that
// shared state instead of taking it as an argument: XformCoord for points, XformDir for
// directions, the note functions for texts, RotateAngle or MirrorAngle for bare angles. Cases sit
// in tables whose setup lambda runs just before the call under test. CutTextAtDigit is tested
// without the fixture, since it works on a character buffer alone.
constexpr double kPi = 3.14159265358979323846;

class EditXformTest : public DatabaseFixture {
 protected:
  void TearDown() override {
    // Cleared before the base teardown: the transformation outlives a test, so the last one set
    // here would otherwise act in the next.
    ClearEditXform();
    DatabaseFixture::TearDown();
  }
};

TEST_F(EditXformTest, PointsAndDirectionsFollowEachKind) {
  struct Case {
    const char* what;
    void (*setup)();
    Coord in, point, dir;  // dir: the image of the direction (1, 0)
  };
  // For the quarter turn, (3, 1) lies (2, 0) from the centre, turns to (0, 2) and lands on (1, 3).
  // The vertical mirror takes x = 3 to 2 * 1 - 3 = -1 and keeps y.
  const Case cases[] = {
      {"move", [] { SetMoveXform(Coord{2, -1}); }, {1, 1}, {3, 0}, {1, 0}},
      {"quarter turn about (1, 1)", [] { SetRotateXform(Coord{1, 1}, kPi / 2); }, {3, 1}, {1, 3}, {0, 1}},
      {"mirror about the vertical through (1, 0)", [] { SetMirrorXform(Coord{1, 0}, kPi / 2); }, {3, 5}, {-1, 5},
       {-1, 0}},
      {"mirror about the diagonal", [] { SetMirrorXform(Coord{0, 0}, kPi / 4); }, {2, 0}, {0, 2}, {0, 1}},
      {"stretch translates like a move",
       [] {
         SetMoveXform(Coord{2, -1});
         CurEditXform().kind = kXformStretch;
       },
       {1, 1}, {3, 0}, {1, 0}},
      {"elevate leaves points",
       [] {
         // The displacement (2, -1) remains filled in, so a point that stays at (4, 4) shows that
         // the kind decides, not an empty offset.
         SetMoveXform(Coord{2, -1});
         CurEditXform().kind = kXformElevate;
       },
       {4, 4}, {4, 4}, {1, 0}},
      {"resize leaves points",
       [] {
         SetRotateXform(Coord{1, 1}, 1.0);
         CurEditXform().kind = kXformResize;
       },
       {4, 4}, {4, 4}, {1, 0}},
      {"none", [] { ClearEditXform(); }, {4, 4}, {4, 4}, {1, 0}},
  };
  for (const Case& c : cases) {
    c.setup();
    Coord p = c.in, d{1, 0};
    XformCoord(&p);
    XformDir(&d.x, &d.y);
    EXPECT_NEAR(p.x, c.point.x, 1e-12) << c.what;
    EXPECT_NEAR(p.y, c.point.y, 1e-12) << c.what;
    EXPECT_NEAR(d.x, c.dir.x, 1e-12) << c.what;
    EXPECT_NEAR(d.y, c.dir.y, 1e-12) << c.what;
  }
}

TEST_F(EditXformTest, NoteAnglesStayReadable) {
  struct Case {
    const char* what;
    void (*setup)();
    double in, out;
  };
  // Turned by pi, 0.25 would read upside down, so another pi is added and 2 pi taken off, leaving
  // 0.25. The mirror about the y axis gives pi - 0.25, also unreadable, and ends at 2 pi - 0.25.
  // Even a rotation by 0 turns 100 degrees to 280.
  const Case cases[] = {
      {"small turn", [] { SetRotateXform(Coord{}, 0.5); }, 0.25, 0.75},
      {"half turn is turned back upright", [] { SetRotateXform(Coord{}, kPi); }, 0.25, 0.25},
      {"turn past 2 pi wraps", [] { SetRotateXform(Coord{}, 1.5 * kPi); }, 2.0, 2.0 + 1.5 * kPi - 2 * kPi},
      {"mirror about x axis", [] { SetMirrorXform(Coord{}, 0.0); }, 0.25, 2 * kPi - 0.25},
      {"mirror about y axis reads backwards, turned", [] { SetMirrorXform(Coord{}, kPi / 2); }, 0.25, 2 * kPi - 0.25},
      {"100 deg turned by 180 deg", [] { SetRotateXform(Coord{}, 0.0); }, 100.0 * kPi / 180.0, 280.0 * kPi / 180.0},
      {"exactly at the band's lower limit stays", [] { SetRotateXform(Coord{}, 0.0); }, kPi / 2 + 0.0001,
       kPi / 2 + 0.0001},
      {"a move leaves even an unreadable angle", [] { SetMoveXform(Coord{1, 1}); }, kPi, kPi},
  };
  for (const Case& c : cases) {
    c.setup();
    Note n{};
    n.angle = c.in;
    XformUprightAngle(&n);
    EXPECT_NEAR(n.angle, c.out, 1e-12) << c.what;
    // 2 pi itself is allowed, since an angle that just reaches it is not wrapped to 0.
    EXPECT_TRUE(n.angle >= 0 && n.angle <= 2 * kPi) << c.what;
  }
}

TEST_F(EditXformTest, StoredNoteMovesAndTurnsUpright) {
  const int32_t ind = AddRecord(kNoteType, 1);
  ASSERT_GT(ind, 0);
  Note n;
  std::memcpy(&n, GetNoteRec(ind), sizeof n);
  n.pos = Coord{1, 0};
  n.angle = 0.0;
  n.width = 10.0f;
  n.size = 2.0f;
  PutNoteRec(ind, &n);
  SetRotateXform(Coord{0, 0}, kPi);  // upside down: the text is turned back and anchored at its far end
  XformNoteAt(ind);
  const auto* r = reinterpret_cast<const Note*>(GetNoteRec(ind));
  EXPECT_NEAR(r->angle, 0.0, 1e-12);
  EXPECT_LT(r->pos.x, -1.0);  // the turned text starts left of the rotated anchor
  EXPECT_TRUE(IsElemCheckSumOK(r));
  XformNoteAt(ind + 5);  // outside the table: nothing happens
}

TEST_F(EditXformTest, AnglesRotateAndMirror) {
  struct Case {
    const char* what;
    void (*setup)();
    bool mirror;
    double in, out;
  };
  // Mirroring takes twice the axis angle less the old angle: 2 * 0.1 - 0.5 = -0.3, which wraps to
  // 2 pi - 0.3. A rotation of 1.5 pi by pi gives 2.5 pi and wraps to 0.5 pi.
  const Case cases[] = {
      {"mirror 0 about pi/4", [] { SetMirrorXform(Coord{}, kPi / 4); }, true, 0.0, kPi / 2},
      {"mirror wraps below zero", [] { SetMirrorXform(Coord{}, 0.1); }, true, 0.5, 2 * kPi - 0.3},
      {"rotation reaching 2 pi keeps it", [] { SetRotateXform(Coord{}, kPi); }, false, kPi, 2 * kPi},
      {"rotation past 2 pi takes it off once", [] { SetRotateXform(Coord{}, kPi); }, false, 1.5 * kPi, 0.5 * kPi},
  };
  for (const Case& c : cases) {
    c.setup();
    double a = c.in;
    if (c.mirror) MirrorAngle(&a);
    else RotateAngle(&a);
    EXPECT_NEAR(a, c.out, 1e-12) << c.what;
  }
}

TEST_F(EditXformTest, MirrorTwiceGivesThePointBack) {
  // An oblique axis away from the origin brings both the axis angle and the base point into the
  // result.
  SetMirrorXform(Coord{1.5, -2}, 0.7);
  Coord p{3.25, 8.5};
  XformCoord(&p);
  XformCoord(&p);
  EXPECT_NEAR(p.x, 3.25, 1e-12);
  EXPECT_NEAR(p.y, 8.5, 1e-12);
}

TEST_F(EditXformTest, NoteRecordFollowsTheTransformation) {
  Note n{};
  n.pos = Coord{1, 0};
  n.angle = 0.0;
  n.width = 0.0f;
  SetMirrorXform(Coord{0, 0}, kPi / 2);  // a zero-wide text lands where plain mirroring puts it
  XformNote(&n);
  EXPECT_NEAR(n.pos.x, -1.0, 1e-12);
  EXPECT_NEAR(n.pos.y, 0.0, 1e-12);
  EXPECT_NEAR(n.angle, 2 * kPi, 1e-12);  // 2 (pi/2) - 0 + pi, kept below-or-at 2 pi
  n.width = 2.0f;
  n.angle = 0.0;
  n.pos = Coord{1, 0};
  const double w = 2.0 * CurDrawScale().factor;
  XformNote(&n);  // starts at the image of its old end
  // The text ran from x = 1 to 1 + w; its far end mirrors to -1 - w, and the text turned upright
  // has to start there.
  EXPECT_NEAR(n.pos.x, -1.0 - w, 1e-12);
  SetRotateXform(Coord{0, 0}, kPi / 2);
  n = Note{};
  n.pos = Coord{1, 0};
  XformNote(&n);
  EXPECT_NEAR(n.pos.x, 0.0, 1e-12);
  EXPECT_NEAR(n.pos.y, 1.0, 1e-12);
  EXPECT_NEAR(n.angle, kPi / 2, 1e-12);
}

TEST_F(EditXformTest, LabelPartsMoveAsAsked) {
  const int32_t ind = AddRecord(kLabelType, 1);
  ASSERT_GT(ind, 0);
  Label l;
  std::memcpy(&l, GetLabelRec(ind), sizeof l);
  l.pointerPt1 = Coord{0, 0};
  l.elbow = Coord{1, 1};
  l.pointerPt2 = Coord{2, 1};
  l.pos = Coord{2, 1};
  PutLabelRec(ind, &l);
  // The first flag moves pointerPt1 alone; the second, used below, moves the elbow, pointerPt2 and
  // the text position together and leaves pointerPt1 where it is.
  OffsetLabelParts(ind, Coord{1, 0}, true, false);
  const auto* r = reinterpret_cast<const Label*>(GetLabelRec(ind));
  EXPECT_EQ(r->pointerPt1.x, 1.0);
  EXPECT_EQ(r->elbow.x, 1.0);
  OffsetLabelParts(ind, Coord{0, 2}, false, true);
  EXPECT_EQ(r->pointerPt1.y, 0.0);
  EXPECT_EQ(r->elbow.y, 3.0);
  EXPECT_EQ(r->pointerPt2.y, 3.0);
  EXPECT_EQ(r->pos.y, 3.0);
  EXPECT_TRUE(IsElemCheckSumOK(r));
}

TEST(CutTextAtDigit, CutsBeforeTheNumber) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A hyphen goes only together with a digit after it: "A-3" becomes "A", but "Wall-" keeps its
  // own. Results also end at eight characters, so "Abcdefghij1" loses "ij" along with the digit,
  // and "Abcdefg-x" is cut just after its hyphen.
  const Case cases[] = {{"Room12", "Room"}, {"A-3", "A"}, {"Corridor long", "Corridor"}, {"Hall", "Hall"},
                        {"7up", ""}, {"", ""}, {"Wall-", "Wall-"}, {"Stair-12", "Stair"}, {"Abcdefghij1", "Abcdefgh"}, {"Abcdefg-x", "Abcdefg-"}};
  for (const Case& c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    CutTextAtDigit(buf);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

}  // namespace

}  // namespace edit_xform_test
