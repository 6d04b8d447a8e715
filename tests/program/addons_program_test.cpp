// Add-ons as a user installs them: sample add-on files copied into the user's add-on folder are found
// at start-up, the sound one is listed in the add-on commands' menu (under Options), and choosing it
// loads and runs its code, which reports through the host's report line; refused add-ons and a copy
// that others may write are not listed; no code of an add-on stays mapped after its command; run with
// a selection, the sample service draws through the host's service table in one undoable change, and
// the data it stores is saved with the plan and handed to its next run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "M/store/env_record.h"
#include "program/placed_door_steps.h"
#include "program/plan_file_lines.h"
#include "program/program_rig.h"
#include "tools/marquee_services.h"
#include "views3d/view3d_state.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace addons_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kAddOnMenu = 145;
constexpr int16_t kTextAlert = 697;
constexpr int16_t kFloorPlanKind = 20;

std::string ItemText(tb::MenuHandle menu, int16_t item) {
  unsigned char text[256];
  tb::GetMenuItemText(menu, item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The Options item that opens the add-on commands' menu, or 0.
int16_t AddOnParentItem() {
  tb::MenuHandle options = tb::GetMenuHandle(kOptionsMenu);
  if (options == nullptr) return 0;
  for (int16_t i = 1; i <= tb::CountMItems(options); ++i) {
    int16_t cmd = 0, mark = 0;
    tb::GetItemCmd(options, i, &cmd);
    tb::GetItemMark(options, i, &mark);
    if (cmd == tb::hMenuCmd && mark == kAddOnMenu) return i;
  }
  return 0;
}

// Whether the process maps a file whose name ends in "Add-Ons/<name>".
bool AddOnMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("/Add-Ons/") != std::string::npos) return true;
  }
  return false;
}

void ChooseSampleService() {
  const int16_t parent = AddOnParentItem();
  Finding("parent item", parent);
  tb::MenuHandle sub = tb::GetMenuHandle(kAddOnMenu);
  if (parent == 0 || sub == nullptr) return e2e::QuitByMenu();
  Finding("parent text", ItemText(tb::GetMenuHandle(kOptionsMenu), parent));
  std::string items;
  int16_t sample = 0;
  for (int16_t i = 1; i <= tb::CountMItems(sub); ++i) {
    const std::string text = ItemText(sub, i);
    items += text + "|";
    if (text == "Sample Service") sample = i;
  }
  Finding("add-on items", items);
  Finding("mapped before", AddOnMapped() ? 1 : 0);
  if (sample == 0 || !e2e::ScriptSubmenuChoice(kOptionsMenu, parent, kAddOnMenu, sample)) {
    Finding("no choice", "");
    return e2e::QuitByMenu();
  }
  // The add-on's report comes up in a stop alert while its code is loaded; its OK ends the command.
  e2e::WhenModalInFront(kTextAlert, [] {
    Finding("mapped during", AddOnMapped() ? 1 : 0);
    e2e::DumpScreen();
    e2e::ClickModalItem(1);
    e2e::AfterModal(kTextAlert, 0, [] {
      Finding("mapped after", AddOnMapped() ? 1 : 0);
      e2e::QuitByMenu();
    });
  });
}

// ---- The service table through the real program ----

constexpr int16_t kArrowTool = 1, kWallTool = 3, kWallMethodRef = 1121;
constexpr int16_t kEditMenu = 130, kUndoItem = 1, kSelectAllItem = 9;

void Settled(std::function<void()> fn) {
  e2e::Pause(30);
  Then([fn] {
    e2e::Pause(30);
    Then(fn);
  });
}

// The place of the text the sample writes on its nth run: 0.4 m high from its bottom left corner.
int64_t RunTextInk(int n) {
  const double x = 2.0 * (n - 1);
  return e2e::InkIn(Coord{x, -3.2}, Coord{x + 0.5, -2.75});
}

// The characters of the live texts, in table order, each followed by "|".
std::string LiveTexts() {
  std::string all;
  const int32_t n = GetElemCount(kWordType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    const auto* w = reinterpret_cast<const Word*>(GetElemRec(kWordType, i));
    if (w == nullptr || w->head.state <= 0) continue;
    const char* c = GetTextMemoStr(w->text);
    const int32_t len = GetTextMemoLength(w->text);
    if (c != nullptr && len > 0) all.append(c, static_cast<size_t>(len));
    all += "|";
  }
  return all;
}

void NoteDrafting(const std::string& when) {
  Finding(when + " lines", e2e::CountLiveElems(kLineType));
  Finding(when + " fills", e2e::CountLiveElems(kHatchType));
  Finding(when + " texts", LiveTexts());
  Finding(when + " line ink", e2e::InkIn(Coord{1.5, -2.1}, Coord{3.5, -1.9}));
  Finding(when + " fill ink", e2e::InkIn(Coord{1.5, 1.5}, Coord{2.5, 2.5}));
  Finding(when + " first text ink", RunTextInk(1));
  Finding(when + " second text ink", RunTextInk(2));
}

