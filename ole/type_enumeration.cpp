// Type-information enumeration: a class's registered type library (its "TypeLib" and "Version"
// keys, four locales tried), the interfaces of its coclass walked into syntax lines, counts or
// event declarations, the renaming of names that clash in the script language, and the Browse
// Control sheet with its three list pages. Type texts come from type_info.cpp; events are
// declared through the object manager.
#include "ole/type_enumeration.h"

#include <new>

#include "controls/controls.h"
#include "objects/objects.h"
#include "ole/messages.h"
#include "ole/type_info.h"
#include "ole/utility.h"
#include "foundation/foundation.h"

namespace qw::ole {
namespace {

// Class keys are opened under HKEY_CLASSES_ROOT, so a class id text "{...}" gives the path
// "CLSID\{...}", and the library id and version are read as default values of its subkeys.
constexpr char kClassKeyPrefix[] = "CLSID\\";
constexpr char kTypeLibKey[] = "TypeLib";
constexpr char kVersionKey[] = "Version";
// Used when the class registers no version text; it splits into major 1 and minor 0.
constexpr char kDefaultVersion[] = "1.0";
constexpr LCID kEnglish = 9;
// TypeText marks a by-reference type with this prefix. Syntax lines keep it on parameters, while
// event declarations strip it and pass a flag instead.
constexpr char kRefTypePrefix[] = "REF ";
constexpr char kCompilerLibrary[] = "qwcmp90.dll";
constexpr char kReservedEntry[] = "cm_is_word_reserved";
constexpr char kCurrentEntry[] = "cm_get_curr_this";

// Names a control's script class has of its own: its properties, position and state, events.
constexpr const char* kTakenNames[] = {
    "TabOrder",    "DragIcon",      "DragAuto",   "BringToTop",  "HScrollBar",     "VScrollBar",
    "Border",      "ObjectType",    "Control",    "Pointer",     "ClassName",      "LibraryName",
    "Style",       "UnitsPerLine",  "LinesPerPage", "UnitsPerColumn", "ColumnsPerPage", "BorderStyle",
    "X",           "Y",             "Width",      "Height",      "Enabled",        "Visible",
    "clicked",     "Error",         "externalexception", "propertychanged", "propertyrequestedit", "datachange",
};

// The comparison ignores case, so "width" clashes with "Width" just as an exact match would.
bool Taken(const std::string& name)
{
    for (const char* taken : kTakenNames)
        if (lstrcmpiA(taken, name.c_str()) == 0)
            return true;
    return false;
}

// The default value of a subkey, or false.
bool SubkeyText(HKEY key, const char* subkey, std::string* text)
{
    // The text stays untouched on failure, which lets a caller preset a default. A missing subkey,
    // an empty value and a value too long for the buffer all count as absent.
    char buffer[260] = {};
    LONG length = sizeof buffer;
    if (RegQueryValueA(key, subkey, buffer, &length) != ERROR_SUCCESS || !buffer[0])
        return false;
    *text = buffer;
    return true;
}

// A class id text as the binary id, or false.
bool ClassId(const char* text, GUID* id)
{
    const std::wstring wide = WideText(text);
    return SUCCEEDED(CLSIDFromString(const_cast<LPOLESTR>(wide.c_str()), id));
}

// The names of a function and its parameters.
std::vector<std::string> Names(ITypeInfo* info, const FUNCDESC& f)
{
    // Slot 0 is the function's own name and slot i + 1 is parameter i, so a function with two
    // parameters needs three slots.
    std::vector<BSTR> names(static_cast<size_t>(f.cParams) + 1, nullptr);
    UINT got = 0;
    std::vector<std::string> out;
    if (SUCCEEDED(info->GetNames(f.memid, names.data(), static_cast<UINT>(names.size()), &got)))
        for (UINT i = 0; i < got; ++i)
            out.push_back(AnsiText(names[i]));
    // GetNames hands over ownership of the strings. Slots it left null are harmless, because
    // SysFreeString accepts null.
    for (BSTR b : names)
        SysFreeString(b);
    // A type library may name fewer parameters than the function has, or GetNames may fail.
    // Padding with empty texts keeps names[0] and names[i + 1] valid for callers, which index
    // without checking.
    out.resize(names.size());
    return out;
}

// Unlike the test for taken names, this one respects case. The array has no length, so its closing
// null entry is what ends the loop.
bool Excluded(const EnumRequest& request, const std::string& name)
{
    if (!request.exclusions)
        return false;
    for (String* const* e = request.exclusions; *e; ++e)
        if (name == (*e)->Text())
            return true;
    return false;
}

// The receiver's answer travels back unchanged through the walk, whose loops run only while it is
// not negative.
long Report(EnumRequest* request, const std::string& line)
{
    return request->receiver(line.c_str(), request->value);
}

// A function's syntax line: return type (a by-reference one reads "long"), name, parameters.
std::string FunctionLine(ITypeInfo* info, const FUNCDESC& f, const std::vector<std::string>& names, bool with_parameters)
{
    // The return value is described with the input flag, as it has no parameter flags of its own.
    // An empty type text leaves the line starting with the name.
    std::string type = TypeText(info, f.elemdescFunc.tdesc, PARAMFLAG_FIN);
    if (type.rfind(kRefTypePrefix, 0) == 0)
        type = kRefReturnType;
    std::string line = type.empty() ? names[0] : type + " " + names[0];
    // Property lines end here: "long Count" for a property, but "long Item(short index)" for a
    // function line.
    if (!with_parameters)
        return line;
    line += "(";
    for (SHORT i = 0; i < f.cParams; ++i) {
        const ELEMDESC& p = f.lprgelemdescParam[i];
        if (i)
            line += ", ";
        line += TypeText(info, p.tdesc, p.paramdesc.wParamFlags) + " " + names[static_cast<size_t>(i) + 1];
    }
    return line + ")";
}

// Restricted functions are the IUnknown and IDispatch plumbing a dispinterface lists first: no
// script calls them, and declared as events they would clash with every control's.
bool Plumbing(const FUNCDESC& f)
{
    return (f.wFuncFlags & FUNCFLAG_FRESTRICTED) != 0;
}

// Decides which functions become syntax lines; counting and declaring use their own tests.
// Accessors are split by parameter count: without parameters they are properties, with parameters
// they are listed among the functions. A get accessor "Item" with one index therefore appears
// under kEnumFunctions, and under kEnumEvents no accessor appears at all.
bool Selected(int kind, const FUNCDESC& f)
{
    if (f.wFuncFlags & FUNCFLAG_FHIDDEN || Plumbing(f))
        return false;
    const bool accessor = f.invkind == INVOKE_PROPERTYGET || f.invkind == INVOKE_PROPERTYPUT;
    if (kind == kEnumProperties)
        return accessor && f.cParams == 0;
    if (f.invkind & INVOKE_FUNC)
        return true;
    return kind == kEnumFunctions && accessor && f.cParams > 0;
}

// Lists the variables of an interface as properties, with the enumerators of an enumerated type
// following their variable. A description that cannot be read is skipped without ending the walk.
long VariableLines(ITypeInfo* info, const TYPEATTR& attributes, EnumRequest* request)
{
    long answer = 0;
    for (WORD i = 0; i < attributes.cVars && answer >= 0; ++i) {
        VARDESC* v = nullptr;
        if (FAILED(info->GetVarDesc(i, &v)) || !v)
            continue;
        BSTR bname = nullptr;
        const bool named = SUCCEEDED(info->GetDocumentation(v->memid, &bname, nullptr, nullptr, nullptr));
        const std::string name = AnsiText(bname);
        SysFreeString(bname);
        // A search with rfind limited to position 0 is a starts-with test, so names with a leading
        // underscore are left out along with hidden, unnamed and excluded ones.
        if (named && !(v->wVarFlags & VARFLAG_FHIDDEN) && name.rfind('_', 0) != 0 && !Excluded(*request, name)) {
            std::vector<std::string> constants;
            const std::string type = TypeText(info, v->elemdescVar.tdesc, 0, &constants);
            answer = Report(request, type.empty() ? name : type + " " + name);
            if (answer >= 0 && !constants.empty()) {
                // The variable's line has just been reported, so last_item is expected to be its
                // tree entry. Making that the parent puts the enumerators beneath it; the old
                // parent is saved first and put back afterwards, even when the receiver stops
                // midway, so later lines return to their former level.
                EnumNesting* nesting = request->nesting;
                void* parent = nesting ? nesting->current_parent : nullptr;
                if (nesting)
                    nesting->current_parent = nesting->last_item;
                for (size_t c = 0; c < constants.size() && answer >= 0; ++c) {
                    char prefix[32];
                    // Enumerators are numbered from 0 by their position in the list, not by their
                    // constant value.
                    wsprintfA(prefix, kEnumeratorLine, static_cast<int>(c));
                    answer = Report(request, prefix + constants[c]);
                }
                if (nesting)
                    nesting->current_parent = parent;
            }
        }
        // Reached on a stop as well, since the loop condition is tested only after the description
        // is released.
        info->ReleaseVarDesc(v);
    }
    return answer;
}

// Reports functions first and then, for properties alone, the variables. A receiver's negative
// answer skips whatever remains, but the attributes are still released.
long SyntaxLines(ITypeInfo* info, EnumRequest* request)
{
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes)) || !attributes)
        return -1;
    long answer = 0;
    for (WORD i = 0; i < attributes->cFuncs && answer >= 0; ++i) {
        FUNCDESC* f = nullptr;
        if (FAILED(info->GetFuncDesc(i, &f)) || !f)
            continue;
        if (Selected(request->kind, *f)) {
            const std::vector<std::string> names = Names(info, *f);
            // Names() returns at least one entry, so names[0] exists even when the name lookup
            // failed; it is then empty and the function is skipped.
            if (!names[0].empty() && !Excluded(*request, names[0]))
                answer = Report(request, FunctionLine(info, *f, names, request->kind != kEnumProperties));
        }
        info->ReleaseFuncDesc(f);
    }
    if (answer >= 0 && request->kind == kEnumProperties)
        answer = VariableLines(info, *attributes, request);
    info->ReleaseTypeAttr(attributes);
    return answer;
}

