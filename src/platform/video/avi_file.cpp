/*
 * Writes an AVI file with one video stream through libavformat, either encoding the frames or
 * storing their bitmap rows as they are. The calls go in order: open the file, create the plain
 * stream, make the compressed stream from it, set its format, write samples, release. Setting the
 * format starts the encoder and writes the file header, after which the format is fixed. Streams
 * point at their file and the file lists its streams, so releasing the file also frees the streams
 * still in the list. An error met while writing a sample's data is kept in the file and reported
 * at its release.
 */
#include "platform/video/avi_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "platform/video/compressor.h"
#include "platform/win32/dib_types.h"

namespace vfw {

struct AVIStreamRec {
  AVIFileRec* file = nullptr;
  AVIStreamRec* source = nullptr;  // the plain stream a compressed stream writes into
  AVISTREAMINFO info{};
  AVICOMPRESSOPTIONS options{};
  bool compressed = false;
  bool raw = false;  // the frames' own bitmaps, no encoder
  COMPVARS vars{};
  // The stream's own copy of the bitmap header and colour table; it gives the frame size at each
  // write and the palette for the first packet.
  std::vector<uint8_t> format;
  // Null until the file header is written, which is how AVIStreamWrite tells that no format has
  // been set.
  AVStream* st = nullptr;
  bool paletteSent = false;
};

struct AVIFileRec {
  AVFormatContext* fmt = nullptr;
  std::string path;
  bool headerWritten = false;
  // The latest error from writing a sample; at release it takes precedence over errors met while
  // finishing the file.
  int32_t error = AVIERR_OK;
  // The important-colours count of a palette format, which the muxer's stream format leaves 0:
  // set into the file's stream format once it is finished (-1: none to set).
  int64_t clrImportant = -1;
  // A released stream leaves a null slot rather than shortening the list, so AVIFileCreateStreamA,
  // which wants an empty list, still refuses a second plain stream.
  std::vector<AVIStreamRec*> streams;
};

namespace {

int32_t AviInitCount = 0;

AVIFileRec* FileOf(PAVISTREAM s) { return s == nullptr ? nullptr : s->file; }

// Sets biClrImportant of the first stream format (the "strf" chunk in the header list, a 40-byte
// bitmap header) of a finished file.
int32_t PatchClrImportant(const std::string& path, uint32_t value) {
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (f == nullptr) return AVIERR_FILEWRITE;
  std::vector<char> head(8192);
  // The search covers what this one read returns, at most 8192 bytes; if no tag is found there the
  // file stays as it is and the result is AVIERR_OK.
  const size_t n = std::fread(head.data(), 1, head.size(), f);
  int32_t err = AVIERR_OK;
  for (size_t at = 12; at + 8 + 40 <= n; ++at) {
    if (std::memcmp(head.data() + at, "strf", 4) != 0) continue;
    uint32_t size = 0;
    // The bytes after the tag and the chunk length are the bitmap header's own size field, so 40
    // is expected here even when a colour table makes the chunk longer.
    std::memcpy(&size, head.data() + at + 8, 4);
    if (size != 40) break;
    uint8_t le[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                     static_cast<uint8_t>(value >> 24)};
    // The field lies 36 bytes into the bitmap header: a tag at 180 puts it at 224. The seek is
    // also needed because a C stream opened for update must be repositioned between reading and
    // writing.
    if (std::fseek(f, static_cast<long>(at + 8 + 36), SEEK_SET) != 0 || std::fwrite(le, 1, 4, f) != 4) {
      err = AVIERR_FILEWRITE;
    }
    break;
  }
  // Closing flushes the buffered bytes, so a failure here means the new value may not have reached
  // the file.
  if (std::fclose(f) != 0) err = AVIERR_FILEWRITE;
  return err;
}

// A zero handler counts as uncompressed too, so no encoder is looked up for it.
bool IsRawHandler(uint32_t fcc) { return fcc == 0 || fcc == kFccDib || fcc == MakeFourCC('d', 'i', 'b', ' '); }

// Works for plain and raw streams as well, since both encoder calls accept a null handle.
void FreeStream(AVIStreamRec* s) {
  ICSeqCompressFrameEnd(&s->vars);
  ICCompressorFree(&s->vars);
  delete s;
}

}  // namespace

void AVIFileInit() { ++AviInitCount; }
void AVIFileExit() {
  if (AviInitCount > 0) --AviInitCount;
}

int32_t AVIFileOpenA(PAVIFILE* file, const char* path, uint32_t mode, void*) {
  if (file == nullptr) return AVIERR_BADPARAM;
  *file = nullptr;
  // Creating and writing must both be asked for; opening an existing file to read or extend it is
  // refused.
  if (path == nullptr || (mode & OF_CREATE) == 0 || (mode & OF_WRITE) == 0) return AVIERR_BADPARAM;
  auto* f = new AVIFileRec;
  f->path = path;
  // The format is named outright, so the path's extension has no say in it.
  if (avformat_alloc_output_context2(&f->fmt, nullptr, "avi", path) < 0 || f->fmt == nullptr) {
    delete f;
    return AVIERR_MEMORY;
  }
  if (avio_open(&f->fmt->pb, path, AVIO_FLAG_WRITE) < 0) {
    avformat_free_context(f->fmt);
    delete f;
    return AVIERR_FILEOPEN;
  }
  *file = f;
  return AVIERR_OK;
}

int32_t AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFO* info) {
  if (stream == nullptr) return AVIERR_BADPARAM;
  *stream = nullptr;
  // The rate and scale must not be zero because each becomes a denominator in AVIStreamSetFormat.
  if (file == nullptr || info == nullptr || info->fccType != kFccVids || info->dwRate == 0 || info->dwScale == 0 ||
      file->headerWritten || !file->streams.empty()) {
    return AVIERR_BADPARAM;
  }
  auto* s = new AVIStreamRec;
  s->file = file;
  s->info = *info;
  file->streams.push_back(s);
  *stream = s;
  return AVIERR_OK;
}

