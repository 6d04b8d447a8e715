#include "shared/member_names.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "base/string_lists.h"

namespace {

tb::Handle gTable = nullptr;

constexpr int16_t kShareTexts = 553;
constexpr int16_t kUnknownMemberItem = 13;

}  // namespace

tb::Handle MemberTable() { return gTable; }
void SetMemberTable(tb::Handle table) { gTable = table; }

void GetMemberName(tb::Handle table, int16_t memberId, char* out) {
  if (out == nullptr) return;
  out[0] = 0;
  if (table != nullptr && *table != nullptr) {
    const int32_t n = GetHdlSize(table) / static_cast<int32_t>(sizeof(MemberNameRec));
    for (int32_t i = 0; i < n; ++i) {
      MemberNameRec rec;
      std::memcpy(&rec, *table + i * sizeof rec, sizeof rec);
      if (rec.memberId != memberId) continue;
      rec.name[sizeof rec.name - 1] = 0;
      std::strcpy(out, rec.name);
      return;
    }
  }
  char fmt[256];
  GetIndStr(fmt, kShareTexts, kUnknownMemberItem);
  // The list text is not a format of ours: only its first "%d" is replaced, every other character
  // is copied as it stands.
  std::string text = fmt;
  const size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(memberId));
  std::strncpy(out, text.c_str(), 255);
  out[255] = 0;
}

int16_t MemberIdAt(tb::Handle table, int32_t index) {
  if (table == nullptr || *table == nullptr || index < 1) return -1;
  const int32_t n = GetHdlSize(table) / static_cast<int32_t>(sizeof(MemberNameRec));
  if (index > n) return -1;
  MemberNameRec rec;
  std::memcpy(&rec, *table + (index - 1) * sizeof rec, sizeof rec);
  return rec.memberId;
}
