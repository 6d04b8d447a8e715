/*
 * Reads, writes and guards a project's administration file, a header followed by tagged blocks for
 * slots, ranges, members, reserves and log. A change starts with ReadAdminFile under
 * kAdmHoldPermission, which makes a lock file, parses the image and marks the holder in the
 * header. WriteAdminFile then puts a complete image under the temporary name, and CloseAdmFile
 * renames it over the old file and drops the lock; ReleaseAdminFile ends a hold without a new
 * file. These functions find the folder through the Cohortix state and leave the file work to
 * their namesakes ending in In, which take the folder as an argument.
 */
#include "shared/admin_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <ctime>
#include <fstream>

#include "base/byte_order.h"
#include "base/byte_order_share.h"
#include "base/code_pages.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/platform_helpers.h"
#include "base/string_lists.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/misc.h"
#include "shared/cohortix_info.h"
#include "shared/project_locate.h"
#include "shared/member_names.h"
#include "shared/passwords.h"

namespace {

// While this is null, TakeHold takes over only a lock whose process is known to be gone.
HoldTakeOverAsk gAsk = nullptr;

// The largest administration file read (a project of a hundred members with a long log is far below).
constexpr size_t kMaxAdminFile = 64u << 20;
constexpr size_t kMaxLockFile = 4096;
// The limit counts the extension too: a four-character extension leaves 27 characters for the rest
// of the name.
constexpr int kNameLimit = 31;

// ---- Names -------------------------------------------------------------------------------------

// The project name without a plan-file extension; empty when it is not a single file-name component.
std::string BaseName(const char* projectName) {
  if (projectName == nullptr) return {};
  std::string name = projectName;
  if (name.empty() || name == "." || name == "..") return {};
  for (unsigned char c : name) {
    if (c < 0x20 || c == '/' || !IsFileNameChar(c)) return {};
  }
  static const int16_t kPlanKinds[] = {10, 11, 12, 13, 7, 8};
  // At most one extension comes off, compared without regard to case. A name that consists of
  // nothing but the extension is kept, since removing it would leave no name.
  for (int16_t kind : kPlanKinds) {
    char ext[64] = {};
    if (!GetFileKindExt(kind, ext) || ext[0] == 0) continue;
    const size_t n = std::strlen(ext);
    if (name.size() > n && strcasecmp(name.c_str() + name.size() - n, ext) == 0) {
      name.resize(name.size() - n);
      break;
    }
  }
  return name;
}

// The extension is kept whole and the base gives way. A base of 30 characters with ".TMP" would
// make 34, so the base is cut to 27 and the result has exactly 31. An unusable project name gives
// an empty result, which callers must test before building a path.
std::string NameWith(const char* projectName, const std::string& ext) {
  std::string base = BaseName(projectName);
  if (base.empty() || ext.size() >= static_cast<size_t>(kNameLimit)) return {};
  if (base.size() + ext.size() > static_cast<size_t>(kNameLimit)) base.resize(kNameLimit - ext.size());
  return base + ext;
}

// The fallback serves when the kind has no extension or an empty one, so the caller gets a usable
// extension either way.
std::string KindExt(int16_t kind, const char* fallback) {
  char ext[64] = {};
  if (GetFileKindExt(kind, ext) && ext[0] != 0) return ext;
  return fallback;
}

// ---- Scrambling of the member list ---------------------------------------------------------------

// The text part of a field has its nibbles exchanged (undoing itself); the bytes after the zero
// are filled with a running byte that carries nothing.
void ScrambleField(char* field, int n, uint8_t* fill) {
  int i = 0;
  // Exchanging nibbles turns 0x41 into 0x14. A nonzero byte never becomes zero this way, so the
  // first zero still marks the end of the text when UnscrambleField looks for it.
  for (; i < n && field[i] != 0; ++i) {
    const auto b = static_cast<uint8_t>(field[i]);
    field[i] = static_cast<char>(static_cast<uint8_t>((b << 4) | (b >> 4)));
  }
  // The increment steps over the terminating zero, which must stay in place. A field without a
  // zero has no tail, and the loop does not run.
  for (++i; i < n; ++i) {
    field[i] = static_cast<char>(*fill);
    *fill = static_cast<uint8_t>(*fill + 37);
  }
}

void UnscrambleField(char* field, int n) {
  int i = 0;
  for (; i < n && field[i] != 0; ++i) {
    const auto b = static_cast<uint8_t>(field[i]);
    field[i] = static_cast<char>(static_cast<uint8_t>((b << 4) | (b >> 4)));
  }
  // The filler behind the text is cleared, so an unscrambled field has zeros after its end as a
  // freshly cleared one would.
  for (; i < n; ++i) field[i] = 0;
}

// The member records of an image: name always, an older-form password too.
void ScrambleMembers(char* recs, size_t size) {
  // The fill byte starts from the tick count and runs on from field to field, so two images of the
  // same list can differ in their filler although they read back alike.
  auto fill = static_cast<uint8_t>(tb::TickCount());
  for (size_t at = 0; at + kMemberRecSize <= size; at += kMemberRecSize) {
    MemberRec* r = reinterpret_cast<MemberRec*>(recs + at);
    ScrambleField(r->name, 32, &fill);
    // A hashed password is stored as it is. ParseAdminImage decides by the same format word, so
    // the two tests must stay in step or passwords would come back with their nibbles exchanged.
    if (r->pwFormat != kPasswordHashed) ScrambleField(r->password, 16, &fill);
  }
}

// ---- Byte order ---------------------------------------------------------------------------------

void Swap2(char* p, int n = 1) { SwapValues(p, 2, n); }
void Swap4(char* p, int n = 1) { SwapValues(p, 4, n); }
// The value goes through a local copy because p need not be aligned for a 32-bit access.
void SwapTime(char* p) {
  uint32_t t;
  std::memcpy(&t, p, sizeof t);
  t = ConvMacTime(t);
  std::memcpy(p, &t, sizeof t);
}

// Only the text before the first zero is translated; a field with no zero is translated over its
// full n bytes.
void TranslateText(char* p, int32_t n, int16_t from) {
  const void* zero = std::memchr(p, 0, static_cast<size_t>(n));
  TranslateCharsFrom(p, zero ? static_cast<int32_t>(static_cast<const char*>(zero) - p) : n, from);
}

// The offsets follow the layout of AdminFileHeader and must change with it. The order word at
// offset 0 is left as read, and the caller passes its value as from, which also selects the
// character set for the two name fields.
void SwapAdminHeader(char* h, int16_t from) {
  Swap2(h + 2);
  TranslateText(h + 4, 32, from);
  SwapTime(h + 36);
  SwapTime(h + 40);
  Swap4(h + 44);
  Swap2(h + 48);
  Swap4(h + 52);
  Swap2(h + 56, 2);
  SwapTime(h + 60);
  Swap2(h + 80);
  TranslateText(h + 84, 32, from);
  Swap4(h + 116);
  Swap2(h + 120);
  Swap2(h + 138);
}

// Copied byte by byte since block heads follow blocks of any length and may start at an odd
// offset.
int16_t ReadShort(const uint8_t* p, bool swap) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  if (swap) v = __builtin_bswap16(v);
  return static_cast<int16_t>(v);
}

