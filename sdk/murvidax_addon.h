/* The interface between Murvidax and its add-ons: the only header an add-on includes.
 *
 * An add-on is a shared object of this platform with a resource fork (an AppleDouble side file
 * "._<file name>" beside it) that holds its information record ('MXNF' 32500), its strings
 * ('STR#' 32500: 1 its name, 2 the title of a write, 3 the title of a read) and, for a tool, its two
 * bitmaps. The program reads the resource fork when it looks for add-ons; the code is loaded only
 * when the add-on is called, and unloaded after the call.
 *
 * An add-on exports three C functions:
 *   int16_t SetMXEnvAddrs(const AddOnEnvRec* env);         first; a non-zero result refuses the load
 *                                                          (the record lasts for this call: keep a copy)
 *   int16_t GetExportedFuncAddrs(void* exported);          the add-on's functions for the call
 *   int16_t SetImportedFuncAddrs(const void* imported);    the host's table for the call
 * Calls are native calls of this platform; every address slot is as wide as a pointer.
 * Integers are in the machine's byte order. */
#ifndef MURVIDAX_ADDON_H
#define MURVIDAX_ADDON_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The information record ('MXNF' 32500). The program keeps its first 140 bytes. */
typedef struct AddOnInfoRes {
  int32_t version;       /* 11 (6 for a tool) */
  int32_t capFlags;      /* at least one of 0x08, 0x10, 0x20 */
  int32_t unused8;
  int32_t type;          /* 1 file format, 2 exchange, 3 script data channel, 4 tool, 5 rendering, 6 service */
  int16_t iface;         /* 9, 10 or 14, 3, 2, 11, 4 by type */
  int16_t subKind;       /* types 1 and 2: 0 or 1 */
  int32_t typeFlags;
  int32_t date;          /* filled by the host */
  int32_t host28;        /* filled by the host: 0 */
  int32_t host32;        /* filled by the host: 0 */
  int32_t value36;       /* item count (types 1, 2, 5), part file type (type 4) */
  uint8_t rest[100];     /* file items of 16 bytes, the channel name, or the tool's texts */
} AddOnInfoRes;

#define MX_ADDON_INFO_MIN_SIZE 40
#define MX_ADDON_INFO_KEPT 140
#define MX_ADDON_INFO_ID 32500

/* A file item of types 1, 2 and 5, at 40 + 16 * n. */
typedef struct AddOnFileItem {
  int32_t creator;
  int32_t fileType;
  char extension[8]; /* with its dot, ending in a zero */
} AddOnFileItem;

typedef void (*MXHostProc)(void);
/* The environment's NewBlock and DisposeBlock, each called through its own type: the blocks the host
 * hands an add-on (a polygon's arrays, a marquee's points, a text read, triangles) go back through
 * DisposeBlock. */
typedef void* (*MXNewBlockProc)(int32_t size);
typedef void (*MXDisposeBlockProc)(void* block);
/* The environment's NewHdl and DisposeHdl: a handle (a pointer to a pointer) of size bytes, null when
 * memory is short; the handles the host asks for (a mesh's coordinates) are made by NewHdl. */
typedef char** (*MXNewHdlProc)(int32_t size);
typedef void (*MXDisposeHdlProc)(char** handle);

/* The environment record handed to SetMXEnvAddrs: the identity of the call, a few host references
 * and 128 host functions. Slots are filled by the host; a slot the host does not serve is null. The
 * record lives for the call of SetMXEnvAddrs only: an add-on keeps a copy of what it needs. */
typedef struct AddOnEnvRec {
  int16_t addOnFile;     /* file reference of the add-on file */
  int16_t document;      /* file reference of the call's document, 0 when none */
  int16_t kind;          /* kind code of the call, 0 when none */
  int16_t addOnFolder;   /* folder reference of the add-on folder */
  int16_t tempFolder;    /* folder reference of the temporary folder */
  int16_t exchangeKind;  /* kind code of the exchange add-on, 0 when none */
  int32_t zero12;
  int32_t zero16;
  uint8_t zero20[16];

  /* progress and report */
  void (*AddOnNextPhase)(const char* title, int32_t steps);
  MXHostProc LongOpSetValue, LongOpAddValue, CheckInterrupt;
  void (*AddOnLogLine)(const char* text, int32_t alert, int32_t error);
  /* memory */
  MXHostProc GetMemError, NewHdl, ReSizeHdl, DisposeHdl, LockHdl, LockHdlHigh, UnlockHdl, PurgeableHdl,
      NonPurgeableHdl, GetHdlSize, NewBlock, DisposeBlock;
  /* growable arrays */
  MXHostProc InitDynArr, NewDynArrItem, AddDynArrItems, SetDynArrSize, ResetDynArr, FreeDynArr;
  /* files and folders */
  MXHostProc ResolvedPathToRef, FileRefPath, SetFileRefLineEnd, GetFileRefLineEnd, OpenSubDirRef, CreateSubDirRef,
      FreeDirRef, MakeFileRef, FindFileRefInTree, PathToRef, CreateFileRef, RenameFileRef, DeleteFileRef, FreeFileRef,
      GetFileRefName, GetFileRefType, OpenFileRef, SetFileRefBuffer, SetFileRefEOF, GetFileRefEOF, ReadFileRef,
      WriteFileRef, ReadFileRefLine, ScanFileRefLines, GetFileRefLineLen, GetFileRefPos, SetFileRefPos,
      MoveFileRefPos, FlushFileRef, CloseFileRef, CreateResFileRef, OpenResFileRef, UseResFileRef, UpdateResFileRef,
      CloseResFileRef, GetFileRefErr;
  /* dialog layer */
  MXHostProc NewDlgContext, DisposeDlgContext, ShowDlg, IsDItemChanged, GrayDItem, SetDItemMin, SetDItemMax,
      SetDItemFont, GetDItemFont, GetDItemText, SetDItemText, SetDItemValue, GetDItemValue, SetDItemProc,
      GetHostDlgFilter, TrackNudgeArrows;
  /* texts */
  MXHostProc GetIndStr, GetStrfText, GetOSErrText;
  /* resources */
  MXHostProc GetMacResource, CurResFile, UseResFile, OpenModuleRes, CloseModuleRes;
  /* 3D vectors */
  MXHostProc MakeCoord3D, NormCoord3D, MulCoord3D, DiffCoord3D, DotCoord3D, CrossCoord3D, AddScaledCoord3D,
      LinePlaneInters3D, EqualCoord3D, CalcPolyPlane, InvertMatrix;
  /* materials */
  MXHostProc FindMaterialByName, GetMatPaletteIndex;
  /* transformations */
  MXHostProc CalcTransfStatus3D, InitTransf, MakeTranslTransf, TransfCoord3D, MakeTransfFromAxes, AxisRotMatrix,
      MulTransf, MakeViewTransf, DecompTransf3D;
  /* fonts and names */
  MXHostProc FindFontByName, GetFontNameById, UpperNoAccents;
  /* expressions */
  MXHostProc EvalExprHdl;
  /* dialog toolbox */
  MXHostProc HideDialogItem, ShowDialogItem, ModalDialog, SaveAndRestoreUnderDialog, GetDialogPosition,
      GetDialogItem, SetControlReference;

  void* mainWindow;      /* the program's main window */
  int32_t spare[3];      /* 0 */

  /* paged work arrays */
  MXHostProc OpenAddOnArrays, CloseAddOnArrays, ReopenAddOnArray, SetAddOnArrayRange, AddAddOnArrayItem,
      GetAddOnArrayItem, GetAddOnArrayCount, SetAddOnArrayCount, NewAddOnArrayItem, AddAddOnArrayItems,
      CopyAddOnArray, SortAddOnArray;
} AddOnEnvRec;

#define MX_ENV_FIRST_SLOTS 116
#define MX_ENV_ARRAY_SLOTS 12

/* The record a service add-on's call carries. */
typedef struct ServiceAddOnCall {
  int16_t (*getExported)(void* exported);
  int16_t (*setImported)(const void* imported);
  int16_t addOnFile;
  int16_t zero;
  void* data; /* handle of the add-on's project data, or null */
} ServiceAddOnCall;

/* ---- Service add-ons (type 6): the host's service table ----
 *
 * Result codes of the element and information services: */
#define MX_API_DONE 0
#define MX_API_NO_TYPE 1      /* type not supported */
#define MX_API_RANGE 2        /* index or number out of range */
#define MX_API_NULL 3         /* null pointer argument */
#define MX_API_DELETED 4      /* element deleted */
#define MX_API_NO_CHANGE 5    /* no change open (or a change already open) */
#define MX_API_NO_MEMORY 6
#define MX_API_NO_MORE 7      /* no more items */
#define MX_API_NO_RIGHT 8     /* the shared project's current member may not change the element */
#define MX_API_DATA_REMOVED (-36)
#define MX_API_NO_FREE_RECORD (-19)
#define MX_API_SYS_NO_MEMORY (-108)
#define MX_API_UNSUPPORTED (-1111)
#define MX_API_CANCELLED (-2222)

/* API element types, in the order of the element counts. */
enum {
  MX_API_WALL = 1, MX_API_COLUMN, MX_API_WINDOW, MX_API_DOOR, MX_API_OBJECT, MX_API_LAMP, MX_API_SLAB,
  MX_API_OLD_ROOF, MX_API_ROOF, MX_API_DIM, MX_API_RAD_DIM, MX_API_LEV_DIM, MX_API_EL_DIM, MX_API_ANG_DIM,
  MX_API_TEXT, MX_API_LABEL, MX_API_ROOM, MX_API_FILL, MX_API_LINE, MX_API_ARC, MX_API_CIRCLE, MX_API_SPLINE,
  MX_API_HOTSPOT, MX_API_NONE24, MX_API_CAMERA, MX_API_GROUP
};

typedef struct ApiCoord {
  double x, y;
} ApiCoord;

