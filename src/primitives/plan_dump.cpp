/*
 * Runs the text export from start to end: WritePlanDump makes the dump the drawing target,
 * prepares state and driver, writes header, attribute blocks and elements, then puts the drawing
 * globals back. Attribute records are copied and formatted here, while the element pass lets the
 * outline and symbol drawing code run against the dump target and calls the element block writers.
 * Lines are gathered in a string and reach the file through PutDumpLine. File reference, unit
 * system and block depth are shared in gPD, so InitPlanDump and BeginPlanDump must come before the
 * first line. Interrupts and memory shortage end loops early and become an error code at the end.
 */
#include "primitives/plan_dump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/date_texts.h"
#include "base/file_layer.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/number_texts.h"
#include "base/sounds.h"
#include "base/text_measure.h"
#include "base/user_break.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "dialogs/alerts.h"
#include "listing/elem_props.h"
#include "listing/element_listing.h"
#include "listing/list_output.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_types.h"
#include "plandraw/poly_clip.h"
#include "plandraw/symbol_draw.h"
#include "base/draw_modes.h"
#include "base/layer_checks.h"
#include "platform/toolbox/memory.h"
#include "primitives/model_prims.h"
#include "primitives/plan_dump_blocks.h"
#include "primitives/prim_driver.h"
#include "primitives/qzl_text.h"
#include "walls/wall_geom_work.h"
#include "windows/crit_text.h"
#include "walls/wall_outline.h"
#include "windows/progress_win.h"

