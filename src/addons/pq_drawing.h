// The Pagemonde drawing file: the vector contents of a plan-type or 3D window for the page-layout
// product. This module writes the file's fixed parts: the 88-byte header with its scramble and check
// word, the section heads, the heaps of variable-size items, the font, drawing-information, view and
// window sections. The primitive records are captured while the plan is drawn (addons/pq_capture.h).
//
// File layout: header; drawing information (140); primitive sections 151, 152, 153, 154, 156, 115,
// 158, 160, 162, 164 (each only when it has records); one 1004 per font; attribute sections 1021,
// 1022, 1020, 1023, 1024; view information (123) and, for plan windows, the window rectangle (121);
// the end mark (id -2, length 0). Numbers are in this machine's byte order (little-endian); model
// coordinates are metres x 1000.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int32_t kPQHeaderSize = 88;
constexpr int32_t kPQScrambledFrom = 2;
constexpr int32_t kPQScrambledCount = 78;  // bytes 2 .. 79
constexpr int32_t kPQClockAt = 80;
constexpr int32_t kPQCheckAt = 84;
constexpr int32_t kPQNameAt = 48;
constexpr int32_t kPQNameMax = 31;
constexpr int32_t kPQSectHeadSize = 6;
constexpr int32_t kPQHeapHeadSize = 8;
constexpr int32_t kPQItemHeadSize = 8;
constexpr int32_t kPQItemZeroSize = 256;  // item 0 of every heap: 256 zero bytes

// Section ids.
enum : int16_t {
  kPQSectDrawInfo = 140,
  kPQSectHotspots = 151,
  kPQSectLines = 152,
  kPQSectCircles = 153,
  kPQSectArcs = 154,
  kPQSectTexts = 156,
  kPQSectArrows = 115,
  kPQSectFills = 158,
  kPQSectPictures = 160,
  kPQSectSplines = 162,
  kPQSectGroups = 164,
  kPQSectFont = 1004,
  kPQSectLineTypes = 1021,
  kPQSectPens = 1022,
  kPQSectFills2 = 1020,
  kPQSectLayers = 1023,
  kPQSectLayerCombs = 1024,
  kPQSectViewInfo = 123,
  kPQSectWinRect = 121,
  kPQSectEnd = -2,
};

// The run's write-error flag: set by any failed write; once set, every further write is skipped.
uint8_t& PQWriteError();
// Writes count bytes to the file (system file number) unless the flag is set; a failed write sets it.
void PutPQBytes(int16_t refNum, int32_t count, const void* data);

// Builds the 88 header bytes for a file of the type named name (cut to 31 characters) written at the
// clock value, scrambled and with its check word. PutPQHeader takes the clock now and writes them.
void MakePQHeader(uint8_t out[kPQHeaderSize], uint32_t fileType, const char* name, uint32_t clock);
void PutPQHeader(uint32_t fileType, int16_t refNum, const char* name);
// Bytes 2 + i (i < 78, within length) become the complement of (byte XOR key byte i mod 4), the key
// bytes in the order they are stored at offset 80. Undone by UnscramblePQHeader.
void ScramblePQHeader(uint8_t* bytes, int32_t length, uint32_t key);
void UnscramblePQHeader(uint8_t* bytes, int32_t length, uint32_t key);
// The exclusive OR of the little-endian 32-bit words of the first length bytes (84 for a header).
uint32_t PQHeaderCheck(const uint8_t* bytes, int32_t length);

// Section head: int16 id, int32 length of the data after the head.
void PutPQSectHead(int16_t id, int32_t length, int16_t refNum);
// A heap: int32 size, the 8-byte heap head {size, number, 1, 0}, then the items kept in the host
// file tempFd (size - 8 bytes, copied in 64 KiB blocks). A short temporary file sets the flag.
void PutPQHeap(int16_t refNum, uint8_t heapNumber, int32_t heapSize, int tempFd);
// Copies the whole host file fd to the destination in 64 KiB blocks; false (and the flag set) on a
// failed read or write.
bool CopyPQTempFile(int16_t refNum, int fd);

// Font sections (1004) of the fonts whose flag is set (flags indexed by font number + 1, so that the
// vector font -1 is flag 0; count entries); the first file error, 0 on success.
int16_t PutPQFonts(int16_t refNum, const uint8_t* usedFlags, int32_t count);
// Section 140 of the current view (a view of viewKind, 20 or 22); nothing when it has no link record
// or no name.
void PutPQDrawingInfo(int16_t refNum, int16_t viewKind);
// Section 123 for plan-class windows and for 3D windows; section 121.
void PutPQPlanViewInfo(int16_t refNum);
void PutPQ3DViewInfo(int16_t refNum);
void PutPQWindowRect(int16_t refNum);

// Little-endian stores into record images (records are built in byte arrays at fixed offsets).
inline void PQPut8(uint8_t* p, size_t at, uint8_t v) { p[at] = v; }
void PQPut16(uint8_t* p, size_t at, int16_t v);
void PQPut32(uint8_t* p, size_t at, int32_t v);
void PQPutD(uint8_t* p, size_t at, double v);
