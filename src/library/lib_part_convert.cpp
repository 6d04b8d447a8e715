/*
 * Rebuilds a part file of the other byte order as one block of memory, then saves it in place of
 * the old file. ConvertLibPartFile reads the file, takes the version from its header or first two
 * bytes, and lets only headed versions go on. BuildConverted then walks the directory, converts
 * each section through ConvertSectionData and lays out a new header, directory and sections.
 * WriteConverted saves those bytes and has CheckReadsBack read them again before the old file is
 * replaced. No state is kept between calls; failures travel back as nonzero results.
 */
#include "library/lib_part_convert.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/sym2d_records.h"
#include "library/lib_part_file.h"
#include "library/lib_part_swap.h"
#include "planfile/archive_names.h"
#include "planfile/text_line_ends.h"
#include "platform/toolbox/files.h"

namespace {

constexpr uint32_t kCreatorCVMX = tb::FourCC("CVMX");

// Owns a handle for the length of one section's conversion.
struct HandleHold {
  tb::Handle h = nullptr;
  // Frees the block on every way out of the section loop, early returns included. A holder must
  // not be copied, or the same handle would be disposed of twice.
  ~HandleHold() {
    if (h != nullptr) DisposeHdl(h);
  }
};

int16_t ReadWholeFile(int16_t volume, int32_t folderId, const unsigned char* name, std::vector<char>* out) {
  int16_t ref = 0;
  tb::OSErr err = tb::HOpenDF(volume, folderId, name, tb::fsRdPerm, &ref);
  if (err != tb::noErr) return err;
  int32_t length = 0;
  err = tb::GetEOF(ref, &length);
  // The length is checked before the buffer is sized by it; a file over the limit gives -1.
  if (err == tb::noErr && (length < 0 || length > kMaxConvertedPartFile)) err = -1;
  if (err == tb::noErr) {
    out->assign(static_cast<size_t>(length), 0);
    int32_t count = length;
    // An empty file succeeds with an empty buffer, so the caller has to test the size before
    // looking at any byte.
    if (length > 0) err = tb::FSRead(ref, &count, out->data());
    if (err == tb::noErr && count != length) err = tb::eofErr;
  }
  tb::FSClose(ref);
  return err;
}

// The part file version a file of the first format (no byte-order word) names; 0 when none.
int16_t FirstFormatVersion(const std::vector<char>& file) {
  if (file.size() < 2) return 0;
  // The two bytes are joined high byte first whatever the machine's order. Bytes 0 and 107 give
  // 107, less 100 is version 7; bytes 0 and 7 give 7 as well. 113 would give 13, which is out of
  // range and returns 0.
  const int32_t first = (static_cast<uint8_t>(file[0]) << 8) | static_cast<uint8_t>(file[1]);
  const int32_t version = first >= 100 ? first - 100 : first;
  return version >= 1 && version <= 12 ? static_cast<int16_t>(version) : 0;
}

bool ConvertedOldVersion(int16_t version) {
  return version == 5 || version == 7 || version == 9 || version == 11 || version == 12;
}

// One section's data (head removed) converted by its tag; 0 or -1.
int16_t ConvertSectionData(uint32_t tag, tb::Handle data, int16_t version, uint16_t target) {
  if (GetHdlSize(data) == 0) return 0;
  // The 2D converters get a bare pointer into the block, so it must not move while they run. The
  // other converters take the handle itself, so the lock state is put back before they are called.
  const tb::SignedByte state = LockHdlState(data);
  int16_t result = 0;
  const int32_t size = GetHdlSize(data);
  if (tag == kSect2DDR) {
    // Byte 5 of 2D data is the data's own version, which chooses the converter independently of
    // the file's version. Data of five bytes or fewer count as version 0 and go to the old
    // converter.
    const uint8_t own = size > 5 ? static_cast<uint8_t>((*data)[5]) : 0;
    if (own == 14) {
      // Records of the current version convert towards the own order only.
      result = target == static_cast<uint16_t>(kLibOwnOrder) ? Swap2DRecords(*data, size, kPlatformWin) : -1;
    } else {
      result = ConvertOldLibSect(kSect2DDR, *data, size, version, static_cast<int16_t>(target));
    }
  } else if (tag == kSect3DBN) {
    RestoreHdlState(data, state);
    return Convert3DBinary(data, static_cast<int16_t>(target));
  } else if (tag == kSectPARD) {
    RestoreHdlState(data, state);
    return ConvertParamSect(data, version, static_cast<int16_t>(target));
  } else if (tag == kSect2DSC || tag == kSect3DSC || tag == kSectCTXT || tag == kSectPRSC || tag == kSectUISC ||
             tag == kSectPROP) {
    RestoreHdlState(data, state);
    return ConvertScriptText(data, tag == kSectPROP, target) == 0 ? 0 : -1;
  }
  // A tag that matched no branch arrives here with result 0 and its bytes unchanged.
  RestoreHdlState(data, state);
  return result == 0 ? 0 : -1;
}

void Append(std::vector<char>* out, const void* data, size_t n) {
  const auto* p = static_cast<const char*>(data);
  out->insert(out->end(), p, p + n);
}

// The converted file of a headed file (version 13 or 14) in the other order. 0, or the damage.
int16_t BuildConverted(const std::vector<char>& file, LibPartFileHeader header, const char* partName,
                       uint16_t target, std::vector<char>* out) {
  const auto fileLength = static_cast<int64_t>(file.size());
  // The sum is formed in 64 bits, so a huge offset and size cannot wrap round and pass the length
  // test.
  if (header.dirOffset < kLibHeaderSize || header.dirSize < 0 || header.dirSize % kLibDirEntrySize != 0 ||
      static_cast<int64_t>(header.dirOffset) + header.dirSize > fileLength) {
    return kLibPartBadFrame;
  }
  const int32_t count = header.dirSize / kLibDirEntrySize;
  std::vector<LibSectDirEntry> entries;
  // Room for the header and the whole old directory is set aside first and filled after the loop,
  // when the new offsets are known.
  out->assign(static_cast<size_t>(kLibHeaderSize) + static_cast<size_t>(header.dirSize), 0);
  for (int32_t i = 0; i < count; ++i) {
    LibSectDirEntry e{};
    std::memcpy(&e, file.data() + header.dirOffset + static_cast<int64_t>(i) * kLibDirEntrySize, sizeof e);
    SwapLibSectDirEntry(&e);
    if (e.length <= 0 || e.tag == 0) continue;  // free entries are cleared
    if (e.offset < kLibHeaderSize || e.length < kLibSectHeadSize ||
        static_cast<int64_t>(e.offset) + e.length > fileLength) {
      return kLibPartBadFrame;
    }
    LibSectHeader head{};
    std::memcpy(&head, file.data() + e.offset, sizeof head);
    SwapLibSectHeader(&head);
    // Both lengths include the section head, so they must be equal, and the data is that length
    // less kLibSectHeadSize.
    if (head.tag != e.tag || head.length != e.length) return kLibPartBadHead;
    HandleHold data;
    data.h = NewHdl(e.length - kLibSectHeadSize);
    if (data.h == nullptr) return kLibPartNoMemory;
    std::memcpy(*data.h, file.data() + e.offset + kLibSectHeadSize, static_cast<size_t>(e.length - kLibSectHeadSize));
    if (ConvertSectionData(e.tag, data.h, header.version, target) != 0) return -1;
    // The size is read again because a converter may have changed it; the new head and entry must
    // carry the converted length.
    const int32_t size = GetHdlSize(data.h);
    // Each section starts at a multiple of 8, with zeros in the gap: an end at 61 moves to (61 +
    // 7) / 8 * 8 = 64.
    out->resize((out->size() + 7) / 8 * 8, 0);
    // Tested again for the output, since converted sections can be larger than their originals.
    // The limit also keeps the offsets within 32 bits.
    if (out->size() + kLibSectHeadSize + static_cast<size_t>(size) > static_cast<size_t>(kMaxConvertedPartFile)) {
      return -1;
    }
    LibSectHeader newHead{};
    newHead.tag = head.tag;
    newHead.byteOrder = static_cast<int16_t>(target);
    newHead.version = head.version;
    newHead.length = size + kLibSectHeadSize;
    newHead.subIndex = head.subIndex;
    // Taken before the head is appended, so the offset points at the section head and not at its
    // data.
    e.offset = static_cast<int32_t>(out->size());
    e.length = newHead.length;
    Append(out, &newHead, sizeof newHead);
    Append(out, *data.h, static_cast<size_t>(size));
    entries.push_back(e);
  }
  header.byteOrder = static_cast<int16_t>(target);
  // Only the kept entries are counted, while dirSize stays as it was. Of ten entries with three
  // free, entryCount becomes 7 and the last three places remain zero.
  header.entryCount = static_cast<int32_t>(entries.size());
  header.dirOffset = kLibHeaderSize;
  std::memset(header.name, 0, sizeof header.name);
  // The field was cleared first, so nothing of the old name remains behind a shorter one; a longer
  // name is cut at kLibPartNameMax.
  std::strncpy(header.name, partName, kLibPartNameMax);
  std::memcpy(out->data(), &header, sizeof header);
  if (!entries.empty()) {
    std::memcpy(out->data() + kLibHeaderSize, entries.data(), entries.size() * sizeof(LibSectDirEntry));
  }
  return 0;
}

int16_t CheckReadsBack(int16_t refNum, uint16_t target) {
  LibPartFileHeader back{};
  // The header is read alone first, because its dirSize tells how many entries the second, full
  // read needs room for.
  int16_t err = ReadLibPartHeader(refNum, &back, 0, nullptr, false);
  if (err != 0) return err;
  if (static_cast<uint16_t>(back.byteOrder) != target || LibOrderSwaps(back.byteOrder)) return kLibPartBadFrame;
  const int32_t count = back.dirSize / kLibDirEntrySize;
  if (count <= 0) return 0;
  std::vector<LibSectDirEntry> every(static_cast<size_t>(count));  // a first tag 0 asks for every entry
  return ReadLibPartHeader(refNum, &back, count, every.data(), true);
}

int16_t WriteConverted(int16_t volume, int32_t folderId, const std::string& fileName, tb::OSType type,
                       const std::vector<char>& bytes, uint16_t target) {
  int16_t dirRef = 0;
  int16_t err = NewDirRef(volume, folderId, &dirRef);
  if (err != 0) return err;
  std::vector<char> cname(fileName.begin(), fileName.end());
  cname.push_back('\0');
  int16_t ref = 0;
  err = CreateSaveFileRef(dirRef, cname.data(), &ref);
  if (err == 0) err = OpenFileRef(ref, tb::fsRdWrPerm);
  int16_t refNum = 0;
  if (err == 0) err = GetFileRefRefNum(ref, &refNum);
  if (err == 0) {
    auto count = static_cast<int32_t>(bytes.size());
    err = tb::FSWrite(refNum, &count, bytes.data());
    if (err == 0 && count != static_cast<int32_t>(bytes.size())) err = tb::ioErr;
  }
  // The new file takes the old one's place only when it reads back as a part file of this order
  // with every section's head in place.
  if (err == 0) err = CheckReadsBack(refNum, target);
  // The file is closed before the save is finished, and a failed close counts as a failed write.
  // After any error the new file is deleted instead of taking its final name.
  if (ref != 0) {
    const int16_t closeErr = CloseFileRef(ref);
    if (err == 0) err = closeErr;
    if (err == 0) err = FinishSaveFileRef(ref, static_cast<int32_t>(kCreatorCVMX), static_cast<int32_t>(type));
    if (err == 0) {
      FreeFileRef(&ref);
    } else {
      DeleteFileRef(&ref);
    }
  }
  FreeDirRef(dirRef);
  return err;
}

// The extracted file cannot be converted: it stays as it is, and the part counts as missing.
int16_t Drop(int16_t, int32_t, const unsigned char*, uint8_t* partsMissing, int16_t result) {
  // The flag is set here and never cleared, so one variable can gather the outcome of several
  // files.
  if (partsMissing != nullptr) *partsMissing = 1;
  return result;
}

}  // namespace

