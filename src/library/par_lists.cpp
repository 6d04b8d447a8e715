#include "library/par_lists.h"

#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "base/memory_blocks.h"

namespace {

constexpr int16_t kOwnOrder = 0x5757;
constexpr int32_t kRecordsAt = kParListHeaderSize;

int32_t RoundUp8(int32_t n) { return (n + 7) & ~7; }

ParListHeader HeaderOf(tb::Handle h) {
  ParListHeader head{};
  std::memcpy(&head, *h, sizeof head);
  return head;
}

}  // namespace

int32_t MakeParRecord(char* out, int32_t room, const char* name, int16_t type, double value, const char* text) {
  if (name == nullptr || name[0] == '\0') return 0;
  const int32_t nameLen = static_cast<int32_t>(std::strlen(name)) + 1;
  const int32_t textLen = type == kParTypeText ? static_cast<int32_t>(std::strlen(text != nullptr ? text : "")) + 1 : 0;
  const int32_t length = RoundUp8(16 + nameLen + textLen);
  if (out == nullptr || length > room) return 0;
  std::memset(out, 0, static_cast<size_t>(length));
  PutLongAt(out, length);
  PutShortAt(out + 4, type);
  if (type != kParTypeText) std::memcpy(out + 8, &value, sizeof value);
  std::memcpy(out + 16, name, static_cast<size_t>(nameLen));
  if (textLen > 0) std::memcpy(out + 16 + nameLen, text != nullptr ? text : "", static_cast<size_t>(textLen));
  return length;
}

void InitParListHeader(ParListHeader* header, int16_t kind) {
  std::memset(header, 0, sizeof *header);
  header->byteOrder = kOwnOrder;
  header->version = 14;
  header->optByte = 1;
  header->optBits = kind == 1 || kind == 2 ? 7 : 0;
  header->symLayers = 0xFFFF;
}

tb::Handle NewParList(int16_t kind, double a, double b) {
  char records[48];
  if (MakeParRecord(records, 24, "A", kParTypeLength, a, nullptr) != 24 ||
      MakeParRecord(records + 24, 24, "B", kParTypeLength, b, nullptr) != 24) {
    return nullptr;
  }
  ParListHeader header{};
  InitParListHeader(&header, kind);
  header.recordCount = 2;
  header.recordLength = 48;
  // The descriptions of A and B are empty: two zeros, padded to 8.
  header.descLength = 8;
  header.descOffset = kRecordsAt + 48;
  tb::Handle h = NewHdlClear(kRecordsAt + 48 + 8);
  if (h == nullptr) return nullptr;
  std::memcpy(*h, &header, sizeof header);
  std::memcpy(*h + kRecordsAt, records, sizeof records);
  return h;
}

int16_t AddParToList(tb::Handle pard, const char* name, int16_t type, double value, const char* text,
                     const char* description) {
  if (pard == nullptr || CheckParList(*pard, GetHdlSize(pard)) != 0) return -1;
  char record[16 + 2 * 256];
  const int32_t length = MakeParRecord(record, static_cast<int32_t>(sizeof record), name, type, value, text);
  if (length == 0) return -1;
  ParListHeader header = HeaderOf(pard);
  // The used bytes of the description block: up to the zero that ends the last description.
  const int32_t descAt = header.descLength > 0 ? header.descOffset : kRecordsAt + header.recordLength;
  int32_t used = 0;
  for (int32_t i = 0; i < header.recordCount && used < header.descLength; ++i) {
    const char* at = *pard + descAt + used;
    used += static_cast<int32_t>(strnlen(at, static_cast<size_t>(header.descLength - used))) + 1;
  }
  if (used > header.descLength) used = header.descLength;
  const char* desc = description != nullptr ? description : "";
  const int32_t descLen = static_cast<int32_t>(std::strlen(desc)) + 1;
  const int32_t newDescLength = RoundUp8(used + descLen);
  std::string descs(*pard + descAt, static_cast<size_t>(used));
  descs.append(desc, static_cast<size_t>(descLen));
  descs.resize(static_cast<size_t>(newDescLength), '\0');
  const std::string records(*pard + kRecordsAt, static_cast<size_t>(header.recordLength));
  const int32_t total = kRecordsAt + header.recordLength + length + newDescLength;
  SetHdlSize(pard, total);
  if (GetMemError() != 0 || GetHdlSize(pard) != total) return -1111;
  header.recordCount += 1;
  header.recordLength += length;
  header.descLength = newDescLength;
  header.descOffset = kRecordsAt + header.recordLength;
  std::memcpy(*pard, &header, sizeof header);
  std::memcpy(*pard + kRecordsAt, records.data(), records.size());
  std::memcpy(*pard + kRecordsAt + records.size(), record, static_cast<size_t>(length));
  std::memcpy(*pard + header.descOffset, descs.data(), descs.size());
  return 0;
}

int16_t CheckParList(const void* data, int32_t size) {
  if (data == nullptr || size < kParListHeaderSize) return -1;
  ParListHeader header{};
  std::memcpy(&header, data, sizeof header);
  const auto* bytes = static_cast<const char*>(data);
  if (header.byteOrder != kOwnOrder || header.recordCount < 0 || header.recordLength < 0 ||
      header.recordLength > size - kRecordsAt) {
    return -1;
  }
  int32_t at = 0;
  int32_t count = 0;
  while (at < header.recordLength) {
    const int32_t length = GetLongAt(bytes + kRecordsAt + at);
    if (length < kParRecordMin || length % 8 != 0 || length > header.recordLength - at) return -1;
    const char* rec = bytes + kRecordsAt + at;
    const size_t nameRoom = static_cast<size_t>(length - 16);
    const size_t nameLen = strnlen(rec + 16, nameRoom);
    if (nameLen == nameRoom) return -1;  // the name's zero lies past the record
    if (GetShortAt(rec + 4) == kParTypeText) {
      const size_t textRoom = nameRoom - nameLen - 1;
      if (textRoom == 0 || strnlen(rec + 16 + nameLen + 1, textRoom) == textRoom) return -1;
    }
    at += length;
    ++count;
  }
  if (count != header.recordCount) return -1;
  if (header.descLength != 0 || header.descOffset != 0) {
    if (header.descLength < 0 || header.descLength % 8 != 0 || header.descOffset < kRecordsAt ||
        header.descOffset > size || header.descLength > size - header.descOffset) {
      return -1;
    }
  }
  if (header.nomTextLength != 0 || header.nomTextOffset != 0) {
    if (header.nomTextLength < 0 || header.nomTextOffset < kRecordsAt || header.nomTextOffset > size ||
        header.nomTextLength > size - header.nomTextOffset) {
      return -1;
    }
  }
  return 0;
}

int32_t CountParRecords(const void* records, int32_t size) {
  if (records == nullptr) return 0;
  const auto* bytes = static_cast<const char*>(records);
  int32_t at = 0;
  int32_t count = 0;
  while (size - at >= 4) {
    const int32_t length = GetLongAt(bytes + at);
    if (length < 1 || length > size - at) break;
    at += length;
    ++count;
  }
  return count;
}
