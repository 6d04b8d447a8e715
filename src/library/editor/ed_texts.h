// Texts of library parts outside the editor's open-edit-save cycle: a part strung together as one
// QZL text (its scripts one after another under header lines), the parameter description list file
// of a batch run (one block per part between a "######" name line and a "###End###" line, written and
// read back into the parts' descriptions), and the temporary part file ("TmpSym-N" in the run's
// temporary folder) that an editor opened as another kind uses as its source until it is saved.
//
// The list file read back is untrusted: it is capped in size, its lines are read at most 254
// characters long and descriptions cut to 31. Localised texts used as formats go through a formatter
// that accepts only as many "%s" as there are arguments (a mismatching text gives the plain names).
#pragma once

#include <cstddef>
#include <cstdint>

#include "library/editor/lib_edit_rec.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

// The largest list file read back.
constexpr int32_t kEdListFileMax = 4 * 1024 * 1024;

// The format with its "%s" replaced by the arguments in order ("%%" gives "%"); a format with any
// other conversion or another count of "%s" gives the arguments joined by blanks. Cut to room - 1.
void FormatNames(char* out, size_t room, const char* format, const char* const* args, int count);

// Appends the C string, else (string nil) the whole second handle; nothing to append is success.
// 0 or a memory error.
int16_t AppendToHdl(tb::Handle handle, const char* text, tb::Handle second);

// The part file at spec (of file kind fileKind) as one QZL text in a new handle *textOut: the
// header line (string list 534 item 1 with the title and the kind's name), the 3D script, item 2,
// the 2D script, item 3, the property script, item 4, the interface script, item 5, the value list
// script, item 6. name and title (32 bytes each, in and out) take the extension of the QZL text kind.
// 0 or the first error (nothing made).
int16_t PartToQZLText(int16_t fileKind, const tb::FSSpec* spec, char* name, char* title, tb::Handle* textOut);

// Appends a part's text to the batch run's open list file (listRef, 0: none) under its title line.
void WriteBatchText(int16_t listRef, const char* docTitle, const char* fileName, tb::Handle text);

// The descriptions of the editor's own parameters written as a block to the batch run's open list
// file (listRef, 0: none), and read back from a list text as MakeListText makes it (a missing block
// is named in the report window and changes nothing). The batch run hands its own list file and text.
void ExportParDescs(LibEditHdl rec, int16_t listRef);
void ImportParDescs(LibEditHdl rec, tb::Handle listText);
// A list file's bytes as the list text: CR LF, LF and CR each end a line, every line becomes a
// zero-terminated string; nil for more than kEdListFileMax bytes or no memory.
tb::Handle MakeListText(const char* bytes, int32_t size);

// The record's source copied (or, fromModel, the current 3D model written as its binary 3D data)
// into a new "TmpSym-N" file of the temporary folder, which becomes the record's source. A generated
// part (the exchange or an add-on kind) without the append flag gets no file from an empty model:
// its 3D is the collected text. False on failure (nothing left behind).
bool MakeTmpSymFile(LibEditHdl rec, bool fromModel);

// Fills the editor's hooks for part texts and temporary part files.
void InstallEdTexts();
