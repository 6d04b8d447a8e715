// A plan as a new user would draw it: lines of several pens and line types, an arc, a circle, an
// ellipse, a spline with arrowheads, fills and the construction grid, put in through the database
// and redrawn in the floor plan window as the program does. The window's drawing area is copied out
// of the screen, written as PNG into the test output folder and checked pixel by pixel; the recorded
// display lists are replayed into a second world, and one element is erased again.
//
// The window shows one centimetre a pixel at 1:100 (a paper millimetre is 10 pixels), the model
// origin at the drawing area's bottom left: model (x, y) is pixel (100 x, kAreaH - 100 y).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "geom/angles_arcs.h"
#include "geom/splines.h"
#include "base/print_state.h"
#include "plandraw/basic_elems.h"
#include "plandraw/disp_list.h"
#include "plandraw/display_options.h"
#include "shell/menu_state.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/grid_draw.h"
#include "plandraw/line_types.h"
#include "plandraw/pen_table.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/poly_fill.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/png_dump.h"
#include "platform/toolbox/gworld.h"
#include "support/test_output.h"
#include "windows/snap_grid.h"
#include "tools/tool_startup.h"
#include "windows/window_records.h"
#include "windows/windows_fixture.h"

namespace plan_fixture_test {

namespace {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << int{c.r} << "," << int{c.g} << "," << int{c.b} << ")";
}
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{200, 0, 0};
constexpr Rgb kBlue{0, 0, 200};
constexpr Rgb kGreen{0, 150, 0};

// A run of ink along a row or a column: first and last pixel.
struct InkRun {
  int first, last;
  bool operator==(const InkRun& o) const { return first == o.first && last == o.last; }
};
std::ostream& operator<<(std::ostream& os, const InkRun& r) { return os << "[" << r.first << "," << r.last << "]"; }

// The ends of a line-type item list: per item its type and parameters.
struct LtItem {
  int16_t type;
  std::vector<double> params;
};

class PlanFixtureTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    InitMemoHeap();
    InitDrawProcs();
    ResetDrawTarget();
    ResetDisplayOptions();
    GetDisplayOptions().trueLineWidths = 1;
    DisplayOption5() = 1;
    ResetPenColours();
    ForgetPenFore();
    ClearDrawerTables();
    ResetDispListModule();
    InstallBasicElemDrawers();
    InstallLineTypeReplays();
    tb::ShowWindow(plan_);
    tb::SelectWindow(plan_);
    ASSERT_TRUE(NewSnapGridMap());
    area_ = GetWinDrawRect(plan_, 0);
    ASSERT_GT(area_.right, 960);
    ASSERT_GT(area_.bottom, 640);
    ASSERT_TRUE(InitSnapGrid(&area_));
    // One centimetre a pixel, the origin at the bottom left of the drawing area.
    CurDrawScale() = DrawScaleRec{100, 0.1};
    SetShownRect(Box{0.0, 0.0, area_.right * 0.01, area_.bottom * 0.01});
    StoreWinContext(plan_);

