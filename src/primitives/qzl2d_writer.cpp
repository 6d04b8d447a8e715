/*
 * Writes plan elements as the text statements of a 2D script. BeginQZL2D must succeed first, since
 * the PutQZL2D functions do nothing until it sets gQ2.began. They share gQ2, which remembers the
 * pen, material, line type and style last written, so that a repeated setting adds no line, and
 * gathers the extent and the pictures. WriteQZL2DFromSel begins a write, switches the draw target
 * to the script and lets the plan drawing run. It does not end the write: EndQZL2D has to follow,
 * to store the pictures and free the lists.
 */
#include "primitives/qzl2d_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/draw_modes.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/string_lists.h"
#include "base/text_styles.h"
#include "base/user_break.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/selection.h"
#include "geom/points_boxes.h"
#include "M/model_lib_part.h"
#include "M/part_frame.h"
#include "library/loaded_lib.h"
#include "library/script_globals.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_redraw.h"
#include "primitives/opening_conversion.h"
#include "primitives/prim_driver.h"
#include "primitives/qzl3d_writer.h"
#include "primitives/qzl_text.h"
#include "windows/progress_win.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kQ2Failed = -1111;
constexpr int16_t kQ2ProgressTitle = 92;
constexpr int32_t kQ2ProgressDelay = 600;
constexpr int16_t kQ2NameFormats = 2008;
constexpr int16_t kQ2StyleFormat = 12;
constexpr double kQ2HalfPi = 1.5707963267948966;
// Ten degrees: a note whose slant lies between 80 and 100 degrees counts as upright.
constexpr double kQ2SlantTolerance = 0.17453292519943295;
constexpr double kQ2DegPerRad = 57.29577951308232;
const std::string kQ2Indent(8, ' ');

struct Q2State {
  bool began = false;
  bool selOnly = false;
  int16_t lastPen = 0;
  int16_t lastMaterial = 0;
  // The write starts as if line type 1 were already set, so elements of that type write no line
  // type statement until another type has been used.
  int16_t lastLineType = 1;
  // Style numbers used are above 0, so 0 makes the first text write its SET STYLE.
  int32_t lastStyle = 0;
  // True while a style table made by BeginQZL2D is waiting to be freed; Q2EndLists relies on it to
  // free the table once.
  bool styleTable = false;
  // The pictures met, numbered from 1 in the order first met (the bytes of each).
  std::vector<std::string> pictures;
  // What the write covers.
  bool anyPoint = false;
  double vars[kScriptGlobalCount] = {};  // the script globals' values last written as comments
  Box extent{};
};
Q2State gQ2;
// The part's A and B the script is scaled against, when the caller knows them.
struct {
  bool set = false;
  double a = 0.0, b = 0.0;
} gQ2Sizes;

// Widens the extent to take in a point with a radius around it: (2, 3) with radius 1 covers 1 to 3
// in x and 2 to 4 in y. A point that is not finite is ignored, because it would spoil the box for
// the rest of the write; a radius that is not finite counts as 0.
void Q2Cover(const Coord& p, double r = 0.0) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  r = std::isfinite(r) ? std::fabs(r) : 0.0;
  if (!gQ2.anyPoint) {
    gQ2.extent = Box{p.x - r, p.y - r, p.x + r, p.y + r};
    gQ2.anyPoint = true;
    return;
  }
  gQ2.extent.xMin = std::min(gQ2.extent.xMin, p.x - r);
  gQ2.extent.yMin = std::min(gQ2.extent.yMin, p.y - r);
  gQ2.extent.xMax = std::max(gQ2.extent.xMax, p.x + r);
  gQ2.extent.yMax = std::max(gQ2.extent.yMax, p.y + r);
}

std::string Q2Join(std::initializer_list<std::string> items) {
  std::string s;
  for (const std::string& item : items) {
    if (!s.empty()) s += ", ";
    s += item;
  }
  return s;
}

// A statement of several lines: every line but the last ends with ", ".
void Q2PutLines(const std::string& head, const std::vector<std::string>& rows) {
  // Without rows the head must not end in a comma, which would announce a further line of the
  // statement.
  if (rows.empty()) {
    PutQZLLine(head);
    return;
  }
  PutQZLLine(head + ",");
  for (size_t i = 0; i < rows.size(); ++i) PutQZLLine(kQ2Indent + rows[i] + (i + 1 < rows.size() ? "," : ""));
}

// A pen of 0 or less writes nothing and leaves the pen in force, so callers whose pens may be
// negative pass the absolute value.
void Q2Pen(int16_t pen) {
  if (pen <= 0 || pen == gQ2.lastPen) return;
  gQ2.lastPen = pen;
  PutQZLLine("PEN     " + QZLInt(pen));
}

