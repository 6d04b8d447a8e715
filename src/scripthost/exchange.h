// The drawing conversions of the drawing-exchange add-on: the add-on reads an exchange drawing and
// hands what it finds to the host through a callback table (QZLConvTable) that the host fills once per
// pass: the 2D pass flattens the drawing into 2D records of the part output (scripthost/
// part_receivers.h), the bodies pass builds 3D bodies through the body builder, the text pass writes
// QZL 3D script text (scripthost/qzl_text_writer.h).
//
// ConvertDrawingToParts makes library parts of the drawing's blocks (the part-output entries are
// filled), ConvertDrawing converts it into the current drawing. The add-on's own four entries and the
// conversion settings are reached through ExchangeHooks, filled by the add-on manager.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "geom/transformations.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/quickdraw_types.h"
#include "script/host_env.h"
#include "scripthost/conv_mesh.h"

// Entry types of the table that the body slots of the script host do not already give.
using ConvDrawingInfoProc = int16_t (*)(const double* spacings, int32_t offsetA, int32_t offsetB);
using ConvExtentProc = int16_t (*)(double x1, double y1, double x2, double y2);
using ConvLayerProc = int16_t (*)(const char* name, int32_t flags);
using ConvLineTypeProc = int16_t (*)(const char* name, int32_t count, const double* values, double scale);
using ConvNearestMaterialProc = int16_t (*)(const tb::RGBColor* colour);
using ConvPartEndProc = int16_t (*)(const char* name);
using ConvPlacePartProc = int16_t (*)(int16_t pen1, int16_t pen2, const char* name, int32_t parCount,
                                      tb::Handle params, const Transf* tr);
using ConvGroupBeginProc = int16_t (*)(const char* name, int32_t value1, int32_t value2);
using ConvHotspotProc = int16_t (*)(int16_t value1, int16_t value2, double x, double y, double z, const Transf* tr);
// A three- or four-point face: fill pen and fill (no fill for a fill pen of 0 or less), visibility
// bit i set: edge i hidden.
using ConvFaceProc = int16_t (*)(int16_t pen, int16_t material, int16_t fillPen, int16_t fill, int32_t n,
                                 const Coord3D* points, uint16_t hidden, const Transf* tr, BodyBuildState* st);
using ConvPolyFillProc = int16_t (*)(int16_t fillPen, int16_t fill, int32_t n, const Coord3D* points,
                                     const Transf* tr);
using ConvTextProc = int16_t (*)(int16_t pen, const char* text, double x, double y, double z, double angle,
                                 const Transf* tr);
using ConvSplineProc = int16_t (*)(int16_t pen, int32_t n, const Coord3D* points, Coord3D startTangent,
                                   Coord3D endTangent, const Transf* tr);
// Arcs about (cx, cy), angles in radians: a band of height h along the arc, and a ring segment whose
// width changes from width1 to width2 (filled in the 2D pass when the fill pen is positive, extruded by h
// in the bodies pass).
using ConvThickArcProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, double cx, double cy, double h,
                                     double r, double start, double end, int16_t segments, const Transf* tr,
                                     BodyBuildState* st);
using ConvWideArcProc = int16_t (*)(int16_t mode, int16_t pen, int16_t material, int16_t fillPen, double cx,
                                    double cy, double h, double r, double start, double end, double width1,
                                    double width2, int16_t segments, const Transf* tr, BodyBuildState* st);
// The grid mesh: GenConvMesh (scripthost/conv_mesh.h), the same in every pass.
using ConvMeshProc = decltype(&GenConvMesh);

