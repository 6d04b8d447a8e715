// Code-page conversion: the character table of a script read from its 'CSST' resource (the input's
// first part, put into a resource file of its own), the font-script file's text (the second part),
// and the rest of the input translated through the tables built for every platform.
#include <cstring>

#include "base/code_pages.h"
#include "fuzz_target.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace {

tb::Handle HandleOf(const std::string& bytes) {
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  if (h != nullptr && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// A resource file in the scratch folder holding the table as 'CSST' kRomanTableId, opened (and so
// searched first); its reference number.
int16_t OpenTableFile(const std::string& table) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  tb::Str255 name;
  tb::CopyCStringToPascal("tables", name);
  std::remove((mxfuzz::ScratchDir() + "/tables").c_str());
  if (tb::HCreateDataResFile(vol, dir, name) != tb::noErr) return 0;
  int16_t ref = tb::HOpenDataResFile(vol, dir, name, tb::fsRdWrPerm);
  if (ref <= 0) return 0;
  tb::Handle h = HandleOf(table);
  if (h != nullptr) tb::AddResource(h, tb::FourCC("CSST"), kRomanTableId, nullptr);
  return ref;
}

struct Parts {
  std::string table, scripts, text;
  uint8_t options = 0;
};

Parts Split(const uint8_t* data, size_t size) {
  mxfuzz::Input in(data, size);
  Parts p;
  p.options = in.Take<uint8_t>();
  p.table = in.Bytes(in.Take<uint16_t>());
  p.scripts = in.Bytes(in.Take<uint16_t>());
  p.text = in.Rest();
  return p;
}

std::string Join(const Parts& p) {
  std::string out(1, static_cast<char>(p.options));
  auto len = [](const std::string& s) {
    uint16_t n = static_cast<uint16_t>(s.size());
    return std::string(reinterpret_cast<const char*>(&n), 2);
  };
  return out + len(p.table) + p.table + len(p.scripts) + p.scripts + p.text;
}

}  // namespace

MX_FUZZ_TARGET(code_pages) {
  tb::SkipProgramResFiles();
  InitFontScripts();
  Parts p = Split(data, size);
  int16_t ref = OpenTableFile(p.table);
  const int16_t platforms[] = {kPlatformWin, kPlatformMac, kPlatformUnix, static_cast<int16_t>(p.options * 257)};
  CharTable table{};
  BuildCharTable(0, platforms[p.options % 4], &table);
  tb::Handle scripts = HandleOf(p.scripts);
  if (scripts != nullptr) {
    UseFontScripts(scripts, static_cast<int32_t>(p.scripts.size()));
    tb::DisposeHandle(scripts);
  }
  std::string text = p.text;
  int32_t n = static_cast<int32_t>(text.size());
  TranslateChars(text.data(), n);
  for (int16_t platform : platforms) TranslateCharsFrom(text.data(), n, platform);
  TranslateScriptChars(text.data(), n, static_cast<int16_t>(p.options));
  TranslateFontChars(text.data(), n, static_cast<int16_t>(p.options));
  std::string cstr(text.c_str());
  TranslateCStrFrom(cstr.data(), kPlatformMac);
  unsigned char pstr[256];
  pstr[0] = static_cast<unsigned char>(text.size() > 255 ? 255 : text.size());
  std::memcpy(pstr + 1, text.data(), pstr[0]);
  TranslatePStrFrom(pstr, kPlatformUnix);
  int16_t script = 0;
  LookupFontScriptEntry(cstr.c_str(), &script);
  ConvMacTime(static_cast<uint32_t>(n) * 2654435761u);
  DisposeFontScripts();
  DisposeFontScriptList();
  if (ref > 0) tb::CloseResFile(ref);
  return 0;
}

MX_FUZZ_SEEDS(code_pages) {
  Parts p;
  // Three pairs of (Macintosh byte, Windows byte) after their count.
  const unsigned char pairs[] = {3, 0, 0x80, 0xC4, 0x8A, 0xE4, 0xA5, 0x95};
  p.table.assign(reinterpret_cast<const char*>(pairs), sizeof pairs);
  p.scripts = ".DEFAULTSCRIPT\n0\n.FONTSCRIPTS\n\"Arial CE\" 29\n! comment\n\"Arial Cyr\" 7\n";
  p.text = "Gr\x8A\xA5" "e \x80 Arial CE";
  out.Add("seed-roman", Join(p));
  p.options = 1;
  p.scripts = ".DEFAULTSCRIPT\r29\r.FONTSCRIPTS\r\"Times\" 0\r";
  out.Add("seed-mac-cr", Join(p));
}
