// The transform commands on each kind of element a user draws with the tools, through the real
// program: the element is drawn, everything is selected (Command-A with the arrow tool), and Edit >
// Move, Rotate, Mirror and Multiply are chosen with their points clicked in the plan. Each command
// puts the element's points where the transformation takes them, and Edit > Undo gives every record
// of the plan back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/text_measure.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace xform_kinds_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kUndoItem = 1;
constexpr int16_t kMoveItem = 22;
constexpr int16_t kRotateItem = 23;
constexpr int16_t kMirrorItem = 24;
constexpr int16_t kMultiplyItem = 29;
constexpr int16_t kMultiplyDlg = 1212;

using Step = std::function<void()>;

void RunSteps(std::shared_ptr<std::vector<Step>> steps, size_t i = 0) {
  if (i >= steps->size()) return;
  Then([steps, i] {
    (*steps)[i]();
    RunSteps(steps, i + 1);
  });
}

// A click on a model point, a double click where dbl is set, two clicks in one step where twice is
// set (the text tool's start), or typed text.
struct Input {
  Coord at;
  bool dbl = false;
  const char* text = nullptr;
  bool twice = false;
};

// The points of an element that a transformation carries (a text: the middle of its box), and the
// angles that turn with it.
using PointsOf = void (*)(int32_t ind, std::vector<Coord>* pts, std::vector<std::string>* angles);

struct KindCase {
  const char* name;
  int16_t tool;
  ElemTypeCode type;
  std::vector<Input> inputs;
  PointsOf points;
  bool library;             // the object tool needs the test library
  const char* rotated;      // the angles after the quarter turn
  const char* mirrored;     // the angles after the mirror in the y axis
};

std::string Deg(double a) {
  double d = std::fmod(a * 180.0 / M_PI + 720.0, 360.0);
  if (d > 359.95) d -= 360.0;
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", d + 0.0);
  return b;
}

void CeilPoints(int32_t i, std::vector<Coord>* pts, std::vector<std::string>*) {
  Ceil c;
  std::memcpy(&c, GetElemRec(kCeilType, i), sizeof c);
  const Coord* p = GetPolyCoords(c.poly.poly);
  for (int32_t k = 1; p != nullptr && k <= GetPolyPointCount(c.poly.poly); ++k) pts->push_back(p[k]);
}

void RoomPoints(int32_t i, std::vector<Coord>* pts, std::vector<std::string>*) {
  Room r;
  std::memcpy(&r, GetElemRec(kRoomType, i), sizeof r);
  const Coord* p = GetPolyCoords(r.poly.poly);
  for (int32_t k = 1; p != nullptr && k <= GetPolyPointCount(r.poly.poly); ++k) pts->push_back(p[k]);
}

void ColuPoints(int32_t i, std::vector<Coord>* pts, std::vector<std::string>* angles) {
  Colu c;
  std::memcpy(&c, GetElemRec(kColuType, i), sizeof c);
  pts->push_back(c.centre);
  angles->push_back(Deg(std::atan2(c.rotSin, c.rotCos)));
}

void LinePoints(int32_t i, std::vector<Coord>* pts, std::vector<std::string>*) {
  Line l;
  std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
  pts->push_back(l.beg);
  pts->push_back(l.end);
}

void WordPoints(int32_t i, std::vector<Coord>* pts, std::vector<std::string>* angles) {
  Word w;
  std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
  TextBoxRec box{};
  CalcWordBox(&box, &w, false);
  // The middle of the turned box: the mean of its corners.
  pts->push_back(Coord{(box.corners[0].x + box.corners[2].x) * 0.5, (box.corners[0].y + box.corners[2].y) * 0.5});
  angles->push_back(Deg(w.angle));
}

void SymbPoints(int32_t i, std::vector<Coord>* pts, std::vector<std::string>* angles) {
  Symb s;
  std::memcpy(&s, GetElemRec(kSymbType, i), sizeof s);
  pts->push_back(s.pos);
  angles->push_back(Deg(s.angle) + (s.mirror != 0 ? " mirrored" : ""));
}

