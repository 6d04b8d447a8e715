// The test library: a door, a window, an object and a lamp written as part files with the part-file
// writer's add-section pattern. Each has a parameter list (A, B and two parameters of its own), 2D
// symbol data and 2D and 3D scripts. tests/data/library/ holds the files as written here; a test
// writes them again and compares them byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestLibPart {
  const char* fileName;  // with the extension of its file kind
  const char* title;     // the name in the header
  int16_t kind;          // 1 door, 2 window, 3 object, 4 lamp
  int16_t fileKind;      // 23, 24, 22, 25
};
const std::vector<TestLibPart>& TestLibraryParts();

// Writes the four part files into the folder (replacing files of the same names). 0 or the error.
int16_t WriteTestLibrary(int16_t vRefNum, int32_t dirId);

// The folder of the committed test library (from MX_TEST_DATA).
std::string TestLibraryPath();
// Loads the committed test library as the library (LoadLibraries, the program's file-type callback
// registered first): the number of parts entered.
int32_t LoadCommittedTestLibrary();
// The index of the first loaded part of the kind (1 door, 2 window, 3 object, 4 lamp); 0 for none.
int32_t LoadedPartOfKind(int16_t kind);

// A second library of one object, "Test Oval": 2 by 1, its 2D script an oval (a circle of radius
// B / 2 under MUL2 2, 1, so that it spans the part's A by B) and a hotspot B / 2 below the middle
// of its base.
// tests/data/library_shapes/ holds it as written here.
const std::vector<TestLibPart>& TestShapesParts();
int16_t WriteTestShapesLibrary(int16_t vRefNum, int32_t dirId);
std::string TestShapesLibraryPath();

// A third library of one object, "Test Ring": its 2D script draws a circle of its own parameter
// ringR (0.5) about the origin, a line from the origin down by the plan scale's global A_ / 100 (1 m
// at 1:100) and a hotspot at the origin. tests/data/library_params/ holds it as written here.
const std::vector<TestLibPart>& TestParamsParts();
int16_t WriteTestParamsLibrary(int16_t vRefNum, int32_t dirId);
std::string TestParamsLibraryPath();

// A fourth library of one object, "Test Sign": 2 by 1, its 2D script a triangle drawn with POLY2 (its
// diagonal from the origin to the far corner) and the number 7 written with TEXT2 near the corner
// above the origin. tests/data/library_polys/ holds it as written here (MX_WRITE_TEST_POLYS names a
// folder to write it to again).
const std::vector<TestLibPart>& TestPolyParts();
int16_t WriteTestPolyLibrary(int16_t vRefNum, int32_t dirId);
std::string TestPolyLibraryPath();

// A fifth library of one object, "Test Plot": 2 by 1, its 2D script opens the text file plot.txt in
// its own folder, reads four numbers from its first line and draws them as a line. tests/data/
// library_channels/ holds it as written here, with plot.txt (a line from (0.2, 0.8) to (1.8, 0.8)).
const std::vector<TestLibPart>& TestChannelParts();
int16_t WriteTestChannelLibrary(int16_t vRefNum, int32_t dirId);
std::string TestChannelLibraryPath();

// A sixth library of one object, "Test Plinth": 2 by 1, its 3D script a box of its size with a slab of
// half its size on top, a quarter in from its sides; its 2D script PROJECT2 3, 270, 2 (the top view
// of that model). tests/data/library_projects/ holds it as written here (MX_WRITE_TEST_PROJECTS names
// a folder to write it to again).
const std::vector<TestLibPart>& TestProjectParts();
int16_t WriteTestProjectLibrary(int16_t vRefNum, int32_t dirId);
std::string TestProjectLibraryPath();

// A seventh library of one object, "Test Tile": 2 by 1, its 2D script a DEFINE FILL "Script hatch"
// (solid) that fills its outline, then PROJECT2 3, 270, 2; its 3D script a DEFINE MATERIAL "Script
// clay" given to a box of its size. tests/data/library_defines/ holds it as written here
// (MX_WRITE_TEST_DEFINES names a folder to write it to again).
const std::vector<TestLibPart>& TestDefineParts();
int16_t WriteTestDefineLibrary(int16_t vRefNum, int32_t dirId);
std::string TestDefineLibraryPath();

