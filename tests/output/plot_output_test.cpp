// Plotting through the reference driver: the driver calls and the write buffer, the pens and pen
// passes, and the plot run's geometry, written to a port that is a plain file (and a terminal on a
// pty) and read back as HP-GL commands.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/system_utils.h"
#include "output/drivers/hpgl_driver.h"
#include "output/plot_messages.h"
#include "output/plot_models.h"
#include "output/plot_output.h"
#include "output/plot_pens.h"
#include "output/plot_run.h"
#include "output/plotter_records.h"
#include "output/plotter_settings.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/modules.h"
#include "platform/win32/serial_ports.h"
#include "support/alert_rig.h"
#include "support/core_database_fixture.h"
#include "support/spooler_stand_ins.h"
#include "support/test_output.h"

namespace plot_output_test {

namespace {

std::string gWritten;
std::vector<int32_t> gWrites;
int16_t gWriteAnswer = 0;

int16_t Capture(const char* bytes, int32_t count) {
  gWritten.append(bytes, static_cast<size_t>(count));
  gWrites.push_back(count);
  return gWriteAnswer;
}

// The commands of an HP-GL text (line feeds dropped), each without its ';'.
std::vector<std::string> Commands(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == '\n') continue;
    if (c == ';') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

int32_t CountPrefix(const std::vector<std::string>& cmds, const std::string& prefix) {
  int32_t n = 0;
  for (const std::string& c : cmds) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PlotOutputTest : public CoreDatabaseFixture {
 protected:
  void SetUp() override {
    CoreDatabaseFixture::SetUp();
    ASSERT_EQ(InitPlotter(), 0);
    ASSERT_TRUE(SetCurPlotter(0));
    gWritten.clear();
    gWrites.clear();
    gWriteAnswer = 0;
    port_ = TestOutputPath("plot_output_port.plt");
    std::ofstream(port_).put('x');  // the port exists; a plot writes it from its start
    setenv("MX_PORT_COM1", port_.c_str(), 1);
    PlotOpts().outputMode = kPlotToPort;
    CurPldt().port = 1;
    CurPldt().handshake = 0;
  }
  void TearDown() override {
    if (PlotIsOpen()) EndPlot(true);
    ExitPlotter();
    unsetenv("MX_PORT_COM1");
    CoreDatabaseFixture::TearDown();
  }
  static int16_t AddPen(uint16_t r, uint16_t g, uint16_t b, float width) {
    uint8_t body[sizeof(PenRec) - sizeof(AttrRecHeader)] = {};
    std::memcpy(body, &width, 4);
    const uint16_t rgb[3] = {r, g, b};
    std::memcpy(body + 4, rgb, 6);
    const std::string name = "p" + std::to_string(++pens_);
    int16_t index = 0;
    EXPECT_EQ(AddAttrWith(kAttrPen, name.c_str(), 0, body, sizeof body, &index), 0);
    return index;
  }
  // The commands the plot wrote to the port file, after EndPlot.
  std::vector<std::string> PlotCommands() {
    EXPECT_EQ(EndPlot(false), 0);
    return Commands(ReadFile(port_));
  }
  std::string port_;
  static inline int pens_ = 0;
};

// ---- the driver calls and the write buffer --------------------------------------------------

TEST_F(PlotOutputTest, ACallThatWritesNothingAnswersZeroEvenWithAnErrorLatched) {
  ASSERT_EQ(LoadPlotDriver(), 0);
  BeginPlotOutput(kPlotWriteBufSize, PlotWriter{Capture, false});
  LatchPlotError(-36);
  PlotCallBlock params{};
  params.selector = 6;  // pen parameters: nothing in this language
  EXPECT_EQ(CallPlotDriver(&params, nullptr), 0);
  PlotCallBlock up{};
  up.selector = 7;
  EXPECT_EQ(CallPlotDriver(&up, nullptr), -36) << "output is the latched error";
  EXPECT_EQ(PlotBufferRoom(), kPlotWriteBufSize) << "nothing appended after the error";
}

// A driver file's code record may name only a driver linked into the program: a path (even to the
// linked driver's own name) or an unknown name loads nothing.
TEST_F(PlotOutputTest, OnlyADriverLinkedIntoTheProgramIsLoaded) {
  const struct {
    const char* name;
    bool linked;
  } cases[] = {{kHpglDriverName, true},         {"HPGLPLOT.DRV", true},     {"/tmp/hpglplot.drv", false},
               {"C:\\drivers\\hpglplot.drv", false}, {"lib/hpglplot.drv", false}, {"other.drv", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(w32::IsBuiltInLibrary(c.name), c.linked) << c.name;
  EXPECT_FALSE(w32::IsBuiltInLibrary(nullptr));
}

TEST_F(PlotOutputTest, FileOutputBreaksBehindTheCommandCrossingSixtyColumnsAndAfterTheEnd) {
  ASSERT_EQ(LoadPlotDriver(), 0);
  BeginPlotOutput(kPlotWriteBufSize, PlotWriter{Capture, false});
  for (int i = 0; i < 6; ++i) {
    PlotCallBlock b{};
    b.selector = 9;
    b.args[0] = 10000;
    b.args[1] = 20000;  // "PA10000,20000;": 14 characters
    CallPlotDriver(&b, nullptr);
  }
  PlotCallBlock end{};
  end.selector = 2;
  CallPlotDriver(&end, "PG;");
  WritePlotBufferRest();
  // 14 x 5 = 70 crosses 60 at the fifth command; the sixth starts a new line; the end adds one.
  const std::string pa = "PA10000,20000;";
  EXPECT_EQ(gWritten, pa + pa + pa + pa + pa + "\n" + pa + "PU;SP0;PG;\n");

  gWritten.clear();
  BeginPlotOutput(kPlotPortBufSize, PlotWriter{Capture, true});
  PlotCallBlock b{};
  b.selector = 9;
  for (int i = 0; i < 6; ++i) CallPlotDriver(&b, nullptr);
  CallPlotDriver(&end, "");
  WritePlotBufferRest();
  EXPECT_EQ(gWritten.find('\n'), std::string::npos) << "no line feeds go to a port";
}

TEST_F(PlotOutputTest, OutputOfExactlyTheFreeRoomFillsAndWritesTheBuffer) {
  ASSERT_TRUE(InitPlotBuffers());
  BeginPlotOutput(kPlotPortBufSize, PlotWriter{Capture, true});
  EXPECT_EQ(PlotBufferSize(), 1024);
  std::memset(PlotOutBuffer(), 'a', 1000);
  EXPECT_EQ(PutPlotOutput(1000, 9), 0);
  EXPECT_TRUE(gWrites.empty());
  std::memset(PlotOutBuffer(), 'b', 24);
  EXPECT_EQ(PutPlotOutput(24, 9), 0);
  ASSERT_EQ(gWrites, std::vector<int32_t>{1024});
  EXPECT_EQ(PlotBufferRoom(), 1024);

  // More than the room: the buffer is filled and written, whole pieces follow, the rest stays.
  gWrites.clear();
  std::memset(PlotOutBuffer(), 'c', 2500);
  EXPECT_EQ(PutPlotOutput(2500, 9), 0);
  EXPECT_EQ(gWrites, (std::vector<int32_t>{1024, 1024}));
  EXPECT_EQ(PlotBufferRoom(), 1024 - 452);
  gWriteAnswer = -34;
  EXPECT_EQ(WritePlotBufferRest(), -34) << "a write error is latched";
  EXPECT_EQ(PlotLatchedError(), -34);
}

TEST_F(PlotOutputTest, APortPlotUsesTheSmallBufferAndAFileThePlotsOwn) {
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  EXPECT_EQ(PlotBufferSize(), kPlotPortBufSize);
  EXPECT_EQ(EndPlot(false), 0);
  PlotOpts().outputMode = kPlotToFolder;
  EXPECT_EQ(BeginPlot("Plan", true), -43) << "no output folder is set up";
  EXPECT_FALSE(PlotIsOpen());
}

// The spooler's programs stood in for (support/spooler_stand_ins.h): the queues of the file
// "queues", lp's arguments in "lp-args" and its job in "lp-job", its exit status from "lp-status".
class SpoolerPlot : public PlotOutputTest {
 protected:
  void SetUp() override {
    PlotOutputTest::SetUp();
    spooler_ = std::make_unique<SpoolerStandIns>("plot_spooler_bin");
    bin_ = spooler_->folder();
    CurPldt().port = 8;
  }
  void TearDown() override {
    spooler_.reset();
    PlotOutputTest::TearDown();
  }
  void Put(const std::string& name, const std::string& text) { spooler_->Put(name, text); }
  std::unique_ptr<SpoolerStandIns> spooler_;
  std::string bin_;
};

TEST_F(SpoolerPlot, APlotGoesToTheFirstQueueRawAndTheSavedPrinterWhenThereIsOne) {
  Put("queues", "first\nsecond\n");
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  PlotterLine(0, 0, 10, 10);
  ASSERT_EQ(EndPlot(false), 0);
  const std::string args = ReadFile(bin_ + "/lp-args");
  ASSERT_EQ(args.rfind("-d first -o raw -- ", 0), 0u) << args;
  const std::string job = ReadFile(bin_ + "/lp-job");
  EXPECT_EQ(job.rfind("IN;", 0), 0u) << job;
  EXPECT_NE(job.find("PD;"), std::string::npos) << job;
  EXPECT_FALSE(std::filesystem::exists(args.substr(std::strlen("-d first -o raw -- "), args.size() - 20)))
      << "the job file is removed";

  // The printer record of the settings: port, printer and driver names and a final zero.
  const std::string prid = std::string("raw\0second\0drv\0\0", 16);
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(prid.size()));
  std::memcpy(*h, prid.data(), prid.size());
  ASSERT_EQ(OpenPlotterFiles(3), 0);
  ASSERT_EQ(WritePrid(h), 0);
  ClosePlotterFiles();
  tb::DisposeHandle(h);
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  ASSERT_EQ(EndPlot(false), 0);
  EXPECT_EQ(ReadFile(bin_ + "/lp-args").rfind("-d second -o raw -- ", 0), 0u);
  int16_t vol = 0;
  int32_t prefs = 0;
  ASSERT_EQ(GetPrefsFolder(&vol, &prefs), 0);
  EXPECT_EQ(DeleteFileC(vol, prefs, GetPlotterModel(0)->settingsName), 0);
}

TEST_F(SpoolerPlot, NoQueueRefusesThePlotAndARefusedJobIsAnError) {
  const bool rig = IsAlertRigRunning();
  if (!rig) StartAlertRig();
  ClearShownAlerts();
  Put("queues", "");
  EXPECT_EQ(BeginPlot("Plan", true), -3);
  EXPECT_FALSE(PlotIsOpen());
  // Message 8000 says there is no printer, in the plot's message dialog.
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts().back().id, 5107);
  EXPECT_NE(LastAlertText().find("No printer"), std::string::npos) << LastAlertText();
  // The next command may show its own alert again.
  ResetDialogLayer();
  ClearShownAlerts();
  Put("queues", "-bad\nq1\n");
  Put("lp-status", "1");
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  EXPECT_EQ(EndPlot(false), -3);
  // Message 8003: the job was refused.
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_NE(LastAlertText().find("could not be handed to the printer"), std::string::npos) << LastAlertText();
  if (!rig) StopAlertRig();
  // A plot given up is not handed to the spooler.
  std::filesystem::remove(bin_ + "/lp-args");
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  EndPlot(true);
  EXPECT_FALSE(std::filesystem::exists(bin_ + "/lp-args"));
}

TEST_F(PlotOutputTest, PortsAreNamedByTheirKind) {
  const std::pair<int16_t, const char*> names[] = {{1, "COM1"}, {4, "COM4"}, {5, "LPT1"}, {7, "LPT3"},
                                                   {8, "Printer"}, {0, ""}, {9, ""}};
  for (const auto& [port, name] : names) EXPECT_EQ(PortName(port), name) << port;
}

TEST_F(PlotOutputTest, TwoPlotsIntoTheOutputFolderMakeTheNameAndThenTheNameWith1) {
  const std::string folder = TestOutputPath("plot_output_folder");
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  // The output folder as the setup dialog stores it: a path ended inside the record.
  const std::string path = folder + std::string(1, '\0');
  tb::Handle spal = tb::NewHandle(static_cast<tb::Size>(path.size()));
  std::memcpy(*spal, path.data(), path.size());
  ASSERT_EQ(OpenPlotterFiles(3), 0);
  ASSERT_EQ(WriteSpal(spal), 0);
  ClosePlotterFiles();
  tb::DisposeHandle(spal);

  PlotOpts().outputMode = kPlotToFolder;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(BeginPlot("Plan", false), 0) << i;
    EXPECT_EQ(PlotBufferSize(), kPlotWriteBufSize);
    EXPECT_EQ(EndPlot(false), 0);
  }
  EXPECT_EQ(ReadFile(folder + "/Plan.PLT").rfind("IN;", 0), 0u);
  EXPECT_EQ(ReadFile(folder + "/Plan1.PLT").rfind("IN;", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder + "/Plan2.PLT"));
  // A plot that is given up leaves no file.
  ASSERT_EQ(BeginPlot("Plan", false), 0);
  EXPECT_EQ(EndPlot(true), 0);
  EXPECT_FALSE(std::filesystem::exists(folder + "/Plan2.PLT"));
  // A folder that is gone is no output folder.
  std::filesystem::remove_all(folder);
  EXPECT_EQ(BeginPlot("Plan", false), -43);
  int16_t vol = 0;
  int32_t prefs = 0;
  ASSERT_EQ(GetPrefsFolder(&vol, &prefs), 0);
  EXPECT_EQ(DeleteFileC(vol, prefs, GetPlotterModel(0)->settingsName), 0);
}

TEST_F(PlotOutputTest, OptionsFollowTheModelsFlags) {
  EXPECT_TRUE(PltOptions(1));
  EXPECT_FALSE(PltOptions(2));
  EXPECT_FALSE(PltOptions(3)) << "not defined";
  EXPECT_TRUE(PltOptions(5));
  EXPECT_FALSE(PltOptions(10)) << "fixed pens";
  ASSERT_TRUE(SetCurPlotter(1));
  EXPECT_TRUE(PltOptions(10)) << "programmable pens";
  EXPECT_TRUE(PltOptions(9)) << "colour output";
  PlotOpts().flags = kPlotGrey;
  EXPECT_TRUE(PltOptions(8));
  EXPECT_FALSE(PltOptions(6));
}

TEST(PlotPaper, KindOneSizeSixIs210By149AndAnUnknownKindIsNothing) {
  float l = 0, s = 0;
  GetPaperSize(1, 6, &l, &s);
  EXPECT_FLOAT_EQ(l, 210.0f);
  EXPECT_FLOAT_EQ(s, 149.0f);
  GetPaperSize(5, 7, &l, &s);
  EXPECT_FLOAT_EQ(l, 304.8f);
  GetPaperSize(8, 1, &l, &s);
  EXPECT_EQ(l, 0.0f);
  GetPaperSize(2, 5, &l, &s);
  EXPECT_EQ(s, 0.0f);
}

// ---- pens --------------------------------------------------------------------------------------

TEST_F(PlotOutputTest, PenCodesAbove99AreRefusedBut123And124) {
  BeginPenPasses();
  NextPenPass();
  EXPECT_FALSE(ActivePen(100, 0.0));
  EXPECT_FALSE(ActivePen(0, 0.0));
  EXPECT_FALSE(ActivePen(-3, 0.0));
  EXPECT_TRUE(ActivePen(123, 0.0));
  EXPECT_TRUE(ActivePen(124, 0.0));
  EXPECT_EQ(CurPlotPen(), 0) << "no pen change";
  EndWholePlot();
}

TEST_F(PlotOutputTest, ADrawingThatUsesNoPenPlotsNothing) {
  BeginPenPasses();
  NextPenPass();
  bool done = false, nothing = false;
  ASSERT_TRUE(BeginPassDrawing("Plan", &done));
  EXPECT_TRUE(done);
  EXPECT_FALSE(BeginPassDrawing("Plan", &done)) << "collected once";
  EndPassDrawing();
  EXPECT_FALSE(MorePenPasses(&nothing));
  EXPECT_TRUE(nothing);
  EndWholePlot();
}

TEST_F(PlotOutputTest, PenPassesRunOncePerPhysicalPenUsedInPlaceOrder) {
  for (int i = 0; i < 3; ++i) AddPen(0, 0, 0, 0.25f);
  BeginPenPasses();
  AssignPlotPens(2);  // pens 1 and 3 share place 1, pen 2 is place 2
  NextPenPass();
  bool done = false, nothing = false;
  ASSERT_TRUE(BeginPassDrawing("Plan", &done));
  for (int16_t pen : {3, 2, 1}) EXPECT_FALSE(ActivePen(pen, 0.0)) << "the collect pass draws nothing";
  EndPassDrawing();
  ASSERT_TRUE(MorePenPasses(&nothing));
  EXPECT_FALSE(nothing);
  EXPECT_TRUE(ActivePen(1, 0.0));
  EXPECT_FALSE(ActivePen(2, 0.0));
  EXPECT_TRUE(ActivePen(3, 0.0));
  ASSERT_TRUE(MorePenPasses(&nothing));
  EXPECT_TRUE(ActivePen(2, 0.0));
  EXPECT_FALSE(MorePenPasses(&nothing));
  EndWholePlot();
  PenRec rec{};
  std::memcpy(&rec, GetAttrRec(kAttrPen, 3), sizeof rec);
  EXPECT_EQ(rec.carousel, 0) << "the plan's pen keeps its own place";
}

// The media options come from the driver's option lists by the port settings' choices: set options
// are sent once, after the opening; a choice the list leaves empty, or one beyond the list, sends
// nothing. The programmable-pen model's defaults choose film.
TEST_F(PlotOutputTest, MediaOptionsAreSentAsTheChoicesSetThem) {
  ASSERT_TRUE(SetCurPlotter(1));
  const PlotterModel* m = CurPlotter();
  EXPECT_EQ(m->mediaSet[0], 0x3);
  EXPECT_EQ(m->mediaValue[0][1], 1);
  EXPECT_EQ(m->mediaSet[1], 0x2) << "quality choice 1 is the plotter's own";
  EXPECT_EQ(CurPldt().mediaA, 2);
  const struct {
    int16_t a, b;
    std::vector<std::string> sent;
  } cases[] = {
      {2, 0, {"MT1"}},
      {1, 2, {"MT0", "QL0"}},
      {0, 1, {}},
      {17, -1, {}},
      {3, 2, {"QL0"}},
  };
  for (const auto& c : cases) {
    CurPldt().mediaA = c.a;
    CurPldt().mediaB = c.b;
    ASSERT_EQ(BeginPlot("Plan", true), 0);
    PLTPenSelect(1);
    PlotterLine(0, 0, 10, 0);
    const std::vector<std::string> cmds = PlotCommands();
    std::vector<std::string> media;
    for (const std::string& cmd : cmds) {
      if (cmd.rfind("MT", 0) == 0 || cmd.rfind("QL", 0) == 0) media.push_back(cmd);
    }
    EXPECT_EQ(media, c.sent) << c.a << "/" << c.b;
    // The opening is IN;PA;DT (the label terminator); the options follow it.
    if (!c.sent.empty()) {
      ASSERT_GT(cmds.size(), 3u);
      EXPECT_EQ(cmds[0], "IN");
      EXPECT_EQ(cmds[3], c.sent[0]) << "right after the opening";
    }
  }
}

TEST_F(PlotOutputTest, GreyAndBlackAndWhiteColours) {
  ASSERT_TRUE(SetCurPlotter(1));
  const uint16_t red[3] = {65535, 0, 0};
  uint16_t got[3];
  PlotOpts().flags = kPlotGrey;
  SetPlotColour(red, 0.5);
  GetReqColour(got);
  EXPECT_EQ(got[0], 19594);
  EXPECT_EQ(got[2], 19594);
  PlotOpts().flags = 0;
  SetPlotColour(red, 0.5);
  GetReqColour(got);
  EXPECT_EQ(got[0], 0) << "black and white: a colour is black";
  const uint16_t white[3] = {65535, 65535, 65535};
  SetPlotColour(white, 0.5);
  GetReqColour(got);
  EXPECT_EQ(got[1], 65535) << "white stays white";
}

TEST_F(PlotOutputTest, DirectPensDefineSevenSlotsThenReuseTheLeastRecentlyUsed) {
  ASSERT_TRUE(SetCurPlotter(1));  // programmable pens, a limit of 8
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  for (uint16_t i = 1; i <= 8; ++i) {
    const uint16_t c[3] = {static_cast<uint16_t>(i * 1000), 0, 0};
    SetPlotColour(c, 0.35);
    PlotterLine(0, 0, 10 * i, 0);
  }
  const uint16_t again[3] = {8000, 0, 0};
  SetPlotColour(again, 0.35);
  PlotterLine(0, 0, 5, 5);
  const std::vector<std::string> cmds = PlotCommands();
  std::vector<std::string> selects;
  for (const std::string& c : cmds) {
    if (c.rfind("SP", 0) == 0 && c != "SP0") selects.push_back(c);
  }
  EXPECT_EQ(selects, (std::vector<std::string>{"SP1", "SP2", "SP3", "SP4", "SP5", "SP6", "SP7", "SP1"}))
      << "the eighth colour takes slot 1; asking for it again changes nothing";
  EXPECT_EQ(CountPrefix(cmds, "PC1,"), 2) << "slot 1 is defined again";
  EXPECT_EQ(CountPrefix(cmds, "PW0.350,1"), 2);
}

// ---- the plot run ------------------------------------------------------------------------------

TEST_F(PlotOutputTest, ALineFromThePenPositionTakesOnePenDownAndOnePlotTo) {
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  PLTPenSelect(1);
  PlotterLine(0, 0, 100, 0);
  PlotterLine(100, 0, 100, 50);
  PlotterLine(0, 50, 100, 50);  // ends where the pen is: drawn backwards
  const std::vector<std::string> cmds = PlotCommands();
  ASSERT_GE(cmds.size(), 3u);
  EXPECT_EQ(cmds[0], "IN");
  EXPECT_EQ(CountPrefix(cmds, "SP1"), 1);
  EXPECT_EQ(CountPrefix(cmds, "PD"), 1) << "one pen-down for the three joined lines";
  // At 1:1 on paper kind 1 size 3, the origin (0, 0): 40 units a millimetre.
  std::vector<std::string> moves;
  for (const std::string& c : cmds) {
    if (c.rfind("PA", 0) == 0 && c != "PA") moves.push_back(c);
  }
  EXPECT_EQ(moves, (std::vector<std::string>{"PA0,0", "PA4000,0", "PA4000,2000", "PA0,2000"}));
  EXPECT_EQ(cmds.back(), "PG");
}

TEST_F(PlotOutputTest, PenTravelOptimisationDrawsShuffledPiecesOfAPolylineWithOnePenDown) {
  PlotOpts().flags |= kPlotOptimise;
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  PLTPenSelect(1);
  PlotterLine(10, 0, 10, 10);   // the second piece
  PlotterLine(10, 10, 0, 10);   // the third, joined to it
  PlotterLine(50, 50, 60, 50);  // far away
  PlotterLine(0, 0, 10, 0);     // the first
  const std::vector<std::string> cmds = PlotCommands();
  EXPECT_EQ(CountPrefix(cmds, "PD"), 2) << "the polyline in one, the far piece in another";
  std::vector<std::string> moves;
  for (const std::string& c : cmds) {
    if (c.rfind("PA", 0) == 0 && c != "PA") moves.push_back(c);
  }
  // From the pen's start (0, 0): the first piece, then the chain from its end, then the far one.
  EXPECT_EQ(moves, (std::vector<std::string>{"PA0,0", "PA400,0", "PA400,400", "PA0,400", "PA2000,2000",
                                             "PA2400,2000"}));
}

TEST_F(PlotOutputTest, OrientationThreeTurnsTheOriginToTheFarCorner) {
  CurPlpa().orientation = 3;
  double x = 0, y = 0;
  PlotTransform(&x, &y);
  // Paper 594 x 420 less margins 5 + 5 and 12 + 5.
  EXPECT_DOUBLE_EQ(x, 584.0);
  EXPECT_DOUBLE_EQ(y, 403.0);
  CurPlpa().orientation = 2;
  x = 10, y = 20;
  PlotTransform(&x, &y);
  EXPECT_DOUBLE_EQ(x, 20.0);
  EXPECT_DOUBLE_EQ(y, 393.0);
  CurPlpa().scale = 0.0f;  // a stored paper scale of 0 counts as 1
  PlotOpts().scale = 100.0f;
  CurPlpa().orientation = 1;
  x = 1000, y = 500;
  PlotTransform(&x, &y);
  EXPECT_DOUBLE_EQ(x, 10.0);
  EXPECT_DOUBLE_EQ(y, 5.0);
}

TEST_F(PlotOutputTest, CirclesAndArcsWithoutPlotterSupportBecomeChords) {
  CurPlds().flags &= ~(kPlfCircles | kPlfArcs);
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  PLTPenSelect(1);
  PlotterCircle(100, 100, 25);
  std::vector<std::string> cmds = PlotCommands();
  EXPECT_EQ(CountPrefix(cmds, "PA") - 1, 1 + 250) << "a move to the start and 360 / 1.44 chords";
  EXPECT_EQ(CountPrefix(cmds, "CI"), 0);

  auto arcPoints = [this](double sweep) {
    EXPECT_EQ(BeginPlot("Plan", true), 0);
    PLTPenSelect(1);
    PlotterArc(100, 100, 110, 100, sweep);
    std::vector<std::pair<int, int>> pts;
    for (const std::string& c : PlotCommands()) {
      int x = 0, y = 0;
      if (std::sscanf(c.c_str(), "PA%d,%d", &x, &y) == 2) pts.emplace_back(x, y);
    }
    return pts;
  };
  const auto ccw = arcPoints(1.0);
  const auto cw = arcPoints(-1.0);
  ASSERT_EQ(ccw.size(), cw.size()) << "as many chords either way";
  ASSERT_GE(cw.size(), 3u);
  EXPECT_EQ(cw[0], std::make_pair(4400, 4000)) << "from the start point";
  EXPECT_LT(cw[1].second, 4000) << "clockwise";
  EXPECT_GT(ccw[1].second, 4000);
}

TEST_F(PlotOutputTest, CirclesAndArcsTheDriverDraws) {
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  PLTPenSelect(2);
  PlotterCircle(50, 50, 10);
  PlotterArc(0, 0, 10, 0, -1.5707963267948966);
  const std::vector<std::string> cmds = PlotCommands();
  EXPECT_EQ(CountPrefix(cmds, "CI400,9"), 1) << "radius 10 mm, chord angle 9 degrees";
  // A clockwise quarter from (10, 0) is sent counter-clockwise from its end (0, -10).
  EXPECT_EQ(CountPrefix(cmds, "AA0,0,90.0000,9"), 1);
  EXPECT_EQ(CountPrefix(cmds, "PA0,-400"), 1);
}

TEST_F(PlotOutputTest, FillsShadeByPercentOrLightenTheColour) {
  ASSERT_TRUE(SetCurPlotter(1));
  CurPlds().flags &= ~kPlfShades;
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  tb::Handle pts = tb::NewHandleClear(4 * 16);
  tb::Handle ends = tb::NewHandleClear(2 * 4);
  const double xy[6] = {0, 0, 10, 0, 10, 10};
  std::memcpy(*pts + 16, xy, sizeof xy);
  const int32_t last = 3;
  std::memcpy(*ends + 4, &last, 4);
  const uint16_t red[3] = {65535, 0, 0};
  SetPlotColourOnly(red);
  PlotterPolygon(1, pts, ends, 0);
  uint16_t after[3];
  GetReqColour(after);
  EXPECT_EQ(after[1], 0) << "the requested colour is put back";
  tb::DisposeHandle(pts);
  tb::DisposeHandle(ends);
  const std::vector<std::string> cmds = PlotCommands();
  EXPECT_EQ(CountPrefix(cmds, "PC1,255,255,255"), 1) << "0 percent turns white";
  EXPECT_EQ(CountPrefix(cmds, "PM0"), 1);
  EXPECT_EQ(CountPrefix(cmds, "FP"), 1);
}

TEST_F(PlotOutputTest, ALabelHoldingTheTerminatorKeepsItsRestAsText) {
  std::string out(kPlotOutBufSize, '\0');
  uint8_t work[kPlotWorkSize] = {};
  PlotCallBlock b{};
  b.selector = 13;
  b.args[0] = 1;
  b.args[1] = 2;
  b.args[2] = 3;
  HpglPldbin(&b, "A\x03IN;", out.data(), work);
  work[1] = 3;
  HpglPldbin(&b, "A\x03IN;", out.data(), work);
  EXPECT_EQ(out.substr(0, static_cast<size_t>(b.outLength)), "PA1,2;LBA IN;\x03");
}

// A pty whose other end is never read stands for a plotter that takes no more data.
struct StalledPty {
  StalledPty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = ptsname(master);
    keep = open(slave.c_str(), O_RDWR | O_NOCTTY);
  }
  ~StalledPty() {
    if (keep >= 0) close(keep);
    if (master >= 0) close(master);
  }
  // What the pty holds for the reader now.
  std::string Drain() const {
    std::string got;
    const int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    fcntl(master, F_SETFL, flags);
    return got;
  }
  int master = -1, keep = -1;
  std::string slave;
};

void PostKey(char ch, uint16_t modifiers) {
  tb::EventRecord ev{};
  ev.what = tb::keyDown;
  ev.message = static_cast<unsigned char>(ch);
  ev.modifiers = modifiers;
  ASSERT_EQ(tb::PostEventRecord(ev), tb::noErr);
}

// Whether the wait question came up, and how it was answered.
int WaitQuestionsShown() {
  int n = 0;
  for (const tb::ModalRecord& m : ShownAlerts()) n += m.id == 5109 ? 1 : 0;
  return n;
}

// Command-period while the plotter takes nothing brings up the wait question; giving up ends the
// plot with -5, drops what the line held and sends nothing more. A key without the command modifier
// cancels nothing: the plot goes on to its end once the plotter reads again.
TEST_F(PlotOutputTest, CommandPeriodAtAStalledPortAsksAndGivingUpEndsThePlot) {
  const bool rig = IsAlertRigRunning();
  if (!rig) StartAlertRig();
  ClearShownAlerts();
  StalledPty pty;
  ASSERT_GE(pty.keep, 0);
  setenv("MX_PORT_COM1", pty.slave.c_str(), 1);
  PostKey('.', tb::cmdKey);
  tb::AnswerModal(5109, {tb::ClickItem(5)});
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  PLTPenSelect(1);
  for (int i = 0; i < 40000 && PlotLatchedError() == 0; ++i) PlotterLine(0, i % 1000, 4000, i % 1000);
  EXPECT_EQ(PlotLatchedError(), -5);
  EXPECT_EQ(EndPlot(false), -5);
  EXPECT_EQ(WaitQuestionsShown(), 1);
  ASSERT_FALSE(ShownAlerts().empty());
  EXPECT_EQ(ShownAlerts().back().item, 5);
  EXPECT_EQ(ShownAlerts().size(), 1u) << "giving up is not reported as a write failure";
  // What the pty still holds is the part sent before the line was dropped, not the whole plot.
  const std::string got = pty.Drain();
  EXPECT_EQ(got.find("PG;"), std::string::npos);
  EXPECT_LT(got.size(), 40000u * 10u);
  if (!rig) StopAlertRig();
}

// A port that cannot be opened ends the plot before it begins, told once in the plot's message
// dialog with the port's name.
TEST_F(PlotOutputTest, APortThatCannotBeOpenedIsToldWithItsName) {
  const bool rig = IsAlertRigRunning();
  if (!rig) StartAlertRig();
  ClearShownAlerts();
  const std::string missing = ::testing::TempDir() + "/no such port/ttyS9";
  setenv("MX_PORT_COM1", missing.c_str(), 1);
  EXPECT_EQ(BeginPlot("Plan", true), -3);
  EXPECT_FALSE(PlotIsOpen());
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts().back().id, 5107);
  EXPECT_NE(LastAlertText().find("could not be opened"), std::string::npos) << LastAlertText();
  EXPECT_NE(LastAlertText().find("(COM1)"), std::string::npos) << LastAlertText();
  if (!rig) StopAlertRig();
}

