// Reloading the library: placed parts carried over by title and kind whatever their new indices,
// elements bound to a part with their parameter values merged, the missing parts counted and
// reported only for live elements, and a part's elements bound again with their evaluated data freed.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "database/memo_handles.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_load.h"
#include "library/lib_par_list.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/lib_reload.h"
#include "library/missing_parts.h"
#include "library/par_lists.h"
#include "settings/lib_default_recs.h"
#include "shell/appl_interface.h"
#include "support/alert_rig.h"
#include "support/test_library.h"
#include "support/undo_fixture.h"

namespace lib_reload_test {

namespace {

struct Placed {
  ElemTypeCode type;
  int16_t kind;
  const char* title;
};
const Placed kPlaced[] = {{kDoorType, kLibKindDoor, "Test Door"},
                          {kWindType, kLibKindWindow, "Test Window"},
                          {kSymbType, kLibKindObject, "Test Table"},
                          {kLightType, kLibKindLamp, "Test Lamp"}};

size_t LibOff(ElemTypeCode type) {
  return type == kSymbType || type == kLightType || type == kRoomType ? offsetof(Symb, libInd) : offsetof(Wind, libInd);
}
size_t KeyOff(ElemTypeCode type) {
  return type == kSymbType || type == kLightType || type == kRoomType ? offsetof(Symb, binSlot)
                                                                      : offsetof(Wind, binSlot);
}
size_t ParOff(ElemTypeCode type) {
  return type == kSymbType || type == kLightType || type == kRoomType ? offsetof(Symb, addPar) : offsetof(Wind, addPar);
}
int32_t Field(ElemTypeCode type, int32_t i, size_t off) {
  int32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const char*>(GetElemRec(type, i)) + off, 4);
  return v;
}
void SetField(ElemTypeCode type, int32_t i, size_t off, int32_t v) {
  ElemHead* rec = GetElemRec(type, i);
  std::memcpy(reinterpret_cast<char*>(rec) + off, &v, 4);
  UpdElemCheckSum(rec, false);
}

std::vector<std::string> MissingItems() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < CountMissingItems(); ++i) {
    char name[32];
    int16_t kind = 0, refs = 0;
    GetMissingItem(i, &kind, &refs, name);
    out.push_back(std::to_string(kind) + ":" + name + ":" + std::to_string(refs));
  }
  return out;
}

// The evaluated-data cache's slots freed through its entry point.
std::vector<std::pair<int32_t, int32_t>> gFreed;
void RecordFree(int32_t slot, int32_t unId) { gFreed.emplace_back(slot, unId); }

class LibReloadTest : public LibFolderFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<UndoFixture>::SetUp();
    InitLibDefaultRecs();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    InstallLibPartFiles();
    RegisterApplInterface();
    ASSERT_EQ(InitLibPartDefaults(), 0);
    ASSERT_EQ(WriteTestLibrary(vol_, Folder("lib")), 0);
    gFreed.clear();
  }
  void TearDown() override {
    SetEvalCacheProcs(EvalCacheProcs{});
    ResetLoadedLib();
    DisposeLibPartDefaults();
    DisposeLibDefaultRecs();
    DisposeFileRefs();
    StopAlertRig();
    LibFolderFixtureOn<UndoFixture>::TearDown();
  }
  void Load(std::initializer_list<std::string> folders) {
    tb::Handle list = ListOf(folders);
    LoadLibraries(list);
    DisposeHdl(list);
  }
  static int32_t Place(ElemTypeCode type, int32_t libInd, int8_t state = 1) {
    const int32_t i = AddElem(type, state);
    SetField(type, i, LibOff(type), libInd);
    return i;
  }
  static std::string TitleOf(ElemTypeCode type, int32_t i) {
    LoadedLibPartInfo p{};
    if (!GetLoadedLibPart(Field(type, i, LibOff(type)), &p)) return "";
    return std::string(p.title) + "/" + std::to_string(p.kind) + (p.vRefNum == 0 ? "/missing" : "");
  }
};

