// Section windows tried as a new user would: two walls, a slab and a roof drawn with their tools, a
// section marker drawn with the section tool across the walls and the roof. The Window menu lists the marker; choosing it
// opens the section window in front, whose database holds one virtual symbol for each wall standing
// for it (its unique id) and no generated line or fill of a wall left over, and whose pixels show the
// drawing. The plan's wall moved along the marker's line and the section window brought forward again
// rebuild it: that wall's symbol moved with it. View > Freeze Section keeps the drawing as lines and
// fills grouped by source, and a later plan change does not rebuild it when it comes forward.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "plandraw/symbol_data.h"
#include "database/sym2d_layout.h"
#include "database/heap_blocks.h"
#include "database/selection.h"
#include "database/stories.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "shared/cohortix_records.h"
#include "shared/project_session.h"
#include "shared/project_setup.h"
#include "shared/share_services.h"
#include "shell/run_state.h"
#include "support/test_library.h"
#include "support/test_output.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"
#include "views3d/sections/sect_rebuild.h"
#include "walls/wall_skins.h"

namespace section_window_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3, kSlabTool = 9, kSectionTool = 25, kArrowTool = 1, kRoofTool = 11;
// The slab settings dialog and its fill item (a negative value names a composite).
constexpr int16_t kSlabDlg = 1230, kSlabFillItem = 31, kRoofDlg = 1220, kRoofFillItem = 37;
constexpr int16_t kRoofMethodRef = 1129;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kSectionWin = 22, kPlanWin = 20;
constexpr int16_t kViewMenu = 133, kRebuildItem = 2, kFreezeItem = 4;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kHierCmd = 0x1B;

// The Window menu's entry of the plan's section: its entry, or nil.
const WinMenuEntry* SectionEntry() {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e != nullptr && e->kind == kSectionWin && e->ref != 0 && e->item > 0) return e;
  }
  return nullptr;
}

// Chooses the section's entry: in the Window menu itself or in its submenu, found by the item of the
// Window menu that carries the submenu.
bool ChooseSectionEntry() {
  const WinMenuEntry* e = SectionEntry();
  if (e == nullptr) return false;
  if (e->menuId == kWindowMenuId) return e2e::ScriptMenuChoice(kWindowMenuId, e->item);
  tb::MenuHandle menu = tb::GetMenuHandle(kWindowMenuId);
  for (int16_t item = 1; menu != nullptr && item <= tb::CountMItems(menu); ++item) {
    int16_t cmd = 0, mark = 0;
    tb::GetItemCmd(menu, item, &cmd);
    tb::GetItemMark(menu, item, &mark);
    if (cmd == kHierCmd && mark == e->menuId) return e2e::ScriptSubmenuChoice(kWindowMenuId, item, e->menuId, e->item);
  }
  return false;
}

// The walls of the plan by unique id, their x (they run along y).
std::map<int32_t, double> gWalls;

// What the section window's database holds: its virtual symbols standing for the walls (the x of
// each one's position by wall), the generated lines and fills of the walls left, and the ink.
void NoteSection(const std::string& key) {
  tb::WindowPtr w = CurWin();
  Finding(key + " front kind", w != nullptr ? GetWinKind(w) : 0);
  if (w == nullptr || GetWinKind(w) != kSectionWin) return;
  int32_t symbols = 0, leftLines = 0, leftFills = 0, grouped = 0;
  int32_t slabSymbols = 0, roofSymbols = 0;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v == nullptr || v->head.state <= 0 || v->kind != 5) continue;
    slabSymbols += v->vsTypeCode == kCeilType ? 1 : 0;
    roofSymbols += v->vsTypeCode == kNewRoofType ? 1 : 0;
    if (v->vsTypeCode == kWallType && gWalls.count(v->vsElemInd) != 0) {
      ++symbols;
      // The walls by their unique ids: 0 the one at x 1, 1 the one moved.
      const int rank = v->vsElemInd == gWalls.begin()->first ? 0 : 1;
      e2e::FindingReal(key + " symbol x " + std::to_string(rank), v->pos.x);
    }
  }
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    const auto* l = reinterpret_cast<const Line*>(GetLineRec(i));
    if (l == nullptr || l->head.state <= 0 || gWalls.count(static_cast<int32_t>(l->word104)) == 0) continue;
    ++leftLines;
    grouped += l->head.group != 0 ? 1 : 0;
  }
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    const auto* h = reinterpret_cast<const Hatch*>(GetHatchRec(i));
    if (h == nullptr || h->head.state <= 0 || gWalls.count(static_cast<int32_t>(h->word172)) == 0) continue;
    ++leftFills;
    grouped += h->head.group != 0 ? 1 : 0;
  }
  Finding(key + " wall symbols", symbols);
  Finding(key + " slab symbols", slabSymbols);
  Finding(key + " roof symbols", roofSymbols);
  Finding(key + " wall lines", leftLines);
  Finding(key + " wall fills", leftFills);
  Finding(key + " grouped", grouped);
  if (const SectWinState* st = GetSectWinState(w)) Finding(key + " rebuilt serial", st->rebuiltSerial);
  // The window's database has one story, the window's section number (what the shared project's
  // read-only mark asks by).
  Finding(key + " story is its number", CurStoryInfo().current == GetWinSectionId(w) && GetWinSectionId(w) >= 15000 ? 1 : 0);
  const tb::Rect r = GetWinDrawRect(w, kSectionWin);
  Finding(key + " ink", e2e::PixelsUnlikeBackground(w, r));
}

std::function<void()> gAfter;

std::string gKey;

// The section's entry chosen; a rebuild's report window may come to the front afterwards, so the
// entry is chosen again (a few times at most) until the section window is in front.
void ChooseUntilInFront(int tries) {
  if (!ChooseSectionEntry()) {
    Finding(gKey + " no section item", "");
    return e2e::QuitByMenu();
  }
  Then([tries] {
    e2e::AfterUpdates([tries] {
      if (tries > 0 && (CurWin() == nullptr || GetWinKind(CurWin()) != kSectionWin)) return ChooseUntilInFront(tries - 1);
      NoteSection(gKey);
      gAfter();
    });
  });
}

void ChooseAndNote(const std::string& key, std::function<void()> next) {
  gKey = key;
  gAfter = std::move(next);
  Finding(key + " listed", SectionEntry() != nullptr ? 1 : 0);
  ChooseUntilInFront(2);
}

// The plan window brought forward from the Window menu, then next.
void BackToPlan(std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e == nullptr || e->kind != kPlanWin || e->item <= 0) continue;
    e2e::ScriptMenuChoice(e->menuId, e->item);
    break;
  }
  Then([] {
    Finding("plan in front", CurWin() != nullptr && GetWinKind(CurWin()) == kPlanWin ? 1 : 0);
    gNext();
  });
}

void NoteWalls() {
  gWalls.clear();
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const auto* wall = reinterpret_cast<const Wall*>(GetWallRec(i));
    if (wall == nullptr || wall->head.state <= 0) continue;
    gWalls[wall->head.unId] = (wall->box3D.xMin + wall->box3D.xMax) / 2;
  }
  Finding("walls", static_cast<int64_t>(gWalls.size()));
}

// The wall at x 3 moved 0.5 along the marker's line (x) with the arrow tool and Edit > Drag
// (Ctrl+D): a click on it selects it, two clicks 0.5 apart move it, a click on empty ground takes the
// selection away.
void MoveTheSecondWall(std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan({3, 3})) return e2e::QuitByMenu();
    Then([] {
      e2e::CommandKey('d');
      Then([] {
        if (!e2e::ClickPlan({3, 3})) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickPlan({3.5, 3})) return e2e::QuitByMenu();
          Then([] {
            if (!e2e::ClickPlan({6, 6})) return e2e::QuitByMenu();
            Then([] {
              NoteWalls();
              gNext();
            });
          });
        });
      });
    });
  });
}

void FrozenSeen() {
  NoteSection("frozen");
  BackToPlan([] {
    MoveTheSecondWall([] {
      ChooseAndNote("frozen later", [] {
        // View > Rebuild leaves a frozen section as it is.
        if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
        Then([] {
          e2e::AfterUpdates([] {
            NoteSection("frozen rebuild");
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

void Freeze() {
  if (!e2e::ScriptMenuChoice(kViewMenu, kFreezeItem)) Finding("no freeze item", "");
  Then([] {
    e2e::AfterUpdates([] {
      // The rebuild's report may have come forward: the section is chosen again (not rebuilt).
      if (CurWin() == nullptr || GetWinKind(CurWin()) != kSectionWin) ChooseSectionEntry();
      Then([] { e2e::AfterUpdates(FrozenSeen); });
    });
  });
}

void DrawMarker() {
  if (!e2e::ClickTool(kSectionTool)) return e2e::QuitByMenu();
  Then([] {
    // Along y = 2 across both walls, then the side it looks to.
    for (Coord c : {Coord{-1, 2}, Coord{5, 2}, Coord{5, 5}, Coord{5, 5}, Coord{2, 4}}) {
      if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
    }
    Then([] {
      Finding("markers", e2e::CountLiveElems(kCutPlaneType));
      NoteWalls();
      ChooseAndNote("opened", [] {
        BackToPlan([] {
          MoveTheSecondWall([] { ChooseAndNote("moved", Freeze); });
        });
      });
    });
  });
}

// A roof plane over the strip y 1 .. 2.5 (pivot line along y = 1, rising towards y 2.5), which the
// marker's line crosses; it leaves the wall's click points at y 3 free.
void DrawRoof() {
  if (!e2e::ClickTool(kRoofTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kRoofMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      for (Coord p : {Coord{0, 1}, Coord{4, 1}, Coord{2, 2}, Coord{0, 1}, Coord{4, 1}, Coord{4, 2.5}, Coord{0, 2.5},
                      Coord{0, 1}}) {
        e2e::ClickPlan(p);
      }
      Then([] {
        Finding("roofs", e2e::CountLiveElems(kNewRoofType));
        Finding("slabs", e2e::CountLiveElems(kCeilType));
        Then(DrawMarker);
      });
    });
  });
}

void DrawSlab() {
  if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord p : {Coord{0, 0}, Coord{4, 0}, Coord{4, 4}, Coord{0, 4}, Coord{0, 0}}) e2e::ClickPlan(p);
    Then([] {
      e2e::PressKey(27);
      Then(DrawRoof);
    });
  });
}

// Two walls along y at x 1 and x 3.
void DrawWalls() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({1, 0}) || !e2e::ClickPlan({1, 4})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        if (!e2e::ClickPlan({3, 0}) || !e2e::ClickPlan({3, 4})) return e2e::QuitByMenu();
        e2e::Pause(tb::GetDblTime() + 1);
        Then(DrawSlab);
      });
    });
  });
}

Box gCutBox{};
void NoteFrozenFill();
void NoteCutPixels();

// The cut face of one wall: the section window's virtual symbol standing for the wall spans the cut
// face (the wall's thickness across, its height up). Frozen (View item 4), the section keeps the
// wall's drawing as plain lines and fills: a fill of the wall covers the cut face, and in the window
// (fitted to the drawing), the pixels inside it (a few pixels in from its outline) are inked by the
// fill's pattern, not left blank inside the outline.
void NoteCutFace() {
  tb::WindowPtr w = CurWin();
  Finding("cut front kind", w != nullptr ? GetWinKind(w) : 0);
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  const VirtSy* symbol = nullptr;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v != nullptr && v->head.state > 0 && v->kind == 5 && v->vsTypeCode == kWallType &&
        gWalls.count(v->vsElemInd) != 0) {
      symbol = v;
    }
  }
  Finding("cut symbol", symbol != nullptr ? 1 : 0);
  if (symbol == nullptr) return e2e::QuitByMenu();
  e2e::FindingReal("cut width", symbol->box3D.xMax - symbol->box3D.xMin);
  e2e::FindingReal("cut height", symbol->box3D.yMax - symbol->box3D.yMin);
  if (!e2e::ScriptMenuChoice(kViewMenu, kFreezeItem)) Finding("no freeze item", "");
  Then([] {
    e2e::AfterUpdates([] {
      // The rebuild's report may have come forward: the section is chosen again (not rebuilt).
      if (CurWin() == nullptr || GetWinKind(CurWin()) != kSectionWin) ChooseSectionEntry();
      Then([] { e2e::AfterUpdates(NoteFrozenFill); });
    });
  });
}

