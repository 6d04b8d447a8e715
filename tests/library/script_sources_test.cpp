/*
 * Drives the line reader, the cache of compiled code and the name lookups that scripts use,
 * against small files written into a folder of their own for each test. One source at a time is
 * open behind the reader: OpenScriptSource picks it, ReadSourceLine moves through it, and the
 * tear-down closes what a test leaves open. The lookup tests first write a test library, load it
 * and then ask for parts, texts and pictures by name. The marks of a run and the 2D output stack
 * are shared state too, so the order of the calls inside those tests matters.
 */
#include <cstring>
#include <fstream>
#include <string>
#include <utime.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_load.h"
#include "library/lib_lookup.h"
#include "library/loaded_lib.h"
#include "library/out2d_collector.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/par_lists.h"
#include "library/script_sources.h"
#include "platform/toolbox/files.h"
#include "script/part_files.h"
#include "shell/appl_interface.h"
#include "support/alert_rig.h"
#include "windows/text_win_doc.h"
#include "windows/window_create.h"
#include "support/test_library.h"

namespace script_sources_test {

namespace {

// Each test gets the folder "src" with the file references, the part file handlers and the
// application interface in place. Tests put files there with File or WriteTestLibrary and address
// them by vol_ and dir_.
class ScriptSources : public LibFolderFixtureOn<> {
 protected:
  void SetUp() override {
    // The base goes first, because Folder and the file calls below work on the volume it sets up.
    LibFolderFixtureOn<>::SetUp();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    InstallLibPartFiles();
    RegisterApplInterface();
    dir_ = Folder("src");
  }
  // Undoes SetUp in reverse. The source is closed first, while the file references it may hold
  // still exist, so a test that stops at a failed ASSERT leaves nothing open for the next one.
  void TearDown() override {
    CloseScriptSource();
    DisposeFileRefs();
    StopAlertRig();
    LibFolderFixtureOn<>::TearDown();
  }
  // A file of the Finder type holding the bytes; its spec.
  tb::FSSpec File(const std::string& name, const char (&type)[5], const std::string& bytes) {
    // The toolbox calls want a Pascal string, a length byte before the characters: "long.txt"
    // becomes 8 and then the eight letters. The pointer p looks into pn, so pn has to live until
    // the last call here.
    const std::string pn = std::string(1, static_cast<char>(name.size())) + name;
    const auto* p = reinterpret_cast<const unsigned char*>(pn.c_str());
    // The result is ignored, since usually there is nothing to delete. Without this, a second File
    // of the same name would fail in HCreate; the line end test writes "mixed.txt" once per case.
    tb::HDelete(vol_, dir_, p);
    EXPECT_EQ(tb::HCreate(vol_, dir_, p, tb::FourCC("CVMX"), tb::FourCC(type)), tb::noErr);
    // The bytes go in by the host path of the same folder. The stream is a temporary that closes
    // at the end of this statement, so the content is on disk before the spec is made and handed
    // out.
    std::ofstream(root_ + "/src/" + name, std::ios::binary | std::ios::trunc) << bytes;
    tb::FSSpec spec{};
    EXPECT_EQ(tb::FSMakeFSSpec(vol_, dir_, p, &spec), tb::noErr);
    return spec;
  }
  // The folder ID of "src", valid from SetUp on.
  int32_t dir_ = 0;
};

TEST_F(ScriptSources, ALongLineIsCutAndTheNextReadStartsOnTheNextLine) {
  const tb::FSSpec spec = File("long.txt", "TEXT", std::string(300, 'x') + "\r\nsecond\r\nlast");
  int32_t length = 0;
  int16_t kind = 0;
  char first[256];
  ASSERT_EQ(OpenScriptSource(&spec, &length, &kind, 3, first), 0);
  // The length counts the bytes of the file with both CR LF pairs, not the characters that fit a
  // buffer: 314 here.
  EXPECT_EQ(length, 300 + 2 + 6 + 2 + 4);
  EXPECT_EQ(kind, 1);
  // The buffer of 256 takes 255 characters and the closing zero. Filling it does not use the line
  // up, as the first read below returns the same line again.
  EXPECT_EQ(std::string(first), std::string(255, 'x'));
  char line[256];
  // The 45 characters that do not fit are dropped with their line end, so the next read gives
  // "second" and not the rest of the x's.
  EXPECT_EQ(ReadSourceLine(line, 256, '\n', 2), 255);
  EXPECT_EQ(ReadSourceLine(line, 256, '\n', 2), 6);
  EXPECT_STREQ(line, "second");
  EXPECT_EQ(ReadSourceLine(line, 256, '\n', 2), 4);
  EXPECT_STREQ(line, "last");
  // The last line has no line end and is still returned whole; only the read after it reports the
  // end.
  EXPECT_EQ(ReadSourceLine(line, 256, '\n', 2), kSourceEnd);
}

TEST_F(ScriptSources, LinesAcrossTheBufferAreReadWhole) {
  std::string text;
  // Lines of 7 to 10 bytes with their LF, 18890 bytes in all. The number in each line tells which
  // one was lost, doubled or split.
  for (int i = 0; i < 2000; ++i) text += "LINE " + std::to_string(i) + "\n";
  const tb::FSSpec spec = File("many.txt", "TEXT", text);
  // Length, kind and first line are optional; null skips them.
  ASSERT_EQ(OpenScriptSource(&spec, nullptr, nullptr, 3, nullptr), 0);
  char line[64];
  for (int i = 0; i < 2000; ++i) {
    ASSERT_GE(ReadSourceLine(line, 64, '\n', 1), 0) << i;
    ASSERT_EQ(std::string(line), "LINE " + std::to_string(i)) << i;
  }
  EXPECT_EQ(ReadSourceLine(line, 64, '\n', 1), kSourceEnd);
}

TEST_F(ScriptSources, ATextSourceStartsBehindItsDocumentNameLines) {
  const tb::FSSpec spec = File("named.txt", "TEXT", "! Document name: part\r\n!\r\nLINE3 0\r\n");
  int32_t length = 0;
  char first[256];
  ASSERT_EQ(OpenScriptSource(&spec, &length, nullptr, 3, first), 0);
  // Only "LINE3 0" and its CR LF are counted, 7 + 2 bytes. The two lines starting with "!" are
  // gone from the length as well as from the reads.
  EXPECT_EQ(length, 9);
  char line[64];
  EXPECT_EQ(ReadSourceLine(line, 64, '\n', 2), 7);
  EXPECT_STREQ(line, "LINE3 0");
}

TEST_F(ScriptSources, APartSourceIsItsScriptSectionAndAnAddOnPartReadsAsItsHeaderSays) {
  ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
  // The bytes of a real part are written again under another name and the type ESYM, so what is
  // read depends on the header inside and not on the file type alone.
  std::ifstream in(root_ + "/src/Test Window.mpw", std::ios::binary);
  const std::string window((std::istreambuf_iterator<char>(in)), {});
  const tb::FSSpec esym = File("addon.esm", "ESYM", window);
  int32_t length = 0;
  int16_t kind = 0;
  char first[256];
  ASSERT_EQ(OpenScriptSource(&esym, &length, &kind, 2, first), 0);
  EXPECT_EQ(kind, 3);
  // The compared text is 16 characters long and the read below returns 16, so together they check
  // the whole first line of the section.
  EXPECT_EQ(std::strncmp(first, "LINE2 0, 0, A, 0", 16), 0);
  char line[64];
  EXPECT_EQ(ReadSourceLine(line, 64, '\n', 1), 16);
  // A kind the part has no section for reads as empty.
  ASSERT_EQ(OpenScriptSource(&esym, &length, &kind, 1, first), 0);
  // Opening still succeeds with 0. That the section is absent shows only in the length and in the
  // first read, which gives the end at once.
  EXPECT_EQ(length, 0);
  EXPECT_EQ(ReadSourceLine(line, 64, '\n', 1), kSourceEnd);
  // Pictures and unknown types are no sources.
  const tb::FSSpec pict = File("p.pct", "PICT", "x");
  EXPECT_EQ(OpenScriptSource(&pict, &length, &kind, 3, first), -1111);
  const tb::FSSpec other = File("o.bin", "BINA", "x");
  EXPECT_EQ(OpenScriptSource(&other, &length, &kind, 3, first), -1111);
  // A section number out of range is refused, unlike number 1 above, which is valid but has no
  // section in this part.
  EXPECT_EQ(OpenScriptSource(&esym, &length, &kind, 9, first), -1111);
}

TEST_F(ScriptSources, EveryCrLfAndCrLfEndsALineWhereverTheBlocksEnd) {
  // Text files from other systems mix their line ends; a CR LF is one line end, also when its CR is
  // the last byte of a block read and its LF the first of the next.
  const std::string fill(kSourceBufferSize - 1, 'f');
  // The fill is one byte shorter than the buffer, so the character after it is the last byte of
  // the first block. In fill + CR LF LF x, the first LF belongs to the CR before it and the second
  // ends a blank line, which gives fill, "" and "x". LF CR is no pair: c LF CR d has a blank line
  // between c and d.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } kCases[] = {
      {"all LF", "a\nbb\nc\n", {"a", "bb", "c"}},
      {"all CR", "a\rbb\rc", {"a", "bb", "c"}},
      {"all CR LF", "a\r\nbb\r\nc\r\n", {"a", "bb", "c"}},
      {"CR LF then LF", "a\r\nbb\r\nc\nd\n", {"a", "bb", "c", "d"}},
      {"LF then CR LF", "a\nbb\r\nc", {"a", "bb", "c"}},
      {"CR then LF and blank lines", "a\r\rb\n\nc\n\rd", {"a", "", "b", "", "c", "", "d"}},
      {"CR LF across the blocks", fill + "\r\nnext\r\nlast", {fill, "next", "last"}},
      {"CR ending the first block, LF alone after", fill + "\r\n\nx", {fill, "", "x"}},
      {"CR at a block end, then a line", fill + "\rnext", {fill, "next"}},
      {"LF at a block end", fill + "\nnext", {fill, "next"}},
      {"CR LF at the end of the file", "a\r\n", {"a"}},
  };
  // Large enough for the fill and its closing zero, so the long lines come back uncut.
  std::vector<char> line(kSourceBufferSize + 1);
  for (const auto& c : kCases) {
    const tb::FSSpec spec = File("mixed.txt", "TEXT", c.text);
    ASSERT_EQ(OpenScriptSource(&spec, nullptr, nullptr, 3, nullptr), 0) << c.name;
    for (const std::string& want : c.lines) {
      // A blank line returns 0 with an empty string, which the cases with "" rely on.
      ASSERT_EQ(ReadSourceLine(line.data(), kSourceBufferSize + 1, '\n', kAnyLineEnd),
                static_cast<int32_t>(want.size()))
          << c.name << ": " << want.substr(0, 8);
      EXPECT_EQ(std::string(line.data()), want) << c.name;
    }
    EXPECT_EQ(ReadSourceLine(line.data(), kSourceBufferSize + 1, '\n', kAnyLineEnd), kSourceEnd) << c.name;
    // Closed before the next pass, where File deletes and writes this same file again.
    CloseScriptSource();
  }
}

TEST_F(ScriptSources, AWordIsFoundInAnyScriptOfAPartOrInATextWithoutRegardToCase) {
  ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
  // The length byte is 15, the number of characters in "Test Window.mpw". WriteTestLibrary made
  // the file, so its spec is built here by hand.
  const std::string pn = std::string(1, '\x0f') + "Test Window.mpw";
  tb::FSSpec part{};
  ASSERT_EQ(tb::FSMakeFSSpec(vol_, dir_, reinterpret_cast<const unsigned char*>(pn.c_str()), &part), tb::noErr);
  const tb::FSSpec text = File("words.txt", "TEXT", "first line\r\nA = Frame_Width * 2\r\n");
  const tb::FSSpec pict = File("p.pct", "PICT", "Frame_Width");
  // 18890 bytes of lines ended by CR alone come before the word looked for.
  std::string crLines;
  for (int i = 0; i < 2000; ++i) crLines += "LINE " + std::to_string(i) + "\r";
  const tb::FSSpec crText = File("cr.txt", "TEXT", crLines + "B = Far_Word\r");
  // A match may start inside a longer name and run over blanks: "Width * 2" is found in "A =
  // Frame_Width * 2". "Frame_Widths" is not, for want of its last letter, and an empty word is not
  // found either.
  const struct {
    const tb::FSSpec* file;
    const char* word;
    bool found;
  } cases[] = {
      {&part, "LINE2", true},         // the 2D script
      {&part, "line2", true},         // another case
      {&part, "NO_SUCH_WORD", false},
      {&part, "", false},
      {&text, "frame_width", true},
      {&text, "Width * 2", true},
      {&text, "Frame_Widths", false},
      {&pict, "Frame_Width", false},  // a picture has no scripts
      // Lines ended by CR alone, the word far behind the first block read.
      {&crText, "Far_Word", true},
  };
  for (const auto& c : cases) EXPECT_EQ(SourceHasWord(c.file, c.word), c.found) << c.word;
  EXPECT_FALSE(SourceHasWord(&text, nullptr));
  // The search leaves no source open behind it: the next open reads from the start.
  char first[256];
  ASSERT_EQ(OpenScriptSource(&text, nullptr, nullptr, 3, first), 0);
  EXPECT_EQ(std::strncmp(first, "first line", 10), 0);
}

TEST_F(ScriptSources, CompiledCodeIsCachedPerFileStateAndLeavesThePartAlone) {
  const tb::FSSpec spec = File("part.mpo", "GSYM", "not a part: the cache keys on the file, not its content");
  uint32_t before = 0;
  ASSERT_EQ(GetFileModDate(&spec, &before), 0);
  tb::Handle code = NewHdl(8);
  std::memcpy(*code, "CODE-2D!", 8);
  int16_t resErr = 0;
  // The flag true leaves the handle with the caller, who uses it again below. With false the call
  // takes it over and sets the variable to null, so it must not be disposed of afterwards.
  ASSERT_EQ(WriteCompiledCode(&spec, &code, 8, true, 2, &resErr), 0);
  ASSERT_NE(code, nullptr);
  std::memcpy(*code, "NEWER-2D", 8);
  // Only 6 of the 8 bytes are stored, and they replace the earlier code of kind 2; the read below
  // gives "NEWER-".
  ASSERT_EQ(WriteCompiledCode(&spec, &code, 6, false, 2, &resErr), 0);
  EXPECT_EQ(code, nullptr);
  tb::Handle ui = NewHdl(2);
  std::memcpy(*ui, "UI", 2);
  // Another kind of the same file is kept beside kind 2 and does not replace it.
  ASSERT_EQ(WriteCompiledCode(&spec, &ui, 2, false, 4, &resErr), 0);
  tb::Handle got = nullptr;
  // The caller owns the handle that comes back and disposes of it.
  ASSERT_EQ(ReadCompiledCode(&spec, &got, 2), 0);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::string(*got, GetHdlSize(got)), "NEWER-");
  DisposeHdl(got);
  // No code for a kind is no error: the result is 0 and the handle null. Callers have to test the
  // handle, not just the result.
  ASSERT_EQ(ReadCompiledCode(&spec, &got, 3), 0);
  EXPECT_EQ(got, nullptr);
  uint32_t after = 0;
  ASSERT_EQ(GetFileModDate(&spec, &after), 0);
  EXPECT_EQ(after, before);
  // A changed part file finds no code of its earlier state.
  tb::Handle values = NewHdl(2);
  std::memcpy(*values, "VL", 2);
  ASSERT_EQ(WriteCompiledCode(&spec, &values, 2, false, 5, &resErr), 0);
  // Kind 4 was stored above, so the null handle that follows comes from the changed file and not
  // from an empty cache.
  std::ofstream(root_ + "/src/part.mpo", std::ios::binary | std::ios::app) << "more";
  ASSERT_EQ(ReadCompiledCode(&spec, &got, 4), 0);
  EXPECT_EQ(got, nullptr);
  // Removing drops the code of every kind, the interface's and the value lists' too, and leaves the
  // part file as it was.
  for (int16_t kind : {1, 2, 3, 4, 5}) {
    // Stored afresh for the changed file, so that the removal below has something to drop for
    // kinds 1 to 5.
    tb::Handle c = NewHdl(4);
    std::memcpy(*c, "CODE", 4);
    ASSERT_EQ(WriteCompiledCode(&spec, &c, 4, false, kind, &resErr), 0) << kind;
  }
  for (int16_t kind : {4, 5}) {
    ASSERT_EQ(ReadCompiledCode(&spec, &got, kind), 0);
    ASSERT_NE(got, nullptr) << kind;
    DisposeHdl(got);
  }
  ASSERT_EQ(GetFileModDate(&spec, &before), 0);
  ASSERT_EQ(RemoveCompiledCode(&spec), 0);
  for (int16_t kind : {1, 2, 3, 4, 5}) {
    ASSERT_EQ(ReadCompiledCode(&spec, &got, kind), 0) << kind;
    EXPECT_EQ(got, nullptr) << kind;
    if (got != nullptr) DisposeHdl(got);
  }
  ASSERT_EQ(GetFileModDate(&spec, &after), 0);
  EXPECT_EQ(after, before);
  // A kind outside 1 to 5 is an error, not just an empty result.
  EXPECT_EQ(ReadCompiledCode(&spec, &got, 6), -1111);
  tb::FSSpec none = spec;
  // name[0] is the length byte, so this changes the first letter and asks for "qart.mpo", a file
  // that does not exist.
  none.name[1] = 'q';
  EXPECT_EQ(ReadCompiledCode(&none, &got, 2), -1111);
}