TEST_F(LibReloadTest, ReloadingKeepsEveryElementOnItsPartThoughTheIndicesChange) {
  Load({"lib"});
  std::vector<int32_t> elems;
  for (const Placed& p : kPlaced) elems.push_back(Place(p.type, FindLibPartByName(p.title, p.kind, false)));
  // A folder of other parts now comes first: every index moves.
  PartFile("first", "Bench.gsm", "GSYM", 1000);
  PartFile("first", "Gate.dor", "DSYM", 1000);
  tb::Handle list = ListOf({"first", "lib"});
  ClearShownAlerts();
  ASSERT_TRUE(ReloadLibrary(list, true, false));
  DisposeHdl(list);
  for (size_t i = 0; i < elems.size(); ++i) {
    const Placed& p = kPlaced[i];
    EXPECT_EQ(TitleOf(p.type, elems[i]), std::string(p.title) + "/" + std::to_string(p.kind));
    EXPECT_EQ(Field(p.type, elems[i], LibOff(p.type)), FindLibPartByName(p.title, p.kind, false));
    EXPECT_TRUE(IsElemCheckSumOK(GetElemRec(p.type, elems[i])));
  }
  EXPECT_GT(FindLibPartByName("Test Table", kLibKindObject, false), 3) << "the indices did change";
  EXPECT_EQ(CountMissingItems(), 0);
  EXPECT_TRUE(ShownAlerts().empty()) << "nothing is missing: no report";
}

TEST_F(LibReloadTest, MissingPartsAreCountedForLiveElementsOnly) {
  Load({"lib"});
  const int32_t table = FindLibPartByName("Test Table", kLibKindObject, false);
  const int32_t lamp = FindLibPartByName("Test Lamp", kLibKindLamp, false);
  const int32_t twoA = Place(kSymbType, table);
  const int32_t twoB = Place(kSymbType, table);
  const int32_t undone = Place(kLightType, lamp, -1);
  tb::Handle offsets = nullptr, pool = nullptr, cache = nullptr;
  SnapshotPartNames(&offsets, &pool, &cache);
  ASSERT_NE(offsets, nullptr);
  ASSERT_NE(cache, nullptr);
  Load({"empty"});
  ClearMissingItems();
  // The database was bound by the load already; bind it from the snapshot as a reload does.
  SetField(kSymbType, twoA, LibOff(kSymbType), table);
  SetField(kSymbType, twoB, LibOff(kSymbType), table);
  SetField(kLightType, undone, LibOff(kLightType), lamp);
  EXPECT_EQ(RemapElemParts(offsets, pool, cache, false), 3);
  EXPECT_EQ(TitleOf(kSymbType, twoA), "Test Table/3/missing");
  EXPECT_EQ(Field(kSymbType, twoB, LibOff(kSymbType)), Field(kSymbType, twoA, LibOff(kSymbType)));
  EXPECT_EQ(TitleOf(kLightType, undone), "Test Lamp/4/missing") << "kept for undo, still remapped";
  // One item for the two tables, counted once more; the lamp kept for undo is not reported.
  EXPECT_EQ(MissingItems(), (std::vector<std::string>{"3:Test Table:1"}));
  DisposePartNames(&offsets, &pool, &cache);
  EXPECT_EQ(offsets, nullptr);
  // Index 0, an index beyond the old list and no snapshot give 0.
  EXPECT_EQ(RemapPartIndex(0, kLibKindObject, 1, 4, offsets, pool, cache), 0);
  SnapshotPartNames(&offsets, &pool, &cache);
  EXPECT_EQ(RemapPartIndex(CountLoadedLibParts() + 1, kLibKindObject, 1, CountLoadedLibParts(), offsets, pool, cache), 0);
  DisposePartNames(&offsets, &pool, &cache);
}

