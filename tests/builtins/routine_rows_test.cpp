// A global function reached the way scripts reach it: the routine row of the system functions
// class in the system type group that qwcore.dll carries, bound by the entry name the row gives,
// so that the row and the module's export of that name are shown to agree; and the rows of the
// string, math and date functions name the exports of qwcore.dll at the routine indexes scripts
// are compiled against.
#include "tests/builtins/builtin_call.h"

#include "objects/instances/local/local.h"

#include <windows.h>

#include <sstream>
#include <string>

namespace qwt {
namespace {

class RoutineRows : public BuiltinTest {
protected:
    void SetUp() override
    {
        char full[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(s(), full, "_typedef.grp", 0), 1);
        ASSERT_NE(s()->system_group, nullptr);
    }
    // Each row of the table ("class routine entry" triples) names the entry, and qwcore.dll exports
    // it (the module mapped for its exports only, without running its start).
    void expect_rows_name_exports(const char* table)
    {
        HMODULE core = LoadLibraryExA("qwcore.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
        ASSERT_NE(core, nullptr);
        std::istringstream in(table);
        unsigned long cls, index;
        std::string name;
        while (in >> cls >> index >> name) {
            const unsigned long handle = (cls << 16) | s()->system_group_id;
            RT_ROUTINE_INFO info = {};
            ASSERT_EQ(rtRoutineInfo(s(), handle, nullptr, RT_BY_CLASS, 0, index, &info), 1) << cls << " " << index;
            // The entry is bound by the alias, else by the name.
            const std::string entry = info.alias && *info.alias ? info.alias : info.name ? info.name : "";
            EXPECT_EQ(entry, name) << "class " << cls << " routine " << index;
            EXPECT_NE(GetProcAddress(core, entry.c_str()), nullptr) << entry;
            rt_free_call_info_values(s(), &info);
        }
        FreeLibrary(core);
    }
    unsigned long system_functions() const
    {
        return (static_cast<unsigned long>(OB_SYSTEM_FUNCTIONS_CLASS) << 16) | s()->system_group_id;
    }
};

TEST_F(RoutineRows, IntegerRowReachesFnInteger)
{
    constexpr unsigned long kIntegerRow = 109;
    rtData args[] = {long_(70000)};
    ASSERT_EQ(rtRoutineExec(s(), system_functions(), nullptr, RT_BY_CLASS, 0, args, 1, kIntegerRow, 0, 1), RT_RAN);
    rtData* r = rtReturnValGet(s());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, OT_TYPE_INT);
    EXPECT_EQ(r->flags, 0x0500);
    EXPECT_EQ(static_cast<short>(r->data), 4464);
}

// Texts and dates through the routine rows, run by qwcore.dll's own entries: the executor prepares
// the arguments and frees what the built-in left, the built-in releases what it read, and the
// weekday names come from the module's string resources.
TEST_F(RoutineRows, StringAndDateRowsRunOnPreparedArguments)
{
    constexpr unsigned long kLeftRow = 119, kDayNameRow = 33;
    rtData left[] = {string_("abcdef"), long_(2)};
    ASSERT_EQ(rtRoutineExec(s(), system_functions(), nullptr, RT_BY_CLASS, 0, left, 2, kLeftRow, 0, 1), RT_RAN);
    rtData* r = rtReturnValGet(s());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(r)), "ab");

    rtData day[] = {time_(OT_TYPE_DATE, 2000, 1, 1)};
    ASSERT_EQ(rtRoutineExec(s(), system_functions(), nullptr, RT_BY_CLASS, 0, day, 1, kDayNameRow, 0, 1), RT_RAN);
    r = rtReturnValGet(s());
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(r)), "Saturday");
}

