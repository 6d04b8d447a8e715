// The properties script writer: the script made from a criteria file in the library folder, for
// walls and columns, with fills and composites named in the attribute store; the IF, ELSE and ENDIF
// structure, the conditions, the quoting of names, and a user break reported as an error.
#include "windows/crit_script.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "base/user_break.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "support/alert_rig.h"
#include "support/attr_store_reset.h"
#include "windows/crit_text.h"

namespace crit_script_test {

namespace {

const std::string kEsc(1, '\x1b');

// Adds an attribute of the given kind and returns its index, which the tests then write into
// criteria keys. The record is zeroed, with its length in the first 4 bytes and the name behind
// it. At most 31 characters are copied, so a zero byte stays at offset 35, just before the index
// at offset 36.
int16_t AddNamed(AttrKind kind, const std::string& name) {
  int32_t length = AttrFixedLength(kind);
  // A fixed length of 0 means the kind sets none. At least 80 bytes are then used, which keeps the
  // index at offset 36 inside the block.
  if (length == 0) length = std::max<int32_t>(AttrMinLength(kind), 80);
  std::vector<char> r(static_cast<size_t>(length), 0);
  std::memcpy(r.data(), &length, 4);
  std::memcpy(r.data() + 4, name.data(), std::min<size_t>(name.size(), 31));
  tb::Ptr p = NewBlock(length);
  std::memcpy(p, r.data(), r.size());
  EXPECT_EQ(AddAttr(kind, p), 0) << name;
  int16_t index = 0;
  // The index is read from the block handed to AddAttr, so this must come after that call and
  // before the block is disposed.
  std::memcpy(&index, p + 36, 2);
  DisposeBlock(p);
  return index;
}

// Splits at CR LF. Empty lines in the middle are kept, but a final CR LF adds no empty line:
// "a\r\n\r\nb\r\n" gives "a", "" and "b". Empty text gives no lines.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < s.size()) {
    const size_t e = s.find("\r\n", at);
    out.push_back(s.substr(at, e == std::string::npos ? std::string::npos : e - at));
    if (e == std::string::npos) break;
    at = e + 2;
  }
  return out;
}

// rfind with position 0 can match only at the start of a line, so "IF " does not count the ENDIF
// lines.
size_t Count(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

class CritScript : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAlertRig();
    ResetAttrStore();
    ASSERT_EQ(InitFileRefs(), 0);
    char templ[] = "/tmp/mxcscXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    tb::Handle list = NewDirList();
    // Registers the temporary folder under the last part of its path. The criteria files must be
    // there, since the writer is given only a kind and looks them up itself.
    ASSERT_GE(AddDirListItem(list, 0, dir_, vol_, root_.substr(root_.rfind('/') + 1).c_str()), 0);
    SetLibFolderList(&list);
    // Drops files remembered from an earlier test, whose folder has been removed by now.
    ForgetCritFiles();
  }
  void TearDown() override {
    ForgetCritFiles();
    DisposeLibFolderList();
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
    ResetAttrStore();
    StopAlertRig();
  }
  // Binary mode keeps the bare CR line ends. The unnamed stream closes at the end of the
  // statement, so the file is complete before the writer reads it.
  void Criteria(const std::string& name, const std::string& text) const {
    std::ofstream(root_ + "/" + name, std::ios::binary) << text;
  }
  // Runs the writer into a new file and returns its lines (result in *result).
  std::vector<std::string> Write(int16_t kind, int16_t* result) {
    int16_t dirRef = 0, ref = 0;
    EXPECT_EQ(NewDirRef(vol_, dir_, &dirRef), 0);
    char name[] = "script.txt";
    EXPECT_EQ(CreateFileRef(dirRef, name, tb::FourCC("TEXT"), tb::FourCC("MVDX"), &ref), 0);
    EXPECT_EQ(OpenFileRef(ref, tb::fsRdWrPerm), 0);
    *result = WriteCritScript(ref, kind);
    // The file must be closed before it is read back through the host path below.
    CloseFileRef(ref);
    FreeFileRef(&ref);
    FreeDirRef(dirRef);
    std::ifstream in(root_ + "/script.txt", std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(in)), {});
    // Frees the name, so that a test can call Write twice, as the first one does.
    std::remove((root_ + "/script.txt").c_str());
    return Lines(s);
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
};

