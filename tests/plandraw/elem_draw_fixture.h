// A plan database with an offscreen world to draw into at 0.1 m a pixel, and readers of the display
// lists and the snap grid, for the drafting-element drawer tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw_types.h"
#include "support/database_fixture.h"

namespace elemtest {

// One record of a display list as the walk meets it (groups are entered).
struct ListRec {
  int32_t offset;
  DispRec head;
};

class ElemDrawTest : public DatabaseFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The view: 200 x 150 pixels showing (x0, y0) to (x0 + 20, y0 + 15), scale 1:100.
  void SetView(double x0, double y0);

  static int32_t AddLine(Coord a, Coord b, int8_t pen = 1, int16_t lineType = 1, int32_t arrow = 0);
  static int32_t AddArc(Coord centre, double r, double a0, double a1, int8_t pen = 1, int32_t arrow = 0);
  static int32_t AddCirc(Coord centre, double r, int8_t pen = 1, int16_t lineType = 1);
  static int32_t AddArrow(int8_t ends, uint8_t type1, double size1, uint8_t type2, double size2, uint8_t pen = 1);
  static int32_t AddSpline(const std::vector<Coord>& pts, int8_t pen = 1, int32_t arrow = 0);

  // The records of a list, groups entered.
  static std::vector<ListRec> Records(const DispList& list);
  static int CountOpcode(const DispList& list, int16_t opcode, int32_t key);
  // The registered snap points of a kind and element.
  static int CountSnapPoints(uint8_t kind, int32_t index);

  bool IsInk(int h, int v) const;
  tb::RGBColor ColorAt(int h, int v) const;
  int InkCount() const;
  void Erase();
  // Counts the line bottleneck calls of the port while set.
  void CountLines();
  static int LineCalls();

  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

}  // namespace elemtest
