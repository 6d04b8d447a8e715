#include "scripthost/binary_replay.h"

#include <algorithm>
#include <new>
#include <vector>

#include "M/store/bin_model.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "base/fail_code.h"
#include "base/file_layer.h"
#include "base/temp_names.h"
#include "geom/transformations.h"
#include "scripthost/body_builder.h"
#include "scripthost/body_sharing.h"
#include "scripthost/instance_bodies.h"
#include "scripthost/model_builder.h"

namespace {

constexpr int16_t kNoSection = -6000;
constexpr int16_t kRead = 1;
// A section holds at least its counts record.
constexpr int32_t kMinSectionBytes = 60;

BinaryPartHooks gHooks{};

// The shading bits of a replayed body's status for the script's shading kind.
uint16_t ShadingBits(int16_t shading) {
  switch (shading) {
    case 1:
    case 5:
      return 0x20;
    case 2:
    case 6:
      return 0x40;
    case 8:
      return 0x80;
    case 9:
      return 0xA0;
    case 10:
      return 0xC0;
    default:
      return 0;
  }
}

// The model material for each stored material: one made from a material attribute or a pen (its
// own id, the genfrom, not 0) is that of the attribute or pen in this model; a script's or a model
// file's material (id 0) is found or added by its name and values, with the fills it names.
int16_t MapStoredMaterials(const BinModelData& data, const std::vector<int32_t>& textureMap,
                           std::vector<int16_t>* map) {
  const std::vector<int16_t>& ids = data.materials;
  map->assign(ids.size(), 0);
  std::vector<int16_t> fillMap(std::max<size_t>(data.fills.size(), 1), 0);
  int32_t fills = m3d::GetUFILNum();
  bool fillsMerged = false;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] != 0) {
      const int32_t m = MapCachedMaterial(ids[i]);
      if (m <= 0 || m > INT16_MAX) return kFail;
      (*map)[i] = static_cast<int16_t>(m);
      continue;
    }
    if (i >= data.materialRecs.size() || data.materialRecs[i].name[0] == 0) continue;
    if (!fillsMerged && !data.fills.empty()) {
      if (m3d::MergeFillList(1, &fills, fillMap.data(), 0, static_cast<int32_t>(data.fills.size()), data.fills.data(),
                             data.fides.data(), static_cast<int32_t>(data.fides.size())) != 0) {
        return kFail;
      }
    }
    fillsMerged = true;
    m3d::UmatRec rec = data.materialRecs[i];
    // The material's texture as the model numbers it (the merge then takes it as it stands).
    rec.rtxt = MapBinTexture(data, textureMap, rec.rtxt);
    int32_t mats = 0, textures = 0;
    int16_t got = 0;
    if (m3d::MergeMatList(1, &mats, &got, 1, &rec, 0, &fills, static_cast<int32_t>(data.fills.size()), fillMap.data(),
                          &textures, 0, nullptr) != 0 ||
        got <= 0) {
      return kFail;
    }
    (*map)[i] = got;
  }
  return 0;
}

}  // namespace

void SetBinaryPartHooks(const BinaryPartHooks* hooks) { gHooks = hooks != nullptr ? *hooks : BinaryPartHooks{}; }

int16_t ListBinSections(const tb::FSSpec* part, int16_t* count, int16_t* ids) {
  *count = 0;
  if (part == nullptr || gHooks.listBinSections == nullptr) return kNoSection;
  const int16_t r = gHooks.listBinSections(part, count, ids);
  if (r != 0) return r;
  *count = std::clamp<int16_t>(*count, 0, kMaxBinSections);
  return *count > 0 ? 0 : kNoSection;
}

int16_t FindBinSection(const tb::FSSpec* part, int16_t subIndex, int16_t* flags, int32_t* offset, int32_t* length) {
  *flags = 0;
  *offset = *length = 0;
  if (part == nullptr || gHooks.findSection == nullptr) return kNoSection;
  const int16_t r = gHooks.findSection(part, tb::FourCC("3DBN"), subIndex, flags, offset, length);
  if (r != 0) return r;
  return *length > 0 && *offset >= 0 ? 0 : kNoSection;
}

