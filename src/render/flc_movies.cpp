/*
 * Builds an FLC animation on disk one frame per call, coding each new bitmap against the one
 * before it. WriteFLCMovie reads the bitmap into a frame, has the chunk writers code its colours
 * and pixels into byte vectors, wraps these in a frame chunk and writes it to the movie. After the
 * newest frame there is always a ring frame leading back to the first, and the next call
 * overwrites it. No state stays in memory between calls: a scratch file keeps the first and
 * previous bitmaps, and the movie's own header gives the frame count. The call for the first frame
 * must therefore come before the others, and the frames land in the order of the calls.
 */
#include "render/flc_movies.h"

#include <cstring>
#include <ctime>
#include <new>

#include "platform/toolbox/files.h"
#include "platform/win32/dib_types.h"

namespace {

constexpr int32_t kFlcHeaderSize = 128;
constexpr int32_t kFlcFrameHeader = 16;
constexpr uint16_t kFlcMagic = 0xAF12;
constexpr uint16_t kFlcFrameType = 0xF1FA;

// Numbers go out low byte first whatever the host's byte order, so 0xF1FA becomes FA F1.
void FlcPut16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
void FlcPut32(std::vector<uint8_t>* out, uint32_t v) {
  FlcPut16(out, v & 0xFFFF);
  FlcPut16(out, v >> 16);
}
// Overwrites bytes that are already there; the vector must reach at least at + 2, since nothing is
// appended or checked.
void FlcSet16(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  (*out)[at] = static_cast<uint8_t>(v);
  (*out)[at + 1] = static_cast<uint8_t>(v >> 8);
}
void FlcSet32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  FlcSet16(out, at, v & 0xFFFF);
  FlcSet16(out, at + 2, v >> 16);
}
void FlcSet16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void FlcSet32(uint8_t* p, uint32_t v) {
  FlcSet16(p, v & 0xFFFF);
  FlcSet16(p + 2, v >> 16);
}
uint32_t FlcGet32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t FlcGet16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Begins a sub-chunk (size, type, and the count word for types 4 and 7): its offset in out.
size_t BeginChunk(std::vector<uint8_t>* out, uint16_t type, bool counted) {
  // The offset, not a pointer, is handed back because the vector may move while the chunk's data
  // is appended. Size and count are zeros until EndChunk fills them in.
  const size_t at = out->size();
  FlcPut32(out, 0);
  FlcPut16(out, type);
  if (counted) FlcPut16(out, 0);
  return at;
}
// The size covers the chunk's own header. The count word sits at offset 6, after four bytes of
// size and two of type, so counted must be the same as in BeginChunk.
void EndChunk(std::vector<uint8_t>* out, size_t at, bool counted, uint32_t count) {
  FlcSet32(out, at, static_cast<uint32_t>(out->size() - at));
  if (counted) FlcSet16(out, at + 6, count);
}

// Here i counts pairs of pixels, not pixels. FlcPut16 writes such a word back in the same byte
// order, so the two pixels keep their places.
uint16_t Word(const uint8_t* row, int32_t i) { return static_cast<uint16_t>(row[2 * i] | row[2 * i + 1] << 8); }