namespace {

// The order is attributes, geometry, properties, and the accessors further down rely on it. The
// first two start switched on, properties off.
uint8_t gDumpSwitches[3] = {1, 1, 0};

// State of the one dump in progress. BeginPlanDump sets the file and the unit system, InitPlanDump
// resets the depth, and FreePlanDump disposes of the key texts, which live for a single dump.
struct PlanDumpState {
  int16_t fileRef = 0;
  bool metric = true;
  int16_t depth = 0;
  bool prepared = false;
  bool propRun = false;          // the listing's property run is open
  tb::Handle keyTexts[5] = {};   // each family's key file text, read once a dump
};
PlanDumpState gPD;

// An item that would make the line reach this length goes to a new one: at 250 characters a
// 6-character item breaks the line, while a 5-character item still fits.
constexpr size_t kDumpLineMax = 256;
constexpr int16_t kDumpProgressTitle = 95;
constexpr int16_t kDumpPhaseCount = 7;
constexpr int32_t kDumpProgressDelay = 600;
constexpr int16_t kDumpDoneSound = 2;
constexpr int16_t kDumpAlertList = 708;
constexpr int16_t kDumpSkippedAlert = 13;
constexpr int16_t kMaxPen = 99;
constexpr int32_t kMaxDashes = 12;

// Appends an item, first writing the line out when the item would bring it to 256 characters.
void PutDumpItem(std::string& line, const char* item) {
  const size_t n = std::strlen(item);
  if (line.size() + n >= kDumpLineMax) PutDumpLine(line);
  line += item;
}

// The colour component of a 16-bit colour as a fraction.
double ColourPart(uint16_t v) { return v / 65535.0; }

void WriteWholeLine(std::string& line) { PutDumpLine(line); }

// ---- Attribute blocks ----

void DumpPenBlocks() {
  // Pens are tried over a fixed range instead of up to a highest index as in DumpAttrKind; one
  // that cannot be read gets no block, so the block numbers may have gaps.
  for (int16_t i = 1; i <= kMaxPen; ++i) {
    if (CheckInterrupt(false)) return;
    tb::Ptr copy = nullptr;
    if (GetAttr(kAttrPen, i, &copy) != 0 || copy == nullptr) continue;
    PenRec pen{};
    if (tb::GetPtrSize(copy) >= static_cast<tb::Size>(sizeof pen)) {
      std::memcpy(&pen, copy, sizeof pen);
      OpenDumpBlock("PEN", i);
      std::string line;
      PutDumpIndent(line);
      for (uint16_t c : pen.rgb) PutDumpReal(line, ColourPart(c));
      WriteWholeLine(line);
      CloseDumpBlock();
    }
    // The record is a copy that belongs to this loop, so it is disposed of even when it was too
    // short to be written.
    tb::DisposePtr(copy);
  }
}

// The caller must have checked that rec holds at least a whole LineTypeRec, because the fixed part
// is copied without a test; size then bounds the reading of the dashes.
void DumpLineTypeBlock(const char* rec, int32_t size) {
  LineTypeRec lt{};
  std::memcpy(&lt, rec, sizeof lt);
  OpenDumpBlock("LINE_TYPE", lt.head.index);
  std::string line;
  PutDumpIndent(line);
  // Ends the name inside its field, so that a stored name without a terminator is not read beyond
  // it.
  lt.head.name[31] = '\0';
  PutDumpName(line, lt.head.name);
  WriteWholeLine(line);
  PutDumpIndent(line);
  line += lt.lineType == 3 ? "SYMBOL_LINE" : lt.lineType == 2 ? "DASHED_LINE" : "SOLID_LINE";
  WriteWholeLine(line);
  if (lt.lineType == 1 || lt.lineType == 2) {
    double dashes[kMaxDashes] = {};
    const int32_t n = GetLineTypeDashes(rec, size, dashes, kMaxDashes);
    PutDumpIndent(line);
    PutDumpInt(line, n);
    WriteWholeLine(line);
    // With lineFlags 1 the dashes are divided by 1000, otherwise by the scale they were defined
    // at: a dash of 5 gives 0.005 in the first case and 0.05 at a scale of 100. A scale that is
    // zero, negative or not finite leaves the length undivided.
    const double unit = lt.lineFlags == 1 ? 1000.0 : lt.defineScale;
    for (int32_t i = 0; i < n; ++i) {
      PutDumpIndent(line);
      PutDumpLength(line, std::isfinite(unit) && unit > 0.0 ? dashes[i] / unit : dashes[i]);
      WriteWholeLine(line);
    }
  }
  CloseDumpBlock();
}

void DumpFillBlock(const char* rec, int32_t size) {
  FillRec fill{};
  std::memcpy(&fill, rec, sizeof fill);
  OpenDumpBlock("FILL", fill.head.index);
  std::string line;
  PutDumpIndent(line);
  fill.head.name[31] = '\0';
  PutDumpName(line, fill.head.name);
  WriteWholeLine(line);
  PutDumpIndent(line);
  for (uint8_t b : fill.bitPattern) PutDumpInt(line, b);
  WriteWholeLine(line);
  // The hatch lines only as far as the record really holds them.
  HatchFill hatch;
  const bool sound = ReadHatchFill(rec, size, &hatch);
  double spacing = std::isfinite(fill.hSpac) ? fill.hSpac : 0.0;
  const int32_t scale = CurDrawScale().denom;
  // With the lowest flag bit set the spacing is divided by the drawing scale, so 0.5 at 1:100 is
  // written as 0.005. The test on the scale also prevents a division by zero.
  if ((fill.head.flags & 1) != 0 && scale > 0) spacing /= scale;
  PutDumpIndent(line);
  PutDumpLength(line, spacing);
  PutDumpReal(line, std::isfinite(fill.hAngle) ? fill.hAngle : 0.0);
  // A hatch that could not be read counts as 0 families, so the number still agrees with the
  // family lines that follow.
  PutDumpInt(line, sound ? static_cast<int32_t>(hatch.families.size()) : 0);
  WriteWholeLine(line);
  if (sound) {
    for (const HatchFamily& f : hatch.families) {
      PutDumpIndent(line);
      PutDumpLength(line, f.freq);
      PutDumpLength(line, f.dir);
      PutDumpLength(line, f.offX);
      PutDumpLength(line, f.offY);
      PutDumpInt(line, static_cast<int32_t>(f.parts.size()));
      WriteWholeLine(line);
      // A family without parts gets no line for them; the 0 at the end of the line before tells a
      // reader not to expect one.
      if (!f.parts.empty()) {
        PutDumpIndent(line);
        for (double len : f.parts) PutDumpLength(line, len);
        WriteWholeLine(line);
      }
    }
  }
  CloseDumpBlock();
}

void PutRGBLine(const uint16_t rgb[3]) {
  std::string line;
  PutDumpIndent(line);
  for (int i = 0; i < 3; ++i) PutDumpReal(line, ColourPart(rgb[i]));
  WriteWholeLine(line);
}

// Holds the place of a missing fill or texture, so that the other lines of a material block keep
// their position.
void PutEmptyTextLine() {
  std::string line;
  PutDumpIndent(line);
  line += "\"\"";
  WriteWholeLine(line);
}

// Values are told apart by their line alone, as no labels are written; a change in the order of
// the lines changes the format for every reader. The caller checks that rec holds a whole
// MaterialRec.
void DumpMaterialBlock(const char* rec) {
  MaterialRec m{};
  std::memcpy(&m, rec, sizeof m);
  OpenDumpBlock("MATERIAL", m.head.index);
  std::string line;
  PutDumpIndent(line);
  m.head.name[31] = '\0';
  PutDumpName(line, m.head.name);
  WriteWholeLine(line);
  PutRGBLine(m.surfaceRGB);
  PutDumpIndent(line);
  // Percentages are written as fractions: 65 becomes 0.65.
  for (int16_t pc : {m.ambientPc, m.diffusePc, m.specularPc, m.transpPc}) PutDumpReal(line, pc * 0.01);
  WriteWholeLine(line);
  PutDumpIndent(line);
  // Both values are stored in hundredths and cut towards zero, not rounded: 5075 is written as 50.
  PutDumpInt(line, static_cast<int32_t>(std::trunc(m.shine * 0.01)));
  PutDumpInt(line, static_cast<int32_t>(std::trunc(m.transpAtt * 0.01)));
  WriteWholeLine(line);
  PutRGBLine(m.specularRGB);
  PutRGBLine(m.emissionRGB);
  PutDumpIndent(line);
  PutDumpReal(line, m.emissionAtt * 0.01);
  WriteWholeLine(line);
  if (m.ifill == 0) {
    PutEmptyTextLine();
  } else {
    PutDumpIndent(line);
    PutDumpAttrName(line, kAttrFill, m.ifill);
    WriteWholeLine(line);
  }
  PutDumpIndent(line);
  PutDumpInt(line, m.fillCol);
  WriteWholeLine(line);
  m.texName[31] = '\0';
  // A texture needs both a name and its status bit; a name alone is written as an empty text. The
  // angle is turned from degrees into radians, 90 becoming 1.570796.
  if (m.texName[0] != '\0' && (m.texStatus & 0x1000) != 0) {
    PutDumpIndent(line);
    PutDumpName(line, m.texName);
    line += " ";
    PutDumpLength(line, m.xSize);
    PutDumpLength(line, m.ySize);
    PutDumpReal(line, m.rotAng * 0.017453292519943295);
    WriteWholeLine(line);
  } else {
    PutEmptyTextLine();
  }
  CloseDumpBlock();
}

// Indexes 1 to the highest of the kind; an index GetAttr cannot read is skipped, as is a record too
// short for the kind's fixed fields.
void DumpAttrKind(AttrKind kind, size_t fixedSize, void (*block)(const char*, int32_t)) {
  // A kind whose highest index cannot be had is left out as a whole, without an error.
  int16_t max = 0;
  if (GetAttrMaxInd(kind, &max) != 0) return;
  for (int16_t i = 1; i <= max; ++i) {
    if (CheckInterrupt(false)) return;
    tb::Ptr copy = nullptr;
    if (GetAttr(kind, i, &copy) != 0 || copy == nullptr) continue;
    const int32_t size = tb::GetPtrSize(copy);
    // The size is tested here because the block writers copy the whole fixed record without a test
    // of their own.
    if (size >= static_cast<int32_t>(fixedSize)) block(copy, size);
    tb::DisposePtr(copy);
  }
}

// A stop inside one kind is not reported back: the next kind is still entered and makes its own
// check. WritePlanDump finds the interruption afterwards from the flag.
void DumpAttributeBlocks() {
  DumpPenBlocks();
  DumpAttrKind(kAttrLineType, sizeof(LineTypeRec), DumpLineTypeBlock);
  DumpAttrKind(kAttrFill, sizeof(FillRec), DumpFillBlock);
  DumpAttrKind(kAttrMaterial, sizeof(MaterialRec), [](const char* rec, int32_t) { DumpMaterialBlock(rec); });
}

// ---- The element pass ----

bool DumpPassStops() { return MemFullFlag() != 0 || IsInterrupted(); }

bool LayerShown(int16_t layer, ElemTypeCode type) { return !IsLayerHiddenFor(layer, type); }

// Copies the record, so that callers keep no pointer into the plan's tables while the drawing code
// runs. A missing record, or one with a state of 0 or less, gives false and leaves *out as it was.
// Rec must be the record type that belongs to the type code, since its full size is copied
// unchecked.
template <typename Rec>
bool ReadLiveElem(ElemTypeCode type, int32_t index, Rec* out) {
  const ElemHead* rec = GetPlanElemRec(type, index, false);
  if (rec == nullptr || rec->state <= 0) return false;
  std::memcpy(out, rec, sizeof *out);
  return true;
}

// One phase of the pass over count elements: each ends early once the pass must stop.
template <typename F>
void DumpPhase(int16_t title, int32_t count, F each) {
  // Element indexes start at 1. Both stop tests come before an element is handled, and leaving the
  // loop early still reaches the closing EndProgressSub, which keeps begin and end paired.
  BeginProgressSub(title, count);
  for (int32_t i = 1; i <= count && !DumpPassStops(); ++i) {
    StepProgress(i);
    if (CheckInterrupt(true)) break;
    each(i);
  }
  EndProgressSub();
}


// The quote character of a text: a double quote, an apostrophe when it holds a double quote, a grave
// accent when it holds both.
char PickDumpQuote(const std::string& text) {
  const bool dq = text.find('"') != std::string::npos, ap = text.find('\'') != std::string::npos;
  return !dq ? '"' : !ap ? '\'' : '`';
}

// A component's name or unit text made safe for one item: blanks trimmed, ended at the first CR,
// empty when it then begins with a blank, brackets for parentheses and braces, a point for a comma, a
// question mark for any other control character.
std::string CleanDumpText(const char* text, size_t max) {
  std::string s(text, strnlen(text, max));
  // The cut at the return comes before the trimming, so blanks in front of the return go too: "
  // wall (a) " followed by a return and more text ends as "wall [a]".
  if (const size_t cr = s.find('\r'); cr != std::string::npos) s.resize(cr);
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  s = s.substr(b, s.find_last_not_of(' ') - b + 1);
  // The comparison with 32 is made on an unsigned value, since bytes from 128 up could otherwise
  // be negative and be taken for control characters.
  for (char& c : s) {
    if (c == '(' || c == '{') c = '[';
    else if (c == ')' || c == '}') c = ']';
    else if (c == ',') c = '.';
    else if (static_cast<unsigned char>(c) < 32) c = '?';
  }
  return s;
}

// The listing's unit text of a quantity kind (pieces have none).
std::string DumpUnitName(int16_t propCode) {
  char volume[16] = "", area[16] = "", length[16] = "";
  GetListUnitTexts(volume, area, length, nullptr, nullptr, nullptr);
  // The two side codes share the area unit. A code outside these groups gives an empty text, so
  // the joined unit in PutDumpProperties then ends with the slash, as in "pcs/".
  switch (propCode) {
    case kPropLength: return length;
    case kPropSurface: case kPropSideA: case kPropSideB: return area;
    case kPropVolume: return volume;
    default: return "";
  }
}

// Writes a text that may span several lines: every return in it becomes CR LF and the current
// tabs, so at depth 2 a text of two lines stands indented by two tabs on both, within one pair of
// quotes. It bypasses the item length test and is therefore not broken at 256 characters.
void PutDumpQuotedText(const std::string& text) {
  const char q = PickDumpQuote(text);
  std::string tabs(static_cast<size_t>(std::max<int16_t>(gPD.depth, 0)), '\t');
  std::string line = tabs + q;
  for (char c : text) {
    if (c == '\r') line += "\r\n" + tabs;
    else line += c;
  }
  line += q;
  PutDumpLine(line);
}

}  // namespace

