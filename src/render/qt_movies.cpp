/*
 * Writes QuickTime movies: eight bytes that open the mdat atom, the compressed frames one after
 * another, then the moov atom whose tables say where each frame lies. For a movie made picture by
 * picture the order is OpenQTMovie, AddQTFrame for each picture, CloseQTMovie; WriteQTStripMovie
 * does the whole run in one call on a file reference it is given. Both ways share the file-scope
 * state below (open file, write offset, sample tables, frame rectangle), so one movie can be
 * written at a time. A failure kept in qtLastError makes CloseQTMovie delete the file instead of
 * finishing it.
 */
#include "render/qt_movies.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/file_layer.h"
#include "base/report_lines.h"
#include "platform/emulation/dib_convert.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/video/avi_options.h"
#include "platform/win32/dib_types.h"

namespace {

constexpr int16_t kNoMemErr = -1111;
constexpr int16_t kMovieStrings = 2006;
constexpr int16_t kMemoryMsg = 57;
constexpr int16_t kOSErrItem = 4;
constexpr uint32_t kTableStep = 1000;
constexpr int32_t kCompressLimit = 10000000;
// The most data bytes a movie may have: the file layer addresses 2^31 - 1 bytes.
constexpr uint64_t kMaxDataEnd = 0x7FFFFFFF;

vfw::COMPVARS qtSets[2];
int qtCurrentSet = 0;
// Time units in a second. Each sample lasts one unit, so this is also the frame rate.
int32_t qtTimeScale = 10;
int16_t qtDepthCode = 24;

int16_t qtFile = 0;
// Where the next sample goes, counted from the start of the file. As mdat begins at 0, it is also
// the size of that atom.
uint32_t qtDataEnd = 0;
uint32_t qtFrameCount = 0;
uint32_t qtTableCap = 0;
std::vector<uint32_t> qtSizes, qtOffsets;          // machine order; turned big-endian when written
std::vector<uint32_t> qtRegSizes, qtRegOffsets;
std::vector<uint32_t> qtKeySamples;                 // first sample of each frame the compressor made a key frame
tb::Rect qtFrameRect{0, 0, 0, 0};
bool qtFirstFrame = false;
int16_t qtRepeat = 1;
uint8_t qtPending = 0;
int16_t qtLastError = 0;

vfw::COMPVARS& Cur() { return qtSets[qtCurrentSet]; }

void ReportQTError(int16_t code) {
  if (code == kNoMemErr) {
    ReportMsgInd(kMemoryMsg);
  } else {
    ReportOSError(kOSErrItem, code);
  }
}

// The bytes of an atom tree, containers' sizes set when they end.
class AtomBytes {
 public:
  std::vector<uint8_t> b;
  void U8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void U32(uint32_t v) {
    U16(v >> 16);
    U16(v & 0xFFFF);
  }
  void Fcc(const char* t) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(t[i]));
  }
  void Zeros(size_t n) { b.insert(b.end(), n, 0); }
  // Starts an atom with a zero size and returns its position for End. It is a position, not a
  // pointer, since the vector may move as it grows. Inner atoms must be ended before the outer
  // one, or the outer size would miss bytes.
  size_t Begin(const char* type) {
    const size_t at = b.size();
    U32(0);
    Fcc(type);
    return at;
  }
  // The big-endian size covers the atom's own eight bytes of size and type: a dref atom holding 20
  // more bytes gets 28.
  void End(size_t at) {
    const auto size = static_cast<uint32_t>(b.size() - at);
    b[at] = static_cast<uint8_t>(size >> 24);
    b[at + 1] = static_cast<uint8_t>(size >> 16);
    b[at + 2] = static_cast<uint8_t>(size >> 8);
    b[at + 3] = static_cast<uint8_t>(size);
  }
  // The unit matrix: a = d = 1.0 (16.16), w = 1.0 (2.30).
  void Matrix() {
    const uint32_t m[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    for (uint32_t v : m) U32(v);
  }
  // A length-prefixed name in a field of room bytes.
  void Name(const char* text, size_t room) {
    // The text may have at most room - 1 characters, otherwise the count of padding zeros would
    // wrap. Cinepak in 32 bytes is the length 7, seven letters and 24 zeros.
    const size_t n = std::strlen(text);
    U8(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) U8(static_cast<uint8_t>(text[i]));
    Zeros(room - 1 - n);
  }
};

