#include "walls/wall_poly_corners.h"

#include <cstring>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"

void GetWallPolyCorner(int32_t wallInd, int16_t corner, Coord* out) {
  if (corner < 1 || corner > 4) return;
  Wall wall;
  std::memcpy(&wall, GetWallRec(wallInd), sizeof wall);
  if (wall.skinOrder == 0 || wall.skinOrder == 3) corner = static_cast<int16_t>(5 - corner);
  *out = wall.polyCorners[corner - 1];
}

void GetWall2PolyCorner(int32_t wall2Ind, int16_t corner, Coord* out) {
  Wall2 w;
  std::memcpy(&w, GetWall2Rec(wall2Ind), sizeof w);
  if (corner < 1 || corner > w.outline.pointCount) return;
  Coord c;
  if (GetPolyCoord(w.outline.poly, corner, &c)) *out = c;
}
