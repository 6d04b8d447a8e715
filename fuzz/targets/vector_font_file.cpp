// A vector font file: a keyed record file of character tables, glyph tables and width tables. The
// input is the file, alone in the vector font folder; the fonts are listed, every character of each
// is measured and drawn (strokes into a sink that keeps nothing; fonts of the double-byte scripts
// read their part tables and the stroke files their records name) and the substitutes are looked up.
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz_target.h"
#include "output/plot_text.h"
#include "output/vector_fonts.h"
#include "platform/toolbox/resources.h"

namespace {

int16_t VffLine(double, double, double, double) { return 0; }
int16_t VffDot(double, double, double) { return 0; }
int16_t VffPolygon(int32_t, tb::Handle, tb::Handle, int16_t) { return 0; }
int16_t VffAttr(double, double, double, double) { return 0; }
int16_t VffLabel(const char*, double, double) { return 0; }

}  // namespace

MX_FUZZ_TARGET(vector_font_file) {
  tb::SkipProgramResFiles();
  const std::string folder = mxfuzz::ScratchDir() + "/vector fonts";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  if (ec || !mxfuzz::WriteHostFile(folder + "/font", data, size)) return 0;
  SetVectFontFolder(folder);
  SetTextStrokeOut({VffLine, VffDot, VffPolygon, VffAttr, VffLabel});
  ScanVectFonts();
  char all[256];
  for (int c = 1; c < 256; ++c) all[c - 1] = static_cast<char>(c);
  all[255] = 0;
  char name[256] = {};
  int32_t cursor = 0;
  while (NextVectFontName(&cursor, name)) {
    int16_t id = 0;
    if (!FindVectFontByName(name, &id)) continue;
    for (bool proportional : {false, true}) {
      double x = 0.0, y = 0.0;
      VectTextWidth(all, id, proportional, 10.0, 8.0, 1.0);
      VectDrawText(all, id, proportional, &x, &y, 10.0, 8.0, 1.0, 0.3, 1.2);
    }
    FindVectFontForName(name, 0);
  }
  ResetTextStrokeOut();
  SetVectFontFolder("");
  return 0;
}