void PutHandler(AtomBytes* a, const char* type, const char* subtype, uint32_t flags, uint32_t mask, const char* name) {
  const size_t at = a->Begin("hdlr");
  a->U32(0);
  a->Fcc(type);
  a->Fcc(subtype);
  a->Fcc("appl");
  a->U32(flags);
  a->U32(mask);
  a->Name(name, 32);
  a->End(at);
}

// Appends one track. Samples last one time unit each, so n is both the sample count and the
// duration, and the movie and its media share one time scale. sizes and offsets need n entries;
// WriteQTHeader checks that first.
void PutTrack(AtomBytes* a, bool region, uint32_t n, uint16_t w, uint16_t h, const std::vector<uint32_t>& sizes,
              const std::vector<uint32_t>& offsets) {
  const size_t trak = a->Begin("trak");
  const size_t tkhd = a->Begin("tkhd");
  // Bit 0 enables a track. It is set in 7 and clear in 14, so the region track belongs to the
  // movie but is disabled.
  a->U32(region ? 14 : 7);
  a->Zeros(8);
  a->U32(region ? 2 : 1);
  a->U32(0);
  a->U32(n);
  a->Zeros(8 + 2 + 2 + 2 + 2);
  a->Matrix();
  a->U32(static_cast<uint32_t>(w) << 16);
  a->U32(static_cast<uint32_t>(h) << 16);
  a->End(tkhd);
  const size_t edts = a->Begin("edts");
  const size_t elst = a->Begin("elst");
  a->U32(0);
  a->U32(1);
  a->U32(n);
  a->U32(0);
  a->U32(0x10000);
  a->End(elst);
  a->End(edts);
  const size_t mdia = a->Begin("mdia");
  const size_t mdhd = a->Begin("mdhd");
  a->U32(0);
  a->Zeros(8);
  a->U32(static_cast<uint32_t>(qtTimeScale));
  a->U32(n);
  a->U16(0);
  a->U16(0);
  a->End(mdhd);
  PutHandler(a, "mhlr", "vide", 0x40000000, region ? 0x00010031 : 0x00010033, "Apple Video Media Handler");
  const size_t minf = a->Begin("minf");
  const size_t vmhd = a->Begin("vmhd");
  a->U32(1);
  a->U16(64);
  a->U16(0x8000);
  a->U16(0x8000);
  a->U16(0x8000);
  a->End(vmhd);
  PutHandler(a, "dhlr", "alis", 0x40000001, region ? 0x0001003A : 0x0001003C, "Apple Alias Data Handler");
  const size_t dinf = a->Begin("dinf");
  const size_t dref = a->Begin("dref");
  a->U32(0);
  a->U32(1);
  a->U32(12);
  a->Fcc("alis");
  // Flag 1 says the media data is in this same file, so the alias entry carries no path.
  a->U32(1);
  a->End(dref);
  a->End(dinf);
  const size_t stbl = a->Begin("stbl");
  const size_t stsd = a->Begin("stsd");
  a->U32(0);
  a->U32(1);
  const size_t desc = a->b.size();
  a->U32(0);
  a->Fcc(region ? "smc " : "cvid");
  a->Zeros(6);
  a->U16(1);
  a->U16(1);
  a->U16(region ? 2 : 1);
  a->Fcc("appl");
  a->U32(region ? 0 : 770);
  a->U32(region ? 1024 : 770);
  a->U16(w);
  a->U16(h);
  a->U32(72 << 16);
  a->U32(72 << 16);
  a->U32(0);
  a->U16(1);
  a->Name(region ? "Graphics" : "Cinepak", 32);
  a->U16(region ? 8 : 24);
  a->U16(0xFFFF);
  a->End(desc);
  a->End(stsd);
  const size_t stts = a->Begin("stts");
  a->U32(0);
  a->U32(1);
  a->U32(n);
  a->U32(1);
  a->End(stts);
  // One chunk a sample. A movie without samples has no chunk either: its table is empty (an entry
  // naming chunk 1 would contradict the empty chunk table).
  const size_t stsc = a->Begin("stsc");
  a->U32(0);
  a->U32(n > 0 ? 1 : 0);
  if (n > 0) {
    // From chunk 1 on, one sample a chunk with description 1; this single entry holds for all
    // chunks, and so stco below can list one offset a sample.
    a->U32(1);
    a->U32(1);
    a->U32(1);
  }
  a->End(stsc);
  const size_t stss = a->Begin("stss");
  a->U32(0);
  a->U32(static_cast<uint32_t>(qtKeySamples.size()));
  for (uint32_t k : qtKeySamples) a->U32(k);
  a->End(stss);
  const size_t stsz = a->Begin("stsz");
  a->U32(0);
  a->U32(0);
  a->U32(n);
  for (uint32_t i = 0; i < n; ++i) a->U32(sizes[i]);
  a->End(stsz);
  const size_t stco = a->Begin("stco");
  a->U32(0);
  a->U32(n);
  // Offsets are absolute in the file, so nothing may be put in front of the media data later on.
  for (uint32_t i = 0; i < n; ++i) a->U32(offsets[i]);
  a->End(stco);
  a->End(stbl);
  a->End(minf);
  a->End(mdia);
  a->End(trak);
}

