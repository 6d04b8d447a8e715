// The 3D model rebuilt after an edit, through the real program: eleven walls drawn with the wall
// tool, Window > 3D Window builds the model; back in the plan the first wall is selected and moved
// 2 m along itself with Edit > Drag (Ctrl+D), within the model's extent (the view stays as it was).
// Brought to the front again through the Window menu, the 3D window builds its model by itself and
// converts that wall alone (the build's statistics): the store keeps the ten other walls' bodies
// where they were, drops the moved wall's old body and adds its new one last, and the window shows
// the wall at its new place and none at the old one. The wall is dragged back in the plan and the
// user clicks into the 3D window behind it: again the one wall is converted, and the picture is the
// first build's, pixel for pixel. File > Reload Libraries then stops the change log, and View >
// Rebuild builds the whole model anew: the window's picture is the same again. Going to the plan
// and back to the 3D window without an edit then builds nothing. The shaded window updates its
// painter's list in the area the moved wall left and took; saved as a layout drawing after each
// update, its merged pieces are merged again in that area alone and cover what a full rebuild's do.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/model_arrays.h"
#include "M/store/view3d_access.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/folder_dialogs.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/win32/file_dialogs.h"
#include "primitives/model_prims.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"
#include "views3d/passes/merge_pgons.h"
#include "views3d/passes/vis_pgons.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"

namespace incremental_model_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129, kReloadItem = 12;
constexpr int16_t kViewMenu = 133, kRebuildItem = 2;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kPlanKind = 20, k3DKind = 27;

std::string gLibrary;

int16_t WindowMenuItemOfKind(int16_t kind) {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e->kind == kind && e->menuId == kWindowMenu) return e->item;
  }
  return 0;
}

void DrawWall(Coord a, Coord b, std::function<void()> next) {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([a, b, next] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([a, b, next] {
      if (!ClickPlan(a) || !ClickPlan(b)) return e2e::QuitByMenu();
      Then(next);
    });
  });
}

// The unique id of each living wall, in table order, and a point of its top seven eighths of the way
// from its begin (in the 3D window's view no other wall's edge passes there).
struct WallTop {
  int32_t unId;
  double x, y, z;
};
std::vector<WallTop> LiveWalls() {
  std::vector<WallTop> out;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const ElemHead* h = GetElemRec(kWallType, i);
    if (h == nullptr || h->state <= 0) continue;
    Wall w{};
    std::memcpy(&w, h, sizeof w);
    Node b{}, e{};
    std::memcpy(&b, GetElemRec(kNodeType, w.begNode), sizeof b);
    std::memcpy(&e, GetElemRec(kNodeType, w.endNode), sizeof e);
    out.push_back(WallTop{w.head.unId, b.pos.x + 0.875 * (e.pos.x - b.pos.x), b.pos.y + 0.875 * (e.pos.y - b.pos.y),
                          w.bottom + w.height});
  }
  return out;
}

// The element key of every body ("key" or "-" for a dropped body), in body order.
std::string BodyKeys() {
  std::string text;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* b = nullptr;
    int16_t kind = 0;
    int32_t key = 0;
    if ((GetBody(&b, i)->status & kBodyDeleted) != 0) text += "- ";
    else if (m3d::GetBodyElem(i, &kind, &key) == 0) text += std::to_string(key) + " ";
    else text += "? ";
  }
  return text;
}

// The ink of the 5 x 5 pixels around a model point as the 3D window draws it; -1 when it cannot be
// placed.
int64_t InkAtModel(tb::WindowPtr w, double x, double y, double z) {
  tb::Point p{};
  if (!e2e::Model3DPixel(w, x, y, z, &p)) return -1;
  const tb::Rect around{static_cast<int16_t>(p.v - 2), static_cast<int16_t>(p.h - 2), static_cast<int16_t>(p.v + 3),
                        static_cast<int16_t>(p.h + 3)};
  return e2e::InkInWindow(w, around);
}

