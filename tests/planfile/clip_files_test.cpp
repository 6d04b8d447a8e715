// Clipboard files: the clipboard's picture and plan data written as a clipboard file and read back
// byte for byte; the older two-entry and second-form files; attribute entries; and damaged files
// (another signature, one entry, entries or data past the end, a wrong attribute id, unsound metafile
// data), each refused with the clipboard as it was.
#include "planfile/clip_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "plan_file_fixture.h"
#include "platform/emulation/clip_formats.h"
#include "platform/toolbox/scrap.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/metafiles.h"

namespace clip_files_test {

namespace {

// Bytes are appended in host order without padding, so the width of T decides the layout. Callers
// name T wherever a bare literal would otherwise go in as a four-byte int.
template <typename T>
void Put(std::string* s, T v) {
  s->append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Copying through memcpy allows odd offsets such as 271. The offset is not checked, so off plus
// the size of T must lie within the string; the tests assert the size first.
template <typename T>
T At(const std::string& s, size_t off) {
  T v{};
  std::memcpy(&v, s.data() + off, sizeof v);
  return v;
}

// An enhanced metafile of its header and end record, with the frame in 0.01 mm.
std::string EnhMeta(int32_t frameRight, int32_t frameBottom) {
  w32::ENHMETAHEADER h{};
  h.iType = w32::EMR_HEADER;
  h.nSize = sizeof h;
  h.rclFrame = w32::RECTL{0, 0, frameRight, frameBottom};
  h.dSignature = w32::ENHMETA_SIGNATURE;
  // The total counts the end record as well: five 32-bit values make its 20 bytes.
  h.nBytes = sizeof h + 20;
  h.nRecords = 2;
  std::string s(reinterpret_cast<const char*>(&h), sizeof h);
  // Record type 14 ends an enhanced metafile. Its own size, 20, stands second and is repeated
  // last, as the format requires.
  for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) Put(&s, v);
  return s;
}

// A Windows metafile: header, a window-extent record (width, height) and the end record.
std::string WinMeta(int16_t w, int16_t h) {
  std::string s;
  Put<uint16_t>(&s, 1);
  Put<uint16_t>(&s, 9);
  Put<uint16_t>(&s, 0x300);
  // Metafile sizes count 16-bit words: 9 for the header, 5 for the extent record and 3 for the end
  // record, 17 in all.
  Put<uint32_t>(&s, 9 + 5 + 3);
  Put<uint16_t>(&s, 0);
  Put<uint32_t>(&s, 5);
  Put<uint16_t>(&s, 0);
  Put<uint32_t>(&s, 5);
  Put<uint16_t>(&s, 0x020C);
  // Parameters of a Windows metafile record are stored last first, so the height precedes the
  // width.
  Put<int16_t>(&s, h);
  Put<int16_t>(&s, w);
  Put<uint32_t>(&s, 3);
  Put<uint16_t>(&s, 0);
  return s;
}

// An emulated metafile picture (kind 2) of the frame, its drawing data an enhanced metafile.
std::string MetaPicture(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  std::string s;
  Put<int32_t>(&s, 0);
  for (int16_t v : {top, left, bottom, right}) Put(&s, v);
  Put<int32_t>(&s, 0);
  Put<int16_t>(&s, 0);
  Put<int16_t>(&s, 2);
  // The drawing data starts at byte 24, right behind this field: 4 bytes, 8 of frame, 4, 2, 2 for
  // the kind and 4 for the offset itself. Tests that damage a picture patch the kind at 18 or the
  // offset at 20.
  Put<int32_t>(&s, 24);
  return s + EnhMeta(2000, 1200);
}

struct Entry {
  uint16_t id;
  std::string name;
  std::string data;
};

// A clipboard file of the entries, their data one after another behind them.
std::string ClipFile(const std::vector<Entry>& entries, uint16_t signature = kClipFileSignature) {
  std::string s;
  Put<uint16_t>(&s, signature);
  Put<uint16_t>(&s, static_cast<uint16_t>(entries.size()));
  // Data starts behind the whole entry table. With three entries of 89 bytes that is 4 + 3 * 89 =
  // 271, the offset the tests use as a plain number.
  uint32_t at = 4 + static_cast<uint32_t>(entries.size()) * kClipEntrySize;
  for (const Entry& e : entries) {
    Put<uint16_t>(&s, e.id);
    Put<uint32_t>(&s, static_cast<uint32_t>(e.data.size()));
    Put<uint32_t>(&s, e.data.empty() ? 0 : at);
    std::string name = e.name;
    // Pads the name with zero bytes to the fixed field width; a longer name would be cut, leaving
    // no terminating zero.
    name.resize(kClipEntryNameSize, '\0');
    s += name;
    at += static_cast<uint32_t>(e.data.size());
  }
  for (const Entry& e : entries) s += e.data;
  return s;
}

// Packs the first character into the highest byte. The casts to uint8_t keep a character above
// 0x7F from being sign-extended over the others. The text must have at least four characters.
tb::ResType TypeOf(const char* t) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) | uint8_t(t[3]);
}

