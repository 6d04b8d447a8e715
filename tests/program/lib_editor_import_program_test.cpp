// A foreign file imported into the library part editor through the real program: File > Open
// Library Part... offers the kinds of the file add-ons that read into the editor beside the part
// kinds; an STL file chosen there under the STL add-on's kind is read by that add-on (its report and
// the operation's heading reach the add-on log window). A file the add-on cannot read is told in a
// stop alert naming the kind, no editor stays open and no temporary part file is left. A sound STL
// box becomes the part: its 3D script replays the box's binary 3D data scaled to A and B, which take
// the box's size, the 3D view draws the box, and the symbol is the outline of the box in plan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "database/par_records.h"
#include "geom/geom_types.h"
#include "library/editor/lib_edit_rec.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/memory.h"
#include "program/part_editor_steps.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace lib_editor_import_program_test {

namespace {

using e2e::Finding;

constexpr int16_t kTextAlert = 697;
constexpr int16_t kLogWin = 40;

std::string gFolder;
std::set<std::string> gTempBefore;

// The modal dialogs so far, the editor windows open and the add-on log window's text (line ends as
// '|').
void NoteEditorsAndLog() {
  e2e::NoteModals();
  int editors = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) {
    if (GetWinKind(GetWinListWindow(i)) == kEditorWinKind) ++editors;
  }
  Finding("editors", editors);
  std::string log = e2e::TextWinText(kLogWin);
  for (char& c : log) {
    if (c == '\r' || c == '\n') c = '|';
  }
  Finding("log window", log);
}

void OpenBrokenStl() {
  gTempBefore = part_editor_steps::TempFiles();
  // The stop alert of the failed read.
  tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
  part_editor_steps::OpenPartFile(gFolder, "STL (*.stl)", "broken.stl", [] {
    e2e::AfterDialogs([] {
      NoteEditorsAndLog();
      std::string added;
      for (const std::string& f : part_editor_steps::TempFiles()) {
        if (gTempBefore.count(f) == 0) added += f + ";";
      }
      Finding("temp files added", added);
      e2e::QuitByMenu();
    });
  });
}

// The text of a TextEdit handle with its line ends shown as '|'.
std::string TextOf(tb::Handle h) {
  if (h == nullptr) return "";
  std::string text(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = '|';
  }
  return text;
}

// A box from (0, 0, 0) to (2, 1, 0.5) as ASCII STL: two triangles a face, each turning outwards.
void WriteBoxStl(const std::string& path) {
  const double size[3] = {2.0, 1.0, 0.5};
  // The faces by their corners (bit 0 x, bit 1 y, bit 2 z), counterclockwise seen from outside.
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::ofstream out(path, std::ios::binary);
  out << "solid box\n";
  for (const auto& f : faces) {
    const int tris[2][3] = {{f[0], f[1], f[2]}, {f[0], f[2], f[3]}};
    for (const auto& t : tris) {
      out << " facet normal 0 0 0\n  outer loop\n";
      for (int c : t) {
        out << "   vertex " << ((c & 1) != 0 ? size[0] : 0.0) << " " << ((c & 2) != 0 ? size[1] : 0.0) << " "
            << ((c & 4) != 0 ? size[2] : 0.0) << "\n";
      }
      out << "  endloop\n endfacet\n";
    }
  }
  out << "endsolid box\n";
}

