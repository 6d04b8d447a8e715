#include "output/vector_fonts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "base/keyed_record_file.h"
#include "database/record_store.h"
#include "output/driver_files.h"
#include "output/font_registry.h"
#include "output/plot_text.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/script_text.h"
#include "platform/toolbox/text.h"

namespace {

constexpr int32_t kVFFileType = tb::FourCC("CVVF");
constexpr int32_t kVFCreator = tb::FourCC("CVFN");
constexpr int32_t kVFWict = tb::FourCC("WICT");
constexpr int32_t kVFGlyphs = tb::FourCC("BXFN");
constexpr int32_t kVFWidths = tb::FourCC("CVFW");
constexpr int32_t kVFKanji = tb::FourCC("CVFJ");
constexpr int32_t kVFPart1 = tb::FourCC("BXF1");
constexpr int32_t kVFPart2 = tb::FourCC("BXF2");
constexpr int32_t kVFHangulTable = tb::FourCC("HTBL");
constexpr int16_t kVFHangulTableId = 1;
constexpr int16_t kVFScriptJapanese = 1;
constexpr int16_t kVFScriptKorean = 3;
constexpr int16_t kVFScriptRunProportional = 4;
constexpr uintmax_t kVFMaxStrokeFileSize = 64u << 20;
constexpr tb::ResType kVFResType = tb::FourCC("GVEC");
constexpr int16_t kVFDefaultFont = -512;
constexpr int32_t kVFWictNameAt = 514;
constexpr int32_t kVFEntriesAt = 3;
constexpr int32_t kVFEntrySize = 5;
constexpr int32_t kVFMaxOffset = 32768;
constexpr int32_t kVFMaxEntries = 65536;
constexpr uintmax_t kVFMaxFileSize = 16u << 20;
constexpr double kVFDotRadius = 0.02;
constexpr double kVFHalfPi = 1.57079632679489661923;
constexpr const char* kVFFolderName = "Vector Fonts";

int16_t VFGet16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
uint32_t VFGet32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

// A glyph table in character order: entry c is the glyph drawn for character code c.
struct VectGlyphTable {
  uint8_t heightUnits = 0, widthUnits = 0;
  std::vector<uint8_t> bytes;  // the whole 'BXFN' record
  struct Entry {
    int32_t offset;  // of the stroke bytes in bytes; bytes.size() for an empty glyph
    uint8_t width;
  };
  std::array<Entry, 256> entries{};
};

namespace {

struct VFWidthEntry {
  int16_t percent;
  std::string name;
};
struct VFWidthTable {
  int16_t script = 0, region = 0, defaultFlag = 0;
  std::vector<VFWidthEntry> entries;
};

struct VectFontRec {
  int16_t fontId;
  int32_t source;  // 0 or more: index of the font file; below -1: ~ the 'GVEC' resource id
  int16_t script;
  std::string name;
  bool hasWidths = false;
  VFWidthTable widths;
  std::unique_ptr<VectGlyphTable> glyphs;  // read on first use
  bool glyphsTried = false;
};

std::string gVFFolder;
int16_t gVFResFile = 0;  // the resource file of the 'GVEC' images; 0: every open resource file
std::vector<std::string> gVFFiles;
std::vector<VectFontRec> gVFFonts;

// A record-file image of the right type, creator and version (the record reader checks the rest).
bool VFImageFits(tb::Handle image) {
  if (image == nullptr || *image == nullptr || tb::GetHandleSize(image) < kRecHeaderSize) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(*image);
  return static_cast<int32_t>(VFGet32(p)) == kVFFileType && static_cast<int32_t>(VFGet32(p + 4)) == kVFCreator &&
         static_cast<int32_t>(VFGet32(p + 8)) == kRecFileVersion;
}

tb::Handle VFReadFileImage(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size < static_cast<uintmax_t>(kRecHeaderSize) || size > kVFMaxFileSize) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(size));
  if (h == nullptr) return nullptr;
  if (!in.read(*h, static_cast<std::streamsize>(size))) {
    tb::DisposeHandle(h);
    return nullptr;
  }
  if (!VFImageFits(h)) {
    tb::DisposeHandle(h);
    return nullptr;
  }
  return h;
}

// 'GVEC' lookups in the font module's resource file alone when one is named, else along the chain.
class VFResScope {
 public:
  VFResScope() : saved_(tb::CurResFile()) {
    if (gVFResFile != 0) tb::UseResFile(gVFResFile);
  }
  ~VFResScope() {
    if (gVFResFile != 0) tb::UseResFile(saved_);
  }
  VFResScope(const VFResScope&) = delete;
  VFResScope& operator=(const VFResScope&) = delete;
  int16_t Count() const { return gVFResFile != 0 ? tb::Count1Resources(kVFResType) : tb::CountResources(kVFResType); }
  tb::Handle At(int16_t i) const {
    return gVFResFile != 0 ? tb::Get1IndResource(kVFResType, i) : tb::GetIndResource(kVFResType, i);
  }
  tb::Handle Get(int16_t id) const {
    return gVFResFile != 0 ? tb::Get1Resource(kVFResType, id) : tb::GetResource(kVFResType, id);
  }

 private:
  int16_t saved_;
};