void DimPoints(int32_t, std::vector<Coord>* pts, std::vector<std::string>*) {
  for (int32_t e = 1; e <= GetElemCount(kDimElemType, nullptr, false); ++e) {
    DimElem d;
    std::memcpy(&d, GetElemRec(kDimElemType, e), sizeof d);
    if (d.head.state > 0) pts->push_back(d.measuredPt);
  }
}

const std::vector<KindCase>& Cases() {
  static const std::vector<KindCase> cases = {
      {"slab", 9, kCeilType, {{{1, 1}}, {{4, 1}}, {{4, 3}}, {{1, 3}}, {{1, 1}}}, CeilPoints, false, "", ""},
      {"column", 4, kColuType, {{{2, 1}}}, ColuPoints, false, "90.0", "180.0"},
      {"line", 21, kLineType, {{{1, 1}}, {{4, 2}}, {{4, 2}}}, LinePoints, false, "", ""},
      {"text", 17, kWordType, {{{2, 1}, false, nullptr, true}, {{}, false, "Hi"}, {{5, 4}}}, WordPoints, false, "90.0", "0.0"},
      {"object", 7, kSymbType, {{{2, 1}}}, SymbPoints, true, "90.0", "0.0 mirrored"},
      {"room", 19, kRoomType, {{{1, 1}}, {{4, 1}}, {{4, 3}}, {{1, 3}}, {{1, 1}}}, RoomPoints, false, "", ""},
      {"linear dimension", 12, kDimType, {{{1, 1}}, {{4, 1}, true}, {{2, 2}}}, DimPoints, false, "", ""},
  };
  return cases;
}

size_t gCase = 0;

// The element's points as "(x y)" rounded to millimetres, sorted (an image may list them in another
// order), and its angles; transform gives the points as the transformation takes the drawn ones.
std::string Points(std::function<Coord(Coord)> transform = nullptr, std::string* angles = nullptr) {
  const KindCase& c = Cases()[gCase];
  std::vector<Coord> pts;
  std::vector<std::string> angs;
  for (int32_t i = 1; i <= GetElemCount(c.type, nullptr, false); ++i) {
    if (GetElemRec(c.type, i)->state <= 0) continue;
    c.points(i, &pts, &angs);
    if (c.type == kDimType) break;  // the dimension's points are listed once
  }
  std::vector<std::string> texts;
  for (Coord p : pts) {
    if (transform) p = transform(p);
    char b[64];
    auto mm = [](double v) { return std::round(v * 1000.0) / 1000.0 + 0.0; };
    std::snprintf(b, sizeof b, "(%.3f %.3f)", mm(p.x), mm(p.y));
    texts.push_back(b);
  }
  std::sort(texts.begin(), texts.end());
  std::string all;
  for (const std::string& t : texts) all += t + " ";
  if (angles != nullptr) {
    for (const std::string& a : angs) *angles += a + " ";
  }
  return all;
}

std::shared_ptr<std::string> gDrawnBytes;

void Note(const std::string& key) {
  std::string angles;
  Finding(key, Points(nullptr, &angles));
  Finding(key + " angles", angles);
  Finding(key + " count", e2e::CountLiveElems(Cases()[gCase].type));
}

// The steps that select everything (after a pause, so that the key does not break off a redraw).
void SelectAll(std::vector<Step>* steps) {
  steps->push_back([] { e2e::Pause(tb::GetDblTime() + 1); });
  steps->push_back([] { e2e::CommandKey('a'); });
  steps->push_back([] { e2e::Pause(10); });
}

// A command chosen with its clicks, its result noted under key, then Edit > Undo, after which the
// plan must be what was drawn.
void Command(std::vector<Step>* steps, const std::string& key, int16_t item, std::vector<Coord> clicks) {
  SelectAll(steps);
  steps->push_back([key, item] {
    if (!e2e::ScriptMenuChoice(kEditMenu, item)) Finding("no item " + key, item);
  });
  for (Coord c : clicks) {
    steps->push_back([c] { ClickPlan(c); });
  }
  steps->push_back([key] {
    e2e::NoteModals();
    Note(key);
  });
  steps->push_back([key] {
    if (!e2e::ScriptMenuChoice(kEditMenu, kUndoItem)) Finding("no undo " + key, "");
  });
  steps->push_back([key] {
    Finding(key + " undone", e2e::LivePlanBytes() == *gDrawnBytes ? "same" : "changed");
    Finding(key + " undone count", e2e::CountLiveElems(Cases()[gCase].type));
  });
}

