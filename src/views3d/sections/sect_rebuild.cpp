#include "views3d/sections/sect_rebuild.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "M/cutting_planes.h"
#include "M/model_facades.h"
#include "M/store/render_mats.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "base/date_texts.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "base/user_break.h"
#include "database/change_notify.h"
#include "database/compaction.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/record_store.h"
#include "database/window_services.h"
#include "library/out2d_collector.h"
#include "geom/view_projections.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/misc.h"
#include "plandraw/window_redraw.h"
#include "scripthost/model_build.h"
#include "views3d/output/sect_polys.h"
#include "views3d/output/vect_out.h"
#include "views3d/sections/sect_elems.h"
#include "windows/cut_plane_windows.h"
#include "windows/progress_win.h"
#include "windows/section_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_activate.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"
#include "windows/zoom_history.h"

namespace {

constexpr int16_t kSectWinKind = 22;
constexpr int16_t kFirstSectId = 15000, kLastSectId = 24994;
constexpr int16_t kSectModelBase = 14995;
constexpr int16_t kSectViewTitle = 68;
constexpr int16_t kSectReportList = 2025;
constexpr uint16_t kEnvPgonPasses = 0x1000;
constexpr uint16_t kViewExtraStep = 0x20;
constexpr double kDegPerRad = 57.29577951308232;
constexpr int16_t kSectFail = -1111;

struct SectWinEntry {
  tb::WindowPtr window;
  SectWinState state;
};
std::vector<SectWinEntry> gSectWins;

tb::WindowPtr NoSectModel(tb::WindowPtr, int32_t) { return nullptr; }
bool NoElemListModel(int32_t, const int16_t*, const int32_t*) { return false; }
SectRebuildProcs gProcs{NoSectModel, NoElemListModel};

uint32_t NowSeconds() {
  uint32_t t = 0;
  tb::GetDateTime(&t);
  return t;
}

// The live marker with unique id markerId: its index and a copy; 0 when there is none.
int32_t FindLiveMarker(int32_t markerId, CutPlane* out) {
  if (markerId == 0) return 0;
  int32_t ind = 0;
  const ElemHead* rec = FindPlanElemByUnId(kCutPlaneType, markerId, &ind);
  if (rec == nullptr || rec->state <= 0 || ind < 1) return 0;
  std::memcpy(out, rec, sizeof *out);
  return ind;
}

bool ValidSectId(int16_t id) { return id >= kFirstSectId && id <= kLastSectId; }

void ReportSectLine(int16_t item) {
  char line[256];
  GetIndStr(line, kSectReportList, item);
  PutReportLine(line);
}

// The generated drawing of the window goes (marked and freed, dimension points on it detached, the
// dimensions of its story id evaluated again), in the window's own database.
void DropGeneratedDrawing(tb::WindowPtr window, int16_t id) {
  tb::WindowPtr back = DbWinRef();
  if (back != window) {
    StoreWinContext(back);
    LoadWinContext(window, true);
  }
  if (AllocSectFlags() == 0) {
    MarkGeneratedElems();
    FreeMarkedElems();
    RefreshSectDims(id);
    FreeSectFlags();
    CompactPlanDb(true);
  }
  StoreWinContext(window);
  if (back != window && back != nullptr) LoadWinContext(back, true);
}

// After a rebuild, in the window's database: one virtual symbol per source, or (frozen) one group
// per source; then the window is drawn again.
void ConvertGenerated(tb::WindowPtr window, bool frozen) {
  tb::WindowPtr back = DbWinRef();
  if (back != window) {
    StoreWinContext(back);
    LoadWinContext(window, true);
  }
  if (frozen) {
    GroupSectElems();
  } else {
    SectElemsToVirtSy();
  }
  StoreWinContext(window);
  // The window's display lists still hold the drawing from before the rebuild: drawn anew.
  SetWinRebuild(window, 1);
  RedrawWinContents(window);
  if (back != window && back != nullptr) LoadWinContext(back, true);
}

// What the window shows after a successful rebuild: its state, the marker's id and flags stored, the
// Window menu's entry brought up to date, the drawing converted.
void FinishRebuild(tb::WindowPtr window, int32_t markerInd, int16_t id, bool frozen) {
  SetMarkerWinId(markerInd, id, frozen);
  if (SectWinState* st = GetSectWinState(window)) {
    st->flags = frozen ? SectFrozen : 0;
    st->rebuiltSerial = FloorPlanChangeSerial();
    st->rebuiltTime = NowSeconds();
    st->ownChangeSerial = 0;
  }
  ConvertGenerated(window, frozen);
  CutPlane marker{};
  if (const ElemHead* rec = GetPlanCutPlaneRec(markerInd, false)) {
    std::memcpy(&marker, rec, sizeof marker);
    RegisterSectionWin(marker, GetLinkedWin(window));
  }
}

}  // namespace

