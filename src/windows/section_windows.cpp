#include "windows/section_windows.h"

#include <algorithm>
#include <cstring>

#include "windows/view_lists.h"
#include "base/standin_calls.h"
#include "database/change_notify.h"
#include "database/db_temp_files.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/plan_db.h"
#include "database/sel_state.h"
#include "database/selection.h"
#include "database/step_db.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/regions.h"
#include "windows/view_contexts.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

int32_t gCamPalette = 0;
std::vector<int32_t> gSectionViews;

int16_t FrontKind() {
  // A closed section's database read for work of its own (no window holds it) is its own view: its
  // story is the section's, whatever window is in front.
  if (DbWinRef() == nullptr && DbWinKind() == kSectionWinKind) return kSectionWinKind;
  if (CurWin() != nullptr) return GetWinKind(CurWin());
  return DbWinKind();
}

bool LoadSectionWinById(int16_t id) {
  WinRef w = FindWinById(kSectionWinKind, id);
  if (w == nullptr) return false;
  LoadWinContext(w, true);
  return true;
}

void StoreCurrent() {
  WinRef cur = DbWinRef();
  if (GetWinListIndex(cur) >= 0) StoreWinContext(cur);
}

// Makes the database in use the one of a new window of the kind: the window's holder first gets a
// new empty database, which is let go of and replaced by the one in use.
tb::WindowPtr AdoptLiveDb(WinKind kind, int16_t id, int32_t unId) {
  DbGlobals live{};
  GetDbGlobals(&live);
  const SelStateRec liveSel = CurSelState();
  const SelListRec liveList = CurSelList();
  tb::Rect r{};
  DefaultWinRect(kind, &r);
  SetNextSectionWinId(id);
  tb::WindowPtr w = CreateWin(&r, nullptr, nullptr, tb::zoomDocProc, nullptr, kind, 0, nullptr, kind == 22 ? -1 : 0,
                              kind == 22 ? FindWin(20) : nullptr);
  if (w == nullptr) return nullptr;
  if (WinRec* rec = GetWinRec(w)) rec->ref = unId;
  NewViewList(w, kind, unId);
  ViewHolder* h = GetViewHolder(w);
  if (h == nullptr) return w;
  // The new empty database and selection of the holder go; the ones in use take their place.
  LoadDbContext(h->db, nullptr, h->sel, kind);
  DisposePlanDb(kind);
  DisposeSelState();
  PutDbGlobals(live);
  CurUndoLog() = live.undo;  // the plan family's log is the adopted one, not the one let go of
  CurSelState() = liveSel;
  CurSelList() = liveList;
  SetDbWinRef(w);
  SetDbWinKind(kind);
  h = GetViewHolder(w);
  StoreDbContext(kind, h->db, h->spare, h->sel);
  return w;
}

}  // namespace

WinRef NewPlanWin() {
  tb::WindowPtr w = AdoptLiveDb(kFloorPlanWinKind, 0, 0);
  if (w != nullptr) SetCurWin(w);
  return w;
}

WinRef OpenElemWin(WinRef owner, int16_t kind, int16_t id, bool, int16_t* readErr) {
  if (readErr != nullptr) *readErr = tb::fnfErr;
  (void)owner;
  if (kind != kSectionWinKind) return nullptr;
  WinRef cur = DbWinRef();
  StoreCurrent();
  tb::Rect r{};
  DefaultWinRect(kind, &r);
  SetNextSectionWinId(id);
  tb::WindowPtr w = CreateWin(&r, nullptr, nullptr, tb::zoomDocProc, nullptr, kind, 0, nullptr, -1, FindWin(20));
  if (w == nullptr) return nullptr;
  // The section's database is filled from its temporary file while it is in use.
  StoreCurrent();
  LoadWinContext(w, true);
  const int16_t err = ReadDbTempFile(id, 1);
  if (readErr != nullptr) *readErr = err;
  if (err == 0 && AnyGroupHasInfo()) SetSomeGroupHasInfo(true);
  char name[32];
  ElemHead* cut = FindCutPlaneOfWin(id, name);
  if (WinRec* rec = GetWinRec(w)) rec->ref = cut != nullptr ? cut->unId : 0;
  // The section's stored views, kept with the plan window under the marker's id.
  NewViewList(w, kind, cut != nullptr ? cut->unId : 0);
  StoreWinContext(w);
  if (GetWinListIndex(cur) >= 0) LoadWinContext(cur, true);
  return w;
}

