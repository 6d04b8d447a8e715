// The DXF add-on's reader: a DXF text file read whole and then walked with its inserts resolved, as
// the add-on checks a file before it hands the program anything, and walked as a host that takes
// blocks as parts reads it; every value of every placed entity
// is looked at, so that a reader that let a bad number or count through would be caught by the
// sanitizers here.
#include <cmath>
#include <string>
#include <vector>

#include "dxf/dxf_format.h"
#include "fuzz_target.h"

namespace {

class DxfFuzzSink : public dxf::Sink {
 public:
  double sum = 0.0;
  int Line(const dxf::Entity& e, dxf::Pt a, dxf::Pt b) override { return Look(e, a.x + a.y + b.x + b.y); }
  int Arc(const dxf::Entity& e, dxf::Pt c, double r, double beg, double end, bool) override {
    return Look(e, c.x + c.y + r + beg + end);
  }
  int Polyline(const dxf::Entity& e, const std::vector<double>& xyb, bool) override {
    if (xyb.size() % 3 != 0) __builtin_trap();
    double s = 0.0;
    for (double v : xyb) s += v;
    return Look(e, s);
  }
  int Text(const dxf::Entity& e, dxf::Pt p, double h, double rot, const std::string& text) override {
    return Look(e, p.x + p.y + h + rot + static_cast<double>(text.size()));
  }
  int Insert(const std::string& block, int depth) override {
    if (depth < 1 || depth > dxf::kMaxDepth || block.empty()) __builtin_trap();
    return 0;
  }
  int AttDef(const dxf::Entity& e, dxf::Pt p, double h, double rot) override {
    if (e.kind != dxf::Kind::kAttDef || e.tag.empty()) __builtin_trap();
    return Look(e, p.x + p.y + h + rot + static_cast<double>(e.text.size() + e.prompt.size()));
  }
  int Place(const dxf::Entity& e) override {
    if (e.kind != dxf::Kind::kInsert || e.attribs.size() > dxf::kMaxAttribs) __builtin_trap();
    double s = e.a.x + e.a.y + e.sx + e.sy + e.rotationDeg;
    for (const auto& a : e.attribs) s += static_cast<double>(a.first.size() + a.second.size());
    return Look(e, s);
  }

 private:
  int Look(const dxf::Entity& e, double v) {
    sum += v + static_cast<double>(e.layer.size());
    return 0;
  }
};

}  // namespace

MX_FUZZ_TARGET(dxf_reader) {
  dxf::Drawing drawing;
  std::string error;
  if (!dxf::Parse(reinterpret_cast<const char*>(data), size, &drawing, &error)) {
    // A refusal always says why.
    if (error.empty()) __builtin_trap();
    return 0;
  }
  for (const dxf::Layer& l : drawing.layers) {
    if (l.name.empty()) __builtin_trap();
  }
  for (const dxf::LineType& t : drawing.lineTypes) {
    if (t.name.empty() || t.dashes.size() > dxf::kMaxDashes) __builtin_trap();
  }
  DxfFuzzSink sink;
  if (dxf::Resolve(drawing, sink, &error) == -1 && error.empty()) __builtin_trap();
  // As a host that takes blocks as parts reads it: every block once, then the drawing with its
  // inserts of blocks placed.
  std::vector<std::string> parts;
  for (const dxf::Block& b : drawing.blocks) {
    parts.push_back(b.name);
    if (dxf::ResolveBlock(drawing, b, sink, &error) == -1 && error.empty()) __builtin_trap();
  }
  if (dxf::Resolve(drawing, sink, &error, &parts) == -1 && error.empty()) __builtin_trap();
  return 0;
}