uint8_t* DumpOpts() { return gDumpSwitches; }
uint8_t& gDumpAttributes() { return gDumpSwitches[0]; }
uint8_t& gDumpGeometry() { return gDumpSwitches[1]; }
uint8_t& gDumpProperties() { return gDumpSwitches[2]; }

bool IsDumpMetric() { return gPD.metric; }
int16_t DumpDepth() { return gPD.depth; }

// ---- Text layer ----

void PutDumpLine(std::string& line) {
  // An empty string gives a bare CR LF, which is how the blank lines between blocks arise. Callers
  // count on the clearing when they go on with the same string.
  line += "\r\n";
  WriteFileRef(gPD.fileRef, static_cast<int32_t>(line.size()), line.data());
  line.clear();
}

// A negative depth is taken as 0, because the cast to an unsigned size would turn it into an
// enormous number of tabs.
void PutDumpIndent(std::string& line) { line.append(static_cast<size_t>(std::max<int16_t>(gPD.depth, 0)), '\t'); }

void PutDumpInt(std::string& line, int32_t value) {
  char item[32];
  std::snprintf(item, sizeof item, "%-d ", static_cast<int>(value));
  PutDumpItem(line, item);
}

// Pads to six characters before the separating blank: 42 is followed by five blanks in all.
void PutDumpLong(std::string& line, int32_t value) {
  char item[32];
  std::snprintf(item, sizeof item, "%-6ld ", static_cast<long>(value));
  PutDumpItem(line, item);
}

