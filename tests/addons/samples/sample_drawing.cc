// A sample exchange add-on that reads a tiny text drawing into a plan through the host's exchange
// table, built against the published add-on header alone. One item a line:
//   LINE x1 y1 x2 y2      a line
//   TEXT x y word         a text (one word)
//   BLOCK name ... END    a block of LINE items, which the host writes as a library part
//   PLACE name x y a      the block placed at x, y turned by a degrees
//   PROBE                 the host's table asked with arguments it must refuse, the answers
//                         written as one text "probe ..." at 0, 8
//   ARC cx cy r a1 a2     an arc about cx, cy from a1 to a2 degrees (the converter only)
//   MESH rows columns x y z ...   a grid mesh of rows times columns points, row by row (the converter
//                         only): the host builds its edges, which the converter draws
//   PRISM x y x y ...     a prism of at least three points and height 1 (the converter only)
// Built with MX_SAMPLE_CONVERT it is a drawing converter instead: its four conversion entries hand
// the same file to the host's conversion table (lines, arcs and texts in the 2D pass).
// The whole file is read and checked when it is opened (at most 1 MB, 10,000 items, finite numbers,
// names of 1 to 31 characters, every placed block defined): a file it refuses leaves the plan as it
// was and gives -5070.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "murvidax_addon.h"

namespace {

constexpr int16_t kBadFile = -5070;
constexpr long kMostBytes = 1 << 20;
constexpr size_t kMostItems = 10000;

struct Item {
  char kind;  // 'L' line, 'T' text, 'P' place, 'R' probe, 'A' arc, 'M' mesh, 'S' prism
  double v[5];
  std::string name;
  int32_t rows, columns;
  std::vector<double> points;  // a mesh's x, y, z or a prism's x, y, point by point
};
constexpr size_t kMostPoints = 1000;
struct Block {
  std::string name;
  std::vector<Item> lines;
};

std::vector<Item> gItems;
std::vector<Block> gBlocks;
const ExchAddOnTable* gTable = nullptr;

bool Numbers(const std::vector<std::string>& words, size_t from, size_t count, double* out) {
  if (words.size() != from + count) return false;
  for (size_t i = 0; i < count; ++i) {
    char* end = nullptr;
    out[i] = strtod(words[from + i].c_str(), &end);
    if (end == words[from + i].c_str() || *end != '\0' || !isfinite(out[i])) return false;
  }
  return true;
}

bool GoodName(const std::string& n) { return !n.empty() && n.size() <= 31; }

bool Parse(const std::string& text) {
  gItems.clear();
  gBlocks.clear();
  Block* open = nullptr;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && line[i] == ' ') ++i;
      size_t j = i;
      while (j < line.size() && line[j] != ' ') ++j;
      if (j > i) words.push_back(line.substr(i, j - i));
      i = j;
    }
    if (words.empty()) continue;
    if (gItems.size() + gBlocks.size() > kMostItems) return false;
    Item item{};
    const std::string& w = words[0];
    if (w == "LINE") {
      if (!Numbers(words, 1, 4, item.v)) return false;
      item.kind = 'L';
      (open != nullptr ? open->lines : gItems).push_back(item);
    } else if (w == "TEXT" && open == nullptr) {
      if (words.size() != 4 || !Numbers({words[0], words[1], words[2]}, 1, 2, item.v) || !GoodName(words[3])) return false;
      item.kind = 'T';
      item.name = words[3];
      gItems.push_back(item);
#ifdef MX_SAMPLE_CONVERT
    } else if (w == "ARC" && open == nullptr) {
      if (!Numbers(words, 1, 5, item.v)) return false;
      item.kind = 'A';
      gItems.push_back(item);
    } else if (w == "MESH" && open == nullptr && words.size() >= 3) {
      double counts[2];
      if (!Numbers({words[0], words[1], words[2]}, 1, 2, counts)) return false;
      if (counts[0] < 1 || counts[1] < 1 || counts[0] * counts[1] > kMostPoints) return false;
      item.rows = static_cast<int32_t>(counts[0]);
      item.columns = static_cast<int32_t>(counts[1]);
      if (item.rows != counts[0] || item.columns != counts[1]) return false;
      const size_t n = static_cast<size_t>(item.rows * item.columns) * 3;
      item.points.resize(n);
      if (!Numbers(words, 3, n, item.points.data())) return false;
      item.kind = 'M';
      gItems.push_back(item);
    } else if (w == "PRISM" && open == nullptr && words.size() >= 7 && words.size() % 2 == 1 &&
               words.size() <= 1 + 2 * kMostPoints) {
      item.points.resize(words.size() - 1);
      if (!Numbers(words, 1, words.size() - 1, item.points.data())) return false;
      item.kind = 'S';
      gItems.push_back(item);
#endif
    } else if (w == "PROBE" && open == nullptr && words.size() == 1) {
      item.kind = 'R';
      gItems.push_back(item);
    } else if (w == "BLOCK" && open == nullptr) {
      if (words.size() != 2 || !GoodName(words[1])) return false;
      gBlocks.push_back(Block{words[1], {}});
      open = &gBlocks.back();
    } else if (w == "END" && open != nullptr && words.size() == 1) {
      open = nullptr;
    } else if (w == "PLACE" && open == nullptr) {
      if (words.size() != 5 || !GoodName(words[1])) return false;
      std::vector<std::string> nums = {words[0], words[2], words[3], words[4]};
      if (!Numbers(nums, 1, 3, item.v)) return false;
      item.kind = 'P';
      item.name = words[1];
      gItems.push_back(item);
    } else {
      return false;
    }
  }
  if (open != nullptr) return false;
  for (const Item& i : gItems) {
    if (i.kind != 'P') continue;
    bool found = false;
    for (const Block& b : gBlocks) found = found || b.name == i.name;
    if (!found) return false;
  }
  return true;
}