int32_t ReadLong(const uint8_t* p, bool swap) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if (swap) v = __builtin_bswap32(v);
  return static_cast<int32_t>(v);
}

// Own-order reserve records are walked with the same checks the swap makes.
bool ReservesSound(const char* p, int32_t size) {
  int32_t at = 0;
  while (at < size) {
    if (size - at < kReserveRecFixed) return false;
    ReserveRec r;
    std::memcpy(&r, p + at, sizeof r);
    // A record at least as long as its fixed part moves the walk forward each time, and one no
    // longer than the rest keeps it inside the block.
    if (r.size < kReserveRecFixed || r.size > size - at) return false;
    const int32_t counts[5] = {r.nPoints, r.nStories, r.nLayers, r.nCutPlanes, r.nCamSets};
    const int32_t offs[5] = {r.pointsOff, r.storiesOff, r.layersOff, r.cutPlanesOff, r.camSetsOff};
    for (int k = 0; k < 5; ++k) {
      if (counts[k] < 0 || offs[k] < 0) return false;
      // Points take 16 bytes each and the other four lists 4 bytes per entry. Three points at
      // offset 200 end at 248, so the record must be at least 248 bytes long. The sum is made in
      // 64 bits because a large count times 16 would overflow 32. An empty list needs no valid
      // offset beyond not being negative.
      if (counts[k] > 0 && (offs[k] < kReserveRecFixed ||
                            int64_t{offs[k]} + int64_t{counts[k]} * (k == 0 ? 16 : 4) > r.size))
        return false;
    }
    at += r.size;
  }
  return true;
}

// A member name is a zero-terminated text without control characters.
bool MemberNamesSound(const char* recs, size_t size) {
  // The size must be a whole number of records, which ParseAdminImage checks before it calls this.
  // The zero has to lie within the 32 bytes of the name, so later users can treat it as a C
  // string.
  for (size_t at = 0; at < size; at += kMemberRecSize) {
    const char* name = recs + at + offsetof(MemberRec, name);
    const void* zero = std::memchr(name, 0, 32);
    if (zero == nullptr) return false;
    for (const char* c = name; c != zero; ++c) {
      if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
    }
  }
  return true;
}

// A null handle means that the caller does not want this list and counts as success. The size is
// read back after the resize to find out whether the memory was obtained before anything is
// copied.
bool FillHandle(tb::Handle h, const std::vector<char>& bytes) {
  if (h == nullptr) return true;
  SetHdlSize(h, static_cast<int32_t>(bytes.size()));
  if (GetHdlSize(h) != static_cast<int32_t>(bytes.size())) return false;
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return true;
}

