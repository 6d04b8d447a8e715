/*
 * Converts between TIFF data and Windows bitmaps, the latter either bare or wrapped as a picture
 * in a handle. On reading, ParseTiffDir walks the first directory itself, refuses what it does not
 * take and fixes the bitmap's layout; DecodeTiffPixels then lets libtiff unpack the strips or
 * tiles and puts rows and colours into bitmap order. On writing, PlanTiff chooses the layout and
 * EncodeTiff feeds libtiff with rows from TiffRow. libtiff works on memory through MemTiff in both
 * directions, and files are read or written whole around it. The exported functions mainly differ
 * in where bytes come from and go to.
 */
#include "render/tiff_pictures.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

#include "planfile/portable_picts.h"
#include "platform/emulation/dib_convert.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/win32/dib_types.h"
#include "render/picture_files.h"

namespace {


// TIFF data in memory as libtiff's client file: read from the caller's bytes, or written into a
// growing buffer.
struct MemTiff {
  // Reading sets in and size; writing sets out and starts with size 0, after which size is the
  // furthest byte written. Neither buffer is owned here, so both must outlive the open TIFF.
  const uint8_t* in = nullptr;
  std::vector<uint8_t>* out = nullptr;
  uint64_t size = 0;
  uint64_t pos = 0;
};

// Gives what is left when less than n remains: at pos 90 of 100 a request for 20 returns 10, and
// at the end 0. While writing, in is nil and libtiff reads back what it has already put into out.
tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemTiff*>(h);
  if (n <= 0 || m->pos >= m->size) return 0;
  const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n), m->size - m->pos);
  const uint8_t* from = m->in != nullptr ? m->in : m->out->data();
  std::memcpy(buf, from + m->pos, static_cast<size_t>(take));
  m->pos += take;
  return static_cast<tmsize_t>(take);
}

// The buffer may grow to twice the pixel limit; beyond that -1 makes libtiff's write fail. If a
// seek has moved pos past the end, the resize fills the gap with zeros.
tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemTiff*>(h);
  if (m->out == nullptr || n < 0) return -1;
  const uint64_t end = m->pos + static_cast<uint64_t>(n);
  if (end > static_cast<uint64_t>(kMaxPictPixelBytes) * 2) return -1;
  if (end > m->out->size()) m->out->resize(static_cast<size_t>(end));
  std::memcpy(m->out->data() + m->pos, buf, static_cast<size_t>(n));
  m->pos = end;
  if (end > m->size) m->size = end;
  return n;
}

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemTiff*>(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = m->pos;
  else if (whence == SEEK_END) base = m->size;
  else if (whence != SEEK_SET) return static_cast<toff_t>(-1);
  // Offsets come from the data: one past what any picture can need is refused.
  if (off > static_cast<toff_t>(kMaxPictPixelBytes) * 4 || base + off > static_cast<uint64_t>(kMaxPictPixelBytes) * 4) {
    return static_cast<toff_t>(-1);
  }
  m->pos = base + off;
  return m->pos;
}

// Nothing to close: the bytes belong to whoever set up the MemTiff.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemTiff*>(h)->size; }
// 0 tells libtiff that the data cannot be mapped, which leaves ReadProc as its way to the bytes.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff's messages about damaged data are not shown: the caller gets a result code.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Opens m as a TIFF, or returns nil. The allocation limit stops a false size in the data from
// making libtiff ask for huge blocks. The options are needed during the open only, so they are
// freed whether it succeeds or not.
TIFF* OpenMem(MemTiff* m, const char* mode) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (opts == nullptr) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxPictPixelBytes));
  TIFFOpenOptionsSetErrorHandlerExtR(opts, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, Quiet, nullptr);
  TIFF* t = TIFFClientOpenExt("picture", mode, m, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                              UnmapProc, opts);
  TIFFOpenOptionsFree(opts);
  return t;
}



// The first image's directory, as far as the reader takes it.
struct TiffDir {
  // Fields a directory may leave out start at the value the reader assumes for them; width, length
  // and bits start at 0, which ParseTiffDir refuses.
  bool bigEndian = false;
  // For a tiled image rowsPerStrip holds the tile length, so later code can treat strips and tiles
  // alike. 0 means that the directory gave none.
  uint32_t width = 0, length = 0, tileWidth = 0, rowsPerStrip = 0;
  bool tiled = false;
  // How many offsets and byte counts there are, not where they lie; the positions of their entries
  // are below.
  uint32_t offsets = 0, byteCounts = 0;
  uint32_t samples = 1, bits = 0, compression = 1, photometric = 1, mapCount = 0, planar = 1, fill = 1,
           orientation = 1, threshholding = 1, predictor = 1;
  // Counted from the TIFF's own start, like the other offsets in the data.
  uint32_t mapOffset = 0;
  // The entries of the strip or tile offsets and byte counts.
  uint64_t offsetsEntry = 0, countsEntry = 0;
  bool fiveSixFive = false;
  // Where the entries the 5-6-5 form rewrites for libtiff lie (0: absent).
  uint64_t bitsEntry = 0, samplesEntry = 0, photometricEntry = 0;
  // The bitmap made of it.
  int32_t dibBits = 0, colours = 0;
  // Up to 256 bitmap colours of four bytes: blue, green, red and 0.
  uint8_t table[1024] = {};
};

// The data is damaged, too large or of a kind not taken here.
constexpr int16_t kTiffRefused = -1;
constexpr int16_t kTiffNoRoom = -108;
// A picture could not be turned into a bitmap.
constexpr int16_t kTiffPictCannot = -1111;

struct TiffBytes {
  // U16 and U32 do not check their range, so Has must have approved the bytes first. Has compares
  // count with n - at instead of adding: values near the top of the range would wrap in a sum.
  // With n = 100, Has(90, 20) fails because 20 is more than 10.
  const uint8_t* d;
  uint64_t n;
  bool big;
  bool Has(uint64_t at, uint64_t count) const { return at <= n && count <= n - at; }
  uint32_t U16(uint64_t at) const {
    return big ? uint32_t{d[at]} << 8 | d[at + 1] : uint32_t{d[at]} | uint32_t{d[at + 1]} << 8;
  }
  // The bytes 00 00 01 00 are 256 in big-endian data and 65536 in little-endian data.
  uint32_t U32(uint64_t at) const {
    return big ? U16(at) << 16 | U16(at + 2) : U16(at) | U16(at + 2) << 16;
  }
};

