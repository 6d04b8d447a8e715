// The project backup a send makes, by time or by count: the project plan, the administration file
// and the report copied into a folder named by the send's date and time, inside the project's backup
// folder, and the older backups pruned.
//
// The backup folder lies in the project folder, which every member writes: nothing there is
// followed through a symbolic link, only folders whose names have the form of a backup's name are
// ever pruned, and a backup folder is removed only when it holds plain files alone.
#pragma once

#include <cstdint>
#include <string>

#include "shared/cohortix_records.h"

// Result codes of BackupProject.
constexpr int16_t kBackupNotDue = 0;
constexpr int16_t kBackupMade = 1;
constexpr int16_t kBackupFailed = -1;

// The backup folder's name for a project plan name: its base name and the backup suffix, at most
// 31 characters; empty when the name cannot make one.
std::string BackupFolderName(const char* projectName);
// A backup's folder name for the time: "<date> <time>" with every ':' and '/' as '-'.
std::string BackupName(uint32_t when);

// One send's backup in the project folder (a host path) at the time now: the header's counters move
// on; when a backup is due it is made and pruned. The header is written by the caller with the rest
// of the administration file.
int16_t BackupProjectIn(const std::string& folder, const char* projectName, AdminFileHeader* header, uint32_t now);
// The same in the current project's folder, a failure told by item 10 of string list 557.
int16_t BackupProject(AdminFileHeader* header);
