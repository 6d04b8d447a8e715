// Wall quantities with openings whose library part gives nominal sizes: a 6.0 x 2.8 x 0.25 wall with
// a 0.9 x 2.1 door of no part and a 1.2 x 1.0 window whose part adds 0.05 on every side (its header's
// nominal values, as a placed part's are read): each face loses 1.89 and 1.43; an area limit above
// the window's own area keeps the window's hole in the wall.
#include <gtest/gtest.h>

#include <cstring>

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
#include "library/par_lists.h"
#include "listing/wall_quantities.h"
#include "platform/toolbox/memory.h"
#include "settings/lib_default_recs.h"
#include "shell/appl_interface.h"
#include "support/alert_rig.h"
#include "support/core_database_fixture.h"
#include "support/test_library.h"

namespace wall_nominal_test {

namespace {

class WallNominal : public LibFolderFixtureOn<CoreDatabaseFixture> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<CoreDatabaseFixture>::SetUp();
    InitLibDefaultRecs();
    InitMemoHeap();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    InstallLibPartFiles();
    RegisterApplInterface();
    ASSERT_EQ(InitLibPartDefaults(), 0);
    ASSERT_EQ(WriteTestParamsLibrary(vol_, Folder("lib")), 0);
    tb::Handle list = ListOf({"lib"});
    ASSERT_EQ(LoadLibraries(list), 1);
    DisposeHdl(list);
    part_ = FindLibPartByName("Test Ring", 0, true);
    ASSERT_GT(part_, 0);
    ASSERT_EQ(LoadLibPartData(part_), 0);
    // The part's header: 0.05 beside, above and below an opening.
    tb::Handle pard = LibPartParameters(part_);
    ASSERT_NE(pard, nullptr);
    tb::HNoPurge(pard);
    ParListHeader header{};
    std::memcpy(&header, *pard, sizeof header);
    for (float& n : header.nominal) n = 0.05f;
    header.nomTextLength = 0;
    header.nomTextOffset = 0;
    std::memcpy(*pard, &header, sizeof header);
  }
  void TearDown() override {
    ResetLoadedLib();
    DisposeLibPartDefaults();
    DisposeLibDefaultRecs();
    DisposeFileRefs();
    StopAlertRig();
    LibFolderFixtureOn<CoreDatabaseFixture>::TearDown();
  }
  static int32_t Opening(ElemTypeCode type, uint8_t kind, double pos, double width, double height, double sill,
                         int32_t libInd) {
    const int32_t ind = AddRecord(type, 1);
    Wind w;
    std::memcpy(&w, GetElemRec(type, ind), sizeof w);
    w.kind = kind;
    w.pos = pos;
    w.width = width;
    w.height = height;
    w.sillHeight = sill;
    w.libInd = libInd;
    std::memcpy(GetElemRec(type, ind), &w, sizeof w);
    return ind;
  }
  int32_t part_ = 0;
};

TEST_F(WallNominal, APartsNominalSizesWidenItsHole) {
  Wall wall{};
  wall.head.state = 1;
  wall.height = 2.8;
  wall.thick = 0.25;
  wall.dirX = 1.0;
  wall.firstDoor = Opening(kDoorType, 1, 1.5, 0.9, 2.1, 0.0, 0);
  wall.firstWind = Opening(kWindType, 2, 4.0, 1.2, 1.0, 0.9, part_);
  const Coord outline[5] = {{0, 0}, {0, 0}, {6, 0}, {6, -0.25}, {0, -0.25}};
  double a = -1, b = -1, v = -1;
  int32_t columns = -1;
  ASSERT_TRUE(CalcWallQty(&wall, outline, 0.0, &a, &b, &v, 0, nullptr, nullptr, &columns));
  EXPECT_NEAR(a, 16.8 - 1.89 - 1.43, 1e-6);
  EXPECT_NEAR(b, 16.8 - 1.89 - 1.43, 1e-6);
  EXPECT_NEAR(v, 13.48 * 0.25, 1e-6);
  // An area limit of 1.5: the window (1.2 of its own) stays, the door goes.
  ASSERT_TRUE(CalcWallQty(&wall, outline, 1.5, &a, &b, &v, 0, nullptr, nullptr, &columns));
  EXPECT_NEAR(a, 16.8 - 1.89, 1e-6);
  EXPECT_NEAR(b, 16.8 - 1.89, 1e-6);
}

}  // namespace

}  // namespace wall_nominal_test