// Checks the directory of the TIFF that starts at base within data and fills *dir only on success.
// size counts from data, not from base, while the offsets stored in the TIFF count from base. What
// passes here fixes the sizes of the buffers DecodeTiffPixels writes to, so a newly accepted form
// needs support there as well.
int16_t ParseTiffDir(const uint8_t* data, uint64_t size, uint64_t base, TiffDir* dir) {
  TiffBytes b{data, size, false};
  if (!b.Has(base, 8)) return kTiffRefused;
  if (data[base] == 'M' && data[base + 1] == 'M') b.big = true;
  else if (data[base] != 'I' || data[base + 1] != 'I') return kTiffRefused;
  if (b.U16(base + 2) != 42) return kTiffRefused;
  TiffDir d;
  d.bigEndian = b.big;
  // Added in 64 bits, so a 32-bit offset from the data cannot wrap; Has then judges the true
  // position.
  const uint64_t at = base + b.U32(base + 4);
  if (!b.Has(at, 2)) return kTiffRefused;
  const uint32_t count = b.U16(at);
  // The entries and the next directory's offset (not followed).
  if (!b.Has(at + 2, uint64_t{count} * 12 + 4)) return kTiffRefused;
  bool haveTileWidth = false;
  uint32_t bitsCount = 1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t e = at + 2 + uint64_t{i} * 12;
    const uint32_t tag = b.U16(e), type = b.U16(e + 2), n = b.U32(e + 4);
    uint32_t value;
    // Short values lie at the front of the four-byte field. Read as 32 bits, a big-endian 8 stored
    // as 00 08 00 00 would come out as 524288, so the type decides the width of the read. For
    // lists that do not fit in the field, value is their offset.
    if (type == 1) value = data[e + 8];
    else if (type == 3 && (n == 1 || n == 2)) value = b.U16(e + 8);
    else value = b.U32(e + 8);
    switch (tag) {
      // The bits with value 2 and 4 mark a page of several and a transparency mask; neither is
      // taken. A reduced-size image, bit value 1, is.
      case 254: if ((value & 6) != 0) return kTiffRefused; break;
      case 256: d.width = value; break;
      case 257: d.length = value; break;
      case 322: d.tileWidth = value; haveTileWidth = true; d.tiled = true; break;
      case 278: d.rowsPerStrip = value; break;
      // The tile length shares the field of the rows per strip, and one tile tag is enough to mark
      // the image as tiled.
      case 323: d.rowsPerStrip = value; d.tiled = true; break;
      case 273: d.offsets = n; d.offsetsEntry = e; break;
      case 324: d.offsets = n; d.offsetsEntry = e; d.tiled = true; break;
      case 279: d.byteCounts = n; d.countsEntry = e; break;
      case 325: d.byteCounts = n; d.countsEntry = e; d.tiled = true; break;
      case 277: d.samples = value; d.samplesEntry = e; break;
      case 258: {
        d.bitsEntry = e;
        bitsCount = n;
        if (n == 1) {
          d.bits = value;
        } else if (n == 3 || n == 4) {
          if (type != 3) return kTiffRefused;
          // Three or four shorts need 6 or 8 bytes, more than the entry's field holds, so the
          // field is an offset to them.
          const uint64_t v = base + b.U32(e + 8);
          if (!b.Has(v, uint64_t{n} * 2)) return kTiffRefused;
          uint32_t s[4] = {};
          for (uint32_t k = 0; k < n; ++k) s[k] = b.U16(v + 2 * k);
          // The samples are added up to the bits of a whole pixel: 8, 8, 8, 8 give 32, and 5, 6, 5
          // give 16. Other mixtures, and lists of two, are refused.
          if (n == 4 && s[0] == 8 && s[1] == 8 && s[2] == 8 && s[3] == 8) d.bits = 32;
          else if (n == 3 && s[0] == 8 && s[1] == 8 && s[2] == 8) d.bits = 24;
          else if (n == 3 && s[0] == 5 && s[1] == 6 && s[2] == 5) d.bits = 16, d.fiveSixFive = true;
          else return kTiffRefused;
        } else {
          return kTiffRefused;
        }
        break;
      }
      case 259: d.compression = value; break;
      case 262: d.photometric = value; d.photometricEntry = e; break;
      case 320: d.mapCount = n; d.mapOffset = b.U32(e + 8); break;
      case 284: d.planar = value; break;
      case 266: d.fill = value; break;
      case 274: d.orientation = value; break;
      case 263: d.threshholding = value; break;
      case 317: d.predictor = value; break;
      default: break;
    }
  }
  // A strip is as wide as the image, so the decoder can treat it as a tile of full width.
  if (!haveTileWidth) d.tileWidth = d.width;
  // One value for all samples of an RGB image: the bits of the pixel are that many times the value.
  if (bitsCount == 1 && d.photometric == 2 && d.bits == 8 && (d.samples == 3 || d.samples == 4)) d.bits = 8 * d.samples;

  // What this reader takes.
  const bool compressionOk = d.compression == 1 || d.compression == 5 || (d.compression == 32773 && d.bits == 1);
  const bool bitsOk = d.bits == 1 || d.bits == 2 || d.bits == 4 || d.bits == 8 || d.bits == 16 || d.bits == 24 ||
                      d.bits == 32;
  if (!compressionOk || d.width == 0 || d.length == 0 || !bitsOk) return kTiffRefused;
  if (d.bits >= 16 && d.photometric != 2) return kTiffRefused;
  // Both lists must be present and equally long; the check of each piece below relies on this.
  if (d.offsets == 0 || d.offsets != d.byteCounts) return kTiffRefused;
  // Orientation 1 means that the first row is the top one and the first column the left; the
  // decoder's flip to bottom-up rows depends on it.
  if (d.photometric > 3 || d.samples == 0 || d.fill != 1 || d.orientation != 1 || d.threshholding != 1 ||
      (d.predictor != 1 && d.predictor != 2)) {
    return kTiffRefused;
  }
  if ((d.photometric == 0 || d.photometric == 1) && d.samples != 1) return kTiffRefused;
  // A palette holds red, green and blue for each possible pixel value: at 8 bits 3 x 256 = 768
  // numbers.
  if (d.photometric == 3 && (d.samples != 1 || d.bits > 8 || d.mapCount != 3u << d.bits)) return kTiffRefused;
  if (d.photometric == 2) {
    // With planar 2 each colour is stored in a plane of its own, but the decoder copies pixels
    // whose samples lie side by side.
    if (d.planar == 2 || d.bits < 16) return kTiffRefused;
    // The samples must be those the bits were counted from.
    if ((d.bits == 16 && d.samples != 3) || (d.bits == 24 && d.samples != 3) || (d.bits == 32 && d.samples != 4)) {
      return kTiffRefused;
    }
  }
  // The multiple of 16 is TIFF's own rule. It also makes each tile begin on a whole byte, even at
  // one bit a pixel.
  if (d.tiled && (d.tileWidth == 0 || d.tileWidth % 16 != 0 || d.rowsPerStrip == 0)) return kTiffRefused;
  // Tested before width and length are multiplied below and narrowed to 32-bit integers later.
  if (d.width > static_cast<uint32_t>(emu::kMaxDIBSide) || d.length > static_cast<uint32_t>(emu::kMaxDIBSide)) {
    return kTiffRefused;
  }

  // The bitmap's layout.
  d.dibBits = d.bits == 2 ? 4 : static_cast<int32_t>(d.bits);
  // A two-bit image is widened to a four-bit bitmap, so it has 16 colours, of which its map fills
  // the first 4.
  d.colours = d.dibBits <= 8 ? 1 << d.dibBits : 0;
  // Bitmap rows are padded to four bytes: 3 pixels of 24 bits take 72 bits, or 9 bytes, and become
  // 12.
  const int64_t dibRow = (int64_t{d.dibBits} * d.width + 31) / 32 * 4;
  if (dibRow * d.length > kMaxPictPixelBytes) return kTiffRefused;

  // Every strip or tile lies inside the data: offsets and byte counts of 1, 2 or 4 bytes, in the
  // entry itself when they fit there.
  auto valueAt = [&](uint64_t e, uint32_t k, uint64_t* v) {
    const uint32_t type = b.U16(e + 2);
    const uint32_t size = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 0;
    if (size == 0) return false;
    const uint64_t n = b.U32(e + 4);
    const uint64_t from = n * size <= 4 ? e + 8 : base + b.U32(e + 8);
    const uint64_t at = from + uint64_t{k} * size;
    if (!b.Has(at, size)) return false;
    *v = size == 1 ? data[at] : size == 2 ? b.U16(at) : b.U32(at);
    return true;
  };
  // Both entry positions are set, since the counts are equal and not 0. An inflated count ends the
  // loop at the first value that lies outside the data.
  for (uint32_t k = 0; k < d.offsets; ++k) {
    uint64_t off = 0, cnt = 0;
    if (!valueAt(d.offsetsEntry, k, &off) || !valueAt(d.countsEntry, k, &cnt) || !b.Has(base + off, cnt)) {
      return kTiffRefused;
    }
  }

  // The colour table: the map (only images of at most 8 bits have one), else a grey ramp.
  if (d.mapCount != 0) {
    if (d.bits > 8 || d.mapCount != 3u << d.bits) return kTiffRefused;
    const uint64_t m = base + d.mapOffset;
    const uint32_t entries = 1u << d.bits;
    if (!b.Has(m, uint64_t{d.mapCount} * 2)) return kTiffRefused;
    for (uint32_t j = 0; j < entries; ++j) {
      // The map lists all reds, then all greens, then all blues, as 16-bit numbers whose high byte
      // is kept. At 8 bits the red of colour j is at 2j, its green at 512 + 2j and its blue at
      // 1024 + 2j from the map's start.
      d.table[4 * j] = static_cast<uint8_t>(b.U16(m + 2 * (2 * entries + j)) >> 8);
      d.table[4 * j + 1] = static_cast<uint8_t>(b.U16(m + 2 * (entries + j)) >> 8);
      d.table[4 * j + 2] = static_cast<uint8_t>(b.U16(m + 2 * j) >> 8);
    }
  } else if (d.photometric == 0 || d.photometric == 1) {
    if (d.bits == 2) return kTiffRefused;
    const bool whiteIsZero = d.photometric == 0;
    for (int32_t i = 0; i < d.colours; ++i) {
      // One bit gives 0 and 255, four bits give steps of 16 up to 240, and eight bits give the
      // index itself. When white is zero the ramp runs downwards, from 255.
      int v = d.bits == 1 ? i * 255 : d.bits == 4 ? i * 16 : i;
      if (whiteIsZero) v = 255 - v;
      d.table[4 * i] = d.table[4 * i + 1] = d.table[4 * i + 2] = static_cast<uint8_t>(v);
    }
  }
  *dir = d;
  return 0;
}

