/*
 * Converts JPEG files to packed bitmaps and back, one row at a time through libjpeg. The two
 * conversion entries map the path, open the file and close it again, while DecodeFile and
 * EncodeFile run the library between a setjmp and the longjmp of its error handler. For writing,
 * ReadDIBLayout first turns the bitmap's header into a DIBLayout, from which DecodeDIBRow makes
 * blue-green-red rows whatever the source depth. A finished decode hands its memory to the
 * caller's record, where it stays until FreeDIBBuffer.
 */
#include "platform/jpeg/jpeg_dib.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/paths.h"
#include "platform/win32/dib_types.h"
#include "platform/win32/modules.h"

namespace w32 {

namespace {

// The largest bitmap pixels a JPEG file may ask for, and the most progressive scans it may have.
constexpr int64_t kMaxDIBPixelBytes = int64_t{256} << 20;
constexpr int kMaxScans = 1000;

// The decoder's and encoder's error handling: errors leave through longjmp (the library's own
// default would end the program); warnings are not printed, but the one that tells of a file ending
// before its image data is noted.
struct ErrorMgr {
  // Has to stay the first member: the callbacks get only a pointer to this part and cast it back
  // to ErrorMgr.
  jpeg_error_mgr pub;
  std::jmp_buf escape;
  bool truncated;
};

// Must not return, as the library goes on as if error_exit had ended the call; control lands in
// the setjmp of DecodeFile or EncodeFile, which frees what was made.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorMgr*>(cinfo->err)->escape, 1);
}

// Negative levels are warnings, the others trace messages that are dropped. The decoder carries on
// after a warning, so the flag is what lets DecodeFile turn an early end into a failure.
void EmitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorMgr*>(cinfo->err);
  if (level < 0) {
    ++err->pub.num_warnings;
    if (err->pub.msg_code == JWRN_JPEG_EOF) err->truncated = true;
  }
}

void OutputMessage(j_common_ptr) {}

// jpeg_std_error fills the whole table, so the replacements have to follow it. The jump target is
// not set here: setjmp must run before the first library call that can fail.
void InitErrorMgr(ErrorMgr* err) {
  jpeg_std_error(&err->pub);
  err->pub.error_exit = ErrorExit;
  err->pub.emit_message = EmitMessage;
  err->pub.output_message = OutputMessage;
  err->truncated = false;
}

// A progressive file of endless scans costs time without bound: past kMaxScans the decoding stops.
void CountScans(j_common_ptr cinfo) {
  // ERREXIT leaves through ErrorExit, so scan 1001 ends the decoding from inside the library's own
  // loop.
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    ERREXIT(cinfo, JERR_TOO_LITTLE_DATA);
  }
}

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

