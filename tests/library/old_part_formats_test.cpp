// Library part files of the first format and parameter lists of the older forms: the header read as
// a current header and directory, written back, and the old lists rebuilt in the current form, as
// the loader reads an old part.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/number_texts.h"
#include "library/lib_first_format.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_load.h"
#include "library/lib_par_list.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/lib_symbols.h"
#include "library/old_par_lists.h"
#include "library/par_lists.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "settings/lib_default_recs.h"
#include "shell/appl_interface.h"
#include "support/alert_rig.h"
#include "support/old_sym2d_builder.h"
#include "support/test_old_library.h"

namespace old_part_formats_test {

namespace {

// A file that cannot be opened gives an empty string, not an error, so the callers check that the
// text is not empty before they compare it.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The caller owns the new handle and disposes of it. An empty string gives a handle of size 0 and
// skips the copy.
tb::Handle HandleOf(const std::string& s) {
  tb::Handle h = NewHdl(static_cast<int32_t>(s.size()));
  if (!s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}

// A parameter record as the tests compare it: name, type, value, description.
struct Par {
  // One parameter of a list in a form that can be written out as a literal in the tables of
  // expected results.
  std::string name;
  int16_t type;
  double value;
  std::string desc;
};

// Gives an empty vector for a null handle and for a list that CheckParList refuses, so a test has
// to assert the size before it indexes the result. Records are stepped over by their own length,
// while the descriptions are a separate run of zero-terminated strings taken in record order.
std::vector<Par> ParsOf(tb::Handle pard) {
  std::vector<Par> out;
  if (pard == nullptr || CheckParList(*pard, GetHdlSize(pard)) != 0) return out;
  ParListHeader head{};
  std::memcpy(&head, *pard, sizeof head);
  const char* recs = *pard + kParListHeaderSize;
  const char* desc = *pard + head.descOffset;
  int32_t descUsed = 0;
  int32_t at = 0;
  for (int16_t i = 0; i < head.recordCount; ++i) {
    int32_t len = 0;
    // The first four bytes of a record hold its length, which is the step to the next record.
    std::memcpy(&len, recs + at, 4);
    Par p{ParRecordName(recs + at), ParRecordType(recs + at), ParRecordValue(recs + at), ""};
    // When the description block ends before the records do, the remaining parameters keep an
    // empty description.
    if (descUsed < head.descLength) {
      // The search for the terminator stops at the end of the block, so a last description without
      // a zero is not read beyond it. "Depth" moves descUsed on by 6, its five letters and the
      // zero.
      p.desc = std::string(desc + descUsed, strnlen(desc + descUsed, static_cast<size_t>(head.descLength - descUsed)));
      descUsed += static_cast<int32_t>(p.desc.size()) + 1;
    }
    out.push_back(p);
    at += len;
  }
  return out;
}

// Copies the header without checking the list, so the handle must hold at least a whole header.
ParListHeader HeadOf(tb::Handle pard) {
  ParListHeader head{};
  std::memcpy(&head, *pard, sizeof head);
  return head;
}

// Fixture for tests that write first-format files into the folder "lib" and read them back, either
// header by header through ReadOld or as a library through LoadLibraries. The alert rig lets a
// test count the alerts that loading shows.
class OldPartFormatsTest : public LibFolderFixtureOn<> {
 protected:
  // The base fixture is set up first and the library folder is made last. A failing ASSERT leaves
  // the rest of the setup undone.
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    InitLibDefaultRecs();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    InstallLibPartFiles();
    RegisterApplInterface();
    ASSERT_EQ(InitLibPartDefaults(), 0);
    InitNumberTexts();
    dir_ = Folder("lib");
  }
  // The loaded library is reset before the part defaults and file references are disposed of, and
  // the base fixture is taken down last.
  void TearDown() override {
    InitNumberTexts();
    ResetLoadedLib();
    DisposeLibPartDefaults();
    DisposeLibDefaultRecs();
    DisposeFileRefs();
    StopAlertRig();
    LibFolderFixtureOn<>::TearDown();
  }

  // Writes bytes as the file and reads its header with every section asked for.
  int16_t ReadOld(const std::string& bytes, LibPartFileHeader* header, std::vector<LibSectDirEntry>* entries) {
    // Each call writes under the same name, so a test can feed one damaged version after another.
    EXPECT_EQ(WriteOldPartFile(vol_, dir_, "old.mpo", 22, bytes), 0);
    int16_t ref = 0;
    // The toolbox call takes a Pascal string: a length byte of 7, then the seven characters of the
    // name.
    const std::string pn = std::string(1, 7) + "old.mpo";
    EXPECT_EQ(tb::HOpenDF(vol_, dir_, reinterpret_cast<const unsigned char*>(pn.c_str()), tb::fsRdPerm, &ref), 0);
    LibSectDirEntry all[8]{};
    // The error is kept and returned only after the file is closed, so a refused header does not
    // leave the file open.
    const int16_t err = ReadLibPartHeader(ref, header, 8, all, true);
    tb::FSClose(ref);
    entries->clear();
    for (const LibSectDirEntry& e : all) {
      // Unused slots and sections without data are dropped, so the tests count only the sections
      // that hold something. The order of the directory is kept.
      if (e.tag != 0 && e.length > 0) entries->push_back(e);
    }
    return err;
  }

  // Offsets count from the start of the file. An offset beyond the end makes substr throw, so the
  // entries must come from a header that was read without error.
  std::string Section(const std::string& bytes, const LibSectDirEntry& e) {
    return bytes.substr(static_cast<size_t>(e.offset), static_cast<size_t>(e.length));
  }

  int32_t dir_ = 0;
};

// Checks the raw bytes of the file first and then what the reader makes of them, so an error
// shared by the writing and the reading does not go unnoticed.
TEST_F(OldPartFormatsTest, AWindowsOrderFileOfVersion7HasItsWordAndANameAfterTheHeader) {
  OldPartSections s;
  s.sym2D = "2d";
  s.script3D = "BLOCK 1, 1, 1\n";
  s.params = OldParListBelow10(1, 1, 0, {});
  const std::string bytes = FirstFormatFileBytes(7, true, "Chair", s);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0);
  // The second byte is 107 for this version and order, although the reader reports plain version 7
  // below.
  EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 107);
  // The name is a Pascal string at byte 50, where a Macintosh-order header of this version already
  // ends. Its field takes 32 bytes, which gives the 82 expected for the first section.
  EXPECT_EQ(bytes[50], 5);
  EXPECT_EQ(bytes.substr(51, 5), "Chair");
  int32_t first = 0;
  // The first pair begins right after the two-byte word. It can be copied into an int32_t as it
  // stands because the file is in the machine's own order.
  std::memcpy(&first, bytes.data() + 2, 4);
  EXPECT_EQ(first, 82) << "the sections follow the name";

