// DXF drawings through the real program and the DXF add-on it finds in its add-on folder: four lines
// drawn with the line tool's rectangle and a wall, File > Save As with the DXF kind chosen in the Save
// dialog's type list; ezdxf reads the file without audit errors and finds the four lines where they
// were drawn and the wall as a block inserted once.
// File > Open of a DXF file that ezdxf wrote puts its three lines into a new plan, drawn on the
// screen; a damaged DXF file is refused with the add-on's message and the plan stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "addons/elem_cut_services.h"
#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "base/layer_checks.h"
#include "base/user_break.h"
#include "base/file_layer.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dialogs/files/folder_dialogs.h"
#include "geom/elem_record_fields.h"
#include "output/font_registry.h"
#include "platform/emulation/paths.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/folder_browser.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "support/test_library.h"
#include "support/test_old_library.h"
#include "windows/quick_views_palette.h"
#include "windows/view_lists.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace dxf_exchange_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kOpenItem = 2, kSaveAsItem = 7;
constexpr int16_t kDxfKind = 60;
constexpr int16_t kLineTool = 21;
constexpr int16_t kLineMethodRef = 1135;
constexpr int16_t kRectangleMethod = 3;
constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kSingleWall = 1;
constexpr int16_t kTextAlert = 697;
constexpr int16_t kExportOptionsDlg = 424, kImportOptionsDlg = 425;

std::string TypeRow(int16_t kind) {
  char name[32] = "";
  GetFileKindInfo(kind, name, nullptr, nullptr, nullptr, nullptr);
  char filter[512] = "";
  if (!AddFilterEntry(&kind, 1, name, filter, sizeof filter)) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

void SaveAsDxf();

// How dialog 424 is answered (confirmed as it comes unless a test sets other steps before its run)
// and the name the drawing is saved under; the run's process starts from the test's values.
std::vector<tb::ModalStep> gOptionSteps = {tb::ClickItem(1)};
std::string gSaveName = "rooms";

// Four lines of the line tool's rectangle and a wall, then File > Save As with the DXF kind.
void DrawRectangleAndSave() {
  if (!e2e::ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kLineMethodRef, kRectangleMethod)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({1.0, 1.0}) || !e2e::ClickPlan({4.0, 3.0})) return e2e::QuitByMenu();
      Then([] {
        Finding("lines drawn", e2e::CountLiveElems(kLineType));
        if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kWallMethodRef, kSingleWall)) return e2e::QuitByMenu();
          Then([] {
            if (!e2e::ClickPlan({0.0, 0.0}) || !e2e::ClickPlan({5.0, 0.0})) return e2e::QuitByMenu();
            e2e::Pause(tb::GetDblTime() + 1);
            Then(SaveAsDxf);
          });
        });
      });
    });
  });
}

void SaveAsDxf() {
  Finding("walls drawn", e2e::CountLiveElems(kWallType));
  const std::string row = TypeRow(kDxfKind);
  Finding("row", row);
  tb::AnswerModal(175, {tb::PickComboRow(w32::kCtlTypeList, row), tb::TypeIntoItem(2003, gSaveName), tb::ClickItem(1)});
  // The save's options come up once the file is chosen.
  tb::AnswerModal(kExportOptionsDlg, gOptionSteps);
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterModal(175, 0, [] {
    e2e::AfterDialogs([] {
      const char* folder = GetKindFolderPath(kDxfKind);
      std::string host;
      if (folder != nullptr && emu::WinPathToHost((std::string(folder) + gSaveName + ".dxf").c_str(), &host)) {
        Finding("saved", host);
      }
      e2e::QuitByMenu();
    });
  });
}

// A wall with a door in it and an object beside it (the test library's parts), then the save.
constexpr int16_t kDoorTool = 6, kObjectTool = 7;

void DoorAndObjectThenSave() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
    Then([] {
      tb::Point at{};
      if (e2e::PlanPoint({2.0, 3.0}, &at)) e2e::MoveTo(at);
      e2e::Pause(2);
      if (!e2e::ClickPlan({2.0, 3.0})) Finding("point off", "object");
      Then([] {
        if (LoopState().nesting > 1 && !e2e::ClickPlan({3.0, 3.0})) Finding("point off", "object angle");
        Then([] {
          Finding("doors", e2e::CountLiveElems(kDoorType));
          Finding("objects", e2e::CountLiveElems(kSymbType));
          e2e::Pause(tb::GetDblTime() + 1);
          Then(SaveAsDxf);
        });
      });
    });
  });
}

// Four walls round a 5 x 4 m floor and the room tool's click inside them, then the save.
constexpr int16_t kRoomTool = 19, kRoomMethodRef = 1151;

void WallsAndRoomThenSave() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}, Coord{0, 0}, Coord{0, 0}}) {
        if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        if (!e2e::ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([] {
            e2e::ClickPlan(Coord{2.5, 2});
            e2e::AfterUpdates([] {
              Finding("rooms", e2e::CountLiveElems(kRoomType));
              Finding("walls", e2e::CountLiveElems(kWallType));
              // Where a stamp of the plain stamp library draws its stored lines: from the room's
              // point (2.5, 2) 2 m along x, then 1 m up.
              Finding("stamp ink along", e2e::InkIn({3.0, 1.95}, {4.0, 2.05}));
              Finding("stamp ink up", e2e::InkIn({4.45, 2.3}, {4.55, 2.7}));
              e2e::Pause(tb::GetDblTime() + 1);
              Then(SaveAsDxf);
            });
          });
        });
      });
    });
  });
}

// A wall from (0, 0) to (5, 0) and a free label beside it, then the save.
constexpr int16_t kLabelTool = 18, kLabelTextDlg = 1254;

void WallAndLabelThenSave() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, kSingleWall)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({0.0, 0.0}) || !e2e::ClickPlan({5.0, 0.0})) return e2e::QuitByMenu();
      Then([] {
        tb::AnswerModal(kLabelTextDlg, {tb::TypeIntoItem(3, "Free B"), tb::ClickItem(1)});
        if (!e2e::ClickTool(kLabelTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickPlan({1.0, 3.0}) || !e2e::ClickPlan({2.0, 4.0}) || !e2e::ClickPlan({4.0, 4.0})) {
            return e2e::QuitByMenu();
          }
          e2e::AfterModal(kLabelTextDlg, 0, [] {
            Finding("labels", e2e::CountLiveElems(kLabelType));
            e2e::Pause(tb::GetDblTime() + 1);
            Then(SaveAsDxf);
          });
        });
      });
    });
  });
}

// A wall from (0, 0) to (5, 0), selected with the arrow tool and labelled by Edit > Polygon Editing >
// Label Selection (a label the wall owns), then the save.
constexpr int16_t kArrowTool = 1, kEditMenu = 130, kPolygonEditingItem = 16, kPolygonEditingMenu = 146;
constexpr int16_t kLabelSelectionItem = 3;

void WallLabelledThenSave() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, kSingleWall)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({0.0, 0.0}) || !e2e::ClickPlan({5.0, 0.0})) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickPlan({9.0, 5.0})) return e2e::QuitByMenu();
          Then([] {
            if (!e2e::ClickPlan({2.5, 0.0})) return e2e::QuitByMenu();
            e2e::Pause(tb::GetDblTime() + 1);
            Then([] {
              if (!e2e::ScriptSubmenuChoice(kEditMenu, kPolygonEditingItem, kPolygonEditingMenu, kLabelSelectionItem)) {
                Finding("no label item", "");
              }
              Then([] {
                Finding("labels", e2e::CountLiveElems(kLabelType));
                const int32_t label = e2e::FirstLiveElem(kLabelType);
                if (label > 0) {
                  Label l;
                  std::memcpy(&l, GetElemRec(kLabelType, label), sizeof l);
                  Finding("label owner kind", l.ownerKind);
                }
                e2e::Pause(tb::GetDblTime() + 1);
                Then(SaveAsDxf);
              });
            });
          });
        });
      });
    });
  });
}

// Four lines drawn, then the view shown stored as "Kitchen" from the stored views palette's pop-up
// (Options > Palettes > Stored Views), then the save.
constexpr int16_t kOptionsMenu = 131, kPalettesItem = 16, kPaletteMenu = 135, kQuickViewsItem = 7;
constexpr int16_t kViewNameDlg = 817;

void StoreViewFromPalette() {
  const tb::Rect bar = QuickViewsTopBar();
  const tb::Point press = e2e::GlobalOf(FindWin(14), tb::Point{static_cast<int16_t>((bar.top + bar.bottom) / 2),
                                                                static_cast<int16_t>(bar.left + 20)});
  auto hold = [] {
    for (int i = 0; i < 12; ++i) tb::ScriptWait(1);
  };
  // The pop-up's first item, "Store the current view", under the press.
  tb::ScriptMouseMove(press);
  tb::ScriptMouseDown();
  hold();
  tb::ScriptMouseMove(tb::Point{static_cast<int16_t>(press.v + tb::kMenuItemHeight / 2), static_cast<int16_t>(press.h + 30)});
  hold();
  tb::ScriptMouseUp();
  e2e::Pause(120);
}

void LinesAndStoredViewThenSave() {
  if (!e2e::ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kLineMethodRef, kRectangleMethod)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({1.0, 1.0}) || !e2e::ClickPlan({4.0, 3.0})) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kQuickViewsItem)) Finding("no palette item", "");
        Then([] {
          if (FindWin(14) == nullptr) return e2e::QuitByMenu();
          tb::AnswerModal(kViewNameDlg, {tb::TypeIntoItem(4, "Kitchen"), tb::ClickItem(1)});
          StoreViewFromPalette();
          e2e::AfterModal(kViewNameDlg, 0, [] {
            Box box{};
            char name[256] = "";
            if (CurViewCount() > kFixedViews && GetViewEntry(CurViewCount() - 1, &box, name, sizeof name)) {
              Finding("view name", name);
              char text[128];
              std::snprintf(text, sizeof text, "%.6f %.6f %.6f %.6f", (box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2,
                            box.xMax - box.xMin, box.yMax - box.yMin);
              Finding("view box", text);
            }
            e2e::Pause(tb::GetDblTime() + 1);
            Then(SaveAsDxf);
          });
        });
      });
    });
  });
}

// The plan a user draws first, each element with its tool: a wall with a door, two more walls, a
// line, a text of three lines, a linear dimension, a fill and an object; then the save.
constexpr int16_t kDimTool = 12, kFillTool = 20, kTextTool = 17;
constexpr uint8_t kKeypadEnter = 3, kReturnKey = 13, kEscapeKey = 27;