void NoteSymbolAndView() {
  part_editor_steps::PickSubWin("Symbol");
  e2e::Pause(30);
  e2e::AfterUpdates([] {
    // Around the middle of each side of the box's outline, and well inside it.
    Finding("front side ink", e2e::InkIn(Coord{0.8, -0.06}, Coord{1.2, 0.06}));
    Finding("back side ink", e2e::InkIn(Coord{0.8, 0.94}, Coord{1.2, 1.06}));
    Finding("left side ink", e2e::InkIn(Coord{-0.06, 0.3}, Coord{0.06, 0.7}));
    Finding("right side ink", e2e::InkIn(Coord{1.94, 0.3}, Coord{2.06, 0.7}));
    Finding("inside ink", e2e::InkIn(Coord{0.5, 0.25}, Coord{1.5, 0.75}));
    part_editor_steps::EditorToFront([] {
      part_editor_steps::PickSubWin("3D View");
      e2e::AfterDialogs([] {
        e2e::NoteModals();
        e2e::AfterUpdates([] {
          tb::WindowPtr view = FindWinOfOwner(28, part_editor_steps::Editor());
          Finding("3d windows", view != nullptr ? 1 : 0);
          if (view != nullptr) Finding("3d ink", e2e::PixelsUnlikeBackground(view, view->portRect));
          // Closing the editor without saving the part.
          tb::AnswerModal(698, {tb::ClickItem(3)});
          e2e::QuitByMenu();
        });
      });
    });
  });
}

void OpenBoxStl() {
  part_editor_steps::OpenPartFile(gFolder, "STL (*.stl)", "box.stl", [] {
    e2e::AfterDialogs([] {
      NoteEditorsAndLog();
      LibEditRec* rec = part_editor_steps::EditorRec();
      if (rec == nullptr) {
        e2e::QuitByMenu();
        return;
      }
      Finding("3d script", TextOf(rec->script3D));
      if (rec->pars != nullptr) {
        const int32_t size = tb::GetHandleSize(rec->pars);
        e2e::FindingReal("A", GetLetterPar(rec->pars, size, 'A', 2));
        e2e::FindingReal("B", GetLetterPar(rec->pars, size, 'B', 2));
      }
      NoteSymbolAndView();
    });
  });
}

// The three lines of three_lines.dxf (from (1, 1) to (6, 1), up to (6, 4), back to (1, 4)), opened
// in the part editor: dialog 426 confirmed as it comes, then the symbol window.
void OpenThreeLinesDxf() {
  tb::AnswerModal(426, {tb::ClickItem(1)});
  part_editor_steps::OpenPartFile(gFolder, "DXF drawing (*.dxf)", "three_lines.dxf", [] {
    e2e::AfterDialogs([] {
      NoteEditorsAndLog();
      if (part_editor_steps::EditorRec() == nullptr) return e2e::QuitByMenu();
      part_editor_steps::PickSubWin("Symbol");
      e2e::Pause(30);
      e2e::AfterUpdates([] {
        Finding("bottom line ink", e2e::InkIn(Coord{3.3, 0.94}, Coord{3.7, 1.06}));
        Finding("right line ink", e2e::InkIn(Coord{5.94, 2.3}, Coord{6.06, 2.7}));
        Finding("top line ink", e2e::InkIn(Coord{3.3, 3.94}, Coord{3.7, 4.06}));
        Finding("left side ink", e2e::InkIn(Coord{0.94, 2.3}, Coord{1.06, 2.7}));
        Finding("inside ink", e2e::InkIn(Coord{2.0, 1.5}, Coord{5.0, 3.5}));
        tb::AnswerModal(698, {tb::ClickItem(3)});
        e2e::QuitByMenu();
      });
    });
  });
}

class LibEditorImportProgramTest : public e2e::ProgramTest {};