void NoteFrozenFill() {
  tb::WindowPtr w = CurWin();
  Finding("frozen front kind", w != nullptr ? GetWinKind(w) : 0);
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  int32_t fills = 0;
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    const auto* h = reinterpret_cast<const Hatch*>(GetHatchRec(i));
    if (h == nullptr || h->head.state <= 0 || gWalls.count(static_cast<int32_t>(h->word172)) == 0) continue;
    if (fills++ == 0) gCutBox = h->box;
    gCutBox = Box{std::min(gCutBox.xMin, h->box.xMin), std::min(gCutBox.yMin, h->box.yMin),
                  std::max(gCutBox.xMax, h->box.xMax), std::max(gCutBox.yMax, h->box.yMax)};
  }
  Finding("wall fills", fills);
  if (fills == 0) return e2e::QuitByMenu();
  e2e::FindingReal("fill width", gCutBox.xMax - gCutBox.xMin);
  e2e::FindingReal("fill height", gCutBox.yMax - gCutBox.yMin);
  // The cut face's outline: the wall's lines along each side of the fill's box, their lengths summed
  // per side, and the pens of those lines.
  const Box& b = gCutBox;
  struct Side {
    bool upright;
    double at, from, to;
  };
  const Side sides[4] = {{false, b.yMin, b.xMin, b.xMax}, {false, b.yMax, b.xMin, b.xMax},
                         {true, b.xMin, b.yMin, b.yMax}, {true, b.xMax, b.yMin, b.yMax}};
  double covered[4] = {};
  std::set<int16_t> outlinePens;
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    const auto* l = reinterpret_cast<const Line*>(GetLineRec(i));
    if (l == nullptr || l->head.state <= 0 || gWalls.count(static_cast<int32_t>(l->word104)) == 0) continue;
    for (int k = 0; k < 4; ++k) {
      const Side& s = sides[k];
      const double a1 = s.upright ? l->beg.x : l->beg.y, a2 = s.upright ? l->end.x : l->end.y;
      const double t1 = s.upright ? l->beg.y : l->beg.x, t2 = s.upright ? l->end.y : l->end.x;
      if (std::fabs(a1 - s.at) > 1e-6 || std::fabs(a2 - s.at) > 1e-6) continue;
      const double lo = std::max(std::min(t1, t2), s.from), hi = std::min(std::max(t1, t2), s.to);
      if (hi <= lo) continue;
      covered[k] += hi - lo;
      outlinePens.insert(l->head.state);
    }
  }
  int64_t sidesCovered = 0;
  for (int k = 0; k < 4; ++k) sidesCovered += covered[k] >= sides[k].to - sides[k].from - 1e-6 ? 1 : 0;
  Finding("outline sides", sidesCovered);
  Finding("outline pens", static_cast<int64_t>(outlinePens.size()));
  if (outlinePens.size() == 1) Finding("outline pen", *outlinePens.begin());
  // The rebuilt window shows the drawing fitted to it, so that the fill spans many pixels.
  e2e::AfterUpdates(NoteCutPixels);
}

void NoteCutPixels() {
  tb::WindowPtr w = CurWin();
  Finding("shown front kind", w != nullptr ? GetWinKind(w) : 0);
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  const Box& b = gCutBox;
  const tb::Point p1 = CoordToPt({b.xMin, b.yMin}), p2 = CoordToPt({b.xMax, b.yMax});
  // The lower half of it, a few pixels in from its outline, below the palettes at the window's top.
  const int16_t top = std::min(p1.v, p2.v), bottom = std::max(p1.v, p2.v);
  const tb::Rect inner{static_cast<int16_t>((top + bottom) / 2), static_cast<int16_t>(std::min(p1.h, p2.h) + 3),
                       static_cast<int16_t>(bottom - 3), static_cast<int16_t>(std::max(p1.h, p2.h) - 3)};
  const int64_t area = static_cast<int64_t>(inner.right - inner.left) * (inner.bottom - inner.top);
  Finding("cut inner pixels", area);
  Finding("cut inner ink", area > 0 ? e2e::InkInWindow(w, inner) : -1);
  // The whole of it in the window's drawing area, where no palette covers it.
  const tb::Rect drawn = GetWinDrawRect(w, kSectionWin);
  tb::Rect both{};
  Finding("cut inside window", tb::SectRect(&inner, &drawn, &both) && std::memcmp(&both, &inner, sizeof both) == 0 ? 1 : 0);
  e2e::QuitByMenu();
}

// ---- The section window behind the plan window, uncovered when the plan window is made smaller ----

// The section window's drawing area (local) and its pixels while it is in front, row by row.
tb::Rect gShownArea{};
std::vector<uint32_t> gShownPixels;
tb::Rect gPlanBefore{};

void NoteUncoveredSection();

// The section window in front: its drawing area's pixels are kept; a click into the plan window
// brings the plan forward over it, and the plan window is made smaller by its grow box so that
// the part of the section it covered shows again.
void ShrinkThePlanOverTheSection() {
  tb::WindowPtr section = CurWin();
  tb::WindowPtr plan = FindWin(kPlanWin);
  Finding("section front kind", section != nullptr ? GetWinKind(section) : 0);
  if (section == nullptr || GetWinKind(section) != kSectionWin || plan == nullptr) return e2e::QuitByMenu();
  gShownArea = GetWinDrawRect(section, kSectionWin);
  gShownPixels.clear();
  for (int16_t v = gShownArea.top; v < gShownArea.bottom; ++v) {
    for (int16_t h = gShownArea.left; h < gShownArea.right; ++h) gShownPixels.push_back(e2e::WindowPixel(section, {v, h}));
  }
  Finding("section ink in front", e2e::InkInWindow(section, gShownArea));
  tb::Point p{};
  if (!e2e::VisibleContentPoint(plan, &p)) {
    Finding("no showing plan point", "");
    return e2e::QuitByMenu();
  }
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  Then([] {
    tb::WindowPtr plan = FindWin(kPlanWin);
    tb::WindowPtr section = FindWin(kSectionWin);
    Finding("front after click", CurWin() != nullptr ? GetWinKind(CurWin()) : 0);
    tb::Rect s{};
    GetWinGlobalRect(plan, &gPlanBefore);
    GetWinGlobalRect(section, &s);
    Finding("plan rect", std::to_string(gPlanBefore.left) + " " + std::to_string(gPlanBefore.top) + " " +
                             std::to_string(gPlanBefore.right) + " " + std::to_string(gPlanBefore.bottom));
    Finding("section rect", std::to_string(s.left) + " " + std::to_string(s.top) + " " + std::to_string(s.right) +
                                " " + std::to_string(s.bottom));
    const tb::Point grow{static_cast<int16_t>(gPlanBefore.bottom - 6), static_cast<int16_t>(gPlanBefore.right - 6)};
    tb::WindowPtr hit = nullptr;
    if (tb::FindWindow(grow, &hit) != tb::inGrow || hit != plan) {
      Finding("no grow box", "");
      return e2e::QuitByMenu();
    }
    // The plan window's corner dragged into the section window, whose right and lower parts then show.
    tb::ScriptDrag(grow, tb::Point{static_cast<int16_t>(s.bottom - 100), static_cast<int16_t>(s.right - 150)}, 8);
    e2e::Pause(30);
    Then([] { e2e::AfterUpdates(NoteUncoveredSection); });
  });
}

// The pixels of the section's drawing area that the plan window covered before and no window covers
// now: how many, how many of them are white, and how many differ from what the section showed in
// front.
void NoteUncoveredSection() {
  tb::WindowPtr plan = FindWin(kPlanWin);
  tb::WindowPtr section = FindWin(kSectionWin);
  if (plan == nullptr || section == nullptr) return e2e::QuitByMenu();
  Finding("front after grow", CurWin() != nullptr ? GetWinKind(CurWin()) : 0);
  tb::Rect after{};
  GetWinGlobalRect(plan, &after);
  Finding("plan smaller", after.right - after.left < gPlanBefore.right - gPlanBefore.left &&
                                  after.bottom - after.top < gPlanBefore.bottom - gPlanBefore.top
                              ? 1
                              : 0);
  int64_t uncovered = 0, white = 0, differing = 0, inked = 0;
  size_t i = 0;
  for (int16_t v = gShownArea.top; v < gShownArea.bottom; ++v) {
    for (int16_t h = gShownArea.left; h < gShownArea.right; ++h, ++i) {
      const tb::Point g = e2e::GlobalOf(section, {v, h});
      tb::WindowPtr hit = nullptr;
      const bool wasCovered = tb::PtInRect(g, &gPlanBefore);
      if (!wasCovered || tb::FindWindow(g, &hit) != tb::inContent || hit != section) continue;
      ++uncovered;
      const uint32_t now = e2e::WindowPixel(section, {v, h});
      white += now == 0xFFFFFF00u ? 1 : 0;
      inked += gShownPixels[i] != 0xFFFFFF00u ? 1 : 0;
      differing += now != gShownPixels[i] ? 1 : 0;
    }
  }
  Finding("uncovered pixels", uncovered);
  Finding("uncovered inked in front", inked);
  Finding("uncovered white", white);
  Finding("uncovered differing", differing);
  if (differing > 0) e2e::DumpScreen();
  // The plan window in front shows its plan as a full redraw draws it (its top-left corner kept at
  // the same scale).
  e2e::ComparePlanWithRedraw([](int64_t n) {
    Finding("plan pixels unlike a redraw", n);
    e2e::QuitByMenu();
  });
}

// What follows once the section of the one wall is in front (set before the run).
std::function<void()> gCutNext = NoteCutFace;

void MarkerAcrossOneWall() {
  if (!e2e::ClickTool(kSectionTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord c : {Coord{-1, 2}, Coord{5, 2}, Coord{5, 5}, Coord{5, 5}, Coord{2, 4}}) {
      if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
    }
    Then([] {
      NoteWalls();
      const auto* wall = reinterpret_cast<const Wall*>(GetWallRec(1));
      if (wall != nullptr) {
        e2e::FindingReal("wall thick", wall->thick);
        e2e::FindingReal("wall height", wall->height);
        Finding("wall cut pen", wall->contourPen());
      }
      gKey = "cut";
      gAfter = gCutNext;
      ChooseUntilInFront(2);
    });
  });
}

void DrawOneWall() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({1, 0}) || !e2e::ClickPlan({1, 4})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then(MarkerAcrossOneWall);
    });
  });
}

// ---- Which way the section looks ----

// The marker's depth point: on the line's left (y above 2, the section looks north) or on its right
// (y below 2, it looks south). Set before the run (the program runs in a fork of the test).
Coord gDepthPoint{2, 4};

// The walls' boxes in the plan by unique id; a wall's rank is its place in that order (0 the wall
// drawn first, at x 1).
std::map<int32_t, Box> gWallBoxes;

int WallRank(int32_t unId) {
  int rank = 0;
  for (const auto& [id, box] : gWallBoxes) {
    if (id == unId) return rank;
    ++rank;
  }
  return -1;
}

void NoteWallBoxes() {
  gWallBoxes.clear();
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const auto* wall = reinterpret_cast<const Wall*>(GetWallRec(i));
    if (wall == nullptr || wall->head.state <= 0) continue;
    gWallBoxes[wall->head.unId] = Box{wall->box3D.xMin, wall->box3D.yMin, wall->box3D.xMax, wall->box3D.yMax};
  }
  NoteWalls();
  for (const auto& [id, box] : gWallBoxes) {
    const int rank = WallRank(id);
    e2e::FindingReal("plan x min " + std::to_string(rank), box.xMin);
    e2e::FindingReal("plan x max " + std::to_string(rank), box.xMax);
  }
}

// The pixels of the lower half of a box of the section window's drawing, a pixel in from its edges
// (below the palettes at the window's top).
tb::Rect LowerInside(const Box& b) {
  const tb::Point p1 = CoordToPt({b.xMin, b.yMin}), p2 = CoordToPt({b.xMax, b.yMax});
  const int16_t top = std::min(p1.v, p2.v), bottom = std::max(p1.v, p2.v);
  return tb::Rect{static_cast<int16_t>((top + bottom) / 2), static_cast<int16_t>(std::min(p1.h, p2.h) + 1),
                  static_cast<int16_t>(bottom - 1), static_cast<int16_t>(std::max(p1.h, p2.h) - 1)};
}

// Frozen: each wall's fills (their box along the section) and where the window shows them: each
// one's left pixel column and the ink inside it.
std::map<int, Box> gFills;
void NoteFilledPixels();

