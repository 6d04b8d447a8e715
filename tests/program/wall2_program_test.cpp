// Tapered walls (walls of the second type) through the real program: the wall tool's "Tapered"
// switch clicked in the Info box, the begin and end thickness typed into the control box, and a chain
// of walls clicked in the plan window, each wall running from the thickness the one before it ended
// with.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/number_parsing.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"
#include "shell/main_loop.h"
#include "windows/control_box.h"
#include "windows/info_box.h"
#include "windows/palettes.h"

namespace wall2_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;  // the wall tool's method strip in the Info box
constexpr uint8_t kTab = 9, kReturn = 13, kEscape = 27;
// What is typed for the begin and the end thickness (in the working unit, read by the program).
constexpr char kBeginText[] = "1";
constexpr char kEndText[] = "4\"";

std::string Pair(double a, double b) {
  char t[64];
  std::snprintf(t, sizeof t, "(%.4f %.4f)", a, b);
  return t;
}

// The live Wall2 walls in the order made, as "(begin end)" thickness pairs, and the Wall records.
void NoteWalls(const std::string& key) {
  std::string pairs;
  int64_t count = 0;
  for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
    Wall2 w;
    std::memcpy(&w, GetElemRec(kWall2Type, i), sizeof w);
    if (w.head.state <= 0) continue;
    ++count;
    pairs += Pair(w.begThick, w.endThick) + " ";
  }
  Finding(key + " count", count);
  Finding(key, pairs);
  Finding(key + " walls of one thickness", e2e::CountLiveElems(kWallType));
}

void NoteSettings(const std::string& key) {
  const Wall2Settings& s = ToolDefaults().wall2;
  Finding(key, Pair(s.begThick, s.endThick));
}

void ClickTaperedSwitch() {
  tb::Point p{};
  if (!e2e::PaletteItemPoint(kInfoBoxPalette, kInfoWallTypeItem, &p)) {
    Finding("no tapered switch", "");
    return e2e::QuitByMenu();
  }
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
}

// The wall tool, its Tapered switch, the two thicknesses typed (Tab between them), the chain method
// and three walls of a chain ended by Escape.
void ChainOfTaperedWalls() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("tool", ToolCode());
    Finding("switch shown", GetInfoBoxItem(kInfoWallTypeItem).shown ? 1 : 0);
    Finding("mode before", Wall2Switch());
    ClickTaperedSwitch();
    Then([] {
      Finding("mode", Wall2Switch());
      Finding("switch value", GetInfoBoxItem(kInfoWallTypeItem).value);
      for (const char* t : {kBeginText, kEndText}) {
        char text[16];
        std::snprintf(text, sizeof text, "%s", t);
        double v = 0;
        Finding(std::string("reads ") + t, StrToValue(text, &v, false, false));
        FindingReal(std::string("value ") + t, v);
      }
      e2e::TypeText(kBeginText);
      e2e::PressKey(kTab);
      e2e::TypeText(kEndText);
      e2e::PressKey(kReturn);
      Then([] {
        NoteSettings("settings typed");
        FindingReal("shown value 1", ShownCtlBoxInfo().value1);
        FindingReal("shown value 2", ShownCtlBoxInfo().value2);
        if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
        Then([] {
          Finding("method", GetToolMethods().wallMethod);
          for (Coord c : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}}) {
            if (!ClickPlan(c)) return e2e::QuitByMenu();
          }
          Then([] {
            e2e::PressKey(kEscape);
            Then([] {
              Finding("input running", LoopState().nesting > 1 ? 1 : 0);
              NoteWalls("walls");
              NoteSettings("settings after");
              // Off again: the wall tool makes walls of one thickness.
              ClickTaperedSwitch();
              Then([] {
                Finding("mode after second click", Wall2Switch());
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

class Wall2Program : public e2e::ProgramTest {};

TEST_F(Wall2Program, AChainOfTaperedWallsAlternatesTheThicknessesAndKeepsTheSettings) {
  const e2e::RunResult r = Run(ChainOfTaperedWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kWallTool) << r.Describe();
  ASSERT_EQ(r.Int("switch shown"), 1) << "the wall tool shows the Tapered switch\n" << r.Describe();
  EXPECT_EQ(r.Int("mode before"), 0) << r.Describe();
  ASSERT_EQ(r.Int("mode"), 1) << r.Describe();
  EXPECT_EQ(r.Int("switch value"), 1) << r.Describe();
  ASSERT_EQ(r.Int(std::string("reads ") + kBeginText), 1) << r.Describe();
  ASSERT_EQ(r.Int(std::string("reads ") + kEndText), 1) << r.Describe();
  const double a = r.Real(std::string("value ") + kBeginText), b = r.Real(std::string("value ") + kEndText);
  ASSERT_GT(a, b) << r.Describe();
  ASSERT_GT(b, 0.0) << r.Describe();
  // The control box shows the tapered default's two thicknesses, and typing sets them.
  EXPECT_EQ(r.Get("settings typed"), Pair(a, b)) << r.Describe();
  EXPECT_NEAR(r.Real("shown value 1"), a, 1e-9) << r.Describe();
  EXPECT_NEAR(r.Real("shown value 2"), b, 1e-9) << r.Describe();
  ASSERT_EQ(r.Int("method"), 1) << r.Describe();
  EXPECT_EQ(r.Int("input running"), 0) << r.Describe();
  ASSERT_EQ(r.Int("walls count"), 3) << r.Describe();
  EXPECT_EQ(r.Int("walls walls of one thickness"), 0) << r.Describe();
  // Each wall starts with the thickness the one before it ended with.
  EXPECT_EQ(r.Get("walls"), Pair(a, b) + " " + Pair(b, a) + " " + Pair(a, b) + " ") << r.Describe();
  EXPECT_EQ(r.Get("settings after"), Pair(a, b)) << "the settings hold the pair as typed\n" << r.Describe();
  EXPECT_EQ(r.Int("mode after second click"), 0) << r.Describe();
}

}  // namespace

}  // namespace wall2_program_test
