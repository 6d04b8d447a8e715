#include "planfile/plan_sections.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/byte_order_heap.h"
#include "base/cursors.h"
#include "dialogs/error_alerts.h"
#include "database/db_check.h"
#include "dialogs/alerts.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/plan_db.h"
#include "planfile/archive_extract.h"
#include "planfile/old_elem_sects.h"
#include "planfile/old_list_sects.h"
#include "planfile/old_plan_header.h"
#include "planfile/old_ref_passes.h"
#include "planfile/old_settings_sects.h"
#include "planfile/old_story_cameras.h"
#include "planfile/old_wide_tables.h"
#include "planfile/plan_format.h"
#include "planfile/preview_sections.h"
#include "database/plan_read_state.h"
#include "planfile/plan_services.h"
#include "planfile/portable_picts.h"
#include "planfile/prev_layout.h"
#include "database/plan_stream.h"
#include "planfile/section_readers.h"
#include "planfile/settings_sects.h"
#include "planfile/view_sections.h"
#include "platform/toolbox/files.h"
#include "windows/progress_win.h"

namespace {

constexpr int16_t kReadErrList = 709;
constexpr int16_t kReadErrItem = 11;
constexpr int16_t kSilentStop = 1956;
constexpr int16_t kBadCheckSumsAlert = 1309;

bool gErrorFlag = false;
// Whether the story block being read is an old file's first (its references stand as they are).
bool gFirstStoryBlock = true;
BadCheckSumsProc gBadCheckSumsProc = nullptr;
int16_t gLastReadError = 0;
char gReadFileName[64] = "";  // the file the read errors are about

// Ids stepped over by a read for a merge (the settings of the plan being read are not taken).
bool SkippedForMerge(int16_t id) {
  static const int16_t ranges[][2] = {
      {60, 60},   {95, 95},   {102, 104}, {106, 107}, {111, 111}, {143, 143}, {148, 148}, {200, 200},
      {232, 232}, {240, 240}, {251, 253}, {255, 259}, {263, 263}, {266, 268}, {270, 270}, {275, 288},
      {291, 292}, {294, 296}, {298, 298}, {300, 301}, {310, 327}, {329, 332}, {372, 373}, {451, 452},
      {456, 456}, {458, 460}, {462, 470}, {473, 476}, {515, 515}, {518, 518},
  };
  for (const auto& r : ranges) {
    if (id >= r[0] && id <= r[1]) return true;
  }
  return false;
}

constexpr int16_t kSectOldStoryEnd = 0;
constexpr int16_t kSectOldLibNames = 109;
// Files below this version keep their memo data in lists of their own.
constexpr int32_t kOldMemoListsBelow = 4562;
// Files up to this version carry record heads of an older form.
constexpr int32_t kOldHeadsUpTo = 4900;

// Runs the reader of an old section and then stands at the section's end, whatever it consumed:
// an old reader never decides where the next section starts.
template <typename Reader>
int16_t ReadOldSect(int32_t length, Reader reader) {
  int32_t start = 0;
  int16_t err = StreamGetPos(PlanRefNum(), &start);
  if (err != 0) return err;
  err = reader();
  if (err != 0) return err;
  return StreamSetPos(PlanRefNum(), tb::fsFromStart, start + length);
}

// One section; *stop is set after an end or section-window mark.
int16_t DispatchSection(int16_t id, int32_t length, bool skipSettings, const PlanFileHeader& header,
                        bool archiveExtraction, uint8_t* partsMissing, uint8_t* attrsRead, int16_t* nextWinId,
                        bool* stop) {
  const int16_t headerRev = header.headerRev;
  if (id == kSectWinBlock) {
    *stop = true;
    int16_t winId = 0;
    if (length != 2) return -1;
    const int16_t err = StreamReadShort(PlanRefNum(), &winId);
    if (err == 0 && nextWinId != nullptr) *nextWinId = winId;
    return err;
  }
  if (id == kSectEnd) {
    *stop = true;
    return StreamSkip(length);
  }
  if (id == kSectOldStoryEnd && header.version <= kOldStoryBlocksUpTo) {
    // The end of one story's block of an old file: its references become whole-table ones, and the
    // next block is the next story's.
    if (!PlanRecoveryOpen() && header.fileType != kFileTypePictData) {
      FixOldStoryRefs(header.version, gFirstStoryBlock, OldReadStory());
    }
    gFirstStoryBlock = false;
    SetOldReadStory(static_cast<int16_t>(OldReadStory() + 1));
    return StreamSkip(length);
  }
  if (IsOldElemSect(id)) return ReadOldSect(length, [&] { return ReadOldElemSect(id, length, header.version); });
  if (id == kSectOldLibNames) return ReadOldSect(length, [&] { return ReadOldLibNameList(length); });
  if (header.version >= 0 && header.version <= kOldStoryBlocksUpTo && IsOldSettingSect(id)) {
    return ReadOldSect(length, [&] { return ReadOldSettingSect(id, length); });
  }
  if (header.version >= 0 && header.version <= kOldStoryBlocksUpTo && IsOldAttrSect(id)) {
    return ReadOldSect(length, [&] { return ReadOldAttrSect(id, length, skipSettings, attrsRead); });
  }
  if (header.version >= 0 && header.version <= kOldStoryBlocksUpTo && IsOldListSect(id)) {
    const bool macFile = header.byteOrder != kByteOrderWindows;
    return ReadOldSect(length, [&] { return ReadOldListSect(id, length, macFile); });
  }
  if (header.version >= 0 && header.version <= kOldStoryBlocksUpTo && IsOldWideSect(id)) {
    return ReadOldSect(length, [&] { return ReadOldWideTable(id, length); });
  }
  if (header.version >= 0 && header.version <= kOldStoryBlocksUpTo && IsOldStoryCamSect(id)) {
    return ReadOldSect(length, [&] { return ReadOldStoryCamSect(id, length, header.version); });
  }
  // Ids between the tables' that name no table (515, the label settings) are read further on.
  if (FindPlanTableSect(id) != nullptr) return ReadElemTableSect(id, length);
  if ((id >= 433 && id <= 441) || id == 447) return ReadAttrSect(id, length, skipSettings, headerRev, attrsRead);
  // The element tables of the previous version, each in its own record layout.
  if (IsPrevElemSect(id)) return ReadOldBlockSect(id, length);
  if (IsOldViewSect(id)) return ReadOldSect(length, [&] { return ReadOldViewSect(id, length); });
  switch (id) {
    case kSectRecordHeap: return ReadRecordHeap(length);
    case kSectSectWinRecord: return ReadSectWinRecord(length);
    case kSectStoryList: return ReadStoryList(length);
    case kSectLibPartList: return ReadLibPartList(length);
    case kSectPlanText: return ReadPlanText(length);
    case kSectQuickViews: return ReadQuickViews(id, length);
    case kSectViewSets: return ReadViewSets(id, length);
    case kSectLinkedViews:
    case kSectOldLinkedViews: return ReadLinkedViews(id, length);
    case kSectPortablePict: return MemReading() ? StreamSkip(length) : ReadPreviewPict(length);
    case kSectQuickPreviews: return MemReading() ? StreamSkip(length) : ReadQuickPreviews(length);
    case kSectViewHistory: return ReadViewHistory(length);
    case kSectOldUnits: return ReadOldUnits(length);
    case kSectUndoLog: return ReadUndoLog(length);
    case kSectEmbeddedFile:
      // The library files an archive carries are made only when the user chose to use them.
      if (archiveExtraction && !MemReading()) return ExtractArchiveParts(header, partsMissing, length);
      return StreamSkip(length);
    default: break;
  }
  if (IsSettingSect(id)) return ReadSettingSect(id, length, false);
  return StreamSkip(length);
}

}  // namespace

