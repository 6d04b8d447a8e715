/*
 * Takes 2D drawing items one at a time and, by the mode of the innermost context on a small stack,
 * appends them as binary records to a buffer, notes line and arc geometry for measuring, or makes
 * plan elements of them. The drawing functions check their arguments, build one record and send it
 * through Receive to Dispatch, where the mode is chosen. A context has to be pushed before items
 * are sent, and collected records have to be taken before it is popped, since popping clears them.
 * The context also holds the chain of running symbol calls, in which the replay of a stored symbol
 * finds its source. The entries near the end adapt the script host's receiver signatures to these
 * functions.
 */
#include "library/out2d_collector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/vect_out_opts.h"
#include "base/memory_blocks.h"
#include "base/text_measure.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "dialogs/alerts.h"
#include "dialogs/error_alerts.h"
#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "library/out2d_elements.h"
#include "library/part_eval.h"
#include "library/sym2d_data.h"
#include "plandraw/redraw_seams.h"
#include "plandraw/symbol_data.h"
#include "platform/toolbox/memory.h"
#include "scripthost/binary_replay.h"
#include "scripthost/part_receivers.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Tested as !(radius >= kMinRadius), so that a NaN radius is turned away along with one that is
// too small.
constexpr double kMinRadius = 0.0001;
constexpr double kMinArcAngle = 0.0001;
constexpr int16_t kNoMemory = -108;
constexpr int16_t kNotMade = -19;
constexpr int16_t kNoElementMode = -1002;
constexpr int16_t kBadArgument = -1111;
// The program's text naming a drawing item that could not be taken.
constexpr int16_t kOut2DErrorText = 706;
// A group's info block: 14 int32 values, then a C text.
constexpr int32_t kGroupInfoSize = 312;
// The values take 14 * 4 = 56 bytes of the block, which leaves 256 for the text and its closing
// zero.
constexpr int32_t kGroupInfoValues = 14;

// One running symbol call. It comes with symbol data, or with a part index alone, in which case
// GetCallerSym2D fills sym2D on first use. PopOut2DCall or ClearContext disposes of the handle;
// the struct has no destructor, so dropping an entry any other way would leak it.
struct Out2DCall {
  tb::Handle sym2D = nullptr;  // owned
  int32_t partIndex = 0;
};

// A symbol of more records or bytes than this is no plan symbol: a script drawing in an endless loop
// would otherwise fill memory before its instruction budget is spent. The item past it fails, which
// stops the run.
constexpr int32_t kMaxRecords = 100000;
// 16 MiB, 16777216 bytes. The bound also keeps the sums of sizes and offsets in TakeOut2DData well
// inside int32.
constexpr size_t kMaxRecordBytes = 16u << 20;

// The state of one level. The member defaults are the cleared state, which ClearContext restores
// by assigning a fresh object, so a new member needs a default that means "unused".
struct Out2DContext {
  bool toData = false;
  bool paperUnits = false;
  // The collected records, made symbol data when taken (appending to a block grown record by record
  // would copy it again and again).
  std::vector<char> records;
  // Records per kind, the slot being kind - 2. The array is copied as a whole into the symbol
  // header, so its size and order are part of the data format.
  int32_t counts[8] = {};
  int32_t recordCount = 0;
  bool overflowed = false;
  int16_t callerCode = 0;
  char name[32] = {};
  int16_t folderKind = 0;
  std::vector<Out2DCall> calls;
  bool measuring = false;
  std::vector<double> measLines, measCircles, measArcs;
  // Outlives EndOut2DMeasure, so the extent can still be asked for after the lists are gone; the
  // next BeginOut2DMeasure sets it back to 0.
  double measExtent = 0.0;
  // The open outermost group of the drawing received (0 none) and how deep its begins nest.
  int32_t groupId = 0;
  // Begins not yet ended. groupId is set by the outermost begin and goes back to 0 when this count
  // does.
  int16_t groupDepth = 0;
};

// Levels 0 to gDepth - 1 are in use and the last of them is the current one. Levels above have
// been cleared, so a push overwrites nothing that is still owned.
Out2DContext gLevels[kOut2DLevels];
int gDepth = 0;

// The pointer leads into the static array and keeps its place while other levels are pushed, but
// after a pop it shows a cleared level.
Out2DContext* Current() { return gDepth > 0 ? &gLevels[gDepth - 1] : nullptr; }

// The handles have to go first: the assignment below empties the call list without disposing of
// what it points to.
void ClearContext(Out2DContext* c) {
  for (Out2DCall& call : c->calls) {
    if (call.sym2D != nullptr) DisposeHdl(call.sym2D);
  }
  *c = Out2DContext{};
}

// Direction from one point to the other, counterclockwise from the x axis. atan2 gives -pi to pi,
// and negative results are moved up a full turn: from (0, 0) to (0, -1) it gives -1.571, returned
// as 4.712.
double CalcAng(Coord from, Coord to) {
  double a = std::atan2(to.y - from.y, to.x - from.x);
  if (a < 0.0) a += kTwoPi;
  return a;
}

bool Finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The measured extent of an item: |y| of line ends, |centre y| + radius of arcs and circles.
void Measure(Out2DContext* c, uint8_t kind, const void* record) {
  // The record is raw bytes that need not be aligned for its struct, so it is copied out before
  // its fields are read. The caller has checked that the length covers the head. Kinds other than
  // lines and arcs add nothing.
  if (kind == kSym2DLine) {
    Sym2DLineRec l;
    std::memcpy(&l, record, sizeof l);
    c->measLines.insert(c->measLines.end(), {l.begX, l.begY, l.endX, l.endY});
    c->measExtent = std::max({c->measExtent, std::fabs(l.begY), std::fabs(l.endY)});
  } else if (kind == kSym2DArc) {
    // Whole circles add three numbers to their list and arcs five to theirs. The extent takes an
    // arc as its full circle, so it can exceed what the arc reaches: centre y -2 and radius 0.5
    // give 2.5 whichever part is drawn.
    Sym2DArcRec a;
    std::memcpy(&a, record, sizeof a);
    if (a.whole != 0) c->measCircles.insert(c->measCircles.end(), {a.centreX, a.centreY, a.radius});
    else c->measArcs.insert(c->measArcs.end(), {a.centreX, a.centreY, a.radius, a.begAng, a.endAng});
    c->measExtent = std::max(c->measExtent, std::fabs(a.centreY) + std::fabs(a.radius));
  }
}

