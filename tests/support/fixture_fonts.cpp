/*
 * Writes small font files whose glyphs are simple enough to predict exactly. The bitmap font is
 * written directly as BDF text; each TrueType font is built by a Python script that is written
 * next to it and run with the path, the family and any metrics as arguments. Files are named after
 * the family, so a second font of the same kind and family in one folder replaces the first.
 */
#include "support/fixture_fonts.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Spaces become underscores and other characters are kept: "My Font" with ".bdf" gives
// "My_Font.bdf".
std::string FileName(const std::string& family, const char* ext) {
  std::string name;
  for (char c : family) name += (c == ' ' ? '_' : c);
  return name + ext;
}

}  // namespace

std::string WriteBitmapFontFile(const std::string& folder, const std::string& family, int pixelSize, int capRows) {
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + FileName(family, ".bdf");
  const int ascent = pixelSize - 2, descent = 2;
  std::ostringstream out;
  // The counts must match what follows: six properties up to ENDPROPERTIES and two glyphs after
  // CHARS. The bounding box starts descent pixels below the baseline, and the font name gives the
  // size in pixels and then in tenths of a point, 12 and 120 for a pixelSize of 12.
  out << "STARTFONT 2.1\n"
      << "FONT -mx-fixture-medium-r-normal--" << pixelSize << "-" << pixelSize * 10 << "-75-75-c-60-iso10646-1\n"
      << "SIZE " << pixelSize << " 75 75\n"
      << "FONTBOUNDINGBOX 6 " << pixelSize << " 0 -" << descent << "\n"
      << "STARTPROPERTIES 6\n"
      << "FAMILY_NAME \"" << family << "\"\n"
      << "PIXEL_SIZE " << pixelSize << "\n"
      << "FONT_ASCENT " << ascent << "\n"
      << "FONT_DESCENT " << descent << "\n"
      << "CHARSET_REGISTRY \"ISO10646\"\n"
      << "CHARSET_ENCODING \"1\"\n"
      << "ENDPROPERTIES\n"
      << "CHARS 2\n";
  auto glyph = [&](const char* name, int code, bool stem) {
    out << "STARTCHAR " << name << "\nENCODING " << code << "\nSWIDTH 500 0\nDWIDTH 6 0\n"
        << "BBX 6 " << pixelSize << " 0 -" << descent << "\nBITMAP\n";
    // Rows from the top: the stem's rows end on the baseline (row ascent - 1).
    for (int row = 0; row < pixelSize; ++row) {
      // With pixelSize 12 and capRows 7 the ascent is 10, so rows 3 to 9 have ink and rows 10 and
      // 11 lie below the baseline. A capRows larger than the ascent inks from row 0 on.
      const bool ink = stem && row < ascent && row >= ascent - capRows;
      // Hex 18 is binary 00011000: three blank columns, then two of ink. The glyph is six pixels
      // wide, so the last two bits are padding.
      out << (ink ? "18" : "00") << "\n";
    }
    out << "ENDCHAR\n";
  };
  glyph("space", 32, false);
  glyph("I", 73, true);
  out << "ENDFONT\n";
  // The unnamed stream is closed at the end of the statement, so the file is written out before
  // the path is returned.
  std::ofstream(path) << out.str();
  return path;
}

