/*
 * Reads a second plan, from a file or the clipboard, through the same section reader that opens
 * plans. ReadHouse2 first sets aside the stream state, the library part list and the id counters,
 * then opens the source, checks its header and reads the sections. Each return after that setup
 * goes through one closing step that puts the state back. The open file and the clipboard block
 * are held in two statics, which CloseReadStream releases.
 */
#include "planfile/merge_read.h"

#include "base/memory_blocks.h"
#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/file_layer.h"
#include "database/element_tables.h"
#include "database/plan_stream.h"
#include "database/record_store.h"
#include "planfile/plan_header.h"
#include "planfile/plan_open.h"
#include "planfile/plan_sections.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/scrap.h"

namespace {

tb::Handle gMemBlock = nullptr;
int16_t gFileRef = 0;

// The first character lands in the highest byte, so "PLAN" gives 0x504C414E. The unsigned casts
// keep characters above 127 from spreading their sign bit.
constexpr tb::OSType Tag4(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

}  // namespace

void CloseReadStream() {
  // Memory reading ends before its block is disposed of below. Both statics are zeroed after
  // release, so a second call frees nothing twice.
  if (MemReading()) EndPlanMemRead();
  if (gFileRef != 0) tb::FSClose(gFileRef);
  gFileRef = 0;
  if (gMemBlock != nullptr) tb::DisposeHandle(gMemBlock);
  gMemBlock = nullptr;
  SetPlanRefNum(0);
  SetSwapOnRead(false);
}

void StampMergedRecords() {
  const CoreHooks& hooks = GetCoreHooks();
  // Without the hook the records get owner 0.
  const int16_t member = hooks.curMemberId != nullptr ? hooks.curMemberId() : 0;
  for (int s = 0; s < kElemTableNum; ++s) {
    const ElemTableInfo& t = GetElemTableInfoAt(s);
    tb::Handle h = ElemHdls()[s];
    const int32_t count = ElemCounts()[t.countWord];
    if (h == nullptr || *h == nullptr || count <= 0) continue;
    // The count is held to what the block can contain: a count of 10 over room for 8 records
    // stamps 8.
    const int64_t n = std::min<int64_t>(count, GetHdlSize(h) / t.recSize);
    for (int64_t i = 0; i < n; ++i) {
      ElemHead* r = reinterpret_cast<ElemHead*>(*h + i * t.recSize);
      r->ownerId = member;
      r->lock = 0;
    }
  }
  // The owner and lock fields have just changed, so the check sums are made anew.
  UpdAllCheckSums(false);
}

int16_t ReadHouse2(const unsigned char* name, int16_t dirRef, bool readSectWins, int16_t* headerWord,
                   uint8_t* attrsRead) {
  (void)readSectWins;
  const bool clipboard = name == nullptr || name[0] == 0;
  // The shared project reads its own plan file (folder reference 10, kind 'M') with its settings,
  // and the records keep their owners; every other read is a merge.
  const CoreHooks& hooks = GetCoreHooks();
  const bool shared = !clipboard && dirRef == kProjectDirRef && hooks.shareMode != nullptr && hooks.shareMode() == 'M';
  const bool mergeMode = !shared;
  if (attrsRead != nullptr) *attrsRead = 0;
  const PlanStreamState stream = SavePlanStream();
  ResetPlanStream();
  // The plan's library part list stays the plan's: the second plan's list is read beside it and dropped.
  tb::Handle partNames = nullptr, partIndex = nullptr;
  GetPlanLibPartList(&partNames, &partIndex);
  SetPlanLibPartList(nullptr, nullptr);
  const int32_t unIds = GetUnIdCounter();
  const int32_t sectIds = GetSectIdCounter();
  auto finish = [&](int16_t result) {
    // Must precede RestorePlanStream, because closing sets the plan reference to 0 and byte
    // swapping off, which would wipe out the restored values.
    CloseReadStream();
    tb::Handle readNames = nullptr, readIndex = nullptr;
    GetPlanLibPartList(&readNames, &readIndex);
    // Only lists that the read itself brought in are disposed of; the plan's own handles are
    // compared first and put back.
    if (readNames != nullptr && readNames != partNames) tb::DisposeHandle(readNames);
    if (readIndex != nullptr && readIndex != partIndex) tb::DisposeHandle(readIndex);
    SetPlanLibPartList(partNames, partIndex);
    // Ids handed out from here on must not repeat the plan's.
    if (GetUnIdCounter() < unIds) SetUnIdCounter(unIds);
    // A counter that stood at 500 before and at 120 after the read goes back to 500; one that
    // reached 800 stays there.
    if (GetSectIdCounter() < sectIds) SetSectIdCounter(sectIds);
    RestorePlanStream(stream);
    PopCursor();
    return result;
  };
  PushCursor(4);
  ClearFreeSlotHints();
  if (clipboard) {
    gMemBlock = tb::NewHandle(0);
    int32_t offset = 0;
    if (gMemBlock == nullptr || tb::GetScrap(gMemBlock, Tag4("PLAN"), &offset) < 0) return finish(kHouse2NoScrap);
    BeginPlanMemRead(gMemBlock);
  } else {
    int16_t vol = 0;
    int32_t dir = 0;
    GetDirRefLoc(dirRef, &vol, &dir);
    if (tb::HOpenDF(vol, dir, name, tb::fsRdPerm, &gFileRef) != tb::noErr) {
      // Cleared so that the closing step does not try to close a file that never opened.
      gFileRef = 0;
      if (shared) return finish(kHouse2NoShared);
      PlanFileHeader none{};
      return finish(CheckPlanVersion(-43, none, false));
    }
    SetPlanRefNum(gFileRef);
  }
  PlanFileHeader h{};
  int32_t fileSize = 0, headerSize = 0;
  const int16_t headerErr = ReadPlanFileHeader(PlanRefNum(), &fileSize, &headerSize, &h, nullptr, nullptr, false);
  const int16_t gate = CheckPlanVersion(headerErr, h, false);
  if (gate != 0) return finish(gate);
  // Written only once the header has passed the check, so after an earlier failure the caller's
  // value is unchanged, unlike attrsRead, which is zeroed at the start.
  if (headerWord != nullptr) *headerWord = h.sourceKind;
  uint8_t failed = 0;
  int16_t nextWin = 0;
  SetErrorFlag(false);
  ReadPlanSections(nullptr, h, 0, &failed, kPlanHeaderSize, mergeMode, false, nullptr, attrsRead, &nextWin);
  // A failed read is not stamped, and a shared project read keeps the owners and locks found in
  // its file.
  if (failed == 0 && mergeMode) StampMergedRecords();
  return finish(failed != 0 ? kHouse2Failed : kHouse2Read);
}
