/*
 * Holds three sets of services: making a line record, finding which walls the points of a room
 * outline rest on, and laying out the box of a text element. NewLineFromPts fills a Line from the
 * tool settings together with its Arrow record, then stores and draws it. For rooms,
 * RoomVertexRefs turns the recorded hits into a pair of wall references per point, completes each
 * pair through the neighbouring walls, puts the pairs in order round the outline and adds the
 * unique ids last; UpdRoomVertexWallPos later brings those references up to date. For text,
 * RecalcWordBox breaks the lines again in a temporary edit record made by NewTextBox and filled by
 * SetTEFromWord, and sets the block height from the result.
 */
#include "tools/line_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/cursors.h"
#include "base/screen_mapping.h"
#include "base/text_measure.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "settings/default_settings.h"
#include "tools/elem_contour.h"
#include "tools/input_services.h"
#include "tools/poly_input.h"
#include "tools/tool_records.h"
#include "walls/wall_geom_work.h"

namespace {

// Used as a distance when a point is matched to a wall face and as the smallest arc angle for
// which a wall counts as curved.
constexpr double kEps = 0.0001;
constexpr int8_t kBegArrowBit = 1;
constexpr int8_t kEndArrowBit = 2;
// The room tool's vertex hits: a wall's reference end point, a wall face, a wall corner.
constexpr uint8_t kHitWallEnd = 1;
constexpr uint8_t kHitWallFace = 2;
constexpr uint8_t kHitWallCorner = 3;
// Text that would be lower than this on screen is edited enlarged; NewTextBox then scales the
// whole box by the same factor.
constexpr int16_t kMinEditPixels = 9;
constexpr int16_t kStyleProbeSize = 48;
constexpr const char* kStyleProbe = "xxxxxxxxxxxx";
// The text element's point-text flag: its box follows its widest line, lines break at returns only.
constexpr size_t kWordWrapFlag = offsetof(Word, byte124);

constexpr LineSettings kDefaultLineSets{1, 0, 1, 1};
LineSettings gLineSets = kDefaultLineSets;

bool WrapFlag(const Word* word) { return reinterpret_cast<const uint8_t*>(word)[kWordWrapFlag] != 0; }

// Leaves the unique id and the corner flag at zero; RoomVertexRefs and SetBegCorner fill them in
// afterwards.
RoomEdgeRef Half(uint8_t kind, int16_t sub, int32_t wall) {
  RoomEdgeRef h{};
  h.kind = kind;
  h.part = sub;
  h.wall = wall;
  return h;
}

bool CornerOn(int32_t wall, int16_t corner, const Coord& pt) {
  Coord c{};
  return WallCornerPoint(wall, corner, &c) && EqualVect(c, pt);
}

// Corners 1 and 4 are those at the wall's begin, 2 and 3 those at its end. A face reference has
// the flag cleared, even when its part number is 1.
void SetBegCorner(RoomEdgeRef* h) { h->cornerFlag = h->kind == kRoomRefCorner && (h->part == 1 || h->part == 4) ? 1 : 0; }

// Empty references never match, so two unset halves with wall 0 do not count as the same wall.
bool SameWall(const RoomEdgeRef& a, const RoomEdgeRef& b) { return a.kind != 0 && b.kind != 0 && a.wall == b.wall; }

void SwapRefHalves(RoomDataEntry* e) { std::swap(e->arrive, e->leave); }

// True when the entry follows the previous one round the room (its first half names the wall of the
// previous entry's second half), after its halves were swapped when that makes it so.
bool OrderRefHalves(const RoomDataEntry& prev, RoomDataEntry* cur) {
  // The order is kept when the first half already fits, even if the second half names the same
  // wall. When neither fits, the entry is left as it was and the caller decides.
  if (SameWall(cur->arrive, prev.leave)) return true;
  if (!SameWall(cur->leave, prev.leave)) return false;
  SwapRefHalves(cur);
  return true;
}

}  // namespace

