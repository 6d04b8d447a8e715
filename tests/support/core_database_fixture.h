// A fresh, empty floor-plan database for tests, and small helpers to put records into it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "database/elem_head.h"

// SetUp makes an empty current database of the floor plan (window kind 20) with empty saved
// floor-plan tables, an attribute store whose only layer is layer 1 (unlocked: records on it pass
// the edit-right checks), and clears the memory-full flag and the last memory error; TearDown
// disposes everything it made (also the saved tables' handles when a test loaded another database)
// and restores the Memory Manager's test switches. It needs nothing above the core.
class CoreDatabaseFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Appends a record of the type through New<Type>Ind and gives it a header: state, unId, story,
  // layer 1, the table's tag, size and the record's own index. Returns the index (0 on failure).
  static int32_t AddRecord(ElemTypeCode typeCode, int8_t state, int32_t unId = 0, int16_t story = 0);
  // Sets the state byte of an existing record.
  static void SetRecState(ElemTypeCode typeCode, int32_t ind, int8_t state);

  // Makes an empty database of another window (kind 22 by default) current, the floor plan's globals
  // saved as the window system does; EndOtherDatabase disposes it and makes the floor plan current.
  static void BeginOtherDatabase(int16_t kind = 22);
  static void EndOtherDatabase();
};
