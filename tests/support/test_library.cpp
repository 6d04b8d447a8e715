#include "support/test_library.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "M/store/model_arrays.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "geom/transformations.h"
#include "library/lib_bin_sections.h"
#include "library/lib_load.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/files.h"
#include "script/body_build_state.h"
#include "scripthost/basic_bodies.h"
#include "scripthost/body_builder.h"
#include "shell/appl_interface.h"

namespace {

struct PartText {
  double a, b;
  const char* par1;
  double value1;
  const char* par2;
  const char* text2;
  const char* script2D;
  const char* script3D;
  // The part also stores the model BuildStoredModel makes as its binary 3D data ("3DBN").
  bool storesModel = false;
  // Not 0: the creator code of the add-on whose part kind the part belongs to (a ".esm" file).
  uint32_t ownerCreator = 0;
};

// The 2D scripts draw the frame and the swing arc; the 3D scripts a box per frame, or the lamp body.
const PartText kTexts[] = {
    {0.9, 2.1, "frameW", 0.06, "handle", "Lever",
     "LINE2 0, 0, A, 0\nLINE2 0, 0, 0, frameW\nLINE2 A, 0, A, frameW\nARC2 0, 0, A, 0, 90\n",
     "BLOCK frameW, 0.1, B\nADDX A - frameW\nBLOCK frameW, 0.1, B\n"},
    {1.2, 1.5, "sashW", 0.05, "glass", "Clear",
     "LINE2 0, 0, A, 0\nLINE2 0, sashW, A, sashW\nARC2 0, 0, A / 2, 0, 90\n",
     "BLOCK sashW, 0.1, B\nADDX A - sashW\nBLOCK sashW, 0.1, B\n"},
    {1.0, 0.6, "height", 0.75, "finish", "Oak", "RECT2 0, 0, A, B\n", "BLOCK A, B, height\n"},
    {0.3, 0.3, "power", 60.0, "bulb", "Warm", "CIRCLE2 0, 0, A / 2\n", "CYLIND 0.2, A / 2\n"},
};

// The shapes library: an oval drawn as a circle under a scale that stretches it to twice its height,
// with a hotspot below the middle of its base.
const PartText kShapeTexts[] = {
    {2.0, 1.0, "height", 0.75, "finish", "Oak", "MUL2 2, 1\nCIRCLE2 A / 4, B / 2, B / 2\nDEL 1\nHOTSPOT2 A / 2, -B / 2\n",
     "BLOCK A, B, height\n"},
};

// The third library: "Test Ring", an object whose 2D script reads its own parameter (the ring's
// radius) and a script global (the plan scale, A_: a line of 1 m at 1:100 below the origin).
const PartText kParamTexts[] = {
    {1.0, 1.0, "ringR", 0.5, "finish", "Oak", "CIRCLE2 0, 0, ringR\nLINE2 0, 0, 0, -A_ / 100\nHOTSPOT2 0, 0\n",
     "CYLIND 0.1, ringR\n"},
};

// The polygon and text library: a triangle and a number from the script, beside the stored outline.
const PartText kPolyTexts[] = {
    {2.0, 1.0, "height", 0.75, "finish", "Oak", "POLY2 3, 1, 0, 0, A, B, 0, B\nTEXT2 A / 8, B * 3 / 4, 7\n",
     "BLOCK A, B, height\n"},
};

// The channel library: "Test Plot", whose 2D script reads a line of the text file plot.txt beside it
// and draws it.
const PartText kChannelTexts[] = {
    {2.0, 1.0, "height", 0.75, "finish", "Oak",
     "ch = OPEN (\"TEXT\", \"plot.txt\", \"MODE=RO\")\nn = INPUT (ch, 1, 1, x1, y1, x2, y2)\n"
     "IF n = 4 THEN LINE2 x1, y1, x2, y2\nCLOSE ch\n",
     "BLOCK A, B, height\n"},
};

// The projection library: "Test Plinth", whose 2D script is the top view of its own 3D model (a box
// with a smaller slab on top, a quarter in from its sides).
const PartText kProjectTexts[] = {
    {2.0, 1.0, "height", 0.75, "finish", "Oak", "PROJECT2 3, 270, 2\n",
     "BLOCK A, B, height\nADD A / 4, B / 4, height\nBLOCK A / 2, B / 2, 0.1\n"},
};

// The definitions library: "Test Tile", whose 2D script fills its outline with a fill it defines and
// draws the top view of its model, and whose 3D script gives its block a material it defines. The fill
// is solid as the program's own solid fill is: one family spaced 0.0001 m on paper (a hatch spacing is
// a paper length in metres: 0.05 would draw lines 50 mm apart, none of them across the part).
const PartText kDefineTexts[] = {
    {2.0, 1.0, "height", 0.75, "finish", "Oak",
     "DEFINE FILL \"Script hatch\" 255, 255, 255, 255, 255, 255, 255, 255, 0.0001, 0, 1, 1, 0, 0, 0, 0\n"
     "FILL \"Script hatch\"\nPOLY2_ 4, 6, 0, 0, 1, A, 0, 1, A, B, 1, 0, B, 1\nPROJECT2 3, 270, 2\n",
     "DEFINE MATERIAL \"Script clay\" 0, 0.8, 0.4, 0.2, 0.6, 0.7, 0.1, 0, 5, 0, 1, 1, 1, 0, 0, 0, 0\n"
     "MATERIAL \"Script clay\"\nBLOCK A, B, height\n"},
};

// The cut library: "Test Frame", whose 3D script cuts a square hole through the middle of its box
// with CUTPOLY, and whose 2D script is the top view of that model.
const PartText kCutTexts[] = {
    {2.0, 1.0, "height", 0.75, "finish", "Oak", "PROJECT2 3, 270, 2\n",
     "CUTPOLY 4, A / 4, B / 4, 3 * A / 4, B / 4, 3 * A / 4, 3 * B / 4, A / 4, 3 * B / 4\n"
     "BLOCK A, B, height\nCUTEND\n"},
};

// The notch library: "Test Notch", whose 3D script cuts a slot across the top of its box with
// CUTSHAPE (from a quarter to three quarters of its width, half its height deep), and whose 2D script
// is the top view of that model.
const PartText kNotchTexts[] = {
    {2.0, 1.0, "height", 0.75, "finish", "Oak", "PROJECT2 3, 270, 2\n",
     "ADDZ height / 2\nADDX A / 4\nCUTSHAPE A / 2\nDEL 2\nBLOCK A, B, height\nCUTEND\n"},
};

// The arc-wall library: "Test Arc Wall", whose 3D script is a curved wall (BWALL_, radius 4, 0.5
// thick) whose start is slanted: its first face starts at arc length 0, its second at 1.0, so the
// wall's start is cut by the bounded slab of the curved walls; the 2D script is its top view.
const PartText kArcWallTexts[] = {
    {2.0, 1.0, "height", 0.75, "finish", "Oak", "PROJECT2 3, 270, 2\n",
     "BWALL_ 1, 1, 1, height, 0, 1.8, 1.8, 1.0, 0.5, 4, 15, 15, 15, 15, 0, 0\n"},
};

// The jamb door library: "Test Jamb Door", a door drawn as its wall places doors (x along the wall
// from the opening's centre, y up from the sill, z across the wall): two jambs the door's height and a
// head across its width, each frameW wide and 0.1 deep; its 2D script is the test door's.
const PartText kJambDoorTexts[] = {
    {0.9, 2.1, "frameW", 0.06, "handle", "Lever",
     "LINE2 0, 0, A, 0\nLINE2 0, 0, 0, frameW\nLINE2 A, 0, A, frameW\nARC2 0, 0, A, 0, 90\n",
     "ADDX -A / 2\nBLOCK frameW, B, 0.1\nADDX A - frameW\nBLOCK frameW, B, 0.1\nDEL 1\nADDY B - frameW\n"
     "BLOCK A, frameW, 0.1\n"},
};

// The macro library: "Test Shelf", whose 2D script calls the macro "Test Bracket" (by its file name
// without the extension); the macro draws a line across the shelf's middle, where its stored outline
// draws nothing. Beside them the master script MASTER_QZL.qzl, which every library load runs.
const PartText kMacroTexts[] = {
    {2.0, 1.0, "height", 0.75, "finish", "Oak", "CALL \"Test Bracket\" PARAMETERS A = A, B = B\n",
     "BLOCK A, B, height\n"},
    {2.0, 1.0, "depth", 0.2, "finish", "Steel", "LINE2 A / 4, B / 2, A * 3 / 4, B / 2\n", "BLOCK A, depth, 0.02\n"},
};
constexpr char kMasterScriptName[] = "MASTER_QZL.qzl";
constexpr char kMasterScript[] = "shelves = 1\nCALL \"Test Bracket\"\n";

// The binary library: "Test Pedestal", whose 3D script replays its stored model (the plinth's box with
// the slab on top, built below) and whose 2D script is the top view of that model.
const PartText kBinaryTexts[] = {
    {2.0, 1.0, "height", 0.75, "finish", "Oak", "PROJECT2 3, 270, 2\n", "BINARY 0, 1\n", true},
};

// The picture library: "Test Easel", whose 3D script lays the picture "Test Canvas.bmp" where the
// plinth's slab lies, on top of a thin box, and whose 2D script is the top view of that model.
const PartText kPictureTexts[] = {
    {2.0, 1.0, "height", 0.1, "finish", "Oak", "PROJECT2 3, 270, 2\n",
     "BLOCK A, B, height\nADD A / 4, B / 4, height\nPICTURE \"Test Canvas.bmp\", A / 2, B / 2, 0\n"},
};
constexpr char kCanvasName[] = "Test Canvas.bmp";
// A bitmap of 2 by 2 pixels (24 bits, rows padded to 4 bytes), red and green over blue and white.
constexpr unsigned char kCanvasBytes[] = {
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                    // file header
    40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,      // information header
    16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    255, 0, 0, 255, 255, 255, 0, 0,  // bottom row: blue, white
    0, 0, 255, 0, 255, 0, 0, 0,      // top row: red, green
};

// The cutout library: "Test Cutout", whose 3D script lays the picture "Test Cutout.tif" a little
// above a thin box, with its alpha used.
const PartText kCutoutTexts[] = {
    {2.0, 1.0, "height", 0.1, "finish", "Oak", "PROJECT2 3, 270, 2\n",
     "BLOCK A, B, height\nADD A / 4, B / 4, height + 0.05\nPICTURE \"Test Cutout.tif\", A / 2, B / 2, 1\n"},
};
constexpr char kCutoutName[] = "Test Cutout.tif";
// An uncompressed little-endian TIFF of 2 by 1 pixels, 8 bits for each of red, green, blue and an
// unassociated alpha: ten directory entries from byte 8, the four bits values at 134, the pixels at
// 142 (red 255 0 0 opaque, blue 0 0 255 clear).
constexpr unsigned char kCutoutBytes[] = {
    'I', 'I', 42, 0, 8, 0, 0, 0,  // header, the directory at 8
    10, 0,                        // ten entries
    0x00, 0x01, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0,    // 256 width 2
    0x01, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,    // 257 length 1
    0x02, 0x01, 3, 0, 4, 0, 0, 0, 134, 0, 0, 0,  // 258 bits 8, 8, 8, 8 at 134
    0x03, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,    // 259 no compression
    0x06, 0x01, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0,    // 262 RGB
    0x11, 0x01, 4, 0, 1, 0, 0, 0, 142, 0, 0, 0,  // 273 the strip at 142
    0x15, 0x01, 3, 0, 1, 0, 0, 0, 4, 0, 0, 0,    // 277 four samples
    0x16, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,    // 278 one row a strip
    0x17, 0x01, 4, 0, 1, 0, 0, 0, 8, 0, 0, 0,    // 279 eight bytes
    0x52, 0x01, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0,    // 338 an unassociated alpha
    0, 0, 0, 0,                                  // no next directory
    8, 0, 8, 0, 8, 0, 8, 0,                      // the bits
    255, 0, 0, 255, 0, 0, 255, 0,                // the pixels
};

// The painting library: "Test Painting", whose 2D script places the picture "Test Canvas.bmp" (beside
// it) over its whole size, and whose 3D script is a thin board.
const PartText kPainting2DTexts[] = {
    {2.0, 1.0, "depth", 0.02, "finish", "Oak", "PICTURE2 \"Test Canvas.bmp\", A, B, 0\n", "BLOCK A, B, depth\n"},
};

// The light library: "Test Light", a lamp whose 3D script is the lamp's small cylinder with a point
// light 1.5 above its base (white, no cone, reaching 100, falling off by 0.5 a metre).
const PartText kLightTexts[] = {
    {0.3, 0.3, "power", 60.0, "bulb", "Warm", "CIRCLE2 0, 0, A / 2\n",
     "CYLIND 0.2, A / 2\nADDZ 1.5\nLIGHT 1, 1, 1, 0, 0, 0, 0, 0, 0, 100, 0.5\n"},
};

// The riser library: "Test Riser", an object whose 3D script is a box of its size as high as its
// height parameter plus 0.3 for each number of the frame its model is built for (the global N_);
// its 2D script is the top view of that model.
const PartText kRiserTexts[] = {
    {2.0, 1.0, "height", 0.5, "finish", "Oak", "PROJECT2 3, 270, 2\n", "BLOCK A, B, height + 0.3 * N_\n"},
};

// The add-on kind library: "Sample Box", an object part of the sample tool add-on's kind (its owner
// creator 'SMPT'), 1 by 1; its 2D script its outline and both diagonals.
const PartText kAddOnKindTexts[] = {
    {1.0, 1.0, "height", 0.5, "finish", "Oak", "RECT2 0, 0, A, B\nLINE2 0, 0, A, B\nLINE2 0, B, A, 0\n",
     "BLOCK A, B, height\n", false, tb::FourCC("SMPT")},
    // "Sample Pane", a window part of the sample window tool add-on's kind ('SMPW'), 0.8 by 1.2.
    {0.8, 1.2, "sashW", 0.05, "glass", "Clear", "LINE2 0, 0, A, 0\nLINE2 0, sashW, A, sashW\n",
     "BLOCK sashW, 0.1, B\nADDX A - sashW\nBLOCK sashW, 0.1, B\n", false, tb::FourCC("SMPW")},
};

// The sample channel library: "Test Tally", whose 2D script writes a count (3) through a channel of
// the sample channel add-on ("SAMPLE"), reads it back and draws that many lines across its middle,
// at a fifth of its depth apart.
const PartText kSampleChannelTexts[] = {
    {2.0, 1.0, "height", 0.75, "finish", "Oak",
     "ch = OPEN (\"SAMPLE\", \"tally\", \"\")\nOUTPUT ch, 1, 1, 3\nn = INPUT (ch, 1, 1, count)\nCLOSE ch\n"
     "IF n <> 1 THEN count = 0\nFOR i = 1 TO count\nLINE2 0, i * B / 5, A, i * B / 5\nNEXT i\n",
     "BLOCK A, B, height\n"},
};

// The current model made anew: a box of 2 by 1 by 0.75 with a slab of 1 by 0.5 by 0.1 on top, a quarter
// in from its sides (what the plinth's script builds), as two bodies.
int16_t BuildStoredModel() {
  ResetModel3D();
  BodyBuildState st{};
  st.modelKind = 2;
  int16_t err = BeginBody3D(&st);
  Transf up{};
  MakeTranslTransf(&up, 0.5, 0.25, 0.75);
  if (err == 0) err = MakeBlock(0, 1, 0, 2.0, 1.0, 0.75, nullptr, &st);
  st.forceFlush = 1;
  if (err == 0) err = FlushBody3D(&st, 0);
  if (err == 0) err = MakeBlock(0, 1, 0, 1.0, 0.5, 0.1, &up, &st);
  st.forceFlush = 1;
  if (err == 0) err = FlushBody3D(&st, 0);
  const int16_t endErr = EndBody3D(&st);
  return err != 0 ? err : endErr;
}

tb::Handle Bytes(const char* text) {
  const auto n = static_cast<int32_t>(std::strlen(text));
  tb::Handle h = NewHdl(n);
  if (h != nullptr && n > 0) std::memcpy(*h, text, static_cast<size_t>(n));
  return h;
}

int16_t WritePart(const TestLibPart& part, const PartText& text, int16_t vol, int32_t dir) {
  unsigned char pname[64];
  pname[0] = static_cast<unsigned char>(std::strlen(part.fileName));
  std::memcpy(pname + 1, part.fileName, pname[0]);
  int32_t creator = 0, type = 0;
  GetFileKindInfo(part.fileKind, nullptr, nullptr, &creator, &type, nullptr);
  // A part of an add-on's kind: the file layer knows it by its extension, as the program does.
  if (text.ownerCreator != 0) {
    creator = static_cast<int32_t>(tb::FourCC("ESYM"));
    type = 0;
  }
  tb::HDelete(vol, dir, pname);
  int16_t err = tb::HCreate(vol, dir, pname, static_cast<tb::OSType>(creator), static_cast<tb::OSType>(type));
  int16_t ref = 0;
  if (err == 0) err = tb::HOpenDF(vol, dir, pname, tb::fsRdWrPerm, &ref);
  if (err != 0) return err;
  LibPartFileHeader header{};
  tb::Handle directory = nullptr;
  err = InitLibPartHeader(&header, &directory, part.title, part.kind, 0);
  if (text.ownerCreator != 0) header.ownerCreator = text.ownerCreator;
  const int32_t first = kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize;
  if (err == 0) err = tb::SetEOF(ref, first);
  if (err == 0) err = tb::SetFPos(ref, tb::fsFromStart, first);
  // The symbol: the origin and the part's outline.
  tb::Handle sym = NewHdl(0);
  if (err == 0) err = NewSym2DData(sym, true);
  if (err == 0) err = AddSym2DLine(sym, 0, 0, text.a, 0, 1, 1);
  if (err == 0) err = AddSym2DLine(sym, text.a, 0, text.a, text.b, 1, 1);
  if (err == 0) err = AddSym2DHotspot(sym, text.a, text.b, 2, 1);
  tb::Handle s2 = Bytes(text.script2D);
  tb::Handle s3 = Bytes(text.script3D);
  tb::Handle pard = NewParList(part.kind, text.a, text.b);
  if (pard == nullptr) err = -108;
  if (err == 0) err = AddParToList(pard, text.par1, kParTypeLength, text.value1, nullptr, "Own size");
  if (err == 0) err = AddParToList(pard, text.par2, kParTypeText, 0.0, text.text2, "Own text");
  struct Sect {
    uint32_t tag;
    tb::Handle data;
  };
  const Sect sects[] = {{kSect2DDR, sym}, {kSect2DSC, s2}, {kSect3DSC, s3}, {kSectPARD, pard}};
  for (const Sect& s : sects) {
    if (err == 0) err = AddLibSectFromBytes(ref, s.tag, 0, *s.data, GetHdlSize(s.data), &header, directory);
  }
  if (err == 0 && text.storesModel) {
    err = BuildStoredModel();
    if (err == 0) err = WritePart3DSection(ref, &header, directory, nullptr);
    ResetModel3D();
  }
  if (err == 0) err = WriteLibPartDir(ref, &header, directory);
  for (const Sect& s : sects) {
    if (s.data != nullptr) DisposeHdl(s.data);
  }
  if (directory != nullptr) DisposeHdl(directory);
  const int16_t closeErr = tb::FSClose(ref);
  return err != 0 ? err : closeErr;
}

int16_t WriteParts(const std::vector<TestLibPart>& parts, const PartText* texts, int16_t vRefNum, int32_t dirId) {
  for (size_t i = 0; i < parts.size(); ++i) {
    const int16_t err = WritePart(parts[i], texts[i], vRefNum, dirId);
    if (err != 0) return err;
  }
  return 0;
}

// Writes a plain file of the library (replacing one of the same name). 0 or the error.
int16_t WriteLibFile(int16_t vRefNum, int32_t dirId, const char* name, tb::OSType creator, tb::OSType type,
                     const void* bytes, int32_t size) {
  unsigned char pname[64];
  pname[0] = static_cast<unsigned char>(std::strlen(name));
  std::memcpy(pname + 1, name, pname[0]);
  tb::HDelete(vRefNum, dirId, pname);
  int16_t err = tb::HCreate(vRefNum, dirId, pname, creator, type);
  int16_t ref = 0;
  if (err == 0) err = tb::HOpenDF(vRefNum, dirId, pname, tb::fsRdWrPerm, &ref);
  if (err != 0) return err;
  int32_t n = size;
  err = tb::FSWrite(ref, &n, bytes);
  const int16_t closeErr = tb::FSClose(ref);
  return err != 0 ? err : closeErr;
}

std::string DataPath(const char* folder) {
  const char* data = std::getenv("MX_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/" + folder;
}

}  // namespace

const std::vector<TestLibPart>& TestLibraryParts() {
  static const std::vector<TestLibPart> kParts = {
      {"Test Door.mpd", "Test Door", 1, 23},
      {"Test Window.mpw", "Test Window", 2, 24},
      {"Test Table.mpo", "Test Table", 3, 22},
      {"Test Lamp.mpl", "Test Lamp", 4, 25},
  };
  return kParts;
}

int16_t WriteTestLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestLibraryParts(), kTexts, vRefNum, dirId);
}