// ---- Files --------------------------------------------------------------------------------------

bool ReadWhole(const std::string& path, std::vector<uint8_t>* out, size_t limit) {
  // A symbolic link in the last part of the path makes the open fail. Type and size are then taken
  // from the open descriptor, so they describe the very file that is read even if the path changes
  // meanwhile.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= limit;
  if (ok) {
    out->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (ok && got < out->size()) {
      const ssize_t n = read(fd, out->data() + got, out->size() - got);
      if (n < 0 && errno == EINTR) continue;
      // A read of 0 bytes here means that the file became shorter after its size was taken; the
      // content is incomplete and is refused.
      if (n <= 0) ok = false;
      else got += static_cast<size_t>(n);
    }
  }
  close(fd);
  return ok;
}

// A single write may take only part of the data, so the loop goes on from where the last one
// stopped; an interrupted call is repeated.
bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Flushing a file does not flush its directory entry, so a new or renamed file also needs its
// folder synced to last through a crash. It is a best effort: a failure is not reported to the
// caller.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A new file written whole and flushed to disk; mode 0660 whatever the umask.
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes, bool exclusive) {
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  flags |= exclusive ? O_EXCL : O_TRUNC;
  const int fd = open(path.c_str(), flags, 0660);
  // TakeHold looks at errno after a failed exclusive create, so nothing that could change errno
  // may come between the open and this return.
  if (fd < 0) return false;
  bool ok = fchmod(fd, 0660) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
  // close stands first in the condition so that it runs even after a failed write, and its own
  // error counts as a failure too. The incomplete file is then removed, which for a lock file also
  // means that no half-written hold stays behind.
  ok = close(fd) == 0 && ok;
  if (!ok) unlink(path.c_str());
  return ok;
}

// One byte less than the buffer is offered, since gethostname may leave a cut name without its
// ending zero.
std::string ThisHost() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return host;
}

// The kernel makes a new id at each start, which tells whether a recorded process number belongs
// to the present run of the machine. The result is empty where the file cannot be read.
std::string ThisBoot() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

std::string ThisUser() {
  const char* user = getenv("USER");
  return user != nullptr ? user : std::to_string(getuid());
}

// A lock file's text: one "key=value" line each; values never hold a line end.
std::string HoldText(const AdminHold& h) {
  return "member=" + h.member + "\nuser=" + h.user + "\nhost=" + h.host + "\nboot=" + h.bootId +
         "\npid=" + std::to_string(h.pid) + "\nreason=" + std::to_string(h.reason) +
         "\ntime=" + std::to_string(h.time) + "\n";
}

// Control characters, line ends among them, become '?', so a value cannot add a line of its own to
// the lock text. Bytes above 0x7F are kept.
std::string OneLine(const std::string& s) {
  std::string out;
  for (char c : s) out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
  return out;
}

// Lines without '=' and unknown keys are skipped, and a key that is absent leaves its field as it
// was. The result is true as soon as one known key is found, so it does not promise a complete
// hold.
bool ParseHold(const std::vector<uint8_t>& bytes, AdminHold* h) {
  std::string text(bytes.begin(), bytes.end());
  size_t at = 0;
  bool any = false;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Only the first '=' divides the line: "user=a=b" gives the key "user" and the value "a=b".
    const std::string key = line.substr(0, eq);
    const std::string value = OneLine(line.substr(eq + 1));
    char* stop = nullptr;
    if (key == "member") h->member = value;
    else if (key == "user") h->user = value;
    else if (key == "host") h->host = value;
    else if (key == "boot") h->bootId = value;
    else if (key == "pid") h->pid = std::strtoll(value.c_str(), &stop, 10);
    else if (key == "reason") h->reason = static_cast<int16_t>(std::strtol(value.c_str(), &stop, 10));
    else if (key == "time") h->time = std::strtoll(value.c_str(), &stop, 10);
    else continue;
    any = true;
  }
  return any;
}

// The holder's process is gone, on this machine since its start.
bool HolderIsGone(const AdminHold& h) {
  // A process number means something only on the same machine and since the same start. A hold
  // from another host or boot, or with either field empty, therefore never counts as gone here.
  if (h.host.empty() || h.host != ThisHost() || h.bootId.empty() || h.bootId != ThisBoot()) return false;
  if (h.pid <= 0 || h.pid > 0x7FFFFFFF) return false;
  // Signal 0 delivers nothing and only tests whether the process exists. EPERM means that it does
  // exist under another user, so only ESRCH proves that the holder has ended.
  return kill(static_cast<pid_t>(h.pid), 0) != 0 && errno == ESRCH;
}

// The hold belongs to the process and not to the member: two runs of the program under the same
// member name do not own each other's locks.
bool HoldIsMine(const AdminHold& h) {
  return h.host == ThisHost() && h.bootId == ThisBoot() && h.pid == static_cast<int64_t>(getpid());
}

