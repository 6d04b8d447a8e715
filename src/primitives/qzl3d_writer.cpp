/*
 * Turns the primitive calls of a model pass into the statements of a text script. WriteQZLFromSel
 * clears the writer state and installs the slot table through BeginQZLWrite, then BuildModelPrims
 * runs the pass and the slots write through PutQZLLine: the begin slot the header, the middle
 * slots the elements, the end slot the closing. The slots share gQW, whose last pen and material
 * suppress repeated statements, the body index ranges behind gQWBody, and the transformation count
 * gXformCount. BeginQZLWrite has to come before the pass, since it resets that state and sets the
 * output. WriteQZLCall and PutQZLHeader can also be called without a pass.
 */
#include "primitives/qzl3d_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/fail_code.h"
#include "base/file_layer.h"
#include "base/number_texts.h"
#include "base/sounds.h"
#include "base/string_lists.h"
#include "database/stories.h"
#include "dialogs/alerts.h"
#include "geom/angles_arcs.h"
#include "library/loaded_lib.h"
#include "M/part_frame.h"
#include "base/memory_blocks.h"
#include "primitives/model_prims.h"
#include "primitives/qzl_text.h"
#include "script/body_build_state.h"

namespace {

// String list holding the leading texts of the placement lines and the text of the binary
// reference; PutQZLHeader picks them by item number.
constexpr int16_t kQWPlacementList = 10006;
constexpr int16_t kQWAlertList = 708, kQWSkippedAlert = 13;
constexpr int16_t kQWDoneSound = 2;
// Upper limit of parameters written in one CALL; WriteQZLCall ignores the records behind the 64th.
constexpr int32_t kQWMaxParams = 64;
// Byte offsets in a parameter record: its length is 4 bytes at 0, its type 2 bytes at 4, the value
// 8 bytes at 8 and the terminated name starts at 16. The name offset is also the smallest record
// length accepted.
constexpr int32_t kQWParamValueAt = 8, kQWParamNameAt = 16;
// Eight blanks, the width the statement keywords are padded to, so continuation lines start under
// the first operand.
const std::string kQWIndent(8, ' ');

// State of one write, replaced as a whole at each start so nothing carries over. lastMaterial and
// lastPen mirror what the script has set so far; began turns true only when the pass really calls
// the begin slot, which is how WriteQZLFromSel tells an empty result from a write that never
// started.
struct QZLWriterState {
  int16_t mode = 0;
  std::string docName;
  int16_t lastMaterial = 0, lastPen = 0, layer = 1;
  bool selOnly = false;
  bool began = false;
  int16_t ownerKind = 0;
  int32_t ownerIndex = 0, ownerSub = 0, ownerUnId = 0;
  int32_t blanked = 0;
};
QZLWriterState gQW;
// Filled in through the address given to InstallPrimDriver. It may be null when slots are driven
// without a body state, so each use tests it first.
BodyBuildState* gQWBody = nullptr;

// Once the abort flag is set the writing slots return without output. The begin and end slots do
// not ask, so an interrupted file still gets its END and is closed.
bool QWAborted() { return gPrimAbort != 0; }

std::string QWName(AttrKind kind, int16_t index) { return QZLAttrName(kind, index); }

// Quotes a text for the script and counts the texts that had characters blanked; the sum is what
// QZLBlankedTexts returns.
std::string QWQuoted(const char* text) {
  bool blanked = false;
  std::string q = QuoteQZLText(text, &blanked);
  if (blanked) ++gQW.blanked;
  return q;
}

// The four index ranges go back to "none" at a body boundary.
void QWResetRanges() {
  // With first -1 and last -2 the size last - first + 1 is 0, so an untouched range reads as
  // empty.
  if (gQWBody == nullptr) return;
  gQWBody->pgonFirst = gQWBody->edgeFirst = gQWBody->vertFirst = gQWBody->vectFirst = -1;
  gQWBody->pgonLast = gQWBody->edgeLast = gQWBody->vertLast = gQWBody->vectLast = -2;
}

// Extends a range by one item, numbering from 1: after a reset (-1, -2) the first call gives 1..1,
// the second 1..2.
void QWCountItem(int32_t& first, int32_t& last) {
  if (first < 1) first = last = 1;
  else ++last;
}

// A list of lines each ending in "," but the last.
void QWPutList(const std::vector<std::string>& lines) {
  // The last line gets no comma because a trailing one would continue the statement onto whatever
  // is written next.
  for (size_t i = 0; i < lines.size(); ++i) PutQZLLine(kQWIndent + lines[i] + (i + 1 < lines.size() ? "," : ""));
}

// Items broken into lines: after each item that is not the last the separator is ", " while the line
// is shorter than 65 characters, else ","; a line longer than 64 characters, or the last item, is
// written out and the next starts with 8 blanks.
void QWPutBroken(std::string line, const std::vector<std::string>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    line += items[i];
    const bool last = i + 1 == items.size();
    if (last) {
      PutQZLLine(line);
      return;
    }
    // The length is taken before the separator is added, so both tests below judge the same
    // number: at 64 characters the line gets a comma and a blank and goes on, at 65 it gets a bare
    // comma and is written out.
    const size_t before = line.size();
    line += before < 65 ? ", " : ",";
    if (before > 64) {
      PutQZLLine(line);
      line = kQWIndent;
    }
  }
  // Reached only with no items; the opening text is then written as it stands.
  PutQZLLine(line);
}

