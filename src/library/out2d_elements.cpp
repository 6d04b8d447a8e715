/*
 * Turns one 2D symbol record into a new drafting element on the current story. MakeOut2DElement
 * wraps the record in a temporary one-record symbol, has it checked, and picks a maker by kind;
 * lines, arcs, circles and texts go through the code that places a symbol's elements. The other
 * makers reserve an index, fill a zeroed database record, store it, then draw and log it. Results
 * travel as codes, where 0 also covers a record with nothing to draw, and through the shared
 * memory-full flag. MakeOut2DLineElem bypasses the symbol and builds directly from a whole Line
 * record.
 */
#include "library/out2d_elements.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/sym2d_layout.h"
#include "database/undo_log.h"
#include "edit/explode_lib_parts.h"
#include "geom/elem_extents.h"
#include "geom/transformations.h"
#include "plandraw/symbol_data.h"
#include "platform/toolbox/memory.h"
#include "tools/tool_records.h"

namespace {

constexpr int16_t kNotMade = -19;
constexpr int16_t kUnknownKind = -1002;

// Where the element goes: its layer and story and the group it joins.
struct Placing {
  int16_t layer;
  int16_t story;
  int32_t group;
};

// Clamps the pen to 1..127, the positive range of the signed state byte: 0 becomes 1 and 200
// becomes 127. Each call draws a fresh unique id, so call it once per element. Both group fields
// get the same id.
void SetHead(ElemHead* head, int pen, const Placing& p) {
  head->state = static_cast<int8_t>(std::clamp(pen, 1, 127));
  head->layer = p.layer;
  head->story = p.story;
  head->unId = GetNewUnId();
  head->group = p.group;
  head->topGroup = p.group;
}

// A new element is drawn and logged in the open undo step.
void Announce(ElemTypeCode type, int16_t change, int32_t ind) {
  // Both calls receive only the index, so the record must already be stored under it.
  DrawNewElem(type, ind);
  LogElemChange(change, ind);
}


// A hotspot keeps its record's pen.
int16_t MakeHotspot(const char* record, const Placing& p) {
  Sym2DHotRec r;
  std::memcpy(&r, record, sizeof r);
  const int32_t ind = NewHotInd();
  if (ind <= 0) return kNotMade;
  Hot rec;
  std::memset(&rec, 0, sizeof rec);
  SetHead(&rec.head, r.pen, p);
  rec.pt = Coord{r.x, r.y};
  PutHotRec(ind, &rec);
  Announce(kHotType, kHotChange, ind);
  return 0;
}

// A fill keeps its area text and the word at +172; the area note is cleared.
int16_t MakeFill(tb::Handle sym, int32_t at, const Placing& p, uint32_t word172) {
  Transf identity;
  InitTransf(&identity);
  SymbolFill read;
  // A fill that cannot be read counts as nothing to draw, not as a failure: the caller gets 0 and
  // no element is made. The identity transformation leaves the coordinates as recorded.
  if (!HatchFromSym2D(sym, at, &read, 0, p.layer, &identity)) return 0;
  if (read.desc.pointCount < 2 || read.desc.contourCount < 1) return 0;
  // The raw record is read as well, because the area text settings below are taken from it rather
  // than from the converted fill.
  Sym2DFillRec r;
  std::memcpy(&r, *sym + at, sizeof r);
  const int32_t ind = NewHatchInd();
  if (ind <= 0) return kNotMade;
  const int32_t memo = NewPolyMemoInd();
  if (memo <= 0) return kNotMade;
  if (!WritePolyMemoFromPtrs(memo, read.coords.data(), read.ends.data(), read.arcs.empty() ? nullptr : read.arcs.data(),
                             read.desc.pointCount, read.desc.contourCount, read.desc.arcCount)) {
    // No element refers to the block yet, so it has to be released here.
    FreeMemoInd(memo);
    return kNotMade;
  }
  Hatch rec;
  std::memset(&rec, 0, sizeof rec);
  SetHead(&rec.head, 1, p);  // a fill's first byte is 1; its pens are in the polygon sub-record
  rec.poly = read.desc;
  // The copied descriptor must point to the block just written, which holds this element's own
  // coordinates.
  rec.poly.poly = memo;
  rec.hideArea = r.areaHidden != 0 ? 1 : 0;
  // With the area text hidden, its point and value205 stay zero from the memset.
  if (rec.hideArea == 0) {
    rec.textPt = Coord{r.areaX, r.areaY};
    std::memcpy(&rec.value205, r.field152, sizeof rec.value205);
  }
  rec.areaNote = 0;
  rec.word172 = word172;
  UpdHatchBox(&rec);
  PutHatchRec(ind, &rec);
  Announce(kHatchType, kHatchChange, ind);
  return 0;
}

// A spline with its points and their directions (a BEZI block).
int16_t MakeSpline(const char* record, const Placing& p) {
  Sym2DSplineRec r;
  std::memcpy(&r, record, sizeof r);
  if (r.pointCount < 2) return 0;
  const int32_t ind = NewSplineInd();
  if (ind <= 0) return kNotMade;
  const int32_t memo = NewBezierMemoInd();
  if (memo <= 0) return kNotMade;
  // Both offsets count from the start of the record, so this needs the whole record in memory, not
  // just the fixed part copied into r.
  if (!PutBezierMemoPtrs(memo, record + r.pointsOffset, record + r.itemsOffset, r.pointsBytes, r.itemsBytes)) {
    FreeMemoInd(memo);
    return kNotMade;
  }
  Spline rec;
  std::memset(&rec, 0, sizeof rec);
  SetHead(&rec.head, r.pen, p);
  rec.bezier = memo;
  // Zero or negative line types fall back to 1.
  rec.lineType = r.lineType > 0 ? r.lineType : 1;
  rec.bytes104[0] = r.closed != 0 ? 1 : 0;
  rec.bytes104[1] = r.byte105;
  PutSplineRec(ind, &rec);
  Announce(kSplineType, kSplineChange, ind);
  return 0;
}

// A picture with its data (a PICT block), framed by its two corners.
int16_t MakePicture(const char* record, const Placing& p) {
  Sym2DPictRec r;
  std::memcpy(&r, record, sizeof r);
  if (r.dataBytes <= 0) return 0;
  // The data block is made before the element index here, so a failure at either later step must
  // free it.
  const int32_t memo = NewPictMemoInd();
  if (memo <= 0) return kNotMade;
  if (!PutPictMemoFrom(memo, record + r.dataOffset, r.dataBytes)) {
    FreeMemoInd(memo);
    return kNotMade;
  }
  const int32_t ind = NewPictObjInd();
  if (ind <= 0) {
    FreeMemoInd(memo);
    return kNotMade;
  }
  PictObj rec;
  std::memset(&rec, 0, sizeof rec);
  SetHead(&rec.head, r.pen, p);
  rec.angle = r.angle;
  rec.anchor = Coord{r.x1, r.y1};
  rec.corner = Coord{r.x2, r.y2};
  rec.pict = memo;
  rec.mirror = r.mirror;
  PutPictObjRec(ind, &rec);
  Announce(kPictObjType, kPictObjChange, ind);
  return 0;
}

// Lines, arcs, circles and texts are made as the elements of a placed symbol are.
int16_t MakeAsSymbol(tb::Handle sym, const Placing& p) {
  struct LibPartSymbolData data;  // the type, not the library query of the same name
  data.symbol = sym;
  InitTransf(&data.transf);
  data.pen = -1;  // each record keeps its own pen
  data.layer = p.layer;
  data.story = p.story;
  PlaceSym2DElements(data, p.group, p.group);
  // The placing call's outcome is read from the memory-full flag, which is meaningful only because
  // MakeOut2DElement lowered it beforehand.
  return MemFullFlag() != 0 ? kNotMade : 0;
}

}  // namespace