std::string TestLibraryPath() { return DataPath("library"); }

namespace {
const PartText kRoomStampTexts[] = {
    {1.2, 0.6, "STAMP_SIZE", 0.25, "ROOM_NAME", "", "RECT2 0, 0, A, B\r\n", ""},
};
}  // namespace

const std::vector<TestLibPart>& TestRoomStampParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Stamp.mpr", "Test Stamp", 6, 26}};
  return kParts;
}

int16_t WriteTestRoomStampLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestRoomStampParts(), kRoomStampTexts, vRefNum, dirId);
}

int32_t LoadCommittedTestLibrary() {
  // The parts' file types come from their extensions, as the program's file-type callback gives them.
  RegisterApplInterface();
  int16_t vol = 0;
  int32_t dir = 0;
  if (tb::HostPathToDirID(TestLibraryPath(), &vol, &dir) != tb::noErr) return 0;
  tb::Handle list = NewDirList();
  if (list == nullptr) return 0;
  int32_t n = 0;
  if (AddDirListItem(list, 0, dir, vol, "library") >= 0) n = LoadLibraries(list);
  DisposeHdl(list);
  return n;
}

int32_t LoadedPartOfKind(int16_t kind) {
  for (int32_t i = 1; i <= CountLoadedLibParts(); ++i) {
    LoadedLibPartInfo info{};
    if (GetLoadedLibPart(i, &info) && info.kind == kind) return i;
  }
  return 0;
}

