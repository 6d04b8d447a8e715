/*
 * Keeps a small table of folder references, creates files and sub-folders for temporary use, and
 * passes picture files to installed procedures picked by a one-character kind. OpenScratchSubDir
 * and GetFreeDiskSpace work from slot 0 of the table, so UseTempFolderAsScratch or SetScratchRef
 * has to fill it first. Reading a picture opens the file, recognises the kind if none was given,
 * calls the reader and closes the file; writing also gathers the file's error state. The procedure
 * table starts out null, so picture calls that reach it before SetPictFileProcs end in kFailed.
 */
#include "base/temp_names.h"

#include <cstdio>
#include <cstring>

#include "base/file_layer.h"
#include "base/report_lines.h"
#include "base/system_utils.h"
#include "base/user_break.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace {

constexpr int16_t kFailed = -1111;
constexpr int32_t kTiffBuffer = 65536;
constexpr int kMaxTempNumber = 999;

int16_t gScratch[kScratchRefCount] = {0, 0, 0, 0};
PictFileProcs gProcs{};

const int32_t kUnknownType = static_cast<int32_t>(tb::FourCC("????"));

// Turns a kind into an index for the read and write tables: '0' gives 0, '4' gives 4 and '?' gives
// 15, the last of their 16 entries. Other characters, including kind 0, give -1, which callers
// must test before indexing.
int KindIndex(char kind) {
  if (kind < '0' || kind > '?') return -1;
  return kind - '0';
}

}  // namespace

// Old slot values are overwritten without being released, so call this before references are
// stored. Slot 0 stays 0 afterwards; the result is that of the copy into slot 1.
int16_t InitScratchRefs() {
  for (int16_t& r : gScratch) r = 0;
  return CopyDirRef(kDefaultDirRef, &gScratch[1]);
}

int16_t GetScratchRef(int index) {
  return (index >= 0 && index < kScratchRefCount) ? gScratch[index] : 0;
}

void SetScratchRef(int index, int16_t dirRef) {
  if (index >= 0 && index < kScratchRefCount) gScratch[index] = dirRef;
}

int16_t UseTempFolderAsScratch() {
  int16_t volume = 0;
  int32_t folderId = 0;
  if (tb::FindFolder(tb::kOnSystemDisk, tb::kTemporaryFolderType, tb::kCreateFolder, &volume, &folderId) !=
      tb::noErr) {
    return 0;
  }
  int16_t ref = 0;
  if (NewDirRef(volume, folderId, &ref) != 0) return 0;
  // Slot 0 changes once both calls have succeeded, so a failure leaves the earlier scratch folder
  // in use.
  gScratch[0] = ref;
  return ref;
}

int16_t CreateTempFileRef(int16_t dirRef, int16_t item, int16_t* ref) {
  *ref = 0;
  tb::Str255 p;
  char name[64];
  if (item != 0) {
    tb::GetIndString(p, kTempNameList, item);
    PStrToCName31(name, p);
    // GetIndString gives an empty string for an item the list lacks; stopping here keeps an empty
    // name from reaching the delete.
    if (name[0] == 0) return tb::bdNamErr;
    int16_t volume = 0;
    int32_t folderId = 0;
    GetDirRefLoc(dirRef, &volume, &folderId);
    // The delete's result is not looked at; the creation below decides what the caller gets.
    DeleteFileC(volume, folderId, name);
    return CreateFileRef(dirRef, name, kUnknownType, kUnknownType, ref);
  }
  tb::GetIndString(p, kTempNameList, kTempBaseItem);
  char base[32];
  // 27 characters plus the three digits of 999 make 30, which stays within the 31 characters of a
  // classic Mac file name.
  size_t n = p[0] > 27 ? 27 : p[0];
  std::memcpy(base, p + 1, n);
  base[n] = 0;
  int16_t err = tb::bdNamErr;
  // Any error moves on to the next number, not just a name already taken.
  for (int i = 1; i <= kMaxTempNumber; ++i) {
    std::snprintf(name, sizeof name, "%s%d", base, i);
    err = CreateFileRef(dirRef, name, kUnknownType, kUnknownType, ref);
    if (err == 0) return 0;
  }
  return err;
}

