// The projection dialogs tried as a new user would: a wall drawn with the wall tool, Window > 3D
// Window, 3D > Projection. The parallel dialog switches to the perspective dialog and back; there a
// standard projection is chosen from the popup, the view keyframe list stores the view as "Front"
// (the name prompt answered) with 10 frames between views, and OK in both dialogs draws the 3D window
// again, with ink at the wall's corners where the new projection puts them. File > Save As, Close and
// Open bring the keyframe list back. 3D > Projection once more, the switch to the perspective dialog,
// a drag in its plan preview and Cancel leave the view record and the 3D window's pixels as they were.
// In the perspective dialog a drag with the drag key (Insert) held takes the camera wherever the drag
// goes; a drag without it turns the camera about the target at the distance it had.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "M/store/env_record.h"
#include "database/element_tables.h"
#include "dialogs/dialog_items.h"
#include "geom/view_projections.h"
#include "planfile/view_keyframes.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "views3d/view3d_state.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace projection_dialogs_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t k3DMenu = 132, kProjectionItem = 1;
constexpr int16_t kFileMenu = 129, kCloseItem = 4;
constexpr int16_t kWindowMenu = 134, kPlanKind = 20;
constexpr int16_t kParallelDlg = 30300, kKeyListDlg = 30301, kNamePrompt = 30302, kPerspDlg = 1205;
// Popup 13's second entry is the standard projection of kind 3.
constexpr int16_t kStdPopupEntry = 2, kStdKind = 3;
constexpr double kWallLen = 6;

// The ink within a pixel of a model point's place in the 3D window; -1 when it lies outside.
int64_t InkAtModel(tb::WindowPtr w, double x, double y, double z) {
  tb::Point p{};
  if (w == nullptr || !e2e::Model3DPixel(w, x, y, z, &p)) return -1;
  const tb::Rect r = GetWinDrawRect(w, 27);
  if (p.h < r.left + 2 || p.h > r.right - 3 || p.v < r.top + 2 || p.v > r.bottom - 3) return -1;
  const tb::Rect around{static_cast<int16_t>(p.v - 1), static_cast<int16_t>(p.h - 1), static_cast<int16_t>(p.v + 2),
                        static_cast<int16_t>(p.h + 2)};
  return e2e::InkInWindow(w, around);
}

std::string CornerPlace(tb::WindowPtr w, double x, double y, double z) {
  tb::Point p{};
  if (w == nullptr || !e2e::Model3DPixel(w, x, y, z, &p)) return "none";
  return std::to_string(p.h) + "," + std::to_string(p.v);
}

// A checksum of the 3D window's drawing rectangle where no other window (a palette) covers it.
int64_t PictureSum(tb::WindowPtr w) {
  if (w == nullptr) return -1;
  const tb::Rect r = GetWinDrawRect(w, 27);
  int64_t sum = 0;
  for (int16_t v = r.top; v < r.bottom; ++v) {
    for (int16_t h = r.left; h < r.right; ++h) {
      tb::WindowPtr over = nullptr;
      tb::FindWindow(e2e::GlobalOf(w, tb::Point{v, h}), &over);
      if (over == w) sum = sum * 31 + e2e::WindowPixel(w, tb::Point{v, h});
    }
  }
  return sum;
}

std::string RecordBytes() {
  const Proj3DSettings& p = View3DWin().planViewRec;
  return std::string(reinterpret_cast<const char*>(&p), sizeof p);
}

void NoteKeyframes(const std::string& key) {
  Finding(key + " views", gViewKeyList.count);
  Finding(key + " between", gViewKeyList.framesBetween);
  ViewKeyframe k{};
  if (GetViewKeyframe(0, &k)) {
    Finding(key + " name", k.name);
    Finding(key + " kind", k.projKind);
  }
}

// ---- the second run: perspective, a drag, Cancel ----

void AfterCancel(int64_t sumBefore, std::string recordBefore) {
  tb::WindowPtr w = FindWin(27);
  Finding("record kept", RecordBytes() == recordBefore ? 1 : 0);
  Finding("picture kept", PictureSum(w) == sumBefore ? 1 : 0);
  e2e::QuitByMenu();
}