/* The first 48 bytes of every element record. On input: status 1-99 kept (others 1), a layer that does
 * not exist becomes 1, a story outside the plan's stories the current story, the unique id is given by
 * the host, the group ids are kept only when both name live groups. The id text always ends in a zero. */
typedef struct ApiElemHead {
  int32_t type;
  int32_t size;     /* the record's size in bytes: at least the type's record */
  int16_t status;
  int16_t layer;
  int16_t lineType; /* lines, arcs and circles: index of a line type (1 solid); else 0 */
  int16_t story;
  int32_t unId;
  int32_t group;
  int32_t topGroup;
  int32_t index;    /* 1-based in the type's table: the input of reading, the output of creating */
  char idText[16];
} ApiElemHead;

/* The polygon of slabs, roofs and fills. The arrays handed with it (coordinates, contour ends, arcs)
 * are checked against its counts: ends ascending, the last end equal to the number of points, fewer
 * arcs than points. */
typedef struct ApiPolyRef {
  int32_t memo;       /* memo index of the polygon in the record heap */
  int16_t contourPen; /* 1-99, others become 1 */
  int16_t fillPen;    /* 1-99, 0 and others become 1 */
  int16_t one8;
  int16_t fillIndex;  /* a fill that does not exist becomes 1 */
  int16_t one12;
  int16_t zero14;
  int32_t points;
  int32_t ends;
  int32_t arcs;
  int32_t zero28;
} ApiPolyRef;

/* An arc of a polygon: the point it begins at (0-based) and its central angle (radians). */
typedef struct ApiPolyArc {
  int32_t begin;
  int32_t end;
  double angle;
} ApiPolyArc;

typedef struct ApiSlab {
  ApiElemHead head;
  ApiPolyRef poly;
  double thickness, topOffset;
  int16_t showAll, showAbove, showBelow;
  int16_t pad102;
} ApiSlab;

typedef struct ApiRoof {
  ApiElemHead head;
  ApiPolyRef poly;
  double slope, thickness, pivotHeight;
  ApiCoord pivot[2];
  int16_t showAll, showAbove, showBelow;
  int16_t pad142;
} ApiRoof;

/* A text. Read, its text is a new block ending in a zero (lines end in CR) that the add-on hands back
 * with the environment's DisposeBlock; made, the host copies the text it points at. */
typedef struct ApiText {
  ApiElemHead head;
  ApiCoord anchor;
  double width, reserved72, charHeight, spacing, angle, slant;
  int16_t font;
  int16_t justify;
  int32_t lines;
  uint8_t pad120;
  uint8_t byLines;
  uint8_t face;
  uint8_t anchorPos;
  int32_t pad124;
  const char* text;
} ApiText;

typedef struct ApiFill {
  ApiElemHead head;
  ApiPolyRef poly;
} ApiFill;

typedef struct ApiLine {
  ApiElemHead head;
  ApiCoord begin, end;
} ApiLine;

typedef struct ApiArc {
  ApiElemHead head;
  ApiCoord centre;
  double radius, axisAngle, axisRatio, begAngle, endAngle;
} ApiArc;

typedef struct ApiCircle {
  ApiElemHead head;
  ApiCoord centre;
  double radius, axisAngle, axisRatio;
} ApiCircle;

typedef struct ApiHotspot {
  ApiElemHead head;
  ApiCoord pos;
  double height;
} ApiHotspot;

typedef struct ApiGroup {
  ApiElemHead head;
  char name[32];
  int32_t value;
  int32_t pad84;
} ApiGroup;

/* The table counts (deleted records included) in API type order; 24 is 0. */
typedef struct ApiCounts {
  int32_t count[26];
} ApiCounts;

typedef struct ApiStoryInfo {
  int16_t bottom, top, current;
} ApiStoryInfo;

/* In: story. Out: zeroed, then position (0-based from the bottom story), name and level. */
typedef struct ApiStory {
  int16_t story; /* in; out: the position */
  int16_t pad2[3];
  char name[32];
  double level;
} ApiStory;

/* In: type (1 pen, the only one served) and index. */
typedef struct ApiAttr {
  int32_t type;
  int32_t size;
  char name[32];
  int16_t index;
  uint16_t flags;
  uint16_t rgb[3];
  int16_t pad50[3];
  double width;
} ApiAttr;

/* kind 0 nothing, 1 selection, 2 polygon marquee, 3 marquee rectangle, 4 rotated rectangle. A polygon
 * marquee's points are a block the add-on hands back with the environment's DisposeBlock. */
typedef struct ApiSelection {
  int32_t kind;
  int32_t count;     /* kind 1: entries of the selection list */
  int32_t editable;  /* kind 1: those the current member may change */
  int32_t zero12;
  int32_t points;    /* kind 2 */
  int32_t zero20;
  union {
    ApiCoord corners[2]; /* kinds 3 and 4 */
    ApiCoord* polygon;   /* kind 2: a block of the host's NewBlock; the add-on disposes of it */
  } u;
  int32_t rotation[2];   /* kind 4: the turn (radians, a double in these two words) that maps the
                          * corners, given in the turned frame, into the plan */
} ApiSelection;

typedef struct ApiSelItem {
  int32_t part;       /* the selected-part code */
  int32_t index;      /* the element's index */
  int16_t entryWord;  /* bytes 2-3 of the selection entry */
  int16_t entryByte;  /* byte 1 of the selection entry */
  int32_t zero12;
} ApiSelItem;

/* The host's service table, handed to SetImportedFuncAddrs: 39 slots. A service of a part of the
 * program not built yet answers MX_API_UNSUPPORTED; no slot is null. */
/* The polygon figures of the intersection services (slots 25-34). A figure is described by its
 * record and read through the add-on's accessor, which returns the vertex of an index from first to
 * last (null refuses the figure); contours follow each other in index order, each ending at a vertex
 * with flags bit 1; later contours are holes (bit 0 on their first vertex). The host copies the
 * figure before it works on it: at most MX_FIGURE_MAX_VERTS vertices, finite coordinates. Results go
 * out through the add-on's two output functions: vertexOut once per kept vertex (outline first, then
 * its holes), storing it and writing its index into *slot; then figureOut with the result's record
 * (first and last as vertexOut wrote them, the box of its outline, the source's flags without bit 0
 * and its value). A non-zero result of either stops the output and is returned. The services run one
 * at a time: a call from inside an output function answers -1111. Tolerances an add-on sets hold for
 * its run only. Results: 0 done, 3 a null argument, -108 no memory, -1111 a refused figure or a
 * nested call; 2 (A) or 3 (B) a figure without a usable outline; 4 (normalising) crossing edges. */
typedef struct ApiFigure {
  int16_t flags; /* bit 0: the vertices run the other way */
  int16_t spare;
  int32_t value;
  int32_t first, last;
  double box[6]; /* xmin, ymin, xmax, ymax, zmin, zmax of the outline (the host computes it) */
} ApiFigure;

typedef struct ApiFigVertex {
  int16_t flags; /* bit 0 first vertex of a hole, bit 1 last vertex of a contour */
  int16_t spare;
  float value;   /* carried along */
  double x, y;
  double invLen; /* the host's: 1 / length of the edge that starts here */
  double z;
} ApiFigVertex;

typedef const ApiFigVertex* (*ApiVertexAtProc)(int32_t index);
typedef int16_t (*ApiVertexOutProc)(int32_t* slot, const ApiFigVertex* vertex);
typedef int16_t (*ApiFigureOutProc)(const ApiFigure* figure);

#define MX_FIGURE_MAX_VERTS 1000000

/* Relations of two figures (IsectFigures2 and the set operations). */
#define MX_FIG_CROSS 0  /* each has parts inside and outside the other */
#define MX_FIG_B_IN_A 1
#define MX_FIG_A_IN_B 2
#define MX_FIG_SAME 3
#define MX_FIG_APART 4
#define MX_FIG_TOUCH 5  /* outside each other, touching at points */
#define MX_FIG_SHARED 6 /* outside each other, sharing edges */

/* The triangles of DecompPolygon: count triangles of three points each in a block the add-on hands
 * back with the environment's DisposeBlock (null for none). */
typedef struct ApiTriangles {
  int32_t count;
  int32_t pad4;
  ApiCoord* coords;
} ApiTriangles;

