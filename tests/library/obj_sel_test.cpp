// The settings library's selection requests beyond the part menu: the story list (the stories from
// the highest down, the current one flagged and made the current entry), the layer list (by name,
// flags and icons by the layer's mode for the element type) and the element type whose layer modes
// the layer list shows.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "attributes/attr_store.h"
#include "base/core_hooks.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "library/lib_settings_dlgs.h"
#include "support/attr_store_reset.h"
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
  DisposeHdl(r.entries);
}

// ---- The layer list ----

class ObjSelLayers : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    ResetAttrStore();
    saved_ = GetCoreHooks();
  }
  void TearDown() override {
    SetCoreHooks(saved_);
    SetObjSelElemType(0, 0);
    ResetAttrStore();
    StoriesFixture::TearDown();
  }
  static int16_t Layer(const char* name, uint16_t flags) {
    int16_t ind = 0;
    EXPECT_EQ(AddAttrWith(kAttrLayer, name, flags, nullptr, 0, &ind), 0);
    return ind;
  }
  // The entries of a layer request in the context with that current layer.
  static std::vector<LibPartMenuItem> Ask(int32_t context, int16_t current, int32_t* result) {
    ObjSelRequest r{};
    r.context = context;
    r.action = 2;
    r.current = current;
    r.entries = NewHdl(0);
    *result = ObjSelCallBack(&r);
    std::vector<LibPartMenuItem> out(static_cast<size_t>(std::max<int16_t>(r.count, 0)));
    EXPECT_EQ(r.shown, r.count);
    EXPECT_EQ(r.current, current) << "the current layer stays the request's";
    EXPECT_EQ(GetHdlSize(r.entries), static_cast<int32_t>(out.size() * sizeof(LibPartMenuItem)));
    if (!out.empty()) std::memcpy(out.data(), *r.entries, out.size() * sizeof(LibPartMenuItem));
    DisposeHdl(r.entries);
    return out;
  }
  CoreHooks saved_{};
};

TEST_F(ObjSelLayers, EveryLayerByNameWithItsFlagsAndIcon) {
  // The fresh store's own layers stay; the test's layers sort among them by name.
  const int16_t free = Layer("Beams", 0);
  const int16_t hidden = Layer("Attic", kLayerHidden);
  const int16_t locked = Layer("Contours", kLayerLocked);
  const int16_t lockedCurrent = Layer("Doors", kLayerLocked | kLayerHidden);
  const int16_t client = Layer("Existing", kAttrClientFlag);
  SetObjSelElemType(0, 10);
  int32_t result = 0;
  const std::vector<LibPartMenuItem> all = Ask(1, lockedCurrent, &result);
  ASSERT_EQ(result, 1);
  int16_t live = 0;
  ASSERT_EQ(GetAttrCount(kAttrLayer, &live), 0);
  ASSERT_EQ(static_cast<int16_t>(all.size()), live);
  for (size_t k = 1; k < all.size(); ++k) {
    EXPECT_LT(strcasecmp(all[k - 1].text, all[k].text), 0) << "by name: " << all[k - 1].text << " " << all[k].text;
  }
  struct Want {
    int16_t layer;
    const char* name;
    uint16_t flags;
    int16_t icon;
  };
  const Want wants[] = {
      {free, "Beams", 0, 992},
      {hidden, "Attic", 0x08, 992},
      {locked, "Contours", 0x20, 990},          // locked for walls: another layer's mark
      {lockedCurrent, "Doors", 0x08 | 0x02, 990},  // the current layer's mark
      {client, "Existing", 0x04, 992},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    const auto it = std::find_if(all.begin(), all.end(), [&](const LibPartMenuItem& e) { return e.code == w.layer; });
    ASSERT_NE(it, all.end());
    EXPECT_STREQ(it->text, w.name);
    EXPECT_STREQ(it->second, w.name);
    EXPECT_EQ(it->flags, w.flags);
    EXPECT_EQ(it->icon, w.icon);
  }
  // Context 3 lists the current layer alone; a current layer that does not exist lists nothing.
  const std::vector<LibPartMenuItem> one = Ask(3, locked, &result);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].code, locked);
  EXPECT_EQ(one[0].flags, 0x02) << "now the current layer";
  EXPECT_TRUE(Ask(3, 999, &result).empty());
}

TEST_F(ObjSelLayers, ALayerTheSharedProjectKeepsFromTheMemberHasItsOwnIconForTheElementType) {
  const int16_t reserved = Layer("Reserved", kLayerShareRestricted);
  const int16_t both = Layer("Both", kLayerShareRestricted | kLayerLocked);
  const int16_t open = Layer("Open", 0);
  CoreHooks hooks = saved_;
  hooks.shareMode = [] { return kShareModeMember; };
  hooks.memberOverride = [] { return uint8_t{0}; };
  SetCoreHooks(hooks);
  SetObjSelElemType(0, 10);
  int32_t result = 0;
  std::vector<LibPartMenuItem> all = Ask(2, open, &result);
  ASSERT_EQ(result, 1);
  auto entry = [&](int16_t layer) {
    const auto it = std::find_if(all.begin(), all.end(), [&](const LibPartMenuItem& e) { return e.code == layer; });
    return it == all.end() ? LibPartMenuItem{} : *it;
  };
  EXPECT_EQ(entry(reserved).flags, 0x20 | 0x10);
  EXPECT_EQ(entry(reserved).icon, 989);
  EXPECT_EQ(entry(both).flags, 0x20 | 0x10);
  EXPECT_EQ(entry(both).icon, 989);
  EXPECT_EQ(entry(open).flags, 0);
  EXPECT_EQ(entry(open).icon, 992);
  // Outside the shared project the restriction counts for nothing.
  SetCoreHooks(saved_);
  all = Ask(2, open, &result);
  EXPECT_EQ(entry(reserved).flags, 0);
  EXPECT_EQ(entry(reserved).icon, 992);
  EXPECT_EQ(entry(both).icon, 990);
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