void Q2Material(int16_t material) {
  if (material == gQ2.lastMaterial) return;
  gQ2.lastMaterial = material;
  if (material <= 0) {
    PutQZLLine("SET MATERIAL 0");
    return;
  }
  PutQZLLine("SET MATERIAL " + QZLAttrName(kAttrMaterial, material));
}

// A line type without a name is written as 0; only a change is written.
void Q2LineType(int16_t lineType) {
  if (lineType == gQ2.lastLineType) return;
  // The type is remembered even when it has no name, so a run of elements with the same nameless
  // type writes the 0 once.
  gQ2.lastLineType = lineType;
  char name[32] = "";
  if (GetAttrName(kAttrLineType, lineType, name) != 0 || name[0] == '\0') {
    PutQZLLine("SET LINE_TYPE 0");
    return;
  }
  PutQZLLine("SET LINE_TYPE " + QZLAttrName(kAttrLineType, lineType));
}

// Unlike the pen and the line type, the fill is not remembered: it is written again for each
// filled polygon. A fill without a name writes nothing, which leaves the previous fill in force.
void Q2Fill(int16_t fill) {
  char name[32] = "";
  if (GetAttrName(kAttrFill, fill, name) != 0 || name[0] == '\0') return;
  PutQZLLine("SET FILL " + QZLAttrName(kAttrFill, fill));
}

void Q2Hotspot(const Coord& p) { PutQZLLine("HOTSPOT2 " + Q2Join({QZLLength(p.x), QZLLength(p.y)})); }

void Q2Add(const Coord& p) { PutQZLLine("ADD2     " + Q2Join({QZLLength(p.x), QZLLength(p.y)})); }
void Q2Mul(double a, double b) { PutQZLLine("MUL2     " + Q2Join({QZLLength(a), QZLLength(b)})); }
void Q2Rot(double radians) { PutQZLLine("ROT2     " + QZLReal(radians * kQ2DegPerRad)); }
// Takes back the last n transformations. Callers count the ones they wrote, as a wrong count would
// shift whatever the script draws next.
void Q2Del(int32_t n) {
  if (n > 0) PutQZLLine("DEL     " + QZLInt(n));
}

// The text style: found or added in the style list, its name from format 12 of list 2008; a new one is
// defined first. False when nothing names the style (the text is then written in the last one).
void Q2Style(int16_t font, uint8_t anchor, double size, uint8_t face, double slant) {
  int32_t n = 0;
  // When the style was not known it has just been added to the list, so its definition must be
  // written before SET STYLE can name it.
  const bool known = FindOrAddStyle(font, nullptr, anchor, face, 0, size, slant, &n);
  if (n <= 0 || n == gQ2.lastStyle) return;
  // The format must hold exactly one conversion, %d (a resource is data, not code).
  char format[256] = "";
  const char* pct = GetStrfText(format, kQ2NameFormats, kQ2StyleFormat) ? std::strchr(format, '%') : nullptr;
  // A format such as "Text %d" passes and gives "Text 3" for style 3. One with "%5d", "%s" or a
  // second percent sign is refused, because snprintf would read it differently or expect arguments
  // that are not passed; the style is then MX_STYLE_3.
  const bool usable = pct != nullptr && pct[1] == 'd' && std::strchr(pct + 2, '%') == nullptr;
  char styleName[64] = "";
  std::snprintf(styleName, sizeof styleName, usable ? format : "MX_STYLE_%d", static_cast<int>(n));
  if (!known) {
    // The sign bit of the font id chooses the vector fonts.
    // A font the list of its sign does not name is looked for in the other list; the default plan
    // font (-1) by the font it stands for.
    char fontName[256] = "";
    const auto named = [&](bool vector, int16_t id) {
      fontName[0] = '\0';
      return GetCoreHooks().getFontNameById(vector, id, fontName) && fontName[0] != '\0';
    };
    const auto family = [&](int16_t id) {
      unsigned char p[256] = {};
      tb::GetFontName(id, p);
      std::snprintf(fontName, sizeof fontName, "%.*s", static_cast<int>(p[0]), reinterpret_cast<const char*>(p + 1));
      return fontName[0] != '\0';
    };
    const int16_t plain = font == -1 ? GetDefPlanFont() : font;
    if (!named(font < 0, font) && !named(font >= 0, font) && !named(false, plain) && !family(plain)) return;
    // The last number of the definition is the slant for these two font ids and the face for the
    // others.
    const bool slantForm = font == -1 || static_cast<uint16_t>(font) == 0xFE00;
    PutQZLLine("DEFINE STYLE    " + QuoteQZLText(styleName) + " " + QuoteQZLText(fontName) + ",");
    PutQZLLine(kQ2Indent + QZLLength(size) + ", " + QZLInt(anchor) + ", " +
               (slantForm ? QZLLength(slant) : QZLInt(face)));
  }
  gQ2.lastStyle = n;
  PutQZLLine("SET STYLE " + QuoteQZLText(styleName));
}