void FreeTables() {
  // Swapping with a temporary gives the memory back, which clear would not promise. WriteQTHeader
  // reads these tables and has to run before this.
  std::vector<uint32_t>().swap(qtSizes);
  std::vector<uint32_t>().swap(qtOffsets);
  std::vector<uint32_t>().swap(qtRegSizes);
  std::vector<uint32_t>().swap(qtRegOffsets);
  std::vector<uint32_t>().swap(qtKeySamples);
  qtTableCap = 0;
}

void EndCompressors() {
  for (vfw::COMPVARS& c : qtSets) {
    vfw::ICSeqCompressFrameEnd(&c);
    vfw::ICCompressorFree(&c);
  }
}

// Appends one compressed sample: the bytes, its size and offset (the tables grown by 1000 entries
// when full). 0, a write error or -1111.
int16_t AppendSample(const void* data, int32_t size) {
  if (uint64_t{qtDataEnd} + static_cast<uint32_t>(size) > kMaxDataEnd) return kNoMemErr;
  int16_t err = WriteFileRef(qtFile, size, data);
  if (err == 0) err = GetFileRefErr(qtFile, false);
  if (err != 0) return err;
  // The tables change after the bytes are written, so a failed write leaves count and offsets as
  // they were. Samples of 500 and 300 bytes get offsets 8 and 508 and leave qtDataEnd at 808.
  if (qtFrameCount >= qtTableCap) {
    try {
      qtSizes.reserve(qtTableCap + kTableStep);
      qtOffsets.reserve(qtTableCap + kTableStep);
    } catch (const std::bad_alloc&) {
      return kNoMemErr;
    }
    qtTableCap += kTableStep;
  }
  qtSizes.push_back(static_cast<uint32_t>(size));
  qtOffsets.push_back(qtDataEnd);
  qtDataEnd += static_cast<uint32_t>(size);
  ++qtFrameCount;
  return 0;
}

// The frame error path: the bitmap goes, the movie stops taking frames.
int16_t FrameFailed(int16_t code, tb::Ptr data, tb::Ptr head, MovieRec* movie) {
  if (data != nullptr) tb::DisposePtr(data);
  if (head != nullptr) tb::DisposePtr(head);
  // Kept so that CloseQTMovie drops the file. The caller gets -1111 whatever the code was; the
  // real one goes into the report.
  qtLastError = code;
  if (movie != nullptr) movie->isOpen = 0;
  ReportQTError(code);
  return kNoMemErr;
}

// Fills colours used and important of a palette bitmap's header that leaves them 0.
void FillColourCount(void* header) {
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, header, sizeof info);
  // Four bits give 16 colours. Bitmaps above 8 bits are left alone.
  const uint32_t bits = uint32_t{info.biBitCount} * info.biPlanes;
  if (bits <= 8 && (info.biClrUsed == 0 || info.biClrImportant == 0)) {
    if (info.biClrUsed == 0) info.biClrUsed = 1u << bits;
    info.biClrImportant = info.biClrUsed;
    std::memcpy(header, &info, sizeof info);
  }
}

}  // namespace

