// The list sections of the old plans (24, 127 to 129, 249, 333 to 337), with the widened tables
// whose elements name their entries: the input is the run of sections after the header block of a
// Windows plan of version 4100, read by the section loop into an empty floor-plan database (the
// database check and the memo pass included), with the story services installed as in the program.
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

MX_FUZZ_TARGET(old_lists) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  oldplan::Block block;
  block.top = 1;
  const std::string file = oldplan::HeaderBlock(block) + std::string(reinterpret_cast<const char*>(data), size);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/oldlists", file)) return 0;
  tb::Str255 name;
  tb::CopyCStringToPascal("oldlists", name);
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

MX_FUZZ_SEEDS(old_lists) {
  using oldplan::Sect;
  const std::string plan = oldplan::ListsOldPlan();
  out.Add("seed-lists-plan", plan.substr(512));
  const std::string net = oldplan::OldListBody(
      1, {oldplan::OldBlock(std::string(24, '\1')), oldplan::OldBlock(std::string(4, '\2')),
          oldplan::OldBlock(std::string(4, '\3')), oldplan::OldBlock(std::string(8, '\4'))},
      oldplan::OldIndex({{8, 8, 8, 8}}, 4));
  out.Add("seed-every-list", Sect(24, oldplan::OldSquarePoly()) + Sect(127, oldplan::OldTexts({"a~", "b~\r"})) +
                                 Sect(128, oldplan::OldParams6("A7C")) + Sect(129, net) + Sect(336, net) +
                                 Sect(249, oldplan::OldPictList(60)) + Sect(337, oldplan::OldPictList(40)) +
                                 oldplan::StoryEnd() + oldplan::StoryEnd() + oldplan::End());
}
