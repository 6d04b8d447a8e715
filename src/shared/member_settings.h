// The member's own settings in a shared project: the library folders and library settings record of
// his member settings file, cached under his upper-cased name, merged with the project plan's own
// library folders when a plan of the project is read, and applied to the open plan when the member
// is chosen in the sign-in palette.
//
// The settings file is untrusted: its folder list is walked only within its handle (folder_lists.h)
// and a record of another size is not taken (settings_files.h); a member name that cannot make a
// file name (MemberSettingsName) reads nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/types.h"

// The name the cache starts from when a project is opened: the user name kept in the preferences
// (the start-up document's name), filled at start-up; "" until then.
using SettingsUserNameSource = std::string (*)();
void SetSettingsUserNameSource(SettingsUserNameSource source);

// Drops the cached settings, zeroes the cached record and names the cache after the upper-cased
// user name of the preferences.
void ResetMemberSettings();
// Reads the member settings file of the project named projectName for the cache's name into the
// cache (the project being opened); false when there is none (the cache stays empty).
bool ReadCachedMemberSettings(const char* projectName);
// With a shared project and a current member index within the member list: when the member's upper-
// cased name differs from the cache's, his settings file is read into the cache and its folders,
// merged with the kept plan folders, and its record are applied to the open plan (the library is
// loaded again when the folders changed). Nothing for the member the cache holds already.
void LoadMemberSettings();
// The plan reader: a copy of the plan's own library folder list is kept (nil: none).
void KeepPlanSettings(tb::Handle folderList);
// The plan reader: *folderList becomes a copy of the cached member's folders (an empty list without
// them) with every kept plan folder added that it does not hold by name; libInfo (264 bytes) takes
// the cached record when settings are cached. Nothing when neither a member list nor a kept plan
// list exists.
void MergeMemberSettings(uint8_t* libInfo, tb::Handle* folderList);

// The upper-cased member name the cache belongs to.
std::string CachedSettingsName();
