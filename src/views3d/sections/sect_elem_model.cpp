#include "views3d/sections/sect_elem_model.h"

#include <cmath>
#include <cstring>

#include "M/cutting_planes.h"
#include "M/model_facades.h"
#include "M/store/vect_out_opts.h"
#include "base/user_break.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/window_services.h"
#include "geom/view_projections.h"
#include "library/out2d_collector.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/memory.h"
#include "scripthost/model_build.h"
#include "views3d/output/sect_polys.h"
#include "views3d/output/vect_out.h"
#include "views3d/sections/sect_rebuild.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kSectKind = 22;
constexpr int16_t kSideEntry = 2;
constexpr int16_t kElemViewTitle = 68;
constexpr double kDegsPerRad = 57.29577951308232;

// The section polygons were opened by the last BuildSectElemModel and not freed yet.
bool gPolysOpen = false;

// Makes window the current context (the current one stored first); the one that was current.
tb::WindowPtr EnterContext(tb::WindowPtr window) {
  tb::WindowPtr back = DbWinRef();
  if (back != window && window != nullptr) {
    if (back != nullptr) StoreWinContext(back);
    LoadWinContext(window, true);
  }
  return back;
}

void LeaveContext(tb::WindowPtr back) {
  tb::WindowPtr now = DbWinRef();
  if (now == back || back == nullptr || GetWinListIndex(back) < 0) return;
  if (now != nullptr) StoreWinContext(now);
  LoadWinContext(back, true);
}

}  // namespace

bool BuildSectElemModel(int16_t count, const int16_t* types, const int32_t* indexes) {
  tb::WindowPtr front = CurWin();
  if (front == nullptr || GetWinKind(front) != kSectKind || count < 1 || types == nullptr || indexes == nullptr) {
    return false;
  }
  tb::WindowPtr owner = GetLinkedWin(front);
  const WinRec* rec = GetWinRec(front);
  if (owner == nullptr || rec == nullptr) return false;
  if (DbWinKind() == kFloorPlanWinKind) StoreDbGlobals();
  int32_t markerInd = 0;
  const ElemHead* found = FindPlanElemByUnId(kCutPlaneType, rec->ref, &markerInd);
  if (found == nullptr || found->state <= 0) return false;
  CutPlane marker;
  std::memcpy(&marker, found, sizeof marker);
  const MarkerCutLine line = SectionMarkerCutLine(marker);
  if (line.count < 1) return false;
  // The side-view entry seen as the window's rebuild sees its model (the elevation's angle runs the
  // other way round than the cut line's normal).
  if (StartSideViewModel(0, 0, line.angle * kDegsPerRad) < 0) return false;
  SetElevProj(static_cast<float>(-line.angle * kDegsPerRad));
  double low = 1, high = -1;
  SectVertRange(marker, &low, &high);
  m3d::CutRec recs[kMaxMarkerCutEntries + 5];
  const int16_t n = SectionCutToRecs(line.count, line.lengths, line.ox, line.oy, line.dx, line.dy, line.offsets,
                                     line.depth, low, high, recs);
  // The listed elements are the floor plan's: converted in the owner's context, with no selection
  // in force (the conversion would keep to it).
  tb::WindowPtr back = EnterContext(owner);
  SelFlags savedSel{};
  SaveSelFlags(&savedSel);
  RestoreSelFlags(SelFlags{});
  const bool built = GetSectRebuildProcs().buildElemListModel(count, types, indexes);
  RestoreSelFlags(savedSel);
  if (!built) {
    // Nothing converted is nothing to cut: the section of the whole plan is not made instead.
    ReselectEnvModel();
    LeaveContext(back);
    return false;
  }
  bool ok = RegenSectionModel(n, recs) >= 0;
  EndModelBuild(true, true);
  if (ok) {
    if (gPolysOpen) FreeSectPolys();
    gPolysOpen = InitSectPolys() == 0;
    ok = gPolysOpen;
  }
  if (ok) {
    const double target[3] = {std::cos(line.angle), std::sin(line.angle), 0};
    OutputModelBodies(const_cast<double*>(target), 0, 0);
  }
  ReselectEnvModel();
  LeaveContext(back);
  return ok && !IsInterrupted();
}

tb::Handle MakeSectElemImage(int32_t unId) {
  tb::WindowPtr current = DbWinRef();
  if (current == nullptr || GetWinKind(current) != kSectKind) return nullptr;
  StoreWinContext(current);
  if (SelectModelEntry(kSideEntry, false) != 0) return nullptr;
  VectOutSettings saved{};
  GetVectOut3D(&saved);
  SetVectOut3D(2, 1, 1, 1, 1, 3);
  tb::Handle image = nullptr;
  if (PushOut2DContext(true, true, 0, "", 3) == 0) {
    const bool failed = PutView3DToSectionElem(kElemViewTitle, unId, false, false, false);
    image = TakeOut2DData(false);
    PopOut2DContext();
    // The image is whole with its end record, as the symbol images of the conversion are.
    if ((failed || (image != nullptr && CloseSym2D(image) != 0)) && image != nullptr) {
      tb::DisposeHandle(image);
      image = nullptr;
    }
  }
  SetVectOut3D(saved);
  ReselectEnvModel();
  if (DbWinRef() != current) LoadWinContext(current, true);
  return image;
}

int16_t DropSectElemModel() {
  const int16_t result = SelectModelEntry(kSideEntry, false);
  if (result != 0) return result;
  if (gPolysOpen) FreeSectPolys();
  gPolysOpen = false;
  ReselectEnvModel();
  ClearModelForBuild();
  return result;
}