std::string QWJoin(const std::vector<std::string>& values) {
  std::string s;
  for (size_t i = 0; i < values.size(); ++i) s += (i > 0 ? ", " : "") + values[i];
  return s;
}

// Writes a material change only when the index differs from the last one.
void QWWriteMaterial(int16_t material) {
  if (material == gQW.lastMaterial) return;
  // Remembered before the name lookup, so a material without a name writes its SET MATERIAL 0 once
  // and not again for each following element that uses it.
  gQW.lastMaterial = material;
  char name[32] = "";
  if (GetAttrName(kAttrMaterial, material, name) != 0 || name[0] == '\0') {
    PutQZLLine("SET MATERIAL 0");
    return;
  }
  PutQZLLine("SET MATERIAL " + QWQuoted(name));
}

void QWWritePen(int16_t pen) {
  // Pen 0 or below means no pen of its own: the script keeps the current one and lastPen stays
  // valid.
  if (pen <= 0 || pen == gQW.lastPen) return;
  gQW.lastPen = pen;
  PutQZLLine("PEN     " + QZLInt(pen));
}

// ---- Begin and end ------------------------------------------------------------------------------

void QWBegin(int32_t, int32_t fileRef) {
  // Runs when the pass starts. The output must be set before the header, which goes to it; file
  // mode opens the file here, while in the other modes the caller has it open already. Those modes
  // also ask for the placement lines of the part frame.
  gQW.began = true;
  SetQZLOutput(static_cast<int16_t>(fileRef));
  QWResetRanges();
  if (gQW.mode == 0) {
    OpenFileRef(static_cast<int16_t>(fileRef), 2);
    PutQZLHeader(gQW.docName.c_str(), false, false);
  } else {
    PutQZLHeader(gQW.docName.c_str(), false, true);
  }
}

// Reports once, at the end, when an alert was raised during the pass. The flag is cleared after
// the alert, so the next write starts without it.
void QWEndAlertCheck() {
  if (IsAlertShown()) {
    StopAlertInd(kQWAlertList, kQWSkippedAlert, nullptr, true);
    SetAlertShown(false);
  }
}

// Stream mode: the file stays open for the caller.
void QWStreamEnd() {
  PlaySnd(kQWDoneSound);
  QWEndAlertCheck();
}

// The end slot of file mode: END has to be written before the file is closed. The mode is tested
// again because the table can be built for a mode other than the one in gQW.
void QWEnd() {
  PlaySnd(kQWDoneSound);
  if (gQW.mode == 0) {
    PutQZLLine("END");
    CloseFileRef(GetQZLOutput());
  }
  QWEndAlertCheck();
}

// Keeps which element the following primitives belong to; nothing is written.
void QWElemInfo(int16_t kind, int32_t index, int32_t sub, int32_t unId) {
  gQW.ownerKind = kind;
  gQW.ownerIndex = index;
  gQW.ownerSub = sub;
  gQW.ownerUnId = unId;
}

// ---- Element statements -------------------------------------------------------------------------