// The image of a font's source (the caller releases it with VFReleaseImage).
tb::Handle VFSourceImage(int32_t source) {
  if (source >= 0) {
    return static_cast<size_t>(source) < gVFFiles.size() ? VFReadFileImage(gVFFiles[static_cast<size_t>(source)])
                                                          : nullptr;
  }
  if (source >= -1) return nullptr;
  tb::Handle h = VFResScope().Get(static_cast<int16_t>(~source));
  if (h != nullptr && !VFImageFits(h)) {
    tb::ReleaseResource(h);
    return nullptr;
  }
  return h;
}

void VFReleaseImage(int32_t source, tb::Handle h) {
  if (h == nullptr) return;
  if (source >= 0) {
    tb::DisposeHandle(h);
  } else {
    tb::ReleaseResource(h);
  }
}

std::vector<uint8_t> VFRecordBytes(tb::Handle image, int32_t type, int16_t id) {
  std::vector<uint8_t> out;
  tb::Handle h = ReadRecInHdl(image, type, id);
  if (h == nullptr) return out;
  const auto* p = reinterpret_cast<const uint8_t*>(*h);
  out.assign(p, p + tb::GetHandleSize(h));
  tb::DisposeHandle(h);
  return out;
}

// A width table: four header words, then entries of a word and a zero-terminated name up to the
// record's end (a name running past the end is not an entry).
bool VFParseWidths(const std::vector<uint8_t>& r, VFWidthTable* t) {
  if (r.size() < 8) return false;
  t->script = VFGet16(r.data());
  t->region = VFGet16(r.data() + 2);
  t->defaultFlag = VFGet16(r.data() + 4);
  size_t at = 8;
  while (at + 2 <= r.size()) {
    const int16_t percent = VFGet16(r.data() + at);
    at += 2;
    const auto end = std::find(r.begin() + static_cast<std::ptrdiff_t>(at), r.end(), uint8_t{0});
    if (end == r.end()) break;
    t->entries.push_back({percent, std::string(r.begin() + static_cast<std::ptrdiff_t>(at), end)});
    at = static_cast<size_t>(end - r.begin()) + 1;
  }
  return true;
}

// The fonts of one record-file image: a list record for each 'WICT' record.
bool VFAddFontsOf(tb::Handle image, int32_t source) {
  const int32_t n = CountRecsInHdl(image, kVFWict);
  bool any = false;
  for (int32_t i = 1; i <= n; ++i) {
    int16_t id = 0;
    tb::Handle wict = ReadNthRecInHdl(image, kVFWict, i, &id);
    if (wict == nullptr) continue;
    const int32_t size = tb::GetHandleSize(wict);
    std::string name;
    if (size > kVFWictNameAt) {
      const char* p = *wict + kVFWictNameAt;
      const size_t most = std::min<size_t>(static_cast<size_t>(size - kVFWictNameAt), 255);
      name.assign(p, strnlen(p, most));
    }
    tb::DisposeHandle(wict);
    // A font id must be negative and other than the plotter's font: record ids 2..32767.
    if (size < kVFWictNameAt || id < 2) continue;
    VectFontRec rec{static_cast<int16_t>(-id), source, 0, name, false, {}, nullptr, false};
    if (const std::vector<uint8_t> w = VFRecordBytes(image, kVFWidths, id); VFParseWidths(w, &rec.widths)) {
      rec.hasWidths = true;
      rec.script = rec.widths.script;
    }
    gVFFonts.push_back(std::move(rec));
    any = true;
  }
  return any;
}

std::string VFFolder() {
  if (!gVFFolder.empty()) return gVFFolder;
  const std::string drivers = FindDriverFolder();
  if (!drivers.empty()) return (std::filesystem::path(drivers).parent_path() / kVFFolderName).string();
  for (const std::string& base : {tb::GetProgramFolderPath(), tb::GetProgramResourcePath()}) {
    if (!base.empty()) return base + "/" + kVFFolderName;
  }
  return {};
}

// A glyph table record: 256 entries, and for an extended table more up to one led by 0xFFFF (or the
// record's end). With a 'WICT' record, entry c becomes the entry its index for c names (character
// order); without one (the parts of Korean syllables) entry c is the c-th entry.
std::unique_ptr<VectGlyphTable> VFParseGlyphTable(std::vector<uint8_t> bytes, const std::vector<uint8_t>* wict) {
  const size_t size = bytes.size();
  if (size < static_cast<size_t>(kVFEntriesAt + 256 * kVFEntrySize) || bytes[1] == 0 || bytes[2] == 0) return nullptr;
  std::vector<VectGlyphTable::Entry> all;
  for (size_t at = kVFEntriesAt; at + kVFEntrySize <= size && all.size() < kVFMaxEntries; at += kVFEntrySize) {
    if (all.size() >= 256 && (bytes[0] != 1 || (bytes[at] == 0xFF && bytes[at + 1] == 0xFF))) break;
    const uint32_t offset = VFGet32(bytes.data() + at);
    const bool fits = offset < static_cast<uint32_t>(kVFMaxOffset) && offset < size;
    all.push_back({fits ? static_cast<int32_t>(offset) : static_cast<int32_t>(size), bytes[at + 4]});
  }
  auto t = std::make_unique<VectGlyphTable>();
  t->heightUnits = bytes[1];
  t->widthUnits = bytes[2];
  for (int c = 0; c < 256; ++c) {
    const int16_t index = wict != nullptr ? VFGet16(wict->data() + 2 * c) : static_cast<int16_t>(c);
    t->entries[static_cast<size_t>(c)] = index >= 0 && static_cast<size_t>(index) < all.size()
                                             ? all[static_cast<size_t>(index)]
                                             : VectGlyphTable::Entry{static_cast<int32_t>(size), 0};
  }
  t->bytes = std::move(bytes);
  return t;
}

