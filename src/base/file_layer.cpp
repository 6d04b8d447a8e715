/*
 * Hands out small integer references to folders and files and does folder work, buffered reading
 * and writing, safe saves and resource fork work through them. The records sit in two growing
 * tables; the stored names and the wanted names of safe saves run parallel to the file table and
 * share its index. File calls mostly pass through CheckRef and Sticky, so the first error stays in
 * the record and later calls answer it until it is cleared, while entry 0 keeps errors that have
 * no reference to stay in. InitFileRefs must run first, since the order in which it makes the
 * fixed references gives them their numbers. The last part works on file specs, names and line
 * text, mostly without references.
 */
#include "base/file_layer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/string_compare.h"
#include "base/temp_names.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace {

constexpr int32_t kGrowBy = 20;
// One name takes 31 characters and its ending zero, so longer names must be refused or cut before
// they are stored.
constexpr int32_t kNameSlot = 32;
constexpr int16_t kNotOpenErr = -38;
constexpr int16_t kLastKind = 75;
// The line end has to fit too while a line is read, so a line with a bare LF may have 4095
// characters and one with CR LF 4094.
constexpr int32_t kLineRoomForCount = 4096;
constexpr size_t kSpecNameMax = 63;  // a spec's name is one item name of a Str63

// The tables are relocatable blocks: a record pointer may go stale at any call that can move
// memory, which is why the methods fetch it again after such calls.
tb::Handle gDirTab = nullptr;   // entries 0..gDirCount
// The highest number the table has room for, not how many are in use; the block holds one entry
// more, for entry 0.
int32_t gDirCount = 0;
// No entry below the hint is free. Allocation moves it past the entry taken and freeing moves it
// back, so the lowest free number is found without a scan from 1.
int32_t gDirHint = 1;
tb::Handle gFileTab = nullptr;  // entries 0..gFileCount
int32_t gFileCount = 0;
int32_t gFileHint = 1;
tb::Handle gNamePool = nullptr;
std::vector<std::string> gWantedNames;  // per file reference: the wanted name of a safe save
// Both procedures are null until set, and kinds that are not built in are then answered with
// false.
AddOnFileKindProc gAddOnKindInfo = nullptr;
AddOnKindTestProc gAddOnKindTest = nullptr;

// These three do not check the index; callers keep it within 0 to the table's count.
DirRefRec* DirAt(int32_t i) { return reinterpret_cast<DirRefRec*>(*gDirTab) + i; }
FileRefRec* FileAt(int32_t i) { return reinterpret_cast<FileRefRec*>(*gFileTab) + i; }
char* NameAt(int32_t i) { return *gNamePool + static_cast<ptrdiff_t>(i) * kNameSlot; }

DirRefRec* Dir(int16_t ref) {
  if (gDirTab == nullptr || ref < 1 || ref > gDirCount) return nullptr;
  return DirAt(ref);
}

// Gives null for 0, for a number out of range and for an entry that is not in use, so one test by
// the caller covers all three.
FileRefRec* File(int16_t ref) {
  if (gFileTab == nullptr || ref < 1 || ref > gFileCount) return nullptr;
  FileRefRec* f = FileAt(ref);
  return (f->flags & kFileRefInUse) ? f : nullptr;
}

// Before set-up there is no entry 0 to read, and the answer is the same file-not-found error that
// set-up puts there.
int16_t Entry0Err() { return gFileTab ? FileAt(0)->error : tb::fnfErr; }
void SetEntry0Err(int16_t err) {
  if (gFileTab) FileAt(0)->error = err;
}

// The reference's sticky error, the entry-0 error for reference 0, rfNumErr for a reference not in use.
int16_t CheckRef(int16_t ref, FileRefRec** out) {
  *out = nullptr;
  // The answer can be 0 here once the entry-0 error was cleared, with no record given. Callers
  // therefore test the record pointer as well as the error.
  if (ref == 0) return Entry0Err();
  FileRefRec* f = File(ref);
  if (f == nullptr) return tb::rfNumErr;
  *out = f;
  return f->error;
}

// Records an error only when none is recorded yet, but returns the one passed in: after a failed
// read, a failed seek answers its own error while the record still names the read.
int16_t Sticky(FileRefRec* f, int16_t err) {
  if (err != 0 && f->error == 0) f->error = err;
  return err;
}

// Adds 20 entries and, for files, the matching name slots and wanted names. The count is raised
// last, so after a failure the old entries stay valid and the unused room is simply not seen. The
// first call makes 21 entries and sets the count to 20.
bool GrowTable(tb::Handle* tab, int32_t* count, size_t entrySize, bool isFile) {
  int32_t newCount = *count + kGrowBy;
  tb::Size newSize = static_cast<tb::Size>(static_cast<size_t>(newCount + 1) * entrySize);
  if (*tab == nullptr) {
    *tab = tb::NewHandleClear(newSize);
    if (*tab == nullptr) return false;
  } else {
    // The old size is asked of the block and not worked out from the count, because an earlier try
    // may have enlarged the table and then failed on the name pool.
    tb::Size old = tb::GetHandleSize(*tab);
    tb::SetHandleSize(*tab, newSize);
    if (tb::MemError() != tb::noErr || tb::GetHandleSize(*tab) != newSize) return false;
    // New entries must be zero: a clear in-use bit is what marks them as free.
    std::memset(**tab + old, 0, static_cast<size_t>(newSize - old));
  }
  // The pool and the wanted names are indexed by the file number without a check, so they must
  // cover the new entries before the count does.
  if (isFile) {
    tb::Size poolSize = (newCount + 1) * kNameSlot;
    if (gNamePool == nullptr) {
      gNamePool = tb::NewHandleClear(poolSize);
      if (gNamePool == nullptr) return false;
    } else {
      tb::Size old = tb::GetHandleSize(gNamePool);
      tb::SetHandleSize(gNamePool, poolSize);
      if (tb::MemError() != tb::noErr || tb::GetHandleSize(gNamePool) != poolSize) return false;
      std::memset(*gNamePool + old, 0, static_cast<size_t>(poolSize - old));
    }
    gWantedNames.resize(static_cast<size_t>(newCount + 1));
  }
  *count = newCount;
  return true;
}

// Takes the lowest free number, growing the table when there is none; the second pass then finds
// the first new entry.
int16_t AllocDir(int16_t* out) {
  *out = 0;
  for (;;) {
    for (int32_t i = gDirHint; i <= gDirCount; ++i) {
      if ((DirAt(i)->flags & 1) == 0) {
        // A reused entry must not keep the visit position or location of the folder it stood for
        // before.
        std::memset(DirAt(i), 0, sizeof(DirRefRec));
        DirAt(i)->flags = 1;
        gDirHint = i + 1;
        *out = static_cast<int16_t>(i);
        return 0;
      }
    }
    // References are 16 bits wide. Counts go up in steps of 20, so 32760 is the last one: another
    // 20 would give 32780, above 32767.
    if (gDirCount + kGrowBy > INT16_MAX || !GrowTable(&gDirTab, &gDirCount, sizeof(DirRefRec), false)) {
      return tb::memFullErr;
    }
  }
}

// Works as AllocDir does, and also clears the entry's name slot and wanted name so that nothing of
// an earlier file shows through.
int16_t AllocFile(int16_t* out) {
  *out = 0;
  for (;;) {
    for (int32_t i = gFileHint; i <= gFileCount; ++i) {
      if ((FileAt(i)->flags & kFileRefInUse) == 0) {
        std::memset(FileAt(i), 0, sizeof(FileRefRec));
        FileAt(i)->flags = kFileRefInUse;
        // The slot's distance from the start of the pool: reference 3 has its name at 96. It stays
        // right when the pool moves, as a pointer would not.
        FileAt(i)->nameOffset = i * kNameSlot;
        std::memset(NameAt(i), 0, kNameSlot);
        gWantedNames[static_cast<size_t>(i)].clear();
        gFileHint = i + 1;
        *out = static_cast<int16_t>(i);
        return 0;
      }
    }
    if (gFileCount + kGrowBy > INT16_MAX || !GrowTable(&gFileTab, &gFileCount, sizeof(FileRefRec), true)) {
      return tb::memFullErr;
    }
  }
}

// Frees the entry without writing held bytes or closing a fork, so an open file needs CloseFileRef
// first. The caller vouches for the number.
void ReleaseFile(int16_t ref) {
  FileRefRec* f = FileAt(ref);
  // The error moves to entry 0 before the record is wiped, so it can still be asked for with
  // reference 0.
  SetEntry0Err(f->error);
  if (f->buffer) tb::DisposeHandle(f->buffer);
  std::memset(f, 0, sizeof *f);
  gWantedNames[static_cast<size_t>(ref)].clear();
  if (ref < gFileHint) gFileHint = ref;
}

// Makes a file reference; on failure out is 0 and entry 0 holds the error.
int16_t NewFileRef(int16_t volume, int32_t folderId, const char* name, int16_t* out) {
  *out = 0;
  // Tested before an entry is taken, so a refused name uses up no number.
  if (!IsItemName(name)) {
    SetEntry0Err(tb::bdNamErr);
    return tb::bdNamErr;
  }
  int16_t ref = 0;
  int16_t err = AllocFile(&ref);
  if (err) {
    SetEntry0Err(err);
    return err;
  }
  FileRefRec* f = FileAt(ref);
  f->volume = volume;
  f->folderId = folderId;
  // The slot has room for 31 characters and the zero; this copy relies on the name check above.
  std::strcpy(NameAt(ref), name);
  *out = ref;
  return 0;
}

const char* StoredName(int16_t ref) { return NameAt(ref); }

// --- FileBuf ---

struct BufHdr {
  // Counts data bytes only; the block is larger by the header.
  int32_t capacity;
  // Measured from the start of the block, header included. It marks the next byte to hand out when
  // reading and the place of the next byte when writing.
  int32_t offset;
  // When reading, the bytes from the offset on that were not handed out yet; when writing, the
  // bytes waiting just before the offset.
  int32_t held;
  // Tells which of the two meanings the held count has.
  int32_t dirty;
  // The line end in use: 0 none, 1 CR, 2 LF, 3 CR LF. The two fields below are the byte that is
  // searched for and the number of bytes taken off.
  uint8_t kind;
  uint8_t character;
  uint8_t length;
  uint8_t zero[5];
};
// The data is found by adding kFileBufHeader to the block's start, so the constant and the struct
// must agree.
static_assert(sizeof(BufHdr) == kFileBufHeader);