void SetQTOptions(uint8_t pending, int16_t framesPerPicture) {
  // OpenQTMovie resets both values, so they have to be set after it.
  qtPending = pending;
  qtRepeat = framesPerPicture;
}

bool IsQTIdle(uint8_t movieOpen) { return !(movieOpen != 0 && qtPending == 0); }

// Set 1 is the first record, any other number the second. AddQTFrame uses the set selected at that
// moment, so the selection must stay put while a movie is open.
void SelectQTSettings(int16_t set) { qtCurrentSet = set == 1 ? 0 : 1; }

int16_t InitQTWriter(uint8_t available) {
  if (available == 0) return kNoMemErr;
  vfw::COMPVARS& c = Cur();
  vfw::ICCompressorFree(&c);
  c = vfw::COMPVARS{};
  c.cbSize = 64;
  c.dwFlags = vfw::ICMF_COMPVARS_VALID;
  c.fccType = vfw::kFccVidc;
  c.fccHandler = vfw::kFccCvid;
  // A key frame every seventh frame, 750 kilobytes a second, and -1 for the compressor's default
  // quality.
  c.lKey = 7;
  c.lDataRate = 750;
  c.lQ = -1;
  qtTimeScale = 10;
  return 0;
}

void QuitQTWriter() {}

void SetQTFrameRect(const tb::Rect* rect) {
  if (rect != nullptr) qtFrameRect = *rect;
}

void GetQTFrameRate(int32_t* rate) {
  if (rate != nullptr) *rate = qtTimeScale;
}

void SetQTFrameRate(int32_t rate) { qtTimeScale = rate; }

int16_t SetQTKeyFrames(uint8_t on) {
  Cur().lKey = on != 0 ? 7 : 1;
  return 0;
}

const vfw::COMPVARS* GetQTSettings() { return &Cur(); }

bool QTSettingsDialog() {
  // The movie header names Cinepak, so that is the one compressor offered.
  const uint32_t handlers[] = {vfw::kFccCvid};
  return vfw::ICCompressorChoose(nullptr, vfw::ICMF_CHOOSE_KEYFRAME, handlers, 1, &Cur(), "Compression Settings") != 0;
}

void SetQTFrameDepthCode(int16_t depth) { qtDepthCode = depth; }

// Replaces a file of the same name and leaves the new one open for AddQTFrame. Returns 0, the file
// error when creating or opening fails, or -1 when the tables or the first write fail.
int16_t OpenQTMovie(int16_t dirRef, const char* name, MovieRec* movie) {
  if (movie != nullptr) movie->isOpen = 0;
  qtLastError = 0;
  qtPending = 0;
  qtRepeat = 1;
  int32_t creator = 0, type = 0;
  // Without its kind record the file still gets the movie's type (type and creator 0 would make
  // the file layer create it under the temporary save name).
  if (!GetFileKindInfo(kQTMovieKind, nullptr, nullptr, &creator, &type, nullptr) || (type == 0 && creator == 0)) {
    type = static_cast<int32_t>(tb::FourCC("MooV"));
    creator = static_cast<int32_t>(tb::FourCC("MVDX"));
  }
  char item[64];
  std::strncpy(item, name != nullptr ? name : "", sizeof item - 1);
  item[sizeof item - 1] = 0;
  int16_t old = 0;
  if (MakeFileRef(dirRef, item, &old) == 0 && old != 0) DeleteFileRef(&old);
  if (old != 0) FreeFileRef(&old);
  qtFile = 0;
  int16_t err = CreateFileRef(dirRef, item, type, creator, &qtFile);
  if (err == 0) err = OpenFileRef(qtFile, 2);
  if (err != 0) {
    if (qtFile != 0) {
      CloseFileRef(qtFile);
      FreeFileRef(&qtFile);
    }
    FreeTables();
    ReportOSError(kOSErrItem, err);
    return err;
  }
  Cur().dwFlags = vfw::ICMF_COMPVARS_VALID;
  FreeTables();
  qtFrameCount = 0;
  qtDataEnd = 8;
  bool tables = true;
  try {
    qtTableCap = kTableStep;
    qtSizes.reserve(qtTableCap);
    qtOffsets.reserve(qtTableCap);
  } catch (const std::bad_alloc&) {
    tables = false;
  }
  // The four asterisks hold the place of the atom size, which is unknown until the last sample;
  // WriteQTHeader fills it in.
  err = WriteFileRef(qtFile, 8, "****mdat");
  if (tables && err == 0) {
    qtFirstFrame = true;
    if (movie != nullptr) movie->isOpen = 1;
    return 0;
  }
  // Set before the close, which then deletes the started file instead of giving it a header.
  qtLastError = err != 0 ? err : kNoMemErr;
  CloseQTMovie(movie);
  return -1;
}