// Larger values get fewer decimals: 2.5 is written as 2.500000, 250 as 250.0000 and 2500 as
// 2500.00, each padded to 12 characters. The form is chosen before rounding, so 9.9999999 appears
// as 10.000000. Infinite and undefined values become 0, which keeps the text readable as a number.
void PutDumpReal(std::string& line, double value) {
  if (!std::isfinite(value)) value = 0.0;
  const double m = std::fabs(value);
  const char* form = m < 10 ? "%-12.6f " : m < 1000 ? "%-12.4f " : "%-12.2f ";
  // Large enough for the biggest double, which has 309 digits before the point.
  char item[400];
  std::snprintf(item, sizeof item, form, value);
  PutDumpItem(line, item);
}

void PutDumpLength(std::string& line, double value) {
  if (gPD.metric) return PutDumpReal(line, value);
  char text[kNumTextSize];
  FeetInchText(4, std::isfinite(value) ? value : 0.0, text);
  char item[kNumTextSize + 2];
  std::snprintf(item, sizeof item, "%s ", text);
  PutDumpItem(line, item);
}

// A name is not moved to a new line itself, but its length counts when the next number item is
// tested against the limit.
void PutDumpName(std::string& line, const char* text) { line += QuoteQZLText(text); }

void PutDumpAttrName(std::string& line, int16_t kind, int16_t index) { line += QZLAttrName(kind, index); }

