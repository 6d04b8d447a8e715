// The STL file add-on: saves the 3D model as a binary STL file, body by body, each polygon of a body
// cut into triangles (holes included); reading checks a file and makes its triangles into a body, or
// into the QZL 3D text of that body when the caller's flag is set.
// Built against the published add-on header alone.
#include <stdio.h>
#include <string.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "murvidax_addon.h"
#include "stl_mesh.h"

namespace {

// A copy of the environment record: the host's record lasts for the call of SetMXEnvAddrs only.
AddOnEnvRec gEnvCopy;
const AddOnEnvRec* gEnv = nullptr;
const AddOnModelTable* gTable = nullptr;
FILE* gFile = nullptr;
std::string gPath;
uint32_t gTriangles = 0;
uint32_t gBodies = 0;
bool gWriteFailed = false;

void Report(const char* text, int32_t error) {
  if (gEnv != nullptr && gEnv->AddOnLogLine != nullptr) gEnv->AddOnLogLine(text, 0, error);
}

int16_t Open(const char* path, const char* name, int16_t mode) {
  (void)name;
  if (path == nullptr || path[0] == '\0') return -43;
  gPath = path;
  gTriangles = 0;
  gBodies = 0;
  gWriteFailed = false;
  if (mode == 3) return 0;
  gFile = fopen(path, "wb");
  if (gFile == nullptr) return -36;
  // The header's 80 bytes and the triangle count, which the close fills in.
  uint8_t head[84] = {};
  snprintf(reinterpret_cast<char*>(head), 80, "Murvidax STL");
  if (fwrite(head, 1, sizeof head, gFile) != sizeof head) gWriteFailed = true;
  return 0;
}

int16_t Options(const FileAddOnCall* call, int32_t* options, int16_t* item, const void* data) {
  (void)call;
  (void)data;
  if (options == nullptr) return -1111;
  // Writing: body by body. Reading: model bodies, or QZL 3D text when the caller's flag asks for it.
  const bool reading = call != nullptr && call->operation == 3;
  *options = !reading ? MX_OPT_BODIES : call->flag != 0 ? MX_OPT_BY_MATERIAL : MX_OPT_CURVED_PART;
  if (item != nullptr) *item = 1;
  return 0;
}

int16_t PutBody(const ApiBody* body, int32_t layer, int32_t elemIndex, int32_t category, int32_t valueA,
                int32_t valueB, int32_t bodyNumber, const char* idText) {
  (void)layer, (void)elemIndex, (void)category, (void)valueA, (void)valueB, (void)bodyNumber, (void)idText;
  if (body == nullptr || gTable == nullptr || gFile == nullptr) return -1111;
  ++gBodies;
  for (int32_t n = 1; n <= body->pgons; ++n) {
    ApiPgon pgon;
    if (gTable->GetApiPgon(&pgon, n) != 0) return -1111;
    // The polygon's contours: its signed edges, a 0 between two contours.
    std::vector<stl::Vec3> points;
    std::vector<int32_t> ends;
    for (int32_t e = pgon.firstPedg; e <= pgon.lastPedg; ++e) {
      int32_t edge = 0;
      if (gTable->GetApiPedg(&edge, e) != 0) return -1111;
      if (edge == 0) {
        if (!points.empty() && (ends.empty() || ends.back() != static_cast<int32_t>(points.size()))) {
          ends.push_back(static_cast<int32_t>(points.size()));
        }
        continue;
      }
      const int32_t v = gTable->EdgeStartVert(edge);
      ApiVert p;
      if (v == 0 || gTable->GetApiVert(&p, v) != 0) return -1111;
      points.push_back(stl::Vec3{p.x, p.y, p.z});
    }
    if (!points.empty() && (ends.empty() || ends.back() != static_cast<int32_t>(points.size()))) {
      ends.push_back(static_cast<int32_t>(points.size()));
    }
    std::vector<int32_t> tris;
    if (!stl::Triangulate(points, ends, &tris)) continue;  // a polygon without area has no triangle
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
      stl::Triangle tri{};
      const stl::Vec3& a = points[static_cast<size_t>(tris[t])];
      const stl::Vec3& b = points[static_cast<size_t>(tris[t + 1])];
      const stl::Vec3& c = points[static_cast<size_t>(tris[t + 2])];
      stl::TriangleNormal(a, b, c, tri.normal);
      const stl::Vec3* corners[3] = {&a, &b, &c};
      for (int k = 0; k < 3; ++k) {
        tri.v[k][0] = static_cast<float>(corners[k]->x);
        tri.v[k][1] = static_cast<float>(corners[k]->y);
        tri.v[k][2] = static_cast<float>(corners[k]->z);
      }
      uint8_t record[50];
      stl::PutBinaryTriangle(tri, record);
      if (fwrite(record, 1, sizeof record, gFile) != sizeof record) gWriteFailed = true;
      ++gTriangles;
    }
  }
  return gWriteFailed ? -36 : 0;
}

