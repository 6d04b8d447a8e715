// Number, length, angle and area texts in and out: a text typed by the user is parsed in the working
// units the input chooses and the value written back; a raw double (huge, tiny, NaN, negative) goes
// through every formatter. Every text is written into a heap buffer of exactly kNumTextSize bytes,
// so a write past it is caught, and must end inside it.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "base/number_parsing.h"
#include "base/number_texts.h"
#include "base/value_texts.h"
#include "fuzz_target.h"
#include "platform/toolbox/memory.h"

namespace {

struct Header {
  UnitPrefs units;
  int16_t decimalChar;
  int16_t thousandSep;
  double value;
  double north;
  int16_t width;
  int16_t precision;
  int16_t code;
  uint8_t options;
  uint8_t flagsLen;
};

struct TextBuf {
  std::unique_ptr<char[]> p{new char[kNumTextSize]};
  char* get() { return p.get(); }
};

void CheckEnds(const char* text) {
  if (memchr(text, 0, kNumTextSize) == nullptr) std::abort();
}

void FormatAll(const Header& h, const char* flags, double x) {
  TextBuf t, frac;
  bool o1 = h.options & 1, o2 = h.options & 2, o3 = h.options & 4, sys = h.options & 8;
  CheckEnds(RealToStr(h.precision, t.get(), x));
  CheckEnds(InsertThousandSep(t.get()));
  CheckEnds(LengthToStr(false, t.get(), x));
  CheckEnds(LengthToStr(true, t.get(), x));
  CheckEnds(ImperialLenToStr(false, &h.units, x, t.get(), frac.get()));
  CheckEnds(frac.get());
  AngleFormat fmt = {h.units.angleKind, 0, h.units.angleDecimals, h.units.dmsPrecision};
  CheckEnds(AngleToStr(true, false, x, &fmt, t.get()));
  CheckEnds(AngleToStr(true, true, x, nullptr, t.get()));
  CheckEnds(WriteDMS(h.precision, t.get(), x, sys));
  CheckEnds(WriteBearing(h.precision, t.get(), x, sys));
  CheckEnds(FeetDecInchToStr(h.precision, o1, x, o3, sys, t.get()));
  CheckEnds(FracInchToStr(h.precision, o1, x, o3, o2, t.get(), o2 ? frac.get() : nullptr));
  CheckEnds(FormatLenStr(h.code, flags, x, h.width, h.precision, o1, o2, o3, sys, t.get()));
  FormatAreaStr(h.code, flags, x, h.width, h.precision, o1, o2, t.get());
  CheckEnds(t.get());
  CheckEnds(FormatAngleStr(h.code, flags, x, h.width, h.precision, o1, o2, sys, t.get()));
  CheckEnds(FormatNumStr(flags, h.width, x, h.precision, o1, o2, t.get()));
  CheckEnds(PutSysThousandSeps(t.get()));
  CheckEnds(FormatFixed(h.precision, t.get(), x));
  (void)RoundL(x);
  (void)RoundShort(x);
  (void)RoundPix(x);
  (void)TruncL(x);
  (void)RoundToLenDecimals(x);
}

}  // namespace

MX_FUZZ_TARGET(number_texts) {
  mxfuzz::Input in(data, size);
  Header h = in.Take<Header>();
  std::string flags = in.Bytes(h.flagsLen % 16);
  std::string typed = in.Rest();

  InitNumberTexts();
  SetWorkingUnits(h.units);
  SetIntlSeparators(h.decimalChar, h.thousandSep);
  SetNorthAngle(std::isfinite(h.north) ? h.north : 0.0);

  FormatAll(h, flags.c_str(), h.value);

  // The typed text as a TextEdit field gives it (at most 255 bytes), and whole to the parsers.
  tb::Handle te = tb::NewHandle(static_cast<tb::Size>(typed.size()));
  if (te != nullptr) {
    if (!typed.empty()) std::memcpy(*te, typed.data(), typed.size());
    TETextFields fields{static_cast<int16_t>(typed.size() > 32767 ? 32767 : typed.size()), te};
    double v = 0;
    if (TEToValue(&fields, &v, h.options & 16, h.options & 32)) FormatAll(h, flags.c_str(), v);
    TEToValue(&fields, &v, !(h.options & 16), h.options & 32);
    tb::DisposeHandle(te);
  }
  double v = 0;
  std::string copy = typed;
  StrToNum(copy.c_str(), &v, h.options & 16, h.options & 32);
  StrToLength(copy.c_str(), &v);
  StrToDMS(copy.c_str(), &v, h.options & 64);
  StrToBearing(copy.c_str(), &v, h.north);
  StrToValue(copy.data(), &v, h.options & 16, h.options & 32);
  InitNumberTexts();
  return 0;
}

MX_FUZZ_SEEDS(number_texts) {
  struct Seed {
    const char* name;
    UnitPrefs units;
    double value;
    int16_t code;
    const char* flags;
  };
  const double nan = std::nan("");
  const Seed seeds[] = {
      {"metres", {1, 16, 2, 2, 0, 0, 0, 0, 2, 2}, 1234567.891, 1, ""},
      {"feet-frac", {6, 16, 2, 2, 1, 1, 0, 1, 2, 3}, 1.6891, 6, ""},
      {"feet-dec", {8, 16, 3, 2, 0, 1, 0, 4, 2, 2}, -12.5, 8, "+"},
      {"huge", {2, 16, 4, 4, 0, 0, 0, 2, 4, 3}, 1e300, 2, "0"},
      {"tiny", {9, 64, 4, 9, 0, 0, 0, 3, 9, 3}, -4.9e-324, 9, " #"},
      {"nan", {5, 16, 2, 2, 0, 0, 0, 1, 2, 3}, nan, 5, "-"},
      {"inf", {7, 2, 2, 2, 0, 0, 0, 4, 2, 3}, -HUGE_VAL, 3, ""},
  };
  for (const Seed& s : seeds) {
    Header h{};
    h.units = s.units;
    h.decimalChar = ',';
    h.thousandSep = '.';
    h.value = s.value;
    h.width = 200;
    h.precision = 3;
    h.code = s.code;
    h.options = 8 | 16;
    h.flagsLen = static_cast<uint8_t>(std::strlen(s.flags));
    // The typed text is what the program writes for the value in those units.
    InitNumberTexts();
    SetWorkingUnits(s.units);
    char typed[kNumTextSize];
    AngleToStr(s.units.angleKind != 0, true, std::isfinite(s.value) ? s.value : 1.5, nullptr, typed);
    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    bytes += s.flags;
    bytes += typed;
    out.Add(std::string("seed-") + s.name, bytes);
  }
  InitNumberTexts();
}
