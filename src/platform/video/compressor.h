// The video compression manager of the platform layer: a compressor found by its four-character
// handler code, a compression sequence started with the bitmap header of its input frames, one
// compressed frame per call. The encoders are libavcodec's: "cvid" (Cinepak), "msvc" (Microsoft
// Video 1). Input frames are packed bitmaps' pixel rows (1 to 32 bits a pixel, uncompressed, bottom-up)
// of the header given at the start; a side that is not a multiple of 4 is padded by repeating the
// last column and row (both encoders code 4 x 4 blocks).
#pragma once

#include <cstdint>

namespace vfw {

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
constexpr uint32_t kFccVidc = MakeFourCC('v', 'i', 'd', 'c');
constexpr uint32_t kFccCvid = MakeFourCC('c', 'v', 'i', 'd');
constexpr uint32_t kFccMsvc = MakeFourCC('m', 's', 'v', 'c');
constexpr uint32_t kFccDib = MakeFourCC('D', 'I', 'B', ' ');

constexpr uint32_t ICMODE_COMPRESS = 1;
constexpr uint32_t ICMF_COMPVARS_VALID = 1;
// ICSeqCompressFrame's flag: make this frame a key frame.
constexpr uint32_t ICCOMPRESS_KEYFRAME = 1;

struct Compressor;
using HIC = Compressor*;

// The compression settings of a sequence.
struct COMPVARS {
  int32_t cbSize;
  uint32_t dwFlags;
  HIC hic;
  uint32_t fccType;
  uint32_t fccHandler;
  const void* lpbiIn;  // the input frames' bitmap header (with its colour table)
  void* lpbiOut;
  void* lpBitsOut;
  void* lpBitsPrev;
  int32_t lFrame;
  int32_t lKey;       // key frame every lKey frames (0 or 1: every frame)
  int32_t lDataRate;  // kilobytes a second (not used by the encoders)
  int32_t lQ;
  int32_t lKeyCount;
  void* lpState;
  int32_t cbState;
};

// Whether libavcodec has an encoder for the handler.
bool HaveCompressor(uint32_t fccHandler);
// A compressor for the handler (fccType "vidc", mode ICMODE_COMPRESS); nil when there is none.
HIC ICOpen(uint32_t fccType, uint32_t fccHandler, uint32_t mode);
void ICClose(HIC hic);
// Starts the sequence of pc->hic for frames of the header: false for a header that is not a sound
// uncompressed bitmap header (sides at most 32767) or an encoder that refuses it.
bool ICSeqCompressFrameStart(COMPVARS* pc, const void* lpbiIn);
// Compresses one frame's pixel rows (of the size the header gives): the data (valid until the next
// call or the end of the sequence) and its size in *size (at most the value *size holds on entry;
// 0 there is no limit); *key set when the encoder made it a key frame. Nil on failure.
const void* ICSeqCompressFrame(COMPVARS* pc, uint32_t flags, const void* bits, int32_t* key, int32_t* size);
void ICSeqCompressFrameEnd(COMPVARS* pc);
// Closes the compressor of the record (hic nil afterwards).
void ICCompressorFree(COMPVARS* pc);

// The pixel rows of an uncompressed packed bitmap of the header (1 to 32 bits) as red, green, blue
// bytes, top row first, into out (3 x width x height bytes). False for a header that is not sound.
bool DIBRowsToRGB(const void* header, const void* bits, int64_t bitsSize, uint8_t* out);

}  // namespace vfw