// The part that circles and arcs share. The rest starts as zero, so whole stays 0 unless the
// caller sets it; angles and end points are the caller's to fill in.
Sym2DArcRec ArcRecord(uint8_t pen, int16_t lineType, int16_t layer, Coord centre, double radius) {
  Sym2DArcRec r{};
  r.length = sizeof r;
  r.kind = kSym2DArc;
  r.pen = pen;
  r.lineType = lineType;
  r.layer = layer;
  r.centreX = centre.x;
  r.centreY = centre.y;
  r.radius = radius;
  r.ratio = 1.0;
  return r;
}

}  // namespace

// Also serves as a reset: levels left from an earlier use are popped, with their handles and
// records.
int16_t InitOut2DStack() {
  DisposeOut2DStack();
  return 0;
}

void DisposeOut2DStack() {
  while (gDepth > 0) PopOut2DContext();
}

int16_t PushOut2DContext(bool toData, bool paperUnits, int16_t callerCode, const char* name, int16_t folderKind) {
  // A sixth level is refused: clearing the fifth would take the output of the run that owns it.
  if (gDepth >= kOut2DLevels) return kOut2DStackFull;
  // Built aside and moved in when complete. The name is cut to 31 characters; the zeroed array
  // supplies the closing zero that strncpy leaves out for a longer one.
  Out2DContext c;
  c.toData = toData;
  c.paperUnits = paperUnits;
  c.callerCode = callerCode;
  c.folderKind = folderKind;
  if (name != nullptr) std::strncpy(c.name, name, sizeof c.name - 1);
  gLevels[gDepth] = std::move(c);
  ++gDepth;
  return 0;
}

// Records not yet taken are lost here and the symbol handles of calls still open are disposed of.
// Without a context it does nothing.
void PopOut2DContext() {
  Out2DContext* c = Current();
  if (c == nullptr) return;
  ClearContext(c);
  --gDepth;
}

int Out2DDepth() { return gDepth; }

// Joins a fresh header and the collected records in a new handle, which the caller then owns. Null
// means no context, a context that does not collect, or no memory; in the last case the records
// are still there. With copy set the collection goes on unchanged, otherwise it starts again
// empty.
tb::Handle TakeOut2DData(bool copy) {
  Out2DContext* c = Current();
  if (c == nullptr || !c->toData) return nullptr;
  // The header and the records collected; the end offset where the next record goes.
  Sym2DHeader head{};
  head.headerLength = kSym2DHeaderSize;
  head.one = 1;
  head.version = kSym2DVersion;
  head.byteOrder = kSym2DByteOrder;
  // The offset just past the last record, which is also the size of the handle: records of 64 and
  // 80 bytes give the header size plus 144.
  head.endOffset = kSym2DHeaderSize + static_cast<int32_t>(c->records.size());
  std::memcpy(head.counts, c->counts, sizeof head.counts);
  tb::Handle h = NewHdl(head.endOffset);
  if (h == nullptr) return nullptr;
  std::memcpy(*h, &head, sizeof head);
  if (!c->records.empty()) std::memcpy(*h + kSym2DHeaderSize, c->records.data(), c->records.size());
  // Counts and records are cleared together, or the next header would count records that are no
  // longer there. The overflow mark stays for Out2DOverflowed to report.
  if (!copy) {
    c->records.clear();
    c->records.shrink_to_fit();
    std::fill(std::begin(c->counts), std::end(c->counts), 0);
    c->recordCount = 0;
  }
  return h;
}

// Tells that an item was refused for the symbol's ceiling. The mark lasts until SetOut2DCollect or
// the end of the context.
bool Out2DOverflowed() {
  const Out2DContext* c = Current();
  return c != nullptr && c->overflowed;
}

// On true the context owns sym2D and PopOut2DCall ends the call; on false nothing was stored and
// the handle is still the caller's.
bool PushOut2DCall(tb::Handle sym2D, int32_t partIndex) {
  Out2DContext* c = Current();
  if (c == nullptr) return false;
  c->calls.push_back(Out2DCall{sym2D, partIndex});
  return true;
}

void PopOut2DCall() {
  Out2DContext* c = Current();
  if (c == nullptr || c->calls.empty()) return;
  if (c->calls.back().sym2D != nullptr) DisposeHdl(c->calls.back().sym2D);
  c->calls.pop_back();
}

// Looks from the innermost call outwards for the first with symbol data or a valid part index.
// With calls {handle A}, {index 7}, {no handle, index 0} the last is passed over and part 7 is
// used, if that many parts are loaded. The result belongs to the call entry, so callers must not
// dispose of it, and it ends with that call.
tb::Handle GetCallerSym2D() {
  Out2DContext* c = Current();
  if (c == nullptr) return nullptr;
  for (auto it = c->calls.rbegin(); it != c->calls.rend(); ++it) {
    if (it->sym2D != nullptr) return it->sym2D;
    if (it->partIndex >= 1 && it->partIndex <= CountLoadedLibParts()) {
      // A part that fails to load ends the search: an outer call's symbol would be the wrong
      // drawing.
      if (LoadLibPartData(it->partIndex) != 0) return nullptr;
      // The copy is kept in the entry, so later replays in the same call use it without loading
      // the part again.
      it->sym2D = CopySym2DData(LibPartSymbolData(it->partIndex));
      return it->sym2D;
    }
  }
  return nullptr;
}

