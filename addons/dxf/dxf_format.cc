/*
 * Reads DXF text into a Drawing, hands a drawing's geometry to a Sink with its block inserts
 * resolved, and writes DXF groups in text or binary form. Parse pulls code and value pairs from a
 * Reader with one group of lookahead; section readers gather an entity's groups in a RawEntity
 * before it becomes an Entity. The section readers leave the closing group pushed back, and their
 * caller consumes it. Resolve and ResolveBlock walk the entities recursively, chaining a Place per
 * open insert so that points reach the outermost coordinates. Errors in reading stick to the
 * Reader, while a non-zero result from the sink ends a walk at once.
 */
#include "dxf_format.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dxf {

namespace {

constexpr double kPi = 3.14159265358979323846;

// One group: its code and its value line (without the line end).
struct Group {
  int code = 0;
  std::string value;
  size_t line = 0;  // the line of the code, from 1
};

// Splits the data into groups of two lines. It borrows the buffer, which must outlive it. After
// the first failure no further line is read, so callers tell the plain end of the data from damage
// by asking Ok().
class Reader {
 public:
  Reader(const char* data, size_t size) : data_(data), size_(size) {}

  // The next group: false at the end of the data (ok stays true) or on a damaged group (ok false).
  bool Next(Group* g) {
    if (pushed_) {
      pushed_ = false;
      *g = back_;
      return true;
    }
    // The end of the data is a plain end only here, before a code line; once a code has been read,
    // its value line must follow, even if it is empty.
    std::string codeLine;
    if (!ReadLine(&codeLine)) return false;
    g->line = line_;
    if (!ParseCode(codeLine, &g->code)) return Fail("no group code");
    if (!ReadLine(&g->value)) {
      if (ok_) Fail("the file ends after a group code");
      return false;
    }
    // Every group read is kept, so that PushBack needs no argument.
    back_ = *g;
    return true;
  }
  // Makes Next return the last group again. There is one slot, so only the group read last can be
  // given back, and the line count does not move.
  void PushBack() { pushed_ = true; }
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  // Keeps the first message, because a caller further up often fails again with a vaguer one. It
  // always returns false, so that a reader can end with "return Fail(...)".
  bool Fail(const char* what) {
    if (ok_) {
      char text[160];
      std::snprintf(text, sizeof text, "line %zu: %s", line_, what);
      error_ = text;
    }
    ok_ = false;
    return false;
  }

 private:
  // Takes the text up to the next line feed and drops one carriage return before it, so both line
  // end styles are read. A last line without a line feed counts as a line.
  bool ReadLine(std::string* out) {
    if (!ok_ || pos_ >= size_) return false;
    const char* start = data_ + pos_;
    const void* nl = std::memchr(start, '\n', size_ - pos_);
    const size_t len = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - start) : size_ - pos_;
    // Counted before the length checks, so that the message names the line that is too long.
    ++line_;
    // The one extra character leaves room for a carriage return; a line of kMaxLine + 1 characters
    // that does not end in one is refused after the strip below.
    if (len > kMaxLine + 1) return Fail("a line longer than 2049 characters");
    size_t keep = len;
    if (keep > 0 && start[keep - 1] == '\r') --keep;
    if (keep > kMaxLine) return Fail("a line longer than 2049 characters");
    out->assign(start, keep);
    pos_ += len + (nl != nullptr ? 1 : 0);
    return true;
  }

  // Accepts blanks around the number and a minus sign directly before the digits: "  0" gives 0
  // and "-5" gives -5, while "- 5", "1072" and an empty line are refused.
  static bool ParseCode(const std::string& s, int* code) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool neg = false;
    if (i < s.size() && s[i] == '-') {
      neg = true;
      ++i;
    }
    int v = 0;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // Five digits at most keep v within 99999, so the multiplication cannot overflow; leading
      // zeros count as digits.
      if (++digits > 5) return false;
      v = v * 10 + (s[i] - '0');
      ++i;
    }
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (digits == 0 || i != s.size()) return false;
    // Codes run from 0 to 1071; -1 to -5 are the application's own references.
    *code = neg ? -v : v;
    return *code >= -5 && *code <= 1071;
  }

  const char* data_;
  size_t size_;
  size_t pos_ = 0;
  size_t line_ = 0;
  bool ok_ = true;
  bool pushed_ = false;
  Group back_;
  std::string error_;
};

// Strips blanks and tabs only; a value made of nothing else becomes empty.
std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Demands that strtod uses up the whole trimmed value, so "1.5x" fails. On failure *out is left
// alone and the error is recorded in the reader.
bool ToNumber(Reader& r, const Group& g, double* out) {
  const std::string t = Trimmed(g.value);
  if (t.empty()) return r.Fail("an empty number");
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || std::isnan(v)) return r.Fail("not a number");
  // Overflow comes back from strtod as an infinity and is caught here, as is a literal "inf"; a
  // number too small to represent is accepted.
  if (!std::isfinite(v)) return r.Fail("a number out of range");
  *out = v;
  return true;
}