    ASSERT_EQ(AddLineType("solid", 1, 0, 0.0, {}), 1);
    dashed_ = AddLineType("dashed", 2, 1, 4.0, {{3, {0.0, 2.0}}});  // 2 mm dashes every 4 mm of paper
    ASSERT_GT(dashed_, 1);
    black_ = AddPen(kBlack, 0.0f);
    red_ = AddPen(kRed, 0.0f);
    blue_ = AddPen(kBlue, 0.0f);
    green_ = AddPen(kGreen, 0.3f);  // three pixels wide
    ASSERT_EQ(black_, 1);
  }

  void TearDown() override {
    for (tb::GWorldPtr w : {shot_, replay_, before_}) {
      if (w != nullptr) tb::DisposeGWorld(w);
    }
    shot_ = replay_ = before_ = nullptr;
    DisposeDispLists();
    ResetDispListModule();
    DisposeSnapGrid();
    DisposeSnapGridMap();
    ClearDrawerTables();
    ResetDrawTarget();
    ResetDisplayOptions();
    ResetPenColours();
    ForgetPenFore();
    WindowsFixture::TearDown();
  }

  // ---- Attributes -------------------------------------------------------------------------------

  static int16_t AddPen(Rgb colour, float widthMM) {
    uint8_t body[sizeof(PenRec) - sizeof(AttrRecHeader)] = {};
    std::memcpy(body, &widthMM, sizeof widthMM);
    const uint16_t rgb[3] = {static_cast<uint16_t>(colour.r * 0x101), static_cast<uint16_t>(colour.g * 0x101),
                             static_cast<uint16_t>(colour.b * 0x101)};
    std::memcpy(body + offsetof(PenRec, rgb) - sizeof(AttrRecHeader), rgb, sizeof rgb);
    static int count = 0;
    const std::string name = "fixture pen " + std::to_string(++count);
    int16_t index = 0;
    EXPECT_EQ(AddAttrWith(kAttrPen, name.c_str(), 0, body, sizeof body, &index), 0);
    return index;
  }

  // A line type of the kind with its items after the fixed part (flags 1: lengths in paper mm).
  static int16_t AddLineType(const char* name, int16_t kind, int16_t flags, double period,
                             const std::vector<LtItem>& items) {
    int32_t size = sizeof(LineTypeRec);
    for (const LtItem& it : items) size += static_cast<int32_t>(sizeof(LineItem) + 8 * it.params.size());
    std::vector<char> rec(static_cast<size_t>(size), 0);
    LineTypeRec head{};
    head.defineScale = 100.0;
    head.linePeriod = period;
    head.lineType = kind;
    head.lineFlags = flags;
    head.numberOfLItems = static_cast<int16_t>(items.size());
    int32_t off = sizeof(LineTypeRec);
    for (const LtItem& it : items) {
      head.longOffs[it.type] = static_cast<uint32_t>(off);
      const LineItem li{0, it.type, static_cast<int16_t>(it.params.size())};
      std::memcpy(rec.data() + off, &li, sizeof li);
      std::memcpy(rec.data() + off + sizeof li, it.params.data(), 8 * it.params.size());
      off += static_cast<int32_t>(sizeof li + 8 * it.params.size());
    }
    std::memcpy(rec.data(), &head, sizeof head);
    int16_t index = 0;
    EXPECT_EQ(AddAttrWith(kAttrLineType, name, 0, rec.data() + kAttrHeadSize, size - kAttrHeadSize, &index), 0);
    return index;
  }

  // ---- Elements ---------------------------------------------------------------------------------

  template <typename T>
  static T* Rec(ElemTypeCode type, int32_t ind) {
    return reinterpret_cast<T*>(GetElemRec(type, ind));
  }

  static int32_t AddLine(Coord a, Coord b, int16_t pen, int16_t lineType = 1, int32_t arrow = 0) {
    const int32_t ind = AddRecord(kLineType, static_cast<int8_t>(pen));
    Line* l = Rec<Line>(kLineType, ind);
    l->beg = a;
    l->end = b;
    l->lineType = lineType;
    l->arrow = arrow;
    return ind;
  }
  // An arc counter-clockwise from angle a0 to a1 (radians).
  static int32_t AddArc(Coord c, double r, double a0, double a1, int16_t pen) {
    const int32_t ind = AddRecord(kArcType, static_cast<int8_t>(pen));
    Arc* a = Rec<Arc>(kArcType, ind);
    a->centre = c;
    a->radius = r;
    a->begAng = a0;
    a->endAng = a1;
    a->beg = Coord{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    a->end = Coord{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    a->lineType = 1;
    return ind;
  }
  // A circle; with ratio above 0 an ellipse whose y radius is r / ratio.
  static int32_t AddCirc(Coord c, double r, int16_t pen, double ratio = 0.0) {
    const int32_t ind = AddRecord(kCircType, static_cast<int8_t>(pen));
    Circ* a = Rec<Circ>(kCircType, ind);
    a->centre = c;
    a->radius = r;
    a->lineType = 1;
    if (ratio > 0.0) {
      a->elliptic = 1;
      a->axisRatio = ratio;
    }
    return ind;
  }
  // Markers on ends (1 begin, 2 end, 3 both) of the type and size (paper mm) in the pen.
  static int32_t AddArrow(int8_t ends, uint8_t type, double sizeMM, int16_t pen) {
    const int32_t ind = AddRecord(kArrowType, ends);
    Arrow* a = Rec<Arrow>(kArrowType, ind);
    for (ArrowEnd* e : {&a->end1, &a->end2}) {
      e->kind = static_cast<uint8_t>(pen);
      e->bytes1[0] = type;
      e->vals[0] = sizeMM;
    }
    return ind;
  }
  static int32_t AddSpline(const std::vector<Coord>& pts, int16_t pen, int32_t arrow) {
    const int32_t n = static_cast<int32_t>(pts.size());
    std::vector<SplineDir> dirs(pts.size());
    CalcSplineDirs(pts.data(), dirs.data(), n, false);
    const int32_t memo = NewBezierMemoInd();
    EXPECT_TRUE(PutBezierMemoPtrs(memo, pts.data(), dirs.data(), n * 16, n * 24));
    const int32_t ind = AddRecord(kSplineType, static_cast<int8_t>(pen));
    Spline* s = Rec<Spline>(kSplineType, ind);
    s->bezier = memo;
    s->arrow = arrow;
    s->lineType = 1;
    return ind;
  }

  // ---- The window's pixels ----------------------------------------------------------------------

  static tb::GWorldPtr NewWorld(const tb::Rect& bounds) {
    tb::GWorldPtr w = nullptr;
    if (tb::NewGWorld(&w, 32, &bounds, nullptr, nullptr, 0) != tb::noErr) return nullptr;
    return w;
  }
  static const uint8_t* PixelAddr(const tb::PixMap& pm, int h, int v) {
    return reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(v) * (pm.rowBytes & 0x3FFF) +
           static_cast<size_t>(4 * h);
  }
  // Copies the window's drawing area out of the screen into shot_ (same local coordinates).
  void TakeShot() {
    if (shot_ == nullptr) shot_ = NewWorld(area_);
    ASSERT_NE(shot_, nullptr);
    tb::GrafPtr saved = nullptr;
    tb::GetPort(&saved);
    tb::SetPort(plan_);
    tb::Point origin{0, 0};
    tb::LocalToGlobal(&origin);
    tb::SetPort(saved);
    const tb::PixMap& screen = **tb::GetScreenPixMap();
    tb::PixMap& dst = **tb::GetGWorldPixMap(shot_);
    for (int v = 0; v < area_.bottom; ++v) {
      std::memcpy(const_cast<uint8_t*>(PixelAddr(dst, 0, v)), PixelAddr(screen, origin.h, origin.v + v),
                  static_cast<size_t>(4 * area_.right));
    }
  }
  static Rgb At(tb::GWorldPtr w, int h, int v) {
    const uint8_t* p = PixelAddr(**tb::GetGWorldPixMap(w), h, v);
    return Rgb{p[1], p[2], p[3]};
  }
  Rgb At(int h, int v) const { return At(shot_, h, v); }
  static void SetPixel(tb::GWorldPtr w, int h, int v, Rgb c) {
    auto* p = const_cast<uint8_t*>(PixelAddr(**tb::GetGWorldPixMap(w), h, v));
    p[1] = c.r;
    p[2] = c.g;
    p[3] = c.b;
  }
  bool Ink(int h, int v) const { return !(At(h, v) == kWhite); }
  // Pixel of a model point.
  int H(double x) const { return static_cast<int>(std::lround(x * 100.0)); }
  int V(double y) const { return area_.bottom - static_cast<int>(std::lround(y * 100.0)); }

  std::vector<InkRun> RowRuns(int v, int from, int to, Rgb c) const {
    std::vector<InkRun> runs;
    for (int h = from; h <= to; ++h) {
      if (!(At(h, v) == c)) continue;
      if (!runs.empty() && runs.back().last == h - 1) {
        runs.back().last = h;
      } else {
        runs.push_back(InkRun{h, h});
      }
    }
    return runs;
  }
  std::vector<InkRun> ColumnRuns(int h, int from, int to, Rgb c) const {
    std::vector<InkRun> runs;
    for (int v = from; v <= to; ++v) {
      if (!(At(h, v) == c)) continue;
      if (!runs.empty() && runs.back().last == v - 1) {
        runs.back().last = v;
      } else {
        runs.push_back(InkRun{v, v});
      }
    }
    return runs;
  }
  int CountDiff(tb::GWorldPtr a, tb::GWorldPtr b) const {
    int n = 0;
    for (int v = 0; v < area_.bottom; ++v) {
      for (int h = 0; h < area_.right; ++h) {
        if (!(At(a, h, v) == At(b, h, v))) {
          if (n < 10) ADD_FAILURE() << "differ at " << h << " " << v << ": " << At(a, h, v) << " " << At(b, h, v);
          ++n;
        }
      }
    }
    return n;
  }
  static void Dump(tb::GWorldPtr w, const std::string& name) {
    ASSERT_TRUE(tb::WritePixMapPNG(reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(w)),
                                   TestOutputPath(name).c_str()));
  }

  // The lists replayed into replay_, a white world of the drawing area's size.
  void Replay() {
    if (replay_ == nullptr) replay_ = NewWorld(area_);
    ASSERT_NE(replay_, nullptr);
    tb::CGrafPtr savedPort = nullptr;
    tb::GDHandle savedDevice = nullptr;
    tb::GetGWorld(&savedPort, &savedDevice);
    tb::SetGWorld(replay_, nullptr);
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBBackColor(&white);
    tb::EraseRect(&area_);
    ForgetPenFore();
    {
      PenTableScope pens;
      DrwDispLists(reinterpret_cast<tb::GrafPtr>(replay_));
    }
    tb::SetGWorld(savedPort, savedDevice);
  }

  // ---- Records and snap points ------------------------------------------------------------------

  static int CountRecs(const DispList& list, int16_t opcode, int32_t key) {
    int n = 0;
    int32_t off = 0;
    while (list.data != nullptr && off + static_cast<int32_t>(sizeof(DispRec)) <= list.used) {
      const DispRec h = ReadDispRec<DispRec>(*list.data + off);
      n += h.opcode == opcode && h.key == key ? 1 : 0;
      const int32_t step = IsDispGroupOpcode(h.opcode) ? 16 : h.size;
      if (step <= 0) break;
      off += step;
    }
    return n;
  }
  static int CountRecsOfKey(int32_t key, std::initializer_list<int16_t> opcodes) {
    int n = 0;
    for (int16_t op : opcodes) n += CountRecs(gMainDispList(), op, key);
    return n;
  }
  static int CountSnapPoints(uint8_t kind, int32_t index) {
    int n = 0;
    for (int32_t c = 0; c < kSnapCells; ++c) {
      const SnapCellHdr* cell = SnapCellAt(c);
      if (cell == nullptr) continue;
      for (int32_t i = 0; i < cell->count; ++i) {
        const SnapPointEntry* e = SnapPointAt(cell->first + i);
        n += e != nullptr && e->ref.kind == kind && e->ref.index == index ? 1 : 0;
      }
    }
    return n;
  }

  // A fill attribute: the pattern and, with spacing above 0, one family of horizontal hatch lines
  // that far apart (paper metres).
  static int16_t AddFillAttr(const char* name, uint8_t pattern, double spacing) {
    const bool hatch = spacing > 0.0;
    std::vector<char> body(sizeof(FillRec) - sizeof(AttrRecHeader) + (hatch ? sizeof(HatchLine) : 0), 0);
    FillRec r{};
    std::memset(r.bitPattern, pattern, sizeof r.bitPattern);
    r.hSpac = spacing;
    r.hLineNumb = hatch ? 1 : 0;
    std::memcpy(body.data(), reinterpret_cast<const char*>(&r) + sizeof(AttrRecHeader),
                sizeof r - sizeof(AttrRecHeader));
    if (hatch) {
      HatchLine l{};
      l.lFreq = 1.0;
      std::memcpy(body.data() + sizeof r - sizeof(AttrRecHeader), &l, sizeof l);
    }
    int16_t index = 0;
    EXPECT_EQ(AddAttrWith(kAttrFill, name, 0, body.data(), static_cast<int32_t>(body.size()), &index), 0);
    return index;
  }
  // A fill element of a rectangle with a rectangular hole.
  static int32_t AddFill(Box outer, Box hole, int16_t contourPen, int16_t fillPen, int16_t fillInd) {
    const std::vector<Coord> pts{{0.0, 0.0},
                                 {outer.xMin, outer.yMin}, {outer.xMax, outer.yMin}, {outer.xMax, outer.yMax},
                                 {outer.xMin, outer.yMax}, {outer.xMin, outer.yMin},
                                 {hole.xMin, hole.yMin}, {hole.xMin, hole.yMax}, {hole.xMax, hole.yMax},
                                 {hole.xMax, hole.yMin}, {hole.xMin, hole.yMin}};
    const int32_t ends[3] = {0, 5, 10};
    const int32_t memo = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(memo, pts.data(), ends, nullptr, 10, 2, 0));
    const int32_t ind = AddRecord(kHatchType, static_cast<int8_t>(contourPen));
    Hatch* h = Rec<Hatch>(kHatchType, ind);
    h->box = outer;
    h->poly.poly = memo;
    h->poly.pen = static_cast<uint8_t>(contourPen);
    h->poly.pen2 = static_cast<uint8_t>(fillPen);
    h->poly.contourLineType = 1;
    h->poly.fill = fillInd;
    h->poly.fillOrComp = fillInd;
    h->poly.pointCount = 10;
    h->poly.contourCount = 2;
    return ind;
  }

  // The fixture plan (see the file's head for the pixel of a model point).
  void BuildPlan() {
    redLine_ = AddLine(Coord{0.5, 6.05}, Coord{4.5, 6.05}, red_);
    // Line type 0 is the solid line, like line type 1.
    zeroLine_ = AddLine(Coord{5.5, 6.05}, Coord{9.5, 6.05}, black_, 0);
    dashLine_ = AddLine(Coord{0.5, 5.55}, Coord{4.5, 5.55}, blue_, dashed_);
    // A filled 30-degree head of 3 mm: 30 pixels long, 0.56 m (1.866025 x 0.3) cut off the line.
    arrowLine_ = AddLine(Coord{0.5, 5.05}, Coord{4.5, 5.05}, green_, 1, AddArrow(2, 26, 3.0, red_));
    arc_ = AddArc(Coord{6.5, 4.55}, 1.0, 0.0, kPi, black_);
    circ_ = AddCirc(Coord{8.55, 4.55}, 0.8, red_);
    ellipse_ = AddCirc(Coord{8.55, 2.05}, 0.8, blue_, 2.0);
    spline_ = AddSpline({{0.55, 3.05}, {1.55, 3.85}, {2.55, 3.05}, {3.55, 3.85}}, blue_, AddArrow(3, 26, 3.0, blue_));
    // Hatch lines every 2 mm of paper (20 pixels) on an opaque background; a gray pattern.
    hatchFill_ = AddFill(Box{0.55, 0.35, 3.45, 2.35}, Box{1.55, 0.95, 2.45, 1.75}, black_, blue_,
                         AddFillAttr("hatch", 0xAA, 0.002));
    patternFill_ = AddFill(Box{4.85, 0.35, 7.15, 2.35}, Box{5.55, 0.95, 6.45, 1.75}, blue_, red_, kFillGray);
    // Vertical grid lines at x = 1, 2, 2.5, 3.5, 4.5, 5, 6 ...; horizontal ones every metre.
    ConstrGridRec grid{};
    grid.xN1 = 2;
    grid.xS1 = 1.0;
    grid.xN2 = 1;
    grid.xS2 = 0.5;
    grid.yN1 = 1;
    grid.yS1 = 1.0;
    std::memcpy(GetLiveView().grid, &grid, sizeof grid);
    StoreWinContext(plan_);
  }

  // A full redraw of the plan window; its drawing area copied out and written as name.
  void Redraw(const std::string& name) {
    ASSERT_TRUE(RedrawWindow(6, plan_));
    TakeShot();
    Dump(shot_, name);
  }

  // True when a pixel of the colour lies within one pixel of (h, v).
  bool Near(int h, int v, Rgb c) const {
    for (int dv = -1; dv <= 1; ++dv) {
      for (int dh = -1; dh <= 1; ++dh) {
        if (At(h + dh, v + dv) == c) return true;
      }
    }
    return false;
  }

  // Segment slots of the cells holding the element's reference.
  static int CountSnapSegs(uint8_t kind, int32_t index) {
    int n = 0;
    for (int32_t c = 0; c < kSnapCells; ++c) {
      const SnapRef* slots = SnapCellSegs(c);
      for (int32_t i = 0; slots != nullptr && i < kSnapCellSlots; ++i) {
        n += slots[i].kind == kind && slots[i].index == index ? 1 : 0;
      }
    }
    return n;
  }

  tb::Rect area_{};
  tb::GWorldPtr shot_ = nullptr;
  tb::GWorldPtr replay_ = nullptr;
  tb::GWorldPtr before_ = nullptr;
  int16_t dashed_ = 0;
  int16_t black_ = 0, red_ = 0, blue_ = 0, green_ = 0;
  int32_t redLine_ = 0, zeroLine_ = 0, dashLine_ = 0, arrowLine_ = 0, arc_ = 0, circ_ = 0, ellipse_ = 0, spline_ = 0;
  int32_t hatchFill_ = 0, patternFill_ = 0;
};

