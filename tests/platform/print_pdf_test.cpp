// Printed documents: pages drawn through the printing port's bottleneck procedures come out as a
// PDF that poppler's tools read back (the page size, the ink where the shapes were, the text), a job
// that fails leaves the file it was to replace alone, a job without a file goes to the printer's
// queue, and the general calls offer and set equal resolutions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/emulation/print_state.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/print.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "support/test_output.h"

extern char** environ;

namespace print_pdf_test {

namespace {

using namespace tb;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int RunTool(const std::vector<std::string>& args, const std::string& outPath) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The page rendered at 72 dots per inch as grey bytes (0 black), one per point of the paper.
struct Grey {
  int w = 0, h = 0;
  std::string px;
  int Ink(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
        n += static_cast<unsigned char>(px[static_cast<size_t>(y) * w + x]) < 128 ? 1 : 0;
      }
    }
    return n;
  }
};

Grey Render(const std::string& pdf) {
  const std::string out = TestOutputPath("print_pdf_page");
  Grey g;
  if (RunTool({"pdftoppm", "-r", "72", "-gray", "-singlefile", pdf, out}, out + ".log") != 0) return g;
  const std::string data = ReadFile(out + ".pgm");
  std::istringstream in(data);
  std::string magic;
  int maxv = 0;
  in >> magic >> g.w >> g.h >> maxv;
  in.get();
  const auto at = static_cast<size_t>(in.tellg());
  if (magic != "P5" || g.w <= 0 || g.h <= 0 || data.size() < at + static_cast<size_t>(g.w) * g.h) return Grey{};
  g.px = data.substr(at);
  return g;
}

void SetFileName(THPrint h, const std::string& path) {
  unsigned char name[256];
  name[0] = static_cast<unsigned char>(path.size());
  std::memcpy(name + 1, path.data(), path.size());
  SetPrFileName(h, name);
}

std::string gQueue, gQueued;
bool RecordQueue(const std::string& queue, const std::string& path) {
  gQueue = queue;
  gQueued = ReadFile(path);
  return true;
}

class PdfPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    emu::ResetPrintState();
    ResetPrintManager();
    print_ = reinterpret_cast<THPrint>(NewHandleClear(sizeof(TPrint)));
    ASSERT_NE(print_, nullptr);
    PrOpen();
    PrintDefault(print_);
  }
  void TearDown() override {
    PrClose();
    SetPrQueueRunner(nullptr);
    DisposeHandle(reinterpret_cast<Handle>(print_));
    emu::ResetPrintState();
    ResetPrintManager();
    SetPort(nullptr);
  }
  THPrint print_ = nullptr;
};

// A4 at 300 dots per inch, margins of 6.4 mm (76 pixels): page pixel (h, v) is paper point
// ((h + 76) x 0.24, (v + 76) x 0.24).
TEST_F(PdfPrinting, ShapesAndTextOfAPageComeOutWhereTheyWereDrawn) {
  const std::string pdf = TestOutputPath("print_pdf_shapes.pdf");
  SetFileName(print_, pdf);
  TPPrPort port = PrOpenDoc(print_, nullptr, nullptr);
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(PrError(), noErr);
  PrOpenPage(port, nullptr);
  const Rect block{1000, 1000, 1400, 1400};  // paper points 258 to 354
  PaintRect(&block);
  PenSize(8, 8);
  MoveTo(100, 3000);
  LineTo(2200, 3000);  // a line across near the bottom, paper point 738 down
  TextFont(0);
  TextSize(60);
  MoveTo(200, 300);
  DrawString(reinterpret_cast<ConstStringPtr>("\x0dPrinted words"));
  PrClosePage(port);
  PrCloseDoc(port);
  ASSERT_EQ(PrError(), noErr);
  EXPECT_EQ(GetLastDocPageCount(), 1);

  const Grey g = Render(pdf);
  ASSERT_NEAR(g.w, 595, 1);
  ASSERT_NEAR(g.h, 842, 1);
  EXPECT_GT(g.Ink(262, 262, 350, 350), 88 * 88 * 9 / 10) << "the painted rectangle";
  EXPECT_EQ(g.Ink(262, 360, 350, 400), 0) << "nothing under it";
  EXPECT_GT(g.Ink(100, 736, 500, 742), 300) << "the line";
  EXPECT_EQ(g.Ink(0, 0, 595, 60), 0) << "the top margin is empty";

  const std::string text = TestOutputPath("print_pdf_text.txt");
  ASSERT_EQ(RunTool({"pdftotext", pdf, text}, text + ".log"), 0);
  EXPECT_NE(ReadFile(text).find("Printed words"), std::string::npos) << ReadFile(text);
}

