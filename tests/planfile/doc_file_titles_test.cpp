// The titles shown for document files, read from their headers, which are untrusted.
#include "planfile/doc_file_titles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include "plan_file_fixture.h"
#include "planfile/plan_header.h"

namespace doc_file_titles_test {

namespace {

class DocFileTitles : public PlanFileFixture {
 protected:
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream f(root_ + "/" + name, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A header in the byte order it names (the Macintosh order swapped).
  static std::string Header(uint16_t order, int32_t version, int16_t form, const char* title, size_t titleBytes) {
    PlanFileHeader h{};
    h.byteOrder = order;
    h.version = version;
    h.headerRev = form;
    if (order == kByteOrderMac) {
      const auto v = static_cast<uint32_t>(version);
      h.version = static_cast<int32_t>((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24));
      h.headerRev = static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint16_t>(form) >> 8) | (static_cast<uint16_t>(form) << 8)));
    }
    std::memcpy(h.docTitle, title, titleBytes);
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
  }
  // The title of a file of the folder: result and text.
  std::pair<int16_t, std::string> Title(int16_t kind, const std::string& name, bool inFolder = true) {
    unsigned char p[256] = {};
    p[0] = static_cast<unsigned char>(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    unsigned char out[256] = {};
    const int16_t r = MakeDocTitle(kind, inFolder ? vol_ : 0, inFolder ? dir_ : 0, p, out);
    return {r, std::string(reinterpret_cast<char*>(out + 1), out[0])};
  }
};

TEST_F(DocFileTitles, PlanHeadersGiveTheirTitleOrTheBareName) {
  const char good[] = "House on the hill";
  Write("good.mvp", Header(0x5757, 5000, 1, good, sizeof good));
  Write("old.mvp", Header(0x4D4D, 4176, 1, good, sizeof good));   // the other order, an old version
  Write("mac.mvp", Header(0x4D4D, 4180, 1, good, sizeof good));   // the other order, new enough
  Write("short.mvp", std::string(10, '\x57'));
  Write("badorder.mvp", Header(0x1234, 100, 1, good, sizeof good));
  Write("unterminated.mvp", Header(0x5757, 5000, 1, "0123456789012345678901234567890123456789", 32));
  Write("form2.mvp", Header(0x5757, 5000, 2, good, sizeof good));
  Write("empty.mvp", "");
  struct Case {
    const char* name;
    int16_t result;
    const char* title;
  };
  const Case cases[] = {
      {"good.mvp", 0, "House on the hill"},
      {"old.mvp", -1, "old"},          // swapped: version 4176 of the other order is not enough
      {"mac.mvp", 0, "House on the hill"},
      {"short.mvp", -1, "short"},      // too short for a header
      {"badorder.mvp", -1, "badorder"},
      {"unterminated.mvp", -1, "unterminated"},
      {"form2.mvp", -1, "form2"},
      {"empty.mvp", -1, "empty"},
      {"missing.mvp", -1, "missing"},  // cannot be opened
  };
  for (const Case& c : cases) {
    const auto [r, t] = Title(7, c.name);
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(t, c.title) << c.name;
    EXPECT_LE(t.size(), 31u);
  }
  // Without a place the name is the title, extension and all; other kinds give the bare name.
  EXPECT_EQ(Title(7, "good.mvp", false), (std::pair<int16_t, std::string>{0, "good.mvp"}));
  EXPECT_EQ(Title(50, "good.mvp"), (std::pair<int16_t, std::string>{0, "good"}));
  unsigned char out[256];
  EXPECT_EQ(MakeDocTitle(7, vol_, dir_, nullptr, out), -1);
}

TEST_F(DocFileTitles, SettingsHeadersNeedTheSecondForm) {
  const char t[] = "Office settings";
  Write("a.mvs", Header(0x5757, 200, 2, t, sizeof t));
  Write("b.mvs", Header(0x5757, 999, 2, t, sizeof t));
  Write("c.mvs", Header(0x5757, 1000, 2, t, sizeof t));
  EXPECT_EQ(Title(20, "a.mvs").first, 0);
  EXPECT_EQ(Title(20, "b.mvs"), (std::pair<int16_t, std::string>{-1, "b"}));
  EXPECT_EQ(Title(20, "c.mvs").second, "Office settings");
}

}  // namespace

}  // namespace doc_file_titles_test