// The screen's pixels of the 3D window's drawing area that no other window covers (others: covered,
// white by default).
constexpr uint32_t kCoveredPixel = 0x000000FFu;  // no screen pixel has low bits set (masked below)
std::vector<uint32_t> WindowPixels(tb::WindowPtr w, uint32_t covered = 0xFFFFFF00u) {
  std::vector<uint32_t> out;
  const tb::Rect r = GetWinDrawRect(w, k3DKind);
  const tb::PixMap& m = **tb::GetScreenPixMap();
  for (int16_t v = r.top; v < r.bottom; ++v) {
    for (int16_t h = r.left; h < r.right; ++h) {
      uint32_t px = covered;
      const tb::Point g = e2e::GlobalOf(w, tb::Point{v, h});
      if (tb::PtInRgn(tb::Point{v, h}, w->visRgn) && g.v >= m.bounds.top && g.v < m.bounds.bottom &&
          g.h >= m.bounds.left && g.h < m.bounds.right) {
        std::memcpy(&px,
                    reinterpret_cast<const uint8_t*>(m.baseAddr) + (g.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                        (g.h - m.bounds.left) * 4,
                    4);
        px &= 0xFFFFFF00u;
      }
      out.push_back(px);
    }
  }
  return out;
}

// Whether the run shows the model shaded (3D > Shading) or in hidden lines instead of as wires.
bool gShaded = false;
bool gHidden = false;
// The hatched hidden-line run: brick walls, 3D Window Settings with contour lines and this background
// radio (the second one takes the merged pieces for the materials' hatches); 0 for the other runs.
int16_t gHatchedRadio = 0;
// Whether the shaded run also saves the view as a layout drawing of merged pieces after each update.
bool gMerged = false;
constexpr int16_t k3DMenu = 132, kSettingsItem = 3, kHiddenLinesItem = 10, kShadedItem = 11;
constexpr int16_t kMergeSlot = 11;
constexpr int16_t kSettingsDlg = 232, kOwnRadio = 13, kMergedRadio = 14, kContoursPopup = 29, kContourLines = 1;
constexpr int16_t kSaveAsItem = 7, kSaveDlg = 175, kTypeList = 1136, kNameItem = 2003;
constexpr int16_t kDrawingKind = 32;
// The vector output dialog and its fills pop-up.
constexpr int16_t kVectOutDlg = 760, kFillsPopup = 3, kFillsByMaterial = 3;

std::string DrawingTypeRow() {
  int16_t kind = kDrawingKind;
  char name[32] = "";
  GetFileKindInfo(kind, name, nullptr, nullptr, nullptr, nullptr);
  char filter[512] = "";
  if (!AddFilterEntry(&kind, 1, name, filter, sizeof filter)) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

// With the merged run: File > Save As of the 3D window (brought to the front again when a report came
// forward) in the layout drawing kind under name, fills by material (a drawing file always takes the
// merged pieces); once the drawing is written, what the merge pass did is noted under step; then next
// (at once without the merged run).
void SaveMergedDrawing(const std::string& step, std::function<void()> next) {
  if (!gMerged) return next();
  static std::function<void()> gNext;
  gNext = std::move(next);
  const auto save = [step] {
    tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, DrawingTypeRow()), tb::TypeIntoItem(kNameItem, step),
                               tb::ClickItem(1)});
    tb::AnswerModal(kVectOutDlg, {tb::PickPopupEntry(kFillsPopup, kFillsByMaterial), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) {
      Finding("no save as item", step);
      return e2e::QuitByMenu();
    }
    e2e::AfterModal(kVectOutDlg, 0, [step] {
      e2e::AfterUpdates([step] {
        Finding(step + " merged in a box", hline::GetLastMergeRun().inBox ? 1 : 0);
        Finding(step + " merged loaded", hline::GetLastMergeRun().loaded);
        gNext();
      });
    });
  };
  if (CurWin() == FindWin(k3DKind)) return save();
  if (!e2e::Open3DWindowInFront([save] { e2e::AfterUpdates(save); })) {
    Finding("no 3D window item", step);
    e2e::QuitByMenu();
  }
}

// The pixels of the window's picture that are not its background (the colour of its top left corner).
int64_t InkPixels(const std::vector<uint32_t>& px) {
  int64_t n = 0;
  for (const uint32_t p : px) n += !px.empty() && p != px.front() ? 1 : 0;
  return n;
}

std::vector<WallTop> gBefore;
std::string gKeysBefore;
std::vector<uint32_t> gFirstPixels, gBackPixels;
// The window's picture as the first drawing after the move left it (covered pixels marked).
std::vector<uint32_t> gMovedPixels;

void WithThe3DWindow(std::function<void(tb::WindowPtr)> fn) {
  tb::WindowPtr w = FindWin(k3DKind);
  if (w == nullptr) {
    Finding("no 3D window", "");
    return e2e::QuitByMenu();
  }
  fn(w);
}

// The number of pixels of two pictures of the window that differ (-1: not of one size).
int64_t PixelsUnlike(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return -1;
  int64_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i] ? 1 : 0;
  return differing;
}

// Of two pictures of the window, where both show the window (no other window covers it): how many
// pixels differ, and how many were compared (-1 each: not of one size).
struct SeenComparison {
  int64_t unlike = -1, compared = -1;
};
SeenComparison PixelsUnlikeWhereSeen(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  SeenComparison c;
  if (a.size() != b.size() || a.empty()) return c;
  c.unlike = c.compared = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == kCoveredPixel || b[i] == kCoveredPixel) continue;
    ++c.compared;
    c.unlike += a[i] != b[i] ? 1 : 0;
  }
  return c;
}

// The moved wall now, by its unique id (a drag may give it another record), and the ten others.
bool SplitWalls(WallTop* moved, std::vector<WallTop>* others) {
  const std::vector<WallTop> now = LiveWalls();
  if (now.size() != 11 || gBefore.size() != 11) return false;
  bool found = false;
  for (const WallTop& t : now) {
    if (t.unId == gBefore[0].unId) {
      *moved = t;
      found = true;
    } else {
      others->push_back(t);
    }
  }
  return found && others->size() == 10;
}

