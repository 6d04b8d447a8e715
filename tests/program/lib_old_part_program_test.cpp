// A library part of the first file format (version 12, its parameters in the old form) placed and
// drawn through the real program: the loader reads its old header and converts its parameter list,
// and its 2D script draws the two diagonals of its A by B rectangle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "database/element_tables.h"
#include "database/selection.h"
#include "database/record_layouts.h"
#include "library/lib_symbols.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "platform/backend/headless.h"
#include "program/program_rig.h"
#include "shell/run_state.h"
#include "support/other_order_part.h"
#include "support/test_old_library.h"

namespace lib_old_part_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kObjectTool = 7;

// The diagonals of the 2 by 1 part cross at (1, 0.5),
// and the first one passes (0.5, 0.25).
void NoteInk(const std::string& key, Coord p) {
  Finding(key + " crossing", e2e::InkIn(Coord{p.x + 0.96, p.y + 0.46}, Coord{p.x + 1.04, p.y + 0.54}));
  Finding(key + " quarter", e2e::InkIn(Coord{p.x + 0.46, p.y + 0.21}, Coord{p.x + 0.54, p.y + 0.29}));
}

// The object tool places the library's object at (3, 2); noteInk notes the ink that tells the part's
// drawing before the click and after it, at the placed object's origin. Then the object's part, its
// missing and byte-order flags and its place are noted, and next runs (quitting by default).
void NoteObject(void (*noteInk)(const std::string& key, Coord p)) {
  Finding("objects", e2e::CountLiveElems(kSymbType));
  const int32_t ind = e2e::FirstLiveElem(kSymbType);
  if (ind <= 0) return;
  Symb s;
  std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
  LoadedLibPartInfo info{};
  Finding("object part", GetLoadedLibPart(s.libInd, &info) ? info.title : "");
  Finding("missing", (GetLibPartFlags(s.libInd) & kLibPartMissing) != 0 ? 1 : 0);
  Finding("flags", GetLibPartFlags(s.libInd) & (kLibPartMissing | kLibPartForeignOrder));
  const LibPartData* data = GetLibPartDataSlot(s.libInd);
  Finding("default symbol", data != nullptr && IsLibPartDefault(data->symbol) ? 1 : 0);
  e2e::FindingReal("at x", s.pos.x);
  e2e::FindingReal("at y", s.pos.y);
  noteInk("after", s.pos);
}

