/*
 * Keeps one user's tree of keys and typed values in memory and mirrors it to a text file. The
 * create, open, query, set and delete calls first run Load, which reads the file once, then check
 * the handle and turn names into lower-case paths that index the shared containers. A change is
 * made in those containers first, and Save then rewrites the whole file through a temporary one
 * and a rename. The state lives in plain globals without a lock, so calls must not overlap between
 * threads.
 */
#include "platform/win32/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/toolbox/intl.h"

namespace w32 {

// What an HKEY points to: only a path, so an open handle holds no values and each call looks its
// key up again.
struct RegKey {
  std::string path;  // folded; empty for the user's branch
};

namespace {

RegKey gRoot{""};

struct Value {
  DWORD type;
  std::vector<BYTE> data;
};

// Set by the first Load and cleared by ResetRegistry, which makes the next call read the file
// again.
bool gLoaded = false;
std::string gFile;  // empty: the default place
// The order matters: HasSubKeys relies on sorting to find a key's children with one search.
std::set<std::string> gKeys;                                 // folded paths
std::map<std::string, std::map<std::string, Value>> gValues;  // folded path -> folded name -> value
std::map<std::string, std::string> gNames;                    // folded path + '\x01' + folded name -> name as given
// Owns the open handles. Each RegKey is allocated on its own, so its address, which is the HKEY,
// stays the same while the vector grows or shrinks.
std::vector<std::unique_ptr<RegKey>> gOpen;

// Lookups ignore case because paths and names pass through here before they are used as map keys.
// The unsigned char cast keeps bytes above 127 from turning negative.
std::string Fold(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(tb::Win1252Lower(static_cast<unsigned char>(c)));
  return out;
}

// A variable that is unset or does not begin with a slash is passed over. With neither usable the
// result is empty: Load then finds no file and Save answers ERROR_WRITE_FAULT.
std::string DefaultFile() {
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x != nullptr && *x == '/') {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h != nullptr && *h == '/') {
    base = std::string(h) + "/.config";
  } else {
    return {};
  }
  return base + "/murvidax/registry";
}

std::string FilePath() { return gFile.empty() ? DefaultFile() : gFile; }

// Two digits per byte, so a space or line break inside a name or a value cannot split a line of
// the file.
std::string Hex(const std::string& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// The limit counts decoded bytes, not digits. Only lower-case digits are accepted, as Hex writes
// them: "4a" gives 4 * 16 + 10 = 74. On a bad digit, out may already hold the bytes before it.
bool Unhex(const std::string& hex, size_t limit, std::string* out) {
  if (hex.size() % 2 != 0 || hex.size() / 2 > limit) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = hex[i + k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out->push_back(static_cast<char>(v));
  }
  return true;
}

// Keys are stored by their own paths only: the parents of a stored key exist without being stored, so
// a key path of many parts costs one entry in memory and one line in the file, never one per prefix.
void AddKey(const std::string& folded) {
  // The empty path is the user's branch, which always exists and is not stored.
  if (!folded.empty()) gKeys.insert(folded);
}

bool HasSubKeys(const std::string& path) {
  // The trailing backslash keeps siblings apart: for "a\b" the key "a\b\c" counts as a sub-key,
  // "a\bc" does not. If the first key not below the prefix does not start with it, no key does.
  const std::string prefix = path + '\\';
  const auto it = gKeys.lower_bound(prefix);
  return it != gKeys.end() && it->compare(0, prefix.size(), prefix) == 0;
}

// Lines: "K <hex path>" and "V <hex path> <hex name> <type> <hex data>". Anything else is skipped.
void Load() {
  if (gLoaded) return;
  // Set before the file is opened, so a missing file counts as an empty registry and is not tried
  // again on every call.
  gLoaded = true;
  std::ifstream in(FilePath(), std::ios::binary);
  if (!in) return;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 2 * kMaxRegValueBytes + 4 * kMaxRegNameBytes + 64) continue;
    std::vector<std::string> parts;
    size_t pos = 0;
    // The position may equal the line's length: a value without data ends in a space, and its
    // empty fifth part must still be counted. Stopping at six parts is enough to tell that a line
    // has too many.
    while (pos <= line.size() && parts.size() < 6) {
      const size_t sp = line.find(' ', pos);
      parts.push_back(line.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos));
      if (sp == std::string::npos) break;
      pos = sp + 1;
    }
    std::string path, name, data;
    if (parts.size() == 2 && parts[0] == "K" && Unhex(parts[1], 4 * kMaxRegNameBytes, &path)) {
      AddKey(Fold(path));
    } else if (parts.size() == 5 && parts[0] == "V" && Unhex(parts[1], 4 * kMaxRegNameBytes, &path) &&
               Unhex(parts[2], kMaxRegNameBytes, &name) && Unhex(parts[4], kMaxRegValueBytes, &data)) {
      char* end = nullptr;
      const unsigned long type = std::strtoul(parts[3].c_str(), &end, 10);
      // Refuses an empty type and one with trailing characters, such as "1x".
      if (end == parts[3].c_str() || *end != '\0' || type > 11) continue;
      const std::string fp = Fold(path), fn = Fold(name);
      // A value line alone is enough to bring its key into being.
      AddKey(fp);
      gValues[fp][fn] = Value{static_cast<DWORD>(type), std::vector<BYTE>(data.begin(), data.end())};
      gNames[fp + '\x01' + fn] = name;
    }
  }
}

