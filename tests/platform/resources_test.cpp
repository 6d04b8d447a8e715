/*
 * Runs the Resource Manager and the resource compiler on real files in a temporary host folder. A
 * test usually makes a file through the fixture, adds resources to it while it is the current
 * file, closes it so that it is written, then reopens it and compares what comes back. The fixture
 * notes the open files and forks before a test and expects the same counts after it, so each
 * reference a test opens has to be in its list or be closed. The compiler tests run the built tool
 * as a separate process and read its output through the same calls.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/cursors.h"
#include "platform/toolbox/resources.h"

namespace resources_test {

namespace {

using namespace tb;

// A Pascal string made in place for a call's argument. The pointer it gives leads into the object
// itself, so with a temporary it is good only until the end of the full expression.
struct PName {
  Str255 s;
  explicit PName(const char* c) { CopyCStringToPascal(c, s); }
  operator StringPtr() { return s; }
};

// A file that cannot be opened reads as an empty string, with no failure reported here.
std::string HostRead(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void HostWrite(const std::string& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary);
  out << data;
}

// The caller owns the new handle until AddResource succeeds; after that it belongs to the resource
// file and must not be disposed here.
Handle HandleOf(const std::string& bytes) {
  Handle h = NewHandle(static_cast<Size>(bytes.size()));
  if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// A null handle and an empty one both give "", so a test that must tell them apart checks for null
// first.
std::string BytesOf(Handle h) { return h && *h ? std::string(*h, static_cast<size_t>(GetHandleSize(h))) : ""; }

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/mxresXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(HostPathToDirID(root_, &vol_, &dir_), noErr);
    // Baselines rather than zero, because another test in the same process may already have opened
    // the program's own resource files.
    files_ = CountOpenResFiles();
    forks_ = CountOpenForks();
    cur_ = CurResFile();
  }
  void TearDown() override {
    // Files left open are closed before the counts are compared and before their folder is
    // removed, also when an ASSERT ended the test early.
    for (int16_t ref : opened_) CloseResFile(ref);
    UseResFile(cur_);
    EXPECT_EQ(CountOpenResFiles(), files_);
    EXPECT_EQ(CountOpenForks(), forks_);
    emu::RemoveHostTree(root_);
  }
  int16_t MakeFile(const char* name) {
    HCreateResFile(vol_, dir_, PName(name));
    EXPECT_EQ(ResError(), noErr);
    // Opening also makes the file current, which is why the tests can call AddResource right after
    // this without naming a file.
    int16_t ref = HOpenResFile(vol_, dir_, PName(name), fsRdWrPerm);
    EXPECT_GT(ref, 0);
    opened_.push_back(ref);
    return ref;
  }
  int16_t OpenFile(const char* name, int8_t perm) {
    int16_t ref = HOpenResFile(vol_, dir_, PName(name), perm);
    // Failed opens return -1 and stay out of the list, so TearDown never tries to close them.
    if (ref > 0) opened_.push_back(ref);
    return ref;
  }
  void Close(int16_t ref) {
    CloseResFile(ref);
    EXPECT_EQ(ResError(), noErr);
    // Taken off the list so that TearDown does not close the reference a second time.
    opened_.erase(std::remove(opened_.begin(), opened_.end(), ref), opened_.end());
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int32_t files_ = 0;
  int32_t forks_ = 0;
  int16_t cur_ = 0;
  std::vector<int16_t> opened_;
};

TEST_F(ResourcesTest, WrittenFileReadsBackIdentically) {
  int16_t ref = MakeFile("doc");
  struct Item {
    const char* type;
    int16_t id;
    const char* name;
    // Built with an explicit length, since the data holds zero bytes: the first item is the count
    // 0 2, then 3 "one" and 3 "two", 10 bytes in all.
    std::string data;
  } items[] = {
      {"STR#", 128, "list", std::string("\0\2\3one\3two", 10)},
      {"STR#", -5, nullptr, std::string("\0\0", 2)},
      {"DATA", 1000, "blob", std::string(70000, 'z')},
      {"DATA", 7, nullptr, std::string()},
      {"vers", 1, "", std::string("\1\2\3", 3)},
  };
  for (auto& it : items) {
    // FourCC takes an array of five chars, so the pointer is cast back to the four-letter literal
    // with its terminator; a shorter type string would be read past its end. The temporary PName
    // lives until AddResource returns.
    AddResource(HandleOf(it.data), FourCC(*reinterpret_cast<const char(*)[5]>(it.type)), it.id,
                it.name ? PName(it.name).s : nullptr);
    ASSERT_EQ(ResError(), noErr);
  }
  Handle locked = Get1Resource(FourCC("DATA"), 7);
  ASSERT_NE(locked, nullptr);
  // Set before the close, so that the attributes have to come back from the file and not from
  // memory.
  SetResAttrs(locked, resPurgeable | resLocked);
  Close(ref);
  std::string first = HostRead(root_ + "/._doc");

  ref = OpenFile("doc", fsRdWrPerm);
  ASSERT_GT(ref, 0);
  // Five resources but three types: 'STR#' and 'DATA' have two each, 'vers' one.
  EXPECT_EQ(Count1Types(), 3);
  EXPECT_EQ(Count1Resources(FourCC("DATA")), 2);
  for (auto& it : items) {
    ResType type = FourCC(*reinterpret_cast<const char(*)[5]>(it.type));
    Handle h = Get1Resource(type, it.id);
    ASSERT_NE(h, nullptr) << it.type << it.id;
    EXPECT_EQ(BytesOf(h), it.data);
    Str255 name;
    int16_t id = 0;
    ResType t = 0;
    GetResInfo(h, &id, &t, name);
    // A resource added with a null name and one added with "" both read back with an empty name.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), it.name ? it.name : "");
    EXPECT_EQ(HomeResFile(h), ref);
  }
  EXPECT_EQ(GetResAttrs(Get1Resource(FourCC("DATA"), 7)), resPurgeable | resLocked);
  // The resource was added as "blob": names are matched without regard to case.
  Handle named = Get1NamedResource(FourCC("DATA"), PName("BLOB"));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(GetResourceSizeOnDisk(named), 70000);
  // Marking the map changed rewrites it byte for byte the same.
  SetResFileAttrs(ref, mapChanged);
  Close(ref);
  EXPECT_EQ(HostRead(root_ + "/._doc"), first);
}

TEST_F(ResourcesTest, ChangesRemovalsAndWrittenResourcesPersist) {
  int16_t ref = MakeFile("doc");
  AddResource(HandleOf("aaaa"), FourCC("DATA"), 1, nullptr);
  AddResource(HandleOf("bbbb"), FourCC("DATA"), 2, nullptr);
  AddResource(HandleOf("cccc"), FourCC("DATA"), 3, nullptr);
  Close(ref);
  ref = OpenFile("doc", fsRdWrPerm);
  Handle a = Get1Resource(FourCC("DATA"), 1);
  // Growing from 4 to 6 bytes means the data no longer fits its old place in the file.
  // WriteResource writes it at once, whereas resource 3 below is only marked and left for the
  // close.
  SetHandleSize(a, 6);
  std::memcpy(*a, "AAAAAA", 6);
  ChangedResource(a);
  WriteResource(a);
  ReleaseResource(a);
  Handle removed = Get1Resource(FourCC("DATA"), 2);
  RemoveResource(removed);
  EXPECT_EQ(ResError(), noErr);
  DisposeHandle(removed);  // no longer a resource: the caller's to dispose
  Handle c = Get1Resource(FourCC("DATA"), 3);
  std::memcpy(*c, "CCCC", 4);
  ChangedResource(c);
  ReleaseResource(c);  // released before the file is written: the change is kept
  // Ids 1 and 3 are in use and 2 is free again, yet the answer is 128: ids below that are not
  // handed out.
  EXPECT_EQ(Unique1ID(FourCC("DATA")), 128);
  Close(ref);
  ref = OpenFile("doc", fsRdPerm);
  EXPECT_EQ(BytesOf(Get1Resource(FourCC("DATA"), 1)), "AAAAAA");
  EXPECT_EQ(Get1Resource(FourCC("DATA"), 2), nullptr);
  // Read straight after the failed lookup, before another call can replace the error.
  EXPECT_EQ(ResError(), resNotFound);
  EXPECT_EQ(BytesOf(Get1Resource(FourCC("DATA"), 3)), "CCCC");
  // A read-only file takes no changes.
  Handle refused = HandleOf("x");
  AddResource(refused, FourCC("DATA"), 9, nullptr);
  EXPECT_EQ(ResError(), wrPermErr);
  // The refused handle never became a resource, so it is still the test's to dispose.
  DisposeHandle(refused);
}

TEST_F(ResourcesTest, SearchGoesFromTheCurrentFileToOlderOnes) {
  int16_t older = MakeFile("older");
  AddResource(HandleOf("old"), FourCC("TEST"), 1, nullptr);
  AddResource(HandleOf("only old"), FourCC("TEST"), 2, nullptr);
  int16_t newer = MakeFile("newer");
  AddResource(HandleOf("new"), FourCC("TEST"), 1, nullptr);
  EXPECT_EQ(CurResFile(), newer);
  EXPECT_EQ(BytesOf(GetResource(FourCC("TEST"), 1)), "new");
  EXPECT_EQ(BytesOf(GetResource(FourCC("TEST"), 2)), "only old");
  EXPECT_EQ(Get1Resource(FourCC("TEST"), 2), nullptr);
  // Counts over all open files, two in the older and one in the newer; the id 1 that both hold
  // counts twice.
  EXPECT_EQ(CountResources(FourCC("TEST")), 3);
  UseResFile(older);
  EXPECT_EQ(BytesOf(GetResource(FourCC("TEST"), 1)), "old");
  UseResFile(newer);
  // Opening an open file again answers the same reference.
  EXPECT_EQ(HOpenResFile(vol_, dir_, PName("older"), fsRdWrPerm), older);
  // Reopening makes the file current again, although the newer one was. The call bypasses
  // OpenFile, so the reference is not listed twice for closing.
  EXPECT_EQ(CurResFile(), older);
}

TEST_F(ResourcesTest, DamagedMapsAreRefused) {
  // A valid file with one 'DATA' 1 of 4 bytes, to be damaged field by field.
  int16_t ref = MakeFile("good");
  // The resource has a name so that its reference holds a real name offset, which the last damage
  // can push out of the map.
  AddResource(HandleOf("abcd"), FourCC("DATA"), 1, PName("n"));
  Close(ref);
  std::string good = HostRead(root_ + "/._good");
  std::string fork = good.substr(110);  // the side file's resource fork
  auto be32 = [](const std::string& s, size_t o) {
    // The casts to uint8_t keep a byte above 0x7F from being sign-extended into the higher bytes.
    return (uint32_t(uint8_t(s[o])) << 24) | (uint32_t(uint8_t(s[o + 1])) << 16) |
           (uint32_t(uint8_t(s[o + 2])) << 8) | uint8_t(s[o + 3]);
  };
  auto put32 = [](std::string& s, size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[o + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
  };
  uint32_t mapOff = be32(fork, 4);
  struct Damage {
    const char* what;
    // Gets the fork and the map's offset m, and cuts the fork or overwrites one byte. The type
    // list at m + 28 is a 2-byte count and, with a single type, one 8-byte entry, so the only
    // reference starts at m + 28 + 10. A first byte of 0x7F turns the reference list's offset 10
    // into 0x7F0A, or 32522, far outside the map.
    void (*apply)(std::string&, uint32_t);
  } damages[] = {
      {"truncated", [](std::string& f, uint32_t) { f.resize(f.size() - 3); }},
      {"map beyond the end", [](std::string& f, uint32_t) { f[4] = 0x7F; }},
      {"data length beyond the end", [](std::string& f, uint32_t) { f[8] = 0x10; }},
      {"type count too large", [](std::string& f, uint32_t m) { f[m + 28] = 0x40; }},
      {"reference list outside the map", [](std::string& f, uint32_t m) { f[m + 28 + 2 + 6] = 0x7F; }},
      {"data offset outside the data", [](std::string& f, uint32_t m) { f[m + 28 + 10 + 5] = 0x7F; }},
      {"resource length too large", [](std::string& f, uint32_t) { f[256] = 0x01; }},
      {"name outside the map", [](std::string& f, uint32_t m) { f[m + 28 + 10 + 2] = 0x70; }},
  };
  (void)put32;
  for (auto& d : damages) {
    // A fresh copy each time, so that one damage at a time is tested.
    std::string bad = fork;
    d.apply(bad, mapOff);
    HostWrite(root_ + "/bad", "");
    HostWrite(root_ + "/._bad", good.substr(0, 110) + bad);
    // The side file's resource fork length must match the damaged fork.
    std::string side = HostRead(root_ + "/._bad");
    // Byte 58: past the 26-byte header and two 12-byte entries, then 8 into the third, where its
    // length stands. Only the truncated case changes the value; without this it could fail on the
    // length instead of on its map.
    put32(side, 26 + 2 * 12 + 8, static_cast<uint32_t>(bad.size()));
    HostWrite(root_ + "/._bad", side);
    int32_t files = CountOpenResFiles();
    EXPECT_EQ(OpenFile("bad", fsRdPerm), -1) << d.what;
    EXPECT_EQ(ResError(), mapReadErr) << d.what;
    // A refused open must not leave a half-opened file behind.
    EXPECT_EQ(CountOpenResFiles(), files) << d.what;
  }
  // A file without a resource fork cannot be opened as one.
  HostWrite(root_ + "/plain", "x");
  EXPECT_EQ(OpenFile("plain", fsRdPerm), -1);
  EXPECT_EQ(ResError(), eofErr);
}

TEST_F(ResourcesTest, IndexedStringsStayInsideTheirList) {
  int16_t ref = MakeFile("doc");
  AddResource(HandleOf(std::string("\0\3\2ab\0\3xyz", 10)), FourCC("STR#"), 1, nullptr);
  // Claims five items but holds two, the second cut short.
  AddResource(HandleOf(std::string("\0\5\1q\x7Fzz", 7)), FourCC("STR#"), 2, nullptr);
  Str255 s;
  GetIndString(s, 1, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "ab");
  GetIndString(s, 1, 2);
  EXPECT_EQ(s[0], 0);
  GetIndString(s, 1, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "xyz");
  for (int16_t index : {0, 4, -1}) {
    // A length no answer here has, so a call that left the string untouched would be noticed.
    s[0] = 9;
    GetIndString(s, 1, index);
    EXPECT_EQ(s[0], 0) << index;
  }
  GetIndString(s, 2, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "q");
  // Item 2 claims 127 bytes where two are left, and 3 and 5 lie within the claimed count but past
  // the data. All three must give an empty string.
  for (int16_t index : {2, 3, 5}) {
    s[0] = 9;
    GetIndString(s, 2, index);
    EXPECT_EQ(s[0], 0) << index;
  }
  char c[256];
  getindstring(c, 1, 3);
  EXPECT_STREQ(c, "xyz");
  Close(ref);
}

// In a process of its own (the child runs this test alone, before anything else used the Resource
// Manager): the program's file is known to the first caller that asks for it, whatever ran before.
TEST(ProgramResourcesDeathTest, TheProgramsFileIsOpenForTheFirstQuestion) {
  // This style starts the test program anew for the child instead of only forking it, so resource
  // files opened by earlier tests are not inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(LMGetCurApRefNum() > 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(ProgramResources, CompiledResourcesAreReadAtRunTime) {
  ASSERT_EQ(OpenProgramResFiles(), noErr);
  EXPECT_GT(LMGetCurApRefNum(), 0);
  char text[256];
  getindstring(text, 801, 2);
  EXPECT_STREQ(text, "The disk is full.");
  getindstring(text, 10000, 37);
  EXPECT_STREQ(text, "3D_S%d");
  getindstring(text, 10000, 43);
  EXPECT_STREQ(text, "hiTmp6");
  StringHandle str = GetString(830);
  ASSERT_NE(str, nullptr);
  EXPECT_GT((*str)[0], 0);
  // The national texts are searched before the program's own.
  EXPECT_NE(HomeResFile(GetResource(FourCC("STR#"), 801)), LMGetCurApRefNum());
  EXPECT_EQ(HomeResFile(GetResource(FourCC("STR#"), 10000)), LMGetCurApRefNum());
}

// The resource compiler of the build, run on text of the test's own.
class ResourceCompiler : public ResourcesTest {
 protected:
  // Returns the status from the shell, 0 when the tool succeeded. The input file is overwritten at
  // each call.
  int Compile(const std::string& text, const std::string& out) {
    HostWrite(root_ + "/in.txt", text);
    std::string tool = GetProgramFolderPath() + "/rescomp";  // built beside the test programs
    std::string cmd = tool + " " + root_ + "/" + out + " " + root_ + "/in.txt 2>/dev/null";
    return std::system(cmd.c_str());
  }
};

TEST_F(ResourceCompiler, CompilesEveryKindOfContent) {
  std::string rows;
  for (int r = 0; r < 16; ++r) {
    std::string row(16, '.');
    row[static_cast<size_t>(r)] = '#';     // black on the diagonal
    // Never lands on the '#', since r and 15 - r cannot be equal for a whole r.
    row[15 - static_cast<size_t>(r)] = 'o';  // white on the other one
    if (r == 0) row[1] = 'x';               // one inverted pixel
    rows += "    " + row + "\n";
  }
  std::string text =
      "# a test file\n"
      "CURS 400 \"diagonal\" purgeable\n" + rows + "    hotspot 3 4\n"
      "DATA 5\n"
      "    int16 1 -2   # a comment\n"
      "    le32 258\n"
      "    cstr \"ab\" 4\n"
      "    pstr \"\xC3\xA9\\x01\"\n"
      "    ostype TEXT\n"
      "    hex 00ff 7f\n"
      "    zero 2\n"
      "STRf 6\n"
      "    \"one\"\n"
      "    \"\"\n"
      "PAT# 7\n"
      "    #.#.#.#.\n    .#.#.#.#\n    #.#.#.#.\n    .#.#.#.#\n"
      "    #.#.#.#.\n    .#.#.#.#\n    #.#.#.#.\n    .#.#.#.#\n";
  ASSERT_EQ(Compile(text, "out.rsrc"), 0);
  int16_t ref = HOpenDataResFile(vol_, dir_, PName("out.rsrc"), fsRdPerm);
  ASSERT_GT(ref, 0);
  // Listed by hand, because OpenFile opens a resource fork and the compiler's output keeps its
  // resources in the data fork.
  opened_.push_back(ref);
  // In order: two big-endian words, 258 with its low byte first, "ab" padded to 4 bytes, a counted
  // string whose UTF-8 e acute became the single byte E9, the type, the hex bytes and two zeros,
  // 24 bytes in all.
  EXPECT_EQ(BytesOf(Get1Resource(FourCC("DATA"), 5)),
            std::string("\x00\x01\xFF\xFE\x02\x01\x00\x00" "ab\0\0" "\x02\xE9\x01" "TEXT" "\x00\xFF\x7F" "\0\0", 24));
  EXPECT_EQ(BytesOf(Get1Resource(FourCC("STRf"), 6)), std::string("one\0\0", 5));
  EXPECT_EQ(BytesOf(Get1Resource(FourCC("PAT#"), 7)), std::string("\0\1\xAA\x55\xAA\x55\xAA\x55\xAA\x55", 10));
  Handle curs = Get1Resource(FourCC("CURS"), 400);
  EXPECT_EQ(GetResAttrs(curs), resPurgeable);
  CursHandle c = GetCursor(400);
  ASSERT_NE(c, nullptr);
  // Asking again gives the same handle, not a second copy.
  EXPECT_EQ(GetCursor(400), c);
  EXPECT_EQ((*c)->data[0], 0x8000 | 0x4000);  // black and inverted pixels carry data
  EXPECT_EQ((*c)->mask[0], 0x8000 | 0x0001);  // black and white pixels carry the mask
  EXPECT_EQ((*c)->data[5], 0x8000 >> 5);
  // Row 5 has its '#' in column 5 and its 'o' in column 10, so the mask is 0x0420 and the data
  // only 0x0400.
  EXPECT_EQ((*c)->mask[5], (0x8000 >> 5) | (0x8000 >> 10));
  EXPECT_EQ((*c)->hotSpot.v, 3);
  EXPECT_EQ((*c)->hotSpot.h, 4);
  EXPECT_EQ(GetCursor(401), nullptr);
}

TEST_F(ResourceCompiler, RefusesBadTextAndWritesNothing) {
  // Among the rules broken: an id must fit 16 bits signed (70000 is above 32767), a type and id
  // may appear once, and a cursor needs all its rows at full width.
  const char* bad[] = {
      "STRf 1\n    \"" "0123456789012345678901234567890123456789012345678901234567890123456789"
      "0123456789012345678901234567890123456789012345678901234567890\"\n",  // 127 characters
      "DATA 1\n    word 5\n",
      "STR# 1\n    \"unclosed\n",
      "CURS 1\n    ....\n",
      "    \"content before a header\"\n",
      "STR# 1\n    \"a\"\nSTR# 1\n    \"b\"\n",
      "DATA 1\n    pstr \"\xE4\xB8\xAD\"\n",  // no Windows-1252 code
      "DATA 70000\n",
  };
  for (const char* text : bad) {
    EXPECT_NE(Compile(text, "bad.rsrc"), 0) << text;
    struct stat st {};
    // All the texts share one output name, so a file left by any of them would fail the cases
    // after it too.
    EXPECT_NE(stat((root_ + "/bad.rsrc").c_str(), &st), 0) << text;
  }
}

}  // namespace

}  // namespace resources_test
