// FreeType faces, glyph rendering and the glyph cache.
#include "platform/toolbox/quickdraw_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/toolbox/fonts.h"

namespace tb::qdraw {
namespace {

// Turns a font, size, style and character byte into a one-bit glyph image, and a strike into its
// line metrics, through FreeType. FaceFor opens each font file once and shares the face, so
// SetSize has to run before metrics are read or a glyph is loaded, and a slant must be undone
// after use. Finished images live in gGlyphs, with gLast as a quick table over it for the strike
// used last. Bitmap fonts have only fixed strikes, so their results are stretched by StrikeScale.
constexpr int16_t kDefaultSize = 12;
constexpr int16_t kMaxSize = 512;
constexpr size_t kMaxCachedGlyphs = 8192;

FT_Library gLibrary = nullptr;
// Remembers a failed start of FreeType, so that later calls give up at once and do not try again.
bool gLibraryFailed = false;
// Open faces by file path. A null face marks a file that could not be opened, which is then not
// tried again.
std::map<std::string, FT_Face> gFaces;
std::unordered_map<uint64_t, GlyphImage> gGlyphs;
uint32_t gGlyphsCleared = 0;  // times the cache was emptied: pointers into it held elsewhere expire

// The glyphs of the strike drawn last, by character byte, so that a run of text in one strike does
// not look every character up in the cache.
struct LastStrike {
  // All ones can never match a strike, whose low eight bits are zero, so the table starts out as
  // belonging to none.
  uint64_t key = ~uint64_t{0};
  uint32_t cleared = 0;
  // Borrowed from gGlyphs. Its elements keep their addresses while the map grows, so only emptying
  // it makes these pointers dangle.
  const GlyphImage* glyphs[256] = {};
};
LastStrike gLast;

// Windows-1252 bytes 0x80..0x9F as Unicode; the rest of the page is Latin-1.
constexpr uint16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint32_t ToUnicode(uint8_t ch) { return (ch >= 0x80 && ch < 0xA0) ? k1252High[ch - 0x80] : ch; }

bool HaveLibrary() {
  if (gLibrary == nullptr) {
    if (gLibraryFailed) return false;
    if (FT_Init_FreeType(&gLibrary) != 0) {
      gLibraryFailed = true;
      gLibrary = nullptr;
      return false;
    }
  }
  return true;
}

// Returns a shared face that stays open: callers must not close it, and must not rely on the size
// or transform a previous user left in it.
FT_Face FaceFor(const StrikeSpec& spec, bool* syntheticBold) {
  if (!HaveLibrary()) return nullptr;
  const char* path = FontFileFor(spec.font, spec.face, syntheticBold);
  if (path == nullptr) return nullptr;
  auto it = gFaces.find(path);
  if (it != gFaces.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(gLibrary, path, 0, &face) != 0) face = nullptr;
  gFaces.emplace(path, face);
  return face;
}

bool IsStrikeFace(FT_Face face) { return !FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0 && face->available_sizes != nullptr; }

// The pixel size of a strike of a bitmap font.
int32_t StrikePixels(const FT_Bitmap_Size& s) { return s.y_ppem > 0 ? static_cast<int32_t>((s.y_ppem + 32) >> 6) : s.height; }

bool SetSize(FT_Face face, int16_t size) {
  if (!IsStrikeFace(face)) return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) == 0;
  // A bitmap font draws from the strike nearest the size (the smaller one of two as near).
  int best = 0;
  int32_t bestGap = INT32_MAX;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const int32_t gap = std::abs(StrikePixels(face->available_sizes[i]) - size);
    // With strikes of 10 and 12 pixels and a size of 11 both gaps are 1, and the 10 is chosen.
    if (gap < bestGap || (gap == bestGap && StrikePixels(face->available_sizes[i]) < StrikePixels(face->available_sizes[best]))) {
      best = i;
      bestGap = gap;
    }
  }
  return FT_Select_Size(face, best) == 0;
}

// How much a bitmap font's strike selected by SetSize is stretched to the size asked for (as
// QuickDraw scales a bitmap font to a size it has no strike of); 1 for an outline font.
double StrikeScale(FT_Face face, int16_t size) {
  // Reads the size selected in the face, so SetSize must come first. A 12-pixel strike asked for
  // at 18 gives 1.5.
  if (!IsStrikeFace(face) || face->size == nullptr || face->size->metrics.y_ppem == 0) return 1.0;
  return static_cast<double>(size) / face->size->metrics.y_ppem;
}

