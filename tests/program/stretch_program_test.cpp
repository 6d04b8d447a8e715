// Stretching through the real program: two walls drawn with the wall tool, joined at a corner; a box
// marquee drawn with the marquee tool over the far end of the first; Edit > Resize with nothing
// selected stretches that end by the two points clicked, the other wall and end stay, the marquee
// follows, the screen shows the wall's new end; Edit > Undo puts it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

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

constexpr int16_t kWallTool = 3;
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

class StretchProgram : public e2e::ProgramTest {};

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
