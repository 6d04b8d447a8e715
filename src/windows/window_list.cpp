#include "windows/window_list.h"

#include <algorithm>
#include <memory>

#include "database/change_notify.h"
#include "database/db_temp_files.h"
#include "database/element_tables.h"
#include "database/step_db.h"
#include "database/undo_log.h"
#include "base/handle_utils.h"

namespace {

std::vector<std::unique_ptr<WinRecord>> gOwned;
std::vector<WinRecord*> gList;
WinRecord* gFront = nullptr;
int32_t gCamPalette = 0;
int32_t gPromptDepth = 0;
std::vector<int32_t> gSectionViews;
WinListCalls gCalls;

WinRecord* Rec(WinRef w) {
  for (WinRecord* r : gList) {
    if (r == w) return r;
  }
  return nullptr;
}

WinRecord* NewRec(int16_t kind, int16_t id, int32_t unId) {
  gOwned.push_back(std::make_unique<WinRecord>());
  WinRecord* r = gOwned.back().get();
  *r = WinRecord{};
  r->kind = kind;
  r->id = id;
  r->cutPlaneUnId = unId;
  gList.push_back(r);
  return r;
}

int16_t FrontKind() {
  if (gFront != nullptr) return gFront->kind;
  return DbWinKind();
}

bool LoadSectionWinById(int16_t id) {
  WinRef w = FindWinById(kSectionWinKind, id);
  if (w == nullptr) return false;
  LoadWinContext(w, false);
  return true;
}

void StoreCurrent() {
  WinRef cur = DbWinRef();
  if (Rec(cur) != nullptr) StoreWinContext(cur);
}

}  // namespace

WinRef NewPlanWin() {
  WinRecord* r = NewRec(kFloorPlanWinKind, 0, 0);
  SetDbWinRef(r);
  SetDbWinKind(kFloorPlanWinKind);
  r->ctxStored = true;
  gFront = r;
  return r;
}

WinRef AddSectionWin(int16_t id, int32_t cutPlaneUnId) {
  WinRecord* r = NewRec(kSectionWinKind, id, cutPlaneUnId);
  SetDbWinRef(r);
  StoreWinContext(r);
  return r;
}

void CloseSectionWin(WinRef window, bool writeBack) {
  WinRecord* r = Rec(window);
  if (r == nullptr || r->kind != kSectionWinKind) return;
  WinRef cur = DbWinRef();
  bool wasCurrent = cur == window;
  if (!wasCurrent) StoreCurrent();
  LoadWinContext(window, false);
  if (writeBack) WriteSectDbTempFile(r->id, 1);
  DisposePlanDb(kSectionWinKind);
  gList.erase(std::find(gList.begin(), gList.end(), r));
  if (gFront == r) {
    // The next window in front takes its selection list back.
    DisposeSelListHdl();
    gFront = gList.empty() ? nullptr : gList.front();
    CurSelList() = gFront != nullptr ? gFront->sel : SelListRec{nullptr, 0, 0};
    if (gFront != nullptr) gFront->sel = SelListRec{nullptr, 0, 0};
  } else {
    KillHandle(&r->sel.items);
  }
  WinRef back = wasCurrent ? FindWin(kFloorPlanWinKind) : cur;
  if (back != nullptr) LoadWinContext(back, false);
}

void ResetWinList() {
  for (WinRecord* r : std::vector<WinRecord*>(gList)) {
    if (r->kind == kSectionWinKind) CloseSectionWin(r, false);
  }
  gList.clear();
  gOwned.clear();
  gFront = nullptr;
  gCamPalette = 0;
  gPromptDepth = 0;
  gSectionViews.clear();
  gCalls = WinListCalls{};
}

const std::vector<WinRecord*>& WinList() { return gList; }
WinRecord* WinRec(WinRef window) { return Rec(window); }

WinRef FindWin(int16_t kind) {
  for (WinRecord* r : gList) {
    if (r->kind == kind) return r;
  }
  return nullptr;
}

WinRef FindWinById(int16_t kind, int16_t id) {
  for (WinRecord* r : gList) {
    if (r->kind == kind && r->id == id) return r;
  }
  return nullptr;
}

WinRef FindWinByRef(int16_t kind, int32_t cutPlaneUnId) {
  for (WinRecord* r : gList) {
    if (r->kind == kind && r->cutPlaneUnId == cutPlaneUnId) return r;
  }
  return nullptr;
}

