/*
 * Stands in for the symbol and part-output receivers and keeps every call as an item that tests
 * can read back. Creating a recorder empties the shared state, builds a table of lambdas and
 * installs it; destroying it puts the former table back. Each lambda packs its arguments into an
 * item and hands it to one common function, which appends it and decides the answer. The list and
 * the name of the failing receiver are shared by all recorders, so a second one alive at the same
 * time would empty the first one's list.
 */
#include "symbol_recorder.h"

namespace symbol_recorder {

// At namespace scope because the receiver lambdas capture nothing and can reach only static state.
std::vector<RecordedItem> gItems;
std::string gFailing;

RecordedItem Item(const char* kind) {
  RecordedItem i;
  i.kind = kind;
  return i;
}

// A failing call is recorded too, so a test can count the call that ended a command. The match is
// on the exact kind, and an empty name fails nothing.
int16_t Put(RecordedItem item) {
  // Compared before the move below, which may leave the item's kind empty.
  const bool fail = !gFailing.empty() && gFailing == item.kind;
  gItems.push_back(std::move(item));
  return fail ? 1 : 0;
}

PartReceivers Recording() {
  PartReceivers r{};
  r.AddHotspot2D = [](int16_t pen, int32_t value, Coord pt) -> int16_t {
    RecordedItem i = Item("hotspot");
    i.pen = pen;
    i.value = value;
    i.pts = {pt};
    return Put(i);
  };
  r.AddLine2D = [](int16_t pen, int16_t lineType, int32_t value, Coord a, Coord b) -> int16_t {
    RecordedItem i = Item("line");
    i.pen = pen;
    i.attr = lineType;
    i.value = value;
    i.pts = {a, b};
    return Put(i);
  };
  r.AddCircle2D = [](int16_t pen, int16_t, int16_t, Coord c, double radius) -> int16_t {
    RecordedItem i = Item("circle");
    i.pen = pen;
    i.pts = {c};
    i.r = radius;
    return Put(i);
  };
  r.AddArc2D = [](int16_t pen, int16_t, int16_t, Coord c, Coord s, Coord e) -> int16_t {
    RecordedItem i = Item("arc");
    i.pen = pen;
    i.pts = {c, s, e};
    return Put(i);
  };
  r.AddText2D = [](int16_t pen, const Text2DSpec* spec, const char* text) -> int16_t {
    RecordedItem i = Item("text");
    i.pen = pen;
    i.attr = spec->anchor;
    i.pts = {spec->pos};
    i.r = spec->size;
    i.angle = spec->angle;
    i.text = text;
    return Put(i);
  };
  r.AddSpline2D = [](int16_t pen, int16_t, int32_t n, const Spline2DPoint* p, bool closed) -> int16_t {
    RecordedItem i = Item("spline");
    i.pen = pen;
    i.flag = closed;
    for (int32_t k = 0; k < n; ++k) {
      // Adds three numbers per point, so point k starts at extra[3 * k]: the outgoing length of
      // point 1 is extra[5].
      i.pts.push_back(p[k].pt);
      i.extra.insert(i.extra.end(), {p[k].angle, p[k].lenIn, p[k].lenOut});
    }
    return Put(i);
  };
  r.AddPolyFill2D = [](int16_t fillPen, int16_t fill, int16_t frame, int32_t n, const Coord* pts, const double*,
                       int32_t contours, const int32_t* ends) -> int16_t {
    RecordedItem i = Item("polyfill");
    i.pen = fillPen;
    i.attr = fill;
    i.value = frame;
    // Copies the points, since the item is read after the caller's array may be gone.
    i.pts.assign(pts, pts + n);
    i.ends.assign(ends, ends + contours);
    return Put(i);
  };
  r.AddFill2D = [](int16_t fillPen, int16_t fill, int32_t n, const Coord* pts) -> int16_t {
    RecordedItem i = Item("fill");
    i.pen = fillPen;
    i.attr = fill;
    i.pts.assign(pts, pts + n);
    return Put(i);
  };
  r.AddFragment2D = [](int16_t flag, int16_t fragment, int16_t pen, int16_t, int16_t) -> int16_t {
    RecordedItem i = Item("fragment");
    i.pen = pen;
    i.value = fragment;
    i.flag = flag != 0;
    return Put(i);
  };
  r.AddPicture2D = [](const QZLSource*, int16_t index, const Box* frame, bool mirrored, double angle,
                      int16_t) -> int16_t {
    RecordedItem i = Item("picture");
    i.value = index;
    i.angle = angle;
    // The frame becomes two points, the minimum corner first, then the maximum corner.
    i.pts = {Coord{frame->xMin, frame->yMin}, Coord{frame->xMax, frame->yMax}};
    i.flag = mirrored;
    return Put(i);
  };
  r.SaveOutputPart = [](const char* name) -> int16_t {
    RecordedItem i = Item("SaveOutputPart");
    i.text = name;
    return Put(i);
  };
  r.BeginPartOutput = []() -> int16_t { return Put(Item("BeginPartOutput")); };
  r.PlaceOutputPart = [](int16_t pen1, int16_t, const char* name, Coord3D origin, double angle, double sx, double sy,
                         int32_t count, tb::Handle) -> int16_t {
    RecordedItem i = Item("PlaceOutputPart");
    i.pen = pen1;
    i.text = name;
    // Only the plan position is kept; the origin's z is not recorded.
    i.pts = {Coord{origin.x, origin.y}};
    i.r = angle;
    i.extra = {sx, sy};
    i.value = count;
    return Put(i);
  };
  // The attribute receivers of the conversion answer the number of items recorded (-1 when failing).
  r.GetOutputSolidFill = []() -> int16_t { return Put(Item("GetOutputSolidFill")) != 0 ? -1 : 9; };
  r.ClearOutputAttrs = []() -> int16_t { return Put(Item("ClearOutputAttrs")); };
  r.FindOrAddOutputLayer = [](const char* name, int32_t flags) -> int16_t {
    RecordedItem i = Item("FindOrAddOutputLayer");
    i.text = name;
    i.value = flags;
    // Put runs first, so the size already counts this item: after two earlier items of any kind
    // the answer is 3.
    return Put(i) != 0 ? -1 : static_cast<int16_t>(gItems.size());
  };
  r.FindOrAddOutputLineType = [](const char* name, int32_t count, const double* values, double scale) -> int16_t {
    RecordedItem i = Item("FindOrAddOutputLineType");
    i.text = name;
    i.value = count;
    i.r = scale;
    for (int32_t k = 0; k < count; ++k) i.extra.push_back(values[k]);
    return Put(i) != 0 ? -1 : static_cast<int16_t>(gItems.size());
  };
  r.BeginOutputDrawing = []() -> int16_t { return Put(Item("BeginOutputDrawing")); };
  return r;
}

}  // namespace symbol_recorder


SymbolRecorder::SymbolRecorder() {
  // Emptied before the table goes in, so nothing left from an earlier test is counted and no old
  // failure applies.
  symbol_recorder::gItems.clear();
  symbol_recorder::gFailing.clear();
  const PartReceivers r = symbol_recorder::Recording();
  previous_ = SetPartReceivers(&r);
}

SymbolRecorder::~SymbolRecorder() {
  SetPartReceivers(&previous_);
  symbol_recorder::gItems.clear();
  symbol_recorder::gFailing.clear();
}

std::vector<RecordedItem>& SymbolRecorder::Items() { return symbol_recorder::gItems; }

// Returns copies in call order, which stay valid after Items() is cleared.
std::vector<RecordedItem> SymbolRecorder::Of(const std::string& kind) {
  std::vector<RecordedItem> out;
  for (const RecordedItem& i : symbol_recorder::gItems) {
    if (i.kind == kind) out.push_back(i);
  }
  return out;
}

// A reference to set or clear; the name stays in force until changed or until a recorder is
// created or destroyed.
std::string& SymbolRecorder::Failing() { return symbol_recorder::gFailing; }