namespace {

// One item to the context by its mode; *quiet set when the failure is the symbol's ceiling.
int16_t Dispatch(Out2DContext* c, uint8_t kind, const void* record, int32_t length, uint32_t word172, bool* quiet) {
  // Collecting is tested first: a context that is both collecting and measuring stores the item
  // and measures nothing.
  if (c->toData) {
    // A length that is no multiple of 8 would put every later record at an unaligned offset. The
    // end kind is refused too: a symbol's end is given by the header's endOffset.
    if (record == nullptr || Sym2DHeadSize(kind) == 0 || kind == kSym2DEnd || length < Sym2DHeadSize(kind) ||
        length % 8 != 0) {
      return kNotMade;
    }
    // With 16777200 bytes collected, a record of 16 still fits exactly and one of 24 is refused.
    // The flag is what callers see later, as this failure is not shown to the user.
    if (c->recordCount >= kMaxRecords || c->records.size() + static_cast<size_t>(length) > kMaxRecordBytes) {
      c->overflowed = true;
      *quiet = true;
      return kNotMade;
    }
    // An offset, not a pointer, because resize may move the buffer.
    const size_t at = c->records.size();
    c->records.resize(at + static_cast<size_t>(length));
    std::memcpy(c->records.data() + at, record, static_cast<size_t>(length));
    // Length and kind are written again from the arguments, so the stored record agrees with the
    // length it takes up in the stream, whatever the bytes passed in said.
    std::memcpy(c->records.data() + at, &length, sizeof length);
    c->records[at + 4] = static_cast<char>(kind);
    ++c->counts[kind - 2];
    ++c->recordCount;
    return 0;
  }
  if (c->measuring) {
    // Items that cannot be measured are passed over with 0, so a measuring run does not stop on
    // them.
    if (record != nullptr && Sym2DHeadSize(kind) > 0 && length >= Sym2DHeadSize(kind)) Measure(c, kind, record);
    return 0;
  }
  // Neither collecting nor measuring: the item becomes a plan element, in the open group if there
  // is one. Only this path uses word172.
  return MakeOut2DElement(kind, record, length, c->groupId, word172);
}

// An item to the current context; a failure is shown but for the symbol's ceiling (*quiet then set,
// when asked; with report clear nothing is shown).
int16_t Receive(uint8_t kind, const void* record, int32_t length, uint32_t word172, bool report = true,
                bool* ceiling = nullptr) {
  // Every record passes here. Without a context it returns at once, shows nothing and leaves
  // *ceiling as it was, so callers set that to false beforehand.
  Out2DContext* c = Current();
  if (c == nullptr) return kOut2DStackFull;
  bool quiet = false;
  const int16_t err = Dispatch(c, kind, record, length, word172, &quiet);
  if (ceiling != nullptr) *ceiling = quiet;
  if (err != 0 && !quiet && report) AlertOut2DError(err);
  return err;
}

// The loaded part whose stored symbol the running call replays; 0 for data handed on by a script.
int32_t CallerPartIndex() {
  // Follows the search order of GetCallerSym2D. The index stays in the entry after the symbol was
  // copied into it, so the part can still be named; a call that came with a handle and no index
  // gives 0.
  Out2DContext* c = Current();
  if (c == nullptr) return 0;
  for (auto it = c->calls.rbegin(); it != c->calls.rend(); ++it) {
    if (it->sym2D != nullptr || it->partIndex != 0) return it->partIndex;
  }
  return 0;
}

// The parts whose damaged stored symbol was reported in this run of the program, by the name of their
// file (a part's index changes with every library load).
std::vector<std::string> gDamagedSymbolsReported;

// A part's stored symbol holds records that cannot be drawn: reported once per part in a run, to the
// report (never as an alert that waits for the user: the symbol is read at every redraw).
void ReportDamagedSymbol(int32_t partIndex, int16_t code) {
  // Parts whose name cannot be found share the empty name, and so a single report between them.
  LoadedLibPartInfo part{};
  const std::string name = partIndex >= 1 && GetLoadedLibPart(partIndex, &part) ? part.fileName : "";
  for (const std::string& n : gDamagedSymbolsReported) {
    if (n == name) return;
  }
  gDamagedSymbolsReported.push_back(name);
  char reason[256] = "";
  GetErrorText(reason, code);
  char text[512];
  std::snprintf(text, sizeof text, "The stored 2D symbol of the library part %s has records that cannot be drawn (%s, error %d): they are left out.",
                name.empty() ? "being drawn" : name.c_str(), reason[0] != 0 ? reason : "damaged data", code);
  PutReportWinLine(text);
}

}  // namespace

int16_t Out2DElement(uint8_t kind, const void* record, int32_t length) { return Receive(kind, record, length, 0); }

// After this a part already reported is reported again at its next damaged replay.
void ForgetDamagedSymbolReports() { gDamagedSymbolsReported.clear(); }

void AlertOut2DError(int16_t code) {
  char reason[256] = "";
  GetErrorText(reason, code);
  char text[320];
  if (reason[0] != 0) std::snprintf(text, sizeof text, "%s (error %d)", reason, code);
  else std::snprintf(text, sizeof text, "Error %d.", code);
  StopAlertInd(0, kOut2DErrorText, text, false);
}

int16_t Out2DHotspot(uint8_t pen, int16_t layer, double x, double y) {
  // Coordinates that are not finite draw nothing and count as success, so one bad value does not
  // stop the script. The functions for lines, circles, arcs and texts do the same.
  if (!Finite({x, y})) return 0;
  Sym2DHotRec r{};
  r.length = sizeof r;
  r.kind = kSym2DHot;
  r.pen = pen;
  r.layer = layer;
  r.x = x;
  r.y = y;
  return Out2DElement(kSym2DHot, &r, sizeof r);
}

int16_t Out2DLine(uint8_t pen, int16_t lineType, int16_t layer, double x1, double y1, double x2, double y2) {
  if (!Finite({x1, y1, x2, y2})) return 0;
  Sym2DLineRec r{};
  r.length = sizeof r;
  r.kind = kSym2DLine;
  r.pen = pen;
  r.lineType = lineType;
  r.layer = layer;
  r.begX = x1;
  r.begY = y1;
  r.endX = x2;
  r.endY = y2;
  return Out2DElement(kSym2DLine, &r, sizeof r);
}

int16_t Out2DLineRec(const Line* rec) {
  if (rec == nullptr) return 0;
  Out2DContext* c = Current();
  if (c == nullptr) return kOut2DStackFull;
  // Collected or measured, the line goes through the symbol record, which takes over only the
  // fields passed here. For the plan the whole Line is handed on, without that detour.
  if (c->toData || c->measuring) {
    return Out2DLine(static_cast<uint8_t>(rec->head.state), rec->lineType, rec->head.layer, rec->beg.x, rec->beg.y,
                     rec->end.x, rec->end.y);
  }
  const int16_t err = MakeOut2DLineElem(*rec, c->groupId);
  if (err != 0) AlertOut2DError(err);
  return err;
}

