// The library-part tools' default records: the four built-in records, add-on kinds, lookups by
// tool, id, file kind and owner, the settings blocks (the object and lamp records share the tools'
// own records), the element id counter's text and the object placement resets.
#include "settings/lib_default_recs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/memory_blocks.h"

namespace lib_default_recs_test {

namespace {

// Tests the table of default records behind the library-part tools: the built-in ids 1 to 4 and
// add-on records appended to them. GetLibDefault copies a record's settings block out but hands
// over the record's own parameter handle, while SetLibDefault copies the parameters in and leaves
// alone what is passed as null. An add-on's file type ties it to a built-in base kind, which
// decides the type of its settings block. The object and lamp blocks live in ToolDefaults, so the
// fixture resets those together with the records.
class LibDefaultRecs : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolDefaults();
    InitLibDefaultRecs();
  }
  void TearDown() override {
    DisposeLibDefaultRecs();
    ResetToolDefaults();
  }
};

// Differs from the built-in records' creator, so owner lookups can tell the two groups apart.
constexpr uint32_t kAddOnCreator = tb::FourCC("XTRA");

TEST_F(LibDefaultRecs, TheFourBuiltInRecordsInTheirOrder) {
  struct Row {
    int16_t id, tool, fileKind;
  } const rows[] = {{1, 6, 23}, {2, 5, 24}, {3, 7, 22}, {4, 8, 25}};
  ASSERT_EQ(CountLibDefaults(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.id);
    EXPECT_EQ(LibDefaultIdAt(i), r.id);
    uint32_t creator = 0;
    int16_t tool = 0, base = 0, fileKind = 0;
    ASSERT_TRUE(GetLibDefaultInfo(r.id, &creator, &tool, &base, &fileKind));
    EXPECT_EQ(creator, tb::FourCC("CVMX"));
    EXPECT_EQ(tool, r.tool);
    // A built-in record is its own base kind.
    EXPECT_EQ(base, r.id);
    EXPECT_EQ(fileKind, r.fileKind);
    int16_t id = 0;
    ASSERT_TRUE(FindLibDefaultByTool(r.tool, nullptr, &id, nullptr, nullptr));
    EXPECT_EQ(id, r.id);
    ASSERT_TRUE(FindLibDefaultByFileKind(r.fileKind, &id, nullptr, nullptr, nullptr));
    EXPECT_EQ(id, r.id);
    tb::Handle pars = nullptr;
    int32_t part = -1;
    ASSERT_TRUE(GetLibDefault(r.id, &pars, &part, nullptr));
    ASSERT_NE(pars, nullptr);
    EXPECT_EQ(GetHdlSize(pars), 0) << "a new empty parameter handle";
    EXPECT_EQ(part, 0);
  }
  // An index past the last record gives 0, which no record here uses as its id.
  EXPECT_EQ(LibDefaultIdAt(4), 0);
}