// Add-On Commands > the named add-on, its load report answered; next runs once it has ended.
void RunNamedAddOn(const std::string& name, std::function<void()> next) {
  const int16_t parent = AddOnParentItem();
  tb::MenuHandle sub = tb::GetMenuHandle(kAddOnMenu);
  int16_t item = 0;
  for (int16_t i = 1; sub != nullptr && i <= tb::CountMItems(sub); ++i) {
    if (ItemText(sub, i) == name) item = i;
  }
  tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
  if (parent == 0 || item == 0 || !e2e::ScriptSubmenuChoice(kOptionsMenu, parent, kAddOnMenu, item)) {
    Finding("no choice", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kTextAlert, 0, [next] { Settled(next); });
}

// Add-On Commands > Sample Service with its load report answered; next runs once it has ended and
// the plan is drawn.
void RunSampleService(std::function<void()> next) { RunNamedAddOn("Sample Service", std::move(next)); }

// Edit > Select All on the plan; next runs once the selection is drawn.
void SelectAllThen(std::function<void()> next) {
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([next] {
    if (!e2e::ScriptMenuChoice(kEditMenu, kSelectAllItem)) Finding("no select all", "");
    Settled(next);
  });
}

// A wall drawn and selected; Add-On Commands > Sample Service (its load report answered); then
// Edit > Undo.
void ServiceOnASelectedWall() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({0, 0}) || !e2e::ClickPlan({5, 0})) return e2e::QuitByMenu();
      Settled([] {
        if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ScriptMenuChoice(kEditMenu, kSelectAllItem)) Finding("no select all", "");
          Settled([] {
            NoteDrafting("before");
            const int16_t parent = AddOnParentItem();
            tb::MenuHandle sub = tb::GetMenuHandle(kAddOnMenu);
            int16_t sample = 0;
            for (int16_t i = 1; sub != nullptr && i <= tb::CountMItems(sub); ++i) {
              if (ItemText(sub, i) == "Sample Service") sample = i;
            }
            tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
            if (parent == 0 || sample == 0 || !e2e::ScriptSubmenuChoice(kOptionsMenu, parent, kAddOnMenu, sample)) {
              Finding("no choice", "");
              return e2e::QuitByMenu();
            }
            e2e::AfterModal(kTextAlert, 0, [] {
              Settled([] {
                NoteDrafting("after");
                if (!e2e::ScriptMenuChoice(kEditMenu, kUndoItem)) Finding("no undo", "");
                Settled([] {
                  NoteDrafting("undone");
                  e2e::QuitByMenu();
                });
              });
            });
          });
        });
      });
    });
  });
}

// First start: a wall drawn and selected, the sample service run once (its text "1"), the plan saved.
constexpr const char* kDataPlan = "service data";
void ServiceThenSave() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({0, 0}) || !e2e::ClickPlan({5, 0})) return e2e::QuitByMenu();
      Settled([] {
        SelectAllThen([] {
          RunSampleService([] {
            NoteDrafting("first");
            e2e::SavePlanAs(kDataPlan, [] { e2e::QuitByMenu(); });
          });
        });
      });
    });
  });
}

// The file the second start opens.
std::string gOpenedPlan = std::string(kDataPlan) + ".mvp";

