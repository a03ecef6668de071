// The metric catalogue: the 309 metrics the system knows (id, level, acronym)
// and a scenario's selection of them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vlm_defs.h"

namespace vlm {

// "BAD_ID_VALUE" and "Bad id or index" (defined with the options store).
extern const wchar_t* const BAD_ID_VALUE;
extern const char* const BAD_ID_OR_INDEX;

// Metric id = METRIC_ID_BASE + catalogue index.
constexpr int32_t METRIC_ID_BASE = 10000;
constexpr int32_t METRIC_SLOT_COUNT = 379;
constexpr int32_t METRIC_ID_END = METRIC_ID_BASE + METRIC_SLOT_COUNT;  // 10379
constexpr int32_t METRIC_ENTRY_COUNT = 309;

// One catalogue entry.
class IParameter_Metric {
public:
    virtual int32_t get_Index() const = 0;
    virtual std::wstring get_PrefixedAcronym() const = 0;
    virtual std::wstring get_Acronym() const = 0;
    virtual int32_t get_Level() const = 0;
    virtual bool is_Selected() const = 0;
    // False for the identity entries (pLID, pPID, pTYPE, cLID, cTYPE, lLID).
    virtual bool get_Flag() const = 0;
    virtual bool is_SelectedAny() const = 0;
    virtual bool is_SelectedFirst() const = 0;
    virtual void get_Selection(bool& selected, bool& first_source) const = 0;
    // Selects or deselects through one source; a request that changes the
    // selected flag notifies the change tracker (true) before anything changes.
    virtual void set_Selected(bool on, bool first_source) = 0;
    virtual ~IParameter_Metric() = default;
};

// The catalogue of one scenario. An "id" argument is a metric id (10000 ..
// 19999) or a catalogue index (0 .. 9999); any other value throws
// BAD_ID_OR_INDEX (a const char*) before anything happens.
class IMetrics {
public:
    virtual bool get_Modified() const = 0;
    // A prefixed acronym ("pAREA") or a legacy alias ("pSQUARE"); case-sensitive.
    virtual bool is_ValidName(std::wstring name) const = 0;
    // The value is one of the 309 ids (indices give false).
    virtual bool is_ValidID(int32_t id) const = 0;
    // Number of selected entries of a level (1 cell, 2 patch, 3 class, 4 landscape).
    virtual int32_t get_SelectedCount(int32_t level, bool first_only) const = 0;
    // Selects through the first source; 1, or 3 when the entry failed or the
    // slot holds no entry.
    virtual int32_t set_Selected(int32_t id, bool on) = 0;
    // selected = selected through the first source; 1, or 3 (see set_Selected).
    virtual int32_t get_Selected(int32_t id, bool& selected) const = 0;
    virtual int32_t get_FirstID() const = 0;  // 10000
    virtual int32_t get_EndID() const = 0;    // 10379
    // Empty for an empty slot and for an index of 379 or more.
    virtual std::shared_ptr<IParameter_Metric> get_Metric(int32_t id) const = 0;
    // The id of a prefixed acronym or legacy alias; -1 otherwise.
    virtual int32_t get_IDOf(std::wstring name) const = 0;
    // A copy of the process-wide id -> plain acronym map.
    virtual std::map<int32_t, std::wstring> get_AcronymMap() const = 0;
    // Require the id of an entry (asserted); false for an empty slot otherwise.
    virtual bool is_Selected(int32_t id) const = 0;
    virtual bool is_SelectedFirst(int32_t id) const = 0;
    // The prefixed acronym; "BAD_ID_VALUE" for an empty slot or an index of 379 or more.
    virtual std::wstring get_NameOf(int32_t id) const = 0;
    // The 309 ids in ascending order.
    virtual const std::vector<int32_t>& get_IDList() const = 0;
    virtual ~IMetrics() = default;
};

std::shared_ptr<IMetrics> create_Metrics();

// Plain acronym of a metric id ("PLAND" for 10102); "BAD_ID_VALUE" for any
// number that is not an id of the catalogue (indices included).
std::wstring get_MetricAcronym(int32_t metric_id);
// Catalogue index of an id (10000 .. 19999) or index (0 .. 9999); throws
// BAD_ID_OR_INDEX (a const char*) for any other value.
int32_t get_MetricIndex(int32_t id_or_index);
// The process-wide id -> plain acronym map (empty until a catalogue is built).
const std::map<int32_t, std::wstring>& get_MetricAcronymMap();

// Metric ids by prefixed acronym.
namespace mid {
constexpr int32_t pLID = 10001;
constexpr int32_t pPID = 10002;
constexpr int32_t pTYPE = 10003;
constexpr int32_t pAREA = 10004;
constexpr int32_t pAREA_CSD = 10005;
constexpr int32_t pAREA_CPS = 10006;
constexpr int32_t pAREA_LSD = 10007;
constexpr int32_t pAREA_LPS = 10008;
constexpr int32_t pPERIM = 10009;
constexpr int32_t pPERIM_CSD = 10010;
constexpr int32_t pPERIM_CPS = 10011;
constexpr int32_t pPERIM_LSD = 10012;
constexpr int32_t pPERIM_LPS = 10013;
constexpr int32_t pGYRATE = 10014;
constexpr int32_t pGYRATE_CSD = 10015;
constexpr int32_t pGYRATE_CPS = 10016;
constexpr int32_t pGYRATE_LSD = 10017;
constexpr int32_t pGYRATE_LPS = 10018;
constexpr int32_t pPARA = 10019;
constexpr int32_t pPARA_CSD = 10020;
constexpr int32_t pPARA_CPS = 10021;
constexpr int32_t pPARA_LSD = 10022;
constexpr int32_t pPARA_LPS = 10023;
constexpr int32_t pSHAPE = 10024;
constexpr int32_t pSHAPE_CSD = 10025;
constexpr int32_t pSHAPE_CPS = 10026;
constexpr int32_t pSHAPE_LSD = 10027;
constexpr int32_t pSHAPE_LPS = 10028;
constexpr int32_t pFRAC = 10029;
constexpr int32_t pFRAC_CSD = 10030;
constexpr int32_t pFRAC_CPS = 10031;
constexpr int32_t pFRAC_LSD = 10032;
constexpr int32_t pFRAC_LPS = 10033;
constexpr int32_t pCIRCLE = 10039;
constexpr int32_t pCIRCLE_CSD = 10040;
constexpr int32_t pCIRCLE_CPS = 10041;
constexpr int32_t pCIRCLE_LSD = 10042;
constexpr int32_t pCIRCLE_LPS = 10043;
constexpr int32_t pCONTIG = 10044;
constexpr int32_t pCONTIG_CSD = 10045;
constexpr int32_t pCONTIG_CPS = 10046;
constexpr int32_t pCONTIG_LSD = 10047;
constexpr int32_t pCONTIG_LPS = 10048;
constexpr int32_t pCORE = 10049;
constexpr int32_t pCORE_CSD = 10050;
constexpr int32_t pCORE_CPS = 10051;
constexpr int32_t pCORE_LSD = 10052;
constexpr int32_t pCORE_LPS = 10053;
constexpr int32_t pNCORE = 10054;
constexpr int32_t pNCORE_CSD = 10055;
constexpr int32_t pNCORE_CPS = 10056;
constexpr int32_t pNCORE_LSD = 10057;
constexpr int32_t pNCORE_LPS = 10058;
constexpr int32_t pCAI = 10059;
constexpr int32_t pCAI_CSD = 10060;
constexpr int32_t pCAI_CPS = 10061;
constexpr int32_t pCAI_LSD = 10062;
constexpr int32_t pCAI_LPS = 10063;
constexpr int32_t pPROX = 10074;
constexpr int32_t pPROX_CSD = 10075;
constexpr int32_t pPROX_CPS = 10076;
constexpr int32_t pPROX_LSD = 10077;
constexpr int32_t pPROX_LPS = 10078;
constexpr int32_t pSIMI = 10079;
constexpr int32_t pSIMI_CSD = 10080;
constexpr int32_t pSIMI_CPS = 10081;
constexpr int32_t pSIMI_LSD = 10082;
constexpr int32_t pSIMI_LPS = 10083;
constexpr int32_t pENN = 10084;
constexpr int32_t pENN_CSD = 10085;
constexpr int32_t pENN_CPS = 10086;
constexpr int32_t pENN_LSD = 10087;
constexpr int32_t pENN_LPS = 10088;
constexpr int32_t pECON = 10094;
constexpr int32_t pECON_CSD = 10095;
constexpr int32_t pECON_CPS = 10096;
constexpr int32_t pECON_LSD = 10097;
constexpr int32_t pECON_LPS = 10098;
constexpr int32_t cLID = 10099;
constexpr int32_t cTYPE = 10100;
constexpr int32_t cCA = 10101;
constexpr int32_t cPLAND = 10102;
constexpr int32_t cNP = 10103;
constexpr int32_t cPD = 10104;
constexpr int32_t cLPI = 10105;
constexpr int32_t cTE = 10106;
constexpr int32_t cED = 10107;
constexpr int32_t cLSI = 10108;
constexpr int32_t cAREA_MN = 10109;
constexpr int32_t cAREA_AM = 10110;
constexpr int32_t cAREA_MD = 10111;
constexpr int32_t cAREA_RA = 10112;
constexpr int32_t cAREA_SD = 10113;
constexpr int32_t cAREA_CV = 10114;
constexpr int32_t cGYRATE_MN = 10115;
constexpr int32_t cGYRATE_AM = 10116;
constexpr int32_t cGYRATE_MD = 10117;
constexpr int32_t cGYRATE_RA = 10118;
constexpr int32_t cGYRATE_SD = 10119;
constexpr int32_t cGYRATE_CV = 10120;
constexpr int32_t cSHAPE_MN = 10121;
constexpr int32_t cSHAPE_AM = 10122;
constexpr int32_t cSHAPE_MD = 10123;
constexpr int32_t cSHAPE_RA = 10124;
constexpr int32_t cSHAPE_SD = 10125;
constexpr int32_t cSHAPE_CV = 10126;
constexpr int32_t cFRAC_MN = 10127;
constexpr int32_t cFRAC_AM = 10128;
constexpr int32_t cFRAC_MD = 10129;
constexpr int32_t cFRAC_RA = 10130;
constexpr int32_t cFRAC_SD = 10131;
constexpr int32_t cFRAC_CV = 10132;
constexpr int32_t cPARA_MN = 10133;
constexpr int32_t cPARA_AM = 10134;
constexpr int32_t cPARA_MD = 10135;
constexpr int32_t cPARA_RA = 10136;
constexpr int32_t cPARA_SD = 10137;
constexpr int32_t cPARA_CV = 10138;
constexpr int32_t cCIRCLE_MN = 10145;
constexpr int32_t cCIRCLE_AM = 10146;
constexpr int32_t cCIRCLE_MD = 10147;
constexpr int32_t cCIRCLE_RA = 10148;
constexpr int32_t cCIRCLE_SD = 10149;
constexpr int32_t cCIRCLE_CV = 10150;
constexpr int32_t cCONTIG_MN = 10151;
constexpr int32_t cCONTIG_AM = 10152;
constexpr int32_t cCONTIG_MD = 10153;
constexpr int32_t cCONTIG_RA = 10154;
constexpr int32_t cCONTIG_SD = 10155;
constexpr int32_t cCONTIG_CV = 10156;
constexpr int32_t cPAFRAC = 10157;
constexpr int32_t cTCA = 10158;
constexpr int32_t cCPLAND = 10159;
constexpr int32_t cNDCA = 10160;
constexpr int32_t cDCAD = 10161;
constexpr int32_t cCORE_MN = 10162;
constexpr int32_t cCORE_AM = 10163;
constexpr int32_t cCORE_MD = 10164;
constexpr int32_t cCORE_RA = 10165;
constexpr int32_t cCORE_SD = 10166;
constexpr int32_t cCORE_CV = 10167;
constexpr int32_t cDCORE_MN = 10168;
constexpr int32_t cDCORE_AM = 10169;
constexpr int32_t cDCORE_MD = 10170;
constexpr int32_t cDCORE_RA = 10171;
constexpr int32_t cDCORE_SD = 10172;
constexpr int32_t cDCORE_CV = 10173;
constexpr int32_t cCAI_MN = 10174;
constexpr int32_t cCAI_AM = 10175;
constexpr int32_t cCAI_MD = 10176;
constexpr int32_t cCAI_RA = 10177;
constexpr int32_t cCAI_SD = 10178;
constexpr int32_t cCAI_CV = 10179;
constexpr int32_t cPROX_MN = 10192;
constexpr int32_t cPROX_AM = 10193;
constexpr int32_t cPROX_MD = 10194;
constexpr int32_t cPROX_RA = 10195;
constexpr int32_t cPROX_SD = 10196;
constexpr int32_t cPROX_CV = 10197;
constexpr int32_t cSIMI_MN = 10198;
constexpr int32_t cSIMI_AM = 10199;
constexpr int32_t cSIMI_MD = 10200;
constexpr int32_t cSIMI_RA = 10201;
constexpr int32_t cSIMI_SD = 10202;
constexpr int32_t cSIMI_CV = 10203;
constexpr int32_t cENN_MN = 10204;
constexpr int32_t cENN_AM = 10205;
constexpr int32_t cENN_MD = 10206;
constexpr int32_t cENN_RA = 10207;
constexpr int32_t cENN_SD = 10208;
constexpr int32_t cENN_CV = 10209;
constexpr int32_t cCWED = 10216;
constexpr int32_t cTECI = 10217;
constexpr int32_t cECON_MN = 10218;
constexpr int32_t cECON_AM = 10219;
constexpr int32_t cECON_MD = 10220;
constexpr int32_t cECON_RA = 10221;
constexpr int32_t cECON_SD = 10222;
constexpr int32_t cECON_CV = 10223;
constexpr int32_t cCLUMPY = 10224;
constexpr int32_t cPLADJ = 10225;
constexpr int32_t cIJI = 10226;
constexpr int32_t cCONNECT = 10227;
constexpr int32_t cCOHESION = 10228;
constexpr int32_t cDIVISION = 10230;
constexpr int32_t cMESH = 10231;
constexpr int32_t cSPLIT = 10232;
constexpr int32_t lLID = 10233;
constexpr int32_t lTA = 10234;
constexpr int32_t lNP = 10235;
constexpr int32_t lPD = 10236;
constexpr int32_t lLPI = 10237;
constexpr int32_t lTE = 10238;
constexpr int32_t lED = 10239;
constexpr int32_t lLSI = 10240;
constexpr int32_t lAREA_MN = 10241;
constexpr int32_t lAREA_AM = 10242;
constexpr int32_t lAREA_MD = 10243;
constexpr int32_t lAREA_RA = 10244;
constexpr int32_t lAREA_SD = 10245;
constexpr int32_t lAREA_CV = 10246;
constexpr int32_t lGYRATE_MN = 10247;
constexpr int32_t lGYRATE_AM = 10248;
constexpr int32_t lGYRATE_MD = 10249;
constexpr int32_t lGYRATE_RA = 10250;
constexpr int32_t lGYRATE_SD = 10251;
constexpr int32_t lGYRATE_CV = 10252;
constexpr int32_t lSHAPE_MN = 10253;
constexpr int32_t lSHAPE_AM = 10254;
constexpr int32_t lSHAPE_MD = 10255;
constexpr int32_t lSHAPE_RA = 10256;
constexpr int32_t lSHAPE_SD = 10257;
constexpr int32_t lSHAPE_CV = 10258;
constexpr int32_t lFRAC_MN = 10259;
constexpr int32_t lFRAC_AM = 10260;
constexpr int32_t lFRAC_MD = 10261;
constexpr int32_t lFRAC_RA = 10262;
constexpr int32_t lFRAC_SD = 10263;
constexpr int32_t lFRAC_CV = 10264;
constexpr int32_t lPARA_MN = 10265;
constexpr int32_t lPARA_AM = 10266;
constexpr int32_t lPARA_MD = 10267;
constexpr int32_t lPARA_RA = 10268;
constexpr int32_t lPARA_SD = 10269;
constexpr int32_t lPARA_CV = 10270;
constexpr int32_t lCIRCLE_MN = 10277;
constexpr int32_t lCIRCLE_AM = 10278;
constexpr int32_t lCIRCLE_MD = 10279;
constexpr int32_t lCIRCLE_RA = 10280;
constexpr int32_t lCIRCLE_SD = 10281;
constexpr int32_t lCIRCLE_CV = 10282;
constexpr int32_t lCONTIG_MN = 10283;
constexpr int32_t lCONTIG_AM = 10284;
constexpr int32_t lCONTIG_MD = 10285;
constexpr int32_t lCONTIG_RA = 10286;
constexpr int32_t lCONTIG_SD = 10287;
constexpr int32_t lCONTIG_CV = 10288;
constexpr int32_t lPAFRAC = 10289;
constexpr int32_t lTCA = 10290;
constexpr int32_t lCPLAND = 10291;
constexpr int32_t lNDCA = 10292;
constexpr int32_t lDCAD = 10293;
constexpr int32_t lCORE_MN = 10294;
constexpr int32_t lCORE_AM = 10295;
constexpr int32_t lCORE_MD = 10296;
constexpr int32_t lCORE_RA = 10297;
constexpr int32_t lCORE_SD = 10298;
constexpr int32_t lCORE_CV = 10299;
constexpr int32_t lDCORE_MN = 10300;
constexpr int32_t lDCORE_AM = 10301;
constexpr int32_t lDCORE_MD = 10302;
constexpr int32_t lDCORE_RA = 10303;
constexpr int32_t lDCORE_SD = 10304;
constexpr int32_t lDCORE_CV = 10305;
constexpr int32_t lCAI_MN = 10306;
constexpr int32_t lCAI_AM = 10307;
constexpr int32_t lCAI_MD = 10308;
constexpr int32_t lCAI_RA = 10309;
constexpr int32_t lCAI_SD = 10310;
constexpr int32_t lCAI_CV = 10311;
constexpr int32_t lPROX_MN = 10324;
constexpr int32_t lPROX_AM = 10325;
constexpr int32_t lPROX_MD = 10326;
constexpr int32_t lPROX_RA = 10327;
constexpr int32_t lPROX_SD = 10328;
constexpr int32_t lPROX_CV = 10329;
constexpr int32_t lSIMI_MN = 10330;
constexpr int32_t lSIMI_AM = 10331;
constexpr int32_t lSIMI_MD = 10332;
constexpr int32_t lSIMI_RA = 10333;
constexpr int32_t lSIMI_SD = 10334;
constexpr int32_t lSIMI_CV = 10335;
constexpr int32_t lENN_MN = 10336;
constexpr int32_t lENN_AM = 10337;
constexpr int32_t lENN_MD = 10338;
constexpr int32_t lENN_RA = 10339;
constexpr int32_t lENN_SD = 10340;
constexpr int32_t lENN_CV = 10341;
constexpr int32_t lCWED = 10348;
constexpr int32_t lTECI = 10349;
constexpr int32_t lECON_MN = 10350;
constexpr int32_t lECON_AM = 10351;
constexpr int32_t lECON_MD = 10352;
constexpr int32_t lECON_RA = 10353;
constexpr int32_t lECON_SD = 10354;
constexpr int32_t lECON_CV = 10355;
constexpr int32_t lCONTAG = 10356;
constexpr int32_t lPLADJ = 10357;
constexpr int32_t lIJI = 10358;
constexpr int32_t lCONNECT = 10359;
constexpr int32_t lCOHESION = 10360;
constexpr int32_t lCONNECTEDNESS = 10361;
constexpr int32_t lDIVISION = 10362;
constexpr int32_t lMESH = 10363;
constexpr int32_t lSPLIT = 10364;
constexpr int32_t lPR = 10365;
constexpr int32_t lPRD = 10366;
constexpr int32_t lRPR = 10367;
constexpr int32_t lSHDI = 10368;
constexpr int32_t lSIDI = 10369;
constexpr int32_t lMSIDI = 10370;
constexpr int32_t lSHEI = 10371;
constexpr int32_t lSIEI = 10372;
constexpr int32_t lMSIEI = 10373;
constexpr int32_t cAI = 10374;
constexpr int32_t lAI = 10375;
constexpr int32_t cNLSI = 10376;
constexpr int32_t xCONNECTEDNESS = 10377;
constexpr int32_t xSIMILARITY = 10378;
}  // namespace mid

}  // namespace vlm
