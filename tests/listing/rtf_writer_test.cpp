// The RTF writer on the listing output channel: a document written byte for byte (head, font table,
// margins, a line object, a paragraph, the end), a table of object lines, arcs as polylines, text
// boxes with escaped and bounded texts, and the channel's break and write error; where soffice is
// installed, a document is converted to a text document whose texts are found again.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/core_hooks.h"
#include "base/cursors.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "dialogs/font_menus.h"
#include "listing/list_output.h"
#include "listing/rtf_writer.h"
#include "output/font_registry.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "support/alert_rig.h"
#include "support/database_fixture.h"
#include "support/test_output.h"
#include "tools/text_tool.h"

namespace rtf_writer_test {

namespace {

std::string PStr(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
const unsigned char* P(const std::string& p) { return reinterpret_cast<const unsigned char*>(p.data()); }

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t e = s.find("\r\n"); e != std::string::npos; e = s.find("\r\n", at)) {
    out.push_back(s.substr(at, e - at));
    at = e + 2;
  }
  if (at < s.size()) out.push_back(s.substr(at) + "<unterminated>");
  return out;
}

// Runs of white space (and the converter's U+2006 and no-break spaces) become one blank.
std::string Collapse(const std::string& s) {
  std::string out;
  bool blank = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t skip = 0;
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        static_cast<unsigned char>(s[i + 2]) == 0x86) {
      skip = 2;
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) {
      skip = 1;
    }
    if (skip > 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      i += skip;
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += static_cast<char>(c);
  }
  return out;
}

Line MakeLine(int8_t state, Coord a, Coord b) {
  Line l{};
  l.head.state = state;
  l.beg = a;
  l.end = b;
  return l;
}

class RtfDoc : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
    folder_ = TestOutputPath("rtf-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                             std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ASSERT_EQ(tb::HostPathToDirID(folder_, &vol_, &dir_), tb::noErr);
    savedFont_ = WordToolSets().font;
    WordToolSets().font = 21;
    SetFontMenuFonts(nullptr, 0);
    RebuildFontList();
    AddUsedFont(21, "Helvetica");
    savedInterval_ = GetBreakInterval();
    SetBreakInterval(-1);  // every break test polls
  }
  void TearDown() override {
    SetBreakInterval(savedInterval_);
    if (IsListOutputOpen()) CloseListOutput();
    WordToolSets().font = savedFont_;
    RebuildFontList();
    std::filesystem::remove_all(folder_);
    DatabaseFixture::TearDown();
  }
  int16_t Open(const std::string& name, int8_t permission) {
    const std::string p = PStr(name);
    tb::HCreate(vol_, dir_, P(p), tb::FourCC("MSWD"), tb::FourCC("RTF "));
    int16_t ref = 0;
    if (tb::HOpenDF(vol_, dir_, P(p), permission, &ref) != tb::noErr) return 0;
    return ref;
  }
  // Writes a document through fn into a new file and gives its text back.
  template <typename Fn>
  std::string Write(const std::string& name, Fn fn) {
    const int16_t ref = Open(name, tb::fsWrPerm);
    EXPECT_NE(ref, 0);
    EXPECT_TRUE(OpenListOutput(nullptr, ref));
    fn();
    CloseListOutput();
    tb::FSClose(ref);
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A Word of the database with its text, its box width and height in millimetres.
  static Word MakeWord(Coord at, const std::string& text, double width = 20.0, double height = 5.0) {
    Word w{};
    w.head.state = 1;
    w.anchor = at;
    w.blockWidth = width;
    w.blockHeight = height;
    w.textSize = 2.5;
    w.font = 21;
    w.text = NewTextMemoInd();
    const int16_t starts[2] = {0, static_cast<int16_t>(text.size())};
    EXPECT_TRUE(PutTextMemoData(w.text, text.data(), starts, static_cast<int32_t>(text.size()), sizeof starts));
    return w;
  }
  std::string folder_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int16_t savedFont_ = 0;
  int32_t savedInterval_ = 0;
};

