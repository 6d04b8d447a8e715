// Older 2D symbol data built field by field, for the tests of their conversion and the seeds of its
// fuzz target.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "database/sym2d_layout.h"
#include "library/sym2d_data.h"

namespace oldsym2d {

constexpr double kPi = 3.141592653589793;

// A byte string built field by field, in the program's own byte order.
class Bytes {
 public:
  explicit Bytes(size_t size = 0) : b_(size, 0) {}
  template <typename T>
  Bytes& Set(size_t at, T v) {
    if (b_.size() < at + sizeof v) b_.resize(at + sizeof v, 0);
    std::memcpy(b_.data() + at, &v, sizeof v);
    return *this;
  }
  Bytes& F(size_t at, float v) { return Set(at, v); }
  Bytes& Append(const Bytes& o) {
    b_.insert(b_.end(), o.b_.begin(), o.b_.end());
    return *this;
  }
  size_t Size() const { return b_.size(); }
  const std::string& Str() const { return b_; }

 private:
  std::string b_;
};

// An array-form text of versions 7-8 (head 70) or 9-10 (head 72), "AB" on one line.
inline Bytes ArrayText(int16_t version, float x, float y, int32_t size1 = 2, int32_t size2 = 4) {
  const bool nine = version >= 9;
  const size_t head = nine ? 72 : 70;
  Bytes t(head + 8);
  t.Set<int32_t>(0, static_cast<int32_t>(head + 8));
  t.Set<uint8_t>(nine ? 4 : 5, 3);  // pen
  t.F(nine ? 12 : 14, x).F(nine ? 16 : 18, y);
  t.F(nine ? 28 : 30, 2.5f);  // character size
  t.Set<int16_t>(nine ? 50 : 52, 1);  // one line
  t.Set<int32_t>(nine ? 64 : 62, size1).Set<int32_t>(nine ? 68 : 66, size2);
  t.Set<char>(head, 'A').Set<char>(head + 1, 'B');
  t.Set<int16_t>(head + 2, 0).Set<int16_t>(head + 4, 2);
  return t;
}

// An array-form fill of a unit square.
inline Bytes ArrayFill(int16_t version, int16_t points = 4) {
  const bool nine = version >= 9;
  const size_t head = nine ? 116 : 70;
  const int32_t pointBytes = (points + 1) * 8, endBytes = 4;
  Bytes f(head + pointBytes + endBytes);
  f.Set<int32_t>(0, static_cast<int32_t>(f.Size()));
  f.Set<uint8_t>(nine ? 5 : 12, 4);  // pen
  f.Set<int16_t>(nine ? 48 : 16, points).Set<int16_t>(nine ? 50 : 18, 1);
  f.Set<int32_t>(nine ? 104 : 58, pointBytes).Set<int32_t>(nine ? 108 : 62, endBytes);
  const float xs[] = {0, 0, 1, 1, 0}, ys[] = {0, 0, 0, 1, 1};
  for (int i = 0; i <= 4; ++i) f.F(head + 8 * i, xs[i]).F(head + 8 * i + 4, ys[i]);
  f.Set<int16_t>(head + pointBytes, 0).Set<int16_t>(head + pointBytes + 2, 4);
  return f;
}

// Array-form data of the version: one line (1,2)-(3,4), one circle at (5,5) r 2, one arc about
// (0,0) from (2,0) to (0,2), one hotspot (7,8), and for versions 7 and above one text and one fill.
inline std::string ArrayData(int16_t version, float boxValue = 9.0f) {
  const bool nine = version >= 9;
  const int32_t line = version <= 3 ? 20 : version <= 6 ? 28 : version <= 8 ? 30 : 48;
  const int32_t circle = version <= 3 ? 16 : version <= 6 ? 24 : version <= 8 ? 32 : 80;
  const int32_t arc = version <= 3 ? 28 : version <= 6 ? 36 : version <= 8 ? 38 : 80;
  const bool withTexts = version >= 7;
  Bytes area;
  const int32_t lp = nine ? 24 : 2;
  Bytes l(static_cast<size_t>(line));
  l.Set<uint8_t>(0, 2).Set<uint8_t>(1, 1).F(lp, 1).F(lp + 4, 2).F(lp + 8, 3).F(lp + 12, 4);
  area.Append(l);
  const int32_t circlesAt = static_cast<int32_t>(area.Size());
  Bytes c(static_cast<size_t>(circle));
  if (nine) {
    c.Set<uint8_t>(0, 5).F(24, 5).F(28, 5).F(32, 2).F(40, 1).Set<uint8_t>(70, 1);
  } else {
    c.Set<uint8_t>(0, 5).F(2, 5).F(6, 5).F(10, 2);
  }
  area.Append(c);
  const int32_t arcsAt = static_cast<int32_t>(area.Size());
  Bytes a(static_cast<size_t>(arc));
  if (nine) {
    // Centre, radius, axis, ratio, the two angles and the two points as floats 24 .. 64.
    a.Set<uint8_t>(0, 6).F(32, 2).F(40, 1).F(48, static_cast<float>(kPi / 2)).F(52, 2).F(64, 2);
    a.Set<uint8_t>(69, 9);
  } else {
    a.Set<uint8_t>(0, 6).F(2, 0).F(6, 0).F(10, 2).F(14, 0).F(18, 0).F(22, 2);
  }
  area.Append(a);
  const int32_t hotsAt = static_cast<int32_t>(area.Size());
  area.Append(Bytes(8).F(0, 7).F(4, 8));
  const int32_t textsAt = static_cast<int32_t>(area.Size());
  if (withTexts) area.Append(ArrayText(version, 1.5f, 0.5f));
  const int32_t fillsAt = static_cast<int32_t>(area.Size());
  if (withTexts) area.Append(ArrayFill(version));
  Bytes h(nine ? 60 : 48);
  const int16_t n = withTexts ? 1 : 0;
  if (nine) {
    h.Set<int32_t>(0, 1).Set<int32_t>(4, 1).Set<int32_t>(8, 1).Set<int32_t>(12, 1).Set<int32_t>(16, n).Set<int32_t>(20, n);
    h.F(24, -boxValue).F(28, -boxValue).F(32, boxValue).F(36, boxValue);
    h.Set(40, circlesAt).Set(44, arcsAt).Set(48, hotsAt).Set(52, textsAt).Set(56, fillsAt);
  } else {
    h.Set<int16_t>(0, 1).Set<int16_t>(2, 1).Set<int16_t>(4, 1).Set<int16_t>(6, 1).Set<int16_t>(8, n).Set<int16_t>(10, n);
    h.F(12, -boxValue).F(16, -boxValue).F(20, boxValue).F(24, boxValue);
    h.Set(28, circlesAt).Set(32, arcsAt).Set(36, hotsAt).Set(40, textsAt).Set(44, fillsAt);
  }
  return h.Append(area).Str();
}

// A stream of data version 11 or 12: a hotspot, a line, a circle, a text "OK", a triangle fill, a
// spline and a record of an unknown kind.
inline std::string FloatStream(uint8_t version) {
  Bytes head(76);
  head.Set<int32_t>(0, 76).Set<uint8_t>(4, 1).Set<uint8_t>(5, version).F(8, -1).F(12, -2).F(16, 3).F(20, 4);
  Bytes hot(16);
  hot.Set<int32_t>(0, 16).Set<uint8_t>(4, 2).Set<uint8_t>(5, 1).Set<int16_t>(6, 3).F(8, 0.5f).F(12, 0.25f);
  Bytes line(28);
  line.Set<int32_t>(0, 28).Set<uint8_t>(4, 3).Set<uint8_t>(5, 2).Set<uint8_t>(6, 4);
  line.F(8, 1).F(12, 2).F(16, 3).F(20, 4).Set<int16_t>(24, 5);
  Bytes arc(56);
  arc.Set<int32_t>(0, 56).Set<uint8_t>(4, 4).Set<uint8_t>(5, 6).Set<uint8_t>(7, 1).F(8, 1).F(12, 1).F(16, 0.5f);
  arc.F(24, 1).Set<uint8_t>(53, 7).Set<int16_t>(54, 6);
  Bytes text(72);
  text.Set<int32_t>(0, 72).Set<uint8_t>(4, 5).Set<uint8_t>(5, 3).Set<int16_t>(6, 2).F(8, 2).F(12, 3).F(32, 0.5f);
  text.Set<uint8_t>(41, 5).Set<int16_t>(46, 1);
  text.Set<int32_t>(48, 2).Set<int32_t>(52, 64).Set<int32_t>(56, 4).Set<int32_t>(60, 66);
  text.Set<char>(64, 'O').Set<char>(65, 'K').Set<int16_t>(66, 0).Set<int16_t>(68, 2);
  // A fill of a triangle: 3 points + 1, one contour.
  Bytes fill(56 + 32 + 4);
  fill.Set<int32_t>(0, static_cast<int32_t>(fill.Size())).Set<uint8_t>(4, 6).Set<uint8_t>(5, 4).Set<uint8_t>(6, 2);
  fill.Set<int16_t>(10, 3).Set<int16_t>(12, 1).Set<int32_t>(28, 32).Set<int32_t>(32, 56).Set<int32_t>(36, 4);
  fill.Set<int32_t>(40, 88).Set<int16_t>(52, 8);
  const float pts[] = {0, 0, 0, 0, 2, 0, 0, 2};
  for (int i = 0; i < 8; ++i) fill.F(56 + 4 * i, pts[i]);
  fill.Set<int16_t>(88, 0).Set<int16_t>(90, 3);
  Bytes spline(40);
  spline.Set<int32_t>(0, 40).Set<uint8_t>(4, 7);
  Bytes unknown(16);
  unknown.Set<int32_t>(0, 16).Set<uint8_t>(4, 42);
  Bytes end(8);
  end.Set<int32_t>(0, 8);
  return head.Append(hot).Append(line).Append(arc).Append(text).Append(fill).Append(spline).Append(unknown).Append(end).Str();
}

// Current data of one hotspot and one line marked as version 13; withFill adds a fill of 2 points
// whose contour ends are 16-bit.
inline std::string Version13(bool withFill) {
  tb::Handle cur = NewHdl(0);
  NewSym2DData(cur, true);
  AddSym2DLine(cur, 0, 0, 1, 1, 1, 1);
  std::string bytes(*cur, static_cast<size_t>(GetHdlSize(cur)));
  DisposeHdl(cur);
  bytes.resize(bytes.size() - kSym2DEndSize);
  if (withFill) {
    Bytes f(64 + 48 + 8);  // 2 points + 1 in doubles, 1 contour as int16, padded
    f.Set<int32_t>(0, static_cast<int32_t>(f.Size())).Set<uint8_t>(4, 6).Set<uint8_t>(5, 3).Set<int16_t>(8, 2);
    f.Set<int32_t>(40, 2).Set<int32_t>(44, 1).Set<int32_t>(48, 48).Set<int32_t>(52, 64).Set<int32_t>(56, 4);
    f.Set<int32_t>(60, 112).Set<double>(64 + 16, 1.0).Set<double>(64 + 32, 2.0);
    f.Set<int16_t>(112, 0).Set<int16_t>(114, 2);
    bytes += f.Str();
  }
  bytes += Bytes(8).Set<int32_t>(0, 8).Str();
  bytes[5] = 13;
  return bytes;
}

}  // namespace oldsym2d
