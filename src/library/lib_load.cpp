#include "library/lib_load.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/cursors.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "dialogs/alerts.h"
#include "library/lib_copy.h"
#include "library/lib_file_info.h"
#include "library/lib_part_file.h"
#include "library/lib_files.h"
#include "library/lib_reload.h"
#include "library/lib_tool_defaults.h"
#include "library/out2d_collector.h"
#include "library/request_answers.h"
#include "library/script_globals.h"
#include "script/engine.h"
#include "scripthost/run_drivers.h"
#include "library/loaded_lib.h"
#include "planfile/doc_file_titles.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "settings/lib_default_recs.h"

namespace {

constexpr int16_t kFolderNameAlert = 834;
constexpr int16_t kFileNameAlert = 835;

// A file the walk found: its place, name and file type, entered when the walk is over.
struct FoundFile {
  int16_t volume = 0;
  int32_t folderId = 0;
  std::string name;
  tb::OSType type = 0;
  uint32_t modDate = 0;
  int64_t size = 0;  // both forks
};

struct ScanState {
  bool stopped = false;
  bool cancelled = false;
  int32_t files = 0;
  int32_t parts = 0;
  std::set<std::pair<int16_t, int32_t>> visited;  // folders walked, so that none is walked twice
  std::vector<FoundFile> found;
};

// The tool of a properties-script file type: walls, columns, slabs, roofs, fills; 0 for others.
int16_t PropScriptTool(tb::OSType type) {
  if (type == tb::FourCC("WALL")) return 3;
  if (type == tb::FourCC("COLU")) return 4;
  if (type == tb::FourCC("CEIL")) return 9;
  if (type == tb::FourCC("ROOF")) return 11;
  if (type == tb::FourCC("HATC")) return 20;
  return 0;
}

bool IsOtherLibFileType(tb::OSType type) {
  static constexpr tb::OSType kTypes[] = {tb::FourCC("GIFF"), tb::FourCC("GIFf"), tb::FourCC("JPEG"),
                                          tb::FourCC("PICT"), tb::FourCC("TIFF"), tb::FourCC("BMP "),
                                          tb::FourCC("TEXT"), tb::FourCC("TXQZ")};
  for (const tb::OSType t : kTypes) {
    if (type == t) return true;
  }
  return false;
}

bool EndsInDat(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = name.substr(dot + 1);
  return ext.size() == 3 && (ext[0] | 0x20) == 'd' && (ext[1] | 0x20) == 'a' && (ext[2] | 0x20) == 't';
}

std::string WithoutExt(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// The file kind that MakeDocTitle reads a part of the kind as.
int16_t FileKindOfLibKind(int16_t kind) {
  switch (kind) {
    case 1: return 23;
    case 2: return 24;
    case 3: return 22;
    case 4: return 25;
    case 6: return 26;
    case 7: return 27;
    default: return kind >= 8 && kind <= 12 ? static_cast<int16_t>(kind + 62) : 0;
  }
}

// The part's title: the name in its header, else the file name without its extension.
std::string PartTitle(int16_t kind, int16_t vRefNum, int32_t dirID, const unsigned char* pname,
                      const std::string& item) {
  unsigned char title[256] = {};
  if (MakeDocTitle(FileKindOfLibKind(kind), vRefNum, dirID, pname, title) == 0 && title[0] > 0) {
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
  }
  return WithoutExt(item);
}

// The length of a file's two forks as its catalog entry gives them.
int64_t CatalogFileLength(const tb::CInfoPBRec& pb) {
  return static_cast<int64_t>(pb.hFileInfo.ioFlLgLen) + pb.hFileInfo.ioFlRLgLen;
}

// Walks one folder and its subfolders depth first, collecting the files (CollectLibFile).
void ScanLibFolder(int16_t vRefNum, int32_t dirID, int32_t depth, ScanState* s) {
  if (!s->visited.insert({vRefNum, dirID}).second) return;
  for (int16_t index = 1; index > 0 && !s->stopped && !s->cancelled; ++index) {
    unsigned char name[256] = {};
    tb::CInfoPBRec pb{};
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = vRefNum;
    pb.hFileInfo.ioDirID = dirID;
    pb.hFileInfo.ioFDirIndex = index;
    if (tb::PBGetCatInfoSync(&pb) != tb::noErr) return;
    const std::string item(reinterpret_cast<const char*>(name + 1), name[0]);
    const bool isFolder = (pb.hFileInfo.ioFlAttrib & tb::kioFlAttribDirMask) != 0;
    // A symbolic link shows as an alias file: the walk never leaves the folder tree through it.
    if (!isFolder && (pb.hFileInfo.ioFlFndrInfo.fdFlags & tb::kIsAlias) != 0) continue;
    const int16_t answer = CheckLibItemName(item.c_str(), isFolder);
    if (answer == 1) continue;
    if (answer == 2) {
      s->cancelled = true;
      return;
    }
    if (isFolder) {
      if (depth + 1 < kLibScanDepth && item.size() <= static_cast<size_t>(kLibTitleMax)) {
        ScanLibFolder(vRefNum, pb.dirInfo.ioDrDirID, depth + 1, s);
      }
      continue;
    }
    ++s->files;
    if (s->files % 10 == 0 && CheckUserBreak()) s->stopped = true;
    if (item.size() > static_cast<size_t>(kLibTitleMax) || EndsInDat(item)) continue;
    s->found.push_back(FoundFile{vRefNum, dirID, item, pb.hFileInfo.ioFlFndrInfo.fdType, pb.hFileInfo.ioFlMdDat,
                                 CatalogFileLength(pb)});
  }
}

// The file's name as a length-prefixed text (the walk keeps only names of at most 31 characters).
void FoundFileName(const FoundFile& f, unsigned char pname[64]) {
  std::memset(pname, 0, 64);
  pname[0] = static_cast<unsigned char>(f.name.size());
  std::memcpy(pname + 1, f.name.data(), f.name.size());
}

// Enters a part file found by the walk under its title and kind.
void AddLibPart(const FoundFile& f, int16_t kind, ScanState* s) {
  unsigned char pname[64];
  FoundFileName(f, pname);
  const std::string title = PartTitle(kind, f.volume, f.folderId, pname, f.name);
  if (EnterLibPartFile(title.c_str(), f.name.c_str(), f.volume, f.folderId, kind, f.modDate, f.size) > 0) ++s->parts;
}

// Whether a file is a part of an add-on's part kind: the file layer gives a ".esm" file the owner's
// creator code as its type, its extension says what it is.
bool IsAddOnPartFile(tb::OSType type, const std::string& name) {
  return type == tb::FourCC("ESYM") || FileTypeByExt(name.c_str()) == tb::FourCC("ESYM");
}

// The kinds a part of an add-on's part kind (".esm") is entered under: its header names the base
// kind and the add-on (its owner creator). The registered kind of that add-on gives the search kind
// and the tool; without one the part is entered under its base kind, for the base kind's tool,
// marked as of an absent add-on. False for a header that cannot be read, or whose kind is none of
// the four library-part tools' kinds.
bool AddOnPartKindsOf(int16_t vRefNum, int32_t dirID, const unsigned char* pname, LibPartKinds* out) {
  LibPartFileHeader header{};
  if (ReadLibPartHeaderAt(vRefNum, dirID, pname, &header) != 0) return false;
  int16_t id = 0, tool = 0;
  uint32_t creator = 0;
  const int16_t base = FindLibDefaultForOwner(header.kindCode, header.ownerCreator, &id, &tool, &creator);
  if (base == 0) return false;
  *out = id != 0 ? LibPartKinds{base, id, tool, 0} : LibPartKinds{base, base, DefaultToolOfKind(base), kLibPartAddOnAbsent};
  return true;
}

void AddAddOnPart(const FoundFile& f, ScanState* s) {
  unsigned char pname[64];
  FoundFileName(f, pname);
  LibPartKinds kinds{};
  if (!AddOnPartKindsOf(f.volume, f.folderId, pname, &kinds)) return;
  const std::string title = PartTitle(kinds.kind, f.volume, f.folderId, pname, f.name);
  if (EnterAddOnPartFile(title.c_str(), f.name.c_str(), f.volume, f.folderId, kinds, f.modDate, f.size) > 0) {
    ++s->parts;
  }
}

// Sorts the collected files, in the order found, into the loaded part list, the properties-script
// slots and the other library files; files of other types are passed over. What was collected
// before a stop or a cancel is entered too.
void ProcessFoundLibFiles(ScanState* s) {
  for (const FoundFile& f : s->found) {
    if (IsAddOnPartFile(f.type, f.name)) {
      AddAddOnPart(f, s);
      continue;
    }
    const int16_t kind = LibPartKindOfType(f.type);
    if (kind != 0) {
      AddLibPart(f, kind, s);
    } else if (const int16_t tool = PropScriptTool(f.type); tool != 0) {
      RegisterLibFile(f.name.c_str(), f.volume, f.folderId, tool);
    } else if (IsOtherLibFileType(f.type)) {
      RegisterLibFile(f.name.c_str(), f.volume, f.folderId, 0);
    }
  }
}

}  // namespace

int16_t CheckLibItemName(const char* item, bool isFolder) {
  if (item == nullptr || std::strlen(item) <= static_cast<size_t>(kLibTitleMax)) return 0;
  return DoAlertText(isFolder ? kFolderNameAlert : kFileNameAlert, kCautionAlertKind, item, nullptr, nullptr, true);
}

int32_t ReloadLibPart(const tb::FSSpec& spec, int16_t* kindOut, bool* isNewOut) {
  if (kindOut != nullptr) *kindOut = 0;
  if (isNewOut != nullptr) *isNewOut = false;
  const size_t len = spec.name[0];
  if (len == 0 || len > static_cast<size_t>(kLibTitleMax)) return 0;
  unsigned char name[256] = {};
  std::memcpy(name, spec.name, len + 1);
  tb::CInfoPBRec pb{};
  pb.hFileInfo.ioNamePtr = name;
  pb.hFileInfo.ioVRefNum = spec.vRefNum;
  pb.hFileInfo.ioDirID = spec.parID;
  if (tb::PBGetCatInfoSync(&pb) != tb::noErr || (pb.hFileInfo.ioFlAttrib & tb::kioFlAttribDirMask) != 0) return 0;
  const std::string item(reinterpret_cast<const char*>(spec.name + 1), len);
  const tb::OSType type = pb.hFileInfo.ioFlFndrInfo.fdType;
  LibPartKinds kinds{};
  if (IsAddOnPartFile(type, item)) {
    if (!AddOnPartKindsOf(spec.vRefNum, spec.parID, spec.name, &kinds)) return 0;
  } else {
    const int16_t plain = LibPartKindOfType(type);
    kinds = LibPartKinds{plain, plain, DefaultToolOfKind(plain), 0};
  }
  const int16_t kind = kinds.kind;
  if (kind == 0) return 0;
  if (kindOut != nullptr) *kindOut = kind;
  // The entry that has this very file: read again at its next use.
  for (int32_t i = 1; i <= CountLoadedLibParts(); ++i) {
    LoadedLibPartInfo info{};
    if (GetLoadedLibPart(i, &info) && info.vRefNum == spec.vRefNum && info.dirID == spec.parID &&
        item == info.fileName) {
      ResetLibPartData(i);
      RefreshElemsOfPart(i);
      return i;
    }
  }
  const int32_t before = CountLoadedLibParts();
  const std::string title = PartTitle(kind, spec.vRefNum, spec.parID, spec.name, item);
  const int32_t index = EnterAddOnPartFile(title.c_str(), item.c_str(), spec.vRefNum, spec.parID, kinds,
                                           pb.hFileInfo.ioFlMdDat, CatalogFileLength(pb));
  if (index <= 0) return 0;
  if (index > before) {
    if (isNewOut != nullptr) *isNewOut = true;
  } else if (LoadedLibPartInfo info{}; GetLoadedLibPart(index, &info) && item == info.fileName) {
    // A part of that title had another file, or was missing: this file now stands for it.
    RefreshElemsOfPart(index);
  }
  return index;
}

int16_t LibPartKindOfType(tb::OSType type) {
  struct Row {
    tb::OSType type;
    int16_t kind;
  };
  static constexpr Row kRows[] = {
      {tb::FourCC("DSYM"), kLibKindDoor}, {tb::FourCC("WSYM"), kLibKindWindow}, {tb::FourCC("GSYM"), kLibKindObject},
      // A part made from the contents of a window is an object.
      {tb::FourCC("GSYW"), kLibKindObject},
      {tb::FourCC("LSYM"), kLibKindLamp}, {tb::FourCC("RSYM"), kLibKindRoomStamp}, {tb::FourCC("MSYM"), kLibKindMacro},
      {tb::FourCC(".WPS"), 8},            {tb::FourCC(".CPS"), 9},                 {tb::FourCC(".SPS"), 10},
      {tb::FourCC(".RPS"), 11},           {tb::FourCC(".FPS"), 12}};
  for (const Row& r : kRows) {
    if (r.type == type) return r.kind;
  }
  return 0;
}

namespace {

// A part file kind and the search kind of its parts.
struct SaveFolderKind {
  int16_t fileKind;
  int16_t searchKind;
};

// The file kinds whose save folders follow the library: room stamps, the properties parts, then the
// file kind of every tool default record (its id is the search kind); with macrosAndTexts also
// macros and texts.
std::vector<SaveFolderKind> LibSaveFolderKinds(bool macrosAndTexts) {
  std::vector<SaveFolderKind> kinds = {{26, kLibKindRoomStamp}};
  if (macrosAndTexts) {
    kinds.push_back({27, kLibKindMacro});
    kinds.push_back({28, 0});
  }
  for (int16_t k = 0; k < 5; ++k) kinds.push_back({static_cast<int16_t>(70 + k), static_cast<int16_t>(8 + k)});
  const int32_t n = CountLibDefaults();
  for (int32_t i = 0; i < n; ++i) {
    const int16_t id = LibDefaultIdAt(i);
    int16_t fileKind = 0;
    if (GetLibDefaultInfo(id, nullptr, nullptr, nullptr, &fileKind) && fileKind > 0 && fileKind <= kLastFixedDirRef) {
      kinds.push_back({fileKind, id});
    }
  }
  return kinds;
}

}  // namespace

void SetLibSaveFolders(tb::Handle folderList) {
  int32_t dirID = 0;
  int16_t vRefNum = 0;
  if (folderList == nullptr || CountDirList(folderList) <= 0 ||
      !GetDirListItem(folderList, 0, nullptr, &dirID, &vRefNum, nullptr, nullptr) || dirID == 0) {
    return;
  }
  for (const SaveFolderKind& k : LibSaveFolderKinds(true)) SetDirRefLoc(k.fileKind, vRefNum, dirID);
}

void AdjustLibSaveFolders() {
  const int32_t count = CountLoadedLibParts();
  for (const SaveFolderKind& k : LibSaveFolderKinds(false)) {
    int16_t volume = 0;
    int32_t folderId = 0;
    GetDirRefLoc(k.fileKind, &volume, &folderId);
    int32_t first = 0;
    bool holds = false;
    for (int32_t i = 1; i <= count && !holds; ++i) {
      LoadedLibPartInfo part{};
      if (!GetLoadedLibPart(i, &part) || part.searchKind != k.searchKind || part.vRefNum == 0 || part.dirID == 0 ||
          (part.flags & kLibPartMissing) != 0) {
        continue;
      }
      if (first == 0) first = i;
      holds = part.vRefNum == volume && part.dirID == folderId;
    }
    LoadedLibPartInfo part{};
    if (!holds && first > 0 && GetLoadedLibPart(first, &part)) SetDirRefLoc(k.fileKind, part.vRefNum, part.dirID);
  }
}

int32_t ScanLibraries(tb::Handle folderList) {
  if (folderList != nullptr && folderList != ActiveLibList()) {
    tb::Handle copy = folderList;
    if (tb::HandToHand(&copy) == tb::noErr) SetLibFolderList(&copy);
  }
  SetLibSaveFolders(ActiveLibList());
  PushCursor(kWatchCursorKind);
  // The tools' default parts are named by index: they are found again by title after the scan.
  const std::vector<LibDefaultPartNote> toolDefaults = NoteLibDefaultParts();
  // The data of the part files that have not changed since they were read are taken over.
  KeepLibPartDataForScan();
  ClearLoadedLibParts();
  ClearLibFiles();
  SetLibLoadedFlag(true);
  ScanState state;
  tb::Handle list = ActiveLibList();
  const int32_t folders = CountDirList(list);
  if (LibCopyInUse()) {
    // The library is loaded from its copy alone (nothing when the copy's folder is not known).
    int16_t vRefNum = 0;
    int32_t dirID = 0;
    GetLibCopyFolder(&vRefNum, &dirID);
    if (dirID != 0) ScanLibFolder(vRefNum, dirID, 0, &state);
  }
  for (int32_t i = 0; i < folders && !state.stopped && !LibCopyInUse(); ++i) {
    int32_t dirID = 0;
    int16_t vRefNum = 0;
    if (!GetDirListItem(list, i, nullptr, &dirID, &vRefNum, nullptr, nullptr) || dirID == 0) continue;
    ScanLibFolder(vRefNum, dirID, 0, &state);
  }
  ProcessFoundLibFiles(&state);
  DropKeptLibPartData();
  RebindLibDefaultParts(toolDefaults);
  RunMasterScripts();
  AdjustLibSaveFolders();
  PopCursor();
  return state.parts;
}

int32_t RunMasterScripts() {
  static constexpr char kMasterPrefix[] = "MASTER_QZL";
  static constexpr int32_t kCallerSlot = 45;
  int32_t ran = 0;
  int32_t next = 0;
  bool started = IsQZLEngineStarted();
  // The master scripts' value lists start empty with every load; their VALUES fill them.
  ResetMasterValueLists();
  for (;;) {
    char title[32];
    std::snprintf(title, sizeof title, "%s", kMasterPrefix);
    int16_t volume = 0;
    int32_t folderId = 0;
    const int32_t found = FindLibFileByPrefix(next, nullptr, title, &volume, &folderId);
    if (found == 0) break;
    next = found;
    char fileName[32] = {};
    if (!GetLibFileAt(found, fileName, nullptr, nullptr, nullptr)) continue;
    if (!started && StartQZLEngine(HostGetStrfText) != 0) break;
    started = true;
    tb::FSSpec source{};
    source.vRefNum = volume;
    source.parID = folderId;
    source.name[0] = static_cast<unsigned char>(std::strlen(fileName));
    std::memcpy(source.name + 1, fileName, source.name[0]);
    double* globals = ScriptGlobals();
    std::memset(globals, 0, kScriptGlobalBytes);
    globals[kCallerSlot] = 2.0;
    // What the script draws is collected and dropped; a runaway script stops at the engine's budget.
    if (PushOut2DContext(true, false, 0, "", 0) != 0) break;
    double letters[kScriptGlobalCount] = {};
    RunQZLLoad(&source, letters, 1, 1, false);
    PopOut2DContext();
    ++ran;
  }
  return ran;
}

int32_t LoadLibraries(tb::Handle folderList) {
  // The titles the open plan's elements use now, to bind them again after the new scan.
  tb::Handle offsets = nullptr, pool = nullptr, cache = nullptr;
  SnapshotPartNames(&offsets, &pool, &cache);
  const int32_t parts = ScanLibraries(folderList);
  // The part files may have changed: a damaged symbol is reported again.
  ForgetDamagedSymbolReports();
  if (offsets != nullptr) RemapElemParts(offsets, pool, cache, false, false);
  DisposePartNames(&offsets, &pool, &cache);
  return parts;
}

void LoadLibFolders(tb::Handle folderList) { LoadLibraries(folderList); }
