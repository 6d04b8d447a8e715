// 3D > Cutting Planes through the real program: a line drawn with three clicks in the side view is
// the plan's cutting plane after OK, with its side picked by the third click; the dialog opens with
// the stored lines, Cancel keeps them, and OK while a line is being drawn only abandons that line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "M/cutting_planes.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "shell/menu_bar.h"
#include "program/program_rig.h"
#include "views3d/cutting_planes_dlg.h"

namespace cutting_planes_program_test {

namespace {

using e2e::FindingReal;
using e2e::Then;

constexpr int16_t k3DMenu = 132;
constexpr int16_t kCuttingPlanesItem = 5;
constexpr int16_t kSideView = 4;  // the item of view 1 (Y across, Z up)
constexpr int16_t kPen = 20;
constexpr int16_t kLabelZ = 9, kFieldZ = 12;
constexpr int16_t kDeleteAll = 25;

int16_t gDlg = 0;

void NoteSet(const std::string& when) {
  const CuttingPlaneSet& set = CutPlanes();
  e2e::Finding(when + " count", set.count);
  e2e::Finding(when + " pen", set.cutPen);
  e2e::Finding(when + " own", set.ownMaterials);
  if (set.count < 1) return;
  const CuttingLine& l = set.lines[0];
  e2e::Finding(when + " kind", l.kind);
  e2e::Finding(when + " line pen", l.pen);
  FindingReal(when + " a1", l.a1);
  FindingReal(when + " b1", l.b1);
  FindingReal(when + " a2", l.a2);
  FindingReal(when + " b2", l.b2);
}

void OpenDialog(const std::vector<tb::ModalStep>& steps, int nth, const std::string& when, std::function<void()> next) {
  tb::AnswerModal(gDlg, steps);
  if (!e2e::ScriptMenuChoice(k3DMenu, kCuttingPlanesItem)) e2e::Finding("no menu item", "");
  e2e::AfterModal(gDlg, nth, [when, next] {
    NoteSet(when);
    next();
  });
}

void CuttingPlanesByMenu() {
  Then([] {
    gDlg = CuttingPlanesDlgId();
    tb::MenuHandle m = GetSlotMenu(MenuSlotOf(k3DMenu));
    e2e::Finding("item enabled", m != nullptr && tb::IsMenuItemEnabled(m, kCuttingPlanesItem) ? 1 : 0);
    NoteSet("start");
    // From right to left along one row of the side view, then the side above the line.
    OpenDialog({tb::TypeIntoItem(kPen, "7"), tb::ClickItemAt(kSideView, 300, 60), tb::ClickItemAt(kSideView, 50, 60),
                tb::ClickItemAt(kSideView, 175, 20), tb::ClickItem(1)},
               0, "drawn", [] {
                 // Every line deleted, then Cancel: nothing changes.
                 OpenDialog({tb::ClickItem(kDeleteAll), tb::ClickItem(2)}, 1, "cancelled", [] {
                   // A line started, OK abandons it, a second OK stores the lines the dialog opened with.
                   OpenDialog({tb::ClickItemAt(kSideView, 100, 100), tb::ClickItem(1), tb::ClickItem(1)}, 2, "reopened", [] {
                     // A pen outside 1 to 99 is not taken.
                     OpenDialog({tb::TypeIntoItem(kPen, "0"), tb::ClickItem(1)}, 3, "pen 0", [] {
                       // Z locked at 5 by its label: both ends of a slanted drag take it, so the line
                       // is level.
                       OpenDialog({tb::ClickItem(kDeleteAll), tb::TypeIntoItem(kFieldZ, "5"), tb::ClickItem(kLabelZ),
                                   tb::ClickItemAt(kSideView, 300, 60), tb::ClickItemAt(kSideView, 50, 120),
                                   tb::ClickItemAt(kSideView, 175, 2), tb::ClickItem(1)},
                                  4, "locked", [] { e2e::QuitByMenu(); });
                     });
                   });
                 });
               });
  });
}

// A line drawn and deleted again by a double click on it (OK then stores no line, so the second
// press started none); a line whose end is clicked with Shift a few rows off the start's row snaps
// to the horizontal.
void DeleteAndSnap() {
  Then([] {
    gDlg = CuttingPlanesDlgId();
    OpenDialog({tb::ClickItemAt(kSideView, 300, 60), tb::ClickItemAt(kSideView, 50, 60), tb::ClickItemAt(kSideView, 175, 20),
                tb::DoubleClickItemAt(kSideView, 175, 60), tb::ClickItem(1)},
               0, "deleted", [] {
                 OpenDialog({tb::ClickItemAt(kSideView, 50, 60), tb::ModifiedClickItemAt(kSideView, 300, 70, tb::shiftKey),
                             tb::ClickItemAt(kSideView, 175, 20), tb::ClickItem(1)},
                            1, "snapped", [] {
                              OpenDialog({tb::ClickItem(kDeleteAll), tb::ClickItemAt(kSideView, 50, 60),
                                          tb::ClickItemAt(kSideView, 300, 70), tb::ClickItemAt(kSideView, 175, 20),
                                          tb::ClickItem(1)},
                                         2, "slanted", [] { e2e::QuitByMenu(); });
                            });
               });
  });
}

class CuttingPlanesProgram : public e2e::ProgramTest {};

TEST_F(CuttingPlanesProgram, ADoubleClickDeletesALineAndShiftSnapsItsEnd) {
  const e2e::RunResult r = Run(DeleteAndSnap);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("deleted count"), 0) << r.Describe();
  ASSERT_EQ(r.Int("snapped count"), 1) << r.Describe();
  EXPECT_EQ(r.Real("snapped b1"), r.Real("snapped b2")) << "level, though clicked ten rows apart" << r.Describe();
  EXPECT_EQ(r.Int("snapped kind"), 6) << "level lines also show in the front view" << r.Describe();
  ASSERT_EQ(r.Int("slanted count"), 1) << r.Describe();
  EXPECT_NE(r.Real("slanted b1"), r.Real("slanted b2")) << "without Shift the end stays where it was clicked"
                                                         << r.Describe();
  EXPECT_EQ(r.Int("slanted kind"), 1) << r.Describe();
}

TEST_F(CuttingPlanesProgram, ALineDrawnInTheDialogIsThePlansCuttingPlaneAfterOK) {
  const e2e::RunResult r = Run(CuttingPlanesByMenu);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no menu item")) << r.Describe();
  EXPECT_EQ(r.Int("item enabled"), 1) << r.Describe();
  EXPECT_EQ(r.Int("start count"), 0) << r.Describe();
  ASSERT_EQ(r.Int("drawn count"), 1) << r.Describe();
  // Drawn along a row of view 1: it also shows in view 2 (kind 6), cut with the typed pen.
  EXPECT_EQ(r.Int("drawn kind"), 6) << r.Describe();
  EXPECT_EQ(r.Int("drawn own"), 0) << r.Describe();
  EXPECT_EQ(r.Int("drawn pen"), 7) << r.Describe();
  EXPECT_EQ(r.Int("drawn line pen"), 7) << r.Describe();
  // The row makes it exactly horizontal; the side clicked above puts end 1 on the left, so that the
  // kept side lies on the left of end 1 to end 2. The row lies above the view's centre (Z = 0), the
  // ends on either side of Y = 0.
  EXPECT_EQ(r.Real("drawn b1"), r.Real("drawn b2")) << r.Describe();
  EXPECT_GT(r.Real("drawn b1"), 0) << r.Describe();
  EXPECT_LT(r.Real("drawn a1"), 0) << r.Describe();
  EXPECT_GT(r.Real("drawn a2"), 0) << r.Describe();
  // Cancel after deleting every line keeps the stored one.
  EXPECT_EQ(r.Int("cancelled count"), 1) << r.Describe();
  EXPECT_EQ(r.Real("cancelled a1"), r.Real("drawn a1")) << r.Describe();
  // The dialog opened again with the stored line: OK keeps it as it was, the abandoned one is not added.
  ASSERT_EQ(r.Int("reopened count"), 1) << r.Describe();
  EXPECT_EQ(r.Int("reopened kind"), 6) << r.Describe();
  EXPECT_EQ(r.Int("reopened pen"), 7) << r.Describe();
  for (const char* k : {"a1", "b1", "a2", "b2"})
    EXPECT_DOUBLE_EQ(r.Real(std::string("reopened ") + k), r.Real(std::string("drawn ") + k)) << k << r.Describe();
  ASSERT_EQ(r.Int("pen 0 count"), 1) << r.Describe();
  EXPECT_GE(r.Int("pen 0 pen"), 1) << r.Describe();
  EXPECT_LE(r.Int("pen 0 pen"), 99) << r.Describe();
  EXPECT_EQ(r.Int("pen 0 line pen"), r.Int("pen 0 pen")) << r.Describe();
  ASSERT_EQ(r.Int("locked count"), 1) << r.Describe();
  EXPECT_EQ(r.Int("locked kind"), 6) << r.Describe();
  // 5 in the working length unit: metres, or feet where a plain number is read as feet.
  const double z = r.Real("locked b1");
  EXPECT_TRUE(std::fabs(z - 5.0) < 1e-9 || std::fabs(z - 5 * 0.3048) < 1e-9) << r.Describe();
  EXPECT_EQ(r.Real("locked b1"), r.Real("locked b2")) << r.Describe();
  EXPECT_LT(r.Real("locked a1"), r.Real("locked a2")) << r.Describe();
}

}  // namespace

}  // namespace cutting_planes_program_test