const std::vector<TestLibPart>& TestShapesParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Oval.mpo", "Test Oval", 3, 22}};
  return kParts;
}

int16_t WriteTestShapesLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestShapesParts(), kShapeTexts, vRefNum, dirId);
}

std::string TestShapesLibraryPath() { return DataPath("library_shapes"); }

const std::vector<TestLibPart>& TestParamsParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Ring.mpo", "Test Ring", 3, 22}};
  return kParts;
}

int16_t WriteTestParamsLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestParamsParts(), kParamTexts, vRefNum, dirId);
}

std::string TestParamsLibraryPath() { return DataPath("library_params"); }

const std::vector<TestLibPart>& TestPolyParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Sign.mpo", "Test Sign", 3, 22}};
  return kParts;
}

int16_t WriteTestPolyLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestPolyParts(), kPolyTexts, vRefNum, dirId);
}

std::string TestPolyLibraryPath() { return DataPath("library_polys"); }

const std::vector<TestLibPart>& TestChannelParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Plot.mpo", "Test Plot", 3, 22}};
  return kParts;
}

int16_t WriteTestChannelLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestChannelParts(), kChannelTexts, vRefNum, dirId);
}

std::string TestChannelLibraryPath() { return DataPath("library_channels"); }

const std::vector<TestLibPart>& TestProjectParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Plinth.mpo", "Test Plinth", 3, 22}};
  return kParts;
}

