#include "output/vector_fonts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "base/keyed_record_file.h"
#include "output/driver_files.h"
#include "output/font_registry.h"
#include "output/plot_text.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/text.h"

namespace {

constexpr int32_t kVFFileType = tb::FourCC("CVVF");
constexpr int32_t kVFCreator = tb::FourCC("CVFN");
constexpr int32_t kVFWict = tb::FourCC("WICT");
constexpr int32_t kVFGlyphs = tb::FourCC("BXFN");
constexpr int32_t kVFWidths = tb::FourCC("CVFW");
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

// A glyph table in character order: entry c is the glyph drawn for character code c.
struct VFGlyphTable {
  uint8_t heightUnits = 0, widthUnits = 0;
  std::vector<uint8_t> bytes;  // the whole 'BXFN' record
  struct Entry {
    int32_t offset;  // of the stroke bytes in bytes; bytes.size() for an empty glyph
    uint8_t width;
  };
  std::array<Entry, 256> entries{};
};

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
  std::unique_ptr<VFGlyphTable> glyphs;  // read on first use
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

// Reads a glyph table and puts it in character order through the 'WICT' record.
std::unique_ptr<VFGlyphTable> VFLoadGlyphs(const VectFontRec& font) {
  tb::Handle image = VFSourceImage(font.source);
  if (image == nullptr) return nullptr;
  const int16_t id = static_cast<int16_t>(-font.fontId);
  const std::vector<uint8_t> wict = VFRecordBytes(image, kVFWict, id);
  std::unique_ptr<VFGlyphTable> t;
  if (wict.size() >= static_cast<size_t>(kVFWictNameAt)) {
    const int16_t tableId = VFGet16(wict.data() + 512);
    std::vector<uint8_t> bytes = VFRecordBytes(image, kVFGlyphs, tableId);
    const size_t size = bytes.size();
    if (size >= static_cast<size_t>(kVFEntriesAt + 256 * kVFEntrySize) && bytes[1] != 0 && bytes[2] != 0) {
      // The entries: 256, and for an extended table more up to one led by 0xFFFF (or the record's end).
      std::vector<VFGlyphTable::Entry> all;
      for (size_t at = kVFEntriesAt; at + kVFEntrySize <= size && all.size() < kVFMaxEntries; at += kVFEntrySize) {
        if (all.size() >= 256 && (bytes[0] != 1 || (bytes[at] == 0xFF && bytes[at + 1] == 0xFF))) break;
        const uint32_t offset = VFGet32(bytes.data() + at);
        const bool fits = offset < static_cast<uint32_t>(kVFMaxOffset) && offset < size;
        all.push_back({fits ? static_cast<int32_t>(offset) : static_cast<int32_t>(size), bytes[at + 4]});
      }
      t = std::make_unique<VFGlyphTable>();
      t->heightUnits = bytes[1];
      t->widthUnits = bytes[2];
      for (int c = 0; c < 256; ++c) {
        const int16_t index = VFGet16(wict.data() + 2 * c);
        t->entries[static_cast<size_t>(c)] =
            index >= 0 && static_cast<size_t>(index) < all.size() ? all[static_cast<size_t>(index)]
                                                                   : VFGlyphTable::Entry{static_cast<int32_t>(size), 0};
      }
      t->bytes = std::move(bytes);
    }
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

// The glyph table of a font; an unknown font takes the default font's.
const VFGlyphTable* VFGlyphs(int16_t font) {
  VectFontRec* f = VFFind(font);
  if (f == nullptr) f = VFFind(kVFDefaultFont);
  if (f == nullptr) return nullptr;
  if (!f->glyphsTried) {
    f->glyphsTried = true;
    f->glyphs = VFLoadGlyphs(*f);
  }
  return f->glyphs.get();
}

double VFWidth1Byte(const char* text, const VFGlyphTable* t, bool proportional, double charWidth, double spacing) {
  const size_t n = std::strlen(text);
  if (!proportional || t == nullptr) return (charWidth + spacing) * static_cast<double>(n);
  double w = 0.0;
  for (size_t i = 0; i < n; ++i) {
    w += t->entries[static_cast<uint8_t>(text[i])].width * charWidth / t->widthUnits + spacing;
  }
  return w;
}

// One run of single-byte text from the origin (x, y); the origin is not moved.
void VFDrawRun(const char* text, const VFGlyphTable& t, bool proportional, double x, double y, double size,
               double charWidth, double spacing, double angle, double slant) {
  const double ys = size / t.heightUnits, xs = charWidth / t.widthUnits;
  const double c = std::cos(angle), s = std::sin(angle);
  const double sinSlant = std::sin(slant);
  const double k = std::fabs(sinSlant) > 1e-9 ? std::cos(slant) / sinSlant : 0.0;
  double ox = x, oy = y;
  const size_t end = t.bytes.size();
  for (const char* p = text; *p != 0 && !DrawingStopped(); ++p) {
    const VFGlyphTable::Entry& e = t.entries[static_cast<uint8_t>(*p)];
    const double offset = proportional ? 0.0 : (charWidth - e.width * xs) / 2.0;
    auto place = [&](double fx, double fy, double* px, double* py) {
      const double v = fy * ys, u = fx * xs + offset + v * k;
      *px = ox + u * c - v * s;
      *py = oy + u * s + v * c;
    };
    double lastX = ox, lastY = oy;
    bool down = false;
    for (size_t at = static_cast<size_t>(e.offset); at < end;) {
      const uint8_t b = t.bytes[at];
      if (b == 255) {
        const double adv = proportional ? e.width * xs + spacing : charWidth + spacing;
        ox += adv * c;
        oy += adv * s;
        break;
      }
      if (b == 254) break;
      if (b == 253 || b == 252) {
        down = b == 253;
        ++at;
        continue;
      }
      if (b == 251) {
        PlotDot(lastX, lastY, kVFDotRadius * size);
        ++at;
        continue;
      }
      if (at + 1 >= end) break;  // a coordinate without its y ends the record
      const uint8_t yb = t.bytes[at + 1];
      const double fx = b <= 185 ? b : 185.0 - b, fy = yb <= 185 ? yb : 185.0 - yb;
      double px = 0.0, py = 0.0;
      place(fx, fy, &px, &py);
      if (down) PlotLine(lastX, lastY, px, py);
      lastX = px;
      lastY = py;
      at += 2;
    }
  }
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

double VectTextWidth(const char* text, int16_t font, bool proportional, double size, double charWidth,
                     double spacing) {
  (void)size;
  if (text == nullptr || text[0] == 0) return 0.0;
  return VFWidth1Byte(text, VFGlyphs(font), proportional, charWidth, spacing) - spacing;
}

void VectDrawText(const char* text, int16_t font, bool proportional, double* x, double* y, double size,
                  double charWidth, double spacing, double angle, double slant) {
  if (text == nullptr || x == nullptr || y == nullptr || !std::isfinite(size) || !std::isfinite(charWidth)) return;
  if (!std::isfinite(slant) || slant == 0.0) slant = kVFHalfPi;
  const VFGlyphTable* t = VFGlyphs(font);
  if (t != nullptr) VFDrawRun(text, *t, proportional, *x, *y, size, charWidth, spacing, angle, slant);
  const double w = VFWidth1Byte(text, t, proportional, charWidth, spacing);
  *x += w * std::cos(angle);
  *y += w * std::sin(angle);
}

void PurgeVectFonts() {
  for (VectFontRec& f : gVFFonts) {
    f.glyphs.reset();
    f.glyphsTried = false;
  }
}
