// A library part file as the Macintosh writes it, made from a file the program wrote in its own
// order: header, directory and section heads swapped field by field, each section's data turned to
// the other order (the parameter list, the script and text sections and the 3D binary data by the
// program's converters towards that order; the current 2D symbol data by the record layouts of
// its header, hotspots, lines and end record). Other sections (the preview) stay as they are.
#pragma once

#include <cstdint>
#include <string>

// The file in the other order under the byte-order word (0x4D4D or 0x5555); empty when the file is
// not a current part file in the own order or holds a symbol record of another kind.
std::string PartFileToOtherOrder(const std::string& ownOrderFile, int16_t word);

// Current 2D symbol data (version 14, own order) in the other order; empty for another kind of
// record than the header, hotspots, lines and the end record.
std::string Sym2DToOtherOrder(const std::string& data);