// Begin and end are both the rightmost point, at angles 0 and a full turn: centre (2, 3) with
// radius 1.5 gives (3.5, 3) twice.
int16_t Out2DCircle(uint8_t pen, int16_t lineType, int16_t layer, double cx, double cy, double radius) {
  if (!(radius >= kMinRadius) || !Finite({cx, cy, radius})) return 0;
  Sym2DArcRec r = ArcRecord(pen, lineType, layer, Coord{cx, cy}, radius);
  r.whole = 1;
  r.begAng = 0.0;
  r.endAng = kTwoPi;
  r.begX = r.endX = cx + radius;
  r.begY = r.endY = cy;
  return Out2DElement(kSym2DArc, &r, sizeof r);
}

// The radius comes from the first point alone. The second gives only the end direction and is
// stored as passed, even when it lies off the circle. Around (0, 0), first (0, -2) and second (2,
// 0) give radius 2, begin angle 4.712 and end angle 0, so the end angle can be the smaller one.
int16_t Out2DArc(uint8_t pen, int16_t lineType, int16_t layer, double cx, double cy, Coord first, Coord second) {
  const Coord centre{cx, cy};
  const double radius = std::hypot(first.x - cx, first.y - cy);
  // first needs no test of its own: an infinite or NaN coordinate in it makes the radius infinite
  // or NaN as well.
  if (!(radius >= kMinRadius) || !Finite({cx, cy, radius, second.x, second.y})) return 0;
  Sym2DArcRec r = ArcRecord(pen, lineType, layer, centre, radius);
  r.begAng = CalcAng(centre, first);
  r.endAng = CalcAng(centre, second);
  r.begX = first.x;
  r.begY = first.y;
  r.endX = second.x;
  r.endY = second.y;
  return Out2DElement(kSym2DArc, &r, sizeof r);
}

int16_t Out2DText(uint8_t pen, int16_t layer, uint8_t anchor, int16_t value114, uint8_t face, int16_t font, double x,
                  double y, double size, double width, double angle, double slant, const char* text,
                  int32_t lineCount) {
  if (text == nullptr || text[0] == 0 || !Finite({x, y, size, width, angle, slant})) return 0;
  // Line starts are stored as int16, and the largest value written is n itself, so the text is cut
  // at 32767 bytes.
  const size_t n = std::min<size_t>(std::strlen(text), 32767);
  // Line starts behind each break: CR, LF and CR LF count once each.
  std::vector<int16_t> starts{0};
  // For AB, CR, LF, C the CR at 2 steps on to the LF at 3 and one start, 4, is added. With the end
  // mark below, the list is 0, 4, 5: two lines.
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    if (text[i] == '\r' || text[i] == '\n') starts.push_back(static_cast<int16_t>(i + 1));
  }
  // The end mark lets each line run from its own start to the next entry, the last line included;
  // it is also why the line count is one less than the entries.
  starts.push_back(static_cast<int16_t>(n));
  (void)lineCount;  // explicit breaks decide here: wrapping to a width is the plan text's
  // A width below one character size counts as not given and is estimated at one size for each
  // byte of text: size 2 and 5 bytes give 10.
  if (width < size) width = size * static_cast<double>(n);
  const int32_t lines = static_cast<int32_t>(starts.size()) - 1;
  double lineHeight = 0.0, baseline = 0.0;
  MeasureTextLine(font, face, slant, size, -1.0, &lineHeight, &baseline);
  Sym2DTextRec r{};
  r.kind = kSym2DText;
  r.pen = pen;
  r.layer = layer;
  r.byte124 = 0;
  r.byte125 = face;
  r.anchor = anchor >= 1 && anchor <= 9 ? anchor : 1;
  r.font = font;
  r.field114 = value114;
  r.x = x;
  r.y = y;
  r.angle = angle;
  r.width = static_cast<float>(width);
  r.height = static_cast<float>(lines * lineHeight);
  r.size = static_cast<float>(size);
  r.spacing = -1.0f;
  r.value104 = static_cast<float>(slant);
  r.lineCount = lines;
  r.charCount = static_cast<int32_t>(n);
  // The characters follow the 80-byte head and the line starts follow them, each part padded to 8
  // bytes. Five characters and three starts put the starts at 80 + 8 = 88 and make the length 88 +
  // 8 = 96, a multiple of 8 as Dispatch demands.
  r.charsOffset = 80;
  r.startsBytes = static_cast<int32_t>(starts.size()) * 2;
  r.startsOffset = 80 + RoundUp8(r.charCount);
  r.length = r.startsOffset + RoundUp8(r.startsBytes);
  // Zero-filled, so the padding between the parts holds no stray bytes.
  std::vector<char> rec(static_cast<size_t>(r.length), 0);
  std::memcpy(rec.data(), &r, sizeof r);
  std::memcpy(rec.data() + r.charsOffset, text, n);
  std::memcpy(rec.data() + r.startsOffset, starts.data(), starts.size() * sizeof(int16_t));
  return Out2DElement(kSym2DText, rec.data(), r.length);
}

