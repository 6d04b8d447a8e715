// Parameter lists of the construction elements' properties parts and of new objects.
//
// Rooms, walls, columns, slabs, roofs and fills are listed through properties parts whose parameters
// are the element's measured quantities under fixed names (ROOM_*, WALL_*, COLU_*, SLAB_*, ROOF_*,
// FILL_*). Their names, types and defaults come from one table per kind (FixedParTable), which the
// room stamp's default parameters and the part editor share. A list is PARD data (library/par_lists.h)
// with A and B (1.0 each) and the fixed records in the table's order, option byte 0, no descriptions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

struct FixedParDef {
  const char* name;
  int16_t type;
  double value;
};

// The fixed parameters of a properties kind (6 room, 8 wall, 9 column, 10 slab, 11 roof, 12 fill):
// the table and its length into *count; nil (count 0) for other kinds.
const FixedParDef* FixedParTable(int16_t kind, size_t* count);
// The byte limit of a kind's list (the handle's size while it is built); 0 for other kinds.
int32_t FixedParListLimit(int16_t kind);

// Builds the properties list of a kind into the handle *var holds (a new one when nil), trimmed to its
// size. 0; -1 with *var nil for a kind without a table or a nil var; -1111 with *var nil when memory
// is short.
int16_t NewPropParList(int16_t kind, tb::Handle* var);
int16_t NewRoomParList(tb::Handle* var);
int16_t NewWallParList(tb::Handle* var);
int16_t NewColuParList(tb::Handle* var);
int16_t NewSlabParList(tb::Handle* var);
int16_t NewRoofParList(tb::Handle* var);
int16_t NewFillParList(tb::Handle* var);

// The list of a new object (kind 3) made of a drawing: A and B, the records of records (parameter
// records without A and B, may be nil) behind them with their descriptions (NUL-terminated texts in
// the records' order, may be nil), A and B set to the width and depth of the symbol data's box. 0;
// -108 for a nil var, -1111 for another kind or when memory is short, -1 for records that are no
// record area.
int16_t NewObjectParList(int16_t kind, tb::Handle records, tb::Handle descriptions, tb::Handle sym2D,
                         tb::Handle* var);
