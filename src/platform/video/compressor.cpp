/*
 * Compresses bitmaps to Cinepak or Microsoft Video 1 through libavcodec, one frame in and one
 * packet out. ICOpen picks the encoder, and ICSeqCompressFrameStart records the bitmap layout and
 * opens a context. ICSeqCompressFrame then converts the rows to RGB bytes, copies them into the
 * encoder's frame and returns the packet. ICSeqCompressFrameEnd drops the context but keeps the
 * handle, so another sequence can be started before ICCompressorFree deletes it. The state between
 * calls lives in the Compressor behind pc->hic.
 */
#include "platform/video/compressor.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <climits>
#include <cstring>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "platform/win32/dib_types.h"

namespace vfw {

struct Compressor {
  const AVCodec* codec = nullptr;
  AVCodecContext* ctx = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::vector<uint8_t> header;  // the input header with its colour table
  std::vector<uint8_t> rgb;     // one frame as red, green, blue bytes
  // ICSeqCompressFrame returns a pointer into this buffer, good until the next frame is compressed
  // or the handle is closed.
  std::vector<uint8_t> out;     // the last compressed frame
  int32_t width = 0, height = 0;
  int32_t keyEvery = 1;
  // Counts the frames delivered in the sequence and serves as their timestamp; a key frame restart
  // does not reset it, so timestamps keep rising.
  int64_t frameNo = 0;
};

namespace {

AVCodecID CodecOfHandler(uint32_t fcc) {
  // Handler codes compare without case (the dialog's lists give them either way).
  uint32_t lower = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t c = (fcc >> (8 * i)) & 0xFF;
    // Folds A to Z alone, so digits and spaces in a code stay as they are: 'C' 0x43 becomes 'c'
    // 0x63.
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    lower |= c << (8 * i);
  }
  if (lower == kFccCvid) return AV_CODEC_ID_CINEPAK;
  if (lower == kFccMsvc || lower == MakeFourCC('c', 'r', 'a', 'm') || lower == MakeFourCC('w', 'h', 'a', 'm')) {
    return AV_CODEC_ID_MSVIDEO1;
  }
  return AV_CODEC_ID_NONE;
}

// The libav free calls also null the pointers, so calling this again does nothing.
void FreeContext(Compressor* c) {
  if (c->ctx != nullptr) avcodec_free_context(&c->ctx);
  if (c->frame != nullptr) av_frame_free(&c->frame);
  if (c->packet != nullptr) av_packet_free(&c->packet);
}

// A fresh encoder context for the sequence: its first frame is an intra frame. Cinepak places a
// key frame every keyint_min frames; Microsoft Video 1 is kept from placing any of its own (the
// caller asks for each one), so keyint_min is at its largest there.
bool OpenContext(Compressor* c) {
  FreeContext(c);
  c->ctx = avcodec_alloc_context3(c->codec);
  c->frame = av_frame_alloc();
  c->packet = av_packet_alloc();
  if (c->ctx == nullptr || c->frame == nullptr || c->packet == nullptr) return false;
  // Both codecs work in blocks of 4 by 4 pixels, so the size is rounded up: 317 becomes 320.
  // FillFrame supplies the extra pixels.
  c->ctx->width = (c->width + 3) & ~3;
  c->ctx->height = (c->height + 3) & ~3;
  // A nominal rate: timestamps here just count frames, and the file's real timing is set on the
  // AVI stream.
  c->ctx->time_base = AVRational{1, 10};
  c->ctx->framerate = AVRational{10, 1};
  c->ctx->pix_fmt = c->codec->id == AV_CODEC_ID_MSVIDEO1 ? AV_PIX_FMT_RGB555 : AV_PIX_FMT_RGB24;
  if (c->codec->id == AV_CODEC_ID_CINEPAK) {
    c->ctx->keyint_min = c->keyEvery;
    c->ctx->gop_size = c->keyEvery;
  } else {
    c->ctx->keyint_min = INT_MAX;
    c->ctx->gop_size = INT_MAX;
  }
  if (avcodec_open2(c->ctx, c->codec, nullptr) < 0) return false;
  // av_frame_get_buffer works out the allocation from these three fields, so they must be set
  // before it.
  c->frame->format = c->ctx->pix_fmt;
  c->frame->width = c->ctx->width;
  c->frame->height = c->ctx->height;
  return av_frame_get_buffer(c->frame, 0) >= 0;
}

// The frame's red, green, blue rows into the encoder's frame, padded to its size by repeating the
// last column and row.
bool FillFrame(Compressor* c) {
  // The encoder may still hold a reference to the last frame's buffer; this gives the frame a
  // buffer of its own before it is overwritten.
  if (av_frame_make_writable(c->frame) < 0) return false;
  const int32_t fw = c->ctx->width, fh = c->ctx->height;
  for (int32_t y = 0; y < fh; ++y) {
    // At a height of 50 the encoder's frame has 52 rows, and rows 50 and 51 repeat row 49.
    const uint8_t* src = c->rgb.data() + static_cast<size_t>(y < c->height ? y : c->height - 1) * c->width * 3;
    uint8_t* dst = c->frame->data[0] + static_cast<ptrdiff_t>(y) * c->frame->linesize[0];
    for (int32_t x = 0; x < fw; ++x) {
      const uint8_t* p = src + 3 * (x < c->width ? x : c->width - 1);
      if (c->ctx->pix_fmt == AV_PIX_FMT_RGB555) {
        // Keeps the top five bits of each colour: pure red, 255, gives 31 << 10, or 0x7C00.
        const uint16_t v = static_cast<uint16_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
        std::memcpy(dst + 2 * x, &v, 2);
      } else {
        dst[3 * x] = p[0];
        dst[3 * x + 1] = p[1];
        dst[3 * x + 2] = p[2];
      }
    }
  }
  return true;
}

// The number of zero bits below the mask, 10 for 0x7C00. The test for zero keeps an empty mask
// from looping forever.
int MaskShift(uint32_t mask) {
  int s = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++s;
  }
  return s;
}
// Stretches a masked field to 0..255. For mask 0x03E0 and value 0x0200 the field is 16 of at most
// 31, so the result is 16 * 255 / 31 = 131.
uint8_t MaskedComponent(uint32_t v, uint32_t mask) {
  if (mask == 0) return 0;
  const int s = MaskShift(mask);
  const uint32_t top = mask >> s;
  return static_cast<uint8_t>(((v & mask) >> s) * 255 / top);
}

}  // namespace

