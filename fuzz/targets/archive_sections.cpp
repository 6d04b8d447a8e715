// The body of an embedded-file section of an archive plan extracted into a scratch library folder:
// whatever the bytes say, nothing may appear outside that folder. The input is the body; its length
// is the section's.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <string>

#include "base/folder_lists.h"
#include "database/plan_stream.h"
#include "fuzz_target.h"
#include "planfile/archive_extract.h"
#include "planfile/archive_names.h"
#include "planfile/archive_write.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"

namespace {

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) out.insert(e->d_name);
  closedir(d);
  return out;
}

// The library folder sits two levels down in the scratch folder, which only this process uses, so
// that an escape from it shows in the folders above it and no other process's files are seen.
std::string OuterDir() { return mxfuzz::ScratchDir() + "/outer"; }
std::string LibDir() { return OuterDir() + "/lib"; }

// A library folder "lib" in the scratch folder, the only one in the library folder list.
int32_t UseScratchLibrary(int16_t vol) {
  const std::string lib = LibDir();
  emu::RemoveHostTree(lib);
  mkdir(OuterDir().c_str(), 0700);
  mkdir(lib.c_str(), 0700);
  int32_t libDir = 0;
  tb::HostPathToDirID(lib, &vol, &libDir);
  tb::Handle list = NewDirList();
  AddDirListItem(list, 0, libDir, vol, "lib");
  SetLibFolderList(&list);
  return libDir;
}

}  // namespace

MX_FUZZ_TARGET(archive_sections) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  UseScratchLibrary(vol);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/input", data, size)) return 0;
  const std::set<std::string> before = Names(mxfuzz::ScratchDir());
  const std::set<std::string> outerBefore = Names(OuterDir());
  tb::Str255 name;
  tb::CopyCStringToPascal("input", name);
  int16_t ref = 0;
  if (tb::HOpenDF(vol, dir, name, tb::fsRdPerm, &ref) != tb::noErr) return 0;
  ResetPlanStream();
  SetPlanRefNum(ref);
  ResetArchiveNameMap();
  PlanFileHeader header{};
  // An input ending in 'M' is read as an archive of the other platform.
  header.byteOrder = size > 0 && data[size - 1] == 'M' ? 0x4D4D : 0x5757;
  SetSwapOnRead(header.byteOrder != 0x5757);
  uint8_t missing = 0;
  ExtractArchiveParts(header, &missing, static_cast<int32_t>(size));
  tb::FSClose(ref);
  ResetPlanStream();
  if (Names(mxfuzz::ScratchDir()) != before || Names(OuterDir()) != outerBefore) std::abort();
  emu::RemoveHostTree(LibDir());
  DisposeLibFolderList();
  return 0;
}

MX_FUZZ_SEEDS(archive_sections) {
  // A part file two folders below the library folder, embedded by the archive writer.
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  UseScratchLibrary(vol);
  const std::string parts = LibDir() + "/Doors";
  mkdir(parts.c_str(), 0700);
  mkdir((parts + "/Inner").c_str(), 0700);
  int32_t inner = 0;
  tb::HostPathToDirID(parts + "/Inner", &vol, &inner);
  tb::Str255 part;
  tb::CopyCStringToPascal("Door.gsm", part);
  tb::HCreate(vol, inner, part, 0x4D564458, 0x4453594D);
  mxfuzz::WriteHostFile(parts + "/Inner/Door.gsm", std::string("door part bytes\r\n"));
  tb::Str255 name;
  tb::CopyCStringToPascal("seed", name);
  tb::HDelete(vol, dir, name);
  int16_t ref = 0;
  if (tb::HCreate(vol, dir, name, 0, 0) == tb::noErr && tb::HOpenDF(vol, dir, name, tb::fsRdWrPerm, &ref) == tb::noErr) {
    ResetPlanStream();
    SetPlanRefNum(ref);
    EmbedFile(kEmbedLibPart, -1, vol, inner, part, false);
    tb::FSClose(ref);
    ResetPlanStream();
    const std::string bytes = mxfuzz::ReadHostFile(mxfuzz::ScratchDir() + "/seed");
    // The section's body, without its head.
    if (bytes.size() > 6) out.Add("seed-door-two-folders-deep", bytes.substr(6));
  }
  emu::RemoveHostTree(LibDir());
  DisposeLibFolderList();
}
