// The small helpers through which the system looks and behaves like a Windows program: the shell
// look (3D edges, system colours and metrics), fonts and file-name characters, unique file names,
// the user and computer names, enhanced metafiles embedded in picture records, the recent-files
// lists kept in the registry, the help folders, and drive space.
//
// Shell look: the newer shell draws 3D edges with the edge metrics and button-face colours; the
// older one black frames with the border metrics and the window colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/toolbox/files.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/win32/gdi_types.h"

// ---- Look and metrics --------------------------------------------------------------------------

bool HasNewShell();
// Frames a rectangle with an edge of the kind (w32 BDR_ / EDGE_ values); outside grows the
// rectangle by the edge (or border) metrics first.
void DrawEdgeFrame(const tb::Rect* rect, bool outside, uint32_t edgeKind);
void DrawSunkenFrame(const tb::Rect* rect, bool outside);
void DrawRaisedFrame(const tb::Rect* rect, bool outside);
void DrawThinSunkenFrame(const tb::Rect* rect, bool outside);
// A horizontal or vertical separator (nothing for a slanted one).
void DrawEtchedLine(tb::Point begin, tb::Point end, bool olderStyle);
// A line drawn as a pattern blit of its box when the box is visible.
void DrawPatLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Progress blocks inside the rectangle inset by 1, filled up to the horizontal position.
void DrawProgressBlocks(const tb::Rect* rect, int16_t position);
// Highlights (on) or restores the visible part of a rectangle in the system highlight colours: the
// pixels of the colour most of them have (the port's background or foreground when highlighting, the
// highlight or highlight-text colour when restoring) become the back colour (highlight, or the port's
// background), all others the fore colour (highlight text, or the port's foreground). Colours match
// when each 8-bit component differs by less than 16. Ports of 32-bit pixels only.
void HiliteRectSys(const tb::Rect* rect, bool on);
// The bitwise or of the absolute differences of the three 8-bit components.
uint8_t ColorsDiffer(w32::COLORREF a, w32::COLORREF b);
void SetDlgBackColor(tb::RGBColor* save);
void SetWinBackColor(tb::RGBColor* save);
void SetWinTextColor(tb::RGBColor* save);
int16_t GetEdgeWidth();
int16_t GetEdgeHeight();
int16_t GetVScrollWidth();
int16_t GetMinWinWidth();   // at least 80
int16_t GetMinWinHeight();  // at least 80
int16_t GetScreenDPI();     // 72 when no screen context can be had
void CenterRectOnScreen(tb::Rect* rect);
bool FitsWorkArea(const tb::Rect* rect);
bool GetDragFullWindows();
bool XorPatMode();
bool TextRotationOn();
bool ReturnFalse();

// ---- Fonts and text ----------------------------------------------------------------------------

void GetDefWinFont(char* name, int16_t room);
int16_t GetDefWinFontNum();
// The font of string list 515, item n (n outside 1..2 counts as 1); 0 when unknown.
int16_t GetListFontNum(int16_t n);
bool GetFontNameOf(bool vector, int16_t fontId, char* name);
// The system script uses double-byte characters (set at start-up).
void SetDoubleByteScript(bool on);
bool IsDoubleByteScript();
bool IsFileNameChar(unsigned char c);
void DisposeBadChars();
const char* CharNextDBCS(const char* p);
// Cuts the text to at most n bytes without splitting a double-byte character; the new length.
int32_t TruncStrBytes(char* text, int32_t n);
const char* StrRChr(const char* text, char c);
int StrICmp(const char* a, const char* b);
// A file name made from a text for the file kind, unique among the names made since the last reset;
// stored as the spec's name. False (and an empty name) when all candidates are taken.
bool MakeUniqueFileName(const char* text, int16_t fileKind, tb::FSSpec* spec);
void ResetUniqueNames();
void DisposeUniqueNames();
// The build number shown with the Ctrl key (0: none known).
void SetBuildNumber(int32_t build);
void GetVersionText(char* out);

