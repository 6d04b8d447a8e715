/*
 * Gives the script engine its access to part files: script text read line by line, compiled code
 * kept in a cache folder, parameter lists, lookups of called parts and pictures, and progress
 * calls. InstallScriptSources hands most of these functions to the engine as one table of
 * callbacks. Text reading runs through a single shared reader, so a source is opened first, then
 * read, then closed, and opening another one closes the one before. Compiled code is matched by a
 * key built from the part file's path, size and date, so a changed part no longer matches its old
 * entry. Parts called from open windows become temporary files that last until the run-end
 * callback deletes them.
 */
#include "library/script_sources.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "base/string_lists.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "library/lib_files.h"
#include "library/lib_lookup.h"
#include "library/out2d_collector.h"
#include "base/cursors.h"
#include "windows/progress_win.h"
#include "script/part_files.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/run_folder.h"

namespace {

// Negative, so ReadSourceLine can return it in place of a line length without confusion.
constexpr int16_t kFail = -1111;
// The string list whose entry 1 is the text that a document-name line starts with.
constexpr int16_t kHeaderFormatList = 10007;

// Ties a script kind to the tag of its section in a part file and to the resource name and type it
// answers to.
struct KindRow {
  int16_t kind;
  uint32_t tag;
  const char* resName;
  uint32_t resType;
};
// The row order is also the order in which SourceHasWord searches a part's scripts.
constexpr KindRow kKinds[] = {
    {1, kSectPRSC, "QZP code", tb::FourCC("QZPc")}, {2, kSect2DSC, "QZ2 code", tb::FourCC("QZ2c")},
    {3, kSect3DSC, "QZL code", tb::FourCC("QZLc")}, {4, kSectUISC, "QZU code", tb::FourCC("QZUc")},
    {5, kSectVLSC, "QZV code", tb::FourCC("QZVc")}};

// Returns null for a kind outside the table; callers use that as their check of the argument.
const KindRow* KindOf(int16_t scriptKind) {
  for (const KindRow& r : kKinds) {
    if (r.kind == scriptKind) return &r;
  }
  return nullptr;
}

// The one open source.
struct Reader {
  // 0 means that no source is open.
  int16_t refNum = 0;
  char buffer[kSourceBufferSize];
  // fill and pos both at the buffer size mean that nothing is unread, so the first ReadSourceLine
  // goes to the file.
  int32_t fill = kSourceBufferSize;
  int32_t pos = kSourceBufferSize;
  int32_t end = 0;      // file offset where the source ends
  int32_t filePos = 0;  // file offset of the next read
  // Set when a read brought fewer bytes than there was room for, which happens only at the end of
  // the source; FillSourceBuffer then reads no more.
  bool lastShort = false;
  bool afterCR = false;  // the last line read ended with a CR: an LF next is the rest of its line end
};
Reader gReader;

// Reads the next block behind the first keep bytes of the buffer, which the caller has already
// moved to the front. On kSourceEnd and on failure pos and fill stay as they were, so the caller
// must have set them to describe the kept bytes.
int16_t FillSourceBuffer(int32_t keep) {
  Reader& r = gReader;
  if (r.refNum == 0 || r.lastShort || r.filePos >= r.end) return kSourceEnd;
  const int32_t room = kSourceBufferSize - keep;
  int32_t want = std::min(room, r.end - r.filePos);
  // The position is set for each read because opening the source leaves the file mark elsewhere,
  // for instance after the header check.
  if (tb::SetFPos(r.refNum, tb::fsFromStart, r.filePos) != tb::noErr) return kFail;
  int32_t got = want;
  const tb::OSErr err = tb::FSRead(r.refNum, &got, r.buffer + keep);
  // An end-of-file error is accepted as long as all the wanted bytes came. Fewer bytes mean that
  // the file is shorter than the source's recorded end, and that is a failure.
  if ((err != tb::noErr && err != tb::eofErr) || got != want) return kFail;
  r.filePos += got;
  r.lastShort = got < room;
  r.pos = 0;
  r.fill = keep + got;
  return 0;
}

// An empty string stands for a location that has no path.
std::string PathOf(const tb::FSSpec* location) {
  char path[emu::kMaxPathText + 1] = {};
  if (location == nullptr || !emu::GetFilePath(location->vRefNum, location->parID, location->name, path)) return {};
  return path;
}

// The parameter block keeps a pointer to name, so the caller's buffer must live as long as the
// block is used. It needs room for the length byte and the whole name. A folder counts as a
// failure.
bool CatInfo(const tb::FSSpec* location, tb::CInfoPBRec* pb, unsigned char* name) {
  if (location == nullptr) return false;
  std::memcpy(name, location->name, static_cast<size_t>(location->name[0]) + 1);
  *pb = tb::CInfoPBRec{};
  pb->hFileInfo.ioNamePtr = name;
  pb->hFileInfo.ioVRefNum = location->vRefNum;
  pb->hFileInfo.ioDirID = location->parID;
  return tb::PBGetCatInfoSync(pb) == tb::noErr && (pb->hFileInfo.ioFlAttrib & tb::kioFlAttribDirMask) == 0;
}

// The cache entry of a part file and script kind: its folder (made on demand) and name, and the key
// that the entry must carry (path, size and modification time of the part file).
struct CacheKey {
  std::string key;
  int16_t vol = 0;
  int32_t dir = 0;
  // A Pascal string of 18 characters for a one-digit kind: 16 hex digits, a dot and the kind. That
  // leaves room for the "~" that WriteCompiledCode appends.
  unsigned char name[32] = {};
};

// The hash only names the cache file. Two paths with the same hash share a name, and the full key
// stored in the entry tells them apart.
uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// 0 with the key, 1 when there is no cache folder (and makeFolder is not set), -1 for a file whose
// information cannot be read.
int MakeCacheKey(const tb::FSSpec* location, int16_t scriptKind, bool makeFolder, CacheKey* out) {
  tb::CInfoPBRec pb{};
  unsigned char name[64];
  if (!CatInfo(location, &pb, name)) return -1;
  const std::string path = PathOf(location);
  if (path.empty()) return -1;
  char key[64];
  std::snprintf(key, sizeof key, "|%d|%u|", static_cast<int>(pb.hFileInfo.ioFlLgLen),
                static_cast<unsigned>(pb.hFileInfo.ioFlMdDat));
  // A part at "/p/a" with 1200 bytes, date 99 and script kind 3 gets the key "/p/a|1200|99|3".
  out->key = path + key + std::to_string(scriptKind);
  const std::string parent = emu::GetTempParentPath();
  if (parent.empty()) return 1;
  int16_t parentVol = 0;
  int32_t parentDir = 0;
  if (tb::HostPathToDirID(parent, &parentVol, &parentDir) != tb::noErr) return 1;
  // A Pascal string: 13 is the length of the name. It must stay the same as the folder name in the
  // path looked up below.
  static const unsigned char kFolder[] = {13, 'c', 'o', 'm', 'p', 'i', 'l', 'e', 'd', '-', 'c', 'o', 'd', 'e'};
  int32_t made = 0;
  // The result is ignored because the folder may already exist; the lookup on the next line
  // decides whether there is one.
  if (makeFolder) tb::DirCreate(parentVol, parentDir, kFolder, &made);
  if (tb::HostPathToDirID(parent + "/compiled-code", &out->vol, &out->dir) != tb::noErr) return 1;
  char file[32];
  // Only the path is hashed, not size or date, so a changed part overwrites its old entry instead
  // of leaving it behind, and RemoveCompiledCode still finds it.
  std::snprintf(file, sizeof file, "%016llx.%d", static_cast<unsigned long long>(Fnv1a(path)), scriptKind);
  out->name[0] = static_cast<unsigned char>(std::strlen(file));
  std::memcpy(out->name + 1, file, out->name[0]);
  return 0;
}

}  // namespace

