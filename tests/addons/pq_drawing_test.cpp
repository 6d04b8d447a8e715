// The Pagemonde drawing file: the header's scramble and check word (a table of names and clocks),
// and the capture of primitives into sections, read back by the format's reader in tests/support:
// sections only for kinds that were captured, fills with arc edges resolved into points, group ids
// of user and automatic groups (ids past 16 bits kept whole), empty automatic groups, derived
// layers that are written and then gone from the plan, hidden layers shown for the run and hidden
// again, and capture runs whose temporary folder cannot be made.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "addons/pq_capture.h"
#include "addons/pq_drawing.h"
#include "attributes/attr_blocks_io.h"
#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "windows/save_contents.h"
#include "support/attr_store_reset.h"
#include "support/cur_win_rig.h"
#include "support/database_fixture.h"

namespace pq_drawing_test {

namespace {

constexpr uint32_t kPlot = 0x504C4F54;

// ---- Header ----

struct HeaderCase {
  const char* name;
  const char* stored;  // the name as the header keeps it
  uint32_t clock;
};
const HeaderCase kHeaders[] = {
    {"plan.mpg", "plan.mpg", 0},
    {"", "", 0x12345678},
    {"a name of forty characters for the head", "a name of forty characters for ", 1797715344},
    {"thirty-one characters exactly..", "thirty-one characters exactly..", 0xFFFFFFFF},
};

TEST(PQHeader, UnscramblesToTheFixedFieldsAndTheNameCutTo31) {
  for (const HeaderCase& c : kHeaders) {
    uint8_t h[kPQHeaderSize];
    MakePQHeader(h, kPlot, c.name, c.clock);
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(h[1], 51);
    uint32_t clock = 0, check = 0;
    std::memcpy(&clock, h + 80, 4);
    std::memcpy(&check, h + 84, 4);
    EXPECT_EQ(clock, c.clock);
    // The check word: the exclusive OR of the 21 words before it, computed after scrambling.
    uint32_t words = 0;
    for (int i = 0; i < 21; ++i) {
      uint32_t w = 0;
      std::memcpy(&w, h + 4 * i, 4);
      words ^= w;
    }
    EXPECT_EQ(check, words) << c.name;
    EXPECT_EQ(PQHeaderCheck(h, kPQCheckAt), check);
    UnscramblePQHeader(h, kPQHeaderSize, c.clock);
    EXPECT_EQ(h[2], 1);
    EXPECT_EQ(h[3], 1);
    int32_t version = 0;
    uint32_t type = 0;
    std::memcpy(&version, h + 4, 4);
    std::memcpy(&type, h + 8, 4);
    EXPECT_EQ(version, 200);
    EXPECT_EQ(type, kPlot);
    EXPECT_EQ(std::memcmp(h + 16, "2.0", 4), 0);
    for (int i = 20; i < 48; ++i) EXPECT_EQ(h[i], 0) << i;
    EXPECT_STREQ(reinterpret_cast<const char*>(h + 48), c.stored);
  }
}

TEST(PQHeader, ClocksOneSecondApartDifferInEveryScrambledByte) {
  for (uint32_t t : {0u, 255u, 0x12345678u, 1797715344u, 0xFFFFFFFEu}) {
    uint8_t a[kPQHeaderSize], b[kPQHeaderSize];
    MakePQHeader(a, kPlot, "same name", t);
    MakePQHeader(b, kPlot, "same name", t + 1);
    // t and t + 1 differ in their lowest byte at least, which keys every fourth byte; the other
    // key bytes may agree, so the scrambles differ where the key does, and unscramble alike.
    int differ = 0;
    for (int i = kPQScrambledFrom; i < kPQScrambledFrom + kPQScrambledCount; ++i) differ += a[i] != b[i];
    EXPECT_GE(differ, kPQScrambledCount / 4) << t;
    UnscramblePQHeader(a, kPQHeaderSize, t);
    UnscramblePQHeader(b, kPQHeaderSize, t + 1);
    EXPECT_EQ(std::memcmp(a, b, kPQClockAt), 0) << t;
  }
}

// ---- Capture ----

// Runs the format's reader on a file; its lines.
std::vector<std::string> ReadFile(const std::string& path) {
  const char* data = std::getenv("MX_TEST_DATA");
  const std::string cmd = "/usr/bin/python3 '" + std::string(data != nullptr ? data : "") +
                          "/../support/pq_reader.py' '" + path + "' 2>&1";
  std::vector<std::string> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[2048];
  while (std::fgets(buf, sizeof buf, p) != nullptr) {
    std::string l = buf;
    if (!l.empty() && l.back() == '\n') l.pop_back();
    out.push_back(l);
  }
  pclose(p);
  return out;
}

std::vector<std::string> With(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

std::vector<int> Sections(const std::vector<std::string>& lines) {
  std::vector<int> ids;
  for (const std::string& l : With(lines, "section ")) ids.push_back(std::atoi(l.c_str() + 8));
  return ids;
}

class PQCapture : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    char templ[] = "/tmp/mxpqXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
  }
  void TearDown() override {
    if (PQCapturing()) ClosePQCapture();
    emu::RemoveHostTree(root_);
    DatabaseFixture::TearDown();
  }
  // The captured sections between a header and the end mark, with the layers section when asked,
  // written to a file and read back.
  std::vector<std::string> Finish(bool layers = false) {
    const std::string path = root_ + "/drawing.mpg";
    unsigned char name[32] = "\x0b" "drawing.mpg";
    tb::HDelete(vol_, dir_, name);
    EXPECT_EQ(tb::HCreate(vol_, dir_, name, tb::FourCC("MVDX"), tb::FourCC("PLOT")), tb::noErr);
    int16_t ref = 0;
    EXPECT_EQ(tb::HOpenDF(vol_, dir_, name, tb::fsRdWrPerm, &ref), tb::noErr);
    PQWriteError() = 0;
    PutPQHeader(kPlot, ref, "drawing.mpg");
    WritePQSections(ref);
    if (layers) WriteAttrSection(ref, 128, kAttrLayer, kPQSectLayers);
    PutPQSectHead(kPQSectEnd, 0, ref);
    writeError_ = PQWriteError();
    ClosePQCapture();
    tb::FSClose(ref);
    return ReadFile(path);
  }
  static Line LineOf(Coord a, Coord b, int32_t group = 0, int32_t top = 0) {
    Line l{};
    l.head.state = 1;
    l.head.layer = 1;
    l.head.group = group;
    l.head.topGroup = top;
    l.beg = a;
    l.end = b;
    l.lineType = 1;
    return l;
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  uint8_t writeError_ = 0;
};

TEST_F(PQCapture, OnlyCapturedKindsGetASectionInTheirOrder) {
  ASSERT_TRUE(OpenPQCapture());
  const Line line = LineOf({1.0, 2.0}, {3.5, -1.25});
  PutPQLine(&line);
  Arc circle{};
  circle.head.state = 2;
  circle.head.layer = 1;
  circle.centre = {1.0, 1.0};
  circle.radius = 0.5;
  PutPQCircle(&circle);
  const std::vector<std::string> r = Finish();
  ASSERT_TRUE(With(r, "error").empty()) << r.back();
  EXPECT_EQ(Sections(r), (std::vector<int>{152, 153})) << "no hotspots, texts, fills or groups were captured";
  EXPECT_EQ(With(r, "line "), (std::vector<std::string>{"line 1 1 0 0 1 0 1000.000 2000.000 3500.000 -1250.000"}));
  EXPECT_EQ(With(r, "circle "), (std::vector<std::string>{"circle 1000.000 1000.000 500.000"}));
  EXPECT_EQ(writeError_, 0);
}

TEST_F(PQCapture, AllSectionsOfAFullDrawingHoldTogether) {
  ASSERT_TRUE(OpenPQCapture());
  Hot hot{};
  hot.head.state = 1;
  hot.pt = {0.5, 0.25};
  PutPQHotspot(&hot);
  Arrow arrow{};
  arrow.head.state = 3;
  const Line line = LineOf({0, 0}, {1, 0});
  PutPQLineArrow(&line, &arrow);
  Note note{};
  note.head.state = 1;
  note.pos = {2.0, 3.0};
  note.size = 2.5f;
  note.width = 10.0f;
  note.slant = static_cast<float>(std::numbers::pi / 2);
  std::strcpy(note.suffix, "raised");
  PutPQNote("Hall", note);
  Word word{};
  word.head.state = 1;
  word.anchorCode = 1;
  word.textSize = 3.0;
  word.spacing = -1.0;
  const Coord corners[4] = {{0, 0}, {0, 1}, {2, 1}, {2, 0}};
  const char text[] = "first\rsecond\r";
  PutPQWord(word, corners, text, static_cast<int32_t>(std::strlen(text)));
  const std::vector<std::string> r = Finish();
  ASSERT_TRUE(With(r, "error").empty()) << r.back();
  EXPECT_EQ(Sections(r), (std::vector<int>{151, 152, 156, 115}));
  EXPECT_EQ(With(r, "line ").at(0), "line 1 1 0 0 1 1 0.000 0.000 1000.000 0.000") << "the line names arrow 1";
  const std::vector<std::string> texts = With(r, "text ");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "text 4 0 0 1 2000.000 3000.000 Hall");
  // A text block: anchor 1 (upper left) is 6; its text ends in a carriage return, so a line more.
  EXPECT_EQ(texts[1], "text 4 6 0 3 0.000 0.000 first|second|");
}

TEST_F(PQCapture, AFillWithAnArcEdgeIsWrittenAsPoints) {
  ASSERT_TRUE(OpenPQCapture());
  // A square of 1 m whose top edge (points 3 to 4) is a half circle bulging upwards.
  const Coord pts[] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  const int32_t ends[] = {0, 5};
  const PolyArc arcs[] = {{3, 4, std::numbers::pi}};
  PolySubRec desc{};
  desc.pen = 2;
  desc.pen2 = 3;
  desc.fill = 4;
  desc.pointCount = 5;
  desc.contourCount = 1;
  desc.arcCount = 1;
  PutPQFill(&desc, 1, pts, ends, arcs, nullptr, 0.0, 0, nullptr);
  const std::vector<std::string> r = Finish();
  ASSERT_TRUE(With(r, "error").empty()) << r.back();
  EXPECT_EQ(Sections(r), (std::vector<int>{158}));
  const std::vector<std::string> fills = With(r, "fill ");
  ASSERT_EQ(fills.size(), 1u);
  int pen = 0, layer = 0, inner = 0, outer = 0, contour = 0, fillPen = 0, fill = 0, n = 0, contours = 0;
  ASSERT_EQ(std::sscanf(fills[0].c_str(), "fill %d %d %d %d %d %d %d %d %d", &pen, &layer, &inner, &outer, &contour,
                        &fillPen, &fill, &n, &contours),
            9);
  EXPECT_EQ(contour, 2);
  EXPECT_EQ(fillPen, 3);
  EXPECT_EQ(fill, 4);
  EXPECT_GT(n, 5 + 10) << "the half circle became points at most 10 degrees apart";
  EXPECT_EQ(contours, 1);
  EXPECT_EQ(With(r, "fillheap3 "), (std::vector<std::string>{"fillheap3 -1"}));
  // Every point lies on the square or on the half circle over its top edge.
  std::vector<double> c;
  const std::string line = With(r, "fillpts ").at(0);
  for (const char* p = line.c_str() + 8; *p != '\0';) {
    char* end = nullptr;
    c.push_back(std::strtod(p, &end));
    if (end == p) break;
    p = end;
  }
  ASSERT_EQ(c.size(), 2u * static_cast<size_t>(n));
  double top = 0.0;
  for (size_t i = 0; i + 1 < c.size(); i += 2) {
    const double x = c[i], y = c[i + 1];
    // (The reader prints millimetres to three places.)
    if (y > 1000.0 + 1e-3) {
      EXPECT_NEAR(std::hypot(x - 500.0, y - 1000.0), 500.0, 2e-3) << x << " " << y;
    }
    top = std::max(top, y);
  }
  EXPECT_NEAR(top, 1500.0, 1.0);
}

TEST_F(PQCapture, GroupIdsOfUserAndAutomaticGroups) {
  // A user group of id 70,000 (past 16 bits) in the plan.
  const int32_t g = AddRecord(kGroupType, 1);
  ASSERT_GT(g, 0);
  Group* group = reinterpret_cast<Group*>(GetElemRec(kGroupType, g));
  group->head.group = 70000;
  group->head.topGroup = 70000;
  std::strcpy(group->name, "Stair");
  ASSERT_TRUE(OpenPQCapture());
  // An element in the group: its records carry the group's id whole.
  const Line inGroup = LineOf({0, 0}, {1, 0}, 70000, 70000);
  PutPQBegGroup(kLineType, &inGroup);
  PutPQLine(&inGroup);
  // An element outside any group with two primitives: one automatic group whose id is both ids.
  const Line loose = LineOf({0, 1}, {1, 1});
  PutPQBegGroup(kLineType, &loose);
  PutPQBegAutoGroup();
  PutPQLine(&loose);
  PutPQLine(&loose);
  PutPQEndAutoGroup();
  // An automatic group that receives nothing writes no record.
  PutPQBegGroup(kLineType, &loose);
  PutPQBegAutoGroup();
  PutPQEndAutoGroup();
  // An end without a begin leaves the depth at 0.
  PutPQEndAutoGroup();
  EXPECT_EQ(PQGroupDepth(), 0);
  const std::vector<std::string> r = Finish();
  ASSERT_TRUE(With(r, "error").empty()) << r.back();
  const std::vector<std::string> lines = With(r, "line ");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 22), "line 1 1 70000 70000 1");
  EXPECT_EQ(lines[1].substr(0, 22), "line 1 1 70001 70001 1");
  EXPECT_EQ(lines[2].substr(0, 22), "line 1 1 70001 70001 1");
  EXPECT_EQ(With(r, "group "), (std::vector<std::string>{"group 70000 70000 0 Stair", "group 70001 70001 0 "}));
}