std::string Scrap(const char* type) {
  tb::Handle h = tb::NewHandle(0);
  const int32_t n = tb::GetScrap(h, TypeOf(type), nullptr);
  // A negative result means there is no such type, which the marker text keeps apart from a type
  // present with no bytes.
  std::string s = n >= 0 ? std::string(*h, static_cast<size_t>(n)) : std::string("<none>");
  tb::DisposeHandle(h);
  return s;
}

void PutScrapText(const char* type, const std::string& bytes) {
  ASSERT_EQ(tb::PutScrap(static_cast<int32_t>(bytes.size()), TypeOf(type), bytes.data()), 0);
}

// Gives each test an empty clipboard and a directory reference to the fixture's folder. File
// references must be set up before the directory reference is made, and teardown runs in the
// opposite order, with the base fixture last.
class ClipFiles_ : public PlanFileFixture {
 protected:
  void SetUp() override {
    PlanFileFixture::SetUp();
    RegisterClipTypes();
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_EQ(NewDirRef(vol_, dir_, &dirRef_), 0);
    tb::ZeroScrap();
  }
  void TearDown() override {
    tb::ZeroScrap();
    DisposeFileRefs();
    PlanFileFixture::TearDown();
  }
  int16_t Ref(const std::string& name) {
    int16_t ref = 0;
    EXPECT_EQ(MakeFileRef(dirRef_, name.c_str(), &ref), 0);
    return ref;
  }
  int16_t WriteTo(const std::string& name) {
    // The file exists and is empty before the write, so a refused write can be recognised by its
    // still being empty.
    HostWrite(name, "");
    int16_t ref = Ref(name);
    const int16_t err = WriteClipFile(ref);
    FreeFileRef(&ref);
    return err;
  }
  int16_t ReadFrom(const std::string& name) {
    int16_t ref = Ref(name);
    const int16_t err = ReadClipFile(ref);
    FreeFileRef(&ref);
    return err;
  }
  std::string PictName() const { return ClipFormat(kClipPictComment).name; }

  int16_t dirRef_ = 0;
};