typedef struct AddOnServices {
  int16_t (*GetApiStoryInfo)(ApiStoryInfo* info);
  int16_t (*ApiUnsupported)(void* anything);
  int16_t (*GetApiCounts)(ApiCounts* counts);
  int16_t (*GetApiSelection)(ApiSelection* sel);
  int16_t (*GetApiStory)(ApiStory* story);
  int16_t (*GetApiAttr)(ApiAttr* attr);
  int16_t (*BeginApiChange)(void);
  int16_t (*EndApiChange)(void);
  int16_t (*GetApiElem)(ApiElemHead* elem);
  int16_t (*NewApiElem)(ApiElemHead* elem, const ApiCoord* coords, const int32_t* ends, const ApiPolyArc* arcs);
  int16_t (*DeleteApiElem)(ApiElemHead* elem);
  void (*PlaceApiElem)(ApiElemHead* elem);
  /* The arrays are new blocks the add-on hands back with DisposeBlock. */
  int16_t (*GetApiPolygon)(int32_t memo, ApiCoord** coords, int32_t** ends, ApiPolyArc** arcs);
  int16_t (*NextSelItem)(ApiSelItem* item, int16_t editableOnly);
  int16_t (*PutAddOnDataCallBack)(const void* data, int32_t length); /* 0..16 MB */
  int16_t (*NewLayerListInDlg)(void* dialog, int16_t item, void** list, void** index);
  int16_t (*SetupFontPopup)(void* control, int16_t font, void* menu, int16_t* item, int16_t* added);
  int16_t (*FontMenuToId)(int16_t item);
  /* The 3D model's services work on the model BuildPlanModel made (-1111 without a model). */
  /* The model's lights with numbers first..last (1-based, cut to the lights there are); flag bit 0:
   * only those that cast shadows. */
  int32_t (*CountRenderLights)(int16_t flag, int32_t first, int32_t last);
  /* Renders a picture of the model (as the 3D menu's Render does) with the eye at the point, the
   * view's target and cone kept, and puts the view back after: 0, -2222 when the user broke it off,
   * -1111 when no picture can be had (a point not finite or on the target, no 3D window). */
  int16_t (*RenderFromPoint)(const double point[3]);
  int16_t (*ClearBodyMarks)(void);                   /* clears the mark bit of every body */
  /* Cuts the model's bodies by the plane a x + b y + c z = d, keeping the part below it. */
  int16_t (*CutModelByPlane)(const double plane[4]);
  /* Calls proc for every living body of the model, in order; a non-zero answer stops the walk and
   * is the result. */
  int16_t (*WalkModelItems)(int16_t (*proc)(int32_t body, int32_t value), int32_t value);
  int16_t (*BuildPlanModel)(int16_t options);
  int16_t (*EndPlanModel)(void);
  int16_t (*SetIsectTolerances)(double eps, double minLen, double fineEps, double shortInv);
  int16_t (*InitIsect)(void);
  int16_t (*FreeIsect)(void);
  /* 1 normalise one figure; 2 the relation of two; 4 union, 8 intersection, 16 difference (A - B);
   * the set operations write a result only for the relations 0 and 6 (union), 0 (intersection), 0
   * and 1 (difference), and give the relation in *relation. */
  int16_t (*IsectFigures1)(const ApiFigure* a, ApiVertexAtProc atA, ApiVertexOutProc vertexOut,
                           ApiFigureOutProc figureOut);
  int16_t (*IsectFigures2)(const ApiFigure* a, ApiVertexAtProc atA, const ApiFigure* b, ApiVertexAtProc atB,
                           int16_t* relation);
  int16_t (*IsectFigures4)(const ApiFigure* a, ApiVertexAtProc atA, const ApiFigure* b, ApiVertexAtProc atB,
                           ApiVertexOutProc vertexOut, ApiFigureOutProc figureOut, int16_t* relation);
  int16_t (*IsectFigures8)(const ApiFigure* a, ApiVertexAtProc atA, const ApiFigure* b, ApiVertexAtProc atB,
                           ApiVertexOutProc vertexOut, ApiFigureOutProc figureOut, int16_t* relation);
  int16_t (*IsectFigures16)(const ApiFigure* a, ApiVertexAtProc atA, const ApiFigure* b, ApiVertexAtProc atB,
                            ApiVertexOutProc vertexOut, ApiFigureOutProc figureOut, int16_t* relation);
  /* *position: 0 inside, 1 outside, 2 on the boundary; with outerOnly only the outline counts. */
  int16_t (*PointInFigure)(const ApiFigure* f, ApiVertexAtProc at, const ApiCoord* point, int16_t outerOnly,
                           int16_t* position);
  /* *area: the net area (outline minus holes; negative for a figure that turns clockwise). */
  int16_t (*FigureMeasure)(const ApiFigure* f, ApiVertexAtProc at, double* area);
  int16_t (*GetEnvSettings)(void* block116);
  int16_t (*SetEnvSettings)(const void* block116);
  int16_t (*SetDItemDrawProc)(int16_t item, MXHostProc proc);
  /* A polygon with holes in the fill's layout (coords[1..points], ends[0..contours], ends[0] 0, each
   * contour closed by repeating its first point) cut into triangles: 0, 3 for a null argument, or
   * -1111 (no contour, fewer than 3 points, inconsistent ends, a coordinate not finite, no memory). */
  int16_t (*DecompPolygon)(int32_t contours, const int32_t* ends, int32_t points, const ApiCoord* coords,
                           ApiTriangles* result);
} AddOnServices;

#define MX_SERVICE_SLOTS 39

/* What a service add-on's GetExportedFuncAddrs fills. */
typedef struct ServiceAddOnFuncs {
  int16_t (*ServiceBegin)(void);
  int16_t (*ServiceRun)(const void* data); /* the add-on's stored data, or null */
  int16_t (*ServiceEnd)(int16_t result);
} ServiceAddOnFuncs;

/* ---- File-format add-ons (type 1): the 3D model interface ---- */

/* The record a file-format add-on's call carries. */
typedef struct FileAddOnCall {
  int16_t (*getExported)(void* exported);
  int16_t (*setImported)(const void* imported);
  int16_t addOnFile;
  int16_t document;  /* file reference of the document read or written */
  int16_t operation; /* 1 save the front window's model, 2 pictures along a path, 3 read */
  int8_t flag;
  int8_t zero15;
  void* data;        /* the add-on's project data (owned by the host) */
  char title[64];
} FileAddOnCall;

/* Options word bits, as the add-on answers them from AddOnOptions. */
#define MX_OPT_CURVED_PART 0x1
#define MX_OPT_BY_MATERIAL 0x2
#define MX_OPT_BY_BODY 0x4
#define MX_OPT_BY_LAYER 0x8
#define MX_OPT_VECTORS 0x10
#define MX_OPT_SMOOTH 0x20
#define MX_OPT_BODIES 0x100
#define MX_OPT_CUT4 0x1000
#define MX_OPT_CUT5 0x2000
#define MX_OPT_SECOND_PASS 0x4000

typedef struct ApiVert {
  double x, y, z;
} ApiVert;
typedef ApiVert ApiVect;

/* A body: status (the body's status and 0x703), its words and values, and the numbers of its items. */
typedef struct ApiBody {
  int16_t status;
  int16_t type;
  int16_t colour;
  int16_t material;
  int32_t values[6];
  int32_t pgons, pedgs, edges, verts, vects;
} ApiBody;

/* A polygon of the current body: status (and 0x73, bit 0 set for curved surfaces), its material and
 * texture, its normal vector (1-based, negative for a reversed one), its first and last signed edge
 * (1-based), and its cut contours when the options ask for them (MX_OPT_CUT4 for polygons of status
 * bit 4, MX_OPT_CUT5 for bit 5): the pieces without holes the polygon is cut into, as a list of int32:
 * the negated number of pieces, then for each piece its negated length and its vertices (1-based in
 * the body). The list is the host's, valid until the next GetApiPgon; null when not asked for or
 * when the polygon is left whole. */
typedef struct ApiPgon {
  int16_t status;
  int16_t material;
  int32_t texture;
  int32_t vect;
  int32_t firstPedg;
  int32_t lastPedg;
  int32_t pad20;
  const int32_t* cutContour;
} ApiPgon;

/* An edge: status (and 3), colour, its vertices and its polygons, 1-based (0: no polygon). */
typedef struct ApiEdge {
  int16_t status;
  int16_t colour;
  int32_t vert1, vert2;
  int32_t pgon1, pgon2;
} ApiEdge;

/* A view: the projection kind (10 perspective, 20 parallel, 21 panorama, 0 to 15 standard views), its
 * frame (nine doubles: standard views their projection matrix by rows, cameras their reference point
 * and the screen's right and up axes in model space) and lens block (nine doubles: standard views the
 * inverse matrix, cameras the unit view direction, the view length, the projection distance, the cone
 * angle in degrees and the tangent of its half; the eye lies at the projection distance along the view
 * direction from the reference point), the direction to the sun, the window's background, sky and
 * ground colours and the view's words. */
typedef struct ApiView {
  int16_t kind;
  int16_t pad2[3];
  double frame[9];
  double lens[9];
  double sunDir[3];
  uint16_t colours[3][3];
  int16_t viewWord;
  int32_t zero196;
  int32_t cameraWords[2];
  int16_t cameraShorts[2];
  int32_t pad212;
} ApiView;

/* A light: its kind word (hundreds: 92 parallel, 93 spot, 94 point, 95 ambient, 96 camera light; bit 0
 * shadows), colour and its 13 values: position, direction, radius, the cosines of the inner and outer
 * cone, the angle falloff, the two distances and the distance falloff. */
typedef struct ApiLight {
  int16_t type;
  uint16_t rgb[3];
  double values[13];
} ApiLight;

/* A material of the model: name, kind, colour, the ambient, diffuse, specular and transparency
 * coefficients (hundredths), shine, transparency attenuation, specular and emission colours, emission
 * attenuation; a texture's index and rotation (0 without a texture). */
typedef struct ApiMaterial {
  char name[32];
  int16_t type;
  uint16_t rgb[3];
  int16_t ka, kd, ks, kt;
  int16_t shine;
  int16_t transpAtten;
  uint16_t specRgb[3];
  uint16_t emisRgb[3];
  int16_t emisAtten;
  int16_t pad66[3];
  double texSize[2];
  double texAngle;
  int32_t texStatus;
  int32_t texIndex;
  char texPath[264];
} ApiMaterial;

/* The settings of the current 3D view beside its projection (48 bytes): the drawing method (10 wire
 * frame, 11 to 19 hidden-line and shaded methods), the view's flag word, its image rectangle in pixels
 * (top, left, bottom, right), the background colour, the quality class (0 to 3), the unit direction to
 * the sun with its azimuth and altitude in degrees, and the angle (degrees) from which parallel
 * projections are built. */
typedef struct ApiViewSettings {
  int16_t method;
  uint16_t flags;
  int16_t imageRect[4];
  uint16_t background[3];
  int16_t quality;
  float sunDir[3];
  float sunAzimuth, sunAltitude;
  float viewAngle;
  int32_t zero44;
} ApiViewSettings;

/* A texture of the model: a handle (a pointer to a pointer) of a copy of its pixels, 4 bytes a pixel
 * (mask, red, green, blue) row by row, that the add-on disposes with the environment's DisposeHdl (null
 * while its pixels are not read); its status word and its size in pixels. */
