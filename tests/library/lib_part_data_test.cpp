/*
 * Checks what a library part yields once its file is read: symbol data, parameter list and 2D
 * script, the defaults that stand in for an unusable file, and the drawing, previews, tool
 * defaults and rescans that build on them. Tests that read a part put its file into the fixture's
 * folder, scan the folder with LoadFolder, look the index up by title and call LoadLibPartData
 * before they look at the blocks. Some change or remove the file between scan and load, so that
 * the part is listed but cannot be read. The list of parts, shown alerts and defaults are state of
 * the whole program, which SetUp prepares and TearDown clears. An index holds for one scan and has
 * to be looked up again after the next.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "base/temp_names.h"
#include "library/eval_cache.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_load.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/lib_settings_dlgs.h"
#include "library/lib_part_names.h"
#include "library/lib_part_swap.h"
#include "library/lib_symbols.h"
#include "library/lib_tool_defaults.h"
#include "library/library_startup.h"
#include "library/out2d_collector.h"
#include "library/par_lists.h"
#include "library/sym2d_data.h"
#include "plandraw/symbol_data.h"
#include "platform/toolbox/pictures.h"
#include "render/picture_files.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "scripthost/part_receivers.h"
#include "settings/lib_default_recs.h"
#include "shell/appl_interface.h"
#include "support/alert_rig.h"
#include "support/other_order_part.h"
#include "support/test_old_library.h"
#include "support/test_library.h"

namespace lib_part_data_test {

namespace {

std::string PName(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
// The pointer lives as long as the string. P(PName(...)) inside a single call works because the
// temporary lasts to the end of the full expression; for longer use the string needs a name.
const unsigned char* P(const std::string& p) { return reinterpret_cast<const unsigned char*>(p.c_str()); }

// A file that cannot be opened gives an empty string, the same as an empty file, so tests that
// depend on the content compare it or check that it is not empty.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next call opens it.
void WriteHost(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

tb::Handle HandleOf(const std::string& s) {
  tb::Handle h = NewHdl(static_cast<int32_t>(s.size()));
  // An empty string gives a handle of size 0, which is valid, and the copy is left out because
  // there is nothing to write to.
  if (!s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}

// The records of symbol data in the drawing's layout, by kind.
std::vector<uint8_t> SymbolKinds(tb::Handle symbol) {
  // Kinds are kept in the order of the walk and repeated as often as they occur, so one comparison
  // checks the number of records and their drawing order.
  std::vector<uint8_t> kinds;
  int32_t cursor = SymbolWalkStart(), offset = 0;
  SymbolRecHead head{};
  while (NextSymbolRec(symbol, &cursor, &offset, &head)) kinds.push_back(head.kind);
  return kinds;
}

// A part's sections as they are written; an empty text leaves the section out.
struct Sections {
  // The two switches only decide whether the section is there. Its content is fixed in WritePart:
  // a symbol with one line, and a list with A, B and one parameter "own".
  bool symbol = true;
  bool params = true;
  std::string script2D = "LINE2 0, 0, A, 0\n";
  std::string preview;  // the "GIFF" section's bytes; empty: none
};

class LibPartDataTest : public LibFolderFixtureOn<> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    InitLibDefaultRecs();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    InstallLibPartFiles();
    RegisterApplInterface();
    InstallOut2DReceivers();  // as the program's start-up does
    ASSERT_EQ(InitLibPartDefaults(), 0);
    dir_ = Folder("lib");
  }
  void TearDown() override {
    // The test of the largest block ends with a memory ceiling still set, and a test that stops
    // early would leave one too. It is lifted first so that the clean-up and later tests are not
    // bound by it.
    tb::SetMemoryCeiling(0);
    // Parts can hold the shared default blocks, so the parts go before the defaults do.
    ResetLoadedLib();
    DisposeLibPartDefaults();
    DisposeLibDefaultRecs();
    DisposeFileRefs();
    StopAlertRig();
    SetPartReceivers(nullptr);
    LibFolderFixtureOn<>::TearDown();
  }

  // Writes the test library into the folder and loads it; the number of parts.
  int32_t LoadTestLibrary() {
    EXPECT_EQ(WriteTestLibrary(vol_, dir_), 0);
    return LoadFolder();
  }
  // Scans the whole folder and returns how many parts it lists, not how many are new: one file
  // written beside the four of the test library gives 5.
  int32_t LoadFolder() {
    tb::Handle list = ListOf({"lib"});
    const int32_t n = LoadLibraries(list);
    DisposeHdl(list);
    return n;
  }
  // Kind 0 matches a part of any kind. Indexes start at 1.
  static int32_t IndexOf(const char* title) { return FindLibPartByName(title, 0, true); }

  // A part file of the kind with the sections asked for, in the folder.
  void WritePart(const std::string& fileName, const char* title, int16_t kind, const Sections& s) {
    const std::string pn = PName(fileName);
    // An older file of the name is removed first, so that a test can write the same name again
    // with other sections or another kind. The result is not checked, since often there is no such
    // file.
    tb::HDelete(vol_, dir_, P(pn));
    ASSERT_EQ(tb::HCreate(vol_, dir_, P(pn), tb::FourCC("MVDX"), LibKindToTypeCode(kind)), tb::noErr);
    int16_t ref = 0;
    ASSERT_EQ(tb::HOpenDF(vol_, dir_, P(pn), tb::fsRdWrPerm, &ref), tb::noErr);
    LibPartFileHeader header{};
    tb::Handle directory = nullptr;
    ASSERT_EQ(InitLibPartHeader(&header, &directory, title, kind, 0), 0);
    // Room for the header and an empty directory is set aside, and the sections go after it. Each
    // added section is entered in the header and directory in memory, and WriteLibPartDir puts
    // them into the room at the end. Sections that began earlier would be overwritten then.
    const int32_t first = kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize;
    ASSERT_EQ(tb::SetEOF(ref, first), tb::noErr);
    ASSERT_EQ(tb::SetFPos(ref, tb::fsFromStart, first), tb::noErr);
    tb::Handle sym = NewHdl(0);
    ASSERT_EQ(NewSym2DData(sym, true), 0);
    ASSERT_EQ(AddSym2DLine(sym, 0, 0, 1, 0, 1, 1), 0);
    // A is 1.0 and B is 0.5. The test of the door tool's default expects these two numbers back as
    // the opening's width and height.
    tb::Handle pard = NewParList(kind, 1.0, 0.5);
    ASSERT_EQ(AddParToList(pard, "own", kParTypeLength, 0.25, nullptr, "Own"), 0);
    tb::Handle script = HandleOf(s.script2D);
    if (s.symbol) {
      ASSERT_EQ(AddLibSectFromBytes(ref, kSect2DDR, 0, *sym, GetHdlSize(sym), &header, directory), 0);
    }
    if (!s.script2D.empty()) {
      ASSERT_EQ(AddLibSectFromBytes(ref, kSect2DSC, 0, *script, GetHdlSize(script), &header, directory), 0);
    }
    if (s.params) {
      ASSERT_EQ(AddLibSectFromBytes(ref, kSectPARD, 0, *pard, GetHdlSize(pard), &header, directory), 0);
    }
    if (!s.preview.empty()) {
      ASSERT_EQ(AddLibSectFromBytes(ref, kSectGIFF, 0, s.preview.data(), static_cast<int32_t>(s.preview.size()),
                                    &header, directory),
                0);
    }
    ASSERT_EQ(WriteLibPartDir(ref, &header, directory), 0);
    // The blocks are disposed whether or not their section was written, because all of them are
    // built in either case.
    for (tb::Handle h : {sym, pard, script, directory}) DisposeHdl(h);
    ASSERT_EQ(tb::FSClose(ref), tb::noErr);
  }
  std::string HostPath(const std::string& fileName) const { return root_ + "/lib/" + fileName; }

  int32_t dir_ = 0;
};

TEST_F(LibPartDataTest, EveryPartOfTheTestLibraryLoadsItsThreeBlocks) {
  ASSERT_EQ(LoadTestLibrary(), 4);
  for (const TestLibPart& part : TestLibraryParts()) {
    const int32_t i = IndexOf(part.title);
    ASSERT_GT(i, 0) << part.title;
    ASSERT_EQ(LoadLibPartData(i), 0) << part.title;
    const uint16_t flags = GetLibPartFlags(i);
    EXPECT_EQ(flags & kLibPartMissing, 0) << part.title;
    EXPECT_NE(flags & kLibPartHasScript2D, 0) << part.title;
    tb::Handle sym = LibPartSymbolData(i);
    ASSERT_NE(sym, nullptr);
    Sym2DHeader head{};
    ASSERT_GE(GetHdlSize(sym), kSym2DHeaderSize);
    std::memcpy(&head, *sym, sizeof head);
    EXPECT_EQ(head.counts[0], 2) << "hotspots";
    EXPECT_EQ(head.counts[1], 2) << "lines";
    tb::Handle pard = LibPartParameters(i);
    ASSERT_NE(pard, nullptr);
    EXPECT_EQ(CheckParList(*pard, GetHdlSize(pard)), 0);
    tb::Handle script = LibPartScript2D(i);
    ASSERT_NE(script, nullptr);
    // The parts draw with different commands, so the search is for the piece their scripts share:
    // the end of a 2D command's name and the origin as its first point.
    EXPECT_NE(std::string(*script, static_cast<size_t>(GetHdlSize(script))).find("2 0, 0"), std::string::npos);
  }
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(LibPartDataTest, IndexRangeTheLastPartLoadsOneAboveIsRefused) {
  const int32_t n = LoadTestLibrary();
  // The number of parts is itself a valid index because indexes start at 1. One above it is
  // refused with -43, the Toolbox's code for a file not found.
  EXPECT_EQ(LoadLibPartData(n), 0);
  EXPECT_EQ(LoadLibPartData(n + 1), -43);
  EXPECT_EQ(LoadLibPartData(-1), -43);
}

TEST_F(LibPartDataTest, ACalledObjectGivesItsStoredBoxAndItsFileName) {
  ASSERT_EQ(LoadTestLibrary(), 4);
  // None of the stored values is 9, so a call that left the box alone would fail the checks below.
  Box box{9, 9, 9, 9};
  char fileName[64] = "unchanged";
  ASSERT_EQ(GetObjPartBoxAndFile("test table", &box, fileName, sizeof fileName), 0) << "titles without case";
  EXPECT_DOUBLE_EQ(box.xMin, 0.0);
  EXPECT_DOUBLE_EQ(box.yMin, 0.0);
  EXPECT_DOUBLE_EQ(box.xMax, 1.0);
  EXPECT_DOUBLE_EQ(box.yMax, 0.6);
  EXPECT_STREQ(fileName, "Test Table.mpo");
  // Room for five bytes takes four characters and the closing zero, so "Test Table.mpo" comes back
  // as "Test".
  char shortRoom[5] = "";
  ASSERT_EQ(GetObjPartBoxAndFile("Test Table", &box, shortRoom, sizeof shortRoom), 0);
  EXPECT_STREQ(shortRoom, "Test") << "cut to the room given";

  // A part whose file went after the scan is drawn by its kind's default: it has no box of its own.
  WritePart("Gone.mpo", "Gone", kLibKindObject, Sections{});
  ASSERT_EQ(LoadFolder(), 5);
  // Removed after the scan, so the title is still found in the list and the call fails at the load
  // and not at the search.
  ASSERT_EQ(std::remove(HostPath("Gone.mpo").c_str()), 0);
  ResetAllLibPartData();  // as the plan's rebuild drops what the parts had read
  struct Case {
    const char* what;
    const char* name;
    Box* box;
    char* file;
  };
  const Case cases[] = {
      {"no name", nullptr, &box, fileName},
      {"an empty name", "", &box, fileName},
      {"no box", "Test Table", nullptr, fileName},
      {"no file name", "Test Table", &box, nullptr},
      {"an unknown title", "Test Chair", &box, fileName},
      {"a door, not an object", "Test Door", &box, fileName},
      {"a part that does not load", "Gone", &box, fileName},
  };
  for (const Case& c : cases) {
    // Set again for each case, so that the check below proves the refused call wrote nothing into
    // the caller's buffer.
    std::strcpy(fileName, "unchanged");
    EXPECT_EQ(GetObjPartBoxAndFile(c.name, c.box, c.file, sizeof fileName), -1111) << c.what;
    EXPECT_STREQ(fileName, "unchanged") << c.what;
  }
}

TEST_F(LibPartDataTest, SectionsLeftOutOrBlankGiveTheirDefaults) {
  Sections comments;
  // A comment, an empty line, an indented comment and a tab hold no command. Such a script counts
  // as none: the script flag stays off and the stored symbol is drawn in its place.
  comments.script2D = "! only a comment\r\n\n   ! and another\n\t\n";
  WritePart("Comments.mpo", "Comments", kLibKindObject, comments);
  Sections noSymbol;
  noSymbol.symbol = false;
  WritePart("NoSymbol.mpo", "NoSymbol", kLibKindObject, noSymbol);
  Sections noParams;
  noParams.params = false;
  WritePart("NoParams.mpd", "NoParams", kLibKindDoor, noParams);
  ASSERT_EQ(LoadFolder(), 3);

  const int32_t c = IndexOf("Comments");
  ASSERT_EQ(LoadLibPartData(c), 0);
  EXPECT_EQ(GetLibPartFlags(c) & (kLibPartHasScript2D | kLibPartMissing), 0) << "drawn from its stored symbol";
  EXPECT_EQ(LibPartScript2D(c), nullptr);

  const int32_t s = IndexOf("NoSymbol");
  ASSERT_EQ(LoadLibPartData(s), 0);
  tb::Handle sym = LibPartSymbolData(s);
  ASSERT_NE(sym, nullptr);
  // The size is that of the header and one hotspot of 24 bytes, the record that NewSym2DData also
  // puts in front of the first line.
  EXPECT_EQ(GetHdlSize(sym), 120) << "the origin alone";
  tb::Handle drawn = CopyLibPartSymbol(s);
  EXPECT_EQ(SymbolKinds(drawn), std::vector<uint8_t>{kSym2DHot});
  DisposeHdl(drawn);

  const int32_t p = IndexOf("NoParams");
  ASSERT_EQ(LoadLibPartData(p), 0);
  tb::Handle pard = LibPartParameters(p);
  ASSERT_NE(pard, nullptr);
  ParListHeader header{};
  std::memcpy(&header, *pard, sizeof header);
  EXPECT_EQ(header.recordCount, 2) << "A and B";
  EXPECT_EQ(header.optBits, 7) << "a door's list";
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(LibPartDataTest, FilesThatCannotBeUsedStandMissingWithTheirKindsDefaults) {
  WritePart("Newer.mpd", "Newer", kLibKindDoor, Sections{});
  WritePart("Mac.mpw", "Mac", kLibKindWindow, Sections{});
  WritePart("Gone.mpo", "Gone", kLibKindObject, Sections{});
  WritePart("Props.wps", "Props", 8, Sections{});
  // All four are listed while their files are still good. The changes that follow leave the titles
  // and indexes known, so the failure comes from the load.
  ASSERT_EQ(LoadFolder(), 4);
  // A newer version in the header.
  std::string bytes = ReadHost(HostPath("Newer.mpd"));
  // The version is the 16-bit number at bytes 2 and 3 of the header.
  int16_t version = 15;
  std::memcpy(&bytes[2], &version, 2);
  WriteHost(HostPath("Newer.mpd"), bytes);
  // The Macintosh byte order: the header's numbers swapped (the reader refuses it before the
  // directory matters).
  bytes = ReadHost(HostPath("Mac.mpw"));
  LibPartFileHeader h{};
  std::memcpy(&h, bytes.data(), sizeof h);
  // Only the header is turned here, with the directory and sections left in the own order. The
  // byte-order word is written after the swap so that it holds exactly the marking value.
  SwapLibPartHeader(&h);
  h.byteOrder = kLibMacOrder;
  std::memcpy(&bytes[0], &h, sizeof h);
  WriteHost(HostPath("Mac.mpw"), bytes);
  std::remove(HostPath("Gone.mpo").c_str());
  std::remove(HostPath("Props.wps").c_str());

  struct Case {
    const char* title;
    uint16_t flags;
    bool shared;
  };
  // LoadLibPartData gives 0 for each of these, so callers have to look at the flags to learn that
  // a part is missing. Kind 8 has no shared defaults, and its part is left without symbol data.
  const Case cases[] = {
      {"Newer", kLibPartMissing, true},
      {"Mac", kLibPartMissing | kLibPartForeignOrder, true},
      {"Gone", kLibPartMissing, true},
      {"Props", kLibPartMissing, false},
  };
  for (const Case& c : cases) {
    const int32_t i = IndexOf(c.title);
    ASSERT_EQ(LoadLibPartData(i), 0) << c.title;
    EXPECT_EQ(GetLibPartFlags(i) & (kLibPartMissing | kLibPartForeignOrder | kLibPartHasScript2D), c.flags)
        << c.title;
    const LibPartData* data = GetLibPartDataSlot(i);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(IsLibPartDefault(data->symbol), c.shared) << c.title;
    EXPECT_EQ(IsLibPartDefault(data->params), c.shared) << c.title;
    // Shared defaults count as loaded; a kind without them tries its file again.
    EXPECT_EQ(LibPartSymbolData(i) != nullptr, c.shared) << c.title;
  }
  EXPECT_TRUE(ShownAlerts().empty()) << "missing parts show no alert";
  // The shared defaults survive the list being cleared.
  ClearLoadedLibParts();
  WritePart("Again.mpd", "Again", kLibKindDoor, Sections{});
  LoadFolder();
  const int32_t again = IndexOf("Again");
  ASSERT_EQ(LoadLibPartData(again), 0);
  EXPECT_EQ(GetLibPartFlags(again) & kLibPartMissing, 0);
  // "Newer.mpd" still lies in the folder with its version 15, so the second scan lists it again
  // and its load falls back on the defaults once more.
  ASSERT_EQ(LoadLibPartData(IndexOf("Newer")), 0);
  EXPECT_TRUE(IsLibPartDefault(GetLibPartDataSlot(IndexOf("Newer"))->symbol)) << "the defaults outlive the clearing";
}

TEST_F(LibPartDataTest, AFileTooShortForItsHeaderIsRefusedOnceWithAnAlert) {
  WritePart("Short.mpo", "Short", kLibKindObject, Sections{});
  ASSERT_EQ(LoadFolder(), 1);
  // One byte less than the 64-byte header, the longest file that is still too short.
  WriteHost(HostPath("Short.mpo"), std::string(63, 'W'));
  const int32_t i = IndexOf("Short");
  ASSERT_EQ(LoadLibPartData(i), 0);
  EXPECT_NE(GetLibPartFlags(i) & kLibPartMissing, 0);
  EXPECT_TRUE(IsLibPartDefault(GetLibPartDataSlot(i)->symbol));
  // The second load finds the part already marked with its defaults in place. It therefore neither
  // opens the file nor shows the alert again, which the count of one below confirms.
  ASSERT_EQ(LoadLibPartData(i), 0);
  ASSERT_EQ(ShownAlerts().size(), 1u) << "not again at the next load";
  EXPECT_NE(LastAlertText().find("Short.mpo"), std::string::npos) << LastAlertText();
  EXPECT_NE(LastAlertText().find("damaged"), std::string::npos) << LastAlertText();
}

TEST_F(LibPartDataTest, ADamagedParameterListIsRefusedOnceWithAnAlert) {
  WritePart("Bad.mpo", "Bad", kLibKindObject, Sections{});
  ASSERT_EQ(LoadFolder(), 1);
  // The first record's length (at the start of the records, past the PARD head) made odd.
  std::string bytes = ReadHost(HostPath("Bad.mpo"));
  LibPartFileHeader h{};
  std::memcpy(&h, bytes.data(), sizeof h);
  // Stays -1 if the directory has no parameter section, so the assertion below stops the test
  // before a wrong place in the file is overwritten.
  int32_t pardAt = -1;
  for (int32_t k = 0; k < h.dirSize / kLibDirEntrySize; ++k) {
    LibSectDirEntry e{};
    std::memcpy(&e, bytes.data() + h.dirOffset + k * kLibDirEntrySize, sizeof e);
    // The entry's offset points at the section head, and the parameter list itself starts after
    // that head.
    if (e.tag == kSectPARD) pardAt = e.offset + kLibSectHeadSize;
  }
  ASSERT_GT(pardAt, 0);
  const int32_t odd = 13;
  std::memcpy(&bytes[static_cast<size_t>(pardAt + kParListHeaderSize)], &odd, 4);
  WriteHost(HostPath("Bad.mpo"), bytes);
  const int32_t i = IndexOf("Bad");
  ASSERT_EQ(LoadLibPartData(i), 0);
  EXPECT_NE(GetLibPartFlags(i) & kLibPartMissing, 0);
  ASSERT_EQ(LoadLibPartData(i), 0);
  EXPECT_EQ(ShownAlerts().size(), 1u) << "not again at the next load";
  EXPECT_NE(LastAlertText().find("could not be read.\rBad.mpo"), std::string::npos) << LastAlertText();
}

TEST_F(LibPartDataTest, AtQuitEveryPartLetsGoOfItsDataAndTheSharedDefaultsGo) {
  LoadTestLibrary();
  const int32_t door = IndexOf("Test Door");
  // A part the library lacks shares its kind's default data.
  const int32_t missing = FindOrAddLibPart("Gone Table", kLibKindObject, false);
  ASSERT_EQ(LoadLibPartData(door), 0);
  ASSERT_EQ(LoadLibPartData(missing), 0);
  tb::Handle shared = GetLibPartDataSlot(missing)->symbol;
  ASSERT_TRUE(IsLibPartDefault(shared));
  DisposeAllLibPartData();
  for (const int32_t part : {door, missing}) {
    const LibPartData* data = GetLibPartDataSlot(part);
    EXPECT_EQ(data->symbol, nullptr) << part;
    EXPECT_EQ(data->params, nullptr) << part;
    EXPECT_EQ(data->script, nullptr) << part;
  }
  // The handle is compared by its value and not followed, as its block is gone by now. The answer
  // is false because the defaults no longer include it.
  EXPECT_FALSE(IsLibPartDefault(shared));
  // The parts themselves stay listed.
  EXPECT_EQ(IndexOf("Test Door"), door);
}

TEST_F(LibPartDataTest, APurgedBlockMakesTheNextLoadReadAllThree) {
  LoadTestLibrary();
  const int32_t i = IndexOf("Test Door");
  ASSERT_EQ(LoadLibPartData(i), 0);
  // Frees the block but leaves the handle with an empty pointer, as the memory manager does when
  // it purges. The accessor then gives null, and the load must not trust the two blocks that are
  // still there.
  tb::EmptyHandle(LibPartParameters(i));
  EXPECT_EQ(LibPartParameters(i), nullptr);
  ASSERT_EQ(LoadLibPartData(i), 0);
  EXPECT_NE(LibPartParameters(i), nullptr);
  EXPECT_NE(LibPartSymbolData(i), nullptr);
  EXPECT_NE(LibPartScript2D(i), nullptr);
  EXPECT_NE(GetLibPartFlags(i) & kLibPartHasScript2D, 0);
}

// A library loaded again keeps in memory the data of the part files that did not change and reads
// again only the one that did: by its length, or by its date when the length stayed.
TEST_F(LibPartDataTest, ARescanReadsAgainOnlyThePartFileThatChanged) {
  struct Case {
    const char* what;
    std::string newScript;
    bool laterDate;
  };
  // The first script is twice the usual length, so the file's length tells the change. The second
  // has the same 17 characters as the default script with B for A, so only the date can tell it.
  const Case cases[] = {
      {"a longer file", "LINE2 0, 0, A, 0\nLINE2 0, 0, 0, B\n", false},
      {"a later date, the same length", "LINE2 0, 0, B, 0\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePart("Kept.mpo", "Kept", kLibKindObject, Sections{});
    WritePart("Changed.mpo", "Changed", kLibKindObject, Sections{});
    WritePart("Unread.mpo", "Unread", kLibKindObject, Sections{});
    ASSERT_EQ(LoadFolder(), 3);
    ASSERT_EQ(LoadLibPartData(IndexOf("Kept")), 0);
    ASSERT_EQ(LoadLibPartData(IndexOf("Changed")), 0);
    // The handles are kept to compare identity: equal handles after the rescan mean the blocks
    // were carried over, where equal content could also come from a second read.
    const tb::Handle keptSymbol = LibPartSymbolData(IndexOf("Kept"));
    const tb::Handle keptParams = LibPartParameters(IndexOf("Kept"));
    const tb::Handle keptScript = LibPartScript2D(IndexOf("Kept"));
    ASSERT_NE(keptScript, nullptr);

    Sections changed;
    changed.script2D = c.newScript;
    WritePart("Changed.mpo", "Changed", kLibKindObject, changed);
    if (c.laterDate) {
      const std::string path = HostPath("Changed.mpo");
      // Ninety seconds is well above the resolution of file dates, so the two dates differ even
      // where a file system rounds them to whole seconds.
      std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(90));
    }
    ASSERT_EQ(LoadFolder(), 3);

    // The unchanged part's blocks are the very ones read before, there without a read.
    const int32_t kept = IndexOf("Kept");
    // Asked before any load after the rescan, so the blocks must have come through the rescan
    // itself.
    EXPECT_EQ(LibPartSymbolData(kept), keptSymbol);
    EXPECT_EQ(LibPartParameters(kept), keptParams);
    EXPECT_EQ(LibPartScript2D(kept), keptScript);
    EXPECT_NE(GetLibPartFlags(kept) & kLibPartHasScript2D, 0);
    ASSERT_EQ(LoadLibPartData(kept), 0);
    EXPECT_EQ(LibPartSymbolData(kept), keptSymbol) << "loading it again reads nothing";
    EXPECT_EQ(LibPartScript2D(kept), keptScript);

    // The changed part has no data until its next use, which reads its new file.
    const int32_t ch = IndexOf("Changed");
    EXPECT_EQ(LibPartSymbolData(ch), nullptr);
    EXPECT_EQ(LibPartScript2D(ch), nullptr);
    ASSERT_EQ(LoadLibPartData(ch), 0);
    tb::Handle script = LibPartScript2D(ch);
    ASSERT_NE(script, nullptr);
    // Lines are kept ending in a return.
    std::string text(*script, static_cast<size_t>(GetHdlSize(script)));
    std::replace(text.begin(), text.end(), '\r', '\n');
    EXPECT_EQ(text, c.newScript);
    // A part never read has nothing kept either.
    EXPECT_EQ(LibPartSymbolData(IndexOf("Unread")), nullptr);
    EXPECT_TRUE(ShownAlerts().empty());
  }
}

// A part file that is gone or replaced by one of another kind at a rescan leaves no kept data behind:
// a file of the same name entered later is read from the disk.
TEST_F(LibPartDataTest, DataKeptForARescanGoWithAFileThatIsGoneOrOfAnotherKind) {
  WritePart("Kind.mpo", "Kind", kLibKindObject, Sections{});
  WritePart("Gone.mpo", "Gone", kLibKindObject, Sections{});
  ASSERT_EQ(LoadFolder(), 2);
  ASSERT_EQ(LoadLibPartData(IndexOf("Kind")), 0);
  ASSERT_EQ(LoadLibPartData(IndexOf("Gone")), 0);
  ASSERT_EQ(std::remove(HostPath("Gone.mpo").c_str()), 0);
  // The same file name, now a door.
  WritePart("Kind.mpo", "Kind", kLibKindDoor, Sections{});
  // This scan is the one that has to let go of both sets of data: "Gone" is no longer in the
  // folder, and "Kind" now belongs to a door.
  ASSERT_EQ(LoadFolder(), 1);
  const int32_t door = FindLibPartByName("Kind", kLibKindDoor, false);
  ASSERT_GT(door, 0);
  EXPECT_EQ(LibPartSymbolData(door), nullptr) << "an object's data are no door's";
  ASSERT_EQ(LoadLibPartData(door), 0);
  tb::Handle pard = LibPartParameters(door);
  ASSERT_NE(pard, nullptr);
  ParListHeader header{};
  std::memcpy(&header, *pard, sizeof header);
  EXPECT_EQ(header.optBits, 7) << "a door's list";
  // The gone part's file written again is read anew.
  WritePart("Gone.mpo", "Gone", kLibKindObject, Sections{});
  ASSERT_EQ(LoadFolder(), 2);
  // The new file has the same sections as the removed one and so the same length. That there is
  // still no data shows that the scan in between dropped it for good.
  EXPECT_EQ(LibPartSymbolData(IndexOf("Gone")), nullptr);
}

TEST_F(LibPartDataTest, TheStoredSymbolIsDrawnRecordByRecord) {
  LoadTestLibrary();
  const int32_t i = IndexOf("Test Door");
  ASSERT_EQ(LoadLibPartData(i), 0);
  tb::Handle symbol = CopyLibPartSymbol(i);
  ASSERT_NE(symbol, nullptr);
  // The records come in the order they were stored, with a hotspot at each end, and are not
  // grouped by kind.
  EXPECT_EQ(SymbolKinds(symbol),
            (std::vector<uint8_t>{kSym2DHot, kSym2DLine, kSym2DLine, kSym2DHot}));
  SymbolHeader header{};
  ASSERT_TRUE(GetSymbolHeader(symbol, &header));
  EXPECT_DOUBLE_EQ(header.box.xMax, 0.9);
  EXPECT_DOUBLE_EQ(header.box.yMax, 2.1);
  DisposeHdl(symbol);
}

TEST_F(LibPartDataTest, StoredSymbolDataWithBadRecordsStopAtTheFirstOne) {
  tb::Handle sym = NewHdl(0);
  ASSERT_EQ(NewSym2DData(sym, true), 0);
  ASSERT_EQ(AddSym2DLine(sym, 0, 0, 1, 1, 1, 1), 0);
  // The line record follows the header and the 24-byte hotspot. Its first four bytes are its
  // length, which is the field each case overwrites.
  const int32_t lineAt = kSym2DHeaderSize + 24;
  struct Case {
    const char* what;
    int32_t length;
    size_t records;
  };
  // The true length is 48 and gives both records. With a length beyond the data, too small for a
  // record head or negative, the walk keeps the hotspot and ends there; a negative step would
  // otherwise lead it backwards.
  const Case cases[] = {
      {"as written", 48, 2}, {"past the end", 4096, 1}, {"below a record head", 4, 1}, {"negative", -48, 1}};
  for (const Case& c : cases) {
    tb::Handle copy = sym;
    // HandToHand puts a new handle into the variable it is given, so copy becomes a block of its
    // own and sym stays intact for the next case.
    ASSERT_EQ(tb::HandToHand(&copy), tb::noErr);
    std::memcpy(*copy + lineAt, &c.length, 4);
    tb::Handle drawn = CopySym2DData(copy);
    ASSERT_NE(drawn, nullptr) << c.what;
    EXPECT_EQ(SymbolKinds(drawn).size(), c.records) << c.what;
    DisposeHdl(drawn);
    DisposeHdl(copy);
  }
  // A header length past the data: nothing at all.
  int32_t headerLength = 4096;
  std::memcpy(*sym, &headerLength, 4);
  // A header that cannot be trusted leaves no place to start the walk, so the result is null and
  // not a symbol without records.
  EXPECT_EQ(CopySym2DData(sym), nullptr);
  DisposeHdl(sym);
}

TEST_F(LibPartDataTest, TheTwoDScriptRunsWithThePartsValues) {
  LoadTestLibrary();
  struct Case {
    const char* title;
    std::vector<uint8_t> kinds;
  };
  // A rectangle is drawn as four lines, so the table gives four line records. The kinds differ
  // from those of the stored symbols, which hold hotspots, so they show that the script was run.
  const Case cases[] = {
      {"Test Table", {kSym2DLine, kSym2DLine, kSym2DLine, kSym2DLine}},
      {"Test Door", {kSym2DLine, kSym2DLine, kSym2DLine, kSym2DArc}},
      {"Test Lamp", {kSym2DArc}},
  };
  for (const Case& c : cases) {
    const int32_t i = IndexOf(c.title);
    ASSERT_EQ(LoadLibPartData(i), 0);
    // No placed element: A and B as the part stores them.
    tb::Handle drawn = RunLibPart2D(i, 3, 0, nullptr);
    ASSERT_NE(drawn, nullptr) << c.title;
    EXPECT_EQ(SymbolKinds(drawn), c.kinds) << c.title;
    DisposeHdl(drawn);
  }
  // The table's rectangle is A by B: 1 by 0.6.
  tb::Handle drawn = RunLibPart2D(IndexOf("Test Table"), 3, 0, nullptr);
  int32_t cursor = SymbolWalkStart(), offset = 0;
  SymbolRecHead head{};
  double xMax = 0.0, yMax = 0.0;
  while (NextSymbolRec(drawn, &cursor, &offset, &head)) {
    Sym2DLineRec line{};
    // Each record can be read as a line because the case above has shown that the table draws
    // nothing else.
    std::memcpy(&line, *drawn + offset, sizeof line);
    xMax = std::max({xMax, line.begX, line.endX});
    yMax = std::max({yMax, line.begY, line.endY});
  }
  EXPECT_DOUBLE_EQ(xMax, 1.0);
  EXPECT_DOUBLE_EQ(yMax, 0.6);
  DisposeHdl(drawn);
}

// A variable outside the test, because the report procedure is a plain function pointer that
// carries no context. It keeps its lines between uses and has to be cleared before each count.
std::vector<std::string> gReportLines;
void CaptureReportLine(const char* text) { gReportLines.push_back(text != nullptr ? text : ""); }

TEST_F(LibPartDataTest, ARunawayScriptStopsDrawsNothingIsNotKeptAndIsNamedOnce) {
  // One loop fills the 2D output's ceiling, the other draws nothing and spends the instruction budget.
  struct Case {
    const char* file;
    const char* title;
    const char* script;
  };
  // The first script jumps back to its label without end and adds a line each round. The second
  // counts up from 0, so its condition n >= 0 holds in each round.
  const Case cases[] = {
      {"Loop.mpo", "Loop", "10:\nLINE2 0, 0, 1, 0\nGOTO 10\n"},
      {"Count.mpo", "Count", "n = 0\nWHILE n >= 0 DO\nn = n + 1\nENDWHILE\n"},
  };
  for (const Case& c : cases) {
    Sections loop;
    loop.script2D = c.script;
    WritePart(c.file, c.title, kLibKindObject, loop);
  }
  ASSERT_EQ(LoadFolder(), 2);
  for (const Case& c : cases) {
    const int32_t i = IndexOf(c.title);
    ASSERT_EQ(LoadLibPartData(i), 0) << c.title;
    gReportLines.clear();
    SetReportProcs(nullptr, nullptr, CaptureReportLine, nullptr);
    // Empties the store of drawn results first, so that the count of 0 below speaks for these two
    // runs alone.
    DropAllBinData();
    EXPECT_EQ(RunLibPart2D(i, 3, 0, nullptr), nullptr) << c.title;
    // The second run is stopped like the first but must not be reported again: the list checked
    // below has one line for two runs.
    EXPECT_EQ(RunLibPart2D(i, 3, 0, nullptr), nullptr) << c.title;
    EXPECT_EQ(CountBinEntries(), 0) << "a stopped run stores nothing";
    EXPECT_EQ(gReportLines, (std::vector<std::string>{std::string("2D script of ") + c.title +
                                                      " stopped: it ran too long"}));
    // Once what placed parts draw is refreshed, the next stop is named again.
    RefreshPlacedLibPartData();
    EXPECT_EQ(RunLibPart2D(i, 3, 0, nullptr), nullptr) << c.title;
    // Two lines in all: the one from before the refresh and one for the run after it.
    EXPECT_EQ(gReportLines.size(), 2u) << c.title;
    // The capture function is taken out again, so that reports of later tests do not go to it.
    SetReportProcs(nullptr, nullptr, nullptr, nullptr);
  }
}

TEST_F(LibPartDataTest, TheToolsTakeTheFirstPartOfTheirKind) {
  LoadTestLibrary();
  FixLibDefaultsAfterLoad();
  OpeningSettings door{};
  int32_t part = 0;
  tb::Handle pars = nullptr;
  ASSERT_TRUE(GetLibDefault(kLibDefaultDoor, &pars, &part, &door));
  EXPECT_EQ(part, IndexOf("Test Door"));
  EXPECT_DOUBLE_EQ(door.width, 0.9);
  EXPECT_DOUBLE_EQ(door.height, 2.1);
  ASSERT_NE(pars, nullptr);
  // The test parts have A, B and parameters of their own. For an opening, A and B go to the
  // settings as width and height, so the list holds just the remaining two.
  EXPECT_EQ(CountParRecords(*pars, GetHdlSize(pars)), 2) << "own, not A, B";
  ASSERT_TRUE(GetLibDefault(kLibDefaultWindow, nullptr, &part, nullptr));
  EXPECT_EQ(part, IndexOf("Test Window"));
  for (const auto& [toolId, title] : {std::pair<int16_t, const char*>{3, "Test Table"}, {4, "Test Lamp"}}) {
    ASSERT_TRUE(GetLibDefault(toolId, &pars, &part, nullptr)) << title;
    EXPECT_EQ(part, IndexOf(title));
    EXPECT_EQ(CountParRecords(*pars, GetHdlSize(pars)), 2) << "own, not A, B";
  }
  // A default that names a present part stays, with its settings.
  door.width = 0.8;
  // A null argument leaves that piece of the record as it is, so this changes the settings and
  // keeps the part and its parameters.
  ASSERT_TRUE(SetLibDefault(kLibDefaultDoor, nullptr, nullptr, &door));
  FixLibDefaultsAfterLoad();
  ASSERT_TRUE(GetLibDefault(kLibDefaultDoor, nullptr, &part, &door));
  EXPECT_EQ(part, IndexOf("Test Door"));
  EXPECT_DOUBLE_EQ(door.width, 0.8);
  // One that names a part of another kind takes the first part of its own, and with no usable part
  // at all the record has none and no parameters.
  part = IndexOf("Test Lamp");
  ASSERT_TRUE(SetLibDefault(kLibDefaultDoor, nullptr, &part, nullptr));
  FixLibDefaultsAfterLoad();
  ASSERT_TRUE(GetLibDefault(kLibDefaultDoor, nullptr, &part, nullptr));
  EXPECT_EQ(part, IndexOf("Test Door"));
  ClearLoadedLibParts();
  FixLibDefaultsAfterLoad();
  ASSERT_TRUE(GetLibDefault(kLibDefaultDoor, &pars, &part, nullptr));
  // With the list empty the record has part 0, which is no valid index, and a parameter handle
  // that exists but has size 0.
  EXPECT_EQ(part, 0);
  EXPECT_EQ(GetHdlSize(pars), 0);
}

TEST_F(LibPartDataTest, ADefaultPartIsBadOutsideTheListUnderAnotherKindOrMissing) {
  WritePart("Gone.mpd", "Gone", kLibKindDoor, Sections{});
  const int32_t n = LoadTestLibrary();
  // Removed after the scan, so the part keeps its index and fails only when its file is needed. It
  // also sorts before "Test Door", which makes the search below pass over it first.
  std::remove(HostPath("Gone.mpd").c_str());
  const int32_t door = IndexOf("Test Door"), gone = IndexOf("Gone");
  EXPECT_FALSE(IsLibDefaultPartBad(door, kLibDefaultDoor));
  EXPECT_TRUE(IsLibDefaultPartBad(door, kLibDefaultWindow)) << "another kind";
  EXPECT_TRUE(IsLibDefaultPartBad(0, kLibDefaultDoor)) << "no part at all";
  EXPECT_TRUE(IsLibDefaultPartBad(n + 1, kLibDefaultDoor));
  EXPECT_TRUE(IsLibDefaultPartBad(gone, kLibDefaultDoor)) << "its file is gone";
  EXPECT_EQ(FindFirstUsableLibPart(kLibDefaultDoor), door) << "the door whose file is gone is passed over";
  EXPECT_EQ(FindFirstUsableLibPart(kLibKindRoomStamp), 0);
}

TEST_F(LibPartDataTest, AFolderThatIsOrHoldsAListedFolderIsNotAdded) {
  tb::Handle list = ListOf({"lib/sub"});
  const std::string deep = root_ + "/other/deep";
  Folder("other/deep");
  ASSERT_GE(AddDirListItem(list, 0, 0, 0, deep.c_str()), 0) << "an entry kept by its full path";
  struct Case {
    const char* folder;
    bool can;
  };
  // Only a folder that is a listed one or lies above it is refused; one below "lib/sub" may be
  // added. "libx" shares its first letters with "lib" but is another folder, so a comparison of
  // bare text beginnings would not do.
  const Case cases[] = {{"lib", false}, {"lib/sub", false}, {"lib/sub/below", true},
                        {"other", false}, {"other/deep", false}, {"elsewhere", true}, {"libx", true}};
  for (const Case& c : cases) {
    const int32_t dir = Folder(c.folder);
    // The last argument decides about the alert: with false the answer comes silently, and with
    // true a refusal is also shown.
    EXPECT_EQ(CanAddLibFolder(vol_, dir, list, false), c.can) << c.folder;
  }
  EXPECT_TRUE(ShownAlerts().empty());
  EXPECT_FALSE(CanAddLibFolder(vol_, Folder("lib"), list, true));
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_NE(LastAlertText().find("already in the list of library folders"), std::string::npos) << LastAlertText();
  DisposeHdl(list);
}

TEST_F(LibPartDataTest, KindsTypeCodesAndFileKinds) {
  struct Row {
    int16_t kind;
    char code[5];
    int16_t fileKind;
  };
  // The file kinds cannot be computed from the kinds with one offset: 1 gives 23, 3 gives 22 and 8
  // gives 70. Each row is therefore checked through the type code in both directions.
  const Row rows[] = {{1, "DSYM", 23}, {2, "WSYM", 24}, {3, "GSYM", 22}, {4, "LSYM", 25},
                      {6, "RSYM", 26}, {7, "MSYM", 27}, {8, ".WPS", 70}, {12, ".FPS", 74}};
  for (const Row& r : rows) {
    const uint32_t code = tb::FourCC(r.code);
    EXPECT_EQ(LibKindToTypeCode(r.kind), code) << r.kind;
    EXPECT_EQ(TypeCodeToFileKind(code), r.fileKind) << r.kind;
    EXPECT_EQ(FileKindToTypeCode(r.fileKind), code) << r.kind;
    EXPECT_EQ(FileKindToLibKind(r.fileKind), r.kind) << r.kind;
  }
  // 0 and 13 lie outside the kinds and 5 is a gap between them. All three give 0, which callers
  // can take as no type and no file kind.
  for (int16_t other : {0, 5, 13}) {
    EXPECT_EQ(LibKindToTypeCode(other), 0u);
    EXPECT_EQ(LibKindToFileKind(other), 0);
  }
  EXPECT_EQ(TypeCodeToFileKind(tb::FourCC("TEXT")), 0);
  EXPECT_EQ(FileKindToTypeCode(1), 0u);
}

TEST_F(LibPartDataTest, ThePreviewPictureIsTheGIFSectionAndTheVersionComesWithIt) {
  InstallPictFileWriters();
  // A GIF of 2 x 1 pixels, one red and one blue.
  const std::string gif("GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                        ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00;",
                        35);
  Sections with;
  with.preview = gif;
  WritePart("Pictured.gsm", "Pictured", kLibKindObject, with);
  WritePart("Plain.gsm", "Plain", kLibKindObject, Sections{});
  Sections damaged;
  damaged.preview = "GIF89a and then nothing a picture needs";
  WritePart("Damaged.gsm", "Damaged", kLibKindObject, damaged);
  const std::string shortFile(40, 'x');
  {
    std::ofstream out(HostPath("Short.gsm"), std::ios::binary);
    out << shortFile;
  }
  // The caller gets the picture as its own and has to release it with KillPicture. The file is
  // closed before the picture is used, so nothing may depend on it still being open.
  const auto read = [&](const char* fileName, int16_t* version) {
    int16_t ref = 0;
    const std::string pn = PName(fileName);
    EXPECT_EQ(tb::HOpenDF(vol_, dir_, P(pn), tb::fsRdPerm, &ref), tb::noErr) << fileName;
    tb::Handle picture = ReadLibPartPreview(ref, version);
    tb::FSClose(ref);
    return picture;
  };
  // Neither a part file's version nor the 0 of a file that is no part file is -1, so the checks
  // show that the reader has set the value in each case.
  int16_t version = -1;
  tb::Handle picture = read("Pictured.gsm", &version);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(version, kLibFileVersion);
  const tb::Rect frame = (*reinterpret_cast<tb::PicHandle>(picture))->picFrame;
  EXPECT_EQ(frame.right - frame.left, 2);
  EXPECT_EQ(frame.bottom - frame.top, 1);
  tb::KillPicture(reinterpret_cast<tb::PicHandle>(picture));
  // No preview, or one that does not decode: no picture, the version all the same.
  for (const char* name : {"Plain.gsm", "Damaged.gsm"}) {
    version = -1;
    EXPECT_EQ(read(name, &version), nullptr) << name;
    EXPECT_EQ(version, kLibFileVersion) << name;
  }
  // A file that is no part file: neither.
  version = -1;
  EXPECT_EQ(read("Short.gsm", &version), nullptr);
  EXPECT_EQ(version, 0);
  picture = read("Pictured.gsm", nullptr);
  EXPECT_NE(picture, nullptr) << "the version may be left out";
  if (picture != nullptr) tb::KillPicture(reinterpret_cast<tb::PicHandle>(picture));
  // The picture procedures installed at the start are shared by the whole program, so they are
  // emptied again here.
  SetPictFileProcs(PictFileProcs{});
}

TEST_F(LibPartDataTest, TheLargestBlockHalvesTheSizeUntilItFits) {
  tb::Ptr block = nullptr;
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 300);
  // With 300 bytes free, 1000 and 500 do not fit and 250 does, so 250 is the size that comes back.
  EXPECT_EQ(NewLargestBlock(&block, 1000), 250);
  ASSERT_NE(block, nullptr);
  tb::DisposePtr(block);
  tb::SetMemoryCeiling(tb::GetMemoryInUse());
  // Without any free memory the halving goes down to nothing. The result is 0, and the pointer,
  // which still held the disposed block, must be set to null.
  EXPECT_EQ(NewLargestBlock(&block, 1000), 0);
  EXPECT_EQ(block, nullptr);
}

TEST_F(LibPartDataTest, AFileCopyReplacesItsTargetOnlyWhenComplete) {
  WritePart("Source.mpo", "Source", kLibKindObject, Sections{});
  tb::FSSpec from{}, to{}, absent{};
  ASSERT_EQ(tb::FSMakeFSSpec(vol_, dir_, P(PName("Source.mpo")), &from), tb::noErr);
  // For a name that does not exist yet, the call reports an error but still fills in the spec.
  // That is why only the source's result is checked.
  tb::FSMakeFSSpec(vol_, dir_, P(PName("Target.mpo")), &to);
  tb::FSMakeFSSpec(vol_, dir_, P(PName("Absent.mpo")), &absent);
  WriteHost(HostPath("Target.mpo"), "old target");
  EXPECT_NE(CopyFileForks(&absent, &to, false), 0);
  // The target must not be opened for writing before the source is known to be readable, or its
  // old content would already be lost here.
  EXPECT_EQ(ReadHost(HostPath("Target.mpo")), "old target") << "a failed copy keeps the old target";
  ASSERT_EQ(CopyFileForks(&from, &to, true), 0);
  EXPECT_EQ(ReadHost(HostPath("Target.mpo")), ReadHost(HostPath("Source.mpo")));
  tb::FInfo info{};
  ASSERT_EQ(tb::FSpGetFInfo(&to, &info), tb::noErr);
  EXPECT_EQ(info.fdType, tb::FourCC("GSYM"));
  EXPECT_FALSE(std::ifstream(HostPath("~copy Target.mpo")).good()) << "no temporary file is left";
}

// A part written by the program and the same part turned wholly into the other byte order (under
// both byte-order words that mark it) is refused: it stands missing for its byte order with its
// kind's default data, no alert is shown, the single-section readers give nothing, and the file
// stays as it is. Its own-order twin loads.
TEST_F(LibPartDataTest, APartFileOfTheOtherByteOrderIsRefusedAndItsKindsDefaultsStandIn) {
  Sections s;
  s.script2D = "LINE2 0, 0, A, 0\r\nLINE2 0, 0, 0, B\r\n";
  WritePart("Own.mpo", "Own", kLibKindObject, s);
  WritePart("Mac.mpo", "Mac", kLibKindObject, s);
  WritePart("Unix.mpo", "Unix", kLibKindObject, s);
  // The part's bytes in the own order, kept to show below that the turned file really differs.
  const std::string own = ReadHost(HostPath("Mac.mpo"));
  const std::string mac = PartFileToOtherOrder(own, kLibMacOrder);
  const std::string unix = PartFileToOtherOrder(ReadHost(HostPath("Unix.mpo")), kLibMacOrder2);
  ASSERT_FALSE(mac.empty());
  ASSERT_FALSE(unix.empty());
  ASSERT_NE(mac, own);
  WriteHost(HostPath("Mac.mpo"), mac);
  WriteHost(HostPath("Unix.mpo"), unix);
  // The scan comes after the files were turned, so it has to read the titles out of swapped
  // headers. If it could not, the parts would not be found by name below.
  ASSERT_EQ(LoadFolder(), 3);
  const int32_t o = IndexOf("Own");
  ASSERT_EQ(LoadLibPartData(o), 0);
  EXPECT_EQ(GetLibPartFlags(o) & (kLibPartMissing | kLibPartForeignOrder | kLibPartHasScript2D), kLibPartHasScript2D);
  struct Case {
    const char* title;
    const char* file;
    const std::string* bytes;
  };
  const Case cases[] = {{"Mac", "Mac.mpo", &mac}, {"Unix", "Unix.mpo", &unix}};
  for (const Case& c : cases) {
    const int32_t i = IndexOf(c.title);
    ASSERT_GT(i, 0) << c.title << ": the title comes from the swapped header";
    tb::Handle pard = nullptr;
    EXPECT_EQ(ReadLibPartSect(i, kSectPARD, &pard), -43) << c.title << ": refused before it is loaded";
    EXPECT_EQ(pard, nullptr) << c.title;
    ASSERT_EQ(LoadLibPartData(i), 0) << c.title;
    EXPECT_EQ(GetLibPartFlags(i) & (kLibPartMissing | kLibPartForeignOrder | kLibPartHasScript2D),
              kLibPartMissing | kLibPartForeignOrder)
        << c.title;
    const LibPartData* d = GetLibPartDataSlot(i);
    ASSERT_NE(d, nullptr) << c.title;
    EXPECT_TRUE(IsLibPartDefault(d->symbol)) << c.title;
    EXPECT_TRUE(IsLibPartDefault(d->params)) << c.title;
    // Only symbol and parameters have shared defaults. A script has none, so a part that stands
    // missing is drawn from the default symbol.
    EXPECT_EQ(d->script, nullptr) << c.title;
    EXPECT_NE(ReadLibPartSect(i, kSectPARD, &pard), 0) << c.title;
    EXPECT_EQ(pard, nullptr) << c.title;
    tb::FSSpec spec{};
    const std::string pn = PName(c.file);
    ASSERT_EQ(tb::FSMakeFSSpec(vol_, dir_, P(pn), &spec), tb::noErr);
    tb::Handle sym = ReadLibPart2DData(&spec, 0);
    EXPECT_EQ(sym, nullptr) << c.title;
    if (sym != nullptr) DisposeHdl(sym);
    EXPECT_EQ(ReadHost(HostPath(c.file)), *c.bytes) << c.title << ": the file is not touched";
  }
  // The reader reports the byte order to its caller (the part editor's open uses the flag).
  tb::Handle symbol = NewHdl(0), params = NewHdl(0), script = nullptr;
  // Both flags start as the opposite of what is expected, so the reader has to set each of them
  // and not just the one that applies.
  bool tooNew = true, foreign = false;
  EXPECT_EQ(ReadLibPartSections(kLibKindObject, symbol, params, &script, "Mac.mpo", vol_, dir_, &tooNew, &foreign), -43);
  EXPECT_TRUE(foreign);
  EXPECT_FALSE(tooNew);
  EXPECT_EQ(script, nullptr);
  DisposeHdl(symbol);
  DisposeHdl(params);
  EXPECT_TRUE(ShownAlerts().empty()) << "a part refused for its byte order shows no alert";

  // The settings dialogs' check names the byte order once for each part the user picks, and once
  // when a dialog opens on an element of such a part (which it shows all the same).
  const struct {
    const char* title;
    bool initial;
    bool usable;
    int alerts;
  } checks[] = {
      {"Own", false, true, 0}, {"Mac", false, false, 1}, {"Unix", false, false, 1}, {"Mac", true, true, 1},
  };
  for (const auto& c : checks) {
    ClearShownAlerts();
    EXPECT_EQ(CheckLibPartUsable(IndexOf(c.title), c.initial), c.usable) << c.title;
    ASSERT_EQ(static_cast<int>(ShownAlerts().size()), c.alerts) << c.title;
    if (c.alerts == 0) continue;
    const tb::ModalRecord& a = ShownAlerts().front();
    EXPECT_EQ(a.id, 832) << c.title;
    EXPECT_EQ(a.params[0], std::string(c.title) + ".mpo");
    EXPECT_EQ(a.params[1], ListItemText(536, 1));
    EXPECT_EQ(a.params[2], ListItemText(536, 2));
    EXPECT_EQ(a.params[1], "Macintosh");
  }
}

// A first-format part of version 12 written on the Macintosh (version word below 100, its parameter
// list and 2D script in that platform's form) is refused for its byte order like a current one; its
// Windows twin loads from its script.
TEST_F(LibPartDataTest, AFirstFormatPartOfTheMacintoshOrderIsRefusedWhereItsWindowsTwinLoads) {
  const std::vector<OldPar> pars = {{'A', 2, 2.0, ""}, {'B', 2, 1.0, ""}, {'C', 2, 0.75, "Height"}};
  OldPartSections win;
  win.params = OldParList12(1, 0, 1, 0, pars);
  win.script2D = "LINE2 0, 0, A, B\r\nLINE2 0, B, A, 0\r\n";
  ASSERT_EQ(WriteOldPartFile(vol_, dir_, "Win Table.mpo", 22, FirstFormatFileBytes(12, true, "Win Table", win)), 0);
  // Starts as a copy of the Windows sections and is then turned in place, so the two parts differ
  // in their form and not in what they describe.
  OldPartSections mac = win;
  ASSERT_EQ(SwapPARDv12(mac.params.data(), static_cast<int32_t>(mac.params.size()), kLibMacOrder), 0);
  mac.script2D = "LINE2 0, 0, A, B\rLINE2 0, B, A, 0\r";
  ASSERT_EQ(WriteOldPartFile(vol_, dir_, "Mac Table.mpo", 22, FirstFormatFileBytes(12, false, "Mac Table", mac)), 0);
  ASSERT_EQ(LoadFolder(), 2);
  const int32_t w = IndexOf("Win Table");
  const int32_t m = IndexOf("Mac Table");
  ASSERT_GT(m, 0);
  ASSERT_EQ(LoadLibPartData(w), 0);
  ASSERT_EQ(LoadLibPartData(m), 0);
  EXPECT_EQ(GetLibPartFlags(w) & (kLibPartMissing | kLibPartForeignOrder | kLibPartHasScript2D), kLibPartHasScript2D);
  EXPECT_EQ(GetLibPartFlags(m) & (kLibPartMissing | kLibPartForeignOrder | kLibPartHasScript2D),
            kLibPartMissing | kLibPartForeignOrder);
  EXPECT_TRUE(IsLibPartDefault(GetLibPartDataSlot(m)->symbol));
  EXPECT_TRUE(IsLibPartDefault(GetLibPartDataSlot(m)->params));
  EXPECT_TRUE(ShownAlerts().empty());
}

// The door tool's default part is found again by its title when a new scan renumbers the parts;
// when the library no longer has it, the tool takes the first usable door with its A and B.
TEST_F(LibPartDataTest, AToolsDefaultPartIsFoundAgainByTitleAfterTheListIsRenumbered) {
  WritePart("Door One.mpd", "Door One", kLibKindDoor, Sections{});
  WritePart("Door Two.mpd", "Door Two", kLibKindDoor, Sections{});
  ASSERT_EQ(LoadFolder(), 2);
  FixLibDefaultsAfterLoad();
  // Follows the default's stored index to a part and gives that part's title. The checks can so
  // compare names, which stay the same when the numbers move. With no default or no such part the
  // result is empty.
  auto defaultTitle = [] {
    int32_t part = 0;
    LoadedLibPartInfo info{};
    return GetLibDefault(kLibDefaultDoor, nullptr, &part, nullptr) && GetLoadedLibPart(part, &info)
               ? std::string(info.title)
               : std::string();
  };
  EXPECT_EQ(defaultTitle(), "Door One");
  const int32_t two = IndexOf("Door Two");
  ASSERT_TRUE(SetLibDefault(kLibDefaultDoor, nullptr, &two, nullptr));
  // A door that sorts first: "Door One" now has the index "Door Two" had.
  WritePart("Another Door.mpd", "Another Door", kLibKindDoor, Sections{});
  // The titles sort as "Another Door", "Door One", "Door Two", so "Door Two" moves from index 2 to
  // 3. The test does not call FixLibDefaultsAfterLoad again, so after this load the default must
  // have moved along without it.
  ASSERT_EQ(LoadFolder(), 3);
  EXPECT_EQ(IndexOf("Door One"), two) << "the list was renumbered";
  EXPECT_EQ(defaultTitle(), "Door Two");
  // The default's file gone: the first usable door, its A and B as the opening's width and height.
  std::remove(HostPath("Door Two.mpd").c_str());
  ASSERT_EQ(LoadFolder(), 2);
  EXPECT_EQ(defaultTitle(), "Another Door");
  uint8_t settings[kLibDefaultSettingsSize];
  // The settings come as a plain block of bytes large enough for any tool's record, and a copy
  // brings them into the type used for openings.
  ASSERT_TRUE(GetLibDefault(kLibDefaultDoor, nullptr, nullptr, settings));
  OpeningSettings opening;
  std::memcpy(&opening, settings, sizeof opening);
  EXPECT_DOUBLE_EQ(opening.width, 1.0);
  EXPECT_DOUBLE_EQ(opening.height, 0.5);
}

}  // namespace

}  // namespace lib_part_data_test
