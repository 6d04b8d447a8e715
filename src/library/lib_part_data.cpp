#include "library/lib_part_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "base/temp_names.h"
#include "dialogs/alerts.h"
#include "library/eval_cache.h"
#include "library/lib_part_file.h"
#include "library/old_par_lists.h"
#include "library/old_sym2d.h"
#include "library/par_lists.h"
#include "library/prop_par_lists.h"
#include "library/sym2d_data.h"
#include "platform/emulation/te_text.h"
#include "platform/toolbox/memory.h"
#include "script/script_source.h"

namespace {

constexpr int16_t kMissing = kLibPartRefused;  // -43: absent, refused, newer or not convertible
constexpr uint8_t kDataVersion = 14;
constexpr int16_t kFirstWithParList = 5;  // older files keep their parameters in the 3D script
constexpr int32_t kNameMax = 63;
// A preview picture larger than this is not read (the section length comes from the file).
constexpr int32_t kMaxPreviewBytes = 16 * 1024 * 1024;

// The default data of a kind: door, window, object, lamp, room.
struct KindDefaults {
  tb::Handle symbol = nullptr;
  tb::Handle params = nullptr;
};
KindDefaults gDefaults[5];

int DefaultSlot(int16_t kind) {
  switch (kind) {
    case kLibKindDoor: return 0;
    case kLibKindWindow: return 1;
    case kLibKindObject:
    case kLibKindMacro: return 2;
    case kLibKindLamp: return 3;
    case kLibKindRoomStamp: return 4;
    default: return -1;
  }
}

struct KindRow {
  int16_t kind;
  int16_t fileKind;
};
constexpr KindRow kFileKinds[] = {{1, 23}, {2, 24}, {3, 22}, {4, 25}, {6, 26}, {7, 27},
                                  {8, 70}, {9, 71}, {10, 72}, {11, 73}, {12, 74}};

bool HasBlock(tb::Handle h) { return h != nullptr && *h != nullptr; }

bool ToPascal(const char* name, unsigned char* out) {
  const size_t n = name != nullptr ? std::strlen(name) : 0;
  if (n == 0 || n > static_cast<size_t>(kNameMax)) return false;
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, name, n);
  return true;
}

int16_t ReadBytes(int16_t refNum, int32_t offset, int32_t count, void* dest) {
  tb::OSErr err = tb::SetFPos(refNum, tb::fsFromStart, offset);
  if (err != tb::noErr) return err;
  int32_t got = count;
  err = tb::FSRead(refNum, &got, dest);
  if (err != tb::noErr) return err;
  return got == count ? 0 : tb::eofErr;
}

// Resizes h to length and reads the section into it; item 7 when the size cannot be had, 8 when the
// read fails.
int16_t ReadSection(int16_t refNum, const LibSectDirEntry& entry, tb::Handle h, int16_t* item) {
  SetHdlSize(h, entry.length);
  const int16_t memErr = GetMemError();
  if (memErr != 0 || GetHdlSize(h) != entry.length) {
    *item = kLibAlertMemory;
    return memErr != 0 ? memErr : kLibPartNoMemory;
  }
  if (entry.length == 0) return 0;
  const int16_t err = ReadBytes(refNum, entry.offset, entry.length, *h);
  if (err != 0) *item = kLibAlertRead;
  return err;
}

// Copies bytes of a new block into an existing handle (resized); false when memory is short.
bool CopyInto(tb::Handle to, tb::Handle from) {
  if (!HasBlock(from)) return false;
  const int32_t n = GetHdlSize(from);
  SetHdlSize(to, n);
  if (GetMemError() != 0 || GetHdlSize(to) != n) return false;
  std::memcpy(*to, *from, static_cast<size_t>(n));
  return true;
}

// The default list of a kind's parameters: A and B.
tb::Handle NewDefaultParList(int16_t kind) {
  switch (kind) {
    case kLibKindDoor: return NewParList(kind, 0.9, 2.1);
    case kLibKindWindow: return NewParList(kind, 1.2, 1.5);
    default: return NewParList(kind, 1.0, 1.0);
  }
}

void ShowDataAlert(int16_t item, const char* fileName, int16_t err) {
  if (item <= 0) return;
  StopAlertInd(kLibDataAlertList, item, fileName, err, false);
}

}  // namespace

