// The command calls of the body-description and basic 3D commands: each checks the values the
// executor prepared (a bad index or size gives the command's warning and skips it), adds the run's
// drawing state and calls its host slot with the run transformation and the body builder state.
//
// 0 on success (also for a skipped command whose warning the host took); -1 when a slot failed or the
// host refused a warning; -1001 when PGON's slot failed; -1002 when a surface generator refused its
// values (FPRISM_, REVOLVE, PYRAMID, SWEEP, TUBE, RULED, MESH, COONS).
#pragma once

#include <cstdint>

#include "script/host_env.h"

int16_t CmdVert(double x, double y, double z);
int16_t CmdVect(double x, double y, double z);
int16_t CmdEdge(int32_t i, int32_t j, int32_t p, int32_t q, int32_t s);
int16_t CmdPgon(int32_t n, int32_t vect, int32_t s, int32_t picture, const int32_t* edges);
int16_t CmdCoor(int32_t wrap, int32_t a, int32_t b, int32_t c, int32_t d);
int16_t CmdBody(int32_t s);
int16_t CmdBlock(double a, double b, double c);
int16_t CmdLin(double x1, double y1, double z1, double x2, double y2, double z2);
int16_t CmdNode(double x, double y, double z);
int16_t CmdLine(int32_t i, int32_t j);
int16_t CmdTetra();
int16_t CmdCircle(double r);
// Angles in degrees.
int16_t CmdArc(double r, double a, double b);
int16_t CmdCylind(double h, double r);
// RECT a, b; with insets RECT_ a, b, c, d.
int16_t CmdRect(bool insets, double a, double b, double c, double d);
// VOCA: the first seven values (missing ones 0); the last four are handed on as 16-bit values.
int16_t CmdVoca(const int32_t values[7]);
int16_t CmdTri(int32_t i, int32_t j, int32_t k);

// The further solids; angles in degrees.
int16_t CmdSphere(double r);
int16_t CmdEllips(double h, double r);
int16_t CmdCone(double h, double r1, double r2, double a1, double a2);
// The shapes ARMC (r1, r2, l, h, d, alpha in degrees), ARME (l, r1, r2, h, d) and ELBOW (r1, r2) can
// take: sizes not negative, the arm within the body it stands on.
bool ArmcArgsSound(const double v[6]);
bool ArmeArgsSound(const double v[5]);
bool ElbowArgsSound(double r1, double r2);
int16_t CmdArmc(const double v[6]);
int16_t CmdArme(const double v[5]);
int16_t CmdElbow(double r1, double a, double r2);
// LIGHT: shadow is integer 4; v holds numbers 5 to 11.
int16_t CmdLight(int32_t shadow, double red, double green, double blue, const double v[7]);
// PICTURE, PICTURE2 and the picture part of PIPG: a named picture part (name not nil) or picture
// number index of the running part (source). For PIPG with a name the host's texture number comes
// back (0 or more); otherwise 0. 1000 when the name was refused with a warning.
int16_t CmdPicture(const char* name, int32_t index, const QZLSource* source, double width, double height,
                   int32_t mask, bool pipg);

// 2D shapes; angles in degrees.
int16_t CmdHotspot2(double x, double y);
int16_t CmdLine2(double x1, double y1, double x2, double y2);
int16_t CmdRect2(double x1, double y1, double x2, double y2);
int16_t CmdArc2(double x, double y, double r, double a, double b);
int16_t CmdCircle2(double x, double y, double r);

// The arrays and switches of one polygon check.
struct PolyCheck {
  double* z = nullptr;
  double* segments = nullptr;
  int16_t* status1 = nullptr;
  int16_t* status2 = nullptr;
  int32_t minPoints = 3;
  bool revolve = false;
  bool closed = true;
  bool merge = true;
};
// Runs the host's polygon check on the list (n may drop); 0 when it passes or the host has no check,
// else the result of the check's warning (the command is skipped: 1 when the host took it).
int16_t RunPolyCheck(int32_t* n, double* x, double* y, const PolyCheck& c, uint8_t* reversed);

// The polygon-based 3D commands: each checks its counts and values, hands its point list to the
// host's polygon check (a refused list gives the check's warning and skips the command) and calls its
// shape slot. The check may remove points and turn contours in the arrays; n is the count before it.
// PLANE, PLANE_ (status given).
int16_t CmdPlane(int32_t n, double* x, double* y, double* z, int16_t* status);
// POLY, POLY_.
int16_t CmdPoly(int32_t n, double* x, double* y, int16_t* status);
// PRISM, PRISM_, CPRISM_ (own materials set): materials m1..m3 are material numbers of the script.
int16_t CmdPrism(bool ownMaterials, int32_t m1, int32_t m2, int32_t m3, int32_t n, double h, double* x, double* y,
                 int16_t* status);
// SLAB, SLAB_, CSLAB_.
int16_t CmdSlab(bool ownMaterials, int32_t m1, int32_t m2, int32_t m3, int32_t n, double h, double* x, double* y,
                double* z, int16_t* status);
// EXTRUDE: flags 1 smooth, negative end of a loop.
int16_t CmdExtrude(int32_t n, int32_t mask, double dx, double dy, double dz, double* x, double* y, int16_t* flags);
// CROOF_: the roof plane a x + b y + c z = d; side angles in degrees per point (turned into radians
// in place).
int16_t CmdCRoof(int32_t m1, int32_t m2, int32_t m3, int32_t n, double thickness, double a, double b, double c,
                 double d, double* x, double* y, double* angles, int16_t* status);

