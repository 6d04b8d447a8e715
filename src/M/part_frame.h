// The frame of a library part made from the 3D model (its nominal sizes and the offsets that move the
// model to the part's origin) and the comment header of the QZL text files the program writes.
#pragma once

#include <cstdint>

// The part frame: A, B and height are the nominal sizes, modelHeight the z extent of the bodies when
// the frame was taken from them (else 0), the offsets move the model into the part's coordinates and
// the three angles (degrees) turn it there.
struct PartFrame {
  double a, b, height, modelHeight;
  double offX, offY, offZ;
  double angleX, angleY, angleZ;
};

// Takes the frame from the box of the model's vertices (the model limits when it has none): the model
// is moved to the origin in x and y unless its box already straddles it, and in z unless it straddles
// 0 there; a size below 0.00001 counts as 1 (A and B together).
void ComputePartFrame();
// The frame kept (zero until one was computed or set).
void SetPartFrame(const PartFrame& frame);
// The frame for a part's placement: A, B and the x and y offsets; unless parallel also the height, the
// z offset and the turn the current 3D view's projection asks for (side views face the part's front).
void GetPartFrame(bool parallel, PartFrame* frame);

// Writes the comment header of a QZL text file into the open file reference, each line ending in
// CR LF: the document's name, a framed block naming the source and today's date and the note text,
// then an empty line; frame (may be nil) receives GetPartFrame(false). The file layer's error, or 0.
int16_t WriteQZLTextHeader(int16_t fileRef, const char* docName, const char* source, const char* text,
                           PartFrame* frame);
