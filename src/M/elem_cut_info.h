// The cut facts of plan elements, one module for every user of them: the hatching of cut faces in
// the 3D views and the services add-ons receive. An element's cut fill and pens, the layer it lies
// on, and where the skins of a composite wall, slab or roof plane lie across a cut.
//
// The skins are the wall skins of walls/wall_skins.h: the composite's first variation in the wall's
// skin order, skins without fill or thickness left out, separator lines chosen by pen width when the
// composite keeps its own pens. By default they are the skins the 3D model is built from (none
// merged, whatever the drawing scale); asDrawn gives them as the current drawing shows them (skins
// too thin for the drawing's scale merged), as the hatching of cut faces draws them.
//
// Element kinds (the owner kinds of the model's bodies): 1 wall, 3 door, 4 window, 5 object, 6 slab,
// 8 stacked-level roof, 9 pivot-line roof, 10 lamp, 12 column. An index outside its table or a dead
// element gives nothing.
#pragma once

#include <cstdint>

#include "attributes/attr_layouts.h"
#include "geom/geom_types.h"

constexpr int16_t kCutKindWall = 1;
constexpr int16_t kCutKindSlab = 6;
constexpr int16_t kCutKindRoof = 9;

// ---- Layers ----

// The highest layer index; 1 when it cannot be had.
int16_t GetLayerCount();
// The layer's name (32 bytes): 0 with an empty name for a deleted layer, else GetAttrName's result.
int16_t GetLayerNameOrEmpty(int16_t index, char* name);

// ---- Cut facts ----

// Flag bits of GetElemCutInfo and the skin cuts.
constexpr int16_t kCutComposite = 0x1;  // the fill is a composite's (its skins can be cut)
constexpr int16_t kCutOwnPens = 0x2;    // the skins keep the composite's own pens
constexpr int16_t kCutCurved = 0x4;     // a curved wall
// A wall one of whose doors or windows is a plain cut with its hole outlined (the opening's outline
// flag): its cut shows the hole's edges, no part fills it.
constexpr int16_t kCutOutlinedOpening = 0x8;

struct ElemCutInfo {
  char idText[32];
  char layerName[32];
  int16_t fill;       // the fill of the element's cut (a composite's first skin's for a composite)
  uint8_t penByte;    // the element's cut pen (walls, slabs, roofs)
  int16_t flags;
  int16_t fillPen;    // the pen of the element's fill
};
// The facts of element index of the kind, with its layer's name (the layer index given); openings
// give their wall's. A roof plane whose plane cannot be laid out (see CutRoofSkins) gives its one
// fill and no composite flag. False for a kind without them, an index outside the table or a dead
// element.
bool GetElemCutInfo(int16_t layerIndex, int16_t kind, int32_t elemInd, int32_t wallInd, ElemCutInfo* out);

// The skins of a composite cut across.
struct SkinCut {
  int16_t count;
  double positions[kMaxSkins];  // wall: distance of each skin's far edge along the cut from its start
                                // point; slab: height of each skin's lower face; roof: depth of each
                                // skin's lower face below the top plane
  int16_t fills[kMaxSkins];
  int16_t fillPens[kMaxSkins];
  int16_t contourPens[kMaxSkins];
  int16_t linePens[kMaxSkins];        // the pen of the skin's separator lines
  int16_t outlines[kMaxSkins];        // separator lines drawn: 1 at the skin's start, 2 at its end
  int16_t borderPens[kMaxSkins + 1];  // before each skin, then after the last
  int16_t flags;
  Coord faces[2];  // wall: where the cut crosses the first face (the start point) and the second
};

// For up to 8 skins: the border before skin i takes the pen of skin i or of skin i - 1, whichever pen
// is wider (the first border skin 0's pen); entry count is the last skin's pen. pens has room for
// count + 1 entries.
void SkinBorderPens(const CompVariation& skins, int16_t* pens);

// A composite wall (kind 1) cut by the line a x + b y = offset: the points where the line crosses
// the wall's two faces (lines of a straight wall, arcs of a curved one), ordered from the face of the
// composite's first skin (its last when the wall's skins are flipped), and per skin its fill, pens
// and the distance of its far edge from the start point along the cut. False (count 0) for another
// kind, a wall without a readable composite or thinner than 0.0001, or a line that misses either face.
bool CutWallSkins(int16_t kind, int32_t wallInd, double a, double b, double offset, SkinCut* out,
                  bool asDrawn = false);
// A composite slab (kind 6): from its top (story level plus its top offset) down, each skin's fill,
// pens and the height of its lower face. False (count 0) for another kind or a slab without a
// readable composite.
bool CutSlabSkins(int16_t kind, int32_t slabInd, SkinCut* out, bool asDrawn = false);
// A composite roof plane (kind 9): from its top plane in, square to it, each skin's fill, pens and
// the depth of its lower face below the top plane; the skins keep the composite's thicknesses, the
// last one reaching to the roof's thickness square to its plane (the record's is measured upright),
// as a wall's last skin reaches to the wall's thickness. plane: the top plane as the record gives
// it (n . p = plane[3], n the unit normal pointing up). False (count 0, plane untouched) for another
// kind, a roof without a readable composite, or one whose plane cannot be laid out (a pivot line
// without length, an upright plane, no thickness).
bool CutRoofSkins(int16_t kind, int32_t roofInd, double plane[4], SkinCut* out, bool asDrawn = false);
