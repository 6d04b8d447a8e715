// Win32 system settings the system reads: system colours (the classic scheme), system metrics, the
// work area and the dragging setting, the screen resolution, and the names of the computer and the
// user with the account behind the process.
//
// Names come from the host: the computer name from the host name, the user from the account of the
// process; the domain of a local account is the computer name, as on Windows. Tests may set them.
#pragma once

#include "platform/win32/gdi_types.h"

namespace w32 {

// System colour indexes.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;

// System metric indexes. The frame measures are those of the Window Manager's frames: a 19-pixel
// title bar, a 1-pixel border around titled windows and a 3-pixel border around dialog boxes.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_DBCSENABLED = 42;  // 0: single-byte text only
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;

// SystemParametersInfoA actions.
constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
constexpr UINT SPI_GETWORKAREA = 0x0030;

COLORREF GetSysColor(int index);
int GetSystemMetrics(int index);
BOOL SystemParametersInfoA(UINT action, UINT param, void* out, UINT winIni);

// Names. Sizes in and out count characters without the terminating zero on success; a buffer too
// small fails and gives the size needed (with the zero).
BOOL GetComputerNameA(char* buffer, DWORD* size);
BOOL GetUserNameA(char* buffer, DWORD* size);
// The account behind the process: the security id of its token (a layer record).
struct SID;
SID* GetProcessUserSid();
BOOL LookupAccountSidA(const char* system, const SID* sid, char* name, DWORD* nameSize, char* domain,
                       DWORD* domainSize, int* use);

// The layer's own calls.
int GetScreenLogPixels();  // 96
// Sets the screen size that the metrics and the work area report (the work area leaves 30 pixels
// for a task bar at the bottom).
void SetScreenSize(int width, int height);
// Replaces the names the host gives (null leaves a name as the host gives it; an empty text makes
// the name unavailable).
void SetIdentityNames(const char* computer, const char* user, const char* account, const char* domain);
void ResetSystemInfo();

}  // namespace w32
