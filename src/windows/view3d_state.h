// What the window and drawing code reads of the 3D views: the option word and colours of the current
// 3D view, the image rectangle with its four panes and the standard patterns. The 3D views set them;
// their drawing pass is reached through the editor's hooks (shell/editor_hooks.h).
//
// The 3D views are not built yet: the view state holds its defaults (white background, no options).
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// The option word's bit asking for 2 x 2 pixel pens for positive widths.
constexpr uint16_t kView3DWidePens = 4;

// How the current 3D view looks (its colours and option word); the projection and sky and ground of
// the model store's 3D view are M/store/view_state.h's View3DState.
struct View3DLook {
  uint8_t flags;            // top bit: the model palette follows the 3D materials
  tb::RGBColor background;  // background colour
  int16_t backgroundMode;   // 0 or less: plain background
  tb::RGBColor second;      // second view colour
  uint16_t options;         // option word
};
View3DLook& Cur3DView();

// The five standard patterns: 0 black, 1 dark gray, 2 gray, 3 light gray, 4 white; any other index
// is taken as 0.
void GetStdPattern(tb::Pattern* pat, int16_t index);

// The image pane table: panes 0 to 3 and, as entry 4, the whole image (top, left, bottom, right).
void SetImagePanes(int16_t width, int16_t height);
void SetImageRectSize(int16_t width, int16_t height);
void GetImageRect(tb::Rect* rect);
void GetImagePane(int16_t index, tb::Rect* rect);  // an index outside 0..4 gives the whole image
void GetView3DImageSize(int16_t* width, int16_t* height);
void SetView3DImageRect(tb::Point topLeft, tb::Point botRight);

void Reset3DViewState();
