// TIFF pictures: files of the forms the reader takes (and those it refuses), built here byte by byte,
// read through the file layer as File > Open reads them; bitmaps written as TIFF and checked by
// another reader (PIL) and by tiffinfo, and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pictures/picture_rig.h"
#include "render/picture_files.h"
#include "render/tiff_pictures.h"

namespace tiff_pictures_test {

using picture_rig::DibOf;
using picture_rig::DibPixel;
using picture_rig::InfoOf;
using picture_rig::PictPixel;
using picture_rig::Rgb;

// A TIFF of one directory whose entries are given by tag; values that do not fit the entry go after
// the directory. Entries are written in ascending tag order unless the caller's order is kept.
struct TiffFile {
  // Chooses the byte order of the header and directory values. Strip bytes are copied as they are,
  // so a test with 16-bit pixels has to order them itself.
  bool big = false;
  struct Entry {
    uint16_t type;
    uint32_t count;
    std::vector<uint32_t> values;
  };
  // The map holds one entry a tag, sorted by tag: setting a tag again replaces the earlier entry,
  // and Build writes the directory in ascending order.
  std::map<uint16_t, Entry> entries;
  // Strips in picture order, top first, whatever their order in the file.
  std::vector<std::vector<uint8_t>> strips;
  // Stores the last strip first in the file, while the offsets are still listed in picture order.
  bool reverseStrips = false;