// The folder of the settings file: the user's own. A missing one is made with owner-only rights; one
// that is a symbolic link or belongs to someone else is not written to.
LONG PrepareFolder(const std::string& dir) {
  // The error is not looked at here; if the parent is still missing, the mkdir below fails and
  // reports it.
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(dir).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return ERROR_WRITE_FAULT;
  // lstat looks at the entry itself, so a symbolic link to a folder fails the S_ISDIR test. This
  // also covers the case where mkdir answered EEXIST.
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) return ERROR_WRITE_FAULT;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    std::fprintf(stderr, "settings not saved: %s is not a folder of this user\n", dir.c_str());
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// write may take only part of the text, so the loop goes on from what was taken; a call
// interrupted by a signal is repeated.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

LONG Save() {
  const std::string file = FilePath();
  if (file.empty()) return ERROR_WRITE_FAULT;
  const std::string dir = file.substr(0, file.rfind('/'));
  if (const LONG err = PrepareFolder(dir); err != ERROR_SUCCESS) return err;
  std::string text;
  // Values are written with the name's spelling as given, but key paths only in their folded form.
  for (const std::string& k : gKeys) text += "K " + Hex(k) + '\n';
  for (const auto& [path, values] : gValues) {
    for (const auto& [fn, v] : values) {
      const auto it = gNames.find(path + '\x01' + fn);
      const std::string& name = it != gNames.end() ? it->second : fn;
      text += "V " + Hex(path) + ' ' + Hex(name) + ' ' + std::to_string(v.type) + ' ' +
              Hex(std::string(v.data.begin(), v.data.end())) + '\n';
    }
  }
  // A new file of our own under a name nobody holds: whatever sits at a name already (a link
  // included) is left alone and the next name tried.
  for (int n = 0; n < kRegistryTempNames; ++n) {
    const std::string tmp = RegistryTempName(file, n);
    const int fd = open(tmp.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST || errno == ELOOP) continue;
      return ERROR_WRITE_FAULT;
    }
    // The data is flushed to disk before the rename, so the settings file is not replaced by one
    // whose contents are still unwritten. Until the rename the old file stays as it was.
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || std::rename(tmp.c_str(), file.c_str()) != 0) {
      unlink(tmp.c_str());
      return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
  }
  std::fprintf(stderr, "settings not saved: no free temporary name next to %s\n", file.c_str());
  return ERROR_WRITE_FAULT;
}

// Compares addresses without reading through the handle, so a null or closed one can be passed.
// Callers must run this before SubPath, which reads parent->path.
bool IsKey(HKEY key) {
  if (key == &gRoot) return true;
  for (const auto& k : gOpen) {
    if (k.get() == key) return true;
  }
  return false;
}