void QWWriteWall(const char* keyword, int16_t matA, int16_t matB, int16_t matEdge, const std::vector<double>& values,
               int32_t holeCount, tb::Handle holes, tb::Handle holeFlags, int32_t cutCount, tb::Handle cuts) {
  if (QWAborted()) return;
  // Counts beyond what the handles hold are not trusted.
  if (holeCount < 0 || (holeCount > 0 && (holes == nullptr || holeFlags == nullptr ||
                                          GetHdlSize(holes) / static_cast<int32_t>(4 * sizeof(double)) < holeCount ||
                                          GetHdlSize(holeFlags) / static_cast<int32_t>(sizeof(int16_t)) < holeCount)))
    holeCount = 0;
  // A bad count drops the whole list instead of cutting it short. A cut takes 4 doubles, 32 bytes:
  // a 64-byte handle holds 2, so a count of 3 becomes 0 and the wall is written without cuts.
  if (cutCount < 0 ||
      (cutCount > 0 && (cuts == nullptr || GetHdlSize(cuts) / static_cast<int32_t>(4 * sizeof(double)) < cutCount)))
    cutCount = 0;
  PutQZLLine(std::string(keyword) + QWName(kAttrMaterial, matA) + ", " + QWName(kAttrMaterial, matB) + ", " +
             QWName(kAttrMaterial, matEdge) + ",");
  std::string second = kQWIndent;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i == 6) second += ",";  // the curved wall's radius follows the thickness without a blank
    else if (i > 0) second += ", ";
    second += QZLLength(values[i]);
  }
  PutQZLLine(second + ",");
  const std::string f = QZLInt(15);
  PutQZLLine(kQWIndent + QWJoin({f, f, f, f}) + ",");
  // The comma is unconditional since the cut count follows even when there are no holes.
  PutQZLLine(kQWIndent + QZLInt(holeCount) + ",");
  const double* h = holeCount > 0 ? reinterpret_cast<const double*>(*holes) : nullptr;
  const int16_t* hf = holeCount > 0 ? reinterpret_cast<const int16_t*>(*holeFlags) : nullptr;
  for (int32_t i = 0; i < holeCount; ++i) {
    // Four lengths per hole, then its flag with the sign turned: a flag of 2 is written as -2.
    PutQZLLine(kQWIndent + QWJoin({QZLLength(h[4 * i]), QZLLength(h[4 * i + 1]), QZLLength(h[4 * i + 2]),
                               QZLLength(h[4 * i + 3]), QZLInt(-hf[i])}) +
               ",");
  }
  // The last fixed operand: with no cuts the statement ends here, so the comma depends on the
  // count.
  PutQZLLine(kQWIndent + QZLInt(cutCount) + (cutCount > 0 ? "," : ""));
  std::vector<std::string> lines;
  const double* c = cutCount > 0 ? reinterpret_cast<const double*>(*cuts) : nullptr;
  for (int32_t i = 0; i < cutCount; ++i)
    lines.push_back(QWJoin({QZLLength(c[4 * i]), QZLLength(c[4 * i + 1]), QZLLength(c[4 * i + 2]), QZLLength(c[4 * i + 3])}));
  QWPutList(lines);
}

void QWWall(int16_t matA, int16_t matB, int16_t, int16_t matEdge, double height, double x1, double x2, double x3,
            double x4, double thickness, int32_t holeCount, tb::Handle holes, tb::Handle holeFlags, int32_t cutCount,
            tb::Handle cuts) {
  QWWriteWall("cWALL_  ", matA, matB, matEdge, {height, x1, x2, x3, x4, thickness}, holeCount, holes, holeFlags,
            cutCount, cuts);
}

// Same statement layout as the straight wall with the radius as a seventh value, which QWWriteWall
// places directly behind the thickness.
void QWWallArc(int16_t matA, int16_t matB, int16_t, int16_t matEdge, double height, double x1, double x2, double x3,
               double x4, double thickness, double radius, int32_t holeCount, tb::Handle holes, tb::Handle holeFlags,
               int32_t cutCount, tb::Handle cuts) {
  QWWriteWall("bWALL_  ", matA, matB, matEdge, {height, x1, x2, x3, x4, thickness, radius}, holeCount, holes, holeFlags,
            cutCount, cuts);
}

