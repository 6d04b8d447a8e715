// The font preference file: a resource file of 'SUBS' records, each a fill threshold, a kind, a
// smooth flag and two zero-terminated names. The input is the file's resource fork; the registry
// reads it into its substitution table, answers the table for every installed font and writes it
// out again.
#include <cstdio>
#include <string>

#include "fuzz_target.h"
#include "output/font_registry.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/resources.h"

namespace {

void PrefFile(const char* file, int16_t* vol, int32_t* dir, tb::Str255 name) {
  mxfuzz::ScratchFolder(vol, dir);
  tb::CopyCStringToPascal(file, name);
}

}  // namespace

MX_FUZZ_TARGET(font_subs_file) {
  tb::SkipProgramResFiles();
  static bool ready = false;
  if (!ready) {
    InitFonts();
    ready = true;
  }
  const std::string folder = mxfuzz::ScratchDir();
  if (!mxfuzz::WriteHostFile(folder + "/subsin", "", 0)) return 0;
  if (!mxfuzz::WriteHostFile(folder + "/._subsin", data, size)) return 0;
  int16_t vol = 0;
  int32_t dir = 0;
  tb::Str255 name;
  PrefFile("subsin", &vol, &dir, name);
  ReadFontSubstFileAt(vol, dir, name);
  for (int16_t slot = 1; slot <= CountInstalledFonts(); ++slot) {
    int16_t kind = 0, subst = 0;
    double threshold = 0, width = 0;
    bool smooth = false;
    GetFontSubst(InstalledFontId(slot), &kind, &subst, &threshold, &smooth, &width);
  }
  tb::Str255 out;
  PrefFile("subsout", &vol, &dir, out);
  WriteFontSubstFileAt(vol, dir, out);
  ClearFontSubst();
  return 0;
}

MX_FUZZ_SEEDS(font_subs_file) {
  tb::SkipProgramResFiles();
  InitFonts();
  int16_t vol = 0;
  int32_t dir = 0;
  tb::Str255 name;
  PrefFile("seedsubs", &vol, &dir, name);
  const std::string folder = mxfuzz::ScratchDir();
  for (int16_t n = 1; n <= 3 && n <= CountInstalledFonts(); ++n) {
    SetFontSubst(InstalledFontId(n), n, -512, 2.5 * n, n % 2 == 0);
    WriteFontSubstFileAt(vol, dir, name);
    out.Add("seed-subs-" + std::to_string(n), mxfuzz::ReadHostFile(folder + "/._seedsubs"));
  }
  ClearFontSubst();
}
