/* The exchange interface of Murvidax (DXF and DWG add-ons, type 2 sub-kind 1): the record of an
 * exchange call, the add-on's function table and the records the host and the add-on hand each
 * other. Included by murvidax_addon.h.
 *
 * Saving: the host fills the table through GetExportedFuncAddrs and then drives it: ExchBegin,
 * the header, table, block and entity sections, ExchEnd, ExchFinish. The add-on fills blank records
 * of each kind (ExchNewTableEntry, ExchNewEntity); the host sets the fields below and hands them back.
 * Reading: ExchReadBegin opens the file and checks it whole; ExchReadSetTable gives the host's
 * receivers; ExchReadConvert hands every entity of the drawing to them; ExchReadEnd closes.
 *
 * Records are laid out with 4-byte packing at the offsets given; coordinates are 3D points of
 * three doubles in drawing units (one unit is the unit size of ExchBegin, in metres); angles are in
 * radians. */
#ifndef MURVIDAX_EXCHANGE_H
#define MURVIDAX_EXCHANGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The environment record's file slots (AddOnEnvRec) as an add-on calls them: 0 or an error. */
typedef int16_t (*MXReadFileRefProc)(int16_t ref, int32_t count, void* dest);
typedef int16_t (*MXWriteFileRefProc)(int16_t ref, int32_t count, const void* src);
typedef int16_t (*MXGetFileRefEOFProc)(int16_t ref, int32_t* length);
typedef int16_t (*MXSetFileRefPosProc)(int16_t ref, int32_t position);

/* The record of one exchange call (exchange operation 1 save, 2 open, 3 read as a model). */
typedef struct ExchAddOnCall {
  int16_t (*getExported)(void* exported);
  int16_t (*setImported)(const void* imported);
  int16_t kind;      /* 60 DXF, 61 DWG */
  int16_t addOnFile; /* file reference of the add-on file */
  int16_t document;  /* file reference of the file to write or read */
  int16_t zero;
  void* data;        /* handle of the add-on's project data, or null */
  char title[64];    /* empty for the DXF add-ons */
} ExchAddOnCall;

/* Section codes of ExchBeginSection. */
#define MX_DXF_HEADER 3
#define MX_DXF_TABLES 5
#define MX_DXF_BLOCKS 6
#define MX_DXF_ENTITIES 7

/* Formats of ExchBegin. */
#define MX_DXF_TEXT 1
#define MX_DXF_BINARY 2
#define MX_DWG 3

/* Table kinds. */
#define MX_DXF_VPORT 30
#define MX_DXF_LTYPE 31
#define MX_DXF_LAYER 32
#define MX_DXF_STYLE 33
#define MX_DXF_VIEW 34
#define MX_DXF_APPID 36

/* Entity kinds. */
#define MX_DXF_POINT 40
#define MX_DXF_LINE 41
#define MX_DXF_CIRCLE 42
#define MX_DXF_ARC 43
#define MX_DXF_SOLID 45
#define MX_DXF_TEXT_ENTITY 46
#define MX_DXF_BLOCK 48
#define MX_DXF_BLOCK_END 49
#define MX_DXF_INSERT 50
#define MX_DXF_ATTDEF 51
#define MX_DXF_ATTRIB 52
#define MX_DXF_POLYLINE 53
#define MX_DXF_VERTEX 54
#define MX_DXF_SEQEND 55
#define MX_DXF_VIEWPORT 58

#pragma pack(push, 4)

/* The header record (216 bytes). */
typedef struct DXFHeaderRec {
  int16_t version;      /* +0 format version: 12 */
  int16_t zero2;
  int32_t zero4;
  int32_t value8;       /* +8 */
  int32_t space;        /* +12 1 model space, 0 paper space */
  double createdDay;    /* +16 the creation date's whole Julian day */
  double created;       /* +24 the creation date as a Julian day */
  int32_t value32;      /* +32 */
  int32_t value36;      /* +36 */
  double unitFactor;    /* +40 */
  double insBase[3];    /* +48 the insertion base */
  double extLow[3];     /* +72 the drawing extent's lower-left corner */
  double extMin[2];     /* +96 the drawing extent */
  double extMax[2];     /* +112 */
  int32_t value128;     /* +128 */
  int32_t zero132;
  double paperBase[3];  /* +136 */
  double paperLow[3];   /* +160 */
  double limMin[2];     /* +184 the drawing limits */
  double limMax[2];     /* +200 */
} DXFHeaderRec;