void NoteFrozenWalls() {
  tb::WindowPtr w = CurWin();
  Finding("frozen front kind", w != nullptr ? GetWinKind(w) : 0);
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  gFills.clear();
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    const auto* h = reinterpret_cast<const Hatch*>(GetHatchRec(i));
    if (h == nullptr || h->head.state <= 0) continue;
    const int rank = WallRank(static_cast<int32_t>(h->word172));
    if (rank < 0) continue;
    auto [it, fresh] = gFills.emplace(rank, h->box);
    if (!fresh) {
      Box& b = it->second;
      b = Box{std::min(b.xMin, h->box.xMin), std::min(b.yMin, h->box.yMin), std::max(b.xMax, h->box.xMax),
              std::max(b.yMax, h->box.yMax)};
    }
  }
  if (gFills.empty()) return e2e::QuitByMenu();
  for (const auto& [rank, b] : gFills) {
    const std::string k = std::to_string(rank);
    e2e::FindingReal("fill x min " + k, b.xMin);
    e2e::FindingReal("fill x max " + k, b.xMax);
  }
  e2e::AfterUpdates(NoteFilledPixels);
}

void NoteFilledPixels() {
  tb::WindowPtr w = CurWin();
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  for (const auto& [rank, b] : gFills) {
    const std::string k = std::to_string(rank);
    const tb::Rect r = LowerInside(b);
    Finding("fill left pixel " + k, r.left);
    Finding("fill pixels " + k, static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top));
    Finding("fill ink " + k, e2e::InkInWindow(w, r));
  }
  e2e::QuitByMenu();
}

void NoteSymbolsThenFreeze() {
  tb::WindowPtr w = CurWin();
  Finding("opened front kind", w != nullptr ? GetWinKind(w) : 0);
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v == nullptr || v->head.state <= 0 || v->kind != 5 || v->vsTypeCode != kWallType) continue;
    const int rank = WallRank(v->vsElemInd);
    if (rank < 0) continue;
    e2e::FindingReal("symbol x min " + std::to_string(rank), v->box3D.xMin);
    e2e::FindingReal("symbol x max " + std::to_string(rank), v->box3D.xMax);
    const tb::Rect r = LowerInside(Box{v->box3D.xMin, v->box3D.yMin, v->box3D.xMax, v->box3D.yMax});
    Finding("symbol left pixel " + std::to_string(rank), r.left);
    Finding("symbol pixels " + std::to_string(rank), static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top));
    Finding("symbol ink " + std::to_string(rank), e2e::InkInWindow(w, r));
  }
  const tb::Rect area = GetWinDrawRect(w, kSectionWin);
  Finding("drawing area width", area.right - area.left);
  if (!e2e::ScriptMenuChoice(kViewMenu, kFreezeItem)) Finding("no freeze item", "");
  Then([] {
    e2e::AfterUpdates([] {
      // The rebuild's report may have come forward: the section is chosen again (not rebuilt).
      if (CurWin() == nullptr || GetWinKind(CurWin()) != kSectionWin) ChooseSectionEntry();
      Then([] { e2e::AfterUpdates(NoteFrozenWalls); });
    });
  });
}

void MarkerLookingToTheDepthPoint() {
  if (!e2e::ClickTool(kSectionTool)) return e2e::QuitByMenu();
  Then([] {
    // Along y = 2 from west to east across both walls, then the point the section looks to.
    for (Coord c : {Coord{-1, 2}, Coord{5, 2}, Coord{5, 5}, Coord{5, 5}, gDepthPoint}) {
      if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
    }
    Then([] {
      NoteWallBoxes();
      gKey = "opened";
      gAfter = NoteSymbolsThenFreeze;
      ChooseUntilInFront(2);
    });
  });
}

// Two walls along y at x 1 and x 3, then the marker.
void DrawTwoWallsAndMarker() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({1, 0}) || !e2e::ClickPlan({1, 4})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        if (!e2e::ClickPlan({3, 0}) || !e2e::ClickPlan({3, 4})) return e2e::QuitByMenu();
        e2e::Pause(tb::GetDblTime() + 1);
        Then(MarkerLookingToTheDepthPoint);
      });
    });
  });
}

// ---- A drafting line turned in the section window ----

constexpr int16_t kLineTool = 21, kRotateItem = 23;
Coord gLineBeg{}, gLineEnd{};

void NoteSectionLine(const std::string& key) {
  int32_t live = 0;
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    const auto* l = reinterpret_cast<const Line*>(GetLineRec(i));
    if (l == nullptr || l->head.state <= 0 || gWalls.count(static_cast<int32_t>(l->word104)) != 0) continue;
    ++live;
    e2e::FindingReal(key + " beg x", l->beg.x);
    e2e::FindingReal(key + " beg y", l->beg.y);
    e2e::FindingReal(key + " end x", l->end.x);
    e2e::FindingReal(key + " end y", l->end.y);
  }
  Finding(key + " lines", live);
}

// In the section window: a line drawn up the middle of the wall's cut face, everything selected
// (the line and the wall's symbol), Edit > Rotate with the centre at the line's foot, the start at
// its top and the end an eighth turn clockwise. The symbol takes no part in a rotation beside other
// elements, the line turns, and nothing beeps.
void RotateALineInTheSection() {
  tb::WindowPtr w = CurWin();
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  const VirtSy* symbol = nullptr;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v != nullptr && v->head.state > 0 && v->kind == 5 && v->vsTypeCode == kWallType) symbol = v;
  }
  Finding("symbol", symbol != nullptr ? 1 : 0);
  if (symbol == nullptr) return e2e::QuitByMenu();
  const double cx = (symbol->box3D.xMin + symbol->box3D.xMax) / 2;
  const double h = symbol->box3D.yMax - symbol->box3D.yMin;
  gLineBeg = Coord{cx, symbol->box3D.yMin + 0.25 * h};
  gLineEnd = Coord{cx, symbol->box3D.yMin + 0.75 * h};
  if (!e2e::ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(gLineBeg) || !e2e::ClickPlan(gLineEnd)) return e2e::QuitByMenu();
    Then([] {
      NoteSectionLine("drawn");
      if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([] {
        e2e::CommandKey('a');
        Then([] {
          tb::ResetSysBeepCount();
          if (!e2e::ScriptMenuChoice(kEditMenu, kRotateItem)) Finding("no rotate item", "");
          Then([] {
            const double len = gLineEnd.y - gLineBeg.y;
            const Coord turned{gLineBeg.x + len * std::sqrt(0.5), gLineBeg.y + len * std::sqrt(0.5)};
            if (!e2e::ClickPlan(gLineBeg) || !e2e::ClickPlan(gLineEnd) || !e2e::ClickPlan(turned)) {
              return e2e::QuitByMenu();
            }
            Then([] {
              Finding("beeps", tb::GetSysBeepCount());
              NoteSectionLine("turned");
              NoteSection("turned");
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

// ---- A member's hold on a section window ----

constexpr char kPlanName[] = "Cut.msp";
constexpr int16_t kSignOutQuestion = 701;
std::string gProjectFolder;  // set before the run

// The owners of the drafting lines of the section window in front, as "owner owner ...".
std::string SectionLineOwners() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    const auto* l = reinterpret_cast<const Line*>(GetLineRec(i));
    if (l == nullptr || l->head.state <= 0 || gWalls.count(static_cast<int32_t>(l->word104)) != 0) continue;
    text += std::to_string(l->head.ownerId) + " ";
  }
  return text;
}

// In the section window a drafting line is drawn; back in the plan the plan becomes a shared project
// and Ann signs in with full access: she takes the free section marker and with it the line in its
// window.
void LineThenSignIn() {
  tb::WindowPtr w = CurWin();
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  const VirtSy* symbol = nullptr;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v != nullptr && v->head.state > 0 && v->kind == 5 && v->vsTypeCode == kWallType) symbol = v;
  }
  if (symbol == nullptr) return e2e::QuitByMenu();
  const double cx = (symbol->box3D.xMin + symbol->box3D.xMax) / 2;
  const double h = symbol->box3D.yMax - symbol->box3D.yMin;
  gLineBeg = Coord{cx, symbol->box3D.yMin + 0.25 * h};
  gLineEnd = Coord{cx, symbol->box3D.yMin + 0.75 * h};
  if (!e2e::ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(gLineBeg) || !e2e::ClickPlan(gLineEnd)) return e2e::QuitByMenu();
    Then([] {
      Finding("owners drawn", SectionLineOwners());
      if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
      // The section window stays in front while the plan becomes a shared project.
      Then([] {
      e2e::AfterDialogs([] {
        Finding("front kind at sharing", CurWin() != nullptr ? GetWinKind(CurWin()) : 0);
        MemberRec recs[2] = {};
        recs[0].memberId = 1;
        std::strcpy(recs[0].name, "Cut");
        recs[1].memberId = 2;
        std::strcpy(recs[1].name, "Ann");
        tb::Handle members = tb::NewHandle(sizeof recs);
        std::memcpy(*members, recs, sizeof recs);
        AdminFileHeader header{};
        Finding("made", SaveAsSharedProjectIn(gProjectFolder, kPlanName, members, &header) ? 1 : 0);
        tb::DisposeHandle(members);
        Finding("opened", OpenSharedProjectIn(gProjectFolder, kPlanName));
        Finding("signed in", SignInSharedProject(2, 1, true, false));
        int32_t held = 0;
        for (int32_t i = 1; i <= GetElemCount(kCutPlaneType, nullptr, false); ++i) {
          const ElemHead* c = GetElemRec(kCutPlaneType, i);
          held += c != nullptr && c->state > 0 && c->ownerId == 2 ? 1 : 0;
        }
        Finding("markers held", held);
        ChooseAndNote("held", [] {
          Finding("owners held", SectionLineOwners());
          // Quitting signs her out without sending.
          tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
          e2e::QuitByMenu();
        });
      });
      });
    });
  });
}

// ---- Saving while the section window is in front ----

constexpr int16_t kFileMenu = 129, kSaveAsItem = 7, kPlanSaveDlg = 175, kSaveNameItem = 2003;
constexpr char kPlainFile[] = "cut.mvp";
constexpr int16_t kSectionsMissingAlert = 693;

// The plan saved as a plain plan (File > Save As) or made a shared project; set before the run.
bool gSaveShared = false;

// The drafting lines of the section window in front (its lines that stand for no wall).
int32_t SectionDraftLines() {
  int32_t n = 0;
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    const auto* l = reinterpret_cast<const Line*>(GetLineRec(i));
    n += l != nullptr && l->head.state > 0 && gWalls.count(static_cast<int32_t>(l->word104)) == 0 ? 1 : 0;
  }
  return n;
}

void NoteAfterSave() {
  e2e::NoteModals();
  Finding("front kind after save", CurWin() != nullptr ? GetWinKind(CurWin()) : 0);
  Finding("lines after save", SectionDraftLines());
  // Closed and chosen again, the window shows its drawing once.
  e2e::CommandKey('w');
  e2e::AfterDialogs([] {
    ChooseAndNote("again", [] {
      Finding("again lines", SectionDraftLines());
      e2e::QuitByMenu();
    });
  });
}

// In the section window a drafting line is drawn; with the window still in front the plan is saved:
// by File > Save As as "cut", or made a shared project in the project folder.
void LineThenSave() {
  tb::WindowPtr w = CurWin();
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  const VirtSy* symbol = nullptr;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v != nullptr && v->head.state > 0 && v->kind == 5 && v->vsTypeCode == kWallType) symbol = v;
  }
  if (symbol == nullptr) return e2e::QuitByMenu();
  const double cx = (symbol->box3D.xMin + symbol->box3D.xMax) / 2;
  const double h = symbol->box3D.yMax - symbol->box3D.yMin;
  gLineBeg = Coord{cx, symbol->box3D.yMin + 0.25 * h};
  gLineEnd = Coord{cx, symbol->box3D.yMin + 0.75 * h};
  if (!e2e::ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(gLineBeg) || !e2e::ClickPlan(gLineEnd)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([] {
        Finding("front kind at save", CurWin() != nullptr ? GetWinKind(CurWin()) : 0);
        Finding("lines drawn", SectionDraftLines());
        if (!gSaveShared) {
          tb::AnswerModal(kPlanSaveDlg, {tb::TypeIntoItem(kSaveNameItem, "cut"), tb::ClickItem(1)});
          if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
          return e2e::AfterDialogs(NoteAfterSave);
        }
        MemberRec recs[2] = {};
        recs[0].memberId = 1;
        std::strcpy(recs[0].name, "Cut");
        recs[1].memberId = 2;
        std::strcpy(recs[1].name, "Ann");
        tb::Handle members = tb::NewHandle(sizeof recs);
        std::memcpy(*members, recs, sizeof recs);
        AdminFileHeader header{};
        Finding("made", SaveAsSharedProjectIn(gProjectFolder, kPlanName, members, &header) ? 1 : 0);
        tb::DisposeHandle(members);
        e2e::AfterDialogs(NoteAfterSave);
      });
    });
  });
}