namespace {

// The area text of a fill record: hidden, or at a point under an angle.
struct FillArea {
  bool hidden = true;
  Coord pt{0.0, 0.0};
  double angle = 0.0;
};

// A fill of coords 0..count (entry 0 unused) in contours whose ends rise from 0 to count, with the arcs
// of the angles (the arc from coordinate i to i + 1) when given.
int16_t SendFill(uint8_t pen100, uint8_t pen101, int16_t layer, int16_t fill104, int32_t contours,
                 const int32_t* ends, int32_t count, const Coord* coords, const double* angles, const FillArea& area,
                 uint32_t word172) {
  // Input that makes no fill is dropped with 0. The limit of 1 << 24 coordinates keeps the byte
  // counts below, and their sum, within int32.
  if (contours < 1 || count < 1 || ends == nullptr || coords == nullptr || count > (1 << 24) || contours > count) {
    return 0;
  }
  // Contour ends that do not rise from 0 to the count make no fill.
  if (ends[0] != 0 || ends[contours] != count) return 0;
  // Each end has to be greater than the one before, so no contour is empty. Ends 0, 4, 9 mean
  // coordinates 1 to 4 and 5 to 9.
  for (int32_t i = 1; i <= contours; ++i) {
    if (ends[i] <= ends[i - 1]) return 0;
  }
  std::vector<Sym2DFillArc> arcs;
  // Reads angles[0] to angles[count], so the array needs count + 1 entries; entry 0 is ignored.
  // Angles of 0.0001 or less either way count as straight and get no arc. At the last coordinate
  // the arc runs back to coordinate 1.
  if (angles != nullptr) {
    for (int32_t i = 0; i <= count; ++i) {
      if (std::fabs(angles[i]) > kMinArcAngle && i >= 1) arcs.push_back(Sym2DFillArc{i, i < count ? i + 1 : 1, angles[i]});
    }
  }
  Sym2DFillRec r{};
  r.kind = kSym2DFill;
  r.pen = pen101;
  r.pen100 = pen100;
  r.field104 = fill104;
  r.field102 = 1;
  r.layer = layer;
  r.areaHidden = area.hidden ? 1 : 0;
  if (!area.hidden) {
    r.areaX = area.pt.x;
    r.areaY = area.pt.y;
    std::memcpy(r.field152, &area.angle, sizeof area.angle);
  }
  r.coordCount = count;
  r.contourCount = contours;
  // Unused entry 0 is stored too, hence count + 1. With 9 coordinates, 2 contours and 1 arc the
  // coordinates take 80 to 240, the ends 240 to 252, and the arc starts at 256 after padding, for
  // a length of 272. Coordinates and arcs are 16 bytes each, so only the ends need padding.
  r.coordsBytes = (count + 1) * 16;
  r.coordsOffset = 80;
  r.endsBytes = contours * 4 + 4;
  r.endsOffset = 80 + r.coordsBytes;
  r.arcCount = static_cast<int32_t>(arcs.size());
  r.arcsBytes = r.arcCount * 16;
  r.arcsOffset = RoundUp8(r.endsOffset + r.endsBytes);
  r.length = r.arcsOffset + r.arcsBytes;
  std::vector<char> rec(static_cast<size_t>(r.length), 0);
  std::memcpy(rec.data(), &r, sizeof r);
  std::memcpy(rec.data() + r.coordsOffset, coords, static_cast<size_t>(r.coordsBytes));
  std::memcpy(rec.data() + r.endsOffset, ends, static_cast<size_t>(r.endsBytes));
  if (!arcs.empty()) std::memcpy(rec.data() + r.arcsOffset, arcs.data(), static_cast<size_t>(r.arcsBytes));
  return Receive(kSym2DFill, rec.data(), r.length, word172);
}

}  // namespace

// Expects arrays that start at 1, as SendFill does; Out2DPolyFill takes plain points. The area
// text stays hidden.
int16_t Out2DFill(uint8_t pen100, uint8_t pen101, int16_t layer, int16_t fill104, int32_t contours,
                  const int32_t* ends, int32_t count, const Coord* coords, const double* angles) {
  return SendFill(pen100, pen101, layer, fill104, contours, ends, count, coords, angles, FillArea{}, 0);
}

int16_t Out2DViewFill(uint8_t pen100, uint8_t pen101, int16_t layer, int32_t value172, int16_t fill104, int32_t contours,
                      const int32_t* ends, int32_t count, const Coord* vertices) {
  if (count < 3) return 0;
  // With the hatch option off, pen100 goes out as 0 while the fill itself is still sent.
  const uint8_t kept100 = GetVectOutHatch() ? pen100 : 0;
  return SendFill(kept100, pen101, layer, fill104, contours, ends, count, vertices, nullptr, FillArea{},
                  static_cast<uint32_t>(value172));
}

int16_t Out2DViewFillEx(uint8_t pen100, uint8_t pen101, int16_t layer, int32_t value172, int16_t fill104,
                        int32_t contours,
                        const int32_t* ends, int32_t count, const Coord* vertices, bool areaHidden,
                        int16_t angleCode, Coord areaPt) {
  if (count < 3) return 0;
  FillArea area;
  // A point that is not finite only keeps the area text hidden; the fill is drawn all the same.
  if (!areaHidden && std::isfinite(areaPt.x) && std::isfinite(areaPt.y)) {
    area.hidden = false;
    area.pt = areaPt;
    // Code 1 gives half a turn, -1 gives 0 and any other value a quarter turn.
    area.angle = angleCode == 1 ? kTwoPi / 2.0 : angleCode == -1 ? 0.0 : kTwoPi / 4.0;
  }
  // The word at +172 only for plan elements: collected symbols have no place for it.
  const bool collecting = Current() != nullptr && Current()->toData;
  return SendFill(pen100, pen101, layer, fill104, contours, ends, count, vertices, nullptr, area,
                  collecting ? 0u : static_cast<uint32_t>(value172));
}

// Makes one contour from 0-based points by shifting them up one place and closing it when the last
// point differs from the first. Four distinct points give five coordinates and ends 0, 5.
int16_t Out2DPolyFill(uint8_t pen100, uint8_t pen101, int16_t layer, int16_t fill104, int32_t count,
                      const Coord* points, const double* angles) {
  if (count < 1 || points == nullptr || count > (1 << 24)) return 0;
  std::vector<Coord> coords(static_cast<size_t>(count) + 1, Coord{0.0, 0.0});
  std::copy(points, points + count, coords.begin() + 1);
  // Two more than count: one for unused entry 0 and one for the closing coordinate, whose angle
  // stays 0. SendFill reads up to that entry.
  std::vector<double> arcAngles(static_cast<size_t>(count) + 2, 0.0);
  if (angles != nullptr) std::copy(angles, angles + count, arcAngles.begin() + 1);
  const Coord first = points[0], last = points[count - 1];
  if (first.x != last.x || first.y != last.y) coords.push_back(first);
  const auto n = static_cast<int32_t>(coords.size()) - 1;
  const int32_t ends[2] = {0, n};
  return Out2DFill(pen100, pen101, layer, fill104, 1, ends, n, coords.data(), angles != nullptr ? arcAngles.data() : nullptr);
}

// Only the lowest bit of flags is used. Without items their part of the record is still there, as
// zeros.
int16_t Out2DSpline(uint8_t pen, int16_t layer, int16_t lineType, int16_t flags, int32_t n, const Coord* points,
                    const Sym2DSplineItem* items) {
  if (n < 2 || points == nullptr || n > (1 << 24)) return 0;
  Sym2DSplineRec r{};
  r.kind = kSym2DSpline;
  r.pen = pen;
  r.lineType = lineType;
  r.layer = layer;
  r.closed = (flags & 1) != 0 ? 1 : 0;
  r.pointCount = r.pointCount2 = n;
  // Points of 16 bytes follow the 40-byte head, then items of 24. Three points put the items at 88
  // and make the length 160, so no padding is needed.
  r.pointsBytes = n * 16;
  r.pointsOffset = 40;
  r.itemsBytes = n * 24;
  r.itemsOffset = 40 + r.pointsBytes;
  r.length = r.itemsOffset + r.itemsBytes;
  std::vector<char> rec(static_cast<size_t>(r.length), 0);
  std::memcpy(rec.data(), &r, sizeof r);
  std::memcpy(rec.data() + r.pointsOffset, points, static_cast<size_t>(r.pointsBytes));
  if (items != nullptr) std::memcpy(rec.data() + r.itemsOffset, items, static_cast<size_t>(r.itemsBytes));
  return Out2DElement(kSym2DSpline, rec.data(), r.length);
}