/* A table entry (640 bytes). A text style entry carries the add-on's style record from +8. */
typedef struct DXFTableEntry {
  int16_t kind;         /* +0 table kind */
  int16_t number;       /* +2 the add-on's own */
  int32_t zero4;
  uint8_t zero8;
  uint8_t ownLayer;     /* +9 after ExchPenLayer: 1 when the pen wants a layer of its own */
  uint8_t zero10[6];
  char name[32];        /* +16 */
  int32_t flags;        /* +48 layer: 4 locked */
  int32_t zero52;
  union {               /* +56 */
    struct {
      int16_t colour;   /* +56 colour number, negative: layer off */
      int16_t lineType; /* +58 line type entry */
    } layer;
    struct {
      uint8_t snapOn, gridOn; /* +56, +57 */
      uint8_t zero58[38];
      double centre[2];       /* +96 */
      double zero112[2];
      double snap[2];         /* +128 */
      double grid3, grid1;    /* +144, +152 */
      double zero160[6];
      double height;          /* +208 */
      double aspect;          /* +216 width / height */
    } vport;
    struct {
      uint8_t zero56[8];
      double height, width;   /* +64, +72 */
      double centre[2];       /* +80 */
      double dir[3];          /* +96 0, 0, 1 */
      double zero120[3];
      double lens;            /* +144 */
    } view;
    struct {
      char description[32];   /* +56 */
      int32_t count;          /* +88 dashes, at most 13 */
      int32_t zero92;
      double length;          /* +96 the pattern's length */
      double dashes[13];      /* +104 positive: drawn, negative: a gap */
    } ltype;
    struct {                  /* a text style: the add-on's DXFStyleRec from +8 */
      char fontFile[64];      /* +56 */
      char fontName[256];     /* +120 */
      double height;          /* +376 fixed height, 0 none */
      double widthFactor;     /* +384 */
      double oblique;         /* +392 radians */
      int16_t font;           /* +400 */
    } style;
    uint8_t bytes[584];
  } u;
} DXFTableEntry;

/* The add-on's text style record (ExchGetStyle): the host copies its first 600 bytes into a style
 * table entry from +8 (so its name lands at the entry's +16) and stores the entry's number back at
 * +600. A text whose font has a style names it by that entry number (ExchTextStyle). */
typedef struct DXFStyleRec {
  uint8_t zero0[8];
  char name[32];        /* +8 the style's name in the file */
  int32_t flags;        /* +40 */
  int32_t zero44;
  char fontFile[64];    /* +48 the font file the style names */
  char fontName[256];   /* +112 the program's name of the font */
  double height;        /* +368 fixed height, 0 none */
  double widthFactor;   /* +376 */
  double oblique;       /* +384 radians */
  int16_t font;         /* +392 the program's font id */
  uint8_t zero394[206];
  int16_t entry;        /* +600 the style table entry, set by the host (0 until then) */
} DXFStyleRec;