// The folded path of a sub-key; false for names with empty parts.
bool SubPath(HKEY parent, LPCSTR subKey, std::string* out) {
  // A null name, or one of backslashes only, names the parent itself. Under the user's branch
  // "\Soft\App\" becomes "soft\app".
  std::string sub = subKey != nullptr ? subKey : "";
  while (!sub.empty() && sub.front() == '\\') sub.erase(0, 1);
  while (!sub.empty() && sub.back() == '\\') sub.pop_back();
  if (sub.find("\\\\") != std::string::npos || sub.size() > 4 * kMaxRegNameBytes) return false;
  std::string path = parent->path;
  if (!sub.empty()) path = path.empty() ? Fold(sub) : path + '\\' + Fold(sub);
  *out = path;
  return true;
}

// Every call makes a new handle, even for a path already open, and each needs its own RegCloseKey.
HKEY OpenHandle(const std::string& path) {
  gOpen.push_back(std::make_unique<RegKey>(RegKey{path}));
  return gOpen.back().get();
}

// True also for a key that is only implied: with "a\b\c" stored, "a" and "a\b" exist.
bool KeyExists(const std::string& path) { return path.empty() || gKeys.count(path) != 0 || HasSubKeys(path); }

}  // namespace

// Points to a static object outside gOpen, so closing it does nothing and ResetRegistry leaves it
// valid.
HKEY const HKEY_CURRENT_USER = &gRoot;

LONG RegCreateKeyExA(HKEY parent, LPCSTR subKey, DWORD, char*, DWORD, DWORD, void*, HKEY* result, DWORD* disposition) {
  Load();
  std::string path;
  if (!IsKey(parent) || result == nullptr || !SubPath(parent, subKey, &path)) return ERROR_INVALID_PARAMETER;
  const bool existed = KeyExists(path);
  // An existing key, implied parents included, is opened without writing the file.
  if (!existed) {
    AddKey(path);
    if (const LONG err = Save(); err != ERROR_SUCCESS) return err;
  }
  if (disposition != nullptr) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = OpenHandle(path);
  return ERROR_SUCCESS;
}