int16_t OpenScratchSubDir(int16_t number, int16_t* dirRef) {
  *dirRef = 0;
  char name[256];
  FormatIndStr(name, kTempNameList, kScratchSubDirItem, "d", static_cast<int32_t>(number));
  if (std::strlen(name) > 31 || std::strchr(name, '\n') != nullptr) return tb::bdNamErr;
  int16_t scratch = gScratch[0];
  int16_t err = OpenSubDirRef(scratch, name, dirRef);
  if (err == 0) {
    // The name may be a link to a folder elsewhere: only the scratch folder's own sub-folder of that
    // name is emptied.
    int16_t volume = 0, subVolume = 0;
    int32_t folderId = 0, subId = 0, parent = 0;
    char own[64] = "";
    GetDirRefLoc(scratch, &volume, &folderId);
    GetDirRefLoc(*dirRef, &subVolume, &subId);
    if (subVolume != volume || GetDirNameById(subVolume, subId, &parent, own) != 0 || parent != folderId ||
        std::strcmp(own, name) != 0) {
      // The reference is released here because the caller gets 0 back and has nothing to free.
      FreeDirRef(*dirRef);
      *dirRef = 0;
      return tb::dupFNErr;
    }
    return DeleteDirTree(*dirRef, false, true, name);
  }
  return CreateSubDirRef(scratch, name, dirRef);
}

uint32_t GetFreeDiskSpace() {
  int16_t volume = 0;
  int32_t folderId = 0;
  GetDirRefLoc(gScratch[0], &volume, &folderId);
  tb::HParamBlockRec pb{};
  pb.volumeParam.ioVRefNum = volume;
  if (tb::PBHGetVInfoSync(&pb) != tb::noErr) return 0;
  // The product is formed in 64 bits and then capped: 65535 free blocks of 131072 bytes make
  // 8589803520, which is returned as 4294967295. A result of 0 can also mean that the volume could
  // not be queried.
  uint64_t bytes = uint64_t{pb.volumeParam.ioVFrBlk} * static_cast<uint32_t>(pb.volumeParam.ioVAlBlkSiz);
  return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}

// Replaces the whole record, export settings included, so SetPictExportSettings has to come after
// this call to have an effect.
void SetPictFileProcs(const PictFileProcs& procs) { gProcs = procs; }

void SetPictExportSettings(int32_t setting1, int32_t setting2) {
  gProcs.exportSetting1 = setting1;
  gProcs.exportSetting2 = setting2;
}

int16_t SniffPictFileKind(int16_t ref, char* kind) {
  if (kind == nullptr) return tb::paramErr;
  *kind = 0;
  int32_t pos = 0;
  int16_t err = GetFileRefPos(ref, &pos);
  if (err) return err;
  unsigned char b[6];
  err = ReadFileRef(ref, 6, b);
  if (err) return err;
  // The position goes back before the bytes are judged, so the reader starts where the recognition
  // did.
  err = SetFileRefPos(ref, pos);
  if (err) return err;
  // The bytes 2A 00 give 0x2A + 0 * 256 = 42, the TIFF mark in "II" order; the "MM" test below
  // looks for the same number with its bytes swapped.
  uint16_t w1 = static_cast<uint16_t>(b[2] | (b[3] << 8));  // the second word, little-endian
  if (b[0] == 'B' && b[1] == 'M') *kind = '2';
  else if (b[0] == 0xFF && b[1] == 0xD8) *kind = '5';
  else if (b[0] == 'I' && b[1] == 'I' && w1 == 42) *kind = '4';
  else if (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42) *kind = '4';
  else if (std::memcmp(b, "GIF8", 4) == 0) *kind = '6';
  else if (b[0] == 0xD7 && b[1] == 0xCD && b[2] == 0xC6 && b[3] == 0x9A) *kind = '?';
  else if (b[0] == 1 && b[1] == 0 && b[2] == 0 && b[3] == 0) *kind = '7';
  return 0;
}

int16_t ReadGIFPict(int16_t ref, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  int16_t refNum = 0;
  int16_t err = GetFileRefRefNum(ref, &refNum);
  if (err) return err;
  if (gProcs.readGif != nullptr) *picture = gProcs.readGif(refNum);
  // The reader hands back a handle and no error code, so a null handle becomes kFailed.
  return *picture != nullptr ? 0 : kFailed;
}

int16_t DecodeGIFPict(const void* bytes, int32_t size, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  if (gProcs.decodeGif == nullptr) return kFailed;
  return gProcs.decodeGif(bytes, size, picture);
}