// What one update of the 3D window shows: how many walls its build converted, the bodies' keys, where
// the moved wall is drawn and that the ten others still are.
void NoteUpdate(tb::WindowPtr w, const std::string& step, const WallTop& oldPlace) {
  Finding(step + " walls converted", GetPrimBuildStats().walls);
  Finding(step + " keys", BodyKeys());
  WallTop moved{};
  std::vector<WallTop> others;
  if (!SplitWalls(&moved, &others)) {
    Finding(step + " moved found", 0);
    return;
  }
  Finding(step + " moved found", 1);
  e2e::FindingReal(step + " moved by", moved.y - oldPlace.y);
  Finding(step + " ink at the new place", InkAtModel(w, moved.x, moved.y, moved.z));
  Finding(step + " ink at the old place", InkAtModel(w, oldPlace.x, oldPlace.y, oldPlace.z));
  Finding(step + " ink at the first wall", InkAtModel(w, others[0].x, others[0].y, others[0].z));
  Finding(step + " ink at the last wall", InkAtModel(w, others[9].x, others[9].y, others[9].z));
}

// View > Rebuild with the 3D window in front, then next once the window is drawn.
void Rebuild(std::function<void()> next) {
  if (!e2e::Open3DWindowInFront([next] {
        if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
        e2e::AfterUpdates([next] { Then(next); });
      })) {
    Finding("no 3D window item", "");
    e2e::QuitByMenu();
  }
}