int16_t WriteTestProjectLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestProjectParts(), kProjectTexts, vRefNum, dirId);
}

std::string TestProjectLibraryPath() { return DataPath("library_projects"); }

const std::vector<TestLibPart>& TestDefineParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Tile.mpo", "Test Tile", 3, 22}};
  return kParts;
}

int16_t WriteTestDefineLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestDefineParts(), kDefineTexts, vRefNum, dirId);
}

std::string TestDefineLibraryPath() { return DataPath("library_defines"); }

const std::vector<TestLibPart>& TestCutParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Frame.mpo", "Test Frame", 3, 22}};
  return kParts;
}

int16_t WriteTestCutLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestCutParts(), kCutTexts, vRefNum, dirId);
}

std::string TestCutLibraryPath() { return DataPath("library_cuts"); }

const std::vector<TestLibPart>& TestNotchParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Notch.mpo", "Test Notch", 3, 22}};
  return kParts;
}

int16_t WriteTestNotchLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestNotchParts(), kNotchTexts, vRefNum, dirId);
}

std::string TestNotchLibraryPath() { return DataPath("library_notch"); }

const std::vector<TestLibPart>& TestArcWallParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Arc Wall.mpo", "Test Arc Wall", 3, 22}};
  return kParts;
}

int16_t WriteTestArcWallLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestArcWallParts(), kArcWallTexts, vRefNum, dirId);
}

