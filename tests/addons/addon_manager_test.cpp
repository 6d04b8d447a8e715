// The add-on manager: the checks of the information record (refusals, items kept), the kind codes and
// kind lists, the scan of a folder (only sound, private add-on files; their code is not run), and a
// service add-on loaded with the environment record.
#include "addons/addon_manager.h"
#include "addons/addon_startup.h"
#include "addons/conversion_addons.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/file_layer.h"
#include "murvidax_addon.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/modules.h"
#include "scripthost/file_channels.h"
#include "settings/lib_default_recs.h"
#include "shell/addon_part_kinds.h"
#include "shell/dde_link.h"
#include "support/alert_rig.h"
#include "support/fresh_home.h"

namespace addon_manager_test {

namespace {

// The fields of an information record that the checks look at, with defaults that make a service
// add-on which passes. A test changes what it needs, often by position in the order declared here,
// so a field added or moved shifts those lists. MakeInfo turns it into bytes, Check hands these to
// the manager, and KeptInt32 reads back what the manager kept.
struct Info {
  int32_t version = 11;
  int32_t caps = 0x08;
  int32_t type = 6;
  int16_t iface = 4;
  int16_t subKind = 0;
  int32_t flags = 0;
  int32_t value36 = 0;
  int32_t size = 40;
};

// Builds the record at its byte offsets: version 0, capabilities 4, type 12, interface 16,
// sub-kind 18, flags 20, and at 36 the item count, or for a tool its part file type. Items of 16
// bytes start at 40. The caller disposes the handle.
tb::Handle MakeInfo(const Info& i) {
  tb::Handle h = tb::NewHandleClear(i.size);
  std::vector<uint8_t> b(160, 0);
  std::memcpy(&b[0], &i.version, 4);
  std::memcpy(&b[4], &i.caps, 4);
  std::memcpy(&b[12], &i.type, 4);
  std::memcpy(&b[16], &i.iface, 2);
  std::memcpy(&b[18], &i.subKind, 2);
  std::memcpy(&b[20], &i.flags, 4);
  std::memcpy(&b[36], &i.value36, 4);
  // File items with extensions that do not end in a zero.
  for (int at = 40; at < 160; ++at) b[at] = 'e';
  // Size 39 copies 39 bytes, which cuts the record short; size 200 copies the 160 built here and
  // leaves the last 40 zero, as the handle was cleared.
  std::memcpy(*h, b.data(), static_cast<size_t>(std::min(i.size, 160)));
  return h;
}

// The record is disposed right after the check, so what tests read later is the manager's own
// copy. Nothing exists at the path: an accepted record enters the table without its file being
// opened. 1234 stands for the file's date.
int16_t Check(const Info& i) {
  tb::Handle h = MakeInfo(i);
  const int16_t r = CheckAddOnInfo(0, 0, 1234, h, 0, "/nowhere/addon.so");
  tb::DisposeHandle(h);
  return r;
}

// Entries count from 1. An entry that is not there gives -99999 in place of a field value.
int32_t KeptInt32(int16_t entry, int offset) {
  uint8_t bytes[kAddOnInfoKept];
  if (!GetAddOnInfoBytes(entry, bytes)) return -99999;
  int32_t v = 0;
  std::memcpy(&v, bytes + offset, 4);
  return v;
}

// Copies the codes out, so a list stays comparable after later calls; no list and an empty list
// both come back as an empty vector.
std::vector<int16_t> List(int16_t n) {
  int16_t count = 0;
  const int16_t* codes = GetAddOnList(n, &count);
  return codes == nullptr ? std::vector<int16_t>() : std::vector<int16_t>(codes, codes + count);
}

// The add-on table and the shown alerts outlive a test, so both are emptied first; that lets each
// test count its entries from 1. The teardown drops the add-ons before the file references, and
// the fresh home goes last.
class AddOnManager : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<FreshHome>("addon_manager");
    ASSERT_EQ(InitFileRefs(), 0);
    StartAlertRig();
    ClearShownAlerts();
    ResetAddOnTable();
  }
  void TearDown() override {
    DisposeAddOns();
    // The library defaults that tool add-ons registered.
    DisposeLibDefaultRecs();
    StopAlertRig();
    DisposeFileRefs();
    home_.reset();
  }
  std::unique_ptr<FreshHome> home_;
};

TEST_F(AddOnManager, RecordsThatFailTheChecksAreRefusedInOrder) {
  struct Case {
    const char* what;
    Info info;
    int16_t result;
  };
  Info shortRec;
  shortRec.size = 39;
  Info oldVersion;
  oldVersion.version = 10;
  Info noCaps;
  noCaps.caps = 0x07;
  // From here on by position: version, capabilities, type, interface, sub-kind, flags, count at
  // 36, size. Type 1 wants interface 9, so 10 is refused.
  Info fileWrongIface{11, 0x08, 1, 10, 0, 1, 1, 140};
  // The interface is right, but flag 0x08 puts a file format into no list; 0x01 and 0x10 are flags
  // that do.
  Info fileNoListFlag{11, 0x08, 1, 9, 0, 0x08, 1, 140};
  Info unknownType{11, 0x08, 7, 4, 0, 0, 0, 40};
  // Sub-kind 1 goes with interface 14; 10 belongs to sub-kind 0, so the two are checked together.
  Info exchWrongIface{11, 0x08, 2, 10, 1, 1, 1, 140};
  // Tools have a version of their own: the tool records accepted further down carry 6, while the
  // other types carry 11.
  Info toolVersion11{11, 0x08, 4, 2, 0, 0, 0, 140};
  Info fileNoItems{11, 0x08, 1, 9, 0, 1, 0, 140};
  // The count is signed, so a negative one has to be refused like zero and not taken for a large
  // number.
  Info renderNoItems{11, 0x08, 5, 11, 0, 1, -3, 140};
  const Case cases[] = {
      {"39 bytes", shortRec, kAddOnTooShort},
      {"version 10", oldVersion, kAddOnBadVersion},
      {"capabilities 0x07", noCaps, kAddOnNoCapability},
      {"type 1 interface 10", fileWrongIface, kAddOnBadInterface},
      {"type 1 without a list flag", fileNoListFlag, kAddOnBadInterface},
      {"type 7", unknownType, kAddOnBadInterface},
      {"type 2 sub-kind 1 interface 10", exchWrongIface, kAddOnBadInterface},
      {"a tool of version 11", toolVersion11, kAddOnBadVersion},
      {"no items", fileNoItems, kAddOnNoItems},
      {"a negative item count", renderNoItems, kAddOnNoItems},
  };
  // The cases run against one table, so the count of 0 at the end covers every refusal at once.
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.info), c.result) << c.what;
  }
  EXPECT_EQ(CheckAddOnInfo(0, 0, 0, nullptr, 0, "/x.so"), kAddOnNoRecord);
  EXPECT_EQ(CountAddOns(), 0) << "a refused add-on is absent";
}