// At the port itself: a write the caller gives up drops what the line holds, and every later
// write and the wait for the line do nothing and succeed until the port is opened again.
bool GiveUp() { return false; }
TEST_F(PlotOutputTest, AGivenUpPortDropsItsDataAndTakesNoMore) {
  StalledPty pty;
  ASSERT_GE(pty.keep, 0);
  setenv("MX_PORT_COM1", pty.slave.c_str(), 1);
  w32::PortSettings settings{1, 6, 1, 1, 2, 0, {}};
  ASSERT_EQ(w32::OpenPort(0, settings), 0);
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(w32::WritePort(0, big.data(), static_cast<int32_t>(big.size()), GiveUp), -5);
  const size_t held = pty.Drain().size();
  EXPECT_LT(held, big.size());
  EXPECT_EQ(w32::WritePort(0, "PU;", 3, GiveUp), 0);
  EXPECT_EQ(w32::WaitPortOutput(0, GiveUp), 0);
  EXPECT_EQ(pty.Drain(), "") << "nothing after giving up";
  w32::ClosePort(0);
}

TEST_F(PlotOutputTest, AKeyWithoutTheCommandModifierCancelsNothing) {
  const bool rig = IsAlertRigRunning();
  if (!rig) StartAlertRig();
  ClearShownAlerts();
  StalledPty pty;
  ASSERT_GE(pty.keep, 0);
  setenv("MX_PORT_COM1", pty.slave.c_str(), 1);
  PostKey('.', 0);
  std::string got;
  // The plotter reads only after a while, so that the port stalls first and the keys are looked at.
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    char buf[4096];
    for (;;) {
      const ssize_t n = read(pty.master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
      if (got.find("PG;") != std::string::npos) break;
    }
  });
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  PLTPenSelect(1);
  for (int i = 0; i < 20000; ++i) PlotterLine(0, i % 1000, 4000, i % 1000);
  EXPECT_EQ(EndPlot(false), 0);
  reader.join();
  EXPECT_EQ(WaitQuestionsShown(), 0);
  EXPECT_NE(got.find("PG;"), std::string::npos) << "the whole plot arrived";
  tb::FlushEvents(tb::everyEvent, 0);
  if (!rig) StopAlertRig();
}

