// Opening a plan file as the user does, over a plan that is open: the input is the whole file. A
// small plan titled "Open" is in the plan window when OpenPlanFile reads the input. When the open
// is refused or fails, the open plan must be as it was (its tables, record heap, stories and title).
// When it opens, the plan is saved, opened again, saved and opened again: each open must succeed and
// give the plan that was open before it was saved.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addons/addon_startup.h"
#include "base/file_layer.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/stories.h"
#include "db_image.h"
#include "fuzz_target.h"
#include "planfile/plan_open.h"
#include "planfile/plan_save.h"
#include "planfile/plan_sections.h"
#include "planfile/plan_services.h"
#include "database/plan_stream.h"
#include "planfile/settings_sects.h"
#include "plandraw/disp_list.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "windows/doc_titles.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"

namespace {

// The folder reference the plans are opened from (the documents folder).
constexpr int16_t kDocFolder = 7;
constexpr int16_t kPlanKind = 7;

struct Plan {
  tb::WindowPtr window = nullptr;
  int16_t vol = 0;
  int32_t dir = 0;
};

void ClearStories() {
  KillHandle(&CurStoryInfo().entries);
  CurStoryInfo() = StoryInfo{};
}

std::string PName(const char* name) { return std::string(1, static_cast<char>(std::strlen(name))) + name; }
const unsigned char* P(const std::string& pname) { return reinterpret_cast<const unsigned char*>(pname.c_str()); }

std::string Title(tb::WindowPtr window) {
  char fileName[32] = {}, title[32] = {};
  GetWinFileName(window, fileName, title);
  return title;
}

// The number of live elements of each type.
std::vector<int32_t> LiveCounts() {
  std::vector<int32_t> n;
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    const ElemTableInfo& info = GetElemTableInfoAt(slot);
    int32_t live = 0;
    const int32_t count = GetElemCount(info.typeCode, nullptr, false);
    for (int32_t i = 1; i <= count; ++i) live += GetElemRec(info.typeCode, i)->state > 0 ? 1 : 0;
    n.push_back(live);
  }
  return n;
}

// What the user sees of the plan: the database image, the stories and the window's title.
std::string PlanState(const Plan& plan) {
  const StoryInfo& info = CurStoryInfo();
  std::string s = mxfuzz::SaveDbImage(mxfuzz::DbImageHead{});
  s.append(reinterpret_cast<const char*>(&info.first), sizeof info.first);
  s.append(reinterpret_cast<const char*>(&info.last), sizeof info.last);
  s.append(reinterpret_cast<const char*>(&info.current), sizeof info.current);
  if (info.entries != nullptr) s.append(*info.entries, static_cast<size_t>(tb::GetHandleSize(info.entries)));
  return s + '\0' + Title(plan.window);
}

// The plan window over a floor plan of one story titled "Open": the small plan, or an empty one.
bool BeginOpenPlan(Plan* plan, bool small = true) {
  mxfuzz::BeginPlanDb();
  // The headless screen answers every alert and dialog as a cancel (item 2), so that questions
  // asked while reading do not wait.
  if (!tb::StartHeadless(128, 96)) return false;
  tb::InitGraf(nullptr);
  tb::InitWindows();
  tb::InitDialogs(nullptr);
  tb::SetWatchdogLimit(2000);
  tb::ClearModalLog();
  ResetPlanStream();
  ResetSettingSects();
  InitPlanStream();
  ClearStories();
  CurStoryInfo().last = 1;
  if (NewHandleClearErr(&CurStoryInfo().entries, 3 * kStoryEntrySize) != 0) return false;
  plan->window = NewPlanWin();
  if (plan->window == nullptr) return false;
  if (InitFileRefs() != 0) return false;
  mxfuzz::ScratchFolder(&plan->vol, &plan->dir);
  SetDirRefLoc(kDocFolder, plan->vol, plan->dir);
  if (small) mxfuzz::BuildSmallPlan();
  SetWinDocTitle(plan->window, "Open.mvp", "Open");
  return true;
}

void EndOpenPlan(Plan* plan) {
  UnmarkInUse();
  // The display lists the plan's drawing recorded belong to the window made here, which is only
  // taken out of the window list: they go with it.
  DisposeDispLists();
  if (plan->window != nullptr) RemoveFromWinList(plan->window);
  plan->window = nullptr;
  DisposeFileRefs();
  ResetSettingSects();
  ResetPlanStream();
  UnpackAddOnData(nullptr);
  SetErrorFlag(false);
  ClearStories();
  mxfuzz::EndPlanDb();
  tb::ResetDialogManager();
  tb::ResetWindowManager();
  tb::StopHeadless();
  tb::ClearModalLog();
}

int16_t Open(const char* name) {
  const std::string p = PName(name);
  return OpenPlanFile(false, P(p), kDocFolder);
}

bool Save(const Plan& plan, const char* name) {
  const std::string p = PName(name);
  const bool saved = SavePlanFileIn(plan.window, plan.vol, plan.dir, P(p), kPlanKind, true);
  // The file is not left marked as in use, so that it opens as a file of nobody's.
  UnmarkInUse();
  ClearInUseMark(plan.vol, plan.dir, P(p));
  return saved;
}

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "plan_open: %s\n", what);
  std::abort();
}

}  // namespace

MX_FUZZ_TARGET(plan_open) {
  Plan plan;
  if (!BeginOpenPlan(&plan)) Fault("the open plan cannot be made");
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/input.mvp", data, size)) Fault("the input cannot be written");
  const std::string before = PlanState(plan);

  if (Open("input.mvp") != kPlanOpened) {
    if (PlanState(plan) != before) Fault("a failed open changed the open plan");
    EndOpenPlan(&plan);
    return 0;
  }
  // Saving drops deleted records and renumbers what is left, so the plan that opened is compared by
  // its live elements; a plan that was saved once must then save and open to the very same plan.
  const std::vector<int32_t> live = LiveCounts();
  if (!Save(plan, "first.mvp")) Fault("a plan that opened cannot be saved");
  if (Open("first.mvp") != kPlanOpened) Fault("a saved plan does not open");
  if (LiveCounts() != live) Fault("a saved plan opens with other elements");
  const std::string once = PlanState(plan);
  if (!Save(plan, "second.mvp")) Fault("a plan that opened cannot be saved again");
  if (Open("second.mvp") != kPlanOpened) Fault("a plan saved again does not open");
  const std::string twice = PlanState(plan);
  // The title is the file's: only the plan itself is compared.
  if (once.substr(0, once.rfind('\0')) != twice.substr(0, twice.rfind('\0'))) Fault("a saved plan opens to another plan");
  EndOpenPlan(&plan);
  return 0;
}

MX_FUZZ_SEEDS(plan_open) {
  // The small plan and an empty one as the plan writer saves them.
  for (bool small : {true, false}) {
    Plan plan;
    if (!BeginOpenPlan(&plan, small)) return;
    if (Save(plan, "seed.mvp")) {
      out.Add(small ? "seed-small-plan" : "seed-empty-plan", mxfuzz::ReadHostFile(mxfuzz::ScratchDir() + "/seed.mvp"));
    }
    EndOpenPlan(&plan);
  }
}
