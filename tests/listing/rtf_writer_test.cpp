// The RTF writer: texts escaped for RTF (a table of cases), and a document of two bands written to a
// file through the file layer, read back as bytes and, where soffice is installed, converted to a
// text document whose shapes and texts are found again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/core_hooks.h"
#include "base/file_layer.h"
#include "database/record_layouts.h"
#include "listing/rtf_writer.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"

namespace rtf_writer_test {

namespace {

std::string HostRead(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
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

TEST(RtfEscape, TextsAreEscapedForRtf) {
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
      {"plain text", "plain text"},
      {"K\xFC" "che", "K\\'fcche"},
      {"Bad {2} \\x", "Bad \\{2\\} \\\\x"},
      {"a\tb\x01" "c\x7F" "d\r\n", "abcd"},
      {"\x80 \xA0\xFF", "\\'80 \\'a0\\'ff"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    RtfEscapeText(c.in, static_cast<int32_t>(std::strlen(c.in)), &out);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

class RtfFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/mxrtfXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(InitFileRefs(), 0);
    int16_t vol = 0;
    int32_t dirId = 0;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol, &dirId), tb::noErr);
    ASSERT_EQ(NewDirRef(vol, dirId, &dir_), 0);
  }
  void TearDown() override {
    DisposeFileRefs();
    if (std::getenv("MX_KEEP_RTF") == nullptr) emu::RemoveHostTree(root_);
  }
  std::string root_;
  int16_t dir_ = 0;
};

Line MakeLine(uint8_t pen, Coord a, Coord b) {
  Line l{};
  l.head.state = static_cast<int8_t>(pen);
  l.lineType = pen;
  l.beg = a;
  l.end = b;
  return l;
}

Word MakeWord(Coord at) {
  Word w{};
  w.head.state = 1;
  w.anchor = at;
  w.textSize = 2.5;
  return w;
}

// Two bands: the first with a solid and a dotted line, a quarter arc and two texts; the second with
// one text.
void WriteDocument() {
  RtfWriteHeader(0);
  RtfWriteLine(MakeLine(1, {0, -1}, {4, -1}), 0.0);
  RtfWriteLine(MakeLine(4, {0, -1}, {0, -4}), 0.0);
  Arc arc{};
  arc.head.state = 1;
  arc.centre = {2, -3};
  arc.radius = 1.0;
  arc.begAng = 0.0;
  arc.endAng = 1.5707963267948966;
  RtfWriteArc(arc, 0.0);
  const char kitchen[] = "K\xFC" "che";
  const char bath[] = "Bad {2} \\x";
  RtfWriteText(MakeWord({0, -0.5}), kitchen, static_cast<int32_t>(std::strlen(kitchen)), 0.0);
  const char formula[] = "A : 4.00 * 3.00      =   12.00 m2";
  RtfWriteText(MakeWord({11, -2.5}), formula, static_cast<int32_t>(std::strlen(formula)), 0.0);
  RtfEndBand(6.0);
  RtfWriteText(MakeWord({0, -6.5}), bath, static_cast<int32_t>(std::strlen(bath)), -6.0);
  RtfEndBand(3.0);
  RtfWriteEnd();
}

TEST_F(RtfFile, ADocumentOfTwoBandsReadsBack) {
  char name[32] = "calc.rtf";
  int16_t ref = 0;
  ASSERT_EQ(CreateSaveFileRef(dir_, name, &ref), 0);
  ASSERT_EQ(OpenFileRef(ref, tb::fsWrPerm), 0);
  ASSERT_TRUE(RtfBeginOutput(0, ref));
  WriteDocument();
  RtfEndOutput();
  EXPECT_EQ(RtfOutputError(), 0);
  EXPECT_FALSE(RtfOutputBroken());
  ASSERT_EQ(CloseFileRef(ref), 0);
  ASSERT_EQ(FinishSaveFileRef(ref, 0, 0), 0);
  FreeFileRef(&ref);

  const std::string path = root_ + "/calc.rtf";
  const std::string rtf = HostRead(path);
  ASSERT_FALSE(rtf.empty());
  EXPECT_EQ(rtf.compare(0, 28, "{\\rtf1\\ansi\\ansicpg1252\\deff"), 0) << rtf.substr(0, 40);
  EXPECT_EQ(Count(rtf, "\\par\n"), 2u);
  EXPECT_EQ(Count(rtf, "\\dplinesolid"), 2u);  // the solid line and the arc's polyline
  EXPECT_EQ(Count(rtf, "\\dplinedot"), 1u);
  EXPECT_EQ(Count(rtf, "\\dppolycount91"), 1u);  // a quarter turn in one-degree steps
  EXPECT_NE(rtf.find("K\\'fcche"), std::string::npos);
  EXPECT_NE(rtf.find("Bad \\{2\\} \\\\x"), std::string::npos);
  // The heights of the bands in twips.
  EXPECT_NE(rtf.find("\\sl3402 \\up340 \\par"), std::string::npos);
  EXPECT_NE(rtf.find("\\sl1701 \\up170 \\par"), std::string::npos);
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
      continue;
    }
    depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
    ASSERT_GE(depth, 0) << i;
  }
  EXPECT_EQ(depth, 0);

  // An office suite reads the file: its shapes and texts come back.
  if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "soffice is not installed: the conversion check is skipped";
  const std::string cmd = "cd '" + root_ + "' && HOME='" + root_ + "' timeout 600 /usr/bin/soffice --headless --convert-to fodt --outdir '" +
                          root_ + "' '" + path + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string fodt = Collapse(HostRead(root_ + "/calc.fodt"));
  ASSERT_FALSE(fodt.empty());
  EXPECT_NE(fodt.find("K\xC3\xBC" "che"), std::string::npos);
  EXPECT_NE(fodt.find("Bad {2} \\x"), std::string::npos);
  EXPECT_NE(fodt.find("A : 4.00 * 3.00 = 12.00 m2"), std::string::npos);
  // The converter gives the arc's polyline back as a line shape as well: three shapes, three text
  // boxes.
  EXPECT_EQ(Count(fodt, "<draw:line "), 3u);
  EXPECT_EQ(Count(fodt, "<draw:text-box"), 3u);
}