// Works like ToNumber but for whole decimal numbers: "7.0" is refused. The range is checked on the
// long long before narrowing, since int may not hold it.
bool ToInt(Reader& r, const Group& g, int* out) {
  const std::string t = Trimmed(g.value);
  if (t.empty()) return r.Fail("an empty integer");
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (end != t.c_str() + t.size()) return r.Fail("not an integer");
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return r.Fail("an integer out of range");
  *out = static_cast<int>(v);
  return true;
}

// Tells which group codes carry a real number. ReadEntityGroups and ReadHeader rely on it to
// decide which values must parse as one.
bool IsNumberCode(int c) { return (c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 460 && c <= 469) || (c >= 1010 && c <= 1059); }

// Reads the groups of one entity after its "0 NAME" up to the next code 0 (pushed back). Codes it
// does not take are checked only for their form: numbers must be numbers.
struct RawEntity {
  std::string name;
  std::string layer = "0";
  // 256 is the DXF colour number for "by layer", which holds when an entity has no code 62.
  int colour = 256;
  bool paperSpace = false;
  int flags70 = 0;
  int flag66 = 0;
  // Needed because v42 starts at 1.0 for the scale of an insert; without this flag a vertex that
  // has no code 42 would get a bulge of 1.
  bool has42 = false;
  double v10 = 0, v20 = 0, v30 = 0, v11 = 0, v21 = 0, v31 = 0, v12 = 0, v22 = 0, v13 = 0, v23 = 0;
  // Codes 41 and 42 are the scales of an insert, and 1.0 is what they mean when left out.
  double v40 = 0, v41 = 1.0, v42 = 1.0, v43 = 0, v50 = 0, v51 = 0;
  std::string text1, name2, text3, lineType;
  std::vector<double> dashes;  // LTYPE dash lengths (code 49)
  // Three numbers a vertex: x, y and bulge. The vertices (0,0) with bulge 1 and (4,0) are stored
  // as 0, 0, 1, 4, 0, 0.
  std::vector<double> xyb;  // LWPOLYLINE vertices in order
  double extrusionZ = 1.0;
};

// On success the next code 0 group is waiting in the reader, so running out of data here is an
// error. For a code that occurs twice the last value wins, apart from the collected dashes and
// LWPOLYLINE vertices.
bool ReadEntityGroups(Reader& r, RawEntity* e) {
  Group g;
  while (r.Next(&g)) {
    if (g.code == 0) {
      r.PushBack();
      return true;
    }
    double d = 0.0;
    int n = 0;
    if (IsNumberCode(g.code)) {
      if (!ToNumber(r, g, &d)) return false;
    } else if ((g.code >= 60 && g.code <= 99) || (g.code >= 170 && g.code <= 179) || (g.code >= 270 && g.code <= 289) ||
               (g.code >= 370 && g.code <= 389) || (g.code >= 400 && g.code <= 409) || (g.code >= 1060 && g.code <= 1071)) {
      if (!ToInt(r, g, &n)) return false;
    }
    // The caller must have set the name before the call, as codes 10, 20 and 42 build up a vertex
    // list for this entity alone.
    const bool lw = e->name == "LWPOLYLINE";
    switch (g.code) {
      case 8: e->layer = g.value; break;
      case 62: e->colour = n; break;
      case 67: e->paperSpace = n != 0; break;
      case 70: e->flags70 = n; break;
      case 66: e->flag66 = n; break;
      case 1: e->text1 = g.value; break;
      case 2: e->name2 = Trimmed(g.value); break;
      case 3: e->text3 = g.value; break;
      case 6: e->lineType = Trimmed(g.value); break;
      case 49:
        if (e->dashes.size() >= kMaxDashes) return r.Fail("a line type of too many dashes");
        e->dashes.push_back(d);
        break;
      case 10:
        if (lw) {
          // Code 10 opens a new vertex with y and bulge at zero; codes 20 and 42 then fill in the
          // last one, so they must come after their x.
          e->xyb.push_back(d);
          e->xyb.push_back(0.0);
          e->xyb.push_back(0.0);
        }
        e->v10 = d;
        break;
      case 20:
        if (lw) {
          if (e->xyb.empty()) return r.Fail("a vertex without its x");
          e->xyb[e->xyb.size() - 2] = d;
        }
        e->v20 = d;
        break;
      case 30: e->v30 = d; break;
      case 11: e->v11 = d; break;
      case 21: e->v21 = d; break;
      case 31: e->v31 = d; break;
      case 12: e->v12 = d; break;
      case 22: e->v22 = d; break;
      case 13: e->v13 = d; break;
      case 23: e->v23 = d; break;
      case 40: e->v40 = d; break;
      case 41: e->v41 = d; break;
      case 42:
        if (lw) {
          if (e->xyb.empty()) return r.Fail("a bulge without its vertex");
          e->xyb.back() = d;
        }
        e->v42 = d;
        e->has42 = true;
        break;
      case 43: e->v43 = d; break;
      case 50: e->v50 = d; break;
      case 51: e->v51 = d; break;
      case 230: e->extrusionZ = d; break;
      default: break;
    }
  }
  if (!r.Ok()) return false;
  return r.Fail("the file ends inside an entity");
}