int16_t AddQTFrame(tb::Handle picture, uint8_t ditherFlag, MovieRec* movie) {
  tb::Ptr data = nullptr, head = nullptr;
  int32_t dataSize = 0, headSize = 0;
  if (qtFile == 0) return FrameFailed(kNoMemErr, nullptr, nullptr, movie);
  if (emu::GetDIBitmap(picture, qtDepthCode, ditherFlag, 0, &data, &dataSize, &head, &headSize, 1) != 0 ||
      data == nullptr) {
    return FrameFailed(kNoMemErr, data, head, movie);
  }
  int32_t pixelOffset = 0, fullSize = 0;
  // The pixel area must lie inside the block before a pointer to it goes to the compressor; the
  // sum is 64-bit so that it cannot overflow.
  if (dataSize < emu::kDIBInfoSize ||
      !emu::GetDIBInfo(data, nullptr, nullptr, nullptr, &pixelOffset, nullptr, &fullSize) ||
      int64_t{pixelOffset} + fullSize > dataSize) {
    return FrameFailed(kNoMemErr, data, head, movie);
  }
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, data, sizeof info);
  const int32_t fw = qtFrameRect.right - qtFrameRect.left, fh = qtFrameRect.bottom - qtFrameRect.top;
  // Has to come before the compressor is started, which takes this header as its input format.
  FillColourCount(data);
  vfw::COMPVARS& c = Cur();
  c.lpbiIn = data;
  if (qtFirstFrame) {
    c.hic = vfw::ICOpen(c.fccType, c.fccHandler, vfw::ICMODE_COMPRESS);
    if (c.hic == nullptr || !vfw::ICSeqCompressFrameStart(&c, data)) return FrameFailed(kNoMemErr, data, head, movie);
    qtFirstFrame = false;
    qtFrameCount = 0;
  } else if (info.biWidth != fw || std::abs(info.biHeight) != fh) {
    // Every frame of a sequence has the size of the first.
    return FrameFailed(kNoMemErr, data, head, movie);
  }
  // The first picture sets the movie's size while the rectangle's left and top stay: with left 10,
  // a bitmap 320 wide gives right 330. A top-down bitmap has a negative height, hence the absolute
  // value.
  if (qtFrameCount == 0) {
    qtFrameRect.right = static_cast<int16_t>(qtFrameRect.left + info.biWidth);
    qtFrameRect.bottom = static_cast<int16_t>(qtFrameRect.top + std::abs(info.biHeight));
  }
  int32_t key = 0, size = kCompressLimit;
  const void* packed = vfw::ICSeqCompressFrame(&c, 0, data + pixelOffset, &key, &size);
  if (packed == nullptr || size <= 0) return FrameFailed(kNoMemErr, data, head, movie);
  // Sample numbers count from 1. Only the first copy of a repeated picture is listed: with three
  // copies each, a key frame from the second picture is sample 4.
  if (key != 0) qtKeySamples.push_back(qtFrameCount + 1);
  const int16_t repeat = qtRepeat > 0 ? qtRepeat : 1;
  for (int16_t i = 0; i < repeat; ++i) {
    const int16_t err = AppendSample(packed, size);
    if (err != 0) return FrameFailed(err, data, head, movie);
  }
  tb::DisposePtr(data);
  if (head != nullptr) tb::DisposePtr(head);
  return 0;
}