/* Kind-specific data of an entity, from +76 of the entity record. */
typedef struct DXFPointData { int32_t zero0; double pt[3]; } DXFPointData;
typedef struct DXFLineData { int32_t zero0; double p1[3]; double p2[3]; } DXFLineData;
typedef struct DXFArcData {
  int32_t zero0;
  double centre[3];     /* +4 */
  double radius;        /* +28 */
  double begAng;        /* +36 arcs */
  double endAng;        /* +44 */
} DXFArcData;
typedef struct DXFSolidData { int32_t zero0; double corners[4][3]; } DXFSolidData;
typedef struct DXFTextData {
  int32_t zero0;
  double ins[3];        /* +4 insertion point */
  double align[3];      /* +28 alignment point */
  double height;        /* +52 */
  double widthFactor;   /* +60 */
  double rotation;      /* +68 */
  double oblique;       /* +76 */
  int16_t hJust;        /* +84 0 left, 1 centre, 2 right */
  int16_t vJust;        /* +86 0 base line, 1 bottom, 2 middle, 3 top */
  int16_t style;        /* +88 style entry */
  int16_t zero90;
  char tag[32];         /* +92 attributes */
  char text[256];       /* +124 Windows-1252, ending in a zero */
} DXFTextData;
typedef struct DXFBlockData {
  uint8_t zero0[72];
  char name[32];        /* +72 */
  char name2[32];       /* +104 */
  int32_t zero136;
  int32_t flags;        /* +140 1 anonymous, 2 attribute definitions, 4 external reference, 64 referenced */
  double base[3];       /* +144 */
  char path[256];       /* +168 external reference */
  uint8_t zero424[8];
} DXFBlockData;
typedef struct DXFInsertData {
  int32_t zero0;
  int32_t attribsFollow; /* +4 */
  int32_t block;         /* +8 block number */
  double pt[3];          /* +12 */
  double scale[3];       /* +36 */
  double rotation;       /* +60 */
  uint8_t zero68[32];
  double zero100;        /* +100 */
} DXFInsertData;
typedef struct DXFPolylineData {
  int32_t zero0;
  int32_t vertsFollow;  /* +4 1 */
  int32_t closed;       /* +8 1 when closed */
  uint8_t zero12[24];
  double startWidth;    /* +36 */
  double endWidth;      /* +44 */
} DXFPolylineData;
typedef struct DXFVertexData {
  int32_t zero0;
  double pt[3];         /* +4 */
  double startWidth;    /* +28 */
  double endWidth;      /* +36 */
  double bulge;         /* +44 tan(arc angle / 4) */
} DXFVertexData;

/* An entity record (512 bytes). */
typedef struct DXFEntity {
  int16_t kind;         /* +0 entity kind */
  int16_t zero2;
  uint8_t zero4[8];
  int16_t layer;        /* +12 layer entry */
  int16_t lineType;     /* +14 line type entry; -1 by layer, -3 continuous, -4 by block */
  uint8_t zero16[18];
  int16_t colour;       /* +34 colour number: 0 by block, 256 by layer */
  uint8_t zero36[40];
  union {               /* +76 */
    DXFPointData point;
    DXFLineData line;
    DXFArcData arc;
    DXFSolidData solid;
    DXFTextData text;
    DXFBlockData block;
    DXFInsertData insert;
    DXFPolylineData polyline;
    DXFVertexData vertex;
    uint8_t bytes[436];
  } u;
} DXFEntity;

#pragma pack(pop)

/* The host's receivers of a reading (ExchReadSetTable). Every receiver answers 0 to go on; any other
 * value ends the conversion with that result. Layers and line types come first; blocks are resolved
 * by the add-on (their entities come placed by the inserts that use them) unless the host takes
 * blocks as parts (below), so every entity is in drawing units of the file's model space. */
typedef struct DXFReadTable {
  int16_t (*ReadLayer)(const char* name, int16_t colour, int32_t flags);
  int16_t (*ReadLine)(const char* layer, int16_t colour, const double p1[3], const double p2[3]);
  /* An arc (counter-clockwise from begAng to endAng) or, with fullCircle, a circle. */
  int16_t (*ReadArc)(const char* layer, int16_t colour, const double centre[3], double radius, double begAng,
                     double endAng, int16_t fullCircle);
  /* A polyline of n points (x, y, bulge of the segment that starts there). */
  int16_t (*ReadPolyline)(const char* layer, int16_t colour, int32_t n, const double* points, int16_t closed);
  int16_t (*ReadText)(const char* layer, int16_t colour, const double ins[3], double height, double rotation,
                      const char* text);
  /* An insert of a block, before the entities it places: its name, nesting depth (1 the outermost). */
  int16_t (*ReadInsert)(const char* block, int16_t depth);
  /* The receivers below may be nil. tableSize: the bytes of the table the host filled (an add-on
   * reads a receiver only when the table reaches it). */
  int32_t tableSize;
  /* A line type of the file's table: count dash lengths (positive dashes, negative gaps, 0 dots). */
  int16_t (*ReadLineType)(const char* name, int32_t count, const double* dashes);
  /* The line type of the entities that follow (the entity's own, else its layer's; "" continuous). */
  int16_t (*ReadEntityLineType)(const char* lineType);
  /* Blocks as parts: with these receivers a block inserted in the drawing is handed over once, its
   * entities in block coordinates (the base point at 0, 0) between ReadBeginBlock and ReadEndBlock,
   * all blocks between ReadBeginBlocks and ReadEndBlocks (before the entities of the drawing); each
   * insert of such a block is then ReadPlaceBlock, with the values of its attributes in the order of
   * the block's attribute definitions. ReadBeginBlocks answering -1 (no place for the parts) has the
   * blocks resolved into their entities instead; a block whose ReadEndBlock answers -1111 is not
   * placed. */
  int16_t (*ReadBeginBlocks)(void);
  int16_t (*ReadBeginBlock)(const char* name);
  int16_t (*ReadAttribDef)(const char* layer, int16_t colour, const char* tag, const char* prompt,
                           const char* value, const double ins[3], double height, double rotation,
                           int16_t invisible);
  int16_t (*ReadEndBlock)(const char* name);
  int16_t (*ReadEndBlocks)(void);
  int16_t (*ReadPlaceBlock)(const char* layer, int16_t colour, const char* block, const double ins[3],
                            double scaleX, double scaleY, double rotation, int32_t valueCount,
                            const char* const* values);
  /* A named view of the file: its box in drawing units. */
  int16_t (*ReadView)(const char* name, double x1, double y1, double x2, double y2);
  /* After the entities of a resolved insert (ReadInsert of the same depth came before them). */
  int16_t (*ReadInsertEnd)(const char* block, int16_t depth);
  /* An insert of an external reference (a block of flag 4, which holds nothing of its own): the
   * block's name, the path of the drawing it references, where it is placed in drawing units, its
   * scales (negative: mirrored) and rotation. Without this receiver such an insert places nothing. */
  int16_t (*ReadXRefInsert)(const char* layer, int16_t colour, const char* block, const char* path,
                            const double ins[3], double scaleX, double scaleY, double rotation);
} DXFReadTable;

