// The element and composite-skin facts the model uses for cut surfaces, and the small services around
// them that add-ons receive: the layers by index, an element's id text, the model option bits.
//
// Element kinds (the owner kinds of the model's bodies): 1 wall, 3 door, 4 window, 5 object, 6 slab,
// 8 stacked-level roof, 9 pivot-line roof, 10 lamp, 12 column. An index outside its table or a dead
// element gives nothing.
#pragma once

#include <cstdint>

#include "attributes/attr_layouts.h"

// ---- Layers ----

// The highest layer index; 1 when it cannot be had.
int16_t GetLayerCount();
// The layer's name (32 bytes): 0 with an empty name for a deleted layer, else GetAttrName's result.
int16_t GetLayerNameOrEmpty(int16_t index, char* name);

// ---- Model option bits ----

// Bits 0-1 of the model option word the 3D build reads (bit 0: a wall's 3D edges take its first
// material; bit 1: wall bodies are marked).
int16_t GetModelOptionBits();

// ---- Id texts ----

// Item category of string list 10101 as the format of an element's id text: categories 2, 3, 4 and 7
// format a and b, 11 takes the item as it stands, the others a and the element index. The text is
// cut to 31 characters (text has room for 32 bytes). The format's conversions are checked: only %d,
// %ld and %% are taken (any other makes the text the format's plain words).
void FormatElemIdText(int32_t elemInd, int16_t category, int32_t a, int32_t b, char* text);

// ---- Cut facts ----

// Flag bit of GetElemCutInfo and the skin cuts: the fill is a composite's.
constexpr int16_t kCutComposite = 0x1;

struct ElemCutInfo {
  char idText[32];
  char layerName[32];
  int16_t fill;       // the fill of the element's cut (a composite's first skin's for a composite)
  uint8_t penByte;    // the element's cut pen (walls, slabs, roofs)
  int16_t flags;
};
// The facts of element index of the kind, with its layer's name (the layer index given); openings
// give their wall's. False for a kind without them, an index outside the table or a dead element.
bool GetElemCutInfo(int16_t layerIndex, int16_t kind, int32_t elemInd, int32_t wallInd, ElemCutInfo* out);

// The skins of a composite cut across.
struct SkinCut {
  int16_t count;
  double positions[kMaxSkins];  // wall: distance of each skin's far edge along the cut from its start
                                // point; slab: height of each skin's lower face
  int16_t fills[kMaxSkins];
  int16_t fillPens[kMaxSkins];
  int16_t contourPens[kMaxSkins];
  int16_t borderPens[kMaxSkins + 1];  // before each skin, then after the last
  int16_t flags;
};

// For up to 8 skins: the border before skin i takes the pen of skin i or of skin i - 1, whichever pen
// is wider (the first border skin 0's pen); entry count is the last skin's pen. pens has room for
// count + 1 entries.
void SkinBorderPens(const CompVariation& skins, int16_t* pens);

// A composite wall (kind 1) cut by the line a x + b y = offset: the points where the line crosses
// the wall's two faces (lines of a straight wall, arcs of a curved one), ordered from the face of the
// composite's first skin (its last when the wall's skins are flipped), and per skin its fill, pens
// and the distance of its far edge from the start point along the cut. False (count 0) for another
// kind, a wall without a composite or thinner than 0.0001, or a line that misses either face.
bool CutWallSkins(int16_t kind, int32_t wallInd, double a, double b, double offset, SkinCut* out);
// A composite slab (kind 6): from its top (story level plus its top offset) down, each skin's fill,
// pens and the height of its lower face. False (count 0) for another kind or a slab without a
// composite.
bool CutSlabSkins(int16_t kind, int32_t slabInd, SkinCut* out);