TEST_F(ScriptSources, APartsParametersAreItsRecordsWithAAndB) {
  ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
  tb::Handle list = ListOf({"src"});
  ASSERT_EQ(LoadLibraries(list), 4);
  DisposeHdl(list);
  tb::Handle pars = nullptr;
  int32_t size = 0;
  // The name matches without regard to case. The handle returned is the caller's to dispose of.
  ASSERT_EQ(GetLibPartParsByName("test table.MPO", &pars, &size), 0);
  ASSERT_NE(pars, nullptr);
  EXPECT_EQ(size, GetHdlSize(pars));
  EXPECT_EQ(CountParRecords(*pars, size), 4);
  // The name of the first record lies 16 bytes into the data.
  EXPECT_STREQ(*pars + 16, "A");
  DisposeHdl(pars);
  EXPECT_EQ(GetLibPartParsByName("absent.mpo", &pars, &size), -1);
  // The variable still held the disposed handle, so the null shows that a failed call clears it.
  EXPECT_EQ(pars, nullptr);
}

// The names scripts give: a part by its file name (with or without the extension), a text or a
// picture among the other library files; a name the library lacks is reported missing once per run.
TEST_F(ScriptSources, CalledPartsAndPicturesAreFoundByNameAndMissingNamesReportedOnce) {
  ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
  File("brick.jpg", "JPEG", "jpeg");
  File("notes.txt", "TEXT", "PRINT 1\n");
  tb::Handle list = ListOf({"src"});
  // Still 4 with the picture and the text in the folder: the count leaves out such other files.
  ASSERT_EQ(LoadLibraries(list), 4);
  DisposeHdl(list);
  // Starts a run: clears the opened marks and the list of names not found, on which the single
  // report of a name depends.
  ResetLibFileMarks();
  struct Case {
    const char* name;
    bool asMacro;
    int16_t result;
    int16_t status;
    const char* fileName;
  };
  // The order matters: "Ghost" has to come before "ghost", because the second lookup is silent
  // only after the first, and case does not make it a new name. On failure the spec still carries
  // the name asked for.
  const Case cases[] = {
      {"Test Table.mpo", true, 0, 0, "Test Table.mpo"},
      {"test table", true, 0, 0, "Test Table.mpo"},
      {"notes.txt", true, 0, 0, "notes.txt"},
      {"notes", true, 0, 0, "notes.txt"},
      {"brick", false, 0, 0, "brick.jpg"},
      {"notes", false, -1111, kSourceNotPicture, "notes.txt"},
      {"Ghost", true, -1111, kSourceMissingMacro, "Ghost"},
      {"ghost", true, -1111, 0, "ghost"},  // the second time in the run: not reported again
      {"Nowhere.jpg", false, -1111, kSourceMissingPicture, "Nowhere.jpg"},
      {"", true, -1111, 0, ""},
  };
  for (const Case& c : cases) {
    tb::FSSpec spec{};
    // Starts at -1 so that an expected 0 proves the call wrote it.
    int16_t status = -1;
    EXPECT_EQ(FindMacroSource(c.name, &spec, &status, c.asMacro, 0), c.result) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]), c.fileName) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(spec.vRefNum, vol_) << c.name;
      EXPECT_EQ(spec.parID, dir_) << c.name;
    }
  }
  // "Ghost" and "Nowhere.jpg". The empty name and the text asked for as a picture are not counted.
  EXPECT_EQ(CountNotFoundNames(), 2);
  // A picture lookup by itself reports a missing picture every time; a text is no picture.
  tb::FSSpec spec{};
  int16_t status = 0;
  EXPECT_EQ(FindPictureSource("Nowhere.jpg", &spec, &status), -1111);
  EXPECT_EQ(status, kSourceMissingPicture);
  EXPECT_EQ(FindPictureSource("Nowhere.jpg", &spec, &status), -1111);
  EXPECT_EQ(status, kSourceMissingPicture);
  EXPECT_EQ(FindPictureSource("notes.txt", &spec, &status), -1111);
  EXPECT_EQ(status, kSourceNotPicture);
  EXPECT_EQ(FindPictureSource("brick.jpg", &spec, &status), 0);
  // The result is an error code, so 0 means that the file is a picture.
  EXPECT_EQ(IsPictureFile(vol_, dir_, spec.name), 0);
  // A file marked opened in this run is not handed out again; a new run clears the marks.
  MarkLibFileOpened("notes.txt");
  EXPECT_FALSE(FindLibFileForScript("notes.txt", nullptr, nullptr, nullptr));
  MarkLibFileOpened("Test Lamp.mpl");
  EXPECT_FALSE(FindLibFileForScript("Test Lamp.mpl", nullptr, nullptr, nullptr));
  ResetLibFileMarks();
  EXPECT_EQ(CountNotFoundNames(), 0);
  int16_t volume = 0;
  int32_t folder = 0;
  EXPECT_TRUE(FindLibFileForScript("notes.txt", &volume, &folder, nullptr));
  EXPECT_TRUE(FindLibFileForScript("Test Lamp.mpl", &volume, &folder, nullptr));
  EXPECT_EQ(folder, dir_);
  // The parameters of a called part; another library file has none; an unknown name is refused.
  tb::FSSpec table{};
  ASSERT_EQ(FindMacroSource("Test Table", &table, &status, true, 0), 0);
  tb::Handle pars = nullptr;
  int32_t size = 0;
  ASSERT_EQ(GetMacroParList(&table, &pars, &size), 0);
  EXPECT_EQ(CountParRecords(*pars, size), 4);
  DisposeHdl(pars);
  tb::FSSpec notes{};
  ASSERT_EQ(FindMacroSource("notes", &notes, &status, true, 0), 0);
  EXPECT_EQ(GetMacroParList(&notes, &pars, &size), 0);
  EXPECT_EQ(pars, nullptr);
  // spec still names brick.jpg from the last picture lookup. Having no parameters gives 0 and no
  // list, while a name the library lacks gives -1.
  EXPECT_EQ(GetMacroParList(&spec, &pars, &size), 0);  // brick.jpg
  tb::FSSpec ghost{};
  // The lookup fails, but it leaves the name in ghost, and that is what the next call refuses.
  FindMacroSource("Ghost", &ghost, &status, true, 0);
  EXPECT_EQ(GetMacroParList(&ghost, &pars, &size), -1);
  // Objects by title, parts or files by name.
  char fileName[32];
  EXPECT_GT(FindObjectPartByName("TEST TABLE", &volume, &folder, fileName), 0);
  EXPECT_STREQ(fileName, "Test Table.mpo");
  // "Test Door" is in the library, as the next lookup shows, but it is not an object and so gives
  // 0.
  EXPECT_EQ(FindObjectPartByName("Test Door", &volume, &folder, fileName), 0);
  int32_t index = 0;
  bool isFile = true;
  EXPECT_TRUE(FindLibPartOrFile(nullptr, "Test Door", &index, &isFile));
  EXPECT_FALSE(isFile);
  EXPECT_TRUE(FindLibPartOrFile("brick.jpg", nullptr, &index, &isFile));
  EXPECT_TRUE(isFile);
  EXPECT_FALSE(FindLibPartOrFile(nullptr, "Ghost", &index, &isFile));
}

