/*
 * Settles on a scratch volume, clears away the folders of earlier runs and gives this run a folder
 * of its own, or takes over a leftover one whose plan the user wants back. ChooseTempFolder drives
 * the start: SelectTempFolder lists the volumes, picks one, runs the cleanup and then creates a
 * folder or uses the adopted one. The state is kept in file-level variables: gDirRef is 0 while no
 * folder is held, and gRecovery decides whether the plan's files outlive the run. DeleteTempFolder
 * takes it all down again.
 */
#include "shell/temp_folder.h"

#include <cstring>
#include <string>

#include "base/temp_names.h"
#include "base/fatal.h"
#include "base/file_layer.h"
#include "base/standin_calls.h"
#include "database/db_temp_files.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/start_warning.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "shell/editor_hooks.h"
#include "shell/run_state.h"
#include "shell/scratch_prefs.h"
#include "database/shell_services.h"

namespace {

constexpr int16_t kFolderNameList = 707;
constexpr int16_t kRunFolderItem = 7;
constexpr int16_t kRecoveryQuestion = 1008;
constexpr int16_t kVolumeGrowth = 5;
// The one volume of scratch files: the parent folder's file system, listed with reference -1.
constexpr int16_t kTempVolumeRef = -1;

unsigned char gScratchVolume[32] = {};
int16_t gTempVolume = 0;
unsigned char gFolderName[32] = {};
int16_t gDirRef = 0;
bool gRecovery = false;
bool gUserChose = false;
// Set once the recovery question has been put, so that one cleanup pass asks at most once.
bool gAsked = false;
TempFolderHook gHook = nullptr;

// Cuts the text to what fits behind the length byte: a 32-byte buffer takes 31 characters. The
// room must be 1 to 256, as the length is a single byte.
void SetPName(unsigned char* out, size_t room, const std::string& text) {
  const size_t n = text.size() > room - 1 ? room - 1 : text.size();
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text.data(), n);
}

std::string PText(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The pointer leads into the handle's block and is good only until that block moves or is disposed
// of.
const VolumeRec* Records(tb::Handle list) { return reinterpret_cast<const VolumeRec*>(*list); }

// The name the file system gives the parent folder's volume.
void TempVolumeName(unsigned char* name) {
  // Every early return below leaves this empty name behind.
  name[0] = 0;
  const std::string parent = emu::GetTempParentPath();
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  if (parent.empty() || tb::HostPathToDirID(parent, &vRefNum, &dirID) != tb::noErr) return;
  tb::Str255 volName{};
  tb::HParamBlockRec pb{};
  pb.volumeParam.ioNamePtr = volName;
  pb.volumeParam.ioVRefNum = vRefNum;
  if (tb::PBHGetVInfoSync(&pb) != tb::noErr) return;
  // Copies the length byte and at most 31 characters. For a 40-character name the copied length
  // byte still says 40, so the next line sets it to 31.
  std::memcpy(name, volName, 1 + (volName[0] > 31 ? 31 : volName[0]));
  if (volName[0] > 31) name[0] = 31;
}

// Whether the leftover folder holds the global plan file of this version.
bool HoldsRecoverablePlan(const std::string& folder) {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  if (tb::HostPathToDirID(folder, &vRefNum, &dirID) != tb::noErr) return false;
  tb::Str255 name;
  GetGlobalTempName(name);
  int16_t refNum = 0;
  // A folder without the plan file has nothing to recover. The file is opened for reading only, so
  // the test can't change the plan.
  if (tb::HOpenDF(vRefNum, dirID, name, tb::fsRdPerm, &refNum) != tb::noErr) return false;
  const bool ok = GetEditorHooks().isRecoverablePlan(refNum);
  tb::FSClose(refNum);
  return ok;
}

// The temporary folder reference and the shared temporary folder record follow the run's folder.
bool TakeRunFolder() {
  const std::string path = emu::GetRunTempFolderPath();
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  if (path.empty() || tb::HostPathToDirID(path, &vRefNum, &dirID) != tb::noErr) return false;
  // The reference is made once; a later call points the same one at the new folder, so that
  // holders of gDirRef need no update.
  if (gDirRef == 0 && CopyDirRef(kDefaultDirRef, &gDirRef) != 0) {
    gDirRef = 0;
    return false;
  }
  SetDirRefLoc(gDirRef, vRefNum, dirID);
  SetTempFolder(TempFolderRec{vRefNum, dirID});
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // name.
  const size_t slash = path.rfind('/');
  SetPName(gFolderName, sizeof gFolderName, tb::Utf8ToWin1252(path.substr(slash + 1)));
  return true;
}

}  // namespace

