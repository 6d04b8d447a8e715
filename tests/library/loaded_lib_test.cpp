#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "database/record_store.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/lib_files.h"
#include "library/lib_load.h"
#include "library/lib_lookup.h"
#include "library/lib_part_list.h"
#include "library/lib_reload.h"
#include "library/lib_symbols.h"
#include "library/library_services.h"
#include "library/missing_parts.h"
#include "library/room_cat_dlg.h"
#include "M/store/env_record.h"
#include "platform/toolbox/memory.h"
#include "settings/lib_default_recs.h"
#include "library/lib_folder_fixture.h"
#include "support/alert_rig.h"
#include "support/attr_store_reset.h"
#include "support/room_cat_records.h"
#include "windows/text_win_doc.h"
#include "windows/window_close.h"
#include "windows/window_list.h"
#include "support/test_library.h"
#include "support/test_old_library.h"
#include "support/undo_fixture.h"

namespace loaded_lib_test {

namespace {

// The missing-items report's window goes with the test that opened it, before the screen is reset.
void CloseMissingReportWin() {
  if (tb::WindowPtr report = FindWin(41)) CloseOneWin(report, false);
}

// The report's alert is answered by the alert rig.
class LoadedLib : public LibFolderFixtureOn<> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    StartAlertRig();
  }
  void TearDown() override {
    CloseMissingReportWin();
    StopAlertRig();
    LibFolderFixtureOn<>::TearDown();
  }
};

TEST_F(LoadedLib, APartIsKnownByTitleAndKindAndTheLaterFileStays) {
  EXPECT_EQ(EnterLibPartFile("Door 1", "Door 1.dor", 1, 10, kLibKindDoor, 500), 1);
  // The same title as a window is another part.
  EXPECT_EQ(EnterLibPartFile("Door 1", "Door 1.win", 1, 10, kLibKindWindow, 500), 2);
  // An older or equally old file of the same title and kind leaves the entry as it is.
  EXPECT_EQ(EnterLibPartFile("DOOR 1", "old.dor", 1, 11, kLibKindDoor, 400), 1);
  EXPECT_EQ(EnterLibPartFile("door 1", "same.dor", 1, 12, kLibKindDoor, 500), 1);
  LoadedLibPartInfo p{};
  ASSERT_TRUE(GetLoadedLibPart(1, &p));
  EXPECT_STREQ(p.fileName, "Door 1.dor");
  // A later one takes the entry's place; the index stays.
  EXPECT_EQ(EnterLibPartFile("Door 1", "new.dor", 1, 13, kLibKindDoor, 900), 1);
  ASSERT_TRUE(GetLoadedLibPart(1, &p));
  EXPECT_STREQ(p.fileName, "new.dor");
  EXPECT_EQ(p.dirID, 13);
  EXPECT_EQ(p.tool, 6);
  EXPECT_EQ(CountLoadedLibParts(), 2);
  // Titles that no part can bear are not entered.
  EXPECT_EQ(EnterLibPartFile("", "x.dor", 1, 10, kLibKindDoor, 1), 0);
  EXPECT_EQ(EnterLibPartFile(std::string(32, 'a').c_str(), "x.dor", 1, 10, kLibKindDoor, 1), 0);
  EXPECT_EQ(CountLoadedLibParts(), 2);
  // Entry 0 is the "no part" and never found by name.
  EXPECT_EQ(Part(0), "Noimage/0");
  EXPECT_EQ(FindLibPartByName("Noimage", 0, true), 0);
  EXPECT_FALSE(GetLoadedLibPart(3, &p));
}

TEST_F(LoadedLib, APartTheLibraryLacksBecomesAMissingEntryReportedOnce) {
  EnterLibPartFile("Chair", "Chair.obj", 1, 10, kLibKindObject, 1);
  EXPECT_EQ(FindOrAddLibPart("chair", kLibKindObject, true), 1);
  EXPECT_EQ(CountMissingItems(), 0);
  // A lamp of that title is not the object.
  const int32_t lamp = FindOrAddLibPart("Chair", kLibKindLamp, true);
  EXPECT_EQ(lamp, 2);
  EXPECT_EQ(Part(lamp), "Chair/4/missing");
  EXPECT_EQ(FindOrAddLibPart("CHAIR", kLibKindLamp, true), lamp);
  EXPECT_EQ(FindOrAddLibPart("Chair", kLibKindLamp, false), lamp);
  ASSERT_EQ(CountMissingItems(), 1);
  int16_t kind = 0, refs = 0;
  char name[32];
  ASSERT_TRUE(GetMissingItem(0, &kind, &refs, name));
  EXPECT_EQ(kind, kLibKindLamp);
  EXPECT_EQ(refs, 1);
  EXPECT_STREQ(name, "Chair");
  // No part at all: the pseudo-part in any case, an empty or too long title.
  EXPECT_EQ(FindOrAddLibPart("noIMAGE", kLibKindObject, true), 0);
  EXPECT_EQ(FindOrAddLibPart("", kLibKindObject, true), 0);
  EXPECT_EQ(FindOrAddLibPart(std::string(40, 'x').c_str(), kLibKindObject, true), 0);
  EXPECT_EQ(CountLoadedLibParts(), 2);
  EXPECT_EQ(CountMissingItems(), 1);
  // A file found later takes over the missing entry and its index.
  EXPECT_EQ(EnterLibPartFile("Chair", "Chair.lmp", 1, 20, kLibKindLamp, 1), lamp);
  EXPECT_EQ(Part(lamp), "Chair/4");
}