int16_t ReadLibPartSections(int16_t kind, tb::Handle symbolData, tb::Handle parameters, tb::Handle* scriptOut,
                            const char* fileName, int16_t volume, int32_t folderId, bool* tooNewOut,
                            bool* foreignOut) {
  if (tooNewOut != nullptr) *tooNewOut = false;
  if (foreignOut != nullptr) *foreignOut = false;
  if (scriptOut != nullptr) *scriptOut = nullptr;
  if (symbolData == nullptr || parameters == nullptr) return -1;
  unsigned char pname[kNameMax + 1];
  if ((volume == 0 && folderId == 0) || !ToPascal(fileName, pname)) return kMissing;
  int16_t refNum = 0;
  int16_t err = tb::HOpenDF(volume, folderId, pname, tb::fsRdPerm, &refNum);
  if (err != tb::noErr) return err;
  tb::HNoPurge(symbolData);
  tb::HNoPurge(parameters);
  int16_t item = 0;
  tb::Handle script = nullptr;

  LibSectDirEntry req[4] = {};
  req[0].tag = kSect2DDR;
  req[1].tag = kSectPARD;
  req[2].tag = kSect2DSC;
  req[3].tag = kSect3DSC;
  // The header alone first: a file of a newer version or of the other byte order is refused before
  // its directory is read.
  LibPartFileHeader header{};
  err = ReadLibPartHeader(refNum, &header, 0, nullptr, false);
  if (err == 0 && (header.version > kLibFileVersion || header.byteOrder != kLibOwnOrder)) {
    if (tooNewOut != nullptr && header.version > kLibFileVersion) *tooNewOut = true;
    if (foreignOut != nullptr && header.byteOrder != kLibOwnOrder) *foreignOut = true;
    err = kMissing;
  } else if (err == 0 && header.version < 1) {
    err = kMissing;
  } else if (err == 0) {
    err = ReadLibPartHeader(refNum, &header, 4, req, true);
  }
  if (err != 0 && err != kMissing) item = kLibAlertHeader;

  // 2D symbol data.
  if (err == 0) err = ReadSection(refNum, req[0], symbolData, &item);
  // Files below version 5 size their parameters by the box of their old symbol header, which the
  // conversion may recompute.
  Box oldBox{0, 0, 0, 0};
  if (err == 0 && header.version < kFirstWithParList && req[0].length > 0) GetOld2DDataBox(symbolData, &oldBox);
  if (err == 0 && req[0].length > 5 &&
      (header.version < kLibFileVersion || static_cast<uint8_t>((*symbolData)[5]) < kDataVersion)) {
    // Symbol data of an older form are brought to the current one; damaged ones leave the part missing.
    const int16_t converted = Convert2DData(symbolData, header.version);
    if (converted == kLibPartNoMemory) {
      err = kLibPartNoMemory;
      item = kLibAlertMemory;
    } else if (converted != 0) {
      ShowDataAlert(kLibAlertConvert, fileName, converted);
      err = kMissing;
    }
  }
  if (err == 0 && req[0].length > 5) {
    const auto version = static_cast<uint8_t>((*symbolData)[5]);
    if (version > kDataVersion && tooNewOut != nullptr) *tooNewOut = true;
    if (version != kDataVersion) err = kMissing;
  }
  if (err == 0 && GetHdlSize(symbolData) < kSym2DHeaderSize) {
    // No 2DDR section, or a short one: the symbol is the origin alone.
    err = NewSym2DData(symbolData, true);
    if (err != 0) item = kLibAlertMemory;
  }

  // Parameters. Files below version 5 keep theirs in the "PARS" statement of their 3D script; older
  // lists are rebuilt in the current form.
  const bool oldFile = header.version < kLibFileVersion;
  if (err == 0 && header.version < kFirstWithParList) {
    OldScriptParRequest request{req[3].offset, req[3].length, kind, {oldBox.xMin, oldBox.yMin, oldBox.xMax, oldBox.yMax},
                                &item};
    err = ParListFromOld3DScript(refNum, parameters, request);
    if (err != 0) {
      ShowDataAlert(item, fileName, err);
      item = 0;
      err = kMissing;
    }
  } else if (err == 0) {
    err = ReadSection(refNum, req[1], parameters, &item);
  }
  if (err == 0 && req[1].length > 0) {
    const int32_t size = GetHdlSize(parameters);
    const uint8_t version = size > 2 ? static_cast<uint8_t>((*parameters)[2]) : 0;
    if (oldFile || version == kDataVersion - 1) {
      const int16_t converted = ConvertParList(parameters, kind, header.version);
      if (converted != 0) {
        ShowDataAlert(kLibAlertConvert, fileName, converted);
        err = kMissing;
      }
    }
  }
  if (err == 0 && req[1].length == 0 && header.version >= kFirstWithParList) {
    tb::Handle def = NewDefaultParList(kind);
    if (!CopyInto(parameters, def)) {
      err = kLibPartNoMemory;
      item = kLibAlertMemory;
    }
    if (def != nullptr) DisposeHdl(def);
  } else if (err == 0) {
    const int32_t size = GetHdlSize(parameters);
    const uint8_t version = size > 2 ? static_cast<uint8_t>((*parameters)[2]) : 0;
    if (version > kDataVersion && tooNewOut != nullptr) *tooNewOut = true;
    if (version != kDataVersion) {
      err = kMissing;
    } else if (CheckParList(*parameters, size) != 0) {
      // A damaged list is refused once, with the read alert; the part then stands missing with its
      // kind's defaults, so the alert does not come back at every redraw.
      ShowDataAlert(kLibAlertRead, fileName, -1);
      err = kMissing;
    }
  }

  // 2D script.
  if (err == 0 && scriptOut != nullptr && req[2].length > 0) {
    script = NewHdl(req[2].length);
    if (script == nullptr) {
      err = kLibPartNoMemory;
      item = kLibAlertMemory;
    } else {
      err = ReadBytes(refNum, req[2].offset, req[2].length, *script);
      if (err != 0) {
        item = kLibAlertRead;
      } else {
        emu::MakeTEWHandle(script);
        if (IsScriptTextBlank(script, 0)) KillHdl(&script);
      }
    }
  }
  if (err != 0 && script != nullptr) KillHdl(&script);
  if (err != 0 && err != kMissing) {
    ShowDataAlert(item, fileName, err);
    // A damaged header or directory does not mend itself: the part stands missing from now on, so
    // that its alert is not shown again at every redraw.
    if (item == kLibAlertHeader) err = kMissing;
  }

  tb::HPurge(symbolData);
  tb::HPurge(parameters);
  if (script != nullptr) tb::HPurge(script);
  if (scriptOut != nullptr) *scriptOut = script;
  tb::FSClose(refNum);
  return err;
}

