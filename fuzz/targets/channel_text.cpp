// Text files that library parts' scripts read through the text channel: the input is the file. The
// reader must take any bytes (up to its size limit) as lines, and INPUT must read every line from
// every field without reading outside what was read.
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "fuzz_target.h"
#include "scripthost/text_channel.h"

MX_FUZZ_TARGET(channel_text) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/channel.txt", data, size)) return 0;
  static const unsigned char kName[] = "\x0b" "channel.txt";
  ChannelText lines;
  if (ReadChannelLines(vol, dir, kName, &lines) != 0) return 0;
  tb::Handle texts = NewHdl(0);
  double numbers[8];
  int16_t types[8];
  const char separators[] = {0, ';', ' '};
  const auto count = static_cast<int32_t>(lines.Count() < 64 ? lines.Count() : 64);
  for (int32_t line = 1; line <= count + 1; ++line) {
    for (char sep : separators) {
      for (int32_t field = 1; field <= 4; ++field) {
        const int32_t n = ReadChannelValues(lines, line, field, sep, 8, numbers, texts, types);
        if (n < 0 || n > 8) continue;
        for (int32_t i = 0; i < n; ++i) {
          if (types[i] == 2 && (numbers[i] < 0 || numbers[i] >= GetHdlSize(texts))) __builtin_trap();
        }
      }
    }
  }
  DisposeHdl(texts);
  return 0;
}

MX_FUZZ_SEEDS(channel_text) {
  out.Add("numbers", "0.2, 0.8, 1.8, 0.8\n1\t2\t3\n");
  out.Add("texts_crlf", "name\t-4\r\nlast, 1e3, x\r\n\r\n");
  out.Add("no_end", "1;2;3");
  out.Add("odd_numbers", "nan, inf, 1e999, -0, 0x10, 1.5e, ,\n");
  out.Add("binary", std::string("\0\x01\xff\n\t,\x80", 8));
}