LONG RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD, DWORD, HKEY* result) {
  Load();
  std::string path;
  if (!IsKey(parent) || result == nullptr || !SubPath(parent, subKey, &path)) return ERROR_INVALID_PARAMETER;
  if (!KeyExists(path)) return ERROR_FILE_NOT_FOUND;
  *result = OpenHandle(path);
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (key == &gRoot) return ERROR_SUCCESS;
  for (size_t i = 0; i < gOpen.size(); ++i) {
    if (gOpen[i].get() == key) {
      gOpen.erase(gOpen.begin() + static_cast<std::ptrdiff_t>(i));
      return ERROR_SUCCESS;
    }
  }
  return ERROR_INVALID_PARAMETER;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  Load();
  if (!IsKey(key)) return ERROR_INVALID_PARAMETER;
  const auto values = gValues.find(key->path);
  if (values == gValues.end()) return ERROR_FILE_NOT_FOUND;
  const auto it = values->second.find(Fold(name != nullptr ? name : ""));
  if (it == values->second.end()) return ERROR_FILE_NOT_FOUND;
  const Value& v = it->second;
  if (type != nullptr) *type = v.type;
  // Without a size the room in data is unknown, so only a query for the type or for mere existence
  // is allowed.
  if (size == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  const auto need = static_cast<DWORD>(v.data.size());
  if (data == nullptr) {
    *size = need;
    return ERROR_SUCCESS;
  }
  // Nothing is copied in part: a 5-byte value asked for with room for 4 sets size to 5 and leaves
  // data untouched.
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  if (need > 0) std::memcpy(data, v.data.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  Load();
  const std::string given = name != nullptr ? name : "";
  if (!IsKey(key) || given.size() > kMaxRegNameBytes || size > kMaxRegValueBytes || (data == nullptr && size > 0)) {
    return ERROR_INVALID_PARAMETER;
  }
  // Null data with size 0 gives an empty value; as REG_SZ it becomes a single zero byte.
  Value v{type, std::vector<BYTE>(data, data + size)};
  // A text value always ends with its zero.
  if (type == REG_SZ && (v.data.empty() || v.data.back() != 0)) v.data.push_back(0);
  const std::string fn = Fold(given);
  gValues[key->path][fn] = std::move(v);
  // The latest spelling wins: setting "Width" and then "WIDTH" leaves one value, saved as "WIDTH".
  gNames[key->path + '\x01' + fn] = given;
  return Save();
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) {
  Load();
  if (!IsKey(key)) return ERROR_INVALID_PARAMETER;
  const std::string fn = Fold(name != nullptr ? name : "");
  auto values = gValues.find(key->path);
  if (values == gValues.end() || values->second.erase(fn) == 0) return ERROR_FILE_NOT_FOUND;
  // gNames is a separate map, so each removal of a value must also drop its entry here.
  gNames.erase(key->path + '\x01' + fn);
  return Save();
}

LONG RegDeleteKeyA(HKEY parent, LPCSTR subKey) {
  Load();
  std::string path;
  if (!IsKey(parent) || !SubPath(parent, subKey, &path) || path.empty()) return ERROR_INVALID_PARAMETER;
  if (!KeyExists(path)) return ERROR_FILE_NOT_FOUND;
  // An implied key has sub-keys by definition, so past this test the path is a stored one.
  if (HasSubKeys(path)) return ERROR_ACCESS_DENIED;
  gKeys.erase(path);
  // The parent stays when its last sub-key goes.
  if (const size_t cut = path.rfind('\\'); cut != std::string::npos) gKeys.insert(path.substr(0, cut));
  if (auto values = gValues.find(path); values != gValues.end()) {
    for (const auto& [fn, v] : values->second) gNames.erase(path + '\x01' + fn);
    gValues.erase(values);
  }
  return Save();
}

LONG RegDeleteTreeA(HKEY parent, LPCSTR subKey) {
  Load();
  std::string path;
  // An empty path is refused, so the user's whole branch cannot be deleted through this call.
  if (!IsKey(parent) || !SubPath(parent, subKey, &path) || path.empty()) return ERROR_INVALID_PARAMETER;
  if (!KeyExists(path)) return ERROR_FILE_NOT_FOUND;
  const std::string prefix = path + '\\';
  // Takes the key and what lies below it; for "a\b" that includes "a\b\c" but not "a\bc".
  auto inside = [&](const std::string& k) { return k == path || k.compare(0, prefix.size(), prefix) == 0; };
  for (auto k = gKeys.begin(); k != gKeys.end();) {
    k = inside(*k) ? gKeys.erase(k) : std::next(k);
  }
  for (auto v = gValues.begin(); v != gValues.end();) {
    if (!inside(v->first)) {
      ++v;
      continue;
    }
    // The names go first, since their keys are built from the entry that is erased next.
    for (const auto& [fn, value] : v->second) gNames.erase(v->first + '\x01' + fn);
    v = gValues.erase(v);
  }
  return Save();
}

void SetRegistryFile(const std::string& hostPath) {
  // Nothing is saved here. Open handles end, and the next call that needs the registry loads the
  // new file; an empty path selects the default place.
  ResetRegistry();
  gFile = hostPath;
}

std::string GetRegistryFile() { return FilePath(); }

// The name stays in the settings file's own folder, so the rename in Save does not cross file
// systems. For "registry" and 0 it is "registry.tmp0".
std::string RegistryTempName(const std::string& file, int n) { return file + ".tmp" + std::to_string(n); }

// Forgets the state in memory but leaves the file and the chosen path alone. Handles from earlier
// open or create calls must not be used afterwards.
void ResetRegistry() {
  gLoaded = false;
  gKeys.clear();
  gValues.clear();
  gNames.clear();
  gOpen.clear();
}

}  // namespace w32