Pt P(double x, double y, double z) { return Pt{x, y, z}; }

// Turns a read entity into the drawing's form; false when it is one that is skipped.
bool MakeEntity(const RawEntity& raw, Entity* e) {
  e->layer = raw.layer;
  e->colour = raw.colour;
  {
    // The comparison ignores case but the name is kept as spelled. "ByLayer" and a missing code 6
    // both leave the entity's line type untouched.
    std::string lt = raw.lineType;
    for (char& c : lt) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (lt != "BYLAYER") e->lineType = raw.lineType;
  }
  // An entity seen from below (extrusion direction -z) has its x mirrored.
  const double mx = raw.extrusionZ < 0.0 ? -1.0 : 1.0;
  if (raw.name == "LINE") {
    e->kind = Kind::kLine;
    e->a = P(raw.v10, raw.v20, raw.v30);
    e->b = P(raw.v11, raw.v21, raw.v31);
    return true;
  }
  if (raw.name == "POINT") {
    e->kind = Kind::kPoint;
    e->a = P(raw.v10, raw.v20, raw.v30);
    return true;
  }
  if (raw.name == "CIRCLE" || raw.name == "ARC") {
    // A radius of zero or less drops the entity without making the file an error.
    if (!(raw.v40 > 0.0)) return false;
    e->kind = raw.name == "CIRCLE" ? Kind::kCircle : Kind::kArc;
    e->a = P(mx * raw.v10, raw.v20, raw.v30);
    e->radius = raw.v40;
    // Mirroring x turns an angle a into 180 - a and reverses the direction, so start and end
    // change places to keep the arc counter-clockwise. An arc from 0 to 90 becomes one from 90 to
    // 180.
    e->begDeg = mx < 0 ? 180.0 - raw.v51 : raw.v50;
    e->endDeg = mx < 0 ? 180.0 - raw.v50 : raw.v51;
    return true;
  }
  if (raw.name == "SOLID") {
    e->kind = Kind::kSolid;
    e->corners[0] = P(raw.v10, raw.v20, 0);
    e->corners[1] = P(raw.v11, raw.v21, 0);
    e->corners[2] = P(raw.v12, raw.v22, 0);
    e->corners[3] = P(raw.v13, raw.v23, 0);
    return true;
  }
  if (raw.name == "TEXT") {
    e->kind = Kind::kText;
    e->a = P(mx * raw.v10, raw.v20, raw.v30);
    e->height = raw.v40;
    e->rotationDeg = raw.v50;
    e->text = raw.text1;
    return true;
  }
  if (raw.name == "ATTDEF") {
    if (raw.name2.empty()) return false;
    e->kind = Kind::kAttDef;
    e->a = P(mx * raw.v10, raw.v20, raw.v30);
    e->height = raw.v40;
    e->rotationDeg = raw.v50;
    e->text = raw.text1;
    e->tag = raw.name2;
    e->prompt = raw.text3;
    e->invisible = (raw.flags70 & 1) != 0;
    return true;
  }
  if (raw.name == "LWPOLYLINE") {
    // Six numbers are two vertices, the least that makes a line.
    if (raw.xyb.size() < 6) return false;
    e->kind = Kind::kPolyline;
    e->xyb = raw.xyb;
    if (mx < 0) {
      for (size_t i = 0; i < e->xyb.size(); i += 3) {
        e->xyb[i] = -e->xyb[i];
        // The sign of a bulge gives the side the arc bends to, and mirroring swaps the sides.
        e->xyb[i + 2] = -e->xyb[i + 2];
      }
    }
    e->closed = (raw.flags70 & 1) != 0;
    return true;
  }
  if (raw.name == "INSERT") {
    if (raw.name2.empty()) return false;
    e->kind = Kind::kInsert;
    // For an insert the text field holds the block's name, which Walker later looks up.
    e->text = raw.name2;
    e->a = P(raw.v10, raw.v20, raw.v30);
    e->sx = raw.v41;
    e->sy = raw.v42;
    e->rotationDeg = raw.v50;
    return true;
  }
  return false;
}