// Decodes the image's strips or tiles with libtiff into the bitmap's rows (bottom-up, rowBytes apart),
// then brings the pixels to the bitmap's form.
int16_t DecodeTiffPixels(const uint8_t* data, uint64_t size, const TiffDir& d, uint8_t* rows, int64_t rowBytes) {
  // libtiff takes bits a sample alike for all samples: the 5-6-5 form is given to it as one 16-bit
  // sample (a copy of the data with those three entries rewritten).
  std::vector<uint8_t> patched;
  const uint8_t* in = data;
  // The caller's data is constant, so the three entries are changed in a copy, which must last
  // until the TIFF is closed.
  if (d.fiveSixFive) {
    try {
      patched.assign(data, data + size);
    } catch (const std::bad_alloc&) {
      return kTiffNoRoom;
    }
    auto put16 = [&](uint64_t at, uint32_t v) {
      patched[at] = static_cast<uint8_t>(d.bigEndian ? v >> 8 : v);
      patched[at + 1] = static_cast<uint8_t>(d.bigEndian ? v : v >> 8);
    };
    auto putShort = [&](uint64_t e, uint32_t v) {
      // An entry the directory left out cannot be rewritten; libtiff then uses its own default.
      if (e == 0) return;
      put16(e + 2, 3);
      // The entry becomes one short. Its count of 1 takes 32 bits, so the half that holds the 1
      // lies at e + 6 in big-endian data and at e + 4 in little-endian data.
      put16(d.bigEndian ? e + 4 : e + 6, 0);
      put16(d.bigEndian ? e + 6 : e + 4, 1);
      put16(e + 8, v);
      put16(e + 10, 0);
    };
    putShort(d.bitsEntry, 16);
    putShort(d.samplesEntry, 1);
    putShort(d.photometricEntry, 1);
    in = patched.data();
  }
  MemTiff m;
  m.in = in;
  // libtiff starts at the first byte of the data, so d must come from a parse with base 0, as in
  // both callers.
  m.size = size;
  // The m in the mode turns off file mapping, so that the data comes through ReadProc.
  TIFF* t = OpenMem(&m, "rm");
  if (t == nullptr) return kTiffRefused;
  uint32_t w = 0, h = 0;
  int16_t result = 0;
  // The rows were sized from this reader's directory. If libtiff understood the same bytes
  // differently, its pieces would not fit them, so the two must agree.
  if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) != 1 || TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h) != 1 ||
      w != d.width || h != d.length || (TIFFIsTiled(t) != 0) != d.tiled) {
    result = kTiffRefused;
  }
  const uint32_t fileBits = d.bits;
  // Bytes of a row without padding, rounded up: 100 pixels of one bit take 13.
  const int64_t packedRow = (int64_t{d.width} * fileBits + 7) / 8;
  const int64_t tileRow = (int64_t{d.tileWidth} * fileBits + 7) / 8;
  // A missing or too large value means that one piece covers the full height.
  const uint64_t rowsPer = d.rowsPerStrip == 0 || d.rowsPerStrip >= d.length ? d.length : d.rowsPerStrip;
  // Rounded up, so that a part of a tile at the edge counts as one: width 100 with tiles of 48
  // gives 3 across.
  const uint64_t across = d.tiled ? (uint64_t{d.width} + d.tileWidth - 1) / d.tileWidth : 1;
  const uint64_t down = (uint64_t{d.length} + rowsPer - 1) / rowsPer;
  const uint64_t pieces = across * down;
  if (result == 0 && (pieces != d.offsets || pieces != (d.tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t)))) {
    result = kTiffRefused;
  }
  // Every piece lies inside the data.
  for (uint64_t k = 0; result == 0 && k < pieces; ++k) {
    int err = 0;
    // ParseTiffDir checked the entries as it read them; this checks the positions that libtiff
    // itself will use.
    const uint64_t off = TIFFGetStrileOffsetWithErr(t, static_cast<uint32_t>(k), &err);
    const uint64_t cnt = TIFFGetStrileByteCountWithErr(t, static_cast<uint32_t>(k), &err);
    if (err != 0 || off > size || cnt > size - off) result = kTiffRefused;
  }
  const tmsize_t pieceBytes = result == 0 ? (d.tiled ? TIFFTileSize(t) : TIFFStripSize(t)) : 0;
  // The copy below reads tileRow bytes a row from the piece. A tile must hold its full number of
  // rows; a strip must hold at least one, and later rows are checked during the copy.
  if (result == 0 && (pieceBytes <= 0 || static_cast<uint64_t>(pieceBytes) < uint64_t(tileRow) * (d.tiled ? rowsPer : 1) ||
                      pieceBytes > kMaxPictPixelBytes)) {
    result = kTiffRefused;
  }
  std::vector<uint8_t> piece;
  if (result == 0) {
    try {
      piece.resize(static_cast<size_t>(pieceBytes));
    } catch (const std::bad_alloc&) {
      result = kTiffNoRoom;
    }
  }
  for (uint64_t k = 0; result == 0 && k < pieces; ++k) {
    // Cleared for each piece, so that data which ends early leaves zeros and not the pixels of the
    // piece before.
    std::fill(piece.begin(), piece.end(), 0);
    const tmsize_t got = d.tiled ? TIFFReadEncodedTile(t, static_cast<uint32_t>(k), piece.data(), pieceBytes)
                                 : TIFFReadEncodedStrip(t, static_cast<uint32_t>(k), piece.data(), pieceBytes);
    if (got < 0) {
      result = kTiffRefused;
      break;
    }
    // Pieces run from left to right, then down: with 3 across, piece 4 is column 1 of the second
    // row of tiles.
    const uint64_t column = k % across, tileRowIndex = k / across;
    const int64_t x0 = static_cast<int64_t>(column) * tileRow;
    // Cuts off the part of the last tile beyond the image. For 100 pixels of 8 bits in tiles of
    // 48, the third starts at byte 96 and gives 4 bytes.
    const int64_t take = std::min<int64_t>(tileRow, packedRow - x0);
    for (uint64_t j = 0; j < rowsPer && take > 0; ++j) {
      const uint64_t y = tileRowIndex * rowsPer + j;
      // The last piece may reach below the image; those rows have no place in the bitmap.
      if (y >= d.length) break;
      if (static_cast<int64_t>((j + 1) * tileRow) > pieceBytes) break;
      // Image rows count from the top and bitmap rows from the bottom: of 10 rows, row 0 goes to
      // bitmap row 9.
      std::memcpy(rows + static_cast<int64_t>(d.length - 1 - y) * rowBytes + x0, piece.data() + j * tileRow,
                  static_cast<size_t>(take));
    }
  }
  // Reached after a failure as well, so the TIFF is closed once on either way.
  TIFFClose(t);
  if (result != 0) return result;

  // The pixels in the bitmap's form.
  for (uint32_t r = 0; r < d.length; ++r) {
    uint8_t* row = rows + static_cast<int64_t>(r) * rowBytes;
    if (d.bits == 2) {
      // Four pixels a byte become two bytes of two, from the row's end so that nothing is overwritten.
      for (int64_t i = packedRow - 1; i >= 0; --i) {
        const uint8_t v = row[i];
        const auto p = [v](int s) { return static_cast<uint8_t>(v >> s & 3); };
        // The byte 0x1B holds the pixels 0, 1, 2 and 3 and becomes 0x01 and 0x23. The doubled
        // bytes fit, since the row was sized for four bits a pixel and padded.
        row[2 * i] = static_cast<uint8_t>(p(6) << 4 | p(4));
        row[2 * i + 1] = static_cast<uint8_t>(p(2) << 4 | p(0));
      }
    } else if (d.bits == 16) {
      for (uint32_t x = 0; x < d.width; ++x) {
        const uint32_t v = uint32_t{row[2 * x]} | uint32_t{row[2 * x + 1]} << 8;
        // Turns 5-6-5 into the bitmap's 5-5-5: red and green move down one bit, green loses its
        // lowest bit and blue stays. 0xFFFF becomes 0x7FFF, and full green 0x07E0 becomes 0x03E0.
        const uint32_t o = ((v >> 1) & 0x7FE0) | (v & 0x1F);
        row[2 * x] = static_cast<uint8_t>(o);
        row[2 * x + 1] = static_cast<uint8_t>(o >> 8);
      }
    } else if (d.bits == 24 || d.bits == 32) {
      const int step = static_cast<int>(d.bits / 8);
      // TIFF stores red first and the bitmap blue first. The fourth byte of a 32-bit pixel stays
      // where it is.
      for (uint32_t x = 0; x < d.width; ++x) std::swap(row[x * step], row[x * step + 2]);
    }
  }
  return 0;
}

