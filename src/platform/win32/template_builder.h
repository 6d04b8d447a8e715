// Dialog templates made in memory for the layer's own dialogs (the common file dialogs and the folder
// browser): the published little-endian template layout with the controls of a table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/dialog_boxes.h"

namespace w32 {

struct SysControl {
  int id;
  WORD atom;  // 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x85 combo box
  DWORD style;
  int16_t x, y, cx, cy;
  const char* text;
};

constexpr DWORD kSysChild = 0x50000000;  // WS_CHILD | WS_VISIBLE
constexpr DWORD kSysList = kSysChild | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;

// A captioned modal dialog of cx by cy dialog units holding the first count controls of the table.
std::string BuildSysTemplate(const SysControl* controls, int count, int16_t cx, int16_t cy);
// The little-endian 16-bit word at offset at of a template (the caller checked the size).
int16_t TemplateShort(const std::string& bytes, size_t at);

}  // namespace w32