// A new start on the saved file: the plain plan named on the command line, the project opened from
// its folder. The plan's wall and marker are there, and the section window chosen from the Window
// menu holds the drafting line.
// The plan names no library folders: the list the start asks for is confirmed as it is.
constexpr int16_t kLibListPanel = 170;

void LookAtTheSavedPlan() {
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
  static std::function<void()> step;
  static int tries = 0;
  step = [] {
    // The start ends when its document is open.
    if (StartupRunning() && ++tries < 500) {
      e2e::Pause(1);
      return Then(step);
    }
    if (gSaveShared) Finding("reopened project", OpenSharedProjectIn(gProjectFolder, kPlanName));
    e2e::AfterDialogs([] {
      NoteWalls();
      Finding("reopened markers", e2e::CountLiveElems(kCutPlaneType));
      ChooseAndNote("reopened", [] {
        Finding("reopened lines", SectionDraftLines());
        e2e::QuitByMenu();
      });
    });
  };
  Then(step);
}

// ---- The cut fills' areas against shapely ----

// A polygon as python text for shapely: Polygon(shell, [holes]) from 1-based coordinates and contour
// ends (ends[0] = 0, ends[k] the last coordinate of contour k; the first contour the shell).
std::string PolygonText(const Coord* coords, int32_t coordCount, const int32_t* ends, int32_t contours) {
  std::string text;
  auto ring = [&](int32_t from, int32_t to) {
    std::string r = "[";
    char buf[80];
    for (int32_t i = from; i <= to && i <= coordCount; ++i) {
      std::snprintf(buf, sizeof buf, "(%.17g,%.17g),", coords[i].x, coords[i].y);
      r += buf;
    }
    return r + "]";
  };
  if (contours < 1) return text;
  text = "Polygon(" + ring(ends[0] + 1, ends[1]) + ",[";
  for (int32_t k = 2; k <= contours; ++k) text += ring(ends[k - 1] + 1, ends[k]) + ",";
  return text + "]),";
}

// The wall's symbol's image: its fills' polygons as python text.
std::string ImageFillPolygons() {
  const VirtSy* symbol = nullptr;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v != nullptr && v->head.state > 0 && v->kind == 5 && v->vsTypeCode == kWallType) symbol = v;
  }
  if (symbol == nullptr || symbol->symbImage <= 0) return "";
  int32_t size = 0;
  const char* data = GetSymbImMemoData(symbol->symbImage, &size);
  if (data == nullptr || size < static_cast<int32_t>(sizeof(Sym2DHeader))) return "";
  Sym2DHeader head;
  std::memcpy(&head, data, sizeof head);
  std::string text;
  for (int32_t at = head.headerLength; at < std::min(head.endOffset, size);) {
    const int32_t length = CheckSym2DRecord(data, size, at);
    if (length <= 0) break;
    if (static_cast<uint8_t>(data[at + 4]) == kSym2DFill) {
      Sym2DFillRec f;
      std::memcpy(&f, data + at, sizeof f);
      std::vector<Coord> coords(static_cast<size_t>(f.coordCount) + 1);
      std::vector<int32_t> ends(static_cast<size_t>(f.contourCount) + 1);
      std::memcpy(coords.data(), data + at + f.coordsOffset, coords.size() * sizeof(Coord));
      std::memcpy(ends.data(), data + at + f.endsOffset, ends.size() * sizeof(int32_t));
      text += PolygonText(coords.data(), f.coordCount, ends.data(), f.contourCount);
    }
    at += length;
  }
  return text;
}

// The wall's generated fills of the window in front (a frozen section keeps them): their polygons.
std::string WallFillPolygons() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    const auto* h = reinterpret_cast<const Hatch*>(GetHatchRec(i));
    if (h == nullptr || h->head.state <= 0 || gWalls.count(static_cast<int32_t>(h->word172)) == 0) continue;
    std::vector<Coord> coords;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    if (!ReadPolyMemo(h->poly.poly, &coords, &ends, &arcs) || ends.size() < 2) continue;
    text += PolygonText(coords.data(), static_cast<int32_t>(coords.size()) - 1, ends.data(),
                        static_cast<int32_t>(ends.size()) - 1);
  }
  return text;
}

// shapely's summed area of polygons written as python text ("" when it cannot run).
std::string ShapelyAreaSum(const std::string& polygons, const std::string& name) {
  const std::string script = TestOutputPath(name + ".py");
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    std::fprintf(f, "from shapely.geometry import Polygon\nprint(repr(sum(p.area for p in [%s])))\n",
                 polygons.c_str());
    std::fclose(f);
  }
  std::string out;
  if (FILE* p = popen(("/usr/bin/python3 " + script + " 2>/dev/null").c_str(), "r")) {
    char buf[128];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  std::remove(script.c_str());
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

void NoteFrozenFillPolygons() {
  tb::WindowPtr w = CurWin();
  Finding("frozen front kind", w != nullptr ? GetWinKind(w) : 0);
  Finding("frozen polygons", WallFillPolygons());
  e2e::QuitByMenu();
}

// Opened: the symbol's image's fills; frozen (View item 4): the wall's generated fills.
void NoteFillPolygonsThenFreeze() {
  tb::WindowPtr w = CurWin();
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  Finding("image polygons", ImageFillPolygons());
  if (!e2e::ScriptMenuChoice(kViewMenu, kFreezeItem)) Finding("no freeze item", "");
  Then([] {
    e2e::AfterUpdates([] {
      if (CurWin() == nullptr || GetWinKind(CurWin()) != kSectionWin) ChooseSectionEntry();
      Then([] { e2e::AfterUpdates(NoteFrozenFillPolygons); });
    });
  });
}

// ---- A symbol's settings changed in the section window ----

constexpr int16_t kWallDlg = 1231, kWallThickItem = 33, kWallMaterialPopup = 8;

// The wall's symbol in the window in front: its box's width and height, its scale across, and
// whether the window was rebuilt (its record of the plan's change at its last rebuild).
void NoteWallSymbol(const std::string& key) {
  tb::WindowPtr w = CurWin();
  Finding(key + " front kind", w != nullptr ? GetWinKind(w) : 0);
  if (w == nullptr || GetWinKind(w) != kSectionWin) return;
  int32_t symbols = 0;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v == nullptr || v->head.state <= 0 || v->kind != 5 || v->vsTypeCode != kWallType) continue;
    ++symbols;
    e2e::FindingReal(key + " width", v->box3D.xMax - v->box3D.xMin);
    e2e::FindingReal(key + " height", v->box3D.yMax - v->box3D.yMin);
    e2e::FindingReal(key + " scale x", v->sizeX);
    Finding(key + " material", v->material);
  }
  Finding(key + " symbols", symbols);
  if (const SectWinState* st = GetSectWinState(w)) Finding(key + " rebuilt at", st->rebuiltSerial);
}

// In the section window of the one wall: the wall's symbol selected (Select All), Options >
// Settings of the Selection (Ctrl+T) and a thickness of 0.5 (working units) in the wall's settings.
void ThickenTheWallInTheSection() {
  tb::WindowPtr w = CurWin();
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  NoteWallSymbol("before");
  const VirtSy* symbol = nullptr;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v != nullptr && v->head.state > 0 && v->kind == 5 && v->vsTypeCode == kWallType) symbol = v;
  }
  if (symbol == nullptr) return e2e::QuitByMenu();
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    e2e::CommandKey('a');
    Then([] {
      Finding("selected", CountSelEntries(nullptr));
      // The first material's pop-up: a material other than the wall's own, by its name.
      const auto* wall = reinterpret_cast<const Wall*>(GetWallRec(e2e::FirstLiveElem(kWallType)));
      const int16_t own = wall != nullptr ? wall->material1 : 0;
      int16_t max = 0;
      GetAttrMaxInd(kAttrMaterial, &max);
      char name[32] = {};
      bool picked = false;
      for (int16_t i = 1; i <= max && !picked; ++i) {
        picked = i != own && CheckAttrInd(kAttrMaterial, i) == 0 && GetAttrName(kAttrMaterial, i, name) == 0;
      }
      tb::AnswerModal(kWallDlg, {tb::TypeIntoItem(kWallThickItem, "0.5"), tb::PickPopupEntryNamed(kWallMaterialPopup, name),
                                 tb::ClickItem(1)});
      e2e::CommandKey('t');
      e2e::AfterModal(kWallDlg, 0, [] {
        e2e::AfterUpdates([] {
          NoteWallSymbol("thicker");
          BackToPlan([] {
            const auto* wall = reinterpret_cast<const Wall*>(GetWallRec(e2e::FirstLiveElem(kWallType)));
            if (wall != nullptr) e2e::FindingReal("plan thick", wall->thick);
            if (wall != nullptr) Finding("plan material", wall->material1);
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

// ---- A copy out of the section window pasted into the plan ----

constexpr int16_t kCopyItem = 6, kPasteItem = 7, kSelectAllItem = 9;

// The live lines and fills of the window in front, and the box of its fills.
void NotePlainDrawing(const std::string& key) {
  int32_t lines = 0, fills = 0;
  Box box{}, lineBox{};
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    const auto* l = reinterpret_cast<const Line*>(GetLineRec(i));
    if (l == nullptr || l->head.state <= 0) continue;
    const Box b{std::min(l->beg.x, l->end.x), std::min(l->beg.y, l->end.y), std::max(l->beg.x, l->end.x),
                std::max(l->beg.y, l->end.y)};
    lineBox = lines++ == 0 ? b
                           : Box{std::min(lineBox.xMin, b.xMin), std::min(lineBox.yMin, b.yMin),
                                 std::max(lineBox.xMax, b.xMax), std::max(lineBox.yMax, b.yMax)};
  }
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    const auto* h = reinterpret_cast<const Hatch*>(GetHatchRec(i));
    if (h == nullptr || h->head.state <= 0) continue;
    box = fills++ == 0 ? h->box
                       : Box{std::min(box.xMin, h->box.xMin), std::min(box.yMin, h->box.yMin),
                             std::max(box.xMax, h->box.xMax), std::max(box.yMax, h->box.yMax)};
  }
  Finding(key + " lines", lines);
  Finding(key + " fills", fills);
  Finding(key + " symbols", e2e::CountLiveElems(kVirtSyType));
  if (lines > 0) {
    e2e::FindingReal(key + " lines x min", lineBox.xMin);
    e2e::FindingReal(key + " lines x max", lineBox.xMax);
    e2e::FindingReal(key + " lines y min", lineBox.yMin);
    e2e::FindingReal(key + " lines y max", lineBox.yMax);
  }
  if (fills > 0) {
    e2e::FindingReal(key + " fill x min", box.xMin);
    e2e::FindingReal(key + " fill width", box.xMax - box.xMin);
    e2e::FindingReal(key + " fill height", box.yMax - box.yMin);
  }
}

void Settle(std::function<void()> fn) {
  e2e::Pause(30);
  Then([fn] {
    e2e::Pause(30);
    Then(fn);
  });
}

// A wall along y at x 1 that the marker cuts and one along x at y 3 behind the marker's line, which the
// section shows in view (lines, no cut fill).
void DrawCutAndSeenWalls() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({1, 0}) || !e2e::ClickPlan({1, 4})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        if (!e2e::ClickPlan({2, 3}) || !e2e::ClickPlan({4, 3})) return e2e::QuitByMenu();
        e2e::Pause(tb::GetDblTime() + 1);
        Then(MarkerAcrossOneWall);
      });
    });
  });
}