// The 40-byte header of the bitmap a directory gives.
w32::BITMAPINFOHEADER TiffDibHeader(const TiffDir& d) {
  // The row formula must stay the same as in ParseTiffDir, which limits the total, and in the
  // callers, which pass it on as rowBytes.
  const int64_t dibRow = (int64_t{d.dibBits} * d.width + 31) / 32 * 4;
  return w32::BITMAPINFOHEADER{static_cast<uint32_t>(emu::kDIBInfoSize), static_cast<int32_t>(d.width),
                               static_cast<int32_t>(d.length), 1, static_cast<uint16_t>(d.dibBits), w32::BI_RGB,
                               static_cast<uint32_t>(dibRow * d.length), 0, 0, static_cast<uint32_t>(d.colours), 0};
}

// TIFF bytes as a new bitmap picture.
int16_t TiffToPicture(const uint8_t* data, uint64_t size, tb::Handle* picture) {
  // Builds the picture as picture header, bitmap header, colour table and pixels, one after the
  // other. *picture is set only when everything has succeeded; on failure the new handle is
  // disposed here.
  TiffDir d;
  int16_t err = ParseTiffDir(data, size, 0, &d);
  if (err != 0) return err;
  const w32::BITMAPINFOHEADER info = TiffDibHeader(d);
  const int64_t bytes = emu::kDIBPictValue + int64_t{d.colours} * 4 + info.biSizeImage;
  // Cleared, so the padding at the row ends does not carry leftover memory into the picture.
  tb::Handle h = tb::NewHandleClear(static_cast<tb::Size>(bytes));
  if (h == nullptr) return tb::memFullErr;
  // dib points into the block, which must not move until the pixels are decoded.
  tb::HLock(h);
  auto* dib = reinterpret_cast<uint8_t*>(*h) + emu::kPictHeaderSize;
  std::memcpy(dib, &info, sizeof info);
  std::memcpy(dib + emu::kDIBInfoSize, d.table, static_cast<size_t>(d.colours) * 4);
  err = DecodeTiffPixels(data, size, d, dib + emu::kDIBInfoSize + d.colours * 4,
                         (int64_t{d.dibBits} * d.width + 31) / 32 * 4);
  tb::HUnlock(h);
  if (err == 0 && (!emu::SetDIBPictureHeader(h, emu::kDIBPictValue) || !emu::IsDIBPictValid(h))) err = kTiffRefused;
  if (err != 0) {
    tb::DisposeHandle(h);
    return err;
  }
  *picture = h;
  return 0;
}