void CancelAfterADrag() {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr || CurWin() != w) {
    Finding("3D window not in front again", 1);
    return e2e::QuitByMenu();
  }
  const int64_t sum = PictureSum(w);
  const std::string record = RecordBytes();
  tb::AnswerModal(kParallelDlg, {tb::ClickItem(23)});
  tb::AnswerModal(kPerspDlg, {tb::DragInItem(5, 60, 60, 200, 120), tb::ClickItem(2)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kProjectionItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kPerspDlg, 0, [sum, record] { e2e::AfterUpdates([sum, record] { AfterCancel(sum, record); }); });
}

void SaveThePlan();

void Reopened() {
  NoteKeyframes("reopened");
  if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates(CancelAfterADrag); })) e2e::QuitByMenu();
}

// The plan window brought to the front from the Window menu, then saved under a new name, closed and
// opened again.
void SaveAndReopen() {
  const int16_t item = placed_door_steps::WindowMenuItemOf(kPlanKind);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no plan window item", 1);
    return e2e::QuitByMenu();
  }
  e2e::AfterUpdates(SaveThePlan);
}

void SaveThePlan() {
  e2e::SavePlanAs("views", [] {
    if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) return e2e::QuitByMenu();
    e2e::AfterUpdates([] { e2e::OpenPlanFile("views.mvp", [] { e2e::AfterUpdates(Reopened); }); });
  });
}

// ---- the first run ----

void AfterProjection() {
  tb::WindowPtr w = FindWin(27);
  const Proj3DSettings& p = View3DWin().planViewRec;
  Finding("perspective after", p.perspective);
  Finding("kind after", p.projKind);
  Finding("projection after", CurView3DState() != nullptr ? CurView3DState()->proj.kind : -1);
  Finding("corner after", CornerPlace(w, kWallLen, 0, 0));
  int64_t ink = 0;
  int corners = 0;
  for (double x : {0.0, kWallLen}) {
    const int64_t n = InkAtModel(w, x, 0, 0);
    if (n >= 0) {
      ++corners;
      ink += n > 0 ? 1 : 0;
    }
  }
  Finding("corners seen", corners);
  Finding("corners inked", ink);
  NoteKeyframes("made");
  SaveAndReopen();
}

void ChooseProjection() {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return e2e::QuitByMenu();
  Finding("corner before", CornerPlace(w, kWallLen, 0, 0));
  Finding("perspective before", View3DWin().planViewRec.perspective);
  // The record starts as a parallel projection: 30300 first, then the switch to 1205 and back.
  tb::AnswerModal(kParallelDlg, {tb::ClickItem(23)});
  tb::AnswerModal(kPerspDlg, {tb::ClickItem(25)});
  tb::AnswerModal(kParallelDlg, {tb::PickPopupEntry(13, kStdPopupEntry), tb::ClickItem(21), tb::ClickItem(1)});
  tb::AnswerModal(kKeyListDlg, {tb::ClickItem(4), tb::TypeIntoItem(11, "10"), tb::ClickItem(1)});
  tb::AnswerModal(kNamePrompt, {tb::TypeIntoItem(6, "Front"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kProjectionItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kParallelDlg, 1, [] { e2e::AfterUpdates([] { Then(AfterProjection); }); });
}

void DrawWall() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({kWallLen, 0})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates(ChooseProjection); })) e2e::QuitByMenu();
      });
    });
  });
}

// ---- the camera dragged in the perspective dialog ----

double CamDistance() {
  const Proj3DSettings& p = View3DWin().planViewRec;
  return std::hypot(p.viewPoint.x - p.targetPoint.x, p.viewPoint.y - p.targetPoint.y);
}

void NoteCamera(const std::string& key) {
  const Proj3DSettings& p = View3DWin().planViewRec;
  Finding(key + " perspective", p.perspective);
  Finding(key + " distance", std::to_string(CamDistance()));
  Finding(key + " camera", std::to_string(p.viewPoint.x) + "," + std::to_string(p.viewPoint.y));
  Finding(key + " target", std::to_string(p.targetPoint.x) + "," + std::to_string(p.targetPoint.y));
}