// A text at a point: turned about it when the angle is not 0.
void Q2TextAt(const Coord& p, double angle, const char* text) {
  Q2Cover(p);
  const std::string quoted = QuoteQZLText(text);
  // The origin is moved to the point before the turn, so the text at 0, 0 turns about its own
  // point. The two transformations are then deleted. The extent takes in the point alone, not the
  // width of the text.
  if (std::fabs(angle) > 1e-9) {
    Q2Add(p);
    Q2Rot(angle);
    PutQZLLine("TEXT2    " + Q2Join({QZLLength(0.0), QZLLength(0.0), quoted}));
    Q2Del(2);
    return;
  }
  PutQZLLine("TEXT2    " + Q2Join({QZLLength(p.x), QZLLength(p.y), quoted}));
}

// The POLY2_A rows of contours with their arcs: status 1, -1 for a contour's last point; a point an
// arc starts at is followed by the arc's centre (status 900) and its angle (status 4001).
std::vector<std::string> Q2PolyRows(int32_t nContours, const Coord* coords, const int32_t* ends, int32_t nArcs,
                                    const PolyArc* arcs, int32_t* arcRows) {
  std::vector<std::string> rows;
  *arcRows = 0;
  for (int32_t c = 1; c <= nContours; ++c) {
    // Points and contours count from 1, and ends[0] is 0. With ends 0, 4, 7 the first contour is
    // points 1 to 4 and the second is points 5 to 7.
    const int32_t first = ends[c - 1] + 1, last = ends[c];
    for (int32_t i = first; i <= last; ++i) {
      Q2Cover(coords[i]);
      rows.push_back(Q2Join({QZLLength(coords[i].x), QZLLength(coords[i].y), QZLInt(i == last ? -1 : 1)}));
      // The test i < last keeps coords[i + 1] inside the contour, so an arc said to start at a
      // contour's last point is passed over.
      for (int32_t a = 0; arcs != nullptr && a < nArcs && i < last; ++a) {
        if (arcs[a].begInd != i) continue;
        Coord centre{};
        // Without a centre the edge stays straight, and no rows are added or counted.
        if (!CalcArcCenter(&coords[i], &coords[i + 1], arcs[a].arcAng, &centre)) continue;
        // Both extra rows count as points in the statement's head, which is why the caller adds
        // arcRows: a contour of 5 points with one arc is announced as 7.
        rows.push_back(Q2Join({QZLLength(centre.x), QZLLength(centre.y), QZLInt(900)}));
        rows.push_back(Q2Join({QZLLength(0.0), QZLLength(arcs[a].arcAng * kQ2DegPerRad), QZLInt(4001)}));
        *arcRows += 2;
        break;
      }
    }
  }
  return rows;
}

// The contours the record gives must hold together: ends rising from 0 and the points present.
bool Q2ContoursOk(int32_t nContours, const Coord* coords, const int32_t* ends) {
  if (coords == nullptr || ends == nullptr || nContours < 1 || ends[0] != 0) return false;
  for (int32_t c = 1; c <= nContours; ++c) {
    if (ends[c] <= ends[c - 1]) return false;
  }
  return true;
}

// Runs at the beginning and at the end of a write, so a write that was never ended leaves no
// pictures or style table behind for the next one. The extent is kept and can still be asked for
// after the end.
void Q2EndLists() {
  gQ2.pictures.clear();
  if (gQ2.styleTable) FreeStyleTable();
  gQ2.styleTable = false;
  gQ2.began = false;
}

}  // namespace