// Returns 0 for a file type that is no source; GetSourceKind turns that into a failure.
int16_t SourceKindOfType(uint32_t type) {
  struct Row {
    uint32_t type;
    int16_t kind;
  };
  static constexpr Row kRows[] = {
      {tb::FourCC("TEXT"), 1}, {tb::FourCC("TXQZ"), 1}, {tb::FourCC("DSYM"), 2}, {tb::FourCC("WSYM"), 3},
      {tb::FourCC("LSYM"), 4}, {tb::FourCC("GSYM"), 5}, {tb::FourCC("MSYM"), 5}, {tb::FourCC("RSYM"), 5},
      {tb::FourCC("PICT"), 6}, {tb::FourCC("ESYM"), 7}, {tb::FourCC(".WPS"), 8}, {tb::FourCC(".CPS"), 9},
      {tb::FourCC(".SPS"), 10}, {tb::FourCC(".RPS"), 11}, {tb::FourCC(".FPS"), 12}};
  for (const Row& r : kRows) {
    if (r.type == type) return r.kind;
  }
  return 0;
}

int16_t GetSourceKind(const tb::FSSpec* location, int16_t* kindOut) {
  if (kindOut != nullptr) *kindOut = 0;
  tb::FInfo info{};
  if (location == nullptr || tb::FSpGetFInfo(location, &info) != tb::noErr) return kFail;
  const int16_t kind = SourceKindOfType(info.fdType);
  if (kindOut != nullptr) *kindOut = kind;
  return kind == 0 ? kFail : 0;
}