  LibPartFileHeader h{};
  std::vector<LibSectDirEntry> entries;
  ASSERT_EQ(ReadOld(bytes, &h, &entries), 0);
  EXPECT_EQ(h.byteOrder, kLibOwnOrder);
  EXPECT_EQ(h.version, 7);
  EXPECT_STREQ(h.name, "Chair");
  EXPECT_EQ(h.tag, kSectHEAD);
  // Only three of the sections were given data; ReadOld leaves out those of length 0.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(Section(bytes, entries[0]), s.sym2D);
  EXPECT_EQ(Section(bytes, entries[1]), s.script3D);
  EXPECT_EQ(Section(bytes, entries[2]), s.params);
}

// Every section is filled, so the directory that comes back depends on the version alone: older
// versions have no place for the later sections.
TEST_F(OldPartFormatsTest, WrittenAndReadBackGivesTheSameSectionsInEveryVersionAndOrder) {
  OldPartSections s;
  s.sym2D = "symbol data";
  s.script3D = "BLOCK A, B, 1\n";
  s.props = "DESCRIPTOR \"x\"\n";
  s.params = OldParList12(0, 0, 0, 0, {{'A', 2, 1, ""}, {'B', 2, 1, ""}});
  s.bin3D = "binary";
  s.script2D = "RECT2 0, 0, A, B\n";
  struct Case {
    int16_t version;
    bool windows;
    std::vector<uint32_t> tags;  // the directory, in its fixed order
  };
  // A version 3 header is 34 bytes long, which is the two-byte word and four pairs of 8, but only
  // three of its sections appear in the directory.
  const std::vector<uint32_t> four = {kSect2DDR, kSect3DSC, kSectPROP};
  const std::vector<uint32_t> six = {kSect2DDR, kSect3DSC, kSectPROP, kSectPARD, kSect3DBN};
  const std::vector<uint32_t> all = {kSect2DDR, kSect3DSC, kSectPROP, kSectPARD, kSect3DBN, kSect2DSC};
  const Case cases[] = {{3, true, four},  {3, false, four}, {6, true, six},  {9, false, six},
                        {10, true, all},  {11, false, all}, {12, true, all}, {12, false, all}};
  for (const Case& c : cases) {
    const std::string bytes = FirstFormatFileBytes(c.version, c.windows, "Shelf", s);
    LibPartFileHeader h{};
    std::vector<LibSectDirEntry> entries;
    ASSERT_EQ(ReadOld(bytes, &h, &entries), 0) << c.version;
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.byteOrder, c.windows ? kLibOwnOrder : kLibMacOrder) << c.version;
    // From version 10 the header has a name in both orders, from 5 to 9 only in the Windows order.
    // So version 6 for Windows gives "Shelf" and version 9 for the Macintosh gives an empty name.
    const bool named = c.version >= 10 || (c.version >= 5 && c.windows);
    EXPECT_STREQ(h.name, named ? "Shelf" : "") << c.version;
    ASSERT_EQ(entries.size(), c.tags.size()) << c.version;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].tag, c.tags[i]) << c.version << " " << i;
      // The binary 3D section is the only one that is numbered from 1; the others have subindex 0.
      EXPECT_EQ(entries[i].subIndex, entries[i].tag == kSect3DBN ? 1 : 0);
    }
    // The header written again from what was read is the file's own.
    tb::Handle dir = NewHdlClear(16 * 8);
    // The writer takes a directory of 16-byte entries. The handle has room for eight and was
    // cleared, so the slots after the last entry read as empty.
    for (size_t i = 0; i < entries.size(); ++i) std::memcpy(*dir + 16 * i, &entries[i], 16);
    const int32_t size = FirstFormatHeaderSize(c.version, c.windows);
    std::string again(static_cast<size_t>(size), '\0');
    // The two zeros are the offset and length of pair 8, which has no directory entry and must be
    // passed separately. The header goes out in the byte order recorded in h.
    EXPECT_EQ(WriteFirstFormatHeader(h, dir, size, again.data(), 0, 0), size);
    EXPECT_EQ(again, bytes.substr(0, static_cast<size_t>(size))) << c.version << (c.windows ? " WW" : " MM");
    DisposeHdl(dir);
  }
}