int16_t CopyBinaryBody(int16_t pen, int16_t material, const tb::FSSpec* part, int32_t offset, int32_t length,
                       int16_t mode, int16_t count, int16_t shading, const Transf* tr, BodyBuildState* st) {
  int16_t ref = 0;
  tb::OSErr err = tb::FSpOpenDF(part, tb::fsRdPerm, &ref);
  if (err != tb::noErr) return err;
  err = tb::SetFPos(ref, tb::fsFromStart, offset);
  if (err != tb::noErr) {
    tb::FSClose(ref);
    return err;
  }
  SetBodyRangesAccess(st);
  SetMakePolygons(st->modelKind);
  // What the reader is handed: mode 1 keeps the stored pen and materials, mode 2 takes the script's
  // material, mode 0 both; a wire model has no materials.
  int16_t useMaterial = 0;
  if ((mode == 0 || mode == 2) && st->modelKind != 0 && ResolveMaterial(pen, material, &useMaterial) != 0) {
    tb::FSClose(ref);
    return kFail;
  }
  const int16_t usePen = mode == 0 ? pen : 0;
  // A library part's binary model leaves out the model's default texture.
  BinModelData data;
  int16_t r = ReadBinModel(ref, length, count, 2, &data);
  tb::FSClose(ref);
  if (r != 0) return r > 0 ? kFail : r;
  if (data.bodies.empty()) return 0;
  ShareRepeatedBodies(&data);
  // Lights join the model's; textures are merged with its own and the records renumbered.
  std::vector<int32_t> textureMap;
  const int32_t lightsBefore = m3d::GetLGHTNum();
  if (MergeBinModelAttrs(data, &textureMap) != 0) return kFail;
  // The part's lights stand where its placement puts them.
  if (tr != nullptr && (tr->status & kTransfIdentity) == 0) {
    for (int32_t i = lightsBefore + 1; i <= m3d::GetLGHTNum(); ++i) {
      m3d::LightRec* l = m3d::GetLGHT(i);
      double p[3] = {l->pos[0], l->pos[1], l->pos[2]}, d[3] = {l->dir[0], l->dir[1], l->dir[2]};
      TransfCoord3D(tr, &p[0], &p[1], &p[2]);
      TransfVect3D(tr, &d[0], &d[1], &d[2]);
      for (int k = 0; k < 3; ++k) {
        l->pos[k] = static_cast<float>(p[k]);
        l->dir[k] = static_cast<float>(d[k]);
      }
    }
  }
  // The append moves texture indices by the model's count; the mapped ones are put in afterwards.
  std::vector<int32_t> pgonTextures(data.pgons.size());
  for (size_t i = 0; i < data.pgons.size(); ++i) {
    pgonTextures[i] = MapBinTexture(data, textureMap, data.pgons[i].irtxt);
    data.pgons[i].irtxt = 0;
  }
  for (ModelBody& b : data.bodies) b.irtxt = MapBinTexture(data, textureMap, b.irtxt);
  // Materials: the script's one replaces every stored one, else each stored one is mapped by its id.
  std::vector<int16_t> matMap;
  if (useMaterial != 0) {
    matMap.assign(1, useMaterial);
  } else if (MapStoredMaterials(data, textureMap, &matMap) != 0) {
    return kFail;
  }
  auto mapMaterial = [&](int16_t k) -> int16_t {
    if (useMaterial != 0) return useMaterial;
    return k >= 1 && static_cast<size_t>(k) <= matMap.size() ? matMap[static_cast<size_t>(k - 1)] : 0;
  };
  for (ModelPgon& g : data.pgons) g.iumat = mapMaterial(g.iumat);
  for (ModelBody& b : data.bodies) b.iumat = mapMaterial(b.iumat);
  const m3d::CountsRec& c = data.counts;
  m3d::RangeSet b0{};
  r = AppendCachedBodies(c.body, data.bodies.data(), data.bexts.data(), c.pgon, data.pgons.data(), c.pedg,
                         data.pedgs.data(), c.edge, data.edges.data(), c.vert, data.verts.data(), c.vect,
                         data.vects.data(), usePen, &b0);
  if (r != 0) return kFail;
  for (int32_t i = 0; i < c.pgon; ++i) {
    ModelPgon* p = nullptr;
    GetPgon(&p, b0.pgon + 1 + i)->irtxt = pgonTextures[static_cast<size_t>(i)];
  }
  m3d::SetPgonAccess(b0.pgon + 1, b0.pgon + c.pgon, kRead);
  m3d::SetPedgAccess(b0.pedg + 1, b0.pedg + c.pedg, kRead);
  m3d::SetEdgeAccess(b0.edge + 1, b0.edge + c.edge, kRead);
  m3d::SetVertAccess(b0.vert + 1, b0.vert + c.vert, kRead);
  m3d::SetVectAccess(b0.vect + 1, b0.vect + c.vect, kRead);
  const uint16_t shade = ShadingBits(shading);
  // A wire model keeps the edges and vertices only.
  if (st->modelKind == 0) m3d::ClearBodyPolygons(b0.body + 1, b0.body + c.body, b0.edge + 1, b0.edge + c.edge);
  for (int32_t i = b0.body + 1; i <= b0.body + c.body; ++i) {
    // Placed with tr: vertices and normals moved, the box computed again, the polygons of a body that
    // does not repeat another reversed when tr mirrors.
    PlaceBody(i, tr);
    // A stored box is not trusted: without a move it is computed from the vertices all the same.
    if (tr == nullptr || (tr->status & kTransfIdentity) != 0) CalcStoredBodyBox(i);
    ModelBody* p = nullptr;
    ModelBody* b = GetBody(&p, i);
    if ((b->status & kBodyDeleted) != 0) continue;
    uint16_t status = static_cast<uint16_t>((b->status & 0xFF1F) | shade);
    if (st->modelKind == 1) status |= 0x0004;
    b->status = status;
  }
  m3d::RecalcModelBox();
  return 0;
}