// Class code, routine index and implementation of every string, math and date function.
constexpr const char* kStringMathAndDateBuiltins =
    "16569 2 fnAsc 16569 11 fnChar 16569 66 fnFill 16569 353 fnFillW 16569 354 fnFillC "
    "16569 117 fnLastPos 16569 118 fnLastPos 16569 119 fnLeft 16569 355 fnLeftW 16569 356 fnLeftC "
    "16569 120 fnLeftTrim 16569 357 fnLeftTrimW 16569 121 fnLen 16569 122 fnLen 16569 358 fnLenW "
    "16569 359 fnLenW 16569 138 fnLower 16569 141 fnMatch 16569 360 fnMatchW 16569 159 fnMid "
    "16569 160 fnMid 16569 361 fnMidW 16569 362 fnMidW 16569 363 fnMidC 16569 364 fnMidC 16569 210 fnPos "
    "16569 211 fnPos 16569 365 fnPosW 16569 366 fnPosW 16569 269 fnReplace 16569 367 fnReplaceW "
    "16569 273 fnRight 16569 368 fnRightW 16569 369 fnRightC 16569 274 fnRightTrim "
    "16569 370 fnRightTrimW 16569 302 fnSpace 16569 331 fnTrim 16569 371 fnTrimW 16569 334 fnUpper "
    "16569 339 fnWordCap 16569 0 fnAbs 16569 1 fnArcCos 16569 3 fnArcSin 16569 4 fnArcTan "
    "16569 10 fnCeiling 16569 25 fnCos 16569 45 fnExp 16569 46 fnFact 16569 106 fnInt "
    "16569 107 fnIntHigh 16569 108 fnIntLow 16569 132 fnLog 16569 133 fnLogTen 16569 142 fnMax "
    "16569 161 fnMin 16569 163 fnMod 16569 208 fnPi 16569 250 fnRand 16569 251 fnRandomize "
    "16569 275 fnRound 16569 299 fnSign 16569 300 fnSin 16569 303 fnSqrt 16569 315 fnTan "
    "16569 332 fnTruncate 16569 32 fnDay 16569 33 fnDayName 16569 34 fnDayNumber 16569 35 fnDaysAfter "
    "16569 164 fnMonth 16569 266 fnRelativeDate 16569 321 fnToday 16569 337 fnYear 16569 104 fnHour "
    "16569 162 fnMinute 16569 165 fnNow 16569 267 fnRelativeTime 16569 278 fnSecond "
    "16569 279 fnSecondsAfter";

TEST_F(RoutineRows, NameTheExportsOfTheStringMathAndDateBuiltins)
{
    expect_rows_name_exports(kStringMathAndDateBuiltins);
}

// Class code, routine index and implementation of the conversion, object, class and
// right-to-left built-ins: global functions (16569) and the object functions of the root class,
// the controls, the OLE object control and RuntimeError.
constexpr const char* kConversionAndObjectBuiltins =
    "16569 109 fnInteger 16569 134 fnLong 16569 135 fnLong2 16569 136 fnLonglong 16569 137 fnLonglong2 "
    "16569 252 fnReal 16569 40 fnDouble 16569 37 fnDec 16569 28 fnDate 16569 29 fnDate 16569 316 fnTime "
    "16569 317 fnTime 16569 318 fnTime 16569 30 fnDateTime 16569 31 fnDateTime 16569 310 fnString "
    "16569 311 fnString 16569 6 fnBlob 16569 7 fnBlobEdit 16569 8 fnBlobMid 16569 9 fnBlobMid "
    "16569 349 fnToAnsi 16569 350 fnFromAnsi 16569 351 fnToUnicode 16569 352 fnFromUnicode "
    "16569 209 fnPixelsToUnits 16569 333 fnUnitsToPixels 16569 15 fnClassName 16569 70 fnGetApplication "
    "16569 375 fnFindClass 16569 376 fnFindClass 16569 377 fnFindType 16569 378 fnFindType "
    "16569 379 fnFindFunctionDefinition 16569 380 fnFindFunctionDefinition 16569 340 fnReverse "
    "16569 341 fnIsHebrew 16569 342 fnIsAllHebrew 16569 343 fnAnyHebrew 16569 344 fnIsHebrewAndNumbers "
    "16569 345 fnIsArabic 16569 346 fnIsAllArabic 16569 347 fnAnyArabic 16569 348 fnIsArabicAndNumbers "
    "16480 2 fnObjClassName 16480 15 fnTypeOf 16480 16 fnGetParent 16488 40 fnDrag 16488 45 fnSetActionCode "
    "16541 93 fnDrag 16631 23 fnRuntimeErrorCreate";

TEST_F(RoutineRows, NameTheExportsOfTheConversionAndObjectBuiltins)
{
    expect_rows_name_exports(kConversionAndObjectBuiltins);
}

