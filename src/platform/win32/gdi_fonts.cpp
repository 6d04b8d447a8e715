/*
 * Matches Win32 logical fonts to TrueType files and answers enumeration, width, outline and metric
 * queries through FreeType. EnsureFaces scans the font folders once into gFaces and adds copies
 * under Windows family names. CreateFontIndirectA stores an index into gFaces in the font object;
 * later queries go from the context's selected font through FontFace to that entry, and through
 * OpenFace to the FreeType face. Glyphs are loaded in font units and scaled here by FontScale.
 * Because fonts hold indexes, gFaces may only grow at its end once fonts exist.
 */
#include "platform/win32/gdi_fonts.h"

#include <ft2build.h>
#include <iconv.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "platform/toolbox/intl.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/gdi_objects.h"

namespace w32 {
namespace {

// AddFile admits no entry with an em of 0 or without character sets, so FontScale can divide by
// em. An alias entry has the path of the real file but a Windows family name.
struct Face {
  std::string family;
  std::string path;
  LONG weight;
  bool italic;
  UINT em;
  std::vector<BYTE> charsets;
};

struct CharsetProbe {
  BYTE charset;
  uint32_t letter;  // a letter every font of the set has
};

// A set counts as supported when its one probe letter has a glyph. The order here is the order in
// Face::charsets, so enumeration that reports one set per face gives ANSI_CHARSET whenever the
// font has U+00E9.
constexpr CharsetProbe kProbes[] = {
    {ANSI_CHARSET, 0x00E9},       {EASTEUROPE_CHARSET, 0x0151}, {RUSSIAN_CHARSET, 0x0416},
    {GREEK_CHARSET, 0x03A9},      {TURKISH_CHARSET, 0x011F},    {BALTIC_CHARSET, 0x0173},
    {SHIFTJIS_CHARSET, 0x3042},   {HANGUL_CHARSET, 0xAC00},
};

FT_Library gLib = nullptr;
// Remembers a failed start so that Lib does not try again on each call.
bool gLibFailed = false;
bool gFacesReady = false;
std::vector<Face> gFaces;
// Holds null for files that failed to open, so they are not retried. The faces stay open and are
// shared by path.
std::map<std::string, FT_Face> gOpen;

FT_Library Lib() {
  if (gLib == nullptr && !gLibFailed && FT_Init_FreeType(&gLib) != 0) {
    gLib = nullptr;
    gLibFailed = true;
  }
  return gLib;
}

// The cache owns the face it returns, so callers must not release it. Just the first face of a
// file is used.
FT_Face OpenFace(const std::string& path) {
  auto it = gOpen.find(path);
  if (it != gOpen.end()) return it->second;
  FT_Face face = nullptr;
  // Lib() has to come first in the condition, as it is what fills gLib.
  if (Lib() == nullptr || FT_New_Face(gLib, path.c_str(), 0, &face) != 0) face = nullptr;
  gOpen.emplace(path, face);
  return face;
}

// With a null buffer and length 0, FreeType reports the table's size without loading it. Fonts
// with PostScript outlines have no glyf table and drop out here.
bool IsGlyfFace(FT_Face face) {
  if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face)) return false;
  FT_ULong len = 0;
  return FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &len) == 0 && len > 0;
}

// Order matters: when two folders hold the same family, weight and slant, AddFile keeps the first,
// so MX_FONT_DIR takes precedence.
std::vector<std::string> FontDirs() {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("MX_FONT_DIR"); env != nullptr && *env != '\0') dirs.emplace_back(env);
  dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
  dirs.emplace_back("/usr/share/fonts/truetype/liberation2");
  dirs.emplace_back("/usr/share/fonts/truetype/liberation");
  return dirs;
}