typedef struct ApiTexture {
  char** pixels;
  int16_t zero;
  int16_t status;
  int16_t width, height;
} ApiTexture;

/* What a file add-on's GetExportedFuncAddrs fills: 19 functions, each answering 0 when done. */
typedef struct FileAddOnFuncs {
  int16_t (*AddOnOpen)(const char* path, const char* name, int16_t mode); /* 1 write, 2 pictures, 3 read */
  /* Sets the options word and the chosen file item (1-3). */
  int16_t (*AddOnOptions)(const FileAddOnCall* call, int32_t* options, int16_t* item, const void* data);
  int16_t (*AddOnRead)(void);
  int16_t (*AddOnBeginWrite)(void);
  int16_t (*AddOnPutViews)(int32_t count, const ApiView* views, int16_t columns, int16_t rows);
  int16_t (*AddOnPutLights)(const ApiLight* lights, int32_t count);
  int16_t (*AddOnPutMaterials)(const ApiMaterial* materials, int32_t count);
  int16_t (*AddOnPutPenColours)(const uint16_t (*rgb)[3], int32_t count);
  int16_t (*AddOnPutModelBox)(const float box[6]);
  int16_t (*AddOnBeginGroup)(const char* name, int16_t kind);
  int16_t (*AddOnPutGroupVerts)(int32_t count, const ApiVert* verts, const ApiVect* normals);
  int16_t (*AddOnPutGroupVects)(const ApiVect* vects, int32_t count);
  /* The polygon's status, material, vector (the group's number, negative for a reversed one, 0 without
   * option bit 4) and body; list: for its outline and each of its further contours (holes) the
   * negated number of vertices and their numbers in the group (1-based); contours: how many further
   * contours follow the outline. With MX_OPT_CUT4 or MX_OPT_CUT5 the list goes on, for every polygon,
   * with the negated number of its cut contours (0 unless its status has the bit asked for, or when
   * it is left whole) and for each cut contour its negated length and its vertices' numbers in the
   * group. */
  int16_t (*AddOnPutGroupPgon)(int16_t status, int32_t word, int32_t vect, int32_t body, int32_t contours,
                               const int32_t* list);
  int16_t (*AddOnEndGroup)(void);
  int16_t (*AddOnBeginBodies)(int32_t layers, const char (*layerNames)[32], int32_t categories,
                              const char (*categoryNames)[32]);
  int16_t (*AddOnPutBody)(const ApiBody* body, int32_t layer, int32_t elemIndex, int32_t category, int32_t valueA,
                          int32_t valueB, int32_t bodyNumber, const char* idText);
  int16_t (*AddOnEndPass)(void);
  int16_t (*AddOnEndWrite)(void);
  int16_t (*AddOnClose)(int16_t result);
} FileAddOnFuncs;

/* The host's model table handed to a file add-on's SetImportedFuncAddrs. Item indices are 1-based and
 * relative to the current body (the one of the last AddOnPutBody); outside it they answer -1111. The
 * array arguments the host hands to the add-on's functions are valid during that call only. */
typedef struct AddOnModelTable {
  uint8_t writing; /* 1 writing, 0 reading */
  uint8_t zero1;
  int16_t zero2;
  int16_t (*PutFileAddOnData)(const void* data, int32_t length); /* 0..16 MB; 0 or less removes it */
  MXHostProc zero8;
  /* The image window of the current 3D view in its projection plane (minimum x, y, maximum x, y of the
   * model's extent projected; -1 to 1 for a camera) widened by 0.1 on each side. */
  int16_t (*GetApiViewWindow)(float window[4]);
  int16_t (*GetApiViewSettings)(ApiViewSettings* settings);
  int16_t (*GetApiModelBox)(float box[6]);
  /* The model seen along a direction: the box of its vertices turned so that the direction is the
   * viewing axis (x' across, y' up, z' along it), measured from the model extent's minimum corner; a
   * box flat in x' and y' is widened by 1 on each side. (0, 0, 0, 1, 1, 1) and -1111 when it cannot be
   * had: a zero or not finite direction, or a model without vertices. */
  int16_t (*GetApiPointBox)(const double direction[3], float box[6]);
  /* The box of the model's vertices seen through a camera record's projection; -1111 for an unknown
   * kind or a model without vertices. */
  int16_t (*GetApiCameraBox)(const void* camera, float box[6]);
  int16_t (*GetApiPgon)(ApiPgon* pgon, int32_t n);
  int16_t (*GetApiPedg)(int32_t* pedg, int32_t n);
  int16_t (*GetApiEdge)(ApiEdge* edge, int32_t n);
  int16_t (*GetApiVert)(ApiVert* vert, int32_t n);
  /* Body by body with MX_OPT_SMOOTH: the unit normal (an ApiVect) of vertex n of the current body when
   * the body has curved surfaces (its status bit 1); -1111 for any other body or without the option. */
  int16_t (*GetApiAuxItem)(void* item24, int32_t n);
  int16_t (*GetApiVect)(ApiVect* vect, int32_t n);
  int32_t (*EdgeStartVert)(int32_t signedEdge); /* 1-based vertex, 0 for a bad edge */
  int32_t (*EdgeEndVert)(int32_t signedEdge);
  int16_t (*BeginApiBody)(void* state);
  int16_t (*EndApiBody)(void* state, int32_t value);
  int16_t (*NearestMaterial)(const uint16_t rgb[3]);
  int16_t (*MaterialColour)(int16_t index, uint16_t rgb[3]);
  MXHostProc bodyCommands[23]; /* the body generators or QZL text writers of reading: null while not served */
  /* The view transformations: a perspective camera record (240 bytes, kind 10) looking from an eye point
   * at a target with a cone of coneAngle degrees (0 to 180); the 3 x 4 matrix, row by row, that takes
   * model points into a camera's coordinates (x along the screen's right, y along its up, z against the
   * view direction, from the camera's reference point; kinds 10, 20 and 21); and the two angles in
   * degrees of a camera's view direction: its azimuth in plan from the x axis (0 to 360) and its
   * altitude above the horizontal. Each answers 0, or -1111 for a null argument, a number that is not
   * finite, an eye on its target, or a record that is no camera. */
  int16_t (*CameraFromPoints)(const double eye[3], const double target[3], double coneAngle, void* camera);
  int16_t (*MakeViewMatrix)(const void* camera, double matrix[12]);
  int16_t (*ViewAnglesFromCamera)(const void* camera, double* azimuth, double* altitude);
  /* A camera record (240 bytes: the projection as in an ApiView's kind, frame and lens, the drawing
   * method, the view word, the sun's direction ...) as a view, and a view as a camera record (its model
   * extent left open, its scale 1); -1111 for a null argument, a view of an unknown kind (0 to 15
   * standard views, 10 perspective, 20 parallel, 21 panorama) or a number that is not finite. */
  int16_t (*GetApiView)(const void* camera, ApiView* view);
  int16_t (*GetApiCamera)(const ApiView* view, void* camera);
  int16_t (*ApiHitTest)(int16_t mode, const double point[3], const double direction[3], double* distance);
  /* Texture n of the model (1-based); -1111 outside them, -108 when the copy cannot be made. */
  int16_t (*GetApiTexture)(int32_t n, ApiTexture* texture);
} AddOnModelTable;

#define MX_MODEL_TABLE_SLOTS 50

/* Reading with MX_OPT_CURVED_PART (model bodies): BeginApiBody opens a body, the body-command slots
 * below add its items and finish it, EndApiBody closes it. Items are numbered from 1 within the body;
 * an edge in a polygon is signed (negative: walked from its second vertex), a 0 between two
 * contours; a polygon's vector 0 lets the host compute it. The host keeps the builder's state: the
 * state pointer is not read. Each answers 0, or -1111 for a refused item (the body is then dropped
 * when it is finished). The slots without a form below stay null while reading. Asking for QZL 3D
 * text instead (MX_OPT_BY_MATERIAL without MX_OPT_CURVED_PART), the same slots write the items as the
 * lines of a 3D script; a refused item then drops the whole text. */
#define MX_BODY_CMD_VERT 17   /* int16_t (void* state, double x, double y, double z) */
#define MX_BODY_CMD_VECT 18   /* int16_t (void* state, double x, double y, double z) */
/* status: bits 0-6 are kept (bit 1 a smooth edge) */
#define MX_BODY_CMD_EDGE 19   /* int16_t (void* state, int32_t from, int32_t to, int16_t status) */
/* int16_t (void* state, int32_t n, const int32_t* edges, int32_t vect, int16_t material) */
#define MX_BODY_CMD_PGON 20
#define MX_BODY_CMD_FINISH 21 /* int16_t (void* state): stores the body; its items count from 1 again */
typedef int16_t (*MXBodyPointProc)(void* state, double x, double y, double z);
typedef int16_t (*MXBodyEdgeProc)(void* state, int32_t from, int32_t to, int16_t status);
typedef int16_t (*MXBodyPgonProc)(void* state, int32_t n, const int32_t* edges, int32_t vect, int16_t material);
typedef int16_t (*MXBodyFinishProc)(void* state);

/* Solids and lines of the body being read, built in their own frame and then placed by `placement`:
 * 12 numbers of a 3x4 matrix, row by row, the fourth column the translation (null: as they are). A
 * material index of 0 takes the default material. Sizes must be above 0 (a cylinder's or a cone's
 * height may be negative: it then goes down) and every number finite, else the item is refused. */