// A called part's symbol is on the 2D output's call stack while it runs; texts and pictures are not.
TEST_F(ScriptSources, ACalledPartIsPushedOnTheOutputCallStack) {
  ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
  File("notes.txt", "TEXT", "PRINT 1\n");
  tb::Handle list = ListOf({"src"});
  ASSERT_EQ(LoadLibraries(list), 4);
  DisposeHdl(list);
  ASSERT_EQ(InitOut2DStack(), 0);
  ASSERT_EQ(PushOut2DContext(true, false, 0, "", 0), 0);
  // With only the base context on the stack there is no caller.
  EXPECT_EQ(GetCallerSym2D(), nullptr);
  tb::FSSpec table{}, notes{};
  int16_t status = 0;
  ASSERT_EQ(FindMacroSource("Test Table", &table, &status, true, 0), 0);
  ASSERT_EQ(FindMacroSource("notes", &notes, &status, true, 0), 0);
  // False means that nothing was pushed, so no pop may follow. The one PopMacroSource below
  // belongs to the table alone.
  EXPECT_FALSE(PushMacroSource(&notes));
  ASSERT_TRUE(PushMacroSource(&table));
  tb::Handle sym = GetCallerSym2D();
  ASSERT_NE(sym, nullptr);
  const int32_t part = FindLibPartByName("Test Table", kLibKindObject, false);
  ASSERT_GT(part, 0);
  // Compares sizes only, which is enough to tell that a symbol of the loaded part's length was
  // pushed.
  EXPECT_EQ(GetHdlSize(sym), GetHdlSize(LibPartSymbolData(part)));
  PopMacroSource();
  EXPECT_EQ(GetCallerSym2D(), nullptr);
  PopOut2DContext();
  DisposeOut2DStack();
}

