/*
 * Handles what accompanies a plan's sections: the user's name in the file header that marks a plan
 * as open, the share information, the preview picture, file dates and the map from stored font
 * numbers to local ones. One file at a time is marked, and gInUse remembers which; marking another
 * first takes the old mark away. The font map lives in two parallel vectors, built from the file's
 * font table or pair by pair, and looked up until it is cleared. Functions that switch the
 * stream's file number or the byte-order flags put the former value back, since other readers
 * share them.
 */
#include "planfile/plan_services.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/platform_helpers.h"
#include "database/db_temp_files.h"
#include "database/record_heap.h"
#include "database/selection.h"
#include "database/stories.h"
#include "base/core_hooks.h"
#include "planfile/plan_fonts.h"
#include "planfile/plan_format.h"
#include "database/plan_stream.h"
#include "planfile/prefs_blocks.h"
#include "planfile/settings_sects.h"
#include "planfile/linked_view_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "windows/doc_titles.h"
#include "windows/plan_text.h"
#include "windows/stored_views.h"
#include "M/store/view3d_access.h"

namespace {

constexpr int32_t kInUseVersion = 4600;
constexpr int32_t kOpenedByOffset = 124;
constexpr int32_t kShareRecSize = 144;
constexpr int32_t kSharePathSize = 300;
constexpr int32_t kMaxNameChars = 260;

// Volume and folder both zero mean that no file is marked. The user name in it outlives each mark
// and is used again for the next one.
InUseRec gInUse{};
std::vector<int16_t> gOldFonts;  // the font map: stored number and local number, pair by pair
std::vector<int16_t> gNewFonts;
// Set as soon as a build starts, so it can be true while the map is empty; RemapFont then answers
// 0 as it does for an unknown font.
bool gHaveFontMap = false;
// The map was read from an old plan's fork for the read that follows.
bool gKeepFontMap = false;

// A name given either way as a length-prefixed string (at most 63 characters).
void ToPName(const void* name, unsigned char out[64]) {
  std::memset(out, 0, 64);
  if (name == nullptr) return;
  const auto* b = static_cast<const unsigned char*>(name);
  // The first byte decides the form: below 32 it is a length, from 32 up it is the first
  // character. The byte 5 followed by Plan1 is thus taken as a length and five characters, while a
  // zero-terminated Plan1 starts with 'P' (80) and is measured with strnlen.
  if (b[0] < 32) {
    const size_t n = b[0] < 63 ? b[0] : 63;
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, b + 1, n);
  } else {
    const size_t n = strnlen(reinterpret_cast<const char*>(b), 63);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, b, n);
  }
}

// With nothing marked this is false for every file. The comparison takes in the length byte, so a
// name that merely begins like the marked one differs, and so does one in other letter case.
bool SameFile(int16_t volume, int32_t folderId, const unsigned char* pname) {
  return (gInUse.volume != 0 || gInUse.folderId != 0) && gInUse.volume == volume && gInUse.folderId == folderId &&
         std::memcmp(gInUse.name, pname, static_cast<size_t>(pname[0]) + 1) == 0;
}

// Writes user (zero-terminated, cut to 63 characters) into the header's openedBy of a current-format
// file of version 4600 or later that is not a shared project file, keeping the file's dates.
void WriteOpenedBy(int16_t volume, int32_t folderId, const unsigned char* pname, const char* user) {
  // The dates are taken before the open because the write would change the modification date. If
  // they can't be read, none are set afterwards.
  uint32_t created = 0, modified = 0;
  const bool dates = GetFileDates(volume, folderId, pname, &created, &modified) == 0;
  int16_t ref = 0;
  if (tb::HOpenDF(volume, folderId, pname, tb::fsRdWrPerm, &ref) != tb::noErr) return;
  // Two copies of the header are kept: raw holds the bytes as they stand in the file, h is the
  // parsed form used for the tests. Only raw is changed and written back, so every field but
  // openedBy keeps its stored bytes and byte order.
  PlanFileHeader raw{};
  int32_t n = kPlanHeaderSize;
  bool ok = tb::SetFPos(ref, tb::fsFromStart, 0) == tb::noErr && tb::FSRead(ref, &n, &raw) == tb::noErr &&
            n == kPlanHeaderSize;
  PlanFileHeader h = raw;
  if (ok) ok = ReadPlanFileHeader(ref, &h) == 0;
  // A header that already carries the name is not rewritten. An empty user takes the mark away by
  // the same path.
  if (ok && h.version >= kInUseVersion && h.shareKind != 'P' &&
      strncmp(h.openedBy, user, sizeof h.openedBy) != 0) {
    // The whole field is zeroed first, so nothing of a longer earlier name stays behind and the
    // last byte remains a terminator.
    std::memset(raw.openedBy, 0, sizeof raw.openedBy);
    std::strncpy(raw.openedBy, user, sizeof raw.openedBy - 1);
    n = kPlanHeaderSize;
    if (tb::SetFPos(ref, tb::fsFromStart, 0) == tb::noErr) tb::FSWrite(ref, &n, &raw);
  }
  tb::FSClose(ref);
  // This has to follow the close, or the finished write could still move the modification date.
  if (dates) SetFileDates(volume, folderId, pname, created, modified);
}

