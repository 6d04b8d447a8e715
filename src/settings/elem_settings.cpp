#include "settings/elem_settings.h"

#include <cstring>

#include "base/layer_checks.h"
#include "base/wall_side_offsets.h"

namespace {

// An ID text of a record into a settings field: at most 15 characters, the terminator forced.
void CopyId(char* to, const char* from, size_t size) {
  size_t n = 0;
  while (n + 1 < size && from[n] != 0) ++n;
  std::memcpy(to, from, n);
  std::memset(to + n, 0, size - n);
}

}  // namespace

void GetWallSettings(WallSettings* out, const Wall& wall, bool full) {
  out->pen = wall.head.state;
  out->fillPen = wall.fillPen;
  if (full || GetLayerMode(wall.head.layer)) out->layer = wall.head.layer;
  out->useCompPens = wall.compPens;
  out->height = wall.height;
  out->bottom = wall.bottom;
  out->thick = wall.thick;
  out->fill = wall.fillInd;
  out->material[0] = wall.material1;
  out->material[1] = wall.material2;
  out->material[2] = wall.material3;
  CopyId(out->idText, wall.idText, sizeof out->idText);
  if (full) {
    out->refKind = wall.skinOrder;
    out->offset = GetWallSideOffs(wall.skinOrder, wall.thick, wall.offset);
  }
}