TEST_F(AddOnManager, ItemCountsAreCutToWhatTheTypeTakesAndTheHostFieldsAreSet) {
  // 200 bytes have room for ten items, so the cut from 9 to 4 comes from the limit of type 1, not
  // from the record's size.
  ASSERT_EQ(Check(Info{11, 0x08, 1, 9, 0, 1, 9, 200}), 0);
  // Capability 0x10 is enough without 0x08. 140 bytes hold six whole items, so it is the type that
  // cuts 3 to 2.
  ASSERT_EQ(Check(Info{11, 0x10, 5, 11, 0, 1, 3, 140}), 0);
  ASSERT_EQ(CountAddOns(), 2);
  EXPECT_EQ(KeptInt32(1, 36), 4);
  EXPECT_EQ(KeptInt32(2, 36), 2);
  EXPECT_EQ(KeptInt32(1, 24), 1234) << "the file's date";
  EXPECT_EQ(KeptInt32(1, 28), 0);
  uint8_t bytes[kAddOnInfoKept];
  ASSERT_TRUE(GetAddOnInfoBytes(1, bytes));
  // The extension fills bytes 8 to 15 of an item. MakeInfo wrote 'e' into all of them, so the zero
  // at 15 was put there by the check; without it the text would run on into the next item.
  for (int item = 0; item < 4; ++item) EXPECT_EQ(bytes[40 + 16 * item + 15], 0) << "extension " << item;
  // A record that holds fewer whole items than it counts keeps only those.
  ASSERT_EQ(Check(Info{11, 0x08, 1, 9, 0, 1, 4, 72}), 0);
  // 72 bytes are the 40 of the head and two items of 16, so the count of 4 shrinks to 2.
  EXPECT_EQ(KeptInt32(3, 36), 2);
  // Rendering with flag bit 0: the option bits 1-4 are cleared.
  ASSERT_EQ(Check(Info{11, 0x08, 5, 11, 0, 0x1F, 1, 140}), 0);
  EXPECT_EQ(KeptInt32(4, 20), 0x01);
}

TEST_F(AddOnManager, WithoutAddOnsNoCodeIsAnAddOnsNotEvenTheExchangeKind) {
  char tmpl[] = "/tmp/mx_addons_empty_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  EXPECT_EQ(ScanAddOnFolder(tmpl), 0);
  // First above last is an empty range: a test for first <= code <= last fits no code, and a loop
  // over it does not run.
  EXPECT_EQ(AddOnCodeFirst(), 1000);
  EXPECT_EQ(AddOnCodeLast(), 999);
  // Takes in the exchange kinds 60 and 61 and both ends of the empty range, 999 and 1000.
  for (int16_t kind : {1, 20, 58, 60, 61, 76, 999, 1000}) EXPECT_EQ(FindAddOnByCode(kind), 0) << kind;
  // The built-in kinds alone, in the order in which they are offered. List 7 has no built-in
  // entry, list 8 has the single -1, and for 9 there is no list, hence the null.
  EXPECT_EQ(List(3), (std::vector<int16_t>{22, 24, 23, 25, 26, 27, 28, 70, 71, 72, 73, 74}));
  EXPECT_EQ(List(7), std::vector<int16_t>{});
  EXPECT_EQ(List(8), std::vector<int16_t>{-1});
  EXPECT_EQ(GetAddOnList(9, nullptr), nullptr);
  emu::RemoveHostTree(tmpl);
}

// One add-on answers for two kinds but has only one kind code, 60. What the lists offer follows
// the flags, while the lookup by code finds the add-on for both kinds, offered or not.
TEST_F(AddOnManager, TheExchangeAddOnServesBothKindsAndOffersOnlyItsFlaggedOnes) {
  // Sub-kind 1 with only flag bit 1: DWG (61) is offered, DXF (60) is not.
  ASSERT_EQ(Check(Info{11, 0x08, 2, 14, 1, 0x02, 1, 140}), 0);
  const std::vector<int16_t> list3 = List(3);
  EXPECT_EQ(std::count(list3.begin(), list3.end(), 61), 1);
  EXPECT_EQ(std::count(list3.begin(), list3.end(), 60), 0);
  // The offered kind comes after the built-in ones in lists 4 and 6 too.
  EXPECT_EQ(List(4).back(), 61);
  EXPECT_EQ(List(6).back(), 61);
  EXPECT_EQ(FindAddOnByCode(60), 1);
  EXPECT_EQ(FindAddOnByCode(61), 1) << "kind 61 is served by the add-on of 60";
  EXPECT_EQ(GetAddOnKindCode(1), 60);
}

// Entries and codes are numbered apart: the service is entry 2 but takes no code, so the tool is
// entry 3 and has the next code after the file format.
TEST_F(AddOnManager, NewKindsJoinTheListsInScanOrderAfterTheBuiltInOnes) {
  ASSERT_EQ(Check(Info{11, 0x08, 1, 9, 0, 0x10, 1, 140}), 0);   // file format, list 3
  ASSERT_EQ(Check(Info{11, 0x08, 6, 4, 0, 0, 0, 40}), 0);        // a service: no code
  // The flags are zero and the tool still joins list 3: tools need no list flag.
  ASSERT_EQ(Check(Info{6, 0x08, 4, 2, 0, 0, 0x47535953, 140}), 0);  // a tool
  const int16_t first = GetAddOnKindCode(1);
  const int16_t tool = GetAddOnKindCode(3);
  EXPECT_GT(first, 75) << "add-on codes stay clear of the built-in kinds";
  EXPECT_GT(tool, first);
  // The range runs from the first code given to the last one.
  EXPECT_EQ(AddOnCodeFirst(), first);
  EXPECT_EQ(AddOnCodeLast(), tool);
  EXPECT_EQ(GetAddOnKindCode(2), 0);
  std::vector<int16_t> expected{22, 24, 23, 25, 26, 27, 28, 70, 71, 72, 73, 74, first, tool};
  EXPECT_EQ(List(3), expected);
  EXPECT_EQ(FindAddOnByCode(first), 1);
  EXPECT_EQ(FindAddOnByCode(tool), 3);
  EXPECT_TRUE(HasServiceAddOns());
}

// A record with file items (creator, file type, extension) from offset 40.
int16_t CheckWithItems(Info info, const std::vector<std::tuple<const char*, const char*, const char*>>& items) {
  // Count and size follow from the items, so the zeros that callers pass in these two places do
  // not matter.
  info.value36 = static_cast<int32_t>(items.size());
  info.size = 40 + 16 * static_cast<int32_t>(items.size());
  tb::Handle h = MakeInfo(info);
  for (size_t i = 0; i < items.size(); ++i) {
    char* at = *h + 40 + 16 * i;
    std::memset(at, 0, 16);
    // Written backwards, so that the four bytes read as a little-endian number equal the value
    // tb::FourCC gives for the same text.
    for (int k = 0; k < 4; ++k) {
      at[3 - k] = std::get<0>(items[i])[k];  // four-character codes in the machine's order
      at[7 - k] = std::get<1>(items[i])[k];
    }
    // At most 7 characters, so byte 15 keeps the zero of the memset and the extension stays
    // terminated.
    std::strncpy(at + 8, std::get<2>(items[i]), 7);
  }
  const int16_t r = CheckAddOnInfo(0, 0, 0, h, 0, "/nowhere/format.so");
  tb::DisposeHandle(h);
  return r;
}

