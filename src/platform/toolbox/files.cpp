/*
 * Carries out File Manager calls on the host's file system, where folders are known by number and
 * names are Pascal strings. A volume reference, folder id and name go through Resolve into a Loc,
 * whose host path the public calls then open, rename, describe or delete. The data fork is the
 * host file itself; the resource fork, Finder information and creation date live in an AppleDouble
 * side file named "._" plus the file's name. Open forks sit in gForks under their reference
 * numbers and are matched to files by device and inode. Code that changes a folder must call
 * Touched, since cached listings are trusted only while gGeneration and the folder's time stand
 * still.
 */
#include "platform/toolbox/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/emulation/run_folder.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/intl.h"

namespace tb {
namespace {

// Ids from here up index gDirPaths, so the first folder noted is 16 and the fourth is 19. Smaller
// numbers are not handed out: 0 means "go by the volume reference" and fsRtDirID is the root, both
// answered in FolderPath before the table is looked at.
constexpr int32_t kFirstDirID = 16;
// Bounds gForks; one more open gives tmfoErr. It also keeps a reference number, slot plus 1, well
// inside int16_t.
constexpr int kMaxForks = 348;
// ResolveAliasFile follows at most this many links in a chain, so links that point at each other
// end with fnfErr and not in an endless loop.
constexpr int kMaxAliasDepth = 8;
// The longest name an item may have in this layer, the text a Str63 holds after its length byte.
// Longer host names are left out of listings and refused when something is created or renamed.
constexpr int kMaxNameLen = 63;
// Working directory references count down from here: index 0 of gWDPaths is -20000, index 3 is
// -20003. Volume references count down from -1, so a single comparison with this value tells the
// two kinds apart.
constexpr int16_t kFirstWDRef = -20000;

// AppleDouble side file: magic, version, 16 filler bytes, entry count; entries of id, offset, length.
constexpr uint32_t kDoubleMagic = 0x00051607;
// ReadSide accepts this version alone; a side file with another one is treated like a file without
// a side file.
constexpr uint32_t kDoubleVersion = 0x00020000;
constexpr uint32_t kEntryRsrc = 2;
constexpr uint32_t kEntryDates = 8;
constexpr uint32_t kEntryFinder = 9;
// The fixed layout WriteSideFile produces: 26 header bytes and 3 entries of 12 bytes end at 62,
// where 16 bytes of dates start; 32 Finder bytes follow at 78, and the resource fork at 110. The
// fork has to be last, because it grows by extending the host file.
constexpr int64_t kOurDatesOff = 62;
constexpr int64_t kOurFinderOff = 78;
constexpr int64_t kOurRsrcOff = 110;
// Where the resource fork's length stands in that layout: past the header and two entries, then
// past the id and offset of the third, 26 + 24 + 8 = 58. SetRsrcLen writes there directly, so the
// order of the entries in WriteSideFile must not change.
constexpr int64_t kOurRsrcLenField = 26 + 2 * 12 + 8;
// Side files count dates from the start of 2000 as signed seconds, while the layer's own dates are
// seconds from 1970. A creation date of 946684860 is therefore stored as 60.
constexpr int64_t kSecondsFrom1970To2000 = 946684800;
// Limits the entry table ReadSide loads to 32 * 12 = 384 bytes, whatever count a damaged header
// claims.
constexpr int kMaxDoubleEntries = 32;

// ---------------------------------------------------------------------------------------------
// Folder ids and volumes

std::vector<std::string> gDirPaths;  // index = id - kFirstDirID
// The device and inode each folder id was made for (0 and 0 when it could not be looked at then).
struct DirIdent {
  dev_t dev = 0;
  ino_t ino = 0;
};
// Filled in step with gDirPaths, one entry per id. A rename through this layer changes the path of
// an id but not its entry here, because a renamed folder keeps its device and inode.
std::vector<DirIdent> gDirIdents;  // index = id - kFirstDirID
// The way back from a path to its id. It must agree with gDirPaths after each change; the root is
// in neither table.
std::unordered_map<std::string, int32_t> gDirIds;

struct Volume {
  dev_t dev;
  std::string mount;
};
// Volumes are noted the first time a path on them is seen and are not removed, so a reference once
// given out keeps its meaning.
std::vector<Volume> gVolumes;  // vRefNum = -(index + 1)

// Empty until DefaultDir is first asked, which puts the program's folder here; HSetVol replaces
// it.
std::string gDefaultDir;  // host path of the default folder
// Folders GetVol has given working directory references for. Entries are appended and stay where
// they are, since the index is the reference.
std::vector<std::string> gWDPaths;
uint32_t gGeneration = 0;  // bumped by every change this layer makes to a folder
FileTypeDeriveProc gDeriveProc = nullptr;
FileFaultHook gFaultHook = nullptr;

// Asks the hook, when one is set, whether the call should fail. Callers do this before they change
// anything on the host, so an error made by the hook leaves the files as they were.
OSErr Fault(FileCall call, const std::string& path) { return gFaultHook != nullptr ? gFaultHook(call, path) : noErr; }

// "/maps/a" gives "/maps" and "/maps" gives "/". The root is its own parent, so loops that climb
// must stop when they reach "/".
std::string ParentPath(const std::string& path) {
  if (path == "/") return "/";
  size_t slash = path.rfind('/');
  if (slash == 0 || slash == std::string::npos) return "/";
  return path.substr(0, slash);
}

// The root gives an empty name, which callers showing a folder's name rely on or test for.
std::string LeafName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The root already ends in a separator, so it is handled apart; otherwise its items would get
// paths such as "//maps", which would not match the same path in gDirIds.
std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// Gives a path its id, making one at the first request. Ids go by the text of the path: the same
// folder reached through a link under another path would get a second id, which is why callers
// pass canonical paths where links may occur. The folder need not exist.
int32_t DirIDOfPath(const std::string& path) {
  if (path == "/") return fsRtDirID;
  auto it = gDirIds.find(path);
  if (it != gDirIds.end()) return it->second;
  int32_t id = kFirstDirID + static_cast<int32_t>(gDirPaths.size());
  gDirPaths.push_back(path);
  DirIdent ident;
  struct stat st {};
  // lstat is used so that a link at the path leaves the identity at 0 and 0; OpenFolderHandle then
  // refuses the id.
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    ident.dev = st.st_dev;
    ident.ino = st.st_ino;
  }
  // Pushed even when the lookup failed, to keep this table the same length as gDirPaths.
  gDirIdents.push_back(ident);
  gDirIds.emplace(path, id);
  return id;
}

// Moves the ids of a renamed or moved folder and of everything below it to the new path.
void RenameDirPaths(const std::string& from, const std::string& to) {
  // The trailing separator keeps siblings out: renaming "/maps/old" must move "/maps/old/a" but
  // not "/maps/older".
  std::string prefix = from + "/";
  for (size_t i = 0; i < gDirPaths.size(); ++i) {
    std::string& p = gDirPaths[i];
    if (p == from || p.compare(0, prefix.size(), prefix) == 0) {
      // The old key goes first, then the path is rebuilt from the part behind the old prefix: with
      // "/maps/old" becoming "/maps/new", "/maps/old/a" turns into "/maps/new/a". The id stays the
      // same, so folder ids the program holds go on working after the rename.
      gDirIds.erase(p);
      p = to + p.substr(from.size());
      gDirIds[p] = kFirstDirID + static_cast<int32_t>(i);
    }
  }
}

// Finds the reference of a device, or notes a new volume with the mount point found from somePath,
// which must lie on that device. With two volumes known, the next one gets -3.
int16_t VolumeOfDev(dev_t dev, const std::string& somePath) {
  for (size_t i = 0; i < gVolumes.size(); ++i) {
    if (gVolumes[i].dev == dev) return static_cast<int16_t>(-(static_cast<int>(i) + 1));
  }
  // The mount point: climb while the parent is on the same device.
  std::string mount = somePath;
  // For "/mnt/disk/maps" the climb goes to "/mnt/disk" and stops there when "/mnt" is on another
  // device. A parent that cannot be looked at ends it too, and the highest folder reached so far
  // counts as the mount point.
  while (mount != "/") {
    std::string parent = ParentPath(mount);
    struct stat st {};
    if (stat(parent.c_str(), &st) != 0 || st.st_dev != dev) break;
    mount = parent;
  }
  gVolumes.push_back({dev, mount});
  return static_cast<int16_t>(-static_cast<int>(gVolumes.size()));
}

// A path that cannot be looked at yields -1, the reference of the first volume noted, so callers
// that need to know of the failure must check the path themselves.
int16_t VolumeOfPath(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return VolumeOfDev(st.st_dev, path);
}

// Notes the root's volume when no volume is known yet, so that reference -1 can be looked up
// before a path has been used.
void EnsureVolumes() {
  if (gVolumes.empty()) VolumeOfPath("/");
}

// Reference -1 is index 0; 0 and positive numbers give a negative index and thus nil. The pointer
// goes into gVolumes, so use it before a call that may note another volume.
const Volume* VolumeByRef(int16_t vRefNum) {
  EnsureVolumes();
  int idx = -static_cast<int>(vRefNum) - 1;
  if (idx < 0 || idx >= static_cast<int>(gVolumes.size())) return nullptr;
  return &gVolumes[static_cast<size_t>(idx)];
}

std::string ProgramFolder() {
  char buf[4096];
  // readlink adds no terminating zero, so one byte of the buffer is held back for it. When the
  // link cannot be read, the root serves as the program's folder.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "/";
  buf[n] = 0;
  return ParentPath(buf);
}

const std::string& DefaultDir() {
  if (gDefaultDir.empty()) gDefaultDir = ProgramFolder();
  return gDefaultDir;
}

// Several host errors share one result, and an unlisted one becomes ioErr. Callers that must tell
// a refused link (ELOOP) from a missing file look at errno themselves before coming here, since
// both give fnfErr. Pass errno on before another host call can change it.
OSErr ErrnoToOSErr(int e) {
  switch (e) {
    case 0: return noErr;
    case ENOENT: return fnfErr;
    case ENOTDIR: return dirNFErr;
    case EEXIST: return dupFNErr;
    case EACCES:
    case EPERM: return permErr;
    case ENOSPC:
    case EDQUOT: return dskFulErr;
    case EROFS: return wPrErr;
    case EBUSY:
    case ENOTEMPTY: return fBsyErr;
    case ENAMETOOLONG: return bdNamErr;
    case EMFILE:
    case ENFILE: return tmfoErr;
    case EISDIR: return notAFileErr;
    case EXDEV: return badMovErr;
    case ELOOP: return fnfErr;
    default: return ioErr;
  }
}

// The folder (host path) addressed by a volume reference and folder id.
OSErr FolderPath(int16_t vRefNum, int32_t dirID, std::string* out) {
  // Without a folder id the volume reference alone decides: a working directory's folder, the
  // default folder for 0 or kOnSystemDisk, else the volume's mount point. With an id the reference
  // is not looked at. The path comes from the tables, so the folder may be gone from the disk;
  // callers check that where it matters.
  if (dirID == 0) {
    // Turns the reference back into its index: -20003 gives kFirstWDRef + 20003 = 3. One that
    // GetVol has not handed out yet is past the end and gives nsvErr.
    if (vRefNum <= kFirstWDRef) {
      size_t idx = static_cast<size_t>(kFirstWDRef - vRefNum);
      if (idx >= gWDPaths.size()) return nsvErr;
      *out = gWDPaths[idx];
      return noErr;
    }
    if (vRefNum == 0 || vRefNum == kOnSystemDisk) {
      *out = DefaultDir();
      return noErr;
    }
    const Volume* v = VolumeByRef(vRefNum);
    if (v == nullptr) return nsvErr;
    *out = v->mount;
    return noErr;
  }
  if (dirID == fsRtDirID) {
    *out = "/";
    return noErr;
  }
  // With three folders noted, 16 to 18 are valid. The lower limit also turns away negative ids and
  // the small numbers that are not in the table.
  if (dirID < kFirstDirID || dirID - kFirstDirID >= static_cast<int32_t>(gDirPaths.size())) return dirNFErr;
  *out = gDirPaths[static_cast<size_t>(dirID - kFirstDirID)];
  return noErr;
}

// A single item name: 1..255 bytes, no separators or zero bytes, not "." or "..", not a side file.
bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  if (name == "." || name == "..") return false;
  if (name.size() >= 2 && name[0] == '.' && name[1] == '_') return false;
  // A separator would make the name reach into another folder, and a zero byte would end the C
  // string given to the host early, so that another item than the one named would be touched.
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || c == 0) return false;
  }
  return true;
}

