// The line (1224), arc (1225) and spline (1300) settings dialogs: pen, line type, layer and the end
// markers kept in the element's arrow record. The dialogs edit the first end; on OK the second end
// becomes an exact copy of it. Also the tables of the end-marker codes (20 .. 41) and their pop-up
// entries, shared with the label dialog.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"

// An end-marker code to its pop-up entry (codes without an entry show entry 1), and back (entries
// outside 1 .. 14 give 32).
int16_t MarkCodeToEntry(int32_t code);
int16_t MarkEntryToCode(int32_t entry);

// Marker sizes in millimetres shown in typographic points with imperial units (kind 5 and more).
double MarkerSizeShown(double mm);
double MarkerSizeTyped(double shown);

// Every value is written on OK; mask 0x2 pen, 0x4 line type, 0x8 layer, 0x10 placement, 0x20/0x100
// end pen, 0x40/0x200 marker, 0x80/0x400 marker size (16 bits); the spline's 0x800 option and
// 0x1000 kind. In symbol and library windows the markers cannot be changed.
bool LineSettingsDlg(int16_t* pen, int16_t* lineType, int16_t* layer, Arrow* arrow, bool* redraw, bool isArc,
                     int32_t count, int32_t editable, int16_t* mask);
bool SplineSettingsDlg(int16_t* pen, int16_t* lineType, int16_t* layer, Arrow* arrow, uint8_t* optionFlag,
                       uint8_t* splineKind, bool* redraw, int32_t count, int32_t editable, int16_t* mask);

// The line, arc and spline tools' defaults in their dialogs.
void LineToolSettings(bool isArc);
void SplineToolSettings();