// Copies the picture's bytes into the record; the handle remains the caller's.
int16_t Out2DPicture(uint8_t pen, int16_t layer, tb::Handle picture, const Box& box, uint8_t mirror, double angle) {
  if (picture == nullptr || *picture == nullptr || !Finite({box.xMin, box.yMin, box.xMax, box.yMax, angle})) return 0;
  const int32_t bytes = GetHdlSize(picture);
  if (bytes <= 0) return 0;
  // Tested before the int32 sums below, which a size near the int32 limit would overflow. 64
  // allows for the head and 8 for the padding.
  if (static_cast<size_t>(bytes) + 64 + 8 > kMaxRecordBytes) return kNotMade;
  Sym2DPictRec r{};
  r.kind = kSym2DPict;
  r.pen = pen;
  r.mirror = mirror != 0 ? 1 : 0;
  r.layer = layer;
  // The corners may come in either order; the record keeps the smaller values first.
  r.x1 = std::min(box.xMin, box.xMax);
  r.y1 = std::min(box.yMin, box.yMax);
  r.x2 = std::max(box.xMin, box.xMax);
  r.y2 = std::max(box.yMin, box.yMax);
  r.angle = angle;
  r.dataBytes = bytes;
  r.dataOffset = sizeof r;
  r.length = r.dataOffset + RoundUp8(bytes);
  std::vector<char> rec(static_cast<size_t>(r.length), 0);
  std::memcpy(rec.data(), &r, sizeof r);
  std::memcpy(rec.data() + r.dataOffset, *picture, static_cast<size_t>(bytes));
  return Out2DElement(kSym2DPict, rec.data(), r.length);
}

// Draws the records of the calling symbol again in the current context, with other attributes if
// asked. Fragment 0 takes all layers, any other number only the records on that layer. Damage is
// reported but still returns 0; only the ceiling or a lost context gives an error.
int16_t ReplaySym2DFragments(bool useAttrs, int16_t fragment, int16_t pen, int16_t lineType, int16_t fill) {
  tb::Handle sym = GetCallerSym2D();
  if (sym == nullptr || GetHdlSize(sym) < kSym2DHeaderSize) return 0;
  const tb::SignedByte state = tb::HGetState(sym);
  // Keeps the data from being purged while receivers use memory. The block can still move, so the
  // loop works with offsets and reads *sym afresh each time. The old state is put back below, on
  // the one way out of the loop.
  tb::HNoPurge(sym);
  // A copy of each record: the receivers may move memory.
  std::vector<char> rec;
  int16_t err = 0;
  int16_t damage = 0;
  int32_t cursor = SymbolWalkStart(), at = 0;
  SymbolRecHead head{};
  // A record that cannot be taken is left out and the rest drawn; the damage is reported once. Only
  // a symbol that outgrew its ceiling or a lost context stops the replay.
  auto send = [&](char* p) {
    bool ceiling = false;
    const int16_t r = Receive(head.kind, p, head.length, 0, false, &ceiling);
    if (r == 0) return true;
    if (ceiling || r == kOut2DStackFull) {
      err = r;
      return false;
    }
    if (damage == 0) damage = r;
    return true;
  };
  // The result of send is not looked at here; it is err, set inside it, that ends the loop.
  while (err == 0 && NextSymbolRec(sym, &cursor, &at, &head)) {
    // A record that fails the check ends the walk, since its length cannot be relied on to find
    // the next one. What was drawn before it stays.
    if (CheckSym2DRecord(*sym, GetHdlSize(sym), at) == 0) {
      if (damage == 0) damage = kNotMade;
      break;
    }
    rec.assign(*sym + at, *sym + at + head.length);
    char* p = rec.data();
    // Font records go out before the layer test, whichever fragment is asked for, and keep their
    // bytes as stored.
    if (head.kind == kSym2DFont) {
      send(p);
      continue;
    }
    if (head.kind < kSym2DHot || head.kind > kSym2DPict) continue;
    const int16_t layer = Sym2DRecordLayer(head.kind, p);
    if (fragment != 0 && layer != fragment) continue;
    // Changes are made in the copy, so the stored symbol keeps its own attributes. A pen outside 1
    // to 255 leaves the stored pens. Byte 11 of a fill is replaced only when it is not 0, so a
    // fill without that pen does not gain one.
    if (useAttrs && pen > 0 && pen <= 255 && head.kind != kSym2DPict) {
      p[5] = static_cast<char>(pen);
      if (head.kind == kSym2DFill && p[11] != 0) p[11] = static_cast<char>(pen);
    }
    if (useAttrs) {
      // Lines, arcs and splines have the line type at offset 6; fills take it in field102.
      if (head.kind == kSym2DLine || head.kind == kSym2DArc || head.kind == kSym2DSpline) std::memcpy(p + 6, &lineType, 2);
      if (head.kind == kSym2DFill) {
        std::memcpy(p + offsetof(Sym2DFillRec, field102), &lineType, 2);
        std::memcpy(p + offsetof(Sym2DFillRec, field104), &fill, 2);
      }
    }
    send(p);
  }
  tb::HSetState(sym, state);
  if (damage != 0) ReportDamagedSymbol(CallerPartIndex(), damage);
  return err;
}

// From here items are measured instead of made into elements, as long as the context does not
// collect. Earlier measurements are dropped.
int16_t BeginOut2DMeasure() {
  Out2DContext* c = Current();
  if (c == nullptr) return kOut2DStackFull;
  c->measuring = true;
  c->measLines.clear();
  c->measCircles.clear();
  c->measArcs.clear();
  c->measExtent = 0.0;
  return 0;
}

