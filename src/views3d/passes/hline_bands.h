// The band passes: a depth buffer of 16380 cells covers the model's image plane one vertical band at
// a time, left to right. Every polygon plane record is scan-converted column by column into the cells
// (each keeping the nearest depth); with the shaded option the runs of cells a polygon won are
// painted in its shade; for the hidden-line method every edge is then sampled about once per cell
// against the filled buffer, and its runs of visible samples become edge pieces (carried across band
// borders through a table of up to 200 open edges, so that a stretch across bands is one piece).
#pragma once

#include <cstdint>
#include <vector>

namespace hline {

constexpr int32_t kBandCells = 16380;
constexpr double kEmptyCell = -3e38;

// text: progress text; pass: 13 doubles the progress base of the fill; bands: clamped to 1..1000;
// shaded: paint the shaded image; withShadows: the shadow bodies take part. 0, or -1111 on a failure
// or user break.
int16_t RunBandPasses(int16_t text, int16_t pass, int16_t bands, bool shaded, bool withShadows);

// The grid of one run: columns 1..nx (1 and nx half a cell outside the band), rows 1..ny, band width,
// cell width and height, the thin limit. A zero x or y extent is widened to 0.001 about its centre.
struct BandGrid {
  int32_t nx, ny;
  double bw, cw, ch, thin;
  double xmin, ymin, ymax, width, height;
};
BandGrid MakeBandGrid(const double limits[6], int16_t bands);

// The y values where the vertical line x meets the contours (each a list of points, closed by the
// caller's repeating its first point at its end), ascending. A vertex on the line counts once where
// the outline crosses there and not at all where it only touches.
struct ScanPt {
  double x, y;
};
void ListScanCrossings(const std::vector<std::vector<ScanPt>>& contours, double x, std::vector<double>* out);

// The packed normal: each component v gives trunc(15 v) for v >= 0, 16 + trunc(15 |v|) below; x in bits
// 10..14, y in 5..9, z in 0..4; bit 15 for polygons of solid bodies.
uint16_t PackNormalCode(bool solid, double x, double y, double z);
// The packed normal of a polygon from its normal (current Vect array; vectFirst the body's first, ivect
// the polygon's signed normal number).
uint16_t GetPgonNormalCode(bool solid, int32_t vectFirst, int32_t ivect);

// Where the shaded image goes: the shade of a polygon (its packed normal and material), then the
// rectangles (model-plane corners) of the cells it won, then the end of the polygon; after each body
// bodyDone (may be nil) may show what is drawn so far. begin answers false when the image cannot be
// drawn into, which ends the pass with -1111. Without a sink the shaded pass fills the depth buffer
// only.
struct BandShadeSink {
  bool (*begin)(uint16_t normalCode, int16_t material);
  void (*fillRect)(double x1, double y1, double x2, double y2);
  void (*end)();
  void (*bodyDone)();
};
void SetBandShadeSink(const BandShadeSink* sink);

// One band's fill over the grid (exposed for tests): buffer holds kBandCells + 1 doubles (column-major,
// element (c - 1) * ny + r). Returns 0 or -1111 and the band's depth tolerance in tol.
int16_t FillBand(const BandGrid& g, int32_t band, int32_t bands, std::vector<double>* buffer, double x0, double x1,
                 double* tol, bool shaded, int16_t pass, bool withShadows);

}  // namespace hline
