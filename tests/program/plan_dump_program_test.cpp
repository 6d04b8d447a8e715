// The plan dump through the real program: elements drawn as a user draws them, File > Save Special >
// Write Plan Dump with the properties box switched on too (so all three options are on) and a name
// typed; the file in the dump kind's folder is read back as a tree of braces: a WALL block with its
// WINDOW nested in it before the wall's body lines, a SLAB with its contour, one PEN block per pen,
// balanced braces, every line ending in CR LF. Placed library parts (a door, a window, an object and a
// lamp) whose part files hold a properties text and a properties script carry both as PROPERTIES
// blocks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "database/element_tables.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "library/lib_part_file.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/dialogs.h"
#include "windows/window_list.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"
#include "shell/main_loop.h"
#include "support/test_library.h"
#include "support/test_output.h"

namespace plan_dump_program_test {

namespace {

using e2e::Finding;

constexpr int16_t kFileMenu = 129, kSaveSpecialItem = 8, kSaveSpecialMenu = 150, kDumpItem = 4;
constexpr int16_t kDumpDlg = 184, kPropertiesBox = 2032;
constexpr int16_t kDumpKind = 37;
constexpr int16_t kWindowTool = 5;

// The dump file's text (the folder of its kind, the name typed with the kind's extension).
void NoteDump() {
  const char* folder = GetKindFolderPath(kDumpKind);
  std::string host;
  if (folder == nullptr || !emu::WinPathToHost((std::string(folder) + "dump.tab").c_str(), &host))
    return Finding("no dump path", "");
  std::ifstream in(host, std::ios::binary);
  if (!in) return Finding("no dump file", host);
  Finding("dump", std::string((std::istreambuf_iterator<char>(in)), {}));
}

void WriteDump() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  Finding("windows", e2e::CountLiveElems(kWindType));
  Finding("slabs", e2e::CountLiveElems(kCeilType));
  tb::AnswerModal(kDumpDlg, {tb::TypeIntoItem(2003, "dump"), tb::ClickItem(kPropertiesBox), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kFileMenu, kSaveSpecialItem, kSaveSpecialMenu, kDumpItem)) Finding("no dump item", "");
  e2e::AfterModal(kDumpDlg, 0, [] {
    e2e::NoteModals();
    NoteDump();
    e2e::QuitByMenu();
  });
}

// The walls' properties for their pen and fill in the walls' element data window, as a user writes
// them: a descriptor "Rendered" and a component "Plaster", 1 m2 per surface, added and saved.
constexpr int16_t kOptionsMenu = 131, kElemDataItem = 17, kElemDataMenu = 136, kSaveItem = 6, kCloseItem = 4;
constexpr int16_t kWallCritKind = 52;

bool ClickCritItem(int16_t item) {
  tb::WindowPtr w = FindWin(kWallCritKind);
  if (w == nullptr) return false;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  e2e::ClickAt(e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>(r.left + 8)}));
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

void WriteWallPropertiesThenDump() {
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kElemDataItem, kElemDataMenu, 1)) return e2e::QuitByMenu();
  e2e::Then([] {
    if (!ClickCritItem(34)) return e2e::QuitByMenu();
    e2e::TypeText("Rendered");
    ClickCritItem(10);
    e2e::TypeText("Plaster");
    ClickCritItem(11);
    e2e::TypeText("1");
    ClickCritItem(12);
    e2e::TypeText("m2");
    ClickCritItem(15);  // per surface
    ClickCritItem(6);   // Add
    e2e::Then([] {
      if (!e2e::ScriptMenuChoice(kFileMenu, kSaveItem)) Finding("no save item", "");
      // The element data window closed: the plan window is in front again for the dump.
      e2e::Then([] {
        if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) Finding("no close item", "");
        e2e::Then(WriteDump);
      });
    });
  });
}

// A block of the dump: its name and number, its own lines and its nested blocks in order.
struct Block {
  std::string name;
  long number = 0;
  std::vector<std::string> lines;
  std::vector<std::unique_ptr<Block>> children;
  std::vector<std::string> order;  // "line" or "block" in the order they came
};