// Binary 3D and compiled-script sections by sub-index: absent or empty ones are -6000.
TEST_F(ScriptSources, BinarySectionsAreFoundBySubIndex) {
  ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
  tb::FSSpec table{};
  const unsigned char name[] = {14, 'T', 'e', 's', 't', ' ', 'T', 'a', 'b', 'l', 'e', '.', 'm', 'p', 'o'};
  ASSERT_EQ(tb::FSMakeFSSpec(vol_, dir_, name, &table), tb::noErr);
  int16_t count = 0;
  int16_t ids[16] = {};
  EXPECT_EQ(Get3DBinaryIds(&table, &count, ids), kSectionNone);
  int32_t offset = 0, length = 0;
  EXPECT_EQ(Find3DBinarySection(&table, 1, &offset, &length), kSectionNone);
  EXPECT_EQ(FindQZLPSection(&table, 0, &offset, &length), kSectionNone);
  // A section added to the file is found where it was written.
  int16_t ref = 0;
  ASSERT_EQ(tb::FSpOpenDF(&table, tb::fsRdWrPerm, &ref), tb::noErr);
  LibPartFileHeader header{};
  tb::Handle directory = nullptr;
  ASSERT_EQ(ReadLibSectDirCopy(ref, &header, &directory), 0);
  int32_t eof = 0;
  ASSERT_EQ(tb::GetEOF(ref, &eof), tb::noErr);
  // The section is written at the file position, so it has to stand at the end or it would
  // overwrite what the part already holds.
  ASSERT_EQ(tb::SetFPos(ref, tb::fsFromStart, eof), tb::noErr);
  const std::string bin(40, 'b');
  ASSERT_EQ(AddLibSectFromBytes(ref, kSect3DBN, 2, bin.data(), 40, &header, directory), 0);
  // The section can be found only once the directory that lists it is in the file. The file is
  // then closed before the lookups open it by its spec.
  ASSERT_EQ(WriteLibPartDir(ref, &header, directory), 0);
  tb::FSClose(ref);
  DisposeHdl(directory);
  EXPECT_EQ(Get3DBinaryIds(&table, &count, ids), 0);
  EXPECT_EQ(count, 1);
  // The list holds the sub-index given to the section, 2, not its place among the sections; the
  // search below asks with that number.
  EXPECT_EQ(ids[0], 2);
  ASSERT_EQ(Find3DBinarySection(&table, 2, &offset, &length), 0);
  EXPECT_EQ(length, 40);
  EXPECT_GE(offset, eof);
  const tb::FSSpec absent = File("absent.mpo", "GSYM", "");
  // Leaves a spec with a good volume and folder but no file behind it.
  tb::FSpDelete(&absent);
  EXPECT_NE(Get3DBinaryIds(&absent, &count, ids), 0);
}

