/*
 * Finds the add-on files of two folders, checks their records and keeps one entry for each
 * accepted add-on; the menu, the kind lists, file exchange, rendering, script channels and project
 * data work from that table. Entry numbers are positions in it, counted from 1, and hold until
 * DisposeAddOns. Kind codes lead back to an entry through FindAddOnByCode. A run loads the
 * add-on's code with LoadAddOn, hands its two function addresses to a hook and frees the code
 * afterwards. BeginAddOnLog and EndAddOnLog bracket such runs and decide where the add-on's
 * messages go.
 */
#include "addons/addon_manager.h"

#include "addons/conversion_addons.h"

#include "addons/exchange_calls.h"

#include "addons/addon_arrays.h"
#include "addons/addon_env.h"
#include "addons/addon_log_file.h"
#include "addons/addon_startup.h"
#include "addons/channel_addons.h"
#include "addons/exchange_options.h"
#include "M/model_lib_part.h"
#include "M/model_qzl.h"
#include "M/store/model_file.h"
#include "library/window_pictures.h"
#include "primitives/model_part_save.h"
#include "views3d/output/view_plan_file.h"
#include "addons/pq_capture.h"
#include "base/memory_blocks.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/file_layer.h"
#include "base/handle_utils.h"
#include "base/report_lines.h"
#include "base/user_break.h"
#include "base/string_lists.h"
#include "dialogs/alerts.h"
#include "murvidax_addon.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/module_res.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/startup.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/dib_types.h"
#include "platform/win32/modules.h"
#include "render/jpeg_files.h"
#include "shell/addon_part_kinds.h"
#include "shell/menu_bar.h"