void SetSectRebuildProcs(const SectRebuildProcs* procs) {
  gProcs = procs != nullptr ? *procs : SectRebuildProcs{NoSectModel, NoElemListModel};
  if (gProcs.buildSectModel == nullptr) gProcs.buildSectModel = NoSectModel;
  if (gProcs.buildElemListModel == nullptr) gProcs.buildElemListModel = NoElemListModel;
}

const SectRebuildProcs& GetSectRebuildProcs() { return gProcs; }

void SectVertRange(const CutPlane& marker, double* low, double* high) {
  const double zLow = marker.elev, zHigh = marker.rsv304;
  if (marker.bytes60[5] != 0 && zLow + 0.0001 < zHigh) {
    *low = zLow;
    *high = zHigh;
  } else {
    *low = 1.0;
    *high = -1.0;
  }
}

int32_t SectConvLevels(bool extraStep, bool pgonPasses) { return (extraStep ? 6 : 5) + 3 + (pgonPasses ? 3 : 0); }

SectWinState* GetSectWinState(tb::WindowPtr window) {
  if (window == nullptr) return nullptr;
  for (SectWinEntry& e : gSectWins) {
    if (e.window == window) return &e.state;
  }
  gSectWins.push_back(SectWinEntry{window, SectWinState{}});
  return &gSectWins.back().state;
}