  // Type 3 is the 16-bit TIFF type. Values are held in 32 bits and Build writes their low 16.
  // Returning the object lets calls be chained, as the other setters do.
  TiffFile& Short(uint16_t tag, std::vector<uint32_t> v) {
    entries[tag] = Entry{3, static_cast<uint32_t>(v.size()), v};
    return *this;
  }
  TiffFile& Long(uint16_t tag, std::vector<uint32_t> v) {
    entries[tag] = Entry{4, static_cast<uint32_t>(v.size()), v};
    return *this;
  }
  // Removing 273 or 279 has no lasting effect when there are strips, since Build adds those two
  // again where they are absent.
  TiffFile& Drop(uint16_t tag) {
    entries.erase(tag);
    return *this;
  }
  // Lays the file out as an 8-byte header, the strip data, the directory and then the values too
  // long for their entries. The offsets and counts worked out here are stored in entries, so
  // strips changed after one Build would keep their old places in the next.
  std::vector<uint8_t> Build() {
    // The strips' offsets and counts come last, once their place is known.
    std::vector<uint8_t> out;
    auto put16 = [&](std::vector<uint8_t>& o, uint32_t v) {
      if (big) o.insert(o.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
      else o.insert(o.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    };
    // Writes two halves through put16, which orders the bytes within each: 0x12345678 becomes 12
    // 34 56 78 when big and 78 56 34 12 otherwise.
    auto put32 = [&](std::vector<uint8_t>& o, uint32_t v) {
      if (big) {
        put16(o, v >> 16);
        put16(o, v & 0xFFFF);
      } else {
        put16(o, v & 0xFFFF);
        put16(o, v >> 16);
      }
    };
    // Strip data right after the header.
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets(strips.size()), counts(strips.size());
    for (size_t k = 0; k < strips.size(); ++k) {
      // k is the place in the file and s the strip in the picture: with three strips reversed, k =
      // 0 stores strip 2.
      const size_t s = reverseStrips ? strips.size() - 1 - k : k;
      offsets[s] = static_cast<uint32_t>(8 + data.size());
      counts[s] = static_cast<uint32_t>(strips[s].size());
      data.insert(data.end(), strips[s].begin(), strips[s].end());
      // Pads to an even length so that the next strip, or the directory, starts at an even offset.
      // The count was taken before, so it leaves the padding byte out.
      if (data.size() % 2 != 0) data.push_back(0);
    }
    // Entries the test has set itself win, which is how the refused forms get offsets and counts
    // that do not match the strips.
    if (!strips.empty()) {
      if (entries.count(273) == 0) Long(273, offsets);
      if (entries.count(279) == 0) Long(279, counts);
    }
    // The directory follows the 8 header bytes and the padded strip data: with 8 bytes of pixels
    // it starts at 16.
    const uint32_t dirAt = static_cast<uint32_t>(8 + data.size());
    out.insert(out.end(), big ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
    put16(out, 42);
    put32(out, dirAt);
    out.insert(out.end(), data.begin(), data.end());
    std::vector<uint8_t> extra;
    // The directory takes 2 bytes for its number of entries, 12 for each entry and 4 for the
    // offset of the next directory. This has to come after 273 and 279 are added, since they count
    // too: nine entries at 16 put the long values at 16 + 2 + 108 + 4 = 130.
    const uint32_t extraAt = dirAt + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    put16(out, static_cast<uint32_t>(entries.size()));
    for (const auto& [tag, e] : entries) {
      put16(out, tag);
      put16(out, e.type);
      put32(out, e.count);
      const size_t size = (e.type == 3 ? 2 : 4) * e.values.size();
      std::vector<uint8_t> bytes;
      for (uint32_t v : e.values) {
        if (e.type == 3) put16(bytes, v);
        else put32(bytes, v);
      }
      // Up to 4 bytes sit in the entry itself, at its left end with zeros after them: a single
      // 16-bit 8 is 08 00 00 00 in a little-endian file and 00 08 00 00 in a big-endian one.
      if (size <= 4) {
        bytes.resize(4, 0);
        out.insert(out.end(), bytes.begin(), bytes.end());
      } else {
        // Longer values leave their offset in the entry instead: the three 16-bit sample sizes 5,
        // 6, 5 take 6 bytes and go here.
        put32(out, extraAt + static_cast<uint32_t>(extra.size()));
        extra.insert(extra.end(), bytes.begin(), bytes.end());
      }
    }
    // A next-directory offset of 0 ends the chain: the file holds one picture.
    put32(out, 0);
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  }
};

// An uncompressed image of one strip: width, length, bits a sample, photometric.
TiffFile Plain(uint32_t w, uint32_t h, uint32_t bits, uint32_t photometric, std::vector<uint8_t> pixels) {
  TiffFile f;
  f.Long(256, {w}).Long(257, {h}).Short(258, {bits}).Short(259, {1}).Short(262, {photometric});
  // Rows a strip equal the picture's length, so one strip covers it. A test that adds strips has
  // to set 278 anew.
  f.Short(277, {1}).Long(278, {h});
  f.strips.push_back(std::move(pixels));
  return f;
}

// A colour map of 2^bits entries: entry i is (i * 40, 255 - i * 20, i * 7) scaled to 16 bits.
std::vector<uint32_t> Map(int bits) {
  const int n = 1 << bits;
  // A TIFF colour map holds all the reds, then all the greens, then all the blues, not one triple
  // after another.
  std::vector<uint32_t> m(3 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    m[static_cast<size_t>(i)] = ((i * 40) % 256) << 8;
    // The mask brings negative levels back into a byte: entry 13 gives 255 - 260 = -5, which
    // becomes 251. The shift puts the 8-bit level into the high byte of the 16-bit value.
    m[static_cast<size_t>(n + i)] = ((255 - i * 20) & 0xFF) << 8;
    m[static_cast<size_t>(2 * n + i)] = ((i * 7) % 256) << 8;
  }
  return m;
}
// The 8-bit colour expected for entry i. Its formulas have to stay the same as those in Map, or
// the palette tests fail for a reason outside the reader.
Rgb MapColour(int i) { return Rgb{(i * 40) % 256, (255 - i * 20) & 0xFF, (i * 7) % 256}; }

class TiffReader : public picture_rig::PictureFolder {
 protected:
  // Passes the bytes through a real file, so the file layer takes part in the test. The caller
  // disposes of the handle returned.
  tb::Handle Read(const std::vector<uint8_t>& bytes, int16_t* err) {
    Put("in.tif", bytes);
    return ReadKind("in.tif", 0, err);
  }
};

TEST_F(TiffReader, BigEndianPaletteFileReadsAsItsLittleEndianTwin) {
  const std::vector<uint8_t> px = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  tb::Handle read[2] = {};
  // The flag doubles as the index: read[0] comes from the little-endian file and read[1] from the
  // big-endian one.
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    TiffFile f = Plain(4, 3, 8, 3, px);
    f.Short(320, Map(8));
    f.big = big;
    int16_t err = 0;
    read[big] = Read(f.Build(), &err);
    ASSERT_EQ(err, 0);
    const w32::BITMAPINFOHEADER info = InfoOf(DibOf(read[big]));
    EXPECT_EQ(info.biBitCount, 8);
    EXPECT_EQ(info.biClrUsed, 256u);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x) {
        int index = -1;
        // Each pixel's value is its position, y * 4 + x, so a shifted or swapped row shows up as a
        // wrong index as well as a wrong colour.
        EXPECT_EQ(PictPixel(read[big], x, y, &index), MapColour(y * 4 + x));
        EXPECT_EQ(index, y * 4 + x);
      }
    }
  }
  // The pictures must agree byte for byte, headers included, so nothing of the file's byte order
  // may be left in them.
  ASSERT_EQ(tb::GetHandleSize(read[0]), tb::GetHandleSize(read[1]));
  EXPECT_EQ(std::memcmp(*read[0], *read[1], static_cast<size_t>(tb::GetHandleSize(read[0]))), 0);
  tb::DisposeHandle(read[0]);
  tb::DisposeHandle(read[1]);
}

TEST_F(TiffReader, HugeOrAbsentRowsPerStripIsOneStrip) {
  const std::vector<uint8_t> px = {0, 50, 100, 150, 200, 250};
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    TiffFile f = Plain(2, 3, 8, 1, px);
    // The largest 32-bit value means that the whole picture is one strip. Rounding the strip count
    // up in 32 bits would overflow here, as 3 rows added to it wrap round.
    if (form == 0) f.Long(278, {0xFFFFFFFFu});
    else f.Drop(278);
    int16_t err = 0;
    tb::Handle p = Read(f.Build(), &err);
    ASSERT_EQ(err, 0);
    // i runs along the rows of a picture two wide: i = 3 is x = 1, y = 1.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(PictPixel(p, i % 2, i / 2), (Rgb{px[i], px[i], px[i]}));
    tb::DisposeHandle(p);
  }
  // White is zero: the ramp runs the other way.
  int16_t err = 0;
  tb::Handle p = Read(Plain(2, 3, 8, 0, px).Build(), &err);
  ASSERT_EQ(err, 0);
  // The pixel holds 50, and with white at zero it reads as 255 - 50 = 205.
  EXPECT_EQ(PictPixel(p, 1, 0), (Rgb{205, 205, 205}));
  tb::DisposeHandle(p);
}