void TransformEach() {
  const KindCase& c = Cases()[gCase];
  auto steps = std::make_shared<std::vector<Step>>();
  steps->push_back([] { ClickTool(Cases()[gCase].tool); });
  steps->push_back([] { e2e::Pause(2); });
  for (const Input& in : c.inputs) {
    steps->push_back([in] {
      if (in.text != nullptr) {
        e2e::TypeText(in.text);
      } else if (in.dbl) {
        e2e::DoubleClickPlan(in.at);
      } else {
        ClickPlan(in.at);
        if (in.twice) ClickPlan(in.at);
      }
    });
  }
  steps->push_back([] { e2e::PressKey(27); });
  steps->push_back([] { ClickTool(kArrowTool); });
  steps->push_back([] {
    Note("drawn");
    Finding("move expected", Points([](Coord p) { return Coord{p.x + 1.0, p.y}; }));
    Finding("rotate expected", Points([](Coord p) { return Coord{-p.y, p.x}; }));
    Finding("mirror expected", Points([](Coord p) { return Coord{-p.x, p.y}; }));
    gDrawnBytes = std::make_shared<std::string>(e2e::LivePlanBytes());
  });
  Command(steps.get(), "moved", kMoveItem, {{0, 0}, {1, 0}});
  Command(steps.get(), "rotated", kRotateItem, {{0, 0}, {1, 0}, {0, 1}});
  Command(steps.get(), "mirrored", kMirrorItem, {{0, 0}, {0, 1}});
  // Two copies, each a metre further than the one before.
  steps->push_back([] {
    tb::AnswerModal(kMultiplyDlg, {tb::ClickItem(5), tb::TypeIntoItem(12, "2"), tb::ClickItem(8), tb::PauseModal(30), tb::PressModalKey(13)});
  });
  Command(steps.get(), "multiplied", kMultiplyItem, {{0, 0}, {1, 0}});
  steps->push_back([] { e2e::QuitByMenu(); });
  RunSteps(steps);
}

class XformKindsProgram : public e2e::ProgramTest {};

TEST_F(XformKindsProgram, EachKindIsMovedRotatedMirroredAndMultipliedAndUndoGivesThePlanBack) {
  for (gCase = 0; gCase < Cases().size(); ++gCase) {
    const KindCase& c = Cases()[gCase];
    SCOPED_TRACE(c.name);
    e2e::RunOptions options;
    if (c.library) options.libraryFolders = {TestLibraryPath()};
    const e2e::RunResult r = Run(TransformEach, options);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    EXPECT_EQ(r.Int("drawn count"), 1) << r.Describe();
    if (r.Int("drawn count") != 1) continue;
    for (const char* key : {"moved", "rotated", "mirrored", "multiplied"}) {
      EXPECT_FALSE(r.Has(std::string("no item ") + key)) << r.Describe();
      EXPECT_EQ(r.Get(std::string(key) + " undone"), "same") << key << "\n" << r.Describe();
      EXPECT_EQ(r.Int(std::string(key) + " undone count"), 1) << key << "\n" << r.Describe();
    }
    EXPECT_EQ(r.Get("moved"), r.Get("move expected")) << r.Describe();
    EXPECT_EQ(r.Get("moved angles"), r.Get("drawn angles")) << r.Describe();
    EXPECT_EQ(r.Get("rotated"), r.Get("rotate expected")) << r.Describe();
    EXPECT_EQ(r.Get("rotated angles"), std::string(c.rotated) + (*c.rotated != 0 ? " " : "")) << r.Describe();
    EXPECT_EQ(r.Get("mirrored"), r.Get("mirror expected")) << r.Describe();
    EXPECT_EQ(r.Get("mirrored angles"), std::string(c.mirrored) + (*c.mirrored != 0 ? " " : "")) << r.Describe();
    EXPECT_EQ(r.Int("multiplied count"), 3) << r.Describe();
  }
}

}  // namespace

}  // namespace xform_kinds_program_test
