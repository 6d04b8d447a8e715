// Temporary and scratch file names, the scratch folder, and picture files recognised by their first
// bytes and handed to the reader or writer of their kind.
//
// Scratch and temporary files are named from string list 10000 of the program's own resources and
// live in the scratch folder (the temporary folder chosen at start-up). Picture kinds are single
// characters '0' to '?': '0' PICT, '2' bitmap, '4' TIFF, '5' JPEG, '6' GIF, '7' enhanced metafile,
// '?' placeable metafile; the others have no reader or writer. The readers and writers belong to the
// picture subsystem, which installs them with SetPictFileProcs.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int16_t kTempNameList = 10000;
constexpr int16_t kTempBaseItem = 1;
constexpr int16_t kTempSaveItem = 2;
constexpr int16_t kScratchSubDirItem = 37;

// The four scratch folder references: 0 the scratch folder, 1 a copy of the default folder, 2 and 3
// free for their users.
constexpr int kScratchRefCount = 4;
int16_t InitScratchRefs();
int16_t GetScratchRef(int index);
void SetScratchRef(int index, int16_t dirRef);
// Makes the run's temporary folder the scratch folder; its reference, or 0 on failure.
int16_t UseTempFolderAsScratch();

// Item 0: the base name (item 1, at most 27 characters) with the first number 1..999 whose file can
// be created; another item: that item's name, an old file of that name deleted first. Created with
// type and creator '????'. The last creation's result.
int16_t CreateTempFileRef(int16_t dirRef, int16_t item, int16_t* ref);
// The scratch folder's sub-folder "3D_S<number>": emptied when it exists (open files closed), made
// when it does not. A name that leads elsewhere (a link) is refused with dupFNErr, nothing emptied.
int16_t OpenScratchSubDir(int16_t number, int16_t* dirRef);
// Free bytes of the volume holding the scratch folder.
uint32_t GetFreeDiskSpace();

// Picture files.
using PictReadProc = int16_t (*)(int16_t refNum, tb::Handle* picture);
using PictWriteProc = int16_t (*)(int16_t refNum, tb::Handle imageOrPicture, int32_t setting1, int32_t setting2);
using GifReadProc = tb::Handle (*)(int16_t refNum);
using GifEncodeProc = int16_t (*)(tb::Handle picture, int32_t* size, tb::Handle* data, int32_t setting1,
                                  int32_t setting2);
using GifDecodeProc = int16_t (*)(const void* bytes, int32_t size, tb::Handle* picture);
struct PictFileProcs {
  PictReadProc read[16];    // by kind - '0'
  PictWriteProc write[16];
  GifReadProc readGif;
  GifEncodeProc encodeGif;
  GifDecodeProc decodeGif;  // a GIF held in memory (a section of another file)
  int32_t exportSetting1;  // the two values of the current picture-export settings
  int32_t exportSetting2;
};
void SetPictFileProcs(const PictFileProcs& procs);
// The two export values the next writes pass on (the Save dialog's depth code and dither flag).
void SetPictExportSettings(int32_t setting1, int32_t setting2);

// Recognises the picture kind from the first six bytes; the file position is kept. Kind 0 when not
// recognised (a PICT file must be read with kind '0' given).
int16_t SniffPictFileKind(int16_t ref, char* kind);
int16_t ReadPictFile(int16_t ref, char kind, tb::Handle* picture);
// The picture letter of the readers and writers for a picture file kind (48 '0', 50 '2', 52 '4',
// 53 '5', 54 '6', 55 '7', 63 '?'); 0 for another kind.
char PictKindLetter(int16_t fileKind);
int16_t WritePictFile(int16_t ref, char kind, tb::Handle image, tb::Handle picture);
int16_t ReadGIFPict(int16_t ref, tb::Handle* picture);
// A GIF of size bytes in memory as a new picture; -1111 (picture nil) without a GIF reader or for
// bytes that are no GIF.
int16_t DecodeGIFPict(const void* bytes, int32_t size, tb::Handle* picture);
int16_t WriteGIFPict(int16_t ref, tb::Handle picture, int32_t setting1, int32_t setting2);
// The picture as GIF bytes in a new handle *data (*size of them) through the installed encoder;
// -1111 (nothing made) without one.
int16_t EncodeGIFPict(tb::Handle picture, int32_t* size, tb::Handle* data, int32_t setting1, int32_t setting2);
