// Library part files of the other byte order: converted back byte for byte, damage refused with
// nothing left behind, older versions left or dropped as their version says.
#include "library/lib_part_convert.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "library/archive_lib_installs.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_part_file.h"
#include "library/lib_part_swap.h"
#include "library/par_lists.h"
#include "planfile/archive_extract.h"
#include "platform/toolbox/files.h"
#include "support/alert_rig.h"

namespace lib_part_convert_test {

namespace {

using Bytes = std::vector<char>;
constexpr uint32_t kDoorType = tb::FourCC("DSYM");
const std::string kName = "Front door.dor";

// Gives the name in the form the file calls take: one count byte, then the text. "Front door.dor"
// has 14 characters, so the result is a byte 14 followed by the name. The count has to fit in that
// one byte.
std::string PName(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
// The pointer leads into the string itself, so the string must outlive each call that uses it.
// That is why the tests here keep the result of PName in a named variable.
const unsigned char* P(const std::string& p) { return reinterpret_cast<const unsigned char*>(p.c_str()); }

// Copies the bytes out instead of casting a pointer, because an offset in a file image need not
// suit the type's alignment. Nothing checks the range: off plus the size of T must lie inside b.
template <typename T>
T At(const Bytes& b, size_t off) {
  T v{};
  std::memcpy(&v, b.data() + off, sizeof v);
  return v;
}
// Reverses the bytes of one value in place. Applied twice it gives the first value again, so the
// same helper turns a field either way.
template <typename T>
void Swap(Bytes* b, size_t off) {
  const auto at = b->begin() + static_cast<std::ptrdiff_t>(off);
  std::reverse(at, at + static_cast<std::ptrdiff_t>(sizeof(T)));
}

// The parameter list (read in the own order) turned big-endian, field by field.
void PardToBig(Bytes* b, size_t at) {
  // Both limits of the record loop are read before any swap. Their own fields are reversed further
  // down, and read after that they would give the wrong count and length.
  const auto count = At<int16_t>(*b, at + 34);
  const auto recordLength = At<int32_t>(*b, at + 36);
  (*b)[at] = 'M';
  (*b)[at + 1] = 'M';
  // Bytes 2 and 3, 6 and 7, and 56 to 95 are swapped nowhere in this function, so they must be the
  // same in both orders.
  Swap<int16_t>(b, at + 4);
  for (size_t off = 8; off < 32; off += 4) Swap<int32_t>(b, at + off);
  Swap<int16_t>(b, at + 32);
  Swap<int16_t>(b, at + 34);
  for (size_t off = 36; off < 56; off += 4) Swap<int32_t>(b, at + off);
  size_t r = at + 96;
  // Records start after the 96-byte head. The loop stops at the count or at the end of the record
  // bytes, whichever comes first, so a count that is too high does not lead past the records.
  for (int i = 0; i < count && r < at + 96 + static_cast<size_t>(recordLength); ++i) {
    // The length is kept in its readable order before it is reversed, since it is also the step to
    // the next record. Of each record the first 16 bytes are swapped, and the rest stays as it is.
    const auto length = At<int32_t>(*b, r);
    Swap<int32_t>(b, r);
    Swap<int16_t>(b, r + 4);
    Swap<int16_t>(b, r + 6);
    Swap<double>(b, r + 8);
    r += static_cast<size_t>(length);
  }
}

// The whole file big-endian: header, directory, section heads, and the data of each section in the
// other platform's form (scripts with carriage returns alone, parameters swapped).
Bytes ToBigEndian(Bytes b) {
  // Expects a file in the own order whose directory follows the 64-byte header directly. The
  // header copy h stays unswapped until the loop is done, because dirSize sets the number of
  // 16-byte entries to walk.
  LibPartFileHeader h = At<LibPartFileHeader>(b, 0);
  Bytes out(b.begin(), b.begin() + 64 + h.dirSize);
  for (int i = 0; i < h.dirSize / 16; ++i) {
    LibSectDirEntry e = At<LibSectDirEntry>(b, 64 + 16 * static_cast<size_t>(i));
    if (e.length > 0) {
      LibSectHeader head = At<LibSectHeader>(b, static_cast<size_t>(e.offset));
      // An entry's length includes the 16-byte section head, so the data start 16 bytes after the
      // offset and end at offset plus length.
      Bytes data(b.begin() + e.offset + 16, b.begin() + e.offset + e.length);
      if (e.tag == kSect2DSC) {
        Bytes cr;
        for (char c : data) {
          // Dropping the line feeds turns each "\r\n" into "\r". The door's script of 38 bytes
          // with two line ends becomes 36 bytes, which is why offsets and lengths are worked out
          // anew below.
          if (c != '\n') cr.push_back(c);
        }
        data = cr;
      } else if (e.tag == kSectPARD) {
        PardToBig(&data, 0);
      }
      // Pads with zeros to the next multiple of 8 before the section's offset is taken: a size of
      // 148 becomes 152, and 152 stays 152.
      out.resize((out.size() + 7) / 8 * 8, 0);
      e.offset = static_cast<int32_t>(out.size());
      e.length = static_cast<int32_t>(data.size()) + 16;
      head.length = e.length;
      SwapLibSectHeader(&head);
      // Set after the swap, so that the stored word is exactly this value whatever the swap did to
      // the field.
      head.byteOrder = kLibMacOrder;
      out.insert(out.end(), reinterpret_cast<char*>(&head), reinterpret_cast<char*>(&head) + 16);
      out.insert(out.end(), data.begin(), data.end());
    }
    // The entry is swapped last, as its offset and length are needed in the own order above. Empty
    // entries come here too: they have no data, but their fields still change order.
    SwapLibSectDirEntry(&e);
    std::memcpy(out.data() + 64 + 16 * i, &e, sizeof e);
  }
  SwapShort(&h.version);
  SwapLong(&h.entryCount);
  SwapULong(&h.kindCode);
  SwapULong(&h.ownerCreator);
  SwapULong(&h.tag);
  SwapLong(&h.dirOffset);
  SwapLong(&h.dirSize);
  SwapShort(&h.reserved2);
  h.byteOrder = kLibMacOrder;
  std::memcpy(out.data(), &h, sizeof h);
  return out;
}

class LibPartConvert : public LibFolderFixtureOn<> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    dir_ = Folder("parts");
  }
  void TearDown() override {
    DisposeFileRefs();
    StopAlertRig();
    LibFolderFixtureOn<>::TearDown();
  }
  std::string Host(const std::string& name) const { return root_ + "/parts/" + name; }
  Bytes Read(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const std::string& name, const Bytes& b) const {
    std::ofstream out(Host(name), std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
  }
  // Lists the folder's names apart from those that begin with a dot. readdir promises no order,
  // which does not matter here because the tests compare with a list of one name.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    DIR* d = opendir((root_ + "/parts").c_str());
    while (dirent* e = d != nullptr ? readdir(d) : nullptr) {
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    if (d != nullptr) closedir(d);
    return names;
  }
  // A door in the own order with a 2D script and a parameter list holding a string parameter.
  Bytes NativeDoor() {
    tb::Handle sym = NewHdl(0);
    const std::string script = "LINE2 0, 0, A, B\r\nTEXT2 0, 0, \"door\"\r\n";
    tb::Handle s2 = NewHdl(static_cast<int32_t>(script.size()));
    std::memcpy(*s2, script.data(), script.size());
    tb::Handle pars = NewParList(1, 0.9, 2.1);
    EXPECT_EQ(AddParToList(pars, "leaf", kParTypeLength, 0.045, nullptr, "Leaf thickness"), 0);
    EXPECT_EQ(AddParToList(pars, "label", kParTypeText, 0, "Front", "Label"), 0);
    const std::string pn = PName(kName);
    // EXPECT is used here and not ASSERT, because a function that returns a value cannot hold the
    // bare return of an ASSERT. A failed write shows up again in the size check of the caller.
    EXPECT_EQ(WriteLibPartFile(23, sym, s2, pars, "Front door", vol_, dir_, P(pn)), 0);
    DisposeHdl(sym);
    DisposeHdl(s2);
    DisposeHdl(pars);
    return Read(kName);
  }
  int16_t Convert(uint8_t* missing) {
    const std::string pn = PName(kName);
    return ConvertLibPartFile(vol_, dir_, P(pn), kDoorType, missing, static_cast<uint16_t>(kLibOwnOrder));
  }
  int32_t dir_ = 0;
};

TEST_F(LibPartConvert, AFileOfTheOtherOrderConvertsBackToTheOwnFileByteForByte) {
  const Bytes native = NativeDoor();
  // Guards the comparison at the end: if nothing had been written, two empty reads would be equal
  // and the test would pass without a conversion.
  ASSERT_GT(native.size(), 400u);
  const Bytes big = ToBigEndian(native);
  ASSERT_NE(big, native);
  Write(kName, big);
  uint8_t missing = 0;
  ASSERT_EQ(Convert(&missing), 0);
  EXPECT_EQ(missing, 0);
  const Bytes converted = Read(kName);
  EXPECT_EQ(converted, native);
  EXPECT_EQ(Listing(), std::vector<std::string>{kName});
  // The converted parameters are a list the library accepts.
  LibSectDirEntry pard = At<LibSectDirEntry>(converted, 64 + 16);
  ASSERT_EQ(pard.tag, kSectPARD);
  // Skips the 16-byte section head, which the entry's offset and length both include.
  EXPECT_EQ(CheckParList(converted.data() + pard.offset + 16, pard.length - 16), 0);
}

TEST_F(LibPartConvert, AFileAlreadyInTheOwnOrderIsLeftAlone) {
  const Bytes native = NativeDoor();
  uint8_t missing = 0;
  EXPECT_EQ(Convert(&missing), 0);
  EXPECT_EQ(Read(kName), native);
  EXPECT_EQ(missing, 0);
}

// A file that cannot give a sound converted file fails, and the extracted file stays as it was.
TEST_F(LibPartConvert, ADamagedFileFailsWithNothingWrittenAndStaysAsItWas) {
  struct Case {
    const char* what;
    void (*damage)(Bytes* b);
  };
  // Each damage works on the big-endian image. A number to be planted is copied in the own order
  // and then reversed in place, and an entry that is only read is swapped back in a local copy.
  const Case cases[] = {
      {"a directory entry past the end",
       [](Bytes* b) {
         // The second entry's length (big-endian) grown beyond the file.
         const int32_t big = static_cast<int32_t>(b->size()) + 64;
         // The place is 64 for the header, 16 for the first entry and 8 for the length field
         // inside the second entry, so byte 88 of the file.
         std::memcpy(b->data() + 64 + 16 + 8, &big, 4);
         Swap<int32_t>(b, 64 + 16 + 8);
       }},
      {"a parameter list shorter than its count",
       [](Bytes* b) {
         LibSectDirEntry e = At<LibSectDirEntry>(*b, 64 + 16);
         SwapLibSectDirEntry(&e);
         const int16_t count = 500;
         std::memcpy(b->data() + e.offset + 16 + 34, &count, 2);
         Swap<int16_t>(b, static_cast<size_t>(e.offset) + 16 + 34);
       }},
      {"a section head unlike its entry",
       [](Bytes* b) {
         LibSectDirEntry e = At<LibSectDirEntry>(*b, 64);
         SwapLibSectDirEntry(&e);
         (*b)[static_cast<size_t>(e.offset)] = 'X';
       }},
      {"a directory outside the file",
       [](Bytes* b) {
         // A multiple of 16, so it passes as a whole number of entries. Added to the 64 bytes of
         // the header it exceeds the largest 32-bit integer, so a range check must not rely on
         // that sum.
         const int32_t size = 0x7FFFFFF0;
         std::memcpy(b->data() + 56, &size, 4);
         Swap<int32_t>(b, 56);
       }},
      // The header's tag is not "HEAD": copied into the converted file, it would not read back.
      {"a header tag other than HEAD", [](Bytes* b) { (*b)[49] = '['; }},
  };
  const Bytes native = NativeDoor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a fresh image of the same native file, so the damage of one case does
    // not carry over to the next.
    Bytes big = ToBigEndian(native);
    c.damage(&big);
    Write(kName, big);
    uint8_t missing = 0;
    EXPECT_NE(Convert(&missing), 0);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(Listing(), std::vector<std::string>{kName});
    EXPECT_EQ(Read(kName), big);
  }
}

// Older versions are not converted here: the file stays as extracted and the part counts as missing.
TEST_F(LibPartConvert, OlderVersionsStayAsTheyWereExtracted) {
  // A first-format file starts with its version, most significant byte first.
  for (const uint8_t version : {12, 9, 4, 6}) {
    SCOPED_TRACE(static_cast<int>(version));
    Bytes old(200, 'x');
    old[0] = 0;
    old[1] = static_cast<char>(version);
    Write(kName, old);
    uint8_t missing = 0;
    EXPECT_EQ(Convert(&missing), -1);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(Read(kName), old);
    std::remove(Host(kName).c_str());
  }
}

TEST_F(LibPartConvert, ExtractedPartFilesOfTheOtherPlatformGoThroughTheConverter) {
  const Bytes native = NativeDoor();
  Write(kName, ToBigEndian(native));
  InstallArchiveLibHooks();
  uint8_t missing = 0;
  const std::string pn = PName(kName);
  EXPECT_EQ(ConvertForeignFile(vol_, dir_, P(pn), tb::FourCC("CVMX"), kDoorType, &missing,
                               static_cast<uint16_t>(kLibOwnOrder)),
            0);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(Read(kName), native);
}

TEST_F(LibPartConvert, ParametersAndThe3DBinaryGoToEitherOrderAndBack) {
  tb::Handle pars = NewParList(2, 1.2, 1.5);
  ASSERT_EQ(AddParToList(pars, "sill", kParTypeLength, 0.8, nullptr, "Sill height"), 0);
  const Bytes own(*pars, *pars + GetHdlSize(pars));
  ASSERT_EQ(ConvertParamSect(pars, 14, kLibMacOrder), 0);
  Bytes expected = own;
  // The expected bytes come from the test's own field-by-field swap, not from the converter, so an
  // error in the converter cannot hide by being made in both directions.
  PardToBig(&expected, 0);
  EXPECT_EQ(Bytes(*pars, *pars + GetHdlSize(pars)), expected);
  ASSERT_EQ(ConvertParamSect(pars, 14, kLibOwnOrder), 0);
  EXPECT_EQ(Bytes(*pars, *pars + GetHdlSize(pars)), own);
  // A list of another version of its own, or cut short, is refused and left as it was.
  (*pars)[2] = 13;
  EXPECT_EQ(ConvertParamSect(pars, 14, kLibOwnOrder), -1);
  (*pars)[2] = 14;
  // 90 bytes is less than the 96-byte head of a parameter list, so not even the head is complete.
  SetHdlSize(pars, 90);
  const Bytes cut(*pars, *pars + 90);
  EXPECT_EQ(ConvertParamSect(pars, 14, kLibMacOrder), -1);
  EXPECT_EQ(Bytes(*pars, *pars + 90), cut);
  DisposeHdl(pars);

  // The 3D binary: an empty block of the current record version.
  tb::Handle bin = NewHdlClear(60);
  const int32_t version = 4012;
  std::memcpy(*bin, &version, 4);
  const Bytes binOwn(*bin, *bin + 60);
  ASSERT_EQ(Convert3DBinary(bin, kLibMacOrder), 0);
  // 4012 is 0x0FAC. In the own order its low byte 0xAC stands first, and after the swap it stands
  // in byte 3.
  EXPECT_EQ(static_cast<uint8_t>((*bin)[3]), 4012 & 0xFF);
  ASSERT_EQ(Convert3DBinary(bin, kLibOwnOrder), 0);
  EXPECT_EQ(Bytes(*bin, *bin + 60), binOwn);
  DisposeHdl(bin);
}

}  // namespace

}  // namespace lib_part_convert_test