std::string TestArcWallLibraryPath() { return DataPath("library_arc_wall"); }

const std::vector<TestLibPart>& TestJambDoorParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Jamb Door.mpd", "Test Jamb Door", 1, 23}};
  return kParts;
}

int16_t WriteTestJambDoorLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestJambDoorParts(), kJambDoorTexts, vRefNum, dirId);
}

std::string TestJambDoorLibraryPath() { return DataPath("library_jamb_door"); }

// The plain door library: "Test Plain Door", 0.9 by 2.1 like the test door, without a 2D script: its
// symbol is the one it stores (the part's outline lines), drawn alike for every door of it.
const PartText kPlainDoorTexts[] = {
    {0.9, 2.1, "frameW", 0.06, "handle", "Lever", "", "BLOCK A, 0.1, B\n"},
};

const std::vector<TestLibPart>& TestPlainDoorParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Plain Door.mpd", "Test Plain Door", 1, 23}};
  return kParts;
}

int16_t WriteTestPlainDoorLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestPlainDoorParts(), kPlainDoorTexts, vRefNum, dirId);
}

std::string TestPlainDoorLibraryPath() { return DataPath("library_plain_door"); }

// The plain stamp library: "Room Stamp", 2 by 1, without a 2D script: its stored symbol labels every
// room alike.
const PartText kPlainStampTexts[] = {
    {2.0, 1.0, "frameW", 0.02, "label", "Plain", "", ""},
};

