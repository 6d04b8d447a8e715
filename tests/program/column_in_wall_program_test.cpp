// A column placed on a wall through the real program. The wall and column tools are set to the empty
// fill in their settings dialogs (so that only lines show), the wall tool draws a wall along x (its
// body below its reference line, y -0.3 .. 0), the column tool places a 0.3 square column centred on
// the reference line. The screen shows the column merged with the wall: the column's contour only
// outside the wall's body (none across the body where it stands in it), the wall's face line broken
// over the column, its far face whole. Edit > Undo takes the column away and gives the plain wall's
// drawing back. Two more runs place a column on composite walls (zoomed in): one crossing the face
// and a skin boundary (each skin stops at the column), one that cuts only the core (the outer skin
// runs on over it). A last run turns a column 30 degrees in a curved wall: the wall's fill stops
// along the column's slanted sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "M/store/model_arrays.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"

namespace column_in_wall_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kColuTool = 4;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kWallDlg = 1231;
constexpr int16_t kWallFillItem = 30;
constexpr int16_t kColuDlg = 1240;
constexpr int16_t kColuFillItem = 33;

// Places the ink is counted in: thin rectangles over lines that the column and the wall may draw.
struct Probe {
  const char* name;
  Coord from, to;
};
const std::vector<Probe>& Probes() {
  static const std::vector<Probe> probes = {
      {"column edge inside wall", {2.92, -0.17}, {3.08, -0.13}},   // the column's edge at y -0.15
      {"column side inside wall", {2.83, -0.12}, {2.87, -0.04}},   // its side x 2.85 in the body
      {"column edge outside wall", {2.92, 0.13}, {3.08, 0.17}},    // its edge at y 0.15
      {"wall face over column", {2.92, -0.02}, {3.08, 0.02}},      // the face at y 0
      {"wall face away", {1.92, -0.02}, {2.08, 0.02}},
      {"wall far face", {2.92, -0.32}, {3.08, -0.28}},             // the face at y -0.3
  };
  return probes;
}

void Look(const std::string& when) {
  Finding(when + " columns", e2e::CountLiveElems(kColuType));
  for (const Probe& p : Probes()) Finding(when + " " + p.name, e2e::InkIn(p.from, p.to));
}

// A double click on a tool's button opens the tool's settings, answered by steps; next runs after.
void ToolDialog(int16_t tool, int16_t dlg, const std::vector<tb::ModalStep>& steps, void (*next)()) {
  tb::AnswerModal(dlg, steps);
  tb::Point p{};
  if (!e2e::ToolButtonPoint(tool, &p)) {
    Finding("missing tool button", tool);
    return e2e::QuitByMenu();
  }
  e2e::MoveTo(p);
  e2e::ClickAt(p);
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  e2e::AfterModal(dlg, 0, [next] {
    e2e::NoteModals();
    next();
  });
}

void UndoAndLook() {
  if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
  e2e::Pause(2);
  Then([] {
    Look("undone");
    e2e::QuitByMenu();
  });
}

void PlaceColumn() {
  if (!ClickTool(kColuTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({3, 0})) return e2e::QuitByMenu();
    Then([] {
      e2e::PressKey(27);
      e2e::Pause(2);
      Then([] {
        Look("column");
        e2e::DumpScreen();
        UndoAndLook();
      });
    });
  });
}

void DrawWall() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      Then([] {
        e2e::PressKey(27);
        Then([] {
          Finding("walls", e2e::CountLiveElems(kWallType));
          Look("wall");
          ToolDialog(kColuTool, kColuDlg, {tb::TypeIntoItem(kColuFillItem, "2"), tb::ClickItem(1)}, PlaceColumn);
        });
      });
    });
  });
}

void PlaceColumnOnWall() {
  ToolDialog(kWallTool, kWallDlg, {tb::TypeIntoItem(kWallFillItem, "2"), tb::ClickItem(1)}, DrawWall);
}

class ColumnInWallProgram : public e2e::ProgramTest {};

