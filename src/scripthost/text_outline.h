// The outliner of 3D texts over the TrueType glyph outlines of the font code (base/glyph_outlines.h):
// it measures the text, hands its width and size to SetText3DAnchor, and hands every glyph's contours
// to MakeGlyph3D (scripthost/text_3d.h), in a unit where the style size is the em height, each glyph
// moved right by the advance widths of the characters before it.
//
// Quadratic arcs are cut into chords whose middle lies within the resolution of the true curve (at
// most kMaxArcSteps chords an arc). Contours end by repeating their first point.
#pragma once

#include <cstdint>

constexpr int32_t kMaxArcSteps = 64;

// 0, or -1111 when the font has no TrueType face, a glyph's outline cannot be read or memory is short.
int16_t OutlineText3D(const char* text, int16_t fontId, uint8_t face, double size, double resolution);