void EndOut2DMeasure() {
  Out2DContext* c = Current();
  if (c == nullptr) return;
  c->measuring = false;
  c->measLines.clear();
  c->measCircles.clear();
  c->measArcs.clear();
}

double GetOut2DMeasExtent() {
  const Out2DContext* c = Current();
  return c != nullptr ? c->measExtent : 0.0;
}

// Gives null lists outside a measurement. The pointers lead to the context's own vectors, so they
// follow items added later, but must not be used after EndOut2DMeasure or a pop.
void GetOut2DMeasured(const std::vector<double>** lines, const std::vector<double>** circles,
                      const std::vector<double>** arcs) {
  const Out2DContext* c = Current();
  const bool on = c != nullptr && c->measuring;
  if (lines != nullptr) *lines = on ? &c->measLines : nullptr;
  if (circles != nullptr) *circles = on ? &c->measCircles : nullptr;
  if (arcs != nullptr) *arcs = on ? &c->measArcs : nullptr;
}

// Sets the mode and drops what was collected, even when the mode stays the same, so records still
// wanted have to be taken first. It also clears the overflow mark.
bool SetOut2DCollect(bool toData) {
  Out2DContext* c = Current();
  if (c == nullptr) return false;
  c->toData = toData;
  c->records.clear();
  c->records.shrink_to_fit();
  std::fill(std::begin(c->counts), std::end(c->counts), 0);
  c->recordCount = 0;
  c->overflowed = false;
  return true;
}

bool Out2DCollecting() {
  const Out2DContext* c = Current();
  return c != nullptr && c->toData;
}

bool Out2DPaperUnits() {
  const Out2DContext* c = Current();
  return c != nullptr && c->paperUnits;
}

int16_t Out2DFolderKind() {
  const Out2DContext* c = Current();
  return c != nullptr ? c->folderKind : 0;
}

// Points into the context: the text changes with SetOut2DContextName and is gone after a pop.
const char* Out2DContextName() {
  const Out2DContext* c = Current();
  return c != nullptr ? c->name : "";
}

void SetOut2DContextName(const char* name) {
  Out2DContext* c = Current();
  if (c == nullptr) return;
  // Clearing the whole array first supplies the closing zero for a name cut to 31 characters. It
  // also means that name must not be the pointer Out2DContextName gave.
  std::memset(c->name, 0, sizeof c->name);
  if (name != nullptr) std::memcpy(c->name, name, strnlen(name, sizeof c->name - 1));
}

// Only the outermost begin makes a group; inner ones just raise the depth, and their name and info
// are not used. Each begin that returns 0 needs one EndOut2DGroup. A failed one has taken its
// count back and must not be ended.
int16_t BeginOut2DGroup(const char* groupName, const char* infoText, const int32_t info[14]) {
  Out2DContext* c = Current();
  if (c == nullptr) return kBadArgument;
  if (c->groupDepth == INT16_MAX) return kBadArgument;
  ++c->groupDepth;
  if (c->groupDepth != 1 || c->groupId != 0) return 0;
  tb::Handle block = NewHdl(kGroupInfoSize);
  if (block == nullptr) {
    --c->groupDepth;
    return kNoMemory;
  }
  std::memset(*block, 0, kGroupInfoSize);
  if (info != nullptr) std::memcpy(*block, info, kGroupInfoValues * sizeof(int32_t));
  if (infoText != nullptr) {
    // 312 - 56 - 1 = 255 bytes of text at most; the zeroed block supplies the closing zero.
    const size_t room = kGroupInfoSize - kGroupInfoValues * sizeof(int32_t) - 1;
    std::memcpy(*block + kGroupInfoValues * sizeof(int32_t), infoText, std::min(std::strlen(infoText), room));
  }
  const int32_t maxId = GetMaxGroupId();
  // The new id is the highest one plus 1, which would overflow at INT32_MAX.
  if (maxId < 0 || maxId == INT32_MAX) {
    DisposeHdl(block);
    --c->groupDepth;
    return kNoMemory;
  }
  const int32_t id = maxId + 1;
  // The group record takes the info block, whatever the outcome.
  const int32_t ind = NewGroup(id, id, 0, block, true);
  if (ind <= 0) {
    --c->groupDepth;
    return kNoMemory;
  }
  Group rec;
  // The record is changed in a copy and stored back through PutGroupRec. A long name is cut to
  // leave room for its closing zero.
  std::memcpy(&rec, GetElemRec(kGroupType, ind), sizeof rec);
  std::memset(rec.name, 0, sizeof rec.name);
  if (groupName != nullptr) std::memcpy(rec.name, groupName, std::min(std::strlen(groupName), sizeof rec.name - 1));
  PutGroupRec(ind, &rec);
  // Set only after the group exists; elements made from now on carry this id.
  c->groupId = id;
  return 0;
}

void EndOut2DGroup() {
  Out2DContext* c = Current();
  if (c == nullptr) return;
  // An end without a begin leaves the depth at 0.
  if (c->groupDepth > 0) --c->groupDepth;
  if (c->groupDepth == 0) c->groupId = 0;
}

int32_t Out2DGroupId() {
  const Out2DContext* c = Current();
  return c != nullptr ? c->groupId : 0;
}

// box and fileName are written only on success, after the last check. A file name too long for
// fileNameRoom is cut and still closed with a zero.
int16_t GetObjPartBoxAndFile(const char* partName, Box* box, char* fileName, size_t fileNameRoom) {
  if (partName == nullptr || partName[0] == 0 || box == nullptr || fileName == nullptr || fileNameRoom == 0) {
    return kBadArgument;
  }
  const int32_t ind = FindLibPartByName(partName, kLibKindObject, false);
  Box found{};
  LoadedLibPartInfo info{};
  if (ind <= 0 || !GetLibPartDef2DBox(ind, &found) || !GetLoadedLibPart(ind, &info)) return kBadArgument;
  // A part whose file went since the scan is drawn by its kind's default: it has no box of its own.
  if ((info.flags & kLibPartMissing) != 0) return kBadArgument;
  *box = found;
  const size_t n = std::min(strnlen(info.fileName, sizeof info.fileName), fileNameRoom - 1);
  std::memcpy(fileName, info.fileName, n);
  fileName[n] = 0;
  return 0;
}

// ---- The script host's receiver entries ----

