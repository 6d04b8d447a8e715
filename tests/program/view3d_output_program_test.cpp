// The 3D window plotted and printed, tried as a new user would: a wall 6 m long drawn with the wall
// tool, Window > 3D Window, 3D > Wireframe; File > Plotter Setup chooses the fixed-pen plotter and
// File > Plot writes the view at 1:100 into a file chosen in the Save dialog; File > Page Setup (A4,
// 300 dots per inch) and File > Print at 1:50 into a PDF file. The plot is read by hp2xx (its range
// and its bitmap) and by a parse of its commands, the PDF by poppler's pdftoppm: both hold the
// wall's twelve box edges as the window's projection puts them on the view plane, at the chosen
// scale, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/view_projections.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "program/output_readers.h"
#include "program/program_rig.h"
#include "support/test_output.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace view3d_output_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;
using output_readers::Grey;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t k3DMenu = 132, kWireframeItem = 9;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kPlotterSetupItem = 17, kPlotItem = 18, kPageSetupItem = 20, kPrintItem = 21;
constexpr int16_t kPlotterSetupDlg = 5101, kModelPopup = 44;
constexpr int16_t kPlotDlg = 5104, kToChosenFile = 10, kPlotScale = 32;
constexpr int16_t kPageSetupDlg = 5121, kA4 = 4, kPortrait = 8, kRes300 = 11;
constexpr int16_t kPrintDlg = 181, kPrintScale = 2010;  // the print dialog of other drawings
constexpr int16_t kSaveDlg = 174, kFileNameItem = 2003;
constexpr int16_t k3DWinKind = 27;

struct PlanePoint {
  double x = 0, y = 0;
};
struct Edge {
  PlanePoint a, b;
};

// The wall's twelve box edges on the 3D window's view plane (model units), as "x1 y1 x2 y2 ..."; empty
// when there is not exactly one wall or a corner does not project.
std::string WallEdgesOnThePlane() {
  std::vector<const ElemHead*> walls;
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* h = GetElemRec(kWallType, i);
    if (h != nullptr && h->state > 0) walls.push_back(h);
  }
  if (walls.size() != 1) return {};
  Wall wall{};
  std::memcpy(&wall, walls[0], sizeof wall);
  PlanePoint low[4], high[4];
  for (int k = 0; k < 4; ++k) {
    for (int top = 0; top < 2; ++top) {
      double x = wall.polyCorners[k].x, y = wall.polyCorners[k].y, z = wall.bottom + (top != 0 ? wall.height : 0.0);
      if (!ProjCoord3DVis(&x, &y, &z)) return {};
      (top != 0 ? high : low)[k] = PlanePoint{x, y};
    }
  }
  std::ostringstream out;
  out.precision(10);
  auto put = [&out](const PlanePoint& a, const PlanePoint& b) { out << a.x << ' ' << a.y << ' ' << b.x << ' ' << b.y << ' '; };
  for (int k = 0; k < 4; ++k) {
    put(low[k], low[(k + 1) % 4]);
    put(high[k], high[(k + 1) % 4]);
    put(low[k], high[k]);
  }
  return out.str();
}

std::vector<Edge> ParseEdges(const std::string& text) {
  std::vector<Edge> edges;
  std::istringstream in(text);
  Edge e;
  while (in >> e.a.x >> e.a.y >> e.b.x >> e.b.y) edges.push_back(e);
  return edges;
}

double SegDist(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

struct Bounds {
  double xMin = 1e300, yMin = 1e300, xMax = -1e300, yMax = -1e300;
  void Add(double x, double y) {
    xMin = std::min(xMin, x), xMax = std::max(xMax, x);
    yMin = std::min(yMin, y), yMax = std::max(yMax, y);
  }
};

Bounds EdgeBounds(const std::vector<Edge>& edges) {
  Bounds b;
  for (const Edge& e : edges) b.Add(e.a.x, e.a.y), b.Add(e.b.x, e.b.y);
  return b;
}

// ---- The run ----

void PrintThenQuit() {
  tb::AnswerModal(kPageSetupDlg, {tb::ClickItem(kA4), tb::ClickItem(kPortrait), tb::ClickItem(kRes300), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kPageSetupItem)) Finding("no page setup item", "");
  e2e::AfterModal(kPageSetupDlg, 0, [] {
    tb::AnswerModal(kPrintDlg, {tb::TypeIntoItem(kPrintScale, "50"), tb::ClickItem(1)});
    tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, "view.pdf"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kPrintItem)) Finding("no print item", "");
    e2e::AfterModal(kSaveDlg, 1, [] {
      Finding("pdf", e2e::HomeFile("view.pdf"));
      Finding("edges after print", WallEdgesOnThePlane());
      e2e::QuitByMenu();
    });
  });
}

