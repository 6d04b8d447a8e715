// The emulation's bridges between Windows path texts and the File Manager's addresses.
//
// The system sees full paths as Windows-style texts of Windows-1252 bytes: "\" separators, the root
// "\" (an optional drive such as "C:" in front is accepted and stands for the root). Input may also
// use "/". A path with a "." or ".." component, or with an empty name where a name is needed, is
// refused. Path buffers hold kMaxPathText bytes including the terminating zero.
#pragma once

#include <string>

#include "platform/toolbox/types.h"

namespace emu {

constexpr int kMaxPathText = 260;

// Registers the folder named by a full path; volume and folder id out. Non-zero on success.
tb::Boolean InsertDirectory(const char* path, int16_t* vRefNum, void* reserved, int32_t* dirID);
// Splits a full file path into its folder (registered) and the file's length-prefixed name (at most
// 63 characters). The file need not exist. Non-zero on success.
tb::Boolean InsertFile(const char* path, int16_t* vRefNum, int32_t* dirID, tb::StringPtr name);
// The full path of a folder, without a separator at the end (the root is "\"). Non-zero on success.
tb::Boolean GetDirectory(int16_t vRefNum, int32_t dirID, char* path);
// The full path a folder id was registered for, also when the folder has gone since (GetDirectory
// answers only for folders that exist). Non-zero on success.
tb::Boolean GetRegisteredDirectory(int16_t vRefNum, int32_t dirID, char* path);
// The full path of an item of a folder. Non-zero on success.
tb::Boolean GetFilePath(int16_t vRefNum, int32_t dirID, tb::ConstStringPtr name, char* path);

// The layer's helpers: a Windows path text to a host path (UTF-8) and back. False for refused paths.
bool WinPathToHost(const char* path, std::string* host);
std::string HostPathToWin(const std::string& host);
// A path text as the user sees it: the host's "/" separators (a drive in front dropped, the root
// "/", no path ""); the bytes stay Windows-1252. Every place that shows a stored path to the user
// shows it through here; what is stored keeps its own form.
std::string PathForDisplay(const std::string& path);

// Whether a folder lies on a network volume: a share's path ("\\" in front) or a folder whose file
// system is one that reaches another machine (NFS, SMB/CIFS, AFS, Coda, 9P, Ceph, NCP). A folder that
// cannot be looked up counts as local; FUSE mounts count as local (they are as often local ones).
bool IsOnNetworkVolume(const char* path);
// The file-system kinds (statfs f_type) counted as network ones.
bool IsNetworkFsType(long type);

}  // namespace emu
