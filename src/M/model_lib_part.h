// Library parts made from the 3D model: a part file whose 3D script places the part's binary model
// ("3DSC" with MULX/MULY/MULZ and BINARY 1,1) and the binary model itself ("3DBN", sub-index 1,
// bin_model.h). Between BeginLibPartFile and EndLibPartFile the module keeps the file's header and
// section directory; every section writer refuses (-1111) while either is missing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/types.h"

// Starts a part file of library kind in an open file of the file layer: header and directory made
// (name: the part's title; nil the document's name), the file's end and position set to where the
// first section goes. 0, -1111 or the file's error.
int16_t BeginLibPartFile(int16_t fileRef, int16_t kind, const char* name = nullptr);
// "3DSC" with the binary placement script, then "3DBN" with the model (its default texture left out).
// offset (x, y, z; nil: none) moves the model before it is scaled, to put it at the part's origin.
int16_t Write3DSections(int16_t fileRef, int16_t kind, const double* offset = nullptr);
// A section of size bytes of data with its tag and sub-index, written at the file's position and
// entered in the directory. -1111 without a part file begun.
int16_t AddLibPartSection(int16_t fileRef, uint32_t tag, uint8_t subIndex, const void* data, int32_t size);
// A picture of the part (its bytes), for the scripts' PICTURE2 statements: section "QZLP" with the
// picture's number as its sub-index.
int16_t WritePreviewSection(int16_t fileRef, uint8_t subIndex, const void* data, int32_t size);
// A section whose bytes the caller writes through the file layer at the file's position between the
// two calls (a script written line by line); the end enters it in the directory. A section left
// empty is dropped from the file. -1111 without a part file begun or, at the end, without a begin.
int16_t BeginLibPartStream(int16_t fileRef, uint32_t tag, uint8_t subIndex);
int16_t EndLibPartStream(int16_t fileRef);
// "PRSC" with the properties script of a criteria tool's part (file kinds 70 walls to 74 fills,
// crit_script.h), written through the file reference at its position. 0, -1111 without a part file
// begun, or the script writer's or the file's first error.
int16_t WritePropScriptSection(int16_t fileRef, int16_t fileKind);
// Header and directory written at the file's start, the position kept; both released. -1111 without
// a part file begun.
int16_t EndLibPartFile(int16_t fileRef);

// Into the file of the loaded library part named name (any kind; nothing is written, 0, when there
// is none), for the conversion of drawings into parts: a "3DSC" section with the placement script of
// kind 3 followed by text (a zero-ended QZL 3D script; nil: none) and, without text, the script
// placing the binary model and a "3DBN" section (sub-index 1) with the current model (its textures'
// pixels read first, the default texture left out). Without text the model is emptied afterwards,
// also when the part was not found or could not take it, so that the next part's bodies come alone.
// Sections of the same tag and sub-index are replaced in the directory. 0, -1111 or the file's
// error; on an error the file is cut back to its old length and keeps its old directory.
int16_t SaveModelAsLibPart(const char* name, tb::Handle text);

// For the library part editor: the current model's binary form (bin_model.h) written at the open
// file's position (a toolbox file reference), its materials' fills bound first and the model's
// default texture left out, as every reader of a part's binary 3D data expects. A failure shows
// status message 48. 0 or the error.
int16_t WriteLibBin3D(int16_t refNum);

// The placement script of a part's binary model, lines ending in CR LF: the comment lines, MULX A/x
// and MULY B/y for the model's extents above 0.00001 (box: xmin, ymin, zmin, xmax, ymax, zmax), for
// kinds 1 and 2 "ROTX -90", else "MULZ V_SCALE" and an empty line, then "ADD x, y, z" for an offset
// (nil: none; one of 0, 0, 0 writes nothing) that moves the model before the scaling, and with binary
// "BINARY 1,1".
std::string BuildBin3DScript(const char* fileName, int16_t kind, const double box[6], bool binary,
                             const double* offset = nullptr);

// The 2D script of a part whose symbol was drawn at the sizes a by b: the symbol scaled to the
// part's A and B (a size of 0.00001 or less keeps its scale 1) and drawn whole, lines ending in CR LF.
std::string BuildSymbol2DScript(double a, double b);