// Works on a copy, so the tool's settings stay untouched. An end that is not asked for loses both
// its state bit and its first value.
Arrow ArrowsAskedFor(const Arrow& settings, bool atBeg, bool atEnd) {
  Arrow arrows;
  std::memcpy(&arrows, &settings, sizeof arrows);
  if (!atBeg) {
    arrows.head.state = static_cast<int8_t>(arrows.head.state & ~kBegArrowBit);
    arrows.end1.vals[0] = 0.0;
  }
  if (!atEnd) {
    arrows.head.state = static_cast<int8_t>(arrows.head.state & ~kEndArrowBit);
    arrows.end2.vals[0] = 0.0;
  }
  return arrows;
}

LineSettings& LineToolSets() { return gLineSets; }
void ResetLineToolSets() { gLineSets = kDefaultLineSets; }

int32_t NewLineFromPts(const Coord* p1, const Coord* p2, bool arrowAtBeg, bool arrowAtEnd, bool altSettings,
                       bool roofPen) {
  if (p1 == nullptr || p2 == nullptr) return 0;
  const int32_t ind = NewLineInd();
  if (ind == 0) return 0;
  const ToolDefaultsRec& defs = ToolDefaults();
  // The arrows follow altSettings even for a roof line, since roofPen below replaces just the pen,
  // the layer and the line type.
  const Arrow arrows = ArrowsAskedFor(altSettings ? defs.arcArrow : defs.lineArrow, arrowAtBeg, arrowAtEnd);
  uint8_t pen = altSettings ? defs.arc.pen : gLineSets.pen;
  int16_t layer = altSettings ? defs.arc.layer : gLineSets.layer;
  int16_t lineType = altSettings ? defs.arc.lineType : gLineSets.lineType;
  if (roofPen) {
    pen = defs.newRoof.pen;
    layer = defs.newRoof.layer;
    lineType = 1;
  }
  Line rec;
  // Clears the fields not set below, and the padding, so that no stray stack bytes get into the
  // stored record.
  std::memset(&rec, 0, sizeof rec);
  rec.head.state = static_cast<int8_t>(pen);
  rec.head.layer = layer;
  rec.head.story = UndoCurStory();
  rec.head.unId = GetNewUnId();
  CopyStrMax(rec.text, defs.lineIdText, static_cast<int32_t>(sizeof rec.text));
  rec.beg = *p1;
  rec.end = *p2;
  rec.lineType = lineType;
  // The arrow must exist before the record is written, because the line stores its index. If no
  // Arrow can be had, the line is still made, with 0 in that field.
  rec.arrow = NewArrowFromLine(&arrows, false);
  SetNewElemGroup(&rec.head);
  PutLineRec(ind, &rec);
  DrawNewElem(kLineType, ind);
  return ind;
}

// Finds the face by the point's signed distance from the reference line, compared with the wall's
// offset and with offset plus thickness. On failure it beeps and leaves the result empty.
bool WallSideOfPoint(int32_t wallInd, const Coord* pt, RoomEdgeRef* out) {
  *out = RoomEdgeRef{};
  Wall w;
  Coord beg{}, end{};
  double d = 0.0;
  bool known = ReadWallRec(wallInd, &w) && ReadWallNodes(w, &beg, &end);
  if (known) {
    Coord centre{};
    if (std::fabs(w.arcAngle) >= kEps && CalcArcCenter(&beg, &end, w.arcAngle, &centre)) {
      // Measured to the left of the running direction, as for a straight wall.
      d = (DistCoord(&centre, &beg) - DistCoord(&centre, pt)) * (w.arcAngle > 0.0 ? 1.0 : -1.0);
    } else {
      const double len = DistCoord(&beg, &end);
      known = len >= kEps;
      // The cross product divided by the length: for a wall from (0, 0) to (10, 0) the point (3,
      // 2) gives 20 / 10 = 2. With offset 0 and thickness 2 that is the other face. A wall shorter
      // than the tolerance has no direction and matches nothing.
      if (known) d = ((pt->x - beg.x) * -(end.y - beg.y) + (pt->y - beg.y) * (end.x - beg.x)) / len;
    }
  }
  if (known && std::fabs(d - w.offset) < kEps) {
    *out = Half(kRoomRefFace, kRoomFaceAtOffset, wallInd);
    return true;
  }
  if (known && std::fabs(d - (w.offset + w.thick)) < kEps) {
    *out = Half(kRoomRefFace, kRoomFaceOther, wallInd);
    return true;
  }
  Beep(1);
  return false;
}