void GoToThePlan(std::function<void()> next) {
  const int16_t plan = WindowMenuItemOfKind(kPlanKind);
  if (plan <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, plan)) {
    Finding("no plan item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterUpdates(next);
}

// To the plan and back to the 3D window without an edit: nothing is built (the last build's
// statistics stay).
void SwitchBackWithoutAnEdit() {
  GoToThePlan([] {
    if (!e2e::Open3DWindowInFront([] {
          e2e::AfterUpdates([] {
            Finding("walls converted after a plain switch", GetPrimBuildStats().walls);
            Finding("keys after a plain switch", BodyKeys());
            e2e::QuitByMenu();
          });
        })) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

void FullRebuildCompared() {
  WithThe3DWindow([](tb::WindowPtr w) {
    Finding("full walls converted", GetPrimBuildStats().walls);
    Finding("full keys", BodyKeys());
    Finding("full polygon update", hline::GetLastVisPgonUpdate().kind);
    Finding("full polygons collected", hline::GetLastVisPgonUpdate().collected);
    Finding("full window merged in a box", hline::GetLastMergeRun().inBox ? 1 : 0);
    Finding("full window merged loaded", hline::GetLastMergeRun().loaded);
    Finding("full merge state", m3d::GetModelSlot(kMergeSlot));
    Finding("pixels unlike the full build", PixelsUnlike(WindowPixels(w), gBackPixels));
    if (!gMovedPixels.empty()) {
      const SeenComparison c = PixelsUnlikeWhereSeen(WindowPixels(w, kCoveredPixel), gMovedPixels);
      Finding("first moved drawing's pixels unlike the full build", c.unlike);
      Finding("first moved drawing's pixels compared", c.compared);
    }
    SaveMergedDrawing("full", SwitchBackWithoutAnEdit);
  });
}

// File > Reload Libraries stops the log: the next rebuild is a full one.
void ReloadAndRebuild() {
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) {
    Finding("no reload item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kLibListPanel, 0, [] { Then([] { Rebuild(FullRebuildCompared); }); });
}


// In the plan: the wall under the click selected with the arrow, Ctrl+D, two clicks from one point to
// another; a click on empty ground takes the selection away (a build of the selection would convert
// it alone).
void DragWall(Coord at, Coord from, Coord to, const std::string& step, std::function<void()> next) {
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([=] {
    if (!ClickPlan(at)) return e2e::QuitByMenu();
    Then([=] {
      Finding(step + " selected", static_cast<int64_t>(CurSelList().count));
      e2e::CommandKey('d');
      Then([=] {
        if (!ClickPlan(from)) return e2e::QuitByMenu();
        Then([=] {
          if (!ClickPlan(to)) return e2e::QuitByMenu();
          Then([=] {
            if (!ClickPlan({3, 2.5})) return e2e::QuitByMenu();
            Then([=] {
              Finding(step + " selected after", static_cast<int64_t>(CurSelList().count));
              next();
            });
          });
        });
      });
    });
  });
}

// A point of the 3D window's drawing area that no other window covers, on the screen.
bool Visible3DPoint(tb::WindowPtr w, tb::Point* global) {
  const tb::Rect r = GetWinDrawRect(w, k3DKind);
  for (int16_t v = static_cast<int16_t>(r.bottom - 10); v > r.top + 10; v = static_cast<int16_t>(v - 7)) {
    for (int16_t h = static_cast<int16_t>(r.right - 10); h > r.left + 10; h = static_cast<int16_t>(h - 7)) {
      const tb::Point g = e2e::GlobalOf(w, tb::Point{v, h});
      tb::WindowPtr hit = nullptr;
      if (tb::FindWindow(g, &hit) == tb::inContent && hit == w) {
        *global = g;
        return true;
      }
    }
  }
  return false;
}

void ClickedBackSeen() {
  WithThe3DWindow([](tb::WindowPtr w) {
    WallTop wasAt = gBefore[0];
    wasAt.y += 2;
    NoteUpdate(w, "back", wasAt);
    gBackPixels = WindowPixels(w);
    Finding("pixels unlike the first build", PixelsUnlike(gBackPixels, gFirstPixels));
    ReloadAndRebuild();
  });
}

// The wall dragged back where it was; the plan window made lower by a drag of its grow box, so that
// the 3D window behind it shows below it; that part clicked into.
void DragBackAndClickThe3DWindow() {
  DragWall({10, 3}, {8, 3}, {8, 1}, "back", [] {
    tb::WindowPtr plan = FindWin(kPlanKind);
    tb::Rect g{};
    GetWinGlobalRect(plan, &g);
    const tb::Point grow{static_cast<int16_t>(g.bottom - 6), static_cast<int16_t>(g.right - 6)};
    tb::WindowPtr hit = nullptr;
    if (tb::FindWindow(grow, &hit) != tb::inGrow || hit != plan) {
      Finding("no grow box", "");
      return e2e::QuitByMenu();
    }
    tb::ScriptDrag(grow, tb::Point{static_cast<int16_t>(grow.v - 160), grow.h}, 8);
    e2e::AfterUpdates([] {
      tb::WindowPtr w = FindWin(k3DKind);
      tb::Point p{};
      if (w == nullptr || !Visible3DPoint(w, &p)) {
        Finding("no visible 3D window point", "");
        return e2e::QuitByMenu();
      }
      Finding("3D window behind", CurWin() != w ? 1 : 0);
      e2e::ClickAt(p);
      e2e::AfterUpdates([] { Then(ClickedBackSeen); });
    });
  });
}

void ShownAgainSeen() {
  WithThe3DWindow([](tb::WindowPtr w) {
    NoteUpdate(w, "moved", gBefore[0]);
    if (gShaded || gHidden) {
      // What the visible-polygon pass did for this update, then the picture against a full build's.
      Finding("moved method", GetView3DMethod());
      Finding("moved polygon update", hline::GetLastVisPgonUpdate().kind);
      Finding("moved polygons collected", hline::GetLastVisPgonUpdate().collected);
      Finding("moved window merged in a box", hline::GetLastMergeRun().inBox ? 1 : 0);
      Finding("moved window merged loaded", hline::GetLastMergeRun().loaded);
      Finding("moved merge state", m3d::GetModelSlot(kMergeSlot));
      gBackPixels = WindowPixels(w);
      Finding("moved pixels unlike the first build", PixelsUnlike(gBackPixels, gFirstPixels));
      return SaveMergedDrawing("moved", ReloadAndRebuild);
    }
    GoToThePlan(DragBackAndClickThe3DWindow);
  });
}

// The first drawing after the move (before anything else is done): what the visible-polygon pass
// did for it and the window's picture where no other window covers it.
void FirstMovedDrawingSeen() {
  Finding("first moved drawing's polygon update", hline::GetLastVisPgonUpdate().kind);
  Finding("first moved drawing's polygons collected", hline::GetLastVisPgonUpdate().collected);
  if (tb::WindowPtr w = FindWin(k3DKind); w != nullptr) gMovedPixels = WindowPixels(w, kCoveredPixel);
}

void FirstModelSeen() {
  WithThe3DWindow([](tb::WindowPtr w) {
    gBefore = LiveWalls();
    Finding("walls", static_cast<int64_t>(gBefore.size()));
    Finding("first walls converted", GetPrimBuildStats().walls);
    gKeysBefore = BodyKeys();
    Finding("keys before", gKeysBefore);
    gFirstPixels = WindowPixels(w);
    Finding("first ink", InkPixels(gFirstPixels));
    if (gBefore.size() != 11) return e2e::QuitByMenu();
    Finding("first ink at the moved wall", InkAtModel(w, gBefore[0].x, gBefore[0].y, gBefore[0].z));
    Finding("moved id", gBefore[0].unId);
    // The first wall dragged 2 m along y, then the 3D window brought to the front through the Window
    // menu (no View > Rebuild).
    SaveMergedDrawing("first", [] {
      GoToThePlan([] {
        DragWall({10, 1}, {8, 1}, {8, 3}, "moved", [] {
          if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates([] { Then(ShownAgainSeen); }); }, FirstMovedDrawingSeen)) {
            Finding("no 3D window item", "");
            e2e::QuitByMenu();
          }
        });
      });
    });
  });
}

// 3D > Shading with the 3D window in front, then the first model noted once it is drawn shaded.
void ShadeThenFirstModelSeen() {
  if (!e2e::ScriptMenuChoice(k3DMenu, kShadedItem)) {
    Finding("no shading item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterUpdates([] {
    Finding("first method", GetView3DMethod());
    Finding("first polygons collected", hline::GetLastVisPgonUpdate().collected);
    Then(FirstModelSeen);
  });
}

// 3D > Hidden Lines, then the first model noted once it is drawn.
void HiddenThenFirstModelSeen() {
  if (!e2e::ScriptMenuChoice(k3DMenu, kHiddenLinesItem)) {
    Finding("no hidden lines item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterUpdates([] {
    Finding("first method", GetView3DMethod());
    Then(FirstModelSeen);
  });
}


// What the hatched run's window shows once drawn: the settings, the merge pass's state, the ink.
void NoteHatchedWindow() {
  WithThe3DWindow([](tb::WindowPtr w) {
    Finding("view flags", GetView3DFlags());
    Finding("merged pieces chosen", GetViewAuxFlag() ? 1 : 0);
    Finding("method", GetView3DMethod());
    Finding("merge state", m3d::GetModelSlot(kMergeSlot));
    Finding("ink", InkPixels(WindowPixels(w)));
    e2e::QuitByMenu();
  });
}

// 3D > Hidden Lines, then (with a radio given) 3D > 3D Window Settings with contour lines and the run's
// background radio, then what the window shows noted once it is drawn again; with the hidden-line
// run as well, the first model is noted instead and the wall is moved as in that run.
void HatchedHiddenThenNoted() {
  if (!e2e::ScriptMenuChoice(k3DMenu, kHiddenLinesItem)) {
    Finding("no hidden lines item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterUpdates([] {
    if (gHatchedRadio < 0) return NoteHatchedWindow();
    tb::AnswerModal(kSettingsDlg, {tb::PickPopupEntry(kContoursPopup, kContourLines), tb::ClickItem(gHatchedRadio),
                                   tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(k3DMenu, kSettingsItem)) {
      Finding("no settings item", "");
      return e2e::QuitByMenu();
    }
    // The hidden-line run of brick walls goes on to the wall's move once the settings are drawn.
    e2e::AfterModal(kSettingsDlg, 0, [] {
      if (!gHidden) return e2e::AfterUpdates(NoteHatchedWindow);
      e2e::AfterUpdates([] {
        Finding("first view flags", GetView3DFlags());
        Finding("first merged pieces chosen", GetViewAuxFlag() ? 1 : 0);
        Finding("first method", GetView3DMethod());
        Finding("first polygons collected", hline::GetLastVisPgonUpdate().collected);
        Then(FirstModelSeen);
      });
    });
  });
}

// The wall that is moved later, then ten short walls in two columns of five, 1 m apart (an incremental
// build is taken only while fewer than a tenth of the elements changed), drawn one after another.
std::vector<std::pair<Coord, Coord>> gToDraw;

void DrawNext(size_t k, std::function<void()> next) {
  if (k >= gToDraw.size()) return next();
  DrawWall(gToDraw[k].first, gToDraw[k].second, [k, next] { DrawNext(k + 1, next); });
}

void DrawTheWalls();

// With the hatched run the wall tool's three materials are first set to the brick, whose fill is a
// hatch: a double click on the tool's button opens its settings, the material is picked by name.
constexpr int16_t kWallDlg = 1231, kWallMat1Item = 8, kWallMat2Item = 9, kWallMat3Item = 10;

void HatchedWallMaterialFirst(std::function<void()> next) {
  if (gHatchedRadio == 0) return next();
  static std::function<void()> gNext;
  gNext = std::move(next);
  tb::AnswerModal(kWallDlg, {tb::PickPopupEntryNamed(kWallMat1Item, "Brick"), tb::PickPopupEntryNamed(kWallMat2Item, "Brick"),
                             tb::PickPopupEntryNamed(kWallMat3Item, "Brick"), tb::ClickItem(1)});
  tb::Point p{};
  if (!e2e::ToolButtonPoint(kWallTool, &p)) {
    Finding("missing tool button", kWallTool);
    return e2e::QuitByMenu();
  }
  e2e::ClickAt(p);
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  e2e::AfterModal(kWallDlg, 0, [] { Then([] { gNext(); }); });
}

void Scenario() {
  HatchedWallMaterialFirst(DrawTheWalls);
}

void DrawTheWalls() {
  gToDraw = {{{10, 0}, {10, 2}}};
  for (int row = 0; row < 5; ++row) {
    gToDraw.push_back({{0, static_cast<double>(row)}, {2.5, static_cast<double>(row)}});
    gToDraw.push_back({{3.5, static_cast<double>(row)}, {6, static_cast<double>(row)}});
  }
  DrawNext(0, [] {
    if (!e2e::Open3DWindowInFront(gHatchedRadio != 0 ? HatchedHiddenThenNoted
                                  : gHidden          ? HiddenThenFirstModelSeen
                                  : gShaded    ? ShadeThenFirstModelSeen
                                               : FirstModelSeen)) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

// The keys an update that rebuilt the moved wall alone leaves: the other bodies where they were
// before, the moved wall's earlier body dropped ("-") or gone from the end, its new body last.
bool KeptOthersAndMovedLast(const std::string& before, const std::string& after, const std::string& moved) {
  std::istringstream a(before), b(after);
  std::vector<std::string> was, now;
  for (std::string k; a >> k;) was.push_back(k);
  for (std::string k; b >> k;) now.push_back(k);
  if (now.empty() || now.back() != moved) return false;
  int live = 0;
  for (size_t i = 0; i < now.size(); ++i) {
    if (now[i] == "-") continue;
    ++live;
    if (i + 1 < now.size() && (i >= was.size() || now[i] != was[i] || now[i] == moved)) return false;
  }
  return live == 11;
}

std::string FindFile(const std::string& home, const std::string& name) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(home)) {
    if (e.path().filename() == name) return e.path().string();
  }
  return "";
}

// What the outside oracle (shapely, tests/oracles/fill_overlap.py) finds of a saved drawing's fills:
// their union's area, the area covered twice, and the area covered by one drawing's fills and not by
// the other's.
struct FillFacts {
  double unionArea = -1, overlap = -1, difference = -1;
  std::string text;
};

FillFacts ReadFills(const std::string& path, const std::string& other) {
  const char* data = std::getenv("MX_TEST_DATA");
  const std::string oracle = std::string(data != nullptr ? data : "") + "/../oracles/fill_overlap.py";
  const std::string cmd = "/usr/bin/python3 '" + oracle + "' '" + path + "' '" + other + "' 2>&1";
  FillFacts facts;
  if (FILE* p = popen(cmd.c_str(), "r"); p != nullptr) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p) != nullptr) facts.text += buf;
    if (pclose(p) != 0) facts.text += "error: the oracle failed\n";
  }
  std::istringstream in(facts.text);
  for (std::string tag; in >> tag;) {
    if (tag == "union") in >> facts.unionArea;
    else if (tag == "overlap") in >> facts.overlap;
    else if (tag == "difference") in >> facts.difference;
    else std::getline(in, tag);
  }
  return facts;
}

class IncrementalModelProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    gLibrary = e2e::CopyTestLibrary("mxincremental");
    ASSERT_FALSE(gLibrary.empty());
  }
  void TearDown() override {
    std::filesystem::remove_all(gLibrary);
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(IncrementalModelProgram, AMovedWallIsRebuiltAloneWhenThe3DWindowIsShownAgain) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(Scenario, options);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 11) << r.Describe();
  EXPECT_EQ(r.Int("first walls converted"), 11) << r.Describe();
  EXPECT_GT(r.Int("first ink at the moved wall"), 0) << r.Describe();
  const std::string moved = std::to_string(r.Int("moved id"));
  int movedBodies = 0;
  std::istringstream before(r.Get("keys before"));
  for (std::string key; before >> key;) movedBodies += key == moved ? 1 : 0;
  EXPECT_EQ(movedBodies, 1) << r.Describe();
  // Shown again through the Window menu, then clicked into after the wall was dragged back.
  struct Step {
    const char* name;
    double movedBy;
    const char* keysBefore;
  };
  for (const Step& step : {Step{"moved", 2.0, "keys before"}, Step{"back", -2.0, "moved keys"}}) {
    const std::string s = step.name;
    SCOPED_TRACE(s);
    EXPECT_EQ(r.Int(s + " selected"), 1) << r.Describe();
    EXPECT_EQ(r.Int(s + " selected after"), 0) << r.Describe();
    ASSERT_EQ(r.Int(s + " moved found"), 1) << r.Describe();
    EXPECT_NEAR(r.Real(s + " moved by"), step.movedBy, 1e-6) << r.Describe();
    EXPECT_EQ(r.Int(s + " walls converted"), 1) << "only the moved wall is converted" << r.Describe();
    EXPECT_TRUE(KeptOthersAndMovedLast(r.Get(step.keysBefore), r.Get(s + " keys"), moved))
        << "the other walls' bodies kept in place, the moved wall's new body last" << r.Describe();
    EXPECT_GT(r.Int(s + " ink at the new place"), 0) << r.Describe();
    EXPECT_EQ(r.Int(s + " ink at the old place"), 0) << r.Describe();
    EXPECT_GT(r.Int(s + " ink at the first wall"), 0) << r.Describe();
    EXPECT_GT(r.Int(s + " ink at the last wall"), 0) << r.Describe();
  }
  EXPECT_EQ(r.Int("3D window behind"), 1) << r.Describe();
  // The picture is read where no other window covers the 3D window: the plan no longer does.
  EXPECT_EQ(r.Int("pixels unlike the first build"), 0) << "the wall back where it was" << r.Describe();
  EXPECT_EQ(r.Int("full walls converted"), 11) << r.Describe();
  EXPECT_EQ(r.Int("pixels unlike the full build"), 0) << r.Describe();
  EXPECT_EQ(r.Int("walls converted after a plain switch"), 11) << "no build without an edit" << r.Describe();
  EXPECT_EQ(r.Get("keys after a plain switch"), r.Get("full keys")) << r.Describe();
}