// A bad pair for the properties or the 2D script costs only that section, while one for the
// symbol, the 3D script or the parameters makes the whole file unreadable.
TEST_F(OldPartFormatsTest, DamagedPairsDropOptionalSectionsAndRefuseRequiredOnes) {
  OldPartSections s;
  s.sym2D = "2d";
  s.script3D = "3d";
  s.props = "props";
  s.params = "pard";
  s.script2D = "2dsc";
  // Five sections have data, the binary 3D one being empty. A dropped optional section therefore
  // leaves 4 entries.
  const std::string good = FirstFormatFileBytes(12, true, "P", s);
  // Pairs are numbered from 1 and begin at byte 4 in version 12, each with a 4-byte offset and a
  // 4-byte length. Pair 5 stands at 4 + 8 * 4 = 36, with its length at 40.
  auto withPair = [&](int pair, int32_t off, int32_t len) {
    std::string b = good;
    std::memcpy(&b[4 + 8 * (pair - 1)], &off, 4);
    std::memcpy(&b[4 + 8 * (pair - 1) + 4], &len, 4);
    return b;
  };
  const int32_t end = static_cast<int32_t>(good.size());
  struct Case {
    const char* what;
    std::string bytes;
    int16_t result;
    size_t sections;
  };
  // Offset 20 lies inside the 128-byte header. The two values 0x7FFFFFF0 add up to -32 in 32 bits,
  // so a check that only compares the wrapped sum with the file size would let them pass. Pair 8
  // has no directory entry, so its bad length leaves the count at 5. The version words are built
  // with an explicit length because they contain a zero byte.
  const Case cases[] = {
      {"properties pair past the end", withPair(3, end - 2, 10), 0, 4},
      {"2D script pair inside the header", withPair(7, 20, 4), 0, 4},
      {"pair 8 negative", withPair(8, 200, -5), 0, 5},
      {"symbol pair past the end", withPair(1, end - 1, 2), kLibPartBadFrame, 0},
      {"script pair of negative length", withPair(2, 130, -1), kLibPartBadFrame, 0},
      {"parameters pair overflowing", withPair(5, 0x7FFFFFF0, 0x7FFFFFF0), kLibPartBadFrame, 0},
      {"shorter than its header", good.substr(0, 100), kLibPartShort, 0},
      {"one byte", good.substr(0, 1), kLibPartShort, 0},
      {"version 13 word", std::string("\x00\x0D", 2) + good.substr(2), kLibPartRefused, 0},
      {"version 0 word", std::string("\x00\x00", 2) + good.substr(2), kLibPartRefused, 0},
  };
  for (const Case& c : cases) {
    LibPartFileHeader h{};
    std::vector<LibSectDirEntry> entries;
    EXPECT_EQ(ReadOld(c.bytes, &h, &entries), c.result) << c.what;
    // The sections column counts only for files that are accepted; for a refused one the error
    // code alone is compared.
    if (c.result == 0) {
      EXPECT_EQ(entries.size(), c.sections) << c.what;
    }
  }
}

// Pair 8 passes through the header of version 12 without a directory entry: it is given to the
// writer as two numbers and comes back from GetFirstFormatHeaderLength as two numbers.
TEST_F(OldPartFormatsTest, Version12HeaderLengthGivesPairEightAndTheSwapTouchesOnlyThatVersion) {
  OldPartSections s;
  s.sym2D = "2d";
  s.script3D = "3d";
  s.params = "pard";
  LibPartFileHeader h{};
  h.byteOrder = kLibMacOrder;
  h.version = 12;
  std::strcpy(h.name, "Door");
  // One empty directory entry, so pair 8 is the only pair with values in this header.
  tb::Handle dir = NewHdlClear(16);
  char header[128] = {};
  ASSERT_EQ(WriteFirstFormatHeader(h, dir, 128, header, 300, 40), 128);
  // Pair 8 stands big-endian at 60 in a Macintosh-order header.
  EXPECT_EQ(static_cast<uint8_t>(header[62]), 1);
  // 300 is 0x012C, so its last two bytes at 62 and 63 are 0x01 and 0x2C. The length 40 follows at
  // 64 to 67 with its low byte last.
  EXPECT_EQ(static_cast<uint8_t>(header[63]), 0x2C);
  EXPECT_EQ(static_cast<uint8_t>(header[67]), 40);
  std::string bytes(header, 128);
  // Pair 8 runs to byte 340; with the padding the file is 528 bytes long, so the pair lies within
  // it.
  bytes += std::string(400, 'x');
  ASSERT_EQ(WriteOldPartFile(vol_, dir_, "old.mpo", 22, bytes), 0);
  int16_t ref = 0;
  const std::string pn = std::string(1, 7) + "old.mpo";
  ASSERT_EQ(tb::HOpenDF(vol_, dir_, reinterpret_cast<const unsigned char*>(pn.c_str()), tb::fsRdPerm, &ref), 0);
  int32_t off = 0, len = 0;
  // For version 12 the function goes to the open file for pair 8 and returns it in the machine's
  // order, beside the header length.
  EXPECT_EQ(GetFirstFormatHeaderLength(h, ref, &off, &len), 128);
  EXPECT_EQ(off, 300);
  EXPECT_EQ(len, 40);
  tb::FSClose(ref);
  struct Case {
    int16_t version;
    int16_t order;
    int32_t length;
  };
  // These lengths follow from the version and byte order alone, so no open file is needed and the
  // reference is 0. Version 7 is 82 bytes with its name and 50 without.
  for (const Case& c : {Case{3, kLibOwnOrder, 34}, Case{7, kLibOwnOrder, 82}, Case{7, kLibMacOrder, 50},
                        Case{11, kLibMacOrder, 128}}) {
    LibPartFileHeader o{};
    o.version = c.version;
    o.byteOrder = c.order;
    EXPECT_EQ(GetFirstFormatHeaderLength(o, 0, &off, &len), c.length) << c.version;
  }
  LibPartFileHeader current{};
  current.version = 14;
  current.dirSize = 320;
  // From a current header the length is the 320 bytes of the directory plus 64. The pair is not
  // wanted here, so null pointers are passed.
  EXPECT_EQ(GetFirstFormatHeaderLength(current, 0, nullptr, nullptr), 384);

  char copy[128];
  std::memcpy(copy, header, 128);
  // The call for version 11 has to come first: it must find the bytes unswapped to show that it
  // leaves them alone. The same copy is then swapped as version 12.
  SwapFirstFormatHeaderV12(copy, 11, true);
  EXPECT_EQ(std::memcmp(copy, header, 128), 0) << "other versions are left alone";
  SwapFirstFormatHeaderV12(copy, 12, true);
  int32_t len8 = 0;
  std::memcpy(&len8, copy + 64, 4);
  EXPECT_EQ(len8, 40);
  DisposeHdl(dir);
}