// Finishes the movie, or removes it when anything failed. The header is written while file and
// tables still exist, and the file is closed before it can be deleted. Without an open file this
// just releases compressors and tables.
void CloseQTMovie(MovieRec* movie) {
  if (movie != nullptr) movie->isOpen = 0;
  qtPending = 0;
  EndCompressors();
  if (qtFile == 0) {
    FreeTables();
    return;
  }
  if (qtLastError == 0) qtLastError = GetFileRefErr(qtFile, false);
  if (qtLastError == 0) {
    WriteQTHeader(false);
    qtLastError = GetFileRefErr(qtFile, false);
  }
  const int16_t closeErr = CloseFileRef(qtFile);
  if (qtLastError == 0) qtLastError = closeErr;
  FreeTables();
  if (qtLastError != 0) {
    tb::SysBeep(1);
    DeleteFileRef(&qtFile);
  }
  if (qtFile != 0) FreeFileRef(&qtFile);
  qtFile = 0;
}

// Appends the moov atom at the end and fills in the mdat size at the start. It does nothing when a
// table has fewer entries than there are frames; write errors stay in the file reference for the
// caller to read.
void WriteQTHeader(bool region) {
  if (qtFile == 0 || qtSizes.size() < qtFrameCount || qtOffsets.size() < qtFrameCount) return;
  if (region && (qtRegSizes.size() < qtFrameCount || qtRegOffsets.size() < qtFrameCount)) return;
  const uint32_t n = qtFrameCount;
  const auto w = static_cast<uint16_t>(qtFrameRect.right - qtFrameRect.left);
  const auto h = static_cast<uint16_t>(qtFrameRect.bottom - qtFrameRect.top);
  AtomBytes a;
  const size_t moov = a.Begin("moov");
  const size_t mvhd = a.Begin("mvhd");
  a.U32(0);
  a.Zeros(8);
  a.U32(static_cast<uint32_t>(qtTimeScale));
  a.U32(n);
  a.U32(0x10000);
  a.U16(0);
  a.Zeros(10);
  a.Matrix();
  a.U32(0);
  a.U32(1);
  a.Zeros(16);
  a.U32(region ? 3 : 2);
  a.End(mvhd);
  PutTrack(&a, false, n, w, h, qtSizes, qtOffsets);
  if (region) PutTrack(&a, true, n, w, h, qtRegSizes, qtRegOffsets);
  a.End(moov);
  // Tested before the first write, so the mdat size is not touched when the header cannot fit.
  if (uint64_t{qtDataEnd} + a.b.size() > kMaxDataEnd) {
    qtLastError = kNoMemErr;
    return;
  }
  int32_t here = 0;
  // The position is kept and restored, since the size is patched at offset 0 and moov must follow
  // the media data. A data end of 808 is stored as 00 00 03 28.
  GetFileRefPos(qtFile, &here);
  const uint8_t size[4] = {static_cast<uint8_t>(qtDataEnd >> 24), static_cast<uint8_t>(qtDataEnd >> 16),
                           static_cast<uint8_t>(qtDataEnd >> 8), static_cast<uint8_t>(qtDataEnd)};
  SetFileRefPos(qtFile, 0);
  WriteFileRef(qtFile, 4, size);
  SetFileRefPos(qtFile, here);
  WriteFileRef(qtFile, static_cast<int32_t>(a.b.size()), a.b.data());
}

