// The Scrap Manager and the host clipboard (the headless backend's): text crossing both ways,
// private types kept in the process, a change by another program starting a new scrap.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/display.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/textedit.h"

namespace scrap_test {

namespace {

const tb::ResType kText = tb::FourCC("TEXT");
const tb::ResType kLay2 = tb::FourCC("LAY2");

std::string HostText() {
  std::string s;
  EXPECT_TRUE(tb::GetHostClipboardText(&s));
  return s;
}

// The 'TEXT' entry of the scrap, or "<none>".
std::string ScrapText() {
  tb::Handle h = tb::NewHandle(0);
  const int32_t n = tb::GetScrap(h, kText, nullptr);
  std::string out = n >= 0 ? std::string(*h, static_cast<size_t>(n)) : "<none>";
  tb::DisposeHandle(h);
  return out;
}

class Scrap : public ::testing::Test {
 protected:
  void SetUp() override {
    tb::ClearHeadlessClipboard();
    tb::ZeroScrap();
    ASSERT_TRUE(tb::StartScreen(320, 240));
    tb::InitGraf(nullptr);
    tb::OpenPort(&port_);
    const tb::Rect r{0, 0, 100, 200};
    te_ = tb::TENew(&r, &r);
    ASSERT_NE(te_, nullptr);
  }
  void TearDown() override {
    tb::TEDispose(te_);
    tb::ClosePort(&port_);
    tb::StopScreen();
  }
  std::string TEText() const { return std::string(*tb::TEGetText(te_), static_cast<size_t>((*te_)->teLength)); }

  tb::GrafPort port_{};
  tb::TEHandle te_ = nullptr;
};

TEST_F(Scrap, TextGoesToTheHostConverted) {
  tb::TEHandle te = te_;
  const std::string text = "K\xFC" "che\rBad";
  tb::TESetText(text.data(), static_cast<int32_t>(text.size()), te);
  tb::TESetSelect(0, 32767, te);
  tb::TECopy(te);
  tb::ZeroScrap();
  ASSERT_EQ(tb::TEToScrap(), tb::noErr);
  EXPECT_EQ(HostText(), "K\xC3\xBC" "che\nBad");
  EXPECT_EQ(ScrapText(), text) << "our own write is no change by another program";
}

TEST_F(Scrap, HostTextPastesWithTheSystemsLineEnds) {
  tb::TEHandle te = te_;
  tb::SetHeadlessClipboardText("Stra\xC3\x9F" "e\r\n1");
  ASSERT_EQ(tb::TEFromScrap(), tb::noErr);
  tb::TEPaste(te);
  EXPECT_EQ(TEText(), "Stra\xDF" "e\r1");
}

TEST_F(Scrap, AnotherProgramsTextReplacesPrivateTypes) {
  const int16_t count = tb::ScrapChangeCount();
  ASSERT_EQ(tb::PutScrap(4, kLay2, "plan"), tb::noErr);
  EXPECT_FALSE(tb::GetHostClipboardText(nullptr)) << "private types never leave the process";
  EXPECT_EQ(tb::GetScrap(nullptr, kLay2, nullptr), 4);
  EXPECT_EQ(tb::ScrapChangeCount(), count);

  tb::SetHeadlessClipboardText("from elsewhere");
  EXPECT_EQ(tb::GetScrap(nullptr, kLay2, nullptr), tb::noTypeErr);
  EXPECT_EQ(tb::ScrapChangeCount(), count + 1);
  EXPECT_EQ(ScrapText(), "from elsewhere");
  EXPECT_EQ(tb::ScrapChangeCount(), count + 1) << "one change, one new scrap";

  // Our own 'TEXT' and private types together: the private one survives our write.
  tb::ZeroScrap();
  ASSERT_EQ(tb::PutScrap(4, kLay2, "plan"), tb::noErr);
  ASSERT_EQ(tb::PutScrap(3, kText, "abc"), tb::noErr);
  EXPECT_EQ(tb::GetScrap(nullptr, kLay2, nullptr), 4);
  EXPECT_EQ(HostText(), "abc");
  // A zeroed scrap does not pick up the host's old text again.
  tb::ZeroScrap();
  EXPECT_EQ(ScrapText(), "<none>");
}

TEST_F(Scrap, UntrustedHostTextNeverBreaksTheConversion) {
  struct Case {
    std::string host;
    std::string scrap;
  };
  const Case cases[] = {
      {std::string("a\0b\nc", 5), std::string("a\0b\rc", 5)},  // zero bytes kept, not a cut
      {"\xFF\xFE" "x", "\xFF\xFE" "x"},                         // bytes that are no UTF-8 kept as they are
      {"\xE4\xB8\xAD" "!", "?!"},                                // no Windows-1252 code
      {"\xE2\x82\xAC\r\r\n", "\x80\r\r"},                         // the euro sign; CR LF and a lone CR
      {"", ""},
  };
  for (const Case& c : cases) {
    tb::SetHeadlessClipboardText(c.host);
    EXPECT_EQ(ScrapText(), c.scrap);
  }
  // Above 1 MB the host text counts as none, and still ends the old scrap.
  ASSERT_EQ(tb::PutScrap(4, kLay2, "plan"), tb::noErr);
  tb::SetHeadlessClipboardText(std::string(tb::kMaxHostScrapText + 1, 'x'));
  EXPECT_EQ(tb::GetScrap(nullptr, kText, nullptr), tb::noTypeErr);
  EXPECT_EQ(tb::GetScrap(nullptr, kLay2, nullptr), tb::noTypeErr);
  tb::SetHeadlessClipboardText(std::string(tb::kMaxHostScrapText, 'x'));
  EXPECT_EQ(tb::GetScrap(nullptr, kText, nullptr), tb::kMaxHostScrapText);
  // A pasted text larger than TextEdit takes is refused by TEPaste, the scrap keeps it whole.
  ASSERT_EQ(tb::TEFromScrap(), tb::noErr);
  EXPECT_EQ(tb::TEGetScrapLength(), tb::kMaxHostScrapText);
}

}  // namespace

}  // namespace scrap_test