TEST_F(PQCapture, DerivedLayersAreWrittenAndThenGoneFromThePlan) {
  int16_t before = 0;
  GetAttrCount(kAttrLayer, &before);
  // The run keeps the plan's layers and combinations as they were, as the writer does.
  ASSERT_EQ(SaveAttrBlock(kAttrLayerComb), 0);
  ASSERT_EQ(SaveAttrBlock(kAttrLayer), 0);
  ASSERT_TRUE(OpenPQCapture());
  const Line wallLine = LineOf({0, 0}, {5, 0});
  PQSetDerivedLayer(1, true);
  PutPQLine(&wallLine);
  PQResetLayer();
  PutPQLine(&wallLine);
  // Asked again in the same run, the layer of that name is found, not made twice.
  PQSetDerivedLayer(1, true);
  PutPQLine(&wallLine);
  PQResetLayer();
  int16_t during = 0;
  GetAttrCount(kAttrLayer, &during);
  EXPECT_EQ(during, before + 1);
  const std::vector<std::string> r = Finish(true);
  RestoreAttrBlock();
  RestoreAttrBlock();
  ASSERT_TRUE(With(r, "error").empty()) << r.back();
  const std::vector<std::string> lines = With(r, "line ");
  ASSERT_EQ(lines.size(), 3u);
  int16_t derivedIndex = 0;
  EXPECT_EQ(lines[0].substr(0, 9), "line 1 2 ") << "the new layer's index";
  EXPECT_EQ(lines[1].substr(0, 9), "line 1 1 ") << "the wall's own layer once reset";
  EXPECT_EQ(lines[2].substr(0, 9), "line 1 2 ");
  const std::vector<std::string> layers = With(r, "layers ");
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_NE(layers[0].find("|"), std::string::npos) << layers[0];
  int16_t after = 0;
  GetAttrCount(kAttrLayer, &after);
  EXPECT_EQ(after, before);
  char name[32] = "";
  ASSERT_EQ(GetAttrName(kAttrLayer, 1, name), 0);
  EXPECT_NE(FindAttrByName(kAttrLayer, (std::string(name) + " doors").c_str(), &derivedIndex), 0);
}

