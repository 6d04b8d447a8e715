/*
 * Draws the library parts placed in the plan (doors, windows, objects, lamps, virtual symbols and
 * room stamps) and collects their hotspots. DrwSymb and DrwRoom open a display-list group and call
 * DrwLibPartSymbol, which gets symbol data and a placement transform from GetLibElemSymbol and
 * hands both to DrwSymbolRecs for drawing or to GetLibElemHotspots for collecting. Target,
 * recording, removing and plotting are global modes read along the way, so one walk over the
 * records serves both registering and removing, with the same keys worked out again each time.
 * gExpBlockOpen carries the state of an export block from DrwLibPartSymbol into DrwSymbolRecs.
 */
#include "plandraw/symbol_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/transformations.h"
#include "geom/wall_geometry.h"
#include "base/core_hooks.h"
#include "base/draw_modes.h"
#include "plandraw/export_sinks.h"
#include "plandraw/lib_part_symbols.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/dim_draw_other.h"
#include "plandraw/drawn_box.h"
#include "plandraw/symbol_data.h"
#include "plandraw/text_draw.h"
#include "plandraw/basic_elems.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_types.h"
#include "plandraw/pict_draw.h"
#include "plandraw/pict_obj_draw.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/poly_fill.h"
#include "plandraw/story_tests.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/window_images.h"

namespace ef = elemfields;

