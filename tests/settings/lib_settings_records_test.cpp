// The state record of a library-part settings dialog: made current and its preview state saved when
// it starts, every handle it owns freed and the state put back when it ends, and the preview cache
// freed alone.
#include <gtest/gtest.h>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "settings/lib_settings_records.h"

namespace lib_settings_records_test {

namespace {

int gSaves = 0, gRestores = 0;

class LibSetDlgStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSaves = gRestores = 0;
    SetLibPreviewStateHooks({[](LibSetDlgState* s) { ++gSaves, s->savedViewValues[0] = 7.0; },
                             [](const LibSetDlgState* s) { gRestores += s->savedViewValues[0] == 7.0 ? 1 : 100; }});
  }
  void TearDown() override { SetLibPreviewStateHooks({}); }
  static tb::PicHandle Pict() { return reinterpret_cast<tb::PicHandle>(tb::NewHandleClear(64)); }
};

TEST_F(LibSetDlgStateTest, InitZeroesAndSavesDoneFreesEverythingAndRestores) {
  const int64_t inUse = tb::GetMemoryInUse();
  LibSetDlgState s;
  std::memset(&s, 0x5A, sizeof s);
  InitLibSetDlgState(&s);
  EXPECT_EQ(CurLibSetDlgState(), &s);
  EXPECT_EQ(gSaves, 1);
  EXPECT_EQ(s.pars, nullptr);
  EXPECT_EQ(s.elemId, 0);
  s.pars = tb::NewHandle(100);
  s.previewPars = tb::NewHandle(100);
  s.globalsSnap = tb::NewHandle(52 * 8);
  s.symbolCache = tb::NewHandle(10);
  s.descriptions = tb::NewHandle(10);
  s.picture3D = Pict();
  s.pictGIF = Pict();
  DoneLibSetDlgState(&s);
  EXPECT_EQ(gRestores, 1);
  EXPECT_EQ(CurLibSetDlgState(), nullptr);
  EXPECT_EQ(s.pars, nullptr);
  EXPECT_EQ(s.pictGIF, nullptr);
  EXPECT_EQ(tb::GetMemoryInUse(), inUse);
}

// The settings library asks the open dialog for its list's edit item and selected row (slots 9, 10).
TEST_F(LibSetDlgStateTest, TheEditItemAndSelectedRowAreThoseOfTheOpenDialog) {
  EXPECT_EQ(GetParEditItem(), 0);
  EXPECT_EQ(GetParSelRow(), -1);
  LibSetDlgState s;
  InitLibSetDlgState(&s);
  s.selRow = -1;
  EXPECT_EQ(GetParSelRow(), -1);
  s.editItem = 29;
  s.selRow = 3;
  EXPECT_EQ(GetParEditItem(), 29);
  EXPECT_EQ(GetParSelRow(), 3);
  DoneLibSetDlgState(&s);
  EXPECT_EQ(GetParEditItem(), 0) << "no dialog open after it";
  EXPECT_EQ(GetParSelRow(), -1);
}

TEST_F(LibSetDlgStateTest, ThePreviewCacheIsFreedAlone) {
  LibSetDlgState s;
  InitLibSetDlgState(&s);
  s.pars = tb::NewHandle(8);
  s.symbolCache = tb::NewHandle(8);
  s.picture3D = Pict();
  FreeLibPreviewCache(&s);
  EXPECT_EQ(s.symbolCache, nullptr);
  EXPECT_EQ(s.picture3D, nullptr);
  EXPECT_NE(s.pars, nullptr);
  EXPECT_EQ(CurLibSetDlgState(), &s);
  DoneLibSetDlgState(&s);
}

}  // namespace

}  // namespace lib_settings_records_test
