/*
 * Writes pictures as the frames of one compressed video stream in an AVI file. The movie under way
 * lives in file-level variables, so there is one at a time. The frame rectangle and rate must be
 * set before OpenAVIMovie, which reads them when it creates the stream. AddAVIFrame turns each
 * picture into a bitmap and appends it, and a failure there is remembered until CloseAVIMovie,
 * which releases everything and decides whether the file stays.
 */
#include "render/avi_movies.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "base/report_lines.h"
#include "platform/emulation/dib_convert.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/video/avi_options.h"
#include "platform/win32/dib_types.h"

namespace {

constexpr int16_t kAviNoMemErr = -1111;
constexpr int16_t kAviMemoryMsg = 57;
constexpr int16_t kAviOSErrItem = 4;

vfw::AVICOMPRESSOPTIONS aviOptions{};
vfw::AVISTREAMINFO aviStreamInfo{};
vfw::PAVIFILE aviFile = nullptr;
vfw::PAVISTREAM aviStream = nullptr;
vfw::PAVISTREAM aviCompressed = nullptr;
std::string aviPath;  // host path of the movie file
tb::Rect aviFrameRect{0, 0, 0, 0};
bool aviFirstFrame = false;
int32_t aviFrameNo = 0;
int16_t aviRepeat = 1;
uint8_t aviPending = 0;
int16_t aviLastError = 0;
// AddAVIFrame converts pictures with this code; the depth passed to OpenAVIMovie only sizes the
// suggested buffer and does not change it.
int16_t aviDepthCode = 24;

// An AVI interface code as a file system code of 16 bits.
int16_t AviCode(int32_t hr) { return hr == vfw::AVIERR_OK ? 0 : static_cast<int16_t>(hr & 0x7FFF ? -(hr & 0x7FFF) : -1); }

// Streams go before the file that holds them, and the pointers are cleared so that a second call
// releases none of them twice. AVIFileExit pairs with the AVIFileInit in OpenAVIMovie.
void ReleaseAll() {
  if (aviStream != nullptr) vfw::AVIStreamRelease(aviStream);
  if (aviCompressed != nullptr) vfw::AVIStreamRelease(aviCompressed);
  aviStream = aviCompressed = nullptr;
  if (aviFile != nullptr) {
    const int32_t err = vfw::AVIFileReleaseError(aviFile);
    // An earlier frame error is kept in preference to this one. AviCode negates the low 15 bits,
    // so 0x80044065 becomes -16485, and a failure whose low bits are all 0 becomes -1 and still
    // counts as an error.
    if (err != vfw::AVIERR_OK && aviLastError == 0) aviLastError = AviCode(err);
  }
  aviFile = nullptr;
  vfw::AVIFileExit();
}

// Frees the frame's buffers and reports the error, but leaves the streams and file open for
// CloseAVIMovie. The caller gets kAviNoMemErr whatever the cause; the real code stays in
// aviLastError.
int16_t AviFrameFailed(int16_t code, tb::Ptr data, tb::Ptr head, MovieRec* movie) {
  if (data != nullptr) tb::DisposePtr(data);
  if (head != nullptr) tb::DisposePtr(head);
  aviLastError = code;
  if (movie != nullptr) movie->isOpen = 0;
  if (code == kAviNoMemErr) {
    ReportMsgInd(kAviMemoryMsg);
  } else {
    ReportOSError(kAviOSErrItem, code);
  }
  return kAviNoMemErr;
}

}  // namespace

void SetAVIOptions(uint8_t pending, int16_t framesPerPicture) {
  aviPending = pending;
  aviRepeat = framesPerPicture;
}

// False only while a movie is open and nothing is pending.
bool IsAVIIdle(uint8_t movieOpen) { return !(movieOpen != 0 && aviPending == 0); }

int16_t InitAVIWriter(uint8_t available) {
  if (available == 0) return kAviNoMemErr;
  aviOptions = vfw::AVICOMPRESSOPTIONS{};
  aviOptions.fccType = vfw::kFccVids;
  aviOptions.fccHandler = vfw::kFccMsvc;
  aviOptions.dwKeyFrameEvery = 7;
  aviOptions.dwQuality = 0xFFFFFFFF;
  // At the initial 10 frames a second this allows 76800 bytes a frame on average; SetAVIFrameRate
  // does not adjust it.
  aviOptions.dwBytesPerSecond = 768000;
  aviOptions.dwFlags = vfw::AVICOMPRESSF_DATARATE | vfw::AVICOMPRESSF_KEYFRAMES | vfw::AVICOMPRESSF_VALID;
  aviStreamInfo = vfw::AVISTREAMINFO{};
  aviStreamInfo.fccType = vfw::kFccVids;
  aviStreamInfo.dwScale = 1;
  aviStreamInfo.dwRate = 10;
  return 0;
}

