/*
 * Works out a library file's type, byte order, part name, kind and tool id from its name, its
 * Finder record and, where needed, its part header. GetLibFileInfo asks FileTypeByExt first and
 * falls back on the Finder type. That type decides whether the header is read, and the header then
 * sets the byte order and replaces a type that was not recognised. No state is kept between calls.
 */
#include "library/lib_file_info.h"

#include <cstring>
#include <initializer_list>

#include "base/file_layer.h"
#include "base/string_compare.h"
#include "library/lib_part_file.h"
#include "settings/lib_default_recs.h"

namespace {

constexpr int16_t kOwnOrder = 0x5757;    // "WW"
constexpr int16_t kOtherOrder = 0x4D4D;  // "MM"
constexpr int16_t kFirstExtKind = 4;
constexpr int16_t kLastExtKind = 75;
constexpr size_t kNameField = 32;

bool IsOneOf(tb::OSType type, std::initializer_list<tb::OSType> codes) {
  for (const tb::OSType c : codes) {
    if (type == c) return true;
  }
  return false;
}

// Types whose contents start with a part header.
bool IsPartType(tb::OSType type) {
  using tb::FourCC;
  return IsOneOf(type, {FourCC(".WPS"), FourCC(".CPS"), FourCC(".SPS"), FourCC(".RPS"), FourCC(".FPS"),
                        FourCC("DSYM"), FourCC("ESYM"), FourCC("GSYM"), FourCC("LSYM"), FourCC("MSYM"),
                        FourCC("RSYM"), FourCC("WSYM")});
}

bool IsPictureType(tb::OSType type) {
  using tb::FourCC;
  return IsOneOf(type, {FourCC("BMP "), FourCC("GIFF"), FourCC("GIFf"), FourCC("JPEG"), FourCC("PICT"),
                        FourCC("TIFF")});
}

// Element default files are always written in the program's order.
bool IsElemDefaultType(tb::OSType type) {
  using tb::FourCC;
  return IsOneOf(type, {FourCC("CEIL"), FourCC("COLU"), FourCC("HATC"), FourCC("ROOF"), FourCC("WALL")});
}

// Gives 0 for "ESYM", whose kind depends on the owner named in the header, so GetLibFileInfo looks
// that one up instead. Part types such as ".WPS" also end as 0.
int16_t KindOfType(tb::OSType type) {
  if (type == tb::FourCC("DSYM")) return 1;
  if (type == tb::FourCC("WSYM")) return 2;
  if (type == tb::FourCC("GSYM")) return 3;
  if (type == tb::FourCC("LSYM")) return 4;
  if (type == tb::FourCC("RSYM")) return 6;
  if (type == tb::FourCC("MSYM")) return 7;
  return 0;
}

bool ExtMatches(const char* ext, const char* fileExt) { return ext[0] == '.' && EqualStrNoCase(ext, fileExt); }

}  // namespace

// The last dot counts, so "a.b.gif" is looked up as ".gif", and a name ending in a dot has no
// extension. Kinds are tried in rising order and the lowest match wins.
tb::OSType FileTypeByExt(const char* name) {
  if (name == nullptr) return 0;
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr || dot[1] == '\0') return 0;
  if (EqualStrNoCase(dot, ".esm")) return tb::FourCC("ESYM");
  for (int16_t kind = kFirstExtKind; kind <= kLastExtKind; ++kind) {
    char name2[13] = {};
    char ext[16] = {};
    int32_t type = 0;
    // A kind without a type is passed over: returning its 0 would read as no match and end the
    // search early.
    if (!GetFileKindInfo(kind, nullptr, name2, nullptr, &type, ext) || type == 0) continue;
    // A kind may name a second extension in its second name.
    if (ExtMatches(ext, dot) || ExtMatches(name2, dot)) return static_cast<tb::OSType>(type);
  }
  return 0;
}

int16_t GetLibFileInfo(const tb::FSSpec& file, tb::OSType* creatorOut, tb::OSType* typeOut, int16_t* byteOrderOut,
                       char* nameOut, int16_t* idOut, int16_t* kindOut) {
  tb::FInfo finder{};
  int16_t err = tb::FSpGetFInfo(&file, &finder);
  if (err != tb::noErr) return err;
  char fileName[64] = {};
  // The name is a length byte followed by its characters; copying at most 63 leaves a zero at the
  // end, which strrchr needs.
  std::memcpy(fileName, file.name + 1, file.name[0] < 63 ? file.name[0] : 63);
  tb::OSType type = FileTypeByExt(fileName);
  int16_t order = kOwnOrder;
  if (type == 0) {
    type = finder.fdType;
    order = kOtherOrder;
  }
  char headerName[kNameField] = {};
  int16_t kind = 0;
  int16_t id = 0;
  const bool known = IsPartType(type) || IsPictureType(type) || IsElemDefaultType(type) ||
                     type == tb::FourCC("TEXT") || type == tb::FourCC("TXQZ");
  // A type that is not recognised is tried as a part too, so such a file without a readable header
  // ends in the reader's error, with the outputs untouched.
  if (IsPartType(type) || !known) {
    LibPartFileHeader header{};
    err = ReadLibPartHeaderAt(file.vRefNum, file.parID, file.name, &header);
    if (err != 0) return err;
    order = header.byteOrder;
    std::memcpy(headerName, header.name, kNameField - 1);
    // Only an unrecognised type is replaced here; one found by extension or Finder type stands,
    // whatever kind the header names.
    if (!known) type = header.ownerCreator != tb::FourCC("CVMX") ? tb::FourCC("ESYM") : header.kindCode;
    if (type == tb::FourCC("ESYM")) {
      uint32_t creator = 0;
      int16_t tool = 0;
      kind = FindLibDefaultForOwner(header.kindCode, header.ownerCreator, &id, &tool, &creator);
    } else {
      kind = KindOfType(type);
      id = kind;
    }
  } else if (IsElemDefaultType(type)) {
    order = kOwnOrder;
  }
  // Pictures keep the order the type was found by; so do text files, which carry no byte-order mark.
  if (creatorOut != nullptr) *creatorOut = finder.fdCreator;
  if (typeOut != nullptr) *typeOut = type;
  if (byteOrderOut != nullptr) *byteOrderOut = order;
  if (nameOut != nullptr) std::memcpy(nameOut, headerName, kNameField);
  if (idOut != nullptr) *idOut = id;
  if (kindOut != nullptr) *kindOut = kind;
  return tb::noErr;
}