namespace {

// The groups of script globals written as comments, with the form of each: integer, length or real.
enum class Q2Form { kInt, kLength, kReal };
struct Q2Var {
  int16_t index;
  Q2Form form;
};
constexpr Q2Var kQ2Environment[] = {{0, Q2Form::kInt},     {1, Q2Form::kLength},  {13, Q2Form::kInt},
                                    {14, Q2Form::kInt},    {15, Q2Form::kInt},    {16, Q2Form::kLength},
                                    {36, Q2Form::kLength}, {37, Q2Form::kLength}, {38, Q2Form::kLength},
                                    {39, Q2Form::kLength}, {40, Q2Form::kLength}, {41, Q2Form::kLength},
                                    {42, Q2Form::kLength}, {43, Q2Form::kLength}, {44, Q2Form::kLength},
                                    {45, Q2Form::kInt},    {46, Q2Form::kReal}};
constexpr Q2Var kQ2Placement[] = {{2, Q2Form::kLength}, {3, Q2Form::kLength}, {4, Q2Form::kInt},
                                  {5, Q2Form::kInt},    {6, Q2Form::kInt},    {7, Q2Form::kInt},
                                  {8, Q2Form::kInt},    {17, Q2Form::kLength}, {26, Q2Form::kInt}};
constexpr Q2Var kQ2Symbol[] = {{9, Q2Form::kLength},  {10, Q2Form::kLength}, {11, Q2Form::kInt},
                               {12, Q2Form::kInt},    {27, Q2Form::kLength}, {28, Q2Form::kLength},
                               {29, Q2Form::kLength}, {30, Q2Form::kInt},    {31, Q2Form::kLength},
                               {33, Q2Form::kReal},   {35, Q2Form::kInt},    {47, Q2Form::kInt},
                               {48, Q2Form::kReal},   {49, Q2Form::kLength}, {50, Q2Form::kLength},
                               {51, Q2Form::kLength}};

// "!A_ =   value" (A_ .. Z_, then A~ .. Z~) for each global of the group whose value differs from the
// one last written; the value is then remembered. A value that is not finite is not written.
template <size_t N>
void Q2VarComments(const Q2Var (&group)[N], const double* globals) {
  if (gPrimAbort != 0) return;
  for (const Q2Var& v : group) {
    const double value = globals[v.index];
    double& written = gQ2.vars[v.index];
    // A skipped value is not remembered, so small changes add up: after 1.0, a value of 1.00005 is
    // passed over, but 1.00015 is written although it is only 0.0001 further on.
    if (!std::isfinite(value) || !(std::fabs(value - written) > 0.0001)) continue;
    written = value;
    std::string text;
    if (v.form == Q2Form::kInt) {
      char digits[32];
      // The value is cut towards zero, so 2.9 is written as 2, and clamped to the 32-bit range
      // first, because converting a double that does not fit the integer type is undefined.
      std::snprintf(digits, sizeof digits, "%6ld", static_cast<long>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0)));
      text = digits;
    } else {
      text = v.form == Q2Form::kLength ? QZLLength(value) : QZLReal(value);
    }
    // The letters start again after 26: index 4 gives E_ and index 28 gives C~.
    const char letter = static_cast<char>('A' + (v.index < 26 ? v.index : v.index - 26));
    PutQZLLine(std::string("!") + letter + (v.index < 26 ? "_" : "~") + " =   " + text);
  }
}

}  // namespace

int16_t BeginQZL2D(int16_t fileRef, const char* docName) {
  Q2EndLists();
  SetQZLOutput(fileRef);
  SetQZLUnitsFromPrefs();
  // On this failure gQ2.began is still false, so later PutQZL2D calls write nothing.
  if (InitStyleTable() != 0) return kQ2Failed;
  gQ2.styleTable = true;
  gQ2.began = true;
  gQ2.lastPen = 0;
  gQ2.lastMaterial = 0;
  gQ2.lastLineType = 1;
  gQ2.lastStyle = 0;
  gQ2.anyPoint = false;
  // The comment block (as the 3D writer's), then the part's scaling by A and B against the sizes
  // the part was made at.
  PartFrame frame{};
  // Without a file there is no header, and the frame keeps its zero sizes, which become a scale of
  // 1 below unless the caller has set the sizes.
  if (fileRef != 0) {
    char version[16];
    std::snprintf(version, sizeof version, "%-5.2f", 5.1);
    WriteQZLTextHeader(fileRef, docName != nullptr ? docName : "", docName != nullptr ? docName : "", version, &frame);
  }
  // Sizes set by the caller take precedence over those the header gave.
  if (gQ2Sizes.set) {
    frame.a = gQ2Sizes.a;
    frame.b = gQ2Sizes.b;
  }
  // A size within 0.0001 of 0 is replaced by 1, to keep the script from dividing by zero. A part
  // made 2 wide gets A/2.000000, so calling it with A = 3 stretches it by 1.5.
  const double a = std::fabs(frame.a) > 0.0001 ? frame.a : 1.0;
  const double b = std::fabs(frame.b) > 0.0001 ? frame.b : 1.0;
  char line[128];
  std::snprintf(line, sizeof line, "MUL2     A/%lf, B/%lf", a, b);
  PutQZLLine(line);
  // Every global differs from the block at first, so that the header writes them all.
  const double* globals = ScriptGlobals();
  // A global of 2.5 is remembered as -2.5 and one of 0 as -1, values that Q2VarComments will find
  // different.
  for (int32_t i = 0; i < kScriptGlobalCount; ++i) gQ2.vars[i] = globals[i] != 0.0 ? -globals[i] : -1.0;
  Q2VarComments(kQ2Environment, globals);
  Q2VarComments(kQ2Placement, globals);
  Q2VarComments(kQ2Symbol, globals);
  return 0;
}

