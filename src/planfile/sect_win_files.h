// The databases of section windows around a plan file: an empty section database made current in
// place of the floor plan's for a while, the reading of a section window's temporary file into it,
// and the blocks of section windows that a plan file carries after the plan's own sections (each
// opened by a section-window mark with the window's id).
#pragma once

#include <cstdint>

#include "planfile/plan_header.h"
#include "platform/toolbox/types.h"

// Parks the floor plan's database globals and makes an empty section database of window id current;
// EndSectDb disposes it and brings the floor plan back.
void BeginSectDb(int16_t id);
void EndSectDb();
// For an archive save: the library parts that the section windows' databases place (and those their
// scripts call) are marked used, each database read from its temporary file.
void CollectSectWinParts();

// Reads the temporary file of section window id (name set nameKind) into the current database, a
// section database; 0 or the code. The plan stream of the caller is left as it was.
int16_t ReadSectTempFile(int16_t id, int16_t nameKind);

// The section windows of the plan: the 0-terminated list of their ids from the live cut planes of the
// floor plan (nil when there are none). The caller disposes it.
tb::Handle PrepSectWindows();
// Writes one block per listed id to PlanRefNum (mark -4, record 290, section 313, the tables, the
// heap, the counts), each loaded from the window's temporary file; an id whose file cannot be read is
// left out and stays positive, written ids are negated. *missing receives the number left out. 3
// when the database check was cancelled, else 0 or the first failing write's code. prevLayout: the
// element tables in the previous version's layouts.
int16_t WriteSectWinBlocks(tb::Handle ids, bool stripShare, int32_t* missing, bool prevLayout = false);

// After a plan's own sections, with the stream at the first section-window block of id firstId: each
// block is read into a section database and written to that window's temporary file. header: the
// plan file's; archiveExtraction and partsMissing as for the plan's own sections. During a recovery
// open each database is compacted and bound to the library first. Blocks of no section window of
// the plan are left out (alert 1311), and section markers whose window has no block are counted in
// stop alert 694. 0 or the first code.
int16_t ReadSectWinDbs(int16_t firstId, const PlanFileHeader& header, bool archiveExtraction = false,
                       uint8_t* partsMissing = nullptr);
