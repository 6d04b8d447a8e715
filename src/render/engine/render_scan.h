// The photo-renderer's scanline pass over the sample grid: row by row the polygons whose rows
// include the row are active; each active polygon's edges are crossed with the row's sample line,
// the crossings paired left to right give the polygon's spans, and along a span the polygon's depth
// is interpolated between its two crossings. The nearest polygon of every sample is shaded and the
// sample handed to the picture output; samples that no polygon covers keep the background.
#pragma once

#include <cstdint>

#include "render/engine/render_scene.h"
#include "render/engine/shade_recs.h"

// The base colour of a surface: surface x sun colour x h + ambient x ambient colour, with the
// emission colour added when emission is on and the material emits (divided by
// (emission attenuation x d + 1) with haze and a distance d above 0).
void AmbientTerm(const ShadeRec& record, double h, double d, float out[3]);
// The colour of a polygon for flat shading (a cache run of 0): constant colour materials their surface colour, others
// the ambient term with the head term h = (N . view direction) x Kd x 0.25, plus the sun's diffuse
// light when the sun is on and faces the polygon. Computed once per polygon (its cache becomes -1).
void FlatPgonColour(ScanPgon* pgon, float out[3]);
// The unit direction from the sample's model point towards the eye along the sample's ray (the
// point a little nearer in depth, back in model space); fallback when it cannot be found.
void TowardsEye(double column, double row, double depth, const double point[3], const double fallback[3],
                double out[3]);
// The colours of a polygon's sample with the model-space normal and the unit direction to the eye:
// shadowed (the ambient term with the head term h = (N . toEye) x Kd x 0.25) and lit (plus the sun's
// diffuse light and, with the highlights on, its highlight); a constant-colour material its surface
// colour.
void SampleColour(const ScanPgon& pgon, const double normal[3], const double toEye[3], float shadowed[3],
                  float lit[3]);
// The sample of polygon pgon (index into the scan polygons) at grid column, row and depth: its point
// in model space and its model-space normal. For a smooth polygon the normal is interpolated: at
// each crossing of the row with the polygon's edges between the edge's vertex normals by the 3D
// length along the edge, and across the span between its two crossings by the 3D distance from the
// left one, made unit length and reversed for a polygon seen from behind; true then. Otherwise
// (flat, or no span found) the plane's normal, false.
bool SurfaceNormal(const ScanPgon& pgon, int32_t index, double column, double row, double depth, double point[3],
                   double normal[3]);
// Adds to a sample's colour the diffuse light (and with the highlights on the highlight, seen from
// toEye) of every lamp that reaches the model point p with the normal (nothing with the lamps off
// or a constant-colour material).
void AddLampLight(const ScanPgon& pgon, const double p[3], const double normal[3], const double toEye[3],
                  float colour[3]);
// The whole pass: rows firstEdgeRow (or firstScan when later, in a direct scan) to the smaller of
// lastScan and lastEdgeRow rendered, every row up to there handed to the picture output. 0, -1111,
// or -2222 when the user interrupted (the pass stops after the current row). *lastRowDone is the last
// sample row handed on.
int16_t RenderScanlines(bool sunPass, int32_t* lastRowDone, int16_t status);
// One row: the samples of the columns firstColumn..endColumn - 1 that a polygon covers, shaded.
int16_t RenderRow(int32_t row);
