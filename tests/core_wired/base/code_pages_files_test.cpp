/*
 * Runs the font-script services on real files: a text list that gives fonts their scripts by name,
 * and the font table inside a plan file, whose font ids get scripts through that list. The fixture
 * writes each file into a temporary folder and hands it over as a file reference. A test sets the
 * list's reference before InitFontScripts, then lets MapPlanFontScripts read a plan and asks
 * FindFontScript for the result. The list, the mappings and the byte order are global state, so
 * the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "base/file_layer.h"
#include "planfile/plan_fonts.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace code_pages_files_test {

namespace {

// Bytes of a file in the plan's own order, or big-endian for a Macintosh plan.
struct FileBytes {
  bool bigEndian = false;
  std::string bytes;
  template <typename T>
  FileBytes& Put(T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof v);
    // The host is taken to be little-endian, so big-endian output copies the bytes from the last
    // to the first: 461 (0x01CD) becomes CD 01 or 01 CD.
    for (size_t i = 0; i < sizeof(T); i++) bytes += static_cast<char>(b[bigEndian ? sizeof(T) - 1 - i : i]);
    return *this;
  }
  // Text and single bytes have no byte order and go in unchanged.
  FileBytes& Raw(const std::string& s) {
    bytes += s;
    return *this;
  }
};

// A font table section 461 with the given fonts (id, name).
std::string FontTable(bool bigEndian, const std::vector<std::pair<int16_t, std::string>>& fonts) {
  std::string names, faces;
  for (const auto& f : fonts) {
    names += f.second + '\0';
    // The zero is added as a separate string, because a zero inside the literal would end it
    // early.
    faces += "face" + std::string(1, '\0');
  }
  FileBytes body{bigEndian, {}};
  // The body starts with three 32-bit values: the number of fonts, the bytes of all names and the
  // bytes of all faces. Then come a 16-bit id and one byte for each font, and last the two blocks
  // of zero-ended strings.
  body.Put<int32_t>(static_cast<int32_t>(fonts.size())).Put<int32_t>(static_cast<int32_t>(names.size()));
  body.Put<int32_t>(static_cast<int32_t>(faces.size()));
  for (const auto& f : fonts) body.Put<int16_t>(f.first);
  for (size_t i = 0; i < fonts.size(); i++) body.Raw(std::string(1, '\0'));
  body.Raw(names).Raw(faces);
  FileBytes sect{bigEndian, {}};
  // Id and length take 6 bytes, so in the finished section the font count lies at offset 6 and the
  // length of the names at 10.
  sect.Put<int16_t>(461).Put<int32_t>(static_cast<int32_t>(body.bytes.size())).Raw(body.bytes);
  return sect.bytes;
}

class FontScriptFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/mxfontsXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::noErr, tb::OpenProgramResFiles());
    ASSERT_EQ(0, InitFileRefs());
    int16_t vol = 0;
    int32_t dirId = 0;
    ASSERT_EQ(tb::noErr, tb::HostPathToDirID(root_, &vol, &dirId));
    ASSERT_EQ(0, NewDirRef(vol, dirId, &dir_));
  }
  void TearDown() override {
    // The reference is cleared before InitFontScripts runs again, so that the next test doesn't
    // start from this one's list.
    SetFontScriptFileRef(0);
    SetOtherByteOrder(false);
    DisposeFontScripts();
    InitFontScripts();
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
  }
  int16_t FileWith(const char* name, const std::string& data) {
    std::ofstream(root_ + "/" + name, std::ios::binary) << data;
    int16_t ref = 0;
    EXPECT_EQ(0, MakeFileRef(dir_, name, &ref));
    return ref;
  }
  // Loads a font-script list naming two fonts.
  void LoadList() {
    // This list ends its lines with CR LF, while the start-up test uses plain LF; both have to
    // parse.
    SetFontScriptFileRef(FileWith("Fonts.txt", ".DEFAULTSCRIPT\r\n0\r\n.FONTSCRIPTS\r\n\"Kyr\" 7\r\n\"Grk\" 6\r\n"));
    InitFontScripts();
    ASSERT_EQ(2, CountFontScriptEntries());
  }
  // Opens a plan-like file: 100 bytes of other data, then the font table at offset 100.
  int16_t OpenPlan(const std::string& table, int16_t* ref) {
    *ref = FileWith("Plan", std::string(100, 'x') + table + "tail");
    EXPECT_EQ(0, OpenFileRef(*ref, 1));
    int16_t refNum = 0;
    EXPECT_EQ(0, GetFileRefRefNum(*ref, &refNum));
    // Position 7 is neither the start of the file nor the table's offset, so a mark that was not
    // restored shows up.
    EXPECT_EQ(tb::noErr, tb::SetFPos(refNum, tb::fsFromStart, 7));
    return refNum;
  }
  std::string root_;
  int16_t dir_ = 0;
};

TEST_F(FontScriptFilesTest, StartUpReadsTheFontScriptFile) {
  SetFontScriptFileRef(FileWith("Fonts.txt", "! scripts\n.DEFAULTSCRIPT\n7\n.FONTSCRIPTS\n\"Kyr\" 7\n"));
  InitFontScripts();
  EXPECT_EQ(7, GetDefaultFontScript());
  // The default script from the file also selects the current character table.
  EXPECT_EQ(7, GetCurrentCharTable()->script);
  EXPECT_EQ(1, CountFontScriptEntries());

  // A missing file leaves the system script and an empty list.
  int16_t gone = FileWith("Gone.txt", ".DEFAULTSCRIPT\n7\n");
  // The file has to exist while its reference is made and is deleted afterwards, so the reference
  // is good but nothing can be read.
  std::remove((root_ + "/Gone.txt").c_str());
  SetFontScriptFileRef(gone);
  InitFontScripts();
  // The script was 7 before, so 0 proves that a failed read resets the old state instead of
  // keeping it.
  EXPECT_EQ(0, GetDefaultFontScript());
  EXPECT_EQ(0, CountFontScriptEntries());

  // An unparsable file likewise.
  SetFontScriptFileRef(FileWith("Bad.txt", ".DEFAULTSCRIPT\nnone\n"));
  InitFontScripts();
  EXPECT_EQ(0, GetDefaultFontScript());
  EXPECT_EQ(0, CountFontScriptEntries());
}

TEST_F(FontScriptFilesTest, PlanFontsGetTheirScriptsByName) {
  LoadList();
  for (bool bigEndian : {false, true}) {
    // Must match the order the table below is built in, or its id and lengths would be read
    // reversed.
    SetOtherByteOrder(bigEndian);
    int16_t ref = 0;
    int16_t refNum = OpenPlan(FontTable(bigEndian, {{21, "Grk"}, {22, "Other"}, {23, "Kyr"}}), &ref);
    MapPlanFontScripts(refNum, 4220, 100);
    int32_t mark = 0;
    EXPECT_EQ(tb::noErr, tb::GetFPos(refNum, &mark));
    EXPECT_EQ(7, mark);  // the file mark is given back
    int16_t script = -1;
    ASSERT_TRUE(FindFontScript(23, &script));
    EXPECT_EQ(7, script);
    ASSERT_TRUE(FindFontScript(21, &script));
    EXPECT_EQ(6, script);
    // "Other" is missing from the list, so its id gets no mapping while its neighbours do.
    EXPECT_FALSE(FindFontScript(22, &script));
    CloseFileRef(ref);
    FreeFileRef(&ref);
    SetOtherByteOrder(false);
  }
}

TEST_F(FontScriptFilesTest, OldPlansAndDamagedTablesLeaveNoMapping) {
  LoadList();
  int16_t script = -1;
  int16_t ref = 0;
  const std::string good = FontTable(false, {{21, "Grk"}});
  int16_t refNum = OpenPlan(good, &ref);
  // The table itself is good: version 4219 is one below the first that maps fonts, and in the next
  // call an offset of 0 stands for no table.
  MapPlanFontScripts(refNum, 4219, 100);
  EXPECT_FALSE(FindFontScript(21, &script));
  MapPlanFontScripts(refNum, 4220, 0);
  EXPECT_FALSE(FindFontScript(21, &script));
  CloseFileRef(ref);
  FreeFileRef(&ref);

  struct Damage {
    const char* name;
    // Byte offset into the section: 0 is its id, 2 its length, 6 the font count and 10 the length
    // of the names. The good table's body has 24 bytes, so names of 400 run past it, and a names
    // length of 2 cuts "Grk" before its zero.
    size_t at;
    int32_t value;
  };
  const Damage cases[] = {
      {"other section id", 0, 999},        {"section longer than the file", 2, 5000},
      {"negative count", 6, -1},           {"names beyond the section", 10, 400},
      {"more names than the block holds", 6, 3}, {"name without its end", 10, 2},
  };
  for (const Damage& d : cases) {
    std::string table = good;
    // The id is just 2 bytes wide; writing 4 would also damage the length behind it and blur which
    // check refused the table.
    if (d.at == 0) {
      int16_t v = static_cast<int16_t>(d.value);
      std::memcpy(table.data(), &v, 2);
    } else {
      std::memcpy(table.data() + d.at, &d.value, 4);
    }
    refNum = OpenPlan(table, &ref);
    ASSERT_TRUE(AddPlanFontScript(99, 1));  // an earlier plan's mapping is dropped
    MapPlanFontScripts(refNum, 5000, 100);
    EXPECT_FALSE(FindFontScript(21, &script)) << d.name;
    EXPECT_FALSE(FindFontScript(99, &script)) << d.name;
    int32_t mark = 0;
    EXPECT_EQ(tb::noErr, tb::GetFPos(refNum, &mark));
    // The file mark has to come back on the failing paths too.
    EXPECT_EQ(7, mark) << d.name;
    CloseFileRef(ref);
    FreeFileRef(&ref);
  }
}

}  // namespace

}  // namespace code_pages_files_test