/* ReadLayer's flags: bit 0 the layer is off or frozen, bit 1 locked. */
#define MX_DXF_LAYER_HIDDEN 1
#define MX_DXF_LAYER_LOCKED 2

/* Results of the reading entries. */
#define MX_DXF_BAD_FILE (-5060)    /* not a DXF file, or a damaged one */
#define MX_DXF_TOO_DEEP (-5061)    /* inserts nested too deep, or a block that inserts itself */

/* The add-on's function table: 40 slots, filled by GetExportedFuncAddrs. */
typedef struct DXFExchFuncs {
  int16_t (*ExchBegin)(int16_t document, int16_t templateRef, int16_t format, int16_t templateMode,
                       double unitSize);                                                   /* 0 */
  int16_t (*ExchEnd)(void);                                                                /* 1 */
  int16_t (*ExchBeginSection)(int16_t section);                                            /* 2 */
  int16_t (*ExchEndSection)(void);                                                         /* 3 */
  int16_t (*ExchGetTemplateHeader)(DXFHeaderRec* header);                                  /* 4 */
  int16_t (*ExchWriteHeader)(const DXFHeaderRec* header);                                  /* 5 */
  void (*ExchNewTableEntry)(DXFTableEntry* entry, int16_t kind);                           /* 6 */
  void (*ExchNewEntity)(DXFEntity* entity, int16_t kind);                                  /* 7 */
  void (*reserved8)(void);
  void (*reserved9)(void);
  int16_t (*ExchAddTableEntry)(const DXFTableEntry* entry, int16_t* number);               /* 10 */
  int32_t (*ExchFindTemplateBlock)(const char* name);                                      /* 11 */
  int16_t (*ExchBeginBlock)(const DXFEntity* block, int32_t* number);                      /* 12 */
  int16_t (*ExchEndBlock)(const DXFEntity* blockEnd);                                      /* 13 */
  void (*reserved14[7])(void);
  int16_t (*ExchAddEntity)(const DXFEntity* entity);                                       /* 21 */
  int16_t (*ExchReadBegin)(int16_t document, int16_t dwg);                                 /* 22 */
  int16_t (*ExchReadSetTable)(const DXFReadTable* table);                                  /* 23 */
  int16_t (*ExchReadConvert)(void);                                                        /* 24 */
  int16_t (*ExchReadEnd)(void);                                                            /* 25 */
  int16_t (*ExchFinish)(int16_t document, int16_t zero, int16_t result);                   /* 26 */
  void (*ExchLog)(int16_t code, const char* text);                                         /* 27 */
  const char* (*ExchSpecialName)(int16_t code);                                            /* 28 */
  void (*reserved29)(void);
  int16_t (*ExchNearestColor)(uint16_t red, uint16_t green, uint16_t blue);                /* 30 */
  int16_t (*ExchStyleCount)(void);                                                         /* 31 */
  void* (*ExchGetStyle)(int16_t zero, int16_t style);                                      /* 32 */
  void (*reserved33)(void);
  void (*ExchTextStyle)(const char* text, int16_t font, double size, int16_t* style, double* widthFactor,
                        double* oblique, double* descent);                                 /* 34 */
  int16_t (*ExchExtraLayer1)(char* name);                                                  /* 35 */
  int16_t (*ExchExtraLayer2)(char* name);                                                  /* 36 */
  int16_t (*ExchSpaceChoice)(void);                                                        /* 37 */
  void (*ExchPenLayer)(int16_t pen, DXFTableEntry* entry);                                 /* 38 */
  void (*ExchPrepareEntity)(void* data);                                                   /* 39 */
} DXFExchFuncs;