TEST_F(PlanFixtureTest, TheRedrawnPlanShowsEveryElementInItsPen) {
  BuildPlan();
  Redraw("plan_fixture.png");

  // Pen colours at known points (away from the grid lines, which the elements cover anyway).
  EXPECT_EQ(At(H(1.25), V(6.05)), kRed) << "the red line";
  EXPECT_EQ(RowRuns(V(6.05), H(5.5) - 5, H(9.5) + 5, kBlack), (std::vector<InkRun>{{H(5.5), H(9.5)}}))
      << "a line of line type 0 is solid";
  EXPECT_EQ(At(H(0.55), V(5.55)), kBlue) << "the first dash";
  EXPECT_EQ(At(H(1.25), V(5.05)), kGreen) << "the wide green line";
  EXPECT_EQ(ColumnRuns(H(1.25), V(5.05) - 6, V(5.05) + 6, kGreen), (std::vector<InkRun>{{V(5.05), V(5.05) + 2}}))
      << "a 0.3 mm pen is three pixels wide, hanging below the line as a wide pen does";
  EXPECT_TRUE(Near(H(6.5), V(5.55), kBlack)) << "the top of the arc";
  EXPECT_TRUE(Near(H(5.5), V(4.55), kBlack)) << "the arc's begin";
  EXPECT_FALSE(Near(H(6.5), V(3.55), kBlack)) << "the arc's lower half is not drawn";
  EXPECT_TRUE(Near(H(9.35), V(4.55), kRed)) << "the circle's right";
  EXPECT_TRUE(Near(H(8.55), V(3.75), kRed)) << "the circle's bottom";
  EXPECT_TRUE(Near(H(9.35), V(2.05), kBlue)) << "the ellipse's right";
  EXPECT_TRUE(Near(H(8.55), V(2.45), kBlue)) << "the ellipse's top: half the x radius";
  EXPECT_FALSE(Near(H(8.55), V(2.85), kBlue)) << "no circle where the ratio halves it";
  EXPECT_TRUE(Near(H(2.05), V(3.05), kBlue) || Near(H(2.05), V(3.45), kBlue)) << "the spline passes the middle";

  // The dashed line: 2 mm dashes (20 pixels) every 4 mm (40 pixels) from its begin; the line of ten
  // periods ends with a whole dash, its last gap drawn.
  const std::vector<InkRun> dashes = RowRuns(V(5.55), H(0.5) - 5, H(4.5) + 5, kBlue);
  ASSERT_EQ(dashes.size(), 10u);
  for (size_t i = 0; i < dashes.size(); ++i) {
    EXPECT_EQ(dashes[i].first, H(0.5) + 40 * static_cast<int>(i)) << i;
    if (i + 1 < dashes.size()) {
      EXPECT_NEAR(dashes[i].last - dashes[i].first + 1, 20, 1) << i;
    }
  }
  EXPECT_EQ(dashes.back().last, H(4.5));

  // The filled arrowhead: red between its sides from the tip back to its base, the line ending
  // at the base.
  const int tip = H(4.5), base = H(4.5 - 0.3 * 1.866025), row = V(5.05);
  EXPECT_TRUE(Near(tip, row, kRed)) << "the tip";
  for (int h = base + 3; h < tip - 3; h += 4) {
    const int half = (tip - h) * 15 / (tip - base);  // 15 pixels at the base
    for (int dv = -half + 2; dv <= half - 2; ++dv) EXPECT_EQ(At(h, row + dv), kRed) << h << " " << dv;
    EXPECT_NE(At(h, row - half - 3), kRed) << h;
    EXPECT_NE(At(h, row + half + 3), kRed) << h;
  }
  EXPECT_FALSE(Near(base + 10, row, kGreen)) << "the line stops at the base";
  EXPECT_EQ(At(base - 5, row), kGreen);

  // The hatch: blue lines every 20 pixels through the fill (the hatch runs from the model origin:
  // rows at y = 0.4, 0.6 ... 2.2), none in the hole, the outline in black.
  const std::vector<InkRun> left = ColumnRuns(H(1.05), V(2.35) + 2, V(0.35) - 2, kBlue);
  ASSERT_EQ(left.size(), 10u);
  for (size_t i = 0; i < left.size(); ++i) {
    EXPECT_EQ(left[i].first, left[i].last) << "hairlines";
    EXPECT_EQ(left[i].first, V(2.2 - 0.2 * static_cast<double>(i))) << i;
  }
  EXPECT_TRUE(ColumnRuns(H(2.05), V(1.75) + 2, V(0.95) - 2, kBlue).empty()) << "the hole has no hatch";
  EXPECT_EQ(ColumnRuns(H(2.05), V(2.35) + 2, V(1.75) - 2, kBlue).size(), 3u) << "above the hole it has";
  EXPECT_EQ(At(H(1.05), V(2.35)), kBlack) << "the outline";
  EXPECT_EQ(At(H(2.05), V(1.75)), kBlack) << "the hole's outline";
  EXPECT_EQ(At(H(1.0), V(1.3)), kWhite) << "the opaque background hides the grid";

  // The pattern fill: the 50% gray in red, the hole left white (but for the grid), the outline blue.
  int red = 0, white = 0;
  for (int v = V(2.2); v < V(2.2) + 8; ++v) {
    for (int h = H(5.2); h < H(5.2) + 8; ++h) {
      red += At(h, v) == kRed ? 1 : 0;
      white += At(h, v) == kWhite ? 1 : 0;
    }
  }
  EXPECT_EQ(red, 32);
  EXPECT_EQ(white, 32);
  for (int v = V(1.7); v < V(1.0); ++v) {
    for (int h = H(5.6); h < H(5.95); ++h) ASSERT_EQ(At(h, v), kWhite) << h << " " << v;
  }
  EXPECT_EQ(At(H(5.2), V(2.35)), kBlue);

  // The grid: dotted columns at its x positions, nothing between them (rows free of elements).
  const int top = V(2.74), bottom = V(2.5);
  for (double x : {1.0, 2.0, 2.5, 3.5, 4.5, 5.0, 6.0, 7.0, 7.5, 8.5, 9.5}) {
    int ink = 0;
    for (int v = top; v <= bottom; ++v) ink += Ink(H(x), v) ? 1 : 0;
    EXPECT_NEAR(ink, (bottom - top + 1) / 2, 1) << "grid column at " << x;
  }
  for (double x : {0.5, 1.5, 2.25, 3.0, 4.0, 4.75, 5.5, 6.5, 7.25, 8.0, 9.0}) {
    for (int v = top; v <= bottom; ++v) ASSERT_FALSE(Ink(H(x), v)) << "between the columns at " << x << " " << v;
  }
}

