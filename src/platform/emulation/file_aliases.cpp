/*
 * Packs a file's path, name, device and inode into a byte record and later turns such a record
 * back into a path. NewAlias writes records through MakeRecord; GetAliasInfo is the one parser,
 * and the path, match and retarget functions go through it, so none of them uses a field before it
 * is checked. MatchAlias first tries the recorded path, then lets SearchTree look by inode and
 * after that by name. UpdateAlias compares bytes only and does not parse. No state is kept between
 * calls.
 */
#include "platform/emulation/file_aliases.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <utility>

namespace emu {

namespace {

constexpr uint32_t kAliasMagic = 0x53494C41;  // "ALIS" as stored
constexpr int32_t kAliasVersion = 1;
constexpr int kSearchDepth = 4;
constexpr int kSearchEntries = 10000;

void Put(std::vector<uint8_t>* out, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  out->insert(out->end(), b, b + n);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b" gives "/a", "/a" gives "/" and "/" gives itself, so taking the parent twice never climbs
// past the root.
std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<uint8_t> MakeRecord(const std::string& path, uint64_t device, uint64_t inode) {
  std::vector<uint8_t> out;
  const std::string name = BaseName(path);
  // Both lengths are stored in 16 bits; a longer path gives an empty record instead of a length
  // that wrapped.
  if (path.size() > 0xFFFF || name.size() > 0xFFFF) return out;
  Put(&out, &kAliasMagic, 4);
  Put(&out, &kAliasVersion, 4);
  Put(&out, &device, 8);
  Put(&out, &inode, 8);
  const auto pathLen = static_cast<uint16_t>(path.size());
  Put(&out, &pathLen, 2);
  Put(&out, path.data(), path.size());
  const auto nameLen = static_cast<uint16_t>(name.size());
  Put(&out, &nameLen, 2);
  Put(&out, name.data(), name.size());
  return out;
}

// A regular file (not a link) at path, with its numbers.
bool RegularFile(const std::string& path, uint64_t* device, uint64_t* inode) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *device = static_cast<uint64_t>(st.st_dev);
  *inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

// Breadth-first search of a tree for a regular file by inode (byInode) or by name; links are not
// followed, and the search stops after its depth and entry limits.
bool SearchTree(const std::string& root, const AliasInfo& info, bool byInode, std::string* found) {
  std::deque<std::pair<std::string, int>> folders{{root, 0}};
  int entries = 0;
  while (!folders.empty()) {
    // A copy, since pop_front destroys the queue's own pair.
    auto [folder, depth] = folders.front();
    folders.pop_front();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) continue;
    while (const dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      if (++entries > kSearchEntries) {
        ::closedir(dir);
        return false;
      }
      const std::string path = folder == "/" ? "/" + std::string(e->d_name) : folder + "/" + e->d_name;
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        // The root has depth 0, so files inside a folder four levels down are still seen, but no
        // folder below that is opened.
        if (depth + 1 <= kSearchDepth) folders.emplace_back(path, depth + 1);
        continue;
      }
      if (!S_ISREG(st.st_mode)) continue;
      // An inode number is unique only within its device, so both must agree.
      const bool match = byInode ? (static_cast<uint64_t>(st.st_ino) == info.inode &&
                                    static_cast<uint64_t>(st.st_dev) == info.device)
                                 : info.name == e->d_name;
      if (match) {
        *found = path;
        ::closedir(dir);
        return true;
      }
    }
    ::closedir(dir);
  }
  return false;
}

}  // namespace

std::vector<uint8_t> NewAlias(const std::string& hostPath) {
  uint64_t device = 0, inode = 0;
  // Zeros mark a file that was not there; MatchAlias then takes whatever regular file it later
  // finds at the path.
  if (!RegularFile(hostPath, &device, &inode)) device = inode = 0;
  return MakeRecord(hostPath, device, inode);
}