// Gives a copy. Changes to it count only after WriteHdr, and a copy taken before FlushFileBuf is
// out of date after it.
BufHdr ReadHdr(tb::Handle b) {
  BufHdr h;
  std::memcpy(&h, *b, sizeof h);
  return h;
}
void WriteHdr(tb::Handle b, const BufHdr& h) { std::memcpy(*b, &h, sizeof h); }

// Empties the buffer and brings the file's mark to where the user of the reference believes it is.
// Waiting bytes are written; unread bytes are given back by moving the mark: with 100 bytes read
// ahead and 30 handed out, it goes back 70.
int16_t FlushFileBuf(FileRefRec* f) {
  if (f->buffer == nullptr) return 0;
  BufHdr h = ReadHdr(f->buffer);
  int16_t err = 0;
  if (h.held > 0) {
    if (h.dirty) {
      int32_t n = h.held;
      // The waiting bytes end at the offset. After 10 bytes are put into an empty buffer the
      // offset is 34 and the write starts at 24, right behind the header.
      err = tb::FSWrite(f->refNum, &n, *f->buffer + h.offset - h.held);
    } else {
      err = tb::SetFPos(f->refNum, tb::fsFromMark, -h.held);
    }
  }
  // The buffer is emptied after an error too, so bytes that could not be written are not tried
  // again; the caller learns of it from the result.
  h.offset = kFileBufHeader;
  h.held = 0;
  h.dirty = 0;
  WriteHdr(f->buffer, h);
  return err;
}

// Refills an empty buffer with one read of its capacity. End of file with at least one byte read is a
// success.
int16_t FillFileBuf(FileRefRec* f, BufHdr* h) {
  int32_t n = h->capacity;
  int16_t err = tb::FSRead(f->refNum, &n, *f->buffer + kFileBufHeader);
  if (err == tb::eofErr && n > 0) err = 0;
  // The caller's copy and the stored header are both brought up to date, so reading can go on with
  // the copy.
  h->offset = kFileBufHeader;
  h->held = err ? 0 : n;
  h->dirty = 0;
  WriteHdr(f->buffer, *h);
  return err;
}

// While a safe save is pending, the answer is the name the file is going to have, not the
// temporary one it has on the disk.
int16_t WantedOrStored(int16_t ref, std::string* out) {
  FileRefRec* f = File(ref);
  if (f == nullptr) return tb::rfNumErr;
  *out = (f->flags & kFileRefTempName) ? gWantedNames[static_cast<size_t>(ref)] : std::string(StoredName(ref));
  return 0;
}

bool EndsWithNoCase(const std::string& name, const char* tail) {
  size_t n = std::strlen(tail);
  // Something must stand before the tail: "a.txt" ends with ".txt", but ".txt" alone does not
  // count. An empty tail never matches.
  if (n == 0 || name.size() <= n) return false;
  return EqualStrNoCase(name.c_str() + (name.size() - n), tail);
}

bool FileExistsAt(int16_t volume, int32_t folderId, const char* name, ItemInfo* info) {
  ItemInfo tmp{};
  // Any error of the lookup, not just a missing item, reads as not there.
  return GetItemInfo(volume, folderId, name, info ? info : &tmp) == 0;
}

// A name for a file in `folderId` that no file there has: the base followed by a number.
std::string FreeNameIn(int16_t volume, int32_t folderId, const std::string& base) {
  for (int i = 1; i < 1000; ++i) {
    // 27 characters and at most three digits make 30, which stays within the 31 of an item name.
    std::string cand = base.substr(0, 27) + std::to_string(i);
    if (!FileExistsAt(volume, folderId, cand.c_str(), nullptr)) return cand;
  }
  // With all 999 numbers taken, the base comes back unchanged although it may be in use.
  return base;
}

// Puts the file `from` in its place as `to` (both in one folder): when `to` exists, the contents are
// exchanged and the old contents, now under `from`, deleted; else `from` is renamed. At no point are
// both the old and the new contents gone. *placed tells whether the new contents are under `to`,
// which they can be even when the result is an error (the old contents could not be deleted).
int16_t ReplaceByName(int16_t volume, int32_t folderId, const char* from, const char* to, bool* placed) {
  *placed = false;
  if (FileExistsAt(volume, folderId, to, nullptr)) {
    int16_t err = ExchangeFilesC(volume, folderId, from, folderId, to);
    if (err) return err;
    *placed = true;
    tb::Str63 p;
    CNameToPName(from, p);
    // After the exchange the old contents bear the name `from`, and references open under it are
    // closed before the delete. In a safe save that includes the reference being renamed, whose
    // stored name is still the temporary one.
    CloseFileRefsAt(volume, folderId, p);
    return DeleteFileC(volume, folderId, from);
  }
  int16_t err = RenameFileC(volume, folderId, from, to);
  *placed = err == 0;
  return err;
}

// Clears the whole slot first, so no end of a longer former name remains, and cuts the new name to
// 31 characters.
void SetStoredName(int16_t ref, const std::string& name) {
  std::memset(NameAt(ref), 0, kNameSlot);
  std::memcpy(NameAt(ref), name.c_str(), std::min<size_t>(name.size(), kNameSlot - 1));
}

// Writes a Pascal string: the length byte, then the characters, cut to max. The target needs max +
// 1 bytes.
void SetPName(tb::StringPtr out, const char* c, size_t max) {
  size_t n = std::strlen(c);
  if (n > max) n = max;
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, c, n);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

void DisposeFileRefs() {
  // Buffers belong to the records, so they must go before the table that holds the only handles to
  // them. Waiting bytes are not written and files are not closed.
  if (gFileTab) {
    for (int32_t i = 1; i <= gFileCount; ++i) {
      FileRefRec* f = FileAt(i);
      if ((f->flags & kFileRefInUse) && f->buffer) tb::DisposeHandle(f->buffer);
    }
  }
  if (gDirTab) tb::DisposeHandle(gDirTab);
  if (gFileTab) tb::DisposeHandle(gFileTab);
  if (gNamePool) tb::DisposeHandle(gNamePool);
  // With everything back at its starting value, the next GrowTable makes new blocks, and a second
  // call of this method finds nothing to do.
  gDirTab = gFileTab = gNamePool = nullptr;
  gDirCount = gFileCount = 0;
  gDirHint = gFileHint = 1;
  gWantedNames.clear();
}

// Starts again from empty tables, so references made before the call are void. With nothing in
// use, numbers are given in order: folders 1 system, 2 preferences, 3 default, 4 and up the
// application's folder; files 1 to 3 further down. Changing the order changes what the numbers
// mean.
int16_t InitFileRefs() {
  DisposeFileRefs();
  if (!GrowTable(&gDirTab, &gDirCount, sizeof(DirRefRec), false) ||
      !GrowTable(&gFileTab, &gFileCount, sizeof(FileRefRec), true)) {
    return tb::memFullErr;
  }
  int16_t err = 0;
  int16_t ref = 0;
  int16_t volume = 0;
  int32_t folderId = 0;
  GetSysFolder(&volume, &folderId);
  err = NewDirRef(volume, folderId, &ref);
  if (err == 0) {
    // Without a preferences folder the system folder takes its place, so number 2 is given out in
    // any case.
    if (GetPrefsFolder(&volume, &folderId) != 0) GetSysFolder(&volume, &folderId);
    err = NewDirRef(volume, folderId, &ref);
  }
  if (err == 0) {
    GetDefaultFolder(&volume, &folderId);
    err = NewDirRef(volume, folderId, &ref);
  }
  int16_t appVol = 0;
  int32_t appDir = 0;
  GetAppFolder(&appVol, &appDir);
  // Stops at the first failure, as do the steps after it, since a skipped number would shift those
  // that follow.
  for (int16_t i = 4; err == 0 && i <= kLastFixedDirRef; ++i) err = NewDirRef(appVol, appDir, &ref);
  char appName[32];
  int16_t appRes = 0;
  GetAppFileName(appName, &appRes);
  if (err == 0) {
    GetDirRefLoc(kDefaultDirRef, &volume, &folderId);
    err = NewFileRef(volume, folderId, appName, &ref);
    // The resource file number is taken over as it is; when it is not 0, OpenResFileRef treats the
    // fork as already open.
    if (err == 0) FileAt(ref)->resRefNum = appRes;
  }
  // Has no location yet; it is made here so that it gets number 2 and the next one number 3.
  if (err == 0) err = NewFileRef(0, 0, "AUXFILE", &ref);
  if (err == 0) {
    int16_t ownVol = 0;
    int32_t ownDir = 0;
    GetAppFileLoc(appName, &ownVol, &ownDir, &appRes);
    err = NewFileRef(ownVol, ownDir, appName, &ref);
    if (err == 0) FileAt(ref)->resRefNum = appRes;
  }
  // Entry 0 is cleared last, because the calls above may have left an error in it. From here on it
  // answers file not found until another failure is recorded.
  std::memset(DirAt(0), 0, sizeof(DirRefRec));
  std::memset(FileAt(0), 0, sizeof(FileRefRec));
  FileAt(0)->error = tb::fnfErr;
  return err;
}

// Points the fixed references from 4 on back at the default folder, leaving out 22 to 28. An error
// does not stop the loop; the first one is returned.
int16_t ResetFolderRefs() {
  int16_t err = 0;
  for (int16_t i = 4; i <= kLastFixedDirRef; ++i) {
    if (i >= 22 && i <= 28) continue;
    // CopyDirRef writes through its target pointer when that is 0, so it gets a variable of its
    // own and not the loop counter.
    int16_t target = i;
    int16_t e = CopyDirRef(kDefaultDirRef, &target);
    if (e && !err) err = e;
  }
  return err;
}

void FileLayerNop() {}

// ---------------------------------------------------------------------------------------------
// Folder references