// One changed row of a difference chunk: its packet count word, then the packets over its
// floor(width / 2) words.
void CodeDeltaRow(const uint8_t* prev, const uint8_t* cur, int32_t width, std::vector<uint8_t>* out) {
  // An odd last pixel is in none of these words; WriteDeltaChunk writes it before calling here.
  // Example: with width 8 and only word 2 changed, the row becomes packet count 1, skip 4, count 1
  // and the word.
  const int32_t w = width / 2;
  const size_t countAt = out->size();
  FlcPut16(out, 0);
  uint32_t packets = 0;
  int32_t x = 0;
  while (x < w) {
    int32_t s = 0;
    while (x < w && Word(cur, x) == Word(prev, x)) {
      // A skip is stored in bytes in one byte, so 127 words (254) is the longest that fits. If the
      // rest of the row is equal nothing more is written, as the end of a row needs no packet.
      if (s == 127) {
        bool restEqual = true;
        for (int32_t i = x; i < w && restEqual; ++i) restEqual = Word(cur, i) == Word(prev, i);
        if (restEqual) {
          x = w;
          break;
        }
        // A packet of count 0 only moves forward. x stays where it is, and the word there is
        // tested again with s back at 0.
        out->push_back(254);
        out->push_back(0);
        ++packets;
        s = 0;
      } else {
        ++s;
        ++x;
      }
    }
    if (x >= w) break;
    // d is the length of the stretch of changed words from x; the loop below splits it into
    // literals and runs.
    int32_t d = 0;
    while (x + d < w && Word(cur, x + d) != Word(prev, x + d)) ++d;
    uint8_t skip = static_cast<uint8_t>(2 * s);
    // Writes count words from x and moves x past them. Only the first packet of a stretch carries
    // the skip; the following ones start where the last ended, so skip drops to 0. The caller must
    // reset lit itself.
    auto literal = [&](int32_t count) {
      out->push_back(skip);
      out->push_back(static_cast<uint8_t>(count));
      for (int32_t i = 0; i < count; ++i) FlcPut16(out, Word(cur, x + i));
      skip = 0;
      ++packets;
      x += count;
    };
    // Within the loop x is the first word not yet written, lit the words waiting for a literal,
    // and j the words of the stretch dealt with, waiting ones included; x + lit is thus the next
    // word to look at.
    int32_t lit = 0, j = 0;
    while (j < d) {
      int32_t r = 1;
      const uint16_t v = Word(cur, x + lit);
      while (r < d - j && Word(cur, x + lit + r) == v) ++r;
      // A run packet takes four bytes however long it is, and breaking a literal for it can cost
      // two more for the next packet's skip and count. Five equal words would take ten bytes as
      // literals, so the run is shorter even then.
      if (r >= 5) {
        // The waiting words come before the run, so they must go out first; this also brings x to
        // the start of the run.
        if (lit > 0) {
          literal(lit);
          lit = 0;
        }
        const int32_t run = r < 127 ? r : 127;
        out->push_back(skip);
        // A negative count marks a run of one word. It is capped at 127 to fit a signed byte: 200
        // equal words become a run of 127 and, on the next turn, one of 73.
        out->push_back(static_cast<uint8_t>(-run));
        FlcPut16(out, v);
        skip = 0;
        ++packets;
        x += run;
        j += run;
      } else if (lit == 127) {
        literal(127);
        lit = 0;
      } else {
        ++lit;
        ++j;
      }
    }
    if (lit > 0) literal(lit);
  }
  // The packet count is known only now, so the word reserved at the start of the row is filled in
  // last. It stays 0 for a row in which only the odd last pixel changed.
  FlcSet16(out, countAt, packets);
}

// A frame in memory: its header, palette (entries of 4 bytes) and one byte a pixel, top row first.
struct FlcFrame {
  w32::BITMAPINFOHEADER info{};
  int32_t entries = 0;
  std::vector<uint8_t> palette;
  // The rows follow each other without padding, exactly biWidth bytes apart, unlike the rows of a
  // bitmap.
  std::vector<uint8_t> pixels;
};

// The entries of a header's colour table; 0 when the header is not one this writer takes.
int32_t HeaderEntries(const w32::BITMAPINFOHEADER& info) {
  if (info.biSize != 40 || info.biPlanes != 1 || info.biCompression != w32::BI_RGB) return 0;
  if (info.biBitCount != 1 && info.biBitCount != 4 && info.biBitCount != 8) return 0;
  // A height below 1 is refused, which also shuts out bitmaps stored top row first, as these have
  // a negative height. ReadFrame can thus take the rows as bottom first.
  if (info.biWidth < 1 || info.biWidth > kMaxFLCSide || info.biHeight < 1 || info.biHeight > kMaxFLCSide) return 0;
  const uint32_t most = 1u << info.biBitCount;
  if (info.biClrUsed > most) return 0;
  // A biClrUsed of 0 means a full table: 2, 16 or 256 entries for 1, 4 or 8 bits.
  return static_cast<int32_t>(info.biClrUsed != 0 ? info.biClrUsed : most);
}

// Bitmap rows are padded to whole groups of four bytes: 5 pixels of 8 bits give (40 + 31) / 32 * 4
// = 8 bytes. The 64-bit arithmetic keeps the product from overflowing.
int64_t RowLength(const w32::BITMAPINFOHEADER& info) { return (int64_t{info.biWidth} * info.biBitCount + 31) / 32 * 4; }