namespace {

// The range test comes before the cast, which would turn 256 into 0; anything outside 1 to 255
// becomes pen 1.
uint8_t PenByte(int16_t pen) { return static_cast<uint8_t>(pen >= 1 && pen <= 255 ? pen : 1); }

int16_t RecvHotspot(int16_t pen, int32_t, Coord pt) { return Out2DHotspot(PenByte(pen), 1, pt.x, pt.y); }

// Receiver items go to layer 1, and a line type of 0 or less becomes 1.
int16_t RecvLine(int16_t pen, int16_t lineType, int32_t, Coord from, Coord to) {
  return Out2DLine(PenByte(pen), lineType > 0 ? lineType : 1, 1, from.x, from.y, to.x, to.y);
}

int16_t RecvCircle(int16_t pen, int16_t lineType, int16_t, Coord centre, double radius) {
  return Out2DCircle(PenByte(pen), lineType > 0 ? lineType : 1, 1, centre.x, centre.y, radius);
}

int16_t RecvArc(int16_t pen, int16_t lineType, int16_t, Coord centre, Coord start, Coord end) {
  return Out2DArc(PenByte(pen), lineType > 0 ? lineType : 1, 1, centre.x, centre.y, start, end);
}

// The width of 0 makes Out2DText estimate one from the size and the length of the text.
int16_t RecvText(int16_t pen, const Text2DSpec* spec, const char* text) {
  if (spec == nullptr) return 0;
  return Out2DText(PenByte(pen), 1, spec->anchor, 0, spec->face, spec->fontId, spec->pos.x, spec->pos.y, spec->size,
                   0.0, spec->angle, spec->slant, text, 0);
}

// Splits the host's combined points into the two parallel arrays that the spline record stores one
// after the other.
int16_t RecvSpline(int16_t pen, int16_t lineType, int32_t n, const Spline2DPoint* points, bool closed) {
  if (n < 2 || points == nullptr || n > (1 << 24)) return 0;
  std::vector<Coord> pts(static_cast<size_t>(n));
  std::vector<Sym2DSplineItem> items(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    pts[static_cast<size_t>(i)] = points[i].pt;
    items[static_cast<size_t>(i)] = Sym2DSplineItem{points[i].lenIn, points[i].lenOut, points[i].angle};
  }
  return Out2DSpline(PenByte(pen), 1, lineType > 0 ? lineType : 1, closed ? 1 : 0, n, pts.data(), items.data());
}

// Contours ending at the (exclusive, 0-based) indexes of ends, each point with the arc angle of the
// segment starting at it; each contour closed by its first point when it is not.
int16_t RecvPolyFill(int16_t fillPen, int16_t fill, int16_t, int32_t n, const Coord* points, const double* arcs,
                     int32_t contours, const int32_t* contourEnds) {
  if (n <= 0 || points == nullptr || contours <= 0 || contourEnds == nullptr || n > (1 << 24)) return 0;
  // Entry 0 of coords and angles is filler, as SendFill counts from 1; in ends it is the required
  // leading 0.
  std::vector<Coord> coords{Coord{0.0, 0.0}};
  std::vector<double> angles{0.0};
  std::vector<int32_t> ends{0};
  int32_t begin = 0;
  for (int32_t c = 0; c < contours; ++c) {
    // With ends 3 and 7, points 0 to 2 form an open contour that gets a closing point and takes
    // coordinates 1 to 4. Points 3 to 6, if already closed, take 5 to 8, and the ends become 0, 4,
    // 8.
    const int32_t end = contourEnds[c];
    // An end that does not rise or lies past the points stops the reading; the contours made
    // before it are still drawn.
    if (end <= begin || end > n) break;
    for (int32_t i = begin; i < end; ++i) {
      coords.push_back(points[i]);
      angles.push_back(arcs != nullptr ? arcs[i] : 0.0);
    }
    if (points[begin].x != points[end - 1].x || points[begin].y != points[end - 1].y) {
      coords.push_back(points[begin]);
      angles.push_back(0.0);
    }
    ends.push_back(static_cast<int32_t>(coords.size()) - 1);
    begin = end;
  }
  const auto count = static_cast<int32_t>(coords.size()) - 1;
  const auto made = static_cast<int32_t>(ends.size()) - 1;
  if (made < 1) return 0;
  angles.push_back(0.0);
  return Out2DFill(0, PenByte(fillPen), 1, fill, made, ends.data(), count, coords.data(), angles.data());
}

int16_t RecvFill(int16_t fillPen, int16_t fill, int32_t n, const Coord* points) {
  if (n < 3) return 0;
  return Out2DPolyFill(0, PenByte(fillPen), 1, fill, n, points, nullptr);
}

int16_t RecvFragment(int16_t flag, int16_t fragment, int16_t pen, int16_t lineType, int16_t fill) {
  return ReplaySym2DFragments(flag != 0, fragment, pen, lineType, fill);
}

// The picture a 2D script names: a picture file (index -1) or a picture stored in the running part's
// file. One that cannot be read draws nothing; the script goes on.
int16_t RecvPicture(const QZLSource* source, int16_t index, const Box* frame, bool mirrored, double angle, int16_t) {
  if (source == nullptr || frame == nullptr) return 0;
  // The handle is disposed of here on both ways out: Out2DPicture copies the bytes, and a failed
  // read may still have left a handle.
  tb::Handle picture = nullptr;
  const int16_t err = index < 0 ? ReadPartPicture(source, &picture) : ReadPartGIF(source, index, &picture);
  if (err != 0 || picture == nullptr) {
    if (picture != nullptr) DisposeHdl(picture);
    return 0;
  }
  const int16_t r = Out2DPicture(1, 1, picture, *frame, mirrored ? 1 : 0, angle);
  DisposeHdl(picture);
  return r;
}

}  // namespace

void InstallOut2DReceivers() {
  // Starts from the receivers already set, so entries not named here keep their functions.
  PartReceivers r = GetPartReceivers();
  r.AddHotspot2D = RecvHotspot;
  r.AddLine2D = RecvLine;
  r.AddCircle2D = RecvCircle;
  r.AddArc2D = RecvArc;
  r.AddText2D = RecvText;
  r.AddSpline2D = RecvSpline;
  r.AddPolyFill2D = RecvPolyFill;
  r.AddFill2D = RecvFill;
  r.AddFragment2D = RecvFragment;
  r.AddPicture2D = RecvPicture;
  SetPartReceivers(&r);
}
