#include "planfile/project_receive.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/core_hooks.h"
#include "base/file_layer.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/compaction.h"
#include "database/db_temp_files.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/model_images.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "dimensions/dim_services.h"
#include "edit/db_updates.h"
#include "planfile/attr_merge.h"
#include "planfile/merge_read.h"
#include "planfile/model_append.h"
#include "planfile/plan_sections.h"
#include "planfile/sect_win_files.h"
#include "planfile/settings_sects.h"
#include "planfile/unid_relink.h"
#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"
#include "windows/cut_plane_windows.h"

namespace {

ProjectShareHooks gShareHooks{};

int16_t CurMember() { return GetCoreHooks().curMemberId != nullptr ? GetCoreHooks().curMemberId() : 0; }
uint8_t CurShareMode() { return GetCoreHooks().shareMode != nullptr ? GetCoreHooks().shareMode() : 0; }

constexpr int16_t kReserveAlert = 1504;
constexpr int16_t kCautionKind = 3;

// Visits every present record of every table of the database in use (no more than its handle holds).
template <typename Fn>
void EachRecord(Fn fn) {
  for (int s = 0; s < kElemTableNum; ++s) {
    const ElemTableInfo& t = GetElemTableInfoAt(s);
    tb::Handle h = ElemHdls()[s];
    if (h == nullptr || *h == nullptr || t.recSize <= 0) continue;
    const int64_t n = std::min<int64_t>(ElemCounts()[t.countWord], GetHdlSize(h) / t.recSize);
    for (int64_t i = 0; i < n; ++i) fn(t, reinterpret_cast<ElemHead*>(*h + i * t.recSize));
  }
}

// The selected elements that the member holds become free (their locks stay).
void ReleaseSelectedOnly(int16_t member) {
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item) || item.kind == 0) continue;
    const ElemTypeCode type = ItemRefType(item.kind);
    if (type == 0 || item.index < 1 || item.index > GetElemCount(type, nullptr, false)) continue;
    ElemHead* rec = GetElemRec(type, item.index);
    if (rec == nullptr || rec->ownerId != member) continue;
    rec->ownerId = 0;
    UpdElemCheckSum(rec, false);
  }
}

// The receive's state, put back whole when it fails.
struct Receive {
  int32_t image = 0;  // the plan before the receive
  SelListRec sel{};   // a copy of the selection list, whose indexes the compaction rewrites
  ModelBuf A{};       // the member's part while the project's plan is read
  ModelBuf B{};       // the others' part while the member's attributes are matched
  int16_t savedAttrs[kAttrKindCount + 1];
  bool namesSwapped = false;  // the plan's story files set aside while the project's plan is read
  tb::Handle changedComps = nullptr;  // the composites whose thickness the member's elements lack
  tb::Handle sectIds = nullptr;       // the plan's section windows (int16, 0-terminated)
  tb::Handle sectUnIds = nullptr;     // the unique ids of their cut planes (int32, same order)
  SettingSectsState settings{};       // the plan's settings, which the project's plan replaces
  bool settingsSaved = false;
  Receive() { std::fill(std::begin(savedAttrs), std::end(savedAttrs), int16_t{-1}); }
  ~Receive() {
    KillHandle(&sectIds);
    KillHandle(&sectUnIds);
    if (settingsSaved) DropSettingSects(&settings);
  }

  bool Fail() {
    KillHandle(&changedComps);
    for (AttrKind k = kAttrKindCount; k >= 1; --k) {
      if (savedAttrs[k] >= 0) DropSavedAttrBlock();
      savedAttrs[k] = -1;
    }
    DisposeAttrMaps();
    DisposeModelBuf(&A);
    DisposeModelBuf(&B);
    // The tables in use go into the image, the plan comes back, and the image is freed with them.
    SwapModelImage(image);
    FreeModelImage(image);
    image = 0;
    DisposeSelListHdl();
    CurSelList() = sel;
    sel = SelListRec{};
    DisposeDimCopies();
    // The settings sections the project's plan brought go with the rest.
    if (settingsSaved) RestoreSettingSects(&settings);
    settingsSaved = false;
    ClearUndoLog();
    SetErrorFlag(false);
    // The story files the project's plan brought go; the plan's own take their names again.
    if (namesSwapped) {
      DeleteTempFiles("@Sg");
      SwapStoryTempNames(0);
      namesSwapped = false;
    }
    return false;
  }
};

}  // namespace

void SetProjectShareHooks(const ProjectShareHooks& hooks) { gShareHooks = hooks; }
const ProjectShareHooks& GetProjectShareHooks() { return gShareHooks; }
bool MemberIsPrivileged() { return gShareHooks.memberPrivileged != nullptr && gShareHooks.memberPrivileged(); }

void DeleteByOwner(int16_t member, bool own) {
  EachRecord([&](const ElemTableInfo& t, ElemHead* rec) {
    if (t.typeCode == kNodeType || t.typeCode == kVirtSyType || rec->state == 0) return;
    if ((rec->ownerId == member) != own) return;
    rec->state = 0;
  });
}