// The local font of a font the plan names: the installed font of that name, or a substitute
// registered under the stored name when this system lacks it; 0 when none can be had (a vector
// font, an empty name, the substitutes at their limit).
int16_t LocalFontFor(int16_t fileFont, const char* name) {
  if (fileFont < 0 || name == nullptr || *name == '\0') return 0;
  // The number goes in as the file's and comes back as the local one when the hook answers true.
  int16_t local = fileFont;
  if (GetCoreHooks().mapStoredFontName(fileFont, name, false, &local)) return local;
  // Not changed: the font this system numbers so, when it has one.
  return GetCoreHooks().findFontByName(false, nullptr, &local) ? fileFont : 0;
}

}  // namespace

const InUseRec& GetInUseRec() { return gInUse; }

// Forgets the mark in memory without touching a file; UnmarkInUse is the call that also clears the
// name in the header.
void InitPlanStream() {
  ResetPlanStream();
  std::memset(&gInUse, 0, sizeof gInUse);
  GetUserAtComputerText(gInUse.user);
  gInUse.user[sizeof gInUse.user - 1] = '\0';
}

void MapForeignFonts(int16_t refNum, int32_t byteOrder, int32_t version, int32_t fontTablePos) {
  // The version is passed on as a 16-bit number, so one that doesn't fit (40000 would turn
  // negative) drops the font scripts instead of choosing a wrong table layout.
  if (byteOrder == kByteOrderWindows || version < 0 || version > INT16_MAX) {
    ClearPlanFontScripts();
    return;
  }
  // The font table is read in the file's byte order.
  const bool oldOther = IsOtherByteOrder();
  SetOtherByteOrder(true);
  MapPlanFontScripts(refNum, static_cast<int16_t>(version), fontTablePos);
  SetOtherByteOrder(oldOther);
}