TEST_F(ColumnInWallProgram, AColumnOnAWallDrawsMergedWithItAndUndoGivesThePlainWallBack) {
  const e2e::RunResult r = Run(PlaceColumnOnWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("column columns"), 1) << r.Describe();
  EXPECT_EQ(r.Int("undone columns"), 0) << r.Describe();

  // The plain wall: both faces drawn, nothing where the column will stand outside it.
  EXPECT_GT(r.Int("wall wall face over column"), 2) << r.Describe();
  EXPECT_GT(r.Int("wall wall far face"), 2) << r.Describe();
  EXPECT_EQ(r.Int("wall column edge outside wall"), 0) << r.Describe();
  EXPECT_EQ(r.Int("wall column edge inside wall"), 0) << r.Describe();

  // With the column: its contour outside the wall, none inside the body; the wall's face cut at the
  // column, its far face and the face away from the column untouched.
  EXPECT_GT(r.Int("column column edge outside wall"), 2) << r.Describe();
  EXPECT_EQ(r.Int("column column edge inside wall"), 0) << r.Describe();
  EXPECT_EQ(r.Int("column column side inside wall"), 0) << r.Describe();
  EXPECT_EQ(r.Int("column wall face over column"), 0) << r.Describe();
  EXPECT_GT(r.Int("column wall far face"), 2) << r.Describe();
  EXPECT_GT(r.Int("column wall face away"), 2) << r.Describe();

  // Undone: the plain wall's drawing again.
  for (const Probe& p : Probes()) {
    EXPECT_EQ(r.Int(std::string("undone ") + p.name), r.Int(std::string("wall ") + p.name)) << p.name << "\n" << r.Describe();
  }
}


// ---- A column standing in a composite wall ----
// The wall takes composite 3 (three skins: hatched, empty and hatched; a fill typed as -3), the
// column the empty fill and a core of 0.5 x 0.5 ft, centred 0.03 m in from the wall's face at y 0:
// it crosses that face and the first skin boundary and stops short of the far face. View > Zoom In
// brings the place up to about 550 pixels a metre. The column's contour is broken inside the wall,
// which has a skin of the column's (empty) fill.
constexpr int16_t kColuSizeXItem = 35;
constexpr int16_t kViewMenu = 133;
constexpr int16_t kZoomInItem = 6;
constexpr int16_t kColuSizeYItem = 37;
constexpr int16_t kColuVeneerKindItem = 46;
constexpr double kFoot = 0.3048;

// Ink in a probe, noted under the phase's name; the probes lie about the column of half size h at
// (3, cy) in a wall whose body runs from y 0 down to y -thick.
void LookAtComposite(const std::string& when, double cy, double h, double thick) {
  const double x0 = 3 - h, x1 = 3 + h, y0 = cy - h, y1 = cy + h;
  Finding(when + " columns", e2e::CountLiveElems(kColuType));
  // Inside the column (its outline kept clear by 0.015): no wall fill and no skin line there.
  Finding(when + " column interior", e2e::InkIn({x0 + 0.015, std::max(y0, -thick) + 0.015}, {x1 - 0.015, -0.015}));
  // The wall's face at y 0 over the column's width.
  Finding(when + " face over column", e2e::InkIn({x0 + 0.015, -0.004}, {x1 - 0.015, 0.004}));
  // The column's edge outside the wall.
  Finding(when + " column edge outside", e2e::InkIn({x0 + 0.015, y1 - 0.01}, {x1 - 0.015, y1 + 0.01}));
  // The wall's body right beside the column, and the far face under it.
  Finding(when + " body beside column", e2e::InkIn({x0 - 0.12, std::max(y0, -thick) + 0.015}, {x0 - 0.02, -0.015}));
  Finding(when + " far face", e2e::InkIn({x0 + 0.015, -thick - 0.01}, {x1 - 0.015, -thick + 0.005}));
  // The band just inside the face over the column's width, and the column's side line there.
  Finding(when + " outer band", e2e::InkIn({x0 + 0.01, -0.009}, {x1 - 0.01, -0.003}));
  Finding(when + " column side in outer band", e2e::InkIn({x0 - 0.004, -0.009}, {x0 + 0.004, -0.003}));
  // Away from the column the wall is drawn as before.
  Finding(when + " away", e2e::InkIn({x0 - 0.4, -thick + 0.01}, {x0 - 0.2, -0.01}));
}

