// The settings file of the registry stand-in: the input is the whole file, loaded at the first call;
// keys named in it are opened, values queried, a value set (which writes the file back) and the file
// read again.
#include <filesystem>
#include <string>

#include "fuzz_target.h"
#include "platform/win32/registry.h"

namespace {

// The key path of the first "K" line, decoded from hex, as a program would ask for it.
std::string FirstKey(const std::string& file) {
  if (file.size() < 3 || file[0] != 'K' || file[1] != ' ') return "Software";
  std::string key;
  for (size_t i = 2; i + 1 < file.size() && file[i] != '\n' && key.size() < 600; i += 2) {
    auto digit = [](char c) { return c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - '0'; };
    key.push_back(static_cast<char>(digit(file[i]) * 16 + digit(file[i + 1])));
  }
  return key;
}

}  // namespace

MX_FUZZ_TARGET(registry_file) {
  const std::string file = mxfuzz::ScratchDir() + "/config/registry";
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::error_code ec;
  std::filesystem::create_directories(mxfuzz::ScratchDir() + "/config", ec);
  mxfuzz::WriteHostFile(file, bytes);
  w32::SetRegistryFile(file);
  w32::HKEY key = nullptr;
  std::string path = FirstKey(bytes);
  if (w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, path.c_str(), 0, w32::KEY_READ, &key) == 0) {
    w32::DWORD type = 0, need = 0;
    w32::RegQueryValueExA(key, "", nullptr, &type, nullptr, &need);
    w32::RegCloseKey(key);
  }
  if (w32::RegCreateKeyExA(w32::HKEY_CURRENT_USER, "Software\\Fuzz", 0, nullptr, 0, w32::KEY_ALL_ACCESS, nullptr, &key,
                           nullptr) == 0) {
    const w32::DWORD n = 7;
    w32::RegSetValueExA(key, "Count", 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&n), 4);
    w32::RegCloseKey(key);
  }
  w32::RegDeleteKeyA(w32::HKEY_CURRENT_USER, path.c_str());
  w32::SetRegistryFile(file);  // read what was written back
  if (w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, "Software\\Fuzz", 0, w32::KEY_READ, &key) == 0) w32::RegCloseKey(key);
  w32::ResetRegistry();  // the file in use stays the scratch one
  return 0;
}

MX_FUZZ_SEEDS(registry_file) {
  const std::string file = mxfuzz::ScratchDir() + "/seedconfig/registry";
  w32::SetRegistryFile(file);
  w32::HKEY key = nullptr;
  w32::RegCreateKeyExA(w32::HKEY_CURRENT_USER, "Software\\Murvidax\\Recent", 0, nullptr, 0, w32::KEY_ALL_ACCESS,
                       nullptr, &key, nullptr);
  const char text[] = "/home/user/plans/house.pln";
  w32::RegSetValueExA(key, "File1", 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(text), sizeof text);
  const w32::DWORD n = 3;
  w32::RegSetValueExA(key, "Count", 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&n), 4);
  w32::RegCloseKey(key);
  out.Add("seed-recent", mxfuzz::ReadHostFile(file));
  w32::ResetRegistry();
  // Found by fuzzing: a key path of 500 parts on one line was stored as 500 keys, one per prefix.
  static const char* kDigits = "0123456789abcdef";
  std::string path = "a";
  for (int i = 1; i < 500; ++i) path += "\\a";
  std::string line = "K ";
  for (unsigned char c : path) {
    line.push_back(kDigits[c >> 4]);
    line.push_back(kDigits[c & 15]);
  }
  out.Add("crash-key-path-of-many-parts", line + "\n");
}