// Takes the hold: the lock file made exclusively; a lock of a process gone from this machine is
// removed and made anew; any other is reported in *holder (false). The user is asked about a live
// holder through the hook.
bool TakeHold(const std::string& lockPath, const AdminHold& mine, AdminHold* holder) {
  std::vector<uint8_t> text;
  const std::string t = HoldText(mine);
  text.assign(t.begin(), t.end());
  // The second pass is there to make the lock anew after the first has removed an abandoned one.
  // The exclusive create decides between programs that try at the same moment, since only one of
  // them can succeed.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (WriteNewFile(lockPath, text, true)) return true;
    if (errno != EEXIST) return false;
    AdminHold other;
    std::vector<uint8_t> bytes;
    // A lock that is no regular file (a link, a folder) is never read through nor removed.
    if (!ReadWhole(lockPath, &bytes, kMaxLockFile)) {
      if (holder != nullptr) *holder = other;
      return false;
    }
    // The result is not needed: an empty or unreadable text leaves a default hold, which
    // HolderIsGone does not call gone when its host is empty, and the decision then rests with the
    // hook.
    ParseHold(bytes, &other);
    // Filled in before the decision, so *holder can describe the displaced holder even when the
    // function then returns true.
    if (holder != nullptr) *holder = other;
    const bool takeOver = HolderIsGone(other) || (gAsk != nullptr && gAsk(other));
    if (!takeOver) return false;
    unlink(lockPath.c_str());
  }
  return false;
}

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

AdminHold MyHold(const char* member, int16_t reason) {
  AdminHold h;
  h.member = OneLine(member != nullptr && member[0] != 0 ? member : "???");
  h.user = OneLine(ThisUser());
  h.host = OneLine(ThisHost());
  h.bootId = OneLine(ThisBoot());
  h.pid = getpid();
  h.reason = reason;
  h.time = static_cast<int64_t>(std::time(nullptr));
  return h;
}

// The lock is read again before it is removed, because another program may have taken the hold
// over and put its own lock under the same name. Such a lock stays.
void RemoveMyLock(const std::string& lockPath) {
  std::vector<uint8_t> bytes;
  AdminHold h;
  if (ReadWhole(lockPath, &bytes, kMaxLockFile) && ParseHold(bytes, &h) && HoldIsMine(h)) unlink(lockPath.c_str());
}

// The project folder of the project state, as a host path.
bool ProjectFolder(std::string* path) {
  // No sharing, or a volume and folder that are both 0, means that there is no project folder to
  // resolve.
  const CohortixInfo& info = Cohortix();
  if (info.shareMode == kShareNone || (info.projectVolume == 0 && info.projectFolder == 0)) return false;
  return tb::DirIDToHostPath(info.projectVolume, info.projectFolder, nullptr, path) == tb::noErr;
}

std::string ProjectName() {
  // The buffer has one byte more than is copied, so a name that fills all 32 bytes still ends with
  // a zero.
  char name[33] = {};
  std::memcpy(name, Cohortix().projectName, 32);
  return name;
}

std::string (*gHolderNameSource)() = nullptr;

// The current member's name; without one the name the preferences keep, cut to a name's 31
// characters and refused when it holds a control character; else "???".
std::string CurrentHolderName() {
  const CohortixInfo& info = Cohortix();
  if (info.curMemberId > 0) {
    char name[256] = {};
    return GetMemberName(info.members, info.curMemberId, name) >= 0 ? name : "???";
  }
  std::string kept = gHolderNameSource != nullptr ? gHolderNameSource() : std::string();
  if (kept.size() > 31) kept.resize(31);
  const bool sound = !kept.empty() && std::none_of(kept.begin(), kept.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  return sound ? kept : "???";
}

}  // namespace

// The file is looked for again only if it could not be opened and is really absent. A held,
// damaged or unreadable file returns its code at once, so the user is not asked to locate a
// project that is where it should be.
int16_t ReadAdminFile(AdminFileHeader* header, const AdminLists& lists, int16_t permission, int16_t reason,
                      AdminHold* holder) {
  std::string folder;
  if (!ProjectFolder(&folder)) return tb::fnfErr;
  const int16_t err = ReadAdminFileIn(folder, ProjectName().c_str(), header, lists, permission, reason,
                                      CurrentHolderName().c_str(), holder);
  // A project whose administration file is not where the state says (the project folder moved or
  // was renamed) is looked for by the user; Cancel gives up.
  const std::string name = AdminFileName(ProjectName().c_str());
  if (err != kAdmNotOpened || name.empty() || access((folder + "/" + name).c_str(), F_OK) == 0) return err;
  if (!LocateProjectPlan()) return kAdmBadBlock;
  // Folder and name are taken from the state afresh, since locating the plan may have changed
  // both. The lock of the first try is already gone: ReadAdminFileIn removes it on failure.
  if (!ProjectFolder(&folder)) return tb::fnfErr;
  return ReadAdminFileIn(folder, ProjectName().c_str(), header, lists, permission, reason,
                         CurrentHolderName().c_str(), holder);
}