const std::vector<TestLibPart>& TestPlainStampParts() {
  static const std::vector<TestLibPart> kParts = {{"Room Stamp.mpr", "Room Stamp", 6, 26}};
  return kParts;
}

int16_t WriteTestPlainStampLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestPlainStampParts(), kPlainStampTexts, vRefNum, dirId);
}

std::string TestPlainStampLibraryPath() { return DataPath("library_plain_stamp"); }

const std::vector<TestLibPart>& TestLightParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Light.mpl", "Test Light", 4, 25}};
  return kParts;
}

int16_t WriteTestLightLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestLightParts(), kLightTexts, vRefNum, dirId);
}

std::string TestLightLibraryPath() { return DataPath("library_light"); }

const std::vector<TestLibPart>& TestRiserParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Riser.mpo", "Test Riser", 3, 22}};
  return kParts;
}

int16_t WriteTestRiserLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestRiserParts(), kRiserTexts, vRefNum, dirId);
}

std::string TestRiserLibraryPath() { return DataPath("library_riser"); }

const std::vector<TestLibPart>& TestMacroParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Shelf.mpo", "Test Shelf", 3, 22},
                                                  {"Test Bracket.mpm", "Test Bracket", 7, 27}};
  return kParts;
}

int16_t WriteTestMacroLibrary(int16_t vRefNum, int32_t dirId) {
  int16_t err = WriteParts(TestMacroParts(), kMacroTexts, vRefNum, dirId);
  if (err != 0) return err;
  int32_t creator = 0, type = 0;
  GetFileKindInfo(28, nullptr, nullptr, &creator, &type, nullptr);
  return WriteLibFile(vRefNum, dirId, kMasterScriptName, static_cast<tb::OSType>(creator),
                      static_cast<tb::OSType>(type), kMasterScript, static_cast<int32_t>(std::strlen(kMasterScript)));
}

