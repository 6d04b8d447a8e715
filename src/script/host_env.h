// The host environment record of a script run: a short head describing the run and the block of 109
// callback slots through which the script engine reaches the rest of the system.
//
// A run driver zeroes a QZLHostEnv, fills the head and the slots its kind of run serves and registers
// the record with the engine, which copies it whole. An empty (null) slot is skipped by the engine and
// counts as success with a neutral result. The slot order is the contract between the engine and every
// kind of run, so the block is a plain struct of function pointers in that order.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "geom/transformations.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

// The solid under construction of a 3D script run (the script host's).
struct BodyBuildState;

// The file spec of the library part whose script runs; volume 0 means that no file is given.
using QZLSource = tb::FSSpec;

// Kinds of script.
enum QZLScriptKind : int16_t {
  // ScriptKind in the record is a plain int16_t, so these numbers are what is stored and compared
  // there. Zero is not a kind, which means that a record fresh from ClearHostEnv names none until
  // a driver sets one.
  kScriptProps = 1,
  kScript2D = 2,
  kScript3D = 3,
  kScriptUI = 4,
  kScriptValues = 5,
};

// Host services and requests.
using GetStrfTextProc = bool (*)(char* buf, int16_t listId, int16_t n);
using GetIndStrProc = bool (*)(char* buf, int16_t listId, int16_t n);
using PutReportLineProc = int16_t (*)(const char* text);
using ResetWarningsProc = int16_t (*)(const QZLSource* source, const void* params, int32_t paramLen);
using PutWarningProc = int16_t (*)(const QZLSource* source, int16_t kind, const char* text, int32_t firstLine,
                                   int32_t lastLine);
using PutErrorProc = int16_t (*)(const QZLSource* source, int16_t kind, const char* text, int32_t firstLine,
                                 int32_t lastLine, int16_t extra);
using GetModelSizeProc = double (*)();
using GetColorValueProc = double (*)(int16_t code, const char* text);
using GetDimFormatProc = int16_t (*)(int16_t dimKind, int16_t* unit, int16_t* fracPrecision, int16_t* precision,
                                     uint8_t* show, uint8_t* zeroInch);
using GetZoneCategoryProc = bool (*)(char* name, char* code);
using GetPlanNameProc = int16_t (*)(char* name);
using GetCurStoryNameProc = int16_t (*)(int16_t* index, char* name);
using FindOpeningByUnIdProc = int16_t (*)(int32_t unId, int16_t scriptKind, int16_t* index, char* name);
using GetCleanIntersectionsProc = int16_t (*)();
using GetZoneRelationsProc = int16_t (*)(char* const* texts);  // eight 256-byte texts

// Attribute definitions and lookups; values arrive in handles of doubles.
using DefineMaterialProc = int16_t (*)(int16_t mode, const char* name, int32_t n, tb::Handle values,
                                       const char* textureName, int32_t textureCount, tb::Handle textureValues);
using DefineAttrProc = int16_t (*)(int16_t mode, const char* name, int32_t n, tb::Handle values);
using FindAttrProc = int16_t (*)(const char* name);
using GetAttrNameProc = int16_t (*)(int16_t index, char* buf);
using CheckMaterialArgsProc = int16_t (*)(int32_t n, tb::Handle values);
using DefineStyleProc = int16_t (*)(int16_t mode, const char* name, int32_t n, tb::Handle values, char* fontName,
                                    const char* device1, const char* device2);

// Body building.
using BodyStateProc = int16_t (*)(BodyBuildState* st);
using FlushBody3DProc = int16_t (*)(BodyBuildState* st, int32_t unused);

// 3D generators: cmdMode and pen lead, the transformation and the builder state come last.
using MakeVocaProc = int16_t (*)(int32_t a, int32_t b, int32_t c, int16_t d, int16_t e, int16_t f, int16_t g);
using HostCallMacroProc = int16_t (*)(const QZLSource* source, tb::Handle params, int32_t paramLen,
                                      const Transf* tr);