namespace {

constexpr int16_t kFolderNameList = 707;
constexpr int16_t kAddOnFolderItem = 4;
// The add-on folder itself is depth 0 and depth 8 is still read, which makes nine levels.
constexpr int kMaxScanDepth = 8;
// The count covers a whole scan, not one folder: InitAddOns sets it to zero once for both its
// folders. Folders and unsuitable files count as well.
constexpr int kMaxScanItems = 1000;

// The record is kept as raw bytes and read by offset: version at 0, type at 12, interface at 16,
// sub-kind at 18, flags at 20. For types 1, 2 and 5 the item count is at 36 and the items follow
// from 40, 16 bytes each. The handles belong to the entry but have no destructor to free them;
// DisposeAddOns does that.
struct AddOnEntry {
  uint8_t info[kAddOnInfoKept];
  int16_t fileRef;
  // Type 1 and type 2 records with sub-kind 1 have the fixed codes 58 and 60, the others of types
  // 1, 2, 4 and 5 a code of their own. Type 6 keeps 0.
  int16_t kind;   // kind code (types 1, 2, 4, 5); users (type 3)
  tb::Handle data;
  int32_t creator;
  tb::Handle bitmap1;
  tb::Handle bitmap2;
  std::string hostPath;
  std::vector<std::string> strings;  // string list 32500, item 1 first
  void* library = nullptr;           // a channel add-on's code while it has users
  int16_t selItem = 0;                // the file item the file dialogs chose
};

// Adding an entry can move the vector's contents, so a pointer or reference to an entry must not
// be kept across CheckAddOnInfo or DisposeAddOns.
std::vector<AddOnEntry> gEntries;
// Index 0 is list 1 for GetAddOnList, and bit 0 of the mask that AddKindToLists takes.
std::vector<int16_t> gLists[kAddOnKindLists];
// A first code of -1 means that no scan has finished and no code was given; 1000 with a last code
// of 999 is the empty range set after a scan without one.
int16_t gCodeFirst = -1;
int16_t gCodeLast = -1;
int16_t gToolCount = 0;
bool gHasService = false;
// The add-on menu's items in order: the entry of each and its command (0 a service add-on's run, 1
// and 2 a conversion add-on's conversion into the plan and into library parts).
struct AddOnMenuItem {
  int16_t entry;
  int16_t command;
};
std::vector<AddOnMenuItem> gMenuItems;
bool gHasRenderOptions = false;
int16_t gCurRenderAddOn = -1;  // the chosen rendering add-on's kind code
void* gRenderLib = nullptr;    // the rendering add-on between OpenRenderAddOn and CloseRenderAddOn
// 0 stands for no run. Modes 1 and 2 write the log file, 3 (a script) and 5 (rendering) send
// messages to the status line or the report lines, and 6 is a service add-on's run.
int16_t gLogMode = 0;
bool gLogError = false;
int gScanItems = 0;

int16_t NoServiceTable(void*, int16_t) { return -1111; }
int16_t NoModelInterface(void*) { return -1111; }
AddOnCallHooks gHooks{NoServiceTable, NoModelInterface};

// Copying the bytes makes an offset without the right alignment harmless. The value is taken in
// the machine's own byte order.
int32_t ReadInt32(const uint8_t* p, int offset) {
  int32_t v = 0;
  std::memcpy(&v, p + offset, 4);
  return v;
}
int16_t ReadInt16(const uint8_t* p, int offset) {
  int16_t v = 0;
  std::memcpy(&v, p + offset, 2);
  return v;
}
void WriteInt32(uint8_t* p, int offset, int32_t v) { std::memcpy(p + offset, &v, 4); }

// The strings of a 'STR#' resource, each bounded by the resource's size.
std::vector<std::string> ReadStringList(tb::Handle h) {
  std::vector<std::string> out;
  if (h == nullptr || *h == nullptr) return out;
  const tb::Size size = tb::GetHandleSize(h);
  const auto* p = reinterpret_cast<const unsigned char*>(*h);
  if (size < 2) return out;
  // The count is stored high byte first, and each string has one length byte before its text. The
  // bytes 0, 2, 3, a, b, c, 0 give two strings, "abc" and an empty one.
  const int count = (p[0] << 8) | p[1];
  tb::Size at = 2;
  for (int i = 0; i < count && at < size; ++i) {
    const tb::Size len = p[at];
    // A string that would run past the resource ends the list; the strings before it are kept.
    if (at + 1 + len > size) break;
    out.emplace_back(reinterpret_cast<const char*>(p + at + 1), static_cast<size_t>(len));
    at += 1 + len;
  }
  return out;
}

// Types APPL and adrp are tried whatever their creator; type EXT needs one of the listed creators
// as well.
bool IsTriedFile(uint32_t type, uint32_t creator) {
  if (type == tb::FourCC("APPL") || type == tb::FourCC("adrp")) return true;
  if (type != tb::FourCC("EXT ")) return false;
  static const uint32_t kCreators[] = {tb::FourCC("CVX3"), tb::FourCC("CVX2"), tb::FourCC("CVGD"),
                                       tb::FourCC("CVRE"), tb::FourCC("CVF2")};
  return std::find(std::begin(kCreators), std::end(kCreators), creator) != std::end(kCreators);
}

// Owned by the user or root and writable by nobody else.
bool IsTrustedItem(const struct stat& st) {
  // A file of mode 0644 passes, while 0664 (group may write) and 0646 (others may write) do not.
  if (st.st_uid != getuid() && st.st_uid != 0) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Each row is one list, in the order the kinds are offered. Add-on kinds are appended behind
// these, so this has to run before a scan. Kind 53 is left out when there is no JPEG library.
void SetListsToBuiltIns() {
  static const std::vector<int16_t> kBuiltIn[kAddOnKindLists] = {
      {50, 54, 52, 53, 55, 63, 20, 32, 22, 24, 23},
      {50, 51, 62, 57, 56, 0, 20, 32},
      {22, 24, 23, 25, 26, 27, 28, 70, 71, 72, 73, 74},
      {20, 50, 54, 52, 53, 55, 63},
      {21, 50, 54, 52, 53, 55, 63},
      {7, 11, 66, 32, 21, 28, 50, 54, 52, 53, 55, 63},
      {},
      {-1},
  };
  const bool jpeg = HasJPEGLib();
  for (int i = 0; i < kAddOnKindLists; ++i) {
    gLists[i].clear();
    for (int16_t k : kBuiltIn[i]) {
      if (k != 53 || jpeg) gLists[i].push_back(k);
    }
  }
}

// Tries one file of a folder: its Finder type tells whether it may be an add-on; its record and
// strings come from its resource fork.
int16_t TryAddOnFile(const std::string& hostPath, int32_t date) {
  // The resource file is open just while the record is checked: CheckAddOnInfo copies the record
  // and the strings into the entry, so the record's handle and the resource file can go right
  // after it.
  const int16_t res = emu::OpenModuleRes(hostPath);
  if (res <= 0) return 0;
  tb::Handle info = emu::GetMacResource(res, tb::FourCC("MXNF"), "#32500");
  int16_t fileRef = 0;
  const std::string win = emu::HostPathToWin(hostPath);
  PathToRef(win.c_str(), false, &fileRef);
  int16_t result = kAddOnNoRecord;
  if (info != nullptr) result = CheckAddOnInfo(fileRef, 0, date, info, res, hostPath);
  KillHandle(&info);
  emu::CloseModuleRes(res);
  if (result != 0) {
    FreeFileRef(&fileRef);
    return 0;
  }
  return 1;
}

// The names are collected and sorted before any file is tried, so that entry numbers, kind codes
// and menu order do not depend on the order in which the file system lists them. The folder is
// closed before the loop, which keeps no folder open while its subfolders are scanned. The answer
// is the number of add-ons accepted in this folder and below.
int16_t ScanFolder(const std::string& folder, int depth) {
  if (depth > kMaxScanDepth) return 0;
  if (depth == 0) {
    // The add-on folder itself passes the checks its items pass: a link or a folder that others may
    // write is not looked into.
    struct stat top {};
    if (lstat(folder.c_str(), &top) != 0 || !S_ISDIR(top.st_mode) || !IsTrustedItem(top)) return 0;
  }
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> names;
  while (dirent* d = readdir(dir)) {
    const std::string n = d->d_name;
    // The files beginning with "._" are passed over as items of their own; each is looked at below
    // together with the file whose name it carries.
    if (n == "." || n == ".." || n.rfind("._", 0) == 0) continue;
    names.push_back(n);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  int16_t accepted = 0;
  for (const std::string& n : names) {
    // The break leaves this folder alone, but the shared count stays above the limit, so the
    // folders still to be scanned stop at their first item too.
    if (++gScanItems > kMaxScanItems) break;
    const std::string path = folder + "/" + n;
    struct stat st {};
    // lstat describes a link itself and not its target, so a link fails both the folder and the
    // plain-file test below.
    if (lstat(path.c_str(), &st) != 0 || !IsTrustedItem(st)) continue;
    if (S_ISDIR(st.st_mode)) {
      accepted = static_cast<int16_t>(accepted + ScanFolder(path, depth + 1));
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;  // links, devices, pipes
    int16_t vRefNum = 0;
    int32_t dirID = 0;
    if (tb::HostPathToDirID(folder, &vRefNum, &dirID) != tb::noErr) continue;
    const std::string leaf = tb::Utf8ToWin1252(n, '?');
    // A Pascal string has one byte for its length, so 255 bytes is the most that the Finder
    // information can be asked for.
    if (leaf.size() > 255) continue;
    tb::Str255 pname;
    tb::CopyCStringToPascal(leaf.c_str(), pname);
    tb::FInfo fi{};
    if (tb::HGetFInfo(vRefNum, dirID, pname, &fi) != tb::noErr || !IsTriedFile(fi.fdType, fi.fdCreator)) continue;
    // The side file holds what will be read: it passes the same checks.
    struct stat side {};
    const std::string sidePath = folder + "/._" + n;
    if (lstat(sidePath.c_str(), &side) != 0 || !S_ISREG(side.st_mode) || !IsTrustedItem(side)) continue;
    accepted = static_cast<int16_t>(accepted + TryAddOnFile(path, static_cast<int32_t>(st.st_mtime)));
  }
  return accepted;
}

// Bitmap "#n" of the add-on's resources ('BMP ' type, a packed bitmap), or nil. The bytes come from
// the add-on's file: a bitmap that is not whole (its header, colours and rows within the resource),
// or larger than a toolbox cell could show, is dropped.
tb::Handle AddOnBitmap(int16_t res, const char* name) {
  tb::Handle h = emu::GetMacResource(res, tb::FourCC("BMP "), name);
  if (h == nullptr) return nullptr;
  constexpr int32_t kMostSide = 256;
  const int32_t size = tb::GetHandleSize(h);
  bool sound = *h != nullptr && size >= emu::kDIBInfoSize && emu::IsPackedDIBSound(*h, size);
  if (sound) {
    w32::BITMAPINFOHEADER head{};
    std::memcpy(&head, *h, sizeof head);
    // A negative height marks a bitmap whose top row comes first; its number of rows is the value
    // without the sign.
    const int32_t height = head.biHeight < 0 ? -head.biHeight : head.biHeight;
    sound = head.biWidth <= kMostSide && height <= kMostSide;
  }
  if (!sound) KillHandle(&h);
  return h;
}

// Entry 0, which the lookups use for "none", gives null like a number past the end, so callers can
// pass a lookup's answer on untested.
const AddOnEntry* EntryAt(int16_t entry) {
  if (entry < 1 || entry > static_cast<int16_t>(gEntries.size())) return nullptr;
  return &gEntries[static_cast<size_t>(entry - 1)];
}

// With the empty range 1000 to 999 no code can satisfy both comparisons, so 60 alone passes. Code
// 61 does not pass here; FindAddOnByCode turns it into 60 first.
bool IsCodeOfAddOn(int16_t kind) {
  return kind == 60 || (gCodeFirst > 0 && kind >= gCodeFirst && kind <= gCodeLast);
}

}  // namespace

// A null hook is replaced by a function that answers -1111, so the places that call a hook need no
// test for null.
void SetAddOnCallHooks(const AddOnCallHooks& hooks) {
  gHooks.callServiceAddOn = hooks.callServiceAddOn != nullptr ? hooks.callServiceAddOn : NoServiceTable;
  gHooks.runFileAddOn = hooks.runFileAddOn != nullptr ? hooks.runFileAddOn : NoModelInterface;
}

// The folder's name comes from the string list and is converted from Windows-1252 to UTF-8 for the
// host path. An empty answer means that there is no such folder to scan.
std::string ProgramAddOnFolder() {
  char name[256];
  if (!GetIndStr(name, kFolderNameList, kAddOnFolderItem) || name[0] == '\0') return {};
  const std::string dir = tb::GetProgramResourcePath();
  if (dir.empty() || dir[0] != '/') return {};
  return dir + "/" + tb::Win1252ToUtf8(name);
}

std::string UserAddOnFolder() {
  char name[256];
  char base[emu::kMaxPathText];
  if (!GetIndStr(name, kFolderNameList, kAddOnFolderItem) || name[0] == '\0') return {};
  if (!emu::GetDirectoryName(emu::kSharedProgramsFolderId, base)) return {};
  std::string host;
  if (!emu::WinPathToHost(base, &host) || host.empty() || host[0] != '/') return {};
  return host + "/murvidax/" + tb::Win1252ToUtf8(name);
}

// The order matters: DisposeAddOns empties the kind lists, built-in kinds included, so they are
// filled again after it.
void ResetAddOnTable() {
  DisposeAddOns();
  SetListsToBuiltIns();
  gCodeFirst = -1;
  gCodeLast = -1;
  gScanItems = 0;
}

// The program's folder is scanned first, so its add-ons come first in the lists and the menu. When
// both paths are the same, the folder is scanned once; otherwise each add-on would be entered
// twice.
int16_t InitAddOns() {
  ResetAddOnTable();
  int16_t accepted = 0;
  const std::string program = ProgramAddOnFolder();
  const std::string user = UserAddOnFolder();
  if (!program.empty()) accepted = static_cast<int16_t>(accepted + ScanFolder(program, 0));
  if (!user.empty() && user != program) accepted = static_cast<int16_t>(accepted + ScanFolder(user, 0));
  // No add-on took a code of its own. The first add-on to get one later still starts the range
  // anew, because CheckAddOnInfo treats a first code above the last as no range.
  if (gCodeFirst < 0) {
    gCodeFirst = 1000;
    gCodeLast = 999;
  }
  // The menu items were appended while scanning; the menu itself is attached once, after both
  // folders.
  if (gHasService) AttachAddOnMenu();
  return accepted;
}

// Adds to the table as it stands: entries, lists and codes from earlier scans stay, and the item
// count starts again. It does not attach the add-on menu.
int16_t ScanAddOnFolder(const std::string& hostFolder) {
  gScanItems = 0;
  const int16_t n = ScanFolder(hostFolder, 0);
  if (gCodeFirst < 0) {
    gCodeFirst = 1000;
    gCodeLast = 999;
  }
  return n;
}

// Checks one record and, when it fits, enters the add-on. The checks work on a local entry, so a
// record refused for its contents leaves the table as it was. After them come the kind code, the
// strings and bitmaps, the new entry, and last the lists, menu items or registrations that belong
// to its type. The answer is 0 or the code of the failure.
int16_t CheckAddOnInfo(int16_t fileRef, int32_t value, int32_t date, tb::Handle info, int16_t resFile,
                       const std::string& hostPath) {
  (void)value;
  if (info == nullptr || *info == nullptr) return kAddOnNoRecord;
  const tb::Size size = tb::GetHandleSize(info);
  if (size < MX_ADDON_INFO_MIN_SIZE) return kAddOnTooShort;
  AddOnEntry e{};
  // A record shorter than the kept size leaves the remaining bytes zero, so later reads by offset
  // find zeros there.
  std::memcpy(e.info, *info, static_cast<size_t>(std::min<tb::Size>(size, kAddOnInfoKept)));
  const int32_t type = ReadInt32(e.info, 12);
  const int32_t version = ReadInt32(e.info, 0);
  if (version != (type == 4 ? 6 : 11)) return kAddOnBadVersion;
  // At least one of bits 3, 4 and 5 of the word at offset 4 must be set.
  if ((ReadInt32(e.info, 4) & 0x38) == 0) return kAddOnNoCapability;
  const int16_t iface = ReadInt16(e.info, 16);
  const int16_t subKind = ReadInt16(e.info, 18);
  int32_t flags = ReadInt32(e.info, 20);
  int16_t fixedKind = 0;
  switch (type) {
    case 1:
      if (iface != 9 || (flags & 0x11) == 0 || (subKind != 0 && subKind != 1)) return kAddOnBadInterface;
      if (subKind == 1) fixedKind = 58;
      break;
    case 2:
      if (!((subKind == 0 && iface == 10) || (subKind == 1 && iface == 14))) return kAddOnBadInterface;
      if (subKind == 1) fixedKind = 60;
      break;
    case 3:
      if (iface != 3) return kAddOnBadInterface;
      break;
    case 4:
      if (iface != 2) return kAddOnBadInterface;
      break;
    case 5:
      if (iface != 11) return kAddOnBadInterface;
      // With bit 0 or bit 9 set, bits 1 to 4 are removed, so flags 0x0F become 0x01. The add-on
      // then goes into list 8 for bit 0, but not into list 7, which asks for one of the removed
      // bits.
      if ((flags & 0x201) != 0) {
        flags &= ~0x1E;
        WriteInt32(e.info, 20, flags);
      }
      break;
    case 6:
      if (iface != 4) return kAddOnBadInterface;
      break;
    default:
      return kAddOnBadInterface;
  }
  if (type == 1 || type == 2 || type == 5) {
    const int32_t count = ReadInt32(e.info, 36);
    if (count <= 0) return kAddOnNoItems;
    const int32_t most = type == 5 ? 2 : 4;
    // Only the items that lie within the bytes kept count.
    const int32_t fit = static_cast<int32_t>((std::min<tb::Size>(size, kAddOnInfoKept) - 40) / 16);
    // With 72 bytes kept, (72 - 40) / 16 = 2 items fit, so a type 1 record that claims 9 items is
    // cut to 4 by its type and then to 2. The count written back is what the later loops and
    // lookups rely on to stay within the record.
    const int32_t kept = std::min(std::min(count, most), std::max<int32_t>(fit, 0));
    if (kept <= 0) return kAddOnNoItems;
    WriteInt32(e.info, 36, kept);
    // An item has its creator at +0, its file type at +4 and its extension in the eight bytes from
    // +8, so +15 is the last byte of the extension.
    for (int32_t i = 0; i < kept; ++i) e.info[40 + 16 * i + 15] = 0;  // each extension ends in a zero
  }
  if (type == 3) e.info[kAddOnInfoKept - 1] = 0;  // the channel name ends within the record
  if (type == 4) {
    // The record is read both by byte offset and by copying it into this struct in
    // GetToolAddOnInfo; the assertion stops the build when the two sizes part.
    static_assert(sizeof(ToolAddOnInfoRes) == kAddOnInfoKept);
    for (size_t at : {offsetof(ToolAddOnInfoRes, toolName), offsetof(ToolAddOnInfoRes, kindName),
                      offsetof(ToolAddOnInfoRes, helpText)}) {
      e.info[at + 31] = 0;
    }
  }
  // The file's modification time becomes part of the kept record, and UnpackAddOnData compares
  // whole records. Stored project data therefore finds its add-on only while the file keeps its
  // date. The next two words are zeroed, so whatever the file holds there has no part in the
  // comparison.
  WriteInt32(e.info, 24, date);
  WriteInt32(e.info, 28, 0);
  WriteInt32(e.info, 32, 0);
  e.fileRef = fileRef;
  e.kind = fixedKind;
  e.hostPath = hostPath;
  if (resFile > 0) {
    tb::Handle strs = emu::GetMacResource(resFile, tb::FourCC("STR#"), "#32500");
    e.strings = ReadStringList(strs);
    KillHandle(&strs);
  }
  const bool newCode = (type == 1 && subKind == 0) || (type == 2 && subKind == 0) || type == 4 || type == 5;
  if (newCode) {
    int16_t code = 0;
    // The code is a folder reference number, got by copying the default folder's reference; a
    // number in the fixed range is refused. The range kept below counts on codes that rise from
    // one add-on to the next.
    if (CopyDirRef(kDefaultDirRef, &code) != 0 || code <= kLastFixedDirRef) return -108;
    e.kind = code;
    const bool none = gCodeFirst < 0 || gCodeFirst > gCodeLast;
    gCodeLast = code;
    if (none) gCodeFirst = code;
  }
  int16_t toolNo = 0;
  if (type == 4) {
    toolNo = ++gToolCount;
    e.creator = ReadInt32(e.info, 136);
    if (resFile > 0) {
      e.bitmap1 = AddOnBitmap(resFile, "#1001");
      e.bitmap2 = AddOnBitmap(resFile, "#1002");
    }
  }
  // Kind and name are taken before the move below, which leaves the local entry without its
  // strings.
  const int16_t kind = e.kind;
  const std::string name = e.strings.empty() ? std::string() : e.strings[0];
  gEntries.push_back(std::move(e));
  int16_t result = 0;
  switch (type) {
    case 1:
      // Flag bit 0 leads to list 1, bit 3 to list 2 and bit 4 to list 3. Flags 0x11 give the mask
      // 1 + 4 = 5, which is lists 1 and 3.
      result = AddKindToLists(kind, static_cast<int16_t>(((flags & 1) ? 1 : 0) | ((flags & 8) ? 2 : 0) |
                                                         ((flags & 0x10) ? 4 : 0)));
      break;
    case 2:
      if (kind == 60) {
        // One exchange add-on can stand in the lists as two kinds, 60 for flag bit 0 and 61 for
        // bit 1; both lead back to the same entry.
        if ((flags & 1) != 0) result = AddKindToLists(60, 4 | 8 | 32);
        if (result == 0 && (flags & 2) != 0) result = AddKindToLists(61, 4 | 8 | 32);
      } else if ((flags & MX_EXCH_CONVERTS) != 0) {
        // A conversion add-on is reached by its two menu commands, not by File > Open; the first is
        // named by its string 4 (its name when there is none).
        const std::vector<std::string>& strings = gEntries.back().strings;
        const std::string item = strings.size() >= 4 && !strings[3].empty() ? strings[3] : name;
        AppendAddOnMenuItem(item.empty() ? "?" : item.c_str());
        // The entry was just added, so the table's size is its number. DoServiceAddOnCmd finds a
        // command by its position here, so each appended menu item needs its own element, pushed
        // in the same order.
        gMenuItems.push_back({static_cast<int16_t>(gEntries.size()), 1});
        // The second command (library parts of the drawing's blocks), named by its string 5.
        const std::string parts = strings.size() >= 5 && !strings[4].empty() ? strings[4] : item + " (parts)";
        AppendAddOnMenuItem(parts.empty() ? "?" : parts.c_str());
        gMenuItems.push_back({static_cast<int16_t>(gEntries.size()), 2});
        gHasService = true;
      } else {
        result = AddKindToLists(kind, 8);
      }
      break;
    case 4: {
      // Its tool: a library default of its own and the next object type; an unknown part file type
      // adds no tool.
      const AddOnEntry& tool = gEntries.back();
      RegisterAddOnPartKind(toolNo, static_cast<uint32_t>(tool.creator), static_cast<uint32_t>(ReadInt32(tool.info, 36)),
                            kind, reinterpret_cast<const char*>(tool.info + 72));
      result = AddKindToLists(kind, 4);
      break;
    }
    case 5:
      // Mask 128 is list 8 and mask 64 is list 7. An option bit that is left here is also what
      // lets OpenRenderAddOn work at all.
      if ((flags & 1) != 0) result = AddKindToLists(kind, 128);
      if (result == 0 && (flags & 0x1E) != 0) {
        result = AddKindToLists(kind, 64);
        gHasRenderOptions = true;
      }
      break;
    case 3:
      // Scripts reach it through its channel name; its code is loaded with the first channel.
      RegisterChannelAddOn(reinterpret_cast<const char*>(gEntries.back().info + 40));
      break;
    case 6:
      AppendAddOnMenuItem(name.empty() ? "?" : name.c_str());
      gMenuItems.push_back({static_cast<int16_t>(gEntries.size()), 0});
      gHasService = true;
      break;
    default:
      break;
  }
  return result;
}

// The loaded libraries go first, because the entries hold the channel add-ons' library pointers
// and clearing the table would lose them. File references in the fixed range are not freed.
// Afterwards the built-in kinds are gone from the lists as well, and entry numbers held elsewhere
// are no longer good.
void DisposeAddOns() {
  ReleaseChannelAddOn(0);
  FreeAddOnLib(&gRenderLib);
  for (AddOnEntry& e : gEntries) {
    KillHandle(&e.data);
    KillHandle(&e.bitmap1);
    KillHandle(&e.bitmap2);
    if (e.fileRef > kLastFixedFileRef) FreeFileRef(&e.fileRef);
  }
  gEntries.clear();
  gMenuItems.clear();
  for (auto& l : gLists) l.clear();
  gToolCount = 0;
  ResetAddOnPartKinds();
  gHasService = false;
  gHasRenderOptions = false;
  gCurRenderAddOn = -1;
  gLogMode = 0;
}

int16_t CountAddOns() { return static_cast<int16_t>(gEntries.size()); }

bool GetAddOnInfoBytes(int16_t entry, uint8_t out[kAddOnInfoKept]) {
  const AddOnEntry* e = EntryAt(entry);
  if (e == nullptr || out == nullptr) return false;
  std::memcpy(out, e->info, kAddOnInfoKept);
  return true;
}

int32_t GetAddOnType(int16_t entry) {
  const AddOnEntry* e = EntryAt(entry);
  return e == nullptr ? 0 : ReadInt32(e->info, 12);
}

int16_t GetAddOnKindCode(int16_t entry) {
  const AddOnEntry* e = EntryAt(entry);
  return e == nullptr ? 0 : e->kind;
}

int16_t AddOnCodeFirst() { return gCodeFirst; }
int16_t AddOnCodeLast() { return gCodeLast; }

// Answers the entry number, or 0 when there is none. Type 3 is left out because its kind field
// counts users and could by chance equal a code.
int16_t FindAddOnByCode(int16_t kind) {
  if (kind == 61) kind = 60;
  if (!IsCodeOfAddOn(kind)) return 0;
  for (size_t i = 0; i < gEntries.size(); ++i) {
    const int32_t type = ReadInt32(gEntries[i].info, 12);
    if ((type == 1 || type == 2 || type == 4 || type == 5) && gEntries[i].kind == kind) {
      return static_cast<int16_t>(i + 1);
    }
  }
  return 0;
}

// Lists are numbered from 1. The pointer leads into the list itself, so it holds until a kind is
// added or the table is reset; take the count from the same call.
const int16_t* GetAddOnList(int16_t list, int16_t* count) {
  if (list < 1 || list > kAddOnKindLists) {
    if (count != nullptr) *count = 0;
    return nullptr;
  }
  const std::vector<int16_t>& l = gLists[list - 1];
  if (count != nullptr) *count = static_cast<int16_t>(l.size());
  return l.data();
}

// Bit n of the mask stands for list n + 1: 44 is 4 + 8 + 32, so the kind goes into lists 3, 4 and
// 6. The bound of 32000 keeps the length within the 16-bit count of GetAddOnList. Lists filled
// before a full one is met keep the kind.
int16_t AddKindToLists(int16_t kind, int16_t listMask) {
  for (int n = 0; n < kAddOnKindLists; ++n) {
    if ((listMask & (1 << n)) == 0) continue;
    if (gLists[n].size() >= 32000) return -108;
    gLists[n].push_back(kind);
  }
  return 0;
}

// The buffer needs 256 bytes: the strings come with a one-byte length, so up to 255 characters and
// the zero are written. An empty string is answered as missing, which lets callers fall back to
// another item.
int16_t GetAddOnString(int16_t entry, int16_t item, char* buffer) {
  if (buffer != nullptr) buffer[0] = '\0';
  const AddOnEntry* e = EntryAt(entry);
  if (e == nullptr || buffer == nullptr || item < 1 || item > static_cast<int16_t>(e->strings.size())) {
    return kAddOnStringMissing;
  }
  const std::string& s = e->strings[static_cast<size_t>(item - 1)];
  std::memcpy(buffer, s.data(), s.size());
  buffer[s.size()] = '\0';
  return s.empty() ? kAddOnStringMissing : 0;
}

bool HasServiceAddOns() { return gHasService; }

namespace {

void EnvLogLine(const char* text, int32_t alert, int32_t error) { AddOnLogLine(text, alert, error); }
// The blocks an add-on is handed and hands back (a size below 0 gets none).
void* EnvNewBlock(int32_t size) { return size >= 0 ? NewBlock(size) : nullptr; }
void EnvDisposeBlock(void* block) { DisposeBlock(static_cast<tb::Ptr>(block)); }

}  // namespace

// Loads the add-on's code, finds its three entry functions and hands it the host's record. The
// library pointer is set as soon as the code is loaded, so a caller has to call FreeAddOnLib after
// a failure too; for a library that did not load, that call does nothing.
int16_t LoadAddOn(int16_t entry, int16_t kind, int16_t document, void** library, void** getExported,
                  void** setImported) {
  if (library != nullptr) *library = nullptr;
  const AddOnEntry* e = EntryAt(entry);
  if (e == nullptr || library == nullptr) return kAddOnLoadFailed;
  w32::HMODULE lib = w32::LoadLibraryA(e->hostPath.c_str());
  if (lib == nullptr) return kAddOnLoadFailed;
  *library = lib;
  auto setEnv = reinterpret_cast<SetMXEnvAddrsProc>(w32::GetProcAddress(lib, "SetMXEnvAddrs"));
  w32::FARPROC getExp = w32::GetProcAddress(lib, "GetExportedFuncAddrs");
  w32::FARPROC setImp = w32::GetProcAddress(lib, "SetImportedFuncAddrs");
  if (setEnv == nullptr || getExp == nullptr || setImp == nullptr) return kAddOnLoadFailed;
  if (getExported != nullptr) *getExported = reinterpret_cast<void*>(getExp);
  if (setImported != nullptr) *setImported = reinterpret_cast<void*>(setImp);
  AddOnEnvRec env;
  // Slots that nobody fills must read as null, since that is how an add-on can tell that a
  // function is not served.
  std::memset(&env, 0, sizeof env);
  env.addOnFile = e->fileRef;
  env.document = document;
  env.kind = kind;
  // The host functions of every job first; the manager's own slots below.
  FillAddOnEnvSlots(&env);
  const int16_t exch = FindAddOnByCode(60);
  env.exchangeKind = exch != 0 ? 60 : 0;
  env.AddOnLogLine = EnvLogLine;
  // The static_cast to the published type makes the compiler check the function's signature; a
  // reinterpret_cast alone would accept any function.
  env.NewBlock = reinterpret_cast<MXHostProc>(static_cast<MXNewBlockProc>(&EnvNewBlock));
  env.DisposeBlock = reinterpret_cast<MXHostProc>(static_cast<MXDisposeBlockProc>(&EnvDisposeBlock));
  // The file slots through which an exchange add-on reads and writes the call's document.
  env.ReadFileRef = reinterpret_cast<MXHostProc>(static_cast<MXReadFileRefProc>(&ReadFileRef));
  env.WriteFileRef = reinterpret_cast<MXHostProc>(static_cast<MXWriteFileRefProc>(&WriteFileRef));
  env.GetFileRefEOF = reinterpret_cast<MXHostProc>(static_cast<MXGetFileRefEOFProc>(&GetFileRefEOF));
  env.SetFileRefPos = reinterpret_cast<MXHostProc>(static_cast<MXSetFileRefPosProc>(&SetFileRefPos));
  // The paged work arrays: the slots hold the functions, each called through its own type.
  env.OpenAddOnArrays = reinterpret_cast<MXHostProc>(&OpenAddOnArrays);
  env.CloseAddOnArrays = reinterpret_cast<MXHostProc>(&CloseAddOnArrays);
  env.ReopenAddOnArray = reinterpret_cast<MXHostProc>(&ReopenAddOnArray);
  env.SetAddOnArrayRange = reinterpret_cast<MXHostProc>(&SetAddOnArrayRange);
  env.AddAddOnArrayItem = reinterpret_cast<MXHostProc>(&AddAddOnArrayItem);
  env.GetAddOnArrayItem = reinterpret_cast<MXHostProc>(&GetAddOnArrayItem);
  env.GetAddOnArrayCount = reinterpret_cast<MXHostProc>(&GetAddOnArrayCount);
  env.SetAddOnArrayCount = reinterpret_cast<MXHostProc>(&SetAddOnArrayCount);
  env.NewAddOnArrayItem = reinterpret_cast<MXHostProc>(&NewAddOnArrayItem);
  env.AddAddOnArrayItems = reinterpret_cast<MXHostProc>(&AddAddOnArrayItems);
  env.CopyAddOnArray = reinterpret_cast<MXHostProc>(&CopyAddOnArray);
  env.SortAddOnArray = reinterpret_cast<MXHostProc>(&SortAddOnArray);
  // The record lives in this call's frame, so the add-on must copy what it wants to use later
  // before its function returns. Its answer is the result of the load, 0 for success.
  return setEnv(&env);
}

// The pointer is cleared after the library is freed, so a second call with the same variable does
// nothing.
void FreeAddOnLib(void** library) {
  if (library == nullptr || *library == nullptr) return;
  w32::FreeLibrary(static_cast<w32::HMODULE>(*library));
  *library = nullptr;
}

// Runs a file add-on once: load, fill the call record, run it through the hook inside the
// interrupt and progress brackets, take its data handle back, free the code. The brackets are
// opened only after a successful load and closed in reverse order.
int16_t CallFileAddOn(int16_t entry, int16_t document, int16_t operation, int8_t flag) {
  const AddOnEntry* e = EntryAt(entry);
  if (e == nullptr) return -1111;
  void* lib = nullptr;
  void* getExp = nullptr;
  void* setImp = nullptr;
  int16_t err = LoadAddOn(entry, e->kind, document, &lib, &getExp, &setImp);
  if (err == 0) {
    FileAddOnCall call;
    std::memset(&call, 0, sizeof call);
    call.getExported = reinterpret_cast<GetExportedFuncAddrsProc>(getExp);
    call.setImported = reinterpret_cast<SetImportedFuncAddrsProc>(setImp);
    call.addOnFile = e->fileRef;
    call.document = document;
    call.operation = operation;
    call.flag = flag;
    call.data = e->data;
    // The title: the add-on's own for the operation, else its name.
    char title[256] = "";
    // Operation 3 takes string 3 and the others string 2; when that is missing or empty, string 1
    // is used. The lookup empties the buffer first, so an add-on without strings gets an empty
    // title.
    if (GetAddOnString(entry, operation == 3 ? 3 : 2, title) != 0) GetAddOnString(entry, 1, title);
    std::snprintf(call.title, sizeof call.title, "%s", title);
    BeginInterruptible(true);
    BeginAddOnProgress(call.title);
    err = gHooks.runFileAddOn(&call);
    EndAddOnProgress();
    EndInterruptible(false);
    // The add-on may have replaced or removed its data through the host's table.
    gEntries[static_cast<size_t>(entry - 1)].data = static_cast<tb::Handle>(call.data);
  }
  FreeAddOnLib(&lib);
  return err;
}

// Kinds the program writes itself are handled first, then reading by the exchange add-on, and what
// is left goes to a file add-on. Operation 3 is reading, which is why the writers ask for another
// operation. A cancelled options dialog gives -2222.
int16_t DoAddOnMenuCmd(int16_t kind, int16_t document, int16_t operation, int8_t flag) {
  // The Pagemonde drawing is the program's own writer: document is the file made by the safe save.
  // Both vector kinds confirm the display options of their save group first (-2222 when cancelled).
  constexpr int16_t kDrawingKind = 32, kPlanLinesKind = 20;
  if (operation != 3 && kind == kDrawingKind) return AskDisplayOptions(2) ? WritePQDrawing(document) : -2222;
  if (operation != 3 && kind == kPlanLinesKind) return AskDisplayOptions(1) ? Save3DViewAsPlanFile(document) : -2222;
  // The library part kinds (object, door, window): the plan-selection options first, then the 3D
  // window's model as a part of the kind; a cancel writes nothing.
  if (operation != 3 && kind >= 22 && kind <= 24) {
    ExchPlanSelOptions().kind = kind;
    if (!AskPlanSelOptions()) return -2222;
    return SaveWinModelAsLibPart(document, kind);
  }
  // The model formats the program writes itself: the model file, the model's QZL script text and
  // the part made of the 3D window (an object).
  constexpr int16_t kModelFileKind = 58, kQZLTextKind = 28, kPartFromWindowKind = 41;
  if (operation != 3 && kind == kModelFileKind) return WriteModelFileChecked(document, false);
  if (operation != 3 && kind == kQZLTextKind) return SaveModelQZL(document, 0);
  if (operation != 3 && kind == kPartFromWindowKind) return SaveWinModelAsLibPart(document);
  // A drawing read into the part editor goes to the exchange add-on's reading as a model, which
  // keeps its own log; the add-on reads the file open for reading, as the plan's Open hands it.
  if (operation == 3 && (kind == 60 || kind == 61)) {
    constexpr int16_t kReadPermission = 1;
    // The document is opened here and closed here, whatever the reading gives, so the caller gets
    // it back closed.
    const int16_t opened = OpenFileRef(document, kReadPermission);
    if (opened != 0) return opened;
    const int16_t read = CallAddOnByType(kind, document, kExchReadModel);
    CloseFileRef(document);
    return read;
  }
  // Kinds 60 and 61 reach this point when they are not being read, and end in -1111 like an
  // unknown kind. Type 4 is turned away as well.
  const int16_t entry = IsCodeOfAddOn(kind) && kind != 60 && kind != 61 ? FindAddOnByCode(kind) : 0;
  if (entry == 0 || GetAddOnType(entry) == 4) return -1111;
  BeginAddOnLog(document, 1);
  const int16_t err = CallFileAddOn(entry, document, operation, flag);
  return EndAddOnLog(err, kind, operation == 3);
}

// The caller's buffers need 32 bytes for the name and 16 for the extension; a longer name is cut
// to 31 characters. The lookup underneath also uses up the item chosen with SelectAddOnFileItem.
bool AddOnFileKindInfo(int16_t kind, char* name, int32_t* creator, int32_t* type, char* extension) {
  if (!IsCodeOfAddOn(kind)) return false;
  char full[64] = "", ext[8] = "";
  if (!GetAddOnKindInfo(kind, full, ext, creator, type, nullptr)) return false;
  if (name != nullptr) std::snprintf(name, 32, "%s", full);
  if (extension != nullptr) std::snprintf(extension, 16, "%s", ext);
  return true;
}

// The number is the position in the add-on menu, counted from 1. For an item that exists the
// answer is 0, whatever the run itself gave. Mode 6 writes no log file, so the log calls here set
// and clear the mode.
int16_t DoServiceAddOnCmd(int16_t n) {
  if (n < 1 || static_cast<size_t>(n) > gMenuItems.size()) return -1111;
  const AddOnMenuItem item = gMenuItems[static_cast<size_t>(n - 1)];
  if (item.command != 0) {
    RunConversionCommand(item.entry, item.command);
    return 0;
  }
  const int16_t found = item.entry;
  BeginAddOnLog(0, 6);
  void* lib = nullptr;
  void* getExp = nullptr;
  void* setImp = nullptr;
  if (LoadAddOn(found, 0, 0, &lib, &getExp, &setImp) == 0) {
    ServiceAddOnCall call{};
    call.getExported = reinterpret_cast<GetExportedFuncAddrsProc>(getExp);
    call.setImported = reinterpret_cast<SetImportedFuncAddrsProc>(setImp);
    AddOnEntry& e = gEntries[static_cast<size_t>(found - 1)];
    call.addOnFile = e.fileRef;
    call.data = e.data;
    gHooks.callServiceAddOn(&call, found);
    // The add-on may have exchanged its data handle during the call, so the entry takes over the
    // one in the call record.
    e.data = static_cast<tb::Handle>(call.data);
  }
  FreeAddOnLib(&lib);
  EndAddOnLog(0, 0, false);
  return 0;
}

namespace {

constexpr int16_t kLogTextList = 2600;
constexpr size_t kLogLineMax = 255;

int64_t gLogStart = 0;        // where the open operation's report begins in the log file
int32_t gLogStartTime = 0;
bool gLogWriteFailed = false;
bool gLogAlerted = false;     // an alert of the add-on told the user during the operation
bool gLogToldFailure = false; // the last operation's failure was told in a stop alert

bool WritesLogFile(int16_t mode) { return mode == 1 || mode == 2; }

std::string LogItem(int16_t item) {
  char text[256] = "";
  GetIndStr(text, kLogTextList, item);
  return text;
}

// Appends lines to the log; the start of the operation's report follows a trimmed file.
bool AppendLog(const std::string& lines) {
  int64_t dropped = 0;
  if (!AppendLogText(AddOnLogPath(), lines, kAddOnLogLimit, &dropped)) {
    gLogWriteFailed = true;
    return false;
  }
  // A report that began at 200000 begins at 150000 once 50000 bytes have gone from the front. When
  // the trim reaches into the report itself, the start is held at 0.
  gLogStart = std::max<int64_t>(0, gLogStart - dropped);
  return true;
}

// The document's name (the wanted name of a safe save), "" without one.
std::string DocumentName(int16_t document) {
  char name[256] = "";
  if (document <= 0 || GetFileRefName(document, name) <= 1) return std::string();
  return CleanLogLine(name, kLogLineMax);
}

AddOnLogShowProc gShowLog = nullptr;

// The operation's report in a window titled with the log's name.
void ShowLogText(const std::string& text) {
  // The handle is not freed here: the procedure that shows the text takes it over. Without a
  // procedure or without text no handle is made.
  if (text.empty() || gShowLog == nullptr) return;
  tb::Handle h = tb::NewHandle(static_cast<int32_t>(text.size()));
  if (h == nullptr) return;
  std::memcpy(*h, text.data(), text.size());
  gShowLog(h, kAddOnLogName);
}

}  // namespace

// The mode is set even when no file is written, because AddOnLogLine chooses its target by it. It
// stays set until EndAddOnLog, also after a failed first append, so each call needs its
// counterpart.
int16_t BeginAddOnLog(int16_t document, int16_t mode) {
  gLogMode = mode;
  gLogToldFailure = false;
  if (!WritesLogFile(mode)) return 0;
  gLogError = false;
  gLogAlerted = false;
  gLogWriteFailed = false;
  const int64_t size = LogFileSize(AddOnLogPath());
  // The size before the first append is where this report starts; a missing file is answered with
  // -1 and gives 0.
  gLogStart = size > 0 ? size : 0;
  char started[256] = "";
  StartTimeText(1, &gLogStartTime, started);
  if (!AppendLog(LogItem(2) + DocumentName(document) + "\r\n" + started + "\r\n")) {
    StopAlertIndPlain(kLogTextList, 1, nullptr);
    return -36;
  }
  return 0;
}

// Finishes the report and turns the run's result into what the caller passes on: 0, -2222 for a
// cancel, or -1111 for another failure. In modes that write no file the answer is 0, which is why
// the rendering calls return their own result instead of this one.
int16_t EndAddOnLog(int16_t result, int16_t kind, bool read) {
  const int16_t mode = gLogMode;
  gLogMode = 0;
  if (!WritesLogFile(mode)) return 0;
  char finished[256] = "", elapsed[256] = "";
  int32_t now = 0;
  StartTimeText(2, &now, finished);
  FormatElapsed(gLogStartTime, now, 3, elapsed);
  std::string outcome;
  if (result == -2222) {
    outcome = LogItem(9);
  } else if (result != 0) {
    char kindName[64] = "", errText[256] = "";
    AddOnFileKindInfo(kind, kindName, nullptr, nullptr, nullptr);
    const bool hasText = GetOSErrText(result, errText);
    // Reading uses item 4 and writing item 6 when the system has a text for the error; without one
    // the next item, 5 or 7, is used and the number stands in brackets.
    outcome = LogItem(static_cast<int16_t>((read ? 4 : 6) + (hasText ? 0 : 1))) + kindName + " (" +
              (hasText ? std::string(errText) : std::to_string(result)) + ")";
    // The failure is told at once as well as in the log (unless the add-on's own alert told it
    // already); the callers see one code for it.
    if (!gLogAlerted) StopAlertIndPlain(0, 0, outcome.c_str());
    gLogToldFailure = true;
    gLogError = true;
    result = -1111;
  } else {
    outcome = LogItem(3);
  }
  if (AppendLog("\r\n" + std::string(finished) + "\r\n" + elapsed + "\r\n" + outcome + "\r\n" + LogItem(8) +
                "\r\n")) {
    ShowLogText(ReadLogFrom(AddOnLogPath(), gLogStart, kAddOnLogLimit));
  }
  return result;
}

// Sends one message of an add-on where the current mode wants it. In modes 3 and 5 an alert
// becomes a status message, so that a script or rendering run does not stop for a dialog. In the
// other modes an alert is shown, and the line also goes to the file in modes 1 and 2; in mode 6 a
// line without an alert leaves no trace.
void AddOnLogLine(const char* text, int32_t alert, int32_t error) {
  if (text == nullptr) return;
  if (gLogMode == 3 || gLogMode == 5) {
    // A script or a rendering run: the status line or the report lines, no alert in the run.
    if (alert != 0) PutStatusMsg(text);
    else PutReportLine(text);
  } else {
    if (alert != 0) StopAlertIndPlain(0, 0, text);
    // EndAddOnLog reads this to avoid a second alert for a failure the user has already seen.
    if (alert != 0) gLogAlerted = true;
    if (error != 0) gLogError = true;
    if (WritesLogFile(gLogMode)) AppendLog(CleanLogLine(text, kLogLineMax) + "\r\n");
  }
  ClearInterrupted();
}

void ClearAddOnLog() {
  ClearLogFile(AddOnLogPath());
  gLogMode = 0;
  gLogStart = 0;
  gLogStartTime = 0;
  gLogError = false;
  gLogWriteFailed = false;
  gLogAlerted = false;
}

int16_t CurAddOnLogMode() { return gLogMode; }

bool AddOnLogToldFailure() { return gLogToldFailure; }

void SetAddOnLogShowProc(AddOnLogShowProc proc) { gShowLog = proc; }

// ---- The add-ons' project data ----

namespace {

constexpr int32_t kProjectDataVersion = 11;
// A stored record begins with the add-on's kept bytes, followed by four bytes for the length of
// its data.
constexpr int32_t kRecordHead = kAddOnInfoKept + 4;

bool KeepsData(int32_t type) { return type == 1 || type == 2 || type == 6; }

}  // namespace

// Builds the block the project stores: version and count in the first 8 bytes, then one record for
// each add-on that holds data. The chosen rendering add-on is stored as a record with four zero
// bytes; its presence is the information. With nothing to store the answer is nil. The handle
// passes to the caller.
tb::Handle PackAddOnData() {
  std::vector<uint8_t> out(8, 0);
  int32_t count = 0;
  for (const AddOnEntry& e : gEntries) {
    const int32_t type = ReadInt32(e.info, 12);
    // -1 means that this add-on stores nothing. A data handle of size 0 still gets its record.
    int32_t n = -1;
    const uint8_t* bytes = nullptr;
    if (KeepsData(type) && e.data != nullptr && *e.data != nullptr) {
      n = tb::GetHandleSize(e.data);
      bytes = reinterpret_cast<const uint8_t*>(*e.data);
    } else if (type == 5 && gCurRenderAddOn > 0 && gCurRenderAddOn == e.kind) {
      n = 4;
    }
    if (n < 0) continue;
    const size_t at = out.size();
    out.resize(at + kRecordHead + static_cast<size_t>(n), 0);
    std::memcpy(&out[at], e.info, kAddOnInfoKept);
    std::memcpy(&out[at + kAddOnInfoKept], &n, 4);
    if (bytes != nullptr && n > 0) std::memcpy(&out[at + kRecordHead], bytes, static_cast<size_t>(n));
    ++count;
  }
  if (count == 0) return nullptr;
  std::memcpy(&out[0], &kProjectDataVersion, 4);
  std::memcpy(&out[4], &count, 4);
  if (out.size() > 0x7FFFFFFF) return nullptr;
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(out.size()));
  if (h == nullptr) return nullptr;
  std::memcpy(*h, out.data(), out.size());
  return h;
}

// Gives stored data back to the add-ons. Data held from before is dropped first, so a nil or
// unreadable block leaves the data-keeping add-ons without any rather than with those of another
// project. The block itself stays with the caller.
void UnpackAddOnData(tb::Handle data) {
  for (AddOnEntry& e : gEntries) {
    if (KeepsData(ReadInt32(e.info, 12))) KillHandle(&e.data);
  }
  if (data == nullptr || *data == nullptr) return;
  const tb::Size size = tb::GetHandleSize(data);
  if (size < 8) return;
  const auto* p = reinterpret_cast<const uint8_t*>(*data);
  int32_t version = 0, count = 0;
  std::memcpy(&version, p, 4);
  std::memcpy(&count, p + 4, 4);
  if (version != kProjectDataVersion) return;
  // Dividing the size avoids multiplying a count from the file, which could overflow: 1000 data
  // bytes with a head of 200 would allow at most 5 records.
  if (count < 0 || count > (size - 8) / kRecordHead) return;
  // Every record is checked before any is handed back.
  struct Stored {
    tb::Size at;
    int32_t length;
  };
  std::vector<Stored> records;
  tb::Size at = 8;
  for (int32_t i = 0; i < count; ++i) {
    if (size - at < kRecordHead) return;
    int32_t n = 0;
    std::memcpy(&n, p + at + kAddOnInfoKept, 4);
    // The length is compared with what is left after the head, so no sum with an unchecked length
    // is formed and the next offset stays within the block.
    if (n < 0 || n > size - at - kRecordHead) return;
    records.push_back(Stored{at, n});
    at += kRecordHead + n;
  }
  for (AddOnEntry& e : gEntries) {
    const int32_t type = ReadInt32(e.info, 12);
    if (!KeepsData(type) && type != 5) continue;
    for (const Stored& r : records) {
      // The first record equal in all kept bytes wins. Records of add-ons that are not installed,
      // or whose file has another date, match nothing and are passed over.
      if (std::memcmp(p + r.at, e.info, kAddOnInfoKept) != 0) continue;
      if (type == 5) {
        gCurRenderAddOn = e.kind;
      } else {
        tb::Handle h = tb::NewHandle(r.length);
        if (h != nullptr) {
          std::memcpy(*h, *data + r.at + kRecordHead, static_cast<size_t>(r.length));
          e.data = h;
        }
      }
      break;
    }
  }
}

int16_t CurRenderAddOn() { return gCurRenderAddOn; }

tb::Handle GetAddOnData(int16_t entry) {
  const AddOnEntry* e = EntryAt(entry);
  return e == nullptr ? nullptr : e->data;
}

// The entry's former handle is not freed here, so a caller that replaces data must deal with the
// old handle itself.
bool SetAddOnData(int16_t entry, tb::Handle data) {
  if (entry < 1 || entry > CountAddOns()) return false;
  gEntries[static_cast<size_t>(entry - 1)].data = data;
  return true;
}

// ---- Lookups of add-on kinds ----

namespace {

AddOnEntry* KindEntry(int16_t kind) {
  const int16_t n = FindAddOnByCode(kind);
  return n == 0 ? nullptr : &gEntries[static_cast<size_t>(n - 1)];
}

// The loop ends at the end of the shorter text, and the last comparison is true just when both
// have ended: ".DXF" equals ".dxf", but ".dx" does not.
bool EqualNoCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (tb::Win1252Lower(static_cast<unsigned char>(*a)) != tb::Win1252Lower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

}  // namespace

// The choice holds for one lookup: the next GetAddOnKindInfo of this kind uses it and sets it back
// to 0.
void SelectAddOnFileItem(int16_t kind, int16_t item) {
  if (AddOnEntry* e = KindEntry(kind)) e->selItem = item;
}

// Describes a kind by its entry and the chosen file item. The name buffer needs 64 bytes and the
// extension buffer 8; each output may be null when it is not wanted. Because the call resets the
// chosen item, a second call describes item 0.
bool GetAddOnKindInfo(int16_t kind, char* name, char* extension, int32_t* creator, int32_t* fileType,
                      int16_t* fileRef) {
  AddOnEntry* e = KindEntry(kind);
  if (e == nullptr) return false;
  const int32_t type = ReadInt32(e->info, 12);
  int16_t sel = e->selItem;
  e->selItem = 0;
  if (name != nullptr) {
    const std::string s = e->strings.empty() ? std::string() : e->strings[0];
    const size_t n = std::min<size_t>(s.size(), 63);
    std::memcpy(name, s.data(), n);
    name[n] = '\0';
  }
  if (type == 1 || type == 2 || type == 5) {
    if (type == 1 && (sel < 0 || sel > 2)) sel = 0;
    if (type == 5 && (sel < 0 || sel > 1)) sel = 0;
    // An item outside the kept ones (type 2 takes it unchecked by the callers) reads as item 0.
    if (sel < 0 || sel >= ReadInt32(e->info, 36)) sel = 0;
    // Item 2 lies at 40 + 32 = 72, so its creator is at 72, its file type at 76 and its extension
    // at 80.
    const int at = 40 + 16 * sel;
    if (extension != nullptr) {
      std::memcpy(extension, e->info + at + 8, 8);
      extension[7] = '\0';
    }
    if (creator != nullptr) *creator = type == 2 ? 0 : ReadInt32(e->info, at);
    if (fileType != nullptr) *fileType = ReadInt32(e->info, at + 4);
  } else if (type == 4) {
    // A tool is named by the text in its record, which replaces the string list's name written
    // above.
    if (name != nullptr) {
      std::memcpy(name, e->info + 72, 32);
      name[31] = '\0';
    }
    if (extension != nullptr) std::strcpy(extension, ".esm");
    if (creator != nullptr) *creator = e->creator;
    if (fileType != nullptr) *fileType = ReadInt32(e->info, 36);
  }
  if (fileRef != nullptr) *fileRef = e->fileRef;
  return true;
}

// A tool takes one file type. Type 1 compares the file type with those of its items; type 2 also
// accepts a matching extension, compared with its dot and without regard to case.
bool AddOnTakesFile(int16_t kind, const char* fileName, int32_t fileType) {
  const AddOnEntry* e = KindEntry(kind);
  if (e == nullptr) return false;
  const int32_t type = ReadInt32(e->info, 12);
  if (type == 4) return ReadInt32(e->info, 36) == fileType;
  if (type != 1 && type != 2) return false;
  const char* dot = fileName == nullptr ? nullptr : std::strrchr(fileName, '.');
  for (int32_t i = 0; i < ReadInt32(e->info, 36); ++i) {
    const int at = 40 + 16 * i;
    if (ReadInt32(e->info, at + 4) == fileType) return true;
    if (type == 2 && dot != nullptr && EqualNoCase(dot, reinterpret_cast<const char*>(e->info + at + 8))) return true;
  }
  return false;
}

// One bit of the mask is enough for a yes. An add-on answers from its own flags, and a type 4
// add-on answers no; for the built-in kinds the tables below stand in for flags and know bits 0 to
// 2.
bool KindHasFlags(int16_t kind, int32_t mask) {
  if (const AddOnEntry* e = KindEntry(kind)) {
    return ReadInt32(e->info, 12) != 4 && (ReadInt32(e->info, 20) & mask) != 0;
  }
  auto in = [kind](std::initializer_list<int16_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
  };
  if ((mask & 1) != 0 && (in({22, 23, 24, 58}))) return true;
  if ((mask & 2) != 0 && (in({20, 32, 33, 47, 48, 49, 55, 63}))) return true;
  if ((mask & 4) != 0 && ((kind >= 47 && kind <= 57) || kind == 62 || kind == 63)) return true;
  return false;
}

// Here the whole mask must be set: flags 1 with mask 3 give false, where KindHasFlags gives true
// for a type 1 add-on.
bool AddOnHasFlag(int16_t kind, int32_t mask) {
  const AddOnEntry* e = KindEntry(kind);
  return e != nullptr && (ReadInt32(e->info, 20) & mask) == mask;
}

int32_t GetAddOnFlags(int16_t kind) {
  const AddOnEntry* e = KindEntry(kind);
  return e == nullptr ? 0 : ReadInt32(e->info, 20);
}

bool HasRenderOptions() { return gHasRenderOptions; }

namespace {

int16_t NoEngineOpen(void*, void*, int32_t) { return -1111; }
void NoEngineClose(int16_t) {}
int16_t NoEngineRun(void*, void*, bool, int32_t, int16_t) { return -1111; }
int16_t NoEnginePass(void*, void*, int32_t, int32_t, int32_t, int32_t, int32_t) { return -1111; }
// The panorama call uses 1 for "not rendered", the same value with which RenderPanoByAddOn
// refuses.
int16_t NoEnginePano(void*, void*, int32_t, int16_t*, int16_t*, int16_t, int16_t) { return 1; }
constexpr RenderAddOnHooks kNoEngine{NoEngineOpen, NoEngineClose, NoEngineRun, NoEnginePass, NoEnginePano};
RenderAddOnHooks gEngineHooks = kNoEngine;

// The entry of a rendering add-on's kind, 0 for another.
int16_t RenderAddOnEntry(int16_t kind) {
  const int16_t entry = FindAddOnByCode(kind);
  return entry != 0 && GetAddOnType(entry) == 5 ? entry : 0;
}

}  // namespace

void SetRenderAddOnHooks(const RenderAddOnHooks* hooks) {
  gEngineHooks = kNoEngine;
  if (hooks == nullptr) return;
  if (hooks->openEngineAddOn != nullptr) gEngineHooks.openEngineAddOn = hooks->openEngineAddOn;
  if (hooks->closeEngineAddOn != nullptr) gEngineHooks.closeEngineAddOn = hooks->closeEngineAddOn;
  if (hooks->runEngineAddOn != nullptr) gEngineHooks.runEngineAddOn = hooks->runEngineAddOn;
  if (hooks->runEngineAddOnPass != nullptr) gEngineHooks.runEngineAddOnPass = hooks->runEngineAddOnPass;
  if (hooks->runEnginePano != nullptr) gEngineHooks.runEnginePano = hooks->runEnginePano;
}

// Opens a rendering add-on for its options and keeps its code loaded until CloseRenderAddOn; one
// can be open at a time. It answers -1111 when no installed add-on has options.
int16_t OpenRenderAddOn(int16_t kind, int32_t* options) {
  if (options != nullptr) *options = 0;
  if (!gHasRenderOptions) return -1111;
  const int16_t entry = RenderAddOnEntry(kind);
  if (entry == 0) return -1111;
  const int32_t flags = GetAddOnFlags(kind);
  // The caller gets bit 2 of the flags as 0 or 1: flags 0x06 give 1, flags 0x02 give 0.
  if (options != nullptr) *options = (flags >> 2) & 1;
  // LoadAddOn overwrites the pointer at once, so a library left from an earlier opening has to be
  // freed before.
  FreeAddOnLib(&gRenderLib);
  void* getExp = nullptr;
  void* setImp = nullptr;
  int16_t r = LoadAddOn(entry, kind, 0, &gRenderLib, &getExp, &setImp);
  if (r == 0) r = gEngineHooks.openEngineAddOn(getExp, setImp, flags);
  if (r != 0) FreeAddOnLib(&gRenderLib);
  return r;
}

// The engine's close comes before the library is freed, because the function addresses it got at
// opening lead into that library.
int16_t CloseRenderAddOn(int16_t result) {
  if (!gHasRenderOptions) return -1111;
  gEngineHooks.closeEngineAddOn(result);
  FreeAddOnLib(&gRenderLib);
  return 0;
}

// Loads the code for this run alone, apart from the library held by OpenRenderAddOn. Freeing it is
// right after a failed load too. The log gets 0 since mode 5 writes no report; the engine's result
// goes straight to the caller.
int16_t RenderByAddOn(int16_t kind, int32_t command) {
  const int16_t entry = RenderAddOnEntry(kind);
  if (entry == 0) return -1111;
  BeginAddOnLog(0, 5);
  void* lib = nullptr;
  void* getExp = nullptr;
  void* setImp = nullptr;
  int16_t result = LoadAddOn(entry, kind, 0, &lib, &getExp, &setImp);
  if (result == 0) result = gEngineHooks.runEngineAddOn(getExp, setImp, (GetAddOnFlags(kind) & 0x400) != 0, command, entry);
  FreeAddOnLib(&lib);
  EndAddOnLog(0, kind, false);
  return result;
}

int16_t RunRenderAddOn(int16_t kind, int32_t value) {
  if (RenderAddOnEntry(kind) == 0) return -1111;
  // The engine reports its own failures; the command goes on.
  RenderByAddOn(kind, value);
  return 0;
}

// Answers -1111 when the kind is no rendering add-on, 1 when the add-on lacks flag 0x200 and
// nothing was run, and 0 otherwise; the result of the pass itself is not passed on.
int16_t RunRenderAddOnPass(int16_t kind, int32_t value, int32_t a, int32_t b, int32_t c, int32_t d) {
  const int16_t entry = RenderAddOnEntry(kind);
  if (entry == 0) return -1111;
  if ((GetAddOnFlags(kind) & 0x200) == 0) return 1;
  BeginAddOnLog(0, 5);
  void* lib = nullptr;
  void* getExp = nullptr;
  void* setImp = nullptr;
  if (LoadAddOn(entry, kind, 0, &lib, &getExp, &setImp) == 0) gEngineHooks.runEngineAddOnPass(getExp, setImp, value, a, b, c, d);
  FreeAddOnLib(&lib);
  EndAddOnLog(0, kind, false);
  return 0;
}

int16_t RenderPanoByAddOn(int16_t kind, int32_t value, int16_t* width, int16_t* height, int16_t a, int16_t unit) {
  const int16_t entry = RenderAddOnEntry(kind);
  // Only a picture renderer (flag bit 0) renders panorama faces.
  if (entry == 0 || (GetAddOnFlags(kind) & 0x1) == 0 || width == nullptr || height == nullptr) return 1;
  BeginAddOnLog(0, 5);
  void* lib = nullptr;
  void* getExp = nullptr;
  void* setImp = nullptr;
  int16_t result = LoadAddOn(entry, kind, 0, &lib, &getExp, &setImp);
  if (result == 0) result = gEngineHooks.runEnginePano(getExp, setImp, value, width, height, a, unit);
  FreeAddOnLib(&lib);
  EndAddOnLog(0, kind, false);
  return result;
}

// A kind that is not an installed rendering add-on leaves none chosen (-1), and PackAddOnData then
// stores no choice.
void SetCurRenderAddOn(int16_t kind) { gCurRenderAddOn = kind > 0 && RenderAddOnEntry(kind) != 0 ? kind : -1; }

bool RenderAddOnHasAllOptions(int16_t kind) {
  const AddOnEntry* e = KindEntry(kind);
  return e != nullptr && ReadInt32(e->info, 12) == 5 && (ReadInt32(e->info, 20) & 0x1E) == 0x1E;
}

// A creator of 0 cannot be told from "no tool": both answer false.
bool GetToolAddOnValue(int16_t kind, int32_t* creator) {
  const AddOnEntry* e = KindEntry(kind);
  const int32_t value = e != nullptr && ReadInt32(e->info, 12) == 4 ? e->creator : 0;
  if (creator != nullptr) *creator = value;
  return value != 0;
}

bool FindToolAddOn(int32_t creator) {
  for (const AddOnEntry& e : gEntries) {
    if (ReadInt32(e.info, 12) == 4 && e.creator == creator) return true;
  }
  return false;
}

namespace {

const AddOnEntry* ToolEntryAt(int16_t n) {
  // Tools are counted on their own, in table order: with entries of types 1, 4, 3, 4, tool 2 is
  // the fourth entry.
  int16_t seen = 0;
  for (const AddOnEntry& e : gEntries) {
    if (ReadInt32(e.info, 12) == 4 && ++seen == n) return &e;
  }
  return nullptr;
}

}  // namespace

bool GetToolAddOnInfo(int16_t n, ToolAddOnInfo* out) {
  const AddOnEntry* e = ToolEntryAt(n);
  if (e == nullptr || out == nullptr) return false;
  // The kept record as the published header lays it out; its texts were cut to end in a zero.
  ToolAddOnInfoRes rec{};
  std::memcpy(&rec, e->info, sizeof rec);
  *out = ToolAddOnInfo{};
  out->interfaceWord = rec.iface;
  out->typeFlags = rec.typeFlags;
  std::memcpy(out->texts[0], rec.toolName, sizeof rec.toolName);
  std::memcpy(out->texts[1], rec.kindName, sizeof rec.kindName);
  std::memcpy(out->texts[2], rec.helpText, sizeof rec.helpText);
  out->creator = e->creator;
  out->partFileType = rec.partFileType;
  out->kind = e->kind;
  out->fileRef = e->fileRef;
  out->date = rec.date;
  return true;
}

// The bitmaps still belong to the entry and go with DisposeAddOns, so the caller must not dispose
// them. For an unknown tool both outputs are set to nil.
bool GetToolAddOnBitmaps(int16_t n, tb::Handle* small, tb::Handle* large) {
  const AddOnEntry* e = ToolEntryAt(n);
  if (small != nullptr) *small = e != nullptr ? e->bitmap1 : nullptr;
  if (large != nullptr) *large = e != nullptr ? e->bitmap2 : nullptr;
  return e != nullptr;
}

// ---- Channel add-ons and script runs ----

namespace {

void* gChannelGetExported = nullptr;
void* gChannelSetImported = nullptr;
int16_t gSavedLogMode = 0;

}  // namespace

// Finds a channel add-on by name without regard to case; the first match in the table counts. The
// first user loads the code and later ones just raise the use count, so each successful opening
// needs one ReleaseChannelAddOn. An unknown name gives -43.
int16_t OpenChannelAddOn(const char* channel, int16_t* entry) {
  if (entry != nullptr) *entry = 0;
  if (channel == nullptr) return -43;
  for (size_t i = 0; i < gEntries.size(); ++i) {
    AddOnEntry& e = gEntries[i];
    if (ReadInt32(e.info, 12) != 3 || !EqualNoCase(reinterpret_cast<const char*>(e.info + 40), channel)) continue;
    const int16_t index = static_cast<int16_t>(i + 1);
    if (e.kind <= 0) {
      void* lib = nullptr;
      const int16_t err = LoadAddOn(index, 0, 0, &lib, &gChannelGetExported, &gChannelSetImported);
      if (err != 0) {
        FreeAddOnLib(&lib);
        return err;
      }
      gEntries[i].library = lib;
      gEntries[i].kind = 0;
    }
    ++gEntries[i].kind;
    if (entry != nullptr) *entry = index;
    return 0;
  }
  return -43;
}

// The address is looked up in the entry's own library each time, and is given out just while the
// add-on has users; after the last release it would lead into freed code.
void* ChannelAddOnExports(int16_t entry) {
  const AddOnEntry* e = EntryAt(entry);
  if (e == nullptr || ReadInt32(e->info, 12) != 3 || e->kind <= 0 || e->library == nullptr) return nullptr;
  return reinterpret_cast<void*>(w32::GetProcAddress(static_cast<w32::HMODULE>(e->library), "GetExportedFuncAddrs"));
}

int16_t GetChannelAddOnUse(int16_t entry) {
  const AddOnEntry* e = EntryAt(entry);
  if (e == nullptr) return 0;
  return ReadInt32(e->info, 12) == 3 ? e->kind : -1;
}

// With entry 0 it frees the code of all channel add-ons regardless of their counts, and -1111 then
// says that some were still loaded. With an entry number it takes one user away, and the code goes
// with the last one.
int16_t ReleaseChannelAddOn(int16_t entry) {
  if (entry == 0) {
    bool any = false;
    for (AddOnEntry& e : gEntries) {
      if (ReadInt32(e.info, 12) != 3 || e.library == nullptr) continue;
      any = true;
      FreeAddOnLib(&e.library);
      e.kind = 0;
    }
    return any ? -1111 : 0;
  }
  if (entry < 1 || entry > static_cast<int16_t>(gEntries.size())) return -43;
  AddOnEntry& e = gEntries[static_cast<size_t>(entry - 1)];
  if (ReadInt32(e.info, 12) != 3 || e.kind <= 0) return -1111;
  if (--e.kind == 0) FreeAddOnLib(&e.library);
  return 0;
}

// There is one place for the saved mode, so script runs must not be nested: a second begin would
// save mode 3 and the end would restore that.
void BeginScriptAddOnRun() {
  gSavedLogMode = gLogMode;
  gLogMode = 3;
}

void EndScriptAddOnRun() { gLogMode = gSavedLogMode; }
