/*
 * Keeps a copy of each added part in gParts and builds the part's file from that copy, so a change
 * alters the copy first and then writes the file whole. Adding a part makes the temporary folder
 * on first use, writes the file, records the copy and enters the part in the loaded library. The
 * setters find the copy again through the FSSpec that adding gave back, and do nothing for a spec
 * they don't know. Clearing drops copies, library entries and folder together, after which adding
 * can start afresh.
 */
#include "support/script_parts.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "library/lib_files.h"
#include "library/lib_load.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "library/script_sources.h"
#include "platform/emulation/run_folder.h"

namespace {

// scripts[i] holds script kind i + 1. hasParams tells records that were set, even to nothing, from
// the default parameters.
struct Part {
  tb::OSType type = 0;
  std::string scripts[5];
  std::string params;
  bool hasParams = false;
};

// An empty gRoot means there is no folder yet; gVol and gDir locate the same folder for the file
// calls.
std::string gRoot;
int16_t gVol = 0;
int32_t gDir = 0;
std::map<std::string, Part> gParts;

// Makes the keys of gParts, so that parts are found whatever the case of their names.
std::string Upper(const std::string& s) {
  std::string u = s;
  UpperStr(u.data());
  return u;
}

std::string NameOf(const tb::FSSpec* source) {
  return std::string(reinterpret_cast<const char*>(source->name + 1), source->name[0]);
}

// mkdtemp writes the folder's real name over the X's, so the template has to be a writable array.
bool Folder() {
  if (!gRoot.empty()) return true;
  char templ[] = "/tmp/mxpartsXXXXXX";
  if (mkdtemp(templ) == nullptr) return false;
  gRoot = templ;
  return tb::HostPathToDirID(gRoot, &gVol, &gDir) == tb::noErr;
}

// The name becomes a Pascal string, its length in byte 0 and its characters after it, and must fit
// the spec's field.
tb::FSSpec SpecOf(const std::string& name) {
  tb::FSSpec spec{};
  spec.vRefNum = gVol;
  spec.parID = gDir;
  spec.name[0] = static_cast<unsigned char>(name.size());
  std::memcpy(spec.name + 1, name.data(), name.size());
  return spec;
}

// Runs parallel to Part::scripts: entry i is the section tag of scripts[i].
const uint32_t kTags[5] = {kSectPRSC, kSect2DSC, kSect3DSC, kSectUISC, kSectVLSC};

// Writes the file of a part as it now is.
int16_t WriteFile(const std::string& name, const Part& part) {
  // The date is read before the old file is deleted and put back after the close, so a date set by
  // a test outlives later rewrites.
  const tb::FSSpec spec = SpecOf(name);
  uint32_t date = 0;
  const bool hadDate = GetFileModDate(&spec, &date) == 0;
  tb::FSpDelete(&spec);
  tb::OSErr err = tb::FSpCreate(&spec, tb::FourCC("MVDX"), part.type, 0);
  if (err != tb::noErr) return err;
  const int16_t kind = LibPartKindOfType(part.type);
  int16_t ref = 0;
  err = tb::FSpOpenDF(&spec, tb::fsRdWrPerm, &ref);
  if (err != tb::noErr) return err;
  if (kind == 0) {
    // A text (its one script) or a picture (a few bytes).
    const std::string& text = part.type == tb::FourCC("TEXT") ? part.scripts[0] : std::string("PICT");
    int32_t n = static_cast<int32_t>(text.size());
    if (n > 0) err = tb::FSWrite(ref, &n, text.data());
  } else {
    LibPartFileHeader header{};
    tb::Handle directory = nullptr;
    // Drops the last extension: "Door.x" gives "Door". A name without a dot, or with its only dot
    // in front, stays whole.
    const std::string title = name.substr(0, name.rfind('.') == 0 ? name.size() : name.rfind('.'));
    err = InitLibPartHeader(&header, &directory, title.c_str(), kind, 0);
    // The sections start behind the header and a full-sized directory; that room is set aside now
    // because the directory is written last.
    const int32_t first = kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize;
    if (err == 0) err = tb::SetEOF(ref, first);
    if (err == 0) err = tb::SetFPos(ref, tb::fsFromStart, first);
    for (int i = 0; i < 5 && err == 0; ++i) {
      const std::string& s = part.scripts[i];
      if (!s.empty()) {
        err = AddLibSectFromBytes(ref, kTags[i], 0, s.data(), static_cast<int32_t>(s.size()), &header, directory);
      }
    }
    if (err == 0) {
      // The records behind a parameter list header.
      tb::Handle pard = NewParList(kind, 1.0, 1.0);
      if (pard == nullptr) err = -108;
      if (err == 0 && part.hasParams) {
        // The header NewParList made is kept except for its length and count, which must match the
        // records given. It is edited in a local copy and stored through *pard read anew, since
        // resizing a handle can move its block.
        ParListHeader head{};
        std::memcpy(&head, *pard, sizeof head);
        head.recordLength = static_cast<int32_t>(part.params.size());
        head.recordCount = static_cast<int16_t>(CountParRecords(part.params.data(), head.recordLength));
        SetHdlSize(pard, kParListHeaderSize + head.recordLength);
        std::memcpy(*pard, &head, sizeof head);
        if (!part.params.empty()) std::memcpy(*pard + kParListHeaderSize, part.params.data(), part.params.size());
      }
      // A parameter section is written even when none were set; it then holds the list as
      // NewParList made it.
      if (err == 0) err = AddLibSectFromBytes(ref, kSectPARD, 0, *pard, GetHdlSize(pard), &header, directory);
      if (pard != nullptr) DisposeHdl(pard);
    }
    if (err == 0) err = WriteLibPartDir(ref, &header, directory);
    if (directory != nullptr) DisposeHdl(directory);
  }
  // The file is closed after a failed write too, and the earlier error is the one reported.
  const tb::OSErr closeErr = tb::FSClose(ref);
  if (err == 0) err = closeErr;
  if (err == 0 && hadDate) SetFileModDate(&spec, date);
  return err;
}

// A type without a library part kind is only registered as a file; the others get an entry in the
// loaded library, dated as the file is.
void Enter(const std::string& name, const Part& part) {
  const int16_t kind = LibPartKindOfType(part.type);
  if (kind == 0) {
    RegisterLibFile(name.c_str(), gVol, gDir, 0);
    return;
  }
  // A part added again under its name keeps its entry, so the library doesn't list it twice.
  if (FindLibPartByFileName(name.c_str(), true) > 0) return;
  const tb::FSSpec spec = SpecOf(name);
  uint32_t date = 0;
  GetFileModDate(&spec, &date);
  LoadedLibPartInfo info{};
  std::snprintf(info.title, sizeof info.title, "%s", name.substr(0, name.rfind('.') == 0 ? name.size() : name.rfind('.')).c_str());
  std::snprintf(info.fileName, sizeof info.fileName, "%s", name.c_str());
  info.vRefNum = gVol;
  info.dirID = gDir;
  info.kind = kind;
  info.searchKind = kind;
  info.tool = DefaultToolOfKind(kind);
  info.modDate = date;
  AppendLoadedLibPart(info);
}

// Gives null for a spec outside the folder or a name never added. The name handed back is spelled
// as in the spec, and WriteFile uses it for the file.
Part* Find(const tb::FSSpec* source, std::string* name) {
  if (source == nullptr || source->vRefNum != gVol || source->parID != gDir) return nullptr;
  *name = NameOf(source);
  const auto it = gParts.find(Upper(*name));
  return it == gParts.end() ? nullptr : &it->second;
}

}  // namespace