// The triangles as one body through the host's builders: equal corners become one vertex and the
// side two triangles share one edge, so a closed surface gives a closed body. A triangle with two
// equal corners has no area and is left out.
int16_t BuildBody(const std::vector<stl::Triangle>& triangles) {
  if (gTable == nullptr || gTable->BeginApiBody == nullptr || gTable->EndApiBody == nullptr) return -1111;
  const auto vert = reinterpret_cast<MXBodyPointProc>(gTable->bodyCommands[MX_BODY_CMD_VERT]);
  const auto edge = reinterpret_cast<MXBodyEdgeProc>(gTable->bodyCommands[MX_BODY_CMD_EDGE]);
  const auto pgon = reinterpret_cast<MXBodyPgonProc>(gTable->bodyCommands[MX_BODY_CMD_PGON]);
  if (vert == nullptr || edge == nullptr || pgon == nullptr) return -1111;
  uint8_t state[256] = {};
  int16_t err = gTable->BeginApiBody(state);
  if (err != 0) return err;
  std::map<std::array<float, 3>, int32_t> verts;
  std::map<std::pair<int32_t, int32_t>, int32_t> edges;
  auto vertexOf = [&](const float* p, int32_t* out) -> int16_t {
    const std::array<float, 3> key{p[0], p[1], p[2]};
    auto it = verts.find(key);
    if (it == verts.end()) {
      const int16_t r = vert(state, p[0], p[1], p[2]);
      if (r != 0) return r;
      it = verts.emplace(key, static_cast<int32_t>(verts.size()) + 1).first;
    }
    *out = it->second;
    return 0;
  };
  // The signed edge from a to b.
  auto edgeOf = [&](int32_t a, int32_t b, int32_t* out) -> int16_t {
    const std::pair<int32_t, int32_t> key{a < b ? a : b, a < b ? b : a};
    auto it = edges.find(key);
    if (it == edges.end()) {
      const int16_t r = edge(state, key.first, key.second, 0);
      if (r != 0) return r;
      it = edges.emplace(key, static_cast<int32_t>(edges.size()) + 1).first;
    }
    *out = a == key.first ? it->second : -it->second;
    return 0;
  };
  for (const stl::Triangle& t : triangles) {
    int32_t v[3] = {};
    for (int k = 0; k < 3 && err == 0; ++k) err = vertexOf(t.v[k], &v[k]);
    if (err != 0) break;
    if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) continue;
    int32_t e[3] = {};
    for (int k = 0; k < 3 && err == 0; ++k) err = edgeOf(v[k], v[(k + 1) % 3], &e[k]);
    if (err == 0) err = pgon(state, 3, e, 0, 0);
    if (err != 0) break;
  }
  const int16_t ended = gTable->EndApiBody(state, 0);
  if (err != 0) {
    Report("The STL file's triangles could not be made into a body.", 1);
    return err;
  }
  return ended;
}

// Reading: the file is checked whole; the triangles become one body through the host's builders.
int16_t Read() {
  FILE* f = fopen(gPath.c_str(), "rb");
  if (f == nullptr) return -43;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (bytes.size() + got > (size_t{1} << 30)) {
      fclose(f);
      Report("The STL file is larger than 1 GB.", 1);
      return -108;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  fclose(f);
  std::vector<stl::Triangle> triangles;
  std::string error;
  if (!stl::ReadStl(bytes.data(), bytes.size(), &triangles, &error)) {
    Report(("The STL file cannot be read: " + error + ".").c_str(), 1);
    return -39;
  }
  gTriangles = static_cast<uint32_t>(triangles.size());
  return BuildBody(triangles);
}

int16_t Close(int16_t result) {
  char text[128];
  if (gFile != nullptr) {
    // The triangle count goes into the header.
    uint8_t count[4] = {static_cast<uint8_t>(gTriangles), static_cast<uint8_t>(gTriangles >> 8),
                        static_cast<uint8_t>(gTriangles >> 16), static_cast<uint8_t>(gTriangles >> 24)};
    if (fseek(gFile, 80, SEEK_SET) != 0 || fwrite(count, 1, 4, gFile) != 4) gWriteFailed = true;
    if (fclose(gFile) != 0) gWriteFailed = true;
    gFile = nullptr;
    if (result == 0 && gWriteFailed) result = -36;
    snprintf(text, sizeof text, "STL: %u triangles of %u bodies written.", static_cast<unsigned>(gTriangles),
             static_cast<unsigned>(gBodies));
  } else {
    snprintf(text, sizeof text, "STL: %u triangles read.", static_cast<unsigned>(gTriangles));
  }
  if (result == 0) Report(text, 0);
  return result;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int16_t SetMXEnvAddrs(const AddOnEnvRec* env) {
  if (env == nullptr) return -1;
  gEnvCopy = *env;
  gEnv = &gEnvCopy;
  return 0;
}

__attribute__((visibility("default"))) int16_t GetExportedFuncAddrs(void* exported) {
  if (exported == nullptr) return -1111;
  auto* f = static_cast<FileAddOnFuncs*>(exported);
  memset(f, 0, sizeof *f);
  f->AddOnOpen = Open;
  f->AddOnOptions = Options;
  f->AddOnRead = Read;
  f->AddOnPutBody = PutBody;
  f->AddOnClose = Close;
  return 0;
}

__attribute__((visibility("default"))) int16_t SetImportedFuncAddrs(const void* imported) {
  gTable = static_cast<const AddOnModelTable*>(imported);
  return gTable != nullptr ? 0 : -1111;
}

}  // extern "C"