TEST_F(PlanFixtureTest, ReplayingTheRecordedListsGivesTheSamePixels) {
  BuildPlan();
  Redraw("plan_fixture_drawn.png");
  EXPECT_EQ(CountRecs(gFillDispList(), kDispGrid, 1), 1) << "the grid's one record";
  EXPECT_EQ(CountRecs(gFillDispList(), kDispFillRgn, hatchFill_), 1);
  EXPECT_EQ(CountRecs(gFillDispList(), kDispFillRgn, patternFill_), 1);
  EXPECT_EQ(CountRecs(gMainDispList(), kDispLTLine, dashLine_), 1) << "the dashed line replays through its type";
  EXPECT_EQ(CountRecs(gMainDispList(), kDispLTArc, arc_), 1);
  EXPECT_EQ(CountRecs(gMainDispList(), kDispCircle, circ_), 1);
  Replay();
  const int diff = CountDiff(shot_, replay_);
  if (diff != 0) Dump(replay_, "plan_fixture_replayed.png");
  EXPECT_EQ(diff, 0);
  // A plain redraw of the window replays the same lists onto the screen.
  tb::SetPort(plan_);
  tb::EraseRect(&area_);
  ASSERT_TRUE(RedrawWindow(0, plan_));
  TakeShot();
  // Pixel for pixel: no mark of an input is inverted in (none is shown).
  EXPECT_EQ(CountDiff(shot_, replay_), 0);
}

