// The file channels of script runs: the channel table and its providers, and the text-file provider
// reached by OPEN, INPUT, OUTPUT and CLOSE of real runs whose part lies in a temporary folder.
#include "scripthost/file_channels.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "scripthost/run_drivers.h"
#include "scripthost/text_channel.h"
#include "support/recording_host.h"
#include "support/test_output.h"

namespace file_channels_test {

namespace {

// ---- A provider that counts its calls ----

struct Counts {
  int init = 0, open = 0, input = 0, output = 0, close = 0, exit = 0;
  std::vector<int16_t> closed;
};
Counts gCounts;

ChannelProcs CountingProcs() {
  ChannelProcs p{};
  p.initProc = []() -> int16_t {
    ++gCounts.init;
    return 0;
  };
  p.openProc = [](int16_t, const char*, const char*) -> int16_t {
    ++gCounts.open;
    return 0;
  };
  p.inputProc = [](int16_t, const char*, const char*, int32_t n, double* numbers, tb::Handle, int16_t* types,
                   int32_t* count) -> int16_t {
    ++gCounts.input;
    for (int32_t i = 0; i < n; ++i) {
      numbers[i] = i + 1;
      types[i] = 1;
    }
    *count = n;
    return 0;
  };
  p.outputProc = [](int16_t, const char*, const char*, int32_t, const double*, tb::Handle, const int32_t*) -> int16_t {
    ++gCounts.output;
    return 0;
  };
  p.closeProc = [](int16_t ch) -> int16_t {
    ++gCounts.close;
    gCounts.closed.push_back(ch);
    return 0;
  };
  p.exitProc = []() -> int16_t {
    ++gCounts.exit;
    return 0;
  };
  return p;
}

class ChannelTable : public ::testing::Test {
 protected:
  void SetUp() override {
    gCounts = Counts{};
    ClearChannelProviders();
    const ChannelProcs procs = CountingProcs();
    probe_ = RegisterChannelProvider("Probe", &procs);
    ASSERT_GT(probe_, 0);
  }
  void TearDown() override {
    while (GetChannelTableDepth() > 0) EndChannels();
    ClearChannelProviders();
  }
  int16_t probe_ = 0;
};

TEST_F(ChannelTable, ChannelsStartAtOneAndAClosedChannelIsRefused) {
  ASSERT_EQ(BeginChannels(), 0);
  int16_t a = 0, b = 0;
  ASSERT_EQ(OpenChannel("Probe", "x", "", &a), 0);
  ASSERT_EQ(OpenChannel("Probe", "y", "", &b), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  double numbers[2] = {};
  int16_t types[2] = {};
  int32_t count = 0;
  EXPECT_EQ(InputChannel(a, "1", "1", 2, numbers, nullptr, types, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(CloseChannel(a), 0);
  EXPECT_EQ(CloseChannel(a), -87) << "a second close";
  EXPECT_EQ(InputChannel(a, "1", "1", 2, numbers, nullptr, types, &count), -87);
  EXPECT_EQ(OutputChannel(a, "", "", 0, nullptr, nullptr, nullptr), -87);
  for (int16_t bad : {int16_t{0}, int16_t{-1}, int16_t{3}, int16_t{300}}) EXPECT_EQ(CloseChannel(bad), -87) << bad;
  // The freed number is handed out again.
  int16_t c = 0;
  ASSERT_EQ(OpenChannel("Probe", "z", "", &c), 0);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(EndChannels(), 0);
}

TEST_F(ChannelTable, AProviderStartsOnceAndStopsAtItsLastClose) {
  ASSERT_EQ(BeginChannels(), 0);
  int16_t a = 0, b = 0;
  ASSERT_EQ(OpenChannel("probe", "x", "", &a), 0) << "the filter name is found without regard to case";
  ASSERT_EQ(OpenChannel("PROBE", "y", "", &b), 0);
  EXPECT_EQ(gCounts.init, 1);
  EXPECT_EQ(gCounts.open, 2);
  EXPECT_EQ(GetChannelProviderUses(probe_), 2);
  EXPECT_EQ(CloseChannel(a), 0);
  EXPECT_EQ(gCounts.exit, 0);
  EXPECT_EQ(CloseChannel(b), 0);
  EXPECT_EQ(gCounts.exit, 1);
  EXPECT_EQ(GetChannelProviderUses(probe_), 0);
  // A later channel starts the provider again.
  ASSERT_EQ(OpenChannel("Probe", "z", "", &a), 0);
  EXPECT_EQ(gCounts.init, 2);
  EXPECT_EQ(EndChannels(), 0);
}

TEST_F(ChannelTable, UnknownFiltersAndChannelsWithoutATableFail) {
  int16_t ch = 5;
  EXPECT_EQ(OpenChannel("Probe", "x", "", &ch), -1) << "no table begun";
  EXPECT_EQ(ch, 0);
  ASSERT_EQ(BeginChannels(), 0);
  EXPECT_EQ(OpenChannel("Prob", "x", "", &ch), -88);
  EXPECT_EQ(OpenChannel("", "x", "", &ch), -88);
  EXPECT_EQ(OpenChannel(nullptr, "x", "", &ch), -88);
  EXPECT_EQ(gCounts.init, 0);
  EXPECT_EQ(EndChannels(), 0);
  EXPECT_EQ(EndChannels(), -1) << "no table left to end";
}

TEST_F(ChannelTable, EndingARunClosesWhatItLeftOpenAndANestedTableIsItsOwn) {
  ASSERT_EQ(BeginChannels(), 0);
  int16_t a = 0, b = 0, inner = 0;
  ASSERT_EQ(OpenChannel("Probe", "x", "", &a), 0);
  ASSERT_EQ(OpenChannel("Probe", "y", "", &b), 0);
  ASSERT_EQ(BeginChannels(), 0);
  EXPECT_EQ(GetChannelTableDepth(), 2);
  ASSERT_EQ(OpenChannel("Probe", "z", "", &inner), 0);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(gCounts.init, 1) << "still in use by the outer run";
  EXPECT_EQ(EndChannels(), 0);
  EXPECT_EQ(gCounts.close, 1);
  EXPECT_EQ(gCounts.exit, 0);
  // The outer run's channels are as they were.
  double n[1] = {};
  int16_t t[1] = {};
  int32_t count = 0;
  EXPECT_EQ(InputChannel(b, "1", "1", 1, n, nullptr, t, &count), 0);
  EXPECT_EQ(EndChannels(), 0);
  EXPECT_EQ(gCounts.close, 3);
  EXPECT_EQ(gCounts.exit, 1);
  EXPECT_EQ((std::vector<int16_t>{1, 1, 2}), gCounts.closed);
  EXPECT_EQ(GetChannelProviderUses(probe_), 0);
}

TEST_F(ChannelTable, AChannelWhoseOpenFailsIsTakenBack) {
  ChannelProcs failing = CountingProcs();
  failing.openProc = [](int16_t, const char*, const char*) -> int16_t { return 3; };
  const int16_t bad = RegisterChannelProvider("Bad", &failing);
  ASSERT_GT(bad, 0);
  ASSERT_EQ(BeginChannels(), 0);
  int16_t ch = 0;
  EXPECT_EQ(OpenChannel("bad", "x", "", &ch), -1);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(gCounts.init, 1);
  EXPECT_EQ(gCounts.exit, 1) << "the start it made is undone";
  EXPECT_EQ(GetChannelProviderUses(bad), 0);
  EXPECT_EQ(CloseChannel(1), -87);
  EXPECT_EQ(EndChannels(), 0);
  EXPECT_EQ(gCounts.close, 0);
}

TEST_F(ChannelTable, ProvidersNeedANameAndTheirProcedures) {
  ChannelProcs p = CountingProcs();
  EXPECT_EQ(RegisterChannelProvider("", &p), -1);
  EXPECT_EQ(RegisterChannelProvider(std::string(64, 'X').c_str(), &p), -1);
  p.closeProc = nullptr;
  EXPECT_EQ(RegisterChannelProvider("Other", &p), -1);
  p = CountingProcs();
  EXPECT_EQ(RegisterChannelProvider("PROBE", &p), probe_) << "the same name replaces";
  EXPECT_EQ(FindChannelProvider("pRoBe"), probe_);
}

// ---- The text-file provider in real runs ----

std::vector<std::string> gLines;
void CaptureLine(const char* text) { gLines.push_back(text != nullptr ? text : ""); }

void RecordingServices(HostCallbacks* slots, int16_t kind) {
  QZLHostEnv rec;
  MakeRecordingEnv(&rec, kind);
  slots->ResetWarnings = rec.callbacks.ResetWarnings;
  slots->PutWarning = rec.callbacks.PutWarning;
  slots->PutError = rec.callbacks.PutError;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

class TextChannels : public ::testing::Test {
 protected:
  void SetUp() override {
    gLines.clear();
    ResetRecorder();
    ClearChannelProviders();
    ASSERT_GT(InstallTextChannels(), 0);
    // A folder with the part's folder inside it, so that a name climbing out can be looked for.
    std::string base = TestOutputPath("file_channels_XXXXXX");
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    outer_ = buf.data();
    folder_ = outer_ + "/part";
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    ASSERT_EQ(tb::HostPathToDirID(folder_, &vol_, &dir_), tb::noErr);
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    SetReportProcs(nullptr, nullptr, CaptureLine, nullptr);
    RunDriverHooks hooks{};
    hooks.FillHostServices = RecordingServices;
    hooks.FillChannelSlots = FillFileChannelSlots;
    SetRunDriverHooks(&hooks);
  }
  void TearDown() override {
    SetRunDriverHooks(nullptr);
    SetReportProcs(nullptr, nullptr, nullptr, nullptr);
    StopQZLEngine(1);
    ClearChannelProviders();
    std::string cmd = "rm -rf '" + outer_ + "'";
    if (!outer_.empty()) {
      EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
  }
  // The part's file (it need not exist: the script text is given) in the part's folder; every run
  // names a part of its own, so that no compiled code of an earlier run is reused.
  tb::FSSpec Part() {
    tb::FSSpec spec{};
    spec.vRefNum = vol_;
    spec.parID = dir_;
    const std::string name = "part" + std::to_string(++parts_) + ".mpo";
    spec.name[0] = static_cast<unsigned char>(name.size());
    std::memcpy(spec.name + 1, name.data(), name.size());
    return spec;
  }
  static tb::Handle Text(const std::string& s) {
    tb::Handle h = NewHdl(static_cast<int32_t>(s.size()));
    if (!s.empty()) std::memcpy(*h, s.data(), s.size());
    return h;
  }
  int16_t Run3D(const std::string& script) {
    const tb::FSSpec spec = Part();
    tb::Handle h = Text(script);
    const int16_t r = RunQZL3D(&spec, h, tb::FourCC("TEXT"), letters_, nullptr, 0, nullptr, 1, 0, false, nullptr, 1,
                               false, nullptr);
    DisposeHdl(h);
    return r;
  }
  int16_t Props(const std::string& script, bool allowOutput) {
    const tb::FSSpec spec = Part();
    tb::Handle h = Text(script);
    const int16_t r = RunQZLProps(&spec, h, tb::FourCC("TEXT"), letters_, nullptr, 0, 9, false, allowOutput, nullptr);
    DisposeHdl(h);
    return r;
  }
  std::string outer_, folder_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int parts_ = 0;
  double letters_[64] = {};
};

TEST_F(TextChannels, AScriptReadsNumbersAndTextsOfALineFromAField) {
  WriteFile(folder_ + "/points.txt", "1, 2.5, 3\r\nname\t-4\n\nlast");
  ASSERT_EQ(Run3D("ch = OPEN (\"text\", \"points.txt\", \"MODE=RO\")\n"
                  "PRINT ch\n"
                  "n = INPUT (ch, 1, 2, a, b, c)\n"
                  "PRINT n, a, b\n"
                  "n = INPUT (ch, 2, 1, s, t)\n"
                  "PRINT n, s, t\n"
                  "n = INPUT (ch, 9, 1, a)\n"
                  "PRINT n\n"
                  "CLOSE ch\n"),
            0);
  const std::vector<std::string> want = {" 1 ", " 2  2.5  3 ", " 2 name -4 ", " 0 "};
  ASSERT_EQ(gLines.size(), want.size()) << ::testing::PrintToString(gLines);
  EXPECT_EQ(gLines, want);
}

TEST_F(TextChannels, AScriptWritesLinesWhereItsRunAllowsOutput) {
  ASSERT_EQ(Run3D("ch = OPEN (\"TEXT\", \"out.txt\", \"MODE=WO\")\n"
                  "OUTPUT ch, 0, 0, 1.5, \"abc\", 2\n"
                  "OUTPUT ch, 0, 0, 7\n"
                  "CLOSE ch\n"
                  "ch = OPEN (\"TEXT\", \"out.txt\", \"MODE=WA, SEPARATOR=','\")\n"
                  "OUTPUT ch, 0, 0, 8, 9\n"),
            0);  // the last channel is closed by the end of the run
  EXPECT_EQ(ReadFile(folder_ + "/out.txt"), "1.5\tabc\t2\r\n7\r\n8,9\r\n");
  // A properties run whose driver allows no output writes nothing: its OPEN for writing fails.
  EXPECT_EQ(Props("ch = OPEN (\"TEXT\", \"props.txt\", \"MODE=WO\")\nPRINT ch\n", false), -1111);
  EXPECT_FALSE(Exists(folder_ + "/props.txt"));
  EXPECT_TRUE(gLines.empty()) << gLines.front();
}

// Names from a script stay in the part's folder: whatever is refused opens nothing and writes nothing.
TEST_F(TextChannels, NamesThatLeaveThePartsFolderAreRefused) {
  WriteFile(outer_ + "/secret.txt", "42");
  ASSERT_EQ(symlink((outer_ + "/secret.txt").c_str(), (folder_ + "/link.txt").c_str()), 0);
  ASSERT_EQ(symlink((outer_ + "/made.txt").c_str(), (folder_ + "/dangling.txt").c_str()), 0);
  WriteFile(folder_ + "/Shelf.mpo", "part bytes");
  struct Case {
    const char* name;
    const char* mode;
  };
  const Case cases[] = {
      {"../secret.txt", "RO"}, {"../made.txt", "WO"},  {"..", "RO"},          {".", "RO"},
      {"", "RO"},              {"link.txt", "RO"},     {"dangling.txt", "WO"}, {"link.txt", "WA"},
      {"sub/made.txt", "WO"},  {"sub\\made.txt", "WO"}, {"c:made.txt", "WO"},  {"._part1.mpo", "WO"},
      {"Shelf.mpo", "WO"},     {"missing.txt", "RO"},
  };
  const std::string absolute = outer_ + "/made.txt";
  std::vector<std::string> names;
  for (const Case& c : cases) names.push_back(c.name);
  names.push_back(absolute);
  for (size_t i = 0; i < names.size(); ++i) {
    const char* mode = i < std::size(cases) ? cases[i].mode : "WO";
    SCOPED_TRACE(names[i] + " " + mode);
    gLines.clear();
    ResetRecorder();
    Run3D("ch = OPEN (\"TEXT\", \"" + names[i] + "\", \"MODE=" + mode + "\")\nPRINT \"opened\"\n");
    EXPECT_TRUE(gLines.empty()) << "the OPEN statement fails and the script stops";
  }
  EXPECT_EQ(ReadFile(outer_ + "/secret.txt"), "42");
  EXPECT_FALSE(Exists(outer_ + "/made.txt"));
  EXPECT_FALSE(Exists(folder_ + "/sub"));
  EXPECT_EQ(ReadFile(folder_ + "/Shelf.mpo"), "part bytes");
  EXPECT_FALSE(Exists(folder_ + "/._part1.mpo"));
}

// The part's folder replaced after the part was read (by anyone who may rename items of its parent):
// by a link to another folder, or by another folder of the same name. The folder is no longer the one
// the part came from, so nothing is read, written or made, there or anywhere.
TEST_F(TextChannels, AFolderReplacedAfterThePartWasReadIsNotUsed) {
  const std::string elsewhere = outer_ + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  WriteFile(elsewhere + "/secret.txt", "42");
  WriteFile(folder_ + "/points.txt", "1");
  const std::string moved = outer_ + "/part.moved";
  const char* scripts[] = {
      "ch = OPEN (\"TEXT\", \"secret.txt\", \"MODE=RO\")\nPRINT \"opened\"\n",
      "ch = OPEN (\"TEXT\", \"secret.txt\", \"MODE=WA\")\nOUTPUT ch, 0, 0, 7\nPRINT \"opened\"\n",
      "ch = OPEN (\"TEXT\", \"secret.txt\", \"MODE=WO\")\nPRINT \"opened\"\n",
      "ch = OPEN (\"TEXT\", \"made.txt\", \"MODE=WO\")\nOUTPUT ch, 0, 0, 7\nPRINT \"opened\"\n",
  };
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "another folder");
    ASSERT_EQ(rename(folder_.c_str(), moved.c_str()), 0);
    if (link) {
      ASSERT_EQ(symlink(elsewhere.c_str(), folder_.c_str()), 0);
    } else {
      ASSERT_EQ(rename(elsewhere.c_str(), folder_.c_str()), 0);
    }
    for (const char* script : scripts) {
      SCOPED_TRACE(script);
      gLines.clear();
      ResetRecorder();
      Run3D(script);
      EXPECT_TRUE(gLines.empty()) << "the OPEN statement fails and the script stops";
    }
    // Back as it was.
    if (link) {
      ASSERT_EQ(unlink(folder_.c_str()), 0);
    } else {
      ASSERT_EQ(rename(folder_.c_str(), elsewhere.c_str()), 0);
    }
    ASSERT_EQ(rename(moved.c_str(), folder_.c_str()), 0);
    EXPECT_EQ(ReadFile(elsewhere + "/secret.txt"), "42");
    EXPECT_FALSE(Exists(elsewhere + "/made.txt"));
    EXPECT_FALSE(Exists(folder_ + "/made.txt"));
  }
  // The part's own folder back in its place is used again.
  gLines.clear();
  ASSERT_EQ(Run3D("ch = OPEN (\"TEXT\", \"points.txt\", \"MODE=RO\")\nn = INPUT (ch, 1, 1, a)\nPRINT a\n"), 0);
  EXPECT_EQ(gLines, (std::vector<std::string>{" 1 "}));
}

// What one run may spend: every bound stops the OPEN or OUTPUT that would pass it (the script stops
// there, so the PRINTs before it show how far it came), and the next run starts from nothing.
TEST_F(TextChannels, ARunsReadsWritesFilesMadeAndOpenChannelsAreBounded) {
  struct Case {
    const char* what;
    std::string script;
    int printed[2];  // PRINT lines before the bound stopped the script, in the first and second run
  };
  // A line of 202 bytes with its line end (a text value holds at most 255 characters).
  const std::string line200 = "S = \"" + std::string(200, 'x') + "\"\n";
  const Case cases[] = {
      // The second run opens the files the first made again and makes as many more.
      {"files made", "FOR I = 1 TO 40\nch = OPEN (\"TEXT\", \"f\" + STR(I, 1, 0) + \".txt\", \"MODE=WO\")\nCLOSE ch\nPRINT I\nNEXT I\n",
       {kMaxTextFilesMadePerRun, 2 * kMaxTextFilesMadePerRun}},
      {"channels open at once", "FOR I = 1 TO 40\nch = OPEN (\"TEXT\", \"small.txt\", \"MODE=RO\")\nPRINT I\nNEXT I\n",
       {kMaxOpenTextChannels, kMaxOpenTextChannels}},
      {"bytes read", "FOR I = 1 TO 40\nch = OPEN (\"TEXT\", \"big.txt\", \"MODE=RO\")\nCLOSE ch\nPRINT I\nNEXT I\n",
       {static_cast<int>(kMaxTextReadPerRun / kMaxChannelText), static_cast<int>(kMaxTextReadPerRun / kMaxChannelText)}},
      // Two channels share the run's write budget: 3000 lines into one file, then the other file.
      {"bytes written", line200 + "ch = OPEN (\"TEXT\", \"w1.txt\", \"MODE=WO\")\nFOR I = 1 TO 3000\nOUTPUT ch, 0, 0, S\nNEXT I\n"
                        "CLOSE ch\nPRINT 1\nch = OPEN (\"TEXT\", \"w2.txt\", \"MODE=WA\")\nPRINT 2\n"
                        "FOR I = 1 TO 6000\nOUTPUT ch, 0, 0, S\nNEXT I\nPRINT 3\n",
       {2, 2}},
  };
  WriteFile(folder_ + "/small.txt", "1\n");
  WriteFile(folder_ + "/big.txt", std::string(kMaxChannelText, '\n'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int run = 0; run < 2; ++run) {
      gLines.clear();
      ResetRecorder();
      EXPECT_NE(Run3D(c.script), 0) << "the bound stops the script";
      EXPECT_EQ(static_cast<int>(gLines.size()), c.printed[run]) << "run " << run;
    }
  }
  int made = 0;
  for (int i = 1; i <= 40; ++i) made += Exists(folder_ + "/f" + std::to_string(i) + ".txt") ? 1 : 0;
  EXPECT_EQ(made, 2 * kMaxTextFilesMadePerRun);
  const auto written = static_cast<int64_t>(ReadFile(folder_ + "/w1.txt").size() + ReadFile(folder_ + "/w2.txt").size());
  EXPECT_LE(written, 2 * kMaxTextWrittenPerRun) << "two runs";
  EXPECT_GT(written, kMaxTextWrittenPerRun) << "the second run wrote too";
}

// Appending never takes a file past the size a channel reads back, however often it is opened again.
TEST_F(TextChannels, AppendingStopsAtTheSizeTheReaderTakes) {
  const std::string full(kMaxChannelText - 4, 'a');
  WriteFile(folder_ + "/log.txt", full);
  ResetRecorder();
  gLines.clear();
  EXPECT_NE(Run3D("ch = OPEN (\"TEXT\", \"log.txt\", \"MODE=WA\")\nPRINT 1\nOUTPUT ch, 0, 0, 12345\nPRINT 2\n"), 0);
  EXPECT_EQ(gLines.size(), 1u);
  EXPECT_EQ(ReadFile(folder_ + "/log.txt"), full);
  // A line that fits is written, the next is not.
  gLines.clear();
  EXPECT_NE(Run3D("ch = OPEN (\"TEXT\", \"log.txt\", \"MODE=WA\")\nOUTPUT ch, 0, 0, 1\nPRINT 1\nOUTPUT ch, 0, 0, 1\nPRINT 2\n"), 0);
  EXPECT_EQ(gLines.size(), 1u);
  EXPECT_EQ(ReadFile(folder_ + "/log.txt").size(), static_cast<size_t>(kMaxChannelText - 1));
  // A file already longer than a channel reads is not appended to at all.
  WriteFile(folder_ + "/log.txt", std::string(kMaxChannelText + 1, 'a'));
  gLines.clear();
  EXPECT_NE(Run3D("ch = OPEN (\"TEXT\", \"log.txt\", \"MODE=WA\")\nPRINT 1\n"), 0);
  EXPECT_TRUE(gLines.empty());
  EXPECT_EQ(ReadFile(folder_ + "/log.txt").size(), static_cast<size_t>(kMaxChannelText + 1));
}

// A file's lines are kept once, as offsets into its bytes: a file of nothing but line ends costs its
// bytes and one offset per line.
TEST_F(TextChannels, LinesAreKeptAsOffsetsIntoTheFile) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\n", {"a", ""}},
      {"\r\n", {""}},
      {"x\ry\n", {"x\ry"}},
  };
  for (const Case& c : cases) {
    ChannelText text;
    SplitChannelText(c.bytes, &text);
    std::vector<std::string> got;
    for (size_t i = 0; i < text.Count(); ++i) got.emplace_back(text.Line(i));
    EXPECT_EQ(got, c.lines) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(text.Line(text.Count()), "");
  }
  WriteFile(folder_ + "/ends.txt", std::string(kMaxChannelText, '\n'));
  static const unsigned char kName[] = "\x08" "ends.txt";
  ChannelText text;
  ASSERT_EQ(ReadChannelLines(vol_, dir_, kName, &text), 0);
  EXPECT_EQ(text.Count(), static_cast<size_t>(kMaxChannelText));
  EXPECT_EQ(text.bytes.size(), static_cast<size_t>(kMaxChannelText));
}

TEST_F(TextChannels, FileNameRules) {
  struct Case {
    const char* name;
    bool read, write;
  };
  const Case cases[] = {
      {"data.txt", true, true}, {"Data.CSV", true, true}, {"a.dat", true, true},   {"t.tab", true, true},
      {"table", true, false},   {"x.mpo", true, false},   {"..", false, false},    {"a/b.txt", false, false},
      {"a\\b.txt", false, false}, {"a:b.txt", false, false}, {"._a.txt", false, false}, {"a\tb.txt", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsChannelFileName(c.name, false), c.read) << c.name;
    EXPECT_EQ(IsChannelFileName(c.name, true), c.write) << c.name;
  }
  EXPECT_FALSE(IsChannelFileName(std::string(64, 'a').c_str(), false));
  EXPECT_FALSE(IsChannelFileName(nullptr, false));
}

}  // namespace

}  // namespace file_channels_test