// Nil becomes the empty string, which Resolve takes as the folder itself. The length is the first
// byte, so the text may hold zero bytes; ValidName refuses those later.
std::string PStr(ConstStringPtr p) {
  if (p == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Cuts the text at maxLen bytes; dst must have room for maxLen + 1. maxLen must not pass 255, or
// the length byte would no longer tell the number of bytes copied.
void SetPStr(StringPtr dst, const std::string& s, size_t maxLen) {
  size_t n = std::min(s.size(), maxLen);
  dst[0] = static_cast<unsigned char>(n);
  std::memcpy(dst + 1, s.data(), n);
}

// --- Folder listings (sorted by the folded name, side files and unnamable entries left out) ---

struct Listing {
  // One folder as it was read at a given generation and folder time. The three name vectors run in
  // parallel: index i is the same item in each, so insertions must go into all three at the same
  // place.
  std::string dir;
  uint32_t generation = 0;
  struct timespec mtime {};
  std::vector<std::string> folded;  // the names case-folded, the order of the listing
  std::vector<std::string> disk;    // disk names (UTF-8)
  std::vector<std::string> names;   // the same as Windows-1252
};
// A few recent listings, so that a walk that looks into sub-folders while it steps through a folder
// by index does not read the folder again at every step.
constexpr size_t kListingCache = 8;
// Used in turn: gListingNext is the slot the next read overwrites. A pointer from ListFolder
// therefore stays good only until later reads come round to its slot or KeepListing changes it.
Listing gListings[kListingCache];
size_t gListingNext = 0;

// Folds byte by byte, so the result has the length of the name and works on Windows-1252 text, not
// on UTF-8. Two names are the same item for a lookup when their folded forms are equal.
std::string FoldName(const std::string& s) {
  std::string f(s);
  for (char& c : f) c = static_cast<char>(Win1252Upper(static_cast<unsigned char>(c)));
  return f;
}

// Counts the folders really read from disk; listings answered from the cache do not add to it.
int32_t gListingsRead = 0;

// The nanoseconds count too, so that a change within the same second is noticed where the file
// system records it.
bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The cached listing of a folder that is still current: read since the last change this layer made,
// the folder's time unchanged. Nil without one.
Listing* CurrentListing(const std::string& dir, const struct stat& st) {
  for (Listing& l : gListings) {
    if (l.dir == dir && l.generation == gGeneration && SameTime(l.mtime, st.st_mtim)) return &l;
  }
  return nullptr;
}

// Returns the folder's names sorted by their folded form, from the cache when it is current. *err
// is written on failure alone, so callers set it to noErr beforehand. Nil means the folder could
// not be read.
const Listing* ListFolder(const std::string& dir, OSErr* err) {
  // The time is taken before the names are read: if the folder changes during the reading, its
  // time then differs from the stored one and the next call reads it again.
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    *err = errno == ENOENT ? dirNFErr : ErrnoToOSErr(errno);
    return nullptr;
  }
  if (Listing* l = CurrentListing(dir, st)) return l;
  ++gListingsRead;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    *err = ErrnoToOSErr(errno);
    return nullptr;
  }
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> items;
  while (dirent* e = readdir(d)) {
    std::string disk = e->d_name;
    if (disk == "." || disk == ".." || disk.compare(0, 2, "._") == 0) continue;
    std::string name = Utf8ToWin1252(disk);
    // Names are checked in their Windows-1252 form, because that is what the program gets to see
    // and passes back.
    if (!ValidName(name) || name.size() > kMaxNameLen) continue;
    items.push_back({FoldName(name), {disk, name}});
  }
  closedir(d);
  // Pairs compare by folded name first and by disk name next, so names differing only in case have
  // a fixed order too. PBGetCatInfo's index and the binary searches both depend on this order.
  std::sort(items.begin(), items.end());
  Listing& l = gListings[gListingNext];
  gListingNext = (gListingNext + 1) % kListingCache;
  l.dir = dir;
  l.generation = gGeneration;
  l.mtime = st.st_mtim;
  l.folded.clear();
  l.disk.clear();
  l.names.clear();
  for (auto& it : items) {
    l.folded.push_back(it.first);
    l.disk.push_back(it.second.first);
    l.names.push_back(it.second.second);
  }
  return &l;
}

// One counter serves for all folders: a change anywhere puts every cached listing out of date,
// apart from one that KeepListing brings up to date afterwards.
void Touched() { ++gGeneration; }

// A file is about to be made in a folder: its current listing, if any, is kept to take the new
// name afterwards (KeepListing), so that the next lookup of a name not there yet does not read the
// whole folder again (making many files one after another would read it once per file).
struct ListingKept {
  std::string dir;
  bool current = false;
};
// Must run before the file is made, because making it changes the folder's time and the listing
// would no longer count as current.
ListingKept BeforeCreate(const std::string& dir) {
  ListingKept k{dir, false};
  struct stat st {};
  k.current = stat(dir.c_str(), &st) == 0 && CurrentListing(dir, st) != nullptr;
  return k;
}
// After the file `disk` (Windows-1252 `name`) was made and the change counted (Touched): the listing
// kept before takes it in its place by the folded name, and the folder's new time.
void KeepListing(const ListingKept& k, const std::string& disk, const std::string& name) {
  if (!k.current) return;
  struct stat st {};
  if (stat(k.dir.c_str(), &st) != 0) return;
  for (Listing& l : gListings) {
    // Exactly one change may lie between the listing and now, the creation itself. A listing
    // further behind has missed something else and is left to be read again.
    if (l.dir != k.dir || l.generation + 1 != gGeneration) continue;
    const std::string folded = FoldName(name);
    // Finds the place by binary search, then steps past equal folded names with a smaller disk
    // name, which is the order ListFolder sorts in. A different place would make indexes change
    // when the folder is next read.
    auto at = std::lower_bound(l.folded.begin(), l.folded.end(), folded);
    size_t i = static_cast<size_t>(at - l.folded.begin());
    while (i < l.folded.size() && l.folded[i] == folded && l.disk[i] < disk) ++i;
    l.folded.insert(l.folded.begin() + static_cast<std::ptrdiff_t>(i), folded);
    l.disk.insert(l.disk.begin() + static_cast<std::ptrdiff_t>(i), disk);
    l.names.insert(l.names.begin() + static_cast<std::ptrdiff_t>(i), name);
    l.generation = gGeneration;
    l.mtime = st.st_mtim;
    return;
  }
}

// Finds the disk name of `name` (Windows-1252) in folder `dir`: exactly, else by the case fold.
// Not found: *disk is the name as it would be written, and the result is fnfErr.
OSErr LookupName(const std::string& dir, const std::string& name, std::string* disk) {
  // The exact name is tried first with one host call, so the folder is read only when the letter
  // case differs or the name is missing. lstat counts a link as found even when its target is
  // gone.
  std::string exact = Win1252ToUtf8(name);
  struct stat st {};
  if (lstat(Join(dir, exact).c_str(), &st) == 0) {
    *disk = exact;
    return noErr;
  }
  if (errno == ENOTDIR) return dirNFErr;
  if (errno != ENOENT) return ErrnoToOSErr(errno);
  OSErr err = noErr;
  const Listing* l = ListFolder(dir, &err);
  // A missing folder must not look like a missing file: for callers fnfErr means that the folder
  // is there and the name is free to be created.
  if (l == nullptr) return err == fnfErr ? dirNFErr : err;
  // The listing is sorted by the folded names: the first of those equal to the name's.
  const std::string folded = FoldName(name);
  // The search lands on the first of the equal names. With "MAP.txt" and "map.txt" both on disk, a
  // request for "Map.txt" gets "MAP.txt", since capital letters sort first in the disk names.
  auto at = std::lower_bound(l->folded.begin(), l->folded.end(), folded);
  if (at != l->folded.end() && *at == folded) {
    *disk = l->disk[static_cast<size_t>(at - l->folded.begin())];
    return noErr;
  }
  *disk = exact;
  return fnfErr;
}

// A resolved address: the folder and the item's disk name in it (empty for the folder itself).
struct Loc {
  // An empty disk name means that the folder itself is addressed, which most calls test for before
  // they touch a file. After a lookup ending in fnfErr, disk holds the name that would be written,
  // so Path() is also where a new item goes; exists tells the two cases apart.
  std::string dir;
  std::string disk;
  std::string name;  // Windows-1252
  bool exists = false;
  std::string Path() const { return disk.empty() ? dir : Join(dir, disk); }
};

// Both separators are accepted in partial paths, so "maps/a" and "maps\a" lead to the same item.
bool IsSep(char c) { return c == '/' || c == '\\'; }

// Walks the folders named by all parts but the last, starting at `dir`, and looks up the last part
// in the folder reached. Every part is a single valid name, so the walk never climbs. A link met on
// the way is followed: a link inside a folder stands for an alias the user made there.
OSErr WalkParts(std::string dir, const std::vector<std::string>& parts, Loc* loc) {
  // With no parts the starting folder is the answer, which is how HostPathToFSSpec handles "/".
  if (parts.empty()) {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dirNFErr;
    loc->dir = dir;
    loc->exists = true;
    return noErr;
  }
  // A failure in a folder on the way is dirNFErr, whatever its cause. Only the last part can give
  // fnfErr, so callers may take that as "can be created here".
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string disk;
    OSErr err = LookupName(dir, parts[i], &disk);
    if (err) return dirNFErr;
    std::string next = Join(dir, disk);
    struct stat st {};
    if (lstat(next.c_str(), &st) != 0) return dirNFErr;
    // The walk goes on from the link's real path, so the folders below it get ids under their
    // canonical path and not under the path through the link.
    if (S_ISLNK(st.st_mode)) {
      char* real = realpath(next.c_str(), nullptr);
      if (real == nullptr) return dirNFErr;
      next = real;
      std::free(real);
      if (stat(next.c_str(), &st) != 0) return dirNFErr;
    }
    if (!S_ISDIR(st.st_mode)) return dirNFErr;
    dir = next;
  }
  loc->dir = dir;
  loc->name = parts.back();
  // A link in last place is not followed: deleting, renaming or describing it works on the link,
  // and OpenFork follows it on its own.
  OSErr err = LookupName(dir, loc->name, &loc->disk);
  loc->exists = err == noErr;
  return err;
}

// Resolves (volume, folder id, name). A nil or empty name addresses the folder itself. A name holding
// '/' or '\' is a partial path below the folder (see the header): it never starts with a separator
// and each of its parts is a valid name, so no name becomes an absolute host path or climbs with "..".
OSErr Resolve(int16_t vRefNum, int32_t dirID, ConstStringPtr pname, Loc* loc) {
  std::string name = PStr(pname);
  std::string dir;
  OSErr err = FolderPath(vRefNum, dirID, &dir);
  if (err) return err;
  // The disk name stays empty here, which marks the result as the folder itself.
  if (name.empty()) {
    loc->dir = dir;
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) return dirNFErr;
    loc->exists = true;
    return noErr;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  // The loop runs one step past the end so that the last part is stored as well. "maps/a" gives
  // "maps" and "a"; a leading, doubled or trailing separator gives an empty part, which ValidName
  // then refuses with bdNamErr.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || IsSep(name[i])) {
      parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  for (const auto& part : parts) {
    if (!ValidName(part)) return bdNamErr;
  }
  return WalkParts(dir, parts, loc);
}

// Fills an FSSpec from a resolved address (err: the resolution's noErr or fnfErr).
OSErr SpecOfLoc(const Loc& loc, OSErr err, FSSpec* spec) {
  // The root has neither a parent nor a name, so it gets fsRtParID and an empty name.
  if (loc.disk.empty()) {
    // The folder itself: named by its parent and its own name.
    spec->vRefNum = VolumeOfPath(loc.dir);
    spec->parID = loc.dir == "/" ? fsRtParID : DirIDOfPath(ParentPath(loc.dir));
    SetPStr(spec->name, loc.dir == "/" ? std::string() : Utf8ToWin1252(LeafName(loc.dir)), kMaxNameLen);
    return noErr;
  }
  // A name that does not fit is refused here and not cut, because a shortened name would stand for
  // another file.
  if (loc.name.size() > kMaxNameLen) return bdNamErr;
  // The spec is filled for a missing item too and err is passed on, so a caller that gets fnfErr
  // can go on to create the file from the same spec.
  spec->vRefNum = VolumeOfPath(loc.dir);
  spec->parID = DirIDOfPath(loc.dir);
  // The stored name is the one on disk when it exists (the lookup may have matched another case).
  SetPStr(spec->name, loc.exists ? Utf8ToWin1252(loc.disk) : loc.name, kMaxNameLen);
  return err;
}

// --- AppleDouble side files ---

uint32_t GetBE32(const unsigned char* p) {
  // Each high byte is widened before the shift; as a plain int, a first byte of 0x80 or more would
  // overflow when shifted by 24. The bytes 00 05 16 07 give 0x00051607.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
void PutBE32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// "/maps/a.txt" has its side file at "/maps/._a.txt". ValidName refuses names starting with "._"
// and ListFolder skips them, so the program does not meet side files as items.
std::string SidePath(const std::string& dir, const std::string& disk) { return Join(dir, "._" + disk); }
std::string SidePathOf(const std::string& path) { return SidePath(ParentPath(path), LeafName(path)); }

// What ReadSide found, with defaults that describe a file without a side file. Of the 32 Finder
// bytes this layer uses the type at 0, the creator at 4 and the flags at 8, high byte first.
// rsrcOff 0 means that no resource fork entry was present.
struct Side {
  bool exists = false;
  bool ours = false;  // laid out as this layer writes it (resource fork last, at kOurRsrcOff)
  bool hasFinder = false;
  unsigned char finder[32] = {};
  bool hasDate = false;
  uint32_t crDate = 0;
  int64_t rsrcOff = 0;
  int64_t rsrcLen = 0;
};

// pread may return fewer bytes than asked, so it is repeated until all have come; an error or an
// earlier end of the file gives false. The descriptor's own position is neither used nor moved.
bool ReadAllAt(int fd, void* buf, size_t n, off_t off) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = pread(fd, p, n, off);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    off += r;
  }
  return true;
}

// The counterpart for writing: false means that some of the bytes may already be in the file.
bool WriteAllAt(int fd, const void* buf, size_t n, off_t off) {
  const auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t r = pwrite(fd, p, n, off);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    off += r;
  }
  return true;
}

