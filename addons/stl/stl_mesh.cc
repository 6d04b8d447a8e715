/*
 * Cuts flat polygons with holes into triangles and converts triangles to and from STL bytes.
 * Triangulate projects the contours to two dimensions, joins every hole into the outline with
 * Bridge and hands the single ring that results to ClipEars; its answer is indices into the
 * caller's points, so no coordinate is changed on the way. ReadStl tries the binary layout first
 * and falls back to ReadText, which pulls words from a Words cursor. PutBinaryTriangle writes the
 * same 50-byte record that the binary branch reads. Nothing is shared between calls.
 */
#include "stl_mesh.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <cstdlib>

namespace stl {

namespace {

struct P2 {
  double x, y;
  int32_t index;  // the point's index in the caller's array
};

// Twice the signed area of o, a, b: positive when the path turns left at a, negative when it turns
// right, 0 when the three are in line.
double Cross(const P2& o, const P2& a, const P2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Signed area by the shoelace sum, positive for a counter-clockwise ring. (0,0), (2,0), (2,1) sums
// 0 + 2 + 0 and gives 1; the reverse order gives -1.
double Area(const std::vector<P2>& ring) {
  double a = 0;
  for (size_t i = 0, n = ring.size(); i < n; ++i) {
    const P2& p = ring[i];
    const P2& q = ring[(i + 1) % n];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// Holds only for a counter-clockwise a, b, c, which ClipEars ensures by testing the turn first.
// Points on a side count as inside, so a vertex touching a candidate ear blocks it.
bool InTriangle(const P2& p, const P2& a, const P2& b, const P2& c) {
  const double d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
  return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

// True only for a proper crossing. A shared end or a touch makes one of the products 0 and does
// not count, otherwise the outline edges that meet at a bridge's target would block every bridge.
bool SegmentsCross(const P2& a, const P2& b, const P2& c, const P2& d) {
  const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Joins a hole (turning clockwise) into the outline (counter-clockwise) by a bridge from the hole's
// rightmost point to the nearest outline point it sees.
void Bridge(std::vector<P2>* ring, const std::vector<P2>& hole) {
  size_t h = 0;
  for (size_t i = 1; i < hole.size(); ++i) {
    if (hole[i].x > hole[h].x) h = i;
  }
  const P2& from = hole[h];
  size_t best = ring->size();
  double bestDist = 0;
  for (size_t i = 0; i < ring->size(); ++i) {
    const P2& to = (*ring)[i];
    bool blocked = false;
    for (size_t k = 0, n = ring->size(); k < n && !blocked; ++k) {
      blocked = SegmentsCross(from, to, (*ring)[k], (*ring)[(k + 1) % n]);
    }
    for (size_t k = 0, n = hole.size(); k < n && !blocked; ++k) {
      blocked = SegmentsCross(from, to, hole[k], hole[(k + 1) % n]);
    }
    if (blocked) continue;
    const double d = (to.x - from.x) * (to.x - from.x) + (to.y - from.y) * (to.y - from.y);
    if (best == ring->size() || d < bestDist) best = i, bestDist = d;
  }
  if (best == ring->size()) best = 0;
  // The bridge is walked both ways, so its two end points appear twice: the outline up to best,
  // the hole from h round to h again, then the outline from best on. An outline of 4 and a hole of
  // 4 give a ring of 10 points.
  std::vector<P2> joined(ring->begin(), ring->begin() + static_cast<long>(best) + 1);
  for (size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(h + k) % hole.size()]);
  joined.insert(joined.end(), ring->begin() + static_cast<long>(best), ring->end());
  *ring = joined;
}

// Ear clipping of a counter-clockwise ring; a ring left without an ear (a self-touching rest) is cut
// as a fan so that no part of the polygon is lost.
void ClipEars(std::vector<P2> ring, std::vector<int32_t>* out) {
  size_t guard = 0;
  while (ring.size() > 3 && guard < ring.size() * ring.size() + 16) {
    ++guard;
    const size_t n = ring.size();
    bool clipped = false;
    for (size_t i = 0; i < n; ++i) {
      const P2& a = ring[(i + n - 1) % n];
      const P2& b = ring[i];
      const P2& c = ring[(i + 1) % n];
      const double turn = Cross(a, b, c);
      // A reflex or straight corner is no ear. Ears therefore come out counter-clockwise, as
      // InTriangle needs.
      if (turn <= 0) continue;
      bool inside = false;
      for (size_t k = 0; k < n && !inside; ++k) {
        const P2& p = ring[k];
        // Compared by index and not by position in the ring: a bridge end occurs twice, and its
        // second copy would otherwise lie on the ear's corner and block it.
        if (p.index == a.index || p.index == b.index || p.index == c.index) continue;
        inside = InTriangle(p, a, b, c);
      }
      if (inside) continue;
      out->insert(out->end(), {a.index, b.index, c.index});
      ring.erase(ring.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;
  }
  if (ring.size() == 3) {
    if (Cross(ring[0], ring[1], ring[2]) != 0) out->insert(out->end(), {ring[0].index, ring[1].index, ring[2].index});
    return;
  }
  for (size_t i = 1; i + 1 < ring.size(); ++i) {
    if (Cross(ring[0], ring[i], ring[i + 1]) != 0) out->insert(out->end(), {ring[0].index, ring[i].index, ring[i + 1].index});
  }
}

}  // namespace

// ends holds the end of each contour, exclusive and not decreasing: {4, 8} means points 0 to 3 are
// the outline and 4 to 7 a hole. Triangles are appended, so what the list already holds stays.
// False means bad ends, an outline without area or no triangle added.
bool Triangulate(const std::vector<Vec3>& points, const std::vector<int32_t>& ends, std::vector<int32_t>* triangles) {
  if (ends.empty() || triangles == nullptr) return false;
  int32_t prev = 0;
  for (int32_t e : ends) {
    if (e < prev || e > static_cast<int32_t>(points.size())) return false;
    prev = e;
  }
  // The plane's normal by Newell's method over the outline.
  Vec3 n{0, 0, 0};
  for (int32_t i = 0; i < ends[0]; ++i) {
    const Vec3& p = points[static_cast<size_t>(i)];
    const Vec3& q = points[static_cast<size_t>((i + 1) % ends[0])];
    n.x += (p.y - q.y) * (p.z + q.z);
    n.y += (p.z - q.z) * (p.x + q.x);
    n.z += (p.x - q.x) * (p.y + q.y);
  }
  const double ax = fabs(n.x), ay = fabs(n.y), az = fabs(n.z);
  // Written as a negated comparison so that a NaN coordinate is refused too. An empty first
  // contour also ends here, with the normal still 0.
  if (!(ax + ay + az > 1e-18)) return false;
  // Projected onto the plane of the two other axes, turning counter-clockwise when seen along the
  // normal.
  auto project = [&](int32_t i) {
    const Vec3& p = points[static_cast<size_t>(i)];
    // Dropping the axis where the normal is largest keeps the projected area largest. The two
    // coordinates swap when that component is negative, so the outline comes out counter-clockwise
    // and the triangles keep the turning sense it had in space.
    if (az >= ax && az >= ay) return n.z > 0 ? P2{p.x, p.y, i} : P2{p.y, p.x, i};
    if (ax >= ay) return n.x > 0 ? P2{p.y, p.z, i} : P2{p.z, p.y, i};
    return n.y > 0 ? P2{p.z, p.x, i} : P2{p.x, p.z, i};
  };
  std::vector<std::vector<P2>> rings;
  int32_t from = 0;
  for (int32_t e : ends) {
    std::vector<P2> ring;
    for (int32_t i = from; i < e; ++i) {
      P2 p = project(i);
      // A closing repeat of the first point, and repeated neighbours, are dropped.
      if (!ring.empty() && ring.back().x == p.x && ring.back().y == p.y) continue;
      ring.push_back(p);
    }
    while (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) ring.pop_back();
    from = e;
    // A hole that shrinks below three points is left out, but an outline that does so fails the
    // call; otherwise the first hole would take its place as rings[0].
    if (ring.size() >= 3) rings.push_back(ring);
    else if (rings.empty()) return false;
  }
  if (rings.empty()) return false;
  std::vector<P2> outline = rings[0];
  if (Area(outline) < 0) std::reverse(outline.begin(), outline.end());
  // Holes from the rightmost one, each turned clockwise.
  std::vector<std::vector<P2>> holes(rings.begin() + 1, rings.end());
  for (auto& hole : holes) {
    if (Area(hole) > 0) std::reverse(hole.begin(), hole.end());
  }
  std::sort(holes.begin(), holes.end(), [](const std::vector<P2>& a, const std::vector<P2>& b) {
    auto right = [](const std::vector<P2>& r) {
      double m = r[0].x;
      for (const P2& p : r) m = std::max(m, p.x);
      return m;
    };
    return right(a) > right(b);
  });
  // Each bridge changes the outline, so a later hole may attach to a point of one joined earlier.
  for (const auto& hole : holes) Bridge(&outline, hole);
  const size_t before = triangles->size();
  ClipEars(outline, triangles);
  return triangles->size() > before;
}

void TriangleNormal(const Vec3& a, const Vec3& b, const Vec3& c, float out[3]) {
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const double len = sqrt(nx * nx + ny * ny + nz * nz);
  // Corners in line give length 0; the normal then stays zero instead of becoming NaN by the
  // division.
  if (len > 0) nx /= len, ny /= len, nz /= len;
  out[0] = static_cast<float>(nx);
  out[1] = static_cast<float>(ny);
  out[2] = static_cast<float>(nz);
}

namespace {

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters. The
// bytes 00 00 80 3F give 0x3F800000, which is 1.0.
float ReadFloatLE(const uint8_t* p) {
  uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
  float f;
  memcpy(&f, &u, 4);
  return f;
}

void PutFloatLE(uint8_t* p, float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// The text form, word by word within the bytes.
class Words {
 public:
  Words(const uint8_t* data, size_t size) : p_(reinterpret_cast<const char*>(data)), end_(p_ + size) {}
  // Gives false at the end of the data and for an overlong word alike, so callers cannot tell the
  // two apart. The bytes need no terminating zero, but must outlive the cursor.
  bool Next(std::string* word) {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) ++p_;
    if (p_ >= end_) return false;
    const char* start = p_;
    while (p_ < end_ && !(*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) ++p_;
    if (p_ - start > 64) return false;  // no word of the format is that long
    word->assign(start, static_cast<size_t>(p_ - start));
    return true;
  }
  // The rest of the line (the solid's name), skipped.
  void SkipLine() {
    while (p_ < end_ && *p_ != '\n') ++p_;
  }
  bool Number(float* out) {
    std::string w;
    if (!Next(&w)) return false;
    char* stop = nullptr;
    const double v = strtod(w.c_str(), &stop);
    // The whole word must be a number, so "1.5x" fails. strtod also accepts "inf" and "nan", hence
    // the finite test, and the bound lies below the largest float so that the cast cannot
    // overflow.
    if (stop == w.c_str() || *stop != '\0' || !std::isfinite(v) || fabs(v) > 3.0e38) return false;
    *out = static_cast<float>(v);
    return true;
  }

 private:
  const char* p_;
  const char* end_;
};

// The word is consumed even when it differs, so a failed Expect cannot be followed by a try for
// another word.
bool Expect(Words& w, const char* word) {
  std::string got;
  return w.Next(&got) && got == word;
}

// Stops at the first "endsolid" and reads nothing after it. On failure the facets read so far
// remain in out, and ReadStl clears them.
bool ReadText(const uint8_t* data, size_t size, std::vector<Triangle>* out, std::string* error) {
  Words w(data, size);
  std::string word;
  if (!w.Next(&word) || word != "solid") {
    *error = "not an STL file";
    return false;
  }
  w.SkipLine();
  while (true) {
    if (!w.Next(&word)) {
      *error = "the file ends before \"endsolid\"";
      return false;
    }
    if (word == "endsolid") return true;
    Triangle t{};
    if (word != "facet" || !Expect(w, "normal") || !w.Number(&t.normal[0]) || !w.Number(&t.normal[1]) ||
        !w.Number(&t.normal[2]) || !Expect(w, "outer") || !Expect(w, "loop")) {
      *error = "a facet is damaged";
      return false;
    }
    for (auto& v : t.v) {
      if (!Expect(w, "vertex") || !w.Number(&v[0]) || !w.Number(&v[1]) || !w.Number(&v[2])) {
        *error = "a vertex is damaged";
        return false;
      }
    }
    if (!Expect(w, "endloop") || !Expect(w, "endfacet")) {
      *error = "a facet is not closed";
      return false;
    }
    if (out->size() >= kMaxTriangles) {
      *error = "too many triangles";
      return false;
    }
    out->push_back(t);
  }
}

}  // namespace

bool ReadStl(const uint8_t* data, size_t size, std::vector<Triangle>* triangles, std::string* error) {
  triangles->clear();
  error->clear();
  if (data == nullptr || size < 15) {
    *error = "the file is too short";
    return false;
  }
  if (size >= 84) {
    const uint32_t count = static_cast<uint32_t>(data[80]) | (static_cast<uint32_t>(data[81]) << 8) |
                           (static_cast<uint32_t>(data[82]) << 16) | (static_cast<uint32_t>(data[83]) << 24);
    // The count must be what the file's size holds, before anything is allocated for it.
    if (static_cast<uint64_t>(count) * 50 + 84 == size) {
      if (count > kMaxTriangles) {
        *error = "too many triangles";
        return false;
      }
      triangles->reserve(count);
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = data + 84 + static_cast<size_t>(i) * 50;
        Triangle t{};
        for (int k = 0; k < 3; ++k) t.normal[k] = ReadFloatLE(p + 4 * k);
        for (int v = 0; v < 3; ++v) {
          for (int k = 0; k < 3; ++k) {
            t.v[v][k] = ReadFloatLE(p + 12 + 12 * v + 4 * k);
            if (!std::isfinite(t.v[v][k])) {
              triangles->clear();
              *error = "a coordinate is not a number";
              return false;
            }
          }
        }
        triangles->push_back(t);
      }
      return true;
    }
  }
  if (size >= 5 && memcmp(data, "solid", 5) == 0 && ReadText(data, size, triangles, error)) return true;
  triangles->clear();
  // A message from ReadText is kept; this one is for data that matches neither the binary size nor
  // the opening word.
  if (error->empty()) *error = "the triangle count does not match the file's size";
  return false;
}

// Little-endian layout: the normal in bytes 0 to 11, the corners in 12 to 47, and the two-byte
// attribute count, written as 0. Any other record length would break the size test in ReadStl.
void PutBinaryTriangle(const Triangle& t, uint8_t out[50]) {
  for (int k = 0; k < 3; ++k) PutFloatLE(out + 4 * k, t.normal[k]);
  for (int v = 0; v < 3; ++v) {
    for (int k = 0; k < 3; ++k) PutFloatLE(out + 12 + 12 * v + 4 * k, t.v[v][k]);
  }
  out[48] = 0;
  out[49] = 0;
}

}  // namespace stl