// The same in the shaded 3D window: shown again after the wall was moved, the window's painter's
// list is updated in the area the wall left and took (the pass collects fewer polygons than the first
// build's), and the picture is what a full build then shows, pixel for pixel.
TEST_F(IncrementalModelProgram, AMovedWallIsUpdatedInItsAreaInTheShadedWindow) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  gShaded = true;
  const e2e::RunResult r = Run(Scenario, options);
  gShaded = false;
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 11) << r.Describe();
  EXPECT_EQ(r.Int("first method"), 16) << r.Describe();
  EXPECT_EQ(r.Int("moved method"), 16) << r.Describe();
  EXPECT_EQ(r.Int("moved walls converted"), 1) << "only the moved wall is converted" << r.Describe();
  EXPECT_GT(r.Int("moved ink at the new place"), 0) << r.Describe();
  EXPECT_EQ(r.Int("moved ink at the old place"), 0) << r.Describe();
  EXPECT_GT(r.Int("moved ink at the first wall"), 0) << r.Describe();
  EXPECT_EQ(r.Int("moved polygon update"), hline::kVisAreaUpdate) << r.Describe();
  EXPECT_GT(r.Int("moved polygons collected"), 0) << r.Describe();
  EXPECT_LT(r.Int("moved polygons collected"), r.Int("first polygons collected")) << r.Describe();
  EXPECT_GT(r.Int("moved pixels unlike the first build"), 0) << "the wall moved" << r.Describe();
  EXPECT_EQ(r.Int("full walls converted"), 11) << r.Describe();
  EXPECT_EQ(r.Int("full polygon update"), hline::kVisFullUpdate) << r.Describe();
  EXPECT_EQ(r.Int("pixels unlike the full build"), 0) << r.Describe();
}