std::string TestMacroLibraryPath() { return DataPath("library_macros"); }

const std::vector<TestLibPart>& TestBinaryParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Pedestal.mpo", "Test Pedestal", 3, 22}};
  return kParts;
}

int16_t WriteTestBinaryLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestBinaryParts(), kBinaryTexts, vRefNum, dirId);
}

std::string TestBinaryLibraryPath() { return DataPath("library_binary"); }

const std::vector<TestLibPart>& TestPictureParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Easel.mpo", "Test Easel", 3, 22}};
  return kParts;
}

namespace {

// The bitmap "Test Canvas.bmp" beside a library's parts.
int16_t WriteCanvas(int16_t vRefNum, int32_t dirId) {
  int32_t creator = 0, type = 0;
  GetFileKindInfo(50, nullptr, nullptr, &creator, &type, nullptr);  // a Windows bitmap
  return WriteLibFile(vRefNum, dirId, kCanvasName, static_cast<tb::OSType>(creator), static_cast<tb::OSType>(type),
                      kCanvasBytes, static_cast<int32_t>(sizeof kCanvasBytes));
}

}  // namespace

int16_t WriteTestPictureLibrary(int16_t vRefNum, int32_t dirId) {
  const int16_t err = WriteParts(TestPictureParts(), kPictureTexts, vRefNum, dirId);
  return err != 0 ? err : WriteCanvas(vRefNum, dirId);
}