/* Exchange add-ons of type 2 sub-kind 0: they read a file of their own kind (File > Open) into a new
 * plan. The host fills ExchAddOnFuncs through GetExportedFuncAddrs, hands ExchAddOnTable through
 * SetImportedFuncAddrs and then calls AddOnOpen, AddOnReadOptions and, when the options word is not
 * 0, AddOnRead, which draws through the table; AddOnClose ends every opened run. An add-on should read
 * and check the whole file in AddOnOpen: the plan windows are only closed after it succeeded. */
typedef struct ExchAddOnFuncs {
  int16_t (*AddOnOpen)(const char* path, int16_t document);                                 /* 0 */
  int16_t (*AddOnReadOptions)(const ExchAddOnCall* call, int32_t* options, const void* data); /* 1 */
  int16_t (*AddOnRead)(void);                                                               /* 2 */
  int16_t (*AddOnClose)(int16_t result);                                                    /* 3 */
} ExchAddOnFuncs;

/* Options word bits of AddOnReadOptions: where the 2D output goes. */
#define MX_EXCH_TARGET_12 0x20
#define MX_EXCH_TARGET_13 0x40

/* Transformations are 12 doubles, row by row: x' = t0 x + t1 y + t2 z + t3, y' = t4 x + ... + t7,
 * z' = t8 x + ... + t11. Coordinates are plan metres; pens 1-255 (0 is taken as 1); layers are the
 * indices ExchLayerByName gave. Results: 0, or -1111 for what cannot be done, -2222 for a user break. */
typedef struct ExchAddOnTable {
  int16_t (*PutExchAddOnData)(const void* data, int32_t length);                            /* 0 */
  int16_t (*BeginExchElem)(void* builderState);                                             /* 1 */
  int16_t (*EndExchElem)(void* builderState);                                               /* 2 */
  int16_t (*NearestMaterial)(const uint16_t colour[3]);                                     /* 3 */
  int16_t (*MaterialColour)(int16_t index, uint16_t colour[3]);                             /* 4 */
  int16_t (*ExchLayerByName)(const char* name, int32_t flags);                              /* 5 */
  int16_t (*ExchAddPoint)(int32_t value, const double transformation[12], const double point[3]); /* 6 */
  int16_t (*ExchLineBetween)(int16_t pen, int16_t lineType, int32_t first, int32_t second, int32_t flags); /* 7 */
  int16_t (*ExchHotspot)(int16_t layer, int16_t pen, double x, double y);                   /* 8 */
  int16_t (*ExchLine)(int16_t layer, int16_t pen, int16_t lineType, double x1, double y1, double x2, double y2); /* 9 */
  int16_t (*ExchCircle)(int16_t layer, int16_t pen, int16_t lineType, double cx, double cy, double radius); /* 10 */
  int16_t (*ExchArc)(int16_t layer, int16_t pen, int16_t lineType, double cx, double cy, double bx, double by,
                     double ex, double ey);                                                 /* 11 */
  /* size: the letters' height in paper millimetres; angle in radians; lines broken at CR or LF. */
  int16_t (*ExchText)(int16_t layer, int16_t pen, double x, double y, double size, double angle,
                      const char* text);                                                    /* 12 */
  int16_t (*ExchBeginBlocks)(void);                                                         /* 13 */
  int16_t (*ExchEndBlocks)(void);                                                           /* 14 */
  int16_t (*ExchBeginBlock)(void);                                                          /* 15 */
  int16_t (*ExchEndBlock)(const char* name, int32_t value);                                 /* 16 */
  /* texts: count zero-terminated parameter values one after the other in textBytes bytes. */
  int16_t (*ExchPlaceBlock)(int16_t layer, int16_t pen, const char* name, int32_t count, const char* texts,
                            int32_t textBytes, const double transformation[12]);            /* 17 */
} ExchAddOnTable;

