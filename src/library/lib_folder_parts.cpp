#include "library/lib_folder_parts.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "library/lib_file_info.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "planfile/doc_file_titles.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/files.h"
#include "settings/lib_default_recs.h"

namespace {

// A folder's list as it was read, with the folder's modification date then.
struct KeptList {
  int16_t volume = 0;
  int32_t folderId = 0;
  int16_t fileKind = 0;
  uint32_t modDate = 0;
  uint16_t entries = 0;  // the folder's files and folders when it was read
  int16_t count = 0;
  std::vector<char> names;
};

// The lists of the last few folders, the most recently used first.
constexpr size_t kKeptFolders = 8;
std::vector<KeptList> gKept;
int32_t gReads = 0;

// The folder's modification date (seconds) and its count of files and folders; false when the folder
// cannot be found.
bool FolderModDate(int16_t volume, int32_t folderId, uint32_t* date, uint16_t* entries) {
  unsigned char name[256] = {};
  tb::CInfoPBRec pb{};
  pb.dirInfo.ioNamePtr = name;
  pb.dirInfo.ioVRefNum = volume;
  pb.dirInfo.ioDrDirID = folderId;
  pb.dirInfo.ioFDirIndex = -1;
  if (tb::PBGetCatInfoSync(&pb) != tb::noErr) return false;
  *date = pb.dirInfo.ioDrMdDat;
  *entries = pb.dirInfo.ioDrNmFls;
  return true;
}

// What the files of a list are: the file kind of the built-in kinds' files, or, for a part kind of an
// add-on, the ".esm" files whose header names the add-on's creator code and the kind's base kind.
struct FolderPartKind {
  int16_t fileKind = 0;       // the files' kind; for an add-on kind, the file kind of its base kind
  uint32_t ownerCreator = 0;  // an add-on kind's: not 0
  uint32_t kindCode = 0;      // its base kind's code ('GSYM' ...)
  int16_t key = 0;            // the kept lists' key: the file kind, or minus the add-on kind
};

bool IsFileOfPartKind(const FolderPartKind& k, int16_t volume, int32_t folderId, const unsigned char* name,
                      tb::OSType type) {
  if (k.ownerCreator == 0) return TypeCodeToFileKind(type) == k.fileKind;
  const std::string item(reinterpret_cast<const char*>(name + 1), name[0]);
  if (FileTypeByExt(item.c_str()) != tb::FourCC("ESYM")) return false;
  LibPartFileHeader header{};
  return ReadLibPartHeaderAt(volume, folderId, name, &header) == 0 && header.ownerCreator == k.ownerCreator &&
         header.kindCode == k.kindCode;
}

// The files a kind lists: false for a kind without part files.
bool FolderPartKindOf(int16_t kind, FolderPartKind* out) {
  *out = FolderPartKind{};
  out->fileKind = LibKindToFileKind(kind);
  out->key = out->fileKind;
  if (out->fileKind != 0) return true;
  uint32_t creator = 0;
  int16_t baseKind = 0;
  constexpr int16_t kFirstAddOnKind = 13;
  if (kind < kFirstAddOnKind || !GetLibDefaultInfo(kind, &creator, nullptr, &baseKind, nullptr)) return false;
  out->fileKind = LibKindToFileKind(baseKind);
  out->ownerCreator = creator;
  out->kindCode = LibKindToTypeCode(baseKind);
  out->key = static_cast<int16_t>(-kind);
  return out->fileKind != 0 && creator != 0 && out->kindCode != 0;
}

// The folder's files of the kind read into list; false when memory is short.
bool ReadFolderParts(const FolderPartKind& k, int16_t volume, int32_t folderId, KeptList* list) {
  const int16_t fileKind = k.fileKind;
  ++gReads;
  list->count = 0;
  list->names.clear();
  for (int32_t index = 1; index <= 32767 && list->count < kMaxFolderParts; ++index) {
    unsigned char name[256] = {};
    tb::CInfoPBRec pb{};
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = volume;
    pb.hFileInfo.ioDirID = folderId;
    pb.hFileInfo.ioFDirIndex = static_cast<int16_t>(index);
    if (tb::PBGetCatInfoSync(&pb) != tb::noErr) break;
    if ((pb.hFileInfo.ioFlAttrib & tb::kioFlAttribDirMask) != 0) continue;
    if (!IsFileOfPartKind(k, volume, folderId, name, pb.hFileInfo.ioFlFndrInfo.fdType)) continue;
    // The full name opens the file: a name that a menu entry cannot hold whole is left out, never
    // cut (a cut name would open another file).
    if (!IsMenuTextName(name)) continue;
    unsigned char title[256] = {};
    if (GetDocTitle(fileKind, volume, folderId, name, title) != 0 || title[0] == 0) {
      std::memcpy(title, name, static_cast<size_t>(name[0]) + 1);
    }
    try {
      list->names.insert(list->names.end(), name + 1, name + 1 + name[0]);
      list->names.push_back(0);
      list->names.insert(list->names.end(), title + 1, title + 1 + title[0]);
      list->names.push_back(0);
    } catch (...) {
      return false;
    }
    ++list->count;
  }
  return true;
}

}  // namespace

