// Keyed record files: any number of variable-length records, each named by a four-character type and
// a 16-bit id, behind a directory at the start of the file. The header and the directory are
// big-endian; record contents are stored as the caller gives them. The same lookups also work on an
// image of a whole record file held in a handle.
//
// Every number read from a file is checked before use: the record count against the directory
// capacity, the directory against the file length, each record's offset and size against the data
// area. A file whose header or directory does not hold together is refused when opened (-43), and a
// record that points outside its file is treated as missing.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int32_t kRecFileVersion = 100;
constexpr int32_t kRecDirGrowth = 20;
constexpr int32_t kRecHeaderSize = 20;
constexpr int32_t kRecEntrySize = 20;

struct RecFileHdr {
  int32_t type;
  int32_t creator;
  int32_t version;
  int32_t capacity;  // directory entries
  int32_t count;     // records in use
};
static_assert(sizeof(RecFileHdr) == kRecHeaderSize);

struct RecEntry {
  int32_t type;
  int32_t id;
  int32_t offset;  // file offset of the record's data
  int32_t size;
  int32_t reserved;
};
static_assert(sizeof(RecEntry) == kRecEntrySize);

int16_t CreateRecFile(int16_t volume, int32_t folderId, const char* name, int32_t type, int32_t creator);
int16_t OpenRecFile(int16_t volume, int32_t folderId, const char* name, int32_t type, int32_t creator,
                    int16_t permission, int16_t* refNum);
int16_t CloseRecFile(int16_t refNum);

bool HasRec(int16_t refNum, int32_t type, int16_t id);
int32_t CountRecs(int16_t refNum, int32_t type);
int32_t FindRecEntry(int16_t refNum, int32_t type, bool byId, int16_t id, bool byNumber, int32_t n, RecEntry* entry);
tb::Handle ReadRec(int16_t refNum, int32_t type, int16_t id);
tb::Handle ReadNthRec(int16_t refNum, int32_t type, int32_t n, int16_t* id);
// Stores the handle's bytes as the record; the first file error, or -1111 for a damaged file.
int16_t WriteRec(int16_t refNum, int32_t type, int16_t id, tb::Handle data);
// Item n (from 1) of the 'str#' record with that id into text (256 bytes); empty when absent.
void GetRecFileStr(int16_t refNum, int16_t id, int32_t n, char* text);

// The same lookups over a handle holding a whole file image.
int32_t FindRecEntryInHdl(tb::Handle image, int32_t type, bool byId, int16_t id, bool byNumber, int32_t n,
                          RecEntry* entry);
int32_t CountRecsInHdl(tb::Handle image, int32_t type);
tb::Handle ReadRecInHdl(tb::Handle image, int32_t type, int16_t id);
tb::Handle ReadNthRecInHdl(tb::Handle image, int32_t type, int32_t n, int16_t* id);

// Low-level steps.
int16_t ReadRecFileHdr(int16_t refNum, RecFileHdr* hdr);
int16_t WriteRecFileHdr(int16_t refNum, const RecFileHdr* hdr);
int16_t ReadRecEntry(int16_t refNum, int32_t n, RecEntry* entry);
int16_t WriteRecEntry(int16_t refNum, int32_t n, const RecEntry* entry);
int16_t ReadRecData(int16_t refNum, int32_t offset, int32_t size, void* data);
int16_t WriteRecData(int16_t refNum, int32_t offset, int32_t size, const void* data);
int32_t GetRecFileEnd(int16_t refNum);
int16_t ShiftRecFileUp(int16_t refNum, int32_t from, int32_t n);
int16_t ShiftRecFileDown(int16_t refNum, int32_t from, int32_t n);
void SwapRecFileHdr(RecFileHdr* hdr);
void SwapRecEntry(RecEntry* entry);
void RecSwapShort(int16_t* value);
void RecSwapLong(int32_t* value);
void RecSwapULong(uint32_t* value);
