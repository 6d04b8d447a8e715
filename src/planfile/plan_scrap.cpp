/*
 * Puts the current selection on the clipboard as a plan, written section by section into a memory
 * block instead of a file. CopySelAsPlan first narrows the database to the selection,
 * CopySelAsPlanData then trims the attributes, and PutPlanScrap points the shared plan stream at
 * the block for WritePlanScrapData. The writers take what the database holds at that moment, so
 * the narrowing and trimming must come before the write. Each stage undoes its own change
 * afterwards, innermost first.
 */
#include "planfile/plan_scrap.h"

#include "base/core_hooks.h"
#include "base/cursors.h"
#include "database/change_notify.h"
#include "database/plan_stream.h"
#include "database/selection.h"
#include "database/stories.h"
#include "planfile/attr_use.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_save.h"
#include "planfile/sel_extract.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/scrap.h"
#include "windows/view_contexts.h"

namespace {

constexpr int16_t kScrapFileKind = 7;
constexpr int16_t kFloorPlanKind = 20;
constexpr int16_t kSectionKind = 22;
constexpr int16_t kCopyDone = 100;
constexpr int16_t kCopyFailed = 50;

SectCopyHooks gSectCopy{};

}  // namespace

void SetSectCopyHooks(const SectCopyHooks& hooks) { gSectCopy = hooks; }

int16_t ScrapSourceKind(int16_t winKind) {
  switch (winKind) {
    case 21: case 24: return 3;
    case 22: return 2;
    case 23: return 4;
    case 27: case 28: return 1;
    default: return 0;
  }
}

// Writes to whatever the plan stream is set to, so the caller must have begun the memory write.
// The first failing code skips all later sections and is returned; the cursor is popped either
// way.
int16_t WritePlanScrapData(bool withAttributes) {
  PushCursor(4);
  const StoryInfo& stories = CurStoryInfo();
  PlanHeaderArgs args{};
  args.fileKind = kScrapFileKind;
  args.fileType = kFileTypeClipData;
  args.sourceKind = ScrapSourceKind(FrontWinKind());
  args.bottomStory = stories.first;
  args.topStory = stories.last;
  args.currentStory = stories.current;
  PlanFileHeader h{};
  int16_t err = WritePlanHeader(args, &h);
  // In memory mode the attribute writer leaves out pens, cities, layer combinations and dimension
  // standards.
  if (err == 0 && withAttributes) err = WriteAttrSects();
  if (err == 0) err = WriteLibPartList(kSectLibPartList);
  if (err == 0) err = PutSectHead(kSectSeparator, 0);
  if (err == 0) err = WriteStoryList();
  // Data on the clipboard never carries shared-project owner or share marks.
  if (err == 0) err = WriteElemTables(true);
  if (err == 0) err = WriteRecordHeap();
  if (err == 0) err = WriteElemCounts();
  if (err == 0) err = PutSectHead(kSectEnd, 0);
  PopCursor();
  return err;
}

bool PutPlanScrap(bool withAttributes) {
  tb::Handle block = tb::NewHandle(0);
  if (block == nullptr || tb::MemError() != 0) {
    if (block != nullptr) tb::DisposeHandle(block);
    return false;
  }
  // The stream state is shared, so it is set aside here and put back on success and failure alike.
  const PlanStreamState saved = SavePlanStream();
  ResetPlanStream();
  BeginPlanMemWrite(block);
  const int16_t err = WritePlanScrapData(withAttributes);
  const int32_t size = MemStreamSize();
  EndPlanMemWrite();
  RestorePlanStream(saved);
  bool put = false;
  // The handle may be larger than the data, so the stream's own count decides how much goes to the
  // scrap.
  if (err == 0 && size > 0 && size <= tb::GetHandleSize(block)) {
    // PutScrap gets a bare pointer into the block, which must not move during the call.
    tb::HLock(block);
    put = tb::PutScrap(size, kPlanScrapType, *block) == 0;
    tb::HUnlock(block);
  }
  tb::DisposeHandle(block);
  return put;
}

int16_t CopySelAsPlanData(bool withAttrs) {
  // The attribute kinds that travel with the copy are trimmed for the write to what its elements
  // use (and layer 1), under their plan indexes, and given back whole afterwards.
  bool ok = true;
  bool trimmed = false;
  int32_t saved[kAttrKindCount + 1];
  if (withAttrs) {
    AttrUseFlags use;
    ok = AllocAttrUseFlags(&use, kCopyAttrMask);
    if (ok) {
      MarkUsedAttrs(&use);
      ok = SaveUsedAttrKinds(saved, kCopyAttrMask);
    }
    if (ok) {
      DeleteUnusedAttrs(use, kCopyAttrMask);
      trimmed = true;
    }
    DisposeAttrUseFlags(&use);
  }
  const bool put = ok && PutPlanScrap(withAttrs);
  // Depends on the trimming alone, not on put, so a failed copy also gives the plan its attributes
  // back.
  if (trimmed) RestoreUsedAttrKinds(saved);
  return put ? kCopyDone : kCopyFailed;
}

// True for a floor plan with marquee kind 2 and nothing selected; a single selected entry makes it
// false, and ExtractSelection then gets true.
bool CopiesAllStories() {
  return FrontWinKind() == kFloorPlanKind && GetLiveView().marqueeKind == 2 && CountSelEntries(nullptr) == 0;
}

int16_t CopySelAsPlan() {
  const int16_t kind = FrontWinKind();
  const bool withAttrs = kind == kFloorPlanKind || kind == kSectionKind;
  // Both hooks are required, since what explodeSel makes must be released by freeExploded.
  const bool explode = kind == kSectionKind && gSectCopy.explodeSel != nullptr && gSectCopy.freeExploded != nullptr;
  tb::Handle exploded = nullptr;
  if (explode) gSectCopy.explodeSel(&exploded);
  SelExtraction extraction;
  int16_t result = kCopyFailed;
  if (ExtractSelection(&extraction, !CopiesAllStories())) {
    result = CopySelAsPlanData(withAttrs);
    EndSelExtraction(&extraction);
  }
  // The placed image items lived for the copy alone.
  if (explode) gSectCopy.freeExploded(&exploded);
  return result;
}