// The same in the hidden-line window: shown again after the wall was moved (the build converts that
// wall alone), the hidden lines are what a full build then shows, pixel for pixel.
TEST_F(IncrementalModelProgram, AMovedWallInTheHiddenLineWindowShowsWhatAFullBuildShows) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  gHidden = true;
  const e2e::RunResult r = Run(Scenario, options);
  gHidden = false;
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 11) << r.Describe();
  EXPECT_EQ(r.Int("first method"), 14) << r.Describe();
  EXPECT_EQ(r.Int("moved method"), 14) << r.Describe();
  EXPECT_EQ(r.Int("moved walls converted"), 1) << "only the moved wall is converted" << r.Describe();
  EXPECT_GT(r.Int("moved pixels unlike the first build"), 0) << "the wall moved" << r.Describe();
  EXPECT_EQ(r.Int("full walls converted"), 11) << r.Describe();
  EXPECT_EQ(r.Int("pixels unlike the full build"), 0) << r.Describe();
}

// The same shaded window saved as a layout drawing (File > Save As; a drawing file takes the merged,
// non-overlapping pieces) after each update: the first save merges the whole painter's list; after the wall
// was moved the merge runs again only in the area the painter's list was updated in (the pieces
// outside it kept); after a full rebuild it merges the whole list again. The moved drawing's pieces
// do not overlap, and they cover what the full rebuild's pieces cover.
TEST_F(IncrementalModelProgram, AMovedWallIsMergedInItsAreaInTheSavedDrawing) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  options.home = e2e::NewHome("incremental-merged");
  ASSERT_FALSE(options.home.empty());
  const std::string home = std::filesystem::canonical(options.home).string();
  gShaded = gMerged = true;
  const e2e::RunResult r = Run(Scenario, options);
  gShaded = gMerged = false;
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 11) << r.Describe();
  ASSERT_FALSE(r.Has("no save as item")) << r.Describe();
  EXPECT_EQ(r.Int("moved walls converted"), 1) << r.Describe();
  EXPECT_EQ(r.Int("moved polygon update"), hline::kVisAreaUpdate) << r.Describe();
  // Where each save's merge ran, and that it had polygons to merge.
  struct Save {
    const char* step;
    int64_t inBox;
  };
  for (const Save& save : {Save{"first", 0}, Save{"moved", 1}, Save{"full", 0}}) {
    const std::string s = save.step;
    SCOPED_TRACE(s);
    EXPECT_EQ(r.Int(s + " merged in a box"), save.inBox) << r.Describe();
    EXPECT_GT(r.Int(s + " merged loaded"), 0) << r.Describe();
  }
  const std::string first = FindFile(home, "first.mpg"), moved = FindFile(home, "moved.mpg"),
                    full = FindFile(home, "full.mpg");
  ASSERT_FALSE(first.empty() || moved.empty() || full.empty()) << r.Describe();
  const FillFacts m = ReadFills(moved, full), f = ReadFills(first, full), w = ReadFills(full, first);
  ASSERT_GT(m.unionArea, 0) << m.text;
  // Neither merge leaves two pieces over each other.
  EXPECT_GE(f.overlap, 0) << f.text;
  EXPECT_LT(f.overlap, 1e-4 * f.unionArea) << f.text;
  EXPECT_GE(w.overlap, 0) << w.text;
  EXPECT_LT(w.overlap, 1e-4 * w.unionArea) << w.text;
  EXPECT_GE(m.overlap, 0) << m.text;
  EXPECT_LT(m.overlap, 1e-4 * m.unionArea) << m.text;
  EXPECT_GE(m.difference, 0) << m.text;
  EXPECT_LT(m.difference, 1e-3 * m.unionArea) << m.text;
  // The first drawing shows the wall at its old place: the area check can tell them apart.
  EXPECT_GT(f.difference, 1e-2 * m.unionArea) << f.text;
}