struct CompositeRun {
  double cy = 0;
  double half = 0;
  double thick = 0;
  bool centred = false;   // the column stands at the middle of the wall's thickness
  bool then3D = false;    // the run goes on to the 3D window (ModelAtTheColumn)
};
CompositeRun& Comp() {
  static CompositeRun c;
  return c;
}

void ModelAtTheColumn();

void PlaceColumnInComposite() {
  if (!ClickTool(kColuTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({3, Comp().cy})) return e2e::QuitByMenu();
    Then([] {
      e2e::PressKey(27);
      e2e::Pause(2);
      Then([] {
        const int32_t c = e2e::FirstLiveElem(kColuType);
        if (c > 0) {
          Colu colu;
          std::memcpy(&colu, GetElemRec(kColuType, c), sizeof colu);
          FindingReal("column size", colu.coreSizeX);
          Finding("column core only", colu.bytes126[0]);
          const char* comp = GetAttrRec(kAttrComposite, 1);
          if (comp != nullptr) {
            CompVariation var;
            std::memcpy(&var, comp + sizeof(CompositeRec), sizeof var);
            std::string flags;
            for (int16_t i = 0; i < var.nSkins && i < kMaxSkins; ++i) flags += std::to_string(var.skins[i].flagBits) + " ";
            Finding("composite 1 skin flags", flags);
          }
        }
        LookAtComposite("column", Comp().cy, Comp().half, Comp().thick);
        e2e::DumpScreen();
        if (Comp().then3D) return ModelAtTheColumn();
        e2e::QuitByMenu();
      });
    });
  });
}

// View > Zoom In by two clicks at the corners a and b; next runs when the plan is drawn again.
void ZoomTo(Coord a, Coord b, std::function<void()> next) {
  if (!e2e::ScriptMenuChoice(kViewMenu, kZoomInItem)) Finding("no zoom item", "");
  Then([a, b, next] {
    tb::Point pa{}, pb{};
    if (!e2e::PlanPoint(a, &pa) || !e2e::PlanPoint(b, &pb)) {
      Finding("zoom corners off the window", "");
      return e2e::QuitByMenu();
    }
    e2e::ClickAt(pa);
    e2e::Pause(tb::GetDblTime() + 2);
    e2e::MoveTo(pb);
    e2e::Pause(2);
    e2e::ClickAt(pb);
    e2e::Pause(2);
    Then(next);
  });
}

void DrawCompositeWall(const std::vector<tb::ModalStep>& coluSteps) {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([coluSteps] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([coluSteps] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      Then([coluSteps] {
        e2e::PressKey(27);
        Then([coluSteps] {
          Finding("walls", e2e::CountLiveElems(kWallType));
          const int32_t w = e2e::FirstLiveElem(kWallType);
          if (w > 0) {
            Wall wall;
            std::memcpy(&wall, GetElemRec(kWallType, w), sizeof wall);
            Comp().thick = wall.thick;
            if (Comp().centred) Comp().cy = -wall.thick / 2;
            FindingReal("wall thick", wall.thick);
          }
          ZoomTo({2.4, -0.7}, {3.6, 0.5}, [coluSteps] {
            tb::Point a{}, b{};
            if (e2e::PlanPoint({2.5, 0}, &a) && e2e::PlanPoint({3.5, 0}, &b)) Finding("pixels per metre", b.h - a.h);
            LookAtComposite("wall", Comp().cy, Comp().half, Comp().thick);
            ToolDialog(kColuTool, kColuDlg, coluSteps, PlaceColumnInComposite);
          });
        });
      });
    });
  });
}

void PlaceColumnOnCompositeWall() {
  Comp() = CompositeRun{-0.03, 0.25 * kFoot, 0};
  ToolDialog(kWallTool, kWallDlg, {tb::TypeIntoItem(kWallFillItem, "-3"), tb::ClickItem(1)}, [] {
    DrawCompositeWall({tb::TypeIntoItem(kColuFillItem, "2"), tb::TypeIntoItem(kColuSizeXItem, "0.5"),
                       tb::TypeIntoItem(kColuSizeYItem, "0.5"), tb::ClickItem(1)});
  });
}

