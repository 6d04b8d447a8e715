// The skins of a wall across its thickness: one skin for a wall filled with one fill, the skins of
// its composite otherwise, in order from the face where the running positions start, each with its
// pens, the separator lines it draws and the running depth of its far edge.
//
// The composite is read from the attribute store (its first variation); a composite that is missing,
// deleted or whose record is too short for what it claims gives the single skin with fill 255.
#pragma once

#include <cstdint>

#include "attributes/attr_layouts.h"
#include "database/record_layouts.h"

constexpr int16_t kMaxWallSkins = 11;
constexpr int16_t kUnreadableSkinFill = 255;  // a run of thin skins, or an unreadable composite

// lineFlags bits.
constexpr int16_t kSkinLineAtStart = 1;   // a separator line at the skin's start edge
constexpr int16_t kSkinLineAtEnd = 2;     // at its end edge
constexpr int16_t kSkinContinues = 4;     // the skin continues into a wall that meets this one

// skinFlags bit of a core skin.
constexpr int16_t kSkinCoreFlag = 2;

struct WallSkin {
  int16_t fillInd;
  int16_t fillPen;
  int16_t linePen;
  int16_t contourPen;
  int16_t skinFlags;
  int16_t lineFlags;
  int16_t skinNo;     // 1-based position in the composite; stays with the position when reversed
  double thickness;
  double endPos;      // depth of the far edge from the start face; the last skin's is the thickness
};

struct SkinList {
  int16_t ownPens;  // 1: the composite's own pens; separator lines chosen by pen width
  int16_t count;
  WallSkin skins[kMaxWallSkins];
};

// Builds the skin list of a wall (a record copy). With wallInd positive and a composite whose total
// thickness differs from the wall's, the stored wall, the work copy of the wall outline and its four
// face corners take the composite's thickness. reverseFlag: see ReverseSkins' use by reference side.
// Returns the skin count.
int16_t BuildWallSkins(int32_t wallInd, Wall* wall, SkinList* out, bool reverseFlag);
// The skins of a wall (a record copy, left as it is) as the 3D model has them, whatever the drawing:
// no thin skins merged, counted from the first face (BuildWallSkins' reverseFlag true). Returns the
// skin count.
int16_t BuildModelWallSkins(Wall* wall, SkinList* out);
// The skins of the composite's first variation (record and its length in bytes, checked), thin skins
// merged at the current scale, line flags set.
void SkinsFromComposite(const Wall* wall, const char* composite, int32_t length, SkinList* out);
// The first variation of composite index comp (positive), holding at least one skin; false when the
// composite is missing or its record cannot hold what it claims.
bool ReadCompositeVariation(int16_t comp, CompVariation* out);
// Turns the order of the skins (skin numbers stay by position; line flags 1 and 2 exchanged).
void ReverseSkins(SkinList* list);
// Running end positions; the last skin ends at total.
void SetSkinEndPos(SkinList* list, double total);
