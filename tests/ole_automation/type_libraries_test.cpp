// The two type libraries the installation step writes beside qwcore.dll, read back through
// ITypeLib the way a late-bound client's automation layer reads them: the library's identity,
// each dual interface on IDispatch with its members in slot order, their ids, parameter names,
// types and directions.
#include <gtest/gtest.h>
#include <windows.h>
#include <oaidl.h>

#include <string>

namespace {

// Turns a compiled type library into plain text and compares it with an expected listing, so a
// changed name, id, type or direction shows up as a string difference. The test registers the core
// library first, then hands each .TLB path in that library's folder to Describe, which walks the
// type infos and calls Members for each one. Failures to load a library or read a member become
// text too and surface in the same comparison. CoreEntry has to run before CoreFolder, since it
// loads the module whose path CoreFolder looks up.
std::string Narrow(const wchar_t* text)
{
    std::string out;
    // A null pointer gives an empty string, so a name the automation layer left null prints as
    // nothing. Each wide character is cut to one char, which leaves the ASCII names in the
    // expected text unchanged.
    for (const wchar_t* p = text; p && *p; ++p)
        out += static_cast<char>(*p);
    return out;
}

std::string GuidText(const GUID& id)
{
    // A GUID with its braces and hyphens takes 38 characters plus the terminator, so 64 is enough
    // for StringFromGUID2 to succeed.
    wchar_t text[64] = {};
    StringFromGUID2(id, text, 64);
    return Narrow(text);
}

std::string TypeText(const TYPEDESC& t)
{
    switch (t.vt) {
    case VT_PTR:
        // Each pointer level adds one star after the type it points to: VT_PTR to VT_BSTR gives
        // "BSTR*", and a pointer to that would give "BSTR**".
        return TypeText(*t.lptdesc) + "*";
    case VT_I2:
        return "I2";
    case VT_I4:
        return "I4";
    case VT_R4:
        return "R4";
    case VT_R8:
        return "R8";
    case VT_BSTR:
        return "BSTR";
    case VT_BOOL:
        return "BOOL";
    case VT_DISPATCH:
        return "DISPATCH";
    case VT_UNKNOWN:
        return "UNKNOWN";
    case VT_HRESULT:
        return "HRESULT";
    default:
        // A type outside the list prints as its number, so it still shows in the difference:
        // VT_UI4 would read "vt19".
        return "vt" + std::to_string(t.vt);
    }
}

// The flags are compared as a whole, not bit by bit, so any extra bit falls through to the number.
// In and out together (1 + 2) would read "flags3 ", and a parameter with no flags "flags0 ". The
// trailing space belongs to the result because the type follows directly.
std::string FlagsText(USHORT flags)
{
    if (flags == (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL))
        return "retval ";
    if (flags == PARAMFLAG_FOUT)
        return "out ";
    if (flags == PARAMFLAG_FIN)
        return "in ";
    return "flags" + std::to_string(flags) + " ";
}

// An interface's own members, one line each: "<id> <name>(<direction> <type> <name>, ...)"; a
// member that is not a pure virtual stdcall method returning HRESULT says so after the line.
std::string Members(ITypeInfo* info, const TYPEATTR& attr)
{
    std::string out;
    // Members are read by index and not sorted by id, so the text also pins their order; swapping
    // two slots changes it even if both keep their ids.
    for (UINT i = 0; i < attr.cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        // A failed read ends the listing but keeps the lines so far, so the difference shows which
        // index could not be read.
        if (FAILED(info->GetFuncDesc(i, &f)))
            return out + "no member " + std::to_string(i) + "\n";
        // Room for the member's own name and 15 parameter names. The longest member expected
        // below, WriteTypeLibrary, has 13 parameters and so needs 14 entries.
        BSTR names[16] = {};
        UINT count = 0;
        info->GetNames(f->memid, names, 16, &count);
        out += std::to_string(f->memid) + " " + Narrow(names[0]) + "(";
        for (SHORT p = 0; p < f->cParams; ++p) {
            const ELEMDESC& e = f->lprgelemdescParam[p];
            // names[0] is the member itself, so parameter p is named by names[p + 1]. With count
            // 2, parameter 0 takes names[1] because 1 < 2; a parameter beyond the names returned
            // prints "?". The comma goes before each parameter but the first.
            out += (p ? ", " : "") + FlagsText(e.paramdesc.wParamFlags) + TypeText(e.tdesc) + " " +
                   (static_cast<UINT>(p + 1) < count ? Narrow(names[p + 1]) : "?");
        }
        out += ")";
        if (f->funckind != FUNC_PUREVIRTUAL || f->invkind != INVOKE_FUNC || f->callconv != CC_STDCALL ||
            TypeText(f->elemdescFunc.tdesc) != "HRESULT")
            out += " kind " + std::to_string(f->funckind) + " invoke " + std::to_string(f->invkind) + " call " +
                   std::to_string(f->callconv) + " returns " + TypeText(f->elemdescFunc.tdesc);
        out += "\n";
        // GetNames hands its strings to the caller, so those it filled in are freed here. The
        // FUNCDESC stays with the type info that gave it and goes back only after its last use
        // above.
        for (UINT n = 0; n < count; ++n)
            SysFreeString(names[n]);
        info->ReleaseFuncDesc(f);
    }
    return out;
}

// The whole library as text: its identity, then per interface its name, id, flags, base and
// members. A dual interface is described by its interface half.
std::string Describe(const std::string& path)
{
    std::wstring wide(path.begin(), path.end());
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads the file without registering it, so reading does not alter what the
    // registration step set up. A failure returns text with the path, which then fails the
    // comparison.
    if (FAILED(LoadTypeLibEx(wide.c_str(), REGKIND_NONE, &library)))
        return "no library " + path;
    std::string out;
    TLIBATTR* lib = nullptr;
    BSTR name = nullptr;
    library->GetLibAttr(&lib);
    // Index -1 asks for the documentation of the library itself instead of one of its types.
    library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
    out += Narrow(name) + " " + GuidText(lib->guid) + " " + std::to_string(lib->wMajorVerNum) + "." +
           std::to_string(lib->wMinorVerNum) + " lcid " + std::to_string(lib->lcid) + "\n";
    SysFreeString(name);
    library->ReleaseTLibAttr(lib);
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        library->GetTypeInfo(i, &info);
        TYPEATTR* attr = nullptr;
        info->GetTypeAttr(&attr);
        // A dual interface is listed as its dispatch half, where a retval parameter appears as the
        // return type. Index -1 leads to the interface half, where methods return HRESULT and
        // retval stays a parameter, as Members expects. If either call fails, the dispatch half is
        // kept and prints as " kind".
        if (attr->typekind == TKIND_DISPATCH && (attr->wTypeFlags & TYPEFLAG_FDUAL)) {
            HREFTYPE half = 0;
            ITypeInfo* face = nullptr;
            if (SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &half)) &&
                SUCCEEDED(info->GetRefTypeInfo(half, &face))) {
                // The attributes go back to the type info that supplied them before it is
                // released; the interface half then takes over both variables, so the release at
                // the end of the loop serves either case.
                info->ReleaseTypeAttr(attr);
                info->Release();
                info = face;
                info->GetTypeAttr(&attr);
            }
        }
        info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        out += Narrow(name) + " " + GuidText(attr->guid) + (attr->typekind == TKIND_INTERFACE ? " interface" : " kind") +
               ((attr->wTypeFlags & TYPEFLAG_FDUAL) ? " dual" : "") +
               ((attr->wTypeFlags & TYPEFLAG_FOLEAUTOMATION) ? " oleautomation" : "");
        SysFreeString(name);
        HREFTYPE base_ref = 0;
        ITypeInfo* base = nullptr;
        // Only a type with exactly one base gets the " on ..." part, so a type with none simply
        // ends its line after the flags.
        if (attr->cImplTypes == 1 && SUCCEEDED(info->GetRefTypeOfImplType(0, &base_ref)) &&
            SUCCEEDED(info->GetRefTypeInfo(base_ref, &base))) {
            base->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
            out += " on " + Narrow(name);
            SysFreeString(name);
            base->Release();
        }
        out += "\n" + Members(info, *attr);
        info->ReleaseTypeAttr(attr);
        info->Release();
    }
    library->Release();
    return out;
}

