// The shaded polygons of the 3D window: the painter that fills the current hidden-line polygon list
// (painter's order, the farthest first) into the window's offscreen image, each polygon in a shade of
// its material's colour by the angle of its normal to the light, and draws the polygons' edges with
// their pens; with the shades shared by the polygon output and the polygon capture that turns a
// polygon of the model plane into a polygon of the drawing procedures.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// The packed normal's unit components (each field f of 0..15 is f / 15, of 16..31 -(f - 16) / 15).
void UnpackNormalCode(uint16_t code, double* x, double* y, double* z);
// The shade 0..levels of a packed normal against the view's light: levels (n . L), a negative value
// turned positive (times 0.4 with the back-face bit 15), rounded and limited to 0..levels.
int16_t ShadeOfNormal(int16_t levels, uint16_t code);
// The same from the polygon's own normal vector (the back-face rule from the body's status bit 0).
int16_t ShadeOfPgon(int32_t body, int32_t pgon, int16_t levels);
// A shadowed polygon's packed normal: each component's magnitude divided by 3, signs and bit 15 kept.
uint16_t DimNormal(uint16_t code);
// The pen of the outline edge that starts at a vertex (flags, pen): 0 for a seam or a hidden edge;
// with the shadow flag pen 1 in shadow mode 0, else the vertex's pen for the polygon itself, 0 for a
// shadow piece.
int16_t PgonEdgePen(int16_t vertFlags, int16_t vertPen, bool own, bool shadowed);
// The colour of shade step shade (0..14, clamped) of a model material: its colour's shade ramp;
// black for a material outside the list.
void MatShadeColor3D(int16_t material, int16_t shade, tb::RGBColor* colour);
// Pattern and colour of a shade of a material (the standard pattern index in *index).
void ShadeFill(int16_t shade, int16_t material, tb::Pattern* pattern, int16_t* index, tb::RGBColor* colour);
// ShadeFill of ShadeOfNormal (the view's shade steps) and of ShadeOfPgon, the colour made the port's.
void SetShadeOfNormal(uint16_t code, int16_t material, tb::Pattern* pattern, int16_t* index);
void SetShadeOfPgon(int32_t body, int32_t pgon, int16_t material, tb::Pattern* pattern, int16_t* index);

// Paints every polygon of the current hidden-line polygon list into the window's image: filled
// (fill) in its shade, or in the colour fixed (nil: the shades) so that it only hides what lies
// behind it, and its edges drawn (lines). 0, or -1111 when the image or the capture cannot be had.
int16_t FillHPgonsWindow(bool lines, bool fill, const tb::RGBColor* fixed);
