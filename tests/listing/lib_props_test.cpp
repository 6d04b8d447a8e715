// The listed properties of placed library parts, read from real part files: a part's properties text
// ("PROP") as one key-file block, its properties script ("PRSC") run for the instance through the
// script engine with its DESCRIPTOR and COMPONENT output collected, the script kept for the run after
// the first instance; a part without a script gives only its text, an index of no part nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_load.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "library/out2d_collector.h"
#include "library/par_lists.h"
#include "library/request_answers.h"
#include "listing/elem_props.h"
#include "listing/element_listing.h"
#include "listing/list_items.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "settings/lib_default_recs.h"
#include "shell/appl_interface.h"
#include "support/alert_rig.h"
#include "support/core_database_fixture.h"

namespace lib_props_test {

namespace {

constexpr int16_t kObjectKind = 3;
constexpr int16_t kObjectFileKind = 22;

const char kPropText[] = "0,0\r{\rFrame\r(Wood # 2 pcs )\r}\r";
const char kPropScript[] = "DESCRIPTOR \"Glazed\"\nCOMPONENT \"Glass\", 1.5, \"m2\", 1\n";
// The roofs' properties part: a script of its kind starts at position 0, so its output is coded 0.
constexpr int16_t kRoofPropsKind = 11;
constexpr int16_t kRoofPropsFileKind = 73;
const char kRoofScript[] = "DESCRIPTOR \"Tiled\"\nCOMPONENT \"Tiles\", 2, \"m2\", 1\n";

class LibProps : public LibFolderFixtureOn<CoreDatabaseFixture> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<CoreDatabaseFixture>::SetUp();
    InitLibDefaultRecs();
    InitMemoHeap();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    InstallLibPartFiles();
    RegisterApplInterface();
    InstallOut2DReceivers();
    InstallLibRequestAnswers();  // as the program's start-up does: the properties slots among them
    ASSERT_EQ(InitLibPartDefaults(), 0);
    const int32_t dir = Folder("lib");
    ASSERT_EQ(WritePropPartFile(dir, "Pane.mpo", "Test Pane", true), 0);
    ASSERT_EQ(WritePropPartFile(dir, "Frame.mpo", "Test Frame", false), 0);
    // The roofs' properties part, named as the listing looks it up.
    ASSERT_EQ(WritePropPartFile(dir, "Roof Properties.mpr", "Roof Properties", true, kRoofPropsKind,
                                kRoofPropsFileKind, kRoofScript),
              0);
    tb::Handle list = ListOf({"lib"});
    ASSERT_EQ(LoadLibraries(list), 3);  // the three parts
    DisposeHdl(list);
    pane_ = FindLibPartByName("Test Pane", 0, true);
    frame_ = FindLibPartByName("Test Frame", 0, true);
    ASSERT_GT(pane_, 0);
    ASSERT_GT(frame_, 0);
    ASSERT_TRUE(NewLibPropCache());
  }
  void TearDown() override {
    DisposeLibPropCache();
    ResetLoadedLib();
    DisposeLibPartDefaults();
    DisposeLibDefaultRecs();
    DisposeFileRefs();
    StopAlertRig();
    LibFolderFixtureOn<CoreDatabaseFixture>::TearDown();
  }
  // An object part of a 1 x 1 box with a properties text and, with script, a properties script.
  int16_t WritePropPartFile(int32_t dir, const char* fileName, const char* title, bool script,
                            int16_t kind = kObjectKind, int16_t fileKind = kObjectFileKind,
                            const char* scriptText = kPropScript) {
    unsigned char pname[64];
    pname[0] = static_cast<unsigned char>(std::strlen(fileName));
    std::memcpy(pname + 1, fileName, pname[0]);
    int32_t creator = 0, type = 0;
    GetFileKindInfo(fileKind, nullptr, nullptr, &creator, &type, nullptr);
    tb::HDelete(vol_, dir, pname);
    int16_t err = tb::HCreate(vol_, dir, pname, static_cast<tb::OSType>(creator), static_cast<tb::OSType>(type));
    int16_t ref = 0;
    if (err == 0) err = tb::HOpenDF(vol_, dir, pname, tb::fsRdWrPerm, &ref);
    if (err != 0) return err;
    LibPartFileHeader header{};
    tb::Handle directory = nullptr;
    err = InitLibPartHeader(&header, &directory, title, kind, 0);
    const int32_t first = kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize;
    if (err == 0) err = tb::SetEOF(ref, first);
    if (err == 0) err = tb::SetFPos(ref, tb::fsFromStart, first);
    tb::Handle pard = NewParList(kind, 1.0, 1.0);
    if (pard == nullptr) err = -108;
    if (err == 0) err = AddLibSectFromBytes(ref, kSectPARD, 0, *pard, GetHdlSize(pard), &header, directory);
    if (err == 0)
      err = AddLibSectFromBytes(ref, kSectPROP, 0, kPropText, static_cast<int32_t>(std::strlen(kPropText)), &header,
                                directory);
    if (err == 0 && script)
      err = AddLibSectFromBytes(ref, kSectPRSC, 0, scriptText, static_cast<int32_t>(std::strlen(scriptText)), &header,
                                directory);
    if (err == 0) err = WriteLibPartDir(ref, &header, directory);
    if (pard != nullptr) DisposeHdl(pard);
    if (directory != nullptr) DisposeHdl(directory);
    const int16_t closeErr = tb::FSClose(ref);
    return err != 0 ? err : closeErr;
  }
  Symb Placed(int32_t libInd) {
    const int32_t ind = AddRecord(kSymbType, 1);
    Symb* s = reinterpret_cast<Symb*>(GetElemRec(kSymbType, ind));
    s->kind = 3;
    s->libInd = libInd;
    s->sizeX = 1.0;
    s->sizeY = 1.0;
    Symb copy;
    std::memcpy(&copy, s, sizeof copy);
    return copy;
  }
  tb::Handle CacheSlot(int32_t libInd) const { return reinterpret_cast<tb::Handle*>(*LibPropCache())[libInd]; }
  int32_t pane_ = 0;
  int32_t frame_ = 0;
};