// Gives a parameter's value as script text by its type code. Whole-number types are clamped to the
// 32-bit range and cut toward zero, so 2.9 gives 2 and 1e12 gives 2147483647. Line types,
// materials and fills are written as an IND lookup by name, not as their index. Codes without a
// case of their own are written as lengths.
std::string QWParamValue(int16_t type, double value, const char* text) {
  switch (type) {
    case 0: case 5: case 11: return QZLInt(static_cast<int32_t>(std::trunc(std::fmax(-2147483647.0, std::fmin(2147483647.0, value)))));
    case 3: case 4: case 6: case 7: return QZLReal(value);
    case 8: return "IND(LINE_TYPE," + QWName(kAttrLineType, static_cast<int16_t>(std::trunc(value))) + ")";
    case 9: return "IND(MATERIAL," + QWName(kAttrMaterial, static_cast<int16_t>(std::trunc(value))) + ")";
    case 10: return "IND(FILL," + QWName(kAttrFill, static_cast<int16_t>(std::trunc(value))) + ")";
    case 12: return QWQuoted(text);
    default: return QZLLength(value);
  }
}

void QWCallLibPart(int32_t, int32_t partIndex, tb::Handle params, int32_t, int32_t, const char*, uint8_t) {
  WriteQZLCall(partIndex, params);
}

}  // namespace

// Writes one CALL by walking the parameter records packed one after another in the handle. A part
// that is not loaded is called with an empty title; a null handle leaves out the word PARAMETERS.
void WriteQZLCall(int32_t partIndex, tb::Handle params) {
  if (QWAborted()) return;
  LoadedLibPartInfo info{};
  const char* title = GetLoadedLibPart(partIndex, &info) ? info.title : "";
  std::string line = "CALL    " + QWQuoted(title) + " ";
  if (params == nullptr) {
    PutQZLLine(line);
    return;
  }
  line += "PARAMETERS ";
  std::vector<std::string> items;
  const int32_t size = GetHdlSize(params);
  const char* p = reinterpret_cast<const char*>(*params);
  int32_t off = 0;
  while (static_cast<int32_t>(items.size()) < kQWMaxParams && size - off >= kQWParamNameAt) {
    int32_t len = 0;
    int16_t type = 0;
    double value = 0;
    // The fields are copied out with memcpy because a record starts wherever the one before it
    // ended, which need not be an aligned address.
    std::memcpy(&len, p + off, 4);
    // A length below 16 could not hold the fixed fields, and 0 would keep the loop on the same
    // record; one beyond the remaining bytes would read past the handle. Either ends the walk, and
    // the parameters gathered so far are still written.
    if (len < kQWParamNameAt || len > size - off) break;
    std::memcpy(&type, p + off + 4, 2);
    std::memcpy(&value, p + off + kQWParamValueAt, 8);
    // The name and a text parameter's text end at their terminators inside the record.
    const char* rec = p + off;
    std::string name(rec + kQWParamNameAt, strnlen(rec + kQWParamNameAt, static_cast<size_t>(len - kQWParamNameAt)));
    std::string text;
    // The text follows the name's terminator: for the name "A" it starts at 16 + 1 + 1 = 18. If
    // the name fills the record to its end, textAt is past len and the text stays empty.
    const int32_t textAt = kQWParamNameAt + static_cast<int32_t>(name.size()) + 1;
    if (type == 12 && textAt < len) text.assign(rec + textAt, strnlen(rec + textAt, static_cast<size_t>(len - textAt)));
    items.push_back(name + " = " + QWParamValue(type, value, text.c_str()));
    off += len;
  }
  if (items.empty()) {
    PutQZLLine(line);
    return;
  }
  QWPutBroken(line, items);
}