// The bytes are joined one by one, so p needs no alignment.
uint32_t Get24(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16; }

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The decoding, between setjmp and the end: only plain data lives here, so that a longjmp out of the
// decoder skips no destructor. The bitmap goes to *out (malloc'd) only when it is whole.
bool DecodeFile(std::FILE* file, JPEGDIBBuf* out) {
  jpeg_decompress_struct cinfo;
  ErrorMgr err;
  jpeg_progress_mgr progress;
  // Both pointers change after setjmp; without volatile their values would be indeterminate in the
  // failure branch that frees them.
  uint8_t* volatile dib = nullptr;
  JSAMPLE* volatile line = nullptr;
  InitErrorMgr(&err);
  cinfo.err = &err.pub;
  // Returns 0 when first called and 1 when ErrorExit jumps back. free ignores null, so a failure
  // before the allocations can take the same branch.
  if (setjmp(err.escape) != 0) {
    jpeg_destroy_decompress(&cinfo);
    std::free(dib);
    std::free(line);
    return false;
  }
  // Creation clears the structure except for err, so err is set before it and progress after it.
  jpeg_create_decompress(&cinfo);
  progress.progress_monitor = CountScans;
  cinfo.progress = &progress;
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);

  // One component is grey; three are colour; four (CMYK, YCCK) are turned into colour here.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  if (cinfo.num_components == 1) cinfo.out_color_space = JCS_GRAYSCALE;
  else if (cmyk) cinfo.out_color_space = JCS_CMYK;
  else if (cinfo.num_components == 3) cinfo.out_color_space = JCS_EXT_BGR;
  else ERREXIT(&cinfo, JERR_BAD_J_COLORSPACE);
  // Gives the output size before jpeg_start_decompress allocates its working buffers, so that an
  // oversized picture is refused first.
  jpeg_calc_output_dimensions(&cinfo);
  const int64_t width = cinfo.output_width, height = cinfo.output_height;
  if (width < 1 || height < 1 || width > emu::kMaxDIBSide || height > emu::kMaxDIBSide) {
    ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
  }
  const bool grey = cinfo.out_color_space == JCS_GRAYSCALE;
  const int64_t bits = grey ? 8 : 24;
  // Rows are padded to whole 32-bit units: a colour width of 5 gives (120 + 31) / 32 * 4 = 16
  // bytes for 15 bytes of pixels.
  const int64_t rowBytes = (width * bits + 31) / 32 * 4;
  const int64_t tableBytes = grey ? 256 * 4 : 0;
  if (rowBytes * height > kMaxDIBPixelBytes) ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
  // With the pixels capped at 256 MB, the sum still fits the int32_t size of the record.
  const int64_t total = emu::kDIBInfoSize + tableBytes + rowBytes * height;

  jpeg_start_decompress(&cinfo);
  // A CMYK line holds four bytes per pixel, more than its 24-bit row in the bitmap, so it cannot
  // be decoded in place.
  const int64_t lineBytes = width * cinfo.output_components;
  // Zeroed memory supplies the header fields not written below, the fourth byte of each grey table
  // entry and the padding at the row ends.
  dib = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(total)));
  line = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(lineBytes)));
  if (dib == nullptr || line == nullptr) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);

  uint8_t* info = dib;
  // The header is written by byte offset, low byte first whatever the host's order. The positive
  // height marks the rows as bottom-up.
  Put32(info, static_cast<uint32_t>(emu::kDIBInfoSize));
  Put32(info + 4, static_cast<uint32_t>(width));
  Put32(info + 8, static_cast<uint32_t>(height));
  Put16(info + 12, 1);
  Put16(info + 14, static_cast<uint32_t>(bits));
  Put32(info + 16, BI_RGB);
  Put32(info + 20, static_cast<uint32_t>(rowBytes * height));
  Put32(info + 32, grey ? 256 : 0);
  Put32(info + 36, grey ? 256 : 0);
  for (int i = 0; grey && i < 256; ++i) {
    uint8_t* q = dib + emu::kDIBInfoSize + 4 * i;
    q[0] = q[1] = q[2] = static_cast<uint8_t>(i);
  }
  uint8_t* pixels = dib + emu::kDIBInfoSize + tableBytes;
  // Adobe's CMYK files store the inks inverted (0 is full ink).
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    const int64_t y = cinfo.output_scanline;
    JSAMPROW rows[1] = {line};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EMPTY);
    // The library makes up picture data once the file has run out, so the flag is looked at after
    // each row.
    if (err.truncated) ERREXIT(&cinfo, JERR_INPUT_EOF);
    uint8_t* dst = pixels + (height - 1 - y) * rowBytes;  // bottom-up
    if (!cmyk) {
      std::memcpy(dst, line, static_cast<size_t>(lineBytes));
      continue;
    }
    for (int64_t x = 0; x < width; ++x) {
      const JSAMPLE* s = line + 4 * x;
      int c = s[0], m = s[1], ye = s[2], k = s[3];
      // Brings both forms to one scale, on which 255 means no ink.
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        ye = 255 - ye;
        k = 255 - k;
      }
      // Yellow absorbs blue, magenta green and cyan red, and black dims all three: ye = 200 and k
      // = 128 give blue 200 * 128 / 255 = 100.
      dst[3 * x + 0] = static_cast<uint8_t>(ye * k / 255);
      dst[3 * x + 1] = static_cast<uint8_t>(m * k / 255);
      dst[3 * x + 2] = static_cast<uint8_t>(c * k / 255);
    }
  }
  jpeg_finish_decompress(&cinfo);
  // The end of the file may be noticed only while finishing, after the last row was delivered.
  if (err.truncated) ERREXIT(&cinfo, JERR_INPUT_EOF);
  jpeg_destroy_decompress(&cinfo);
  std::free(line);
  out->dib = dib;
  out->size = static_cast<int32_t>(total);
  return true;
}