TEST_F(PlanFixtureTest, ErasingAnElementLeavesWhiteAndDropsItsRecordsAndSnapPoints) {
  BuildPlan();
  Redraw("plan_fixture_before_erase.png");
  std::swap(before_, shot_);
  tb::GWorldPtr before = before_;
  ASSERT_EQ(CountRecs(gMainDispList(), kDispLine, arrowLine_), 1);
  ASSERT_EQ(CountRecs(gMainDispList(), kDispLineEndMark, arrowLine_), 1);
  ASSERT_EQ(CountSnapPoints(25, arrowLine_), 3);
  ASSERT_EQ(CountSnapPoints(25, redLine_), 3);
  ASSERT_GT(CountSnapSegs(kSnapKindLine, arrowLine_), 0);
  const int32_t mainUsed = gMainDispList().used;

  // The line with its arrowhead is drawn again with the removal flag, as deleting it does.
  tb::SetPort(plan_);
  {
    PenTableScope pens;
    gRecording() = 1;
    gRemoving() = 1;
    DrawElem(kLineType, arrowLine_);
    gRemoving() = 0;
    gRecording() = 0;
  }
  TakeShot();
  Dump(shot_, "plan_fixture_after_erase.png");

  // Where it stood is white; every other pixel is as it was.
  const int left = H(0.5) - 3, right = H(4.5) + 3, top = V(5.05) - 18, bottom = V(5.05) + 18;
  int erased = 0;
  for (int v = 0; v < area_.bottom; ++v) {
    for (int h = 0; h < area_.right; ++h) {
      const Rgb was = At(before, h, v);
      const Rgb now = At(h, v);
      const bool inBox = h >= left && h <= right && v >= top && v <= bottom;
      if (inBox && (was == kGreen || was == kRed)) {
        ASSERT_EQ(now, kWhite) << h << " " << v;
        ++erased;
      } else if (inBox) {
        ASSERT_TRUE(now == was || now == kWhite) << "the grid under the line may go " << h << " " << v;
      } else {
        ASSERT_EQ(now, was) << "outside the erased line " << h << " " << v;
      }
    }
  }
  EXPECT_GT(erased, 3 * 300 + 700) << "the wide line and the filled head";

  EXPECT_EQ(CountRecs(gMainDispList(), kDispLine, arrowLine_), 0);
  EXPECT_EQ(CountRecs(gMainDispList(), kDispLineEndMark, arrowLine_), 0);
  EXPECT_EQ(gMainDispList().used, mainUsed - 24 - 48) << "only its line and marker records went";
  EXPECT_EQ(CountSnapPoints(25, arrowLine_), 0);
  EXPECT_EQ(CountSnapSegs(kSnapKindLine, arrowLine_), 0);
  EXPECT_EQ(CountSnapPoints(25, redLine_), 3) << "the other line keeps its points";
  EXPECT_GT(CountSnapSegs(kSnapKindLine, redLine_), 0);
}