namespace {

void QWSlab(int16_t top, int16_t bottom, int16_t side, double thickness, int32_t n, const double* x, const double* y,
            const double* z, const int16_t* status, const char*) {
  // A negative count writes nothing at all, so no half statement is left in the script.
  if (QWAborted() || n < 0) return;
  PutQZLLine("cSLAB_  " + QWName(kAttrMaterial, top) + ", " + QWName(kAttrMaterial, bottom) + ", " +
             QWName(kAttrMaterial, side) + ",");
  PutQZLLine(kQWIndent + QZLInt(n) + ", " + QZLLength(thickness) + ",");
  std::vector<std::string> lines;
  for (int32_t i = 0; i < n; ++i)
    lines.push_back(QWJoin({QZLLength(x[i]), QZLLength(y[i]), QZLLength(z[i]), QZLInt(status[i])}));
  QWPutList(lines);
}

void QWRoof(int16_t m1, int16_t m2, int16_t m3, double thickness, int32_t n, const double* x, const double* y,
            const double* edgeAngle, double a, double b, double c, double d, double rx1, double rx2, double ry1,
            double ry2, double slope, const int16_t* status, const char*) {
  if (QWAborted() || n < 0) return;
  PutQZLLine("cROOF_  " + QWName(kAttrMaterial, m1) + ", " + QWName(kAttrMaterial, m2) + ", " + QWName(kAttrMaterial, m3) +
             ",");
  PutQZLLine(kQWIndent + QZLInt(n) + ",");
  // Height of the roof plane ax + by + cz = d at the first reference point. With a = 0, b = -1, c
  // = 1, d = 2 and ry1 = 3 it is (2 + 3) / 1 = 5. A vertical plane has no such height; the test
  // avoids the division and gives 0.
  const double h = std::fabs(c) > 1e-12 ? (d - b * ry1 - a * rx1) / c : 0.0;
  PutQZLLine(kQWIndent + QWJoin({QZLLength(rx1), QZLLength(ry1), QZLLength(rx2), QZLLength(ry2), QZLLength(h), QZLReal(slope)}) + ",");
  PutQZLLine(kQWIndent + QZLLength(thickness) + ",");
  std::vector<std::string> lines;
  for (int32_t i = 0; i < n; ++i)
    lines.push_back(QWJoin({QZLLength(x[i]), QZLLength(y[i]), QZLLength(edgeAngle[i] * kRadToDeg), QZLInt(status[i])}));
  QWPutList(lines);
}

void QWPrism(int16_t top, int16_t bottom, int16_t side, double height, double bendRadius, int32_t n, const double* x,
             const double* y, const int16_t* status, const int16_t*, int32_t, const char*) {
  if (QWAborted() || n < 0) return;
  // A bend radius up to 0.0001 counts as none and gives the flat prism; above it the keyword
  // changes and the radius is added behind the height.
  const bool bent = bendRadius > 0.0001;
  PutQZLLine(std::string(bent ? "bPRISM_ " : "cPRISM_ ") + QWName(kAttrMaterial, top) + ", " +
             QWName(kAttrMaterial, bottom) + ", " + QWName(kAttrMaterial, side) + ",");
  PutQZLLine(kQWIndent + QZLInt(n) + ", " + QZLLength(height) + (bent ? ", " + QZLLength(bendRadius) : "") + ",");
  std::vector<std::string> lines;
  for (int32_t i = 0; i < n; ++i) lines.push_back(QWJoin({QZLLength(x[i]), QZLLength(y[i]), QZLInt(status[i])}));
  QWPutList(lines);
}

void QWLine(double x1, double y1, double z1, double x2, double y2, double z2) {
  if (QWAborted()) return;
  PutQZLLine("LIN_    " + QWJoin({QZLLength(x1), QZLLength(y1), QZLLength(z1), QZLLength(x2), QZLLength(y2), QZLLength(z2)}));
}

// ---- Free-form bodies ---------------------------------------------------------------------------

void QWPgon(int32_t n, int32_t vect, int32_t status, const int32_t* edges) {
  // Rejected polygons return before the count, so pgonLast stays equal to the number of PGON
  // statements written since the last BODY.
  if (QWAborted() || n < 3 || edges == nullptr) return;
  if (gQWBody != nullptr) QWCountItem(gQWBody->pgonFirst, gQWBody->pgonLast);
  std::vector<std::string> items;
  for (int32_t i = 0; i < n; ++i) items.push_back(QZLInt(edges[i]));
  // A triangle is always written with status 0, whatever the caller passed.
  QWPutBroken("PGON    " + QZLInt(n) + ", " + QZLInt(vect) + ", " + QZLInt(n < 4 ? 0 : status) + ", ", items);
}

void QWEdge(int32_t v1, int32_t v2, int32_t p1, int32_t p2, int32_t status) {
  if (QWAborted()) return;
  if (gQWBody != nullptr) QWCountItem(gQWBody->edgeFirst, gQWBody->edgeLast);
  PutQZLLine("EDGE    " + QWJoin({QZLInt(v1), QZLInt(v2), QZLInt(p1), QZLInt(p2), QZLInt(status)}));
}

void QWVert(double x, double y, double z) {
  if (QWAborted()) return;
  if (gQWBody != nullptr) QWCountItem(gQWBody->vertFirst, gQWBody->vertLast);
  PutQZLLine("VERT    " + QWJoin({QZLLength(x), QZLLength(y), QZLLength(z)}));
}

void QWVect(double x, double y, double z) {
  if (QWAborted()) return;
  if (gQWBody != nullptr) QWCountItem(gQWBody->vectFirst, gQWBody->vectLast);
  PutQZLLine("VECT    " + QWJoin({QZLLength(x), QZLLength(y), QZLLength(z)}));
}

// Serves as both the open and the close slot. The ranges are reset with the statement, so
// polygons, edges, vertices and vectors count from 1 again after each BODY.
void QWBody() {
  if (QWAborted()) return;
  PutQZLLine("BODY    -1");
  QWResetRanges();
}

// ---- Variables, attributes and transformations --------------------------------------------------

// "!A_ =   value" for the letters A_ .. Z_, then A~ .. Z~; written only when the value changes.
void QWWriteVar(int16_t index, double value, const std::string& text) {
  if (QWAborted() || index < 0 || index >= kPrimGlobalVars) return;
  double& stored = PrimConv().vars[index];
  // The stored value moves only when a line is written, so small steps cannot drift away
  // unnoticed: from 2.0, a call with 2.00008 is skipped, but 2.00016 is compared with 2.0 and
  // written.
  if (std::fabs(value - stored) <= 0.0001) return;
  stored = value;
  // Index 1 gives "!B_", index 27 gives 27 - 26 = 1 and so "!B~".
  const char letter = static_cast<char>('A' + (index < 26 ? index : index - 26));
  PutQZLLine(std::string("!") + letter + (index < 26 ? "_" : "~") + " =   " + text);
}
void QWIntVar(int16_t index, int16_t value) { QWWriteVar(index, value, QZLInt(value)); }
void QWLenVar(int16_t index, double value) { QWWriteVar(index, value, QZLLength(value)); }
void QWRealVar(int16_t index, double value) { QWWriteVar(index, value, QZLReal(value)); }

void QWMaterial(int16_t material) {
  if (!QWAborted()) QWWriteMaterial(material);
}
void QWPen(int16_t pen) {
  if (!QWAborted()) QWWritePen(pen);
}
// Writes no statement; the layer is kept for QZLWriterLayer.
void QWLayer(int16_t layer) { gQW.layer = layer; }
void QWComment(const char* text) {
  if (!QWAborted()) PutQZLLine(std::string("!!") + (text != nullptr ? text : ""));
}
void QWResol(int32_t n) {
  if (!QWAborted()) PutQZLLine("RESOL   " + QZLInt(n));
}

// Takes back n transformations and lowers gXformCount by the same number, keeping it in step with
// the statements written.
void QWDel(int16_t n) {
  if (QWAborted() || n == 0) return;
  PutQZLLine("DEL     " + QZLInt(n));
  gXformCount = static_cast<int16_t>(gXformCount - n);
}

void QWAdd(double dx, double dy, double dz) {
  if (QWAborted()) return;
  // A shift below the tolerance on all three axes writes nothing and is not counted. Counting it
  // would make a later DEL based on gXformCount remove one transformation too many.
  if (std::fabs(dx) < 0.0001 && std::fabs(dy) < 0.0001 && std::fabs(dz) < 0.0001) return;
  PutQZLLine("ADD     " + QWJoin({QZLLength(dx), QZLLength(dy), QZLLength(dz)}));
  ++gXformCount;
}

// Codes 1 to 3 shift, 4 to 6 rotate and 7 to 9 scale, along or about x, y, z.
void QWXform(int16_t code, double value) {
  if (QWAborted() || code < 1 || code > 9) return;
  static const char* const kKeys[] = {"ADDX    ", "ADDY    ", "ADDZ    ", "ROTX    ", "ROTY    ",
                                      "ROTZ    ", "MULX    ", "MULY    ", "MULZ    "};
  // What counts as no change depends on the kind: 1 for a scaling, 0 for the others. Code 8 with
  // value 1 writes nothing, while code 2 with value 1 writes ADDY.
  if (code >= 7 ? std::fabs(value - 1.0) < 0.0001 : std::fabs(value) < 0.0001) return;
  const std::string v = code >= 4 && code <= 6 ? QZLDeg(value) : QZLLength(value);
  PutQZLLine(kKeys[code - 1] + v);
  ++gXformCount;
}

// Writes the plane ax + by + cz = d by moving the origin onto it, turning about z and giving
// CUTPLANE the remaining tilt. The helper transformations are counted in k and removed by the
// closing DEL, so gXformCount is left alone.
void QWCutPlane(int16_t pen, int16_t material, double a, double b, double c, double d) {
  if (QWAborted()) return;
  if (pen > 0) QWWritePen(pen);
  if (material > 0) QWWriteMaterial(material);
  int32_t k = 0;
  // One shift along an axis the plane crosses is enough to reach it: a = b = 0, c = 2, d = 6 gives
  // ADDZ 3. A plane through the origin needs none.
  if (std::fabs(d) > 0.0001) {
    if (std::fabs(a) > 0.0001) {
      PutQZLLine("ADDX    " + QZLLength(d / a));
      k = 1;
    } else if (std::fabs(b) > 0.0001) {
      PutQZLLine("ADDY    " + QZLLength(d / b));
      k = 1;
    } else if (std::fabs(c) > 0) {
      PutQZLLine("ADDZ    " + QZLLength(d / c));
      k = 1;
    }
  }
  // The turn brings the horizontal part of the normal onto the local y axis, so b becomes its full
  // length: a = 3, b = 4 gives 5. The tilt below must use this new b, with c unchanged by a turn
  // about z.
  if (std::fabs(a) > 0.0001) {
    PutQZLLine("ROTZ    " + QZLReal(-kRadToDeg * SafeArcTan2(a, b)));
    ++k;
    b = std::sqrt(a * a + b * b);
  }
  PutQZLLine("CUTPLANE\t" + QZLReal(-kRadToDeg * SafeArcTan2(b, c)));
  // Has to follow CUTPLANE, which is placed in the moved and turned coordinates; k is at most 2.
  if (k > 0) PutQZLLine("DEL     " + QZLInt(k));
}

void QWCutEnd() {
  if (!QWAborted()) PutQZLLine("CUTEND");
}

}  // namespace