bool GetAliasInfo(const uint8_t* record, int32_t size, AliasInfo* info) {
  if (record == nullptr || size < 28) return false;
  uint32_t magic = 0;
  int32_t version = 0;
  std::memcpy(&magic, record, 4);
  std::memcpy(&version, record + 4, 4);
  if (magic != kAliasMagic || version != kAliasVersion) return false;
  AliasInfo out;
  std::memcpy(&out.device, record + 8, 8);
  std::memcpy(&out.inode, record + 16, 8);
  uint16_t pathLen = 0;
  std::memcpy(&pathLen, record + 24, 2);
  // For "/plans/a.txt" (12 bytes) the name length sits at 26 + 12 = 38 and the name at 40, so the
  // record needs 28 + 12 + 5 = 45 bytes. Bytes after the name are accepted.
  if (int64_t{26} + pathLen + 2 > size) return false;
  out.path.assign(reinterpret_cast<const char*>(record + 26), pathLen);
  uint16_t nameLen = 0;
  std::memcpy(&nameLen, record + 26 + pathLen, 2);
  if (int64_t{28} + pathLen + nameLen > size) return false;
  out.name.assign(reinterpret_cast<const char*>(record + 28 + pathLen), nameLen);
  // A name is one path component; a path is absolute and ends in that name.
  if (out.name.empty() || out.name.find('/') != std::string::npos || out.name == "." || out.name == "..") return false;
  if (out.path.empty() || out.path[0] != '/' || BaseName(out.path) != out.name) return false;
  // lstat stops at a zero byte, so a text holding one would name another file than the one parsed.
  if (out.path.find('\0') != std::string::npos || out.name.find('\0') != std::string::npos) return false;
  // Written only after the last check, so a refused record leaves the caller's info as it was.
  if (info != nullptr) *info = std::move(out);
  return true;
}

bool GetAliasPath(const uint8_t* record, int32_t size, std::string* path) {
  AliasInfo info;
  if (!GetAliasInfo(record, size, &info)) return false;
  if (path != nullptr) *path = info.path;
  return true;
}

int16_t MatchAlias(const uint8_t* record, int32_t size, std::string* path, bool* changed) {
  if (changed != nullptr) *changed = false;
  AliasInfo info;
  if (!GetAliasInfo(record, size, &info)) return kAliasBadRecord;
  uint64_t device = 0, inode = 0;
  const bool there = RegularFile(info.path, &device, &inode);
  // A different file at the recorded path, such as one saved by replacing the old one, has another
  // inode and falls through to the search.
  if (there && (info.inode == 0 || (device == info.device && inode == info.inode))) {
    if (path != nullptr) *path = info.path;
    if (changed != nullptr) *changed = info.inode == 0;
    return 0;
  }
  const std::string folder = Folder(info.path);
  std::string found;
  const std::string roots[2] = {folder, Folder(folder)};
  if (info.inode != 0) {
    for (const std::string& root : roots) {
      if (SearchTree(root, info, true, &found)) break;
    }
  }
  // The name search starts in the recorded folder itself and goes level by level, so a replaced
  // file at its old place is met before a namesake deeper down.
  if (found.empty()) {
    for (const std::string& root : roots) {
      if (SearchTree(root, info, false, &found)) break;
    }
  }
  if (found.empty()) {
    if (path != nullptr) *path = info.path;
    return kAliasNotFound;
  }
  if (path != nullptr) *path = found;
  if (changed != nullptr) *changed = true;
  return 0;
}

std::vector<uint8_t> UpdateAlias(const uint8_t* record, int32_t size, const std::string& path, bool* changed) {
  std::vector<uint8_t> fresh = NewAlias(path);
  // A record that is null, damaged or longer than the fresh one counts as changed; the fresh one
  // is returned either way.
  const bool same = record != nullptr && size == static_cast<int32_t>(fresh.size()) &&
                    std::memcmp(record, fresh.data(), fresh.size()) == 0;
  if (changed != nullptr) *changed = !same;
  return fresh;
}

int16_t RetargetAlias(const uint8_t* record, int32_t size, const std::string& folder, std::vector<uint8_t>* out) {
  AliasInfo info;
  if (!GetAliasInfo(record, size, &info) || folder.empty() || folder[0] != '/') return kAliasBadRecord;
  const std::string path = (folder.back() == '/' ? folder : folder + "/") + info.name;
  if (out != nullptr) *out = NewAlias(path);
  return 0;
}

}  // namespace emu