// Counts one interface and calls the receiver once for it, so a class with interfaces of 5 and 3
// functions produces two calls, with 5 and then 3. The count is overwritten each time; a receiver
// that wants a total must add them up itself.
long Count(ITypeInfo* info, EnumRequest* request)
{
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes)) || !attributes)
        return -1;
    // Variables count as properties from the start, and get accessors are added below. With 2
    // variables, 3 get and 3 put accessors the property count is 5. Put accessors are left out so
    // that a readable and writable property counts once.
    long count = request->kind == kCountProperties ? attributes->cVars : 0;
    for (WORD i = 0; i < attributes->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        if (FAILED(info->GetFuncDesc(i, &f)) || !f)
            continue;
        // Hidden functions are counted here although syntax lines omit them, so a count can exceed
        // the number of lines listed.
        if (!Plumbing(*f) && (request->kind != kCountProperties || (f->invkind & INVOKE_PROPERTYGET)))
            ++count;
        info->ReleaseFuncDesc(f);
    }
    info->ReleaseTypeAttr(attributes);
    request->count = count;
    // The text is null and the value is the request itself, which is how the receiver reaches the
    // count; request->value is not passed in this case.
    return request->receiver(nullptr, request);
}

// The compiler library's two entries, for as long as the declaration runs.
class Compiler {
public:
    // Either entry stays null when the library or the export is absent. ConvertIfKeyWord then
    // skips the compiler's test and checks the taken names alone.
    Compiler() : module_(os_open_companion(kCompilerLibrary))
    {
        if (!module_)
            return;
        reserved = reinterpret_cast<ReservedWordTest>(reinterpret_cast<void*>(GetProcAddress(module_, kReservedEntry)));
        current = reinterpret_cast<CurrentCompilerContext>(reinterpret_cast<void*>(GetProcAddress(module_, kCurrentEntry)));
    }
    // The entries point into the module, so they must not be called once this object is gone.
    ~Compiler()
    {
        if (module_)
            FreeLibrary(module_);
    }
    // A copy would release the same module handle a second time.
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;
    ReservedWordTest reserved = nullptr;
    CurrentCompilerContext current = nullptr;

private:
    HMODULE module_;
};