// Starts from a wall corner and looks for the second wall meeting there: first the wall this end
// is connected to, then the walls sharing its node. An entry that is not a corner gives an empty
// result.
void RoomVertexNextRef(const RoomEdgeRef* entry, RoomEdgeRef* out, const Coord* pt) {
  *out = RoomEdgeRef{};
  Wall w;
  if (entry->kind != kRoomRefCorner || !ReadWallRec(entry->wall, &w)) return;
  const bool atBegin = entry->part == 1 || entry->part == 4;
  const int32_t con = atBegin ? w.conWall1 : w.conWall2;
  // If the point is on neither face of the connected wall, the search goes on at the node,
  // although WallSideOfPoint has already beeped.
  if (con != 0 && WallSideOfPoint(con, pt, out)) return;
  *out = RoomEdgeRef{};
  const int32_t node = atBegin ? w.begNode : w.endNode;
  Node n;
  if (!ReadNodeRec(node, &n)) return;
  // A node used once belongs to this wall alone, so the table need not be searched.
  if (n.useCount <= 1) return;
  const int32_t walls = GetElemCount(kWallType, nullptr, false);
  // Another wall that begins at the node with corner 1 or 4 on the point, else one that ends there
  // with corner 2 or 3 on it.
  for (int pass = 0; pass < 2; ++pass) {
    // Within a pass the lowest wall index wins, and a wall beginning at the node is preferred to
    // one ending there whatever their indexes.
    for (int32_t i = 1; i <= walls; ++i) {
      Wall o;
      if (i == entry->wall || !ReadWallRec(i, &o) || o.head.state <= 0) continue;
      if ((pass == 0 ? o.begNode : o.endNode) != node) continue;
      const int16_t corners[2][2] = {{1, 4}, {2, 3}};
      for (int16_t corner : corners[pass]) {
        if (CornerOn(i, corner, *pt)) {
          *out = Half(kRoomRefCorner, corner, i);
          return;
        }
      }
    }
  }
}

// The index decides here and the unique id is made to follow it. A reference to a wall that is
// gone or has no positive state is emptied. The result tells the caller whether the entries were
// altered.
bool UpdRoomVertexWallPos(std::vector<RoomDataEntry>* refs) {
  if (refs == nullptr) return false;
  const int32_t walls = GetElemCount(kWallType, nullptr, false);
  bool changed = false, lost = false;
  for (RoomDataEntry& e : *refs) {
    for (RoomEdgeRef* half : {&e.arrive, &e.leave}) {
      if (half->kind == kRoomRefNone) continue;
      const ElemHead* w = half->wall >= 1 && half->wall <= walls ? GetElemRec(kWallType, half->wall) : nullptr;
      if (w == nullptr || w->state <= 0) {
        *half = RoomEdgeRef{};
        changed = lost = true;
      } else if (half->unId != w->unId) {
        half->unId = w->unId;
        changed = true;
      }
    }
  }
  // One beep for the whole list, however many references were lost.
  if (lost) tb::SysBeep(1);
  return changed;
}

bool RoomVertexFirstRef(const SnapRef& hit, Coord pt, RoomEdgeRef* first) {
  if (hit.index < 1 || hit.index > GetElemCount(kWallType, nullptr, false)) return false;
  if (hit.kind == kHitWallEnd) {
    // A reference end point names just the end, but two corners belong to it: 1 and 4 at the
    // begin, 2 and 3 at the end. Corner 4 or 3 is taken if it lies on the point; otherwise the
    // number stays 1 or 2.
    int16_t sub = hit.sub;
    if (sub == 1 && CornerOn(hit.index, 4, pt)) sub = 4;
    if (sub == 2 && CornerOn(hit.index, 3, pt)) sub = 3;
    *first = Half(kRoomRefCorner, sub, hit.index);
  } else if (hit.kind == kHitWallFace) {
    // The face is chosen from the skin order alone, without measuring where the point lies.
    Wall w;
    if (!ReadWallRec(hit.index, &w)) return false;
    *first = Half(kRoomRefFace, w.skinOrder == 1 ? kRoomFaceAtOffset : kRoomFaceOther, hit.index);
  } else if (hit.kind == kHitWallCorner) {
    *first = Half(kRoomRefCorner, hit.sub, hit.index);
  } else {
    return false;
  }
  return true;
}