void QuitAVIWriter() {}
void SelectAVISettings(int16_t) {}

void SetAVIFrameRect(const tb::Rect* rect) {
  if (rect != nullptr) aviFrameRect = *rect;
}

void GetAVIFrameRate(int32_t* rate) {
  if (rate != nullptr) *rate = static_cast<int32_t>(aviStreamInfo.dwRate);
}

void SetAVIFrameRate(int32_t rate) { aviStreamInfo.dwRate = static_cast<uint32_t>(rate); }

vfw::AVICOMPRESSOPTIONS* GetAVIOptions() { return &aviOptions; }
void SetAVIFrameDepthCode(int16_t depth) { aviDepthCode = depth; }

int16_t OpenAVIMovie(int16_t dirRef, const char* name, int16_t depth, MovieRec* movie) {
  if (movie != nullptr) movie->isOpen = 0;
  // Opening resets the pending flag and the repeat count, so SetAVIOptions takes effect for a
  // movie only when called after this.
  aviPending = 0;
  aviLastError = 0;
  aviRepeat = 1;
  int16_t volume = 0;
  int32_t folderId = 0;
  GetDirRefLoc(dirRef, &volume, &folderId);
  uint8_t pname[256];
  const size_t n = name != nullptr ? std::strlen(name) : 0;
  // The length has to fit the single length byte of a Pascal string. Nothing has been opened yet,
  // so there is nothing to release.
  if (n == 0 || n > 255) return tb::bdNamErr;
  pname[0] = static_cast<uint8_t>(n);
  std::memcpy(pname + 1, name, n);
  vfw::AVIFileInit();
  tb::HDelete(volume, folderId, pname);
  char winPath[1024];
  aviPath.clear();
  if (!emu::GetFilePath(volume, folderId, pname, winPath) || !emu::WinPathToHost(winPath, &aviPath)) {
    aviPath.clear();
    ReleaseAll();
    ReportOSError(kAviOSErrItem, tb::bdNamErr);
    return tb::bdNamErr;
  }
  int32_t hr = vfw::AVIFileOpenA(&aviFile, aviPath.c_str(), vfw::OF_WRITE | vfw::OF_CREATE, nullptr);
  if (hr != vfw::AVIERR_OK) {
    ReleaseAll();
    aviPath.clear();
    ReportOSError(kAviOSErrItem, AviCode(hr));
    return AviCode(hr);
  }
  const int32_t width = aviFrameRect.right - aviFrameRect.left;
  const int32_t height = aviFrameRect.bottom - aviFrameRect.top;
  aviStreamInfo.rcFrame = vfw::AVIRect{0, 0, width, height};
  // The row of the frame's bitmap is padded to 4 bytes; the product in 64 bits, held at most 2^32 - 1.
  const int64_t rowBytes = (int64_t{width} * depth + 31) / 32 * 4;
  // A width of 101 at depth 24 gives 2455 / 32 = 76 units of 4 bytes, a row of 304 bytes; 50 rows
  // make 15200.
  const int64_t buffer = rowBytes * height;
  aviStreamInfo.dwSuggestedBufferSize = buffer < 0 ? 0 : buffer > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(buffer);
  hr = vfw::AVIFileCreateStreamA(aviFile, &aviStream, &aviStreamInfo);
  if (hr != vfw::AVIERR_OK) {
    ReleaseAll();
    std::remove(aviPath.c_str());
    aviPath.clear();
    ReportOSError(kAviOSErrItem, AviCode(hr));
    return AviCode(hr);
  }
  vfw::AVICOMPRESSOPTIONS* options[1] = {&aviOptions};
  // A result of 0 means the user cancelled. The path is copied first because CloseAVIMovie clears
  // aviPath, and with no error recorded it would leave the empty file in place.
  if (vfw::AVISaveOptions(nullptr, vfw::ICMF_CHOOSE_KEYFRAME | vfw::ICMF_CHOOSE_DATARATE, 1, &aviStream, options) == 0) {
    const std::string path = aviPath;
    CloseAVIMovie(movie);
    std::remove(path.c_str());
    return -1;
  }
  // The compressed stream waits for the first frame, whose bitmap header supplies the format.
  aviFirstFrame = true;
  if (movie != nullptr) movie->isOpen = 1;
  return 0;
}

