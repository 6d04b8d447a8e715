/*
 * Finds, opens, deletes and renames the databases' temporary files by name, and hands the reading
 * and writing of their contents to the procedures in gProcs. Without those procedures, or while
 * the temporary folder's dirID is 0, nothing is read or written. Names are built as C strings and
 * turned into length-prefixed ones for the file manager. The bulk delete and rename each walk the
 * folder through a directory reference of their own and free it at the end.
 */
#include "database/db_temp_files.h"

#include <cstdio>
#include <cstring>

#include "base/file_layer.h"
#include "base/system_utils.h"
#include "database/stories.h"
#include "platform/toolbox/files.h"
#include "database/shell_services.h"
#include "database/window_services.h"

namespace {

constexpr int32_t kMaxNameLength = 31;

DbTempFileProcs gProcs{};

bool HasTempFolder() { return TempFolder().dirID != 0; }

void CToPName(const char* c, tb::StringPtr p) {
  size_t n = std::strlen(c);
  if (n > 255) n = 255;
  // The length byte goes first and the closing zero is not copied: "@Sg15000.T" becomes the byte
  // 10 and its ten characters.
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, c, n);
}

// A folder reference of the temporary folder for one walk; 0 when there is none.
int16_t TempDirRef(int16_t* err) {
  int16_t ref = 0;
  *err = NewDirRef(TempFolder().vRefNum, TempFolder().dirID, &ref);
  return *err == 0 ? ref : 0;
}

// Zero characters compare as equal, so an empty prefix matches any name.
bool HasPrefix(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

}  // namespace

void SetDbTempFileProcs(const DbTempFileProcs& procs) { gProcs = procs; }

void GetGlobalTempName(tb::StringPtr name) { CToPName("@Global.T", name); }

void GetStoryTempName(tb::StringPtr name, int16_t id, int16_t kind) {
  char text[32];
  std::snprintf(text, sizeof text, kind == kSetAsideKind ? "@Ss%d.T" : "@Sg%d.T", static_cast<int>(id));
  CToPName(text, name);
}

int16_t OpenDbTempFile(tb::ConstStringPtr name, bool forWrite, int16_t* refNum) {
  *refNum = 0;
  if (!HasTempFolder()) return tb::fnfErr;
  const TempFolderRec& folder = TempFolder();
  if (!forWrite) return tb::HOpenDF(folder.vRefNum, folder.dirID, name, tb::fsRdPerm, refNum);
  int16_t err = tb::HCreate(folder.vRefNum, folder.dirID, name, kDbTempCreator, kDbTempType);
  // A file that already exists (dupFNErr) is reused; SetEOF below drops its old contents, which
  // would otherwise remain behind shorter new ones.
  if (err != tb::noErr && err != tb::dupFNErr) return err;
  err = tb::HOpenDF(folder.vRefNum, folder.dirID, name, tb::fsRdWrPerm, refNum);
  if (err != tb::noErr) return err;
  err = tb::SetEOF(*refNum, 0);
  if (err != tb::noErr) {
    // An error never comes with an open file, so the caller has nothing to close.
    tb::FSClose(*refNum);
    *refNum = 0;
  }
  return err;
}

int16_t ReadDbTempFile(int16_t id, int16_t kind) {
  if (!HasTempFolder()) return tb::fnfErr;
  if (gProcs.readPlanTempFile == nullptr) return tb::fnfErr;
  int16_t err = gProcs.readPlanTempFile(id, nullptr, kind);
  // The stories change only after a successful read; on a failure this function leaves them as
  // they are.
  if (err != 0) return err;
  // The section's elements and undo keys carry its window id as their story.
  StoryInfo& info = CurStoryInfo();
  info.first = id;
  info.last = id;
  info.current = id;
  return 0;
}

int16_t ReadDbTempFileRect(int16_t id, int16_t kind, tb::Rect* rect) {
  if (rect == nullptr) return tb::paramErr;
  *rect = tb::Rect{};
  if (!HasTempFolder() || gProcs.readPlanTempFile == nullptr) return tb::fnfErr;
  return gProcs.readPlanTempFile(id, rect, kind);
}

int16_t WriteSectDbTempFile(int16_t id, int16_t kind) {
  if (id < kFirstSectionKey) return -1;
  if (DbWinKind() != kSectionWinKind) return 0;
  if (!HasTempFolder() || gProcs.writeDbTempFile == nullptr) return tb::fnfErr;
  return gProcs.writeDbTempFile(id, kind);
}

void DeleteDbTempFile(int16_t id, int16_t kind) {
  if (id < kFirstSectionKey || !HasTempFolder()) return;
  tb::Str32 name;
  GetStoryTempName(name, id, kind);
  tb::HDelete(TempFolder().vRefNum, TempFolder().dirID, name);
}

int16_t DeleteTempFiles(const char* prefix) {
  if (prefix == nullptr || !HasTempFolder()) return tb::paramErr;
  int16_t err = 0;
  int16_t dir = TempDirRef(&err);
  if (dir == 0) return err;
  StartDirEnum(dir);
  ItemInfo info;
  while (NextDirItem(dir, &info) == 0) {
    if (info.kind != kItemFile || !HasPrefix(info.name, prefix)) continue;
    int16_t ref = 0;
    if (MakeFileRef(dir, info.name, &ref) != 0) continue;
    // The next file moves into the deleted one's place.
    if (DeleteFileRef(&ref) == 0) StepBackDirEnum(dir);
    FreeFileRef(&ref);
  }
  FreeDirRef(dir);
  return 0;
}

int16_t RenameTempFiles(const char* oldPrefix, const char* newPrefix) {
  if (oldPrefix == nullptr || newPrefix == nullptr || !HasTempFolder()) return tb::paramErr;
  // A renamed file would match again: "@S" to "@Sg" would lengthen the same name on each restart
  // until the length limit stopped it, and two equal prefixes would never finish.
  if (oldPrefix[0] == '\0' || HasPrefix(newPrefix, oldPrefix)) return tb::paramErr;
  int16_t err = 0;
  int16_t dir = TempDirRef(&err);
  if (dir == 0) return err;
  size_t oldLen = std::strlen(oldPrefix);
  StartDirEnum(dir);
  ItemInfo info;
  while (NextDirItem(dir, &info) == 0) {
    if (info.kind != kItemFile || !HasPrefix(info.name, oldPrefix)) continue;
    char target[64];
    // snprintf returns the length of the whole name, so one cut to fit the buffer fails the limit
    // too. "@Sg15000.T" with the new prefix "@Ss" gives "@Ss15000.T".
    int n = std::snprintf(target, sizeof target, "%s%s", newPrefix, info.name + oldLen);
    // A name beyond the file system's limit is refused, never cut.
    if (n < 0 || n > kMaxNameLength) continue;
    int16_t ref = 0;
    if (MakeFileRef(dir, info.name, &ref) != 0) continue;
    // Each success takes one name out of the matching set, so the restarts come to an end. A
    // failure must not restart the walk, which would meet the same file again.
    bool renamed = RenameFileRef(ref, target) == 0;
    FreeFileRef(&ref);
    // A rename reorders the folder: the walk starts again.
    if (renamed) StartDirEnum(dir);
  }
  FreeDirRef(dir);
  return 0;
}

void SwapStoryTempNames(int16_t setAside) {
  if (setAside == 1) {
    RenameTempFiles("@Sg", "@Ss");
  } else {
    RenameTempFiles("@Ss", "@Sg");
  }
}