std::string RawText(const ListItem& item) {
  return item.descriptors == nullptr ? "" : std::string(*item.descriptors, static_cast<size_t>(GetHdlSize(item.descriptors)));
}

TEST_F(LibProps, ThePartsTextAndTheInstancesScriptOutput) {
  const Symb s = Placed(pane_);
  const LibPropSource source{&s, kListSymbCode, 1, 0};
  ListItem text{}, script{};
  ASSERT_TRUE(ReadLibPartProps(pane_, &source, &text, &script, true));
  // The properties text as one block: its descriptor and its component.
  EXPECT_NE(RawText(text).find("Frame"), std::string::npos) << RawText(text);
  ASSERT_EQ(text.compCount, 1);
  EXPECT_STREQ(reinterpret_cast<const ListComponent*>(*text.components)->name, "Wood");
  // The script's DESCRIPTOR and COMPONENT, coded for the objects' listing (4) without a POSITION.
  ASSERT_EQ(script.descCount, 1);
  const auto* d = reinterpret_cast<const ListDescriptor*>(*script.descriptors);
  EXPECT_STREQ(d->text, "Glazed");
  EXPECT_EQ(d->code, 4);
  ASSERT_EQ(script.compCount, 1);
  const auto* c = reinterpret_cast<const ListComponent*>(*script.components);
  EXPECT_STREQ(c->name, "Glass");
  EXPECT_STREQ(c->unit, "m2");
  EXPECT_DOUBLE_EQ(c->amount, 1.5);
  EXPECT_EQ(c->propCode, 1);
  EXPECT_EQ(c->keyCode, 4);
  DisposeListItem(&text, &script);
  // The script was kept for the run; a second instance is served from it.
  tb::Handle kept = CacheSlot(pane_);
  ASSERT_NE(kept, nullptr);
  const Symb s2 = Placed(pane_);
  const LibPropSource source2{&s2, kListSymbCode, 2, 0};
  ASSERT_TRUE(ReadLibPartProps(pane_, &source2, &text, &script, true));
  EXPECT_EQ(CacheSlot(pane_), kept);
  EXPECT_EQ(script.compCount, 1);
  DisposeListItem(&text, &script);
}

TEST_F(LibProps, APartWithoutAScriptGivesItsTextAndNoPartNothing) {
  const Symb s = Placed(frame_);
  const LibPropSource source{&s, kListSymbCode, 1, 0};
  ListItem text{}, script{};
  ASSERT_TRUE(ReadLibPartProps(frame_, &source, &text, &script, true));
  EXPECT_NE(RawText(text).find("Frame"), std::string::npos);
  EXPECT_EQ(script.descriptors, nullptr);
  EXPECT_EQ(script.components, nullptr);
  EXPECT_EQ(CacheSlot(frame_), nullptr);
  DisposeListItem(&text, &script);
  EXPECT_FALSE(ReadLibPartProps(0, &source, &text, &script, true));
  EXPECT_EQ(text.descriptors, nullptr);
  EXPECT_EQ(script.components, nullptr);
  EXPECT_FALSE(ReadLibPartProps(CountLoadedLibParts() + 1, &source, &text, &script, true));
}

TEST_F(LibProps, RoofPropertiesOfCodeZeroComeBackCodedForTheirRoofKind) {
  ASSERT_GT(FindLibPartByName("Roof Properties", kRoofPropsKind, false), 0);
  // A new roof's entries of code 0 become 9, a stacked-level roof's 8.
  struct Case {
    const char* what;
    int16_t kindCode;
    int16_t code;
  };
  const Case cases[] = {{"new roof", kListNewRoofCode, 9}, {"old roof", kListOldRoofCode, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewRoof newRoof{};
    OldRoof oldRoof{};
    const void* elem = c.kindCode == kListNewRoofCode ? static_cast<const void*>(&newRoof) : &oldRoof;
    ListItem item{};
    RunPropLibPart(c.kindCode, elem, 0, true, &item);
    ASSERT_EQ(item.descCount, 1);
    const auto* d = reinterpret_cast<const ListDescriptor*>(*item.descriptors);
    EXPECT_STREQ(d->text, "Tiled");
    EXPECT_EQ(d->code, c.code);
    ASSERT_EQ(item.compCount, 1);
    const auto* comp = reinterpret_cast<const ListComponent*>(*item.components);
    EXPECT_STREQ(comp->name, "Tiles");
    EXPECT_EQ(comp->keyCode, c.code);
    EXPECT_EQ(comp->propCode, 1);
    DisposeListItem(&item, nullptr);
  }
}

}  // namespace

}  // namespace lib_props_test
