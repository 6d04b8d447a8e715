/*
 * Keeps a table of loaded modules and answers name, entry-point, path and string queries against
 * it. A load sorts its name into one of three kinds: a host shared object, a library registered
 * beforehand by the program, or a resource data file in the program's resource folder. Each kind
 * is stored as a ModuleRec whose address is the handle, and a repeated load of the same module
 * raises its count instead of adding a record. The string functions go from handle to resource
 * file, switch the current resource file for one lookup and put it back. FreeLibrary undoes one
 * load and drops the record when the count reaches zero, after which the handle is no longer
 * valid.
 */
#include "platform/win32/modules.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace w32 {

// One loaded module; its address is the HMODULE handed out. The filled fields tell the kinds
// apart: code for a shared object, builtInName and procs for a linked-in library, a positive
// resFile for a resource file.
struct ModuleRec {
  bool program;
  // Also the key by which a later load of the same shared object or national file finds this
  // record.
  std::string hostPath;
  int16_t resFile;
  bool openedHere;  // the load opened the file (it was not open in the chain before)
  // Starts at 1 with the load that makes the record; the record is erased when FreeLibrary brings
  // it to 0.
  int loads;
  std::string builtInName;          // a library linked into the program: its file name
  std::vector<BuiltInProc> procs;   // and its entries, as registered when it was loaded
  void* code = nullptr;             // a shared object opened by its absolute path
};

namespace {

// The program's own record is never put in gModules, so FreeLibrary refuses its handle and
// IsLoaded answers false for it. Functions that accept the program test for its address, or nil,
// first.
ModuleRec gProgram{true, {}, 0, false, 1, {}, {}};
// Held by pointer so that a record's address, which callers keep as their handle, stays the same
// when the vector grows or loses another element.
std::vector<std::unique_ptr<ModuleRec>> gModules;

struct BuiltInLib {
  std::string name;
  std::vector<BuiltInProc> procs;
};
std::vector<BuiltInLib> gBuiltIns;

// Compares addresses without reading through m, so a handle whose record is already gone can be
// asked about. Callers test this before they touch a field of the handle.
bool IsLoaded(HMODULE m) {
  for (const auto& p : gModules) {
    if (p.get() == m) return true;
  }
  return false;
}

// Letters are folded by the Windows-1252 table, so accented letters match too. The casts keep
// bytes from 0x80 up from turning negative where char is signed.
bool EndsWithNoCase(const std::string& s, const std::string& end) {
  if (s.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    if (tb::Win1252Lower(static_cast<unsigned char>(s[s.size() - end.size() + i])) !=
        tb::Win1252Lower(static_cast<unsigned char>(end[i]))) {
      return false;
    }
  }
  return true;
}

// The module's resource file, or 0; a module handle that is not loaded has none.
int16_t ResFileOf(HMODULE m) {
  if (m == nullptr || m == &gProgram) {
    tb::CurResFile();  // the program's files open with the first use
    return tb::LMGetCurApRefNum();
  }
  return IsLoaded(m) ? m->resFile : 0;
}

// String uID of a module's table: the 'WSTR' resource whose 16-bit id holds the string id (read from
// the module's own file only): a little-endian count of UTF-16 units, then the units.
bool ReadTableString(HMODULE m, uint32_t id, std::u16string* out) {
  const int16_t file = ResFileOf(m);
  // Shared objects and linked-in libraries carry resFile 0 and so have no strings here.
  if (file <= 0 || id > 0xFFFF) return false;
  const int16_t saved = tb::CurResFile();
  // Get1Resource searches just the current resource file, so the module's file is made current for
  // this one call and the caller's is restored before any result is tested. Ids above 32767 wrap
  // to negative ones: string 40000 is resource -25536.
  tb::UseResFile(file);
  tb::Handle h = tb::Get1Resource(tb::FourCC("WSTR"), static_cast<int16_t>(static_cast<uint16_t>(id)));
  tb::UseResFile(saved);
  if (h == nullptr || *h == nullptr) return false;
  const tb::Size size = tb::GetHandleSize(h);
  const auto* p = reinterpret_cast<const unsigned char*>(*h);
  if (size < 2) return false;
  const tb::Size count = p[0] | (p[1] << 8);
  // The count must fit the resource: 3 units need 2 + 6 = 8 bytes. A resource that is shorter
  // counts as no string, while extra bytes at the end are accepted.
  if (count == 0 || 2 + 2 * count > size) return false;
  out->clear();
  for (tb::Size i = 0; i < count; ++i) {
    const char16_t u = static_cast<char16_t>(p[2 + 2 * i] | (p[3 + 2 * i] << 8));
    if (u == 0) break;  // a string ends at a zero unit
    out->push_back(u);
  }
  return !out->empty();
}

}  // namespace