TEST_F(ColumnInWallProgram, EachSkinOfACompositeStopsAtTheColumn) {
  const e2e::RunResult r = Run(PlaceColumnOnCompositeWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("column columns"), 1) << r.Describe();
  ASSERT_NEAR(r.Real("column size"), 0.5 * kFoot, 1e-9) << r.Describe();
  // Before the column: the hatched skins and the face run through where it will stand.
  EXPECT_GT(r.Int("wall column interior"), 10) << r.Describe();
  EXPECT_GT(r.Int("wall face over column"), 2) << r.Describe();
  EXPECT_EQ(r.Int("wall column edge outside"), 0) << r.Describe();
  // With it: no skin fill or skin line inside the column, a gap in the face, the column's edge
  // outside the wall; the skins' fills reach up to the column, the far face and the wall away
  // from the column are as they were.
  EXPECT_EQ(r.Int("column column interior"), 0) << r.Describe();
  EXPECT_EQ(r.Int("column face over column"), 0) << r.Describe();
  EXPECT_GT(r.Int("column column edge outside"), 2) << r.Describe();
  EXPECT_GT(r.Int("column body beside column"), 10) << r.Describe();
  EXPECT_EQ(r.Int("column far face"), r.Int("wall far face")) << r.Describe();
  EXPECT_GT(r.Int("wall away"), 10) << r.Describe();
  EXPECT_EQ(r.Int("column away"), r.Int("wall away")) << r.Describe();
}


// A column that cuts only the core: Options > Composites, answered with OK, marks the thickest skin
// of each composite as its core (the middle one of composite 1: a thin skin, the core, a thin skin);
// the wall takes composite 1, the column the veneer kind "Finish" (it cuts only the walls' cores),
// and stands centred on the wall's face at y 0, crossing the face and the core's boundary on that
// side. The outer skin runs on over the column: its face line is not broken and the skin is drawn
// as it was, with no column contour over it; the core is cut at the column.
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kCompositesItem = 13;
constexpr int16_t kCompositesDlg = 2000;

void PlaceCoreCutColumnOnCompositeWall() {
  Comp() = CompositeRun{0, 0.25 * kFoot, 0};
  ToolDialog(kWallTool, kWallDlg, {tb::TypeIntoItem(kWallFillItem, "-1"), tb::ClickItem(1)}, [] {
    tb::AnswerModal(kCompositesDlg, {tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kCompositesItem)) Finding("no composites item", "");
    e2e::AfterModal(kCompositesDlg, 0, [] {
      DrawCompositeWall({tb::TypeIntoItem(kColuFillItem, "2"), tb::TypeIntoItem(kColuSizeXItem, "0.5"),
                         tb::TypeIntoItem(kColuSizeYItem, "0.5"), tb::PickPopupEntry(kColuVeneerKindItem, 2),
                         tb::ClickItem(1)});
    });
  });
}

TEST_F(ColumnInWallProgram, AColumnCuttingOnlyTheCoreLeavesTheOuterSkinDrawnThrough) {
  const e2e::RunResult r = Run(PlaceCoreCutColumnOnCompositeWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("column columns"), 1) << r.Describe();
  ASSERT_EQ(r.Get("composite 1 skin flags"), "0 2 0 ") << "the middle skin is the core\n" << r.Describe();
  ASSERT_EQ(r.Int("column core only"), 1) << r.Describe();
  // The face and the outer skin run on over the column, with no column contour across the skin.
  EXPECT_GT(r.Int("wall face over column"), 2) << r.Describe();
  EXPECT_EQ(r.Int("column face over column"), r.Int("wall face over column")) << r.Describe();
  EXPECT_EQ(r.Int("column outer band"), r.Int("wall outer band")) << r.Describe();
  EXPECT_EQ(r.Int("column column side in outer band"), 0) << r.Describe();
  // The core is cut at the column; the column's contour shows outside the wall.
  EXPECT_GT(r.Int("wall column interior"), 10) << r.Describe();
  EXPECT_EQ(r.Int("column column interior"), 0) << r.Describe();
  EXPECT_GT(r.Int("column column edge outside"), 2) << r.Describe();
  EXPECT_EQ(r.Int("column far face"), r.Int("wall far face")) << r.Describe();
  EXPECT_GT(r.Int("wall away"), 10) << r.Describe();
  EXPECT_EQ(r.Int("column away"), r.Int("wall away")) << r.Describe();
}