int16_t MakeBinary(int16_t, int16_t pen, int16_t material, const tb::FSSpec* part, int16_t mode, int16_t subIndex,
                   int16_t count, int16_t shading, const Transf* tr, BodyBuildState* st) {
  if (st == nullptr || part == nullptr) return kFail;
  st->forceFlush = 1;
  st->nextSolid = 0;
  if (FlushBody3D(st, 0) < 0) return kFail;
  int16_t ids[kMaxBinSections] = {};
  int16_t n = 1;
  ids[0] = subIndex;
  if (subIndex == 0) {
    const int16_t r = ListBinSections(part, &n, ids);
    if (r != 0) return r;
  }
  int16_t result = 0;
  for (int16_t k = 0; k < n; ++k) {
    int16_t flags = 0;
    int32_t offset = 0, length = 0;
    const int16_t r = FindBinSection(part, ids[k], &flags, &offset, &length);
    if (r != 0) return r;
    if (length < kMinSectionBytes) break;
    // A section in the other byte order is not replayed as it is.
    if ((flags & 1) != 0) return kFail;
    result = CopyBinaryBody(pen, material, part, offset, length, mode, count, shading, tr, st);
  }
  return result;
}

int16_t ReadPartPicture(const tb::FSSpec* part, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  if (part == nullptr) return tb::paramErr;
  int16_t ref = 0;
  int16_t r = SpecToFileRef(part, &ref);
  if (r != 0) return r;
  r = ReadPictFile(ref, 0, picture);
  FreeFileRef(&ref);
  return r;
}

int16_t ReadPartGIF(const tb::FSSpec* part, int16_t index, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  if (part == nullptr || gHooks.findSection == nullptr) return kNoSection;
  int16_t flags = 0;
  int32_t offset = 0, length = 0;
  int16_t r = gHooks.findSection(part, tb::FourCC("QZLP"), index, &flags, &offset, &length);
  if (r != 0) return r;
  if (length <= 0 || length > kMaxBinModelBytes) return kFail;
  int16_t ref = 0;
  tb::OSErr err = tb::FSpOpenDF(part, tb::fsRdPerm, &ref);
  if (err != tb::noErr) return err;
  std::vector<unsigned char> bytes;
  err = tb::SetFPos(ref, tb::fsFromStart, offset);
  if (err == tb::noErr) {
    try {
      bytes.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
      tb::FSClose(ref);
      return kFail;
    }
    int32_t count = length;
    err = tb::FSRead(ref, &count, bytes.data());
    if (err == tb::noErr && count != length) err = static_cast<tb::OSErr>(kFail);
  }
  tb::FSClose(ref);
  if (err != tb::noErr) return err;
  r = DecodeGIFPict(bytes.data(), length, picture);
  return r == 0 && *picture != nullptr ? 0 : kFail;
}
