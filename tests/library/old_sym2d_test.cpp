// The conversion of older 2D symbol data: the array form of files below version 11, the float
// streams of data versions 11 and 12 and the double streams of version 13, each into the current
// record stream; damaged data refused without a change.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "database/sym2d_layout.h"
#include "library/old_sym2d.h"
#include "library/sym2d_data.h"
#include "plandraw/symbol_data.h"

namespace old_sym2d_test {

namespace {

constexpr double kPi = 3.141592653589793;

// A little-endian-agnostic byte builder in the program's own order.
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

struct Held {
  tb::Handle h = nullptr;
  explicit Held(const std::string& bytes) {
    h = NewHdl(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  }
  ~Held() { DisposeHdl(h); }
  std::string Str() const { return std::string(*h, static_cast<size_t>(GetHdlSize(h))); }
  template <typename T>
  T Rec(uint8_t kind, int nth = 0) const {
    int32_t cursor = SymbolWalkStart(), at = 0;
    SymbolRecHead head{};
    while (NextSymbolRec(h, &cursor, &at, &head)) {
      if (head.kind == kind && nth-- == 0) {
        T v;
        std::memcpy(&v, *h + at, sizeof v);
        return v;
      }
    }
    ADD_FAILURE() << "no record of kind " << int{kind};
    return T{};
  }
  Sym2DHeader Header() const {
    Sym2DHeader head;
    std::memcpy(&head, *h, sizeof head);
    return head;
  }
};

// Every record of the converted data is sound and the header counts them.
void ExpectSound(const Held& d) {
  const Sym2DHeader head = d.Header();
  ASSERT_EQ(head.headerLength, kSym2DHeaderSize);
  EXPECT_EQ(head.version, kSym2DVersion);
  EXPECT_EQ(head.byteOrder, kSym2DByteOrder);
  const int32_t size = GetHdlSize(d.h);
  int32_t at = kSym2DHeaderSize, counted[8] = {};
  while (at <= size - 8 && (*d.h)[at + 4] != kSym2DEnd) {
    const int32_t length = CheckSym2DRecord(*d.h, size, at);
    ASSERT_GT(length, 0) << "unsound record at " << at;
    ++counted[static_cast<uint8_t>((*d.h)[at + 4]) - 2];
    at += length;
  }
  EXPECT_EQ(head.endOffset, at);
  EXPECT_EQ(size, at + kSym2DEndSize);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(head.counts[k], counted[k]) << "kind " << k + 2;
}

// ---- The array form ----

// An array-form text of versions 7-8 (head 70) or 9-10 (head 72), "AB" on one line.
Bytes ArrayText(int16_t version, float x, float y, int32_t size1 = 2, int32_t size2 = 4) {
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
Bytes ArrayFill(int16_t version, int16_t points = 4) {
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
std::string ArrayData(int16_t version, float boxValue = 9.0f) {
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

TEST(OldSym2DTest, ArrayFormOfEveryVersionConvertsEachKind) {
  for (int16_t version : {0, 3, 4, 6, 7, 8, 9, 10}) {
    SCOPED_TRACE(version);
    Held d(ArrayData(version));
    ASSERT_EQ(Convert2DData(d.h, version), 0);
    ExpectSound(d);
    const auto hot = d.Rec<Sym2DHotRec>(kSym2DHot);
    EXPECT_EQ(hot.x, 7.0);
    EXPECT_EQ(hot.y, 8.0);
    EXPECT_EQ(hot.pen, 1);
    const auto line = d.Rec<Sym2DLineRec>(kSym2DLine);
    EXPECT_EQ(line.begX, 1.0);
    EXPECT_EQ(line.endY, 4.0);
    EXPECT_EQ(line.pen, 2);
    EXPECT_EQ(line.lineType, 1);
    EXPECT_EQ(line.layer, 1);
    const auto circle = d.Rec<Sym2DArcRec>(kSym2DArc, 0);
    EXPECT_EQ(circle.centreX, 5.0);
    EXPECT_EQ(circle.radius, 2.0);
    EXPECT_EQ(circle.whole, 1);
    EXPECT_EQ(circle.layer, 1);
    const auto arc = d.Rec<Sym2DArcRec>(kSym2DArc, 1);
    EXPECT_EQ(arc.whole, 0);
    EXPECT_NEAR(arc.radius, 2.0, 1e-9);
    EXPECT_NEAR(arc.begAng, 0.0, 1e-6);
    EXPECT_NEAR(arc.endAng, kPi / 2, 1e-6);
    if (version >= 9) EXPECT_EQ(arc.byte189, 9);
    const Sym2DHeader head = d.Header();
    EXPECT_EQ(head.counts[kSym2DText - 2], version >= 7 ? 1 : 0);
    EXPECT_EQ(head.counts[kSym2DFill - 2], version >= 7 ? 1 : 0);
    if (version >= 7) {
      const auto text = d.Rec<Sym2DTextRec>(kSym2DText);
      EXPECT_EQ(text.x, 1.5);
      EXPECT_EQ(text.y, 0.5);
      EXPECT_EQ(text.pen, 3);
      EXPECT_EQ(text.size, 2.5f);
      EXPECT_EQ(text.lineCount, 1);
      EXPECT_EQ(text.charCount, 2);
      const auto fill = d.Rec<Sym2DFillRec>(kSym2DFill);
      EXPECT_EQ(fill.pen, 4);
      EXPECT_EQ(fill.coordCount, 4);
      EXPECT_EQ(fill.contourCount, 1);
    }
    // Below version 5, and for 5 and 6 with arcs or circles, the box is that of the records; else
    // the stored one is kept.
    if (version <= 6) {
      EXPECT_NEAR(head.box[2], 7.0, 1e-9);
      EXPECT_NEAR(head.box[3], 8.0, 1e-9);
    } else {
      EXPECT_EQ(head.box[2], 9.0);
    }
  }
}

TEST(OldSym2DTest, ArrayFormIsConvertedWhateverItsFifthByte) {
  std::string bytes = ArrayData(10);
  bytes[5] = 14;  // the high byte of the circle count's int32: still 256 + 1 circles would not fit
  Held damaged(bytes);
  EXPECT_EQ(Convert2DData(damaged.h, 10), kOldSym2DDamaged);
  bytes = ArrayData(8);
  bytes[5] = 0;  // the circle count's high byte
  bytes[4] = 1;  // one arc
  Held d(bytes);
  ASSERT_EQ(Convert2DData(d.h, 8), 0);
  ExpectSound(d);
}

TEST(OldSym2DTest, TextsAndFillsWhoseSizesDoNotFitAreDropped) {
  for (int16_t version : {7, 9}) {
    SCOPED_TRACE(version);
    std::string bytes = ArrayData(version);
    // The text's sizes add up to more than its record holds.
    const size_t head = version >= 9 ? 60 : 48;
    int32_t textsAt;
    std::memcpy(&textsAt, bytes.data() + (version >= 9 ? 52 : 40), 4);
    const int32_t sizeAt = static_cast<int32_t>(head) + textsAt + (version >= 9 ? 64 : 62);
    const int32_t big = 200;
    std::memcpy(bytes.data() + sizeAt, &big, 4);
    Held d(bytes);
    ASSERT_EQ(Convert2DData(d.h, version), 0);
    ExpectSound(d);
    EXPECT_EQ(d.Header().counts[kSym2DText - 2], 0);
    EXPECT_EQ(d.Header().counts[kSym2DFill - 2], 1);
  }
}

TEST(OldSym2DTest, DamagedArrayFormIsRefusedUnchanged) {
  struct Case {
    const char* what;
    int16_t version;
    size_t at;
    int32_t value;
    bool wide;
  };
  const Case cases[] = {
      {"negative line count", 8, 0, -1, false},
      {"lines beyond the data", 8, 0, 30000, false},
      {"circles offset beyond the data", 8, 28, 1 << 20, true},
      {"arcs offset negative", 9, 44, -40, true},
      {"huge hotspot count", 9, 12, 0x7fffffff, true},
      {"texts offset beyond the data", 9, 52, 1 << 24, true},
      {"fill offset inside the header area end", 7, 44, 100000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = ArrayData(c.version);
    if (c.wide) {
      std::memcpy(bytes.data() + c.at, &c.value, 4);
    } else {
      const auto v = static_cast<int16_t>(c.value);
      std::memcpy(bytes.data() + c.at, &v, 2);
    }
    Held d(bytes);
    EXPECT_EQ(Convert2DData(d.h, c.version), kOldSym2DDamaged);
    EXPECT_EQ(d.Str(), bytes);
  }
}

TEST(OldSym2DTest, ShortDataBecomeTheEmptySymbol) {
  const struct {
    int16_t fileVersion;
    std::string bytes;
  } cases[] = {{8, std::string(49, '\x01')}, {12, Bytes(70).Set<int32_t>(0, 70).Set<uint8_t>(5, 12).Str()},
               {13, Bytes(80).Set<int32_t>(0, 88).Set<uint8_t>(5, 13).Str()}};
  for (const auto& c : cases) {
    Held d(c.bytes);
    ASSERT_EQ(Convert2DData(d.h, c.fileVersion), 0);
    ASSERT_EQ(GetHdlSize(d.h), kSym2DHeaderSize);
    EXPECT_EQ(d.Header().version, kSym2DVersion);
    EXPECT_EQ(d.Header().endOffset, kSym2DHeaderSize);
  }
}

TEST(OldSym2DTest, OldBoxComesFromTheArrayHeader) {
  Held d(ArrayData(3, 4.5f));
  Box box{1, 1, 1, 1};
  GetOld2DDataBox(d.h, &box);
  EXPECT_EQ(box.xMin, -4.5);
  EXPECT_EQ(box.yMax, 4.5);
  Held shortData(std::string(49, '\x7f'));
  GetOld2DDataBox(shortData.h, &box);
  EXPECT_EQ(box.xMin, 0.0);
  EXPECT_EQ(box.yMax, 0.0);
}

// ---- Float streams, data versions 11 and 12 ----

std::string FloatStream(uint8_t version) {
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

TEST(OldSym2DTest, FloatStreamsConvertEachKind) {
  for (uint8_t version : {11, 12}) {
    SCOPED_TRACE(int{version});
    Held d(FloatStream(version));
    ASSERT_EQ(Convert2DData(d.h, 13), 0);
    ExpectSound(d);
    EXPECT_EQ(Sym2DKinds(d.h), (std::vector<uint8_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(d.Header().box[0], -1.0);
    EXPECT_EQ(d.Header().box[3], 4.0);
    // Version 11 had no layer: every record is on layer 1.
    const int16_t layer = version == 11 ? 1 : 0;
    const auto hot = d.Rec<Sym2DHotRec>(kSym2DHot);
    EXPECT_EQ(hot.x, 0.5);
    EXPECT_EQ(hot.layer, version == 11 ? 1 : 3);
    const auto line = d.Rec<Sym2DLineRec>(kSym2DLine);
    EXPECT_EQ(line.endY, 4.0);
    EXPECT_EQ(line.lineType, 4);
    EXPECT_EQ(line.layer, layer != 0 ? 1 : 5);
    const auto arc = d.Rec<Sym2DArcRec>(kSym2DArc);
    EXPECT_EQ(arc.radius, 0.5);
    EXPECT_EQ(arc.whole, 1);
    EXPECT_EQ(arc.byte189, 7);
    EXPECT_EQ(arc.layer, layer != 0 ? 1 : 6);
    const auto text = d.Rec<Sym2DTextRec>(kSym2DText);
    EXPECT_EQ(text.x, 2.0);
    EXPECT_EQ(text.angle, 0.5);
    EXPECT_EQ(text.anchor, 5);
    EXPECT_EQ(text.charCount, 2);
    EXPECT_EQ(std::string(*d.h + d.Header().headerLength + 24 + 48 + 112 + 80, 2), "OK");
    const auto fill = d.Rec<Sym2DFillRec>(kSym2DFill);
    EXPECT_EQ(fill.coordCount, 3);
    EXPECT_EQ(fill.contourCount, 1);
    EXPECT_EQ(fill.pen, 4);
    EXPECT_EQ(fill.layer, layer != 0 ? 1 : 8);
  }
}

TEST(OldSym2DTest, DamagedFloatStreamIsRefusedUnchanged) {
  const std::string good = FloatStream(12);
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
  };
  const Case cases[] = {
      {"header longer than the data", 0, 100000},
      {"record longer than the data", 76, 1 << 20},
      {"line shorter than its fields", 76 + 16, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    std::memcpy(bytes.data() + c.at, &c.value, 4);
    Held d(bytes);
    EXPECT_EQ(Convert2DData(d.h, 12), kOldSym2DDamaged);
    EXPECT_EQ(d.Str(), bytes);
  }
  // A fill whose point size does not fit its count, and a text block outside its record: dropped.
  std::string bytes = good;
  const size_t fillAt = 76 + 16 + 28 + 56 + 72;
  const int32_t wrong = 40, outside = 500;
  std::memcpy(bytes.data() + fillAt + 28, &wrong, 4);
  std::memcpy(bytes.data() + 76 + 16 + 28 + 56 + 52, &outside, 4);
  Held d(bytes);
  ASSERT_EQ(Convert2DData(d.h, 12), 0);
  ExpectSound(d);
  EXPECT_EQ(Sym2DKinds(d.h), (std::vector<uint8_t>{2, 3, 4}));
}

// ---- Data version 13 ----

std::string Version13(bool withFill) {
  Held cur(std::string{});
  EXPECT_EQ(NewSym2DData(cur.h, true), 0);
  EXPECT_EQ(AddSym2DLine(cur.h, 0, 0, 1, 1, 1, 1), 0);
  std::string bytes = cur.Str();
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

TEST(OldSym2DTest, Version13WithoutFillsChangesOnlyTheVersionByte) {
  std::string bytes = Version13(false);
  Held d(bytes);
  ASSERT_EQ(Convert2DData(d.h, 13), 0);
  bytes[5] = static_cast<char>(kSym2DVersion);
  EXPECT_EQ(d.Str(), bytes);
}

TEST(OldSym2DTest, Version13FillsGetWideContourEnds) {
  Held d(Version13(true));
  ASSERT_EQ(Convert2DData(d.h, 13), 0);
  ExpectSound(d);
  EXPECT_EQ(Sym2DKinds(d.h), (std::vector<uint8_t>{2, 3, 6}));
  const auto fill = d.Rec<Sym2DFillRec>(kSym2DFill);
  EXPECT_EQ(fill.pen, 3);
  EXPECT_EQ(fill.coordCount, 2);
  EXPECT_EQ(fill.endsBytes, 8);
  // A fill whose end array does not fit its count is dropped.
  std::string bytes = Version13(true);
  const int32_t wrong = 6;
  std::memcpy(bytes.data() + 88 + 24 + 48 + 56, &wrong, 4);
  Held dropped(bytes);
  ASSERT_EQ(Convert2DData(dropped.h, 13), 0);
  EXPECT_EQ(Sym2DKinds(dropped.h), (std::vector<uint8_t>{2, 3}));
}

TEST(OldSym2DTest, CurrentDataAreLeftAlone) {
  std::string bytes = Version13(false);
  bytes[5] = 14;
  bytes += "junk";  // not even looked at
  Held d(bytes);
  ASSERT_EQ(Convert2DData(d.h, 14), 0);
  EXPECT_EQ(d.Str(), bytes);
  EXPECT_EQ(Convert2DData(nullptr, 14), -1003);
}

}  // namespace

}  // namespace old_sym2d_test
