/*
 * Makes a plan file out of a headless run of section bytes and reads it back through the program's
 * own plan reader. A generated header block is put in front of the input, the file is written to
 * the scratch folder and opened, and its sections are read into a database from BeginPlanDb. The
 * teardown follows whether or not the header could be read.
 */
#include "old_plan_run.h"

#include <string>

#include "../tests/support/old_plan_builder.h"
#include "M/store/env_record.h"
#include "addons/addon_startup.h"
#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/plan_stream.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "db_image.h"
#include "fuzz_target.h"
#include "planfile/old_settings_sects.h"
#include "planfile/plan_header.h"
#include "planfile/plan_sections.h"
#include "planfile/plan_services.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "settings/default_settings.h"

namespace mxfuzz {

namespace {

// The entries handle is freed first, as the assignment would otherwise lose it.
void ClearStories() {
  KillHandle(&CurStoryInfo().entries);
  CurStoryInfo() = StoryInfo{};
}

void ResetReadState(bool withSettingsState) {
  ResetPlanStream();
  ResetSettingSects();
  if (withSettingsState) {
    ResetEnv3D();
    ResetToolDefaults();
    ClearFontRemap();
  }
}

}  // namespace

void ReadOldPlanSections(const uint8_t* data, size_t size, const char* fileName, bool withSettingsState) {
  int16_t vol = 0;
  int32_t dir = 0;
  ScratchFolder(&vol, &dir);
  oldplan::Block block;
  block.top = 1;
  const std::string file = oldplan::HeaderBlock(block) + std::string(reinterpret_cast<const char*>(data), size);
  if (!WriteHostFile(ScratchDir() + "/" + fileName, file)) return;
  tb::Str255 name;
  tb::CopyCStringToPascal(fileName, name);
  int16_t ref = 0;
  // Both early returns come before BeginPlanDb, so there is no database to take down yet.
  if (tb::HOpenDF(vol, dir, name, tb::fsRdPerm, &ref) != tb::noErr) return;
  const UndoDbProcs undo = GetUndoDbProcs();
  const ElemLinkProcs links = GetElemLinkProcs();
  BeginPlanDb();
  InstallStoryServices();
  ResetReadState(withSettingsState);
  SetUnIdCounter(1);
  SetPlanRefNum(ref);
  PlanFileHeader h{};
  int32_t fileSize = 0, headerSize = 0;
  // A result of 0 means the header was read; otherwise the sections are skipped.
  if (ReadPlanFileHeader(ref, &fileSize, &headerSize, &h, nullptr, nullptr, false) == 0) {
    uint8_t failed = 0;
    int16_t next = 0;
    // Neither failed nor next is looked at: a rejected input is as good a run as an accepted one.
    ReadPlanSections(nullptr, h, 0, &failed, headerSize, false, false, nullptr, nullptr, &next);
  }
  tb::FSClose(ref);
  ResetReadState(withSettingsState);
  UnpackAddOnData(nullptr);
  // Keeps an error raised by this input from showing up in the next.
  SetErrorFlag(false);
  SetUnIdCounter(0);
  ClearStories();
  SetStoryHooks(StoryHooks{});
  SetUndoDbProcs(undo);
  SetElemLinkProcs(links);
  EndPlanDb();
}

}  // namespace mxfuzz