// In the section window of the walls: the arrow tool, Edit > Select All and Edit > Copy; then in
// the plan Edit > Paste, placed where it was copied from.
void CopyTheSectionIntoThePlan() {
  tb::WindowPtr w = CurWin();
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  NotePlainDrawing("section");
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ScriptMenuChoice(kEditMenu, kSelectAllItem)) Finding("no select all item", "");
    Settle([] {
      tb::ResetSysBeepCount();
      if (!e2e::ScriptMenuChoice(kEditMenu, kCopyItem)) Finding("no copy item", "");
      Settle([] {
        Finding("copy beeps", tb::GetSysBeepCount());
        NotePlainDrawing("copied");
        BackToPlan([] {
          NotePlainDrawing("plan");
          if (!e2e::ScriptMenuChoice(kEditMenu, kPasteItem)) Finding("no paste item", "");
          Then([] {
            if (!e2e::ClickPlan({0, 0})) return e2e::QuitByMenu();
            Then([] {
              if (!e2e::ClickPlan({0, 0})) return e2e::QuitByMenu();
              Settle([] {
                NotePlainDrawing("pasted");
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

// ---- The section of another member's marker ----
//
// Ann makes the plan of one wall and its section marker a shared project of Ann and Ben and signs in
// with full access: she takes the free marker. In its section window Edit > Paste and File > Merge
// stay enabled; she sends, and her program stops without signing out (she goes on holding the
// marker). Ben opens the project and signs in: in the plan both items are enabled, in the section
// window of Ann's marker both are dimmed.

constexpr int16_t kSharingMenu = 139, kSendItem = 2, kSendDlg = 1316, kMergeItem = 3;
constexpr int16_t kAnnId = 2, kBenId = 3;

// The Edit menu's Paste and the File menu's Merge as the menus show them now, with the front window.
void NoteMergeAndPaste(const std::string& key) {
  tb::MenuHandle edit = tb::GetMenuHandle(kEditMenu), file = tb::GetMenuHandle(kFileMenu);
  Finding(key + " front kind", CurWin() != nullptr ? GetWinKind(CurWin()) : 0);
  Finding(key + " paste enabled", edit != nullptr && tb::IsMenuItemEnabled(edit, kPasteItem) ? 1 : 0);
  Finding(key + " merge enabled", file != nullptr && tb::IsMenuItemEnabled(file, kMergeItem) ? 1 : 0);
}

int64_t MarkersHeldBy(int16_t member) {
  int64_t held = 0;
  for (int32_t i = 1; i <= GetElemCount(kCutPlaneType, nullptr, true); ++i) {
    const ElemHead* c = GetPlanElemRec(kCutPlaneType, i, true);
    held += c != nullptr && c->state > 0 && c->ownerId == member ? 1 : 0;
  }
  return held;
}

// Ann's run, from the section of the one wall in front.
void AnnHoldsTheMarkerAndSends() {
  tb::WindowPtr w = CurWin();
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  e2e::AfterDialogs([] {
    MemberRec recs[3] = {};
    recs[0].memberId = 1;
    std::strcpy(recs[0].name, "Cut");
    recs[1].memberId = kAnnId;
    std::strcpy(recs[1].name, "Ann");
    recs[2].memberId = kBenId;
    std::strcpy(recs[2].name, "Ben");
    tb::Handle members = tb::NewHandle(sizeof recs);
    std::memcpy(*members, recs, sizeof recs);
    AdminFileHeader header{};
    Finding("made", SaveAsSharedProjectIn(gProjectFolder, kPlanName, members, &header) ? 1 : 0);
    tb::DisposeHandle(members);
    Finding("opened", OpenSharedProjectIn(gProjectFolder, kPlanName));
    Finding("signed in", SignInSharedProject(kAnnId, 1, true, false));
    Finding("markers Ann holds", MarkersHeldBy(kAnnId));
    ChooseAndNote("ann", [] {
      e2e::AfterUpdates([] {
        NoteMergeAndPaste("ann section");
        tb::AnswerModal(kSendDlg, {tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kSharingMenu, kSendItem)) Finding("no send item", "");
        e2e::Pause(30);
        e2e::AfterDialogs([] {
          Finding("markers Ann holds after the send", MarkersHeldBy(kAnnId));
          // Still signed in: the run ends without the sign-out the quit would make.
          _exit(0);
        });
      });
    });
  });
}

// Ben's run: the project opened, Ben signed in, the plan's menus, then the section of Ann's marker.
void BenLooksAtAnnsSection() {
  Finding("opened", OpenSharedProjectIn(gProjectFolder, kPlanName));
  Finding("signed in", SignInSharedProject(kBenId, 1, true, false));
  Finding("markers Ann holds", MarkersHeldBy(kAnnId));
  Finding("markers Ben holds", MarkersHeldBy(kBenId));
  e2e::AfterUpdates([] {
    NoteMergeAndPaste("ben plan");
    ChooseAndNote("ben", [] {
      e2e::AfterUpdates([] {
        NoteMergeAndPaste("ben section");
        tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
        e2e::QuitByMenu();
      });
    });
  });
}

// ---- Slabs and roofs cut by the section ----

// The element the section cuts in these runs: its type and the plan element's unique id once drawn.
ElemTypeCode gCutType = kCeilType;
int32_t gCutElemId = 0;
Box gElemFillBox{};
void NoteElemFillPixels();

// Frozen: the cut element's fills and lines (their source the element) and the box of its fills.
void NoteFrozenElem() {
  tb::WindowPtr w = CurWin();
  Finding("elem frozen front kind", w != nullptr ? GetWinKind(w) : 0);
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  int32_t fills = 0, lines = 0;
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    const auto* h = reinterpret_cast<const Hatch*>(GetHatchRec(i));
    if (h == nullptr || h->head.state <= 0 || static_cast<int32_t>(h->word172) != gCutElemId) continue;
    if (fills++ == 0) gElemFillBox = h->box;
    gElemFillBox = Box{std::min(gElemFillBox.xMin, h->box.xMin), std::min(gElemFillBox.yMin, h->box.yMin),
                       std::max(gElemFillBox.xMax, h->box.xMax), std::max(gElemFillBox.yMax, h->box.yMax)};
  }
  std::set<int16_t> fillKinds;
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    const auto* h = reinterpret_cast<const Hatch*>(GetHatchRec(i));
    if (h != nullptr && h->head.state > 0 && static_cast<int32_t>(h->word172) == gCutElemId) fillKinds.insert(h->poly.fill);
  }
  std::vector<std::pair<Coord, Coord>> elemLines;
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    const auto* l = reinterpret_cast<const Line*>(GetLineRec(i));
    if (l != nullptr && l->head.state > 0 && static_cast<int32_t>(l->word104) == gCutElemId) {
      ++lines;
      elemLines.emplace_back(l->beg, l->end);
    }
  }
  // Lines drawn twice over (either way round), and level lines inside the fills' box (between a
  // slab's skins).
  const auto same = [](Coord a, Coord b) { return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9; };
  int64_t doubled = 0, inner = 0;
  for (size_t i = 0; i < elemLines.size(); ++i) {
    const auto& [a, b] = elemLines[i];
    for (size_t k = i + 1; k < elemLines.size(); ++k) {
      const auto& [c, d] = elemLines[k];
      doubled += (same(a, c) && same(b, d)) || (same(a, d) && same(b, c)) ? 1 : 0;
    }
    inner += std::fabs(a.y - b.y) < 1e-9 && a.y > gElemFillBox.yMin + 1e-6 && a.y < gElemFillBox.yMax - 1e-6 ? 1 : 0;
  }
  Finding("elem doubled lines", doubled);
  Finding("elem inner level lines", inner);
  // The plan element's composite: the fills of its skins.
  int32_t ind = 0;
  const ElemHead* elem = FindPlanElemByUnId(gCutType, gCutElemId, &ind);
  int16_t fillOrComp = 0;
  if (elem != nullptr) {
    fillOrComp = gCutType == kCeilType ? reinterpret_cast<const Ceil*>(elem)->poly.fillOrComp
                                       : reinterpret_cast<const NewRoof*>(elem)->poly.fillOrComp;
  }
  if (elem != nullptr) {
    e2e::FindingReal("elem thick", gCutType == kCeilType ? reinterpret_cast<const Ceil*>(elem)->thick
                                                         : reinterpret_cast<const NewRoof*>(elem)->thick);
  }
  // The polygons of the element's fills, as python text for shapely.
  std::string polygons;
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    const auto* h = reinterpret_cast<const Hatch*>(GetHatchRec(i));
    if (h == nullptr || h->head.state <= 0 || static_cast<int32_t>(h->word172) != gCutElemId) continue;
    std::vector<Coord> coords;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    if (!ReadPolyMemo(h->poly.poly, &coords, &ends, &arcs) || ends.size() < 2) continue;
    polygons += PolygonText(coords.data(), static_cast<int32_t>(coords.size()) - 1, ends.data(),
                            static_cast<int32_t>(ends.size()) - 1);
  }
  Finding("elem fill polygons", polygons);
  std::set<int16_t> skinFills;
  int64_t skins = 0;
  if (const char* comp = fillOrComp < 0 ? GetAttrRec(kAttrComposite, static_cast<int16_t>(-fillOrComp)) : nullptr) {
    CompVariation var;
    std::memcpy(&var, comp + sizeof(CompositeRec), sizeof var);
    for (int16_t k = 0; k < var.nSkins && k < kMaxSkins; ++k) {
      if (var.skins[k].fillID > 0 && var.skins[k].fillThick > 0.0f) skinFills.insert(var.skins[k].fillID), ++skins;
    }
  }
  Finding("elem composite skins", skins);
  Finding("elem composite", fillOrComp < 0 ? 1 : 0);
  Finding("elem composite fills", static_cast<int64_t>(skinFills.size()));
  Finding("elem fill kinds", static_cast<int64_t>(fillKinds.size()));
  int64_t foreign = 0;
  // Skins too thin to be drawn apart at the window's scale are filled together with the thin-skin fill.
  for (int16_t f : fillKinds) foreign += skinFills.count(f) == 0 && f != kUnreadableSkinFill ? 1 : 0;
  Finding("elem fills not of a skin", foreign);
  Finding("elem fills", fills);
  Finding("elem lines", lines);
  if (fills == 0) return e2e::QuitByMenu();
  e2e::FindingReal("elem fill width", gElemFillBox.xMax - gElemFillBox.xMin);
  e2e::FindingReal("elem fill height", gElemFillBox.yMax - gElemFillBox.yMin);
  e2e::AfterUpdates(NoteElemFillPixels);
}

// The pixels inside the element's cut fill (a pixel in from its box) as the window shows it.
void NoteElemFillPixels() {
  tb::WindowPtr w = CurWin();
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  const tb::Point p1 = CoordToPt({gElemFillBox.xMin, gElemFillBox.yMin});
  const tb::Point p2 = CoordToPt({gElemFillBox.xMax, gElemFillBox.yMax});
  const tb::Rect inner{static_cast<int16_t>(std::min(p1.v, p2.v) + 1), static_cast<int16_t>(std::min(p1.h, p2.h) + 1),
                       static_cast<int16_t>(std::max(p1.v, p2.v) - 1), static_cast<int16_t>(std::max(p1.h, p2.h) - 1)};
  const int64_t area = static_cast<int64_t>(inner.right - inner.left) * (inner.bottom - inner.top);
  Finding("elem inner pixels", area);
  Finding("elem inner ink", area > 0 ? e2e::InkInWindow(w, inner) : -1);
  e2e::QuitByMenu();
}

// The section of the one element in front: the virtual symbols standing for it, then frozen.
void NoteElemSectionThenFreeze() {
  tb::WindowPtr w = CurWin();
  Finding("elem front kind", w != nullptr ? GetWinKind(w) : 0);
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  int32_t symbols = 0;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v != nullptr && v->head.state > 0 && v->kind == 5 && v->vsTypeCode == gCutType && v->vsElemInd == gCutElemId) {
      ++symbols;
    }
  }
  Finding("elem symbols", symbols);
  if (!e2e::ScriptMenuChoice(kViewMenu, kFreezeItem)) Finding("no freeze item", "");
  Then([] {
    e2e::AfterUpdates([] {
      if (CurWin() == nullptr || GetWinKind(CurWin()) != kSectionWin) ChooseSectionEntry();
      Then([] { e2e::AfterUpdates(NoteFrozenElem); });
    });
  });
}

// The marker along y = 2 across the element, looking north; then its section opened.
void MarkerAcrossTheElem() {
  int32_t live = 0;
  for (int32_t i = 1; i <= GetElemCount(gCutType, nullptr, false); ++i) {
    const ElemHead* h = gCutType == kCeilType ? GetCeilRec(i) : GetNewRoofRec(i);
    if (h == nullptr || h->state <= 0) continue;
    ++live;
    gCutElemId = h->unId;
  }
  Finding("cut elems", live);
  if (live != 1 || !e2e::ClickTool(kSectionTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord c : {Coord{-1, 2}, Coord{5, 2}, Coord{5, 5}, Coord{5, 5}, Coord{2, 4}}) {
      if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
    }
    Then([] {
      gKey = "elem";
      gAfter = NoteElemSectionThenFreeze;
      ChooseUntilInFront(2);
    });
  });
}

// One slab over 0 .. 4 square, drawn with the slab tool.
void DrawOnlySlab() {
  if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord p : {Coord{0, 0}, Coord{4, 0}, Coord{4, 4}, Coord{0, 4}, Coord{0, 0}}) e2e::ClickPlan(p);
    Then([] {
      e2e::PressKey(27);
      Then(MarkerAcrossTheElem);
    });
  });
}

// One roof plane over the strip y 1 .. 2.5 (as DrawRoof draws it), drawn with the roof tool.
void DrawOnlyRoof() {
  if (!e2e::ClickTool(kRoofTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kRoofMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      for (Coord p : {Coord{0, 1}, Coord{4, 1}, Coord{2, 2}, Coord{0, 1}, Coord{4, 1}, Coord{4, 2.5}, Coord{0, 2.5},
                      Coord{0, 1}}) {
        e2e::ClickPlan(p);
      }
      Then(MarkerAcrossTheElem);
    });
  });
}