void GetDirRefLoc(int16_t dirRef, int16_t* volume, int32_t* folderId) {
  // There is no error result: an unknown reference reads as volume 0 and folder 0, and callers
  // such as the deletes test for that.
  DirRefRec* d = Dir(dirRef);
  if (volume) *volume = d ? d->volume : 0;
  if (folderId) *folderId = d ? d->folderId : 0;
}

void SetDirRefLoc(int16_t dirRef, int16_t volume, int32_t folderId) {
  DirRefRec* d = Dir(dirRef);
  if (d == nullptr) return;
  d->flags |= 1;
  d->volume = volume;
  d->folderId = folderId;
  // A visit position belongs to the folder it was made in, so a new location starts at the first
  // item.
  d->enumIndex = 0;
}

// On failure the caller's reference is 0; a null pointer is allowed when the number is not wanted.
int16_t NewDirRef(int16_t volume, int32_t folderId, int16_t* dirRef) {
  int16_t ref = 0;
  int16_t err = AllocDir(&ref);
  if (dirRef) *dirRef = ref;
  if (err) return err;
  SetDirRefLoc(ref, volume, folderId);
  return 0;
}

DirRefRec* GetDirRefRec(int16_t dirRef) { return Dir(dirRef); }

// A target of 0 asks for a new reference; any other target is overwritten in place and keeps its
// number.
int16_t CopyDirRef(int16_t dirRef, int16_t* target) {
  DirRefRec* d = Dir(dirRef);
  if (d == nullptr || target == nullptr) return tb::paramErr;
  if (*target == 0) {
    // The values are read out first because making a reference may grow the table, and the record
    // pointer would then be stale.
    int16_t volume = d->volume;
    int32_t folderId = d->folderId;
    return NewDirRef(volume, folderId, target);
  }
  // The whole record is copied here, visit position included, whereas a new reference starts its
  // visit at the beginning.
  DirRefRec* t = Dir(*target);
  if (t == nullptr) return tb::paramErr;
  *t = *Dir(dirRef);
  return 0;
}

// Targets of 0 are skipped, so one or two can be set as well. An unknown source gives the targets
// volume 0 and folder 0.
void CopyDirRefLocs(int16_t dirRef, int16_t target1, int16_t target2, int16_t target3) {
  int16_t volume = 0;
  int32_t folderId = 0;
  GetDirRefLoc(dirRef, &volume, &folderId);
  for (int16_t t : {target1, target2, target3}) {
    if (t != 0) SetDirRefLoc(t, volume, folderId);
  }
}

int16_t OpenSubDirRef(int16_t dirRef, const char* name, int16_t* newRef) {
  if (newRef) *newRef = 0;
  DirRefRec* d = Dir(dirRef);
  if (d == nullptr) return tb::paramErr;
  int16_t volume = d->volume;
  int32_t folderId = d->folderId;
  char item[32];
  if (name == nullptr || std::strlen(name) > 31) return tb::bdNamErr;
  std::strcpy(item, name);
  // Resolving an alias can change the volume, the folder and the name, so it works on local copies
  // and the record of the parent stays as it was.
  int16_t err = ResolveNameAlias(&volume, &folderId, item, true);
  if (err) return err;
  int32_t id = 0;
  err = GetFolderIdByName(volume, folderId, item, &id);
  if (err) return err;
  return NewDirRef(volume, id, newRef);
}

// CreateDirC replaces the parent's id with that of the new folder, and the reference is made from
// that.
int16_t CreateSubDirRef(int16_t dirRef, const char* name, int16_t* newRef) {
  if (newRef) *newRef = 0;
  DirRefRec* d = Dir(dirRef);
  if (d == nullptr) return tb::paramErr;
  int16_t volume = d->volume;
  int32_t folderId = d->folderId;
  int16_t err = CreateDirC(volume, &folderId, name);
  if (err == 0) {
    err = NewDirRef(volume, folderId, newRef);
    // A folder for which no reference can be had is removed again, so a failure leaves nothing
    // behind. A null name means the folder itself.
    if (err) DeleteFileC(volume, folderId, nullptr);
  }
  tb::FlushVol(nullptr, volume);
  return err;
}

// The position counts the items delivered so far: 0 means none yet, and -1 a visit that has ended.
void StartDirEnum(int16_t dirRef) {
  if (DirRefRec* d = Dir(dirRef)) d->enumIndex = 0;
}

int16_t NextDirItem(int16_t dirRef, ItemInfo* info) {
  DirRefRec* d = Dir(dirRef);
  if (d == nullptr) return tb::fnfErr;
  // The catalog index is 16 bits wide and one above the position. The last usable position is
  // 32766, which asks for item 32767; the next would wrap round. An ended visit stays ended until
  // StartDirEnum.
  if (d->enumIndex < 0 || d->enumIndex >= INT16_MAX) {
    d->enumIndex = -1;
    return tb::fnfErr;
  }
  int16_t err = GetIndItemInfo(d->volume, d->folderId, static_cast<int16_t>(d->enumIndex + 1), info);
  d = Dir(dirRef);
  // Whatever the error was, it ends the visit and is answered as file not found, the sign for
  // callers that there are no more items.
  if (err) {
    d->enumIndex = -1;
    return tb::fnfErr;
  }
  ++d->enumIndex;
  return 0;
}

// Makes the next call deliver the same index again, as is needed when the item just delivered was
// deleted and the rest moved down by one. A visit that has ended or not begun is left alone.
void StepBackDirEnum(int16_t dirRef) {
  DirRefRec* d = Dir(dirRef);
  if (d != nullptr && d->enumIndex > 0) --d->enumIndex;
}

int16_t GetDirItemInfo(int16_t dirRef, const char* name, ItemInfo* info) {
  DirRefRec* d = Dir(dirRef);
  if (d == nullptr) return tb::paramErr;
  return GetItemInfo(d->volume, d->folderId, name, info);
}

// The guard in front of the folder deletes. With a name given, the folder with this id must still
// bear it, compared without case; a null name skips that test.
int16_t CheckDirName(int16_t volume, int32_t folderId, const char* name) {
  // Unknown and freed references read as zeros and end here, before a delete could start from
  // them.
  if (volume == 0 || folderId == 0) return tb::fnfErr;
  if (name == nullptr) return 0;
  char own[64];
  int32_t parent = 0;
  if (GetDirNameById(volume, folderId, &parent, own) != 0) return tb::fnfErr;
  return EqualStrNoCase(own, name) ? 0 : tb::fnfErr;
}

// Deletes the folder with what is in it. The reference itself stays in use; only DeleteDirRef
// gives it back.
int16_t DeleteDirTree(int16_t dirRef, bool keepAt, bool closeOpen, const char* name) {
  int16_t volume = 0;
  int32_t folderId = 0;
  GetDirRefLoc(dirRef, &volume, &folderId);
  int16_t err = CheckDirName(volume, folderId, name);
  if (err) return err;
  err = DeleteFolderTree(volume, folderId, keepAt, closeOpen);
  tb::FlushVol(nullptr, volume);
  return err;
}

int16_t DeleteDirRef(int16_t dirRef, const char* name) {
  // Fixed references are answered as a success, with nothing deleted.
  if (dirRef <= kLastFixedDirRef) return 0;
  DirRefRec* d = Dir(dirRef);
  if (d == nullptr) return tb::paramErr;
  int16_t volume = d->volume;
  int32_t folderId = d->folderId;
  int16_t err = CheckDirName(volume, folderId, name);
  if (err) return err;
  err = DeleteFileC(volume, folderId, nullptr);
  tb::FlushVol(nullptr, volume);
  // The reference is given back even when the folder could not be deleted; after a failed name
  // check it is kept, because that returned earlier.
  FreeDirRef(dirRef);
  return err;
}

// Fixed references are left alone, because their numbers are used as constants.
void FreeDirRef(int16_t dirRef) {
  if (dirRef <= kLastFixedDirRef) return;
  DirRefRec* d = Dir(dirRef);
  if (d == nullptr) return;
  std::memset(d, 0, sizeof *d);
  if (dirRef < gDirHint) gDirHint = dirRef;
}

int16_t GetRefVolInfo(int16_t reference, bool isFolder, ItemInfo* info) {
  int16_t volume = 0;
  if (isFolder) {
    DirRefRec* d = Dir(reference);
    if (d == nullptr) return tb::paramErr;
    volume = d->volume;
  } else {
    FileRefRec* f = nullptr;
    int16_t err = CheckRef(reference, &f);
    // A sticky error on the file does not matter here, since the volume is known from the record
    // alone.
    if (f == nullptr) return err;
    volume = f->volume;
  }
  return GetVolInfoOf(volume, info);
}

// ---------------------------------------------------------------------------------------------
// File references

int16_t MakeFileRef(int16_t dirRef, const char* name, int16_t* ref) {
  *ref = 0;
  DirRefRec* d = Dir(dirRef);
  if (d == nullptr || !IsItemName(name)) {
    SetEntry0Err(d == nullptr ? tb::paramErr : tb::bdNamErr);
    return Entry0Err();
  }
  int16_t volume = d->volume;
  int32_t folderId = d->folderId;
  char item[32];
  std::strcpy(item, name);
  // The alias is resolved now, so the reference names the file it leads to and later calls need
  // not follow it.
  int16_t err = ResolveNameAlias(&volume, &folderId, item, false);
  if (err) {
    SetEntry0Err(err);
    return err;
  }
  return NewFileRef(volume, folderId, item, ref);
}

// The search replaces the start folder with the one where the item was found, and the reference is
// made for that place.
int16_t FindFileRefInTree(int16_t dirRef, const char* name, int16_t* ref) {
  *ref = 0;
  int16_t volume = 0;
  int32_t folderId = 0;
  GetDirRefLoc(dirRef, &volume, &folderId);
  int16_t err = FindItemInTree(&volume, &folderId, name);
  if (err) {
    SetEntry0Err(err);
    return err;
  }
  return NewFileRef(volume, folderId, name, ref);
}

// A spec may carry 63 characters but a reference only 31. A longer name is refused and not cut,
// since a cut name could be that of another file.
int16_t SpecToFileRef(const tb::FSSpec* spec, int16_t* ref) {
  *ref = 0;
  if (spec == nullptr || spec->name[0] > 31) {
    SetEntry0Err(spec == nullptr ? tb::paramErr : tb::bdNamErr);
    return Entry0Err();
  }
  char name[32];
  PNameToC(name, spec->name);
  return NewFileRef(spec->vRefNum, spec->parID, name, ref);
}