// The selection belongs to the add-on and lasts for one read: a caller that wants another item
// than the first selects it just before each GetAddOnKindInfo.
TEST_F(AddOnManager, KindLookupsAnswerFromTheSelectedFileItemAndTheTypeFlags) {
  ASSERT_EQ(CheckWithItems(Info{11, 0x08, 1, 9, 0, 0x11, 0, 0}, {{"CRE1", "TYP1", ".one"}, {"CRE2", "TYP2", ".two"}}), 0);
  ASSERT_EQ(CheckWithItems(Info{11, 0x08, 2, 10, 0, 0x04, 0, 0}, {{"XCRE", "XTYP", ".Dxe"}}), 0);
  const int16_t format = GetAddOnKindCode(1), exch = GetAddOnKindCode(2);
  char name[64], ext[8];
  int32_t creator = 0, type = 0;
  int16_t ref = -1;
  ASSERT_TRUE(GetAddOnKindInfo(format, name, ext, &creator, &type, &ref));
  EXPECT_STREQ(ext, ".one");
  EXPECT_EQ(creator, static_cast<int32_t>(tb::FourCC("CRE1")));
  // The item index counts from 0, so 1 is the second item.
  SelectAddOnFileItem(format, 1);
  ASSERT_TRUE(GetAddOnKindInfo(format, name, ext, &creator, &type, &ref));
  EXPECT_STREQ(ext, ".two");
  EXPECT_EQ(type, static_cast<int32_t>(tb::FourCC("TYP2")));
  // The outputs may be null one by one; a caller passes only those it wants.
  ASSERT_TRUE(GetAddOnKindInfo(format, nullptr, ext, nullptr, nullptr, nullptr));
  EXPECT_STREQ(ext, ".one") << "each read resets the selection";
  SelectAddOnFileItem(format, 3);  // beyond what type 1 takes
  // The record has two items, so index 3 names none and the read answers with the first.
  ASSERT_TRUE(GetAddOnKindInfo(format, nullptr, ext, nullptr, nullptr, nullptr));
  EXPECT_STREQ(ext, ".one");
  // creator still holds the code of the earlier read, so the 0 shows that the call clears it and
  // does not just leave it alone.
  ASSERT_TRUE(GetAddOnKindInfo(exch, nullptr, ext, &creator, nullptr, nullptr));
  EXPECT_EQ(creator, 0) << "an exchange add-on reports no creator";
  // 20 is a built-in kind; this lookup answers for add-ons only.
  EXPECT_FALSE(GetAddOnKindInfo(20, name, ext, &creator, &type, &ref));

  // The type belongs to the second item while the first is the selected one: the match goes
  // through the items and pays no heed to the selection.
  EXPECT_TRUE(AddOnTakesFile(format, "plan.xyz", static_cast<int32_t>(tb::FourCC("TYP2"))));
  EXPECT_FALSE(AddOnTakesFile(format, "plan.one", 0)) << "type 1 goes by the file type only";
  EXPECT_TRUE(AddOnTakesFile(exch, "PLAN.DXE", 0)) << "type 2 also by the extension, any case";
  // The whole extension has to match; the start of one is not enough.
  EXPECT_FALSE(AddOnTakesFile(exch, "plan.dx", 0));
  EXPECT_FALSE(AddOnTakesFile(exch, nullptr, 0));

  EXPECT_TRUE(KindHasFlags(format, 0x10));
  EXPECT_FALSE(KindHasFlags(format, 0x08));
  EXPECT_TRUE(AddOnHasFlag(format, 0x11));
  // AddOnHasFlag wants all bits of the mask: the flags are 0x11, so 0x13 fails for its bit 0x02.
  EXPECT_FALSE(AddOnHasFlag(format, 0x13));
  EXPECT_EQ(GetAddOnFlags(exch), 0x04);
  EXPECT_EQ(GetAddOnFlags(20), 0);
  struct BuiltIn {
    int16_t kind;
    int32_t mask;
    bool has;
  };
  // KindHasFlags knows the built-in kinds as well, unlike GetAddOnFlags, which gave 0 for kind 20.
  // Kind 50 has bit 4 but not 2, kind 58 bit 1 but not 4.
  for (const BuiltIn& b : {BuiltIn{23, 1, true}, BuiltIn{58, 1, true}, BuiltIn{20, 1, false}, BuiltIn{33, 2, true},
                           BuiltIn{47, 2, true}, BuiltIn{50, 2, false}, BuiltIn{50, 4, true}, BuiltIn{62, 4, true},
                           BuiltIn{58, 4, false}, BuiltIn{63, 6, true}, BuiltIn{21, 7, false}}) {
    EXPECT_EQ(KindHasFlags(b.kind, b.mask), b.has) << b.kind << " mask " << b.mask;
  }
}

TEST_F(AddOnManager, ToolsAndRenderingAddOnsAnswerTheirOwnLookups) {
  // For a tool the field at 36 is its part file type, not an item count.
  Info tool{6, 0x08, 4, 2, 0, 0, static_cast<int32_t>(tb::FourCC("GSYM")), 140};
  tb::Handle h = MakeInfo(tool);
  // Clears MakeInfo's filler from 40 to the end at 140, as a tool has texts there and no file
  // items. Its name goes to 72, its creator code into the last four bytes.
  std::memset(*h + 40, 0, 100);
  std::strcpy(*h + 72, "Sample Tool");
  const int32_t toolCreator = static_cast<int32_t>(tb::FourCC("STOL"));
  std::memcpy(*h + 136, &toolCreator, 4);
  ASSERT_EQ(CheckAddOnInfo(0, 0, 0, h, 0, "/nowhere/tool.so"), 0);
  tb::DisposeHandle(h);
  const int16_t kind = GetAddOnKindCode(1);
  char name[64], ext[8];
  int32_t creator = 0, type = 0;
  ASSERT_TRUE(GetAddOnKindInfo(kind, name, ext, &creator, &type, nullptr));
  EXPECT_STREQ(name, "Sample Tool");
  // The record holds no such text, so the manager supplies the extension for this part file type.
  EXPECT_STREQ(ext, ".esm");
  EXPECT_EQ(creator, toolCreator);
  EXPECT_EQ(type, static_cast<int32_t>(tb::FourCC("GSYM")));
  // The name ends in another extension than the reported one; the file type alone decides.
  EXPECT_TRUE(AddOnTakesFile(kind, "x.gsm", static_cast<int32_t>(tb::FourCC("GSYM"))));
  EXPECT_FALSE(KindHasFlags(kind, -1)) << "a tool has no type flags to share";
  EXPECT_TRUE(GetToolAddOnValue(kind, &creator));
  EXPECT_TRUE(FindToolAddOn(toolCreator));
  EXPECT_FALSE(FindToolAddOn(static_cast<int32_t>(tb::FourCC("NONE"))));

  EXPECT_FALSE(HasRenderOptions());
  // 0x1E sets the option bits 1 to 4 and leaves bit 0 clear, since bit 0 would wipe them. 0x0C on
  // the next record sets two of the four, so only the first add-on has all options.
  ASSERT_EQ(Check(Info{11, 0x08, 5, 11, 0, 0x1E, 1, 140}), 0);
  ASSERT_EQ(Check(Info{11, 0x08, 5, 11, 0, 0x0C, 1, 140}), 0);
  EXPECT_TRUE(HasRenderOptions());
  EXPECT_TRUE(RenderAddOnHasAllOptions(GetAddOnKindCode(2)));
  EXPECT_FALSE(RenderAddOnHasAllOptions(GetAddOnKindCode(3)));
  EXPECT_EQ(List(7), (std::vector<int16_t>{GetAddOnKindCode(2), GetAddOnKindCode(3)}));
  // A code of another type is refused, although it is a valid add-on code.
  EXPECT_FALSE(GetToolAddOnValue(GetAddOnKindCode(2), &creator));
}