bool WriteAdminFile(const AdminFileHeader& header, const AdminLists& lists) {
  std::string folder;
  return ProjectFolder(&folder) && WriteAdminFileIn(folder, ProjectName().c_str(), header, lists);
}

int16_t CloseAdmFile() {
  std::string folder;
  if (!ProjectFolder(&folder)) return tb::fnfErr;
  return CloseAdmFileIn(folder, ProjectName().c_str());
}

int16_t ReleaseAdminFile() {
  std::string folder;
  if (!ProjectFolder(&folder)) return tb::fnfErr;
  return ReleaseAdminFileIn(folder, ProjectName().c_str());
}

bool CreateAdminFile(const char* projectName, tb::Handle members, AdminFileHeader* header) {
  std::string folder;
  return ProjectFolder(&folder) && CreateAdminFileIn(folder, projectName, members, header);
}

// Joins base, blank and member name, cuts the result to leave room for the extension and puts it
// in capitals; the extension keeps its case. With the fallback extension, "House" and "Anna" give
// "HOUSE ANNA.mvs". A member name with a character that file names cannot hold gives an empty
// result.
std::string MemberSettingsName(const char* projectName, const char* memberName) {
  const std::string base = BaseName(projectName);
  const std::string ext = KindExt(5, ".mvs");
  if (base.empty() || memberName == nullptr || memberName[0] == 0) return {};
  std::string member = memberName;
  for (unsigned char c : member) {
    if (c < 0x20 || c == '/' || !IsFileNameChar(c)) return {};
  }
  std::string name = base + " " + member;
  if (ext.size() >= static_cast<size_t>(kNameLimit)) return {};
  if (name.size() + ext.size() > static_cast<size_t>(kNameLimit)) name.resize(kNameLimit - ext.size());
  // A name cut after the blank keeps no trailing blank.
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name + ext;
}

std::string AdminFileName(const char* projectName) { return NameWith(projectName, KindExt(18, ".ADM")); }
std::string AdminTempName(const char* projectName) { return NameWith(projectName, ".TMP"); }
std::string ReportFileName(const char* projectName) { return NameWith(projectName, KindExt(65, ".RPT")); }
// The suffix is added after the cut to 31 characters, so a lock name can be longer than that. The
// empty test keeps a bad project name from yielding a file called just ".lock".
std::string AdminLockName(const char* projectName) {
  const std::string adm = AdminFileName(projectName);
  return adm.empty() ? adm : adm + ".lock";
}

void SetHoldTakeOverAsk(HoldTakeOverAsk ask) { gAsk = ask; }

void SetHolderNameSource(std::string (*source)()) { gHolderNameSource = source; }

std::string HeldFileMessage(const AdminHold& holder) {
  constexpr int16_t kHolderTexts = 561;
  // The reason selects the text of the message; one outside 1 to 7, such as 0 or 9, uses the first
  // text.
  const int16_t item = holder.reason >= 1 && holder.reason <= 7 ? holder.reason : 1;
  char format[256] = {};
  GetIndStr(format, kHolderTexts, item);
  char name[32] = {};
  std::strncpy(name, holder.member.empty() ? "???" : holder.member.c_str(), sizeof name - 1);
  char out[256] = {};
  SubstParamText(format, name, nullptr, nullptr, nullptr, out);
  out[255] = 0;
  return out;
}