// The spec is all zeros when the reference is not in use. During a safe save it names the
// temporary file, which is the one on the disk.
void FileRefToSpec(int16_t ref, tb::FSSpec* spec) {
  if (spec == nullptr) return;
  std::memset(spec, 0, sizeof *spec);
  FileRefRec* f = File(ref);
  if (f == nullptr) return;
  spec->vRefNum = f->volume;
  spec->parID = f->folderId;
  SetPName(spec->name, StoredName(ref), 31);
}

// The result is the volume, not an error; 0 says there is no such reference. The name needs 32
// bytes.
int16_t GetFileRefLoc(int16_t ref, int16_t* volume, int32_t* folderId, tb::StringPtr name) {
  FileRefRec* f = File(ref);
  if (f == nullptr) {
    if (volume) *volume = 0;
    if (folderId) *folderId = 0;
    if (name) name[0] = 0;
    return 0;
  }
  if (volume) *volume = f->volume;
  if (folderId) *folderId = f->folderId;
  if (name) SetPName(name, StoredName(ref), 31);
  return f->volume;
}

namespace {
int16_t PathToRefCommon(const char* path, bool isFolder, int16_t* reference, bool resolve) {
  *reference = 0;
  int16_t volume = 0;
  int32_t folderId = 0;
  // Folder paths are not resolved further, and their errors are only returned; entry 0 records
  // failures of file references.
  if (isFolder) {
    int16_t err = PathToLoc(path, &volume, &folderId, nullptr);
    if (err) return err;
    return NewDirRef(volume, folderId, reference);
  }
  char name[32];
  int16_t err = PathToLoc(path, &volume, &folderId, name);
  if (err == 0 && resolve) err = ResolveNameAlias(&volume, &folderId, name, false);
  if (err) {
    SetEntry0Err(err);
    return err;
  }
  return NewFileRef(volume, folderId, name, reference);
}
}  // namespace

int16_t PathToRef(const char* path, bool isFolder, int16_t* reference) {
  return PathToRefCommon(path, isFolder, reference, false);
}

int16_t PathToRefResolved(const char* path, bool isFolder, int16_t* reference) {
  return PathToRefCommon(path, isFolder, reference, true);
}

// A missing reference gives an empty text and 0. A pending safe save gives the path of its
// temporary file, unlike GetFileRefName, which gives the wanted name.
int16_t GetFileRefPath(int16_t reference, bool isFolder, char* text) {
  if (text == nullptr) return 0;
  text[0] = 0;
  if (isFolder) {
    DirRefRec* d = Dir(reference);
    if (d == nullptr) return 0;
    return GetPathText(d->volume, d->folderId, nullptr, text);
  }
  FileRefRec* f = File(reference);
  if (f == nullptr) return 0;
  return GetPathText(f->volume, f->folderId, StoredName(reference), text);
}

int16_t GetRefPath(int16_t reference, bool isFolder, char* text) { return GetFileRefPath(reference, isFolder, text); }

// The result counts the ending zero: "abc" gives 4, and an empty or unknown name gives 1. The
// buffer needs up to 256 bytes.
int16_t GetFileRefName(int16_t ref, char* name) {
  std::string n;
  if (WantedOrStored(ref, &n) != 0 || name == nullptr) {
    if (name) name[0] = 0;
    return 1;
  }
  if (n.size() > 255) n.resize(255);
  std::memcpy(name, n.c_str(), n.size() + 1);
  return static_cast<int16_t>(n.size() + 1);
}

int16_t CreateFileRef(int16_t dirRef, char* name, int32_t type, int32_t creator, int16_t* ref) {
  *ref = 0;
  DirRefRec* d = Dir(dirRef);
  if (d == nullptr || name == nullptr) {
    SetEntry0Err(tb::paramErr);
    return tb::paramErr;
  }
  int16_t volume = d->volume;
  int32_t folderId = d->folderId;
  // Type and creator both 0 ask for a safe save: the file is made under a temporary name, and the
  // name passed in is kept until RenameFileRef puts the file in its place.
  bool temp = type == 0 && creator == 0;
  // The wanted name of a safe save is checked now, before anything is made under the temporary name.
  if (!IsItemName(name)) {
    SetEntry0Err(tb::bdNamErr);
    return tb::bdNamErr;
  }
  std::string wanted = name;
  std::string useName = wanted;
  if (temp) {
    tb::Str255 p;
    GetTempSaveName(p);
    char tmp[32];
    PStrToCName31(tmp, p);
    useName = tmp;
    // Another safe save pending in the same folder keeps its temporary file: take another name.
    for (int32_t i = 1; i <= gFileCount; ++i) {
      FileRefRec* o = FileAt(i);
      if ((o->flags & kFileRefInUse) && (o->flags & kFileRefTempName) && o->volume == volume &&
          o->folderId == folderId && EqualStrNoCase(NameAt(i), useName.c_str())) {
        useName = FreeNameIn(volume, folderId, useName.substr(0, 27));
        break;
      }
    }
    // A file left under this name by a save that never finished would make the create fail. There
    // is usually none, so the result is not looked at.
    DeleteFileC(volume, folderId, useName.c_str());
    // The file has a placeholder type and creator until FinishSaveFileRef sets the real ones.
    type = static_cast<int32_t>(tb::FourCC("????"));
    creator = static_cast<int32_t>(tb::FourCC("????"));
  }
  int16_t err = CreateFileC(volume, folderId, useName.c_str(), creator, type);
  if (err == 0 && temp) {
    // The file of a safe save is the owner's alone until it takes its place.
    tb::Str63 p;
    CNameToPName(useName.c_str(), p);
    err = tb::HSetOwnerOnly(volume, folderId, p);
    if (err) DeleteFileC(volume, folderId, useName.c_str());
  }
  if (err == 0) {
    err = NewFileRef(volume, folderId, useName.c_str(), ref);
    // Without a reference nobody could reach the new file, so it is removed. NewFileRef has
    // already put the error into entry 0.
    if (err) {
      DeleteFileC(volume, folderId, useName.c_str());
    } else if (temp) {
      // The flag and the wanted name go together: the name is read only when the flag is set.
      FileAt(*ref)->flags |= kFileRefTempName;
      gWantedNames[static_cast<size_t>(*ref)] = wanted;
    }
  } else {
    SetEntry0Err(err);
  }
  tb::FlushVol(nullptr, volume);
  return err;
}

// For a pending safe save newName is ignored and the file takes its wanted name, replacing a file
// that has it. Otherwise this is a plain rename to newName.
int16_t RenameFileRef(int16_t ref, const char* newName) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  int16_t volume = f->volume;
  int32_t folderId = f->folderId;
  std::string from = StoredName(ref);
  std::string target;
  if (f->flags & kFileRefTempName) {
    target = gWantedNames[static_cast<size_t>(ref)];
    if (target.size() > 31) return Sticky(f, tb::bdNamErr);
    bool placed = false;
    err = ReplaceByName(volume, folderId, from.c_str(), target.c_str(), &placed);
    // The record is fetched again, because the calls made in between may have moved the table.
    f = File(ref);
    if (placed) {
      // The new contents are under the wanted name even if the old ones could not be deleted: the
      // reference follows them, never the temporary name that may now hold the old contents.
      f->flags = static_cast<int16_t>(f->flags & ~kFileRefTempName);
      gWantedNames[static_cast<size_t>(ref)].clear();
      SetStoredName(ref, target);
    }
  } else {
    target = newName ? newName : "";
    if (target.size() > 31) return Sticky(f, tb::bdNamErr);
    err = RenameFileC(volume, folderId, from.c_str(), target.c_str());
    f = File(ref);
  }
  // An error is returned even when the new contents are in place and only the old ones could not
  // be deleted; by then the reference already names the right file.
  if (err) return Sticky(f, err);
  SetStoredName(ref, target);
  tb::FlushVol(nullptr, volume);
  return 0;
}

// With move false the file is copied, and the reference then stands for the copy. When the target
// folder has no file of that name one call does the work, else the longer way below is taken.
int16_t MoveFileRef(int16_t ref, int16_t dirRef, bool move) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  DirRefRec* d = Dir(dirRef);
  if (d == nullptr) return Sticky(f, tb::paramErr);
  int16_t volume = f->volume;
  int32_t folderId = f->folderId;
  int16_t tVolume = d->volume;
  int32_t tFolderId = d->folderId;
  std::string name = StoredName(ref);
  if (FileExistsAt(tVolume, tFolderId, name.c_str(), nullptr)) {
    // The old file of that name goes only once the new one is in the folder: the file travels under a
    // free name and then takes the place of the old one.
    std::string travel;
    for (int i = 1; i < 1000 && travel.empty(); ++i) {
      std::string cand = "~mv" + std::to_string(i);
      // The travel name must be free in both folders, because the file has it first in one and
      // then in the other.
      if (!FileExistsAt(volume, folderId, cand.c_str(), nullptr) &&
          !FileExistsAt(tVolume, tFolderId, cand.c_str(), nullptr)) {
        travel = cand;
      }
    }
    // Nothing was touched so far, so giving up here leaves both files as they were.
    if (travel.empty()) return Sticky(f, tb::dupFNErr);
    // Where the file is when a step fails: the reference is left naming it.
    int16_t atVolume = volume;
    int32_t atFolderId = folderId;
    std::string atName = name;
    if (move) {
      // The file is renamed before it is moved, since it arrives in the target folder under the
      // name it left with, and its real name is taken there.
      err = RenameFileC(volume, folderId, name.c_str(), travel.c_str());
      if (err == 0) {
        atName = travel;
        err = MoveFileC(volume, folderId, travel.c_str(), tVolume, tFolderId, true);
        if (err == 0) {
          atVolume = tVolume;
          atFolderId = tFolderId;
        } else if (RenameFileC(volume, folderId, travel.c_str(), name.c_str()) == 0) {
          atName = name;
        }
      }
    } else {
      // A copy: the source stays as it is; the copy is made beside the old target under the free name.
      err = CopyFileC(volume, folderId, name.c_str(), tVolume, tFolderId, travel.c_str());
    }
    if (err == 0) {
      bool placed = false;
      err = ReplaceByName(tVolume, tFolderId, travel.c_str(), name.c_str(), &placed);
      // This can be true together with an error: the old contents could not be deleted and remain
      // under the travel name, while the reference follows the new ones.
      if (placed) {
        atVolume = tVolume;
        atFolderId = tFolderId;
        atName = name;
      } else if (err != 0 && !move) {
        DeleteFileC(tVolume, tFolderId, travel.c_str());  // the copy that could not take its place
      } else if (err != 0) {
        // The file could not take the old one's place: it goes back where it came from, or, when
        // that fails too, the reference names it in the target folder under its travel name.
        if (MoveFileC(tVolume, tFolderId, travel.c_str(), volume, folderId, true) == 0) {
          atVolume = volume;
          atFolderId = folderId;
          // The original name was freed in this folder by the first rename, so it can be taken
          // back; if that fails, the reference keeps the travel name.
          if (RenameFileC(volume, folderId, travel.c_str(), name.c_str()) == 0) atName = name;
        }
      }
    }
    f = File(ref);
    // The place is recorded before the error is returned, so the reference names the file where it
    // really is.
    f->volume = atVolume;
    f->folderId = atFolderId;
    SetStoredName(ref, atName);
    if (err) return Sticky(f, err);
    return 0;
  }
  err = MoveFileC(volume, folderId, name.c_str(), tVolume, tFolderId, move);
  f = File(ref);
  // The record is changed only after success; a failed move leaves the reference at the source.
  if (err) return Sticky(f, err);
  f->volume = tVolume;
  f->folderId = tFolderId;
  return 0;
}

