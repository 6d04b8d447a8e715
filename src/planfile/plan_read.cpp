#include "planfile/plan_read.h"

#include <vector>

#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/plan_read_state.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "dialogs/alerts.h"
#include "planfile/old_plan_header.h"
#include "planfile/plan_format.h"
#include "planfile/plan_sections.h"
#include "planfile/plan_services.h"
#include "database/plan_stream.h"
#include "windows/plan_text.h"
#include "windows/stored_views.h"
#include "planfile/sect_win_files.h"
#include "planfile/settings_sects.h"
#include "planfile/linked_view_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

// The note shown when the attributes of an old plan's resource fork cannot be loaded.
constexpr int16_t kOldResAttrsAlert = 351;

// The attribute kinds parked: which had a block, in the order they went onto the saved stack.
struct ParkedAttrs {
  std::vector<AttrKind> saved;
  std::vector<AttrKind> empty;
};

int16_t ParkAttrs(ParkedAttrs* p) {
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    if (GetAttrBlockHdl(k) == nullptr) {
      p->empty.push_back(k);
      continue;
    }
    const int16_t err = SaveAttrBlock(k);
    if (err != 0) {
      for (size_t i = 0; i < p->saved.size(); ++i) DropSavedAttrBlock();
      return err;
    }
    p->saved.push_back(k);
  }
  return 0;
}

void UnparkAttrs(const ParkedAttrs& p) {
  for (size_t i = 0; i < p.saved.size(); ++i) RestoreAttrBlock();
  for (AttrKind k : p.empty) DisposeAttrBlock(k);
}

void DropParkedAttrs(const ParkedAttrs& p) {
  for (size_t i = 0; i < p.saved.size(); ++i) DropSavedAttrBlock();
}

void DisposeSavedModel(SavedModel* saved) {
  for (tb::Handle& h : saved->handles) {
    if (h != nullptr) tb::DisposeHandle(h);
    h = nullptr;
  }
  if (saved->stories != nullptr) tb::DisposeHandle(saved->stories);
  saved->stories = nullptr;
}

}  // namespace

