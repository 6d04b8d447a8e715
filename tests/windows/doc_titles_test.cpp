// The document records of windows and the titles they show.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/string_lists.h"
#include "platform/toolbox/files.h"
#include "windows/doc_titles.h"
#include "windows/windows_fixture.h"

namespace doc_titles_test {

namespace {

using DocTitles = WindowsFixture;

TEST_F(DocTitles, WindowTitlesAreCutTo31Characters) {
  const std::string longName(40, 'n');
  const std::string longTitle(45, 't');
  tb::WindowPtr w = OpenWinOfKind(longName.c_str(), longTitle.c_str(), 36, nullptr);
  ASSERT_NE(w, nullptr);
  char name[32], title[32];
  GetWinFileName(w, name, title);
  EXPECT_EQ(std::string(name), std::string(31, 'n'));
  EXPECT_EQ(std::string(title), std::string(31, 't'));
  unsigned char shown[256];
  tb::GetWTitle(w, shown);
  ASSERT_GE(shown[0], 31);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(shown) + 1, 31), std::string(31, 't'))
      << "the cut title, then what the window kind adds";
  SetWinDocTitle(w, "", "");
  GetWinFileName(w, name, title);
  char untitled[256] = {};
  GetIndStr(untitled, 504, 14);
  EXPECT_EQ(std::string(title), std::string(untitled).substr(0, 31)) << "the text of an untitled document";
  EXPECT_NE(std::string(title), std::string(31, 't'));
  EXPECT_FALSE(GetWinDocFlags(w, nullptr));
  // Section windows keep no document: theirs is the plan's.
  tb::WindowPtr sec = OpenElemWin(plan_, kSectionWinKind, 15000, false);
  ASSERT_NE(sec, nullptr);
  EXPECT_EQ(GetWinRec(sec)->docRec, nullptr);
  EXPECT_EQ(GetWinDocKind(plan_), 7);
}

// A run's frame titles go again: the window's title from its document; the title name of a picture
// window is its document's name, of another window its title as shown.
TEST_F(DocTitles, ATitleARunChangedComesBackFromTheDocument) {
  tb::WindowPtr w = OpenWinOfKind("walk.mvp", "Walk", 36, nullptr);
  ASSERT_NE(w, nullptr);
  char shown[256] = "";
  GetWinTitleName(36, w, shown);
  const std::string before = shown;
  ASSERT_FALSE(before.empty());
  const unsigned char frame[] = "\x0A" "Frame 0003";
  tb::SetWTitle(w, frame);
  GetWinTitleName(36, w, shown);
  EXPECT_STREQ(shown, "Frame 0003");
  RestoreWinTitle(w);
  GetWinTitleName(36, w, shown);
  EXPECT_EQ(std::string(shown), before);
  GetWinTitleName(30, w, shown);
  EXPECT_STREQ(shown, "Walk") << "a picture window is named by its document";
  GetWinTitleName(36, nullptr, shown);
  EXPECT_STREQ(shown, "");
  RestoreWinTitle(nullptr);
}

}  // namespace

}  // namespace doc_titles_test
