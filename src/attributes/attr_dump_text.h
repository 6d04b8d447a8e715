// The resource text of attribute blocks: the readable form in which the default attribute sets are
// kept as sources of the program's resource file, and in which the live defaults can be written out
// to rebuild them.
//
//   'LAY2' 128 "Layers" {
//   /* [  0] name       */ "Base Layer"
//   /* [  0] index      */ 1
//   /* [  0] flags      */ 0x0000
//
//   /* [  1] name       */ "Walls"
//   ...
//   }
//
// A resource opens with its tag in apostrophes, its id, its name and a brace, and closes with a
// brace alone on a line. Each record is a block of lines, records apart by an empty line. A line is a
// label between "/*" and "*/" followed by one value; lines without a value are banners. Layers, pens
// and cities label their fields with the record's number from 0; the other kinds open each record
// with a three-line banner and label repeated parts with their entry number. Texts stand between
// double quotes, with a backslash before a quote or a backslash and "\xHH" for a byte below the blank.
//
// One walk over a record's fields (WalkAttrRecord) serves both directions: AttrDumpWriter turns a
// record into its lines, and a reader (the resource compiler's) fills a record from them; the
// walker, not the reader, knows the layout, so the two cannot drift apart. Lengths, record versions,
// line-type sums and checksums are never part of the text: FinishAttrRecord makes them.
#pragma once

#include <cstdint>
#include <string>

#include "attributes/attr_store.h"

// How a value is written.
enum class DumpForm : uint8_t {
  kText,     // zero-terminated text in a field of the given size: a quoted text value
  kShort,    // 16 bits, "%hu"
  kFlags,    // 16 bits, "0x%04hX"
  kLong,     // 32 bits, "%lu"
  kByte,     // 8 bits, "%hu"
  kDouble,   // "%.16lG" (17 digits where 16 would not give the same value back)
  kSingle,   // a 4-byte real, "%.16G"
  kColour,   // three 16-bit components, "%hu %hu %hu"
  kPattern,  // eight bytes, "0x%02hX" each
};

// One direction of a walk. rec holds the record's bytes; a reader grows it as fields are read.
class AttrDumpIO {
 public:
  virtual ~AttrDumpIO() = default;
  // A line without a value; text is what stands between "/*" and "*/".
  virtual bool Banner(const std::string& text) = 0;
  // A labelled value of size bytes at offset of rec (for texts, size is the field's room, the zero
  // included). The walker has made sure the bytes exist (Room).
  virtual bool Value(std::string* rec, const std::string& label, DumpForm form, int32_t offset, int32_t size) = 0;
  // Makes rec at least end bytes long (a reader) or tells whether it is (a writer).
  virtual bool Room(std::string* rec, int32_t end) = 0;
  // Whether another room-category parameter starts at offset.
  virtual bool MoreParams(const std::string& rec, int32_t offset) = 0;
  // The record is malformed: a count or a length out of its range. Returns false.
  virtual bool Bad(const std::string& why) = 0;
};

// Walks the fields of record number (from 0) of a kind in the order of the text. False when the IO
// refused a line or the record is malformed; the record's own counts drive its repeated parts.
bool WalkAttrRecord(AttrKind kind, int32_t number, std::string* rec, AttrDumpIO* io);

// Completes a record read from the text: length, record version, line-type sums and checksum; the
// modification time stays 0. False (with why) when the record cannot be an attribute: a name of
// no or more than 31 characters, an index below 1, a line type whose items are inconsistent.
bool FinishAttrRecord(AttrKind kind, std::string* rec, std::string* why);

// The text of one resource: the opening line, every record of block (size bytes, records back to
// back as the store keeps them) and the closing brace, with one line end after it when last, two
// otherwise. Every line ends in CR LF. False when a record is malformed (nothing is appended then).
bool AttrDumpResource(AttrKind kind, int16_t id, const std::string& resName, const char* block, int32_t size,
                      bool last, std::string* out);

// A text value as the dump writes it, quotes included.
std::string QuoteDumpText(const std::string& text);
// The kind of a tag; 0 when the tag is no attribute kind's.
AttrKind AttrKindOfTag(uint32_t tag);