// Reads entities up to the code 0 group named by one of the ends (pushed back), into out.
bool ReadEntities(Reader& r, std::vector<Entity>* out, const char* end1, const char* end2) {
  Group g;
  // Points into *out, so nothing may be added to *out while it is set. The check for an open
  // sequence further down sees to that until SEQEND clears it.
  Entity* polyline = nullptr;  // the POLYLINE whose vertices follow
  bool skippingVertices = false;
  bool skippingAttribs = false;
  Entity* attribsOf = nullptr;  // the insert whose attributes follow
  while (r.Next(&g)) {
    if (g.code != 0) return r.Fail("an entity without its name");
    const std::string name = Trimmed(g.value);
    if (name == end1 || name == end2) {
      // A polyline or an insert with attributes must be closed by SEQEND before the block or
      // section may end.
      if (polyline != nullptr || skippingVertices || skippingAttribs) return r.Fail("a sequence without its end");
      r.PushBack();
      return true;
    }
    if (name == "EOF" || name == "SECTION" || name == "ENDSEC") return r.Fail("a section without its end");
    RawEntity raw;
    raw.name = name;
    // The groups are read even for SEQEND and for entities that are dropped, because the loop
    // expects a code 0 next.
    if (!ReadEntityGroups(r, &raw)) return false;
    if (name == "SEQEND") {
      if (polyline == nullptr && !skippingVertices && !skippingAttribs) return r.Fail("a sequence end without its start");
      // The open polyline is still the last element, so pop_back removes exactly it when fewer
      // than two vertices came.
      if (polyline != nullptr && polyline->xyb.size() < 6) out->pop_back();
      polyline = nullptr;
      attribsOf = nullptr;
      skippingVertices = skippingAttribs = false;
      continue;
    }
    if (name == "VERTEX") {
      if (polyline == nullptr && !skippingVertices) return r.Fail("a vertex outside a polyline");
      // Spline frame points and mesh vertices are not vertices of the line.
      if (polyline != nullptr && (raw.flags70 & (16 | 64 | 128)) == 0) {
        polyline->xyb.push_back(raw.v10);
        polyline->xyb.push_back(raw.v20);
        polyline->xyb.push_back(raw.has42 ? raw.v42 : 0.0);
      }
      continue;
    }
    if (name == "ATTRIB") {
      if (!skippingAttribs) return r.Fail("an attribute outside an insert");
      // The values of the insert just read (one left out of the drawing keeps none).
      if (attribsOf != nullptr && !raw.name2.empty()) {
        if (attribsOf->attribs.size() >= kMaxAttribs) return r.Fail("an insert of too many attributes");
        attribsOf->attribs.emplace_back(raw.name2, raw.text1);
      }
      continue;
    }
    if (polyline != nullptr || skippingVertices || skippingAttribs) return r.Fail("a sequence without its end");
    if (name == "POLYLINE") {
      // 3D meshes and polyface meshes are skipped with their vertices.
      if ((raw.flags70 & (16 | 64)) != 0 || raw.paperSpace) {
        // The vertices still have to be consumed up to SEQEND; without this flag the first of them
        // would be reported as outside a polyline.
        skippingVertices = true;
        continue;
      }
      Entity e;
      e.kind = Kind::kPolyline;
      e.layer = raw.layer;
      e.colour = raw.colour;
      e.closed = (raw.flags70 & 1) != 0;
      out->push_back(std::move(e));
      polyline = &out->back();
      continue;
    }
    // Set before the paper space test, so that the attributes of an insert that is left out are
    // still accepted and passed over up to SEQEND.
    if (name == "INSERT" && raw.flag66 != 0) skippingAttribs = true;
    attribsOf = nullptr;
    if (raw.paperSpace) continue;
    Entity e;
    if (MakeEntity(raw, &e)) {
      out->push_back(std::move(e));
      // This pointer into *out stays valid because only ATTRIB and SEQEND are accepted until the
      // sequence ends, and neither adds an element while it is set.
      if (out->back().kind == Kind::kInsert && skippingAttribs) attribsOf = &out->back();
    }
  }
  if (!r.Ok()) return false;
  return r.Fail("the file ends inside a section");
}

// Skips groups up to "0 ENDSEC" (pushed back).
bool SkipSection(Reader& r) {
  Group g;
  while (r.Next(&g)) {
    if (g.code == 0 && Trimmed(g.value) == "ENDSEC") {
      r.PushBack();
      return true;
    }
    if (g.code == 0 && Trimmed(g.value) == "EOF") return r.Fail("a section without its end");
  }
  if (!r.Ok()) return false;
  return r.Fail("the file ends inside a section");
}