// The bytes of a packed bitmap of the header: header, table and rows.
int64_t PackedSize(const w32::BITMAPINFOHEADER& info, int32_t entries) {
  return 40 + int64_t{entries} * 4 + RowLength(info) * info.biHeight;
}

// Reads a packed bitmap held in bytes (available of them) into a frame; false when it is not a
// whole bitmap this writer takes.
bool ReadFrame(const uint8_t* dib, int64_t available, FlcFrame* f) {
  if (dib == nullptr || available < 40) return false;
  std::memcpy(&f->info, dib, sizeof f->info);
  f->entries = HeaderEntries(f->info);
  // The full size is checked before the table or any row is touched, so all reads below stay
  // within the available bytes.
  if (f->entries == 0 || PackedSize(f->info, f->entries) > available) return false;
  f->palette.assign(dib + 40, dib + 40 + 4 * f->entries);
  const int32_t w = f->info.biWidth, h = f->info.biHeight, bits = f->info.biBitCount;
  const int64_t rowLen = RowLength(f->info);
  try {
    f->pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const uint8_t* rows = dib + 40 + 4 * f->entries;
  for (int32_t y = 0; y < h; ++y) {
    // The bitmap's last stored row is the top one, so row y of the frame comes from stored row h -
    // 1 - y.
    const uint8_t* row = rows + (h - 1 - y) * rowLen;
    uint8_t* dst = f->pixels.data() + static_cast<size_t>(y) * w;
    if (bits == 8) {
      std::memcpy(dst, row, static_cast<size_t>(w));
    } else {
      const int perByte = 8 / bits;
      for (int32_t x = 0; x < w; ++x) {
        // The leftmost pixel is in the highest bits. With 4 bits, x = 0 gives shift 4 and x = 1
        // gives shift 0.
        const int shift = 8 - bits * (x % perByte + 1);
        dst[x] = static_cast<uint8_t>((row[x / perByte] >> shift) & ((1 << bits) - 1));
      }
    }
  }
  return true;
}

// The two files of one call.
struct FlcFiles {
  // 0 stands for a file that is not open; Close relies on it.
  int16_t movie = 0;
  int16_t scratch = 0;
};

// A short read counts as a failure, so on true the whole of dest is filled.
bool ReadAt(int16_t ref, int32_t pos, int32_t count, void* dest) {
  if (tb::SetFPos(ref, tb::fsFromStart, pos) != tb::noErr) return false;
  int32_t n = count;
  return tb::FSRead(ref, &n, dest) == tb::noErr && n == count;
}
// A negative pos writes on from the current position, which lets pieces be written one after
// another. A short write is a failure.
bool WriteAt(int16_t ref, int32_t pos, const void* data, int64_t count) {
  if (count > INT32_MAX || (pos >= 0 && tb::SetFPos(ref, tb::fsFromStart, pos) != tb::noErr)) return false;
  int32_t n = static_cast<int32_t>(count);
  return tb::FSWrite(ref, &n, data) == tb::noErr && n == count;
}

// A copy of a frame kept in the scratch file at offset `at`, at most `room` bytes.
bool ReadScratchFrame(int16_t ref, int32_t at, int64_t room, FlcFrame* f) {
  // The header is read alone first, because the bitmap's size follows from it; the whole is then
  // read again from the same offset once it is known to fit the room.
  if (room < 40) return false;
  uint8_t head[40];
  if (!ReadAt(ref, at, 40, head)) return false;
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, head, sizeof info);
  const int32_t entries = HeaderEntries(info);
  if (entries == 0) return false;
  const int64_t size = PackedSize(info, entries);
  if (size > room) return false;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return ReadAt(ref, at, static_cast<int32_t>(size), bytes.data()) && ReadFrame(bytes.data(), size, f);
}

// A frame chunk: its header, then the sub-chunks.
std::vector<uint8_t> FrameChunk(const std::vector<std::vector<uint8_t>>& subs) {
  std::vector<uint8_t> out;
  FlcPut32(&out, 0);
  FlcPut16(&out, kFlcFrameType);
  FlcPut16(&out, 0);
  out.insert(out.end(), 8, 0);
  uint32_t count = 0;
  for (const auto& s : subs) {
    if (s.empty()) continue;
    out.insert(out.end(), s.begin(), s.end());
    ++count;
  }
  FlcSet32(&out, 0, static_cast<uint32_t>(out.size()));
  FlcSet16(&out, 6, count);
  return out;
}