// Reads a font's glyph table and puts it in character order through its 'WICT' record.
std::unique_ptr<VectGlyphTable> VFLoadGlyphs(const VectFontRec& font) {
  tb::Handle image = VFSourceImage(font.source);
  if (image == nullptr) return nullptr;
  const int16_t id = static_cast<int16_t>(-font.fontId);
  const std::vector<uint8_t> wict = VFRecordBytes(image, kVFWict, id);
  std::unique_ptr<VectGlyphTable> t;
  if (wict.size() >= static_cast<size_t>(kVFWictNameAt)) {
    t = VFParseGlyphTable(VFRecordBytes(image, kVFGlyphs, VFGet16(wict.data() + 512)), &wict);
  }
  VFReleaseImage(font.source, image);
  return t;
}

VectFontRec* VFFind(int16_t font) {
  for (VectFontRec& f : gVFFonts) {
    if (f.fontId == font) return &f;
  }
  return nullptr;
}

// The list record of a font; an unknown font takes the default font's.
VectFontRec* VFFindOrDefault(int16_t font) {
  VectFontRec* f = VFFind(font);
  return f != nullptr ? f : VFFind(kVFDefaultFont);
}

const VectGlyphTable* VFGlyphs(int16_t font) {
  VectFontRec* f = VFFindOrDefault(font);
  if (f == nullptr) return nullptr;
  if (!f->glyphsTried) {
    f->glyphsTried = true;
    f->glyphs = VFLoadGlyphs(*f);
  }
  return f->glyphs.get();
}

double VFCharWidth(uint8_t ch, const VectGlyphTable* t, bool proportional, double charWidth) {
  if (!proportional || t == nullptr) return charWidth;
  return t->entries[ch].width * charWidth / t->widthUnits;
}

double VFWidth1Byte(const char* text, size_t n, const VectGlyphTable* t, bool proportional, double charWidth,
                    double spacing) {
  double w = 0.0;
  for (size_t i = 0; i < n; ++i) w += VFCharWidth(static_cast<uint8_t>(text[i]), t, proportional, charWidth) + spacing;
  return w;
}

// Where a point of a glyph lands: font units scaled by (xs, ys), shifted by `offset` along the line,
// leaned by the slant and turned by the direction about the character origin.
struct VFPlacer {
  double c, s, k;  // cos and sin of the direction, cot of the slant
  double xs, ys, offset;
  double ox, oy;
  void Place(double fx, double fy, double* px, double* py) const {
    const double v = fy * ys, u = fx * xs + offset + v * k;
    *px = ox + u * c - v * s;
    *py = oy + u * s + v * c;
  }
};

VFPlacer VFMakePlacer(double angle, double slant) {
  const double sinSlant = std::sin(slant);
  return {std::cos(angle), std::sin(angle), std::fabs(sinSlant) > 1e-9 ? std::cos(slant) / sinSlant : 0.0,
          1.0, 1.0, 0.0, 0.0, 0.0};
}

// Interprets the stroke bytes of one glyph from `offset` within its table. Returns the code that
// ended it (255 advance, 254 overlay; 0 when the record ended first) with the last point reached.
uint8_t VFStrokeGlyph(const VectGlyphTable& t, int32_t offset, const VFPlacer& at, double dotRadius, double* lastX,
                      double* lastY) {
  *lastX = at.ox;
  *lastY = at.oy;
  bool down = false;
  const size_t end = t.bytes.size();
  for (size_t i = static_cast<size_t>(offset); i < end;) {
    const uint8_t b = t.bytes[i];
    if (b == 255 || b == 254) return b;
    if (b == 253 || b == 252) {
      down = b == 253;
      ++i;
      continue;
    }
    if (b == 251) {
      PlotDot(*lastX, *lastY, dotRadius);
      ++i;
      continue;
    }
    if (i + 1 >= end) break;  // a coordinate without its y ends the record
    const uint8_t yb = t.bytes[i + 1];
    const double fx = b <= 185 ? b : 185.0 - b, fy = yb <= 185 ? yb : 185.0 - yb;
    double px = 0.0, py = 0.0;
    at.Place(fx, fy, &px, &py);
    if (down) PlotLine(*lastX, *lastY, px, py);
    *lastX = px;
    *lastY = py;
    i += 2;
  }
  return 0;
}

// One single-byte character at the placer's origin; the origin then advances by its advance.
void VFDrawChar(uint8_t ch, const VectGlyphTable& t, bool proportional, double size, double charWidth,
                double spacing, VFPlacer* at) {
  const VectGlyphTable::Entry& e = t.entries[ch];
  at->xs = charWidth / t.widthUnits;
  at->ys = size / t.heightUnits;
  at->offset = proportional ? 0.0 : (charWidth - e.width * at->xs) / 2.0;
  double lastX = 0.0, lastY = 0.0;
  if (VFStrokeGlyph(t, e.offset, *at, kVFDotRadius * size, &lastX, &lastY) == 255) {
    const double adv = proportional ? e.width * at->xs + spacing : charWidth + spacing;
    at->ox += adv * at->c;
    at->oy += adv * at->s;
  }
}