// ---- A door's hole in the section ----

constexpr int16_t kDoorTool = 6, kDoorDlg = 1201, kInsetDlg = 1255;
constexpr int16_t kInsetShapeItem = 50, kInsetModeItem = 52, kShapedInsetEntry = 3;
constexpr int16_t kOptionsMenu = 131, kToolSettingsItem = 22;

// Whether the door tool's settings get a shaped inset (a reveal) before the door is placed: the wall
// then shows the hole's edges on the face the reveal leaves plain. Set before the run.
bool gDoorReveal = false;
int32_t gDoorId = 0;

// The frozen section's lines by source: the door's (its own body's and the wall's edges inside the
// door's opening range), the wall's, and the door's lines that stand upright.
void NoteFrozenDoorLines() {
  tb::WindowPtr w = CurWin();
  Finding("frozen front kind", w != nullptr ? GetWinKind(w) : 0);
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  int32_t doorLines = 0, uprightDoorLines = 0, wallLines = 0, nullLines = 0, faceSideLines = 0;
  double tallest = 0;
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    const auto* l = reinterpret_cast<const Line*>(GetLineRec(i));
    if (l == nullptr || l->head.state <= 0) continue;
    const int32_t source = static_cast<int32_t>(l->word104);
    wallLines += gWalls.count(source) != 0 ? 1 : 0;
    if (std::fabs(l->end.x - l->beg.x) <= 1e-5 && std::fabs(l->end.y - l->beg.y) <= 1e-5) ++nullLines;
    if (source != gDoorId || gDoorId == 0) continue;
    ++doorLines;
    if (std::fabs(l->beg.x - l->end.x) < 1e-6) {
      ++uprightDoorLines;
      tallest = std::max(tallest, std::fabs(l->end.y - l->beg.y));
      // The section runs along the plan's y: x 0 is the wall's face at y 0, the one the door's
      // reveal leaves plain; a side edge of the hole there stands nearly the door's height.
      if (std::fabs(l->beg.x) < 1e-6 && std::fabs(l->end.y - l->beg.y) > 2.0) ++faceSideLines;
    }
  }
  Finding("door lines", doorLines);
  Finding("upright door lines", uprightDoorLines);
  e2e::FindingReal("tallest door line", tallest);
  Finding("frozen wall lines", wallLines);
  Finding("null lines", nullLines);
  Finding("door lines on the plain face", faceSideLines);
  e2e::QuitByMenu();
}

// The section in front: the door's virtual symbol, then View > Freeze keeps the lines by source.
void NoteDoorSection() {
  tb::WindowPtr w = CurWin();
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  int32_t doorSymbols = 0;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v != nullptr && v->head.state > 0 && v->kind == 5 && v->vsTypeCode == kDoorType &&
        static_cast<int32_t>(v->vsElemInd) == gDoorId) {
      ++doorSymbols;
    }
  }
  Finding("door symbols", doorSymbols);
  if (!e2e::ScriptMenuChoice(kViewMenu, kFreezeItem)) Finding("no freeze item", "");
  Then([] {
    e2e::AfterUpdates([] {
      if (CurWin() == nullptr || GetWinKind(CurWin()) != kSectionWin) ChooseSectionEntry();
      Then([] { e2e::AfterUpdates(NoteFrozenDoorLines); });
    });
  });
}

// A wall from (0, 0) to (5, 0) with the door at x 2.5, cut by a marker across the door (along y at
// x 2.5, looking west towards the door's far jamb); the section opened.
void PlaceDoorAndCut() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    Finding("doors", e2e::CountLiveElems(kDoorType));
    const int32_t d = e2e::FirstLiveElem(kDoorType);
    gDoorId = d != 0 ? GetElemRec(kDoorType, d)->unId : 0;
    NoteWalls();
    if (!e2e::ClickTool(kSectionTool)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{2.5, -2}, Coord{2.5, 2}, Coord{-0.5, 2}, Coord{-0.5, 2}, Coord{0.5, 1}}) {
        if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] { ChooseAndNote("door", NoteDoorSection); });
    });
  });
}

void DoorSectionScene() {
  if (!gDoorReveal) return PlaceDoorAndCut();
  if (!e2e::ClickTool(kDoorTool)) return e2e::QuitByMenu();
  Then([] {
    // Options > tool settings: the shaped inset chosen and its shape dialog answered, then OK.
    tb::AnswerModal(kInsetDlg, {tb::TypeIntoItem(6, "0.1"), tb::TypeIntoItem(7, "0.1"), tb::TypeIntoItem(8, "0.1"),
                                tb::TypeIntoItem(9, "0.1"), tb::ClickItem(1)});
    tb::SetModalWaits(true);
    placed_door_steps::ClickOuterItemAfter(kInsetDlg, 0, kDoorDlg, 1);
    tb::AnswerModal(kDoorDlg, {tb::PickPopupEntry(kInsetModeItem, kShapedInsetEntry), tb::ClickItem(kInsetShapeItem)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kToolSettingsItem)) Finding("no settings item", "");
    e2e::AfterModal(kDoorDlg, 0, PlaceDoorAndCut);
  });
}

// A tool's settings (a double click on its button) given composite 1 as the fill, then next.
void ToolWithComposite(int16_t tool, int16_t dlg, int16_t fillItem, void (*next)()) {
  tb::AnswerModal(dlg, {tb::TypeIntoItem(fillItem, "-1"), tb::ClickItem(1)});
  tb::Point p{};
  if (!e2e::ToolButtonPoint(tool, &p)) return e2e::QuitByMenu();
  e2e::MoveTo(p);
  e2e::ClickAt(p);
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  e2e::AfterModal(dlg, 0, next);
}
// The slab of composite 1, drawn as DrawOnlySlab draws it.
void DrawOnlyCompositeSlab() { ToolWithComposite(kSlabTool, kSlabDlg, kSlabFillItem, DrawOnlySlab); }
// The roof plane of composite 1, drawn as DrawOnlyRoof draws it.
void DrawOnlyCompositeRoof() { ToolWithComposite(kRoofTool, kRoofDlg, kRoofFillItem, DrawOnlyRoof); }


class SectionWindowProgram : public e2e::ProgramTest {
 protected:
  // The library of the jamb door: a door drawn upright in its wall's frame (its jambs and head).
  e2e::RunOptions WithJambDoorLibrary() {
    e2e::RunOptions options;
    options.libraryFolders = {TestJambDoorLibraryPath()};
    return options;
  }
};

TEST_F(SectionWindowProgram, ADraftingLineTurnsInTheSectionWindowWithoutABeep) {
  gCutNext = RotateALineInTheSection;
  const e2e::RunResult r = Run(DrawOneWall);
  gCutNext = NoteCutFace;
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("symbol"), 1) << r.Describe();
  ASSERT_EQ(r.Int("drawn lines"), 1) << r.Describe();
  ASSERT_EQ(r.Int("turned lines"), 1) << r.Describe();
  EXPECT_EQ(r.Int("beeps"), 0) << r.Describe();
  // The foot stays, the top goes an eighth turn clockwise: the line keeps its length.
  const double bx = r.Real("drawn beg x"), by = r.Real("drawn beg y"), len = r.Real("drawn end y") - by;
  EXPECT_NEAR(r.Real("turned beg x"), bx, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("turned beg y"), by, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("turned end x"), bx + len * std::sqrt(0.5), 1e-3) << r.Describe();
  EXPECT_NEAR(r.Real("turned end y"), by + len * std::sqrt(0.5), 1e-3) << r.Describe();
  // The wall's symbol took no part: the plan's wall is where it was, its symbol still there.
  EXPECT_EQ(r.Int("turned wall symbols"), 1) << r.Describe();
}

TEST_F(SectionWindowProgram, TheMarkersSectionOpensRebuildsAndFreezes) {
  const e2e::RunResult r = Run(DrawWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("markers"), 1) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  EXPECT_EQ(r.Int("opened listed"), 1) << "the Window menu lists the marker\n" << r.Describe();
  ASSERT_EQ(r.Int("opened front kind"), kSectionWin) << r.Describe();
  EXPECT_EQ(r.Int("opened wall symbols"), 2) << "one virtual symbol standing for each wall\n" << r.Describe();
  EXPECT_EQ(r.Int("opened story is its number"), 1) << r.Describe();
  EXPECT_EQ(r.Int("moved story is its number"), 1) << r.Describe();
  ASSERT_EQ(r.Int("roofs"), 1) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("opened roof symbols"), 1) << "the roof's cut\n" << r.Describe();
  EXPECT_EQ(r.Int("opened wall lines"), 0) << r.Describe();
  EXPECT_EQ(r.Int("opened wall fills"), 0) << r.Describe();
  EXPECT_GT(r.Int("opened ink"), 0) << r.Describe();
  // The plan changed: brought forward, the section is rebuilt and the moved wall's symbol moved 0.5
  // along the section, the other one stayed.
  ASSERT_EQ(r.Int("moved front kind"), kSectionWin) << r.Describe();
  EXPECT_EQ(r.Int("moved wall symbols"), 2) << r.Describe();
  EXPECT_NEAR(r.Real("moved symbol x 0"), r.Real("opened symbol x 0"), 1e-6) << r.Describe();
  EXPECT_NEAR(std::fabs(r.Real("moved symbol x 1") - r.Real("opened symbol x 1")), 0.5, 1e-6) << r.Describe();
  // Frozen: lines and fills grouped by source instead of symbols; a later plan change does not
  // rebuild it when it comes forward.
  ASSERT_EQ(r.Int("frozen front kind"), kSectionWin) << r.Describe();
  EXPECT_EQ(r.Int("frozen wall symbols"), 0) << r.Describe();
  EXPECT_GT(r.Int("frozen wall lines") + r.Int("frozen wall fills"), 0) << r.Describe();
  EXPECT_EQ(r.Int("frozen grouped"), r.Int("frozen wall lines") + r.Int("frozen wall fills")) << r.Describe();
  ASSERT_EQ(r.Int("frozen later front kind"), kSectionWin) << r.Describe();
  EXPECT_EQ(r.Int("frozen later wall lines"), r.Int("frozen wall lines")) << r.Describe();
  EXPECT_EQ(r.Int("frozen later wall symbols"), 0) << "not rebuilt\n" << r.Describe();
  // Nor by View > Rebuild: the same grouped lines and fills, no symbols, the rebuild not counted.
  ASSERT_EQ(r.Int("frozen rebuild front kind"), kSectionWin) << r.Describe();
  EXPECT_EQ(r.Int("frozen rebuild wall lines"), r.Int("frozen wall lines")) << r.Describe();
  EXPECT_EQ(r.Int("frozen rebuild wall fills"), r.Int("frozen wall fills")) << r.Describe();
  EXPECT_EQ(r.Int("frozen rebuild wall symbols"), 0) << r.Describe();
  ASSERT_TRUE(r.Has("frozen rebuilt serial")) << r.Describe();
  EXPECT_EQ(r.Int("frozen rebuild rebuilt serial"), r.Int("frozen rebuilt serial")) << r.Describe();
}