// The bitmap buffers belong to this function and are freed on success and failure alike; the
// picture is not disposed of here.
int16_t AddAVIFrame(tb::Handle picture, uint8_t ditherFlag, MovieRec* movie) {
  tb::Ptr data = nullptr, head = nullptr;
  int32_t dataSize = 0, headSize = 0;
  if (aviFile == nullptr || aviStream == nullptr) return AviFrameFailed(kAviNoMemErr, nullptr, nullptr, movie);
  if (emu::GetDIBitmap(picture, aviDepthCode, ditherFlag, 0, &data, &dataSize, &head, &headSize, 1) != 0 ||
      data == nullptr) {
    return AviFrameFailed(kAviNoMemErr, data, head, movie);
  }
  int32_t pixelOffset = 0, fullSize = 0;
  // The header and pixels must lie inside the buffer before they are read or written out; the
  // 64-bit sum cannot wrap.
  if (dataSize < emu::kDIBInfoSize ||
      !emu::GetDIBInfo(data, nullptr, nullptr, nullptr, &pixelOffset, nullptr, &fullSize) ||
      int64_t{pixelOffset} + fullSize > dataSize) {
    return AviFrameFailed(kAviNoMemErr, data, head, movie);
  }
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, data, sizeof info);
  const uint32_t bits = uint32_t{info.biBitCount} * info.biPlanes;
  // A palette frame's header names its whole table: colours used, and important (0 there means all).
  if (bits <= 8 && (info.biClrUsed == 0 || info.biClrImportant == 0)) {
    // An 8-bit frame with both counts 0 gets 256 for each. The header is changed in the buffer
    // itself, so the stream format set below sees it.
    if (info.biClrUsed == 0) info.biClrUsed = 1u << bits;
    info.biClrImportant = info.biClrUsed;
    std::memcpy(data, &info, sizeof info);
  }
  if (aviFirstFrame) {
    int32_t hr = vfw::AVIMakeCompressedStream(&aviCompressed, aviStream, &aviOptions, nullptr);
    // The format is everything ahead of the pixels, the header with any colour table, hence
    // pixelOffset as its length.
    if (hr == vfw::AVIERR_OK) hr = vfw::AVIStreamSetFormat(aviCompressed, 0, data, pixelOffset);
    if (hr != vfw::AVIERR_OK) return AviFrameFailed(AviCode(hr), data, head, movie);
    aviFirstFrame = false;
    aviFrameNo = 0;
  }
  uint32_t flag = 0;
  // With an interval of 7 and one frame per picture, frames 0, 7 and 14 are flagged; an interval
  // of 0 flags none and avoids a division by zero.
  if (aviOptions.dwKeyFrameEvery != 0 && aviFrameNo % static_cast<int32_t>(aviOptions.dwKeyFrameEvery) == 0) {
    flag = vfw::AVIIF_KEYFRAME;
  }
  const int16_t repeat = aviRepeat > 0 ? aviRepeat : 1;
  for (int16_t i = 0; i < repeat; ++i) {
    const int32_t hr =
        vfw::AVIStreamWrite(aviCompressed, aviFrameNo, 1, data + pixelOffset, fullSize, flag, nullptr, nullptr);
    if (hr != vfw::AVIERR_OK) return AviFrameFailed(AviCode(hr), data, head, movie);
    // The count runs on across calls and is the stream position of the next frame. Repeats of the
    // same picture are written without the key flag.
    ++aviFrameNo;
    flag = 0;
  }
  tb::DisposePtr(data);
  if (head != nullptr) tb::DisposePtr(head);
  return 0;
}

void CloseAVIMovie(MovieRec* movie) {
  if (movie != nullptr) movie->isOpen = 0;
  aviPending = 0;
  vfw::AVICOMPRESSOPTIONS* options[1] = {&aviOptions};
  vfw::AVISaveOptionsFree(1, options);
  // Releasing comes before the error test because finishing the file can itself fail and set
  // aviLastError, and the file has to be closed before it is removed.
  ReleaseAll();
  if (aviLastError != 0) {
    tb::SysBeep(1);
    if (!aviPath.empty()) std::remove(aviPath.c_str());
  }
  aviPath.clear();
}