int16_t Open(const char* path, int16_t) {
  FILE* f = path != nullptr ? fopen(path, "rb") : nullptr;
  if (f == nullptr) return kBadFile;
  std::string text;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0 && static_cast<long>(text.size()) <= kMostBytes) text.append(buffer, n);
  fclose(f);
  if (static_cast<long>(text.size()) > kMostBytes) return kBadFile;
  return Parse(text) ? 0 : kBadFile;
}

int16_t ReadOptions(const ExchAddOnCall*, int32_t* options, const void*) {
  *options = 1;
  return 0;
}

void Turned(double x, double y, double degrees, double t[12]) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  const double m[12] = {cos(a), -sin(a), 0, x, sin(a), cos(a), 0, y, 0, 0, 1, 0};
  memcpy(t, m, sizeof m);
}

// The table's checks: each answer in order, as one text. A line between points 1 and 2 of the list
// (moved by 10 in x) is drawn by the one call that may draw it.
int16_t Probe(int16_t layer) {
  const double move[12] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0};
  const double p1[3] = {0, 0, 0}, p2[3] = {2, 0, 0};
  const double nan = strtod("nan", nullptr);
  std::string answers = "probe";
  auto note = [&answers](int16_t r) { answers += " " + std::to_string(r); };
  note(gTable->ExchLineBetween(1, 1, 1, 2, 0));  // no point list open
  note(gTable->BeginExchElem(nullptr));
  note(gTable->ExchAddPoint(layer, move, p1));
  note(gTable->ExchAddPoint(layer, move, p2));
  note(gTable->ExchLineBetween(1, 1, 1, 2, 0));
  note(gTable->ExchLineBetween(1, 1, 0, 2, 0));  // indices from 1
  note(gTable->ExchLineBetween(1, 1, 1, 3, 0));  // past the list
  note(gTable->ExchLineBetween(1, 1, 1, 3, 1));  // nothing asked
  note(gTable->EndExchElem(nullptr));
  const char texts[3] = {'A', 0, 'B'};
  note(gTable->ExchPlaceBlock(layer, 1, "SHELF", 2, texts, 3, move));  // the second text runs off its bytes
  note(gTable->ExchLine(layer, 1, 1, 0, 0, nan, 1));
  note(gTable->ExchCircle(layer, 1, 1, 3, 3, 0.00001));
  note(gTable->PutExchAddOnData(texts, -1));
  return gTable->ExchText(layer, 1, 0, 8, 2.5, 0.0, answers.c_str());
}