// The older forms keep A and B apart from the records, while versions 12 and 13 store them as
// records; the result has both as its first two parameters either way.
TEST_F(OldPartFormatsTest, OldListsAreRebuiltWithTheirLettersValuesAndDescriptions) {
  struct Case {
    const char* what;
    std::string old;
    int16_t kind;
    int16_t version;
    std::vector<Par> want;
    int16_t optBits;
    uint8_t optByte;
  };
  const std::vector<OldPar> two = {{'C', 2, 0.25, "Frame width"}, {'D', 0, 3, "Panels"}};
  // The kinds are 1 for a door, 2 for a window, 3 for an object and 4 for a lamp. The lamp loses
  // the texts of C and D, because its first seven descriptions are left empty. A list with the
  // single record Q still yields A and B, both with value 0.
  const Case cases[] = {
      {"version 9 door", OldParListBelow10(0.9, 2.1, 0, two), 1, 9,
       {{"A", 2, 0.9f, ""}, {"B", 2, 2.1f, ""}, {"C", 2, 0.25, "Frame width"}, {"D", 0, 3, "Panels"}}, 3, 0},
      {"version 11 window, second flag set", OldParList10(1.2, 1.5, 1, 1, two), 2, 11,
       {{"A", 2, 1.2f, ""}, {"B", 2, 1.5f, ""}, {"C", 2, 0.25, "Frame width"}, {"D", 0, 3, "Panels"}}, 0, 1},
      {"version 11 lamp: seven empty descriptions", OldParList10(0.3, 0.3, 0, 0, two), 4, 11,
       {{"A", 2, 0.3f, ""}, {"B", 2, 0.3f, ""}, {"C", 2, 0.25, ""}, {"D", 0, 3, ""}}, 0, 1},
      {"version 13 object: A, B and one", OldParList12(0, 0, 5, 77, {{'A', 2, 1, "x"}, {'B', 2, 2, "y"}, {'C', 3, 0.5, "Depth"}}),
       3, 13, {{"A", 2, 1, ""}, {"B", 2, 2, ""}, {"C", 3, 0.5, "Depth"}}, 0, 5},
      {"version 12 with one record: A and B", OldParList12(0, 0, 0, 0, {{'Q', 2, 1, "x"}}), 3, 12,
       {{"A", 2, 0, ""}, {"B", 2, 0, ""}}, 0, 0},
      {"version 9 description cut to 31",
       OldParListBelow10(1, 1, 1, {{'C', 2, 1, "A description longer than thirty-one"}}), 3, 9,
       {{"A", 2, 1, ""}, {"B", 2, 1, ""}, {"C", 2, 1, "A description longer than thirty"}}, 0, 0},
  };
  for (const Case& c : cases) {
    tb::Handle h = HandleOf(c.old);
    // The new list replaces the old one in the same handle. The block may have moved, so its data
    // must be reached through *h again after the call.
    ASSERT_EQ(ConvertParList(h, c.kind, c.version), 0) << c.what;
    ASSERT_EQ(CheckParList(*h, GetHdlSize(h)), 0) << c.what;
    const ParListHeader head = HeadOf(h);
    EXPECT_EQ(head.version, 14) << c.what;
    EXPECT_EQ(head.optBits, c.optBits) << c.what;
    EXPECT_EQ(head.optByte, c.optByte) << c.what;
    EXPECT_EQ(head.symLayers, 0xFFFF) << c.what;
    // A record with a one-letter name takes 24 bytes, and the description block is padded to a
    // multiple of 8. Together with the size check this leaves no stray bytes behind the list.
    EXPECT_EQ(head.recordLength, 24 * head.recordCount) << c.what;
    EXPECT_EQ(head.descLength % 8, 0) << c.what;
    EXPECT_EQ(GetHdlSize(h), head.descOffset + head.descLength) << c.what;
    const std::vector<Par> got = ParsOf(h);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.want[i].name) << c.what << " " << i;
      EXPECT_EQ(got[i].type, c.want[i].type) << c.what << " " << i;
      // The oldest forms hold A and B as floats, so 0.9 comes back as 0.9f and cannot be compared
      // exactly.
      EXPECT_NEAR(got[i].value, c.want[i].value, 1e-6) << c.what << " " << i;
      // Descriptions are kept to 31 characters. The long text in the table has 32, so the cut here
      // makes the expected one end in "thirt".
      EXPECT_EQ(got[i].desc, c.want[i].desc.substr(0, 31)) << c.what << " " << i;
    }
    if (c.version >= 12) {
      int32_t kept = 0;
      std::memcpy(&kept, *h + 28, 4);
      // The 77 given to the version 13 list must turn up at byte 28 of the new header; the version
      // 12 list was built with 0.
      EXPECT_EQ(kept, c.version == 13 ? 77 : 0) << c.what;
    }
    DisposeHdl(h);
  }
  // The lamp's block holds seven empty descriptions before any other.
  tb::Handle lamp = HandleOf(OldParList10(0.3, 0.3, 0, 0, {{'C', 2, 1, "one"}, {'D', 2, 1, "two"}, {'E', 2, 1, "3"},
                                                           {'F', 2, 1, "4"}, {'G', 2, 1, "5"}, {'H', 2, 1, "Eighth"}}));
  // A to G are the first seven parameters and get empty descriptions, although C to G had texts. H
  // is the eighth and is the first to keep its own.
  ASSERT_EQ(ConvertParList(lamp, 4, 11), 0);
  const ParListHeader lh = HeadOf(lamp);
  EXPECT_EQ(std::string(*lamp + lh.descOffset, 7), std::string(7, '\0'));
  EXPECT_EQ(std::string(*lamp + lh.descOffset + 7), "Eighth");
  DisposeHdl(lamp);
}

