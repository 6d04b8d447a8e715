#include "shell/app/prefs_file.h"

#include <cstring>
#include <vector>

#include "addons/addon_startup.h"
#include "attributes/attr_blocks_io.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/handle_utils.h"
#include "dialogs/settings/palette_options_dlg.h"
#include "library/editor/ed_dialog.h"
#include "library/lib_copy.h"
#include "listing/list_settings.h"
#include "M/env_prefs.h"
#include "planfile/prefs_blocks.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/print_state.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/print.h"
#include "platform/toolbox/resources.h"
#include "shell/app/app_main.h"
#include "shell/factory_settings.h"
#include "shell/app/start_document.h"
#include "shell/app/start_settings.h"
#include "shell/scratch_prefs.h"
#include "windows/palettes.h"
#include "windows/text_win_doc.h"
#include "windows/view_prefs.h"
#include "windows/window_records.h"
#include "M/store/env_record.h"
#include "M/store/model_file.h"
#include "M/store/view3d_access.h"

namespace {

constexpr int16_t kFolderNameList = 707;
constexpr int16_t kPrefsNameItem = 6;
constexpr int32_t kPrintRecordSize = 124;
constexpr int32_t kMaxPrintPrefs = 65536;
constexpr int32_t kMaxLibFolderList = 1 << 20;
constexpr int32_t kToolRecSize = static_cast<int32_t>(sizeof(ToolDefaultRec));
// The folder references whose places the preferences keep, in their order in the file.
constexpr int16_t kKeptFolders[3] = {7, 11, 10};

int16_t gReadRef = 0;   // the preferences file opened by ReadPrefsHeader
int16_t gIoRef = 0;     // the file the section routines read or write
bool gError = false;

void Fail() { gError = true; }

int32_t BytesLeft() {
  int32_t eof = 0, pos = 0;
  if (GetFileRefEOF(gIoRef, &eof) != 0 || GetFileRefPos(gIoRef, &pos) != 0 || eof < pos) return 0;
  return eof - pos;
}

int32_t ReadLong() {
  int32_t v = 0;
  ReadPrefsBytes(&v, 4);
  return gError ? 0 : v;
}

int16_t ReadShort() {
  int16_t v = 0;
  ReadPrefsBytes(&v, 2);
  return gError ? 0 : v;
}

void WriteLong(int32_t v) { WritePrefsBytes(&v, 4); }

// A length read from the file: within lo..hi and within the bytes left, else a failure.
int32_t ReadLength(int32_t lo, int32_t hi) {
  const int32_t n = ReadLong();
  if (gError) return 0;
  if (n < lo || n > hi || n > BytesLeft()) {
    Fail();
    return 0;
  }
  return n;
}

// int32 n and n bytes of a handle.
void WriteHandleBlock(tb::Handle h) {
  const int32_t n = h != nullptr ? tb::GetHandleSize(h) : 0;
  WriteLong(n);
  if (n > 0) WritePrefsBytes(*h, n);
}

// int32 n that must equal the handle's size, then the handle's bytes.
void ReadFixedHandleBlock(tb::Handle h) {
  const int32_t size = h != nullptr ? tb::GetHandleSize(h) : -1;
  const int32_t n = ReadLength(0, kMaxSettingsText * 64);
  if (gError) return;
  if (n != size) {
    Fail();
    return;
  }
  // Read into a copy first, so that a short file leaves the handle as it was.
  std::vector<char> bytes(static_cast<size_t>(n));
  ReadPrefsBytes(bytes.data(), n);
  if (!gError && n > 0) std::memcpy(*h, bytes.data(), static_cast<size_t>(n));
}

void WriteSection(int16_t id, const void* data, int32_t length) {
  WritePrefsBytes(&id, 2);
  WriteLong(length);
  WritePrefsBytes(data, length);
}

// The head of a plan-file section: its id must be the one expected; its length within limits.
int32_t ReadSectionHead(int16_t id, int32_t maxLength) {
  const int16_t got = ReadShort();
  if (gError) return 0;
  if (got != id) {
    Fail();
    return 0;
  }
  return ReadLength(0, maxLength);
}

void WriteFolderPlace(int16_t dirRef) {
  int16_t volume = 0, defVolume = 0;
  int32_t folder = 0, defFolder = 0;
  GetDirRefLoc(dirRef, &volume, &folder);
  GetDirRefLoc(kDefaultDirRef, &defVolume, &defFolder);
  char path[emu::kMaxPathText + 1] = {};
  int32_t n = 0;
  if (folder != 0 && !(volume == defVolume && folder == defFolder) && emu::GetDirectory(volume, folder, path)) {
    n = static_cast<int32_t>(std::strlen(path)) + 1;
    if (n > kMaxPrefsPath) n = 0;  // a place the reader could not take back is not kept
  }
  WriteLong(n);
  if (n > 0) WritePrefsBytes(path, n);
}

void ReadFolderPlace(int16_t dirRef) {
  const int32_t n = ReadLength(0, kMaxPrefsPath);
  if (gError || n == 0) return;
  char path[kMaxPrefsPath + 1];
  ReadPrefsBytes(path, n);
  if (gError) return;
  // The path must end with its zero and hold no other.
  if (path[n - 1] != '\0' || static_cast<int32_t>(std::strlen(path)) != n - 1) {
    Fail();
    return;
  }
  int16_t ref = 0;
  if (PathToRef(path, true, &ref) != 0) return;  // the place is gone: the reference stays
  int16_t volume = 0;
  int32_t folder = 0;
  GetDirRefLoc(ref, &volume, &folder);
  FreeDirRef(ref);
  if (folder != 0) SetDirRefLoc(dirRef, volume, folder);
}

void WriteStateSection() {
  WriteLong(GetStartFlags());
  WriteHandleBlock(StartChoiceRecord());
  uint8_t first[kPlanViewBlockSize], second[kPlanViewBlockSize];
  GetPlanViewBlocks(first, second);
  WritePrefsBytes(first, kPlanViewBlockSize);
  WritePrefsBytes(second, kPlanViewBlockSize);
  // The folders of the library in use (chosen by the user or loaded with a plan); before any library
  // was loaded, the list that was read. Folder ids hold only for the run: the folders are written by
  // their full paths.
  tb::Handle current = ActiveLibList() != nullptr ? ActiveLibList() : *LibraryFolderListVar();
  tb::Handle list = current != nullptr ? DirListToPaths(current) : nullptr;
  if (list != nullptr) {
    tb::HLock(list);
    WriteSection(kLibFolderSectId, *list, tb::GetHandleSize(list));
    tb::DisposeHandle(list);
  } else {
    const int32_t empty = 0;
    WriteSection(kLibFolderSectId, &empty, 4);
  }
  uint8_t sect519[kSect519Size];
  GetSect519(sect519);
  WriteSection(kSect519Id, sect519, kSect519Size);
  uint8_t display[kDisplayOptionsSize];
  GetDisplayOptions(display);
  WriteLong(kDisplayOptionsSize);
  WritePrefsBytes(display, kDisplayOptionsSize);
  WriteHandleBlock(GetWinStateHdl());
  tb::Handle winList = nullptr;
  GetWinListHdl(&winList, nullptr, nullptr);
  WriteHandleBlock(winList);
  for (int16_t ref : kKeptFolders) WriteFolderPlace(ref);
}

void ReadStateSection(int32_t* startFlags) {
  const int32_t flags = ReadLong();
  if (!gError && startFlags != nullptr) *startFlags = flags;
  ReadFixedHandleBlock(StartChoiceRecord());
  uint8_t first[kPlanViewBlockSize], second[kPlanViewBlockSize];
  ReadPrefsBytes(first, kPlanViewBlockSize);
  ReadPrefsBytes(second, kPlanViewBlockSize);
  if (!gError) SetPlanViewBlocks(first, second);
  const int32_t listLength = ReadSectionHead(kLibFolderSectId, kMaxLibFolderList);
  if (gError) return;
  tb::Handle list = tb::NewHandle(listLength);
  if (list == nullptr) {
    Fail();
    return;
  }
  if (listLength > 0) ReadPrefsBytes(*list, listLength);
  if (gError) {
    tb::DisposeHandle(list);
    return;
  }
  // A folder list checks every entry against its handle when it is walked: stored bytes are safe.
  // Its entries are full paths: the folders that exist get this run's folder ids.
  tb::Handle expanded = ExpandDirList(list);
  if (expanded != nullptr) {
    tb::DisposeHandle(list);
    list = expanded;
  }
  KillHandle(LibraryFolderListVar());
  *LibraryFolderListVar() = list;
  const int32_t n519 = ReadSectionHead(kSect519Id, kSect519Size);
  if (!gError && n519 != kSect519Size) Fail();
  uint8_t sect519[kSect519Size];
  ReadPrefsBytes(sect519, kSect519Size);
  if (!gError) SetSect519(sect519);
  if (ReadLength(0, kDisplayOptionsSize) != kDisplayOptionsSize) Fail();
  uint8_t display[kDisplayOptionsSize];
  ReadPrefsBytes(display, kDisplayOptionsSize);
  if (!gError) SetDisplayOptions(display);
  ReadFixedHandleBlock(GetWinStateHdl());
  tb::Handle winList = nullptr;
  int32_t lo = 0, hi = 0;
  GetWinListHdl(&winList, &lo, &hi);
  const int32_t n = ReadLength(lo, hi);
  if (gError) return;
  if (winList == nullptr) {
    Fail();
    return;
  }
  std::vector<char> bytes(static_cast<size_t>(n));
  ReadPrefsBytes(bytes.data(), n);
  if (gError) return;
  tb::SetHandleSize(winList, n);
  if (tb::MemError() != tb::noErr || tb::GetHandleSize(winList) != n) {
    Fail();
    return;
  }
  std::memcpy(*winList, bytes.data(), static_cast<size_t>(n));
  for (int16_t ref : kKeptFolders) ReadFolderPlace(ref);
}

void WriteTextsSection() {
  for (int16_t which = 0; which < 3 && !gError; ++which) {
    tb::Handle text = tb::NewHandle(1024);
    if (text == nullptr) {
      Fail();
      return;
    }
    SetParamHandle(text, 0);
    RenderParamRes(which);
    const int32_t length = GetParamLength();
    const int32_t count = ParamValueCount();
    const bool failed = ParamError() || length <= 0 || length > kMaxSettingsText;
    SetParamHandle(nullptr, 0);
    ClearParamError();
    if (failed) {
      tb::DisposeHandle(text);
      Fail();
      return;
    }
    WriteLong(length);
    WriteLong(count);
    WritePrefsBytes(*text, length);
    tb::DisposeHandle(text);
  }
}

void ReadTextsSection() {
  for (int16_t which = 0; which < 3 && !gError; ++which) {
    const int32_t length = ReadLength(1, kMaxSettingsText);
    const int32_t count = ReadLong();
    if (gError) return;
    tb::Handle text = tb::NewHandle(length);
    if (text == nullptr) {
      Fail();
      return;
    }
    ReadPrefsBytes(*text, length);
    if (gError) {
      tb::DisposeHandle(text);
      return;
    }
    SetParamHandle(text, length);
    ClearParamError();
    ParseParamRes(which);
    const bool ok = !ParamError() && ParamValueCount() == count;
    SetParamHandle(nullptr, 0);
    ClearParamError();
    tb::DisposeHandle(text);
    if (!ok) Fail();
  }
}

void WriteToolsSection() {
  ToolDefaultListHead head = ToolDefaultListInfo();
  tb::Handle list = ToolDefaultList();
  const int32_t have = list != nullptr ? tb::GetHandleSize(list) / kToolRecSize : 0;
  if (head.inUse < 0 || head.inUse > have) head.inUse = have < 0 ? 0 : have;
  WritePrefsBytes(&head, sizeof head);
  if (head.inUse > 0) WritePrefsBytes(*list, head.inUse * kToolRecSize);
}

void ReadToolsSection() {
  ToolDefaultListHead head{};
  ReadPrefsBytes(&head, sizeof head);
  if (gError) return;
  // The list holds last slot + 1 records, of which count are stored.
  if (head.lastSlot < 0 || head.lastSlot > kMaxToolSlot || head.inUse < 0 || head.inUse > head.lastSlot + 1 ||
      head.inUse * kToolRecSize > BytesLeft()) {
    Fail();
    return;
  }
  tb::Handle list = tb::NewHandleClear((head.lastSlot + 1) * kToolRecSize);
  if (list == nullptr) {
    Fail();
    return;
  }
  if (head.inUse > 0) ReadPrefsBytes(*list, head.inUse * kToolRecSize);
  if (gError) {
    tb::DisposeHandle(list);
    return;
  }
  SetToolDefaultList(list, head);
}

void ReadAddOnSection() {
  const int32_t n = ReadLength(0, INT32_MAX);
  if (gError) return;
  if (n == 0) {
    UnpackAddOnData(nullptr);
    return;
  }
  tb::Handle data = tb::NewHandle(n);
  if (data == nullptr) {
    Fail();
    return;
  }
  ReadPrefsBytes(*data, n);
  if (!gError) UnpackAddOnData(data);
  tb::DisposeHandle(data);
}

void WriteFontsSection() {
  int16_t fonts[kTextFontSettings];
  for (int16_t i = 0; i < kTextFontSettings; ++i) fonts[i] = GetTextFontSetting(i);
  tb::Handle table = WriteFontTable(fonts, kTextFontSettings);
  if (table == nullptr) {
    Fail();
    return;
  }
  WriteHandleBlock(table);
  tb::DisposeHandle(table);
}

void ReadFontsSection() {
  const int32_t n = ReadLength(4, 4 + kMaxFontEntries * kFontEntrySize);
  if (gError) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  ReadPrefsBytes(bytes.data(), n);
  if (gError) return;
  std::vector<int16_t> oldNums, newNums;
  if (!ReadFontTable(bytes.data(), n, &oldNums, &newNums)) {
    Fail();
    return;
  }
  // The font settings take this system's number of the font they named.
  for (int16_t i = 0; i < kTextFontSettings; ++i) {
    for (size_t k = 0; k < oldNums.size(); ++k) {
      if (GetTextFontSetting(i) == oldNums[k]) {
        SetTextFontSetting(i, newNums[k]);
        break;
      }
    }
  }
}

void WritePrintSection() {
  tb::Handle rec = PrintRecordHandle();
  if (rec == nullptr || tb::GetHandleSize(rec) < kPrintRecordSize) {
    Fail();
    return;
  }
  WritePrefsBytes(*rec, kPrintRecordSize);
  int32_t size = 0;
  if (!emu::GetPrintPrefs(&size, nullptr) || size < 0 || size > kMaxPrintPrefs) {
    Fail();
    return;
  }
  std::vector<char> data(static_cast<size_t>(size));
  if (!emu::GetPrintPrefs(&size, data.data())) {
    Fail();
    return;
  }
  WriteLong(size);
  if (size > 0) WritePrefsBytes(data.data(), size);
}

void ReadPrintSection() {
  char record[kPrintRecordSize];
  ReadPrefsBytes(record, kPrintRecordSize);
  const int32_t n = ReadLength(0, kMaxPrintPrefs);
  if (gError) return;
  std::vector<char> data(static_cast<size_t>(n));
  ReadPrefsBytes(data.data(), n);
  if (gError) return;
  tb::Handle rec = PrintRecordHandle();
  if (rec == nullptr || tb::GetHandleSize(rec) < kPrintRecordSize || !emu::SetPrintPrefs(n, data.data())) {
    Fail();
    return;
  }
  std::memcpy(*rec, record, kPrintRecordSize);
  tb::PrOpen();
  tb::PrValidate(reinterpret_cast<tb::THPrint>(rec));
  const bool refused = tb::PrError() != tb::noErr;
  tb::PrClose();
  if (refused) Fail();
}

// A plain file at the name is set aside under a free name ("<name> old", "<name> old 2" ...);
// folders, links and anything else stay as they are. Nothing is deleted.
void SetAsidePrefsItem(const char* name) {
  ItemInfo info{};
  if (GetDirItemInfo(kPrefsDirRef, name, &info) != 0 || info.kind != 3) return;
  if ((info.finderFlags & 0x8000) != 0) return;  // an alias (a link) is never touched
  char base[32];
  std::snprintf(base, sizeof base, "%.23s old", name);
  for (int i = 1; i < 100; ++i) {
    char aside[48];
    if (i == 1) {
      std::snprintf(aside, sizeof aside, "%s", base);
    } else {
      std::snprintf(aside, sizeof aside, "%s %d", base, i);
    }
    aside[31] = '\0';
    ItemInfo taken{};
    if (GetDirItemInfo(kPrefsDirRef, aside, &taken) == 0) continue;
    int16_t ref = 0;
    if (MakeFileRef(kPrefsDirRef, name, &ref) != 0) return;
    RenameFileRef(ref, aside);
    FreeFileRef(&ref);
    return;
  }
}

// The library copy's switch and folder: a resource beside the attributes in the resource fork, so
// that the data fork keeps its fixed chain of sections. A file without it leaves the copy off.
void WriteLibCopyResource(int16_t resFile) {
  uint8_t block[kLibCopyPrefsSize];
  PackLibCopyPrefs(block);
  const int16_t saved = tb::CurResFile();
  tb::UseResFile(resFile);
  tb::Handle h = tb::NewHandle(kLibCopyPrefsSize);
  if (h == nullptr) {
    Fail();
  } else {
    std::memcpy(*h, block, kLibCopyPrefsSize);
    const unsigned char noName[1] = {0};
    tb::AddResource(h, kLibCopyPrefsType, kLibCopyPrefsId, noName);
    if (tb::ResError() != tb::noErr) {
      tb::DisposeHandle(h);
      Fail();
    }
  }
  tb::UseResFile(saved);
}

void ReadLibCopyResource(int16_t resFile) {
  const int16_t saved = tb::CurResFile();
  tb::UseResFile(resFile);
  tb::Handle h = tb::Get1Resource(kLibCopyPrefsType, kLibCopyPrefsId);
  if (h != nullptr && *h != nullptr) {
    // A damaged record is refused: the copy stays off, the rest of the preferences are kept.
    UnpackLibCopyPrefs(reinterpret_cast<const uint8_t*>(*h), tb::GetHandleSize(h), *LibraryFolderListVar());
  }
  if (h != nullptr) tb::ReleaseResource(h);
  tb::UseResFile(saved);
}

// Settings kept as resources of their own beside the attributes: a file written before they were
// kept simply lacks them, and the settings stay as they start.
constexpr tb::OSType kListSettingsType = tb::FourCC("LSTS");
constexpr tb::OSType kPaletteOptionsType = tb::FourCC("PALO");
constexpr tb::OSType kPaletteShownType = tb::FourCC("PALS");
constexpr tb::OSType kTextFontsType = tb::FourCC("TXFT");
constexpr tb::OSType kEdShowPrefsType = tb::FourCC("EDSW");
constexpr int16_t kOwnPrefsResId = 128;
// A stored block larger than this is refused before it is used.
constexpr int32_t kMaxOwnPrefsBlock = 1 << 20;

void WriteBlockResource(int16_t resFile, tb::OSType type, const uint8_t* data, int32_t size) {
  const int16_t saved = tb::CurResFile();
  tb::UseResFile(resFile);
  tb::Handle h = tb::NewHandle(size);
  if (h == nullptr) {
    Fail();
  } else {
    if (size > 0) std::memcpy(*h, data, static_cast<size_t>(size));
    const unsigned char noName[1] = {0};
    tb::AddResource(h, type, kOwnPrefsResId, noName);
    if (tb::ResError() != tb::noErr) {
      tb::DisposeHandle(h);
      Fail();
    }
  }
  tb::UseResFile(saved);
}

// Hands the stored block of the type to take (which checks it); nothing when there is none.
void ReadBlockResource(int16_t resFile, tb::OSType type, bool (*take)(const uint8_t*, int32_t)) {
  const int16_t saved = tb::CurResFile();
  tb::UseResFile(resFile);
  tb::Handle h = tb::Get1Resource(type, kOwnPrefsResId);
  if (h != nullptr && *h != nullptr && tb::GetHandleSize(h) <= kMaxOwnPrefsBlock) {
    take(reinterpret_cast<const uint8_t*>(*h), tb::GetHandleSize(h));
  }
  if (h != nullptr) tb::ReleaseResource(h);
  tb::UseResFile(saved);
}

void WriteOwnPrefsResources(int16_t resFile) {
  const std::vector<uint8_t> list = PackListSettings();
  WriteBlockResource(resFile, kListSettingsType, list.data(), static_cast<int32_t>(list.size()));
  uint8_t palettes[kInfoBoxOptionsSize];
  PackInfoBoxOptions(palettes);
  if (!gError) WriteBlockResource(resFile, kPaletteOptionsType, palettes, kInfoBoxOptionsSize);
  uint8_t shown[kPaletteShownSize];
  PackPaletteShownFlags(shown);
  if (!gError) WriteBlockResource(resFile, kPaletteShownType, shown, kPaletteShownSize);
  std::vector<uint8_t> fonts(kTextFontTableSize);
  PackTextFontTable(fonts.data());
  if (!gError) WriteBlockResource(resFile, kTextFontsType, fonts.data(), kTextFontTableSize);
  uint8_t editor[kEdShowPrefsSize];
  PackEdShowPrefs(editor);
  if (!gError) WriteBlockResource(resFile, kEdShowPrefsType, editor, kEdShowPrefsSize);
}

void ReadOwnPrefsResources(int16_t resFile) {
  ReadBlockResource(resFile, kListSettingsType, UnpackListSettings);
  ReadBlockResource(resFile, kPaletteOptionsType, UnpackInfoBoxOptions);
  ReadBlockResource(resFile, kPaletteShownType, UnpackPaletteShownFlags);
  ReadBlockResource(resFile, kTextFontsType, UnpackTextFontTable);
  ReadBlockResource(resFile, kEdShowPrefsType, UnpackEdShowPrefs);
}

void CloseReadRef() {
  if (gReadRef == 0) return;
  CloseResFileRef(gReadRef);
  CloseFileRef(gReadRef);
}

}  // namespace