// Colour (blue, green, red) of the pixels of one row of a sound uncompressed bitmap.
struct DIBLayout {
  const uint8_t* pixels;
  const uint8_t* table;
  // 0 above 8 bits, where pixels hold colours and not table indexes.
  int32_t colors;
  int32_t width;
  // Positive for top-down bitmaps too; topDown keeps what the sign said.
  int32_t height;
  int32_t bits;
  int32_t rowBytes;
  bool topDown;
  uint32_t masks[3];  // red, green, blue
};

// The 8-bit value of a masked field.
uint8_t MaskValue(uint32_t pixel, uint32_t mask) {
  // Without a set bit the loop below would find no end.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  // The field's largest value, used to stretch it to 0-255: mask 0x03E0 has shift 5 and top 31, so
  // a field of 16 becomes 16 * 255 / 31 = 131. A 32-bit product could overflow with wide masks.
  const uint64_t top = mask >> shift;
  return static_cast<uint8_t>(uint64_t{(pixel & mask) >> shift} * 255 / top);
}

// y counts from the top of the picture in either row order; bgr needs room for 3 * width bytes.
void DecodeDIBRow(const DIBLayout& l, int32_t y, uint8_t* bgr) {
  const int32_t stored = l.topDown ? y : l.height - 1 - y;
  const uint8_t* row = l.pixels + static_cast<size_t>(stored) * l.rowBytes;
  for (int32_t x = 0; x < l.width; ++x) {
    uint8_t* d = bgr + 3 * x;
    if (l.bits <= 8) {
      const int64_t bit = int64_t{x} * l.bits;
      // The leftmost pixel sits in the high bits. At 4 bits and x = 3, bit is 12: byte 1, shifted
      // by 8 - 4 - 4 = 0, its low half.
      const int index = (row[bit / 8] >> (8 - l.bits - bit % 8)) & ((1 << l.bits) - 1);
      // An index past the table gives black instead of a read beyond the entries.
      if (index < l.colors) std::memcpy(d, l.table + 4 * index, 3);
      else d[0] = d[1] = d[2] = 0;
      continue;
    }
    uint32_t pixel = 0;
    if (l.bits == 16) pixel = uint32_t{row[2 * x]} | uint32_t{row[2 * x + 1]} << 8;
    else if (l.bits == 24) pixel = Get24(row + 3 * x);
    else pixel = Get32(row + 4 * x);
    // The masks run red, green, blue but the output blue, green, red, hence the reversed indexes.
    d[0] = MaskValue(pixel, l.masks[2]);
    d[1] = MaskValue(pixel, l.masks[1]);
    d[2] = MaskValue(pixel, l.masks[0]);
  }
}

// The layout points into the caller's bitmap and copies no pixels, so the bitmap must outlive it.
bool ReadDIBLayout(const void* dib, DIBLayout* l) {
  int32_t colors = 0, tableBytes = 0, rowBytes = 0, pixelOffset = 0;
  if (dib == nullptr || !emu::GetDIBInfo(dib, &colors, &tableBytes, &rowBytes, &pixelOffset, nullptr, nullptr)) {
    return false;
  }
  BITMAPINFOHEADER info;
  std::memcpy(&info, dib, sizeof info);
  if (info.biCompression != BI_RGB && info.biCompression != BI_BITFIELDS) return false;
  const auto* base = static_cast<const uint8_t*>(dib);
  l->table = base + emu::kDIBInfoSize;
  l->pixels = base + pixelOffset;
  l->colors = info.biBitCount <= 8 ? colors : 0;
  l->width = info.biWidth;
  l->topDown = info.biHeight < 0;
  l->height = l->topDown ? -info.biHeight : info.biHeight;
  l->bits = info.biBitCount;
  l->rowBytes = rowBytes;
  if (info.biCompression == BI_BITFIELDS) {
    // The three masks stand where a colour table would start.
    for (int i = 0; i < 3; ++i) l->masks[i] = Get32(l->table + 4 * i);
  } else if (l->bits == 16) {
    // Uncompressed 16-bit pixels without masks hold five bits per channel.
    l->masks[0] = 0x7C00, l->masks[1] = 0x03E0, l->masks[2] = 0x001F;
  } else {
    // Serves 24 and 32 bits; up to 8 bits DecodeDIBRow uses the table and ignores the masks.
    l->masks[0] = 0xFF0000, l->masks[1] = 0x00FF00, l->masks[2] = 0x0000FF;
  }
  return true;
}

