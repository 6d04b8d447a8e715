#include "platform/emulation/res_library.h"

#include <cstring>
#include <string>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace emu {
namespace {

// 'vers': BCD major version, BCD minor and bug-fix digits, stage, non-release revision, a 16-bit
// region code, then the short and the long version texts as length-prefixed strings.
constexpr tb::Size kVersFixed = 6;

}  // namespace

bool GetVersionString(w32::HMODULE module, char* buffer) {
  if (buffer == nullptr) return false;
  buffer[0] = '\0';
  const int16_t file = w32::GetModuleResFile(module);
  if (file <= 0) return false;
  const int16_t saved = tb::CurResFile();
  tb::UseResFile(file);
  tb::Handle h = tb::Get1Resource(tb::FourCC("vers"), 1);
  tb::UseResFile(saved);
  if (h == nullptr || *h == nullptr) return false;
  const tb::Size size = tb::GetHandleSize(h);
  const auto* p = reinterpret_cast<const unsigned char*>(*h);
  if (size < kVersFixed + 2) return false;
  const tb::Size shortLen = p[kVersFixed];
  const tb::Size longAt = kVersFixed + 1 + shortLen;
  if (longAt >= size || longAt + 1 + p[longAt] > size || p[longAt] == 0) return false;
  const tb::Size n = p[longAt];
  std::memcpy(buffer, p + longAt + 1, static_cast<size_t>(n));
  buffer[n] = '\0';
  if (std::strlen(buffer) != static_cast<size_t>(n)) {  // a zero inside the text
    buffer[0] = '\0';
    return false;
  }
  return true;
}

bool SetResLibrary(const char* fileName) {
  std::string host;
  if (!w32::NationalFileHostPath(fileName, &host)) return false;
  tb::CurResFile();  // the program's files are open before the national one is placed below them
  return tb::UseNationalResFile(host) == tb::noErr;
}

}  // namespace emu
