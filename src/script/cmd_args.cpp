/*
 * Keeps one constant table of how many values each command keyword takes and answers lookups in
 * it. FindCmdArgRow searches the table, and IsCommandKeyword builds on that search, adding the
 * interface statements that have no row and leaving out BREAKPOINT, which has one.
 */
#include "script/cmd_args.h"

#include "script/keywords.h"

namespace {

// Columns are keyword, leading materials, least and most further values. CPRISM_ with 3, 8, -1
// reads three materials and then eight or more values; PRISM with -3 gets three zeros pushed
// instead, so both end up with three material places. CUTPLANE takes anything from 0 to 4 values.
const CmdArgRow kRows[] = {
    {kwNODE, 0, 3, 3},       {kwTRI, 0, 3, 3},        {kwARC, 0, 3, 3},        {kwBRICK, 0, 3, 3},
    {kwBLOCK, 0, 3, 3},      {kwELBOW, 0, 3, 3},      {kwVERT, 0, 3, 3},       {kwVECT, 0, 3, 3},
    {kwCIRCLE2, 0, 3, 3},    {kwPROJECT2, 0, 3, 3},   {kwLINE, 0, 2, 2},       {kwCYLIND, 0, 2, 2},
    {kwELLIPS, 0, 2, 2},     {kwRECT, 0, 2, 2},       {kwHOTSPOT2, 0, 2, 2},   {kwSIZE, 0, 2, 2},
    {kwTETRA, 0, 4, 4},      {kwRECT_, 0, 4, 4},      {kwLINE2, 0, 4, 4},      {kwRECT2, 0, 4, 4},
    {kwBINARY, 0, 1, 3},     {kwCIRCLE, 0, 1, 1},     {kwSPHERE, 0, 1, 1},     {kwBODY, 0, 1, 1},
    {kwCUTSHAPE, 0, 1, 1},   {kwCONE, 0, 5, 5},       {kwARME, 0, 5, 5},       {kwEDGE, 0, 5, 5},
    {kwCOOR, 0, 5, 5},       {kwARC2, 0, 5, 5},       {kwARMC, 0, 6, 6},       {kwLIN_, 0, 6, 6},
    {kwLIGHT, 0, 11, 11},    {kwPLANE, 0, 10, -1},    {kwPLANE_, 0, 13, -1},   {kwPOLY, 0, 7, -1},
    {kwPOLY_, 0, 7, -1},     {kwCUTPOLY, 0, 7, -1},   {kwPRISM, -3, 8, -1},    {kwPRISM_, -3, 8, -1},
    {kwCPRISM_, 3, 8, -1},   {kwBPRISM_, 3, 9, -1},   {kwSLAB, -3, 11, -1},    {kwSLAB_, -3, 14, -1},
    {kwCSLAB_, 3, 14, -1},   {kwWALL_, 0, 15, -1},    {kwCWALL_, 3, 12, -1},   {kwBWALL_, 3, 13, -1},
    {kwREVOLVE, 0, 9, -1},   {kwPYRAMID, 0, 9, -1},   {kwMESH, 0, 9, -1},      {kwPOLY2_A, 0, 9, -1},
    {kwEXTRUDE, 0, 11, -1},  {kwSWEEP, 0, 17, -1},    {kwTUBE, 0, 25, -1},     {kwRULED, 0, 14, -1},
    {kwCOONS, 0, 27, -1},    {kwPGON, 0, 3, -1},      {kwPUT, 0, 1, -1},       {kwVOCA, 0, 1, -1},
    {kwPOLY2, 0, 6, -1},     {kwPOLY2_, 0, 8, -1},    {kwSPLINE2, 0, 8, -1},   {kwCUTPLANE, 0, 0, 4},
    {kwCUTEND, 0, 0, 0},     {kwCROOF_, 3, 20, -1},   {kwFPRISM_, 4, 11, -1},  {kwSPLINE2A, 0, 12, -1},
    // Rows of the commands with routines of their own.
    {kwPIPG, 0, 7, -1},      {kwPICTURE, 0, 4, 4},    {kwPICTURE2, 0, 4, 4},   {kwTEXT2, 0, 2, 2},
    {kwFRAGMENT2, 0, 2, 2},  {kwTEXT, 0, 2, 2},       {kwDESCRIPTOR, 0, 1, 1}, {kwCOMPONENT, 0, 3, 4},
    {kwOUTPUT, 0, 1, -1},    {kwCLOSE, 0, 1, 1},      {kwBREAKPOINT, 0, 1, 1},
};

}  // namespace

// The result points into the constant table: it stays valid for the whole run and must not be
// freed.
const CmdArgRow* FindCmdArgRow(int16_t keyword) {
  for (const CmdArgRow& row : kRows) {
    if (row.keyword == keyword) return &row;
  }
  return nullptr;
}

// The BREAKPOINT test has to come first, because the row lookup below would accept it.
bool IsCommandKeyword(int16_t keyword) {
  if (keyword == kwBREAKPOINT) return false;  // a setting (code 34)
  return FindCmdArgRow(keyword) != nullptr || keyword == kwBUTTON || keyword == kwINFIELD ||
         keyword == kwOUTFIELD || keyword == kwVALUES;
}
