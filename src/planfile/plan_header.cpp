/*
 * Reads and writes the header at the start of a plan-format file, with the blocks it points to by
 * file offset: the folder list, the lib info and the plan path. A reader checks the byte order
 * mark, swaps the fields when needed, then visits the blocks through ReadBlockAt, which returns to
 * the old position. The writer works out the offsets first, because the header goes out before its
 * blocks. The stream helpers act on PlanRefNum(), so the full reader sets it for its own file and
 * puts the old one back, while the write functions use the file already set.
 */
#include "planfile/plan_header.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "attributes/attr_store.h"
#include "base/byte_order.h"
#include "base/code_pages.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/platform_helpers.h"
#include "base/system_utils.h"
#include "planfile/plan_format.h"
#include "database/plan_stream.h"
#include "planfile/old_plan_header.h"
#include "planfile/prefs_blocks.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

// The plan-type file kinds whose extension a header title drops.
constexpr int16_t kTitleKinds[] = {7, 8, 10, 11, 12, 13, 19, 20, 21, 68, 69};

int16_t WriteBytes(const void* data, int32_t n) { return StreamWrite(PlanRefNum(), &n, data); }

int16_t ReadExact(void* data, int32_t n) {
  int32_t got = n;
  const int16_t err = StreamRead(PlanRefNum(), &got, data);
  if (err != 0) return err;
  return got == n ? 0 : tb::eofErr;
}

// Copies at most room - 1 characters, so the field always ends in a zero, and clears the rest so
// that no stray memory reaches the file. A null source gives an empty field.
void CopyCField(char* dst, size_t room, const char* src) {
  std::memset(dst, 0, room);
  if (src == nullptr) return;
  const size_t n = strnlen(src, room - 1);
  std::memcpy(dst, src, n);
}

// The first byte of p is the length. With a room of 32 and a length of 40, 31 characters are
// copied and the last byte stays zero.
void PStrToField(char* dst, size_t room, const unsigned char* p) {
  std::memset(dst, 0, room);
  if (p == nullptr) return;
  const size_t n = std::min<size_t>(p[0], room - 1);
  std::memcpy(dst, p + 1, n);
}

bool IsPositionAt(int32_t promised) {
  int32_t pos = 0;
  return StreamGetPos(PlanRefNum(), &pos) == 0 && pos == promised;
}

// The folder list as written: every folder by its full path.
tb::Handle FolderListToWrite(tb::Handle given) {
  // A given list goes before the active one. An empty list gives nil, and then no folder block is
  // written; otherwise the caller disposes the result.
  tb::Handle list = given != nullptr ? given : ActiveLibList();
  if (list == nullptr || CountDirList(list) <= 0) return nullptr;
  return DirListToPaths(list);
}

// Checks a folder list image of size bytes entry by entry; in the other order it swaps the count,
// the sizes and the flags first and clears every folder id and volume (they mean nothing here).
bool FixReadFolderList(char* data, int32_t size, bool swap, bool macWriter) {
  // An image of no bytes counts as an empty list; 1 to 3 bytes cannot hold the count and are
  // refused.
  if (size < 4) return size == 0;
  int32_t count = GetLongAt(data);
  if (swap) SwapLong(&count);
  PutLongAt(data, count);
  if (count < 0) return false;
  int32_t pos = 4;
  for (int32_t i = 0; i < count; ++i) {
    // Each entry needs its head and at least one byte for the name's zero. Comparing with size -
    // pos, not pos + esize, keeps a huge size from overflowing.
    if (size - pos < static_cast<int32_t>(sizeof(DirListEntryHead)) + 1) return false;
    char* e = data + pos;
    int32_t esize = GetLongAt(e);
    if (swap) SwapLong(&esize);
    if (esize < static_cast<int32_t>(sizeof(DirListEntryHead)) + 1 || esize > size - pos) return false;
    PutLongAt(e, esize);
    char* name = e + sizeof(DirListEntryHead);
    const int32_t nameRoom = esize - static_cast<int32_t>(sizeof(DirListEntryHead));
    // The zero must lie within the entry, since the string calls below, and later users of the
    // list, run up to it.
    if (std::memchr(name, 0, static_cast<size_t>(nameRoom)) == nullptr) return false;
    if (swap) {
      PutLongAt(e + offsetof(DirListEntryHead, dirID), 0);
      PutShortAt(e + offsetof(DirListEntryHead, vRefNum), 0);
      SwapShort(e + offsetof(DirListEntryHead, flags));
      if (macWriter) {
        // Keeps only the last part of the path, so A\B\Parts becomes Parts. The move includes the
        // zero and may overlap; the entry's size stays the same, so the next entry is still found.
        const char* slash = std::strrchr(name, '\\');
        if (slash != nullptr) std::memmove(name, slash + 1, std::strlen(slash + 1) + 1);
      }
    }
    pos += esize;
  }
  return true;
}

