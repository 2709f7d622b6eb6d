/* Inside ole/: the OLE layer's codes and the texts it shows or passes to scripts, each written
 * once. Failures are negative codes of two families (-4001 on: the layer's objects; -6001 on: the
 * OLE objects, the array iterator and the application data); their texts are error_texts.def. */
#ifndef QW_OLE_MESSAGES_H
#define QW_OLE_MESSAGES_H

namespace qw::ole {

// Holds the numbers and texts the OLE layer reports with, and the helper that packs a code and a
// marker into one long. A failure comes from this list, ErrorText finds its words, and Pack puts a
// code in the upper half of a long above one of the kMark values. Texts with a percent sign are
// format strings, whose arguments must match in number, order and type; several others are
// fragments to be joined to a name or to each other. Everything here is constant, but some values
// also serve as positions, such as the exception codes that index kAutomationExceptionTexts.
enum Code : long {
    kOk = 0,
    kMaxTasks = -4003,            /* the thread table cannot grow */
    kTaskNotInitialised = -4004,  /* the thread has no OLE record */
    kSubsystemFailed = -4012,
    kNoInfo = -4074,
    kNoListWindow = -4075,
    kNotConnected = -4076,
    // The invoke, set and get failures sit in two runs: the name and call failures from here to
    // -4087, and the parameter count and type failures at -4129 to -4133.
    kInvokeNoName = -4077,
    kInvokeBadName = -4078,
    kInvokeFailed = -4079,
    kInvokeBadType = -4080,
    kSetNoName = -4081,
    kSetBadName = -4082,
    kSetFailed = -4083,
    kGetNoName = -4085,
    kGetBadName = -4086,
    kGetFailed = -4087,
    // The list is not sorted by value: -4072 follows -4087 here. Search the whole list before
    // giving a number to a new code.
    kNoDispatcher = -4072,
    kAttachedToControl = -4102,
    // Creating and opening have parallel codes for a bad class, a failed creation and a missing
    // IDispatch, and the open code is the create code less 3: -4116 and -4119, -4117 and -4120,
    // -4118 and -4121.
    kNoClass = -4116,
    kCreateFailed = -4117,
    kNoIDispatch = -4118,
    kOpenBadClass = -4119,
    kOpenCreateFailed = -4120,
    kOpenNoIDispatch = -4121,
    kActiveObjectFailed = -4122,
    kParseNameFailed = -4123,
    kBindFailed = -4124,
    kNoPersistFile = -4125,
    kListKeyFailed = -4127,
    kListNoMemory = -4128,
    kSetBadParamCount = -4129,
    kSetTypeMismatch = -4130,
    kGetBadParamCount = -4131,
    kInvokeBadParamCount = -4132,
    kInvokeTypeMismatch = -4133,
    kFileTextFailed = -4142,
    kClassTextFailed = -4147,
    kWorkStringFailed = -4153,
    kNoControl = -4155,
    kDocTableFailed = -4156,
    kDocEntryFailed = -4157,
    kNoDocWindow = -4158,
    kControlTableFailed = -4159,
    kMasterCreateFailed = -4160,
    kMasterBadKind = -4161,
    kMasterStorageFailed = -4162,
    kNoRemoteEntries = -4164,
    kRemoteHostBuffer = -4165,
    kRemoteTextBuffer = -4166,
    kNoHostName = -4169,
    kNotAllInterfaces = -4170,
    kAccessDenied = -4171,
    kServerUnavailable = -4180,
    kPointerNotConnected = -4181,
    kPointerNotObject = -4182,
    kPointerNotAutomation = -4183,
    kTxnContextFailed = -4184,
    kTxnContextClass = -4185,
    kOleTooOld = -6001,
    kOleLibrariesTooOld = -6002,
    kOleInitializeFailed = -6003,
    kAppDataIncomplete = -6035,
    kDispatcherDestroying = -6095,
    kDispatcherNoMemory = -6096,
    kDispatcherIncomplete = -6094,
    kNoDispatchable = -6101,
    kNoIUnknown = -6111,
    kUnsupportedType = -6113,
    kPersistLoadFailed = -6122,
    kBindContextFailed = -6118,
    kNativeNotConnected = -6195,
    kVectorsCount = -6219,
    kVectorsIndex = -6220,
    kVectorsBounds = -6221,
    kCopyToSafeNoArray = -6222,
    kCopyToSafeNoSession = -6223,
    kCopyToSafePut = -6225,
    kCopyToObNoSession = -6227,
    kCopyToObNoSafeArray = -6228,
    kCopyToObGet = -6229,
    kCreateObNoSafeArray = -6230,
    kCreateObNoSession = -6231,
    kCreateObFailed = -6232,
    kCreateSafeNoSession = -6233,
    kCreateSafeNoArray = -6234,
    kCreateSafeBounds = -6235,
    kCreateSafeFailed = -6236,
    kGetObNoArray = -6237,
    kGetSafeNoArray = -6238,
    kSetObNotArray = -6239,
    kSetObNoArray = -6240,
    kSetSafeNotArray = -6241,
    kLowerBoundFailed = -6242,
    kUpperBoundFailed = -6243,
    kVariantNotArray = -6246,
    kCoerceFailed = -6247,
    kClassFactoryTableFailed = -6250,
    // This code, kSymbolNotFound (-5998) and kFactoryNotFound (-5999) lie just above -6001, so a
    // range test that starts at -6001 and goes down misses them.
    kTypeInfoNotFound = -6000,
    kNoTypeLibGuid = -4150,
    kTypeLibLoadFailed = -4151,
    kClassIdTextFailed = -6280,
    kSymbolNotFound = -5998,
    kFactoryNotFound = -5999,
    kFactoryAllocation = -6175,
    kSessionObjectTable = -6249,
    kSessionRuntimeFailed = -6251,
    kSessionNameText = -6252,
    kSessionListText = -6253,
    kInboundCreateFailed = -6254,
    kInboundAllocation = -6255,
    kInboundNoTable = -6258,
    kInboundSymbolTable = -6257,
    kInboundArrayVector = -6259,
    kSessionClassText = -6260,
    kSessionClassKey = -6261,
    kSessionLibraryList = -6262,
    kSessionBinaryType = -6263,
    kSessionClassName = -6264,
    kSessionListPointers = -6265,
    kSessionListCopy = -6266,
    kSessionNoList = -6267,
    kGuidNoLibrary = -6269,
    kGuidNoProcedures = -6270,
    kGuidToText = -6271,
    kGuidCreate = -6272,
    kGuidNoAddress = -6273,
    kWrapNameText = -6274,
    kSessionStorage = -6275,
    kInboundRoutineCount = -6276,
    kInboundRoutineInfo = -6277,
};

/* Markers of packed results: (code << 16) | marker. */
constexpr unsigned short kMarkNegative = 0xFF9D;  /* -99 */
constexpr unsigned short kMarkPositive = 0x0063;  /* +99 */
// Read back as a signed 16-bit number the marker is -9; as the unsigned short declared here it is
// 65527, so a comparison must use the same signedness on both sides.
constexpr unsigned short kMarkFailed = 0xFFF7;    /* -9 */

// The code takes the upper 16 bits and must fit a signed 16-bit number to be read back.
// Pack(-4003, kMarkNegative) gives 0xF05DFF9D: 0xF05D is -4003 and 0xFF9D is -99. The marker has
// to arrive unsigned, since a signed -99 would widen to ones in the upper half and wipe out the
// code. The cast to unsigned long keeps the shift from working on a negative number.
inline long Pack(long code, unsigned short low)
{
    return static_cast<long>((static_cast<unsigned long>(code) << 16) | low);
}

/* The text of a code of either family, null for a code without one. */
const char* ErrorText(long code);

/* Texts of the layer. */
inline constexpr char kEventExternalException[] = "externalexception";
inline constexpr char kEventError[] = "error";
// Both facility texts take the same arguments in the same order, a number, a string and a number,
// so one call can serve either.
inline constexpr char kFacilityError[] = "Facility Error:\n %d - %s!\n\nUser Error:\n%d";
inline constexpr char kFacilityInformation[] = "Facility Information:\n %d - %s!\n\nUser Information:\n%d";
inline constexpr char kErrorBoxCaption[] = "QW Remote Object";
inline constexpr char kWordSource[] = "Microsoft Word";
inline constexpr char kDefaultSource[] = "Quillenworks";
inline constexpr char kComponentDied[] = "Component died, exception caught by Quillenworks";
inline constexpr char kNoErrorInformation[] = "Component provided no error information";
inline constexpr char kOleRuntimeError[] = "OLERuntimeError";
inline constexpr char kOleObjectClass[] = "oleObject";
inline constexpr char kFilterCancelled[] = "QWOLEMessageFilter::MessagePending() - CALL CANCELED FOR TIMEOUT";

/* The clipboard formats every thread registers. */
inline constexpr char kFormatEmbeddedObject[] = "Embedded Object";
// Clipboard formats are registered by name, and programs that register the same name get the same
// format number. A changed spelling would be a different format that other OLE programs do not
// offer.
inline constexpr char kFormatEmbedSource[] = "Embed Source";
inline constexpr char kFormatObjectDescriptor[] = "Object Descriptor";
inline constexpr char kFormatLinkSource[] = "Link Source";
inline constexpr char kFormatLinkSourceDescriptor[] = "Link Source Descriptor";

/* Runtime errors of scripts' automation calls. */
enum : long {
    // The first four values belong to method calls and the next four to properties, in matching
    // order, so a property error is its call counterpart plus 4: name not found is 20532 and
    // 20536, the general failure 20535 and 20539.
    kErrNameNotFoundCall = 20532,
    kErrBadParamTypeCall = 20533,
    kErrParamCountCall = 20534,
    kErrCall = 20535,
    kErrNameNotFoundProperty = 20536,
    kErrTypeMismatchProperty = 20537,
    kErrSubscriptsProperty = 20538,
    kErrProperty = 20539,
};

/* Texts of the type-information enumeration and the Browse Control sheet. */
inline constexpr char kRefReturnType[] = "long";
inline constexpr char kRenamePrefix[] = "OCX_";
inline constexpr char kEnumeratorLine[] = "enum %i -- ";
inline constexpr char kBrowseControlCaption[] = "Browse Control";
inline constexpr char kBrowseFunctionsTitle[] = "Functions";
inline constexpr char kBrowseEventsTitle[] = "Events";
inline constexpr char kBrowsePropertiesTitle[] = "Properties";

/* Texts of the class lists and the registration of control libraries (each message shows the
 * path or control name first, then its text). */
inline constexpr char kBitmapCacheRoot[] = "Software\\Corvane\\Quillenworks\\";
inline constexpr char kBitmapCacheVersion[] = "%i.%i";
// The root ends with a backslash and this folder begins and ends with one, so root, version and
// folder join without added separators. Versions 9 and 0 give 9.0 as the middle part.
inline constexpr char kBitmapCacheFolder[] = "\\OLE Object Bitmaps\\";
inline constexpr char kBitmapCacheValue[] = "Bitmap";
inline constexpr char kBitmapCacheClass[] = "Application Global Data";
// Each entry is a description and its pattern, with a bar after both. The Windows file dialogs
// expect null characters in place of the bars, and the last bar then supplies the extra null that
// ends the list.
inline constexpr char kControlFilter[] =
    "OLE Controls (*.ocx)|*.ocx|OCX and DLL Controls (*.ocx,*.dll)|*.ocx;*.dll|All Files (*.*)|*.*|";
inline constexpr char kAllFilesFilter[] = "All Files (*.*)|*.*|";
inline constexpr char kBrowseTitle[] = "Browse";
inline constexpr char kRegisterCaption[] = "OLE Control Register";
inline constexpr char kUnregisterCaption[] = "OLE Control Unregister";
inline constexpr char kRegisterAsk[] =
    " is not marked as supporting self-registration.\nHowever, the function \"DllRegisterServer\" was "
    "found.\n\nDo you wish to attempt to register this file as a control?";
inline constexpr char kRegisterFailed[] = " failed to properly self register.";
inline constexpr char kUnregisterFailed[] = " failed to properly self unregister.";
inline constexpr char kNoSelfRegister[] = " is not an OLE control supporting self-registration.";
inline constexpr char kNoSelfUnregister[] = " is not an OLE control supporting self-unregistration.";
inline constexpr char kNoRegisterEntry[] =
    " is not an OLE control supporting self-registration, registeration procedure not found.";
inline constexpr char kNoUnregisterEntry[] =
    " is not an OLE control supporting self-unregistration, unregistration procedure not found.";
inline constexpr char kLoadFailed[] = " failed to load properly.";
// The leading space lets this follow one of the messages above directly. The code prints as a
// signed decimal, so 0x80004005 appears as <SCODE=-2147467259>.
inline constexpr char kScodeSuffix[] = " <SCODE=%i>";

/* Texts of the Insert Object dialog. */
inline constexpr char kInsertObjectCaption[] = "Insert Object";
inline constexpr char kCreateNewTitle[] = "Create New";
inline constexpr char kCreateFromFileTitle[] = "Create From File";
inline constexpr char kInsertControlTitle[] = "Insert Control";
inline constexpr char kResultNew[] = "Inserts a new %s object into your document.";
inline constexpr char kResultNewIcon[] = "Inserts a new %s object into your document.  It will be displayed as an icon.";
inline constexpr char kResultNothing[] = "Nothing is selected for insertion.";
inline constexpr char kResultControl[] = "Inserts a new %s OLE custom control into your document.";
inline constexpr char kResultControlUnnamed[] = "Inserts a new OLE custom control into your document.";
// This sentence is unfinished and ends in a space; kResultFileEnd or kResultFileIconEnd completes
// it, depending on whether an icon is shown.
inline constexpr char kResultFile[] = "Inserts the contents of the file as an object into your document so that you may "
                                      "activate it using the ";
inline constexpr char kResultFileEnd[] = "application which created it.";
inline constexpr char kResultFileIconEnd[] = "application which created it.  It will be displayed as an icon.";
// The picture and the icon form share one ending, kResultLinkEnd, so both must stop just before
// the words for the file.
inline constexpr char kResultLink[] = "Inserts a picture of the file contents into your document.  The picture will be "
                                      "linked to ";
inline constexpr char kResultLinkIcon[] = "Inserts an icon into your document which represents the file.  The icon will "
                                          "be linked to ";
inline constexpr char kResultLinkEnd[] = "the file so that changes to the file will be reflected in your document.";
inline constexpr char kFileMissing[] = "File %s does not exist.";
inline constexpr char kFileDenied[] = "Unable to open file %s. Access denied.";
inline constexpr char kFileShared[] = "Unable to open file %s. Sharing violation.";
inline constexpr char kFileNoIcons[] = "There are no icons in %s.";
inline constexpr char kFileFailure[] = "Unable to open file %s. General failure.";
inline constexpr char kHelpLibrary[] = "qwsys90.dll";
inline constexpr char kHelpEntry[] = "QW_HelpForDialogEx";

/* Texts of the class browser: its roots, the Class Information category and the paste texts. */
inline constexpr char kInsertableRoot[] = "Insertable Objects";
inline constexpr char kControlsRoot[] = "OLE Custom Controls";
inline constexpr char kProgrammableRoot[] = "Programmable Objects";
inline constexpr char kClassInformationTitle[] = "Class Information";
inline constexpr char kPasteObjectControl[] = "OLEControl";
inline constexpr char kPasteCustomControl[] = "OLECustomControl";
inline constexpr char kPasteOleObject[] = "OLEObject";
inline constexpr char kPasteObjectSuffix[] = ".object";
inline constexpr char kPasteProgId[] = "ProgID";

/* Services the host context of an automation-served session makes, and the class of the first. */
inline constexpr char kServiceKeyword[] = "Keyword";
inline constexpr char kServiceKeywordClass[] = "ContextKeyword";
inline constexpr char kServiceInformation[] = "ContextInformation";

/* The automation server's texts: the session's name (the source of its exception records), the
 * error hook's texts, and the descriptions of the exception codes 1 to 8 it fills in. */
inline constexpr char kAutomationAppName[] = "_qw_internal_oleauto";
inline constexpr char kAutomationUnknownError[] = "Quillenworks Automation Unknown Error";
inline constexpr char kAutomationErrorSource[] = "Quillenworks.Automation";
// The exception code is the index, and the empty entry 0 keeps code 1 on the memory text; code 7
// gives the text for a method that was not found. The table has entries 0 to 8, so a code must be
// checked against that range before it is used. A text inserted in the middle would shift the
// meaning of the codes after it.
inline constexpr const char* kAutomationExceptionTexts[] = {
    "",
    "Memory allocation failure.",
    "Object not found in library list.",
    "Unknown error creating object.",
    "Object binary format does not match expected type.",
    "Property accessed as array is not an array.",
    "An unexpected error occurred while executing a method script.",
    "No method was found matching the name and argument list.",
    "Unable to convert variant type to a valid Quillenworks type.",
};
// An unsigned short is the width of wCode in EXCEPINFO. The values must stay in step with the
// table above, where 8 picks the conversion text.
enum : unsigned short {
    kExceptionMemory = 1,
    kExceptionMethodFailed = 6,
    kExceptionNoMethod = 7,
    kExceptionConversion = 8,
};

/* Word's answer to a call that asks for a result it does not give. */
constexpr unsigned short kWordNoResultCode = 5007;

} // namespace qw::ole

#endif