// Writes rows top to bottom without padding, so out must have room for width * height * 3 bytes.
// It fails, before writing anything, on compressed formats or when bitsSize is less than a full
// frame.
bool DIBRowsToRGB(const void* header, const void* bits, int64_t bitsSize, uint8_t* out) {
  if (header == nullptr || bits == nullptr || out == nullptr) return false;
  int32_t colours = 0, rowBytes = 0, full = 0;
  if (!emu::GetDIBInfo(header, &colours, nullptr, &rowBytes, nullptr, nullptr, &full)) return false;
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, header, sizeof info);
  if (info.biCompression != w32::BI_RGB && info.biCompression != w32::BI_BITFIELDS) return false;
  if (bitsSize < full) return false;
  const int32_t w = info.biWidth;
  const bool topDown = info.biHeight < 0;
  const int32_t h = topDown ? -info.biHeight : info.biHeight;
  const auto* table = static_cast<const uint8_t*>(header) + 40;
  // The 5-5-5 layout that 16-bit bitmaps have by default; 32-bit ones get byte-wide masks below.
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (info.biBitCount == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  // With BI_BITFIELDS the three masks follow the header, where a palette bitmap has its colour
  // table, and they replace the defaults.
  if (info.biCompression == w32::BI_BITFIELDS) std::memcpy(masks, table, sizeof masks);
  const int bpp = info.biBitCount;
  for (int32_t y = 0; y < h; ++y) {
    // Bottom-up bitmaps store the last row first: with 100 rows, output row 0 comes from stored
    // row 99.
    const auto* row = static_cast<const uint8_t*>(bits) + static_cast<int64_t>(topDown ? y : h - 1 - y) * rowBytes;
    uint8_t* dst = out + static_cast<size_t>(y) * w * 3;
    for (int32_t x = 0; x < w; ++x, dst += 3) {
      if (bpp <= 8) {
        const int64_t bit = int64_t{x} * bpp;
        // Pixels fill a byte from its high bits down. At 4 bits a pixel, x = 3 starts at bit 12,
        // which is byte 1 with shift 0, its low half.
        int i = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
        // An index past the colour table falls back to entry 0 so that nothing beyond the table is
        // read.
        if (i >= colours) i = 0;
        const uint8_t* e = table + 4 * i;
        dst[0] = e[2];
        dst[1] = e[1];
        dst[2] = e[0];
      } else if (bpp == 24) {
        dst[0] = row[3 * x + 2];
        dst[1] = row[3 * x + 1];
        dst[2] = row[3 * x];
      } else {
        // Zeroed first, because a 16-bit pixel fills just two of the four bytes.
        uint32_t v = 0;
        std::memcpy(&v, row + x * (bpp / 8), static_cast<size_t>(bpp / 8));
        for (int k = 0; k < 3; ++k) dst[k] = MaskedComponent(v, masks[k]);
      }
    }
  }
  return true;
}