// Putting the references back to 0 makes a second call do nothing.
void Close(FlcFiles* files) {
  if (files->movie != 0) tb::FSClose(files->movie);
  if (files->scratch != 0) tb::FSClose(files->scratch);
  files->movie = files->scratch = 0;
}

// Makes a length-prefixed string. pascal must hold the text and one byte more, and the text may
// have at most 255 characters.
void CopyName(const char* text, uint8_t* pascal) {
  const size_t n = std::strlen(text);
  pascal[0] = static_cast<uint8_t>(n);
  std::memcpy(pascal + 1, text, n);
}

}  // namespace

bool WriteColorChunk(const std::vector<uint8_t>& previous, int32_t previousEntries, const std::vector<uint8_t>& current,
                      int32_t currentEntries, std::vector<uint8_t>* out) {
  // Only the m entries both tables have can be compared. Entries beyond the previous table always
  // count as new, while a table that merely got shorter gives no chunk: out is untouched and the
  // result is false.
  const int32_t o = previousEntries, n = currentEntries, m = o < n ? o : n;
  auto differs = [&](int32_t i) { return std::memcmp(previous.data() + 4 * i, current.data() + 4 * i, 4) != 0; };
  bool any = false;
  for (int32_t i = 0; i < m && !any; ++i) any = differs(i);
  if (!any && n <= o) return false;
  const size_t at = BeginChunk(out, 4, true);
  uint32_t packets = 0;
  int32_t end = 0;
  // A packet is the number of entries skipped since the last packet, the number of colours and the
  // colours. With entries 3, 4 and 10 changed, the packets start with 3, 2 and then 5, 1.
  auto packet = [&](int32_t start, int32_t count) {
    out->push_back(static_cast<uint8_t>(start - end));
    // 256 does not fit a byte and is written as 0; no packet has a true count of 0.
    out->push_back(static_cast<uint8_t>(count == 256 ? 0 : count));
    for (int32_t i = start; i < start + count; ++i) {
      // The bitmap's table holds blue, green, red and a spare byte; the movie wants red, green,
      // blue.
      out->push_back(current[4 * i + 2]);
      out->push_back(current[4 * i + 1]);
      out->push_back(current[4 * i]);
    }
    end = start + count;
    ++packets;
  };
  for (int32_t i = 0; i < m;) {
    if (!differs(i)) {
      ++i;
      continue;
    }
    int32_t j = i;
    while (j < m && differs(j)) ++j;
    packet(i, j - i);
    i = j;
  }
  if (n > o) packet(o, n - o);
  EndChunk(out, at, true, packets);
  return true;
}

// Codes the whole image without reference to another, so it can start a movie. The row 5 5 5 7 8
// becomes 0, then 3 5 for the run, then 254 7 8 for two literals; the signs are the reverse of
// those in a difference chunk.
bool WriteBRunChunk(const uint8_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>* out) {
  const size_t at = BeginChunk(out, 15, false);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * width;
    // Each row starts with a packet count byte that is left at 0, so a row's end is found from the
    // width.
    out->push_back(0);
    int32_t x = 0, litStart = 0, lit = 0;
    auto literal = [&]() {
      out->push_back(static_cast<uint8_t>(-lit));
      out->insert(out->end(), row + litStart, row + litStart + lit);
      litStart += lit;
      lit = 0;
    };
    while (x < width) {
      int32_t r = 1;
      while (x + r < width && row[x + r] == row[x]) ++r;
      // A run packet takes two bytes, so two equal pixels gain nothing over a literal and only
      // three or more become a run.
      if (r >= 3) {
        if (lit > 0) literal();
        const int32_t run = r < 127 ? r : 127;
        out->push_back(static_cast<uint8_t>(run));
        out->push_back(row[x]);
        x += run;
        litStart = x;
      } else if (lit == 127) {
        literal();
      } else {
        ++lit;
        ++x;
      }
    }
    if (lit > 0) literal();
  }
  EndChunk(out, at, false, 0);
  return true;
}