bool EncodeFile(const DIBLayout& l, std::FILE* file, bool grey, int quality) {
  jpeg_compress_struct cinfo;
  ErrorMgr err;
  JSAMPLE* volatile line = nullptr;
  InitErrorMgr(&err);
  cinfo.err = &err.pub;
  if (setjmp(err.escape) != 0) {
    jpeg_destroy_compress(&cinfo);
    std::free(line);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(l.width);
  cinfo.image_height = static_cast<JDIMENSION>(l.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  // The defaults depend on in_color_space and overwrite the colour and quality settings, so this
  // call stands between the input fields and those settings.
  jpeg_set_defaults(&cinfo);
  if (grey) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  line = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(l.width) * 3));
  if (line == nullptr) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is also the picture row to fetch next.
  while (cinfo.next_scanline < cinfo.image_height) {
    DecodeDIBRow(l, static_cast<int32_t>(cinfo.next_scanline), line);
    JSAMPROW rows[1] = {line};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::free(line);
  return true;
}

}  // namespace

int ConvertJPEGFileToDIB(const char* path, JPEGDIBBuf* buf) {
  if (buf == nullptr) return 0;
  // Emptied before anything can fail, without freeing: a record that still holds a bitmap has to
  // go through FreeDIBBuffer first.
  buf->dib = nullptr;
  buf->size = 0;
  std::string host;
  if (path == nullptr || !emu::WinPathToHost(path, &host)) return 0;
  std::FILE* file = std::fopen(host.c_str(), "rb");
  if (file == nullptr) return 0;
  const bool done = DecodeFile(file, buf);
  std::fclose(file);
  return done ? 1 : 0;
}

int ConvertDIBToJPEGFile(const void* dib, const char* path, int depth, int quality) {
  if (depth != 0 && depth != 24 && depth != 40) return 0;
  DIBLayout layout{};
  std::string host;
  // The bitmap and path are tested before the open because "wb" empties an existing file.
  if (!ReadDIBLayout(dib, &layout) || path == nullptr || !emu::WinPathToHost(path, &host)) return 0;
  std::FILE* file = std::fopen(host.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool done = EncodeFile(layout, file, depth == 40, quality);
  // Closing can still report a failed write, so its result counts towards success.
  const bool closed = std::fclose(file) == 0;
  return done && closed ? 1 : 0;
}

void FreeDIBBuffer(JPEGDIBBuf* buf) {
  if (buf == nullptr) return;
  std::free(buf->dib);
  buf->dib = nullptr;
  buf->size = 0;
}

void FreeJPEGBuffer() {}

void RegisterJPEGLibrary() {
  static const BuiltInProc kProcs[] = {
      {"ConvertJPEGFileToDIB", reinterpret_cast<FARPROC>(&ConvertJPEGFileToDIB)},
      {"ConvertDIBToJPEGFile", reinterpret_cast<FARPROC>(&ConvertDIBToJPEGFile)},
      {"FreeDIBBuffer", reinterpret_cast<FARPROC>(&FreeDIBBuffer)},
      {"FreeJPEGBuffer", reinterpret_cast<FARPROC>(&FreeJPEGBuffer)},
  };
  // The count has to match the rows of kProcs.
  RegisterBuiltInLibrary(kJPEGLibName, kProcs, 4);
}

}  // namespace w32