// A wall cut square by the marker: its cut face in the section window is filled, not only outlined,
// and outlined all round in the wall's cut pen.
// The section window behind the plan window: the part of it that the plan window uncovers when it is
// made smaller by its grow box shows the section as the window showed it in front (its drawing, not
// white), and the plan window shows what a full redraw of it shows.
TEST_F(SectionWindowProgram, ThePartOfTheSectionThatASmallerPlanWindowUncoversIsDrawn) {
  gCutNext = ShrinkThePlanOverTheSection;
  const e2e::RunResult r = Run(DrawOneWall);
  gCutNext = NoteCutFace;
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("section front kind"), kSectionWin) << r.Describe();
  ASSERT_FALSE(r.Has("no showing plan point") || r.Has("no grow box")) << r.Describe();
  ASSERT_EQ(r.Int("front after click"), kPlanWin) << r.Describe();
  ASSERT_EQ(r.Int("plan smaller"), 1) << r.Describe();
  EXPECT_EQ(r.Int("front after grow"), kPlanWin) << r.Describe();
  // Enough of the section shows again, and its drawing had ink there.
  ASSERT_GT(r.Int("uncovered pixels"), 1000) << r.Describe();
  ASSERT_GT(r.Int("uncovered inked in front"), 0) << r.Describe();
  EXPECT_EQ(r.Int("uncovered differing"), 0) << r.Describe();
  EXPECT_EQ(r.Int("plan pixels unlike a redraw"), 0) << r.Describe();
}

TEST_F(SectionWindowProgram, TheCutFaceOfAWallIsFilled) {
  const e2e::RunResult r = Run(DrawOneWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("cut front kind"), kSectionWin) << r.Describe();
  ASSERT_EQ(r.Int("cut symbol"), 1) << r.Describe();
  // The symbol spans the wall's cut face: its thickness across, its height up.
  EXPECT_NEAR(r.Real("cut width"), r.Real("wall thick"), 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("cut height"), r.Real("wall height"), 1e-6) << r.Describe();
  // Frozen: the wall's cut fill covers its cut face.
  ASSERT_EQ(r.Int("frozen front kind"), kSectionWin) << r.Describe();
  ASSERT_GT(r.Int("wall fills"), 0) << "the wall's cut face has a fill\n" << r.Describe();
  EXPECT_NEAR(r.Real("fill width"), r.Real("wall thick"), 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("fill height"), r.Real("wall height"), 1e-6) << r.Describe();
  // The cut face is outlined all round in the wall's cut (contour) pen.
  EXPECT_EQ(r.Int("outline sides"), 4) << "the cut face's outline\n" << r.Describe();
  ASSERT_EQ(r.Int("outline pens"), 1) << r.Describe();
  EXPECT_EQ(r.Int("outline pen"), r.Int("wall cut pen")) << r.Describe();
  ASSERT_EQ(r.Int("shown front kind"), kSectionWin) << r.Describe();
  EXPECT_EQ(r.Int("cut inside window"), 1) << r.Describe();
  ASSERT_GT(r.Int("cut inner pixels"), 400) << r.Describe();
  // Only the outline would leave the inside blank; the fill's pattern inks a share of it.
  EXPECT_GT(r.Int("cut inner ink") * 4, r.Int("cut inner pixels")) << "the cut face is filled\n" << r.Describe();
}

// A section seen as a viewer standing on the marker's line sees the walls beyond it: looking north
// (the depth point above the line) the wall at x 1 is on the left of the one at x 3 and the section's
// x is the plan's x; looking south the order turns round and the section's x is minus the plan's x.
// The virtual symbols, the frozen fills and the pixels where the window shows those fills agree.
TEST_F(SectionWindowProgram, TheWallsStandInTheOrderTheViewerSeesThem) {
  struct Case {
    const char* name;
    Coord depthPoint;
    double sign;  // the section's x per plan x
  };
  for (const Case& c : {Case{"north", {2, 4}, 1.0}, Case{"south", {2, 0.5}, -1.0}}) {
    SCOPED_TRACE(c.name);
    gDepthPoint = c.depthPoint;
    const e2e::RunResult r = Run(DrawTwoWallsAndMarker);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
    // Rank 0 is the wall drawn first, at x 1.
    ASSERT_LT(r.Real("plan x max 0"), r.Real("plan x min 1")) << r.Describe();
    ASSERT_EQ(r.Int("opened front kind"), kSectionWin) << r.Describe();
    EXPECT_EQ(r.Int("opened wall symbols"), 2) << r.Describe();
    ASSERT_EQ(r.Int("frozen front kind"), kSectionWin) << r.Describe();
    for (int rank = 0; rank < 2; ++rank) {
      const std::string k = std::to_string(rank);
      const double a = c.sign * r.Real("plan x min " + k), b = c.sign * r.Real("plan x max " + k);
      ASSERT_TRUE(r.Has("symbol x min " + k)) << r.Describe();
      EXPECT_NEAR(r.Real("symbol x min " + k), std::min(a, b), 1e-6) << r.Describe();
      EXPECT_NEAR(r.Real("symbol x max " + k), std::max(a, b), 1e-6) << r.Describe();
      // Opened, the window shows each symbol's image where the symbol stands.
      ASSERT_GT(r.Int("symbol pixels " + k), 20) << r.Describe();
      EXPECT_GT(r.Int("symbol ink " + k) * 4, r.Int("symbol pixels " + k)) << "the symbol is drawn\n" << r.Describe();
      ASSERT_TRUE(r.Has("fill x min " + k)) << r.Describe();
      EXPECT_NEAR(r.Real("fill x min " + k), std::min(a, b), 1e-6) << r.Describe();
      EXPECT_NEAR(r.Real("fill x max " + k), std::max(a, b), 1e-6) << r.Describe();
      // The window shows the fill where the fill lies (its pattern inks a share of it).
      ASSERT_GT(r.Int("fill pixels " + k), 20) << r.Describe();
      EXPECT_GT(r.Int("fill ink " + k) * 4, r.Int("fill pixels " + k)) << r.Describe();
    }
    // On the screen: the wall at x 1 left of the one at x 3 looking north, right of it looking south.
    // The new window shows its drawing fitted to it: the two walls, 2 apart in a drawing 2.3 wide,
    // stand more than half the drawing area apart.
    EXPECT_GT(std::abs(r.Int("symbol left pixel 1") - r.Int("symbol left pixel 0")) * 2, r.Int("drawing area width"))
        << r.Describe();
    for (const std::string what : {"symbol", "fill"}) {
      const int64_t left0 = r.Int(what + " left pixel 0"), left1 = r.Int(what + " left pixel 1");
      if (c.sign > 0) {
        EXPECT_LT(left0, left1) << what << "\n" << r.Describe();
      } else {
        EXPECT_GT(left0, left1) << what << "\n" << r.Describe();
      }
    }
  }
}

// A plan saved with its section window in front, as a plain plan and as a shared project's plan:
// no alert says a section window's database could not be read, the window keeps its drawing, and a
// new start on the saved file has the plan's wall and marker and the section's drafting line.
TEST_F(SectionWindowProgram, APlanSavedWithItsSectionWindowInFrontKeepsPlanAndSection) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared project" : "plain plan");
    gSaveShared = shared;
    gProjectFolder = TestOutputPath("section-save-XXXXXX");
    ASSERT_NE(mkdtemp(gProjectFolder.data()), nullptr);
    gCutNext = LineThenSave;
    const e2e::RunResult first = Run(DrawOneWall);
    gCutNext = NoteCutFace;
    EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
    ASSERT_EQ(first.Int("front kind at save"), kSectionWin) << first.Describe();
    ASSERT_EQ(first.Int("lines drawn"), 1) << first.Describe();
    if (shared) {
      EXPECT_EQ(first.Int("made"), 1) << first.Describe();
    }
    for (const std::string& m : first.All("modal")) {
      EXPECT_NE(m.find(" " + std::to_string(kSectionsMissingAlert) + " item"), 1u) << m << "\n" << first.Describe();
    }
    EXPECT_EQ(first.Int("front kind after save"), kSectionWin) << first.Describe();
    EXPECT_EQ(first.Int("lines after save"), 1) << first.Describe();
    ASSERT_EQ(first.Int("again front kind"), kSectionWin) << first.Describe();
    EXPECT_EQ(first.Int("again lines"), 1) << "the stored drawing is read once\n" << first.Describe();
    const std::string file = shared ? gProjectFolder + "/" + kPlanName : first.home + "/" + kPlainFile;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file << "\n" << first.Describe();

    e2e::RunOptions options;
    options.home = first.home;
    if (!shared) options.arguments = {file};
    const e2e::RunResult second = Run(LookAtTheSavedPlan, options);
    EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
    if (shared) {
      EXPECT_EQ(second.Int("reopened project"), 0) << second.Describe();
    }
    EXPECT_EQ(second.Int("walls"), 1) << second.Describe();
    EXPECT_EQ(second.Int("reopened markers"), 1) << second.Describe();
    ASSERT_EQ(second.Int("reopened front kind"), kSectionWin) << second.Describe();
    EXPECT_EQ(second.Int("reopened wall symbols"), 1) << second.Describe();
    EXPECT_EQ(second.Int("reopened lines"), 1) << "the section's drafting line was saved\n" << second.Describe();
    std::filesystem::remove_all(gProjectFolder);
  }
}

TEST_F(SectionWindowProgram, AMemberWhoTakesTheSectionMarkerHoldsTheDraftingInItsWindow) {
  gProjectFolder = TestOutputPath("section-share-XXXXXX");
  ASSERT_NE(mkdtemp(gProjectFolder.data()), nullptr);
  gCutNext = LineThenSignIn;
  const e2e::RunResult r = Run(DrawOneWall);
  gCutNext = NoteCutFace;
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("owners drawn"), "0 ") << r.Describe();
  EXPECT_EQ(r.Int("front kind at sharing"), kSectionWin) << r.Describe();
  EXPECT_EQ(r.Int("made"), 1) << r.Describe();
  ASSERT_EQ(r.Int("signed in"), 0) << r.Describe();
  EXPECT_EQ(r.Int("markers held"), 1) << r.Describe();
  ASSERT_EQ(r.Int("held front kind"), kSectionWin) << r.Describe();
  // The drafting of the held section is hers (every line, none left free).
  EXPECT_TRUE(std::regex_match(r.Get("owners held"), std::regex("(2 )+"))) << r.Describe();
  std::filesystem::remove_all(gProjectFolder);
}

TEST_F(SectionWindowProgram, TheSectionOfAnotherMembersMarkerDimsMergeAndPaste) {
  gProjectFolder = TestOutputPath("section-foreign-XXXXXX");
  ASSERT_NE(mkdtemp(gProjectFolder.data()), nullptr);
  gCutNext = AnnHoldsTheMarkerAndSends;
  const e2e::RunResult ann = Run(DrawOneWall);
  gCutNext = NoteCutFace;
  EXPECT_TRUE(ann.exited && ann.exitStatus == 0) << ann.Describe();
  ASSERT_EQ(ann.Int("made"), 1) << ann.Describe();
  ASSERT_EQ(ann.Int("signed in"), 0) << ann.Describe();
  ASSERT_EQ(ann.Int("markers Ann holds"), 1) << ann.Describe();
  ASSERT_EQ(ann.Int("ann section front kind"), kSectionWin) << ann.Describe();
  // Her own marker's section takes a paste and a merge.
  EXPECT_EQ(ann.Int("ann section paste enabled"), 1) << ann.Describe();
  EXPECT_EQ(ann.Int("ann section merge enabled"), 1) << ann.Describe();
  ASSERT_EQ(ann.Int("markers Ann holds after the send"), 1) << ann.Describe();

  const e2e::RunResult ben = Run(BenLooksAtAnnsSection);
  EXPECT_TRUE(ben.exited && ben.exitStatus == 0) << ben.Describe();
  ASSERT_EQ(ben.Int("opened"), kOpenProjectOk) << ben.Describe();
  ASSERT_EQ(ben.Int("signed in"), 0) << ben.Describe();
  ASSERT_EQ(ben.Int("markers Ann holds"), 1) << "the project plan records Ann's hold\n" << ben.Describe();
  EXPECT_EQ(ben.Int("markers Ben holds"), 0) << ben.Describe();
  EXPECT_EQ(ben.Int("ben plan front kind"), kPlanWin) << ben.Describe();
  EXPECT_EQ(ben.Int("ben plan paste enabled"), 1) << ben.Describe();
  EXPECT_EQ(ben.Int("ben plan merge enabled"), 1) << ben.Describe();
  ASSERT_EQ(ben.Int("ben section front kind"), kSectionWin) << ben.Describe();
  EXPECT_EQ(ben.Int("ben section paste enabled"), 0) << "Ann's section is read only to Ben\n" << ben.Describe();
  EXPECT_EQ(ben.Int("ben section merge enabled"), 0) << ben.Describe();
  std::filesystem::remove_all(gProjectFolder);
}

