// The dialogs of the text windows: the tab width, font and size (815), find and replace (816) and
// the line to go to (818). Each fills its items from the values given and writes them back only as
// its Parts say; what the window does with the answer is the text window's.
#pragma once

#include <cstdint>

// Dialog 815: the tab width (item 4, 1 .. 32), the font pop-up (item 6: the available fonts) and the
// size pop-up (item 8: the sizes 9 to 36 the font has, rebuilt when another font is chosen). On OK the
// tab width is taken, the font when its pop-up was changed, the size when either pop-up was (within
// 9 .. 36). True for OK, the values changed then.
bool TextFontDlg(int32_t* number, int16_t* font, int16_t* size);

// The texts and switches of the find and replace dialog: the texts are buffers of 256 bytes.
struct TextPageValues {
  char findText[256];
  char replaceText[256];
  bool wholeWord;
  bool caseSensitive;
  bool backward;
};
// Dialog 816: the find text (item 6), the replacement (11) and the switches whole word (7), case
// sensitive (8) and backward (9). The loop ends with Find (1), Cancel (2), Replace (3) or Replace All
// (4); for all but Cancel the values take the items. The item that ended it is returned.
int16_t TextPageDlg(TextPageValues* values);

// Dialog 818: the number in item 4 (from 1). True for OK, *number changed then.
bool TextNumberDlg(int32_t* number);
