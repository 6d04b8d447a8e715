// Room categories written straight into the attribute block, as a plan file brings them (name, code,
// colour and the name of the stamp part), and room-stamp parts in the loaded library without a file.
// The tests of the categories, their stamps and their rooms share them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "library/loaded_lib.h"

namespace testroomcats {

// The new category's index.
inline int16_t AddRoomCatRecord(const char* name, const char* stamp = "", const char* code = "", uint16_t red = 0) {
  RoomCatRec body{};
  std::strncpy(body.catCode, code, sizeof body.catCode - 1);
  std::strncpy(body.stampName, stamp, sizeof body.stampName - 1);
  body.rgb[0] = red;
  int16_t ind = 0;
  EXPECT_EQ(AddAttrWith(kAttrRoomCat, name, 0, reinterpret_cast<const char*>(&body) + kAttrHeadSize,
                        kRoomCatFixedSize - kAttrHeadSize, &ind),
            0);
  return ind;
}

// A room-stamp part present in the library (its data are made, not read); its index.
inline int32_t AddRoomStampPart(const char* title) {
  LoadedLibPartInfo info{};
  std::snprintf(info.title, sizeof info.title, "%s", title);
  info.kind = kLibKindRoomStamp;
  info.searchKind = kLibKindRoomStamp;
  info.tool = DefaultToolOfKind(kLibKindRoomStamp);
  return AppendLoadedLibPart(info);
}

}  // namespace testroomcats
