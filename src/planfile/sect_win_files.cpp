#include "planfile/sect_win_files.h"

#include <cstdio>
#include <vector>

#include "windows/cut_plane_windows.h"
#include "database/db_temp_files.h"
#include "database/compaction.h"
#include "database/element_tables.h"
#include "database/plan_read_state.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "dialogs/alerts.h"
#include "planfile/archive_write.h"
#include "planfile/db_temp_read.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_lib_step.h"
#include "planfile/plan_save.h"
#include "planfile/prev_layout.h"
#include "planfile/plan_sections.h"
#include "database/plan_stream.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "database/window_services.h"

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

int16_t ReadSectTempFile(int16_t id, int16_t nameKind) { return ReadDbTempSections(id, nullptr, nameKind); }

void CollectSectWinParts() {
  tb::Handle ids = PrepSectWindows();
  if (ids == nullptr) return;
  const int32_t n = tb::GetHandleSize(ids) / 2;
  for (int32_t i = 0; i < n; ++i) {
    const int16_t id = reinterpret_cast<int16_t*>(*ids)[i];
    if (id == 0) break;
    if (id < 0) continue;
    BeginSectDb(id);
    if (ReadSectTempFile(id, 0) == 0) CollectArchiveParts(true);
    EndSectDb();
  }
  tb::DisposeHandle(ids);
}

tb::Handle PrepSectWindows() {
  tb::Handle numbers = nullptr, unIds = nullptr;
  if (CollectCutPlanes(&numbers, &unIds, true, 0) != 0) return nullptr;
  if (unIds != nullptr) tb::DisposeHandle(unIds);
  return numbers;
}

int16_t WriteSectWinBlocks(tb::Handle ids, bool stripShare, int32_t* missing, bool prevLayout) {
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
    if (err == 0) err = prevLayout ? WritePrevElemTables() : WriteElemTables(stripShare);
    if (err == 0) err = WriteRecordHeap();
    if (err == 0) err = WriteElemCounts();
    if (err == 0) reinterpret_cast<int16_t*>(*ids)[i] = static_cast<int16_t>(-id);
    EndSectDb();
  }
  return err;
}

namespace {

constexpr int16_t kBlocksLeftOutAlert = 1311;
constexpr int16_t kNoContentsAlert = 694;

// The section windows the plan just read has: the numbers of its live cut planes.
std::vector<int16_t> NamedSectWindows() {
  std::vector<int16_t> named;
  const int32_t n = GetElemCount(kCutPlaneType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    const CutPlane* c = reinterpret_cast<const CutPlane*>(GetElemRec(kCutPlaneType, i));
    if (c != nullptr && c->head.state >= 1 && c->winId >= kFirstSectionKey) named.push_back(c->winId);
  }
  return named;
}

bool Holds(const std::vector<int16_t>& ids, int16_t id) {
  for (int16_t v : ids) {
    if (v == id) return true;
  }
  return false;
}

// Passes over a section window's block without reading it: its sections up to the next block's mark
// (*next its window id) or the end mark (*next 0).
int16_t SkipSectWinBlock(int16_t* next) {
  *next = 0;
  for (;;) {
    int16_t id = 0;
    int32_t length = 0;
    int16_t err = GetSectHead(&id, &length);
    if (err != 0) return err;
    if (id == kSectWinBlock) return length == 2 ? StreamReadShort(PlanRefNum(), next) : -1;
    if (id == kSectOldLinkedViews) {
      if (length > INT32_MAX - 12) return -1;
      length += 12;
    }
    err = StreamSkip(length);
    if (err != 0 || id == kSectEnd) return err;
  }
}

}  // namespace

int16_t ReadSectWinDbs(int16_t firstId, const PlanFileHeader& header, bool archiveExtraction,
                       uint8_t* partsMissing) {
  // Only a block of a section window the plan has is kept (once): any other block would only fill
  // the temporary folder with files nothing opens.
  const std::vector<int16_t> named = NamedSectWindows();
  std::vector<int16_t> kept;
  int32_t leftOut = 0;
  int16_t id = firstId;
  int16_t err = 0;
  while (id != 0 && err == 0) {
    if (id < kFirstSectionKey) return -1;
    if (!Holds(named, id) || Holds(kept, id)) {
      ++leftOut;
      err = SkipSectWinBlock(&id);
      continue;
    }
    kept.push_back(id);
    BeginSectDb(id);
    uint8_t failed = 0;
    int16_t next = 0;
    ReadPlanSections(nullptr, header, id, &failed, -1, false, archiveExtraction, partsMissing, nullptr, &next);
    if (failed != 0) err = LastReadError() != 0 ? LastReadError() : 1;
    if (err == 0 && PlanRecoveryOpen()) {
      // The safety copy of an interrupted run holds deleted records: dropped as for the plan.
      CompactPlanDb(true);
      BindPlanLibParts(0, nullptr);
    }
    if (err == 0) err = WriteDbTempFile(id, true);
    EndSectDb();
    id = next;
  }
  if (err != 0) return err;
  if (leftOut > 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(leftOut));
    DoAlertText(kBlocksLeftOutAlert, kNoteAlertKind, text, nullptr, nullptr, false);
  }
  // Section markers whose window's contents the file lacks: their windows open empty.
  int32_t without = 0;
  std::vector<int16_t> counted;
  for (int16_t n : named) {
    if (!Holds(kept, n) && !Holds(counted, n)) {
      counted.push_back(n);
      ++without;
    }
  }
  if (without > 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(without));
    DoAlertText(kNoContentsAlert, kStopAlertKind, text, nullptr, nullptr, false);
  }
  return 0;
}