TEST_F(RtfDoc, ADocumentIsWrittenByteForByte) {
  const std::string rtf = Write("one.rtf", [] {
    WriteRTFHeader();
    PutRTFLineObj(MakeLine(1, {1, 5}, {4, 5}), 5.0);
    PutRTFPara(5.0);
    WriteRTFEnd();
  });
  const std::vector<std::string> want = {
      "{\\rtf1\\ansi\\ansicpg1252\\deff21{\\fonttbl",
      "{\\f21\\fnil Helvetica;}",
      "}",
      "\\margl720\\margr720\\margt1008\\margb1008",
      "{\\*\\do\\dobxcolumn\\dobypara\\dodhgt0\\dpline\\dpptx567\\dppty0\\dpptx2268\\dppty0\\dpx0\\dpy0\\dpxsize1702"
      "\\dpysize1\\dplinesolid\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew4}",
      "\\sl2834 \\up283 \\par",
      "}",
  };
  EXPECT_EQ(Lines(rtf), want);
  EXPECT_EQ(RTFObjCount(), 1);
}

TEST_F(RtfDoc, ObjectLinesFollowTheirForms) {
  // Without fonts the font table closes at once.
  RebuildFontList();
  std::string rtf = Write("nofonts.rtf", [] { WriteRTFHeader(); });
  ASSERT_GE(Lines(rtf).size(), 2u);
  EXPECT_EQ(Lines(rtf)[1], "}");

  rtf = Write("table.rtf", [] {
    WriteRTFHeader();
    PutRTFLineObj(MakeLine(1, {3, 2}, {1, 2}), 2.0);
    PutRTFLineObj(MakeLine(2, {0, 1}, {0, 0}), 2.0);
    PutRTFPara(0.5);
  });
  const std::vector<std::string> lines = Lines(rtf);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[3].find("\\dodhgt0\\dpline\\dpptx1701\\dppty0\\dpptx567\\dppty0\\dpx0\\dpy0\\dpxsize1133\\dpysize1\\dplinesolid"),
            std::string::npos)
      << lines[3];
  // The sizes are taken after adding 1: |1134 - 567 + 1|.
  EXPECT_NE(lines[4].find("\\dodhgt1\\dpline\\dpptx0\\dppty567\\dpptx0\\dppty1134\\dpx0\\dpy0\\dpxsize1\\dpysize568\\dplinedot"),
            std::string::npos)
      << lines[4];
  EXPECT_EQ(lines[5], "\\sl283 \\up28 \\par");
}

TEST_F(RtfDoc, ArcsBecomePolylines) {
  Arc closed{};
  closed.head.state = 1;
  closed.centre = {2, 0};
  closed.beg = {3, 0};
  closed.end = {3, 0};
  Arc quarter = closed;
  quarter.end = {2, 1};
  RebuildFontList();
  const std::string rtf = Write("arcs.rtf", [&] {
    WriteRTFHeader();
    PutRTFArcObj(closed, 0.0);
    PutRTFArcObj(quarter, 1.0);
  });
  std::vector<std::string> lines = Lines(rtf);
  ASSERT_GE(lines.size(), 3u);
  lines.erase(lines.begin(), lines.begin() + 3);  // the head without fonts
  // An arc whose end is its begin: two equal points.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "{\\*\\do\\dobxcolumn\\dobypara\\dodhgt0\\dppolyline\\dppolycount2");
  EXPECT_EQ(lines[1], "\\dpptx1701\\dppty0");
  EXPECT_EQ(lines[2], "\\dpptx1701\\dppty0");
  EXPECT_EQ(lines[3], "\\dpx0\\dpy0\\dpxsize0\\dpysize0\\dplinesolid\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew4}");
  // A quarter of radius 1 cm: sqrt(1 / 0.00882 x 0.125) x pi/2 + 1 = 6 segments, 7 points from
  // (3, 0) to (2, 1), measured down from the top at 1.
  ASSERT_EQ(lines.size(), 4u + 9u);
  EXPECT_EQ(lines[4], "{\\*\\do\\dobxcolumn\\dobypara\\dodhgt1\\dppolyline\\dppolycount7");
  EXPECT_EQ(lines[5], "\\dpptx1701\\dppty567");
  EXPECT_EQ(lines[11], "\\dpptx1134\\dppty0");
  EXPECT_EQ(lines[12], "\\dpx0\\dpy0\\dpxsize567\\dpysize567\\dplinesolid\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew4}");
}