using MakeLinProc = int16_t (*)(int16_t mode, int16_t pen, int16_t lineType, double x1, double y1, double z1,
                                double x2, double y2, double z2, const Transf* tr, BodyBuildState* st);
using MakeArcProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, int16_t lineType, int32_t unused,
                                double cx, double cy, double r, double start, double end, int16_t segments,
                                const Transf* tr, BodyBuildState* st);
using MakeCircle3DProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, int16_t lineType,
                                     int32_t unused, double r, int16_t segments, const Transf* tr,
                                     BodyBuildState* st);
using MakeRectProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, int16_t lineType, double a,
                                 double b, int16_t rectFlag, double leftInset, double rightInset, const Transf* tr,
                                 BodyBuildState* st);
using MakeBlockProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, double a, double b, double c,
                                  const Transf* tr, BodyBuildState* st);
using MakeRoundProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, double h, double r,
                                  int16_t segments, const Transf* tr, BodyBuildState* st);  // CYLIND, ELLIPS, CONE
using MakeFrustumProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, double v1, double v2, double v3,
                                    double v4, double v5, double v6, int16_t kind, int16_t segments,
                                    const Transf* tr, BodyBuildState* st);
using MakeSphereProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, double r, int16_t segments,
                                   const Transf* tr, BodyBuildState* st);
using MakeElbowProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, double r1, double angle, double r2,
                                  int16_t segments1, int16_t segments2, const Transf* tr, BodyBuildState* st);
using CheckPolygonProc = int16_t (*)(int32_t* n, double* x, double* y, double* z, double* extra,
                                     double* segmentItems, int16_t* status1, int16_t* status2, int16_t* status3,
                                     int32_t minPoints, uint8_t revolve, uint8_t closed, uint8_t merge,
                                     uint8_t outline, uint8_t* reversed, int16_t* problem);
using CutWithPlanesProc = int16_t (*)(int32_t n, const Coord3D* points, double a, double b, double c, double d,
                                      const Coord3D* direction, int16_t* problem);
using MakePrismProc = int16_t (*)(int16_t kind, int16_t mode, int16_t pen, int16_t material1, int16_t material2,
                                  int16_t material3, int16_t one, int16_t zero1, int16_t zero2, int16_t zero3,
                                  int32_t n, double* x, double* y, double* third, int16_t* pointFlags,
                                  int16_t* status, const int16_t* edgeMaterials, int16_t mask, double v1, double v2, double v3,
                                  double v4, double v5, const Transf* tr, BodyBuildState* st);
using MakeBPrismProc = int16_t (*)(int16_t kind, int16_t mode, int16_t pen, int16_t topMaterial,
                                   int16_t bottomMaterial, int16_t sideMaterial, int32_t n, double* x, double* y,
                                   int16_t* status, double h, double radius, int16_t segments, const Transf* tr,
                                   BodyBuildState* st);
using MakeFPrismProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material1, int16_t material2,
                                   int16_t material3, int16_t material4, int32_t n, double* x, double* y,
                                   int16_t* status, double v6, double v7, double v8, int16_t segments,
                                   const Transf* tr, BodyBuildState* st);
using MakePyramidProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, int32_t n, double* x, double* y,
                                    int16_t* status, double zero1, double zero2, double h, int16_t mask,
                                    const Transf* tr, BodyBuildState* st);
using MakeRevolveProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, int32_t n, double* x, double* y,
                                    int16_t* status, double angle, int16_t flags, int16_t segments,
                                    const Transf* tr, BodyBuildState* st);
using MakeSweepProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, int32_t n, double* x, double* y,
                                  int16_t* status, int32_t m, double* px, double* py, double* pz, double angle,
                                  double scale, int16_t mask, const Transf* tr, BodyBuildState* st);
using MakeTubeProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, int32_t n, double* x, double* y,
                                 int16_t* status, int32_t m, double* px, double* py, double* pz, double* pangles,
                                 int16_t mask, const Transf* tr, BodyBuildState* st);
using MakeRuledProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, int32_t n, double* x1, double* y1,
                                  int16_t* status, double* x2, double* y2, double* z2, uint8_t checkFlag,
                                  int16_t mask, const Transf* tr, BodyBuildState* st);
using MakeMeshProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, double a, double b, int32_t nx,
                                 int32_t ny, double* z, int16_t mask, const Transf* tr, BodyBuildState* st);
using MakeCoonsProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, int32_t n, int32_t m,
                                  double* values, int16_t mask, const Transf* tr, BodyBuildState* st);
// WALL_: four materials, numbers 1..6, flag 8, flags 9..14, numbers 15..18, the openings.
using MakeWallProc = int16_t (*)(int16_t mode, int16_t pen, const int16_t* materials, const double* numbers,
                                 int16_t flag8, const int16_t* flags, const double* numbers2, int32_t n,
                                 double* openings, int16_t* openingFlags, const Transf* tr, BodyBuildState* st);
// CWALL_ and BWALL_: four materials, numbers 4..10, the segment count, four integers, holes and lines.
using MakeCWallProc = int16_t (*)(int16_t mode, int16_t pen, const int16_t* materials, const double* numbers,
                                  int16_t segments, const int16_t* integers, int32_t n, double* holes,
                                  int16_t* holeCodes, int32_t m, double* lines, const Transf* tr,
                                  BodyBuildState* st);
using MakeBinaryProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, const QZLSource* source, int16_t i1,
                                   int16_t i2, int16_t i3, int16_t shading, const Transf* tr, BodyBuildState* st);
using MakeText3DProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, int16_t style, const char* text,
                                   double n1, double n2, int16_t segments, const Transf* tr, BodyBuildState* st);
using MakeLightProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, double red, double green,
                                  double blue, int16_t shadow, double radius, double angle1, double angle2,
                                  double v8, double v9, double v10, double v11, const Transf* tr,
                                  BodyBuildState* st);
// The picture is the part source's picture number index, or the picture part source (index -1).
using MakePictureProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, const QZLSource* source,
                                    int16_t index, double width, double height, int16_t mask, const Transf* tr,
                                    BodyBuildState* st);

// Body description primitives.
using PutVertProc = int16_t (*)(const Transf* tr, double x, double y, double z, BodyBuildState* st);
using PutVectProc = int16_t (*)(const Transf* tr, BodyBuildState* st, double x, double y, double z);
using PutEdgeProc = int16_t (*)(int16_t pen, int32_t from, int32_t to, int32_t pgon1, int32_t pgon2,
                                int16_t status, BodyBuildState* st);
using PutPgonProc = int16_t (*)(int16_t pen, int16_t material, int16_t texture, int32_t n, const int32_t* edges,
                                int32_t vect, int16_t status, int16_t flip, BodyBuildState* st);
using PutPipgProc = int16_t (*)(const QZLSource* picture, int16_t mask, double width, double height,
                                BodyBuildState* st);
using PutCoorProc = int16_t (*)(int16_t wrap, int32_t r1, int32_t r2, int32_t r3, int32_t r4,
                                BodyBuildState* st);
using PutLineProc = int16_t (*)(int16_t pen, int32_t from, int32_t to, int32_t chain, BodyBuildState* st);
using PutTriProc = int16_t (*)(int16_t pen, int16_t material, int32_t a, int32_t b, int32_t c, int32_t* edgesAdded,
                               int32_t* vectsAdded, BodyBuildState* st);
using ReplayBinaryProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, const QZLSource* source,
                                     int16_t i1,
                                     int16_t i2, int16_t i3, int16_t shading, FlushBody3DProc flush,
                                     PutVertProc putVert, PutVectProc putVect, PutEdgeProc putEdge,
                                     PutPgonProc putPgon, DefineMaterialProc defineMaterial,
                                     DefineAttrProc defineFill, PutPipgProc putPipg, PutCoorProc putCoor,
                                     const Transf* tr, BodyBuildState* st);

