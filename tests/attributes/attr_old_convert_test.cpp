/*
 * Lays out attribute blocks of the old formats byte by byte and checks the current records that
 * the conversion makes of them. The conversion is reached directly on a handle, through clipboard
 * entries, and through plan sections read from memory, where the result is looked up in the
 * attribute store. Store, scrap and plan reading are shared state, so the fixtures reset them
 * around each test. Refused input is checked as well: the direct call must leave the old block as
 * it was, and the reading calls must not leave a damaged block in the store.
 */
#include "attributes/attr_old_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <string>

#include "attributes/attr_blocks_io.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/code_pages.h"
#include "base/memory_blocks.h"
#include "database/plan_stream.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/scrap.h"
#include "support/attr_store_reset.h"

namespace attr_old_convert_test {

namespace {

// Copies the bytes out because many fields here are not aligned for their type, such as the floats
// at 54 and 60 in an old composite.
template <typename T>
T At(const char* p, size_t off) {
  T v{};
  std::memcpy(&v, p + off, sizeof v);
  return v;
}
// Writes in place and never grows the string, so the offset plus the size of the value must lie
// inside it. The explicit type at the calls decides how many bytes are written.
template <typename T>
void Put(std::string* s, size_t off, T v) {
  std::memcpy(s->data() + off, &v, sizeof v);
}

// An old record: length, length-prefixed name (or zero-terminated), index, flags, then zeros.
std::string Old(int32_t length, const char* name, int16_t index, uint16_t flags = 0, bool cName = false) {
  // The zero fill does part of the work: it ends a name written without a length byte, and it
  // leaves the counts and fields that a test doesn't set at 0. The given length is also stored as
  // the record's own, which the damage tests overwrite later.
  std::string r(static_cast<size_t>(length), '\0');
  Put<int32_t>(&r, 0, length);
  const size_t n = std::strlen(name);
  if (cName) {
    std::memcpy(r.data() + 4, name, n);
  } else {
    r[4] = static_cast<char>(n);
    std::memcpy(r.data() + 5, name, n);
  }
  Put<int16_t>(&r, 36, index);
  Put<uint16_t>(&r, 38, flags);
  return r;
}

// The first character goes into the highest byte, so "CITY" gives 0x43495459. The casts to
// unsigned char keep a character above 0x7F from spreading its sign over the other bytes.
uint32_t TagOf(const char* t) {
  return static_cast<uint32_t>(static_cast<unsigned char>(t[0])) << 24 | static_cast<uint32_t>(static_cast<unsigned char>(t[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(t[2])) << 8 | static_cast<uint32_t>(static_cast<unsigned char>(t[3]));
}

std::string BytesOf(tb::Handle h) { return std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))); }

// The caller has to dispose of the new handle or pass it on. The test for an empty string avoids
// copying from a block of no size.
tb::Handle HandleOf(const std::string& s) {
  tb::Handle h = NewHdl(static_cast<int32_t>(s.size()));
  if (!s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}

class AttrOldConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAttrStore();
    DisposeAttrBlocks(kAttrKindCount);
    tb::ZeroScrap();
  }
  // This runs even when an ASSERT has left a test halfway, so plan reading is ended here as well
  // and block_ is released whether the last conversion worked or not.
  void TearDown() override {
    if (block_ != nullptr) DisposeHdl(block_);
    EndPlanMemRead();
    tb::ZeroScrap();
    ResetAttrStore();
  }
  // Converts old bytes; on success the new bytes in out_.
  int16_t Convert(AttrKind kind, const char* tag, const std::string& old) {
    // Releases the block of the call before, so one test can convert many blocks in turn. The
    // handle and the size are passed by address since the conversion changes both, and after
    // success they must agree. After a failure out_ still holds the last good result, so check the
    // returned code before using Rec.
    if (block_ != nullptr) DisposeHdl(block_);
    block_ = HandleOf(old);
    int32_t size = static_cast<int32_t>(old.size());
    const int16_t err = ConvOldAttrBlock(kind, TagOf(tag), &block_, &size);
    if (err == 0) {
      EXPECT_EQ(size, tb::GetHandleSize(block_));
      out_ = BytesOf(block_);
    } else {
      EXPECT_EQ(BytesOf(block_), old);  // the old block stays the caller's, unchanged
    }
    return err;
  }
  // Points into out_, so the pointer is good only until the next successful Convert replaces the
  // string.
  const char* Rec(size_t off = 0) const { return out_.data() + off; }

  tb::Handle block_ = nullptr;
  std::string out_;
};

void ExpectHead(const char* rec, int32_t length, const char* name, int16_t index, uint16_t flags, int16_t version) {
  EXPECT_EQ(At<int32_t>(rec, 0), length);
  EXPECT_STREQ(rec + 4, name);
  EXPECT_EQ(At<int16_t>(rec, offsetof(AttrRecHeader, index)), index);
  EXPECT_EQ(At<uint16_t>(rec, offsetof(AttrRecHeader, flags)), flags);
  // The old records have no modification time, so a value other than 0 shows that the conversion
  // has stamped the new one. The exact time can't be known here.
  EXPECT_NE(At<uint32_t>(rec, offsetof(AttrRecHeader, modTime)), 0u);
  EXPECT_EQ(At<int16_t>(rec, offsetof(AttrRecHeader, version)), version);
  EXPECT_TRUE(CheckAttrChecksum(rec));
}

