// The settings library's layer list through the real program: a tool chosen with its toolbox button
// makes the list show the layers' modes for the element type that tool places, and the list the
// library asks for through its slot 16 holds the plan's layers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "library/lib_settings_dlgs.h"
#include "program/program_rig.h"
#include "shell/settings_handover.h"

namespace obj_sel_program_test {

namespace {

using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kSlabTool = 9;
constexpr int16_t kObjectTool = 7;

// The layer list as the settings library asks for it: the number of entries and the first name.
void NoteLayerList() {
  ObjSelRequest r{};
  r.context = 1;
  r.action = 2;
  r.current = 1;
  r.entries = NewHdl(0);
  ZuntCallbacks& slots = ZuntCallbackTable();
  const int32_t served = slots.objSelCallBack != nullptr ? slots.objSelCallBack(&r) : -1;
  Finding("layer list served", served);
  Finding("layer entries", r.count);
  if (r.count > 0) {
    LibPartMenuItem first{};
    std::memcpy(&first, *r.entries, sizeof first);
    Finding("first layer icon", first.icon);
  }
  DisposeHdl(r.entries);
}

// The slab tool, then the object tool, from their buttons; the element type of the layer list after
// each.
void ChooseToolsThenAskForLayers() {
  Finding("type at start", GetObjSelElemType());
  if (!ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("tool", ToolCode());
    Finding("type after slab tool", GetObjSelElemType());
    if (!ClickTool(kObjectTool)) return e2e::QuitByMenu();
    Then([] {
      Finding("type after object tool", GetObjSelElemType());
      NoteLayerList();
      e2e::QuitByMenu();
    });
  });
}

}  // namespace

class ObjSelProgram : public e2e::ProgramTest {};

TEST_F(ObjSelProgram, AToolChosenInTheToolboxSetsTheLayerListsElementType) {
  const e2e::RunResult r = Run(ChooseToolsThenAskForLayers);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kSlabTool) << r.Describe();
  EXPECT_EQ(r.Int("type after slab tool"), ToolToTypeCode(kSlabTool)) << r.Describe();
  EXPECT_EQ(r.Int("type after object tool"), ToolToTypeCode(kObjectTool)) << r.Describe();
  EXPECT_NE(ToolToTypeCode(kSlabTool), ToolToTypeCode(kObjectTool));
  // The library's slot 16 serves the plan's layers with their icons.
  EXPECT_EQ(r.Int("layer list served"), 1) << r.Describe();
  EXPECT_GT(r.Int("layer entries"), 0) << r.Describe();
  EXPECT_EQ(r.Int("first layer icon"), 992) << "a new plan's layers are free";
}

}  // namespace obj_sel_program_test