// One run of single-byte text from the origin (x, y); the origin is not moved.
void VFDrawRun(const char* text, size_t n, const VectGlyphTable& t, bool proportional, double x, double y,
               double size, double charWidth, double spacing, double angle, double slant) {
  VFPlacer at = VFMakePlacer(angle, slant);
  at.ox = x;
  at.oy = y;
  for (size_t i = 0; i < n && !DrawingStopped(); ++i) {
    VFDrawChar(static_cast<uint8_t>(text[i]), t, proportional, size, charWidth, spacing, &at);
  }
}

// The double-byte codes of the two scripts whose vector fonts have double-byte glyphs: Shift-JIS
// for Japanese, the two-byte code of the Korean composition table (both bytes 0xA1..0xFE).
bool VFIsLeadByte(int16_t script, uint8_t b) { return tb::IsScriptLeadByte(script, b); }
bool VFIsTrailByte(int16_t script, uint8_t b) { return tb::IsScriptTrailByte(script, b); }

// The 'CVFJ' record of a Japanese font: the advance, unit and baseline of a double-byte character
// and the two stroke files of the vector font folder.
struct VFKanjiMetrics {
  uint8_t advance = 0, unit = 0, baseline = 0;
  std::string dataFile, indexFile;
};

// A file name taken from a font record names a file of the vector font folder only.
bool VFPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool VFParseKanji(const std::vector<uint8_t>& r, VFKanjiMetrics* m) {
  if (r.size() < 4) return false;
  m->advance = r[0];
  m->unit = r[1];
  m->baseline = r[2];
  size_t at = 4;
  for (std::string* name : {&m->dataFile, &m->indexFile}) {
    if (at >= r.size() || at + 1 + r[at] > r.size()) return false;
    name->assign(reinterpret_cast<const char*>(r.data() + at + 1), r[at]);
    at += 1 + r[at];
  }
  return m->unit != 0;
}

std::vector<uint8_t> VFHandleBytes(tb::Handle h) {
  std::vector<uint8_t> out;
  if (h == nullptr || *h == nullptr) return out;
  const auto* p = reinterpret_cast<const uint8_t*>(*h);
  out.assign(p, p + tb::GetHandleSize(h));
  return out;
}

// The width a double-byte character takes: the 'CVFJ' advance in its unit, or one text size.
double VFDoubleByteAdvance(const VFKanjiMetrics* m, double size) {
  return m != nullptr ? size * m->advance / m->unit : size;
}

// A file of the vector font folder held open for one drawing call.
class VFStrokeFile {
 public:
  bool Open(const std::string& folder, const std::string& name) {
    if (folder.empty() || !VFPlainFileName(name)) return false;
    const std::string path = folder + "/" + name;
    std::error_code ec;
    size_ = std::filesystem::file_size(path, ec);
    if (ec || size_ > kVFMaxStrokeFileSize) return false;
    in_.open(path, std::ios::binary);
    return static_cast<bool>(in_);
  }
  bool IsOpen() const { return in_.is_open(); }
  bool Read(uintmax_t offset, void* to, size_t n) {
    if (!in_.is_open() || offset > size_ || n > size_ - offset) return false;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in_.read(static_cast<char*>(to), static_cast<std::streamsize>(n)));
  }

 private:
  std::ifstream in_;
  uintmax_t size_ = 0;
};

// The index file's cell of a Shift-JIS code (the standard conversion to a JIS X 0208 row and cell);
// -1 outside the table.
int32_t VFKanjiCell(uint8_t lead, uint8_t trail) {
  int row = (lead <= 0x9F ? lead - 0x71 : lead - 0xB1) * 2 + 1;
  int cell = trail > 0x7F ? trail - 1 : trail;
  if (cell >= 0x9E) {
    cell -= 0x7D;
    ++row;
  } else {
    cell -= 0x1F;
  }
  if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) return -1;
  return (row - 0x21) * 94 + (cell - 0x21);
}

// One double-byte Japanese character from the stroke files at the placer's origin: straight strokes
// of the data file, scaled by size / unit on both axes and lifted by the baseline.
void VFDrawKanjiChar(uint8_t lead, uint8_t trail, const VFKanjiMetrics& m, VFStrokeFile& data, VFStrokeFile& index,
                     double size, const VFPlacer& base) {
  const int32_t cell = VFKanjiCell(lead, trail);
  uint8_t word[4] = {};
  if (cell < 0 || !index.Read(static_cast<uintmax_t>(cell) * 4, word, 4)) return;
  // The index was written by a big-endian machine: read as stored there.
  const uint32_t value = VFGet32(word);
  if (value == 0) return;
  uint8_t count = 0;
  if (!data.Read(value - 1, &count, 1)) return;
  std::vector<uint8_t> strokes(static_cast<size_t>(count) * 4);
  if (!strokes.empty() && !data.Read(static_cast<uintmax_t>(value), strokes.data(), strokes.size())) return;
  VFPlacer at = base;
  at.xs = at.ys = size / m.unit;
  at.offset = 0.0;
  for (size_t i = 0; i + 3 < strokes.size() && !DrawingStopped(); i += 4) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    at.Place(strokes[i], strokes[i + 1] - static_cast<double>(m.baseline), &x1, &y1);
    at.Place(strokes[i + 2], strokes[i + 3] - static_cast<double>(m.baseline), &x2, &y2);
    PlotLine(x1, y1, x2, y2);
  }
}

