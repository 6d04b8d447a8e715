// The current 3D model written as QZL 3D script text: the model's fills (DEFINE FILL), its materials
// (DEFINE TEXTURE, DEFINE MATERIAL), then every body as VERT, COOR, EDGE, VECT, PGON or PIPG lines
// with PEN and MATERIAL where they change, closed by BODY. Lines are built from the items of format
// list 2030 and end with CR LF; a definition is followed by an empty line.
//
// Names go out quoted by the first quote character they do not hold; a name no quote character can
// frame, or one with a control byte, is refused (-1111). Stored names are read within their fields,
// also when they lack their closing zero.
#pragma once

#include <cstdint>

#include "M/store/model_lists.h"

constexpr int16_t kModelQZLFormats = 2030;

// The whole model into an open file. kind 0 plain; 1 the polygons of bodies with flag bit 0x2
// without their edge lists; 2 edges, polygons and bodies with status bit 0x2; 3 no vectors, no polygon
// references, body status -1. 0, the file's error, -1111 for a record that does not hold together.
int16_t WriteModelQZL(int16_t fileRef, int16_t kind);
// The model file command's form: opens the file for writing, WriteModelQZL, closes it.
int16_t SaveModelQZL(int16_t fileRef, int16_t kind);

// The single statements.
int16_t WriteBodyQZL(int16_t fileRef, int32_t body, int16_t kind);
// The fill of UFIL entry ind: its description must lie inside the fill data (else -1111).
int16_t WriteModelFillQZL(int16_t fileRef, int32_t ind);
// A fill description (80-byte head and line records) of length bytes; its first int32 must be length.
int16_t WriteFillQZL(int16_t fileRef, const char* description, int32_t length);
int16_t WriteModelMatQZL(int16_t fileRef, int32_t ind);
int16_t WriteMatQZL(int16_t fileRef, const m3d::UmatRec& material, int32_t ind);
int16_t WritePenQZL(int16_t fileRef, int16_t pen);
