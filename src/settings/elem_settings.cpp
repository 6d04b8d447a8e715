/*
 * Fills settings records field by field from building elements. The routines share one scheme:
 * pens, fills, materials and sizes are taken in both modes, the layer must pass a check on a
 * pick-up, and ID texts go through one bounded copy. A field that is not assigned keeps the value
 * already in out, so the caller should pass an initialised record. Most values are copied as
 * stored; wall reference offsets, old roof level counts and object elevations are computed.
 */
#include "settings/elem_settings.h"

#include <algorithm>
#include <cstring>

#include "base/layer_checks.h"
#include "base/story_lookups.h"
#include "base/wall_side_offsets.h"

namespace {

// An ID text of a record into a settings field: at most 15 characters, the terminator forced.
void CopyId(char* to, const char* from, size_t size) {
  // Testing the size first keeps the read within size - 1 characters, so from needs no terminator
  // if it is that long. With size 16, a text of 20 characters gives n = 15 and one zero, a text of
  // 3 gives 13 zeros.
  size_t n = 0;
  while (n + 1 < size && from[n] != 0) ++n;
  std::memcpy(to, from, n);
  std::memset(to + n, 0, size - n);
}

}  // namespace

void GetWallSettings(WallSettings* out, const Wall& wall, bool full) {
  out->pen = wall.head.state;
  out->fillPen = wall.fillPen;
  // On a pick-up from a layer that fails the check, out keeps the layer it had.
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
    // The offset is worked out from the skin order, the thickness and the stored offset together,
    // not copied.
    out->offset = GetWallSideOffs(wall.skinOrder, wall.thick, wall.offset);
  }
}

void GetWall2Settings(Wall2Settings* out, const Wall2& wall, bool full) {
  out->pen = wall.head.state;
  out->fillPen = wall.fillPen;
  if (full || GetLayerMode(wall.head.layer)) out->layer = wall.head.layer;
  out->useCompPens = wall.byte245;
  out->height = wall.height;
  out->bottom = wall.bottom;
  out->begThick = wall.begThick;
  out->endThick = wall.endThick;
  out->fill = wall.fillInd;
  out->material[0] = wall.material1;
  out->material[1] = wall.material2;
  out->material[2] = wall.material3;
  CopyId(out->idText, wall.idText, sizeof out->idText);
  if (full) {
    out->refKind = wall.refKind;
    // The settings hold one offset for both ends, so the end thickness plays no part in it.
    out->offset = GetWallSideOffs(wall.refKind, wall.begThick, wall.begOffset);
  }
}

// Here full affects the layer alone; the other fields are written in both modes.
void GetColuSettings(ColuSettings* out, const Colu& colu, bool full) {
  out->pen = static_cast<uint8_t>(colu.contourPen());
  out->coreFillPen = colu.coreFillPen;
  if (full || GetLayerMode(colu.head.layer)) out->layer = colu.head.layer;
  out->coluKind = colu.crossLines;
  out->coreFill = colu.coreFill;
  out->coreSizeY = colu.coreSizeY;
  out->coreSizeX = colu.coreSizeX;
  out->height = colu.height;
  out->bottom = colu.bottom;
  CopyId(out->idText, colu.idText, sizeof out->idText);
  out->material = colu.material;
  out->veneerKind = colu.bytes126[0];
  out->byte61 = colu.bytes126[1];
  out->veneerThick = colu.veneerThick;
  out->veneerFillPen = colu.veneerFillPen;
  out->veneerFill = colu.veneerFill;
}

void GetCeilSettings(CeilSettings* out, const Ceil& ceil, bool full) {
  out->pen = ceil.poly.pen;
  if (full || GetLayerMode(ceil.head.layer)) out->layer = ceil.head.layer;
  out->material[0] = ceil.material1;
  out->material[1] = ceil.material2;
  out->material[2] = ceil.material3;
  out->fillOrComp = ceil.poly.fillOrComp;
  // The settings array sets the length, so the element's array must be at least as long.
  std::memcpy(out->bytes12, ceil.bytes178, sizeof out->bytes12);
  out->thick = ceil.thick;
  out->topOffset = ceil.elev;
  CopyId(out->idText, ceil.idText, sizeof out->idText);
}

int16_t OldRoofLevels(const OldRoof& roof) {
  // A count of 0 gives 1, 3 stays 3 and 12 gives 5.
  return static_cast<int16_t>(std::clamp<int32_t>(roof.pointCount, 1, 5));
}

void GetOldRoofSettings(OldRoofSettings* out, const OldRoof& roof, bool full) {
  out->pen = static_cast<uint8_t>(roof.head.state);
  if (full || GetLayerMode(roof.head.layer)) out->layer = roof.head.layer;
  out->material[0] = roof.material;
  out->material[1] = roof.material2;
  const int16_t levels = OldRoofLevels(roof);
  // Counted without the base: three levels give 2 here, while the loop below still copies three
  // heights. Heights beyond those keep what out held before.
  out->levels = static_cast<int16_t>(levels - 1);
  std::memcpy(out->bytes10, roof.bytes112, sizeof out->bytes10);
  for (int16_t i = 0; i < levels; ++i) out->levelHeights[i] = roof.levelHeights[i];
  out->pivotElev = roof.pivotElev;
  out->value64 = roof.rsv168;
  CopyId(out->idText, roof.idText, sizeof out->idText);
}

void GetNewRoofSettings(NewRoofSettings* out, const NewRoof& roof, bool full) {
  out->pen = roof.poly.pen;
  if (full || GetLayerMode(roof.head.layer)) out->layer = roof.head.layer;
  if (full) out->word4 = roof.rsv228[0];
  std::memcpy(out->bytes6, roof.bytes112, sizeof out->bytes6);
  out->pivotHeight = roof.pivotHeight;
  out->thick = roof.thick;
  out->slope = roof.slopeAngle;
  out->material[0] = roof.material1;
  out->material[1] = roof.material2;
  out->material[2] = roof.material3;
  out->fillOrComp = roof.poly.fillOrComp;
  CopyId(out->idText, roof.idText, sizeof out->idText);
}

void GetSymbSettings(SymbSettings* out, const Symb& symb, bool full) {
  out->pen = symb.head.state;
  if (full || GetLayerMode(symb.head.layer)) out->layer = symb.head.layer;
  out->material = symb.material;
  out->penUse = symb.byte112;
  out->mirror = symb.mirror;
  out->angle = symb.angle;
  // Moves the height from the object's own story to the current one: 1.0 on a story at 3.0, with
  // the current story at 6.0, gives 1.0 + 3.0 - 6.0 = -2.0.
  out->elev = symb.elev + GetViewStoryLevel(symb.head.story) - GetCurStoryLevel();
  out->sizeX = symb.sizeX;
  out->sizeY = symb.sizeY;
  std::memcpy(out->name.flags, symb.bytes129, sizeof out->name.flags);
  // The ID text is at most 15 characters, whatever the stored bytes hold.
  char id[sizeof symb.idText];
  // Two copies, because the two arrays may differ in length: the first is bounded by the element's
  // array and ends in a zero, so the second, bounded by the settings field, stops before it can
  // read past the source.
  CopyId(id, symb.idText, sizeof id);
  CopyId(out->name.text, id, sizeof out->name.text);
}