bool WriteDeltaChunk(const uint8_t* previous, const uint8_t* current, int32_t width, int32_t height,
                      std::vector<uint8_t>* out) {
  auto rowOf = [&](const uint8_t* p, int32_t y) { return p + static_cast<size_t>(y) * width; };
  int32_t lastChanged = -1;
  for (int32_t y = 0; y < height; ++y) {
    if (std::memcmp(rowOf(previous, y), rowOf(current, y), static_cast<size_t>(width)) != 0) lastChanged = y;
  }
  // Equal images give no chunk at all. Otherwise the rows after the last changed one are left out
  // below.
  if (lastChanged < 0) return false;
  const size_t at = BeginChunk(out, 7, true);
  uint32_t lines = 0;
  int32_t skipped = 0;
  for (int32_t y = 0; y <= lastChanged; ++y) {
    const uint8_t* p = rowOf(previous, y);
    const uint8_t* c = rowOf(current, y);
    if (std::memcmp(p, c, static_cast<size_t>(width)) == 0) {
      ++skipped;
      continue;
    }
    if (skipped > 0) {
      // Equal rows before a changed one are written as one negative word: three give 65533. This
      // word is not counted in lines, which holds only the rows that have packets.
      FlcPut16(out, static_cast<uint16_t>(-skipped));
      skipped = 0;
    }
    // The high bit marks this word as the last pixel's value instead of a packet count, so it has
    // to come before the row's count word.
    if ((width & 1) != 0 && p[width - 1] != c[width - 1]) FlcPut16(out, 0x8000u + c[width - 1]);
    CodeDeltaRow(p, c, width, out);
    ++lines;
  }
  EndChunk(out, at, true, lines);
  return true;
}

bool WriteFLCFrameData(int16_t kind, const uint8_t* previous, const uint8_t* current, int32_t width, int32_t height,
                       std::vector<uint8_t>* out) {
  // Kind 7 forces differences, 15 and 16 the full image, and 0 picks between them. The result is
  // true even if nothing was written, so the caller must look at out.
  if (kind == 7) {
    WriteDeltaChunk(previous, current, width, height, out);
  } else if (kind == 15 || kind == 16) {
    WriteBRunChunk(current, width, height, out);
  } else if (kind == 0) {
    const size_t at = out->size();
    WriteDeltaChunk(previous, current, width, height, out);
    // A difference chunk bigger than the raw pixels and a 6-byte chunk header is dropped for the
    // run-length one. For 320 x 200 the limit is 64006 bytes. Cutting back to at keeps whatever
    // out held before.
    if (static_cast<int64_t>(out->size() - at) > int64_t{width} * height + 6) {
      out->resize(at);
      WriteBRunChunk(current, width, height, out);
    }
  }
  return true;
}

