#include "planfile/archive_extract.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/code_pages.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/fs_queries.h"
#include "database/plan_stream.h"
#include "M/store/env_record.h"
#include "planfile/archive_lib_hooks.h"
#include "planfile/archive_names.h"
#include "planfile/archive_write.h"
#include "planfile/plan_services.h"
#include "planfile/text_line_ends.h"
#include "platform/toolbox/files.h"

namespace {

constexpr uint16_t kOwnWord = 0x5757;    // 'WW'
constexpr uint16_t kMacWord = 0x4D4D;    // 'MM'
constexpr int32_t kHeadBytes = 20;        // kind, two dates, creator, type, depth
constexpr int32_t kCopyChunk = 65536;
constexpr int16_t kPictureKindOwn = 50;   // this platform's picture file kind
constexpr int16_t kBadSection = -1;

tb::OSType TypeOf(const char* t) {
  return (static_cast<tb::OSType>(static_cast<uint8_t>(t[0])) << 24) |
         (static_cast<tb::OSType>(static_cast<uint8_t>(t[1])) << 16) |
         (static_cast<tb::OSType>(static_cast<uint8_t>(t[2])) << 8) | static_cast<uint8_t>(t[3]);
}

int16_t Read(void* data, int32_t n) {
  int32_t count = n;
  const int16_t err = StreamRead(PlanRefNum(), &count, data);
  if (err != 0) return err;
  return count == n ? 0 : tb::eofErr;
}

// One path component as the archive holds it: a plain name.
bool ValidComponent(const unsigned char* p) {
  if (p[0] == 0) return false;
  if ((p[0] == 1 && p[1] == '.') || (p[0] == 2 && p[1] == '.' && p[2] == '.')) return false;
  for (int i = 1; i <= p[0]; ++i) {
    const unsigned char c = p[i];
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

// The folder of that name in parent, made when missing. An item of the name that is a file or an
// alias is refused: nothing is made through it.
int16_t EnterFolder(int16_t volume, int32_t parent, const unsigned char* name, int32_t* folder) {
  unsigned char n[256];
  std::memcpy(n, name, static_cast<size_t>(name[0]) + 1);
  tb::CInfoPBRec pb{};
  pb.hFileInfo.ioNamePtr = n;
  pb.hFileInfo.ioVRefNum = volume;
  pb.hFileInfo.ioDirID = parent;
  pb.hFileInfo.ioFDirIndex = 0;
  const int16_t err = tb::PBGetCatInfoSync(&pb);
  if (err == tb::fnfErr) return tb::DirCreate(volume, parent, name, folder);
  if (err != tb::noErr) return err;
  if ((pb.hFileInfo.ioFlAttrib & tb::kioFlAttribDirMask) == 0) return tb::dirNFErr;
  *folder = pb.dirInfo.ioDrDirID;
  return 0;
}

std::vector<ArchiveRename> gRenames;

std::string CName(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

bool ItemExists(int16_t volume, int32_t folder, const unsigned char* name) {
  tb::FInfo info{};
  int32_t dir = 0;
  return tb::HGetFInfo(volume, folder, name, &info) == tb::noErr || GetDirID(volume, folder, name, &dir) == 0;
}

// A name beside `name` that no item of the folder has (length-prefixed, 256 bytes); false when none
// of the numbered names is free.
bool FreeSiblingName(int16_t volume, int32_t folder, const unsigned char* name, unsigned char* out) {
  std::vector<std::string> taken{CName(name)};
  for (int i = 0; i < 1000; ++i) {
    std::memcpy(out, name, static_cast<size_t>(name[0]) + 1);
    MakeUniqueSiblingName(static_cast<int32_t>(taken.size()), taken, out);
    if (!ItemExists(volume, folder, out)) return true;
    taken.push_back(CName(out));
  }
  return false;
}

// Whether the data forks of two files of the folder hold the same bytes.
bool SameDataFork(int16_t volume, int32_t folder, const unsigned char* a, const unsigned char* b) {
  int16_t ra = 0, rb = 0;
  if (tb::HOpenDF(volume, folder, a, tb::fsRdPerm, &ra) != tb::noErr) return false;
  if (tb::HOpenDF(volume, folder, b, tb::fsRdPerm, &rb) != tb::noErr) {
    tb::FSClose(ra);
    return false;
  }
  int32_t sa = 0, sb = 0;
  bool same = tb::GetEOF(ra, &sa) == tb::noErr && tb::GetEOF(rb, &sb) == tb::noErr && sa == sb;
  std::vector<char> ba(kCopyChunk), bb(kCopyChunk);
  for (int32_t left = sa; same && left > 0;) {
    int32_t na = left < kCopyChunk ? left : kCopyChunk;
    int32_t nb = na;
    same = tb::FSRead(ra, &na, ba.data()) == tb::noErr && tb::FSRead(rb, &nb, bb.data()) == tb::noErr && na == nb &&
           std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) == 0;
    left -= na;
  }
  tb::FSClose(ra);
  tb::FSClose(rb);
  return same;
}

// Copies n bytes from the plan file's position into the open file ref.
int16_t CopyFromPlan(int16_t ref, int32_t n) {
  std::vector<char> buf(static_cast<size_t>(n < kCopyChunk ? n : kCopyChunk));
  while (n > 0) {
    int32_t chunk = n < kCopyChunk ? n : kCopyChunk;
    int16_t err = Read(buf.data(), chunk);
    if (err != 0) return err;
    err = tb::FSWrite(ref, &chunk, buf.data());
    if (err != tb::noErr) return err;
    n -= chunk;
  }
  return 0;
}

}  // namespace

int16_t ConvertForeignFile(int16_t volume, int32_t folderId, const unsigned char* name, tb::OSType creator,
                           tb::OSType type, uint8_t* partsMissing, uint16_t ownWord) {
  static const char* const kPartTypes[] = {".CPS", ".FPS", ".RPS", ".SPS", ".WPS", "DSYM", "ESYM",
                                           "GSYM", "LSYM", "MSYM", "RSYM", "WSYM"};
  for (const char* t : kPartTypes) {
    if (TypeOf(t) != type) continue;
    // Library part files go to the library's converter; without one the file stays as extracted and
    // the part counts as missing.
    const auto convert = GetArchiveLibHooks().convertPartFile;
    if (convert != nullptr) return convert(volume, folderId, name, type, partsMissing, ownWord);
    if (partsMissing != nullptr) *partsMissing = 1;
    return -1;
  }
  if (type == TypeOf("TEXT") || type == TypeOf("DODA")) {
    return ConvertTextFile(volume, folderId, name, creator, type, ownWord, false);
  }
  static const char* const kSettingsTypes[] = {"CEIL", "COLU", "HATC", "ROOF", "WALL"};
  for (const char* t : kSettingsTypes) {
    if (TypeOf(t) == type) return ConvertTextFile(volume, folderId, name, creator, type, ownWord, true);
  }
  return 0;
}

void ClearArchiveRenames() { gRenames.clear(); }

const std::vector<ArchiveRename>& ArchiveRenames() { return gRenames; }

int16_t ExtractArchiveParts(const PlanFileHeader& header, uint8_t* partsMissing, int32_t length) {
  int32_t bodyStart = 0;
  int16_t err = StreamGetPos(PlanRefNum(), &bodyStart);
  if (err != 0) return err;
  int32_t left = 0;
  err = PlanBytesLeft(PlanRefNum(), &left);
  if (err != 0) return err;
  if (length < 0 || length > left || length < kHeadBytes + 8) return kBadSection;
  // The target: the first library folder that still exists under its name. Without one nothing can
  // be placed: the section is passed over and its file counts as missing.
  int32_t libFolder = 0;
  int16_t volume = 0;
  if (FindValidDirListItem(ActiveLibList(), 0, &libFolder, &volume, nullptr) < 0 || libFolder == 0) {
    if (partsMissing != nullptr) *partsMissing = 1;
    return StreamSkip(length);
  }

  int16_t kind = 0, depth = 0;
  uint32_t created = 0, modified = 0, creator = 0, type = 0;
  const bool swapped = SwapOnRead();
  err = StreamReadShort(PlanRefNum(), &kind);
  // The dates are read as they lie: the other platform's are converted from its clock.
  if (err == 0) err = Read(&created, 4);
  if (err == 0) err = Read(&modified, 4);
  if (err == 0) err = StreamReadLong(PlanRefNum(), reinterpret_cast<int32_t*>(&creator));
  if (err == 0) err = StreamReadLong(PlanRefNum(), reinterpret_cast<int32_t*>(&type));
  if (err == 0) err = StreamReadShort(PlanRefNum(), &depth);
  if (err != 0) return err;
  if (swapped) {
    created = ConvMacTime(created);
    modified = ConvMacTime(modified);
  }

  // Files that need nothing on this platform: the other platform's own pictures and, from an archive
  // of this platform, the converted copies.
  int32_t pictType = 0;
  GetFileKindInfo(kPictureKindOwn, nullptr, nullptr, nullptr, &pictType, nullptr);
  if ((swapped && type == static_cast<tb::OSType>(pictType)) || (!swapped && (kind == 9 || kind == 10))) {
    return StreamSetPos(PlanRefNum(), tb::fsFromStart, bodyStart + length);
  }

  if (depth < 1 || depth > kMaxEmbedDepth) return kBadSection;
  int64_t total = kHeadBytes + 8;
  std::vector<std::vector<unsigned char>> path;
  for (int16_t i = 0; i < depth; ++i) {
    int32_t l = 0;
    err = StreamReadLong(PlanRefNum(), &l);
    if (err != 0) return err;
    if (l < 2 || l > kMaxEmbedNameLen) return kBadSection;
    total += 4 + static_cast<int64_t>(l);
    if (total > length) return kBadSection;
    std::vector<unsigned char> p(static_cast<size_t>(l));
    err = Read(p.data(), l);
    if (err != 0) return err;
    if (p[0] + 1 != l || !ValidComponent(p.data())) return kBadSection;
    path.push_back(std::move(p));
  }
  int32_t dataSize = 0, rsrcSize = 0;
  err = StreamReadLong(PlanRefNum(), &dataSize);
  if (err == 0) err = StreamReadLong(PlanRefNum(), &rsrcSize);
  if (err != 0) return err;
  if (dataSize < 0 || rsrcSize < 0 || total + dataSize + rsrcSize != length) return kBadSection;

  // The names on disk: an archive of the other platform is mapped to valid, unique names.
  const bool fromMac = swapped && header.byteOrder == kMacWord;
  int16_t mapFolder = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char* p = path[i].data();
    if (!fromMac) continue;
    TranslatePStrFrom(p, static_cast<int16_t>(kMacWord));
    if (MapArchivePathName(p, i + 1 < path.size() ? kFolderType : type, &mapFolder) != 0) return tb::memFullErr;
    if (!ValidComponent(p)) return kBadSection;
  }
  int32_t folder = libFolder;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    err = EnterFolder(volume, folder, path[i].data(), &folder);
    if (err != 0) return err;
  }
  const unsigned char* archiveName = path.back().data();
  // A folder or an alias of that name is left alone. A file of that name is the user's own: it is
  // never replaced. The archive's file is made beside it under a free name, and kept only when its
  // bytes differ.
  unsigned char madeName[256] = {};
  std::memcpy(madeName, archiveName, static_cast<size_t>(archiveName[0]) + 1);
  bool besideOld = false;
  tb::FInfo old{};
  if (tb::HGetFInfo(volume, folder, archiveName, &old) == tb::noErr) {
    if ((old.fdFlags & tb::kIsAlias) != 0) return tb::dupFNErr;
    if (!FreeSiblingName(volume, folder, archiveName, madeName)) return tb::dupFNErr;
    besideOld = true;
  } else if (int32_t existing = 0; GetDirID(volume, folder, archiveName, &existing) == 0) {
    return tb::dupFNErr;
  }
  const unsigned char* fileName = madeName;
  err = tb::HCreate(volume, folder, fileName, creator, type);
  if (err != tb::noErr) return err;
  if (dataSize > 0) {
    int16_t ref = 0;
    err = tb::HOpenDF(volume, folder, fileName, tb::fsRdWrPerm, &ref);
    if (err == 0) {
      err = CopyFromPlan(ref, dataSize);
      const int16_t closeErr = tb::FSClose(ref);
      if (err == 0) err = closeErr;
    }
  }
  // The resource fork is this platform's Finder information: nothing of it is kept.
  if (err == 0 && rsrcSize > 0) err = StreamSkip(rsrcSize);
  if (err == 0 && (header.byteOrder == kOwnWord) != (OwnByteOrder() == kOwnWord)) {
    ConvertForeignFile(volume, folder, fileName, creator, type, partsMissing, OwnByteOrder());
  }
  if (err != 0) {
    tb::HDelete(volume, folder, fileName);
    return err;
  }
  if (besideOld) {
    if (SameDataFork(volume, folder, archiveName, fileName)) {
      // The library holds this very file already: it stays as it is.
      tb::HDelete(volume, folder, fileName);
      fileName = archiveName;
    } else {
      gRenames.push_back({CName(archiveName), CName(fileName)});
    }
  }
  if (fileName == madeName) SetFileDates(volume, folder, fileName, created, modified);
  // The background picture of the 3D environment is the file just made (when its name fits the
  // environment's file reference).
  if (kind == kEmbedBackground && fileName[0] <= 31) SetBackgroundSpec(volume, folder, fileName);
  tb::FlushVol(nullptr, volume);
  return 0;
}
