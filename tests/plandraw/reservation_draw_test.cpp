// Reservation areas of a shared project: the outline of each record's shape, the story lists, the
// members' colours on light and dark backgrounds with one's own areas on top, the label at the lowest
// point, the snap points while recording, and the walk that stops at a damaged record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geom/geom_tolerances.h"
#include "plan_draw_rig.h"
#include "plandraw/reservation_draw.h"
#include "platform/toolbox/color.h"
#include "shared/member_names.h"
#include "shared/share_services.h"

namespace reservation_draw_test {

namespace {

using namespace planrig;

struct Area {
  int16_t owner;
  uint8_t active;
  uint8_t shape;
  Box box;
  double angle;
  std::vector<Coord> points;
  std::vector<int32_t> stories;
};

// A record as the shared project writes it: the 96-byte head, the points, then the story list.
std::vector<char> MakeRec(const Area& a) {
  const int32_t pointsAt = kReserveHeadSize;
  const int32_t storiesAt = pointsAt + static_cast<int32_t>(a.points.size()) * 16;
  const int32_t size = storiesAt + static_cast<int32_t>(a.stories.size()) * 4;
  std::vector<char> r(static_cast<size_t>(size), 0);
  std::memcpy(r.data(), "LOCK", 4);
  std::memcpy(r.data() + kReserveOwnerAt, &a.owner, 2);
  std::memcpy(r.data() + kReserveSizeAt, &size, 4);
  r[kReserveActiveAt] = static_cast<char>(a.active);
  r[kReserveShapeAt] = static_cast<char>(a.shape);
  std::memcpy(r.data() + kReserveBoxAt, &a.box, sizeof a.box);
  std::memcpy(r.data() + kReserveAngleAt, &a.angle, 8);
  const int32_t np = static_cast<int32_t>(a.points.size()), ns = static_cast<int32_t>(a.stories.size());
  std::memcpy(r.data() + kReservePointCountAt, &np, 4);
  std::memcpy(r.data() + kReservePointCountAt + 4, &pointsAt, 4);
  std::memcpy(r.data() + kReserveStoryCountAt, &ns, 4);
  std::memcpy(r.data() + kReserveStoryCountAt + 4, &storiesAt, 4);
  if (np > 0) std::memcpy(r.data() + pointsAt, a.points.data(), static_cast<size_t>(np) * 16);
  if (ns > 0) std::memcpy(r.data() + storiesAt, a.stories.data(), static_cast<size_t>(ns) * 4);
  return r;
}

class ReservationDrawTest : public PlanDrawRig {
 protected:
  void SetUp() override {
    PlanDrawRig::SetUp();
    InstallReservationDrawer();
    SetCurMemberId(3);
  }
  void TearDown() override {
    SetReservationList(nullptr);
    if (list_ != nullptr) tb::DisposeHandle(list_);
    list_ = nullptr;
    ResetShareState();
    PlanDrawRig::TearDown();
  }
  tb::Handle Make(const std::vector<std::vector<char>>& recs) {
    std::vector<char> all;
    for (const auto& r : recs) all.insert(all.end(), r.begin(), r.end());
    if (list_ != nullptr) tb::DisposeHandle(list_);
    list_ = tb::NewHandle(static_cast<tb::Size>(all.size()));
    std::memcpy(*list_, all.data(), all.size());
    SetReservationList(list_);
    return list_;
  }
  tb::Handle list_ = nullptr;
};

const Area kOwnTriangle{3, 1, 0, {}, 0.0, {{0.5, 0.5}, {1.0, 0.5}, {0.75, 1.0}}, {0}};
const Area kOtherBox{5, 1, 1, {1.2, 0.2, 1.8, 0.6}, 0.0, {}, {-32500}};

TEST_F(ReservationDrawTest, ShapesAreThePolygonTheBoxOrTheTurnedBox) {
  const Area turned{5, 1, 2, {1.0, 0.0, 2.0, 0.5}, kPi / 2.0, {}, {0}};
  const Area odd{5, 1, 7, {1.0, 0.0, 2.0, 0.5}, 0.0, {}, {0}};
  tb::Handle list = Make({MakeRec(kOwnTriangle), MakeRec(kOtherBox), MakeRec(turned), MakeRec(odd)});
  struct Case {
    const char* what;
    bool ok;
    std::vector<Coord> want;
  };
  const Case cases[] = {
      {"polygon", true, kOwnTriangle.points},
      {"box", true, {{1.2, 0.2}, {1.8, 0.2}, {1.8, 0.6}, {1.2, 0.6}}},
      {"turned box", true, {{0.0, 1.0}, {0.0, 2.0}, {-0.5, 2.0}, {-0.5, 1.0}}},
      {"other shape", false, {}},
  };
  int32_t offset = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Coord> pts;
    int32_t count = -1;
    EXPECT_EQ(GetReservationShape(list, offset, &pts, &count), c.ok);
    ASSERT_EQ(pts.size(), c.want.size());
    EXPECT_EQ(count, static_cast<int32_t>(c.want.size()));
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_NEAR(pts[i].x, c.want[i].x, 1e-12);
      EXPECT_NEAR(pts[i].y, c.want[i].y, 1e-12);
    }
    offset += ReservationRecSize(list, offset);
  }
  EXPECT_EQ(offset, static_cast<int32_t>(tb::GetHandleSize(list)));
}

