/*
 * Gives each drawer test a fresh plan database and a 200 by 150 pixel offscreen world, made the
 * current port so that drawers paint into it. The Add functions write records straight into the
 * element tables and return their index, which a test hands to a drawer. The results are then read
 * back from three places: the pixels of the world, the records of a display list and the entries
 * of the snap grid. Line calls can be counted as well, through a replaced drawing procedure. SetUp
 * and TearDown reset the global drawing state on both sides of a test.
 */
#include "elem_draw_fixture.h"

#include <cmath>

#include "addons/exchange_sinks.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/stories.h"
#include "support/recording_plot_driver.h"
#include "base/print_state.h"
#include "plandraw/basic_elems.h"
#include "plandraw/display_options.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/main_loop.h"
#include "support/window_rig.h"
#include "windows/snap_grid.h"
#include "tools/tool_startup.h"
#include "windows/view_contexts.h"

namespace elemtest {

namespace {

int gLineCalls = 0;
// At file level because the port keeps only a pointer to it, which must stay valid after
// CountLines returns.
tb::CQDProcs gCountingProcs{};
void CountingLine(tb::Point pt) {
  ++gLineCalls;
  tb::StdLine(pt);
}

// A Rect is given as top, left, bottom, right, so this is 150 pixels high and 200 wide.
const tb::Rect kPix{0, 0, 150, 200};

}  // namespace

void ElemDrawTest::SetUp() {
  DatabaseFixture::SetUp();
  InitMemoHeap();
  ASSERT_TRUE(tb::StartScreen(320, 240));
  tb::InitGraf(nullptr);
  tb::GetGWorld(&savedPort_, &savedDevice_);
  // The depth of 32 is what ColorAt depends on when it steps four bytes a pixel.
  ASSERT_EQ(tb::NewGWorld(&world_, 32, &kPix, nullptr, nullptr, 0), tb::noErr);
  tb::SetGWorld(world_, nullptr);
  Erase();
  InitDrawProcs();
  ResetDisplayOptions();
  ResetScreenView();
  ResetDrawTarget();
  ClearDrawerTables();
  ResetPlotDriver();
  ResetPrintState();
  ResetExchangeSinks();
  ClearStandInCalls();
  ClearUserBreak();
  InitDispLists();
  ASSERT_TRUE(NewSnapGridMap());
  ASSERT_TRUE(InitSnapGrid(&kPix));
  SetView(0.0, 0.0);
  gLineCalls = 0;
}

void ElemDrawTest::TearDown() {
  ResetDrawTarget();
  ClearDrawerTables();
  ResetPlotDriver();
  ResetPrintState();
  DisposeDispLists();
  DisposeSnapGrid();
  DisposeSnapGridMap();
  // The saved port must be current again before the world is disposed, or drawing would go on into
  // freed memory.
  tb::SetGWorld(savedPort_, savedDevice_);
  if (world_ != nullptr) tb::DisposeGWorld(world_);
  world_ = nullptr;
  tb::StopScreen();
  ResetScreenView();
  DatabaseFixture::TearDown();
}

// 20 units over 200 pixels and 15 over 150 both give 0.1 a pixel, so the scale is the same both
// ways.
void ElemDrawTest::SetView(double x0, double y0) {
  const Box box{x0, y0, x0 + 20.0, y0 + 15.0};
  SetWindowTransform(&kPix, &box, nullptr);
  SetShownRect(box);
  ResetSnapGrid(&kPix);
}

int32_t ElemDrawTest::AddLine(Coord a, Coord b, int8_t pen, int16_t lineType, int32_t arrow) {
  const int32_t ind = AddRecord(kLineType, pen);
  auto* r = reinterpret_cast<Line*>(GetElemRec(kLineType, ind));
  r->beg = a;
  r->end = b;
  r->lineType = lineType;
  r->arrow = arrow;
  return ind;
}

int32_t ElemDrawTest::AddArc(Coord centre, double r, double a0, double a1, int8_t pen, int32_t arrow) {
  const int32_t ind = AddRecord(kArcType, pen);
  auto* a = reinterpret_cast<Arc*>(GetElemRec(kArcType, ind));
  a->centre = centre;
  a->radius = r;
  a->begAng = a0;
  a->endAng = a1;
  // The end points are stored beside the angles and must agree with them: centre (10, 7), radius 3
  // and angles 0 to pi give (13, 7) and (7, 7).
  a->beg = Coord{centre.x + r * std::cos(a0), centre.y + r * std::sin(a0)};
  a->end = Coord{centre.x + r * std::cos(a1), centre.y + r * std::sin(a1)};
  a->arrow = arrow;
  a->lineType = 1;
  return ind;
}

int32_t ElemDrawTest::AddCirc(Coord centre, double r, int8_t pen, int16_t lineType) {
  const int32_t ind = AddRecord(kCircType, pen);
  auto* c = reinterpret_cast<Circ*>(GetElemRec(kCircType, ind));
  c->centre = centre;
  c->radius = r;
  c->lineType = lineType;
  return ind;
}

int32_t ElemDrawTest::AddArrow(int8_t ends, uint8_t type1, double size1, uint8_t type2, double size2, uint8_t pen) {
  const int32_t ind = AddRecord(kArrowType, ends);
  auto* a = reinterpret_cast<Arrow*>(GetElemRec(kArrowType, ind));
  // The record's own state already holds which ends have an arrow, so the pen goes into each end
  // instead.
  a->end1.kind = pen;
  a->end1.bytes1[0] = type1;
  a->end1.vals[0] = size1;
  a->end2.kind = pen;
  a->end2.bytes1[0] = type2;
  a->end2.vals[0] = size2;
  return ind;
}

int32_t ElemDrawTest::AddSpline(const std::vector<Coord>& pts, int8_t pen, int32_t arrow) {
  // Smooth handles through the points (a third of the neighbour distances).
  const int32_t n = static_cast<int32_t>(pts.size());
  std::vector<SplineDir> dirs(pts.size());
  CalcSplineDirs(pts.data(), dirs.data(), n, false);
  const int32_t memo = NewBezierMemoInd();
  // The sizes are in bytes, 16 for a point and 24 for its handles, so three points take 48 and 72.
  // The spline record keeps only the memo's number.
  EXPECT_TRUE(PutBezierMemoPtrs(memo, pts.data(), dirs.data(), n * 16, n * 24));
  const int32_t ind = AddRecord(kSplineType, pen);
  auto* s = reinterpret_cast<Spline*>(GetElemRec(kSplineType, ind));
  s->bezier = memo;
  s->arrow = arrow;
  s->lineType = 1;
  return ind;
}

std::vector<ListRec> ElemDrawTest::Records(const DispList& list) {
  std::vector<ListRec> out;
  if (list.data == nullptr) return out;
  int32_t off = 0;
  while (off + static_cast<int32_t>(sizeof(DispRec)) <= list.used) {
    const DispRec h = ReadDispRec<DispRec>(*list.data + off);
    out.push_back({off, h});
    // A group advances by its 16 byte head alone, so its members are met next; other records are
    // stepped over whole. A size of zero or less ends the walk, which would otherwise never
    // advance.
    const int32_t step = IsDispGroupOpcode(h.opcode) ? 16 : h.size;
    if (step <= 0) break;
    off += step;
  }
  return out;
}

int ElemDrawTest::CountOpcode(const DispList& list, int16_t opcode, int32_t key) {
  int n = 0;
  for (const ListRec& r : Records(list)) n += r.head.opcode == opcode && r.head.key == key;
  return n;
}

int ElemDrawTest::CountSnapPoints(uint8_t kind, int32_t index) {
  int n = 0;
  for (int32_t k = 0; k < kSnapCells; ++k) {
    const SnapCellHdr* c = SnapCellAt(k);
    if (c == nullptr) continue;
    for (int32_t i = 0; i < c->count; ++i) {
      const SnapPointEntry* e = SnapPointAt(c->first + i);
      n += e != nullptr && e->ref.kind == kind && e->ref.index == index;
    }
  }
  return n;
}

tb::RGBColor ElemDrawTest::ColorAt(int h, int v) const {
  const tb::PixMap& pm = **tb::GetGWorldPixMap(world_);
  const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(v) * (pm.rowBytes & 0x3FFF);
  // Byte 0 of the pixel is skipped; red, green and blue follow. Multiplying by 0x101 widens 8 bits
  // to 16, so 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF, the white IsInk compares with.
  return tb::RGBColor{static_cast<uint16_t>(row[4 * h + 1] * 0x101), static_cast<uint16_t>(row[4 * h + 2] * 0x101),
                      static_cast<uint16_t>(row[4 * h + 3] * 0x101)};
}

bool ElemDrawTest::IsInk(int h, int v) const {
  if (h < 0 || v < 0 || h >= 200 || v >= 150) return false;
  const tb::RGBColor c = ColorAt(h, v);
  return !(c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);
}

int ElemDrawTest::InkCount() const {
  int n = 0;
  for (int v = 0; v < 150; ++v) {
    for (int h = 0; h < 200; ++h) n += IsInk(h, v);
  }
  return n;
}

void ElemDrawTest::Erase() {
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBBackColor(&white);
  tb::EraseRect(&kPix);
}

void ElemDrawTest::CountLines() {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  // Fills in every standard procedure first; done after the next line, it would overwrite the
  // counting one.
  tb::SetStdCProcs(&gCountingProcs);
  gCountingProcs.lineProc = CountingLine;
  reinterpret_cast<tb::CGrafPtr>(port)->grafProcs = &gCountingProcs;
  gLineCalls = 0;
}

int ElemDrawTest::LineCalls() { return gLineCalls; }

}  // namespace elemtest
