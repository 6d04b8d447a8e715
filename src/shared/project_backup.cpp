/*
 * Counts the sends of a shared project and, when one is due, copies the project file, the
 * administration file and any report into a dated folder, then removes backups past their time or
 * number. BackupProject finds the folder and shows the alert; BackupProjectIn does the work and
 * changes the caller's header in memory only. Folder names carry the time of a backup: BackupName
 * writes it and BackupNameTime reads it back for pruning, so the two must agree. File work goes
 * through open directory descriptors, so the steps stay in the same folders even if a path is
 * renamed meanwhile.
 */
#include "shared/project_backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "base/platform_helpers.h"
#include "base/string_lists.h"
#include "dialogs/alerts.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/files.h"
#include "shared/admin_file.h"
#include "shared/cohortix_info.h"

namespace {

constexpr int16_t kFolderNames = 707;
constexpr int16_t kBackupSuffixItem = 11;
constexpr int16_t kBackupRefusals = 557;
constexpr int16_t kBackupFailedItem = 10;
constexpr size_t kBackupNameMax = 31;
constexpr int64_t kSecondsPerDay = 86400;

// Toolbox strings keep their length in the first byte and have no ending zero.
std::string PText(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Closes a descriptor on every way out.
struct BackupFd {
  int fd = -1;
  explicit BackupFd(int f) : fd(f) {}
  ~BackupFd() {
    if (fd >= 0) close(fd);
  }
  // A copy would close the same descriptor number twice, perhaps after it had been given to
  // another file.
  BackupFd(const BackupFd&) = delete;
  BackupFd& operator=(const BackupFd&) = delete;
};

// How many names of the following seconds a backup tries when its own is taken.
constexpr uint32_t kBackupNameTries = 60;

// A folder in dirFd (made when missing with mode 0770); never a symbolic link.
int OpenOrMakeFolder(int dirFd, const std::string& name, bool mustBeNew) {
  // With mustBeNew an existing name fails here and leaves EEXIST in errno, which BackupProjectIn
  // reads to decide on another name.
  if (mkdirat(dirFd, name.c_str(), 0770) != 0 && (mustBeNew || errno != EEXIST)) return -1;
  return openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Copies the plain file name of fromDir into a new file of toDir. A missing file answers missingOk.
bool CopyFileAt(int fromDir, int toDir, const std::string& name, bool missingOk) {
  BackupFd in(openat(fromDir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  // Only a file that does not exist is excused by missingOk; one that cannot be opened for another
  // reason still fails the backup.
  if (in.fd < 0) return errno == ENOENT && missingOk;
  struct stat st {};
  if (fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  BackupFd out(openat(toDir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660));
  if (out.fd < 0) return false;
  // The mode given to openat is narrowed by the process umask, so it is set again for the group to
  // be able to read and write the copy.
  fchmod(out.fd, 0660);
  char buf[65536];
  for (;;) {
    const ssize_t n = read(in.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    // write may take less than it was given, so the rest of the block is offered again until all n
    // bytes are out.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out.fd, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
  // Success is told only after the data has been flushed. A failed copy may leave a partial file
  // behind, which the caller removes with the whole backup folder.
  return fsync(out.fd) == 0;
}

// The time a backup's name tells ("M-D-YYYY H-MM-SS AM"), or -1 when the name is not one.
int64_t BackupNameTime(const std::string& name) {
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  char half[3] = {};
  int used = 0;
  // %n is reached only if the closing M matched, so used stays 0 for a name cut short, and
  // comparing it with the length also refuses trailing text such as " copy".
  if (std::sscanf(name.c_str(), "%2d-%2d-%4d %2d-%2d-%2d %2[AP]M%n", &month, &day, &year, &hour, &minute, &second, half,
                  &used) != 7 ||
      static_cast<size_t>(used) != name.size()) {
    return -1;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970 || hour < 1 || hour > 12 || minute > 59 ||
      second > 59) {
    return -1;
  }
  tb::DateTimeRec d{};
  d.year = static_cast<int16_t>(year);
  d.month = static_cast<int16_t>(month);
  d.day = static_cast<int16_t>(day);
  // 12 counts as 0 before the half day is added: 12 AM gives 0, 12 PM gives 12 and 2 PM gives 14.
  d.hour = static_cast<int16_t>(hour % 12 + (half[0] == 'P' ? 12 : 0));
  d.minute = static_cast<int16_t>(minute);
  d.second = static_cast<int16_t>(second);
  uint32_t secs = 0;
  tb::DateToSeconds(&d, &secs);
  return secs;
}

struct BackupEntry {
  std::string name;
  int64_t time;
};

// The backups of the folder: sub-folders (not links) whose names have the backup form.
std::vector<BackupEntry> ListBackups(int dirFd) {
  std::vector<BackupEntry> out;
  // closedir closes the descriptor its stream was made from, so the stream gets a duplicate and
  // dirFd stays open for the caller. Both share one read position and nothing rewinds it, so a
  // second listing through the same dirFd would start where this one ended.
  const int dup = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (dup < 0) return out;
  DIR* dir = fdopendir(dup);
  if (dir == nullptr) {
    close(dup);
    return out;
  }
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    const int64_t t = BackupNameTime(name);
    struct stat st {};
    if (t < 0 || fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
    out.push_back({name, t});
  }
  closedir(dir);
  // Oldest first; pruning by number relies on this order.
  std::sort(out.begin(), out.end(), [](const BackupEntry& a, const BackupEntry& b) { return a.time < b.time; });
  return out;
}

// Removes one backup folder: its entries that are not folders (a link is removed, never followed),
// then the folder. A folder inside stops the removal (the backup is left as it is).
bool RemoveBackup(int dirFd, const std::string& name) {
  const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return false;
  }
  std::vector<std::string> files;
  bool plain = true;
  while (const dirent* e = readdir(dir)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    struct stat st {};
    if (fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
      plain = false;
      break;
    }
    files.push_back(entry);
  }
  // Nothing is deleted until the whole folder has been looked through, so one sub-folder leaves
  // every file in place. After that the first failed deletion stops the rest.
  bool ok = plain;
  for (const std::string& f : files) ok = ok && unlinkat(fd, f.c_str(), 0) == 0;
  // This also closes fd, which the stream took over, so it must come after the deletions that use
  // fd.
  closedir(dir);
  return ok && unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0;
}

bool Prune(int dirFd, const AdminFileHeader& header, uint32_t now) {
  std::vector<BackupEntry> backups = ListBackups(dirFd);
  bool ok = true;
  if (header.backupPrune == 1) {
    // Whole days are compared. On day 20000 with backupKeep 7, lastDay is 19993: backups of that
    // day and earlier go, those of days 19994 to 20000 stay.
    const int64_t lastDay = static_cast<int64_t>(now) / kSecondsPerDay - header.backupKeep;
    for (const BackupEntry& b : backups) {
      // RemoveBackup stands before ok so that the remaining backups are still tried after one
      // failure.
      if (b.time / kSecondsPerDay <= lastDay) ok = RemoveBackup(dirFd, b.name) && ok;
    }
  } else if (header.backupPrune == 2) {
    const size_t keep = static_cast<size_t>(std::max<int16_t>(header.backupKeep, 0));
    // With 5 backups and 3 to keep, indexes 0 and 1 go, the two oldest. Adding keep to i, rather
    // than subtracting it from the size, avoids an unsigned wrap when there are fewer backups than
    // that.
    for (size_t i = 0; i + keep < backups.size(); ++i) ok = RemoveBackup(dirFd, backups[i].name) && ok;
  }
  return ok;
}

// Trigger 1 counts day numbers, not elapsed hours: a last backup on day 20000 with interval 7 is
// followed by one from the start of day 20007. Trigger 2 counts sends, the present one included,
// so interval 5 is met at the fifth. Any other trigger makes no backups.
bool Due(const AdminFileHeader& h, uint32_t now) {
  if (h.backupTrigger == 1) {
    return static_cast<int64_t>(now) / kSecondsPerDay >= static_cast<int64_t>(h.lastBackupTime) / kSecondsPerDay + h.backupInterval;
  }
  if (h.backupTrigger == 2) return h.backupInterval <= h.sendsSinceBackup;
  return false;
}

bool NameIsSafe(const std::string& name) {
  // "." and ".." would lead to the folder itself or its parent, so they are refused even if their
  // characters are allowed.
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (!IsFileNameChar(c)) return false;
  }
  return true;
}

}  // namespace

std::string BackupFolderName(const char* projectName) {
  std::string base = projectName != nullptr ? projectName : "";
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  char suffix[256] = {};
  GetIndStr(suffix, kFolderNames, kBackupSuffixItem);
  std::string name = base + " " + suffix;
  // The cut can eat the suffix: a base of 30 characters leaves only the space after it, which is
  // then trimmed, so the folder bears the bare project name. The same project name gives the same
  // folder each time, which is how earlier backups are found.
  if (name.size() > kBackupNameMax) name.resize(kBackupNameMax);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return NameIsSafe(name) && !base.empty() ? name : std::string();
}

std::string BackupName(uint32_t when) {
  unsigned char date[256] = {}, time[256] = {};
  tb::IUDateString(when, tb::shortDate, date);
  tb::IUTimeString(when, true, time);
  std::string name = PText(date) + " " + PText(time);
  // A date and time such as "3/7/2024 2:05:09 PM" becomes "3-7-2024 2-05-09 PM". Names of any
  // other form are passed over by ListBackups and so never pruned.
  std::replace(name.begin(), name.end(), ':', '-');
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

int16_t BackupProjectIn(const std::string& folder, const char* projectName, AdminFileHeader* header, uint32_t now) {
  // The send is counted before Due looks at the header, and stays counted when no backup follows;
  // the count stops at 32767 instead of overflowing.
  header->sendsSinceBackup = static_cast<int16_t>(std::min<int32_t>(header->sendsSinceBackup + 1, INT16_MAX));
  header->lastSendTime = now;
  if (!Due(*header, now)) return kBackupNotDue;
  const std::string backupFolder = BackupFolderName(projectName);
  std::string backup = BackupName(now);
  const std::string admin = AdminFileName(projectName);
  const std::string report = ReportFileName(projectName);
  if (backupFolder.empty() || !NameIsSafe(backup) || admin.empty() || !NameIsSafe(projectName)) return kBackupFailed;
  BackupFd project(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (project.fd < 0) return kBackupFailed;
  BackupFd backups(OpenOrMakeFolder(project.fd, backupFolder, false));
  if (backups.fd < 0) return kBackupFailed;
  // Two sends within one second (two members, one after the other) would want the same name: the
  // later backup takes the name of the next second that is free, so it is kept in its order.
  BackupFd target(OpenOrMakeFolder(backups.fd, backup, true));
  // The backup's own name and up to 59 later ones are tried, and only while the name being taken
  // is the reason for failure. errno must reach this test unchanged, so no call belongs between it
  // and OpenOrMakeFolder.
  for (uint32_t later = 1; target.fd < 0 && errno == EEXIST && later < kBackupNameTries; ++later) {
    backup = BackupName(now + later);
    if (!NameIsSafe(backup)) break;
    target.fd = OpenOrMakeFolder(backups.fd, backup, true);
  }
  if (target.fd < 0) return kBackupFailed;
  // The project and administration files are required; the report may have no name or not exist
  // yet.
  const bool copied = CopyFileAt(project.fd, target.fd, projectName, false) &&
                      CopyFileAt(project.fd, target.fd, admin, false) &&
                      (report.empty() || CopyFileAt(project.fd, target.fd, report, true));
  if (!copied) {
    // A backup that could not be made whole is not kept as one.
    RemoveBackup(backups.fd, backup);
    return kBackupFailed;
  }
  // When pruning fails the new backup remains, but the counters below are not reset, so the next
  // send finds a backup still due.
  if (!Prune(backups.fd, *header, now)) return kBackupFailed;
  header->sendsSinceBackup = 0;
  header->lastBackupTime = now;
  return kBackupMade;
}

int16_t BackupProject(AdminFileHeader* header) {
  const CohortixInfo& info = Cohortix();
  std::string folder;
  // An unresolved folder becomes an empty path, which cannot be opened: the send is still counted,
  // and a failure is reported only if a backup was due.
  if (tb::DirIDToHostPath(info.projectVolume, info.projectFolder, nullptr, &folder) != tb::noErr) folder.clear();
  const int16_t result = BackupProjectIn(folder, info.projectName, header, static_cast<uint32_t>(std::time(nullptr)));
  if (result == kBackupFailed) NoteAlertInd(kBackupRefusals, kBackupFailedItem, nullptr, true);
  return result;
}