// The depth grows only after the head is written, so the head stands one tab left of the contents.
// Each call needs one CloseDumpBlock, or all later blocks shift to the right.
void OpenDumpBlock(const char* name, int32_t number) {
  std::string line;
  PutDumpLine(line);
  PutDumpIndent(line);
  char head[96];
  // The name is cut at 40 characters so that, with at most 11 for the number, the head fits its
  // buffer.
  std::snprintf(head, sizeof head, "%.40s %ld {", name, static_cast<long>(number));
  line += head;
  PutDumpLine(line);
  ++gPD.depth;
}

void CloseDumpBlock() {
  // Lowered before the brace is written, which puts the brace under the head of its block.
  if (gPD.depth > 0) --gPD.depth;
  std::string line;
  PutDumpIndent(line);
  line += "}";
  PutDumpLine(line);
}

void PutDumpElemHead(const char* idText, int8_t pen, int16_t layer, int16_t story, int32_t groupId) {
  std::string line;
  PutDumpIndent(line);
  // The ID may fill all 16 characters without a terminator; the zeroed 17th byte ends it.
  char id[17] = {};
  if (idText != nullptr) std::memcpy(id, idText, strnlen(idText, 16));
  line += id;
  line += " ";
  PutDumpInt(line, pen);
  PutDumpInt(line, layer);
  PutDumpInt(line, story);
  PutDumpLong(line, groupId);
  PutDumpLine(line);
}

void CloseDumpElem() {
  // With both switches off no element block is open, and closing one would write a stray brace.
  if (gDumpGeometry() != 0 || gDumpProperties() != 0) CloseDumpBlock();
}

void PutDumpPenFill(int16_t pen, int16_t fill) {
  std::string line;
  PutDumpIndent(line);
  PutDumpInt(line, pen);
  // The sign selects the table: 7 names fill 7, -7 names composite 7.
  if (fill < 0) PutDumpAttrName(line, kAttrComposite, static_cast<int16_t>(-fill));
  else PutDumpAttrName(line, kAttrFill, fill);
  PutDumpLine(line);
}

void PutDumpMaterial(int16_t material) {
  std::string line;
  PutDumpIndent(line);
  PutDumpAttrName(line, kAttrMaterial, material);
  PutDumpLine(line);
}

void PutDumpMaterials3(int16_t material1, int16_t material2, int16_t material3) {
  std::string line;
  PutDumpIndent(line);
  for (int16_t m : {material1, material2, material3}) {
    PutDumpAttrName(line, kAttrMaterial, m);
    line += " ";
  }
  PutDumpLine(line);
}

