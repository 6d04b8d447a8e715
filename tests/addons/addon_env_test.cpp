// The environment record's host functions: every slot between the progress slots and the dialog
// toolbox slots points at the program's function of its job, but for the few this program has no
// function for (null, as the published header says), and a slot called through its address runs
// that function.
#include "addons/addon_env.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>

#include "base/string_lists.h"
#include "geom/vectors3d.h"
#include "support/undo_fixture.h"

namespace addon_env_test {

namespace {

class AddOnEnv : public UndoFixture {};

TEST_F(AddOnEnv, EverySlotButTheUnservedOnesPointsAtAFunction) {
  AddOnEnvRec env;
  std::memset(&env, 0, sizeof env);
  FillAddOnEnvSlots(&env);
  // The slots from AddOnNextPhase to SetControlReference, pointer-sized and in order.
  const size_t first = offsetof(AddOnEnvRec, AddOnNextPhase);
  const size_t last = offsetof(AddOnEnvRec, SetControlReference);
  ASSERT_EQ((last - first) % sizeof(void*), 0u);
  const std::set<size_t> unserved = {
      offsetof(AddOnEnvRec, AddOnLogLine),      offsetof(AddOnEnvRec, NewBlock),
      offsetof(AddOnEnvRec, DisposeBlock),      offsetof(AddOnEnvRec, ScanFileRefLines),
      offsetof(AddOnEnvRec, GetFileRefLineLen), offsetof(AddOnEnvRec, LinePlaneInters3D),
      offsetof(AddOnEnvRec, FindMaterialByName), offsetof(AddOnEnvRec, GetMatPaletteIndex),
      offsetof(AddOnEnvRec, MakeViewTransf),    offsetof(AddOnEnvRec, GetFontNameById),
      offsetof(AddOnEnvRec, EvalExprHdl)};
  const auto* bytes = reinterpret_cast<const unsigned char*>(&env);
  for (size_t at = first; at <= last; at += sizeof(void*)) {
    void* slot = nullptr;
    std::memcpy(&slot, bytes + at, sizeof slot);
    if (unserved.count(at) != 0) {
      EXPECT_EQ(slot, nullptr) << "offset " << at << " (the manager sets it, or no function exists)";
    } else {
      EXPECT_NE(slot, nullptr) << "offset " << at;
    }
  }
  // Two slots called as an add-on calls them: the program's texts and a 3D vector function.
  using GetIndStrProc = bool (*)(char*, int16_t, int16_t);
  char text[256] = "";
  ASSERT_TRUE(reinterpret_cast<GetIndStrProc>(env.GetIndStr)(text, 10040, 1));
  EXPECT_STREQ(text, "WALLS");
  using DotProc = double (*)(const Coord3D*, const Coord3D*);
  const Coord3D a{1.0, 2.0, 3.0}, b{4.0, -5.0, 6.0};
  EXPECT_EQ(reinterpret_cast<DotProc>(env.DotCoord3D)(&a, &b), 12.0);
  EXPECT_EQ(reinterpret_cast<void*>(env.GetIndStr), reinterpret_cast<void*>(&GetIndStr));
  EXPECT_EQ(reinterpret_cast<void*>(env.AddOnNextPhase), reinterpret_cast<void*>(&AddOnNextPhase));
}

}  // namespace

}  // namespace addon_env_test
