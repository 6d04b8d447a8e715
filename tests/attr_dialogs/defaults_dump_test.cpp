// The dump of the default attribute sets: the live block in the place of the set in use, the
// program's own resource for the other set, escaped texts, and the files the command writes.
#include "attributes/dialogs/defaults_dump.h"

#include <gtest/gtest.h>

#include <string>

#include "attr_dialogs/attr_dlg_rig.h"
#include "attributes/attr_dump_text.h"
#include "platform/toolbox/resources.h"
#include "shell/run_settings.h"
#include "shell/run_state.h"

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

TEST_F(DefaultsDump, BeepCommandOnlyBeeps) {
  tb::ResetSysBeepCount();
  BeepCommand();
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
}

}  // namespace

}  // namespace defaults_dump_test