void GetPrefsFileName(char* buffer) {
  if (buffer == nullptr) return;
  char text[256];
  tb::getindstring(text, kFolderNameList, kPrefsNameItem);
  std::snprintf(buffer, 32, "%.31s", text);
}

bool ReadPrefsHeader(int16_t* ref) {
  if (ref != nullptr) *ref = 0;
  SetPrefsVolumeName(nullptr);
  if (gReadRef != 0) {
    CloseReadRef();
    FreeFileRef(&gReadRef);
  }
  char name[32];
  GetPrefsFileName(name);
  if (name[0] == '\0') return false;
  ItemInfo info{};
  if (GetDirItemInfo(kPrefsDirRef, name, &info) != 0) return false;  // no file yet
  int16_t fref = 0;
  if (MakeFileRef(kPrefsDirRef, name, &fref) != 0) return false;
  bool ok = info.kind == 3 && (info.finderFlags & 0x8000) == 0 && info.type == static_cast<int32_t>(PrefsFileType()) &&
            info.creator == static_cast<int32_t>(PrefsFileType());
  ok = ok && OpenResFileRef(fref, tb::fsRdPerm) == 0;
  ok = ok && OpenFileRef(fref, tb::fsRdPerm) == 0 && SetFileRefBuffer(fref, kPrefsBufferSize) == 0;
  PrefsFileHeader header{};
  ok = ok && ReadFileRef(fref, sizeof header, &header) == 0;
  ok = ok && header.byteOrder == kPrefsByteOrder && header.version == kPrefsVersion;
  ok = ok && header.volName[0] <= 31;
  if (!ok) {
    CloseResFileRef(fref);
    CloseFileRef(fref);
    FreeFileRef(&fref);
    SetAsidePrefsItem(name);  // quitting then writes a new file
    return false;
  }
  SetPrefsVolumeName(header.volName);
  gReadRef = fref;
  if (ref != nullptr) *ref = fref;
  return true;
}