// The file, directory, dialog, system, profile and registry built-ins of the global functions.
constexpr const char* kFileAndSystemBuiltins =
    "16569 12 fnChangeDirectory 16569 27 fnCreateDirectory 16569 38 fnDirectoryExists 16569 47 fnFileClose "
    "16569 48 fnFileCopy 16569 50 fnFileDelete 16569 51 fnFileExists 16569 52 fnFileLength 16569 53 fnFileMove "
    "16569 54 fnFileOpen 16569 60 fnFileRead 16569 62 fnFileSeek 16569 64 fnFileWrite 16569 73 fnGetCurrentDirectory "
    "16569 77 fnGetFileOpenName 16569 87 fnGetFileSaveName 16569 98 fnGetFolder 16569 268 fnRemoveDirectory "
    "16569 5 fnBeep 16569 13 fnChooseColor 16569 16 fnClipboardSys 16569 24 fnCommandParm 16569 26 fnCPU "
    "16569 39 fnDoScript 16569 76 fnGetEnvironment 16569 110 fnIsDate 16569 111 fnIsNull 16569 112 fnIsNumber "
    "16569 113 fnIsTime 16569 114 fnIsValid 16569 115 fnKeyDown 16569 139 fnLowerBound 16569 143 fnMessageBox "
    "16569 158 fnMessageBox 16569 212 fnPost 16569 280 fnSend 16569 271 fnRestart 16569 272 fnRgb 16569 276 fnRun "
    "16569 284 fnSetNull 16569 285 fnSetPointer 16569 295 fnShowHelp 16569 298 fnShowPopupHelp 16569 301 fnSleep "
    "16569 312 fnSignalError 16569 313 fnSignalErrorMsg 16569 314 fnPopulateError 16569 319 fnTimer "
    "16569 335 fnUpperBound 16569 338 fnYield 16569 248 fnProfileInt 16569 249 fnProfileString "
    "16569 253 fnRegistryGet 16569 254 fnRegistryGet2 16569 258 fnRegistrySet2 16569 262 fnRegistrySet "
    "16569 263 fnRegistryDelete 16569 264 fnRegistryKeys 16569 265 fnRegistryValues 16569 123 fnLibraryCreate "
    "16569 125 fnLibraryDelete 16569 127 fnLibraryDirectory 16569 128 fnLibraryDirectoryEx 16569 129 fnLibraryExport "
    "16569 130 fnLibraryImport 16569 382 fnSetLibraryList 16569 383 fnGetLibraryList 16569 384 fnAddToLibraryList "
    "16569 385 fnXMLParseFile 16569 401 fnXMLParseString 16569 372 fnIMESetMode 16569 373 fnIMEGetMode "
    "16569 374 fnIMEGetCompositionText";

TEST_F(RoutineRows, NameTheExportsOfTheFileAndSystemBuiltins)
{
    expect_rows_name_exports(kFileAndSystemBuiltins);
}

// The window management, user-object and tab built-ins: the global functions, the visual, placed and control objects'
// functions, the window's, the picture's, the nested grid's and the MDI client's.
constexpr const char* kWindowManagementBuiltins =
    "16569 97 fnGetFocus 16569 102 fnHandle 16569 103 fnHandle 16569 172 fnOpenSheet 16569 178 fnOpenSheetWithParm "
    "16486 35 fnHide 16486 36 fnShow 16487 37 fnMove 16487 38 fnResize 16488 41 fnPointerX 16488 42 fnPointerY "
    "16488 46 fnSetFocus 16488 47 fnSetPosition 16488 48 fnSetPosition 16488 49 fnSetRedraw "
    "16500 67 fnArrangeSheets 16500 71 fnGetActiveSheet 16500 72 fnGetFirstSheet 16500 73 fnGetNextSheet "
    "16500 74 fnGetToolbar 16500 76 fnGetToolbar 16500 77 fnGetToolbarFixedPos 16500 78 fnGetToolbarFloatPos "
    "16500 79 fnMove 16500 96 fnParentWindow 16500 97 fnPointerX 16500 98 fnPointerY 16500 101 fnResize "
    "16500 102 fnSetFocus 16500 103 fnSetPosition 16500 105 fnSetRedraw 16500 106 fnSetMicroHelp "
    "16500 107 fnSetToolbar 16500 110 fnSetToolbarFixedPos 16500 111 fnSetToolbarFloatPos "
    "16500 112 fnWorkSpaceHeight 16500 113 fnWorkSpaceWidth 16500 114 fnWorkSpaceX 16500 115 fnWorkSpaceY "
    "16517 62 fnDraw 16517 63 fnSetPicture 16516 161 fnSetRedraw 16535 39 fnSetRedraw "
    "16500 68 fnCloseUserObject 16500 80 fnOpenUserObject 16500 83 fnOpenUserObject "
    "16500 84 fnOpenUserObjectWithParm 16500 95 fnOpenUserObjectWithParm 16491 58 fnVBXAddItem "
    "16491 59 fnVBXDeleteItem 16491 60 fnEventParmDouble 16491 61 fnEventParmString 16491 62 fnVBXInsertItem "
    "16491 63 fnPageCreated 16491 64 fnCreatePage 16551 66 fnTCMoveTab 16551 67 fnTCOpenTab "
    "16551 69 fnTCOpenTabWithParm 16551 75 fnTCCloseTab 16551 76 fnTCSelectTab 16551 78 fnTCSelectTab "
    "16498 365 fnSetRowFocusIndicator 16498 370 fnSetRowFocusIndicator 16516 163 fnSetRowFocusIndicator";

