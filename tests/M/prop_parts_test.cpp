// The properties parts: a part file titled by its list name, in its kind's folder, whose one section
// is the script written from the tool's criteria file; an older file of the name is replaced only by
// a complete part, and a user break or a refused name leave the folder as it was.
#include "M/prop_parts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/user_break.h"
#include "library/lib_part_file.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "support/alert_rig.h"
#include "support/attr_store_reset.h"
#include "windows/crit_script.h"
#include "windows/crit_text.h"

namespace prop_parts_test {

namespace {

class PropParts : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAlertRig();
    ResetAttrStore();
    ASSERT_EQ(InitFileRefs(), 0);
    char templ[] = "/tmp/mxpppXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    // The criteria files are read from the first library folder; the parts go to their kinds' folders.
    tb::Handle list = NewDirList();
    ASSERT_GE(AddDirListItem(list, 0, dir_, vol_, root_.substr(root_.rfind('/') + 1).c_str()), 0);
    SetLibFolderList(&list);
    ForgetCritFiles();
    ASSERT_EQ(mkdir((root_ + "/Out").c_str(), 0700), 0);
    int32_t out = 0;
    ASSERT_EQ(tb::HostPathToDirID(root_ + "/Out", &vol_, &out), tb::noErr);
    for (int16_t kind = 70; kind <= 74; ++kind) SetDirRefLoc(kind, vol_, out);
    out_ = out;
  }
  void TearDown() override {
    ClearInterrupted();
    ForgetCritFiles();
    DisposeLibFolderList();
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
    ResetAttrStore();
    StopAlertRig();
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(root_ + "/Out/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // The files of the output folder (the side files of Finder information not counted).
  int Files() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/Out")) {
      n += e.path().filename().string().rfind("._", 0) == 0 ? 0 : 1;
    }
    return n;
  }
  // The title in the part's header and its script section, read as the library reads them.
  void ReadPart(const char* fileName, std::string* title, std::string* script, int16_t fileKind = 70) const {
    tb::Str255 pname;
    tb::CopyCStringToPascal(fileName, pname);
    tb::FSSpec spec{};
    int16_t refNum = 0;
    ASSERT_EQ(tb::FSMakeFSSpec(vol_, out_, pname, &spec), tb::noErr);
    ASSERT_EQ(tb::FSpOpenDF(&spec, tb::fsRdPerm, &refNum), tb::noErr);
    LibPartFileHeader header{};
    EXPECT_EQ(ReadLibPartHeader(refNum, &header, 0, nullptr, false), 0);
    *title = std::string(header.name, strnlen(header.name, sizeof header.name));
    EXPECT_EQ(header.kindCode, LibKindToTypeCode(FileKindToLibKind(fileKind)));
    tb::Handle h = nullptr;
    EXPECT_EQ(ReadLibSectData(refNum, kSectPRSC, &h, 0), 0);
    *script = h != nullptr ? std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))) : "";
    if (h != nullptr) tb::DisposeHandle(h);
    tb::FSClose(refNum);
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int32_t out_ = 0;
};

TEST_F(PropParts, APartHoldsTheScriptOfItsCriteriaFile) {
  std::ofstream(root_ + "/Wall Criteria", std::ios::binary) << "7,0\r{\rSeven\r}\r";
  std::ofstream(root_ + "/Out/Wall Properties.wps", std::ios::binary) << "an older part";
  ASSERT_EQ(WriteDefaultPropPart(70, "Wall Properties"), 0);
  std::string title, script;
  ReadPart("Wall Properties.wps", &title, &script);
  EXPECT_EQ(title, "Wall Properties");
  EXPECT_EQ(script.rfind("! Murvidax Properties Script, ", 0), 0u) << script;
  EXPECT_NE(script.find("IF WALL_OUTLINE_PEN = 7 THEN\r\nDESCRIPTOR\t\t\"Seven\"\r\n"), std::string::npos) << script;
  EXPECT_EQ(Files(), 1) << "the older file is replaced, no temporary file is left";
}

TEST_F(PropParts, TheFiveKindsAreWrittenUnderTheirListNames) {
  EXPECT_EQ(MakeDefaultPropParts(), 5);
  const struct {
    const char* file;
    const char* title;
    int16_t kind;
  } kParts[] = {{"Wall Properties.wps", "Wall Properties", 70}, {"Column Properties.cps", "Column Properties", 71},
                {"Slab Properties.sps", "Slab Properties", 72}, {"Roof Properties.rps", "Roof Properties", 73},
                {"Fill Properties.fps", "Fill Properties", 74}};
  for (const auto& p : kParts) {
    std::string title, script;
    ReadPart(p.file, &title, &script, p.kind);
    EXPECT_EQ(title, p.title);
    EXPECT_EQ(script.rfind("! Murvidax Properties Script, ", 0), 0u) << p.file;
  }
  EXPECT_EQ(Files(), 5);
}

TEST_F(PropParts, ABreakOrARefusedNameLeavesTheFolderAsItWas) {
  std::ofstream(root_ + "/Out/Wall Properties.wps", std::ios::binary) << "an older part";
  SetInterrupted();
  EXPECT_EQ(WriteDefaultPropPart(70, "Wall Properties"), kCritScriptBroken);
  EXPECT_EQ(MakeDefaultPropParts(), 0) << "a break ends the run at its first part";
  ClearInterrupted();
  EXPECT_EQ(Read("Wall Properties.wps"), "an older part");
  // A name longer than a file name may be is refused, not cut.
  EXPECT_NE(WriteDefaultPropPart(71, "A name that is far too long for it"), 0);
  EXPECT_EQ(WriteDefaultPropPart(69, "Wall Properties"), -50);
  EXPECT_EQ(Files(), 1);
}

}  // namespace

}  // namespace prop_parts_test
