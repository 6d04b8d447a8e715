/*
 * Keeps the one pixel-to-model mapping of the current window and converts boxes through it;
 * callers change it by writing to the record that ScreenMapping returns.
 */
#include "windows/view_mapping_services.h"

#include "base/number_texts.h"

namespace {
ScreenMappingRec gMapping{1.0, 1.0, 0.0, 0.0};
}

ScreenMappingRec& ScreenMapping() { return gMapping; }

void ResetScreenMapping() { gMapping = {1.0, 1.0, 0.0, 0.0}; }

double WinScaleX() { return gMapping.scaleH; }

void BoxToPixRect(tb::Rect* rect, double xMin, double yMin, double xMax, double yMax) {
  rect->left = RoundPix((xMin - gMapping.originX) / gMapping.scaleH);
  rect->right = RoundPix((xMax - gMapping.originX) / gMapping.scaleH);
  // Pixel v grows downward, so yMin gives the bottom: originY 100, scaleV 2 and yMin 20 give 40.
  rect->bottom = RoundPix((gMapping.originY - yMin) / gMapping.scaleV);
  rect->top = RoundPix((gMapping.originY - yMax) / gMapping.scaleV);
}

void BoxToCorners(Coord corners[4], const Box* box) {
  Box b = *box;
  corners[0] = {b.xMin, b.yMin};
  corners[1] = {b.xMax, b.yMin};
  corners[2] = {b.xMax, b.yMax};
  corners[3] = {b.xMin, b.yMax};
}