// Runs reader at offset, then goes back to where the stream was.
template <typename Reader>
int16_t ReadBlockAt(int32_t offset, int16_t wantId, Reader reader) {
  int32_t back = 0;
  int16_t err = StreamGetPos(PlanRefNum(), &back);
  if (err == 0) err = StreamSetPos(PlanRefNum(), tb::fsFromStart, offset);
  int16_t id = 0;
  int32_t length = 0;
  if (err == 0) err = GetSectHead(&id, &length);
  if (err == 0 && id != wantId) err = -1;
  // The reader starts just behind the section head and gets the length stored there, which it must
  // check itself.
  if (err == 0) err = reader(length);
  // The position is put back after a failure too; the first error is the one returned.
  const int16_t back2 = StreamSetPos(PlanRefNum(), tb::fsFromStart, back);
  return err != 0 ? err : back2;
}

}  // namespace

void TranslateTextField(char* text, size_t room) {
  const CharTable* table = GetCurrentCharTable();
  // Without a table, or with one whose entry 1 is zero, the text stays as it is.
  if (table == nullptr || table->table[1] == 0) return;
  TranslateChars(text, static_cast<int32_t>(strnlen(text, room)));
}

// Swapping twice gives the fields back, so this serves both directions; only toOwn also translates
// the texts. byteOrder is not swapped, so the header still tells afterwards which order its file
// has. A new multi-byte header field must be added here as well.
void SwapPlanHeader(PlanFileHeader* h, bool toOwn) {
  SwapShort(&h->headerRev);
  SwapLong(&h->version);
  SwapShort(&h->sourceKind);
  SwapShort(&h->fileType);
  SwapLong(&h->folderListPos);
  SwapLong(&h->planPathPos);
  SwapLong(&h->planDirId);
  SwapShort(&h->planVolume);
  SwapLong(&h->bottomStory);
  SwapLong(&h->topStory);
  SwapLong(&h->currentStory);
  SwapLong(&h->layerMaxIndex);
  SwapLong(&h->fontTablePos);
  SwapLong(&h->reserved2[0]);
  SwapLong(&h->reserved2[1]);
  SwapLong(&h->reserved3);
  SwapLong(&h->winImagePos);
  SwapLong(&h->shareInfoPos);
  SwapLong(&h->libInfoPos);
  SwapLong(&h->writerVersion);
  if (toOwn) {
    // Bounded by the fields: a text without its zero stays as it is for the callers to refuse.
    TranslateTextField(h->docTitle, sizeof h->docTitle);
    TranslateTextField(h->docName, sizeof h->docName);
    TranslateTextField(h->openedBy, sizeof h->openedBy);
  }
}

int16_t ReadPlanFileHeader(int16_t refNum, PlanFileHeader* header) {
  if (header == nullptr) return -1111;
  if (tb::SetFPos(refNum, tb::fsFromStart, 0) != tb::noErr) return -39;
  PlanFileHeader h{};
  int32_t count = kPlanHeaderSize;
  // A short read is not refused at once, because an older file may be smaller than this header and
  // is recognised by its first four bytes.
  const tb::OSErr err = tb::FSRead(refNum, &count, &h);
  // A file of an older version starts with its version real instead.
  if (count >= 4 && IsOldPlanStart(h.byteOrder)) return ReadOldPlanHeader(refNum, nullptr, header, nullptr);
  // Tested before err, so a file shorter than the header gives -39 whatever error the read
  // returned.
  if (count < kPlanHeaderSize) return -39;
  if (err != tb::noErr) return err;
  if (h.byteOrder != kByteOrderWindows && h.byteOrder != kByteOrderMac && h.byteOrder != kByteOrderOld) return -39;
  // Both marks other than the Windows one mean the other order, so either causes a swap.
  if (h.byteOrder != kByteOrderWindows) SwapPlanHeader(&h, true);
  *header = h;
  return 0;
}

// The version is 0 whenever the header could not be read.
int16_t ReadPlanFileHeader(int16_t refNum, int32_t* version) {
  if (version != nullptr) *version = 0;
  PlanFileHeader h{};
  const int16_t r = ReadPlanFileHeader(refNum, &h);
  if (r == 0 && version != nullptr) *version = h.version;
  return r;
}

