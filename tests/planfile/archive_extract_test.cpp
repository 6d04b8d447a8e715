// The library files of an archive plan extracted into the library folder: the folders of each path,
// the names a file of the other platform gets, the line ends of its texts, and the refusal of every
// section whose paths or sizes do not hold.
#include "planfile/archive_extract.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/plan_stream.h"
#include "library/lib_folder_fixture.h"
#include "planfile/archive_names.h"
#include "planfile/plan_services.h"
#include "planfile/text_line_ends.h"
#include "platform/toolbox/memory.h"

namespace archive_extract_test {

namespace {

// One embedded file as the writer lays it out.
struct Entry {
  int16_t kind = 5;
  uint32_t created = 1000000;
  uint32_t modified = 2000000;
  std::string creator = "MVDX";
  std::string type = "GSYM";
  std::vector<std::string> path;
  std::string data;
  // Damage: a length to state in place of the true one of component 0, a data size to state, bytes
  // added to the section's length.
  int32_t badLength = -1;
  int32_t badDataSize = -1;
  int32_t extraLength = 0;
};

void Put(std::string& s, const void* p, size_t n) { s.append(static_cast<const char*>(p), n); }
void PutType(std::string& s, const std::string& t) {
  const uint32_t v = (static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24) |
                     (static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16) |
                     (static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 8) | static_cast<uint8_t>(t[3]);
  Put(s, &v, 4);
}

// The body of a section 108 and its length (the one the head would state).
std::string Body(const Entry& e, int32_t* length) {
  std::string s;
  Put(s, &e.kind, 2);
  Put(s, &e.created, 4);
  Put(s, &e.modified, 4);
  PutType(s, e.creator);
  PutType(s, e.type);
  const auto n = static_cast<int16_t>(e.path.size());
  Put(s, &n, 2);
  for (size_t i = 0; i < e.path.size(); ++i) {
    const int32_t l = i == 0 && e.badLength >= 0 ? e.badLength : static_cast<int32_t>(e.path[i].size()) + 1;
    Put(s, &l, 4);
    s += static_cast<char>(e.path[i].size());
    s += e.path[i];
  }
  const int32_t size = e.badDataSize >= 0 ? e.badDataSize : static_cast<int32_t>(e.data.size());
  const int32_t rsrc = 0;
  Put(s, &size, 4);
  Put(s, &rsrc, 4);
  s += e.data;
  *length = static_cast<int32_t>(s.size()) + e.extraLength;
  return s;
}

class Extract : public LibFolderFixtureOn<> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    ResetPlanStream();
    lib_ = Folder("Lib");
    tb::Handle list = ListOf({"Lib"});
    SetLibFolderList(&list);
    Folder("Outside");
    header_.byteOrder = 0x5757;
  }
  void TearDown() override {
    ResetPlanStream();
    LibFolderFixtureOn<>::TearDown();
  }
  // Extracts the bodies from a file holding them back to back; the results.
  std::vector<int16_t> Run(const std::vector<Entry>& entries, uint8_t* missing = nullptr) {
    std::string file;
    std::vector<int32_t> lengths;
    for (const Entry& e : entries) {
      int32_t length = 0;
      file += Body(e, &length);
      lengths.push_back(length);
    }
    const std::string host = root_ + "/archive.bin";
    std::ofstream(host, std::ios::binary | std::ios::trunc).write(file.data(), static_cast<std::streamsize>(file.size()));
    int16_t vol = 0;
    int32_t dir = 0;
    EXPECT_EQ(tb::HostPathToDirID(root_, &vol, &dir), tb::noErr);
    int16_t ref = 0;
    const unsigned char name[] = "\x0b" "archive.bin";
    EXPECT_EQ(tb::HOpenDF(vol, dir, name, tb::fsRdPerm, &ref), tb::noErr);
    SetPlanRefNum(ref);
    std::vector<int16_t> results;
    int32_t at = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      StreamSetPos(ref, tb::fsFromStart, at);
      uint8_t m = 0;
      results.push_back(ExtractArchiveParts(header_, &m, lengths[i]));
      if (missing != nullptr) *missing = *missing | m;
      int32_t body = 0;
      Body(entries[i], &body);
      at += static_cast<int32_t>(Body(entries[i], &body).size());
    }
    SetPlanRefNum(0);
    tb::FSClose(ref);
    return results;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(root_ + "/" + rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& rel) const {
    struct stat st;
    return lstat((root_ + "/" + rel).c_str(), &st) == 0;
  }
  // Every item below the root, as relative paths.
  std::set<std::string> Tree(const std::string& rel = "") const {
    std::set<std::string> out;
    DIR* d = opendir((root_ + (rel.empty() ? "" : "/" + rel)).c_str());
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n == "." || n == ".." || n.compare(0, 2, "._") == 0) continue;
      const std::string r = rel.empty() ? n : rel + "/" + n;
      out.insert(r);
      struct stat st;
      if (lstat((root_ + "/" + r).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        for (const std::string& x : Tree(r)) out.insert(x);
      }
    }
    closedir(d);
    return out;
  }

  int32_t lib_ = 0;
  PlanFileHeader header_{};
};