bool WriteFLCMovie(tb::ConstStringPtr name, int16_t movieVol, int32_t movieDir, int16_t scratchVol,
                   int32_t scratchDir, const void* dib, int32_t dibSize, int16_t frame, int16_t first,
                   int16_t last) {
  uint8_t scratchName[32];
  CopyName("FLCTemp.tmp", scratchName);
  FlcFiles files;
  // Any failure also removes the scratch file, so the movie cannot be continued afterwards and has
  // to start again from its first frame. The files are closed before the deletion.
  auto fail = [&]() {
    Close(&files);
    tb::HDelete(scratchVol, scratchDir, scratchName);
    return false;
  };
  if (name == nullptr || name[0] == 0 || dib == nullptr || dibSize <= 0) return fail();
  FlcFrame cur;
  if (!ReadFrame(static_cast<const uint8_t*>(dib), dibSize, &cur)) return fail();
  const int32_t w = cur.info.biWidth, h = cur.info.biHeight;
  // Only this many bytes of dib are stored, even if dibSize is larger.
  const int64_t curSize = PackedSize(cur.info, cur.entries);
  std::vector<uint8_t> header(kFlcHeaderSize, 0);
  FlcFrame prev;    // the previous frame (none on the first frame)
  FlcFrame firstF;  // the first frame of the movie
  int32_t s = 0;
  int32_t frames = 0;
  int32_t ringAt = 0;
  const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  if (frame == first) {
    // A scratch file left over from an earlier run would make HCreate fail, so it is deleted
    // first; its absence is no error.
    tb::HDelete(scratchVol, scratchDir, scratchName);
    if (tb::HCreate(scratchVol, scratchDir, scratchName, tb::FourCC("CVMX"), tb::FourCC("TMP ")) != tb::noErr ||
        tb::HOpen(scratchVol, scratchDir, scratchName, tb::fsRdWrPerm, &files.scratch) != tb::noErr) {
      return fail();
    }
    // The scratch file holds s in 4 bytes, the first bitmap from offset 4 and the previous one
    // from s + 4. Here both are this bitmap. Later calls replace only the second and cut the file
    // behind it, as its colour table may differ in length.
    s = static_cast<int32_t>(curSize);
    uint8_t size[4];
    FlcSet32(size, static_cast<uint32_t>(s));
    if (!WriteAt(files.scratch, 0, size, 4) || !WriteAt(files.scratch, -1, dib, curSize) ||
        !WriteAt(files.scratch, -1, dib, curSize)) {
      return fail();
    }
    tb::HDelete(movieVol, movieDir, name);
    if (tb::HCreate(movieVol, movieDir, name, tb::FourCC("CVMX"), tb::FourCC("FLC ")) != tb::noErr ||
        tb::HOpen(movieVol, movieDir, name, tb::fsRdWrPerm, &files.movie) != tb::noErr) {
      return fail();
    }
    FlcSet16(&header, 4, kFlcMagic);
    FlcSet16(&header, 8, static_cast<uint32_t>(w));
    FlcSet16(&header, 10, static_cast<uint32_t>(h));
    FlcSet16(&header, 12, 8);
    FlcSet32(&header, 16, 60);
    FlcSet32(&header, 22, now);
    std::memcpy(header.data() + 26, "CVMX", 4);
    FlcSet16(&header, 38, 1);
    FlcSet16(&header, 40, 1);
    FlcSet32(&header, 80, kFlcHeaderSize);
    // This header still has a frame count of 0; the full one is written at the end of the call,
    // once the chunks are in the file.
    if (!WriteAt(files.movie, 0, header.data(), kFlcHeaderSize)) return fail();
    std::vector<uint8_t> colour, brun;
    WriteColorChunk({}, 0, cur.palette, cur.entries, &colour);
    WriteFLCFrameData(15, nullptr, cur.pixels.data(), w, h, &brun);
    const std::vector<uint8_t> chunk = FrameChunk({colour, brun});
    if (!WriteAt(files.movie, kFlcHeaderSize, chunk.data(), static_cast<int64_t>(chunk.size()))) return fail();
    ringAt = kFlcHeaderSize + static_cast<int32_t>(chunk.size());
    // The second frame's offset is already known: the ring frame stands there now, and the next
    // call puts the second frame in its place.
    FlcSet32(&header, 84, static_cast<uint32_t>(ringAt));
    firstF = cur;
  } else {
    if (tb::HOpen(scratchVol, scratchDir, scratchName, tb::fsRdWrPerm, &files.scratch) != tb::noErr ||
        tb::HOpen(movieVol, movieDir, name, tb::fsRdWrPerm, &files.movie) != tb::noErr) {
      return fail();
    }
    int32_t scratchEnd = 0, movieEnd = 0;
    uint8_t size[4];
    if (tb::GetEOF(files.scratch, &scratchEnd) != tb::noErr || tb::GetEOF(files.movie, &movieEnd) != tb::noErr ||
        !ReadAt(files.scratch, 0, 4, size)) {
      return fail();
    }
    s = static_cast<int32_t>(FlcGet32(size));
    // The first bitmap must lie wholly within the scratch file, which also makes the offset s + 4
    // below valid.
    if (s < 40 || int64_t{s} + 4 > scratchEnd) return fail();
    if (!ReadScratchFrame(files.scratch, 4, s, &firstF) ||
        !ReadScratchFrame(files.scratch, s + 4, int64_t{scratchEnd} - s - 4, &prev)) {
      return fail();
    }
    // The difference coder walks both images with one width and height, so unequal sizes would
    // read outside the pixels. The number of colours may differ.
    if (prev.info.biBitCount != cur.info.biBitCount || prev.info.biWidth != w || prev.info.biHeight != h ||
        firstF.info.biWidth != w || firstF.info.biHeight != h) {
      return fail();
    }
    if (movieEnd < kFlcHeaderSize || !ReadAt(files.movie, 0, kFlcHeaderSize, header.data())) return fail();
    frames = FlcGet16(header.data() + 6);
    if (FlcGet16(header.data() + 4) != kFlcMagic || FlcGet16(header.data() + 8) != w || FlcGet16(header.data() + 10) != h ||
        frames < 1 || frames > kMaxFLCFrames) {
      return fail();
    }
    // The 4000th frame is refused before anything is written: the movie stays as it was.
    if (frames + 1 > kMaxFLCFrames) return fail();
    // Pass over the frames: each chunk at least its header and inside the file. The sizes are read
    // through a block of the file (the frames of small changes are short: one read covers many).
    int32_t pos = kFlcHeaderSize;
    std::vector<uint8_t> block(65536);
    int32_t blockStart = -1, blockLen = 0;
    for (int32_t i = 0; i < frames; ++i) {
      // A new block is read when the 4 size bytes at pos are not all in the current one, so a size
      // that straddles a block's end is read whole.
      if (blockStart < 0 || pos < blockStart || int64_t{pos} + 4 > int64_t{blockStart} + blockLen) {
        const int32_t want = movieEnd - pos < 65536 ? movieEnd - pos : 65536;
        if (want < 4 || !ReadAt(files.movie, pos, want, block.data())) return fail();
        blockStart = pos;
        blockLen = want;
      }
      const uint32_t n = FlcGet32(block.data() + (pos - blockStart));
      // The minimum keeps pos moving forward and the maximum keeps it from passing the file's end,
      // so damaged sizes cannot make the walk loop or run away.
      if (n < kFlcFrameHeader || n > static_cast<uint32_t>(movieEnd - pos)) return fail();
      pos += static_cast<int32_t>(n);
    }
    // Past the counted frames stands the old ring frame, which the new frame now overwrites.
    ringAt = pos;
    std::vector<uint8_t> colour, pixels;
    WriteColorChunk(prev.palette, prev.entries, cur.palette, cur.entries, &colour);
    WriteFLCFrameData(0, prev.pixels.data(), cur.pixels.data(), w, h, &pixels);
    const std::vector<uint8_t> chunk = FrameChunk({colour, pixels});
    // File positions are signed 32-bit numbers, so the chunk's end is worked out in 64 bits before
    // anything is cast or written.
    if (int64_t{ringAt} + static_cast<int64_t>(chunk.size()) > INT32_MAX) return fail();
    if (!WriteAt(files.movie, ringAt, chunk.data(), static_cast<int64_t>(chunk.size()))) return fail();
    ringAt += static_cast<int32_t>(chunk.size());
  }
  // The ring frame is not part of this count, and the walk above relies on that to stop in front
  // of it.
  ++frames;
  // The ring frame: from this frame back to the first.
  std::vector<uint8_t> colour, delta;
  // The current frame is the old state here and the first the new one. On the first call the two
  // are equal, so the ring frame is a bare 16-byte header.
  WriteColorChunk(cur.palette, cur.entries, firstF.palette, firstF.entries, &colour);
  WriteFLCFrameData(7, cur.pixels.data(), firstF.pixels.data(), w, h, &delta);
  const std::vector<uint8_t> ring = FrameChunk({colour, delta});
  if (int64_t{ringAt} + static_cast<int64_t>(ring.size()) > INT32_MAX) return fail();
  if (!WriteAt(files.movie, ringAt, ring.data(), static_cast<int64_t>(ring.size()))) return fail();
  // The file is cut here as well, because the new frame and ring together can be shorter than the
  // old ring frame they replace.
  const int32_t end = ringAt + static_cast<int32_t>(ring.size());
  FlcSet32(&header, 0, static_cast<uint32_t>(end));
  FlcSet16(&header, 6, static_cast<uint32_t>(frames));
  FlcSet16(&header, 14, 3);
  // This time changes with each call, while the one at offset 22 is set on the first and
  // afterwards comes back with the header read from the movie.
  FlcSet32(&header, 30, now);
  std::memcpy(header.data() + 34, "CVMX", 4);
  if (!WriteAt(files.movie, 0, header.data(), kFlcHeaderSize) || tb::SetEOF(files.movie, end) != tb::noErr) {
    return fail();
  }
  // This frame becomes the previous one for the next call.
  if (!WriteAt(files.scratch, s + 4, dib, curSize) || tb::SetEOF(files.scratch, static_cast<int32_t>(s + 4 + curSize)) != tb::noErr) {
    return fail();
  }
  Close(&files);
  // The scratch file is needed until the last frame is coded; it goes only after Close has let go
  // of it. A movie of one frame passes here too.
  if (frame == last) tb::HDelete(scratchVol, scratchDir, scratchName);
  tb::FlushVol(nullptr, movieVol);
  return true;
}