// Reads the header and, unless headerOnly is set, the blocks the caller gave room for. The header
// and lib info are cleared first. fileSize, headerSize, folderList and libInfo may be null;
// libInfo needs room for kLibInfoSize bytes. A failing block returns its error although the header
// is already filled in.
int16_t ReadPlanFileHeader(int16_t refNum, int32_t* fileSize, int32_t* headerSize, PlanFileHeader* header,
                           tb::Handle* folderList, uint8_t* libInfo, bool headerOnly) {
  if (header == nullptr) return -1111;
  std::memset(header, 0, sizeof *header);
  if (libInfo != nullptr) std::memset(libInfo, 0, kLibInfoSize);
  // From here on each return must first put this back, or later stream calls would go to the wrong
  // file.
  const int16_t oldRef = PlanRefNum();
  SetPlanRefNum(refNum);
  int32_t size = 0;
  int16_t err = StreamGetEOF(refNum, &size);
  if (err == 0 && size < 4) err = tb::eofErr;
  if (err == 0 && fileSize != nullptr) *fileSize = size;
  if (err == 0) err = StreamSetPos(refNum, tb::fsFromStart, 0);
  PlanFileHeader h{};
  if (err == 0) {
    int32_t n = kPlanHeaderSize;
    err = StreamRead(refNum, &n, &h);
    if (n >= 4 && IsOldPlanStart(h.byteOrder) && !MemReading()) {
      // A file of an older version: its version real and header block stand for the header; its
      // sections start after them.
      int32_t length = 0;
      err = ReadOldPlanHeader(refNum, &length, header, folderList);
      if (err == 0) {
        if (headerSize != nullptr) *headerSize = length;
        // The swap flag is left set on return, so that the sections read next are swapped in the
        // same way.
        if (!headerOnly) SetSwapOnRead(header->byteOrder != OwnByteOrder());
        err = StreamSetPos(refNum, tb::fsFromStart, length);
      }
      SetPlanRefNum(oldRef);
      return err;
    }
    if (n < kPlanHeaderSize) err = tb::eofErr;
  }
  if (err == 0 && h.byteOrder != kByteOrderWindows && h.byteOrder != kByteOrderMac && h.byteOrder != kByteOrderOld) {
    err = tb::eofErr;
  }
  if (err != 0) {
    SetPlanRefNum(oldRef);
    return err;
  }
  const bool other = h.byteOrder != kByteOrderWindows;
  if (other) SwapPlanHeader(&h, true);
  if (headerSize != nullptr) *headerSize = kPlanHeaderSize;
  *header = h;
  // A version outside this range still succeeds with the header alone: no block is read and the
  // swap flag is not touched.
  if (!headerOnly && h.version >= kFirstBlockVersion && h.version <= kPlanFileVersion) {
    SetSwapOnRead(other);
    const bool listType = h.fileType == kFileTypePlan || h.fileType == kFileTypeArchive ||
                          h.fileType == kFileTypeGlobalTemp || h.fileType == kFileTypeSettings;
    if (listType && h.folderListPos > 0 && folderList != nullptr) {
      err = ReadBlockAt(h.folderListPos, kSectFolderList, [&](int32_t n) -> int16_t {
        int32_t left = 0;
        int16_t e = PlanBytesLeft(refNum, &left);
        // The length comes from the file, so it is held against the bytes left before memory is
        // asked for.
        if (e == 0 && (n < 0 || n > left)) e = -1;
        if (e != 0) return e;
        tb::Handle list = tb::NewHandle(n);
        if (list == nullptr) return tb::memFullErr;
        int32_t got = n;
        e = StreamRead(refNum, &got, *list);
        if (e == 0 && !FixReadFolderList(*list, n, other, h.byteOrder == kByteOrderMac)) e = -1;
        // Only a list in our own order is expanded; in a swapped one the folder ids and volumes
        // have just been cleared. When the expansion gives null, the list is kept as read.
        if (e == 0 && !other) {
          tb::Handle expanded = ExpandDirList(list);
          if (expanded != nullptr) {
            tb::DisposeHandle(list);
            list = expanded;
          }
        }
        if (e != 0) {
          tb::DisposeHandle(list);
          return e;
        }
        // The caller's old handle is disposed, so *folderList must be null or a valid handle on
        // entry. It is replaced only when the new list has passed all checks.
        if (*folderList != nullptr) tb::DisposeHandle(*folderList);
        *folderList = list;
        return 0;
      });
    }
    if (err == 0 && h.libInfoPos > 0 && libInfo != nullptr) {
      err = ReadBlockAt(h.libInfoPos, kSectLibInfo, [&](int32_t length) -> int16_t {
        if (length != kLibInfoSize) return 0;  // another size is ignored
        int16_t e = ReadExact(libInfo, kLibInfoSize);
        // Only the long at 0 and the short at 4 are swapped; the bytes from 6 on stay as read.
        if (e == 0 && other) {
          SwapLong(libInfo);
          SwapShort(libInfo + 4);
        }
        return e;
      });
    }
    if (err == 0 && !other && h.fileType == kFileTypeGlobalTemp && h.planPathPos > 0) {
      err = ReadBlockAt(h.planPathPos, kSectPlanPath, [&](int32_t length) -> int16_t {
        if (length != kPlanPathSize) return -1;
        char path[kPlanPathSize];
        int16_t e = ReadExact(path, kPlanPathSize);
        if (e != 0) return e;
        path[kPlanPathSize - 1] = '\0';
        int16_t vol = 0;
        int32_t dir = 0;
        char name[kDirListNameBytes] = {};
        // When the path leads to a place, that place and name replace the header's own; otherwise
        // the stored volume, folder and name stand. The changes go into *header because h was
        // copied there earlier.
        if (PathToLoc(path, &vol, &dir, name) == 0) {
          header->planVolume = vol;
          header->planDirId = dir;
          CopyCField(header->docName, sizeof header->docName, name);
        }
        return 0;
      });
    }
  }
  SetPlanRefNum(oldRef);
  return err;
}

