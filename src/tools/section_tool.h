// The section tool (tool 25): a CutPlane, the section marker from which section windows are made. In
// the floor plan the user clicks a stepped section line of at most ten points, whose first segment
// fixes the direction: the further points alternate between steps across it (either side) and runs
// along it (always forward), and the line always ends with a run. A last click gives the depth on one
// side. The marker takes the section settings; their marker ID is counted up afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "settings/default_settings.h"

// The section tool's settings are the section settings record (settings/default_settings.h).
using SectionSettings = CutPlaneSettings;
SectionSettings& SectionToolSets();
void ResetSectionToolSets();

// Puts the settings into the marker's fields; with copyTexts its name and marker ID too (each field
// cleared and at most its size - 1 characters copied).
void SetCutPlaneFromSettings(CutPlane* rec, const SectionSettings& set, bool copyTexts);

// The polyline of the shared coordinate buffer drawn again in the erasing pattern; the buffer is
// emptied to one point.
void EraseSectionFeedback();

// The next point of a section line from its last point (index last, from 0): a step across the
// direction u (v is u turned by +90 degrees) after an odd index, a run along it, always forward,
// after an even one.
Coord SectionNextPoint(Coord lastPt, int32_t lastIndex, Coord entered, Coord u);

// The section tool's routine: click is the line's first point.
void InputCutPlane(Coord click);

// Hands the section tool's routine to the tool dispatcher.
void InstallSectionTool();
