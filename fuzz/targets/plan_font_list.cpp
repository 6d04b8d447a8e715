// The font table section of a plan file: the input is the section (its head on), put one byte into a
// file and read there as in this or the other byte order; then the plan fonts are matched against a
// font-script list, as the plan reader asks for with the section's offset.
#include <cstring>

#include "base/code_pages.h"
#include "fuzz_target.h"
#include "planfile/plan_fonts.h"
#include "database/plan_read_state.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"

MX_FUZZ_TARGET(plan_font_list) {
  mxfuzz::Input in(data, size);
  uint8_t swapped = in.Take<uint8_t>();
  std::string file = in.Rest();
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/plan", "\0" + file)) return 0;
  tb::Str255 name;
  tb::CopyCStringToPascal("plan", name);
  int16_t ref = 0;
  if (tb::HOpenDF(vol, dir, name, tb::fsRdPerm, &ref) != tb::noErr) return 0;
  SetPlanReadSwapped(swapped & 1);
  tb::SetFPos(ref, tb::fsFromStart, 1);
  int32_t count = 0;
  tb::Handle ids = nullptr, names = nullptr;
  if (ReadPlanFontList(ref, &count, &ids, &names) == 0) {
    tb::DisposeHandle(ids);
    tb::DisposeHandle(names);
  }
  // The same section matched against the fonts of a font-script list.
  const char scripts[] = ".DEFAULTSCRIPT\n0\n.FONTSCRIPTS\n\"Arial CE\" 29\n\"Times\" 0\n";
  tb::Handle text = tb::NewHandle(sizeof scripts - 1);
  if (text != nullptr) {
    std::memcpy(*text, scripts, sizeof scripts - 1);
    UseFontScripts(text, sizeof scripts - 1);
    tb::DisposeHandle(text);
  }
  MapPlanFontScripts(ref, 5100, 1);
  tb::FSClose(ref);
  ClearPlanFontScripts();
  DisposeFontScriptList();
  SetPlanReadSwapped(0);
  return 0;
}

namespace {

void PutBig(std::string& s, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace

MX_FUZZ_SEEDS(plan_font_list) {
  // Sections of three fonts in the file order of the other machine (big-endian) and, for the older
  // layout without character sets and faces, in this machine's.
  const char names[] = "Arial CE\0Times\0Symbol";
  const int32_t namesSize = sizeof names;
  std::string big;
  PutBig(big, 461, 2);
  PutBig(big, static_cast<uint32_t>(12 + 3 * 3 + namesSize + 4), 4);
  PutBig(big, 3, 4);
  PutBig(big, static_cast<uint32_t>(namesSize), 4);
  PutBig(big, 4, 4);
  for (int id : {3, 20, 23}) PutBig(big, static_cast<uint32_t>(id), 2);
  big += std::string("\0\xEE\x02", 3);
  big.append(names, sizeof names);
  big += "bold";
  out.Add("seed-other-order", std::string(1, '\1') + big);
  std::string own;
  const int16_t id = 269;
  const int32_t values[] = {8 + 2 * 3 + namesSize, 3, namesSize};
  own.append(reinterpret_cast<const char*>(&id), 2);
  for (int32_t v : values) own.append(reinterpret_cast<const char*>(&v), 4);
  for (int16_t font : {3, 20, 23}) own.append(reinterpret_cast<const char*>(&font), 2);
  own.append(names, sizeof names);
  out.Add("seed-old-own-order", std::string(1, '\0') + own);
}
