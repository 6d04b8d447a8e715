// Settings records filled from elements (the settings module's, tested on the editing folder's plan
// fixture with its stories and layers): the full copy that primes a dialog and the pick-up that keeps
// the tool's layer when the element's may not carry new elements.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attributes/attr_store.h"
#include "database/record_layouts.h"
#include "settings/default_settings.h"
#include "settings/elem_settings.h"
#include "undo_redo_fixture.h"

namespace elem_settings_test {

namespace {

class ElemSettings : public DbOpsFixture {};

TEST_F(ElemSettings, WallsFullAndPickedUp) {
  const int16_t hidden = AddLayer(kLayerHidden);
  struct Case {
    const char* what;
    int16_t layer;
    bool full;
    int16_t wantLayer;
    uint8_t wantRefKind;
  };
  const Case cases[] = {
      {"full: every field", hidden, true, hidden, 1},
      {"pick-up from a hidden layer keeps the tool's layer and reference", hidden, false, 7, 0},
      {"pick-up from a usable layer", 1, false, 1, 0},
  };
  for (const Case& c : cases) {
    Wall w{};
    w.head.state = 4;
    w.head.layer = c.layer;
    w.skinOrder = 1;
    w.thick = 0.3;
    w.offset = -0.1;
    std::memcpy(w.idText, "ABCDEFGHIJKLMNOP", 16);  // no terminator
    WallSettings s{};
    s.layer = 7;
    GetWallSettings(&s, w, c.full);
    EXPECT_EQ(s.layer, c.wantLayer) << c.what;
    EXPECT_EQ(s.refKind, c.wantRefKind) << c.what;
    EXPECT_EQ(s.pen, 4) << c.what;
    EXPECT_EQ(std::string(s.idText), "ABCDEFGHIJKLMNO") << c.what;
    if (c.full) {
      EXPECT_NEAR(s.offset, 0.1, 1e-12) << c.what;
    }
  }
}

TEST_F(ElemSettings, ObjectElevationIsRelativeToTheCurrentStory) {
  MakeStories(0, 2);  // story s at level 3 s
  CurStoryInfo().current = 1;
  Symb o{};
  o.head.story = 2;
  o.head.layer = 1;
  o.elev = 0.5;
  std::memcpy(o.idText, "0123456789ABCDEF", 16);
  SymbSettings s{};
  GetSymbSettings(&s, o, true);
  EXPECT_NEAR(s.elev, 3.5, 1e-12);
  EXPECT_EQ(std::string(s.name.text), "0123456789ABCDE");
}

TEST_F(ElemSettings, OldRoofLevelsAreBoundedByTheFiveTheSettingsHold) {
  OldRoof r{};
  r.pointCount = 9;  // more levels than a roof keeps
  for (int k = 0; k < 5; ++k) r.levelHeights[k] = k + 1.0;
  OldRoofSettings s{};
  GetOldRoofSettings(&s, r, true);
  EXPECT_EQ(s.levels, 4);
  EXPECT_EQ(s.levelHeights[4], 5.0);
  r.pointCount = -3;
  GetOldRoofSettings(&s, r, true);
  EXPECT_EQ(s.levels, 0);
}

}  // namespace

}  // namespace elem_settings_test
