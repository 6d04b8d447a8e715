#include "platform/toolbox/scrap.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/toolbox/memory.h"

namespace tb {

namespace {

struct ScrapEntry {
  ResType type;
  std::string bytes;
};

std::vector<ScrapEntry> gEntries;
int16_t gChangeCount = 0;

}  // namespace

int32_t ZeroScrap() {
  gEntries.clear();
  ++gChangeCount;
  return 0;
}

OSErr PutScrap(int32_t length, ResType theType, const void* source) {
  if (length < 0 || (length > 0 && source == nullptr)) return paramErr;
  std::string bytes;
  try {
    bytes.assign(static_cast<const char*>(source), static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  for (ScrapEntry& e : gEntries) {
    if (e.type == theType) {
      e.bytes.swap(bytes);
      return noErr;
    }
  }
  gEntries.push_back(ScrapEntry{theType, std::move(bytes)});
  return noErr;
}

int32_t GetScrap(Handle destination, ResType theType, int32_t* offset) {
  int32_t position = 0;
  for (const ScrapEntry& e : gEntries) {
    const int32_t length = static_cast<int32_t>(e.bytes.size());
    if (e.type == theType) {
      if (destination != nullptr) {
        SetHandleSize(destination, length);
        const OSErr err = MemError();
        if (err != noErr) return err;
        if (length > 0) std::memcpy(*destination, e.bytes.data(), static_cast<size_t>(length));
      }
      if (offset != nullptr) *offset = position;
      return length;
    }
    // Entries are laid out one after another behind an 8-byte type and length head.
    position += 8 + length + (length & 1);
  }
  return noTypeErr;
}

int16_t ScrapChangeCount() { return gChangeCount; }

}  // namespace tb