void PlotThenPrint() {
  Finding("3D window current", FindWin(k3DWinKind) != nullptr && CurWin() == FindWin(k3DWinKind) ? 1 : 0);
  Finding("edges", WallEdgesOnThePlane());
  tb::AnswerModal(kPlotterSetupDlg, {tb::PickPopupEntry(kModelPopup, 1), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kPlotterSetupItem)) Finding("no plotter setup item", "");
  e2e::AfterModal(kPlotterSetupDlg, 0, [] {
    tb::AnswerModal(kPlotDlg, {tb::ClickItem(kToChosenFile), tb::TypeIntoItem(kPlotScale, "100"), tb::ClickItem(1)});
    tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, "view.plt"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kPlotItem)) Finding("no plot item", "");
    e2e::AfterModal(kSaveDlg, 0, [] {
      Finding("plot", e2e::HomeFile("view.plt"));
      PrintThenQuit();
    });
  });
}

void Wireframe() {
  if (!e2e::ScriptMenuChoice(k3DMenu, kWireframeItem)) return e2e::QuitByMenu();
  e2e::AfterUpdates([] {
    if (CurWin() == FindWin(k3DWinKind)) return PlotThenPrint();
    if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates(PlotThenPrint); })) e2e::QuitByMenu();
  });
}

void DrawWallAndOutput() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        if (!e2e::Open3DWindowInFront(Wireframe)) e2e::QuitByMenu();
      });
    });
  });
}

// A PBM bitmap (plain 'P1' or packed 'P4'), 1 for a black pixel.
struct Bits {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && px[static_cast<size_t>(y) * w + x] != 0; }
  bool Near(int x, int y, int r) const {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        if (At(x + dx, y + dy)) return true;
      }
    }
    return false;
  }
};

Bits ReadPbm(const std::string& path) {
  Bits b;
  const std::string data = output_readers::ReadFile(path);
  std::istringstream in(data);
  std::string magic;
  in >> magic >> b.w >> b.h;
  if ((magic != "P4" && magic != "P1") || b.w <= 0 || b.h <= 0 || b.w > 20000 || b.h > 20000) return Bits{};
  b.px.assign(static_cast<size_t>(b.w) * b.h, 0);
  if (magic == "P1") {
    for (uint8_t& p : b.px) {
      int v = 0;
      if (!(in >> v)) return Bits{};
      p = static_cast<uint8_t>(v);
    }
    return b;
  }
  in.get();
  const auto at = static_cast<size_t>(in.tellg());
  const size_t row = (static_cast<size_t>(b.w) + 7) / 8;
  if (data.size() < at + row * b.h) return Bits{};
  for (int y = 0; y < b.h; ++y) {
    for (int x = 0; x < b.w; ++x) {
      const auto byte = static_cast<unsigned char>(data[at + y * row + x / 8]);
      b.px[static_cast<size_t>(y) * b.w + x] = (byte >> (7 - x % 8)) & 1;
    }
  }
  return b;
}

class View3DOutputProgram : public e2e::ProgramTest {};