// A header variable is a code 9 group with its name followed by its value groups, so var remembers
// which variable a value belongs to. Real values are checked for form even when the variable is
// not used.
bool ReadHeader(Reader& r, Drawing* d) {
  Group g;
  std::string var;
  while (r.Next(&g)) {
    if (g.code == 0) {
      if (Trimmed(g.value) != "ENDSEC") return r.Fail("an entity in the header");
      r.PushBack();
      return true;
    }
    if (g.code == 9) {
      var = Trimmed(g.value);
    } else if (IsNumberCode(g.code)) {
      double v = 0.0;
      if (!ToNumber(r, g, &v)) return false;
      if (g.code == 40 && var == "$TDCREATE" && std::isfinite(v) && v > 0.0) d->created = v;
    } else if (g.code == 1 && var == "$ACADVER") {
      d->version = Trimmed(g.value);
    }
  }
  if (!r.Ok()) return false;
  return r.Fail("the file ends inside a section");
}

bool ReadTables(Reader& r, Drawing* d) {
  Group g;
  while (r.Next(&g)) {
    // Passes over the groups of tables and records that are not taken; the three kinds below are
    // found by their code 0 name, whichever table they stand in.
    if (g.code != 0) continue;
    const std::string name = Trimmed(g.value);
    if (name == "ENDSEC") {
      r.PushBack();
      return true;
    }
    if (name == "EOF" || name == "SECTION") return r.Fail("a section without its end");
    if (name != "LAYER" && name != "LTYPE" && name != "VIEW") continue;
    RawEntity raw;
    raw.name = name;
    // Replaces the "by layer" default, which would make no sense for a layer itself.
    raw.colour = 7;
    if (!ReadEntityGroups(r, &raw)) return false;
    // A record without a name is dropped, as nothing could refer to it.
    if (raw.name2.empty()) continue;
    if (name == "LTYPE") {
      d->lineTypes.push_back(LineType{raw.name2, raw.dashes});
    } else if (name == "VIEW") {
      // Code 41 is the view's width and code 40 its height, hence the order.
      d->views.push_back(View{raw.name2, raw.v10, raw.v20, raw.v41, raw.v40});
    } else {
      Layer layer;
      layer.name = raw.name2;
      layer.colour = raw.colour;
      layer.flags = raw.flags70;
      layer.lineType = raw.lineType;
      d->layers.push_back(layer);
    }
  }
  if (!r.Ok()) return false;
  return r.Fail("the file ends inside a section");
}

bool ReadBlocks(Reader& r, Drawing* d) {
  Group g;
  while (r.Next(&g)) {
    if (g.code != 0) return r.Fail("a block without its name");
    const std::string name = Trimmed(g.value);
    if (name == "ENDSEC") {
      r.PushBack();
      return true;
    }
    if (name != "BLOCK") return r.Fail("an entity outside a block");
    RawEntity raw;
    raw.name = name;
    if (!ReadEntityGroups(r, &raw)) return false;
    Block b;
    b.name = raw.name2;
    b.base = P(raw.v10, raw.v20, raw.v30);
    b.flags = raw.flags70;
    if (b.IsXRef()) b.xrefPath = raw.text1;
    if (!ReadEntities(r, &b.entities, "ENDBLK", "ENDBLK")) return false;
    // Takes back the ENDBLK that ReadEntities pushed back; its own groups, such as a layer, are
    // then read and discarded so that the loop stands at the next code 0.
    if (!r.Next(&g)) return r.Fail("a block without its end");
    RawEntity end;
    end.name = "ENDBLK";
    if (!ReadEntityGroups(r, &end)) return false;
    if (b.name.empty()) return r.Fail("a block without a name");
    // FindBlock returns the first match, so a second block of the same name could never be
    // reached.
    for (const Block& other : d->blocks) {
      if (other.name == b.name) return r.Fail("two blocks of one name");
    }
    d->blocks.push_back(std::move(b));
  }
  if (!r.Ok()) return false;
  return r.Fail("the file ends inside a section");
}

}  // namespace

// Compares names exactly, including case, and returns null when there is none. The pointer leads
// into blocks and holds only while that vector is unchanged.
const Block* Drawing::FindBlock(const std::string& name) const {
  for (const Block& b : blocks) {
    if (b.name == name) return &b;
  }
  return nullptr;
}