// Japanese text: single-byte characters from the glyph table, double-byte ones from the stroke
// files the font's 'CVFJ' record names (without them double-byte characters only advance).
void VectDrawKanji(const char* text, size_t n, int16_t recordId, const VectGlyphTable* t, bool proportional,
                   double x, double y, double size, double charWidth, double spacing, double angle, double slant) {
  tb::Handle cvfj = nullptr;
  GetVectFont(recordId, &cvfj, nullptr, nullptr, nullptr);
  VFKanjiMetrics m;
  const bool hasMetrics = VFParseKanji(VFHandleBytes(cvfj), &m);
  if (cvfj != nullptr) tb::DisposeHandle(cvfj);
  VFStrokeFile data, index;
  const std::string folder = VFFolder();
  const bool files = hasMetrics && data.Open(folder, m.dataFile) && index.Open(folder, m.indexFile);
  VFPlacer at = VFMakePlacer(angle, slant);
  at.ox = x;
  at.oy = y;
  for (size_t i = 0; i < n && !DrawingStopped(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (VFIsLeadByte(kVFScriptJapanese, b)) {
      if (i + 1 >= n || !VFIsTrailByte(kVFScriptJapanese, static_cast<uint8_t>(text[i + 1]))) {
        tb::SysBeep(1);
        continue;
      }
      if (files) VFDrawKanjiChar(b, static_cast<uint8_t>(text[i + 1]), m, data, index, size, at);
      const double adv = VFDoubleByteAdvance(hasMetrics ? &m : nullptr, size);
      at.ox += adv * at.c;
      at.oy += adv * at.s;
      ++i;
      continue;
    }
    if (t != nullptr) VFDrawChar(b, *t, proportional, size, charWidth, spacing, &at);
  }
}

// Korean text: a double-byte syllable is the composition table's two or three parts, drawn at one
// origin from the part table it names; a part's 255 moves the origin to its last point.
void VectDrawHangul(const char* text, size_t n, int16_t recordId, const VectGlyphTable* t, bool proportional,
                    double x, double y, double size, double charWidth, double spacing, double angle, double slant) {
  tb::Handle h1 = nullptr, h2 = nullptr, ht = nullptr;
  GetVectFont(recordId, nullptr, &h1, &h2, &ht);
  const std::unique_ptr<VectGlyphTable> part1 = VFParseGlyphTable(VFHandleBytes(h1), nullptr);
  const std::unique_ptr<VectGlyphTable> part2 = VFParseGlyphTable(VFHandleBytes(h2), nullptr);
  const std::vector<uint8_t> table = VFHandleBytes(ht);
  for (tb::Handle h : {h1, h2, ht}) {
    if (h != nullptr) tb::DisposeHandle(h);
  }
  const bool composes = part1 != nullptr && part2 != nullptr && !table.empty();
  VFPlacer at = VFMakePlacer(angle, slant);
  at.ox = x;
  at.oy = y;
  for (size_t i = 0; i < n && !DrawingStopped(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (!VFIsLeadByte(kVFScriptKorean, b)) {
      if (t != nullptr) VFDrawChar(b, *t, proportional, size, charWidth, spacing, &at);
      continue;
    }
    if (i + 1 >= n || !VFIsTrailByte(kVFScriptKorean, static_cast<uint8_t>(text[i + 1]))) {
      tb::SysBeep(1);
      continue;
    }
    const auto trail = static_cast<uint8_t>(text[++i]);
    if (!composes) {
      at.ox += size * at.c;
      at.oy += size * at.s;
      continue;
    }
    const size_t entry = b < 0xB0 ? static_cast<size_t>(trail - 0xA0)
                                  : 52 + static_cast<size_t>(b - 0xB0) * 94 + static_cast<size_t>(trail - 0xA0);
    if (entry * 4 + 4 > table.size() || (table[entry * 4] != 1 && table[entry * 4] != 2)) {
      tb::SysBeep(1);
      continue;
    }
    const VectGlyphTable& parts = table[entry * 4] == 1 ? *part1 : *part2;
    at.xs = size / part1->widthUnits;
    at.ys = size / part1->heightUnits;
    at.offset = 0.0;
    const int count = table[entry * 4 + 3] == 0 ? 2 : 3;
    const VFPlacer origin = at;
    for (int k = 0; k < count; ++k) {
      double lastX = 0.0, lastY = 0.0;
      const uint8_t code = table[entry * 4 + 1 + static_cast<size_t>(k)];
      if (VFStrokeGlyph(parts, parts.entries[code].offset, origin, kVFDotRadius * size, &lastX, &lastY) == 255) {
        at.ox = lastX;
        at.oy = lastY;
      }
    }
  }
}

// Width of a text of a double-byte script: single-byte characters as in one-byte text (the last
// byte of the text without spacing), a double-byte character its 'CVFJ' advance. *lastSpacing (when
// asked) gets the spacing the last character leaves out: the spacing after a single-byte one, 0
// after a double-byte one.
double VectTextWidth2Byte(const char* text, size_t n, int16_t script, int16_t recordId, const VectGlyphTable* t,
                          bool proportional, double size, double charWidth, double spacing,
                          double* lastSpacing = nullptr) {
  tb::Handle cvfj = nullptr;
  GetVectFont(recordId, &cvfj, nullptr, nullptr, nullptr);
  VFKanjiMetrics m;
  const bool hasMetrics = VFParseKanji(VFHandleBytes(cvfj), &m);
  if (cvfj != nullptr) tb::DisposeHandle(cvfj);
  double w = 0.0;
  if (lastSpacing != nullptr) *lastSpacing = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (VFIsLeadByte(script, b) && i + 1 < n && VFIsTrailByte(script, static_cast<uint8_t>(text[i + 1]))) {
      w += VFDoubleByteAdvance(hasMetrics ? &m : nullptr, size);
      if (lastSpacing != nullptr) *lastSpacing = 0.0;
      ++i;
      continue;
    }
    w += VFCharWidth(b, t, proportional, charWidth) + (i + 1 < n ? spacing : 0.0);
    if (lastSpacing != nullptr) *lastSpacing = spacing;
  }
  return w;
}

// The state of one measuring or drawing call through the script bottlenecks.
struct VectTextState {
  double x = 0.0, y = 0.0;
  int16_t font = 0;
  bool proportional = true;
  double size = 0.0, charWidth = 0.0, spacing = 0.0, angle = 0.0, slant = kVFHalfPi;
  double width = 0.0;
  double trail = 0.0;  // the spacing after the last run's last character, part of width
};
VectTextState gVFState;

// The font of a run the script drawing hands over: the vector font while the port's font is its
// record id, else the number the platform switched to for the other script.
int16_t VFRunFont(int16_t portFont) {
  const int16_t recordId = static_cast<int16_t>(-gVFState.font);
  if (portFont == recordId) return gVFState.font;
  const int16_t script = std::max<int16_t>(GetVectFontScript(gVFState.font), 0);
  return static_cast<int16_t>(gVFState.font + (script + 30) * 512);
}

void VFRunDebugLine(const char* what, int16_t font, const char* run, size_t n, intptr_t port) {
  char line[400];
  std::snprintf(line, sizeof line, " %s font:%d  '%.*s'  thePort=%ld", what, font, static_cast<int>(std::min<size_t>(n, 255)),
                run, static_cast<long>(port));
  WriteDebugMsg(line);
}

// Whether a text of the font is drawn through the platform's script runs (the font's record id is
// the port's font for it).
bool VFDrawsByScriptRuns(const VectFontRec& f, size_t n) {
  return n <= 32767 && DrawsByScriptRuns(f.script, static_cast<int16_t>(-f.fontId));
}

void VFDrawScriptRuns(const VectFontRec& f, const char* text, size_t n, tb::ScriptTextProcPtr proc) {
  DrawByScriptRuns(f.script, static_cast<int16_t>(-f.fontId), text, n, proc);
}

// A run of the vector font's own double-byte script: its characters as the font's double-byte
// text has them (a single-byte character with its spacing after it).
bool VFIsOwnDoubleByteRun(int16_t font) {
  if (font != gVFState.font) return false;
  const VectFontRec* f = VFFindOrDefault(font);
  return f != nullptr && (f->script == kVFScriptJapanese || f->script == kVFScriptKorean) && f->fontId == font;
}

double VFDoubleByteRunWidth(const char* run, size_t n, int16_t font, double* trail) {
  const VectFontRec* f = VFFindOrDefault(font);
  double last = 0.0;
  const double w = VectTextWidth2Byte(run, n, f->script, static_cast<int16_t>(-f->fontId), VFGlyphs(font),
                                      gVFState.proportional, gVFState.size, gVFState.charWidth, gVFState.spacing, &last);
  *trail = last;
  return w + last;
}

bool VFSameName(const std::string& a, const char* b) {
  tb::Str255 pa, pb;
  tb::CopyCStringToPascal(a.c_str(), pa);
  tb::CopyCStringToPascal(b, pb);
  return tb::IUEqualString(pa, pb) == 0;
}

}  // namespace