// ---- Project data (section 300) ----

constexpr int32_t kOwn = INT32_MIN;  // a count or length taken from what the record holds

// A stored project record: version, count, then per record the 140 bytes, the length and the data.
struct StoredRecord {
  std::vector<uint8_t> kept;
  std::string data;
  // Set apart from the data so that a test can claim a length the bytes do not bear out.
  int32_t length = kOwn;
};

// Writes plain records and damaged ones alike: count and each length go in as claimed, while the
// bytes that follow are those really there. {"one", 1000} claims 1000 bytes and supplies 3. The
// caller owns the handle; Unpack disposes it.
tb::Handle ProjectRecord(int32_t version, const std::vector<StoredRecord>& records, int32_t count = kOwn) {
  std::string out(8, '\0');
  const int32_t head[2] = {version, count == kOwn ? static_cast<int32_t>(records.size()) : count};
  std::memcpy(out.data(), head, 8);
  for (const StoredRecord& r : records) {
    out.append(reinterpret_cast<const char*>(r.kept.data()), r.kept.size());
    const int32_t n = r.length == kOwn ? static_cast<int32_t>(r.data.size()) : r.length;
    out.append(reinterpret_cast<const char*>(&n), 4);
    out += r.data;
  }
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(out.size()));
  std::memcpy(*h, out.data(), out.size());
  return h;
}

// These bytes are what ties stored data to an add-on, so a stored record is built from the entry
// meant to receive it.
std::vector<uint8_t> Kept(int16_t entry) {
  std::vector<uint8_t> b(kAddOnInfoKept);
  GetAddOnInfoBytes(entry, b.data());
  return b;
}

// "(none)" keeps an add-on without data apart from one with data of length zero. The handle stays
// the manager's and is not disposed here.
std::string DataOf(int16_t entry) {
  tb::Handle h = GetAddOnData(entry);
  return h == nullptr ? std::string("(none)") : std::string(*h, static_cast<size_t>(tb::GetHandleSize(h)));
}

// Uses the record up: the handle is gone afterwards, and since DataOf still finds the data, the
// manager has to hold copies of it.
void Unpack(tb::Handle h) {
  UnpackAddOnData(h);
  tb::DisposeHandle(h);
}

TEST_F(AddOnManager, StoredDataGoesToEveryAddOnWhoseRecordMatchesAndIsPackedAgain) {
  const Info service{11, 0x08, 6, 4, 0, 0, 0, 40};
  ASSERT_EQ(Check(service), 0);
  ASSERT_EQ(Check(service), 0);                              // the same record again
  ASSERT_EQ(Check(Info{11, 0x08, 6, 4, 0, 0x40, 0, 40}), 0);  // another one
  // Equal bytes are the premise of what follows: the manager cannot tell entries 1 and 2 apart by
  // their records.
  ASSERT_EQ(Kept(1), Kept(2));
  // The stored order is not the order of the entries: data finds its add-on by the 140 bytes. With
  // two records for the same bytes the first wins and "not the first" goes to nobody.
  Unpack(ProjectRecord(11, {{Kept(3), "third"}, {Kept(1), "shared"}, {Kept(1), "not the first"}}));
  EXPECT_EQ(DataOf(1), "shared");
  EXPECT_EQ(DataOf(2), "shared") << "entries with equal records receive the same data";
  EXPECT_EQ(DataOf(3), "third");
  tb::Handle packed = PackAddOnData();
  ASSERT_NE(packed, nullptr);
  // Packed and handed back, every add-on has its data again.
  Unpack(ProjectRecord(11, {}));
  // Even a record with no entries first drops the data of all add-ons, so nothing of the previous
  // plan stays.
  EXPECT_EQ(DataOf(1), "(none)");
  UnpackAddOnData(packed);
  tb::DisposeHandle(packed);
  EXPECT_EQ(DataOf(1), "shared");
  EXPECT_EQ(DataOf(3), "third");
  // A plan without a stored record passes null, and that clears the data as well.
  UnpackAddOnData(nullptr);
  EXPECT_EQ(DataOf(1), "(none)") << "a new plan drops the data";
  EXPECT_EQ(PackAddOnData(), nullptr) << "no add-on has data: no record";
}

TEST_F(AddOnManager, ARecordOfAnotherVersionOrADamagedOneHandsNothingBack) {
  ASSERT_EQ(Check(Info{11, 0x08, 6, 4, 0, 0, 0, 40}), 0);
  ASSERT_EQ(Check(Info{11, 0x08, 6, 4, 0, 0x40, 0, 40}), 0);
  struct Case {
    const char* what;
    tb::Handle record;
  };
  // All the records are built before the loop, and Unpack disposes each in its turn, so a case can
  // be used only once.
  const Case cases[] = {
      {"version 10", ProjectRecord(10, {{Kept(1), "one"}})},
      {"a length beyond the section", ProjectRecord(11, {{Kept(2), "two"}, {Kept(1), "one", 1000}})},
      {"a negative length", ProjectRecord(11, {{Kept(1), "one", -5}})},
      {"more records than the section holds", ProjectRecord(11, {{Kept(1), "one"}}, 2)},
      {"a huge count", ProjectRecord(11, {{Kept(1), "one"}}, 0x7FFFFFFF)},
      {"a negative count", ProjectRecord(11, {{Kept(1), "one"}}, -1)},
  };
  for (const Case& c : cases) {
    // Gives entry 1 data beforehand. An empty result afterwards then shows that the bad record
    // delivered nothing and that the old data went too.
    Unpack(ProjectRecord(11, {{Kept(1), "old"}}));
    ASSERT_EQ(DataOf(1), "old");
    Unpack(c.record);
    EXPECT_EQ(DataOf(1), "(none)") << c.what;
    // Matters for the length of 1000: the record of entry 2 comes first and is sound, yet it is
    // not handed out either. The whole section is checked before any of it is used.
    EXPECT_EQ(DataOf(2), "(none)") << c.what;
  }
  // 5 bytes are fewer than the 8 of version and count, so the head itself cannot be read.
  tb::Handle tiny = tb::NewHandle(5);
  std::memcpy(*tiny, "short", 5);
  Unpack(tiny);
  EXPECT_EQ(DataOf(1), "(none)");
}