TEST_F(LoadedLib, TheReportListsTheMissingItemsByKindAndName) {
  AddMissingItem(kLibKindWindow, "W b");
  AddMissingItem(kLibKindDoor, "D z");
  AddMissingItem(kLibKindWindow, "w A");
  AddMissingItem(kLibKindDoor, "D a");
  AddMissingItem(kMissingTexture, "Brick");
  AddMissingItem(kLibKindDoor, "Noimage");
  AddMissingItem(kLibKindDoor, "");
  AddMissingItem(kLibKindObject, std::string(40, 'n').c_str());
  // Within a kind in name order (without case); kinds in the order they came.
  std::vector<std::string> order;
  for (int32_t i = 0; i < CountMissingItems(); ++i) {
    char name[32];
    int16_t kind = 0;
    ASSERT_TRUE(GetMissingItem(i, &kind, nullptr, name));
    order.push_back(std::to_string(kind) + ":" + name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"2:w A", "2:W b", "1:D a", "1:D z", "1001:Brick",
                                             "3:" + std::string(31, 'n')}));
  const std::string report = BuildMissingReport("Home.pln");
  // Doors before windows, objects and textures, each name on an indented line of its own.
  const size_t doorA = report.find("\r     D a\r");
  const size_t doorZ = report.find("\r     D z\r");
  const size_t winA = report.find("\r     w A\r");
  const size_t obj = report.find("\r     " + std::string(31, 'n') + "\r");
  const size_t brick = report.find("\r     Brick\r");
  ASSERT_NE(doorA, std::string::npos) << report;
  EXPECT_LT(doorA, doorZ);
  EXPECT_LT(doorZ, winA);
  EXPECT_LT(winA, obj);
  EXPECT_LT(obj, brick);
  EXPECT_NE(report.find("\r     Home.pln\r"), std::string::npos);
  // Each kind's heading: the plural format for two doors, the singular one for the one texture,
  // with the number filled in.
  auto heading = [](int16_t item, int count) {
    std::string f = ListItemText(421, item);
    const size_t at = f.find("%d");
    if (at != std::string::npos) f.replace(at, 2, std::to_string(count));
    return "\r" + f + "\r";
  };
  ASSERT_FALSE(ListItemText(421, 9).empty());
  EXPECT_EQ(report.find(heading(9, 2)) + heading(9, 2).size() - 1, doorA) << report;
  EXPECT_EQ(report.find(heading(18, 1)) + heading(18, 1).size() - 1, brick) << report;
  // Showing the report (after its alert) empties the list.
  ClearShownAlerts();
  ShowMissingReport(false, "Home.pln");
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].id, 837);
  EXPECT_EQ(CountMissingParts(), 0);
  ShowMissingReport(false, "Home.pln");
  EXPECT_EQ(ShownAlerts().size(), 1u);
}

// The report names the library folders in use: a folder known by its folder id by its name, one the
// list keeps by its path (a folder not found) by that path as paths are shown, with "/".
TEST_F(LoadedLib, TheReportNamesTheLibraryFoldersAndShowsAKeptPathWithSlashes) {
  tb::Handle list = NewDirList();
  ASSERT_NE(list, nullptr);
  const int32_t doors = Folder("Doors");
  ASSERT_GE(AddDirListItem(list, kDirValid, doors, vol_, "Doors"), 0);
  ASSERT_GE(AddDirListItem(list, 0, 0, 0, "\\home\\ann\\Old Parts"), 0);
  SetLibFolderList(&list);
  AddMissingItem(kLibKindDoor, "Door 1");
  const std::string report = BuildMissingReport(nullptr);
  EXPECT_NE(report.find("\r     Doors\r"), std::string::npos) << report;
  EXPECT_NE(report.find("\r     /home/ann/Old Parts\r"), std::string::npos) << report;
  EXPECT_EQ(report.find('\\'), std::string::npos) << report;
}

// Every kind the report knows, added in the reverse of the report's order: the report lists doors,
// windows, objects, lamps, room stamps, textures, the background picture, then the properties kinds,
// each under its own heading (in the singular form for one item).
TEST_F(LoadedLib, TheReportListsEveryKindInItsOrder) {
  struct KindItem {
    int16_t kind;
    int16_t heading;  // the item of list 421 for one item
  };
  const KindItem kOrder[] = {{kLibKindDoor, 8},      {kLibKindWindow, 10},      {kLibKindObject, 12},
                             {kLibKindLamp, 14},     {kLibKindRoomStamp, 16},   {kMissingTexture, 18},
                             {kMissingBackground, 20}, {8, 21}, {9, 23}, {10, 25}, {11, 27}, {12, 29}};
  for (size_t i = std::size(kOrder); i-- > 0;) AddMissingItem(kOrder[i].kind, ("Item " + std::to_string(kOrder[i].kind)).c_str());
  const std::string report = BuildMissingReport(nullptr);
  size_t last = 0;
  for (const KindItem& k : kOrder) {
    std::string heading = ListItemText(421, k.heading);
    ASSERT_FALSE(heading.empty()) << k.heading;
    if (const size_t at = heading.find("%d"); at != std::string::npos) heading.replace(at, 2, "1");
    const std::string entry = "\r" + heading + "\r     Item " + std::to_string(k.kind) + "\r";
    const size_t at = report.find(entry);
    ASSERT_NE(at, std::string::npos) << entry << "\n" << report;
    EXPECT_GT(at, last) << k.kind;
    last = at;
  }
}

