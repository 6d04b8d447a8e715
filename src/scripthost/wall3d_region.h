// The face region of a wall piece: its elevation seen across the thickness (length x, height z), a
// rectangle minus the rectangles of its openings, traced as rectilinear polygons with holes.
//
// Each polygon has one outer contour (counter-clockwise in the x-z plane) and any number of hole
// contours (clockwise). A contour is an even-length list of coordinates alternating x (even places)
// and z (odd places): vertex V(k) is (c(k), c(k+1)) for even k and (c(k+1), c(k)) for odd k, and
// segment k runs from V(k) to V(k+1) along the axis of c(k). Each coordinate carries the flags of its
// segment and of its vertex, which decide the edges and side faces the wall body shows.
//
// The region lives in module storage that is built, read and released within one call of a wall
// builder or the wall surface calculation; only one region exists at a time. Indexes count from 1.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Coordinate flag bits.
enum : uint16_t {
  kRegionDirMask = 0x0003,     // segment direction: 0 +x, 1 +z, 2 -x, 3 -z
  kRegionFace1Edge = 0x0004,   // the segment's edge on the first face is shown
  kRegionAcrossEdge = 0x0008,  // the edge across the thickness at the vertex is shown
  kRegionFace2Edge = 0x0010,   // the segment's edge on the second face is shown
  kRegionSidePgon = 0x0020,    // the segment's side polygon is made
  kRegionEntering = 0x0040,    // transient: enters the opening being cut
  kRegionVisited = 0x0080,     // transient: visited by the current trace
  kRegionLowEndHidden = 0x0400,   // wall outline: the across edge at the lower-x end is hidden
  kRegionHighEndHidden = 0x0800,  // wall outline: the across edge at the higher-x end is hidden
  kRegionOutline = 0x1000,        // the segment belongs to the wall outline
  kRegionKeptBits = 0x1C3F,       // the bits that survive a copy into the other buffer
};

struct RegionCoord {
  double value;
  uint16_t flags;
};

struct RegionContour {
  int32_t first, last;  // coordinate indexes
  uint16_t word;
};

struct RegionPoly {
  int32_t first, last;  // contour reference indexes; the first is the outer contour
};

// Creates the region's arrays sized for holeCount openings; 0, or -1111 after releasing everything.
int16_t InitFaceRegion(int32_t holeCount);
void FreeFaceRegion();

// Builds the outline rectangle xmin..xmax by zmin..zmax with the four side masks (side 1 bottom, 2
// end, 3 top, 4 start; bits as for the wall box) and cuts the openings in their order. holes holds
// four doubles per opening (x1, z1, x2, z2, either corner order); holeFlags one flag byte per opening
// (bits 0..3 the second-face edges of its bottom, right, top and left side, bits 4..7 the first-face
// edges), or nullptr for all shown. Openings with values that are not finite are skipped. 0, or
// -1111 when an array could not grow (the region is then incomplete).
int16_t BuildFaceRegion(uint16_t mask1, uint16_t mask2, uint16_t mask3, uint16_t mask4, double xmin, double xmax,
                        double zmin, double zmax, int32_t holeCount, const double* holes, const uint16_t* holeFlags);

// Readers of the current region.
int32_t FaceRegionPolyCount();
RegionPoly GetFaceRegionPoly(int32_t i);
int32_t GetFaceRegionRef(int32_t i);
RegionContour GetFaceRegionContour(int32_t i);
RegionCoord GetFaceRegionCoord(int32_t i);
// Number of coordinates of all contours of all polygons.
int32_t FaceRegionCoordTotal();

// The current region copied into one list, for the builders that walk it: per coordinate its value,
// flags, the place and length of its contour in the list and its polygon (0-based); per polygon its
// contours as (start, length), the outer one first. Coordinates are numbered 0.. in region order.
struct FlatRegionCoord {
  double value;
  uint16_t flags;
  int32_t contourStart, contourLen, poly;
};
struct FlatFaceRegion {
  std::vector<FlatRegionCoord> coords;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> polys;
  // The coordinate k places after j in its contour, cyclically.
  int32_t Next(int32_t j, int32_t k = 1) const {
    const FlatRegionCoord& c = coords[j];
    return c.contourStart + (j - c.contourStart + k) % c.contourLen;
  }
  int32_t Prev(int32_t j) const { return Next(j, coords[j].contourLen - 1); }
  // Vertex V(j): (x, z).
  void VertexOf(int32_t j, double* x, double* z) const {
    const double a = coords[j].value, n = coords[Next(j)].value;
    const bool even = (j - coords[j].contourStart) % 2 == 0;
    *x = even ? a : n;
    *z = even ? n : a;
  }
};
// May throw std::bad_alloc.
FlatFaceRegion ReadFlatFaceRegion();
