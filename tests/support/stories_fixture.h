// A floor-plan database with a story list, for the tests of the stories, the story settings, the
// story lookups and the database lifecycle.
#pragma once

#include <cstdint>

#include "database/stories.h"
#include "undo_fixture.h"

class StoriesFixture : public UndoFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // Stories first .. last, story s at level 3 s (the top entry at 3 (last + 1)), keys 1, 2, ... from
  // the lowest story up (the top entry -31000), the key counter at the highest key.
  static void MakeStories(int16_t first, int16_t last);
  static StoryEntry Entry(int16_t story);
  static double Level(int16_t story) { return Entry(story).level; }
  static int16_t Key(int16_t story) { return Entry(story).key; }
  // A live element of the type on the story; its index.
  static int32_t AddOn(ElemTypeCode type, int16_t story);
  static int16_t StoryOf(ElemTypeCode type, int32_t ind) { return GetElemRec(type, ind)->story; }
};
