/*
 * Copies the drafting tools' default values between the tools' own records and the byte images of
 * seven settings sections. One table drives both directions: an entry names a section, a function
 * that finds a record, the field bindings and a check. Gathering runs the bindings from record to
 * image. Taking runs them from image to a working copy, which replaces the record when every field
 * fits and the check passes, and then gathers again so that the image shows the values in force.
 * Several entries may share a section or a record, and they are accepted or refused independently
 * of one another.
 */
#include "planfile/settings_sects_tools.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/byte_order.h"
#include "settings/default_settings.h"
#include "tools/ang_rad_dim_tool.h"
#include "tools/fill_tool.h"
#include "tools/hotspot_tool.h"
#include "tools/lev_el_dim_tool.h"
#include "tools/lin_dim_tool.h"
#include "tools/line_services.h"
#include "tools/spline_tool.h"
#include "tools/text_tool.h"
#include "windows/view_camera_values.h"

namespace {

// How a module variable is stored in a section field.
enum class Kind : uint8_t {
  // The kind fixes both the width of the field and the test made on reading. A value that would
  // change when narrowed to its variable is refused, not cut down.
  kU8Byte,    // uint8 variable, byte field
  kU8Short,   // uint8 variable, int16 field (read: 0 .. 255)
  kI8Short,   // int8 variable, int16 field (read: -128 .. 127)
  kI16Short,  // int16 variable, int16 field
  kDouble,    // double variable, double field
  kText,      // char[len] variable, zero-terminated text field of at least len bytes
  kBlock,     // len bytes copied as they are
};

// One value: its field's offset in the section image, its place in the tool's record.
struct Bind {
  int16_t off;
  Kind kind;
  // Byte offset within the record, taken with offsetof, so a binding holds for whatever address
  // the record function returns.
  size_t at;
  // Bytes taken in the section. For text this includes the terminator, so a length of 16 carries
  // at most 15 characters, and the record's array must have room for 16.
  int16_t len;
};

// These short forms keep kind and length in step. Put and Get copy shorts and blocks by the length
// given here, so a wrong one would run over the neighbouring field.
constexpr Bind U8B(int16_t off, size_t at) { return {off, Kind::kU8Byte, at, 1}; }
constexpr Bind U8H(int16_t off, size_t at) { return {off, Kind::kU8Short, at, 2}; }
constexpr Bind I8H(int16_t off, size_t at) { return {off, Kind::kI8Short, at, 2}; }
constexpr Bind H(int16_t off, size_t at) { return {off, Kind::kI16Short, at, 2}; }
constexpr Bind D(int16_t off, size_t at) { return {off, Kind::kDouble, at, 8}; }
constexpr Bind S(int16_t off, size_t at, int16_t len) { return {off, Kind::kText, at, len}; }
constexpr Bind Blk(int16_t off, size_t at, int16_t len) { return {off, Kind::kBlock, at, len}; }

// Variables and fields are reached through byte pointers and memcpy, so a field's offset need not
// suit the alignment of its type.
void Put(const Bind& b, const uint8_t* rec, uint8_t* img) {
  const uint8_t* v = rec + b.at;
  uint8_t* f = img + b.off;
  switch (b.kind) {
    case Kind::kU8Byte: *f = *v; break;
    case Kind::kU8Short: PutShortAt(f, *v); break;
    // The byte is read as signed before widening: a pen held as the byte 200 goes out as -56, and
    // Get turns -56 back into the same byte.
    case Kind::kI8Short: PutShortAt(f, static_cast<int8_t>(*v)); break;
    case Kind::kI16Short:
    case Kind::kDouble:
    case Kind::kBlock: std::memcpy(f, v, static_cast<size_t>(b.len)); break;
    case Kind::kText:
      // The whole field is cleared first, so a short text leaves no remains of a longer one behind
      // it and a text of full length still ends in a zero.
      std::memset(f, 0, static_cast<size_t>(b.len));
      std::memcpy(f, v, strnlen(reinterpret_cast<const char*>(v), static_cast<size_t>(b.len - 1)));
      break;
  }
}

// False when the field's value does not fit the variable.
bool Get(const Bind& b, const uint8_t* img, uint8_t* rec) {
  // The variable is written only when the value fits; on false it keeps what it had. The caller
  // passes a working copy, so fields already converted before a failure do not reach the tool.
  uint8_t* v = rec + b.at;
  const uint8_t* f = img + b.off;
  switch (b.kind) {
    case Kind::kU8Byte: *v = *f; return true;
    case Kind::kU8Short: {
      const int16_t s = GetShortAt(f);
      // Without this test the cast would wrap: 300 would arrive as 44, a pen that looks valid to
      // the later check.
      if (s < 0 || s > 255) return false;
      *v = static_cast<uint8_t>(s);
      return true;
    }
    case Kind::kI8Short: {
      const int16_t s = GetShortAt(f);
      // A positive 200 is refused here, because a signed byte holds that pen as -56 and the field
      // is expected to carry it in that form.
      if (s < -128 || s > 127) return false;
      *v = static_cast<uint8_t>(static_cast<int8_t>(s));
      return true;
    }
    case Kind::kI16Short:
    case Kind::kBlock: std::memcpy(v, f, static_cast<size_t>(b.len)); return true;
    case Kind::kDouble: {
      double d;
      std::memcpy(&d, f, sizeof d);
      // For values that the tool checks do not look at, such as the text tool's angle, slant and
      // spacing, this is the one test that keeps out NaN and infinity.
      if (!std::isfinite(d)) return false;
      std::memcpy(v, &d, sizeof d);
      return true;
    }
    case Kind::kText: {
      // The search stops at length minus one, so the terminator written below stays inside the
      // array even when the field has no zero byte.
      const size_t n = strnlen(reinterpret_cast<const char*>(f), static_cast<size_t>(b.len - 1));
      std::memcpy(v, f, n);
      v[n] = 0;
      return true;
    }
  }
  return false;
}

// The values of one tool: where its record is, how its values lie in the section, and the check a
// record read from a file must pass.
struct ToolValues {
  int16_t sect;
  // Size of the whole record, not just of the bound fields: taking copies this many bytes out and
  // back, so unbound members come through unchanged.
  size_t size;
  // A function instead of a stored address, so the record is looked up at the time of each gather
  // or take.
  void* (*record)();
  std::vector<Bind> binds;
  // Gets the complete working record after all fields are converted, so it can compare values with
  // each other.
  bool (*check)(const void* rec);
};

constexpr int16_t kMaxLayer = 8191;
bool LayerOk(int16_t layer) { return layer >= 1 && layer <= kMaxLayer; }
// Takes an int so that both byte and short pens can be tested without narrowing.
bool PenOk(int pen) { return pen >= 1 && pen <= 255; }
// A pen kept in a signed byte: the pens above 127 are stored negative.
bool BytePenOk(int8_t pen) { return pen != 0; }
bool SizeOk(double size) { return std::isfinite(size) && size > 0.0; }

// The dimension tools (323). The shared text values are in 324.
bool CheckLinDim(const void* p) {
  // The marker code limit differs between the dimension tools: 13 here and for angles and radii, 9
  // for levels and 4 for elevations. Gap and length may be zero, while the marker size must be
  // above it.
  const auto& s = *static_cast<const LinDimSettings*>(p);
  return LayerOk(s.layer) && PenOk(s.pen) && BytePenOk(s.markerPen) && s.markerKind <= 13 && s.textPlace <= 2 &&
         s.witnessKind <= 3 && SizeOk(s.markerSize) && s.witnessGap >= 0.0 && s.witnessLength >= 0.0;
}
bool CheckAngDim(const void* p) {
  const auto& s = *static_cast<const AngDimSettings*>(p);
  return LayerOk(s.layer) && PenOk(s.pen) && BytePenOk(s.markerPen) && s.markerKind <= 13 && s.textDir <= 4 &&
         SizeOk(s.markerSize);
}
bool CheckRadDim(const void* p) {
  const auto& s = *static_cast<const RadDimSettings*>(p);
  return LayerOk(s.layer) && PenOk(s.pen) && BytePenOk(s.markerPen) && s.markerKind <= 13 && s.textDir <= 4 &&
         SizeOk(s.markerSize);
}
bool CheckLevDim(const void* p) {
  // Section 323 has no field for a plain pen of this tool, so the marker pen is the one pen
  // tested.
  const auto& s = *static_cast<const LevDimSettings*>(p);
  return LayerOk(s.layer) && BytePenOk(s.markerPen) && s.markerKind <= 9 && SizeOk(s.markerSize);
}
bool CheckElDim(const void* p) {
  const auto& s = *static_cast<const ElDimSettings*>(p);
  return LayerOk(s.layer) && PenOk(s.pen) && BytePenOk(s.markerPen) && s.markerKind <= 4 && SizeOk(s.markerSize);
}

// The text tool and the dimension text values (324).
bool CheckWord(const void* p) {
  const auto& s = *static_cast<const WordSettings*>(p);
  return LayerOk(s.layer) && PenOk(s.pen) && SizeOk(s.textSize) && s.anchorCode >= 1 && s.anchorCode <= 9 &&
         s.minWidth >= 0.0;
}
bool CheckDimText(const void* p) {
  // Both ways of writing a pen above 127 pass: 200 and -56 give the same signed byte when the
  // linear dimension tool gets its copy. Zero is refused as no pen.
  const auto& s = *static_cast<const DimTextSettings*>(p);
  return s.textPen != 0 && s.textPen >= -128 && s.textPen <= 255 && SizeOk(s.textSize);
}

// The label tool (515), with the automatic labels and its gap; the line and arc tools' arrow blocks.
bool CheckLabel(const void* p) {
  // The record is shared with other tools' defaults; just the label values are judged here, so a
  // bad arrow block does not cost the label its settings.
  const auto& d = *static_cast<const ToolDefaultsRec*>(p);
  const LabelSettings& l = d.label;
  return LayerOk(l.layer) && PenOk(l.pen) && PenOk(l.leaderPen) && l.markerSize >= 0.0 && d.labelGap >= 0 &&
         d.labelGap <= 1000;
}
// Arrows are copied as raw blocks, which Get accepts without looking at them, so their numbers
// have to be tested for being finite here.
bool ArrowOk(const Arrow& a) {
  if (a.head.state < 0 || a.head.state > 3) return false;
  for (const ArrowEnd* e : {&a.end1, &a.end2}) {
    for (double v : e->vals) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}
bool CheckArrows(const void* p) {
  // Both arrows stand or fall together: one bad value in either leaves the line and the arc tool
  // with the arrows they had.
  const auto& d = *static_cast<const ToolDefaultsRec*>(p);
  return ArrowOk(d.lineArrow) && ArrowOk(d.arcArrow);
}

// The fill tool (451).
bool CheckFill(const void* p) {
  const auto& s = *static_cast<const FillSettings*>(p);
  return LayerOk(s.layer) && PenOk(s.pen) && s.pattern >= 0 && s.vectorGiven <= 1;
}

// The line, arc and hotspot tools (284); the ID text of new lines, arcs and circles.
bool CheckLine(const void* p) {
  const auto& s = *static_cast<const LineSettings*>(p);
  return LayerOk(s.layer) && PenOk(s.pen) && s.lineType >= 1;
}
bool CheckArc(const void* p) {
  const auto& s = static_cast<const ToolDefaultsRec*>(p)->arc;
  return LayerOk(s.layer) && PenOk(s.pen) && s.lineType >= 1;
}
bool CheckHot(const void* p) {
  const auto& s = *static_cast<const HotSettings*>(p);
  return LayerOk(s.layer) && PenOk(s.pen);
}
// For the ID text of lines, which Get has already bounded and terminated. It has its own table
// entry so that it is taken even when the line tool's pen or layer is refused.
bool AlwaysOk(const void*) { return true; }

// The spline tool (464).
bool CheckSpline(const void* p) {
  const auto& s = *static_cast<const SplineSettings*>(p);
  return LayerOk(s.layer) && PenOk(s.pen);
}
bool CheckSplineOpts(const void* p) {
  const auto& d = *static_cast<const ToolDefaultsRec*>(p);
  return d.splineKind <= 2 && d.closedSplineOpt <= 1;
}

// The camera tool (456): the 128-byte record at its start.
bool CheckCamera(const void* p) {
  const auto& v = *static_cast<const View3DSettings*>(p);
  // The angle-like bounds are exclusive, so 0 and 180 are both refused. The two counts must be at
  // least 1, and equal low and high elevations are allowed.
  return v.pen >= 1 && v.viewD40 > 0.0 && v.viewD40 < 180.0 && v.rowsPerHalfTurn >= 1 && v.posPerTurn >= 1 &&
         SizeOk(v.orbitRadius) && v.lowElev <= v.highElev;
}

// These wrappers give the differently typed records one signature, so that a single table can hold
// them all.
void* LinDimRec() { return &LinDimDefaults(); }
void* AngDimRec() { return &AngDimDefaults(); }
void* RadDimRec() { return &RadDimDefaults(); }
void* LevDimRec() { return &LevDimDefaults(); }
void* ElDimRec() { return &ElDimDefaults(); }
void* WordRec() { return &WordToolSets(); }
void* DimTextRec() { return &ToolDefaults().dimText; }
void* DefaultsRec() { return &ToolDefaults(); }
void* FillRec() { return &FillDefaults(); }
void* LineRec() { return &LineToolSets(); }
void* HotRec() { return &HotToolSets(); }
void* SplineRec() { return &SplineToolSets(); }
void* CameraRec() { return &CurView3D(); }

#define AT(T, field) offsetof(T, field)

// Built on the first call and kept. Entries for one section are handled in table order.
const std::vector<ToolValues>& Groups() {
  using LD = LinDimSettings;
  using AD = AngDimSettings;
  using RD = RadDimSettings;
  using VD = LevDimSettings;
  using ED = ElDimSettings;
  using W = WordSettings;
  using DT = DimTextSettings;
  using TD = ToolDefaultsRec;
  using F = FillSettings;
  using V = View3DSettings;
  // Offsets are the stored format and must not move. Fields of different tools interleave within a
  // section, as in 323, where the level tool's layer at 82 is followed by the elevation tool's pen
  // at 84. The arrow blocks in 515 start at 72 and 208, so an Arrow larger than 136 bytes would
  // make them overlap, and a change to its layout changes what is stored.
  static const std::vector<ToolValues> groups = {
      {323, sizeof(LD), LinDimRec,
       {H(0, AT(LD, pen)), I8H(2, AT(LD, markerPen)), H(4, AT(LD, layer)), D(8, AT(LD, markerSize)),
        D(16, AT(LD, witnessGap)), U8B(24, AT(LD, markerKind)), U8B(25, AT(LD, witnessKind)),
        D(48, AT(LD, witnessLength)), U8B(114, AT(LD, textPlace))},
       CheckLinDim},
      {323, sizeof(AD), AngDimRec,
       {H(32, AT(AD, pen)), I8H(34, AT(AD, markerPen)), H(36, AT(AD, layer)), U8B(44, AT(AD, markerKind)),
        U8B(45, AT(AD, textDir)), D(56, AT(AD, markerSize))},
       CheckAngDim},
      {323, sizeof(RD), RadDimRec,
       {H(38, AT(RD, pen)), I8H(40, AT(RD, markerPen)), H(42, AT(RD, layer)), U8B(46, AT(RD, markerKind)),
        U8B(47, AT(RD, textDir)), D(64, AT(RD, markerSize))},
       CheckRadDim},
      {323, sizeof(VD), LevDimRec,
       {I8H(80, AT(VD, markerPen)), H(82, AT(VD, layer)), D(88, AT(VD, markerSize)), D(96, AT(VD, angle)),
        U8B(112, AT(VD, markerKind))},
       CheckLevDim},
      {323, sizeof(ED), ElDimRec,
       {H(84, AT(ED, pen)), I8H(86, AT(ED, markerPen)), D(104, AT(ED, markerSize)), U8B(113, AT(ED, markerKind)),
        H(116, AT(ED, layer))},
       CheckElDim},
      {324, sizeof(W), WordRec,
       {U8H(0, AT(W, pen)), H(2, AT(W, layer)), D(8, AT(W, textSize)), D(16, AT(W, angle)), D(24, AT(W, slant)),
        U8B(50, AT(W, anchorCode)), H(52, AT(W, font)), D(72, AT(W, spacing)), D(80, AT(W, minWidth)),
        U8H(90, AT(W, face))},
       CheckWord},
      {324, sizeof(DT), DimTextRec,
       {H(48, AT(DT, textPen)), H(54, AT(DT, textFont)), D(56, AT(DT, textSize)), D(64, AT(DT, textSlant))},
       CheckDimText},
      {515, sizeof(TD), DefaultsRec,
       {U8H(0, AT(TD, label.pen)), U8B(2, AT(TD, label.textMode)), H(4, AT(TD, label.layer)),
        H(6, AT(TD, label.leaderPen)), D(8, AT(TD, labelSlant)), U8B(32, AT(TD, autoLabel[kAutoLabelWalls])),
        U8B(33, AT(TD, autoLabel[kAutoLabelColumns])), U8B(34, AT(TD, autoLabel[kAutoLabelOpenings])),
        U8B(35, AT(TD, autoLabel[kAutoLabelObjects])), U8B(36, AT(TD, autoLabel[kAutoLabelSlabs])),
        U8B(37, AT(TD, autoLabel[kAutoLabelRoofs])), U8B(39, AT(TD, autoLabel[kAutoLabelFills])),
        U8B(40, AT(TD, label.leaderKind)), U8B(41, AT(TD, label.markerPen)), H(42, AT(TD, labelGap)),
        U8H(46, AT(TD, label.markerType)), D(48, AT(TD, label.markerSize)), D(56, AT(TD, label.leaderAngle)),
        U8H(64, AT(TD, label.frame))},
       CheckLabel},
      {515, sizeof(TD), DefaultsRec,
       {Blk(72, AT(TD, lineArrow), sizeof(Arrow)), Blk(208, AT(TD, arcArrow), sizeof(Arrow))},
       CheckArrows},
      {451, sizeof(F), FillRec,
       {U8H(0, AT(F, pen)), U8H(2, AT(F, outlinePen)), H(4, AT(F, layer)), H(6, AT(F, pattern)),
        U8B(8, AT(F, vectorGiven)), S(16, AT(F, idText), 16)},
       CheckFill},
      {284, sizeof(LineSettings), LineRec,
       {U8H(0, AT(LineSettings, pen)), H(2, AT(LineSettings, lineType)), H(4, AT(LineSettings, layer))},
       CheckLine},
      {284, sizeof(TD), DefaultsRec, {S(8, AT(TD, lineIdText), 16)}, AlwaysOk},
      {284, sizeof(TD), DefaultsRec,
       {U8H(24, AT(TD, arc.pen)), H(26, AT(TD, arc.lineType)), H(28, AT(TD, arc.layer))},
       CheckArc},
      {284, sizeof(HotSettings), HotRec, {U8H(48, AT(HotSettings, pen)), H(50, AT(HotSettings, layer))}, CheckHot},
      {464, sizeof(SplineSettings), SplineRec,
       {U8H(0, AT(SplineSettings, pen)), H(2, AT(SplineSettings, layer)), H(4, AT(SplineSettings, value)),
        S(8, AT(SplineSettings, idText), 16)},
       CheckSpline},
      {464, sizeof(TD), DefaultsRec, {U8B(6, AT(TD, splineKind)), U8B(7, AT(TD, closedSplineOpt))},
       CheckSplineOpts},
      {456, sizeof(V), CameraRec,
       {D(0, AT(V, camHeight)), D(8, AT(V, targetHeight)), D(16, AT(V, viewD16)), D(24, AT(V, viewD24)),
        D(32, AT(V, viewD32)), D(40, AT(V, viewD40)), U8B(64, AT(V, pen)), U8B(65, AT(V, holdFrames)),
        U8B(66, AT(V, orbitFlags)), H(68, AT(V, rowsPerHalfTurn)), H(70, AT(V, posPerTurn)),
        S(72, AT(V, camName), 32), D(104, AT(V, lowElev)), D(112, AT(V, highElev)), D(120, AT(V, orbitRadius))},
       CheckCamera},
  };
  return groups;
}

#undef AT

}  // namespace

// Must name the same sections as the table. An entry whose section is absent here would never be
// reached, because gathering and taking both return early.
bool IsDraftingToolSect(int16_t id) {
  return id == 323 || id == 324 || id == 515 || id == 451 || id == 284 || id == 464 || id == 456;
}

bool GatherDraftingToolSect(int16_t id, uint8_t* img) {
  if (!IsDraftingToolSect(id)) return false;
  for (const ToolValues& g : Groups()) {
    // The loop goes on after a match, since a section can have several entries: 323 has five and
    // 284 has four.
    if (g.sect != id) continue;
    const auto* rec = static_cast<const uint8_t*>(g.record());
    for (const Bind& b : g.binds) Put(b, rec, img);
  }
  return true;
}

// True means that the section belongs here, not that its values were accepted; a refused tool is
// not reported.
bool TakeDraftingToolSect(int16_t id, uint8_t* img) {
  if (!IsDraftingToolSect(id)) return false;
  for (const ToolValues& g : Groups()) {
    if (g.sect != id) continue;
    auto* rec = static_cast<uint8_t*>(g.record());
    // A working copy of the tool's record takes the fields; the tool takes the copy when it passes.
    std::vector<uint8_t> work(rec, rec + g.size);
    bool ok = true;
    // Get stands before the && so that it runs for every field, while one failure is enough to
    // keep the result false.
    for (const Bind& b : g.binds) ok = Get(b, img, work.data()) && ok;
    if (ok && g.check(work.data())) std::memcpy(rec, work.data(), g.size);
  }
  if (id == 324) {
    // The linear dimension tool draws its texts with its copies of the shared text values.
    LinDimSettings& lin = LinDimDefaults();
    // Read after the loop, so these are the values in force: the file's when they passed,
    // otherwise the earlier ones. Either way the linear dimension tool's copies agree with the
    // shared record.
    const DimTextSettings& text = ToolDefaults().dimText;
    // Narrowed to the signed byte form: a shared pen of 200 becomes -56 here, while the shared
    // record keeps 200.
    lin.textPen = static_cast<int8_t>(text.textPen);
    lin.textSize = text.textSize;
    lin.font = text.textFont;
  }
  // Fields of a refused tool are overwritten with its own values. A fill layer of 9000, for
  // instance, is refused and the image gets back the layer the fill tool still uses.
  GatherDraftingToolSect(id, img);
  return true;
}
