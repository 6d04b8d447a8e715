// The dump of the default attribute sets: the live block in the place of the set in use, the
// program's own resource for the other set, escaped texts, the files the command writes, and the
// factory sets compiled back by the resource compiler.
#include "attributes/dialogs/defaults_dump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "attr_dialogs/attr_dlg_rig.h"
#include "attributes/attr_blocks_io.h"
#include "attributes/attr_dump_text.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "shell/run_settings.h"
#include "shell/run_state.h"
#include "support/test_output.h"

namespace defaults_dump_test {

namespace {

class DefaultsDump : public attrdlgtest::AttrDlgTest {
 protected:
  // The rig's current resource file is the program's own (compiled from resources/).
  void SetUp() override {
    AttrDlgTest::SetUp();
    savedProgramRes_ = ProgramResFile();
    SetProgramResFile(tb::CurResFile());
  }
  void TearDown() override {
    SetProgramResFile(savedProgramRes_);
    AttrDlgTest::TearDown();
  }
  int16_t savedProgramRes_ = 0;
  // The text of the program's own resource, as the dump writes it.
  static std::string ResText(AttrKind kind, int16_t id) {
    const int16_t saved = tb::CurResFile();
    tb::UseResFile(ProgramResFile());
    tb::Handle h = tb::Get1Resource(AttrKindTag(kind), id);
    std::string text;
    if (h != nullptr) {
      tb::Str255 name{};
      int16_t rid = 0;
      tb::ResType type = 0;
      tb::GetResInfo(h, &rid, &type, name);
      AttrDumpResource(kind, id, std::string(reinterpret_cast<const char*>(name + 1), name[0]), *h,
                       tb::GetHandleSize(h), true, &text);
    }
    tb::UseResFile(saved);
    return text;
  }
};

TEST_F(DefaultsDump, LivePensStandInForTheSetInUse) {
  ASSERT_FALSE(ResText(kAttrPen, 129).empty()) << "the program's imperial pens";
  AddPen(0.5f, 1234);
  std::string live;
  ASSERT_TRUE(DumpAttrRes(kAttrPen, ImperialWorkUnits() ? 129 : 128, true, &live));
  EXPECT_NE(live.find("width      */ 0.5\r\n"), std::string::npos) << live.substr(0, 400);
  EXPECT_NE(live.find("rgb        */ 1234 1234 1234\r\n"), std::string::npos);
  std::string other;
  ASSERT_TRUE(DumpAttrRes(kAttrPen, ImperialWorkUnits() ? 128 : 129, true, &other));
  EXPECT_EQ(other, ResText(kAttrPen, ImperialWorkUnits() ? 128 : 129)) << "the other set is the resource's own";
}

TEST_F(DefaultsDump, QuotesInNamesAreEscaped) {
  AddLayer("Walls \"north\"", 0);
  std::string text;
  ASSERT_TRUE(DumpAttrRes(kAttrLayer, 128, true, &text));
  EXPECT_NE(text.find("\"Walls \\\"north\\\"\""), std::string::npos) << text;
}

TEST_F(DefaultsDump, SettingsTextsGiveBothSetsOfEveryPart) {
  std::string text;
  ASSERT_TRUE(DumpSettingsTexts(&text));
  for (const char* head : {"'MXP0' 128 \"Metric Defaults (Part 0)\" {\r\n", "'MXP0' 129 \"Imperial Defaults (Part 0)\" {\r\n",
                           "'MXP1' 128 ", "'MXP2' 129 "}) {
    EXPECT_NE(text.find(head), std::string::npos) << head;
  }
  EXPECT_NE(text.find("/* [  1] VarName  */ \""), std::string::npos);
  EXPECT_NE(text.find("/* [  1] Value    */ \""), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 3), "}\r\n") << "one line end after the file's last resource";
}

// The dump of the factory sets, compiled by the build's resource compiler, gives back the program's
// own resources byte for byte: the live blocks are read from the program's resources first, as a
// fresh start does, so that the set in use is dumped from the store.
TEST_F(DefaultsDump, FactoryDefaultsCompileBackToTheSameResources) {
  const bool imperial = ImperialWorkUnits();
  DisposeAttrBlocks(kAttrKindCount);
  ASSERT_EQ(ReadAttrResources(ProgramResFile(), 128, kAttrKindCount, imperial), 0);
  struct Entry {
    AttrKind kind;
    std::vector<int16_t> ids;
  };
  const std::vector<Entry> entries = {
      {kAttrCity, {128, 129}},       {kAttrComposite, {128, 129}}, {kAttrFill, {128, 129}},
      {kAttrLayer, {128, 130, 131}}, {kAttrLayerComb, {128}},      {kAttrLineType, {128}},
      {kAttrMaterial, {128}},        {kAttrPen, {128, 129}},       {kAttrRoomCat, {128, 129}},
      {kAttrDimStandard, {128}},
  };
  std::string text;
  for (size_t e = 0; e < entries.size(); ++e) {
    for (size_t i = 0; i < entries[e].ids.size(); ++i) {
      const bool last = e + 1 == entries.size() && i + 1 == entries[e].ids.size();
      ASSERT_TRUE(DumpAttrRes(entries[e].kind, entries[e].ids[i], last, &text)) << entries[e].kind << " " << entries[e].ids[i];
    }
  }
  const std::string folder = TestOutputPath("defaults_dump_round_trip");
  std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
  std::ofstream(folder + "/attrs.txt", std::ios::binary) << text;
  const std::string cmd = tb::GetProgramFolderPath() + "/rescomp '" + folder + "/attrs.rsrc' '" + folder +
                          "/attrs.txt' 2>'" + folder + "/err.txt'";
  std::stringstream err;
  const int status = std::system(cmd.c_str());
  err << std::ifstream(folder + "/err.txt").rdbuf();
  ASSERT_EQ(status, 0) << err.str();
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(folder, &vol, &dir), tb::noErr);
  tb::Str255 name;
  tb::CopyCStringToPascal("attrs.rsrc", name);
  const int16_t kept = tb::CurResFile();
  const int16_t ref = tb::HOpenDataResFile(vol, dir, name, tb::fsRdPerm);
  ASSERT_GT(ref, 0);
  for (const Entry& e : entries) {
    for (int16_t id : e.ids) {
      tb::UseResFile(ProgramResFile());
      tb::Handle want = tb::Get1Resource(AttrKindTag(e.kind), id);
      tb::UseResFile(ref);
      tb::Handle got = tb::Get1Resource(AttrKindTag(e.kind), id);
      ASSERT_NE(want, nullptr) << e.kind << " " << id;
      ASSERT_NE(got, nullptr) << e.kind << " " << id;
      const std::string a(*want, static_cast<size_t>(tb::GetHandleSize(want)));
      const std::string b(*got, static_cast<size_t>(tb::GetHandleSize(got)));
      EXPECT_TRUE(a == b) << "kind " << e.kind << " id " << id << ": " << a.size() << " bytes, compiled " << b.size();
    }
  }
  tb::UseResFile(kept);
  tb::CloseResFile(ref);
}

TEST_F(DefaultsDump, BeepCommandOnlyBeeps) {
  tb::ResetSysBeepCount();
  BeepCommand();
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
}

}  // namespace

}  // namespace defaults_dump_test