#define MX_BODY_CMD_LINE 1     /* int16_t (void* state, const double from[3], const double to[3], const double* placement) */
#define MX_BODY_CMD_BLOCK 6    /* int16_t (void* state, double a, double b, double c, int16_t material, const double* placement) */
#define MX_BODY_CMD_CYLINDER 7 /* int16_t (void* state, double h, double r, int16_t material, const double* placement) */
#define MX_BODY_CMD_SPHERE 8   /* int16_t (void* state, double r, int16_t material, const double* placement) */
#define MX_BODY_CMD_CONE 10    /* int16_t (void* state, double h, double r, int16_t material, const double* placement) */
typedef int16_t (*MXBodyLineProc)(void* state, const double from[3], const double to[3], const double* placement);
typedef int16_t (*MXBodyBlockProc)(void* state, double a, double b, double c, int16_t material, const double* placement);
typedef int16_t (*MXBodyRoundProc)(void* state, double h, double r, int16_t material, const double* placement);
typedef int16_t (*MXBodySphereProc)(void* state, double r, int16_t material, const double* placement);

/* More items of the body being read, placed like the solids above. The material command defines a
 * material: its name (at most 31 characters are used; empty: a generated name), kind, surface colour,
 * the ambient, diffuse, specular, transparency and shine coefficients in percent (0 to 100) and the
 * specular colour; *material gets the number that later items name it by: a material of the model
 * (found by name or by equal values, else made) when bodies are built, in the QZL text form a
 * negative number naming the text's definition (or a positive one for the model's material of that
 * name). A material that is neither 0, a model material nor, in the text form, one the text defined is
 * refused. A prism stands on its n points (3..65535, x and y in its own frame) with thickness h; a thickness of
 * 0.000001 or less makes a plane of the outline. Circles and arcs lie in the x-y plane around the
 * origin (angles in radians, counted from x towards y). An ellipsoid is the upper half over the circle
 * of radius r, h high. A revolved body turns its n-point profile (2..65535; x along the axis, r the
 * distance from it, not negative) about the x axis by angle (above 0, up to a full turn), closed by
 * disks at its ends and by caps at the start and end angles; as with the REVOLVE command, an open
 * profile whose x falls from its first point to its last gives a body whose faces turn outwards. A bent prism is a
 * prism's outline (3..65535 points) of thickness h (negative: towards the axis) bent around a cylinder of
 * the given radius whose axis is the line x = 0, z = -radius. An arm stands on a cylinder (kind 0:
 * values the cylinder's radius, the arm's radius, its length, height, offset and tilt in radians) or on a
 * half ellipsoid (kind 1: its length, the ellipsoid's radius, the arm's radius, the ellipsoid's height
 * and the offset; values[5] unused), each within the body it stands on. An elbow is a tube of radius r2 from the
 * origin along z bending by angle (radians) towards x around the axis r1 away (r2 not above r1). The
 * ellipsoid, the bent prism, the arms and the elbow have no QZL 3D text form: their slots are null when
 * text is asked for (so are those of the pyramid, the ruled surface and the triangle below). */
/* int16_t (void* state, const char* name, int16_t kind, const uint16_t surface[3], const double coefficients[5],
 *          const uint16_t specular[3], int16_t* material) */
#define MX_BODY_CMD_MATERIAL 0
#define MX_BODY_CMD_PRISM 2      /* int16_t (void* state, int32_t n, const double* x, const double* y, double h, int16_t material, const double* placement) */
#define MX_BODY_CMD_CIRCLE 4     /* int16_t (void* state, double r, int16_t material, const double* placement) */
#define MX_BODY_CMD_ARC 5        /* int16_t (void* state, double r, double start, double end, int16_t material, const double* placement) */
#define MX_BODY_CMD_ELLIPSOID 9  /* int16_t (void* state, double h, double r, int16_t material, const double* placement) */
#define MX_BODY_CMD_BENT_PRISM 3 /* int16_t (void* state, int32_t n, const double* x, const double* y, double h, double radius, int16_t material, const double* placement) */
#define MX_BODY_CMD_ARM 11       /* int16_t (void* state, int16_t kind, const double values[6], int16_t material, const double* placement) */
#define MX_BODY_CMD_ELBOW 12     /* int16_t (void* state, double r1, double angle, double r2, int16_t material, const double* placement) */
#define MX_BODY_CMD_REVOLVE 14   /* int16_t (void* state, int32_t n, const double* x, const double* r, double angle, int16_t material, const double* placement) */
/* A light source at the placed origin shining along the placed x axis: colour components 0 to 1, its
 * flag word (bit 0 shadows), and radius, the inner and outer cone angles (radians, 0 to 80 degrees,
 * the inner not above the outer), the angle falloff, the two distances and the distance falloff. It
 * is a light of the model, not an item of the body. */
#define MX_BODY_CMD_LIGHT 16     /* int16_t (void* state, const double rgb[3], int16_t flags, const double values[7], const double* placement) */
typedef int16_t (*MXBodyLightProc)(void* state, const double rgb[3], int16_t flags, const double values[7],
                                   const double* placement);
typedef int16_t (*MXBodyMaterialProc)(void* state, const char* name, int16_t kind, const uint16_t surface[3],
                                      const double coefficients[5], const uint16_t specular[3], int16_t* material);
typedef int16_t (*MXBodyPrismProc)(void* state, int32_t n, const double* x, const double* y, double h, int16_t material,
                                   const double* placement);
typedef int16_t (*MXBodyBentPrismProc)(void* state, int32_t n, const double* x, const double* y, double h,
                                       double radius, int16_t material, const double* placement);
typedef int16_t (*MXBodyArmProc)(void* state, int16_t kind, const double values[6], int16_t material,
                                 const double* placement);
typedef int16_t (*MXBodyElbowProc)(void* state, double r1, double angle, double r2, int16_t material,
                                   const double* placement);
/* Three more items with no QZL 3D text form (null when text is asked for), placed like the solids:
 * a pyramid on an outline of n points (3..65535) in the x-y plane, closed by its base, its apex at
 * (apexX, apexY, h) with h above 0; a ruled surface joining the n points (2..65535) of an outline u, v
 * in the x-y plane to the n points of a space curve x, y, z, point i to point i, closed by its two
 * end faces (the space curve's face only when that curve is planar) and the side between the last
 * and the first pair; and one triangle of the body being read, given by its three corners (a triangle
 * spanning no plane makes its edges only). */
#define MX_BODY_CMD_PYRAMID 13   /* int16_t (void* state, int32_t n, const double* x, const double* y, double apexX, double apexY, double h, int16_t material, const double* placement) */
#define MX_BODY_CMD_RULED 15     /* int16_t (void* state, int32_t n, const double* u, const double* v, const double* x, const double* y, const double* z, int16_t material, const double* placement) */
#define MX_BODY_CMD_TRIANGLE 22  /* int16_t (void* state, const double a[3], const double b[3], const double c[3], int16_t material, const double* placement) */
typedef int16_t (*MXBodyPyramidProc)(void* state, int32_t n, const double* x, const double* y, double apexX,
                                     double apexY, double h, int16_t material, const double* placement);
typedef int16_t (*MXBodyRuledProc)(void* state, int32_t n, const double* u, const double* v, const double* x,
                                   const double* y, const double* z, int16_t material, const double* placement);
typedef int16_t (*MXBodyTriangleProc)(void* state, const double a[3], const double b[3], const double c[3],
                                      int16_t material, const double* placement);
typedef int16_t (*MXBodyArcProc)(void* state, double r, double start, double end, int16_t material,
                                 const double* placement);
typedef int16_t (*MXBodyRevolveProc)(void* state, int32_t n, const double* x, const double* r, double angle,
                                     int16_t material, const double* placement);

typedef int16_t (*SetMXEnvAddrsProc)(const AddOnEnvRec* env);
typedef int16_t (*GetExportedFuncAddrsProc)(void* exported);
typedef int16_t (*SetImportedFuncAddrsProc)(const void* imported);


/* ---- Script data channel add-ons (type 3) ----
 * A script's OPEN of the add-on's channel name reaches the add-on: its code is loaded when the first
 * channel of that name opens and freed when the last one closes. GetExportedFuncAddrs fills
 * ChannelAddOnFuncs (all four are needed); SetImportedFuncAddrs receives nothing (null). Values cross
 * as MXChannelValue records: a number, or a text (isText 1) of at most 255 characters ending in a
 * zero. Channel numbers are the script's; each function answers 0 for success. */
typedef struct MXChannelValue {
  int16_t isText;
  int16_t zero1;
  int32_t zero2;
  double number;
  char text[256];
} MXChannelValue;

typedef struct ChannelAddOnFuncs {
  int16_t (*ChannelOpen)(int16_t channel, const char* name, const char* param);
  /* Fills at most n values and tells how many in *count. */
  int16_t (*ChannelInput)(int16_t channel, const char* recordId, const char* fieldId, int32_t n,
                          MXChannelValue* values, int32_t* count);
  int16_t (*ChannelOutput)(int16_t channel, const char* recordId, const char* fieldId, int32_t n,
                           const MXChannelValue* values);
  int16_t (*ChannelClose)(int16_t channel);
} ChannelAddOnFuncs;

/* ---- Rendering add-ons (type 5) ----
 * A picture add-on renders a picture (or the four faces of a panorama) in place of the program's own
 * engine; a movie add-on is loaded for the length of a panorama or object movie and finishes the
 * movie file from the frames the program wrote. GetExportedFuncAddrs fills 8 entries (unused ones
 * stay null); SetImportedFuncAddrs receives the rendering model table below, valid while the add-on
 * stays loaded. */

/* A rectangle of pixels of a panorama strip (all its frames one below the other), with the code the
 * region track marks it with. */
typedef struct MXRegionRect {
  int16_t top, left, bottom, right, code;
} MXRegionRect;

/* One hot link of a panorama node: from node `from` to node `to` (1-based), its direction in
 * degrees relative to the node's view, the viewpoint, the link point and the mean eye height. */
typedef struct MXHotLink {
  int32_t from, to;
  double direction;
  float eye[3];
  float link[2];
  float height;
} MXHotLink;