void SetAllElemsStory(int16_t id) {
  EachRecord([&](const ElemTableInfo&, ElemHead* rec) {
    rec->story = id;
    UpdElemCheckSum(rec, false);
  });
}

namespace {

// The smallest section number from 15000 up that no cut plane of the plan carries and that is not
// listed in ids from entry first on (0 when none is left).
int16_t FreeSectionNumber(tb::Handle ids, int32_t first) {
  std::vector<int16_t> used;
  const int32_t n = GetElemCount(kCutPlaneType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) used.push_back(reinterpret_cast<const CutPlane*>(GetElemRec(kCutPlaneType, i))->winId);
  const int32_t listed = GetHdlSize(ids) / 2;
  for (int32_t k = first; k < listed; ++k) {
    int16_t w = 0;
    std::memcpy(&w, *ids + 2 * int64_t{k}, 2);
    if (w == 0) break;
    used.push_back(w);
  }
  std::sort(used.begin(), used.end());
  int32_t number = kFirstSectionKey;
  for (int16_t v : used) {
    if (v == number) ++number;
    else if (v > number) break;
  }
  return number <= INT16_MAX ? static_cast<int16_t>(number) : 0;
}

}  // namespace

void RelinkSectWindows(tb::Handle ids, tb::Handle cutPlaneIds) {
  if (ids == nullptr || cutPlaneIds == nullptr) return;
  const int16_t member = CurMember();
  const int32_t listed = std::min(GetHdlSize(ids) / 2, GetHdlSize(cutPlaneIds) / 4);
  for (int32_t k = 0; k < listed; ++k) {
    int16_t w = 0;
    int32_t u = 0;
    std::memcpy(&w, *ids + 2 * int64_t{k}, 2);
    std::memcpy(&u, *cutPlaneIds + 4 * int64_t{k}, 4);
    if (w == 0) break;
    if (w < kFirstSectionKey) continue;
    // The live cut plane with the unique id, and whether another one shows window w already.
    const int32_t n = GetElemCount(kCutPlaneType, nullptr, false);
    int32_t ind = 0;
    bool otherNames = false;
    for (int32_t i = 1; i <= n; ++i) {
      const CutPlane* c = reinterpret_cast<const CutPlane*>(GetElemRec(kCutPlaneType, i));
      if (c->head.state <= 0) continue;
      if (ind == 0 && c->head.unId == u) ind = i;
      else if (c->winId == w) otherNames = true;
    }
    if (ind == 0) continue;
    CutPlane c;
    std::memcpy(&c, GetElemRec(kCutPlaneType, ind), sizeof c);
    const bool members = c.head.ownerId == member;
    int16_t t = 0;
    if (!otherNames && c.winId == w) {
      // The window stays this cut plane's only when the member owns the cut plane; the project's
      // copy of another member's section is not the member's to replace.
      if (!members) continue;
      t = w;
    }
    // A new number is drawn before the section database is in use: the numbers are the plan's. It
    // must not be the number of a listed window still to come, whose set-aside file it would replace.
    int16_t fresh = 0;
    if (t == 0) fresh = FreeSectionNumber(ids, k + 1);
    BeginSectDb(w);
    if (ReadSectTempFile(w, kSetAsideKind) != 0) {
      DeleteDbTempFile(w, kSetAsideKind);
      t = 0;
    } else if (t == 0 && fresh != 0) {
      DeleteDbTempFile(w, kSetAsideKind);
      t = fresh;
      SetAllElemsStory(t);
      InitSectStoryInfo(t, &CurStoryInfo());
      WriteSectDbTempFile(t, kSetAsideKind);
      if (members) WriteSectDbTempFile(t, 0);
    }
    EndSectDb();
    c.winId = t;
    std::memcpy(GetElemRec(kCutPlaneType, ind), &c, sizeof c);
    UpdElemCheckSum(GetElemRec(kCutPlaneType, ind), false);
  }
}