#define MX_EXCH_TABLE_SLOTS 18

/* ---- Drawing-conversion add-ons (type 2 sub-kind 0 with MX_EXCH_CONVERTS in its type flags) ----
 *
 * Such an add-on is offered by two commands of the add-on menu, named by its strings 4 and 5 (its
 * name when they are missing): the first converts a drawing into the current plan, the second makes
 * library parts of the drawing's blocks. Each asks for the drawing in an Open dialog of the add-on's
 * file items; the add-on is not offered by File > Open. The host fills ExchConvFuncs through
 * GetExportedFuncAddrs (all four entries are needed) and then calls ExchBegin, for each pass
 * ExchSetTable and ExchConvert, and ExchEnd, which it calls also after a failed ExchBegin.
 * ExchConvert hands the drawing's entities to the table's entries; an empty entry is one the pass
 * does not serve. Every entry answers 0 to go on; any other value ends the conversion. */
#define MX_EXCH_CONVERTS 0x100

typedef struct MXConvTransf {
  int16_t status; /* 0: work it out from the matrix */
  int16_t reserved[3];
  double m11, m12, m13, tx;
  double m21, m22, m23, ty;
  double m31, m32, m33, tz;
} MXConvTransf;
typedef struct MXConvPoint { double x, y, z; } MXConvPoint;
typedef struct MXConvBody MXConvBody; /* the host's body under way, handed back as given */

typedef int16_t (*MXConvVoidProc)(void);
typedef int16_t (*MXConvBodyProc)(MXConvBody* body);
/* The add-on's callbacks of a mesh (MXConvTable's Mesh): the body begun with the pen; a point with the
 * add-on's word and tag; an edge between points, with the polygons on either side (-1: none) and its
 * status (2: the diagonal of a cell that is not flat); a polygon of n signed edges. Each answers 0 to go
 * on; a negative answer fails the mesh. */
typedef int16_t (*MXConvMeshBeginProc)(MXConvBody* body, int16_t pen);
typedef int16_t (*MXConvMeshVertProc)(int32_t word, double x, double y, double z, int32_t tag);
typedef int16_t (*MXConvMeshEdgeProc)(int16_t pen, int32_t from, int32_t to, int32_t pgon1, int32_t pgon2,
                                      int16_t status);
typedef int16_t (*MXConvMeshPgonProc)(int16_t material, int32_t n, const int32_t* edges, int16_t status, int32_t tag);