// Returns null both when the library cannot be loaded and when the export is missing, and the test
// asserts on that before calling. The module handle is not freed, so the returned pointer stays
// usable and CoreFolder can find the module by name.
template <typename F>
F CoreEntry(const char* name)
{
    HMODULE core = LoadLibraryA("qwcore.dll");
    return core ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(core, name))) : nullptr;
}

// Needs the core library loaded already, as GetModuleHandleA only finds modules in the process.
// The cut is at the last backslash and drops it: "C:\dir\qwcore.dll" gives "C:\dir", so callers
// add their own separator.
std::string CoreFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA("qwcore.dll"), path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.rfind('\\'));
}

TEST(TypeLibraries, BothLibrariesReadBackMemberByMember)
{
    using Register = HRESULT(WINAPI*)();
    auto do_register = CoreEntry<Register>("DllRegisterServer");
    auto unregister = CoreEntry<Register>("DllUnregisterServer");
    ASSERT_TRUE(do_register && unregister);
    // SUCCEEDED also accepts S_FALSE, which CoInitialize returns when COM is already initialised
    // on this thread; that result needs its CoUninitialize just the same.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(do_register(), S_OK);

    // EXPECT rather than ASSERT, so a difference here still lets the second library be compared
    // and the unregistration below run.
    EXPECT_EQ(Describe(CoreFolder() + "\\QWAEN90.TLB"),
              "QuillenworksAutomation {99990002-9999-1000-8000-080009AC61A9} 1.0 lcid 0\n"
              "IQuillenworksSession {99990004-9999-1000-8000-080009AC61A9} interface dual oleautomation on IDispatch\n"
              "1 SetLibraries(in BSTR list)\n"
              "2 GetLibraries(retval BSTR* list)\n"
              "3 SetBinaryKind(in I4 kind)\n"
              "4 GetBinaryKind(retval I4* kind)\n"
              "5 CreateScriptObject(in BSTR className, retval DISPATCH* object)\n"
              "6 NewGuidText(out BSTR* text, retval I4* result)\n"
              "7 WriteRegistryScript(in BSTR classId, in BSTR className, in BSTR progId, in I2 major, in I2 minor, "
              "in BSTR description, in BSTR fileName, retval I4* result)\n"
              "8 WriteTypeLibrary(in BSTR classId, in BSTR className, in I4 reserved, in I4 lcid, in I2 major, "
              "in I2 minor, in BSTR description, in I4 helpContext, in BSTR helpFile, in BSTR libraryId, "
              "in BSTR libraryFile, in BSTR registryFile, retval I4* result)\n"
              "9 RuntimeVersion(retval R4* version)\n"
              "10 RuntimeVersionParts(out I4* a, out I4* b, out I4* c, out I4* d, out I4* e)\n");

    // This library carries locale id 9, where the first one has 0. Ids start again at 1 in each
    // interface, so an id is unique only within its own interface.
    EXPECT_EQ(Describe(CoreFolder() + "\\QWWOB90.TLB"),
              "QuillenworksWindowObjects {99991201-9999-1000-8000-080009AC61A9} 1.0 lcid 9\n"
              "IFnComRoot {99991202-9999-1000-8000-080009AC61A9} interface dual oleautomation on IDispatch\n"
              "1 Version(retval R8* version)\n"
              "2 GetVersion(out I4* major, out I4* minor, out I4* third, out I4* build, out I4* flags, "
              "retval BOOL* ok)\n"
              "3 IsQuillObject(in I4 window, retval BOOL* ok)\n"
              "4 GetClassName(in I4 window, retval BSTR* name)\n"
              "5 GetIUnknown(in I4 window, retval UNKNOWN* unknown)\n"
              "6 GetObject(in I4 window, in BSTR classText, out DISPATCH* object, retval BOOL* ok)\n"
              "IFnComRowframe {99991203-9999-1000-8000-080009AC61A9} interface dual oleautomation on IDispatch\n"
              "1 Attach(in I4 window, retval BOOL* ok)\n"
              "2 GetCurrentColumn(retval I4* column)\n"
              "3 SetCurrentColumn(in I4 column)\n"
              "4 GetCurrentRow(retval I4* row)\n"
              "5 SetCurrentRow(in I4 row)\n"
              "6 GetRowCount(retval I4* count)\n"
              "7 GetBandAtPointer(retval BSTR* band)\n"
              "8 GetItemNumber(retval R8* value)\n"
              "9 GetItemString(retval BSTR* text)\n"
              "10 Describe(in BSTR request, retval BSTR* answer)\n"
              "11 GetChild(in BSTR name, out I4* child, retval BOOL* ok)\n"
              "12 GetItemDateTime(in I4 row, in I4 column, out I4* year, out I4* month, out I4* day, out I4* hour, "
              "out I4* minute, out I4* second, out I4* microseconds, retval BOOL* ok)\n"
              "13 GetObjectAtPointer(out BSTR* object, retval BOOL* ok)\n"
              "14 SaveAs(in I4 fileType, in I4 headings, in BSTR file, retval BOOL* ok)\n"
              "15 SelectRow(in I4 row, in I4 select, retval BOOL* ok)\n"
              "16 GetSelectedRow(out I4* row, retval BOOL* ok)\n"
              "17 IsSelected(in I4 row, retval BOOL* selected)\n"
              "18 SetAllEvents(retval BOOL* ok)\n"
              "IFnComRte {99991204-9999-1000-8000-080009AC61A9} interface dual oleautomation on IDispatch\n"
              "1 Attach(in I4 window, retval BOOL* ok)\n"
              "2 LineCount(retval I4* count)\n"
              "3 GetSelection(out I4* line1, out I4* column1, out I4* line2, out I4* column2, retval BOOL* ok)\n"
              "4 SetSelection(in I4 line1, in I4 column1, in I4 line2, in I4 column2, retval BOOL* ok)\n"
              "5 LineLength(in I4 line, out I4* length, retval BOOL* ok)\n"
              "6 GetLine(in I4 line, out BSTR* text, retval BOOL* ok)\n"
              "7 GetCharFormat(out I4* answer, out I4* value1, out I4* value2, out I4* value3, out I4* value4, "
              "out I4* byte1, out I4* byte2, out BSTR* face, retval BOOL* ok)\n"
              "8 SetCaret(in I4 line, in I4 column, retval BOOL* ok)\n"
              "9 GetCaret(out I4* line, out I4* column, retval BOOL* ok)\n"
              "10 GetCurrentBand(out I4* band, retval BOOL* ok)\n"
              "11 SetCurrentBand(in I4 band, retval BOOL* ok)\n");

    // Describe has released both libraries by now, so no type library pointer is still held when
    // the registration is undone and COM is shut down.
    EXPECT_EQ(unregister(), S_OK);
    CoUninitialize();
}

}  // namespace