TEST_F(AttrOldConvert, FixedLengthTagsCarryTheirFields) {
  // Layers keep flag bits 1 and 2; bytes after the last whole record are ignored.
  ASSERT_EQ(Convert(kAttrLayer, "LAYE", Old(40, "Walls", 3, 0x00FF) + Old(40, "Roof", 4, 2) + "xyz"), 0);
  ASSERT_EQ(out_.size(), 96u);
  ExpectHead(Rec(), 48, "Walls", 3, 3, 2);
  ExpectHead(Rec(48), 48, "Roof", 4, 2, 2);

  std::string pen = Old(56, "Pen", 7, 5);
  Put<float>(&pen, 40, 0.35f);
  Put<uint16_t>(&pen, 44, 0xFFFF);
  Put<uint16_t>(&pen, 48, 0x1234);
  Put<int16_t>(&pen, 50, 9);
  Put<int16_t>(&pen, 52, 11);
  Put<int16_t>(&pen, 54, 13);
  ASSERT_EQ(Convert(kAttrPen, "PEN_", pen), 0);
  ASSERT_EQ(out_.size(), 64u);
  // The old flags were 5, yet the new pen has 0: unlike those of layers, the flags of a pen are
  // not carried over.
  ExpectHead(Rec(), 64, "Pen", 7, 0, 2);
  EXPECT_FLOAT_EQ(At<float>(Rec(), offsetof(PenRec, width)), 0.35f);
  EXPECT_EQ(At<uint16_t>(Rec(), offsetof(PenRec, rgb)), 0xFFFF);
  EXPECT_EQ(At<uint16_t>(Rec(), offsetof(PenRec, rgb) + 4), 0x1234);
  EXPECT_EQ(At<int16_t>(Rec(), offsetof(PenRec, carousel)), 9);
  EXPECT_EQ(At<int16_t>(Rec(), offsetof(PenRec, penResID)), 13);

  std::string city = Old(46, "Graz", 1);
  Put<int16_t>(&city, 40, 47);
  Put<int16_t>(&city, 42, 15);
  Put<int16_t>(&city, 44, -1);
  ASSERT_EQ(Convert(kAttrCity, "CITY", city), 0);
  ExpectHead(Rec(), 56, "Graz", 1, 0, 2);
  EXPECT_EQ(At<int16_t>(Rec(), offsetof(CityRec, latitude)), 47);
  EXPECT_EQ(At<int16_t>(Rec(), offsetof(CityRec, zone)), -1);
}

TEST_F(AttrOldConvert, DimensionStandardFillsAllEightEntries) {
  std::string std = Old(56, "Metric", 2);
  Put<int16_t>(&std, 40, 6);
  Put<int16_t>(&std, 42, 4);
  Put<int16_t>(&std, 44, 3);
  Put<int16_t>(&std, 46, 1);
  std[48] = 1;
  std[49] = 1;
  std[50] = 1;
  ASSERT_EQ(Convert(kAttrDimStandard, "STND", std), 0);
  ASSERT_EQ(out_.size(), 160u);
  ExpectHead(Rec(), 160, "Metric", 2, 0, 3);
  // The old record describes one format only. The conversion copies it to all eight entries, so
  // each is checked for the same values.
  for (int e = 0; e < kDimStdEntries; ++e) {
    const size_t at = offsetof(DimStdRec, entries) + static_cast<size_t>(e) * sizeof(DimStdEntry);
    EXPECT_EQ(At<int16_t>(Rec(), at + offsetof(DimStdEntry, norm)), 6);
    EXPECT_EQ(At<int16_t>(Rec(), at + offsetof(DimStdEntry, lenDecimals)), 3);
    EXPECT_EQ(Rec()[at + offsetof(DimStdEntry, show0Whole)], 1);
    EXPECT_EQ(Rec()[at + offsetof(DimStdEntry, showSmall5)], 0);
  }
  EXPECT_EQ(At<int16_t>(Rec(), offsetof(DimStdRec, angleDecimals)), 1);
  EXPECT_EQ(At<int16_t>(Rec(), offsetof(DimStdRec, angleAccuracy)), 2);
}

TEST_F(AttrOldConvert, MaterialsAndTextureNames) {
  std::string mat = Old(76, "Brick", 1);
  Put<int16_t>(&mat, 40, 2);
  Put<int16_t>(&mat, 74, 33);
  ASSERT_EQ(Convert(kAttrMaterial, "MAT#", mat), 0);
  // The 76 old bytes become a full record of 152. The fill number moves from the last two bytes,
  // at 74, to the ifill field.
  ExpectHead(Rec(), 152, "Brick", 1, 0, 2);
  EXPECT_EQ(At<int16_t>(Rec(), offsetof(MaterialRec, mtype)), 2);
  EXPECT_EQ(At<int16_t>(Rec(), offsetof(MaterialRec, ifill)), 33);

  // This tag stores its name with a terminator and no length byte, unlike the one before, so it
  // needs the other form of Old.
  std::string tex = Old(144, "Wood", 2, 0, true);
  std::memcpy(tex.data() + 76, "oak.jpg", 7);
  Put<double>(&tex, 112, 1.5);
  Put<int32_t>(&tex, 140, 77);
  ASSERT_EQ(Convert(kAttrMaterial, "MAT1", tex), 0);
  ExpectHead(Rec(), 152, "Wood", 2, 0, 2);
  EXPECT_STREQ(Rec(offsetof(MaterialRec, texName)), "oak.jpg");
  EXPECT_DOUBLE_EQ(At<double>(Rec(), offsetof(MaterialRec, xSize)), 1.5);
  EXPECT_EQ(At<int32_t>(Rec(), offsetof(MaterialRec, reserved2)), 77);

  std::string unterminated = tex;
  // Fills all 32 bytes of the texture name, leaving no terminator inside the field. Such a record
  // must be refused, as reading the name would run on into the fields behind it.
  std::memset(unterminated.data() + 76, 'a', 32);
  EXPECT_EQ(Convert(kAttrMaterial, "MAT1", unterminated), kAttrBadLength);
}