void PutQZLHeader(const char* docName, bool binary, bool placement) {
  char version[16];
  // Left-justified in five columns with two decimals, so 5.1 becomes "5.10" and one blank.
  std::snprintf(version, sizeof version, "%-5.2f", 5.1);
  // Handed to the header call by address, and the placement lines below read it afterwards, so the
  // header has to be written first.
  PartFrame frame{};
  WriteQZLTextHeader(GetQZLOutput(), docName, docName, version, &frame);
  if (placement) {
    char item[256];
    // Writes one placement line unless its value is practically 0. The text before the value comes
    // from the string list or, for the transformations, from the fixed key.
    const auto line = [&](bool fromList, int16_t n, const char* key, const std::string& value, double v) {
      if (std::fabs(v) <= 0.0001) return;
      if (fromList) {
        GetStrfText(item, kQWPlacementList, n);
        PutQZLLine(item + value);
      } else {
        PutQZLLine(key + value);
      }
    };
    line(true, 1, nullptr, QZLLength(frame.a), frame.a);
    line(true, 2, nullptr, QZLLength(frame.b), frame.b);
    line(true, 18, nullptr, QZLLength(frame.height), frame.height);
    line(false, 0, "ADDX    ", QZLLength(frame.offX), frame.offX);
    line(false, 0, "ADDY    ", QZLLength(frame.offY), frame.offY);
    line(false, 0, "ADDZ    ", QZLLength(frame.offZ), frame.offZ);
    line(false, 0, "ROTX    ", QZLReal(frame.angleX), frame.angleX);
    line(false, 0, "ROTY    ", QZLReal(frame.angleY), frame.angleY);
    line(false, 0, "ROTZ    ", QZLReal(frame.angleZ), frame.angleZ);
  }
  // The reference comes last, behind the placement lines.
  if (binary) {
    char item[256];
    GetStrfText(item, kQWPlacementList, 5);
    PutQZLLine(item);
  }
}