TEST_F(ReservationDrawTest, DamagedRecordsAreRefusedBeforeTheirArraysAreRead) {
  std::vector<char> rec = MakeRec(kOwnTriangle);
  struct Case {
    const char* what;
    int32_t at;
    int32_t value;
  };
  const Case cases[] = {
      {"size past the list", kReserveSizeAt, 100000},
      {"size below the head", kReserveSizeAt, 40},
      {"points past the record", kReservePointCountAt, 50},
      {"points inside the head", kReservePointCountAt + 4, 16},
      {"negative point count", kReservePointCountAt, -3},
      {"stories past the record", kReserveStoryCountAt, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char> bad = rec;
    std::memcpy(bad.data() + c.at, &c.value, 4);
    tb::Handle list = Make({bad});
    std::vector<Coord> pts;
    int32_t count = 0;
    const bool shaped = GetReservationShape(list, 0, &pts, &count);
    const bool onStory = IsReservationOnStory(list, 0, 0);
    EXPECT_FALSE(shaped && onStory);
    if (!shaped) {
      EXPECT_TRUE(pts.empty());
    }
    DrwReservations();
    EXPECT_EQ(CountInk(world_), 0);
  }
  // An offset outside the list.
  tb::Handle list = Make({rec});
  std::vector<Coord> pts;
  EXPECT_FALSE(GetReservationShape(list, -8, &pts, nullptr));
  EXPECT_FALSE(GetReservationShape(list, 64, &pts, nullptr));
}

TEST_F(ReservationDrawTest, OwnAreasGreenOthersRedOwnOnTopWithLabelsAndSnapPoints) {
  // The other member's box overlaps the own triangle at its right corner (1.0, 0.5).
  const Area overlap{5, 1, 1, {0.9, 0.3, 1.3, 0.7}, 0.0, {}, {0}};
  Make({MakeRec(overlap), MakeRec(kOwnTriangle)});
  gRecording() = 1;
  DrwReservations();
  const Rgb green{0, 128, 0}, red{255, 0, 0};
  // The triangle's bottom edge on row 100; the box's left side on column 90.
  EXPECT_EQ(At(70, 100), green);
  EXPECT_EQ(At(90, 115), red);
  // Where they cross, one's own lies on top.
  EXPECT_EQ(At(90, 100), green);
  // The own label ends 5 pixels left of and above the lowest point (1.0, 0.5) = (100, 100): its
  // painted rectangle reaches (96, 97) with its 2-pixel margin.
  EXPECT_EQ(At(96, 96), green);
  // Snap points of the vertices by their numbers, keyed by the owner.
  EXPECT_EQ(SnapPointsOf(kSnapKindReservePoint, 3).size(), 3u);
  EXPECT_EQ(SnapPointsOf(kSnapKindReservePoint, 5).size(), 4u);
  gRemoving() = 1;
  DrwReservations();
  EXPECT_EQ(CountInk(world_), 0);
  EXPECT_TRUE(SnapPointsOf(kSnapKindReservePoint, 3).empty());
}

TEST_F(ReservationDrawTest, DarkBackgroundsTakeLighterColoursAndStoriesFilter) {
  const Area elsewhere{3, 1, 1, {0.2, 0.2, 0.4, 0.4}, 0.0, {}, {1, 2}};
  const Area inactive{3, 0, 1, {1.5, 1.0, 1.8, 1.3}, 0.0, {}, {0}};
  Make({MakeRec(kOwnTriangle), MakeRec(elsewhere), MakeRec(inactive)});
  const tb::RGBColor dark{0x1000, 0x1000, 0x2000};
  tb::RGBBackColor(&dark);
  DrwReservations();
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBBackColor(&white);
  EXPECT_EQ(At(70, 100), (Rgb{64, 255, 64}));
  // Not on the current story, not active: not drawn.
  EXPECT_EQ(At(20, 70), kWhite);
  EXPECT_EQ(At(150, 20), kWhite);
  // Plotting, printing and other targets draw nothing.
  for (int k = 0; k < 3; ++k) {
    Clear();
    ResetDrawTarget();
    if (k == 0) gPlotPass() = 1;
    if (k == 1) gPrinting() = 1;
    if (k == 2) gDrawTarget() = kTargetExport;
    DrwReservations();
    EXPECT_EQ(CountInk(world_), 0) << k;
  }
}

}  // namespace

}  // namespace reservation_draw_test
