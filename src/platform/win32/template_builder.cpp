/*
 * Builds a dialog template as a byte string by appending only, so the order of the writes is the
 * layout; a separate reader fetches signed words back.
 */
#include "platform/win32/template_builder.h"

namespace w32 {
namespace {

void Put16(std::string& d, uint32_t v) {
  d += static_cast<char>(v & 0xFF);
  d += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& d, uint32_t v) {
  Put16(d, v & 0xFFFF);
  Put16(d, v >> 16);
}
void PutText(std::string& d, const char* text) {
  // Without the unsigned cast, a byte such as 0xE9 could sign-extend to 0xFFE9.
  for (const char* p = text; *p != '\0'; ++p) Put16(d, static_cast<unsigned char>(*p));
  Put16(d, 0);
}

}  // namespace

std::string BuildSysTemplate(const SysControl* controls, int count, int16_t cx, int16_t cy) {
  std::string d;
  Put32(d, 0x80C800C0u | DS_SETFONT);  // popup, caption, system menu, modal frame
  Put32(d, 0);
  Put16(d, static_cast<uint32_t>(count));
  Put16(d, 0);
  Put16(d, 0);
  Put16(d, static_cast<uint16_t>(cx));
  Put16(d, static_cast<uint16_t>(cy));
  Put16(d, 0);  // no menu
  Put16(d, 0);  // the standard class
  PutText(d, "");
  // Point size and typeface must follow the title because DS_SETFONT is set.
  Put16(d, 8);
  PutText(d, "MS Sans Serif");
  for (int i = 0; i < count; ++i) {
    const SysControl& c = controls[i];
    // Texts vary in length, so zeros pad each control to a 4-byte boundary: 70 becomes 72, 72
    // stays.
    d.resize((d.size() + 3) & ~size_t{3}, '\0');
    Put32(d, c.style);
    Put32(d, 0);
    Put16(d, static_cast<uint16_t>(c.x));
    Put16(d, static_cast<uint16_t>(c.y));
    Put16(d, static_cast<uint16_t>(c.cx));
    Put16(d, static_cast<uint16_t>(c.cy));
    Put16(d, static_cast<uint16_t>(c.id));
    // 0xFFFF says a class atom follows, not a class name.
    Put16(d, 0xFFFF);
    Put16(d, c.atom);
    PutText(d, c.text);
    Put16(d, 0);
  }
  return d;
}

int16_t TemplateShort(const std::string& b, size_t at) {
  // Bytes FE FF give -2.
  return static_cast<int16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

}  // namespace w32