bool IsSmallVolume(uint16_t blocks, int32_t blockSize) {
  if (blocks == 0 || blockSize <= 0) return false;
  // The product is taken in 64 bits, as 65535 blocks of a large size would overflow 32. 15999
  // blocks of 512 bytes make 8,191,488 and count as small; 16000 make 8,192,000 and do not.
  const int64_t size = static_cast<int64_t>(blocks) * blockSize;
  return size >= 1 && size <= 8191999;
}

// Either bit of kVolumeLocked rules a volume out, so the 0x0080 that GetVolumeList sets for an
// unwritable volume is enough.
bool IsUsableVolume(const VolumeRec& v) { return v.unusable == 0 && (v.attributes & kVolumeLocked) == 0; }

// On success the caller owns the handle even when the count is 0; the list is null only when the
// allocation fails.
int16_t GetVolumeList(tb::Handle* list, int16_t* count, bool withSmall) {
  *list = nullptr;
  *count = 0;
  // Room for five records, cleared, so the ones past the count read as zeros.
  tb::Handle h = tb::NewHandleClear(kVolumeGrowth * static_cast<int32_t>(sizeof(VolumeRec)));
  if (h == nullptr) return tb::memFullErr;
  uint32_t freeBytes = 0;
  bool writable = false;
  if (emu::GetTempVolumeSpace(&freeBytes, &writable)) {
    VolumeRec v{};
    v.position = 1;
    v.volRefNum = kTempVolumeRef;
    v.driveNum = kTempVolumeRef;
    v.smallVolume = 0;
    v.unusable = 0;
    TempVolumeName(v.name);
    v.freeBytes = freeBytes;
    v.attributes = writable ? 0 : 0x0080;
    v.fsId = 0;
    if (withSmall || v.smallVolume == 0) {
      std::memcpy(*h, &v, sizeof v);
      *count = 1;
    }
  }
  *list = h;
  return 0;
}

int16_t FindVolumeByName(tb::Handle list, int16_t count, const unsigned char* name) {
  if (list == nullptr || name == nullptr) return -1;
  for (int16_t i = 0; i < count; ++i) {
    const VolumeRec& v = Records(list)[i];
    // The comparison ignores case but not accents. A locked volume is passed over even when its
    // name matches, so a remembered name can still give -1.
    if ((v.attributes & kVolumeLocked) == 0 && tb::EqualString(v.name, name, tb::kFalse, tb::kTrue)) return i;
  }
  return -1;
}

int16_t DefaultVolumeIndex(tb::Handle list, int16_t count) {
  if (list == nullptr) return -1;
  const VolumeRec* r = Records(list);
  // The passes run in order of preference: a plain volume with reference -1, any plain one, a
  // foreign one, and last a small one. A locked or unusable volume is never returned.
  auto plain = [&](int16_t i) { return IsUsableVolume(r[i]) && r[i].smallVolume == 0 && r[i].fsId == 0; };
  for (int16_t i = 0; i < count; ++i) {
    if (plain(i) && r[i].volRefNum == -1) return i;
  }
  for (int16_t i = 0; i < count; ++i) {
    if (plain(i)) return i;
  }
  for (int16_t i = 0; i < count; ++i) {
    if (IsUsableVolume(r[i]) && r[i].smallVolume == 0 && r[i].fsId != 0) return i;
  }
  for (int16_t i = 0; i < count; ++i) {
    if (IsUsableVolume(r[i]) && r[i].smallVolume != 0) return i;
  }
  return -1;
}

int16_t CountUsableVolumes(tb::Handle list, int16_t count, bool withForeign, bool withSmall) {
  if (list == nullptr) return 0;
  int16_t n = 0;
  for (int16_t i = 0; i < count; ++i) {
    const VolumeRec& v = Records(list)[i];
    if (!IsUsableVolume(v)) continue;
    // Each volume counts at most once, and small goes before foreign: a small foreign volume
    // counts only when withSmall is set. With both switches off only plain volumes count.
    if (v.smallVolume == 0 && v.fsId == 0) ++n;
    else if (withSmall && v.smallVolume != 0) ++n;
    else if (withForeign && v.smallVolume == 0 && v.fsId != 0) ++n;
  }
  return n;
}