// Stores the pictures in the order of their numbers, so that a PICTURE2 statement finds its own.
// The first error stops the storing and is returned, but the lists are freed in either case. A
// partFileRef of 0 stores none.
int16_t EndQZL2D(int16_t partFileRef) {
  int16_t err = 0;
  for (size_t i = 0; partFileRef != 0 && err == 0 && i < gQ2.pictures.size(); ++i) {
    const std::string& bytes = gQ2.pictures[i];
    err = WritePreviewSection(partFileRef, static_cast<uint8_t>(std::min<size_t>(i + 1, 255)), bytes.data(),
                               static_cast<int32_t>(bytes.size()));
  }
  Q2EndLists();
  return err;
}

// Has to be called before BeginQZL2D, which reads the sizes when it writes the scaling line. They
// stay in force for later writes until this is called again.
void SetQZL2DPartSizes(bool set, double a, double b) {
  gQ2Sizes.set = set;
  gQ2Sizes.a = a;
  gQ2Sizes.b = b;
}

// EndQZL2D empties the list, so the count has to be asked for before it.
int32_t QZL2DPictureCount() { return static_cast<int32_t>(gQ2.pictures.size()); }

// Returns 0, -1111 when the write could not begin, or 1 when memory ran out on the way. The draw
// target and the recording and removing flags are global, so they are saved first and put back on
// both the good and the failing path.
int16_t WriteQZL2DFromSel(int16_t fileRef, const char* docName, int32_t flags) {
  uint8_t& target = gDrawTarget();
  const uint8_t savedTarget = target;
  const uint8_t savedRecording = gRecording();
  const uint8_t savedRemoving = gRemoving();
  target = kTargetQzl;
  gRecording() = 0;
  gRemoving() = 0;
  // Either of the two lowest flag bits turns on the hotspots at polygon and polyline points.
  // BeginQZL2D does not reset this field, so it can be set ahead of that call.
  gQ2.selOnly = (flags & 3) != 0;
  PushCursor(0);
  BeginInterruptible(true);
  // Cleared first, so that the flag read at the end tells of this write and not of earlier work.
  ClearMemFullFlag();
  const int16_t err = BeginQZL2D(fileRef, docName);
  if (err == 0) {
    StartProgress(kQ2ProgressTitle, 1, kQ2ProgressDelay);
    if ((flags & kQZL2DMarkedOnly) != 0) {
      // The selected elements as the drawing's marks, those of the caller put back after.
      SelFlags saved{};
      SaveSelFlags(&saved);
      // The current handles are emptied once saved, so that the new flags and their disposal below
      // do not touch the caller's.
      for (tb::Handle& h : CurSelFlags().flags) h = nullptr;
      if (NewSelFlags() == 0) {
        SelListToFlags(false, false, false, true);
        DrwMarkedElems();
        DisposeSelFlags();
      } else {
        SetMemFullFlag();
      }
      RestoreSelFlags(saved);
    } else {
      DrwPlanElems(reinterpret_cast<tb::GrafPtr>(FindWin(20)));
    }
    StopProgress();
  }
  EndInterruptible(true);
  PopCursor();
  target = savedTarget;
  gRecording() = savedRecording;
  gRemoving() = savedRemoving;
  if (err != 0) return err;
  return MemFullFlag() != 0 ? 1 : 0;
}

// While no point has been covered the result is false and *box is left as it was.
bool QZL2DExtent(Box* box) {
  if (!gQ2.anyPoint || box == nullptr) return false;
  *box = gQ2.extent;
  return true;
}

void PutQZL2DLineRec(const Line* line) {
  if (!gQ2.began || line == nullptr || gPrimAbort != 0) return;
  Q2Pen(line->head.state);
  Q2LineType(line->lineType);
  Q2Cover(line->beg);
  Q2Cover(line->end);
  PutQZLLine("LINE2    " + Q2Join({QZLLength(line->beg.x), QZLLength(line->beg.y), QZLLength(line->end.x),
                                    QZLLength(line->end.y)}));
}