// Looks the section up through a one-entry request that ReadLibPartHeader fills with offset and
// length. The file stays open and remains the caller's to close.
int16_t FindScriptSection(int16_t refNum, int16_t scriptKind, int32_t* lengthOut, int32_t* offsetOut,
                          int16_t* sourceKind) {
  const KindRow* k = KindOf(scriptKind);
  if (k == nullptr) return kFail;
  LibPartFileHeader header{};
  LibSectDirEntry request{};
  request.tag = k->tag;
  if (ReadLibPartHeader(refNum, &header, 1, &request, true) != 0) return kFail;
  // Kind 7 says only that the file is a part, so the header's type code decides the real kind:
  // part kind 1 gives 2, 2 gives 3, 4 gives 4, and 3, 6 or 7 give 5. Any other part kind leaves 7,
  // and source kinds other than 7 are not touched.
  if (sourceKind != nullptr && *sourceKind == 7) {
    const int16_t partKind = TypeCodeToLibKind(header.kindCode);
    *sourceKind = partKind == 1 ? 2 : partKind == 2 ? 3 : partKind == 4 ? 4 : partKind == 3 || partKind == 6 || partKind == 7 ? 5 : 7;
  }
  if (lengthOut != nullptr) *lengthOut = request.length;
  if (offsetOut != nullptr) *offsetOut = request.offset;
  return 0;
}

// Finds where the source starts and how long it is, then sets up the reader without reading a
// line. If first is given it needs 256 bytes and receives up to 255 bytes of the source's
// beginning.
int16_t OpenScriptSource(const tb::FSSpec* location, int32_t* lengthOut, int16_t* kindOut, int16_t scriptKind,
                         char* first) {
  // Closing comes before the checks, so after a failed open no earlier source is left to be read
  // by mistake.
  CloseScriptSource();
  int16_t kind = 0;
  if (GetSourceKind(location, &kind) != 0 || kind == 6) return kFail;
  int16_t refNum = 0;
  if (tb::FSpOpenDF(location, tb::fsRdPerm, &refNum) != tb::noErr) return kFail;
  int32_t eof = 0;
  int32_t start = 0, length = 0;
  int16_t result = tb::GetEOF(refNum, &eof) == tb::noErr ? 0 : kFail;
  if (result == 0 && kind == 1) {
    // A text file may begin with the document-name line, and then a line holding "!".
    char head[257] = {};
    // At most 256 of the 257 bytes are filled, which keeps a zero at the end for the string
    // searches below.
    int32_t got = std::min<int32_t>(eof, 256);
    if (tb::FSRead(refNum, &got, head) != tb::noErr && got <= 0) result = kFail;
    char magic[256] = {};
    // An empty magic is ruled out because comparing zero characters would match every text.
    if (result == 0 && GetStrfText(magic, kHeaderFormatList, 1) && magic[0] != '\0' &&
        std::strncmp(head, magic, std::strlen(magic)) == 0) {
      const char* crlf = std::strstr(head, "\r\n");
      if (crlf != nullptr) {
        // With a document-name line of 20 characters the CR is at 20 and the source starts at 22;
        // a "!" line after it moves the start to 25. If no CR LF lies within the head, start stays
        // 0 and the line is read as part of the script.
        start = static_cast<int32_t>(crlf - head) + 2;
        if (std::strncmp(head + start, "!\r\n", 3) == 0) start += 3;
      }
    }
    length = eof - start;
  } else if (result == 0) {
    result = FindScriptSection(refNum, scriptKind, &length, &start, &kind);
  }
  if (result == 0 && first != nullptr) {
    const int32_t n = std::min<int32_t>(length, 255);
    int32_t got = n;
    if (tb::SetFPos(refNum, tb::fsFromStart, start) != tb::noErr ||
        (n > 0 && (tb::FSRead(refNum, &got, first) != tb::noErr || got != n))) {
      result = kFail;
    } else {
      first[n] = '\0';
    }
  }
  // The reader takes over the file only on success, so on failure it must be closed here.
  if (result != 0) {
    tb::FSClose(refNum);
    return result;
  }
  gReader.refNum = refNum;
  // Marks the buffer as used up, so bytes of the previous source cannot be returned.
  gReader.fill = gReader.pos = kSourceBufferSize;
  gReader.filePos = start;
  gReader.end = start + length;
  gReader.lastShort = false;
  gReader.afterCR = false;
  if (lengthOut != nullptr) *lengthOut = length;
  if (kindOut != nullptr) *kindOut = kind;
  return 0;
}