// The input must be checked in full before the handle is changed, because the caller still holds
// the old list after a failure.
TEST_F(OldPartFormatsTest, DamagedOldListsAreRefusedAndLeftAsTheyWere) {
  std::string negative = OldParListBelow10(1, 1, 0, {{'C', 2, 1, "c"}});
  // Both bytes of the record count become 0xFF, which reads as -1.
  negative[0] = static_cast<char>(0xFF);
  negative[1] = static_cast<char>(0xFF);
  std::string tooMany = OldParList10(1, 1, 0, 0, {{'C', 2, 1, "c"}});
  // The count now says two records while the data holds one.
  tooMany[0] = 2;
  std::string noLetter = OldParList12(0, 0, 0, 0, {{'A', 2, 1, ""}, {'\0', 2, 1, ""}});
  struct Case {
    const char* what;
    std::string old;
    int16_t version;
  };
  const Case cases[] = {{"negative count", negative, 9},
                        {"count past the data", tooMany, 10},
                        {"shorter than the first record", std::string(40, '\0'), 12},
                        {"a record without a letter", noLetter, 13}};
  for (const Case& c : cases) {
    tb::Handle h = HandleOf(c.old);
    EXPECT_EQ(ConvertParList(h, 3, c.version), -1) << c.what;
    EXPECT_EQ(std::string(*h, static_cast<size_t>(GetHdlSize(h))), c.old) << c.what;
    DisposeHdl(h);
  }
  // No memory for the new list: the memory error, the old list kept.
  const std::string big = OldParList12(0, 0, 0, 0, std::vector<OldPar>(200, OldPar{'C', 2, 1, "c"}));
  tb::Handle h = HandleOf(big);
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 1000);
  // -108 is the toolbox's memory-full error, distinct from the -1 for damaged data. EXPECT is used
  // so that a failure does not return before the ceiling is lifted.
  EXPECT_EQ(ConvertParList(h, 3, 12), -108);
  tb::SetMemoryCeiling(0);
  EXPECT_EQ(std::string(*h, static_cast<size_t>(GetHdlSize(h))), big);
  DisposeHdl(h);
}

// A list marked 13 in a file of version 14 already has the current layout, so only header fields
// change and the records stay.
TEST_F(OldPartFormatsTest, AVersion13ListInANewerFileIsMendedInPlace) {
  tb::Handle window = NewParList(2, 1, 1);
  tb::Handle object = NewParList(3, 1, 1);
  for (tb::Handle h : {window, object}) {
    (*h)[2] = 13;
    // The number at byte 20 is the value to follow: a window's list carries it over to byte 28, an
    // object's list drops it.
    const int32_t at20 = 4242;
    std::memcpy(*h + 20, &at20, 4);
    // Fills bytes 8 to 19 with a pattern, so the zeros expected there afterwards must come from
    // the conversion.
    std::memset(*h + 8, 0x11, 12);
  }
  ASSERT_EQ(ConvertParList(window, 2, 14), 0);
  ASSERT_EQ(ConvertParList(object, 3, 14), 0);
  for (tb::Handle h : {window, object}) {
    EXPECT_EQ((*h)[2], 14);
    EXPECT_EQ(std::string(*h + 8, 16), std::string(16, '\0'));
    EXPECT_EQ(CheckParList(*h, GetHdlSize(h)), 0);
  }
  int32_t at28 = 0;
  std::memcpy(&at28, *window + 28, 4);
  EXPECT_EQ(at28, 4242);
  std::memcpy(&at28, *object + 28, 4);
  EXPECT_EQ(at28, 0);
  // A list of the current version is left alone.
  const std::string before(*object, static_cast<size_t>(GetHdlSize(object)));
  ASSERT_EQ(ConvertParList(object, 3, 14), 0);
  EXPECT_EQ(std::string(*object, static_cast<size_t>(GetHdlSize(object))), before);
  DisposeHdl(window);
  DisposeHdl(object);
}