// The file open at refNum, whole, into bytes: 0, the read error, or -1 when it is larger than
// kMaxTIFFFileBytes.
int16_t ReadWholeTiff(int16_t refNum, std::vector<uint8_t>* bytes) {
  int32_t length = 0;
  tb::OSErr err = tb::GetEOF(refNum, &length);
  if (err != tb::noErr) return err;
  if (length < 0 || length > kMaxTIFFFileBytes) return kTiffRefused;
  // The reading starts at the front wherever the file's position was, and leaves it at the end.
  if ((err = tb::SetFPos(refNum, tb::fsFromStart, 0)) != tb::noErr) return err;
  try {
    bytes->resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return tb::memFullErr;
  }
  int32_t count = length;
  if (length > 0 && (err = tb::FSRead(refNum, &count, bytes->data())) != tb::noErr) return err;
  // A read that reports success but brings fewer bytes counts as an early end of file.
  return count == length ? 0 : static_cast<int16_t>(tb::eofErr);
}

// The writer's plan for a bitmap.
struct TiffPlan {
  // table and pixels point into the caller's bitmap, which must stay in place while the plan is
  // used. Strips use rowsPerStrip and tiles tileLength; the other one stays 0.
  int32_t width = 0, height = 0, bits = 0, colours = 0;
  bool topDown = false;
  int64_t dibRow = 0, tiffRow = 0;
  const uint8_t* table = nullptr;
  const uint8_t* pixels = nullptr;
  bool lzw = false, tiles = false;
  uint32_t rowsPerStrip = 0, tileLength = 0;
  int predictor = 1;
  bool invertMono = false;
};

constexpr int32_t kTiffTileWidth = 96;
constexpr int64_t kTiffPieceBytes = 8192;

int16_t PlanTiff(const void* dibBytes, TiffPlan* p) {
  if (dibBytes == nullptr) return kTiffRefused;
  w32::BITMAPINFOHEADER info;
  // Copied out, so dibBytes need not be aligned for the structure.
  std::memcpy(&info, dibBytes, sizeof info);
  const int bits = info.biBitCount;
  if (info.biWidth == 0 || info.biHeight == 0 || info.biCompression != w32::BI_RGB ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
    return kTiffRefused;
  }
  int32_t colours = 0, rowBytes = 0, offset = 0;
  if (!emu::GetDIBInfo(dibBytes, &colours, nullptr, &rowBytes, &offset, nullptr, nullptr)) return kTiffRefused;
  p->width = info.biWidth;
  // A negative height marks a bitmap stored from the top down: -200 gives height 200 and topDown.
  p->height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
  p->topDown = info.biHeight < 0;
  p->bits = bits;
  p->colours = bits <= 8 ? colours : 0;
  p->dibRow = rowBytes;
  p->table = static_cast<const uint8_t*>(dibBytes) + emu::kDIBInfoSize;
  p->pixels = static_cast<const uint8_t*>(dibBytes) + offset;
  // TIFF rows have no padding to four bytes. Five pixels take 1 byte at one bit and 3 bytes at
  // four bits; 16-bit pixels grow to three bytes because each colour is written with 8 bits.
  switch (bits) {
    case 1: p->tiffRow = (p->width + 7) / 8; break;
    case 4: p->tiffRow = (p->width + 1) / 2; break;
    case 8: p->tiffRow = p->width; break;
    case 16: case 24: p->tiffRow = int64_t{3} * p->width; break;
    default: p->tiffRow = int64_t{4} * p->width; break;
  }
  // Narrower images get LZW strips of about 8192 bytes: 640 pixels of 24 bits make rows of 1920
  // bytes, so 4 rows go into a strip. A small image is one strip.
  if (p->width < 800) {
    p->lzw = true;
    p->rowsPerStrip = int64_t{p->height} * p->tiffRow <= kTiffPieceBytes
                          ? static_cast<uint32_t>(p->height)
                          : static_cast<uint32_t>(std::max<int64_t>(1, kTiffPieceBytes / p->tiffRow));
  } else if (bits == 8 || bits == 24 || bits == 32) {
    p->lzw = true;
    p->tiles = true;
    // The longest tile within 8192 bytes whose length is a multiple of 16.
    p->tileLength = static_cast<uint32_t>(kTiffPieceBytes / (bits / 8 * kTiffTileWidth) / 16 * 16);
  } else {
    // Wide images of 1, 4 or 16 bits are written uncompressed, one row to a strip.
    p->rowsPerStrip = 1;
  }
  // Predictor 2 stores each sample as its difference from the pixel before. It is used with LZW on
  // red, green and blue samples, not on palette indexes or packed pixels.
  p->predictor = p->lzw && bits >= 16 ? 2 : 1;
  // One bit a pixel is written black-is-zero: a bitmap whose first colour is the lighter has its bits
  // inverted, so that it looks the same.
  if (bits == 1 && colours >= 2) {
    const auto light = [&](int i) { return p->table[4 * i] + p->table[4 * i + 1] + p->table[4 * i + 2]; };
    // With white as the first colour the sums are 765 and 0, so the bits are inverted; equal sums
    // leave them alone.
    p->invertMono = light(0) > light(1);
  }
  return 0;
}

