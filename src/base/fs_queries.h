// File-system queries over the catalogue and volume calls of the File Manager. Results are File
// Manager codes, 0 for success.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

constexpr int32_t kVolNameBytes = 64;  // volume name buffers, zero included

// The id of the folder named name (length-prefixed) in folder parentId; dirNFErr when the item is a
// file.
int16_t GetDirID(int16_t vRefNum, int32_t parentId, tb::ConstStringPtr name, int32_t* dirId);
// The parent of a folder.
int16_t GetParentDirID(int16_t vRefNum, int32_t dirId, int32_t* parentId);
// The folder's own name as a C string (out holds 256 bytes); empty on error.
int16_t GetDirName(int32_t dirId, int16_t vRefNum, char* name);
// The n-th mounted volume (from 1): its name into nameBuf (length-prefixed, 256 bytes) and its
// reference on success; pb is the caller's parameter block.
int16_t GetVolByIndex(int16_t index, tb::StringPtr nameBuf, int16_t* vRefNum, tb::HParamBlockRec* pb);
// The name (C string, kVolNameBytes) of the volume with that reference; false and empty when no
// mounted volume has it.
bool VolNameByRef(int16_t vRefNum, char* name);
// The reference of the first volume whose name equals name (case-insensitive); false with 0 when none.
bool FindVolByName(int16_t* vRefNum, const char* name);
