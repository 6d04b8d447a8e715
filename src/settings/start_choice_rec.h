// The start-up choice record (720 bytes): what the program opens at start, kept in the preferences
// file. Its fields lie at fixed offsets; numbers are in the machine's order. The start-up document
// reads it, the start-up document dialog edits it.
//
// Whether the dialog is skipped is kept once, in the working preferences (skipStartDialog of
// WorkPrefs, which the Preferences dialog also sets); the record's byte at 66 stays zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

constexpr int32_t kStartChoiceSize = 720;
constexpr size_t kChoiceUserName = 0;      // 64 bytes, zero-terminated
constexpr size_t kChoiceKind = 64;         // int16: 0 new plan, 1 last plan, 2 shared project, 3 Open dialog
constexpr size_t kChoiceFileKind = 68;     // int16: 7 plan, 11 archive plan, 0 none
constexpr size_t kChoiceVolume = 70;       // int16
constexpr size_t kChoiceFolderId = 72;     // int32
constexpr size_t kChoiceFileName = 76;     // 64 bytes, zero-terminated
constexpr size_t kChoicePath = 140;        // 512 bytes, zero-terminated
constexpr size_t kChoiceNameBytes = 64;
constexpr size_t kChoicePathSize = 512;

// A zero-terminated text field of the record (at most size - 1 characters), read without running
// past the field even when a damaged record has no zero in it.
inline std::string ChoiceFieldText(const uint8_t* rec, size_t at, size_t size) {
  const char* p = reinterpret_cast<const char*>(rec + at);
  return std::string(p, strnlen(p, size - 1));
}
