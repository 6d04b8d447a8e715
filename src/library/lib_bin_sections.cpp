/*
 * Looks up sections of a part file for the script host and writes a part's 3D section. Each lookup
 * opens the file read-only and closes it again before judging what it read, while the writer uses
 * the caller's open file and leaves it open. The lookups are handed to the host as a hook table by
 * InstallBinSectionLookup.
 */
#include "library/lib_bin_sections.h"

#include <cstring>
#include <vector>

#include "M/store/bin_model.h"
#include "base/memory_blocks.h"
#include "library/lib_part_file.h"
#include "scripthost/binary_replay.h"

namespace {

constexpr int16_t kNoSection = -6000;

}  // namespace

int16_t ListPartBinSections(const tb::FSSpec* part, int16_t* count, int16_t* ids) {
  *count = 0;
  int16_t ref = 0;
  tb::OSErr err = tb::FSpOpenDF(part, tb::fsRdPerm, &ref);
  if (err != tb::noErr) return err;
  const int16_t r = GetLibPart3DBinIds(ref, count, ids);
  tb::FSClose(ref);
  if (r != 0) return r;
  // A result of 0 therefore promises at least one id.
  return *count > 0 ? 0 : kNoSection;
}

int16_t FindPartSection(const tb::FSSpec* part, uint32_t tag, int16_t subIndex, int16_t* flags, int32_t* offset,
                        int32_t* length) {
  *flags = 0;
  *offset = *length = 0;
  // The directory entry keeps the sub-index in one byte, so 256 would otherwise wrap to 0 and
  // match another section.
  if (subIndex < 0 || subIndex > 254) return kNoSection;  // 255 would ask for any
  int16_t ref = 0;
  tb::OSErr err = tb::FSpOpenDF(part, tb::fsRdPerm, &ref);
  if (err != tb::noErr) return err;
  LibSectDirEntry entry{};
  entry.tag = tag;
  entry.subIndex = static_cast<uint8_t>(subIndex);
  LibPartFileHeader header{};
  int16_t r = ReadLibPartHeader(ref, &header, 1, &entry, true);
  int32_t eof = 0;
  if (r == 0) r = tb::GetEOF(ref, &eof);
  tb::FSClose(ref);
  if (r != 0) return r;
  // Only positive lengths reach the range test, whose sum is 64-bit because two large int32 values
  // could overflow.
  if (entry.length <= 0) return kNoSection;
  // The section must lie inside the file.
  if (entry.offset < 0 || int64_t{entry.offset} + entry.length > eof) return -1111;
  *offset = entry.offset;
  *length = entry.length;
  if (LibOrderSwaps(header.byteOrder)) *flags = 1;
  return 0;
}

int16_t WritePart3DSection(int16_t refNum, LibPartFileHeader* header, tb::Handle directory, tb::Handle text) {
  if (header == nullptr || directory == nullptr) return -1;
  if (text != nullptr) {
    const int32_t size = GetHdlSize(text);
    const auto* begin = static_cast<const char*>(*text);
    // A 10-byte block whose fourth byte is zero gives length 3; without a zero the whole block is
    // written.
    const auto* end = static_cast<const char*>(std::memchr(begin, 0, static_cast<size_t>(size > 0 ? size : 0)));
    const int32_t length = end != nullptr ? static_cast<int32_t>(end - begin) : size;
    return AddLibSectFromBytes(refNum, kSect3DSC, 0, begin, length, header, directory);
  }
  // The model is built in memory first, so a failure there adds no section.
  std::vector<unsigned char> bytes;
  // A part's binary model leaves out the model's default texture: the placing model has its own.
  const int16_t r = WriteBinModel(&bytes, false);
  if (r != 0) return r;
  return AddLibSectFromBytes(refNum, kSect3DBN, 1, bytes.data(), static_cast<int32_t>(bytes.size()), header,
                             directory);
}

void InstallBinSectionLookup() {
  // Static, because its address is passed on and must stay valid after the return.
  static const BinaryPartHooks hooks{ListPartBinSections, FindPartSection};
  SetBinaryPartHooks(&hooks);
}