// Fills a local drawing and moves it out at the end, so *out is untouched on failure. Sections may
// come in any order, and a repeated one adds to what was read. The error pointer may be null.
bool Parse(const char* data, size_t size, Drawing* out, std::string* error) {
  Reader r(data, size);
  Drawing d;
  Group g;
  bool any = false, eof = false;
  while (!eof && r.Next(&g)) {
    if (g.code == 999) continue;  // a comment
    if (g.code != 0) {
      r.Fail("a group outside a section");
      break;
    }
    const std::string what = Trimmed(g.value);
    if (what == "EOF") {
      eof = true;
      break;
    }
    if (what != "SECTION") {
      r.Fail("no section");
      break;
    }
    if (!r.Next(&g) || g.code != 2) {
      // If Next itself failed, its more exact message stands, because Fail keeps the first one.
      r.Fail("a section without its name");
      break;
    }
    const std::string section = Trimmed(g.value);
    bool ok = false;
    if (section == "HEADER") ok = ReadHeader(r, &d);
    else if (section == "TABLES") ok = ReadTables(r, &d);
    else if (section == "BLOCKS") ok = ReadBlocks(r, &d);
    else if (section == "ENTITIES") ok = ReadEntities(r, &d.entities, "ENDSEC", "ENDSEC");
    else ok = SkipSection(r);
    if (!ok) break;
    // Consumes the ENDSEC that the section reader pushed back.
    if (!r.Next(&g) || g.code != 0 || Trimmed(g.value) != "ENDSEC") {
      r.Fail("a section without its end");
      break;
    }
    any = true;
  }
  // An empty file, or one with nothing but comments and EOF, parses without an error up to here
  // and is refused now.
  if (r.Ok() && !any) r.Fail("no section: not a DXF text file");
  if (!r.Ok()) {
    if (error != nullptr) *error = r.Error();
    return false;
  }
  *out = std::move(d);
  return true;
}

namespace {

// The placing of one insert, linked to the insert around it. The default is the identity. The
// outer pointer refers to a Place in a calling Walk, which outlives the inner one.
struct Place {
  double px = 0, py = 0;  // insertion point
  double sx = 1, sy = 1;  // scales
  double cosr = 1, sinr = 0, rot = 0;
  double bx = 0, by = 0;  // block base
  const Place* outer = nullptr;

  Pt Map(Pt p) const {
    // The order matters: base, scale, rotation, insertion point, then the outer placing. With base
    // (1,0), scale 2, a quarter turn and insertion at (10,0), the point (3,0) becomes (4,0), then
    // (0,4), then (10,4).
    const double x = (p.x - bx) * sx, y = (p.y - by) * sy;
    Pt q{px + x * cosr - y * sinr, py + x * sinr + y * cosr, p.z};
    return outer != nullptr ? outer->Map(q) : q;
  }
  double Rotation() const { return rot + (outer != nullptr ? outer->Rotation() : 0.0); }
  double Scale() const { return std::fabs(sx) * (outer != nullptr ? outer->Scale() : 1.0); }
  // The != acts as an exclusive or: a mirrored insert inside a mirrored one is not mirrored. Two
  // negative scales are a half turn, so their product is what counts.
  bool Mirrored() const { return ((sx * sy) < 0.0) != (outer != nullptr && outer->Mirrored()); }
};

// Walks entities and calls the sink for them, for one Resolve or ResolveBlock call. Depth 0 is the
// drawing itself and each open insert adds one.
class Walker {
 public:
  Walker(const Drawing& d, Sink& s, std::string* error) : d_(d), s_(s), error_(error) {}
  void SetParts(const std::vector<std::string>* parts) { parts_ = parts; }
  // The block handed over: its entities at depth 1 in its own coordinates.
  int WalkBlock(const Block& b) {
    block_ = &b;
    Place p;
    p.bx = b.base.x;
    p.by = b.base.y;
    // The block counts as open, so an insert of it further down is caught as a block inserting
    // itself.
    stack_.push_back(&b);
    const int r = Walk(b.entities, p, 1);
    stack_.pop_back();
    block_ = nullptr;
    return r;
  }