int16_t LoadLibPartData(int32_t index) {
  if (index < 0 || index > CountLoadedLibParts()) return kMissing;
  LoadedLibPartInfo info{};
  LibPartData* data = GetLibPartDataSlot(index);
  if (data == nullptr || !GetLoadedLibPart(index, &info)) return kMissing;
  if (data->drawInstance != nullptr) return 0;  // made by the program: nothing to read
  const bool scripted = (info.flags & kLibPartHasScript2D) != 0;
  if (HasBlock(data->symbol) && HasBlock(data->params) &&
      ((data->script == nullptr && !scripted) || (HasBlock(data->script) && scripted))) {
    return 0;
  }
  DisposeLibPartData(data);
  data->symbol = tb::NewHandle(0);
  data->params = tb::NewHandle(0);
  uint16_t flags = static_cast<uint16_t>(info.flags & ~kLibPartHasScript2D);
  if (data->symbol == nullptr || data->params == nullptr) {
    SetLoadedLibPartFlags(index, flags);
    return kLibPartNoMemory;
  }
  tb::Handle script = nullptr;
  bool foreign = false;
  int16_t result = ReadLibPartSections(info.kind, data->symbol, data->params, &script, info.fileName, info.vRefNum,
                                       info.dirID, nullptr, &foreign);
  if (result == 0 || result == kLibPartNoMemory) {
    flags = static_cast<uint16_t>(flags & ~(kLibPartMissing | kLibPartForeignOrder));
  } else if (result == kMissing) {
    flags = static_cast<uint16_t>(flags | kLibPartMissing);
    if (foreign) flags = static_cast<uint16_t>(flags | kLibPartForeignOrder);
    DisposeHdl(data->symbol);
    DisposeHdl(data->params);
    const int slot = DefaultSlot(info.kind);
    if (slot >= 0 && HasBlock(gDefaults[slot].symbol) && HasBlock(gDefaults[slot].params)) {
      data->symbol = gDefaults[slot].symbol;
      data->params = gDefaults[slot].params;
    } else {
      // Kinds without defaults keep handles without blocks: the next call tries the file again.
      data->symbol = tb::NewEmptyHandle();
      data->params = tb::NewEmptyHandle();
    }
    result = 0;
  } else {
    flags = static_cast<uint16_t>(flags | kLibPartMissing);
  }
  if (result != 0) {
    if (data->symbol != nullptr) tb::EmptyHandle(data->symbol);
    if (data->params != nullptr) tb::EmptyHandle(data->params);
    if (script != nullptr) DisposeHdl(script);
    data->script = nullptr;
  } else {
    data->script = script;
    if (script != nullptr) flags = static_cast<uint16_t>(flags | kLibPartHasScript2D);
  }
  SetLoadedLibPartFlags(index, flags);
  return result;
}

