// What the tools place shows on the plan: for each tool, its clicks through the real program place
// one element, and the screen has ink where the element lies (away from its corners, where
// selection marks could stand in for it). A tool that stores its element but draws nothing, or draws
// it elsewhere, fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "program/program_rig.h"

namespace elements_drawn_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

// A click on a model point; a double click where dbl is set.
struct Click {
  Coord at;
  bool dbl = false;
};

struct DrawCase {
  const char* name;
  int16_t tool;
  ElemTypeCode type;
  std::vector<Click> clicks;
  Coord inkFrom, inkTo;  // a rectangle the element crosses, away from its marks
};

const std::vector<DrawCase>& Cases() {
  static const std::vector<DrawCase> cases = {
      {"wall", 3, kWallType, {{0, 0}, {4, 0}, {4, 0}}, {1.5, -0.4}, {2.5, 0.4}},
      {"column", 4, kColuType, {{2, 2}}, {1.9, 1.9}, {2.1, 2.1}},
      {"slab", 9, kCeilType, {{0, 0}, {5, 0}, {5, 4}, {0, 4}, {0, 0}}, {2, -0.2}, {3, 0.2}},
      {"fill", 20, kHatchType, {{0, 0}, {5, 0}, {5, 4}, {0, 4}, {0, 0}}, {2, -0.2}, {3, 0.2}},
      {"line", 21, kLineType, {{0, 0}, {4, 3}, {4, 3}}, {1.8, 1.2}, {2.2, 1.8}},
      {"hotspot", 24, kHotType, {{2, 2}}, {1.9, 1.9}, {2.1, 2.1}},
      {"level dimension", 14, kLevDimType, {{2, 1}}, {1.7, 0.7}, {2.3, 1.3}},
      {"spline", 23, kSplineType, {{0, 0}, {2, 2}, {4, 0}, {4, 0}}, {0.8, 0.4}, {1.2, 1.6}},
      {"section", 25, kCutPlaneType, {{0, 0}, {5, 0}, {5, 0}, {2, 2}}, {2, -0.2}, {3, 0.2}},
      {"linear dimension", 12, kDimType, {{{0, 0}}, {{4, 0}, true}, {{2, 1}}}, {1.5, 0.8}, {2.5, 1.2}},
      {"arc", 22, kArcType, {{2, 2}, {4, 2}, {2, 4}}, {3.2, 3.2}, {3.6, 3.6}},
  };
  return cases;
}

// The case the next run plays (the scenario is a plain function).
size_t gCase = 0;

void PlaceAndLook() {
  const DrawCase& c = Cases()[gCase];
  if (!ClickTool(c.tool)) return e2e::QuitByMenu();
  Then([] {
    const DrawCase& c = Cases()[gCase];
    Finding("ink before", e2e::InkIn(c.inkFrom, c.inkTo));
    for (const Click& k : c.clicks) {
      if (!(k.dbl ? e2e::DoubleClickPlan(k.at) : ClickPlan(k.at))) return e2e::QuitByMenu();
    }
    Then([] {
      const DrawCase& c = Cases()[gCase];
      Finding("placed", e2e::CountLiveElems(c.type));
      Finding("ink", e2e::InkIn(c.inkFrom, c.inkTo));
      // Escape ends any input the clicks left running (a method that goes on with a next element);
      // pressed while the element draws it would stop the drawing.
      e2e::PressKey(27);
      Then([] { e2e::QuitByMenu(); });
    });
  });
}


// Points of a linear dimension clicked, then Escape: nothing is made and nothing of the input stays
// on the screen.
void DimPointsEscaped() {
  if (!ClickTool(12)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({0, 0}) || !ClickPlan({2, 1})) return e2e::QuitByMenu();
    Then([] {
      Finding("ink during", e2e::InkIn({0.8, 0.3}, {1.2, 0.7}));
      e2e::PressKey(27);
      Then([] {
        Finding("placed", e2e::CountLiveElems(kDimType));
        Finding("ink", e2e::InkIn({0.8, 0.3}, {1.2, 0.7}));
        e2e::QuitByMenu();
      });
    });
  });
}

class ElementsDrawnProgram : public e2e::ProgramTest {};

TEST_F(ElementsDrawnProgram, WhatEachToolPlacesShowsOnThePlan) {
  for (gCase = 0; gCase < Cases().size(); ++gCase) {
    const DrawCase& c = Cases()[gCase];
    SCOPED_TRACE(c.name);
    const e2e::RunResult r = Run(PlaceAndLook);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    EXPECT_EQ(r.Int("placed"), 1) << r.Describe();
    EXPECT_EQ(r.Int("ink before"), 0) << r.Describe();
    EXPECT_GT(r.Int("ink"), 2) << r.Describe();
  }
}

TEST_F(ElementsDrawnProgram, EscapeTakesTheDimensionInputOffTheScreen) {
  const e2e::RunResult r = Run(DimPointsEscaped);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("placed"), 0) << r.Describe();
  EXPECT_EQ(r.Int("ink"), 0) << r.Describe();
}

}  // namespace

}  // namespace elements_drawn_program_test
