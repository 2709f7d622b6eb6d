/* The system built-ins: message boxes, programs, Windows messages, sounds and pauses, Timer,
 * Yield and Restart, the command line, run time and environment, the clipboard, the colour
 * dialog, the mouse pointer and key states, help, the tests for null and validity, array bounds,
 * and the signalling of errors. Front door of builtins/system; every script built-in is an
 * undecorated __stdcall export of qwcore named as the global-function rows of the system type
 * group name it, on the frame of builtins/values.
 *
 * In a secured runtime session Run, Post, Send, DoScript, ShowHelp and ShowPopupHelp raise 20569
 * with their names and answer 0 without a result. */
#ifndef QW_BUILTINS_SYSTEM_SYSTEM_BUILTINS_H
#define QW_BUILTINS_SYSTEM_SYSTEM_BUILTINS_H

#include <windows.h>
#include <unknwn.h>

#include "builtins/system/hooks.h"
#include "foundation/qwapi.h"
#include "objects/objects.h"

/* The runtime's version as GetEnvironment reports it. */
enum { FN_ENV_MAJOR = 9, FN_ENV_MINOR = 0, FN_ENV_FIXES = 1, FN_ENV_BUILD = 7204 };
/* The mouse-pointer enumeration, the type of SetPointer's answer. */
enum { FN_POINTER_ENUM = 16455 };

QW_EXTERN_C_BEGIN

long QWAPI fnBeep(obthis* s, unsigned long argc);
long QWAPI fnChooseColor(obthis* s, unsigned long argc);
long QWAPI fnClipboardSys(obthis* s, unsigned long argc);
long QWAPI fnCommandParm(obthis* s, unsigned long argc);
long QWAPI fnCPU(obthis* s, unsigned long argc);
/* DBHandle of a transaction object ([kind]); database_handle.cpp, over the hook rows of hooks.h. */
long QWAPI fnDBHandle(obthis* s, unsigned long argc);
long QWAPI fnDoScript(obthis* s, unsigned long argc);
long QWAPI fnGetEnvironment(obthis* s, unsigned long argc);
long QWAPI fnIsDate(obthis* s, unsigned long argc);
long QWAPI fnIsNull(obthis* s, unsigned long argc);
long QWAPI fnIsNumber(obthis* s, unsigned long argc);
long QWAPI fnIsTime(obthis* s, unsigned long argc);
long QWAPI fnIsValid(obthis* s, unsigned long argc);
long QWAPI fnKeyDown(obthis* s, unsigned long argc);
long QWAPI fnLowerBound(obthis* s, unsigned long argc);
long QWAPI fnUpperBound(obthis* s, unsigned long argc);
long QWAPI fnMessageBox(obthis* s, unsigned long argc);
long QWAPI fnPost(obthis* s, unsigned long argc);
long QWAPI fnSend(obthis* s, unsigned long argc);
long QWAPI fnRestart(obthis* s, unsigned long argc);
long QWAPI fnRgb(obthis* s, unsigned long argc);
long QWAPI fnRun(obthis* s, unsigned long argc);
long QWAPI fnSetNull(obthis* s, unsigned long argc);
long QWAPI fnSetPointer(obthis* s, unsigned long argc);
long QWAPI fnShowHelp(obthis* s, unsigned long argc);
long QWAPI fnShowPopupHelp(obthis* s, unsigned long argc);
long QWAPI fnSignalError(obthis* s, unsigned long argc);
long QWAPI fnSignalErrorMsg(obthis* s, unsigned long argc);
long QWAPI fnPopulateError(obthis* s, unsigned long argc);
long QWAPI fnSizeOf(obthis* s, unsigned long argc);
long QWAPI fnSleep(obthis* s, unsigned long argc);
long QWAPI fnTimer(obthis* s, unsigned long argc);
long QWAPI fnIdle(obthis* s, unsigned long argc);
long QWAPI fnYield(obthis* s, unsigned long argc);

/* ---- profile and registry (not in a secured runtime session) */
/* The root of a key text (its part up to the first backslash matched without regard to case as
 * the leading characters of HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_USER,
 * HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA, the first that fits) and the sub key
 * behind the backslash: 1, or 0 for any other root. */
long QWAPI FN_RegistryParseKey(const char* text, HKEY* root, const char** sub_key);
long QWAPI fnProfileInt(obthis* s, unsigned long argc);
long QWAPI fnProfileString(obthis* s, unsigned long argc);
long QWAPI fnSetProfileString(obthis* s, unsigned long argc);
long QWAPI fnRegistryGet(obthis* s, unsigned long argc);
long QWAPI fnRegistryGet2(obthis* s, unsigned long argc);
long QWAPI fnRegistrySet(obthis* s, unsigned long argc);
long QWAPI fnRegistrySet2(obthis* s, unsigned long argc);
long QWAPI fnRegistryDelete(obthis* s, unsigned long argc);
long QWAPI fnRegistryKeys(obthis* s, unsigned long argc);
long QWAPI fnRegistryValues(obthis* s, unsigned long argc);

