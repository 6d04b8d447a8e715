// The full-turn panorama: a cylindrical picture of everything around the camera, rendered by the
// photo-renderer's shading in four quarter turns.
//
// The picture is made lying on its side: a row of the sample grid is one direction of the turn (a
// plane through the camera's vertical axis) and its columns run along the height of the cylinder,
// top first. Row 0 looks straight back, the rows turn to the left (anticlockwise seen from above)
// and row L / 2 looks along the view direction; the output (pano_output.h) turns the strip upright.
// Each quarter's camera is turned by a right angle from the previous one; it renders the middle
// quarter of a grid that spans the whole turn and writes those rows at their own place in the
// output, so that the quarters join without seam rows.
//
// Every row is made from scratch: each polygon's edges are crossed with the row's plane exactly,
// the crossings in front of the camera paired into spans along the height, and the nearest surface
// of every sample shaded like the plain picture's (flat colour, sun, lamps, shadow volumes).
#pragma once

#include <cstdint>

// The output row offset of the quarter being rendered, in samples (0 outside a panorama run).
int16_t PanoRowOffset();

// The rows of quarter q (0..3) of a turn of length rows: the grid rows firstRow..lastRow (1-based,
// the middle quarter of the grid) and the output row offset in samples that puts grid row firstRow
// on the quarter's first output row.
struct PanoQuarter {
  int32_t firstRow, lastRow, rowOffset;
};
PanoQuarter PanoQuarterRows(int32_t length, int32_t q, int32_t oversample);

// The largest distance from the camera of the 3D view to a corner of the model box, or the box's
// diagonal when that is longer (0 without a model box).
void MaxModelDistance(double* distance);

// The grid of one quarter: width samples along the height (x oversample), height rows along the
// turn (x oversample), rows firstRow..lastRow (1-based pixel rows) rendered; the cylindrical
// mapping on.
void SetPanoramaGrid(int32_t width, int32_t height, int32_t firstRow, int32_t lastRow, int32_t colourCacheRun,
                     int32_t oversample);
// The scene of the current quarter: its polygons in the quarter camera's axes, their rows, the
// peaks. A negative status skips the step and gives -1111.
int16_t PreparePanoScene(int16_t status);
// The counting pass of a quarter: each polygon's row range, starts and ends per row (scanCount + 1
// counts each), the first and last rows with edges. -1111 when interrupted.
int16_t CountPanoEdges(int32_t* starts, int32_t* ends, int32_t* polyStarts, int32_t* polyEnds, int32_t rows);
// Rows 0..scanCount - 1 of the grid, those with edges inside the row window rendered, every row
// handed to the picture output at its place (row + PanoRowOffset()). 0, -1111, -2222 on a user break.
int16_t RenderPanoScanlines(int32_t* lastRowDone, int16_t outputTag, int16_t status);
// One grid row: the crossings of every active polygon with the row's plane, paired into spans,
// the nearest surface of each sample shaded. 0 or -1111.
int16_t RenderPanoRow(int32_t row, double rowAsDouble);
// The active polygons' crossings of the current row sorted along their line and paired: each
// pair is one span of the polygon, its first crossing the span's left edge and its second the
// right edge; crossings behind the camera are cut off at the near distance.
void ReassignPolyEdges();

// The run: gridWidth (out) the panorama's height h in pixels, gridHeight (in) the wanted height H and
// (out) the turn's length L; unit the multiple a quarter of L is made of; frame and lastFrame only go
// to the report. 0, -1111 (a refusal: no camera view, a turn shorter than 80 pixels, memory,
// shadows), -2222 on a user break. The picture stays with the output (TakeRenderPicture) for the
// caller; the render settings' auxFlag is 1 until the caller puts it back (EndPanoramaRender).
int16_t RenderPanorama(int16_t* gridWidth, int16_t* gridHeight, int16_t unused, int16_t unit, int16_t frame,
                       int16_t lastFrame);
// The auxFlag the last RenderPanorama found (the caller puts it back after the output).
uint8_t PanoSavedAuxFlag();
// What the caller's end step puts back, for a panorama another engine renders (a picture add-on).
void SetPanoSavedAuxFlag(uint8_t flag);
