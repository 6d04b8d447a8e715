// Turning the 2D symbols of selected library parts into plan elements: objects and lamps are replaced
// by the hotspots, lines, arcs, circles, texts and fills of their symbols; doors and windows stay as
// empty openings in their walls (no library part, no parameters) and their symbols' elements are
// placed where the symbols were drawn. One undo step.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "platform/toolbox/types.h"

constexpr int16_t kExplodeLibPartsCmdId = 1046;

// The symbol of a placed library-part element, as it is drawn: the symbol data (the caller disposes
// it), the placement transform, and the pen and layer of the element (a positive pen draws every
// record in it, a negative one lets each record keep its own).
struct LibPartSymbolData {
  tb::Handle symbol = nullptr;
  Transf transf{};
  int16_t pen = 0;
  int16_t layer = 0;
  int16_t story = 0;
};

// The symbol of element ind of the library-element kind (1 door, 2 window, 3 object, 4 lamp); false
// when the element has no library part, its part does not load or it has no symbol.
bool GetLibPartSymbolData(int32_t ind, int16_t kind, struct LibPartSymbolData* out);

// Makes plan elements of the symbol's records placed by its transform: hotspots, lines, arcs, circles
// (whole curves), texts (Words with their characters) and fills (Hatches with their polygons), drawn
// and logged in the open undo step, each with the group ids given (0 for none). Font records make
// nothing; splines and pictures are passed over, and so are records that do not read back (an empty
// text, a fill without a contour). The number of elements made; memory failure sets the memory-full
// flag and stops. Without withHotspots the hotspots (the symbol's reference points) make nothing.
int32_t PlaceSym2DElements(const struct LibPartSymbolData& data, int32_t group, int32_t topGroup,
                           bool withHotspots = true);

// The command: converts the selected objects, lamps, doors and windows that have a library part, are
// editable and belong to no group. With the group option on, the elements of each symbol form a new
// group.
void ExplodeSelLibParts();