PrimDriver MakeQZLWriterDriver(int16_t mode) {
  // Value-initialised, so a slot not set below stays null.
  PrimDriver d{};
  d.PrimBegin = QWBegin;
  // The mode decides only this slot; the begin slot reads gQW.mode at run time, so BeginQZLWrite
  // should get the same mode.
  d.PrimEnd = mode == 0 ? QWEnd : QWStreamEnd;
  d.PrimElemInfo = QWElemInfo;
  d.PrimWall = QWWall;
  d.PrimWallArc = QWWallArc;
  d.PrimCallLibPart = QWCallLibPart;
  d.PrimSlab = QWSlab;
  d.PrimRoof = QWRoof;
  d.PrimPrism = QWPrism;
  d.PrimLine = QWLine;
  d.PrimPgon = QWPgon;
  d.PrimEdge = QWEdge;
  d.PrimVert = QWVert;
  d.PrimVect = QWVect;
  d.PrimIntVar = QWIntVar;
  d.PrimLenVar = QWLenVar;
  d.PrimRealVar = QWRealVar;
  d.PrimMaterial = QWMaterial;
  d.PrimPen = QWPen;
  d.PrimLayer = QWLayer;
  d.PrimComment = QWComment;
  d.PrimResol = QWResol;
  d.PrimDel = QWDel;
  d.PrimAdd = QWAdd;
  d.PrimXform = QWXform;
  d.PrimBodyOpen = QWBody;
  d.PrimBodyClose = QWBody;
  d.PrimCutPlane = QWCutPlane;
  d.PrimCutEnd = QWCutEnd;
  return d;
}