int16_t Read() {
  if (gTable == nullptr) return -1111;
  const int16_t layer = gTable->ExchLayerByName("DRAWING", 0);
  int16_t r = 0;
  if (!gBlocks.empty()) {
    r = gTable->ExchBeginBlocks();
    if (r != 0) return r;
    for (const Block& b : gBlocks) {
      r = gTable->ExchBeginBlock();
      for (size_t i = 0; r == 0 && i < b.lines.size(); ++i) {
        const double* v = b.lines[i].v;
        r = gTable->ExchLine(1, 1, 1, v[0], v[1], v[2], v[3]);
      }
      if (r == 0) r = gTable->ExchEndBlock(b.name.c_str(), 0);
      if (r != 0) return r;
    }
    r = gTable->ExchEndBlocks();
    if (r != 0) return r;
  }
  for (const Item& i : gItems) {
    if (i.kind == 'L') {
      r = gTable->ExchLine(layer, 1, 1, i.v[0], i.v[1], i.v[2], i.v[3]);
    } else if (i.kind == 'T') {
      r = gTable->ExchText(layer, 1, i.v[0], i.v[1], 2.5, 0.0, i.name.c_str());
    } else if (i.kind == 'R') {
      r = Probe(layer);
    } else {
      double t[12];
      Turned(i.v[0], i.v[1], i.v[2], t);
      r = gTable->ExchPlaceBlock(layer, 1, i.name.c_str(), 0, nullptr, 0, t);
    }
    if (r != 0) return r;
  }
  return 0;
}

int16_t Close(int16_t) {
  gItems.clear();
  gBlocks.clear();
  return 0;
}

#ifdef MX_SAMPLE_CONVERT
const MXConvTable* gConv = nullptr;
MXNewHdlProc gNewHdl = nullptr;
MXDisposeHdlProc gDisposeHdl = nullptr;

int16_t ConvBegin(const char* path, int16_t, uint32_t, uint32_t) { return Open(path, 0); }

int16_t ConvSetTable(const MXConvTable* table) {
  gConv = table;
  return 0;
}

MXConvTransf Placement(const Item& place) {
  double t[12];
  Turned(place.v[0], place.v[1], place.v[2], t);
  MXConvTransf tr{};
  tr.m11 = t[0], tr.m12 = t[1], tr.m13 = t[2], tr.tx = t[3];
  tr.m21 = t[4], tr.m22 = t[5], tr.m23 = t[6], tr.ty = t[7];
  tr.m31 = t[8], tr.m32 = t[9], tr.m33 = t[10], tr.tz = t[11];
  return tr;
}

const Block* BlockNamed(const std::string& name) {
  for (const Block& b : gBlocks) {
    if (b.name == name) return &b;
  }
  return nullptr;
}

int16_t BlockLines(const Block& b, const MXConvTransf* tr) {
  for (const Item& l : b.lines) {
    const int16_t r = gConv->Line(0, 1, 1, l.v[0], l.v[1], 0, l.v[2], l.v[3], 0, tr, nullptr);
    if (r != 0) return r;
  }
  return 0;
}

// A mesh's points and edges, which the host hands back, drawn as the 2D pass's vertices and edges.
int16_t MeshVertex(int32_t, double x, double y, double z, int32_t) { return gConv->Vertex(nullptr, x, y, z, nullptr); }
int16_t MeshEdge(int16_t pen, int32_t from, int32_t to, int32_t pgon1, int32_t pgon2, int16_t status) {
  return gConv->Edge(pen, from, to, pgon1, pgon2, status, nullptr);
}

// The mesh's coordinates in host handles; its points then numbered from 1 in a fresh 2D body.
int16_t Mesh(const Item& m) {
  if (gConv->Mesh == nullptr || gConv->Vertex == nullptr || gConv->Edge == nullptr || gConv->BodyReset == nullptr ||
      gNewHdl == nullptr || gDisposeHdl == nullptr) {
    return -1111;
  }
  const int32_t n = m.rows * m.columns;
  char** h[3] = {gNewHdl(n * 8), gNewHdl(n * 8), gNewHdl(n * 8)};
  int16_t r = -1111;
  if (h[0] != nullptr && h[1] != nullptr && h[2] != nullptr) {
    for (int32_t i = 0; i < n; ++i) {
      for (int k = 0; k < 3; ++k) memcpy(*h[k] + 8 * i, &m.points[static_cast<size_t>(3 * i + k)], 8);
    }
    r = gConv->BodyReset(nullptr);
    if (r == 0) {
      r = gConv->Mesh(0, 1, 0, m.rows, m.columns, h[0], h[1], h[2], 0, 0, 0, nullptr, MeshVertex, MeshEdge, nullptr,
                      0, nullptr);
    }
  }
  for (char** one : h) {
    if (one != nullptr) gDisposeHdl(one);
  }
  return r;
}