// Turns the functions of the event interface into events of the target's script class. One work
// memory serves all of them, and its entries are overwritten for each function.
long DeclareEvents(ITypeInfo* info, EnumRequest* request)
{
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes)) || !attributes)
        return -1;
    // For this kind the request's value is the target and no receiver is called.
    const EventTarget* target = static_cast<const EventTarget*>(request->value);
    EventWorkMemory memory;
    Compiler compiler;
    long answer = 0;
    for (WORD i = 0; i < attributes->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        if (FAILED(info->GetFuncDesc(i, &f)) || !f)
            continue;
        if (Plumbing(*f)) {
            info->ReleaseFuncDesc(f);
            continue;
        }
        // Must come before the parameters are written, because the arrays are indexed directly
        // below. A failed growth releases the current description and leaves through the common
        // exit, so the attributes are released too.
        if (f->cParams > memory.Capacity() && memory.Grow(f->cParams) < 0) {
            info->ReleaseFuncDesc(f);
            answer = -1;
            break;
        }
        const std::vector<std::string> names = Names(info, *f);
        // Event and parameter names both go through the renaming, so an event "Error" is declared
        // as "OCX_Error".
        const std::string event = ConvertIfKeyWord(names[0], compiler.reserved, compiler.current);
        std::vector<const char*> types, arguments;
        for (SHORT p = 0; p < f->cParams; ++p) {
            const ELEMDESC& e = f->lprgelemdescParam[p];
            memory.parameter_names[p] = ConvertIfKeyWord(names[static_cast<size_t>(p) + 1], compiler.reserved, compiler.current);
            const std::string type = TypeText(info, e.tdesc, e.paramdesc.wParamFlags);
            const bool by_reference = type.rfind(kRefTypePrefix, 0) == 0;
            // sizeof includes the terminating zero, so one is taken off to skip exactly the four
            // characters: "REF long" becomes "long" with the flag set to 1.
            memory.type_names[p] = by_reference ? type.substr(sizeof kRefTypePrefix - 1) : type;
            memory.by_reference[p] = by_reference ? 1 : 0;
        }
        // Pointers are taken once the texts are final. They refer to the work memory's strings and
        // stay valid until the next function overwrites those, which is after the declaration
        // call.
        for (SHORT p = 0; p < f->cParams; ++p) {
            types.push_back(memory.type_names[p].c_str());
            arguments.push_back(memory.parameter_names[p].c_str());
        }
        // Without a target nothing is declared and the answer is 0xFFFF, which is not negative and
        // so does not stop the walk.
        answer = target ? ob_new_event(target->session, target->class_handle, event.c_str(), nullptr, 0,
                                       static_cast<unsigned long>(f->cParams), memory.by_reference.data(),
                                       types.data(), arguments.data(), nullptr, 0)
                        : 0xFFFF;
        info->ReleaseFuncDesc(f);
    }
    info->ReleaseTypeAttr(attributes);
    return answer;
}

} // namespace

