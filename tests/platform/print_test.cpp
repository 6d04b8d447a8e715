// Print records and the print state: the record's layout, defaults from the print state, repairs of
// records that cannot be right, and print preferences that only a sound record may set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/emulation/print_state.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/print.h"
#include "platform/win32/serial_ports.h"
#include "support/spooler_stand_ins.h"

namespace print_test {

namespace {

using namespace tb;

class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    emu::ResetPrintState();
    ResetPrintManager();
    print_ = reinterpret_cast<THPrint>(NewHandleClear(sizeof(TPrint)));
    ASSERT_NE(print_, nullptr);
  }
  void TearDown() override {
    DisposeHandle(reinterpret_cast<Handle>(print_));
    emu::ResetPrintState();
    ResetPrintManager();
  }
  THPrint print_ = nullptr;
};

TEST_F(Printing, DefaultsFromThePrintStateAreValid) {
  PrOpen();
  PrintDefault(print_);
  EXPECT_EQ(PrError(), noErr);
  const TPrint& p = **print_;
  EXPECT_EQ(p.iPrVersion, kPrintRecordVersion);
  EXPECT_EQ(p.prInfo.iHRes, 300);
  EXPECT_EQ(p.prInfo.iVRes, 300);
  // A4 at 300 dots per inch with margins of 6.4 mm: 2480 x 3508 paper, 76 pixels each side.
  EXPECT_EQ(p.rPaper.right - p.rPaper.left, 2480);
  EXPECT_EQ(p.rPaper.bottom - p.rPaper.top, 3508);
  EXPECT_EQ(p.rPaper.left, -76);
  EXPECT_EQ(p.prInfo.rPage.right, 2480 - 2 * 76);
  EXPECT_EQ(p.prJob.iCopies, 1);
  EXPECT_EQ(p.prJob.pIdleProc, 0u);
  EXPECT_FALSE(PrValidate(print_)) << "a default record needs nothing";
  EXPECT_EQ(GetPrOpenCount(), 1);
  PrClose();
  EXPECT_EQ(GetPrOpenCount(), 0);
}

TEST_F(Printing, RecordsThatCannotBeRightAreRepaired) {
  struct Case {
    const char* what;
    void (*damage)(TPrint*);
  };
  const Case cases[] = {
      {"horizontal resolution 0", [](TPrint* p) { p->prInfo.iHRes = 0; }},
      {"unknown version", [](TPrint* p) { p->iPrVersion = 99; }},
      {"empty page", [](TPrint* p) { p->prInfo.rPage.right = 0; }},
      {"page beyond the paper", [](TPrint* p) { p->prInfo.rPage.bottom = 30000; }},
      {"the two printer records differ", [](TPrint* p) { p->prInfoPT.iVRes = 600; }},
      {"no copies", [](TPrint* p) { p->prJob.iCopies = 0; }},
      {"pages in the wrong order", [](TPrint* p) { p->prJob.iLstPage = 0; }},
      {"a pointer in the idle slot", [](TPrint* p) { p->prJob.pIdleProc = 0x1234; }},
      {"unknown loop kind", [](TPrint* p) { p->prJob.bJDocLoop = 7; }},
  };
  for (const Case& c : cases) {
    PrintDefault(print_);
    c.damage(*print_);
    EXPECT_TRUE(PrValidate(print_)) << c.what;
    EXPECT_FALSE(PrValidate(print_)) << c.what << ": repaired";
    EXPECT_EQ((**print_).prInfo.iHRes, 300) << c.what;
  }
  // The job's own choices stay when the printer part is repaired.
  PrintDefault(print_);
  (**print_).prJob.iCopies = 3;
  (**print_).prInfo.iHRes = 0;
  EXPECT_TRUE(PrValidate(print_));
  EXPECT_EQ((**print_).prJob.iCopies, 3);
  Handle small = NewHandle(100);
  EXPECT_FALSE(PrValidate(reinterpret_cast<THPrint>(small)));
  EXPECT_EQ(PrError(), nilHandleErr);
  DisposeHandle(small);
}

void Idle() {}