void ForgetSectWinState(tb::WindowPtr window) {
  for (size_t i = 0; i < gSectWins.size(); ++i) {
    if (gSectWins[i].window != window) continue;
    gSectWins.erase(gSectWins.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

bool IsSectOutOfDate(tb::WindowPtr window) {
  const SectWinState* st = GetSectWinState(window);
  if (st == nullptr || (st->flags & SectFrozen) != 0) return false;
  if (st->rebuiltSerial == 0 && st->rebuiltTime == 0) return true;
  const uint32_t plan = FloorPlanChangeSerial();
  if (plan > st->rebuiltSerial && plan > st->ownChangeSerial) return true;
  const WinRec* rec = GetWinRec(window);
  CutPlane marker{};
  if (rec == nullptr || FindLiveMarker(rec->ref, &marker) == 0) return false;
  return marker.head.modTime > st->rebuiltTime;
}

uint16_t FrontSectFlags() {
  tb::WindowPtr front = CurWin();
  if (front == nullptr || GetWinKind(front) != kSectWinKind) return 0;
  const SectWinState* st = GetSectWinState(front);
  return st != nullptr ? st->flags : 0;
}

void SetMarkerWinId(int32_t index, int16_t id, bool frozen) {
  if (index < 1 || index > GetElemCount(kCutPlaneType, nullptr, true)) return;
  if (DbWinKind() == kFloorPlanWinKind) StoreDbGlobals();
  const ElemHead* rec = GetPlanCutPlaneRec(index, false);
  if (rec == nullptr) return;
  CutPlane c;
  std::memcpy(&c, rec, sizeof c);
  c.winId = id;
  uint16_t flags = c.SectFlags;
  flags = frozen ? static_cast<uint16_t>(flags | SectFrozen) : static_cast<uint16_t>(flags & ~SectFrozen);
  c.SectFlags = flags;
  PutPlanCutPlaneRec(index, &c, false);
}

int16_t RebuildSectWin(const CutPlane& marker, tb::WindowPtr owner, tb::WindowPtr window, int16_t id, bool isNew,
                       bool frozen) {
  (void)frozen;
  int16_t result = 0;
  SelectPlanModel();
  ReportSectLine(3);
  const int32_t start = GetTime();
  ReportStartTime(start);
  const MarkerCutLine line = SectionMarkerCutLine(marker);
  if (line.count < 1) {
    tb::SysBeep(1);
    ReportSectLine(4);
    return kSectFail;
  }
  double low = 1, high = -1;
  SectVertRange(marker, &low, &high);
  m3d::CutRec recs[kMaxMarkerCutEntries + 5];
  const int16_t n = SectionCutToRecs(line.count, line.lengths, line.ox, line.oy, line.dx, line.dy, line.offsets,
                                     line.depth, low, high, recs);
  bool pgonPasses = (GetEnvDispFlags() & kEnvPgonPasses) != 0;
  const bool extraStep = (GetView3DFlags() & kViewExtraStep) != 0;
  tb::WindowPtr back = DbWinRef();
  // The model of the plan's elements, cut along the marker, in the section's own model entry.
  if (StartEntryModel(static_cast<int16_t>(id - kSectModelBase), 1, line.angle * kDegPerRad, isNew) < 0) {
    result = kSectFail;
  } else {
    // The cut keeps the side away from the cut line's normal, so the section is an elevation seen
    // from the normal's side, looking against it, y up. The elevation's angle runs the other way
    // round (its screen x runs along (sin a, cos a)): minus the normal's angle turns the screen x
    // to the viewer's right, against the first segment's direction.
    SetElevProj(static_cast<float>(-line.angle * kDegPerRad));
  }
  if (result == 0) {
    if (back != owner) {
      StoreWinContext(back);
      LoadWinContext(owner, true);
    }
    if (gProcs.buildSectModel(owner, SectConvLevels(extraStep, pgonPasses)) == nullptr) result = kSectFail;
  }
  if (result == 0) {
    DropGeneratedDrawing(window, id);
    if (IsInterrupted()) result = kSectFail;
  }
  if (result == 0) {
    if (DbWinRef() != owner) LoadWinContext(owner, true);
    if (GenSectionModel(n, recs) < 0) result = kSectFail;
    EndModelBuild(true, true);
    pgonPasses = pgonPasses && m3d::NeedsPgonPasses();
  }
  bool collecting = false;
  if (result == 0) {
    collecting = InitSectPolys() == 0;
    if (!collecting) result = kSectFail;
  }
  if (result == 0) {
    const double target[3] = {std::cos(line.angle), std::sin(line.angle), 0};
    OutputModelPass(const_cast<double*>(target), 0, 0, pgonPasses, true);
    if (IsInterrupted()) result = kSectFail;
  }
  if (result == 0) {
    SetWinChanged(owner, true);
    // The section window in front and current: what follows (the drawing's extent among them) goes
    // by the front window's story.
    if (CurWin() != window) ActivateWin(window, true);
    if (DbWinRef() != window) {
      StoreWinContext(DbWinRef());
      LoadWinContext(window, true);
    }
    VectOutSettings saved{};
    GetVectOut3D(&saved);
    if (pgonPasses) {
      SetVectOut3D(2, 1, 3, 2, 2, 3);
    } else {
      SetVectOut3D(2, 1, 1, 1, 1, 3);
    }
    if (PushOut2DContext(false, true, 0, "", 3) == 0) {
      PutView3DToSection(kSectViewTitle, true, pgonPasses, false, extraStep);
      PopOut2DContext();
    } else {
      result = kSectFail;
    }
    SetVectOut3D(saved);
    // A new window shows the whole drawing; another one only when the drawing left its view.
    if (isNew) {
      FitViewToExtent();
    } else {
      ZoomToFitIfNeeded(false, false);
    }
    StoreWinContext(window);
  }
  if (collecting) FreeSectPolys();
  EndModelAccess(0);
  ReselectEnvModel();
  ClearModelForBuild();
  if (DbWinRef() != back && back != nullptr && GetWinListIndex(back) >= 0) {
    StoreWinContext(DbWinRef());
    LoadWinContext(back, true);
  }
  ReportSectLine(4);
  ReportElapsed(2, start, GetTime(), false, false);
  StopProgress();
  if (result != 0) {
    // A failed rebuild is no success: the window keeps its old rebuild time and stays out of date.
    tb::SysBeep(1);
    char text[64];
    std::snprintf(text, sizeof text, "%d", result);
    PutReportLine(text);
  }
  return result;
}

void OpenSectWin(tb::WindowPtr window, int32_t markerId, tb::WindowPtr owner) {
  if (window != nullptr) {
    if (CurWin() != window) ActivateWin(window, true);
    if (IsSectOutOfDate(window)) RebuildFrontSect(false);
    return;
  }
  if (markerId == 0 || owner == nullptr) {
    tb::SysBeep(1);
    return;
  }
  if (DbWinKind() == kFloorPlanWinKind) StoreDbGlobals();
  CutPlane marker{};
  const int32_t ind = FindLiveMarker(markerId, &marker);
  if (ind == 0) {
    tb::SysBeep(1);
    return;
  }
  const bool frozen = (marker.SectFlags & SectFrozen) != 0;
  int16_t id = ValidSectId(marker.winId) ? marker.winId : 0;
  const bool stored = id != 0;
  if (!stored) NewSectionNumber(0, &id);
  // The new window's database is filled from the section's stored drawing, once: reading it again
  // would hold every element of it twice.
  int16_t readErr = -1;
  tb::WindowPtr w = OpenElemWin(owner, kSectWinKind, id, !stored, &readErr);
  if (w == nullptr) {
    tb::SysBeep(1);
    return;
  }
  if (WinRec* rec = GetWinRec(w)) rec->ref = markerId;
  if (SectWinState* st = GetSectWinState(w)) *st = SectWinState{};
  if (stored && readErr == 0) {
    SetWinChanged(w, false);
    ActivateWin(w, true);
    if (SectWinState* st = GetSectWinState(w)) st->flags = frozen ? SectFrozen : 0;
    RedrawWinContents(w);
    // A stored drawing is as old as the marker's last change.
    if (IsSectOutOfDate(w)) RebuildFrontSect(false);
    return;
  }
  if (RebuildSectWin(marker, owner, w, id, true, frozen) == 0) {
    ActivateWin(w, true);
    FinishRebuild(w, ind, id, frozen);
  } else {
    SetMarkerWinId(ind, id, frozen);
    ActivateWin(w, true);
  }
}

void RebuildFrontSect(bool frozen) {
  tb::WindowPtr front = CurWin();
  if (front == nullptr || GetWinKind(front) != kSectWinKind) return;
  tb::WindowPtr owner = GetLinkedWin(front);
  if (owner == nullptr) return;
  if (DbWinKind() == kFloorPlanWinKind) StoreDbGlobals();
  const WinRec* rec = GetWinRec(front);
  CutPlane marker{};
  const int32_t ind = rec != nullptr ? FindLiveMarker(rec->ref, &marker) : 0;
  if (ind == 0) {
    tb::SysBeep(1);
    return;
  }
  // A frozen section stays frozen: the freeze command sets the bit, nothing here clears it.
  const bool wasFrozen = (marker.SectFlags & SectFrozen) != 0;
  const bool nowFrozen = frozen || wasFrozen;
  int16_t id = ValidSectId(marker.winId) ? marker.winId : 0;
  bool isNew = false;
  if (id == 0) {
    NewSectionNumber(ind, &id);
    isNew = true;
  }
  if (RebuildSectWin(marker, owner, front, id, isNew, nowFrozen) != 0) return;
  if (CurWin() != front) ActivateWin(front, true);
  FinishRebuild(front, ind, id, nowFrozen);
}