// A glyph image of a strike stretched by f (nearest pixel).
void ScaleGlyphImage(GlyphImage* img, double f) {
  // At 1.5 a width of 5 becomes 8 (7.5 rounded), and column 7 reads source column 4. The advance
  // is left alone, because GetGlyphImage has already stretched it.
  const auto w = static_cast<int32_t>(std::lround(img->width * f)), h = static_cast<int32_t>(std::lround(img->rows * f));
  std::vector<uint8_t> bits(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)), 0);
  for (int32_t y = 0; y < h; ++y) {
    const auto sy = std::min<int32_t>(img->rows - 1, static_cast<int32_t>(y / f));
    for (int32_t x = 0; x < w; ++x) {
      const auto sx = std::min<int32_t>(img->width - 1, static_cast<int32_t>(x / f));
      bits[static_cast<size_t>(y * w + x)] = img->bits[static_cast<size_t>(sy * img->width + sx)];
    }
  }
  img->width = std::max(w, 0);
  img->rows = std::max(h, 0);
  img->left = static_cast<int32_t>(std::lround(img->left * f));
  img->top = static_cast<int32_t>(std::lround(img->top * f));
  img->bits = std::move(bits);
}

}  // namespace

uint32_t CharToUnicode(uint8_t ch) { return ToUnicode(ch); }

// Opens a face of its own, apart from gFaces, and closes it before returning. The outputs are
// written only when the result is true.
bool ReadFontFileFamily(const std::string& path, std::string* family, bool* bold, bool* italic) {
  if (!HaveLibrary()) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(gLibrary, path.c_str(), 0, &face) != 0 || face == nullptr) return false;
  const bool drawable = (FT_IS_SCALABLE(face) || IsStrikeFace(face)) && face->family_name != nullptr &&
                        face->family_name[0] != '\0';
  if (drawable) {
    *family = face->family_name;
    if (family->size() > 255) family->resize(255);
    *bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    *italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  }
  // The family name belongs to the face, so it has to be copied before this.
  FT_Done_Face(face);
  return drawable;
}

std::vector<int16_t> FixedStrikeSizes(int16_t font) {
  std::vector<int16_t> sizes;
  bool synthBold = false;
  FT_Face face = FaceFor(StrikeSpec{font, kDefaultSize, normal}, &synthBold);
  if (face == nullptr || !IsStrikeFace(face)) return sizes;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const int32_t px = StrikePixels(face->available_sizes[i]);
    if (px > 0 && px <= kMaxSize) sizes.push_back(static_cast<int16_t>(px));
  }
  // Sorting comes first because unique drops only neighbouring duplicates.
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

int16_t EffectiveTextSize(int16_t txSize) {
  if (txSize <= 0) return kDefaultSize;
  return std::min(txSize, kMaxSize);
}

bool GetStrikeInfo(const StrikeSpec& spec, StrikeInfo* info) {
  bool synthBold = false;
  FT_Face face = FaceFor(spec, &synthBold);
  const int16_t size = EffectiveTextSize(spec.size);
  // On failure the caller still gets usable numbers made from the size: 12 gives ascent 12,
  // descent 3, widest 12 and leading 0.
  if (face == nullptr || !SetSize(face, size)) {
    *info = StrikeInfo{size, size / 4, size, 0};
    return false;
  }
  const FT_Size_Metrics& m = face->size->metrics;
  const double f = StrikeScale(face, size);
  auto scaled = [f](FT_Pos v) { return f == 1.0 ? v : static_cast<FT_Pos>(std::lround(static_cast<double>(v) * f)); };
  // FreeType's metrics are in 1/64 pixel and are rounded up here so that no row is cut off: 592
  // (9.25 pixels) becomes 10. The descender is negative below the baseline, hence the sign change.
  info->ascent = static_cast<int32_t>((scaled(m.ascender) + 63) >> 6);
  info->descent = static_cast<int32_t>((-scaled(m.descender) + 63) >> 6);
  info->widMax = static_cast<int32_t>((scaled(m.max_advance) + 63) >> 6) + (synthBold ? 1 : 0);
  const auto height = static_cast<int32_t>((scaled(m.height) + 32) >> 6);
  // The height is rounded to nearest but ascent and descent upwards, so the difference can fall
  // below zero: height 12 with 10 and 3 would give -1.
  info->leading = std::max(0, height - info->ascent - info->descent);
  return true;
}

