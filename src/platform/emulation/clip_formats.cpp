/*
 * Keeps a growing list of named clipboard formats in which the position of an entry is its id less
 * 0xC000. Entries are appended and never removed, so an id stays valid once given. Registration
 * searches the list by name, while the lookups by id go through FormatOf.
 */
#include "platform/emulation/clip_formats.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxFormatName = 79;
constexpr uint32_t kFirstRegistered = 0xC000;
constexpr uint32_t kLastRegistered = 0xFFFF;

struct Format {
  std::string name;
  tb::ResType type;
};

// The registered formats by id - 0xC000; the emulation's own two come first.
std::vector<Format>& Formats() {
  static std::vector<Format> formats = {{"PICT with comments", tb::FourCC("PICT")}, {"MX private data", 0}};
  return formats;
}

// The pointer leads into the vector and may dangle after the next registration, so use it at once.
const Format* FormatOf(uint32_t format) {
  if (format < kFirstRegistered) return nullptr;
  const size_t i = format - kFirstRegistered;
  return i < Formats().size() ? &Formats()[i] : nullptr;
}

}  // namespace

namespace emu {

// These two ids must match the order of the first two entries in Formats().
const uint32_t CF_PICTCOMMENT = kFirstRegistered;
const uint32_t CF_MXDATA = kFirstRegistered + 1;

uint32_t RegisterDataType(tb::ResType type, const char* name) {
  if (name == nullptr || name[0] == '\0' || std::strlen(name) > kMaxFormatName) return 0;
  std::vector<Format>& formats = Formats();
  for (size_t i = 0; i < formats.size(); ++i) {
    if (formats[i].name == name) {
      // A known name keeps its id but takes the new type, the two built-in names included.
      formats[i].type = type;
      return kFirstRegistered + static_cast<uint32_t>(i);
    }
  }
  if (kFirstRegistered + formats.size() > kLastRegistered) return 0;
  formats.push_back(Format{name, type});
  return kFirstRegistered + static_cast<uint32_t>(formats.size() - 1);
}

tb::ResType DataTypeOfFormat(uint32_t format) {
  const Format* f = FormatOf(format);
  return f != nullptr ? f->type : 0;
}

}  // namespace emu

namespace w32 {

int GetClipboardFormatNameA(uint32_t format, char* name, int room) {
  if (name == nullptr || room <= 0) return 0;
  name[0] = '\0';
  const Format* f = FormatOf(format);
  // Room for one byte holds just the terminator, already written.
  if (f == nullptr || room < 2) return 0;
  const size_t len = std::min(f->name.size(), static_cast<size_t>(room - 1));
  std::memcpy(name, f->name.data(), len);
  name[len] = '\0';
  return static_cast<int>(len);
}

}  // namespace w32