void SetVectFontFolder(const std::string& path) { gVFFolder = path; }

void SetFontModuleResFile(int16_t refNum) { gVFResFile = refNum > 0 ? refNum : 0; }

int16_t ScanVectFonts() {
  gVFFonts.clear();
  gVFFiles.clear();
  int16_t held = 0;
  const std::string folder = VFFolder();
  std::error_code ec;
  if (!folder.empty() && std::filesystem::is_directory(folder, ec)) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (entry.is_regular_file(ec)) paths.push_back(entry.path().string());
      if (paths.size() >= 1000) break;
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
      tb::Handle image = VFReadFileImage(path);
      if (image == nullptr) continue;
      gVFFiles.push_back(path);
      if (VFAddFontsOf(image, static_cast<int32_t>(gVFFiles.size() - 1))) ++held;
      tb::DisposeHandle(image);
    }
  }
  const VFResScope res;
  for (int16_t i = 1; i <= res.Count(); ++i) {
    tb::Handle image = res.At(i);
    if (image == nullptr) continue;
    int16_t id = 0;
    tb::ResType type = 0;
    tb::GetResInfo(image, &id, &type, nullptr);
    if (id > 0 && VFImageFits(image) && VFAddFontsOf(image, ~static_cast<int32_t>(id))) ++held;
    tb::ReleaseResource(image);
  }
  // Highest font id first (-512 before -800); a font id listed twice keeps its first record.
  std::stable_sort(gVFFonts.begin(), gVFFonts.end(),
                   [](const VectFontRec& a, const VectFontRec& b) { return a.fontId > b.fontId; });
  gVFFonts.erase(std::unique(gVFFonts.begin(), gVFFonts.end(),
                             [](const VectFontRec& a, const VectFontRec& b) { return a.fontId == b.fontId; }),
                 gVFFonts.end());
  return held;
}