TEST_F(ClipFiles_, TheClipboardGoesToAFileOfThreeEntriesAndComesBackByteForByte) {
  const std::string pict = MetaPicture(0, 0, 60, 100);
  // The explicit length keeps the zero byte and what follows it: 9 + 1 + 11 = 21. Without it the
  // string would end after "plan data".
  const std::string plan = std::string("plan data\0with a zero", 21);
  PutScrapText("PICT", pict);
  PutScrapText("PLAN", plan);
  ASSERT_EQ(WriteTo("copy.clp"), 0);
  const std::string f = HostRead("copy.clp");
  ASSERT_GE(f.size(), static_cast<size_t>(kClipFirstData));
  EXPECT_EQ(At<uint16_t>(f, 0), 50000);
  EXPECT_EQ(At<uint16_t>(f, 2), 3);
  const uint16_t ids[] = {3, 0xD005, 0xD003};
  const std::string names[] = {"", PictName(), "Murvidax Plan"};
  // The metafile entry drops the picture's 24-byte head and puts 8 bytes of mapping mode and size
  // in front of the drawing data.
  const uint32_t metaLen = static_cast<uint32_t>(pict.size() - 24 + 8);
  const uint32_t lengths[] = {metaLen, static_cast<uint32_t>(pict.size()), static_cast<uint32_t>(plan.size())};
  uint32_t at = 271;
  for (int i = 0; i < 3; ++i) {
    const size_t e = 4 + static_cast<size_t>(i) * kClipEntrySize;
    EXPECT_EQ(At<uint16_t>(f, e), ids[i]) << i;
    EXPECT_EQ(At<uint32_t>(f, e + 2), lengths[i]) << i;
    EXPECT_EQ(At<uint32_t>(f, e + 6), at) << i;
    EXPECT_EQ(std::string(f.c_str() + e + 10), names[i]) << i;
    at += lengths[i];
  }
  // The running offset has now passed all three entries, so equality means that no gap or trailing
  // bytes exist.
  EXPECT_EQ(f.size(), at);
  // The metafile entry: mapping mode 7, the size in 0.01 mm at the screen's resolution, the drawing data.
  w32::HDC dc = w32::GetScreenDC();
  EXPECT_EQ(At<int16_t>(f, 271), 7);
  // Pixels times screen millimetres times 100, divided by screen pixels. On a screen 500 mm and
  // 2000 pixels wide, 100 pixels would give 2500, or 25 mm. The division comes last so that the
  // integer arithmetic loses least.
  EXPECT_EQ(At<int16_t>(f, 273), 100 * w32::GetDeviceCaps(dc, w32::HORZSIZE) * 100 / w32::GetDeviceCaps(dc, w32::HORZRES));
  EXPECT_EQ(At<int16_t>(f, 275), 60 * w32::GetDeviceCaps(dc, w32::VERTSIZE) * 100 / w32::GetDeviceCaps(dc, w32::VERTRES));
  EXPECT_EQ(f.substr(279, metaLen - 8), pict.substr(24));
  EXPECT_EQ(f.substr(271 + metaLen, pict.size()), pict);
  EXPECT_EQ(f.substr(271 + metaLen + pict.size()), plan);

  tb::ZeroScrap();
  const int metafiles = w32::CountEnhMetaFiles();
  ASSERT_EQ(ReadFrom("copy.clp"), 0);
  EXPECT_EQ(Scrap("PICT"), pict);
  EXPECT_EQ(Scrap("PLAN"), plan);
  // Reading must leave as many enhanced metafiles alive as before; a higher count would mean a
  // leaked handle.
  EXPECT_EQ(w32::CountEnhMetaFiles(), metafiles);
}

TEST_F(ClipFiles_, AClipboardWithoutPictureOrPlanDataWritesNothing) {
  PutScrapText("PICT", MetaPicture(0, 0, 10, 10));
  EXPECT_EQ(WriteTo("noplan.clp"), -102);
  EXPECT_EQ(HostRead("noplan.clp"), "");
  tb::ZeroScrap();
  PutScrapText("PLAN", "plan");
  EXPECT_EQ(WriteTo("nopict.clp"), -102);
  // A bitmap picture has no metafile data.
  std::string bitmap = MetaPicture(0, 0, 10, 10);
  // Clears the low byte of the kind, turning 2 into 0. The plan data is still on the clipboard, so
  // only the picture can cause the refusal.
  bitmap[18] = 0;
  PutScrapText("PICT", bitmap);
  EXPECT_EQ(WriteTo("bitmap.clp"), -102);
}

