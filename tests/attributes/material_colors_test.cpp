// The material nearest to a colour.
#include "attributes/material_colors.h"

#include <gtest/gtest.h>

#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "support/attr_store_reset.h"

namespace material_colors_test {

namespace {

void AddMaterial(const char* name, uint16_t r, uint16_t g, uint16_t b) {
  MaterialRec m{};
  m.surfaceRGB[0] = r;
  m.surfaceRGB[1] = g;
  m.surfaceRGB[2] = b;
  int16_t index = 0;
  ASSERT_EQ(AddAttrWith(kAttrMaterial, name, 0, reinterpret_cast<const char*>(&m) + sizeof(AttrRecHeader),
                        sizeof m - sizeof(AttrRecHeader), &index),
            0);
}

TEST(FindNearestMat, TakesTheSmallestLargestComponentDifference) {
  ResetAttrStore();
  EXPECT_EQ(FindNearestMat(tb::RGBColor{0, 0, 0}), 1);  // no material at all
  AddMaterial("red", 0xFFFF, 0, 0);
  AddMaterial("grey", 0x8000, 0x8000, 0x8000);
  AddMaterial("dark red", 0x9000, 0x1000, 0x1000);
  AddMaterial("grey again", 0x8000, 0x8000, 0x8000);
  // (0x9000, 0x2000, 0x2000): grey differs by 0x6000 at most, dark red by 0x1000.
  EXPECT_EQ(FindNearestMat(tb::RGBColor{0x9000, 0x2000, 0x2000}), 3);
  // Red differs by 0x3FFF in one component; dark red by 0x3000, 0x1000 and 0x1000: the largest
  // difference decides, not the sum.
  EXPECT_EQ(FindNearestMat(tb::RGBColor{0xC000, 0, 0}), 3);
  EXPECT_EQ(FindNearestMat(tb::RGBColor{0xFFFF, 0x0100, 0}), 1);
  // A tie goes to the first.
  EXPECT_EQ(FindNearestMat(tb::RGBColor{0x8000, 0x8000, 0x8000}), 2);
  ResetAttrStore();
}

}  // namespace

}  // namespace material_colors_test
