/*
 * Opens a file's resource fork and hands out detached copies of its resources. OpenModuleRes gives
 * the reference that GetMacResource and CloseModuleRes take. The current resource file is state
 * shared with other callers, so each function saves it and puts it back, except when the file
 * being closed was itself the current one.
 */
#include "platform/emulation/module_res.h"

#include <cstring>

#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace emu {

int16_t OpenModuleRes(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (hostPath.empty() || hostPath[0] != '/' || slash == std::string::npos || slash + 1 >= hostPath.size()) return -1;
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  const std::string folder = slash == 0 ? "/" : hostPath.substr(0, slash);
  if (tb::HostPathToDirID(folder, &vRefNum, &dirID) != tb::noErr) return -1;
  const std::string leaf = tb::Utf8ToWin1252(hostPath.substr(slash + 1), '?');
  if (leaf.size() > 255) return -1;
  tb::Str255 name;
  tb::CopyCStringToPascal(leaf.c_str(), name);
  const int16_t saved = tb::CurResFile();
  const int16_t ref = tb::HOpenResFile(vRefNum, dirID, name, tb::fsRdPerm);
  tb::UseResFile(saved);
  return ref;
}

void CloseModuleRes(int16_t resFile) {
  if (resFile <= 0) return;
  const int16_t saved = tb::CurResFile();
  tb::CloseResFile(resFile);
  if (saved != resFile) tb::UseResFile(saved);
}

tb::Handle GetMacResource(int16_t resFile, tb::ResType type, const char* name) {
  if (resFile <= 0 || name == nullptr) return nullptr;
  const int16_t saved = tb::CurResFile();
  // The Get1 calls look in the current file only, so a resource of the same type and name
  // elsewhere in the chain is not taken.
  tb::UseResFile(resFile);
  tb::Handle h = nullptr;
  if (name[0] == '#') {
    long id = 0;
    const char* p = name + 1;
    bool digits = *p != '\0';
    for (; *p != '\0' && digits; ++p) {
      // Testing id before it grows keeps a long row of digits from overflowing; "#32768" passes
      // the loop and is refused below.
      if (*p < '0' || *p > '9' || id > 32767) digits = false;
      else id = id * 10 + (*p - '0');
    }
    if (digits && id <= 32767) h = tb::Get1Resource(type, static_cast<int16_t>(id));
  } else if (std::strlen(name) <= 255) {
    tb::Str255 pname;
    tb::CopyCStringToPascal(name, pname);
    h = tb::Get1NamedResource(type, pname);
  }
  tb::UseResFile(saved);
  if (h == nullptr || *h == nullptr) return nullptr;
  tb::Handle copy = h;
  // The copy must be made before the release, which may free the original's memory; a failed copy
  // gives nil.
  if (tb::HandToHand(&copy) != tb::noErr) copy = nullptr;
  tb::ReleaseResource(h);
  return copy;
}

}  // namespace emu