std::string WideToWin1252(const std::u16string& text) {
  std::string utf8;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Joins a surrogate pair into one code point, so that a character outside the code page gives
    // one '?' and not two. D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half
    // without its partner becomes '?' in the next branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = '?';
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return tb::Utf8ToWin1252(utf8, '?');
}

// Goes through UTF-8 and decodes it again: the euro sign, byte 0x80, becomes E2 82 AC and then
// 0x2000 | 0x80 | 0x2C = 0x20AC.
std::u16string Win1252ToWide(const std::string& text) {
  const std::string utf8 = tb::Win1252ToUtf8(text);
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // Windows-1252 has only code points below 0x10000: one, two or three bytes.
    if (c >= 0xE0 && i + 2 < utf8.size()) {
      out.push_back(static_cast<char16_t>(((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F)));
      i += 3;
    } else if (c >= 0xC0 && i + 1 < utf8.size()) {
      out.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F)));
      i += 2;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}


// The name must be longer than the ending, so the bare ending is refused. Refusing '/', '\' and
// ':' keeps the path built from it directly inside the resource folder.
bool IsNationalFileName(const char* name) {
  if (name == nullptr) return false;
  const std::string n = name;
  const std::string ending = tb::kNationalFileEnding;
  return n.size() > ending.size() && n.size() <= 63 && n.find_first_of("/\\:") == std::string::npos &&
         n.find('\0') == std::string::npos && EndsWithNoCase(n, ending);
}

// Succeeds without looking at the disk; whether the file exists shows when it is opened. hostPath
// is left untouched on failure, which includes a resource folder that is not an absolute path.
bool NationalFileHostPath(const char* name, std::string* hostPath) {
  if (!IsNationalFileName(name) || hostPath == nullptr) return false;
  const std::string dir = tb::GetProgramResourcePath();
  if (dir.empty() || dir[0] != '/') return false;
  *hostPath = dir + "/" + tb::Win1252ToUtf8(name);
  return true;
}

namespace {

// The registered library of that plain file name (any case), or nil.
const BuiltInLib* FindBuiltIn(LPCSTR name) {
  if (name == nullptr) return nullptr;
  for (const BuiltInLib& lib : gBuiltIns) {
    // With equal lengths, the test of the ending becomes a comparison of the whole name without
    // regard to case.
    if (lib.name.size() == std::strlen(name) && EndsWithNoCase(name, lib.name)) return &lib;
  }
  return nullptr;
}

}  // namespace

bool IsBuiltInLibrary(const char* fileName) {
  return fileName != nullptr && std::strchr(fileName, '/') == nullptr && std::strchr(fileName, '\\') == nullptr &&
         std::strchr(fileName, ':') == nullptr && FindBuiltIn(fileName) != nullptr;
}

