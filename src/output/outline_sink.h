// The outline buffer of the outline fonts: glyph outlines arrive as commands with points in font
// units and are kept until the font code takes them.
#pragma once

#include <cstdint>
#include <vector>

// Command codes of the buffer.
constexpr int16_t kOutlineMoveTo = 1;
constexpr int16_t kOutlineLineTo = 2;
constexpr int16_t kOutlineQSpline = 3;
constexpr int16_t kOutlineClose = 5;
constexpr int16_t kOutlineDone = 6;

struct OutlineCmd {
  int16_t cmd;
  int16_t x1, y1;  // the point (the control point of a spline)
  int16_t x2, y2;  // the end point of a spline
};

void OutlineMoveTo(int16_t x, int16_t y);
void OutlineLineTo(int16_t x, int16_t y);
void OutlineQSpline(int16_t cx, int16_t cy, int16_t x, int16_t y);
void OutlineClose();
void OutlineDone();

const std::vector<OutlineCmd>& GetOutlineBuffer();
void ClearOutlineBuffer();