bool ErrorFlag() { return gErrorFlag; }
void SetErrorFlag(bool on) { gErrorFlag = on; }
void SetBadCheckSumsProc(BadCheckSumsProc proc) { gBadCheckSumsProc = proc; }
int16_t LastReadError() { return gLastReadError; }

ReadErrorFileName::ReadErrorFileName(const char* name) {
  std::memcpy(previous_, gReadFileName, sizeof previous_);
  std::snprintf(gReadFileName, sizeof gReadFileName, "%s", name != nullptr ? name : "");
}

ReadErrorFileName::~ReadErrorFileName() { std::memcpy(gReadFileName, previous_, sizeof gReadFileName); }

bool ReportReadError(int16_t error, uint8_t* failed) {
  if (error == 0) return false;
  gLastReadError = error;
  if (error != kSilentStop) ErrorAlertFile(kReadErrList, kReadErrItem, error, gReadFileName);
  gErrorFlag = true;
  if (failed != nullptr) *failed = 1;
  StoryInfo& info = CurStoryInfo();
  info.current = info.first;
  return true;
}

void ReadPlanPrelude(int16_t* layerMax, const PlanFileHeader& header, bool skipSettings, bool windowIdMode) {
  (void)skipSettings;
  if (MemReading() || windowIdMode) return;
  if (layerMax != nullptr) *layerMax = static_cast<int16_t>(header.layerMaxIndex);
  // An old plan's map read from its fork stays; its font entries add to it.
  if (!TakeKeptFontRemap()) ClearFontRemap();
  if (header.fontTablePos <= 0) return;
  int32_t back = 0;
  if (StreamGetPos(PlanRefNum(), &back) != 0) return;
  if (StreamSetPos(PlanRefNum(), tb::fsFromStart, header.fontTablePos) == 0) BuildFontRemap(PlanRefNum());
  StreamSetPos(PlanRefNum(), tb::fsFromStart, back);
}