TEST_F(LoadedLib, ABackgroundPictureWhoseFileIsGoneIsReportedByItsName) {
  EnvSettings saved{};
  GetEnvSettings(&saved);
  PartFile("Pictures", "Sky.bmp", "BMP ", 1000);
  const int32_t dir = Folder("Pictures");
  const unsigned char sky[] = "\x07Sky.bmp";
  const unsigned char gone[] = "\x08Gone.bmp";
  struct Case {
    uint8_t use;
    const unsigned char* name;
    int32_t folder;
    const char* reported;  // nullptr: nothing
  };
  const Case cases[] = {
      {1, sky, dir, nullptr},          // the file is there
      {1, gone, dir, "Gone.bmp"},      // no such file in its folder
      {1, sky, 0, "Sky.bmp"},          // no folder kept for it
      {0, gone, dir, nullptr},         // the environment shows no picture
      {1, reinterpret_cast<const unsigned char*>(""), dir, nullptr},  // no picture named
  };
  for (const Case& c : cases) {
    EnvSettings s = saved;
    s.bkgPict = c.use;
    SetEnvSettings(s);
    SetBackgroundSpec(vol_, c.folder, c.name);
    ClearMissingItems();
    CheckBackgroundPicture();
    if (c.reported == nullptr) {
      EXPECT_EQ(CountMissingItems(), 0) << c.name + 1;
      continue;
    }
    ASSERT_EQ(CountMissingItems(), 1) << c.reported;
    char name[32];
    int16_t kind = 0;
    ASSERT_TRUE(GetMissingItem(0, &kind, nullptr, name));
    EXPECT_EQ(kind, kMissingBackground);
    EXPECT_STREQ(name, c.reported);
  }
  // In the report the picture comes after the textures, under its own heading.
  ClearMissingItems();
  SetBackgroundSpec(vol_, 0, sky);
  AddMissingItem(kMissingTexture, "Brick");
  CheckBackgroundPicture();
  const std::string report = BuildMissingReport("Home.pln");
  const size_t brick = report.find("\r     Brick\r");
  const size_t picture = report.find("\r     Sky.bmp\r");
  ASSERT_NE(picture, std::string::npos) << report;
  EXPECT_LT(brick, picture);
  // Its heading has no number: it is shown as the text stands.
  EXPECT_EQ(report.find("\r" + ListItemText(421, 20) + "\r") + ListItemText(421, 20).size() + 1, picture) << report;
  SetEnvSettings(saved);
}

// A material of that texture name (empty: none); its index.
int16_t AddTexturedMaterial(const char* name, const char* texture) {
  MaterialRec m{};
  std::snprintf(m.texName, sizeof m.texName, "%s", texture);
  int16_t index = 0;
  EXPECT_EQ(AddAttrWith(kAttrMaterial, name, 0, reinterpret_cast<const char*>(&m) + sizeof(AttrRecHeader),
                        sizeof m - sizeof(AttrRecHeader), &index),
            0);
  return index;
}

std::vector<std::string> MissingList() {
  std::vector<std::string> items;
  for (int32_t i = 0; i < CountMissingItems(); ++i) {
    char name[32];
    int16_t kind = 0;
    if (GetMissingItem(i, &kind, nullptr, name)) items.push_back(std::to_string(kind) + ":" + name);
  }
  return items;
}

std::string ReportWinText() {
  tb::WindowPtr report = FindWin(41);
  tb::Handle h = report != nullptr ? GetTextHandle(report) : nullptr;
  return h != nullptr && *h != nullptr ? std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))) : std::string();
}

// The checks after a plan was opened: textures the library holds as pictures (by file name or by
// title), room stamps it has, and what it lacks.
TEST_F(LoadedLib, TheChecksReportTexturesAndRoomStampsTheLibraryLacks) {
  ResetAttrStore();
  PartFile("A", "Brick.jpg", "JPEG", 1000);
  PartFile("A", "Sky.bmp", "BMP ", 1000);
  PartFile("A", "Notes.txt", "TEXT", 1000);
  PartFile("A", "Stamp.rms", "RSYM", 1000);
  PartFile("A", "Tile.doc", "TEXT", 1000);
  PartFile("A", "Tile.jpg", "JPEG", 1000);
  tb::Handle list = ListOf({"A"});
  LoadLibraries(list);
  tb::DisposeHandle(list);
  // A file of the title that is no picture does not hide the picture from the texture lookup.
  {
    int16_t volume = 0;
    int32_t folder = 0;
    unsigned char file[256] = {};
    ASSERT_TRUE(FindTextureFile("tile", &volume, &folder, file));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file + 1), file[0]), "Tile.jpg");
  }
  struct Case {
    const char* material;
    const char* texture;
    bool missing;
  };
  const Case textures[] = {
      {"Wall", "Brick.jpg", false},  // by its file name
      {"Path", "BRICK", false},      // by its title, in other case
      {"Sky", "sky", false},
      {"Roof", "Nowhere", true},     // no such file
      {"Note", "Notes", true},       // a file of that title, but no picture
      {"Glass", "", false},          // no texture
  };
  for (const Case& c : textures) {
    const int16_t index = AddTexturedMaterial(c.material, c.texture);
    ClearMissingItems();
    CheckMaterialTextures();
    EXPECT_EQ(CountMissingItems(), c.missing ? 1 : 0) << c.texture;
    if (c.missing) { EXPECT_EQ(MissingList(), (std::vector<std::string>{"1001:" + std::string(c.texture)})); }
    DeleteAttr(kAttrMaterial, index);
    // The texture lookup of archived plans takes the files the check takes, and only those.
    if (c.texture[0] == '\0') continue;
    int16_t volume = 0;
    int32_t folder = 0;
    unsigned char file[256] = {};
    EXPECT_EQ(FindTextureFile(c.texture, &volume, &folder, file), !c.missing) << c.texture;
  }
  // Room categories: a stamp the library has is found; one it lacks is reported and stays in the part
  // list as a missing room stamp (its rooms draw the missing part's stamp).
  const int16_t present = testroomcats::AddRoomCatRecord("Office", "stamp");
  const int16_t lost = testroomcats::AddRoomCatRecord("Hall", "Lost Stamp");
  const int16_t none = testroomcats::AddRoomCatRecord("Store", "");
  ClearMissingItems();
  CheckZoneStamps();
  EXPECT_EQ(MissingList(), (std::vector<std::string>{"6:Lost Stamp"}));
  // The missing entry is there already: looking it up again adds none.
  const int32_t parts = CountLoadedLibParts();
  const int32_t entry = FindOrAddLibPart("Lost Stamp", kLibKindRoomStamp, false);
  ASSERT_GT(entry, 0);
  EXPECT_EQ(CountLoadedLibParts(), parts);
  EXPECT_NE(GetLibPartFlags(entry) & kLibPartMissing, 0);
  EXPECT_EQ(GetLibPartFlags(FindLibPartByName("Stamp", kLibKindRoomStamp, false)) & kLibPartMissing, 0);
  for (int16_t cat : {present, lost, none}) DeleteAttr(kAttrRoomCat, cat);
  ClearMissingItems();
  ResetAttrStore();
}

