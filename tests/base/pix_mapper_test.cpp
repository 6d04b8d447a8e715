#include "base/pix_mapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "base/number_texts.h"
#include "base/screen_mapping.h"

namespace pix_mapper_test {

namespace {

class PixMapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLimit_ = gPixLimit;
    ResetScreenMapping();
  }
  void TearDown() override {
    gPixLimit = savedLimit_;
    ResetScreenMapping();
  }

 private:
  int16_t savedLimit_ = 0;
};

// The one-test rounding against RoundPix, on the values where the two could part: halves on either
// side of zero, the double just below a half, both zeros, values about the pixel limit, and those
// that are no numbers at all.
TEST_F(PixMapperTest, FastRoundingMatchesRoundPixAtTheEdges) {
  const double below = std::nextafter(0.5, 0.0);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const int16_t limit : {kScreenPixLimit, int16_t{32767}, int16_t{100}, int16_t{1}, int16_t{0}}) {
    gPixLimit = limit;
    const double lim = limit;
    const double values[] = {0.0,       -0.0,        0.5,        -0.5,       1.5,        -1.5,
                             2.5,       -2.5,        below,      -below,     1.0 - below, 0.49999,
                             -0.50001,  123.5,       -123.5,     lim,        -lim,       lim - 0.5,
                             -lim + 0.5, std::nextafter(lim, 0.0), -std::nextafter(lim, 0.0), lim + 0.5,
                             -lim - 0.5, 1e9,        -1e9,       inf,        -inf,       nan,
                             4503599627370497.0, -4503599627370497.0};
    for (const double x : values) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << " x " << x);
      EXPECT_EQ(RoundPixFast(x), RoundPix(x));
    }
  }
}

// Pt of the mapper against the general conversion of each axis (XToPix/YToPix) on mappings of
// several scales and signs, for points spread over and beyond the pixel limit, and for points that
// land on pixel halves.
TEST_F(PixMapperTest, PointsMatchTheGeneralConversion) {
  struct Mapping {
    double scaleH, scaleV, originX, originY;
  };
  const Mapping mappings[] = {
      {1.0, 1.0, 0.0, 0.0},          {0.01, 0.01, -3.25, 7.5},   {0.1, 0.1, 10.0, -10.0},
      {3.0, 3.0, 1e5, 1e5},          {0.0007, 0.0007, 0.0, 0.0}, {1.0, -1.0, 0.0, 0.0},
      {2.5e-5, 2.5e-5, 1e3, -2e3},
  };
  std::mt19937 rng(7);
  for (const Mapping& m : mappings) {
    SetScreenMapping(m.scaleH, m.scaleV, m.originX, m.originY);
    const PixMapper mapper = CurPixMapper();
    std::uniform_real_distribution<double> pix(-1.2 * gPixLimit, 1.2 * gPixLimit);
    auto check = [&](double ph, double pv) {
      // The model point at pixel (ph, pv), then back to pixels both ways.
      const Coord c{m.originX + ph * m.scaleH, m.originY - pv * m.scaleV};
      const tb::Point fast = mapper.Pt(c);
      SCOPED_TRACE(testing::Message() << "scale " << m.scaleH << " pixel " << ph << ", " << pv);
      EXPECT_EQ(fast.h, XToPix(c.x));
      EXPECT_EQ(fast.v, YToPix(c.y));
      EXPECT_EQ(CoordToPt(c).h, fast.h);
      EXPECT_EQ(CoordToPt(c).v, fast.v);
    };
    for (int i = 0; i < 2000; ++i) check(pix(rng), pix(rng));
    for (int k = -40; k <= 40; ++k) check(k + 0.5, -k - 0.5);
    const double lim = gPixLimit;
    for (const double at : {lim - 0.5, lim, lim + 0.5, -lim + 0.5, -lim, -lim - 0.5}) check(at, -at);
  }
}

// The limit test of both ends against its plain reading, for every end placed on a value at, just
// inside or just past the limit on either side, at 0 and at the ends of the 16-bit range.
TEST_F(PixMapperTest, InsidePixLimitTestsEachValueAgainstTheLimit) {
  for (const int16_t limit : {kScreenPixLimit, int16_t{32767}, int16_t{2}, int16_t{1}, int16_t{0}}) {
    gPixLimit = limit;
    const int32_t l = limit - 1;
    auto within = [l](int32_t value) { return value >= -l && value <= l; };
    std::vector<int16_t> values{0, -32768, 32767};
    for (const int32_t v : {l - 1, l, l + 1, -l + 1, -l, -l - 1}) {
      if (v >= -32768 && v <= 32767) values.push_back(static_cast<int16_t>(v));
    }
    for (const int16_t h : values) {
      for (const int16_t v : values) {
        // The tested value at each of the four places, the others at 0.
        const tb::Point at{v, h}, zero{0, 0};
        SCOPED_TRACE(testing::Message() << "limit " << limit << " h " << h << " v " << v);
        const bool expected = within(h) && within(v) && within(0);
        EXPECT_EQ(InsidePixLimit(at, zero), expected);
        EXPECT_EQ(InsidePixLimit(zero, at), expected);
        EXPECT_EQ(InsidePixLimit(at, at), expected);
      }
    }
  }
}

}  // namespace

}  // namespace pix_mapper_test