bool HaveCompressor(uint32_t fccHandler) {
  const AVCodecID id = CodecOfHandler(fccHandler);
  return id != AV_CODEC_ID_NONE && avcodec_find_encoder(id) != nullptr;
}

// No context is opened yet, since the frame size arrives with ICSeqCompressFrameStart. Null means
// a wrong type or mode, an unknown handler, or a libavcodec build without that encoder.
HIC ICOpen(uint32_t fccType, uint32_t fccHandler, uint32_t mode) {
  if (fccType != kFccVidc || mode != ICMODE_COMPRESS) return nullptr;
  const AVCodecID id = CodecOfHandler(fccHandler);
  const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
  if (codec == nullptr) return nullptr;
  auto* c = new Compressor;
  c->codec = codec;
  return c;
}

void ICClose(HIC hic) {
  if (hic == nullptr) return;
  FreeContext(hic);
  delete hic;
}

bool ICSeqCompressFrameStart(COMPVARS* pc, const void* lpbiIn) {
  if (pc == nullptr || pc->hic == nullptr || lpbiIn == nullptr) return false;
  Compressor* c = pc->hic;
  int32_t colourBytes = 0;
  if (!emu::GetDIBInfo(lpbiIn, nullptr, &colourBytes, nullptr, nullptr, nullptr, nullptr)) return false;
  w32::BITMAPINFOHEADER info;
  // The checks come before the handle is changed, so a refused format leaves its earlier state in
  // place.
  std::memcpy(&info, lpbiIn, sizeof info);
  if (info.biCompression != w32::BI_RGB && info.biCompression != w32::BI_BITFIELDS) return false;
  const auto* p = static_cast<const uint8_t*>(lpbiIn);
  c->header.assign(p, p + 40 + colourBytes);
  c->width = info.biWidth;
  c->height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
  c->keyEvery = pc->lKey > 1 ? pc->lKey : 1;
  c->frameNo = 0;
  c->rgb.assign(static_cast<size_t>(c->width) * c->height * 3, 0);
  // This is the caller's pointer, not a copy; the frames are read by means of c->header instead.
  pc->lpbiIn = lpbiIn;
  pc->lFrame = 0;
  return OpenContext(c);
}

const void* ICSeqCompressFrame(COMPVARS* pc, uint32_t flags, const void* bits, int32_t* key, int32_t* size) {
  if (key != nullptr) *key = 0;
  if (pc == nullptr || pc->hic == nullptr || pc->hic->ctx == nullptr || bits == nullptr || size == nullptr) return nullptr;
  Compressor* c = pc->hic;
  // On entry size holds the largest packet accepted, with 0 or less for no limit; on return it
  // holds the packet's length, or 0 once the encoding steps have failed.
  const int32_t limit = *size;
  *size = 0;
  int32_t full = 0;
  if (!emu::GetDIBInfo(c->header.data(), nullptr, nullptr, nullptr, nullptr, nullptr, &full)) return nullptr;
  if (!DIBRowsToRGB(c->header.data(), bits, full, c->rgb.data())) return nullptr;
  // A key frame asked for in the middle of a sequence: a fresh context, whose first frame is intra.
  if ((flags & ICCOMPRESS_KEYFRAME) != 0 && c->frameNo > 0 && !OpenContext(c)) return nullptr;
  if (!FillFrame(c)) return nullptr;
  c->frame->pts = c->frameNo;
  if (avcodec_send_frame(c->ctx, c->frame) < 0) return nullptr;
  // Each frame has to yield its packet at once; an encoder asking for more input counts as a
  // failure.
  if (avcodec_receive_packet(c->ctx, c->packet) < 0) return nullptr;
  const int32_t n = c->packet->size;
  const bool isKey = (c->packet->flags & AV_PKT_FLAG_KEY) != 0;
  // Copied out because av_packet_unref releases the packet's data on the next line.
  c->out.assign(c->packet->data, c->packet->data + n);
  av_packet_unref(c->packet);
  if (n <= 0 || (limit > 0 && n > limit)) return nullptr;
  ++c->frameNo;
  ++pc->lFrame;
  *size = n;
  if (key != nullptr) *key = isKey ? 1 : 0;
  return c->out.data();
}

// With the context gone, ICSeqCompressFrame returns null until a new ICSeqCompressFrameStart.
void ICSeqCompressFrameEnd(COMPVARS* pc) {
  if (pc == nullptr || pc->hic == nullptr) return;
  FreeContext(pc->hic);
}

void ICCompressorFree(COMPVARS* pc) {
  if (pc == nullptr) return;
  ICClose(pc->hic);
  // Nulled so that a second call, or a frame call after this one, finds no handle and does
  // nothing.
  pc->hic = nullptr;
}

}  // namespace vfw