// Returns 2 when there is no share section to read and 5000 when its lengths contradict each
// other; other codes come from the stream or from memory. *share is zeroed before reading and
// filled only once all parts were read. Handles the caller receives are the caller's to dispose.
int16_t ReadShareInfoSect(int16_t refNum, const PlanFileHeader& header, ShareInfoRec* share, tb::Handle* memberData,
                          tb::Handle* memberList) {
  if (memberData != nullptr) *memberData = nullptr;
  if (memberList != nullptr) *memberList = nullptr;
  if (share == nullptr || header.shareInfoPos <= 0) return 2;
  std::memset(share, 0, sizeof *share);
  const int16_t oldRef = PlanRefNum();
  SetPlanRefNum(refNum);
  int32_t back = 0;
  int16_t err = StreamGetPos(refNum, &back);
  if (err == 0) err = StreamSetPos(refNum, tb::fsFromStart, header.shareInfoPos);
  int16_t id = 0;
  int32_t length = 0;
  if (err == 0) err = GetSectHead(&id, &length);
  if (err == 0 && id != kSectShareInfo) err = 2;
  int32_t left = 0;
  // The length comes from the file, so it is held against the bytes left before anything is read
  // or allocated by it.
  if (err == 0 && (PlanBytesLeft(refNum, &left) != 0 || length > left)) err = 5000;
  ShareInfoRec rec{};
  if (err == 0 && length < kShareRecSize) err = 5000;
  if (err == 0) {
    int32_t n = kShareRecSize;
    err = StreamRead(refNum, &n, &rec);
  }
  // Only the numbers are swapped; the name is text and reads the same in both byte orders.
  if (err == 0 && SwapOnRead()) {
    SwapULong(&rec.date);
    SwapLong(&rec.folderId);
    SwapShort(&rec.volume);
    SwapShort(&rec.memberId);
    SwapLong(&rec.valueA);
    SwapShort(&rec.value80);
    SwapShort(&rec.value82);
    SwapLong(&rec.memberListSize);
    SwapLong(&rec.value88);
    SwapLong(&rec.valueB);
  }
  int32_t rest = length - kShareRecSize;
  // Volume and folder both zero say that a 300-byte path follows the record. In any other case the
  // record's own location stands and the member data start right after its 144 bytes.
  if (err == 0 && rec.folderId == 0 && rec.volume == 0) {
    // The current layout: the file's full path follows, by which the folder is found again.
    char path[kSharePathSize];
    int32_t n = kSharePathSize;
    if (rest < kSharePathSize) err = 5000;
    if (err == 0) err = StreamRead(refNum, &n, path);
    if (err == 0) {
      // The path is file data and may lack its end, so one is forced before it is used as a
      // string.
      path[kSharePathSize - 1] = '\0';
      char name[kDirListNameBytes] = {};
      int16_t vol = 0;
      int32_t dir = 0;
      // A name longer than the record holds is never cut: the layout is then left unresolved, as
      // for a path that leads nowhere, rather than pointing at another file.
      if (PathToLoc(path, &vol, &dir, name) == 0 && std::strlen(name) < sizeof rec.name) {
        rec.volume = vol;
        rec.folderId = dir;
        std::memcpy(rec.name, name, std::strlen(name) + 1);
      }
      // The path's bytes are taken off even if it led nowhere, since the stream has already passed
      // them.
      rest -= kSharePathSize;
    }
  }
  // The member data and then the member list fill the rest of the section.
  if (err == 0 && (rec.memberListSize < 0 || rec.memberListSize > rest)) err = 5000;
  // For a section of 500 bytes with a path, rest is 500 - 144 - 300 = 56; a memberListSize of 20
  // then gives 36 bytes of member data and 20 of member list.
  const int32_t sizes[2] = {rest - rec.memberListSize, rec.memberListSize};
  tb::Handle* outs[2] = {memberData, memberList};
  for (int i = 0; i < 2 && err == 0; ++i) {
    // A part the caller doesn't want is still stepped over, because the list begins where the data
    // end.
    if (outs[i] == nullptr) {
      err = StreamSkip(sizes[i]);
      continue;
    }
    *outs[i] = tb::NewHandle(sizes[i]);
    if (*outs[i] == nullptr) {
      err = tb::memFullErr;
      break;
    }
    int32_t n = sizes[i];
    // An empty part gives a handle of size 0, not nil.
    if (n > 0) err = StreamRead(refNum, &n, **outs[i]);
    if (err == 0 && n != sizes[i]) err = tb::eofErr;
  }
  if (err == 0) *share = rec;
  // A failure in the second part also frees the first one, so the caller isn't left with half a
  // result.
  for (tb::Handle* h : outs) {
    if (err != 0 && h != nullptr && *h != nullptr) {
      tb::DisposeHandle(*h);
      *h = nullptr;
    }
  }
  // The stream goes back to where it stood even after a failure; the first error is the one
  // reported.
  const int16_t e2 = StreamSetPos(refNum, tb::fsFromStart, back);
  if (err == 0) err = e2;
  SetPlanRefNum(oldRef);
  return err;
}

int16_t ReadPlanHeaderEx(int16_t refNum, int32_t* fileSize, int32_t* headerSize, PlanFileHeader* header,
                         tb::Handle* folderList, uint8_t* libInfo, bool headerOnly, ShareInfoRec* share) {
  const int16_t oldRef = PlanRefNum();
  SetPlanRefNum(refNum);
  int16_t err = ReadPlanFileHeader(refNum, fileSize, headerSize, header, folderList, libInfo, headerOnly);
  if (err == 0 && share != nullptr) std::memset(share, 0, sizeof *share);
  // Only a header of share kind 'C' has its share section read; for other kinds *share stays
  // zeroed. An error in that section fails the whole call although the header itself was read.
  if (err == 0 && share != nullptr && header->shareKind == 'C' && header->shareInfoPos > 0) {
    err = ReadShareInfoSect(refNum, *header, share, nullptr, nullptr);
  }
  SetPlanRefNum(oldRef);
  return err;
}

