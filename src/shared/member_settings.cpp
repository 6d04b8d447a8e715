#include "shared/member_settings.h"

#include <cctype>
#include <cstring>

#include "base/folder_lists.h"
#include "library/lib_load.h"
#include "library/loaded_lib.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/settings_files.h"
#include "platform/toolbox/memory.h"
#include "shared/admin_file.h"
#include "shared/cohortix_info.h"
#include "shared/member_names.h"
#include "shared/share_tables.h"

namespace {

SettingsUserNameSource gUserName = nullptr;

// The cache: the upper-cased member name its settings belong to, that member's folders, the plan's
// own folders as the reader found them, and the member's library settings record.
struct SettingsCache {
  std::string name;
  bool cached = false;
  tb::Handle memberFolders = nullptr;
  tb::Handle planFolders = nullptr;
  uint8_t record[kLibInfoBlockSize] = {};
};
SettingsCache gCache;

void Drop(tb::Handle* h) {
  if (*h != nullptr) tb::DisposeHandle(*h);
  *h = nullptr;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

tb::Handle CopyList(tb::Handle h) {
  if (h == nullptr) return nullptr;
  tb::Handle copy = h;
  return tb::HandToHand(&copy) == tb::noErr ? copy : nullptr;
}

// Reads the settings file of the project and member into the cache; an unreadable file leaves the
// cache empty (no folders, a zeroed record).
bool ReadInto(const char* projectName, const std::string& member) {
  Drop(&gCache.memberFolders);
  std::memset(gCache.record, 0, sizeof gCache.record);
  gCache.cached = false;
  const std::string file = MemberSettingsName(projectName, member.c_str());
  if (file.empty()) return false;
  uint8_t header[kPlanHeaderSize] = {};
  tb::Handle folders = nullptr;
  uint8_t record[kLibInfoBlockSize] = {};
  PlanFileHeader h{};
  const bool read = ReadSettingsHeader(file.c_str(), false, header, &folders, record) == 0;
  if (read) std::memcpy(&h, header, sizeof h);
  // Only a settings file gives settings: a plan saved under that name is not taken.
  if (!read || h.fileType != kFileTypeSettings) {
    Drop(&folders);
    return false;
  }
  gCache.memberFolders = folders;
  std::memcpy(gCache.record, record, sizeof record);
  gCache.cached = true;
  return true;
}

// The member's folders with every plan folder added that they do not name; nil when memory runs out.
tb::Handle Merged() {
  tb::Handle list = gCache.memberFolders != nullptr ? CopyList(gCache.memberFolders) : NewDirList();
  if (list == nullptr) return nullptr;
  if (gCache.planFolders != nullptr) MergeDirLists(gCache.planFolders, list);
  return list;
}

bool SameFolders(tb::Handle a, tb::Handle b) { return CountDirList(a) == CountDirList(b) && DirListHasAll(a, b); }

}  // namespace

void SetSettingsUserNameSource(SettingsUserNameSource source) { gUserName = source; }

void ResetMemberSettings() {
  Drop(&gCache.memberFolders);
  std::memset(gCache.record, 0, sizeof gCache.record);
  gCache.cached = false;
  gCache.name = Upper(gUserName != nullptr ? gUserName() : std::string());
}

bool ReadCachedMemberSettings(const char* projectName) {
  return !gCache.name.empty() && ReadInto(projectName, gCache.name);
}

void LoadMemberSettings() {
  const CohortixInfo& info = Cohortix();
  if (info.shareMode == kShareNone || info.members == nullptr) return;
  const int32_t count = RecCount(info.members, sizeof(MemberRec));
  if (info.curMemberIndex < 1 || info.curMemberIndex >= count) return;
  const MemberRec* m = RecAt<MemberRec>(info.members, info.curMemberIndex);
  char name[sizeof m->name + 1] = {};
  std::memcpy(name, m->name, sizeof m->name);
  const std::string member = Upper(name);
  if (member.empty() || member == gCache.name) return;
  gCache.name = member;
  const bool own = ReadInto(info.projectName, member);
  // A member without settings of his own works with the plan's folders: those another member's
  // settings brought in before this one was chosen are put back, not kept for him (and written into
  // his settings at the sign-out).
  if (!own && gCache.planFolders == nullptr) return;
  tb::Handle merged = Merged();
  if (merged == nullptr) return;
  if (own) SetLoadedLibInfo(gCache.record);
  if (!SameFolders(merged, ActiveLibList())) LoadLibFolders(merged);
  tb::DisposeHandle(merged);
}

void KeepPlanSettings(tb::Handle folderList) {
  Drop(&gCache.planFolders);
  gCache.planFolders = CopyList(folderList);
}

void MergeMemberSettings(uint8_t* libInfo, tb::Handle* folderList) {
  if (gCache.memberFolders == nullptr && gCache.planFolders == nullptr) return;
  tb::Handle merged = Merged();
  if (merged == nullptr) return;
  if (folderList != nullptr) {
    Drop(folderList);
    *folderList = merged;
  } else {
    tb::DisposeHandle(merged);
  }
  if (gCache.cached && libInfo != nullptr) std::memcpy(libInfo, gCache.record, sizeof gCache.record);
}

std::string CachedSettingsName() { return gCache.name; }
