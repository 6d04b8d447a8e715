// The edit transformation that the dimension updates apply to points, directions and texts, and the
// name cut before a number.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "database/element_tables.h"
#include "database/record_store.h"
#include "edit/edit_xform.h"
#include "support/database_fixture.h"

namespace edit_xform_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

class EditXformTest : public DatabaseFixture {
 protected:
  void TearDown() override {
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
  const Case cases[] = {
      {"move", [] { SetMoveXform(Coord{2, -1}); }, {1, 1}, {3, 0}, {1, 0}},
      {"quarter turn about (1, 1)", [] { SetRotateXform(Coord{1, 1}, kPi / 2); }, {3, 1}, {1, 3}, {0, 1}},
      {"mirror about the vertical through (1, 0)", [] { SetMirrorXform(Coord{1, 0}, kPi / 2); }, {3, 5}, {-1, 5},
       {-1, 0}},
      {"mirror about the diagonal", [] { SetMirrorXform(Coord{0, 0}, kPi / 4); }, {2, 0}, {0, 2}, {0, 1}},
      {"stretch leaves points", [] { CurEditXform().kind = kXformStretch; }, {4, 4}, {4, 4}, {1, 0}},
      {"none", [] { ClearEditXform(); }, {4, 4}, {4, 4}, {1, 0}},
  };
  for (const Case& c : cases) {
    c.setup();
    Coord p = c.in, d{1, 0};
    XformCoord(&p);
    XformVector(&d);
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
  const Case cases[] = {
      {"small turn", [] { SetRotateXform(Coord{}, 0.5); }, 0.25, 0.75},
      {"half turn is turned back upright", [] { SetRotateXform(Coord{}, kPi); }, 0.25, 0.25},
      {"turn past 2 pi wraps", [] { SetRotateXform(Coord{}, 1.5 * kPi); }, 2.0, 2.0 + 1.5 * kPi - 2 * kPi},
      {"mirror about x axis", [] { SetMirrorXform(Coord{}, 0.0); }, 0.25, 2 * kPi - 0.25},
      {"mirror about y axis reads backwards, turned", [] { SetMirrorXform(Coord{}, kPi / 2); }, 0.25, 2 * kPi - 0.25},
  };
  for (const Case& c : cases) {
    c.setup();
    Note n{};
    n.angle = c.in;
    XformNoteAngle(&n);
    EXPECT_NEAR(n.angle, c.out, 1e-12) << c.what;
    EXPECT_TRUE(n.angle >= 0 && n.angle < 2 * kPi) << c.what;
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
  XformNote(ind);
  const auto* r = reinterpret_cast<const Note*>(GetNoteRec(ind));
  EXPECT_NEAR(r->angle, 0.0, 1e-12);
  EXPECT_LT(r->pos.x, -1.0);  // the turned text starts left of the rotated anchor
  EXPECT_TRUE(IsElemCheckSumOK(r));
  XformNote(ind + 5);  // outside the table: nothing happens
}

TEST(CutTextAtDigit, CutsBeforeTheNumber) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"Room12", "Room"}, {"A-3", "A"}, {"Corridor long", "Corridor"}, {"Hall", "Hall"},
                        {"7up", ""}, {"", ""}, {"Wall-", "Wall-"}, {"Stair-12", "Stair"}, {"Abcdefghij1", "Abcdefgh"}};
  for (const Case& c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    CutTextAtDigit(buf);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

}  // namespace

}  // namespace edit_xform_test
