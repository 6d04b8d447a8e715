// The colour lists and window palettes: the optimal colours of a rendered picture (one colour, more
// cells than entries, a picture whose sums pass 32 bits), the 4094-entry limit of a palette, the image
// palette that only follows a picture on an 8-bit screen, base-colour edits without palettes, and the
// palette each window class gets.
#include "windows/color_palettes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/palettes.h"
#include "windows/model_windows.h"
#include "windows/windows_fixture.h"

namespace color_palettes_test {

namespace {

// A picture of 32-bit pixels (unused, red, green, blue).
struct Picture {
  int32_t width, height;
  std::vector<uint8_t> bytes;
  Picture(int32_t w, int32_t h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4, 0) {}
  void Set(int32_t i, uint8_t r, uint8_t g, uint8_t b) {
    bytes[i * 4 + 1] = r;
    bytes[i * 4 + 2] = g;
    bytes[i * 4 + 3] = b;
  }
};

// The colour of 15-bit cell k: each component a multiple of 8, so a cell's average is exact.
void CellColour(int32_t k, uint8_t* r, uint8_t* g, uint8_t* b) {
  *r = static_cast<uint8_t>(((k >> 10) & 31) << 3);
  *g = static_cast<uint8_t>(((k >> 5) & 31) << 3);
  *b = static_cast<uint8_t>((k & 31) << 3);
}

TEST(OptimalColours, TheHistogramOrderPutsLargerCountsFirst) {
  const ColorCount a{0x7fff, 10}, b{0x0001, 20}, c{0x0002, 10};
  struct Case {
    const ColorCount *x, *y;
    int order;
  };
  const Case cases[] = {
      {&a, &a, 0},   // the same entry
      {&a, &b, 1},   // b's count is greater: b first
      {&b, &a, -1},  // a's count is smaller: b first
      {&a, &c, 0},   // equal counts, other colours
  };
  for (const Case& k : cases) EXPECT_EQ(CompareColorCount(k.x, k.y), k.order) << k.x->count << " " << k.y->count;
}

TEST(OptimalColours, OnePlainColourGivesThatColourTimes256) {
  Picture pic(7, 5);
  for (int32_t i = 0; i < 35; ++i) pic.Set(i, 0x12, 0x34, 0x56);
  ColorList list;
  CalcOptimalColors(&list, pic.bytes.data(), pic.width, pic.height, pic.width * 4);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].red, 0x1200);
  EXPECT_EQ(list[0].green, 0x3400);
  EXPECT_EQ(list[0].blue, 0x5600);
  EXPECT_EQ(list[0].zero, 0);
}

TEST(OptimalColours, ThreeHundredCellsKeepTheMostFrequent256AndNoOtherPixelCounts) {
  // Cells 0..255 (spread over the key range) three pixels each, 44 further cells one pixel each; one
  // pixel of every kept cell is a little off its cell's corner so that its average is not the corner.
  std::vector<int32_t> keys;
  for (int32_t k = 0; k < 300; ++k) keys.push_back(k * 109);
  Picture pic(256 * 3 + 44, 1);
  int32_t at = 0;
  for (int32_t c = 0; c < 300; ++c) {
    uint8_t r, g, b;
    CellColour(keys[c], &r, &g, &b);
    const int32_t n = c < 256 ? 3 : 1;
    for (int32_t i = 0; i < n; ++i) pic.Set(at++, r, g, static_cast<uint8_t>(b + (i == 0 && c < 256 ? 6 : 0)));
  }
  ColorList list;
  CalcOptimalColors(&list, pic.bytes.data(), pic.width, pic.height, pic.width * 4);
  ASSERT_EQ(list.size(), 256u);
  std::set<uint32_t> got;
  for (const ColorEntry& e : list) got.insert(uint32_t{e.red} << 16 ^ uint32_t{e.green} << 8 ^ e.blue);
  for (int32_t c = 0; c < 256; ++c) {
    uint8_t r, g, b;
    CellColour(keys[c], &r, &g, &b);
    // (b, b, b + 6) averaged: b + 2, times 256.
    const ColorEntry want{static_cast<uint16_t>(r * 256), static_cast<uint16_t>(g * 256),
                          static_cast<uint16_t>((b + 2) * 256), 0};
    EXPECT_EQ(got.count(uint32_t{want.red} << 16 ^ uint32_t{want.green} << 8 ^ want.blue), 1u) << "cell " << c;
  }
}

TEST(OptimalColours, APlainSkyOf5000By4000HasItsColourWithoutOverflow) {
  // 255 x 20 000 000 is past 2^32: the sums are 64-bit.
  const int32_t w = 5000, h = 4000;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0xFF);
  ColorList list;
  CalcOptimalColors(&list, pixels.data(), w, h, w * 4);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].red, 0xFF00);
  EXPECT_EQ(list[0].green, 0xFF00);
  EXPECT_EQ(list[0].blue, 0xFF00);
}

