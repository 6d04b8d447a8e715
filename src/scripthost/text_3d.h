// Text in the current text style for script runs: its width (MeasureText), the ascent of a style
// (GetStyleHeight), and the solid letters of the 3D command TEXT (MakeText3D).
//
// A 3D text is outlined by the font module, which hands every glyph's contours back here: each glyph
// becomes a body of its own, extruded to the text's thickness, or with a bevel of 45 degrees on its top
// edge. The outline's unit is the style size's, and 0.001 of it is one model unit. The outliner is set
// at start-up: the plotter text's outline module (output/plot_text.h), which sizes the letters by their
// cap height. Without one, a 3D text fails.
//
// Escapes of the texts are resolved first (\n a carriage return, \t a tab, \\ a backslash, a
// backslash before anything else dropped) in a copy of at most 255 characters: the slots take the
// engine's text as constant, so the engine's own copy keeps its escapes.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "platform/toolbox/types.h"
#include "script/body_build_state.h"

// The font module's outliner: measures the text (calling SetText3DAnchor with its width and size),
// then calls MakeGlyph3D once per glyph; 0, or -1111 when it fails. resolution is size / arcParts^2:
// the finer the arcs, the smaller the steps of its curves.
using OutlineText3DProc = int16_t (*)(const char* text, int16_t fontId, uint8_t face, double size, double resolution);
// nil: none (a 3D text then fails).
void SetTextOutliner(OutlineText3DProc outliner);

// A text style: the current one (useCurrent not 0; its result, -1111 without a current style) or the
// default one (the default font, face 0, anchor 1, slant pi/2, size 5; result 0).
int16_t GetTextStyleOrDefault(int16_t useCurrent, int16_t* fontId, uint8_t* face, uint8_t* anchor, int16_t* word,
                              double* slant, double* size);

// The number of arc parts of bevelled letters from the segment count of a unit circle: 1 below 6
// segments, 31 above 72, linear between.
int32_t TextArcParts(int16_t segments);

int16_t BuildText3D(int16_t cmdMode, int16_t pen, int16_t material, int16_t fontId, uint8_t face, uint8_t anchor,
                    const char* text, double size, double thickness, double bevel, int16_t segments, const Transf* tr,
                    BodyBuildState* st);
// The anchor offset of the text being built, in the outline's unit (by the anchor: left, centre or
// right; bottom, middle or top).
void SetText3DAnchor(double width, double height);
// One glyph (or one outline of it with its holes): k contours of points numbered from 1 in a handle of
// Coord (entry 0 unused), in the handle of k + 1 int32 contour ends entry c the number of contour c's
// last point (repeating its first) and entry 0 zero. Counts and ends are checked against the handles'
// sizes; a glyph that does not fit them is left out with the failure noted.
void MakeGlyph3D(int32_t k, tb::Handle points, tb::Handle ends);
// The anchor offset of the text being built (for tests of an outliner).
void GetText3DAnchor(double* offsetX, double* offsetY);

// Host slots.
int16_t HostMakeText3D(int16_t mode, int16_t pen, int16_t material, int16_t style, const char* text, double n1,
                       double n2, int16_t segments, const Transf* tr, BodyBuildState* st);
double HostMeasureText(int16_t style, const char* text);
double HostGetStyleHeight(const char* fontName, double face, double slant, double size);