int16_t GetWinId(WinRef window) {
  WinRecord* r = Rec(window);
  return r != nullptr ? r->id : 0;
}

int16_t ListWinKind(WinRef window) {
  WinRecord* r = Rec(window);
  return r != nullptr ? r->kind : 0;
}

tb::GrafPtr GetWinPort(WinRef window) {
  WinRecord* r = Rec(window);
  return r != nullptr ? r->port : nullptr;
}

void SetWinPort(WinRef window, tb::GrafPtr port) {
  if (WinRecord* r = Rec(window)) r->port = port;
}

WinRef FrontWin() { return gFront; }

void StoreWinContext(WinRef window) {
  WinRecord* r = Rec(window);
  if (r == nullptr || DbWinRef() != window) return;
  if (r->kind == kFloorPlanWinKind) {
    SavePlanDbGlobals();
  } else {
    GetDbGlobals(&r->ctx);
  }
  r->ctxStored = true;
}

void LoadWinContext(WinRef window, bool redraw) {
  (void)redraw;
  WinRecord* r = Rec(window);
  if (r == nullptr || !r->ctxStored) return;
  if (r->kind == kFloorPlanWinKind) {
    LoadPlanDbGlobals();
  } else {
    PutDbGlobals(r->ctx);
  }
  SetDbWinRef(r);
}

void ActivateWin(WinRef window, bool flag) {
  (void)flag;
  WinRecord* r = Rec(window);
  if (r == nullptr) return;
  ++gCalls.activations;
  if (DbWinRef() != window) {
    StoreCurrent();
    LoadWinContext(window, false);
  }
  // The selection list belongs to the front window.
  if (gFront != r) {
    if (gFront != nullptr) gFront->sel = CurSelList();
    CurSelList() = r->sel;
    r->sel = SelListRec{nullptr, 0, 0};
  }
  gFront = r;
}

WinRef OpenElemWin(WinRef owner, int16_t kind, int16_t id, bool flag) {
  (void)owner;
  (void)flag;
  if (kind != kSectionWinKind) return nullptr;
  ++gCalls.opens;
  WinRef cur = DbWinRef();
  StoreCurrent();
  if (DbWinKind() == kFloorPlanWinKind) SavePlanDbGlobals();
  // The section's database is made beside the one in use, whose globals were stored.
  NewPlanDb(nullptr, kSectionWinKind, id);
  ReadDbTempFile(id, 1);
  char name[32];
  ElemHead* cut = FindCutPlaneOfWin(id, name);
  WinRecord* r = NewRec(kSectionWinKind, id, cut != nullptr ? cut->unId : 0);
  SetDbWinRef(r);
  StoreWinContext(r);
  if (Rec(cur) != nullptr) LoadWinContext(cur, false);
  return r;
}

void SetWinRebuild(int16_t kind, bool on, WinRef window) {
  (void)kind;
  WinRecord* r = Rec(window);
  if (r == nullptr) return;
  r->rebuild = on ? 1 : 0;
  if (on) gCalls.rebuilds.push_back(r->id);
}

void SetWinChanged(WinRef window, bool changed) {
  WinRecord* r = Rec(window);
  if (r != nullptr) r->changed = changed ? 1 : 0;
  if (window == DbWinRef()) CurDbChange().winChanged = changed ? 1 : 0;
}

void ResetPlanViewFlags() { ++gCalls.resetViewFlags; }
int32_t& CamPaletteIndex() { return gCamPalette; }

void PushPrompt(int16_t listId, int16_t item, int32_t param) {
  (void)listId;
  (void)item;
  (void)param;
  ++gCalls.prompts;
  if (gPromptDepth < 5) ++gPromptDepth;
}

void PopPrompt() {
  if (gPromptDepth > 0) --gPromptDepth;
}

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
  size_t before = gSectionViews.size();
  gSectionViews.erase(std::remove_if(gSectionViews.begin(), gSectionViews.end(),
                                     [unIds, count](int32_t id) {
                                       if (unIds == nullptr) return true;
                                       return std::find(unIds, unIds + std::max(count, 0), id) == unIds + std::max(count, 0);
                                     }),
                      gSectionViews.end());
  return gSectionViews.size() != before;
}

const WinListCalls& GetWinListCalls() { return gCalls; }
void ResetWinListCalls() { gCalls = WinListCalls{}; }

void InstallWinListProcs() {
  SetFrontWinKindProc(FrontKind);
  SetStepDbWinProcs(StepDbWinProcs{LoadSectionWinById, [] { StoreCurrent(); }});
}
