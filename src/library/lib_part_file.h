// The library part file: a 64-byte header, a directory of 16-byte entries, and the sections, each a
// 16-byte head followed by its data, starting at file offsets that are multiples of 8.
//
// Every multi-byte number of header, directory and section heads is in the order the header's
// byte-order word names: 0x5757 ("WW") is this program's little-endian order, 0x4D4D ("MM") and
// 0x5555 ("UU") the big-endian order of Macintosh files. The word reads the same either way, so it
// tells the order before anything is swapped; readers swap the fields and keep the word as read.
//
// Part files come from other people: every offset, size and length of the header and directory is
// checked against the file's length before it drives a read, and the directory's own entry count is
// never trusted (the directory size is).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int16_t kLibOwnOrder = 0x5757;
constexpr int16_t kLibMacOrder = 0x4D4D;
constexpr int16_t kLibMacOrder2 = 0x5555;
constexpr int16_t kLibFileVersion = 14;
constexpr int16_t kLibHeadsVersion = 13;  // from this version on sections carry heads
constexpr int32_t kLibHeaderSize = 64;
constexpr int32_t kLibDirEntrySize = 16;
constexpr int32_t kLibSectHeadSize = 16;
constexpr int32_t kLibNewDirEntries = 20;
constexpr int32_t kLibPartNameMax = 31;
// The largest section read from a part file.
constexpr int32_t kMaxLibSectData = 32 * 1024 * 1024;

// Results beyond the file system's.
constexpr int16_t kLibPartBadFrame = -2;    // header or directory out of the file's bounds
constexpr int16_t kLibPartBadHead = -3;     // a section head unlike its directory entry
constexpr int16_t kLibPartShort = -39;      // shorter than the header
constexpr int16_t kLibPartRefused = -43;    // absent, refused or of a newer version
constexpr int16_t kLibPartNoMemory = -108;

struct LibPartFileHeader {
  int16_t byteOrder;
  int16_t version;
  char name[32];
  int32_t entryCount;
  uint32_t kindCode;
  uint32_t ownerCreator;
  uint32_t tag;  // "HEAD"
  int32_t dirOffset;
  int32_t dirSize;
  int16_t reserved1;
  int16_t reserved2;
};
static_assert(sizeof(LibPartFileHeader) == 64 && offsetof(LibPartFileHeader, entryCount) == 36 &&
              offsetof(LibPartFileHeader, tag) == 48 && offsetof(LibPartFileHeader, dirSize) == 56);

struct LibSectDirEntry {
  uint32_t tag;  // 0 in a free entry
  int32_t offset;
  int32_t length;  // head included; 0 in a free entry
  uint8_t subIndex;
  uint8_t flags;
  int16_t reserved;
};
static_assert(sizeof(LibSectDirEntry) == 16 && offsetof(LibSectDirEntry, subIndex) == 12);

struct LibSectHeader {
  uint32_t tag;
  int16_t byteOrder;
  int16_t version;
  int32_t length;
  uint8_t subIndex;
  uint8_t reserved[3];
};
static_assert(sizeof(LibSectHeader) == 16 && offsetof(LibSectHeader, length) == 8);

constexpr uint32_t kSectHEAD = tb::FourCC("HEAD");
constexpr uint32_t kSectPARD = tb::FourCC("PARD");
constexpr uint32_t kSect2DDR = tb::FourCC("2DDR");
constexpr uint32_t kSect2DSC = tb::FourCC("2DSC");
constexpr uint32_t kSect3DSC = tb::FourCC("3DSC");
constexpr uint32_t kSectPRSC = tb::FourCC("PRSC");
constexpr uint32_t kSectUISC = tb::FourCC("UISC");
constexpr uint32_t kSectVLSC = tb::FourCC("VLSC");
constexpr uint32_t kSect3DBN = tb::FourCC("3DBN");
constexpr uint32_t kSectPROP = tb::FourCC("PROP");
constexpr uint32_t kSectCTXT = tb::FourCC("CTXT");
constexpr uint32_t kSectPICT = tb::FourCC("PICT");
constexpr uint32_t kSectGIFF = tb::FourCC("GIFF");
constexpr uint32_t kSectQZLP = tb::FourCC("QZLP");

// The four-character kind code of a part kind (1 door "DSYM" ... 12 ".FPS"); 0 for kinds without one.
uint32_t LibKindToTypeCode(int16_t kind);
// The part kind of a kind code; 0 for none.
int16_t TypeCodeToLibKind(uint32_t code);
// The part kind written for a file kind (22 object, 23 door, 24 window, 25 lamp, 26 room stamp,
// 27 macro, 70 to 74 the properties kinds 8 to 12); 0 for others.
int16_t FileKindToLibKind(int16_t fileKind);

// True when the byte-order word marks a file in the other byte order than the program's.
bool LibOrderSwaps(int16_t byteOrder);
// Swaps a header's numbers (not its byte-order word) and translates its name from the Macintosh
// character set; swaps a directory entry's or a section head's numbers.
void SwapLibPartHeader(LibPartFileHeader* header);
void SwapLibSectDirEntry(LibSectDirEntry* entry);
void SwapLibSectHeader(LibSectHeader* head);

// Fills a header for a new file and prepares its directory (a new zeroed handle of
// max(sectionCount + 13, 20) entries when *directory holds none). name nil: the current document's
// name. -1 for a nil header or a handle that cannot be had.
int16_t InitLibPartHeader(LibPartFileHeader* header, tb::Handle* directory, const char* name, int16_t kind,
                          int32_t sectionCount);
