#include "dimensions/win_dims.h"

#include <cmath>
#include <cstring>

#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_texts.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/geom_tolerances.h"
#include "geom/wall_geometry.h"
#include "base/core_hooks.h"

namespace ef = elemfields;

namespace {

WinDimDefaults FactoryDefaults(bool window) {
  WinDimDefaults d{};
  d.pen = 1;
  d.labelOff = 1.0;
  d.sizeTextOff = 1.0;
  d.sillTextOff = 1.0;
  d.labelBand = 4.0;
  d.label[0] = window ? 'W' : 'D';
  d.display[0] = d.display[1] = d.display[2] = 1;
  return d;
}

constexpr TextDefaults kFactoryText{1, 2.0, kHalfPi, -1};

WinDimDefaults gWindowDefaults = FactoryDefaults(true);
WinDimDefaults gDoorDefaults = FactoryDefaults(false);
TextDefaults gTextDefaults = kFactoryText;

constexpr double kTurnEps = 0.0001;
constexpr uint8_t kWinDimOwnerKind = 4;

// A text at this angle would read upside down.
bool ReadsUpsideDown(double a) { return a > kHalfPi + kTurnEps && a < 3.0 * kHalfPi + kTurnEps; }

// The state byte is the pen; a pen outside 1..127 would mark the record deleted or free.
void TakePen(ElemHead* head, int32_t pen) {
  if (pen >= 1 && pen <= 127) head->state = static_cast<int8_t>(pen);
}

// One Note of a WinDim as placed: its record, whether it exists, and its half width and height in
// model units.
struct PlacedNote {
  int32_t ind = 0;
  Note note{};
  bool live = false;
  double halfW = 0.0, halfH = 0.0;
};

PlacedNote LoadNote(int32_t ind, double pf) {
  PlacedNote p;
  p.ind = ind;
  if (!IsInElemTable(kNoteType, ind)) return p;
  std::memcpy(&p.note, GetNoteRec(ind), sizeof p.note);
  p.live = true;
  p.halfW = p.note.width * pf / 2.0;
  p.halfH = p.note.size * pf / 2.0;
  return p;
}

}  // namespace

const WinDimDefaults& GetWinDimDefaults(bool window) { return window ? gWindowDefaults : gDoorDefaults; }
void SetWinDimDefaults(bool window, const WinDimDefaults& defaults) {
  (window ? gWindowDefaults : gDoorDefaults) = defaults;
}
const TextDefaults& GetTextDefaults() { return gTextDefaults; }
void SetTextDefaults(const TextDefaults& defaults) { gTextDefaults = defaults; }
void ResetWinDimDefaults() {
  gWindowDefaults = FactoryDefaults(true);
  gDoorDefaults = FactoryDefaults(false);
  gTextDefaults = kFactoryText;
}

namespace {

// Writes text kind 1..4 of a window or door dimension into Note noteInd. A new text takes the text
// defaults and, as the label, the label of the defaults; a renewed one keeps its pen, size, font and
// label and only has its value rewritten (and its width recomputed).
void WriteWinDimText(int kind, int32_t noteInd, double value, int16_t changeCode, bool fresh) {
  if (noteInd == 0 || kind < 1 || kind > 4 || !IsInElemTable(kNoteType, noteInd)) return;
  Note note;
  std::memcpy(&note, GetNoteRec(noteInd), sizeof note);
  if (fresh) {
    const TextDefaults& t = gTextDefaults;
    TakePen(&note.head, t.pen);
    note.size = static_cast<float>(t.size);
    note.slant = static_cast<float>(t.slant);
    note.font = t.font;
    note.ownerKind = kWinDimOwnerKind;
  }
  if (kind == 1) {
    if (fresh) {
      const WinDimDefaults& d = GetWinDimDefaults(changeCode == kChangeWindow);
      std::memset(note.text, 0, sizeof note.text);
      std::memcpy(note.text, d.label, strnlen(d.label, sizeof d.label - 1));
      std::memset(note.suffix, 0, sizeof note.suffix);
    }
    CalcNoteWidth(&note);
  } else {
    DimStandard standard;
    GetCurDimStandard(&standard);
    const DimUnitFmt& fmt = standard.entries[kind == 4 ? kDimUseOpeningSill : kDimUseOpeningSize];
    FormatDimValue(&fmt, &standard.angle, value, &note, nullptr);
  }
  PutNoteRec(noteInd, &note);
}

}  // namespace