TEST_F(Printing, ProcedureAndFileNameLiveBesideTheRecord) {
  PrintDefault(print_);
  SetPrIdleProc(print_, Idle);
  const unsigned char name[] = "\x08plan.prn";
  SetPrFileName(print_, name);
  EXPECT_EQ(GetPrIdleProc(print_), &Idle);
  Str255 got;
  GetPrFileName(print_, got);
  EXPECT_EQ(std::memcmp(got, name, 9), 0);
  EXPECT_EQ((**print_).prJob.pIdleProc, 0u) << "the stored record holds no pointer";
  EXPECT_EQ((**print_).prJob.pFileName, 0u);
  EXPECT_EQ(GetPrIdleProc(nullptr), nullptr);
}

TEST_F(Printing, PrintPreferencesRoundTripAndRefuseDamage) {
  int32_t size = 0;
  ASSERT_TRUE(emu::GetPrintPrefs(&size, nullptr));
  ASSERT_EQ(size, static_cast<int32_t>(sizeof(emu::PrintPrefsRecord)));
  emu::PrintPrefsRecord r;
  ASSERT_TRUE(emu::GetPrintPrefs(&size, &r));
  EXPECT_EQ(r.version, emu::kPrintPrefsVersion);
  EXPECT_EQ(r.length, size);
  // Landscape Letter at 600 dots per inch, printed black.
  r.paperWidth = 2159;
  r.paperHeight = 2794;
  r.orientation = 1;
  r.resolution = 600;
  r.allColorsToBlack = 1;
  std::strcpy(r.deviceName, "Plotter");
  ASSERT_TRUE(emu::SetPrintPrefs(size, &r));
  EXPECT_EQ(emu::allColorsToBlack, 1);
  EXPECT_STREQ(emu::deviceName, "Plotter");
  PrintDefault(print_);
  EXPECT_EQ((**print_).prInfo.iHRes, 600);
  EXPECT_GT((**print_).rPaper.right - (**print_).rPaper.left, (**print_).rPaper.bottom - (**print_).rPaper.top)
      << "landscape";
  emu::PrintPrefsRecord back;
  int32_t room = size;
  ASSERT_TRUE(emu::GetPrintPrefs(&room, &back));
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
  room = size - 1;
  EXPECT_FALSE(emu::GetPrintPrefs(&room, &back));

  // Random bytes, and a sound record with one bad field, are refused and change nothing.
  std::mt19937 random(7);
  for (int i = 0; i < 50; ++i) {
    std::vector<uint8_t> bytes(sizeof r);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    EXPECT_FALSE(emu::SetPrintPrefs(size, bytes.data()));
  }
  const struct {
    const char* what;
    void (*damage)(emu::PrintPrefsRecord*);
  } damages[] = {
      {"version", [](emu::PrintPrefsRecord* p) { p->version = 2; }},
      {"length", [](emu::PrintPrefsRecord* p) { p->length = 100; }},
      {"name without end", [](emu::PrintPrefsRecord* p) { std::memset(p->driverName, 'a', sizeof p->driverName); }},
      {"control character", [](emu::PrintPrefsRecord* p) { p->outputName[0] = 7; }},
      {"resolution", [](emu::PrintPrefsRecord* p) { p->resolution = 0; }},
      {"paper beyond 16-bit pixels", [](emu::PrintPrefsRecord* p) { p->resolution = 2400; p->paperHeight = 4200; }},
      {"margins wider than the paper", [](emu::PrintPrefsRecord* p) { p->margins[1] = 1500; p->margins[3] = 1500; }},
      {"orientation", [](emu::PrintPrefsRecord* p) { p->orientation = 2; }},
      {"switch", [](emu::PrintPrefsRecord* p) { p->ditherOnPrinter = 9; }},
  };
  for (const auto& d : damages) {
    emu::PrintPrefsRecord bad = r;
    d.damage(&bad);
    EXPECT_FALSE(emu::SetPrintPrefs(size, &bad)) << d.what;
  }
  EXPECT_FALSE(emu::SetPrintPrefs(size - 1, &r));
  EXPECT_FALSE(emu::SetPrintPrefs(size, nullptr));
  room = size;
  ASSERT_TRUE(emu::GetPrintPrefs(&room, &back));
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0) << "nothing changed";
}