// ---- State ----

int16_t InitPlanDump() {
  // The driver is installed before the arrays are made, so FreePlanDump has to follow a failed
  // call as well; WritePlanDump calls it in both cases.
  InstallPrimDriver(MakePlanDumpDriver(), nullptr);
  ResetPrimSession();
  gPD.depth = 0;
  const int16_t err = InitDumpArrays();
  gPD.prepared = err == 0;
  // The listing's property run answers the elements' properties (without one, none are written).
  if (err == 0 && gDumpProperties() != 0) gPD.propRun = BeginPropRun();
  return err;
}

// Copes with a dump that was only partly prepared: nil handles are passed over and the property
// run is ended only if it was opened. Handles and flags are reset, so a second call does not
// release them twice.
void FreePlanDump() {
  for (tb::Handle& h : gPD.keyTexts) {
    if (h != nullptr) DisposeHdl(h);
    h = nullptr;
  }
  if (gPD.propRun) EndPropRun();
  gPD.propRun = false;
  EndPrimTarget(0);
  FreeDumpArrays();
  gPD.prepared = false;
}

// Has to run before the first length is written, including those in the attribute blocks, because
// it decides between metres and feet. The file opened here is closed by EndPlanDump.
void BeginPlanDump(int32_t, int32_t fileRef) {
  gPD.fileRef = static_cast<int16_t>(fileRef);
  OpenFileRef(gPD.fileRef, 2);
  // Unit codes below 5 are metric (0 and 4 show metres as 1 does); 5 and above imperial.
  gPD.metric = GetWorkingUnits().lengthUnit < 5;
  char version[16];
  std::snprintf(version, sizeof version, "%-5.2f", 1.0);
  char today[256];
  GetTodayStr(today);
  char head[320];
  // The date is limited to 255 characters, which keeps the whole header within 320.
  std::snprintf(head, sizeof head, "# Murvidax PlanDump %s, %.255s", version, today);
  std::string line = head;
  PutDumpLine(line);
  // The first call emptied the line, so this one writes the blank line below the header.
  PutDumpLine(line);
}

void EndPlanDump() {
  PlaySnd(kDumpDoneSound);
  CloseFileRef(gPD.fileRef);
  // However often the alert flag was raised, one alert follows, once the file is closed. Clearing
  // the flag keeps the next dump from reporting it again.
  if (IsAlertShown()) {
    StopAlertInd(kDumpAlertList, kDumpSkippedAlert, nullptr, true);
    SetAlertShown(false);
  }
}

