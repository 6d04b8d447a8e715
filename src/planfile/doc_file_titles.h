// The title shown for a document file: the title stored in its header (plan and settings files), the
// name itself (library parts, whose name is their file name) or the first line of a text file of the
// program, read from the file without opening the document.
#pragma once

#include <cstdint>

// The title to show for a file (length-prefixed name in, length-prefixed title out, 256 bytes): 0, or
// -1 with the name without its extension when the file or its header cannot be read. File headers
// are untrusted: a damaged one gives -1, and a title read from one has at most 31 characters.
int16_t MakeDocTitle(int16_t fileKind, int16_t vRefNum, int32_t dirId, const unsigned char* name, unsigned char* out);
int16_t GetDocTitle(int16_t fileKind, int16_t vRefNum, int32_t dirId, const unsigned char* name, unsigned char* out);

// The name stored in a library part file's header (zero-terminated, at most 31 characters, 32 bytes):
// 0, or an error when the file is no part file that can be read. The library installs it at start-up;
// without it a part's title is its file name without the extension.
using LibPartNameProc = int16_t (*)(int16_t vRefNum, int32_t dirId, const unsigned char* name, char* title);
void SetLibPartNameProc(LibPartNameProc proc);