TEST_F(ClipFiles_, DamagedFilesAreRefusedAndTheClipboardStaysAsItWas) {
  const std::string pict = MetaPicture(0, 0, 60, 100);
  std::string meta = std::string(8, '\0') + pict.substr(24);
  meta[0] = 7;
  const std::vector<Entry> good = {{3, "", meta}, {0xD005, PictName(), pict}, {0xD003, "Murvidax Plan", "plan"}};
  const std::string whole = ClipFile(good);
  struct Case {
    const char* what;
    std::string bytes;
    int16_t err;
  };
  // Each case spoils one thing in the sound set. The attribute ids tried lie just outside the
  // range 0xC001 to 0xC007, and the picture's offset becomes 0x7FFF, far beyond its few bytes.
  std::vector<Case> cases = {
      {"another signature", ClipFile(good, 50001), -102},
      {"one entry", ClipFile({good[0]}), -102},
      {"an attribute id past 0xC007", ClipFile({good[0], good[1], good[2], {0xC008, "Murvidax Attribute LAYE", "x"}}),
       -102},
      {"an attribute id before 0xC001", ClipFile({good[0], good[1], good[2], {0xC000, "", "x"}}), -102},
      {"plan data under another name", ClipFile({good[0], good[1], {0xD003, "Another Plan", "plan"}}), -102},
      {"a picture with its data offset outside it",
       ClipFile({good[0], {0xD005, PictName(), pict.substr(0, 20) + std::string("\xFF\x7F\0\0", 4) + pict.substr(24)}, good[2]}),
       -102},
      {"metafile data that is no metafile", ClipFile({{3, "", std::string(40, 'x')}, good[1], good[2]}), -108},
  };
  // An entry whose data runs past the end of the file.
  std::string past = whole;
  // Goes into the length field of the third entry. Added to that entry's offset it exceeds the
  // largest signed 32-bit value, so a signed sum would not show the overrun reliably.
  const uint32_t huge = 0x7FFFFFF0u;
  std::memcpy(&past[4 + 2 * kClipEntrySize + 2], &huge, 4);
  cases.push_back({"data past the end", past, -102});
  std::string wrapped = whole;
  // Goes into the offset field of the second entry. A 32-bit sum with a length of 100 would wrap
  // to 84, which looks as if it lay inside the file.
  const uint32_t offset = 0xFFFFFFF0u;
  std::memcpy(&wrapped[4 + kClipEntrySize + 6], &offset, 4);
  cases.push_back({"an offset whose sum wraps", wrapped, -102});
  // Cut at every entry and data boundary.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{4}, size_t{4 + kClipEntrySize}, size_t{4 + 2 * kClipEntrySize},
                     size_t{271}, 271 + meta.size(), 271 + meta.size() + pict.size(), whole.size() - 1}) {
    cases.push_back({"truncated", whole.substr(0, cut), -102});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::ZeroScrap();
    PutScrapText("PLAN", "before");
    // Taken after the clipboard is filled, so it also catches a read that empties the clipboard
    // and puts the same data back.
    const int16_t changes = tb::ScrapChangeCount();
    HostWrite("bad.clp", c.bytes);
    EXPECT_EQ(ReadFrom("bad.clp"), c.err);
    EXPECT_EQ(tb::ScrapChangeCount(), changes);
    EXPECT_EQ(Scrap("PLAN"), "before");
    EXPECT_EQ(Scrap("PICT"), "<none>");
  }
  HostWrite("good.clp", whole);
  // The undamaged bytes are accepted, which ties the refusals above to the damage.
  EXPECT_EQ(ReadFrom("good.clp"), 0);
  EXPECT_EQ(Scrap("PLAN"), "plan");
}