tb::Handle ReadPlanPreviewInfo(int16_t refNum, int32_t* version, int32_t* shareValueA, int32_t* shareValueB,
                               int16_t* byteOrder) {
  PlanFileHeader h{};
  ShareInfoRec share{};
  // Saved so that looking at one file's preview doesn't change the byte order in which another
  // plan is being read.
  const bool oldSwap = SwapOnRead();
  const int16_t err = ReadPlanHeaderEx(refNum, nullptr, nullptr, &h, nullptr, nullptr, false, &share);
  tb::Handle pict = nullptr;
  // If the header can't be read, the output values are left untouched, so callers must set them
  // beforehand.
  if (err == 0) {
    if (version != nullptr) *version = h.version;
    if (byteOrder != nullptr) *byteOrder = static_cast<int16_t>(h.byteOrder);
    const bool member = h.shareKind == 'C';
    if (shareValueA != nullptr) *shareValueA = member ? share.valueA : -1;
    if (shareValueB != nullptr) *shareValueB = member ? share.valueB : -1;
    const int16_t oldRef = PlanRefNum();
    SetPlanRefNum(refNum);
    int16_t id = 0;
    int32_t length = 0;
    int32_t left = 0;
    // The picture is optional: a missing position, another section id, or a length that is zero or
    // passes the end of the file gives nil rather than an error. The stream is left where this
    // reading ended.
    if (h.winImagePos > 0 && StreamSetPos(refNum, tb::fsFromStart, h.winImagePos) == 0 &&
        GetSectHead(&id, &length) == 0 && id == kSectWinImage && length >= 1 &&
        PlanBytesLeft(refNum, &left) == 0 && length <= left) {
      pict = tb::NewHandle(length);
      int32_t n = length;
      if (pict != nullptr && (StreamRead(refNum, &n, *pict) != 0 || n != length)) {
        tb::DisposeHandle(pict);
        pict = nullptr;
      }
    }
    SetPlanRefNum(oldRef);
  }
  SetSwapOnRead(oldSwap);
  return pict;
}

void MarkInUse(tb::WindowPtr window) {
  int16_t volume = 0;
  int32_t folderId = 0;
  unsigned char name[256] = {};
  if (window == nullptr || !GetWinDocSpec(window, &volume, &folderId, name)) return;
  MarkFileInUse(volume, folderId, name);
}

// The file named here replaces the marked one. If it can't be marked, the earlier mark is gone all
// the same and gInUse stays empty.
void MarkFileInUse(int16_t volume, int32_t folderId, const unsigned char* name) {
  unsigned char pname[64];
  ToPName(name, pname);
  // Marking the same file again must stop here, or its mark would be cleared and rewritten for
  // nothing.
  if (pname[0] == 0 || SameFile(volume, folderId, pname)) return;
  UnmarkInUse();
  if (gInUse.user[0] == '\0') GetUserAtComputerText(gInUse.user);
  WriteOpenedBy(volume, folderId, pname, gInUse.user);
  // Only a file that now carries this user's name counts as marked.
  int16_t ref = 0;
  PlanFileHeader h{};
  bool marked = false;
  if (tb::HOpenDF(volume, folderId, pname, tb::fsRdPerm, &ref) == tb::noErr) {
    // WriteOpenedBy reports nothing and passes over old files, shared project files and those it
    // can't open for writing, so success is judged by reading the header again.
    marked = ReadPlanFileHeader(ref, &h) == 0 && h.version >= kInUseVersion &&
             strncmp(h.openedBy, gInUse.user, sizeof h.openedBy) == 0;
    tb::FSClose(ref);
  }
  if (!marked) return;
  gInUse.volume = volume;
  gInUse.folderId = folderId;
  std::memcpy(gInUse.name, pname, sizeof gInUse.name);
}