// A 'CW55' record: variations of (variation, thicknesses).
std::string Cw55(const char* name, const std::vector<std::vector<float>>& vars) {
  // A variation takes 4 bytes of head and eight slots of 12, so 100 in all, whatever number of
  // skins it uses. Callers must give at most eight thicknesses, or the writes run into the next
  // variation or past the string. The variations are numbered from 10, so a number can't be
  // mistaken for a position.
  std::string r = Old(static_cast<int32_t>(48 + 100 * vars.size()), name, 1);
  Put<float>(&r, 40, 0.5f);
  Put<int16_t>(&r, 44, static_cast<int16_t>(vars.size()));
  for (size_t v = 0; v < vars.size(); ++v) {
    const size_t at = 48 + 100 * v;
    Put<int16_t>(&r, at, static_cast<int16_t>(v + 10));
    Put<int16_t>(&r, at + 2, static_cast<int16_t>(vars[v].size()));
    for (size_t i = 0; i < vars[v].size(); ++i) {
      Put<int16_t>(&r, at + 4 + 12 * i, static_cast<int16_t>(i + 1));
      Put<int16_t>(&r, at + 4 + 12 * i + 6, 0x0100);
      Put<float>(&r, at + 4 + 12 * i + 8, vars[v][i]);
    }
  }
  return r;
}

uint16_t SkinFlags(const char* rec, int v, int i) {
  return At<uint16_t>(rec, sizeof(CompositeRec) + static_cast<size_t>(v) * sizeof(CompVariation) +
                               offsetof(CompVariation, skins) + static_cast<size_t>(i) * sizeof(SkinSlot) +
                               offsetof(SkinSlot, flagBits));
}

TEST_F(AttrOldConvert, CompositesGetTheirCoreSkin) {
  ASSERT_EQ(Convert(kAttrComposite, "CW55", Cw55("Wall", {{0.1f, 0.3f, 0.3f, 0.1f}, {0.2f, 0.5f, 0.1f}})), 0);
  ExpectHead(Rec(), 56 + 2 * 136, "Wall", 1, 0, 2);
  EXPECT_EQ(At<int16_t>(Rec(), offsetof(CompositeRec, nVariation)), 2);
  // Bit 0x0002 goes to the thickest skin of each variation and is added to the flags already
  // there. With 0.1, 0.3, 0.3, 0.1 two skins tie and the later one gets it, at position 2. The
  // second variation has its thickest skin at position 1, and its unused fourth slot stays 0.
  const uint16_t expected[2][4] = {{0x0100, 0x0100, 0x0102, 0x0100}, {0x0100, 0x0102, 0x0100, 0}};
  for (int v = 0; v < 2; ++v)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SkinFlags(Rec(), v, i), expected[v][i]) << v << "," << i;
  EXPECT_EQ(At<int16_t>(Rec(), sizeof(CompositeRec) + sizeof(CompVariation)), 11);

  // The oldest composite has no variations, just 6 bytes per skin: a fill number and an unaligned
  // float. It becomes a record with a single variation, 56 + 136 = 192 bytes. The first skin is
  // the thickest at 0.3, so it gets the core bit, and all skins of this layout start without
  // flags.
  std::string cwal = Old(46 + 6 * 3, "Old", 4);
  Put<float>(&cwal, 40, 0.4f);
  Put<int16_t>(&cwal, 44, 3);
  for (int i = 0; i < 3; ++i) {
    Put<int16_t>(&cwal, 46 + 6 * static_cast<size_t>(i), static_cast<int16_t>(20 + i));
    Put<float>(&cwal, 48 + 6 * static_cast<size_t>(i), i == 0 ? 0.3f : 0.05f);
  }
  ASSERT_EQ(Convert(kAttrComposite, "CWAL", cwal), 0);
  ExpectHead(Rec(), 192, "Old", 4, 0, 2);
  const char* skin0 = Rec(sizeof(CompositeRec) + offsetof(CompVariation, skins));
  EXPECT_EQ(At<int16_t>(Rec(), sizeof(CompositeRec) + offsetof(CompVariation, nSkins)), 3);
  EXPECT_EQ(At<int16_t>(skin0, offsetof(SkinSlot, fillID)), 20);
  EXPECT_EQ(At<int16_t>(skin0, offsetof(SkinSlot, fillPen)), 2);
  EXPECT_EQ(At<uint16_t>(skin0, offsetof(SkinSlot, flagBits)), 2);
}