void WholePlanObject();

void WholePlanThenSave() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({0.0, 4.0}) || !e2e::ClickPlan({5.0, 4.0})) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickPlan({6.0, 0.0}) || !e2e::ClickPlan({6.0, 4.0})) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickTool(kLineTool)) return e2e::QuitByMenu();
          Then([] {
            if (!e2e::ClickInfoBoxChoice(kLineMethodRef, 1)) return e2e::QuitByMenu();
            Then([] {
              if (!e2e::ClickPlan({1.0, 5.5}) || !e2e::ClickPlan({4.0, 5.5})) return e2e::QuitByMenu();
              Then([] {
                if (!e2e::ClickTool(kTextTool)) return e2e::QuitByMenu();
                Then([] {
                  if (!e2e::ClickPlan({7.0, 5.5})) return e2e::QuitByMenu();
                  Then([] {
                    e2e::TypeText("One");
                    e2e::PressKey(kReturnKey);
                    e2e::TypeText("Two");
                    e2e::PressKey(kReturnKey);
                    e2e::TypeText("Three");
                    e2e::PressKey(kKeypadEnter);
                    e2e::AfterUpdates([] {
                      if (!e2e::ClickTool(kDimTool)) return e2e::QuitByMenu();
                      Then([] {
                        if (!e2e::ClickPlan({0.0, -1.0}) || !e2e::DoubleClickPlan({5.0, -1.0}) ||
                            !e2e::ClickPlan({2.5, -1.8})) {
                          return e2e::QuitByMenu();
                        }
                        Then([] {
                          e2e::PressKey(kEscapeKey);
                          if (!e2e::ClickTool(kFillTool)) return e2e::QuitByMenu();
                          Then([] {
                            for (Coord c : {Coord{7, 0}, Coord{9, 0}, Coord{9, 2}, Coord{7, 2}, Coord{7, 0}}) {
                              if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
                            }
                            Then([] {
                              if (LoopState().nesting > 1 && !e2e::ClickPlan({7.5, 0.5})) return e2e::QuitByMenu();
                              Then(WholePlanObject);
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
        });
      });
    });
  });
}

void WholePlanObject() {
  if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan({2.0, 3.0})) return e2e::QuitByMenu();
    Then([] {
      if (LoopState().nesting > 1 && !e2e::ClickPlan({3.0, 3.0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        const int32_t wall = e2e::FirstLiveElem(kWallType);
        char layer[64] = "";
        if (wall > 0 && GetLayerNameOrEmpty(GetElemRec(kWallType, wall)->layer, layer) == 0) Finding("wall layer", layer);
        Finding("doors", e2e::CountLiveElems(kDoorType));
        Finding("lines", e2e::CountLiveElems(kLineType));
        Finding("texts", e2e::CountLiveElems(kWordType));
        const int32_t word = e2e::FirstLiveElem(kWordType);
        char font[256] = "";
        const int16_t fontId = word > 0 ? reinterpret_cast<const Word*>(GetElemRec(kWordType, word))->font : 0;
        Finding("text font id", fontId);
        if (word > 0 && FindFontNameById(fontId < 0, fontId, font)) {
          // A vector font is written as the file's own stroke font, an outline font by its file.
          Finding("text font file", fontId < 0 ? std::string("txt") : std::string(font) + ".ttf");
        }
        Finding("dimensions", e2e::CountLiveElems(kDimType));
        Finding("fills", e2e::CountLiveElems(kHatchType));
        Finding("objects", e2e::CountLiveElems(kSymbType));
        e2e::Pause(tb::GetDblTime() + 1);
        Then(SaveAsDxf);
      });
    });
  });
}

// The lines' ends as the plan holds them, sorted: "x1 y1 x2 y2;" each.
void NoteLines(const std::string& key) {
  std::vector<std::string> ends;
  const int32_t count = GetElemCount(kLineType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    Line l;
    std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
    if (l.head.state <= 0) continue;
    char t[96];
    std::snprintf(t, sizeof t, "%.3f %.3f %.3f %.3f;", l.beg.x + 0.0, l.beg.y + 0.0, l.end.x + 0.0, l.end.y + 0.0);
    ends.emplace_back(t);
  }
  std::sort(ends.begin(), ends.end());
  std::string text;
  for (const std::string& e : ends) text += e;
  Finding(key + " count", static_cast<int64_t>(ends.size()));
  Finding(key, text);
}

void OpenDxf(const char* name, std::function<void()> next) {
  tb::AnswerModal(kImportOptionsDlg, {tb::ClickItem(1)});
  tb::AnswerModal(172, {tb::PickComboRow(w32::kCtlTypeList, TypeRow(kDxfKind)), tb::TypeIntoItem(w32::kCtlNameField, name),
                        tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  e2e::AfterModal(172, 0, std::move(next));
}

void OpenGoodThenDamaged() {
  OpenDxf("three_lines.dxf", [] {
    e2e::AfterUpdates([] {
      NoteLines("opened");
      // The three lines run along y 1 and y 4 from x 1 to 6 and up x 6: ink on them, none inside.
      Finding("ink on the bottom line", e2e::InkIn({2.0, 0.9}, {5.0, 1.1}));
      Finding("ink on the right line", e2e::InkIn({5.9, 2.0}, {6.1, 3.0}));
      Finding("ink inside", e2e::InkIn({2.0, 2.0}, {5.0, 3.0}));
      e2e::DumpScreen();
      // The add-on's report of the damaged file comes up in a stop alert.
      e2e::WhenModalInFront(kTextAlert, [] {
        Finding("alert shown", 1);
        e2e::ClickModalItem(1);
      });
      OpenDxf("damaged.dxf", [] {
        e2e::AfterDialogs([] {
          e2e::AfterUpdates([] {
            NoteLines("after damaged");
            Finding("ink after damaged", e2e::InkIn({2.0, 0.9}, {5.0, 1.1}));
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

// The saved drawing opened again with its blocks drawn as elements: the lines, arcs, circles and texts
// of the new plan.
void OpenRoundTrip() {
  tb::AnswerModal(kImportOptionsDlg, {tb::ClickItem(10), tb::ClickItem(1)});
  tb::AnswerModal(172, {tb::PickComboRow(w32::kCtlTypeList, TypeRow(kDxfKind)),
                        tb::TypeIntoItem(w32::kCtlNameField, "roundtrip.dxf"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  e2e::AfterModal(172, 0, [] {
    e2e::AfterDialogs([] {
      e2e::AfterUpdates([] {
        Finding("read LINE", e2e::CountLiveElems(kLineType));
        Finding("read ARC", e2e::CountLiveElems(kArcType));
        Finding("read CIRCLE", e2e::CountLiveElems(kCircType));
        Finding("read TEXT", e2e::CountLiveElems(kWordType));
        e2e::QuitByMenu();
      });
    });
  });
}

// A drawing with two inserts of an external reference opened, then saved as DXF again.
void OpenReferencesThenSave() {
  OpenDxf("xrefs.dxf", [] {
    e2e::AfterUpdates([] {
      Finding("groups", e2e::CountLiveElems(kGroupType));
      Finding("hotspots", e2e::CountLiveElems(kHotType));
      Finding("lines", e2e::CountLiveElems(kLineType));
      e2e::Pause(tb::GetDblTime() + 1);
      Then(SaveAsDxf);
    });
  });
}

std::string Check(const std::string& path) {
  const char* data = std::getenv("MX_TEST_DATA");
  const std::string cmd = "/usr/bin/python3 '" + std::string(data != nullptr ? data : "") + "/dxf/dxf_check.py' '" +
                          path + "' 2>&1";
  std::string text;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "no python";
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
  pclose(p);
  return text;
}

bool Shown(const e2e::RunResult& r, const std::string& part) {
  for (const std::string& m : r.All("modal")) {
    if (m.find(part) != std::string::npos) return true;
  }
  return false;
}

// ---- Two objects of a part whose 2D symbol is stored ----

// The old library's "Old Symbol" (no 2D script) placed at (3, 2) and at (10, 2), then the save. Its
// symbol's line runs from (1, 2) to (3, 4) in the part's coordinates.
void PlaceOldSymbolAt(Coord at, std::function<void()> next) {
  if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([at, next] {
    tb::Point pt{};
    if (!e2e::PlanPoint(at, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!e2e::ClickPlan(at)) return e2e::QuitByMenu();
    Then([at, next] {
      if (LoopState().nesting > 1 && !e2e::ClickPlan({at.x + 1.0, at.y})) return e2e::QuitByMenu();
      Then(next);
    });
  });
}

void TwoOldSymbolsThenSave() {
  PlaceOldSymbolAt({3.0, 2.0}, [] {
    PlaceOldSymbolAt({10.0, 2.0}, [] {
      Finding("objects", e2e::CountLiveElems(kSymbType));
      const int32_t first = e2e::FirstLiveElem(kSymbType);
      if (first > 0) Finding("own pen", elemfields::Read<uint8_t>(GetElemRec(kSymbType, first), elemfields::kSymbPenUse));
      for (int32_t i = 1; i <= GetElemCount(kSymbType, nullptr, false); ++i) {
        const auto* s = reinterpret_cast<const Symb*>(GetElemRec(kSymbType, i));
        if (s->head.state <= 0) continue;
        char at[64];
        std::snprintf(at, sizeof at, "%.3f %.3f %.3f", s->pos.x + 0.0, s->pos.y + 0.0, s->angle + 0.0);
        Finding("object at", at);
      }
      e2e::Pause(tb::GetDblTime() + 1);
      Then(SaveAsDxf);
    });
  });
}

// A wall from (0, 0) to (5, 0) with a door of the plain door library at its middle, then the save.
// The plan draws the door's stored symbol from its origin at the opening's middle, scaled to the
// opening: its side line runs down across x = 3.31 from the wall's face; the ink there and beside it
// is noted.
void PlainDoorThenSave() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    Finding("doors", e2e::CountLiveElems(kDoorType));
    e2e::AfterUpdates([] {
      Finding("side ink", e2e::InkIn(Coord{3.27, -1.25}, Coord{3.35, -1.15}));
      Finding("ink beside", e2e::InkIn(Coord{3.6, -1.25}, Coord{3.7, -1.15}));
      e2e::Pause(tb::GetDblTime() + 1);
      Then(SaveAsDxf);
    });
  });
}

// ---- A window whose wall is on a hidden layer ----

constexpr int16_t kWindowTool = 5;
constexpr int16_t kLayersItem = 8, kLayersDlg = 1991, kLayerNameDlg = 1992;
constexpr int16_t kNewLayerItem = 3, kHideLayerItem = 7, kLayerNameItem = 4;
constexpr int16_t kPenLayerItem = 21, kPenLayerDlg = 2003, kPenLayerListItem = 5;
// Sorted first among the layers by name.
const char* const kHiddenLayer = "aa hidden walls";

// The row of the layer in the layer lists of the dialogs (every layer, by name); -1 when missing.
int16_t LayerListRow(int16_t layer) {
  int16_t count = 0;
  tb::Handle inds = nullptr;
  if (CollectAttrInds(kAttrLayer, 1, nullptr, &count, &inds) != 0 || inds == nullptr) return -1;
  int16_t row = -1;
  for (int16_t k = 0; k < count; ++k) {
    if (reinterpret_cast<const int16_t*>(*inds)[k] == layer) row = k;
  }
  tb::DisposeHandle(inds);
  return row;
}

// The wall and its window placed; a new layer made and hidden in Options > Layers; the wall alone
// selected with the arrow and put on that layer by Options > Pen & Layer (its row of the layer list
// clicked); then the save.
void WindowInAWallOnAHiddenLayerThenSave() {
  e2e::PlaceOpeningInWall(kWindowTool, [] {
    tb::AnswerModal(kLayersDlg, {tb::PauseModal(static_cast<int16_t>(tb::GetDblTime() + 2)),
                                 tb::ClickItem(kNewLayerItem), tb::ClickItem(kHideLayerItem), tb::PressModalKey(3)});
    tb::AnswerModal(kLayerNameDlg, {tb::TypeIntoItem(kLayerNameItem, kHiddenLayer), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kLayersItem)) {
      Finding("no layers item", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterModal(kLayersDlg, 0, [] {
      if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickPlan({0.8, 0.0})) return e2e::QuitByMenu();
        Then([] {
          Finding("selected", SelListCount());
          int16_t hidden = 0;
          FindAttrByName(kAttrLayer, kHiddenLayer, &hidden);
          const int16_t row = LayerListRow(hidden);
          Finding("hidden layer row", row);
          // Rows are 16 pixels high; the list shows its first rows.
          tb::AnswerModal(kPenLayerDlg, {tb::ClickItemAt(kPenLayerListItem, 20, static_cast<int16_t>(row * 16 + 8)),
                                         tb::PauseModal(static_cast<int16_t>(tb::GetDblTime() + 1)), tb::ClickItem(1)});
          if (!e2e::ScriptMenuChoice(kOptionsMenu, kPenLayerItem)) {
            Finding("no pen and layer item", "");
            return e2e::QuitByMenu();
          }
          e2e::AfterModal(kPenLayerDlg, 0, [] {
            int16_t hidden = 0;
            Finding("hidden layer", FindAttrByName(kAttrLayer, kHiddenLayer, &hidden) == 0 ? hidden : 0);
            const int32_t wall = e2e::FirstLiveElem(kWallType), window = e2e::FirstLiveElem(kWindType);
            const ElemHead* w = wall > 0 ? GetElemRec(kWallType, wall) : nullptr;
            const ElemHead* o = window > 0 ? GetElemRec(kWindType, window) : nullptr;
            Finding("wall layer", w != nullptr ? w->layer : -1);
            Finding("window layer", o != nullptr ? o->layer : -1);
            Finding("window layer hidden", o != nullptr ? (GetLayerFlags(o->layer) & kLayerHidden) : -1);
            Finding("hidden layer hidden", hidden > 0 ? (GetLayerFlags(hidden) & kLayerHidden) : -1);
            SaveAsDxf();
          });
        });
      });
    });
  });
}

// ---- A drawing's block opened as a part and saved as DXF again ----

// The block SHELF of two lines (no texts, so the part made of it keeps a stored symbol) inserted at
// (2, 2) and at (5, 2).
const char* const kShelvesDrawing =
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nBLOCKS\n"
    "  0\nBLOCK\n  8\n0\n  2\nSHELF\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\nSHELF\n"
    "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n"
    "  0\nLINE\n  8\n0\n 10\n1.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.5\n 31\n0.0\n"
    "  0\nENDBLK\n  8\n0\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nINSERT\n  8\n0\n  2\nSHELF\n 10\n2.0\n 20\n2.0\n 30\n0.0\n"
    "  0\nINSERT\n  8\n0\n  2\nSHELF\n 10\n5.0\n 20\n2.0\n 30\n0.0\n"
    "  0\nENDSEC\n  0\nEOF\n";

// File > Open of the drawing, its blocks made parts in a new library folder of the HOME, then the
// new plan saved as DXF.
void OpenShelvesThenSave() {
  tb::AnswerModal(kImportOptionsDlg, {tb::ClickItem(1)});
  tb::AnswerModal(172, {tb::PickComboRow(w32::kCtlTypeList, TypeRow(kDxfKind)),
                        tb::TypeIntoItem(w32::kCtlNameField, "shelves.dxf"), tb::ClickItem(1)});
  std::string home = emu::HostPathToWin(e2e::HomeFile(""));
  if (!home.empty() && home.back() == '\\') home.pop_back();
  tb::AnswerModal(kLibFolderPanel, {tb::TypeIntoItem(w32::kBrowseAddress, home),
                                    tb::TypeIntoItem(kFolderNameField, "Imported"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  e2e::AfterModal(172, 0, [] {
    e2e::AfterDialogs([] {
      e2e::AfterUpdates([] {
        Finding("objects", e2e::CountLiveElems(kSymbType));
        const int32_t first = e2e::FirstLiveElem(kSymbType);
        if (first > 0) Finding("own pen", elemfields::Read<uint8_t>(GetElemRec(kSymbType, first), elemfields::kSymbPenUse));
        e2e::Pause(tb::GetDblTime() + 1);
        Then(SaveAsDxf);
      });
    });
  });
}

// ---- A section window saved as DXF ----

constexpr int16_t kSectionTool = 25, kSectionWin = 22;

const WinMenuEntry* SectionEntry() {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e != nullptr && e->kind == kSectionWin && e->ref != 0 && e->item > 0) return e;
  }
  return nullptr;
}

// The section's entry chosen: in the Window menu itself or in the submenu one of its items carries.
bool ChooseSectionEntry() {
  const WinMenuEntry* e = SectionEntry();
  if (e == nullptr) return false;
  if (e->menuId == kWindowMenuId) return e2e::ScriptMenuChoice(kWindowMenuId, e->item);
  constexpr int16_t kHierCmd = 0x1B;
  tb::MenuHandle menu = tb::GetMenuHandle(kWindowMenuId);
  for (int16_t item = 1; menu != nullptr && item <= tb::CountMItems(menu); ++item) {
    int16_t cmd = 0, mark = 0;
    tb::GetItemCmd(menu, item, &cmd);
    tb::GetItemMark(menu, item, &mark);
    if (cmd == kHierCmd && mark == e->menuId) return e2e::ScriptSubmenuChoice(kWindowMenuId, item, e->menuId, e->item);
  }
  return false;
}

// What the section window in front holds: its symbols (the plan's walls seen in the section) with
// the extent of their images, then the save.
void NoteSectionThenSave() {
  tb::WindowPtr w = CurWin();
  Finding("front kind", w != nullptr ? GetWinKind(w) : 0);
  if (w == nullptr || GetWinKind(w) != kSectionWin) return e2e::QuitByMenu();
  Finding("symbols", e2e::CountLiveElems(kVirtSyType));
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetElemRec(kVirtSyType, i));
    if (v == nullptr || v->head.state <= 0) continue;
    char t[96];
    std::snprintf(t, sizeof t, "EXTSYM_%d %.6f %.6f", static_cast<int>(v->symbImage), v->pos.x + 0.0, v->pos.y + 0.0);
    Finding("symbol", t);
  }
  // The wall seen beyond the cut: its top edge at 2.7 m from x 0 to 5 drawn, none below it.
  Finding("ink on the top edge", e2e::InkIn({1.0, 2.65}, {4.0, 2.75}));
  Finding("ink below the top edge", e2e::InkIn({1.5, 1.5}, {3.5, 2.0}));
  e2e::Pause(tb::GetDblTime() + 1);
  Then(SaveAsDxf);
}

// The entry chosen; a rebuild's report window may come to the front afterwards, so the entry is
// chosen again (a few times at most) until the section window is in front.
void SectionInFront(int tries) {
  if (!ChooseSectionEntry()) {
    Finding("no section item", "");
    return e2e::QuitByMenu();
  }
  Then([tries] {
    e2e::AfterUpdates([tries] {
      if (tries > 0 && (CurWin() == nullptr || GetWinKind(CurWin()) != kSectionWin)) return SectionInFront(tries - 1);
      NoteSectionThenSave();
    });
  });
}

// A section marker across the walls, the view shown stored as "Kitchen" from the stored views
// palette, the section's window brought to the front, then the save.
void WallsSectionThenSave() {
  placed_door_steps::DrawWallsAndASlab([] {
    Finding("walls", e2e::CountLiveElems(kWallType));
    if (!e2e::ClickTool(kSectionTool)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{-1, 2}, Coord{5, 2}, Coord{5, 5}, Coord{5, 5}, Coord{2, 4}}) {
        if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        Finding("markers", e2e::CountLiveElems(kCutPlaneType));
        if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kQuickViewsItem)) {
          Finding("no palette item", "");
        }
        Then([] {
          if (FindWin(14) == nullptr) return e2e::QuitByMenu();
          tb::AnswerModal(kViewNameDlg, {tb::TypeIntoItem(4, "Kitchen"), tb::ClickItem(1)});
          StoreViewFromPalette();
          e2e::AfterModal(kViewNameDlg, 0, [] {
            Finding("plan views", CurViewCount());
            SectionInFront(2);
          });
        });
      });
    });
  });
}

// ---- A user break during a long reading ----

// A drawing of many short lines, one under the other, as a DXF text file of R12's entities section.
constexpr int kLongLines = 20000;
void WriteLongDxf(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "  0\nSECTION\n  2\nENTITIES\n";
  for (int i = 0; i < kLongLines; ++i) {
    const double y = 0.01 * i;
    out << "  0\nLINE\n  8\n0\n 10\n1.0\n 20\n" << y << "\n 30\n0.0\n 11\n3.0\n 21\n" << y << "\n 31\n0.0\n";
  }
  out << "  0\nENDSEC\n  0\nEOF\n";
}

// The break typed once the reading runs: Escape, or the command key held around the period.
bool gBreakByCommandPeriod = false;
// The dialogs before the reading confirmed by the Return key instead of a click on OK.
bool gConfirmByKey = false;

// Runs fn once the program is out of every interruptible operation (back in its main loop).
void WhenOperationsOver(std::function<void()> fn) {
  Then([fn] {
    if (GetInterruptibleNesting() == 0) return fn();
    e2e::Pause(1);
    WhenOperationsOver(fn);
  });
}

// After the break: once the program is back in its main loop, the plan as the user sees it, then the
// line tool's rectangle drawn in it to show that the program goes on taking input.
void AfterTheBreak() {
  WhenOperationsOver([] {
    e2e::AfterDialogs([] {
      e2e::AfterUpdates([] {
        const int32_t read = e2e::CountLiveElems(kLineType);
        Finding("lines read", read);
        // The first lines of the file lie at the bottom of the drawing: the plan shows them, and
        // nothing above the last line read.
        Finding("ink on the first lines", e2e::InkIn({1.2, -0.05}, {2.8, 0.05}));
        const double top = 0.01 * read;
        Finding("ink above the lines read", e2e::InkIn({1.2, top + 0.02}, {2.8, top + 0.06}));
        if (!e2e::ClickTool(kLineTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kLineMethodRef, kRectangleMethod)) return e2e::QuitByMenu();
          Then([] {
            if (!e2e::ClickPlan({1.5, 0.3}) || !e2e::ClickPlan({2.5, 0.6})) return e2e::QuitByMenu();
            Then([] {
              Finding("lines after drawing", e2e::CountLiveElems(kLineType));
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

// The break typed once the reading has put its first lines into the plan: a step of the script that
// the reading's own polls for input take (the rig's Then steps wait until an operation is over, as
// a user's clicks come after what the program showed). Until the reading runs it goes to the end of
// the script again, behind the answers of the dialogs before the reading.
int gPollsBeforeReading = 0;
void TypeBreakWhileReading(void*) {
  if (GetInterruptibleNesting() == 0 || e2e::CountLiveElems(kLineType) < 100) {
    if (++gPollsBeforeReading > 200000) {
      Finding("reading never seen", "");
      return e2e::QuitByMenu();
    }
    return tb::ScriptCall(TypeBreakWhileReading, nullptr);
  }
  Finding("lines when typed", e2e::CountLiveElems(kLineType));
  if (gBreakByCommandPeriod) {
    e2e::CommandKey('.');
  } else {
    e2e::PressKey(kEscapeKey);
  }
  AfterTheBreak();
}

// File > Open of the long drawing, its dialogs confirmed, and the break typed while it is read.
void OpenLongDxfAndBreak() {
  const tb::ModalStep confirm = gConfirmByKey ? tb::PressModalKey(kReturnKey) : tb::ClickItem(1);
  tb::AnswerModal(kImportOptionsDlg, {confirm});
  tb::AnswerModal(172, {tb::PickComboRow(w32::kCtlTypeList, TypeRow(kDxfKind)), tb::TypeIntoItem(w32::kCtlNameField, "long.dxf"),
                        confirm});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  tb::ScriptCall(TypeBreakWhileReading, nullptr);
}

}  // namespace

class DxfExchangeProgram : public e2e::ProgramTest {};

TEST_F(DxfExchangeProgram, DrawnLinesSavedAsDxfAreWhatEzdxfReads) {
  const e2e::RunResult r = Run(DrawRectangleAndSave);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("lines drawn"), 4) << r.Describe();
  ASSERT_EQ(r.Int("walls drawn"), 1) << r.Describe();
  ASSERT_FALSE(r.Get("row").empty()) << "the Save dialog offers the DXF kind\n" << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("version AC1009\n"), std::string::npos) << check;
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  EXPECT_NE(check.find("count LINE 4\n"), std::string::npos) << check;
  // The wall: its block of the primitives its drawer drew, inserted once where they were drawn.
  EXPECT_NE(check.find("count INSERT 1\n"), std::string::npos) << check;
  EXPECT_NE(check.find("insert WALL_1 0.000000 0.000000\n"), std::string::npos) << check;
  const size_t block = check.find("block WALL_1 ");
  ASSERT_NE(block, std::string::npos) << check;
  EXPECT_GE(std::atoi(check.c_str() + block + 13), 4) << "the wall's outline\n" << check;
  // The rectangle's four sides, each in either direction.
  const std::pair<const char*, const char*> sides[] = {
      {"1.000000 1.000000 4.000000 1.000000", "4.000000 1.000000 1.000000 1.000000"},
      {"4.000000 1.000000 4.000000 3.000000", "4.000000 3.000000 4.000000 1.000000"},
      {"4.000000 3.000000 1.000000 3.000000", "1.000000 3.000000 4.000000 3.000000"},
      {"1.000000 3.000000 1.000000 1.000000", "1.000000 1.000000 1.000000 3.000000"},
  };
  for (const auto& s : sides) {
    EXPECT_TRUE(check.find(std::string("line ") + s.first + "\n") != std::string::npos ||
                check.find(std::string("line ") + s.second + "\n") != std::string::npos)
        << s.first << "\n" << check;
  }
  // The plan's line types with their patterns at its scale (1:96 in this set-up): the dashed line's
  // 2.5 mm dash and 1.5 mm gap are 0.24 m and 0.144 m; the dash-dot line keeps its dot as the
  // shortest dash.
  EXPECT_NE(check.find("ltype Dashed Line 2 0.240000 -0.144000\n"), std::string::npos) << check;
  EXPECT_NE(check.find("ltype Dash Dot Line 4 0.336000 -0.120000 0.000100 -0.120000\n"), std::string::npos) << check;
  // The creation date is today's (the Julian day of the clock's now, within a day).
  const size_t at = check.find("created ");
  ASSERT_NE(at, std::string::npos) << check;
  const double created = std::atof(check.c_str() + at + 8);
  const double now = static_cast<double>(std::time(nullptr)) / 86400.0 + 2440587.5;
  EXPECT_NEAR(created, now, 1.0) << check;
  const size_t updatedAt = check.find("updated ");
  ASSERT_NE(updatedAt, std::string::npos) << check;
  EXPECT_NEAR(std::atof(check.c_str() + updatedAt + 8), now, 1.0) << check;
}

// Dialog 424 answered as a user would: millimetres with 1 typed as the drawing unit and one layer per
// element type. The file holds millimetres (the rectangle's corner at 1 m is 1000, the wall's end at
// 5 m is 5000) and the element types' layers, each entity on its type's layer.
TEST_F(DxfExchangeProgram, MillimetresAndALayerPerElementTypeAreWhatTheFileHolds) {
  gOptionSteps = {tb::ClickItem(6), tb::TypeIntoItem(5, "1"), tb::ClickItem(13), tb::ClickItem(1)};
  gSaveName = "rooms_mm";
  const e2e::RunResult r = Run(DrawRectangleAndSave);
  gOptionSteps = {tb::ClickItem(1)};
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  EXPECT_TRUE(check.find("line 1000.000000 1000.000000 4000.000000 1000.000000\n") != std::string::npos ||
              check.find("line 4000.000000 1000.000000 1000.000000 1000.000000\n") != std::string::npos)
      << check;
  const size_t wall = check.find("blockx WALL_1 ");
  ASSERT_NE(wall, std::string::npos) << check;
  double xMin = 0.0, xMax = 0.0;
  ASSERT_EQ(std::sscanf(check.c_str() + wall + 14, "%lf %lf", &xMin, &xMax), 2) << check;
  EXPECT_NEAR(xMin, 0.0, 0.01) << check;
  EXPECT_NEAR(xMax, 5000.0, 0.01) << check;
  for (const char* layer : {"WALLS", "DIMENSIONS", "FILLS", "LINES", "EXTERNALSYMBOLS"}) {
    EXPECT_NE(check.find(std::string("layer ") + layer + "\n"), std::string::npos) << layer << "\n" << check;
  }
  EXPECT_NE(check.find("on WALLS INSERT\n"), std::string::npos) << check;
  size_t lines = 0;
  for (size_t at = check.find("on LINES LINE\n"); at != std::string::npos; at = check.find("on LINES LINE\n", at + 1)) ++lines;
  EXPECT_EQ(lines, 4u) << check;
  EXPECT_EQ(check.find("on 0 LINE\n"), std::string::npos) << check;
}

// The binary option of dialog 424: ezdxf reads a binary DXF with the same entities, blocks and
// layers as the text one of the same plan.
TEST_F(DxfExchangeProgram, BinaryDxfHoldsWhatTheTextOneHolds) {
  std::string facts[2];
  for (int binary = 0; binary < 2; ++binary) {
    gOptionSteps = binary != 0 ? std::vector<tb::ModalStep>{tb::ClickItem(9), tb::ClickItem(1)}
                               : std::vector<tb::ModalStep>{tb::ClickItem(1)};
    gSaveName = binary != 0 ? "rooms_binary" : "rooms_text";
    const e2e::RunResult r = Run(DrawRectangleAndSave);
    gOptionSteps = {tb::ClickItem(1)};
    gSaveName = "rooms";
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_TRUE(r.Has("saved")) << r.Describe();
    std::ifstream in(r.Get("saved"), std::ios::binary);
    std::string head(18, '\0');
    in.read(head.data(), 18);
    EXPECT_EQ(head == "AutoCAD Binary DXF", binary != 0) << head;
    const std::string check = Check(r.Get("saved"));
    EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
    // Everything but the raw creation and update dates, which only the text form shows as written.
    std::string kept;
    for (size_t at = 0; at < check.size();) {
      const size_t end = check.find('\n', at);
      const std::string line = check.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
      if (line.rfind("created ", 0) != 0 && line.rfind("updated ", 0) != 0) kept += line;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    facts[binary] = kept;
  }
  EXPECT_NE(facts[0].find("count LINE 4\n"), std::string::npos) << facts[0];
  EXPECT_EQ(facts[1], facts[0]);
}

// Library-part elements as blocks: the object becomes a block of what its symbol draws, named after
// its part and index and inserted once; the door a block of its own symbol, inserted inside its wall's
// block.
TEST_F(DxfExchangeProgram, AnObjectAndADoorBecomeBlocksOfTheirSymbolsAndTheDoorGoesIntoItsWall) {
  gSaveName = "door_object";
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(DoorAndObjectThenSave, options);
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("doors"), 1) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  EXPECT_NE(check.find("count INSERT 2\n"), std::string::npos) << "the wall and the object\n" << check;
  EXPECT_NE(check.find("insert WALL_1 0.000000 0.000000\n"), std::string::npos) << check;
  EXPECT_NE(check.find("insert Test Table_1 0.000000 0.000000\n"), std::string::npos) << check;
  // The object's block: its symbol where the object stands (placed at x 2, its symbol 1 m wide).
  EXPECT_NE(check.find("blockx Test Table_1 2.000000 3.000000\n"), std::string::npos) << check;
  const size_t table = check.find("block Test Table_1 ");
  ASSERT_NE(table, std::string::npos) << check;
  EXPECT_GT(std::atoi(check.c_str() + table + 19), 0) << check;
  // The door: a block of its own, of its symbol where it stands in the wall, inserted inside the wall's
  // block (not again in the drawing).
  const size_t door = check.find("\nblock Test Door_1 ");
  ASSERT_NE(door, std::string::npos) << check;
  // Library-part blocks carry their part's name as their second name.
  EXPECT_NE(check.find("blockname2 Test Door_1 Test Door\n"), std::string::npos) << check;
  EXPECT_NE(check.find("blockname2 Test Table_1 Test Table\n"), std::string::npos) << check;
  EXPECT_NE(check.find("blockname2 WALL_1 WALL_1\n"), std::string::npos) << "others repeat their name\n" << check;
  EXPECT_GT(std::atoi(check.c_str() + door + 19), 0) << check;
  EXPECT_NE(check.find("blockinsert WALL_1 Test Door_1\n"), std::string::npos) << check;
  EXPECT_EQ(check.find("insert Test Door_1 "), std::string::npos) << check;
  // With the plan's layers the door's insert goes on the add-on's door layer, listed with the plan's.
  EXPECT_NE(check.find("blockinserton WALL_1 Test Door_1 DOORS\n"), std::string::npos) << check;
  EXPECT_NE(check.find("layer DOORS\n"), std::string::npos) << check;
  EXPECT_NE(check.find("layer WINDOWS\n"), std::string::npos) << check;
  const size_t doorx = check.find("blockx Test Door_1 ");
  ASSERT_NE(doorx, std::string::npos) << check;
  double xmin = 0, xmax = 0;
  ASSERT_EQ(std::sscanf(check.c_str() + doorx + 19, "%lf %lf", &xmin, &xmax), 2) << check;
  EXPECT_GE(xmin, 0.0) << "within the wall from x 0 to 5\n" << check;
  EXPECT_LE(xmax, 5.0) << check;
  EXPECT_LT(xmax - xmin, 2.0) << "the door's width, not the wall's\n" << check;
}

// Two objects of a part drawn from its stored 2D symbol share one block of that symbol, named after
// the part ("S_" for objects in the symbol's pens, "P_" in their own pen), in the part's coordinates;
// each object inserts it where it stands, so the symbol's line is found at both places and no block of
// an object's own is made.
TEST_F(DxfExchangeProgram, ObjectsOfAPartWithAStoredSymbolShareOneBlockPlacedByTheirInserts) {
  gSaveName = "shared_part";
  e2e::RunOptions options;
  options.libraryFolders = {TestOld2DLibraryPath()};
  const e2e::RunResult r = Run(TwoOldSymbolsThenSave, options);
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 2) << r.Describe();
  ASSERT_EQ(r.All("object at"), (std::vector<std::string>{"3.000 2.000 0.000", "10.000 2.000 0.000"})) << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  const std::string block = std::string(r.Int("own pen") != 0 ? "P_" : "S_") + "Old Symbol";
  auto count = [&check](const std::string& fact) {
    int n = 0;
    for (size_t at = check.find(fact); at != std::string::npos; at = check.find(fact, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\nblock " + block + " "), 1) << check;
  EXPECT_EQ(count("\nblock P_Old Symbol ") + count("\nblock S_Old Symbol "), 1) << "one block for both\n" << check;
  // Its second name is the part's.
  EXPECT_EQ(count("blockname2 " + block + " Old Symbol\n"), 1) << check;
  EXPECT_EQ(count("Old Symbol_"), 0) << "no block of an object's own\n" << check;
  // The block holds the symbol as the part stores it: its line from x 1 to 3 among the rest.
  const size_t extent = check.find("blockx " + block + " ");
  ASSERT_NE(extent, std::string::npos) << check;
  double xmin = 0, xmax = 0;
  ASSERT_EQ(std::sscanf(check.c_str() + extent + 8 + block.size(), "%lf %lf", &xmin, &xmax), 2) << check;
  EXPECT_LE(xmin, 1.0 + 1e-6) << check;
  EXPECT_GE(xmax, 3.0 - 1e-6) << check;
  EXPECT_LT(xmax, 10.0) << "in the part's coordinates, not the plan's\n" << check;
  // Two inserts of it, each where its object stands, unturned and unscaled.
  EXPECT_EQ(count("count INSERT 2\n"), 1) << check;
  EXPECT_EQ(count("place " + block + " 3.000000 2.000000 0.000000 1.000000 1.000000\n"), 1) << check;
  EXPECT_EQ(count("place " + block + " 10.000000 2.000000 0.000000 1.000000 1.000000\n"), 1) << check;
  // The symbol's line where each insert puts it.
  auto lineAt = [&](double x1, double y1, double x2, double y2) {
    char a[128], b[128];
    std::snprintf(a, sizeof a, "resolvedline %.6f %.6f %.6f %.6f\n", x1, y1, x2, y2);
    std::snprintf(b, sizeof b, "resolvedline %.6f %.6f %.6f %.6f\n", x2, y2, x1, y1);
    return count(a) + count(b);
  };
  EXPECT_EQ(lineAt(4.0, 4.0, 6.0, 6.0), 1) << check;
  EXPECT_EQ(lineAt(11.0, 4.0, 13.0, 6.0), 1) << check;
}

// A door of a part drawn from its stored 2D symbol goes into its wall's block as an insert of the
// part's shared block, which holds the stored symbol in the part's coordinates; the insert places it
// where the plan draws it: the symbol's side line is found where the plan shows its ink. No block of
// the door's own is made.
TEST_F(DxfExchangeProgram, ADoorOfAPartWithAStoredSymbolIsTheSharedBlockInsertedInItsWall) {
  gSaveName = "plain_door";
  e2e::RunOptions options;
  options.libraryFolders = {TestPlainDoorLibraryPath()};
  const e2e::RunResult r = Run(PlainDoorThenSave, options);
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("doors"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  auto count = [&check](const std::string& fact) {
    int n = 0;
    for (size_t at = check.find(fact); at != std::string::npos; at = check.find(fact, at + 1)) ++n;
    return n;
  };
  const int p = count("blockinsert WALL_1 P_Test Plain Door\n"), s = count("blockinsert WALL_1 S_Test Plain Door\n");
  EXPECT_EQ(p + s, 1) << check;
  const std::string block = p == 1 ? "P_Test Plain Door" : "S_Test Plain Door";
  EXPECT_EQ(count("\nblock " + block + " "), 1) << check;
  EXPECT_EQ(count("Test Plain Door_"), 0) << "no block of the door's own\n" << check;
  // The block in the part's coordinates: its line from x 0 to 0.9.
  EXPECT_NE(check.find("blockx " + block + " 0.000000 0.900000\n"), std::string::npos) << check;
  EXPECT_EQ(count("count INSERT 1\n"), 1) << "the wall alone in the drawing\n" << check;
  // Resolved through the wall's insert and the door's, the side line crosses y = -1.2 at x 3.27 to
  // 3.35, where the plan shows it, and nothing of the file lies where the plan shows none.
  ASSERT_GT(r.Int("side ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("ink beside"), 0) << r.Describe();
  int across = 0, beside = 0;
  std::istringstream lines(check);
  for (std::string line; std::getline(lines, line);) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (std::sscanf(line.c_str(), "resolvedline %lf %lf %lf %lf", &x1, &y1, &x2, &y2) != 4) continue;
    if (std::min(y1, y2) > -1.2 || std::max(y1, y2) < -1.2 || std::fabs(y2 - y1) < 1e-9) continue;
    const double x = x1 + (x2 - x1) * (-1.2 - y1) / (y2 - y1);
    if (x > 3.27 && x < 3.35) ++across;
    if (x > 3.6 && x < 3.7) ++beside;
  }
  EXPECT_EQ(across, 1) << check;
  EXPECT_EQ(beside, 0) << check;
}

// A room goes to the file as a block of what its drawer draws (its stamp and its outline), inserted
// once on its layer, beside the four walls' blocks.
TEST_F(DxfExchangeProgram, ARoomBecomesABlockOfItsStampInsertedOnce) {
  gSaveName = "one_room";
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(WallsAndRoomThenSave, options);
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("rooms"), 1) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  EXPECT_NE(check.find("count INSERT 5\n"), std::string::npos) << "four walls and the room\n" << check;
  // The room's block: the one block not of a wall, inserted at the origin, holding what was drawn
  // inside the walls.
  std::string roomBlock;
  for (size_t at = check.find("\nblock "); at != std::string::npos; at = check.find("\nblock ", at + 1)) {
    const std::string line = check.substr(at + 7, check.find('\n', at + 1) - at - 7);
    const std::string name = line.substr(0, line.rfind(' '));
    if (name.rfind("WALL_", 0) != 0) roomBlock = name;
  }
  ASSERT_FALSE(roomBlock.empty()) << check;
  EXPECT_EQ(roomBlock.substr(roomBlock.size() - 2), "_1") << roomBlock;
  EXPECT_NE(check.find("insert " + roomBlock + " 0.000000 0.000000\n"), std::string::npos) << check;
  const size_t block = check.find("block " + roomBlock + " ");
  ASSERT_NE(block, std::string::npos) << check;
  EXPECT_GT(std::atoi(check.c_str() + block + 7 + roomBlock.size()), 0) << check;
  const size_t extent = check.find("blockx " + roomBlock + " ");
  ASSERT_NE(extent, std::string::npos) << "the room's block draws lines\n" << check;
  double xmin = 0, xmax = 0;
  ASSERT_EQ(std::sscanf(check.c_str() + extent + 8 + roomBlock.size(), "%lf %lf", &xmin, &xmax), 2) << check;
  EXPECT_GE(xmin, -0.5) << check;
  EXPECT_LE(xmax, 5.5) << "within the walls\n" << check;
}

// A label goes to the file as a block of its leader and text, inserted once in the drawing; its text
// is written once, inside the block.
TEST_F(DxfExchangeProgram, AFreeLabelIsABlockOfItsLeaderAndTextInsertedOnce) {
  gSaveName = "labels";
  const e2e::RunResult r = Run(WallAndLabelThenSave);
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("labels"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  auto count = [&check](const std::string& fact) {
    int n = 0;
    for (size_t at = check.find(fact); at != std::string::npos; at = check.find(fact, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("blocktext LABEL_1 \"Free B\"\n"), 1) << check;
  EXPECT_EQ(count("\"Free B\"\n"), 1) << "the text nowhere else\n" << check;
  EXPECT_EQ(count("insert LABEL_1 0.000000 0.000000\n"), 1) << check;
  EXPECT_EQ(count("count INSERT 2\n"), 1) << "the wall and the label\n" << check;
  // The block holds the leader too: lines or polylines from the anchor at x 1 to the text.
  const size_t extent = check.find("blockx LABEL_1 ");
  ASSERT_NE(extent, std::string::npos) << check;
  double xmin = 0, xmax = 0;
  ASSERT_EQ(std::sscanf(check.c_str() + extent + 15, "%lf %lf", &xmin, &xmax), 2) << check;
  EXPECT_NEAR(xmin, 1.0, 0.1) << "from the anchor (the leader starts past its marker)\n" << check;
  EXPECT_GE(xmax, 2.0) << check;
}

// A label the wall owns goes to the file as a block of what it draws, inserted inside the wall's block
// (the label goes with its wall), not again in the drawing.
TEST_F(DxfExchangeProgram, AWallsOwnLabelIsInsertedInsideTheWallsBlockOnly) {
  gSaveName = "owned_label";
  const e2e::RunResult r = Run(WallLabelledThenSave);
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("labels"), 1) << r.Describe();
  ASSERT_EQ(r.Int("label owner kind"), kWallType) << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  auto count = [&check](const std::string& fact) {
    int n = 0;
    for (size_t at = check.find(fact); at != std::string::npos; at = check.find(fact, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("blockinsert WALL_1 LABEL_1\n"), 1) << check;
  EXPECT_EQ(count("insert LABEL_1 "), 0) << "not in the drawing itself\n" << check;
  EXPECT_EQ(count("count INSERT 1\n"), 1) << "the wall alone\n" << check;
  // The label's block holds its leader from the wall's middle, where Label Selection anchors it (the
  // leader starts past its marker).
  const size_t extent = check.find("blockx LABEL_1 ");
  ASSERT_NE(extent, std::string::npos) << check;
  double xmin = 0, xmax = 0;
  ASSERT_EQ(std::sscanf(check.c_str() + extent + 15, "%lf %lf", &xmin, &xmax), 2) << check;
  EXPECT_NEAR(xmin, 2.5, 0.15) << check;
  EXPECT_GT(xmax, 3.0) << check;
}

// A view the user stored for the plan goes to the file's view table by its name, with the centre and
// size of its box.
TEST_F(DxfExchangeProgram, AStoredViewIsAViewOfTheFile) {
  gSaveName = "stored_view";
  const e2e::RunResult r = Run(LinesAndStoredViewThenSave);
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("view name"), "Kitchen") << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  EXPECT_NE(check.find("view Kitchen " + r.Get("view box") + "\n"), std::string::npos) << r.Get("view box") << "\n" << check;
  EXPECT_NE(check.find("count LINE 4\n"), std::string::npos) << check;
}

// The whole first plan saved as DXF and read by ezdxf: every element type's blocks and inserts, the
// line where it was drawn, the text's three lines, the walls on the layer they were drawn on.
TEST_F(DxfExchangeProgram, TheFirstPlanOfEveryElementTypeIsWhatEzdxfReads) {
  gSaveName = "whole_plan";
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(WholePlanThenSave, options);
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 3) << r.Describe();
  ASSERT_EQ(r.Int("doors"), 1) << r.Describe();
  ASSERT_EQ(r.Int("lines"), 1) << r.Describe();
  ASSERT_EQ(r.Int("texts"), 1) << r.Describe();
  ASSERT_EQ(r.Int("dimensions"), 1) << r.Describe();
  ASSERT_EQ(r.Int("fills"), 1) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("version AC1009\n"), std::string::npos) << check;
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  // Every element type's block, inserted once where it was drawn.
  EXPECT_NE(check.find("blockinsert WALL_1 Test Door_1\n"), std::string::npos) << "the door in its wall\n" << check;
  for (const char* block : {"WALL_1", "WALL_2", "WALL_3", "DIM_1", "FILL_1", "Test Table_1"}) {
    SCOPED_TRACE(block);
    EXPECT_NE(check.find(std::string("\nblock ") + block + " "), std::string::npos) << check;
    EXPECT_NE(check.find(std::string("insert ") + block + " 0.000000 0.000000\n"), std::string::npos) << check;
  }
  EXPECT_NE(check.find("count INSERT 6\n"), std::string::npos) << check;
  // The three walls on the layer they were drawn on.
  ASSERT_FALSE(r.Get("wall layer").empty()) << r.Describe();
  for (const char* wall : {"WALL_1", "WALL_2", "WALL_3"}) {
    EXPECT_NE(check.find(std::string("inserton ") + wall + " " + r.Get("wall layer") + "\n"), std::string::npos)
        << wall << "\n" << check;
  }
  // The wall with the door holds the door's drawing too: more than the plain wall beside it.
  const size_t withDoor = check.find("\nblock WALL_1 "), plain = check.find("\nblock WALL_2 ");
  ASSERT_NE(withDoor, std::string::npos);
  ASSERT_NE(plain, std::string::npos);
  EXPECT_GT(std::atoi(check.c_str() + withDoor + 14), std::atoi(check.c_str() + plain + 14)) << check;
  // The line where it was drawn (either way round), the text's three lines, the fill where it lies.
  EXPECT_TRUE(check.find("line 1.000000 5.500000 4.000000 5.500000\n") != std::string::npos ||
              check.find("line 4.000000 5.500000 1.000000 5.500000\n") != std::string::npos)
      << check;
  const size_t one = check.find("text \"One\"\n"), two = check.find("text \"Two\"\n"), three = check.find("text \"Three\"\n");
  ASSERT_TRUE(one != std::string::npos && two != std::string::npos && three != std::string::npos) << check;
  EXPECT_TRUE(one < two && two < three) << "in the order they were typed\n" << check;
  EXPECT_NE(check.find("count TEXT 3\n"), std::string::npos) << check;
  // The text's font is a style of the style table, named by every line of the text; the plotter's
  // own font (the text tool's first font) is the file's default style.
  std::string style = "\"Standard\"";
  if (r.Int("text font id") != -1) {
    ASSERT_FALSE(r.Get("text font file").empty()) << r.Describe();
    style.clear();
    std::istringstream lines(check);
    std::string line;
    const std::string tail = "\" \"" + r.Get("text font file") + "\"";
    while (std::getline(lines, line)) {
      if (line.rfind("style \"", 0) != 0 || line.size() < tail.size() + 7) continue;
      if (line.compare(line.size() - tail.size(), tail.size(), tail) != 0) continue;
      const std::string name = line.substr(6, line.size() - tail.size() - 6 + 1);
      if (name != "\"STANDARD\"") style = name;
    }
    ASSERT_FALSE(style.empty()) << r.Get("text font file") << "\n" << check;
  }
  // The other texts' outline font (the dimension's) is a style of its own.
  EXPECT_NE(check.find(".ttf\"\n"), std::string::npos) << check;
  for (const char* line : {"One", "Two", "Three"}) {
    EXPECT_NE(check.find(std::string("textstyle \"") + line + "\" " + style + "\n"), std::string::npos)
        << line << " names " << style << "\n" << check;
  }
  EXPECT_NE(check.find("style \"STANDARD\" \"txt\"\n"), std::string::npos) << "the default style\n" << check;
  EXPECT_NE(check.find("blockx FILL_1 7.000000 9.000000\n"), std::string::npos) << check;
  EXPECT_NE(check.find("blocktext DIM_1 "), std::string::npos) << "the dimension's value\n" << check;
}

// Cancel in dialog 424: no file is written and nothing is told.
TEST_F(DxfExchangeProgram, CancellingTheOptionsWritesNoFile) {
  gOptionSteps = {tb::ClickItem(13), tb::ClickItem(2)};
  gSaveName = "rooms_cancelled";
  const e2e::RunResult r = Run(DrawRectangleAndSave);
  gOptionSteps = {tb::ClickItem(1)};
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  EXPECT_FALSE(std::filesystem::exists(r.Get("saved"))) << r.Describe();
  EXPECT_TRUE(Shown(r, "D 424 item 2")) << "the options were asked\n" << r.Describe();
  EXPECT_FALSE(Shown(r, " 697 item")) << r.Describe();
  EXPECT_FALSE(Shown(r, " 709 item")) << r.Describe();
}

// A template drawing chosen in the save's options. Its blocks stand for the parts the drawing import
// made of a drawing's blocks: an object of such a part (a shelf of an opened drawing, whose template
// block is a circle) is inserted by the template's block, copied into the file with the block it
// inserts, where the object stands; its own block is not made. An object of any other part (the test
// library's table, though the template has a block of its name too) keeps the block of its own
// symbol, and the template's block of that name is not copied. The door still goes into its wall's
// block; the template's layer is a layer of the file, and the file was created on the template's day.
const char* const kTemplateDrawing =
    "  0\nSECTION\n  2\nHEADER\n  9\n$TDCREATE\n 40\n2451545.3\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n"
    "  0\nLAYER\n  2\nFURNITURE\n 70\n0\n 62\n4\n  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nBLOCKS\n"
    "  0\nBLOCK\n  2\nLeg\n 10\n0\n 20\n0\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n0.1\n 21\n0\n  0\nENDBLK\n"
    "  0\nBLOCK\n  2\nTest Table\n 10\n0\n 20\n0\n  0\nCIRCLE\n  8\n0\n 10\n0\n 20\n0\n 40\n0.3\n"
    "  0\nINSERT\n  2\nLeg\n 10\n0\n 20\n0\n  0\nENDBLK\n"
    "  0\nBLOCK\n  2\nSHELF\n 10\n0\n 20\n0\n  0\nCIRCLE\n  8\n0\n 10\n0\n 20\n0\n 40\n0.25\n"
    "  0\nINSERT\n  2\nLeg\n 10\n0\n 20\n0\n  0\nENDBLK\n"
    "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n";

// The Open dialog of the template drawing, asked by item 16 of the save's options.
void ChooseTemplate() {
  tb::AnswerModal(172, {tb::PickComboRow(w32::kCtlTypeList, TypeRow(kDxfKind)),
                        tb::TypeIntoItem(w32::kCtlNameField, "template.dxf"), tb::ClickItem(1)});
}

TEST_F(DxfExchangeProgram, AnObjectOfAPartMadeFromADrawingsBlockIsInsertedByTheTemplatesBlockOfItsName) {
  const e2e::RunResult first = Run([] { e2e::QuitByMenu(); });
  ASSERT_TRUE(first.exited) << first.Describe();
  std::ofstream(first.home + "/template.dxf", std::ios::binary) << kTemplateDrawing;
  std::ofstream(first.home + "/shelves.dxf", std::ios::binary) << kShelvesDrawing;
  // Item 16 chooses the template (the Open dialog of DXF files), which also turns its use on.
  gOptionSteps = {tb::ClickItem(16), tb::ClickItem(1)};

  // The table of the test library, beside a door in a wall.
  e2e::RunOptions tableRun;
  tableRun.home = first.home;
  tableRun.libraryFolders = {TestLibraryPath()};
  gSaveName = "table_template";
  const e2e::RunResult table = Run(
      [] {
        ChooseTemplate();
        DoorAndObjectThenSave();
      },
      tableRun);
  // The shelves of the opened drawing: objects of parts the import made.
  e2e::RunOptions shelvesRun;
  shelvesRun.home = first.home;
  gSaveName = "shelves_template";
  const e2e::RunResult shelves = Run(
      [] {
        OpenShelvesThenSave();
        ChooseTemplate();
      },
      shelvesRun);
  gOptionSteps = {tb::ClickItem(1)};
  gSaveName = "rooms";

  EXPECT_TRUE(shelves.exited && shelves.exitStatus == 0) << shelves.Describe();
  ASSERT_EQ(shelves.Int("objects"), 2) << shelves.Describe();
  ASSERT_TRUE(shelves.Has("saved")) << shelves.Describe();
  const std::string a = Check(shelves.Get("saved"));
  EXPECT_NE(a.find("audit_errors 0\n"), std::string::npos) << a;
  for (const char* line : {"layer FURNITURE", "block SHELF 2", "blockinsert SHELF Leg", "block Leg 1",
                           "place SHELF 2.000000 2.000000 0.000000 1.000000 1.000000",
                           "place SHELF 5.000000 2.000000 0.000000 1.000000 1.000000", "count INSERT 2"}) {
    EXPECT_NE(a.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << a << shelves.Describe();
  }
  EXPECT_EQ(a.find("SHELF_"), std::string::npos) << "no block of the plan's own beside the template's\n" << a;
  EXPECT_EQ(a.find("Test Table"), std::string::npos) << "a template block no object uses is not copied\n" << a;
  // Created on the template's day (its date rounded to the day), updated now.
  const size_t created = a.find("created "), updated = a.find("updated ");
  ASSERT_TRUE(created != std::string::npos && updated != std::string::npos) << a;
  EXPECT_DOUBLE_EQ(std::atof(a.c_str() + created + 8), 2451545.0) << a;
  const double now = static_cast<double>(std::time(nullptr)) / 86400.0 + 2440587.5;
  EXPECT_NEAR(std::atof(a.c_str() + updated + 8), now, 1.0) << a;

  EXPECT_TRUE(table.exited && table.exitStatus == 0) << table.Describe();
  ASSERT_EQ(table.Int("objects"), 1) << table.Describe();
  ASSERT_TRUE(table.Has("saved")) << table.Describe();
  const std::string b = Check(table.Get("saved"));
  EXPECT_NE(b.find("audit_errors 0\n"), std::string::npos) << b;
  for (const char* line : {"layer FURNITURE", "insert Test Table_1 0.000000 0.000000", "blockx Test Table_1 2.000000 3.000000",
                           "count INSERT 2", "blockinsert WALL_1 Test Door_1"}) {
    EXPECT_NE(b.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << b << table.Describe();
  }
  EXPECT_EQ(b.find("block Test Table "), std::string::npos) << "the template's block is not used\n" << b;
  EXPECT_EQ(b.find("block Leg "), std::string::npos) << b;
}

// The plan of every element type saved, then the file opened again with its blocks drawn as elements:
// the new plan holds as many lines, arcs, circles and texts as ezdxf finds in the file with every
// insert resolved (polylines counted by their segments, solids by their edges).
TEST_F(DxfExchangeProgram, ThePlanSavedAndOpenedAgainHasTheFilesLinesArcsAndTexts) {
  gSaveName = "round_trip";
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult saved = Run(WholePlanThenSave, options);
  gSaveName = "rooms";
  ASSERT_TRUE(saved.exited && saved.exitStatus == 0) << saved.Describe();
  ASSERT_TRUE(saved.Has("saved")) << saved.Describe();
  const std::string check = Check(saved.Get("saved"));
  std::filesystem::copy_file(saved.Get("saved"), saved.home + "/roundtrip.dxf");
  e2e::RunOptions again;
  again.home = saved.home;
  again.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(OpenRoundTrip, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  for (const char* kind : {"LINE", "ARC", "CIRCLE", "TEXT"}) {
    const size_t at = check.find(std::string("resolved ") + kind + " ");
    ASSERT_NE(at, std::string::npos) << check;
    const int64_t inFile = std::atoll(check.c_str() + at + 10 + std::strlen(kind));
    EXPECT_EQ(r.Int(std::string("read ") + kind), inFile) << kind << "\n" << check << r.Describe();
  }
  EXPECT_GE(r.Int("read TEXT"), 3) << "the text's three lines at least\n" << r.Describe();
  EXPECT_GT(r.Int("read ARC"), 0) << "the door's swing\n" << r.Describe();
}

// A damaged template drawing chosen in the save's options: the add-on tells what is wrong with it, then
// the program asks whether to save without the template (alert 259). Save writes the drawing as it
// would be without a template; Cancel writes nothing.
TEST_F(DxfExchangeProgram, ADamagedTemplateIsToldAndTheSaveGoesOnWithoutItOrStops) {
  const e2e::RunResult first = Run([] { e2e::QuitByMenu(); });
  ASSERT_TRUE(first.exited) << first.Describe();
  {
    std::ofstream out(first.home + "/broken.dxf", std::ios::binary);
    out << "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nLeg\n 10\nabc\n 20\n0\n  0\nENDBLK\n  0\nENDSEC\n  0\nEOF\n";
  }
  struct Case {
    int16_t answer;
    const char* name;
    bool written;
  };
  for (const Case c : {Case{1, "without_template", true}, Case{2, "stopped", false}}) {
    e2e::RunOptions again;
    again.home = first.home;
    gSaveName = c.name;
    gOptionSteps = {tb::ClickItem(16), tb::ClickItem(1)};
    static int16_t answer;
    answer = c.answer;
    const e2e::RunResult r = Run(
        [] {
          tb::AnswerModal(172, {tb::PickComboRow(w32::kCtlTypeList, TypeRow(kDxfKind)),
                                tb::TypeIntoItem(w32::kCtlNameField, "broken.dxf"), tb::ClickItem(1)});
          tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
          tb::AnswerModal(259, {tb::ClickItem(answer)});
          DrawRectangleAndSave();
        },
        again);
    gOptionSteps = {tb::ClickItem(1)};
    gSaveName = "rooms";
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << c.name << r.Describe();
    EXPECT_TRUE(Shown(r, "The template drawing is not a DXF drawing")) << c.name << r.Describe();
    EXPECT_TRUE(Shown(r, " 259 item " + std::to_string(c.answer))) << c.name << r.Describe();
    ASSERT_TRUE(r.Has("saved")) << c.name << r.Describe();
    EXPECT_EQ(std::filesystem::exists(r.Get("saved")), c.written) << c.name << r.Describe();
    if (!c.written) continue;
    const std::string check = Check(r.Get("saved"));
    EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
    EXPECT_NE(check.find("count LINE 4\n"), std::string::npos) << check;
    EXPECT_NE(check.find("insert WALL_1 0.000000 0.000000\n"), std::string::npos) << check;
  }
}

// An external reference read from a file is a group of the plan (named after its block, holding
// where it is placed and the drawing it names); saved again, each such group is an insert of one
// shared external-reference block, placed, turned and mirrored as in the file read, and the group's
// own member (its hotspot) is not written.
TEST_F(DxfExchangeProgram, ExternalReferencesReadComeBackAsReferencesWhenSaved) {
  const e2e::RunResult first = Run([] { e2e::QuitByMenu(); });
  ASSERT_TRUE(first.exited) << first.Describe();
  const char* data = std::getenv("MX_TEST_DATA");
  ASSERT_NE(data, nullptr);
  std::filesystem::copy_file(std::string(data) + "/dxf/xrefs.dxf", first.home + "/xrefs.dxf");
  e2e::RunOptions again;
  again.home = first.home;
  gSaveName = "xrefs_again";
  const e2e::RunResult r = Run(OpenReferencesThenSave, again);
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("groups"), 2) << r.Describe();
  EXPECT_EQ(r.Int("hotspots"), 2) << r.Describe();
  EXPECT_EQ(r.Int("lines"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  EXPECT_NE(check.find("xref FLOOR floor_plan.dxf\n"), std::string::npos) << check;
  EXPECT_NE(check.find("block FLOOR 0\n"), std::string::npos) << check;
  EXPECT_EQ(check.find("block FLOOR"), check.rfind("block FLOOR")) << "one block for both groups\n" << check;
  EXPECT_NE(check.find("count INSERT 2\n"), std::string::npos) << check;
  EXPECT_NE(check.find("place FLOOR 2.000000 3.000000 0.000000 1.000000 1.000000\n"), std::string::npos) << check;
  EXPECT_NE(check.find("place FLOOR 10.000000 3.000000 90.000000 -1.000000 1.000000\n"), std::string::npos) << check;
  EXPECT_NE(check.find("count LINE 1\n"), std::string::npos) << check;
  EXPECT_EQ(check.find("count POINT"), std::string::npos) << "the groups' hotspots are not written\n" << check;
}

TEST_F(DxfExchangeProgram, AnOpenedDxfShowsItsLinesAndADamagedOneChangesNothing) {
  // A first run makes the home; the drawings are put where the Open dialog starts.
  const e2e::RunResult first = Run([] { e2e::QuitByMenu(); });
  ASSERT_TRUE(first.exited) << first.Describe();
  const char* data = std::getenv("MX_TEST_DATA");
  ASSERT_NE(data, nullptr);
  std::filesystem::copy_file(std::string(data) + "/dxf/three_lines.dxf", first.home + "/three_lines.dxf");
  {
    std::ofstream out(first.home + "/damaged.dxf", std::ios::binary);
    out << "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\nabc\n 20\n0\n  0\nENDSEC\n  0\nEOF\n";
  }
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(OpenGoodThenDamaged, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("opened count"), 3) << r.Describe();
  EXPECT_EQ(r.Get("opened"), "1.000 1.000 6.000 1.000;1.000 4.000 6.000 4.000;6.000 1.000 6.000 4.000;") << r.Describe();
  EXPECT_GT(r.Int("ink on the bottom line"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink on the right line"), 0) << r.Describe();
  EXPECT_EQ(r.Int("ink inside"), 0) << r.Describe();
  EXPECT_EQ(r.Int("alert shown"), 1) << r.Describe();
  EXPECT_TRUE(Shown(r, "line 10: not a number")) << r.Describe();
  EXPECT_EQ(r.Get("after damaged"), r.Get("opened")) << "the plan stays as it was\n" << r.Describe();
  EXPECT_GT(r.Int("ink after damaged"), 0) << r.Describe();
}

// A window on a shown layer whose wall lies on a hidden layer: the wall is left out, and the window
// with it (it is drawn only inside its wall's block), so the file holds neither's block nor insert.
TEST_F(DxfExchangeProgram, AWindowWhoseWallIsOnAHiddenLayerIsLeftOutWithTheWall) {
  gSaveName = "hidden_wall";
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(WindowInAWallOnAHiddenLayerThenSave, options);
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no pen and layer item")) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 1) << "the wall alone selected\n" << r.Describe();
  ASSERT_GE(r.Int("hidden layer row"), 0) << r.Describe();
  ASSERT_GT(r.Int("hidden layer"), 0) << r.Describe();
  ASSERT_EQ(r.Int("wall layer"), r.Int("hidden layer")) << "the wall moved to the hidden layer\n" << r.Describe();
  ASSERT_NE(r.Int("window layer"), r.Int("wall layer")) << r.Describe();
  EXPECT_EQ(r.Int("hidden layer hidden"), kLayerHidden) << r.Describe();
  EXPECT_EQ(r.Int("window layer hidden"), 0) << "the window's own layer is shown\n" << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  EXPECT_EQ(check.find("count INSERT"), std::string::npos) << "no insert at all\n" << check;
  EXPECT_EQ(check.find("WALL_"), std::string::npos) << check;
  EXPECT_EQ(check.find("Test Window"), std::string::npos) << check;
}

// A drawing's block opened as a part and saved again: the objects of the part, drawn in the symbol's
// pens, share one block of its stored symbol, named as the drawing named the block (no "S_" in
// front) with the part's name as its second name, inserted where each object stands.
TEST_F(DxfExchangeProgram, ABlockOpenedAsAPartIsSavedUnderItsOwnNameAgain) {
  const std::string home = e2e::NewHome("dxf_shelves");
  {
    std::ofstream out(home + "/shelves.dxf", std::ios::binary);
    out << kShelvesDrawing;
  }
  e2e::RunOptions options;
  options.home = home;
  gSaveName = "shelves_again";
  const e2e::RunResult r = Run(OpenShelvesThenSave, options);
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 2) << r.Describe();
  ASSERT_EQ(r.Int("own pen"), 0) << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  EXPECT_NE(check.find("\nblock SHELF 2\n"), std::string::npos) << check;
  EXPECT_EQ(check.find("S_SHELF"), std::string::npos) << check;
  EXPECT_EQ(check.find("SHELF_"), std::string::npos) << "no block of an object's own\n" << check;
  EXPECT_NE(check.find("blockname2 SHELF SHELF\n"), std::string::npos) << check;
  EXPECT_NE(check.find("place SHELF 2.000000 2.000000 0.000000 1.000000 1.000000\n"), std::string::npos) << check;
  EXPECT_NE(check.find("place SHELF 5.000000 2.000000 0.000000 1.000000 1.000000\n"), std::string::npos) << check;
}

// A room whose stamp part stores its symbol (no 2D script): the stamp is the part's shared block, in
// the part's coordinates and named after it, inserted where the plan draws the stamp; no block of the
// room's own; the room's outline is drawn in the drawing itself, within the walls.
TEST_F(DxfExchangeProgram, ARoomsStoredStampIsItsPartsSharedBlockAndItsOutlineIsDrawnAsIs) {
  gSaveName = "plain_stamp";
  e2e::RunOptions options;
  options.libraryFolders = {TestPlainStampLibraryPath()};
  const e2e::RunResult r = Run(WallsAndRoomThenSave, options);
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("rooms"), 1) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  ASSERT_GT(r.Int("stamp ink along"), 0) << r.Describe();
  ASSERT_GT(r.Int("stamp ink up"), 0) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  auto count = [&check](const std::string& fact) {
    int n = 0;
    for (size_t at = check.find(fact); at != std::string::npos; at = check.find(fact, at + 1)) ++n;
    return n;
  };
  const int p = count("\nblock P_Room Stamp 2\n"), s = count("\nblock S_Room Stamp 2\n");
  ASSERT_EQ(p + s, 1) << check;
  const std::string block = p == 1 ? "P_Room Stamp" : "S_Room Stamp";
  EXPECT_EQ(count("Room Stamp_"), 0) << "no block of the room's own\n" << check;
  EXPECT_NE(check.find("blockname2 " + block + " Room Stamp\n"), std::string::npos) << check;
  EXPECT_NE(check.find("blockx " + block + " 0.000000 2.000000\n"), std::string::npos) << "the part's coordinates\n" << check;
  // The four walls and the stamp are inserted; the stamp where the plan draws it.
  EXPECT_NE(check.find("count INSERT 5\n"), std::string::npos) << check;
  EXPECT_EQ(count("place " + block + " 2.500000 2.000000 0.000000 1.000000 1.000000\n"), 1) << check;
  EXPECT_EQ(count("resolvedline 2.500000 2.000000 4.500000 2.000000\n"), 1) << check;
  EXPECT_EQ(count("resolvedline 4.500000 2.000000 4.500000 3.000000\n"), 1) << check;
  // The room's outline: one closed polyline round the floor, in the drawing itself.
  EXPECT_NE(check.find("\npolyline 4 1\n"), std::string::npos) << check;
  EXPECT_NE(check.find("count POLYLINE 1\n"), std::string::npos) << check;
}

// A section window saved as DXF with its window in front: the section's own drawing, each symbol of
// an element it shows a block of its image (named after the image data, in the image's coordinates)
// inserted where the symbol stands, so the lines come out where the window draws them.
TEST_F(DxfExchangeProgram, ASectionWindowSavedAsDxfHoldsItsSymbolsAsBlocks) {
  gSaveName = "section";
  const e2e::RunResult r = Run(WallsSectionThenSave);
  gSaveName = "rooms";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("front kind"), kSectionWin) << r.Describe();
  const std::vector<std::string> symbols = r.All("symbol");
  ASSERT_GT(symbols.size(), 0u) << r.Describe();
  ASSERT_TRUE(r.Has("saved")) << r.Describe();
  const std::string check = Check(r.Get("saved"));
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  EXPECT_NE(check.find("count INSERT " + std::to_string(symbols.size()) + "\n"), std::string::npos) << check;
  for (const std::string& symbol : symbols) {
    const std::string name = symbol.substr(0, symbol.find(' '));
    EXPECT_NE(check.find("\nblock " + name + " "), std::string::npos) << name << "\n" << check;
    EXPECT_NE(check.find("place " + symbol + " 0.000000 1.000000 1.000000\n"), std::string::npos) << symbol << "\n"
                                                                                                  << check;
  }
  // None of the plan's elements: the walls are in the section only as its symbols; nor the plan's
  // stored view, a place of the plan.
  EXPECT_EQ(check.find("WALL_"), std::string::npos) << check;
  ASSERT_EQ(r.Int("plan views"), kFixedViews + 1) << r.Describe();
  EXPECT_EQ(check.find("view Kitchen"), std::string::npos) << check;
  // The top edge the window shows, where the file puts it.
  ASSERT_GT(r.Int("ink on the top edge"), 0) << r.Describe();
  EXPECT_EQ(r.Int("ink below the top edge"), 0) << r.Describe();
  int topEdges = 0;
  std::istringstream lines(check);
  for (std::string line; std::getline(lines, line);) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (std::sscanf(line.c_str(), "resolvedline %lf %lf %lf %lf", &x1, &y1, &x2, &y2) != 4) continue;
    if (std::fabs(y1 - 2.7) < 1e-6 && std::fabs(y2 - 2.7) < 1e-6 && std::fabs(std::min(x1, x2)) < 1e-6 &&
        std::fabs(std::max(x1, x2) - 5.0) < 1e-6) {
      ++topEdges;
    }
  }
  EXPECT_EQ(topEdges, 1) << check;
}

// Escape, and the command key with the period, typed while a long drawing is read stop the reading:
// the new plan holds and shows the lines read so far, no alert reports a failure, and the program
// takes the next command.
TEST_F(DxfExchangeProgram, ABreakTypedDuringALongReadingStopsItAndTheProgramGoesOn) {
  const e2e::RunResult first = Run([] { e2e::QuitByMenu(); });
  ASSERT_TRUE(first.exited) << first.Describe();
  WriteLongDxf(first.home + "/long.dxf");
  for (const int c : {0, 1, 2, 3}) {
    const bool commandPeriod = (c & 1) != 0;
    gConfirmByKey = (c & 2) != 0;
    SCOPED_TRACE(std::string(commandPeriod ? "command-period" : "escape") + (gConfirmByKey ? ", keys" : ", clicks"));
    gBreakByCommandPeriod = commandPeriod;
    e2e::RunOptions again;
    again.home = first.home;
    const e2e::RunResult r = Run(OpenLongDxfAndBreak, again);
    gBreakByCommandPeriod = false;
    gConfirmByKey = false;
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_TRUE(r.Has("lines when typed")) << "the keys were typed while the drawing was read\n" << r.Describe();
    const int64_t read = r.Int("lines read");
    EXPECT_GE(read, r.Int("lines when typed")) << "the lines read before the break stay\n" << r.Describe();
    EXPECT_LT(read, kLongLines) << "the reading stopped early\n" << r.Describe();
    EXPECT_GT(r.Int("ink on the first lines"), 0) << r.Describe();
    EXPECT_EQ(r.Int("ink above the lines read"), 0) << r.Describe();
    EXPECT_EQ(r.Int("lines after drawing"), read + 4) << r.Describe();
    for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  }
}

}  // namespace dxf_exchange_program_test