TEST_F(TiffReader, StripsStoredInReverseOrderAreRead) {
  TiffFile f = Plain(3, 2, 8, 1, {1, 2, 3});
  // Plain set 278 to the full two rows; with one row a strip, the second strip is added below.
  f.Long(278, {1});
  f.strips.push_back({4, 5, 6});
  f.reverseStrips = true;
  int16_t err = 0;
  tb::Handle p = Read(f.Build(), &err);
  ASSERT_EQ(err, 0);
  // The two corners tell the orders apart: strips taken in file order would give 4 here and 3 at
  // the lower right.
  EXPECT_EQ(PictPixel(p, 0, 0), (Rgb{1, 1, 1}));
  EXPECT_EQ(PictPixel(p, 2, 1), (Rgb{6, 6, 6}));
  tb::DisposeHandle(p);
}

// 0x1B is 00 01 10 11 in binary and 0x40 begins with 01, the fifth pixel; the other six bits of
// the second byte are padding.
TEST_F(TiffReader, TwoBitPaletteBecomesFourBits) {
  // 5 pixels: 0 1 2 3 | 1, packed two bits each.
  TiffFile f = Plain(5, 1, 2, 3, {0x1B, 0x40});
  f.Short(320, Map(2));
  int16_t err = 0;
  tb::Handle p = Read(f.Build(), &err);
  ASSERT_EQ(err, 0);
  const w32::BITMAPINFOHEADER info = InfoOf(DibOf(p));
  // Windows bitmaps have no common 2-bit form, so the indices are kept and widened to 4 bits, with
  // a table of 16 entries.
  EXPECT_EQ(info.biBitCount, 4);
  EXPECT_EQ(info.biClrUsed, 16u);
  const int want[5] = {0, 1, 2, 3, 1};
  for (int x = 0; x < 5; ++x) {
    int index = -1;
    EXPECT_EQ(PictPixel(p, x, 0, &index), MapColour(want[x]));
    EXPECT_EQ(index, want[x]);
  }
  // Entries beyond the map's four are black.
  const uint8_t* e = DibOf(p) + 40 + 4 * 4;
  // Entry 4 lies after the 40-byte header and four entries of 4 bytes. Its three colour bytes are
  // checked, not the reserved fourth.
  EXPECT_EQ(e[0] | e[1] | e[2], 0);
  tb::DisposeHandle(p);
}

TEST_F(TiffReader, FiveSixFiveBecomesFiveFiveFive) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    TiffFile f;
    f.big = big;
    // Two pixels: red 31, green 63, blue 0; red 0, green 33, blue 31.
    const uint32_t a = 31u << 11 | 63u << 5, b = 33u << 5 | 31u;
    // The pixel words have to follow the file's byte order, which Build applies to the directory
    // but not to the strips.
    std::vector<uint8_t> px = big ? std::vector<uint8_t>{uint8_t(a >> 8), uint8_t(a), uint8_t(b >> 8), uint8_t(b)}
                                  : std::vector<uint8_t>{uint8_t(a), uint8_t(a >> 8), uint8_t(b), uint8_t(b >> 8)};
    f.Long(256, {2}).Long(257, {1}).Short(258, {5, 6, 5}).Short(259, {1}).Short(262, {2}).Short(277, {3});
    f.Long(278, {1});
    f.strips.push_back(px);
    int16_t err = 0;
    tb::Handle p = Read(f.Build(), &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(InfoOf(DibOf(p)).biBitCount, 16);
    // At 16 bits without a colour table the pixels start right after the 40-byte header.
    const uint8_t* d = DibOf(p) + 40;
    // Green loses its lowest bit: 63 becomes 31, and 33 in the second pixel becomes 16. The words
    // are low byte first in the bitmap for both kinds of file.
    EXPECT_EQ(d[0] | d[1] << 8, 31 << 10 | 31 << 5);
    EXPECT_EQ(d[2] | d[3] << 8, 16 << 5 | 31);
    tb::DisposeHandle(p);
  }
}