tb::Handle ReadLibPart2DData(const tb::FSSpec* location, int16_t openRef) {
  int16_t refNum = openRef;
  if (openRef == 0) {
    if (location == nullptr || location->name[0] == 0) return nullptr;
    if (tb::HOpenDF(location->vRefNum, location->parID, location->name, tb::fsRdPerm, &refNum) != tb::noErr) {
      return nullptr;
    }
  }
  LibSectDirEntry req{};
  req.tag = kSect2DDR;
  LibPartFileHeader header{};
  tb::Handle data = nullptr;
  if (ReadLibPartHeader(refNum, &header, 1, &req, true) == 0 && header.version >= 1 &&
      header.version <= kLibFileVersion && header.byteOrder == kLibOwnOrder && req.length > 5) {
    data = NewHdl(req.length);
    // Data of an older form are converted; data that cannot be are refused like a failure.
    if (data != nullptr && (ReadBytes(refNum, req.offset, req.length, *data) != 0 ||
                            Convert2DData(data, header.version) != 0 || GetHdlSize(data) < kSym2DHeaderSize ||
                            static_cast<uint8_t>((*data)[5]) != kDataVersion)) {
      KillHdl(&data);
    }
  }
  if (openRef == 0) tb::FSClose(refNum);
  return data;
}

tb::Handle ReadLibPartPreview(int16_t openRef, int16_t* versionOut) {
  if (versionOut != nullptr) *versionOut = 0;
  LibSectDirEntry req{};
  req.tag = kSectGIFF;
  LibPartFileHeader header{};
  if (ReadLibPartHeader(openRef, &header, 1, &req, true) != 0 || header.version < 1 ||
      header.version > kLibFileVersion || req.length < 0) {
    return nullptr;
  }
  if (versionOut != nullptr) *versionOut = header.version;
  if (req.length == 0 || req.length > kMaxPreviewBytes) return nullptr;
  tb::Handle data = tb::NewHandleClear(req.length);
  if (data == nullptr) return nullptr;
  tb::Handle picture = nullptr;
  if (ReadBytes(openRef, req.offset, req.length, *data) == 0) DecodeGIFPict(*data, req.length, &picture);
  tb::DisposeHandle(data);
  return picture;
}

int16_t LibKindToFileKind(int16_t kind) {
  for (const KindRow& r : kFileKinds) {
    if (r.kind == kind) return r.fileKind;
  }
  return 0;
}

int16_t TypeCodeToFileKind(uint32_t typeCode) { return LibKindToFileKind(TypeCodeToLibKind(typeCode)); }

uint32_t FileKindToTypeCode(int16_t fileKind) { return LibKindToTypeCode(FileKindToLibKind(fileKind)); }

int32_t NewLargestBlock(tb::Ptr* blockOut, int32_t size) {
  if (blockOut == nullptr) return 0;
  *blockOut = nullptr;
  while (size > 0) {
    tb::Ptr p = tb::NewPtr(size);
    if (p != nullptr) {
      *blockOut = p;
      return size;
    }
    size /= 2;
  }
  return 0;
}