// BPRISM_: a radius below 0.00001 makes it CPRISM_.
int16_t CmdBPrism(int32_t m1, int32_t m2, int32_t m3, int32_t n, double h, double r, double* x, double* y,
                  int16_t* status);
// FPRISM_: four material numbers, numbers 6 to 8.
int16_t CmdFPrism(const int32_t mats[4], int32_t n, double v6, double v7, double v8, double* x, double* y,
                  int16_t* status);
int16_t CmdRevolve(int32_t n, int32_t flags, double angle, double* x, double* y, int16_t* status);
int16_t CmdPyramid(int32_t n, int32_t mask, double h, double* x, double* y, int16_t* status);
// SWEEP: profile of n points, path of m points.
int16_t CmdSweep(int32_t n, int32_t m, double angle, double scale, int32_t mask, double* x, double* y,
                 int16_t* status, double* px, double* py, double* pz);
// TUBE: path points with their twist angles (degrees, turned into radians in place); the path may
// lose points where it stops or turns back.
int16_t CmdTube(int32_t n, int32_t m, int32_t mask, double* x, double* y, int16_t* status, double* px, double* py,
                double* pz, double* pa);
int16_t CmdRuled(int32_t n, int32_t mask, double* x1, double* y1, int16_t* status, double* x2, double* y2,
                 double* z2);
int16_t CmdMesh(int32_t nx, int32_t ny, double a, double b, int32_t mask, double* z);
// COONS: four boundary curves of x, y, z points, the first two of n points, the others of m.
int16_t CmdCoons(int32_t n, int32_t m, int32_t mask, double* values);

// WALL_: flags 7 and 8, numbers 1 to 6, flags 9 to 14, numbers 15 to 18 and n openings of four
// values and four flags each.
struct WallArgs {
  uint8_t flag7, flag8;
  double numbers[6];
  int16_t flags[6];
  double numbers2[4];
  int32_t n;
  double* openings;
  int16_t* openingFlags;
};
int16_t CmdWall(const WallArgs& w);
// CWALL_, BWALL_: material numbers 1 to 3, numbers 4 to 10 (10 is 0 for CWALL_), four integers, n
// holes of four values with their codes and m lines of four values.
struct CWallArgs {
  int32_t materials[3];
  double numbers[7];
  int16_t integers[4];
  int32_t n;
  double* holes;
  int16_t* holeCodes;
  int32_t m;
  double* lines;
};
int16_t CmdCWall(const CWallArgs& w);
// BINARY: the running part's source and integers 1 to 3.
int16_t CmdBinary(const QZLSource* source, int32_t i1, int32_t i2, int32_t i3);

// The 2D polygons, splines and texts, and TEXT's 3D text.
// POLY2, POLY2_, POLY2_A: arc sweeps (radians) kept by the reader or nil (then the polygon check runs,
// closed by bit 0x4 of the fill flags); pen 1..99 is the polygon's own, else the current pen.
int16_t CmdPoly2(int32_t n, double* x, double* y, double* arcs, int16_t* status, int16_t fillFlags, int16_t pen);
// SPLINE2 (angles, no lengths) and SPLINE2A (both handle lengths).
int16_t CmdSpline2(int32_t n, double* x, double* y, double* angles, double* lengths1, double* lengths2,
                   int16_t flag);
// TEXT2: code is the auxiliary code of a parameter's text (0 for others).
int16_t CmdText2(const char* text, int16_t code, double x, double y);
// TEXT: a refused text gives warning 1110 and -1.
int16_t CmdText(const char* text, double n1, double n2);
// FRAGMENT2: fragment 0..16 (1061); nothing in a run that only checks the script.
int16_t CmdFragment2(int16_t fragment, int32_t flag);
// PROJECT2: the part's 3D model projected into its symbol by the host; code -9..9 (1064). The run
// block is kept aside while the host's projection runs the 3D script. savedA, savedB: what the
// executor kept aside of the interpreter, handed through.
int16_t CmdProject2(const QZLSource* source, int32_t code, double angle, int32_t method, void* savedA, void* savedB);

// Properties, channels, the parameter interface and value lists.
// DESCRIPTOR: nothing for an empty text.
int16_t CmdDescriptor(const char* text);
// COMPONENT: the slot's result is not looked at.
int16_t CmdComponent(const char* name, const char* unit, double quantity, int32_t flag);
// OUTPUT: n values, each a number (kind k > 0: numbers[k - 1]) or a text (kind -(offset + 1) into the
// text block of textBytes bytes).
int16_t CmdOutput(int32_t channel, const char* recordId, const char* fieldId, int32_t n, const int32_t* kinds,
                  const double* numbers, const char* texts, int32_t textBytes);
int16_t CmdClose(int32_t channel);
int16_t CmdSize(double width, double height);
int16_t CmdButton(int32_t kind, const char* text, double x, double y, double width, double height);
// INFIELD: nothing unless both texts are given.
int16_t CmdInfield(const char* name, const char* text, double x, double y, double width, double height);
// OUTFIELD: nothing without text 1; flag is the command's flag code.
int16_t CmdOutfield(const char* text, const char* textA, const char* textB, double number, double x, double y,
                    double valueX, double valueY, int32_t flag);
// VALUES: n values of a number list (numbers, kinds their places) or a text list (the text block,
// kinds the texts' offsets); nothing without the name or values.
int16_t CmdValues(const char* name, int32_t n, const int32_t* kinds, const double* numbers, const char* texts,
                  int32_t textBytes);
