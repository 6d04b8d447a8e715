// Pens, carousels and pen passes: the logical pens of a plan (pen attributes 1 to 99) mapped to the
// plotter's physical pens. A plotter of fixed pens draws the drawing once to learn the pens it uses
// and then once per physical pen needed; a plotter of programmable pens draws once and defines its
// pen slots as the colours and widths are asked for, reusing the least recently used slot.
#pragma once

#include <cstdint>
#include <string>

// Pen passes, in the order the plot run calls them.
void BeginPenPasses();
void NextPenPass();
bool BeginPassDrawing(const std::string& name, bool* doneFlag);
bool EndPassDrawing();
bool MorePenPasses(bool* nothingFlag);
void EndWholePlot();

// Every logical pen goes to carousel 1, place ((pen - 1) mod n) + 1, for this plot only (the plan's
// pens keep their own carousel and place).
void AssignPlotPens(int16_t n);

// True when what follows is to be drawn now with this pen (of this width when width >= 0.0001 mm).
bool ActivePen(int16_t pen, double widthMM);
int16_t SetPlotColour(const uint16_t rgb[3], double widthMM);
void SetPlotColourOnly(const uint16_t rgb[3]);
void SelectPhysPen(int16_t physPen);
int16_t PhysPenOfLogPen(int16_t pen);
int8_t AvailPhysPen(int16_t physPen);
int16_t PLTSelectCarousel(int16_t carousel);
int16_t PLTPenSelect(int32_t pen);
// Sends a changed pen request before geometry; force: any width will do (fills).
void ApplyPendingPen(bool force);

// The pen requests and slots, reset when a plot opens.
void ResetPlotPens();
// The requested colour (tests and fills read and restore it).
void GetReqColour(uint16_t rgb[3]);
void SetReqColour(const uint16_t rgb[3]);
int32_t CurPlotPen();
