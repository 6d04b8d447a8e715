// File aliases: a byte record that names a file by its host path, its device and inode numbers and
// its name, so that the file can be found again after it was moved within its folder's tree, and
// written again at the recorded place after it was deleted.
//
// Record layout (little-endian): uint32 'ALIS', int32 version 1, uint64 device, uint64 inode, uint16
// path length, the path's bytes, uint16 name length, the name's bytes. Records come from plan files:
// every length is checked against the record's size before use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

constexpr int16_t kAliasNotFound = -43;  // fnfErr: the file is not there; the recorded path is given
constexpr int16_t kAliasBadRecord = -50;  // paramErr: the record does not hold together

struct AliasInfo {
  std::string path;  // the recorded host path
  std::string name;  // the file's name
  uint64_t device = 0;
  uint64_t inode = 0;
};

// The record of the file at the host path (device and inode 0 when the file does not exist yet).
std::vector<uint8_t> NewAlias(const std::string& hostPath);
// Parses a record; false when it does not hold together.
bool GetAliasInfo(const uint8_t* record, int32_t size, AliasInfo* info);
bool GetAliasPath(const uint8_t* record, int32_t size, std::string* path);
// Finds the file the record names: the recorded path when it still names that file (same device and
// inode, not a symbolic link); else a search of the recorded folder's tree and its parent's tree
// (depth at most 4, at most 10,000 entries, symbolic links not followed) by inode, then by name.
// 0 with the path found (and *changed when it differs from the recorded one); kAliasNotFound with
// the recorded path; kAliasBadRecord.
int16_t MatchAlias(const uint8_t* record, int32_t size, std::string* path, bool* changed);
// A fresh record of the file at path; *changed when it differs from the old record.
std::vector<uint8_t> UpdateAlias(const uint8_t* record, int32_t size, const std::string& path, bool* changed);
// A record naming a file of the recorded name in another folder (the file need not exist). The old
// file is left alone.
int16_t RetargetAlias(const uint8_t* record, int32_t size, const std::string& folder, std::vector<uint8_t>* out);

}  // namespace emu
