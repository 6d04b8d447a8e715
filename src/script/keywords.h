// The keywords of the script language, numbered by their 1-based position in keyword list 10010.
//
// The number is a keyword's identity everywhere in the engine: statement codes, the operands of the
// function, command and setting instructions of compiled code, and the executor's dispatch.
#pragma once

#include <cstdint>

enum Keyword : int16_t {
  kwPARS = 1, kwLET, kwFOR, kwTO, kwSTEP, kwNEXT, kwIF, kwTHEN, kwGOTO, kwGOSUB, kwRETURN, kwPRINT, kwCALL,
  kwEXIT, kwEND, kwBOX, kwCONT, kwPAUSE, kwRADIUS, kwPEN, kwORIGO, kwXFORM, kwADD, kwROT, kwMUL, kwADDX,
  kwADDY, kwADDZ, kwROTX, kwROTY, kwROTZ, kwMULX, kwMULY, kwMULZ, kwDEL, kwTOP, kwMODEL, kwWIRE, kwSURFACE,
  kwSOLID, kwSHADOW, kwON, kwOFF, kwAUTO, kwBASE, kwNODE, kwLINE, kwTRI, kwTETRA, kwSFLINE, kwQZLBIN,
  kwBINARY, kwCIRCLE, kwARC, kwBRICK, kwBLOCK, kwSPHERE, kwCYLIND, kwCONE, kwELLIPS, kwARMC, kwARME, kwELBOW,
  kwPLANE, kwPLANE_, kwPOLY, kwPOLY_, kwPRISM, kwPRISM_, kwCPRISM_, kwBPRISM_, kwRECT, kwRECT_, kwSLAB,
  kwSLAB_, kwCSLAB_, kwLIN_, kwWALL_, kwCWALL_, kwBWALL_, kwREVOLVE, kwPYRAMID, kwEXTRUDE, kwSWEEP, kwTUBE,
  kwRULED, kwMESH, kwCOONS, kwABS, kwINT, kwFRA, kwSGN, kwSQR, kwACS, kwASN, kwATN, kwCOS, kwSIN, kwTAN,
  kwEXP, kwLGT, kwLOG, kwNOT, kwMIN, kwMAX, kwRND, kwREQ, kwPI, kwMOD, kwAND, kwOR, kwEXOR, kwBODY, kwVERT,
  kwVECT, kwEDGE, kwPGON, kwPIPG, kwCOOR, kwRESOL, kwTOLER, kwBAS, kwNOD, kwLIN, kwTET, kwINPUT, kwDEFINE,
  kwSET, kwMATERIAL, kwFILL, kwDEFAULT, kwIND, kwLIGHT, kwPICTURE, kwPUT, kwGET, kwUSE, kwNSP, kwADD2,
  kwMUL2, kwROT2, kwLINE_TYPE, kwSTYLE, kwHOTSPOT2, kwARC2, kwLINE2, kwCIRCLE2, kwRECT2, kwPOLY2, kwPOLY2_,
  kwTEXT2, kwFRAGMENT2, kwALL, kwTEXT, kwPROJECT2, kwSTR, kwCUTPLANE, kwCUTEND, kwDESCRIPTOR, kwCOMPONENT,
  kwSURFACE3D, kwVOLUME3D, kwCROOF_, kwPARAMETERS, kwTEXTURE, kwSPLINE2, kwELSE, kwENDIF, kwOPEN, kwOUTPUT,
  kwCLOSE, kwPOSITION, kwWALLS, kwDOORS, kwWINDOWS, kwOBJECTS, kwCEILS, kwPITCHED_ROOFS, kwHIP_ROOFS,
  kwLIGHTS, kwHATCHES, kwCOLUMNS, kwSTW, kwREQUEST, kwSTRLEN, kwSTRSTR, kwSTRSUB, kwNTR, kwVOCA, kwFPRISM_,
  kwBREAKPOINT, kwDO, kwWHILE, kwENDWHILE, kwREPEAT, kwUNTIL, kwDIM, kwPOLY2_A, kwSPLINE2A, kwPICTURE2,
  kwCUTPOLY, kwCUTSHAPE, kwSIZE, kwINFIELD, kwOUTFIELD, kwBUTTON, kwVALUES,
};

constexpr int16_t kKeywordCount = 207;
constexpr int16_t kKeywordListId = 10010;

// Function keywords: TRI, ABS..PI, NOD..INPUT, IND, GET..NSP, STR, SURFACE3D, VOLUME3D, OPEN, STW..NTR.
bool IsFunctionKeyword(int16_t kw);
// MOD, AND, OR, EXOR.
bool IsOperatorKeyword(int16_t kw);
// Every other keyword from 1 to 207.
bool IsStatementKeyword(int16_t kw);
