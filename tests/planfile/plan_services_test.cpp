/*
 * Builds small files byte by byte or through the plan writer, reads them back with the font map,
 * plan header and preferences services, and checks the values that arrive. The plan settings, the
 * font map, the plan's file number and the swap-on-read flag are shared by the whole program, so
 * the fixture and the tests put them back after use. Files of the other byte order are made by
 * turning round the fields of a file in this machine's order, and both must then read alike.
 * Damaged files differ from a good one in a single respect, so a refusal can be tied to that one
 * change.
 */
#include "planfile/plan_services.h"

#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "base/file_layer.h"
#include "plan_file_fixture.h"
#include "planfile/plan_fonts.h"
#include "planfile/plan_format.h"
#include "planfile/prefs_blocks.h"
#include "planfile/plan_save.h"
#include "database/plan_stream.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/intl.h"
#include "M/store/view3d_access.h"
#include "settings/plan_settings.h"

namespace plan_services_test {

namespace {

class PlanServices : public PlanFileFixture {
 protected:
  // The settings and the font map outlive a test, so they are cleared on both sides of it. The
  // base fixture is set up first and taken down last.
  void SetUp() override {
    PlanFileFixture::SetUp();
    ResetPlanSettings();
    ClearFontRemap();
  }
  void TearDown() override {
    ClearFontRemap();
    ResetPlanSettings();
    PlanFileFixture::TearDown();
  }
  // The answer is 0 when no font of that name is found, which is why callers check for 0 before
  // they use the number as a real font.
  static int16_t FontNamed(const char* name) {
    tb::Str255 p;
    tb::CopyCStringToPascal(name, p);
    int16_t id = 0;
    tb::GetFNum(p, &id);
    return id;
  }
  // The font table as this machine writes it, the fonts given as the plan's default fonts, read
  // back into the font map; bigEndian: the same section as the Macintosh writes it.
  void WriteAndMap(int16_t a, int16_t b, bool bigEndian) {
    PlanSettings().fonts[0] = a;
    PlanSettings().fonts[1] = b;
    // The first font is given twice on purpose: three settings but two different fonts, so the map
    // must count 2 entries and not 3.
    PlanSettings().fonts[2] = a;
    const int16_t ref = CreateFile("fonts");
    // The font table writer is given no file, so it is told through the plan's file number where
    // to write.
    SetPlanRefNum(ref);
    ASSERT_EQ(WriteFontTableSect(), 0);
    SetPlanRefNum(0);
    CloseFile(ref);
    std::string bytes = HostRead("fonts");
    if (bigEndian) {
      // The count must be read before the swap, while it is still in this machine's order; the
      // last swap needs it to know how many font numbers follow.
      const int32_t n = GetLongAt(bytes.data() + 6);
      SwapShort(bytes.data());
      SwapLong(bytes.data() + 2);
      // After the 6-byte head come three longs (font count, size of the names, size of the faces)
      // and then the font numbers. With two fonts the numbers lie at 18 and 20; the character sets
      // and texts behind them are single bytes and stay as they are.
      SwapValues(bytes.data() + 6, 4, 3);
      SwapValues(bytes.data() + 18, 2, n);
      HostWrite("fonts", bytes);
    }
    const int16_t r = OpenFile("fonts");
    SetSwapOnRead(bigEndian);
    ASSERT_EQ(BuildFontRemap(r), 0);
    SetSwapOnRead(false);
    CloseFile(r);
  }
};

TEST_F(PlanServices, FontsOfThePlanFindTheirLocalFontsByName) {
  const int16_t a = FontNamed("Arial");
  const int16_t b = FontNamed("Times New Roman");
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  ASSERT_NE(a, b);
  for (bool big : {false, true}) {
    WriteAndMap(a, b, big);
    EXPECT_EQ(FontRemapCount(), 2) << big;
    EXPECT_EQ(RemapFont(a), a) << big;
    EXPECT_EQ(RemapFont(b), b) << big;
    EXPECT_EQ(OldFontScript(a), FontToScript(a)) << big;
    // A font the map does not know takes the system script.
    EXPECT_EQ(RemapFont(12345), 0);
    EXPECT_EQ(OldFontScript(12345), static_cast<int16_t>(tb::GetScriptManagerVariable(18)));
    int16_t script = -1;
    EXPECT_EQ(GetPlanFontScript(12345, &script), GetSystemScript());
  }
}

// A font table of three fonts: its character sets and face names tell the fonts apart; a face of
// another character set is another font, and a face this system lacks gets a substitute.
TEST_F(PlanServices, FontsOfThePlanAreMatchedByFaceNameAndCharacterSet) {
  const int16_t serif = FontNamed("DejaVu Serif");
  ASSERT_NE(serif, 0);
  const std::string names = std::string("Serif Menu") + '\0' + "Serif CE" + '\0' + "Far Away" + '\0';
  const std::string faces = std::string("DejaVu Serif") + '\0' + "DejaVu Serif" + '\0' + "Far Away Face" + '\0';
  const int16_t ids[3] = {501, 502, 503};
  const uint8_t charsets[3] = {0, 238, 0};
  // The sizes here are 12 bytes of counts, 6 of font numbers, 3 of character sets, 29 of names and
  // 40 of faces, so the section length is 90. The zero that ends each text is part of its size.
  std::string body(12, '\0');
  PutLongAt(body.data(), 3);
  PutLongAt(body.data() + 4, static_cast<int32_t>(names.size()));
  PutLongAt(body.data() + 8, static_cast<int32_t>(faces.size()));
  body.append(reinterpret_cast<const char*>(ids), sizeof ids);
  body.append(reinterpret_cast<const char*>(charsets), sizeof charsets);
  body += names + faces;
  std::string head(6, '\0');
  PutShortAt(head.data(), 461);
  PutLongAt(head.data() + 2, static_cast<int32_t>(body.size()));
  HostWrite("faces", head + body);
  const int16_t r = OpenFile("faces");
  ASSERT_EQ(BuildFontRemap(r), 0);
  CloseFile(r);
  // "DejaVu Serif" stands only among the faces, while the plan's name for 501 is "Serif Menu", so
  // this match must come from the face name.
  EXPECT_EQ(RemapFont(501), serif);
  const int16_t ce = RemapFont(502);
  EXPECT_NE(ce, 0);
  EXPECT_NE(ce, serif) << "the same face of another character set";
  const int16_t far = RemapFont(503);
  ASSERT_NE(far, 0);
  tb::Str255 shown;
  tb::GetFontName(far, shown);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown + 1), shown[0]), "Far Away Face");

  // A faces block short of a name for every font: the fonts are matched by their names.
  std::string cut = head + body.substr(0, body.size() - 1);
  // Dropping the last byte takes the terminator of the third face. The section length goes from 90
  // to 89 and the faces size from 40 to 39, so the lengths still agree and only the number of
  // complete faces is wrong.
  PutLongAt(cut.data() + 2, static_cast<int32_t>(body.size() - 1));
  PutLongAt(cut.data() + 6 + 8, static_cast<int32_t>(faces.size() - 1));
  HostWrite("faces", cut);
  const int16_t r2 = OpenFile("faces");
  ASSERT_EQ(BuildFontRemap(r2), 0);
  CloseFile(r2);
  EXPECT_EQ(RemapFont(501), FontNamed("Serif Menu")) << "a substitute under the plan's name";
}

}  // namespace