void CloseSectionWin(WinRef window, bool writeBack) {
  if (GetWinKind(window) != kSectionWinKind) return;
  const int16_t id = GetWinSectionId(window);
  const bool wasCurrent = CurWin() == window;
  if (DbWinRef() != window) {
    StoreCurrent();
    LoadWinContext(window, true);
  }
  if (writeBack) WriteSectDbTempFile(id, 1);
  StoreWinContext(window);
  if (wasCurrent) SetCurWin(FindWin(kFloorPlanWinKind));
  DisposeWin(window);
  if (CurWin() != nullptr) LoadWinContext(CurWin(), true);
}

void ResetWinList() {
  for (int32_t i = CountWinList() - 1; i >= 0; --i) {
    tb::WindowPtr w = GetWinListWindow(i);
    if (GetWinKind(w) == kSectionWinKind) CloseSectionWin(w, false);
  }
  // Entries without a window record (ports entered by the drawing code's callers) go too.
  for (int32_t i = CountWinList() - 1; i >= 0; --i) {
    tb::WindowPtr w = GetWinListWindow(i);
    if (GetWinRec(w) == nullptr) RemoveFromWinList(w);
  }
  // The floor plan window goes; its database stays in use.
  if (tb::WindowPtr plan = FindWin(kFloorPlanWinKind)) {
    if (DbWinRef() != plan) {
      StoreCurrent();
      LoadWinContext(plan, true);
    }
    if (WinRec* rec = GetWinRec(plan)) {
      if (rec->viewHolder != nullptr) {
        ViewHolder parts{};
        std::memcpy(&parts, *rec->viewHolder, sizeof parts);
        for (tb::Handle hh : {parts.db, parts.spare, parts.sel, parts.view, parts.view3D}) {
          if (hh != nullptr) tb::DisposeHandle(hh);
        }
        if (parts.updRgn != nullptr) tb::DisposeRgn(parts.updRgn);
        tb::DisposeHandle(GetWinRec(plan)->viewHolder);
        GetWinRec(plan)->viewHolder = nullptr;
      }
    }
    DisposeWin(plan);
  }
  SetDbWinRef(nullptr);
  SetCurWin(nullptr);
  gCamPalette = 0;
  gSectionViews.clear();
}

WinRef FrontWin() { return CurWin(); }
int16_t GetWinId(WinRef window) { return GetWinSectionId(window); }
int16_t ListWinKind(WinRef window) { return GetWinListIndex(window) >= 0 ? GetWinKind(window) : 0; }
tb::GrafPtr GetWinPort(WinRef window) { return GetWinListIndex(window) >= 0 ? window : nullptr; }

void SetWinRebuild(int16_t, bool on, WinRef window) {
  WinRec* r = GetWinRec(window);
  if (r == nullptr) return;
  r->rebuild = on ? 1 : 0;
}

void ResetPlanViewFlags() { RecordStandInCall("ResetPlanViewFlags"); }
int32_t& CamPaletteIndex() { return gCamPalette; }

void NormalizePixRect(tb::Rect* rect, const tb::Rect* other) {
  if (rect == nullptr) return;
  if (other != nullptr) {
    // The two points: rect's top-left and other's top-left.
    tb::Rect r{other->top, other->left, rect->top, rect->left};
    *rect = r;
  }
  if (rect->left > rect->right) std::swap(rect->left, rect->right);
  if (rect->top > rect->bottom) std::swap(rect->top, rect->bottom);
}

std::vector<int32_t>& StoredSectionViews() { return gSectionViews; }

bool RemoveOrphanSectionViews(const int32_t* unIds, int32_t count) {
  const size_t before = gSectionViews.size();
  const int32_t n = std::max(count, 0);
  gSectionViews.erase(std::remove_if(gSectionViews.begin(), gSectionViews.end(),
                                     [unIds, n](int32_t id) {
                                       if (unIds == nullptr) return true;
                                       return std::find(unIds, unIds + n, id) == unIds + n;
                                     }),
                      gSectionViews.end());
  return gSectionViews.size() != before;
}


void InstallWinListProcs() {
  SetFrontWinKindProc(FrontKind);
  SetStepDbWinProcs(StepDbWinProcs{LoadSectionWinById, [] { StoreCurrent(); }, [](WinRef w) { LoadWinContext(w, true); }});
}