// Writes a title of at most 31 characters to out, which must have 32 bytes. An ending is dropped
// only when it is the extension of one of kTitleKinds: if .abc were one, House.ABC would give
// House, while House.v2 would stay whole.
void PlanHeaderTitle(const char* title, char* out) {
  std::memset(out, 0, 32);
  if (title == nullptr) return;
  char buf[kDirListNameBytes] = {};
  std::strncpy(buf, title, sizeof buf - 1);
  char* dot = std::strrchr(buf, '.');
  if (dot != nullptr) {
    for (int16_t kind : kTitleKinds) {
      char ext[16] = {};
      if (!GetFileKindExt(kind, ext) || ext[0] == '\0') continue;
      // The extension may come with or without its dot; both forms are compared from the letter
      // after it.
      const char* e = ext[0] == '.' ? ext + 1 : ext;
      const char* d = dot + 1;
      size_t i = 0;
      while (e[i] != '\0' && d[i] != '\0' &&
             std::tolower(static_cast<unsigned char>(e[i])) == std::tolower(static_cast<unsigned char>(d[i]))) {
        ++i;
      }
      // Both texts must end together, so an extension that is only the beginning of the other does
      // not match.
      if (e[i] == '\0' && d[i] == '\0') {
        *dot = '\0';
        break;
      }
    }
  }
  CopyCField(out, 32, buf);
}

void ScrambleSavedBy(uint8_t field[64]) {
  // Swaps the two halves of each byte, so 0x41 becomes 0x14, and a second call restores the text.
  // The last byte is left alone.
  for (int i = 0; i < 63; ++i) field[i] = static_cast<uint8_t>((field[i] >> 4) | (field[i] << 4));
}

