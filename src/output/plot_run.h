// The plot run: opening and closing a plot, the transform from full-size millimetres to plotter
// units, and the drawing operations plan drawing and the vector output send to the plotter. Every
// operation first applies the pending pen, then converts, then issues driver requests; each returns
// the plot's latched error.
//
// Coordinates and lengths are full-size millimetres measured from the lower-left corner of the
// drawing's extent; angles are radians.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/types.h"

constexpr int16_t kPlotFileKind = 33;

// Life of the plotter module: buffers, options and the plotter in use. InitPlotter answers -1 when
// no plotter driver is known.
int16_t InitPlotter();
void ExitPlotter();

// Opens a plot: loads the driver, opens the output (for a file chosen at plot time the Save dialog
// asks when askFile is set; cancelling gives -11) and sends the plot's opening. 0 or the error.
int16_t BeginPlot(const std::string& name, bool askFile);
// Ends the plot: the rest of the output is written; a file output is put in place, or dropped when
// an error is latched or deleteOutput is set (a file of that name from before is then kept).
int16_t EndPlot(bool deleteOutput);
bool PlotIsOpen();

int16_t PlotterLine(double x1, double y1, double x2, double y2);
int16_t PlotterCircle(double cx, double cy, double r);
int16_t PlotterArc(double cx, double cy, double sx, double sy, double sweep);
// points: (x, y) doubles numbered from 1; contourEnds: int32, the last point of each contour j from 1.
int16_t PlotterPolygon(int32_t contourCount, tb::Handle points, tb::Handle contourEnds, int16_t percent);
int16_t PlotterTextAttr(double direction, double slant, double size, double charWidth);
int16_t PlotterLabel(const char* text, double x, double y);

// The name of a port kind: COM1-COM4 (1-4), LPT1-LPT3 (5-7), "Printer" (8), else empty, by the
// formats of the plotter's (or the digitizer's) port texts.
std::string PortName(int16_t port, bool digitizer = false);

// The plot options' scale denominator; the paper sides and margins as the drawing sees them.
double GetPlotScale();
void GetPlotPaperSize(double* w, double* h);
void GetPlotMargins(double m[4]);
void SetPlotOrigin(double x, double y);
// Full-size millimetres to paper millimetres (rotation, origin) and paper millimetres to units.
void PlotTransform(double* x, double* y);
int32_t PlotRound(double v);
// The chord angle in degrees for a radius in millimetres.
double ChordAngle(double r);

// Draws what the pen-travel buffers hold (before every pen change and at the end of the plot).
void FlushPlotBuffers();
// Ends the output: buffers flushed, the pen lifted, the closing sent and the write buffer written.
int16_t FlushPlotOutput(int32_t pen);

// Driver requests that track the pen state (used by the pen layer).
void PlotPenUp();
void PlotSelectPen(int32_t pen);
void PlotPenWidth(int32_t pen, double widthMM);
void PlotPenColour(int32_t pen, const uint16_t rgb[3], const uint16_t cmy[3]);
void PlotPenParams(int32_t pen, const float params[3]);