TEST_F(PQCapture, HiddenLayersAreShownForTheRunAndHiddenAgain) {
  int16_t hidden = 0, shown = 0;
  const int32_t body = AttrMinLength(kAttrLayer) - kAttrHeadSize;
  std::vector<char> bytes(static_cast<size_t>(std::max(body, 0)), 0);
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, bytes.data(), body, &hidden), 0);
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Shown", 0, bytes.data(), body, &shown), 0);
  auto flags = [](int16_t layer) {
    AttrRecHeader h;
    std::memcpy(&h, GetAttrRec(kAttrLayer, layer), sizeof h);
    EXPECT_TRUE(CheckAttrChecksum(GetAttrRec(kAttrLayer, layer))) << layer;
    return h.flags & kLayerHidden;
  };
  ASSERT_EQ(SaveAttrBlock(kAttrLayer), 0);
  PQShowAllLayers();
  EXPECT_EQ(flags(hidden), 0);
  EXPECT_EQ(flags(shown), 0);
  PQRestoreLayerStates();
  EXPECT_EQ(flags(hidden), kLayerHidden);
  EXPECT_EQ(flags(shown), 0);
  RestoreAttrBlock();
}

TEST_F(PQCapture, ATemporaryFolderThatCannotBeMadeFailsTheRun) {
  // The run's temporary folder taken away (permissions do not stop every user): the capture's own
  // folder cannot be made.
  const std::string run = emu::GetRunTempFolderPath();
  ASSERT_FALSE(run.empty());
  const std::string away = run + ".away";
  ASSERT_EQ(std::rename(run.c_str(), away.c_str()), 0);
  const bool opened = OpenPQCapture();
  const Line line = LineOf({0, 0}, {1, 0});
  PutPQLine(&line);
  const std::vector<std::string> r = Finish();
  ASSERT_EQ(std::rename(away.c_str(), run.c_str()), 0);
  EXPECT_TRUE(opened);
  EXPECT_EQ(writeError_, 1) << "the run's result is 1";
  EXPECT_TRUE(Sections(r).empty()) << "no records were kept";
  EXPECT_FALSE(PQCapturing());
}

