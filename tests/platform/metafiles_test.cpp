/*
 * Checks that enhanced metafiles survive a round trip through handles and that malformed ones are
 * turned away. MakeEmf builds a small image in memory, which the tests either pass in whole or
 * damage one field at a time. SetEnhMetaFileBits is tested on the header and the given length,
 * while IsEnhMetaFileSound is tested on the records that follow. A handle stays counted until it
 * is deleted, so the round trip compares the count before and after.
 */
#include "platform/win32/metafiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace metafiles_test {

namespace {

// A header and, with extra 20, the end record; other extras are filler bytes.
std::vector<w32::BYTE> MakeEmf(w32::DWORD extra) {
  w32::ENHMETAHEADER h{};
  h.iType = w32::EMR_HEADER;
  h.nSize = sizeof h;
  h.dSignature = w32::ENHMETA_SIGNATURE;
  // nBytes covers the header and everything behind it. nRecords stays 0 from the initialisation,
  // so a test that needs a matching record count must write it itself.
  h.nBytes = static_cast<w32::DWORD>(sizeof h + extra);
  h.szlDevice = w32::SIZEL{1024, 768};
  h.szlMillimeters = w32::SIZEL{320, 240};
  std::vector<w32::BYTE> bytes(sizeof h + extra, 0x5A);
  std::memcpy(bytes.data(), &h, sizeof h);
  if (extra == 20) {
    // The end record has five fields of four bytes: type, its size of 20, no palette entries, the
    // palette offset 16, and the size again as the last field.
    const w32::DWORD eof[5] = {w32::EMR_EOF, 20, 0, 16, 20};
    std::memcpy(bytes.data() + sizeof h, eof, sizeof eof);
  }
  return bytes;
}

TEST(MetafilesTest, BytesInAndOut) {
  const int before = w32::CountEnhMetaFiles();
  std::vector<w32::BYTE> emf = MakeEmf(20);
  const w32::HENHMETAFILE mf = w32::SetEnhMetaFileBits(static_cast<w32::UINT>(emf.size()), emf.data());
  ASSERT_NE(mf, 0u);
  // With no buffer the call reports the size needed; a buffer even one byte too small gets 0.
  EXPECT_EQ(w32::GetEnhMetaFileBits(mf, 0, nullptr), emf.size());
  std::vector<w32::BYTE> back(emf.size());
  EXPECT_EQ(w32::GetEnhMetaFileBits(mf, static_cast<w32::UINT>(back.size() - 1), back.data()), 0u);
  EXPECT_EQ(w32::GetEnhMetaFileBits(mf, static_cast<w32::UINT>(back.size()), back.data()), emf.size());
  EXPECT_EQ(back, emf);
  w32::ENHMETAHEADER h{};
  EXPECT_EQ(w32::GetEnhMetaFileHeader(mf, sizeof h, &h), sizeof h);
  EXPECT_EQ(h.szlMillimeters.cx, 320);
  EXPECT_TRUE(w32::DeleteEnhMetaFile(mf));
  EXPECT_FALSE(w32::DeleteEnhMetaFile(mf));
  EXPECT_EQ(w32::CountEnhMetaFiles(), before);
}

TEST(MetafilesTest, DamagedHeadersAreRefused) {
  std::vector<w32::BYTE> emf = MakeEmf(0);
  EXPECT_EQ(w32::SetEnhMetaFileBits(static_cast<w32::UINT>(emf.size() - 1), emf.data()), 0u);  // short
  // Each call patches a fresh copy, so exactly one field is wrong at a time.
  auto with = [&](size_t offset, w32::DWORD value) {
    std::vector<w32::BYTE> b = emf;
    std::memcpy(b.data() + offset, &value, 4);
    return w32::SetEnhMetaFileBits(static_cast<w32::UINT>(b.size()), b.data());
  };
  EXPECT_EQ(with(offsetof(w32::ENHMETAHEADER, iType), 2), 0u);
  EXPECT_EQ(with(offsetof(w32::ENHMETAHEADER, dSignature), 0x12345678), 0u);
  EXPECT_EQ(with(offsetof(w32::ENHMETAHEADER, nBytes), 1000), 0u);   // more than given
  EXPECT_EQ(with(offsetof(w32::ENHMETAHEADER, nSize), 4), 0u);       // header smaller than itself
  EXPECT_EQ(w32::SetEnhMetaFileBits(0, nullptr), 0u);
  // A file's records: one reaching past nBytes, one shorter than its own head, one not a multiple of
  // 4, none ending the metafile, more than the header counts.
  std::vector<w32::BYTE> whole = MakeEmf(20);
  // Two records: the header counts as one, the end record as the other.
  const w32::DWORD two = 2;
  std::memcpy(whole.data() + offsetof(w32::ENHMETAHEADER, nRecords), &two, 4);
  EXPECT_TRUE(w32::IsEnhMetaFileSound(static_cast<w32::UINT>(whole.size()), whole.data()));
  for (w32::DWORD size : {24u, 4u, 18u}) {
    std::vector<w32::BYTE> b = whole;
    // Offset 4 within the end record is its size, properly 20. 24 runs four bytes past the end, 4
    // is less than the eight bytes of type and size, and 18 is not a multiple of 4.
    std::memcpy(b.data() + sizeof(w32::ENHMETAHEADER) + 4, &size, 4);
    EXPECT_FALSE(w32::IsEnhMetaFileSound(static_cast<w32::UINT>(b.size()), b.data())) << size;
  }
  std::vector<w32::BYTE> noEnd = whole;
  // Changes the low byte of the record's type, leaving all sizes valid, so the missing end record
  // is the sole fault.
  noEnd[sizeof(w32::ENHMETAHEADER)] = 43;
  EXPECT_FALSE(w32::IsEnhMetaFileSound(static_cast<w32::UINT>(noEnd.size()), noEnd.data()));
  std::vector<w32::BYTE> counted = whole;
  const w32::DWORD one = 1;
  std::memcpy(counted.data() + offsetof(w32::ENHMETAHEADER, nRecords), &one, 4);
  EXPECT_FALSE(w32::IsEnhMetaFileSound(static_cast<w32::UINT>(counted.size()), counted.data()));
}

}  // namespace

}  // namespace metafiles_test