// A column that cuts only the core and stands at the middle of the wall, its core 0.5 ft deep and
// without a veneer thickness: it crosses both faces of the core (5.5 in deep) and stops short of
// both faces of the wall (6.5 in). Window > 3D Window and View > Rebuild: the wall's body has a gap
// through its whole thickness where the column stands, and the column's body fills it from face to
// face, its veneer taking up the wall's outer skins, the faces it shows there in the material of the
// wall's faces.
constexpr int16_t kColuVeneerThickItem = 45;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kRebuildItem = 2;
constexpr int16_t k3DWindowKind = 27;

// The x and y ranges of a body's vertices.
struct BodySpan {
  double lo = 1e9, hi = -1e9, xlo = 1e9, xhi = -1e9;
};
BodySpan SpanOf(const ModelBody& b) {
  BodySpan s;
  for (int32_t v = b.vertFirst; v >= 1 && v <= b.vertLast; ++v) {
    ModelVert* vp = nullptr;
    const ModelVert* p = GetVert(&vp, v);
    if (p == nullptr) continue;
    s.lo = std::min(s.lo, p->y);
    s.hi = std::max(s.hi, p->y);
    s.xlo = std::min(s.xlo, p->x);
    s.xhi = std::max(s.xhi, p->x);
  }
  return s;
}

// The materials of a body's polygons whose vertices all lie in the plane y = at, within xlo..xhi.
std::string FaceMaterials(const ModelBody& b, double at, double xlo, double xhi) {
  std::string out;
  for (int32_t g = b.pgonFirst; g >= 1 && g <= b.pgonLast; ++g) {
    ModelPgon* gp = nullptr;
    const ModelPgon* pg = GetPgon(&gp, g);
    if (pg == nullptr) continue;
    bool inPlane = true;
    int32_t verts = 0;
    for (int32_t k = pg->pedgFirst; k <= pg->pedgLast && inPlane; ++k) {
      int32_t* ep = nullptr;
      const int32_t* e = GetPedg(&ep, b.pedgFirst + k);
      if (e == nullptr || *e == 0) continue;  // 0 parts a hole from the outline
      ModelEdge* edp = nullptr;
      const ModelEdge* ed = GetEdge(&edp, b.edgeFirst + std::abs(*e) - 1);
      if (ed == nullptr) continue;
      for (int32_t vi : {ed->v1, ed->v2}) {
        ModelVert* vp = nullptr;
        const ModelVert* p = GetVert(&vp, b.vertFirst + vi);
        if (p == nullptr) continue;
        ++verts;
        inPlane = std::fabs(p->y - at) < 1e-5 && p->x > xlo - 1e-5 && p->x < xhi + 1e-5;
        if (!inPlane) break;
      }
    }
    if (inPlane && verts > 0) out += std::to_string(pg->iumat) + " ";
  }
  return out;
}