void GetTempFolderBaseName(tb::StringPtr name) {
  tb::GetIndString(name, kFolderNameList, kRunFolderItem);
  // With the two-character suffix a cut name has 30 characters, which fits the 31 that gFolderName
  // can hold.
  if (name[0] > 28) name[0] = 28;
}

void CleanLeftoverTempFolders(bool* found) {
  if (found != nullptr) *found = false;
  gAsked = false;
  for (const std::string& folder : emu::FindRunFolderCandidates()) {
    int lockFd = -1;
    // A folder whose lock is held belongs to a running copy: it stays.
    if (!emu::TryLockRunFolder(folder, &lockFd)) continue;
    if (found != nullptr) *found = true;
    // The tests run from left to right, so no plan file is opened once a recovery has been
    // accepted or the question has been put.
    if (!gRecovery && !gAsked && HoldsRecoverablePlan(folder)) {
      char question[256];
      GetCStr(question, kRecoveryQuestion);
      gAsked = true;
      gRecovery = AskCaution(question);
      if (gRecovery && emu::AdoptRunFolder(folder, lockFd)) {
        // This folder becomes the run's: everything but the plan's "@" files goes.
        emu::ClearRunFolderItems(folder, true);
        // Skips the removal and the lock release below: the adopted folder stays, with its lock,
        // for the rest of the run.
        continue;
      }
      gRecovery = false;
    }
    // The tree is removed while the lock is still held, so another copy that starts now cannot
    // take a half-deleted folder.
    emu::RemoveHostTree(folder);
    emu::ReleaseRunFolderLock(lockFd);
  }
}

// Returns false, with the index untouched, when no volume is picked. Picking the current volume
// again sets chosen but starts no new cleanup. The chosen and found pointers may be null, index
// may not.
bool ReChooseTempVolume(tb::Handle list, int16_t count, int16_t* index, bool* chosen, bool* found, bool retry) {
  const int16_t picked = ChooseVolumeDlg(list, count, true, retry);
  if (picked < 0) return false;
  if (chosen != nullptr) *chosen = true;
  if (picked != *index) {
    *index = picked;
    const VolumeRec& v = Records(list)[picked];
    std::memcpy(gScratchVolume, v.name, sizeof gScratchVolume);
    gTempVolume = v.volRefNum;
    CleanLeftoverTempFolders(found);
  }
  return true;
}

void CreateTempFolder(tb::Handle list, int16_t count, int16_t* index, bool* chosen, bool* found) {
  for (;;) {
    const int16_t err = emu::CreateRunFolder();
    if (err == 0 && TakeRunFolder()) return;
    // The folder may have been created and TakeRunFolder still have failed; err is then 0, and
    // ioErr gives the alert an error to show.
    TempVolumeErrorAlert(err != 0 ? err : tb::ioErr, false, gScratchVolume, false);
    gRecovery = false;
    if (!ReChooseTempVolume(list, count, index, chosen, found, true)) {
      EndProgram(3);
      return;
    }
  }
}