// Each element kind of the fixture plan on its own (the grid shown under it): the lists recorded
// by a full redraw replay into the very pixels the redraw drew, so a kind that replays otherwise is
// named.
class PlanFixtureKindTest;
struct ElemKindCase {
  const char* name;
  void (*build)(PlanFixtureKindTest& t);
};

class PlanFixtureKindTest : public PlanFixtureTest, public testing::WithParamInterface<ElemKindCase> {
 public:
  void Line(Coord a, Coord b, int pen, int16_t lineType) { AddLine(a, b, Pen(pen), lineType); }
  void ArrowLine() { AddLine(Coord{0.5, 5.05}, Coord{4.5, 5.05}, green_, 1, AddArrow(2, 26, 3.0, red_)); }
  void Arc() { AddArc(Coord{6.5, 4.55}, 1.0, 0.0, kPi, black_); }
  void Circ(double ratio) { AddCirc(Coord{8.55, 4.55}, 0.8, red_, ratio); }
  void Spline() {
    AddSpline({{0.55, 3.05}, {1.55, 3.85}, {2.55, 3.05}, {3.55, 3.85}}, blue_, AddArrow(3, 26, 3.0, blue_));
  }
  void Fill(bool hatch) {
    if (hatch) {
      AddFill(Box{0.55, 0.35, 3.45, 2.35}, Box{1.55, 0.95, 2.45, 1.75}, black_, blue_, AddFillAttr("hatch", 0xAA, 0.002));
    } else {
      AddFill(Box{4.85, 0.35, 7.15, 2.35}, Box{5.55, 0.95, 6.45, 1.75}, blue_, red_, kFillGray);
    }
  }
  void Grid() {
    ConstrGridRec grid{};
    grid.xN1 = 2;
    grid.xS1 = 1.0;
    grid.yN1 = 1;
    grid.yS1 = 1.0;
    std::memcpy(GetLiveView().grid, &grid, sizeof grid);
    StoreWinContext(plan_);
  }
  // Pens 0 black, 1 red, 2 blue, 3 green (three pixels wide).
  int16_t Pen(int k) const { return k == 0 ? black_ : k == 1 ? red_ : k == 2 ? blue_ : green_; }
  int16_t Dashed() const { return dashed_; }
  int InkCount() const {
    int n = 0;
    for (int v = 0; v < area_.bottom; ++v) {
      for (int h = 0; h < area_.right; ++h) n += Ink(h, v) ? 1 : 0;
    }
    return n;
  }
};

