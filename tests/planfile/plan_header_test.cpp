/*
 * Checks the plan file header by writing one to a real file, looking at the raw bytes by offset
 * and reading it back. WriteFile and ReadFile do the round trip in the fixture's temporary folder,
 * and Args supplies a valid set of inputs that a test then varies. Tests for foreign or damaged
 * files start from a good file, patch its bytes, store it again and read that. The library block
 * set through SetSect519 is shared state outside the fixture, so it must be set before WriteFile
 * runs.
 */
#include "planfile/plan_header.h"

#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "plan_file_fixture.h"
#include "planfile/plan_format.h"
#include "database/plan_stream.h"
#include "planfile/prefs_blocks.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace plan_header_test {

namespace {

// Copies the value out because offsets such as 258 are not aligned for a four-byte read. The bytes
// are taken in host order and the offset is not checked against the length of s.
template <typename T>
T At(const std::string& s, size_t off) {
  T v{};
  std::memcpy(&v, s.data() + off, sizeof v);
  return v;
}

class PlanHeader : public PlanFileFixture {
 protected:
  // The preferences are reset on both sides of a test: a library block left set would add a
  // section to the next file, and the test without blocks expects an exact file size.
  void SetUp() override {
    PlanFileFixture::SetUp();
    ResetPlanFilePrefs();
  }
  void TearDown() override {
    ResetPlanFilePrefs();
    PlanFileFixture::TearDown();
  }
  // Writes a header with args to a new file and closes it; the file's bytes.
  std::string WriteFile(const std::string& name, PlanHeaderArgs args, PlanFileHeader* written = nullptr,
                        int16_t* result = nullptr) {
    const int16_t ref = CreateFile(name);
    // WritePlanHeader takes no file argument and writes to the plan's current file, so the number
    // is set first and cleared again before the file is closed.
    SetPlanRefNum(ref);
    const int16_t r = WritePlanHeader(args, written);
    // A caller that asks for the result judges it itself; otherwise the write has to succeed.
    if (result != nullptr) *result = r;
    else EXPECT_EQ(r, 0);
    SetPlanRefNum(0);
    CloseFile(ref);
    return HostRead(name);
  }
  // The file is closed before the result is returned, so a refused file can be replaced and read
  // again under the same name.
  int16_t ReadFile(const std::string& name, PlanFileHeader* h, uint8_t* libInfo = nullptr, bool headerOnly = false,
                   tb::Handle* folders = nullptr) {
    const int16_t ref = OpenFile(name);
    int32_t size = 0, headerSize = 0;
    const int16_t r = ReadPlanFileHeader(ref, &size, &headerSize, h, folders, libInfo, headerOnly);
    CloseFile(ref);
    return r;
  }
  // The Pascal name lives in a static string because fileName only points into it. Each call
  // replaces that string, so arguments from an earlier call then see the newer name.
  static PlanHeaderArgs Args(int16_t kind, const char* fileName = "House.pln") {
    static std::string p;
    p = PName(fileName);
    PlanHeaderArgs a{};
    a.fileKind = kind;
    a.fileType = kFileTypePlan;
    a.fileName = reinterpret_cast<const unsigned char*>(p.c_str());
    a.docTitle = fileName;
    a.bottomStory = -1;
    a.topStory = 3;
    a.currentStory = 1;
    return a;
  }
};

TEST_F(PlanHeader, VersionFieldsFollowTheFileKind) {
  struct Case {
    int16_t kind;
    int16_t rev;
    int32_t version;
    int32_t writer;
  };
  for (const Case& c : {Case{7, 28, 5100, 5100}, Case{66, 17, 5000, 0}}) {
    const std::string bytes = WriteFile("v.pln", Args(c.kind));
    EXPECT_EQ(At<uint16_t>(bytes, 0), 0x5757);
    EXPECT_EQ(At<int16_t>(bytes, 2), c.rev) << c.kind;
    EXPECT_EQ(At<int32_t>(bytes, 4), c.version) << c.kind;
    EXPECT_EQ(At<int32_t>(bytes, 200), c.writer) << c.kind;
    EXPECT_EQ(At<int32_t>(bytes, 92), -1);
    EXPECT_EQ(At<int32_t>(bytes, 96), 3);
    EXPECT_EQ(At<int32_t>(bytes, 100), 1);
  }
}

TEST_F(PlanHeader, WithoutBlocksTheSavedByNameFollowsTheHeader) {
  const std::string bytes = WriteFile("plain.pln", Args(7));
  // The 256-byte header is followed by one section: a 6-byte head (two-byte id, four-byte length)
  // and 64 bytes of data, 326 in all.
  ASSERT_EQ(bytes.size(), 256u + 6 + 64);
  EXPECT_EQ(At<int32_t>(bytes, 12), 0);
  EXPECT_EQ(At<int32_t>(bytes, 196), 0);
  EXPECT_EQ(At<int16_t>(bytes, 256), kSectSavedBy);
  EXPECT_EQ(At<int32_t>(bytes, 258), 64);
  uint8_t who[64];
  std::memcpy(who, bytes.data() + 262, 64);
  // The name is stored scrambled, and running the same routine over the stored bytes makes it
  // readable. The terminator must lie within the 64 bytes, since the text is then read as a C
  // string.
  ScrambleSavedBy(who);
  EXPECT_NE(std::memchr(who, 0, 64), nullptr);
  EXPECT_NE(std::string(reinterpret_cast<char*>(who)).find(" @ "), std::string::npos);
}

TEST_F(PlanHeader, LibraryInformationIsWrittenWhenInUseAndReadBackThroughItsOffset) {
  uint8_t info[kSect519Size] = {};
  PutLongAt(info, 0x01020304);
  PutShortAt(info + 4, 77);
  info[6] = 1;
  std::memcpy(info + 100, "lib", 3);
  SetSect519(info);
  const std::string bytes = WriteFile("lib.pln", Args(7));
  EXPECT_EQ(At<int32_t>(bytes, 196), 256);
  EXPECT_EQ(At<int16_t>(bytes, 256), kSectLibInfo);
  // The library section fills 256 to 525 (6 + 264 bytes), so the saved-by section moves to 526.
  EXPECT_EQ(At<int16_t>(bytes, 256 + 6 + 264), kSectSavedBy);
  PlanFileHeader h{};
  uint8_t back[kLibInfoSize] = {};
  ASSERT_EQ(ReadFile("lib.pln", &h, back), 0);
  EXPECT_EQ(std::memcmp(back, info, kLibInfoSize), 0);
  EXPECT_STREQ(h.docTitle, "House");
  EXPECT_STREQ(h.docName, "House.pln");

  // A shared project file ('P') never carries it.
  PlanHeaderArgs p = Args(10);
  p.shareKind = 'P';
  const std::string shared = WriteFile("p.pln", p);
  EXPECT_EQ(At<int32_t>(shared, 196), 0);
  EXPECT_EQ(shared[90], 'P');
  // Nor does a plain plan carry a share kind.
  PlanHeaderArgs plain = Args(7);
  plain.shareKind = 'C';
  EXPECT_EQ(WriteFile("c.pln", plain)[90], 0);
}

// The extension is matched without regard to case and only at the end, so "a.b.pln" gives "a.b"
// while "Plan.pln.txt" stays whole. The 40-character title is cut to 31, which with the terminator
// fills the 32-byte buffer.
TEST_F(PlanHeader, TitlesLoseOnlyAPlanTypeExtension) {
  struct Case {
    const char* title;
    const char* expected;
  };
  const Case cases[] = {
      {"House.pln", "House"},       {"House.PLN", "House"},           {"House.pla", "House"},
      {"House.txt", "House.txt"},   {"a.b.pln", "a.b"},               {"Plan.pln.txt", "Plan.pln.txt"},
      {"NoDot", "NoDot"},           {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
  };
  for (const Case& c : cases) {
    char out[32];
    PlanHeaderTitle(c.title, out);
    EXPECT_STREQ(out, c.expected) << c.title;
  }
}

TEST_F(PlanHeader, AHeaderOfTheOtherOrderReadsTheSameAndSetsTheSwap) {
  uint8_t info[kSect519Size] = {};
  PutLongAt(info, 0x01020304);
  PutShortAt(info + 4, 77);
  info[6] = 1;
  SetSect519(info);
  PlanFileHeader own{};
  std::string bytes = WriteFile("own.pln", Args(7), &own);
  // The same file as the Macintosh writes it: header fields and section heads reversed.
  PlanFileHeader mac = own;
  SwapPlanHeader(&mac, false);
  // Both bytes of the mark are equal, so it reads the same in either order and can be tested
  // before the order is known.
  mac.byteOrder = 0x4D4D;
  std::memcpy(bytes.data(), &mac, sizeof mac);
  // Reversed here are the section's id and length, then the block's long at 262 and short at 266.
  // The bytes and text after them have no order and stay as they are.
  SwapShort(bytes.data() + 256);
  SwapLong(bytes.data() + 258);
  SwapLong(bytes.data() + 262);
  SwapShort(bytes.data() + 266);
  HostWrite("mac.pln", bytes);

  for (bool headerOnly : {true, false}) {
    // Cleared on each pass so that the check below sees only what this read did. A header-only
    // read converts the header yet leaves the setting off; a full read turns it on.
    SetSwapOnRead(false);
    PlanFileHeader h{};
    uint8_t back[kLibInfoSize] = {};
    ASSERT_EQ(ReadFile("mac.pln", &h, back, headerOnly), 0);
    EXPECT_EQ(SwapOnRead(), !headerOnly);
    EXPECT_EQ(h.version, 5100);
    EXPECT_EQ(h.headerRev, 28);
    EXPECT_EQ(h.bottomStory, -1);
    EXPECT_EQ(h.libInfoPos, 256);
    EXPECT_STREQ(h.docTitle, "House");
    if (!headerOnly) {
      EXPECT_EQ(std::memcmp(back, info, kLibInfoSize), 0);
    }
  }
}

TEST_F(PlanHeader, DamagedHeadersAndBlocksAreRefused) {
  uint8_t info[kSect519Size] = {};
  info[6] = 1;
  SetSect519(info);
  PlanFileHeader good{};
  const std::string bytes = WriteFile("good.pln", Args(7), &good);
  // Each case changes fields of a copy of the good header and keeps everything behind it, so the
  // changed field alone causes the refusal.
  auto withHeader = [&](auto change) {
    std::string b = bytes;
    PlanFileHeader h = good;
    change(h);
    std::memcpy(b.data(), &h, sizeof h);
    return b;
  };
  struct Case {
    const char* name;
    std::string data;
    int16_t result;
  };
  // An offset that leads to a real section of the wrong kind gives -1: 526 is the saved-by
  // section, 256 the library one. Running out of file gives -39, the Toolbox's end-of-file error.
  const Case cases[] = {
      {"three bytes", std::string("WWx"), -39},
      {"shorter than the header", bytes.substr(0, 100), -39},
      // Any other first word starts an old file: version 4.1 of the other platform is refused.
      {"an old file of the other platform", std::string("\x40\x83\x33\x33", 4) + bytes.substr(4), -1},
      {"block of another id", withHeader([](PlanFileHeader& h) { h.libInfoPos = 256 + 6 + 264; }), -1},
      {"block beyond the end", withHeader([](PlanFileHeader& h) { h.libInfoPos = 100000; }), -39},
      {"folder list of another id", withHeader([](PlanFileHeader& h) { h.folderListPos = 256; }), -1},
  };
  for (const Case& c : cases) {
    HostWrite("bad.pln", c.data);
    PlanFileHeader h{};
    uint8_t back[kLibInfoSize];
    tb::Handle folders = nullptr;
    EXPECT_EQ(ReadFile("bad.pln", &h, back, false, &folders), c.result) << c.name;
    EXPECT_EQ(folders, nullptr) << c.name;
  }
  // A folder list that claims more entries than its section holds.
  std::string b = withHeader([](PlanFileHeader& h) { h.folderListPos = 256; });
  // The list is only its four-byte count, claiming 1000 entries with none behind it. Inserted at
  // 256, it pushes the library section back while libInfoPos still says 256, so the read below
  // passes no library buffer.
  std::string list(4, '\0');
  PutLongAt(list.data(), 1000);
  std::string sect(6, '\0');
  PutShortAt(sect.data(), kSectFolderList);
  PutLongAt(sect.data() + 2, static_cast<int32_t>(list.size()));
  b.insert(256, sect + list);
  HostWrite("bad.pln", b);
  PlanFileHeader h{};
  tb::Handle folders = nullptr;
  EXPECT_EQ(ReadFile("bad.pln", &h, nullptr, false, &folders), -1);
  EXPECT_EQ(folders, nullptr);
}

}  // namespace

}  // namespace plan_header_test
