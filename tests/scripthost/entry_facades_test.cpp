// The entries through which other subsystems reach the model and the stored code of parts.
#include "scripthost/entry_facades.h"

#include <gtest/gtest.h>

#include <cstring>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/resources.h"
#include "script/part_files.h"
#include "support/script_parts.h"

namespace entry_facades_test {

namespace {

TEST(EntryFacades, ModelCountsAndLimits) {
  ResetModel3D();
  EXPECT_EQ(NullProc3D(), 0);
  NullHook3D();
  EXPECT_EQ(GetModelBodyCount(), 0);
  EXPECT_FALSE(HasModelBodies());
  ModelBody body{};
  ASSERT_GT(AddModelBody(false, &body), 0);
  EXPECT_EQ(GetModelBodyCount(), 1);
  EXPECT_TRUE(HasModelBodies());
  const double limits[6] = {-1, 4, -2, 5, 0, 3};  // xmin, xmax, ymin, ymax, zmin, zmax
  m3d::SetModelLimits(limits);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  GetModelLimits3D(&x0, &y0, &x1, &y1);
  EXPECT_EQ(x0, -1);
  EXPECT_EQ(y0, -2);
  EXPECT_EQ(x1, 4);
  EXPECT_EQ(y1, 5);
  ResetModel3D();
}

TEST(EntryFacades, DroppingStoredCodeDropsEveryKind) {
  ClearScriptParts();
  tb::FSSpec part{};
  ASSERT_EQ(AddScriptPart("Shelf", tb::FourCC("GSYM"), &part), 0);
  tb::Handle h = NewHdl(16);
  std::memset(*h, 1, 16);
  int16_t status = 0;
  for (int16_t kind = 1; kind <= 5; ++kind) ASSERT_EQ(PutPartCode(&part, h, 16, 0, kind, &status), 0) << kind;
  DisposeHdl(h);
  ASSERT_EQ(DropStoredCode(&part), 0);
  for (int16_t kind = 1; kind <= 5; ++kind) {
    tb::Handle code = nullptr;
    EXPECT_EQ(GetPartCode(&part, &code, kind), tb::resNotFound) << kind;
    if (code != nullptr) DisposeHdl(code);
  }
  EXPECT_EQ(DropStoredCode(nullptr), -1111);
  tb::FSSpec unknown = part;
  unknown.name[1] = 'Q';
  EXPECT_EQ(DropStoredCode(&unknown), -1111);
  ClearScriptParts();
}

}  // namespace

}  // namespace entry_facades_test