struct Parsed {
  Block root;
  bool balanced = true;
  bool bareLineFeed = false;
  bool braceWithoutEmptyLine = false;
  std::vector<std::string> lines;
};

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of("\t ");
  size_t e = s.find_last_not_of("\t ");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

Parsed Parse(const std::string& text) {
  Parsed p;
  size_t at = 0;
  while (at < text.size()) {
    const size_t e = text.find("\r\n", at);
    const std::string line = text.substr(at, e == std::string::npos ? std::string::npos : e - at);
    if (line.find('\n') != std::string::npos || e == std::string::npos) p.bareLineFeed = true;
    p.lines.push_back(line);
    if (e == std::string::npos) break;
    at = e + 2;
  }
  std::vector<Block*> stack{&p.root};
  for (size_t i = 0; i < p.lines.size(); ++i) {
    const std::string t = Trimmed(p.lines[i]);
    if (t.size() > 2 && t.back() == '{') {
      if (i == 0 || !Trimmed(p.lines[i - 1]).empty()) p.braceWithoutEmptyLine = true;
      auto b = std::make_unique<Block>();
      const size_t sp = t.find(' ');
      b->name = t.substr(0, sp);
      b->number = std::atol(t.c_str() + sp);
      Block* raw = b.get();
      stack.back()->order.push_back("block");
      stack.back()->children.push_back(std::move(b));
      stack.push_back(raw);
    } else if (t == "}") {
      if (stack.size() == 1) p.balanced = false;
      else stack.pop_back();
    } else if (!t.empty()) {
      stack.back()->lines.push_back(t);
      stack.back()->order.push_back("line");
    }
  }
  if (stack.size() != 1) p.balanced = false;
  return p;
}

// A LENGTH item in metres: a decimal number, or the feet-and-inch form of a plan in feet and inches
// (8'-2.4252" is 2.5 m).
double Metres(const std::string& item) {
  const size_t foot = item.find('\'');
  if (foot == std::string::npos) return std::atof(item.c_str());
  const bool negative = !item.empty() && item[0] == '-';
  const double feet = std::fabs(std::atof(item.c_str()));
  const double inches = foot + 2 < item.size() ? std::atof(item.c_str() + foot + 2) : 0.0;
  return (negative ? -1.0 : 1.0) * (feet * 0.3048 + inches * 0.0254);
}

std::vector<const Block*> Named(const Block& b, const std::string& name) {
  std::vector<const Block*> out;
  for (const auto& c : b.children)
    if (c->name == name) out.push_back(c.get());
  return out;
}

class PlanDumpProgram : public e2e::ProgramTest {};