void PutQZL2DPolyline(int16_t pen, int16_t lineType, int32_t count, const Coord* points, int16_t step) {
  if (!gQ2.began || gPrimAbort != 0) return;
  // Pen and line type come before the point test, so even a polyline too short to be written can
  // change them.
  Q2Pen(pen);
  Q2LineType(lineType);
  if (count < 3 || points == nullptr) return;
  // A step below 1 would keep the loop from moving on. The points here count from 0, unlike those
  // of the polygon functions.
  if (step < 1) step = 1;
  std::vector<std::string> rows;
  std::vector<Coord> written;
  for (int32_t i = 0; i < count; i += step) {
    rows.push_back(Q2Join({QZLLength(points[i].x), QZLLength(points[i].y)}));
    written.push_back(points[i]);
    Q2Cover(points[i]);
  }
  Q2PutLines("POLY2    " + Q2Join({QZLInt(count / step), QZLInt(1)}), rows);
  if (gQ2.selOnly) {
    for (const Coord& p : written) Q2Hotspot(p);
  }
}

void PutQZL2DPolygon(int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends,
                     int32_t nArcs, const PolyArc* arcs) {
  if (!gQ2.began || gPrimAbort != 0) return;
  // A pen of 0 leaves the pen as it is; a negative one is used by its absolute value.
  if (pen != 0) Q2Pen(static_cast<int16_t>(std::abs(pen)));
  Q2LineType(lineType);
  if (!Q2ContoursOk(nContours, coords, ends) || ends[nContours] < 3) return;
  int32_t arcRows = 0;
  const std::vector<std::string> rows = Q2PolyRows(nContours, coords, ends, nArcs, arcs, &arcRows);
  Q2PutLines("POLY2_A  " + Q2Join({QZLInt(ends[nContours] + arcRows), QZLInt(1), QZLInt(0)}), rows);
  if (gQ2.selOnly) {
    // The hotspots go to the first contour alone, points 1 to ends[1]; holes get none.
    for (int32_t i = 1; i <= ends[1]; ++i) Q2Hotspot(coords[i]);
  }
}

void PutQZL2DFill(int16_t contourPen, int16_t fillPen, int16_t lineType, int16_t fillInd, int32_t nContours,
                  const Coord* coords, const int32_t* ends, int32_t nArcs, const PolyArc* arcs) {
  if (!gQ2.began || gPrimAbort != 0) return;
  Q2LineType(lineType);
  // Mode 3 draws contour and fill, mode 2 the fill alone, in which case the fill pen also serves
  // as the current pen. A contour pen of 0 with fill pen -5 gives PEN 5, mode 2 and a last number
  // of 5.
  const int16_t mode = contourPen != 0 ? 3 : 2;
  Q2Pen(static_cast<int16_t>(std::abs(contourPen != 0 ? contourPen : fillPen)));
  Q2Fill(fillInd);
  if (!Q2ContoursOk(nContours, coords, ends) || ends[nContours] < 3) return;
  int32_t arcRows = 0;
  const std::vector<std::string> rows = Q2PolyRows(nContours, coords, ends, nArcs, arcs, &arcRows);
  Q2PutLines("POLY2_A  " + Q2Join({QZLInt(ends[nContours] + arcRows), QZLInt(mode), QZLInt(std::abs(fillPen))}), rows);
  if (gQ2.selOnly) {
    for (int32_t i = 1; i <= ends[1]; ++i) Q2Hotspot(coords[i]);
  }
}

void PutQZL2DSpline(const Spline* spline, const Coord* points, const SplineDir* items, int32_t count) {
  if (!gQ2.began || spline == nullptr || points == nullptr || items == nullptr || count < 2) return;
  Q2Pen(spline->head.state);
  Q2LineType(spline->lineType);
  // The two bytes become bits of one number: the first adds 1, the second 2, both together 3.
  const int32_t status = (spline->bytes104[0] != 0 ? 1 : 0) + (spline->bytes104[1] != 0 ? 2 : 0);
  std::vector<std::string> rows;
  for (int32_t i = 0; i < count; ++i) {
    Q2Cover(points[i]);
    rows.push_back(Q2Join({QZLLength(points[i].x), QZLLength(points[i].y), QZLLength(items[i].dirAng * kQ2DegPerRad),
                           QZLLength(items[i].lenPrev), QZLLength(items[i].lenNext)}));
  }
  Q2PutLines("SPLINE2A " + Q2Join({QZLInt(count), QZLInt(status)}), rows);
}

