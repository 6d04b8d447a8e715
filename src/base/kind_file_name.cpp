/*
 * Builds a file name from a title by filtering it, trimming its ends, renaming device names,
 * cutting it to length and adding the extension. The order matters: the device test needs the
 * trimmed name, and the cut needs the extension's length.
 */
#include "base/kind_file_name.h"

#include <cstring>
#include <string>

#include "base/file_layer.h"

namespace kind_file_name {
namespace {

constexpr size_t kMaxName = 31;

// The test against 32 must come first, because strchr would find its own terminator for a zero
// byte.
bool Allowed(unsigned char c) { return c >= 32 && c != 127 && std::strchr("/\\:*?\"<>|", c) == nullptr; }

bool IsDeviceName(const std::string& s) {
  if (s.size() != 3) return false;
  std::string u = s;
  for (char& c : u) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return u == "CON" || u == "LPT" || u == "PRN";
}

}  // namespace
}  // namespace kind_file_name

bool MakeKindFileName(const char* title, int16_t fileKind, char* out) {
  if (out == nullptr) return false;
  out[0] = 0;
  if (title == nullptr) return false;
  std::string name;
  for (size_t i = 0; title[i] != 0 && i < 255; ++i) {
    if (kind_file_name::Allowed(static_cast<unsigned char>(title[i]))) name += title[i];
  }
  // Blanks and dots at the ends make names that some file systems refuse or change.
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  if (kind_file_name::IsDeviceName(name)) name += "_BLK";
  char ext[16] = "";
  if (!GetFileKindExt(fileKind, ext)) ext[0] = 0;
  const size_t extLen = std::strlen(ext);
  if (extLen >= kind_file_name::kMaxName) return false;
  // The cut may expose a new blank or dot at the end, hence the second trim. With a 4-byte
  // extension, 27 bytes of name remain.
  if (name.size() > kind_file_name::kMaxName - extLen) name.resize(kind_file_name::kMaxName - extLen);
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  if (name.empty() || name == "." || name == "..") return false;
  name += ext;
  std::memcpy(out, name.c_str(), name.size() + 1);
  return true;
}