int32_t AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, const AVICOMPRESSOPTIONS* options, void*) {
  if (compressed == nullptr) return AVIERR_BADPARAM;
  *compressed = nullptr;
  if (source == nullptr || options == nullptr || source->compressed) return AVIERR_BADPARAM;
  auto* s = new AVIStreamRec;
  s->file = source->file;
  s->source = source;
  // The stream info is copied, so the timing stays with the compressed stream after the plain one
  // is released.
  s->info = source->info;
  s->options = *options;
  s->compressed = true;
  s->raw = IsRawHandler(options->fccHandler);
  if (!s->raw) {
    s->vars.cbSize = 64;
    s->vars.dwFlags = ICMF_COMPVARS_VALID;
    s->vars.fccType = kFccVidc;
    s->vars.fccHandler = options->fccHandler;
    // An interval of 0 or 1 ends as 1 when ICSeqCompressFrameStart reads it.
    s->vars.lKey = static_cast<int32_t>(options->dwKeyFrameEvery);
    // This finds the encoder but does not start it, as the frame size is not known before
    // AVIStreamSetFormat.
    s->vars.hic = ICOpen(kFccVidc, options->fccHandler, ICMODE_COMPRESS);
    if (s->vars.hic == nullptr) {
      delete s;
      return AVIERR_NOCOMPRESSOR;
    }
  }
  s->file->streams.push_back(s);
  *compressed = s;
  return AVIERR_OK;
}

