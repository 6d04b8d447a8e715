/*
 * Turns lengths, angles and areas into the number texts of Notes, using the dimension standard
 * that the plan keeps in a settings section. FormatDimValue reads a mark from the Note's old text,
 * gets the number from the metric, imperial or angle path, adds a sign or prefix and then
 * overwrites both texts and the width. FormatAngValue and AreaWithUnitText fetch the current
 * standard themselves, while FormatDimValue and FormatAreaValue take the format from the caller.
 * Because the result overwrites the mark, the mark has to be set again before each new call.
 */
#include "dimensions/dim_texts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/locale_settings.h"
#include "base/number_texts.h"
#include "attributes/attr_store.h"
#include "base/string_lists.h"
#include "database/plan_db.h"
#include "dimensions/dim_markers.h"
#include "shell/editor_hooks.h"

namespace {

constexpr int16_t kAreaUnitList = 533;  // 1 the raised "2", 2..4 m, cm, mm, 5 square inches, 6 square feet
constexpr int kMaxLenDecimals = 10;     // more cannot be told apart in a double of a plan's size

// Square units per square metre, 1 / (0.0254 x 0.0254) and 1 / (0.3048 x 0.3048), so 2 square
// metres give about 21.53 square feet.
constexpr double kSqMetreToSqInch = 1550.003100006162;
constexpr double kSqMetreToSqFoot = 10.76391041670957;

// Copies at most max characters of src (which need not end inside its field of size bytes) into dst,
// which holds max + 1 bytes.
void CopyCut(char* dst, const char* src, size_t size, size_t max) {
  const size_t n = strnlen(src, size < max ? size : max);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

void StoreText(Note* note, const char* text) {
  // Clearing the whole field first leaves no rest of a longer old text behind the new one.
  std::memset(note->text, 0, sizeof note->text);
  CopyCut(note->text, text, kNumTextSize, kNoteTextMax);
}

void StoreRaised(Note* note, const char* raised) {
  std::memset(note->suffix, 0, sizeof note->suffix);
  CopyCut(note->suffix, raised, kNumTextSize, kNoteRaisedMax);
}

// The imperial formats of the standard as the unit record of the length texts takes them.
UnitPrefs ImperialUnits(const DimUnitFmt& fmt) {
  UnitPrefs u{};
  u.lengthUnit = fmt.norm;
  u.fracDenom = fmt.roundInch;
  u.lengthDecimals = fmt.lenDecimals;
  u.alwaysFeet = fmt.show0Whole;
  u.alwaysInches = fmt.show0Inch;
  return u;
}

// The metric number and raised texts: the value scaled to the unit and counted in units of the last
// decimal place divided by the small-digit step, so that the step's remainder becomes the raised
// digit. Magnitudes beyond 1e9 steps keep their upper digits in H.
void MetricValueText(const DimUnitFmt& fmt, double value, char* number, char* raised) {
  raised[0] = 0;
  // Example in centimetres with no decimals and halves: 1.235 m gives S = 123.5, M = 2 and V =
  // 247; the remainder r = 1 becomes the raised 5, and (247 - 1) / 2 prints 123.
  const double S = fmt.norm == 2 ? value * 100.0 : fmt.norm == 3 ? value * 1000.0 : value;
  int d = fmt.lenDecimals;
  if (d < 0) d = 0;
  if (d > kMaxLenDecimals) d = kMaxLenDecimals;
  int32_t step = 1;
  switch (fmt.showSmall5) {
    case 1: step = 2; break;
    case 2: step = 4; break;
    case 3: step = 10; break;
    case 4: step = 100; break;
    default: break;
  }
  const double M = std::pow(10.0, d) * step;
  const double V = S * M;
  if (!std::isfinite(V)) {
    PrintFixedText(number, d, V);  // the overflow mark
    return;
  }
  double H = 0.0;
  int32_t L;
  if (std::fabs(V) > 1e9) {
    // L must fit 32 bits, so it takes just the part below 1e9: V = 2500000007 gives H =
    // 2.500000007 and L = 500000007. As 1e9 is divisible by 2, 4, 10 and 100, L % step is still
    // the remainder of the whole number.
    H = V * 1e-9;
    L = RoundL((H - std::trunc(H)) * 1e9);
  } else {
    L = RoundL(V);
  }
  const int32_t r = step > 1 ? std::abs(L % step) : 0;
  // Zero is taken out first, since the next branch would write it as a bare 0 without its
  // decimals.
  if (H == 0.0 && L == 0) {
    PrintFixedText(number, d, 0.0);
  } else if (H == 0.0 && std::fabs(static_cast<double>(L)) < M && fmt.show0Whole == 0) {
    // Below one unit: a count of the last decimal place, without the leading zero.
    std::snprintf(number, kNumTextSize, "%d", static_cast<int>(L / step));
  } else {
    // The remainder is taken off towards zero for either sign, so the last printed place is cut
    // and not rounded up; the raised digit carries the rest.
    double numerator = L > 0 ? static_cast<double>(L) - r : static_cast<double>(L) + r;
    if (H != 0.0) numerator += std::trunc(H) * 1e9;
    PrintFixedText(number, d, numerator / M);
  }
  if (r != 0) {
    switch (step) {
      case 100: std::snprintf(raised, kNoteRaisedMax + 1, "%02d", static_cast<int>(r)); break;
      case 10: std::snprintf(raised, kNoteRaisedMax + 1, "%1d", static_cast<int>(r)); break;
      // Quarters are written as hundredths: r = 1, 2, 3 give 25, 50, 75, and the 50 is shortened
      // below.
      case 4: std::snprintf(raised, kNoteRaisedMax + 1, "%2d", static_cast<int>(25 * r)); break;
      default: std::strcpy(raised, "5"); break;
    }
    if (raised[0] != 0 && raised[1] == '0' && raised[2] == 0) raised[1] = 0;  // 50 reads 5
  }
  SetDecimalChar(number);
}

}  // namespace

void GetCurDimStandard(DimStandard* out) {
  const EditorHooks& hooks = GetEditorHooks();
  const int32_t size = hooks.settingSectSize(kDimStdSettingSect);
  uint8_t sect[512] = {};
  // The section must hold at least 88 + 102 = 190 bytes and fit the 512-byte buffer; otherwise, or
  // when reading fails, the standard is all zeros.
  if (size >= kDimStdSettingOffset + static_cast<int32_t>(sizeof(DimStandard)) &&
      size <= static_cast<int32_t>(sizeof sect) && hooks.getSettingSect(kDimStdSettingSect, sect)) {
    std::memcpy(out, sect + kDimStdSettingOffset, sizeof *out);
  } else {
    std::memset(out, 0, sizeof *out);
  }
}

void SetCurDimStandard(const DimStandard& standard) {
  const EditorHooks& hooks = GetEditorHooks();
  const int32_t size = hooks.settingSectSize(kDimStdSettingSect);
  uint8_t sect[512] = {};
  if (size < kDimStdSettingOffset + static_cast<int32_t>(sizeof(DimStandard)) ||
      size > static_cast<int32_t>(sizeof sect) || !hooks.getSettingSect(kDimStdSettingSect, sect)) {
    return;
  }
  // Only the 102 bytes of the standard are replaced in the section just read, so the settings
  // around them go back unchanged.
  std::memcpy(sect + kDimStdSettingOffset, &standard, sizeof standard);
  hooks.putSettingSect(kDimStdSettingSect, sect);
}

void DimValueText(const DimUnitFmt* fmt, double value, char* number, char* raised) {
  number[0] = 0;
  raised[0] = 0;
  if (fmt == nullptr) return;
  if (fmt->norm < 5) {
    MetricValueText(*fmt, value, number, raised);
  } else {
    const UnitPrefs units = ImperialUnits(*fmt);
    char stacked[kNumTextSize] = {};
    const bool wantStacked = fmt->showSmall5 == 10 && (fmt->norm == 6 || fmt->norm == 7);
    ImperialLenToStr(false, &units, value, number, wantStacked ? stacked : nullptr);
    const size_t n = std::strlen(stacked);
    if (n >= 1 && n <= kNoteRaisedMax) std::memcpy(raised, stacked, n + 1);
  }
  if (fmt->norm <= 5 || fmt->norm == 9) InsertThousandSep(number);
}

void FormatDimValue(const DimUnitFmt* fmt, const DimAngleFmt* angFmt, double value, Note* note,
                    double* modelWidth) {
  if (note == nullptr) return;
  char prefix[kNoteTextMax + 1];
  // The old text has to be copied out before StoreText clears it, because its first byte chooses
  // the branch and the rest may be a prefix to keep.
  CopyCut(prefix, note->text, sizeof note->text, kNoteTextMax);
  const auto c = static_cast<uint8_t>(prefix[0]);

  char number[kNumTextSize] = {};
  char raised[kNumTextSize] = {};
  if (c == kNoteAngleMark) {
    AngleFormat af{};
    if (angFmt != nullptr) {
      af.kind = static_cast<uint8_t>(angFmt->angleFormat);
      af.decimals = angFmt->angleDecimals;
      af.dmsPrecision = angFmt->angleAccuracy;
    }
    AngleToStr(true, false, value, &af, number);
  } else {
    DimValueText(fmt, value, number, raised);
  }

  char text[2 * kNumTextSize] = {};
  // The zero sign of the national texts; without one (an empty item) a zero value shows no sign.
  const char zeroSign[2] = {GetLocaleChars().zeroSign, 0};
  // Sign example with two decimals: 2.5 becomes +2.50 and -2.5 keeps its minus, while a value
  // within 0.0001 of zero gets the zero sign.
  if (c == kNoteSignedMark) {
    if (number[0] == '-') {
      // A value that rounds to zero from below shows the zero sign in place of its minus.
      std::snprintf(text, sizeof text, "%s%s", value > -0.0001 ? zeroSign : "-", number + 1);
    } else if (value > 0.0001) {
      std::snprintf(text, sizeof text, "+%s%s", prefix + 1, number);
    } else {
      std::snprintf(text, sizeof text, "%s%s", zeroSign, number);
    }
  } else if (c == kNotePrefixMark) {
    std::snprintf(text, sizeof text, "%s%s", prefix + 1, number);
  } else {
    std::snprintf(text, sizeof text, "%s", number);
  }
  StoreText(note, text);
  StoreRaised(note, raised);
  // The width depends on the texts, so it is computed after they are stored.
  CalcNoteWidth(note);
  if (modelWidth != nullptr) *modelWidth = note->width * CurDrawScale().factor;
}

bool UseDimStandardAttr(int16_t index) {
  if (index < 1) return false;
  const char* rec = GetAttrRec(kAttrDimStandard, index);
  if (rec == nullptr) return false;
  DimStdRec attr;
  std::memcpy(&attr, rec, sizeof attr);
  DimStandard standard{};
  std::memcpy(standard.entries, attr.entries, sizeof standard.entries);
  standard.angle = DimAngleFmt{attr.angleFormat, attr.angleDecimals, attr.angleAccuracy};
  SetCurDimStandard(standard);
  return true;
}

// A zeroed Note on the stack serves as scratch space for FormatAreaValue and is not stored in the
// plan. Its fields are read with a length limit, as a full field need not end in a zero byte.
std::string AreaWithUnitText(double area) {
  DimStandard standard;
  GetCurDimStandard(&standard);
  Note note;
  std::memset(&note, 0, sizeof note);
  FormatAreaValue(&standard.entries[kDimUseArea], &note, area);
  std::string text(note.text, strnlen(note.text, sizeof note.text));
  const std::string raised(note.suffix, strnlen(note.suffix, sizeof note.suffix));
  text += raised == "2" ? std::string("\xB2") : raised;
  return text;
}

void FormatAngValue(Note* note, double angle) {
  if (note == nullptr) return;
  DimStandard standard;
  GetCurDimStandard(&standard);
  std::memset(note->text, 0, sizeof note->text);
  // The mark makes FormatDimValue use the angle format alone; the length entry passed with it has
  // no effect.
  note->text[0] = static_cast<char>(kNoteAngleMark);
  double w;
  FormatDimValue(&standard.entries[kDimUseAngular], &standard.angle, angle * kRadToDeg, note, &w);
}

void FormatAreaValue(const DimUnitFmt* unit, Note* note, double area) {
  if (unit == nullptr || note == nullptr) return;
  int d = unit->lenDecimals;
  if (d < 0) d = 0;
  if (d > kMaxLenDecimals) d = kMaxLenDecimals;
  double value = area;
  int16_t unitItem;
  bool metric = true;
  switch (unit->norm) {
    // Area factors are the squares of the length factors: 20 square metres are 200000 square
    // centimetres or 20000000 square millimetres.
    case 2: value = area * 10000.0; unitItem = 3; break;
    case 3: value = area * 1000000.0; unitItem = 4; break;
    case 5: value = area * kSqMetreToSqInch; unitItem = 5; metric = false; break;
    default:
      if (unit->norm >= 6) {
        value = area * kSqMetreToSqFoot;
        unitItem = 6;
        metric = false;
      } else {  // 1, and the undefined 0 and 4, as square metres
        unitItem = 2;
      }
      break;
  }
  char number[kNumTextSize];
  PrintFixedText(number, d, value);
  SetDecimalChar(number);
  if (unit->norm <= 5 || unit->norm == 9) InsertThousandSep(number);
  char unitText[kNumTextSize];
  GetIndStr(unitText, kAreaUnitList, unitItem);
  char raised[kNumTextSize] = {};
  if (metric) GetIndStr(raised, kAreaUnitList, 1);
  char text[2 * kNumTextSize + 2];
  std::snprintf(text, sizeof text, "%s %s", number, unitText);
  StoreText(note, text);
  StoreRaised(note, raised);
}