TEST_F(OldPartFormatsTest, TheParsStatementOfAnOld3DScriptGivesTheParameters) {
  // The box is given as two corners. An object's A and B are its extents, 2.5 - 0.5 = 2 and 1.25 -
  // 0.25 = 1; a door or window gets 2.5 and 0.25 instead.
  const double box[4] = {0.5, 0.25, 2.5, 1.25};
  struct Case {
    const char* what;
    std::string script;
    int16_t kind;
    int16_t unit;
    std::vector<Par> want;  // after A and B
    int16_t optBits;
  };
  // Without a unit mark the form of the number decides the type: 4 is an integer (0), and 0.75 is
  // a length (2) under a metric unit but a real number (3) under an imperial one. A trailing comma
  // carries the statement on to the next line, so depth is still read, while y after "x = 1" is
  // not. NOCONTOUR clears the lowest bit of the door flags, which turns 7 into 6.
  const Case cases[] = {
      {"types by the value's form, metric",
       "! an old chair\nMUL 1, 1, 1\nPARS A, B, height = 0.75, legs = 4, trim = 3'-2\", knob,\n  depth = 1/2\nBLOCK A, B, 1\n",
       3, 1, {{"C", 2, 0.75, "height"}, {"D", 0, 4, "legs"}, {"E", 2, 0, "trim"}, {"F", 2, 0, "knob"}, {"G", 2, 0, "depth"}},
       0},
      {"a point under an imperial unit is a real number", "PARS A, B, ratio = 0.5, n = 2\n", 3, 6,
       {{"C", 3, 0.5, "ratio"}, {"D", 0, 2, "n"}}, 0},
      {"the statement ends with a line without a comma", "PARS A, B, x = 1\ny = 2\n", 3, 1, {{"C", 0, 1, "x"}}, 0},
      {"a door: flags 7 without NOCONTOUR", "PARS A, B\n", 1, 1, {}, 7},
      {"NOCONTOUR after the comment mark", "!NOCONTOUR\nPARS A, B\n", 1, 1, {}, 6},
      {"NOCONTOUR as a command", "\n\n  nocontour\nPARS A, B\n", 2, 1, {}, 6},
  };
  for (const Case& c : cases) {
    UnitPrefs units = GetWorkingUnits();
    units.lengthUnit = c.unit;
    // The type of a decimal number depends on the working length unit, so it must be set before
    // the script is read.
    SetWorkingUnits(units);
    tb::Handle list = nullptr;
    ASSERT_EQ(ParListFromOld3DText(c.script.data(), static_cast<int32_t>(c.script.size()), c.kind, box, &list), 0)
        << c.what;
    EXPECT_EQ(GetWorkingUnits().lengthUnit, c.unit) << "the unit is restored: " << c.what;
    const std::vector<Par> got = ParsOf(list);
    // A and B are not in the table and add two entries in front, hence the offset of 2 below.
    ASSERT_EQ(got.size(), c.want.size() + 2) << c.what;
    EXPECT_DOUBLE_EQ(got[0].value, c.kind == 3 ? 2.0 : 2.5) << c.what;
    EXPECT_DOUBLE_EQ(got[1].value, c.kind == 3 ? 1.0 : 0.25) << c.what;
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(got[i + 2].name, c.want[i].name) << c.what;
      EXPECT_EQ(got[i + 2].type, c.want[i].type) << c.what << " " << c.want[i].desc;
      // A 0 in the table means that the value is not compared. This holds for trim, knob and
      // depth, where only the type and the description are checked.
      if (c.want[i].value != 0) {
        EXPECT_NEAR(got[i + 2].value, c.want[i].value, 1e-9) << c.what;
      }
      EXPECT_EQ(got[i + 2].desc, c.want[i].desc) << c.what;
    }
    EXPECT_EQ(HeadOf(list).optBits, c.optBits) << c.what;
    DisposeHdl(list);
  }
  // Feet and inches read as a length.
  UnitPrefs units = GetWorkingUnits();
  units.lengthUnit = 6;
  SetWorkingUnits(units);
  const std::string feet = "PARS A, B, trim = 1'\n";
  tb::Handle list = nullptr;
  ASSERT_EQ(ParListFromOld3DText(feet.data(), static_cast<int32_t>(feet.size()), 3, box, &list), 0);
  // One foot is 0.3048 m; index 2 is C, the first parameter after A and B.
  EXPECT_NEAR(ParsOf(list)[2].value, 0.3048, 1e-9);
  DisposeHdl(list);
}