TEST(OptimalColours, NoPictureOrABadRowLengthGivesAnEmptyList) {
  std::vector<uint8_t> pixels(64, 0x80);
  ColorList list{{1, 2, 3, 0}};
  CalcOptimalColors(&list, nullptr, 4, 4, 16);
  EXPECT_TRUE(list.empty());
  CalcOptimalColors(&list, pixels.data(), 4, 4, 8);
  EXPECT_TRUE(list.empty()) << "rows shorter than the width";
  CalcOptimalColors(&list, pixels.data(), 0, 4, 16);
  EXPECT_TRUE(list.empty());
}

class Palettes : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    InitColorLists();
  }
  void TearDown() override {
    Forget8BitDevice();
    DisposeColorLists();
    WindowsFixture::TearDown();
  }
  // An active 8-bit colour screen device after the main one.
  void Add8BitDevice() {
    const tb::Rect r{0, 0, 8, 8};
    ASSERT_EQ(tb::NewGWorld(&world8_, 8, &r, nullptr, nullptr, 0), tb::noErr);
    device8_ = tb::NewDeviceForPixMap(tb::GetGWorldPixMap(world8_), 0);
    ASSERT_NE(device8_, nullptr);
    tb::SetDeviceAttribute(device8_, 13, true);
    tb::SetDeviceAttribute(device8_, 0, true);
    tb::GDHandle main = tb::GetDeviceList();
    (**device8_).gdNextGD = (**main).gdNextGD;
    (**main).gdNextGD = device8_;
    RecheckScreenDepth();
  }
  void Forget8BitDevice() {
    if (device8_ == nullptr) return;
    tb::GDHandle main = tb::GetDeviceList();
    (**main).gdNextGD = (**device8_).gdNextGD;
    tb::DisposeGDevice(device8_);
    tb::DisposeGWorld(world8_);
    device8_ = nullptr;
    RecheckScreenDepth();
  }
  tb::GWorldPtr world8_ = nullptr;
  tb::GDHandle device8_ = nullptr;
};

ColorList Colours(int32_t n) {
  ColorList list;
  for (int32_t i = 0; i < n; ++i) list.push_back({static_cast<uint16_t>(i * 16), 0, 0, 0});
  return list;
}

TEST_F(Palettes, AppendingStopsAt4094Entries) {
  ASSERT_EQ(AddColorsToPalette(Colours(100), kPenPalette, 1), 0);
  ASSERT_EQ(tb::GetPaletteEntries(GetPaletteVar(kPenPalette)), 100);
  ASSERT_EQ(AddColorsToPalette(Colours(4000), kPenPalette, 0), 0);
  EXPECT_EQ(tb::GetPaletteEntries(GetPaletteVar(kPenPalette)), 4094) << "3994 of the 4000 are added";
  // Replacing starts again from nothing; an empty list in replace mode clears the palette.
  ASSERT_EQ(AddColorsToPalette(Colours(5), kPenPalette, 1), 0);
  EXPECT_EQ(tb::GetPaletteEntries(GetPaletteVar(kPenPalette)), 5);
  tb::RGBColor c{};
  tb::GetEntryColor(GetPaletteVar(kPenPalette), 4, &c);
  EXPECT_EQ(c.red, 64 / 256 * 257);
  ASSERT_EQ(AddColorsToPalette(ColorList{}, kPenPalette, 1), 0);
  EXPECT_EQ(GetPaletteVar(kPenPalette), nullptr);
}

TEST_F(Palettes, PalettesHoldTheirListsInOrder) {
  UpdAllPalettes();
  const int16_t s = GetSysColorCount();
  ASSERT_GE(s, 2);
  EXPECT_EQ(tb::GetPaletteEntries(GetPaletteVar(kPenPalette)), s + kAppBaseColors + 99);
  EXPECT_EQ(tb::GetPaletteEntries(GetPaletteVar(kModelPalette)), s + kAppBaseColors + 99);
  const int16_t matEntries = tb::GetPaletteEntries(GetPaletteVar(kMatPalette));
  EXPECT_GE(matEntries, s + kAppBaseColors + 3);
  // The three reserved entries of the material palette show the colours being edited.
  const tb::RGBColor red{0xFF00, 0, 0};
  SetMatPalEntry(1, red);
  tb::RGBColor got{};
  tb::GetEntryColor(GetPaletteVar(kMatPalette), static_cast<int16_t>(s + kAppBaseColors + 1), &got);
  EXPECT_EQ(got.red, 0xFF00);
  // A base colour edit reaches every palette at the same entry.
  const tb::RGBColor blue{0, 0, 0xFF00};
  SetPalettesEntry(2, blue);
  for (PaletteVar v : {kPenPalette, kMatPalette, kModelPalette, kImagePalette}) {
    tb::GetEntryColor(GetPaletteVar(v), static_cast<int16_t>(s + 2), &got);
    EXPECT_EQ(got.blue, 0xFF00) << "palette " << v;
  }
}

