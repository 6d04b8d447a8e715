// Files made for writing a window's contents. A file is never written in place: MyHOpenPutFile
// creates a new file under a free temporary name beside the one asked for and opens it; only
// ClosePutFile with keep puts it in the old file's place (which then goes), so a write that fails
// half-way leaves the old file as it was.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"

// A free temporary name (length-prefixed, 32 bytes) in the folder; false when none is free.
bool FreeTempName(int16_t vRefNum, int32_t dirID, unsigned char* pname);

// Creates the file to be named name (length-prefixed) in the folder, with creator and type, and
// opens it with write permission into *refNum. A name of more than 31 bytes, or one that would
// leave the folder, is refused. On failure the file error is reported and false is the answer,
// nothing being left behind.
bool MyHOpenPutFile(int16_t vRefNum, int32_t dirID, const unsigned char* name, int32_t creator, int32_t type,
                    int16_t* refNum);
// Ends a file of MyHOpenPutFile: with keep it is closed and takes the name (an old file of the name
// is replaced); without keep, or when that fails, it is closed and deleted. 0 or the error. A
// reference MyHOpenPutFile did not give is refused (paramErr) and left alone.
int16_t ClosePutFile(int16_t refNum, bool keep);
// How many files of MyHOpenPutFile are open.
int32_t OpenPutFileCount();
