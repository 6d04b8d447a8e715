// The record of the element edit that just ran, as the tools that edit polygons write it and the
// dimension, label and room updates read it: the last changed item with its vertex shift (the count
// of vertices inserted, positive, or removed, negative, at its part), and the polygon edit's kind,
// element, first vertex, count change and vertex renumbering table.
#pragma once

#include <cstdint>
#include <vector>

#include "database/sel_item.h"

struct LastChangedItemRec {
  SelItem item;
  int16_t vertexShift;
};
LastChangedItemRec& LastChangedItem();
// The names the element tools use for the two fields.
inline SelItem& EditedItem() { return LastChangedItem().item; }
inline int16_t& VertexShift() { return LastChangedItem().vertexShift; }

// The renumbering table (per old vertex 1..n): the element the vertex lives in afterwards (0 the
// edited element until the completion names it, -1 a piece that becomes a new element) and its new
// vertex number (0 when the vertex is gone).
struct PolyRenumber {
  int32_t elemInd;
  int32_t vertex;
};
struct PolyEditRec {
  uint8_t kind = 0;
  int32_t elemInd = 0;
  int16_t firstVertex = 0;
  int16_t countChange = 0;
  bool hasTable = false;
  std::vector<PolyRenumber> table;  // entry 0 is vertex 1
};
PolyEditRec& CurPolyEdit();
void ClearPolyEdit();
// The renumbering table under the name the polygon edits use.
inline std::vector<PolyRenumber>& EditVertexMap() { return CurPolyEdit().table; }