// The fold works byte by byte, so texts of different length cannot match.
bool SameText(const std::string& a, const char* b) {
  if (b == nullptr) return false;
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (tb::Win1252Lower(static_cast<unsigned char>(a[i])) != tb::Win1252Lower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

void AddFile(const std::filesystem::path& p) {
  FT_Face face = OpenFace(p.string());
  if (face == nullptr || !IsGlyfFace(face) || face->family_name == nullptr) return;
  Face f;
  f.family = face->family_name;
  f.path = p.string();
  f.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  f.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? FW_BOLD : FW_NORMAL;
  // The style flag tells just bold from normal; the OS/2 table gives the real weight when it lies
  // in 100 to 1000. FreeType marks a missing table with version 0xFFFF.
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass >= 100 && os2->usWeightClass <= 1000) {
    f.weight = os2->usWeightClass;
  }
  f.em = face->units_per_EM;
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
    for (const CharsetProbe& probe : kProbes) {
      if (FT_Get_Char_Index(face, probe.letter) != 0) f.charsets.push_back(probe.charset);
    }
  }
  // A font with no Unicode character map, or with none of the probe letters, is left out.
  if (f.em == 0 || f.charsets.empty()) return;
  for (const Face& old : gFaces) {
    if (old.family == f.family && old.weight == f.weight && old.italic == f.italic) return;  // first folder wins
  }
  gFaces.push_back(std::move(f));
}

// The Windows family names and the families that stand for them, best first.
struct Alias {
  const char* windowsName;
  // Tried in order; the first family that is installed supplies the faces.
  const char* families[2];
};
constexpr Alias kAliases[] = {
    {"Arial", {"Liberation Sans", "DejaVu Sans"}},
    {"Times New Roman", {"Liberation Serif", "DejaVu Serif"}},
    {"Courier New", {"Liberation Mono", "DejaVu Sans Mono"}},
};

// The TrueType files of a folder in the order of their names; the count of faces added.
int AddFolderFiles(const std::string& dir) {
  const size_t before = gFaces.size();
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // The error_code overloads do not throw for a missing folder: the loop does not run and the
  // count is 0.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    std::string ext = p.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".ttf" && it->is_regular_file(ec)) files.push_back(p);
  }
  // Directory order is unspecified, and the order decides which of two equal faces AddFile keeps.
  std::sort(files.begin(), files.end());
  for (const auto& p : files) AddFile(p);
  return static_cast<int>(gFaces.size() - before);
}

void EnsureFaces() {
  if (gFacesReady) return;
  // Set before the scan, so a machine without fonts is not searched again on each call.
  gFacesReady = true;
  for (const std::string& dir : FontDirs()) AddFolderFiles(dir);
  // Aliases are looked up in this copy, because gFaces grows inside the loop, which would
  // invalidate references into it.
  const std::vector<Face> real = gFaces;
  for (const Alias& a : kAliases) {
    bool have = false;
    for (const Face& f : real) have = have || SameText(f.family, a.windowsName);
    // An installed font that really has the Windows name is used as it is.
    if (have) continue;
    for (const char* fam : a.families) {
      bool found = false;
      for (const Face& f : real) {
        if (f.family != fam) continue;
        Face copy = f;
        copy.family = a.windowsName;
        gFaces.push_back(copy);
        found = true;
      }
      // All styles come from one family; the second is not used to fill gaps in the first.
      if (found) break;
    }
  }
  // The one sort of the list, done before a font can hold an index. It keeps a family's faces
  // together, lightest and upright first, which EnumFontFamiliesA relies on.
  std::stable_sort(gFaces.begin(), gFaces.end(), [](const Face& a, const Face& b) {
    if (a.family != b.family) return a.family < b.family;
    if (a.weight != b.weight) return a.weight < b.weight;
    return a.italic < b.italic;
  });
}

// Null for an unknown context and for the stock system font, whose face is -1. The pointer leads
// into gFaces and is good until faces are added.
const Face* FontFace(HDC hdc) {
  const GdiObject* font = GetSelectedObject(hdc, kGdiFont);
  if (font == nullptr || font->face < 0 || font->face >= static_cast<int>(gFaces.size())) return nullptr;
  return &gFaces[static_cast<size_t>(font->face)];
}

// Logical units per font unit of the selected font.
double FontScale(HDC hdc, const Face& face, FT_Face ft) {
  const GdiObject* font = GetSelectedObject(hdc, kGdiFont);
  const LONG h = font->lf.lfHeight;
  double emPixels;
  // A negative height is the em size itself: -12 means 12 pixels per em.
  if (h < 0) {
    emPixels = -static_cast<double>(h);
  } else if (h > 0) {
    // A positive height is the whole cell. FreeType's descender is negative, so ascender 1900 and
    // descender -500 make a cell of 2400; height 20 with an em of 2048 then gives 20 * 2048 /
    // 2400, about 17.07 pixels per em.
    const double cell = static_cast<double>(ft->ascender) - ft->descender;
    emPixels = cell > 0 ? h * static_cast<double>(face.em) / cell : h;
  } else {
    emPixels = 16.0;
  }
  return emPixels / face.em;
}