const ElemKindCase kElemKinds[] = {
    {"LineOfLineType1", [](PlanFixtureKindTest& t) { t.Line({0.5, 6.05}, {4.5, 6.05}, 1, 1); }},
    {"LineOfLineType0", [](PlanFixtureKindTest& t) { t.Line({0.5, 6.05}, {4.5, 5.05}, 0, 0); }},
    {"WideLineOfLineType0", [](PlanFixtureKindTest& t) { t.Line({0.5, 4.05}, {4.5, 5.55}, 3, 0); }},
    {"DashedLine", [](PlanFixtureKindTest& t) { t.Line({0.5, 5.55}, {4.5, 5.55}, 2, t.Dashed()); }},
    {"LineWithArrowhead", [](PlanFixtureKindTest& t) { t.ArrowLine(); }},
    {"Arc", [](PlanFixtureKindTest& t) { t.Arc(); }},
    {"Circle", [](PlanFixtureKindTest& t) { t.Circ(0.0); }},
    {"Ellipse", [](PlanFixtureKindTest& t) { t.Circ(2.0); }},
    {"SplineWithArrowheads", [](PlanFixtureKindTest& t) { t.Spline(); }},
    {"HatchedFill", [](PlanFixtureKindTest& t) { t.Fill(true); }},
    {"PatternFill", [](PlanFixtureKindTest& t) { t.Fill(false); }},
    {"ConstructionGrid", [](PlanFixtureKindTest& t) { t.Grid(); }},
};