// The table in the order the add-on reads it; an empty entry is one the pass does not serve.
struct QZLConvTable {
  uint8_t first;    // 0
  uint8_t ConvIs3D;  // 0 in the 2D pass, 1 in the bodies and text passes
  uint16_t word1Rest;
  uint32_t word2;
  uint32_t ConvTextFrames;  // the framed-text setting of the conversion into parts, else 0
  uint32_t word4;
  ConvDrawingInfoProc ConvDrawingInfo;
  ConvExtentProc ConvExtent;
  HostVoidProc ConvClearLayers;
  ConvLayerProc ConvLayerByName;
  ConvLineTypeProc ConvLineTypeByName;
  ConvNearestMaterialProc ConvNearestMaterial;
  HostVoidProc ConvSolidFill;
  HostVoidProc ConvOutputBegin;
  HostVoidProc ConvOutputEnd;
  HostVoidProc ConvPartBegin;
  ConvPartEndProc ConvPartEnd;
  ConvPlacePartProc ConvPlacePart;
  BodyStateProc ConvBodyBegin;
  BodyStateProc ConvBodyEnd;
  BodyStateProc ConvBodyReset;
  FlushBody3DProc ConvBodyFlush;
  uint32_t word20;
  CheckPolygonProc ConvPolyCheck;
  PutVertProc ConvVertex;
  PutVectProc ConvVector;
  PutEdgeProc ConvEdge;
  PutPgonProc ConvPolygon;
  ConvHotspotProc ConvHotspot;
  MakeLinProc ConvLine;
  ConvFaceProc ConvTriFace;
  ConvFaceProc ConvQuadFace;
  ConvPolyFillProc ConvPolyFill;
  MakeArcProc ConvArc;
  MakeCircle3DProc ConvCircle;
  ConvSplineProc ConvSpline;
  ConvTextProc ConvText;
  ConvTextProc ConvFramedText;
  MakeRoundProc ConvCylinder;
  ConvThickArcProc ConvThickArc;
  ConvWideArcProc ConvWideArc;
  ConvMeshProc ConvMesh;
  MakePrismProc ConvPrism;
  ConvGroupBeginProc ConvGroupBegin;
  HostVoidProc ConvGroupEnd;
  uint32_t word43;
  HostVoidProc ConvDrawingBegin;
  uint32_t ConvSetting1;
  uint32_t ConvSetting2;
};

// The conversion settings of one of the two conversions.
struct ConvSettings {
  bool matchMaterials;  // the nearest material entry is served
  uint8_t framedText;   // conversion into parts: texts with frames (0 off)
  uint32_t setting1, setting2;
  // Conversion into parts: bit 1 2D only, bit 2 2D and bodies, bit 4 2D and text, the first set one
  // deciding (none: 2D only).
  uint32_t passBits;
  // Conversion into the drawing: the bodies pass when set, else the text pass.
  bool bodiesPass;
};

struct ExchangeHooks {
  // The add-on's entries: 0, or the failure that ends the conversion.
  int16_t (*ExchBegin)(const tb::FSSpec* fileRef, bool commandFlag, uint32_t setting1, uint32_t setting2);
  int16_t (*ExchSetTable)(const QZLConvTable* table);
  int16_t (*ExchConvert)(const char* message);
  int16_t (*ExchEnd)();
  // The settings of the conversion into parts (toParts) or into the drawing; false: the defaults.
  bool (*GetConvSettings)(bool toParts, ConvSettings* settings);
  // Takes the part just made by a bodies or text pass, the part of the library named name: its 3D
  // section from the bodies made (text nil) or its 3D script text (the handle stays the caller's).
  int16_t (*SaveOutputPart3D)(const char* name, tb::Handle text);
};
void SetExchangeHooks(const ExchangeHooks* hooks);
const ExchangeHooks& GetExchangeHooks();

enum class ConvPass { k2D, kBodies, kText };
// Fills the table for one pass of one conversion.
void FillConvTable(QZLConvTable* table, ConvPass pass, bool toParts, const ConvSettings& settings);

// The two conversions (fileRef names the drawing, commandFlag is true for the add-on's second
// command): 0, or the first failure. The add-on's end entry runs also after a failed begin.
int16_t ConvertDrawing(const tb::FSSpec* fileRef, bool commandFlag);
int16_t ConvertDrawingToParts(const tb::FSSpec* fileRef, bool commandFlag);