TEST_F(RoutineRows, NameTheExportsOfTheWindowManagementBuiltins)
{
    expect_rows_name_exports(kWindowManagementBuiltins);
}

// The print and printer built-ins of the global functions, and the methods of the mail session.
constexpr const char* kPrintAndMailBuiltins =
    "16569 214 fnPrint 16569 217 fnPrint 16569 218 fnPrintBitmap 16569 219 fnPrintCancel 16569 220 fnPrintClose "
    "16569 221 fnPrintRowframe 16569 223 fnPrintRowframe 16569 224 fnPrintDefineFont 16569 225 fnGetPrinter "
    "16569 226 fnGetPrinters 16569 227 fnPrintScreen 16569 228 fnPrintScreen 16569 229 fnPrintSend 16569 231 fnPrintSetFont 16569 232 fnSetPrinter "
    "16569 233 fnPrintSetSpacing 16569 234 fnPrintSetup 16569 235 fnSetupPrinter 16569 236 fnPrintLine "
    "16569 237 fnPrintOpen 16569 238 fnPrintOpen 16569 239 fnPrintOval 16569 240 fnPrintPage 16569 241 fnPrintRect "
    "16569 242 fnPrintRoundRect 16569 243 fnPrintText 16569 245 fnPrintWidth 16569 246 fnPrintX 16569 247 fnPrintY "
    "16507 21 fnmailAddress 16507 23 fnmailDeleteMessage 16507 24 fnmailGetMessages 16507 27 fnmailGetMessages "
    "16507 28 fnmailHandle 16507 29 fnmailLogoff 16507 30 fnmailLogon 16507 33 fnmailLogon 16507 34 fnmailReadMessage "
    "16507 35 fnmailRecipientDetails 16507 37 fnmailResolveRecipient 16507 39 fnmailSend 16507 43 fnmailSaveMessage";

TEST_F(RoutineRows, NameTheExportsOfThePrintAndMailBuiltins)
{
    expect_rows_name_exports(kPrintAndMailBuiltins);
}

// The DDE built-ins of the global functions and of the window class.
constexpr const char* kDdeBuiltins =
    "16569 22 fnCloseChannel 16569 23 fnCloseChannel 16569 42 fnExecRemote 16569 44 fnExecRemote "
    "16569 71 fnGetCommandDDE 16569 72 fnGetCommandDDEOrigin 16569 74 fnGetDataDDE 16569 75 fnGetDataDDEOrigin "
    "16569 99 fnGetRemote 16569 101 fnGetRemote 16569 170 fnOpenChannel 16569 171 fnOpenChannel "
    "16569 270 fnRespondRemote 16569 282 fnSetDataDDE 16569 283 fnSetDataDDE 16569 287 fnSetRemote "
    "16569 289 fnSetRemote 16569 304 fnStartHotLink 16569 305 fnStartServerDDE 16569 306 fnStartServerDDE "
    "16569 307 fnStopHotLink 16569 308 fnStopServerDDE 16569 309 fnStopServerDDE "
    "16500 116 fnwCloseChannel 16500 117 fnwExecRemote 16500 118 fnwExecRemote 16500 119 fnwGetDataDDE "
    "16500 120 fnwGetDataDDEOrigin 16500 121 fnwGetRemote 16500 122 fnwGetRemote 16500 123 fnwOpenChannel "
    "16500 124 fnwRespondRemote 16500 125 fnwSetRemote 16500 126 fnwSetRemote 16500 127 fnwStartHotLink "
    "16500 128 fnwStopHotLink 16500 129 fnwGetCommandDDE 16500 130 fnwGetCommandDDEOrigin "
    "16500 131 fnwSetDataDDE 16500 132 fnwSetDataDDE 16500 133 fnwStartServerDDE 16500 134 fnwStopServerDDE";

