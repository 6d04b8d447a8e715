// A fresh floor-plan database with an empty undo log, selection and record heap, every stand-in's
// call record cleared, and builders for the linked elements the undo, removal, selection and group
// tests need.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database_fixture.h"

class UndoFixture : public DatabaseFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // A live element of the type (state 1) with unique id = its index; returns the index.
  static int32_t AddElem(ElemTypeCode type, int8_t state = 1);
  // A wall with two new nodes (use count 1 each); returns its index.
  static int32_t AddWall();
  // An opening appended to the end of a wall's door (kind 1) or window (kind 2) chain, with a Label,
  // a WinDim with four Notes and an ADDP parameter block.
  static int32_t AddOpening(int32_t wall, int16_t kind);
  // A gable appended to a wall's gable chain.
  static int32_t AddGable(int32_t wall);
  // A POLY block of one contour of n points followed by holes of m points each.
  static int32_t AddPolyBlock(int32_t firstContour, int32_t holes, int32_t holePoints);
  // An ADDP block.
  static int32_t AddParBlock();
  // The owner word of a record-heap block (0 when the index has no block).
  static int32_t BlockOwner(int32_t block);

  template <typename T>
  static T* R(ElemTypeCode type, int32_t ind) {
    return reinterpret_cast<T*>(GetElemRec(type, ind));
  }
  static int8_t State(ElemTypeCode type, int32_t ind) { return GetElemRec(type, ind)->state; }
  // The change entries of the undo log (code, value), step markers left out.
  static std::vector<std::pair<int16_t, int32_t>> LoggedChanges();
};