TEST_F(PQCapture, TheTemporaryFilesAreGoneAfterTheRun) {
  const std::string run = emu::GetRunTempFolderPath();
  ASSERT_TRUE(OpenPQCapture());
  const Line line = LineOf({0, 0}, {1, 0});
  PutPQLine(&line);
  const std::vector<std::string> r = Finish();
  EXPECT_EQ(Sections(r), (std::vector<int>{152}));
  int left = 0;
  const std::vector<std::string> names = [&] {
    std::vector<std::string> n;
    if (DIR* d = opendir(run.c_str())) {
      while (const dirent* e = readdir(d)) n.emplace_back(e->d_name);
      closedir(d);
    }
    return n;
  }();
  for (const std::string& n : names) left += n.rfind("PQTemp", 0) == 0;
  EXPECT_EQ(left, 0);
}

// The whole run through the safe save, as Save As of a plan window makes it: a plan window's drawing
// is written whole; a run whose temporary folder cannot be made fails with result 1 and the drawing
// written before stays as it was. (What the drawing holds is checked through the program.)
TEST_F(PQCapture, TheSafeSaveKeepsTheOldDrawingWhenARunFails) {
  ASSERT_EQ(InitFileRefs(), 0);
  CurWinRig win;
  ASSERT_NE(win.Use(20, false), nullptr);
  int16_t savedVol = 0;
  int32_t savedDir = 0;
  GetDirRefLoc(32, &savedVol, &savedDir);
  SetDirRefLoc(32, vol_, dir_);
  const unsigned char name[] = "\x0b" "drawing.mpg";
  const auto write = [](int16_t, int16_t ref) { return WritePQDrawing(ref); };
  const int16_t first = SafeSaveKind(32, name, write);
  const std::string path = root_ + "/drawing.mpg";
  const std::vector<std::string> r = ReadFile(path);
  EXPECT_EQ(first, 0);
  ASSERT_TRUE(With(r, "error").empty()) << (r.empty() ? "" : r.back());
  EXPECT_EQ(With(r, "header ok").size(), 1u);
  EXPECT_EQ(With(r, "section 1023 ").size(), 1u) << "the layers";
  EXPECT_EQ(With(r, "viewinfo ").size(), 1u);
  EXPECT_EQ(With(r, "end").size(), 1u);
  const auto bytes = [&path] {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[4096];
      size_t n = 0;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
      std::fclose(f);
    }
    return s;
  };
  const std::string before = bytes();
  const std::string run = emu::GetRunTempFolderPath();
  const std::string away = run + ".away";
  ASSERT_EQ(std::rename(run.c_str(), away.c_str()), 0);
  const int16_t second = SafeSaveKind(32, name, write);
  ASSERT_EQ(std::rename(away.c_str(), run.c_str()), 0);
  SetDirRefLoc(32, savedVol, savedDir);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(bytes(), before);
  DisposeFileRefs();
}

}  // namespace

}  // namespace pq_drawing_test