// A file that cannot be written, and a user break while the buffer is flushed: the writer keeps the
// first error or the break, writes nothing more, and says so.
TEST_F(RtfFile, AWriteErrorOrABreakStopsTheOutputAndIsReported) {
  struct Case {
    const char* what;
    int16_t permission;
    bool breakAsked;
  } const cases[] = {
      {"read-only file", tb::fsRdPerm, false},
      {"user break", tb::fsWrPerm, true},
  };
  for (const Case& c : cases) {
    std::ofstream(root_ + "/old.rtf") << "old";
    char name[32] = "old.rtf";
    int16_t ref = 0;
    ASSERT_EQ(MakeFileRef(dir_, name, &ref), 0) << c.what;
    ASSERT_EQ(OpenFileRef(ref, c.permission), 0) << c.what;
    const CoreHooks saved = GetCoreHooks();
    CoreHooks hooks = saved;
    if (c.breakAsked) hooks.pollUserBreak = [] { return true; };
    SetCoreHooks(hooks);
    ASSERT_TRUE(RtfBeginOutput(0, ref));
    // More than one buffer of output.
    for (int i = 0; i < 40; ++i) WriteDocument();
    RtfEndOutput();
    SetCoreHooks(saved);
    EXPECT_EQ(RtfOutputBroken(), c.breakAsked) << c.what;
    EXPECT_EQ(RtfOutputError() != 0, !c.breakAsked) << c.what;
    CloseFileRef(ref);
    FreeFileRef(&ref);
    EXPECT_EQ(HostRead(root_ + "/old.rtf"), "old") << c.what;
  }
}

}  // namespace

}  // namespace rtf_writer_test
