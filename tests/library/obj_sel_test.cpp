// The settings library's selection requests beyond the part menu: the story list (the stories from
// the highest down, the current one flagged and made the current entry) and the element type whose
// layer modes the layer list shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "library/lib_settings_dlgs.h"
#include "support/stories_fixture.h"

namespace obj_sel_test {

class ObjSelStories : public StoriesFixture {};

TEST_F(ObjSelStories, TheStoriesComeFromTheHighestDownWithTheCurrentOneFlagged) {
  MakeStories(-1, 2);
  CurStoryInfo().current = 1;
  ObjSelRequest r{};
  r.context = 2;
  r.action = 3;
  r.entries = NewHdl(0);
  ASSERT_EQ(ObjSelCallBack(&r), 1);
  ASSERT_EQ(r.count, 4);
  EXPECT_EQ(r.shown, 4);
  ASSERT_EQ(GetHdlSize(r.entries), 4 * static_cast<int32_t>(sizeof(LibPartMenuItem)));
  const auto* items = reinterpret_cast<const LibPartMenuItem*>(*r.entries);
  const int16_t codes[] = {2, 1, 0, -1};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(items[k].code, codes[k]);
    EXPECT_EQ(items[k].flags, codes[k] == 1 ? 0x02 : 0);
    EXPECT_GT(std::strlen(items[k].text), 0u) << "a story without a name shows its number";
    EXPECT_STREQ(items[k].text, items[k].second);
  }
  EXPECT_EQ(r.current, 1) << "the entry of story 1";
  // The layer list is not served.
  r.action = 2;
  EXPECT_EQ(ObjSelCallBack(&r), 0);
  DisposeHdl(r.entries);
}

TEST(ObjSelElemType, TheToolsTypeOrTheGivenOneAndWallsForNone) {
  const int16_t objectTool = 7;
  SetObjSelElemType(objectTool, 0);
  EXPECT_EQ(GetObjSelElemType(), ToolToTypeCode(objectTool));
  SetObjSelElemType(0, 14);
  EXPECT_EQ(GetObjSelElemType(), 14);
  SetObjSelElemType(0, 0);
  EXPECT_EQ(GetObjSelElemType(), 10);
  SetObjSelElemType(0, -3);
  EXPECT_EQ(GetObjSelElemType(), 10);
}

}  // namespace obj_sel_test