TEST_F(OldPartFormatsTest, OnlyTheFirstTwentyLinesAndTwentyFourArgumentsCount) {
  const double box[4] = {0, 0, 1, 1};
  std::string late;
  // Each text line is followed by a blank one, so PARS stands on the 41st line of the text but is
  // the 21st with content. That tells a limit on counted lines from one on all lines.
  for (int i = 0; i < 20; ++i) late += "LINE " + std::to_string(i) + "\n\n";
  late += "PARS A, B, x = 1\n";
  tb::Handle list = nullptr;
  ASSERT_EQ(ParListFromOld3DText(late.data(), static_cast<int32_t>(late.size()), 3, box, &list), 0);
  EXPECT_EQ(ParsOf(list).size(), 2u) << "PARS on the 21st line that is not blank";
  DisposeHdl(list);
  std::string many = "PARS A, B";
  for (int i = 0; i < 30; ++i) many += ", p" + std::to_string(i) + " = " + std::to_string(i);
  many += "\n";
  ASSERT_EQ(ParListFromOld3DText(many.data(), static_cast<int32_t>(many.size()), 3, box, &list), 0);
  const std::vector<Par> got = ParsOf(list);
  // The letters C to Z leave room for 24 parameters after A and B. p0 becomes C and p23 becomes Z;
  // p24 to p29 are dropped.
  ASSERT_EQ(got.size(), 26u);
  EXPECT_EQ(got.back().name, "Z");
  EXPECT_EQ(got.back().desc, "p23");
  DisposeHdl(list);
}

TEST_F(OldPartFormatsTest, OldPartFilesLoadWithTheirParametersConverted) {
  // Version 12 in the Windows order with a 2D script and no symbol data; version 3 with its
  // parameters in its 3D script; a room of version 3, which has no script parameters.
  ASSERT_EQ(WriteTestOldLibrary(vol_, dir_), 0);
  OldPartSections v3;
  // The script is the only source of parameters here, since a version 3 file has no parameter
  // section.
  v3.script3D = "PARS A, B, seat = 0.45\nBLOCK A, B, seat\n";
  ASSERT_EQ(WriteOldPartFile(vol_, dir_, "Stool.mpo", 22, FirstFormatFileBytes(3, true, "", v3)), 0);
  // The same bytes are written as an object and as a room, so the different outcome below comes
  // from the kind of part alone.
  ASSERT_EQ(WriteOldPartFile(vol_, dir_, "Old Room.mpr", 26, FirstFormatFileBytes(3, true, "", v3)), 0);
  tb::Handle list = ListOf({"lib"});
  // The room is counted as loaded too: it is marked missing only when its data is read.
  ASSERT_EQ(LoadLibraries(list), 3);
  DisposeHdl(list);

  const int32_t table = FindLibPartByName("Old Table", 3, false);
  ASSERT_GT(table, 0) << "the title comes from the old header";
  ASSERT_EQ(LoadLibPartData(table), 0);
  EXPECT_EQ(GetLibPartFlags(table) & kLibPartMissing, 0);
  EXPECT_NE(LibPartScript2D(table), nullptr);
  std::vector<Par> pars = ParsOf(LibPartParameters(table));
  ASSERT_EQ(pars.size(), 3u);
  EXPECT_EQ(pars[2].name, "C");
  EXPECT_DOUBLE_EQ(pars[2].value, 0.75);
  EXPECT_EQ(pars[2].desc, "Height");

  const int32_t stool = FindLibPartByName("Stool", 3, false);
  ASSERT_GT(stool, 0) << "a version below 5 has no name: the file name is the title";
  ASSERT_EQ(LoadLibPartData(stool), 0);
  EXPECT_EQ(GetLibPartFlags(stool) & kLibPartMissing, 0);
  pars = ParsOf(LibPartParameters(stool));
  ASSERT_EQ(pars.size(), 3u);
  EXPECT_EQ(pars[2].desc, "seat");
  // Alerts add up over the test, so this check must come before the room is read, which shows one.
  EXPECT_TRUE(ShownAlerts().empty());

  const int32_t room = FindLibPartByName("Old Room", 6, false);
  ASSERT_GT(room, 0);
  ASSERT_EQ(LoadLibPartData(room), 0);
  EXPECT_NE(GetLibPartFlags(room) & kLibPartMissing, 0) << "a room of version 3 stands missing";
  EXPECT_EQ(ShownAlerts().size(), 1u);
}