  int Walk(const std::vector<Entity>& entities, const Place& place, int depth) {
    for (const Entity& e : entities) {
      // Counts over the whole walk, not per block. Depth alone would not bound the work: ten
      // inserts in each of six nested blocks already make a million placings.
      if (++placed_ > kMaxPlaced) return Fail("the inserts place too many entities");
      int r = 0;
      switch (e.kind) {
        case Kind::kLine: r = s_.Line(e, place.Map(e.a), place.Map(e.b)); break;
        case Kind::kPoint: break;
        case Kind::kSolid: {
          std::vector<double> xyb;
          // A triangle is given as a solid whose third and fourth corners coincide.
          const int n = (e.corners[2].x == e.corners[3].x && e.corners[2].y == e.corners[3].y) ? 3 : 4;
          // A solid's corners run 1, 2, 4, 3 around it.
          const int order[4] = {0, 1, 3, 2};
          for (int i = 0; i < 4; ++i) {
            // With the corners (0,0), (1,0), (0,1), (1,1) the outline runs (0,0), (1,0), (1,1),
            // (0,1); in file order it would cross itself. For a triangle the repeated corner is
            // left out.
            if (n == 3 && order[i] == 3) continue;
            const Pt p = place.Map(e.corners[order[i]]);
            xyb.insert(xyb.end(), {p.x, p.y, 0.0});
          }
          r = s_.Polyline(e, xyb, true);
          break;
        }
        case Kind::kCircle:
        case Kind::kArc: {
          const bool mirrored = place.Mirrored();
          double beg = e.begDeg * kPi / 180.0, end = e.endDeg * kPi / 180.0;
          if (mirrored) {
            const double b = kPi - end, en = kPi - beg;
            beg = b;
            end = en;
          }
          r = s_.Arc(e, place.Map(e.a), e.radius * place.Scale(), beg + place.Rotation(), end + place.Rotation(),
                     e.kind == Kind::kCircle);
          break;
        }
        case Kind::kPolyline: {
          std::vector<double> xyb = e.xyb;
          const bool mirrored = place.Mirrored();
          for (size_t i = 0; i + 2 < xyb.size(); i += 3) {
            const Pt p = place.Map(Pt{xyb[i], xyb[i + 1], 0.0});
            xyb[i] = p.x;
            xyb[i + 1] = p.y;
            // A mirrored placing reverses the side an arc segment bends to.
            if (mirrored) xyb[i + 2] = -xyb[i + 2];
          }
          r = s_.Polyline(e, xyb, e.closed);
          break;
        }
        case Kind::kText:
          r = s_.Text(e, place.Map(e.a), e.height * place.Scale(), e.rotationDeg * kPi / 180.0 + place.Rotation(), e.text);
          break;
        case Kind::kInsert:
          // An insert of a part block directly in the drawing goes to the sink whole, without a
          // lookup of its block. Deeper inserts are resolved even when they name a part. IsPart
          // needs the null test before it.
          if (depth == 0 && parts_ != nullptr && IsPart(e.text)) {
            r = s_.Place(e);
          } else {
            r = Insert(e, place, depth + 1);
          }
          break;
        case Kind::kAttDef:
          // Only the block handed over as a part takes its definitions; a resolved insert shows none.
          if (block_ != nullptr && depth == 1) {
            r = s_.AttDef(e, place.Map(e.a), e.height * place.Scale(), e.rotationDeg * kPi / 180.0 + place.Rotation());
          }
          break;
      }
      if (r != 0) return r;
    }
    return 0;
  }

 private:
  int Insert(const Entity& e, const Place& outer, int depth) {
    const Block* b = d_.FindBlock(e.text);
    if (b == nullptr) return Fail("an insert of a block the file does not define");
    if (depth > kMaxDepth) return Fail("inserts nested more than 16 deep");
    // The stack holds the blocks open from the outermost to this one, so a cycle through several
    // blocks is found as well as a direct one.
    for (const Block* open : stack_) {
      if (open == b) return Fail("a block that inserts itself");
    }
    if (b->IsXRef()) {
      // The reference is handed over as placed; the drawing it names is not read.
      double sx = e.sx * outer.Scale(), sy = e.sy * outer.Scale();
      if (outer.Mirrored()) sx = -sx;
      return s_.XRef(e, *b, outer.Map(e.a), sx, sy, e.rotationDeg * kPi / 180.0 + outer.Rotation());
    }
    // The sink gets Insert before the contents and InsertEnd after them, with the same depth. When
    // the walk is stopped in between, InsertEnd is not called.
    const int r = s_.Insert(b->name, depth);
    if (r != 0) return r;
    Place p;
    p.px = e.a.x;
    p.py = e.a.y;
    p.sx = e.sx;
    p.sy = e.sy;
    p.rot = e.rotationDeg * kPi / 180.0;
    p.cosr = std::cos(p.rot);
    p.sinr = std::sin(p.rot);
    p.bx = b->base.x;
    p.by = b->base.y;
    // At depth 1 the insert stands in the drawing, whose placing is the identity, so the link is
    // dropped. Deeper ones need it; under WalkBlock it also carries the shift by the block's base.
    p.outer = depth > 1 ? &outer : nullptr;
    stack_.push_back(b);
    const int result = Walk(b->entities, p, depth);
    stack_.pop_back();
    if (result != 0) return result;
    return s_.InsertEnd(b->name, depth);
  }

  // Returns -1 for the walker's own errors. A non-zero result of the sink is passed on as it is
  // and leaves the message unset.
  int Fail(const char* what) {
    if (error_ != nullptr) *error_ = what;
    return -1;
  }

