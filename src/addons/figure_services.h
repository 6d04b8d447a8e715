// The polygon services of the add-on service table (slots 25-34): the program's polygon engine
// (geom/poly_ops.h) over figures an add-on describes and hands through its own accessor, and the
// split of a polygon with holes into triangles (slot 38).
//
// An add-on's figure is untrusted: the host copies it before the engine sees it (at most
// MX_FIGURE_MAX_VERTS vertices, each accessor answer checked for null and finite coordinates, the
// index range checked), so the engine only ever reads the host's copy. Results go back through the
// add-on's output functions as the published header's records. The services run one at a time: a
// call made from inside an output function is refused. The engine's tolerances that an add-on sets
// are the program's own; the service call saves them before the add-on runs and puts them back after
// it (SaveFigureTolerances, RestoreFigureTolerances).
#pragma once

#include <cstdint>

#include "murvidax_addon.h"

int16_t ApiSetIsectTolerances(double eps, double minLen, double fineEps, double shortInv);
int16_t ApiInitIsect();
int16_t ApiFreeIsect();
int16_t ApiIsectFigures1(const ApiFigure* a, ApiVertexAtProc atA, ApiVertexOutProc vertexOut,
                         ApiFigureOutProc figureOut);
int16_t ApiIsectFigures2(const ApiFigure* a, ApiVertexAtProc atA, const ApiFigure* b, ApiVertexAtProc atB,
                         int16_t* relation);
int16_t ApiIsectFigures4(const ApiFigure* a, ApiVertexAtProc atA, const ApiFigure* b, ApiVertexAtProc atB,
                         ApiVertexOutProc vertexOut, ApiFigureOutProc figureOut, int16_t* relation);
int16_t ApiIsectFigures8(const ApiFigure* a, ApiVertexAtProc atA, const ApiFigure* b, ApiVertexAtProc atB,
                         ApiVertexOutProc vertexOut, ApiFigureOutProc figureOut, int16_t* relation);
int16_t ApiIsectFigures16(const ApiFigure* a, ApiVertexAtProc atA, const ApiFigure* b, ApiVertexAtProc atB,
                          ApiVertexOutProc vertexOut, ApiFigureOutProc figureOut, int16_t* relation);
int16_t ApiPointInFigure(const ApiFigure* f, ApiVertexAtProc at, const ApiCoord* point, int16_t outerOnly,
                         int16_t* position);
int16_t ApiFigureMeasure(const ApiFigure* f, ApiVertexAtProc at, double* area);
int16_t ApiDecompPolygon(int32_t contours, const int32_t* ends, int32_t points, const ApiCoord* coords,
                         ApiTriangles* result);

// The engine's four tolerances around a service add-on's run.
void SaveFigureTolerances();
void RestoreFigureTolerances();