void CompleteRoomVertexRef(RoomDataEntry* e, Coord pt) {
  // The second half is derived from the first, so that one must be set already. For a first half
  // that is a face, the second stays empty.
  RoomVertexNextRef(&e->arrive, &e->leave, &pt);
  SetBegCorner(&e->arrive);
  SetBegCorner(&e->leave);
  // Comes after the flags are set, so the copied half carries its corner flag with it. A corner
  // with no neighbouring wall thus names the same wall twice.
  if (e->arrive.kind == kRoomRefCorner && e->leave.kind == 0) e->leave = e->arrive;
}

bool RoomVertexRefs(const PolySubRec* roomPoly, int32_t fromVertex, std::vector<RoomDataEntry>* refs) {
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  if (roomPoly == nullptr || refs == nullptr || !ReadPolyMemo(roomPoly->poly, &coords, &ends, &arcs)) return false;
  // The point list counts from 1 with slot 0 unused, and ends with the closing point. A four-sided
  // room has 6 slots, so count is 5 and last is 4.
  const int32_t count = static_cast<int32_t>(coords.size()) - 1;
  // The range must hold at least one point besides the closing one, as the entry after fromVertex
  // is copied to the end.
  if (fromVertex < 0 || fromVertex + 2 > count) return false;
  try {
    // Entries up to fromVertex keep their contents through the resize; those after it are cleared
    // below.
    refs->resize(static_cast<size_t>(count) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t v = fromVertex + 1; v <= count; ++v) (*refs)[static_cast<size_t>(v)] = RoomDataEntry{};
  RoomDataEntry* r = refs->data();
  const int32_t last = count - 1;  // the points before the closing one
  const int32_t walls = GetElemCount(kWallType, nullptr, false);

  // With this flag set the hits are not used, so the entries of the range stay empty through all
  // the steps below.
  if (!MagicWandFlag()) {
    const std::vector<SnapRef>& hits = RoomVertexHits();
    for (int32_t v = fromVertex + 1; v <= last; ++v) {
      // The hits count from 0 and begin with the point after fromVertex, so point fromVertex + 1
      // takes hit 0.
      const size_t h = static_cast<size_t>(v - fromVertex - 1);
      if (h >= hits.size() || hits[h].index < 1 || hits[h].index > walls) continue;
      RoomVertexFirstRef(hits[h], coords[static_cast<size_t>(v)], &r[v].arrive);
    }
  }
  for (int32_t v = fromVertex + 1; v <= last; ++v) CompleteRoomVertexRef(&r[v], coords[static_cast<size_t>(v)]);
  // Each entry's first half names the wall of the previous entry's second half.
  for (int32_t v = fromVertex + 2; v <= last; ++v) {
    if (OrderRefHalves(r[v - 1], &r[v])) continue;
    // The first entry of the range has no predecessor to fit, so its order is still free. If it
    // names walls 7 and 5 and the next one 7 and 9, it is turned to 5 and 7, and the second then
    // follows on through wall 7.
    if (r[v - 1].leave.kind == 0 || v == fromVertex + 2) {
      SwapRefHalves(&r[v - 1]);
      OrderRefHalves(r[v - 1], &r[v]);
    }
  }
  // The wall stays named by its index (the wall positions of the room's points and the database's
  // compaction read it so); its unique id goes beside it.
  for (int32_t v = fromVertex + 1; v <= last; ++v) {
    for (RoomEdgeRef* h : {&r[v].arrive, &r[v].leave}) {
      if (h->kind == 0) continue;
      const SelItem item{kHitWallEnd, 0, 1, h->wall};
      h->unId = GetSelElemUnId(&item);
    }
  }
  // The closing point is the first point again. The copy must come last, so that it takes over the
  // final order of the halves and the unique ids.
  r[count] = r[fromVertex + 1];
  return true;
}

namespace {

// A text element's characters and line starts, copied out of its TEXT block; the line count kept
// within what the block holds.
struct WordText {
  std::vector<char> chars;
  std::vector<int16_t> starts;
  int32_t lines = 0;
};

// Copies the characters and starts, so that RecalcWordBox can replace the block's contents while
// still working with the old ones.
bool ReadWordText(const Word* word, WordText* out) {
  const char* text = GetTextMemoStr(word->text);
  const int16_t* starts = GetTextMemoStyles(word->text);
  const int32_t len = GetTextMemoLength(word->text);
  // The block holds a start for each line and one after the last.
  const int32_t n = GetTextMemoStyleCount(word->text) + 1;
  if (text == nullptr || starts == nullptr || len < 0 || n < 1) return false;
  try {
    out->chars.assign(text, text + len);
    out->starts.assign(starts, starts + n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Line starts rise within the text; the table must hold the start after the last line.
  int32_t lines = std::clamp<int32_t>(word->lineCount, 0, n - 1);
  for (int32_t i = 0; i <= lines; ++i) {
    const int16_t s = out->starts[static_cast<size_t>(i)];
    if (s < 0 || s > len || (i > 0 && s < out->starts[static_cast<size_t>(i) - 1])) {
      lines = i > 0 ? i - 1 : 0;
      break;
    }
  }
  out->lines = lines;
  return true;
}

// Model units of one paper millimetre, and per pixel.
double MMLen() { return CurDrawScale().factor; }
// The result is used as a divisor, so a scale that is zero, negative or not finite is replaced by
// 1.
double UnitsPerPix() {
  const double s = WinScaleX();
  return s > 0.0 && std::isfinite(s) ? s : 1.0;
}

// Rect coordinates are 16-bit; the limit keeps large zooms from wrapping round and leaves room for
// the 2 pixels added to the right edge.
int16_t ClampPix(double v) { return static_cast<int16_t>(std::clamp(std::lround(v), -32000L, 32000L)); }

}  // namespace

// Makes an edit record for the text at screen size and returns whether it was enlarged. The handle
// may come back null; otherwise the caller has to dispose of it. The port's font, face and size
// are restored before returning.
bool NewTextBox(const Word* word, tb::TEHandle* te, double width, double height, tb::Rect* rect) {
  *te = nullptr;
  const bool fractChanged = SetPlanFractFonts(true);
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  const int16_t oldFont = port != nullptr ? port->txFont : 0;
  const tb::Style oldFace = port != nullptr ? port->txFace : 0;
  const int16_t oldSize = port != nullptr ? port->txSize : 0;

  SetTextFontFace(nullptr, word->font, word->face, word->slant);
  TextBoxRec box{};
  CalcWordBox(&box, word, false);
  const double toPix = MMLen() / UnitsPerPix();
  const double h = word->textSize * toPix;
  // Written as a negation so that a size that is not a number is enlarged too.
  const bool enlarged = !(h >= kMinEditPixels);
  const double sizePix = enlarged ? kMinEditPixels : h;
  // Width, height and line measures are scaled along with the letters, so the lines break as at
  // true size: text 6 pixels high is edited at 9, and its box grows by 1.5. A zero height leaves
  // the box unscaled.
  const double factor = enlarged && h > 0.0 ? kMinEditPixels / h : 1.0;
  double widthPix = width * toPix * factor;
  const double heightPix = height * toPix * factor;
  double lineHeight = 0.0, baseline = 0.0;
  MeasureTextLine(word->font, word->face, word->slant, word->textSize, word->spacing, &lineHeight, &baseline);
  // A face such as bold changes the letter widths, so the box is stretched by the ratio measured
  // on the probe string: 440 against 400 makes it 1.1 times as wide.
  if (word->face != 0) {
    const double plain = MeasureTextWidth(word->font, 0, word->slant, kStyleProbeSize, kStyleProbe);
    const double styled = MeasureTextWidth(word->font, word->face, word->slant, kStyleProbeSize, kStyleProbe);
    if (plain > 0.0 && styled > 0.0) widthPix *= styled / plain;
  }
  // The box on the 3 x 3 grid of the anchor code, about the anchor point.
  const tb::Point at = CoordToPt(word->anchor);
  // Codes run row by row from the top left. Code 6 gives column 2 and row 1, so the box ends at
  // the anchor horizontally and is centred on it vertically. A code out of range counts as 1.
  const int code = word->anchorCode >= 1 && word->anchorCode <= 9 ? word->anchorCode : 1;
  const int col = (code - 1) % 3, row = (code - 1) / 3;
  const double left = at.h - widthPix * col / 2.0, top = at.v - heightPix * row / 2.0;
  tb::Rect r{ClampPix(top), ClampPix(left), ClampPix(top + heightPix), ClampPix(left + widthPix)};
  if (WrapFlag(word)) r.right = static_cast<int16_t>(std::min(r.right + 2, 32000));

  // The size must be set in the port first, as the whole-number size it ends up with is read back
  // for the edit record.
  SetRealTextSize(sizePix);
  const int16_t teSize = port != nullptr ? port->txSize : static_cast<int16_t>(std::lround(sizePix));
  *te = tb::TENew(&r, &r);
  if (*te != nullptr) {
    tb::TESetAlignment(word->just, *te);
    // TENew takes its text style from the current port; these fields are set over it so that the
    // record has the element's own font and line measures. A negative crOnly breaks lines at
    // returns only.
    tb::TERec* rec = **te;
    rec->txFont = word->font;
    rec->txFace = word->face;
    rec->txSize = teSize;
    rec->lineHeight = ClampPix(lineHeight * toPix * factor);
    rec->fontAscent = ClampPix(baseline * toPix * factor);
    rec->crOnly = WrapFlag(word) ? -1 : 1;
  }
  *rect = r;
  if (port != nullptr) {
    tb::TextFont(oldFont);
    tb::TextFace(oldFace);
    tb::TextSize(oldSize);
  }
  // Switched back only if this call switched it on, so a caller already using fractional widths
  // keeps them.
  if (fractChanged) SetPlanFractFonts(false);
  return enlarged;
}

void SetTEFromWord(tb::TEHandle te, const Word* word) {
  WordText t;
  if (te == nullptr || !ReadWordText(word, &t)) return;
  // Takes the text up to the end of the last valid line, so characters beyond it are left out. The
  // line breaks are not worked out here; RecalcWordBox calls TECalText for that.
  const int32_t len = t.starts[static_cast<size_t>(t.lines)];
  tb::TESetText(t.chars.data(), len, te);
  (**te).teLength = static_cast<int16_t>(len);
}

// Unreadable text leaves the element untouched. Otherwise the line count is corrected first, the
// lines are broken again unless the text breaks at returns only, and the height follows from the
// count.
void RecalcWordBox(Word* word) {
  WordText t;
  if (!ReadWordText(word, &t)) return;
  word->lineCount = t.lines;
  if (WrapFlag(word)) {
    GetWidestTextLine(word, t.chars.data(), t.starts.data());
  } else {
    tb::TEHandle te = nullptr;
    tb::Rect r{};
    NewTextBox(word, &te, word->blockWidth, word->blockHeight, &r);
    if (te != nullptr) {
      SetTEFromWord(te, word);
      tb::TECalText(te);
      const tb::TERec* rec = *te;
      const int32_t lines = std::clamp<int32_t>(rec->nLines, 0, tb::kTEMaxLength + 1);
      // Copied before the edit record is disposed of, with one start more than there are lines,
      // since the last one marks the end of the text.
      std::vector<int16_t> starts(rec->lineStarts, rec->lineStarts + lines + 1);
      tb::TEDispose(te);
      // Count and local starts change only once the block has taken the new table; if that fails,
      // the old breaks and the old count still belong together.
      if (PutTextMemoData(word->text, t.chars.data(), starts.data(), static_cast<int32_t>(t.chars.size()),
                          static_cast<int32_t>(starts.size() * sizeof(int16_t)))) {
        word->lineCount = lines;
        t.starts = std::move(starts);
      }
    }
  }
  double lineHeight = 0.0, baseline = 0.0;
  MeasureTextLine(word->font, word->face, word->slant, word->textSize, word->spacing, &lineHeight, &baseline);
  const int32_t len = t.starts[static_cast<size_t>(std::min<int32_t>(word->lineCount, static_cast<int32_t>(t.starts.size()) - 1))];
  // A return at the very end opens an empty line that the count does not include: 3 lines ending
  // in a return, at a line height of 5, give a block height of 20.
  const bool endsWithReturn = len > 0 && t.chars[static_cast<size_t>(len) - 1] == '\r';
  word->blockHeight = (word->lineCount + (endsWithReturn ? 1 : 0)) * lineHeight;
}