int16_t CopyForkBytes(int16_t fromRef, int16_t toRef, int32_t fromOffset, int32_t toOffset, int32_t count) {
  if (count <= 0) return 0;
  tb::Ptr block = nullptr;
  const int32_t chunk = NewLargestBlock(&block, count);
  if (chunk <= 0) return kLibPartNoMemory;
  tb::OSErr err = tb::SetFPos(fromRef, tb::fsFromStart, fromOffset);
  if (err == tb::noErr) err = tb::SetFPos(toRef, tb::fsFromStart, toOffset);
  int32_t left = count;
  while (err == tb::noErr && left > 0) {
    int32_t n = std::min(chunk, left);
    const int32_t want = n;
    err = tb::FSRead(fromRef, &n, block);
    if (err == tb::noErr && n != want) err = tb::eofErr;
    if (err == tb::noErr) err = tb::FSWrite(toRef, &n, block);
    left -= want;
  }
  tb::DisposePtr(block);
  return err;
}

namespace {

int16_t CopyFork(const tb::FSSpec* from, const tb::FSSpec* to, bool resource) {
  int16_t inRef = 0, outRef = 0;
  tb::OSErr err = resource ? tb::FSpOpenRF(from, tb::fsRdPerm, &inRef) : tb::FSpOpenDF(from, tb::fsRdPerm, &inRef);
  if (err != tb::noErr) return err;
  int32_t length = 0;
  err = tb::GetEOF(inRef, &length);
  if (err == tb::noErr && (length > 0 || !resource)) {
    err = resource ? tb::FSpOpenRF(to, tb::fsRdWrPerm, &outRef) : tb::FSpOpenDF(to, tb::fsRdWrPerm, &outRef);
    if (err == tb::noErr) err = tb::SetEOF(outRef, 0);
    if (err == tb::noErr) err = CopyForkBytes(inRef, outRef, 0, 0, length);
    if (outRef != 0) {
      const tb::OSErr closeErr = tb::FSClose(outRef);
      if (err == tb::noErr) err = closeErr;
    }
  }
  tb::FSClose(inRef);
  return err;
}

}  // namespace

int16_t CopyFileForks(const tb::FSSpec* from, const tb::FSSpec* to, bool withResourceFork) {
  if (from == nullptr || to == nullptr || to->name[0] == 0) return tb::paramErr;
  tb::FInfo info{};
  tb::OSErr err = tb::FSpGetFInfo(from, &info);
  if (err != tb::noErr) return err;
  // The copy is made under a temporary name in the target's folder and takes the target's name only
  // when complete: a failed copy never costs the old target.
  tb::FSSpec temp = *to;
  char tempName[40];
  std::snprintf(tempName, sizeof tempName, "~copy %.*s", 24, reinterpret_cast<const char*>(to->name + 1));
  const size_t tn = std::min<size_t>(std::strlen(tempName), std::min<size_t>(to->name[0] + 6, 30));
  temp.name[0] = static_cast<unsigned char>(tn);
  std::memcpy(temp.name + 1, tempName, tn);
  tb::FSpDelete(&temp);
  err = tb::FSpCreate(&temp, info.fdCreator, info.fdType);
  if (err != tb::noErr) return err;
  err = CopyFork(from, &temp, false);
  if (err == tb::noErr && withResourceFork) {
    const tb::OSErr rf = CopyFork(from, &temp, true);
    // A source without a resource fork has nothing to copy.
    if (rf != tb::fnfErr && rf != tb::eofErr) err = rf;
  }
  if (err == tb::noErr) err = tb::HRenameReplacing(temp.vRefNum, temp.parID, temp.name, to->name);
  if (err != tb::noErr) tb::FSpDelete(&temp);
  return err;
}

bool ResolveLibFolderRef(tb::Handle list, int32_t index) {
  int16_t flags = 0, vRefNum = 0;
  int32_t dirID = 0;
  char name[kDirListNameBytes] = {};
  if (!GetDirListItem(list, index, &flags, &dirID, &vRefNum, name, nullptr)) return false;
  if (name[0] != '/') return vRefNum != 0 && dirID != 0;
  std::string present;
  if (vRefNum != 0 && dirID != 0 && tb::DirIDToHostPath(vRefNum, dirID, nullptr, &present) == tb::noErr &&
      present == name) {
    return true;
  }
  int16_t newVol = 0;
  int32_t newDir = 0;
  if (tb::HostPathToDirID(name, &newVol, &newDir) != tb::noErr || newDir == 0) return false;
  // The same name: the entry is replaced in its place.
  return AddDirListItem(list, flags, newDir, newVol, name) >= 0;
}