TEST_F(TiffReader, FormsNotTakenAreRefused) {
  struct Case {
    const char* what;
    std::function<void(TiffFile&)> change;
  };
  // Each change is applied to the same 4 x 2 grey picture before Build. Build keeps offsets and
  // counts that are already set, so the two offsets stand beside a single count, and the count of
  // 100000 beside a strip of 8 bytes.
  const Case cases[] = {
      {"transparency mask", [](TiffFile& f) { f.Short(262, {4}); }},
      {"CMYK", [](TiffFile& f) { f.Short(262, {5}); }},
      {"reduced image", [](TiffFile& f) { f.Long(254, {4}); }},
      {"2-bit grey", [](TiffFile& f) { f.Short(258, {2}); }},
      {"JPEG", [](TiffFile& f) { f.Short(259, {7}); }},
      {"PackBits at 8 bits", [](TiffFile& f) { f.Short(259, {32773}); }},
      {"two planes of RGB", [](TiffFile& f) { f.Short(258, {8, 8, 8}).Short(262, {2}).Short(277, {3}).Short(284, {2}); }},
      {"map on 16 bits",
       [](TiffFile& f) { f.Short(258, {5, 6, 5}).Short(262, {2}).Short(277, {3}).Short(320, std::vector<uint32_t>(6, 0)); }},
      {"map of the wrong size", [](TiffFile& f) { f.Short(262, {3}).Short(320, std::vector<uint32_t>(9, 0)); }},
      {"fill order 2", [](TiffFile& f) { f.Short(266, {2}); }},
      {"orientation 3", [](TiffFile& f) { f.Short(274, {3}); }},
      {"more offsets than counts", [](TiffFile& f) { f.Long(273, {8, 8}); }},
      {"strip past the end", [](TiffFile& f) { f.Long(279, {100000}); }},
      {"strip offset past the end", [](TiffFile& f) { f.Long(273, {0x7FFFFFF0}); }},
      {"width beyond 32767", [](TiffFile& f) { f.Long(256, {40000}); }},
      {"no width", [](TiffFile& f) { f.Drop(256); }},
      {"12 bits", [](TiffFile& f) { f.Short(258, {12}); }},
      {"two samples of grey", [](TiffFile& f) { f.Short(277, {2}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TiffFile f = Plain(4, 2, 8, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    c.change(f);
    int16_t err = 0;
    // A refusal has two signs, both checked: no handle, and error -1 rather than a file error.
    EXPECT_EQ(Read(f.Build(), &err), nullptr);
    EXPECT_EQ(err, -1);
  }
  // Cut short anywhere in the directory: refused, nothing read past the data.
  const std::vector<uint8_t> whole = Plain(4, 2, 8, 1, {1, 2, 3, 4, 5, 6, 7, 8}).Build();
  // The whole file is 130 bytes, so the cuts run 0, 7, 14 and so on to 126. The first two fall in
  // the header, 14 in the pixels, the rest in the directory; 126 leaves all nine entries and loses
  // just the offset of the next directory. The error may differ from cut to cut, so the check asks
  // for any but 0.
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    int16_t err = 0;
    EXPECT_EQ(Read(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), &err), nullptr);
    EXPECT_NE(err, 0);
  }
}

// A packed bitmap: header, table, rows bottom-up (top-down when topDown), pixel (x, y) from the top
// set by put(row, x, y).
std::vector<uint8_t> MakeDib(int32_t w, int32_t h, int bits, const std::vector<Rgb>& table,
                             const std::function<void(uint8_t*, int, int)>& put, bool topDown = false) {
  // Bitmap rows are padded to a multiple of 4 bytes: 10 pixels of 1 bit take 4 bytes, and 5 pixels
  // of 24 bits take 15, padded to 16.
  const int64_t row = (int64_t{w} * bits + 31) / 32 * 4;
  // Everything starts as 0. The 1-bit patterns rely on this, as they set bits with |=, and so do
  // the 32-bit ones that leave some bytes unwritten.
  std::vector<uint8_t> dib(40 + 4 * table.size() + static_cast<size_t>(row * h), 0);
  // A negative height marks a bitmap whose rows run from the top down.
  const w32::BITMAPINFOHEADER info{40, w, topDown ? -h : h, 1, static_cast<uint16_t>(bits), w32::BI_RGB,
                                   static_cast<uint32_t>(row * h), 0, 0, static_cast<uint32_t>(table.size()), 0};
  std::memcpy(dib.data(), &info, sizeof info);
  for (size_t i = 0; i < table.size(); ++i) {
    // Table entries are stored blue, green, red, with the fourth byte left at 0.
    dib[40 + 4 * i] = static_cast<uint8_t>(table[i].b);
    dib[40 + 4 * i + 1] = static_cast<uint8_t>(table[i].g);
    dib[40 + 4 * i + 2] = static_cast<uint8_t>(table[i].r);
  }
  uint8_t* px = dib.data() + 40 + 4 * table.size();
  for (int y = 0; y < h; ++y) {
    // Finds the row in memory for picture row y, so put can count y from the top in both forms:
    // bottom-up with h = 4, row 0 is the fourth in memory.
    uint8_t* r = px + (topDown ? y : h - 1 - y) * row;
    for (int x = 0; x < w; ++x) put(r, x, y);
  }
  return dib;
}

class TiffWriter : public picture_rig::PictureFolder {
 protected:
  // The bitmap written as TIFF data into name; the writer's result.
  int16_t Write(const std::string& name, const std::vector<uint8_t>& dib) {
    tb::Handle h = nullptr;
    // DIBToTIFFHdl hands over a handle that is released here once its bytes are in the file; a
    // failure's code goes back to the test unchanged.
    const int16_t err = DIBToTIFFHdl(&h, dib.data());
    if (err != 0) return err;
    Put(name, std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))));
    tb::DisposeHandle(h);
    return 0;
  }
  std::string Info(const std::string& name) { return picture_rig::Run("tiffinfo -s '" + Host(name) + "' 2>&1"); }
  // The image as PIL reads it: "width height mode", and its bytes (after convert(mode) when given).
  std::string Pil(const std::string& name, const std::string& mode, std::string* raw) {
    const std::string python = picture_rig::PilPython();
    // Without a Python that has PIL the result is empty and raw is left untouched, so callers test
    // the result before they look at raw.
    if (python.empty()) return "";
    const std::string script =
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nprint(im.size[0], im.size[1], im.mode)\n"
        "if sys.argv[3]: im = im.convert(sys.argv[3])\nopen(sys.argv[2], 'wb').write(im.tobytes())\n";
    // The script's arguments are the picture, the raw output file and the mode, in that order;
    // without a mode the pixels are written as PIL loaded them.
    const std::string out = Python(python, script, "'" + Host(name) + "' '" + Host("pil.raw") + "' '" + mode + "'");
    *raw = Bytes("pil.raw");
    return out;
  }
  // Reads a TIFF file back through the file layer.
  tb::Handle Back(const std::string& name) {
    // Fails the test on an error but still returns, so callers check the handle before using it.
    int16_t err = 0;
    tb::Handle p = ReadKind(name, 0, &err);
    EXPECT_EQ(err, 0);
    return p;
  }
};

