#include "render/animation/vr_object_movie.h"

#include <gtest/gtest.h>

namespace vr_object_movie_test {

// The object movie's kind pop-up: the movie kinds this system writes, in the entries of menu
// 1246, and the entry shown for the kind chosen last.
TEST(VRObjectMovieKinds, TheEntryShownFollowsTheKindChosenLast) {
  struct Case {
    int16_t current;
    int16_t shown;
  };
  const Case cases[] = {{56, 1}, {57, 2}, {-1, 1}, {62, 1}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    VRKindMenu menu;
    menu.shown = 9;
    ASSERT_TRUE(BuildVRAddOnMenu(nullptr, &menu, c.current, 15));
    ASSERT_EQ(menu.count, 2);
    EXPECT_EQ(menu.kinds[0], 56);
    EXPECT_EQ(menu.kinds[1], 57);
    EXPECT_TRUE(menu.usable[0] && menu.usable[1]);
    EXPECT_EQ(menu.shown, c.shown);
  }
}

}  // namespace vr_object_movie_test
