/*
 * Exercises one current text style, a table of styles that grows as needed, and the check of a
 * style definition passed as a block of doubles. Each store has to be created before use, and both
 * are shared state, so the fixture frees them before and after each test. Lack of memory is
 * produced by a ceiling just above the memory in use, which has to be lifted again before normal
 * work goes on.
 */
#include "base/text_styles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"

namespace text_styles_test {

namespace {

class TextStylesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DisposeCurStyle();
    FreeStyleTable();
  }
  void TearDown() override {
    // Lifting the ceiling here keeps a memory limit from reaching the next test.
    tb::SetMemoryCeiling(0);
    DisposeCurStyle();
    FreeStyleTable();
    for (tb::Handle h : handles_) DisposeHdl(h);
  }
  // An argument block of doubles, as the script host hands it over.
  tb::Handle Args(std::initializer_list<double> values) {
    tb::Handle h = NewHdl(static_cast<int32_t>(values.size() * sizeof(double)));
    size_t i = 0;
    for (double v : values) std::memcpy(*h + sizeof(double) * i++, &v, sizeof v);
    handles_.push_back(h);
    return h;
  }
  std::vector<tb::Handle> handles_;
};

TEST_F(TextStylesTest, CurrentStyleLifecycle) {
  EXPECT_EQ(SetCurTextStyle(3, "Arial", 1, 2, 4, 1.5, 2.5), 0);  // nothing to set yet
  int16_t key = -1;
  EXPECT_EQ(GetCurTextStyle(&key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1111);

  ASSERT_EQ(InitCurStyle(), 0);
  // The outputs start with junk, so the zeros and the empty name must come from the call.
  char name[256] = "junk";
  uint8_t c1 = 9, c2 = 9;
  int16_t extra = 9;
  double v1 = 9, v2 = 9;
  EXPECT_EQ(GetCurTextStyle(&key, name, &c1, &c2, &extra, &v1, &v2), 0);
  EXPECT_EQ(key, 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(c1 + c2 + extra, 0);
  EXPECT_EQ(v1, 0.0);

  const std::string longName(300, 'n');
  EXPECT_EQ(SetCurTextStyle(21, longName.c_str(), 5, 6, 7, 0.25, -3.0), 1);
  EXPECT_EQ(GetCurTextStyle(&key, name, &c1, &c2, &extra, &v1, &v2), 0);
  EXPECT_EQ(key, 21);
  EXPECT_EQ(std::strlen(name), 255u);
  EXPECT_EQ(c1, 5);
  EXPECT_EQ(c2, 6);
  EXPECT_EQ(extra, 7);
  EXPECT_EQ(v1, 0.25);
  EXPECT_EQ(v2, -3.0);
}

TEST_F(TextStylesTest, CurrentStyleWithoutMemory) {
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 64);
  EXPECT_EQ(InitCurStyle(), -1111);
  tb::SetMemoryCeiling(0);
  // The ceiling is gone by now, but the failed init left no style behind, so there is still
  // nothing to set.
  EXPECT_EQ(SetCurTextStyle(1, nullptr, 0, 0, 0, 0, 0), 0);
}

TEST_F(TextStylesTest, StyleDefinitionChecks) {
  struct Case {
    int16_t count;
    double second, third;
    const char* font;
    int16_t expect;
  };
  // The count must be 3: fewer gives -1, more gives -2. The second value may run from 1 to 9 and
  // the third from 0 to 31, ends included. In the last case both values are out of range as well,
  // yet the result is -5, so the font is checked before them.
  const Case cases[] = {
      {2, 5, 5, nullptr, -1},       {4, 5, 5, nullptr, -2},      {3, 1, 0, nullptr, 1},
      {3, 9, 31, nullptr, 1},       {3, 0.99, 5, nullptr, -3},   {3, 9.01, 5, nullptr, -3},
      {3, 5, -0.01, nullptr, -4},   {3, 5, 31.5, nullptr, -4},   {3, 5, 5, "Times", 1},
      {3, 5, 5, "No Such Font", -5}, {3, 0, 99, "No Such Font", -5},
  };
  for (const Case& c : cases) {
    tb::Handle args = Args({777.0, c.second, c.third});
    EXPECT_EQ(CheckStyleDef(c.count, args, c.font), c.expect) << c.count << " " << c.second << " " << c.third;
  }
  // A NaN value is out of range, and a block shorter than the count says is not read.
  EXPECT_EQ(CheckStyleDef(3, Args({0, std::nan(""), 1}), nullptr), -3);
  EXPECT_EQ(CheckStyleDef(3, Args({0, 5}), nullptr), -1);
  EXPECT_EQ(CheckStyleDef(3, nullptr, nullptr), -1);
}

TEST_F(TextStylesTest, TableKeepsOneEntryPerStyle) {
  ASSERT_EQ(InitStyleTable(), 0);
  int32_t ind = 0;
  // The result says whether the style was already there, and ind receives its index, counted from
  // 1. A difference in the last number alone makes a new entry.
  EXPECT_FALSE(FindOrAddStyle(3, "Arial", 1, 2, 0, 2.5, 0.0, &ind));
  EXPECT_EQ(ind, 1);
  EXPECT_FALSE(FindOrAddStyle(3, "Arial", 1, 2, 0, 2.5, 0.5, &ind));
  EXPECT_EQ(ind, 2);
  // Only the name differs: the same entry.
  EXPECT_TRUE(FindOrAddStyle(3, "Helvetica", 1, 2, 0, 2.5, 0.0, &ind));
  EXPECT_EQ(ind, 1);
  EXPECT_STREQ(GetStyleEntry(1)->fontName, "Arial");
  // Growth past the step keeps every entry.
  for (int i = 0; i < 25; ++i) {
    EXPECT_FALSE(FindOrAddStyle(static_cast<int16_t>(100 + i), nullptr, 0, 0, 0, 0, 0, &ind));
    EXPECT_EQ(ind, 3 + i);
  }
  EXPECT_EQ(GetStyleCount(), 27);
  // Keys 100 to 124 took the indexes 3 to 27, so key 110 is at 13. Finding it under the name "x"
  // does not replace the empty name stored first.
  EXPECT_TRUE(FindOrAddStyle(110, "x", 0, 0, 0, 0, 0, &ind));
  EXPECT_EQ(ind, 13);
  EXPECT_STREQ(GetStyleEntry(13)->fontName, "");
  EXPECT_EQ(GetStyleEntry(28), nullptr);
}

TEST_F(TextStylesTest, TableThatCannotGrowKeepsWhatItHas) {
  ASSERT_EQ(InitStyleTable(), 0);
  int32_t ind = 0;
  for (int i = 0; i < 9; ++i) FindOrAddStyle(static_cast<int16_t>(i), nullptr, 0, 0, 0, 0, 0, &ind);
  ASSERT_EQ(ind, 9);
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 64);
  // False is also the result for a newly added style, so only the negative index tells the failure
  // apart.
  EXPECT_FALSE(FindOrAddStyle(50, nullptr, 0, 0, 0, 0, 0, &ind));
  EXPECT_LT(ind, 0);
  tb::SetMemoryCeiling(0);
  EXPECT_EQ(GetStyleCount(), 9);
  // Key 4 was the fifth one added, so the old entries are still found at their places.
  EXPECT_TRUE(FindOrAddStyle(4, nullptr, 0, 0, 0, 0, 0, &ind));
  EXPECT_EQ(ind, 5);
}

}  // namespace

}  // namespace text_styles_test