TEST_F(CritScript, NoEntriesGiveTheHeaderOnly) {
  int16_t result = -1;
  std::vector<std::string> lines = Write(70, &result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("! Murvidax Properties Script, ", 0), 0u) << lines[0];
  // Columns get the outer core condition even without entries: header, blank line, IF, blank line,
  // ELSE and ENDIF make six lines.
  lines = Write(71, &result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"", "IF  COLU_CORE THEN", "", "ELSE ", "ENDIF"}));
  // Kind 69 is refused with -50, the Toolbox parameter error.
  EXPECT_EQ(WriteCritScript(0, 69), -50);
}

TEST_F(CritScript, EntriesBecomeNestedConditions) {
  const int16_t brick = AddNamed(kAttrFill, "Brick");
  // A name that holds double quotes is expected between single quotes in the script.
  const int16_t quoted = AddNamed(kAttrFill, "Say \"x\"");
  const int16_t block = AddNamed(kAttrComposite, "Block");
  // A key is "pen,fill". A negative second number names a composite, and a 0 leaves that condition
  // out.
  const std::string e1 = "3," + std::to_string(brick) + "\r{\rFacade\r(Brick # 12.5 m3 )\r}\r";
  // The & operator is property code 4, which the script writes as 6; AddListComponent turns 6 back
  // into 4.
  const std::string e2 = "3,-" + std::to_string(block) + "\r{\r(Block & 1 m3 )\r}\r";
  const std::string e3 = "0," + std::to_string(quoted) + "\r{\rQuoted\r}\r";
  const std::string none = "0,0\r{\rEverything\r}\r";
  Criteria("Wall Criteria", none + e3 + e2 + e1);
  int16_t result = -1;
  const std::vector<std::string> lines = Write(70, &result);
  ASSERT_EQ(result, 0);
  // The entry keyed 0,0 has no condition and opens no IF, so four entries give three IF and three
  // ENDIF lines.
  EXPECT_EQ(Count(lines, "IF "), 3u);
  EXPECT_EQ(Count(lines, "ELSE "), 2u);
  EXPECT_EQ(Count(lines, "ENDIF"), 3u);
  const std::vector<std::string> expect = {
      "",
      "IF WALL_OUTLINE_PEN = 3 AND WALL_FILL = IND (FILL, \"Brick\") THEN",
      "DESCRIPTOR\t\t\"Facade\"",
      "COMPONENT\t\t\"Brick\", 12.5, \"m3\", 1",
      "",
      "ELSE ",
      "IF WALL_OUTLINE_PEN = 3 AND WALL_COMPS_FILL = \"Block\" THEN",
      "COMPONENT\t\t\"Block\", 1, \"m3\", 6",
      "",
      "ELSE ",
      "IF WALL_FILL = IND (FILL, 'Say \"x\"') THEN",
      "DESCRIPTOR\t\t\"Quoted\"",
      "DESCRIPTOR\t\t\"Everything\"",
      "ENDIF",
      "ENDIF",
      "ENDIF",
  };
  // The extra line is the header, which the comparison below skips.
  ASSERT_EQ(lines.size(), expect.size() + 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), expect);
}

TEST_F(CritScript, ColumnsWriteACoreAndAVeneerPass) {
  const int16_t fill = AddNamed(kAttrFill, "Concrete");
  Criteria("Column Criteria", "5," + std::to_string(fill) + "\r{\rCore\r}\r");
  int16_t result = -1;
  const std::vector<std::string> lines = Write(71, &result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(Count(lines, "IF COLU_CORE_FILL_PEN = 5 AND COLU_CORE_FILL = IND (FILL, \"Concrete\") THEN"), 1u);
  EXPECT_EQ(Count(lines, "IF COLU_VENEER_FILL_PEN = 5 AND COLU_VENEER_FILL = IND (FILL, \"Concrete\") THEN"), 1u);
  // One ENDIF closes the outer core condition, and the entry's own IF adds one in each of the two
  // passes.
  EXPECT_EQ(Count(lines, "ENDIF"), 3u);
  EXPECT_EQ(lines.back(), "ENDIF");
}

TEST_F(CritScript, AUserBreakIsAnError) {
  const int16_t fill = AddNamed(kAttrFill, "Brick");
  Criteria("Slab Criteria", "1," + std::to_string(fill) + "\r{\rSlab\r}\r");
  SetInterrupted();
  int16_t result = 0;
  Write(72, &result);
  // The break flag is cleared before the check, so it cannot reach the next test.
  ClearInterrupted();
  EXPECT_EQ(result, kCritScriptBroken);
}

}  // namespace

}  // namespace crit_script_test
