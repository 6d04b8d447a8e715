#include "planfile/sect_win_files.h"

#include <vector>

#include "database/cut_plane_windows.h"
#include "database/db_temp_files.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_save.h"
#include "planfile/plan_sections.h"
#include "planfile/plan_stream.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "windows/window_services.h"

namespace {

// The view history (section 313) belongs to the window whose database is current: the floor plan's
// is kept aside while a section database is.
std::vector<uint8_t> gPlanViewHistory;

}  // namespace

void BeginSectDb(int16_t id) {
  gPlanViewHistory.assign(static_cast<size_t>(SettingSectSize(kSectViewHistory)), 0);
  GetSettingSect(kSectViewHistory, gPlanViewHistory.data());
  SavePlanDbGlobals();
  NewPlanDb(nullptr, kSectionWinKind, id);
}

void EndSectDb() {
  DisposePlanDb(kSectionWinKind);
  LoadPlanDbGlobals();
  if (!gPlanViewHistory.empty()) PutSettingSect(kSectViewHistory, gPlanViewHistory.data());
}

int16_t ReadSectTempFile(int16_t id, int16_t nameKind) {
  unsigned char name[64] = {};
  GetStoryTempName(name, id, nameKind);
  int16_t ref = 0;
  int16_t err = OpenDbTempFile(name, false, &ref);
  if (err != 0) return err;
  const PlanStreamState stream = SavePlanStream();
  ResetPlanStream();
  SetPlanRefNum(ref);
  PlanFileHeader h{};
  err = ReadPlanFileHeader(ref, nullptr, nullptr, &h, nullptr, nullptr, false);
  if (err == 0 && h.fileType != kFileTypeSectTemp) err = -1;
  if (err == 0) {
    uint8_t failed = 0;
    ReadPlanSections(nullptr, h, id, &failed, kPlanHeaderSize, false, false, nullptr, nullptr, nullptr);
    if (failed != 0) err = LastReadError() != 0 ? LastReadError() : 1;
  }
  tb::FSClose(ref);
  RestorePlanStream(stream);
  return err;
}

tb::Handle PrepSectWindows() {
  tb::Handle numbers = nullptr, unIds = nullptr;
  if (CollectCutPlanes(&numbers, &unIds, true, 0) != 0) return nullptr;
  if (unIds != nullptr) tb::DisposeHandle(unIds);
  return numbers;
}

int16_t WriteSectWinBlocks(tb::Handle ids, bool stripShare, int32_t* missing) {
  if (missing != nullptr) *missing = 0;
  if (ids == nullptr) return 0;
  const int32_t n = tb::GetHandleSize(ids) / 2;
  int16_t err = 0;
  for (int32_t i = 0; i < n && err == 0; ++i) {
    const int16_t id = reinterpret_cast<int16_t*>(*ids)[i];
    if (id == 0) break;
    if (id < 0) continue;
    BeginSectDb(id);
    if (ReadSectTempFile(id, 0) != 0) {
      EndSectDb();
      if (missing != nullptr) ++*missing;
      continue;
    }
    if (CheckDbBeforeSave() == 3) err = 3;
    if (err == 0) err = PutSectHead(kSectWinBlock, 2);
    if (err == 0) {
      int32_t two = 2;
      err = StreamWrite(PlanRefNum(), &two, &id);
    }
    if (err == 0) err = WriteSectWinRecord();
    if (err == 0) err = WriteSettingSects(true);
    if (err == 0) err = WriteElemTables(stripShare);
    if (err == 0) err = WriteRecordHeap();
    if (err == 0) err = WriteElemCounts();
    if (err == 0) reinterpret_cast<int16_t*>(*ids)[i] = static_cast<int16_t>(-id);
    EndSectDb();
  }
  return err;
}

int16_t ReadSectWinBlocks(int16_t firstId, const PlanFileHeader& header) {
  int16_t id = firstId;
  int16_t err = 0;
  while (id != 0 && err == 0) {
    if (id < kFirstSectionKey) return -1;
    BeginSectDb(id);
    uint8_t failed = 0;
    int16_t next = 0;
    ReadPlanSections(nullptr, header, id, &failed, -1, false, false, nullptr, nullptr, &next);
    if (failed != 0) err = LastReadError() != 0 ? LastReadError() : 1;
    if (err == 0) err = WriteDbTempFile(id, true);
    EndSectDb();
    id = next;
  }
  return err;
}