// The hidden-line window of brick walls (the brick's fill is a hatch): the hidden lines alone at
// first; with contour lines chosen in the 3D Window Settings the brick's hatch is laid over the faces,
// with the first background choice from the painter's list (no merge), with the second from the
// merged pieces (the merge pass runs and completes).
TEST_F(IncrementalModelProgram, TheHiddenLineWindowLaysTheBricksHatchFromTheMergedPieces) {
  struct Case {
    int16_t radio;  // -1: no settings changed
    int64_t contours, merged;
  };
  int64_t plainInk = -1;
  for (const Case& c : {Case{-1, 0, 0}, Case{kOwnRadio, 1, 0}, Case{kMergedRadio, 1, 1}}) {
    SCOPED_TRACE(c.radio);
    e2e::RunOptions options;
    options.libraryFolders = {gLibrary};
    gHatchedRadio = c.radio;
    const e2e::RunResult r = Run(Scenario, options);
    gHatchedRadio = 0;
    ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    EXPECT_FALSE(r.Has("missing tool button")) << r.Describe();
    EXPECT_EQ((r.Int("view flags") & kViewMethodOpt) != 0 ? 1 : 0, c.contours) << r.Describe();
    EXPECT_EQ(r.Int("method"), 14) << r.Describe();
    EXPECT_EQ(r.Int("merged pieces chosen"), c.merged) << r.Describe();
    EXPECT_EQ(r.Int("merge state"), c.merged != 0 ? 8 : 0) << r.Describe();
    const int64_t ink = r.Int("ink");
    if (c.radio < 0) {
      plainInk = ink;
      EXPECT_GT(ink, 0) << r.Describe();
    } else {
      EXPECT_GT(ink, 2 * plainInk) << "the hatch lines over the brick faces" << r.Describe();
    }
  }
}