// Makes a movie from frames stacked in one image, each frameStep rows below the one before.
// regionTable holds an offset and a length for each frame inside regionData; nil regionData means
// no region track. The file reference is opened and closed here but not freed or deleted, also on
// failure. Returns 0 or -1111.
int16_t WriteQTStripMovie(int16_t file, tb::PixMapHandle strip, const void* regionData, int32_t regionDataSize,
                          const int32_t* regionTable, const tb::Rect* frameRect, int16_t frameStep,
                          int16_t frameCount, MovieRec* movie) {
  if (file == 0 || strip == nullptr || frameRect == nullptr || frameCount <= 0) return kNoMemErr;
  if (regionData != nullptr && (regionTable == nullptr || regionDataSize < 0)) return kNoMemErr;
  if (regionData != nullptr) {
    // Every frame's region record lies inside the block.
    for (int32_t i = 0; i < frameCount; ++i) {
      const int64_t off = regionTable[2 * i], len = regionTable[2 * i + 1];
      if (off < 0 || len < 0 || off + len > regionDataSize) return kNoMemErr;
    }
  }
  if (OpenFileRef(file, 2) != 0) return kNoMemErr;
  // AppendSample and WriteQTHeader work on qtFile, so it is lent to this file and given back on
  // each way out after this point.
  const int16_t savedFile = qtFile;
  qtFile = file;
  qtLastError = 0;
  FreeTables();
  qtDataEnd = 8;
  qtFrameCount = 0;
  std::vector<uint8_t> dib;
  vfw::COMPVARS& c = Cur();
  auto fail = [&]() {
    EndCompressors();
    FreeTables();
    CloseFileRef(file);
    qtFile = savedFile;
    if (movie != nullptr) movie->isOpen = 0;
    return kNoMemErr;
  };
  if (WriteFileRef(file, 8, "****mdat") != 0) return fail();
  tb::Rect r = *frameRect;
  // Called without a buffer this returns the bytes needed; each later conversion must give the
  // same number, so all frames have one size.
  const int32_t need = emu::PixRectToDIB32(strip, &r, nullptr);
  if (need <= 0) return fail();
  try {
    dib.resize(static_cast<size_t>(need));
    qtSizes.reserve(static_cast<size_t>(frameCount));
    qtOffsets.reserve(static_cast<size_t>(frameCount));
    qtRegSizes.reserve(static_cast<size_t>(frameCount));
    qtRegOffsets.reserve(static_cast<size_t>(frameCount));
  } catch (const std::bad_alloc&) {
    return fail();
  }
  qtTableCap = static_cast<uint32_t>(frameCount);
  if (emu::PixRectToDIB32(strip, &r, dib.data()) != need) return fail();
  c.hic = vfw::ICOpen(c.fccType, c.fccHandler, vfw::ICMODE_COMPRESS);
  if (c.hic == nullptr || !vfw::ICSeqCompressFrameStart(&c, dib.data())) return fail();
  for (int16_t i = 0; i < frameCount; ++i) {
    if (i > 0 && emu::PixRectToDIB32(strip, &r, dib.data()) != need) return fail();
    int32_t key = 0, size = kCompressLimit;
    const void* packed = vfw::ICSeqCompressFrame(&c, 0, dib.data() + emu::kDIBInfoSize, &key, &size);
    if (packed == nullptr) return fail();
    if (key != 0) qtKeySamples.push_back(qtFrameCount + 1);
    if (AppendSample(packed, size) != 0) return fail();
    r.top = static_cast<int16_t>(r.top + frameStep);
    r.bottom = static_cast<int16_t>(r.bottom + frameStep);
  }
  if (regionData != nullptr) {
    // The region block goes behind the frames in one piece and its offsets are shifted by start:
    // with start 808, a record at 100 is listed at 908. It has to precede the header, as it counts
    // towards the mdat size.
    const uint32_t start = qtDataEnd;
    if (uint64_t{start} + static_cast<uint32_t>(regionDataSize) > kMaxDataEnd) return fail();
    if (WriteFileRef(file, regionDataSize, regionData) != 0) return fail();
    qtDataEnd += static_cast<uint32_t>(regionDataSize);
    for (int32_t i = 0; i < frameCount; ++i) {
      qtRegOffsets.push_back(start + static_cast<uint32_t>(regionTable[2 * i]));
      qtRegSizes.push_back(static_cast<uint32_t>(regionTable[2 * i + 1]));
    }
  }
  qtFrameRect = *frameRect;
  const int32_t rate = qtTimeScale;
  // Strip movies show one frame a second; the rate set before is put back once the header is
  // built.
  qtTimeScale = 1;
  WriteQTHeader(regionData != nullptr);
  qtTimeScale = rate;
  // An error found by WriteQTHeader comes first, then the file's own, then the close error; the
  // caller sees -1111 for each.
  int16_t err = qtLastError != 0 ? qtLastError : GetFileRefErr(file, false);
  const int16_t closeErr = CloseFileRef(file);
  if (err == 0) err = closeErr;
  EndCompressors();
  FreeTables();
  qtFile = savedFile;
  return err == 0 ? 0 : kNoMemErr;
}

int16_t CheckQTStripMovie(int32_t) { return 0; }
