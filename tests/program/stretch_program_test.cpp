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
#include <string>
#include <vector>

#include "base/text_measure.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/undo_log.h"
#include "geom/elem_edges.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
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