// Checks and converts the image in buffers of its own before any list is handed over. The header
// must come first, since its order word decides how all later numbers are read.
int16_t ParseAdminImage(const uint8_t* data, size_t size, AdminFileHeader* header, const AdminLists& lists) {
  if (data == nullptr || size < sizeof(AdminFileHeader)) return kAdmBadHeader;
  char head[sizeof(AdminFileHeader)];
  std::memcpy(head, data, sizeof head);
  const int16_t order = GetShortAt(head);
  if (order != kOrderWindows && order != kOrderMac && order != kPlatformUnix) return kAdmBadHeader;
  const bool swap = order != kOrderWindows;
  if (swap) SwapAdminHeader(head, order);
  AdminFileHeader h;
  std::memcpy(&h, head, sizeof h);
  // The version can be compared only now, after the header has been brought into this machine's
  // order.
  if (h.version != kAdminFileVersion) return kAdmBadVersion;

  // Indexed by block tag, which is why entry 0 stays unused; outs further down must keep the same
  // order.
  std::vector<char> blocks[6];
  bool seen[6] = {};
  size_t at = sizeof(AdminFileHeader);
  bool ended = false;
  while (!ended) {
    // A block head is a 2-byte tag and a 4-byte length, so a block with 10 bytes of data takes 16
    // in the file. Since at never passes size, the unsigned difference cannot wrap. Data that runs
    // out before an end block is refused as cut short; bytes after the end block are not looked
    // at.
    if (size - at < 6) return kAdmBadBlock;
    const int16_t tag = ReadShort(data + at, swap);
    const int32_t len = ReadLong(data + at + 2, swap);
    at += 6;
    if (len < 0 || static_cast<size_t>(len) > size - at) return kAdmBadBlock;
    if (tag == kAdmEndBlock) {
      ended = true;
    } else if (tag >= kAdmSlotsBlock && tag <= kAdmLogBlock) {
      // A second block with the same tag is an error, so no list can silently replace an earlier
      // one.
      if (seen[tag]) return kAdmBadBlock;
      seen[tag] = true;
      blocks[tag].assign(data + at, data + at + len);
    }
    // Other tags are skipped by their length.
    at += static_cast<size_t>(len);
  }

  std::vector<char>& slots = blocks[kAdmSlotsBlock];
  std::vector<char>& ranges = blocks[kAdmRangesBlock];
  std::vector<char>& members = blocks[kAdmMembersBlock];
  std::vector<char>& reserves = blocks[kAdmReservesBlock];
  std::vector<char>& log = blocks[kAdmLogBlock];
  // A slot or range block may be absent, but one that is present must have exactly kSlotCount
  // records. An absent block later empties the caller's list.
  if (seen[kAdmSlotsBlock] && slots.size() != kSlotCount * sizeof(UserSlotRec)) return kAdmBadBlock;
  if (seen[kAdmRangesBlock] && ranges.size() != kSlotCount * sizeof(UnIdRangeRec)) return kAdmBadBlock;
  if (members.size() % kMemberRecSize != 0) return kAdmBadBlock;

  // The member list: unscrambled in the file's order (the password format word tells a hash from
  // a scrambled text), then swapped.
  for (size_t m = 0; m < members.size(); m += kMemberRecSize) {
    char* r = members.data() + m;
    UnscrambleField(r + offsetof(MemberRec, name), 32);
    // ReadShort swaps the format word itself, so this loop must run before the member records are
    // converted; afterwards the word would be swapped twice.
    if (ReadShort(reinterpret_cast<const uint8_t*>(r + offsetof(MemberRec, pwFormat)), swap) != kPasswordHashed)
      UnscrambleField(r + offsetof(MemberRec, password), 16);
  }

  // Conversions run on handles of their own so the caller's lists change only on success.
  auto convert = [&](std::vector<char>& bytes, void (*fn)(tb::Handle)) -> bool {
    if (bytes.empty()) return true;
    tb::Handle t = NewHdl(static_cast<int32_t>(bytes.size()));
    if (t == nullptr) return false;
    std::memcpy(*t, bytes.data(), bytes.size());
    // fn works in place and must leave the handle's size alone, since the same number of bytes is
    // copied back.
    fn(t);
    std::memcpy(bytes.data(), *t, bytes.size());
    DisposeHdl(t);
    return true;
  };
  if (swap) {
    if (!convert(slots, SwapShareRecs64) || !convert(ranges, SwapShareRecs32) || !convert(members, SwapMemberRecs))
      return kAdmBadBlock;
    if (!reserves.empty()) {
      tb::Handle t = NewHdl(static_cast<int32_t>(reserves.size()));
      if (t == nullptr) return kAdmBadBlock;
      std::memcpy(*t, reserves.data(), reserves.size());
      // For a file in foreign order the swap does the checking of the reserve records and reports
      // it in its result, whereas records in own order go through ReservesSound.
      const int16_t r = SwapReserveRecs(t);
      std::memcpy(reserves.data(), *t, reserves.size());
      DisposeHdl(t);
      if (r != 0) return kAdmBadBlock;
    }
    if (!log.empty()) TranslateCharsFrom(log.data(), static_cast<int32_t>(log.size()), order);
  } else if (!ReservesSound(reserves.data(), static_cast<int32_t>(reserves.size()))) {
    return kAdmBadBlock;
  }
  // Checked after unscrambling and conversion, so files of either order are held to the same rule.
  if (!MemberNamesSound(members.data(), members.size())) return kAdmBadBlock;

  // Every block is sound: the lists are handed over.
  const tb::Handle outs[6] = {nullptr, lists.slots, lists.ranges, lists.members, lists.reserves, lists.log};
  for (int tag = kAdmSlotsBlock; tag <= kAdmLogBlock; ++tag) {
    if (outs[tag] != nullptr && !FillHandle(outs[tag], blocks[tag])) return kAdmBadBlock;
  }
  if (header != nullptr) *header = h;
  return kAdmOk;
}