int16_t ReadPlanFile(int16_t volume, int32_t folderId, const unsigned char* name, PlanFileHeader* header,
                     bool archiveExtraction, uint8_t* partsMissing) {
  int16_t ref = 0;
  int16_t err = tb::HOpenDF(volume, folderId, name, tb::fsRdPerm, &ref);
  if (err != tb::noErr) return err;
  const PlanStreamState stream = SavePlanStream();
  ResetPlanStream();
  SetPlanRefNum(ref);
  PlanFileHeader h{};
  int32_t fileSize = 0, headerSize = 0;
  err = ReadPlanFileHeader(ref, &fileSize, &headerSize, &h, nullptr, nullptr, false);
  if (err == 0) MapForeignFonts(ref, h.byteOrder, h.version, h.fontTablePos);
  // A recovery open reads the plan's global temporary data that a run which did not end left behind.
  const bool recovered = PlanRecoveryOpen() && h.fileType == kFileTypeGlobalTemp;
  // Plans up to 4500 go through the old-section readers; the oldest ones (up to 1000) are of file
  // type 2. Plans of the previous version (4900 to 5099) carry their element tables in the previous
  // record layouts under an older header revision. Versions between are not read here.
  const bool old = (h.version >= 0 && h.version <= kOldestVersionEnd) || h.version == kFirstBlockVersion ||
                   (h.version >= kOldBlockVersionsFrom && h.version <= kOldStoryBlocksUpTo);
  const bool prev = h.version >= kPrevLayoutVersionsFrom && h.version <= kPrevLayoutVersionsTo;
  const bool oldType = old && h.fileType == kFileTypePictData;
  if (err == 0 && ((!old && !prev && (h.version < kFirstBlockVersion || h.version > kPlanFileVersion ||
                                      h.headerRev < kPlanHeaderRev)) ||
                   (h.fileType != kFileTypePlan && h.fileType != kFileTypeArchive && !recovered && !oldType))) {
    err = kPlanVersionNotRead;
  }
  if (header != nullptr) *header = h;

  SavedModel saved{};
  ParkedAttrs attrs;
  SettingSectsState settings{};
  StoredViewsState views{};
  const int32_t unIds = GetUnIdCounter();
  const int32_t sectIds = GetSectIdCounter();
  const DrawScaleRec scale = CurDrawScale();
  const DbContextValues values = CurDbContextValues();
  tb::Handle text = GetPlanText();
  if (text != nullptr && tb::HandToHand(&text) != tb::noErr) text = nullptr;
  bool parked = false;
  if (err == 0) {
    err = ParkAttrs(&attrs);
    if (err == 0) {
      SaveModelCounts(&saved);
      if (!SaveModelHandles(&saved, true)) {
        err = tb::memFullErr;
      } else if (!SaveModelStories(&saved, true)) {
        DisposeElemTables();
        RestoreModel(&saved, false);
        RestoreModelStories(&saved);
        err = tb::memFullErr;
      }
    }
    if (err == 0) {
      SaveSettingSects(&settings);
      ParkStoredViews(&views);
      GetLinkedViewSectHooks().park();
      // The library part list is the file's own: a plan without one binds nothing.
      SetPlanLibPartList(nullptr, nullptr);
      parked = true;
    } else {
      DropParkedAttrs(attrs);
    }
  }
  if (err == 0) {
    uint8_t failed = 0;
    SetErrorFlag(false);
    int16_t nextWin = 0;
    const bool macOld = h.byteOrder != kByteOrderWindows;
    if (macOld && h.version >= kFirstBlockVersion && h.version <= kOldFillVersionEnd) {
      // A Macintosh writer of these versions kept the attributes in the file's resource fork.
      int16_t layerMax = 0, lineTypeMax = 0;
      if (LoadOldResAttrs(volume, folderId, name, &layerMax, &lineTypeMax)) {
        SetErrorFlag(true);
        NoteAlertStrText(kOldResAttrsAlert, 0, "", false);
        err = 1;
      } else if (layerMax > 0) {
        h.layerMaxIndex = layerMax;
      }
    }
    if (err == 0 && macOld && h.version >= kFirstBlockVersion && h.version <= kOldFontResUpTo) {
      // The fonts such a writer used are named in the fork; the sections' fonts are mapped by them.
      err = ReadOldFontRes(volume, folderId, name);
      if (err != 0) SetErrorFlag(true);
    }
    if (err == 0) {
      ReadPlanSections(nullptr, h, 0, &failed, headerSize, false,
                       archiveExtraction && h.fileType == kFileTypeArchive, partsMissing, nullptr, &nextWin);
      if (failed != 0) err = LastReadError() != 0 ? LastReadError() : 1;
    }
    TakeKeptFontRemap();  // a fork's map serves this read only
    if (err == 0 && old) {
      if (h.version >= kFirstBlockVersion && h.version <= kOldFillVersionEnd) FixOldFillPatterns();
      if (macOld && h.version < kOldTextResBelow) ReadOldPlanTextRes(volume, folderId, name);
      if (h.version < kOldDefaultsBelow) SetOldPlanDefaults();
    }
    // The section windows' databases go to their temporary files.
    if (err == 0 && nextWin != 0) {
      // The section windows' elements name the entries of the plan's list as well.
      SetPlanPartsBound(false);
      err = ReadSectWinDbs(nextWin, h, archiveExtraction && h.fileType == kFileTypeArchive, partsMissing);
      SetPlanPartsBound(true);
    }
  }
  if (parked) {
    if (err != 0) {
      // Everything read is dropped and the open plan comes back as it was.
      DisposeElemTables();
      if (CurStoryInfo().entries != nullptr) tb::DisposeHandle(CurStoryInfo().entries);
      CurStoryInfo().entries = nullptr;
      RestoreModel(&saved, true);
      UnparkAttrs(attrs);
      RestoreSettingSects(&settings);
      UnparkStoredViews(&views);
      GetLinkedViewSectHooks().unpark();
      SetUnIdCounter(unIds);
      SetSectIdCounter(sectIds);
      CurDrawScale() = scale;
      CurDbContextValues() = values;
      SetPlanText(text);
      text = nullptr;
    } else {
      // Whatever the plan places now names loaded parts (a plan without any had nothing to bind).
      SetPlanPartsBound(true);
      DisposeSavedModel(&saved);
      DropParkedAttrs(attrs);
      DropSettingSects(&settings);
      DropParkedViews(&views);
      GetLinkedViewSectHooks().dropParked();
    }
  }
  if (text != nullptr) tb::DisposeHandle(text);
  tb::FSClose(ref);
  RestorePlanStream(stream);
  SetSwapOnRead(false);
  return err;
}
