// Symbol and part-output receivers that record what they receive, installed while a test lives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geom/geom_types.h"
#include "scripthost/part_receivers.h"

struct RecordedItem {
  std::string kind;  // "hotspot", "line", "circle", "arc", "text", "spline", "polyfill", "fill", "fragment",
                     // "picture", or the name of a part-output receiver
  int16_t pen = 0;
  int16_t attr = 0;     // line type, fill or anchor
  int32_t value = 0;
  std::vector<Coord> pts;  // line ends; arc centre, start, end; circle centre
  double r = 0.0;          // circle radius, text size, placement angle
  double angle = 0.0;      // text angle, picture angle
  bool flag = false;       // spline closed, picture mirrored
  std::string text;
  std::vector<double> extra;  // spline handles (angle, in, out per point); placement sx, sy
  std::vector<int32_t> ends;  // fill contour ends
};

// Records into Items() while it lives; a receiver named in failing answers 1.
class SymbolRecorder {
 public:
  SymbolRecorder();
  ~SymbolRecorder();
  SymbolRecorder(const SymbolRecorder&) = delete;
  SymbolRecorder& operator=(const SymbolRecorder&) = delete;
  static std::vector<RecordedItem>& Items();
  static std::vector<RecordedItem> Of(const std::string& kind);
  static std::string& Failing();

 private:
  PartReceivers previous_;
};