// Image row y (from the top) of the bitmap in the TIFF's layout into out (tiffRow bytes).
void TiffRow(const TiffPlan& p, int32_t y, uint8_t* out) {
  // Of 200 rows stored bottom-up, image row 0 is the stored row 199.
  const uint8_t* src = p.pixels + (p.topDown ? y : p.height - 1 - y) * p.dibRow;
  switch (p.bits) {
    case 1: case 4: case 8:
      std::memcpy(out, src, static_cast<size_t>(p.tiffRow));
      if (p.invertMono) {
        for (int64_t i = 0; i < p.tiffRow; ++i) out[i] = static_cast<uint8_t>(~out[i]);
      }
      break;
    case 16:
      for (int32_t x = 0; x < p.width; ++x) {
        const uint32_t v = uint32_t{src[2 * x]} | uint32_t{src[2 * x + 1]} << 8;
        // Each five-bit colour moves to the top of its byte and the low three bits stay 0, so
        // 0x7FFF becomes 248, 248, 248.
        out[3 * x] = static_cast<uint8_t>((v >> 7) & 0xF8);
        out[3 * x + 1] = static_cast<uint8_t>((v >> 2) & 0xF8);
        out[3 * x + 2] = static_cast<uint8_t>((v << 3) & 0xF8);
      }
      break;
    case 24:
      for (int32_t x = 0; x < p.width; ++x) {
        out[3 * x] = src[3 * x + 2];
        out[3 * x + 1] = src[3 * x + 1];
        out[3 * x + 2] = src[3 * x];
      }
      break;
    default:
      for (int32_t x = 0; x < p.width; ++x) {
        out[4 * x] = src[4 * x + 2];
        out[4 * x + 1] = src[4 * x + 1];
        out[4 * x + 2] = src[4 * x];
        out[4 * x + 3] = src[4 * x + 3];
      }
      break;
  }
}

