// Library part files of the first format (versions 1-12) and parameter data in the older forms, for
// the tests of the old-format readers, and a committed library of one such part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The sections of a first-format file, each empty when absent.
struct OldPartSections {
  std::string sym2D;     // "2DDR"
  std::string script3D;  // "3DSC"
  std::string props;     // "PROP"
  std::string params;    // "PARD"
  std::string bin3D;     // "3DBN"
  std::string script2D;  // "2DSC"
};

// The bytes of a first-format file: the header (WriteFirstFormatHeader), then the sections in the
// order above, in the file's byte order as far as the header goes (section data are taken as given).
std::string FirstFormatFileBytes(int16_t version, bool windowsOrder, const char* name, const OldPartSections& s);

// Writes bytes as a file of the file kind (its type and creator) in the folder. 0 or the error.
int16_t WriteOldPartFile(int16_t vRefNum, int32_t dirId, const char* fileName, int16_t fileKind,
                         const std::string& bytes);

// One parameter of an old list: letter, type, value, description.
struct OldPar {
  char letter;
  uint8_t type;
  double value;
  const char* desc;
};
// Old PARD data in the program's byte order: form of files below 10, of 10-11, of 12-13. a and b are
// the nominal sizes of the first two forms; the third takes A and B among pars.
std::string OldParListBelow10(double a, double b, uint8_t flag, const std::vector<OldPar>& pars);
std::string OldParList10(double a, double b, uint8_t flag1, uint8_t flag2, const std::vector<OldPar>& pars);
std::string OldParList12(uint8_t flag1, uint8_t flag2, uint8_t flag26, int32_t kept, const std::vector<OldPar>& pars);

// "Old Table": an object of version 12 in the Windows order, 2 by 1, whose 2D script draws the two
// diagonals of its A by B rectangle and whose parameters (A, B and a height C) are of the version-12
// form. tests/data/library_old/ holds it as written here.
int16_t WriteTestOldLibrary(int16_t vRefNum, int32_t dirId);
std::string TestOldLibraryPath();

// "Old Symbol": an object of version 8 in the Windows order without a 2D script, whose 2D symbol is of
// the array form (oldsym2d::ArrayData: a line from (1, 2) to (3, 4), a circle of radius 2 about
// (5, 5), an arc, a hotspot, a text and a fill) with its box from -9 to 9. tests/data/library_old2d/
// holds it as written here.
int16_t WriteTestOld2DLibrary(int16_t vRefNum, int32_t dirId);
std::string TestOld2DLibraryPath();