// Needs all five handles, although their contents may be empty except for slots and ranges: these
// must have kSlotCount records each, or ParseAdminImage will refuse the image. The result is
// always in kOrderWindows, so a file read in another order changes to this one at the next write.
bool BuildAdminImage(const AdminFileHeader& header, const AdminLists& lists, std::vector<uint8_t>* out) {
  if (out == nullptr || lists.slots == nullptr || lists.ranges == nullptr || lists.members == nullptr ||
      lists.reserves == nullptr || lists.log == nullptr)
    return false;
  // This comes before the member list is copied, so the image takes the passwords as this call
  // leaves them.
  if (!HashOldPasswords(lists.members)) return false;
  AdminFileHeader h = header;
  h.order = kOrderWindows;
  h.order2 = kOrderWindows;
  // A new image carries no hold mark. Once CloseAdmFileIn has put it in place, the file already
  // shows no holder and needs no further write.
  h.holdReason = 0;
  std::memset(h.holderName, 0, sizeof h.holderName);
  const auto* hp = reinterpret_cast<const uint8_t*>(&h);
  out->assign(hp, hp + sizeof h);
  auto block = [&](int16_t tag, const char* p, int32_t len) {
    uint8_t head[6];
    std::memcpy(head, &tag, 2);
    std::memcpy(head + 2, &len, 4);
    out->insert(out->end(), head, head + 6);
    // A list without data still gets its head with length 0, so the reader sees the block as
    // present and empty.
    if (len > 0) out->insert(out->end(), p, p + len);
  };
  auto handleBlock = [&](int16_t tag, tb::Handle hd) {
    const int32_t len = *hd != nullptr ? GetHdlSize(hd) : 0;
    block(tag, *hd, len);
  };
  handleBlock(kAdmSlotsBlock, lists.slots);
  handleBlock(kAdmRangesBlock, lists.ranges);
  {
    // The member list is scrambled in the image only; the handle stays plain.
    const int32_t len = *lists.members != nullptr ? GetHdlSize(lists.members) : 0;
    // An empty handle gives a length of 0 and so an empty copy.
    std::vector<char> copy(*lists.members, *lists.members + len);
    ScrambleMembers(copy.data(), copy.size());
    block(kAdmMembersBlock, copy.data(), len);
  }
  handleBlock(kAdmReservesBlock, lists.reserves);
  handleBlock(kAdmLogBlock, lists.log);
  block(kAdmEndBlock, nullptr, 0);
  return true;
}

// With kAdmHoldPermission the lock is taken before the file is read, so the lists cannot be
// outdated by another holder's write between reading and locking. Any other permission reads
// without a lock and leaves the file unmarked.
int16_t ReadAdminFileIn(const std::string& folder, const char* projectName, AdminFileHeader* header,
                        const AdminLists& lists, int16_t permission, int16_t reason, const char* member,
                        AdminHold* holder) {
  const std::string name = AdminFileName(projectName);
  if (name.empty()) return kAdmNotOpened;
  const std::string path = Join(folder, name);
  const std::string lockPath = Join(folder, AdminLockName(projectName));
  const bool hold = permission == kAdmHoldPermission;
  if (hold && !TakeHold(lockPath, MyHold(member, reason), holder)) {
    // A lock of another holder, or one that could not be made.
    return access(lockPath.c_str(), F_OK) == 0 ? kAdmHeld : kAdmNotOpened;
  }
  // Every failure after the lock is taken must leave through here, or the project would stay held
  // by a program that never got its data.
  auto fail = [&](int16_t code) {
    if (hold) RemoveMyLock(lockPath);
    return code;
  };
  std::vector<uint8_t> bytes;
  if (!ReadWhole(path, &bytes, kMaxAdminFile)) return fail(kAdmNotOpened);
  AdminFileHeader h{};
  const int16_t code = ParseAdminImage(bytes.data(), bytes.size(), &h, lists);
  if (code != kAdmOk) return fail(code);
  if (hold) {
    // The hold bytes, for the other members' messages (a mark found without a lock file was left
    // over by a holder that is gone: the lock file is what holds). Written in the file's own order.
    uint8_t* raw = bytes.data();
    // The mark consists of single bytes and text, so it can be put into the raw header without
    // regard to byte order. The rest of the header goes back exactly as it was read, and the
    // blocks are not touched.
    raw[offsetof(AdminFileHeader, holdReason)] = static_cast<uint8_t>(reason);
    char holderName[32] = {};
    std::strncpy(holderName, member != nullptr && member[0] != 0 ? member : "???", 31);
    std::memcpy(raw + offsetof(AdminFileHeader, holderName), holderName, 32);
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0 && pwrite(fd, raw, sizeof(AdminFileHeader), 0) == static_cast<ssize_t>(sizeof(AdminFileHeader));
    // The result of fsync stands first so that the flush runs even after a short write.
    if (fd >= 0) ok = fsync(fd) == 0 && ok;
    if (fd >= 0) close(fd);
    if (!ok) return fail(kAdmNotOpened);
    // The parsed header was made before the mark, so it gets the same values and the caller sees
    // what is now in the file.
    h.holdReason = static_cast<uint8_t>(reason);
    std::memcpy(h.holderName, holderName, 32);
  }
  if (header != nullptr) *header = h;
  return kAdmOk;
}