// A material's palette index names the entry of the material palette that holds its colour; an
// index that names no material gives -1.
TEST_F(Palettes, AMaterialsPaletteIndexIsTheEntryOfItsColour) {
  const uint16_t colours[2][3] = {{0x1200, 0x3400, 0x5600}, {0xAB00, 0xCD00, 0xEF00}};
  int16_t made[2] = {};
  for (int i = 0; i < 2; ++i) {
    MaterialRec m{};
    std::memcpy(m.surfaceRGB, colours[i], sizeof m.surfaceRGB);
    const char* name = i == 0 ? "Palette clay" : "Palette slate";
    ASSERT_EQ(AddAttrWith(kAttrMaterial, name, 0, reinterpret_cast<const char*>(&m) + sizeof(AttrRecHeader),
                          sizeof m - sizeof(AttrRecHeader), &made[i]),
              0);
  }
  UpdMatPalette();
  for (int i = 0; i < 2; ++i) {
    const int16_t entry = GetMatPaletteIndex(made[i], 0);
    ASSERT_GE(entry, GetSysColorCount() + kAppBaseColors + 3) << "after the base and reserved entries";
    EXPECT_EQ(GetMatPaletteIndex(made[i], 1), entry);
    tb::RGBColor got{};
    tb::GetEntryColor(GetPaletteVar(kMatPalette), entry, &got);
    // The palette keeps eight bits of each component.
    EXPECT_EQ(got.red >> 8, colours[i][0] >> 8) << i;
    EXPECT_EQ(got.green >> 8, colours[i][1] >> 8) << i;
    EXPECT_EQ(got.blue >> 8, colours[i][2] >> 8) << i;
  }
  int16_t max = 0;
  GetAttrMaxInd(kAttrMaterial, &max);
  EXPECT_EQ(GetMatPaletteIndex(0, 0), -1);
  EXPECT_EQ(GetMatPaletteIndex(static_cast<int16_t>(max + 1), 0), -1);
  EXPECT_EQ(GetMatPaletteIndex(-3, 0), -1);
}

TEST_F(Palettes, ImagePaletteFollowsAPictureOnlyOnAn8BitScreen) {
  UpdAllPalettes();
  Picture pic(4, 4);
  for (int32_t i = 0; i < 16; ++i) pic.Set(i, static_cast<uint8_t>(i < 8 ? 0x80 : 0x10), 0x20, 0x30);
  const int16_t before = tb::GetPaletteEntries(GetPaletteVar(kImagePalette));
  ASSERT_FALSE(Has8BitScreen()) << "the headless screen is 32-bit";
  UpdImagePalette(pic.bytes.data(), 4, 4, 16);
  EXPECT_EQ(tb::GetPaletteEntries(GetPaletteVar(kImagePalette)), before);
  EXPECT_TRUE(GetImageColorList().empty());

  Add8BitDevice();
  ASSERT_TRUE(Has8BitScreen());
  UpdImagePalette(pic.bytes.data(), 4, 4, 16);
  ASSERT_EQ(GetImageColorList().size(), 2u);
  EXPECT_EQ(tb::GetPaletteEntries(GetPaletteVar(kImagePalette)), GetSysColorCount() + kAppBaseColors + 2);
  // No picture: the image palette is the model palette again.
  UpdImagePalette(nullptr, 0, 0, 0);
  EXPECT_EQ(tb::GetPaletteEntries(GetPaletteVar(kImagePalette)),
            tb::GetPaletteEntries(GetPaletteVar(kModelPalette)));
}

TEST_F(Palettes, BaseColourEditWithoutPalettesDoesNothing) {
  DisposeColorLists();
  const tb::RGBColor red{0xFFFF, 0, 0};
  SetPalettesEntry(0, red);
  SetMatPalEntry(0, red);
  for (PaletteVar v : {kPenPalette, kMatPalette, kModelPalette, kImagePalette}) EXPECT_EQ(GetPaletteVar(v), nullptr);
}

TEST_F(Palettes, WindowsGetThePaletteOfTheirClass) {
  UpdAllPalettes();
  tb::WindowPtr text = OpenWinOfKind("Notes", "Notes", 44, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(tb::GetPalette(text), GetPaletteVar(kPenPalette));
  tb::WindowPtr threeD = OpenWinOfKind(nullptr, "3D", 27, nullptr);
  ASSERT_NE(threeD, nullptr);
  EXPECT_EQ(tb::GetPalette(threeD), GetPaletteVar(kModelPalette));
  tb::WindowPtr pict = OpenPictWin(200, 100, "Picture");
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(tb::GetPalette(pict), GetPaletteVar(kImagePalette));
}

}  // namespace

}  // namespace color_palettes_test
