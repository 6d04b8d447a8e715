/*
 * Runs the 3D drawing pass once with a callback that gathers its lines, then derives the extent
 * and hands the lines on as Line records. The vector travels as the callback context, so no line
 * reaches the sink until the pass has ended. The current port must be the window measured, since
 * area is taken relative to its portRect.
 */
#include "views3d/model_sketch.h"

#include <algorithm>
#include <vector>

#include "database/record_layouts.h"
#include "database/stories.h"
#include "platform/toolbox/quickdraw.h"
#include "views3d/view3d_draw.h"
#include "views3d/view_xforms.h"

namespace {

struct SketchLine {
  uint8_t pen;
  Coord a, b;
};

int16_t CollectSketchLine(void* ctx, Line* rec, double x1, double y1, double x2, double y2) {
  static_cast<std::vector<SketchLine>*>(ctx)->push_back(SketchLine{OutLinePen(rec), Coord{x1, y1}, Coord{x2, y2}});
  return 0;
}

}  // namespace

int16_t SketchVectors(int16_t, double, const tb::Rect* area, Box* box, double* pixPerUnit, const VectOutSinks& sinks) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr) return 0;
  const ViewXform t = TopViewXform();
  if (pixPerUnit != nullptr) *pixPerUnit = t.hScale;
  const bool haveArea = area != nullptr && area->right > area->left && area->bottom > area->top;
  Box areaBox{};
  if (haveArea && t.hScale != 0 && t.vScale != 0) {
    // The window's pixels back onto the view plane (the picture starts at the port's top left).
    const double left = area->left - port->portRect.left, right = area->right - port->portRect.left;
    const double top = area->top - port->portRect.top, bottom = area->bottom - port->portRect.top;
    // Pixel rows grow downwards and the plane's y upwards, hence the minus signs and bottom giving
    // yMin. With vScale 2 and vOffset -100, bottom 300 gives (-300 + 100) / 2 = -100 and top 0
    // gives 50.
    areaBox = Box{(left - t.hOffset) / t.hScale, (-bottom - t.vOffset) / t.vScale, (right - t.hOffset) / t.hScale,
                  (-top - t.vOffset) / t.vScale};
  }
  std::vector<SketchLine> lines;
  DrawView3D(haveArea ? &areaBox : nullptr, false, 0, 0, false, 1, 0, CollectSketchLine, nullptr, nullptr, false, false,
             false, false, false, &lines);
  if (box != nullptr) {
    if (haveArea) {
      *box = areaBox;
    } else if (!lines.empty()) {
      Box ext{lines[0].a.x, lines[0].a.y, lines[0].a.x, lines[0].a.y};
      for (const SketchLine& s : lines) {
        for (const Coord& c : {s.a, s.b}) {
          ext.xMin = std::min(ext.xMin, c.x), ext.xMax = std::max(ext.xMax, c.x);
          ext.yMin = std::min(ext.yMin, c.y), ext.yMax = std::max(ext.yMax, c.y);
        }
      }
      *box = ext;
    }
  }
  if (sinks.line == nullptr) return 0;
  for (const SketchLine& s : lines) {
    Line rec{};
    // A pen outside 1..99 becomes pen 1: 0 and 120 both give 1, 42 stays.
    rec.head.state = static_cast<int8_t>(s.pen >= 1 && s.pen <= 99 ? s.pen : 1);
    rec.head.layer = 1;
    rec.head.recSize = static_cast<int16_t>(sizeof rec);
    rec.head.story = CurStoryInfo().current;
    rec.beg = s.a;
    rec.end = s.b;
    rec.lineType = 1;
    if (!sinks.line(&rec)) return -1;
  }
  return 0;
}
