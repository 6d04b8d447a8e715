// Win32 stand-ins for finding files and the calls around them.
//
// Patterns are full Windows paths (see platform/emulation/paths.h) whose last component may hold the
// wildcards '*' and '?'; "*.*" matches every name, as on Windows. Names are matched without regard to
// case (Windows-1252 fold). Side files of the File Manager ("._name") are not shown.
#pragma once

#include <cstdint>

namespace w32 {

using DWORD = uint32_t;
using BOOL = int;
using HANDLE = void*;
using LPCSTR = const char*;

constexpr int MAX_PATH = 260;
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t{0});

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char cFileName[MAX_PATH];
  char cAlternateFileName[14];
};

HANDLE FindFirstFileA(LPCSTR lpFileName, WIN32_FIND_DATAA* lpFindFileData);
BOOL FindNextFileA(HANDLE hFindFile, WIN32_FIND_DATAA* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);
BOOL CreateDirectoryA(LPCSTR lpPathName, void* lpSecurityAttributes);
DWORD GetLastError();
void SetLastError(DWORD code);

// Case-insensitive comparison (Windows-1252 fold): negative, 0 or positive.
int lstrcmpiA(LPCSTR a, LPCSTR b);
// The next character of a text (single-byte here); stays on the terminating zero.
char* CharNextA(const char* p);

// The layer's own check: how many searches are open.
int CountOpenFinds();

}  // namespace w32