namespace {

// A member copy's header with its shared-project section: the record, then (current layout) the
// 300-byte path, then member data and the member list.
std::string MemberCopy(int32_t memberListSize, int32_t sectionExtra, int16_t sectId, bool withPath) {
  PlanFileHeader h{};
  h.byteOrder = kByteOrderWindows;
  h.headerRev = kPlanHeaderRev;
  h.version = kPlanFileVersion;
  h.shareKind = 'C';
  // The section follows the header directly, so its position is the header's size.
  h.shareInfoPos = kPlanHeaderSize;
  std::string file(reinterpret_cast<const char*>(&h), sizeof h);
  ShareInfoRec rec{};
  std::strcpy(rec.name, "Project");
  rec.valueA = 11;
  rec.valueB = 22;
  rec.memberListSize = memberListSize;
  if (!withPath) rec.folderId = 99;
  std::string body(reinterpret_cast<const char*>(&rec), sizeof rec);
  if (withPath) body += std::string(300, '\0');
  // These bytes stand for the member data and the list. With 20 of them a list of 8 fits, while
  // one of 64 does not.
  body += std::string(static_cast<size_t>(sectionExtra), 'm');
  std::string head(6, '\0');
  PutShortAt(head.data(), sectId);
  PutLongAt(head.data() + 2, static_cast<int32_t>(body.size()));
  return file + head + body;
}

TEST_F(PlanServices, TheSharedProjectRecordOfAMemberCopyIsCheckedAgainstItsSection) {
  struct Case {
    const char* name;
    std::string file;
    int16_t result;
  };
  const Case cases[] = {
      {"current layout", MemberCopy(8, 20, kSectShareInfo, true), 0},
      {"older layout without the path", MemberCopy(8, 20, kSectShareInfo, false), 0},
      {"a member list larger than the section", MemberCopy(64, 20, kSectShareInfo, true), 5000},
      {"a negative member list", MemberCopy(-1, 20, kSectShareInfo, true), 5000},
      {"a section of another id", MemberCopy(8, 20, 519, true), 2},
      // Cut short: the section claims more than the file has left, refused before anything is read.
      {"a section shorter than the record", MemberCopy(8, 20, kSectShareInfo, true).substr(0, 256 + 6 + 100), 5000},
  };
  for (const Case& c : cases) {
    HostWrite("member.pln", c.file);
    const int16_t ref = OpenFile("member.pln");
    // Both records start zeroed in each turn, so values left by an earlier case cannot satisfy the
    // checks below.
    PlanFileHeader h{};
    ShareInfoRec share{};
    const int16_t r = ReadPlanHeaderEx(ref, nullptr, nullptr, &h, nullptr, nullptr, false, &share);
    CloseFile(ref);
    SetSwapOnRead(false);
    EXPECT_EQ(r, c.result) << c.name;
    if (r == 0) {
      EXPECT_EQ(share.valueA, 11) << c.name;
      EXPECT_EQ(share.valueB, 22) << c.name;
    }
  }
  HostWrite("member.pln", MemberCopy(8, 20, kSectShareInfo, true));
  const int16_t ref = OpenFile("member.pln");
  int32_t version = 0, a = 0, b = 0;
  int16_t order = 0;
  // A missing window image gives a null result but does not stop the version, the two values and
  // the byte order from being filled in.
  EXPECT_EQ(ReadPlanPreviewInfo(ref, &version, &a, &b, &order), nullptr);  // no window image
  CloseFile(ref);
  EXPECT_EQ(version, kPlanFileVersion);
  EXPECT_EQ(a, 11);
  EXPECT_EQ(b, 22);
  EXPECT_EQ(order, static_cast<int16_t>(kByteOrderWindows));
}

TEST_F(PlanServices, TheColourBlockOfThePreferencesIsSwappedByItsFields) {
  uint8_t block[kLight3DSettingsSize] = {};
  const double light = 0.75;
  std::memcpy(block, &light, 8);
  // The two bytes differ, so a forgotten swap shows: 0x1234 would arrive as 0x3412.
  PutShortAt(block + 16, 0x1234);
  PutShortAt(block + 40, 3);
  block[50] = 0xAB;  // one of the bytes at the end: never swapped
  // As the Macintosh stores it.
  uint8_t big[kLight3DSettingsSize];
  std::memcpy(big, block, sizeof big);
  // Only the fields given a value are turned round; the other bytes are zero and look the same in
  // either order.
  SwapDouble(big);
  SwapShort(big + 16);
  SwapShort(big + 40);
  for (bool swap : {false, true}) {
    HostWrite("prefs", std::string(reinterpret_cast<const char*>(swap ? big : block), sizeof block));
    int16_t fileRef = 0;
    ASSERT_EQ(InitFileRefs(), 0);
    int16_t dirRef = 0;
    ASSERT_EQ(NewDirRef(vol_, dir_, &dirRef), 0);
    ASSERT_EQ(MakeFileRef(dirRef, "prefs", &fileRef), 0);
    ASSERT_EQ(OpenFileRef(fileRef, 1), 0);
    // Without this reset the second turn could pass on the values the first one left behind.
    ResetPlanFilePrefs();
    EXPECT_EQ(ReadPrefs3DBlock(fileRef, swap), 0);
    CloseFileRef(fileRef);
    DisposeFileRefs();
    uint8_t got[kLight3DSettingsSize];
    std::memcpy(got, CurLight3D(), sizeof got);
    EXPECT_EQ(std::memcmp(got, block, sizeof got), 0) << swap;
  }
  ResetPlanFilePrefs();
}

}  // namespace

}  // namespace plan_services_test