bool ReceiveProject(bool ask, int32_t* countsOut, uint8_t* cancelOut) {
  if (cancelOut != nullptr) *cancelOut = 0;
  if (DbWinKind() != kFloorPlanWinKind) return false;
  int16_t volume = 0;
  int32_t folder = 0;
  unsigned char projectName[64] = {};
  if (gShareHooks.projectPlanFile == nullptr || gShareHooks.setShareMode == nullptr ||
      !gShareHooks.projectPlanFile(&volume, &folder, projectName)) {
    return false;
  }
  ClearUndoLog();
  SetErrorFlag(false);
  const int16_t member = CurMember();
  // The current camera set is found again by its unique id.
  int32_t camSetUnId = 0;
  const int16_t set = CurStoryInfo().curCamSet;
  if (set >= 1 && set <= GetElemCount(kCamSetType, nullptr, false)) camSetUnId = GetCamSetRec(set)->unId;

  Receive r;
  // The plan's settings as they are now, which the project's plan replaces when it is read.
  SaveSettingSects(&r.settings);
  r.settingsSaved = true;
  // The plan's section windows and their cut planes, to be found again in the received plan.
  if (CollectCutPlanes(&r.sectIds, &r.sectUnIds, true, 0) != 0) return false;
  r.image = TakeModelImage();
  if (r.image == 0) return false;
  r.sel = CurSelList();
  r.sel.items = nullptr;
  if (CurSelList().items != nullptr) {
    DupHandle(CurSelList().items, &r.sel.items);
    if (r.sel.items == nullptr) {
      FreeModelImage(r.image);
      return false;
    }
  }
  DisposeDimCopies();
  // The member's dimensions and rooms as the local plan has them; the others' come from the project.
  const bool memberDims = CopyDims(1);
  DeleteByOwner(member, false);
  if (ask && !MemberIsPrivileged() && FindSelEntry(false, false, false) > 0) {
    if (DoAlertText(kReserveAlert, kCautionKind, nullptr, nullptr, nullptr, true) != 1) {
      if (cancelOut != nullptr) *cancelOut = 1;
      // The member gives up his hold on the selected elements (their locks stay).
      if (gShareHooks.releaseSelectedOwner != nullptr) gShareHooks.releaseSelectedOwner(member);
      else ReleaseSelectedOnly(member);
    }
  }
  if (!CompactPlanDb(false)) return r.Fail();
  StoreModel(&r.A, true, true);
  if (MemFullFlag() != 0 || !memberDims) return r.Fail();
  if (PrepMergeAttrs(false, r.savedAttrs, kMergeAttrMask) != 0) return r.Fail();

  // The project's plan, its settings and owners as the project keeps them.
  SetDirRefLoc(kProjectDirRef, volume, folder);
  const uint8_t mode = CurShareMode();
  gShareHooks.setShareMode('M');
  SwapStoryTempNames(1);
  r.namesSwapped = true;
  int16_t headerWord = 0;
  uint8_t readAttrs = 0;
  const int16_t read = ReadHouse2(projectName, kProjectDirRef, false, &headerWord, &readAttrs);
  gShareHooks.setShareMode(mode);
  if (read != kHouse2Read) return r.Fail();
  if (!CopyDims(0)) return r.Fail();
  DeleteByOwner(member, true);
  if (!CompactPlanDb(false)) return r.Fail();

  // The others' part waits in B; the member's part is in use again under the project's stories.
  StoreModel(&r.B, false, false);
  RestoreModel(&r.A, false);
  KillHandle(&r.A.stories);
  r.A = ModelBuf{};
  if (ReceiveMemberAttrs(r.savedAttrs, gShareHooks.lastSyncTime != nullptr ? gShareHooks.lastSyncTime() : 0,
                         gShareHooks.memberUpdateFlag != nullptr && gShareHooks.memberUpdateFlag(),
                         &r.changedComps) != 0) {
    return r.Fail();
  }

  int32_t others[kElemCountWords];
  std::memcpy(others, r.B.counts, sizeof others);
  // The member's elements follow the others' with their unique ids; the dimensions are brought up to
  // date only once the references across owners are found again.
  if (AppendModel(kAllStories, kAllStories, false, &r.B, nullptr, true, true) != 0) {
    // The database is the others' part again; the member's part went with the append.
    return r.Fail();
  }
  r.B = ModelBuf{};
  DisposeAttrMaps();
  RelinkByUnId();
  // The member's walls, Wall2s and slabs take the thickness of the project's composites.
  if (r.changedComps != nullptr) UpdCompositeUsers(r.changedComps);
  KillHandle(&r.changedComps);
  UpdStoryDims(1, 0, 1, CurDrawScale().denom, kAllStories);
  for (int32_t i = others[kWallSlot] + 1; i <= ElemCounts()[kWallSlot]; ++i) JoinWallNodes(i, 1, false);
  for (int32_t i = others[kWall2Slot] + 1; i <= ElemCounts()[kWall2Slot]; ++i) UpdWall2Links(i, 1, 0);
  int32_t setInd = 1;
  if (camSetUnId != 0 && FindPlanElemByUnId(kCamSetType, camSetUnId, &setInd) == nullptr) setInd = 1;
  CurStoryInfo().curCamSet = static_cast<int16_t>(GetElemCount(kCamSetType, nullptr, false) >= setInd ? setInd : 0);
  if (ErrorFlag()) return r.Fail();
  // The member's groups and the others' form one tree again; the section windows follow their cut
  // planes into the received plan.
  CheckGroupTree();
  RelinkSectWindows(r.sectIds, r.sectUnIds);
  SetSectWinCheckFlag(true);
  if (countsOut != nullptr) std::memcpy(countsOut, others, sizeof others);
  FreeModelImage(r.image);
  KillHandle(&r.sel.items);
  // The selection named records of the plan as it was.
  ClearSelList();
  DisposeDimCopies();
  ClearUndoLog();
  return true;
}