TEST_F(LibReloadTest, BindingMergesTheElementsValuesWithThePartsParameters) {
  Load({"lib"});
  const int32_t door = FindLibPartByName("Test Door", kLibKindDoor, false);
  const int32_t elem = Place(kDoorType, 0);
  // The element's own block: its frame width, and a parameter the part no longer has.
  tb::Handle own = NewHdl(0);
  char rec[64];
  const int32_t n1 = MakeParRecord(rec, 64, "frameW", kParTypeLength, 0.125, nullptr);
  const int32_t n2 = MakeParRecord(rec + n1, 64 - n1, "gone", kParTypeLength, 9.0, nullptr);
  SetHdlSize(own, n1 + n2);
  std::memcpy(*own, rec, static_cast<size_t>(n1 + n2));
  int32_t memo = 0;
  StoreHandleMemo(&memo, own);
  DisposeHdl(own);
  SetField(kDoorType, elem, ParOff(kDoorType), memo);
  SetField(kDoorType, elem, KeyOff(kDoorType), 77);

  SetElemLibPart(elem, door, kLibKindDoor, true);
  EXPECT_EQ(Field(kDoorType, elem, LibOff(kDoorType)), door);
  EXPECT_EQ(Field(kDoorType, elem, KeyOff(kDoorType)), 0);
  EXPECT_TRUE(IsElemCheckSumOK(GetElemRec(kDoorType, elem)));
  tb::Handle pars = nullptr;
  CopyMemoToHandle(Field(kDoorType, elem, ParOff(kDoorType)), &pars);
  ASSERT_NE(pars, nullptr);
  std::vector<std::string> names;
  double frame = 0;
  for (int32_t at = 0; at < GetHdlSize(pars);) {
    const char* r = *pars + at;
    names.push_back(ParRecordName(r));
    if (names.back() == "frameW") frame = ParRecordValue(r);
    int32_t len = 0;
    std::memcpy(&len, r, 4);
    if (len <= 0) break;
    at += len;
  }
  DisposeHdl(pars);
  // The part's own parameters after A and B, the element's value kept, its stray one dropped.
  EXPECT_EQ(names, (std::vector<std::string>{"frameW", "handle"}));
  EXPECT_DOUBLE_EQ(frame, 0.125);
  // Out of range: the part index becomes 0, the parameters stay.
  const int32_t before = Field(kDoorType, elem, ParOff(kDoorType));
  SetElemLibPart(elem, CountLoadedLibParts() + 5, kLibKindDoor, false);
  EXPECT_EQ(Field(kDoorType, elem, LibOff(kDoorType)), 0);
  EXPECT_EQ(Field(kDoorType, elem, ParOff(kDoorType)), before);
  // Another kind, or an element outside its table: nothing.
  SetElemLibPart(elem, door, 5, false);
  SetElemLibPart(999, door, kLibKindDoor, false);
  EXPECT_EQ(Field(kDoorType, elem, LibOff(kDoorType)), 0);
}

TEST_F(LibReloadTest, APartsElementsAreBoundAgainWithTheirEvaluatedDataFreed) {
  Load({"lib"});
  EvalCacheProcs procs;
  procs.freeSlot = RecordFree;
  SetEvalCacheProcs(procs);
  const int32_t table = FindLibPartByName("Test Table", kLibKindObject, false);
  const int32_t a = Place(kSymbType, table);
  const int32_t b = Place(kSymbType, table);
  const int32_t other = Place(kLightType, FindLibPartByName("Test Lamp", kLibKindLamp, false));
  SetField(kSymbType, a, KeyOff(kSymbType), 12);
  SetField(kLightType, other, KeyOff(kLightType), 13);
  EXPECT_TRUE(RefreshElemsOfPart(table));
  ASSERT_EQ(gFreed.size(), 1u);
  EXPECT_EQ(gFreed[0].first, 12);
  EXPECT_EQ(gFreed[0].second, GetElemRec(kSymbType, a)->unId);
  EXPECT_EQ(Field(kSymbType, a, KeyOff(kSymbType)), 0);
  EXPECT_EQ(Field(kSymbType, b, LibOff(kSymbType)), table);
  EXPECT_EQ(Field(kLightType, other, KeyOff(kLightType)), 13) << "another part's element is left alone";
  EXPECT_FALSE(RefreshElemsOfPart(FindLibPartByName("Test Door", kLibKindDoor, false)));
  // The flags word of field code 1239.
  SetElemLibFlags(a, kLibKindObject, 0x55);
  EXPECT_EQ(GetElemLibFlags(a, kLibKindObject), 0x55);
  EXPECT_EQ(GetElemLibFlags(0, kLibKindObject), 0);
  EXPECT_EQ(GetElemLibFlags(a, 5), 0);
}