// The bitmap as TIFF bytes.
int16_t EncodeTiff(const void* dibBytes, std::vector<uint8_t>* bytes) {
  // bytes must come in empty, because MemTiff starts at size 0; the callers here pass new vectors.
  // After a failure its contents are not a finished TIFF.
  TiffPlan p;
  int16_t err = PlanTiff(dibBytes, &p);
  if (err != 0) return err;
  MemTiff m;
  m.out = bytes;
  // The l in the mode fixes little-endian output.
  TIFF* t = OpenMem(&m, "wl");
  if (t == nullptr) return kTiffNoRoom;
  const int samples = p.bits == 32 ? 4 : p.bits >= 16 ? 3 : 1;
  const int perSample = p.bits >= 16 ? 8 : p.bits;
  // Four and eight bits are written with a palette even if the colours are grey. One bit has no
  // palette, which is why PlanTiff may invert it.
  const int photometric = p.bits == 1 ? PHOTOMETRIC_MINISBLACK : p.bits <= 8 ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB;
  bool ok = TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0) == 1 &&
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.width)) == 1 &&
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.height)) == 1 &&
            TIFFSetField(t, TIFFTAG_COMPRESSION, p.lzw ? COMPRESSION_LZW : COMPRESSION_NONE) == 1 &&
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric) == 1 &&
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
            TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) == 1 &&
            TIFFSetField(t, TIFFTAG_XRESOLUTION, 96.0f) == 1 && TIFFSetField(t, TIFFTAG_YRESOLUTION, 96.0f) == 1 &&
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples) == 1 &&
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, perSample) == 1;
  // Set after the compression, because libtiff knows this tag only once a codec such as LZW has
  // been chosen.
  if (ok && p.lzw) ok = TIFFSetField(t, TIFFTAG_PREDICTOR, p.predictor) == 1;
  if (ok && p.bits == 32) {
    // RGB has three samples, so the fourth must be declared; it is marked as alpha by which the
    // colours are already multiplied.
    const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
    ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra) == 1;
  }
  if (ok && (p.bits == 4 || p.bits == 8)) {
    const size_t n = size_t{1} << p.bits;
    // TIFF wants the full 16 or 256 entries for each colour; those the bitmap does not have stay
    // black.
    std::vector<uint16_t> map(3 * n, 0);
    for (int32_t i = 0; i < p.colours && i < static_cast<int32_t>(n); ++i) {
      // 257 spreads a byte over 16 bits: 255 becomes 65535 and 128 becomes 32896. The high byte,
      // which ParseTiffDir keeps, is the old value again.
      map[static_cast<size_t>(i)] = static_cast<uint16_t>(p.table[4 * i + 2] * 257);
      map[n + static_cast<size_t>(i)] = static_cast<uint16_t>(p.table[4 * i + 1] * 257);
      map[2 * n + static_cast<size_t>(i)] = static_cast<uint16_t>(p.table[4 * i] * 257);
    }
    ok = TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n) == 1;
  }
  if (ok && p.tiles) {
    ok = TIFFSetField(t, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(kTiffTileWidth)) == 1 &&
         TIFFSetField(t, TIFFTAG_TILELENGTH, p.tileLength) == 1;
  } else if (ok) {
    ok = TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip) == 1;
  }
  std::vector<uint8_t> row, piece;
  try {
    row.resize(static_cast<size_t>(p.tiffRow));
    piece.resize(p.tiles ? static_cast<size_t>(p.tileLength) * kTiffTileWidth * (p.bits / 8)
                         : static_cast<size_t>(p.tiffRow) * p.rowsPerStrip);
  } catch (const std::bad_alloc&) {
    // No return here: the steps below are skipped, but the TIFF must still be closed.
    ok = false;
    err = kTiffNoRoom;
  }
  if (ok && p.tiles) {
    const int bpp = p.bits / 8;
    const int32_t across = (p.width + kTiffTileWidth - 1) / kTiffTileWidth;
    const int32_t down = static_cast<int32_t>((p.height + p.tileLength - 1) / p.tileLength);
    const int64_t tileRow = int64_t{kTiffTileWidth} * bpp;
    for (int32_t j = 0; ok && j < down; ++j) {
      // The tile length's rows of the image, converted once for the whole row of tiles.
      std::vector<uint8_t> band(static_cast<size_t>(p.tiffRow) * p.tileLength, 0);
      for (uint32_t r = 0; r < p.tileLength; ++r) {
        const int64_t y = int64_t{j} * p.tileLength + r;
        if (y < p.height) TiffRow(p, static_cast<int32_t>(y), band.data() + r * p.tiffRow);
      }
      for (int32_t i = 0; ok && i < across; ++i) {
        std::fill(piece.begin(), piece.end(), 0);
        const int64_t x0 = int64_t{i} * tileRow;
        // The last tile takes what is left of the row: at 800 pixels of 24 bits the ninth starts
        // at byte 2304 of 2400 and takes 96 bytes, with zeros after them.
        const int64_t take = std::min<int64_t>(tileRow, p.tiffRow - x0);
        for (uint32_t r = 0; r < p.tileLength; ++r) {
          std::memcpy(piece.data() + r * tileRow, band.data() + r * p.tiffRow + x0, static_cast<size_t>(take));
        }
        // TIFFComputeTile expects pixels, so the byte position is divided by the bytes of a pixel:
        // 288 / 3 = 96.
        const uint32_t tile = TIFFComputeTile(t, static_cast<uint32_t>(x0 / bpp), static_cast<uint32_t>(j) * p.tileLength, 0, 0);
        ok = TIFFWriteEncodedTile(t, tile, piece.data(), static_cast<tmsize_t>(piece.size())) >= 0;
      }
    }
  } else if (ok) {
    const int32_t strips = static_cast<int32_t>((p.height + p.rowsPerStrip - 1) / p.rowsPerStrip);
    for (int32_t s = 0; ok && s < strips; ++s) {
      const int32_t first = s * static_cast<int32_t>(p.rowsPerStrip);
      // The last strip may be shorter, and just its real rows are written: 10 rows in strips of 4
      // end with a strip of 2.
      const int32_t n = std::min<int32_t>(static_cast<int32_t>(p.rowsPerStrip), p.height - first);
      for (int32_t r = 0; r < n; ++r) TiffRow(p, first + r, piece.data() + r * p.tiffRow);
      ok = TIFFWriteEncodedStrip(t, static_cast<uint32_t>(s), piece.data(), static_cast<tmsize_t>(n * p.tiffRow)) >= 0;
    }
  }
  if (ok) ok = TIFFWriteDirectory(t) == 1;
  TIFFClose(t);
  // A failure without a code of its own, such as a refused tag or write, is returned as -108.
  if (!ok) return err != 0 ? err : kTiffNoRoom;
  return 0;
}

// Bytes as a new handle of their size: 0 or -108.
int16_t BytesToHandle(const std::vector<uint8_t>& bytes, tb::Handle* out) {
  // Handle sizes are 32-bit, so a larger result cannot be passed on.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return kTiffNoRoom;
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  if (h == nullptr) return kTiffNoRoom;
  std::memcpy(*h, bytes.data(), bytes.size());
  *out = h;
  return 0;
}

// The picture at its frame's size as a packed bitmap at the depth code.
int16_t PictureToDib(tb::Handle picture, int32_t depth, int32_t dither, std::vector<uint8_t>* dib) {
  // Asks PictToDIBitmap twice: first without a buffer to learn the size, then with one of that
  // size to get the bitmap. The arguments must be the same both times, or the size would not fit.
  // Failures of either call, of the picture or of memory all give -1111.
  if (picture == nullptr || *picture == nullptr || tb::GetHandleSize(picture) < emu::kPictHeaderSize) return kTiffPictCannot;
  const tb::Rect frame = (**reinterpret_cast<tb::PicHandle>(picture)).picFrame;
  const int32_t width = frame.right - frame.left, height = frame.bottom - frame.top;
  int32_t size = 0;
  if (!emu::PictToDIBitmap(picture, nullptr, nullptr, &size, depth, width, height, dither, 0)) return kTiffPictCannot;
  try {
    dib->resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return kTiffPictCannot;
  }
  if (!emu::PictToDIBitmap(picture, nullptr, dib->data(), &size, depth, width, height, dither, 0)) return kTiffPictCannot;
  return 0;
}

}  // namespace

// A handle takes precedence over the file; without either the result is -1. base lets the TIFF
// start inside a larger block. Results the caller does not want may be nil, and on failure none is
// written.
int16_t GetTIFFInfo(int16_t refNum, int32_t base, tb::Handle data, int32_t dataSize, int32_t* height, int32_t* width,
                    int16_t* bits, int32_t* colours) {
  std::vector<uint8_t> bytes;
  const uint8_t* d = nullptr;
  uint64_t n = 0;
  if (data != nullptr) {
    if (*data == nullptr || dataSize < 0 || dataSize > tb::GetHandleSize(data)) return tb::paramErr;
    d = reinterpret_cast<const uint8_t*>(*data);
    n = static_cast<uint64_t>(dataSize);
  } else if (refNum != 0) {
    const int16_t err = ReadWholeTiff(refNum, &bytes);
    if (err != 0) return err;
    d = bytes.data();
    n = bytes.size();
  } else {
    return kTiffRefused;
  }
  if (base < 0) return kTiffRefused;
  TiffDir dir;
  const int16_t err = ParseTiffDir(d, n, static_cast<uint64_t>(base), &dir);
  if (err != 0) return err;
  if (height != nullptr) *height = static_cast<int32_t>(dir.length);
  if (width != nullptr) *width = static_cast<int32_t>(dir.width);
  // The depth of the bitmap that reading would make, not that of the file: a two-bit TIFF reports
  // 4 bits and 16 colours.
  if (bits != nullptr) *bits = static_cast<int16_t>(dir.dibBits);
  if (colours != nullptr) *colours = dir.colours;
  return 0;
}