void DragWithoutTheKey() {
  NoteCamera("held");
  // The record is a perspective one now: 1205 comes first.
  tb::AnswerModal(kPerspDlg, {tb::DragInItem(5, 60, 60, 120, 200), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kProjectionItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kPerspDlg, 0, [] {
    e2e::AfterUpdates([] {
      NoteCamera("free");
      e2e::QuitByMenu();
    });
  });
}

void DragWithTheKeyHeld() {
  NoteCamera("first");
  tb::AnswerModal(kParallelDlg, {tb::ClickItem(23)});
  tb::AnswerModal(kPerspDlg, {tb::DragInItem(5, 60, 60, 200, 120, 8, tb::PCKey::insert), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kProjectionItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kPerspDlg, 0, [] { e2e::AfterUpdates(DragWithoutTheKey); });
}

void DrawWallForTheCamera() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({kWallLen, 0})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates(DragWithTheKeyHeld); })) e2e::QuitByMenu();
      });
    });
  });
}

// ---- a new plan's projection, saved with the plan ----

constexpr int16_t kNewItem = 1;
constexpr int16_t kParKindItem = 13, kParViewAngleItem = 4, kParSunAzItem = 5, kParSunAltItem = 6;
constexpr int16_t kAxisAngleItems[3] = {7, 8, 9}, kAxisLenItems[3] = {10, 11, 12};
// A new plan's parallel kind (6, whose projection is the 3D view state's starting one) and its entry
// in the kind popup; entry 1 is the free axonometry.
constexpr int16_t kNewPlanKind = 6, kNewPlanEntry = 3, kFreeAxonoEntry = 1;

// The axis images as the dialog shows them: length and angle (negated) of each, two decimals.
std::string AxesText(const double* axes) {
  std::string text;
  for (int k = 0; k < 3; ++k) {
    char part[64];
    std::snprintf(part, sizeof part, "%s%.2f/%.2f", k == 0 ? "" : " ", axes[2 * k], -axes[2 * k + 1] + 0.0);
    text += part;
  }
  return text;
}

// 3D > Projection with the plan in front; what the parallel dialog shows is noted under key, then
// Cancel, then next.
void NoteTheDialog(const std::string& key, std::function<void()> next) {
  if (!e2e::ScriptMenuChoice(k3DMenu, kProjectionItem)) return e2e::QuitByMenu();
  e2e::WhenModalInFront(kParallelDlg, [key, next] {
    e2e::Pause(60);
    Then([key, next] {
      Finding(key + " popup", GetDItemLong(kParKindItem));
      e2e::FindingReal(key + " view angle", GetDItemValue(kParViewAngleItem));
      e2e::FindingReal(key + " sun azimuth", GetDItemValue(kParSunAzItem));
      e2e::FindingReal(key + " sun altitude", GetDItemValue(kParSunAltItem));
      double axes[6];
      for (int k = 0; k < 3; ++k) {
        axes[2 * k] = GetDItemValue(kAxisLenItems[k]);
        axes[2 * k + 1] = -GetDItemValue(kAxisAngleItems[k]);
      }
      Finding(key + " axes", AxesText(axes));
      e2e::ClickModalItem(2);
      e2e::AfterModal(kParallelDlg, 0, [next] { e2e::AfterUpdates(next); });
    });
  });
}

void ReopenedShown() { NoteTheDialog("reopened", e2e::QuitByMenu); }

void AfterNewPlan() {
  NoteTheDialog("new plan", [] { e2e::OpenPlanFile("proj.mvp", [] { e2e::AfterUpdates(ReopenedShown); }); });
}

void SaveThenNew() {
  e2e::SavePlanAs("proj", [] {
    if (!e2e::ScriptMenuChoice(kFileMenu, kNewItem)) return e2e::QuitByMenu();
    e2e::AfterDialogs([] { e2e::AfterUpdates(AfterNewPlan); });
  });
}