void ModelAtTheColumn() {
  const int32_t c = e2e::FirstLiveElem(kColuType);
  if (c > 0) {
    Colu colu;
    std::memcpy(&colu, GetElemRec(kColuType, c), sizeof colu);
    FindingReal("column centre y", colu.centre.y);
    FindingReal("column depth", colu.coreSizeY + 2 * colu.veneerThick);
    FindingReal("column centre x", colu.centre.x);
    FindingReal("column width", colu.coreSizeX + 2 * colu.veneerThick);
    Finding("column square", std::fabs(colu.rotSin) < 1e-9 ? 1 : 0);
  }
  const int16_t item = placed_door_steps::WindowMenuItemOf(k3DWindowKind);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
    Then([] {
      Finding("bodies", GetBodyNum());
      for (int32_t i = 1; i <= GetBodyNum(); ++i) {
        ModelBody* bp = nullptr;
        const ModelBody* b = GetBody(&bp, i);
        if (b == nullptr) continue;
        const BodySpan s = SpanOf(*b);
        // The column's body is short; of the wall's (one piece or one each side of the column)
        // the piece from the wall's begin is looked at.
        if (s.xhi - s.xlo >= 1 && s.xlo > 1) continue;
        const std::string who = s.xhi - s.xlo < 1 ? "column body" : "wall";
        FindingReal(who + " y lo", s.lo);
        FindingReal(who + " y hi", s.hi);
        FindingReal(who + " x lo", s.xlo);
        FindingReal(who + " x hi", s.xhi);
        // The materials of the body's polygons on the wall's two faces.
        Finding(who + " face 0 materials", FaceMaterials(*b, 0.0, s.xlo, s.xhi));
        Finding(who + " far face materials", FaceMaterials(*b, -Comp().thick, s.xlo, s.xhi));
      }
      e2e::QuitByMenu();
    });
  });
}

void PlaceCentredCoreCutColumn() {
  Comp() = CompositeRun{0, 0.25 * kFoot, 0, true, true};
  ToolDialog(kWallTool, kWallDlg, {tb::TypeIntoItem(kWallFillItem, "-1"), tb::ClickItem(1)}, [] {
    tb::AnswerModal(kCompositesDlg, {tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kCompositesItem)) Finding("no composites item", "");
    e2e::AfterModal(kCompositesDlg, 0, [] {
      DrawCompositeWall({tb::TypeIntoItem(kColuFillItem, "2"), tb::TypeIntoItem(kColuSizeXItem, "0.5"),
                         tb::TypeIntoItem(kColuSizeYItem, "0.5"), tb::TypeIntoItem(kColuVeneerThickItem, "0"),
                         tb::PickPopupEntry(kColuVeneerKindItem, 2), tb::ClickItem(1)});
    });
  });
}

