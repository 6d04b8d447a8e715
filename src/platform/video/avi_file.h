// The AVI file interface of the platform layer over libavformat's AVI muxer: a file, one video
// stream per file, a compressed stream made from it with the compression options (the encoders of
// platform/video/compressor.h, or the frames' own bitmaps for the handler "DIB "), its format (the
// frames' bitmap header) and the frames written one sample at a time. The file is written when it
// is released; a key flag on a sample makes the encoder code that frame as a key frame and no
// sample without the flag is marked as one.
#pragma once

#include <cstdint>

namespace vfw {

struct AVIFileRec;
struct AVIStreamRec;
using PAVIFILE = AVIFileRec*;
using PAVISTREAM = AVIStreamRec*;

constexpr uint32_t OF_WRITE = 0x0001;
constexpr uint32_t OF_CREATE = 0x1000;
constexpr uint32_t AVIIF_KEYFRAME = 0x10;
constexpr uint32_t AVICOMPRESSF_DATARATE = 0x2;
constexpr uint32_t AVICOMPRESSF_KEYFRAMES = 0x4;
constexpr uint32_t AVICOMPRESSF_VALID = 0x8;
constexpr int32_t AVIERR_OK = 0;
constexpr int32_t AVIERR_BADFORMAT = -2147205018;
constexpr int32_t AVIERR_MEMORY = -2147205017;
constexpr int32_t AVIERR_FILEOPEN = -2147205012;
constexpr int32_t AVIERR_FILEWRITE = -2147205014;
constexpr int32_t AVIERR_NOCOMPRESSOR = -2147205009;
constexpr int32_t AVIERR_BADPARAM = -2147205010;
constexpr uint32_t kFccVids = 0x73646976;  // "vids"

struct AVIRect {
  int32_t left, top, right, bottom;
};

struct AVISTREAMINFO {
  uint32_t fccType;
  uint32_t fccHandler;
  uint32_t dwFlags;
  uint32_t dwCaps;
  uint16_t wPriority;
  uint16_t wLanguage;
  uint32_t dwScale;
  uint32_t dwRate;  // dwRate / dwScale samples a second
  uint32_t dwStart;
  uint32_t dwLength;
  uint32_t dwInitialFrames;
  uint32_t dwSuggestedBufferSize;
  uint32_t dwQuality;
  uint32_t dwSampleSize;
  AVIRect rcFrame;
  uint32_t dwEditCount;
  uint32_t dwFormatChangeCount;
  char szName[64];
};

struct AVICOMPRESSOPTIONS {
  uint32_t fccType;
  uint32_t fccHandler;
  uint32_t dwKeyFrameEvery;
  uint32_t dwQuality;
  uint32_t dwBytesPerSecond;
  uint32_t dwFlags;
  void* lpFormat;
  uint32_t cbFormat;
  void* lpParms;
  uint32_t cbParms;
  uint32_t dwInterleaveEvery;
};

void AVIFileInit();
void AVIFileExit();
// Opens (creates) the AVI file at a host path for writing: AVIERR_OK or an error.
int32_t AVIFileOpenA(PAVIFILE* file, const char* path, uint32_t mode, void* handler);
int32_t AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFO* info);
int32_t AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, const AVICOMPRESSOPTIONS* options,
                                void* handler);
// The format of the frames: a bitmap header with its colour table (size bytes).
int32_t AVIStreamSetFormat(PAVISTREAM stream, int32_t pos, const void* format, int32_t size);
// Writes samples (one frame's pixel rows of the format's size) at sample start.
int32_t AVIStreamWrite(PAVISTREAM stream, int32_t start, int32_t samples, const void* buffer, int32_t size,
                       uint32_t flags, int32_t* samplesWritten, int32_t* bytesWritten);
uint32_t AVIStreamRelease(PAVISTREAM stream);
// The last reference gone, the file is finished (its index written) and closed.
uint32_t AVIFileRelease(PAVIFILE file);
// The same, answering whether the file met a write error on the way (finishing it included): the
// error, else AVIERR_OK.
int32_t AVIFileReleaseError(PAVIFILE file);

}  // namespace vfw