/* The table of one pass (ExchSetTable). Angles in radians; tr may be null (no transformation). */
typedef struct MXConvTable {
  uint8_t first;
  uint8_t is3D; /* 0 in the 2D pass, 1 in the bodies and text passes */
  uint16_t word1Rest;
  uint32_t word2;
  uint32_t textFrames; /* the framed-text setting of the conversion into parts, else 0 */
  uint32_t word4;
  int16_t (*DrawingInfo)(const double* spacings, int32_t offsetA, int32_t offsetB);
  int16_t (*Extent)(double x1, double y1, double x2, double y2);
  MXConvVoidProc ClearLayers;
  int16_t (*LayerByName)(const char* name, int32_t flags);
  int16_t (*LineTypeByName)(const char* name, int32_t count, const double* values, double scale);
  int16_t (*NearestMaterial)(const uint16_t colour[3]);
  MXConvVoidProc SolidFill;
  MXConvVoidProc OutputBegin;
  MXConvVoidProc OutputEnd;
  MXConvVoidProc PartBegin;
  int16_t (*PartEnd)(const char* name);
  int16_t (*PlacePart)(int16_t pen1, int16_t pen2, const char* name, int32_t parCount, void* params,
                       const MXConvTransf* tr);
  MXConvBodyProc BodyBegin;
  MXConvBodyProc BodyEnd;
  MXConvBodyProc BodyReset;
  int16_t (*BodyFlush)(MXConvBody* body, int32_t unused);
  uint32_t word20;
  int16_t (*PolyCheck)(int32_t* n, double* x, double* y, double* z, double* extra, double* segmentItems,
                       int16_t* status1, int16_t* status2, int16_t* status3, int32_t minPoints, uint8_t revolve,
                       uint8_t closed, uint8_t merge, uint8_t outline, uint8_t* reversed, int16_t* problem);
  int16_t (*Vertex)(const MXConvTransf* tr, double x, double y, double z, MXConvBody* body);
  int16_t (*Vector)(const MXConvTransf* tr, MXConvBody* body, double x, double y, double z);
  int16_t (*Edge)(int16_t pen, int32_t from, int32_t to, int32_t pgon1, int32_t pgon2, int16_t status,
                  MXConvBody* body);
  int16_t (*Polygon)(int16_t pen, int16_t material, int16_t texture, int32_t n, const int32_t* edges, int32_t vect,
                     int16_t status, int16_t flip, MXConvBody* body);
  int16_t (*Hotspot)(int16_t value1, int16_t value2, double x, double y, double z, const MXConvTransf* tr);
  int16_t (*Line)(int16_t mode, int16_t pen, int16_t lineType, double x1, double y1, double z1, double x2, double y2,
                  double z2, const MXConvTransf* tr, MXConvBody* body);
  int16_t (*TriFace)(int16_t pen, int16_t material, int16_t fillPen, int16_t fill, int32_t n,
                     const MXConvPoint* points, uint16_t hidden, const MXConvTransf* tr, MXConvBody* body);
  int16_t (*QuadFace)(int16_t pen, int16_t material, int16_t fillPen, int16_t fill, int32_t n,
                      const MXConvPoint* points, uint16_t hidden, const MXConvTransf* tr, MXConvBody* body);
  int16_t (*PolyFill)(int16_t fillPen, int16_t fill, int32_t n, const MXConvPoint* points, const MXConvTransf* tr);
  /* About (cx, cy) from start to end, counterclockwise. */
  int16_t (*Arc)(int16_t mode, int16_t pen, int16_t material, int16_t lineType, int32_t unused, double cx, double cy,
                 double r, double start, double end, int16_t segments, const MXConvTransf* tr, MXConvBody* body);
  /* About the origin of tr. */
  int16_t (*Circle)(int16_t mode, int16_t pen, int16_t material, int16_t lineType, int32_t unused, double r,
                    int16_t segments, const MXConvTransf* tr, MXConvBody* body);
  int16_t (*Spline)(int16_t pen, int32_t n, const MXConvPoint* points, MXConvPoint startTangent,
                    MXConvPoint endTangent, const MXConvTransf* tr);
  int16_t (*Text)(int16_t pen, const char* text, double x, double y, double z, double angle, const MXConvTransf* tr);
  int16_t (*FramedText)(int16_t pen, const char* text, double x, double y, double z, double angle,
                        const MXConvTransf* tr);
  int16_t (*Cylinder)(int16_t mode, int16_t pen, int16_t material, double h, double r, int16_t segments,
                      const MXConvTransf* tr, MXConvBody* body);
  int16_t (*ThickArc)(int16_t mode, int16_t pen, int16_t material, double cx, double cy, double h, double r,
                      double start, double end, int16_t segments, const MXConvTransf* tr, MXConvBody* body);
  int16_t (*WideArc)(int16_t mode, int16_t pen, int16_t material, int16_t fillPen, double cx, double cy, double h,
                     double r, double start, double end, double width1, double width2, int16_t segments,
                     const MXConvTransf* tr, MXConvBody* body);
  /* A grid of rows by columns points (x, y and z: handles of the environment's NewHdl, each of rows
   * times columns doubles, row by row), closed across the rows or columns on request (0 or 1), handed
   * back as the add-on's own callbacks (any may be null) after points too close together are merged.
   * Points are numbered from 1 after the body's vertices; a polygon's edges are signed (negative: run
   * backwards). body: the body under way, null in the 2D pass (which builds no body). */
  int16_t (*Mesh)(int32_t word, int16_t pen, int16_t material, int32_t rows, int32_t columns, char** x, char** y,
                  char** z, uint8_t closedRows, uint8_t closedColumns, uint8_t smooth, MXConvMeshBeginProc begin,
                  MXConvMeshVertProc vertex, MXConvMeshEdgeProc edge, MXConvMeshPgonProc polygon, int32_t tag,
                  MXConvBody* body);
  /* A prism of n points (x, y; third: their z, or null): its kind (5410 a prism of the script's PRISM),
   * the mode, pen, top, bottom and side materials, four spare words (1, 0, 0, 0), point flags or null,
   * the point statuses or null (a negative one ends a contour), one material per side or null, the mask
   * (63), and h, o, t, u, v: the height, then the move. The 2D pass draws its outline. */
  int16_t (*Prism)(int16_t kind, int16_t mode, int16_t pen, int16_t topMaterial, int16_t bottomMaterial,
                   int16_t sideMaterial, int16_t one, int16_t zero1, int16_t zero2, int16_t zero3, int32_t n, double* x,
                   double* y, double* third, int16_t* pointFlags, int16_t* status, const int16_t* sideMaterials,
                   int16_t mask, double h, double o, double t, double u, double v, const MXConvTransf* tr,
                   MXConvBody* body);
  int16_t (*GroupBegin)(const char* name, int32_t value1, int32_t value2);
  MXConvVoidProc GroupEnd;
  uint32_t word43;
  MXConvVoidProc DrawingBegin;
  uint32_t setting1;
  uint32_t setting2;
} MXConvTable;