TEST_F(ColumnInWallProgram, A3DColumnCuttingOnlyTheCoreFillsTheWallFromFaceToFace) {
  const e2e::RunResult r = Run(PlaceCentredCoreCutColumn);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("column columns"), 1) << r.Describe();
  ASSERT_EQ(r.Int("column core only"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  ASSERT_GE(r.Int("bodies"), 2) << r.Describe();
  const double thick = r.Real("wall thick"), depth = r.Real("column depth"), cy = r.Real("column centre y");
  // The column crosses the core's faces and stops short of the wall's, on both sides.
  ASSERT_GT(depth, thick - 2 * 0.0127 + 0.001) << r.Describe();
  ASSERT_LT(cy + depth / 2, -0.001) << r.Describe();
  ASSERT_GT(cy - depth / 2, -thick + 0.001) << r.Describe();
  EXPECT_NEAR(r.Real("wall y lo"), -thick, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("wall y hi"), 0.0, 1e-6) << r.Describe();
  // The column's body reaches both faces of the wall.
  EXPECT_NEAR(r.Real("column body y lo"), -thick, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("column body y hi"), 0.0, 1e-6) << r.Describe();
  // Along the wall it keeps to the column's own extent, the hole the wall has for it: it runs into
  // none of the wall's skins beyond the hole.
  ASSERT_EQ(r.Int("column square"), 1) << r.Describe();
  const double cx = r.Real("column centre x"), width = r.Real("column width");
  EXPECT_NEAR(r.Real("column body x lo"), cx - width / 2, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("column body x hi"), cx + width / 2, 1e-6) << r.Describe();
  // Its faces there are in the materials of the wall's faces.
  const std::string face0 = r.Get("wall face 0 materials"), far = r.Get("wall far face materials");
  ASSERT_FALSE(face0.empty()) << r.Describe();
  ASSERT_FALSE(far.empty()) << r.Describe();
  EXPECT_EQ(r.Get("column body face 0 materials"), face0.substr(0, face0.find(' ') + 1)) << r.Describe();
  EXPECT_EQ(r.Get("column body far face materials"), far.substr(0, far.find(' ') + 1)) << r.Describe();
}


// ---- A turned column in a curved wall ----
// The column tool takes the empty fill and a core of 2 x 2 ft; the wall keeps the solid fill. The
// wall tool draws an arc wall about (3, -3) of radius 3 from its right to its left over the top (its
// body on one side of the arc through (3, 0)); the view is zoomed in; the column tool, set to
// its turned placement, places a column at the body's middle turned 30 degrees. Where the column's
// two slanted sides cross the wall's body, the solid fill must stop at them: at two depths of the
// body, a point just outside each side has ink and one just inside has none.
constexpr int16_t kRefColuMethod = 1109;

struct TurnedRun {
  double thick = 0;
  double side = 1;  // +1: the body lies outside the arc (above (3, 0)), -1 inside
  Coord centre{};
  double rotCos = 1, rotSin = 0, half = 0;
};
TurnedRun& Turned() {
  static TurnedRun t;
  return t;
}

// The point at angle phi on the circle of radius rho about the arc's centre (3, -3).
Coord OnArc(double rho, double phi) { return {3 + rho * std::cos(phi), -3 + rho * std::sin(phi)}; }

// Where the column side (local x = side * half) meets the circle of radius rho near the top.
double SideAngle(double rho, int side) {
  const TurnedRun& t = Turned();
  auto localX = [&](double phi) {
    const Coord p = OnArc(rho, phi);
    return (p.x - t.centre.x) * t.rotCos + (p.y - t.centre.y) * t.rotSin - side * t.half;
  };
  // localX falls as phi grows (the point moves to -x); bracket about the top.
  double lo = 1.5707963267948966 - 0.5, hi = 1.5707963267948966 + 0.5;
  for (int k = 0; k < 60; ++k) {
    const double mid = (lo + hi) / 2;
    if (localX(mid) > 0) lo = mid;
    else hi = mid;
  }
  return (lo + hi) / 2;
}

void LookAtTurned(const std::string& when) {
  const TurnedRun& t = Turned();
  for (double depth : {0.3, 0.7}) {
    const double rho = 3 + t.side * depth * t.thick;
    for (int side : {1, -1}) {
      const double phi = SideAngle(rho, side);
      const double step = 0.035 / rho;  // 3.5 cm along the arc
      const Coord out = OnArc(rho, phi - side * step), in = OnArc(rho, phi + side * step);
      const std::string name = std::string(side > 0 ? " right" : " left") + (depth < 0.5 ? " upper" : " lower");
      Finding(when + name + " outside", e2e::InkIn({out.x - 0.008, out.y - 0.008}, {out.x + 0.008, out.y + 0.008}));
      Finding(when + name + " inside", e2e::InkIn({in.x - 0.008, in.y - 0.008}, {in.x + 0.008, in.y + 0.008}));
    }
  }
}

void PlaceTurnedColumn() {
  if (!ClickTool(kColuTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kRefColuMethod, 2)) return e2e::QuitByMenu();
    Then([] {
      const Coord c{3, Turned().side * Turned().thick / 2};
      const Coord dir{c.x + 0.25 * std::cos(0.5235987755982988), c.y + 0.25 * std::sin(0.5235987755982988)};
      if (!ClickPlan(c) || !ClickPlan(dir)) return e2e::QuitByMenu();
      Then([] {
        e2e::PressKey(27);
        e2e::Pause(2);
        Then([] {
          Finding("turned columns", e2e::CountLiveElems(kColuType));
          const int32_t ind = e2e::FirstLiveElem(kColuType);
          if (ind > 0) {
            Colu colu;
            std::memcpy(&colu, GetElemRec(kColuType, ind), sizeof colu);
            TurnedRun& t = Turned();
            t.centre = colu.centre;
            t.rotCos = colu.rotCos;
            t.rotSin = colu.rotSin;
            t.half = colu.coreSizeX / 2;
            FindingReal("column angle", std::atan2(colu.rotSin, colu.rotCos));
            FindingReal("column size", colu.coreSizeX);
          }
          LookAtTurned("column");
          e2e::DumpScreen();
          e2e::QuitByMenu();
        });
      });
    });
  });
}

