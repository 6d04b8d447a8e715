#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/byte_order.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_part_file.h"
#include "platform/toolbox/files.h"
#include "support/alert_rig.h"

namespace lib_part_file_test {

namespace {

using Bytes = std::vector<uint8_t>;

tb::Handle HandleOf(const std::string& s) {
  tb::Handle h = NewHdl(static_cast<int32_t>(s.size()));
  if (!s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}

std::string PName(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
const unsigned char* P(const std::string& p) { return reinterpret_cast<const unsigned char*>(p.c_str()); }

LibPartFileHeader HeaderOf(const Bytes& b) {
  LibPartFileHeader h{};
  std::memcpy(&h, b.data(), sizeof h);
  return h;
}
LibSectDirEntry EntryOf(const Bytes& b, int i) {
  LibSectDirEntry e{};
  std::memcpy(&e, b.data() + 64 + 16 * i, sizeof e);
  return e;
}
void PutEntry(Bytes* b, int i, const LibSectDirEntry& e) { std::memcpy(b->data() + 64 + 16 * i, &e, sizeof e); }

// The same file in the big-endian order: header, directory and section heads swapped.
Bytes ToBigEndian(Bytes b) {
  LibPartFileHeader h = HeaderOf(b);
  const int n = h.dirSize / 16;
  for (int i = 0; i < n; ++i) {
    LibSectDirEntry e = EntryOf(b, i);
    if (e.length > 0) {
      LibSectHeader head{};
      std::memcpy(&head, b.data() + e.offset, sizeof head);
      SwapLibSectHeader(&head);
      head.byteOrder = kLibMacOrder;
      std::memcpy(b.data() + e.offset, &head, sizeof head);
    }
    SwapLibSectDirEntry(&e);
    PutEntry(&b, i, e);
  }
  SwapShort(&h.version);
  SwapLong(&h.entryCount);
  SwapULong(&h.kindCode);
  SwapULong(&h.ownerCreator);
  SwapULong(&h.tag);
  SwapLong(&h.dirOffset);
  SwapLong(&h.dirSize);
  h.byteOrder = kLibMacOrder;
  std::memcpy(b.data(), &h, sizeof h);
  return b;
}

class LibPartFile : public LibFolderFixtureOn<> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    dir_ = Folder("parts");
  }
  void TearDown() override {
    tb::SetFileFaultHook(nullptr);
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
    std::ofstream(Host(name), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()),
                                                                         static_cast<std::streamsize>(b.size()));
  }
  // A door written by WriteLibPartFile with a symbol, an optional 2D script and parameters.
  int16_t WriteDoor(const std::string& name, const std::string& script) {
    tb::Handle sym = HandleOf(std::string(40, 'S'));
    tb::Handle s2 = HandleOf(script);
    tb::Handle pars = HandleOf(std::string(144, 'P'));
    const std::string pn = PName(name);
    const int16_t err = WriteLibPartFile(23, sym, s2, pars, "Test door", vol_, dir_, P(pn));
    DisposeHdl(sym);
    DisposeHdl(s2);
    DisposeHdl(pars);
    return err;
  }
  // Reads the file with every used entry asked for (adjust as given): result and entries.
  int16_t ReadAll(const std::string& name, bool adjust, LibPartFileHeader* h, std::vector<LibSectDirEntry>* out) {
    const std::string pn = PName(name);
    int16_t ref = 0;
    EXPECT_EQ(tb::HOpenDF(vol_, dir_, P(pn), tb::fsRdPerm, &ref), tb::noErr);
    out->assign(8, LibSectDirEntry{});
    const int16_t r = ReadLibPartHeader(ref, h, 8, out->data(), adjust);
    tb::FSClose(ref);
    return r;
  }
  int32_t dir_ = 0;
};

TEST_F(LibPartFile, TheWriterPutsSymbolThenParametersBehindATwentyEntryDirectory) {
  ASSERT_EQ(WriteDoor("door.mpd", ""), 0);
  const Bytes b = Read("door.mpd");
  const LibPartFileHeader h = HeaderOf(b);
  EXPECT_EQ(h.byteOrder, kLibOwnOrder);
  EXPECT_EQ(h.version, 14);
  EXPECT_STREQ(h.name, "Test door");
  EXPECT_EQ(h.kindCode, tb::FourCC("DSYM"));
  EXPECT_EQ(h.tag, tb::FourCC("HEAD"));
  EXPECT_EQ(h.dirOffset, 64);
  EXPECT_EQ(h.dirSize, 320);
  EXPECT_EQ(h.entryCount, 2);
  // The empty 2D script is not written: 2DDR first, at 384, then PARD on the next multiple of 8.
  const LibSectDirEntry e0 = EntryOf(b, 0), e1 = EntryOf(b, 1);
  EXPECT_EQ(e0.tag, kSect2DDR);
  EXPECT_EQ(e0.offset, 384);
  EXPECT_EQ(e0.length, 16 + 40);
  EXPECT_EQ(e1.tag, kSectPARD);
  EXPECT_EQ(e1.offset, 384 + 56);
  EXPECT_EQ(e1.length, 16 + 144);
  EXPECT_EQ(EntryOf(b, 2).tag, 0u);
  LibSectHeader head{};
  std::memcpy(&head, b.data() + 384, sizeof head);
  EXPECT_EQ(head.tag, kSect2DDR);
  EXPECT_EQ(head.byteOrder, kLibOwnOrder);
  EXPECT_EQ(head.length, 56);
  // The reader answers the sections past their heads.
  LibPartFileHeader rh{};
  std::vector<LibSectDirEntry> all;
  ASSERT_EQ(ReadAll("door.mpd", true, &rh, &all), 0);
  EXPECT_EQ(all[0].offset, 400);
  EXPECT_EQ(all[0].length, 40);
  EXPECT_EQ(all[1].offset, 456);
  EXPECT_EQ(all[1].length, 144);
  EXPECT_EQ(all[2].tag, 0u);
  // The file has the door's Finder type; no temporary file is left beside it.
  tb::FInfo info{};
  const std::string pn = PName("door.mpd");
  ASSERT_EQ(tb::HGetFInfo(vol_, dir_, P(pn), &info), tb::noErr);
  EXPECT_EQ(info.fdType, tb::FourCC("DSYM"));
  int files = 0;
  for (int16_t i = 1;; ++i) {
    unsigned char name[256] = {};
    tb::CInfoPBRec pb{};
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = vol_;
    pb.hFileInfo.ioDirID = dir_;
    pb.hFileInfo.ioFDirIndex = i;
    if (tb::PBGetCatInfoSync(&pb) != tb::noErr) break;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(LibPartFile, AFailedWriteKeepsTheOldPart) {
  ASSERT_EQ(WriteDoor("door.mpd", "LINE2 0,0,1,1"), 0);
  const Bytes before = Read("door.mpd");
  tb::SetFileFaultHook([](tb::FileCall call, const std::string&) -> tb::OSErr {
    return call == tb::FileCall::kWrite ? tb::dskFulErr : tb::noErr;
  });
  EXPECT_EQ(WriteDoor("door.mpd", "other"), tb::dskFulErr);
  tb::SetFileFaultHook(nullptr);
  EXPECT_EQ(Read("door.mpd"), before);
  // The user is told, with the library alert's text for a part that could not be written.
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_NE(LastAlertText().find(ListItemText(708, 11)), std::string::npos) << LastAlertText();
}

TEST_F(LibPartFile, AHeadUnlikeItsEntryFailsOnlyWithAdjust) {
  ASSERT_EQ(WriteDoor("door.mpd", "x"), 0);
  Bytes b = Read("door.mpd");
  // The second section's head claims 8 bytes more than its entry.
  const LibSectDirEntry e1 = EntryOf(b, 1);
  LibSectHeader head{};
  std::memcpy(&head, b.data() + e1.offset, sizeof head);
  head.length += 8;
  std::memcpy(b.data() + e1.offset, &head, sizeof head);
  Write("door.mpd", b);
  LibPartFileHeader h{};
  std::vector<LibSectDirEntry> all;
  EXPECT_EQ(ReadAll("door.mpd", true, &h, &all), kLibPartBadHead);
  // The entry before it was moved past its head; the failing one was not.
  EXPECT_EQ(all[0].offset, EntryOf(b, 0).offset + 16);
  EXPECT_EQ(all[1].offset, e1.offset);
  EXPECT_EQ(ReadAll("door.mpd", false, &h, &all), 0);
  EXPECT_EQ(all[1].length, e1.length);
}

TEST_F(LibPartFile, ABigEndianFileReadsToTheSameSections) {
  ASSERT_EQ(WriteDoor("door.mpd", "LINE2 0,0,1,1"), 0);
  const Bytes own = Read("door.mpd");
  Write("mac.mpd", ToBigEndian(own));
  for (int16_t word : {kLibMacOrder, kLibMacOrder2}) {
    Bytes big = ToBigEndian(own);
    std::memcpy(big.data(), &word, 2);
    Write("mac.mpd", big);
    LibPartFileHeader a{}, m{};
    std::vector<LibSectDirEntry> ea, em;
    ASSERT_EQ(ReadAll("door.mpd", true, &a, &ea), 0);
    ASSERT_EQ(ReadAll("mac.mpd", true, &m, &em), 0) << word;
    EXPECT_EQ(m.byteOrder, word);  // the word stays as read
    EXPECT_EQ(m.kindCode, tb::FourCC("DSYM"));
    EXPECT_EQ(m.dirSize, a.dirSize);
    EXPECT_STREQ(m.name, "Test door");
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(em[i].tag, ea[i].tag) << i;
      EXPECT_EQ(em[i].offset, ea[i].offset) << i;
      EXPECT_EQ(em[i].length, ea[i].length) << i;
    }
  }
}

// The same file in the big-endian order laid out by hand, every number of header, directory and
// section heads reversed by its width (the reserved words included), so that the reader's swap is
// checked against the layout and not against itself.
Bytes BigEndianByLayout(Bytes b, int16_t word) {
  auto rev = [&](size_t at, size_t width) { std::reverse(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + width)); };
  const LibPartFileHeader h = HeaderOf(b);
  for (int i = 0; i < h.dirSize / 16; ++i) {
    const LibSectDirEntry e = EntryOf(b, i);
    const size_t at = 64 + 16 * static_cast<size_t>(i);
    if (e.length > 0) {
      const auto head = static_cast<size_t>(e.offset);
      rev(head, 4);                     // tag
      std::memcpy(&b[head + 4], &word, 2);  // byte order
      rev(head + 6, 2);                 // version
      rev(head + 8, 4);                 // length
    }
    rev(at, 4);       // tag
    rev(at + 4, 4);   // offset
    rev(at + 8, 4);   // length
    rev(at + 14, 2);  // reserved
  }
  std::memcpy(&b[0], &word, 2);
  rev(2, 2);  // version
  for (size_t at : {36, 40, 44, 48, 52, 56}) rev(at, 4);
  rev(60, 2);
  rev(62, 2);
  return b;
}

// A part file of the other byte order ("MM" or "UU") reads field for field like its native twin.
TEST_F(LibPartFile, AFileOfTheOtherOrderReadsFieldForFieldLikeItsNativeTwin) {
  ASSERT_EQ(WriteDoor("door.mpd", "LINE2 0,0,1,1"), 0);
  Bytes own = Read("door.mpd");
  // Reserved words that carry values, so that a word left unswapped shows.
  const int16_t r1 = 0x0102, r2 = 0x0304;
  std::memcpy(&own[60], &r1, 2);
  std::memcpy(&own[62], &r2, 2);
  Write("door.mpd", own);
  EXPECT_FALSE(LibOrderSwaps(kLibOwnOrder));
  for (int16_t word : {kLibMacOrder, kLibMacOrder2}) {
    SCOPED_TRACE(word);
    EXPECT_TRUE(LibOrderSwaps(word));
    Write("twin.mpd", BigEndianByLayout(own, word));
    LibPartFileHeader a{}, m{};
    std::vector<LibSectDirEntry> ea, em;
    ASSERT_EQ(ReadAll("door.mpd", true, &a, &ea), 0);
    ASSERT_EQ(ReadAll("twin.mpd", true, &m, &em), 0);
    EXPECT_EQ(m.byteOrder, word);
    m.byteOrder = a.byteOrder;
    EXPECT_EQ(std::memcmp(&m, &a, sizeof a), 0) << "version " << m.version << " entries " << m.entryCount << " kind "
                                                 << m.kindCode << " reserved " << m.reserved1 << "/" << m.reserved2;
    EXPECT_EQ(m.reserved1, r1);
    EXPECT_EQ(m.reserved2, r2);
    ASSERT_EQ(em.size(), ea.size());
    for (size_t i = 0; i < ea.size(); ++i) EXPECT_EQ(std::memcmp(&em[i], &ea[i], sizeof ea[i]), 0) << i;
    // The sections' data are the same bytes.
    for (const std::string& name : {std::string("door.mpd"), std::string("twin.mpd")}) {
      const std::string pn = PName(name);
      int16_t ref = 0;
      ASSERT_EQ(tb::HOpenDF(vol_, dir_, P(pn), tb::fsRdPerm, &ref), tb::noErr);
      tb::Handle script = nullptr;
      EXPECT_EQ(ReadLibSectData(ref, kSect2DSC, &script, 0), 0) << name;
      ASSERT_NE(script, nullptr) << name;
      EXPECT_EQ(std::string(*script, static_cast<size_t>(GetHdlSize(script))), "LINE2 0,0,1,1") << name;
      DisposeHdl(script);
      tb::FSClose(ref);
    }
  }
}

// A section is read only when it lies inside the file and is no larger than a part's sections can
// be; the size is checked before anything is allocated.
TEST_F(LibPartFile, ASectionLargerThanAnyPartHasIsRefusedBeforeItIsRead) {
  ASSERT_EQ(WriteDoor("door.mpd", "LINE2 0,0,1,1"), 0);
  Bytes b = Read("door.mpd");
  // The parameters, the last section of the file, made as large as the cap and one byte more; the
  // file grows to hold it (a sparse file).
  const LibPartFileHeader h = HeaderOf(b);
  int last = -1;
  for (int i = 0; i < h.dirSize / 16; ++i) {
    if (EntryOf(b, i).tag == kSectPARD) last = i;
  }
  ASSERT_GE(last, 0);
  LibSectDirEntry e = EntryOf(b, last);
  ASSERT_EQ(static_cast<size_t>(e.offset + e.length), b.size());
  for (const int32_t data : {kMaxLibSectData, kMaxLibSectData + 1}) {
    e.length = data + kLibSectHeadSize;
    Bytes big = b;
    PutEntry(&big, last, e);
    LibSectHeader head{};
    std::memcpy(&head, big.data() + e.offset, sizeof head);
    head.length = e.length;
    std::memcpy(big.data() + e.offset, &head, sizeof head);
    Write("big.mpd", big);
    ASSERT_EQ(truncate(Host("big.mpd").c_str(), static_cast<off_t>(e.offset) + e.length), 0);
    const std::string pn = PName("big.mpd");
    int16_t ref = 0;
    ASSERT_EQ(tb::HOpenDF(vol_, dir_, P(pn), tb::fsRdPerm, &ref), tb::noErr);
    tb::Handle pars = nullptr;
    const int16_t r = ReadLibSectData(ref, kSectPARD, &pars, 0);
    if (data > kMaxLibSectData) {
      EXPECT_EQ(r, -1111);
      EXPECT_EQ(pars, nullptr);
    } else {
      EXPECT_EQ(r, 0);
      ASSERT_NE(pars, nullptr);
      EXPECT_EQ(GetHdlSize(pars), data);
      DisposeHdl(pars);
    }
    // A caller's own cap below it is refused all the same.
    EXPECT_EQ(ReadLibSectData(ref, kSectPARD, &pars, 1024), -1111);
    tb::FSClose(ref);
  }
}

// Damaged files: each a change to a good door file, and the reader's answer.
TEST_F(LibPartFile, DamagedFilesAreRefusedBeforeTheirNumbersAreUsed) {
  ASSERT_EQ(WriteDoor("door.mpd", "LINE2 0,0,1,1"), 0);
  const Bytes good = Read("door.mpd");
  struct Case {
    const char* what;
    void (*damage)(Bytes*);
    int16_t result;
  };
  static const Case kCases[] = {
      {"63 bytes", [](Bytes* b) { b->resize(63); }, kLibPartShort},
      {"header alone, no directory", [](Bytes* b) { b->resize(64); }, kLibPartBadFrame},
      {"unknown byte order", [](Bytes* b) { (*b)[0] = 'Q'; (*b)[1] = 'Q'; }, kLibPartRefused},
      {"tag not HEAD", [](Bytes* b) { (*b)[48] ^= 0x20; }, kLibPartBadFrame},
      {"directory offset below 64", [](Bytes* b) { PutLongAt(b->data() + 52, 60); }, kLibPartBadFrame},
      {"negative directory size", [](Bytes* b) { PutLongAt(b->data() + 56, -16); }, kLibPartBadFrame},
      {"directory size not of whole entries", [](Bytes* b) { PutLongAt(b->data() + 56, 324); }, kLibPartBadFrame},
      {"directory past the end", [](Bytes* b) { PutLongAt(b->data() + 56, 0x7FFFFFF0); }, kLibPartBadFrame},
      {"directory offset near the top", [](Bytes* b) { PutLongAt(b->data() + 52, 0x7FFFFFF0); }, kLibPartBadFrame},
      {"entry inside the directory area",
       [](Bytes* b) {
         LibSectDirEntry e = EntryOf(*b, 0);
         e.offset = 64 + 320 - 8;
         PutEntry(b, 0, e);
       },
       kLibPartBadFrame},
      {"entry of negative length",
       [](Bytes* b) {
         LibSectDirEntry e = EntryOf(*b, 1);
         e.length = -16;
         PutEntry(b, 1, e);
       },
       kLibPartBadFrame},
      {"entry past the end",
       [](Bytes* b) {
         LibSectDirEntry e = EntryOf(*b, 1);
         e.length = 0x7FFFFF00;
         PutEntry(b, 1, e);
       },
       kLibPartBadFrame},
      {"entry count lies (ignored)", [](Bytes* b) { PutLongAt(b->data() + 36, 100000); }, 0},
      {"head shorter than a head",
       [](Bytes* b) {
         LibSectDirEntry e = EntryOf(*b, 0);
         e.length = 8;
         PutEntry(b, 0, e);
         PutLongAt(b->data() + e.offset + 8, 8);
       },
       kLibPartBadHead},
  };
  for (const Case& c : kCases) {
    Bytes b = good;
    c.damage(&b);
    Write("bad.mpd", b);
    LibPartFileHeader h{};
    std::vector<LibSectDirEntry> all;
    EXPECT_EQ(ReadAll("bad.mpd", true, &h, &all), c.result) << c.what;
  }
}

TEST_F(LibPartFile, DirectoryEntriesAreReplacedGrownAndCompacted) {
  LibPartFileHeader h{};
  tb::Handle dir = nullptr;
  ASSERT_EQ(InitLibPartHeader(&h, &dir, "Part", 3, 0), 0);
  EXPECT_EQ(GetHdlSize(dir), 320);
  EXPECT_EQ(h.kindCode, tb::FourCC("GSYM"));
  for (int i = 0; i < 20; ++i) {
    LibSectDirEntry e{kSectQZLP, 1000 + 8 * i, 24, static_cast<uint8_t>(i + 1), 0, 0};
    ASSERT_TRUE(AddLibSectDir(e, &h, dir));
  }
  EXPECT_EQ(h.entryCount, 20);
  EXPECT_EQ(GetHdlSize(dir), 320);
  // The same tag and sub-index replace their entry and leave the count.
  ASSERT_TRUE(AddLibSectDir(LibSectDirEntry{kSectQZLP, 5000, 40, 3, 0, 0}, &h, dir));
  EXPECT_EQ(h.entryCount, 20);
  LibSectDirEntry found{};
  ASSERT_TRUE(FindLibSect(kSectQZLP, 3, dir, &found));
  EXPECT_EQ(found.offset, 5000);
  // The 21st section grows the directory by four entries.
  ASSERT_TRUE(AddLibSectDir(LibSectDirEntry{kSectPARD, 6000, 32, 0, 0, 0}, &h, dir));
  EXPECT_EQ(GetHdlSize(dir), 384);
  EXPECT_EQ(h.dirSize, 384);
  EXPECT_EQ(h.entryCount, 21);
  EXPECT_EQ(CountExtraLibSects(dir), 20);  // every picture counts, the parameters do not
  CompactLibSectDir(kSectQZLP, 1, &h, dir);
  EXPECT_EQ(h.entryCount, 20);
  LibSectDirEntry first{};
  std::memcpy(&first, *dir, sizeof first);
  EXPECT_EQ(first.subIndex, 2);
  EXPECT_FALSE(FindLibSect(kSectQZLP, 1, dir, &found));
  EXPECT_EQ(found.tag, 0u);
  ASSERT_TRUE(FindLibSect(kSectQZLP, 255, dir, &found));
  EXPECT_EQ(found.subIndex, 2);
  DisposeHdl(dir);
}

TEST_F(LibPartFile, TheDirectoryIsNotWrittenOverASection) {
  const std::string pn = PName("raw.mpo");
  ASSERT_EQ(tb::HCreate(vol_, dir_, P(pn), tb::FourCC("CVMX"), tb::FourCC("GSYM")), tb::noErr);
  int16_t ref = 0;
  ASSERT_EQ(tb::HOpenDF(vol_, dir_, P(pn), tb::fsRdWrPerm, &ref), tb::noErr);
  LibPartFileHeader h{};
  tb::Handle dir = nullptr;
  ASSERT_EQ(InitLibPartHeader(&h, &dir, "Raw", 3, 0), 0);
  ASSERT_EQ(tb::SetFPos(ref, tb::fsFromStart, 0), tb::noErr);
  // A section begun right behind the header lies inside the directory's room.
  const char data[] = "abcdefgh";
  ASSERT_EQ(tb::SetEOF(ref, 64), tb::noErr);
  ASSERT_EQ(tb::SetFPos(ref, tb::fsFromStart, 64), tb::noErr);
  ASSERT_EQ(AddLibSectFromBytes(ref, kSectCTXT, 0, data, 8, &h, dir), 0);
  EXPECT_EQ(WriteLibPartDir(ref, &h, dir), kLibPartBadFrame);
  tb::FSClose(ref);
  DisposeHdl(dir);
  const Bytes b = Read("raw.mpo");
  EXPECT_EQ(b.size(), 64u + 16 + 8);
  EXPECT_EQ(std::memcmp(b.data(), "\0\0\0\0", 4), 0);  // the file's start was not written
}

TEST_F(LibPartFile, RequestsAnswerTheirSectionsOrLengthZero) {
  ASSERT_EQ(WriteDoor("door.mpd", "LINE2 0,0,1,1"), 0);
  const std::string pn = PName("door.mpd");
  int16_t ref = 0;
  ASSERT_EQ(tb::HOpenDF(vol_, dir_, P(pn), tb::fsRdPerm, &ref), tb::noErr);
  LibSectDirEntry req[3]{};
  req[0].tag = kSectPARD;
  req[1].tag = kSect3DSC;
  req[1].offset = 77;
  req[2].tag = kSect2DSC;
  LibPartFileHeader h{};
  ASSERT_EQ(ReadLibPartHeader(ref, &h, 3, req, true), 0);
  EXPECT_GT(req[0].length, 0);
  EXPECT_EQ(req[1].tag, kSect3DSC);
  EXPECT_EQ(req[1].length, 0);
  EXPECT_EQ(req[1].offset, 0);
  EXPECT_EQ(req[2].length, 13);
  tb::Handle script = nullptr;
  ASSERT_EQ(ReadLibSectData(ref, kSect2DSC, &script, 0), 0);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(std::string(*script, GetHdlSize(script)), "LINE2 0,0,1,1");
  DisposeHdl(script);
  // A size cap refuses a section before anything is allocated.
  EXPECT_EQ(ReadLibSectData(ref, kSect2DSC, &script, 4), -1111);
  EXPECT_EQ(script, nullptr);
  tb::Handle copy = nullptr;
  ASSERT_EQ(ReadLibSectDirCopy(ref, &h, &copy), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GetHdlSize(copy), 320);
  DisposeHdl(copy);
  LibSectDirEntry pards[2]{};
  ASSERT_EQ(ReadLibSectsOfTag(ref, kSectPARD, 2, pards, false), 0);
  EXPECT_EQ(pards[0].tag, kSectPARD);
  EXPECT_EQ(pards[1].tag, 0u);
  tb::FSClose(ref);
}

TEST_F(LibPartFile, TheStoredNameIsAtMost31Characters) {
  ASSERT_EQ(WriteDoor("door.mpd", ""), 0);
  const std::string pn = PName("door.mpd");
  ASSERT_EQ(SetLibPartFileName(vol_, dir_, P(pn), std::string(40, 'n').c_str()), 0);
  LibPartFileHeader h{};
  ASSERT_EQ(ReadLibPartHeaderAt(vol_, dir_, P(pn), &h), 0);
  EXPECT_EQ(std::string(h.name), std::string(31, 'n'));
  // A file of an unknown format is left as it is.
  Bytes b = Read("door.mpd");
  b[0] = 'Q';
  Write("door.mpd", b);
  ASSERT_EQ(SetLibPartFileName(vol_, dir_, P(pn), "other"), 0);
  EXPECT_EQ(Read("door.mpd"), b);
  const std::string none = PName("none.mpd");
  EXPECT_NE(ReadLibPartHeaderAt(vol_, dir_, P(none), &h), 0);
  EXPECT_EQ(h.tag, 0u);
}

// A part's title is the name in its header: a copy of a part file becomes a part of its own only
// once it carries a title of its own, which the title reader then gives back.
TEST_F(LibPartFile, ATitleWrittenToAPartFileIsTheTitleReadBack) {
  for (const bool bigEndian : {false, true}) {
    ASSERT_EQ(WriteDoor("door.mpd", "LINE2 0,0,1,1"), 0);
    if (bigEndian) Write("door.mpd", ToBigEndian(Read("door.mpd")));
    const Bytes before = Read("door.mpd");
    const std::string pn = PName("door.mpd");
    ASSERT_EQ(SetLibPartTitle(vol_, dir_, P(pn), "Hall door copy"), 0) << bigEndian;
    char title[32] = {};
    ASSERT_EQ(ReadLibPartTitle(vol_, dir_, P(pn), title), 0);
    EXPECT_STREQ(title, "Hall door copy");
    // Nothing but the name field changed; a longer old name leaves no tail behind.
    const Bytes after = Read("door.mpd");
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      if (i < 4 || i >= 36) {
        EXPECT_EQ(after[i], before[i]) << "byte " << i << (bigEndian ? " MM" : " WW");
      }
    }
    ASSERT_EQ(SetLibPartTitle(vol_, dir_, P(pn), "D"), 0);
    ASSERT_EQ(ReadLibPartTitle(vol_, dir_, P(pn), title), 0);
    EXPECT_STREQ(title, "D");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Read("door.mpd").data()) + 4, 32), std::string("D") + std::string(31, '\0'));
  }
}