int16_t MakeOut2DElement(uint8_t kind, const void* record, int32_t length, int32_t group, uint32_t word172) {
  if (kind == kSym2DFont) return 0;
  if (kind < kSym2DHot || kind > kSym2DPict) return kUnknownKind;
  // The record must cover its kind's fixed part and fill whole 8-byte units: a length of 44 is
  // refused, 48 passes this part of the test.
  if (record == nullptr || length < Sym2DHeadSize(kind) || length % 8 != 0) return kNotMade;
  // The record as one-record symbol data: the readers take it from there, checked.
  tb::Handle sym = NewHdl(kSym2DHeaderSize + length + kSym2DEndSize);
  if (sym == nullptr) return kNotMade;
  Sym2DHeader head{};
  head.headerLength = kSym2DHeaderSize;
  head.one = 1;
  head.version = kSym2DVersion;
  head.byteOrder = kSym2DByteOrder;
  // The end record sits right after the single record, and the block was sized for header, record
  // and end record.
  head.endOffset = kSym2DHeaderSize + length;
  head.counts[kind - kSym2DHot] = 1;
  std::memcpy(*sym, &head, sizeof head);
  char* rec = *sym + kSym2DHeaderSize;
  std::memcpy(rec, record, static_cast<size_t>(length));
  // Length and kind are written over the copy's first five bytes, so the arguments decide them
  // whatever the caller's record held there.
  std::memcpy(rec, &length, sizeof length);
  rec[4] = static_cast<char>(kind);
  const Sym2DEndRec end{kSym2DEndSize, kSym2DEnd, {0, 0, 0}};
  std::memcpy(rec + length, &end, sizeof end);
  if (CheckSym2DRecord(*sym, GetHdlSize(sym), kSym2DHeaderSize) == 0) {
    DisposeHdl(sym);
    return kNotMade;
  }
  const Placing p{Sym2DRecordLayer(kind, rec), CurStoryInfo().current, group};
  // The makers stop at a raised memory-full flag: it is lowered for this record and raised again
  // when the caller had it up.
  const bool wasFull = MemFullFlag() != 0;
  ClearMemFullFlag();
  // The makers hold pointers into this block while they allocate memory, which could move an
  // unlocked handle.
  tb::HLock(sym);
  int16_t err = 0;
  switch (kind) {
    case kSym2DHot: err = MakeHotspot(*sym + kSym2DHeaderSize, p); break;
    case kSym2DFill: err = MakeFill(sym, kSym2DHeaderSize, p, word172); break;
    case kSym2DSpline: err = MakeSpline(*sym + kSym2DHeaderSize, p); break;
    case kSym2DPict: err = MakePicture(*sym + kSym2DHeaderSize, p); break;
    default: err = MakeAsSymbol(sym, p); break;
  }
  tb::HUnlock(sym);
  DisposeHdl(sym);
  // Catches a shortage that a maker did not return itself. A flag raised during the making stays
  // up for the caller.
  if (err == 0 && MemFullFlag() != 0) err = kNotMade;
  if (wasFull) SetMemFullFlag();
  return err;
}

