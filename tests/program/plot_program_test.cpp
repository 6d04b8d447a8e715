// Plotting through the real program: a 10 x 5 m rectangle of lines and a diagonal drawn with the
// line tool, the diagonal given pen 2 with the pen and layer change, the fixed-pen plotter chosen
// with File > Plotter Setup, then File > Plot at 1:100 to a file chosen in the Save dialog and
// again to serial port 1 (here a plain file). The HP-GL is read
// back by hp2xx (the drawing's extent and the pens it uses) and by a parse of its commands (the
// segments drawn, with which pen). A picture pasted into the plan plots as its frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/dialogs.h"
#include "program/output_readers.h"
#include "program/program_rig.h"
#include "support/spooler_stand_ins.h"
#include "support/test_output.h"

namespace plot_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;
using output_readers::PenDownSegments;
using output_readers::ReadFile;
using output_readers::RunTool;
using output_readers::Segment;

constexpr int16_t kLineTool = 21;
constexpr int16_t kArrowTool = 1;
constexpr int16_t kLineMethodRef = 1135;  // 1 single, 3 rectangle
constexpr int16_t kFileMenu = 129;
constexpr int16_t kPlotItem = 18;
constexpr int16_t kSetupItem = 17;
constexpr int16_t kSetupDlg = 5101;
constexpr int16_t kModelPopup = 44;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kPenLayerItem = 21;
constexpr int16_t kPenLayerDlg = 2003;
constexpr int16_t kPlotDlg = 5104;
constexpr int16_t kToPort = 9;
constexpr int16_t kToChosenFile = 10;
constexpr int16_t kPlotScale = 32;
constexpr int16_t kSaveDlg = 174;
constexpr int16_t kFileNameItem = 2003;

// File > Plot at 1:100 to a file chosen at plot time, answered "plan.plt"; then again to the port.
void PlotToFileThenPort() {
  Finding("lines", e2e::CountLiveElems(kLineType));
  tb::AnswerModal(kPlotDlg, {tb::ClickItem(kToChosenFile), tb::TypeIntoItem(kPlotScale, "100"), tb::ClickItem(1)});
  tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, "plan.plt"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kPlotItem)) Finding("no plot item", "");
  e2e::AfterModal(kSaveDlg, 0, [] {
    Finding("file", e2e::HomeFile("plan.plt"));
    tb::AnswerModal(kPlotDlg, {tb::ClickItem(kToPort), tb::TypeIntoItem(kPlotScale, "100"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kPlotItem)) Finding("no plot item", "");
    e2e::AfterModal(kPlotDlg, 0, [] { e2e::QuitByMenu(); });
  });
}

// File > Plotter Setup: the fixed-pen model chosen, OK; then the plots.
void PlotThenQuit() {
  tb::AnswerModal(kSetupDlg, {tb::PickPopupEntry(kModelPopup, 1), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) Finding("no setup item", "");
  e2e::AfterModal(kSetupDlg, 0, [] { PlotToFileThenPort(); });
}

void DrawAndPlot() {
  if (!ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kLineMethodRef, 3)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({10, 5})) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickInfoBoxChoice(kLineMethodRef, 1)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({0, 0}) || !ClickPlan({10, 5})) return e2e::QuitByMenu();
          Then([] {
            if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
            Then([] {
              if (!ClickPlan({6, 3})) return e2e::QuitByMenu();
              Then([] {
                tb::AnswerModal(kPenLayerDlg, {tb::TypeIntoItem(7, "2"), tb::ClickItem(1)});
                if (!e2e::ScriptMenuChoice(kOptionsMenu, kPenLayerItem)) return e2e::QuitByMenu();
                e2e::AfterModal(kPenLayerDlg, 0, [] { PlotThenQuit(); });
              });
            });
          });
        });
      });
    });
  });
}

