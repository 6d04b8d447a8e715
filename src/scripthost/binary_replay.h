// The BINARY command of 3D scripts: the stored binary model sections ("3DBN") of a library part are
// appended to the current model at the script's transformation. The section directory of the part
// file belongs to the library and is reached through BinaryPartHooks, filled at start-up; the
// pictures stored in part files are found through it too (ReadPartGIF).
#pragma once

#include <cstdint>

#include "M/store/body_ranges.h"
#include "geom/transformations.h"
#include "platform/toolbox/files.h"
#include "script/body_build_state.h"

struct BinaryPartHooks {
  // The sub-indices of the part's "3DBN" sections (at most 16 into ids) and their count; -6000 when
  // there is none, a file error as it comes.
  int16_t (*listBinSections)(const tb::FSSpec* part, int16_t* count, int16_t* ids);
  // The data offset and length of the section of that tag and sub-index, lying inside the file; flags
  // bit 0 when the section is stored in the other byte order. -6000 when it is missing or empty.
  int16_t (*findSection)(const tb::FSSpec* part, uint32_t tag, int16_t subIndex, int16_t* flags, int32_t* offset,
                         int32_t* length);
};
void SetBinaryPartHooks(const BinaryPartHooks* hooks);

// The most sections one BINARY replays.
constexpr int16_t kMaxBinSections = 16;

int16_t ListBinSections(const tb::FSSpec* part, int16_t* count, int16_t* ids);
int16_t FindBinSection(const tb::FSSpec* part, int16_t subIndex, int16_t* flags, int32_t* offset, int32_t* length);

// The MakeBinary slot of 3D runs: closes the running body, then replays the part's section subIndex
// (0: every one of its "3DBN" sections, in directory order). mode 0 takes the script's pen and
// material for the replayed bodies, mode 1 keeps the stored ones, mode 2 takes only the material;
// count above 0 replays the first count bodies of a section. The last copy's result: 0, -1111, -6000
// when the part has no such section, or a file error.
int16_t MakeBinary(int16_t cmdMode, int16_t pen, int16_t material, const tb::FSSpec* part, int16_t mode,
                   int16_t subIndex, int16_t count, int16_t shading, const Transf* tr, BodyBuildState* st);
// Appends one stored section at offset (length bytes) of the part file: bodies repeating the previous
// one share its polygons, the items are placed with tr (the polygons reversed when tr mirrors), each
// body's box is computed again and its shading bits set. 0, -1111 (nothing appended) or a file error.
int16_t CopyBinaryBody(int16_t pen, int16_t material, const tb::FSSpec* part, int32_t offset, int32_t length,
                       int16_t mode, int16_t count, int16_t shading, const Transf* tr, BodyBuildState* st);
// The part file read as a picture file of the kind its first bytes show: the reader's result.
int16_t ReadPartPicture(const tb::FSSpec* part, tb::Handle* picture);
// The GIF picture stored in the part's picture section ("QZLP") of that index: 0, the lookup's
// negative result, a file error, or -1111 when the section holds no GIF. The file is closed on every
// path.
int16_t ReadPartGIF(const tb::FSSpec* part, int16_t index, tb::Handle* picture);