int16_t EncodeGIFPict(tb::Handle picture, int32_t* size, tb::Handle* data, int32_t setting1, int32_t setting2) {
  if (data != nullptr) *data = nullptr;
  if (gProcs.encodeGif == nullptr || size == nullptr || data == nullptr) return kFailed;
  return gProcs.encodeGif(picture, size, data, setting1, setting2);
}

int16_t WriteGIFPict(int16_t ref, tb::Handle picture, int32_t setting1, int32_t setting2) {
  if (gProcs.encodeGif == nullptr) return kFailed;
  int32_t size = 0;
  tb::Handle data = nullptr;
  int16_t err = gProcs.encodeGif(picture, &size, &data, setting1, setting2);
  if (err == 0 && data != nullptr) {
    // A size that is negative or larger than the handle is replaced by the handle's own size, so
    // the write stays inside the block: 5000 reported for a 4096-byte handle writes 4096.
    if (size < 0 || size > tb::GetHandleSize(data)) size = tb::GetHandleSize(data);
    // The lock keeps *data from moving while the write uses the bare pointer.
    tb::HLock(data);
    err = WriteFileRef(ref, size, *data);
    tb::HUnlock(data);
  } else if (err == 0) {
    err = kFailed;
  }
  // Reached on failure too, so a handle left by a failed encoder is also released.
  if (data != nullptr) tb::DisposeHandle(data);
  return err;
}

char PictKindLetter(int16_t fileKind) {
  switch (fileKind) {
    case 48: return '0';
    case 50: return '2';
    case 52: return '4';
    case 53: return '5';
    case 54: return '6';
    case 55: return '7';
    case 63: return '?';
    // ReadPictFile takes this 0 as a request to recognise the kind from the file, while
    // WritePictFile answers it with kFailed.
    default: return 0;
  }
}

int16_t ReadPictFile(int16_t ref, char kind, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  int16_t err = OpenFileRef(ref, 1);
  if (err) return err;
  // An unrecognised file leaves the kind at 0, which KindIndex turns into -1 and so into kFailed
  // below.
  if (kind == 0) err = SniffPictFileKind(ref, &kind);
  if (err == 0) {
    BeginInterruptible(false);
    int idx = KindIndex(kind);
    if (kind == '6') {
      err = ReadGIFPict(ref, picture);
    } else if (idx < 0 || gProcs.read[idx] == nullptr) {
      err = kFailed;
    } else {
      if (kind == '4') err = SetFileRefBuffer(ref, kTiffBuffer);
      int16_t refNum = 0;
      if (err == 0) err = GetFileRefRefNum(ref, &refNum);
      if (err == 0) err = gProcs.read[idx](refNum, picture);
    }
    EndInterruptible(false);
  }
  // Once the file is open every path comes through here, and the result stays that of the
  // recognition or the reader.
  CloseFileRef(ref);
  GetFileRefErr(ref, true);
  return err;
}

int16_t WritePictFile(int16_t ref, char kind, tb::Handle image, tb::Handle picture) {
  if (image == nullptr && picture == nullptr) return tb::paramErr;
  int16_t err = OpenFileRef(ref, 2);
  if (err) return err;
  BeginInterruptible(false);
  int idx = KindIndex(kind);
  if (kind == '6') {
    err = WriteGIFPict(ref, picture, gProcs.exportSetting1, gProcs.exportSetting2);
  } else if (idx < 0 || gProcs.write[idx] == nullptr) {
    err = kFailed;
  } else {
    int16_t refNum = 0;
    err = GetFileRefRefNum(ref, &refNum);
    // The JPEG writer takes the image when there is one; a picture alone (the Save dialog's window
    // contents) goes to it too, rather than leaving it nothing to write.
    tb::Handle what = kind == '5' && image != nullptr ? image : picture;
    if (err == 0) err = gProcs.write[idx](refNum, what, gProcs.exportSetting1, kind == '5' ? 0 : gProcs.exportSetting2);
  }
  EndInterruptible(false);
  // The file's error state is taken before the close. The writer's error comes first, then this
  // one, then the close's: a writer returning 0 with -34 held here gives -34.
  int16_t sticky = GetFileRefErr(ref, false);
  int16_t cerr = CloseFileRef(ref);
  if (err == 0) err = sticky ? sticky : cerr;
  return err;
}