long EventWorkMemory::Grow(long n)
{
    // Rounds to the multiple strictly above n: 0 gives 25, 24 gives 25, and 25 gives 50.
    const long capacity = (n / kStep) * kStep + kStep;
    try {
        by_reference.resize(static_cast<size_t>(capacity));
        type_names.resize(static_cast<size_t>(capacity));
        parameter_names.resize(static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Set only after all three arrays have been resized. If an allocation fails, the old capacity
    // still describes a size that each array has.
    capacity_ = capacity;
    return capacity;
}

std::string ConvertIfKeyWord(const std::string& name, ReservedWordTest reserved, CurrentCompilerContext current)
{
    // The compiler's test needs both entries, as the context from one is the argument of the
    // other. Taken names are checked either way.
    const bool clashes = (reserved && current && reserved(current(), name.c_str()) != 0) || Taken(name);
    return clashes ? kRenamePrefix + name : name;
}

void ConvertIfKeyWord(String* name, ReservedWordTest reserved, CurrentCompilerContext current)
{
    if (!name)
        return;
    // The explicit std::string selects the other overload, which does the work. The result is
    // assigned back even when the name did not change.
    const std::string converted = ConvertIfKeyWord(std::string(name->Text()), reserved, current);
    name->Assign(converted.c_str());
}

// On success with a non-null library the caller owns one reference and must release it. With a
// null library the call only tests whether the type library can be loaded.
long LoadClassTypeLib(const char* class_id, ITypeLib** library)
{
    HKEY key = nullptr;
    const std::string path = std::string(kClassKeyPrefix) + (class_id ? class_id : "");
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return kNoTypeLibGuid;
    std::string library_id, version = kDefaultVersion;
    const bool registered = SubkeyText(key, kTypeLibKey, &library_id);
    // The result is ignored on purpose: without a version text the default set above remains.
    if (registered)
        SubkeyText(key, kVersionKey, &version);
    // Closed before the check so that both outcomes release the key.
    RegCloseKey(key);
    if (!registered)
        return kNoTypeLibGuid;
    // "4.2" gives major 4 and minor 2, while "3" has no dot and gives major 3 and minor 0.
    const WORD major = static_cast<WORD>(atoi(version.c_str()));
    const size_t dot = version.find('.');
    const WORD minor = dot == std::string::npos ? 0 : static_cast<WORD>(atoi(version.c_str() + dot + 1));
    GUID id;
    ITypeLib* loaded = nullptr;
    // A library id that does not parse skips the loading, leaves the pointer null and ends in the
    // same failure as a library that no locale loads.
    if (ClassId(library_id.c_str(), &id))
        for (LCID lcid : {LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT, LCID(0), kEnglish})
            if (SUCCEEDED(LoadRegTypeLib(id, major, minor, lcid, &loaded)) && loaded)
                break;
    if (!loaded)
        return kTypeLibLoadFailed;
    if (library)
        *library = loaded;
    else
        loaded->Release();
    return kOk;
}

long LoadRegTypeLibFromCLSID(REFCLSID class_id, ITypeLib** library)
{
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(class_id, &text)) || !text)
        return kClassIdTextFailed;
    const std::string ansi = AnsiText(text);
    // StringFromCLSID allocates its text with the COM task allocator, so it is freed there once
    // converted.
    CoTaskMemFree(text);
    return LoadClassTypeLib(ansi.c_str(), library);
}