TEST_F(PlanDumpProgram, AWallWithAWindowIsOneBlockWithTheWindowNestedBeforeTheBodyLines) {
  const e2e::RunResult r = Run([] { e2e::PlaceOpeningInWall(kWindowTool, WriteDump); });
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("windows"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("dump")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_EQ(m.find("S 697"), std::string::npos) << "no failure reported";
  const Parsed p = Parse(r.Get("dump"));
  ASSERT_GE(p.lines.size(), 3u);
  EXPECT_EQ(p.lines[0].rfind("# Murvidax PlanDump 1.00 , ", 0), 0u) << p.lines[0];
  EXPECT_TRUE(p.lines[1].empty());
  EXPECT_TRUE(p.balanced) << r.Get("dump");
  EXPECT_FALSE(p.bareLineFeed);
  EXPECT_FALSE(p.braceWithoutEmptyLine) << "every opening brace follows an empty line";
  EXPECT_FALSE(Named(p.root, "PEN").empty());
  const std::vector<const Block*> walls = Named(p.root, "WALL");
  ASSERT_EQ(walls.size(), 1u) << r.Get("dump");
  const Block& wall = *walls[0];
  const std::vector<const Block*> windows = Named(wall, "WINDOW");
  ASSERT_EQ(windows.size(), 1u) << "the window's block is nested in its wall's\n" << r.Get("dump");
  EXPECT_TRUE(Named(p.root, "WINDOW").empty());
  // The head, "4" and the four outline corners, the angles and sizes, the side flag, pen and fill,
  // materials: then the window, then the body (radius 0 of a straight wall, cut count, face count 2 for
  // one hole) and the quantities.
  ASSERT_GE(wall.lines.size(), 12u) << r.Get("dump");
  EXPECT_EQ(std::atol(wall.lines[1].c_str()), 4) << wall.lines[1];
  size_t firstBlock = 0;
  while (firstBlock < wall.order.size() && wall.order[firstBlock] != "block") ++firstBlock;
  ASSERT_LT(firstBlock, wall.order.size());
  EXPECT_EQ(firstBlock, 12u) << "the window comes after the wall's defining lines";
  const size_t bodyAt = 12;
  EXPECT_EQ(std::atof(wall.lines[bodyAt].c_str()), 0.0) << "radius of a straight wall";
  EXPECT_EQ(std::atol(wall.lines[bodyAt + 2].c_str()), 2) << "the wall face and the window's hole: "
                                                          << wall.lines[bodyAt + 2];
  // The window's block: its head, the part's name, its place on the wall (x 2.5 along the wall at y
  // 0 of the plan) and the parameter list.
  const Block& win = *windows[0];
  ASSERT_GE(win.lines.size(), 6u) << r.Get("dump");
  EXPECT_EQ(win.lines[1].front(), '"') << win.lines[1];
  EXPECT_NEAR(Metres(win.lines[2]), 2.5, 0.001) << win.lines[2];
}

TEST_F(PlanDumpProgram, FourWallsAndASlabGiveFourWallBlocksAndASlabWithItsContour) {
  const e2e::RunResult r = Run([] { placed_door_steps::DrawWallsAndASlab(WriteDump); });
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  const Parsed p = Parse(r.Get("dump"));
  EXPECT_TRUE(p.balanced) << r.Get("dump");
  EXPECT_EQ(Named(p.root, "WALL").size(), 4u) << r.Get("dump");
  const std::vector<const Block*> slabs = Named(p.root, "SLAB");
  ASSERT_EQ(slabs.size(), 1u) << r.Get("dump");
  // Head, contour pen and line type, pen and fill, the contour count (1) and the closed contour of the
  // rectangle: its count then its points.
  const Block& slab = *slabs[0];
  ASSERT_GE(slab.lines.size(), 6u) << r.Get("dump");
  EXPECT_EQ(std::atol(slab.lines[3].c_str()), 1) << slab.lines[3];
  const long points = std::atol(slab.lines[4].c_str());
  EXPECT_GE(points, 4) << slab.lines[4];
  ASSERT_GE(slab.lines.size(), static_cast<size_t>(5 + points + 4)) << r.Get("dump");
  // After the points: top offset, thickness, three materials, area and volume (a 4 x 2 m slab).
  const std::string& qty = slab.lines[static_cast<size_t>(5 + points + 3)];
  EXPECT_NEAR(std::atof(qty.c_str()), 8.0, 0.01) << qty;
}

TEST_F(PlanDumpProgram, TheWallsPropertiesFromTheirElementDataAreTheirPropertiesBlocks) {
  // The element data file is kept in the library folder.
  const std::string lib = TestOutputPath("plan_dump_props_lib");
  emu::RemoveHostTree(lib);
  ASSERT_EQ(mkdir(lib.c_str(), 0700), 0) << lib;
  e2e::RunOptions options;
  options.libraryFolders = {lib};
  const e2e::RunResult r = Run([] { placed_door_steps::DrawWallsAndASlab(WriteWallPropertiesThenDump); }, options);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_TRUE(r.Has("dump")) << r.Describe();
  const Parsed p = Parse(r.Get("dump"));
  EXPECT_TRUE(p.balanced) << r.Get("dump");
  const std::vector<const Block*> walls = Named(p.root, "WALL");
  ASSERT_EQ(walls.size(), 4u) << r.Get("dump");
  for (const Block* wall : walls) {
    const std::vector<const Block*> props = Named(*wall, "PROPERTIES");
    ASSERT_EQ(props.size(), 1u) << r.Get("dump");
    EXPECT_EQ(props[0]->number, wall->number) << "the block carries the element's id";
    const std::vector<const Block*> desc = Named(*props[0], "DESCRIPTOR");
    ASSERT_EQ(desc.size(), 1u) << r.Get("dump");
    ASSERT_FALSE(desc[0]->lines.empty());
    EXPECT_NE(desc[0]->lines[0].find("Rendered"), std::string::npos) << desc[0]->lines[0];
    EXPECT_EQ(desc[0]->lines[0].front(), '"') << desc[0]->lines[0];
    const std::vector<const Block*> comps = Named(*props[0], "COMPONENTS");
    ASSERT_EQ(comps.size(), 1u) << r.Get("dump");
    ASSERT_EQ(comps[0]->lines.size(), 2u) << r.Get("dump");
    EXPECT_EQ(std::atol(comps[0]->lines[0].c_str()), 1);
    EXPECT_EQ(comps[0]->lines[1].rfind("\"Plaster\" 1", 0), 0u) << comps[0]->lines[1];
    EXPECT_NE(comps[0]->lines[1].find("\"m2/"), std::string::npos) << comps[0]->lines[1];
  }
  // The slab has no element data: no PROPERTIES block.
  const std::vector<const Block*> slabs = Named(p.root, "SLAB");
  ASSERT_EQ(slabs.size(), 1u);
  EXPECT_TRUE(Named(*slabs[0], "PROPERTIES").empty());
}

// ---- Placed library parts with their properties ----

std::string gPropsLibrary;  // the copy of the test library whose parts have properties
constexpr int16_t kDoorTool = 6, kObjectTool = 7, kLampTool = 8;

// Each part's properties text (one key-file block: a descriptor and a component) and properties
// script, named after the part.
struct PartProps {
  const char* file;
  const char* word;
};
constexpr PartProps kPartProps[] = {
    {"Test Door.mpd", "Door"}, {"Test Window.mpw", "Window"}, {"Test Table.mpo", "Table"}, {"Test Lamp.mpl", "Lamp"}};

void AddPartProperties() {
  int added = 0;
  for (const PartProps& p : kPartProps) {
    const std::string word = p.word;
    const std::string text = "0,0\r{\r" + word + " frame\r(Wood # 2 pcs )\r}\r";
    const std::string script = "DESCRIPTOR \"Made " + word + "\"\nCOMPONENT \"Glass\", 1.5, \"m2\", 1\n";
    added += AddTestPartSection(gPropsLibrary, p.file, kSectPROP, text) ? 1 : 0;
    added += AddTestPartSection(gPropsLibrary, p.file, kSectPRSC, script) ? 1 : 0;
  }
  Finding("sections added", added);
}

// A tool's button and a click at p, with the second click an opening asks for (its side) at q.
void PlaceWithTool(int16_t tool, Coord p, Coord q, std::function<void()> next) {
  static std::function<void()> gNext;
  static Coord gSide;
  gNext = std::move(next);
  gSide = q;
  if (!e2e::ClickTool(tool)) return e2e::QuitByMenu();
  e2e::Then([p] {
    if (!e2e::ClickPlan(p)) Finding("point off", "");
    e2e::Then([] {
      if (LoopState().nesting > 1 && !e2e::ClickPlan(gSide)) Finding("point off", "side");
      e2e::Then([] { gNext(); });
    });
  });
}

void PlacePartsThenDump() {
  AddPartProperties();
  e2e::PlaceOpeningInWall(kWindowTool, [] {
    PlaceWithTool(kDoorTool, Coord{1, 0}, Coord{1, -1}, [] {
      PlaceWithTool(kObjectTool, Coord{2, 3}, Coord{3, 3}, [] {
        PlaceWithTool(kLampTool, Coord{4, 3}, Coord{5, 3}, [] {
          Finding("doors", e2e::CountLiveElems(kDoorType));
          Finding("objects", e2e::CountLiveElems(kSymbType));
          Finding("lamps", e2e::CountLiveElems(kLightType));
          WriteDump();
        });
      });
    });
  });
}

// The PROPERTIES blocks of a part's block: the text's (descriptor "<word> frame", component Wood 2
// pcs) and the script's (descriptor "Made <word>", component Glass 1.5 m2), each numbered by the
// element.
void ExpectPartProperties(const Block& block, const std::string& word, const std::string& dump) {
  const std::vector<const Block*> props = Named(block, "PROPERTIES");
  ASSERT_EQ(props.size(), 2u) << word << "\n" << dump;
  std::vector<std::string> descriptors, components;
  for (const Block* p : props) {
    EXPECT_EQ(p->number, block.number) << word;
    for (const Block* d : Named(*p, "DESCRIPTOR"))
      for (const std::string& l : d->lines) descriptors.push_back(l);
    for (const Block* c : Named(*p, "COMPONENTS")) {
      ASSERT_EQ(c->lines.size(), 2u) << word << "\n" << dump;
      EXPECT_EQ(std::atol(c->lines[0].c_str()), 1) << word;
      components.push_back(c->lines[1]);
    }
  }
  ASSERT_EQ(descriptors.size(), 2u) << word << "\n" << dump;
  EXPECT_NE(descriptors[0].find(word + " frame"), std::string::npos) << descriptors[0];
  EXPECT_EQ(descriptors[1], "\"Made " + word + "\"") << descriptors[1];
  ASSERT_EQ(components.size(), 2u) << word << "\n" << dump;
  EXPECT_EQ(components[0].rfind("\"Wood\" 2", 0), 0u) << components[0];
  EXPECT_EQ(components[1].rfind("\"Glass\" 1.5", 0), 0u) << components[1];
  EXPECT_NE(components[1].find("\"m2/"), std::string::npos) << components[1];
}

TEST_F(PlanDumpProgram, PlacedPartsCarryTheirPartsPropertiesTextAndScriptOutput) {
  gPropsLibrary = e2e::CopyTestLibrary("mxdumpprops");
  ASSERT_FALSE(gPropsLibrary.empty());
  e2e::RunOptions options;
  options.libraryFolders = {gPropsLibrary};
  const e2e::RunResult r = Run(PlacePartsThenDump, options);
  std::filesystem::remove_all(gPropsLibrary);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("sections added"), 8) << r.Describe();
  ASSERT_EQ(r.Int("windows"), 1) << r.Describe();
  ASSERT_EQ(r.Int("doors"), 1) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  ASSERT_EQ(r.Int("lamps"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("dump")) << r.Describe();
  const std::string& dump = r.Get("dump");
  const Parsed p = Parse(dump);
  EXPECT_TRUE(p.balanced) << dump;
  const std::vector<const Block*> walls = Named(p.root, "WALL");
  ASSERT_EQ(walls.size(), 1u) << dump;
  const std::vector<const Block*> windows = Named(*walls[0], "WINDOW");
  const std::vector<const Block*> doors = Named(*walls[0], "DOOR");
  const std::vector<const Block*> symbols = Named(p.root, "SYMBOL");
  const std::vector<const Block*> lights = Named(p.root, "LIGHT");
  ASSERT_EQ(windows.size(), 1u) << dump;
  ASSERT_EQ(doors.size(), 1u) << dump;
  ASSERT_EQ(symbols.size(), 1u) << dump;
  ASSERT_EQ(lights.size(), 1u) << dump;
  ExpectPartProperties(*windows[0], "Window", dump);
  ExpectPartProperties(*doors[0], "Door", dump);
  ExpectPartProperties(*symbols[0], "Table", dump);
  ExpectPartProperties(*lights[0], "Lamp", dump);
  // The wall's own properties come from the walls' element data, of which there is none here.
  EXPECT_TRUE(Named(*walls[0], "PROPERTIES").empty()) << dump;
}

}  // namespace

}  // namespace plan_dump_program_test
