#include "platform/toolbox/scrap.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/backend/display.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"

namespace tb {

namespace {

struct ScrapEntry {
  ResType type;
  std::string bytes;
};

std::vector<ScrapEntry> gEntries;
OSErr gPutFailure = noErr;
int16_t gChangeCount = 0;
uint32_t gHostMark = 0;  // the host clipboard's mark when this process last wrote or read it

constexpr ResType kText = FourCC("TEXT");

void StartNewScrap() {
  gEntries.clear();
  ++gChangeCount;
}

// A change of the host clipboard by someone else replaces the scrap by the host's text.
void FollowHostClipboard() {
  const uint32_t mark = GetHostClipboardMark();
  if (mark == gHostMark) return;
  gHostMark = mark;
  StartNewScrap();
  std::string utf8;
  if (!GetHostClipboardText(&utf8) || utf8.size() > static_cast<size_t>(kMaxHostScrapText)) return;
  try {
    std::string text = Utf8ToWin1252(utf8, '?');
    text.resize(ToCRLineEnds(text.data(), text.size()));
    gEntries.push_back(ScrapEntry{kText, std::move(text)});
  } catch (const std::bad_alloc&) {
    // No memory for the text: the new scrap stays empty.
  }
}

void PutHostText(const std::string& bytes) {
  try {
    std::string utf8 = Win1252ToUtf8(bytes);
    ToLFLineEnds(&utf8);
    SetHostClipboardText(utf8);
  } catch (const std::bad_alloc&) {
    return;
  }
  gHostMark = GetHostClipboardMark();
}

}  // namespace

int32_t ZeroScrap() {
  gHostMark = GetHostClipboardMark();  // whatever the host holds now is replaced by the new scrap
  StartNewScrap();
  return 0;
}

void SetPutScrapFailure(OSErr err) { gPutFailure = err; }

OSErr PutScrap(int32_t length, ResType theType, const void* source) {
  if (gPutFailure != noErr) return gPutFailure;
  if (length < 0 || (length > 0 && source == nullptr)) return paramErr;
  std::string bytes;
  try {
    bytes.assign(static_cast<const char*>(source), static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  FollowHostClipboard();
  if (theType == kText) PutHostText(bytes);
  for (ScrapEntry& e : gEntries) {
    if (e.type == theType) {
      e.bytes.swap(bytes);
      return noErr;
    }
  }
  try {
    gEntries.push_back(ScrapEntry{theType, std::move(bytes)});
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

int32_t GetScrap(Handle destination, ResType theType, int32_t* offset) {
  FollowHostClipboard();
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

int16_t ScrapChangeCount() {
  FollowHostClipboard();
  return gChangeCount;
}

}  // namespace tb