TEST_F(AddOnManager, AStoredRecordOfARenderingAddOnMakesItTheChosenOne) {
  ASSERT_EQ(Check(Info{11, 0x08, 5, 11, 0, 0x02, 1, 140}), 0);
  // -1 while no rendering add-on is chosen; registering one does not choose it.
  EXPECT_EQ(CurRenderAddOn(), -1);
  Unpack(ProjectRecord(11, {{Kept(1), std::string(4, '\0')}}));
  EXPECT_EQ(CurRenderAddOn(), GetAddOnKindCode(1));
  tb::Handle packed = PackAddOnData();
  ASSERT_NE(packed, nullptr);
  // 8 for version and count, the 140 kept bytes, 4 for the length and 4 of data: 156.
  ASSERT_EQ(tb::GetHandleSize(packed), 8 + kAddOnInfoKept + 4 + 4);
  tb::DisposeHandle(packed);
}

// ---- Folders of add-on files ----

class AddOnFolder : public AddOnManager {
 protected:
  void SetUp() override {
    AddOnManager::SetUp();
    // The variable names the folder with the built sample add-ons. Without it the setup fails and
    // the test does not run.
    const char* samples = std::getenv("MX_SAMPLE_ADDONS");
    ASSERT_NE(samples, nullptr);
    samples_ = samples;
    char tmpl[] = "/tmp/mx_addons_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Folders made here are writable by their owner only, whatever the caller's mask.
    mask_ = umask(022);
  }
  // The caller's mask is put back first, as it holds for the whole process; the folder goes before
  // the base fixture takes down the rest.
  void TearDown() override {
    umask(mask_);
    emu::RemoveHostTree(dir_);
    AddOnManager::TearDown();
  }
  // A sample add-on and its resource fork copied into the folder under a name of its own.
  void Install(const std::string& sample, const std::string& folder, const std::string& name) {
    // New folders get mode 0755 from the mask set above. copy_file throws when the target exists,
    // so a name can be used once per folder. The "._" file next to the add-on is its resource fork
    // and has to come along.
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(samples_ + "/" + sample, folder + "/" + name);
    std::filesystem::copy_file(samples_ + "/._" + sample, folder + "/._" + name);
  }
  std::string samples_, dir_;
  // Preset, so that the teardown has a mask to restore even when the setup stops before it has
  // read the caller's.
  mode_t mask_ = 022;
};

// Of all the files only good.so and nested.so pass. Each of the others breaks a single rule, by
// its record, its mode, the mode of its folder or fork, or by being a link, so a wrong count
// points to one rule.
TEST_F(AddOnFolder, OnlySoundPrivateAddOnFilesAreAcceptedAndTheirCodeIsNotRun) {
  Install("sample_service.so", dir_, "good.so");
  Install("sample_service.so", dir_ + "/deeper/still", "nested.so");
  Install("sample_bad_version.so", dir_, "version.so");
  Install("sample_no_capability.so", dir_, "caps.so");
  Install("sample_no_items.so", dir_, "items.so");
  Install("sample_service.so", dir_, "writable.so");
  chmod((dir_ + "/writable.so").c_str(), 0666);
  Install("sample_service.so", dir_ + "/open", "in_open_folder.so");
  // The add-on in it is unchanged; the folder's mode alone rules it out, since whoever may write
  // there could swap the file.
  chmod((dir_ + "/open").c_str(), 0777);
  Install("sample_service.so", dir_, "writable_fork.so");
  // The fork counts like the code: writable by group and others, it rules the add-on out although
  // the .so is in order.
  chmod((dir_ + "/._writable_fork.so").c_str(), 0622);
  ASSERT_EQ(symlink((dir_ + "/good.so").c_str(), (dir_ + "/link.so").c_str()), 0);
  // The fork is linked as well, so the link is not refused merely for lacking one.
  ASSERT_EQ(symlink((dir_ + "/._good.so").c_str(), (dir_ + "/._link.so").c_str()), 0);
  const int modules = w32::CountLoadedModules();
  EXPECT_EQ(ScanAddOnFolder(dir_), 2);
  ASSERT_EQ(CountAddOns(), 2);
  EXPECT_EQ(GetAddOnType(1), 6);
  char name[256];
  EXPECT_EQ(GetAddOnString(1, 1, name), 0);
  EXPECT_STREQ(name, "Sample Service");
  EXPECT_EQ(GetAddOnString(1, 2, name), kAddOnStringMissing) << "an empty item";
  EXPECT_EQ(GetAddOnString(1, 9, name), kAddOnStringMissing);
  EXPECT_EQ(w32::CountLoadedModules(), modules) << "scanning loads no code";
  // The sample shows an alert whenever it is loaded outside a script run, so no alert means that
  // it was not started.
  EXPECT_TRUE(ShownAlerts().empty()) << "the add-on's code did not run";
}

TEST_F(AddOnFolder, AnAddOnFolderThatOthersMayWriteOrThatIsALinkIsNotLookedInto) {
  Install("sample_service.so", dir_ + "/addons", "good.so");
  ASSERT_EQ(symlink((dir_ + "/addons").c_str(), (dir_ + "/linked").c_str()), 0);
  EXPECT_EQ(ScanAddOnFolder(dir_ + "/linked"), 0);
  chmod((dir_ + "/addons").c_str(), 0777);
  EXPECT_EQ(ScanAddOnFolder(dir_ + "/addons"), 0);
  chmod((dir_ + "/addons").c_str(), 0755);
  // The same folder with the same file passes once its mode is back, so the mode was the only
  // reason for the 0 before.
  EXPECT_EQ(ScanAddOnFolder(dir_ + "/addons"), 1);
  EXPECT_EQ(ScanAddOnFolder(dir_ + "/missing"), 0);
}

// The scanned folder itself does not count: d1 to d8 are the eight levels entered, and d9 below
// them is left out.
TEST_F(AddOnFolder, FoldersDeeperThanEightAreNotEntered) {
  std::string deep = dir_;
  for (int i = 1; i <= 8; ++i) deep += "/d" + std::to_string(i);
  Install("sample_service.so", deep, "at_eight.so");
  Install("sample_service.so", deep + "/d9", "at_nine.so");
  EXPECT_EQ(ScanAddOnFolder(dir_), 1);
}

TEST_F(AddOnFolder, AServiceAddOnIsLoadedWithoutDocumentOrKindAndUnloadedAfterItsCommand) {
  Install("sample_service.so", dir_, "good.so");
  ASSERT_EQ(ScanAddOnFolder(dir_), 1);
  const int modules = w32::CountLoadedModules();
  EXPECT_EQ(DoServiceAddOnCmd(2), -1111) << "there is one service add-on";
  EXPECT_EQ(DoServiceAddOnCmd(1), 0);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  // The sample reports what it was handed at its load; a service gets neither a kind nor a
  // document, so both are 0.
  EXPECT_EQ(LastAlertText(), "Sample add-on loaded: kind 0, document 0");
  EXPECT_EQ(w32::CountLoadedModules(), modules) << "the library is freed after the call";
  EXPECT_EQ(CurAddOnLogMode(), 0);
  // A load whose code is missing fails with -2802.
  std::filesystem::remove(dir_ + "/good.so");
  void* lib = reinterpret_cast<void*>(1);
  // The entry stays in the table after its file is gone, so the failure shows up at the load. lib
  // starts non-null to show that a failed load clears it.
  EXPECT_EQ(LoadAddOn(1, 0, 0, &lib, nullptr, nullptr), kAddOnLoadFailed);
  EXPECT_EQ(lib, nullptr);
}

