/*
 * Supplies marker factors and keeps a note's width, position and angle consistent. OffsetNoteByAng
 * and SetNoteUpright scale the stored width and size by the current drawing factor, so
 * CalcNoteWidth must run first whenever text, font or size changed.
 */
#include "dimensions/dim_markers.h"

#include <cmath>
#include <cstring>

#include "base/text_measure.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "geom/geom_tolerances.h"
#include "platform/toolbox/quickdraw_types.h"

double DimMarkerLenFactor(int16_t kind) {
  switch (kind) {
    case 0: return 0.0;
    case 1: return 0.4;
    case 2: return 1.0;
    case 3:
    case 4:
    case 5: return 0.414;
    case 6: return 0.8;
    case 7: return 0.4;
    case 8:
    case 9:
    case 10: return 0.8;
    case 11:
    case 12: return 0.4;
    default: return kind >= 13 ? 1.4 : 0.0;
  }
}

double DimMarkerOvershoot(int16_t kind) {
  switch (kind) {
    case 2: return 0.289;
    case 3:
    case 4:
    case 5: return 0.773;
    case 6: return 0.4;
    case 8:
    case 9:
    case 10: return 0.4;
    // Kinds 0, 1, 7, 11, 12 and negative ones end here with 0.2.
    default: return kind >= 13 ? 0.7 : 0.2;
  }
}

void CalcNoteWidth(Note* note) {
  if (note == nullptr) return;
  // The stored texts need not end inside their fields.
  char text[sizeof note->text + 1] = {};
  char raised[sizeof note->suffix] = {};
  std::memcpy(text, note->text, strnlen(note->text, sizeof note->text));
  // Copying one byte less than the zeroed buffer holds keeps the terminator.
  std::memcpy(raised, note->suffix, strnlen(note->suffix, sizeof note->suffix - 1));
  const double size = note->size;
  double w = 0.0;
  if (note->font == -1) {
    // Two characters with one raised at size 3 give 6 + 2 = 8.
    w = static_cast<double>(std::strlen(text)) * size + static_cast<double>(std::strlen(raised)) * size * 2.0 / 3.0;
  } else {
    const uint8_t face = std::fabs(kHalfPi - note->slant) > 0.17453292519943295 ? tb::italic : 0;
    w = MeasureTextWidth(note->font, face, note->slant, size, text);
    if (raised[0] != '\0') w += MeasureTextWidth(note->font, face, note->slant, size * 2.0 / 3.0, raised);
  }
  note->width = static_cast<float>(w);
}

void OffsetNoteByAng(Note* note) {
  if (note == nullptr) return;
  const double k = CurDrawScale().factor;
  const double dx = note->width * k, dy = note->size * k;
  const double c = std::cos(note->angle), s = std::sin(note->angle);
  note->pos.x += dx * c - dy * s;
  note->pos.y += dx * s + dy * c;
  note->angle = WrapAng2Pi(note->angle + kPi);
}

void SetNoteUpright(Note* note, Coord p, double angle) {
  if (note == nullptr) return;
  constexpr double kEps = 0.0001;
  // Expects an angle in [0, 2 pi); a negative one passes unturned. The tolerance lets both
  // vertical directions read alike despite rounding: pi/2 stays, 3 pi/2 becomes pi/2.
  if (angle < kHalfPi + kEps || angle > 3.0 * kHalfPi + kEps) {
    note->pos = p;
    note->angle = angle;
  } else {
    const double k = CurDrawScale().factor;
    const double b = WrapAng2Pi(angle + kPi);
    const double w = note->width * k, h = note->size * k;
    const double c = std::cos(b), s = std::sin(b);
    note->angle = b;
    // For angle pi, width 10, height 3 and factor 1, b is 0 and the anchor moves by (-10, -3).
    note->pos = Coord{p.x - w * c + h * s, p.y - w * s - h * c};
  }
  UpdElemCheckSum(note, false);
}

double WrapAng2Pi(double a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0.0) a += kTwoPi;
  // Adding 2 pi to a tiny negative remainder can round to 2 pi itself, which must become 0.
  return a >= kTwoPi ? 0.0 : a;
}

