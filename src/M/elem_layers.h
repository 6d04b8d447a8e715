// The layer structure of a plan element as the hatching of cut faces in the 3D views asks for it: how
// many layers (skins) the element has, and where their boundaries cross the plane of a cut face, as
// parallel lines in the image plane of the current view projection, with each layer's fill and pens.
//
// Walls answer from their skins (one skin for a wall of one fill, the skins of its composite's first
// variation otherwise, walls/wall_skins.h), counted from face A across the wall. A slab of a
// composite answers its composite's skins from its top down (in the composite's own pens), each
// skin's share of the slab's thickness a level layer; a slab of one fill and every roof answer one
// layer, their cut faces filled whole with the element's fill in its pen. The other elements answer
// no layers.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "walls/wall_skins.h"

// Element kinds of the bodies' attribute sets.
constexpr int16_t kLayerElemWall = 1;
constexpr int16_t kLayerElemSlab = 6;
constexpr int16_t kLayerElemRoof = 9;

// Flags of the layer structure.
constexpr uint16_t kLayersSeparate = 0x0001;  // each layer is filled on its own
constexpr uint16_t kLayersOwnPens = 0x0002;   // the layers keep their own pens

// The layers of an element identified by its kind and key (a wall's unique id): the count (0: no
// hatching), the flags, the element's pen and fill. Returns the count.
int16_t GetElemLayerInfo(int16_t kind, int32_t key, uint16_t* flags, int16_t* pen, int16_t* fill);

// The layers' boundaries in a cut face: layer k (0-based) lies between the lines a x + b y = c[k]
// and a x + b y = c[k + 1] of the image plane, c rising with k. When the face's plane runs along the
// boundaries, no line crosses it: alongLayer names the layer the face lies in (-1 outside every
// layer) and c is unused.
struct LayerLines {
  int16_t count = 0;
  bool keepPens = false;  // the layers' pens stand against the caller's replacements
  double a = 0.0, b = 0.0;
  double c[kMaxWallSkins + 1] = {};
  int16_t alongLayer = -1;
  int16_t fill[kMaxWallSkins] = {};
  int16_t pen[kMaxWallSkins] = {};     // the fill's pen
  int16_t bgPen[kMaxWallSkins] = {};   // the fill's background pen
  int16_t linePen[kMaxWallSkins] = {};  // the outline pen
  int16_t outline[kMaxWallSkins] = {};  // outline flags: 1 the near boundary, 2 the far one is drawn
};

// The boundaries of a wall's layers in the face plane n . p = d (n a unit normal), projected with the
// current view projection. Returns the layer count (0 when the wall is not found, curved, or has no
// thickness).
int16_t GetWallLayerLines(int32_t wallKey, const Coord3D& n, double d, LayerLines* out);
// The same for a slab of a composite (0 for other slabs and roofs, which are filled whole).
int16_t GetPolyElemLayerLines(int16_t kind, int32_t key, const Coord3D& n, double d, LayerLines* out);
// By kind: walls, slabs and roofs as above; the other element kinds keep no layer structure (0).
int16_t GetElemLayerLines(int16_t kind, int32_t key, const Coord3D& n, double d, LayerLines* out);
