// The dimension half of the plan database check: element references of dimensions, the links
// between openings and their window dimensions, and the claims by which every dimension record and
// every note must be reached from a live owner. What no owner claims is killed (not counted).
//
// Claims are marks in scratch arrays, one per table; a note can be claimed once. Chains of
// dimension elements come from a file: each walk stops at a link out of range or at an element
// already claimed, so a chain that runs in a circle ends.
#pragma once

#include <cstdint>

// Clears the kind of every dimension reference to an element that does not exist.
void CheckDimRefs();
// Window dimension links, then the claims of Dim, LevDim, RadDim, AngDim, ElDim, WinDim and the
// area notes of hatches, the kills of what was not claimed, and the conversions of old revisions.
// Returns at once when *breakFlag is set; a break during the claims kills nothing. Without memory
// for the marks (MemFullFlag raised) nothing is claimed and nothing killed.
void CheckDimsAndNotes(int16_t version, int16_t revision, uint8_t* breakFlag);

// While CheckDimsAndNotes runs: claims a note for an owner. false when the note is out of range,
// claimed already or not live, and, for owner kinds other than 0 (DimElem) and 1 (LevDim), when the
// note names another owner; owner kinds 0 and 1 make the note name its owner. The caller marks it.
bool ClaimNote(int32_t note, int32_t owner, uint8_t subKind, uint8_t ownerKind, int16_t story);
// While CheckDimsAndNotes runs: the claims of one Dim and its chain of dimension elements.
void CheckDim(int32_t dim, int16_t version);
