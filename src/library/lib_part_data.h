// A loaded part's data in memory: its 2D symbol data (library/sym2d_data.h), its parameter list
// (library/par_lists.h) and its 2D script text, read from its part file on demand and kept in
// purgeable handles, so that memory pressure may drop them and the next request reads them again.
//
// A part whose file cannot be used (absent, of a newer version, or in the other byte order) is marked
// missing and shares the default data of its kind, so that callers can always draw and list it. This
// module also holds the readers of single sections needed without loading a whole part, the
// conversions between part kind, type code and file kind, and two file-copy helpers.
#pragma once

#include <cstdint>

#include "library/loaded_lib.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

// Flag bits of a loaded part beyond kLibPartMissing (bit 0).
constexpr uint16_t kLibPartHasScript2D = 4;     // a non-empty 2D script is held
constexpr uint16_t kLibPartForeignOrder = 16;   // the file is stored in the other byte order

// Alert list and items of the part data readers.
constexpr int16_t kLibDataAlertList = 708;
constexpr int16_t kLibAlertHeader = 6;
constexpr int16_t kLibAlertMemory = 7;
constexpr int16_t kLibAlertRead = 8;
constexpr int16_t kLibAlertConvert = 9;
constexpr int16_t kLibAlertHoldsListed = 27;

// 0 when the part's data are in memory (possibly the shared defaults of a missing part); -43 for an
// index below 0 or above the part count; else the read error (the part keeps handles without blocks,
// so the next call tries again).
int16_t LoadLibPartData(int32_t index);

// Reads the 2D symbol data, the parameters and (when scriptOut is given) the 2D script of a part file
// into symbolData and parameters (existing handles, resized) and a new handle in *scriptOut (nil for
// no script or a blank one). tooNewOut and foreignOut (may be nil) tell why a file was refused with
// -43: a version above 14, or the other byte order. Older formats are not converted (-43 as well).
// Other failures show alert 708 with the file's name; after a damaged header, directory or parameter
// list the result is -43 too, so that the part stands missing instead of failing at every redraw.
int16_t ReadLibPartSections(int16_t kind, tb::Handle symbolData, tb::Handle parameters, tb::Handle* scriptOut,
                            const char* fileName, int16_t volume, int32_t folderId, bool* tooNewOut,
                            bool* foreignOut);

// A new handle with the 2D symbol data of a part file, from its location (openRef 0: opened
// read-only and closed again) or from the open file openRef (left open); nil on any failure.
tb::Handle ReadLibPart2DData(const tb::FSSpec* location, int16_t openRef);

// The preview picture ("GIFF" section) of the open part file openRef as a new picture, and the
// file's format version in *versionOut (may be nil; 0 when the header does not read). Nil when the
// header or directory does not read, the version is above 14, the file has no preview or a preview
// beyond 16 MB, or the picture does not decode.
tb::Handle ReadLibPartPreview(int16_t openRef, int16_t* versionOut);

// The file kind of a type code or of a part kind (the table of part kinds); 0 for others.
int16_t TypeCodeToFileKind(uint32_t typeCode);
uint32_t FileKindToTypeCode(int16_t fileKind);
int16_t LibKindToFileKind(int16_t kind);

// A new pointer block of at most size bytes: the size, halved until an allocation succeeds; 0 and nil
// when even one byte cannot be had.
int32_t NewLargestBlock(tb::Ptr* blockOut, int32_t size);
// Copies count bytes from fromOffset of one open fork to toOffset of another, in chunks.
int16_t CopyForkBytes(int16_t fromRef, int16_t toRef, int32_t fromOffset, int32_t toOffset, int32_t count);
// Copies a file (its data fork, and its resource fork when asked and not empty) with its type and
// creator. The copy is made under a temporary name beside the target and renamed over it only when
// complete, so a failed copy leaves any old target as it was.
int16_t CopyFileForks(const tb::FSSpec* from, const tb::FSSpec* to, bool withResourceFork);

// Entry index of a folder list (base/folder_lists.h) checked against the disk. An entry named by a
// full path ("/..."; folder ids are not kept from one run to the next) takes the volume and folder id
// that the path has now, unless they still agree; true when the entry then designates its folder. An
// entry named by a folder name alone is taken as it is (true) unless its volume or folder id is 0.
bool ResolveLibFolderRef(tb::Handle list, int32_t index);
// Every entry of the list checked so; the number that designate their folders.
int32_t ResolveLibFolderList(tb::Handle list);

// False when the folder must not be added to the folder list: an entry of the list is that folder or
// lies inside it (its parts would be loaded twice). With showAlert the note alert 708/27 says so.
bool CanAddLibFolder(int16_t volume, int32_t folderId, tb::Handle folderList, bool showAlert);

// The shared default data of the kinds door, window, object, lamp and room (never purged, never
// disposed through an entry): made with the library tables, freed at quit.
int16_t InitLibPartDefaults();
void DisposeLibPartDefaults();
bool IsLibPartDefault(tb::Handle h);
// The shared parameter list of missing room stamps: the room properties list (A, B and the ROOM_
// values); nil before the library tables are made.
tb::Handle GetRoomDefaultParList();

// Disposes a part's three handles (shared defaults excepted) and clears them.
void DisposeLibPartData(LibPartData* data);

// The part's loaded data, each nil when not loaded (or purged): symbol data, parameter list, script.
tb::Handle LibPartSymbolData(int32_t index);
tb::Handle LibPartParameters(int32_t index);
tb::Handle LibPartScript2D(int32_t index);