void BeginQZLWrite(int16_t mode, int32_t flags, const char* docName, int16_t fileRef) {
  gQW = QZLWriterState{};
  gQW.mode = mode;
  // Kept as a copy because the header is written later, when the pass calls the begin slot.
  gQW.docName = docName != nullptr ? docName : "";
  // Either of the two low flag bits switches it on.
  gQW.selOnly = (flags & 3) != 0;
  SetQZLOutput(fileRef);
  SetQZLUnitsFromPrefs();
  InstallPrimDriver(MakeQZLWriterDriver(mode), &gQWBody);
}

int16_t WriteQZLFromSel(int16_t mode, int32_t flags, const char* docName, int16_t fileRef) {
  // Placement mode needs no elements: it writes the header directly, without installing the driver
  // or running a pass, and returns 0.
  if (mode == 3) {
    gQW = QZLWriterState{};
    gQW.mode = 3;
    SetQZLOutput(fileRef);
    SetQZLUnitsFromPrefs();
    PutQZLHeader(docName != nullptr ? docName : "", true, true);
    return 0;
  }
  BeginQZLWrite(mode, flags, docName, fileRef);
  Filter3D& filter = Filter3DRec();
  // The 3D filter is shared, so file mode changes it only for the length of the pass; it is put
  // back before any of the returns below.
  const Filter3D saved = filter;
  if (mode == 0) {
    const StoryInfo& stories = PlanStoryInfo();
    filter.firstStory = stories.first;
    filter.lastStory = stories.last;
    // Sets each byte behind the first four to 1. This relies on the two story numbers lying in
    // those four bytes, otherwise they would be overwritten. A field added to Filter3D is hit as
    // well, and wholeModel has to be cleared after this step.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&filter) + 4;
    std::memset(bytes, 1, sizeof(Filter3D) - 4);
    filter.wholeModel = 0;
  }
  // Drops the bits above the low 15, so the narrowed value cannot turn negative.
  const int16_t convFlags = static_cast<int16_t>(flags & 0x7fff);
  BuildModelPrims(mode, convFlags, 0, fileRef, -1, 0);
  filter = saved;
  // Without a plan window the pass never began: nothing was written.
  if (!gQW.began) return kFail;
  if (mode == 0) {
    // The file error is asked first, so it wins over -128 when a write failed and the pass was
    // interrupted too.
    const int16_t err = GetFileRefErr(fileRef, false);
    if (err != 0) return err;
    if (GetPrimBuildStats().interrupted) return -128;
  }
  return 0;
}

int16_t Write3DScript(bool binary, bool selectedOnly, const char* docName, int16_t fileRef) {
  // Mode 2 stands for stream mode here; the writer treats modes other than 0 and 3 alike, apart
  // from handing the number on to BuildModelPrims.
  constexpr int16_t kStreamMode = 2, kPlacementMode = 3;
  return WriteQZLFromSel(binary ? kPlacementMode : kStreamMode, selectedOnly ? 1 : 0, docName, fileRef);
}

int16_t QZLWriterLayer() { return gQW.layer; }
bool QZLWriterSelOnly() { return gQW.selOnly; }
int32_t QZLBlankedTexts() { return gQW.blanked; }