TEST_F(AttrOldConvert, FillsKeepHatchLinesOrBecomePlainPatterns) {
  // The old sizes are 66 for the head, 26 for a hatch line and 8 for each part, and the new ones
  // 80, 32 and 8. This record therefore grows from 108 to 128 bytes, which is where the second
  // record must begin.
  std::string fill = Old(66 + 26 + 16, "Hatch", 1, 0x000F);
  Put<double>(&fill, 48, 2.5);
  Put<int16_t>(&fill, 64, 1);
  Put<double>(&fill, 66, 0.75);
  Put<int16_t>(&fill, 66 + 24, 2);
  Put<double>(&fill, 66 + 26, 1.25);
  Put<double>(&fill, 66 + 34, -0.5);
  // A fill whose hatch data doesn't fit its length isn't refused. It loses its hatch lines and
  // comes out as a bare 80-byte record with a pattern, so one bad hatch doesn't cost the user the
  // whole block.
  std::string broken = Old(66 + 26, "Broken", 2);
  Put<int16_t>(&broken, 64, 1);
  Put<int16_t>(&broken, 66 + 24, 4);  // four parts that are not there
  ASSERT_EQ(Convert(kAttrFill, "FILL", fill + broken), 0);
  ASSERT_EQ(out_.size(), 80u + 32u + 16u + 80u);
  ExpectHead(Rec(), 128, "Hatch", 1, 7, 2);
  EXPECT_DOUBLE_EQ(At<double>(Rec(), offsetof(FillRec, hSpac)), 2.5);
  EXPECT_EQ(At<int16_t>(Rec(), offsetof(FillRec, hLineNumb)), 1);
  EXPECT_DOUBLE_EQ(At<double>(Rec(), 80), 0.75);
  EXPECT_EQ(At<int16_t>(Rec(), 80 + offsetof(HatchLine, lPartNumb)), 2);
  EXPECT_DOUBLE_EQ(At<double>(Rec(), 112), 1.25);
  EXPECT_DOUBLE_EQ(At<double>(Rec(), 120), -0.5);
  const char* plain = Rec(128);
  ExpectHead(plain, 80, "Broken", 2, 0, 2);
  EXPECT_EQ(At<int16_t>(plain, offsetof(FillRec, hLineNumb)), 0);
  // The length of 8 is given because the pattern contains zero bytes, at which a plain C string
  // would stop.
  EXPECT_EQ(std::string(plain + 48, 8), std::string("\x70\x80\x08\x10\x20\x00\x20\x00", 8));
}

TEST_F(AttrOldConvert, LineTypesOfTheFirstLayoutMoveUpEightBytes) {
  // One item: a dash (type 3) of two parameters.
  std::string lin = Old(184 + 8 + 16, "Dashed", 6, 1, true);
  // The old head is 184 bytes and the new one 192, so fields and items move up by 8 and the
  // offsets stored in the record must grow by 8 too: 184 becomes 192.
  Put<uint32_t>(&lin, 68 + 4 * 3, 184);
  Put<int16_t>(&lin, 182, 1);
  Put<int16_t>(&lin, 184 + 4, 3);
  Put<int16_t>(&lin, 184 + 6, 2);
  Put<double>(&lin, 184 + 16, 4.0);
  // This value is not carried over: defineScale is expected to be 0 afterwards, while the two
  // doubles behind it arrive as linePeriod and lineHeight.
  Put<double>(&lin, 40, 99.0);
  Put<double>(&lin, 48, 5.0);
  Put<double>(&lin, 56, 0.5);
  Put<int16_t>(&lin, 64, 2);
  Put<int16_t>(&lin, 66, 1);
  ASSERT_EQ(Convert(kAttrLineType, "LIN1", lin), 0);
  ASSERT_EQ(out_.size(), 192u + 24u);
  ExpectHead(Rec(), 192 + 24, "Dashed", 6, 1, 2);
  EXPECT_EQ(At<uint32_t>(Rec(), offsetof(LineTypeRec, longOffs) + 4 * 3), 192u);
  // An offset of 0 means that the record has no item of that type. It has to stay 0, since adding
  // 8 to it as well would point into the header.
  EXPECT_EQ(At<uint32_t>(Rec(), offsetof(LineTypeRec, longOffs)), 0u);
  EXPECT_EQ(At<int16_t>(Rec(), offsetof(LineTypeRec, numberOfLItems)), 1);
  EXPECT_EQ(At<double>(Rec(), 192 + 16), 4.0);
  EXPECT_EQ(At<double>(Rec(), offsetof(LineTypeRec, defineScale)), 0.0);
  EXPECT_EQ(At<double>(Rec(), offsetof(LineTypeRec, linePeriod)), 5.0);
  EXPECT_EQ(At<double>(Rec(), offsetof(LineTypeRec, lineHeight)), 0.5);
  EXPECT_EQ(At<int16_t>(Rec(), offsetof(LineTypeRec, lineType)), 2);
  EXPECT_TRUE(CheckLineTypeSums(out_.data()));
}

struct Segment {
  int16_t kind;
  float length;
  int16_t flags;
};

std::string SegmentLineType(const char* name, float scale, uint16_t flags, const std::vector<Segment>& segs) {
  // The head of 48 bytes is followed by 12 for each segment. The length of a segment sits at +6
  // and its flags at +10, and an empty list gives a record that is only the head.
  std::string r = Old(static_cast<int32_t>(48 + 12 * segs.size()), name, 3, flags);
  Put<float>(&r, 40, scale);
  Put<int16_t>(&r, 46, static_cast<int16_t>(segs.size()));
  for (size_t i = 0; i < segs.size(); ++i) {
    Put<int16_t>(&r, 48 + 12 * i, segs[i].kind);
    Put<float>(&r, 48 + 12 * i + 6, segs[i].length);
    Put<int16_t>(&r, 48 + 12 * i + 10, segs[i].flags);
  }
  return r;
}