std::string TestPictureLibraryPath() { return DataPath("library_pictures"); }

const std::vector<TestLibPart>& TestPainting2DParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Painting.mpo", "Test Painting", 3, 22}};
  return kParts;
}

int16_t WriteTestPainting2DLibrary(int16_t vRefNum, int32_t dirId) {
  const int16_t err = WriteParts(TestPainting2DParts(), kPainting2DTexts, vRefNum, dirId);
  return err != 0 ? err : WriteCanvas(vRefNum, dirId);
}

std::string TestPainting2DLibraryPath() { return DataPath("library_painting"); }

const std::vector<TestLibPart>& TestCutoutParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Cutout.mpo", "Test Cutout", 3, 22}};
  return kParts;
}

int16_t WriteTestCutoutLibrary(int16_t vRefNum, int32_t dirId) {
  const int16_t err = WriteParts(TestCutoutParts(), kCutoutTexts, vRefNum, dirId);
  if (err != 0) return err;
  int32_t creator = 0, type = 0;
  GetFileKindInfo(52, nullptr, nullptr, &creator, &type, nullptr);  // a TIFF picture
  return WriteLibFile(vRefNum, dirId, kCutoutName, static_cast<tb::OSType>(creator), static_cast<tb::OSType>(type),
                      kCutoutBytes, static_cast<int32_t>(sizeof kCutoutBytes));
}

std::string TestCutoutLibraryPath() { return DataPath("library_cutout"); }

const std::vector<TestLibPart>& TestAddOnKindParts() {
  // File kind 0: a ".esm" file has no file kind of its own.
  static const std::vector<TestLibPart> kParts = {{"Sample Box.esm", "Sample Box", 3, 0},
                                                  {"Sample Pane.esm", "Sample Pane", 2, 0}};
  return kParts;
}

int16_t WriteTestAddOnKindLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestAddOnKindParts(), kAddOnKindTexts, vRefNum, dirId);
}

std::string TestAddOnKindLibraryPath() { return DataPath("library_addon_kind"); }

const std::vector<TestLibPart>& TestSampleChannelParts() {
  static const std::vector<TestLibPart> kParts = {{"Test Tally.mpo", "Test Tally", 3, 22}};
  return kParts;
}

int16_t WriteTestSampleChannelLibrary(int16_t vRefNum, int32_t dirId) {
  return WriteParts(TestSampleChannelParts(), kSampleChannelTexts, vRefNum, dirId);
}

std::string TestSampleChannelLibraryPath() { return DataPath("library_sample_channel"); }

bool AddTestPartSection(const std::string& folder, const std::string& file, uint32_t tag, const std::string& bytes) {
  int16_t vol = 0;
  int32_t dir = 0;
  if (tb::HostPathToDirID(folder, &vol, &dir) != tb::noErr) return false;
  unsigned char pname[64] = {};
  pname[0] = static_cast<unsigned char>(file.size());
  std::memcpy(pname + 1, file.data(), file.size());
  int16_t ref = 0;
  if (tb::HOpenDF(vol, dir, pname, tb::fsRdWrPerm, &ref) != tb::noErr) return false;
  LibPartFileHeader header{};
  tb::Handle directory = nullptr;
  int32_t eof = 0;
  bool ok = ReadLibSectDirCopy(ref, &header, &directory) == 0 && directory != nullptr &&
            tb::GetEOF(ref, &eof) == tb::noErr && tb::SetFPos(ref, tb::fsFromStart, eof) == tb::noErr;
  ok = ok && AddLibSectFromBytes(ref, tag, 0, bytes.data(), static_cast<int32_t>(bytes.size()), &header, directory) == 0;
  ok = ok && WriteLibPartDir(ref, &header, directory) == 0;
  tb::FSClose(ref);
  if (directory != nullptr) tb::DisposeHandle(directory);
  return ok;
}
