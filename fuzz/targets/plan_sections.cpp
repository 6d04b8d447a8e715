// A whole plan file read through the plan reader: the input is the file (its 256-byte header on),
// written into a scratch file; its header is read with the blocks it points to, then its sections
// into an empty floor-plan database, as this or the other byte order says.
#include <cstring>
#include <string>

#include "addons/addon_startup.h"
#include "base/handle_utils.h"
#include "database/stories.h"
#include "db_image.h"
#include "fuzz_target.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_save.h"
#include "planfile/plan_sections.h"
#include "database/plan_stream.h"
#include "planfile/settings_sects.h"
#include "planfile/view_keyframes.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"

namespace {

void ClearStories() {
  KillHandle(&CurStoryInfo().entries);
  CurStoryInfo() = StoryInfo{};
}

}  // namespace

MX_FUZZ_TARGET(plan_sections) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/plan", data, size)) return 0;
  tb::Str255 name;
  tb::CopyCStringToPascal("plan", name);
  int16_t ref = 0;
  if (tb::HOpenDF(vol, dir, name, tb::fsRdPerm, &ref) != tb::noErr) return 0;
  mxfuzz::BeginPlanDb();
  ResetPlanStream();
  ResetSettingSects();
  SetPlanRefNum(ref);
  PlanFileHeader h{};
  int32_t fileSize = 0, headerSize = 0;
  tb::Handle folders = nullptr;
  uint8_t libInfo[kLibInfoSize];
  if (ReadPlanFileHeader(ref, &fileSize, &headerSize, &h, &folders, libInfo, false) == 0) {
    uint8_t failed = 0;
    int16_t next = 0;
    ReadPlanSections(nullptr, h, 0, &failed, kPlanHeaderSize, false, false, nullptr, nullptr, &next);
    // The view keyframe list the plan brought: its path counted and walked at a few frames.
    const int32_t frames = CountKeyFrames(false);
    ViewKeyframe view{};
    int32_t remaining = 0;
    for (int32_t n : {1, 2, frames / 2, frames - 1, frames, frames + 1}) GetKeyFrameView(n, false, &view, &remaining);
    GetKeyFrameView(CountKeyFrames(true), true, &view, &remaining);
  }
  if (folders != nullptr) tb::DisposeHandle(folders);
  tb::FSClose(ref);
  ResetPlanStream();
  ResetSettingSects();
  UnpackAddOnData(nullptr);
  SetErrorFlag(false);
  ClearStories();
  mxfuzz::EndPlanDb();
  return 0;
}

MX_FUZZ_SEEDS(plan_sections) {
  // The small plan of the database image as the plan writer writes it, and an empty plan.
  for (bool small : {true, false}) {
    mxfuzz::BeginPlanDb();
    ResetPlanStream();
    ResetSettingSects();
    if (small) mxfuzz::BuildSmallPlan();
    ClearStories();
    NewHandleClearErr(&CurStoryInfo().entries, 2 * kStoryEntrySize);
    int16_t vol = 0;
    int32_t dir = 0;
    mxfuzz::ScratchFolder(&vol, &dir);
    tb::Str255 name;
    tb::CopyCStringToPascal("seed", name);
    tb::HDelete(vol, dir, name);
    int16_t ref = 0;
    if (tb::HCreate(vol, dir, name, 0, 0) == tb::noErr && tb::HOpenDF(vol, dir, name, tb::fsRdWrPerm, &ref) == tb::noErr) {
      SetPlanRefNum(ref);
      WritePlanFileSections(name, 7, 0, nullptr);
      tb::FSClose(ref);
      out.Add(small ? "seed-small-plan" : "seed-empty-plan", mxfuzz::ReadHostFile(mxfuzz::ScratchDir() + "/seed"));
    }
    ResetPlanStream();
    ResetSettingSects();
    UnpackAddOnData(nullptr);
    ClearStories();
    mxfuzz::EndPlanDb();
  }
}