typedef struct PictAddOnProcs {
  int16_t (*Begin)(int32_t user);
  int16_t (*Render)(void* target, void** pixMap);
  int16_t (*RenderFace)(void* window, void** pixMap, int16_t height, int16_t width, int16_t first, int16_t last,
                        double distance);
  int16_t (*End)(int16_t result);
  MXHostProc unused[4];
} PictAddOnProcs;

typedef struct MovieAddOnProcs {
  int16_t (*Start)(int32_t value); /* once, right after loading */
  MXHostProc unused[3];
  /* Entry 4: the panorama movie written at path (trackCount 2 with a region track) is finished. */
  int16_t (*FinishMovie)(const char* path, int16_t zero, const char* name, int16_t trackCount, int16_t width,
                         int16_t height, int16_t value, int16_t frameCount, int16_t viewWidth, int16_t viewHeight,
                         int16_t angle, int16_t regionCount, const MXRegionRect* regions);
  /* Entry 5: the regions of a node's strip; *regions a block from the host's NewBlock (the host
   * disposes it), at most 32767 of them. */
  int16_t (*GetRegions)(int32_t linkCount, const MXHotLink* links, float value, int32_t node, int16_t width,
                        int16_t height, int16_t* count, MXRegionRect** regions, int32_t zero);
  /* Entry 6: the scene of a panorama run (mode 1): the node files' folder, the scene file's path,
   * the node count, the hot links, the strip's size, the turn's frame count and the view. */
  int16_t (*PanoScene)(const char* folder, const char* scenePath, int32_t nodeCount, int32_t linkCount,
                       const MXHotLink* links, int16_t width, int16_t height, int16_t frameCount, int16_t viewWidth,
                       int16_t viewHeight, float angle, float viewAngle, int16_t flag, int16_t value,
                       MXHostProc zero15, MXHostProc zero16, MXHostProc zero17, MXHostProc zero18,
                       MXHostProc zero19, MXHostProc zero20);
  /* Entry 7: the object movie written at path (rows x columns frames, row by row from the high
   * angle down) is finished; tempName a name the add-on may use for a file beside it; the angles in
   * degrees. */
  int16_t (*ObjectMovie)(const char* path, const char* name, const char* tempName, double low, double high,
                         double azimuth, double elevation, int16_t rows, int16_t columns, int16_t value,
                         int16_t width, int16_t height, int16_t depth, int16_t zero14);
} MovieAddOnProcs;

/* The rendering model table: 102 host procedures by slot number; a slot the host does not serve is
 * null. */
#define MX_RENDER_TABLE_SLOTS 102
#define MX_RENDER_SLOT_SHADOWS_WITH_HOOK 78 /* int16_t (int16_t lights, int16_t selectModel, hook) */
#define MX_RENDER_SLOT_COPY_PIXMAP 79       /* void (void* port, void* pixMap, const int16_t rect[4]) */
/* Slot 80: the texture coordinates (u, v) of count points (1 to 4096) of one polygon of a body (1-based)
 * with the given unit normal; class and faceFlags may be null. 1 when mapped, 0 when not. */
#define MX_RENDER_SLOT_TEX_COORDS 80
typedef int16_t (*MXPolyTexCoordsProc)(int32_t body, const ApiVect* normal, const ApiVert* points, double* u,
                                       double* v, int16_t* cls, int32_t* faceFlags, int32_t count);
/* Slots 81 and 82: a picture of 32-bit pixels (the pad byte, then red, green, blue) made by the host,
 * and its disposal. A picture add-on's Render hands back only a map the host made in its run, of the
 * size asked; the host refuses any other. */
#define MX_RENDER_SLOT_NEW_PIXBUF 81
#define MX_RENDER_SLOT_DISPOSE_PIXBUF 82
/* The head of a map: rows rowBytes & 0x3fff apart from base, bounds top, left, bottom, right. */
typedef struct MXPixBufHead {
  uint8_t* base;
  int16_t rowBytes;
  int16_t top, left, bottom, right;
} MXPixBufHead;
typedef MXPixBufHead** MXPixBuf;
typedef MXPixBuf (*MXNewPixBufProc)(int16_t width, int16_t height, int16_t rowBytes, int16_t resolution);
typedef void (*MXDisposePixBufProc)(MXPixBuf map);
typedef int16_t (*MXShadowHookProc)(int32_t a, int32_t b, int32_t c);

/* Slots 0 to 26: the model's arrays. Slots 0-11 give a record by its 1-based index, two slots for
 * each array (the primary array, then the current one: the working copy while one is in use):
 * bodies, polygons, polygon edges (int32_t), edges, vertices, vectors. The answer points at the
 * host's record and stays valid until the next call for the same array; an index outside 1..count
 * answers a zeroed record, never null; *out (out may be null) gets the same pointer. Slot 12 is the
 * last body, slots 13-24 the counts of the arrays in the order of slots 0-11 (int32_t (void)),
 * slots 25 and 26 the body extensions (MXModelBext) as the slots before. Numbers within a body are
 * relative: a polygon's first and last polygon edge are 0-based within the body's polygon-edge
 * range; a polygon edge is a signed edge number, 1-based within the body's edge range (negative:
 * walked from its second vertex; 0 ends a contour); an edge's vertices and polygons are 0-based
 * within the body's ranges (-1 no polygon); a polygon's vector is 1-based within the vector range,
 * negative when it is to be turned round. */
#define MX_RENDER_SLOT_GET_BODY 0
#define MX_RENDER_SLOT_GET_CUR_BODY 1
#define MX_RENDER_SLOT_GET_PGON 2
#define MX_RENDER_SLOT_GET_PEDG 4
#define MX_RENDER_SLOT_GET_EDGE 6
#define MX_RENDER_SLOT_GET_VERT 8
#define MX_RENDER_SLOT_GET_VECT 10
#define MX_RENDER_SLOT_LAST_BODY 12
#define MX_RENDER_SLOT_BODY_NUM 13
#define MX_RENDER_SLOT_GET_BEXT 25
typedef void* (*MXModelItemProc)(void** out, int32_t index);
typedef int32_t (*MXModelCountProc)(void);
typedef struct MXModelBody {
  uint16_t status; /* 0x8000 deleted, 0x0001 closed, 0x0002 smooth */
  int16_t type;
  int32_t texture;
  int16_t colour;
  int16_t material;
  float box[6]; /* min x, y, z, max x, y, z */
  int32_t pgonFirst, pgonLast, pedgFirst, pedgLast, edgeFirst, edgeLast, vertFirst, vertLast, vectFirst, vectLast;
} MXModelBody;
typedef struct MXModelPgon {
  uint16_t status;
  int16_t material;
  int32_t texture;
  int32_t vect;
  int32_t pedgFirst, pedgLast;
  int32_t id;
  int32_t extra;
} MXModelPgon;
typedef struct MXModelEdge {
  uint16_t status; /* 0x0002 a smooth edge */
  int16_t colour;
  int32_t v1, v2;
  int32_t pgon1, pgon2;
} MXModelEdge;
typedef struct MXModelPoint {
  double x, y, z;
} MXModelPoint;
typedef struct MXModelBext {
  int32_t pgonOffset, pedgOffset, edgeOffset;
  int16_t realType;
  int16_t flags;
  int16_t wrap;
  int16_t zero;
  int32_t axisVerts[4];
} MXModelBext;

/* Slot 27: the attributes of body n (what made it): int16_t (int32_t n, MXBodyAttrs* attrs), 0 or
 * -1111 for a bad index or a model without attribute sets; changed is 0 only when n is not 1 and
 * the values equal those the previous call gave. */
#define MX_RENDER_SLOT_GET_VOCA 27
typedef struct MXBodyAttrs {
  int16_t attrWord, elemType, story, source;
  int32_t valueA, valueB, elemKey;
  int16_t changed;
  int16_t zero;
} MXBodyAttrs;
typedef int16_t (*MXBodyAttrsProc)(int32_t n, MXBodyAttrs* attrs);
/* Slots 31 and 32 (the primary and the current arrays): the vertices, 0-based within the body's
 * vertex range, that a polygon edge value (a signed edge number within the body's edge range
 * edgeFirst..edgeLast, absolute indexes) walks from and to: int16_t (int32_t edgeFirst, int32_t
 * edgeLast, int32_t pedgValue, int32_t* from, int32_t* to), 0 or -1111. Slots 33 and 34: the first of
 * them, -1 when there is none: int32_t (int32_t edgeFirst, int32_t edgeLast, int32_t pedgValue). */
#define MX_RENDER_SLOT_PGON_EDGE_VERTS 31
#define MX_RENDER_SLOT_PGON_EDGE_START 33
typedef int16_t (*MXPgonEdgeVertsProc)(int32_t edgeFirst, int32_t edgeLast, int32_t pedgValue, int32_t* from,
                                       int32_t* to);
typedef int32_t (*MXPgonEdgeStartProc)(int32_t edgeFirst, int32_t edgeLast, int32_t pedgValue);
/* Slot 44: the texture index of used material n (1-based), 0 without one: int32_t (int16_t n). */
#define MX_RENDER_SLOT_MAT_TEXTURE 44
typedef int32_t (*MXMatTextureProc)(int16_t n);
/* Slot 71: a 3 x 3 matrix (nine doubles, row by row) applied to a point in place: int16_t (const
 * double matrix[9], double* x, double* y, double* z), 0 or -1111 for a null argument. */
#define MX_RENDER_SLOT_MUL_MATRIX 71
typedef int16_t (*MXMulMatrixProc)(const double matrix[9], double* x, double* y, double* z);

/* Slot 72: the shading record of used material n (1-based) as the program's engine shades with it:
 * int16_t (int16_t n, MXShadeRec* out), 0 or -1111 outside the model's materials. */