// A part file another program changed or added, loaded again by its location: a file the list holds
// keeps its entry (its data read again), a new file is a new entry of its kind, and a file that is no
// library part, or no file at all, is not entered.
TEST_F(LibReloadTest, APartFileLoadedAgainKeepsItsEntryAndANewOneIsEntered) {
  Load({"lib"});
  const int32_t count = CountLoadedLibParts();
  const int32_t table = FindLibPartByName("Test Table", kLibKindObject, false);
  ASSERT_GT(table, 0);
  ASSERT_EQ(LoadLibPartData(table), 0);
  // A file that is not there still has its location (as the file layer answers for a new file).
  auto specOf = [&](const std::string& name, tb::OSErr expected = tb::noErr) {
    tb::FSSpec spec{};
    EXPECT_EQ(tb::HostPathToFSSpec(root_ + "/lib/" + name, &spec), expected) << name;
    return spec;
  };
  int16_t kind = 0;
  bool isNew = true;
  EXPECT_EQ(ReloadLibPart(specOf("Test Table.mpo"), &kind, &isNew), table);
  EXPECT_EQ(kind, kLibKindObject);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(CountLoadedLibParts(), count);

  PartFile("lib", "Bench.gsm", "GSYM", 1000);
  const int32_t bench = ReloadLibPart(specOf("Bench.gsm"), &kind, &isNew);
  EXPECT_EQ(bench, count + 1);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(Part(bench), "Bench/3");

  PartFile("lib", "notes.txt", "TEXT", 1000);
  EXPECT_EQ(ReloadLibPart(specOf("notes.txt"), &kind, &isNew), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(ReloadLibPart(specOf("Gone.gsm", tb::fnfErr), &kind, &isNew), 0);
  EXPECT_EQ(CountLoadedLibParts(), count + 1);
}

// A part of an add-on's kind (".esm") that a partner program saved is entered under the kind its
// owner registered, for that kind's tool, as the scan enters it; loaded again it keeps its entry.
TEST_F(LibReloadTest, APartOfAnAddOnsKindLoadedAgainTakesTheKindItsOwnerRegistered) {
  constexpr int16_t kAddOnId = 13, kAddOnTool = 27;
  ASSERT_TRUE(AddLibDefault(tb::FourCC("SMPT"), tb::FourCC("GSYM"), kAddOnId, kAddOnTool, 1000));
  Load({"lib"});
  std::filesystem::copy_file(TestAddOnKindLibraryPath() + "/Sample Box.esm", root_ + "/lib/Sample Box.esm");
  tb::FSSpec spec{};
  ASSERT_EQ(tb::HostPathToFSSpec(root_ + "/lib/Sample Box.esm", &spec), tb::noErr);
  int16_t kind = 0;
  bool isNew = false;
  const int32_t box = ReloadLibPart(spec, &kind, &isNew);
  ASSERT_GT(box, 0);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(kind, kLibKindObject);
  LoadedLibPartInfo p{};
  ASSERT_TRUE(GetLoadedLibPart(box, &p));
  EXPECT_STREQ(p.title, "Sample Box");
  EXPECT_EQ(p.searchKind, kAddOnId);
  EXPECT_EQ(p.tool, kAddOnTool);
  EXPECT_EQ(ReloadLibPart(spec, &kind, &isNew), box);
  EXPECT_FALSE(isNew);
}

}  // namespace

}  // namespace lib_reload_test
