// The setup dialogs of the two quantity listings (Calculate > Listing 1 Setup, Listing 2 Setup):
// dialog 230 edits the element listing's settings, dialog 1304 the room list's (listing/
// list_settings.h). Each stores its items only on OK.
#pragma once

#include <cstdint>

constexpr int16_t kListing1SetupDlg = 230;
constexpr int16_t kListing2SetupDlg = 1304;

// Items of dialog 230 besides the flag check boxes 3 .. 63 (item n is flag n).
enum : int16_t {
  kList1LayerButton = 65,    // each group button turns its range of check boxes all on when the
  kList1PartButton = 66,     // first of them is off, all off otherwise
  kList1PenButton = 67,
  kList1SizeButton = 68,
  kList1FillButton = 69,
  kList1ThickButton = 70,
  kList1AreaLimit = 72,      // square metres, or square feet with an imperial length unit
  kList1FirstStory = 73,
  kList1LastStory = 74,
  kList1MetricArea = 75,     // the unit texts beside the area limit: one of them is shown
  kList1ImperialArea = 76,
  kList1KindsButton = 78,
};

// Items of dialog 1304 besides the flag check boxes 5 .. 24 (item n is flag n).
enum : int16_t {
  kList2Categories = 25,
  kList2FirstStory = 26,
  kList2LastStory = 27,
  kList2FirstName = 29,
  kList2LastName = 30,
};

// Dialog 230. Nothing happens (false) without a plan window; while another window is current the
// plan window's context is current for the dialog. True on OK.
bool DoListing1SetupDlg();
// Dialog 1304. True on OK.
bool DoListing2SetupDlg();
