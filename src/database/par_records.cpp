#include "database/par_records.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "base/string_compare.h"

namespace {

constexpr int16_t kFail = -1111;

// The record bytes for a name, type, value and text.
std::vector<char> MakeRecord(const char* name, int16_t type, double value, const char* text) {
  size_t nameLen = strnlen(name, 255);
  size_t textLen = type == kParString && text != nullptr ? strnlen(text, 255) : 0;
  size_t len = kParNameOffset + nameLen + 1 + (type == kParString ? textLen + 1 : 0);
  len = (len + 7) & ~static_cast<size_t>(7);
  if (len < 24) len = 24;
  std::vector<char> rec(len, 0);
  int32_t len32 = static_cast<int32_t>(len);
  std::memcpy(&rec[0], &len32, 4);
  std::memcpy(&rec[4], &type, 2);
  if (type != kParString) std::memcpy(&rec[8], &value, 8);
  std::memcpy(&rec[kParNameOffset], name, nameLen);
  if (type == kParString && textLen > 0) std::memcpy(&rec[kParNameOffset + nameLen + 1], text, textLen);
  return rec;
}

// Length of the record at offset, or 0 when it is not a valid record.
int32_t RecordLength(const char* list, int32_t length, int32_t offset) {
  if (list == nullptr || offset < 0 || length - offset < 4) return 0;
  int32_t len = 0;
  std::memcpy(&len, list + offset, 4);
  if (len < kParNameOffset + 1 || len > length - offset) return 0;
  return len;
}

}  // namespace

int16_t AppendParRecord(tb::Handle* list, int32_t* length, const char* name, int16_t type, double value,
                        const char* text) {
  if (list == nullptr || length == nullptr || name == nullptr) return kFail;
  std::vector<char> rec = MakeRecord(name, type, value, text);
  int32_t old = *list != nullptr ? *length : 0;
  if (*list == nullptr) {
    *list = NewHdl(static_cast<int32_t>(rec.size()));
    if (*list == nullptr) return kFail;
  } else if (SetHdlSize(*list, old + static_cast<int32_t>(rec.size())) != old + static_cast<int32_t>(rec.size())) {
    return kFail;
  }
  std::memcpy(**list + old, rec.data(), rec.size());
  *length = old + static_cast<int32_t>(rec.size());
  return 0;
}

int32_t FindParRecord(const char* list, int32_t length, int32_t index) {
  int32_t off = 0;
  for (int32_t i = 0; i <= index; ++i) {
    int32_t len = RecordLength(list, length, off);
    if (len == 0) return -1;
    if (i == index) return off;
    off += len;
  }
  return -1;
}

int32_t FindParByName(const char* list, int32_t length, const char* name) {
  if (name == nullptr) return -1;
  char have[256];
  for (int32_t off = 0;;) {
    int32_t len = RecordLength(list, length, off);
    if (len == 0) return -1;
    if (ReadParRecord(list, length, off, nullptr, nullptr, have, nullptr) && EqualStrNoCase(have, name)) return off;
    off += len;
  }
}

bool ReadParRecord(const char* list, int32_t length, int32_t offset, int16_t* type, double* value, char* name,
                   char* text) {
  int32_t len = RecordLength(list, length, offset);
  if (len == 0) return false;
  const char* r = list + offset;
  int16_t t = 0;
  std::memcpy(&t, r + 4, 2);
  if (type) *type = t;
  if (value) std::memcpy(value, r + 8, 8);
  // The name and the text are read within the record only.
  size_t nameLen = strnlen(r + kParNameOffset, static_cast<size_t>(len - kParNameOffset));
  if (name) {
    size_t n = nameLen < 255 ? nameLen : 255;
    std::memcpy(name, r + kParNameOffset, n);
    name[n] = 0;
  }
  if (text) {
    text[0] = 0;
    size_t at = kParNameOffset + nameLen + 1;
    if (t == kParString && at < static_cast<size_t>(len)) {
      size_t n = strnlen(r + at, static_cast<size_t>(len) - at);
      if (n > 255) n = 255;
      std::memcpy(text, r + at, n);
      text[n] = 0;
    }
  }
  return true;
}

int16_t SetParValue(tb::Handle list, int32_t* length, int32_t index, const char* name, double number, bool isText,
                    const char* text) {
  if (list == nullptr || *list == nullptr || length == nullptr) return -1;
  if (index < 0 && name == nullptr) return -2;
  int32_t off = index >= 0 ? FindParRecord(*list, *length, index) : FindParByName(*list, *length, name);
  if (off < 0) return -1;
  int16_t type = 0;
  char have[256];
  ReadParRecord(*list, *length, off, &type, nullptr, have, nullptr);
  if ((type == kParString) != isText) return -3;
  if (!isText) {
    std::memcpy(*list + off + 8, &number, 8);
    return 0;
  }
  std::vector<char> rec = MakeRecord(have, type, 0, text);
  int32_t oldLen = RecordLength(*list, *length, off);
  int32_t newLen = static_cast<int32_t>(rec.size());
  int32_t total = *length - oldLen + newLen;
  int32_t tail = *length - off - oldLen;
  if (newLen > oldLen) {
    if (SetHdlSize(list, total) != total) return kFail;
  }
  std::memmove(*list + off + newLen, *list + off + oldLen, static_cast<size_t>(tail));
  std::memcpy(*list + off, rec.data(), rec.size());
  if (newLen < oldLen) SetHdlSize(list, total);
  *length = total;
  return 0;
}

int32_t CountPars(const void* data, tb::Handle list, int32_t size) {
  const char* p = static_cast<const char*>(data);
  if (list != nullptr) {
    if (*list == nullptr) return 0;
    p = *list;
    size = GetHdlSize(list);
  }
  if (p == nullptr || size <= 0) return 0;
  int32_t n = 0;
  for (int32_t at = 0; size - at >= 4;) {
    int32_t len;
    std::memcpy(&len, p + at, 4);
    if (len < 1 || len > size - at) break;
    ++n;
    at += len;
  }
  return n;
}

bool HasParName(tb::Handle list, int32_t length, const char* name) {
  if (list == nullptr || *list == nullptr || name == nullptr) return false;
  return FindParByName(*list, length, name) >= 0;
}