TEST_P(PlanFixtureKindTest, ReplayGivesThePixelsOfTheFullRedraw) {
  GetParam().build(*this);
  Redraw(std::string("plan_kind_") + GetParam().name + ".png");
  EXPECT_GT(InkCount(), 100) << "something was drawn";
  Replay();
  const int diff = CountDiff(shot_, replay_);
  if (diff != 0) Dump(replay_, std::string("plan_kind_") + GetParam().name + "_replayed.png");
  EXPECT_EQ(diff, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, PlanFixtureKindTest, testing::ValuesIn(kElemKinds),
                         [](const testing::TestParamInfo<ElemKindCase>& info) { return std::string(info.param.name); });

// Everything the snap grid answers after a redraw: the point array and cell headers, the segment
// slots, and what a scan of every cell finds.
struct SnapGridState {
  int32_t capacity = 0;
  std::vector<int32_t> cells;      // first, count, capacity of every header
  std::vector<int32_t> points;     // v, h, kind, flag, sub, index of every entry in use
  std::vector<int32_t> segs;       // kind, flag, sub, index of every slot
  std::vector<int32_t> scanned;    // per cell: the entries NextSnapPoint gives (v, h, kind, index), then -1
  bool operator==(const SnapGridState&) const = default;
};

SnapGridState ReadSnapGrid() {
  SnapGridState s;
  s.capacity = SnapPointCapacity();
  for (int32_t k = 0; k <= kSnapCells; ++k) {
    const SnapCellHdr* c = SnapCellAt(k);
    if (c == nullptr) continue;
    s.cells.insert(s.cells.end(), {c->first, c->count, c->capacity});
    for (int32_t i = 0; k < kSnapCells && i < c->count; ++i) {
      const SnapPointEntry* e = SnapPointAt(c->first + i);
      if (e != nullptr) s.points.insert(s.points.end(), {e->v, e->h, e->ref.kind, e->ref.flag, e->ref.sub, e->ref.index});
    }
  }
  for (int32_t k = 0; k < kSnapCells; ++k) {
    const SnapRef* slots = SnapCellSegs(k);
    for (int32_t i = 0; slots != nullptr && i < kSnapCellSlots; ++i) {
      s.segs.insert(s.segs.end(), {slots[i].kind, slots[i].flag, slots[i].sub, slots[i].index});
    }
    int32_t pos = 0;
    while (const SnapPointEntry* e = NextSnapPoint(static_cast<int16_t>(k / kSnapCols), static_cast<int16_t>(k % kSnapCols),
                                                   nullptr, &pos, false)) {
      s.scanned.insert(s.scanned.end(), {e->v, e->h, e->ref.kind, e->ref.index});
    }
    s.scanned.push_back(-1);
  }
  return s;
}

// Registration during a redraw is logged and taken into the grid when the grid is first read: the grid
// and every scan of it are as registering at once gives them, even when the screen mapping, the
// visible box and the drawing pass have changed between the redraw and the first read.
TEST_F(PlanFixtureTest, DeferredSnapRegistrationGivesTheGridOfEagerRegistration) {
  BuildPlan();
  // Crowded cells: more lines than a cell has segment slots (the seventh slot is overwritten in
  // order) and more points than it has point slots (borrowing and growth), some of them partly
  // outside the view (clipped to the visible box).
  uint32_t seed = 12345;
  auto next = [&seed](double lo, double hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + (hi - lo) * ((seed >> 8) & 0xFFFF) / 65535.0;
  };
  for (int i = 0; i < 400; ++i) {
    const Coord a{next(-2.0, 4.0), next(-1.0, 3.0)};
    const Coord b{next(0.5, 12.0), next(0.5, 7.0)};
    AddLine(a, b, i % 2 == 0 ? red_ : black_);
  }
  for (int i = 0; i < 150; ++i) AddLine(Coord{next(1.0, 1.2), next(1.0, 1.2)}, Coord{next(1.0, 1.2), next(1.0, 1.2)}, blue_);
  for (int i = 0; i < 40; ++i) AddCirc(Coord{next(1.0, 9.0), next(1.0, 6.0)}, next(0.05, 1.5), blue_);
  for (int i = 0; i < 40; ++i) AddArc(Coord{next(1.0, 9.0), next(1.0, 6.0)}, next(0.05, 1.5), next(0.0, 3.0), next(3.0, 6.0), red_);
  StoreWinContext(plan_);

  // Draws the plan, then (changed) moves the screen mapping, the grid's mapping and the visible box
  // and leaves the screen pass before anything reads the grid.
  auto drawThenRead = [&](bool deferred, bool changed) {
    SetSnapRegistrationDeferred(deferred);
    EXPECT_TRUE(RedrawWindow(6, plan_));
    const ScreenMappingRec mapping = ScreenMapping();
    const Box shown = GetVisibleModelBox();
    // The mapping record, written through its handle as the start-up code holds it.
    auto* gridMap = reinterpret_cast<SnapGridMapRec*>(*SnapGridMap());
    const SnapGridMapRec gridMapWas = *gridMap;
    if (changed) {
      gridMap->rect = tb::Rect{0, 0, 100, 100};
      gridMap->colsPerPix *= 2;
      SetScreenMapping(mapping.scaleH * 2, mapping.scaleV * 3, mapping.originX + 1.5, mapping.originY - 0.7);
      SetShownRect(Box{shown.xMin + 1, shown.yMin + 1, shown.xMax - 3, shown.yMax - 2});
      SetPrintState(true, 72, 0);
    }
    SnapGridState state = ReadSnapGrid();
    if (changed) {
      ResetPrintState();
      *gridMap = gridMapWas;
      ScreenMapping() = mapping;
      SetShownRect(shown);
    }
    SetSnapRegistrationDeferred(true);
    return state;
  };
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "state changed before the first read" : "read at once");
    const SnapGridState eager = drawThenRead(false, changed);
    ASSERT_GT(eager.points.size(), 400u * 6);
    ASSERT_GT(eager.capacity, kSnapPointsInit) << "the point array grew";
    const SnapGridState deferred = drawThenRead(true, changed);
    EXPECT_EQ(deferred.capacity, eager.capacity);
    EXPECT_EQ(deferred.cells, eager.cells);
    EXPECT_EQ(deferred.points, eager.points);
    EXPECT_EQ(deferred.segs, eager.segs);
    EXPECT_EQ(deferred.scanned, eager.scanned);
  }
  // A redraw after one whose grid nobody read starts from an empty grid (the unread log is dropped),
  // and a registration that is not part of the redraw follows the redraw's in the grid.
  const SnapGridState once = drawThenRead(true, false);
  EXPECT_TRUE(RedrawWindow(6, plan_));
  EXPECT_TRUE(RedrawWindow(6, plan_));
  EXPECT_EQ(ReadSnapGrid(), once);
  EXPECT_TRUE(RedrawWindow(6, plan_));
  const Circle extra{Coord{2.0, 2.0}, 0.5};
  AddSnapCircle(extra, SnapRef{kSnapKindCirc, 0, 0, 9999});
  SetSnapRegistrationDeferred(false);
  const SnapGridState loggedThenRead = ReadSnapGrid();
  EXPECT_TRUE(RedrawWindow(6, plan_));
  AddSnapCircle(extra, SnapRef{kSnapKindCirc, 0, 0, 9999});
  EXPECT_EQ(ReadSnapGrid(), loggedThenRead);
  SetSnapRegistrationDeferred(true);
}

}  // namespace

}  // namespace plan_fixture_test
