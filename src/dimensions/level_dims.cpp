#include "dimensions/level_dims.h"

#include <cmath>
#include <cstring>

#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_texts.h"
#include "platform/toolbox/misc.h"
#include "tools/coord_input.h"

namespace {

// The value texts of level and elevation dimensions show a value below one unit with its leading
// zero in the decimal units (metric, decimal inches and decimal feet), whatever the standard says.
DimUnitFmt WithLeadingZero(DimUnitFmt fmt) {
  if (fmt.norm <= 5 || fmt.norm == 9) fmt.show0Whole = 1;
  return fmt;
}

// Starts the Note's text as a signed value (the plus-minus mark alone) or empties it.
void StartValueText(Note* note, bool withSign) {
  std::memset(note->text, 0, sizeof note->text);
  if (withSign) note->text[0] = static_cast<char>(kNoteSignedMark);
}

// v turned by the angle a.
Coord Turned(double x, double y, double c, double s) { return Coord{x * c - y * s, x * s + y * c}; }

}  // namespace

void UpdLevDimText(int32_t levDimInd) {
  if (!IsInElemTable(kLevDimType, levDimInd)) return;
  LevDim dim;
  std::memcpy(&dim, GetLevDimRec(levDimInd), sizeof dim);
  // The marker figure is the style byte; the byte after it asks for the signed value.
  const uint8_t kind = dim.style;
  const bool showSign = dim.frame != 0;
  const double level = dim.level;
  DimStandard standard;
  GetCurDimStandard(&standard);
  const DimUnitFmt fmt = WithLeadingZero(standard.entries[kDimUseLevel]);
  if (IsInElemTable(kNoteType, dim.note1)) {
    Note note;
    std::memcpy(&note, GetNoteRec(dim.note1), sizeof note);
    StartValueText(&note, showSign && kind < 8);
    FormatDimValue(&fmt, &standard.angle, level, &note, nullptr);
    PutNoteRec(dim.note1, &note);
  }
  if (kind == 8 || kind == 9) {
    if (!IsInElemTable(kNoteType, dim.note2)) {
      tb::SysBeep(1);
      return;
    }
    Note sign;
    std::memcpy(&sign, GetNoteRec(dim.note2), sizeof sign);
    std::memset(sign.text, 0, sizeof sign.text);
    sign.text[0] = level > 0.0001 ? '+' : level < -0.0001 ? '-' : static_cast<char>(kNoteSignedMark);
    std::memset(sign.suffix, 0, sizeof sign.suffix);
    CalcNoteWidth(&sign);
    PutNoteRec(dim.note2, &sign);
  }
  PlaceLevDimNotes(levDimInd);
}

void PlaceLevDimNotes(int32_t levDimInd) {
  if (!IsInElemTable(kLevDimType, levDimInd)) return;
  LevDim dim;
  std::memcpy(&dim, GetLevDimRec(levDimInd), sizeof dim);
  const double pf = CurDrawScale().factor;
  const double c = std::cos(dim.angle), s = std::sin(dim.angle);
  const double u = dim.markerSize * pf;
  if (IsInElemTable(kNoteType, dim.note1)) {
    auto* note = reinterpret_cast<Note*>(GetNoteRec(dim.note1));
    const double S = note->size * pf, W = note->width * pf;
    Coord v;
    switch (dim.style) {
      case 4: v = Turned(S / 2.0 + u, 0.2 * S, c, s); break;
      case 5: v = Turned(S / 2.0 + u, -S / 2.0, c, s); break;
      case 6:
      case 7: v = Turned(-W / 2.0, -S / 2.0, c, s); break;
      case 8:
      case 9: v = Turned(-W / 2.0, -S, c, s); break;
      default: v = Turned(u, u, c, s); break;  // 0 to 3 (and the undefined kinds)
    }
    SetNoteUpright(note, Coord{dim.pt.x + v.x, dim.pt.y + v.y}, dim.angle);
  }
  if (dim.note2 > 0 && IsInElemTable(kNoteType, dim.note2)) {
    auto* sign = reinterpret_cast<Note*>(GetNoteRec(dim.note2));
    const Coord v = Turned(-sign->width * pf / 2.0, 0.3 * sign->size * pf, c, s);
    SetNoteUpright(sign, Coord{dim.pt.x + v.x, dim.pt.y + v.y}, dim.angle);
  }
}

void UpdElDimText(int32_t elDimInd) {
  if (!IsInElemTable(kElDimType, elDimInd)) return;
  ElDim dim;
  std::memcpy(&dim, GetElDimRec(elDimInd), sizeof dim);
  if (!IsInElemTable(kNoteType, dim.note)) return;
  DimStandard standard;
  GetCurDimStandard(&standard);
  const DimUnitFmt fmt = WithLeadingZero(standard.entries[kDimUseElevation]);
  Note note;
  std::memcpy(&note, GetNoteRec(dim.note), sizeof note);
  // The byte after the size selector asks for the signed value.
  StartValueText(&note, dim.fill != 0);
  FormatDimValue(&fmt, &standard.angle, dim.pt.y - CoordInput().userOrigin.y, &note, nullptr);
  PutNoteRec(dim.note, &note);
}

void UpdElDimGeom(int32_t elDimInd) {
  if (!IsInElemTable(kElDimType, elDimInd)) return;
  ElDim dim;
  std::memcpy(&dim, GetElDimRec(elDimInd), sizeof dim);
  if (!IsInElemTable(kNoteType, dim.note)) return;
  Note note;
  std::memcpy(&note, GetNoteRec(dim.note), sizeof note);
  const double pf = CurDrawScale().factor;
  const double M = dim.markerSize * pf;
  // The triangle's half width as a factor of the marker size, by the text alignment (size selector).
  const double b = dim.sizeSel == 1 ? 1.0 : dim.sizeSel == 2 ? 1.73 : 0.58;
  double dx, dy;
  switch (dim.markerKind) {
    // Centred: -0.5 x width / markerSize of M, without dividing by a marker size that may be 0.
    case 1: dx = -0.5 * note.width * pf; dy = 1.2 * M; break;
    case 2: dx = (b + 0.5) * M; dy = 0.2 * M; break;
    case 3: dx = (2.0 * b + 0.2) * M; dy = 2.2 * M; break;
    case 4: dx = 0.5 * M; dy = 1.2 * M; break;
    default: dx = 0.0; dy = 1.2 * M; break;  // 0 (and the undefined kinds)
  }
  if (dim.markerDir != 0) dy = -dy - note.size * pf;
  note.pos = Coord{dim.pt.x + dx, dim.pt.y + dy};
  PutNoteRec(dim.note, &note);
}