// Pixel colour of a test pattern.
Rgb Pattern(int x, int y) { return Rgb{(x * 7 + y) % 256, (x * y) % 256, (255 - x - 3 * y) & 0xFF}; }

TEST_F(TiffWriter, EightBitsInLzwStripsOfAtMost8192Bytes) {
  std::vector<Rgb> table;
  for (int i = 0; i < 256; ++i) table.push_back(Rgb{i, 255 - i, i / 2});
  // x + y reaches 198 at most, so the index fits a byte without wrapping.
  const auto dib = MakeDib(100, 100, 8, table, [](uint8_t* r, int x, int y) { r[x] = static_cast<uint8_t>(x + y); });
  ASSERT_EQ(Write("p8.tif", dib), 0);
  if (picture_rig::HaveTool("tiffinfo")) {
    const std::string info = Info("p8.tif");
    // 8192 / 100 bytes a row gives 81 whole rows; the 100 rows then need a second strip of 19.
    EXPECT_NE(info.find("Rows/Strip: 81"), std::string::npos) << info;
    EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
    EXPECT_NE(info.find("palette"), std::string::npos) << info;
    EXPECT_NE(info.find("2 Strips:"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 96, 96 pixels/inch"), std::string::npos) << info;
  }
  std::string raw;
  const std::string pil = Pil("p8.tif", "", &raw);
  if (!pil.empty()) {
    EXPECT_EQ(pil, "100 100 P\n");
    ASSERT_EQ(raw.size(), 10000u);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(static_cast<uint8_t>(raw[i]), static_cast<uint8_t>(i % 100 + i / 100)) << i;
  }
  tb::Handle p = Back("p8.tif");
  ASSERT_NE(p, nullptr);
  // Rows 0, 33, 66 and 99 are looked at; the last lies in the second strip, which starts at row
  // 81.
  for (int y = 0; y < 100; y += 33) {
    for (int x = 0; x < 100; x += 9) EXPECT_EQ(PictPixel(p, x, y), table[static_cast<size_t>((x + y) % 256)]);
  }
  tb::DisposeHandle(p);
}

// A row takes 1000 x 3 = 3000 bytes, and this width is expected to be written as tiles instead of
// strips.
TEST_F(TiffWriter, WideTwentyFourBitsInTilesWithPredictor) {
  const auto dib = MakeDib(1000, 50, 24, {}, [](uint8_t* r, int x, int y) {
    const Rgb c = Pattern(x, y);
    r[3 * x] = static_cast<uint8_t>(c.b);
    r[3 * x + 1] = static_cast<uint8_t>(c.g);
    r[3 * x + 2] = static_cast<uint8_t>(c.r);
  });
  ASSERT_EQ(Write("wide24.tif", dib), 0);
  if (picture_rig::HaveTool("tiffinfo")) {
    const std::string info = Info("wide24.tif");
    EXPECT_NE(info.find("Tile Width: 96 Tile Length: 16"), std::string::npos) << info;
    EXPECT_NE(info.find("Predictor: horizontal differencing"), std::string::npos) << info;
    // 11 tiles across, 4 down.
    EXPECT_NE(info.find("44 Tiles:"), std::string::npos) << info;
  }
  std::string raw;
  const std::string pil = Pil("wide24.tif", "RGB", &raw);
  if (!pil.empty()) {
    EXPECT_EQ(pil, "1000 50 RGB\n");
    ASSERT_EQ(raw.size(), 150000u);
    // Every pixel is compared because the edge tiles are partly filled: the last column of tiles
    // holds 1000 - 960 = 40 pixels of its 96, the last row of tiles 2 lines of its 16.
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 1000; ++x) {
        const uint8_t* px = reinterpret_cast<const uint8_t*>(raw.data()) + 3 * (y * 1000 + x);
        ASSERT_EQ((Rgb{px[0], px[1], px[2]}), Pattern(x, y)) << x << "," << y;
      }
    }
  }
  tb::Handle p = Back("wide24.tif");
  ASSERT_NE(p, nullptr);
  // The steps of 7 and 37 end exactly on row 49 and column 999, so the lower right corner, in the
  // last tile, is among the pixels read back.
  for (int y = 0; y < 50; y += 7) {
    for (int x = 0; x < 1000; x += 37) EXPECT_EQ(PictPixel(p, x, y), Pattern(x, y));
  }
  tb::DisposeHandle(p);
}