bool NextVectFontName(int32_t* cursor, char* name) {
  if (cursor == nullptr || *cursor < 0 || static_cast<size_t>(*cursor) >= gVFFonts.size()) return false;
  if (name != nullptr) {
    const std::string& n = gVFFonts[static_cast<size_t>(*cursor)].name;
    std::memcpy(name, n.data(), std::min<size_t>(n.size(), 255));
    name[std::min<size_t>(n.size(), 255)] = 0;
  }
  ++*cursor;
  return true;
}

bool FindVectFontByName(const char* name, int16_t* id) {
  if (name == nullptr) return false;
  for (const VectFontRec& f : gVFFonts) {
    if (VFSameName(f.name, name)) {
      if (id != nullptr) *id = f.fontId;
      return true;
    }
  }
  return false;
}

bool VectFontName(int16_t id, char* name) {
  const VectFontRec* f = VFFind(id);
  if (name != nullptr) name[0] = 0;
  if (f == nullptr) return false;
  if (name != nullptr) {
    const size_t n = std::min<size_t>(f->name.size(), 255);
    std::memcpy(name, f->name.data(), n);
    name[n] = 0;
  }
  return true;
}

int16_t GetVectFontScript(int16_t font) {
  const VectFontRec* f = VFFind(font);
  return f != nullptr ? f->script : -1;
}

int32_t CountVectFonts() { return static_cast<int32_t>(gVFFonts.size()); }

int16_t FindVectFontForName(const char* faceName, int16_t fontId) {
  (void)fontId;  // system fonts here are of script 0; the region is 0
  int16_t answer = 1;
  for (const VectFontRec& f : gVFFonts) {
    if (!f.hasWidths || f.widths.script != 0 || f.widths.region != 0) continue;
    if (f.widths.defaultFlag != 0 && answer == 1) answer = f.fontId;
    for (const VFWidthEntry& e : f.widths.entries) {
      if (faceName != nullptr && !e.name.empty() && VFSameName(e.name, faceName)) return f.fontId;
    }
  }
  return answer;
}

double GetVectWidthFactor(int16_t font, int16_t vectFont) {
  const VectFontRec* f = VFFind(vectFont);
  if (f == nullptr || !f->hasWidths || f->widths.script != 0 || f->widths.region != 0) return 0.75;
  char name[256] = {};
  if (!FindFontNameById(false, font, name)) return 0.75;
  for (const VFWidthEntry& e : f->widths.entries) {
    if (VFSameName(e.name, name)) return e.percent * 0.01;
  }
  return 0.75;
}

bool HasVectGlyphs(int16_t font) { return VFGlyphs(font) != nullptr; }

const VectGlyphTable* GetVectFont(int16_t recordId, tb::Handle* cvfj, tb::Handle* bxf1, tb::Handle* bxf2,
                                  tb::Handle* htbl) {
  for (tb::Handle* out : {cvfj, bxf1, bxf2, htbl}) {
    if (out != nullptr) *out = nullptr;
  }
  VectFontRec* f = VFFindOrDefault(static_cast<int16_t>(-recordId));
  if (f == nullptr) return nullptr;
  const VectGlyphTable* t = VFGlyphs(f->fontId);
  if (cvfj == nullptr && bxf1 == nullptr && bxf2 == nullptr && htbl == nullptr) return t;
  tb::Handle image = VFSourceImage(f->source);
  if (image == nullptr) return t;
  const auto id = static_cast<int16_t>(-f->fontId);
  if (cvfj != nullptr) *cvfj = ReadRecInHdl(image, kVFKanji, id);
  if (bxf1 != nullptr) *bxf1 = ReadRecInHdl(image, kVFPart1, id);
  if (bxf2 != nullptr) *bxf2 = ReadRecInHdl(image, kVFPart2, id);
  if (htbl != nullptr) *htbl = ReadRecInHdl(image, kVFHangulTable, kVFHangulTableId);
  VFReleaseImage(f->source, image);
  return t;
}

double VectTextWidth(const char* text, int16_t font, bool proportional, double size, double charWidth,
                     double spacing) {
  gVFState = {0.0, 0.0, font, proportional, size, charWidth, spacing, 0.0, kVFHalfPi, 0.0, 0.0};
  if (text == nullptr || text[0] == 0) return 0.0;
  const size_t n = std::strlen(text);
  const VectFontRec* f = VFFindOrDefault(font);
  const int16_t script = f != nullptr ? f->script : 0;
  const VectGlyphTable* t = VFGlyphs(font);
  if (f != nullptr && VFDrawsByScriptRuns(*f, n)) {
    // The runs' widths, less the spacing after the last character.
    gVFState.font = f->fontId;
    VFDrawScriptRuns(*f, text, n, VectTextMeasProc);
    return gVFState.width - gVFState.trail;
  }
  if (f != nullptr && (script == kVFScriptJapanese || script == kVFScriptKorean)) {
    return VectTextWidth2Byte(text, n, script, static_cast<int16_t>(-f->fontId), t, proportional, size, charWidth,
                              spacing);
  }
  return VFWidth1Byte(text, n, t, proportional, charWidth, spacing) - spacing;
}

