// A whole plan file of an old version read by the plan reader over a plan that is open: the input
// is the file. When the read fails, the open plan must be as it was; when it succeeds, the plan is
// saved in the current format and must read back with the same live elements.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../tests/support/old_plan_builder.h"
#include "addons/addon_startup.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/stories.h"
#include "db_image.h"
#include "fuzz_target.h"
#include "planfile/plan_read.h"
#include "planfile/plan_save.h"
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

// The entries handle is released before the record is overwritten; the assignment alone would lose
// the only reference to it here.
void ClearStories() {
  KillHandle(&CurStoryInfo().entries);
  CurStoryInfo() = StoryInfo{};
}

// Gives one number per element type, in type code order. Records whose state is not positive are
// skipped, so states 1, 0, 1 count as 2 and the result does not depend on slots left by deleted
// elements.
std::vector<int32_t> LiveCounts() {
  std::vector<int32_t> n;
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    int32_t live = 0;
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) live += GetElemRec(t, i)->state > 0 ? 1 : 0;
    n.push_back(live);
  }
  return n;
}

// Aborting makes the fuzzer keep the input as a failure; the message tells which rule was broken.
[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "old_plan: %s\n", what);
  std::abort();
}

}  // namespace

MX_FUZZ_TARGET(old_plan) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/old", data, size)) return 0;
  mxfuzz::BeginPlanDb();
  // These stores outlive a run, so they are reset before the small plan is built; otherwise the
  // result would depend on the input before.
  ResetPlanStream();
  ResetSettingSects();
  ResetEnv3D();
  ResetToolDefaults();
  ClearFontRemap();
  ClearStories();
  mxfuzz::BuildSmallPlan();
  // The image is taken after the small plan is complete and before the read, so any difference
  // after a failed read comes from the reader.
  const std::string before = mxfuzz::SaveDbImage(mxfuzz::DbImageHead{});
  tb::Str255 name;
  tb::CopyCStringToPascal("old", name);
  if (ReadPlanFile(vol, dir, name, nullptr) != 0) {
    if (mxfuzz::SaveDbImage(mxfuzz::DbImageHead{}) != before) Fault("a failed read changed the open plan");
  } else {
    // Counted now, because reading the saved file below replaces the open plan.
    const std::vector<int32_t> live = LiveCounts();
    tb::Str255 saved;
    tb::CopyCStringToPascal("saved", saved);
    // A file left by an earlier input would make HCreate fail. The result is ignored since there
    // may be none.
    tb::HDelete(vol, dir, saved);
    int16_t ref = 0;
    if (tb::HCreate(vol, dir, saved, 0, 0) != tb::noErr || tb::HOpenDF(vol, dir, saved, tb::fsRdWrPerm, &ref) != 0) {
      Fault("no file to save into");
    }
    // The writer is not given the file reference, so it has to be set on the plan stream before
    // the call.
    SetPlanRefNum(ref);
    PlanFileHeader h{};
    const int16_t err = WritePlanFileSections(saved, 7, 0, &h);
    // The stream lets go of the reference before the file is closed, and the error is examined
    // only afterwards, so the file is closed on failure too.
    SetPlanRefNum(0);
    tb::FSClose(ref);
    if (err != 0) Fault("a plan that was read cannot be saved");
    if (ReadPlanFile(vol, dir, saved, nullptr) != 0) Fault("the saved plan does not read");
    if (LiveCounts() != live) Fault("the saved plan reads with other elements");
  }
  ResetPlanStream();
  ResetSettingSects();
  ResetEnv3D();
  ResetToolDefaults();
  ClearFontRemap();
  UnpackAddOnData(nullptr);
  SetErrorFlag(false);
  ClearStories();
  mxfuzz::EndPlanDb();
  return 0;
}

MX_FUZZ_SEEDS(old_plan) {
  // Seeds are whole files, header included, because the target adds no header of its own.
  out.Add("seed-small-4100", oldplan::SmallOldPlan(false));
  out.Add("seed-small-500", oldplan::SmallOldPlan(true));
  out.Add("seed-stories-cameras-4100", oldplan::StoryCameraOldPlan());
  out.Add("seed-widened-4400", oldplan::WideOldPlan());
  out.Add("seed-lists-4400", oldplan::ListsOldPlan());
  out.Add("seed-settings-4400", oldplan::SettingsOldPlan());
  out.Add("seed-fonts-attrs-4400", oldplan::FontsAttrsOldPlan());
}
