// The preview pictures of the QuickViews palette: a small picture of a drawing window with the model
// box it shows, kept per window (a section's with its owner window and the section's key) and, for a
// floor-plan window, per story. The pictures themselves are window images (window_images.h), so a
// record keeps only the image's id. Record 0 is never a preview: it stands for "none".
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

constexpr int16_t kNoPreviewStory = 32767;

// What a preview keeps besides its picture.
struct PreviewValues {
  int16_t kind = 20;                 // the window's kind: 20 floor plan, 22 section
  int32_t key = 0;                   // the section's key (0 for the floor plan)
  int16_t story = kNoPreviewStory;   // the story shown by a floor-plan preview
  uint8_t livePan = 0;               // 1 redraws the picture while panned, 0 scrolls the area
  tb::Rect picRect{};                // where the picture lies in the preview area
  Box box{};                         // the model area the picture shows
  tb::RGBColor background{0xFFFF, 0xFFFF, 0xFFFF};
};

void InitPreviews();
// Every preview goes, its picture too.
void ResetPreviews();

// The preview of the front drawing window (the context window) for a preview area of the given size:
// the window's drawing area as it shows now, scaled to fit the area with its proportions kept. It
// replaces the window's earlier preview of the same story (or section). False, nothing changed,
// when there is no drawing window, the area is empty or memory is short.
bool MakePreview(int16_t areaWidth, int16_t areaHeight);
// The previews of a window go: with key 0 all that are kept with it, else those of that section.
void DropPreviews(tb::WindowPtr owner, int32_t key);
// The previews of sections whose key is not in the zero-terminated list go.
void DropSectionPreviews(const int32_t* keys);
// The floor plan's previews of stories outside the plan's story range go.
void DropStoryPreviews();

// The plan file's access. CountPreviews counts the previews kept with a window and the bytes they
// take in the file (*bytes: 4 + each record's fixed part and picture); NextPreview steps from a record
// index (0: from the start) to the next preview of the window, 0 when there is none; GetPreview gives
// a record's values and its picture (loaded and locked: give it back with ReleasePreviewPicture).
int32_t CountPreviews(tb::WindowPtr owner, int64_t* bytes);
int32_t NextPreview(tb::WindowPtr owner, int32_t index);
bool GetPreview(int32_t index, PreviewValues* values, tb::PicHandle* picture);
void ReleasePreviewPicture(tb::PicHandle picture);
// Restores a preview read from a file (the picture passes to the store); false when it cannot be kept.
bool AddPreview(tb::WindowPtr owner, const PreviewValues& values, tb::PicHandle picture);

// The preview of a window, section key and story (the story is ignored for a section); 0 when none.
int32_t FindPreview(tb::WindowPtr owner, int32_t key, int16_t story);
int32_t PreviewCount();  // the previews kept

// Draws preview index into the area (erased in its background colour; an empty area when the
// picture is missing) and the view rectangle of the model box in XOR.
void DrawPreviewInArea(int32_t index, const tb::Rect& area, const Box& view);
// The view rectangle of a model box in the preview's area (pixels, relative to the area's top left;
// one narrower or lower than 5 pixels widened to 6 about its centre); false without a preview.
bool PreviewViewRect(int32_t index, const Box& view, tb::Rect* out);