long EnumClassTypeInfo(const char* class_id, EnumRequest* request)
{
    // Declaring events needs no receiver, as it calls the object manager instead.
    if (!request || (request->kind != kDeclareEvents && !request->receiver))
        return -1;
    const HRESULT initialised = CoInitialize(nullptr);
    ITypeLib* library = nullptr;
    // Stays 0 if the library loads but does not describe this class, so a caller cannot tell that
    // case from a walk that listed nothing.
    long answer = LoadClassTypeLib(class_id, &library);
    if (answer == kOk) {
        GUID id;
        ITypeInfo* coclass = nullptr;
        if (ClassId(class_id, &id) && SUCCEEDED(library->GetTypeInfoOfGuid(id, &coclass)) && coclass) {
            answer = EnumImplementedTypes(coclass, request);
            coclass->Release();
        }
        library->Release();
    }
    // CoInitialize also succeeds when COM is already initialised on the thread, and each success
    // needs its own CoUninitialize. A failure, such as a different threading model, must not be
    // balanced. The interfaces are released before this point because they need COM.
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return answer;
}

// Picks the interfaces that match the request's kind and hands each to the function that counts,
// declares or lists it. Interfaces that cannot be resolved are skipped, and a negative answer ends
// the walk; otherwise the answer of the last interface handled is returned.
long EnumImplementedTypes(ITypeInfo* coclass, EnumRequest* request)
{
    TYPEATTR* attributes = nullptr;
    if (!coclass || !request || FAILED(coclass->GetTypeAttr(&attributes)) || !attributes)
        return -1;
    const int kind = request->kind;
    const bool only_events = kind == kEnumEvents || kind == kCountEvents || kind == kDeclareEvents;
    const bool every = kind == kCountFunctions || kind == kCountProperties;
    long answer = 0;
    for (UINT i = 0; i < attributes->cImplTypes && answer >= 0; ++i) {
        INT flags = 0;
        if (FAILED(coclass->GetImplTypeFlags(i, &flags)))
            continue;
        // Both flags are required. A source interface that is not the default one is not treated
        // as the event interface, so function and property listings include it.
        const bool events = (flags & IMPLTYPEFLAG_FDEFAULT) && (flags & IMPLTYPEFLAG_FSOURCE);
        // Function and property counts take every interface, event kinds take the default source
        // interface, and the two remaining listings take all the others.
        if (!(every || (only_events ? events : !events)))
            continue;
        HREFTYPE reference = 0;
        ITypeInfo* interface_info = nullptr;
        if (FAILED(coclass->GetRefTypeOfImplType(i, &reference)) ||
            FAILED(coclass->GetRefTypeInfo(reference, &interface_info)) || !interface_info)
            continue;
        // The range test relies on the three counting kinds being consecutive in EnumKind.
        if (kind >= kCountFunctions && kind <= kCountProperties)
            answer = Count(interface_info, request);
        else if (kind == kDeclareEvents)
            answer = DeclareEvents(interface_info, request);
        else
            answer = SyntaxLines(interface_info, request);
        interface_info->Release();
    }
    coclass->ReleaseTypeAttr(attributes);
    return answer;
}

