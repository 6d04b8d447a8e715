// Element records filled from the tools' settings: the fillers of columns, objects and lamps,
// slabs and both roof kinds, which the tools call for new elements (with their ID text) and the
// settings dialog for selected elements (without it, so that they keep their own IDs); the roof
// plane made from a polygon, which the dome and profile roofs and the roof generation use; and the
// layer checks of the roof tools.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "settings/default_settings.h"

// Each copies the settings' values into the record; the ID text (and for old roofs the level count)
// only with withId.
void ColuFromSettings(Colu* rec, const ColuSettings& set, bool withId);
// Objects and lamps: the elevation is the settings' elevation above the current story, kept in the
// record relative to the record's own story.
void LibElemFromSettings(Symb* rec, const SymbSettings& set, bool withId);
void CeilFromSettings(Ceil* rec, const CeilSettings& set, bool withId);
void NewRoofFromSettings(NewRoof* rec, const NewRoofSettings& set, bool withId);
void OldRoofFromSettings(OldRoof* rec, const OldRoofSettings& set, bool withId);

// A cleared roof record filled from the roof settings with the ID text, live (state 1), with a new
// unique id on the current story.
void InitNewRoofRec(NewRoof* rec);

// A roof plane over n polygon points (not closed) from the roof settings: sides (n entries, or null
// for none) gives the roof side data, one value per edge (the 8 bytes the side entry keeps after its
// kind: the angle of kind 3), each edge's kind taken from sideKinds (n entries) when given, else 3. The pivot line, its height and the slope in degrees (negative: the roof rises to the other
// side); with vertical the settings' thickness is measured vertically. Stored, grouped, labelled,
// drawn and logged (change 11); the settings' ID text is counted up. The roof's index; 0 (nothing
// left behind) for fewer than three points, a slope not below 90 degrees, or no memory.
int32_t NewRoofPlane(int32_t n, const Coord* points, const double* sides, const int16_t* sideKinds,
                     const Coord* pivotBeg, const Coord* pivotEnd, double pivotHeight, double slope,
                     bool vertical);

// For the roof tool (11): its settings' layer passes CheckToolLayer and, when roofs are labelled
// automatically, the label layer too. True for any other tool.
bool CheckRoofToolLayers(int16_t tool);

// Whether the layer is hidden (new elements on it are not drawn).
bool IsToolLayerHidden(int16_t layer);
// Draws a new element with its snap points registered, unless its layer is hidden.
void DrawNewElem(ElemTypeCode type, int32_t ind);