int16_t AddScriptPart(const char* name, tb::OSType fileType, tb::FSSpec* source) {
  if (name == nullptr || name[0] == '\0' || std::strlen(name) > 31) return tb::bdNamErr;
  if (!Folder()) return tb::dirNFErr;
  // The engine reads the files through the library's file side.
  InstallScriptSources();
  Part part;
  part.type = fileType;
  const int16_t err = WriteFile(name, part);
  if (err != 0) return err;
  // Reached only when the file was written, so a failure leaves gParts and the loaded library as
  // they were.
  gParts[Upper(name)] = part;
  Enter(name, part);
  if (source != nullptr) *source = SpecOf(name);
  return 0;
}

void SetScriptPartText(const tb::FSSpec* source, int16_t scriptKind, const std::string& text) {
  std::string name;
  Part* p = Find(source, &name);
  if (p == nullptr || scriptKind < 1 || scriptKind > 5) return;
  // Kind 3 goes to scripts[2], which is written under kSect3DSC; a text part uses scripts[0] for
  // any kind from 1 to 5.
  p->scripts[p->type == tb::FourCC("TEXT") ? 0 : scriptKind - 1] = text;
  WriteFile(name, *p);
}

void SetScriptPartParams(const tb::FSSpec* source, const void* params, int32_t length) {
  std::string name;
  Part* p = Find(source, &name);
  if (p == nullptr) return;
  // Null or a length of 0 or less sets an empty record list, which is not the same as leaving the
  // default parameters.
  p->params.assign(static_cast<const char*>(params), params != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
  p->hasParams = true;
  WriteFile(name, *p);
}

void SetScriptPartModDate(const tb::FSSpec* source, uint32_t date) {
  std::string name;
  if (Find(source, &name) != nullptr) SetFileModDate(source, date);
}

// Uses the same writer as the parts, but the file is neither recorded in gParts nor entered in the
// library, and is deleted once read.
std::string ScriptPartFileBytes(const char* title, tb::OSType fileType, const std::vector<std::string>& scripts,
                                const std::string& params) {
  if (title == nullptr || !Folder() || LibPartKindOfType(fileType) == 0) return {};
  Part part;
  part.type = fileType;
  part.params = params;
  part.hasParams = !params.empty();
  for (size_t i = 0; i < scripts.size() && i < 5; ++i) part.scripts[i] = scripts[i];
  // WriteFile takes the last extension off again, so a title with a dot survives: "A.b" is written
  // as "A.b.bytes" and titled "A.b".
  const std::string name = std::string(title) + ".bytes";
  if (WriteFile(name, part) != 0) return {};
  std::ifstream in(gRoot + "/" + name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const tb::FSSpec spec = SpecOf(name);
  tb::FSpDelete(&spec);
  return bytes;
}

void ClearScriptParts() {
  gParts.clear();
  ResetLoadedLib();
  ClearLibFiles();
  // The tree is removed while gRoot still names it; emptying gRoot afterwards makes the next
  // Folder call create a new one.
  if (!gRoot.empty()) emu::RemoveHostTree(gRoot);
  gRoot.clear();
  gVol = 0;
  gDir = 0;
}