TEST_F(AddOnFolder, AConversionAddOnBringsTwoMenuCommandsAndIsNoOpenKind) {
  Install("sample_convert.so", dir_, "convert.so");
  ASSERT_EQ(ScanAddOnFolder(dir_), 1);
  // A conversion add-on is of type 2, not a service, but its commands stand in the same menu, so
  // it counts here.
  EXPECT_TRUE(HasServiceAddOns()) << "the add-on menu is offered";
  ASSERT_EQ(GetAddOnType(1), 2);
  const int16_t kind = GetAddOnKindCode(1);
  EXPECT_GT(kind, 0) << "its kind names the file items of its Open dialog";
  int16_t count = 0;
  const int16_t* openKinds = GetAddOnList(4, &count);
  for (int16_t i = 0; openKinds != nullptr && i < count; ++i) EXPECT_NE(openKinds[i], kind) << "not in File > Open";
  // Its two commands are the menu's items; past them nothing.
  const int modules = w32::CountLoadedModules();
  // The two commands are 1 and 2, so 3 and 0 are the nearest numbers outside on either side.
  EXPECT_EQ(DoServiceAddOnCmd(3), -1111);
  EXPECT_EQ(DoServiceAddOnCmd(0), -1111);
  // Only a conversion add-on's two commands run a conversion.
  EXPECT_EQ(RunConversionCommand(1, 3), -1111);
  // Only one add-on was found, so entry 2 does not exist.
  EXPECT_EQ(RunConversionCommand(2, 1), -1111);
  EXPECT_EQ(w32::CountLoadedModules(), modules) << "nothing was loaded";
}

TEST_F(AddOnFolder, AServiceAddOnIsNoConversionAddOn) {
  Install("sample_service.so", dir_, "service.so");
  ASSERT_EQ(ScanAddOnFolder(dir_), 1);
  // The entry and the command number would do; it is the type that is refused.
  EXPECT_EQ(RunConversionCommand(1, 1), -1111);
  EXPECT_EQ(DoServiceAddOnCmd(2), -1111) << "one item";
}

TEST_F(AddOnFolder, AConversionWithoutAllFourEntriesIsRefusedBeforeTheAddOnIsCalled) {
  // Static because the entries are plain function pointers, and a lambda that captured the counter
  // would not convert to one. It is set to zero on every run, as a static keeps its value when the
  // test is repeated.
  static int calls = 0;
  calls = 0;
  ExchConvFuncs f{};
  // The comma counts the call and then answers 0, success. A conversion that started before
  // checking its entries would therefore go on and leave a count behind.
  f.ExchBegin = [](const char*, int16_t, uint32_t, uint32_t) -> int16_t { return static_cast<int16_t>(++calls, 0); };
  f.ExchSetTable = [](const MXConvTable*) -> int16_t { return static_cast<int16_t>(++calls, 0); };
  f.ExchConvert = [](const char*) -> int16_t { return static_cast<int16_t>(++calls, 0); };
  tb::FSSpec spec{};
  EXPECT_EQ(ConvertIntoPlan(f, spec), kAddOnLoadFailed) << "no end entry";
  EXPECT_EQ(ConvertIntoParts(f, spec), kAddOnLoadFailed);
  EXPECT_EQ(calls, 0);
}

// Whether the process maps the file of that path.
bool IsMapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // Each line of maps ends with the path of the mapped file, so the end is compared. The paths
    // are absolute and lie in a fresh temp folder, which keeps other modules from matching.
    if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) return true;
  }
  return false;
}

TEST_F(AddOnFolder, AChannelAddOnStaysLoadedWhileItHasUsers) {
  Install("sample_service.so", dir_, "service.so");
  Install("sample_channel.so", dir_, "channel.so");
  ASSERT_EQ(ScanAddOnFolder(dir_), 2);
  const std::string code = dir_ + "/channel.so";
  int16_t entry = -1;
  // -43 for a name no add-on has; entry starts at -1 to show that it is set to 0.
  EXPECT_EQ(OpenChannelAddOn("NONE", &entry), -43);
  EXPECT_EQ(entry, 0);
  // Within the bracket the log mode is 3 and the add-on's report at its load raises no alert;
  // EndScriptAddOnRun takes the mode back to 0.
  BeginScriptAddOnRun();
  EXPECT_EQ(CurAddOnLogMode(), 3);
  ASSERT_EQ(OpenChannelAddOn("sample", &entry), 0) << "the name in any case";
  ASSERT_GT(entry, 0);
  EXPECT_EQ(GetAddOnType(entry), 3);
  EXPECT_TRUE(IsMapped(code));
  int16_t again = 0;
  ASSERT_EQ(OpenChannelAddOn("SAMPLE", &again), 0);
  EXPECT_EQ(again, entry);
  // The second open found the code loaded and only raised the count to 2, so two releases are
  // needed before it is freed.
  EXPECT_EQ(GetChannelAddOnUse(entry), 2);
  // Takes whichever entry is not the channel, as the order of the two files in the scan is not
  // assumed. An entry of another type gives -1, one that does not exist gives 0.
  EXPECT_EQ(GetChannelAddOnUse(entry == 1 ? 2 : 1), -1) << "the service is no channel";
  EXPECT_EQ(GetChannelAddOnUse(9), 0);
  EXPECT_TRUE(ShownAlerts().empty()) << "inside a script run the add-on's report is no alert";
  EXPECT_EQ(ReleaseChannelAddOn(entry), 0);
  EXPECT_TRUE(IsMapped(code)) << "one user is left";
  EXPECT_EQ(ReleaseChannelAddOn(entry), 0);
  EXPECT_FALSE(IsMapped(code)) << "the last user's release unloads it";
  // Releasing a channel nobody uses gives -1111 and does not take the count below zero; an entry
  // that does not exist gives -43.
  EXPECT_EQ(ReleaseChannelAddOn(entry), -1111);
  EXPECT_EQ(ReleaseChannelAddOn(9), -43);
  EndScriptAddOnRun();
  EXPECT_EQ(CurAddOnLogMode(), 0);
  // Releasing all: -1111 when one was loaded, 0 when none was.
  ASSERT_EQ(OpenChannelAddOn("SAMPLE", &entry), 0);
  // 0 stands for all channel add-ons and frees them however many users they have.
  EXPECT_EQ(ReleaseChannelAddOn(0), -1111);
  EXPECT_FALSE(IsMapped(code));
  EXPECT_EQ(GetChannelAddOnUse(entry), 0);
  EXPECT_EQ(ReleaseChannelAddOn(0), 0);
}