int16_t PrefsResFile() {
  int16_t res = 0;
  if (gReadRef != 0) GetFileRefResRefNum(gReadRef, &res);
  return res;
}

int16_t ReadPrefsFile(int32_t* startFlags) {
  if (startFlags != nullptr) *startFlags = 0;
  if (gReadRef == 0) return kPrefsSectState;
  gIoRef = gReadRef;
  gError = false;
  SetParamPrefsMode(true);
  int16_t failed = 0;
  auto step = [&](int16_t section, auto&& read) {
    if (gError || failed != 0) return;
    read();
    if (gError) failed = section;
  };
  step(kPrefsSectState, [&] { ReadStateSection(startFlags); });
  step(kPrefsSect3DEnv, [] {
    // The environment section as the plan and model files carry it (its head read there). A file of
    // an earlier run holds the rendering settings and options alone (a length and 152 bytes), taken
    // as they are but made safe to use.
    int32_t at = 0;
    if (GetFileRefPos(gIoRef, &at) != 0) return Fail();
    const int16_t env = ReadEnvSect(gIoRef, 0, false);
    if (env == 0) return;
    if (SetFileRefPos(gIoRef, at) != 0) return Fail();
    if (ReadLength(0, k3DEnvPrefsSize) != k3DEnvPrefsSize) return Fail();
    uint8_t block[k3DEnvPrefsSize];
    ReadPrefsBytes(block, k3DEnvPrefsSize);
    if (gError) return;
    Set3DEnvPrefs(block);
    EnvSettings settings{};
    GetEnvSettings(&settings);
    SanitizeEnvSettings(&settings);
    SetEnvSettings(settings);
  });
  step(kPrefsSectDrawing, [] {
    Light3DSettings light{};
    ReadPrefsBytes(reinterpret_cast<uint8_t*>(&light), kLight3DSettingsSize);
    if (!gError) SetLight3DSettings(light);
  });
  step(kPrefsSectTexts, ReadTextsSection);
  step(kPrefsSectTools, ReadToolsSection);
  step(kPrefsSectAddOns, ReadAddOnSection);
  step(kPrefsSectFonts, ReadFontsSection);
  step(kPrefsSectPrint, ReadPrintSection);
  // The view state's light follows the light settings, read or not.
  ApplyPrefColors3D(false);
  SetParamPrefsMode(false);
  ReadLibCopyResource(PrefsResFile());
  ReadOwnPrefsResources(PrefsResFile());
  // The text windows' fonts were read by name: each is found again among this run's fonts.
  InitTextFontTable();
  gIoRef = 0;
  return failed;
}