void SelectTempFolder() {
  tb::Handle list = nullptr;
  int16_t count = 0;
  if (GetVolumeList(&list, &count, false) != 0) {
    EndProgram(3);
    return;
  }
  std::memcpy(gScratchVolume, PrefsVolumeName(), sizeof gScratchVolume);
  int16_t index = -1;
  if (gScratchVolume[0] != 0) {
    index = FindVolumeByName(list, count, gScratchVolume);
    // An emptied name sends the choice on to the default volume in the next step.
    if (index < 0) gScratchVolume[0] = 0;
  }
  if (gScratchVolume[0] == 0) index = DefaultVolumeIndex(list, count);
  // When no volume passes the tests of DefaultVolumeIndex, the first record is taken so that there
  // is still a volume to try.
  if (index < 0 && count > 0) index = 0;
  if (index >= 0 && index < count) {
    std::memcpy(gScratchVolume, Records(list)[index].name, sizeof gScratchVolume);
    gTempVolume = Records(list)[index].volRefNum;
  }
  gRecovery = false;
  gUserChose = false;
  tb::Str255 base;
  GetTempFolderBaseName(base);
  // Must come before the cleanup, which recognizes leftover folders by this base name.
  emu::SetRunFolderBaseName(tb::Win1252ToUtf8(PText(base)));
  bool found = false;
  CleanLeftoverTempFolders(&found);
  if (!gRecovery) {
    // Removing old folders may have freed space, so the list is read anew before the free space is
    // compared; the volume is found again by name.
    if (found) {
      tb::DisposeHandle(list);
      GetVolumeList(&list, &count, false);
      index = FindVolumeByName(list, count, gScratchVolume);
      if (index < 0 && count > 0) index = 0;
    }
    if (index >= 0 && index < count && Records(list)[index].freeBytes < kMinTempSpace) {
      // With one usable volume there is nothing else to offer, so the shortage is only flagged;
      // otherwise the user has to pick, and declining ends the program.
      if (CountUsableVolumes(list, count, false, false) <= 1) {
        SetStartFlag(kStartFlagLowScratchSpace);
      } else if (!ReChooseTempVolume(list, count, &index, &gUserChose, &found, false)) {
        tb::DisposeHandle(list);
        EndProgram(3);
        return;
      }
    }
    CreateTempFolder(list, count, &index, &gUserChose, &found);
  } else {
    if (!gUserChose && index >= 0 && index < count && Records(list)[index].freeBytes < kMinTempSpace) {
      SetStartFlag(kStartFlagLowScratchSpace);
    }
    // The result is not looked at here: a failure on a first start leaves gDirRef at 0, which
    // ChooseTempFolder tests.
    TakeRunFolder();
  }
  SetPrefsVolumeName(gScratchVolume);
  tb::DisposeHandle(list);
}

void SetTempFolderHook(TempFolderHook hook) { gHook = hook; }

void ChooseTempFolder() {
  if (gHook != nullptr) gHook();
  SelectTempFolder();
  if (gDirRef == 0) {
    EndProgram(3);
    return;
  }
  // The scratch files of paged model arrays and of the temporary arrays go into the run's own folder.
  SetScratchRef(0, gDirRef);
  const int16_t err = CreateTempPrefsFile(gDirRef);
  if (err != 0) {
    TempVolumeErrorAlert(err, true, gScratchVolume, true);
    return;
  }
  RecordStandInCall("InitLibDataCache");
  RecordStandInCall("WatchTempDriveSpace");
}

void DeleteTempFolder(bool closeOpen) {
  // The scratch preferences file lies in the folder, so it is closed before the folder is deleted.
  CloseTempPrefsFile();
  if (gDirRef != 0) {
    char name[64];
    PNameToC(name, gFolderName);
    DeleteDirTree(gDirRef, gRecovery, closeOpen, name);
  }
  // While a recovery is pending the plan's "@" files may be its only copy: they and the folder stay.
  emu::DisposeRunTempFolder(gRecovery);
  // The scratch slot is cleared before the reference is freed, and only if it still holds this
  // one, so it can't name a freed reference.
  if (gDirRef != 0 && GetScratchRef(0) == gDirRef) SetScratchRef(0, 0);
  if (gDirRef != 0) FreeDirRef(gDirRef);
  gDirRef = 0;
  SetTempFolder(TempFolderRec{0, 0});
}

const unsigned char* ScratchVolumeName() { return gScratchVolume; }
int16_t TempFolderDirRef() { return gDirRef; }
const unsigned char* TempFolderName() { return gFolderName; }
bool RecoveryPending() { return gRecovery; }
void ClearRecovery() { gRecovery = false; }
void KeepForRecovery() { gRecovery = true; }

// Frees the reference and clears the state but deletes nothing on disk, and the hook stays
// installed.
void ResetTempFolderState() {
  if (gDirRef != 0 && GetScratchRef(0) == gDirRef) SetScratchRef(0, 0);
  if (gDirRef != 0) FreeDirRef(gDirRef);
  gDirRef = 0;
  std::memset(gScratchVolume, 0, sizeof gScratchVolume);
  std::memset(gFolderName, 0, sizeof gFolderName);
  gTempVolume = 0;
  gRecovery = false;
  gUserChose = false;
  gAsked = false;
}
