// The command calls of the body-description and basic 3D commands: each checks the values the
// executor prepared (a bad index or size gives the command's warning and skips it), adds the run's
// drawing state and calls its host slot with the run transformation and the body builder state.
//
// 0 on success (also for a skipped command whose warning the host took); -1 when a slot failed or the
// host refused a warning; -1001 when PGON's slot failed.
#pragma once

#include <cstdint>

#include "scripthost/host_env.h"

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