// 2D output and text.
using DrawHotspot2Proc = int16_t (*)(int16_t mode, int16_t pen, double x, double y, const Transf* tr,
                                     BodyBuildState* st);
using DrawLine2Proc = int16_t (*)(int16_t mode, int16_t pen, int16_t lineType, double x1, double y1, double x2,
                                  double y2, const Transf* tr, BodyBuildState* st);
using DrawArc2Proc = int16_t (*)(int16_t mode, int16_t pen, int16_t lineType, int16_t fill, double r,
                                 double start, double end, int16_t segments, const Transf* tr, BodyBuildState* st);
using DrawCircle2Proc = int16_t (*)(int16_t mode, int16_t pen, int16_t lineType, int16_t fill, double r,
                                    int16_t segments, const Transf* tr, BodyBuildState* st);
using DrawSpline2Proc = int16_t (*)(int16_t mode, int16_t pen, int16_t lineType, int32_t n, double* x, double* y,
                                    double* angles, int16_t flag, double* lengths1, double* lengths2,
                                    const Transf* tr, BodyBuildState* st);
using DrawPoly2Proc = int16_t (*)(int16_t mode, int16_t pen, int16_t lineType, int16_t fill, int16_t fillFlags,
                                  int16_t fillPen, int32_t n, double* x, double* y, double* arcs, int16_t* status,
                                  const Transf* tr, BodyBuildState* st);
using DrawText2Proc = int16_t (*)(int16_t mode, int16_t pen, int16_t style, const char* text, double x, double y,
                                  double width, int16_t code, const Transf* tr, BodyBuildState* st);
using MeasureTextProc = double (*)(int16_t style, const char* text);
using GetStyleHeightProc = double (*)(const char* fontName, double face, double slant, double size);
using DrawFragment2Proc = int16_t (*)(int16_t flag, int16_t fragment, int16_t pen, int16_t lineType, int16_t fill,
                                      const Transf* tr);
using Project2BeginProc = int16_t (*)(int16_t code, int16_t flags, double value, const Transf* tr);
using Project2RunProc = int16_t (*)(const QZLSource* source, void* savedA, void* savedB, int16_t pen,
                                    int32_t elemUnId, const char* mainId);
using Project2EndProc = int16_t (*)(int16_t mode, int16_t pen, int16_t lineType);

// Properties.
using HostVoidProc = int16_t (*)();  // begin and end callbacks without arguments
using PutDescriptorProc = int16_t (*)(const char* text, int16_t position);
using PutComponentProc = int16_t (*)(const char* name, const char* unit, double quantity, int16_t flag,
                                     int16_t position, int16_t typeCode);
using GetSurfVol3DProc = int16_t (*)(double v1, double v2, double v3, double* surface, double* volume);

// File channels.
using OpenChannelProc = int16_t (*)(const char* filter, const char* name, const char* param, int16_t* channel);
using InputChannelProc = int16_t (*)(int16_t channel, const char* recordId, const char* fieldId, int32_t n,
                                     double* numbers, tb::Handle texts, int16_t* types, int32_t* count);
// kinds: per value its 1-based place among the numbers, or -(offset + 1) of its text in texts.
using OutputChannelProc = int16_t (*)(int16_t channel, const char* recordId, const char* fieldId, int32_t n,
                                      const double* numbers, tb::Handle texts, const int32_t* kinds);
using CloseChannelProc = int16_t (*)(int16_t channel);

// User interface page.
using UISizeProc = int16_t (*)(double width, double height);
using UIButtonProc = int16_t (*)(int16_t kind, int16_t style, const char* text, double x, double y, double width,
                                 double height);
using UIInfieldProc = int16_t (*)(int16_t style, const char* name, const char* text, double x, double y,
                                  double width, double height);