void UnmarkInUse() {
  if (gInUse.volume == 0 && gInUse.folderId == 0) return;
  // The name in the file is cleared first, while gInUse still says which file that is.
  WriteOpenedBy(gInUse.volume, gInUse.folderId, gInUse.name, "");
  gInUse.volume = 0;
  gInUse.folderId = 0;
  std::memset(gInUse.name, 0, sizeof gInUse.name);
}

// A file that can't be opened or read, or is older than version 4600, counts as free, as does one
// carrying this user's own name. otherUser is empty whenever the answer is false and must have
// room for the whole openedBy field.
bool IsInUseByOther(int16_t volume, int32_t folderId, const void* name, char* otherUser) {
  if (otherUser != nullptr) otherUser[0] = '\0';
  unsigned char pname[64];
  ToPName(name, pname);
  if (SameFile(volume, folderId, pname)) return false;
  int16_t ref = 0;
  if (tb::HOpenDF(volume, folderId, pname, tb::fsRdPerm, &ref) != tb::noErr) return false;
  PlanFileHeader h{};
  const bool read = ReadPlanFileHeader(ref, &h) == 0;
  tb::FSClose(ref);
  if (!read || h.version < kInUseVersion) return false;
  // The field comes from the file and may fill its last byte, so it is terminated before it is
  // compared and copied.
  h.openedBy[sizeof h.openedBy - 1] = '\0';
  if (h.openedBy[0] == '\0' || std::strcmp(h.openedBy, gInUse.user) == 0) return false;
  if (otherUser != nullptr) std::strcpy(otherUser, h.openedBy);
  return true;
}

// Clears the name whoever it belongs to and leaves gInUse as it is.
void ClearInUseMark(int16_t volume, int32_t folderId, const void* name) {
  unsigned char pname[64];
  ToPName(name, pname);
  if (pname[0] != 0) WriteOpenedBy(volume, folderId, pname, "");
}

int16_t GetFileDates(int16_t volume, int32_t folderId, const unsigned char* name, uint32_t* created,
                     uint32_t* modified) {
  tb::HParamBlockRec pb{};
  unsigned char pname[64];
  ToPName(name, pname);
  pb.fileParam.ioNamePtr = pname;
  pb.fileParam.ioVRefNum = volume;
  pb.fileParam.ioDirID = folderId;
  const tb::OSErr err = tb::PBHGetFInfoSync(&pb);
  if (err != tb::noErr) return err;
  if (created != nullptr) *created = pb.fileParam.ioFlCrDat;
  if (modified != nullptr) *modified = pb.fileParam.ioFlMdDat;
  return 0;
}

int16_t SetFileDates(int16_t volume, int32_t folderId, const unsigned char* name, uint32_t created,
                     uint32_t modified) {
  // Both dates zero stand for dates not known, and the file is left alone.
  if (created == 0 && modified == 0) return 0;
  tb::HParamBlockRec pb{};
  unsigned char pname[64];
  ToPName(name, pname);
  pb.fileParam.ioNamePtr = pname;
  pb.fileParam.ioVRefNum = volume;
  pb.fileParam.ioDirID = folderId;
  // The set call writes back the whole block of file information, so it is read first and only the
  // two dates are replaced.
  tb::OSErr err = tb::PBHGetFInfoSync(&pb);
  if (err != tb::noErr) return err;
  // The get call returns the file's own number in the field that held the folder, so the folder id
  // must be put back or the set call would look in the wrong place.
  pb.fileParam.ioNamePtr = pname;
  pb.fileParam.ioDirID = folderId;
  pb.fileParam.ioFlCrDat = created;
  pb.fileParam.ioFlMdDat = modified;
  return tb::PBHSetFInfoSync(&pb);
}