void DumpElements() {
  // The selection flags are set aside for the pass. Their handles are only set to nil, not
  // disposed of, because RestoreSelFlags brings the saved ones back at the end.
  SelFlags saved{};
  SaveSelFlags(&saved);
  for (tb::Handle& h : CurSelFlags().flags) h = nullptr;
  // The result tells whether the setting was really changed, so that the end of the pass undoes
  // only its own change.
  const bool fractChanged = SetPlanFractFonts(true);
  // DumpPhase stops at the first sign of a shortage, so a flag left from before would end the pass
  // without a single element.
  ClearMemFullFlag();
  const uint8_t recording = gRecording();
  gRecording() = 0;

  {
  // The outlines of one pass find each wall's neighbours through an index of the walls by node,
  // instead of looking at every wall for every wall.
  WallNeighbourPass neighbours;
  // The neighbour index exists up to the closing brace below, that is for the wall phase alone.
  DumpPhase(1, GetElemCount(kWallType, nullptr, true), [](int32_t i) {
    Wall wall{};
    if (!ReadLiveElem(kWallType, i, &wall) || !LayerShown(wall.head.layer, kWallType)) return;
    Coord corners[6] = {};
    // On the dump target the outline computation writes the wall's block head and, while the wall
    // is drawn, the blocks of its doors and windows.
    CalcWallPoly(i, corners, nullptr, nullptr, 1, 6);
    // Must follow the outline computation, which writes the block head and the openings; the other
    // way round the body would stand before its own head.
    DumpWallBody(i);
  });
  }
  DumpPhase(90, GetElemCount(kColuType, nullptr, true), [](int32_t i) {
    Colu colu{};
    if (ReadLiveElem(kColuType, i, &colu) && LayerShown(colu.head.layer, kColuType)) DumpColumn(i, colu);
  });
  // Objects and lamps share one phase and one count: with 10 objects, step 10 is object 10 and
  // step 11 is lamp 1.
  const int32_t objects = GetElemCount(kSymbType, nullptr, true);
  DumpPhase(2, objects + GetElemCount(kLightType, nullptr, true), [objects](int32_t i) {
    const bool lamp = i > objects;
    const int32_t index = lamp ? i - objects : i;
    Symb s{};
    // The record is read only to learn whether the element is live; the symbol drawing finds it
    // again by kind and index.
    if (ReadLiveElem(lamp ? kLightType : kSymbType, index, &s))
      DrwLibPartSymbol(lamp ? 4 : 3, index, 0, 0, 0, nullptr, nullptr, nullptr);
  });
  DumpPhase(3, GetElemCount(kCeilType, nullptr, true), [](int32_t i) {
    Ceil slab{};
    if (ReadLiveElem(kCeilType, i, &slab) && LayerShown(slab.head.layer, kCeilType)) DumpSlab(i, slab);
  });
  DumpPhase(4, GetElemCount(kNewRoofType, nullptr, true), [](int32_t i) {
    NewRoof roof{};
    if (!ReadLiveElem(kNewRoofType, i, &roof) || !LayerShown(roof.head.layer, kNewRoofType)) return;
    DumpRoofHead(roof);
    DumpRoofBody(roof, i);
  });
  DumpPhase(5, GetElemCount(kOldRoofType, nullptr, true), [](int32_t i) {
    OldRoof roof{};
    if (!ReadLiveElem(kOldRoofType, i, &roof) || !LayerShown(roof.head.layer, kOldRoofType)) return;
    DumpOldRoofHead(roof);
    DumpOldRoofBody(roof, i);
  });
  // Rooms are written by way of the symbol drawing like objects and lamps, here with kind 6.
  DumpPhase(94, GetElemCount(kRoomType, nullptr, true), [](int32_t i) {
    Room room{};
    if (ReadLiveElem(kRoomType, i, &room)) DrwLibPartSymbol(6, i, 0, 0, 0, nullptr, nullptr, nullptr);
  });

  // The phases leave their loops without returning from this function, so the restoring is also
  // reached after an interrupt or a memory shortage.
  gRecording() = recording;
  if (fractChanged) SetPlanFractFonts(false);
  RestoreSelFlags(saved);
}

int16_t WritePlanDump(const char*, int16_t fileRef) {
  // This is a reference to the global itself, so the assignment below redirects the drawing code.
  // The three saved values are put back before any of the returns.
  uint8_t& target = gDrawTarget();
  const uint8_t savedTarget = target;
  const uint8_t savedRecording = gRecording();
  const uint8_t savedRemoving = gRemoving();
  target = kTargetDump;
  gRecording() = 0;
  gRemoving() = 0;
  PushCursor(0);
  BeginInterruptible(true);
  // Both flags decide at the end whether the dump is complete, so nothing left from earlier work
  // may remain in them.
  ClearInterrupted();
  ClearMemFullFlag();
  const int16_t err = InitPlanDump();
  if (err == 0) {
    StartProgress(kDumpProgressTitle, kDumpPhaseCount, kDumpProgressDelay);
    BeginPlanDump(0, fileRef);
    if (gDumpAttributes() != 0) DumpAttributeBlocks();
    if (gDumpGeometry() != 0 || gDumpProperties() != 0) DumpElements();
    StopProgress();
  }
  // A dump cut short by a user break or by memory running out is no dump: the safe save then
  // deletes the new file and the previous one stays.
  const bool broken = err == 0 && IsInterrupted();
  // Both outcomes are noted before the cleanup, so that the calls below cannot alter them.
  const bool memFull = err == 0 && MemFullFlag() != 0;
  EndInterruptible(true);
  PopCursor();
  // The file is closed after a cut-short dump too; only the returned code tells the caller that
  // its contents are incomplete.
  if (err == 0) EndPlanDump();
  FreePlanDump();
  target = savedTarget;
  gRecording() = savedRecording;
  gRemoving() = savedRemoving;
  if (err != 0) return err;
  // A user break takes precedence when memory ran out as well.
  if (broken) return -128;
  if (memFull) return -108;
  return 0;
}

