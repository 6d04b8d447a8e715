// The widened element tables of the later old plans (sections 201 to 272): the input is the run of
// sections after the header block of a Windows plan of version 4100, read by the section loop into an
// empty floor-plan database (the database check included), with the story services installed as in
// the program.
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
#include "planfile/old_wide_tables.h"
#include "planfile/plan_header.h"
#include "planfile/plan_sections.h"
#include "database/plan_stream.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"

namespace {

void ClearStories() {
  KillHandle(&CurStoryInfo().entries);
  CurStoryInfo() = StoryInfo{};
}

}  // namespace

MX_FUZZ_TARGET(widened_tables) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  oldplan::Block block;
  block.top = 1;
  const std::string file = oldplan::HeaderBlock(block) + std::string(reinterpret_cast<const char*>(data), size);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/widetabs", file)) return 0;
  tb::Str255 name;
  tb::CopyCStringToPascal("widetabs", name);
  int16_t ref = 0;
  if (tb::HOpenDF(vol, dir, name, tb::fsRdPerm, &ref) != tb::noErr) return 0;
  const UndoDbProcs undo = GetUndoDbProcs();
  const ElemLinkProcs links = GetElemLinkProcs();
  mxfuzz::BeginPlanDb();
  InstallStoryServices();
  ResetPlanStream();
  ResetSettingSects();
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

MX_FUZZ_SEEDS(widened_tables) {
  using oldplan::Sect;
  const std::string plan = oldplan::WideOldPlan();
  out.Add("seed-wide-plan", plan.substr(512));
  // Two records of each table (the ids of the old and the widened layouts do not overlap here).
  std::string every;
  const int16_t ids[] = {203, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216,
                         217, 218, 219, 220, 221, 222, 223, 243, 245, 254, 271, 272};
  for (int16_t id : ids) every += Sect(id, std::string(static_cast<size_t>(2 * OldWideRecSize(id)), '\1'));
  out.Add("seed-every-table", every + oldplan::StoryEnd() + oldplan::StoryEnd() + oldplan::End());
  out.Add("seed-notes-arrows", Sect(215, oldplan::WideNote("12.5~", 0, 0)) + Sect(210, oldplan::WideArrow(0) +
          oldplan::WideArrow(99999)) + oldplan::StoryEnd() + oldplan::StoryEnd() + oldplan::End());
}
