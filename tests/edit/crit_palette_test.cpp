// The criteria palette's two mappings: the type pop-up's entries and the tool kinds they stand for
// (both ways, the odd places of rooms and the old roof included), and the story label, whose
// trailing number (with a hyphen in front of it) gives way to the current story's shown number.
#include <gtest/gtest.h>

#include <string>

#include "edit/crit_palette.h"

namespace crit_palette_test {

TEST(CritPaletteTypes, EntriesAndKindsMapBothWays) {
  const struct {
    int16_t entry, kind;
  } pairs[] = {{1, 3},   {2, 4},   {3, 5},   {4, 6},   {5, 7},   {6, 8},   {7, 9},   {8, 10},
               {9, 11},  {10, 19}, {11, 12}, {12, 13}, {13, 14}, {14, 15}, {15, 16}, {16, 17},
               {17, 18}, {18, 21}, {19, 20}, {20, 23}, {21, 22}, {22, 24}, {23, 25}, {24, 26}};
  for (const auto& p : pairs) {
    EXPECT_EQ(CritTypeOfEntry(p.entry), p.kind) << "entry " << p.entry;
    EXPECT_EQ(CritEntryOfType(p.kind), p.entry) << "kind " << p.kind;
  }
  // Anything else reads as walls, and a kind the pop-up lacks shows its first entry.
  for (int16_t entry : {int16_t{0}, int16_t{25}, int16_t{-1}, int16_t{32767}}) EXPECT_EQ(CritTypeOfEntry(entry), 3) << entry;
  for (int16_t kind : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{27}, int16_t{-3}}) EXPECT_EQ(CritEntryOfType(kind), 1) << kind;
}

TEST(CritPaletteStoryLabel, TrailingNumberGivesWayToTheStory) {
  const struct {
    const char* text;
    int16_t number;
    const char* shown;
  } cases[] = {
      {"Story 1", 3, "Story 3"},       {"Story 12", -2, "Story -2"},  {"Floor-4", 2, "Floor2"},
      {"Floor-", 5, "Floor-5"},        {"Level", 1, "Level1"},        {"", 7, "7"},
      {"12", 0, "0"},                  {"-12", 4, "4"},               {"a-b-12", 1, "a-b1"},
  };
  for (const auto& c : cases) {
    char out[256] = {};
    StoryLabelText(c.text, c.number, out);
    EXPECT_EQ(std::string(out), c.shown) << '"' << c.text << '"';
  }
  // A long text is cut before the number so that the result fits its 256 bytes.
  const std::string longText(400, 'x');
  char out[256] = {};
  StoryLabelText(longText.c_str(), 9, out);
  EXPECT_EQ(std::string(out), std::string(200, 'x') + "9");
}

}  // namespace crit_palette_test
