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

// The 152-byte material attribute record (attributes/attr_layouts.h, the 3D engine's MatDef).
struct MaterialRec;

constexpr int16_t kModelQZLFormats = 2030;

// The whole model into an open file. kind 0 plain; 1 the polygons of bodies with flag bit 0x2
// without their edge lists; 2 edges, polygons and bodies with status bit 0x2; 3 no vectors, no polygon
// references, body status -1. 0, the file's error, -1111 for a record that does not hold together.
int16_t WriteModelQZL(int16_t fileRef, int16_t kind);
// The project's attributes as QZL text: every material attribute as DEFINE MATERIAL (a texture in use
// first as DEFINE TEXTURE); every fill (DEFINE FILL), line type (DEFINE LINE_TYPE, except type 3)
// and the pens 1..99 (PEN with their colours). An attribute that cannot be had is skipped. 0, the
// file's error, -1111 when there is no material (or no fill or no line type), or for a record that
// does not hold together.
int16_t WriteAttrMatsQZL(int16_t fileRef);
int16_t WriteAttrFillsQZL(int16_t fileRef);

// The six forms of the QZL export: 0..3 the model (WriteModelQZL's kinds), 4 the materials, 5 the
// fills, line types and pens. Opens the file for writing, writes the form with a progress of one step
// a statement, closes the file. The user's break stops it before the next statement: -2222.
constexpr int16_t kQZLAttrMaterials = 4;
constexpr int16_t kQZLAttrFills = 5;
int16_t SaveModelQZL(int16_t fileRef, int16_t form);

// The single statements.
int16_t WriteBodyQZL(int16_t fileRef, int32_t body, int16_t kind);
// The fill of UFIL entry ind: its description must lie inside the fill data (else -1111).
int16_t WriteModelFillQZL(int16_t fileRef, int32_t ind);
// A fill description (80-byte head and line records) of length bytes; its first int32 must be length.
int16_t WriteFillQZL(int16_t fileRef, const char* description, int32_t length);
int16_t WriteModelMatQZL(int16_t fileRef, int32_t ind);
int16_t WriteMatQZL(int16_t fileRef, const m3d::UmatRec& material, int32_t ind);
int16_t WritePenQZL(int16_t fileRef, int16_t pen);
// A material attribute record (texture line when its texture is in use, then the material).
int16_t WriteAttrMatRecQZL(int16_t fileRef, const MaterialRec& rec, int32_t ind);
// Material, fill or line type attribute ind: nothing (0) when it cannot be had.
int16_t WriteAttrMatQZL(int16_t fileRef, int32_t ind);
int16_t WriteAttrFillQZL(int16_t fileRef, int32_t ind);
int16_t WriteAttrLineTypeQZL(int16_t fileRef, int32_t ind);
// A line-type record of length bytes (its first int32 must be length): one DEFINE LINE_TYPE line of
// at most 12 dash lengths in metres, then an empty line; type 3 writes nothing; a defining scale of
// 0 is refused (-1111).
int16_t WriteLineTypeQZL(int16_t fileRef, const char* rec, int32_t length);
