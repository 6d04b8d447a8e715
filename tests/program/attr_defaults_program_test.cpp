// A first start in a fresh home: the attribute store holds the default sets of the program's own
// resource file (the metric or the imperial one, as the work units say), and every attribute the
// tools' factory settings name exists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attributes/attr_blocks_io.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/solid_fill.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"
#include "shell/app/app_main.h"
#include "shell/app/start_settings.h"

namespace attr_defaults_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

// Takes the kind's 32-bit tag apart from the high byte down, so a tag of 0x50454E32 gives "PEN2".
// The run and the test both build their finding names with it, which keeps the two sides in step.
std::string KindKey(AttrKind kind) {
  const uint32_t tag = AttrKindTag(kind);
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((tag >> shift) & 0xFF);
  return s;
}

// Whether the live block of a kind holds exactly the bytes of the program's resource of that kind.
int64_t SameAsResource(AttrKind kind, bool imperial) {
  // A missing live block gives -1 and a missing resource -2, so a failed run shows which side was
  // absent; 0 means both exist but differ.
  tb::Handle live = GetAttrBlockHdl(kind);
  if (live == nullptr) return -1;
  const int16_t kept = tb::CurResFile();
  // Get1Resource looks in the current resource file only, so the program's file is made current
  // for this one call. The former file is put back before the null check, so the early return
  // leaves it restored too.
  tb::UseResFile(ProgramResFile());
  tb::Handle res = tb::Get1Resource(AttrKindTag(kind), AttrResId(kind, 128, imperial));
  tb::UseResFile(kept);
  if (res == nullptr) return -2;
  const tb::Size size = tb::GetHandleSize(res);
  // The sizes are compared first, as memcmp over the resource's size could otherwise read past the
  // end of a shorter live block.
  return size == tb::GetHandleSize(live) && std::memcmp(*res, *live, static_cast<size_t>(size)) == 0 ? 1 : 0;
}

int64_t Exists(AttrKind kind, int16_t index) { return GetAttrRec(kind, index) != nullptr ? 1 : 0; }
// A fill-or-composite field: a fill index, or minus a composite index.
int64_t FillOrCompExists(int16_t v) { return v < 0 ? Exists(kAttrComposite, static_cast<int16_t>(-v)) : Exists(kAttrFill, v); }

void LookAtTheDefaults() {
  Then([] {
    const bool imperial = ImperialWorkUnits();
    Finding("imperial", imperial ? 1 : 0);
    // Kinds count from 1, so the last one is included.
    for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
      int16_t count = 0;
      // A failed count is recorded as -1, which the test's check for more than 0 rejects.
      Finding("count " + KindKey(k), GetAttrCount(k, &count) == 0 ? count : -1);
      Finding("same " + KindKey(k), SameAsResource(k, imperial));
    }
    char name[32] = {};
    GetAttrName(kAttrLayer, 1, name);
    Finding("layer 1", name);
    GetAttrName(kAttrPen, 1, name);
    Finding("pen 1", name);
    const char* fill = GetAttrRec(kAttrFill, 1);
    int32_t length = 0;
    // The record's first four bytes hold its length, which the solid fill check needs along with
    // the record.
    if (fill != nullptr) std::memcpy(&length, fill, sizeof length);
    Finding("fill 1 solid", fill != nullptr && IsSolidFillRec(fill, length) ? 1 : 0);

    // The attributes the tools' factory settings name.
    const ToolDefaultsRec& d = ToolDefaults();
    Finding("slab layer", Exists(kAttrLayer, d.ceil.layer));
    Finding("slab pen", Exists(kAttrPen, d.ceil.pen));
    Finding("slab fill", Exists(kAttrFill, d.ceil.fillOrComp));
    Finding("wall layer", Exists(kAttrLayer, d.wall.layer));
    // The product is 1 only when both pens exist.
    Finding("wall pens", Exists(kAttrPen, d.wall.pen) * Exists(kAttrPen, d.wall.fillPen));
    Finding("wall fill", Exists(kAttrFill, d.wall.fill));
    Finding("column fill", Exists(kAttrFill, d.colu.coreFill));
    Finding("arc line type", Exists(kAttrLineType, d.arc.lineType));
    // The sign picks the table: 3 looks up fill 3, -3 looks up composite 3, and 0 goes to the
    // fills.
    Finding("wall fill or composite", FillOrCompExists(ToolDefaults().wall.fill));
    Finding("slab fill or composite", FillOrCompExists(ToolDefaults().ceil.fillOrComp));
    Finding("composite 1", Exists(kAttrComposite, 1));
    e2e::QuitByMenu();
  });
}

class AttrDefaultsProgram : public e2e::ProgramTest {};

TEST_F(AttrDefaultsProgram, AFreshStartHasTheDefaultAttributesOfTheResourceFile) {
  const e2e::RunResult r = Run(LookAtTheDefaults);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  // This is the first finding recorded, so without it the look at the defaults never ran and the
  // checks below would have nothing to read.
  ASSERT_TRUE(r.Has("imperial")) << r.Describe();
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    EXPECT_EQ(r.Int("same " + KindKey(k)), 1) << KindKey(k) << "\n" << r.Describe();
    EXPECT_GT(r.Int("count " + KindKey(k)), 0) << KindKey(k) << "\n" << r.Describe();
  }
  EXPECT_EQ(r.Int("count PEN2"), 99);
  EXPECT_EQ(r.Get("layer 1"), "Base Layer");
  // The expected name follows the units the run itself reported, so the test holds under either
  // default set.
  EXPECT_EQ(r.Get("pen 1"), r.Int("imperial") == 1 ? "Black 0.005 in" : "Black 0.13 mm");
  EXPECT_EQ(r.Int("fill 1 solid"), 1);
  // These names must match the ones given to Finding letter for letter.
  for (const char* key : {"slab layer", "slab pen", "slab fill", "wall layer", "wall pens", "wall fill", "column fill",
                          "arc line type", "wall fill or composite", "slab fill or composite", "composite 1"}) {
    EXPECT_EQ(r.Int(key), 1) << key << "\n" << r.Describe();
  }
}

}  // namespace

}  // namespace attr_defaults_program_test
