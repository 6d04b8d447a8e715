// What the dimension, text and label tools ask of the dimension layer above them: the texts and
// geometry of the dimensions and labels they make, and the label text dialog. The table's defaults
// leave a record as the tool made it (and the dialog answers Cancel); the program fills the table
// at start-up.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

struct DimToolHooks {
  // Level and elevation dimensions: the value texts and the marker geometry of stored records.
  void (*updLevDimText)(int32_t levDim);
  void (*updElDimText)(int32_t elDim);
  void (*updElDimGeom)(int32_t elDim);
  // Angle dimensions: the geometry from a point (false when the legs give no angle), the value
  // text, the arc and the text placed.
  bool (*calcAngDimFromPt)(AngDim* dim, const Coord* pt);
  void (*formatAngValue)(Note* note, double angle);
  void (*placeAngDimArc)(AngDim* dim, const Note* note);
  void (*placeAngDimText)(const AngDim* dim, Note* note);
  // Radial dimensions: the value text (prefix null: the standard's) and the leader and note placed.
  void (*setRadDimText)(int32_t radDim, const char* prefix);
  void (*updRadDim)(int32_t radDim);
  // A label's geometry from its angle.
  void (*updLabelGeom)(Label* label);
  // The label text dialog at a pixel: the text typed into buf (room bytes with the terminator); true
  // on OK.
  bool (*labelTextDlg)(char* buf, int32_t room, tb::Point where);
  // The settings of dimensions: an angle dimension's geometry after its legs or senses changed
  // (false: the legs give no angle), a level dimension's texts placed again.
  bool (*updAngDimGeom)(const AngDim* old, AngDim* dim, bool keepRadius);
  void (*placeLevDimNotes)(int32_t levDim);
};
DimToolHooks& DimToolRoutines();
void ResetDimToolHooks();  // the defaults
