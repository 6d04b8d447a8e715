/*
 * Keeps two registries in memory: one slot per properties-script tool, and a list of files
 * searched by title, file name or prefix. RegisterLibFile fills both and settles duplicates by
 * asking the file system for the two modification dates. The searches answer with index + 1, which
 * the list's Get and Mark functions take, so 0 can mean not found. List entries are replaced in
 * place and removed only all together by ClearLibFiles, so a number stays good until then.
 */
#include "library/lib_files.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/string_compare.h"
#include "library/script_sources.h"
#include "platform/toolbox/files.h"
#include "windows/crit_text.h"

namespace {

constexpr size_t kNameMax = 31;

struct LibFile {
  std::string title;
  std::string fileName;
  int16_t volume = 0;
  int32_t folderId = 0;
  bool opened = false;
};

std::array<PropScriptSlot, kPropSlotCount> gSlots{};
std::vector<LibFile> gFiles;

// A date that cannot be read counts as 0, so a file that has gone loses to one with a date. The
// name must fit the spec's length-prefixed field; registered names have at most 31 bytes.
uint32_t ModDate(int16_t volume, int32_t folderId, const std::string& name) {
  tb::FSSpec spec{};
  spec.vRefNum = volume;
  spec.parID = folderId;
  spec.name[0] = static_cast<unsigned char>(name.size());
  std::memcpy(spec.name + 1, name.data(), name.size());
  uint32_t date = 0;
  return GetFileModDate(&spec, &date) == 0 ? date : 0;
}

// A leading dot does not start an extension: ".txt" is its own title, while "a.b.txt" gives "a.b".
std::string TitleOf(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  return EqualStrNoCase(s.substr(0, n).c_str(), prefix);
}

// The buffer must hold 32 bytes, as its size is not passed; longer text is cut to 31 characters
// and terminated.
void CopyName(char* out, const std::string& name) {
  if (out != nullptr) std::snprintf(out, kNameMax + 1, "%s", name.c_str());
}

}  // namespace

// The criteria files of the listings are kept per element kind in the same slots.
int16_t ToolToPropSlot(int16_t tool) { return CritFileSlot(tool); }

bool GetPropScriptSlot(int16_t slot, PropScriptSlot* out) {
  if (out == nullptr) return false;
  *out = PropScriptSlot{};
  if (slot < 0 || slot >= kPropSlotCount) return false;
  *out = gSlots[static_cast<size_t>(slot)];
  return true;
}

bool RegisterLibFile(const char* name, int16_t volume, int32_t folderId, int16_t tool) {
  if (name == nullptr || name[0] == '\0' || std::strlen(name) > kNameMax) return false;
  const std::string fileName = name;
  if (tool != 0) {
    const int16_t slot = ToolToPropSlot(tool);
    if (slot < 0) return false;
    PropScriptSlot& s = gSlots[static_cast<size_t>(slot)];
    // An empty slot is taken without comparing dates. Otherwise the new file must be strictly
    // newer, so the first one registered also stays when neither date can be read.
    if (s.volume != kNoPropFile && ModDate(s.volume, s.folderId, s.fileName) >= ModDate(volume, folderId, fileName)) {
      return false;
    }
    s.volume = volume;
    s.folderId = folderId;
    CopyName(s.fileName, fileName);
    return true;
  }
  const std::string title = TitleOf(fileName);
  // The title alone decides, so "Oak.gif" and "oak.txt" compete for one entry. A newer file takes
  // the entry over, while its position, title spelling and opened mark stay as they were.
  for (LibFile& f : gFiles) {
    if (!EqualStrNoCase(f.title.c_str(), title.c_str())) continue;
    if (ModDate(volume, folderId, fileName) <= ModDate(f.volume, f.folderId, f.fileName)) return false;
    f.fileName = fileName;
    f.volume = volume;
    f.folderId = folderId;
    return true;
  }
  gFiles.push_back(LibFile{title, fileName, volume, folderId});
  return true;
}

int32_t FindLibFile(char* fileName, const char* title, int16_t* volumeOut, int32_t* folderIdOut) {
  if (title == nullptr && fileName == nullptr) return 0;
  for (size_t i = 0; i < gFiles.size(); ++i) {
    const LibFile& f = gFiles[i];
    const bool match = title != nullptr ? EqualStrNoCase(f.title.c_str(), title) : EqualStrNoCase(f.fileName.c_str(), fileName);
    if (!match) continue;
    // With a title given, fileName is output only; without one it is the search text and is left
    // as the caller wrote it.
    if (title != nullptr) CopyName(fileName, f.fileName);
    if (volumeOut != nullptr) *volumeOut = f.volume;
    if (folderIdOut != nullptr) *folderIdOut = f.folderId;
    return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

// To go on after a match, pass the answer back as start: a match at index 2 returns 3, and index 3
// is looked at next. Set the prefix again first, because the match has overwritten it with the
// full name.
int32_t FindLibFileByPrefix(int32_t start, char* fileName, char* title, int16_t* volumeOut, int32_t* folderIdOut) {
  if ((fileName == nullptr) == (title == nullptr) || start < 0) return 0;
  const std::string prefix = fileName != nullptr ? fileName : title;
  for (size_t i = static_cast<size_t>(start); i < gFiles.size(); ++i) {
    const LibFile& f = gFiles[i];
    const std::string& against = fileName != nullptr ? f.fileName : f.title;
    if (!StartsWithNoCase(against, prefix.c_str())) continue;
    CopyName(fileName != nullptr ? fileName : title, against);
    if (volumeOut != nullptr) *volumeOut = f.volume;
    if (folderIdOut != nullptr) *folderIdOut = f.folderId;
    return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

int32_t CountLibFiles() { return static_cast<int32_t>(gFiles.size()); }

bool GetLibFileAt(int32_t found, char* fileName, int16_t* volumeOut, int32_t* folderIdOut, bool* openedOut) {
  if (found < 1 || found > CountLibFiles()) return false;
  const LibFile& f = gFiles[static_cast<size_t>(found - 1)];
  CopyName(fileName, f.fileName);
  if (volumeOut != nullptr) *volumeOut = f.volume;
  if (folderIdOut != nullptr) *folderIdOut = f.folderId;
  if (openedOut != nullptr) *openedOut = f.opened;
  return true;
}

bool GetLibFileTitle(int32_t found, char* title) {
  if (found < 1 || found > CountLibFiles()) return false;
  CopyName(title, gFiles[static_cast<size_t>(found - 1)].title);
  return true;
}

void MarkLibFileAt(int32_t found) {
  if (found >= 1 && found <= CountLibFiles()) gFiles[static_cast<size_t>(found - 1)].opened = true;
}

void ClearLibFileMarks() {
  for (LibFile& f : gFiles) f.opened = false;
}

void ClearLibFiles() {
  gSlots.fill(PropScriptSlot{});
  gFiles.clear();
}