// ---- The Browse Control sheet

namespace {

constexpr char kCoreLibrary[] = "qwcore.dll";
constexpr char kPropertySheetEntry[] = "QWPropertySheet";

// One page's data, shared between BrowseControl and the page's dialog procedure. The index is both
// the row in kPages and the enumeration kind, and the class id text is borrowed from the caller.
struct BrowsePage {
    int index;
    long fill_result;
    const char* class_id;
};

struct PageLayout {
    const char* title;
    WORD template_id;
    int list_id;
};
// The order must follow EnumKind: rows 0, 1 and 2 are functions, events and properties, since a
// row's index is used directly as the kind.
constexpr PageLayout kPages[] = {
    {kBrowseFunctionsTitle, 32245, 3101},
    {kBrowseEventsTitle, 32246, 3103},
    {kBrowsePropertiesTitle, 32247, 3102},
};
constexpr int kEventsPage = 1;
constexpr DWORD kPageUsesTitle = 0x08;    /* PSP_USETITLE */
constexpr DWORD kSheetHasPages = 0x08;    /* PSH_PROPSHEETPAGE */
constexpr DWORD kSheetNoApplyNow = 0x80;  /* PSH_NOAPPLYNOW */

// Fills the page's list when its dialog is created. A page the user never opens is not filled, and
// its record keeps the initial result of 0.
INT_PTR CALLBACK PageProcedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // For a property sheet page lparam points to the page structure, whose own lParam carries
        // the record.
        const QWPROPSHEETPAGE* form = reinterpret_cast<const QWPROPSHEETPAGE*>(lparam);
        BrowsePage* record = form ? reinterpret_cast<BrowsePage*>(form->lParam) : nullptr;
        if (!record)
            return TRUE;
        EnumRequest request;
        request.kind = record->index;
        request.receiver = ListReceiver;
        request.value = GetDlgItem(page, kPages[record->index].list_id);
        record->fill_result = EnumClassTypeInfo(record->class_id, &request);
        // ListReceiver answers 0, so anything else is a failure of the walk itself, such as a
        // class without a registered type library.
        if (record->fill_result != 0)
            EndDialog(page, record->fill_result);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK)
            EndDialog(page, IDOK);
        return FALSE;
    default: return FALSE;
    }
}

} // namespace

