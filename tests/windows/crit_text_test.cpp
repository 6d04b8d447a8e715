// Listing criteria texts and files: finding, parsing, building and storing entries in both forms,
// the fields and pasted operators, the listing records and the collector of properties scripts,
// and reading and saving the files (a failed save keeps the old file, an unreadable file is never
// saved over).
#include "windows/crit_text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "support/alert_rig.h"

namespace crit_text_test {

namespace {

// In the ESC form this byte stands in front of each structural character, such as the braces and
// the CR after a key. Ordinary text can therefore contain those characters unmarked.
const std::string kEsc(1, '\x1b');

// Makes a handle of exactly the text's size, without a closing zero byte, so the code under test
// has to go by the handle size. The caller disposes it.
tb::Handle H(const std::string& s) {
  tb::Handle h = NewHdl(static_cast<int32_t>(s.size()));
  if (!s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}
// A null handle reads as empty text, so a test that must tell the two apart has to check the
// handle itself.
std::string S(tb::Handle h) { return h == nullptr ? std::string() : std::string(*h, static_cast<size_t>(GetHdlSize(h))); }

ListComponent Comp(const char* name, int16_t code, const char* qty, const char* unit) {
  ListComponent c{};
  std::snprintf(c.name, sizeof c.name, "%s", name);
  c.propCode = code;
  std::snprintf(c.quantity, sizeof c.quantity, "%s", qty);
  std::snprintf(c.unit, sizeof c.unit, "%s", unit);
  return c;
}

// Holds copies of a parsed entry, so it stays valid after the handles are disposed. A missing
// entry also leaves ok false.
struct Parsed {
  bool ok = false;
  std::string desc;
  std::vector<ListComponent> comps;
};

// Runs the whole reading path: find the key, find the braces, then parse what lies between them.
// ParseCritBody hands back new handles for the descriptor and the components, which are copied and
// then disposed here. A component without an operator gets defaultCode.
Parsed ParseEntry(tb::Handle text, int32_t pen, int32_t fill, bool esc, int16_t defaultCode = 3) {
  Parsed p;
  char key[32];
  const int32_t at = FindCritEntry(pen, fill, text, esc, key);
  if (at < 0) return p;
  int32_t open = -1, close = -1;
  FindCritBody(text, at, &open, &close, esc);
  tb::Handle d = nullptr, c = nullptr;
  int16_t n = 0;
  p.ok = ParseCritBody(text, open, close, defaultCode, esc, &d, &n, &c);
  p.desc = S(d);
  for (int16_t i = 0; i < n; ++i) p.comps.push_back(reinterpret_cast<ListComponent*>(*c)[i]);
  if (d != nullptr) DisposeHdl(d);
  if (c != nullptr) DisposeHdl(c);
  return p;
}

// Neither 11,5 nor 1,50 may match a search for 1,5, though both contain its characters.
TEST(CritText, FindsEntriesOnlyByTheirWholeKey) {
  tb::Handle t = H("11,5\r{\rBig\r}\r1,50\r{\rOther\r}\r");
  char key[32];
  EXPECT_EQ(FindCritEntry(1, 5, t, false, key), -1);
  // The key text is filled in even when the entry is not found.
  EXPECT_STREQ(key, "1,5\r");
  EXPECT_EQ(FindCritEntry(11, 5, t, false, key), 0);
  // The offset is that of the CR in front of the key, not of its first digit. The first entry
  // takes bytes 0 to 12, its last CR is at 12, and "1,50" starts at 13. Only an entry at the very
  // start of a plain text has no CR before it and gives 0.
  EXPECT_EQ(FindCritEntry(1, 50, t, false, key), 12);
  EXPECT_EQ(FindCritEntry(1, -5, t, false, key), -1);
  DisposeHdl(t);
  tb::Handle e = H(kEsc + "\r3,-2" + kEsc + "\r" + kEsc + "{" + kEsc + "\rWall" + kEsc + "}" + kEsc + "\r");
  EXPECT_TRUE(IsEscCritText(e));
  // Here too the result is the CR before the key: ESC is at 0, CR at 1 and the digit 3 at 2.
  EXPECT_EQ(FindCritEntry(3, -2, e, true, key), 1);
  EXPECT_EQ(std::string(key), "3,-2" + kEsc + "\r");
  int32_t open = 0, close = 0;
  FindCritBody(e, 1, &open, &close, true);
  // The open offset points at the brace itself, while the close offset points at the ESC before
  // the closing brace. The body is thus what lies after open and before close, with no stray ESC
  // at its end.
  EXPECT_EQ(S(e).substr(static_cast<size_t>(open), 1), "{");
  EXPECT_EQ(S(e).substr(static_cast<size_t>(close), 2), kEsc + "}");
  DisposeHdl(e);
}

TEST(CritText, ParsesComponentsOfBothForms) {
  struct Case {
    const char* piece;
    bool esc;
    const char* name;
    int16_t code;
    const char* qty;
    const char* unit;
  };
  // A hex escape takes in every hex digit that follows it. The characters after each \x1b here are
  // not hex digits; a name starting with A to F would need a split literal.
  const std::string escPiece = "\x1b\r\x1bMortar\x1b&\x1b-0.25\x1bm3";
  const Case cases[] = {
      {"Brick # 12.5 m3", false, "Brick", 1, "12.5", "m3"},
      {"\r Plaster | 2 m2 ", false, "Plaster", 3, "2", "m2"},
      {"Stud 4 pcs", false, "Stud 4 pcs", 3, "", ""},  // no operator: the default code
      {"Tile # x m2", false, "Tile", 1, "", "x m2"},    // no number: an empty quantity, never a read past
      {escPiece.c_str(), true, "Mortar", 4, "-0.25", "m3"},
      {"A,(b) # 1 m", true, "A,(b) # 1 m", 3, "", ""},  // ESC form: only ESC marks count
  };
  for (const Case& c : cases) {
    ListComponent r{};
    ParseCritComponent(&r, c.esc, 3, c.piece, static_cast<int32_t>(std::strlen(c.piece)));
    EXPECT_STREQ(r.name, c.name) << c.piece;
    EXPECT_EQ(r.propCode, c.code) << c.piece;
    EXPECT_STREQ(r.quantity, c.qty) << c.piece;
    EXPECT_STREQ(r.unit, c.unit) << c.piece;
  }
  // Long fields are cut to 31 characters.
  const std::string longName(80, 'n'), longUnit(80, 'u'), longQty(80, '9');
  const std::string piece = longName + " # " + longQty + " " + longUnit;
  ListComponent r{};
  ParseCritComponent(&r, false, 1, piece.data(), static_cast<int32_t>(piece.size()));
  // A length of exactly 31 shows that the field was both cut and closed with a zero byte.
  EXPECT_EQ(std::strlen(r.name), 31u);
  EXPECT_EQ(std::strlen(r.quantity), 31u);
  EXPECT_EQ(std::strlen(r.unit), 31u);
}

// Takes one record through storing, adding, replacing and deleting in each form. The steps build
// on each other, so their order matters. The second component has an empty name, which must
// survive the round trip.
TEST(CritText, BuildsAndParsesBodiesOfBothForms) {
  const ListComponent comps[] = {Comp("Brick", 1, "12.5", "m3"), Comp("", 5, "3", "m2"), Comp("Paint", 3, "1.5", "l")};
  for (bool esc : {false, true}) {
    CritEditRec rec;
    rec.text = NewHdl(0);
    rec.escForm = esc ? 1 : 0;
    // Lays down the start of the form: the ESC form begins with an ESC and a CR, the plain form
    // with nothing. That is why the first entry is at 1 or at 0.
    EmptyCritText(rec.text, esc);
    const std::string desc = esc ? "Outer (brick) {wall}, 2 layers\r" : "Outer (brick) {wall}\rsecond line\r";
    tb::Handle body = MakeCritBody(desc.data(), static_cast<int32_t>(desc.size()), comps, 3, esc);
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(StoreCritBody(&rec, 3, 7, body));
    // StoreCritBody copies the body into the text, so the caller still owns the handle and
    // disposes it.
    DisposeHdl(body);
    EXPECT_EQ(rec.entryFound, 1);
    EXPECT_EQ(rec.entryPos, esc ? 1 : 0);
    const Parsed p = ParseEntry(rec.text, 3, 7, esc);
    ASSERT_TRUE(p.ok);
    // The plain form writes brackets for braces and parentheses; the ESC form keeps them.
    EXPECT_EQ(p.desc, esc ? "Outer (brick) {wall}, 2 layers" : "Outer [brick] [wall]\rsecond line");
    // Stops the test here if the count is wrong, as the loop below indexes all three components.
    ASSERT_EQ(p.comps.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_STREQ(p.comps[i].name, comps[i].name);
      EXPECT_EQ(p.comps[i].propCode, comps[i].propCode);
      EXPECT_STREQ(p.comps[i].quantity, comps[i].quantity);
      EXPECT_STREQ(p.comps[i].unit, comps[i].unit);
    }
    // A second entry goes in front (plain: offset 0; ESC: behind the mark), the first stays found.
    body = MakeCritBody("Other\r", 6, nullptr, 0, esc);
    ASSERT_TRUE(StoreCritBody(&rec, 0, 0, body));
    DisposeHdl(body);
    EXPECT_EQ(rec.entryPos, esc ? 1 : 0);
    if (esc) EXPECT_EQ(S(rec.text).substr(0, 5), kEsc + "\r0,0");
    else EXPECT_EQ(S(rec.text).substr(0, 4), "0,0\r");
    EXPECT_EQ(ParseEntry(rec.text, 0, 0, esc).desc, "Other");
    EXPECT_EQ(ParseEntry(rec.text, 3, 7, esc).comps.size(), 3u);
    // Replacing a body keeps the other entry; deleting one leaves the other whole.
    body = MakeCritBody("New\r", 4, comps, 1, esc);
    ASSERT_TRUE(StoreCritBody(&rec, 3, 7, body));
    DisposeHdl(body);
    EXPECT_EQ(ParseEntry(rec.text, 3, 7, esc).desc, "New");
    EXPECT_EQ(ParseEntry(rec.text, 3, 7, esc).comps.size(), 1u);
    char key[32];
    // The offset is looked up afresh, because the stores before it have moved the entries.
    DeleteCritEntry(rec.text, FindCritEntry(0, 0, rec.text, esc, key), esc);
    EXPECT_EQ(FindCritEntry(0, 0, rec.text, esc, key), -1);
    EXPECT_EQ(ParseEntry(rec.text, 3, 7, esc).desc, "New");
    // An empty body of a missing entry makes nothing.
    const std::string before = S(rec.text);
    body = MakeCritBody(nullptr, 0, nullptr, 0, esc);
    // Storing nothing still counts as success; entryFound at 0 tells that no entry exists.
    ASSERT_TRUE(StoreCritBody(&rec, 9, 9, body));
    DisposeHdl(body);
    EXPECT_EQ(S(rec.text), before);
    EXPECT_EQ(rec.entryFound, 0);
    DisposeHdl(rec.text);
  }
}

// The texts lack a closing brace, have the braces in the wrong order or stop in the middle of a
// mark. Some still contain a complete key, so finding the entry may succeed, but no usable body
// may come out of it.
TEST(CritText, DamagedTextsFindNothingAndReadNothingPast) {
  const std::string texts[] = {"", "1,2\r{", "1,2\r{\r(a # 1", "1,2\r}{", "\r1,2\r{(((((", kEsc, kEsc + "\r1,2" + kEsc + "\r" + kEsc + "{"};
  for (const std::string& s : texts) {
    tb::Handle t = H(s);
    const bool esc = IsEscCritText(t);
    char key[32];
    const int32_t at = FindCritEntry(1, 2, t, esc, key);
    int32_t open = -1, close = -1;
    // When no key is found, both offsets stay at -1 and the check below holds without a search.
    if (at >= 0) FindCritBody(t, at, &open, &close, esc);
    EXPECT_FALSE(open > 0 && open < close) << s;
    ListItem item{};
    // The offset may be -1 here, so the reader has to refuse a negative one as well. A refusal
    // leaves no components handle behind, so there is nothing to dispose.
    EXPECT_FALSE(ReadCritEntryForListing(t, at, esc, &item)) << s;
    EXPECT_EQ(item.components, nullptr);
    DisposeHdl(t);
  }
}

TEST(CritText, SanitizesFieldsAndConvertsPastedOperators) {
  // In a field, parentheses and braces become square brackets, a comma becomes a dot and operator
  // characters become question marks, since the plain form would read them as structure. Outer
  // spaces go, and the text ends at the first CR.
  const struct {
    const char* in;
    const char* out;
  } fields[] = {{"  Brick (red), {old} ", "Brick [red]. [old]"}, {"a#b_c|d&e\xA7\xAB", "a?b?c?d?e??"},
                {"two\rlines", "two"}, {"", ""}};
  for (const auto& f : fields) {
    char text[64];
    std::snprintf(text, sizeof text, "%s", f.in);
    SanitizeCritField(text);
    EXPECT_STREQ(text, f.out) << f.in;
  }
  // A wall entry's codes pasted into the other tools.
  const ListComponent wall[] = {Comp("A", 5, "1", "m"), Comp("B", 6, "1", "m"), Comp("C", 2, "1", "m"),
                                Comp("D", 4, "1", "m")};
  // Each row lists what the codes 5, 6, 2 and 4 become in that tool. Tool 3 is the wall and keeps
  // them all. Tool 4, for example, turns 5 and 6 into 3 and 2 into 1, but keeps 4.
  const struct {
    int16_t tool;
    int16_t codes[4];
  } tools[] = {{3, {5, 6, 2, 4}}, {4, {3, 3, 1, 4}}, {9, {3, 3, 2, 4}}, {20, {3, 3, 2, 1}}};
  for (bool esc : {false, true}) {
    for (const auto& t : tools) {
      // The descriptor contains _ and &, which the conversion must leave alone because they are
      // not in a component.
      tb::Handle body = MakeCritBody("A_B&C\r", 6, wall, 4, esc);
      ConvertPastedOps(t.tool, body, esc);
      // ConvertPastedOps works on a bare body. The key and braces are put around it here so that
      // ParseEntry can find and read it.
      tb::Handle text = H((esc ? kEsc + "\r1,1" + kEsc + "\r" + kEsc + "{" : std::string("1,1\r{")) + S(body) +
                          (esc ? kEsc + "}" + kEsc + "\r" : std::string("}\r")));
      const Parsed p = ParseEntry(text, 1, 1, esc);
      ASSERT_EQ(p.comps.size(), 4u);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(p.comps[i].propCode, t.codes[i]) << t.tool << " " << i << " esc " << esc;
      EXPECT_EQ(p.desc, "A_B&C");  // the descriptor keeps its characters
      DisposeHdl(body);
      DisposeHdl(text);
    }
  }
}

TEST(CritText, ListingRecordsAndCollector) {
  tb::Handle t = H("2,0\r{\rFacade\r(Brick # 12.5 m3 ,\r Stud 4 )\r}\r");
  char key[32];
  ListItem item{};
  ASSERT_TRUE(ReadCritEntryForListing(t, FindCritEntry(2, 0, t, false, key), false, &item));
  // An entry read from a file gives its descriptor as plain text, so the count of descriptor
  // records stays 0. The collector below fills the same handle with ListDescriptor records and
  // counts them.
  EXPECT_EQ(item.descCount, 0);
  EXPECT_EQ(S(item.descriptors), "Facade");
  ASSERT_EQ(item.compCount, 2);
  EXPECT_EQ(item.compSize, 2 * static_cast<int32_t>(sizeof(ListComponent)));
  // This reader uses 1 as the code for a missing operator, where ParseEntry in these tests passes
  // 3.
  EXPECT_EQ(reinterpret_cast<ListComponent*>(*item.components)[1].propCode, 1);  // no operator: pieces
  DisposeListItem(&item);
  EXPECT_EQ(item.components, nullptr);
  DisposeHdl(t);

  // Adding works only between BeginListCollect and TakeListCollect; outside of that it returns
  // -1111.
  EXPECT_EQ(AddListDescriptor("x", 1), -1111);  // not collecting
  ASSERT_EQ(BeginListCollect(), 0);
  // Empty text is not an error but adds no record, which is why the count below is 1 and not 2.
  EXPECT_EQ(AddListDescriptor("", 1), 0);  // ignored
  EXPECT_EQ(AddListDescriptor(std::string(300, 'd').c_str(), 7), 0);
  // Script numbers and property codes differ: 4 becomes 5, 5 becomes 6 and 6 becomes 4. A number
  // outside the list, such as 9, falls back to 1.
  const int16_t nums[] = {1, 2, 3, 4, 5, 6, 9};
  const int16_t codes[] = {1, 2, 3, 5, 6, 4, 1};
  for (int16_t n : nums) EXPECT_EQ(AddListComponent(std::string(40, 'c').c_str(), "m2", 2.5, 11, n), 0);
  ASSERT_EQ(TakeListCollect(&item), 0);
  ASSERT_EQ(item.descCount, 1);
  const ListDescriptor& d = *reinterpret_cast<ListDescriptor*>(*item.descriptors);
  EXPECT_EQ(std::strlen(d.text), 255u);
  EXPECT_EQ(d.code, 7);
  ASSERT_EQ(item.compCount, 7);
  for (int i = 0; i < 7; ++i) {
    const ListComponent& c = reinterpret_cast<ListComponent*>(*item.components)[i];
    EXPECT_EQ(c.propCode, codes[i]);
    EXPECT_EQ(std::strlen(c.name), 31u);
    // The quantity arrives as a number and is stored as text with six decimals.
    EXPECT_STREQ(c.quantity, "2.500000");
    EXPECT_EQ(c.keyCode, 11);
  }
  DisposeListItem(&item);
  EXPECT_EQ(AddListComponent("a", "b", 1, 0, 1), -1111);  // taking ended the collection
  ASSERT_EQ(BeginListCollect(), 0);
  ASSERT_EQ(TakeListCollect(&item), 0);
  // An empty collection gives null handles rather than handles of size 0.
  EXPECT_EQ(item.descriptors, nullptr);
  EXPECT_EQ(item.components, nullptr);
}

// Files in a temporary library folder.
class CritFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    char templ[] = "/tmp/mxcritXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    tb::Handle list = NewDirList();
    ASSERT_GE(AddDirListItem(list, 0, dir_, vol_, root_.substr(root_.rfind('/') + 1).c_str()), 0);
    SetLibFolderList(&list);
    ForgetCritFiles();
    // The tests count alerts, so they must start from none.
    ClearShownAlerts();
  }
  void TearDown() override {
    // A failed ASSERT leaves a test early, so the hook is removed here as well as in the test that
    // sets it.
    tb::SetFileFaultHook(nullptr);
    ForgetCritFiles();
    DisposeLibFolderList();
    DisposeFileRefs();
    // The owner needs full rights on the folder before its files can be removed.
    chmod(root_.c_str(), 0700);
    emu::RemoveHostTree(root_);
    StopAlertRig();
  }
  std::string HostFile(const std::string& name) const { return root_ + "/" + name; }
  std::string ReadHost(const std::string& name) const {
    std::ifstream in(HostFile(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteHost(const std::string& name, const std::string& bytes) const {
    std::ofstream(HostFile(name), std::ios::binary) << bytes;
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
};

// A missing file is not an error: the read returns 0 with an empty text and the default name.
// opened starts as true, so the false must come from the call.
TEST_F(CritFiles, SavesANewFileUnderTheDefaultNameAndReadsItBack) {
  CritEditRec rec;
  bool opened = true;
  ASSERT_EQ(ReadCritFile(&rec, 3, kNoCritVolume, 0, nullptr, &opened), 0);
  EXPECT_FALSE(opened);
  EXPECT_EQ(rec.fileKnown, 0);
  // The file name is a Pascal string, with its length in byte 0 and the characters from byte 1.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec.fileName + 1), rec.fileName[0]), "Wall Criteria");
  const ListComponent c = Comp("Brick", 1, "12", "m3");
  tb::Handle body = MakeCritBody("Facade\r", 7, &c, 1, false);
  ASSERT_TRUE(StoreCritBody(&rec, 1, 2, body));
  DisposeHdl(body);
  ASSERT_EQ(SaveCritFile(&rec), 0);
  EXPECT_EQ(ReadHost("Wall Criteria"), S(rec.text));
  EXPECT_TRUE(ShownAlerts().empty());
  DisposeHdl(rec.text);

  // A new run (the table forgotten) finds the file by its default name in the library folder.
  ForgetCritFiles();
  CritEditRec again;
  ASSERT_EQ(ReadCritFile(&again, 3, kNoCritVolume, 0, nullptr, nullptr), 0);
  EXPECT_EQ(again.fileKnown, 1);
  EXPECT_EQ(ParseEntry(again.text, 1, 2, false).desc, "Facade");
  DisposeHdl(again.text);
}

// A save must not touch the old file until the new text is completely written.
TEST_F(CritFiles, AFailedSaveKeepsTheOldFile) {
  const std::string old = "1,1\r{\rOld\r}\r";
  WriteHost("Wall Criteria", old);
  CritEditRec rec;
  ASSERT_EQ(ReadCritFile(&rec, 3, kNoCritVolume, 0, nullptr, nullptr), 0);
  ASSERT_EQ(rec.fileKnown, 1);
  tb::Handle body = MakeCritBody(std::string(500, 'x').c_str(), 500, nullptr, 0, false);
  ASSERT_TRUE(StoreCritBody(&rec, 1, 1, body));
  DisposeHdl(body);
  // The disk fills up while the new text is written: the old file stays whole and the user is told.
  tb::SetFileFaultHook([](tb::FileCall call, const std::string&) -> tb::OSErr { return call == tb::FileCall::kWrite ? -34 : 0; });
  ClearShownAlerts();
  // -34 is the Toolbox error for a full disk, and it is passed through to the caller unchanged.
  EXPECT_EQ(SaveCritFile(&rec), -34);
  tb::SetFileFaultHook(nullptr);
  EXPECT_EQ(ReadHost("Wall Criteria"), old);
  EXPECT_EQ(ShownAlerts().size(), 1u);
  // The failed save left the edited text in the record, so the same record can be saved again once
  // writing works.
  ASSERT_EQ(SaveCritFile(&rec), 0);
  EXPECT_EQ(ReadHost("Wall Criteria"), S(rec.text));
  DisposeHdl(rec.text);
}

TEST_F(CritFiles, AnUnreadableFileIsNeverSavedOver) {
  // One byte over the cap is enough to make the file unreadable.
  const std::string big(static_cast<size_t>(kCritFileCap) + 1, 'x');
  WriteHost("Slab Criteria", big);
  CritEditRec rec;
  // The read still returns 0 here, so a caller has to look at readFailed to tell this case from a
  // missing file. Both leave fileKnown at 0, but only a missing file may be created by a save.
  ASSERT_EQ(ReadCritFile(&rec, 9, kNoCritVolume, 0, nullptr, nullptr), 0);
  EXPECT_EQ(rec.fileKnown, 0);
  EXPECT_EQ(rec.readFailed, 1);
  EXPECT_EQ(GetHdlSize(rec.text), 0);
  EXPECT_EQ(ShownAlerts().size(), 1u);
  EXPECT_NE(SaveCritFile(&rec), 0);
  EXPECT_EQ(ReadHost("Slab Criteria").size(), big.size());
  DisposeHdl(rec.text);
}

TEST_F(CritFiles, ANamedFileIsReadInItsFormAndRemembered) {
  WriteHost("mine.ccr", kEsc + "\r0,3" + kEsc + "\r" + kEsc + "{" + kEsc + "\rCore" + kEsc + "}" + kEsc + "\r");
  CritEditRec rec;
  // Builds a Pascal string by hand: the length byte 8, then the eight characters of the name.
  const std::string p = std::string(1, 8) + "mine.ccr";
  ASSERT_EQ(ReadCritFile(&rec, 4, vol_, dir_, reinterpret_cast<const unsigned char*>(p.c_str()), nullptr), 0);
  // No form is passed in; it is recognised from the ESC and CR at the start of the text.
  EXPECT_EQ(rec.escForm, 1);
  EXPECT_EQ(ParseEntry(rec.text, 0, 3, true).desc, "Core");
  unsigned char name[64];
  int16_t v = 0;
  // Reading a named file also enters its volume and name in the table slot of its tool. The folder
  // is not asked for here, so null is passed for it.
  GetCritFileEntry(CritFileSlot(4), &v, nullptr, name);
  EXPECT_EQ(v, vol_);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "mine.ccr");
  DisposeHdl(rec.text);
}

}  // namespace

}  // namespace crit_text_test
