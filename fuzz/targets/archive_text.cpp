// Text and settings files that an archive plan of the other platform carries, converted when they are
// extracted, and the script texts of its library parts: the input's first byte chooses the target
// platform, the file type and whether line feeds are kept; the rest is the file. Every conversion
// stays inside what it read, and a text converted for this platform ends each line with a carriage
// return and a line feed (a carriage return alone for settings files) and holds no zero byte.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "fuzz_target.h"
#include "planfile/text_line_ends.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr uint16_t kOwnWord = 0x5757;
constexpr uint16_t kMacWord = 0x4D4D;
const unsigned char kName[] = "\x08" "note.txt";

// Every line feed follows a carriage return.
bool LineFeedsAfterReturns(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
  }
  return true;
}

}  // namespace

MX_FUZZ_TARGET(archive_text) {
  mxfuzz::Input in(data, size);
  const auto mode = in.Take<uint8_t>();
  const std::string text = in.Rest();
  const uint16_t target = (mode & 1) != 0 ? kMacWord : kOwnWord;
  const bool noLineFeed = (mode & 2) != 0;
  const tb::OSType type = (mode & 4) != 0 ? tb::FourCC("WALL") : tb::FourCC("TEXT");

  // The file as extracted, converted in place.
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/note.txt", text)) return 0;
  if (ConvertTextFile(vol, dir, kName, tb::FourCC("MVDX"), type, target, noLineFeed) == 0) {
    const std::string out = mxfuzz::ReadHostFile(mxfuzz::ScratchDir() + "/note.txt");
    if (target == kOwnWord && !noLineFeed && !LineFeedsAfterReturns(out)) std::abort();
    if (target == kOwnWord && noLineFeed && out.find('\n') != std::string::npos) std::abort();
  }
  tb::HDelete(vol, dir, kName);

  // The same bytes as line ends to convert.
  int32_t outLength = -1;
  tb::Ptr converted = ConvertTextLineEnds(text.data(), static_cast<int32_t>(text.size()), target == kOwnWord ? kMacWord : kOwnWord,
                                          target, noLineFeed, &outLength);
  if (converted != nullptr) {
    if (outLength < 0 || outLength > tb::GetPtrSize(converted)) std::abort();
    tb::DisposePtr(converted);
  }

  // The same bytes as a part's script text.
  tb::Handle script = NewHdl(static_cast<int32_t>(text.size()));
  if (script == nullptr) return 0;
  if (!text.empty()) std::memcpy(*script, text.data(), text.size());
  if (ConvertScriptText(script, (mode & 8) != 0, target) == 0) {
    const std::string out(*script, static_cast<size_t>(GetHdlSize(script)));
    if (out.find('\0') != std::string::npos) std::abort();
    if (target == kOwnWord && (mode & 8) == 0 && !LineFeedsAfterReturns(out)) std::abort();
  }
  DisposeHdl(script);
  return 0;
}

MX_FUZZ_SEEDS(archive_text) {
  out.Add("mac_text", std::string(1, '\0') + "first line\rsecond line\r\rlast");
  out.Add("own_text_for_mac", std::string(1, '\1') + "Document: note.txt\r\nfirst\r\nsecond\r\n");
  out.Add("settings", std::string(1, '\6') + "WALL\r0.3\r2.7\r");
  const char prop[] = "PRINT 1\r\nVALUES \"a\" 1, 2\n\0tail";
  out.Add("script_prop", std::string(1, '\x08') + std::string(prop, sizeof prop - 1));
  const char mixed[] = "a\r\nb\nc\rd\0e\xa5\xff";
  out.Add("mixed_ends", std::string(1, '\0') + std::string(mixed, sizeof mixed - 1));
  out.Add("long_line", std::string(1, '\0') + std::string(2000, 'x') + "\r");
}