// File > Open Library Part... offers the DXF kind; a DXF drawing chosen there asks the reading
// options (dialog 426) and becomes the new part's 2D symbol: the symbol window shows its three lines
// where the file has them and nothing where it has none (the fourth side stays open).
TEST_F(LibEditorImportProgramTest, ADxfDrawingOpenedInThePartEditorBecomesThePartsSymbol) {
  e2e::RunOptions options;
  options.home = e2e::NewHome("dxf-import");
  ASSERT_FALSE(options.home.empty());
  gFolder = std::filesystem::canonical(options.home).string();
  const char* data = std::getenv("MX_TEST_DATA");
  ASSERT_NE(data, nullptr);
  std::filesystem::copy_file(std::string(data) + "/dxf/three_lines.dxf", gFolder + "/three_lines.dxf");
  const e2e::RunResult r = Run(OpenThreeLinesDxf, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.exitStatus, 0) << r.Describe();
  bool asked = false;
  for (const std::string& m : r.All("modal")) {
    if (m.find("D 426 item 1") != std::string::npos) asked = true;
  }
  EXPECT_TRUE(asked) << "the reading's options\n" << r.Describe();
  ASSERT_EQ(r.Int("editors"), 1) << r.Describe();
  EXPECT_NE(r.Get("log window").find("three_lines.dxf"), std::string::npos) << r.Describe();
  for (const char* side : {"bottom line ink", "right line ink", "top line ink"}) {
    EXPECT_GT(r.Int(side), 0) << side << ": " << r.Describe();
  }
  EXPECT_EQ(r.Int("left side ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("inside ink"), 0) << r.Describe();
}

TEST_F(LibEditorImportProgramTest, AnStlBoxOpenedInThePartEditorBecomesThePartsBodyAndSymbol) {
  e2e::RunOptions options;
  options.home = e2e::NewHome("stl-box-import");
  ASSERT_FALSE(options.home.empty());
  gFolder = std::filesystem::canonical(options.home).string();
  WriteBoxStl(gFolder + "/box.stl");
  const e2e::RunResult r = Run(OpenBoxStl, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.exitStatus, 0) << r.Describe();
  ASSERT_EQ(r.Int("editors"), 1) << r.Describe();
  EXPECT_NE(r.Get("log window").find("STL: 12 triangles read."), std::string::npos) << r.Describe();
  const std::string script = r.Get("3d script");
  EXPECT_NE(script.find("MULX\tA/    2.000000|"), std::string::npos) << script;
  EXPECT_NE(script.find("MULY\tB/    1.000000|"), std::string::npos) << script;
  EXPECT_NE(script.find("BINARY 1,1|"), std::string::npos) << script;
  EXPECT_NEAR(r.Real("A"), 2.0, 1e-9) << r.Describe();
  EXPECT_NEAR(r.Real("B"), 1.0, 1e-9) << r.Describe();
  for (const char* side : {"front side ink", "back side ink", "left side ink", "right side ink"}) {
    EXPECT_GT(r.Int(side), 0) << side << ": " << r.Describe();
  }
  EXPECT_EQ(r.Int("inside ink"), 0) << "the symbol is the outline alone: " << r.Describe();
  ASSERT_EQ(r.Int("3d windows"), 1) << r.Describe();
  EXPECT_GT(r.Int("3d ink"), 500) << "the box replayed from its binary data: " << r.Describe();
  // Alert 845 tells that the 3D script made no body.
  for (const std::string& m : r.All("modal")) EXPECT_NE(m.rfind("N 845", 0), 0u) << r.Describe();
}

TEST_F(LibEditorImportProgramTest, AnStlFileChosenInTheOpenLibraryPartDialogIsReadByItsAddOn) {
  e2e::RunOptions options;
  options.home = e2e::NewHome("stl-import");
  ASSERT_FALSE(options.home.empty());
  gFolder = std::filesystem::canonical(options.home).string();
  {
    // Far too short for the 84-byte head of a binary STL file and no text form either.
    std::ofstream out(gFolder + "/broken.stl", std::ios::binary);
    out << "not a model";
  }
  const e2e::RunResult r = Run(OpenBrokenStl, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.exitStatus, 0) << r.Describe();
  const std::string log = r.Get("log window");
  EXPECT_NE(log.find("Add-on operation: broken.stl"), std::string::npos) << log << "\n" << r.Describe();
  EXPECT_NE(log.find("The STL file cannot be read"), std::string::npos) << log;
  bool alerted = false;
  for (const std::string& m : r.All("modal")) {
    if (m.find("Reading failed: STL") != std::string::npos) alerted = true;
  }
  EXPECT_TRUE(alerted) << r.Describe();
  EXPECT_EQ(r.Int("editors"), 0) << r.Describe();
  EXPECT_EQ(r.Get("temp files added"), "") << r.Describe();
}

}  // namespace

}  // namespace lib_editor_import_program_test