int16_t ListFolderParts(int16_t kind, tb::Handle* names, int16_t volume, int32_t folderId) {
  if (names == nullptr) return 0;
  *names = nullptr;
  FolderPartKind partKind{};
  if (!FolderPartKindOf(kind, &partKind)) return 0;
  const int16_t fileKind = partKind.key;
  uint32_t modDate = 0;
  uint16_t entries = 0;
  const bool dated = FolderModDate(volume, folderId, &modDate, &entries);
  size_t at = 0;
  while (at < gKept.size() && !(gKept[at].volume == volume && gKept[at].folderId == folderId &&
                                gKept[at].fileKind == fileKind)) {
    ++at;
  }
  KeptList fresh;
  const KeptList* list = nullptr;
  if (at < gKept.size() && dated && gKept[at].modDate == modDate && gKept[at].entries == entries) {
    // Kept and the folder unchanged (its date, and the count of its items for a change the date does
    // not show): moved to the front.
    if (at > 0) {
      KeptList hit = std::move(gKept[at]);
      gKept.erase(gKept.begin() + static_cast<std::ptrdiff_t>(at));
      gKept.insert(gKept.begin(), std::move(hit));
    }
    list = &gKept.front();
  } else {
    if (at < gKept.size()) gKept.erase(gKept.begin() + static_cast<std::ptrdiff_t>(at));
    fresh.volume = volume;
    fresh.folderId = folderId;
    fresh.fileKind = fileKind;
    fresh.modDate = modDate;
    fresh.entries = entries;
    if (!ReadFolderParts(partKind, volume, folderId, &fresh)) return 0;
    // Dates count whole seconds: a change later in the second the list was read in would leave the
    // date as it is, so a list is kept only once its folder's date is a second behind the clock.
    uint32_t now = 0;
    tb::GetDateTime(&now);
    if (dated && now > modDate + 1) {
      try {
        gKept.insert(gKept.begin(), std::move(fresh));
        if (gKept.size() > kKeptFolders) gKept.pop_back();
        list = &gKept.front();
      } catch (...) {
        list = nullptr;
      }
    }
    if (list == nullptr) list = &fresh;
  }
  tb::Handle h = NewHdl(static_cast<int32_t>(list->names.size()));
  if (h == nullptr) return 0;
  if (!list->names.empty()) std::memcpy(*h, list->names.data(), list->names.size());
  *names = h;
  return list->count;
}

bool IsMenuTextName(const unsigned char* name) {
  if (name == nullptr || name[0] == 0 || name[0] > 63) return false;
  for (int i = 1; i <= name[0]; ++i) {
    if (name[i] < 0x20 || name[i] == 0x7F) return false;
  }
  return true;
}

int32_t CountFolderPartReads() { return gReads; }

void ForgetFolderPartLists() { std::vector<KeptList>().swap(gKept); }