long ListReceiver(const char* text, void* value)
{
    HWND list = static_cast<HWND>(value);
    // A null text is what counting walks send; there is nothing to add then.
    if (!text || !list)
        return 0;
    char class_name[32] = {};
    GetClassNameA(list, class_name, sizeof class_name);
    const bool combo = lstrcmpiA(class_name, "ComboBox") == 0;
    if (combo) {
        // Starting at -1 searches the whole list. The search matches beginnings and ignores case,
        // so an entry that merely starts with the text also keeps it from being added.
        if (SendMessageA(list, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)) == CB_ERR)
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        return 0;
    }
    if (SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)) != LB_ERR)
        return 0;
    HDC dc = GetDC(list);
    // A fresh device context holds the system font, so the list's own font is selected to measure
    // the text as it will be drawn. The previous font goes back before the context is released.
    HGDIOBJ font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
    SIZE size = {};
    TEXTMETRICA metrics = {};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, font);
    ReleaseDC(list, dc);
    // One average character is added as a margin. With an extent of 200, a text 230 wide and an
    // average of 6, the new extent is 236; a narrower text leaves the extent alone.
    const LONG width = size.cx + metrics.tmAveCharWidth;
    // A list box does not widen its scroll range by itself when strings are added.
    if (SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0) < width)
        SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(width), 0);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    return 0;
}

long BrowseControl(HWND owner, const char* class_id)
{
    HMODULE core = os_open_companion(kCoreLibrary);
    if (!core)
        return 0;
    using SheetEntry = INT_PTR(QWAPI*)(const QWPROPSHEETHEADER*);
    SheetEntry sheet = reinterpret_cast<SheetEntry>(reinterpret_cast<void*>(GetProcAddress(core, kPropertySheetEntry)));
    // The pages hold pointers into this array, so it has to outlive the sheet call below.
    BrowsePage records[3];
    QWPROPSHEETPAGE pages[3] = {};
    for (int i = 0; i < 3; ++i) {
        records[i] = {i, 0, class_id};
        pages[i].dwSize = sizeof(QWPROPSHEETPAGE);
        pages[i].dwFlags = kPageUsesTitle;
        // The dialog templates are resources of the core library, not of this module.
        pages[i].hInstance = core;
        pages[i].pszTemplate = MAKEINTRESOURCEA(kPages[i].template_id);
        pages[i].pszTitle = kPages[i].title;
        pages[i].pfnDlgProc = PageProcedure;
        pages[i].lParam = reinterpret_cast<LPARAM>(&records[i]);
    }
    // Without the export no page is created, and the Events result remains 0.
    if (sheet) {
        QWPROPSHEETHEADER header = {};
        header.dwSize = sizeof header;
        header.dwFlags = kSheetHasPages | kSheetNoApplyNow;
        header.hwndParent = owner;
        header.hInstance = core;
        header.pszCaption = kBrowseControlCaption;
        header.nPages = 3;
        header.ppsp = pages;
        sheet(&header);
    }
    // Released only after the sheet has returned, because both its code and the page templates
    // live in that library.
    FreeLibrary(core);
    return records[kEventsPage].fill_result;
}

} // namespace qw::ole