/* ---- XML parse */
/* The interfaces of the platform's XML companion (qwxerces90.dll) that the parse built-ins use,
 * in their slot order (0 to 2 are IUnknown's). The error information of a failed parse: the kind
 * (1 for a parse error), then the parts, each answering 0 or more when the parser gave it and a
 * negative HRESULT when it did not. */
struct QwXMLErrorInfo : IUnknown {
    virtual long STDMETHODCALLTYPE GetKind(long* kind) = 0;
    virtual long STDMETHODCALLTYPE GetErrorMessage(const char** text) = 0;
    virtual long STDMETHODCALLTYPE GetSystemId(const char** text) = 0;
    virtual long STDMETHODCALLTYPE GetLine(long* line) = 0;
    virtual long STDMETHODCALLTYPE GetColumn(long* column) = 0;
};
/* The handler kinds of CreateHandler: the plain default handler of the parse built-ins, and the
 * grid importer's template source, default import and template import handlers. */
enum QwXMLHandlerKind : long {
    QW_XML_HANDLER_DEFAULT = 1,
    QW_XML_HANDLER_TEMPLATE_SOURCE = 2,
    QW_XML_HANDLER_DEFAULT_IMPORT = 3,
    QW_XML_HANDLER_TEMPLATE_IMPORT = 4
};
/* The SAX parser the provider's CreateXMLSAXParser makes (the entry answers 0 with the parser).
 * The validation scheme (0 never, 1 always, 2 when the document names a grammar) and the three
 * option flags (namespaces, schema, schema full checking) are set before a parse; the settings
 * and CreateHandler answer 0 when taken, a parse 0 for a document that passed. */
struct QwXMLSAXParser : IUnknown {
    virtual long STDMETHODCALLTYPE SetValidationScheme(long scheme) = 0;
    virtual long STDMETHODCALLTYPE SetDoNamespaces(long on) = 0;
    virtual long STDMETHODCALLTYPE SetDoSchema(long on) = 0;
    virtual long STDMETHODCALLTYPE SetSchemaFullChecking(long on) = 0;
    virtual long STDMETHODCALLTYPE CreateHandler(void* storage, void* pool, long kind, IUnknown** handler) = 0;
    virtual long STDMETHODCALLTYPE ParseFile(void* file_name) = 0;
    virtual long STDMETHODCALLTYPE ParseString(void* text) = 0;
    virtual long STDMETHODCALLTYPE GetErrorInfo(QwXMLErrorInfo** info) = 0;
    virtual long STDMETHODCALLTYPE SetTrace(IUnknown* trace) = 0;
};
/* The error text: the title and CR LF, then the parts of the information (the message and CR LF,
 * the system identifier and ", ", "Line: %d, Position: %d."), each only when given; "Unknown error
 * in XML parser." when there is neither title nor part. With show it goes into a box captioned
 * "XML Parsing Error" and the answer is null; else a session string. */
char* QWAPI FN_XMLErrorText(obthis* s, const char* title, QwXMLErrorInfo* info, long show);
/* The worker of XMLParseFile (from_file 1) and XMLParseString: 0 valid, -1 failed, -2 bad
 * arguments; *null set when the answer is null. */
long QWAPI FN_XMLParse(obthis* s, unsigned long argc, long from_file, long* null);
long QWAPI fnXMLParseFile(obthis* s, unsigned long argc);
long QWAPI fnXMLParseString(obthis* s, unsigned long argc);

/* ---- input methods */
/* The IME-mode property of a control's object, in the field its system class chooses (12 for the
 * classes 16523, 16524, 16534, 16538, 16549, 16553 and 16557, 37 for 16547): Store answers 1 when
 * stored, 0 for a class without the field; Fetch answers the mode, 1 for a class without it. */
long QWAPI FN_IMEModeStore(obthis* s, OB_RTINST* object, unsigned long class_code, long mode);
long QWAPI FN_IMEModeFetch(obthis* s, OB_RTINST* object, unsigned long class_code);
long QWAPI fnIMEGetMode(obthis* s, unsigned long argc);
long QWAPI fnIMESetMode(obthis* s, unsigned long argc);
long QWAPI fnIMEGetCompositionText(obthis* s, unsigned long argc);
long QWAPI fnSetIMEModeProp(obthis* s, unsigned long argc);
long QWAPI fnGetIMEModeProp(obthis* s, unsigned long argc);

/* The texts Post handed to windows, freed at the end of the run (the run-end clean-up). */
void QWAPI FN_PostedTextsFree(obthis* s);

QW_EXTERN_C_END

namespace qw::builtins {

/* The two help engines, bound once per process (HTML Help from the system folder's
 * "hhctrl.ocx"); tests put their own in place. */
struct HelpBinding {
    HWND(WINAPI* html_help)(HWND caller, const char* file, UINT command, DWORD_PTR data);
    BOOL(WINAPI* win_help)(HWND caller, const char* file, UINT command, ULONG_PTR data);
};
/* Answers the previous binding; a binding with null entries restores the system's. */
HelpBinding set_help_binding(const HelpBinding& binding);
/* The full path HTML Help is loaded from: the system folder's "hhctrl.ocx". */
const char* html_help_library_path();

}  // namespace qw::builtins

#endif