TEST_F(View3DOutputProgram, TheWireframeViewPlotsAndPrintsTheWallsEdgesAtTheChosenScale) {
  const e2e::RunResult r = Run(DrawWallAndOutput);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("3D window current"), 1) << r.Describe();
  const std::vector<Edge> edges = ParseEdges(r.Get("edges"));
  ASSERT_EQ(edges.size(), 12u) << r.Describe();
  EXPECT_EQ(r.Get("edges after print"), r.Get("edges")) << "the print leaves the window's view as it was";
  const Bounds plane = EdgeBounds(edges);

  // ---- The plot: 40 units a millimetre, at 1:100 400 units a metre of the view plane ----
  const std::string plot = output_readers::ReadFile(r.Get("plot"));
  ASSERT_EQ(plot.rfind("IN;", 0), 0u) << r.Get("plot") << ": " << plot << r.Describe();
  const std::vector<output_readers::Segment> segs = output_readers::PenDownSegments(plot);
  ASSERT_GE(segs.size(), 12u) << plot;
  Bounds plotted;
  for (const auto& s : segs) plotted.Add(s.x1, s.y1), plotted.Add(s.x2, s.y2);
  constexpr double kUnitsPerMetre = 400.0;
  EXPECT_NEAR(plotted.xMax - plotted.xMin, (plane.xMax - plane.xMin) * kUnitsPerMetre, 2.0);
  EXPECT_NEAR(plotted.yMax - plotted.yMin, (plane.yMax - plane.yMin) * kUnitsPerMetre, 2.0);
  // The plane in plotter units, its lower-left corner on the plot's.
  auto toPlot = [&](const PlanePoint& p) {
    return PlanePoint{(p.x - plane.xMin) * kUnitsPerMetre + plotted.xMin, (p.y - plane.yMin) * kUnitsPerMetre + plotted.yMin};
  };
  // Every plotted stretch lies on an edge of the wall...
  for (const auto& s : segs) {
    for (double t : {0.0, 0.5, 1.0}) {
      const double px = s.x1 + t * (s.x2 - s.x1), py = s.y1 + t * (s.y2 - s.y1);
      double best = 1e300;
      for (const Edge& e : edges) {
        const PlanePoint a = toPlot(e.a), b = toPlot(e.b);
        best = std::min(best, SegDist(px, py, a.x, a.y, b.x, b.y));
      }
      EXPECT_LT(best, 4.0) << "plotted point " << px << ", " << py << " off the wall's edges";
    }
  }
  // ...and every edge is plotted along its whole length.
  for (size_t k = 0; k < edges.size(); ++k) {
    const PlanePoint a = toPlot(edges[k].a), b = toPlot(edges[k].b);
    for (int i = 0; i <= 10; ++i) {
      const double px = a.x + i / 10.0 * (b.x - a.x), py = a.y + i / 10.0 * (b.y - a.y);
      double best = 1e300;
      for (const auto& s : segs) best = std::min(best, SegDist(px, py, s.x1, s.y1, s.x2, s.y2));
      EXPECT_LT(best, 4.0) << "edge " << k << " at " << i << "/10 not plotted";
    }
  }

  // hp2xx reads the plot: the same range, and its bitmap (at 150 dots per inch) is inked along the
  // edges where the range puts them.
  const std::string report = TestOutputPath("view3d_output_hp2xx.txt");
  const std::string pbm = TestOutputPath("view3d_output.pbm");
  ASSERT_EQ(output_readers::RunTool({"hp2xx", "-m", "pbm", "-d", "150", "-f", pbm, r.Get("plot")}, report), 0)
      << output_readers::ReadFile(report);
  const std::string said = output_readers::ReadFile(report);
  const size_t at = said.find("Coordinate range:");
  ASSERT_NE(at, std::string::npos) << said;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(std::sscanf(said.c_str() + at, "Coordinate range: (%d, %d) ... (%d, %d)", &x0, &y0, &x1, &y1), 4) << said;
  EXPECT_NEAR(x0, plotted.xMin, 1.0) << said;
  EXPECT_NEAR(x1, plotted.xMax, 1.0) << said;
  EXPECT_NEAR(y0, plotted.yMin, 1.0) << said;
  EXPECT_NEAR(y1, plotted.yMax, 1.0) << said;
  // hp2xx fits the plot into its picture size keeping its proportions: the bitmap's ink spans the
  // plot's range at one scale, and the edges are found where that puts them.
  const Bits bits = ReadPbm(pbm);
  ASSERT_GT(bits.w, 100) << said;
  ASSERT_GT(bits.h, 20) << said;
  Bounds bitInk;
  for (int y = 0; y < bits.h; ++y) {
    for (int x = 0; x < bits.w; ++x) {
      if (bits.At(x, y)) bitInk.Add(x, y);
    }
  }
  ASSERT_LT(bitInk.xMin, bitInk.xMax) << "hp2xx drew nothing";
  const double kBitsPerUnit = (bitInk.xMax - bitInk.xMin) / (x1 - x0);
  EXPECT_NEAR(bitInk.yMax - bitInk.yMin, (y1 - y0) * kBitsPerUnit, 3.0) << "the plot's proportions";
  int inked = 0, samples = 0;
  for (const Edge& e : edges) {
    const PlanePoint a = toPlot(e.a), b = toPlot(e.b);
    for (int i = 1; i < 10; ++i) {
      const double ux = a.x + i / 10.0 * (b.x - a.x), uy = a.y + i / 10.0 * (b.y - a.y);
      const int bx = static_cast<int>(std::lround(bitInk.xMin + (ux - x0) * kBitsPerUnit));
      const int by = static_cast<int>(std::lround(bitInk.yMax - (uy - y0) * kBitsPerUnit));
      ++samples;
      inked += bits.Near(bx, by, 3) ? 1 : 0;
    }
  }
  EXPECT_EQ(inked, samples) << "hp2xx's bitmap " << bits.w << " x " << bits.h;

  // ---- The print: one A4 page at 300 dots per inch, 1:50 ----
  const std::string pdf = r.Get("pdf");
  const std::string info = output_readers::PdfInfo(pdf);
  ASSERT_EQ(output_readers::Pages(info), 1) << pdf << "\n" << info << r.Describe();
  const Grey g = output_readers::RenderPage(pdf, 1, 300, "view3d_output_page");
  ASSERT_NEAR(g.w, 2480, 1);
  ASSERT_NEAR(g.h, 3508, 1);
  Bounds ink;
  for (int y = 0; y < g.h; ++y) {
    for (int x = 0; x < g.w; ++x) {
      if (g.At(x, y) < 128) ink.Add(x, y);
    }
  }
  ASSERT_LT(ink.xMin, ink.xMax) << "the page holds no ink";
  const double pxPerMetre = 300.0 / 50.0 / 0.0254;
  EXPECT_NEAR(ink.xMax - ink.xMin, (plane.xMax - plane.xMin) * pxPerMetre, 4.0);
  EXPECT_NEAR(ink.yMax - ink.yMin, (plane.yMax - plane.yMin) * pxPerMetre, 4.0);
  // The drawing is centred on the page (the printable area's middle, within the paper's margins).
  EXPECT_NEAR((ink.xMin + ink.xMax) / 2, g.w / 2.0, 30.0);
  EXPECT_NEAR((ink.yMin + ink.yMax) / 2, g.h / 2.0, 30.0);
  auto toPage = [&](const PlanePoint& p) {
    return PlanePoint{(p.x - plane.xMin) * pxPerMetre + ink.xMin, (plane.yMax - p.y) * pxPerMetre + ink.yMin};
  };
  int onEdges = 0, pageSamples = 0;
  for (const Edge& e : edges) {
    const PlanePoint a = toPage(e.a), b = toPage(e.b);
    for (int i = 0; i <= 10; ++i) {
      const int px = static_cast<int>(std::lround(a.x + i / 10.0 * (b.x - a.x)));
      const int py = static_cast<int>(std::lround(a.y + i / 10.0 * (b.y - a.y)));
      ++pageSamples;
      onEdges += g.Ink(px - 3, py - 3, px + 4, py + 4) > 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(onEdges, pageSamples) << "the printed page is inked along every edge";
  // No ink away from the edges.
  int stray = 0;
  for (int y = static_cast<int>(ink.yMin); y <= static_cast<int>(ink.yMax); y += 2) {
    for (int x = static_cast<int>(ink.xMin); x <= static_cast<int>(ink.xMax); x += 2) {
      if (g.At(x, y) >= 128) continue;
      double best = 1e300;
      for (const Edge& e : edges) {
        const PlanePoint a = toPage(e.a), b = toPage(e.b);
        best = std::min(best, SegDist(x, y, a.x, a.y, b.x, b.y));
      }
      stray += best > 5.0 ? 1 : 0;
    }
  }
  EXPECT_EQ(stray, 0) << "ink off the wall's edges";
}

}  // namespace

}  // namespace view3d_output_program_test