  const Drawing& d_;
  Sink& s_;
  std::string* error_;
  bool IsPart(const std::string& name) const {
    for (const std::string& n : *parts_) {
      if (n == name) return true;
    }
    return false;
  }

  std::vector<const Block*> stack_;
  int64_t placed_ = 0;
  const std::vector<std::string>* parts_ = nullptr;
  const Block* block_ = nullptr;
};

}  // namespace

// Returns 0 when all was walked. With partBlocks null, every insert is resolved.
int Resolve(const Drawing& drawing, Sink& sink, std::string* error, const std::vector<std::string>* partBlocks) {
  Walker w(drawing, sink, error);
  w.SetParts(partBlocks);
  return w.Walk(drawing.entities, Place{}, 0);
}

// No part list is set here, so nested inserts are always resolved, and attribute definitions of
// the block itself reach the sink.
int ResolveBlock(const Drawing& drawing, const Block& block, Sink& sink, std::string* error) {
  Walker w(drawing, sink, error);
  return w.WalkBlock(block);
}

// Must come before anything is written: once there is output the call has no effect and the writer
// stays in its present form.
void Writer::SetBinary() {
  if (!text_.empty()) return;
  binary_ = true;
  static const char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";
  // sizeof counts the terminating zero, which belongs to the 22 byte mark at the start of a binary
  // file.
  text_.append(kSentinel, sizeof kSentinel);  // with its zero
}

void Writer::Bytes(const void* p, size_t n) {
  // The file's byte order is little-endian.
  const auto* b = static_cast<const unsigned char*>(p);
  // The first byte of the 1 in memory shows the host's byte order; on a big-endian host the bytes
  // are appended in reverse.
  const uint16_t probe = 1;
  if (*reinterpret_cast<const unsigned char*>(&probe) == 1) {
    text_.append(reinterpret_cast<const char*>(b), n);
  } else {
    for (size_t i = n; i > 0; --i) text_ += static_cast<char>(b[i - 1]);
  }
}

// Writes a binary group code: one byte up to 254, otherwise the byte 255 and two bytes. Code 10 is
// 0A, and 1071 is FF 2F 04.
void Writer::Code(int code) {
  if (code >= 0 && code < 255) {
    text_ += static_cast<char>(code);
    return;
  }
  text_ += static_cast<char>(255);
  const int16_t wide = static_cast<int16_t>(code);
  Bytes(&wide, 2);
}

void Writer::Str(int code, const std::string& value) {
  if (binary_) {
    if (code == 999) return;
    Code(code);
    // A zero ends the string in binary form, so one inside the value would cut it short and shift
    // all that follows.
    for (char c : value) text_ += c == '\0' ? ' ' : c;
    text_ += '\0';
    return;
  }
  char head[16];
  std::snprintf(head, sizeof head, "%3d\r\n", code);
  text_ += head;
  // A value never holds a line end of its own.
  for (char c : value) text_ += (c == '\r' || c == '\n') ? ' ' : c;
  text_ += "\r\n";
}

void Writer::Int(int code, int64_t value) {
  if (binary_) {
    Code(code);
    // The width follows from the code, not the value, because a reader knows only the code. Values
    // for other codes must fit in 16 bits.
    if ((code >= 90 && code <= 99) || code == 1071) {
      const auto v32 = static_cast<int32_t>(value);
      Bytes(&v32, 4);
    } else {
      const auto v16 = static_cast<int16_t>(value);
      Bytes(&v16, 2);
    }
    return;
  }
  char v[32];
  std::snprintf(v, sizeof v, "%6lld", static_cast<long long>(value));
  Str(code, v);
}

void Writer::Num(int code, double value) {
  char v[40];
  // Neither infinity nor NaN can be written as a DXF real, and this module's own reader refuses
  // both.
  if (!std::isfinite(value)) value = 0.0;
  if (binary_) {
    Code(code);
    Bytes(&value, 8);
    return;
  }
  // The shortest form that reads back as the same number.
  for (int digits = 15; digits <= 17; ++digits) {
    // 0.1 is exact on reading back with 15 digits, a third needs 16, and 17 are enough for any
    // double.
    std::snprintf(v, sizeof v, "%.*g", digits, value);
    if (std::strtod(v, nullptr) == value) break;
  }
  // A whole number keeps a decimal point, as readers of the format expect of a real.
  if (std::strpbrk(v, ".eEn") == nullptr) std::strncat(v, ".0", sizeof v - std::strlen(v) - 1);
  Str(code, v);
}

// Follows the DXF pattern of codes ten apart: code 11 writes x as 11, y as 21 and z as 31.
void Writer::Point(int code, double x, double y, double z) {
  Num(code, x);
  Num(code + 10, y);
  Num(code + 20, z);
}

}  // namespace dxf
