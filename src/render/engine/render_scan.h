// The photo-renderer's scanline pass over the sample grid: row by row the polygons whose rows
// include the row are active; each active polygon's edges are crossed with the row's sample line,
// the crossings paired left to right give the polygon's spans, and along a span the polygon's depth
// is interpolated between its two crossings. The nearest polygon of every sample is shaded and the
// sample handed to the picture output; samples that no polygon covers keep the background. With
// transparency on, see-through surfaces in front of the nearest opaque one are shaded as layers
// front to back, each passing on what its transparency lets through, the background last.
#pragma once

#include <cstdint>
#include <vector>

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
// or a constant-colour material), attenuation being the haze's (applied when hazed). Camera lights
// shine from the eye.
void AddLampLight(const ScanPgon& pgon, const double p[3], const double normal[3], const double toEye[3],
                  float colour[3], double attenuation);
// The terms of the view at a model point with its normal and the unit direction to the eye: the haze
// distance (from the eye, in the depth scale, less the offset, at least 0), the head term
// (N . toEye) x Kd x 0.25 (0 when facing away) and the transparency: with transparency on and a
// transparent material Kt x |N . toEye| ^ Tratt (Kt alone for Tratt 0), else 0.
void ViewTerms(const ShadeRec& rec, const double point[3], const double normal[3], const double toEye[3],
               double* hazeDist, double* head, double* transp);
// One layer of a sample of the full shading: the polygon's colour there (the ambient term with the
// emission over the haze distance, the lamps and thick haze's colour; the sun's light unless
// sunShadowed) and its transparency. With a colour cache run above 1 the colours and transparency
// shaded at one sample serve the polygon's next run - 1 samples. With textures on the texel of the
// polygon's own texture or its material's sets the colours (a material's texels filtered over the
// sample's footprint, the step of depth to the next column giving its neighbour); *cover is its
// cover (0..254). False when the layer contributes nothing (a texel covering it wholly).
bool ShadeLayer(ScanPgon* pgon, int32_t index, double column, double row, double depth, double step,
                bool sunShadowed, float out[3], double* transp, int32_t* cover);
// One surface covering a sample: its scan polygon, its depth there and its depth step per column,
// plain (neither smooth nor a shadow face), covering, opaque (not see-through).
struct RenderLayer {
  int32_t slot = -1;
  double depth = 0, step = 0;
  bool plain = true, covering = true, opaque = true;
};
// Orders a sample's layers front first (greater depth, then greater step; level layers keep their
// order, and with more than three a later plain covering one takes the front) and answers how many
// to shade: 1 when the front one is plain, covering and opaque; else those not behind the nearest
// such layer (it included), or all of them when there is none.
int32_t SortLayers(std::vector<RenderLayer>* layers);
// The layer list of column c of the row the pass renders (called by the row's column walk): the
// see-through surfaces in front of the nearest opaque one (seeThrough: the row has any), then that
// one, unsorted; its length (0: nothing covers the sample).
int32_t StepLayers(int32_t c, bool seeThrough, std::vector<RenderLayer>* layers);
// The whole pass: rows firstEdgeRow (or firstScan when later, in a direct scan) to the smaller of
// lastScan and lastEdgeRow rendered, every row up to there handed to the picture output. 0, -1111,
// or -2222 when the user interrupted (the pass stops after the current row). *lastRowDone is the last
// sample row handed on. In a light-view pass (the output's shadowViewPass) nothing is handed on:
// each sample's surfaces, nearest first, go to MarkLitBodies (sunPass for the sun's).
int16_t RenderScanlines(bool sunPass, int32_t* lastRowDone, int16_t status);
// One row: the samples of the columns firstColumn..endColumn - 1 that a polygon covers, shaded.
int16_t RenderRow(int32_t row);