// The prism as an outline of its points; the host closes it.
int16_t Prism(const Item& p) {
  if (gConv->Prism == nullptr) return -1111;
  std::vector<double> x, y;
  for (size_t i = 0; i + 1 < p.points.size(); i += 2) {
    x.push_back(p.points[i]);
    y.push_back(p.points[i + 1]);
  }
  return gConv->Prism(5410, 0, 1, 0, 0, 0, 1, 0, 0, 0, static_cast<int32_t>(x.size()), x.data(), y.data(), nullptr,
                      nullptr, nullptr, nullptr, 63, 1.0, 0, 0, 1.0, 0, nullptr, nullptr);
}

// The conversion into parts (the table has the part entries): every block made a part, then placed
// where the drawing places it.
int16_t ConvParts() {
  if (gConv->OutputBegin == nullptr || gConv->PartEnd == nullptr || gConv->OutputEnd == nullptr) return -1111;
  int16_t r = gConv->OutputBegin();
  for (size_t i = 0; r == 0 && i < gBlocks.size(); ++i) {
    r = gConv->PartBegin();
    if (r == 0) r = BlockLines(gBlocks[i], nullptr);
    if (r == 0) r = gConv->PartEnd(gBlocks[i].name.c_str());
  }
  const int16_t ended = gConv->OutputEnd();
  return r != 0 ? r : ended;
}

// The drawing is flat: the 2D pass draws it, the 3D passes find nothing to make. Converted into the
// plan, a placed block is drawn as its lines where it is placed; converted into parts, it is an
// object of the block's part.
int16_t ConvConvert(const char*) {
  if (gConv == nullptr) return -1111;
  if (gConv->is3D != 0) return 0;
  if (gConv->Line == nullptr || gConv->Arc == nullptr || gConv->Text == nullptr) return -1111;
  const bool toParts = gConv->PartBegin != nullptr;
  if (toParts && !gBlocks.empty()) {
    const int16_t r = ConvParts();
    if (r != 0) return r;
  }
  const double toRadians = 3.14159265358979323846 / 180.0;
  for (const Item& i : gItems) {
    int16_t r = 0;
    if (i.kind == 'P') {
      const MXConvTransf tr = Placement(i);
      const Block* b = BlockNamed(i.name);
      if (b == nullptr) return -1111;
      if (toParts) r = gConv->PlacePart != nullptr ? gConv->PlacePart(1, 0, i.name.c_str(), 0, nullptr, &tr) : -1111;
      else r = BlockLines(*b, &tr);
    } else if (i.kind == 'L') {
      r = gConv->Line(0, 1, 1, i.v[0], i.v[1], 0, i.v[2], i.v[3], 0, nullptr, nullptr);
    } else if (i.kind == 'A') {
      r = gConv->Arc(0, 1, 0, 1, 0, i.v[0], i.v[1], i.v[2], i.v[3] * toRadians, i.v[4] * toRadians, 36, nullptr,
                     nullptr);
    } else if (i.kind == 'T') {
      r = gConv->Text(1, i.name.c_str(), i.v[0], i.v[1], 0, 0, nullptr);
    } else if (i.kind == 'M') {
      r = Mesh(i);
    } else if (i.kind == 'S') {
      r = Prism(i);
    }
    if (r != 0) return r;
  }
  return 0;
}

int16_t ConvEnd() {
  gConv = nullptr;
  return Close(0);
}
#endif

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int16_t SetMXEnvAddrs(const AddOnEnvRec* env) {
#ifdef MX_SAMPLE_CONVERT
  gNewHdl = env != nullptr ? reinterpret_cast<MXNewHdlProc>(env->NewHdl) : nullptr;
  gDisposeHdl = env != nullptr ? reinterpret_cast<MXDisposeHdlProc>(env->DisposeHdl) : nullptr;
#else
  (void)env;
#endif
  return 0;
}

__attribute__((visibility("default"))) int16_t GetExportedFuncAddrs(void* exported) {
#ifdef MX_SAMPLE_CONVERT
  ExchConvFuncs* c = static_cast<ExchConvFuncs*>(exported);
  c->ExchBegin = ConvBegin;
  c->ExchSetTable = ConvSetTable;
  c->ExchConvert = ConvConvert;
  c->ExchEnd = ConvEnd;
  return 0;
#endif
  ExchAddOnFuncs* f = static_cast<ExchAddOnFuncs*>(exported);
  f->AddOnOpen = Open;
  f->AddOnReadOptions = ReadOptions;
  f->AddOnRead = Read;
  f->AddOnClose = Close;
  return 0;
}

__attribute__((visibility("default"))) int16_t SetImportedFuncAddrs(const void* imported) {
  gTable = static_cast<const ExchAddOnTable*>(imported);
  return 0;
}

}  // extern "C"