// Returns the number of characters stored, 0 for an empty line, or an error code at the end or on
// failure. A line longer than size - 1 is cut and its rest skipped. A line that fills the whole
// buffer without an end comes back in pieces over several calls.
int32_t ReadSourceLine(char* buffer, int32_t size, uint8_t endChar, int16_t mode) {
  Reader& r = gReader;
  if (buffer == nullptr || size < 1) return kFail;
  // In this mode endChar is ignored, and a CR, an LF or a CR LF pair each end one line.
  const bool anyEnd = mode == kAnyLineEnd;
  if (r.pos >= r.fill) {
    const int16_t err = FillSourceBuffer(0);
    if (err != 0) return err;
  }
  // The LF of a CR LF whose CR ended the last line, also when the CR was the last byte of a block.
  if (r.afterCR) {
    r.afterCR = false;
    if (r.buffer[r.pos] == '\n' && ++r.pos >= r.fill) {
      // If that LF was the source's last byte, the refill reports the end here, and no extra empty
      // line is returned.
      const int16_t err = FillSourceBuffer(0);
      if (err != 0) return err;
    }
  }
  auto findEnd = [&]() -> int32_t {
    if (anyEnd) {
      for (int32_t i = r.pos; i < r.fill; ++i) {
        if (r.buffer[i] == '\r' || r.buffer[i] == '\n') return i;
      }
      return -1;
    }
    const void* at = std::memchr(r.buffer + r.pos, endChar, static_cast<size_t>(r.fill - r.pos));
    return at == nullptr ? -1 : static_cast<int32_t>(static_cast<const char*>(at) - r.buffer);
  };
  int32_t endAt = findEnd();
  // A buffer that is not full already holds the last bytes of the source, so only a full one is
  // worth refilling. With pos at 0 there is no room to gain by moving.
  if (endAt < 0 && r.fill == kSourceBufferSize && r.pos > 0) {
    // Move the unread bytes to the front and read behind them.
    const int32_t keep = r.fill - r.pos;
    std::memmove(r.buffer, r.buffer + r.pos, static_cast<size_t>(keep));
    r.pos = 0;
    // Set before the refill: at the end of the source FillSourceBuffer changes nothing, and the
    // kept bytes then form the last line.
    r.fill = keep;
    const int16_t err = FillSourceBuffer(keep);
    if (err == kFail) return kFail;
    endAt = findEnd();
  }
  const int32_t lineEnd = endAt < 0 ? r.fill : endAt;
  int32_t n = lineEnd - r.pos;
  // Mode 2 drops the byte before the end character, such as the CR of a CR LF: "ab\r\n" split at
  // the LF gives n = 3, then 2. A last line without an end character keeps all its bytes.
  if (mode == 2 && endAt >= 0 && n > 0) --n;
  const int32_t stored = std::min(n, size - 1);
  std::memcpy(buffer, r.buffer + r.pos, static_cast<size_t>(stored));
  buffer[stored] = '\0';
  // Moves past the whole line even when only part of it was stored, so the next call starts on a
  // new line.
  r.pos = endAt < 0 ? r.fill : endAt + 1;
  r.afterCR = anyEnd && endAt >= 0 && r.buffer[endAt] == '\r';
  return stored;
}

// Searches all scripts of a part for the word, ignoring case. It matches inside longer words too,
// so "wall" is found in "wallet". It uses the shared reader, so a source that was open before the
// call is closed.
bool SourceHasWord(const tb::FSSpec* location, const char* word) {
  if (location == nullptr || word == nullptr || word[0] == '\0') return false;
  const size_t wordLen = std::strlen(word);
  // The cast is needed because tolower is undefined for negative char values.
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  auto lineHas = [&](const char* line, int32_t length) {
    if (length < 0 || static_cast<size_t>(length) < wordLen) return false;
    const char* end = line + length;
    return std::search(line, end, word, word + wordLen, [&](char a, char b) { return lower(a) == lower(b); }) != end;
  };
  std::vector<char> line(kSourceBufferSize);
  bool found = false;
  for (const KindRow& row : kKinds) {
    int16_t sourceKind = 0;
    // A script kind that cannot be opened is passed over, and the search goes on with the next.
    if (OpenScriptSource(location, nullptr, &sourceKind, row.kind, nullptr) != 0) continue;
    for (;;) {
      const int32_t n = ReadSourceLine(line.data(), kSourceBufferSize, '\n', kAnyLineEnd);
      // The end of the source and a read failure both end this script's search.
      if (n < 0) break;
      if (lineHas(line.data(), n)) {
        found = true;
        break;
      }
    }
    CloseScriptSource();
    // A plain text file is one source whatever script kind is asked for.
    if (found || sourceKind == 1) break;
  }
  return found;
}

// Can be called with nothing open; it then only resets the reader.
void CloseScriptSource() {
  if (gReader.refNum != 0) tb::FSClose(gReader.refNum);
  gReader.refNum = 0;
  gReader.fill = gReader.pos = kSourceBufferSize;
  gReader.end = gReader.filePos = 0;
  gReader.afterCR = false;
}

int16_t GetFileModDate(const tb::FSSpec* location, uint32_t* dateOut) {
  if (dateOut != nullptr) *dateOut = 0;
  tb::CInfoPBRec pb{};
  unsigned char name[64];
  if (!CatInfo(location, &pb, name)) return kFail;
  if (dateOut != nullptr) *dateOut = pb.hFileInfo.ioFlMdDat;
  return 0;
}

// nameOut needs at least 9 bytes for the longest name and its zero. For an unknown kind it gets an
// empty string, and the type becomes 0.
bool ScriptKindToResource(int16_t scriptKind, char* nameOut, uint32_t* typeOut) {
  const KindRow* k = KindOf(scriptKind);
  if (nameOut != nullptr) std::strcpy(nameOut, k != nullptr ? k->resName : "");
  if (typeOut != nullptr) *typeOut = k != nullptr ? k->resType : 0;
  return k != nullptr;
}