#define MX_RENDER_SLOT_SHADE_REC 72
typedef struct MXShadeRec {
  uint16_t flags; /* 0x10 see-through, 0x20 emissive, 0x40 a constant colour */
  int16_t fill;
  float surface[3], ambient[3]; /* 0..1 */
  float kd, ks, kt, shine, transpAtten;
  float specular[3], emission[3];
  float emissionAtten;
  int32_t texture;
  float texCos, texSin;
} MXShadeRec;
typedef int16_t (*MXShadeRecProc)(int16_t n, MXShadeRec* out);

/* Slot 73: the texel of texture n (1-based) at the point (u, v) of its unit square (v counted from
 * the bottom row; points beyond take the side's texel): its colour (0..1) into colour and its alpha
 * (0..255) as the answer, -1111 for a texture whose pixels are not loaded (a picture add-on's run
 * loads them when the settings use textures). int16_t (int32_t n, float colour[3], double u, double
 * v). */
#define MX_RENDER_SLOT_TEXEL_NEAREST 73
typedef int16_t (*MXTexelProc)(int32_t n, float colour[3], double u, double v);

/* Slot 75, a service of the program's own engine: the texel of texture n (1-based) at the model
 * point p of body b's surface (1-based) whose unit normal is normal, as the engine shades with it: the
 * texture tiled over its size in the body's texture mapping, the texels under the footprint up to a
 * second point p2 averaged (p2 may be null: the nearest texel), and applied to the shading record
 * (its colours take the texel's by the texture's flags). The answer is the cover (0 opaque; 0 and
 * the record unchanged for a texture whose pixels are not loaded or a point without texture
 * coordinates), -1111 for a texture or body outside the model's, a null argument or a number that is
 * not finite. int32_t (int32_t n, int32_t b, const double p[3], const double* p2, const double
 * normal[3], MXShadeRec* record). */
#define MX_RENDER_SLOT_TEXEL_AT 75
typedef int32_t (*MXTexelAtProc)(int32_t n, int32_t b, const double p[3], const double* p2, const double normal[3],
                                 MXShadeRec* record);

/* Slots 76 and 77, services of the program's own engine: 76 marks body n (1-based) as a shadow
 * caster unless it is never one, is not lit or lets most light through (with see-through surfaces
 * on), and with receives as a receiver of shadows (void (int32_t n, int16_t lit, int16_t receives));
 * 77 loads the pixels of the model's textures not yet loaded (all from the first with fromFirst,
 * only the background picture's, texture 1, with background): int16_t (int16_t fromFirst, int16_t
 * background), 0 or -1111 for a picture that cannot be read (none is then loaded). What an add-on
 * loads is released when its run ends. */
#define MX_RENDER_SLOT_SET_CASTER 76
#define MX_RENDER_SLOT_LOAD_TEXTURES 77
typedef void (*MXSetCasterProc)(int32_t n, int16_t lit, int16_t receives);
typedef int16_t (*MXLoadTexturesProc)(int16_t fromFirst, int16_t background);

/* Slots 65 to 70: a point through a projection record (the block slot 47 copies): 65 the
 * perspective division of a point in the camera's frame (1 when it lies in front of the eye, else
 * 0) and 66 its undoing; 67 a model point into the camera's frame and 68 back; 69 the cylindrical
 * projection of a panorama (1 beyond the projection distance) and 70 its undoing. int16_t (const
 * void* proj, double* x, double* y, double* z); those without an answer give 0; null arguments
 * -1111. */
#define MX_RENDER_SLOT_PERSP_DIVIDE 65
#define MX_RENDER_SLOT_PERSP_UNDIVIDE 66
#define MX_RENDER_SLOT_PROJ_BY_VIEW 67
#define MX_RENDER_SLOT_TRANSF_BY_VIEW 68
#define MX_RENDER_SLOT_CYL_PROJECT 69
#define MX_RENDER_SLOT_CYL_UNPROJECT 70
typedef int16_t (*MXPointProc)(const void* proj, double* x, double* y, double* z);

/* Slots 28 to 30 and 36: the vertex normals of smooth bodies (smooth shading). Slot 28 makes their
 * arrays (int16_t (int16_t all), 0 or -1111); slot 36 computes the normals of one body's vertices,
 * in vertex order, appended after those computed before (emptied first unless keep), turned into
 * the current view's space with project (int16_t (int32_t body, int16_t current, int16_t keep,
 * int16_t project, int32_t* first, int32_t* count): where they lie, count 0 for a body without
 * them; 0 or -1111); slot 30 reads normal n as slots 0-11 do (MXModelPoint); slot 29 frees the
 * arrays (void (void)). What an add-on leaves is freed when its run ends. */
#define MX_RENDER_SLOT_BEGIN_NORMALS 28
#define MX_RENDER_SLOT_FREE_NORMALS 29
#define MX_RENDER_SLOT_GET_NORMAL 30
#define MX_RENDER_SLOT_BODY_NORMALS 36
typedef int16_t (*MXBeginNormalsProc)(int16_t all);
typedef int16_t (*MXBodyNormalsProc)(int32_t body, int16_t current, int16_t keep, int16_t project, int32_t* first,
                                     int32_t* count);
typedef void (*MXVoidProc)(void);

/* Slot 37: the colour of material index (1-based): int16_t (int16_t index, uint16_t rgb[3]), 0 or
 * -1111. Slots 38, 40 and 42: the counts of the model's materials, lights and textures
 * (MXModelCountProc). */
#define MX_RENDER_SLOT_MAT_COLOUR 37
#define MX_RENDER_SLOT_UMAT_NUM 38
#define MX_RENDER_SLOT_LGHT_NUM 40
#define MX_RENDER_SLOT_RTXT_NUM 42
typedef int16_t (*MXMatColourProc)(int16_t index, uint16_t rgb[3]);
/* Slots 39 and 41: used material n and light n of the model (1-based) as the host keeps them, as
 * slots 0-11 give records (MXModelItemProc) but null outside the list. */
#define MX_RENDER_SLOT_GET_UMAT 39
#define MX_RENDER_SLOT_GET_LGHT 41
typedef struct MXModelMaterial {
  char name[32];
  int16_t type;
  uint16_t rgb[3];
  int16_t ka, kd, ks, kt; /* percent */
  int16_t shine;
  int16_t transpAtten;
  uint16_t specRgb[3];
  uint16_t emisRgb[3];
  int16_t emisAtten;
  int16_t zero66;
  int16_t fill;
  int16_t fillPen;
  int32_t texture; /* 0 none */
  float texCos, texSin;
  char zero84[16];
} MXModelMaterial;
typedef struct MXModelLight {
  int16_t type; /* 9200 parallel, 9300 spot, 9400 point, 9500 ambient, 9600 camera light */
  uint16_t rgb[3];
  float pos[3];
  float dir[3];
  float radius;
  float cosInner, cosOuter;
  float angleFalloff;
  float distance, distance2, distFalloff;
  int32_t number;
} MXModelLight;

/* Slots 47, 49 and 51 copy the camera part of the 3D view state (the projection record, 152
 * bytes), the whole view state (232 bytes) and the rendering settings (116 bytes) into the given
 * block: void (void* out). Slots 48, 50 and 52 set them from a block of that size: int16_t (const
 * void* in), 0, or -1111 (nothing set) for a block the host would have to mend before using it (a
 * projection of an unknown kind or with numbers that are not finite, a picture size, band or
 * counts out of their ranges). */
#define MX_RENDER_SLOT_GET_VIEW_CAMERA 47
#define MX_RENDER_SLOT_SET_VIEW_CAMERA 48
#define MX_RENDER_SLOT_GET_VIEW_STATE 49
#define MX_RENDER_SLOT_SET_VIEW_STATE 50
#define MX_RENDER_SLOT_GET_ENV_SETTINGS 51
#define MX_RENDER_SLOT_SET_ENV_SETTINGS 52
typedef int16_t (*MXCopyInProc)(const void* in);
#define MX_VIEW_CAMERA_BYTES 152
#define MX_VIEW_STATE_BYTES 232
#define MX_ENV_SETTINGS_BYTES 116
typedef void (*MXCopyOutProc)(void* out);
/* Slot 53: int16_t (void), 1 when the shadows the settings ask for (sun, lamps) are built, else 0. */
#define MX_RENDER_SLOT_SHADOWS_READY 53
typedef int16_t (*MXAnswerProc)(void);
/* Slots 54 to 63: the view-space records of the model's projection for the current view, as slots
 * 0-11 (MXModelItemProc, then their counts): bodies (MXViewBody, by body index), polygons
 * (MXViewPgon), edges (int16_t), vertices (MXModelPoint) and the light list (MXViewLight). */
#define MX_RENDER_SLOT_GET_UBODY 54
#define MX_RENDER_SLOT_GET_UPGON 55
#define MX_RENDER_SLOT_GET_UEDGE 56
#define MX_RENDER_SLOT_GET_UVERT 57
#define MX_RENDER_SLOT_GET_CPOL 58
#define MX_RENDER_SLOT_UBODY_NUM 59
typedef struct MXViewBody {
  uint16_t status; /* 0x2000 no view data */
  int16_t zero;
  float box[6];
  int32_t pgonOffset, edgeOffset, vertOffset;
  int32_t values[6];
} MXViewBody;
typedef struct MXViewPgon {
  uint16_t status; /* 0x0200 facing away */
  int16_t zero;
  float box[6];
  double view[3];
} MXViewPgon;
typedef struct MXViewLight {
  float rgb[3];
  float pos[3];
  float dir[3];
  int32_t shadows;
} MXViewLight;
/* Slot 64: void (double box[6]), the model's limits: min x, y, z, then max x, y, z. */
#define MX_RENDER_SLOT_MODEL_LIMITS 64
typedef void (*MXModelLimitsProc)(double box[6]);

