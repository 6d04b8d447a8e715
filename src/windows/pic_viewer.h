// The picture guide viewer: a window (kind 57, dialog 811) that pages through a series of pictures.
// The series and their pictures are kept in the guides' resource file, opened at start-up beside
// the program's own: its series table (one 44-byte entry per series: the series number, the id of
// its first 'PICT', the viewer window's rectangle and its title, ended by an entry whose number is
// not positive) is read once when the file opens. The pictures of a series are the 'PICT'
// resources first id, first id + 1, ... as long as they exist in that file.
//
// Items of dialog 811: 1 the page text, 2 next, 3 previous, 4 the picture area, 5 the page text's
// format (hidden; ^0 the page, ^1 the number of pages).
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/windows.h"

// The viewer's record, kept as the window's content record.
struct PicViewerRec {
  int16_t firstPict = 0;  // the id of the series' first picture
  int16_t page = 0;       // the current page, from 0
  int16_t lastPage = 0;   // the number of pages - 1
};

// One entry of the series table, as the table keeps it.
struct PicSeries {
  int16_t id = 0;
  int16_t firstPict = 0;
  tb::Rect rect{};
  char title[32] = {};
};

// The guides' resource file (guides.rsrc in the program's resource folder). Opening reads its series
// table; a table that is damaged (a size that is no whole number of entries, no end entry, an entry
// with an empty or inverted rectangle) leaves the entries before the fault. False when the file
// cannot be opened; an open file is not opened again.
bool OpenPicSeriesFile();
void ClosePicSeriesFile();
bool PicSeriesFileOpen();

// The index of a series in the table, -1 when absent.
int16_t FindPicSeries(int16_t seriesId);
// A copy of the table entry at index (false when there is none).
bool GetPicSeries(int16_t index, PicSeries* out);
// The number of pictures of a series in the open file (0 when the file is closed).
int16_t CountSeriesPicts(int16_t firstPict);

// Opens the viewer for a series: nothing for an unknown series; a viewer of that series already open
// is only brought forward; without pictures (or without the file) the system beeps.
void OpenPicViewer(int16_t seriesId);
// The viewer window of a series that is open, nil when none.
tb::WindowPtr FindPicViewer(int16_t seriesId);
// The viewer's record (nil for a window that is no viewer).
PicViewerRec* GetPicViewerRec(tb::WindowPtr window);
// The current page's picture from the file (a resource handle, loaded and locked; nil when the file
// is not open or the picture is missing). The caller releases it with ReleasePicViewerPict.
tb::PicHandle GetPicViewerPict(const PicViewerRec& rec);
void ReleasePicViewerPict(tb::PicHandle pict);

// Draws the whole viewer: its items, buttons, the page's picture and the page text.
void DrawPicViewer(tb::WindowPtr window);
// Erases the picture area (grown by 2) and draws the page's picture centred in it, or scaled into it
// when it does not fit; then the page text.
void DrawPicViewerPage(tb::WindowPtr window);
// Item 1 takes the format of item 5 filled with (page + 1, number of pages).
void SetPicViewerPageText(tb::WindowPtr window, const PicViewerRec& rec);
// Previous (3) enabled above the first page, next (2) below the last one.
void UpdPicViewerButtons(tb::WindowPtr window);
// A click in the front viewer: next and previous move one page and draw it.
void PicViewerClick(tb::WindowPtr window, const tb::EventRecord& event);
// A key in the viewer: only the window's port is selected (the viewer pages by its buttons).
void PicViewerKey(tb::WindowPtr window, uint8_t key);
// The window goes: its place is remembered in the series table and its record disposed (the window
// itself goes with the window manager's close).
void ClosePicViewer(tb::WindowPtr window);