using UIOutfieldProc = int16_t (*)(int16_t style, const char* text, int16_t isComponent, double value,
                                   const char* valueText, double x, double y, double width, double height);

// Value lists.
using PutValuesProc = int16_t (*)(uint8_t mode, const char* name, int32_t n, const double* numbers,
                                  tb::Handle texts);

// Editor.
using ShowStopPositionProc = int16_t (*)(int16_t kind, const void* position);

// A slot's number is its position here, and GetHostSlot finds it by offset alone: GetMaterialName
// is slot 18 and lies 17 pointers in, 136 bytes with 8-byte pointers. Inserting, removing or
// moving a member therefore also means changing kSlotNames, and kHostSlotCount if the number of
// members changes. No signature takes the environment record, so a callback that needs the run's
// head must get at it some other way.
struct HostCallbacks {
  // The buffer comes without its size, so the caller has to provide room for the longest text.
  // False is the end marker for code that walks a list by rising n.
  GetStrfTextProc GetStrfText;                      // 1
  // Has the same signature as the slot before it, so exchanging the two would compile. The
  // difference shows only on a missing item, where this one may leave a fallback text in the
  // buffer.
  GetIndStrProc GetIndStr;
  PutReportLineProc PutReportLine;
  // The parameters are an untyped block, so paramLen has to travel with the pointer.
  ResetWarningsProc ResetWarnings;
  // The position is a range of lines, first and last, which lets one message cover a statement
  // spread over several lines.
  PutWarningProc PutWarning;                        // 5
  // Takes the same five leading arguments as PutWarning plus an extra number, so one function
  // cannot serve both slots directly.
  PutErrorProc PutError;
  // The value itself is the return value, which leaves no separate code for reporting a failure.
  GetModelSizeProc GetModelSize;
  GetColorValueProc GetColorValue;
  // Five results come back through pointers. The three int16_t pointers have the same type, so
  // passing the unit and a precision in the wrong order goes unnoticed by the compiler.
  GetDimFormatProc GetDimFormat;
  // Fills two buffers whose sizes are not passed, and answers with a bool where the neighbouring
  // slots return an int16_t code.
  GetZoneCategoryProc GetZoneCategory;              // 10
  GetPlanNameProc GetPlanName;
  GetCurStoryNameProc GetCurStoryName;
  // The script kind is an argument of its own because the callback has no access to the record's
  // ScriptKind. The index and the name both come back through pointers.
  FindOpeningByUnIdProc FindOpeningByUnId;
  GetCleanIntersectionsProc GetCleanIntersections;
  // The caller owns all the text storage, 8 * 256 = 2048 bytes. The pointer array is const, so the
  // callback can fill the texts but not redirect them.
  GetZoneRelationsProc GetZoneRelations;            // 15
  // Carries two independent lists: n belongs to values and textureCount to textureValues. The mode
  // widens from the record's uint8_t DefineMode to int16_t here.
  DefineMaterialProc DefineMaterial;
  // The four Find slots for materials, fills, line types and styles share one type, so a driver
  // that puts a lookup in the wrong one gets no compile error. The int16_t result is all that
  // comes back, since there is no output parameter.
  FindAttrProc FindMaterial;
  // Goes the opposite way to FindMaterial, from an index to a name, and writes into a buffer whose
  // size is not passed.
  GetAttrNameProc GetMaterialName;
  // Shares its type with DefineLineType, so the two can be mixed up silently. The handle holds
  // doubles, and n tells how many there are.
  DefineAttrProc DefineFill;
  FindAttrProc FindFill;                            // 20
  GetAttrNameProc GetFillName;
  CheckMaterialArgsProc CheckMaterialArgs;
  // Has the signature of CheckMaterialArgs, but these are separate slots and each must be filled
  // on its own.
  CheckMaterialArgsProc GetMaterialTextureArg;
  DefineAttrProc DefineLineType;
  FindAttrProc FindLineType;                        // 25
  GetAttrNameProc GetLineTypeName;
  // Unlike the other names, fontName is not const: the callback may write to it, so the caller
  // must pass a writable buffer and not a string literal.
  DefineStyleProc DefineStyle;
  FindAttrProc FindStyle;
  GetAttrNameProc GetStyleName;
  // BodyBuildState is only declared in this header, so code that sees nothing more can pass the
  // pointer along but cannot look inside. The same state pointer runs through the body slots below
  // and ties their output to one solid.
  BodyStateProc BeginBody3D;                        // 30
  BodyStateProc EndBody3D;
  BodyStateProc ResetBody3D;
  // The second argument is unused but still part of the type, so this slot cannot be exchanged
  // with the BodyStateProc slots around it. ReplayBinary also takes a function of this type as an
  // argument.
  FlushBody3DProc FlushBody3D;
  // Has neither a transformation nor a builder state, unlike the generators that follow.
  MakeVocaProc MakeVoca;
  // Parameters travel in a handle with a length, where ResetWarnings takes a raw pointer. The
  // transformation is passed but no builder state.
  HostCallMacroProc HostCallMacro;                  // 35
  MakeLinProc MakeLin;
  // The unused int32_t between lineType and the centre has to be supplied, or the arguments after
  // it would shift by one place. MakeCircle3D has the same gap.
  MakeArcProc MakeArc;
  MakeCircle3DProc MakeCircle3D;
  MakeRectProc MakeRect;
  MakeBlockProc MakeBlock;                          // 40
  // MakeCylind, MakeEllips and MakeCone share this type, with the height before the radius. A
  // height of 3 and a radius of 1 are passed as 3, 1; the reversed pair compiles and builds a
  // different shape.
  MakeRoundProc MakeCylind;
  MakeFrustumProc MakeFrustum;
  MakeSphereProc MakeSphere;
  MakeRoundProc MakeEllips;
  MakeRoundProc MakeCone;                           // 45
  // The angle stands between the two radii, and each of the two segment counts is separate, so
  // none of these neighbours can be swapped without changing the result.
  MakeElbowProc MakeElbow;
  // The count is passed by pointer and the coordinate arrays are not const, so the polygon can be
  // rewritten in place. After the call the caller has to use the returned n and not the one it
  // passed in. The three status arrays accompany the points, while reversed and problem carry
  // findings back.
  CheckPolygonProc CheckPolygon;
  // The points and the direction are const, so nothing is rewritten here, in contrast to
  // CheckPolygon. A fault is described through problem in addition to the return code.
  CutWithPlanesProc CutWithPlanes;
  // The coordinate, flag and status arrays are writable, so a caller that needs its values again
  // must keep a copy. Only edgeMaterials is protected by const.
  MakePrismProc MakePrism;
  MakeBPrismProc MakeBPrism;                        // 50
  MakeFPrismProc MakeFPrism;
  MakePyramidProc MakePyramid;
  MakeRevolveProc MakeRevolve;
  // Two separate counts are in play: n governs x, y and status, while m governs px, py and pz. One
  // angle and one scale serve the entire sweep.
  MakeSweepProc MakeSweep;
  // Differs from MakeSweep in taking an array of angles, pangles, beside the path coordinates
  // instead of a single angle and scale.
  MakeTubeProc MakeTube;                            // 55
  // Both curves share the one count n, so they must have equally many points. The first has only x
  // and y with a status, the second all three coordinates.
  MakeRuledProc MakeRuled;
  // The z array has no length of its own; its size follows from nx and ny, which must therefore
  // match what the caller allocated.
  MakeMeshProc MakeMesh;
  MakeCoonsProc MakeCoons;
  // The arrays come without lengths, so their sizes are fixed by convention: numbers holds
  // parameters 1 to 6, flags 9 to 14 and numbers2 15 to 18, that is six, six and four entries.
  // Parameter 15 is thus numbers2[0]. Only the openings have a count, n.
  MakeWallProc MakeWall;
  // Here numbers holds parameters 4 to 10, which makes seven values, so an array laid out for
  // MakeWall does not fit. Holes and lines each have their own count, n and m.
  MakeCWallProc MakeCWall;                          // 60
  MakeBinaryProc MakeBinary;
  // Nine callbacks are handed over as arguments, from the flush to PutCoor, each with the type of
  // a slot in this block. The replayed body can thus be sent through these functions without the
  // callee seeing the record.
  ReplayBinaryProc ReplayBinary;
  MakeText3DProc MakeText3D;
  MakeLightProc MakeLight;
  // A null-terminated name is not among the arguments: the picture is picked by source and index
  // together, so the two must be set as a pair.
  MakePictureProc MakePicture;                      // 65
  BodyStateProc MarkBodyBase;
  // The builder state comes last here but directly after the transformation in PutVect, so the two
  // slots have different types even though they take the same values.
  PutVertProc PutVert;
  PutVectProc PutVect;
  // An edge refers to its end points and to two polygons by int32_t numbers, not by pointers, so
  // those numbers must agree with the numbering of the body under construction.
  PutEdgeProc PutEdge;
  // The n edge numbers are const and stay the caller's. The vector is given by number as well.
  PutPgonProc PutPgon;                              // 70
  PutPipgProc PutPipg;
  PutCoorProc PutCoor;
  PutLineProc PutLine;
  // Edges and vectors created along with the triangle are reported through edgesAdded and
  // vectsAdded, so that a caller counting them can keep its own numbering in step.
  PutTriProc PutTri;
  DrawHotspot2Proc DrawHotspot2;                    // 75
  // Shares its type with DrawRect2: the same four coordinates mean the ends of a line here and a
  // rectangle there, and the compiler cannot tell the slots apart.
  DrawLine2Proc DrawLine2;
  DrawLine2Proc DrawRect2;
  DrawArc2Proc DrawArc2;
  DrawCircle2Proc DrawCircle2;
  // The points come with an angle each, and two more arrays of lengths. With several double
  // pointers in a row, only their order tells them apart.
  DrawSpline2Proc DrawSpline2;                      // 80
  DrawPoly2Proc DrawPoly2;
  DrawText2Proc DrawText2;
  // Returns the measurement directly and takes a style number, whereas GetStyleHeight describes
  // the style by font name and numbers.
  MeasureTextProc MeasureText;
  GetStyleHeightProc GetStyleHeight;
  // Gets a transformation but no builder state, as do HostCallMacro and Project2Begin.
  DrawFragment2Proc DrawFragment2;                  // 85
  Project2BeginProc Project2Begin;
  // The two saved pointers are untyped, so the caller and the callback must agree on what lies
  // behind them. Project2Begin takes the transformation, which is not passed again here.
  Project2RunProc Project2Run;
  Project2EndProc Project2End;
  // Eight slots have this argument-free type: the begin and end pairs for properties, channels,
  // the UI page and value lists. Filling Begin and End the wrong way round compiles without
  // complaint.
  HostVoidProc BeginProps;
  HostVoidProc EndProps;                            // 90
  PutDescriptorProc PutDescriptor;
  PutComponentProc PutComponent;
  // Surface and volume are returned through pointers because the return value is taken up by the
  // int16_t code.
  GetSurfVol3DProc GetSurfVol3D;
  HostVoidProc BeginChannels;
  HostVoidProc EndChannels;                         // 95
  // The channel number comes back through a pointer and is then the key for InputChannel,
  // OutputChannel and CloseChannel, so this call has to precede them.
  OpenChannelProc OpenChannel;
  // Asks for n values and reports through count how many arrived, which may differ. Numbers, texts
  // and types are separate stores, so a value has to be looked up according to its type.
  InputChannelProc InputChannel;
  // The sign in kinds tells numbers from texts: 3 means numbers[2], -1 the text at offset 0 and -6
  // the text at offset 5. Adding 1 before negating keeps offset 0 distinct, so zero stands for
  // neither.
  OutputChannelProc OutputChannel;
  CloseChannelProc CloseChannel;
  HostVoidProc BeginUI;                             // 100
  HostVoidProc EndUI;
  UISizeProc UISize;
  UIButtonProc UIButton;
  // Takes the name as well as the text, whereas UIOutfield has no name and brings its value as
  // both a number and a text.
  UIInfieldProc UIInfield;
  UIOutfieldProc UIOutfield;                        // 105
  HostVoidProc BeginValues;
  HostVoidProc EndValues;
  // The mode is a uint8_t like DefineMode in the record, not the int16_t of the definition slots.
  // Numbers come as a const array and texts in a handle.
  PutValuesProc PutValues;
  // As the last member it fixes the slot count; anything appended after it changes the size that
  // the assertion below checks.
  ShowStopPositionProc ShowStopPosition;            // 109
};