// The printers are the file printer and the queues the spooler lists; the print manager opens only
// while the chosen one is among them, so a stored queue that has gone (or a name the spooler would
// read as an option) fails at the start of a job and never reaches lp.
TEST_F(Printing, ThePrintManagerOpensOnlyForAPrinterOfThisComputer) {
  SpoolerStandIns spooler("print_spooler_bin");
  const std::string tooLong(emu::kPrinterNameSize, 'q');
  spooler.Put("queues", "office\nFile\n-o\n" + tooLong + "\nlab\n");
  EXPECT_EQ(emu::AvailablePrinters(), (std::vector<std::string>{"File", "office", "lab"}))
      << "the file printer first; a queue of its name, an option and a name too long are left out";

  const struct {
    const char* printer;
    const char* queues;
    OSErr opened;
  } cases[] = {
      {"File", "", noErr},
      {"office", "office\nlab\n", noErr},
      {"office", "lab\n", fnfErr},  // the queue has gone
      {"office", nullptr, fnfErr},   // the spooler lists nothing
      {"File", nullptr, noErr},
      {"-o", "-o\n", fnfErr},       // never a queue, whatever the list says
  };
  for (const auto& c : cases) {
    if (c.queues != nullptr) spooler.Put("queues", c.queues);
    else spooler.Remove("queues");
    // The printer as the preferences of an earlier run name it.
    emu::PrintPrefsRecord prefs = emu::CurrentPrintPrefs();
    std::strcpy(prefs.deviceName, c.printer);
    ASSERT_TRUE(emu::SetPrintPrefs(sizeof prefs, &prefs)) << c.printer;
    PrOpen();
    EXPECT_EQ(PrError(), c.opened) << c.printer << " with queues " << (c.queues != nullptr ? c.queues : "(none)");
    PrClose();
    EXPECT_EQ(GetPrOpenCount(), 0) << "a failed open is closed as any other";
  }
}

TEST_F(Printing, AChosenPrinterIsThePrintStatesWithItsOutput) {
  ASSERT_TRUE(emu::SetChosenPrinter("office"));
  EXPECT_STREQ(emu::deviceName, "office");
  EXPECT_STREQ(emu::outputName, "SPOOLER:");
  emu::PrintPrefsRecord stored = emu::CurrentPrintPrefs();
  EXPECT_STREQ(stored.deviceName, "office") << "kept in the preferences";
  for (const std::string& bad : {std::string(), std::string(emu::kPrinterNameSize, 'q'), std::string("a\tb")}) {
    EXPECT_FALSE(emu::SetChosenPrinter(bad)) << bad;
    EXPECT_STREQ(emu::deviceName, "office") << bad;
  }
  ASSERT_TRUE(emu::SetChosenPrinter(emu::kFilePrinter));
  EXPECT_STREQ(emu::deviceName, "File");
  EXPECT_STREQ(emu::outputName, "FILE:");
}

// A process that has ended (gone, or a zombie waiting for its parent), or does within two seconds: a
// kill reaches the processes of a group one by one.
bool ProcessEnded(const std::string& pidFile) {
  std::ifstream in(pidFile);
  long pid = 0;
  if (!(in >> pid) || pid <= 0) return false;
  for (int i = 0; i < 100; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST_F(Printing, ASpoolerThatDoesNotAnswerIsGivenUpWithWhatItStarted) {
  SpoolerStandIns spooler("print_spooler_hung");
  const std::string dir = spooler.folder();
  // The list program names a queue, then waits for ever on a program of its own.
  spooler.Script("lpstat", "echo $$ > \"" + dir + "/shell-pid\"\necho office\nsleep 600 &\necho $! > \"" + dir +
                               "/sleep-pid\"\nwait\n");
  EXPECT_EQ(emu::AvailablePrinters(), (std::vector<std::string>{"File"}))
      << "a list that never ends names no queue";
  EXPECT_TRUE(ProcessEnded(dir + "/shell-pid")) << "the list program is killed";
  EXPECT_TRUE(ProcessEnded(dir + "/sleep-pid")) << "and what it started";

  emu::PrintPrefsRecord prefs = emu::CurrentPrintPrefs();
  std::strcpy(prefs.deviceName, "office");
  ASSERT_TRUE(emu::SetPrintPrefs(sizeof prefs, &prefs));
  PrOpen();
  EXPECT_EQ(PrError(), fnfErr) << "the printer is not offered while the spooler does not answer";
  PrClose();

  // The same limit holds for the job's hand-over; a program that ends gives its status.
  EXPECT_EQ(w32::RunProgramWithin({"sh", "-c", "sleep 600"}, -1, 1), -1);
  EXPECT_EQ(w32::RunProgramWithin({"sh", "-c", "exit 3"}, -1, 5), 3);
  EXPECT_EQ(w32::RunProgramWithin({"no-such-program-here"}, -1, 5), -1);
}

}  // namespace

}  // namespace print_test
