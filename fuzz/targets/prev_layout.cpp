// The element sections of the previous version (400 to 457) and its view sections (321, 322, 325,
// 330): the input is the run of sections after a header of version 5000 in this machine's byte order
// (the first input byte, when odd, turns the header and so the whole run to the other byte order),
// read by the section loop into an empty floor-plan database, the database check included.
#include <string>

#include "../../tests/support/old_plan_builder.h"
#include "addons/addon_startup.h"
#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/plan_stream.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "db_image.h"
#include "fuzz_target.h"
#include "planfile/plan_header.h"
#include "planfile/plan_sections.h"
#include "planfile/prev_layout.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"

namespace {

void ClearStories() {
  KillHandle(&CurStoryInfo().entries);
  CurStoryInfo() = StoryInfo{};
}

std::string PrevHeader(bool other) {
  PlanFileHeader h{};
  h.byteOrder = other ? kByteOrderMac : kByteOrderWindows;
  h.headerRev = kPrevPlanHeaderRev;
  h.version = kPrevPlanFileVersion;
  h.fileType = 0;
  if (other) SwapPlanHeader(&h, false);
  return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

}  // namespace

MX_FUZZ_TARGET(prev_layout) {
  if (size < 1) return 0;
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  const bool other = (data[0] & 1) != 0;
  const std::string file = PrevHeader(other) + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/prevplan", file)) return 0;
  tb::Str255 name;
  tb::CopyCStringToPascal("prevplan", name);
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
  // Records with bad check words go on to the database check, as the user's answer would let them.
  SetBadCheckSumsProc([](int32_t, int32_t) { return true; });
  PlanFileHeader h{};
  int32_t fileSize = 0, headerSize = 0;
  if (ReadPlanFileHeader(ref, &fileSize, &headerSize, &h, nullptr, nullptr, false) == 0) {
    uint8_t failed = 0;
    int16_t next = 0;
    ReadPlanSections(nullptr, h, 0, &failed, headerSize, false, false, nullptr, nullptr, &next);
  }
  tb::FSClose(ref);
  SetBadCheckSumsProc(nullptr);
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

MX_FUZZ_SEEDS(prev_layout) {
  using oldplan::Sect;
  // Two live records of each table, made into their previous layout by the plan writer's own
  // routines; one seed per family of shared layouts and one with every table.
  auto section = [](const PrevElemSect& s) {
    tb::Handle table = tb::NewHandleClear(2 * s.newSize);
    tb::Handle out = tb::NewHandleClear(2 * s.oldSize);
    std::string bytes;
    if (table != nullptr && out != nullptr) {
      for (int i = 0; i < 2; ++i) {
        char* rec = *table + i * s.newSize;
        rec[0] = 1;
        const tb::OSType tag = GetElemTag(s.type);
        std::memcpy(rec + 8, &tag, 4);
        const int32_t index = i + 1;
        std::memcpy(rec + 16, &index, 4);
      }
      s.make(out, table, 2);
      UpdRangeCheckSums(out, s.oldSize, 0, 2 * s.oldSize);
      bytes = Sect(s.id, std::string(*out, static_cast<size_t>(2 * s.oldSize)));
    }
    if (table != nullptr) tb::DisposeHandle(table);
    if (out != nullptr) tb::DisposeHandle(out);
    return bytes;
  };
  std::string every;
  for (int i = 0; i < kPrevElemSectCount; ++i) {
    const PrevElemSect& s = PrevElemSects()[i];
    const std::string one = section(s);
    every += one;
    if (s.id == 402 || s.id == 404 || s.id == 406 || s.id == 446 || s.id == 449 || s.id == 450 || s.id == 427) {
      out.Add("seed-" + std::to_string(s.id), std::string(1, '\0') + one + oldplan::End());
    }
  }
  out.Add("seed-every-table", std::string(1, '\0') + every + oldplan::End());
  std::string views = Sect(321, std::string(88, '\1')) + Sect(322, std::string(176, '\2')) +
                      Sect(325, std::string(60, '\3') + "cm" + std::string(18, '\0')) + Sect(330, std::string(328, '\0'));
  out.Add("seed-views", std::string(1, '\0') + views + oldplan::End());
}
