// The temporary folder of a running program.
//
// The system keeps fixed names in its temporary folder ("Murvidax.TMP", "@Global.T" ...) and, after a
// crash, looks there for what an interrupted run left. So every user has one private parent folder
// ($XDG_CACHE_HOME/murvidax, else ~/.cache/murvidax, mode 0700), and inside it every running program
// has a folder of its own holding a lock file that the run keeps locked (flock) while it lives. Fixed
// names live only inside the run's own folder, so another user or another running copy can neither
// read nor delete them, and a later start can tell the folder of a crashed run (its lock free) from a
// live one (its lock held).
//
// A run's folder is named by the program's base name for temporary folders, or the base name with
// "-1", "-2" ... when that is taken. It is made under a "making-" name, takes its lock, and only then
// is renamed into place without replacing anything, so no folder of the base name is ever seen
// unlocked while its run lives. A later run that takes over the folder of a crashed run (to recover
// its plan) keeps that folder's lock for itself.
//
// The parent's file system is the one volume that scratch files can go to; it is never a volume's top
// folder that holds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

// The per-user parent folder, made on demand; empty when it cannot be made or is not the user's own.
std::string GetTempParentPath();
// The base name of run folders (host text; the system sets it from its national texts before the
// folder is made). The default is "Murvidax Temporary".
void SetRunFolderBaseName(const std::string& name);
const std::string& GetRunFolderBaseName();
// The run's own folder, made and locked on first use under the base name; empty when that fails.
std::string GetRunTempFolderPath();
// Makes the run's folder now (nothing when it exists): the base name, else the base name with "-1",
// "-2" ... up to "-a"; 0, or a negative error (-1 when every name was taken).
int16_t CreateRunFolder();
// The folders in the parent named as the base name, or the base name and two more characters
// (compared without regard to case), that are real folders of this user, other than the run's own.
std::vector<std::string> FindRunFolderCandidates();
// Tries to take the lock of a candidate folder: true with the lock's descriptor when no live run
// holds it (a folder without a lock file gets one). False for a live run's folder or one that is not
// a real folder of this user.
bool TryLockRunFolder(const std::string& path, int* lockFd);
void ReleaseRunFolderLock(int lockFd);
// The locked folder becomes the run's folder, the run keeping its lock (nothing when the run has one
// already: false).
bool AdoptRunFolder(const std::string& path, int lockFd);
// Deletes the items of a folder, keeping its lock file and, with keepAt, the items whose names begin
// with '@'. Links are removed, never followed. False when anything could not be removed.
bool ClearRunFolderItems(const std::string& path, bool keepAt);
// Folders of earlier runs whose lock is free: candidates of the base name and old "making-" folders
// of runs that ended before their folder took its name.
std::vector<std::string> FindOrphanedRunFolders();
// For tests of the start-up race: a procedure called while the run's folder is being made, once
// before its lock is taken and once after, with the folder's path; nil for none.
using RunFolderProbe = void (*)(const std::string& path);
void SetRunFolderProbe(RunFolderProbe probe);
// Removes the run's folder and everything in it and releases the lock; the next request makes a
// new one. Also called at normal exit. With keepAt the items whose names begin with '@' and the folder
// stay (its lock released), so that a later start can offer the plan they hold.
void DisposeRunTempFolder(bool keepAt = false);
// Deletes a host folder tree; symbolic links are removed as links, never followed. False when
// anything could not be removed.
bool RemoveHostTree(const std::string& path);

// The volume of the scratch files: the parent's file system. Free bytes (from statvfs, clamped to
// 4294967295) and whether it can be written. False when the parent cannot be had.
bool GetTempVolumeSpace(uint32_t* freeBytes, bool* writable);
// For tests: free bytes to report instead of the file system's (negative: the real ones).
void SetTempVolumeSpaceForTest(int64_t freeBytes);

}  // namespace emu