void VectDrawText(const char* text, int16_t font, bool proportional, double* x, double* y, double size,
                  double charWidth, double spacing, double angle, double slant) {
  if (text == nullptr || x == nullptr || y == nullptr || !std::isfinite(size) || !std::isfinite(charWidth)) return;
  if (!std::isfinite(slant) || slant == 0.0) slant = kVFHalfPi;
  const size_t n = std::strlen(text);
  const VectFontRec* f = VFFindOrDefault(font);
  const int16_t script = f != nullptr ? f->script : 0;
  const VectGlyphTable* t = VFGlyphs(font);
  if (f != nullptr && VFDrawsByScriptRuns(*f, n)) {
    // Each run is drawn from the pen where the one before it left it.
    gVFState = {*x, *y, f->fontId, proportional, size, charWidth, spacing, angle, slant, 0.0, 0.0};
    VFDrawScriptRuns(*f, text, n, VectTextProc);
    *x = gVFState.x;
    *y = gVFState.y;
    return;
  }
  double w = 0.0;
  if (f != nullptr && (script == kVFScriptJapanese || script == kVFScriptKorean)) {
    const auto recordId = static_cast<int16_t>(-f->fontId);
    if (script == kVFScriptJapanese) {
      VectDrawKanji(text, n, recordId, t, proportional, *x, *y, size, charWidth, spacing, angle, slant);
    } else {
      VectDrawHangul(text, n, recordId, t, proportional, *x, *y, size, charWidth, spacing, angle, slant);
    }
    // The pen moves on by the text's width and one spacing, as after one-byte text.
    if (n > 0) w = VectTextWidth2Byte(text, n, script, recordId, t, proportional, size, charWidth, spacing) + spacing;
  } else {
    if (t != nullptr) VFDrawRun(text, n, *t, proportional, *x, *y, size, charWidth, spacing, angle, slant);
    w = VFWidth1Byte(text, n, t, proportional, charWidth, spacing);
  }
  *x += w * std::cos(angle);
  *y += w * std::sin(angle);
  gVFState = {*x, *y, font, proportional, size, charWidth, spacing, angle, slant, 0.0, 0.0};
}

void VectTextMeasProc(const char* run, int16_t length, int16_t portFont, int16_t runScript) {
  if (run == nullptr || length <= 0) return;
  const int16_t font = VFRunFont(portFont);
  const auto n = static_cast<size_t>(length);
  if (VFIsOwnDoubleByteRun(font)) {
    gVFState.width += VFDoubleByteRunWidth(run, n, font, &gVFState.trail);
  } else {
    const bool plain = runScript == kVFScriptRunProportional;
    const double spacing = plain ? 0.0 : gVFState.spacing;
    gVFState.width += VFWidth1Byte(run, n, VFGlyphs(font), plain || gVFState.proportional, gVFState.charWidth, spacing);
    gVFState.trail = spacing;
  }
  VFRunDebugLine("VectTextMeasProc", font, run, n, 0);
}

void VectTextProc(const char* run, int16_t length, int16_t portFont, int16_t runScript) {
  if (run == nullptr || length <= 0) return;
  const int16_t font = VFRunFont(portFont);
  const auto n = static_cast<size_t>(length);
  const VectGlyphTable* t = VFGlyphs(font);
  double w = 0.0;
  if (VFIsOwnDoubleByteRun(font)) {
    // The font's own double-byte characters: from its stroke files or composed from its parts.
    const VectFontRec* f = VFFindOrDefault(font);
    const auto recordId = static_cast<int16_t>(-f->fontId);
    if (f->script == kVFScriptJapanese) {
      VectDrawKanji(run, n, recordId, t, gVFState.proportional, gVFState.x, gVFState.y, gVFState.size,
                    gVFState.charWidth, gVFState.spacing, gVFState.angle, gVFState.slant);
    } else {
      VectDrawHangul(run, n, recordId, t, gVFState.proportional, gVFState.x, gVFState.y, gVFState.size,
                     gVFState.charWidth, gVFState.spacing, gVFState.angle, gVFState.slant);
    }
    w = VFDoubleByteRunWidth(run, n, font, &gVFState.trail);
  } else {
    const bool plain = runScript == kVFScriptRunProportional;
    const bool proportional = plain || gVFState.proportional;
    const double spacing = plain ? 0.0 : gVFState.spacing;
    if (t != nullptr) {
      VFDrawRun(run, n, *t, proportional, gVFState.x, gVFState.y, gVFState.size, gVFState.charWidth, spacing,
                gVFState.angle, gVFState.slant);
    }
    w = VFWidth1Byte(run, n, t, proportional, gVFState.charWidth, spacing);
    gVFState.trail = spacing;
  }
  gVFState.x += w * std::cos(gVFState.angle);
  gVFState.y += w * std::sin(gVFState.angle);
  gVFState.width += w;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  VFRunDebugLine("VectTextProc", font, run, n, reinterpret_cast<intptr_t>(port));
}

double VectTextRunsWidth() { return gVFState.width; }

void PurgeVectFonts() {
  for (VectFontRec& f : gVFFonts) {
    f.glyphs.reset();
    f.glyphsTried = false;
  }
}