Entry File(std::vector<std::string> path, std::string data) {
  Entry e;
  e.path = std::move(path);
  e.data = std::move(data);
  return e;
}

TEST_F(Extract, FilesOfThisPlatformAreMadeAsTheyAreWithTheirFoldersTypesAndDates) {
  Entry chair = File({"Furniture", "Seats", "Chair.gsm"}, "chair bytes");
  Entry table = File({"Furniture", "Table.gsm"}, std::string(70000, 't'));
  Entry empty = File({"Empty.gsm"}, "");
  EXPECT_EQ(Run({chair, table, empty}), (std::vector<int16_t>{0, 0, 0}));
  EXPECT_EQ(Read("Lib/Furniture/Seats/Chair.gsm"), "chair bytes");
  EXPECT_EQ(Read("Lib/Furniture/Table.gsm"), table.data);
  EXPECT_TRUE(Exists("Lib/Empty.gsm"));
  const unsigned char name[] = "\x09" "Chair.gsm";
  int32_t seats = 0;
  ASSERT_EQ(tb::HostPathToDirID(root_ + "/Lib/Furniture/Seats", &vol_, &seats), tb::noErr);
  tb::FInfo info{};
  ASSERT_EQ(tb::HGetFInfo(vol_, seats, name, &info), tb::noErr);
  EXPECT_EQ(info.fdType, tb::FourCC("GSYM"));
  EXPECT_EQ(info.fdCreator, tb::FourCC("MVDX"));
  uint32_t created = 0, modified = 0;
  ASSERT_EQ(GetFileDates(vol_, seats, name, &created, &modified), 0);
  EXPECT_EQ(modified, 2000000u);
}

// A file of the archive's name already in the library is the user's own and is never replaced: the
// same bytes are simply used; different bytes come beside it under a free name, which is listed.
TEST_F(Extract, AFileOfTheNameInTheLibraryIsKeptAndADifferentOneComesBesideIt) {
  Entry chair = File({"Seats", "Chair.gsm"}, "chair bytes");
  ClearArchiveRenames();
  EXPECT_EQ(Run({chair}), (std::vector<int16_t>{0}));
  EXPECT_TRUE(ArchiveRenames().empty());
  // The same file again: nothing new.
  EXPECT_EQ(Run({chair}), (std::vector<int16_t>{0}));
  EXPECT_EQ(Tree("Lib/Seats"), (std::set<std::string>{"Lib/Seats/Chair.gsm"}));
  EXPECT_TRUE(ArchiveRenames().empty());
  // Another chair of that name, twice: each comes under a name of its own, the user's stays.
  chair.data = "another chair";
  Entry third = chair;
  third.data = "a third chair";
  Folder("Lib/Seats/Chair1.gsm");  // a folder of the first free name is passed over too
  EXPECT_EQ(Run({chair, third}), (std::vector<int16_t>{0, 0}));
  EXPECT_EQ(Read("Lib/Seats/Chair.gsm"), "chair bytes");
  EXPECT_EQ(Read("Lib/Seats/Chair2.gsm"), "another chair");
  EXPECT_EQ(Read("Lib/Seats/Chair3.gsm"), "a third chair");
  ASSERT_EQ(ArchiveRenames().size(), 2u);
  EXPECT_EQ(ArchiveRenames()[0].kept, "Chair.gsm");
  EXPECT_EQ(ArchiveRenames()[0].made, "Chair2.gsm");
  EXPECT_EQ(ArchiveRenames()[1].made, "Chair3.gsm");
  ClearArchiveRenames();
}

TEST_F(Extract, ConvertedCopiesInAnArchiveOfThisPlatformAreSkipped) {
  Entry converted = File({"Picture.tif"}, "converted");
  converted.kind = 9;
  Entry background = File({"Sky.tif"}, "converted");
  background.kind = 10;
  Entry after = File({"After.gsm"}, "after");
  // The stream moves past each skipped section: the one after it is read where it starts.
  EXPECT_EQ(Run({converted, background, after}), (std::vector<int16_t>{0, 0, 0}));
  EXPECT_FALSE(Exists("Lib/Picture.tif"));
  EXPECT_FALSE(Exists("Lib/Sky.tif"));
  EXPECT_EQ(Read("Lib/After.gsm"), "after");
}