// A return of 0 does not mean that code was found: a missing, outdated or damaged entry also gives
// 0, with a null handle, and the caller compiles afresh. kFail is for bad arguments or a part file
// whose information cannot be read. A returned handle belongs to the caller.
int16_t ReadCompiledCode(const tb::FSSpec* location, tb::Handle* handleOut, int16_t scriptKind) {
  if (handleOut != nullptr) *handleOut = nullptr;
  if (handleOut == nullptr || KindOf(scriptKind) == nullptr) return kFail;
  CacheKey key;
  const int made = MakeCacheKey(location, scriptKind, false, &key);
  if (made != 0) return made < 0 ? kFail : 0;
  int16_t refNum = 0;
  if (tb::HOpenDF(key.vol, key.dir, key.name, tb::fsRdPerm, &refNum) != tb::noErr) return 0;
  int32_t eof = 0;
  int16_t result = 0;
  // The entry: the key's length, the key, then the code.
  int32_t keyLen = 0, n = 4;
  // The stored length must equal the expected key's length before anything is allocated, so a
  // damaged entry cannot ask for a wild amount of memory.
  if (tb::GetEOF(refNum, &eof) != tb::noErr || tb::FSRead(refNum, &n, &keyLen) != tb::noErr || n != 4 ||
      keyLen != static_cast<int32_t>(key.key.size()) || keyLen > eof - 4) {
    tb::FSClose(refNum);
    return result;
  }
  std::string stored(static_cast<size_t>(keyLen), '\0');
  n = keyLen;
  if (tb::FSRead(refNum, &n, stored.data()) == tb::noErr && n == keyLen && stored == key.key) {
    // Whatever follows the key is code: an entry of 134 bytes with a 30-byte key holds 134 - 4 -
    // 30 = 100 bytes.
    const int32_t codeLen = eof - 4 - keyLen;
    tb::Handle h = NewHdl(codeLen);
    n = codeLen;
    if (h != nullptr && (codeLen == 0 || (tb::FSRead(refNum, &n, *h) == tb::noErr && n == codeLen))) {
      *handleOut = h;
    } else if (h != nullptr) {
      DisposeHdl(h);
    }
  }
  tb::FSClose(refNum);
  return result;
}

// Returns 0 when the entry is in place, 1 with resError when the cache could not take it, and
// kFail for bad arguments or an unreadable part. The handle is disposed of only on success and
// without keepHandle; otherwise it remains the caller's.
int16_t WriteCompiledCode(const tb::FSSpec* location, tb::Handle* code, int32_t size, bool keepHandle,
                          int16_t scriptKind, int16_t* resError) {
  if (resError != nullptr) *resError = 0;
  if (code == nullptr || *code == nullptr || size < 0 || size > GetHdlSize(*code) || KindOf(scriptKind) == nullptr) {
    return kFail;
  }
  CacheKey key;
  const int made = MakeCacheKey(location, scriptKind, true, &key);
  if (made < 0) return kFail;
  if (made > 0) {
    if (resError != nullptr) *resError = tb::dirNFErr;
    return 1;
  }
  // Written under a temporary name and put in place whole, so a reader never sees half an entry.
  unsigned char tmp[32];
  std::memcpy(tmp, key.name, sizeof tmp);
  // Raises the length byte and puts "~" in the new last place, so 18 characters become 19.
  tmp[++tmp[0]] = '~';
  // Removes what an interrupted write may have left, since creating a file that exists fails.
  tb::HDelete(key.vol, key.dir, tmp);
  tb::OSErr err = tb::HCreate(key.vol, key.dir, tmp, tb::FourCC("CVMX"), tb::FourCC("QZLc"));
  int16_t refNum = 0;
  if (err == tb::noErr) err = tb::HOpenDF(key.vol, key.dir, tmp, tb::fsWrPerm, &refNum);
  if (err == tb::noErr) {
    const int32_t keyLen = static_cast<int32_t>(key.key.size());
    int32_t n = 4;
    err = tb::FSWrite(refNum, &n, &keyLen);
    // FSWrite returns the bytes written through n, so the count is set again before each write.
    n = keyLen;
    if (err == tb::noErr) err = tb::FSWrite(refNum, &n, key.key.data());
    n = size;
    if (err == tb::noErr && size > 0) err = tb::FSWrite(refNum, &n, **code);
    const tb::OSErr closeErr = tb::FSClose(refNum);
    // A close error counts as well, because it can be the first sign that the data did not reach
    // the disk. An earlier write error is kept.
    if (err == tb::noErr) err = closeErr;
  }
  if (err == tb::noErr) err = tb::HRenameReplacing(key.vol, key.dir, tmp, key.name);
  if (err != tb::noErr) {
    tb::HDelete(key.vol, key.dir, tmp);
    if (resError != nullptr) *resError = err;
    return 1;
  }
  if (!keepHandle) {
    DisposeHdl(*code);
    *code = nullptr;
  }
  return 0;
}