/* The add-on's conversion entries (GetExportedFuncAddrs). path: the drawing's host path; second: 1
 * for the add-on's second command. */
typedef struct ExchConvFuncs {
  int16_t (*ExchBegin)(const char* path, int16_t second, uint32_t setting1, uint32_t setting2);
  int16_t (*ExchSetTable)(const MXConvTable* table);
  int16_t (*ExchConvert)(const char* message);
  int16_t (*ExchEnd)(void);
} ExchConvFuncs;

#ifdef __cplusplus
}
static_assert(sizeof(DXFHeaderRec) == 216, "the header record is 216 bytes");
static_assert(offsetof(DXFHeaderRec, unitFactor) == 40 && offsetof(DXFHeaderRec, limMin) == 184, "header layout");
static_assert(sizeof(DXFTableEntry) == 640, "a table entry is 640 bytes");
static_assert(offsetof(DXFStyleRec, entry) == 600 && offsetof(DXFStyleRec, name) + 8 == offsetof(DXFTableEntry, name) &&
                  offsetof(DXFStyleRec, fontFile) + 8 == offsetof(DXFTableEntry, u.style.fontFile) &&
                  offsetof(DXFStyleRec, font) + 8 == offsetof(DXFTableEntry, u.style.font),
              "a style record lies in a table entry from +8");
static_assert(offsetof(DXFTableEntry, u.layer.lineType) == 58 && offsetof(DXFTableEntry, u.view.lens) == 144 &&
                  offsetof(DXFTableEntry, u.vport.aspect) == 216, "table entry layout");
static_assert(sizeof(DXFEntity) == 512 && offsetof(DXFEntity, colour) == 34 && offsetof(DXFEntity, u) == 76,
              "entity layout");
static_assert(offsetof(DXFBlockData, flags) == 140 && offsetof(DXFBlockData, path) == 168 && sizeof(DXFBlockData) == 432,
              "block record layout");
static_assert(offsetof(DXFInsertData, rotation) == 60 && offsetof(DXFInsertData, zero100) == 100, "insert layout");
static_assert(offsetof(DXFVertexData, bulge) == 44 && offsetof(DXFPolylineData, endWidth) == 44, "polyline layout");
static_assert(sizeof(DXFExchFuncs) == 40 * sizeof(void*), "40 slots");
static_assert(offsetof(DXFExchFuncs, ExchAddEntity) == 21 * sizeof(void*) &&
                  offsetof(DXFExchFuncs, ExchPrepareEntity) == 39 * sizeof(void*), "slot numbers");
static_assert(sizeof(ExchAddOnFuncs) == 4 * sizeof(void*), "four entries");
static_assert(sizeof(ExchAddOnTable) == MX_EXCH_TABLE_SLOTS * sizeof(void*) &&
                  offsetof(ExchAddOnTable, ExchPlaceBlock) == 17 * sizeof(void*), "18 slots");
#endif

#endif
