// The fixture of the wall-making tests: a floor-plan database with a plan window, the Wall2 work
// buffers, probe drawers, known wall and Wall2 settings, and readers of walls and nodes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/handle_utils.h"
#include "base/tools_typesets.h"
#include "base/wall_side_offsets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/undo_redo.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/windows.h"
#include "settings/default_settings.h"
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "tools/input_services.h"
#include "tools/point_script.h"
#include "tools/wall_make.h"
#include "tools/wall_make_sel.h"
#include "walls/wall2_services.h"
#include "windows/window_updates.h"

// The same code goes to the begin and the end of a tool step, so that both name one command.
inline constexpr int16_t kRunCmd = 1035;

// Some tests call TearDown and SetUp themselves between cases to start from an empty database, so
// the two must stay repeatable and TearDown has to undo everything SetUp did.
class WallMakeRig : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    // The window has to be open before the next line, which makes the front window the current
    // one.
    window_.Open(2);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ASSERT_TRUE(InitWall2Work());
    ResetToolDefaults();
    // With the switch at 0 new segments become Walls; tests that want Wall2 elements set it to 1
    // after this.
    SetWall2Switch(0);
    SetUnIdCounter(100);
    InstallProbeDrawers();
    WallSettings& w = ToolDefaults().wall;
    w.pen = 5;
    w.fillPen = 6;
    w.layer = 1;
    w.refKind = 0;
    w.useCompPens = 1;
    w.height = 3.0;
    w.bottom = 0.5;
    w.thick = 0.3;
    w.offset = 0.1;
    w.fill = -2;
    w.material[0] = 7;
    w.material[1] = 8;
    w.material[2] = 9;
    // Ends in 09 so that counting up has to carry and keep its two digits, giving W-10.
    std::strcpy(w.idText, "W-09");
    Wall2Settings& w2 = ToolDefaults().wall2;
    w2.pen = 4;
    w2.fillPen = 3;
    w2.layer = 1;
    w2.refKind = 1;
    w2.height = 2.5;
    w2.begThick = 0.2;
    w2.endThick = 0.2;
    w2.offset = 0.0;
    w2.fill = 2;
    std::strcpy(w2.idText, "B-1");
  }
  void TearDown() override {
    // The fault hook goes first: a test that stopped early may have left it set, and it would then
    // fail allocations during the clean-up.
    tb::SetMemFaultHook(nullptr);
    ClearMemFullFlag();
    RemoveProbeDrawers();
    SetWall2Switch(0);
    FreeWall2Work();
    SetCurWin(nullptr);
    DisposeDispLists();  // the undo's redraw made them
    window_.Close();
    ResetToolDefaults();
    UndoFixture::TearDown();
  }

  static int32_t Count(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }
  // Undone elements can keep their place in the table, so this counts only records with a positive
  // state. Indices start at 1.
  static int32_t LiveCount(ElemTypeCode type) {
    int32_t n = 0;
    for (int32_t i = 1; i <= Count(type); ++i) n += GetElemRec(type, i)->state > 0 ? 1 : 0;
    return n;
  }
  // Returns a copy, so a test can hold several walls at once without keeping pointers into the
  // table.
  static Wall W(int32_t ind) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, ind), sizeof w);
    return w;
  }
  static Wall2 W2(int32_t ind) {
    Wall2 w;
    std::memcpy(&w, GetElemRec(kWall2Type, ind), sizeof w);
    return w;
  }
  static Node N(int32_t ind) {
    Node n;
    std::memcpy(&n, GetElemRec(kNodeType, ind), sizeof n);
    return n;
  }
  // Walls along a contour as one command, the way the tools run it.
  static std::vector<int32_t> Run(const std::vector<Coord>& pts, const std::vector<PolyArc>& arcs, bool closed) {
    // The begin and end calls bracket the whole contour, which makes all its walls a single undo
    // step.
    BeginToolStep(kRunCmd);
    std::vector<int32_t> made =
        WallsAlongContour(static_cast<int32_t>(pts.size()), pts.data(), arcs.empty() ? nullptr : &arcs, closed);
    EndToolStep(kRunCmd);
    return made;
  }

  static int32_t AddLineElem(Coord b, Coord e) {
    const int32_t i = AddElem(kLineType);
    Line* l = R<Line>(kLineType, i);
    l->beg = b;
    l->end = e;
    return i;
  }

  // A live fill whose polygon is the four corners in order (closed here); its index.
  static int32_t AddFill(const Coord (&corners)[4]) {
    // Point 0 is a filler because polygon points count from 1; the first corner is repeated as
    // point 5 to close the contour, which ends[1] = 5 marks as its last point.
    const Coord pts[6] = {{0, 0}, corners[0], corners[1], corners[2], corners[3], corners[0]};
    const int32_t ends[2] = {0, 5};
    const int32_t poly = NewPolyMemoInd();
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(WritePolyMemoFromPtrs(poly, pts, ends, nullptr, 5, 1, 0));
    const int32_t fill = AddElem(kHatchType);
    Hatch* h = R<Hatch>(kHatchType, fill);
    h->poly.poly = poly;
    // These counts must agree with the ones written to the polygon data above.
    h->poly.pointCount = 5;
    h->poly.contourCount = 1;
    return fill;
  }

  pointscript::PlanInputWindow window_;
};