int32_t ToFixed(double v) {
  const double f = std::round(v * 65536.0);
  // Clamped first, since converting a double outside the range of int32_t is undefined. In 16.16
  // form 1.5 becomes 98304.
  return static_cast<int32_t>(std::clamp(f, -2147483647.0, 2147483647.0));
}

// The whole part rounds down and the fraction is counted upwards from it: -0.25 is -16384 in fixed
// form, stored as value -1 and fract 0xC000, that is -1 + 0.75.
POINTFX ToPointFx(double x, double y) {
  const int32_t fx = ToFixed(x), fy = ToFixed(y);
  POINTFX p;
  p.x.fract = static_cast<WORD>(fx & 0xFFFF);
  p.x.value = static_cast<int16_t>(fx >> 16);
  p.y.fract = static_cast<WORD>(fy & 0xFFFF);
  p.y.value = static_cast<int16_t>(fy >> 16);
  return p;
}

// A double-byte character (lead byte x 256 + trail byte) of the Japanese (Shift-JIS) or Korean
// character set as a Unicode code point; 0 when the bytes are no character of the set.
uint32_t DoubleByteToUnicode(UINT ch, BYTE charset) {
  const char* set = charset == SHIFTJIS_CHARSET ? "CP932" : "CP949";
  iconv_t cd = iconv_open("UTF-32LE", set);
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  // The lead byte goes first: 0x82A0 becomes the bytes 82 A0, which CP932 maps to U+3042.
  char in[2] = {static_cast<char>((ch >> 8) & 0xFF), static_cast<char>(ch & 0xFF)};
  unsigned char out[8] = {};
  char* inp = in;
  char* outp = reinterpret_cast<char*>(out);
  size_t inLeft = 2, outLeft = sizeof out;
  const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  // Exactly one UTF-32 character, four bytes, must come out; two bytes that convert as two
  // separate characters give eight and are refused.
  if (done == static_cast<size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 4) return 0;
  return uint32_t{out[0]} | (uint32_t{out[1]} << 8) | (uint32_t{out[2]} << 16) | (uint32_t{out[3]} << 24);
}

// Codes above 0xFF are taken as Unicode already. Bytes go through UTF-8, which is decoded here:
// 0x80, the euro sign, comes back as E2 82 AC and gives 0x20AC.
uint32_t CharToUnicode(UINT ch) {
  if (ch > 0xFF) return ch;
  const char byte = static_cast<char>(ch);
  const std::string utf8 = tb::Win1252ToUtf8(&byte, 1);
  const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
  if (utf8.size() == 1) return u[0];
  if (utf8.size() == 2) return ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu);
  if (utf8.size() == 3) return ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
  return ch;
}