int16_t BuildFontRemap(int16_t refNum) {
  // The old map goes before the table is read; a failed read therefore leaves an empty map, not
  // the previous plan's.
  ClearFontRemap();
  gHaveFontMap = true;
  const bool oldOther = IsOtherByteOrder();
  SetOtherByteOrder(SwapOnRead());
  int32_t count = 0;
  tb::Handle ids = nullptr, names = nullptr, charsets = nullptr, faces = nullptr;
  const int16_t err = ReadPlanFontTable(refNum, &count, &ids, &names, &charsets, &faces);
  SetOtherByteOrder(oldOther);
  if (err != 0) return err;
  const char* name = names != nullptr ? *names : nullptr;
  const char* end = name != nullptr ? name + tb::GetHandleSize(names) : nullptr;
  // The reader hands out the faces only with a name for every font.
  const char* face = faces != nullptr ? *faces : nullptr;
  // The names lie one after another, each ended by a zero, in the order of the ids. The walk also
  // ends at the end of the name block, so a count too large for it can't run past.
  for (int32_t i = 0; i < count && name != nullptr && name < end; ++i) {
    const size_t len = strnlen(name, static_cast<size_t>(end - name));
    const std::string stored(name, len);
    const int16_t fileFont = GetShortAt(*ids + 2 * i);
    int16_t local = 0;
    if (face != nullptr && *face != '\0' && fileFont >= 0) {
      // A font of this platform's writer: its face name and character set say which font it is.
      const int16_t charset = static_cast<uint8_t>((*charsets)[i]);
      // Falls back as LocalFontFor does: with no match by face and character set, the stored
      // number is kept if this system has a font of that number, else the result is 0.
      local = fileFont;
      if (!GetCoreHooks().mapStoredFont(fileFont, charset, stored.c_str(), face, &local)) {
        local = GetCoreHooks().findFontByName(false, nullptr, &local) ? fileFont : 0;
      }
    } else {
      local = LocalFontFor(fileFont, stored.c_str());
    }
    // A font without a local one gets no pair, so RemapFont answers 0 for it.
    if (local != 0) {
      gOldFonts.push_back(fileFont);
      gNewFonts.push_back(local);
    }
    // Name and face advance for fonts without a pair too; otherwise each later id would be matched
    // with the wrong name.
    name += len + 1;
    if (face != nullptr) face += std::strlen(face) + 1;
  }
  if (ids != nullptr) tb::DisposeHandle(ids);
  if (names != nullptr) tb::DisposeHandle(names);
  if (charsets != nullptr) tb::DisposeHandle(charsets);
  if (faces != nullptr) tb::DisposeHandle(faces);
  return 0;
}

void ClearFontRemap() {
  gOldFonts.clear();
  gNewFonts.clear();
  gHaveFontMap = false;
}

int32_t FontRemapCount() { return static_cast<int32_t>(gOldFonts.size()); }

void GetFontRemap(std::vector<int16_t>* oldIds, std::vector<int16_t>* newIds) {
  // Entry 0 is a filler, so the pairs count from 1 and the number of pairs is the size less one.
  // The pairs 3 to 12 and 7 to 7 come out as {0, 3, 7} and {0, 12, 7}, with a count of 2.
  oldIds->assign(1, 0);
  newIds->assign(1, 0);
  oldIds->insert(oldIds->end(), gOldFonts.begin(), gOldFonts.end());
  newIds->insert(newIds->end(), gNewFonts.begin(), gNewFonts.end());
}

// True only when the local number differs from the stored one. *local is usable either way, as it
// falls back to the stored number.
bool MatchFontByName269(int16_t fileFont, const unsigned char* pname, int16_t* local) {
  if (fileFont < 0 || pname == nullptr || local == nullptr) return false;
  const std::string stored(reinterpret_cast<const char*>(pname + 1), pname[0]);
  const int16_t found = LocalFontFor(fileFont, stored.c_str());
  *local = found != 0 ? found : fileFont;
  return found != 0 && found != fileFont;
}

// Returns -1 when the map is full. A font already present isn't replaced: RemapFont stops at the
// first pair, so the earlier one wins.
int16_t AddFontRemap(int16_t fileFont, int16_t local) {
  if (static_cast<int32_t>(gOldFonts.size()) >= kMaxFontRemap) return -1;
  gOldFonts.push_back(fileFont);
  gNewFonts.push_back(local);
  gHaveFontMap = true;
  return 0;
}

void KeepFontRemapForRead() { gKeepFontMap = true; }

// Asking also resets the flag, so it holds for one read and the next one starts with a cleared
// map.
bool TakeKeptFontRemap() {
  const bool kept = gKeepFontMap;
  gKeepFontMap = false;
  return kept;
}

int16_t RemapFont(int16_t oldFont) {
  for (size_t i = 0; i < gOldFonts.size(); ++i) {
    if (gOldFonts[i] == oldFont) return gNewFonts[i];
  }
  return 0;
}