// Looks the file up by its stored name, so it need not be open.
int16_t GetFileRefInfo(int16_t ref, ItemInfo* info) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  err = GetItemInfo(f->volume, f->folderId, StoredName(ref), info);
  return Sticky(File(ref), err);
}

int16_t SetFileRefInfo(int16_t ref, const ItemInfo* info) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  err = SetItemInfo(f->volume, f->folderId, StoredName(ref), info);
  return Sticky(File(ref), err);
}

// The type is 0 on failure, which the file kind tests take as not known.
int16_t GetFileRefType(int16_t ref, int32_t* type) {
  ItemInfo info{};
  int16_t err = GetFileRefInfo(ref, &info);
  if (type) *type = err ? 0 : info.type;
  return err;
}

// Passes by CheckRef, so a file with an error on it can still be deleted. Fixed references answer
// 0 and are kept.
int16_t DeleteFileRef(int16_t* ref) {
  if (ref == nullptr) return tb::paramErr;
  if (*ref <= kLastFixedFileRef) return 0;
  FileRefRec* f = File(*ref);
  if (f == nullptr) return tb::rfNumErr;
  int16_t err = DeleteFileC(f->volume, f->folderId, StoredName(*ref));
  tb::FlushVol(nullptr, f->volume);
  f = File(*ref);
  // An earlier error of this file outranks the result of the delete, so a failed write is not
  // hidden by a delete that worked. ReleaseFile hands the chosen error to entry 0.
  if (f->error) err = f->error;
  f->error = err;
  ReleaseFile(*ref);
  *ref = 0;
  return err;
}

// Gives back the number only; the file stays on the disk. The caller's variable becomes 0 even
// when the number was no longer in use, but keeps a fixed reference.
void FreeFileRef(int16_t* ref) {
  if (ref == nullptr || *ref <= kLastFixedFileRef) return;
  if (File(*ref) != nullptr) ReleaseFile(*ref);
  *ref = 0;
}

// Reads the error without the detour over CheckRef, and with clear set makes the file usable again
// for the calls that stop at a sticky error.
int16_t GetFileRefErr(int16_t ref, bool clear) {
  if (ref == 0) {
    int16_t err = Entry0Err();
    if (clear) SetEntry0Err(0);
    return err;
  }
  FileRefRec* f = File(ref);
  if (f == nullptr) return tb::rfNumErr;
  int16_t err = f->error;
  if (clear) f->error = 0;
  return err;
}

// Finds references by place and stored name, without regard to case, and only those with an open
// data fork. They are closed but stay in use, so their owners can still ask for the error or free
// them.
void CloseFileRefsAt(int16_t volume, int32_t folderId, tb::ConstStringPtr name) {
  if (gFileTab == nullptr || name == nullptr) return;
  char c[64];
  PNameToC(c, name);
  for (int32_t i = kLastFixedFileRef + 1; i <= gFileCount; ++i) {
    FileRefRec* f = FileAt(i);
    if ((f->flags & kFileRefInUse) && f->volume == volume && f->folderId == folderId && f->refNum != 0 &&
        EqualStrNoCase(NameAt(i), c)) {
      CloseFileRef(static_cast<int16_t>(i));
    }
  }
}

// The two zeros choose the safe save in CreateFileRef.
int16_t CreateSaveFileRef(int16_t dirRef, char* name, int16_t* ref) { return CreateFileRef(dirRef, name, 0, 0, ref); }

// Last step of a safe save: type and creator, owner-only access and the sync to disk all come
// while the file has its temporary name, and the rename comes last, so a failure before it leaves
// the old file alone. The reference's own buffer is not flushed here, so CloseFileRef or
// FlushFileRef goes first. Creator stands before type, the reverse of CreateFileRef.
int16_t FinishSaveFileRef(int16_t ref, int32_t creator, int32_t type) {
  ItemInfo info{};
  int16_t err = GetFileRefInfo(ref, &info);
  if (err) return err;
  info.creator = creator;
  info.type = type;
  err = SetFileRefInfo(ref, &info);
  if (err) return err;
  // The new contents are on the disk before they take the old file's place.
  FileRefRec* f = File(ref);
  if (f != nullptr && (f->flags & kFileRefTempName)) {
    tb::Str63 p;
    CNameToPName(StoredName(ref), p);
    err = tb::HSetOwnerOnly(f->volume, f->folderId, p);  // the resource fork came later
    if (err == 0) err = tb::HSyncFile(f->volume, f->folderId, p);
    if (err) return Sticky(File(ref), err);
  }
  // No name is needed for a pending save, as its wanted name was stored when it was created.
  return RenameFileRef(ref, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Open files

int16_t OpenFileRef(int16_t ref, int16_t permission) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (f == nullptr) return err;
  // A second open changes nothing and does not look at the permission.
  if (f->refNum != 0) return f->error;
  if (err) return err;
  int16_t refNum = 0;
  err = OpenFileC(f->volume, f->folderId, StoredName(ref), permission, &refNum);
  f = File(ref);
  if (err) return Sticky(f, err);
  f->refNum = refNum;
  // A file starts without a buffer, so SetFileRefBuffer is called after opening and not before.
  f->buffer = nullptr;
  f->lastCount = 0;
  return 0;
}

// A capacity of 0 or less leaves the file unbuffered, and once there is a buffer its size stays,
// so the first call decides.
int16_t SetFileRefBuffer(int16_t ref, int32_t capacity) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  if (capacity <= 0 || f->buffer != nullptr) return 0;
  // Adding the header to a capacity this large would overflow the 32-bit size.
  if (capacity > INT32_MAX - kFileBufHeader) return Sticky(f, tb::memFullErr);
  tb::Handle b = tb::NewHandleClear(capacity + kFileBufHeader);
  // Making the buffer may have moved the file table.
  f = File(ref);
  if (b == nullptr) return Sticky(f, tb::memFullErr);
  // The line end kind is 0 as well, so reading lines is refused until SetFileRefLineEnd was
  // called.
  BufHdr h{};
  h.capacity = capacity;
  h.offset = kFileBufHeader;
  WriteHdr(b, h);
  f->buffer = b;
  return 0;
}

// Asking for more bytes than the file still has is an end-of-file error and not a short success.
// The bytes found are in dest by then, but the last count keeps its former value.
int16_t ReadFileRef(int16_t ref, int32_t count, void* dest) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  if (f->refNum == 0) return Sticky(f, kNotOpenErr);
  if (count < 0 || (dest == nullptr && count > 0)) return Sticky(f, tb::paramErr);
  auto* out = static_cast<char*>(dest);
  if (f->buffer == nullptr) {
    int32_t n = count;
    err = tb::FSRead(f->refNum, &n, out);
    if (err) return Sticky(f, err);
    f->lastCount = n;
    return 0;
  }
  // Waiting writes must reach the file before it is read. Read-ahead from an earlier call is given
  // back too, so each call starts with an empty buffer at the right place.
  err = FlushFileBuf(f);
  if (err) return Sticky(f, err);
  BufHdr h = ReadHdr(f->buffer);
  int32_t want = count;
  int32_t done = 0;
  while (want > 0) {
    // Hands out what is held and refills until the rest fits. For 250 bytes with a capacity of 100
    // it fills three times, copies 100, 100 and 50, and ends with 50 held and the offset at 74.
    if (h.held < want) {
      if (h.held > 0) std::memcpy(out + done, *f->buffer + h.offset, static_cast<size_t>(h.held));
      done += h.held;
      want -= h.held;
      h.offset = kFileBufHeader;
      h.held = 0;
      err = FillFileBuf(f, &h);
      if (err) return Sticky(f, err);
    } else {
      std::memcpy(out + done, *f->buffer + h.offset, static_cast<size_t>(want));
      h.offset += want;
      h.held -= want;
      done += want;
      want = 0;
    }
  }
  WriteHdr(f->buffer, h);
  f->lastCount = done;
  return 0;
}