TEST_F(TiffWriter, WideSixteenBitsInRawRgbRows) {
  const auto dib = MakeDib(1000, 3, 16, {}, [](uint8_t* r, int x, int y) {
    // Packs five bits a colour, red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4; the next
    // lines store the low byte first.
    const uint32_t v = static_cast<uint32_t>((x % 32) << 10 | (y * 9 % 32) << 5 | (31 - x % 32));
    r[2 * x] = static_cast<uint8_t>(v);
    r[2 * x + 1] = static_cast<uint8_t>(v >> 8);
  });
  ASSERT_EQ(Write("wide16.tif", dib), 0);
  if (picture_rig::HaveTool("tiffinfo")) {
    const std::string info = Info("wide16.tif");
    EXPECT_NE(info.find("Rows/Strip: 1"), std::string::npos) << info;
    EXPECT_NE(info.find("Compression Scheme: None"), std::string::npos) << info;
    EXPECT_EQ(info.find("Predictor"), std::string::npos) << info;
    EXPECT_NE(info.find("RGB color"), std::string::npos) << info;
  }
  std::string raw;
  const std::string pil = Pil("wide16.tif", "RGB", &raw);
  if (!pil.empty()) {
    ASSERT_EQ(raw.size(), 9000u);
    for (int x = 0; x < 1000; x += 13) {
      // Looks at the last of the three rows, y = 2, where the green value is 2 * 9 = 18.
      const uint8_t* px = reinterpret_cast<const uint8_t*>(raw.data()) + 3 * (2 * 1000 + x);
      // Five-bit levels are expected shifted up by 3 and not stretched to the full range: 31
      // becomes 248, and green 18 becomes 144.
      EXPECT_EQ((Rgb{px[0], px[1], px[2]}), (Rgb{(x % 32) << 3, (18 % 32) << 3, (31 - x % 32) << 3})) << x;
    }
  }
}

// The table puts white first, so a set bit means black, while the file has to say that 0 is black.
// The bits therefore have to be turned over for the picture to look the same.
TEST_F(TiffWriter, OneBitIsBlackIsZeroAndLooksTheSame) {
  // A white, black table: pixel 1 is black.
  const auto dib = MakeDib(10, 2, 1, {Rgb{255, 255, 255}, Rgb{0, 0, 0}},
                           [](uint8_t* r, int x, int y) { r[x / 8] |= static_cast<uint8_t>(((x + y) % 3 == 0) << (7 - x % 8)); });
  ASSERT_EQ(Write("mono.tif", dib), 0);
  if (picture_rig::HaveTool("tiffinfo")) {
    const std::string info = Info("mono.tif");
    EXPECT_NE(info.find("min-is-black"), std::string::npos) << info;
  }
  std::string raw;
  // Mode L gives one byte a pixel, 0 or 255 here, hence 20 bytes for the 10 x 2 picture.
  const std::string pil = Pil("mono.tif", "L", &raw);
  if (!pil.empty()) {
    ASSERT_EQ(raw.size(), 20u);
    for (int i = 0; i < 20; ++i) {
      // The set bits are those where x + y is a multiple of 3, and they have to come out black:
      // the first pixel, 0 + 0, is 0.
      EXPECT_EQ(static_cast<uint8_t>(raw[i]), (i % 10 + i / 10) % 3 == 0 ? 0 : 255) << i;
    }
  }
  tb::Handle p = Back("mono.tif");
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(PictPixel(p, i % 10, i / 10), (i % 10 + i / 10) % 3 == 0 ? (Rgb{0, 0, 0}) : (Rgb{255, 255, 255}));
  }
  tb::DisposeHandle(p);
}