// The hidden-line window of brick walls with contour lines (the hatch laid from the painter's list,
// or from the merged pieces): each drawing appends the hidden-line junction body (no element's) after
// the model's bodies. Shown again after a wall was moved, the build converts that wall alone and the
// live bodies stand in the order a full rebuild gives them: the kept walls, the moved wall's new
// body, the junction body last (it is made again after the new body, not kept in front of it).
TEST_F(IncrementalModelProgram, AMovedWallWithContourLinesKeepsTheFullRebuildsBodyOrder) {
  for (const int16_t radio : {kOwnRadio, kMergedRadio}) {
    SCOPED_TRACE(radio);
    e2e::RunOptions options;
    options.libraryFolders = {gLibrary};
    gHatchedRadio = radio;
    gHidden = true;
    const e2e::RunResult r = Run(Scenario, options);
    gHatchedRadio = 0;
    gHidden = false;
    ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("walls"), 11) << r.Describe();
    EXPECT_NE(r.Int("first view flags") & kViewMethodOpt, 0) << r.Describe();
    EXPECT_EQ(r.Int("first merged pieces chosen"), radio == kMergedRadio ? 1 : 0) << r.Describe();
    EXPECT_EQ(r.Int("first method"), 14) << r.Describe();
    EXPECT_EQ(r.Int("moved method"), 14) << r.Describe();
    EXPECT_EQ(r.Int("moved walls converted"), 1) << "only the moved wall is converted" << r.Describe();
    EXPECT_EQ(r.Int("full walls converted"), 11) << r.Describe();
    const std::string moved = std::to_string(r.Int("moved id"));
    std::istringstream before(r.Get("keys before")), update(r.Get("moved keys")), full(r.Get("full keys"));
    std::vector<std::string> first, live, rebuilt;
    for (std::string k; before >> k;) first.push_back(k);
    for (std::string k; update >> k;)
      if (k != "-") live.push_back(k);
    for (std::string k; full >> k;) rebuilt.push_back(k);
    // The first build's drawing made the junction body after the walls' bodies.
    ASSERT_EQ(first.size(), 12u) << r.Describe();
    EXPECT_EQ(first.back(), "0") << r.Describe();
    ASSERT_EQ(live.size(), 12u) << r.Describe();
    EXPECT_EQ(live[10], moved) << "the moved wall's new body after the kept ones" << r.Describe();
    EXPECT_EQ(live, rebuilt) << "the full rebuild's body order" << r.Describe();
    // The first drawing after the move updates the hatch overlay's painter's list in the moved
    // wall's area alone (the junction body the last drawing made is no change of the model, the
    // moved wall's new body in its place is one), and shows what the full rebuild shows where no
    // other window covers it.
    EXPECT_EQ(r.Int("first moved drawing's polygon update"), hline::kVisAreaUpdate) << r.Describe();
    EXPECT_GT(r.Int("first moved drawing's polygons collected"), 0) << r.Describe();
    EXPECT_LT(r.Int("first moved drawing's polygons collected"), r.Int("first polygons collected")) << r.Describe();
    EXPECT_GT(r.Int("first moved drawing's pixels compared"), r.Int("first ink")) << r.Describe();
    EXPECT_EQ(r.Int("first moved drawing's pixels unlike the full build"), 0) << r.Describe();
    // (The picture is taken from that first drawing: the Window menu's second choice, made as the
    // report window came to the front, stops the drawing that follows, and a stopped picture stays
    // unfinished until the view is drawn again.)
    EXPECT_EQ(r.Int("full polygon update"), hline::kVisFullUpdate) << r.Describe();
  }
}

}  // namespace

}  // namespace incremental_model_program_test