void PlaceObject(void (*noteInk)(const std::string& key, Coord p),
                 std::function<void()> next = [] { e2e::QuitByMenu(); }) {
  const Coord at{3.0, 2.0};
  noteInk("before", at);
  if (!ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([at, noteInk, next] {
    tb::Point pt{};
    if (!e2e::PlanPoint(at, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!ClickPlan(at)) return e2e::QuitByMenu();
    Then([noteInk, next] {
      NoteObject(noteInk);
      e2e::NoteModals();
      next();
    });
  });
}

class LibOldPartProgramTest : public e2e::ProgramTest {};

TEST_F(LibOldPartProgramTest, AFirstFormatPartIsPlacedAndDrawnByItsScript) {
  e2e::RunOptions options;
  options.libraryFolders = {TestOldLibraryPath()};
  const e2e::RunResult r = Run([] { PlaceObject(NoteInk); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Get("object part"), "Old Table");
  EXPECT_EQ(r.Int("missing"), 0) << r.Describe();
  EXPECT_GT(r.Int("after crossing"), r.Int("before crossing")) << r.Describe();
  // The diagonal from (0, 0) to (2, 1) passes (0.5, 0.25).
  EXPECT_GT(r.Int("after quarter"), r.Int("before quarter")) << r.Describe();
}

// "Old Symbol" draws its converted array-form symbol: the line from (1, 2) to (3, 4) passes (2, 3), the
// circle of radius 2 about (5, 5) passes (5, 3) and the arc of radius 2 about the origin passes
// (1.414, 1.414).
void NoteSymbolInk(const std::string& key, Coord p) {
  Finding(key + " line", e2e::InkIn(Coord{p.x + 1.96, p.y + 2.96}, Coord{p.x + 2.04, p.y + 3.04}));
  Finding(key + " circle", e2e::InkIn(Coord{p.x + 4.96, p.y + 2.96}, Coord{p.x + 5.04, p.y + 3.04}));
  Finding(key + " arc", e2e::InkIn(Coord{p.x + 1.37, p.y + 1.37}, Coord{p.x + 1.45, p.y + 1.45}));
}

TEST_F(LibOldPartProgramTest, AnOldPartIsDrawnByItsConvertedSymbol) {
  e2e::RunOptions options;
  options.libraryFolders = {TestOld2DLibraryPath()};
  const e2e::RunResult r = Run([] { PlaceObject(NoteSymbolInk); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Get("object part"), "Old Symbol");
  EXPECT_EQ(r.Int("missing"), 0) << r.Describe();
  EXPECT_GT(r.Int("after line"), r.Int("before line")) << r.Describe();
  EXPECT_GT(r.Int("after circle"), r.Int("before circle")) << r.Describe();
  EXPECT_GT(r.Int("after arc"), r.Int("before arc")) << r.Describe();
}

// "Test Table" of the test library: the rectangle of its 1 by 0.6 box.
void NoteTableInk(const std::string& key, Coord p) {
  Finding(key + " bottom", e2e::InkIn(Coord{p.x + 0.46, p.y - 0.04}, Coord{p.x + 0.54, p.y + 0.04}));
  Finding(key + " right", e2e::InkIn(Coord{p.x + 0.96, p.y + 0.26}, Coord{p.x + 1.04, p.y + 0.34}));
}

constexpr const char* kMacPlan = "Mac Order Table";

void PlaceTableAndSave() {
  PlaceObject(NoteTableInk, [] { e2e::SavePlanAs(kMacPlan, [] { e2e::QuitByMenu(); }); });
}

// The plan opened at start (named on the command line, as a user opens a document), once the start
// is over.
void LookAtTablePlan() {
  static int tries = 0;
  if (StartupRunning() && ++tries < 500) {
    e2e::Pause(1);
    return Then(LookAtTablePlan);
  }
  NoteObject([](const std::string&, Coord) {});
  e2e::NoteModals();
  e2e::QuitByMenu();
}

constexpr int16_t kArrowToolButton = 1;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kSettingsItem = 22;
constexpr int16_t kObjectDlg = 1200;
constexpr int16_t kByteOrderAlert = 832;

// The plan opened at start: the object selected with the arrow tool by a click on its origin, and
// Options > the settings of the selection, answered OK on the byte-order alert and Cancel in the
// object dialog.
void OpenSettingsOfTablePlan() {
  static int tries = 0;
  if (StartupRunning() && ++tries < 500) {
    e2e::Pause(1);
    return Then(OpenSettingsOfTablePlan);
  }
  if (!ClickTool(kArrowToolButton)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan(Coord{3.0, 2.0})) return e2e::QuitByMenu();
    Then([] {
      Finding("selected", SelListCount());
      tb::AnswerModal(kByteOrderAlert, {tb::ClickItem(1)});
      tb::AnswerModal(kObjectDlg, {tb::ClickItem(2)});
      if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
      e2e::AfterModal(kObjectDlg, 0, [] {
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

class LibOldPartMacOrderProgramTest : public e2e::ProgramTest {
 protected:
  void TearDown() override {
    if (!library_.empty()) std::filesystem::remove_all(library_);
    e2e::ProgramTest::TearDown();
  }
  // A copy of the test library (named folder) from which the plan kMacPlan gets a table placed and
  // saved; the table's part file is then replaced by the same part in the Macintosh byte order. The
  // run that placed the table is given back.
  e2e::RunResult PlaceTableThenMakeItsPartMacintosh(const std::string& folder) {
    library_ = e2e::CopyTestLibrary(folder);
    EXPECT_FALSE(library_.empty());
    e2e::RunOptions options;
    options.libraryFolders = {library_};
    const e2e::RunResult placed = Run(PlaceTableAndSave, options);
    const std::string table = library_ + "/Test Table.mpo";
    std::string bytes;
    {
      std::ifstream in(table, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string mac = PartFileToOtherOrder(bytes, kLibMacOrder);
    EXPECT_FALSE(mac.empty());
    std::ofstream out(table, std::ios::binary | std::ios::trunc);
    out.write(mac.data(), static_cast<std::streamsize>(mac.size()));
    return placed;
  }
  // The plan opened again at start in the home of the run that placed the table.
  e2e::RunResult ReopenPlan(const e2e::RunResult& placed, void (*steps)()) {
    e2e::RunOptions again;
    again.home = placed.home;
    again.arguments = {placed.home + "/" + kMacPlan + ".mvp"};
    return Run(steps, again);
  }
  std::string library_;
};

// A plan holds an object placed from "Test Table"; the library's file of that part is then replaced
// by the same part written on the Macintosh (the whole file in the big-endian order). The loader
// refuses the file: the object of the plan opened again stands missing for its byte order with the
// default object's symbol data, and no alert comes up.
TEST_F(LibOldPartMacOrderProgramTest, APartFileOfTheMacintoshByteOrderStandsMissingWithTheDefaultObject) {
  const e2e::RunResult placed = PlaceTableThenMakeItsPartMacintosh("mxmacorder");
  ASSERT_TRUE(placed.exited) << placed.Describe();
  ASSERT_EQ(placed.Int("objects"), 1) << placed.Describe();
  ASSERT_EQ(placed.Get("object part"), "Test Table") << placed.Describe();
  ASSERT_EQ(placed.Int("flags"), 0) << placed.Describe();
  ASSERT_GT(placed.Int("after bottom"), 0) << "the table draws itself; " << placed.Describe();
  ASSERT_GT(placed.Int("after right"), 0) << placed.Describe();
  ASSERT_TRUE(std::filesystem::exists(placed.home + "/" + kMacPlan + ".mvp")) << placed.Describe();
  const e2e::RunResult r = ReopenPlan(placed, LookAtTablePlan);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Get("object part"), "Test Table");
  EXPECT_EQ(r.Int("flags"), kLibPartMissing | kLibPartForeignOrder) << r.Describe();
  EXPECT_EQ(r.Int("default symbol"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("at x"), 3.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("at y"), 2.0, 1e-6) << r.Describe();
  for (const std::string& m : r.All("modal")) {
    EXPECT_EQ(m.find("708"), std::string::npos) << "no alert for a file of the other byte order: " << m;
  }
}

// The settings of an object whose part file is in the Macintosh byte order: the dialog opens on the
// element's part all the same, after one alert that names the file and its byte order.
TEST_F(LibOldPartMacOrderProgramTest, TheSettingsOfAnObjectOfAMacintoshPartNameItsByteOrderOnce) {
  const e2e::RunResult placed = PlaceTableThenMakeItsPartMacintosh("mxmacorderdlg");
  ASSERT_TRUE(placed.exited) << placed.Describe();
  ASSERT_EQ(placed.Int("objects"), 1) << placed.Describe();
  const e2e::RunResult r = ReopenPlan(placed, OpenSettingsOfTablePlan);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 1) << r.Describe();
  int byteOrder = 0, dialog = 0;
  for (const std::string& m : r.All("modal")) {
    if (m.find(" " + std::to_string(kByteOrderAlert) + " ") != std::string::npos) {
      ++byteOrder;
      EXPECT_NE(m.find("[Test Table.mpo]"), std::string::npos) << m;
      EXPECT_NE(m.find("[Macintosh]"), std::string::npos) << m;
      EXPECT_EQ(dialog, 0) << "the alert comes before the dialog: " << m;
    }
    if (m.find(" " + std::to_string(kObjectDlg) + " ") != std::string::npos) ++dialog;
  }
  EXPECT_EQ(byteOrder, 1) << r.Describe();
  EXPECT_EQ(dialog, 1) << r.Describe();
}

}  // namespace

}  // namespace lib_old_part_program_test