// A kind without an entry is no failure. Entries are found by path alone, so those made before the
// part's last change go too.
int16_t RemoveCompiledCode(const tb::FSSpec* location) {
  // Every kind goes: an interface or value-list code left behind would be reused after the part's
  // scripts changed.
  for (int16_t kind : {2, 3, 1, 4, 5}) {
    CacheKey key;
    const int made = MakeCacheKey(location, kind, false, &key);
    if (made < 0) return kFail;
    // Without a cache folder there is nothing to delete for the other kinds either.
    if (made > 0) return 0;
    const tb::OSErr err = tb::HDelete(key.vol, key.dir, key.name);
    if (err != tb::noErr && err != tb::fnfErr) return kFail;
  }
  return 0;
}

// Hands out a copy of the parameter records without the list header; the caller disposes of it. On
// failure the handle is null and the size 0.
int16_t GetLibPartParsByName(const char* fileName, tb::Handle* handleOut, int32_t* sizeOut) {
  if (handleOut != nullptr) *handleOut = nullptr;
  if (sizeOut != nullptr) *sizeOut = 0;
  const int32_t index = FindLibPartByFileName(fileName, false);
  if (index < 1 || handleOut == nullptr) return -1;
  tb::Handle pard = nullptr;
  if (ReadLibPartSect(index, kSectPARD, &pard) != 0 || pard == nullptr) return -1;
  int16_t result = -1;
  // The check must come first, because the header's recordLength then sets how many bytes are
  // copied.
  if (CheckParList(*pard, GetHdlSize(pard)) == 0) {
    ParListHeader header{};
    std::memcpy(&header, *pard, sizeof header);
    tb::Handle records = NewHdl(header.recordLength);
    if (records != nullptr) {
      std::memcpy(*records, *pard + kParListHeaderSize, static_cast<size_t>(header.recordLength));
      *handleOut = records;
      if (sizeOut != nullptr) *sizeOut = header.recordLength;
      result = 0;
    }
  }
  DisposeHdl(pard);
  return result;
}

namespace {

void MakeLocation(const char* name, int16_t volume, int32_t folderId, tb::FSSpec* location) {
  if (location == nullptr) return;
  *location = tb::FSSpec{};
  location->vRefNum = volume;
  location->parID = folderId;
  // The name field holds a length byte and up to 63 characters, so a longer name is cut.
  const size_t n = std::min<size_t>(name != nullptr ? std::strlen(name) : 0, 63);
  location->name[0] = static_cast<unsigned char>(n);
  if (n > 0) std::memcpy(location->name + 1, name, n);
}

int16_t gProgressMode = 0;
// Nested phases the engine opened in the progress window, closed again in order.
int32_t gProgressDepth = 0;

// A positive mode turns progress on, a negative one turns it off, and 0 follows the mode set by
// SetEngineProgressMode.
bool ProgressOn(int16_t mode) { return mode > 0 || (mode == 0 && gProgressMode > 0); }

// A section of a part file by tag and sub-index: offset and length; -6000 when absent or empty.
int16_t FindSection(const tb::FSSpec* location, uint32_t tag, int16_t subIndex, int32_t* offsetOut,
                    int32_t* lengthOut) {
  if (offsetOut != nullptr) *offsetOut = 0;
  if (lengthOut != nullptr) *lengthOut = 0;
  // The sub-index is stored in one byte, so a value above 255 would wrap round to another section.
  if (location == nullptr || subIndex < 0 || subIndex > 255) return kFail;
  int16_t refNum = 0;
  const tb::OSErr err = tb::FSpOpenDF(location, tb::fsRdPerm, &refNum);
  if (err != tb::noErr) return err;
  LibPartFileHeader header{};
  LibSectDirEntry request{};
  request.tag = tag;
  request.subIndex = static_cast<uint8_t>(subIndex);
  int16_t result = ReadLibPartHeader(refNum, &header, 1, &request, true);
  tb::FSClose(refNum);
  if (result != 0) return result;
  if (request.length <= 0) return kSectionNone;
  if (offsetOut != nullptr) *offsetOut = request.offset;
  if (lengthOut != nullptr) *lengthOut = request.length;
  return 0;
}

}  // namespace

namespace {

// The temporary part files written for the run under way from parts held in open windows, by the
// name the script called them with.
struct RunTempFile {
  std::string name;
  tb::FSSpec spec;
};
std::vector<RunTempFile> gRunTempFiles;

// The first call for a name writes the temporary file; later calls in the same run get that file
// again, whatever the case of the name.
bool RunTempPartOfWin(const char* name, tb::FSSpec* location) {
  for (const RunTempFile& f : gRunTempFiles) {
    if (EqualStrNoCase(f.name.c_str(), name)) {
      *location = f.spec;
      return true;
    }
  }
  tb::FSSpec spec{};
  MakeLocation(name, 0, 0, &spec);
  if (!TempPartFromOpenWin(&spec)) return false;
  try {
    gRunTempFiles.push_back(RunTempFile{name, spec});
  } catch (const std::bad_alloc&) {
    // A file that is not in the list would not be found by DeleteRunTempParts, so it is deleted at
    // once.
    DeleteTempLibFile(&spec);
    return false;
  }
  *location = spec;
  return true;
}

}  // namespace

