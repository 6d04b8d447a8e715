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

// The section settings record (96 bytes); the comments name the CutPlane byte each field feeds.
struct SectionSettings {
  uint8_t pen;          // the state byte
  uint8_t rsv1;
  int16_t lineType;     // 52
  int16_t layer;
  int16_t word68;       // 68
  int16_t word70;       // 70
  int16_t markerPen;    // 48
  int16_t font;         // 56
  int16_t rsv14;
  double value280;      // 280
  double markerSize;    // 72
  uint8_t byte66;       // 66
  uint8_t rsv33;
  uint8_t byte63;       // 63
  uint8_t byte64;       // 64
  uint8_t byte61;       // 61
  uint8_t byte65;       // 65
  uint8_t rsv38[2];
  double elev;          // 296
  double value304;      // 304
  char name[32];        // 248
  char markerId[8];     // 288
};
static_assert(sizeof(SectionSettings) == 96);
static_assert(offsetof(SectionSettings, lineType) == 2 && offsetof(SectionSettings, layer) == 4 &&
              offsetof(SectionSettings, markerPen) == 10 && offsetof(SectionSettings, font) == 12 &&
              offsetof(SectionSettings, value280) == 16 && offsetof(SectionSettings, markerSize) == 24 &&
              offsetof(SectionSettings, byte66) == 32 && offsetof(SectionSettings, byte63) == 34 &&
              offsetof(SectionSettings, byte65) == 37 && offsetof(SectionSettings, elev) == 40 &&
              offsetof(SectionSettings, value304) == 48 && offsetof(SectionSettings, name) == 56 &&
              offsetof(SectionSettings, markerId) == 88);
SectionSettings& SectionToolSets();
void ResetSectionToolSets();

// Puts the settings into the marker's fields; with copyTexts its name and marker ID too (each field
// cleared and at most its size - 1 characters copied).
void CopyCutPlaneSettings(CutPlane* rec, const SectionSettings& set, bool copyTexts);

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