// An eighth library of one object, "Test Frame": 2 by 1, its 3D script a box of its size and height
// 0.75 with a square hole (a quarter in from its sides) cut through it by CUTPOLY; its 2D script
// PROJECT2 3, 270, 2. tests/data/library_cuts/ holds it as written here (MX_WRITE_TEST_CUTS names a
// folder to write it to again).
const std::vector<TestLibPart>& TestCutParts();
int16_t WriteTestCutLibrary(int16_t vRefNum, int32_t dirId);
std::string TestCutLibraryPath();

// A library of one object, "Test Notch": 2 by 1, its 3D script a box of its size and height 0.75 with
// a slot across its top (x from a quarter to three quarters of its width, half its height deep) cut by
// CUTSHAPE; its 2D script PROJECT2 3, 270, 2. tests/data/library_notch/ holds it as written here
// (MX_WRITE_TEST_NOTCH names a folder to write it to again).
const std::vector<TestLibPart>& TestNotchParts();
int16_t WriteTestNotchLibrary(int16_t vRefNum, int32_t dirId);
std::string TestNotchLibraryPath();

// A library of one object, "Test Arc Wall": 2 by 1, its 3D script a curved wall (BWALL_: radius 4,
// 0.5 thick, height 0.75) from arc length 0 to 1.8 whose second face starts at 1.0, a slanted start
// cut by the curved walls' end slab; its 2D script PROJECT2 3, 270, 2. tests/data/library_arc_wall/
// holds it as written here (MX_WRITE_TEST_ARC_WALL names a folder to write it to again).
const std::vector<TestLibPart>& TestArcWallParts();
int16_t WriteTestArcWallLibrary(int16_t vRefNum, int32_t dirId);
std::string TestArcWallLibraryPath();

// A library of one door, "Test Jamb Door": 0.9 by 2.1 like the test door, its 3D script drawn in the
// frame its wall places doors in (x along the wall from the opening's centre, y up, z across): two
// jambs of its height and a head across its width, frameW (0.06) wide and 0.1 deep; its 2D script the
// test door's. tests/data/library_jamb_door/ holds it as written here (MX_WRITE_TEST_JAMB_DOOR names a
// folder to write it to again).
const std::vector<TestLibPart>& TestJambDoorParts();
int16_t WriteTestJambDoorLibrary(int16_t vRefNum, int32_t dirId);
std::string TestJambDoorLibraryPath();

// A library of one door, "Test Plain Door": 0.9 by 2.1 like the test door, without a 2D script (its
// symbol the two outline lines and the hotspot it stores), its 3D script a block. tests/data/
// library_plain_door/ holds it as written here (MX_WRITE_TEST_PLAIN_DOOR names a folder to write it
// to again).
const std::vector<TestLibPart>& TestPlainDoorParts();
int16_t WriteTestPlainDoorLibrary(int16_t vRefNum, int32_t dirId);
std::string TestPlainDoorLibraryPath();

// A library of one room stamp, "Room Stamp" (the name the room tool's stamp takes), without a 2D
// script: its symbol the two outline lines of its 2 by 1 box, from (0, 0) to (2, 0) and up to (2, 1),
// and the hotspot it stores, drawn alike for every room. tests/data/library_plain_stamp/ holds it as
// written here (MX_WRITE_TEST_PLAIN_STAMP names a folder to write it to again).
const std::vector<TestLibPart>& TestPlainStampParts();
int16_t WriteTestPlainStampLibrary(int16_t vRefNum, int32_t dirId);
std::string TestPlainStampLibraryPath();

// A library of one lamp, "Test Light": the lamp's cylinder with a point light 1.5 above its base
// (white, reaching 100, falling off by 0.5 a metre). tests/data/library_light/ holds it as written
// here.
const std::vector<TestLibPart>& TestLightParts();
int16_t WriteTestLightLibrary(int16_t vRefNum, int32_t dirId);
std::string TestLightLibraryPath();

// A library of one object, "Test Riser": 2 by 1, its 3D script a box of its size and of its height
// parameter (0.5) plus 0.3 times the frame number its model is built for (N_); its 2D script
// PROJECT2 3, 270, 2. tests/data/library_riser/ holds it as written here (MX_WRITE_TEST_RISER names
// a folder to write it to again).
const std::vector<TestLibPart>& TestRiserParts();
int16_t WriteTestRiserLibrary(int16_t vRefNum, int32_t dirId);
std::string TestRiserLibraryPath();