// The caller must already have the hold, as this does not look at the lock. The administration
// file itself stays as it is until CloseAdmFileIn.
bool WriteAdminFileIn(const std::string& folder, const char* projectName, const AdminFileHeader& header,
                      const AdminLists& lists) {
  const std::string name = AdminTempName(projectName);
  if (name.empty()) return false;
  std::vector<uint8_t> bytes;
  if (!BuildAdminImage(header, lists, &bytes)) return false;
  const std::string path = Join(folder, name);
  // A temporary file left from an earlier try would make the exclusive create fail. It is removed
  // only after the new image has been built, so a failed build leaves it alone.
  unlink(path.c_str());
  return WriteNewFile(path, bytes, true);
}

int16_t CloseAdmFileIn(const std::string& folder, const char* projectName) {
  const std::string adm = AdminFileName(projectName);
  const std::string tmp = AdminTempName(projectName);
  if (adm.empty() || tmp.empty()) return tb::bdNamErr;
  const std::string tmpPath = Join(folder, tmp);
  // rename(2) puts the new file in the old one's place in one step: the project never is without
  // its administration file; on failure the old file keeps its name, and the ".TMP" stays (with the
  // hold) for the caller to try again.
  if (rename(tmpPath.c_str(), Join(folder, adm).c_str()) != 0) {
    // Lack of rights and a read-only disk give permErr. Everything else gives ioErr, including a
    // missing temporary file when WriteAdminFileIn was not called first.
    return errno == EACCES || errno == EPERM || errno == EROFS ? tb::permErr : tb::ioErr;
  }
  SyncFolder(folder);
  // The lock goes last: the next holder can start only when the new file is in place.
  RemoveMyLock(Join(folder, AdminLockName(projectName)));
  return tb::noErr;
}

// Ends a hold without changing the lists, for a caller that has nothing to write or gives up. Only
// the mark in the header is cleared.
int16_t ReleaseAdminFileIn(const std::string& folder, const char* projectName) {
  const std::string adm = AdminFileName(projectName);
  if (adm.empty()) return tb::bdNamErr;
  const std::string path = Join(folder, adm);
  int16_t err = tb::noErr;
  const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    err = tb::fnfErr;
  } else {
    // One write clears the reason byte and the 32 bytes of the name, which relies on holderName
    // following holdReason directly in the header.
    const uint8_t zeros[1 + 32] = {};
    if (pwrite(fd, zeros, sizeof zeros, offsetof(AdminFileHeader, holdReason)) != static_cast<ssize_t>(sizeof zeros))
      err = tb::ioErr;
    fsync(fd);
    close(fd);
  }
  // Done even when the mark could not be cleared, because the lock is what really holds the file;
  // a mark left without a lock does not stop the next reader.
  RemoveMyLock(Join(folder, AdminLockName(projectName)));
  return err;
}

// Writes the first file of a project straight under its final name and takes no lock. The create
// is exclusive, so an existing administration file is kept and the result is false. The member
// handle stays the caller's; the other four lists are made here and freed at the end.
bool CreateAdminFileIn(const std::string& folder, const char* projectName, tb::Handle members,
                       AdminFileHeader* header) {
  const std::string adm = AdminFileName(projectName);
  if (adm.empty() || header == nullptr || members == nullptr) return false;
  tb::Handle slots = NewHdlClear(kSlotCount * static_cast<int32_t>(sizeof(UserSlotRec)));
  tb::Handle ranges = NewHdlClear(kSlotCount * static_cast<int32_t>(sizeof(UnIdRangeRec)));
  tb::Handle reserves = NewHdl(0);
  tb::Handle log = NewHdl(0);
  bool ok = slots != nullptr && ranges != nullptr && reserves != nullptr && log != nullptr;
  if (ok) {
    // Entry 0 stays all zero without a tag; the tagged entries run from 1 to kSlotCount - 1.
    for (int32_t i = 1; i < kSlotCount; ++i) {
      std::memcpy(*slots + i * sizeof(UserSlotRec), &kUserSlotTag, 4);
      std::memcpy(*ranges + i * sizeof(UnIdRangeRec), &kUnIdRangeTag, 4);
    }
    // The caller's header is filled in place, so it matches the new file afterwards. These fields
    // are changed even if the file then cannot be written.
    header->order = kOrderWindows;
    header->order2 = kOrderWindows;
    std::memset(header->projectName, 0, sizeof header->projectName);
    // The field was cleared first and its last byte is never written, so a name cut to fit still
    // ends with a zero.
    std::strncpy(header->projectName, projectName, sizeof header->projectName - 1);
    header->projectId2 = header->projectId;
    header->version = kAdminFileVersion;
    std::vector<uint8_t> bytes;
    ok = BuildAdminImage(*header, AdminLists{slots, ranges, members, reserves, log}, &bytes) &&
         WriteNewFile(Join(folder, adm), bytes, true);
    if (ok) SyncFolder(folder);
  }
  // Runs after success and failure alike; the null test covers the case where only some of the
  // handles could be made.
  for (tb::Handle h : {slots, ranges, reserves, log}) {
    if (h != nullptr) DisposeHdl(h);
  }
  return ok;
}