// A script that names a file without a folder gets the text of an open QZL text window of that name:
// written into the temporary folder with DOS line ends, for the run that asked (which deletes it).
TEST_F(ScriptSources, AnOpenScriptTextWindowOfTheNameBecomesATemporaryScriptFile) {
  tb::WindowPtr w = OpenWinOfKind("Probe.gsm", "Probe.gsm", 44, nullptr);
  ASSERT_NE(w, nullptr);
  const std::string text = "LINE2 0, 0, A, B\rHOTSPOT2 0, 0\r";
  ASSERT_TRUE(InsertTextWin(text.data(), static_cast<int32_t>(text.size()), w));
  tb::FSSpec spec{};
  // Length byte and nine letters, without a closing zero. Volume and folder stay 0, which is what
  // makes this a name without a place, and the case differs from the window's title on purpose of
  // the match.
  std::memcpy(spec.name, "\x09probe.GSM", 10);
  ASSERT_EQ(MakeTempPartOfWin(&spec), 0);
  EXPECT_NE(spec.parID, 0);
  int16_t ref = 0;
  ASSERT_EQ(tb::FSpOpenDF(&spec, tb::fsRdPerm, &ref), tb::noErr);
  char buf[128] = {};
  // Goes in as the room in the buffer and comes back as the bytes read. The file is shorter than
  // 128 bytes, so the read runs into its end and its result is not checked: 31 characters in the
  // window give 33 bytes, one more for each line end.
  int32_t n = sizeof buf;
  tb::FSRead(ref, &n, buf);
  tb::FSClose(ref);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "LINE2 0, 0, A, B\r\nHOTSPOT2 0, 0\r\n");
  tb::FInfo info{};
  ASSERT_EQ(tb::FSpGetFInfo(&spec, &info), tb::noErr);
  int32_t type = 0;
  ASSERT_TRUE(GetFileKindInfo(28, nullptr, nullptr, nullptr, &type, nullptr));
  EXPECT_EQ(info.fdType, static_cast<tb::OSType>(type));
  // The run deletes it.
  const tb::FSSpec made = spec;
  DeleteTempLibFile(&spec);
  EXPECT_EQ(spec.parID, 0);
  EXPECT_EQ(tb::FSpGetFInfo(&made, &info), tb::fnfErr);
  // No window of another name; a reference that has its place is left alone.
  tb::FSSpec other{};
  std::memcpy(other.name, "\x05Other", 6);
  EXPECT_FALSE(TempPartFromOpenWin(&other));
  EXPECT_EQ(MakeTempPartOfWin(&other), tb::fnfErr);
  EXPECT_EQ(other.parID, 0);
  // The window of this name is still open and the file is gone, yet the folder in the spec alone
  // is enough to leave it as it is.
  tb::FSSpec placed = made;
  EXPECT_FALSE(TempPartFromOpenWin(&placed));
  DisposeWin(w);
}

}  // namespace

}  // namespace script_sources_test