void SetWinDimNote(int kind, int32_t noteInd, double value, int16_t changeCode) {
  WriteWinDimText(kind, noteInd, value, changeCode, true);
}

namespace {

// The sill value shown: the opening's sill less the first nominal size of its part and the
// dimension's correction.
double ShownSill(const Wind& opening, const WinDim& dim) {
  double s = 0.0;
  GetCoreHooks().libPartSizes(opening.libInd, &opening, &s, nullptr, nullptr, nullptr);
  return dim.sillVal - s - dim.rsv160[1];
}

// Takes the opening's width, height and sill value into the WinDim (at 104, 112 and 120).
void TakeOpeningValues(const Wind& opening, WinDim* dim) {
  dim->widthVal = opening.width;
  dim->heightVal = opening.height;
  dim->sillVal = opening.sillHeight;
}

}  // namespace

void InitWinDim(int32_t winDimInd, int32_t openingInd, int16_t changeCode) {
  const bool window = changeCode == kChangeWindow;
  if (!IsInElemTable(kWinDimType, winDimInd) || !IsInElemTable(window ? kWindType : kDoorType, openingInd)) return;
  Wind opening;
  std::memcpy(&opening, window ? GetWindRec(openingInd) : GetDoorRec(openingInd), sizeof opening);
  const WinDimDefaults& d = GetWinDimDefaults(window);

  WinDim dim;
  std::memcpy(&dim, GetWinDimRec(winDimInd), sizeof dim);
  TakePen(&dim.head, d.pen);
  dim.byte103 = d.byte2;
  dim.byte177 = d.side;
  std::memcpy(dim.display, d.display, sizeof dim.display);
  // The text distances of this dimension: width and height texts at 128, the sill text at 136, the
  // label's distance and band at 152 and 160; the sill correction at 168.
  dim.circleSize = d.sizeTextOff;
  dim.rsv136 = d.sillTextOff;
  dim.value214 = d.value16;
  dim.value213 = d.labelOff;
  dim.rsv160[0] = d.labelBand;
  dim.rsv160[1] = d.sillCorr;
  dim.opening = openingInd;
  dim.openingKind = window ? 1 : 0;
  TakeOpeningValues(opening, &dim);
  PutWinDimRec(winDimInd, &dim);

  SetWinDimNote(1, dim.note1, 0.0, changeCode);
  SetWinDimNote(2, dim.note2, dim.widthVal, changeCode);
  SetWinDimNote(3, dim.note3, dim.heightVal, changeCode);
  SetWinDimNote(4, dim.note4, ShownSill(opening, dim), changeCode);
}

void UpdWinDimTexts(int32_t winDimInd, const Wind* opening, bool label, bool sizes, bool sill) {
  if (!IsInElemTable(kWinDimType, winDimInd)) return;
  if (opening != nullptr && (label || sizes || sill)) {
    WinDim dim;
    std::memcpy(&dim, GetWinDimRec(winDimInd), sizeof dim);
    const int16_t code = dim.openingKind != 0 ? kChangeWindow : kChangeDoor;
    TakeOpeningValues(*opening, &dim);
    PutWinDimRec(winDimInd, &dim);
    if (label) WriteWinDimText(1, dim.note1, 0.0, code, false);
    if (sizes) {
      WriteWinDimText(2, dim.note2, dim.widthVal, code, false);
      WriteWinDimText(3, dim.note3, dim.heightVal, code, false);
    }
    if (sill) WriteWinDimText(4, dim.note4, ShownSill(*opening, dim), code, false);
  }
  UpdWinDim(winDimInd);
}

