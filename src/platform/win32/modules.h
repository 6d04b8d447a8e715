// Win32 stand-ins for modules and their string tables, and the message queue size.
//
// On this platform the program's module is its own resource file: GetModuleFileNameA answers the
// full path of "murvidax.rsrc" in the program's resource folder, so that files beside it are found
// by the folder and the first three letters of that name. National files are data only: LoadLibraryA
// of a plain file name that ends in the national ending opens that file of the resource folder
// (by its absolute path, read-only) as a resource module; it is never mapped or run, and a file that
// is no sound resource file (a program, a damaged map) fails with ERROR_BAD_FORMAT. Any other name
// fails with ERROR_MOD_NOT_FOUND.
//
// A full path (a Windows path or an absolute host path) names a shared object of this platform: it
// is opened with dlopen (every symbol bound at once, none shared with other loads), GetProcAddress
// resolves its exported names and the last FreeLibrary closes it. A path that is no regular file
// fails with ERROR_MOD_NOT_FOUND, a file that is no loadable shared object with ERROR_BAD_FORMAT. Its
// resources are never read from the code: they lie in the file's resource fork (OpenModuleRes).
//
// Libraries linked into the program (the JPEG library) are made loadable under their file names by
// RegisterBuiltInLibrary; LoadLibraryA of such a name (any case, no folder) answers a module whose
// GetProcAddress gives the registered entries. A name that was never registered is missing, as a
// library file that is not there.
//
// String tables: string n (0 to 65535) of a module is its 'WSTR' resource whose 16-bit id holds n (a
// little-endian count of UTF-16 units, then the units); LoadStringA gives it in Windows-1252.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/file_find.h"

namespace w32 {

struct ModuleRec;
using HMODULE = ModuleRec*;
using HINSTANCE = ModuleRec*;
using WCHAR = char16_t;

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

using FARPROC = void (*)();
struct BuiltInProc {
  const char* name;
  FARPROC proc;
};

HMODULE LoadLibraryA(LPCSTR lpLibFileName);
// Releases one load; the file closes with the last one (a file the resource chain uses as its
// national file stays open).
BOOL FreeLibrary(HMODULE hLibModule);
// The entry of that name (exact case) of a shared object or of a library linked into the program;
// nil with ERROR_PROC_NOT_FOUND for a name it lacks and for every other module.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// The module's full path as a Windows path text (nil: the program's). Returns the characters
// copied; a buffer too small gets the path cut with its zero, the result nSize and
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE hModule, char* lpFilename, DWORD nSize);
// Copies string uID of the module (nil: the program's) into the buffer, cut to cchBufferMax - 1
// characters and a zero; answers the characters copied, 0 when there is none.
int LoadStringA(HINSTANCE hInstance, uint32_t uID, char* lpBuffer, int cchBufferMax);
int LoadStringW(HINSTANCE hInstance, uint32_t uID, WCHAR* lpBuffer, int cchBufferMax);
// The message queue holds at most 120 messages: a larger request (or one below 1) fails.
BOOL SetMessageQueue(int cMessagesMax);

// The layer's own calls.
// Makes a library linked into the program loadable under fileName with count entries (the table
// is copied when a load takes it; the names must stay). A later registration of the same name
// replaces it for later loads; count 0 removes it.
void RegisterBuiltInLibrary(const char* fileName, const BuiltInProc* procs, int count);
// Whether the name is that of a library linked into the program (a plain name, any case): the only
// libraries a name read from a data file may load.
bool IsBuiltInLibrary(const char* fileName);
HMODULE GetProgramModule();
// The resource file of a module (0 when there is none).
int16_t GetModuleResFile(HMODULE hModule);
// Whether a plain file name is one of a national file (ends in the national ending, no folder part).
bool IsNationalFileName(const char* name);
// The host path of a national file of the resource folder; false for a name that is not one.
bool NationalFileHostPath(const char* name, std::string* hostPath);
int CountLoadedModules();
// Texts between UTF-16 and the system's Windows-1252 (characters the code page lacks become '?').
std::string WideToWin1252(const std::u16string& text);
std::u16string Win1252ToWide(const std::string& text);

}  // namespace w32