// The glyph of a character loaded unscaled; null when the context has no TrueType font.
FT_Face LoadGlyph(HDC hdc, UINT ch, const Face** faceOut) {
  EnsureFaces();
  const Face* face = FontFace(hdc);
  if (face == nullptr) return nullptr;
  FT_Face ft = OpenFace(face->path);
  if (ft == nullptr || FT_Select_Charmap(ft, FT_ENCODING_UNICODE) != 0) return nullptr;
  // A code above a byte is a double-byte character in a font of a double-byte set; a character
  // the face lacks has no glyph (not the face's "missing" box).
  const GdiObject* font = GetSelectedObject(hdc, kGdiFont);
  const BYTE charset = font != nullptr ? font->lf.lfCharSet : ANSI_CHARSET;
  const bool doubleByte = ch > 0xFF && (charset == SHIFTJIS_CHARSET || charset == HANGUL_CHARSET);
  const uint32_t code = doubleByte ? DoubleByteToUnicode(ch, charset) : CharToUnicode(ch);
  const FT_UInt index = code != 0 ? FT_Get_Char_Index(ft, code) : 0;
  // Applies to double-byte characters; for other codes index 0 goes on and loads the face's glyph
  // 0.
  if (doubleByte && index == 0) return nullptr;
  // Gives coordinates in font units; the callers multiply by FontScale. The glyph sits in the
  // face's single slot, so the next load on the same face replaces it.
  if (FT_Load_Glyph(ft, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return nullptr;
  if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
  *faceOut = face;
  return ft;
}

// Builds the GGO_NATIVE byte layout: per contour a polygon header, then records of a type, a point
// count and the points. Sizes and counts are not known in advance, so they are patched in
// afterwards. Each contour needs BeginContour, its points, then EndContour.
class OutlineWriter {
 public:
  explicit OutlineWriter(double scale) : scale_(scale) {}

  void BeginContour(const FT_Vector& start) {
    // An offset rather than a pointer, because appending can move the buffer.
    headerAt_ = bytes_.size();
    TTPOLYGONHEADER h{};
    h.dwType = TT_POLYGON_TYPE;
    h.pfxStart = Fx(start);
    Append(&h, sizeof h);
    recordAt_ = kNone;
  }

  void AddPoint(WORD type, const FT_Vector& p) {
    // Points of the same type in a row share a record: three line points make one record of 4 + 3
    // * 8 = 28 bytes.
    if (recordAt_ == kNone || recordType_ != type) {
      recordAt_ = bytes_.size();
      recordType_ = type;
      const WORD head[2] = {type, 0};
      Append(head, sizeof head);
    }
    const POINTFX fx = Fx(p);
    Append(&fx, sizeof fx);
    WORD count;
    // The count is the second WORD of the record, hence the offset of 2. It is copied out and back
    // because the byte buffer promises no alignment.
    std::memcpy(&count, bytes_.data() + recordAt_ + 2, 2);
    ++count;
    std::memcpy(bytes_.data() + recordAt_ + 2, &count, 2);
  }

  // A quadratic run always starts a record of its own, so that its control points and its end point
  // stay together.
  void AddSpline(const std::vector<FT_Vector>& controls, const FT_Vector& end) {
    recordAt_ = kNone;
    for (const FT_Vector& c : controls) AddPoint(TT_PRIM_QSPLINE, c);
    AddPoint(TT_PRIM_QSPLINE, end);
    recordAt_ = kNone;
  }

  void EndContour() {
    // Covers the header as well as the records, so a reader adds it to the header's address to
    // find the next polygon.
    const DWORD cb = static_cast<DWORD>(bytes_.size() - headerAt_);
    std::memcpy(bytes_.data() + headerAt_, &cb, sizeof cb);
  }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  POINTFX Fx(const FT_Vector& v) const { return ToPointFx(v.x * scale_, v.y * scale_); }
  void Append(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }

  double scale_;
  std::vector<uint8_t> bytes_;
  size_t headerAt_ = 0;
  size_t recordAt_ = kNone;
  WORD recordType_ = 0;
};

FT_Vector Mid(const FT_Vector& a, const FT_Vector& b) { return FT_Vector{(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The native outline of a loaded glyph: one polygon per contour, lines and quadratic runs; false for
// cubic outlines (not TrueType).
bool BuildNative(const FT_Outline& o, double scale, std::vector<uint8_t>* out) {
  OutlineWriter w(scale);
  int start = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    const int end = o.contours[c];
    // Contour ends must rise and stay within the points, or the lookups below would leave the
    // arrays.
    if (end < start || end >= o.n_points) return false;
    const int n = end - start + 1;
    // The index wraps around, as the walk below starts at the first on-curve point and can run
    // past the end of the contour.
    auto pt = [&](int i) { return o.points[start + (i % n)]; };
    auto on = [&](int i) { return FT_CURVE_TAG(o.tags[start + (i % n)]) == FT_CURVE_TAG_ON; };
    for (int i = 0; i < n; ++i) {
      if (FT_CURVE_TAG(o.tags[start + i]) == FT_CURVE_TAG_CUBIC) return false;
    }
    int first = -1;
    for (int i = 0; i < n && first < 0; ++i) {
      if (on(i)) first = i;
    }
    std::vector<FT_Vector> pending;
    if (first < 0) {
      // All control points: the contour starts between the last and the first.
      const FT_Vector s = Mid(pt(n - 1), pt(0));
      w.BeginContour(s);
      // With no on-curve point the whole contour is one closed run that starts and ends at s.
      // Points between neighbouring controls are implied by the spline format.
      for (int i = 0; i < n; ++i) pending.push_back(pt(i));
      w.AddSpline(pending, s);
    } else {
      const FT_Vector s = pt(first);
      w.BeginContour(s);
      // Runs to n inclusive to arrive back at the start, so controls left at the end still get
      // their end point. For on, off, on, off, k = 2 closes the first spline and k = 4 closes the
      // second at the start point.
      for (int k = 1; k <= n; ++k) {
        const int i = first + k;
        if (!on(i)) {
          pending.push_back(pt(i));
          continue;
        }
        if (!pending.empty()) {
          w.AddSpline(pending, pt(i));
          pending.clear();
        } else if (k < n) {
          w.AddPoint(TT_PRIM_LINE, pt(i));  // the closing line back to the start is implied
        }
      }
    }
    w.EndContour();
    start = end + 1;
  }
  *out = w.Bytes();
  return true;
}

}  // namespace

// Null comes back just for a null lf. With no faces installed the font object is still made, with
// face -1, and glyph calls on it fail.
HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (lf == nullptr) return nullptr;
  EnsureFaces();
  GdiObject* font = NewGdiObject(kGdiFont);
  font->lf = *lf;
  // The caller's name may fill the whole array without a zero.
  font->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  const LONG wantWeight = lf->lfWeight == 0 ? FW_NORMAL : lf->lfWeight;
  auto pick = [&](const char* family) {
    int best = -1;
    long bestCost = 0;
    for (size_t i = 0; i < gFaces.size(); ++i) {
      const Face& f = gFaces[i];
      if (!SameText(f.family, family)) continue;
      // A wrong slant costs more than any weight difference between 100 and 1000. For upright 700,
      // an upright 400 costs 300 and a bold italic 10000, so the upright one wins; on a tie the
      // earlier face stays.
      const long cost = std::labs(static_cast<long>(f.weight) - wantWeight) + ((f.italic != (lf->lfItalic != 0)) ? 10000 : 0);
      if (best < 0 || cost < bestCost) {
        best = static_cast<int>(i);
        bestCost = cost;
      }
    }
    return best;
  };
  font->face = pick(font->lf.lfFaceName);
  // An unknown family falls back to Arial, which may be an alias entry, and then to the first face
  // in the list.
  if (font->face < 0) font->face = pick("Arial");
  if (font->face < 0 && !gFaces.empty()) font->face = 0;
  return font;
}

namespace {

LOGFONTA EnumLogFont(const Face& f, BYTE charset, FT_Face ft) {
  LOGFONTA lf{};
  // Enumeration reports sizes in font units, not pixels; the em stands in when the file cannot be
  // opened.
  lf.lfHeight = ft != nullptr ? static_cast<LONG>(ft->ascender - ft->descender) : static_cast<LONG>(f.em);
  lf.lfWeight = f.weight;
  lf.lfItalic = f.italic ? 1 : 0;
  lf.lfCharSet = charset;
  lf.lfOutPrecision = 3;
  lf.lfClipPrecision = 2;
  lf.lfQuality = 1;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", f.family.c_str());
  return lf;
}

// Ascender 1900 and descender -500 with an em of 2048 give a height of 2400 and an internal
// leading of 352. Without an open face these sizes stay 0.
NEWTEXTMETRICA EnumMetrics(const Face& f, BYTE charset, FT_Face ft) {
  NEWTEXTMETRICA tm{};
  if (ft != nullptr) {
    tm.tmAscent = ft->ascender;
    tm.tmDescent = -ft->descender;
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = tm.tmHeight - static_cast<LONG>(f.em);
    tm.tmExternalLeading = std::max<LONG>(0, ft->height - tm.tmHeight);
    tm.tmMaxCharWidth = static_cast<LONG>(ft->max_advance_width);
    tm.tmAveCharWidth = tm.tmMaxCharWidth / 2;
  }
  tm.tmWeight = f.weight;
  tm.tmItalic = f.italic ? 1 : 0;
  tm.tmCharSet = charset;
  tm.ntmSizeEM = f.em;
  return tm;
}

// Calls proc for the faces chosen by want(face) in each wanted character set; the last answer, or 1
// when no face was offered.
template <typename Want>
int Enumerate(FONTENUMPROCA proc, LPARAM lParam, BYTE charset, bool oneCharset, Want want) {
  if (proc == nullptr) return 0;
  EnsureFaces();
  int result = 1;
  // The loop holds references into gFaces, so proc must not add faces while it is being called.
  for (const Face& f : gFaces) {
    if (!want(f)) continue;
    FT_Face ft = OpenFace(f.path);
    for (BYTE cs : f.charsets) {
      if (charset != DEFAULT_CHARSET && cs != charset) continue;
      const LOGFONTA lf = EnumLogFont(f, cs, ft);
      const NEWTEXTMETRICA tm = EnumMetrics(f, cs, ft);
      result = proc(&lf, &tm, TRUETYPE_FONTTYPE, lParam);
      // A 0 from proc ends the whole enumeration, not just the current face.
      if (result == 0) return 0;
      if (oneCharset) break;
    }
  }
  return result;
}

}  // namespace

// An empty face name matches all families, and each face is offered once per supported set unless
// lfCharSet picks one.
int EnumFontFamiliesExA(HDC hdc, const LOGFONTA* lf, FONTENUMPROCA proc, LPARAM lParam, DWORD flags) {
  (void)hdc;
  (void)flags;
  if (lf == nullptr) return 0;
  char name[LF_FACESIZE];
  std::memcpy(name, lf->lfFaceName, sizeof name);
  name[LF_FACESIZE - 1] = '\0';
  return Enumerate(proc, lParam, lf->lfCharSet, false,
                   [&](const Face& f) { return name[0] == '\0' || SameText(f.family, name); });
}

int EnumFontFamiliesA(HDC hdc, LPCSTR family, FONTENUMPROCA proc, LPARAM lParam) {
  (void)hdc;
  if (family == nullptr || *family == '\0') {
    // One face per family: its first (lightest upright) face.
    std::string last;
    // Compares with the previous family alone, so it depends on the faces of a family standing
    // next to each other.
    return Enumerate(proc, lParam, DEFAULT_CHARSET, true, [&](const Face& f) {
      if (f.family == last) return false;
      last = f.family;
      return true;
    });
  }
  return Enumerate(proc, lParam, DEFAULT_CHARSET, true, [&](const Face& f) { return SameText(f.family, family); });
}

// Without a name this offers each face once, where EnumFontFamiliesA offers one per family.
int EnumFontsA(HDC hdc, LPCSTR face, FONTENUMPROCA proc, LPARAM lParam) {
  (void)hdc;
  return Enumerate(proc, lParam, DEFAULT_CHARSET, true,
                   [&](const Face& f) { return face == nullptr || *face == '\0' || SameText(f.family, face); });
}

BOOL GetCharABCWidthsA(HDC hdc, UINT first, UINT last, ABC* out) {
  if (out == nullptr || last < first || last - first > 0xFFFF) return 0;
  for (UINT ch = first; ch <= last; ++ch) {
    const Face* face = nullptr;
    FT_Face ft = LoadGlyph(hdc, ch, &face);
    // One character without a loadable glyph fails the call; entries written before it remain in
    // out.
    if (ft == nullptr) return 0;
    const double s = FontScale(hdc, *face, ft);
    const FT_Glyph_Metrics& m = ft->glyph->metrics;
    const int a = static_cast<int>(std::lround(m.horiBearingX * s));
    const int b = static_cast<int>(std::lround(m.width * s));
    const int adv = static_cast<int>(std::lround(m.horiAdvance * s));
    // The right side is taken from the rounded values, so the three always add up to the rounded
    // advance: 1, 9 and an advance of 11 leave 1.
    out[ch - first] = ABC{a, static_cast<UINT>(b), adv - a - b};
  }
  return 1;
}

DWORD GetGlyphOutlineA(HDC hdc, UINT ch, UINT format, GLYPHMETRICS* gm, DWORD bufSize, void* buffer,
                       const MAT2* mat) {
  if (format != GGO_NATIVE && format != GGO_METRICS) return GDI_ERROR;
  if (mat != nullptr) {
    const bool identity = mat->eM11.value == 1 && mat->eM11.fract == 0 && mat->eM22.value == 1 &&
                          mat->eM22.fract == 0 && mat->eM12.value == 0 && mat->eM12.fract == 0 &&
                          mat->eM21.value == 0 && mat->eM21.fract == 0;
    // Transformations are not supported, so any matrix but the identity is an error.
    if (!identity) return GDI_ERROR;
  }
  const Face* face = nullptr;
  FT_Face ft = LoadGlyph(hdc, ch, &face);
  if (ft == nullptr) return GDI_ERROR;
  const double s = FontScale(hdc, *face, ft);
  if (gm != nullptr) {
    FT_BBox box;
    FT_Outline_Get_CBox(&ft->glyph->outline, &box);
    const bool empty = ft->glyph->outline.n_points == 0;
    // A glyph without points, such as a space, reports a box of 1 by 1.
    gm->gmBlackBoxX = empty ? 1u : static_cast<UINT>(std::lround((box.xMax - box.xMin) * s));
    gm->gmBlackBoxY = empty ? 1u : static_cast<UINT>(std::lround((box.yMax - box.yMin) * s));
    // The origin is the top left corner of the box, with y counted upwards from the baseline,
    // hence yMax.
    gm->gmptGlyphOrigin = POINT{static_cast<LONG>(std::lround(box.xMin * s)), static_cast<LONG>(std::lround(box.yMax * s))};
    gm->gmCellIncX = static_cast<int16_t>(std::lround(ft->glyph->metrics.horiAdvance * s));
    gm->gmCellIncY = 0;
  }
  if (format == GGO_METRICS) return 0;
  std::vector<uint8_t> bytes;
  if (!BuildNative(ft->glyph->outline, s, &bytes)) return GDI_ERROR;
  // A call without a buffer answers the size needed, so callers ask once for the size and again
  // for the data.
  if (buffer == nullptr || bufSize == 0) return static_cast<DWORD>(bytes.size());
  if (bufSize < bytes.size()) return GDI_ERROR;
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  return static_cast<DWORD>(bytes.size());
}

UINT GetOutlineTextMetricsA(HDC hdc, UINT size, OUTLINETEXTMETRICA* otm) {
  EnsureFaces();
  const Face* face = FontFace(hdc);
  if (face == nullptr) return 0;
  FT_Face ft = OpenFace(face->path);
  if (ft == nullptr) return 0;
  // Null asks for the size. It comes after the font checks, so a context without a TrueType font
  // answers 0 here too.
  if (otm == nullptr) return sizeof(OUTLINETEXTMETRICA);
  if (size < sizeof(OUTLINETEXTMETRICA)) return 0;
  const double s = FontScale(hdc, *face, ft);
  double cap = 0.0, xHeight = 0.0;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
      os2 != nullptr && os2->version != 0xFFFF && os2->version >= 2) {
    cap = os2->sCapHeight;
    xHeight = os2->sxHeight;
  }
  // Older OS/2 tables carry no cap height, so the top of the letter H is measured instead. The
  // x-height has no such substitute and stays 0.
  if (cap <= 0.0 && FT_Select_Charmap(ft, FT_ENCODING_UNICODE) == 0 &&
      FT_Load_Glyph(ft, FT_Get_Char_Index(ft, 'H'), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 &&
      ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box;
    FT_Outline_Get_CBox(&ft->glyph->outline, &box);
    cap = static_cast<double>(box.yMax);
  }
  *otm = OUTLINETEXTMETRICA{};
  otm->otmSize = sizeof(OUTLINETEXTMETRICA);
  otm->otmEMSquare = face->em;
  otm->otmAscent = static_cast<int>(std::lround(ft->ascender * s));
  otm->otmDescent = static_cast<int>(std::lround(ft->descender * s));
  // The line spacing less the cell: height 2355, ascender 1854 and descender -434 leave 67 font
  // units before scaling.
  otm->otmLineGap = static_cast<UINT>(std::max<long>(0, std::lround((ft->height - ft->ascender + ft->descender) * s)));
  otm->otmsCapEmHeight = static_cast<UINT>(std::max<long>(0, std::lround(cap * s)));
  otm->otmsXHeight = static_cast<UINT>(std::max<long>(0, std::lround(xHeight * s)));
  return sizeof(OUTLINETEXTMETRICA);
}

int AddFontFaceFolder(const char* folder) {
  if (folder == nullptr || *folder == '\0') return 0;
  // The first scan must happen before the addition, as its sort would otherwise move the new
  // faces.
  EnsureFaces();
  // Added after the faces there are: fonts made before keep the faces they were matched to.
  return AddFolderFiles(folder);
}

// Alias entries count as faces of their own.
int CountInstalledFaces() {
  EnsureFaces();
  return static_cast<int>(gFaces.size());
}

// Gives the Windows name when an alias entry matched, such as "Arial" for a Liberation Sans file.
// The text belongs to gFaces and may go away when faces are added.
const char* GetMatchedFaceName(HFONT font) {
  if (!IsLiveGdiObject(font) || font->kind != kGdiFont || font->face < 0 ||
      font->face >= static_cast<int>(gFaces.size())) {
    return "";
  }
  return gFaces[static_cast<size_t>(font->face)].family.c_str();
}

}  // namespace w32