// CheckMissingItems: clearFirst forgets what was noted before; without show the list is emptied and
// nothing is shown; with show the alert and the report come when anything is missing, and only then.
TEST_F(LoadedLib, CheckingMissingItemsShowsTheReportOnlyWhenSomethingIsMissing) {
  ResetAttrStore();
  EnvSettings savedEnv{};
  GetEnvSettings(&savedEnv);
  EnvSettings env = savedEnv;
  env.bkgPict = 0;
  SetEnvSettings(env);
  PartFile("A", "Brick.jpg", "JPEG", 1000);
  tb::Handle list = ListOf({"A"});
  LoadLibraries(list);
  tb::DisposeHandle(list);
  const int16_t brick = AddTexturedMaterial("Wall", "Brick");
  // Nothing missing: no alert, no report, whatever was noted before cleared first.
  AddMissingItem(kLibKindDoor, "Old Door");
  ClearShownAlerts();
  CheckMissingItems(true, true);
  EXPECT_TRUE(ShownAlerts().empty());
  EXPECT_EQ(FindWin(41), nullptr);
  EXPECT_EQ(CountMissingItems(), 0);
  // A texture missing, not shown: the list is emptied again.
  const int16_t gone = AddTexturedMaterial("Roof", "Nowhere");
  AddMissingItem(kLibKindDoor, "Old Door");
  CheckMissingItems(false, false);
  EXPECT_TRUE(ShownAlerts().empty());
  EXPECT_EQ(FindWin(41), nullptr);
  EXPECT_EQ(CountMissingItems(), 0);
  // Shown, the parts noted before kept (a plan's elements bound to parts the library lacks): the alert,
  // then the report listing both; the list is emptied.
  AddMissingItem(kLibKindDoor, "Old Door");
  CheckMissingItems(false, true);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].id, 837);
  const std::string report = ReportWinText();
  const size_t door = report.find("\r     Old Door\r");
  const size_t texture = report.find("\r     Nowhere\r");
  EXPECT_NE(door, std::string::npos) << report;
  EXPECT_NE(texture, std::string::npos) << report;
  EXPECT_LT(door, texture) << report;
  EXPECT_EQ(report.find("Brick"), std::string::npos) << report;
  EXPECT_EQ(CountMissingItems(), 0);
  DeleteAttr(kAttrMaterial, gone);
  DeleteAttr(kAttrMaterial, brick);
  SetEnvSettings(savedEnv);
  ResetAttrStore();
}

TEST_F(LoadedLib, LoadingWalksTheFoldersAndEntersThePartFiles) {
  PartFile("A", "Door 1.dor", "DSYM", 1000);
  PartFile("A/Sub", "Window 1.win", "WSYM", 1000);
  PartFile("A/Sub/Deeper", "Lamp.lmp", "LSYM", 1000);
  PartFile("A", "Stamp.rms", "RSYM", 1000);
  PartFile("A", "Notes.txt", "TEXT", 1000);
  PartFile("A", "Cache.DAT", "GSYM", 1000);
  PartFile("A", std::string(32, 'c') + ".gsm", "GSYM", 1000);
  PartFile("B", "Door 1.dor", "DSYM", 2000);
  PartFile("B", "Table.gsm", "GSYM", 1000);
  PartFile("C", "Unlisted.gsm", "GSYM", 1000);
  tb::Handle list = ListOf({"A", "B"});
  // The 32-character name is shown in the caution alert 835, and skipped.
  tb::AnswerModal(835, {tb::ClickItem(1)});
  EXPECT_EQ(LoadLibraries(list), 6);
  EXPECT_TRUE(IsLibLoaded());
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].id, 835);
  EXPECT_EQ(ShownAlerts()[0].params[0], std::string(32, 'c') + ".gsm");
  // The list became the current one; the caller keeps its own.
  EXPECT_EQ(CountDirList(ActiveLibList()), 2);
  tb::DisposeHandle(list);
  std::vector<std::string> parts;
  for (int32_t i = 1; i <= CountLoadedLibParts(); ++i) parts.push_back(Part(i));
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ(parts, (std::vector<std::string>{"Door 1/1", "Lamp/4", "Stamp/6", "Table/3", "Window 1/2"}));
  // Of the two doors the later one stays.
  LoadedLibPartInfo door{};
  ASSERT_TRUE(GetLoadedLibPart(FindLibPartByName("Door 1", kLibKindDoor, false), &door));
  EXPECT_EQ(door.dirID, Folder("B"));
  // Loading again starts from an empty list.
  tb::Handle onlyC = ListOf({"C"});
  EXPECT_EQ(LoadLibraries(onlyC), 1);
  tb::DisposeHandle(onlyC);
  EXPECT_EQ(CountLoadedLibParts(), 1);
  EXPECT_EQ(Part(1), "Unlisted/3");
}