TEST_F(Extract, PathsAndSizesThatDoNotHoldAreRefusedAndNothingIsMadeOutsideTheFolder) {
  struct Case {
    const char* what;
    Entry entry;
  };
  auto with = [](std::vector<std::string> path, auto change) {
    Entry e = File(std::move(path), "data");
    change(e);
    return e;
  };
  auto none = [](Entry&) {};
  const Case cases[] = {
      {"parent folder", with({"..", "Outside", "Evil.gsm"}, none)},
      {"parent file", with({".."}, none)},
      {"current folder", with({".", "Evil.gsm"}, none)},
      {"absolute", with({"/tmp", "Evil.gsm"}, none)},
      {"separator", with({"a/../../Evil.gsm"}, none)},
      {"backslash", with({"..\\Evil.gsm"}, none)},
      {"colon", with({"a:b", "Evil.gsm"}, none)},
      {"empty", with({"", "Evil.gsm"}, none)},
      {"control character", with({"a\nb.gsm"}, none)},
      {"zero byte", with({std::string("a\0b", 3)}, none)},
      {"no path", with({}, none)},
      {"too deep", with(std::vector<std::string>(33, "d"), none)},
      {"length unlike the name", with({"Evil.gsm"}, [](Entry& e) { e.badLength = 4; })},
      {"length too long", with({"Evil.gsm"}, [](Entry& e) { e.badLength = 300; })},
      {"data beyond the section", with({"Evil.gsm"}, [](Entry& e) { e.badDataSize = 5000; })},
      {"negative data size", with({"Evil.gsm"}, [](Entry& e) { e.badDataSize = 0x7FFFFFFF; })},
      {"section longer than its contents", with({"Evil.gsm"}, [](Entry& e) { e.extraLength = 3; })},
  };
  const std::set<std::string> before = Tree();
  for (const Case& c : cases) {
    EXPECT_NE(Run({c.entry}), (std::vector<int16_t>{0})) << c.what;
    std::set<std::string> after = Tree();
    after.erase("archive.bin");
    std::set<std::string> expected = before;
    expected.erase("archive.bin");
    EXPECT_EQ(after, expected) << c.what;
  }
  // 32 levels are enough.
  EXPECT_EQ(Run({File(std::vector<std::string>(31, "d"), "deep")}), (std::vector<int16_t>{0}));
}

TEST_F(Extract, AFolderOfThePathThatIsAFileOrALinkIsNeverFollowed) {
  std::ofstream(root_ + "/Lib/Plain") << "a file";
  ASSERT_EQ(symlink((root_ + "/Outside").c_str(), (root_ + "/Lib/Link").c_str()), 0);
  EXPECT_NE(Run({File({"Plain", "Evil.gsm"}, "x")}), (std::vector<int16_t>{0}));
  EXPECT_NE(Run({File({"Link", "Evil.gsm"}, "x")}), (std::vector<int16_t>{0}));
  // A link where the file goes is not written through either.
  ASSERT_EQ(symlink((root_ + "/Outside/Target.gsm").c_str(), (root_ + "/Lib/Target.gsm").c_str()), 0);
  EXPECT_NE(Run({File({"Target.gsm"}, "x")}), (std::vector<int16_t>{0}));
  EXPECT_EQ(Read("Lib/Plain"), "a file");
  EXPECT_EQ(Tree("Outside"), std::set<std::string>{});
}

TEST_F(Extract, WithoutALibraryFolderTheFileCountsMissing) {
  DisposeLibFolderList();
  uint8_t missing = 0;
  EXPECT_EQ(Run({File({"Chair.gsm"}, "c"), File({"Table.gsm"}, "t")}, &missing), (std::vector<int16_t>{0, 0}));
  EXPECT_EQ(missing, 1);
  EXPECT_FALSE(Exists("Lib/Chair.gsm"));
}