void ReadPlanSections(tb::WindowPtr planWindow, const PlanFileHeader& header, int16_t windowId, uint8_t* failed,
                      int32_t startPos, bool skipSettings, bool archiveExtraction, uint8_t* partsMissing,
                      uint8_t* attrsRead, int16_t* nextWinId) {
  (void)planWindow;
  gLastReadError = 0;
  uint8_t failedLocal = 0;
  if (failed == nullptr) failed = &failedLocal;
  StoryInfo& info = CurStoryInfo();
  const bool windowIdMode = windowId > 0;
  if (windowIdMode) {
    info.first = info.last = info.current = windowId;
  } else {
    // Story numbers from the file are untrusted: outside the range a story can have, the plan gets
    // the one story 0 and the database check takes it from there. A plan reaches from story 0 up or
    // down; clipboard data hold the copied stories alone (one story above the ground floor, say).
    const bool clipData = header.fileType == kFileTypeClipData;
    const bool sound = (clipData || (header.bottomStory <= 0 && header.topStory >= 0)) &&
                       header.bottomStory >= -32000 && header.topStory <= 32000 &&
                       header.currentStory >= header.bottomStory && header.currentStory <= header.topStory;
    info.first = sound ? static_cast<int16_t>(header.bottomStory) : 0;
    info.last = sound ? static_cast<int16_t>(header.topStory) : 0;
    info.current = sound ? static_cast<int16_t>(header.currentStory) : 0;
  }
  ClearBadCheckSumTables();
  if (nextWinId != nullptr) *nextWinId = 0;
  int16_t layerMax = 0;
  ReadPlanPrelude(&layerMax, header, skipSettings, windowIdMode);
  int16_t err = 0;
  if (startPos >= 0) err = StreamSetPos(PlanRefNum(), tb::fsFromStart, startPos);
  if (ReportReadError(err, failed)) return;
  ElemCounts()[kCeilSlot] = 0;
  // The records of an old file's sections belong to the story whose block is read; the counts
  // before each block are what its references count from.
  SetOldReadStory(info.first);
  gFirstStoryBlock = true;
  DropElemCounts();
  if (header.version < kOldMemoListsBelow) ResetOldMemoBases();
  if (!PlanRecoveryOpen() && header.fileType != kFileTypePictData && header.version >= 0 &&
      header.version <= kOldStoryBlocksUpTo) {
    SnapElemCounts();
  }

  bool stop = false;
  while (err == 0 && !stop && *failed == 0) {
    int16_t id = 0;
    int32_t length = 0;
    err = GetSectHead(&id, &length);
    if (err != 0) break;
    if (id == kSectOldLinkedViews) {
      if (length > INT32_MAX - 12) {
        err = -1;
        break;
      }
      length += 12;
    }
    // A section never reaches past the end of the file.
    int32_t left = 0;
    if (PlanBytesLeft(PlanRefNum(), &left) == 0 && length > left) {
      err = -1;
      break;
    }
    if (skipSettings && SkippedForMerge(id)) {
      err = StreamSkip(length);
      continue;
    }
    err = DispatchSection(id, length, skipSettings, header, archiveExtraction, partsMissing, attrsRead, nextWinId,
                          &stop);
    int32_t pos = 0;
    if (err == 0 && IsProgressRunning() && StreamGetPos(PlanRefNum(), &pos) == 0) StepProgress(pos);
    if (err == 0 && CheckUserBreak()) *failed = 1;
  }
  ReportReadError(err, failed);

  if (SwapOnRead() && *failed == 0) {
    // Texts of the other platform in the characters of this one, by the fonts of their elements;
    // a text block that is not where its element says is left to the database check.
    TranslateWordTexts();
    UpdMemoCheckSums();
  }
  // A section window's database of an old file: its record's mode value becomes 1.
  if (*failed == 0 && header.version >= 0 && header.version <= kOldStoryBlocksUpTo && windowIdMode) {
    CurDbContextValues().value1 = 1;
  }
  if (*failed == 0 && header.version >= 0 && header.version <= kOldStoryBlocksUpTo && !windowIdMode) {
    // Drafting references counted within their record's story become whole-table ones.
    if (!FixOldDraftRefs(info.first, info.last)) {
      gErrorFlag = true;
      *failed = 1;
    }
  }
  if (*failed == 0 && header.version >= 0 && header.version < kOldMemoListsBelow) FixOldMemoRefs();
  DropElemCounts();
  const bool oldLayout = header.version <= kOldHeadsUpTo;
  if (*failed == 0 && oldLayout) {
    // Records converted from older layouts get the heads of the current one (tag, size, index,
    // owner, check word) before their check words are tested.
    StampAllRecords();
  }
  if (*failed == 0 && !windowIdMode && header.version <= kOldStoryBlocksUpTo) {
    // An old file has one block per story: the last story is the last block read.
    const int16_t counter = OldReadStory();
    info.last = counter > info.first ? static_cast<int16_t>(counter - 1) : info.first;
    if (info.current > info.last) info.current = info.last;
  }
  // Plans of every version are checked: the oldest ones too, whose records come from foreign bytes.
  if (*failed == 0) {
    TimeStampOff();
    uint8_t stopCheck = 0;
    int16_t result = 0;
    const int32_t bad = CheckElemCheckSums(&stopCheck, false);
    if (bad > 0 || BadCheckSumTables() > 0) {
      const bool goOn = gBadCheckSumsProc != nullptr ? gBadCheckSumsProc(bad, BadCheckSumTables())
                                                     : CautionAlertId(kBadCheckSumsAlert) != 1;
      if (!goOn) result = kSilentStop;
    }
    if (result == 0) {
      std::vector<int16_t> oldFonts, newFonts;
      GetFontRemap(&oldFonts, &newFonts);
      const auto n = static_cast<int16_t>(oldFonts.size() - 1);
      SetPlanReadSwapped(SwapOnRead() ? 1 : 0);
      result = CheckPlanDb(skipSettings, true, windowIdMode, failed, static_cast<int16_t>(header.version),
                           header.headerRev, n, oldFonts.data(), newFonts.data());
      SetPlanReadSwapped(0);
    }
    TimeStampOn();
    ReportReadError(result, failed);
  }
  if (*failed == 0 && !skipSettings && !MemReading() && !windowIdMode && GetElemCount(kCamSetType, nullptr, false) == 0) {
    NewCamSet(0);
  }
}