// A 10 x 5 m rectangle, the fixed-pen plotter, then File > Plot with 1" = 20' (1:240) picked from
// the imperial scale popup (the program's working units are feet and inches) and a file chosen at
// plot time.
constexpr int16_t kImperialScalePopup = 34;
void RectangleThenPlotAt200() {
  if (!ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kLineMethodRef, 3)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({10, 5})) return e2e::QuitByMenu();
      Then([] {
        tb::AnswerModal(kSetupDlg, {tb::PickPopupEntry(kModelPopup, 1), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) Finding("no setup item", "");
        e2e::AfterModal(kSetupDlg, 0, [] {
          // Entry 13 of the imperial popup is 1:240.
          tb::AnswerModal(kPlotDlg, {tb::ClickItem(kToChosenFile), tb::PickPopupEntry(kImperialScalePopup, 13),
                                     tb::ClickItem(1)});
          tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, "scaled.plt"), tb::ClickItem(1)});
          if (!e2e::ScriptMenuChoice(kFileMenu, kPlotItem)) Finding("no plot item", "");
          e2e::AfterModal(kSaveDlg, 0, [] {
            Finding("file", e2e::HomeFile("scaled.plt"));
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

// A line, then File > Plotter Setup: the fixed-pen model, the spooler as its port and, behind the
// port button, the second printer the spooler lists; OK. File > Plot to the port at 1:100.
constexpr int16_t kPortPopup = 34;
constexpr int16_t kPortButton = 35;
constexpr int16_t kChoosePrinterDlg = 5117;
constexpr int16_t kPrinterPopup = 4;
constexpr int16_t kSpoolerPort = 8;
void LineThenPlotToTheChosenPrinter() {
  if (!ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kLineMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({4, 2})) return e2e::QuitByMenu();
      Then([] {
        tb::AnswerModal(kChoosePrinterDlg, {tb::PickPopupEntry(kPrinterPopup, 2), tb::ClickItem(1)});
        tb::AnswerModal(kSetupDlg, {tb::PickPopupEntry(kModelPopup, 1), tb::PickPopupEntry(kPortPopup, kSpoolerPort),
                                    tb::ClickItem(kPortButton), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) Finding("no setup item", "");
        e2e::AfterModal(kSetupDlg, 0, [] {
          int shown = 0;
          for (const tb::ModalRecord& m : tb::GetModalLog()) shown += m.id == kChoosePrinterDlg ? 1 : 0;
          Finding("printer dialog shown", shown);
          tb::AnswerModal(kPlotDlg, {tb::ClickItem(kToPort), tb::TypeIntoItem(kPlotScale, "100"), tb::ClickItem(1)});
          if (!e2e::ScriptMenuChoice(kFileMenu, kPlotItem)) Finding("no plot item", "");
          e2e::AfterModal(kPlotDlg, 0, [] { e2e::QuitByMenu(); });
        });
      });
    });
  });
}

// A line, the programmable-pen plotter chosen in the setup, File > Plot to a file chosen at plot time.
void LineThenPlotWithTheProgrammablePlotter() {
  if (!ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kLineMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({4, 2})) return e2e::QuitByMenu();
      Then([] {
        tb::AnswerModal(kSetupDlg, {tb::PickPopupEntry(kModelPopup, 2), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) Finding("no setup item", "");
        e2e::AfterModal(kSetupDlg, 0, [] {
          tb::AnswerModal(kPlotDlg, {tb::ClickItem(kToChosenFile), tb::TypeIntoItem(kPlotScale, "100"), tb::ClickItem(1)});
          tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, "film.plt"), tb::ClickItem(1)});
          if (!e2e::ScriptMenuChoice(kFileMenu, kPlotItem)) Finding("no plot item", "");
          e2e::AfterModal(kSaveDlg, 0, [] {
            Finding("file", e2e::HomeFile("film.plt"));
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

// A black bitmap of 40 x 30 pixels put on the clipboard as another program would, pasted into the plan
// (Edit > Paste, both clicks at the origin: the picture at its own size); then the fixed-pen plotter
// and File > Plot at 1:100 to a file chosen at plot time.
constexpr int16_t kEditMenu = 130, kPasteItem = 7;
void PastePictureThenPlot() {
  tb::GWorldPtr world = nullptr;
  const tb::Rect bounds{0, 0, 30, 40};
  tb::Handle pict = nullptr;
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) == 0 && world != nullptr) {
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(world, nullptr);
    tb::PaintRect(&bounds);
    tb::SetGWorld(port, device);
    pict = emu::PixMapToDIBPict(tb::GetGWorldPixMap(world), &bounds, emu::kDIBPictValue, 0);
    tb::DisposeGWorld(world);
  }
  tb::ZeroScrap();
  if (pict == nullptr) return e2e::QuitByMenu();
  tb::HLock(pict);
  tb::PutScrap(tb::GetHandleSize(pict), tb::FourCC("PICT"), *pict);
  tb::DisposeHandle(pict);
  if (!e2e::ScriptMenuChoice(kEditMenu, kPasteItem)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({0, 0})) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0})) return e2e::QuitByMenu();
      e2e::Pause(30);
      Then([] {
        Finding("pictures", e2e::CountLiveElems(kPictObjType));
        if (e2e::CountLiveElems(kPictObjType) == 1) {
          PictObj p{};
          std::memcpy(&p, GetPictObjRec(1), sizeof p);
          e2e::FindingReal("width", std::fabs(p.corner.x - p.anchor.x));
          e2e::FindingReal("height", std::fabs(p.corner.y - p.anchor.y));
        }
        tb::AnswerModal(kSetupDlg, {tb::PickPopupEntry(kModelPopup, 1), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) Finding("no setup item", "");
        e2e::AfterModal(kSetupDlg, 0, [] {
          tb::AnswerModal(kPlotDlg, {tb::ClickItem(kToChosenFile), tb::TypeIntoItem(kPlotScale, "100"), tb::ClickItem(1)});
          tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, "picture.plt"), tb::ClickItem(1)});
          if (!e2e::ScriptMenuChoice(kFileMenu, kPlotItem)) Finding("no plot item", "");
          e2e::AfterModal(kSaveDlg, 0, [] {
            Finding("file", e2e::HomeFile("picture.plt"));
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

class PlotProgram : public e2e::ProgramTest {};

// A pen plotter draws no pixels: the pasted picture plots as its frame, four pen-down sides closing
// round a rectangle of the picture's size at 1:100 (40 plotter units to the millimetre), and hp2xx
// reads the plot.
TEST_F(PlotProgram, APastedPicturePlotsAsItsFrame) {
  const e2e::RunResult r = Run(PastePictureThenPlot);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("pictures"), 1) << r.Describe();
  const double w = std::stod(r.Get("width")) * 400.0, h = std::stod(r.Get("height")) * 400.0;
  ASSERT_GT(w, 40.0) << r.Describe();
  ASSERT_GT(h, 40.0) << r.Describe();
  const std::string file = r.Get("file");
  const std::vector<Segment> segs = PenDownSegments(ReadFile(file));
  ASSERT_EQ(segs.size(), 4u) << ReadFile(file) << r.Describe();
  int across = 0, upright = 0;
  for (size_t i = 0; i < segs.size(); ++i) {
    const Segment& s = segs[i];
    const Segment& next = segs[(i + 1) % segs.size()];
    EXPECT_EQ(s.x2, next.x1) << "the sides join, side " << i;
    EXPECT_EQ(s.y2, next.y1) << "the sides join, side " << i;
    const int dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
    if (dy <= 1 && std::abs(dx - w) <= 2.0) ++across;
    if (dx <= 1 && std::abs(dy - h) <= 2.0) ++upright;
  }
  EXPECT_EQ(across, 2) << ReadFile(file);
  EXPECT_EQ(upright, 2) << ReadFile(file);
  const std::string report = TestOutputPath("plot_program_picture_hp2xx.txt");
  const std::string svg = TestOutputPath("plot_program_picture.svg");
  EXPECT_EQ(RunTool({"hp2xx", "-m", "svg", "-f", svg, file}, report), 0) << ReadFile(report);
}

// The programmable-pen plotter's driver chooses film as its media: the plot says so once, after its
// opening and before anything is drawn, and hp2xx still reads it.
TEST_F(PlotProgram, ThePlottersMediaOptionIsSentAfterTheOpening) {
  const e2e::RunResult r = Run(LineThenPlotWithTheProgrammablePlotter);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  const std::string file = r.Get("file");
  std::string plot;
  for (char c : ReadFile(file)) {
    if (c != '\n') plot += c;
  }
  const size_t media = plot.find("MT1;");
  ASSERT_NE(media, std::string::npos) << plot << r.Describe();
  EXPECT_EQ(plot.find("MT", media + 1), std::string::npos) << "once";
  EXPECT_LT(media, plot.find("PD")) << plot;
  EXPECT_EQ(plot.find("QL"), std::string::npos) << "the quality option is off" << plot;
  const std::string report = TestOutputPath("plot_program_film_hp2xx.txt");
  const std::string svg = TestOutputPath("plot_program_film.svg");
  EXPECT_EQ(RunTool({"hp2xx", "-m", "svg", "-f", svg, file}, report), 0) << ReadFile(report);
  EXPECT_EQ(PenDownSegments(ReadFile(file)).size(), 1u);
}

// Stand-ins for the spooler's programs first on PATH (support/spooler_stand_ins.h): lpstat lists two
// queues, lp keeps its arguments and the job it is handed. The printer chosen in the setup dialog
// gets the plot, raw.
TEST_F(PlotProgram, APlotToTheSpoolerGoesToThePrinterChosenInThePlotterSetup) {
  SpoolerStandIns spooler("plot_program_spooler_bin");
  spooler.Put("queues", "first\nsecond\n");
  const e2e::RunResult r = Run(LineThenPlotToTheChosenPrinter);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("printer dialog shown"), 1) << r.Describe();
  const std::string args = ReadFile(spooler.folder() + "/lp-args");
  EXPECT_EQ(args.rfind("-d second -o raw -- ", 0), 0u) << args << r.Describe();
  const std::string job = ReadFile(spooler.folder() + "/lp-job");
  EXPECT_EQ(job.rfind("IN;", 0), 0u) << job;
  EXPECT_EQ(PenDownSegments(job).size(), 1u) << job;
}

// The scale picked from the plot dialog's popup is the plot's: at 1:240 the 10 x 5 m rectangle
// spans 41.7 x 20.8 mm.
TEST_F(PlotProgram, AScaleChosenFromThePlotDialogsPopupIsThePlotsScale) {
  const e2e::RunResult r = Run(RectangleThenPlotAt200);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  const std::string file = r.Get("file");
  const std::string report = TestOutputPath("plot_program_scaled_hp2xx.txt");
  const std::string svg = TestOutputPath("plot_program_scaled.svg");
  ASSERT_EQ(RunTool({"hp2xx", "-m", "svg", "-f", svg, file}, report), 0) << ReadFile(report) << r.Describe();
  const std::string said = ReadFile(report);
  const size_t at = said.find("Coordinate range:");
  ASSERT_NE(at, std::string::npos) << said;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(std::sscanf(said.c_str() + at, "Coordinate range: (%d, %d) ... (%d, %d)", &x0, &y0, &x1, &y1), 4) << said;
  EXPECT_NEAR((x1 - x0) / 40.0, 10000.0 / 240, 0.5) << said;
  EXPECT_NEAR((y1 - y0) / 40.0, 5000.0 / 240, 0.5) << said;
}

// The plot of a plan of five lines (a 10 x 5 m rectangle and its diagonal) in two pens, the
// fixed-pen plotter chosen in the setup dialog, to a file chosen in the Save dialog and then to
// serial port 1 (here a plain file).
TEST_F(PlotProgram, APlanOfFiveLinesInTwoPensPlotsToAFileAndToTheSerialPort) {
  const std::string port = TestOutputPath("plot_program_com1.plt");
  std::ofstream(port).put('x');
  setenv("MX_PORT_COM1", port.c_str(), 1);
  const e2e::RunResult r = Run(DrawAndPlot);
  unsetenv("MX_PORT_COM1");
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("lines"), 5) << r.Describe();

  const std::string file = r.Get("file");
  const std::string plot = ReadFile(file);
  ASSERT_EQ(plot.rfind("IN;", 0), 0u) << file << ": " << plot << r.Describe();
  EXPECT_NE(plot.find('\n'), std::string::npos) << "a file is broken into lines";
  const std::vector<Segment> segs = PenDownSegments(plot);
  ASSERT_EQ(segs.size(), 5u) << plot;
  std::set<int> pens;
  int pen2 = 0;
  for (const Segment& s : segs) {
    pens.insert(s.pen);
    pen2 += s.pen == 2 ? 1 : 0;
  }
  EXPECT_EQ(pens, (std::set<int>{1, 2})) << "the rectangle in pen 1, the diagonal in pen 2";
  EXPECT_EQ(pen2, 1);

  // hp2xx reads the plot: at 1:100 the drawing spans 100 x 50 mm, 40 units to the millimetre.
  const std::string report = TestOutputPath("plot_program_hp2xx.txt");
  const std::string svg = TestOutputPath("plot_program.svg");
  ASSERT_EQ(RunTool({"hp2xx", "-m", "svg", "-f", svg, file}, report), 0) << ReadFile(report);
  const std::string said = ReadFile(report);
  const size_t at = said.find("Coordinate range:");
  ASSERT_NE(at, std::string::npos) << said;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(std::sscanf(said.c_str() + at, "Coordinate range: (%d, %d) ... (%d, %d)", &x0, &y0, &x1, &y1), 4) << said;
  EXPECT_NEAR((x1 - x0) / 40.0, 100.0, 0.5) << said;
  EXPECT_NEAR((y1 - y0) / 40.0, 50.0, 0.5) << said;
  EXPECT_NE(said.find("Pens used: 1 2"), std::string::npos) << said;

  // The port got the same bytes, without the line feeds a file has.
  std::string unbroken;
  for (char c : plot) {
    if (c != '\n') unbroken += c;
  }
  EXPECT_EQ(ReadFile(port), unbroken);
}

}  // namespace

}  // namespace plot_program_test