TEST_F(OldPartFormatsTest, OldSymbolDataAreConvertedWhenAPartIsRead) {
  // Version 8 with its symbol in the array form; a copy whose line count is damaged; a file of the
  // current version whose symbol is a stream of data version 12.
  ASSERT_EQ(WriteTestOld2DLibrary(vol_, dir_), 0);
  OldPartSections damaged;
  damaged.sym2D = oldsym2d::ArrayData(8);
  const int16_t badCount = -3;
  // Overwrites the first two bytes of the symbol data with a count of -3 and leaves the rest as it
  // was.
  std::memcpy(damaged.sym2D.data(), &badCount, sizeof badCount);
  damaged.params = OldParListBelow10(1.0, 1.0, 0, {});
  ASSERT_EQ(WriteOldPartFile(vol_, dir_, "Broken.mpo", 22, FirstFormatFileBytes(8, true, "Broken", damaged)), 0);
  tb::Handle list = ListOf({"lib"});
  // Both parts enter the library, because the scan does not convert the symbols; the damage shows
  // only when LoadLibPartData reads the part.
  ASSERT_EQ(LoadLibraries(list), 2);
  DisposeHdl(list);

  const int32_t part = FindLibPartByName("Old Symbol", 3, false);
  ASSERT_GT(part, 0);
  ASSERT_EQ(LoadLibPartData(part), 0);
  EXPECT_EQ(GetLibPartFlags(part) & kLibPartMissing, 0);
  tb::Handle symbol = LibPartSymbolData(part);
  ASSERT_NE(symbol, nullptr);
  ASSERT_GE(GetHdlSize(symbol), kSym2DHeaderSize);
  Sym2DHeader head;
  std::memcpy(&head, *symbol, sizeof head);
  EXPECT_EQ(head.version, kSym2DVersion);
  EXPECT_EQ(Sym2DKinds(symbol), (std::vector<uint8_t>{kSym2DHot, kSym2DLine, kSym2DArc, kSym2DArc, kSym2DText, kSym2DFill}));
  EXPECT_EQ(head.box[2], 9.0);
  tb::FSSpec spec{};
  // The length byte 0x0e is 14, the number of characters in "Old Symbol.mpo". It must change along
  // with the name.
  ASSERT_EQ(tb::FSMakeFSSpec(vol_, dir_, reinterpret_cast<const unsigned char*>("\x0eOld Symbol.mpo"), &spec), tb::noErr);
  tb::Handle read = ReadLibPart2DData(&spec, 0);
  ASSERT_NE(read, nullptr) << "the part's symbol alone is read converted too";
  EXPECT_EQ(Sym2DKinds(read), Sym2DKinds(symbol));
  // This handle was made for the caller and is disposed of here, unlike the symbol above, which
  // belongs to the loaded part.
  DisposeHdl(read);
  EXPECT_TRUE(ShownAlerts().empty());

  const int32_t broken = FindLibPartByName("Broken", 3, false);
  ASSERT_GT(broken, 0);
  // The result is not checked, since the missing flag and the alert are what the test is about.
  LoadLibPartData(broken);
  EXPECT_NE(GetLibPartFlags(broken) & kLibPartMissing, 0) << "damaged symbol data leave the part missing";
  EXPECT_EQ(ShownAlerts().size(), 1u) << "with one alert";
}

TEST_F(OldPartFormatsTest, PartsBelowVersion5AreSizedByTheBoxOfTheirOldSymbol) {
  // The stored box runs from -1.5 to 1.5; the records reach (7, 8), which the conversion puts into
  // the box, but the parameters take the stored one.
  OldPartSections v3;
  v3.sym2D = oldsym2d::ArrayData(3, 1.5f);
  v3.script3D = "PARS A, B\nBLOCK A, B, 1\n";
  ASSERT_EQ(WriteOldPartFile(vol_, dir_, "Crate.mpo", 22, FirstFormatFileBytes(3, true, "", v3)), 0);
  tb::Handle list = ListOf({"lib"});
  ASSERT_EQ(LoadLibraries(list), 1);
  DisposeHdl(list);
  const int32_t crate = FindLibPartByName("Crate", 3, false);
  ASSERT_GT(crate, 0);
  ASSERT_EQ(LoadLibPartData(crate), 0);
  const std::vector<Par> pars = ParsOf(LibPartParameters(crate));
  ASSERT_GE(pars.size(), 2u);
  // Both come from the stored box: 1.5 - (-1.5) = 3. Sizes taken from the records would show up
  // here as larger numbers.
  EXPECT_DOUBLE_EQ(pars[0].value, 3.0);
  EXPECT_DOUBLE_EQ(pars[1].value, 3.0);
  Sym2DHeader head;
  std::memcpy(&head, *LibPartSymbolData(crate), sizeof head);
  // The converted symbol has a box that was widened to the records, so its upper edge is 8 and not
  // 1.5.
  EXPECT_DOUBLE_EQ(head.box[3], 8.0);
}

// Compares byte for byte, so a change in the code that writes the library fails here until the
// committed file is written again.
TEST_F(OldPartFormatsTest, TheCommittedOldLibraryIsAsWritten) {
  ASSERT_EQ(WriteTestOldLibrary(vol_, dir_), 0);
  // MX_WRITE_TEST_OLD names a folder to write the library to again.
  if (const char* out = std::getenv("MX_WRITE_TEST_OLD")) {
    int16_t vol = 0;
    int32_t outDir = 0;
    ASSERT_EQ(tb::HostPathToDirID(out, &vol, &outDir), tb::noErr) << out;
    ASSERT_EQ(WriteTestOldLibrary(vol, outDir), 0);
  }
  const std::string written = ReadHost(root_ + "/lib/Old Table.mpo");
  // Two files that cannot be read would both give an empty string and compare as equal; this stops
  // the test before that.
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written, ReadHost(TestOldLibraryPath() + "/Old Table.mpo"));
}

// The same comparison for the library with the old symbol data, which has its own variable and its
// own committed folder.
TEST_F(OldPartFormatsTest, TheCommittedOld2DLibraryIsAsWritten) {
  ASSERT_EQ(WriteTestOld2DLibrary(vol_, dir_), 0);
  // MX_WRITE_TEST_OLD2D names a folder to write the library to again.
  if (const char* out = std::getenv("MX_WRITE_TEST_OLD2D")) {
    int16_t vol = 0;
    int32_t outDir = 0;
    ASSERT_EQ(tb::HostPathToDirID(out, &vol, &outDir), tb::noErr) << out;
    ASSERT_EQ(WriteTestOld2DLibrary(vol, outDir), 0);
  }
  const std::string written = ReadHost(root_ + "/lib/Old Symbol.mpo");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written, ReadHost(TestOld2DLibraryPath() + "/Old Symbol.mpo"));
}

}  // namespace

}  // namespace old_part_formats_test