int32_t AVIStreamSetFormat(PAVISTREAM stream, int32_t pos, const void* format, int32_t size) {
  AVIFileRec* f = FileOf(stream);
  // The size check comes before GetDIBInfo so that a whole header is there to be read.
  if (f == nullptr || format == nullptr || pos != 0 || size < emu::kDIBInfoSize || f->headerWritten) {
    return AVIERR_BADPARAM;
  }
  int32_t colourBytes = 0;
  if (!emu::GetDIBInfo(format, nullptr, &colourBytes, nullptr, nullptr, nullptr, nullptr) ||
      emu::kDIBInfoSize + colourBytes > size) {
    return AVIERR_BADFORMAT;
  }
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, format, sizeof info);
  // Rows have to be uncompressed and bottom-up; a negative height means top-down rows, which would
  // contradict the flipped_raw_rgb option set below.
  if (info.biCompression != w32::BI_RGB || info.biHeight < 0) return AVIERR_BADFORMAT;
  const auto* p = static_cast<const uint8_t*>(format);
  // ICSeqCompressFrameStart keeps the pointer it is given, so it gets the stream's copy and not
  // the caller's buffer. A plain stream has no encoder handle and fails there with
  // AVIERR_BADFORMAT.
  stream->format.assign(p, p + emu::kDIBInfoSize + colourBytes);
  if (!stream->raw && !ICSeqCompressFrameStart(&stream->vars, stream->format.data())) return AVIERR_BADFORMAT;
  AVStream* st = avformat_new_stream(f->fmt, nullptr);
  if (st == nullptr) return AVIERR_MEMORY;
  // The time base is the inverse of the frame rate: dwRate 30000 with dwScale 1001 gives
  // 1001/30000 of a second per sample, about 29.97 frames a second.
  st->time_base = AVRational{static_cast<int>(stream->info.dwScale), static_cast<int>(stream->info.dwRate)};
  st->avg_frame_rate = AVRational{static_cast<int>(stream->info.dwRate), static_cast<int>(stream->info.dwScale)};
  AVCodecParameters* par = st->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  if (stream->raw) {
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->codec_tag = 0;
    par->width = info.biWidth;
    par->height = info.biHeight;
    par->bits_per_coded_sample = info.biBitCount;
    par->format = info.biBitCount == 8   ? AV_PIX_FMT_PAL8
                  : info.biBitCount == 24 ? AV_PIX_FMT_BGR24
                  : info.biBitCount == 32 ? AV_PIX_FMT_BGRA
                  : info.biBitCount == 16 ? AV_PIX_FMT_RGB555
                                          : AV_PIX_FMT_MONOWHITE;
  } else {
    // Setting bit 0x20 in each byte folds capitals to small letters, 'C' 0x43 to 'c' 0x63. ICOpen
    // has already refused handlers outside the two encoders, so what is not Cinepak here is Video
    // 1.
    const bool cinepak = (stream->options.fccHandler | 0x20202020) == kFccCvid;
    par->codec_id = cinepak ? AV_CODEC_ID_CINEPAK : AV_CODEC_ID_MSVIDEO1;
    par->codec_tag = cinepak ? kFccCvid : kFccMsvc;
    // Rounded up to a multiple of four exactly as OpenContext does, so header and encoded frames
    // agree: 318 becomes 320 and 320 stays.
    par->width = (info.biWidth + 3) & ~3;
    par->height = (info.biHeight + 3) & ~3;
    par->bits_per_coded_sample = cinepak ? 24 : 16;
  }
  AVDictionary* opts = nullptr;
  // The frames' own rows are kept bottom-up, as the bitmap header says.
  av_dict_set(&opts, "flipped_raw_rgb", "1", 0);
  const int r = avformat_write_header(f->fmt, &opts);
  // avformat_write_header leaves the options it did not use in the dictionary, so it is freed
  // whether or not the call succeeded.
  av_dict_free(&opts);
  if (r < 0) return AVIERR_BADFORMAT;
  // Both are set after the header has gone out: st opens the stream for AVIStreamWrite, and
  // headerWritten makes the release write the trailer.
  stream->st = st;
  f->headerWritten = true;
  if (stream->raw && info.biBitCount <= 8) f->clrImportant = info.biClrImportant;
  return AVIERR_OK;
}