// Enters a section: an entry of the same tag and sub-index is overwritten; else the first free entry
// is taken, the directory growing by 4 entries when there is none. False when refused or out of memory.
bool AddLibSectDir(const LibSectDirEntry& entry, LibPartFileHeader* header, tb::Handle directory);
// Clears the entry of tag and sub-index (tag 0: none) and moves the used entries to the front.
void CompactLibSectDir(uint32_t tag, uint8_t subIndex, LibPartFileHeader* header, tb::Handle directory);
// The first used entry of tag and sub-index (255: any); entryOut zeroed when there is none.
bool FindLibSect(uint32_t tag, uint8_t subIndex, tb::Handle directory, LibSectDirEntry* entryOut);
// Whether sections of the tag begin with a section head (other tags' sections are read and copied as
// their directory entries frame them).
bool IsLibSectHeaded(uint32_t tag);
// Used entries that the editor does not know as its standard sections.
int32_t CountExtraLibSects(tb::Handle directory);

// Writing, on an open file's reference number (the section pattern: BeginLibSect, write the data and
// add its bytes to the length, AddLibSectDir, PutLibSectHead).
int16_t BeginLibSect(int16_t refNum, int32_t* offsetOut, int32_t* lengthOut);
int16_t PutLibSectHead(int16_t refNum, const LibSectDirEntry& entry, int16_t version);
// Writes header and directory at the file's start; -2 without writing when a section lies inside
// the area of header and directory.
int16_t WriteLibPartDir(int16_t refNum, LibPartFileHeader* header, tb::Handle directory);
// One whole section from bytes (nothing for an empty block); the entry is added to the directory.
int16_t AddLibSectFromBytes(int16_t refNum, uint32_t tag, uint8_t subIndex, const void* data, int32_t size,
                            LibPartFileHeader* header, tb::Handle directory);

// Reading. entries (count of them) are requests: a first tag 0 asks for every used entry, a first
// sub-index 255 for every entry of the first tag, else each entry asks for its own tag and
// sub-index (length 0 in the answer: absent). adjust checks each answered section's head and moves
// the entry past it. headerOut may be nil unless entries are asked for.
int16_t ReadLibPartHeader(int16_t refNum, LibPartFileHeader* headerOut, int32_t count, LibSectDirEntry* entries,
                          bool adjust);
// A new handle with every used directory entry in order (nil when none).
int16_t ReadLibSectDirCopy(int16_t refNum, LibPartFileHeader* headerOut, tb::Handle* handleOut);
// Every used section of one tag, in directory order, at most count.
int16_t ReadLibSectsOfTag(int16_t refNum, uint32_t tag, int32_t count, LibSectDirEntry* entries, bool adjust);
// Opens the file read-only, reads the header only and closes it; the header is zeroed when the file
// cannot be opened.
int16_t ReadLibPartHeaderAt(int16_t vRefNum, int32_t dirId, const unsigned char* name, LibPartFileHeader* headerOut);
// Stores at most 31 characters of name in the file's header name (own- and Macintosh-order files).
int16_t SetLibPartFileName(int16_t vRefNum, int32_t dirId, const unsigned char* fileName, const char* name);
// Makes title the part's title: the name in the header of a part file of the current format, in
// either byte order. The file is checked before anything is written: a header of the current format
// whose directory lies inside the file (kLibPartBadFrame otherwise); a title the title reader takes
// back, 1 to 31 characters and one item name, plain ASCII in a Macintosh-order file (else
// kLibPartRefused, as for a first-format file or no part file). 0, or the first error, and then the
// file is as it was.
int16_t SetLibPartTitle(int16_t vRefNum, int32_t dirId, const unsigned char* fileName, const char* title);
// The sub-indices above 0 of the "3DBN" sections, at most 16.
int16_t GetLibPart3DBinIds(int16_t refNum, int16_t* countOut, int16_t* idsOut);
// The data of a section (sub-index 0) of an open file, head skipped, in a new handle; nil when the
// section is absent or empty. A section reaching past the file's end gives kLibPartBadFrame, one
// larger than sizeCap (when > 0, else kMaxLibSectData) -1111, both before anything is allocated.
int16_t ReadLibSectData(int16_t refNum, uint32_t tag, tb::Handle* handleOut, int32_t sizeCap);
// The section of a loaded part (1 .. count, not missing); -43 for a file of the other byte order.
int16_t ReadLibPartSect(int32_t partIndex, uint32_t tag, tb::Handle* handleOut);

// Writes a complete part file (2DDR, 2DSC, PARD, each when not empty) through the safe save of the
// file layer: the old file of that name is replaced only once the new one is complete.
int16_t WriteLibPartFile(int16_t fileKind, tb::Handle symbolData, tb::Handle script2D, tb::Handle parameters,
                         const char* name, int16_t vRefNum, int32_t dirId, const unsigned char* fileName);

// The work directory that ReadLibPartHeader reads into (made by the library tables at start-up).
int16_t InitLibWorkDir();
tb::Handle LibWorkDir();

// The name in a part file's header as the part's title (32 bytes out): 0, or an error for a file that
// is no readable part file or whose name is not terminated, empty, or no single item name.
int16_t ReadLibPartTitle(int16_t vRefNum, int32_t dirId, const unsigned char* name, char* title);
// Start-up: the work directory, the title reader of the document titles and the script engine's
// file side (library/script_sources.h).
void InstallLibPartFiles();
