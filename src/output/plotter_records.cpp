/*
 * Looks up paper sides in a constant table and holds the single set of plot options that callers
 * of PlotOpts share and change through its reference; ResetPlotOptions writes the defaults into
 * that same object, so references held elsewhere stay valid.
 */
#include "output/plotter_records.h"

namespace {

struct PaperSide {
  float longSide, shortSide;
};

// Per kind, the sizes from 1 on (a zero long side ends the kind).
constexpr PaperSide kPaperTable[6][8] = {
    {{1189, 841}, {841, 594}, {594, 420}, {420, 297}, {297, 210}, {210, 149}},
    {{1000, 707}, {707, 500}, {500, 353}, {353, 250}},
    {{1230, 880}, {880, 625}, {625, 450}, {450, 330}, {330, 240}},
    {{1117.6f, 863.6f}, {863.6f, 558.8f}, {558.8f, 431.8f}, {431.8f, 279.4f}, {279.4f, 215.9f}},
    {{1066.8f, 762}, {1016, 711.2f}, {1219.2f, 914.4f}, {914.4f, 609.6f}, {609.6f, 457.2f}, {457.2f, 304.8f}, {304.8f, 228.6f}},
    {{1219.2f, 914.4f}, {914.4f, 609.6f}},
};

PlotOptions gPlotOptions;

}  // namespace

// Kind and index count from 1: kind 1, index 3 gives 594 x 420. Either out pointer may be null.
void GetPaperSize(int16_t kind, int16_t index, float* longSide, float* shortSide) {
  PaperSide side{0, 0};
  if (kind >= 1 && kind <= 6 && index >= 1 && index <= 8) side = kPaperTable[kind - 1][index - 1];
  if (longSide != nullptr) *longSide = side.longSide;
  if (shortSide != nullptr) *shortSide = side.shortSide;
}

PlotOptions& PlotOpts() { return gPlotOptions; }
void ResetPlotOptions() { gPlotOptions = PlotOptions{}; }