int32_t AVIStreamWrite(PAVISTREAM stream, int32_t start, int32_t samples, const void* buffer, int32_t size,
                       uint32_t flags, int32_t* samplesWritten, int32_t* bytesWritten) {
  if (samplesWritten != nullptr) *samplesWritten = 0;
  if (bytesWritten != nullptr) *bytesWritten = 0;
  AVIFileRec* f = FileOf(stream);
  if (f == nullptr || stream->st == nullptr || buffer == nullptr || samples != 1 || start < 0) return AVIERR_BADPARAM;
  int32_t full = 0;
  // A larger buffer is accepted, but just the frame's own bytes are taken from it.
  if (!emu::GetDIBInfo(stream->format.data(), nullptr, nullptr, nullptr, nullptr, nullptr, &full) || size < full) {
    return AVIERR_BADPARAM;
  }
  const bool key = (flags & AVIIF_KEYFRAME) != 0;
  const void* data = buffer;
  int32_t n = full;
  if (!stream->raw) {
    int32_t isKey = 0;
    // Zero tells ICSeqCompressFrame that there is no size limit; it comes back as the packet's
    // length.
    n = 0;
    data = ICSeqCompressFrame(&stream->vars, key ? ICCOMPRESS_KEYFRAME : 0, buffer, &isKey, &n);
    if (data == nullptr) return f->error = AVIERR_MEMORY;
  }
  AVPacket* pkt = av_packet_alloc();
  if (pkt == nullptr || av_new_packet(pkt, n) < 0) {
    av_packet_free(&pkt);
    return f->error = AVIERR_MEMORY;
  }
  // The packet gets its own copy, since the data belongs to the caller or sits in the encoder's
  // buffer that the next frame overwrites.
  std::memcpy(pkt->data, data, static_cast<size_t>(n));
  if (stream->raw && !stream->paletteSent && stream->format.size() > static_cast<size_t>(emu::kDIBInfoSize)) {
    // The colour table goes with the first frame (the muxer puts it into the stream's header).
    uint8_t* pal = av_packet_new_side_data(pkt, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
    if (pal != nullptr) {
      std::memset(pal, 0, AVPALETTE_SIZE);
      // Four bytes an entry, so 64 bytes of table give 16 colours; the palette's other entries
      // stay zero.
      const size_t entries = (stream->format.size() - emu::kDIBInfoSize) / 4;
      for (size_t i = 0; i < entries && i < 256; ++i) {
        const uint8_t* e = stream->format.data() + emu::kDIBInfoSize + 4 * i;
        // Table entries are stored blue, green, red: bytes 10 20 30 (hex) become 0xFF302010,
        // opaque, in the machine's byte order as libavcodec expects.
        const uint32_t argb = 0xFF000000u | uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
        std::memcpy(pal + 4 * i, &argb, 4);
      }
    }
    stream->paletteSent = true;
  }
  pkt->stream_index = stream->st->index;
  // The muxer may replace the stream's time base when it writes the header, so the sample number
  // is converted from the rate asked for to the one in force.
  pkt->pts = pkt->dts = av_rescale_q(start, AVRational{static_cast<int>(stream->info.dwScale),
                                                       static_cast<int>(stream->info.dwRate)},
                                     stream->st->time_base);
  pkt->duration = 1;
  // The caller's flag decides, not isKey, so a key frame that the encoder places on its own is not
  // marked.
  if (key) pkt->flags |= AV_PKT_FLAG_KEY;
  const int r = av_write_frame(f->fmt, pkt);
  av_packet_free(&pkt);
  // Output is buffered, so a failed disk write may show in the I/O context's error and not in the
  // result of av_write_frame.
  if (r < 0 || f->fmt->pb->error < 0) return f->error = AVIERR_FILEWRITE;
  if (samplesWritten != nullptr) *samplesWritten = 1;
  if (bytesWritten != nullptr) *bytesWritten = n;
  return AVIERR_OK;
}

uint32_t AVIStreamRelease(PAVISTREAM stream) {
  if (stream == nullptr) return 0;
  AVIFileRec* f = stream->file;
  if (stream->compressed) {
    // The encoder ends with its stream; the muxer's stream stays with the file.
    ICSeqCompressFrameEnd(&stream->vars);
    ICCompressorFree(&stream->vars);
  }
  // The slot is emptied so that AVIFileReleaseError does not free the stream a second time.
  if (f != nullptr) {
    for (auto& s : f->streams) {
      if (s == stream) s = nullptr;
    }
  }
  delete stream;
  return 0;
}

int32_t AVIFileReleaseError(PAVIFILE file) {
  if (file == nullptr) return AVIERR_OK;
  // Stream pointers still held by the caller are dead after this.
  for (AVIStreamRec* s : file->streams) {
    if (s != nullptr) FreeStream(s);
  }
  int32_t err = file->error;
  // libavformat allows a trailer only after a header that succeeded. From here on the first error
  // found is the one kept.
  if (file->headerWritten && av_write_trailer(file->fmt) < 0 && err == AVIERR_OK) err = AVIERR_FILEWRITE;
  if (file->fmt->pb != nullptr) {
    // Read before avio_closep, which frees the context holding the error.
    if (file->fmt->pb->error < 0 && err == AVIERR_OK) err = AVIERR_FILEWRITE;
    if (avio_closep(&file->fmt->pb) < 0 && err == AVIERR_OK) err = AVIERR_FILEWRITE;
  }
  avformat_free_context(file->fmt);
  // Done last because it reopens the path itself and needs the finished, closed file; after an
  // error it is left out.
  if (err == AVIERR_OK && file->clrImportant >= 0) err = PatchClrImportant(file->path, static_cast<uint32_t>(file->clrImportant));
  delete file;
  return err;
}

uint32_t AVIFileRelease(PAVIFILE file) {
  AVIFileReleaseError(file);
  return 0;
}

}  // namespace vfw
