// The story table, the settings, the 3D environment and the camera sections of the oldest plan
// layout: the input is the run of sections after the header block of a Windows plan of version 4100,
// read by the section loop into an empty floor-plan database (the database check included), with the
// story services installed so that camera sets become current as in the program.
#include <string>

#include "../../tests/support/old_plan_builder.h"
#include "addons/addon_startup.h"
#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "db_image.h"
#include "fuzz_target.h"
#include "planfile/plan_header.h"
#include "planfile/plan_sections.h"
#include "database/plan_stream.h"
#include "M/store/env_record.h"
#include "planfile/plan_services.h"
#include "planfile/settings_sects.h"
#include "settings/default_settings.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"

namespace {

void ClearStories() {
  KillHandle(&CurStoryInfo().entries);
  CurStoryInfo() = StoryInfo{};
}

}  // namespace

MX_FUZZ_TARGET(old_story_cameras) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  oldplan::Block block;
  block.top = 1;
  const std::string file = oldplan::HeaderBlock(block) + std::string(reinterpret_cast<const char*>(data), size);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/oldcams", file)) return 0;
  tb::Str255 name;
  tb::CopyCStringToPascal("oldcams", name);
  int16_t ref = 0;
  if (tb::HOpenDF(vol, dir, name, tb::fsRdPerm, &ref) != tb::noErr) return 0;
  const UndoDbProcs undo = GetUndoDbProcs();
  const ElemLinkProcs links = GetElemLinkProcs();
  mxfuzz::BeginPlanDb();
  InstallStoryServices();
  ResetPlanStream();
  ResetSettingSects();
  ResetEnv3D();
  ResetToolDefaults();
  ClearFontRemap();
  SetUnIdCounter(1);
  SetPlanRefNum(ref);
  PlanFileHeader h{};
  int32_t fileSize = 0, headerSize = 0;
  if (ReadPlanFileHeader(ref, &fileSize, &headerSize, &h, nullptr, nullptr, false) == 0) {
    uint8_t failed = 0;
    int16_t next = 0;
    ReadPlanSections(nullptr, h, 0, &failed, headerSize, false, false, nullptr, nullptr, &next);
  }
  tb::FSClose(ref);
  ResetPlanStream();
  ResetSettingSects();
  ResetEnv3D();
  ResetToolDefaults();
  ClearFontRemap();
  UnpackAddOnData(nullptr);
  SetErrorFlag(false);
  SetUnIdCounter(0);
  ClearStories();
  SetStoryHooks(StoryHooks{});
  SetUndoDbProcs(undo);
  SetElemLinkProcs(links);
  mxfuzz::EndPlanDb();
  return 0;
}

MX_FUZZ_SEEDS(old_story_cameras) {
  using oldplan::Sect;
  const std::string plan = oldplan::StoryCameraOldPlan();
  oldplan::Block block;
  block.top = 1;
  out.Add("seed-story-camera-plan", plan.substr(oldplan::HeaderBlock(block).size()));
  out.Add("seed-settings-environment",
          Sect(102, oldplan::Old102(250, 30)) + Sect(103, oldplan::Old103(8, 45.0f)) +
              Sect(148, oldplan::Old148(1, 5)) + Sect(60, std::string(512, '\3')) + oldplan::StoryEnd() +
              oldplan::StoryEnd() + oldplan::End());
  out.Add("seed-environment-record",
          Sect(60, oldplan::Env46Record("4.00", 10, 3)) + Sect(60, oldplan::Env46Record("4.03", 2, 5)) +
              oldplan::StoryEnd() + oldplan::End());
  out.Add("seed-views-then-cameras",
          Sect(110, oldplan::OldCamSet(oldplan::OldView("V", 3, 1, 2, 270) + oldplan::OldView("W", 15, 0, 0, 0), "S")) +
              Sect(28, oldplan::OldCamera("", {0, 0, 1}) + oldplan::OldCamera("", {1, 0, 1})) +
              Sect(59, oldplan::OldStoryEntry(0, "A") + oldplan::OldStoryEntry(3, "B") + oldplan::OldStoryEntry(6, "")) +
              oldplan::StoryEnd() + oldplan::StoryEnd() + oldplan::End());
}