TEST_F(LibDefaultRecs, AnUnknownIdGivesNothing) {
  // The outputs start with junk so that the checks below prove they are cleared on failure. This
  // handle value must not be dereferenced.
  tb::Handle pars = reinterpret_cast<tb::Handle>(1);
  int32_t part = 7;
  uint8_t settings[kLibDefaultSettingsSize];
  std::memset(settings, 0xAB, sizeof settings);
  EXPECT_FALSE(GetLibDefault(99, &pars, &part, settings));
  EXPECT_EQ(pars, nullptr);
  EXPECT_EQ(part, 0);
  for (uint8_t b : settings) ASSERT_EQ(b, 0);
  int16_t base = 0, tool = 5;
  EXPECT_FALSE(GetLibDefaultInfo(99, nullptr, &tool, &base, nullptr));
  EXPECT_EQ(base, 99) << "the id itself as base kind";
  EXPECT_EQ(tool, 0);
  EXPECT_FALSE(FindLibDefaultByTool(40, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(SetLibDefault(99, nullptr, &part, settings));
  // The fallback for an unknown id is layer 1, not the 0 that a fresh opening block holds.
  EXPECT_EQ(LibDefaultLayer(99), 1);
  EXPECT_EQ(LibDefaultIdText(99), nullptr);
}

TEST_F(LibDefaultRecs, SetStoresOnlyTheGivenFieldsAndCopiesTheParameters) {
  OpeningSettings s{};
  s.width = 0.9;
  std::strcpy(s.id, "D-01");
  const int32_t part = 5;
  ASSERT_TRUE(SetLibDefault(kLibDefaultDoor, nullptr, &part, &s));
  tb::Handle given = NewHdl(16);
  std::memset(*given, 3, 16);
  ASSERT_TRUE(SetLibDefault(kLibDefaultDoor, given, nullptr, nullptr));
  // Changing and then freeing the caller's handle shows that the record holds its own copy; a kept
  // handle would give 9 below, or be dead.
  std::memset(*given, 9, 16);
  KillHdl(&given);
  tb::Handle pars = nullptr;
  int32_t gotPart = 0;
  OpeningSettings got{};
  ASSERT_TRUE(GetLibDefault(kLibDefaultDoor, &pars, &gotPart, &got));
  EXPECT_EQ(gotPart, 5) << "kept by the call without a part";
  EXPECT_DOUBLE_EQ(got.width, 0.9);
  EXPECT_STREQ(got.id, "D-01");
  ASSERT_EQ(GetHdlSize(pars), 16);
  EXPECT_EQ((*pars)[15], 3) << "a copy of the given parameters";
  // The record's own parameters given back are kept as they are.
  ASSERT_TRUE(SetLibDefault(kLibDefaultDoor, pars, nullptr, nullptr));
  // Here source and destination are the same handle, so emptying the record before copying would
  // have lost the 16 bytes.
  EXPECT_EQ(GetHdlSize(pars), 16);
  ASSERT_TRUE(SetLibDefaultPars(kLibDefaultDoor, nullptr, 0));
  // pars was fetched before the parameters were emptied and still shows the new size, so it is the
  // record's live handle and not a snapshot.
  EXPECT_EQ(GetHdlSize(pars), 0);
  // A negative size is refused, whereas 0 with no data is the way to empty the parameters.
  EXPECT_FALSE(SetLibDefaultPars(kLibDefaultDoor, nullptr, -1));
}

TEST_F(LibDefaultRecs, TheObjectAndLampBlocksAreTheToolsOwnRecords) {
  ToolDefaults().obj[0].elev = 2.5;
  SymbSettings s{};
  ASSERT_TRUE(GetLibDefault(kLibDefaultObject, nullptr, nullptr, &s));
  EXPECT_DOUBLE_EQ(s.elev, 2.5);
  s.layer = 7;
  // The block read from the object record goes into the lamp's, as both use SymbSettings: obj[0]
  // is the object and obj[1] the lamp.
  ASSERT_TRUE(SetLibDefault(kLibDefaultLamp, nullptr, nullptr, &s));
  EXPECT_EQ(ToolDefaults().obj[1].layer, 7);
  EXPECT_EQ(LibDefaultLayer(kLibDefaultLamp), 7);
  SetLibDefaultLayer(kLibDefaultWindow, 4);
  OpeningSettings w{};
  GetLibDefault(kLibDefaultWindow, nullptr, nullptr, &w);
  EXPECT_EQ(w.layer, 4) << "an opening's layer is in its own block";
  // Door and window have blocks of the same type, but the window's new layer must not show up in
  // the door's.
  EXPECT_EQ(LibDefaultLayer(kLibDefaultDoor), 0);
}

TEST_F(LibDefaultRecs, AddOnKindsAreAddedOnceAndInheritTheirBaseSettings) {
  struct Case {
    const char* what;
    uint32_t fileType;
    int16_t id;
    bool added;
  } const cases[] = {
      {"an object kind", tb::FourCC("GSYM"), 101, true},
      {"a window kind", tb::FourCC("WSYM"), 102, true},
      {"an id already there", tb::FourCC("GSYM"), 101, false},
      {"a built-in id", tb::FourCC("DSYM"), 1, false},
      {"another file type", tb::FourCC("TEXT"), 103, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Tool and file kind are derived from the id to be easy to check: 101 gives tool 41 and file
    // kind 91.
    EXPECT_EQ(AddLibDefault(kAddOnCreator, c.fileType, c.id,
                            static_cast<int16_t>(c.id - 60), static_cast<int16_t>(c.id - 10)),
              c.added);
  }
  // The four built-in records and the two accepted add-ons; the three refused calls added nothing.
  EXPECT_EQ(CountLibDefaults(), 6);
  int16_t base = 0, tool = 0, fileKind = 0;
  ASSERT_TRUE(GetLibDefaultInfo(101, nullptr, &tool, &base, &fileKind));
  // The base kind comes from the file type: GSYM gives 3, the object, and WSYM gives 2, the
  // window.
  EXPECT_EQ(base, 3);
  EXPECT_EQ(tool, 41);
  EXPECT_EQ(fileKind, 91);

  ToolDefaults().obj[0].sizeX = 3.0;
  OpeningSettings window{};
  window.sill = 0.75;
  SetLibDefault(kLibDefaultWindow, nullptr, nullptr, &window);
  // The base records are filled before this call, because the add-ons take over what their bases
  // hold.
  InheritLibDefaultSettings();
  SymbSettings obj{};
  GetLibDefault(101, nullptr, nullptr, &obj);
  EXPECT_DOUBLE_EQ(obj.sizeX, 3.0);
  OpeningSettings win{};
  GetLibDefault(102, nullptr, nullptr, &win);
  EXPECT_DOUBLE_EQ(win.sill, 0.75);

  // A part file of the add-on's creator and kind code finds the add-on's record; the last record
  // of that creator and base kind wins.
  ASSERT_TRUE(AddLibDefault(kAddOnCreator, tb::FourCC("GSYM"), 104, 44, 94));
  int16_t id = 0;
  uint32_t creator = 0;
  // The return value is the base kind, 3, while id names the record found; 101 matches as well but
  // was added earlier than 104.
  EXPECT_EQ(FindLibDefaultForOwner(tb::FourCC("GSYM"), kAddOnCreator, &id, &tool, &creator), 3);
  EXPECT_EQ(id, 104);
  EXPECT_EQ(tool, 44);
  EXPECT_EQ(creator, kAddOnCreator);
  EXPECT_EQ(FindLibDefaultForOwner(tb::FourCC("WSYM"), tb::FourCC("CVMX"), &id, &tool, nullptr), 2);
  EXPECT_EQ(id, 2);
  // The base kind depends on the file type alone, so LSYM still returns 4 when the creator matches
  // no record. Callers have to test the id as well.
  EXPECT_EQ(FindLibDefaultForOwner(tb::FourCC("LSYM"), tb::FourCC("NONE"), &id, &tool, nullptr), 4);
  EXPECT_EQ(id, 0) << "no record of that creator";
  EXPECT_EQ(FindLibDefaultForOwner(tb::FourCC("TEXT"), kAddOnCreator, &id, nullptr, nullptr), 0);
  // Made anew, only the built-in records are left.
  InitLibDefaultRecs();
  EXPECT_EQ(CountLibDefaults(), 4);
}

TEST_F(LibDefaultRecs, ObjectPlacementValuesAreResetAndTheElevationSharedOut) {
  ASSERT_TRUE(AddLibDefault(kAddOnCreator, tb::FourCC("LSYM"), 101, 41, 91));
  // The braces give 101 the type int16_t; as a plain int it would keep the list from having one
  // element type.
  for (int16_t id : {kLibDefaultObject, kLibDefaultLamp, int16_t{101}}) {
    SymbSettings s{};
    // Each block is read, changed and written back whole, so fields not named here keep their
    // values.
    GetLibDefault(id, nullptr, nullptr, &s);
    s.angle = 1.0;
    s.sizeX = s.sizeY = 2.0;
    s.mirror = 1;
    s.anchorOffs = Coord{1.0, 1.0};
    s.pen = 5;
    SetLibDefault(id, nullptr, nullptr, &s);
  }
  ResetObjLibDefaults(kLibDefaultLamp, false);
  SymbSettings lamp{}, obj{};
  GetLibDefault(kLibDefaultLamp, nullptr, nullptr, &lamp);
  GetLibDefault(kLibDefaultObject, nullptr, nullptr, &obj);
  EXPECT_DOUBLE_EQ(lamp.angle, 0.0);
  // Sizes go back to 1.0, while the angle, mirror and anchor offset go back to 0.
  EXPECT_DOUBLE_EQ(lamp.sizeX, 1.0);
  EXPECT_DOUBLE_EQ(lamp.sizeY, 1.0);
  EXPECT_EQ(lamp.mirror, 0);
  EXPECT_DOUBLE_EQ(lamp.anchorOffs.x, 0.0);
  EXPECT_EQ(lamp.pen, 5) << "the pen is no placement value";
  EXPECT_DOUBLE_EQ(obj.angle, 1.0) << "without all only the record of the id";
  // With all set, id 0 will do although no record has it, and the add-on of lamp kind is reset
  // too.
  ResetObjLibDefaults(0, true);
  SymbSettings addOn{};
  GetLibDefault(101, nullptr, nullptr, &addOn);
  EXPECT_DOUBLE_EQ(addOn.sizeX, 1.0);
  ResetObjLibDefaults(kLibDefaultDoor, false);  // not of an object base: nothing

  // One call reaches the object, the lamp and the add-on based on the lamp.
  SetObjLibDefaultElev(0.4);
  for (int16_t id : {kLibDefaultObject, kLibDefaultLamp, int16_t{101}}) {
    SymbSettings s{};
    GetLibDefault(id, nullptr, nullptr, &s);
    EXPECT_DOUBLE_EQ(s.elev, 0.4) << id;
  }
}

TEST_F(LibDefaultRecs, TheIdTextLiesInTheBlockOfTheKind) {
  OpeningSettings door{};
  std::strcpy(door.id, "D-09");
  SetLibDefault(kLibDefaultDoor, nullptr, nullptr, &door);
  EXPECT_STREQ(LibDefaultIdText(kLibDefaultDoor), "D-09");
  // Writing to the tool's record is enough, with no SetLibDefault, because the object record has
  // no block of its own. Its text is in name.text, an opening's in id.
  std::strcpy(ToolDefaults().obj[0].name.text, "Chair-7");
  EXPECT_STREQ(LibDefaultIdText(kLibDefaultObject), "Chair-7");
}

}  // namespace

}  // namespace lib_default_recs_test
