// The program's temporary folder: every run keeps its scratch files (the scratch preferences file, the
// plan's "@" files, the caches) in a folder of its own.
//
// At start-up the scratch volume is chosen (on this platform the file system of the per-user parent
// of the run folders, platform/emulation/run_folder.h, listed as the one plain volume with reference
// -1), the folders that earlier runs left are cleaned away, the plan of a run that ended without
// quitting is offered for recovery, and the run's own folder is made. A folder of the base name (with
// or without a two-character suffix) counts as left over only when this run can take its lock: a
// folder whose lock another running copy holds is never touched. While a recovery is pending the
// plan's "@" files are never deleted: they may be the only copy of the plan.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

// An entry of the volume list.
struct VolumeRec {
  int16_t position;           // in the enumeration, from 1
  int16_t volRefNum;
  int16_t driveNum;
  uint8_t smallVolume;        // total size between 1 and 8,191,999 bytes
  uint8_t unusable;
  unsigned char name[32];     // length-prefixed
  uint32_t freeBytes;
  int16_t attributes;         // 0x8080: locked by hardware or software
  int16_t fsId;               // nonzero: a foreign file system
};
static_assert(sizeof(VolumeRec) == 48 && offsetof(VolumeRec, name) == 8 && offsetof(VolumeRec, freeBytes) == 40 &&
              offsetof(VolumeRec, attributes) == 44 && offsetof(VolumeRec, fsId) == 46);

constexpr uint32_t kMinTempSpace = 16777216;
constexpr int16_t kVolumeLocked = static_cast<int16_t>(0x8080);

// Chooses, cleans up and makes the temporary folder and the scratch preferences file; returns only
// when the folder exists (else the program ends with exit status 3).
void ChooseTempFolder();
// A new handle of volume records (freed by the caller) and their count.
int16_t GetVolumeList(tb::Handle* list, int16_t* count, bool withSmall);
// The index of the first record of that name (length-prefixed) that is not locked, else -1.
int16_t FindVolumeByName(tb::Handle list, int16_t count, const unsigned char* name);
int16_t DefaultVolumeIndex(tb::Handle list, int16_t count);
int16_t CountUsableVolumes(tb::Handle list, int16_t count, bool withForeign, bool withSmall);
bool IsSmallVolume(uint16_t blocks, int32_t blockSize);
bool IsUsableVolume(const VolumeRec& v);
// The steps of ChooseTempFolder.
void SelectTempFolder();
// String list 707 item 7, cut to 28 characters, length-prefixed.
void GetTempFolderBaseName(tb::StringPtr name);
void CleanLeftoverTempFolders(bool* found);
bool ReChooseTempVolume(tb::Handle list, int16_t count, int16_t* index, bool* chosen, bool* found, bool retry);
void CreateTempFolder(tb::Handle list, int16_t count, int16_t* index, bool* chosen, bool* found);
// Deletes the temporary folder with everything in it and frees its reference; while a recovery is
// pending the "@" files and the folder stay.
void DeleteTempFolder(bool closeOpen);

// The scratch volume's name (length-prefixed; from and back to the preferences header).
const unsigned char* ScratchVolumeName();
// The temporary folder's reference (0 before it is made) and its name (length-prefixed).
int16_t TempFolderDirRef();
const unsigned char* TempFolderName();
// The plan of an interrupted run is to be opened again.
bool RecoveryPending();
void ClearRecovery();
// The run's safety copy is to be offered again by the next start: the quit keeps the "@" files and
// the folder, as for a pending recovery.
void KeepForRecovery();
// For tests of a whole start: a procedure called as the temporary folder is about to be chosen (to
// script the answers of its questions on the screen the start made); nil for none.
using TempFolderHook = void (*)();
void SetTempFolderHook(TempFolderHook hook);
// Forgets the chosen folder (tests start again).
void ResetTempFolderState();
