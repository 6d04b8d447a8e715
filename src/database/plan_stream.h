// The byte stream under every plan-format file: plan files, archive plans, settings files, the
// temporary database files and the plan data of the clipboard. There is one stream at a time. It is
// the open file named by a reference number, or, while a clipboard writer or reader has switched it,
// a memory block that grows exactly to the end of each write. The section writers and readers do not
// know which one they serve.
//
// Reading also turns 2- and 4-byte values into this machine's order when the data were written in
// the other one (SwapOnRead). Every section starts with a six-byte head: int16 id, int32 length of
// the data that follow, no padding.
//
// Results are toolbox codes: 0 success, -50 a negative count or memory mode without a block (or an
// unknown positioning mode), -43 file mode with reference number 0, -108 the memory block cannot
// grow, -39 reading or positioning past the end of the memory block, -40 positioning before its
// start. File-mode results are the file manager's.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The plan file open for the plan-format reader or writer; 0 while none is open.
int16_t PlanRefNum();
void SetPlanRefNum(int16_t refNum);
// 2- and 4-byte reads are byte-reversed (the data have the other byte order).
bool SwapOnRead();
void SetSwapOnRead(bool on);
// The byte-order word this machine writes: 'WW'.
uint16_t OwnByteOrder();

// The memory route. BeginPlanMemWrite makes writes land in block (not owned) from its end on;
// BeginPlanMemRead makes reads take bytes from block (not owned) from its start. The End calls
// clear the flag and forget the block.
void BeginPlanMemWrite(tb::Handle block);
void EndPlanMemWrite();
void BeginPlanMemRead(tb::Handle block);
void EndPlanMemRead();
bool MemWriting();
bool MemReading();
// The memory block's position and logical size.
int32_t MemStreamPos();
int32_t MemStreamSize();

// The whole stream state, for writers that must use a file of their own while the caller's stream
// is set up (the temporary database files): saved, cleared, then put back.
struct PlanStreamState {
  int16_t refNum;
  bool memWriting;
  bool memReading;
  tb::Handle block;
  int32_t pos;
  int32_t size;
  bool swap;
};
PlanStreamState SavePlanStream();
void RestorePlanStream(const PlanStreamState& state);
// File mode, no file, no swap, no block.
void ResetPlanStream();

int16_t StreamWrite(int16_t refNum, int32_t* count, const void* data);
// Reads up to *count bytes; *count becomes the number read (-39 when that is fewer).
int16_t StreamRead(int16_t refNum, int32_t* count, void* data);
// 2 and 4 bytes through StreamRead, reversed when SwapOnRead (whatever the read's result).
int16_t StreamReadShort(int16_t refNum, int16_t* out);
int16_t StreamReadLong(int16_t refNum, int32_t* out);
// The same, always from the file, never from the memory block.
int16_t FileReadShort(int16_t refNum, int16_t* out);
int16_t FileReadLong(int16_t refNum, int32_t* out);
// mode 1 from the start, mode 3 from the current position.
int16_t StreamSetPos(int16_t refNum, int16_t mode, int32_t offset);
int16_t StreamGetPos(int16_t refNum, int32_t* out);
int16_t StreamGetEOF(int16_t refNum, int32_t* out);
// Bytes from the position to the end (0 when the position lies beyond it).
int16_t PlanBytesLeft(int16_t refNum, int32_t* left);
// Moves the position of PlanRefNum n bytes forward.
int16_t StreamSkip(int32_t n);

// Section heads, in the writer's order: to PlanRefNum, and to a given reference number.
int16_t PutSectHead(int16_t id, int32_t length);
int16_t PutSectHeadTo(int16_t id, int16_t refNum, int32_t length);
// Reads a head through the stream (swapped when SwapOnRead); -1 for a negative length.
int16_t GetSectHead(int16_t* id, int32_t* length);

// Reads an int32 n and then n bytes into *h (sized to n). 1 when the length cannot be read, is
// negative or exceeds what the stream still holds (nothing is allocated then); -1 when the handle
// does not take the size; else the read's result.
int16_t ReadSizedHandle(tb::Handle* h);

// Writes count records of recordSize bytes from records as section id; nothing for 0 records. With
// stripShare the records are written from a copy whose shared-project owner and share fields are 0
// and whose check words are recomputed (the table itself is unchanged).
int16_t WriteElemTable(int16_t id, tb::Handle records, int32_t recordSize, int32_t count, bool stripShare);