// Second start: the plan opened, everything selected, the sample service run again.
void OpenThenServiceAgain() {
  e2e::OpenPlanFile(gOpenedPlan, [] {
    Settled([] {
      Finding("opened walls", e2e::CountLiveElems(kWallType));
      NoteDrafting("opened");
      SelectAllThen([] {
        RunSampleService([] {
          NoteDrafting("again");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// Add-On Commands > Sample Place with its load report answered; the add-on has the user place a
// hotspot: the tool is the hotspot tool while the point is asked for, and the click at (3, 3) is
// taken by it. Then Edit > Undo.
constexpr int16_t kHotspotTool = 24;
void PlaceAHotspot() {
  const int16_t parent = AddOnParentItem();
  tb::MenuHandle sub = tb::GetMenuHandle(kAddOnMenu);
  int16_t place = 0;
  for (int16_t i = 1; sub != nullptr && i <= tb::CountMItems(sub); ++i) {
    if (ItemText(sub, i) == "Sample Place") place = i;
  }
  Finding("before hotspots", e2e::CountLiveElems(kHotType));
  Finding("before hotspot ink", e2e::InkIn(Coord{2.8, 2.8}, Coord{3.2, 3.2}));
  tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
  if (parent == 0 || place == 0 || !e2e::ScriptSubmenuChoice(kOptionsMenu, parent, kAddOnMenu, place)) {
    Finding("no choice", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kTextAlert, 0, [] {
    Settled([] {
      Finding("asking tool", ToolCode());
      if (!e2e::ClickPlan({3, 3})) Finding("no click", "");
      Settled([] {
        Finding("placed hotspots", e2e::CountLiveElems(kHotType));
        Finding("placed hotspot ink", e2e::InkIn(Coord{2.8, 2.8}, Coord{3.2, 3.2}));
        if (!e2e::ScriptMenuChoice(kEditMenu, kUndoItem)) Finding("no undo", "");
        Settled([] {
          Finding("undone hotspots", e2e::CountLiveElems(kHotType));
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// A wall drawn; Add-On Commands > Sample Model (its load report answered): the add-on asks the host's
// model, polygon, triangle and text-reading services and writes their answers as a text.
void ModelServicesOnAWall() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({0, 0}) || !e2e::ClickPlan({5, 0})) return e2e::QuitByMenu();
      Settled([] {
        const int16_t parent = AddOnParentItem();
        tb::MenuHandle sub = tb::GetMenuHandle(kAddOnMenu);
        int16_t item = 0;
        for (int16_t i = 1; sub != nullptr && i <= tb::CountMItems(sub); ++i) {
          if (ItemText(sub, i) == "Sample Model") item = i;
        }
        tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
        if (parent == 0 || item == 0 || !e2e::ScriptSubmenuChoice(kOptionsMenu, parent, kAddOnMenu, item)) {
          Finding("no choice", "");
          return e2e::QuitByMenu();
        }
        e2e::AfterModal(kTextAlert, 0, [] {
          Settled([] {
            Finding("texts", LiveTexts());
            // The model build's report lines brought the report window forward: the plan comes back
            // in front by a click on its title bar, as a user brings it.
            tb::WindowPtr plan = FindWin(kFloorPlanKind);
            if (plan == nullptr) return e2e::QuitByMenu();
            const tb::Rect frame = (**reinterpret_cast<tb::WindowPeek>(plan)->strucRgn).rgnBBox;
            const tb::Rect content = (**reinterpret_cast<tb::WindowPeek>(plan)->contRgn).rgnBBox;
            e2e::ClickAt(tb::Point{static_cast<int16_t>((frame.top + content.top) / 2),
                                   static_cast<int16_t>((content.left + content.right) / 2)});
            Settled([] {
              Finding("report ink", e2e::InkIn(Coord{0, -5.5}, Coord{4, -5.2}));
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

// ---- Pictures rendered from an add-on's eye point ----

constexpr int16_t kPictureWinKind = 30;
constexpr int16_t kPlan3DWinKind = 27, kWindowMenu = 134;

uint32_t PixelOf(const uint16_t rgb[3]) {
  return (uint32_t{static_cast<uint8_t>(rgb[2] >> 8)} << 24) | (uint32_t{static_cast<uint8_t>(rgb[1] >> 8)} << 16) |
         (uint32_t{static_cast<uint8_t>(rgb[0] >> 8)} << 8);
}

// The plan brought in front through the Window menu, as a user brings it.
void PlanToFront(std::function<void()> next) {
  const int16_t item = placed_door_steps::WindowMenuItemOf(kFloorPlanKind);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no plan item", "");
    return e2e::QuitByMenu();
  }
  Settled(next);
}

// The 3D view as it stands: the view state's projection and the plan's 3D window's view, as bytes.
std::string ViewStateBytes() {
  std::string bytes;
  if (const View3DState* v = CurView3DState(); v != nullptr) {
    bytes.append(reinterpret_cast<const char*>(&v->proj), sizeof v->proj);
    bytes.append(reinterpret_cast<const char*>(&v->viewAngle), sizeof v->viewAngle);
  }
  Proj3DSettings drawn{};
  if (tb::WindowPtr w = FindWin(kPlan3DWinKind); w != nullptr && GetWinView3D(w, &drawn)) {
    bytes.append(reinterpret_cast<const char*>(&drawn), sizeof drawn);
    Finding("window view perspective", static_cast<int>(drawn.perspective));
  }
  std::string hex;
  for (unsigned char c : bytes) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// The rendered picture: with the eye 12 m in front of the wall, level with its middle, the picture
// (fitted to the model) is the wall's front face across its width, sky and ground around it; from
// the plan's start view (a parallel view from the side, above) the wall would be a slanting band.
void NoteEyePicture() {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  if (pict == nullptr) return Finding("no picture window", "");
  const RenderSettings& s = CurEnv3D()->render;
  const uint32_t sky = PixelOf(s.skyColour), ground = PixelOf(s.groundColour);
  auto background = [&](int32_t column, int32_t row) {
    const uint32_t p = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(column)});
    return p == sky || p == ground ? 1 : 0;
  };
  const int32_t w = s.picWidth, h = s.picHeight;
  Finding("wall pixels that are background",
          background(w / 2, h / 2) + background(w / 5, h / 2) + background(w * 4 / 5, h / 2) +
              background(w / 2, h / 3) + background(w / 2, h * 2 / 3));
  Finding("corner is background", background(1, 1));
}

// A wall drawn; Add-On Commands > Sample Render twice, the plan brought in front between: the
// pictures and the view after each run.
void RenderFromEyePoints() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({0, 0}) || !e2e::ClickPlan({5, 0})) return e2e::QuitByMenu();
      Settled([] {
        RunNamedAddOn("Sample Render", [] {
          Finding("first texts", LiveTexts());
          NoteEyePicture();
          Finding("first view", ViewStateBytes());
          PlanToFront([] {
            RunNamedAddOn("Sample Render", [] {
              Finding("second texts", LiveTexts());
              Finding("second view", ViewStateBytes());
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

// ---- The marquee as an add-on's selection ----

constexpr int16_t kMarqueeTool = 2, kMarqueeMethodRef = 1149;  // 1 polygon, 2 box, 3 rotated box

struct MarqueeCase {
  const char* name;
  int16_t method;
  std::vector<Coord> clicks;  // a polygon closed by a click on its start, away from the marquees before
};
const std::vector<MarqueeCase>& MarqueeCases() {
  static const std::vector<MarqueeCase> kCases = {
      {"box", 2, {{1, 1}, {3, 2}}},
      {"rotated", 3, {{0, 0}, {2, 2}, {0, 2}}},
      {"polygon", 1, {{6, 0}, {9, 0}, {9, 2}, {6, 0}}},
  };
  return kCases;
}

// Case i: the marquee tool's method chosen in the Info box, the marquee drawn by clicks on the plan,
// Add-On Commands > Sample Marquee; its text noted; then the next case. Before the first case, with
// nothing drawn, the sample runs once too.
void MarqueeCaseRun(size_t i) {
  if (i >= MarqueeCases().size()) return e2e::QuitByMenu();
  const MarqueeCase& c = MarqueeCases()[i];
  if (!e2e::ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
  Then([i, &c] {
    if (!e2e::ClickInfoBoxChoice(kMarqueeMethodRef, c.method)) return e2e::QuitByMenu();
    Then([i, &c] {
      for (const Coord& p : c.clicks) {
        if (!e2e::ClickPlan(p)) return e2e::QuitByMenu();
      }
      Settled([i, &c] {
        Finding(std::string(c.name) + " drawn", CurMarquee().area.empty == 0 ? 1 : 0);
        RunNamedAddOn("Sample Marquee", [i, &c] {
          Finding(std::string(c.name) + " texts", LiveTexts());
          MarqueeCaseRun(i + 1);
        });
      });
    });
  });
}

void MarqueesAsSelection() {
  RunNamedAddOn("Sample Marquee", [] {
    Finding("nothing texts", LiveTexts());
    MarqueeCaseRun(0);
  });
}

// ---- A service run while another window is in front ----

constexpr int16_t kSectionTool = 25, kSectionWinKind = 22, kHierCmd = 0x1B;

// 1 when the plan's section window is the current window.
int IsSectionCurrent() { return CurWin() != nullptr && GetWinKind(CurWin()) == kSectionWinKind ? 1 : 0; }

// The section's entry of the Window menu chosen (in the menu or its submenu); false without one.
bool ChooseSectionEntry() {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e == nullptr || e->kind != kSectionWinKind || e->ref == 0 || e->item <= 0) continue;
    if (e->menuId == kWindowMenuId) return e2e::ScriptMenuChoice(kWindowMenuId, e->item);
    tb::MenuHandle menu = tb::GetMenuHandle(kWindowMenuId);
    for (int16_t item = 1; menu != nullptr && item <= tb::CountMItems(menu); ++item) {
      int16_t cmd = 0, mark = 0;
      tb::GetItemCmd(menu, item, &cmd);
      tb::GetItemMark(menu, item, &mark);
      if (cmd == kHierCmd && mark == e->menuId) return e2e::ScriptSubmenuChoice(kWindowMenuId, item, e->menuId, e->item);
    }
  }
  return false;
}

// The section's entry chosen until its window is in front (its build's report window may come to
// the front after it), a few times at most; then next.
void SectionToFront(int tries, std::function<void()> next) {
  if (!ChooseSectionEntry()) {
    Finding("no section window", "");
    return e2e::QuitByMenu();
  }
  Then([tries, next] {
    e2e::AfterUpdates([tries, next] {
      if (tries > 0 && IsSectionCurrent() == 0) return SectionToFront(tries - 1, next);
      Settled(next);
    });
  });
}

// A section marker drawn with the section tool along y = 3.5 (away from what the sample draws),
// looking north; then next.
void DrawSectionMarker(std::function<void()> next) {
  if (!e2e::ClickTool(kSectionTool)) return e2e::QuitByMenu();
  Then([next] {
    for (Coord c : {Coord{-1, 3.5}, Coord{5, 3.5}, Coord{5, 5}, Coord{5, 5}, Coord{2, 4.5}}) {
      if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
    }
    Settled(next);
  });
}

// The marker drawn and its window opened in front; then next.
void OpenSectionInFront(std::function<void()> next) {
  DrawSectionMarker([next] { SectionToFront(2, next); });
}

// The section window's drawing area as the screen shows it, folded into one word: equal words before
// and after a command mean the command drew nothing into it.
std::string SectionPixels() {
  tb::WindowPtr w = FindWin(kSectionWinKind);
  if (w == nullptr) return "";
  const tb::Rect r = GetWinDrawRect(w, kSectionWinKind);
  uint64_t h = 1469598103934665603ull;
  for (int16_t v = r.top; v < r.bottom; ++v) {
    for (int16_t c = r.left; c < r.right; ++c) h = (h ^ e2e::WindowPixel(w, tb::Point{v, c})) * 1099511628211ull;
  }
  return std::to_string(h);
}

// What the current window's database holds of the sample's kinds: lines, fills, texts.
std::string LiveDrafting() {
  return std::to_string(e2e::CountLiveElems(kLineType)) + " " + std::to_string(e2e::CountLiveElems(kHatchType)) + " " +
         LiveTexts();
}

// A wall drawn and selected; a section window opened in front and everything in it selected too;
// Add-On Commands > Sample Service; the section window's database and pixels before and after; then
// the plan brought in front, its drawing noted, and the plan saved.
constexpr const char* kUnderSectionPlan = "service under section";
void ServiceWithSectionInFront() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({0, 0}) || !e2e::ClickPlan({5, 0})) return e2e::QuitByMenu();
      Settled([] {
        // The marker is drawn before the selection: the section tool's clicks would drop it.
        DrawSectionMarker([] {
          SelectAllThen([] {
            NoteDrafting("before");
            SectionToFront(2, [] {
              SelectAllThen([] {
                Finding("section before", IsSectionCurrent());
                Finding("section drafting before", LiveDrafting());
                Finding("section pixels before", SectionPixels());
                RunSampleService([] {
                  // Once the update the add-on's report alert left is drawn.
                  e2e::AfterUpdates([] {
                    Finding("section after", IsSectionCurrent());
                    Finding("section drafting after", LiveDrafting());
                    Finding("section pixels after", SectionPixels());
                    PlanToFront([] {
                      NoteDrafting("plan");
                      // The save reports a section window left out of the file (alert 693, noted by
                      // the rig); its OK goes on with the save.
                      tb::AnswerModal(693, {tb::ClickItem(1)});
                      e2e::SavePlanAs(kUnderSectionPlan, [] { e2e::QuitByMenu(); });
                    });
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

// The saved plan opened: what it holds.
void OpenUnderSectionPlan() {
  e2e::OpenPlanFile(std::string(kUnderSectionPlan) + ".mvp", [] {
    Settled([] {
      NoteDrafting("opened");
      e2e::QuitByMenu();
    });
  });
}

// A box marquee drawn on the plan; a section window brought in front and Sample Marquee run; the
// plan brought in front and Sample Marquee run again.
void MarqueeWithSectionInFront() {
  OpenSectionInFront([] {
    PlanToFront([] {
      if (!e2e::ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickInfoBoxChoice(kMarqueeMethodRef, 2)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickPlan({1, 1}) || !e2e::ClickPlan({3, 2})) return e2e::QuitByMenu();
          Settled([] {
            Finding("box drawn", CurMarquee().area.empty == 0 ? 1 : 0);
            SectionToFront(2, [] {
              Finding("front", IsSectionCurrent());
              RunNamedAddOn("Sample Marquee", [] {
                PlanToFront([] {
                  Finding("section texts", LiveTexts());
                  RunNamedAddOn("Sample Marquee", [] {
                    Finding("plan texts", LiveTexts());
                    e2e::QuitByMenu();
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

// A section window in front; Add-On Commands > Sample Place: the plan comes in front for the point,
// and the click at (3, 3) places the hotspot there.
void PlaceWithSectionInFront() {
  OpenSectionInFront([] {
    Finding("section before", IsSectionCurrent());
    Finding("section hotspots before", e2e::CountLiveElems(kHotType));
    RunNamedAddOn("Sample Place", [] {
      Finding("plan asking", CurWin() != nullptr && CurWin() == FindWin(kFloorPlanKind) ? 1 : 0);
      Finding("asking tool", ToolCode());
      if (!e2e::ClickPlan({3, 3})) Finding("no click", "");
      Settled([] {
        Finding("plan after", CurWin() != nullptr && CurWin() == FindWin(kFloorPlanKind) ? 1 : 0);
        Finding("placed hotspots", e2e::CountLiveElems(kHotType));
        Finding("placed hotspot ink", e2e::InkIn(Coord{2.8, 2.8}, Coord{3.2, 3.2}));
        e2e::QuitByMenu();
      });
    });
  });
}

class AddOnsProgram : public e2e::ProgramTest {};

void Install(const std::string& sample, const std::string& folder, const std::string& name) {
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(from + sample, folder + "/" + name);
  std::filesystem::copy_file(from + "._" + sample, folder + "/._" + name);
}

TEST_F(AddOnsProgram, AnInstalledServiceAddOnIsListedAndItsCommandRunsItsCode) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("addons");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_service.so", folder, "Sample Service.so");
  Install("sample_bad_version.so", folder, "version.so");
  Install("sample_no_capability.so", folder, "caps.so");
  Install("sample_no_items.so", folder + "/More", "items.so");
  Install("sample_service.so", folder, "writable.so");
  chmod((folder + "/writable.so").c_str(), 0666);
  // The folders as a user's are: writable by the user alone.
  for (const std::string& f : {home + "/.local/share/murvidax", folder, folder + "/More"}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(ChooseSampleService, options);
  ASSERT_GT(r.Int("parent item"), 0) << r.Describe();
  EXPECT_EQ(r.Get("parent text"), "Add-On Commands") << r.Describe();
  EXPECT_EQ(r.Get("add-on items"), "Sample Service|") << "only the sound, private add-on is listed\n" << r.Describe();
  EXPECT_FALSE(r.Has("no choice")) << r.Describe();
  EXPECT_EQ(r.Int("mapped before"), 0) << "finding add-ons runs none of their code\n" << r.Describe();
  bool reported = false;
  for (const std::string& m : r.All("modal")) {
    if (m.find("[Sample add-on loaded: kind 0, document 0]") != std::string::npos) reported = true;
  }
  EXPECT_TRUE(reported) << "the add-on's code ran with no document and kind 0\n" << r.Describe();
  EXPECT_EQ(r.Int("mapped during"), 1) << "the add-on's code is loaded for its command\n" << r.Describe();
  EXPECT_EQ(r.Int("mapped after"), 0) << "the add-on is unloaded after its command\n" << r.Describe();
  EXPECT_TRUE(r.exited) << r.Describe();
}

// The sample service, run with a wall selected, makes a line and a fill through the service table:
// both are drawn on the plan, and one Edit > Undo takes both away.
TEST_F(AddOnsProgram, AServiceAddOnMakesALineAndAFillThatOneUndoRemoves) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("addons-service");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_service.so", folder, "Sample Service.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(ServiceOnASelectedWall, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no choice")) << r.Describe();
  EXPECT_EQ(r.Int("before lines"), 0) << r.Describe();
  EXPECT_EQ(r.Int("before line ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("after lines"), 1) << r.Describe();
  EXPECT_EQ(r.Int("after fills"), 1) << r.Describe();
  EXPECT_GT(r.Int("after line ink"), 0) << "the new line is drawn\n" << r.Describe();
  EXPECT_GT(r.Int("after fill ink"), 0) << "the new fill is drawn\n" << r.Describe();
  EXPECT_EQ(r.Int("undone lines"), 0) << "one undo removes both\n" << r.Describe();
  EXPECT_EQ(r.Int("undone fills"), 0) << r.Describe();
  EXPECT_EQ(r.Int("undone line ink"), 0) << r.Describe();
  EXPECT_EQ(r.Get("before texts"), "") << r.Describe();
  EXPECT_EQ(r.Int("before first text ink"), 0) << r.Describe();
  EXPECT_EQ(r.Get("after texts"), "1|") << "the first run writes its number\n" << r.Describe();
  EXPECT_GT(r.Int("after first text ink"), 0) << "the new text is drawn\n" << r.Describe();
  EXPECT_EQ(r.Get("undone texts"), "") << "the same undo removes the text\n" << r.Describe();
  EXPECT_EQ(r.Int("undone first text ink"), 0) << r.Describe();
}

// The data the sample stores is saved with the plan: opened again, its next run is handed the count
// it stored and writes "2"; the first run's text came back with the plan.
TEST_F(AddOnsProgram, AServiceAddOnsDataIsSavedWithThePlanAndHandedToItsNextRun) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("addons-data");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_service.so", folder, "Sample Service.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult first = Run(ServiceThenSave, options);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_FALSE(first.Has("no choice")) << first.Describe();
  EXPECT_EQ(first.Get("first texts"), "1|") << first.Describe();
  EXPECT_GT(first.Int("first first text ink"), 0) << first.Describe();
  ASSERT_TRUE(std::filesystem::exists(home + "/" + kDataPlan + ".mvp")) << first.Describe();

  const e2e::RunResult second = Run(OpenThenServiceAgain, options);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  ASSERT_FALSE(second.Has("no choice")) << second.Describe();
  EXPECT_EQ(second.Get("opened texts"), "1|") << "the saved plan holds the first text\n" << second.Describe();
  EXPECT_GT(second.Int("opened first text ink"), 0) << second.Describe();
  EXPECT_EQ(second.Int("opened second text ink"), 0) << second.Describe();
  EXPECT_EQ(second.Get("again texts"), "1|2|") << "the stored count came back with the plan\n" << second.Describe();
  EXPECT_GT(second.Int("again second text ink"), 0) << "the second run's text is drawn\n" << second.Describe();
}

// The plan saved with the sample's data, its add-on data section then damaged on disk as a broken
// copy would be, each damage in a copy of its own: File > Open opens the plan with its wall and the
// first run's text, and the add-on is handed nothing (its next run counts from the start and writes
// "1" again), whatever the section says.
TEST_F(AddOnsProgram, APlanWhoseAddOnDataIsDamagedOpensAndTheAddOnGetsNothing) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("addons-damaged-data");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_service.so", folder, "Sample Service.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult first = Run(ServiceThenSave, options);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Get("first texts"), "1|") << first.Describe();
  const std::string saved = plan_file_lines::ReadWholeFile(home + "/" + kDataPlan + ".mvp");

  // The section holds the data version, the record count, then the add-on's kept information record,
  // the length of its data and the data (the sample's run count, 4 bytes).
  constexpr int16_t kAddOnDataSect = 300;
  constexpr size_t kKeptInfo = 140;
  size_t at = 0, length = 0;
  int sections = 0;
  const bool sound = plan_file_lines::WalkPlanFileSections(saved, [&](int16_t id, size_t from, size_t n) {
    if (id != kAddOnDataSect) return;
    ++sections;
    at = from;
    length = n;
  });
  ASSERT_TRUE(sound);
  ASSERT_EQ(sections, 1);
  ASSERT_EQ(length, 8 + kKeptInfo + 4 + 4) << "one record of the sample's four bytes";
  int32_t version = 0, count = 0, stored = 0;
  std::memcpy(&version, saved.data() + at, 4);
  std::memcpy(&count, saved.data() + at + 4, 4);
  std::memcpy(&stored, saved.data() + at + 8 + kKeptInfo + 4, 4);
  ASSERT_EQ(version, 11);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(stored, 1) << "the first run's count is saved";

  struct Damage {
    const char* file;
    size_t offset;  // within the section
    int32_t value;
  };
  const Damage damages[] = {
      {"other version.mvp", 0, 10},
      {"record count.mvp", 4, 2},
      {"huge count.mvp", 4, 0x7FFFFFFF},
      {"data length.mvp", 8 + kKeptInfo, 1000},
      {"negative length.mvp", 8 + kKeptInfo, -4},
  };
  for (const Damage& d : damages) {
    std::string bytes = saved;
    std::memcpy(bytes.data() + at + d.offset, &d.value, 4);
    std::ofstream(home + "/" + d.file, std::ios::binary) << bytes;
    gOpenedPlan = d.file;
    const e2e::RunResult second = Run(OpenThenServiceAgain, options);
    gOpenedPlan = std::string(kDataPlan) + ".mvp";
    EXPECT_TRUE(second.exited && second.exitStatus == 0) << d.file << "\n" << second.Describe();
    ASSERT_FALSE(second.Has("no choice") || second.Has("no open dialog")) << d.file << "\n" << second.Describe();
    EXPECT_EQ(second.Int("opened walls"), 1) << d.file << ": the plan opens with its wall\n" << second.Describe();
    EXPECT_EQ(second.Get("opened texts"), "1|") << d.file << "\n" << second.Describe();
    EXPECT_GT(second.Int("opened first text ink"), 0) << d.file << ": the plan is drawn\n" << second.Describe();
    EXPECT_EQ(second.Get("again texts"), "1|1|")
        << d.file << ": the add-on was handed nothing from the damaged section\n" << second.Describe();
  }
}

// An add-on places an element with the tool of its type: the user's click makes the hotspot, which
// is drawn, and Edit > Undo takes it away.
TEST_F(AddOnsProgram, AServiceAddOnHasTheUserPlaceAHotspotWithItsTool) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("addons-place");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_place.so", folder, "Sample Place.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(PlaceAHotspot, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no choice")) << r.Describe();
  EXPECT_EQ(r.Int("before hotspots"), 0) << r.Describe();
  EXPECT_EQ(r.Int("before hotspot ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("asking tool"), kHotspotTool) << "the hotspot tool asks for the point\n" << r.Describe();
  EXPECT_EQ(r.Int("placed hotspots"), 1) << "the click places one hotspot\n" << r.Describe();
  EXPECT_GT(r.Int("placed hotspot ink"), 0) << "the hotspot is drawn where the user clicked\n" << r.Describe();
  EXPECT_EQ(r.Int("undone hotspots"), 0) << r.Describe();
}

// The model, polygon, triangle and text services as an add-on reaches them: over the plan's model
// of one wall (one body, no lights; a walk stopped by its procedure's answer; the model cut by a
// plane), two squares that share an edge (relation 6; their union one figure of area 8 with the
// shared edge's middle inside), a square with a hole cut into 8 triangles of area 12, and a text
// made and read back with its characters and its size.
TEST_F(AddOnsProgram, AServiceAddOnUsesTheModelPolygonAndTextServices) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("addons-model");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_model.so", folder, "Sample Model.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(ModelServicesOnAWall, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no choice")) << r.Describe();
  EXPECT_EQ(r.Get("texts"),
            "read me|model 0 walk 0 bodies 1 stop 1 lights 0 marks 0 cut 0 after 1 | relation 0 6 union 0 6 "
            "figures 1 area 0 8.00 inside 0 | triangles 0 8 12.00 | read 0 [read me] 0.25|")
      << r.Describe();
  EXPECT_GT(r.Int("report ink"), 0) << "the add-on's report is drawn\n" << r.Describe();
}

// An add-on's pictures rendered from eye points: a point that is not a number, none, and one on the
// view's target give no picture (-1111, 3, -1111); a point in front of the wall gives a picture in
// which the wall is seen where that eye sees it. The view is put back after each run: a second run
// leaves the view state and the 3D window's (parallel) view as the first left them.
TEST_F(AddOnsProgram, AServiceAddOnRendersAPictureFromAnEyePoint) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("addons-render");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_render.so", folder, "Sample Render.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(RenderFromEyePoints, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no choice")) << r.Describe();
  EXPECT_EQ(r.Get("first texts"), "render -1111 3 -1111 0|") << r.Describe();
  EXPECT_EQ(r.Get("second texts"), "render -1111 3 -1111 0|render -1111 3 -1111 0|") << r.Describe();
  ASSERT_FALSE(r.Has("no picture window")) << r.Describe();
  EXPECT_EQ(r.Int("wall pixels that are background"), 0) << "the wall's face is seen from the eye\n" << r.Describe();
  EXPECT_EQ(r.Int("corner is background"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("first view")) << r.Describe();
  EXPECT_EQ(r.Get("first view"), r.Get("second view")) << "the view is put back after the picture\n" << r.Describe();
  for (const std::string& p : r.All("window view perspective")) EXPECT_EQ(p, "0") << r.Describe();
}

// The marquee drawn with the marquee tool is the add-on's selection when nothing is selected: a
// rectangle gives kind 3 with its corners, a rotated rectangle kind 4 with its corners in the turned
// frame and the turn (45 degrees for a base drawn along x = y), a polygon kind 2 with its points in a
// block the add-on disposes of. With nothing drawn the kind is 0.
TEST_F(AddOnsProgram, AServiceAddOnIsHandedTheMarqueeOfThePlan) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("addons-marquee");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_marquee.so", folder, "Sample Marquee.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(MarqueesAsSelection, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no choice")) << r.Describe();
  const std::string nothing = "sel 0 kind 0|";
  EXPECT_EQ(r.Get("nothing texts"), nothing) << r.Describe();
  // The rotated box: its first side is drawn along x = y, its opposite corner (0, 2) lies at
  // (1.41, 1.41) in the frame turned by 45 degrees.
  const std::string box = "sel 0 kind 3 1.00,1.00 3.00,2.00 turn 0.0000|";
  const std::string rotated = "sel 0 kind 4 0.00,0.00 1.41,1.41 turn 0.7854|";
  const std::string polygon = "sel 0 kind 2 points 3: 6.00,0.00 9.00,0.00 9.00,2.00|";
  for (const MarqueeCase& c : MarqueeCases()) EXPECT_EQ(r.Int(std::string(c.name) + " drawn"), 1) << c.name << r.Describe();
  EXPECT_EQ(r.Get("box texts"), nothing + box) << r.Describe();
  EXPECT_EQ(r.Get("rotated texts"), nothing + box + rotated) << r.Describe();
  EXPECT_EQ(r.Get("polygon texts"), nothing + box + rotated + polygon) << r.Describe();
}

// Run while a section window (which keeps a database of its own) is in front, the sample service
// still works on the plan: its line, fill and text are drawn in the plan once the plan is in front
// and are in the file it saves; the section window's database and pixels are as they were, and it
// stays in front.
TEST_F(AddOnsProgram, AServiceAddOnRunWithASectionWindowInFrontMakesItsElementsInThePlan) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("addons-under-section");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_service.so", folder, "Sample Service.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(ServiceWithSectionInFront, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no choice") || r.Has("no section window")) << r.Describe();
  EXPECT_EQ(r.Int("section before"), 1) << r.Describe();
  EXPECT_EQ(r.Int("section after"), 1) << "the section window stays in front\n" << r.Describe();
  EXPECT_EQ(r.Get("section drafting after"), r.Get("section drafting before"))
      << "nothing is made in the section's database\n" << r.Describe();
  ASSERT_TRUE(r.Has("section pixels before")) << r.Describe();
  EXPECT_EQ(r.Get("section pixels after"), r.Get("section pixels before"))
      << "nothing is drawn into the section window\n" << r.Describe();
  EXPECT_EQ(r.Int("before line ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("before fill ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("plan lines"), 1) << r.Describe();
  EXPECT_EQ(r.Int("plan fills"), 1) << r.Describe();
  EXPECT_EQ(r.Get("plan texts"), "1|") << r.Describe();
  EXPECT_GT(r.Int("plan line ink"), 0) << "the line is drawn in the plan\n" << r.Describe();
  EXPECT_GT(r.Int("plan fill ink"), 0) << "the fill is drawn in the plan\n" << r.Describe();
  EXPECT_GT(r.Int("plan first text ink"), 0) << "the text is drawn in the plan\n" << r.Describe();
  ASSERT_TRUE(std::filesystem::exists(home + "/" + kUnderSectionPlan + ".mvp")) << r.Describe();

  const e2e::RunResult again = Run(OpenUnderSectionPlan, options);
  EXPECT_TRUE(again.exited && again.exitStatus == 0) << again.Describe();
  EXPECT_EQ(again.Int("opened lines"), 1) << "the saved plan holds the line\n" << again.Describe();
  EXPECT_EQ(again.Int("opened fills"), 1) << again.Describe();
  EXPECT_EQ(again.Get("opened texts"), "1|") << again.Describe();
  EXPECT_GT(again.Int("opened line ink"), 0) << again.Describe();
}

// The plan's marquee is an add-on's selection only while the plan is in front: with a section
// window in front the kind is 0; with the plan in front again the same marquee gives kind 3.
TEST_F(AddOnsProgram, TheMarqueeIsNoSelectionWhileThePlanIsNotInFront) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("addons-marquee-section");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_marquee.so", folder, "Sample Marquee.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(MarqueeWithSectionInFront, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no choice") || r.Has("no section window")) << r.Describe();
  EXPECT_EQ(r.Int("box drawn"), 1) << r.Describe();
  EXPECT_EQ(r.Int("front"), 1) << r.Describe();
  const std::string none = "sel 0 kind 0|";
  const std::string box = "sel 0 kind 3 1.00,1.00 3.00,2.00 turn 0.0000|";
  EXPECT_EQ(r.Get("section texts"), none) << "the run in front of the section wrote its text into the plan\n" << r.Describe();
  EXPECT_EQ(r.Get("plan texts"), none + box) << r.Describe();
}

// An add-on run in front of a section window that has the user place an element: the plan comes in
// front with the hotspot tool, stays in front with its own context after the run, and the click
// makes the hotspot in the plan, drawn where it was clicked.
TEST_F(AddOnsProgram, AnAddOnPlacingAnElementFromASectionWindowPlacesItInThePlan) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("addons-place-section");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_place.so", folder, "Sample Place.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(PlaceWithSectionInFront, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no choice") || r.Has("no section window")) << r.Describe();
  EXPECT_EQ(r.Int("section before"), 1) << r.Describe();
  EXPECT_EQ(r.Int("section hotspots before"), 0) << r.Describe();
  EXPECT_EQ(r.Int("plan asking"), 1) << "the plan is brought in front for the point\n" << r.Describe();
  EXPECT_EQ(r.Int("asking tool"), kHotspotTool) << r.Describe();
  EXPECT_EQ(r.Int("plan after"), 1) << r.Describe();
  EXPECT_EQ(r.Int("placed hotspots"), 1) << r.Describe();
  EXPECT_GT(r.Int("placed hotspot ink"), 0) << "the hotspot is drawn in the plan\n" << r.Describe();
}

TEST_F(AddOnsProgram, WithoutServiceAddOnsTheOptionsMenuHasNoAddOnItem) {
  const e2e::RunResult r = Run([] {
    Finding("parent item", AddOnParentItem());
    e2e::QuitByMenu();
  });
  EXPECT_EQ(r.Int("parent item"), 0) << r.Describe();
  EXPECT_TRUE(r.exited) << r.Describe();
}

}  // namespace

}  // namespace addons_program_test