TEST_F(PdfPrinting, AJobThatFailsKeepsTheFileItWasToReplace) {
  const std::string pdf = TestOutputPath("print_pdf_kept.pdf");
  std::ofstream(pdf) << "the old file";
  SetFileName(print_, pdf);
  // No page at all: nothing was printed.
  TPPrPort port = PrOpenDoc(print_, nullptr, nullptr);
  ASSERT_NE(port, nullptr);
  PrCloseDoc(port);
  EXPECT_NE(PrError(), noErr);
  EXPECT_EQ(ReadFile(pdf), "the old file");
  // A page, then the job aborted (a user break through the idle procedure).
  port = PrOpenDoc(print_, nullptr, nullptr);
  ASSERT_NE(port, nullptr);
  PrOpenPage(port, nullptr);
  PaintRect(&port->gPort.portRect);
  PrSetError(iPrAbort);
  PrClosePage(port);
  PrCloseDoc(port);
  EXPECT_EQ(ReadFile(pdf), "the old file");
  // Pages outside a document and a second open page are errors.
  PrSetError(noErr);
  PrOpenPage(port, nullptr);
  EXPECT_EQ(PrError(), iPrAbort);
}

TEST_F(PdfPrinting, WithoutAFileTheDocumentGoesToThePrintersQueue) {
  // The file printer takes no job without a file.
  EXPECT_EQ(PrOpenDoc(print_, nullptr, nullptr), nullptr);
  EXPECT_NE(PrError(), noErr);

  emu::PrintPrefsRecord prefs = emu::CurrentPrintPrefs();
  std::strcpy(prefs.deviceName, "office");
  ASSERT_TRUE(emu::SetPrintPrefs(sizeof prefs, &prefs));
  SetPrQueueRunner(RecordQueue);
  TPPrPort port = PrOpenDoc(print_, nullptr, nullptr);
  ASSERT_NE(port, nullptr);
  PrOpenPage(port, nullptr);
  PaintRect(&port->gPort.portRect);
  PrClosePage(port);
  PrCloseDoc(port);
  EXPECT_EQ(PrError(), noErr);
  EXPECT_EQ(gQueue, "office");
  EXPECT_EQ(gQueued.rfind("%PDF-", 0), 0u) << "the queue got the finished document";
}

TEST_F(PdfPrinting, GeneralCallsOfferAndSetEqualResolutions) {
  TGetRslBlk get{};
  get.iOpCode = getRslDataOp;
  PrGeneral(reinterpret_cast<Ptr>(&get));
  ASSERT_EQ(get.iRslRecCnt, 2);
  EXPECT_EQ(get.rgRslRec[0].iXRsl, 300);
  EXPECT_EQ(get.rgRslRec[1].iXRsl, 600);
  EXPECT_EQ(get.rgRslRec[1].iYRsl, 600);

  const int16_t right300 = (*print_)->prInfo.rPage.right;
  (*print_)->prJob.iCopies = 3;
  TSetRslBlk set{};
  set.iOpCode = setRslOp;
  set.hPrint = print_;
  set.iXRsl = set.iYRsl = 600;
  PrGeneral(reinterpret_cast<Ptr>(&set));
  EXPECT_EQ(set.iError, noErr);
  EXPECT_EQ((*print_)->prInfo.iHRes, 600);
  EXPECT_EQ((*print_)->prInfo.iVRes, 600);
  EXPECT_NEAR((*print_)->prInfo.rPage.right, 2 * right300, 4) << "the page at the new resolution";
  EXPECT_EQ((*print_)->prJob.iCopies, 3) << "the job part is kept";

  for (int16_t x : {450, 1200}) {
    set.iXRsl = set.iYRsl = x;
    PrGeneral(reinterpret_cast<Ptr>(&set));
    EXPECT_EQ(set.iError, noSuchRsl) << x;
    EXPECT_EQ((*print_)->prInfo.iHRes, 600) << x;
  }
  set.iXRsl = 300;
  set.iYRsl = 600;
  PrGeneral(reinterpret_cast<Ptr>(&set));
  EXPECT_EQ(set.iError, noSuchRsl) << "unequal resolutions are not offered";
}

}  // namespace

}  // namespace print_pdf_test