TEST_F(TiffWriter, ThirtyTwoBitsCarryAnExtraSampleAndTopDownRowsStayOnTop) {
  const auto dib = MakeDib(
      5, 4, 32, {},
      [](uint8_t* r, int x, int y) {
        // Writes three of the four bytes; the fourth stays 0 from MakeDib.
        const Rgb c = Pattern(x, y);
        r[4 * x] = static_cast<uint8_t>(c.b);
        r[4 * x + 1] = static_cast<uint8_t>(c.g);
        r[4 * x + 2] = static_cast<uint8_t>(c.r);
      },
      true);
  ASSERT_EQ(Write("p32.tif", dib), 0);
  if (picture_rig::HaveTool("tiffinfo")) {
    const std::string info = Info("p32.tif");
    EXPECT_NE(info.find("Extra Samples: 1<assoc-alpha>"), std::string::npos) << info;
    EXPECT_NE(info.find("Predictor: horizontal differencing"), std::string::npos) << info;
  }
  tb::Handle p = Back("p32.tif");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(InfoOf(DibOf(p)).biBitCount, 32);
  for (int y = 0; y < 4; ++y) {
    // Rows turned upside down would show at once: the top left pixel is (0, 0, 255), and row 3
    // would put (3, 0, 246) there.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PictPixel(p, x, y), Pattern(x, y));
  }
  tb::DisposeHandle(p);
}

// A TIFF of four samples read back keeps its fourth sample as the picture's alpha channel: taken by
// nearest pixel at the picture's size or another, rows from the top; a picture whose fourth bytes
// are all 0, one of 24 bits, a nil picture and sizes outside 1..32767 have none.
TEST_F(TiffWriter, TheFourthSampleIsThePicturesAlphaChannel) {
  // Gives the six pixels six different values, 5, 45, 85 above and 105, 145, 185 below, so a
  // swapped row or column cannot pass.
  const auto alphaOf = [](int x, int y) { return static_cast<uint8_t>(40 * x + 100 * y + 5); };
  // Writes the fourth bytes and leaves the colours at 0, so a value found in the plane cannot come
  // from a colour.
  const auto withAlpha = MakeDib(3, 2, 32, {}, [&](uint8_t* r, int x, int y) { r[4 * x + 3] = alphaOf(x, y); });
  const auto noAlpha = MakeDib(3, 2, 32, {}, [](uint8_t* r, int x, int) { r[4 * x + 1] = 90; });
  const auto rgb = MakeDib(3, 2, 24, {}, [](uint8_t* r, int x, int) { r[3 * x] = 90; });
  ASSERT_EQ(Write("alpha.tif", withAlpha), 0);
  ASSERT_EQ(Write("noalpha.tif", noAlpha), 0);
  ASSERT_EQ(Write("rgb.tif", rgb), 0);
  tb::Handle a = Back("alpha.tif"), none = Back("noalpha.tif"), plain = Back("rgb.tif");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(none, nullptr);
  ASSERT_NE(plain, nullptr);
  const auto pict = [](tb::Handle h) { return reinterpret_cast<tb::PicHandle>(h); };
  std::vector<uint8_t> alpha;
  ASSERT_TRUE(PictAlphaPlane(pict(a), 3, 2, &alpha));
  ASSERT_EQ(alpha.size(), 6u);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(alpha[static_cast<size_t>(y * 3 + x)], alphaOf(x, y)) << x << " " << y;
  }
  // Twice the size: each pixel's alpha fills a 2 x 2 block.
  ASSERT_TRUE(PictAlphaPlane(pict(a), 6, 4, &alpha));
  for (int y = 0; y < 4; ++y) {
    // Halving both coordinates finds the source pixel: (5, 3) takes its alpha from (2, 1), which
    // is 185.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(alpha[static_cast<size_t>(y * 6 + x)], alphaOf(x / 2, y / 2)) << x << " " << y;
  }
  struct Refused {
    const char* what;
    tb::Handle picture;
    int32_t w, h;
  };
  const Refused refused[] = {{"fourth bytes all 0", none, 3, 2}, {"24 bits", plain, 3, 2}, {"nil", nullptr, 3, 2},
                             {"a width of 0", a, 0, 2}, {"a height past 32767", a, 3, 40000}};
  for (const Refused& r : refused) {
    // The vector is filled beforehand so that finding it empty shows that the refused call cleared
    // it.
    alpha.assign(3, 1);
    EXPECT_FALSE(PictAlphaPlane(pict(r.picture), r.w, r.h, &alpha)) << r.what;
    EXPECT_TRUE(alpha.empty()) << r.what;
  }
  for (tb::Handle h : {a, none, plain}) tb::DisposeHandle(h);
}

