// Walls ending on a face of the loaded wall (T-links): where such a wall's body joins the face, the
// face line stays open (face gaps), and where skins of the same fill meet, their separator lines are
// continued across the joint (skin lines).
//
// Skin match modes of MatchSkins (this wall "mine", the ending wall "theirs"):
//   0 nothing matches; 1 both one skin of the same fill; 2 mine has one skin whose fill occurs among
//   theirs; 3 they have one skin whose fill is mine's boundary skin on the joined face; 4 they have
//   one skin whose fill is an inner skin of mine (out: that skin); 5 both several skins and some fill
//   is shared (out: their core skin).
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "walls/wall_skins.h"

// Pairing of skins across a joint, indexed by mine's skins: their skin index + 1, 0 none; the
// complement (~index) of their core skin at mine's core.
using SkinPairing = int16_t[kMaxWallSkins];

void FaceGapForTWall(const Wall* other, bool atBegin);
void AddFaceGap(double t1, double t2, std::vector<double>* list);
int16_t MatchSkins(const SkinList* mine, const SkinList* theirs, int16_t* out, bool onFaceA);
int16_t MarkContinuingSkins(int16_t* mode, SkinList* mine, SkinList* theirs, int16_t core, SkinPairing before,
                            SkinPairing after, bool onFaceA);
void GapsFromSkins(const Wall* other, const SkinList* theirs, double t1, double t2, std::vector<double>* list);
void SkinLinesBeside(int16_t matchInd, bool onFaceA, double t1, double t2, bool atBegin, const Wall* other);
void SkinLinesMatched(const SkinPairing before, const SkinPairing after, double t1, double t2, const SkinList* mine,
                      const SkinList* theirs, bool onFaceA, bool atBegin, const Wall* other);
void AddSkinLine(int16_t skinInd, int16_t kind, double t1, double t2, bool first, bool onFaceA, int16_t pen,
                 bool atBegin, const Wall* other);