// The pointer belongs to the cache and holds only until the cache is emptied, which a later call
// for a new glyph may do; callers must not keep it across calls.
const GlyphImage* GetGlyphImage(const StrikeSpec& spec, uint8_t ch) {
  const bool fract = GetFractEnable();
  const Style face = static_cast<Style>(spec.face & (bold | italic));
  const int16_t size = EffectiveTextSize(spec.size);
  // The character takes bits 0 to 7, the fractional flag bit 8, the style starts at bit 9, the
  // size at bit 17 and the font at bit 33. Anything else that changes the image must join the key,
  // or a wrong glyph would be returned.
  const uint64_t key = (uint64_t{static_cast<uint16_t>(spec.font)} << 33) | (uint64_t{static_cast<uint16_t>(size)} << 17) |
                       (uint64_t{face} << 9) | (uint64_t{fract} << 8) | ch;
  const uint64_t strike = key & ~uint64_t{0xFF};
  if (gLast.key != strike || gLast.cleared != gGlyphsCleared) {
    gLast.key = strike;
    gLast.cleared = gGlyphsCleared;
    std::fill(std::begin(gLast.glyphs), std::end(gLast.glyphs), nullptr);
  }
  if (gLast.glyphs[ch] != nullptr) return gLast.glyphs[ch];
  auto it = gGlyphs.find(key);
  if (it != gGlyphs.end()) return gLast.glyphs[ch] = &it->second;

  bool synthBold = false;
  FT_Face ftFace = FaceFor(StrikeSpec{spec.font, size, face}, &synthBold);
  if (ftFace == nullptr || !SetSize(ftFace, size)) return nullptr;
  if (face & italic) {
    FT_Matrix slant{0x10000, 0x3333, 0, 0x10000};  // x' = x + 0.2 y
    // The transform stays on the shared face after this call, so it is reset once the glyph is
    // made.
    FT_Set_Transform(ftFace, &slant, nullptr);
  } else {
    FT_Set_Transform(ftFace, nullptr, nullptr);
  }
  // If loading fails, this empty image with no advance is cached and returned, not null.
  GlyphImage img{0, 0, 0, 0, 0, {}};
  const FT_UInt index = FT_Get_Char_Index(ftFace, ToUnicode(ch));
  if (FT_Load_Glyph(ftFace, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0) {
    FT_GlyphSlot slot = ftFace->glyph;
    if (synthBold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // Widens the outline sideways only, by at least one pixel (64); above size 32 it grows, so
      // 48 gives 96, or 1.5 pixels. It must happen before rendering.
      FT_Outline_EmboldenXY(&slot->outline, std::max<FT_Pos>(64, size * 2), 0);
    }
    const double f = StrikeScale(ftFace, size);
    if (IsStrikeFace(ftFace)) {
      // A bitmap glyph has no unhinted advance: its strike's, stretched.
      img.advance = static_cast<int32_t>(std::lround(static_cast<double>(slot->advance.x) * f));
    } else {
      // The linear advance is in 1/65536 pixel, and the shift brings it to 1/64: 7.5 pixels is
      // 491520, which becomes 480.
      img.advance = fract ? static_cast<int32_t>(slot->linearHoriAdvance >> 10) : static_cast<int32_t>(slot->advance.x);
    }
    // Rounds to whole pixels: 480 becomes 512, which is 8 pixels.
    if (!fract) img.advance = (img.advance + 32) & ~63;
    if (synthBold) img.advance += 64;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
      const FT_Bitmap& bm = slot->bitmap;
      img.left = slot->bitmap_left;
      img.top = slot->bitmap_top;
      img.width = static_cast<int32_t>(bm.width);
      img.rows = static_cast<int32_t>(bm.rows);
      img.bits.assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.rows), 0);
      const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
      for (int32_t y = 0; y < img.rows; ++y) {
        const unsigned char* row = bm.buffer + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        for (int32_t x = 0; x < img.width; ++x) {
          // Mono rows pack eight pixels a byte, leftmost in the top bit: column 10 is byte 1,
          // shifted right by 5. Other bitmaps are read as one byte a pixel and cut at half
          // intensity.
          if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            img.bits[static_cast<size_t>(y * img.width + x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
          } else {
            img.bits[static_cast<size_t>(y * img.width + x)] = row[x] >= 128 ? 1 : 0;
          }
        }
      }
      if (f != 1.0) ScaleGlyphImage(&img, f);
    }
  }
  FT_Set_Transform(ftFace, nullptr, nullptr);
  // The whole cache is dropped at once. Raising the counter and resetting the key keep gLast from
  // handing out its dangling pointers.
  if (gGlyphs.size() >= kMaxCachedGlyphs) {
    gGlyphs.clear();
    ++gGlyphsCleared;
    gLast.key = ~uint64_t{0};
  }
  const GlyphImage* made = &gGlyphs.emplace(key, std::move(img)).first->second;
  // False just after the cache was emptied; the next call then clears the table before using it.
  if (gLast.key == strike) gLast.glyphs[ch] = made;
  return made;
}

}  // namespace tb::qdraw
