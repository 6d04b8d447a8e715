/*
 * Moves preference blocks to and from the modules that hold the data, and stores font numbers
 * together with their names. A font table is a 4-byte count followed by fixed-size entries of a
 * 2-byte number and a name. Reading looks each name up again, since the same font can have another
 * number on another system.
 */
#include "planfile/prefs_blocks.h"

#include <cstring>

#include "library/loaded_lib.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "M/store/view3d_access.h"

// GetSect519 copies kSect519Size bytes straight out of the library block, so the two sizes must
// agree.
static_assert(kSect519Size == kLibInfoBlockSize);

// Section 519 is the loaded library's information block.
void GetSect519(uint8_t block[kSect519Size]) { std::memcpy(block, LoadedLibInfo(), kSect519Size); }
void SetSect519(const uint8_t block[kSect519Size]) { SetLoadedLibInfo(block); }

void ResetPlanFilePrefs() {
  ResetLight3DSettings();
  ClearLoadedLibInfo();
}

tb::Handle WriteFontTable(const int16_t* fonts, int32_t count) {
  std::vector<int16_t> unique;
  // Duplicates are dropped and first occurrences keep their order: 3, 5, 3 is stored as 3, 5. A
  // null list gives a table with count 0.
  for (int32_t i = 0; fonts != nullptr && i < count && static_cast<int32_t>(unique.size()) < kMaxFontEntries; ++i) {
    bool seen = false;
    for (int16_t f : unique) seen = seen || f == fonts[i];
    if (!seen) unique.push_back(fonts[i]);
  }
  const int32_t n = static_cast<int32_t>(unique.size());
  tb::Handle h = tb::NewHandleClear(4 + n * kFontEntrySize);
  if (h == nullptr) return nullptr;
  std::memcpy(*h, &n, 4);
  for (int32_t i = 0; i < n; ++i) {
    char* entry = *h + 4 + i * kFontEntrySize;
    std::memcpy(entry, &unique[static_cast<size_t>(i)], 2);
    tb::Str255 name;
    tb::GetFontName(unique[static_cast<size_t>(i)], name);
    const size_t len = name[0] > 31 ? 31 : name[0];
    // Only the name's characters are copied; the bytes after them stay zero from NewHandleClear.
    std::memcpy(entry + 2, name + 1, len);
  }
  return h;
}

bool ReadFontTable(const uint8_t* data, int32_t length, std::vector<int16_t>* oldNums, std::vector<int16_t>* newNums) {
  oldNums->clear();
  newNums->clear();
  if (data == nullptr || length < 4) return false;
  int32_t n = 0;
  std::memcpy(&n, data, 4);
  // The range test on n comes first, so a damaged count cannot overflow the multiplication.
  if (n < 0 || n > kMaxFontEntries || length != 4 + n * kFontEntrySize) return false;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* entry = data + 4 + i * kFontEntrySize;
    const void* zero = std::memchr(entry + 2, 0, kFontEntrySize - 2);
    // Entries already read stay in both vectors, so callers must go by the result.
    if (zero == nullptr) return false;
    int16_t stored = 0;
    std::memcpy(&stored, entry, 2);
    const size_t len = static_cast<size_t>(static_cast<const uint8_t*>(zero) - (entry + 2));
    int16_t current = 0;
    if (len > 0) {
      tb::Str255 name;
      name[0] = static_cast<unsigned char>(len);
      std::memcpy(name + 1, entry + 2, len);
      tb::GetFNum(name, &current);
      tb::Str255 check;
      tb::GetFontName(current, check);
      // The number is turned back into a name to confirm the match; a difference, even in case,
      // gives 0.
      if (check[0] != len || std::memcmp(check + 1, entry + 2, len) != 0) current = 0;
    }
    oldNums->push_back(stored);
    newNums->push_back(current);
  }
  return true;
}