TEST_F(TiffWriter, BitmapsItCannotWriteAreRefused) {
  auto none = [](uint8_t*, int, int) {};
  std::vector<uint8_t> twoBit = MakeDib(4, 4, 8, {}, none);
  // Patches the header in place. Byte 14 is the low byte of the bit count, byte 16 that of the
  // compression, where 3 means colour masks and 1 means run lengths, and byte 4 that of the width,
  // which turns 4 into 0.
  twoBit[14] = 2;
  std::vector<uint8_t> fields = MakeDib(4, 4, 16, {}, none);
  fields[16] = 3;
  std::vector<uint8_t> rle = MakeDib(4, 4, 8, {}, none);
  rle[16] = 1;
  std::vector<uint8_t> empty = MakeDib(4, 4, 24, {}, none);
  empty[4] = 0;
  for (const auto* d : {&twoBit, &fields, &rle, &empty}) {
    // Starts from a value that is not null, so the check below shows that a refusal sets the
    // handle to null.
    tb::Handle h = reinterpret_cast<tb::Handle>(1);
    EXPECT_EQ(DIBToTIFFHdl(&h, d->data()), -1);
    EXPECT_EQ(h, nullptr);
  }
}

// Kind '4' through the file layer: any picture converted at the depth code, read back equal.
TEST_F(TiffWriter, PicturesSaveAsTiffAtTheDepthCode) {
  tb::Handle pict = picture_rig::MakePicture(30, 20, [](int x, int y) { return Pattern(x, y); });
  ASSERT_EQ(WriteKind("pict.tif", '4', pict, 24, 0), 0);
  tb::Handle p = Back("pict.tif");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(InfoOf(DibOf(p)).biBitCount, 24);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) ASSERT_EQ(PictPixel(p, x, y), Pattern(x, y));
  }
  tb::DisposeHandle(p);
  // Code 40 with a last argument of 1 is expected to give a grey picture of 8 bits, so equal red,
  // green and blue are checked instead of the pattern's own colours.
  ASSERT_EQ(WriteKind("grey.tif", '4', pict, 40, 1), 0);
  p = Back("grey.tif");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(InfoOf(DibOf(p)).biBitCount, 8);
  const Rgb c = PictPixel(p, 3, 3);
  EXPECT_TRUE(c.r == c.g && c.g == c.b);
  tb::DisposeHandle(p);
  // 12 is no depth code the writer takes, and the refusal here is -1111, not the -1 of the bitmap
  // writer.
  EXPECT_EQ(WriteKind("bad.tif", '4', pict, 12, 0), -1111);
  // The picture is still the test's after the three writes, so it is released here.
  tb::DisposeHandle(pict);
}

// Files another writer lays out otherwise (tiles of 16 x 16 with LZW and predictor, PackBits at one
// bit, strips of five rows) read with the same pixels.
TEST_F(TiffWriter, OtherLayoutsOfTheSameImageReadTheSame) {
  if (!picture_rig::HaveTool("tiffcp")) GTEST_SKIP() << "libtiff-tools is not installed";
  const auto rgb = MakeDib(30, 20, 24, {}, [](uint8_t* r, int x, int y) {
    const Rgb c = Pattern(x, y);
    r[3 * x] = static_cast<uint8_t>(c.b);
    r[3 * x + 1] = static_cast<uint8_t>(c.g);
    r[3 * x + 2] = static_cast<uint8_t>(c.r);
  });
  ASSERT_EQ(Write("rgb.tif", rgb), 0);
  // Here black comes first in the table, so a set bit is white, the reverse of the one-bit test
  // above.
  const auto mono = MakeDib(30, 20, 1, {Rgb{0, 0, 0}, Rgb{255, 255, 255}},
                            [](uint8_t* r, int x, int y) { r[x / 8] |= static_cast<uint8_t>(((x * y) % 5 == 0) << (7 - x % 8)); });
  ASSERT_EQ(Write("mono.tif", mono), 0);
  struct Case {
    const char* from;
    const char* options;
  };
  // The 16 x 16 tiles cover 30 x 20 pixels as two by two, with the right and lower ones reaching
  // past the picture. lzw:2 adds horizontal differencing, and -B writes a big-endian file.
  const Case cases[] = {{"rgb.tif", "-t -w 16 -l 16 -c lzw:2"}, {"rgb.tif", "-s -r 5 -c lzw"}, {"rgb.tif", "-c none -B"},
                        {"mono.tif", "-c packbits"}, {"mono.tif", "-t -w 16 -l 16 -c none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + c.options);
    picture_rig::Run(std::string("tiffcp ") + c.options + " '" + Host(c.from) + "' '" + Host("other.tif") + "' 2>&1");
    tb::Handle p = Back("other.tif");
    ASSERT_NE(p, nullptr);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 30; ++x) {
        // Both sources are 30 x 20, so one loop serves; the source's name chooses which pattern
        // the pixels must match.
        if (std::string(c.from) == "rgb.tif") {
          ASSERT_EQ(PictPixel(p, x, y), Pattern(x, y)) << x << "," << y;
        } else {
          ASSERT_EQ(PictPixel(p, x, y), (x * y) % 5 == 0 ? (Rgb{255, 255, 255}) : (Rgb{0, 0, 0})) << x << "," << y;
        }
      }
    }
    tb::DisposeHandle(p);
  }
}

}  // namespace tiff_pictures_test