double WallTangentAng(const Wall* wall, double t) {
  if (wall == nullptr) return 0.0;
  const Coord b = NodePos(wall->begNode), e = NodePos(wall->endNode);
  Coord c;
  if (!CalcArcCenter(&b, &e, wall->arcAngle, &c)) return CalcAng(&b, &e);
  const double r = std::hypot(b.x - c.x, b.y - c.y);
  if (r < CoordEps) return CalcAng(&b, &e);
  const double a0 = CalcAng(&c, &b);
  // A clockwise wall turns the other way: its points run clockwise about the centre and its travel
  // is a quarter turn behind the radius.
  if (wall->arcAngle < 0.0) return WrapAng2Pi(a0 - t / r - kHalfPi);
  return WrapAng2Pi(a0 + t / r + kHalfPi);
}

void UpdWinDim(int32_t winDimInd) {
  if (!IsInElemTable(kWinDimType, winDimInd)) return;
  WinDim dim;
  std::memcpy(&dim, GetWinDimRec(winDimInd), sizeof dim);
  const bool window = dim.openingKind != 0;
  if (!IsInElemTable(window ? kWindType : kDoorType, dim.opening)) return;
  const ElemHead* op = window ? GetWindRec(dim.opening) : GetDoorRec(dim.opening);
  const double along = reinterpret_cast<const Wind*>(op)->pos;
  const bool same = ef::Read<uint8_t>(op, ef::kOpeningSide) == ef::Read<uint8_t>(&dim, ef::kWinDimSide);
  const int32_t wallInd = window ? GetWindWall(dim.opening) : GetDoorWall(dim.opening);
  if (!IsInElemTable(kWallType, wallInd)) return;
  Wall wall;
  std::memcpy(&wall, GetWallRec(wallInd), sizeof wall);

  double f;
  if (std::fabs(wall.arcAngle) < kWallArcEps) {
    const Coord b = NodePos(wall.begNode), e = NodePos(wall.endNode);
    f = CalcAng(&b, &e);
  } else {
    f = WallTangentAng(&wall, along);
  }
  const double a1 = WrapAng2Pi(same ? f + kPi : f);
  const double a2 = WrapAng2Pi(same ? f + kHalfPi : f - kHalfPi);
  const double pf = CurDrawScale().factor;
  const double sign = same ? -1.0 : 1.0;
  // Texts 1 to 3 stand outside the wall face away from the dimension's side, text 4 outside the other.
  const int16_t nearFace = same ? 0 : 1, farFace = same ? 1 : 0;
  auto place = [&](PlacedNote* p, int16_t face, double shift, double offset, double angle) {
    Coord pt;
    CalcWallFacePoint(wallInd, face, &pt, along, shift, offset);
    p->note.pos = pt;
    p->note.angle = angle;
  };
  auto store = [](PlacedNote* p) {
    if (p->live) PutNoteRec(p->ind, &p->note);
  };

  PlacedNote label = LoadNote(dim.note1, pf);
  if (label.live) {
    const double offset = (dim.value213 + dim.rsv160[0] / 2.0 - label.note.size / 2.0) * pf;
    place(&label, nearFace, -(sign * label.halfW), offset, a1);
    if (ReadsUpsideDown(a1)) OffsetNoteByAng(&label.note);
    store(&label);
  }

  // Width and height side by side across the wall; turned texts read from the other end, so the
  // two change places and each is turned in place.
  PlacedNote width = LoadNote(dim.note2, pf), height = LoadNote(dim.note3, pf);
  const double l = sign * (width.live ? width.halfH : height.halfH);
  const bool turned = ReadsUpsideDown(a2);
  for (PlacedNote* p : {&width, &height}) {
    if (!p->live) continue;
    const bool first = (p == &width) != turned;
    place(p, nearFace, first ? l : -3.0 * l, dim.circleSize * pf, a2);
    if (turned) OffsetNoteByAng(&p->note);
    store(p);
  }

  PlacedNote sill = LoadNote(dim.note4, pf);
  if (sill.live) {
    place(&sill, farFace, same ? sill.halfW : -sill.halfW, dim.rsv136 * pf, a1);
    if (ReadsUpsideDown(a1)) OffsetNoteByAng(&sill.note);
    store(&sill);
  }
}
