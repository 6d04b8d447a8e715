// The temporary folder of a running program.
//
// The system keeps fixed names in its temporary folder ("Murvidax.TMP<n>", "@Global.T" ...) and, after
// a crash, looks there for what an interrupted run left. So every user has one private parent folder
// ($XDG_CACHE_HOME/murvidax, else ~/.cache/murvidax, mode 0700), and inside it every running program
// has a folder of its own holding a lock file that the run keeps locked (flock) while it lives. Fixed
// names live only inside the run's own folder, so another user or another running copy can neither
// read nor delete them, and a later start can tell the folder of a crashed run (unlocked) from a live
// one. A run's folder is made under a "making-" name and renamed to its "run-" name once its lock is
// held, so no "run-" folder is ever seen unlocked while its run lives.
#pragma once

#include <string>
#include <vector>

namespace emu {

// The per-user parent folder, made on demand; empty when it cannot be made or is not the user's own.
std::string GetTempParentPath();
// The run's own folder, made and locked on first use; empty when that fails.
std::string GetRunTempFolderPath();
// Folders of earlier runs whose lock is free (their program ended without removing them). A folder
// that a starting run is still making is not one of them unless it is old.
std::vector<std::string> FindOrphanedRunFolders();
// For tests of the start-up race: a procedure called while the run's folder is being made, once
// before its lock is taken and once after, with the folder's path; nil for none.
using RunFolderProbe = void (*)(const std::string& path);
void SetRunFolderProbe(RunFolderProbe probe);
// Removes the run's folder and everything in it and releases the lock; the next request makes a
// new one. Also called at normal exit.
void DisposeRunTempFolder();
// Deletes a host folder tree; symbolic links are removed as links, never followed. False when
// anything could not be removed.
bool RemoveHostTree(const std::string& path);

}  // namespace emu