void PutQZL2DArc(int16_t pen, int16_t lineType, double axisRatio, Coord centre, double radius, double begDeg,
                 double endDeg) {
  if (!gQ2.began) return;
  Q2Pen(pen);
  Q2LineType(lineType);
  // An ellipse is covered by a circle of its longer half axis, whatever part of it the arc draws,
  // so the extent may be larger than the arc.
  Q2Cover(centre, radius * std::max(1.0, axisRatio > 0.0 ? 1.0 / axisRatio : 1.0));
  if (!(axisRatio > 0.0) || std::fabs(axisRatio - 1.0) < 1e-9) {
    PutQZLLine("ARC2     " + Q2Join({QZLLength(centre.x), QZLLength(centre.y), QZLLength(radius), QZLReal(begDeg),
                                     QZLReal(endDeg)}));
    return;
  }
  // An ellipse is written as an arc of radius 1 under a scale: radius 2 with ratio 0.5 gives MUL2
  // 2, 4. The move comes before the scale, so that the centre itself is not scaled.
  Q2Add(centre);
  Q2Mul(radius, radius / axisRatio);
  PutQZLLine("ARC2     " + Q2Join({QZLLength(0.0), QZLLength(0.0), QZLLength(1.0), QZLReal(begDeg), QZLReal(endDeg)}));
  Q2Del(2);
}

void PutQZL2DCircle(const Arc* circle) {
  if (!gQ2.began || circle == nullptr) return;
  Q2Pen(circle->head.state);
  Q2LineType(circle->lineType);
  const double ratio = circle->axisRatio;
  Q2Cover(circle->centre, circle->radius * std::max(1.0, ratio > 0.0 ? 1.0 / ratio : 1.0));
  // The ratio counts only when the record is marked elliptic; a ratio of 0 or less, or within
  // 0.0001 of 1, gives a plain circle too. Otherwise a unit circle is scaled as in PutQZL2DArc.
  if (circle->elliptic == 0 || !(ratio > 0.0) || std::fabs(ratio - 1.0) < 0.0001) {
    PutQZLLine("CIRCLE2  " + Q2Join({QZLLength(circle->centre.x), QZLLength(circle->centre.y), QZLLength(circle->radius)}));
    return;
  }
  Q2Add(circle->centre);
  Q2Mul(circle->radius, circle->radius / ratio);
  PutQZLLine("CIRCLE2  " + Q2Join({QZLLength(0.0), QZLLength(0.0), QZLLength(1.0)}));
  Q2Del(2);
}

void PutQZL2DText(const Note& note, const char* text) {
  if (!gQ2.began || text == nullptr || text[0] == '\0') return;
  if (note.head.state > 0) Q2Pen(note.head.state);
  const uint8_t face = std::fabs(note.slant - kQ2HalfPi) > kQ2SlantTolerance ? 2 : 0;
  Q2Style(note.font, 7, note.size, face, note.slant);
  // The note's point is its baseline; the style's anchor 7 is the bottom of the text's box.
  double h = 0.0, a = 0.0;
  MeasureTextLine(note.font, face, note.slant, note.size, -1.0, &h, &a);
  // The shift is taken at drawing scale and runs at right angles to the text: straight down at
  // angle 0, towards positive x at 90 degrees. With h 5, a 4 and factor 0.1 it is 0.1.
  const double d = (h - a) * CurDrawScale().factor;
  const Coord p{note.pos.x + d * std::sin(note.angle), note.pos.y - d * std::cos(note.angle)};
  Q2TextAt(p, note.angle, text);
}

void PutQZL2DTextBlock(const Word& word, const TextBoxRec& box, const char* chars, int32_t textLen,
                       const int16_t* lineStarts, int32_t startCount) {
  if (!gQ2.began || chars == nullptr || lineStarts == nullptr || startCount < 2 || textLen < 0) return;
  if (word.head.state > 0) Q2Pen(word.head.state);
  Q2Style(word.font, 1, word.textSize, word.face, word.slant);
  const double scale = CurDrawScale().factor;
  double h = 0.0, b = 0.0;
  MeasureTextLine(word.font, word.face, word.slant, word.textSize, word.spacing, &h, &b);
  const double sn = std::sin(word.angle), c = std::cos(word.angle);
  // Line n ends where line n + 1 starts, so startCount entries describe at most startCount - 1
  // lines, whatever the record's own count says.
  const int32_t lines = std::min<int32_t>(std::max<int32_t>(word.lineCount, 0), startCount - 1);
  char line[256];
  for (int32_t n = 1; n <= lines; ++n) {
    // An empty line writes nothing but keeps its place, as the height below is worked out from n.
    if (GetTextLine(chars, textLen, lineStarts, n, word.just == -1, line) <= 0 || line[0] == '\0') continue;
    const double w = MeasureTextWidth(word.font, word.face, word.slant, word.textSize, line) * scale;
    Coord p{box.box.xMin, box.box.yMax - (n - 1) * h * scale};
    if (word.just == -1) p.x = box.box.xMax - w;
    else if (word.just == 1) p.x = (box.box.xMax - w + box.box.xMin) * 0.5;
    Coord turned{};
    RotCoordAround(&word.anchor, &p, &turned, sn, c);
    Q2TextAt(turned, word.angle, line);
  }
}

