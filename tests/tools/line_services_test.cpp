// Line, room-vertex and text-box services: lines from the line or arc settings with the arrows asked
// for, the wall face and corner references of room vertices with their ordering round the room, and
// the TextEdit box of a text element at the view's scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/story_lookups.h"
#include "base/text_measure.h"
#include "base/screen_mapping.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/misc.h"
#include "settings/default_settings.h"
#include "tools/elem_contour.h"
#include "tools/line_services.h"
#include "tools/poly_input.h"
#include "tools/point_script.h"
#include "tools/poly_blocks.h"
#include "walls/wall_fixture.h"

namespace line_services_test {

namespace {

class LineServicesTest : public WallFixture {
 protected:
  void SetUp() override {
    WallFixture::SetUp();
    InitMemoHeap();
    ResetToolDefaults();
    ResetLineToolSets();
    SetUnIdCounter(100);
    MagicWandFlag() = false;
    RoomVertexHits().clear();
  }
  void TearDown() override {
    RoomVertexHits().clear();
    ResetLineToolSets();
    ResetToolDefaults();
    WallFixture::TearDown();
  }
  static Line LineRec(int32_t i) {
    Line l;
    std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
    return l;
  }
  static uint8_t ArrowKind(int32_t arrow) {
    return arrow == 0 ? 0 : static_cast<uint8_t>(GetElemRec(kArrowType, arrow)->state);
  }
};

TEST_F(LineServicesTest, LinesTakeTheChosenSettingsAndOnlyTheArrowsAskedFor) {
  ToolDefaultsRec& defs = ToolDefaults();
  LineToolSets() = LineSettings{7, 0, 3, 2};
  defs.lineArrow.head.state = 3;  // both ends
  defs.lineArrow.end1.vals[0] = 1.5;
  defs.lineArrow.end2.vals[0] = 2.5;
  defs.arc.pen = 9;
  defs.arc.layer = 4;
  defs.arc.lineType = 6;
  defs.arcArrow.head.state = 3;
  defs.newRoof.pen = 11;
  defs.newRoof.layer = 5;
  std::strcpy(defs.lineIdText, "L-7");
  struct Case {
    bool beg, end, alt, roof;
    uint8_t arrowKind, pen;
    int16_t layer, lineType;
  } const cases[] = {
      {true, true, false, false, 3, 7, 2, 3},
      {true, false, false, false, 1, 7, 2, 3},
      {false, true, false, false, 2, 7, 2, 3},
      {false, false, false, false, 0, 7, 2, 3},
      {true, true, true, false, 3, 9, 4, 6},
      {false, false, true, true, 0, 11, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.beg << c.end << c.alt << c.roof);
    const Coord p1{1, 2}, p2{3, 4};
    const int32_t i = NewLineFromPts(&p1, &p2, c.beg, c.end, c.alt, c.roof);
    ASSERT_GT(i, 0);
    const Line l = LineRec(i);
    EXPECT_EQ(ArrowKind(l.arrow), c.arrowKind);
    EXPECT_EQ(static_cast<uint8_t>(l.head.state), c.pen);
    EXPECT_EQ(l.head.layer, c.layer);
    EXPECT_EQ(l.lineType, c.lineType);
    EXPECT_EQ(l.head.story, GetCurStory());
    EXPECT_NE(l.head.unId, 0);
    EXPECT_STREQ(l.text, "L-7");
    EXPECT_TRUE(PointAt(l.beg, 1, 2));
    EXPECT_TRUE(PointAt(l.end, 3, 4));
  }
  // The settings themselves keep their arrows.
  EXPECT_EQ(defs.lineArrow.head.state, 3);
  EXPECT_DOUBLE_EQ(defs.lineArrow.end1.vals[0], 1.5);
}

// A point on a wall face is referred to that face: 10 for the face at the wall's offset, 20 for the
// other; straight walls and curved walls turning either way.
TEST_F(LineServicesTest, WallSideOfPointNamesTheFace) {
  const int32_t straight = WallAt({0, 0}, {10, 0}, -0.1, 0.3);
  // Quarter circles of radius 5 about (0, 0): counter-clockwise from (5,0), clockwise from (0,5).
  const int32_t ccw = WallAt({5, 0}, {0, 5}, -0.1, 0.3, kPi / 2);
  const int32_t cw = WallAt({0, 5}, {5, 0}, -0.1, 0.3, -kPi / 2);
  const double r45 = std::sqrt(0.5);
  struct Case {
    const char* what;
    int32_t wall;
    Coord pt;
    int16_t part;  // 0: on no face
  } const cases[] = {
      {"straight, at the offset", straight, {4, -0.1}, 10},
      {"straight, the other face", straight, {4, 0.2}, 20},
      {"straight, between", straight, {4, 0.0}, 0},
      {"ccw arc, at the offset (outside)", ccw, {5.1 * r45, 5.1 * r45}, 10},
      {"ccw arc, the other face (inside)", ccw, {4.8 * r45, 4.8 * r45}, 20},
      {"cw arc, at the offset (inside)", cw, {4.9 * r45, 4.9 * r45}, 10},
      {"cw arc, the other face (outside)", cw, {5.2 * r45, 5.2 * r45}, 20},
      {"no such wall", 99, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t beeps = tb::GetSysBeepCount();
    RoomEdgeRef h{};
    EXPECT_EQ(WallSideOfPoint(c.wall, &c.pt, &h), c.part != 0);
    EXPECT_EQ(h.kind, c.part != 0 ? kRoomRefFace : 0);
    EXPECT_EQ(h.part, c.part);
    EXPECT_EQ(tb::GetSysBeepCount() - beeps, c.part != 0 ? 0 : 1);
  }
}

// Four walls round a rectangle, each beginning where the one before ends: a room drawn on their
// inner corners refers every vertex to the two walls that meet there, in order round the room.
class RoomRefsTest : public LineServicesTest {
 protected:
  void SetUp() override {
    LineServicesTest::SetUp();
    const Coord c[4] = {{0, 0}, {6, 0}, {6, 4}, {0, 4}};
    int32_t nodes[4];
    for (int k = 0; k < 4; ++k) nodes[k] = Node(c[k]);
    for (int k = 0; k < 4; ++k) {
      walls_[k] = WallOn(nodes[k], nodes[(k + 1) % 4], -0.1, 0.2);
      Wall* w = Rec<Wall>(kWallType, walls_[k]);
      w->head.unId = 500 + k;
      w->head.layer = 1;
      w->head.story = GetCurStory();
      Rec<::Node>(kNodeType, nodes[k])->useCount = 2;
    }
    RefreshWallOutlines();
  }
  // The begin corner (1 or 4) of wall k on the point.
  int16_t BegCornerAt(int k, Coord p) const {
    for (int16_t c : {1, 4}) {
      Coord q{};
      if (WallCornerPoint(walls_[k], c, &q) && std::hypot(q.x - p.x, q.y - p.y) < 1e-9) return c;
    }
    return 0;
  }
  int32_t walls_[4] = {};
  const std::vector<Coord> inner_{{0.1, 0.1}, {5.9, 0.1}, {5.9, 3.9}, {0.1, 3.9}};
};

TEST_F(RoomRefsTest, CornerOfOneWallFindsTheWallEndingThere) {
  const int16_t c = BegCornerAt(1, inner_[1]);
  ASSERT_NE(c, 0);
  RoomEdgeRef first{};
  first.kind = kRoomRefCorner;
  first.part = c;
  first.wall = walls_[1];
  RoomEdgeRef second{};
  RoomVertexNextRef(&first, &second, &inner_[1]);
  EXPECT_EQ(second.kind, kRoomRefCorner);
  EXPECT_EQ(second.wall, walls_[0]);
  ASSERT_TRUE(second.part == 2 || second.part == 3);
  Coord q{};
  ASSERT_TRUE(WallCornerPoint(walls_[0], second.part, &q));
  EXPECT_TRUE(PointAt(q, 5.9, 0.1));
  // A wall end resting on another wall's face refers to that face instead.
  Rec<Wall>(kWallType, walls_[1])->conWall1 = walls_[0];
  RoomVertexNextRef(&first, &second, &inner_[1]);
  EXPECT_EQ(second.kind, kRoomRefFace);
  EXPECT_EQ(second.wall, walls_[0]);
  EXPECT_EQ(second.part, kRoomFaceOther);
}

TEST_F(RoomRefsTest, EveryVertexGetsTheTwoWallsInOrderRoundTheRoom) {
  for (int k = 0; k < 4; ++k) {
    const int16_t c = BegCornerAt(k, inner_[static_cast<size_t>(k)]);
    ASSERT_NE(c, 0) << k;
    RoomVertexHits().push_back(SnapRef{3, 0, c, walls_[k]});
  }
  const PolySubRec poly = NewPolySub({inner_});
  std::vector<RoomDataEntry> refs;
  ASSERT_TRUE(RoomVertexRefs(&poly, 0, &refs));
  ASSERT_EQ(refs.size(), 6u);
  EXPECT_EQ(refs[0].arrive.kind, 0);
  EXPECT_EQ(refs[0].leave.kind, 0);
  for (int v = 1; v <= 4; ++v) {
    SCOPED_TRACE(v);
    const RoomDataEntry& e = refs[static_cast<size_t>(v)];
    EXPECT_EQ(e.arrive.kind, kRoomRefCorner);
    EXPECT_EQ(e.leave.kind, kRoomRefCorner);
    // The wall before the vertex, then the wall after it, by index and unique id.
    EXPECT_EQ(e.arrive.wall, walls_[(v + 2) % 4]);
    EXPECT_EQ(e.arrive.unId, 500 + (v + 2) % 4);
    EXPECT_EQ(e.leave.wall, walls_[v - 1]);
    EXPECT_EQ(e.leave.unId, 500 + (v - 1));
    EXPECT_EQ(e.leave.cornerFlag, 1);
    EXPECT_EQ(e.arrive.cornerFlag, 0);
  }
  EXPECT_EQ(std::memcmp(&refs[5], &refs[1], sizeof refs[1]), 0) << "the closing point repeats the first";
  // A magic-wand contour has no vertex hits to refer to.
  MagicWandFlag() = true;
  ASSERT_TRUE(RoomVertexRefs(&poly, 0, &refs));
  for (const RoomDataEntry& e : refs) EXPECT_EQ(e.arrive.kind + e.leave.kind, 0);
  MagicWandFlag() = false;
  PolySubRec broken = poly;
  broken.poly = 9999;
  EXPECT_FALSE(RoomVertexRefs(&broken, 0, &refs));
}

// The references of a room's data checked against the walls: a removed wall or an index past the
// table empties the half with one beep, a stale unique id takes the wall's, sound halves stay.
TEST_F(RoomRefsTest, WallReferencesFollowTheWallTable) {
  auto half = [](int32_t wall, int32_t unId) {
    RoomEdgeRef r{};
    r.kind = kRoomRefFace;
    r.part = kRoomFaceAtOffset;
    r.wall = wall;
    r.unId = unId;
    return r;
  };
  std::vector<RoomDataEntry> refs(4);
  refs[1] = {half(walls_[0], 500), half(walls_[1], 501)};  // sound
  refs[2] = {half(walls_[2], 77), RoomEdgeRef{}};          // a stale id
  refs[3] = {half(9999, 1), half(walls_[3], 503)};         // past the table
  const int32_t beeps = tb::GetSysBeepCount();
  EXPECT_TRUE(UpdRoomVertexWallPos(&refs));
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
  EXPECT_EQ(refs[1].arrive.wall, walls_[0]);
  EXPECT_EQ(refs[1].leave.unId, 501);
  EXPECT_EQ(refs[2].arrive.unId, 502);
  EXPECT_EQ(refs[2].leave.kind, kRoomRefNone);
  EXPECT_EQ(refs[3].arrive.kind, kRoomRefNone);
  EXPECT_EQ(refs[3].arrive.wall, 0);
  EXPECT_EQ(refs[3].leave.wall, walls_[3]);
  // Now in step: nothing changes and nothing beeps.
  EXPECT_FALSE(UpdRoomVertexWallPos(&refs));
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
  // A removed wall is let go as well.
  GetElemRec(kWallType, walls_[0])->state = -1;
  EXPECT_TRUE(UpdRoomVertexWallPos(&refs));
  EXPECT_EQ(refs[1].arrive.kind, kRoomRefNone);
  GetElemRec(kWallType, walls_[0])->state = 1;
}

// A room drawn with a point snapped onto a wall's face keeps that wall once its references are
// stored: the positions along the wall are written for that point, and every stored half names a wall
// whose unique id is the one kept beside it.
TEST_F(RoomRefsTest, StoredReferencesOfAPointOnAFaceAreReadBackAsItsWall) {
  const std::vector<Coord> pts{inner_[0], {2.0, 0.1}, inner_[1], inner_[2], inner_[3]};
  const int walls[5] = {0, 0, 1, 2, 3};
  for (size_t k = 0; k < pts.size(); ++k) {
    if (k == 1) {
      RoomVertexHits().push_back(SnapRef{2, 0, 0, walls_[0]});
      continue;
    }
    const int16_t c = BegCornerAt(walls[k], pts[k]);
    ASSERT_NE(c, 0) << k;
    RoomVertexHits().push_back(SnapRef{3, 0, c, walls_[walls[k]]});
  }
  const PolySubRec poly = NewPolySub({pts});
  std::vector<RoomDataEntry> refs;
  ASSERT_TRUE(RoomVertexRefs(&poly, 0, &refs));
  ASSERT_EQ(refs.size(), 7u);
  const int32_t data = NewRoomDataMemoInd();
  ASSERT_TRUE(PutRoomDataMemoFrom(data, refs.data(), poly.pointCount));
  const int32_t beeps = tb::GetSysBeepCount();
  uint8_t changed = 0;
  UpdRoomWallParams(data, &poly, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps) << "no stored wall is refused";

  const char* p = GetRoomDataMemoData(data);
  ASSERT_NE(p, nullptr);
  RoomDataEntry stored[7];
  std::memcpy(stored, p, sizeof stored);
  // The face point: one half the face of the first wall, the other its distances from the wall's ends.
  const RoomDataEntry& face = stored[2];
  const bool faceFirst = face.arrive.kind == kRoomRefFace;
  const RoomEdgeRef& wallHalf = faceFirst ? face.arrive : face.leave;
  const RoomEdgeRef& posHalf = faceFirst ? face.leave : face.arrive;
  ASSERT_EQ(wallHalf.kind, kRoomRefFace);
  EXPECT_EQ(posHalf.kind, 0);
  EXPECT_EQ(wallHalf.wall, walls_[0]);
  EXPECT_EQ(wallHalf.unId, 500);
  float along[2];
  std::memcpy(&along[0], reinterpret_cast<const char*>(&posHalf) + 4, 4);
  std::memcpy(&along[1], reinterpret_cast<const char*>(&posHalf) + 12, 4);
  EXPECT_FLOAT_EQ(along[0], 2.0f);
  EXPECT_FLOAT_EQ(along[1], 4.0f);
  for (int v = 1; v <= 5; ++v) {
    for (const RoomEdgeRef* h : {&stored[v].arrive, &stored[v].leave}) {
      if (h->kind != kRoomRefCorner) continue;
      SCOPED_TRACE(v);
      ASSERT_GE(h->wall, 1);
      ASSERT_LE(h->wall, GetElemCount(kWallType, nullptr, false));
      EXPECT_EQ(GetElemRec(kWallType, h->wall)->unId, h->unId);
    }
  }
  EXPECT_EQ(stored[1].arrive.wall, walls_[3]) << "the first corner comes after the last wall";
  EXPECT_EQ(stored[3].arrive.wall, walls_[0]);
  EXPECT_EQ(stored[3].leave.wall, walls_[1]);
}

// The text box needs a port: a plan window in front, ten pixels a paper millimetre at 1:100.
class TextBoxTest : public LineServicesTest {
 protected:
  void SetUp() override {
    LineServicesTest::SetUp();
    window_.Open(17);
    SetScreenMapping(0.01, 0.01, 0.0, 0.0);
    savedScale_ = CurDrawScale();
    CurDrawScale() = DrawScaleRec{100, 0.1};
  }
  void TearDown() override {
    CurDrawScale() = savedScale_;
    window_.Close();
    LineServicesTest::TearDown();
  }
  static Word TextWord(double sizeMM, uint8_t anchor, const char* text, std::vector<int16_t> starts) {
    Word w{};
    w.head.state = 1;
    w.textSize = sizeMM;
    w.spacing = -1.0;
    w.slant = kPi / 2;
    w.anchor = {1.0, 1.0};
    w.anchorCode = anchor;
    w.blockWidth = 30.0;
    w.blockHeight = 10.0;
    w.lineCount = static_cast<int32_t>(starts.size()) - 1;
    w.text = NewTextMemoInd();
    EXPECT_TRUE(PutTextMemoData(w.text, text, starts.data(), static_cast<int32_t>(std::strlen(text)),
                                static_cast<int32_t>(starts.size() * sizeof(int16_t))));
    return w;
  }
  pointscript::PlanInputWindow window_;
  DrawScaleRec savedScale_{};
};

TEST_F(TextBoxTest, SmallTextsAreEditedAtNinePixels) {
  struct Case {
    const char* what;
    double sizeMM;  // 10 pixels a millimetre
    bool enlarged;
    double widthPix;
  } const cases[] = {
      {"4 pixels high", 0.4, true, 300.0 * 9.0 / 4.0},
      {"20 pixels high", 2.0, false, 300.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Word w = TextWord(c.sizeMM, 1, "abc", {0, 3});
    tb::TEHandle te = nullptr;
    tb::Rect r{};
    EXPECT_EQ(NewTextBox(&w, &te, 30.0, 10.0, &r), c.enlarged);
    ASSERT_NE(te, nullptr);
    EXPECT_NEAR(r.right - r.left, c.widthPix, 1.0);
    EXPECT_NEAR(r.bottom - r.top, 100.0 * c.widthPix / 300.0, 1.0);
    EXPECT_GT((**te).lineHeight, 0);
    EXPECT_EQ((**te).crOnly, 1);
    tb::TEDispose(te);
  }
}

TEST_F(TextBoxTest, TheBoxHangsFromTheAnchorByItsCode) {
  const tb::Point at = CoordToPt(Coord{1.0, 1.0});
  for (uint8_t code = 1; code <= 9; ++code) {
    SCOPED_TRACE(int{code});
    const Word w = TextWord(2.0, code, "abc", {0, 3});
    tb::TEHandle te = nullptr;
    tb::Rect r{};
    NewTextBox(&w, &te, 30.0, 10.0, &r);
    tb::TEDispose(te);
    const int col = (code - 1) % 3, row = (code - 1) / 3;
    EXPECT_NEAR(r.left + (r.right - r.left) * col / 2.0, at.h, 1.0);
    EXPECT_NEAR(r.top + (r.bottom - r.top) * row / 2.0, at.v, 1.0);
  }
}

TEST_F(TextBoxTest, RecalcLaysTheTextOutAnew) {
  double lineHeight = 0.0, baseline = 0.0;
  MeasureTextLine(0, 0, kPi / 2, 2.0, -1.0, &lineHeight, &baseline);
  ASSERT_GT(lineHeight, 0.0);
  // A point text keeps its lines; its width follows its widest line, a closing return adds a line.
  Word point = TextWord(2.0, 1, "ab\rlonger\r", {0, 3, 10});
  reinterpret_cast<uint8_t*>(&point)[offsetof(Word, byte124)] = 1;
  RecalcWordBox(&point);
  EXPECT_EQ(point.lineCount, 2);
  EXPECT_NEAR(point.blockHeight, 3 * lineHeight, 1e-9);
  EXPECT_GT(point.blockWidth, 0.0);
  // A box text is wrapped into its width: more lines, and their starts stored back.
  Word box = TextWord(2.0, 1, "aaaa bbbb cccc dddd eeee ffff", {0, 29});
  box.blockWidth = 12.0;
  RecalcWordBox(&box);
  EXPECT_GT(box.lineCount, 1);
  EXPECT_EQ(GetTextMemoStyleCount(box.text), box.lineCount) << "a start for each line and one after";
  EXPECT_EQ(GetTextMemoStyles(box.text)[box.lineCount], 29);
  EXPECT_NEAR(box.blockHeight, box.lineCount * lineHeight, 1e-9);
  // A line count beyond the stored line starts is held to them.
  Word damaged = TextWord(2.0, 1, "ab\rcd", {0, 3, 5});
  damaged.lineCount = 50;
  reinterpret_cast<uint8_t*>(&damaged)[offsetof(Word, byte124)] = 1;
  RecalcWordBox(&damaged);
  EXPECT_EQ(damaged.lineCount, 2);
}

}  // namespace

}  // namespace line_services_test