int16_t ConvertLibPartFile(int16_t volume, int32_t folderId, const unsigned char* name, tb::OSType type,
                           uint8_t* partsMissing, uint16_t target) {
  if (name == nullptr || name[0] == 0 || target != static_cast<uint16_t>(kLibOwnOrder)) return -1;
  std::vector<char> file;
  const int16_t err = ReadWholeFile(volume, folderId, name, &file);
  if (err != 0) return Drop(volume, folderId, name, partsMissing, err);
  if (file.size() < 2) return Drop(volume, folderId, name, partsMissing, kLibPartShort);
  int16_t word = 0;
  std::memcpy(&word, file.data(), 2);
  // The word is compared in machine order; a match ends the work at once, without checking the
  // rest of the file.
  if (word == kLibOwnOrder) return 0;
  LibPartFileHeader header{};
  int16_t version = 0;
  if (LibOrderSwaps(word)) {
    if (file.size() < static_cast<size_t>(kLibHeaderSize)) {
      return Drop(volume, folderId, name, partsMissing, kLibPartShort);
    }
    std::memcpy(&header, file.data(), sizeof header);
    SwapLibPartHeader(&header);
    if (header.tag != kSectHEAD) return Drop(volume, folderId, name, partsMissing, kLibPartBadFrame);
    version = header.version;
  } else {
    // This gives at most 12, so a file without a swapped order word fails the version test below
    // and BuildConverted never sees the empty header.
    version = FirstFormatVersion(file);
  }
  if (version != kLibHeadsVersion && version != kLibFileVersion) {
    // The older formats are not converted here: such a part stays as extracted and counts as missing.
    if (ConvertedOldVersion(version)) {
      if (partsMissing != nullptr) *partsMissing = 1;
      return -1;
    }
    return Drop(volume, folderId, name, partsMissing, -1);
  }

  // The name: this platform's fixed name for macro files; the header takes it without its extension.
  unsigned char mapped[256];
  MapMacroFileName(name, mapped, type, target);
  std::string fileName(reinterpret_cast<const char*>(mapped + 1), mapped[0]);
  std::string partName = fileName;
  const size_t dot = partName.rfind('.');
  // Only a short ending counts as an extension: the dot and at most four characters, and not at
  // the start. "Door.gsm" becomes "Door", while "Plan.version2" and ".gsm" stay whole.
  if (dot != std::string::npos && dot > 0 && partName.size() - dot <= 5) partName.resize(dot);

  std::vector<char> converted;
  int16_t result = BuildConverted(file, header, partName.c_str(), target, &converted);
  if (result != 0) return Drop(volume, folderId, name, partsMissing, result);
  result = WriteConverted(volume, folderId, fileName, type, converted, target);
  if (result != 0) return Drop(volume, folderId, name, partsMissing, result);
  // The old file is deleted only after the new one is complete, and only when the names differ.
  // Under the same name the save has already replaced it, and a delete would remove the converted
  // part.
  const bool renamed = fileName.size() != name[0] || std::memcmp(fileName.data(), name + 1, name[0]) != 0;
  if (renamed) tb::HDelete(volume, folderId, name);
  return 0;
}