void PutQZL2DSymbol(int16_t kind, int32_t elemInd) {
  if (!gQ2.began || gPrimAbort != 0) return;
  const ElemTypeCode type = kind == 4 ? kLightType : kSymbType;
  // Element numbers run from 1 to the count; others are ignored, as are records whose state is 0
  // or less.
  if (elemInd < 1 || elemInd > GetElemCount(type, nullptr, true)) return;
  const ElemHead* rec = GetPlanElemRec(type, elemInd, false);
  if (rec == nullptr || rec->state <= 0) return;
  Symb s{};
  std::memcpy(&s, rec, sizeof s);
  // The part's globals as its 2D script would read them, as comments; the block is left as it was.
  double saved[kScriptGlobalCount];
  double* globals = ScriptGlobals();
  // The globals are put back after the comments, but gQ2.vars keeps this part's values, so the
  // next part writes only the ones that differ from them.
  std::memcpy(saved, globals, sizeof saved);
  FillScriptGlobals(kind == 4 ? 4 : 3, s.libInd, rec, false, false, 2, false);
  Q2VarComments(kQ2Placement, globals);
  Q2VarComments(kQ2Symbol, globals);
  std::memcpy(globals, saved, sizeof saved);
  Q2Pen(static_cast<int16_t>(std::abs(s.head.state)));
  Q2Material(s.material);
  Q2Cover(s.pos);
  // Counts the transformations written, for the DEL at the end: a part both turned and mirrored
  // has 3. They go out as move, turn, mirror, so the mirroring acts in the part's own axes.
  int32_t moves = 0;
  Q2Add(s.pos);
  ++moves;
  if (std::fabs(s.angle) > 1e-9) {
    Q2Rot(s.angle);
    ++moves;
  }
  if (s.mirror != 0) {
    PutQZLLine("MUL2     -1.0, 1.0");
    ++moves;
  }
  double refA = 0.0, refB = 0.0;
  PartRefSizes(s.libInd, &refA, &refB);
  tb::Handle params = nullptr;
  // The sizes in the record are factors of the part's reference sizes, and their sign is dropped:
  // a reference of 2 with a factor of -1.5 gives 3.
  GetInstanceParams(s.addPar, &params, refA * std::fabs(s.sizeX), refB * std::fabs(s.sizeY));
  WriteQZLCall(s.libInd, params);
  if (params != nullptr) DisposeHdl(params);
  Q2Del(moves);
}

void PutQZL2DPicture(int32_t pictMemo, double angle, Coord anchor, Coord corner, bool mirrored) {
  if (!gQ2.began) return;
  tb::Handle pict = nullptr;
  if (!GetPictMemo(pictMemo, &pict) || pict == nullptr) return;
  const int32_t size = tb::GetHandleSize(pict);
  std::string bytes;
  // The bytes are copied so that the handle can be disposed of at once; the list keeps its own
  // copy for EndQZL2D. A picture without bytes gets no number and no statement.
  if (size > 0) bytes.assign(reinterpret_cast<const char*>(*pict), static_cast<size_t>(size));
  tb::DisposeHandle(pict);
  if (bytes.empty()) return;
  // The same picture met again keeps its number.
  size_t number = 0;
  for (size_t i = 0; i < gQ2.pictures.size() && number == 0; ++i) {
    if (gQ2.pictures[i] == bytes) number = i + 1;
  }
  if (number == 0) {
    gQ2.pictures.push_back(bytes);
    number = gQ2.pictures.size();
  }
  // The two corners may come in any order: anchor (5, 1) and corner (2, 4) give the low point (2,
  // 1) and a size of 3 by 3.
  const Coord low{std::min(anchor.x, corner.x), std::min(anchor.y, corner.y)};
  Q2Cover(anchor);
  Q2Cover(corner);
  int32_t moves = 1;
  Q2Add(low);
  if (angle > 0.0) {
    Q2Rot(angle);
    ++moves;
  }
  if (mirrored) {
    PutQZLLine("MUL2     -1.0, 1.0");
    ++moves;
  }
  PutQZLLine("PICTURE2 " + Q2Join({QZLInt(static_cast<int32_t>(number)), QZLLength(std::fabs(corner.x - anchor.x)),
                                    QZLLength(std::fabs(corner.y - anchor.y)), QZLInt(0)}));
  Q2Del(moves);
}