// The doubles of item type t of a converted line type; empty when it has none.
std::vector<double> ItemParams(const char* rec, int t) {
  // Finds an item the way a reader of the record does, through the offset kept for its type. The
  // type stored in the item is checked against the slot that led to it, and its own count says how
  // many doubles follow the 8-byte head.
  const uint32_t off = At<uint32_t>(rec, offsetof(LineTypeRec, longOffs) + 4 * static_cast<size_t>(t));
  if (off == 0) return {};
  EXPECT_EQ(At<int16_t>(rec, off + offsetof(LineItem, type)), t);
  const int16_t n = At<int16_t>(rec, off + offsetof(LineItem, numOfParams));
  std::vector<double> v(static_cast<size_t>(n));
  std::memcpy(v.data(), rec + off + 8, 8 * v.size());
  return v;
}

TEST_F(AttrOldConvert, SegmentLineTypesBecomeLineItems) {
  struct Case {
    const char* what;
    std::vector<Segment> segs;
    double period, height;
    int16_t lineType;
    // List the items in rising order of type, because the check below walks the types from 0
    // upwards and compares them with this list one after another.
    std::vector<std::pair<int, std::vector<double>>> items;
  };
  const double q = std::numbers::pi / 2;
  // For "dash gap dash" the lengths 2, 1 and 2 give a period of 5, and the dashes become pairs of
  // start and length: 0, 2 and 3, 2. For the dot between gaps the period is only 1 + 1 = 2, as the
  // dot's own length of 3 is not counted, and the dot lies at 1. With nothing drawn, no segments
  // or a negative length, the result is one unbroken dash of 1e12.
  const Case cases[] = {
      {"nothing drawn", {{5, 1, 0}, {5, 2, 0}}, 1e12, 0, 1, {{3, {0, 1e12}}}},
      {"no segments", {}, 1e12, 0, 1, {{3, {0, 1e12}}}},
      {"a negative length", {{6, 2, 0x20}, {6, -1, 0}}, 1e12, 0, 1, {{3, {0, 1e12}}}},
      {"dash gap dash", {{6, 2, 0x20}, {6, 1, 0}, {6, 2, 0x20}}, 5, 0, 2, {{3, {0, 2, 3, 2}}}},
      {"dash and gap", {{6, 4, 0x20}, {5, 1, 0}}, 5, 0, 2, {{3, {0, 4}}}},
      {"a dot between gaps", {{5, 1, 0}, {4, 3, 0}, {5, 1, 0}}, 2, 0, 2, {{2, {1}}}},
      {"a circle", {{6, 1, 0x20}, {1, 2, 0x0F}}, 3, 2, 3, {{3, {0, 1}}, {11, {2, 0, 1}}}},
      {"two arcs", {{1, 2, 0x09}}, 2, 2, 3, {{12, {1, 0, 1, 0, q, 1, 0, 1, 2 * q, 3 * q}}}},
      {"zigzag", {{2, 2, 0x03}}, 2, 2, 3, {{9, {0, 0, 1, -1, 1, -1, 2, 0}}}},
      {"box sides", {{3, 2, 0x05}}, 2, 2, 3, {{7, {0, -1, 2, 0, 1, 2}}}},
      {"tick with edges", {{0, 2, 0x05}}, 2, 2, 3, {{1, {0}}, {7, {0, -1, 1, 0, 1, 1}}}},
      // The corner made at the end of the first symbol is taken back for the tick of the second.
      {"corner taken back", {{0, 2, 0x02}, {3, 5, 0x08}}, 7, 2, 3, {{1, {2}}, {7, {1, -1, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Convert(kAttrLineType, "LTYP", SegmentLineType("Seg", 1.5f, 1, c.segs)), 0);
    const char* rec = Rec();
    EXPECT_EQ(At<int32_t>(rec, 0), static_cast<int32_t>(out_.size()));
    // The old flag word of 1 moves to lineFlags, and the flags in the header become 0.
    ExpectHead(rec, static_cast<int32_t>(out_.size()), "Seg", 3, 0, 2);
    EXPECT_TRUE(CheckLineTypeSums(out_.data()));
    EXPECT_DOUBLE_EQ(At<double>(rec, offsetof(LineTypeRec, defineScale)), 1.5);
    EXPECT_DOUBLE_EQ(At<double>(rec, offsetof(LineTypeRec, linePeriod)), c.period);
    EXPECT_DOUBLE_EQ(At<double>(rec, offsetof(LineTypeRec, lineHeight)), c.height);
    EXPECT_EQ(At<int16_t>(rec, offsetof(LineTypeRec, lineType)), c.lineType);
    EXPECT_EQ(At<int16_t>(rec, offsetof(LineTypeRec, lineFlags)), 1);
    EXPECT_EQ(At<int16_t>(rec, offsetof(LineTypeRec, numberOfLItems)), static_cast<int16_t>(c.items.size()));
    size_t found = 0;
    for (int t = 0; t < kLineItemTypes; ++t) {
      const std::vector<double> got = ItemParams(rec, t);
      if (got.empty()) continue;
      // Guards the index into the expected list when there are more items than expected. Too few
      // are caught by the count after the loop.
      ASSERT_LT(found, c.items.size());
      EXPECT_EQ(t, c.items[found].first);
      ASSERT_EQ(got.size(), c.items[found].second.size()) << t;
      for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.items[found].second[i], 1e-9) << t << "/" << i;
      ++found;
    }
    EXPECT_EQ(found, c.items.size());
  }
}

TEST_F(AttrOldConvert, DamagedOldRecordsAreRefused) {
  // Five entries of 4 bytes would need 20, but the record has room for one.
  std::string lcomOver = Old(42 + 4, "C", 1);
  Put<int16_t>(&lcomOver, 40, 5);
  // All nine skins are really present in the bytes, so this record is refused for its count alone:
  // a variation has eight slots.
  std::string cwalMany = Old(46 + 6 * 9, "W", 1);
  Put<int16_t>(&cwalMany, 44, 9);
  std::string cw55Skins = Cw55("W", {{0.1f}});
  Put<int16_t>(&cw55Skins, 50, 9);
  std::string pastBlock = Old(60, "C", 1);
  // The record claims 600 bytes in a block of 60, so following its length would leave the block.
  Put<int32_t>(&pastBlock, 0, 600);
  struct Case {
    const char* what;
    AttrKind kind;
    const char* tag;
    std::string bytes;
  };
  const Case cases[] = {
      {"entries past the record", kAttrLayerComb, "LCOM", lcomOver},
      {"negative entry count", kAttrLayerComb, "LCOM", [] { std::string r = Old(42, "C", 1); Put<int16_t>(&r, 40, -1); return r; }()},
      {"record past the block", kAttrLayerComb, "LCOM", pastBlock},
      {"record shorter than its head", kAttrComposite, "CWAL", [] { std::string r = Old(50, "W", 1); Put<int32_t>(&r, 0, 20); return r; }()},
      {"nine old skins", kAttrComposite, "CWAL", cwalMany},
      {"nine skins in a variation", kAttrComposite, "CW55", cw55Skins},
      {"material length below the head", kAttrMaterial, "MAT#", [] { std::string r = Old(76, "M", 1); Put<int32_t>(&r, 0, 8); return r; }()},
      {"line type shorter than its items", kAttrLineType, "LIN1", Old(100, "L", 1, 0, true) + std::string(100, '\0')},
      {"fill shorter than its head", kAttrFill, "FILL", [] { std::string r = Old(80, "F", 1); Put<int32_t>(&r, 0, 50); return r; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Convert(c.kind, c.tag, c.bytes), kAttrBadLength);
  }
  // The bytes are good and the tag is known, but it belongs to another kind. That is reported with
  // its own code and not as a bad length.
  EXPECT_EQ(Convert(kAttrRoomCat, "LCOM", Old(42, "C", 1)), kAttrBadKind);
}

TEST_F(AttrOldConvert, LayerCombinationsOfOldPlansKeepOnlyLiveLayers) {
  std::string layers;
  // Only layers 1 and 3 exist, so the combinations below refer partly to layers that are missing.
  for (int16_t i : {1, 3}) {
    std::string l(48, '\0');
    Put<int32_t>(&l, 0, 48);
    l[4] = static_cast<char>('A' + i);
    Put<int16_t>(&l, 36, i);
    layers += l;
  }
  tb::Handle lh = HandleOf(layers);
  ASSERT_EQ(InstallAttrBlock(kAttrLayer, static_cast<int32_t>(layers.size()), &lh), 0);

  auto comb = [](const char* name, int16_t index, std::initializer_list<int16_t> inds) {
    std::string r(56 + 8 * inds.size(), '\0');
    Put<int32_t>(&r, 0, static_cast<int32_t>(r.size()));
    std::memcpy(r.data() + 4, name, std::strlen(name));
    Put<int16_t>(&r, 36, index);
    Put<int16_t>(&r, 48, static_cast<int16_t>(inds.size()));
    size_t at = 56;
    for (int16_t ind : inds) {
      Put<int16_t>(&r, at, ind);
      Put<int16_t>(&r, at + 2, static_cast<int16_t>(ind * 10));
      // Gives the last four bytes of each entry a value other than 0, to show that the reading
      // clears them.
      Put<int32_t>(&r, at + 4, 999);
      at += 8;
    }
    return r;
  };
  // "Mixed" loses 2 and 9 and keeps 1 and 3, which leaves 56 + 2 * 8 = 72 bytes. "Gone" has no
  // live layer and "Empty" had no entries to begin with: each ends up with a single entry for
  // layer 1 and a length of 64, so no combination is left without a layer.
  const std::string recs = comb("Mixed", 1, {1, 2, 3, 9}) + comb("Gone", 2, {2, 7}) + comb("Empty", 3, {});

  // Through a plan section of revision 15.
  std::string sect(80, '\0');
  sect += recs;
  tb::Handle mem = HandleOf(sect);
  BeginPlanMemRead(mem);
  int32_t bad = 0;
  ASSERT_EQ(ReadAttrSection(0, kAttrLayerComb, static_cast<int32_t>(sect.size()), 15, false, &bad), 0);
  EndPlanMemRead();
  DisposeHdl(mem);

  const char* mixed = GetAttrRec(kAttrLayerComb, 1);
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(At<int32_t>(mixed, 0), 56 + 16);
  EXPECT_EQ(At<int16_t>(mixed, offsetof(LayerCombRec, lNumb)), 2);
  EXPECT_EQ(At<int16_t>(mixed, 56), 1);
  EXPECT_EQ(At<int16_t>(mixed, 58), 10);
  EXPECT_EQ(At<int32_t>(mixed, 60), 0);
  EXPECT_EQ(At<int16_t>(mixed, 64), 3);
  EXPECT_EQ(At<int16_t>(mixed, 66), 30);
  EXPECT_TRUE(CheckAttrChecksum(mixed));
  for (int16_t i : {2, 3}) {
    const char* r = GetAttrRec(kAttrLayerComb, i);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(At<int32_t>(r, 0), 64);
    EXPECT_EQ(At<int16_t>(r, offsetof(LayerCombRec, lNumb)), 1);
    EXPECT_EQ(At<int16_t>(r, 56), 1);
    EXPECT_TRUE(CheckAttrChecksum(r));
  }

  // A damaged old block is dropped: the plan goes on with no layer combinations.
  ASSERT_EQ(DisposeAttrBlock(kAttrLayerComb), 0);
  std::string damaged = std::string(80, '\0') + comb("X", 1, {1});
  // Claims 40 entries in a record that holds one. The section must still read without an error,
  // because a plan shouldn't fail to open over its layer combinations.
  Put<int16_t>(&damaged, 80 + 48, 40);
  mem = HandleOf(damaged);
  BeginPlanMemRead(mem);
  ASSERT_EQ(ReadAttrSection(0, kAttrLayerComb, static_cast<int32_t>(damaged.size()), 15, false, &bad), 0);
  EndPlanMemRead();
  DisposeHdl(mem);
  // Starts at -1 so that a call which leaves the count unset can't pass for a count of 0.
  int16_t count = -1;
  ASSERT_EQ(GetAttrCount(kAttrLayerComb, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(AttrOldConvert, OldClipboardEntriesAndResourcesAreConvertedOnReading) {
  std::string fill = Old(66, "Solid", 5, 1);
  ASSERT_EQ(tb::PutScrap(static_cast<int32_t>(fill.size()), tb::FourCC("FILL"), fill.data()), tb::noErr);
  ASSERT_EQ(ReadAttrScrap(kAttrFill), 0);
  const char* rec = GetAttrRec(kAttrFill, 5);
  ASSERT_NE(rec, nullptr);
  ExpectHead(rec, 80, "Solid", 5, 1, 2);

  // The second old tag of a kind is tried when the first is absent.
  std::string pen = Old(56, "P", 2);
  ASSERT_EQ(tb::PutScrap(56, tb::FourCC("PEN_"), pen.data()), tb::noErr);
  ASSERT_EQ(ReadAttrScrap(kAttrPen), 0);
  EXPECT_NE(GetAttrRec(kAttrPen, 2), nullptr);

  // A block that cannot be converted counts as not found and leaves the kind without a block.
  std::string tex = Old(144, "T", 1, 0, true);
  // Fills the whole 32-byte name field, so the name has no terminator and the conversion refuses
  // the record. The caller gets the same answer as for an empty clipboard.
  std::memset(tex.data() + 4, 'n', 32);
  ASSERT_EQ(tb::PutScrap(144, tb::FourCC("MAT1"), tex.data()), tb::noErr);
  EXPECT_EQ(ReadAttrScrap(kAttrMaterial), kAttrNotFound);
  EXPECT_EQ(GetAttrBlockHdl(kAttrMaterial), nullptr);
}

}  // namespace

namespace {

// These two write the high byte first whatever the machine, so 56 as four bytes is 0, 0, 0, 56.
// Data built with them stands for the other byte order where the tests read it with swap set,
// which assumes a little-endian machine.
void BE16(std::string* s, size_t off, uint16_t v) {
  (*s)[off] = static_cast<char>(v >> 8);
  (*s)[off + 1] = static_cast<char>(v);
}
void BE32(std::string* s, size_t off, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) (*s)[off + i] = static_cast<char>(v >> (24 - 8 * i));
}

// An old section body: the 70-byte old block header, then the records.
std::string OldSection(const char* tag, const std::string& records, bool swapped) {
  std::string s(70, '\0');
  const uint32_t t = TagOf(tag);
  if (swapped) {
    // Only the header is written in the chosen order here. The records are appended as they come,
    // so the caller must have built them in the same order.
    BE16(&s, 0, 1);
    BE32(&s, 2, t);
  } else {
    Put<int16_t>(&s, 0, 1);
    Put<uint32_t>(&s, 2, t);
  }
  s[6] = static_cast<char>(200);  // a length byte larger than the name field
  return s + records;
}

class AttrOldSections : public AttrOldConvert {
 protected:
  void SetUp() override {
    AttrOldConvert::SetUp();
    // The table is shared by the whole program, so its contents are saved and then built for the
    // system's own script and platform. That way names such as "Wien" don't depend on what an
    // earlier test left there.
    table_ = const_cast<CharTable*>(GetCurrentCharTable());
    saved_ = *table_;
    BuildCharTable(GetSystemScript(), GetSysPlatform(), table_);
  }
  void TearDown() override {
    *table_ = saved_;
    AttrOldConvert::TearDown();
  }
  // Plan reading is ended before the handle is disposed of, since the reader works from that
  // memory. The result is returned only after both, so a refused section leaves nothing open for
  // the next case.
  int16_t Read(AttrKind kind, const std::string& body, bool swap) {
    tb::Handle mem = HandleOf(body);
    BeginPlanMemRead(mem);
    const int16_t err = ReadOldAttrSection(0, kind, static_cast<int32_t>(body.size()), swap);
    EndPlanMemRead();
    DisposeHdl(mem);
    return err;
  }
  CharTable* table_ = nullptr;
  CharTable saved_{};
};

TEST_F(AttrOldSections, OldSectionsInBothByteOrdersAreConvertedAndInstalled) {
  std::string city = Old(46, "Wien", 4);
  Put<int16_t>(&city, 40, 48);
  Put<int16_t>(&city, 44, 1);
  ASSERT_EQ(Read(kAttrCity, OldSection("CITY", city, false), false), 0);
  const char* c = GetAttrRec(kAttrCity, 4);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c + 4, "Wien");
  EXPECT_EQ(At<int16_t>(c, offsetof(CityRec, latitude)), 48);

  // Pens written in the other byte order.
  std::string pen(56, '\0');
  BE32(&pen, 0, 56);
  pen[4] = 3;
  std::memcpy(pen.data() + 5, "Ink", 3);
  BE16(&pen, 36, 9);
  uint32_t width;
  const float w = 0.25f;
  // A float can't be shifted, so its bits are copied into an integer of the same size and then
  // written high byte first. The reader must swap these four bytes as one unit to get 0.25 back.
  std::memcpy(&width, &w, 4);
  BE32(&pen, 40, width);
  BE16(&pen, 44, 0xABCD);
  BE16(&pen, 54, 300);
  ASSERT_EQ(Read(kAttrPen, OldSection("PEN ", pen, true), true), 0);
  const char* p = GetAttrRec(kAttrPen, 9);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p + 4, "Ink");
  EXPECT_FLOAT_EQ(At<float>(p, offsetof(PenRec, width)), 0.25f);
  EXPECT_EQ(At<uint16_t>(p, offsetof(PenRec, rgb)), 0xABCD);
  EXPECT_EQ(At<int16_t>(p, offsetof(PenRec, penResID)), 300);
  EXPECT_TRUE(CheckAttrChecksum(p));

  // Layer combinations in the other byte order: entries swapped too.
  std::string lcom(42 + 8, '\0');
  BE32(&lcom, 0, 50);
  lcom[4] = 1;
  lcom[5] = 'K';
  BE16(&lcom, 36, 2);
  BE16(&lcom, 40, 2);
  BE16(&lcom, 42, 5);
  // The two bytes differ, so an entry that was not swapped would read as 0x0201. The old entries
  // are 4 bytes apart and the new ones 8, which is why the second one is looked up at 64.
  BE16(&lcom, 44, 0x0102);
  BE16(&lcom, 46, 6);
  ASSERT_EQ(Read(kAttrLayerComb, OldSection("LCOM", lcom, true), true), 0);
  const char* k = GetAttrRec(kAttrLayerComb, 2);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(At<int16_t>(k, offsetof(LayerCombRec, lNumb)), 2);
  EXPECT_EQ(At<int16_t>(k, 56), 5);
  EXPECT_EQ(At<int16_t>(k, 58), 0x0102);
  EXPECT_EQ(At<int16_t>(k, 64), 6);
}

TEST_F(AttrOldSections, DamagedOldSectionsLeaveTheKindWithoutABlock) {
  std::string laye(40, '\0');
  BE32(&laye, 0, 44);  // an old layer must say 40
  std::string fillParts(66 + 26, '\0');
  BE32(&fillParts, 0, 66 + 26);
  BE16(&fillParts, 64, 1);
  BE16(&fillParts, 66 + 24, 3);  // parts that are not there
  std::string cw55(48 + 100, '\0');
  BE32(&cw55, 0, 148);
  BE16(&cw55, 44, 1);
  BE16(&cw55, 48 + 2, 12);  // twelve skins
  std::string lcomTail(42 + 10, '\0');
  BE32(&lcomTail, 0, 42);  // ten bytes after the last record
  std::string lin1(184 + 8, '\0');
  BE32(&lin1, 0, 184 + 8);
  BE16(&lin1, 182, 1);
  // LineItemSize gives 0 for type 5, so such an item can't be checked for whole parameter groups.
  BE16(&lin1, 184 + 4, 5);  // an item type without data
  struct Case {
    const char* what;
    AttrKind kind;
    std::string body;
    bool swap;
    int16_t err;
  };
  // Damage found while swapping gives kAttrBadRecord, but the last case is in the machine's own
  // order and comes back as kAttrNotFound. Its three segments would need 36 bytes behind a head
  // that already fills the record. The pens fail earlier, as 60 bytes are no multiple of 56.
  const Case cases[] = {
      {"shorter than its header", kAttrCity, std::string(60, '\0'), false, kAttrBadLength},
      {"tag of another kind", kAttrPen, OldSection("CITY", std::string(56, '\0'), true), true, kAttrBadTag},
      {"old layer of another length", kAttrLayer, OldSection("LAYE", laye, true), true, kAttrBadFixedLen},
      {"pens not a whole number of records", kAttrPen, OldSection("PEN_", std::string(60, '\0'), true), true, kAttrBadLength},
      {"hatch line past its record", kAttrFill, OldSection("FILL", fillParts, true), true, kAttrBadRecord},
      {"too many skins", kAttrComposite, OldSection("CW55", cw55, true), true, kAttrBadRecord},
      {"bytes after the last record", kAttrLayerComb, OldSection("LCOM", lcomTail, true), true, kAttrBadRecord},
      {"line item of no size", kAttrLineType, OldSection("LIN1", lin1, true), true, kAttrBadRecord},
      {"segments past the record", kAttrLineType, OldSection("LTYP", [] { std::string r = Old(48, "S", 1); Put<int16_t>(&r, 46, 3); return r; }(), false), false, kAttrNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.kind, c.body, c.swap), c.err);
    // The code alone isn't enough: after each refusal the kind must also have no block, so that
    // nothing half converted can be used.
    EXPECT_EQ(GetAttrBlockHdl(c.kind), nullptr);
  }
  // Kind 0 is refused as a kind, although the header and its tag are well formed.
  EXPECT_EQ(Read(0, OldSection("CITY", "", false), false), kAttrBadKind);
}

}  // namespace

}  // namespace attr_old_convert_test
