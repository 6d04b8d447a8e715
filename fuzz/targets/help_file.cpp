// The help file of the dialogs' context help: the input is the file. Every number a line may name is
// looked up; a text that is found comes from within one line and holds no control character but the
// line break.
#include <cstdint>
#include <string>

#include "fuzz_target.h"
#include "platform/win32/win_help.h"

MX_FUZZ_TARGET(help_file) {
  const std::string path = mxfuzz::ScratchDir() + "/help.hlp";
  if (!mxfuzz::WriteHostFile(path, data, size)) return 0;
  // The numbers that begin the input's first lines, and a few fixed ones.
  uint32_t contexts[12] = {1, 7, 11273344, 4294967295u};
  int count = 4;
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint64_t n = 0;
  for (size_t i = 0; i < size && i < 4096 && count < 12; ++i) {
    if (bytes[i] >= '0' && bytes[i] <= '9') {
      n = n * 10 + (bytes[i] - '0');
      if (n > UINT32_MAX) n = 0;
    } else {
      if (n != 0) contexts[count++] = static_cast<uint32_t>(n);
      n = 0;
    }
  }
  for (int i = 0; i < count; ++i) {
    std::string text;
    if (!w32::FindHelpText(path, contexts[i], &text)) continue;
    if (text.empty() || text.size() > w32::kMaxHelpLine) __builtin_trap();
    for (char c : text) {
      if (static_cast<unsigned char>(c) < 0x20 && c != '\r') __builtin_trap();
    }
  }
  return 0;
}