// ---- User, files, metafiles ----------------------------------------------------------------------

constexpr int kAccountNameSize = 64;  // bytes of each output of GetAccountNames
void GetAccountNames(char* computer, char* domain, char* account, char* user);
// "DOMAIN\user @ COMPUTER" (the domain only when it differs from the computer name), at most 63
// characters; out holds 64 bytes.
void GetUserAtComputerText(char* out);
void GetUserName31(char* out);  // a zeroed 32-byte field
// True when no full path can be made or the file cannot be saved there. The name is taken from
// pname, else from cname; the path goes to path (at least 260 bytes) when given.
bool GetSaveFilePath(int16_t volume, int32_t folderId, tb::ConstStringPtr pname, const char* cname, char* path);
bool GetFilePathC(int16_t volume, int32_t folderId, const char* name, char* path);
// Picture records: a 24-byte header (kind word at 18, data offset at 20, metafile slot at 12).
// Appends the bytes of the record's metafile at its data offset and deletes the metafile; the
// bytes appended (0 when the record holds no metafile or memory is short).
int32_t EmbedEnhMetaBits(tb::Handle picture);
// Metres per device pixel of the embedded metafile's reference device; one point when missing.
double GetEnhMetaMetresPerPixel(tb::Handle picture, bool vertical);
void ReadKeyMap(uint8_t keys[16]);
int16_t CheckScratchDriveSpace();

// ---- Recent files --------------------------------------------------------------------------------

constexpr int32_t kRecentPathSize = 256;
constexpr int32_t kMaxRecentPlans = 10;
constexpr int32_t kMaxRecentFiles = 16;
// The most plans and other documents kept (plans at most 10, the others at most 16 minus them).
void SetRecentFileMaxima(int32_t plans, int32_t others);
bool LoadRecentFiles();
void SaveRecentFiles();
// Moves a path to the top of its list: an existing entry moves, else the list grows up to its
// maximum or its oldest entry drops out.
void NoteRecentFile(bool isPlan, const char* path);
void AddRecentFile(int16_t dirRef, tb::ConstStringPtr name);
int32_t GetRecentCount(bool isPlan);
bool GetRecentPath(bool isPlan, int32_t index, char* path);  // index from 1
// Items: the plans from 1, a separator when both lists have entries, then the other documents.
bool GetRecentFileLoc(int16_t item, int16_t* volume, int32_t* folderId);
void DisposeRecentFiles();
// NoteRecentFile, then the lists are written to the registry (so that the next run finds them) and
// the recent-files sub-menu shows them.
void EnterRecentFile(bool isPlan, const char* path);
// The recent-files sub-menu (4099) of the File menu's item two above its last: the lists loaded from
// the registry (empty when they cannot be read) and one item per path, the plans, a separator, the
// other documents, each path compacted to a third of the screen's width.
void BuildRecentFilesMenu();
// Rewrites the sub-menu's items from the lists.
void SetRecentFilesItems();
// The sub-menu's plan items follow File item 2 (Open), its other documents File item 10; the File
// item that carries it is enabled when one of its items is.
void EnableRecentFilesMenu();
// Items of the File menu (23 when it is missing).
int16_t GetFileMenuItemCount();
// A full path shortened in place until fits(text) holds: the folders after the drive part give way
// to "..." one by one, then characters of the name in front of its extension (or of its end) give
// way to "... " (or "..."); a text of 8 characters or fewer is never cut by its name.
void ShortenPathToFit(char* path, size_t size, const std::function<bool(const char*)>& fits);
// A path (in a buffer of size bytes) shortened to a width in pixels of the menus' font.
void CompactPathText(char* path, size_t size, int16_t width);

// ---- Help ----------------------------------------------------------------------------------------

// 0 the program's folder, 1 its help sub-folder; false for others and when it cannot be had.
bool GetHelpFolder(int16_t which, char* path);
// The path of the first help folder in which the file can be opened for reading.
bool FindHelpFile(char* path, const char* name);
