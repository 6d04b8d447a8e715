// The fixture of the dimension tools' tests: a plan window in front with its snap grid, one model
// unit a pixel (model y up: a point (x, -v) lies on pixel (h = x, v)), the dimension tools' settings
// reset, probe drawers that record what is drawn, and readers of the dimensions made.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/windows.h"
#include "settings/default_settings.h"
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/lin_dim_tool.h"
#include "tools/point_script.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "tools/tool_startup.h"
#include "windows/info_box.h"
#include "windows/window_updates.h"

namespace diminput {

class DimInputRig : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(12);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetToolDefaults();
    ResetToolDispatch();
    ResetLinDimDefaults();
    GetToolMethods() = ToolMethods{};
    SetUnIdCounter(100);
    InstallProbeDrawers();
    ASSERT_TRUE(NewSnapGridMap());
    const tb::Rect grid{0, 0, 300, 400};
    ASSERT_TRUE(InitSnapGrid(&grid));
    SnapInputs().gravity = 4;
    EmptyTypeSet(&PickKinds());
    AddToTypeSet(&PickKinds(), 5);  // the set in force before an input
  }
  void TearDown() override {
    SetCurWin(nullptr);
    DisposeDispLists();
    RemoveProbeDrawers();
    DisposeSnapGrid();
    DisposeSnapGridMap();
    window_.Close();
    ResetToolDispatch();
    ResetToolDefaults();
    ResetLinDimDefaults();
    ResetSnapInputs();
    UndoFixture::TearDown();
  }

  // The registered points of a kind in the whole grid.
  static int SnapPointsOfKind(uint8_t kind) {
    int n = 0;
    for (int32_t k = 0; k < kSnapCells; ++k) {
      const SnapCellHdr* cell = SnapCellAt(k);
      for (int32_t i = 0; cell != nullptr && i < cell->count; ++i) {
        const SnapPointEntry* e = SnapPointAt(cell->first + i);
        n += e != nullptr && e->ref.kind == kind ? 1 : 0;
      }
    }
    return n;
  }
  static std::vector<int32_t> Live(ElemTypeCode type) {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
      if (GetElemRec(type, i)->state > 0) out.push_back(i);
    }
    return out;
  }
  static Dim DimRec(int32_t ind) {
    Dim d;
    std::memcpy(&d, GetElemRec(kDimType, ind), sizeof d);
    return d;
  }
  // The chain of a dimension, first to last.
  static std::vector<DimElem> Chain(int32_t dimInd) {
    std::vector<DimElem> out;
    int32_t e = DimRec(dimInd).firstDimElem;
    for (int guard = 0; e >= 1 && e <= GetElemCount(kDimElemType, nullptr, false) && guard < 100; ++guard) {
      DimElem d;
      std::memcpy(&d, GetElemRec(kDimElemType, e), sizeof d);
      out.push_back(d);
      e = d.nextLink;
    }
    return out;
  }
  static std::string NoteText(int32_t note) {
    if (note < 1 || note > GetElemCount(kNoteType, nullptr, false)) return "";
    const Note* n = reinterpret_cast<const Note*>(GetElemRec(kNoteType, note));
    return std::string(n->text, strnlen(n->text, sizeof n->text));
  }
  static std::vector<std::pair<int16_t, int32_t>> Changes() { return LoggedChanges(); }
  // Runs the linear dimension tool from the click with the queued points; cancel queues a cancel
  // after them.
  static void RunDim(Coord click, std::initializer_list<Coord> pts, bool cancel = false) {
    for (const Coord& p : pts) pointscript::Give(p);
    if (cancel) pointscript::Cancel();
    InputDim(click);
    pointscript::Pending().clear();
  }
  // A wall from b to e (both with y below 0) of the thickness, its first face on its reference line.
  static int32_t AddWallAt(Coord b, Coord e, double thick) {
    const int32_t w = AddWall();
    Wall* wall = R<Wall>(kWallType, w);
    R<Node>(kNodeType, wall->begNode)->pos = b;
    R<Node>(kNodeType, wall->endNode)->pos = e;
    const double len = std::hypot(e.x - b.x, e.y - b.y);
    wall->dirX = (e.x - b.x) / len;
    wall->dirY = (e.y - b.y) / len;
    wall->thick = thick;
    wall->offset = 0.0;
    // Its body is a snap segment along its reference line.
    AddSnapSegment(CoordToPt(b), CoordToPt(e), b, e, SnapRef{2, 0, 1, w});
    return w;
  }

  pointscript::PlanInputWindow window_;
};

}  // namespace diminput