TEST_F(ClipFiles_, OlderFilesGiveTheirPictureAndTheAttributeBlocksBehindThePlanData) {
  // The second private form: {int16, frame, 4 reserved bytes, int16, kind, drawing data from 18}.
  std::string second;
  Put<int16_t>(&second, 5);
  for (int16_t v : {2, 3, 42, 73}) Put(&second, v);
  Put<int32_t>(&second, 0);
  Put<int16_t>(&second, 9);
  Put<int16_t>(&second, 2);
  second += "drawing";
  std::string meta;
  for (int16_t v : {7, 1000, 500, 0}) Put(&meta, v);
  meta += WinMeta(40, 20);
  HostWrite("old.clp", ClipFile({{3, "", meta},
                                 {0xD002, ClipFormat(kClipPrivate2).name, second},
                                 {0xD003, "Murvidax Plan", "plan"},
                                 {0xC003, "Murvidax Attribute FILL", "fills"},
                                 {0xC001, "Murvidax Attribute LAYE", "layers"}}));
  ASSERT_EQ(ReadFrom("old.clp"), 0);
  const std::string pict = Scrap("PICT");
  // The 18-byte head grows to 24: the first field widens from 2 to 4 bytes and a 4-byte data
  // offset is inserted. The frame therefore moves from byte 2 to byte 4.
  ASSERT_EQ(pict.size(), 24u + 7);
  EXPECT_EQ(At<int16_t>(pict, 0), 5);
  EXPECT_EQ(At<int16_t>(pict, 4), 2);
  EXPECT_EQ(At<int16_t>(pict, 10), 73);
  EXPECT_EQ(At<int32_t>(pict, 12), 0);
  EXPECT_EQ(At<int16_t>(pict, 16), 9);
  EXPECT_EQ(At<int16_t>(pict, 18), 2);
  EXPECT_EQ(At<int32_t>(pict, 20), 24);
  EXPECT_EQ(pict.substr(24), "drawing");
  EXPECT_EQ(Scrap("PLAN"), "plan");
  // The file lists 0xC003 before 0xC001; both blocks arrive under the four letters that end their
  // entry names.
  EXPECT_EQ(Scrap("FILL"), "fills");
  EXPECT_EQ(Scrap("LAYE"), "layers");

  // The preview of a two-entry file: the first form's picture rebuilt around the metafile, its frame
  // the metafile's suggested size in pixels.
  std::string first;
  Put<int16_t>(&first, 5);
  for (int16_t v : {0, 0, 10, 10}) Put(&first, v);
  Put<int16_t>(&first, 0);
  Put<int16_t>(&first, 9);
  Put<int16_t>(&first, 1);
  first += "old";
  HostWrite("two.clp", ClipFile({{3, "", meta}, {0x1234, ClipFormat(kClipPrivate1).name, first}}));
  int16_t ref = Ref("two.clp");
  int16_t kind = 0;
  tb::Handle preview = ReadClipFilePicture(ref, &kind);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(kind, 1);
  const std::string p(*preview, static_cast<size_t>(tb::GetHandleSize(preview)));
  EXPECT_EQ(At<int16_t>(p, 18), 2);
  // The three old bytes stay at 24 and the metafile follows them, so the data offset is 27. There
  // it begins with an enhanced header although the file holds a Windows metafile.
  EXPECT_EQ(At<int32_t>(p, 20), 24 + 3);
  EXPECT_EQ(p.substr(24, 3), "old");
  EXPECT_EQ(At<uint32_t>(p, 27), w32::EMR_HEADER);
  w32::HDC dc = w32::GetScreenDC();
  const double pxPerMm = static_cast<double>(w32::GetDeviceCaps(dc, w32::HORZRES)) / w32::GetDeviceCaps(dc, w32::HORZSIZE);
  // The suggested width of 1000 is 10 mm, so 4 pixels a millimetre would give 40. One pixel of
  // tolerance covers rounding.
  EXPECT_NEAR(At<int16_t>(p, 10), 1000 * pxPerMm * 0.01, 1.0);
  tb::DisposeHandle(preview);
  // Not a clipboard file: no preview.
  HostWrite("two.clp", "not a clipboard file");
  // The same reference now meets other contents, so the file must be read anew on each call.
  EXPECT_EQ(ReadClipFilePicture(ref, &kind), nullptr);
  FreeFileRef(&ref);
  // The same file onto the clipboard: the Windows metafile is sound, the picture is the first form's.
  HostWrite("two.clp", ClipFile({{3, "", meta}, {0x1234, ClipFormat(kClipPrivate1).name, first}}));
  ASSERT_EQ(ReadFrom("two.clp"), 0);
  EXPECT_EQ(Scrap("PICT").substr(24), "old");
  // Plan data from the earlier file was still on the clipboard; a successful read clears it even
  // when the new file brings none.
  EXPECT_EQ(Scrap("PLAN"), "<none>");
}

TEST_F(ClipFiles_, MetafileDataOfAPicture) {
  tb::Ptr data = nullptr;
  int32_t len = 0;
  EXPECT_EQ(PictToMetaBits(nullptr, &data, &len), -50);
  // A picture 20 000 pixels wide keeps only its aspect ratio: negative pixel sizes.
  const std::string wide = MetaPicture(0, 0, 50, 20000);
  tb::Handle h = tb::NewHandle(static_cast<int32_t>(wide.size()));
  std::memcpy(*h, wide.data(), wide.size());
  ASSERT_EQ(PictToMetaBits(h, &data, &len), 0);
  ASSERT_EQ(len, static_cast<int32_t>(wide.size() - 24 + 8));
  // In 0.01 mm such a width would not fit 16 bits: at 0.25 mm a pixel it would be 500000.
  EXPECT_EQ(At<int16_t>(std::string(data, 8), 2), -20000);
  EXPECT_EQ(At<int16_t>(std::string(data, 8), 4), -50);
  tb::DisposePtr(data);
  // A data offset past the handle, and a bitmap picture.
  const int32_t past = static_cast<int32_t>(wide.size()) + 1;
  std::memcpy(*h + 20, &past, 4);
  EXPECT_EQ(PictToMetaBits(h, &data, &len), -102);
  // Restores the sound offset so that the next refusal comes from the kind alone.
  std::memcpy(*h + 20, wide.data() + 20, 4);
  (*h)[18] = 0;
  EXPECT_EQ(PictToMetaBits(h, &data, &len), -102);
  // A refused call leaves a null pointer, so the caller has nothing to dispose of.
  EXPECT_EQ(data, nullptr);
  tb::DisposeHandle(h);
}

}  // namespace

}  // namespace clip_files_test