int16_t OldFontScript(int16_t oldFont) {
  const int16_t local = gHaveFontMap ? RemapFont(oldFont) : 0;
  if (local != 0) return FontToScript(local);
  return static_cast<int16_t>(tb::GetScriptManagerVariable(18));
}

int16_t WritePrefs3DBlock(int16_t fileRef) {
  uint8_t block[kLight3DSettingsSize];
  std::memcpy(block, CurLight3D(), sizeof block);
  return WriteFileRef(fileRef, kLight3DSettingsSize, block);
}

int16_t ReadPrefs3DBlock(int16_t fileRef, bool swap) {
  uint8_t block[kLight3DSettingsSize];
  const int16_t err = ReadFileRef(fileRef, kLight3DSettingsSize, block);
  if (err != 0) return err;  // the block in use stays as it was
  // The swap is done on the raw bytes before they become the settings structure, so no value in
  // the wrong byte order gets into use.
  if (swap) Swap3DColorBlock(block);
  Light3DSettings light{};
  std::memcpy(&light, block, sizeof light);
  SetLight3DSettings(light);
  return 0;
}

// Works on pname when given, else on cname, which must have room for a longer extension. On false
// the name is unchanged, as all work is done in buf. A sourceKind below 1 accepts any extension.
// With source extension abc and target xyz, Roof.v2.ABC becomes Roof.v2.xyz: only the part after
// the last dot counts, and letter case is ignored.
bool ReplaceKindExt(unsigned char* pname, char* cname, int16_t sourceKind, int16_t targetKind) {
  char buf[kMaxNameChars + 16] = {};
  if (pname != nullptr) {
    std::memcpy(buf, pname + 1, pname[0]);
  } else if (cname != nullptr) {
    const size_t n = strnlen(cname, kMaxNameChars);
    if (n >= kMaxNameChars) return false;
    std::memcpy(buf, cname, n);
  } else {
    return false;
  }
  char* dot = std::strrchr(buf, '.');
  if (dot == nullptr) return false;
  if (sourceKind >= 1) {
    char ext[16] = {};
    if (!GetFileKindExt(sourceKind, ext) || ext[0] == '\0') return false;
    const char* e = ext[0] == '.' ? ext + 1 : ext;
    const char* d = dot + 1;
    // Equal lengths are checked first, so the loop can index both strings by the length of one.
    if (std::strlen(e) != std::strlen(d)) return false;
    for (size_t i = 0; e[i] != '\0'; ++i) {
      if (std::tolower(static_cast<unsigned char>(e[i])) != std::tolower(static_cast<unsigned char>(d[i]))) {
        return false;
      }
    }
  }
  char target[16] = {};
  GetFileKindExt(targetKind, target);
  *dot = '\0';
  // A target kind without an extension leaves the bare name, with the dot removed too.
  if (target[0] != '\0') {
    const char* t = target[0] == '.' ? target + 1 : target;
    std::strcat(buf, ".");
    std::strcat(buf, t);
  }
  // Measured again because the new extension can be longer than the old one; buf has 16 spare
  // bytes for that.
  const size_t len = std::strlen(buf);
  if (len >= kMaxNameChars) return false;
  if (pname != nullptr) {
    if (len > 255) return false;
    pname[0] = static_cast<unsigned char>(len);
    std::memcpy(pname + 1, buf, len);
  } else {
    std::memcpy(cname, buf, len + 1);
  }
  return true;
}

// Empties the state of the plan in use. The mark is taken off here as well, which writes to the
// plan's file, so that file must still be where gInUse says.
void ClearPlanDoc() {
  DeleteTempFiles("@Sg");
  UnmarkInUse();
  InitMemoHeap();
  ClearSelList();
  CurStoryInfo().curCamSet = 0;
  // The text block is emptied but not disposed, so its handle stays valid for whoever holds it.
  if (tb::Handle text = GetPlanText(); text != nullptr) tb::SetHandleSize(text, 0);
  ClearFontRemap();
  ClearStoredViews();
  GetLinkedViewSectHooks().clear();
  // The kept 3D model shows the old plan: the next build is a full one.
  GetCoreHooks().stopChangeLog();
}
