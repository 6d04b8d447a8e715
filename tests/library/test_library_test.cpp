/*
 * Writes the test libraries into a scratch folder and checks that the files equal the committed
 * copies, that their sections and lists can be read, and that scanning finds them; it also checks
 * new symbol data and the refusal of damaged parameter lists. The fixture supplies the folder root
 * and volume, and sets up file references and part file handling before a test starts. Files are
 * written through a volume and directory ID but read back by host path, both naming the same
 * folder. An environment variable per library sends a second copy to a folder of the user's
 * choice.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_load.h"
#include "library/lib_part_file.h"
#include "library/par_lists.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/files.h"
#include "shell/appl_interface.h"
#include "support/alert_rig.h"
#include "support/test_library.h"

namespace test_library_test {

namespace {

// Binary mode keeps line ends as they are, which a byte comparison needs. A file that cannot be
// opened gives an empty string, so callers check for that first: two missing files would otherwise
// compare as equal.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TestLibrary : public LibFolderFixtureOn<> {
 protected:
  // The base class comes first because it provides the folders. A failed assertion in here makes
  // the test framework skip the test body, while TearDown still runs.
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    InstallLibPartFiles();
    // Part files get their Finder types from their extensions, as in the program.
    RegisterApplInterface();
  }
  // Undoes SetUp in reverse order, with the base class last.
  void TearDown() override {
    DisposeFileRefs();
    StopAlertRig();
    LibFolderFixtureOn<>::TearDown();
  }
};

// The committed test libraries are what the writers write, byte for byte. With the library's
// variable (MX_WRITE_TEST_LIBRARY, MX_WRITE_TEST_SHAPES, MX_WRITE_TEST_PARAMS, ...) set to a folder the
// files are written there too (to make the committed copy again).
TEST_F(TestLibrary, TheCommittedPartsAreWhatTheWritersWrite) {
  // One row per library. folder is the scratch folder's name below root_, path the folder of the
  // committed copy, and write takes a volume and a directory ID.
  struct Library {
    const char* folder;
    const char* variable;
    int16_t (*write)(int16_t, int32_t);
    const std::vector<TestLibPart>& parts;
    std::string path;
  };
  const Library libraries[] = {
      {"written", "MX_WRITE_TEST_LIBRARY", WriteTestLibrary, TestLibraryParts(), TestLibraryPath()},
      {"shapes", "MX_WRITE_TEST_SHAPES", WriteTestShapesLibrary, TestShapesParts(), TestShapesLibraryPath()},
      {"params", "MX_WRITE_TEST_PARAMS", WriteTestParamsLibrary, TestParamsParts(), TestParamsLibraryPath()},
      {"channels", "MX_WRITE_TEST_CHANNELS", WriteTestChannelLibrary, TestChannelParts(), TestChannelLibraryPath()},
      {"macros", "MX_WRITE_TEST_MACROS", WriteTestMacroLibrary, TestMacroParts(), TestMacroLibraryPath()},
      {"binary", "MX_WRITE_TEST_BINARY", WriteTestBinaryLibrary, TestBinaryParts(), TestBinaryLibraryPath()},
      {"pictures", "MX_WRITE_TEST_PICTURES", WriteTestPictureLibrary, TestPictureParts(), TestPictureLibraryPath()},
      {"painting", "MX_WRITE_TEST_PAINTING", WriteTestPainting2DLibrary, TestPainting2DParts(),
       TestPainting2DLibraryPath()},
      {"cutout", "MX_WRITE_TEST_CUTOUT", WriteTestCutoutLibrary, TestCutoutParts(), TestCutoutLibraryPath()},
      {"addonkind", "MX_WRITE_TEST_ADDON_KIND", WriteTestAddOnKindLibrary, TestAddOnKindParts(),
       TestAddOnKindLibraryPath()},
      {"samplechannel", "MX_WRITE_TEST_SAMPLE_CHANNEL", WriteTestSampleChannelLibrary, TestSampleChannelParts(),
       TestSampleChannelLibraryPath()},
  };
  for (const Library& lib : libraries) {
    // Part names alone may not tell which library failed, so the folder name is added to the
    // failure messages in this pass.
    SCOPED_TRACE(lib.folder);
    const int32_t dir = Folder(lib.folder);
    ASSERT_EQ(lib.write(vol_, dir), 0);
    // The extra copy is written before the comparison. If the variable names the committed folder
    // itself, the files compared below are the ones just written, so the run passes and the change
    // shows in version control instead.
    if (const char* out = std::getenv(lib.variable)) {
      int16_t vol = 0;
      int32_t outDir = 0;
      ASSERT_EQ(tb::HostPathToDirID(out, &vol, &outDir), tb::noErr) << out;
      ASSERT_EQ(lib.write(vol, outDir), 0);
    }
    for (const TestLibPart& part : lib.parts) {
      // The comparison goes by the part list, so a file the writer makes beside its parts needs a
      // check of its own, as the pictures and the master script get below.
      const std::string written = ReadFile(root_ + "/" + lib.folder + "/" + part.fileName);
      ASSERT_FALSE(written.empty()) << part.fileName;
      EXPECT_EQ(written, ReadFile(lib.path + "/" + part.fileName)) << part.fileName;
    }
  }
  // The picture beside the picture library's part.
  const std::string canvas = ReadFile(root_ + "/pictures/Test Canvas.bmp");
  ASSERT_FALSE(canvas.empty());
  EXPECT_EQ(canvas, ReadFile(TestPictureLibraryPath() + "/Test Canvas.bmp"));
  EXPECT_EQ(ReadFile(root_ + "/painting/Test Canvas.bmp"), ReadFile(TestPainting2DLibraryPath() + "/Test Canvas.bmp"));
  const std::string cutout = ReadFile(root_ + "/cutout/Test Cutout.tif");
  ASSERT_FALSE(cutout.empty());
  EXPECT_EQ(cutout, ReadFile(TestCutoutLibraryPath() + "/Test Cutout.tif"));
  // The macro library's master script.
  const std::string master = ReadFile(root_ + "/macros/MASTER_QZL.qzl");
  ASSERT_FALSE(master.empty());
  EXPECT_EQ(master, ReadFile(TestMacroLibraryPath() + "/MASTER_QZL.qzl"));
}

// The same for the polygon library (MX_WRITE_TEST_POLYS).
TEST_F(TestLibrary, TheCommittedPolysAreWhatTheWriterWrites) {
  // The directory ID is for the writer; the loop below reaches the same folder as root_ +
  // "/polys/".
  const int32_t dir = Folder("polys");
  ASSERT_EQ(WriteTestPolyLibrary(vol_, dir), 0);
  if (const char* out = std::getenv("MX_WRITE_TEST_POLYS")) {
    int16_t vol = 0;
    int32_t outDir = 0;
    ASSERT_EQ(tb::HostPathToDirID(out, &vol, &outDir), tb::noErr) << out;
    ASSERT_EQ(WriteTestPolyLibrary(vol, outDir), 0);
  }
  // A missing file ends the test, while a difference is noted and the remaining parts are still
  // compared.
  for (const TestLibPart& part : TestPolyParts()) {
    const std::string written = ReadFile(root_ + "/polys/" + part.fileName);
    ASSERT_FALSE(written.empty()) << part.fileName;
    EXPECT_EQ(written, ReadFile(TestPolyLibraryPath() + "/" + part.fileName)) << part.fileName;
  }
}

// The same for the projection library (MX_WRITE_TEST_PROJECTS).
TEST_F(TestLibrary, TheCommittedProjectionPartIsWhatTheWriterWrites) {
  const int32_t dir = Folder("projects");
  ASSERT_EQ(WriteTestProjectLibrary(vol_, dir), 0);
  if (const char* out = std::getenv("MX_WRITE_TEST_PROJECTS")) {
    int16_t vol = 0;
    int32_t outDir = 0;
    ASSERT_EQ(tb::HostPathToDirID(out, &vol, &outDir), tb::noErr) << out;
    ASSERT_EQ(WriteTestProjectLibrary(vol, outDir), 0);
  }
  for (const TestLibPart& part : TestProjectParts()) {
    const std::string written = ReadFile(root_ + "/projects/" + part.fileName);
    // Without this check, a part missing on both sides would pass the comparison.
    ASSERT_FALSE(written.empty()) << part.fileName;
    EXPECT_EQ(written, ReadFile(TestProjectLibraryPath() + "/" + part.fileName)) << part.fileName;
  }
}

// The same for the definitions library (MX_WRITE_TEST_DEFINES).
TEST_F(TestLibrary, TheCommittedDefinitionPartIsWhatTheWriterWrites) {
  const int32_t dir = Folder("defines");
  ASSERT_EQ(WriteTestDefineLibrary(vol_, dir), 0);
  if (const char* out = std::getenv("MX_WRITE_TEST_DEFINES")) {
    int16_t vol = 0;
    int32_t outDir = 0;
    ASSERT_EQ(tb::HostPathToDirID(out, &vol, &outDir), tb::noErr) << out;
    ASSERT_EQ(WriteTestDefineLibrary(vol, outDir), 0);
  }
  for (const TestLibPart& part : TestDefineParts()) {
    const std::string written = ReadFile(root_ + "/defines/" + part.fileName);
    ASSERT_FALSE(written.empty()) << part.fileName;
    EXPECT_EQ(written, ReadFile(TestDefineLibraryPath() + "/" + part.fileName)) << part.fileName;
  }
}

// The same for the cut libraries, the jamb door, the plain door, the plain stamp and the light library
// (MX_WRITE_TEST_CUTS, MX_WRITE_TEST_NOTCH, MX_WRITE_TEST_ARC_WALL, MX_WRITE_TEST_JAMB_DOOR,
// MX_WRITE_TEST_PLAIN_DOOR, MX_WRITE_TEST_PLAIN_STAMP, MX_WRITE_TEST_LIGHT) and the riser
// (MX_WRITE_TEST_RISER).
TEST_F(TestLibrary, TheCommittedCutPartsAreWhatTheWriterWrites) {
  struct CutLibrary {
    const char* folder;
    const char* env;
    int16_t (*write)(int16_t, int32_t);
    const std::vector<TestLibPart>& parts;
    std::string path;
  };
  // The type name is repeated in the entries because a range-for over a braced list has to deduce
  // one element type from them. The list lives until the loop ends, so the reference lib stays
  // valid.
  for (const CutLibrary& lib :
       {CutLibrary{"cuts", "MX_WRITE_TEST_CUTS", WriteTestCutLibrary, TestCutParts(), TestCutLibraryPath()},
        CutLibrary{"notch", "MX_WRITE_TEST_NOTCH", WriteTestNotchLibrary, TestNotchParts(), TestNotchLibraryPath()},
        CutLibrary{"arcwall", "MX_WRITE_TEST_ARC_WALL", WriteTestArcWallLibrary, TestArcWallParts(),
                   TestArcWallLibraryPath()},
        CutLibrary{"jambdoor", "MX_WRITE_TEST_JAMB_DOOR", WriteTestJambDoorLibrary, TestJambDoorParts(),
                   TestJambDoorLibraryPath()},
        CutLibrary{"plaindoor", "MX_WRITE_TEST_PLAIN_DOOR", WriteTestPlainDoorLibrary, TestPlainDoorParts(),
                   TestPlainDoorLibraryPath()},
        CutLibrary{"plainstamp", "MX_WRITE_TEST_PLAIN_STAMP", WriteTestPlainStampLibrary, TestPlainStampParts(),
                   TestPlainStampLibraryPath()},
        CutLibrary{"light", "MX_WRITE_TEST_LIGHT", WriteTestLightLibrary, TestLightParts(), TestLightLibraryPath()},
        CutLibrary{"riser", "MX_WRITE_TEST_RISER", WriteTestRiserLibrary, TestRiserParts(), TestRiserLibraryPath()}}) {
    const int32_t dir = Folder(lib.folder);
    ASSERT_EQ(lib.write(vol_, dir), 0);
    if (const char* out = std::getenv(lib.env)) {
      int16_t vol = 0;
      int32_t outDir = 0;
      ASSERT_EQ(tb::HostPathToDirID(out, &vol, &outDir), tb::noErr) << out;
      ASSERT_EQ(lib.write(vol, outDir), 0);
    }
    for (const TestLibPart& part : lib.parts) {
      const std::string written = ReadFile(root_ + "/" + lib.folder + "/" + part.fileName);
      ASSERT_FALSE(written.empty()) << part.fileName;
      EXPECT_EQ(written, ReadFile(lib.path + "/" + part.fileName)) << part.fileName;
    }
  }
}

// The binary-model part stores the model built anew as its one "3DBN" section (sub-index 1); being in
// the table above, its bytes also show that building and writing the model give the same every time.
TEST_F(TestLibrary, TheBinaryPartStoresItsModelAsOneSection) {
  const int32_t dir = Folder("binary");
  ASSERT_EQ(WriteTestBinaryLibrary(vol_, dir), 0);
  for (const TestLibPart& part : TestBinaryParts()) {
    // File calls take a Pascal string, a length byte followed by the characters: "Test Door.mpd"
    // becomes the byte 13 and then its 13 characters. The name must stay within 255 characters to
    // fit that byte.
    const std::string pn = std::string(1, static_cast<char>(std::strlen(part.fileName))) + part.fileName;
    int16_t ref = 0;
    ASSERT_EQ(tb::HOpenDF(vol_, dir, reinterpret_cast<const unsigned char*>(pn.c_str()), tb::fsRdPerm, &ref),
              tb::noErr);
    int16_t count = 0;
    int16_t ids[16] = {};
    EXPECT_EQ(GetLibPart3DBinIds(ref, &count, ids), 0);
    // These are expectations, not assertions, so a wrong count does not leave the test before the
    // file is closed.
    EXPECT_EQ(count, 1) << part.fileName;
    EXPECT_EQ(ids[0], 1) << part.fileName;
    tb::FSClose(ref);
  }
}

TEST_F(TestLibrary, EveryPartHasItsSectionsAndAValidParameterList) {
  const int32_t dir = Folder("lib");
  ASSERT_EQ(WriteTestLibrary(vol_, dir), 0);
  for (const TestLibPart& part : TestLibraryParts()) {
    const std::string pn = std::string(1, static_cast<char>(std::strlen(part.fileName))) + part.fileName;
    const auto* p = reinterpret_cast<const unsigned char*>(pn.c_str());
    int16_t ref = 0;
    ASSERT_EQ(tb::HOpenDF(vol_, dir, p, tb::fsRdPerm, &ref), tb::noErr);
    LibPartFileHeader h{};
    // Room for six entries although a part has four sections. The zeroed rest lets the check of
    // all[4] show that no fifth section follows.
    LibSectDirEntry all[6]{};
    ASSERT_EQ(ReadLibPartHeader(ref, &h, 6, all, true), 0) << part.fileName;
    EXPECT_EQ(TypeCodeToLibKind(h.kindCode), part.kind);
    // The title comes from the header and is independent of the file name.
    EXPECT_STREQ(h.name, part.title);
    EXPECT_EQ(all[0].tag, kSect2DDR);
    EXPECT_EQ(all[1].tag, kSect2DSC);
    EXPECT_EQ(all[2].tag, kSect3DSC);
    EXPECT_EQ(all[3].tag, kSectPARD);
    EXPECT_EQ(all[4].tag, 0u);
    tb::Handle pard = nullptr;
    ASSERT_EQ(ReadLibSectData(ref, kSectPARD, &pard, 0), 0);
    ASSERT_NE(pard, nullptr);
    // The list is checked as a whole before its header fields are used to find and count the
    // records.
    EXPECT_EQ(CheckParList(*pard, GetHdlSize(pard)), 0);
    ParListHeader ph{};
    std::memcpy(&ph, *pard, sizeof ph);
    EXPECT_EQ(ph.recordCount, 4);
    // Counts by stepping through the records by their lengths, which must agree with the number
    // stored in the header.
    EXPECT_EQ(CountParRecords(*pard + kParListHeaderSize, ph.recordLength), 4);
    // Kinds 1 and 2, the door and the window, carry the option bits 7; the table and the lamp,
    // kinds 3 and 4, carry none.
    EXPECT_EQ(ph.optBits, part.kind <= 2 ? 7 : 0);
    DisposeHdl(pard);
    tb::Handle sym = nullptr;
    ASSERT_EQ(ReadLibSectData(ref, kSect2DDR, &sym, 0), 0);
    Sym2DHeader sh{};
    std::memcpy(&sh, *sym, sizeof sh);
    EXPECT_EQ(sh.counts[0], 2);  // the origin and the far corner
    EXPECT_EQ(sh.counts[1], 2);
    // The end record is the last thing in the section, with no bytes behind it.
    EXPECT_EQ(sh.endOffset + kSym2DEndSize, GetHdlSize(sym));
    DisposeHdl(sym);
    tb::FSClose(ref);
  }
}

TEST_F(TestLibrary, ScanningListsThePartsByTheirHeaderTitles) {
  const int32_t dir = Folder("lib");
  ASSERT_EQ(WriteTestLibrary(vol_, dir), 0);
  // A part file renamed keeps its header's title.
  const std::string from = root_ + "/lib/Test Door.mpd", to = root_ + "/lib/renamed.mpd";
  ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0);
  tb::Handle list = ListOf({"lib"});
  EXPECT_EQ(LoadLibraries(list), 4);
  DisposeHdl(list);
  std::vector<std::string> parts;
  // Loaded parts are numbered from 1. The names are sorted afterwards because the order of loading
  // is not part of what is tested.
  for (int32_t i = 1; i <= CountLoadedLibParts(); ++i) parts.push_back(Part(i));
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ(parts, (std::vector<std::string>{"Test Door/1", "Test Lamp/4", "Test Table/3", "Test Window/2"}));
}

TEST_F(TestLibrary, NewSymbolDataHoldTheOriginAndAnEndRecord) {
  tb::Handle h = NewHdl(0);
  ASSERT_EQ(NewSym2DData(h, true), 0);
  EXPECT_EQ(GetHdlSize(h), 120);
  Sym2DHeader sh{};
  std::memcpy(&sh, *h, sizeof sh);
  EXPECT_EQ(sh.endOffset, 112);
  EXPECT_EQ(sh.counts[0], 1);
  // The second call replaces the content of the same handle and shrinks it to the bare header,
  // without an end record.
  ASSERT_EQ(NewSym2DData(h, false), 0);
  EXPECT_EQ(GetHdlSize(h), 88);
  DisposeHdl(h);
  EXPECT_EQ(NewSym2DData(nullptr, true), -1003);
}

// Parameter lists from files: each damage makes the list unusable.
TEST_F(TestLibrary, DamagedParameterListsAreRefused) {
  tb::Handle good = NewParList(1, 0.9, 2.1);
  ASSERT_EQ(AddParToList(good, "width", kParTypeLength, 1.0, nullptr, "Width"), 0);
  ASSERT_EQ(AddParToList(good, "label", kParTypeText, 0.0, "Front", "Label"), 0);
  // A copy of the sound list, from which each case below starts afresh, so that one damage never
  // adds to another.
  const std::string bytes(*good, GetHdlSize(good));
  DisposeHdl(good);
  // The undamaged bytes must pass; otherwise the refusals below would prove nothing about the
  // damage.
  ASSERT_EQ(CheckParList(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
  struct Case {
    const char* what;
    int32_t at;      // byte offset changed (-1: the size is cut)
    int32_t value;   // the int32 written there, or the new size
  };
  // The width record starts at 96 + 48 = 144 and takes 24 bytes, so the label record starts at
  // 168.
  const int32_t third = 96 + 48 + 24;  // the label record
  // Record lengths must be at least 24, divisible by 8 and within the record area: 16 fails the
  // first rule, 28 the second and 4096 the third. Cutting the label record from 32 to 24 bytes
  // leaves a valid length, but its text then loses its closing zero.
  const Case kCases[] = {
      {"shorter than the header", -1, 95},
      {"record area past the end", 36, 10000},
      {"negative count", 34, -1},
      {"record shorter than 24", 96 + 48, 16},
      {"record length not of 8", 96 + 48, 28},
      {"record past its area", 96 + 48, 4096},
      {"text cut by the record's length", third, 24},
      {"description block past the end", 40, 4096},
      {"description offset before the records", 44, 8},
      {"count unlike the records", 34, 3},
  };
  for (const Case& c : kCases) {
    std::string b = bytes;
    if (c.at < 0) {
      b.resize(static_cast<size_t>(c.value));
    } else if (c.at == 34) {
      // The count at offset 34 has two bytes. Writing four would also overwrite the length of the
      // record area at offset 36, and the case would no longer test the count alone.
      const auto v = static_cast<int16_t>(c.value);
      std::memcpy(b.data() + c.at, &v, 2);
    } else {
      std::memcpy(b.data() + c.at, &c.value, 4);
    }
    EXPECT_EQ(CheckParList(b.data(), static_cast<int32_t>(b.size())), -1) << c.what;
  }
  // A text record whose text runs to the record's end without a zero.
  std::string b = bytes;
  // The label record has 32 bytes. The first 16 and the 6 of "label" with its zero are kept, and
  // the remaining 10, at 22 to 31, become x, so a search for the text's end would run on past the
  // record.
  std::memset(b.data() + third + 16 + 6, 'x', 32 - 16 - 6);
  EXPECT_EQ(CheckParList(b.data(), static_cast<int32_t>(b.size())), -1);
}

}  // namespace

}  // namespace test_library_test