// Finds the layer by the offset for the kind, since it differs between record types; other kinds
// give 0. The bytes are copied out, so p needs no alignment, but it must reach past the layer
// field.
int16_t Sym2DRecordLayer(uint8_t kind, const char* p) {
  size_t at = 0;
  switch (kind) {
    case kSym2DHot: at = offsetof(Sym2DHotRec, layer); break;
    case kSym2DLine: at = offsetof(Sym2DLineRec, layer); break;
    case kSym2DArc: at = offsetof(Sym2DArcRec, layer); break;
    case kSym2DText: at = offsetof(Sym2DTextRec, layer); break;
    case kSym2DFill: at = offsetof(Sym2DFillRec, layer); break;
    case kSym2DSpline: at = offsetof(Sym2DSplineRec, layer); break;
    case kSym2DPict: at = offsetof(Sym2DPictRec, layer); break;
    default: return 0;
  }
  int16_t layer = 0;
  std::memcpy(&layer, p + at, sizeof layer);
  return layer;
}

int16_t MakeOut2DLineElem(const Line& rec, int32_t group) {
  // An infinite or NaN coordinate is refused before an index is taken.
  if (!std::isfinite(rec.beg.x) || !std::isfinite(rec.beg.y) || !std::isfinite(rec.end.x) || !std::isfinite(rec.end.y)) {
    return kNotMade;
  }
  const int32_t ind = NewLineInd();
  if (ind <= 0) return kNotMade;
  Line line = rec;
  // Only the head is rebuilt; fields outside it carry over from the caller's record unless changed
  // below.
  std::memset(&line.head, 0, sizeof line.head);
  const uint8_t pen = static_cast<uint8_t>(rec.head.state);
  // Unlike the clamp in SetHead, a pen outside 1..127 becomes 1: a state byte of -56 reads as 200
  // and gives pen 1, not 127.
  SetHead(&line.head, pen >= 1 && pen <= 127 ? pen : 1, Placing{rec.head.layer, CurStoryInfo().current, group});
  line.head.recSize = static_cast<int16_t>(sizeof line);
  line.arrow = 0;
  if (line.lineType < 1) line.lineType = 1;
  PutLineRec(ind, &line);
  Announce(kLineType, kLineChange, ind);
  return 0;
}
