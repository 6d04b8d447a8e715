/*
 * Reads the words of an alert or a 'STR ' resource straight from the resource bytes, prints them
 * with the id, then hands the id to the alert layer. For an alert the path goes from the 'ALRT' to
 * its item list and on to the first static text. The line is printed before the alert is raised,
 * so it is out even while the alert waits for an answer. A missing resource leaves a line with the
 * id alone.
 */
#include "dialogs/start_alerts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs/alerts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace {

constexpr uint8_t kStaticTextItem = 8;
constexpr int32_t kAlertItemListOffset = 8;  // ALRT: rect, then the item list id

int16_t ReadBE16(const unsigned char* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

// The first static text of a 'DITL' resource; every length read is checked against the resource.
std::string FirstStaticText(tb::Handle ditl) {
  const int32_t size = tb::GetHandleSize(ditl);
  if (size < 2) return std::string();
  const auto* p = reinterpret_cast<const unsigned char*>(*ditl);
  // The count word holds the number of items less one, so 0 means one item.
  const int32_t count = ReadBE16(p) + 1;
  int32_t at = 2;
  for (int32_t i = 0; i < count; ++i) {
    if (at + 14 > size) break;
    // The top bit marks a disabled item; masked off, a disabled static text (0x88) still matches
    // 8.
    const uint8_t type = p[at + 12] & 0x7F;
    const int32_t length = p[at + 13];
    if (at + 14 + length > size) break;
    if (type == kStaticTextItem) return std::string(reinterpret_cast<const char*>(p + at + 14), static_cast<size_t>(length));
    // Item data is padded to an even length: 5 bytes of text move on by 14 + 5 + 1 = 20.
    at += 14 + length + (length & 1);
  }
  return std::string();
}

void Report(const std::string& text) { std::fprintf(stderr, "murvidax: %s\n", text.c_str()); }

}  // namespace

void GetAlertItemText(int16_t alertId, char* text, int32_t room) {
  if (text == nullptr || room <= 0) return;
  text[0] = '\0';
  tb::Handle alrt = tb::GetResource(tb::FourCC("ALRT"), alertId);
  if (alrt == nullptr || tb::GetHandleSize(alrt) < kAlertItemListOffset + 2) return;
  const int16_t listId = ReadBE16(reinterpret_cast<const unsigned char*>(*alrt) + kAlertItemListOffset);
  tb::Handle ditl = tb::GetResource(tb::FourCC("DITL"), listId);
  if (ditl == nullptr) return;
  const std::string s = FirstStaticText(ditl);
  const size_t n = std::min(s.size(), static_cast<size_t>(room - 1));
  std::memcpy(text, s.data(), n);
  text[n] = '\0';
}

void StopStartAlert(int16_t alertId) {
  char text[256];
  GetAlertItemText(alertId, text, sizeof text);
  Report(std::string("alert ") + std::to_string(alertId) + (text[0] != '\0' ? std::string(": ") + text : std::string()));
  StopAlertId(alertId);
}

void StopStartAlertStr(int16_t strId) {
  std::string text;
  tb::Handle h = tb::GetResource(tb::FourCC("STR "), strId);
  if (h != nullptr && tb::GetHandleSize(h) >= 1) {
    const auto* p = reinterpret_cast<const unsigned char*>(*h);
    // The length byte is limited to the bytes that really follow it.
    const int32_t length = std::min<int32_t>(p[0], tb::GetHandleSize(h) - 1);
    text.assign(reinterpret_cast<const char*>(p + 1), static_cast<size_t>(length));
  }
  Report(std::string("'STR ' ") + std::to_string(strId) + (text.empty() ? std::string() : ": " + text));
  // List id 0 names a 'STR ' resource; the alert is forced (no alert of this pass may hold it back).
  StopAlertInd(0, strId, nullptr, true);
}