// Reads and checks a side file; a damaged one counts as absent (the file then has no resource fork).
Side ReadSide(const std::string& sidePath) {
  Side s;
  int fd = open(sidePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return s;
  struct stat st {};
  unsigned char hdr[26];
  // Magic, version and file kind are checked before the entry count is believed. An early return
  // hands back the untouched defaults, so exists stays false.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ReadAllAt(fd, hdr, sizeof hdr, 0) ||
      GetBE32(hdr) != kDoubleMagic || GetBE32(hdr + 4) != kDoubleVersion) {
    close(fd);
    return s;
  }
  int count = (hdr[24] << 8) | hdr[25];
  if (count > kMaxDoubleEntries) {
    close(fd);
    return s;
  }
  std::vector<unsigned char> entries(static_cast<size_t>(count) * 12);
  if (count > 0 && !ReadAllAt(fd, entries.data(), entries.size(), 26)) {
    close(fd);
    return s;
  }
  bool rsrcLast = true;
  int64_t end = 0;
  for (int i = 0; i < count; ++i) {
    const unsigned char* e = entries.data() + i * 12;
    uint32_t id = GetBE32(e);
    int64_t off = GetBE32(e + 4);
    int64_t len = GetBE32(e + 8);
    // Both numbers come from 32 bits and are added in 64, so the sum cannot wrap round. An entry
    // reaching past the end of the file makes the whole side file count as absent, including
    // entries already read.
    if (off + len > st.st_size) {
      close(fd);
      return Side{};
    }
    if (id == kEntryFinder && len >= 32) {
      // A side file written for a date or a resource fork alone carries an empty Finder entry: it
      // holds no information, and the file keeps the kind its name gives it.
      static const unsigned char kNoFinder[32] = {};
      s.hasFinder = ReadAllAt(fd, s.finder, 32, off) && std::memcmp(s.finder, kNoFinder, 32) != 0;
    } else if (id == kEntryDates && len >= 4) {
      unsigned char d[4];
      // 0x80000000 is the format's "unknown" date: the file keeps no creation date of its own.
      if (ReadAllAt(fd, d, 4, off) && GetBE32(d) != 0x80000000u) {
        s.hasDate = true;
        // The stored number is signed, so dates before 2000 come out right: 0xFFFEAE80 is -86400,
        // one day earlier, and gives 946598400.
        s.crDate = static_cast<uint32_t>(static_cast<int64_t>(static_cast<int32_t>(GetBE32(d))) +
                                         kSecondsFrom1970To2000);
      }
    } else if (id == kEntryRsrc) {
      s.rsrcOff = off;
      s.rsrcLen = len;
    }
    end = std::max(end, off + len);
  }
  // A fork can grow in place only when nothing lies behind it, so it must reach the furthest end
  // of the entries. Together with the count of 3 and the offset 110 this decides whether
  // MaterialiseRsrc and OpenFork may write without NormaliseSide rewriting the file.
  if (s.rsrcOff != 0) rsrcLast = s.rsrcOff + s.rsrcLen >= end;
  s.exists = true;
  s.ours = count == 3 && s.rsrcOff == kOurRsrcOff && rsrcLast;
  close(fd);
  return s;
}

// Writes a side file in this layer's layout, with the resource fork bytes given.
OSErr WriteSideFile(const std::string& sidePath, const Side& s, const std::string& rsrc) {
  // Writes a new file beside the old one and renames it into place, so a failure half way leaves
  // the old side file whole. The result is a new inode: a fork already open on the old side file
  // would go on using the replaced one, which is why StoreFinderInfo avoids this path then.
  std::string tmp = sidePath + ".new";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoToOSErr(errno);
  unsigned char head[kOurRsrcOff] = {};
  PutBE32(head, kDoubleMagic);
  PutBE32(head + 4, kDoubleVersion);
  // The entry count is a 16-bit number at 24 and 25, high byte first; the high byte is already 0.
  head[25] = 3;
  const uint32_t ids[3] = {kEntryDates, kEntryFinder, kEntryRsrc};
  const uint32_t offs[3] = {kOurDatesOff, kOurFinderOff, kOurRsrcOff};
  const uint32_t lens[3] = {16, 32, static_cast<uint32_t>(rsrc.size())};
  for (int i = 0; i < 3; ++i) {
    PutBE32(head + 26 + i * 12, ids[i]);
    PutBE32(head + 26 + i * 12 + 4, offs[i]);
    PutBE32(head + 26 + i * 12 + 8, lens[i]);
  }
  uint32_t unknown = 0x80000000u;
  uint32_t cr = s.hasDate ? static_cast<uint32_t>(static_cast<int32_t>(int64_t{s.crDate} - kSecondsFrom1970To2000))
                          : unknown;
  PutBE32(head + kOurDatesOff, cr);
  // The three other dates are marked unknown: the modification date is kept by the host file
  // itself.
  PutBE32(head + kOurDatesOff + 4, unknown);
  PutBE32(head + kOurDatesOff + 8, unknown);
  PutBE32(head + kOurDatesOff + 12, unknown);
  // Copied even when hasFinder is false; the 32 zero bytes are then read back by ReadSide as no
  // Finder information.
  std::memcpy(head + kOurFinderOff, s.finder, 32);
  bool ok = WriteAllAt(fd, head, sizeof head, 0) &&
            (rsrc.empty() || WriteAllAt(fd, rsrc.data(), rsrc.size(), kOurRsrcOff));
  // Saved at once, because the close below may change errno before the error is reported.
  int e = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok || rename(tmp.c_str(), sidePath.c_str()) != 0) {
    if (ok) e = errno;
    unlink(tmp.c_str());
    return ErrnoToOSErr(e);
  }
  return noErr;
}

// Gives the bytes of the whole fork, or an empty string when there is no fork to read or reading
// fails; a partly read fork is not returned.
std::string ReadSideRsrc(const std::string& sidePath, const Side& s) {
  std::string out;
  if (!s.exists || s.rsrcLen == 0) return out;
  int fd = open(sidePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return out;
  out.resize(static_cast<size_t>(s.rsrcLen));
  if (!ReadAllAt(fd, out.data(), out.size(), s.rsrcOff)) out.clear();
  close(fd);
  return out;
}

// Rewrites a foreign side file in this layer's layout so that its resource fork can grow in place.
OSErr NormaliseSide(const std::string& sidePath, Side* s) {
  // Nothing to do for a missing side file or one already in this layout. After rewriting, *s is
  // read again, since the caller needs the new offset of the fork; the creation date, the Finder
  // bytes and the fork are what gets carried over.
  if (!s->exists || s->ours) return noErr;
  std::string rsrc = ReadSideRsrc(sidePath, *s);
  OSErr err = WriteSideFile(sidePath, *s, rsrc);
  if (err == noErr) *s = ReadSide(sidePath);
  return err;
}

// The derived type and creator of the file at a host path.
void DerivedInfo(const std::string& path, OSType* type, OSType* creator) {
  *type = 0;
  *creator = 0;
  // Without a procedure type and creator stay 0. The procedure gets a Windows-1252 path with
  // backslashes, so "/maps/a.txt" is passed as "\maps\a.txt".
  if (gDeriveProc == nullptr) return;
  std::string win = Utf8ToWin1252(path);
  for (char& c : win) {
    if (c == '/') c = '\\';
  }
  gDeriveProc(win.c_str(), type, creator);
}

// --- Open forks ---

struct Fork {
  // One open fork. mark counts from the start of the fork, and the place in the host file is base
  // + mark; base is 0 for a data fork, so reading and writing use one formula for both kinds. dev
  // and ino belong to the data file even for a resource fork, which lets IsOpen find both forks of
  // a file.
  bool used = false;
  bool rsrc = false;
  bool canWrite = false;
  int fd = -1;        // -1 for a resource fork whose side file is not made yet
  int64_t mark = 0;
  int64_t base = 0;   // resource fork: offset of the fork in the side file
  int64_t len = 0;    // resource fork: its length
  std::string path;   // the data fork's host path
  dev_t dev = 0;
  ino_t ino = 0;
  int16_t vRefNum = 0;
  int32_t parID = 0;
  std::string name;   // Windows-1252
};
// A reference number is the index plus 1, so 0 can mean "none". Closed slots are used again and
// the vector does not shrink. A Fork pointer is good only until OpenFork adds a slot.
std::vector<Fork> gForks;

// Nil for a number out of range or a slot that is closed; callers turn that into rfNumErr.
Fork* ForkOf(int16_t refNum) {
  if (refNum < 1 || refNum > static_cast<int16_t>(gForks.size())) return nullptr;
  Fork* f = &gForks[static_cast<size_t>(refNum - 1)];
  return f->used ? f : nullptr;
}

// Compares device and inode, so a file is found open under another name or through a link as well.
// The two flags are set to true but not cleared, so callers start them as false. A path that
// cannot be looked at counts as not open.
bool IsOpen(const std::string& path, bool* rsrcOpen = nullptr, bool* dataOpen = nullptr) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  bool any = false;
  for (const Fork& f : gForks) {
    if (!f.used || f.dev != st.st_dev || f.ino != st.st_ino) continue;
    any = true;
    if (f.rsrc && rsrcOpen) *rsrcOpen = true;
    if (!f.rsrc && dataOpen) *dataOpen = true;
  }
  return any;
}

void MoveOpenForks(const std::string& from, const std::string& to, int16_t vRefNum, int32_t parID,
                   const std::string& name) {
  for (Fork& f : gForks) {
    // The open descriptor follows the file by itself, but the recorded path does not. A resource
    // fork without a side file would later make it beside the old name if this step were left out.
    if (f.used && f.path == from) {
      f.path = to;
      f.vRefNum = vRefNum;
      f.parID = parID;
      f.name = name;
    }
  }
}

// A resource fork shares its host file with the header, so its length is kept in the Fork. A data
// fork is measured each time, because its host file may change outside this layer.
int64_t ForkEOF(const Fork& f) {
  if (f.rsrc) return f.len;
  struct stat st {};
  if (fstat(f.fd, &st) != 0) return 0;
  return st.st_size;
}

