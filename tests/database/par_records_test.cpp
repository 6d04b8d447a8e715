// Parameter lists: lookups by name and position, storing values that change a record's layout,
// comparing and merging an element's list with its part's, letter lists and a lamp's colour, and
// walks that stop at a damaged record.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "database/par_records.h"

namespace par_records_test {

namespace {

// One record as lists keep it: length (a multiple of 8, at least 24), type, value, name, text.
std::string Rec(const char* name, int16_t type, double value, const char* text = nullptr) {
  std::string r(16, '\0');
  std::memcpy(r.data() + 4, &type, sizeof type);
  if (type != kParString) std::memcpy(r.data() + 8, &value, sizeof value);
  r += name;
  r += '\0';
  if (type == kParString) {
    r += text != nullptr ? text : "";
    r += '\0';
  }
  r.resize(std::max<size_t>(24, (r.size() + 7) / 8 * 8), '\0');
  const auto len = static_cast<int32_t>(r.size());
  std::memcpy(r.data(), &len, sizeof len);
  return r;
}

struct List {
  tb::Handle h = nullptr;
  explicit List(const std::string& bytes) {
    h = NewHdl(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  }
  List() = default;
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  ~List() {
    if (h != nullptr) DisposeHdl(h);
  }
  int32_t Size() const { return h != nullptr ? GetHdlSize(h) : 0; }
  std::string Bytes() const { return std::string(*h, static_cast<size_t>(Size())); }
};

int32_t LengthAt(const List& l, int32_t offset) {
  int32_t len = 0;
  std::memcpy(&len, *l.h + offset, sizeof len);
  return len;
}

int16_t TypeAt(const List& l, int32_t offset) {
  int16_t t = 0;
  std::memcpy(&t, *l.h + offset + 4, sizeof t);
  return t;
}

}  // namespace

TEST(ParRecords, StoringValuesKeepsOrChangesTheRecordsLayout) {
  const std::string abc = Rec("A", 2, 1.0) + Rec("B", 2, 2.0) + Rec("C", 4, 3.0) + Rec("D", 4, 4.0);
  struct Case {
    const char* what;
    const char* name;
    int32_t position;
    double value;
    const char* text;
    bool checkType;
    int16_t result;
    int16_t error;        // errorOut, 99 when it is not written
    int16_t typeOfC;      // C's type afterwards
    int32_t lengthOfC;    // C's length afterwards
  };
  const char* twenty = "twenty characters ok";
  ASSERT_EQ(std::strlen(twenty), 20u);
  const std::vector<Case> cases = {
      {"a text into the numeric record C", "C", -1, 0, twenty, false, 0, 99, kParString, 40},
      {"the same with its type checked", "C", -1, 0, twenty, true, -1111, -1, 4, 24},
      {"a number, found by position", nullptr, 2, 7.5, nullptr, true, 0, 99, 4, 24},
      {"no such record", "Q", -1, 1, nullptr, false, -1111, 0, 4, 24},
      {"neither position nor name", nullptr, -1, 1, nullptr, false, -1111, -2, 4, 24},
  };
  for (const Case& c : cases) {
    List l(abc);
    int16_t error = 99;
    int32_t size = 0;
    EXPECT_EQ(SetParValue(l.h, &size, c.position, c.name, c.value, c.text, c.checkType, &error), c.result) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(size, l.Size()) << c.what;
    EXPECT_EQ(TypeAt(l, 48), c.typeOfC) << c.what;
    EXPECT_EQ(LengthAt(l, 48), c.lengthOfC) << c.what;
    // The record after C moved by what C grew, and is whole.
    EXPECT_EQ(FindParOffset(*l.h, l.Size(), "d"), 48 + c.lengthOfC) << c.what;
    EXPECT_EQ(GetLetterPar(l.h, -1, 'D', 4), 4.0) << c.what;
  }
  // The text reads back; a number into the string record makes it a real number again, its record
  // shrunk to the name's room.
  List l(abc);
  ASSERT_EQ(SetParValue(l.h, nullptr, -1, "C", 0, twenty, false, nullptr), 0);
  char text[256] = "";
  double value = 0;
  EXPECT_TRUE(GetParValue(l.h, -1, "c", text, &value));
  EXPECT_STREQ(text, twenty);
  EXPECT_FALSE(GetParValue(l.h, -1, "C", nullptr, &value));  // a text wants its out
  EXPECT_TRUE(SetParRecord(l.h, nullptr, 48, 9.25, nullptr, false));
  EXPECT_EQ(TypeAt(l, 48), 4);
  EXPECT_EQ(LengthAt(l, 48), 24);
  EXPECT_EQ(l.Size(), 96);
  EXPECT_FALSE(SetParRecord(l.h, nullptr, 48, 1.5, nullptr, false));  // a number into a number
  int16_t type = 0;
  int32_t position = -1;
  EXPECT_TRUE(GetParValueEx(&l.h, "C", nullptr, &value, &type, &position));
  EXPECT_EQ(value, 1.5);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(position, 2);
}

TEST(ParRecords, LookupsFindNamesWithoutCaseAndStopAtADamagedRecord) {
  List l(Rec("A", 2, 1.0) + Rec("B", 2, 2.0) + Rec("width", 2, 0.9) + Rec("Finish", kParString, 0, "Oak"));
  EXPECT_TRUE(HasPar(l.h, "WIDTH"));
  int32_t position = -1;
  EXPECT_EQ(FindParInListAt(l.h, "FINISH", &position), 72);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(FindParInList(l.h, "height"), -1);
  char name[256];
  GetParNameByIndex(l.h, -1, 4, name);
  EXPECT_STREQ(name, "Finish");
  GetParNameByIndex(l.h, -1, 5, name);
  EXPECT_STREQ(name, "");
  GetParNameByIndex(nullptr, -1, 1, name);
  EXPECT_STREQ(name, "");

  struct Case {
    const char* what;
    int32_t offset;  // where the third record's first int32 is damaged
    int32_t length;
  };
  for (const Case& c : std::vector<Case>{{"the third length is 0", 48, 0},
                                         {"the third length is below a record", 48, 8},
                                         {"the third record runs past the end", 48, 1 << 20},
                                         {"a negative length", 48, -24}}) {
    List d(l.Bytes());
    std::memcpy(*d.h + c.offset, &c.length, sizeof c.length);
    EXPECT_EQ(CountPars(nullptr, d.h, 0), 2) << c.what;
    EXPECT_EQ(CountPars(*d.h, nullptr, d.Size()), 2) << c.what;
    EXPECT_FALSE(HasPar(d.h, "Finish")) << c.what;
    EXPECT_EQ(SetParValue(d.h, nullptr, 3, nullptr, 1, "x", false, nullptr), -1111) << c.what;
  }
  // A name or a text that does not end inside its record ends the list there too.
  List noEnd(l.Bytes());
  std::memset(*noEnd.h + 72 + 16, 'x', 16);
  EXPECT_EQ(CountPars(nullptr, noEnd.h, 0), 3);
  EXPECT_EQ(CountPars(nullptr, nullptr, 0), 0);
}

TEST(ParRecords, AnElementsListIsMergedIntoItsPartsOrder) {
  // The part now lists Q and R; the element kept P and Q.
  const std::string part = Rec("Q", 2, 1.0) + Rec("R", 2, 2.0);
  const std::string elem = Rec("P", 2, 7.0) + Rec("q", 4, 8.0);
  tb::Handle merged = nullptr;
  MergeParLists(part.data(), 2, static_cast<int32_t>(part.size()), elem.data(), 2, static_cast<int32_t>(elem.size()),
                &merged);
  ASSERT_NE(merged, nullptr);
  List m;
  m.h = merged;
  EXPECT_EQ(m.Bytes(), Rec("q", 4, 8.0) + Rec("R", 2, 2.0));

  // A string record and a number of one name: the part's record; an untyped one takes the part's type.
  const std::string part2 = Rec("T", kParString, 0, "oak") + Rec("N", 2, 1.0);
  const std::string elem2 = Rec("T", 4, 3.0) + Rec("N", kParUntyped, 5.0);
  tb::Handle merged2 = nullptr;
  MergeParLists(part2.data(), 2, static_cast<int32_t>(part2.size()), elem2.data(), 2,
                static_cast<int32_t>(elem2.size()), &merged2);
  List m2;
  m2.h = merged2;
  EXPECT_EQ(m2.Bytes(), Rec("T", kParString, 0, "oak") + Rec("N", 2, 5.0));
}

TEST(ParRecords, LayoutsAndValuesAreCompared) {
  std::string a = Rec("W", 2, 1.0) + Rec("T", kParString, 0, "oak");
  std::string b = Rec("w", kParUntyped, 1.0) + Rec("T", kParString, 0, "oak");
  bool filled = false;
  EXPECT_TRUE(SameParLayout(a.data(), 2, 48, b.data(), 2, static_cast<int32_t>(b.size()), &filled));
  EXPECT_TRUE(filled);
  int16_t t = 0;
  std::memcpy(&t, b.data() + 4, sizeof t);
  EXPECT_EQ(t, 2);
  EXPECT_FALSE(SameParLayout(a.data(), 2, 48, b.data(), 1, 24, &filled));
  std::string c = Rec("W", 4, 1.0) + Rec("T", kParString, 0, "oak");
  EXPECT_FALSE(SameParLayout(a.data(), 2, 48, c.data(), 2, 48, &filled));
  EXPECT_FALSE(filled);

  EXPECT_TRUE(SameParValues(48, a.data(), (Rec("W", 2, 1.000001) + Rec("T", kParString, 0, "oak")).data()));
  EXPECT_FALSE(SameParValues(48, a.data(), (Rec("W", 2, 1.0001) + Rec("T", kParString, 0, "oak")).data()));
  EXPECT_FALSE(SameParValues(48, a.data(), (Rec("w", 2, 1.0) + Rec("T", kParString, 0, "oak")).data()));
  EXPECT_FALSE(SameParValues(48, a.data(), (Rec("W", 2, 1.0) + Rec("T", kParString, 0, "ash")).data()));
}

TEST(ParRecords, LetterListsAndALampsColour) {
  std::vector<double> values(26);
  for (int i = 0; i < 26; ++i) values[static_cast<size_t>(i)] = i + 0.5;
  List l;
  int32_t size = 0;
  ASSERT_EQ(NewLetterParList(values.data(), &l.h, &size), 0);
  EXPECT_EQ(size, 624);
  EXPECT_EQ(CountPars(nullptr, l.h, 0), 26);
  char name[256];
  GetParNameByIndex(l.h, size, 26, name);
  EXPECT_STREQ(name, "Z");
  EXPECT_EQ(GetLetterPar(l.h, size, 'C', 4), 2.5);
  EXPECT_EQ(GetLetterPar(l.h, size, 'C', 0), 0.0);  // no whole-number C
  SetLetterPar(l.h, size, 'C', 4, 1.75);
  EXPECT_EQ(GetLetterPar(l.h, size, 'C', 4), 1.75);

  // A lamp: C and G whole numbers, D, E, F its colour.
  List lamp(Rec("C", 5, 0) + Rec("D", kParColour, 0.5) + Rec("E", kParColour, 1.5) + Rec("F", kParColour, -0.25));
  SetLetterPar(lamp.h, -1, 'C', 5, 2.5);
  EXPECT_EQ(GetLetterPar(lamp.h, -1, 'C', 5), 3.0);
  tb::RGBColor colour{};
  GetLampColorPars(&colour, lamp.h);
  EXPECT_EQ(colour.red, 32767);
  EXPECT_EQ(colour.green, 65535);  // values outside 0..1 are taken as their end
  EXPECT_EQ(colour.blue, 0);
  SetLampColorPars(lamp.h, tb::RGBColor{65535, 0, 13107});
  EXPECT_EQ(GetLetterPar(lamp.h, -1, 'D', kParColour), 1.0);
  EXPECT_DOUBLE_EQ(GetLetterPar(lamp.h, -1, 'F', kParColour), 0.2);
}

TEST(ParRecords, AppendedRecordsAndDescriptions) {
  tb::Handle list = nullptr;
  tb::Handle descs = nullptr;
  ASSERT_EQ(AppendParRecord(&list, &descs, "A", 2, 1.0, nullptr, nullptr), 0);
  ASSERT_EQ(AppendParRecord(&list, &descs, "name", kParString, 0, "door", "The name"), 0);
  EXPECT_EQ(AppendParRecord(&list, &descs, nullptr, 2, 1.0, nullptr, nullptr), -1111);
  List l, d;
  l.h = list;
  d.h = descs;
  EXPECT_EQ(l.Size(), 24 + 32);
  EXPECT_EQ(CountPars(nullptr, l.h, 0), 2);
  EXPECT_EQ(d.Bytes(), std::string("\0The name\0", 10));
  char text[256];
  EXPECT_TRUE(GetParValue(l.h, -1, "NAME", text, nullptr));
  EXPECT_STREQ(text, "door");
}

}  // namespace par_records_test
