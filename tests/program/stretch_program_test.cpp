// Stretching and resizing through the real program: two walls drawn with the wall tool, joined at a
// corner; a box marquee drawn with the marquee tool over the far end of the first; Edit > Resize with
// nothing selected stretches that end by the two points clicked, the other wall and end stay, the
// marquee follows, the screen shows the wall's new end; Edit > Undo puts it back. A text typed with
// the text tool, selected and resized by a corner of its box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text_measure.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "geom/elem_edges.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "tools/marquee_services.h"

namespace stretch_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kWallTool = 3;
constexpr int16_t kTextTool = 17;
constexpr int16_t kMarqueeTool = 2;
constexpr int16_t kDoorTool = 6;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kResizeItem = 17;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kMarqueeMethodRef = 1149;  // 1 polygon, 2 box, 3 rotated box

// The live walls as "(x y)-(x y) " in table order.
std::string Walls() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    if (w.head.state <= 0) continue;
    Node b, e;
    std::memcpy(&b, GetElemRec(kNodeType, w.begNode), sizeof b);
    std::memcpy(&e, GetElemRec(kNodeType, w.endNode), sizeof e);
    char t[96];
    std::snprintf(t, sizeof t, "(%.2f %.2f)-(%.2f %.2f) ", b.pos.x + 0.0, b.pos.y + 0.0, e.pos.x + 0.0, e.pos.y + 0.0);
    text += t;
  }
  return text;
}