TEST(ArchiveNames, NamesOfTheOtherPlatformBecomeValidAndUnique) {
  ResetArchiveNameMap();
  auto map = [](const std::string& in, const char (&type)[5], int16_t* folder) {
    unsigned char p[256] = {};
    p[0] = static_cast<unsigned char>(in.size());
    std::memcpy(p + 1, in.data(), in.size());
    EXPECT_EQ(MapArchivePathName(p, tb::FourCC(type), folder), 0) << in;
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  };
  int16_t root = 0;
  const std::string a = map("A library part name that is 1", "TEXT", &root);
  root = 0;
  const std::string b = map("A library part name that is 2", "TEXT", &root);
  root = 0;
  const std::string c = map("A library part name that is 3", "TEXT", &root);
  // The text files' extension follows at most 27 characters of the name.
  const std::string ext = a.substr(a.rfind('.'));
  EXPECT_EQ(a, "A library part name that is" + ext);
  EXPECT_EQ(b, "A library part name that i1" + ext);
  EXPECT_EQ(c, "A library part name that i2" + ext);
  // The same name again maps to the name given before, ignoring case.
  root = 0;
  EXPECT_EQ(map("a LIBRARY part name that IS 2", "TEXT", &root), b);
  // Characters a file name cannot hold go; a name left empty gets a made-up one.
  root = 0;
  EXPECT_EQ(map("Door*Frame:Left", "TEXT", &root), "Door#FrameLeft" + ext);
  root = 0;
  EXPECT_EQ(map("::", "TEXT", &root), "OBJ-0000" + ext);
  // A file of the extension it gets keeps it once.
  root = 0;
  EXPECT_EQ(map("Notes" + ext, "TEXT", &root), "Notes" + ext);
  // A folder becomes the current folder: the same name below another folder is its own entry.
  int16_t folder = 0;
  EXPECT_EQ(map("Doors", "FLDR", &folder), "Doors");
  EXPECT_GT(folder, 0);
  const int16_t doors = folder;
  EXPECT_EQ(map("Door*Frame:Left", "TEXT", &folder), "Door#FrameLeft" + ext);
  folder = 0;
  EXPECT_EQ(map("DOORS", "FLDR", &folder), "Doors");
  EXPECT_EQ(folder, doors);
}

TEST(ArchiveNames, UniqueSiblingNamesCountUpBeforeTheExtension) {
  std::vector<std::string> siblings = {"Chair.txt", "chair1.txt"};
  unsigned char p[256] = "\x09" "Chair.txt";
  MakeUniqueSiblingName(static_cast<int32_t>(siblings.size()), siblings, p);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 1), p[0]), "Chair2.txt");
  for (int i = 2; i <= 9; ++i) siblings.push_back("Chair" + std::to_string(i) + ".txt");
  unsigned char q[256] = "\x09" "Chair.txt";
  MakeUniqueSiblingName(static_cast<int32_t>(siblings.size()), siblings, q);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(q + 1), q[0]), "Chair10.txt");
}

TEST(TextLineEnds, EveryLineEndBecomesTheTargetsAndZeroBytesGo) {
  struct Case {
    std::string in;
    uint16_t target;
    bool noLineFeed;
    std::string out;
  };
  const Case cases[] = {
      {"a\rb\r", 0x5757, false, "a\r\nb\r\n"},
      {"a\nb", 0x5757, false, "a\r\nb\r\n"},
      {"a\r\nb\r\n", 0x4D4D, false, "a\rb\r"},
      {"a\r\n\r\nb", 0x5757, true, "a\r\rb\r"},
      {std::string("a\0b\r", 4), 0x5757, false, "ab\r\n"},
      {"", 0x5757, false, ""},
  };
  for (const Case& c : cases) {
    int32_t n = -1;
    tb::Ptr p = ConvertTextLineEnds(c.in.data(), static_cast<int32_t>(c.in.size()), c.target == 0x5757 ? 0x5757 : 0x5757,
                                    c.target, c.noLineFeed, &n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, static_cast<size_t>(n)), c.out) << c.in;
    tb::DisposePtr(p);
  }
  tb::Handle h = tb::NewHandle(4);
  std::memcpy(*h, "a\r\nb", 4);
  EXPECT_EQ(DetectLineEnds(h), 0x5757);
  std::memcpy(*h, "a\rbc", 4);
  EXPECT_EQ(DetectLineEnds(h), 0x4D4D);
  // A script line longer than the limit is broken, nothing of it lost.
  tb::SetHandleSize(h, kScriptLineMax + 10);
  std::memset(*h, 'x', kScriptLineMax + 10);
  ASSERT_EQ(ConvertScriptText(h, true, 0x4D4D), 0);
  EXPECT_EQ(tb::GetHandleSize(h), kScriptLineMax + 10 + 2);
  EXPECT_EQ((*h)[kScriptLineMax], '\r');
  tb::DisposeHandle(h);
}

}  // namespace

}  // namespace archive_extract_test