// The wait question's two answers, and the key test's filter: only "." with the command modifier.
TEST_F(PlotOutputTest, TheWaitQuestionAndTheCancelKey) {
  const bool rig = IsAlertRigRunning();
  if (!rig) StartAlertRig();
  tb::AnswerModal(5109, {tb::ClickItem(1)});
  EXPECT_EQ(AskPortWait("Wait?"), 1);
  tb::AnswerModal(5109, {tb::ClickItem(5)});
  EXPECT_EQ(AskPortWait("Wait?"), 2);
  const struct {
    char ch;
    uint16_t modifiers;
    bool cancels;
  } keys[] = {{'.', tb::cmdKey, true}, {'.', 0, false}, {',', tb::cmdKey, false}, {'.', tb::cmdKey | tb::shiftKey, true}};
  for (const auto& k : keys) {
    ResetCancelKeyTicks();
    PostKey(k.ch, k.modifiers);
    EXPECT_EQ(UserCancelKey(), k.cancels) << k.ch << " " << k.modifiers;
  }
  // Within 10 ticks of the last look the keys are not looked at: the key stays pending.
  ResetCancelKeyTicks();
  EXPECT_FALSE(UserCancelKey());
  PostKey('.', tb::cmdKey);
  EXPECT_FALSE(UserCancelKey());
  tb::EventRecord ev{};
  EXPECT_TRUE(tb::EventAvail(tb::keyDownMask, &ev));
  tb::FlushEvents(tb::everyEvent, 0);
  if (!rig) StopAlertRig();
}