namespace {

// The display-list key of text n (from 1) of the symbol of element ind of a kind: below -2^30, where
// no note or label key lies (they use their index or its negation), and different for every text of
// every placed symbol of up to 2^21 elements of a kind.
int32_t SymbolTextKey(int16_t kind, int32_t ind, int32_t n) {
  // The text number fills bits 0 to 4, the element index bits 5 to 25 and the kind bits 26 to 28,
  // so the sum is at most 0x5FFFFFFF and its negation fits an int32_t. Kind 2, element 3, text 1
  // gives -(0x48000061).
  return -(0x40000000 + ((kind & 7) << 26) + ((ind & 0x1FFFFF) << 5) + (n & 31));
}

// A text of a symbol drawn as one note per line (its size in paper millimetres; lines broken at CR,
// LF or CR LF), each line one line height (the text's spacing) below the one before; lines longer than
// a note holds are cut. While recording each line leaves its note record under its own key (key and
// the keys that follow, counted in *keys), which its removal takes away again.
void DrwSymbolText(const SymbolText& text, int16_t kind, int32_t ind, int32_t* keys, bool recording) {
  double lineHeight = 0.0, baseline = 0.0;
  MeasureTextLine(text.font, 0, M_PI / 2, text.size, text.spacing, &lineHeight, &baseline);
  const double step = lineHeight * CurDrawScale().factor;
  // The step to the next line is the text direction turned a quarter turn clockwise: at angle 0 it
  // is (0, -step), at a quarter turn (step, 0).
  const Coord down{std::sin(text.angle) * step, -std::cos(text.angle) * step};
  size_t from = 0;
  int32_t line = 0;
  const size_t n = text.text.size();
  // The test includes from == n, so an empty text still makes one pass, as does the empty line
  // behind a final line break.
  while (from <= n) {
    size_t to = from;
    while (to < n && text.text[to] != '\r' && text.text[to] != '\n' && text.text[to] != 0) ++to;
    Note note;
    std::memset(&note, 0, sizeof note);
    note.head.state = static_cast<int8_t>(static_cast<uint8_t>(std::clamp<int16_t>(text.pen, 1, 255)));
    note.head.layer = text.layer;
    note.pos = Coord{text.pos.x + line * down.x, text.pos.y + line * down.y};
    note.angle = text.angle;
    note.size = static_cast<float>(text.size);
    note.slant = static_cast<float>(M_PI / 2);
    note.font = text.font;
    // One byte is kept back for the terminating zero that the memset left, which MeasureTextWidth
    // below relies on.
    const size_t len = std::min(to - from, sizeof note.text - 1);
    // An empty line after the first gets no note and no key, yet the line number still advances,
    // so the gap stays visible. The first line gets a note even when it is empty.
    if (len > 0 || line == 0) {
      if (len > 0) std::memcpy(note.text, text.text.data() + from, len);
      note.width = static_cast<float>(MeasureTextWidth(note.font, 0, note.slant, note.size, note.text));
      // The count runs on over all texts of the symbol and also when nothing is recorded, so a
      // removal that walks the same data arrives at the same keys.
      ++*keys;
      DrwNoteText(note, recording ? SymbolTextKey(kind, ind, *keys) : 0);
    }
    // A zero character ends the whole text, not just the line.
    if (to >= n || text.text[to] == 0) break;
    // CR LF is skipped as one break: in "A\r\nB" the first line ends at 1 and the next starts at
    // 3.
    from = to + (text.text[to] == '\r' && to + 1 < n && text.text[to + 1] == '\n' ? 2 : 1);
    ++line;
  }
}

// Set while a DXF/DWG export block of one DrwLibPartSymbol is open.
bool gExpBlockOpen = false;

// Gives 0 for a kind it does not know; InTable refuses type 0, so callers need no check of their
// own.
ElemTypeCode TypeOfKind(int16_t kind) {
  switch (kind) {
    case kLibElemDoor: return kDoorType;
    case kLibElemWind: return kWindType;
    case kLibElemSymb: return kSymbType;
    case kLibElemLight: return kLightType;
    case kLibElemVirtSy: return kVirtSyType;
    case kLibElemRoom: return kRoomType;
    default: return 0;
  }
}

// Element indices count from 1 up to and including the element count, so 0 can stand for "no
// element" or "wall not given".
bool InTable(ElemTypeCode type, int32_t ind) {
  return type != 0 && ind >= 1 && ind <= GetElemCount(type, nullptr, false);
}

// Relies on the order of the kind constants: doors and windows come first and are tested elsewhere
// with kind <= kLibElemWind, and the kinds from object to room form one unbroken range.
bool IsPlacedKind(int16_t kind) { return kind >= kLibElemSymb && kind <= kLibElemRoom; }

Coord Unit(double x, double y) {
  const double len = std::hypot(x, y);
  // A vector of length 0, such as a wall whose nodes coincide, gives the x direction instead of a
  // division by zero.
  return len > 0.0 ? Coord{x / len, y / len} : Coord{1.0, 0.0};
}

// The placement of a door or window in its wall: reference point, direction angle and scales.
struct OpeningPlacement {
  Coord pos;
  double angle;
  // Still without the mirror's sign, which GetLibElemSymbol applies afterwards.
  double sx;
  double sy;
};

// Works in three steps: a point on the wall's reference line or arc, a shift across the wall by
// reveal and frame, and for a curved wall a move from the arc to its chord. Without a usable part
// (partOk false) the position still comes out; just the scale falls back to the raw width.
OpeningPlacement PlaceOpening(const Wind& op, const Wall& wall, int16_t kind, int32_t libInd, bool partOk) {
  OpeningPlacement out{};
  const uint16_t flags = partOk ? GetLibPartSymbolServices().getLibPartFlags(libInd) : kLibPartMissing;
  const bool parametric = (flags & kLibPartScripted) != 0;
  const double nominal = GetLibPartSymbolServices().getLibPartNominalWidth(libInd);
  // A nominal width of (nearly) 0 would give an infinite scale: such a part is placed like a missing
  // one, by its raw width.
  const bool raw = !partOk || (flags & kLibPartMissing) != 0 || std::fabs(nominal) < 1e-9;
  // An opening 1.2 wide with a part of nominal width 0.8 is scaled by 1.5; placed raw, its scale
  // is 1.2 itself.
  out.sx = raw ? op.width : op.width / nominal;
  // A door grows in both directions with its width, while a window keeps its depth across the
  // wall.
  out.sy = kind == kLibElemDoor ? out.sx : 1.0;

  const Coord beg = NodePos(wall.begNode), end = NodePos(wall.endNode);
  const bool curved = std::fabs(wall.arcAngle) >= kWallArcEps;
  Coord p{}, dir{}, centre{};
  if (!curved) {
    dir = Unit(end.x - beg.x, end.y - beg.y);
    // Goes op.pos along the wall, then wall.offset along its left normal. With a wall from (0, 0)
    // to (10, 0), pos 4 and offset 0.5 this gives (4, 0.5).
    p = Coord{beg.x + op.pos * dir.x - wall.offset * dir.y, beg.y + op.pos * dir.y + wall.offset * dir.x};
  } else {
    if (!CalcArcCenter(&beg, &end, wall.arcAngle, &centre)) centre = beg;
    const double r = std::hypot(beg.x - centre.x, beg.y - centre.y) - wall.offset;
    const double begAng = std::atan2(beg.y - centre.y, beg.x - centre.x);
    // The position is a length along the arc, so dividing by the radius gives the angle: pos 2.5
    // at radius 5 turns 0.5 radians. A radius of 0 gives no turn rather than a division by zero.
    const double turn = std::fabs(r) > 0.0 ? op.pos / r : 0.0;
    // A negative arc angle means the wall runs clockwise from its begin node, so the turn is
    // subtracted.
    const double a = wall.arcAngle < 0.0 ? begAng - turn : begAng + turn;
    p = Coord{centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
    const Coord u = Unit(p.x - centre.x, p.y - centre.y);
    // The counter-clockwise tangent, whichever way the wall runs; the normal n taken from it
    // therefore points towards the arc's centre.
    dir = Coord{-u.y, u.x};
  }
  const Coord n{-dir.y, dir.x};  // the left normal, before the direction may be reversed
  const uint8_t side = ef::Read<uint8_t>(&op, ef::kOpeningRevealSide);
  const uint8_t direction = ef::Read<uint8_t>(&op, ef::kOpeningSide);
  // Reverses the symbol by half a turn. It must come after n is taken, or the reveal shift below
  // would go to the other side of the wall.
  if (direction == 0) dir = Coord{-dir.x, -dir.y};

  // The reveal is measured from one face or the other: with a thickness of 0.3 and a depth of 0.1
  // the shift is 0.2 when side is set and 0.1 when it is not.
  double t = side != 0 ? wall.thick - op.revealDepth : op.revealDepth;
  double frame = 0.0;
  // True when exactly one of the two bytes is set; in the other two cases the part's frame value
  // is not even asked for.
  const bool framed = (side != 0) != (direction != 0);
  if (framed) {
    GetCoreHooks().libPartHdrValue(libInd, &op, &frame);
    if (std::fabs(frame) > 0.0001) {
      // The value of a part without a script belongs to its unscaled symbol, so it is scaled along
      // with it. For a window sy is 1 and leaves it unchanged.
      if (!parametric) frame *= out.sy;
      // For a straight wall the frame joins the shift along n. A curved wall adds it to the radius
      // further down instead, since it must be applied after the move to the chord.
      if (!curved) t += side != 0 ? -frame : frame;
    } else {
      frame = 0.0;
    }
  }
  p = Coord{p.x + t * n.x, p.y + t * n.y};
  if (curved) {
    const double d = std::hypot(p.x - centre.x, p.y - centre.y);
    // The symbol is straight, so its reference point moves from the arc to the middle of the chord
    // that is op.width long. At distance 5 with a width of 6 the new radius is sqrt(25 - 9) = 4.
    // The fabs keeps the root real when the opening is wider than the circle.
    double r = std::sqrt(std::fabs(d * d - op.width * op.width / 4.0));
    // The signs are opposite to those of the straight wall because n points to the centre, so a
    // larger shift along n means a smaller radius.
    if (framed) r += side != 0 ? frame : -frame;
    const Coord u = Unit(p.x - centre.x, p.y - centre.y);
    p = Coord{centre.x + r * u.x, centre.y + r * u.y};
  }
  out.pos = p;
  out.angle = std::atan2(dir.y, dir.x);
  return out;
}

// The five points of the symbol box: its corners (xMin, yMin), (xMin, yMax), (xMax, yMax),
// (xMax, yMin) and its centre, transformed unless the target is 6.
void SymbolBoxPoints(const Box& box, const Transf* tr, Coord out[5]) {
  out[0] = Coord{box.xMin, box.yMin};
  out[1] = Coord{box.xMin, box.yMax};
  out[2] = Coord{box.xMax, box.yMax};
  out[3] = Coord{box.xMax, box.yMin};
  out[4] = Coord{(box.xMin + box.xMax) / 2.0, (box.yMin + box.yMax) / 2.0};
  // Target 6 is kTargetNone, for which the points stay in the symbol's own coordinates; a null
  // transform has the same effect.
  if (gDrawTarget() == kTargetNone || tr == nullptr) return;
  for (int i = 0; i < 5; ++i) TransfCoord2D(tr, &out[i].x, &out[i].y);
}

// Adds or removes the five box points as snap points, depending on the removing mode. Nothing is
// stored for the removal: points and keys are computed again from the same box and transform.
void RegSymbolBoxSnaps(const Box& box, const Transf* tr, SnapRef ref) {
  Coord pts[5];
  SymbolBoxPoints(box, tr, pts);
  for (int16_t i = 0; i < 5; ++i) {
    // The numbers run from -1 to -5, which keeps them apart from the symbol's own hotspots,
    // numbered from 1 in DrwSymbolRecs.
    const SnapKey key{ref.kind, 0, static_cast<int16_t>(-(i + 1))};
    const tb::Point p = CoordToPt(pts[i]);
    if (gRemoving() != 0) RemoveSnapPoint(p, key, ref.index);
    else AddSnapPoint(p, key, ref.index);
  }
}

// Appends one point and sets the handle to exactly n + 1 points, so anything it held beyond n is
// cut off. On failure it returns false and leaves the count as it was.
bool AppendPoint(tb::Handle points, int32_t* n, Coord c) {
  if (points == nullptr) return false;
  const int32_t want = (*n + 1) * static_cast<int32_t>(sizeof(Coord));
  if (SetHdlSize(points, want) != want) return false;
  // The handle is dereferenced after the resize, because growing may move its block; a pointer
  // taken earlier could be stale.
  std::memcpy(*points + static_cast<int64_t>(*n) * static_cast<int64_t>(sizeof(Coord)), &c, sizeof c);
  ++*n;
  return true;
}

// The pen of the element as handed to the records: negated when its pen-use byte is 0.
int16_t ElemSymbolPen(int16_t kind, const void* rec) {
  const int16_t pen = static_cast<const ElemHead*>(rec)->state;
  const int offset = kind <= kLibElemWind ? ef::kOpeningPenUse : ef::kSymbPenUse;
  // The sign tells the record readers what to do: a pen above 0 replaces the pen of the records, a
  // negative one lets each record keep its own. Pen 7 with a pen-use byte of 0 becomes -7.
  return ef::Read<uint8_t>(rec, offset) != 0 ? pen : static_cast<int16_t>(-pen);
}

// Rewrites the cached box of an object or lamp from the symbol box under the transform.
void UpdLibElemBox(int16_t kind, int32_t ind, tb::Handle symbol, const Transf* tr) {
  SymbolHeader header;
  if (!GetSymbolHeader(symbol, &header)) return;
  const ElemTypeCode type = TypeOfKind(kind);
  if (!InTable(type, ind)) return;
  // All four corners are transformed, since after a rotation or mirroring another corner can hold
  // each minimum or maximum.
  Coord c[4] = {{header.box.xMin, header.box.yMin},
                {header.box.xMax, header.box.yMin},
                {header.box.xMax, header.box.yMax},
                {header.box.xMin, header.box.yMax}};
  for (Coord& p : c) TransfCoord2D(tr, &p.x, &p.y);
  const Box fixed{std::min(c[0].x, std::min(c[1].x, std::min(c[2].x, c[3].x))),
            std::min(c[0].y, std::min(c[1].y, std::min(c[2].y, c[3].y))),
            std::max(c[0].x, std::max(c[1].x, std::max(c[2].x, c[3].x))),
            std::max(c[0].y, std::max(c[1].y, std::max(c[2].y, c[3].y)))};
  // The record is fetched after the computation and written in place. The copy covers the first
  // sizeof(Box) bytes of box3D, so it depends on the four plan limits standing there in Box's
  // order.
  ElemHead* rec = GetElemRec(type, ind);
  std::memcpy(reinterpret_cast<char*>(rec) + offsetof(Symb, box3D), &fixed, sizeof fixed);
  // The record was changed directly, so its checksum has to be brought up to date afterwards.
  UpdElemCheckSum(rec, false);
}

}  // namespace

// The result goes into the snap keys, so adding and removing a snap point must both take the kind
// from here.
uint8_t LibElemSnapKind(int16_t kind) {
  switch (kind) {
    case kLibElemDoor: return 7;
    case kLibElemWind: return 4;
    case kLibElemSymb: return 10;
    case kLibElemLight: return 39;
    case kLibElemVirtSy: return 45;
    case kLibElemRoom: return 33;
    default: return 0;
  }
}

// Finds the element's symbol data and its transform. True with a null symbol is possible: a
// scripted part when mayRunScript is false. The caller owns the handle in symbolOut and disposes
// it; with a null symbolOut it is disposed here. Part index, layer and pen are set before the part
// is loaded, so they can be filled in even when the result is false.
bool GetLibElemSymbol(int16_t kind, int32_t ind, int32_t wallInd, Transf* transfOut, int32_t* libIndOut,
                      int16_t* layerOut, int16_t* penOut, uint8_t* boxSnapsOut, tb::Handle* symbolOut,
                      bool mayRunScript) {
  Transf tr;
  InitTransf(&tr);
  if (transfOut != nullptr) *transfOut = tr;
  // Cleared before the first failing return, so a caller may test the handle without looking at
  // the result.
  if (symbolOut != nullptr) *symbolOut = nullptr;
  if (boxSnapsOut != nullptr) *boxSnapsOut = 0;
  const ElemTypeCode type = TypeOfKind(kind);
  if (!InTable(type, ind)) return false;

  Wind op{};
  Room placed{};  // objects, lamps and virtual symbols use the Symb fields at its start
  Wall wall{};
  int16_t layer = 0, pen = 0;
  int32_t libInd = 0;
  uint8_t mirror = 0;
  if (kind <= kLibElemWind) {
    std::memcpy(&op, GetElemRec(type, ind), sizeof op);
    // An index outside the wall table, such as the 0 passed by callers that do not know the wall,
    // makes the opening look up its own wall.
    if (!InTable(kWallType, wallInd)) wallInd = GetOpeningWall(ind, kind);
    if (!InTable(kWallType, wallInd)) return false;
    std::memcpy(&wall, GetWallRec(wallInd), sizeof wall);
    // An opening takes its layer from its wall, not from its own record.
    layer = wall.head.layer;
    pen = ElemSymbolPen(kind, &op);
    libInd = op.libInd;
    mirror = ef::Read<uint8_t>(&op, ef::kOpeningMirror);
  } else {
    // The copy takes the size of the record's own type; for the kinds other than rooms the rest of
    // the Room stays zero.
    std::memcpy(&placed, GetElemRec(type, ind), kind == kLibElemRoom ? sizeof(Room) : sizeof(Symb));
    layer = placed.head.layer;
    pen = ElemSymbolPen(kind, &placed);
    libInd = placed.libInd;
    mirror = placed.mirror;
  }
  if (libIndOut != nullptr) *libIndOut = libInd;
  if (layerOut != nullptr) *layerOut = layer;
  if (penOut != nullptr) *penOut = pen;

  // A room whose stamp part is absent (index 0) still gets its default stamp.
  const bool absentStamp = kind == kLibElemRoom && libInd <= 0;
  // Stays false for a virtual symbol and for a room without a stamp part, and both are then
  // treated as having a missing part. A part that has an index but fails to load ends the call
  // instead.
  bool partOk = false;
  if (kind != kLibElemVirtSy && !absentStamp) {
    if (GetLibPartSymbolServices().loadLibPartData(libInd) != 0) return false;
    partOk = true;
  }
  const uint16_t flags = partOk ? GetLibPartSymbolServices().getLibPartFlags(libInd) : kLibPartMissing;
  if (partOk && (flags & kLibPartMissing) == 0 && boxSnapsOut != nullptr)
    *boxSnapsOut = GetLibPartSymbolServices().getLibPartBoxHotspots(libInd);

  Coord pos{};
  double angle = 0.0, sx = 1.0, sy = 1.0;
  if (kind <= kLibElemWind) {
    const OpeningPlacement pl = PlaceOpening(op, wall, kind, libInd, partOk);
    pos = pl.pos;
    angle = pl.angle;
    sx = pl.sx;
    sy = pl.sy;
  } else {
    pos = placed.pos;
    angle = placed.angle;
    sx = placed.sizeX;
    sy = placed.sizeY;
  }

  tb::Handle symbol = nullptr;
  if (kind == kLibElemVirtSy) {
    // A virtual symbol has no library part; its symbol data is the image kept in the record heap.
    if (!GetSymbImMemo(placed.symbImage, &symbol) || symbol == nullptr) return false;
  } else if (partOk && (flags & kLibPartScripted) != 0 && (flags & kLibPartMissing) == 0 && !mayRunScript) {
    // Running the script is not allowed here, so the call succeeds with a placement but no symbol,
    // and unscaled, as an instance made by the script would be.
    sx = 1.0;
    sy = 1.0;
  } else {
    // A scripted part is drawn from its script for this instance (sizes included, so no scaling);
    // a run that fails (a runaway or faulty script) leaves the part's stored symbol, scaled.
    if (partOk && (flags & kLibPartScripted) != 0 && (flags & kLibPartMissing) == 0) {
      symbol = GetLibPartSymbolServices().runLibPart2D(libInd, kind, ind, nullptr);
      if (symbol != nullptr) sx = sy = 1.0;
    }
    if (symbol == nullptr) {
      // Reached when no script ran or its run gave nothing. A room whose stamp part is absent or
      // missing gets a stamp made from its own record; the others get a copy of the part's stored
      // symbol.
      symbol = kind == kLibElemRoom && (!partOk || (flags & kLibPartMissing) != 0)
                   ? GetLibPartSymbolServices().roomStampSymbol(&placed)
                   : GetLibPartSymbolServices().copyLibPartSymbol(libInd);
    }
    if (symbol == nullptr) return false;
  }
  // Applied after the scales may have been set back to 1, so a symbol made by a script is mirrored
  // too.
  if (mirror != 0) sx = -sx;
  BuildSymbolTransf(&pos, &tr, angle, sx, sy);
  if (transfOut != nullptr) *transfOut = tr;
  if (symbolOut != nullptr) *symbolOut = symbol;
  else if (symbol != nullptr) DisposeHdl(symbol);
  return true;
}

// Gives the part index, position and angle without obtaining a symbol. Unlike GetLibElemSymbol it
// does not fail when the part cannot be loaded: an opening is then placed by its raw width.
bool GetLibElemPlace(int16_t kind, int32_t ind, int32_t wallInd, int32_t* libIndOut, Coord* posOut, double* angleOut) {
  const ElemTypeCode type = TypeOfKind(kind);
  if (!InTable(type, ind)) return false;
  int32_t libInd = 0;
  Coord pos{};
  double angle = 0.0;
  if (kind <= kLibElemWind) {
    Wind op{};
    std::memcpy(&op, GetElemRec(type, ind), sizeof op);
    if (!InTable(kWallType, wallInd)) wallInd = GetOpeningWall(ind, kind);
    if (!InTable(kWallType, wallInd)) return false;
    Wall wall{};
    std::memcpy(&wall, GetWallRec(wallInd), sizeof wall);
    libInd = op.libInd;
    const bool partOk = libInd >= 1 && GetLibPartSymbolServices().loadLibPartData(libInd) == 0;
    const OpeningPlacement pl = PlaceOpening(op, wall, kind, libInd, partOk);
    pos = pl.pos;
    angle = pl.angle;
  } else {
    // A Symb is enough for a room as well, because the Room record begins with the same fields.
    Symb placed{};
    std::memcpy(&placed, GetElemRec(type, ind), sizeof placed);
    libInd = placed.libInd;
    pos = placed.pos;
    angle = placed.angle;
  }
  if (libIndOut != nullptr) *libIndOut = libInd;
  if (posOut != nullptr) *posOut = pos;
  if (angleOut != nullptr) *angleOut = angle;
  return true;
}

// Fills points with the hotspots in a fixed order: the five box points first when asked for, then
// the symbol's own, and a substitute when it has none. An object with 3 hotspots and boxFirst
// gives a count of 8 and a second value of 5; without boxFirst it gives 3 and 0.
void GetLibElemHotspots(tb::Handle symbol, const Transf* transf, int16_t kind, int32_t* countOut,
                        int32_t* secondOut, tb::Handle points, bool boxFirst) {
  int32_t n = 0, boxPoints = 0;
  SymbolHeader header{};
  const bool hasHeader = GetSymbolHeader(symbol, &header);
  const bool t6 = gDrawTarget() == kTargetNone;
  const bool placedKind = IsPlacedKind(kind);
  auto addBox = [&]() {
    if (!hasHeader) return;
    Coord box[5];
    SymbolBoxPoints(header.box, transf, box);
    for (const Coord& c : box) {
      if (!AppendPoint(points, &n, c)) return;
      ++boxPoints;
    }
  };
  if (boxFirst && placedKind) addBox();
  int32_t found = 0;
  if (hasHeader) {
    int32_t cursor = SymbolWalkStart(), at = 0;
    SymbolRecHead head{};
    bool memoryOk = true;
    // Stops at the header's count even if more hotspot records follow. Records that cannot be read
    // are passed over and do not use up the count.
    while (memoryOk && found < header.hotspotCount && NextSymbolRec(symbol, &cursor, &at, &head)) {
      if (head.kind != kSym2DHot) continue;
      Coord c{};
      if (!HotFromSym2D(symbol, at, &c, t6 ? nullptr : transf)) continue;
      memoryOk = AppendPoint(points, &n, c);
      if (memoryOk) ++found;
    }
  }
  if (found == 0) {
    if (placedKind) {
      // When the box points were already put first they are not added a second time.
      if (boxPoints == 0) addBox();
    } else if (transf != nullptr) {
      // A door or window without hotspots gives its placement point, which is the origin moved by
      // the transform.
      AppendPoint(points, &n, Coord{transf->tx, transf->ty});
    }
  }
  if (countOut != nullptr) *countOut = n;
  if (secondOut != nullptr) *secondOut = boxPoints;
}

void DrwMissingPartMark(int16_t pen, const Transf* transf, int32_t key) {
  ForgetPenFore();
  // The pen may come in negated to mean "records use their own", so the sign is dropped before it
  // is used as a colour.
  SetPenFore(static_cast<int16_t>(std::abs(pen)));
  const tb::Point c = CoordToPt(Coord{transf->tx, transf->ty});
  tb::Rect r{};
  // The mark is ten pixels across at any drawing scale. Removing paints the same oval in white.
  SetPixRect(&r, c.h - 5, c.v - 5, c.h + 5, c.v + 5);
  if (gRemoving() != 0) PenPatWhite();
  else PenPatBlack();
  tb::PaintOval(&r);
  PenPatBlack();
  if (gRecording() != 0 && gRemoving() == 0) {
    DispMissingPartRec rec{};
    rec.h.opcode = kDispMissingPart;
    rec.h.pen = static_cast<uint8_t>(std::clamp<int>(std::abs(pen), 1, 255));
    rec.h.key = key;
    rec.h.size = sizeof rec;
    rec.rect = r;
    AddDispRec(&gMainDispList(), &rec, sizeof rec, false);
  }
}

namespace {

// Arcs not drawn since the catalogue set the count (-1: not counting).
int32_t gArcErrors = -1;


// The picture element that covers a symbol picture's placed corners (anchor, along its width, the
// opposite corner, along its height): its anchor the first corner, its sides their lengths, its
// angle the direction of its height side less a quarter turn; mirrored when the corners turn the
// other way round, as a mirrored placement leaves them.
PictObj PictObjOfCorners(const Coord c[4]) {
  // For corners (0,0), (0,2), (-1,2), (-1,0), a picture of 2 by 1 turned a quarter, the sides are
  // u = (0,2) and v = (-1,0). That gives the corner (2,1), the angle atan2(1, 0) = a quarter turn,
  // and the cross product 0*0 - 2*(-1) = 2, so no mirror.
  PictObj rec{};
  rec.head.state = 1;
  const double ux = c[1].x - c[0].x, uy = c[1].y - c[0].y, vx = c[3].x - c[0].x, vy = c[3].y - c[0].y;
  rec.anchor = c[0];
  // The opposite corner as it would lie without rotation; the angle is held separately.
  rec.corner = Coord{c[0].x + std::hypot(ux, uy), c[0].y + std::hypot(vx, vy)};
  rec.angle = std::atan2(-vx, vy);
  rec.mirror = ux * vy - uy * vx < 0.0 ? 1 : 0;
  return rec;
}

// A picture of a symbol. While recording (on the screen) it is kept as a window image that a display
// list record names, drawn at the next update, and its area is invalidated (erased when the symbol
// is removed); otherwise it is drawn at once.
void DrwSymbolPicture(tb::GrafPtr port, const SymbolPicture& pict, int32_t key, int32_t number) {
  const PictObj rec = PictObjOfCorners(pict.corners);
  tb::GrafPtr into = port;
  if (into == nullptr) tb::GetPort(&into);
  // All four conditions must hold for the picture to be recorded. Printing or drawing into a
  // picture goes the direct way, even while recording is on.
  const bool screenRecord = gRecording() != 0 && gPrinting() == 0 && gDrawToPicture() == 0 && IsScreenTarget();
  if (!screenRecord) {
    if (gRemoving() == 0) DrwPictElem(into, reinterpret_cast<tb::PicHandle>(pict.data), rec);
    return;
  }
  if (gRemoving() == 0) {
    tb::Handle copy = pict.data;
    // A copy is needed because DrwSymbolRecs disposes pict.data as soon as this returns, while the
    // recorded image is drawn later.
    if (tb::HandToHand(&copy) != tb::noErr || copy == nullptr) return;
    // The image file owns the copy from here on, stored or not.
    const int16_t image = AddWinImageRes(reinterpret_cast<tb::PicHandle>(copy));
    if (image == 0) return;
    DispSymbPictRec r{};
    r.h.opcode = kDispSymbPict;
    r.h.pen = 1;
    r.h.key = key;
    r.h.size = sizeof r;
    static_assert(sizeof(PictObj) == sizeof r.pictObj);
    std::memcpy(r.pictObj, &rec, sizeof rec);
    r.imageId = image;
    // The picture's number within the symbol, negated: the second picture gets -2. The clamp keeps
    // it within an int16_t.
    r.subIndex = static_cast<int16_t>(-std::clamp<int32_t>(number, 0, 32767));
    // When the record cannot be added, nothing would name the stored image any more, so it is
    // deleted again.
    if (AddDispRec(&gMainDispList(), &r, sizeof r, false) != 0) DeleteWinImageRes(image);
  }
  tb::RgnHandle rgn = GetPictObjRgn(into, rec);
  if (rgn == nullptr) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  // InvalRgn works on the current port, so the picture's port is made current for it and the
  // earlier one put back afterwards.
  if (into != nullptr) tb::SetPort(into);
  tb::InvalRgn(rgn);
  if (gRemoving() != 0) FillRgnWhite(rgn);
  if (saved != nullptr) tb::SetPort(saved);
  tb::DisposeRgn(rgn);
}

}  // namespace

// Draws the records in two walks: the fills first, so that lines and texts come to lie over them,
// then everything else in stored order. A pen above 0 is used for all records; 0 or less leaves
// each its own. While removing, the same walk takes away the snap points it would otherwise add.
void DrwSymbolRecs(tb::GrafPtr port, tb::Handle symbol, const Transf* transf, SnapRef ref, int16_t pen,
                   int16_t layer, bool usePenWidths, bool boxSnapsFirst, int16_t kind, int16_t flag) {
  SymbolHeader header{};
  if (!GetSymbolHeader(symbol, &header)) return;
  const tb::SignedByte state = tb::HGetState(symbol);
  // Drawing allocates memory, so the symbol is kept from being purged meanwhile; its earlier state
  // is restored at the end.
  tb::HNoPurge(symbol);
  const uint8_t target = gDrawTarget();
  const bool recording = gRecording() != 0, removing = gRemoving() != 0;
  Transf identity;
  InitTransf(&identity);
  const Transf* tr = target == kTargetNone ? &identity : transf;
  const int16_t penWidth = usePenWidths && pen > 0 ? GetPenPixWidth(pen) : 0;
  // With a common pen the width is worked out once, and is 0 when pen widths are off. Otherwise it
  // comes from the pen of the record itself.
  auto widthOf = [&](int16_t recPen) { return pen > 0 ? penWidth : GetPenPixWidth(recPen); };

  // Fills first, at most the header's count of them.
  // Flag 1 draws the texts alone (the attributes that follow an export insert of the symbol's block).
  const bool textsOnly = flag == 1;
  // Fills are left out while an export block is open, and in the pass that draws the texts alone.
  if (header.fillCount > 0 && !gExpBlockOpen && !textsOnly) {
    int32_t cursor = SymbolWalkStart(), at = 0, fills = 0;
    SymbolRecHead head{};
    while (fills < header.fillCount && NextSymbolRec(symbol, &cursor, &at, &head)) {
      if (head.kind != kSym2DFill) continue;
      // Counted before the record is read, so an unreadable fill still uses its number and the
      // fills after it keep theirs.
      ++fills;
      SymbolFill fill;
      if (!HatchFromSym2D(symbol, at, &fill, pen, layer, tr)) continue;
      PolyFillArgs args;
      args.elemIndex = -fills;
      args.kind = kFillKindSymbol;
      args.fillWidth = widthOf(fill.desc.pen2);
      DrwPolyFill(FillDescOf(fill.desc), fill.coords.data(), fill.ends.data(), fill.arcs.data(), args);
    }
  }
  const bool exportElem = target == kTargetExport && !gExpBlockOpen;
  if (exportElem) GetDxfSinks().begExpElem(false, true);
  const bool boxKind = IsPlacedKind(kind);
  if (recording && boxKind && boxSnapsFirst) RegSymbolBoxSnaps(header.box, tr, ref);

  bool hotspotSeen = false;
  int32_t cursor = SymbolWalkStart(), at = 0;
  int32_t hotspots = 0, lines = 0, texts = 0, splines = 0, picts = 0;
  SymbolRecHead head{};
  while (NextSymbolRec(symbol, &cursor, &at, &head)) {
    if (textsOnly && head.kind != kSym2DText) continue;
    switch (head.kind) {
      case kSym2DHot: {
        ++hotspots;
        // Set before the record is read or the mode checked: the mere presence of a hotspot record
        // keeps the box points from being added at the end.
        hotspotSeen = true;
        if (gExpBlockOpen || !recording) break;
        Coord c{};
        if (!HotFromSym2D(symbol, at, &c, tr)) break;
        // Hotspots are numbered by their place among the hotspot records, including any that
        // cannot be read, so adding and removing agree.
        const SnapKey key{ref.kind, 0, static_cast<int16_t>(hotspots)};
        if (removing) RemoveSnapPoint(CoordToPt(c), key, ref.index);
        else AddSnapPoint(CoordToPt(c), key, ref.index);
        break;
      }
      case kSym2DLine: {
        ++lines;
        Line line;
        if (!LineFromSym2D(symbol, at, &line, pen, layer, tr)) break;
        // Recorded lines carry their number from 1 as key, 0 when not recording; splines below use
        // negative numbers, so the two cannot meet.
        DrwLineRec(&line, recording ? lines : 0, true, widthOf(line.head.state));
        break;
      }
      case kSym2DArc: {
        Arc arc;
        if (!ArcFromSym2D(symbol, at, &arc, pen, layer, tr)) {
          if (gArcErrors >= 0) ++gArcErrors;
          break;
        }
        DrwArcCore(&arc, ref.index, widthOf(arc.head.state));
        break;
      }
      case kSym2DText: {
        SymbolText text;
        if (!WordFromSym2D(symbol, at, &text, pen, layer, tr)) break;
        DrwSymbolText(text, kind, ref.index, &texts, recording);
        break;
      }
      case kSym2DSpline: {
        ++splines;
        SymbolSpline spline;
        if (!SplineFromSym2D(symbol, at, &spline, pen, layer, tr)) break;
        // The line record serves to carry pen, layer and line type to the polyline; its end points
        // are unused and left at the origin.
        const Line line = MakeLineRec(static_cast<uint8_t>(std::clamp<int16_t>(spline.pen, 1, 255)), layer,
                                      Coord{}, Coord{}, spline.lineType);
        DrwLineTypePolyline(spline.points.data(), static_cast<int32_t>(spline.points.size()), &line,
                            recording ? -splines : 0);
        break;
      }
      case kSym2DPict: {
        ++picts;
        if (target == kTargetExport || target == kTargetPagemonde || target == kTargetNone) break;
        SymbolPicture pict;
        if (PictFromSym2D(symbol, at, &pict, tr)) DrwSymbolPicture(port, pict, ref.index, picts);
        if (pict.data != nullptr) DisposeHdl(pict.data);
        ForgetPenFore();
        SetPenFore(255);
        break;
      }
      default: break;
    }
  }
  // The box points stand in for missing hotspots; when they were asked for first they were already
  // registered above.
  if (recording && boxKind && !boxSnapsFirst && !hotspotSeen) RegSymbolBoxSnaps(header.box, tr, ref);
  if (exportElem) GetDxfSinks().endExpElem();
  tb::HSetState(symbol, state);
}

// Set to 0 it starts a count that SymbolArcErrors reads after the drawing; a negative value turns
// counting off.
void SetSymbolArcErrors(int32_t count) { gArcErrors = count; }

int32_t SymbolArcErrors() { return gArcErrors; }

// Draws symbol data as it is, without an element: identity transform, layer 1, and pen -1 so that
// the records keep their own pens.
void DrwSymbolPlain(tb::Handle symbol, tb::GrafPtr port) {
  Transf identity;
  InitTransf(&identity);
  DrwSymbolRecs(port, symbol, &identity, SnapRef{0, 0, 0, 0}, -1, 1, true, false, 0, 0);
}

// Draws the symbol of one element, or with collect other than 0 draws nothing and fills hotspots
// and the two counts. It disposes the symbol handle on each path that received one. An index
// outside the element table leaves both counts at 0.
void DrwLibPartSymbol(int16_t kind, int32_t ind, int32_t wallInd, int16_t collect, int16_t boxSnaps,
                      int32_t* countOut, int32_t* secondOut, tb::Handle hotspots) {
  if (countOut != nullptr) *countOut = 0;
  if (secondOut != nullptr) *secondOut = 0;
  const ElemTypeCode type = TypeOfKind(kind);
  if (!InTable(type, ind)) return;
  const uint8_t target = gDrawTarget();
  // An export inserts the element's block where one is made for it (an object's outside the block
  // pass, a door's or window's into its wall's block), and the block stands for the symbol; when its
  // attributes follow, the symbol's texts are drawn once more and the sequence ends.
  bool attribsFollow = false;
  if (target == kTargetExport && collect == 0) {
    const int16_t placed = GetDxfSinks().dxfLibPartInsert(kind, ind);
    // The result has three cases: 0 means the inserted block is enough, above 0 that attributes
    // must follow, and below 0 that nothing was inserted and the symbol is drawn in the ordinary
    // way.
    if (placed == 0) return;
    attribsFollow = placed > 0;
  }

  Transf tr;
  int32_t libInd = 0;
  int16_t layer = 0, pen = 0;
  uint8_t partBoxSnaps = 0;
  tb::Handle symbol = nullptr;
  const bool ok = GetLibElemSymbol(kind, ind, wallInd, &tr, &libInd, &layer, &pen, &partBoxSnaps, &symbol,
                                   target != kTargetQzl && target != kTargetDump);
  // While plotting, a pen the pass refuses lets each record test its own.
  if (gPlotPass() != 0 && pen > 0 && !GetPlotSinks().activePen(pen, 0.0)) {
    GetPlotSinks().activePen(124, 0.0);
    // With the sign turned, the readers give each record its own pen instead of the element's.
    pen = static_cast<int16_t>(-pen);
  }
  if (attribsFollow) {
    if (ok) {
      tb::GrafPtr port = nullptr;
      tb::GetPort(&port);
      DrwSymbolRecs(port, symbol, &tr, SnapRef{LibElemSnapKind(kind), 0, 0, ind}, pen, layer, true, false, kind, 1);
    }
    // The insert has announced attributes, so the sequence is ended even when no symbol could be
    // obtained.
    GetDxfSinks().dxfSeqEnd();
    if (symbol != nullptr) DisposeHdl(symbol);
    return;
  }
  if (!ok) {
    if (collect != 0 && IsPlacedKind(kind) && hotspots != nullptr) {
      // No symbol: the placement point is the single hotspot.
      Symb placed;
      std::memcpy(&placed, GetElemRec(type, ind), sizeof placed);
      int32_t n = 0;
      AppendPoint(hotspots, &n, placed.pos);
      if (countOut != nullptr) *countOut = n;
    }
    return;
  }
  if (target == kTargetDump) {
    // The dump needs just the part and its placement, so the records are not walked.
    Coord pos{};
    double angle = 0.0;
    if (GetLibElemPlace(kind, ind, wallInd, nullptr, &pos, &angle)) GetPlanDumpSinks().dumpLibPartElem(kind, ind, libInd, pos, angle);
    if (symbol != nullptr) DisposeHdl(symbol);
    return;
  }
  if (target == kTargetQzl && symbol == nullptr) {
    // No symbol here means a scripted part, whose script is not run for this target; the sink is
    // given the element itself.
    GetQzlSinks().qzlPutSymbol(kind, ind);
    if (symbol != nullptr) DisposeHdl(symbol);
    return;
  }
  // Either the caller or the library part can ask for the box points to come first.
  const bool boxFirst = boxSnaps != 0 || partBoxSnaps != 0;
  const SnapRef ref{LibElemSnapKind(kind), 0, 0, ind};
  bool draws = target != kTargetNone;
  gExpBlockOpen = false;
  if (target == kTargetExport) {
    // In an export the symbol is drawn only when the sink opens a block for it. DrwSymbolRecs
    // reads the flag to leave out fills, snap points and an export element of its own.
    gExpBlockOpen = GetDxfSinks().begExpBlock(kind);
    draws = gExpBlockOpen;
  }
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQBegAutoGroup();

  if (collect != 0) {
    GetLibElemHotspots(symbol, &tr, kind, countOut, secondOut, hotspots, boxFirst);
  } else if (draws) {
    const bool missing = kind != kLibElemVirtSy && libInd > 0 &&
                         (GetLibPartSymbolServices().getLibPartFlags(libInd) & kLibPartMissing) != 0;
    // The mark is drawn before the symbol, and on the screen alone: printed and plotted plans do
    // not show it.
    if (missing && IsScreenTarget() && gPrinting() == 0 && gPlotPass() == 0) DrwMissingPartMark(pen, &tr, ind);
    tb::GrafPtr port = nullptr;
    tb::GetPort(&port);
    DrwSymbolRecs(port, symbol, &tr, ref, pen, layer, true, boxFirst, kind, 0);
    // The cached box is rewritten only on a true recording to the screen lists; removing,
    // plotting, printing and drawing into a picture leave the element record untouched.
    if (gRecording() != 0 && gRemoving() == 0 && gPlotPass() == 0 && gDrawToPicture() == 0 && gPrinting() == 0 &&
        (kind == kLibElemSymb || kind == kLibElemLight)) {
      UpdLibElemBox(kind, ind, symbol, &tr);
    }
  }

  if (gExpBlockOpen) GetDxfSinks().endExpBlock();
  // Cleared so that a later direct call of DrwSymbolRecs, such as from DrwSymbolPlain, does not
  // take itself to be inside a block.
  gExpBlockOpen = false;
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQEndAutoGroup();
  if (symbol != nullptr) DisposeHdl(symbol);
}

// Gives the corners of an element from its record, or from the table by index when rec is null.
// For a kind without a table and a null rec the result is false.
bool GetLibElemCorners(int32_t ind, const void* rec, int16_t kind, bool useCached, Coord corners[4]) {
  const ElemTypeCode type = TypeOfKind(kind);
  if (rec == nullptr) {
    if (!InTable(type, ind)) return false;
    rec = GetElemRec(type, ind);
  }
  Symb placed;
  std::memcpy(&placed, rec, sizeof placed);
  if (useCached) {
    const double c = std::cos(placed.angle);
    // The cached box has sides along the axes, so it fits the element just at quarter and half
    // turns, where the cosine is 0, 1 or -1. At 30 degrees it is about 0.866, and the corners are
    // calculated instead.
    if (std::fabs(c) < 0.0001 || std::fabs(c - 1.0) < 0.0001 || std::fabs(c + 1.0) < 0.0001) {
      const Box box{placed.box3D.xMin, placed.box3D.yMin, placed.box3D.xMax, placed.box3D.yMax};
      BoxToCorners(corners, &box);
      return true;
    }
  }
  return CalcVisObjCorners(ind, rec, kind, corners);
}

void DrwLibElemFrame(int32_t ind, const void* rec, int16_t kind) {
  Coord c[4];
  if (!GetLibElemCorners(ind, rec, kind, false, c)) return;
  const int16_t pen = static_cast<const ElemHead*>(rec)->state;
  ForgetPenFore();
  SetPenFore(pen);
  // Starting at the last corner lets the loop close the frame with four lines.
  const tb::Point last = CoordToPt(c[3]);
  tb::MoveTo(last.h, last.v);
  for (const Coord& p : c) {
    const tb::Point q = CoordToPt(p);
    tb::LineTo(q.h, q.v);
  }
}

void DrwSymb(int32_t ind, int16_t kind) {
  if (kind < kLibElemSymb || kind > kLibElemVirtSy) return;
  const ElemTypeCode type = TypeOfKind(kind);
  Symb rec;
  ElemStoryFn story = kind == kLibElemSymb    ? [](int32_t i, int16_t s) { return IsLibElemOnStory(i, 3, s); }
                      : kind == kLibElemLight ? [](int32_t i, int16_t s) { return IsLibElemOnStory(i, 4, s); }
                                              : [](int32_t i, int16_t s) { return IsLibElemOnStory(i, 5, s); };
  if (!BeginElemDraw(type, ind, &rec, sizeof rec, nullptr, story)) return;
  if (gPlotPass() == 0 && IsScreenTarget()) {
    const Box box{rec.box3D.xMin, rec.box3D.yMin, rec.box3D.xMax, rec.box3D.yMax};
    // Counted into the drawn box before the visibility test, so elements outside the view
    // contribute too.
    if (gRecording() != 0 && gRemoving() == 0) AddToDrawnBox(&box);
    const Box view = GetVisibleModelBox();
    // Uses the box as it was cached by an earlier drawing. The label is still drawn when the
    // symbol is out of view, as it may lie elsewhere.
    if (IsBoxOutside(&box, &view)) {
      if (gMiniature() == 0 && rec.label > 0) DrwLabel(rec.label);
      return;
    }
  }
  // In the miniature a frame replaces the symbol; virtual symbols are drawn in full even there.
  if (gMiniature() != 0 && kind != kLibElemVirtSy) {
    DrwLibElemFrame(ind, &rec, kind);
    return;
  }
  if (gRemoving() != 0) PenPatWhite();
  const uint8_t opcode = kind == kLibElemSymb ? kDispSymbGroup : kind == kLibElemLight ? kDispLightGroup : kDispVirtSyGroup;
  int32_t group = -1;
  if (gRecording() != 0) {
    if (gRemoving() != 0) {
      // Drops the element's group, then goes on to the drawing below, which in white paints over
      // the symbol and takes its snap points away.
      RemoveDispRecs(opcode, ind);
    } else {
      DispGroupRec g{};
      g.opcode = opcode;
      g.pen = static_cast<uint8_t>(std::max<int8_t>(rec.head.state, 1));
      g.key = ind;
      g.size = sizeof g;
      // 0 means the record was added. The index of the opened group is kept for closing it; -1
      // means there is none to close.
      if (AddDispRec(&gMainDispList(), &g, sizeof g, true) == 0) group = gMainDispList().openGroup;
    }
  }
  if (gDrawTarget() == kTargetExport && rec.label > 0) DrwLabel(rec.label);
  DrwLibPartSymbol(kind, ind, 0, 0, 0, nullptr, nullptr, nullptr);
  if (group >= 0) CloseDispGroup(&gMainDispList(), nullptr, 0, group);
  // Outside an export the label follows once the group is closed, so its records do not become
  // part of the symbol's group.
  if (gDrawTarget() != kTargetExport && gMiniature() == 0 && rec.label > 0) DrwLabel(rec.label);
  tb::PenNormal();
}

void DrwSymbCallback(int32_t ind) { DrwSymb(ind, kLibElemSymb); }
void DrwLightCallback(int32_t ind) { DrwSymb(ind, kLibElemLight); }

// Draws a room in two independent parts, the polygon fill and the stamp, each in a group of its
// own. The fill goes to the room display list and the stamp to the main one, so both groups can
// use the room's index as key.
void DrwRoom(int32_t room, int16_t drawPolygon, int16_t drawStamp) {
  Room rec;
  if (!BeginElemDraw(kRoomType, room, &rec, sizeof rec, nullptr)) return;
  if (gPlotPass() == 0 && IsScreenTarget()) {
    if (gRecording() != 0 && gRemoving() == 0) AddToDrawnBox(&rec.box);
    const Box view = GetVisibleModelBox();
    const Box cached{rec.box3D.xMin, rec.box3D.yMin, rec.box3D.xMax, rec.box3D.yMax};
    // Both boxes must be out of view, since the stamp can lie outside the room's polygon.
    if (IsBoxOutside(&rec.box, &view) && IsBoxOutside(&cached, &view)) return;
  }
  if (gMiniature() != 0) {
    DrwLibElemFrame(room, &rec, kLibElemRoom);
    return;
  }
  const bool recording = gRecording() != 0, removing = gRemoving() != 0;
  if (removing) PenPatWhite();

  if (drawPolygon != 0 && gRoomFillOrder() != 1) {
    int32_t group = -1;
    if (recording) {
      if (removing) {
        RemoveDispRecs(kDispRoomGroup, room);
      } else {
        DispGroupRec g{};
        g.opcode = kDispRoomGroup;
        g.pen = static_cast<uint8_t>(std::max<int8_t>(rec.head.state, 1));
        g.key = room;
        g.size = sizeof g;
        if (AddDispRec(&gRoomDispList(), &g, sizeof g, true) == 0) group = gRoomDispList().openGroup;
      }
    }
    // The fill pen 101 takes the room category's colour, black without a category.
    tb::RGBColor colour{0, 0, 0};
    const int16_t category = ef::Read<int16_t>(&rec, ef::kRoomCategory);
    if (category > 0) {
      const char* cat = GetAttrRec(kAttrRoomCat, category);
      if (cat != nullptr) {
        RoomCatRec r;
        std::memcpy(&r, cat, sizeof r);
        colour = tb::RGBColor{r.rgb[0], r.rgb[1], r.rgb[2]};
      }
    }
    // The colour is set for each room before its fill, because all rooms share this one pen.
    // ForgetPenFore then makes sure an earlier colour of pen 101 is not taken as still current.
    SetProgramPenColor(101, colour);
    ForgetPenFore();
    FillDesc desc = FillDescOf(rec.poly);
    // In an export the contour takes the category's colour as well; elsewhere the contour pen is
    // 0.
    desc.contourPen = gDrawTarget() == kTargetExport ? kRGBFillPen : 0;
    desc.fillPen = kRGBFillPen;
    const Coord* coords = GetPolyCoords(desc.poly);
    const int32_t* ends = GetPolyEnds(desc.poly);
    const PolyArc* arcs = GetPolyArcs(desc.poly);
    if (coords != nullptr && ends != nullptr) {
      desc.nPoints = GetPolyPointCount(desc.poly);
      desc.nContours = GetPolyContourCount(desc.poly);
      desc.nArcs = arcs != nullptr ? GetPolyArcCount(desc.poly) : 0;
      // Copies: the record heap may move while the fill allocates.
      std::vector<Coord> pts(coords, coords + desc.nPoints + 1);
      // The arrays count from 1 with entry 0 unused, hence the one element more: a single contour
      // needs ends[0] and ends[1].
      std::vector<int32_t> contourEnds(ends, ends + desc.nContours + 1);
      std::vector<PolyArc> arcList(arcs, arcs + desc.nArcs);
      PolyFillArgs args;
      args.elemIndex = room;
      args.kind = kFillKindRoom;
      args.noOrientLine = true;
      // A room without arcs passes a null pointer, matching the arc count of 0.
      DrwPolyFill(desc, pts.data(), contourEnds.data(), arcList.empty() ? nullptr : arcList.data(), args);
    }
    if (group >= 0) CloseDispGroup(&gRoomDispList(), nullptr, 0, group);
  }

  if (drawStamp != 0) {
    int32_t group = -1;
    if (recording) {
      if (removing) {
        RemoveDispRecs(kDispRoomStampGroup, room);
      } else {
        DispGroupRec g{};
        g.opcode = kDispRoomStampGroup;
        g.pen = static_cast<uint8_t>(std::max<int8_t>(rec.head.state, 1));
        g.key = room;
        g.size = sizeof g;
        if (AddDispRec(&gMainDispList(), &g, sizeof g, true) == 0) group = gMainDispList().openGroup;
      }
    }
    DrwLibPartSymbol(kLibElemRoom, room, 0, 0, 0, nullptr, nullptr, nullptr);
    if (group >= 0) CloseDispGroup(&gMainDispList(), nullptr, 0, group);
  }
  tb::PenNormal();
}

void InstallSymbolDrawers() {
  // The second argument is ignored for objects, lamps and virtual symbols, which are drawn in a
  // single pass.
  SetElemDrawer(kSymbType, [](int32_t i, int16_t) { DrwSymb(i, kLibElemSymb); });
  SetElemDrawer(kLightType, [](int32_t i, int16_t) { DrwSymb(i, kLibElemLight); });
  SetElemDrawer(kVirtSyType, [](int32_t i, int16_t) { DrwSymb(i, kLibElemVirtSy); });
  // The room's argument holds the passes as bits: its polygon fill and its stamp.
  SetElemDrawer(kRoomType, [](int32_t i, int16_t passes) {
    // Masking leaves a value other than 0 for each pass that is wanted, which is all DrwRoom
    // tests, so one call can draw the fill, the stamp or both.
    DrwRoom(i, static_cast<int16_t>(passes & kRoomFillPass), static_cast<int16_t>(passes & kRoomStampPass));
  });
}