// Makes the side file of a resource fork opened for writing when its first byte is written.
OSErr MaterialiseRsrc(Fork* f) {
  // An open descriptor means the work is done. Otherwise the side file is looked for again, since
  // one may have been made for Finder information after the fork was opened. After success fd is
  // open for writing and base is 110, as SetRsrcLen needs.
  if (f->fd >= 0) return noErr;
  std::string side = SidePathOf(f->path);
  Side s = ReadSide(side);
  OSErr err = s.exists ? NormaliseSide(side, &s) : WriteSideFile(side, s, std::string());
  if (err) return err;
  int fd = open(side.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return ErrnoToOSErr(errno);
  f->fd = fd;
  f->base = kOurRsrcOff;
  if (!s.exists) f->len = 0;
  // A side file may have appeared in the folder, which changes the folder's time and counts as a
  // change.
  Touched();
  return noErr;
}

// Sets the length field in the header and the size of the host file together: 1000 bytes give 1000
// in the field at 58 and a file of 110 + 1000 = 1110 bytes. The fork must be open on a side file
// in this layer's layout. The limit keeps lengths inside a signed 32-bit number.
OSErr SetRsrcLen(Fork* f, int64_t len) {
  if (len > 0x7FFFFFFF) return dskFulErr;
  unsigned char b[4];
  PutBE32(b, static_cast<uint32_t>(len));
  if (!WriteAllAt(f->fd, b, 4, kOurRsrcLenField)) return ErrnoToOSErr(errno);
  if (ftruncate(f->fd, f->base + len) != 0) return ErrnoToOSErr(errno);
  f->len = len;
  return noErr;
}

// Opens either fork: the address is resolved, links are followed to the real file, other writers
// are checked for, and a slot is filled at the very end. *refNum is 0 until then, so on failure
// the caller holds no number that looks valid.
OSErr OpenFork(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, int8_t permission, bool rsrc,
               int16_t* refNum) {
  if (refNum == nullptr) return paramErr;
  *refNum = 0;
  Loc loc;
  OSErr err = Resolve(vRefNum, dirID, fileName, &loc);
  if (err) return err;
  if (loc.disk.empty()) return notAFileErr;
  std::string path = loc.Path();
  // A link stands for an alias: opening it opens its target.
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return ErrnoToOSErr(errno);
  std::string target = real;
  std::free(real);
  struct stat st {};
  if (stat(target.c_str(), &st) != 0) return ErrnoToOSErr(errno);
  // Only plain files have forks: a folder, a pipe or a device is refused before it is opened.
  if (!S_ISREG(st.st_mode)) return notAFileErr;
  // Permissions that are neither plain reading nor plain writing ask for both.
  bool wantWrite = permission != fsRdPerm;
  bool wantRead = permission != fsWrPerm;
  // A second writer of the same fork gets opWrErr unless it asks for shared access. Readers are
  // let in, and the data and resource fork of one file do not hinder each other.
  for (const Fork& f : gForks) {
    if (f.used && f.rsrc == rsrc && f.dev == st.st_dev && f.ino == st.st_ino && f.canWrite && wantWrite &&
        permission != fsRdWrShPerm) {
      return opWrErr;
    }
  }
  // Takes the first closed slot, else one past the end, as long as the limit allows.
  size_t slot = 0;
  while (slot < gForks.size() && gForks[slot].used) ++slot;
  if (slot >= static_cast<size_t>(kMaxForks)) return tmfoErr;
  // Filled as a local copy and stored only after everything has worked, so the early returns below
  // leave the table unchanged.
  Fork f;
  f.used = true;
  f.rsrc = rsrc;
  f.canWrite = wantWrite;
  f.path = target;
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.vRefNum = VolumeOfDev(st.st_dev, loc.dir);
  f.parID = DirIDOfPath(loc.dir);
  f.name = loc.name;
  if (!rsrc) {
    // Opened without blocking and checked again: a pipe put in the file's place since the check
    // above must not hold the program up.
    int flags = (wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    f.fd = open(target.c_str(), flags);
    if (f.fd < 0) return ErrnoToOSErr(errno);
    struct stat now {};
    if (fstat(f.fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
      close(f.fd);
      return notAFileErr;
    }
    // Blocking reads and writes are wanted from here on; the flag served the opening alone.
    fcntl(f.fd, F_SETFL, fcntl(f.fd, F_GETFL) & ~O_NONBLOCK);
  } else {
    std::string side = SidePathOf(target);
    Side s = ReadSide(side);
    // Writing needs the fork last in the side file, so a foreign layout is rewritten before the
    // descriptor is opened. Doing it afterwards would leave the descriptor on the replaced file.
    if (s.exists && wantWrite) {
      err = NormaliseSide(side, &s);
      if (err) return err;
    }
    // Without a side file fd stays -1 and the length 0: reading then meets the end at once, and
    // the first write makes the side file. The access checks below report a missing right now and
    // not at that first write.
    if (s.exists) {
      f.fd = open(side.c_str(), (wantWrite ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
      if (f.fd < 0) return ErrnoToOSErr(errno);
      f.base = s.rsrcOff ? s.rsrcOff : kOurRsrcOff;
      f.len = s.rsrcLen;
    } else if (!wantWrite && access(target.c_str(), R_OK) != 0) {
      return permErr;
    } else if (wantWrite && access(target.c_str(), W_OK) != 0) {
      return permErr;
    }
  }
  if (slot == gForks.size()) gForks.emplace_back();
  gForks[slot] = f;
  *refNum = static_cast<int16_t>(slot + 1);
  return noErr;
}

// --- Catalogue ---

struct ItemStat {
  bool isDir = false;
  bool isLink = false;
  struct stat st {};
};

// Clamps to what 32 unsigned bits hold: times before 1970 give 0, and those too late give the
// largest value.
uint32_t ClockOf(const struct timespec& ts) {
  if (ts.tv_sec < 0) return 0;
  if (ts.tv_sec > static_cast<time_t>(UINT32_MAX)) return UINT32_MAX;
  return static_cast<uint32_t>(ts.tv_sec);
}

void FillFinder(const std::string& path, const std::string& name, const Side& s, bool isLink, FInfo* fi,
                FXInfo* fx) {
  std::memset(fi, 0, sizeof *fi);
  if (fx) std::memset(fx, 0, sizeof *fx);
  // Stored information wins over what the name suggests; the derived type is asked for only when
  // the side file has none.
  if (s.hasFinder) {
    fi->fdType = GetBE32(s.finder);
    fi->fdCreator = GetBE32(s.finder + 4);
    fi->fdFlags = static_cast<uint16_t>((s.finder[8] << 8) | s.finder[9]);
  } else {
    DerivedInfo(path, &fi->fdType, &fi->fdCreator);
  }
  if (isLink) fi->fdFlags |= kIsAlias;
  (void)name;
}

// Fills the catalogue record for a folder, file or link. lstat is used, so a link is described as
// an alias of length 0 and not as its target. Callers tell a folder by kioFlAttribDirMask.
OSErr FillCatInfo(const Loc& loc, CInfoPBRec* pb) {
  std::string path = loc.Path();
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return ErrnoToOSErr(errno);
  HFileInfo& f = pb->hFileInfo;
  if (f.ioNamePtr != nullptr) {
    std::string shown = loc.disk.empty() ? (loc.dir == "/" ? std::string() : Utf8ToWin1252(LeafName(loc.dir)))
                                         : loc.name;
    SetPStr(f.ioNamePtr, shown, kMaxNameLen);
  }
  f.ioFRefNum = 0;
  f.ioACUser = 0;
  if (S_ISDIR(st.st_mode)) {
    DirInfo& d = pb->dirInfo;
    d.ioFlAttrib = kioFlAttribDirMask;
    std::memset(&d.ioDrUsrWds, 0, sizeof d.ioDrUsrWds);
    d.ioDrDirID = DirIDOfPath(path);
    OSErr lerr = noErr;
    // The number of items comes from the listing, so side files and names the program cannot use
    // are not counted. An unreadable folder reports 0 and is no error here.
    const Listing* l = ListFolder(path, &lerr);
    size_t n = l ? l->names.size() : 0;
    d.ioDrNmFls = static_cast<uint16_t>(std::min<size_t>(n, 65535));
    // The folder's modification time stands in for its creation date.
    d.ioDrCrDat = ClockOf(st.st_mtim);
    d.ioDrMdDat = ClockOf(st.st_mtim);
    d.ioDrBkDat = 0;
    std::memset(&d.ioDrFndrInfo, 0, sizeof d.ioDrFndrInfo);
    d.ioDrParID = path == "/" ? fsRtParID : DirIDOfPath(ParentPath(path));
    d.ioVRefNum = VolumeOfDev(st.st_dev, path);
    return noErr;
  }
  bool isLink = S_ISLNK(st.st_mode);
  std::string side = SidePath(loc.dir, loc.disk);
  Side s = isLink ? Side{} : ReadSide(side);
  f.ioFlAttrib = 0;
  bool rOpen = false;
  bool dOpen = false;
  // The general open bit is set when either fork is open, and the two others tell which. The test
  // is by inode, so it also holds for a file opened through a link.
  if (!isLink && IsOpen(path, &rOpen, &dOpen)) {
    f.ioFlAttrib = static_cast<int8_t>(f.ioFlAttrib | kioFlAttribFileOpenMask);
    if (rOpen) f.ioFlAttrib = static_cast<int8_t>(f.ioFlAttrib | kioFlAttribResOpenMask);
    if (dOpen) f.ioFlAttrib = static_cast<int8_t>(f.ioFlAttrib | kioFlAttribDataOpenMask);
  }
  // Only a refused right marks the file as locked; other reasons for a failed check do not.
  if (!isLink && access(path.c_str(), W_OK) != 0 && errno == EACCES) {
    f.ioFlAttrib = static_cast<int8_t>(f.ioFlAttrib | kioFlAttribLockedMask);
  }
  FillFinder(path, loc.name, s, isLink, &f.ioFlFndrInfo, &f.ioFlXFndrInfo);
  // This overwrites the folder id the caller passed in, so a loop that steps through a folder by
  // index has to set ioDirID again before each call.
  f.ioDirID = 0;
  f.ioFlStBlk = 0;
  int64_t size = isLink ? 0 : st.st_size;
  // Lengths are reported in signed 32-bit fields, so a file of 3 GB shows 2147483647.
  f.ioFlLgLen = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
  f.ioFlPyLen = f.ioFlLgLen;
  f.ioFlRStBlk = 0;
  f.ioFlRLgLen = static_cast<int32_t>(std::min<int64_t>(s.rsrcLen, INT32_MAX));
  f.ioFlRPyLen = f.ioFlRLgLen;
  f.ioFlCrDat = s.hasDate ? s.crDate : ClockOf(st.st_mtim);
  f.ioFlMdDat = ClockOf(st.st_mtim);
  f.ioFlBkDat = 0;
  f.ioFlParID = DirIDOfPath(loc.dir);
  f.ioFlClpSiz = 0;
  f.ioVRefNum = VolumeOfDev(st.st_dev, loc.dir);
  return noErr;
}

// Sets Finder information and the creation date of a file, writing the side file only when needed.
OSErr StoreFinderInfo(const std::string& dir, const std::string& disk, const std::string& /*name*/, const FInfo* fi,
                      const uint32_t* crDate) {
  std::string path = Join(dir, disk);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return ErrnoToOSErr(errno);
  if (S_ISDIR(st.st_mode)) return notAFileErr;
  if (S_ISLNK(st.st_mode)) return noErr;  // an alias keeps no information of its own here
  std::string side = SidePath(dir, disk);
  Side s = ReadSide(side);
  Side want = s;
  // Either argument may be nil and then leaves its part as it is. want starts as a copy of the
  // present state, so that comparing the two later shows whether something must be written.
  if (fi != nullptr) {
    OSType dType = 0;
    OSType dCreator = 0;
    DerivedInfo(path, &dType, &dCreator);
    // When type and creator are what the path gives anyway and no flag but the alias bit is set,
    // no side file is needed. If one already holds Finder information, it is updated all the same,
    // or the old values would go on winning.
    bool isDerived = fi->fdType == dType && fi->fdCreator == dCreator && (fi->fdFlags & ~kIsAlias) == 0;
    if (isDerived && !s.hasFinder) {
      // nothing to keep
    } else {
      want.hasFinder = true;
      std::memset(want.finder, 0, 32);
      PutBE32(want.finder, fi->fdType);
      PutBE32(want.finder + 4, fi->fdCreator);
      // The alias bit is not stored, since FillFinder works it out from the item being a link.
      uint16_t flags = static_cast<uint16_t>(fi->fdFlags & ~kIsAlias);
      want.finder[8] = static_cast<unsigned char>(flags >> 8);
      want.finder[9] = static_cast<unsigned char>(flags);
    }
  }
  if (crDate != nullptr) {
    // Without a stored date the file shows its modification time as creation date, so setting that
    // same value needs no side file.
    uint32_t current = s.hasDate ? s.crDate : ClockOf(st.st_mtim);
    if (*crDate != current) {
      want.hasDate = true;
      want.crDate = *crDate;
    }
  }
  bool changed = want.hasFinder != s.hasFinder || std::memcmp(want.finder, s.finder, 32) != 0 ||
                 want.hasDate != s.hasDate || want.crDate != s.crDate;
  if (!changed) return noErr;
  // Forks open on the side file keep their offsets only when its layout stays; it always does for
  // side files of this layer, which are rewritten whole here only when no fork of the file is open.
  bool rOpen = false;
  // With the resource fork open, only the date at 62 and the Finder bytes at 78 are written in
  // place. A full rewrite would put a new file under the name, and the open fork would go on
  // writing to the old one.
  if (IsOpen(path, &rOpen) && rOpen && s.exists && s.ours) {
    int fd = open(side.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrnoToOSErr(errno);
    unsigned char d[4];
    PutBE32(d, want.hasDate ? static_cast<uint32_t>(static_cast<int32_t>(int64_t{want.crDate} -
                                                                         kSecondsFrom1970To2000))
                            : 0x80000000u);
    bool ok = WriteAllAt(fd, d, 4, kOurDatesOff) && WriteAllAt(fd, want.finder, 32, kOurFinderOff);
    close(fd);
    return ok ? noErr : ioErr;
  }
  // The fork's bytes are read before the side file is replaced and go into the new one.
  OSErr err = WriteSideFile(side, want, ReadSideRsrc(side, s));
  Touched();
  return err;
}

OSErr SetModDate(const std::string& path, uint32_t mdDat) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return ErrnoToOSErr(errno);
  // An equal date in whole seconds is left alone, which keeps the fraction the file system holds.
  // Links are skipped, as they have no date of their own in this layer.
  if (ClockOf(st.st_mtim) == mdDat || S_ISLNK(st.st_mode)) return noErr;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Tells the host to leave the access time as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(mdDat);
  times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return ErrnoToOSErr(errno);
  return noErr;
}

// Looks at the raw entries, side files included, so a folder whose listing is empty may still
// count as filled. One that cannot be read counts as filled too, and HDelete then refuses it.
bool FolderIsEmpty(const std::string& path) {
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return false;
  bool empty = true;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(d);
  return empty;
}

// Renames on the host first and follows up only when that worked: folder ids for a folder, the
// side file for a file. Open forks are not handled here; the callers do that with MoveOpenForks.
// The host call replaces an existing target, so callers that forbid it must look first.
OSErr RenamePath(const std::string& from, const std::string& to, bool isDir) {
  if (OSErr fault = Fault(FileCall::kRename, from)) return fault;
  if (rename(from.c_str(), to.c_str()) != 0) return ErrnoToOSErr(errno);
  if (isDir) {
    RenameDirPaths(from, to);
  } else {
    std::string sFrom = SidePathOf(from);
    std::string sTo = SidePathOf(to);
    struct stat st {};
    if (lstat(sFrom.c_str(), &st) == 0) {
      rename(sFrom.c_str(), sTo.c_str());
      // A side file that only said what the old name did not (the type of a file saved under a
      // temporary name) says nothing the new name does not: it goes, so that no side file stands
      // beside a file that needs none.
      const Side side = ReadSide(sTo);
      if (side.exists && side.rsrcLen == 0 && !side.hasDate) {
        OSType type = 0, creator = 0;
        DerivedInfo(to, &type, &creator);
        // Says nothing new: the stored type and creator equal those the new name gives, and the
        // flags are 0. A resource fork or a creation date has already ruled the removal out above.
        const bool plain = !side.hasFinder || (GetBE32(side.finder) == type && GetBE32(side.finder + 4) == creator &&
                                               side.finder[8] == 0 && side.finder[9] == 0);
        if (plain && (type != 0 || !side.hasFinder)) unlink(sTo.c_str());
      }
    } else {
      unlink(sTo.c_str());  // a stale side file must not lend its forks to the renamed file
    }
  }
  Touched();
  return noErr;
}

// Finds or makes the settings folder and gives its canonical path; empty means that there is none.
// Relative values of the variables are ignored, because they would depend on the current
// directory.
std::string ConfigFolder() {
  std::string base;
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  if (cfg != nullptr && cfg[0] == '/') {
    base = cfg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    base = std::string(home) + "/.config";
  }
  // The result is not looked at: the folder usually exists, and a real failure shows when the
  // folder below it is made.
  mkdir(base.c_str(), 0700);
  std::string dir = base + "/murvidax";
  // Already existing is fine at this point, but it might be a file, so the kind is checked next.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  char* real = realpath(dir.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string out = real;
  std::free(real);
  return out;
}

// Follows every link in the path and gives the real one, or an empty string when something in it
// is missing. Folder ids made from such paths are the same whichever way the folder was reached.
std::string Canonical(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string out = real;
  std::free(real);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int32_t CountFolderListings() { return gListingsRead; }

// A new item is wanted, so fnfErr from Resolve is the good case and noErr means that the name is
// taken. The order matters: the listing is noted before the file appears, and takes the new name
// only after the change has been counted.
OSErr HCreate(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, OSType creator, OSType fileType) {
  Loc loc;
  OSErr err = Resolve(vRefNum, dirID, fileName, &loc);
  if (err == noErr) return loc.disk.empty() ? bdNamErr : dupFNErr;
  if (err != fnfErr) return err;
  if (loc.name.size() > kMaxNameLen) return bdNamErr;
  std::string path = loc.Path();
  const ListingKept kept = BeforeCreate(loc.dir);
  // O_EXCL makes the host refuse when an item of that name has appeared since the lookup, so an
  // existing file is not opened or emptied.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoToOSErr(errno);
  close(fd);
  unlink(SidePath(loc.dir, loc.disk).c_str());  // a stale side file of an earlier file of that name
  FInfo fi{};
  fi.fdType = fileType;
  fi.fdCreator = creator;
  err = StoreFinderInfo(loc.dir, loc.disk, loc.name, &fi, nullptr);
  // Counted before the error is looked at, since the folder was changed even if the new file is
  // removed again.
  Touched();
  if (err) {
    unlink(path.c_str());
    return err;
  }
  KeepListing(kept, loc.disk, loc.name);
  return noErr;
}

namespace {

// Runs work on the plain file at path and on its side file when there is one, each opened without
// following a link.
template <typename Work>
OSErr OnFileAndSide(const std::string& path, Work&& work) {
  // A link gives notAFileErr. work gets an open descriptor and answers whether it succeeded; it
  // runs for the side file only after the file itself went well, and a side file that cannot be
  // opened is passed over.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? notAFileErr : ErrnoToOSErr(errno);
  struct stat st {};
  OSErr err = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? noErr : notAFileErr;
  if (err == noErr && !work(fd)) err = ioErr;
  close(fd);
  if (err != noErr) return err;
  int side = open(SidePathOf(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (side >= 0) {
    if (!work(side)) err = ioErr;
    close(side);
  }
  return err;
}

}  // namespace

// The side file gets the same rights, because the resource fork is as much a part of the file's
// contents as the data.
OSErr HSetOwnerOnly(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName) {
  Loc loc;
  OSErr err = Resolve(vRefNum, dirID, fileName, &loc);
  if (err) return err;
  if (loc.disk.empty()) return bdNamErr;
  return OnFileAndSide(loc.Path(), [](int fd) { return fchmod(fd, 0600) == 0; });
}

// Brings the contents to the disk, not the name: after creating or renaming a file, HSyncFolder is
// needed for its entry in the folder.
OSErr HSyncFile(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName) {
  Loc loc;
  OSErr err = Resolve(vRefNum, dirID, fileName, &loc);
  if (err) return err;
  if (loc.disk.empty()) return bdNamErr;
  return OnFileAndSide(loc.Path(), [](int fd) { return fsync(fd) == 0; });
}

OSErr HSyncFolder(int16_t vRefNum, int32_t dirID) {
  std::string path;
  OSErr err = FolderPath(vRefNum, dirID, &path);
  if (err) return err;
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrnoToOSErr(errno);
  // Some file systems cannot sync a folder (EINVAL): their entries are written with the files.
  err = fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? noErr : ioErr;
  close(fd);
  return err;
}

// Does the same as HOpenDF; both open the data fork.
OSErr HOpen(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, int8_t permission, int16_t* refNum) {
  return OpenFork(vRefNum, dirID, fileName, permission, false, refNum);
}

OSErr HOpenDF(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, int8_t permission, int16_t* refNum) {
  return OpenFork(vRefNum, dirID, fileName, permission, false, refNum);
}

OSErr HOpenRF(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, int8_t permission, int16_t* refNum) {
  return OpenFork(vRefNum, dirID, fileName, permission, true, refNum);
}

// *count is the number wanted on entry and the number read on return. At the end of the fork the
// remaining bytes are delivered together with eofErr: with 100 bytes, the mark at 90 and 20 asked
// for, 10 arrive, *count is 10 and the mark is 100.
OSErr FSRead(int16_t refNum, int32_t* count, void* buffPtr) {
  Fork* f = ForkOf(refNum);
  if (f == nullptr) {
    if (count) *count = 0;
    return rfNumErr;
  }
  if (count == nullptr || *count < 0 || (buffPtr == nullptr && *count > 0)) return paramErr;
  int64_t want = *count;
  *count = 0;
  if (want == 0) return noErr;
  int64_t eof = ForkEOF(*f);
  // The mark can lie past the end when the file was shortened elsewhere; the difference is then
  // negative and counts as nothing to read. A resource fork without a side file has length 0, so
  // its missing descriptor is not used.
  int64_t avail = std::max<int64_t>(0, eof - f->mark);
  int64_t n = std::min(want, avail);
  if (n > 0) {
    ssize_t got = 0;
    auto* dst = static_cast<char*>(buffPtr);
    while (got < n) {
      ssize_t r = pread(f->fd, dst + got, static_cast<size_t>(n - got), f->base + f->mark + got);
      if (r < 0) {
        if (errno == EINTR) continue;
        f->mark += got;
        *count = static_cast<int32_t>(got);
        return ioErr;
      }
      // The file has become shorter since its length was taken; what was read so far is kept.
      if (r == 0) break;
      got += r;
    }
    n = got;
  }
  f->mark += n;
  *count = static_cast<int32_t>(n);
  return n < want ? eofErr : noErr;
}

// As in FSRead, *count returns what was really moved, also after an error. The mark advances by
// the same number, so the caller can continue from there.
OSErr FSWrite(int16_t refNum, int32_t* count, const void* buffPtr) {
  Fork* f = ForkOf(refNum);
  if (f == nullptr) {
    if (count) *count = 0;
    return rfNumErr;
  }
  if (count == nullptr || *count < 0 || (buffPtr == nullptr && *count > 0)) return paramErr;
  if (!f->canWrite) {
    *count = 0;
    return wrPermErr;
  }
  int64_t n = *count;
  *count = 0;
  if (n == 0) return noErr;
  // Marks and lengths are reported as signed 32-bit numbers, so a write that would pass that limit
  // is refused as a whole.
  if (f->mark + n > INT32_MAX) return dskFulErr;
  if (OSErr fault = Fault(FileCall::kWrite, f->path)) return fault;
  // Must come before the loop: it opens the descriptor and sets base, both of which the write
  // below uses.
  if (f->rsrc) {
    OSErr err = MaterialiseRsrc(f);
    if (err) return err;
  }
  const auto* src = static_cast<const char*>(buffPtr);
  int64_t done = 0;
  while (done < n) {
    ssize_t r = pwrite(f->fd, src + done, static_cast<size_t>(n - done), f->base + f->mark + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      // Taken before SetRsrcLen makes host calls of its own that could change errno.
      OSErr err = ErrnoToOSErr(errno);
      f->mark += done;
      *count = static_cast<int32_t>(done);
      if (f->rsrc && f->mark > f->len) SetRsrcLen(f, f->mark);
      return err;
    }
    done += r;
  }
  f->mark += n;
  *count = static_cast<int32_t>(n);
  // Only writing past the old end changes the length: with 100 bytes and the mark at 90, writing
  // 20 makes both mark and length 110, while writing 5 leaves the length at 100.
  if (f->rsrc && f->mark > f->len) return SetRsrcLen(f, f->mark);
  return noErr;
}

OSErr GetEOF(int16_t refNum, int32_t* logEOF) {
  Fork* f = ForkOf(refNum);
  if (f == nullptr) return rfNumErr;
  if (logEOF == nullptr) return paramErr;
  *logEOF = static_cast<int32_t>(std::min<int64_t>(ForkEOF(*f), INT32_MAX));
  return noErr;
}

OSErr SetEOF(int16_t refNum, int32_t logEOF) {
  Fork* f = ForkOf(refNum);
  if (f == nullptr) return rfNumErr;
  if (logEOF < 0) return paramErr;
  if (!f->canWrite) return wrPermErr;
  if (OSErr fault = Fault(FileCall::kSetEOF, f->path)) return fault;
  if (f->rsrc) {
    // Emptying a resource fork that has no side file yet changes nothing, so none is made for it.
    if (f->fd < 0 && logEOF == 0) return noErr;
    OSErr err = MaterialiseRsrc(f);
    if (err) return err;
    err = SetRsrcLen(f, logEOF);
    if (err) return err;
  } else if (ftruncate(f->fd, logEOF) != 0) {
    return ErrnoToOSErr(errno);
  }
  // The mark must not stay behind the new end. Growing the fork leaves it where it was, and the
  // new bytes read as zeros.
  if (f->mark > logEOF) f->mark = logEOF;
  return noErr;
}

OSErr GetFPos(int16_t refNum, int32_t* filePos) {
  Fork* f = ForkOf(refNum);
  if (f == nullptr) return rfNumErr;
  if (filePos == nullptr) return paramErr;
  *filePos = static_cast<int32_t>(f->mark);
  return noErr;
}

// A place past the end moves the mark to the end and gives eofErr, while one before the start
// gives posErr and leaves the mark alone. With 100 bytes, fsFromLEOF and -10 give 90; +10 gives
// 100 and eofErr. The sums are made in 64 bits, so they cannot overflow.
OSErr SetFPos(int16_t refNum, int16_t posMode, int32_t posOff) {
  Fork* f = ForkOf(refNum);
  if (f == nullptr) return rfNumErr;
  int64_t eof = ForkEOF(*f);
  int64_t pos = 0;
  switch (posMode) {
    case fsAtMark: return noErr;
    case fsFromStart: pos = posOff; break;
    case fsFromLEOF: pos = eof + posOff; break;
    case fsFromMark: pos = f->mark + posOff; break;
    default: return paramErr;
  }
  if (pos < 0) return posErr;
  if (pos > eof) {
    f->mark = eof;
    return eofErr;
  }
  f->mark = pos;
  return noErr;
}

OSErr Allocate(int16_t refNum, int32_t* count) {
  Fork* f = ForkOf(refNum);
  if (f == nullptr) return rfNumErr;
  if (count == nullptr || *count < 0) return paramErr;
  if (!f->canWrite) return wrPermErr;
  if (OSErr fault = Fault(FileCall::kAllocate, f->path)) {
    *count = 0;
    return fault;
  }
  // Space is taken as the file grows; the request is granted as asked when the volume has it.
  struct statvfs vs {};
  // Compares the request with the room left and reserves nothing, so a later write can still fail.
  // When it is too large, *count returns what is available. If the volume cannot be asked, the
  // request is granted.
  if (statvfs(f->path.c_str(), &vs) == 0) {
    uint64_t avail = static_cast<uint64_t>(vs.f_bavail) * vs.f_frsize;
    if (static_cast<uint64_t>(*count) > avail) {
      *count = static_cast<int32_t>(std::min<uint64_t>(avail, INT32_MAX));
      return dskFulErr;
    }
  }
  return noErr;
}

OSErr FSClose(int16_t refNum) {
  Fork* f = ForkOf(refNum);
  if (f == nullptr) return rfNumErr;
  OSErr err = noErr;
  // The slot is freed whether or not the close succeeds, so the reference number is invalid after
  // this call and may be given to the next fork opened.
  if (f->fd >= 0 && close(f->fd) != 0) err = ioErr;
  *f = Fork{};
  return err;
}

OSErr HDelete(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName) {
  Loc loc;
  OSErr err = Resolve(vRefNum, dirID, fileName, &loc);
  if (err) return err;
  if (loc.disk.empty()) return bdNamErr;
  std::string path = loc.Path();
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return ErrnoToOSErr(errno);
  if (OSErr fault = Fault(FileCall::kDelete, path)) return fault;
  if (S_ISDIR(st.st_mode)) {
    if (!FolderIsEmpty(path)) return fBsyErr;
    if (rmdir(path.c_str()) != 0) return ErrnoToOSErr(errno);
    // The text is in two pieces because a hex escape takes as many hex digits as follow; in one
    // piece the "de" of "deleted" would become part of it. The ids of folders below the deleted
    // one move along.
    RenameDirPaths(path, path + "/\x01" "deleted");  // its id no longer names a folder that exists
  } else {
    // A link may go while its target is open, as the target stays. An open file is refused with
    // fBsyErr, although the host would allow it.
    if (!S_ISLNK(st.st_mode) && IsOpen(path)) return fBsyErr;
    if (unlink(path.c_str()) != 0) return ErrnoToOSErr(errno);
    unlink(SidePath(loc.dir, loc.disk).c_str());
  }
  Touched();
  return noErr;
}

OSErr HRename(int16_t vRefNum, int32_t dirID, ConstStringPtr oldName, ConstStringPtr newName) {
  Loc loc;
  OSErr err = Resolve(vRefNum, dirID, oldName, &loc);
  if (err) return err;
  if (loc.disk.empty()) return bdNamErr;
  std::string newStr = PStr(newName);
  if (!ValidName(newStr) || newStr.size() > kMaxNameLen) return bdNamErr;
  std::string newDisk;
  OSErr lerr = LookupName(loc.dir, newStr, &newDisk);
  std::string from = loc.Path();
  std::string to = Join(loc.dir, Win1252ToUtf8(newStr));
  // Another item already has the name when the lookup finds a different disk name. Changing
  // "map.txt" to "Map.txt" finds the item itself through the case fold, and that is let through.
  if (lerr == noErr && newDisk != loc.disk) return dupFNErr;
  if (lerr != noErr && lerr != fnfErr) return lerr;
  if (from == to) return noErr;
  struct stat st {};
  if (lstat(from.c_str(), &st) != 0) return ErrnoToOSErr(errno);
  // rename() would replace an existing target silently; the lookup above refused that, and a
  // case-only change of the same item is the one rename that may find its own name there.
  err = RenamePath(from, to, S_ISDIR(st.st_mode));
  if (err == noErr && !S_ISDIR(st.st_mode)) {
    MoveOpenForks(from, to, VolumeOfDev(st.st_dev, loc.dir), DirIDOfPath(loc.dir), newStr);
  }
  return err;
}

OSErr HRenameReplacing(int16_t vRefNum, int32_t dirID, ConstStringPtr oldName, ConstStringPtr newName) {
  Loc loc;
  OSErr err = Resolve(vRefNum, dirID, oldName, &loc);
  if (err) return err;
  if (loc.disk.empty()) return bdNamErr;
  std::string newStr = PStr(newName);
  if (!ValidName(newStr) || newStr.size() > kMaxNameLen) return bdNamErr;
  std::string from = loc.Path();
  struct stat st {};
  if (lstat(from.c_str(), &st) != 0) return ErrnoToOSErr(errno);
  if (S_ISDIR(st.st_mode)) return notAFileErr;
  std::string newDisk;
  OSErr lerr = LookupName(loc.dir, newStr, &newDisk);
  if (lerr != noErr && lerr != fnfErr) return lerr;
  // An existing file is replaced under the spelling it has on disk. With the requested spelling,
  // "Map.txt" would be put beside an old "map.txt" and both would stay.
  std::string to = Join(loc.dir, lerr == noErr ? newDisk : Win1252ToUtf8(newStr));
  if (from == to) return noErr;
  if (lerr == noErr) {
    struct stat old {};
    if (lstat(to.c_str(), &old) != 0) return ErrnoToOSErr(errno);
    if (S_ISDIR(old.st_mode)) return notAFileErr;
    // The forks open on the old file would be left on contents without a name, so it must be
    // closed first. A link in that place is simply replaced.
    if (!S_ISLNK(old.st_mode) && IsOpen(to)) return fBsyErr;
  }
  // rename() puts the new file in the old one's place atomically.
  err = RenamePath(from, to, false);
  if (err == noErr) MoveOpenForks(from, to, VolumeOfDev(st.st_dev, loc.dir), DirIDOfPath(loc.dir), newStr);
  return err;
}

OSErr DirCreate(int16_t vRefNum, int32_t parentDirID, ConstStringPtr directoryName, int32_t* createdDirID) {
  Loc loc;
  OSErr err = Resolve(vRefNum, parentDirID, directoryName, &loc);
  // An empty name resolves to the parent folder itself and so ends here as well.
  if (err == noErr) return dupFNErr;
  if (err != fnfErr) return err;
  if (loc.name.size() > kMaxNameLen) return bdNamErr;
  std::string path = loc.Path();
  if (mkdir(path.c_str(), 0755) != 0) return ErrnoToOSErr(errno);
  Touched();
  // The id is asked for after the folder exists, so that its device and inode are recorded with
  // it; OpenFolderHandle depends on them.
  if (createdDirID) *createdDirID = DirIDOfPath(path);
  return noErr;
}

OSErr HGetFInfo(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, FInfo* fndrInfo) {
  if (fndrInfo == nullptr) return paramErr;
  Loc loc;
  OSErr err = Resolve(vRefNum, dirID, fileName, &loc);
  if (err) return err;
  if (loc.disk.empty()) return notAFileErr;
  CInfoPBRec pb{};
  err = FillCatInfo(loc, &pb);
  if (err) return err;
  if (pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask) return notAFileErr;
  *fndrInfo = pb.hFileInfo.ioFlFndrInfo;
  return noErr;
}

// Changes the Finder information alone; the nil date leaves the creation date untouched.
OSErr HSetFInfo(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, const FInfo* fndrInfo) {
  if (fndrInfo == nullptr) return paramErr;
  Loc loc;
  OSErr err = Resolve(vRefNum, dirID, fileName, &loc);
  if (err) return err;
  if (loc.disk.empty()) return notAFileErr;
  return StoreFinderInfo(loc.dir, loc.disk, loc.name, fndrInfo, nullptr);
}

OSErr FSMakeFSSpec(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, FSSpec* spec) {
  if (spec == nullptr) return paramErr;
  std::memset(spec, 0, sizeof *spec);
  Loc loc;
  OSErr err = Resolve(vRefNum, dirID, fileName, &loc);
  // A missing last item is no failure here: the spec is filled and fnfErr returned. A missing
  // folder on the way gives an error and a cleared spec.
  if (err != noErr && err != fnfErr) return err;
  return SpecOfLoc(loc, err, spec);
}

// The calls taking a spec pass its three parts to the matching H call, so the rules on names,
// links and open files are the same. The script code is ignored.
OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, int16_t) {
  if (spec == nullptr) return paramErr;
  return HCreate(spec->vRefNum, spec->parID, spec->name, creator, fileType);
}
OSErr FSpOpenDF(const FSSpec* spec, int8_t permission, int16_t* refNum) {
  if (spec == nullptr) return paramErr;
  return HOpenDF(spec->vRefNum, spec->parID, spec->name, permission, refNum);
}
OSErr FSpOpenRF(const FSSpec* spec, int8_t permission, int16_t* refNum) {
  if (spec == nullptr) return paramErr;
  return HOpenRF(spec->vRefNum, spec->parID, spec->name, permission, refNum);
}
OSErr FSpDelete(const FSSpec* spec) {
  if (spec == nullptr) return paramErr;
  return HDelete(spec->vRefNum, spec->parID, spec->name);
}
OSErr FSpRename(const FSSpec* spec, ConstStringPtr newName) {
  if (spec == nullptr) return paramErr;
  return HRename(spec->vRefNum, spec->parID, spec->name, newName);
}
OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo) {
  if (spec == nullptr) return paramErr;
  return HGetFInfo(spec->vRefNum, spec->parID, spec->name, fndrInfo);
}
OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* fndrInfo) {
  if (spec == nullptr) return paramErr;
  return HSetFInfo(spec->vRefNum, spec->parID, spec->name, fndrInfo);
}
OSErr FSpDirCreate(const FSSpec* spec, int16_t, int32_t* createdDirID) {
  if (spec == nullptr) return paramErr;
  return DirCreate(spec->vRefNum, spec->parID, spec->name, createdDirID);
}

OSErr FSpExchangeFiles(const FSSpec* source, const FSSpec* dest) {
  if (source == nullptr || dest == nullptr) return paramErr;
  Loc a;
  Loc b;
  OSErr err = Resolve(source->vRefNum, source->parID, source->name, &a);
  if (err) return err;
  err = Resolve(dest->vRefNum, dest->parID, dest->name, &b);
  if (err) return err;
  if (a.disk.empty() || b.disk.empty()) return notAFileErr;
  std::string pa = a.Path();
  std::string pb = b.Path();
  struct stat sa {};
  struct stat sb {};
  if (lstat(pa.c_str(), &sa) != 0 || lstat(pb.c_str(), &sb) != 0) return fnfErr;
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return notAFileErr;
  // The exchange is a rename on the host, which cannot cross from one file system to another.
  if (sa.st_dev != sb.st_dev) return badMovErr;
  if (OSErr fault = Fault(FileCall::kExchange, pa)) return fault;
  // Both names change places in one step, so neither is missing at a moment in between. Later
  // steps rely on it having worked.
  if (renameat2(AT_FDCWD, pa.c_str(), AT_FDCWD, pb.c_str(), RENAME_EXCHANGE) != 0) return ErrnoToOSErr(errno);
  // Open forks follow their contents, now under the other name.
  for (Fork& f : gForks) {
    if (!f.used) continue;
    // One branch per fork: a fork moved to the second path must not be tested against that path
    // again, or it would be moved straight back. The volume stays, as both files are on one
    // device.
    if (f.path == pa) {
      f.path = pb;
      f.name = b.name;
      f.parID = DirIDOfPath(b.dir);
    } else if (f.path == pb) {
      f.path = pa;
      f.name = a.name;
      f.parID = DirIDOfPath(a.dir);
    }
  }
  // The resource forks and Finder information travel with the contents.
  std::string ssa = SidePath(a.dir, a.disk);
  std::string ssb = SidePath(b.dir, b.disk);
  struct stat st {};
  bool hasA = lstat(ssa.c_str(), &st) == 0;
  bool hasB = lstat(ssb.c_str(), &st) == 0;
  // If only one file has a side file, it is renamed across, and the other file is then the one
  // without.
  if (hasA && hasB) {
    renameat2(AT_FDCWD, ssa.c_str(), AT_FDCWD, ssb.c_str(), RENAME_EXCHANGE);
  } else if (hasA) {
    rename(ssa.c_str(), ssb.c_str());
  } else if (hasB) {
    rename(ssb.c_str(), ssa.c_str());
  }
  Touched();
  return noErr;
}

OSErr ResolveAliasFile(FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased) {
  if (theSpec == nullptr) return paramErr;
  if (targetIsFolder) *targetIsFolder = 0;
  if (wasAliased) *wasAliased = 0;
  Loc loc;
  OSErr err = Resolve(theSpec->vRefNum, theSpec->parID, theSpec->name, &loc);
  if (err) return err;
  std::string path = loc.Path();
  bool aliased = false;
  // Each round looks at one item: something that is not a link ends the loop, while a link is
  // replaced by its target. A chain of 8 links is followed; a ninth gives fnfErr.
  for (int depth = 0;; ++depth) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return fnfErr;
    if (!S_ISLNK(st.st_mode)) {
      if (targetIsFolder) *targetIsFolder = S_ISDIR(st.st_mode) ? 1 : 0;
      break;
    }
    if (depth >= kMaxAliasDepth) return fnfErr;
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return fnfErr;
    buf[n] = 0;
    // A relative link is meant from the folder it lies in, not from the current directory: "b"
    // inside "/maps/a" leads to "/maps/b".
    std::string target = buf[0] == '/' ? std::string(buf) : Join(ParentPath(path), buf);
    // The folder holding the target, canonical; the target keeps its own name (it may be a link).
    std::string parent = Canonical(ParentPath(target));
    if (parent.empty()) return fnfErr;
    path = Join(parent, LeafName(target));
    aliased = true;
    // After one step the spec names the target even if that is a link again. Whether it is a
    // folder is asked with stat, which looks through to the end, so a link leading nowhere gives
    // fnfErr.
    if (!resolveAliasChains) {
      struct stat ts {};
      if (stat(path.c_str(), &ts) != 0) return fnfErr;
      if (targetIsFolder) *targetIsFolder = S_ISDIR(ts.st_mode) ? 1 : 0;
      break;
    }
  }
  if (wasAliased) *wasAliased = aliased ? 1 : 0;
  // Without a link the spec is left exactly as it was passed.
  if (!aliased) return noErr;
  std::string leaf = Utf8ToWin1252(LeafName(path));
  if (path == "/" || leaf.size() > kMaxNameLen) return bdNamErr;
  theSpec->vRefNum = VolumeOfPath(path);
  theSpec->parID = DirIDOfPath(ParentPath(path));
  SetPStr(theSpec->name, leaf, kMaxNameLen);
  return noErr;
}

OSErr PBGetCatInfo(CInfoPBRec* pb, Boolean) {
  if (pb == nullptr) return paramErr;
  HFileInfo& f = pb->hFileInfo;
  // Copied out first, because the record is used for input and output and FillCatInfo overwrites
  // these places.
  int32_t dirID = f.ioDirID;
  int16_t index = f.ioFDirIndex;
  Loc loc;
  OSErr err = noErr;
  // Counts from 1 through the sorted listing, folders included, and gives fnfErr past the last
  // item, which ends a loop over the folder. Creating or deleting items during such a loop shifts
  // the numbers behind them.
  if (index > 0) {
    err = FolderPath(f.ioVRefNum, dirID, &loc.dir);
    if (err == noErr) {
      const Listing* l = ListFolder(loc.dir, &err);
      if (l != nullptr) {
        if (static_cast<size_t>(index) > l->names.size()) {
          err = fnfErr;
        } else {
          loc.disk = l->disk[static_cast<size_t>(index - 1)];
          loc.name = l->names[static_cast<size_t>(index - 1)];
          loc.exists = true;
        }
      }
    }
  } else if (index < 0) {
    err = FolderPath(f.ioVRefNum, dirID, &loc.dir);
    loc.exists = true;
  } else {
    err = Resolve(f.ioVRefNum, dirID, f.ioNamePtr, &loc);
  }
  if (err == noErr) {
    if (!loc.disk.empty()) {
      err = FillCatInfo(loc, pb);
    } else {
      // The folder itself (index -1, or an empty name): shown under its own name and parent.
      Loc self;
      self.dir = loc.dir;
      err = FillCatInfo(self, pb);
    }
  }
  f.ioResult = err;
  return err;
}

// Both forms have finished when they return; the flag of the other form is not used.
OSErr PBGetCatInfoSync(CInfoPBRec* pb) { return PBGetCatInfo(pb, 0); }

OSErr PBSetCatInfo(CInfoPBRec* pb, Boolean) {
  if (pb == nullptr) return paramErr;
  HFileInfo& f = pb->hFileInfo;
  Loc loc;
  OSErr err = Resolve(f.ioVRefNum, f.ioDirID, f.ioNamePtr, &loc);
  // For a folder only the modification date is taken over; the Finder fields and the creation date
  // are used for files.
  if (err == noErr) {
    std::string path = loc.Path();
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      err = ErrnoToOSErr(errno);
    } else if (S_ISDIR(st.st_mode)) {
      err = SetModDate(path, pb->dirInfo.ioDrMdDat);
    } else {
      // The modification date first: a creation date that is the file's own (its modification
      // date when nothing else was kept) then needs no side file.
      uint32_t cr = f.ioFlCrDat;
      err = SetModDate(path, f.ioFlMdDat);
      if (err == noErr) err = StoreFinderInfo(loc.dir, loc.disk, loc.name, &f.ioFlFndrInfo, &cr);
    }
  }
  f.ioResult = err;
  return err;
}

OSErr PBSetCatInfoSync(CInfoPBRec* pb) { return PBSetCatInfo(pb, 0); }

// Source and target are resolved separately: ioNewDirID and ioNewName must address the folder to
// move into, not the new name of the item, which keeps its own. The result goes into ioResult as
// well.
OSErr PBCatMove(CMovePBRec* pb, Boolean) {
  if (pb == nullptr) return paramErr;
  Loc loc;
  OSErr err = Resolve(pb->ioVRefNum, pb->ioDirID, pb->ioNamePtr, &loc);
  if (err == noErr && loc.disk.empty()) err = bdNamErr;
  Loc dst;
  if (err == noErr) err = Resolve(pb->ioVRefNum, pb->ioNewDirID, pb->ioNewName, &dst);
  if (err == noErr) {
    std::string from = loc.Path();
    std::string toDir = dst.Path();
    struct stat ds {};
    struct stat ss {};
    if (stat(toDir.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode)) {
      err = dirNFErr;
    } else if (lstat(from.c_str(), &ss) != 0) {
      err = ErrnoToOSErr(errno);
    } else {
      std::string canonicalTo = Canonical(toDir);
      bool isDir = S_ISDIR(ss.st_mode);
      std::string existing;
      // A folder cannot go into itself or below itself. The separator is part of the comparison,
      // so "/maps/old" may move into "/maps/older" but not into "/maps/old/a". The canonical
      // target is used, so a link leading back inside is noticed.
      if (isDir && (canonicalTo == from || canonicalTo.compare(0, from.size() + 1, from + "/") == 0)) {
        err = badMovErr;
      } else if (LookupName(canonicalTo, loc.name, &existing) == noErr) {
        err = dupFNErr;
      } else {
        // The disk name is used here, which keeps the spelling the item has now.
        std::string to = Join(canonicalTo, loc.disk);
        err = RenamePath(from, to, isDir);
        if (err == noErr && !isDir) MoveOpenForks(from, to, VolumeOfPath(canonicalTo), DirIDOfPath(canonicalTo), loc.name);
      }
    }
  }
  pb->ioResult = err;
  return err;
}

OSErr PBCatMoveSync(CMovePBRec* pb) { return PBCatMove(pb, 0); }

OSErr PBHGetVInfo(HParamBlockRec* pb, Boolean) {
  if (pb == nullptr) return paramErr;
  HVolumeParam& v = pb->volumeParam;
  EnsureVolumes();
  const Volume* vol = nullptr;
  int16_t ref = 0;
  // Index 1 is volume -1, and so on through the volumes noted so far; mounted volumes the program
  // has not touched are not among them.
  if (v.ioVolIndex > 0) {
    if (v.ioVolIndex <= static_cast<int16_t>(gVolumes.size())) {
      ref = static_cast<int16_t>(-v.ioVolIndex);
      vol = VolumeByRef(ref);
    }
  } else {
    ref = v.ioVRefNum;
    // These references stand for a folder, so the volume is found from that folder's path.
    if (ref == 0 || ref == kOnSystemDisk || ref <= kFirstWDRef) {
      std::string dir;
      if (FolderPath(ref, 0, &dir) == noErr) ref = VolumeOfPath(dir);
    }
    vol = VolumeByRef(ref);
  }
  if (vol == nullptr) {
    v.ioResult = nsvErr;
    return nsvErr;
  }
  struct statvfs vs {};
  if (statvfs(vol->mount.c_str(), &vs) != 0) {
    v.ioResult = ioErr;
    return ioErr;
  }
  uint64_t blockSize = vs.f_frsize ? vs.f_frsize : 4096;
  uint64_t blocks = vs.f_blocks;
  uint64_t freeBlocks = vs.f_bavail;
  // The block counts must fit 16 bits, so they are halved while the block size doubles, which
  // keeps the product about the same: 1000000 blocks of 4096 bytes become 62500 of 65536. The
  // limit on the size keeps it inside a signed 32-bit field.
  while (blocks > 65535 && blockSize < (uint64_t{1} << 30)) {
    blocks /= 2;
    freeBlocks /= 2;
    blockSize *= 2;
  }
  if (v.ioNamePtr != nullptr) {
    std::string name = vol->mount == "/" ? std::string("Root") : Utf8ToWin1252(LeafName(vol->mount));
    SetPStr(v.ioNamePtr, name, 27);
  }
  v.ioVRefNum = ref;
  v.ioVCrDate = 0;
  GetDateTime(&v.ioVLsMod);
  v.ioVAtrb = (vs.f_flag & ST_RDONLY) ? static_cast<int16_t>(0x8000) : 0;
  v.ioVNmFls = 0;
  v.ioVBitMap = 0;
  v.ioAllocPtr = 0;
  v.ioVNmAlBlks = static_cast<uint16_t>(std::min<uint64_t>(blocks, 65535));
  v.ioVAlBlkSiz = static_cast<int32_t>(blockSize);
  v.ioVClpSiz = static_cast<int32_t>(blockSize);
  v.ioAlBlSt = 0;
  // The id DirIDOfPath will give to the next new folder.
  v.ioVNxtCNID = kFirstDirID + static_cast<int32_t>(gDirPaths.size());
  v.ioVFrBlk = static_cast<uint16_t>(std::min<uint64_t>(freeBlocks, 65535));
  v.ioVSigWord = 0x4244;
  v.ioVDrvInfo = 1;
  v.ioVDRefNum = ref;
  v.ioVFSID = 0;
  v.ioVBkUp = 0;
  v.ioVSeqNum = 0;
  v.ioVWrCnt = 0;
  v.ioVFilCnt = 0;
  v.ioVDirCnt = 0;
  std::memset(v.ioVFndrInfo, 0, sizeof v.ioVFndrInfo);
  v.ioResult = noErr;
  return noErr;
}

OSErr PBHGetVInfoSync(HParamBlockRec* pb) { return PBHGetVInfo(pb, 0); }

OSErr PBHGetFInfo(HParamBlockRec* pb, Boolean) {
  if (pb == nullptr) return paramErr;
  HFileParam& p = pb->fileParam;
  CInfoPBRec cpb{};
  Str63 name{};
  if (p.ioFDirIndex > 0) {
    // For a request by index the name is an output, so a local buffer takes it when the caller
    // wants none.
    cpb.hFileInfo.ioNamePtr = p.ioNamePtr ? p.ioNamePtr : name;
    cpb.hFileInfo.ioFDirIndex = p.ioFDirIndex;
  } else {
    cpb.hFileInfo.ioNamePtr = p.ioNamePtr;
  }
  cpb.hFileInfo.ioVRefNum = p.ioVRefNum;
  cpb.hFileInfo.ioDirID = p.ioDirID;
  OSErr err = PBGetCatInfo(&cpb, 0);
  // Folders take up index numbers too, so a caller stepping through a folder gets notAFileErr for
  // them and has to go on with the next index; fnfErr marks the end.
  if (err == noErr && (cpb.hFileInfo.ioFlAttrib & kioFlAttribDirMask)) err = notAFileErr;
  if (err == noErr) {
    const HFileInfo& f = cpb.hFileInfo;
    p.ioFRefNum = 0;
    p.ioFlAttrib = f.ioFlAttrib;
    p.ioFlFndrInfo = f.ioFlFndrInfo;
    // On return the field holds the id of the folder the file is in, ready for a further call on
    // the same file.
    p.ioDirID = f.ioFlParID;
    p.ioFlLgLen = f.ioFlLgLen;
    p.ioFlPyLen = f.ioFlPyLen;
    p.ioFlRLgLen = f.ioFlRLgLen;
    p.ioFlRPyLen = f.ioFlRPyLen;
    p.ioFlCrDat = f.ioFlCrDat;
    p.ioFlMdDat = f.ioFlMdDat;
  }
  p.ioResult = err;
  return err;
}

OSErr PBHGetFInfoSync(HParamBlockRec* pb) { return PBHGetFInfo(pb, 0); }

OSErr PBHSetFInfo(HParamBlockRec* pb, Boolean) {
  if (pb == nullptr) return paramErr;
  HFileParam& p = pb->fileParam;
  Loc loc;
  OSErr err = Resolve(p.ioVRefNum, p.ioDirID, p.ioNamePtr, &loc);
  if (err == noErr && loc.disk.empty()) err = notAFileErr;
  if (err == noErr) {
    uint32_t cr = p.ioFlCrDat;
    // The date comes before the Finder information, for the same reason as in PBSetCatInfo.
    err = SetModDate(loc.Path(), p.ioFlMdDat);
    if (err == noErr) err = StoreFinderInfo(loc.dir, loc.disk, loc.name, &p.ioFlFndrInfo, &cr);
  }
  p.ioResult = err;
  return err;
}

OSErr PBHSetFInfoSync(HParamBlockRec* pb) { return PBHSetFInfo(pb, 0); }

OSErr PBGetWDInfo(WDPBRec* pb, Boolean) {
  if (pb == nullptr) return paramErr;
  std::string dir;
  OSErr err = FolderPath(pb->ioVRefNum, 0, &dir);
  // Turns a working directory reference into the real volume and folder id, which stay usable
  // without it.
  if (err == noErr) {
    pb->ioWDVRefNum = VolumeOfPath(dir);
    pb->ioWDDirID = DirIDOfPath(dir);
    pb->ioWDProcID = 0;
    if (pb->ioNamePtr) SetPStr(pb->ioNamePtr, dir == "/" ? std::string() : Utf8ToWin1252(LeafName(dir)), 27);
  }
  pb->ioResult = err;
  return err;
}

OSErr PBGetWDInfoSync(WDPBRec* pb) { return PBGetWDInfo(pb, 0); }

namespace {
// A negative value means the real figure is used. Only the free space GetVInfo reports is
// replaced; Allocate and PBHGetVInfo still ask the host.
int64_t gTestVolumeFree = -1;
}  // namespace

void SetVolumeFreeBytesForTest(int64_t freeBytes) { gTestVolumeFree = freeBytes; }

OSErr GetVInfo(int16_t drvNum, StringPtr volName, int16_t* vRefNum, int32_t* freeBytes) {
  HParamBlockRec pb{};
  pb.volumeParam.ioNamePtr = volName;
  pb.volumeParam.ioVRefNum = drvNum;
  OSErr err = PBHGetVInfo(&pb, 0);
  if (err) return err;
  if (vRefNum) *vRefNum = pb.volumeParam.ioVRefNum;
  // The host is asked again, because the block counts in the parameter block were halved and
  // rounded. The result is capped at 2147483647, so larger volumes report that much.
  if (freeBytes) {
    const Volume* vol = VolumeByRef(pb.volumeParam.ioVRefNum);
    struct statvfs vs {};
    uint64_t avail = 0;
    if (vol && statvfs(vol->mount.c_str(), &vs) == 0) avail = static_cast<uint64_t>(vs.f_bavail) * vs.f_frsize;
    if (gTestVolumeFree >= 0) avail = static_cast<uint64_t>(gTestVolumeFree);
    *freeBytes = static_cast<int32_t>(std::min<uint64_t>(avail, INT32_MAX));
  }
  return noErr;
}

OSErr FlushVol(ConstStringPtr, int16_t) {
  // Writes go straight to the host; nothing is held back in this layer.
  return noErr;
}

// Gives the default folder as a working directory reference. The table is searched first, so
// repeated calls for the same folder return the same number and do not fill the range.
OSErr GetVol(StringPtr volName, int16_t* vRefNum) {
  if (vRefNum == nullptr) return paramErr;
  const std::string& dir = DefaultDir();
  size_t idx = 0;
  while (idx < gWDPaths.size() && gWDPaths[idx] != dir) ++idx;
  if (idx == gWDPaths.size()) gWDPaths.push_back(dir);
  *vRefNum = static_cast<int16_t>(kFirstWDRef - static_cast<int>(idx));
  if (volName) SetPStr(volName, dir == "/" ? std::string() : Utf8ToWin1252(LeafName(dir)), 27);
  return noErr;
}

// Unlike GetVol this gives the real volume and folder id, and makes no working directory.
OSErr HGetVol(StringPtr volName, int16_t* vRefNum, int32_t* dirID) {
  const std::string& dir = DefaultDir();
  if (vRefNum) *vRefNum = VolumeOfPath(dir);
  if (dirID) *dirID = DirIDOfPath(dir);
  if (volName) SetPStr(volName, dir == "/" ? std::string() : Utf8ToWin1252(LeafName(dir)), 27);
  return noErr;
}

OSErr HSetVol(ConstStringPtr, int16_t vRefNum, int32_t dirID) {
  std::string dir;
  OSErr err = FolderPath(vRefNum, dirID, &dir);
  if (err) return err;
  // Checked here because FolderPath answers from its tables and would accept a folder deleted
  // meanwhile.
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dirNFErr;
  gDefaultDir = dir;
  return noErr;
}

OSErr FindFolder(int16_t, OSType folderType, Boolean createFolder, int16_t* foundVRefNum, int32_t* foundDirID) {
  std::string dir;
  if (folderType == kPreferencesFolderType || folderType == kSystemFolderType) {
    // ConfigFolder makes the folder when it is missing, so a caller that does not want that is
    // answered from a look at the path beforehand.
    if (!createFolder) {
      const char* cfg = std::getenv("XDG_CONFIG_HOME");
      const char* home = std::getenv("HOME");
      std::string probe = (cfg && cfg[0] == '/') ? std::string(cfg) + "/murvidax"
                                                 : (home ? std::string(home) + "/.config/murvidax" : std::string());
      struct stat st {};
      if (probe.empty() || stat(probe.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fnfErr;
    }
    dir = ConfigFolder();
  } else if (folderType == kTemporaryFolderType) {
    std::string run = emu::GetRunTempFolderPath();
    // Made canonical so that the id is the same one other calls give to this folder.
    if (!run.empty()) dir = Canonical(run);
  } else if (folderType == kDocumentsFolderType) {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') dir = Canonical(home);
    struct stat st {};
    if (!dir.empty() && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) dir.clear();
  } else {
    return fnfErr;
  }
  if (dir.empty()) return fnfErr;
  if (foundVRefNum) *foundVRefNum = VolumeOfPath(dir);
  if (foundDirID) *foundDirID = DirIDOfPath(dir);
  return noErr;
}

// The text lives in one static buffer that each call fills again, so callers copy it if they keep
// it and do not free it.
StringPtr LMGetCurApName() {
  static Str31 name;
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string leaf = n > 0 ? LeafName(std::string(buf, static_cast<size_t>(n))) : std::string("murvidax");
  SetPStr(name, Utf8ToWin1252(leaf), 31);
  return name;
}


OSErr HostPathToDirID(const std::string& hostPath, int16_t* vRefNum, int32_t* dirID) {
  // The canonical path gives the folder one id, however many paths lead to it.
  std::string dir = Canonical(hostPath);
  if (dir.empty()) return errno == ENOENT ? dirNFErr : ErrnoToOSErr(errno);
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return ErrnoToOSErr(errno);
  if (!S_ISDIR(st.st_mode)) return dirNFErr;
  if (vRefNum) *vRefNum = VolumeOfDev(st.st_dev, dir);
  if (dirID) *dirID = DirIDOfPath(dir);
  return noErr;
}

OSErr DirIDToHostPath(int16_t vRefNum, int32_t dirID, ConstStringPtr name, std::string* hostPath) {
  if (hostPath == nullptr) return paramErr;
  Loc loc;
  OSErr err = Resolve(vRefNum, dirID, name, &loc);
  // A missing last item still gives a path, the one it would have, together with fnfErr.
  if (err != noErr && err != fnfErr) return err;
  *hostPath = loc.Path();
  return err;
}

// Answers from the tables without checking that the folder is still there, which suits callers
// that only need the recorded path.
OSErr DirIDToRegisteredPath(int16_t vRefNum, int32_t dirID, std::string* hostPath) {
  if (hostPath == nullptr) return paramErr;
  return FolderPath(vRefNum, dirID, hostPath);
}

OSErr HostPathToFSSpec(const std::string& hostPath, FSSpec* spec) {
  if (spec == nullptr) return paramErr;
  std::memset(spec, 0, sizeof *spec);
  if (hostPath.empty() || hostPath[0] != '/') return bdNamErr;
  std::vector<std::string> parts;
  size_t start = 1;
  for (size_t i = 1; i <= hostPath.size(); ++i) {
    // Each separator or the end closes a part. Empty ones are skipped, so "/maps//a" and
    // "/maps/a/" both work, while "." and ".." are refused by ValidName.
    if (i < hostPath.size() && hostPath[i] != '/') continue;
    std::string part = hostPath.substr(start, i - start);
    start = i + 1;
    if (part.empty()) continue;
    std::string name = Utf8ToWin1252(part);
    if (!ValidName(name)) return bdNamErr;
    parts.push_back(name);
  }
  Loc loc;
  OSErr err = WalkParts("/", parts, &loc);
  if (err != noErr && err != fnfErr) return err;
  return SpecOfLoc(loc, err, spec);
}

OSErr RefNumToHostPath(int16_t refNum, std::string* hostPath) {
  Fork* f = ForkOf(refNum);
  if (f == nullptr) return rfNumErr;
  if (hostPath) *hostPath = f->path;
  return noErr;
}

void SetFileTypeDeriveProc(FileTypeDeriveProc proc) { gDeriveProc = proc; }

std::string GetProgramFolderPath() { return ProgramFolder(); }

std::string GetProgramResourcePath() {
  // A folder named in the environment is used as given, without a check; otherwise the resources
  // are expected beside the program.
  const char* env = std::getenv("MX_RESOURCE_DIR");
  if (env != nullptr && env[0] != 0) return env;
  return Join(ProgramFolder(), "resources");
}

std::string GetConfigFolderPath() { return ConfigFolder(); }

int32_t CloseOpenForks(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName) {
  Loc loc;
  if (Resolve(vRefNum, dirID, fileName, &loc) != noErr || loc.disk.empty()) return 0;
  struct stat st {};
  if (stat(loc.Path().c_str(), &st) != 0) return 0;
  int32_t n = 0;
  for (size_t i = 0; i < gForks.size(); ++i) {
    // Matching by inode closes both forks and those opened through another name. FSClose clears a
    // slot but does not shrink the table, so the loop may go on while it closes.
    if (gForks[i].used && gForks[i].dev == st.st_dev && gForks[i].ino == st.st_ino) {
      FSClose(static_cast<int16_t>(i + 1));
      ++n;
    }
  }
  return n;
}

void SetFileFaultHook(FileFaultHook hook) { gFaultHook = hook; }

// ---------------------------------------------------------------------------------------------
// Files inside one open folder

OSErr OpenFolderHandle(int16_t vRefNum, int32_t dirID, int32_t* folder) {
  if (folder == nullptr) return paramErr;
  *folder = -1;
  if (dirID < kFirstDirID || dirID - kFirstDirID >= static_cast<int32_t>(gDirPaths.size())) return dirNFErr;
  const size_t index = static_cast<size_t>(dirID - kFirstDirID);
  const DirIdent ident = gDirIdents[index];
  // The path was not a folder when its id was made, or could not be looked at, so there is nothing
  // to compare an opened folder with.
  if (ident.ino == 0) return dirNFErr;
  std::string path;
  OSErr err = FolderPath(vRefNum, dirID, &path);
  if (err) return err;
  // The descriptor is returned to the caller, who works through it whatever later happens to the
  // path and gives it back with CloseHostHandle.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP || errno == ENOTDIR ? dirNFErr : ErrnoToOSErr(errno);
  struct stat st {};
  // Only the very folder the id was made for: one replaced since (by a link at any step of its path,
  // or by another folder) is not it.
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != ident.dev || st.st_ino != ident.ino) {
    close(fd);
    return dirNFErr;
  }
  *folder = fd;
  return noErr;
}

// Accepts the -1 that a failed open leaves behind, so callers can close without a test.
void CloseHostHandle(int32_t handle) {
  if (handle >= 0) close(handle);
}

namespace {

// The disk name of a single name in an open folder: the exact name, else the first item whose name
// equals it but for letter case. fnfErr with the exact name when there is none.
OSErr LookupNameAt(int folder, const std::string& name, std::string* disk) {
  const std::string exact = Win1252ToUtf8(name);
  *disk = exact;
  struct stat st {};
  if (fstatat(folder, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return noErr;
  if (errno != ENOENT) return ErrnoToOSErr(errno);
  // Opened anew because closedir also closes the descriptor it reads from, and the caller's must
  // stay open. A duplicate would share its reading position with the caller's descriptor, and a
  // second search would start at the end.
  const int copy = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return ErrnoToOSErr(errno);
  DIR* d = fdopendir(copy);
  if (d == nullptr) {
    close(copy);
    return ioErr;
  }
  const std::string folded = FoldName(name);
  OSErr err = fnfErr;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (FoldName(Utf8ToWin1252(n)) == folded) {
      *disk = n;
      err = noErr;
      break;
    }
  }
  closedir(d);
  return err;
}

}  // namespace

// Opens one plain file by name inside a folder held open, so the path is not walked again. *file
// is a host descriptor, not a fork reference number: it is for ReadHostHandle, WriteHostHandle and
// CloseHostHandle, does not appear in gForks and so does not make IsOpen true.
OSErr OpenFileInFolder(int32_t folder, const char* name, FolderFileMode mode, bool mayCreate, int32_t* file,
                       bool* created) {
  if (file == nullptr || name == nullptr || folder < 0) return paramErr;
  *file = -1;
  if (created != nullptr) *created = false;
  const std::string n = name;
  if (!ValidName(n) || n.size() > kMaxNameLen) return bdNamErr;
  std::string disk;
  OSErr err = LookupNameAt(folder, n, &disk);
  if (err != noErr && err != fnfErr) return err;
  const bool exists = err == noErr;
  // Reading does not create a file, even with mayCreate set.
  if (!exists && (mode == FolderFileMode::kRead || !mayCreate)) return fnfErr;
  // Never through a link, and never blocking on a pipe or a device: what opens is checked to be a
  // plain file before anything is read or written.
  int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  flags |= mode == FolderFileMode::kRead ? O_RDONLY : O_WRONLY;
  // If an item of that name has appeared since the lookup, the host refuses and the call fails
  // with dupFNErr.
  if (!exists) flags |= O_CREAT | O_EXCL;
  const int fd = openat(folder, disk.c_str(), flags, 0644);
  if (fd < 0) return errno == ELOOP ? notAFileErr : ErrnoToOSErr(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return notAFileErr;
  }
  // A file whose data or resource fork is open may be read but not written here, since the fork's
  // holder would have its contents changed underneath.
  if (mode != FolderFileMode::kRead && exists) {
    for (const Fork& f : gForks) {
      if (f.used && f.dev == st.st_dev && f.ino == st.st_ino) {
        close(fd);
        return fBsyErr;
      }
    }
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Emptied only now, after the kind of file and the open forks have been checked. Asking for it
  // in the open flags would destroy the contents of a file that is then refused.
  if (mode == FolderFileMode::kWrite && exists && ftruncate(fd, 0) != 0) {
    const int e = errno;
    close(fd);
    return ErrnoToOSErr(e);
  }
  // The position is put at the end once; the writes that follow go on from there.
  if (mode == FolderFileMode::kAppend && lseek(fd, 0, SEEK_END) < 0) {
    const int e = errno;
    close(fd);
    return ErrnoToOSErr(e);
  }
  if (!exists) {
    Touched();
    if (created != nullptr) *created = true;
  }
  *file = fd;
  return noErr;
}

// Reads from the descriptor's own position, unlike FSRead, and repeats until the request is met or
// the file ends. *count returns the bytes read in each case; fewer than asked at the end give
// eofErr.
OSErr ReadHostHandle(int32_t file, void* buffer, int32_t* count) {
  if (count == nullptr || *count < 0 || (buffer == nullptr && *count > 0)) return paramErr;
  int32_t done = 0;
  while (done < *count) {
    const ssize_t n = read(file, static_cast<char*>(buffer) + done, static_cast<size_t>(*count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *count = done;
      return ErrnoToOSErr(errno);
    }
    if (n == 0) break;
    done += static_cast<int32_t>(n);
  }
  const bool short_ = done < *count;
  *count = done;
  return short_ ? eofErr : noErr;
}

OSErr WriteHostHandle(int32_t file, const void* buffer, int32_t count) {
  if (count < 0 || (buffer == nullptr && count > 0)) return paramErr;
  int32_t done = 0;
  while (done < count) {
    const ssize_t n = write(file, static_cast<const char*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing without an error would repeat for ever, so it ends as ioErr. The
    // caller is not told how much was written before a failure.
    if (n <= 0) return n < 0 ? ErrnoToOSErr(errno) : ioErr;
    done += static_cast<int32_t>(n);
  }
  return noErr;
}

OSErr HostHandleSize(int32_t file, int64_t* size) {
  if (size == nullptr) return paramErr;
  struct stat st {};
  if (fstat(file, &st) != 0) return ErrnoToOSErr(errno);
  *size = static_cast<int64_t>(st.st_size);
  return noErr;
}

// Counts the used slots, as closed ones stay in the table. Files opened with OpenFileInFolder are
// not included.
int32_t CountOpenForks() {
  int32_t n = 0;
  for (const Fork& f : gForks) n += f.used ? 1 : 0;
  return n;
}

}  // namespace tb