void DeleteRunTempParts() {
  for (RunTempFile& f : gRunTempFiles) DeleteTempLibFile(&f.spec);
  gRunTempFiles.clear();
}

// Fills location for a called macro or picture. On failure status says why only if the name was
// not found or the file is no picture; otherwise it stays 0.
int16_t FindMacroSource(const char* name, tb::FSSpec* location, int16_t* status, bool asMacro, int16_t /*flag*/) {
  if (status != nullptr) *status = 0;
  MakeLocation(name, 0, 0, location);
  if (name == nullptr || name[0] == '\0') return kFail;
  int16_t volume = 0;
  int32_t folderId = 0;
  tb::Handle text = nullptr;
  uint32_t type = 0;
  bool notFound = false;
  const bool found = FindScriptSource(name, &volume, &folderId, &text, &type, &notFound, 0);
  // Only the place of the source matters here, so any text the lookup returned is released.
  if (text != nullptr) DisposeHdl(text);
  if (!found) {
    if (notFound && status != nullptr) *status = asMacro ? kSourceMissingMacro : kSourceMissingPicture;
    return kFail;
  }
  // Volume 0 and folder 0 together mark a source that was found in an open window and not on disk.
  const bool inWindow = volume == 0 && folderId == 0;
  if (inWindow) {
    // A part held in an open window runs as the window has it: from a temporary part file of the
    // window, written once for the run and deleted when the run ends.
    if (!asMacro) return kFail;
    return RunTempPartOfWin(name, location) ? 0 : kFail;
  }
  // The file's own name (a name without extension finds the part file with one).
  char fileName[64] = {};
  if (!LibFileNameForScript(name, fileName)) std::snprintf(fileName, sizeof fileName, "%s", name);
  MakeLocation(fileName, volume, folderId, location);
  if (asMacro) return 0;
  if (IsPictureFile(location->vRefNum, location->parID, location->name) == 0) return 0;
  if (status != nullptr) *status = kSourceNotPicture;
  return kFail;
}

int16_t FindPictureSource(const char* name, tb::FSSpec* location, int16_t* status) {
  if (status != nullptr) *status = 0;
  MakeLocation(name, 0, 0, location);
  // The limit matches fileName below; a longer name would be cut and could find a different file.
  if (name == nullptr || std::strlen(name) > 31) {
    if (status != nullptr) *status = kSourceMissingPicture;
    return kFail;
  }
  char fileName[32];
  std::snprintf(fileName, sizeof fileName, "%s", name);
  int16_t volume = 0;
  int32_t folderId = 0;
  if (FindLibFile(fileName, nullptr, &volume, &folderId) == 0 && FindLibFile(fileName, name, &volume, &folderId) == 0) {
    if (status != nullptr) *status = kSourceMissingPicture;
    return kFail;
  }
  MakeLocation(fileName, volume, folderId, location);
  if (IsPictureFile(location->vRefNum, location->parID, location->name) == 0) return 0;
  if (status != nullptr) *status = kSourceNotPicture;
  return kFail;
}

// A return of 0 may come with a null list: a file that is in the library but is not a loaded part
// has no parameters to give. Callers must check the handle as well as the result.
int16_t GetMacroParList(const tb::FSSpec* location, tb::Handle* listOut, int32_t* sizeOut) {
  if (listOut != nullptr) *listOut = nullptr;
  if (sizeOut != nullptr) *sizeOut = 0;
  if (location == nullptr) return -1;
  const std::string name(reinterpret_cast<const char*>(location->name + 1), location->name[0]);
  if (FindLibPartByFileName(name.c_str(), false) == 0) {
    char other[32];
    if (name.size() > 31) return -1;
    std::snprintf(other, sizeof other, "%s", name.c_str());
    return FindLibFile(other, nullptr, nullptr, nullptr) > 0 ? 0 : -1;
  }
  return GetLibPartParsByName(name.c_str(), listOut, sizeOut);
}

// Refuses plain text sources (kind 1) and pictures (kind 6). After a successful push,
// PopMacroSource must follow when the called part is done.
bool PushMacroSource(const tb::FSSpec* location) {
  int16_t kind = 0;
  if (location == nullptr || GetSourceKind(location, &kind) != 0 || kind < 2 || kind == 6) return false;
  const std::string name(reinterpret_cast<const char*>(location->name + 1), location->name[0]);
  int32_t index = FindLibPartByFileName(name.c_str(), false);
  LoadedLibPartInfo info{};
  // A loaded part with the same name but from another folder is not the one being called, so its
  // index is dropped and 0 is pushed.
  if (index > 0 && GetLoadedLibPart(index, &info) && (info.vRefNum != location->vRefNum || info.dirID != location->parID)) {
    index = 0;
  }
  return PushOut2DCall(nullptr, index);
}

void PopMacroSource() { PopOut2DCall(); }