void ChooseIsometric() {
  tb::AnswerModal(kParallelDlg, {tb::PickPopupEntry(13, kStdPopupEntry), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kProjectionItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kParallelDlg, 0, [] {
    e2e::AfterUpdates([] {
      NoteTheDialog("chosen", SaveThenNew);
    });
  });
}

void FirstLook() { NoteTheDialog("start", ChooseIsometric); }

class ProjectionDialogsProgram : public e2e::ProgramTest {};

TEST_F(ProjectionDialogsProgram, ANewPlanShowsThe3DViewsStartingProjectionAndAPlanKeepsItsOwn) {
  const e2e::RunResult r = Run(FirstLook);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  // A new plan's 3D window looks by the 3D view's starting projection from 270 degrees, with its
  // axes, under the factory sun; not a free axonometry of axes of length 0.
  double axes[8] = {};
  ASSERT_TRUE(StdAxonoAxes(kNewPlanKind, axes, 270.0));
  for (const char* key : {"start", "new plan"}) {
    const std::string k = key;
    EXPECT_EQ(r.Int(k + " popup"), kNewPlanEntry) << k << "\n" << r.Describe();
    EXPECT_NEAR(r.Real(k + " view angle"), 270.0, 1e-6) << k << "\n" << r.Describe();
    EXPECT_NEAR(r.Real(k + " sun azimuth"), 270.0, 1e-6) << k << "\n" << r.Describe();
    EXPECT_NEAR(r.Real(k + " sun altitude"), 35.0, 1e-6) << k << "\n" << r.Describe();
    EXPECT_EQ(r.Get(k + " axes"), AxesText(axes)) << k << "\n" << r.Describe();
  }
  // The isometric projection chosen goes with the saved plan: a new plan starts from the default
  // again, the plan opened again shows its own.
  EXPECT_EQ(r.Int("chosen popup"), kStdPopupEntry) << r.Describe();
  EXPECT_EQ(r.Int("reopened popup"), kStdPopupEntry) << r.Describe();
  EXPECT_EQ(r.Get("reopened axes"), r.Get("chosen axes")) << r.Describe();
  EXPECT_NE(r.Int("start popup"), kFreeAxonoEntry) << r.Describe();
}

TEST_F(ProjectionDialogsProgram, AStandardViewIsStoredAsAKeyframeAndDrawnAndCancelKeepsIt) {
  const e2e::RunResult r = Run(DrawWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  EXPECT_EQ(r.Int("perspective before"), 0) << r.Describe();
  // OK in the parallel dialog: the record and the 3D view take the standard projection.
  EXPECT_EQ(r.Int("perspective after"), 0) << r.Describe();
  EXPECT_EQ(r.Int("kind after"), kStdKind) << r.Describe();
  EXPECT_EQ(r.Int("projection after"), GetProjKind(kStdKind)) << r.Describe();
  EXPECT_NE(r.Get("corner after"), r.Get("corner before")) << r.Describe();
  EXPECT_EQ(r.Int("corners seen"), 2) << r.Describe();
  EXPECT_EQ(r.Int("corners inked"), 2) << r.Describe();
  // The keyframe stored, and kept through saving and reopening.
  EXPECT_EQ(r.Int("made views"), 1) << r.Describe();
  EXPECT_EQ(r.Get("made name"), "Front") << r.Describe();
  EXPECT_EQ(r.Int("made kind"), kStdKind) << r.Describe();
  EXPECT_EQ(r.Int("made between"), 10) << r.Describe();
  EXPECT_EQ(r.Int("reopened views"), 1) << r.Describe();
  EXPECT_EQ(r.Get("reopened name"), "Front") << r.Describe();
  EXPECT_EQ(r.Int("reopened kind"), kStdKind) << r.Describe();
  EXPECT_EQ(r.Int("reopened between"), 10) << r.Describe();
  // Cancel in the perspective dialog after a drag: the record and the picture as before.
  EXPECT_EQ(r.Int("record kept"), 1) << r.Describe();
  EXPECT_EQ(r.Int("picture kept"), 1) << r.Describe();
}

TEST_F(ProjectionDialogsProgram, TheDragKeyTakesTheCameraAndAPlainDragTurnsItAboutTheTarget) {
  const e2e::RunResult r = Run(DrawWallForTheCamera);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("held perspective"), 1) << r.Describe();
  EXPECT_NE(r.Get("held camera"), r.Get("first camera")) << r.Describe();
  EXPECT_EQ(r.Get("held target"), r.Get("first target")) << r.Describe();
  EXPECT_GT(std::stod(r.Get("held distance")), 0.01) << r.Describe();
  // Without the key the camera goes round the target and keeps its distance.
  EXPECT_NE(r.Get("free camera"), r.Get("held camera")) << r.Describe();
  EXPECT_EQ(r.Get("free target"), r.Get("held target")) << r.Describe();
  EXPECT_NEAR(std::stod(r.Get("free distance")), std::stod(r.Get("held distance")), 1e-3) << r.Describe();
}

}  // namespace

}  // namespace projection_dialogs_program_test
