// The 3D primitives written out as QZL 3D script text instead of being built into the model: the
// text filling of the exchange conversion table (an exchange drawing made into a library part) and of
// the add-on model table (add-ons that make library parts). Each writer appends the commands of its
// primitive to one growing text; settings (pen, material, model kind, resolution, transformation)
// are written only when they change. At the end the text is taken as the 3D script of the part made.
//
// Every writer answers 0, or -1111 once any allocation of the writer failed (the text written so far
// stays). A BodyBuildState serves the writers only as counters: the first field of each range marks
// that the kind was started, the last the running number.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "platform/toolbox/types.h"
#include "script/body_build_state.h"

// The point status that means "no status": the number is not written.
constexpr int16_t kQZLNoStatus = -15;

// The writer's state and material table; 0, or -108 when memory is short.
int16_t BeginQZLText();
// Current settings back to their starting values (model SOLID, pen -1, resolution 36, no material,
// identity transformation, no pending commands); the material table emptied.
void ResetQZLText();
// Frees the state and the text.
void EndQZLText();
// The text written so far as a handle one byte longer than the text (a closing zero); the writer
// forgets it. Nil when nothing was written.
tb::Handle TakeQZLText();
// True once an allocation failed.
bool QZLTextFailed();

// The per-body counters: status 0, the four ranges empty, body type 30900.
void ResetQZLBody(BodyBuildState* st);
// BODY with -1 (automatic status) or the status bits 0x67, when a vertex was written; then the
// counters are reset.
int16_t PutQZLBody(BodyBuildState* st);

int16_t PutQZLPen(int16_t pen);
// m: 0 none, positive a model material, negative an entry of the writer's material table.
int16_t PutQZLMaterial(int32_t m);
int16_t PutQZLResol(int32_t n);
int16_t PutQZLModel(int16_t kind);
// command XFORM: values are the 12 numbers of a 3x4 matrix, row by row (the fourth column the
// translation); ADD: three values; ADDX .. MULZ: one value.
int16_t PutQZLXform(int16_t command, const double* values);
// The transformation of a primitive (nil: identity) through PutQZLXform with XFORM.
int16_t PutQZLTransf(const Transf* tr);

// The writers (angles in radians; written in degrees).
int16_t QZLTextVert(const Transf* tr, double x, double y, double z, BodyBuildState* st);
int16_t QZLTextVect(const Transf* tr, double x, double y, double z, BodyBuildState* st);
int16_t QZLTextEdge(int16_t pen, int32_t from, int32_t to, int32_t pgon1, int32_t pgon2, int16_t status,
                    BodyBuildState* st);
int16_t QZLTextPgon(int16_t pen, int32_t material, int32_t n, const int32_t* edges, int32_t vect, int16_t status,
                    BodyBuildState* st);
int16_t QZLTextLine(int16_t pen, const Coord3D& a, const Coord3D& b, const Transf* tr);
// A triangle (visibility bit i set: edge i hidden, status 0) and a four-point face, written whole when
// it is plane (or keepWhole) and else as two triangles (body status bit 0x0002); nothing for a face
// whose P2, P3 or P4 lies on P1.
int16_t QZLTextFace3(int16_t pen, int32_t material, const Coord3D p[3], uint16_t hidden, const Transf* tr,
                     BodyBuildState* st);
int16_t QZLTextFace4(int16_t pen, int32_t material, const Coord3D p[4], bool keepWhole, uint16_t hidden,
                     const Transf* tr, BodyBuildState* st);
// A band of height h along the arc about (cx, cy): written as the arc without a height, as a cylinder
// for a whole turn, else as a revolved profile (body status bit 0x0002).
int16_t QZLTextThickArc(int16_t pen, int32_t material, double cx, double cy, double h, double r, double start,
                        double end, int32_t resolution, const Transf* tr, BodyBuildState* st);
// A ring segment about (cx, cy) whose width changes from w1 to w2: its outline as POLY_, or swept up by
// a height of at least 1e-6; nothing when half a width exceeds the radius; the thick arc when both
// half widths are the radius. -1111 for a sweep of more segments than kMaxTextArcSegments.
constexpr int64_t kMaxTextArcSegments = 16384;
int16_t QZLTextWideArc(int16_t pen, int32_t material, double cx, double cy, double h, double r, double start,
                       double end, double w1, double w2, int32_t resolution, const Transf* tr, BodyBuildState* st);
// A prism of n points (x, y, z, status; 15 without statuses) with top, bottom and side materials: CPRISM_
// of height h standing on the first point's level (turned into the base's plane when it is tilted), or
// without a height the base as PLANE_ in the first material. -1111 for fewer than 3 or more than
// kMaxTextPrismPoints points.
constexpr int32_t kMaxTextPrismPoints = 1 << 20;
int16_t QZLTextPrism(int16_t pen, const int16_t materials[3], int32_t n, const double* x, const double* y,
                     const double* z, const int16_t* status, double h, const Transf* tr, BodyBuildState* st);
int16_t QZLTextBlock(int16_t pen, int32_t material, double a, double b, double c, const Transf* tr,
                     BodyBuildState* st);
int16_t QZLTextCircle(int16_t pen, int32_t material, double r, int32_t resolution, const Transf* tr,
                      BodyBuildState* st);
int16_t QZLTextArc(int16_t pen, int32_t material, double cx, double cy, double r, double start, double end,
                   int32_t resolution, const Transf* tr, BodyBuildState* st);
int16_t QZLTextSphere(int16_t pen, int32_t material, double r, int32_t resolution, const Transf* tr,
                      BodyBuildState* st);
int16_t QZLTextCone(int16_t pen, int32_t material, double h, double r, int32_t resolution, const Transf* tr,
                    BodyBuildState* st);
int16_t QZLTextCylinder(int16_t pen, int32_t material, double h, double r, int32_t resolution, const Transf* tr,
                        BodyBuildState* st);
// A revolved body: REVOLVE of the n-point profile (x along the axis, r the distance from it, each
// point's status, 0 without statuses) turned by angle (radians) with REVOLVE's mask. -1111 for fewer
// than 2 or more than kMaxTextPrismPoints points, a number that is not finite or an angle not above 0.
int16_t QZLTextRevolve(int16_t pen, int32_t material, int32_t n, const double* x, const double* r,
                       const int16_t* status, double angle, int16_t mask, int32_t resolution, const Transf* tr,
                       BodyBuildState* st);
// A light source: LIGHT with the colour (components 0..1), the flag word and the seven values
// (radius, the inner and outer cone angles in radians, written in degrees, the angle falloff, the two
// distances and the distance falloff) at the transformed origin. -1111 for a number that is not finite.
int16_t QZLTextLight(int16_t pen, const double rgb[3], int16_t flags, const double values[7], const Transf* tr,
                     BodyBuildState* st);
// A material definition: a model material of that name (positive) or a table entry whose name, or
// without a name whose definition, matches (negative); otherwise a new entry is written and its
// negative number returned. surface and specular are 16-bit RGB, coefficients in percent.
int32_t QZLTextMaterial(const char* name, int16_t kind, const uint16_t surface[3], const double coefficients[5],
                        const uint16_t specular[3]);

// Finds a model material by name for the definition writer (nil: none); a positive index or 0.
void SetQZLModelMaterialFinder(int32_t (*find)(const char* name));