TEST_F(RtfDoc, ArcPointCountsFollowTheirRules) {
  struct Case {
    double radius, angle;
    int32_t points;
  } const cases[] = {
      {1.0, 0.0, 2},                         // one segment
      {0.0001, 3.14159265358979, 5},         // a tiny arc: at least 4 x angle / pi segments
      {2.0, 2 * 3.14159265358979323846, 37}, // a full circle: 34 segments rounded up to 36
      {1.0e6, 3.0, 513},                     // at most 512 segments
  };
  for (const Case& c : cases) {
    tb::Handle h = nullptr;
    int32_t n = 0;
    ASSERT_TRUE(ArcToPoly({0, 0}, {c.radius, 0}, c.angle, &h, &n, kRtfArcTolerance));
    EXPECT_EQ(n, c.points) << c.radius << " " << c.angle;
    EXPECT_EQ(tb::GetHandleSize(h), static_cast<tb::Size>(n * sizeof(Coord)));
    Coord last;
    std::memcpy(&last, *h + (n - 1) * sizeof(Coord), sizeof last);
    EXPECT_NEAR(last.x, c.radius * std::cos(c.angle), 1e-6 * std::max(1.0, c.radius));
    tb::DisposeHandle(h);
  }
}

TEST_F(RtfDoc, TextBoxesCarryTheWordsFirstLineEscaped) {
  Word w = MakeWord({1, -1}, "Bad {2} \\x K\xFC" "che  \rsecond line");
  RebuildFontList();
  const std::string rtf = Write("text.rtf", [&] {
    WriteRTFHeader();
    PutRTFTextObj(w, 0.0);
    w.just = -1;  // right-aligned: trailing blanks go
    PutRTFTextObj(w, 0.0);
  });
  std::vector<std::string> lines = Lines(rtf);
  ASSERT_GE(lines.size(), 3u);
  lines.erase(lines.begin(), lines.begin() + 3);  // the head without fonts
  ASSERT_EQ(lines.size(), 2u);
  const int fs = static_cast<int>(2.5 * kRtfCapFactor / static_cast<double>(GetCapHeight(21)));
  const std::string head = "{\\*\\do\\dobxcolumn\\dobypara\\dodhgt0\\dptxbx\\dptxbxmar{\\dptxbxtext \\f21 \\fs" + std::to_string(fs) + " ";
  EXPECT_EQ(lines[0], head + "Bad \\{2\\} \\\\x K\\'fcche  }\\dpx567\\dpy567\\dpxsize1361\\dpysize283"
                             "\\dplinehollow\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew5}");
  EXPECT_NE(lines[1].find("K\\'fcche}\\dpx567"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[1].find("second"), std::string::npos);
}

// Texts of 255 characters that all need escapes: the object line still fits the channel's line,
// cut between escapes; sizes of 0, negative or NaN take the defaults.
TEST_F(RtfDoc, LongTextsAndBadSizesStayWithinTheLine) {
  const std::string text(255, '\xE9');
  Word w = MakeWord({0, 0}, text);
  w.textSize = std::nan("");
  const std::string rtf = Write("long.rtf", [&] {
    ListOut().noWrite = 1;  // the head is left out of the file
    WriteRTFHeader();
    ListOut().noWrite = 0;
    PutRTFTextObj(w, 0.0);
    w.textSize = -3.0;
    w.font = 4321;  // a font this system lacks
    PutRTFTextObj(w, 0.0);
  });
  const std::vector<std::string> lines = Lines(rtf);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& l : lines) {
    EXPECT_LE(l.size(), static_cast<size_t>(kListLineMax));
    const size_t text0 = l.find("\\fs");
    const size_t end = l.find("}\\dpx");
    ASSERT_NE(end, std::string::npos) << l;
    const std::string body = l.substr(l.find(' ', text0) + 1, end - l.find(' ', text0) - 1);
    EXPECT_EQ(body.size() % 4, 0u) << "whole escapes only";
    EXPECT_GT(body.size(), 600u);
  }
  const double cap = GetCapHeight(4321);
  EXPECT_NE(lines[1].find("\\f4321 \\fs" + std::to_string(static_cast<int>(2.5 * kRtfCapFactor / cap)) + " "),
            std::string::npos)
      << lines[1].substr(0, 120);
}