// A channel add-on serves the script channels of its name: its code is loaded with the first channel
// and freed with the last; what a channel writes, numbers and texts, it reads back; the values an
// output names outside the numbers or the texts are refused before they reach the add-on.
TEST_F(AddOnFolder, AChannelAddOnServesTheScriptChannelsOfItsName) {
  Install("sample_channel.so", dir_, "channel.so");
  ASSERT_EQ(ScanAddOnFolder(dir_), 1);
  const std::string code = dir_ + "/channel.so";
  ASSERT_NE(FindChannelProvider("sample"), 0);
  EXPECT_FALSE(IsMapped(code)) << "the scan runs no code";
  // The second round shows that the last close leaves nothing behind which would keep the add-on
  // from being loaded again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first run" : "a second run loads it again");
    const int16_t modeBefore = CurAddOnLogMode();
    ASSERT_EQ(BeginChannels(), 0);
    // The run is bracketed for the log: the add-on's report at its load is no alert.
    EXPECT_EQ(CurAddOnLogMode(), 3);
    int16_t a = 0, b = 0;
    ASSERT_EQ(OpenChannel("Sample", "data", "mode=1", &a), 0);
    EXPECT_TRUE(IsMapped(code));
    EXPECT_TRUE(ShownAlerts().empty());
    ASSERT_EQ(OpenChannel("SAMPLE", "other", "", &b), 0);
    tb::Handle texts = tb::NewHandle(5);
    ASSERT_NE(texts, nullptr);
    // Copies five bytes, the closing zero included, as a text ends at its zero.
    std::memcpy(*texts, "door", 5);
    const double numbers[2] = {1.5, 2.5};
    // A positive value names a number counted from 1, a negative one a text by its byte offset,
    // counted from -1. So 1, 2, -1 means 1.5, 2.5 and the text at offset 0, "door".
    const int32_t kinds[3] = {1, 2, -1};
    EXPECT_EQ(OutputChannel(a, "1", "1", 3, numbers, texts, kinds), 0);
    // 3 names a number past the two given; -6 means offset 5, the first byte behind the 5 bytes of
    // text.
    const int32_t pastNumbers[1] = {3}, pastTexts[1] = {-6};
    EXPECT_NE(OutputChannel(a, "1", "1", 1, numbers, texts, pastNumbers), 0);
    EXPECT_NE(OutputChannel(a, "1", "1", 1, numbers, texts, pastTexts), 0);
    tb::DisposeHandle(texts);
    // Field 0: the channel's name and parameter, then the values written.
    double got[8] = {};
    int16_t types[8] = {};
    int32_t count = 0;
    tb::Handle gotTexts = tb::NewHandle(0);
    ASSERT_EQ(InputChannel(a, "1", "0", 8, got, gotTexts, types, &count), 0);
    ASSERT_EQ(count, 5);
    // 1 is a number, 2 a text. For a text the value in got is its byte offset in gotTexts.
    const int16_t wantTypes[5] = {2, 2, 1, 1, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(types[i], wantTypes[i]) << i;
    // Goes through the handle at every call: InputChannel fills it and may resize it, so a pointer
    // kept from before could be stale.
    auto textAt = [&](double offset) { return std::string(*gotTexts + static_cast<int32_t>(offset)); };
    EXPECT_EQ(textAt(got[0]), "data");
    EXPECT_EQ(textAt(got[1]), "mode=1");
    EXPECT_EQ(got[2], 1.5);
    EXPECT_EQ(got[3], 2.5);
    EXPECT_EQ(textAt(got[4]), "door");
    // At most n values; the other channel has only its name and parameter.
    ASSERT_EQ(InputChannel(a, "1", "2", 1, got, gotTexts, types, &count), 0);
    // Field 1 is 1.5, so reading from field 2 starts at 2.5, and the limit of one value stops it
    // before "door".
    EXPECT_EQ(count, 1);
    EXPECT_EQ(got[0], 2.5);
    ASSERT_EQ(InputChannel(b, "1", "0", 8, got, gotTexts, types, &count), 0);
    // Nothing was written to b, so the output to a did not reach it although both run in the same
    // loaded add-on.
    EXPECT_EQ(count, 2);
    tb::DisposeHandle(gotTexts);
    EXPECT_EQ(CloseChannel(a), 0);
    EXPECT_TRUE(IsMapped(code)) << "one channel is left";
    EXPECT_EQ(CloseChannel(b), 0);
    EXPECT_FALSE(IsMapped(code)) << "the last channel's close unloads it";
    EndChannels();
    EXPECT_EQ(CurAddOnLogMode(), modeBefore);
  }
}

// A rendering add-on: registered with its options in kind list 7; its calls reach the engine's hooks
// (until the engine installs them they answer -1111 and nothing stays loaded); the code stays loaded
// from Open to Close only; a pass is not run for an add-on without passes of its own.
struct EngineCalls {
  std::vector<std::string> calls;
  // What the engine's open hook answers; a test sets it to play an engine that refuses the add-on.
  int16_t openAnswer = 0;
};
// Global because the hooks are plain function pointers and their lambdas cannot capture a log of
// the test.
EngineCalls gEngine;