std::string WriteInklessCapitalFontFile(const std::string& folder, const std::string& family, int ascent, int descent,
                                        int lineGap) {
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + FileName(family, ".ttf");
  const std::string script = folder + "/" + FileName(family, ".py");
  // 'I' is in the character map but has an empty outline, so looking the letter up succeeds while
  // measuring it finds no ink. The descent arrives positive; the script negates it for the
  // horizontal header and the typographic value but not for usWinDescent, so 200 becomes -200,
  // -200 and 200.
  std::ofstream(script) << "import sys\n"
                           "from fontTools.fontBuilder import FontBuilder\n"
                           "from fontTools.pens.ttGlyphPen import TTGlyphPen\n"
                           "path, name = sys.argv[1], sys.argv[2]\n"
                           "asc, desc, gap = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])\n"
                           "fb = FontBuilder(1000, isTTF=True)\n"
                           "order = ['.notdef', 'space', 'I', 'A']\n"
                           "fb.setupGlyphOrder(order)\n"
                           "fb.setupCharacterMap({32: 'space', 73: 'I', 65: 'A', 0xE9: 'A'})\n"
                           "def box():\n"
                           "    p = TTGlyphPen(None)\n"
                           "    p.moveTo((100, 0)); p.lineTo((100, 700)); p.lineTo((500, 700)); p.lineTo((500, 0))\n"
                           "    p.closePath()\n"
                           "    return p.glyph()\n"
                           "fb.setupGlyf({'.notdef': TTGlyphPen(None).glyph(), 'space': TTGlyphPen(None).glyph(),\n"
                           "              'I': TTGlyphPen(None).glyph(), 'A': box()})\n"
                           "fb.setupHorizontalMetrics({g: (600, 100 if g == 'A' else 0) for g in order})\n"
                           "fb.setupHorizontalHeader(ascent=asc, descent=-desc, lineGap=gap)\n"
                           "fb.setupNameTable({'familyName': name, 'styleName': 'Regular'})\n"
                           "fb.setupOS2(sTypoAscender=asc, sTypoDescender=-desc, sTypoLineGap=gap, usWinAscent=asc,\n"
                           "            usWinDescent=desc)\n"
                           "fb.setupPost()\n"
                           "fb.save(path)\n";
  // Debian's interpreter, which python3-fonttools serves.
  const std::string cmd = "/usr/bin/python3 '" + script + "' '" + path + "' '" + family + "' " +
                          std::to_string(ascent) + " " + std::to_string(descent) + " " + std::to_string(lineGap);
  // The exit status is checked besides the file, because a font left by an earlier run would pass
  // the second test alone.
  if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(path)) return {};
  return path;
}

std::string WriteDoubleByteFontFile(const std::string& folder, const std::string& family) {
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + FileName(family, ".ttf");
  const std::string script = folder + "/" + FileName(family, ".py");
  // Each span becomes one closed box. The ink is 800 units wide in 'H' and 600 in both of the
  // others, so it is the number of separate boxes, not the amount of ink, that tells all three
  // glyphs apart.
  std::ofstream(script) << "import sys\n"
                           "from fontTools.fontBuilder import FontBuilder\n"
                           "from fontTools.pens.ttGlyphPen import TTGlyphPen\n"
                           "path, name = sys.argv[1], sys.argv[2]\n"
                           "def boxes(spans):\n"
                           "    p = TTGlyphPen(None)\n"
                           "    for a, b in spans:\n"
                           "        p.moveTo((a, 0)); p.lineTo((a, 700)); p.lineTo((b, 700)); p.lineTo((b, 0)); p.closePath()\n"
                           "    return p.glyph()\n"
                           "fb = FontBuilder(1000, isTTF=True)\n"
                           "order = ['.notdef', 'space', 'H', 'hira_a', 'hangul_ga']\n"
                           "fb.setupGlyphOrder(order)\n"
                           "fb.setupCharacterMap({32: 'space', 72: 'H', 0xE9: 'H', 0x3042: 'hira_a', 0xAC00: 'hangul_ga'})\n"
                           "fb.setupGlyf({'.notdef': TTGlyphPen(None).glyph(), 'space': TTGlyphPen(None).glyph(),\n"
                           "              'H': boxes([(100, 900)]), 'hira_a': boxes([(100, 400), (600, 900)]),\n"
                           "              'hangul_ga': boxes([(100, 300), (400, 600), (700, 900)])})\n"
                           "fb.setupHorizontalMetrics({g: (1000, 100) for g in order})\n"
                           "fb.setupHorizontalHeader(ascent=800, descent=-200)\n"
                           "fb.setupNameTable({'familyName': name, 'styleName': 'Regular'})\n"
                           "fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)\n"
                           "fb.setupPost()\n"
                           "fb.save(path)\n";
  const std::string cmd = "/usr/bin/python3 '" + script + "' '" + path + "' '" + family + "'";
  if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(path)) return {};
  return path;
}