TEST_F(RoutineRows, NameTheExportsOfTheDdeBuiltins)
{
    expect_rows_name_exports(kDdeBuiltins);
    // RespondRemote through its row, outside any DDE event: -1.
    constexpr unsigned long kRespondRemoteRow = 270;
    rtData args[] = {bool_(true)};
    ASSERT_EQ(rtRoutineExec(s(), system_functions(), nullptr, RT_BY_CLASS, 0, args, 1, kRespondRemoteRow, 0, 1), RT_RAN);
    rtData* r = rtReturnValGet(s());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->flags, 0x0500);
    EXPECT_EQ(static_cast<short>(r->data), -1);
}

// Rgb reached through its row: the module's own fnRgb answers the long of the three parts.
TEST_F(RoutineRows, RgbRowReachesFnRgb)
{
    constexpr unsigned long kRgbRow = 272;
    rtData args[] = {int_(1), int_(2), int_(3)};
    ASSERT_EQ(rtRoutineExec(s(), system_functions(), nullptr, RT_BY_CLASS, 0, args, 3, kRgbRow, 0, 1), RT_RAN);
    rtData* r = rtReturnValGet(s());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, OT_TYPE_LONG);
    EXPECT_EQ(static_cast<long>(r->data), 0x030201);
}


// The control built-ins of list boxes, drop-down lists, edits, edit masks, progress bars,
// trackbars, list views and tree views (the picture variants and the edit mask add their rows to their
// ancestors' tables).
constexpr const char* kControlBuiltins =
    "16531 62 fnLISTAddItem 16531 63 fnDirList 16531 64 fnDirList 16531 65 fnDirSelect 16531 66 fnLISTDeleteItem "
    "16531 67 fnLISTFindItem 16531 68 fnLISTInsertItem 16531 69 fnLISTReset 16531 70 fnSelectedIndex "
    "16531 71 fnSelectedItem 16531 72 fnLISTSelectItem 16531 73 fnLISTSelectItem 16531 74 fnSetState "
    "16531 75 fnSetTop 16531 76 fnState 16531 77 fnLISTText 16531 78 fnTop 16531 79 fnLISTTotalItems "
    "16531 80 fnTotalSelected 16532 81 fnPLBAddPicture 16532 82 fnPLBDeletePicture 16532 83 fnPLBDeletePictures "
    "16532 84 fnPLBAddItem 16532 85 fnPLBInsertItem 16523 65 fnCOMBOAddItem 16523 66 fnCOMBOClear "
    "16523 67 fnCOMBOCopy 16523 68 fnCOMBOCut 16523 69 fnCOMBODeleteItem 16523 70 fnDirList 16523 72 fnDirSelect "
    "16523 73 fnCOMBOFindItem 16523 74 fnCOMBOInsertItem 16523 75 fnCOMBOPaste 16523 76 fnCOMBOPosition "
    "16523 77 fnCOMBOReplaceText 16523 78 fnCOMBOReset 16523 79 fnCOMBOSelectedLength 16523 80 fnCOMBOSelectedStart "
    "16523 81 fnCOMBOSelectedText 16523 82 fnCOMBOSelectItem 16523 84 fnCOMBOSelectText 16523 85 fnCOMBOText "
    "16523 86 fnCOMBOTotalItems 16524 87 fnPDDAddPicture 16524 88 fnPDDDeletePicture 16524 89 fnPDDDeletePictures "
    "16524 90 fnPDDAddItem 16524 91 fnPDDInsertItem 16538 63 fnEDITCanUndo 16538 64 fnEDITClear 16538 67 fnEDITLineCount "
    "16538 68 fnEDITLineLength 16538 69 fnEDITPaste 16538 72 fnEDITScroll 16538 74 fnEDITSelectedLine "
    "16538 78 fnEDITTextLine 16538 79 fnEDITUndo 16549 67 fnEDITPaste 16549 68 fnEDITPosition 16549 73 fnEDITSelectText "
    "16549 74 fnEDITUndo 16557 80 fnEDITGetData 16557 85 fnEDITGetData 16557 86 fnEDITSetMask 16527 62 fnPRSetRange "
    "16527 63 fnPRStepIt 16527 64 fnPROffsetPos 16554 62 fnPRSetRange 16529 65 fnTRSetSelectionRange "
    "16556 65 fnTRSetSelectionRange 16534 78 fnLVAddLargePicture 16534 79 fnLVDeleteLargePicture "
    "16534 80 fnLVDeleteLargePictures 16534 81 fnLVAddSmallPicture 16534 82 fnLVDeleteSmallPicture "
    "16534 83 fnLVDeleteSmallPictures 16534 84 fnLVAddStatePicture 16534 85 fnLVDeleteStatePicture "
    "16534 86 fnLVDeleteStatePictures 16534 87 fnLVSetOverlayPicture 16534 88 fnLVAddItem 16534 89 fnLVAddItem "
    "16534 90 fnLVInsertItem 16534 91 fnLVInsertItem 16534 92 fnLVDeleteItem 16534 93 fnLVDeleteItems "
    "16534 98 fnLVGetItem2 16534 99 fnLVSetItem2 16534 100 fnLVGetItemAtPointer 16534 101 fnLVEditLabel "
    "16534 102 fnLVFindItem1 16534 103 fnLVFindItem2 16534 104 fnLVSelectedIndex 16534 105 fnLVArrange "
    "16534 107 fnLVSort 16534 108 fnLVSort 16534 109 fnLVTotalItems 16534 110 fnLVTotalSelected "
    "16534 111 fnLVAddColumn 16534 112 fnLVInsertColumn 16534 113 fnLVDeleteColumn 16534 114 fnLVDeleteColumns "
    "16534 115 fnLVGetColumn 16534 116 fnLVSetColumn 16534 117 fnLVTotalColumns 16553 87 fnTVDeleteItem "
    "16553 88 fnTVEditLabel 16553 91 fnTVFindItem 16553 93 fnTVGetItemAtPointer 16553 94 fnTVInsertItem "
    "16553 96 fnTVInsertItemFirst 16553 98 fnTVInsertItemLast 16553 100 fnTVInsertItemSort 16553 102 fnTVSelectItem "
    "16553 103 fnTVSetDropHighlight 16553 104 fnTVSetFirstVisible 16553 86 fnTVCollapseItem 16553 89 fnTVExpandItem "
    "16553 90 fnTVExpandAll 16553 107 fnTVSort 16553 108 fnTVSortAll 16534 94 fnLVGetItem1 16534 95 fnLVSetItem1 "
    "16534 96 fnLVGetItem1 16534 97 fnLVSetItem1 16534 106 fnLVGetOrigin 16553 92 fnTVGetItem 16553 105 fnTVSetItem";