TEST_F(LoadedLib, PropertiesScriptsAndOtherLibraryFilesAreSortedOutOfTheScan) {
  PartFile("A", "Door.dor", "DSYM", 1000);
  PartFile("A", "MASTER_QZL setup.txt", "TEXT", 1000);
  PartFile("A", "wood.gif", "GIFF", 1000);
  PartFile("B", "wood.gif", "GIFF", 2000);   // the same title modified later: it stays
  PartFile("B", "Wood.jpg", "JPEG", 500);    // the same title (any case) modified earlier: left
  PartFile("A", "walls.prs", "WALL", 1000);
  PartFile("B", "older walls.prs", "WALL", 500);
  PartFile("B", "roofs.prs", "ROOF", 1000);
  PartFile("A", "notes.dat", "TEXT", 1000);  // never collected
  PartFile("A", "readme.doc", "ABCD", 1000);  // a type the library does not know
  tb::Handle list = ListOf({"A", "B"});
  EXPECT_EQ(LoadLibraries(list), 1);
  tb::DisposeHandle(list);
  EXPECT_EQ(CountLibFiles(), 2);
  char name[32] = "";
  int16_t vol = 0;
  int32_t dir = 0;
  EXPECT_EQ(FindLibFile(name, "WOOD", &vol, &dir), 2);
  EXPECT_STREQ(name, "wood.gif");
  EXPECT_EQ(dir, Folder("B"));
  std::strcpy(name, "notes.dat");
  EXPECT_EQ(FindLibFile(name, nullptr, &vol, &dir), 0);
  char title[32] = "master_qzl";
  EXPECT_EQ(FindLibFileByPrefix(0, nullptr, title, &vol, &dir), 1);
  EXPECT_STREQ(title, "MASTER_QZL setup");
  std::strcpy(title, "MASTER_QZL");
  EXPECT_EQ(FindLibFileByPrefix(1, nullptr, title, &vol, &dir), 0);
  EXPECT_EQ(FindLibFileByPrefix(0, name, title, &vol, &dir), 0);  // both given

  PropScriptSlot slot{};
  ASSERT_TRUE(GetPropScriptSlot(ToolToPropSlot(3), &slot));
  EXPECT_STREQ(slot.fileName, "walls.prs");
  EXPECT_EQ(slot.folderId, Folder("A"));
  ASSERT_TRUE(GetPropScriptSlot(ToolToPropSlot(10), &slot));
  EXPECT_STREQ(slot.fileName, "roofs.prs");
  ASSERT_TRUE(GetPropScriptSlot(ToolToPropSlot(20), &slot));
  EXPECT_EQ(slot.volume, kNoPropFile);
  EXPECT_EQ(ToolToPropSlot(7), -1);
  EXPECT_FALSE(GetPropScriptSlot(5, &slot));

  // Each scan starts again from empty slots and lists.
  tb::Handle onlyB = ListOf({"B"});
  EXPECT_EQ(LoadLibraries(onlyB), 0);
  tb::DisposeHandle(onlyB);
  EXPECT_EQ(CountLibFiles(), 1);
  ASSERT_TRUE(GetPropScriptSlot(0, &slot));
  EXPECT_STREQ(slot.fileName, "older walls.prs");
}

TEST_F(LoadedLib, StopInTheLongNameAlertEndsTheScanAndASymlinkIsNotFollowed) {
  PartFile("A", std::string(32, 'c') + ".gsm", "GSYM", 1000);
  PartFile("A", "Table.gsm", "GSYM", 1000);
  // A link to the parent folder: the walk sees an alias file and never walks A twice.
  const std::string link = root_ + "/A/Sub";
  ASSERT_EQ(symlink((root_ + "/A").c_str(), link.c_str()), 0);
  tb::Handle list = ListOf({"A"});
  tb::AnswerModal(835, {tb::ClickItem(3)});  // go on: the file is still passed over (no part name that long)
  EXPECT_EQ(LoadLibraries(list), 1);
  EXPECT_EQ(CountLoadedLibParts(), 1);
  tb::AnswerModal(835, {tb::ClickItem(2)});  // stop
  ClearShownAlerts();
  LoadLibraries(list);
  EXPECT_EQ(ShownAlerts().size(), 1u);
  tb::DisposeHandle(list);
}

TEST_F(LoadedLib, ThePartsOfTheLoadedLibraryGiveTheirKindAndTool) {
  PartFile("A", "Stamp.rms", "RSYM", 1000);
  PartFile("A", "Opening.win", "WSYM", 1000);
  tb::Handle list = ListOf({"A"});
  LoadLibraries(list);
  tb::DisposeHandle(list);
  ASSERT_EQ(CountLoadedLibParts(), 2);
  int16_t kind = 0, tool = 0;
  GetLibPartKind(FindLibPartByName("Stamp", 0, false), 3, &kind, &tool);
  EXPECT_EQ(kind, kLibKindRoomStamp);
  EXPECT_EQ(tool, 19);
  GetLibPartKind(FindLibPartByName("Opening", 0, false), 3, &kind, &tool);
  EXPECT_EQ(kind, kLibKindWindow);
  EXPECT_EQ(tool, 5);
  // No part: the kind given and its tool.
  GetLibPartKind(0, 6, &kind, &tool);
  EXPECT_EQ(kind, 6);
  EXPECT_EQ(tool, 19);
  GetLibPartKind(3, 5, &kind, &tool);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(tool, 7);
}