void RegisterBuiltInLibrary(const char* fileName, const BuiltInProc* procs, int count) {
  if (fileName == nullptr || fileName[0] == '\0') return;
  for (size_t i = 0; i < gBuiltIns.size(); ++i) {
    // At most one entry has a given spelling, because an old one is removed here before the new
    // one is added. The element skipped after an erase therefore cannot be another match.
    if (gBuiltIns[i].name == fileName) gBuiltIns.erase(gBuiltIns.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (procs == nullptr || count <= 0) return;
  gBuiltIns.push_back(BuiltInLib{fileName, std::vector<BuiltInProc>(procs, procs + count)});
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (lpProcName != nullptr && hModule != nullptr && IsLoaded(hModule) && hModule->code != nullptr) {
    // Clears any error left by an earlier dl call before the lookup.
    dlerror();
    void* sym = dlsym(hModule->code, lpProcName);
    if (sym != nullptr) {
      FARPROC proc = nullptr;
      static_assert(sizeof proc == sizeof sym);
      // The bytes are copied because C++ does not guarantee a cast from an object pointer to a
      // function pointer; the assertion makes sure both have the same size.
      std::memcpy(&proc, &sym, sizeof proc);
      return proc;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (lpProcName != nullptr && hModule != nullptr && IsLoaded(hModule)) {
    for (const BuiltInProc& p : hModule->procs) {
      if (p.name != nullptr && std::strcmp(p.name, lpProcName) == 0) return p.proc;
    }
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

namespace {

// A shared object named by its absolute path (a Windows path or a host path): opened with every
// symbol bound at once and none of them shared with later loads. A file that is no shared object
// of this platform fails with ERROR_BAD_FORMAT.
HMODULE LoadSharedObject(const std::string& host) {
  // A path already loaded shares its record, so dlopen runs once per record and is matched by the
  // single dlclose in FreeLibrary.
  for (const auto& m : gModules) {
    if (m->code != nullptr && m->hostPath == host) {
      ++m->loads;
      return m.get();
    }
  }
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // With RTLD_NOW a symbol that cannot be resolved makes the load fail here, rather than at a
  // later call into the library.
  void* code = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (code == nullptr) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  auto rec = std::make_unique<ModuleRec>(ModuleRec{false, host, 0, false, 1, {}, {}});
  rec->code = code;
  gModules.push_back(std::move(rec));
  return gModules.back().get();
}

}  // namespace

// The order decides the kind: absolute and Windows paths first, then registered libraries, then
// national files. A path that cannot be converted to a host path falls through to the plain-name
// steps, where IsNationalFileName refuses its separators. A nil name ends as ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName != nullptr) {
    std::string host;
    if (lpLibFileName[0] == '/') {
      host = lpLibFileName;
    } else if (std::strchr(lpLibFileName, '\\') != nullptr || std::strchr(lpLibFileName, ':') != nullptr) {
      if (!emu::WinPathToHost(lpLibFileName, &host)) host.clear();
    }
    if (!host.empty() && host[0] == '/') return LoadSharedObject(host);
  }
  if (const BuiltInLib* lib = FindBuiltIn(lpLibFileName)) {
    for (const auto& m : gModules) {
      if (m->builtInName == lib->name) {
        ++m->loads;
        return m.get();
      }
    }
    // Nothing is opened at this path; it is what GetModuleFileNameA reports for the library. The
    // record takes its own copy of the entries, so a later registration leaves a loaded module
    // unchanged.
    const std::string host = tb::GetProgramResourcePath() + "/" + lib->name;
    gModules.push_back(std::make_unique<ModuleRec>(ModuleRec{false, host, 0, false, 1, lib->name, lib->procs}));
    return gModules.back().get();
  }
  std::string path;
  if (!NationalFileHostPath(lpLibFileName, &path)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  for (const auto& m : gModules) {
    if (m->hostPath == path) {
      ++m->loads;
      return m.get();
    }
  }
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  tb::Str255 name;
  tb::CopyCStringToPascal(lpLibFileName, name);
  if (tb::HostPathToDirID(tb::GetProgramResourcePath(), &vRefNum, &dirID) != tb::noErr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The number of open files before and after tells whether this load opened the file. If it was
  // open already, the count stays equal, openedHere is false and FreeLibrary leaves the file open.
  const int32_t before = tb::CountOpenResFiles();
  const int16_t saved = tb::CurResFile();
  const int16_t ref = tb::HOpenDataResFile(vRefNum, dirID, name, tb::fsRdPerm);
  // Read before UseResFile, since ResError reports on the latest resource call and would otherwise
  // lose the result of the open.
  const tb::OSErr err = tb::ResError();
  tb::UseResFile(saved);
  if (ref < 0) {
    SetLastError(err == tb::fnfErr || err == tb::dirNFErr ? ERROR_MOD_NOT_FOUND : ERROR_BAD_FORMAT);
    return nullptr;
  }
  gModules.push_back(
      std::make_unique<ModuleRec>(ModuleRec{false, path, ref, tb::CountOpenResFiles() > before, 1, {}, {}}));
  return gModules.back().get();
}

BOOL FreeLibrary(HMODULE hLibModule) {
  for (size_t i = 0; i < gModules.size(); ++i) {
    ModuleRec* m = gModules[i].get();
    if (m != hLibModule) continue;
    if (--m->loads > 0) return 1;
    if (m->code != nullptr) dlclose(m->code);
    if (m->openedHere && m->resFile != tb::GetNationalResFile()) {
      const int16_t saved = tb::CurResFile();
      tb::CloseResFile(m->resFile);
      // The caller's current file is restored unless it was the one just closed, whose reference
      // number is no longer valid.
      if (saved != m->resFile) tb::UseResFile(saved);
    }
    gModules.erase(gModules.begin() + static_cast<std::ptrdiff_t>(i));
    return 1;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

DWORD GetModuleFileNameA(HMODULE hModule, char* lpFilename, DWORD nSize) {
  std::string host;
  if (hModule == nullptr || hModule == &gProgram) {
    host = tb::GetProgramResourcePath() + "/" + tb::kProgramResFile;
  } else if (IsLoaded(hModule)) {
    host = hModule->hostPath;
  } else {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::string path = emu::HostPathToWin(host);
  if (lpFilename == nullptr || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A path of 10 characters needs nSize 11. With nSize 4 the buffer gets 3 characters and a zero,
  // and the result is 4; a path that fits always returns less than nSize, so the two cases can be
  // told apart.
  if (path.size() + 1 > nSize) {
    std::memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

// The buffer is emptied first, so a missing string leaves an empty text and not old contents. With
// cchBufferMax 5, "Hello!" is cut to "Hell" and the result is 4.
int LoadStringA(HINSTANCE hInstance, uint32_t uID, char* lpBuffer, int cchBufferMax) {
  if (lpBuffer == nullptr || cchBufferMax <= 0) return 0;
  lpBuffer[0] = '\0';
  std::u16string wide;
  if (!ReadTableString(hInstance, uID, &wide)) return 0;
  const std::string text = WideToWin1252(wide);
  const size_t n = std::min(text.size(), static_cast<size_t>(cchBufferMax - 1));
  std::memcpy(lpBuffer, text.data(), n);
  lpBuffer[n] = '\0';
  return static_cast<int>(n);
}

// Works as LoadStringA does without the code page conversion; cchBufferMax and the result count
// UTF-16 units, not bytes.
int LoadStringW(HINSTANCE hInstance, uint32_t uID, WCHAR* lpBuffer, int cchBufferMax) {
  if (lpBuffer == nullptr || cchBufferMax <= 0) return 0;
  lpBuffer[0] = 0;
  std::u16string wide;
  if (!ReadTableString(hInstance, uID, &wide)) return 0;
  const size_t n = std::min(wide.size(), static_cast<size_t>(cchBufferMax - 1));
  std::memcpy(lpBuffer, wide.data(), n * sizeof(WCHAR));
  lpBuffer[n] = 0;
  return static_cast<int>(n);
}

// Checks the range and stores nothing: 120 gives 1, 0 and 121 give 0.
BOOL SetMessageQueue(int cMessagesMax) { return cMessagesMax >= 1 && cMessagesMax <= 120 ? 1 : 0; }

HMODULE GetProgramModule() { return &gProgram; }
int16_t GetModuleResFile(HMODULE hModule) { return ResFileOf(hModule); }
// Counts records, not loads: a module loaded twice counts once, and the program itself is not
// included.
int CountLoadedModules() { return static_cast<int>(gModules.size()); }

}  // namespace w32