/* Slots 83 to 101: the model as the file add-ons' interface gives it. Slot 83: the current view and
 * the sun (int16_t (ApiView* view)); 84 and 85: light n and used material n, 1-based (int16_t
 * (int32_t n, ApiLight* light) and (int32_t n, ApiMaterial* material)); 86: the sun's direction
 * (a unit vector) and its azimuth and altitude in degrees (int16_t (float direction[3], float
 * angles[2])); 91: body n becomes the current body of slots 92 to 99, its counts into *body (may be
 * null) (int16_t (int32_t n, ApiBody* body)); 92 to 97: item n of the current body, as the model
 * table's GetApiPgon, GetApiPedg, GetApiEdge, GetApiVert, (96: null) and GetApiVect; 98 and 99: the
 * vertices a signed edge starts and ends at, as EdgeStartVert and EdgeEndVert. Each answers -1111
 * for an index outside its range, no current body or a null pointer. Slot 101 follows; the others
 * are null. */
#define MX_RENDER_SLOT_GET_VIEW 83
#define MX_RENDER_SLOT_GET_LIGHT 84
#define MX_RENDER_SLOT_GET_MATERIAL 85
#define MX_RENDER_SLOT_GET_SUN 86
#define MX_RENDER_SLOT_SELECT_BODY 91
#define MX_RENDER_SLOT_BODY_PGON 92
#define MX_RENDER_SLOT_BODY_PEDG 93
#define MX_RENDER_SLOT_BODY_EDGE 94
#define MX_RENDER_SLOT_BODY_VERT 95
#define MX_RENDER_SLOT_BODY_VECT 97
#define MX_RENDER_SLOT_EDGE_FROM 98
#define MX_RENDER_SLOT_EDGE_TO 99
/* Slot 101: texture n (1-based) of the model: its status word, its pixels' size and its size in
 * model units (int16_t (int32_t n, MXTextureInfo* info)), -1111 outside the model's textures. */
#define MX_RENDER_SLOT_GET_RTXT 101
typedef struct MXTextureInfo {
  int16_t status;
  int16_t pixelWidth, pixelHeight;
  int16_t loaded; /* 1 while its pixels are loaded (slot 73 reads them) */
  float width, height;
} MXTextureInfo;
typedef int16_t (*MXTextureInfoProc)(int32_t n, MXTextureInfo* info);
typedef int16_t (*MXGetViewProc)(ApiView* view);
typedef int16_t (*MXGetLightProc)(int32_t n, ApiLight* light);
typedef int16_t (*MXGetMaterialProc)(int32_t n, ApiMaterial* material);
typedef int16_t (*MXGetSunProc)(float direction[3], float angles[2]);
typedef int16_t (*MXSelectBodyProc)(int32_t n, ApiBody* body);

typedef struct RenderModelTable {
  MXHostProc slots[MX_RENDER_TABLE_SLOTS];
} RenderModelTable;

#ifdef __cplusplus
}
static_assert(sizeof(AddOnInfoRes) == MX_ADDON_INFO_KEPT, "the kept information record is 140 bytes");
static_assert(offsetof(AddOnInfoRes, iface) == 16 && offsetof(AddOnInfoRes, value36) == 36, "info layout");
static_assert(sizeof(AddOnFileItem) == 16, "a file item is 16 bytes");
static_assert((offsetof(AddOnEnvRec, mainWindow) - offsetof(AddOnEnvRec, AddOnNextPhase)) / sizeof(void*) ==
                  MX_ENV_FIRST_SLOTS, "116 host functions before the main window");
static_assert((sizeof(AddOnEnvRec) - offsetof(AddOnEnvRec, OpenAddOnArrays)) / sizeof(void*) == MX_ENV_ARRAY_SLOTS,
              "12 paged array functions");
static_assert(MX_ENV_FIRST_SLOTS + MX_ENV_ARRAY_SLOTS == 128, "128 host functions");
static_assert(sizeof(ApiElemHead) == 48 && sizeof(ApiPolyRef) == 32, "element head and polygon reference");
static_assert(sizeof(ApiSlab) == 104 && sizeof(ApiRoof) == 144 && sizeof(ApiText) == 128 + sizeof(void*),
              "slab, roof and text records");
static_assert(sizeof(ApiFill) == 80 && sizeof(ApiLine) == 80 && sizeof(ApiArc) == 104 && sizeof(ApiCircle) == 88 &&
                  sizeof(ApiHotspot) == 72 && sizeof(ApiGroup) == 88 && offsetof(ApiGroup, value) == 80,
              "drafting records");
static_assert(offsetof(ApiText, byLines) == 121 && offsetof(ApiText, anchorPos) == 123, "text record bytes");
static_assert(sizeof(ApiCounts) == 104 && sizeof(ApiStoryInfo) == 6 && sizeof(ApiStory) == 48 &&
                  offsetof(ApiStory, level) == 40 && sizeof(ApiAttr) == 64 && offsetof(ApiAttr, rgb) == 44,
              "information records");
static_assert(sizeof(ApiSelection) == 64 && offsetof(ApiSelection, u) == 24 && sizeof(ApiSelItem) == 16,
              "selection records");
static_assert(sizeof(AddOnServices) == MX_SERVICE_SLOTS * sizeof(void*), "39 service slots");
static_assert(sizeof(ApiFigure) == 64 && sizeof(ApiFigVertex) == 40 && offsetof(ApiFigVertex, x) == 8 &&
                  offsetof(ApiFigVertex, z) == 32 && sizeof(ApiTriangles) == 8 + sizeof(void*),
              "figure records");
static_assert(offsetof(AddOnServices, SetIsectTolerances) == 25 * sizeof(void*) &&
                  offsetof(AddOnServices, FigureMeasure) == 34 * sizeof(void*) &&
                  offsetof(AddOnServices, DecompPolygon) == 38 * sizeof(void*), "service slot order");
static_assert(sizeof(FileAddOnFuncs) == 19 * sizeof(void*), "19 file add-on functions");
static_assert(sizeof(MXChannelValue) == 272 && offsetof(MXChannelValue, number) == 8 &&
                  sizeof(ChannelAddOnFuncs) == 4 * sizeof(void*),
              "channel add-on records");
static_assert(sizeof(AddOnModelTable) == MX_MODEL_TABLE_SLOTS * sizeof(void*) &&
                  offsetof(AddOnModelTable, bodyCommands) == 20 * sizeof(void*),
              "50 model table slots");
static_assert(sizeof(PictAddOnProcs) == 8 * sizeof(void*) && sizeof(MovieAddOnProcs) == 8 * sizeof(void*) &&
                  sizeof(RenderModelTable) == MX_RENDER_TABLE_SLOTS * sizeof(void*) && sizeof(MXRegionRect) == 10 &&
                  sizeof(MXHotLink) == 40,
              "rendering add-on records");
static_assert(sizeof(MXModelBody) == 76 && offsetof(MXModelBody, box) == 12 && offsetof(MXModelBody, pgonFirst) == 36 &&
                  sizeof(MXModelPgon) == 28 && sizeof(MXModelEdge) == 20 && sizeof(MXModelPoint) == 24 &&
                  sizeof(MXModelBext) == 36 && offsetof(MXModelBext, axisVerts) == 20 && sizeof(MXViewBody) == 64 &&
                  offsetof(MXViewBody, pgonOffset) == 28 && sizeof(MXViewPgon) == 56 && offsetof(MXViewPgon, view) == 32 &&
                  sizeof(MXViewLight) == 40 && sizeof(MXBodyAttrs) == 24 && sizeof(MXTextureInfo) == 16 &&
                  sizeof(MXShadeRec) == 88 && sizeof(MXModelMaterial) == 100 &&
                  offsetof(MXModelMaterial, texture) == 72 && sizeof(MXModelLight) == 64,
              "model records of the rendering table");
static_assert(sizeof(ApiViewSettings) == 48 && offsetof(ApiViewSettings, sunDir) == 20 &&
                  offsetof(ApiViewSettings, viewAngle) == 40,
              "view settings record");
static_assert(sizeof(ApiBody) == 52 && sizeof(ApiEdge) == 20 && sizeof(ApiView) == 216 && sizeof(ApiLight) == 112 &&
                  sizeof(ApiMaterial) == 368 && offsetof(ApiMaterial, texSize) == 72 &&
                  offsetof(ApiMaterial, texPath) == 104,
              "model records");
#endif

#include "murvidax_exchange.h"

/* A tool add-on's information record (type 4, version 6, interface 2): its tool places library parts
   of its part file type ('DSYM' door, 'WSYM' window, 'GSYM' object, 'LSYM' lamp; another brings no
   tool) and creator code. The texts end within their 32 bytes (the host cuts the last byte). Its
   bitmaps are 'BMP ' resources "#1001" (the toolbox icon) and "#1002" (the large icon): packed
   uncompressed device-independent bitmaps of at most 256 x 256 pixels, white showing the button. */
#ifdef __cplusplus
extern "C" {
#endif
typedef struct ToolAddOnInfoRes {
  int32_t version;       /* 6 */
  int32_t capFlags;
  int32_t unused8;
  int32_t type;          /* 4 */
  int16_t iface;         /* 2 */
  int16_t subKind;
  int32_t typeFlags;
  int32_t date;          /* filled by the host */
  int32_t host28;
  int32_t host32;
  int32_t partFileType;  /* the four characters as an int32 of the machine's byte order */
  char toolName[32];
  char kindName[32];     /* the name of its library-part kind (menus, the link's kind record) */
  char helpText[32];
  int32_t creator;       /* the creator code of its library parts */
} ToolAddOnInfoRes;
#ifdef __cplusplus
}
#endif
#ifdef __cplusplus
static_assert(sizeof(ToolAddOnInfoRes) == MX_ADDON_INFO_KEPT && offsetof(ToolAddOnInfoRes, toolName) == 40 &&
                  offsetof(ToolAddOnInfoRes, kindName) == 72 && offsetof(ToolAddOnInfoRes, helpText) == 104 &&
                  offsetof(ToolAddOnInfoRes, creator) == 136,
              "tool add-on record");
#endif

#endif