TEST_F(RtfDoc, ABreakOrAWriteErrorStopsTheDocument) {
  // A break: the lines written so far stay, nothing after.
  std::string rtf = Write("broken.rtf", [] {
    WriteRTFHeader();
    CoreHooks saved = GetCoreHooks();
    CoreHooks hooks = saved;
    hooks.pollUserBreak = [] { return true; };
    SetCoreHooks(hooks);
    PutRTFPara(1.0);
    SetCoreHooks(saved);
    PutRTFPara(1.0);
    WriteRTFEnd();
    EXPECT_EQ(ListOut().breakFlag, 1);
  });
  EXPECT_EQ(Lines(rtf).size(), 4u);
  EXPECT_EQ(Lines(rtf).back(), "\\margl720\\margr720\\margt1008\\margb1008");

  // The no-write flag: nothing is written.
  rtf = Write("nowrite.rtf", [] {
    ListOut().noWrite = 1;
    WriteRTFHeader();
    WriteRTFEnd();
  });
  EXPECT_EQ(rtf, "");

  // A file that cannot be written: one alert, the error kept for the file's owner.
  ClearShownAlerts();
  const int16_t ref = Open("ro.rtf", tb::fsRdPerm);
  ASSERT_NE(ref, 0);
  ASSERT_TRUE(OpenListOutput(nullptr, ref));
  WriteRTFHeader();
  PutRTFPara(1.0);
  WriteRTFEnd();
  EXPECT_NE(ListOut().writeErr, 0);
  EXPECT_EQ(ShownAlerts().size(), 1u);
  CloseListOutput();
  EXPECT_EQ(tb::FSClose(ref), tb::noErr);
}

TEST_F(RtfDoc, AnOfficeSuiteReadsTheDocument) {
  if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "soffice is not installed: the conversion check is skipped";
  const std::string rtf = Write("calc.rtf", [] {
    WriteRTFHeader();
    PutRTFLineObj(MakeLine(1, {0, -1}, {4, -1}), 0.0);
    PutRTFTextObj(MakeWord({0, -0.5}, "K\xFC" "che"), 0.0);
    PutRTFTextObj(MakeWord({5, -2.5}, "A : 4.00 * 3.00      =   12.00 m\xB2", 50.0), 0.0);
    PutRTFPara(4.0);
    PutRTFTextObj(MakeWord({0, -4.5}, "Bad {2} \\x"), -4.0);
    PutRTFPara(2.0);
    WriteRTFEnd();
  });
  ASSERT_FALSE(rtf.empty());
  const std::string cmd = "cd '" + folder_ + "' && HOME='" + folder_ + "' timeout 600 /usr/bin/soffice --headless --convert-to fodt --outdir '" +
                          folder_ + "' '" + folder_ + "/calc.rtf' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(folder_ + "/calc.fodt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string fodt = Collapse(s.str());
  ASSERT_FALSE(fodt.empty());
  EXPECT_NE(fodt.find("K\xC3\xBC" "che"), std::string::npos);
  EXPECT_NE(fodt.find("Bad {2} \\x"), std::string::npos);
  EXPECT_NE(fodt.find("A : 4.00 * 3.00 = 12.00 m\xC2\xB2"), std::string::npos);
  EXPECT_EQ(fodt.find("\\dp"), std::string::npos) << "no control word is read as text";
}

}  // namespace

}  // namespace rtf_writer_test