void DrawArcWall() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    // The fifth method: an arc from its centre, its radius point and its end.
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 5)) return e2e::QuitByMenu();
    Then([] {
      const double d = 3 * std::sqrt(0.5);
      if (!ClickPlan({3, -3}) || !ClickPlan({3 + d, -3 + d})) return e2e::QuitByMenu();
      Then([d] {
        // Over the top to the end, so that the arc runs through (3, 0).
        tb::Point over{};
        if (e2e::PlanPoint({3, 0.2}, &over)) e2e::MoveTo(over);
        e2e::Pause(2);
        if (!ClickPlan({3 - d, -3 + d})) return e2e::QuitByMenu();
        Then([] {
          e2e::PressKey(27);
          Then([] {
            Finding("turned walls", e2e::CountLiveElems(kWallType));
            const int32_t w = e2e::FirstLiveElem(kWallType);
            if (w > 0) {
              Wall wall;
              std::memcpy(&wall, GetElemRec(kWallType, w), sizeof wall);
              Turned().thick = wall.thick;
              FindingReal("wall arc", wall.arcAngle);
            }
            ZoomTo({2.4, -0.7}, {3.6, 0.5}, [] {
              // Before the column: a turned column's place as if it stood there already.
              TurnedRun& t = Turned();
              const int64_t above = e2e::InkIn({2.99, t.thick / 2 - 0.01}, {3.01, t.thick / 2 + 0.01});
              const int64_t below = e2e::InkIn({2.99, -t.thick / 2 - 0.01}, {3.01, -t.thick / 2 + 0.01});
              Finding("body above", above);
              Finding("body below", below);
              t.side = above >= below ? 1 : -1;
              t.centre = {3, t.side * t.thick / 2};
              t.rotCos = std::cos(0.5235987755982988);
              t.rotSin = std::sin(0.5235987755982988);
              t.half = kFoot;
              LookAtTurned("wall");
              PlaceTurnedColumn();
            });
          });
        });
      });
    });
  });
}

void PlaceTurnedColumnInCurvedWall() {
  ToolDialog(kColuTool, kColuDlg,
             {tb::TypeIntoItem(kColuFillItem, "2"), tb::TypeIntoItem(kColuSizeXItem, "2"),
              tb::TypeIntoItem(kColuSizeYItem, "2"), tb::ClickItem(1)},
             DrawArcWall);
}

TEST_F(ColumnInWallProgram, ATurnedColumnCutsACurvedWallAlongItsSides) {
  const e2e::RunResult r = Run(PlaceTurnedColumnInCurvedWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("turned walls"), 1) << r.Describe();
  ASSERT_GT(std::fabs(r.Real("wall arc")), 0.1) << r.Describe();
  ASSERT_EQ(r.Int("turned columns"), 1) << r.Describe();
  // The direction click lands on a pixel.
  ASSERT_NEAR(r.Real("column angle"), 0.5235987755982988, 0.02) << r.Describe();
  ASSERT_NEAR(r.Real("column size"), 2 * kFoot, 1e-9) << r.Describe();
  for (const char* side : {" right", " left"}) {
    for (const char* depth : {" upper", " lower"}) {
      const std::string at = std::string(side) + depth;
      // The solid body runs through before the column stands there.
      EXPECT_GT(r.Int("wall" + at + " outside"), 10) << at << "\n" << r.Describe();
      EXPECT_GT(r.Int("wall" + at + " inside"), 10) << at << "\n" << r.Describe();
      // With it, the fill stops at the column's slanted side.
      EXPECT_GT(r.Int("column" + at + " outside"), 10) << at << "\n" << r.Describe();
      EXPECT_EQ(r.Int("column" + at + " inside"), 0) << at << "\n" << r.Describe();
    }
  }
}

}  // namespace

}  // namespace column_in_wall_program_test