int16_t Get3DBinaryIds(const tb::FSSpec* location, int16_t* countOut, int16_t* idsOut) {
  if (countOut != nullptr) *countOut = 0;
  if (location == nullptr || countOut == nullptr || idsOut == nullptr) return kFail;
  int16_t refNum = 0;
  const tb::OSErr err = tb::FSpOpenDF(location, tb::fsRdPerm, &refNum);
  if (err != tb::noErr) return err;
  const int16_t result = GetLibPart3DBinIds(refNum, countOut, idsOut);
  tb::FSClose(refNum);
  if (result != 0) return result;
  // A part without 3D binaries gives kSectionNone, which lets the caller tell it from a read
  // failure.
  return *countOut > 0 ? 0 : kSectionNone;
}

int16_t Find3DBinarySection(const tb::FSSpec* location, int16_t subIndex, int32_t* offsetOut, int32_t* lengthOut) {
  return FindSection(location, kSect3DBN, subIndex, offsetOut, lengthOut);
}

int16_t FindQZLPSection(const tb::FSSpec* location, int16_t subIndex, int32_t* offsetOut, int32_t* lengthOut) {
  return FindSection(location, kSectQZLP, subIndex, offsetOut, lengthOut);
}

// Reads the file's catalog information first so that the other fields are written back as they
// were. A new date also changes the cache key, so compiled code stored before no longer matches.
int16_t SetFileModDate(const tb::FSSpec* location, uint32_t date) {
  tb::CInfoPBRec pb{};
  unsigned char name[64];
  if (!CatInfo(location, &pb, name)) return tb::fnfErr;
  pb.hFileInfo.ioFlMdDat = date;
  // The read leaves the file's own number in this field, so the parent folder must go back in
  // before the write.
  pb.hFileInfo.ioDirID = location->parID;
  return tb::PBSetCatInfoSync(&pb);
}

void SetEngineProgressMode(int16_t mode) { gProgressMode = mode; }

// The progress functions below return this too, so each progress call is also a chance for the
// user to stop the run; -2 means stop.
int16_t EngineCheckBreak() { return CheckUserBreak() ? -2 : 0; }

int16_t EngineProgressBegin(int16_t mode, int16_t textIndex, int32_t steps) {
  // Only phases really opened are counted, so with no progress window running the depth stays 0
  // and the later value and end calls leave the window alone.
  if (ProgressOn(mode) && IsProgressRunning()) {
    BeginProgressSub(textIndex, steps);
    ++gProgressDepth;
  }
  return EngineCheckBreak();
}

int16_t EngineProgressEnd(int16_t mode) {
  if (ProgressOn(mode) && gProgressDepth > 0) {
    EndProgressSub();
    --gProgressDepth;
  }
  return EngineCheckBreak();
}

int16_t EngineProgressValue(int16_t mode, int32_t value) {
  if (ProgressOn(mode) && gProgressDepth > 0) StepProgress(value);
  return EngineCheckBreak();
}

namespace {

// The name is a Pascal string with no closing zero to rely on, so its length byte sets the size.
std::string NameOf(const tb::FSSpec* source) {
  return std::string(reinterpret_cast<const char*>(source->name + 1), source->name[0]);
}

int16_t SourceParams(const tb::FSSpec* source, tb::Handle* params, int32_t* length) {
  if (source == nullptr) return -1;
  return GetLibPartParsByName(NameOf(source).c_str(), params, length);
}

// The header itself is thrown away; only whether it can be read counts.
int16_t SourceHeader(const tb::FSSpec* source) {
  if (source == nullptr) return -1;
  LibPartFileHeader header{};
  return ReadLibPartHeaderAt(source->vRefNum, source->parID, source->name, &header);
}

// Adapts FindMacroSource to the callback's shape by passing 0 for its unused last argument.
int16_t FindSourceByName(const char* name, tb::FSSpec* source, int16_t* status, bool asMacro) {
  return FindMacroSource(name, source, status, asMacro, 0);
}


int32_t ReadLine(char* buffer, int32_t size, uint8_t endChar, int16_t mode) {
  return ReadSourceLine(buffer, size, endChar, mode);
}

}  // namespace

// Fills the engine's callback table. A function whose parameters change here must still fit its
// slot in PartFileHost.
void InstallScriptSources() {
  PartFileHost host{};
  host.openSource = OpenScriptSource;
  host.readLine = ReadLine;
  host.closeSource = CloseScriptSource;
  host.readCode = ReadCompiledCode;
  host.writeCode = WriteCompiledCode;
  host.removeCode = RemoveCompiledCode;
  host.modDate = GetFileModDate;
  host.sourceKind = GetSourceKind;
  host.partParams = SourceParams;
  host.checkHeader = SourceHeader;
  host.findSource = FindSourceByName;
  host.pushCalled = PushMacroSource;
  host.popCalled = PopMacroSource;
  // Deletes the temporary files that findSource may have handed out, so those locations hold for
  // one run and must not be kept longer.
  host.runEnded = DeleteRunTempParts;
  host.progressMode = SetEngineProgressMode;
  host.progressBegin = EngineProgressBegin;
  host.progressEnd = EngineProgressEnd;
  host.progressValue = EngineProgressValue;
  SetPartFileHost(host);
}
