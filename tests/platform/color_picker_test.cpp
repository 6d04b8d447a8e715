// Hue, saturation and value of RGB colours, and back.
#include "platform/toolbox/color_picker.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace color_picker_test {

namespace {

// Converts 16-bit RGB colours to HSV and back. Known colours must match exactly, while a coarse
// grid of colours may come back off by up to 3 per component.
TEST(ColorPicker, RgbToHsvOfKnownColours) {
  struct Case {
    tb::RGBColor rgb;
    tb::HSVColor hsv;
  };
  // Hue is a fraction of 65535: green at one third is 21845, magenta at five sixths is 54612.5,
  // rounded to 54613.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{65535, 65535, 65535}, {0, 0, 65535}},
      {{32768, 32768, 32768}, {0, 0, 32768}},
      {{65535, 0, 0}, {0, 65535, 65535}},
      {{0, 65535, 0}, {21845, 65535, 65535}},
      {{0, 0, 65535}, {43690, 65535, 65535}},
      {{0, 0, 14000}, {43690, 65535, 14000}},
      {{65535, 0, 65535}, {54613, 65535, 65535}},
  };
  for (const Case& c : cases) {
    // Non-zero start values show up a component that RGB2HSV leaves unwritten.
    tb::HSVColor hsv{1, 1, 1};
    tb::RGB2HSV(&c.rgb, &hsv);
    EXPECT_EQ(hsv.hue, c.hsv.hue) << c.rgb.red << " " << c.rgb.green << " " << c.rgb.blue;
    EXPECT_EQ(hsv.saturation, c.hsv.saturation);
    EXPECT_EQ(hsv.value, c.hsv.value);
  }
}

TEST(ColorPicker, RoundTripKeepsTheColour) {
  // The counters are 32-bit, since 63000 + 9000 would wrap in 16 bits and never end the loop.
  for (uint32_t r = 0; r <= 65535; r += 9000) {
    for (uint32_t g = 0; g <= 65535; g += 11000) {
      for (uint32_t b = 0; b <= 65535; b += 13000) {
        const tb::RGBColor in{static_cast<uint16_t>(r), static_cast<uint16_t>(g), static_cast<uint16_t>(b)};
        tb::HSVColor hsv;
        tb::RGBColor out;
        tb::RGB2HSV(&in, &hsv);
        tb::HSV2RGB(&hsv, &out);
        EXPECT_LE(std::abs(out.red - in.red), 3) << r << " " << g << " " << b;
        EXPECT_LE(std::abs(out.green - in.green), 3) << r << " " << g << " " << b;
        EXPECT_LE(std::abs(out.blue - in.blue), 3) << r << " " << g << " " << b;
      }
    }
  }
}

}  // namespace

}  // namespace color_picker_test