// Parts of add-on part kinds (".esm" files): the committed "Sample Box" (an object part owned by
// 'SMPT') and copies of it whose header names another owner or a kind no library-part tool places.
// A part whose owner registered a kind is found under that kind's id and placed by its tool; one of
// an add-on that is not installed is an object of the object tool, marked; the odd kind is passed
// over.
TEST_F(LoadedLib, PartsOfAddOnKindsAreEnteredUnderTheKindTheirOwnerRegistered) {
  InitLibDefaultRecs();
  constexpr int16_t kAddOnId = 13, kAddOnTool = 27;
  ASSERT_TRUE(AddLibDefault(tb::FourCC("SMPT"), tb::FourCC("GSYM"), kAddOnId, kAddOnTool, 1000));
  std::ifstream in(TestAddOnKindLibraryPath() + "/Sample Box.esm", std::ios::binary);
  const std::string box((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(box.size(), 64u);
  auto copy = [&](const std::string& name, const char* title, const char (&kindCode)[5], const char (&owner)[5]) {
    std::string bytes = box;
    std::memset(&bytes[4], 0, 32);
    std::memcpy(&bytes[4], title, std::strlen(title));
    const uint32_t kind = tb::FourCC(kindCode), creator = tb::FourCC(owner);
    std::memcpy(&bytes[40], &kind, 4);
    std::memcpy(&bytes[44], &creator, 4);
    Folder("A");
    std::ofstream(root_ + "/A/" + name, std::ios::binary) << bytes;
  };
  copy("Sample Box.esm", "Sample Box", "GSYM", "SMPT");
  copy("Other Box.esm", "Other Box", "GSYM", "OTHR");
  copy("Odd Box.esm", "Odd Box", "RSYM", "SMPT");
  // A plain object of the same title is a part of its own.
  PartFile("A", "Sample Box.mpo", "GSYM", 1000);
  tb::Handle list = ListOf({"A"});
  LoadLibraries(list);
  tb::DisposeHandle(list);
  struct Want {
    const char* title;
    int16_t searchKind, tool;
    bool absent;
  };
  const Want wants[] = {{"Sample Box", kAddOnId, kAddOnTool, false}, {"Other Box", 3, 7, true}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.title);
    // The entry of the ".esm" file of that title.
    int32_t found = 0;
    for (int32_t i = 1; i <= CountLoadedLibParts(); ++i) {
      LoadedLibPartInfo p{};
      if (GetLoadedLibPart(i, &p) && std::string(p.title) == w.title && std::string(p.fileName) == std::string(w.title) + ".esm") {
        found = i;
      }
    }
    ASSERT_GT(found, 0);
    LoadedLibPartInfo p{};
    ASSERT_TRUE(GetLoadedLibPart(found, &p));
    EXPECT_EQ(p.kind, 3);
    EXPECT_EQ(p.searchKind, w.searchKind);
    EXPECT_EQ(p.tool, w.tool);
    EXPECT_EQ((p.flags & kLibPartAddOnAbsent) != 0, w.absent);
  }
  EXPECT_EQ(FindLibPartByName("Odd Box", 0, true), 0) << "a kind no library-part tool places";
  int plainBoxes = 0;
  for (int32_t i = 1; i <= CountLoadedLibParts(); ++i) {
    LoadedLibPartInfo p{};
    if (GetLoadedLibPart(i, &p) && std::string(p.title) == "Sample Box" && p.searchKind == 3) ++plainBoxes;
  }
  EXPECT_EQ(plainBoxes, 1) << "the plain object stays beside the add-on's part";
  EXPECT_EQ(CountLoadedLibParts(), 3);
  DisposeLibDefaultRecs();  // the add-on kind's record with the rest
}

TEST_F(LoadedLib, TheSaveFoldersOfPartKindsFollowTheLibrary) {
  InitLibDefaultRecs();
  ASSERT_EQ(InitFileRefs(), 0);
  PartFile("A", "Notes.txt", "TEXT", 1000);
  PartFile("A", "Opening.win", "WSYM", 1000);
  PartFile("B", "Door.dor", "DSYM", 1000);
  PartFile("B/Stamps", "Stamp.rms", "RSYM", 1000);
  tb::Handle list = ListOf({"A", "B"});
  ASSERT_EQ(LoadLibraries(list), 3);
  auto folderOf = [](int16_t fileKind) {
    int16_t volume = 0;
    int32_t folderId = 0;
    GetDirRefLoc(fileKind, &volume, &folderId);
    return folderId;
  };
  // Doors (file kind 23) and room stamps (26) move to the folder of their first part; windows (24)
  // stay in the first library folder, which holds one; objects (22), lamps (25), macros (27), texts
  // (28) and the properties parts (70 to 74) have no part and stay there too.
  const struct {
    int16_t fileKind;
    const char* folder;
  } cases[] = {{23, "B"}, {26, "B/Stamps"}, {24, "A"}, {22, "A"}, {25, "A"}, {27, "A"}, {28, "A"}, {70, "A"}, {74, "A"}};
  for (const auto& c : cases) EXPECT_EQ(folderOf(c.fileKind), Folder(c.folder)) << c.fileKind;
  // A missing part names no folder.
  ASSERT_GT(FindOrAddLibPart("Ghost", kLibKindLamp, false), 0);
  AdjustLibSaveFolders();
  EXPECT_EQ(folderOf(25), Folder("A"));
  // An empty list moves nothing.
  tb::Handle empty = NewDirList();
  SetLibSaveFolders(empty);
  EXPECT_EQ(folderOf(23), Folder("B"));
  EXPECT_EQ(folderOf(28), Folder("A"));
  tb::DisposeHandle(empty);
  tb::DisposeHandle(list);
  DisposeLibDefaultRecs();
  DisposeFileRefs();
}

TEST_F(LoadedLib, ThePictureFilesOfTheLibraryAreWalkedOneAfterTheOther) {
  PartFile("A", "Brick.jpg", "JPEG", 1000);
  PartFile("A", "Notes.txt", "TEXT", 1000);
  PartFile("A/Sub", "Wood.gif", "GIFF", 1000);
  PartFile("A", "Door.dor", "DSYM", 1000);
  tb::Handle list = ListOf({"A"});
  LoadLibraries(list);
  tb::DisposeHandle(list);
  ASSERT_EQ(CountLibFiles(), 3);
  std::vector<std::string> titles, names;
  int32_t at = -1;
  for (int guard = 0; guard < 10; ++guard) {
    char title[32] = {}, name[32] = {};
    int16_t volume = 0;
    int32_t folderId = 0;
    const int32_t next = NextLibPictureFile(title, at, false, &volume, &folderId);
    if (next < 0) break;
    EXPECT_GT(next, at);
    EXPECT_EQ(folderId, Folder(std::string(title) == "Wood" ? "A/Sub" : "A")) << title;
    EXPECT_EQ(NextLibPictureFile(name, at, true, nullptr, nullptr), next);
    EXPECT_EQ(NextLibPictureFile(nullptr, at, false, nullptr, nullptr), next);
    titles.push_back(title);
    names.push_back(name);
    at = next;
  }
  std::sort(titles.begin(), titles.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Brick", "Wood"}));
  EXPECT_EQ(names, (std::vector<std::string>{"Brick.jpg", "Wood.gif"}));
  // Past the last file, and in an empty list: none.
  EXPECT_EQ(NextLibPictureFile(nullptr, 2, false, nullptr, nullptr), -1);
  ClearLibFiles();
  EXPECT_EQ(NextLibPictureFile(nullptr, -1, false, nullptr, nullptr), -1);
}

TEST_F(LoadedLib, TheListOfPartsCarriesTheirKindsAndTitles) {
  EnterLibPartFile("Door 1", "d", 1, 10, kLibKindDoor, 1);
  FindOrAddLibPart("Gone", kLibKindObject, false);
  tb::Handle names = nullptr, index = nullptr;
  ASSERT_TRUE(BuildLibPartList(&names, &index));
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(tb::GetHandleSize(index), 8);
  // Each entry: the int32 kind, then the title as a length-prefixed string.
  int32_t kind = 0, second = 0;
  std::memcpy(&kind, *names, 4);
  EXPECT_EQ(kind, kLibKindDoor);
  EXPECT_EQ(std::string(*names + 5, static_cast<size_t>((*names)[4])), "Door 1");
  std::memcpy(&second, *index + 4, 4);
  std::memcpy(&kind, *names + second, 4);
  EXPECT_EQ(kind, kLibKindObject);
  EXPECT_EQ(std::string(*names + second + 5, static_cast<size_t>((*names)[second + 4])), "Gone");
  tb::DisposeHandle(names);
  tb::DisposeHandle(index);
  // No part loaded: no list.
  ResetLoadedLib();
  ASSERT_TRUE(BuildLibPartList(&names, &index));
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(index, nullptr);
}

class PlacedParts : public LibFolderFixtureOn<UndoFixture> {
 protected:
  void TearDown() override {
    CloseMissingReportWin();
    LibFolderFixtureOn<UndoFixture>::TearDown();
  }
  // An object part file that loads: one of the oldest format, its parameters A and B from its 3D
  // script (its title is its file name).
  void ObjectFile(const std::string& folder, const std::string& name) {
    PartFile(folder, name, "GSYM", 1000);
    OldPartSections s;
    s.script3D = "PARS A, B\nBLOCK A, B, 1\n";
    std::ofstream(root_ + "/" + folder + "/" + name, std::ios::binary | std::ios::trunc)
        << FirstFormatFileBytes(3, true, "", s);
  }
  // A plan file's library part list of objects and a door ("Oak"), in the pool's form.
  static tb::Handle PlanList(std::initializer_list<std::string> titles) {
    std::string pool;
    for (const std::string& t : titles) {
      const int32_t kind = t == "Oak" ? kLibKindDoor : kLibKindObject;
      pool.append(reinterpret_cast<const char*>(&kind), 4);
      pool += static_cast<char>(t.size());
      pool += t;
    }
    tb::Handle h = tb::NewHandle(static_cast<int32_t>(pool.size()));
    std::memcpy(*h, pool.data(), pool.size());
    return h;
  }
  static int32_t Place(ElemTypeCode type, int32_t libInd, int8_t state = 1) {
    const int32_t i = AddElem(type, state);
    ElemHead* rec = GetElemRec(type, i);
    const size_t off = type == kRoomType ? offsetof(Room, libInd)
                       : type == kSymbType || type == kLightType ? offsetof(Symb, libInd)
                                                                 : offsetof(Wind, libInd);
    std::memcpy(reinterpret_cast<char*>(rec) + off, &libInd, 4);
    UpdElemCheckSum(rec, false);
    return i;
  }
  static int32_t PartOf(ElemTypeCode type, int32_t i) {
    const ElemHead* rec = GetElemRec(type, i);
    const size_t off = type == kRoomType ? offsetof(Room, libInd)
                       : type == kSymbType || type == kLightType ? offsetof(Symb, libInd)
                                                                 : offsetof(Wind, libInd);
    int32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const char*>(rec) + off, 4);
    EXPECT_TRUE(IsElemCheckSumOK(rec));
    return v;
  }
};

TEST_F(PlacedParts, ElementsAreBoundByTitleAndKindToTheLoadedParts) {
  EnterLibPartFile("Table", "t", 1, 10, kLibKindObject, 1);
  EnterLibPartFile("Oak", "o", 1, 10, kLibKindDoor, 1);
  EnterLibPartFile("Chair", "c", 1, 10, kLibKindObject, 1);
  // The plan's list: 1 Chair, 2 Oak, 3 Gone, 4 an entry whose title runs past the pool, 5 an entry
  // whose offset lies outside it.
  tb::Handle names = PlanList({"Chair", "Oak", "Gone"});
  tb::Handle index = tb::NewHandle(20);
  int32_t offsets[5] = {0, 10, 18, 0, -1};
  std::memcpy(*index, offsets, sizeof offsets);
  const int32_t poolSize = tb::GetHandleSize(names);
  tb::SetHandleSize(names, poolSize + 6);
  std::memcpy(*names + poolSize, "\x03\0\0\0\x3C", 5);
  offsets[3] = poolSize;
  std::memcpy(*index, offsets, sizeof offsets);
  const int32_t chair = Place(kSymbType, 1);
  const int32_t oak = Place(kDoorType, 2);
  const int32_t gone = Place(kSymbType, 3);
  const int32_t goneUndo = Place(kLightType, 3, -1);
  const int32_t none = Place(kSymbType, 0);
  const int32_t damaged = Place(kSymbType, 4);
  const int32_t beyond = Place(kWindType, 9);
  // "Oak" is a door, so the window of that title is another, missing part.
  const int32_t oakWindow = Place(kWindType, 2);
  const int32_t damaged2 = Place(kSymbType, 5);
  EXPECT_EQ(BindLibPartList(names, index, 0), 8);
  EXPECT_EQ(PartOf(kSymbType, damaged2), 0);
  EXPECT_EQ(PartOf(kSymbType, chair), 3);
  EXPECT_EQ(PartOf(kDoorType, oak), 2);
  EXPECT_EQ(Part(PartOf(kSymbType, gone)), "Gone/3/missing");
  EXPECT_EQ(Part(PartOf(kLightType, goneUndo)), "Gone/4/missing");
  EXPECT_EQ(PartOf(kSymbType, none), 0);
  EXPECT_EQ(PartOf(kSymbType, damaged), 0);
  EXPECT_EQ(PartOf(kWindType, beyond), 0);
  EXPECT_EQ(Part(PartOf(kWindType, oakWindow)), "Oak/2/missing");
  // Only the live elements report their parts missing.
  std::vector<std::string> missing;
  for (int32_t i = 0; i < CountMissingItems(); ++i) {
    char name[32];
    int16_t kind = 0;
    GetMissingItem(i, &kind, nullptr, name);
    missing.push_back(std::to_string(kind) + ":" + name);
  }
  std::sort(missing.begin(), missing.end());
  EXPECT_EQ(missing, (std::vector<std::string>{"2:Oak", "3:Gone"}));
  // Without a list nothing changes.
  EXPECT_EQ(BindLibPartList(nullptr, nullptr, 1), 0);
  EXPECT_EQ(PartOf(kSymbType, chair), 3);
  tb::DisposeHandle(names);
  tb::DisposeHandle(index);
}

TEST_F(PlacedParts, LoadingAnotherLibraryKeepsTheElementsOnTheirParts) {
  ObjectFile("A", "Chair.gsm");
  ObjectFile("A", "Table.gsm");
  ObjectFile("B", "Bench.gsm");
  ObjectFile("B", "Table.gsm");
  tb::Handle a = ListOf({"A"});
  LoadLibFolders(a);
  tb::DisposeHandle(a);
  const int32_t table = Place(kSymbType, FindLibPartByName("Table", kLibKindObject, false));
  const int32_t chair = Place(kSymbType, FindLibPartByName("Chair", kLibKindObject, false));
  ASSERT_GT(PartOf(kSymbType, table), 0);
  tb::Handle b = ListOf({"B"});
  LoadLibFolders(b);
  tb::DisposeHandle(b);
  EXPECT_EQ(Part(PartOf(kSymbType, table)), "Table/3");
  EXPECT_EQ(Part(PartOf(kSymbType, chair)), "Chair/3/missing");
  LoadedLibPartInfo p{};
  ASSERT_TRUE(GetLoadedLibPart(PartOf(kSymbType, table), &p));
  EXPECT_EQ(p.dirID, Folder("B"));
}

TEST_F(PlacedParts, AReloadAsksForFoldersAndShowsWhatThePlanMisses) {
  ObjectFile("A", "Chair.gsm");
  ObjectFile("B", "Table.gsm");
  tb::Handle a = ListOf({"A"});
  LoadLibFolders(a);
  tb::DisposeHandle(a);
  const int32_t chair = Place(kSymbType, FindLibPartByName("Chair", kLibKindObject, false));
  tb::Handle b = ListOf({"B"});
  SetLibFolderList(&b);
  // Cancel in the library folder list (the reload's mode answers 1): nothing is loaded.
  ClearShownAlerts();
  EXPECT_FALSE(ReloadLibrary(nullptr, true, true));
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].id, kLibListPanel);
  EXPECT_EQ(Part(PartOf(kSymbType, chair)), "Chair/3");
  // The list confirmed as it is (the folders in use): the library is loaded from it, the placed
  // chair is missing and reported.
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
  ClearShownAlerts();
  EXPECT_TRUE(ReloadLibrary(nullptr, true, true));
  EXPECT_GT(FindLibPartByName("Table", kLibKindObject, false), 0);
  EXPECT_EQ(Part(PartOf(kSymbType, chair)), "Chair/3/missing");
  ASSERT_EQ(ShownAlerts().size(), 2u);
  EXPECT_EQ(ShownAlerts()[0].id, kLibListPanel);
  EXPECT_EQ(ShownAlerts()[1].id, 837);
  EXPECT_EQ(CountMissingItems(), 0);
  // With a list given nobody is asked.
  ClearShownAlerts();
  tb::Handle again = ListOf({"A"});
  EXPECT_TRUE(ReloadLibrary(again, true, false));
  tb::DisposeHandle(again);
  EXPECT_TRUE(ShownAlerts().empty());
  EXPECT_EQ(Part(PartOf(kSymbType, chair)), "Chair/3");
}

}  // namespace

}  // namespace loaded_lib_test
