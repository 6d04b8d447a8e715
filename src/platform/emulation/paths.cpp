/*
 * Translates between Windows-style path texts, host paths and volume and folder numbers.
 * WinPathToHost is the way in for the Insert functions and the network check; HostPathToWin and
 * CopyOut are the way out for the three functions that fill a path buffer. Volume, folder and name
 * outputs are written only on success, while a path buffer gets an empty text on failure.
 */
#include "platform/emulation/paths.h"

#include <sys/vfs.h>

#include <cstring>

#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"

namespace emu {
namespace {

bool CopyOut(const std::string& text, char* path) {
  if (path == nullptr) return false;
  // At most 259 bytes fit beside the zero; a longer path is refused, not cut, since a cut one
  // could name another place.
  if (text.size() + 1 > static_cast<size_t>(kMaxPathText)) {
    path[0] = 0;
    return false;
  }
  std::memcpy(path, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

bool WinPathToHost(const char* path, std::string* host) {
  if (path == nullptr || host == nullptr) return false;
  std::string p(path);
  if (p.size() >= 2 && p[1] == ':') p.erase(0, 2);
  if (p.empty() || (p[0] != '\\' && p[0] != '/')) return false;  // only full paths
  std::string out;
  size_t start = 0;
  // Runs one past the end so that the last part is closed like the others: "C:\Plans\\a.txt" gives
  // "Plans", an empty part that is skipped, and "a.txt", joined as "/Plans/a.txt".
  for (size_t i = 0; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '\\' && p[i] != '/') continue;
    std::string part = p.substr(start, i - start);
    start = i + 1;
    if (part.empty()) continue;
    if (part == "." || part == "..") return false;
    out += "/" + tb::Win1252ToUtf8(part);
  }
  *host = out.empty() ? "/" : out;
  return true;
}

std::string HostPathToWin(const std::string& host) {
  std::string out = tb::Utf8ToWin1252(host);
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out.empty() ? "\\" : out;
}

std::string PathForDisplay(const std::string& path) {
  if (path.empty()) return path;
  // "C:\Plans" gives "/Plans", and "C:" alone gives "/".
  std::string out = path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out.empty() ? "/" : out;
}

tb::Boolean InsertDirectory(const char* path, int16_t* vRefNum, void*, int32_t* dirID) {
  std::string host;
  if (!WinPathToHost(path, &host)) return 0;
  int16_t v = 0;
  int32_t d = 0;
  if (tb::HostPathToDirID(host, &v, &d) != tb::noErr) return 0;
  if (vRefNum) *vRefNum = v;
  if (dirID) *dirID = d;
  return 1;
}

tb::Boolean InsertFile(const char* path, int16_t* vRefNum, int32_t* dirID, tb::StringPtr name) {
  std::string host;
  // The root holds no file name to split off.
  if (!WinPathToHost(path, &host) || host == "/") return 0;
  size_t slash = host.rfind('/');
  std::string folder = slash == 0 ? "/" : host.substr(0, slash);
  std::string leaf = tb::Utf8ToWin1252(host.substr(slash + 1));
  if (leaf.size() > 63) return 0;
  int16_t v = 0;
  int32_t d = 0;
  if (tb::HostPathToDirID(folder, &v, &d) != tb::noErr) return 0;
  if (vRefNum) *vRefNum = v;
  if (dirID) *dirID = d;
  if (name) {
    name[0] = static_cast<unsigned char>(leaf.size());
    std::memcpy(name + 1, leaf.data(), leaf.size());
  }
  return 1;
}

tb::Boolean GetDirectory(int16_t vRefNum, int32_t dirID, char* path) {
  std::string host;
  if (tb::DirIDToHostPath(vRefNum, dirID, nullptr, &host) != tb::noErr) {
    if (path) path[0] = 0;
    return 0;
  }
  return CopyOut(HostPathToWin(host), path) ? 1 : 0;
}

tb::Boolean GetRegisteredDirectory(int16_t vRefNum, int32_t dirID, char* path) {
  std::string host;
  if (tb::DirIDToRegisteredPath(vRefNum, dirID, &host) != tb::noErr) {
    if (path) path[0] = 0;
    return 0;
  }
  return CopyOut(HostPathToWin(host), path) ? 1 : 0;
}

tb::Boolean GetFilePath(int16_t vRefNum, int32_t dirID, tb::ConstStringPtr name, char* path) {
  std::string host;
  tb::OSErr err = tb::DirIDToHostPath(vRefNum, dirID, name, &host);
  // A missing item still has a path, so only the other errors are refused.
  if (err != tb::noErr && err != tb::fnfErr) {
    if (path) path[0] = 0;
    return 0;
  }
  return CopyOut(HostPathToWin(host), path) ? 1 : 0;
}

bool IsNetworkFsType(long type) {
  // Kinds such as 0xFF534D42 have the top bit of 32 set and may arrive sign-extended in a 64-bit
  // long; the mask brings both forms to the same value.
  switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x6969ul:      // NFS
    case 0x517Bul:      // SMB
    case 0xFF534D42ul:  // CIFS
    case 0xFE534D42ul:  // SMB2
    case 0x5346414Ful:  // AFS (OpenAFS)
    case 0x6B414653ul:  // AFS (kernel)
    case 0x73757245ul:  // Coda
    case 0x01021997ul:  // 9P
    case 0x00C36400ul:  // Ceph
    case 0x564Cul:      // NCP
      return true;
    default:
      return false;
  }
}

bool IsOnNetworkVolume(const char* path) {
  if (path == nullptr) return false;
  // Tested on the raw text, because WinPathToHost skips empty parts and would turn
  // "\\server\share" into the local path "/server/share".
  if (path[0] == '\\' && path[1] == '\\') return true;
  std::string host;
  if (!WinPathToHost(path, &host)) return false;
  struct statfs fs {};
  if (statfs(host.c_str(), &fs) != 0) return false;
  return IsNetworkFsType(static_cast<long>(fs.f_type));
}

}  // namespace emu