TEST_F(AddOnFolder, ARenderingAddOnReachesTheEnginesHooksAndIsLoadedOnlyWhileInUse) {
  Install("sample_renderer.so", dir_, "renderer.so");
  ASSERT_EQ(ScanAddOnFolder(dir_), 1);
  ASSERT_EQ(GetAddOnType(1), 5);
  const int16_t kind = GetAddOnKindCode(1);
  ASSERT_GT(kind, 75);
  EXPECT_TRUE(HasRenderOptions());
  int16_t count = 0;
  const int16_t* list7 = GetAddOnList(7, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list7[0], kind);
  GetAddOnList(8, &count);
  EXPECT_EQ(count, 1) << "only the built-in -1: flag bit 0 is clear";
  const std::string code = dir_ + "/renderer.so";

  // No engine yet.
  SetRenderAddOnHooks(nullptr);
  // Starts at -1, so the 0 shows that the options are set even when the open fails.
  int32_t options = -1;
  EXPECT_EQ(OpenRenderAddOn(kind, &options), -1111);
  EXPECT_EQ(options, 0);
  EXPECT_FALSE(IsMapped(code));
  EXPECT_EQ(OpenRenderAddOn(kind + 1, &options), -1111) << "no add-on of that kind";

  gEngine = EngineCalls{};
  RenderAddOnHooks hooks{};
  // Logs "fns" only when both pointers arrive, so the expected log also proves that the add-on's
  // functions were passed on.
  hooks.openEngineAddOn = [](void* g, void* s, int32_t flags) -> int16_t {
    gEngine.calls.push_back("open " + std::to_string(flags) + (g != nullptr && s != nullptr ? " fns" : ""));
    return gEngine.openAnswer;
  };
  hooks.closeEngineAddOn = [](int16_t result) { gEngine.calls.push_back("close " + std::to_string(result)); };
  hooks.runEngineAddOn = [](void*, void*, bool flag10, int32_t value, int16_t entry) -> int16_t {
    gEngine.calls.push_back("run " + std::to_string(flag10) + " " + std::to_string(value) + " " + std::to_string(entry));
    return 0;
  };
  hooks.runEngineAddOnPass = [](void*, void*, int32_t, int32_t, int32_t, int32_t, int32_t) -> int16_t {
    gEngine.calls.push_back("pass");
    return 0;
  };
  SetRenderAddOnHooks(&hooks);
  ASSERT_EQ(OpenRenderAddOn(kind, &options), 0);
  EXPECT_EQ(options, 0) << "flag bit 2 is clear";
  EXPECT_TRUE(IsMapped(code)) << "kept while the engine renders with it";
  // The result goes on to the engine, as "close -2222" in the log, and is not the answer of the
  // call, which is 0.
  EXPECT_EQ(CloseRenderAddOn(-2222), 0);
  EXPECT_FALSE(IsMapped(code));
  // An engine that refuses it: the add-on is freed at once and its answer comes back.
  gEngine.openAnswer = -39;
  EXPECT_EQ(OpenRenderAddOn(kind, &options), -39);
  EXPECT_FALSE(IsMapped(code));
  // Loads the add-on, runs it and frees it within one call; no open comes before it and no close
  // is needed after it.
  EXPECT_EQ(RunRenderAddOn(kind, 7), 0);
  EXPECT_FALSE(IsMapped(code));
  EXPECT_EQ(RunRenderAddOnPass(kind, 1, 2, 3, 4, 5), 1) << "no passes of its own";
  EXPECT_EQ(RunRenderAddOn(kind + 1, 7), -1111);
  // The refused open has no close behind it, and the pass and the calls for the unknown kind left
  // no trace. "run 1 7 1" is the flag, the value 7 and entry 1.
  EXPECT_EQ(gEngine.calls, (std::vector<std::string>{"open 1026 fns", "close -2222", "open 1026 fns", "run 1 7 1"}));
  // The hooks belong to this test, so they are taken out before it ends and later tests start
  // without an engine.
  SetRenderAddOnHooks(nullptr);
}

// Tool add-ons found in a folder: each brings its library-part kind under the default id 12 + its
// tool number and the next tool after the 26 built-in ones, its texts and bitmaps as its file holds
// them; a bitmap that is cut short or too large for a button is dropped, a part file type the
// library does not know brings no tool.
TEST_F(AddOnFolder, ToolAddOnsBringTheirKindsToolsAndWholeBitmapsOnly) {
  // Has to come before the scan: the tool add-ons register their library defaults while they are
  // accepted. The base teardown disposes them.
  InitLibDefaultRecs();
  // The checks below rely on a_tool.so becoming entry 1 and b_short.so entry 2.
  Install("sample_tool.so", dir_, "a_tool.so");
  Install("sample_tool_short.so", dir_, "b_short.so");
  ASSERT_EQ(ScanAddOnFolder(dir_), 2);
  // The third tool has a part file type the library does not know. It is accepted as entry 3 but
  // brings no part kind, so default id 15 stays free.
  Info unknown{6, 0x08, 4, 2, 0, 0, static_cast<int32_t>(tb::FourCC("XSYM")), 140};
  tb::Handle h = MakeInfo(unknown);
  ASSERT_EQ(CheckAddOnInfo(0, 0, 0, h, 0, "/nowhere/odd.so"), 0) << "the add-on itself is sound";
  tb::DisposeHandle(h);

  ToolAddOnInfo info{};
  ASSERT_TRUE(GetToolAddOnInfo(1, &info));
  EXPECT_EQ(info.interfaceWord, 2);
  EXPECT_STREQ(info.texts[0], "Sample Tool");
  EXPECT_STREQ(info.texts[1], "Sample Part");
  EXPECT_STREQ(info.texts[2], "Places sample parts");
  EXPECT_EQ(info.creator, static_cast<int32_t>(tb::FourCC("SMPT")));
  EXPECT_EQ(info.partFileType, static_cast<int32_t>(tb::FourCC("GSYM")));
  EXPECT_FALSE(GetToolAddOnInfo(4, &info));

  tb::Handle small = nullptr, large = nullptr;
  ASSERT_TRUE(GetToolAddOnBitmaps(1, &small, &large));
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  // A header of 40 bytes and 16 rows of 16 pixels at 3 bytes: 40 + 768 = 808. A row has 48 bytes,
  // a multiple of 4, so it needs no padding.
  EXPECT_EQ(tb::GetHandleSize(small), 40 + 16 * 16 * 3);
  ASSERT_TRUE(GetToolAddOnBitmaps(2, &small, &large));
  // The call still succeeds: a dropped bitmap comes back as null, and a caller has to check each
  // handle by itself.
  EXPECT_EQ(small, nullptr) << "rows missing behind the header";
  EXPECT_EQ(large, nullptr) << "wider than a button";
  EXPECT_FALSE(GetToolAddOnBitmaps(4, &small, &large));

  AddOnPartKind part{};
  // 13 is 12 + 1 for the first tool, and its tool number is 26 + 1 = 27; the second has 14 and 28.
  ASSERT_TRUE(FindAddOnPartKind(13, &part));
  EXPECT_EQ(part.tool, 27);
  EXPECT_EQ(part.baseTool, 7);
  EXPECT_EQ(part.kind, GetAddOnKindCode(1));
  ASSERT_TRUE(FindAddOnPartKind(14, &part));
  EXPECT_EQ(part.tool, 28);
  EXPECT_EQ(part.baseTool, 6) << "door parts use the door tool's input";
  EXPECT_FALSE(FindAddOnPartKind(15, nullptr)) << "an unknown part file type brings no tool";
  // Two tools joined the 26 built-in ones; the unknown third did not raise the number.
  EXPECT_EQ(HighestObjType(), 28);
  uint32_t creator = 0;
  int16_t tool = 0, baseKind = 0, fileKind = 0;
  // The library's own record has to agree with the part kind above on tool 27 and on the add-on's
  // kind code.
  ASSERT_TRUE(GetLibDefaultInfo(13, &creator, &tool, &baseKind, &fileKind));
  EXPECT_EQ(creator, tb::FourCC("SMPT"));
  EXPECT_EQ(tool, 27);
  EXPECT_EQ(baseKind, 3);
  EXPECT_EQ(fileKind, GetAddOnKindCode(1));

  LinkFileKind rec{};
  ASSERT_TRUE(MakeLinkFileKind(13, &rec));
  EXPECT_STREQ(rec.kindName, "Sample Part");
  EXPECT_EQ(rec.creator, tb::FourCC("SMPT"));
  EXPECT_EQ(rec.fileType2, tb::FourCC("GSYM"));
  EXPECT_FALSE(MakeLinkFileKind(15, &rec));

  // Disposing the add-ons also takes back their tools and part kinds. The teardown calls it once
  // more, so a second call has to do no harm.
  DisposeAddOns();
  EXPECT_EQ(HighestObjType(), 26);
  EXPECT_FALSE(MakeLinkFileKind(13, &rec));
}

}  // namespace

}  // namespace addon_manager_test
