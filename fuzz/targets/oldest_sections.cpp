// The element sections of the oldest plan layout and the old library name list: the input is the
// run of sections after the header block of a Windows plan of version 4100, read by the section loop
// into an empty floor-plan database (the database check included).
#include <string>

#include "../../tests/support/old_plan_builder.h"
#include "addons/addon_startup.h"
#include "base/handle_utils.h"
#include "database/stories.h"
#include "db_image.h"
#include "fuzz_target.h"
#include "planfile/old_plan_header.h"
#include "planfile/plan_header.h"
#include "planfile/plan_sections.h"
#include "database/plan_stream.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"

namespace {

// The handle must go before the assignment, which would otherwise drop the pointer to its memory.
void ClearStories() {
  KillHandle(&CurStoryInfo().entries);
  CurStoryInfo() = StoryInfo{};
}

}  // namespace

MX_FUZZ_TARGET(oldest_sections) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  oldplan::Block block;
  block.libDirId = 2;
  // A fixed valid header goes in front, so the fuzzer's bytes are spent on the sections and not on
  // getting past the header checks.
  const std::string file = oldplan::HeaderBlock(block) + std::string(reinterpret_cast<const char*>(data), size);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/oldest", file)) return 0;
  tb::Str255 name;
  tb::CopyCStringToPascal("oldest", name);
  int16_t ref = 0;
  // The early returns come before BeginPlanDb, so they have no database to end.
  if (tb::HOpenDF(vol, dir, name, tb::fsRdPerm, &ref) != tb::noErr) return 0;
  mxfuzz::BeginPlanDb();
  ResetPlanStream();
  ResetSettingSects();
  SetPlanRefNum(ref);
  PlanFileHeader h{};
  int32_t fileSize = 0, headerSize = 0;
  // The header read also gives headerSize, which the section loop needs to start behind the
  // header.
  if (ReadPlanFileHeader(ref, &fileSize, &headerSize, &h, nullptr, nullptr, false) == 0) {
    uint8_t failed = 0;
    int16_t next = 0;
    // The outcome in failed and next is not examined: a refused input is as good as an accepted
    // one, and only a crash counts.
    ReadPlanSections(nullptr, h, 0, &failed, headerSize, false, false, nullptr, nullptr, &next);
  }
  // From here the cleanup runs whether or not the header was accepted, leaving no state for the
  // next input.
  tb::FSClose(ref);
  ResetPlanStream();
  ResetSettingSects();
  UnpackAddOnData(nullptr);
  SetErrorFlag(false);
  ClearStories();
  mxfuzz::EndPlanDb();
  return 0;
}

MX_FUZZ_SEEDS(oldest_sections) {
  using oldplan::Sect;
  const std::string small = oldplan::SmallOldPlan(false);
  // The builder's header is cut off, since the target puts its own in front.
  out.Add("seed-small-plan", small.substr(oldplan::HeaderBlock(oldplan::Block{}).size()));
  std::string pict(32, '\0');
  // The length 4 sits right behind the 32 zero bytes and matches the "abcd" appended next.
  oldplan::Put32(&pict, 32, 4);
  pict += "abcd";
  std::string names;
  // 9 is the size of the first part below: four zero bytes, the length byte and the four letters
  // of "Door". The 20 matches the zeros after it.
  oldplan::Put32(&names, 0, 9);
  oldplan::Put32(&names, 4, 20);
  names += std::string(4, '\0') + "\4Door" + std::string(20, '\0');
  std::string records;
  for (int16_t id : {63, 135, 136, 137, 39, 113, 142, 53, 54, 100, 115, 145, 140, 114, 131, 141, 146, 56}) {
    // Every section gets the same 188 bytes of value 1, whatever its id.
    records += Sect(id, std::string(static_cast<size_t>(2 * 94), '\1'));
  }
  out.Add("seed-every-type", records + oldplan::StoryEnd() + oldplan::End());
  out.Add("seed-picture-names-notes",
          Sect(55, pict) + Sect(109, names) + Sect(155, std::string(64, 'n')) +
              Sect(204, std::string(84, '\2')) + Sect(139, oldplan::OldNote("12.5~", 40, 0xFCCC)) + oldplan::End());
}
