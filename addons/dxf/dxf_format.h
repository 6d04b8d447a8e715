// The DXF text format of the DXF add-on: a reader that turns a file's bytes into layers, blocks and
// entities, checking everything it reads, a resolver that places the entities of inserted blocks,
// and a writer of group codes.
//
// The reader takes what R12 and R2000 files hold for a drawing: the LAYER table and the LINE, ARC,
// CIRCLE, POINT, SOLID, POLYLINE (with VERTEX and SEQEND), LWPOLYLINE, TEXT and INSERT entities of the
// ENTITIES section and of the blocks of the BLOCKS section. Everything else (other sections, tables
// and entities, attributes after an insert) is skipped by its group codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dxf {

// Limits of the reader: a group code or value line longer than kMaxLine characters is refused;
// inserts nest at most kMaxDepth deep; the resolver places at most kMaxPlaced entities in all.
constexpr size_t kMaxLine = 2049;
constexpr int kMaxDepth = 16;
constexpr int64_t kMaxPlaced = 2000000;

struct Pt {
  double x = 0.0, y = 0.0, z = 0.0;
};

enum class Kind { kLine, kArc, kCircle, kPoint, kSolid, kPolyline, kText, kInsert, kAttDef };

// Attributes an insert may carry, and dash lengths a line type may have, at most.
constexpr size_t kMaxAttribs = 256;
constexpr size_t kMaxDashes = 64;

struct Entity {
  Kind kind = Kind::kLine;
  std::string layer = "0";
  int colour = 256;         // 256 by layer, 0 by block
  Pt a, b;                  // line ends; centre (a) of arcs and circles; point; text insertion point
  double radius = 0.0;
  double begDeg = 0.0, endDeg = 0.0;   // arcs, in degrees as in the file
  std::vector<double> xyb;  // polylines: x, y, bulge per vertex
  bool closed = false;
  Pt corners[4];            // solids
  double height = 0.0, rotationDeg = 0.0;  // texts; inserts' rotation
  std::string text;         // texts; the block name of inserts; the default value of attribute definitions
  double sx = 1.0, sy = 1.0;  // inserts
  std::string lineType;     // the entity's own line type, empty by layer
  std::string tag, prompt;  // attribute definitions
  bool invisible = false;   // attribute definitions
  std::vector<std::pair<std::string, std::string>> attribs;  // inserts: (tag, value) of their attributes
};

struct Layer {
  std::string name;
  int colour = 7;   // negative: the layer is off
  int flags = 0;    // 1 frozen, 4 locked
  std::string lineType;
};

struct LineType {
  std::string name;
  std::vector<double> dashes;  // positive dashes, negative gaps
};

struct View {
  std::string name;
  double cx = 0.0, cy = 0.0, width = 0.0, height = 0.0;
};

struct Block {
  std::string name;
  Pt base;
  int flags = 0;          // 4: an external reference, drawn from the file its path names
  std::string xrefPath;   // external references: the referenced drawing
  std::vector<Entity> entities;
  bool IsXRef() const { return (flags & 4) != 0; }
};

struct Drawing {
  std::string version;  // $ACADVER, empty when the header has none
  double created = 0.0;  // $TDCREATE as a Julian day, 0 when the header has none (or no usable one)
  std::vector<Layer> layers;
  std::vector<LineType> lineTypes;
  std::vector<View> views;
  std::vector<Block> blocks;
  std::vector<Entity> entities;
  const Block* FindBlock(const std::string& name) const;
};

// Reads a DXF text file. False with a message (naming the line) for a damaged file; out is then
// left as it was.
bool Parse(const char* data, size_t size, Drawing* out, std::string* error);

// Receives the entities of a drawing with their inserts resolved: every point in model space.
class Sink {
 public:
  virtual ~Sink() = default;
  // Each answers 0 to go on; anything else ends the walk with that value.
  virtual int Line(const Entity& e, Pt a, Pt b) = 0;
  // Angles in radians, counter-clockwise; full is set for circles.
  virtual int Arc(const Entity& e, Pt centre, double radius, double beg, double end, bool full) = 0;
  // x, y, bulge per vertex.
  virtual int Polyline(const Entity& e, const std::vector<double>& xyb, bool closed) = 0;
  virtual int Text(const Entity& e, Pt ins, double height, double rotation, const std::string& text) = 0;
  virtual int Insert(const std::string& block, int depth) = 0;
  // An attribute definition of the block being handed over (ResolveBlock).
  virtual int AttDef(const Entity&, Pt, double, double) { return 0; }
  // An insert of a block taken as a part (Resolve with part blocks): the insert itself.
  virtual int Place(const Entity&) { return 0; }
  // After the entities of a resolved insert.
  virtual int InsertEnd(const std::string&, int) { return 0; }
  // An insert of an external reference (its block holds nothing of its own): where it is placed in
  // model space, its scales (negative: mirrored) and rotation in radians.
  virtual int XRef(const Entity&, const Block&, Pt, double, double, double) { return 0; }
};

// Walks the drawing's entities. -1 with a message when an insert names no block, inserts nest too
// deep, a block inserts itself, or the inserts place too many entities; else 0 or the sink's answer.
// With partBlocks, an insert in the drawing's entities of a block named there is handed to Place
// instead of being resolved.
int Resolve(const Drawing& drawing, Sink& sink, std::string* error,
            const std::vector<std::string>* partBlocks = nullptr);
// Walks a block's own entities in block coordinates (its base point at 0, 0), the inserts inside it
// resolved, its attribute definitions handed to AttDef. The same failures as Resolve.
int ResolveBlock(const Drawing& drawing, const Block& block, Sink& sink, std::string* error);

// Writes group codes as DXF text (CR LF line ends), or as binary DXF once SetBinary was called on an
// empty writer: the sentinel, then each group code in one byte (255 and two bytes above 254), strings
// ending in a zero, reals as 8 bytes and integers as 2 bytes, little-endian; comments are left out.
class Writer {
 public:
  void SetBinary();
  bool Binary() const { return binary_; }
  void Str(int code, const std::string& value);
  void Int(int code, int64_t value);
  void Num(int code, double value);
  void Point(int code, double x, double y, double z);  // code, code + 10, code + 20
  const std::string& Text() const { return text_; }
  std::string& Buffer() { return text_; }

 private:
  void Code(int code);
  void Bytes(const void* p, size_t n);
  std::string text_;
  bool binary_ = false;
};

}  // namespace dxf
