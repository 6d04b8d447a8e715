// Merging plan data from the clipboard into the open plan, as Paste of a copied plan does: the input
// is the clipboard's plan data, read through the memory stream into a small floor plan. A refused or
// failed merge must leave the plan as it was with nothing to undo; a merge that succeeds must be one
// undo step whose undo gives the plan back exactly and whose redo gives the merged plan again.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "attributes/attr_images.h"
#include "base/handle_utils.h"
#include "database/plan_stream.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "db_image.h"
#include "edit/undo_redo.h"
#include "fuzz_target.h"
#include "planfile/plan_merge.h"
#include "planfile/plan_save.h"
#include "planfile/plan_sections.h"
#include "planfile/plan_services.h"
#include "planfile/settings_sects.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/windows.h"

namespace {

constexpr tb::ResType kPlanScrap = (uint32_t('P') << 24) | (uint32_t('L') << 16) | (uint32_t('A') << 8) | 'N';

void ClearStories() {
  KillHandle(&CurStoryInfo().entries);
  CurStoryInfo() = StoryInfo{};
}

// The plan: its database image and its stories.
std::string PlanState() {
  const StoryInfo& info = CurStoryInfo();
  std::string s = mxfuzz::SaveDbImage(mxfuzz::DbImageHead{});
  s.append(reinterpret_cast<const char*>(&info.first), sizeof info.first);
  s.append(reinterpret_cast<const char*>(&info.last), sizeof info.last);
  s.append(reinterpret_cast<const char*>(&info.current), sizeof info.current);
  if (info.entries != nullptr) s.append(*info.entries, static_cast<size_t>(tb::GetHandleSize(info.entries)));
  return s;
}

// The small plan of one story in a floor plan's database; alerts answered by the headless screen.
bool BeginMergePlan(bool small = true) {
  mxfuzz::BeginPlanDb();
  if (!tb::StartHeadless(128, 96)) return false;
  tb::InitGraf(nullptr);
  tb::InitWindows();
  tb::InitDialogs(nullptr);
  tb::SetWatchdogLimit(2000);
  tb::ClearModalLog();
  ResetPlanStream();
  ResetSettingSects();
  InitPlanStream();
  InstallUndoRedo();
  InstallAttrImageHooks();
  SetDbWinKind(20);
  ClearStories();
  CurStoryInfo().last = 1;
  if (NewHandleClearErr(&CurStoryInfo().entries, 3 * kStoryEntrySize) != 0) return false;
  if (small) mxfuzz::BuildSmallPlan();
  ClearUndoLog();
  return true;
}

void EndMergePlan() {
  ClearUndoLog();
  tb::ZeroScrap();
  ResetSettingSects();
  ResetPlanStream();
  SetErrorFlag(false);
  ClearStories();
  mxfuzz::EndPlanDb();
  tb::ResetDialogManager();
  tb::ResetWindowManager();
  tb::StopHeadless();
  tb::ClearModalLog();
}

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "merge_read: %s\n", what);
  std::abort();
}

}  // namespace

MX_FUZZ_TARGET(merge_read) {
  if (!BeginMergePlan()) Fault("the plan cannot be made");
  tb::ZeroScrap();
  if (tb::PutScrap(static_cast<int32_t>(size), kPlanScrap, data) != 0) Fault("the clipboard cannot take the input");
  const std::string before = PlanState();
  MergePlan(reinterpret_cast<const unsigned char*>(""), 0);
  const std::string after = PlanState();
  if (CurUndoLog().count == 0) {
    if (after != before) Fault("a merge that made no undo step changed the plan");
  } else {
    DoUndoRedo(-1, &CurUndoLog().position);
    if (PlanState() != before) Fault("the undo of a merge does not give the plan back");
    DoUndoRedo(1, &CurUndoLog().position);
    if (PlanState() != after) Fault("the redo of a merge does not give the merged plan");
  }
  EndMergePlan();
  return 0;
}

MX_FUZZ_SEEDS(merge_read) {
  // The small plan and an empty one as the plan writer puts them into memory.
  for (bool small : {true, false}) {
    if (!BeginMergePlan(small)) return;
    tb::Handle block = tb::NewHandle(0);
    if (block != nullptr) {
      BeginPlanMemWrite(block);
      PlanFileHeader h{};
      const bool written = WritePlanFileSections(reinterpret_cast<const unsigned char*>(""), 7, 0, &h) == 0;
      EndPlanMemWrite();
      if (written) out.Add(small ? "seed-small-plan" : "seed-empty-plan", std::string(*block, tb::GetHandleSize(block)));
      tb::DisposeHandle(block);
    }
    EndMergePlan();
  }
}
