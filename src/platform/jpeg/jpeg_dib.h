// The JPEG library: JPEG files to and from packed device-independent bitmaps, over libjpeg-turbo.
//
// The program reaches the library through its four named entry points (LoadLibraryA "JPEG.DLL" and
// GetProcAddress, platform/win32/modules.h). It is linked into the program rather than loaded from a
// file: RegisterJPEGLibrary makes it loadable under its file name, so a run (or a test) without that
// registration works as one whose library is missing.
//
// Paths are the system's path texts (Windows form, Windows-1252), mapped to the host's paths here;
// the library opens the file itself.
//
// Reading: every JPEG that libjpeg-turbo decodes (greyscale, colour, CMYK and YCCK, baseline or
// progressive) becomes a bottom-up bitmap: 8 bits of grey with a 256-grey table for one component,
// 24 bits otherwise. The width and height in the file are checked before any pixel memory is had:
// neither above 32767 and the bitmap's pixels at most 256 MB. A file that ends before its image data
// does, an error of the decoder or more than 1000 progressive scans fail the conversion, and nothing
// is left allocated.
//
// Writing: a sound uncompressed bitmap (1, 4, 8, 16, 24 or 32 bits; bit masks in any layout;
// top-down or bottom-up) becomes a baseline JPEG at the quality given (1 to 100): depth code 40 in
// grey, 24 and 0 in colour; another depth code fails.
#pragma once

#include <cstdint>

namespace w32 {

// The record the reading entry fills and the freeing entry empties: the packed bitmap (information
// header, colour table, pixel rows) the library allocated, and its length in bytes.
struct JPEGDIBBuf {
  void* dib;
  int32_t size;
};

// Non-zero on success; buf is always set (dib nil on failure).
int ConvertJPEGFileToDIB(const char* path, JPEGDIBBuf* buf);
// Non-zero on success. The bitmap is not read beyond what its own header says it holds: callers
// check it first (emu::IsPackedDIBSound).
int ConvertDIBToJPEGFile(const void* dib, const char* path, int depth, int quality);
// Releases the bitmap of a record the reading entry filled; the record is emptied.
void FreeDIBBuffer(JPEGDIBBuf* buf);
// The library's release of its own coding buffers; it keeps none between calls, so this does nothing.
void FreeJPEGBuffer();

// The library's entry names, in the order of the program's binding.
constexpr const char* kJPEGLibName = "JPEG.DLL";
// Makes the library loadable by LoadLibraryA under kJPEGLibName with its four entries.
void RegisterJPEGLibrary();

}  // namespace w32
