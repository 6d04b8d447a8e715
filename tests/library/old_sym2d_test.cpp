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
#include "support/old_sym2d_builder.h"

namespace old_sym2d_test {

namespace {

using oldsym2d::ArrayData;
using oldsym2d::Bytes;
using oldsym2d::FloatStream;
using oldsym2d::kPi;
using oldsym2d::Version13;

// Owns a handle filled with a copy of the given bytes and disposes of it at scope end. A
// conversion resizes the block behind the same handle, so each accessor goes through *h again
// instead of keeping a pointer. Pass it by reference: a copy would dispose of the handle a second
// time.
struct Held {
  tb::Handle h = nullptr;
  explicit Held(const std::string& bytes) {
    h = NewHdl(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  }
  ~Held() { DisposeHdl(h); }
  std::string Str() const { return std::string(*h, static_cast<size_t>(GetHdlSize(h))); }
  // Returns the nth record of a kind, counted from 0 among records of that kind alone, because nth
  // is decremented only where the kind matches. With nth 1 the first match compares 1 and leaves
  // 0, and the second match is returned. Where none is found the test is marked failed but goes on
  // with a zeroed record.
  template <typename T>
  T Rec(uint8_t kind, int nth = 0) const {
    int32_t cursor = SymbolWalkStart(), at = 0;
    SymbolRecHead head{};
    while (NextSymbolRec(h, &cursor, &at, &head)) {
      if (head.kind == kind && nth-- == 0) {
        T v;
        // T has to be the fixed head that belongs to the kind; whatever follows it in the record,
        // such as characters or coordinates, is not copied.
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
  // An ASSERT here leaves only this helper, so the caller's own checks still run after a failure.
  const Sym2DHeader head = d.Header();
  ASSERT_EQ(head.headerLength, kSym2DHeaderSize);
  EXPECT_EQ(head.version, kSym2DVersion);
  EXPECT_EQ(head.byteOrder, kSym2DByteOrder);
  const int32_t size = GetHdlSize(d.h);
  // Kinds 2 to 9 are counted in slots 0 to 7, the same order as the header's counts.
  int32_t at = kSym2DHeaderSize, counted[8] = {};
  // The kind is the byte at offset 4 of a record. At least 8 bytes must remain before it is read,
  // which keeps the walk inside the data even where the end record is absent.
  while (at <= size - 8 && (*d.h)[at + 4] != kSym2DEnd) {
    const int32_t length = CheckSym2DRecord(*d.h, size, at);
    // A length of 0 would keep the walk on the same record for ever, so it has to stop here.
    ASSERT_GT(length, 0) << "unsound record at " << at;
    ++counted[static_cast<uint8_t>((*d.h)[at + 4]) - 2];
    at += length;
  }
  // The end offset names where the end record starts, not where the data stop; the end record must
  // then be the last thing in the block.
  EXPECT_EQ(head.endOffset, at);
  EXPECT_EQ(size, at + kSym2DEndSize);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(head.counts[k], counted[k]) << "kind " << k + 2;
}

// ---- The array form ----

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
    // Circles and arcs share one record kind and differ by the whole flag. The circles come first,
    // so index 0 is the circle and index 1 below is the arc.
    const auto circle = d.Rec<Sym2DArcRec>(kSym2DArc, 0);
    EXPECT_EQ(circle.centreX, 5.0);
    EXPECT_EQ(circle.radius, 2.0);
    EXPECT_EQ(circle.whole, 1);
    EXPECT_EQ(circle.layer, 1);
    if (version <= 8) {
      // Centre x 5 plus radius 2 gives 7.
      EXPECT_EQ(circle.begX, 7.0) << "the circle's points lie on it";
      EXPECT_EQ(circle.endY, 5.0);
    }
    const auto arc = d.Rec<Sym2DArcRec>(kSym2DArc, 1);
    EXPECT_EQ(arc.whole, 0);
    EXPECT_NEAR(arc.radius, 2.0, 1e-9);
    // Angles are in radians: the arc is a quarter circle from 0 to pi / 2. They are compared with
    // a tolerance, unlike the values that are carried over as they are.
    EXPECT_NEAR(arc.begAng, 0.0, 1e-6);
    EXPECT_NEAR(arc.endAng, kPi / 2, 1e-6);
    if (version >= 9) { EXPECT_EQ(arc.byte189, 9); }
    const Sym2DHeader head = d.Header();
    // Arrays below version 7 hold neither texts nor fills, so these counts must be 0 there, not
    // merely unchecked.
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
      // The hotspot at (7, 8) sets both upper limits; the circle's right edge, 5 + 2, also reaches
      // 7.
      EXPECT_NEAR(head.box[2], 7.0, 1e-9);
      EXPECT_NEAR(head.box[3], 8.0, 1e-9);
    } else {
      EXPECT_EQ(head.box[2], 9.0);
    }
  }
}

// Byte 5 is where a stream keeps its data version, but in an array it is part of a count. The file
// version passed in must therefore decide the form: with 14 in that byte the array is still read
// as an array and refused, not taken for current data and left alone.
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
    // The text's place is read from the header because it moves with the version. Offsets count
    // from the end of the header, which has 60 bytes from version 9 on and 48 before.
    int32_t textsAt;
    std::memcpy(&textsAt, bytes.data() + (version >= 9 ? 52 : 40), 4);
    const int32_t sizeAt = static_cast<int32_t>(head) + textsAt + (version >= 9 ? 64 : 62);
    const int32_t big = 200;
    std::memcpy(bytes.data() + sizeAt, &big, 4);
    Held d(bytes);
    ASSERT_EQ(Convert2DData(d.h, version), 0);
    ExpectSound(d);
    // An unusable text costs only itself: the call still returns 0 and the fill behind it is kept.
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
    // Tells whether the damaged field has 4 bytes or 2. Offsets have 4 in both layouts, while
    // counts have 2 below version 9 and 4 from then on.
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
  // Each case damages one field of a fresh array, so a refusal can come from that field alone. The
  // hotspot count 0x7fffffff, multiplied by a record size, would overflow 32 bits.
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
    // The expected bytes already carry the damage, so equality proves that nothing was written or
    // resized before the refusal.
    EXPECT_EQ(d.Str(), bytes);
  }
}

// Data too short for their form are not an error: they become a bare header. The 49 bytes of the
// array case exceed its 48-byte header by one and still count as short.
TEST(OldSym2DTest, ShortDataBecomeTheEmptySymbol) {
  const struct {
    int16_t fileVersion;
    std::string bytes;
  } cases[] = {{8, std::string(49, '\x01')}, {12, Bytes(70).Set<int32_t>(0, 70).Set<uint8_t>(5, 12).Str()},
               {13, Bytes(80).Set<int32_t>(0, 88).Set<uint8_t>(5, 13).Str()}};
  for (const auto& c : cases) {
    Held d(c.bytes);
    ASSERT_EQ(Convert2DData(d.h, c.fileVersion), 0);
    // No end record follows here, so ExpectSound, which wants one, cannot be used.
    ASSERT_EQ(GetHdlSize(d.h), kSym2DHeaderSize);
    EXPECT_EQ(d.Header().version, kSym2DVersion);
    EXPECT_EQ(d.Header().endOffset, kSym2DHeaderSize);
  }
}

TEST(OldSym2DTest, OldBoxComesFromTheArrayHeader) {
  Held d(ArrayData(3, 4.5f));
  // Starts with ones so that a box left untouched would not pass for the zeros expected of short
  // data.
  Box box{1, 1, 1, 1};
  GetOld2DDataBox(d.h, &box);
  EXPECT_EQ(box.xMin, -4.5);
  EXPECT_EQ(box.yMax, 4.5);
  // The filler bytes are not zero, so a box read from them would not come out as 0.
  Held shortData(std::string(49, '\x7f'));
  GetOld2DDataBox(shortData.h, &box);
  EXPECT_EQ(box.xMin, 0.0);
  EXPECT_EQ(box.yMax, 0.0);
}

// ---- Float streams, data versions 11 and 12 ----

TEST(OldSym2DTest, FloatStreamsConvertEachKind) {
  for (uint8_t version : {11, 12}) {
    SCOPED_TRACE(int{version});
    Held d(FloatStream(version));
    // File version 13 is passed for both streams; the data's own version byte picks the
    // conversion.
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
    // The characters follow the text's 80-byte head, after the hotspot (24), the line (48) and the
    // arc (112).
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
  // These cases break the chain of lengths that leads from record to record, so no later record
  // could be found and the whole stream is refused.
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
  // The fill follows the 76-byte header, the hotspot (16), the line (28), the arc (56) and the
  // text (72), so it starts at 248.
  const size_t fillAt = 76 + 16 + 28 + 56 + 72;
  const int32_t wrong = 40, outside = 500;
  // Here the record lengths stay intact and only sizes inside two records are wrong: 40 bytes do
  // not match the fill's 3 points, and offset 500 lies beyond the text's 72 bytes. The walk still
  // works, so just these two are left out.
  std::memcpy(bytes.data() + fillAt + 28, &wrong, 4);
  std::memcpy(bytes.data() + 76 + 16 + 28 + 56 + 52, &outside, 4);
  Held d(bytes);
  ASSERT_EQ(Convert2DData(d.h, 12), 0);
  ExpectSound(d);
  EXPECT_EQ(Sym2DKinds(d.h), (std::vector<uint8_t>{2, 3, 4}));
}

// ---- Data version 13 ----

TEST(OldSym2DTest, Version13WithoutFillsChangesOnlyTheVersionByte) {
  // Without fills the records already have the current layout, so the expected result is the input
  // with one byte replaced.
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
  // Two 4-byte ends: the leading 0 and the end of the one contour.
  EXPECT_EQ(fill.endsBytes, 8);
  // A fill whose end array does not fit its count is dropped.
  std::string bytes = Version13(true);
  const int32_t wrong = 6;
  // The fill starts at 88 + 24 + 48 = 160, and the size of its end array is 56 bytes into it.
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
  // A nil handle is an error even for a version that needs no conversion, so it has to be tested
  // before the version.
  EXPECT_EQ(Convert2DData(nullptr, 14), -1003);
}

}  // namespace

}  // namespace old_sym2d_test
