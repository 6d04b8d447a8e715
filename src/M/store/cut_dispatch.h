// The cutting dispatcher: applies a list of cutting records to one body, record after record, so that
// each record cuts the result of the one before, and leaves exactly one result for the body:
// unchanged, cut, or deleted.
//
// Model mode (`CutModelBody`) reads the body from the primary arrays and appends its result to the
// current arrays (the secondary working copy, which must be in use). Build mode (`CutBuiltBody`) cuts
// the last body of the model, just built, and replaces it with the result. Intermediate results of a
// list go to the static build area (cut_build_area.h).
#pragma once

#include <cstdint>

#include "M/store/cut_records.h"

namespace m3d {

// Body types the dispatcher knows.
constexpr int16_t kCutBodyType = 30200;
constexpr int16_t kShadowBodyType = 30500;
constexpr int16_t kShadowLinesBodyType = 30600;

// The quick box test: allRemoved when some record removes the whole box of body (or the body is
// deleted), allKept when every record leaves the whole box.
void PreclassifyBox(int32_t body, int16_t count, const CutRec* recs, bool* allRemoved, bool* allKept);

// Applies the records to body; unchanged is cleared as soon as a record changes or removes it. 0, or
// -1111 when a cutter failed (the body is then deleted) or the static build area could not be had.
int16_t CutBodyByRecs(int32_t body, bool buildMode, bool softEdges, bool capStatus, bool keepAxes, int16_t count,
                      int16_t shadowLimit, const CutRec* recs, bool* unchanged);
// Model mode, after the box test. unchanged is the caller's (set it before the first body).
int16_t CutModelBody(int32_t body, bool softEdges, bool capStatus, bool keepAxes, int16_t count, int16_t shadowLimit,
                     const CutRec* recs, bool* unchanged);
// Cuts the current model's bodies from firstBody (the first when below 1) to the last with the records
// into the secondary working copy, which is made when missing (the bodies before firstBody keep what
// an earlier call put there: a later call cuts the bodies added since): each body through CutModelBody, soft edges unless hardEdges, cap status off, texture
// axes kept. unchanged is cleared when some body was cut or removed. 0; -1111 without a current model,
// or when a body could not be cut (that body is deleted, the others are still cut).
int16_t CutStepBodies(int16_t count, int16_t shadowLimit, const CutRec* recs, bool hardEdges, int32_t firstBody,
                         bool* unchanged);
// Build mode on the model's last body: effective materials of the records are set, soft edges and cap
// status off, texture axes kept, caps on shadow bodies for every record.
int16_t CutBuiltBody(int32_t body, CutRec* recs, int32_t count, bool* unchanged);

// Build mode on a body outside the model (src: the getters of its store, body: its number there): the
// records cut it one after the other into the static build area, which the caller has begun and
// reads the result from (its last body). The records' colours and effective materials are used as
// they are; soft edges and cap status off, texture axes kept. kCutUnchanged (nothing written),
// kCutRemoved, kCutStored, or -1111 when a cutter failed.
int16_t CutBodyIntoArea(const CutSource& src, int32_t body, const CutRec* recs, int32_t count);

// Whether the point lies on a face of the record (face 0 the main plane, 1 the second plane, 2 the
// depth plane; -1 none). A value g counts as on a face for -0.00001 < g < 0.00002.
bool PointOnCutFace(const CutRec& rec, int16_t* face, double x, double y, double z);
// Whether the vector is parallel to the normal of the face.
bool NormalAlongCutFace(const CutRec& rec, int16_t face, double x, double y, double z);
// Gives the cap polygons and cut edges of body (current arrays) that lie on a face of a record that
// record's material and colour (the body's under kind 0x0010).
void ColourCutFaces(int32_t body, int16_t count, const CutRec* recs);

}  // namespace m3d