// Gathers small blocks in the buffer and sends large ones straight to the file, so an error may
// show only at a later write, a flush or the close.
int16_t WriteFileRef(int16_t ref, int32_t count, const void* src) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  if (f->refNum == 0) return Sticky(f, kNotOpenErr);
  if (count < 0 || (src == nullptr && count > 0)) return Sticky(f, tb::paramErr);
  const auto* in = static_cast<const char*>(src);
  if (f->buffer == nullptr) {
    if (count > 0) {
      int32_t n = count;
      err = tb::FSWrite(f->refNum, &n, in);
      if (err) return Sticky(f, err);
    }
    f->lastCount = count;
    return 0;
  }
  BufHdr h = ReadHdr(f->buffer);
  if (!h.dirty && h.held > 0) {
    err = FlushFileBuf(f);  // gives back the read-ahead bytes
    if (err) return Sticky(f, err);
    h = ReadHdr(f->buffer);
  }
  // The sum is made in 64 bits so that a large count cannot overflow it. A block that would bring
  // the held bytes up to the capacity is not gathered: with capacity 100 and 60 waiting, 39 more
  // join them, but 40 more first send out the 60.
  if (static_cast<int64_t>(h.held) + count < h.capacity) {
    std::memcpy(*f->buffer + h.offset, in, static_cast<size_t>(count));
    h.offset += count;
    h.held += count;
    h.dirty = 1;
    WriteHdr(f->buffer, h);
  } else {
    err = FlushFileBuf(f);
    if (err) return Sticky(f, err);
    h = ReadHdr(f->buffer);
    if (count < h.capacity) {
      std::memcpy(*f->buffer + h.offset, in, static_cast<size_t>(count));
      h.offset += count;
      h.held = count;
      h.dirty = 1;
      WriteHdr(f->buffer, h);
    } else {
      // A block of at least the capacity gains nothing from the buffer. The flush above has
      // already sent the earlier bytes, so the order in the file is kept.
      int32_t n = count;
      err = tb::FSWrite(f->refNum, &n, in);
      if (err) return Sticky(f, err);
    }
  }
  f->lastCount = count;
  return 0;
}

// The bytes of the last read, write or line that succeeded. A failed call leaves the former value
// and opening sets it to 0.
int32_t GetFileRefCount(int16_t ref) {
  FileRefRec* f = File(ref);
  return f ? f->lastCount : 0;
}

int16_t GetFileRefPos(int16_t ref, int32_t* position) {
  if (position) *position = 0;
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  int32_t mark = 0;
  err = tb::GetFPos(f->refNum, &mark);
  if (err) return Sticky(f, err);
  if (f->buffer) {
    BufHdr h = ReadHdr(f->buffer);
    // The file's mark is behind by the bytes still waiting, or ahead by those read but not handed
    // out. With the mark at 100 and 30 held, the position is 130 when writing and 70 when reading.
    mark += h.dirty ? h.held : -h.held;
  }
  if (position) *position = mark;
  return 0;
}

int16_t SetFileRefPos(int16_t ref, int32_t position) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  // Waiting bytes belong at the old position, so they are written before the mark moves.
  err = FlushFileBuf(f);
  if (err == 0) err = tb::SetFPos(f->refNum, tb::fsFromStart, position);
  return Sticky(f, err);
}

int16_t MoveFileRefPos(int16_t ref, int32_t delta) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  // The flush also brings the mark to the user's position; without it delta would count from the
  // end of the read-ahead.
  err = FlushFileBuf(f);
  if (err == 0) err = tb::SetFPos(f->refNum, tb::fsFromMark, delta);
  return Sticky(f, err);
}

int16_t SetFileRefEOF(int16_t ref, int32_t length) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  err = FlushFileBuf(f);  // held bytes must reach the file before it is cut or grown
  if (err == 0) err = tb::SetEOF(f->refNum, length);
  return Sticky(f, err);
}

int16_t GetFileRefEOF(int16_t ref, int32_t* length) {
  if (length) *length = 0;
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  // Waiting bytes may lie beyond the present end, and without the flush the length would leave
  // them out.
  err = FlushFileBuf(f);
  int32_t eof = 0;
  if (err == 0) err = tb::GetEOF(f->refNum, &eof);
  if (err) return Sticky(f, err);
  if (length) *length = eof;
  return 0;
}

int16_t AllocFileRef(int16_t ref, int32_t* count) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  err = FlushFileBuf(f);
  if (err == 0) err = tb::Allocate(f->refNum, count);
  return Sticky(f, err);
}

int16_t FlushFileRef(int16_t ref) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  err = FlushFileBuf(f);
  // The volume is flushed even when the buffer could not be written, so that at least earlier
  // writes reach the disk.
  tb::FlushVol(nullptr, f->volume);
  return Sticky(f, err);
}

int16_t GetFileRefRefNum(int16_t ref, int16_t* refNum) {
  if (refNum) *refNum = 0;
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  // The caller may now use the file number directly, so the buffer must be empty and the mark at
  // the true position.
  err = FlushFileBuf(f);
  if (refNum) *refNum = f->refNum;
  return Sticky(f, err);
}

// Puts another file number into the reference, 0 for none, and starts it afresh without buffer or
// error. Waiting bytes are dropped and the former number is not closed, so that is up to the
// caller beforehand.
void SetFileRefRefNum(int16_t ref, int16_t refNum) {
  FileRefRec* f = File(ref);
  if (f == nullptr) return;
  if (f->buffer) tb::DisposeHandle(f->buffer);
  f->buffer = nullptr;
  f->refNum = refNum;
  f->error = 0;
}

// Does not go through CheckRef, because a file with an error must still be closed. The reference
// remains and can be opened again once its error is cleared.
int16_t CloseFileRef(int16_t ref) {
  if (ref == 0) return Entry0Err();
  FileRefRec* f = File(ref);
  if (f == nullptr) return tb::rfNumErr;
  if (f->refNum == 0) return 0;
  int16_t err = FlushFileBuf(f);
  if (f->buffer) tb::DisposeHandle(f->buffer);
  f->buffer = nullptr;
  // The close is tried even after a failed flush, and the flush error, being the first, is the one
  // kept.
  int16_t cerr = tb::FSClose(f->refNum);
  if (err == 0) err = cerr;
  tb::FlushVol(nullptr, f->volume);
  f->refNum = 0;
  Sticky(f, err);
  // This may be an error older than the close, so a caller that looks only here still learns that
  // some write failed.
  return f->error;
}

// The setting lives in the buffer header, so it needs a buffer. A sample without a line end sets
// kind 0, which makes ReadFileRefLine refuse, while an empty sample sets CR LF.
bool SetFileRefLineEnd(int16_t ref, const char* sample) {
  FileRefRec* f = File(ref);
  if (f == nullptr || f->buffer == nullptr) return false;
  BufHdr h = ReadHdr(f->buffer);
  DetectLineEnd(sample, &h.kind, &h.character, &h.length);
  WriteHdr(f->buffer, h);
  return true;
}

bool GetFileRefLineEnd(int16_t ref, char* text) {
  FileRefRec* f = File(ref);
  if (f == nullptr || f->buffer == nullptr) return false;
  // When no kind is set the text is a CR, the fallback of LineEndText.
  LineEndText(ReadHdr(f->buffer).kind, text);
  return true;
}

// Unlike ReadFileRef it keeps the read-ahead from call to call, so short lines do not each cost a
// read. It needs a buffer with a line end set, and every refusal sticks to the reference.
int16_t ReadFileRefLine(int16_t ref, int32_t room, char* text) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  if (f->buffer == nullptr) return Sticky(f, tb::eofErr);
  BufHdr h = ReadHdr(f->buffer);
  if (h.kind == 0) return Sticky(f, kNoLineEnd);
  if (text == nullptr || room < 1) return Sticky(f, tb::paramErr);
  if (h.dirty) {
    err = FlushFileBuf(f);
    if (err) return Sticky(f, err);
    h = ReadHdr(f->buffer);
  }
  int32_t len = 0;
  bool ended = false;
  while (!ended) {
    if (h.held == 0) {
      err = FillFileBuf(f, &h);
      // The text read so far is returned as a line, and the next call, finding nothing, answers
      // end of file.
      if (err == tb::eofErr && len > 0) break;  // the last line has no line end
      if (err) return Sticky(f, err);
    }
    const char* p = *f->buffer + h.offset;
    const void* hit = std::memchr(p, h.character, static_cast<size_t>(h.held));
    // The line end is taken along and removed later. With no line end in sight everything held is
    // taken and the line goes on in the next fill, so a line may be longer than the buffer.
    int32_t take = hit ? static_cast<int32_t>(static_cast<const char*>(hit) - p) + 1 : h.held;
    if (len + take > room) {
      // What this round would have taken stays in the buffer, but the parts copied in earlier
      // rounds are already gone from it.
      WriteHdr(f->buffer, h);
      return Sticky(f, kLineTooLong);
    }
    std::memcpy(text + len, p, static_cast<size_t>(take));
    len += take;
    h.offset += take;
    h.held -= take;
    ended = hit != nullptr;
  }
  WriteHdr(f->buffer, h);
  if (ended) {
    int32_t strip = h.length;
    // In a CR LF file "ab", CR, LF has length 4 and loses 2, while "ab", LF has length 3 and loses
    // 1; both give "ab".
    if (strip == 2 && !(len >= 2 && text[len - 2] == '\r')) strip = 1;  // a bare LF in a CR LF file
    len -= strip < len ? strip : len;
  }
  // The ending zero needs a place as well, which a last line without a line end may have used up.
  if (len >= room) return Sticky(f, kLineTooLong);
  text[len] = 0;
  f->lastCount = len;
  return 0;
}

// Calls back for each line with its length, the position behind it and its number from 1. If the
// file ends first, the last call has length 0 and the position negated: with 12 bytes in two lines
// and n of 5, it gets 0, -12 and 3.
int16_t ReadFileRefLines(int16_t ref, int32_t n, FileLineProc callback) {
  if (n < 1) return -1;
  std::vector<char> line(static_cast<size_t>(kLineRoomForCount));
  for (int32_t i = 1; i <= n; ++i) {
    int16_t err = ReadFileRefLine(ref, kLineRoomForCount, line.data());
    int32_t offset = 0;
    if (err == tb::eofErr) {
      // The error must be cleared first, because GetFileRefPos would otherwise stop at it and give
      // 0. It also leaves the file usable after a normal end.
      GetFileRefErr(ref, true);
      GetFileRefPos(ref, &offset);
      if (callback) callback(0, -offset, i);
      return 0;
    }
    if (err) return err;
    GetFileRefPos(ref, &offset);
    if (callback) callback(static_cast<int32_t>(std::strlen(line.data())), offset, i);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Resource forks

int16_t CreateResFileRef(int16_t ref) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  err = CreateResFileC(f->volume, f->folderId, StoredName(ref));
  tb::FlushVol(nullptr, f->volume);
  return Sticky(File(ref), err);
}

int16_t OpenResFileRef(int16_t ref, int16_t permission) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (f == nullptr) return err;
  // The resource fork has a number of its own beside the data fork's, so the two are opened and
  // closed independently.
  if (f->resRefNum != 0) return f->error;
  if (err) return err;
  int16_t number = 0;
  err = OpenResFileC(f->volume, f->folderId, StoredName(ref), permission, &number);
  f = File(ref);
  if (err) return Sticky(f, err);
  f->resRefNum = number;
  return 0;
}