// The file is checked before it is written: a refused title or file leaves every byte as it was.
TEST_F(LibPartFile, ATitleIsWrittenOnlyIntoACheckedHeader) {
  ASSERT_EQ(WriteDoor("door.mpd", "LINE2 0,0,1,1"), 0);
  const Bytes good = Read("door.mpd");
  const std::string pn = PName("door.mpd");
  struct Case {
    const char* what;
    Bytes file;
    const char* title;
    int16_t result;
  };
  Bytes firstFormat = good;
  firstFormat[0] = 0;
  firstFormat[1] = 12;  // a version word of the first format, most significant byte first
  Bytes unknown = good;
  unknown[0] = unknown[1] = 'Q';
  Bytes badTag = good;
  badTag[48] ^= 0x20;
  Bytes pastEnd = good;
  PutLongAt(pastEnd.data() + 56, 0x7FFFFFF0);
  const Bytes shortFile(good.begin(), good.begin() + 63);
  const std::string longTitle(32, 't');
  const Case cases[] = {
      {"first format", firstFormat, "New", kLibPartRefused},
      {"no part file", unknown, "New", kLibPartRefused},
      {"tag not HEAD", badTag, "New", kLibPartBadFrame},
      {"directory past the end", pastEnd, "New", kLibPartBadFrame},
      {"shorter than a header", shortFile, "New", kLibPartShort},
      {"empty title", good, "", kLibPartRefused},
      {"32 characters", good, longTitle.c_str(), kLibPartRefused},
      {"a path", good, "../door", kLibPartRefused},
      {"dot dot", good, "..", kLibPartRefused},
      {"accented title in a Macintosh-order file", ToBigEndian(good), "Caf\xE9", kLibPartRefused},
  };
  for (const Case& c : cases) {
    Write("door.mpd", c.file);
    EXPECT_EQ(SetLibPartTitle(vol_, dir_, P(pn), c.title), c.result) << c.what;
    EXPECT_EQ(Read("door.mpd"), c.file) << c.what;
  }
  const std::string none = PName("none.mpd");
  EXPECT_NE(SetLibPartTitle(vol_, dir_, P(none), "New"), 0);
}

}  // namespace

}  // namespace lib_part_file_test