// Writes the header and its blocks from the stream's current position; the offsets are counted
// from the header's start, so that position must be 0. The caller sets PlanRefNum() first.
int16_t WritePlanHeader(const PlanHeaderArgs& a, PlanFileHeader* written) {
  PlanFileHeader h{};
  // These two kinds are written with the previous revision and version numbers, and with
  // writerVersion 0.
  const bool prev = a.fileKind == 66 || a.fileKind == 67;
  h.byteOrder = OwnByteOrder();
  h.headerRev = prev ? kPrevPlanHeaderRev : kPlanHeaderRev;
  h.version = prev ? kPrevPlanFileVersion : kPlanFileVersion;
  h.writerVersion = prev ? 0 : kPlanFileVersion;
  h.sourceKind = a.sourceKind;
  h.fileType = a.fileType;
  PStrToField(h.docName, sizeof h.docName, a.fileType == kFileTypeGlobalTemp ? a.planName : a.fileName);
  if (a.fileType != kFileTypeGlobalTemp && a.fileType != kFileTypeSectTemp) {
    char name[kDirListNameBytes] = {};
    const char* title = a.docTitle;
    // Kinds 10 and 12 take their title from the file name even when a title is given.
    if (title == nullptr || a.fileKind == 10 || a.fileKind == 12) {
      PStrToField(name, sizeof name, a.fileName);
      title = name;
    }
    PlanHeaderTitle(title, h.docTitle);
  } else if (a.fileType == kFileTypeGlobalTemp) {
    // Here the title is kept as given, with no extension dropped. A kFileTypeSectTemp header takes
    // neither branch and has an empty title.
    CopyCField(h.docTitle, sizeof h.docTitle, a.docTitle);
    h.planDirId = a.planDirId;
    h.planVolume = a.planVolume;
  }
  const bool shareType = a.fileType == kFileTypePlan || a.fileType == kFileTypeArchive ||
                         a.fileType == kFileTypeGlobalTemp;
  if (a.fileKind >= 10 && a.fileKind <= 13 && shareType) h.shareKind = a.shareKind;
  h.bottomStory = a.bottomStory;
  h.topStory = a.topStory;
  h.currentStory = a.currentStory;
  int16_t layerMax = 0;
  if (GetAttrMaxInd(kAttrLayer, &layerMax) == 0) h.layerMaxIndex = layerMax;

  const bool blocks = a.fileType != kFileTypePictData && a.fileType != kFileTypeSectTemp &&
                      a.fileType != kFileTypeListData;
  tb::Handle folders = nullptr;
  uint8_t libInfo[kLibInfoSize] = {};
  bool libInUse = false;
  if (blocks) {
    folders = FolderListToWrite(a.folderList);
    GetSect519(libInfo);
    libInUse = libInfo[6] != 0 && h.shareKind != 'P';
    // The 6 bytes are the section head, an int16 id and an int32 length. With a 256-byte header
    // and a folder list of 100 bytes, the list is at 256, the lib info at 362 and the plan path at
    // 362 + 6 + 264 = 632.
    int32_t next = kPlanHeaderSize;
    if (folders != nullptr) {
      h.folderListPos = next;
      next += 6 + tb::GetHandleSize(folders);
    }
    if (libInUse) {
      h.libInfoPos = next;
      next += 6 + kLibInfoSize;
    }
    if (a.fileType == kFileTypeGlobalTemp) h.planPathPos = next;
  }
  int16_t err = WriteBytes(&h, kPlanHeaderSize);
  if (err == 0 && folders != nullptr) {
    const int32_t n = tb::GetHandleSize(folders);
    // The header on disk already names this offset, so a block starting elsewhere would be missed
    // by the readers; the write stops with -1 instead.
    if (!IsPositionAt(h.folderListPos)) err = -1;
    if (err == 0) err = PutSectHead(kSectFolderList, n);
    if (err == 0) err = WriteBytes(*folders, n);
  }
  // Disposed outside the error checks, so a failed write does not leak it.
  if (folders != nullptr) tb::DisposeHandle(folders);
  if (err == 0 && libInUse) {
    if (!IsPositionAt(h.libInfoPos)) err = -1;
    if (err == 0) err = PutSectHead(kSectLibInfo, kLibInfoSize);
    if (err == 0) err = WriteBytes(libInfo, kLibInfoSize);
  }
  if (err == 0 && blocks && a.fileType == kFileTypeGlobalTemp && IsPositionAt(h.planPathPos)) {
    char path[kPlanPathSize] = {};
    char name[kDirListNameBytes] = {};
    PStrToField(name, sizeof name, a.planName);
    // A name without a path gives an empty text; the block is still written at its full size,
    // which the reader insists on.
    if (name[0] != '\0' && GetPathText(a.planVolume, a.planDirId, name, path) != 0) path[0] = '\0';
    path[kPlanPathSize - 1] = '\0';
    err = PutSectHead(kSectPlanPath, kPlanPathSize);
    if (err == 0) err = WriteBytes(path, kPlanPathSize);
  }
  // No header field points to this section; it simply follows the blocks above.
  if (err == 0 && blocks) {
    uint8_t who[kSavedBySize] = {};
    GetUserAtComputerText(reinterpret_cast<char*>(who));
    who[kSavedBySize - 1] = 0;
    ScrambleSavedBy(who);
    err = PutSectHead(kSectSavedBy, kSavedBySize);
    if (err == 0) err = WriteBytes(who, kSavedBySize);
  }
  // The copy is handed out after a failed write too, so the result must be checked before it is
  // used.
  if (written != nullptr) *written = h;
  return err;
}

// Writes the header over the one at the file's start and goes back to where the stream was. Fields
// WritePlanHeader leaves at zero, such as fontTablePos, can be filled in this way once they are
// known. The bytes go out as they are, so the header must already be in the file's order.
int16_t RewritePlanHeader(const PlanFileHeader& header) {
  int32_t back = 0;
  int16_t err = StreamGetPos(PlanRefNum(), &back);
  if (err == 0) err = StreamSetPos(PlanRefNum(), tb::fsFromStart, 0);
  if (err == 0) err = WriteBytes(&header, kPlanHeaderSize);
  if (err == 0) err = StreamSetPos(PlanRefNum(), tb::fsFromStart, back);
  return err;
}
