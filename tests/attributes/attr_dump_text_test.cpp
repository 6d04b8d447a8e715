// The dump text of attribute blocks and the resource compiler's reading of it: blocks of every kind
// written as text and compiled back give the same bytes, and bad text stops the compiler at its
// file and line.
#include "attributes/attr_dump_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "support/test_output.h"

namespace attr_dump_text_test {

namespace {

// ---- records made field by field, the way the store keeps them ----

template <typename T>
void Put(std::string* rec, size_t at, const T& v) {
  // Writing past the end grows the record with zero bytes, so variable parts can be added by
  // offset alone: the last Put of the line type, a double at 240, takes that record from 240 to
  // 248 bytes.
  if (rec->size() < at + sizeof v) rec->resize(at + sizeof v, '\0');
  std::memcpy(rec->data() + at, &v, sizeof v);
}

// Gives a zeroed record of the wanted size with only name, index and flags filled in. At most one
// byte less than the name field is copied into a zeroed header, so even a name that is too long
// ends with a zero byte.
std::string Head(const char* name, int16_t index, uint16_t flags, size_t size) {
  std::string rec(size, '\0');
  AttrRecHeader h{};
  std::strncpy(h.name, name, sizeof h.name - 1);
  h.index = index;
  h.flags = flags;
  Put(&rec, 0, h);
  return rec;
}

// Length, version and sums as the store gives them; the modification time stays 0, as the text has
// none.
std::string Sealed(AttrKind kind, std::string rec) {
  // The order matters. Length and version go in first with checkSum at 0, then a line type gets
  // its own sums, and the checksum is taken last, over bytes that no longer change. Setting any
  // field after that would leave a checksum that does not match the record.
  AttrRecHeader h;
  std::memcpy(&h, rec.data(), sizeof h);
  h.length = static_cast<int32_t>(rec.size());
  h.version = kind == kAttrDimStandard ? kDimStdRecVersion : kAttrRecVersion;
  h.modTime = 0;
  h.checkSum = 0;
  Put(&rec, 0, h);
  if (kind == kAttrLineType) {
    EXPECT_TRUE(SetLineTypeSums(rec.data()));
  }
  h.checkSum = CalcAttrChecksum(rec.data());
  Put(&rec, 0, h);
  return rec;
}

// Three records back to back with no gap, as a block holds them. The names cover a plain text,
// quotes with a backslash, and a high byte next to a control byte. The space after each hex escape
// ends it, since a hex digit there would be read as part of the number.
std::string Layers() {
  return Sealed(kAttrLayer, Head("Base", 7, 0x0005, 48)) + Sealed(kAttrLayer, Head("Say \"hi\" \\ ok", 1, 0, 48)) +
         Sealed(kAttrLayer, Head("Caf\xE9 \x01 tab", 3, 0x0002, 48));
}

std::string LineTypes() {
  std::string rec = Head("Dash Dot", 2, 0, sizeof(LineTypeRec));
  Put(&rec, offsetof(LineTypeRec, defineScale), 100.0);
  Put(&rec, offsetof(LineTypeRec, linePeriod), 0.1 + 0.2);  // needs all 17 digits
  Put(&rec, offsetof(LineTypeRec, lineHeight), 1.0 / 3.0);
  Put(&rec, offsetof(LineTypeRec, lineType), int16_t{2});
  Put(&rec, offsetof(LineTypeRec, lineFlags), int16_t{1});
  Put(&rec, offsetof(LineTypeRec, numberOfLItems), int16_t{2});
  // longOffs is indexed by item type and not by position. Type 3 lies first, at 192, and takes 8 +
  // 4 * 8 = 40 bytes, so type 2 follows at 232. A change in the number of parameters here moves
  // the second item and its offset too.
  Put(&rec, offsetof(LineTypeRec, longOffs) + 4 * 3, uint32_t{192});
  Put(&rec, 192 + offsetof(LineItem, type), int16_t{3});
  Put(&rec, 192 + offsetof(LineItem, numOfParams), int16_t{4});
  // The values are -1e-7, 0.4999999, 0.9999999 and 1.4999999, so the text has to carry a sign, a
  // very small number and long fractions without loss.
  for (int j = 0; j < 4; ++j) Put(&rec, 200 + 8 * static_cast<size_t>(j), 0.5 * j - 1e-7);
  Put(&rec, offsetof(LineTypeRec, longOffs) + 4 * 2, uint32_t{232});
  Put(&rec, 232 + offsetof(LineItem, type), int16_t{2});
  Put(&rec, 232 + offsetof(LineItem, numOfParams), int16_t{1});
  Put(&rec, 240, 4.75);
  return Sealed(kAttrLineType, rec);
}

std::string Fills() {
  std::string hatch = Head("Hatch", 2, 0x0007, sizeof(FillRec));
  const uint8_t pattern[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  std::memcpy(hatch.data() + offsetof(FillRec, bitPattern), pattern, 8);
  Put(&hatch, offsetof(FillRec, hSpac), 0.002);
  Put(&hatch, offsetof(FillRec, hAngle), -0.25);
  Put(&hatch, offsetof(FillRec, hLineNumb), int16_t{2});
  size_t at = sizeof(FillRec);
  // Hatch line k has k parts, which gives one line without parts and one with a single part. Parts
  // sit directly behind their line and push the next one along, hence the running offset in place
  // of a fixed stride.
  for (int16_t k = 0; k < 2; ++k) {
    Put(&hatch, at + offsetof(HatchLine, lFreq), 1.0 + k);
    Put(&hatch, at + offsetof(HatchLine, lDir), 0.7853981633974483 * (k + 1));
    Put(&hatch, at + offsetof(HatchLine, lOffsetX), 0.1f);
    Put(&hatch, at + offsetof(HatchLine, lOffsetY), -3.5f);
    Put(&hatch, at + offsetof(HatchLine, lPartNumb), k);
    at += sizeof(HatchLine);
    for (int16_t j = 0; j < k; ++j, at += 8) Put(&hatch, at, 0.003);
  }
  hatch.resize(at);
  return Sealed(kAttrFill, Head("Empty", 1, 6, sizeof(FillRec))) + Sealed(kAttrFill, hatch);
}

// The carousel of -1 is there for its sign: the dump writes it as 65535, and compiling that must
// give the same two bytes again. The second pen leaves each field after the header at zero.
std::string Pens() {
  std::string rec = Head("Thick red", 1, 0, sizeof(PenRec));
  Put(&rec, offsetof(PenRec, width), 0.35f);
  const uint16_t rgb[3] = {65535, 0, 12};
  std::memcpy(rec.data() + offsetof(PenRec, rgb), rgb, sizeof rgb);
  Put(&rec, offsetof(PenRec, carousel), int16_t{-1});
  Put(&rec, offsetof(PenRec, stock), int16_t{4});
  Put(&rec, offsetof(PenRec, penResID), int16_t{300});
  return Sealed(kAttrPen, rec) + Sealed(kAttrPen, Head("Thin", 2, 0, sizeof(PenRec)));
}

// Two variations follow the fixed part: the first uses three skins, the second none. Because whole
// blocks are compared byte by byte, the dump must also write the slots beyond nSkins, or the
// fillID of 9 in slot 6 would be lost.
std::string Composites() {
  std::string rec = Head("Brick 300", 4, 0, sizeof(CompositeRec) + 2 * sizeof(CompVariation));
  Put(&rec, offsetof(CompositeRec, totalThick), 0.3f);
  Put(&rec, offsetof(CompositeRec, nVariation), int16_t{2});
  CompVariation v{};
  v.variation = 1;
  v.nSkins = 3;
  for (int16_t s = 0; s < 3; ++s) v.skins[s] = SkinSlot{static_cast<int16_t>(s + 1), 2, 3, 0x10, 0.1f, 0};
  v.skins[6].fillID = 9;  // an unused slot keeps what it holds
  Put(&rec, sizeof(CompositeRec), v);
  CompVariation w{};
  w.variation = 2;
  Put(&rec, sizeof(CompositeRec) + sizeof(CompVariation), w);
  return Sealed(kAttrComposite, rec);
}

std::string Materials() {
  std::string rec = Head("Glass", 1, 0x0001, sizeof(MaterialRec));
  MaterialRec m;
  std::memcpy(&m, rec.data(), sizeof m);
  m.mtype = 3;
  m.surfaceRGB[0] = 100;
  m.transpPc = 70;
  m.specularRGB[2] = 65535;
  m.emissionAtt = -5;
  m.ifill = 2;
  std::strcpy(m.texName, "glass \"clear\".jpg");
  m.xSize = 1.25;
  m.rotAng = -0.5;
  std::memcpy(rec.data(), &m, sizeof m);
  return Sealed(kAttrMaterial, rec);
}

std::string Cities() {
  std::string rec = Head("Sydney", 1, 0, sizeof(CityRec));
  Put(&rec, offsetof(CityRec, latitude), int16_t{-2032});
  Put(&rec, offsetof(CityRec, longitude), int16_t{9072});
  Put(&rec, offsetof(CityRec, zone), int16_t{10});
  return Sealed(kAttrCity, rec);
}

// One combination with three entries and one with none. The empty one is exactly as long as its
// fixed part, so a reader must not expect an entry behind it.
std::string LayerCombs() {
  std::string rec = Head("Plan", 1, 0, sizeof(LayerCombRec) + 3 * sizeof(LayerCombEntry));
  Put(&rec, offsetof(LayerCombRec, lNumb), int16_t{3});
  for (int16_t e = 0; e < 3; ++e) {
    Put(&rec, sizeof(LayerCombRec) + 8 * static_cast<size_t>(e),
        LayerCombEntry{static_cast<int16_t>(e + 1), static_cast<int16_t>(e), 0});
  }
  return Sealed(kAttrLayerComb, rec) + Sealed(kAttrLayerComb, Head("None", 2, 0, sizeof(LayerCombRec)));
}

std::string DimStandards() {
  std::string rec = Head("Imperial", 1, 0, sizeof(DimStdRec));
  DimStdRec d;
  std::memcpy(&d, rec.data(), sizeof d);
  // The first value of each entry is its own position, so entries that come back swapped or
  // repeated are noticed.
  for (int e = 0; e < kDimStdEntries; ++e) d.entries[e] = DimStdEntry{static_cast<int16_t>(e), 16, 2, 0, 1, 0, 10, 0};
  d.angleFormat = 2;
  d.angleDecimals = 3;
  d.angleAccuracy = 1;
  std::memcpy(rec.data(), &d, sizeof d);
  return Sealed(kAttrDimStandard, rec);
}

std::string RoomCats() {
  std::string rec = Head("Kitchen", 1, 0x0080, sizeof(RoomCatRec));
  std::strcpy(rec.data() + offsetof(RoomCatRec, catCode), "KIT");
  std::strcpy(rec.data() + offsetof(RoomCatRec, stampName), "Room Stamp");
  Put(&rec, offsetof(RoomCatRec, rgb), uint16_t{60000});
  // A number parameter, and a text parameter whose entry is longer than its texts need.
  size_t at = sizeof(RoomCatRec);
  Put(&rec, at, RoomCatParam{24, 2, 0, 2.5});
  std::strcpy(rec.data() + at + 16, "area");
  at += 24;
  rec.resize(at + 40, '\0');
  Put(&rec, at, RoomCatParam{40, kRoomParamText, 0, 0.0});
  std::strcpy(rec.data() + at + 16, "finish");
  // The second text starts right after the first one's terminator: "finish" takes 7 bytes, and 16
  // + 7 = 23. "tiles" then ends at 29, and the rest of the 40 bytes stays zero.
  std::strcpy(rec.data() + at + 23, "tiles");
  return Sealed(kAttrRoomCat, rec) + Sealed(kAttrRoomCat, Head("Hall", 2, 0, sizeof(RoomCatRec)));
}

struct Block {
  AttrKind kind;
  int16_t id;
  std::string records;
};

// The tests pick blocks by position, such as 0 for layers, 4 for composites and 9 for room
// categories, so a new block belongs at the end. The ids are not all 128, which shows that the id
// written in the text is the one the resource gets.
std::vector<Block> EveryKind() {
  return {{kAttrLayer, 128, Layers()},       {kAttrLineType, 128, LineTypes()}, {kAttrFill, 129, Fills()},
          {kAttrPen, 128, Pens()},           {kAttrComposite, 129, Composites()}, {kAttrMaterial, 128, Materials()},
          {kAttrCity, 128, Cities()},        {kAttrLayerComb, 128, LayerCombs()}, {kAttrDimStandard, 128, DimStandards()},
          {kAttrRoomCat, 130, RoomCats()}};
}

// Pass last as true only for the final block of a text: every other block is followed by an empty
// line that separates it from the next. A refused dump is recorded as a failure, but the text is
// still returned.
std::string Dump(const Block& b, bool last) {
  std::string text;
  EXPECT_TRUE(AttrDumpResource(b.kind, b.id, "Block", b.records.data(), static_cast<int32_t>(b.records.size()), last,
                               &text));
  return text;
}

// ---- the resource compiler of the build, on files of the test's own ----

class AttrResourceText : public ::testing::Test {
 protected:
  // Emptying the folder first keeps an attrs.rsrc of an earlier run from being read as the result
  // of this one.
  void SetUp() override {
    folder_ = TestOutputPath("attr_dump_text");
    std::system(("rm -rf '" + folder_ + "' && mkdir -p '" + folder_ + "'").c_str());
  }
  // ref_ is above 0 only once Resource has opened the compiled file, so tests that just compile
  // have nothing to close.
  void TearDown() override {
    if (ref_ > 0) tb::CloseResFile(ref_);
  }

  // Compiles the text; the compiler's exit status, its message in *err.
  int Compile(const std::string& text, std::string* err = nullptr) {
    const std::string in = folder_ + "/attrs.txt";
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // the compiler is started. Binary mode keeps the \r\n line ends and the high bytes as they
    // are.
    std::ofstream(in, std::ios::binary) << text;
    const std::string cmd = tb::GetProgramFolderPath() + "/rescomp '" + folder_ + "/attrs.rsrc' '" + in + "' 2>'" +
                            folder_ + "/err.txt'";
    const int status = std::system(cmd.c_str());
    std::stringstream msg;
    // With an empty err.txt this insertion sets the failbit of msg, but msg.str() still gives the
    // empty string, which is what a silent run should return.
    msg << std::ifstream(folder_ + "/err.txt").rdbuf();
    if (err != nullptr) *err = msg.str();
    return status;
  }

  std::string Resource(uint32_t tag, int16_t id) {
    // The file is opened on the first call and stays open for the later ones, so the text must be
    // compiled before the first call to Resource.
    if (ref_ <= 0) {
      int16_t vol = 0;
      int32_t dir = 0;
      EXPECT_EQ(tb::HostPathToDirID(folder_, &vol, &dir), tb::noErr);
      tb::Str255 name;
      tb::CopyCStringToPascal("attrs.rsrc", name);
      ref_ = tb::HOpenDataResFile(vol, dir, name, tb::fsRdPerm);
      EXPECT_GT(ref_, 0);
    }
    // Get1Resource looks only in the current resource file, so the compiled file is made current
    // for this one call. The former file is put back before the result is examined, so both ways
    // out leave it current.
    const int16_t kept = tb::CurResFile();
    tb::UseResFile(ref_);
    tb::Handle h = tb::Get1Resource(tag, id);
    tb::UseResFile(kept);
    // A missing resource gives a text of its own, so it can't be confused with a resource that is
    // present but empty.
    if (h == nullptr) return "(none)";
    return std::string(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  }

  std::string folder_;
  int16_t ref_ = 0;
};

TEST_F(AttrResourceText, EveryKindComesBackAsTheSameBytes) {
  const std::vector<Block> blocks = EveryKind();
  std::string text = "# every kind, as the program dumps them\n";
  // All ten blocks go into one text, and only the final one is dumped as the last. This also tests
  // that the compiler finds where one block ends and the next begins.
  for (size_t i = 0; i < blocks.size(); ++i) text += Dump(blocks[i], i + 1 == blocks.size());
  std::string err;
  ASSERT_EQ(Compile(text, &err), 0) << err;
  for (const Block& b : blocks) {
    const std::string got = Resource(AttrKindTag(b.kind), b.id);
    EXPECT_EQ(got.size(), b.records.size()) << "kind " << b.kind;
    // Comparing inside EXPECT_TRUE makes a failure name the kind without printing two binary
    // blocks. The size check before it already tells a cut or grown block from one with changed
    // bytes.
    EXPECT_TRUE(got == b.records) << "kind " << b.kind;
  }
}

TEST_F(AttrResourceText, TheTextHasTheDocumentedLines) {
  const std::vector<Block> blocks = EveryKind();
  const std::string layers = Dump(blocks[0], false);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the text begins with these lines.
  EXPECT_EQ(layers.rfind("'LAY2' 128 \"Block\" {\r\n/* [  0] name       */ \"Base\"\r\n"
                         "/* [  0] index      */ 7\r\n/* [  0] flags      */ 0x0005\r\n\r\n", 0), 0u) << layers;
  EXPECT_NE(layers.find("\"Say \\\"hi\\\" \\\\ ok\""), std::string::npos) << layers;
  EXPECT_NE(layers.find("\"Caf\xE9 \\x01 tab\""), std::string::npos) << layers;
  EXPECT_EQ(layers.substr(layers.size() - 5), "}\r\n\r\n");
  // Both dumps agree up to the closing brace, so the offset taken from the longer text fits here
  // too. The last block is two characters shorter because it has no empty line after it.
  EXPECT_EQ(Dump(blocks[0], true).substr(layers.size() - 5), "}\r\n");

  const std::string lines = Dump(blocks[1], true);
  EXPECT_NE(lines.find("/*==================*/\r\n/* LIN2 [  0]       */\r\n/*==================*/\r\n"
                       "/* name             */ \"Dash Dot\"\r\n"), std::string::npos) << lines;
  // 0.1 + 0.2 is not the double nearest to 0.3, so fewer digits would compile to another value. A
  // whole number such as 100 is written without a decimal point.
  EXPECT_NE(lines.find("/* linePeriod       */ 0.30000000000000004\r\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("/* defineScale      */ 100\r\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("/*=LineItem [  1]===*/"), std::string::npos) << lines;

  const std::string fills = Dump(blocks[2], true);
  EXPECT_NE(fills.find("/* bitPattern       */ 0x81 0x42 0x24 0x18 0x18 0x24 0x42 0x81\r\n"), std::string::npos);
  const std::string pens = Dump(blocks[3], true);
  EXPECT_NE(pens.find("/* [  0] rgb        */ 65535 0 12\r\n"), std::string::npos) << pens;
  EXPECT_NE(pens.find("/* [  0] carousel   */ 65535\r\n"), std::string::npos) << pens;
}

TEST_F(AttrResourceText, AMalformedRecordIsNotDumped) {
  std::string fill = Fills();
  // This offset falls in the first record, "Empty", which is only its fixed part long and has no
  // room for even one hatch line.
  Put(&fill, offsetof(FillRec, hLineNumb), int16_t{40});  // more hatch lines than the record holds
  std::string text;
  EXPECT_FALSE(AttrDumpResource(kAttrFill, 128, "Fills", fill.data(), static_cast<int32_t>(fill.size()), true, &text));
  std::string shortLast = Layers();
  shortLast.resize(shortLast.size() - 1);  // the last record runs past the block
  EXPECT_FALSE(AttrDumpResource(kAttrLayer, 128, "L", shortLast.data(), static_cast<int32_t>(shortLast.size()), true,
                                &text));
  // Neither refusal may leave text behind. In the layer block the first two records are good and
  // only the third is one byte short, so a dump that appended as it went would fail here.
  EXPECT_TRUE(text.empty());
}

// A text that differs from a good one in one place, and where and why the compiler refuses it.
struct BadCase {
  // The line counts from 1 in the compiled text, and the message is a part of what the compiler
  // writes, not the whole of it.
  const char* what;
  std::string text;
  int line;
  const char* message;
};

// Only the first match is replaced, so the searched text must pick out the right record: "0x0000"
// with an empty line behind it is found only in record 0. A text that isn't found fails the test,
// as otherwise the good text would be compiled.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Counts the line feeds before the part and starts at 1, which works for \n and \r\n alike.
int LineOf(const std::string& text, const std::string& part) {
  const size_t at = text.find(part);
  EXPECT_NE(at, std::string::npos) << part;
  int line = 1;
  for (size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

TEST_F(AttrResourceText, BadTextIsRefusedWithItsFileAndLine) {
  const std::string layers =
      "'LAY2' 128 \"Layers\" {\n"
      "/* [  0] name       */ \"Base\"\n"
      "/* [  0] index      */ 1\n"
      "/* [  0] flags      */ 0x0000\n"
      "\n"
      "/* [  1] name       */ \"Walls\"\n"
      "/* [  1] index      */ 2\n"
      "/* [  1] flags      */ 0x0000\n"
      "}\n";
  // The unchanged text has to compile first, so that each refusal below can be put down to the one
  // change made to it.
  ASSERT_EQ(Compile(layers), 0);
  const std::vector<Block> blocks = EveryKind();
  const std::string lineType = Dump(blocks[1], true);
  const std::string composite = Dump(blocks[4], true);
  const std::string pens = Dump(blocks[3], true);
  const std::string rooms = Dump(blocks[9], true);
  // The expected line depends on what is wrong: a value that can't be read is reported at its own
  // line, an index of 0 at the first line of its record, and two equal indexes at the line that
  // opens the block. In the last case an entry of 20 bytes less its 16 fixed ones leaves 4, so 3
  // characters and the terminator.
  const std::vector<BadCase> cases = {
      {"fields out of order", Replaced(layers, "/* [  0] name       */ \"Base\"\n/* [  0] index      */ 1",
                                       "/* [  0] index      */ 1\n/* [  0] name       */ \"Base\""),
       2, "expected the field [  0] name"},
      {"a word for a number", Replaced(layers, "index      */ 2", "index      */ two"), 7, "not a whole number"},
      {"an index of 0", Replaced(layers, "index      */ 2", "index      */ 0"), 6, "an index is 1 or more"},
      {"a flag word too large", Replaced(layers, "0x0000\n\n", "0x10000\n\n"), 4, "out of range"},
      {"a name too long", Replaced(layers, "\"Walls\"", "\"" + std::string(32, 'w') + "\""), 6, "at most 31"},
      {"an empty name", Replaced(layers, "\"Walls\"", "\"\""), 6, "1 to 31 characters"},
      {"an unknown escape", Replaced(layers, "\"Walls\"", "\"Wa\\qlls\""), 6, "unknown escape"},
      {"an open quote", Replaced(layers, "\"Walls\"", "\"Walls"), 6, "not closed"},
      {"text after the value", Replaced(layers, "\"Walls\"", "\"Walls\" x"), 6, "follows the text"},
      {"no label", Replaced(layers, "/* [  1] flags      */ 0x0000", "0x0000"), 8, "/* label */"},
      {"a missing closing brace", Replaced(layers, "}\n", ""), 1, "not closed with a line"},
      {"a field missing at the end", Replaced(layers, "/* [  1] flags      */ 0x0000\n", ""), 7,
       "ends where the field [  1] flags"},
      {"two records of one index", Replaced(layers, "index      */ 2", "index      */ 1"), 1, "same index"},
      {"two names differing in case", Replaced(layers, "\"Walls\"", "\"BASE\""), 6, "also that of another record"},
      {"a line item away from its offset",
       Replaced(lineType, "/* longOffs [  3]   */ 192", "/* longOffs [  3]   */ 200"), LineOf(lineType, "/*===="),
       "longOffs"},
      {"nine skins", Replaced(composite, "/* nSkins    [  0]  */ 3", "/* nSkins    [  0]  */ 9"),
       LineOf(composite, "/* nSkins    [  0]  */ 3"), "nSkins lies outside 0 to 8"},
      {"a width that is no number", Replaced(pens, "width      */ 0.3", "width      */ nan"), LineOf(pens, "width"),
       "not a finite number"},
      {"a colour of two values", Replaced(pens, "*/ 65535 0 12", "*/ 65535 0"), LineOf(pens, "65535 0 12"),
       "three values"},
      {"a parameter entry too short for its text",
       Replaced(rooms, "/* par_dataLen [  1] */ 40", "/* par_dataLen [  1] */ 20"),
       LineOf(rooms, "/* par_qzlVar  [  1] */"), "at most 3 characters"},
  };
  for (const BadCase& c : cases) {
    std::string err;
    EXPECT_NE(Compile(c.text, &err), 0) << c.what;
    const std::string where = folder_ + "/attrs.txt:" + std::to_string(c.line) + ":";
    EXPECT_NE(err.find(where), std::string::npos) << c.what << ": " << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
  }
}

}  // namespace

}  // namespace attr_dump_text_test
