// What the editor adds to its drawing subwindows: the symbol's sixteen layers (the bits of
// `symLayers`, the symbol-layer pop-up and menu 813), the symbol window's own copies of the plan
// tools' drawing-state words, A and B from the symbol's extent, and the sizes and nominal sizes that
// plan drawing and the runs need.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "library/editor/lib_edit_rec.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"
#include "windows/window_seams.h"

void SetSymLayerVis(tb::WindowPtr window, int16_t layer, bool all, bool visible);
// The marks of menu 813's items 4 to 19 (inserted as a submenu when it is not in the menu list).
void MarkSymLayerMenu(int32_t bits);
// The symbol's layers 1 to 16 shown or hidden by the bits (layer 0), or only the one layer made
// visible; only while the layer set of the symbol and view windows is installed (the plan's own
// layers are never touched). Each changed layer record gets its checksum renewed.
void ApplySymLayerVis(int32_t bits, int16_t layer);
// Opens the editor's symbol window (kind 21) over the record's symbol data, which it takes.
void Open2DSymbolWin();
// Collects the drawing of the editor's symbol window into data as 2D symbol data with its box: its
// live hotspots, lines, arcs, circles, texts, splines and pictures and its fills of state 1. The
// current window's context is put back after. 0 with data untouched when the editor has no symbol
// window (the symbol stays as it was loaded), else 0 or the error of making the data.
int16_t Collect2DSymbol(tb::Handle data);
// The lowest shown layer (1 to 16, 0 when none) into layer; the `symLayers` word.
int32_t GetFirstSymLayer(tb::WindowPtr window, int16_t* layer);
// The six drawing-state words of the symbol window (kind 21), which the window machinery loads
// into the program-wide words (load) or stores from them when the symbol window's context moves.
void SwapSymViewFlags(tb::WindowPtr window, int16_t kind, bool load, int16_t liveWords[6]);
void GetSymViewFlags(tb::WindowPtr editor, int16_t words[6]);
void SetSymViewFlags(tb::WindowPtr editor, const int16_t words[6]);
// A and B from the symbol window's drawing extent (1.0 each for an empty symbol).
void SetABFromSymbol(bool setA, bool setB, Box* box, bool extentOnly);
// Whether an element of the current editor's 2D symbol drawing lies on a layer the symbol window
// hides (its shown layers); false without a symbol window.
bool SymbolOnHiddenLayer();
// A and B from an extent as SetABFromSymbol stores them (both below 0.0001: 1.0).
void ABFromExtent(const Box& extent, double* a, double* b);
// Button 105: the editor's 3D view projected into lines of its symbol, on the lowest shown layer
// (layer 1, shown first, when none is), and the symbol window brought forward over them.
void Project3DIntoSymbol();
// The current 3D view's lines made line elements of the current drawing on the layer, as one undo
// step (1041); a failed projection leaves no line.
void Project3DTo2D(int16_t layer);
// The sizes plan drawing needs for a door or window symbol window; zeros without an editor.
// toolValue1: the tool's inset depth (any inset), toolValue2: its reveal width (shaped inset),
// wallValue: the wall tool's thickness; insetMode: the tool's inset mode.
struct EdPartSizes {
  double toolValue1, widthA, wallValue, toolValue2, nominal2, nominal3;
  int16_t insetMode;
};
EdPartSizes GetEdPartSizes(tb::WindowPtr window);
// The wall around the opening that a door's or window's symbol window (21) or 2D view (24) draws:
// false for another window or part kind.
bool GetEdOpeningRef(tb::WindowPtr window, OpeningRefInfo* info);
// The five nominal texts (128 bytes each) as numbers, else as expressions over the parameters
// (nil: 0).
void EvalNominalSizes(tb::Handle pars, const char* texts, double sizes[5]);
// A copy of the records with a name, in order (nil on a memory failure).
tb::Handle CopyNamedPars(LibEditHdl rec);