int16_t ReadTIFFFile(int16_t refNum, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  std::vector<uint8_t> bytes;
  const int16_t err = ReadWholeTiff(refNum, &bytes);
  if (err != 0) return err;
  return TiffToPicture(bytes.data(), bytes.size(), picture);
}

// Writes into the caller's two buffers instead of making a picture: header and colour table into
// one, pixels into the other. When a buffer is too small the result is -1 and both are left
// untouched.
int16_t ReadTIFFFileDIB(int16_t refNum, void* header, int32_t headerRoom, void* pixels, int32_t pixelRoom) {
  if (header == nullptr || pixels == nullptr) return tb::paramErr;
  std::vector<uint8_t> bytes;
  int16_t err = ReadWholeTiff(refNum, &bytes);
  if (err != 0) return err;
  TiffDir d;
  if ((err = ParseTiffDir(bytes.data(), bytes.size(), 0, &d)) != 0) return err;
  const w32::BITMAPINFOHEADER info = TiffDibHeader(d);
  if (headerRoom < emu::kDIBInfoSize + d.colours * 4 || static_cast<uint32_t>(pixelRoom) < info.biSizeImage) {
    return kTiffRefused;
  }
  std::memcpy(header, &info, sizeof info);
  std::memcpy(static_cast<uint8_t*>(header) + emu::kDIBInfoSize, d.table, static_cast<size_t>(d.colours) * 4);
  // Clears the padding at the row ends, which the decoder does not fill.
  std::memset(pixels, 0, info.biSizeImage);
  return DecodeTiffPixels(bytes.data(), bytes.size(), d, static_cast<uint8_t*>(pixels),
                          (int64_t{d.dibBits} * d.width + 31) / 32 * 4);
}

int16_t TIFFBytesToDIBPict(const void* data, int32_t length, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  if (data == nullptr || length < 0) return tb::paramErr;
  return TiffToPicture(static_cast<const uint8_t*>(data), static_cast<uint64_t>(length), picture);
}

int16_t TIFFHdlToDIBPict(tb::Handle data, int32_t dataSize, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  if (data == nullptr || *data == nullptr || dataSize < 0 || dataSize > tb::GetHandleSize(data)) return tb::paramErr;
  // The old state is put back afterwards, so a handle that came in locked stays locked. The lock
  // is needed because TiffToPicture allocates a handle, which may move an unlocked block.
  const int8_t state = tb::HGetState(data);
  tb::HLock(data);
  const int16_t err = TiffToPicture(reinterpret_cast<const uint8_t*>(*data), static_cast<uint64_t>(dataSize), picture);
  tb::HSetState(data, state);
  return err;
}

int16_t ReadTIFFFileInfo(int16_t refNum, int32_t* width, int32_t* height, int16_t* bits) {
  // GetTIFFInfo takes height before width, the reverse of this function's order.
  return GetTIFFInfo(refNum, 0, nullptr, 0, height, width, bits, nullptr);
}

int16_t DIBToTIFFHdl(tb::Handle* out, const void* dib) {
  if (out == nullptr) return tb::paramErr;
  *out = nullptr;
  std::vector<uint8_t> bytes;
  const int16_t err = EncodeTiff(dib, &bytes);
  return err != 0 ? err : BytesToHandle(bytes, out);
}

int16_t WriteTIFFFile(int16_t refNum, const void* dib) {
  std::vector<uint8_t> bytes;
  int16_t err = EncodeTiff(dib, &bytes);
  // The TIFF is complete in memory before the file is touched, so a bitmap that cannot be encoded
  // leaves the file as it was.
  if (err != 0) return err;
  if ((err = tb::SetFPos(refNum, tb::fsFromStart, 0)) != tb::noErr) return err;
  int32_t count = static_cast<int32_t>(bytes.size());
  err = tb::FSWrite(refNum, &count, bytes.data());
  // A write that reports success but stores fewer bytes counts as an I/O error.
  if (err == 0 && count != static_cast<int32_t>(bytes.size())) err = tb::ioErr;
  return err;
}

int16_t WriteTIFFPict(int16_t refNum, tb::Handle picture, int32_t depth, int32_t dither) {
  std::vector<uint8_t> dib;
  const int16_t err = PictureToDib(picture, depth, dither, &dib);
  return err != 0 ? err : WriteTIFFFile(refNum, dib.data());
}

int16_t PictToTIFFHdl(tb::Handle* out, tb::Handle picture) {
  if (out == nullptr) return tb::paramErr;
  *out = nullptr;
  std::vector<uint8_t> dib;
  // Callers see one code, -1, whatever went wrong on the way; *out is nil then.
  if (PictureToDib(picture, 0, 0, &dib) != 0) return kTiffRefused;
  return DIBToTIFFHdl(out, dib.data()) == 0 ? 0 : kTiffRefused;
}

int16_t BMPFileToTIFFHdl(tb::Handle* out, int16_t refNum) {
  if (out == nullptr) return tb::paramErr;
  *out = nullptr;
  tb::Handle picture = nullptr;
  int16_t err = ReadBMPFile(refNum, &picture);
  if (err != 0) return err;
  // The encoder reads the bitmap straight from the picture, behind its header, so the block must
  // not move until the TIFF is made.
  tb::HLock(picture);
  err = DIBToTIFFHdl(out, *picture + emu::kPictHeaderSize);
  tb::DisposeHandle(picture);
  return err;
}

// Hands the two conversions to the portable pictures as function pointers; it must run before
// those need TIFF data.
void InstallPortablePictProcs() {
  PortablePictProcs procs;
  procs.pictToTIFF = PictToTIFFHdl;
  procs.tiffToPict = TIFFBytesToDIBPict;
  SetPortablePictProcs(procs);
}