int16_t WritePrefsFile(const char* name) {
  if (name == nullptr || name[0] == '\0') return tb::bdNamErr;
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "%.31s", name);
  // The open windows' views into their records, then the places of the windows still open (the plan's
  // default view loaded for the plan view blocks).
  SaveViewStates();
  StoreAllWinPlaces();
  int16_t ref = 0;
  int16_t err = CreateSaveFileRef(kPrefsDirRef, wanted, &ref);
  if (err != 0) return err;
  gError = false;
  // The resource fork: the live attributes, id 128 for every kind.
  if (CreateResFileRef(ref) != 0 || OpenResFileRef(ref, tb::fsRdWrPerm) != 0) Fail();
  if (!gError) {
    int16_t res = 0;
    GetFileRefResRefNum(ref, &res);
    if (WriteAttrResources(res, 128, false, true) != 0) Fail();
    if (!gError) WriteLibCopyResource(res);
    if (!gError) WriteOwnPrefsResources(res);
    if (CloseResFileRef(ref) != 0) Fail();
  }
  if (!gError && (OpenFileRef(ref, tb::fsWrPerm) != 0 || SetFileRefBuffer(ref, kPrefsBufferSize) != 0)) Fail();
  gIoRef = ref;
  SetParamPrefsMode(true);
  PrefsFileHeader header{};
  header.byteOrder = kPrefsByteOrder;
  header.version = kPrefsVersion;
  const unsigned char* volName = PrefsVolumeName();
  std::memcpy(header.volName, volName, 1 + (volName[0] > 31 ? 31 : volName[0]));
  WritePrefsBytes(&header, sizeof header);
  if (!gError) WriteStateSection();
  // The preferences keep the record as it stands: a date stamp renewed at each quit would make two
  // writes of the same settings differ.
  if (!gError && WriteEnvSect(gIoRef, false) != 0) Fail();
  if (!gError) {
    WritePrefsBytes(reinterpret_cast<const uint8_t*>(CurLight3D()), kLight3DSettingsSize);
  }
  if (!gError) WriteTextsSection();
  if (!gError) WriteToolsSection();
  if (!gError) {
    tb::Handle data = PackAddOnData();
    WriteHandleBlock(data);
    if (data != nullptr) tb::DisposeHandle(data);
  }
  if (!gError) WriteFontsSection();
  if (!gError) WritePrintSection();
  SetParamPrefsMode(false);
  gIoRef = 0;
  if (CloseFileRef(ref) != 0) Fail();
  CloseResFileRef(ref);
  if (gError) {
    err = GetFileRefErr(ref, false);
    DeleteFileRef(&ref);  // the new file under its temporary name; the old one is untouched
    return err != 0 ? err : tb::ioErr;
  }
  err = FinishSaveFileRef(ref, static_cast<int32_t>(PrefsFileType()), static_cast<int32_t>(PrefsFileType()));
  if (err != 0) {
    DeleteFileRef(&ref);
    return err;
  }
  FreeFileRef(&ref);
  return 0;
}

void WritePrefsBytes(const void* data, int32_t count) {
  if (gError) return;
  if (count < 0 || gIoRef == 0 || WriteFileRef(gIoRef, count, data) != 0) Fail();
}

void ReadPrefsBytes(void* data, int32_t count) {
  if (gError) return;
  if (count < 0 || gIoRef == 0 || count > BytesLeft() || ReadFileRef(gIoRef, count, data) != 0) Fail();
}

bool PrefsError() { return gError; }

void ResetPrefsFile() {
  if (gReadRef != 0) {
    CloseReadRef();
    FreeFileRef(&gReadRef);
  }
  CloseTempPrefsFile();
  gIoRef = 0;
  gError = false;
  SetPrefsVolumeName(nullptr);
}