// COM1 on a pty: the terminal gets the port's speed and flow control and the plot's bytes.
TEST_F(PlotOutputTest, APortOnAPtyGetsTheSpeedFlowControlAndBytes) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  const int keep = open(slave.c_str(), O_RDWR | O_NOCTTY);  // holds the terminal's settings open
  ASSERT_GE(keep, 0);
  setenv("MX_PORT_COM1", slave.c_str(), 1);
  CurPldt().baud = 7;    // 19200
  CurPldt().parity = 2;  // even
  CurPldt().handshake = 2;
  std::string got;
  std::thread reader([&] {
    char buf[512];
    for (;;) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
      if (got.find("PG;") != std::string::npos) break;
    }
  });
  ASSERT_EQ(BeginPlot("Plan", true), 0);
  termios t{};
  ASSERT_EQ(tcgetattr(keep, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
  // A pty keeps no parity (its driver clears it), so only the speed and the flow control show.
  EXPECT_NE(t.c_iflag & IXON, 0u);
  PLTPenSelect(1);
  PlotterLine(0, 0, 10, 0);
  EXPECT_EQ(EndPlot(false), 0);
  reader.join();
  close(keep);
  close(master);
  EXPECT_EQ(got.rfind(std::string(CurPlds().xonStr) + "IN;", 0), 0u) << "the handshake string first";
  EXPECT_NE(got.find("PU;SP1;PA0,0;PD;PA400,0;PU;"), std::string::npos) << got;
  EXPECT_EQ(got.find('\n'), std::string::npos);
}

}  // namespace

}  // namespace plot_output_test