TEST_F(RoutineRows, NameTheExportsOfTheControlBuiltins)
{
    expect_rows_name_exports(kControlBuiltins);
}

// A list box's AddItem reached through its row: qwcore.dll's own fnLISTAddItem answers -1 for a
// list box that is in no window.
TEST_F(RoutineRows, AListBoxsAddItemRowReachesFnLISTAddItem)
{
    constexpr unsigned long kListBoxClass = 16531, kAddItemRow = 62;
    const unsigned long handle = (kListBoxClass << 16) | s()->system_group_id;
    OB_RTINST* list = ob_create_obinst(s(), handle);
    ASSERT_NE(list, nullptr);
    // The call ends at call depth 0, whose collection takes an instance nothing refers to: this
    // slot refers to the list box until its destroy empties it.
    void* held = list;
    list->addReference(&held, 0, __FILE__, __LINE__);
    rtData args[] = {string_("apple")};
    ASSERT_EQ(rtRoutineExec(s(), handle, list, RT_BY_CLASS, 0, args, 1, kAddItemRow, 0, 1), RT_RAN);
    rtData* r = rtReturnValGet(s());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, OT_TYPE_INT);
    EXPECT_EQ(static_cast<short>(r->data), -1);
    ob_destroy_obinst(s(), list);
}

}  // namespace
}  // namespace qwt