int16_t UseResFileRef(int16_t ref) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  return Sticky(f, UseResFileErr(f->resRefNum));
}

int16_t UpdateResFileRef(int16_t ref) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  if (err || f == nullptr) return err;
  err = UpdateResFileErr(f->resRefNum);
  tb::FlushVol(nullptr, f->volume);
  return Sticky(f, err);
}

// Closes in spite of an earlier error and, unlike CloseFileRef, returns the error of this close
// alone. The number is dropped even after a failure, so it is not closed twice.
int16_t CloseResFileRef(int16_t ref) {
  FileRefRec* f = File(ref);
  if (f == nullptr) return ref == 0 ? Entry0Err() : tb::rfNumErr;
  if (f->resRefNum == 0) return 0;
  int16_t err = CloseResFileErr(f->resRefNum);
  tb::FlushVol(nullptr, f->volume);
  f->resRefNum = 0;
  Sticky(f, err);
  return err;
}

int16_t GetFileRefResRefNum(int16_t ref, int16_t* number) {
  FileRefRec* f = nullptr;
  int16_t err = CheckRef(ref, &f);
  // The number is given even when the file has an error, so a caller can still reach the fork.
  if (number) *number = f ? f->resRefNum : 0;
  return err;
}

// ---------------------------------------------------------------------------------------------
// File kinds

void SetAddOnFileKindProcs(AddOnFileKindProc info, AddOnKindTestProc test) {
  gAddOnKindInfo = info;
  gAddOnKindTest = test;
}

// Any output may be null, but not all five. Those given are emptied first, so a false result
// leaves no old values. Needed room: name 32, name2 13, ext 16 bytes.
bool GetFileKindInfo(int16_t kind, char* name, char* name2, int32_t* creator, int32_t* type, char* ext) {
  if (!name && !name2 && !creator && !type && !ext) return false;
  if (name) name[0] = 0;
  if (name2) name2[0] = 0;
  if (creator) *creator = 0;
  if (type) *type = 0;
  if (ext) ext[0] = 0;
  // Kinds outside 1 to 75 are known only to the add-on procedure, if there is one.
  if (kind < 1 || kind > kLastKind) {
    if (gAddOnKindInfo == nullptr) return false;
    char n[32] = {};
    char text[16] = {};
    int32_t c = 0;
    int32_t t = 0;
    if (!gAddOnKindInfo(kind, n, &c, &t, text)) return false;
    // The procedure may fill an array to its last byte, so the ending zeros are forced before the
    // texts are measured.
    n[31] = 0;
    text[15] = 0;
    if (name) std::strcpy(name, n);
    if (name2) {
      size_t len = std::strlen(text) < 12 ? std::strlen(text) : 12;
      std::memcpy(name2, text, len);
      name2[len] = 0;
    }
    if (ext) std::strcpy(ext, text);
    if (creator) *creator = c;
    if (type) *type = t;
    return true;
  }
  // Layout of the record: name at 0, second name at 32, creator at 44, type at 48, and the
  // extension from 52 to the end.
  tb::Handle h = tb::GetResource(tb::FourCC("FFIR"), kind);
  if (h == nullptr || *h == nullptr) return false;
  int32_t size = tb::GetHandleSize(h);
  // Shorter records lack part of the fixed fields; one of just 52 bytes is complete and has an
  // empty extension.
  if (size < 52) return false;
  const char* p = *h;
  // Copies a text that ends at a zero, at the end of its field or at the end of the record,
  // whichever comes first, and cuts it to the room of the target.
  auto text = [&](int32_t off, int32_t max, char* out, size_t room) {
    int32_t n = 0;
    while (n < max && off + n < size && p[off + n] != 0) ++n;
    if (static_cast<size_t>(n) >= room) n = static_cast<int32_t>(room - 1);
    std::memcpy(out, p + off, static_cast<size_t>(n));
    out[n] = 0;
  };
  if (name) text(0, 32, name, 32);
  if (name2) text(32, 12, name2, 13);
  if (creator) std::memcpy(creator, p + 44, 4);
  if (type) std::memcpy(type, p + 48, 4);
  if (ext) text(52, size - 52, ext, 16);
  return true;
}

bool GetFileKindExt(int16_t kind, char* ext) { return GetFileKindInfo(kind, nullptr, nullptr, nullptr, nullptr, ext); }

// A matching type decides at once; only without one does the name's extension count. Kinds 60 and
// 61 go to the add-on test although they lie in the built-in range.
bool IsFileOfKind(int16_t kind, const char* name, int32_t type) {
  if (kind < 1 || kind > kLastKind || kind == 60 || kind == 61) {
    return gAddOnKindTest != nullptr && gAddOnKindTest(kind, name, type);
  }
  int32_t kindType = 0;
  char ext[16];
  if (!GetFileKindInfo(kind, nullptr, nullptr, nullptr, &kindType, ext)) return false;
  // Type 0 means not known and must not match a kind whose own type is 0.
  if (type != 0 && type == kindType) return true;
  if (kind == 28 && type == static_cast<int32_t>(tb::FourCC("DODA"))) return true;
  if (name == nullptr || ext[0] == 0) return false;
  // The text from the last dot on is compared, dot included: "a.b.txt" is tested with ".txt", so
  // an extension must be stored with its dot.
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr && EqualStrNoCase(dot, ext);
}

// The first match wins, so callers put the kinds in order of preference and fill unused places
// with 0.
int16_t FindFileKindOf(const char* name, int32_t type, int16_t k1, int16_t k2, int16_t k3, int16_t k4, int16_t k5,
                       int16_t k6) {
  for (int16_t k : {k1, k2, k3, k4, k5, k6}) {
    if (k != 0 && IsFileOfKind(k, name, type)) return k;
  }
  return 0;
}

