/*
 * Answers Win32 queries about colours, metrics, the work area and identity names from constant
 * tables, the host system and a few file-level variables. Each name comes from an accessor that
 * prefers a set override and otherwise asks the host again at every call; the public functions
 * then copy it out under the Win32 buffer size rules. SetScreenSize and SetIdentityNames change
 * the shared variables, so later queries see the new values, until ResetSystemInfo puts the
 * defaults back.
 */
#include "platform/win32/system_info.h"

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

namespace w32 {

struct SID {
  int tag;
};

namespace {

int gScreenW = 1024;
int gScreenH = 768;
// Unset means the host is asked. An empty string still counts as an override: for the computer,
// user or account name it makes the lookup fail.
std::optional<std::string> gComputer, gUser, gAccount, gDomain;
// Callers are matched by the address of this object, not by its tag.
SID gProcessSid{1};

std::string HostComputerName() {
  // Zero-filled and passed one byte short, so a cut host name still ends in a zero.
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  std::string name(buf);
  // The NetBIOS form: the first label, upper case, at most 15 characters.
  name = name.substr(0, name.find('.'));
  // For example, "plotter-workstation.local" loses ".local", then becomes "PLOTTER-WORKSTA".
  if (name.size() > 15) name.resize(15);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

std::string HostUserName() {
  // The entry belongs to the C library and a later call may overwrite it, hence the copy. A user
  // id without an entry gives an empty name.
  const struct passwd* pw = getpwuid(geteuid());
  return pw != nullptr && pw->pw_name != nullptr ? std::string(pw->pw_name) : std::string{};
}

std::string Computer() { return gComputer ? *gComputer : HostComputerName(); }
std::string User() { return gUser ? *gUser : HostUserName(); }
std::string Account() { return gAccount ? *gAccount : HostUserName(); }
// Without its own override the domain follows the computer name, overridden or not.
std::string Domain() { return gDomain ? *gDomain : Computer(); }

BOOL CopyName(const std::string& name, char* buffer, DWORD* size, bool sizeWithZero) {
  if (size == nullptr) return 0;
  if (name.empty()) return 0;
  // For "ANNA" a buffer of 4 fails and sets the size to 5; with 5 or more it succeeds and reports
  // 4, or 5 with sizeWithZero.
  if (buffer == nullptr || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    return 0;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + (sizeWithZero ? 1 : 0));
  return 1;
}

}  // namespace

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_ACTIVECAPTION: return RGB(0, 0, 128);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_3DSHADOW: return RGB(128, 128, 128);
    case COLOR_3DHILIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(0, 0, 0);
    case COLOR_3DLIGHT: return RGB(223, 223, 223);
    case COLOR_SCROLLBAR: return RGB(192, 192, 192);
    case COLOR_MENU: return RGB(192, 192, 192);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    default: return RGB(0, 0, 0);
  }
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return gScreenW;
    case SM_CYSCREEN: return gScreenH;
    case SM_CXVSCROLL: return 16;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CYCAPTION: return 19;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 1;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    default: return 0;
  }
}

BOOL SystemParametersInfoA(UINT action, UINT param, void* out, UINT winIni) {
  (void)param;
  (void)winIni;
  if (out == nullptr) return 0;
  switch (action) {
    case SPI_GETWORKAREA: {
      // 1024 by 768 gives a bottom edge of 738. A screen of 30 rows or fewer keeps its full
      // height, so the rectangle never turns upside down.
      const RECT r{0, 0, gScreenW, gScreenH > 30 ? gScreenH - 30 : gScreenH};
      std::memcpy(out, &r, sizeof r);
      return 1;
    }
    case SPI_GETDRAGFULLWINDOWS: {
      const BOOL on = 1;
      std::memcpy(out, &on, sizeof on);
      return 1;
    }
    default: return 0;
  }
}

BOOL GetComputerNameA(char* buffer, DWORD* size) { return CopyName(Computer(), buffer, size, false); }
// GetUserNameA counts the terminating zero in the size it gives back.
BOOL GetUserNameA(char* buffer, DWORD* size) { return CopyName(User(), buffer, size, true); }

SID* GetProcessUserSid() { return &gProcessSid; }

BOOL LookupAccountSidA(const char* system, const SID* sid, char* name, DWORD* nameSize, char* domain,
                       DWORD* domainSize, int* use) {
  (void)system;
  if (sid != &gProcessSid || nameSize == nullptr || domainSize == nullptr) return 0;
  const std::string account = Account(), dom = Domain();
  if (account.empty()) return 0;
  const bool nameFits = name != nullptr && *nameSize >= account.size() + 1;
  const bool domFits = domain != nullptr && *domainSize >= dom.size() + 1;
  // Both sizes are reported even if just one buffer is short, and neither buffer is touched, so
  // one retry is enough.
  if (!nameFits || !domFits) {
    *nameSize = static_cast<DWORD>(account.size() + 1);
    *domainSize = static_cast<DWORD>(dom.size() + 1);
    return 0;
  }
  std::memcpy(name, account.c_str(), account.size() + 1);
  std::memcpy(domain, dom.c_str(), dom.size() + 1);
  *nameSize = static_cast<DWORD>(account.size());
  *domainSize = static_cast<DWORD>(dom.size());
  if (use != nullptr) *use = 1;  // a user account
  return 1;
}

int GetScreenLogPixels() { return 96; }

void SetScreenSize(int width, int height) {
  gScreenW = width;
  gScreenH = height;
}

void SetIdentityNames(const char* computer, const char* user, const char* account, const char* domain) {
  // Null keeps the current setting; it does not clear an override.
  if (computer != nullptr) gComputer = computer;
  if (user != nullptr) gUser = user;
  if (account != nullptr) gAccount = account;
  if (domain != nullptr) gDomain = domain;
}

void ResetSystemInfo() {
  // Must match the initial values of these variables above.
  gScreenW = 1024;
  gScreenH = 768;
  gComputer.reset();
  gUser.reset();
  gAccount.reset();
  gDomain.reset();
}

}  // namespace w32
