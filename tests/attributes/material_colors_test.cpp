// The pen nearest to a colour, as the plan drawing asks for a fill pen.
#include "attributes/material_colors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "support/attr_store_reset.h"

namespace material_colors_test {

namespace {

void AddPen(uint16_t r, uint16_t g, uint16_t b) {
  char body[16] = {};  // a pen record is 64 bytes: width, then the colour
  const float width = 0.25f;
  const tb::RGBColor c{r, g, b};
  std::memcpy(body, &width, 4);
  std::memcpy(body + 4, &c, sizeof c);
  int16_t max = 0;
  GetAttrMaxInd(kAttrPen, &max);
  const std::string name = "pen " + std::to_string(max + 1);
  ASSERT_EQ(AddAttrWith(kAttrPen, name.c_str(), 0, body, sizeof body, nullptr), 0);
}

// Material attributes play no part: only pens do.
void AddMaterial(const char* name, uint16_t r, uint16_t g, uint16_t b) {
  MaterialRec m{};
  m.surfaceRGB[0] = r;
  m.surfaceRGB[1] = g;
  m.surfaceRGB[2] = b;
  ASSERT_EQ(AddAttrWith(kAttrMaterial, name, 0, reinterpret_cast<const char*>(&m) + sizeof(AttrRecHeader),
                        sizeof m - sizeof(AttrRecHeader), nullptr),
            0);
}

TEST(FindNearestMat, TakesThePenOfTheSmallestLargestComponentDifference) {
  ResetAttrStore();
  EXPECT_EQ(FindNearestMat(tb::RGBColor{0, 0, 0}), 1);  // no pen at all: every pen reads white
  AddMaterial("black", 0, 0, 0);
  AddPen(0xFFFF, 0, 0);
  AddPen(0x8000, 0x8000, 0x8000);
  AddPen(0x9000, 0x1000, 0x1000);
  AddPen(0x8000, 0x8000, 0x8000);
  // (0x9000, 0x2000, 0x2000): grey differs by 0x6000 at most, dark red by 0x1000.
  EXPECT_EQ(FindNearestMat(tb::RGBColor{0x9000, 0x2000, 0x2000}), 3);
  // Red differs by 0x3FFF in one component; dark red by 0x3000, 0x1000 and 0x1000: the largest
  // difference decides, not the sum.
  EXPECT_EQ(FindNearestMat(tb::RGBColor{0xC000, 0, 0}), 3);
  EXPECT_EQ(FindNearestMat(tb::RGBColor{0xFFFF, 0x0100, 0}), 1);
  // A tie goes to the lower pen.
  EXPECT_EQ(FindNearestMat(tb::RGBColor{0x8000, 0x8000, 0x8000}), 2);
  // The black material is no candidate: the nearest pen to black is the grey one.
  EXPECT_EQ(FindNearestMat(tb::RGBColor{0, 0, 0}), 2);
  ResetAttrStore();
}

}  // namespace

}  // namespace material_colors_test