void PutDumpProperties(int32_t number, const ListItem& item) {
  const int32_t descBytes = item.descriptors != nullptr ? GetHdlSize(item.descriptors) : 0;
  const int32_t compBytes = item.components != nullptr ? GetHdlSize(item.components) : 0;
  // Counts are bounded by what the handles hold.
  const int32_t descRecs = item.descCount > 0 ? std::min<int32_t>(item.descCount, descBytes / static_cast<int32_t>(sizeof(ListDescriptor))) : 0;
  const int32_t comps = item.compCount > 0 ? std::min<int32_t>(item.compCount, compBytes / static_cast<int32_t>(sizeof(ListComponent))) : 0;
  // A count of 0 beside a non-empty handle means that the handle holds one plain text. A positive
  // count means an array of records and needs room for at least one, and a negative count gives no
  // descriptors.
  const bool descs = item.descCount >= 0 && descBytes > 0 && (item.descCount == 0 || descRecs > 0);
  if (!descs && comps < 1) return;
  OpenDumpBlock("PROPERTIES", number);
  if (descs) {
    OpenDumpBlock("DESCRIPTOR", number);
    if (item.descCount == 0) {
      // The text need not be terminated inside the handle, so the handle's size bounds it.
      PutDumpQuotedText(std::string(*item.descriptors, strnlen(*item.descriptors, static_cast<size_t>(descBytes))));
    } else {
      for (int32_t i = 0; i < descRecs; ++i) {
        ListDescriptor d{};
        // The handle is dereferenced anew for each record, so no pointer into it is kept while
        // lines are being written.
        std::memcpy(&d, *item.descriptors + static_cast<size_t>(i) * sizeof d, sizeof d);
        PutDumpQuotedText(std::string(d.text, strnlen(d.text, sizeof d.text)));
      }
    }
    CloseDumpBlock();
  }
  if (comps > 0) {
    OpenDumpBlock("COMPONENTS", number);
    std::string line;
    PutDumpIndent(line);
    // This is the bounded count, so it matches the number of component lines: a count of 5 in a
    // handle with room for 3 is written as 3.
    PutDumpLong(line, comps);
    PutDumpLine(line);
    for (int32_t i = 0; i < comps; ++i) {
      ListComponent c{};
      std::memcpy(&c, *item.components + static_cast<size_t>(i) * sizeof c, sizeof c);
      const std::string name = CleanDumpText(c.name, sizeof c.name);
      // With the unit "kg" and a volume quantity measured in "m3" this gives "kg/m3". The quote
      // character is chosen after the joining, so it suits both halves.
      const std::string unit = CleanDumpText(c.unit, sizeof c.unit) + "/" + DumpUnitName(c.propCode);
      const std::string quantity(c.quantity, strnlen(c.quantity, sizeof c.quantity));
      const char q1 = PickDumpQuote(name), q2 = PickDumpQuote(unit);
      PutDumpIndent(line);
      line += q1 + name + q1 + " " + quantity + " " + q2 + unit + q2;
      PutDumpLine(line);
    }
    CloseDumpBlock();
  }
  CloseDumpBlock();
}

// Both items are filled for this call and must be disposed of here, even when they are empty and
// nothing is written. A part with both kinds of content gets two PROPERTIES blocks with the same
// number. Without an open property run nothing is written, even with the option on.
void PutDumpPartProperties(int16_t kindCode, int32_t libInd, const void* elem, int32_t elemInd, int16_t roomCategory,
                           int32_t number) {
  if (gDumpProperties() == 0 || !gPD.propRun) return;
  const LibPropSource source{elem, kindCode, elemInd, roomCategory};
  ListItem text{}, script{};
  GetLibPartProps(libInd, &source, true, &text, &script);
  PutDumpProperties(number, text);
  PutDumpProperties(number, script);
  DisposeListItem(&text);
  DisposeListItem(&script);
}

void PutDumpElemProperties(int16_t kindCode, const void* elem, int32_t elemKey, int32_t key1, int32_t key2,
                           int32_t number) {
  if (gDumpProperties() == 0 || !gPD.propRun) return;
  // A slot from 0 to 4 lends the family's key text handle, which stays in gPD until FreePlanDump
  // so that later elements can use it again. For any other slot nil is passed and nothing is kept.
  const int16_t slot = ListKindSlot(kindCode);
  ListItem item{};
  GetElemProps(kindCode, elem, elemKey, key1, key2, slot >= 0 && slot < 5 ? &gPD.keyTexts[slot] : nullptr, &item);
  PutDumpProperties(number, item);
  DisposeListItem(&item);
}