// A straight wall cut square by the marker: shapely's areas of its generated fills (kept by a frozen
// section) and of the fills inside its virtual symbol's image each sum to the wall's thickness times
// its height.
TEST_F(SectionWindowProgram, TheCutFillsOfAWallCoverItsThicknessTimesItsHeight) {
  gCutNext = NoteFillPolygonsThenFreeze;
  const e2e::RunResult r = Run(DrawOneWall);
  gCutNext = NoteCutFace;
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  const double want = r.Real("wall thick") * r.Real("wall height");
  ASSERT_GT(want, 0.0) << r.Describe();
  for (const std::string key : {"image", "frozen"}) {
    const std::string polygons = r.Get(key + " polygons");
    ASSERT_FALSE(polygons.empty()) << key << "\n" << r.Describe();
    const std::string area = ShapelyAreaSum(polygons, "section-" + key + "-fills");
    ASSERT_FALSE(area.empty()) << "python3 with shapely is needed (scripts/setup)\n" << polygons;
    EXPECT_NEAR(std::stod(area), want, 1e-6) << key << ": " << polygons << "\n" << r.Describe();
  }
}

// The wall's thickness and first material changed through the settings of its symbol in the section
// window: the plan's wall takes them, and the symbol gets a fresh image of the wall's section (its
// cut fill the new thickness across at scale 1, the height kept) and the wall's new material without
// a rebuild of the window.
TEST_F(SectionWindowProgram, AThickerWallsSymbolTakesItsNewWidthWithoutARebuild) {
  gCutNext = ThickenTheWallInTheSection;
  const e2e::RunResult r = Run(DrawOneWall);
  gCutNext = NoteCutFace;
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before symbols"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("before width"), r.Real("wall thick"), 1e-6) << r.Describe();
  ASSERT_EQ(r.Int("thicker front kind"), kSectionWin) << r.Describe();
  ASSERT_EQ(r.Int("thicker symbols"), 1) << r.Describe();
  // The value typed is in the plan's working units: the wall's new thickness is what the plan took.
  ASSERT_GT(std::fabs(r.Real("plan thick") - r.Real("wall thick")), 0.01) << r.Describe();
  EXPECT_NEAR(r.Real("thicker width"), r.Real("plan thick"), 1e-6) << "the symbol's cut fill takes the new width\n" << r.Describe();
  EXPECT_NEAR(r.Real("thicker height"), r.Real("before height"), 1e-6) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("thicker scale x"), 1.0) << "a fresh image, not the old one stretched\n" << r.Describe();
  EXPECT_EQ(r.Int("thicker rebuilt at"), r.Int("before rebuilt at")) << "not rebuilt\n" << r.Describe();
  ASSERT_NE(r.Int("plan material"), r.Int("before material")) << "the plan's wall took the material\n" << r.Describe();
  EXPECT_EQ(r.Int("thicker material"), r.Int("plan material")) << "the symbol's material follows\n" << r.Describe();
}

// The section of a cut wall and a wall seen behind the marker, all selected and copied, pasted into
// the plan where it was copied from: the symbols' images arrive as plain lines and fills (the cut
// wall's fill its thickness across and its height up with its outline, the seen wall's lines its
// length along and its height up), no virtual symbol comes along, and the section window keeps its symbols and nothing of
// the copy.
// A slab and a roof, each cut alone by a marker across it: the section shows the element's cut face
// filled and outlined. Frozen, the section keeps fills and lines whose source is the element,
// their box spans the element across the section, and the window inks the pixels inside that box.
// A slab or roof plane whose settings name composite 1 is filled skin by skin (the slab's skins level,
// the roof's along its plane): a fill per skin in the skin's fill (skins too thin to be drawn apart at
// the window's scale filled together), none other; a slab or roof of one fill has one. The marker
// runs along the roof's pivot line, so each cut face is 4 along the section and the element's
// thickness (measured upright) high: shapely's summed area of the fills is that, so the skins' strips
// cover the cut face and nothing beside it.
TEST_F(SectionWindowProgram, TheCutFacesOfASlabAndARoofAreFilled) {
  struct Case {
    const char* name;
    ElemTypeCode type;
    void (*draw)();
    bool composite;  // the tool given composite 1
    bool bySkins;    // its cut face filled skin by skin
  };
  for (const Case& c : {Case{"slab", kCeilType, DrawOnlySlab, false, false},
                        Case{"roof", kNewRoofType, DrawOnlyRoof, false, false},
                        Case{"composite slab", kCeilType, DrawOnlyCompositeSlab, true, true},
                        Case{"composite roof", kNewRoofType, DrawOnlyCompositeRoof, true, true}}) {
    SCOPED_TRACE(c.name);
    gCutType = c.type;
    const e2e::RunResult r = Run(c.draw);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("cut elems"), 1) << r.Describe();
    ASSERT_EQ(r.Int("elem front kind"), kSectionWin) << r.Describe();
    EXPECT_EQ(r.Int("elem symbols"), 1) << "a virtual symbol stands for the element\n" << r.Describe();
    ASSERT_EQ(r.Int("elem frozen front kind"), kSectionWin) << r.Describe();
    ASSERT_GT(r.Int("elem fills"), 0) << "the element's cut face has a fill\n" << r.Describe();
    EXPECT_GT(r.Int("elem lines"), 0) << "the element's outline\n" << r.Describe();
    EXPECT_EQ(r.Int("elem doubled lines"), 0) << "each line once\n" << r.Describe();
    // A slab of one fill has no line inside its cut face; a composite one its skins' separators.
    if (c.type == kCeilType) {
      if (c.bySkins) {
        EXPECT_GE(r.Int("elem inner level lines"), 1) << r.Describe();
      } else {
        EXPECT_EQ(r.Int("elem inner level lines"), 0) << r.Describe();
      }
    }
    // The marker crosses the element from x 0 to x 4: its cut face spans that along the section (a
    // roof plane's cut is its slanted strip, no wider) and has a thickness up.
    EXPECT_GT(r.Real("elem fill width"), 1.0) << r.Describe();
    EXPECT_LT(r.Real("elem fill width"), 4.0 + 1e-6) << r.Describe();
    EXPECT_GT(r.Real("elem fill height"), 0.0) << r.Describe();
    ASSERT_GT(r.Int("elem inner pixels"), 0) << r.Describe();
    EXPECT_GT(r.Int("elem inner ink"), 0) << "the cut fill is drawn\n" << r.Describe();
    // A composite's cut face is filled skin by skin with the skins' fills; one fill otherwise.
    ASSERT_EQ(r.Int("elem composite"), c.composite ? 1 : 0) << r.Describe();
    if (c.bySkins) {
      ASSERT_GE(r.Int("elem composite skins"), 2) << r.Describe();
      EXPECT_GE(r.Int("elem fills"), 2) << "a fill per skin (thin ones together)\n" << r.Describe();
      EXPECT_LE(r.Int("elem fills"), r.Int("elem composite skins")) << r.Describe();
      EXPECT_GE(r.Int("elem fill kinds"), 2) << r.Describe();
      EXPECT_EQ(r.Int("elem fills not of a skin"), 0) << r.Describe();
    } else {
      EXPECT_EQ(r.Int("elem fill kinds"), 1) << r.Describe();
    }
    const std::string area = ShapelyAreaSum(r.Get("elem fill polygons"), "section-elem-fills");
    ASSERT_FALSE(area.empty()) << "python3 with shapely is needed (scripts/setup)\n" << r.Get("elem fill polygons");
    EXPECT_NEAR(std::stod(area), 4.0 * r.Real("elem thick"), 1e-6) << r.Get("elem fill polygons") << "\n" << r.Describe();
  }
  gCutType = kCeilType;
}

TEST_F(SectionWindowProgram, ACopyOfTheSectionPastesItsImagesAsPlainElements) {
  gCutNext = CopyTheSectionIntoThePlan;
  const e2e::RunResult r = Run(DrawCutAndSeenWalls);
  gCutNext = NoteCutFace;
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  ASSERT_EQ(r.Int("section symbols"), 2) << r.Describe();
  EXPECT_EQ(r.Int("section lines") + r.Int("section fills"), 0) << r.Describe();
  EXPECT_EQ(r.Int("copy beeps"), 0) << r.Describe();
  EXPECT_EQ(r.Int("copied symbols"), 2) << r.Describe();
  EXPECT_EQ(r.Int("copied lines") + r.Int("copied fills"), 0) << "the exploded items are freed\n" << r.Describe();
  ASSERT_EQ(r.Int("plan in front"), 1) << r.Describe();
  ASSERT_EQ(r.Int("plan lines") + r.Int("plan fills"), 0) << r.Describe();
  // The cut wall's outline round its fill and the wall behind the marker, 2 .. 4 along it, seen as
  // lines up to its height.
  ASSERT_GT(r.Int("pasted lines"), 0) << r.Describe();
  ASSERT_GT(r.Int("pasted fills"), 0) << r.Describe();
  EXPECT_NEAR(r.Real("pasted lines x min"), r.Real("pasted fill x min"), 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("pasted lines x max"), 4.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("pasted lines y min"), 0.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("pasted lines y max"), r.Real("wall height"), 1e-6) << r.Describe();
  ASSERT_GT(r.Int("pasted fills"), 0) << r.Describe();
  EXPECT_EQ(r.Int("pasted symbols"), 0) << r.Describe();
  EXPECT_NEAR(r.Real("pasted fill width"), r.Real("wall thick"), 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("pasted fill height"), r.Real("wall height"), 1e-6) << r.Describe();
}

// A door cut across by the marker, its jamb beyond the cut seen upright. The wall shows no edges of
// an ordinary opening's hole (the door's own body outlines it): the door's lines in the section are
// its body's, the jamb its height below the head. With a reveal the wall shows the hole's edges on the
// plain face, and those edges carry the door's id (the section asks for the openings, and the
// opening ranges are read from the plan while the section's drawing is made), so the door has more
// lines of its own, upright ones among them; the wall keeps its own. No line of either has no length.
TEST_F(SectionWindowProgram, TheEdgesOfADoorsHoleCarryTheDoorsIdInTheSection) {
  std::map<bool, e2e::RunResult> runs;
  for (const bool reveal : {false, true}) {
    gDoorReveal = reveal;
    runs.emplace(reveal, Run(DoorSectionScene, WithJambDoorLibrary()));
    const e2e::RunResult& r = runs.at(reveal);
    SCOPED_TRACE(reveal ? "with a reveal" : "plain door");
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_FALSE(r.Has("outer dialog never back")) << r.Describe();
    ASSERT_EQ(r.Int("doors"), 1) << r.Describe();
    ASSERT_EQ(r.Int("door front kind"), kSectionWin) << r.Describe();
    EXPECT_GE(r.Int("door symbols"), 1) << "the door's lines stand in a symbol of the door\n" << r.Describe();
    ASSERT_EQ(r.Int("frozen front kind"), kSectionWin) << r.Describe();
    EXPECT_GT(r.Int("door lines"), 0) << r.Describe();
    EXPECT_GT(r.Int("frozen wall lines"), 0) << r.Describe();
    EXPECT_NEAR(r.Real("tallest door line"), 2.1 - 0.06, 1e-6) << "the jamb below the head\n" << r.Describe();
    EXPECT_EQ(r.Int("null lines"), 0) << r.Describe();
  }
  gDoorReveal = false;
  const e2e::RunResult& plain = runs.at(false);
  const e2e::RunResult& reveal = runs.at(true);
  EXPECT_GT(reveal.Int("door lines"), plain.Int("door lines")) << "the hole's edges are the door's\n"
                                                               << plain.Describe() << reveal.Describe();
  EXPECT_GT(reveal.Int("upright door lines"), plain.Int("upright door lines")) << "the hole's side edges\n"
                                                                             << plain.Describe() << reveal.Describe();
  EXPECT_EQ(plain.Int("door lines on the plain face"), 0) << plain.Describe();
  EXPECT_EQ(reveal.Int("door lines on the plain face"), 1) << "the hole's side edge on the face\n" << reveal.Describe();
}

}  // namespace

}  // namespace section_window_program_test
