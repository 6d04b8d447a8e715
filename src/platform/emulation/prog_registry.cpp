/*
 * Reads 32-bit numbers from the registry, falling back to the caller's default when a lookup
 * fails, and deletes the program's key. A lookup turns the string id into a value name, settles
 * which key to use, queries it and may store the default.
 */
#include "platform/emulation/prog_registry.h"

#include <cstdio>
#include <string>

#include "platform/emulation/startup.h"
#include "platform/win32/modules.h"

namespace emu {

w32::DWORD GetRegistryDword(w32::HKEY key, uint32_t stringId, w32::DWORD defaultValue, int16_t create) {
  char name[256];
  if (w32::LoadStringA(hInst, stringId, name, sizeof name) <= 0) {
    std::snprintf(name, sizeof name, "%u", static_cast<unsigned>(stringId));
  }
  // Stays null when the caller supplies the key, so only a key opened here is closed at the end.
  w32::HKEY opened = nullptr;
  w32::HKEY use = key;
  if (use == nullptr) {
    const w32::LONG err =
        create != 0 ? w32::RegCreateKeyExA(w32::HKEY_CURRENT_USER, kProgramKeyPath, 0, nullptr, 0, w32::KEY_ALL_ACCESS,
                                           nullptr, &opened, nullptr)
                    : w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, kProgramKeyPath, 0, w32::KEY_READ, &opened);
    if (err != w32::ERROR_SUCCESS) return defaultValue;
    use = opened;
  }
  w32::DWORD type = 0, value = 0, size = sizeof value;
  const w32::LONG err =
      w32::RegQueryValueExA(use, name, nullptr, &type, reinterpret_cast<w32::BYTE*>(&value), &size);
  // A four-byte REG_BINARY passes the size test but fails on type; the default then replaces what
  // the query left in value.
  const bool found = err == w32::ERROR_SUCCESS && type == w32::REG_DWORD && size == sizeof value;
  if (!found) {
    value = defaultValue;
    if (create != 0) {
      w32::RegSetValueExA(use, name, 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&value), sizeof value);
    }
  }
  if (opened != nullptr) w32::RegCloseKey(opened);
  return value;
}

bool DeleteProgKey() {
  const w32::LONG err = w32::RegDeleteTreeA(w32::HKEY_CURRENT_USER, kProgramKeyPath);
  return err == w32::ERROR_SUCCESS || err == w32::ERROR_FILE_NOT_FOUND;
}

}  // namespace emu