// The macro library: "Test Shelf", an object whose 2D script calls the macro part "Test Bracket",
// and the master script MASTER_QZL.qzl (tests/data/library_macros/).
const std::vector<TestLibPart>& TestMacroParts();
int16_t WriteTestMacroLibrary(int16_t vRefNum, int32_t dirId);
std::string TestMacroLibraryPath();

// A ninth library of one object, "Test Pedestal": 2 by 1, its model (the plinth's box with the slab
// on top) stored as binary 3D data that its 3D script replays with BINARY; its 2D script PROJECT2 3,
// 270, 2. tests/data/library_binary/ holds it as written here (MX_WRITE_TEST_BINARY names a folder to
// write it to again).
const std::vector<TestLibPart>& TestBinaryParts();
int16_t WriteTestBinaryLibrary(int16_t vRefNum, int32_t dirId);
std::string TestBinaryLibraryPath();

// A tenth library: "Test Easel", 2 by 1, its 3D script a thin box of its size with the picture
// "Test Canvas.bmp" (a 2 by 2 pixel bitmap beside it) of half its size laid on top, a quarter in from
// its sides; its 2D script PROJECT2 3, 270, 2. tests/data/library_pictures/ holds both as written here
// (MX_WRITE_TEST_PICTURES names a folder to write them to again).
const std::vector<TestLibPart>& TestPictureParts();
int16_t WriteTestPictureLibrary(int16_t vRefNum, int32_t dirId);
std::string TestPictureLibraryPath();

// An eleventh library: "Test Painting", 2 by 1, its 2D script PICTURE2 of "Test Canvas.bmp" (beside
// it, as in the tenth) over its whole size, its 3D script a thin board. tests/data/library_painting/
// holds both as written here (MX_WRITE_TEST_PAINTING names a folder to write them to again).
const std::vector<TestLibPart>& TestPainting2DParts();
int16_t WriteTestPainting2DLibrary(int16_t vRefNum, int32_t dirId);
std::string TestPainting2DLibraryPath();

// A twelfth library: "Test Cutout", 2 by 1, its 3D script a thin box of its size with the picture
// "Test Cutout.tif" (beside it; 2 by 1 pixels, four samples: an opaque red pixel beside a wholly
// clear blue one) of half its size 0.05 above its top, a quarter in from its sides, its alpha used
// (mask 1). tests/data/library_cutout/ holds both as written here (MX_WRITE_TEST_CUTOUT names a
// folder to write them to again).
const std::vector<TestLibPart>& TestCutoutParts();
int16_t WriteTestCutoutLibrary(int16_t vRefNum, int32_t dirId);
std::string TestCutoutLibraryPath();

// A library of parts of the sample tool add-ons' part kinds: "Sample Box" (Sample Box.esm), an object
// part whose header names the add-on's creator code 'SMPT', 1 by 1, its 2D script its outline and both
// diagonals; "Sample Pane" (Sample Pane.esm), a window part of the window tool add-on ('SMPW'), 0.8
// by 1.2. tests/data/library_addon_kind/ holds them as written here (MX_WRITE_TEST_ADDON_KIND names a
// folder to write them to again).
const std::vector<TestLibPart>& TestAddOnKindParts();
int16_t WriteTestAddOnKindLibrary(int16_t vRefNum, int32_t dirId);
std::string TestAddOnKindLibraryPath();

// A library of one object, "Test Tally": 2 by 1, its 2D script writes 3 to a channel of the sample
// channel add-on ("SAMPLE"), reads the count back and draws that many lines across the part, at y =
// B / 5, 2 B / 5, ...; its stored outline is its base and right side only.
// tests/data/library_sample_channel/ holds it as written here (MX_WRITE_TEST_SAMPLE_CHANNEL names a
// folder to write it to again).
const std::vector<TestLibPart>& TestSampleChannelParts();
int16_t WriteTestSampleChannelLibrary(int16_t vRefNum, int32_t dirId);
std::string TestSampleChannelLibraryPath();

// A room stamp, "Test Stamp" (Test Stamp.mpr), 1.2 by 0.6: its parameters STAMP_SIZE (0.25) and
// ROOM_NAME (an empty text), its 2D script its outline. Written only, no committed copy.
const std::vector<TestLibPart>& TestRoomStampParts();
int16_t WriteTestRoomStampLibrary(int16_t vRefNum, int32_t dirId);

// Gives a part file in a host folder a section (tag, bytes) at its end and writes its directory
// again; false when the file does not open or the section is not added.
bool AddTestPartSection(const std::string& folder, const std::string& file, uint32_t tag, const std::string& bytes);