void StretchAWallEnd() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickPlan({0, 0}) || !ClickPlan({0, 3})) return e2e::QuitByMenu();
        Then([] {
          Finding("drawn", Walls());
          if (!ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
          Then([] {
            if (!e2e::ClickInfoBoxChoice(kMarqueeMethodRef, 2)) return e2e::QuitByMenu();
            Then([] {
              if (!ClickPlan({4.5, -0.5}) || !ClickPlan({5.5, 0.5})) return e2e::QuitByMenu();
              Then([] {
                Finding("marquee", CurMarquee().area.empty == 0 ? 1 : 0);
                Finding("ink before", e2e::InkIn({5.6, -0.4}, {5.9, 0.4}));
                if (!e2e::ScriptMenuChoice(kEditMenu, kResizeItem)) Finding("no resize item", "");
                Then([] {
                  if (!ClickPlan({5, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
                  Then([] {
                    e2e::NoteModals();
                    Finding("stretched", Walls());
                    Box m{};
                    GetAreaShapeBox(&CurMarquee().area, &m);
                    char t[64];
                    std::snprintf(t, sizeof t, "%.2f %.2f", m.xMin, m.xMax);
                    Finding("marquee box", t);
                    UndoEntry e{};
                    std::string names;
                    for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
                      if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
                    }
                    Finding("steps", names);
                    // Once the window has been brought up to date.
                    e2e::Pause(2);
                    Then([] {
                      Finding("ink after", e2e::InkIn({5.6, -0.4}, {5.9, 0.4}));
                      e2e::DumpScreen();
                      if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
                      Then([] {
                        Finding("after undo", Walls());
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
    });
  });
}

// The live text blocks as "width height size | x y of each box corner " in table order (metres, and
// paper millimetres for the sizes).
std::string Words(Coord* topLeft = nullptr) {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWordType, nullptr, false); ++i) {
    Word w;
    std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
    if (w.head.state <= 0) continue;
    TextBoxRec box{};
    CalcWordBox(&box, &w, false);
    if (topLeft != nullptr) *topLeft = box.corners[1];
    char t[200];
    std::snprintf(t, sizeof t, "%.2f %.2f %.2f |", w.blockWidth, w.blockHeight, w.textSize);
    text += t;
    for (const Coord& c : box.corners) {
      std::snprintf(t, sizeof t, " %.3f %.3f", c.x + 0.0, c.y + 0.0);
      text += t;
    }
    text += "; ";
  }
  return text;
}

Coord gCorner{};
std::string gTyped;

void ResizeATextByItsCorner() {
  if (!ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({2, 1}) || !ClickPlan({2, 1})) return e2e::QuitByMenu();
    Then([] {
      e2e::TypeText("Hello");
      Then([] {
        ClickPlan({5, 4});
        e2e::PressKey(27);
        Then([] {
          if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
          Then([] {
            Finding("typed", Words(&gCorner));
            gTyped = e2e::LivePlanBytes();
            e2e::Pause(tb::GetDblTime() + 1);
            Then([] {
              e2e::CommandKey('a');
              Then([] {
                if (!e2e::ScriptMenuChoice(kEditMenu, kResizeItem)) Finding("no resize item", "");
                Then([] {
                  // The box's top left corner (where the text was placed) dragged a metre to the left;
                  // on the way the box from the fixed corner follows the cursor.
                  Finding("ink before", e2e::InkIn({gCorner.x - 1.05, gCorner.y - 0.3}, {gCorner.x - 0.95, gCorner.y - 0.1}));
                  tb::Point at{};
                  if (!ClickPlan(gCorner) || !e2e::PlanPoint({gCorner.x - 1, gCorner.y}, &at)) return e2e::QuitByMenu();
                  e2e::MoveTo(at);
                  Then([] {
                  Finding("ink box", e2e::InkIn({gCorner.x - 1.05, gCorner.y - 0.3}, {gCorner.x - 0.95, gCorner.y - 0.1}));
                  e2e::DumpScreen();
                  if (!ClickPlan({gCorner.x - 1, gCorner.y})) return e2e::QuitByMenu();
                  Then([] {
                    e2e::NoteModals();
                    Finding("resized", Words());
                    Finding("count", e2e::CountLiveElems(kWordType));
                    if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
                    Then([] {
                      Finding("undone", e2e::LivePlanBytes() == gTyped ? "same" : "changed");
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
    });
  });
}

// The door's four corners in its wall (corners 1 and 4 on its begin side, 2 and 3 on its end side).
bool DoorCorners(Coord c[4]) {
  const int32_t door = e2e::FirstLiveElem(kDoorType);
  if (door < 1) return false;
  const int32_t wallInd = GetDoorWall(door);
  if (wallInd < 1) return false;
  Wall w;
  std::memcpy(&w, GetElemRec(kWallType, wallInd), sizeof w);
  CalcOpeningCorners(door, &w, c, nullptr, nullptr, 1);
  return true;
}

Coord gDoor[4];
std::string gDoorPlaced;

// A door resized by its end side: Select All, Edit > Resize, its corner 2 taken as the reference point;
// while the second point is given (the cursor a metre further along the wall) the dragged side's edge
// follows it across the wall; the click there widens the door.
void ResizeADoorBySide() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
    Then([] {
      if (!DoorCorners(gDoor)) {
        Finding("no door", "");
        return e2e::QuitByMenu();
      }
      gDoorPlaced = e2e::LivePlanBytes();
      char t[96];
      std::snprintf(t, sizeof t, "%.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f", gDoor[0].x, gDoor[0].y, gDoor[1].x,
                    gDoor[1].y, gDoor[2].x, gDoor[2].y, gDoor[3].x, gDoor[3].y);
      Finding("door corners", t);
      // The door picked by its side's corner.
      if (!ClickPlan(gDoor[1])) return e2e::QuitByMenu();
      Then([] {
        Finding("selected", CountSelEntries(nullptr));
        if (!e2e::ScriptMenuChoice(kEditMenu, kResizeItem)) Finding("no resize item", "");
        Then([] {
          // A thin strip across the wall a metre beyond the end side, between the two faces.
          const double x = gDoor[1].x + 1.0;
          const double y0 = std::min(gDoor[1].y, gDoor[2].y), y1 = std::max(gDoor[1].y, gDoor[2].y);
          const double inset = (y1 - y0) * 0.2;
          Finding("ink before", e2e::InkIn({x - 0.03, y0 + inset}, {x + 0.03, y1 - inset}));
          tb::Point at{};
          if (!ClickPlan(gDoor[1]) || !e2e::PlanPoint({gDoor[1].x + 1.0, gDoor[1].y}, &at)) return e2e::QuitByMenu();
          Finding("input runs", LoopState().nesting > 1 ? 1 : 0);
          e2e::MoveTo(at);
          Then([] {
            const double x = gDoor[1].x + 1.0;
            const double y0 = std::min(gDoor[1].y, gDoor[2].y), y1 = std::max(gDoor[1].y, gDoor[2].y);
            const double inset = (y1 - y0) * 0.2;
            Finding("second point asked", LoopState().nesting > 1 ? 1 : 0);
            Finding("ink outline", e2e::InkIn({x - 0.03, y0 + inset}, {x + 0.03, y1 - inset}));
            Finding("ink elsewhere", e2e::InkIn({x + 0.47, y0 + inset}, {x + 0.53, y1 - inset}));
            e2e::DumpScreen();
            if (!ClickPlan({gDoor[1].x + 1.0, gDoor[1].y})) return e2e::QuitByMenu();
            Then([] {
              e2e::NoteModals();
              Coord c[4];
              if (DoorCorners(c)) {
                char t[96];
                std::snprintf(t, sizeof t, "%.3f %.3f", c[0].x - gDoor[0].x, c[1].x - gDoor[1].x);
                Finding("moved sides", t);
              }
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

// "w h size | x0 y0 x1 y1 x2 y2 x3 y3" read back.
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> out;
  std::string t = text;
  std::replace(t.begin(), t.end(), '|', ' ');
  std::replace(t.begin(), t.end(), ';', ' ');
  char* p = t.data();
  for (;;) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) break;
    out.push_back(v);
    p = end;
  }
  return out;
}

class StretchProgram : public e2e::ProgramTest {};

TEST_F(StretchProgram, ResizeOfASelectedTextByItsBoxCornerWidensTheBoxAndKeepsTheTextSize) {
  const e2e::RunResult r = Run(ResizeATextByItsCorner);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  const std::vector<double> typed = Numbers(r.Get("typed"));
  ASSERT_EQ(typed.size(), 11u) << "one text typed; " << r.Describe();
  EXPECT_FALSE(r.Has("no resize item")) << r.Describe();
  EXPECT_EQ(r.Int("count"), 1) << r.Describe();
  const std::vector<double> resized = Numbers(r.Get("resized"));
  ASSERT_EQ(resized.size(), 11u) << r.Describe();
  EXPECT_NEAR(resized[2], typed[2], 1e-9) << "the text keeps its size; " << r.Describe();
  EXPECT_GT(resized[0], typed[0]) << "the box is wider; " << r.Describe();
  // Corners 1 top left, 3 bottom right: the bottom right stays, the top left went a metre along x.
  EXPECT_NEAR(resized[9], typed[9], 1e-6) << r.Describe();
  EXPECT_NEAR(resized[10], typed[10], 1e-6) << r.Describe();
  EXPECT_NEAR(resized[5], typed[5] - 1.0, 0.01) << r.Describe();
  EXPECT_EQ(r.Get("undone"), "same") << "undo gives the text back; " << r.Describe();
  EXPECT_EQ(r.Int("ink before"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink box"), 0) << "the box follows the cursor; " << r.Describe();
}

TEST_F(StretchProgram, ResizingADoorBySideShowsTheDraggedEdgeFollowingTheCursorAndWidensTheDoor) {
  // The test library's door, so that the door has its part's width.
  const std::string library = e2e::CopyTestLibrary("mxresize");
  ASSERT_FALSE(library.empty());
  e2e::RunOptions options;
  options.libraryFolders = {library};
  const e2e::RunResult r = Run(ResizeADoorBySide, options);
  std::filesystem::remove_all(library);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no door")) << r.Describe();
  EXPECT_FALSE(r.Has("no resize item")) << r.Describe();
  EXPECT_EQ(r.Int("input runs"), 1) << "the reference point on the door's corner starts the resize; " << r.Describe();
  EXPECT_EQ(r.Int("second point asked"), 1) << r.Describe();
  // The wall's cut is drawn filled: the edge drawn across it over the cursor's place inverts a line
  // of its pixels there, and nowhere else.
  EXPECT_GT(r.Int("ink before"), 0) << r.Describe();
  EXPECT_LT(r.Int("ink outline"), r.Int("ink before")) << "the dragged edge follows the cursor across the wall; "
                                                        << r.Describe();
  EXPECT_EQ(r.Int("ink elsewhere"), r.Int("ink before")) << r.Describe();
  // The begin side stayed, the end side went the metre along the wall.
  const std::vector<double> moved = Numbers(r.Get("moved sides"));
  ASSERT_EQ(moved.size(), 2u) << r.Describe();
  EXPECT_NEAR(moved[0], 0.0, 1e-6) << r.Describe();
  EXPECT_NEAR(moved[1], 1.0, 0.02) << r.Describe();
}

TEST_F(StretchProgram, ResizeWithAMarqueeAndNoSelectionStretchesTheWallEnd) {
  const e2e::RunResult r = Run(StretchAWallEnd);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("drawn"), "(0.00 0.00)-(5.00 0.00) (0.00 0.00)-(0.00 3.00) ") << r.Describe();
  EXPECT_EQ(r.Int("marquee"), 1) << r.Describe();
  EXPECT_FALSE(r.Has("no resize item")) << r.Describe();
  const std::string stretched = r.Get("stretched");
  EXPECT_NE(stretched.find("(0.00 0.00)-(6.00 0.00)"), std::string::npos) << r.Describe();
  EXPECT_NE(stretched.find("(0.00 0.00)-(0.00 3.00)"), std::string::npos) << "the joined wall stays; " << r.Describe();
  EXPECT_EQ(r.Get("marquee box"), "5.50 6.50") << r.Describe();
  EXPECT_EQ(r.Int("ink before"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink after"), 0) << "the screen shows the wall's new end; " << r.Describe();
  const std::string steps = r.Get("steps");
  EXPECT_EQ(steps.substr(steps.rfind(' ', steps.size() - 2) + 1), "1006 ") << r.Describe();
  EXPECT_NE(r.Get("after undo").find("(0.00 0.00)-(5.00 0.00)"), std::string::npos) << r.Describe();
}

}  // namespace

}  // namespace stretch_program_test