int16_t GuessFileKind(const char* name, int32_t type, const tb::FSSpec* spec) {
  // These three types do not settle the kind by themselves. When there is a spec to look at, the
  // end of the name or the file's creator must confirm the match, except for kinds 50, 52, 53 and
  // 54.
  bool weak = type == static_cast<int32_t>(tb::FourCC("TEXT")) || type == static_cast<int32_t>(tb::FourCC("HOUS")) ||
              type == static_cast<int32_t>(tb::FourCC("hOUS"));
  std::string n = name ? name : "";
  for (int16_t kind = 7; kind <= kLastKind; ++kind) {
    if (!IsFileOfKind(kind, name, type)) continue;
    if (!weak || spec == nullptr || kind == 50 || kind == 52 || kind == 53 || kind == 54) return kind;
    char name2[13];
    char ext[16];
    int32_t creator = 0;
    GetFileKindInfo(kind, nullptr, name2, &creator, nullptr, ext);
    // Both texts are tried; an empty one never matches, so a kind without an extension is not
    // confirmed by chance.
    if (EndsWithNoCase(n, name2) || EndsWithNoCase(n, ext)) return kind;
    tb::FInfo fi{};
    if (creator != 0 && tb::FSpGetFInfo(spec, &fi) == tb::noErr && static_cast<int32_t>(fi.fdCreator) == creator) {
      return kind;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// File specs

int16_t ReplaceFile(const tb::FSSpec* spec, int16_t* refNum, int32_t type, int32_t creator) {
  if (spec == nullptr || refNum == nullptr) return tb::paramErr;
  *refNum = 0;
  if (!IsItemPName(spec->name, kSpecNameMax)) return tb::bdNamErr;
  // An existing file is deleted so that the new one starts empty with its own type; a missing one
  // is no error.
  tb::OSErr err = tb::FSpDelete(spec);
  if (err != tb::noErr && err != tb::fnfErr) return err;
  // The toolbox call takes the creator before the type, the reverse of this method's parameters.
  err = tb::FSpCreate(spec, static_cast<tb::OSType>(creator), static_cast<tb::OSType>(type));
  if (err) return err;
  return tb::FSpOpenDF(spec, tb::fsWrPerm, refNum);
}

// The second half of a save begun under spec's name: closes the file and puts it in the place of
// finalName in the same folder.
int16_t FinishReplaceFile(const tb::FSSpec* spec, int16_t refNum, tb::ConstStringPtr finalName) {
  if (spec == nullptr || finalName == nullptr) return tb::paramErr;
  if (!IsItemPName(spec->name, kSpecNameMax) || !IsItemPName(finalName, kSpecNameMax)) return tb::bdNamErr;
  // The file is closed first, so that its data is complete before it replaces anything; a failed
  // close ends the save with the old file untouched.
  int16_t err = tb::FSClose(refNum);
  if (err) return err;
  tb::CInfoPBRec mine{};
  tb::Str255 n1;
  std::memcpy(n1, spec->name, spec->name[0] + 1u);
  mine.hFileInfo.ioNamePtr = n1;
  mine.hFileInfo.ioVRefNum = spec->vRefNum;
  mine.hFileInfo.ioDirID = spec->parID;
  err = tb::PBGetCatInfoSync(&mine);
  if (err) return err;
  tb::CInfoPBRec old{};
  tb::Str255 n2;
  std::memcpy(n2, finalName, finalName[0] + 1u);
  old.hFileInfo.ioNamePtr = n2;
  old.hFileInfo.ioVRefNum = spec->vRefNum;
  old.hFileInfo.ioDirID = spec->parID;
  // The new file takes over the creation date only from a file of the same type and creator, and
  // not when it is an alias itself, so that a saved document keeps its age but an unrelated one
  // does not lend it.
  if (tb::PBGetCatInfoSync(&old) == tb::noErr &&
      old.hFileInfo.ioFlFndrInfo.fdType == mine.hFileInfo.ioFlFndrInfo.fdType &&
      old.hFileInfo.ioFlFndrInfo.fdCreator == mine.hFileInfo.ioFlFndrInfo.fdCreator &&
      !(mine.hFileInfo.ioFlFndrInfo.fdFlags & tb::kIsAlias)) {
    // Name and folder are set again, because the catalog call returns the file's own number in the
    // field that held the folder.
    mine.hFileInfo.ioNamePtr = n1;
    mine.hFileInfo.ioDirID = spec->parID;
    mine.hFileInfo.ioFlCrDat = old.hFileInfo.ioFlCrDat;
    err = tb::PBSetCatInfoSync(&mine);
    if (err) return err;
  }
  // The new file takes the old one's place in one step: until that succeeded the user's document is
  // still there under its own name, and a failure leaves it untouched.
  err = tb::HRenameReplacing(spec->vRefNum, spec->parID, spec->name, finalName);
  tb::FlushVol(nullptr, spec->vRefNum);
  return err;
}

// A busy file is closed and the delete tried once more. The references go first, so their buffers
// are written and their records show them closed before the remaining forks are shut.
int16_t DeleteFileSpec(const tb::FSSpec* spec) {
  if (spec == nullptr) return tb::paramErr;
  if (!IsItemPName(spec->name, kSpecNameMax)) return tb::bdNamErr;
  tb::OSErr err = tb::FSpDelete(spec);
  if (err == tb::fBsyErr) {
    CloseFileRefsAt(spec->vRefNum, spec->parID, spec->name);
    tb::CloseOpenForks(spec->vRefNum, spec->parID, spec->name);
    err = tb::FSpDelete(spec);
  }
  tb::FlushVol(nullptr, spec->vRefNum);
  return err;
}

int16_t DeleteFolderSpec(const tb::FSSpec* spec) {
  if (spec == nullptr) return tb::paramErr;
  if (!IsItemPName(spec->name, kSpecNameMax)) return tb::bdNamErr;
  tb::OSErr err = tb::HDelete(spec->vRefNum, spec->parID, spec->name);
  tb::FlushVol(nullptr, spec->vRefNum);
  return err;
}

// Empties a folder from the inside out and, unless keepFolder is set, deletes it too. With keepAt,
// files directly in it whose names begin with '@' stay; folders inside are emptied without that
// exception.
int16_t DeleteFolderContents(const tb::FSSpec* spec, bool keepAt, bool keepFolder) {
  if (spec == nullptr) return tb::paramErr;
  if (!IsItemPName(spec->name, kSpecNameMax)) return tb::bdNamErr;
  char name[64];
  PNameToC(name, spec->name);
  tb::CInfoPBRec self{};
  tb::Str255 n;
  std::memcpy(n, spec->name, spec->name[0] + 1u);
  self.dirInfo.ioNamePtr = n;
  self.dirInfo.ioVRefNum = spec->vRefNum;
  self.dirInfo.ioDrDirID = spec->parID;
  tb::OSErr err = tb::PBGetCatInfoSync(&self);
  if (err) return err;
  if (!(self.dirInfo.ioFlAttrib & tb::kioFlAttribDirMask)) return tb::dirNFErr;
  // The catalog call has replaced the parent's id in this field with that of the folder itself.
  int32_t folderId = self.dirInfo.ioDrDirID;
  // The index counts only the items kept so far (deleted ones move the rest down). The catalog
  // call takes a 16-bit index: past that many kept items the visit ends instead of wrapping round to
  // the folder itself and starting over for ever.
  for (int32_t index = 1; index <= INT16_MAX;) {
    tb::CInfoPBRec pb{};
    tb::FSSpec item{};
    pb.hFileInfo.ioNamePtr = item.name;
    pb.hFileInfo.ioVRefNum = spec->vRefNum;
    pb.hFileInfo.ioDirID = folderId;
    pb.hFileInfo.ioFDirIndex = static_cast<int16_t>(index);
    if (tb::PBGetCatInfoSync(&pb) != tb::noErr) break;
    item.vRefNum = spec->vRefNum;
    item.parID = folderId;
    bool deleted = false;
    if (pb.hFileInfo.ioFlAttrib & tb::kioFlAttribDirMask) {
      deleted = DeleteFolderContents(&item, false, false) == 0;
    } else if (!(keepAt && item.name[0] > 0 && item.name[1] == '@')) {
      deleted = DeleteFileSpec(&item) == 0;
    }
    // With items A, @B and C and keepAt set: A goes at index 1, @B moves to 1 and stays, so the
    // index becomes 2, where C has moved and goes too; index 2 then finds nothing.
    if (!deleted) ++index;
  }
  // This answers 0 even when some items could not be deleted.
  if (keepFolder) return 0;
  return DeleteFolderSpec(spec);
}

// The result tells the first difference found: 1 volume, 2 folder, 3 name length, 4 name. Names
// are compared byte by byte, so case counts, and neither spec may be null.
int16_t CompareSpecs(const tb::FSSpec* spec1, const tb::FSSpec* spec2) {
  if (spec1->vRefNum != spec2->vRefNum) return 1;
  if (spec1->parID != spec2->parID) return 2;
  if (spec1->name[0] != spec2->name[0]) return 3;
  if (std::memcmp(spec1->name + 1, spec2->name + 1, spec1->name[0]) != 0) return 4;
  return 0;
}

// The name is left empty, so the spec means the default folder until a name is put in.
void InitDefaultSpec(tb::FSSpec* spec) {
  if (spec == nullptr) return;
  std::memset(spec, 0, sizeof *spec);
  GetDirRefLoc(kDefaultDirRef, &spec->vRefNum, &spec->parID);
}

bool IsEmptyPName(tb::ConstStringPtr name) { return name == nullptr || name[0] == 0; }

void StripTmpSuffix(tb::FSSpec* spec) {
  if (spec == nullptr) return;
  int n = spec->name[0];
  // Only capitals match. "Data.TMP" has length 8 and becomes 4, and the bytes behind the new
  // length are left as they are.
  if (n >= 4 && std::memcmp(spec->name + 1 + n - 4, ".TMP", 4) == 0) spec->name[0] = static_cast<unsigned char>(n - 4);
}

void CNameToSpecName(tb::FSSpec* spec, const char* name) {
  if (spec == nullptr) return;
  SetPName(spec->name, name ? name : "", 31);
}

// The target needs 32 bytes; longer names are cut and a null name gives an empty text.
void PStrToCName31(char* out, const unsigned char* name) {
  if (out == nullptr) return;
  size_t n = name ? name[0] : 0;
  if (n > 31) n = 31;
  if (n) std::memcpy(out, name + 1, n);
  out[n] = 0;
}

void PNameToC(char* out, const unsigned char* name) { PStrToCName31(out, name); }

int16_t GetWDDirID(int16_t wdRef, int16_t* volume, int32_t* folderId) {
  tb::WDPBRec pb{};
  pb.ioVRefNum = wdRef;
  tb::OSErr err = tb::PBGetWDInfoSync(&pb);
  if (err) return err;
  if (volume) *volume = pb.ioWDVRefNum;
  // A folder id the caller already has is kept; only 0 is filled in. The volume is replaced in any
  // case.
  if (folderId && *folderId == 0) *folderId = pb.ioWDDirID;
  return 0;
}

// Only looks whether CR and LF occur anywhere in the text. An empty or null text sets CR LF yet
// returns false, while a text with neither sets kind 0.
bool DetectLineEnd(const char* text, uint8_t* kind, uint8_t* character, uint8_t* length) {
  uint8_t k = 3;
  uint8_t c = 10;
  uint8_t l = 2;
  bool found = false;
  if (text != nullptr && text[0] != 0) {
    bool cr = std::strchr(text, 13) != nullptr;
    bool lf = std::strchr(text, 10) != nullptr;
    found = cr || lf;
    if (cr && lf) {
      k = 3, c = 10, l = 2;
    } else if (cr) {
      k = 1, c = 13, l = 1;
    } else if (lf) {
      k = 2, c = 10, l = 1;
    } else {
      k = 0, c = 13, l = 0;
    }
  }
  if (kind) *kind = k;
  if (character) *character = c;
  if (length) *length = l;
  return found;
}

// Copies the line at *pos without its line end and moves *pos to the next one. The result is the
// length, -1 for unusable arguments or -1010 at the end. For "ab", CR, LF, "cd" with end 6 it
// gives 2 and position 4, then 2 and position 7, then -1010.
int32_t ReadTextLine(const char* text, int32_t end, int32_t* pos, char* buf, int32_t size) {
  if (text == nullptr || pos == nullptr || buf == nullptr || size < 1) return -1;
  if (*pos >= end) return -1010;
  const int32_t start = *pos < 0 ? 0 : *pos;
  int32_t q = start;
  while (q < end && text[q] != 13 && text[q] != 10) ++q;
  // The line end is left out; a line end at the very start of the line leaves an empty line.
  int32_t len = q - start;
  if (q >= end) {
    *pos = end + 1;
  } else {
    *pos = text[q] == 13 && q + 1 < end && text[q + 1] == 10 ? q + 2 : q + 1;
  }
  // A line too long for the buffer is cut, but *pos has already passed all of it, so the rest does
  // not come back as another line.
  if (len > size - 1) len = size - 1;
  std::memcpy(buf, text + start, static_cast<size_t>(len));
  buf[len] = 0;
  return len;
}

void LineEndText(int16_t kind, char* text) {
  if (text == nullptr) return;
  // The size passed counts the ending zero: kind 3 needs 3 bytes, the others 2. Kinds 0 and 1 both
  // give CR.
  if (kind == 2) std::snprintf(text, 2, "%c", 10);
  else if (kind == 3) std::snprintf(text, 3, "%c%c", 13, 10);
  else std::snprintf(text, 2, "%c", 13);
}

void GetTempBaseName(tb::StringPtr text) { tb::GetIndString(text, kTempNameList, 1); }
// CreateFileRef takes this name for the file of a safe save.
void GetTempSaveName(tb::StringPtr text) { tb::GetIndString(text, kTempNameList, 2); }