int32_t ResolveLibFolderList(tb::Handle list) {
  int32_t good = 0;
  const int32_t n = CountDirList(list);
  for (int32_t i = 0; i < n; ++i) good += ResolveLibFolderRef(list, i) ? 1 : 0;
  return good;
}

namespace {

// The present host path of a folder list entry: its own full path, or its folder's; empty when none.
std::string EntryPath(tb::Handle list, int32_t index) {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  char name[kDirListNameBytes] = {};
  if (!GetDirListItem(list, index, nullptr, &dirID, &vRefNum, name, nullptr)) return {};
  if (name[0] == '/') return name;
  std::string path;
  if (dirID == 0 || tb::DirIDToHostPath(vRefNum, dirID, nullptr, &path) != tb::noErr) return {};
  return path;
}

}  // namespace

bool CanAddLibFolder(int16_t volume, int32_t folderId, tb::Handle folderList, bool showAlert) {
  std::string candidate;
  if (tb::DirIDToHostPath(volume, folderId, nullptr, &candidate) != tb::noErr || candidate.empty()) return true;
  const std::string inside = candidate.back() == '/' ? candidate : candidate + "/";
  const int32_t n = CountDirList(folderList);
  for (int32_t i = 0; i < n; ++i) {
    const std::string path = EntryPath(folderList, i);
    if (path.empty()) continue;
    if (path == candidate || path.compare(0, inside.size(), inside) == 0) {
      if (showAlert) NoteAlertInd(kLibDataAlertList, kLibAlertHoldsListed, nullptr, false);
      return false;
    }
  }
  return true;
}

int16_t InitLibPartDefaults() {
  DisposeLibPartDefaults();
  constexpr int16_t kKinds[5] = {kLibKindDoor, kLibKindWindow, kLibKindObject, kLibKindLamp, kLibKindRoomStamp};
  for (int i = 0; i < 5; ++i) {
    KindDefaults& d = gDefaults[i];
    d.symbol = NewHdl(0);
    // A room whose stamp is missing keeps its room values: the room default lists them all.
    if (kKinds[i] == kLibKindRoomStamp) NewRoomParList(&d.params);
    else d.params = NewDefaultParList(kKinds[i]);
    if (d.symbol == nullptr || d.params == nullptr || NewSym2DData(d.symbol, true) != 0) {
      DisposeLibPartDefaults();
      return kLibPartNoMemory;
    }
    tb::HNoPurge(d.symbol);
    tb::HNoPurge(d.params);
  }
  return 0;
}

void DisposeLibPartDefaults() {
  for (KindDefaults& d : gDefaults) {
    if (d.symbol != nullptr) KillHdl(&d.symbol);
    if (d.params != nullptr) KillHdl(&d.params);
  }
}

tb::Handle GetRoomDefaultParList() { return gDefaults[DefaultSlot(kLibKindRoomStamp)].params; }

bool IsLibPartDefault(tb::Handle h) {
  if (h == nullptr) return false;
  for (const KindDefaults& d : gDefaults) {
    if (h == d.symbol || h == d.params) return true;
  }
  return false;
}

void DisposeLibPartData(LibPartData* data) {
  if (data == nullptr) return;
  // What was drawn from these data is gone with them.
  if (data->symbol != nullptr || data->script != nullptr) DropAllBinData();
  for (tb::Handle* h : {&data->symbol, &data->params, &data->script}) {
    if (*h != nullptr && !IsLibPartDefault(*h)) DisposeHdl(*h);
    *h = nullptr;
  }
  // The part's file may have changed: its 3D script is inspected again.
  data->traits = data->useMask1 = data->useMask2 = 0;
  data->paramMasksAdded = false;
}

tb::Handle LibPartSymbolData(int32_t index) {
  const LibPartData* d = GetLibPartDataSlot(index);
  return d != nullptr && HasBlock(d->symbol) ? d->symbol : nullptr;
}

tb::Handle LibPartParameters(int32_t index) {
  const LibPartData* d = GetLibPartDataSlot(index);
  return d != nullptr && HasBlock(d->params) ? d->params : nullptr;
}

tb::Handle LibPartScript2D(int32_t index) {
  const LibPartData* d = GetLibPartDataSlot(index);
  return d != nullptr && HasBlock(d->script) ? d->script : nullptr;
}
