// Win32 registry values over a settings file of the user.
//
// Only the current user's branch exists. Keys and values live in memory and are written to
// $XDG_CONFIG_HOME/murvidax/registry (else ~/.config/murvidax/registry) after every change, through
// a temporary file that replaces the old one only when complete. Key paths and value names compare
// without regard to case (Windows-1252 fold). The file is read once, at the first call; a damaged
// line is skipped, and nothing in it can make a key or value larger than the limits below.
#pragma once

#include <string>

#include "platform/win32/file_find.h"
#include "platform/win32/gdi_types.h"

namespace w32 {

struct RegKey;
using HKEY = RegKey*;
extern HKEY const HKEY_CURRENT_USER;

constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_WRITE_FAULT = 29;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr size_t kMaxRegValueBytes = 1 << 20;
constexpr size_t kMaxRegNameBytes = 255;

LONG RegCreateKeyExA(HKEY parent, LPCSTR subKey, DWORD reserved, char* className, DWORD options, DWORD access,
                     void* security, HKEY* result, DWORD* disposition);
LONG RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD options, DWORD access, HKEY* result);
LONG RegCloseKey(HKEY key);
// With no data (or size 0 and data) the type and size are given; a buffer too small gives
// ERROR_MORE_DATA and the size needed. REG_SZ sizes count the terminating zero.
LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR name);
// Deletes a key without sub-keys, with its values.
LONG RegDeleteKeyA(HKEY parent, LPCSTR subKey);
// Deletes a key with its values and every key below it; nothing outside it.
LONG RegDeleteTreeA(HKEY parent, LPCSTR subKey);

// The layer's own calls: the settings file in use (tests point it elsewhere; the values are read
// again from the new file at the next call), and forgetting everything held in memory.
void SetRegistryFile(const std::string& hostPath);
std::string GetRegistryFile();
void ResetRegistry();

// The settings file is written to a new temporary file next to it, made exclusively with owner-only
// rights and never through a link, then moved over it; these are the names tried, in order. The
// folder must be a real folder of the user (a missing one is made owner-only); otherwise nothing is
// written and the call that changed a value gives ERROR_ACCESS_DENIED.
constexpr int kRegistryTempNames = 32;
std::string RegistryTempName(const std::string& file, int n);

}  // namespace w32