// Bounds the 1-based numbers accepted by GetHostSlot and GetHostSlotName and sizes the name table,
// so it has to change together with the struct.
constexpr int32_t kHostSlotCount = 109;
// With 8-byte pointers this demands 872 bytes. It catches an added or dropped slot and any
// padding, which would break the offset arithmetic in GetHostSlot, but not two slots that have
// changed places.
static_assert(sizeof(HostCallbacks) == kHostSlotCount * sizeof(void*), "one pointer per slot, nothing between");

// Leaves room for 255 characters and the terminating zero.
constexpr int32_t kHostTextSize = 256;

// Consists of plain data only, which is what allows clearing it with memset and copying it as a
// block. With 8-byte pointers the head takes 532 bytes and the callbacks start at 536, so four
// bytes of padding lie between them.
struct QZLHostEnv {
  // Written by ClearHostEnv after the zeroing, so a record that was merely zeroed holds 0 here.
  int32_t EnvVersion;            // always 1
  char ProgramName[kHostTextSize];
  char MainId[kHostTextSize];    // identifier text of the placed element, or empty
  int32_t ElemUnId;              // unique id of the element being evaluated, 0 when none
  int32_t BodyLimit;             // body count limit of the per-body switch
  uint8_t DefineMode;            // handed unchanged to the definition slots and PutValues
  // Stays 0 after InitTextHostEnv, so a driver that wants a checking run has to set it afterwards.
  uint8_t CheckMode;             // the run only checks the script
  // Stored as given: InitTextHostEnv does not test that the number is one of the kinds.
  int16_t ScriptKind;            // QZLScriptKind
  int32_t HostFlags;             // option bits (3D settings bits 1 and 2)
  // Its address is the base from which GetHostSlot counts. After ClearHostEnv each slot is null,
  // so a driver fills in only those it serves.
  HostCallbacks callbacks;
};

// Reordering slots leaves the record's size unchanged, so this number is the one field by which
// two layouts could be told apart.
constexpr int32_t kHostEnvVersion = 1;

// Zeroes the record and sets the version.
void ClearHostEnv(QZLHostEnv* env);
// The slot with 1-based number n as an untyped pointer (nil outside 1..109); lets tests and drivers
// walk the block in its order.
void* GetHostSlot(const QZLHostEnv* env, int32_t n);
// The name of slot n (1..109), or "" outside.
const char* GetHostSlotName(int32_t n);

// The host's text slots over the program's resources. GetStrfText answers an empty text and false for
// a missing item, so that name lists end there; GetIndStr keeps the resources' fallback text.
bool HostGetStrfText(char* buf, int16_t listId, int16_t n);
// Passes on both the text and the result of GetIndStr as they are. Unlike HostGetStrfText it
// neither tests buf nor empties it on failure, so callers must supply a real buffer.
bool HostGetIndStr(char* buf, int16_t listId, int16_t n);
// A zeroed record of the given script kind with only the two text slots filled (compiling, checks).
void InitTextHostEnv(QZLHostEnv* env, int16_t scriptKind);
