// A script class published as a COM server: the REGEDIT4 registry script of its class id (the
// ProgID, version and class id keys, qwcore.dll as its in-process server, the class name, library
// list and binary type qwcore reads back when a client creates it), and a type library of its
// public variables and functions with that library's registration appended to the script.
#include "ole/automation_objects.h"

#include <stdio.h>
#include <string.h>

#include "diagnostics/ide/ide.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "ole/conversion.h"
#include "ole/messages.h"

namespace qw::ole {
namespace {

constexpr size_t kScriptBuffer = 4096;
constexpr char kLineEnd[] = "\r\n";
constexpr char kSemicolons[] = ";;;;;;;;;;;;;;;;";
constexpr char kInprocServer[] = "qwcore.dll";
constexpr char kThreading[] = "Apartment";
constexpr unsigned long kIndirectFlag = 0x02, kConstantFlag = 0x01;
constexpr WORD kHiddenType = 16;
constexpr CALLCONV kCallingConvention = static_cast<CALLCONV>(1);
// A text the registry script cannot carry (a line break, or a key part that names another key).
constexpr long kRegistryBadText = -2;

// The registry script's file through a buffer of 4096 bytes. Close writes what is buffered and
// answers whether every write succeeded; a failed write loses what is still buffered.
class ScriptFile {
public:
    // Takes over the handle: Close or the destructor closes it. Copying is ruled out because two
    // objects would each write the buffered bytes and close the same handle.
    explicit ScriptFile(HANDLE file) : file_(file) {}
    ~ScriptFile() { Close(); }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;
    // The buffer is flushed as soon as byte 4096 goes in, so used_ is below the buffer size
    // whenever a byte is stored. After a failed write ok_ stays false and further text is dropped;
    // callers learn of it from Close, not here.
    void Text(const std::string& text)
    {
        for (char c : text) {
            if (!ok_)
                return;
            buffer_[used_++] = c;
            if (used_ == kScriptBuffer)
                Flush();
        }
    }
    void Line(const std::string& text = "") { Text(text + kLineEnd); }
    // The path is written as it stands, since its backslashes separate keys. The parts that come
    // from a caller must have passed BadKeyPart before.
    void Key(const std::string& path) { Line("[HKEY_CLASSES_ROOT\\" + path + "]"); }
    void Default(const std::string& value) { Line("@=\"" + Escaped(value) + "\""); }
    // Goes into the key written last, so it has to follow its Key or KeyDefault line directly,
    // before another key is opened.
    void Named(const std::string& name, const std::string& value)
    {
        Line("\"" + Escaped(name) + "\"=\"" + Escaped(value) + "\"");
    }
    void KeyDefault(const std::string& path, const std::string& value)
    {
        Key(path);
        Default(value);
    }
    // Can be called again: the handle is set to INVALID_HANDLE_VALUE, so the destructor's call
    // after an explicit Close does nothing. A failing CloseHandle counts as a failed script as
    // well.
    bool Close()
    {
        if (file_ != INVALID_HANDLE_VALUE) {
            if (ok_)
                Flush();
            if (!CloseHandle(file_))
                ok_ = false;
            file_ = INVALID_HANDLE_VALUE;
        }
        return ok_;
    }
    // A value's text in the script's string form: the backslash and the quote escaped.
    static std::string Escaped(const std::string& text)
    {
        // For example, C:\a "b" becomes C:\\a \"b\". Line breaks pass through unchanged, so
        // callers refuse them with HasLineBreak before writing.
        std::string out;
        for (char c : text) {
            if (c == '\\' || c == '"')
                out += '\\';
            out += c;
        }
        return out;
    }

private:
    void Flush()
    {
        DWORD written = 0;
        // A write that succeeds but takes fewer bytes than asked is a failure too. used_ goes back
        // to 0 either way, which keeps the index in Text within the buffer.
        if (used_ && (!WriteFile(file_, buffer_, static_cast<DWORD>(used_), &written, nullptr) || written != used_))
            ok_ = false;
        used_ = 0;
    }
    HANDLE file_;
    char buffer_[kScriptBuffer];
    size_t used_ = 0;
    bool ok_ = true;
};

// A text that a REGEDIT4 script cannot carry: a line break ends its line early, and in a key's
// part a backslash or a closing bracket changes which key is meant.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }
bool BadKeyPart(const std::string& text) { return text.empty() || text.find_first_of("\r\n]\\") != std::string::npos; }

// A minor version of 0 is left out: 1 and 0 give "1", 2 and 5 give "2.5". This is the suffix of
// the versioned ProgID.
std::string Version(short major, short minor)
{
    std::string v = std::to_string(major);
    if (minor > 0)
        v += "." + std::to_string(minor);
    return v;
}

// The text goes through the wide form because CLSIDFromString takes UTF-16. The cast only drops
// const for the API's parameter type.
bool ParseGuid(const std::string& text, GUID* id)
{
    const std::wstring wide = WideText(text.c_str());
    return SUCCEEDED(CLSIDFromString(const_cast<LPOLESTR>(wide.c_str()), id));
}

// ---- the type library

struct Builder {
    // What AddProperties and AddMethods share. counter runs on from the properties into the
    // methods and serves both as the position given to AddFuncDesc and as the member id, so the
    // two stay equal. info is borrowed: the caller holds and releases it.
    obthis* s;
    OB_RTINST* instance;
    ICreateTypeInfo* info = nullptr;
    UINT counter = 0;
};

// The VARTYPE of a field, parameter or return type code (classes by their system class). A type
// library cannot declare VT_NULL, the conversion's answer for types without a VARIANT form:
// objects are declared as IDispatch, everything else as VARIANT.
VARTYPE VarTypeOf(obthis* s, unsigned short type)
{
    // The 16-bit code is moved to the upper half to form the class id the lookup takes: 0x8005
    // becomes 0x80050000. The system class that comes back is then mapped like any other type
    // code.
    if (type & 0x8000)  // an indirect class reference
        type = ob_get_system_class(s, (static_cast<unsigned long>(type) << 16));
    const VARTYPE vt = TypeToVarType(type);
    if (vt != VT_NULL)
        return vt;
    return ot_type_is_class(type) ? static_cast<VARTYPE>(VT_DISPATCH) : static_cast<VARTYPE>(VT_VARIANT);
}

// Declares the class's public variables as property functions, a get for a readable one and a put
// for a writable one that is not constant. A failure ends the loop through result or a break, not
// a return, so that the field block is freed at the end.
long AddProperties(Builder* b)
{
    unsigned long count = 0;
    OB_VARIABLE_INFO* fields = ob_get_obinst_field_info(b->s, b->instance, &count, 0);
    const unsigned long first = ob_get_first_user_field(b->s, b->instance);
    long result = 0;
    for (unsigned long i = 0; fields && i < count && !result; ++i) {
        const OB_VARIABLE_INFO& f = fields[i];
        // Variables numbered below the first user field come from the system ancestor and are left
        // out. Index 0xFFFF marks an entry without field data; such an entry counts as the user's
        // only through one of the two flags.
        const bool user = (f.flags & (kIndirectFlag | kConstantFlag)) || (f.index != 0xFFFF && f.index >= first);
        if (f.access != 0 || !user)
            continue;
        const bool accessor = (f.flags & kIndirectFlag) != 0;
        const bool accessible = !accessor || (f.setFunctionName && *f.setFunctionName);
        TYPEDESC type = {};
        std::vector<BYTE> array_block;
        OT_DATA_NODE* value = f.index != 0xFFFF ? ob_get_field_data(b->s, b->instance, f.index) : nullptr;
        if (value && ot_node_is_array(value)) {
            // The bounds are a block of the session's result pool, given back once copied.
            OB_ARRAY_INFO* bounds = ob_get_array_info(b->s, value);
            if (!bounds) {
                result = -101;
                break;
            }
            // A count of 0 is declared as one dimension. The block is zero-filled, so that
            // dimension has lower bound 0 and 0 elements, and the loop over the real bounds below
            // does not run.
            const unsigned long dims = bounds->dimensionCount ? bounds->dimensionCount : 1;
            try {
                array_block.assign(sizeof(ARRAYDESC) + sizeof(SAFEARRAYBOUND) * dims, 0);
            } catch (const std::bad_alloc&) {
                ob_free_memory(b->s, bounds);
                result = -102;
                break;
            }
            auto* desc = reinterpret_cast<ARRAYDESC*>(array_block.data());
            desc->tdescElem.vt = VarTypeOf(b->s, f.typeId);
            desc->cDims = static_cast<USHORT>(dims);
            for (unsigned long d = 0; d < bounds->dimensionCount; ++d) {
                desc->rgbounds[d].lLbound = bounds->bounds[d].lower;
                // Both bounds are inclusive, hence the + 1: 1 to 10 gives 10 elements, -2 to 2
                // gives 5.
                desc->rgbounds[d].cElements = static_cast<ULONG>(bounds->bounds[d].upper - bounds->bounds[d].lower + 1);
            }
            ob_free_memory(b->s, bounds);
            type.vt = VT_CARRAY;
            // The type now points into array_block, which must stay alive until both AddFuncDesc
            // calls below are done. It is declared in the loop body outside this branch for that
            // reason.
            type.lpadesc = desc;
        } else {
            type.vt = VarTypeOf(b->s, f.typeId);
        }
        const std::wstring name = WideText(f.name ? f.name : "");
        LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
        if (accessible && f.readAccess == 0) {
            FUNCDESC d = {};
            d.memid = static_cast<MEMBERID>(b->counter);
            d.funckind = FUNC_PUREVIRTUAL;
            d.invkind = INVOKE_PROPERTYGET;
            d.callconv = kCallingConvention;
            d.elemdescFunc.tdesc = type;
            if (SUCCEEDED(b->info->AddFuncDesc(b->counter, &d)))
                b->info->SetFuncAndParamNames(b->counter, names, 1);
            ++b->counter;
        }
        if (accessible && !(f.flags & kConstantFlag) && f.writeAccess == 0) {
            ELEMDESC parameter = {};
            parameter.tdesc = type;
            parameter.paramdesc.wParamFlags = PARAMFLAG_FIN;
            FUNCDESC d = {};
            d.memid = static_cast<MEMBERID>(b->counter);
            d.funckind = FUNC_PUREVIRTUAL;
            d.invkind = INVOKE_PROPERTYPUT;
            d.callconv = kCallingConvention;
            d.cParams = 1;
            d.lprgelemdescParam = &parameter;
            // A put returns nothing and takes the new value as its one input parameter. Only the
            // property's name is passed on below, because the value parameter of a put accessor
            // stays unnamed in a type library.
            d.elemdescFunc.tdesc.vt = VT_VOID;
            if (SUCCEEDED(b->info->AddFuncDesc(b->counter, &d)))
                b->info->SetFuncAndParamNames(b->counter, names, 1);
            ++b->counter;
        }
    }
    if (fields)
        ob_free_memory(b->s, fields);
    return result;
}

// Declares the public, named routines that are not events, after the properties and with the same
// counter. rtRoutineInfo fills r with values that must be given back, so each way out of an
// iteration after it succeeded calls rt_free_call_info_values first.
long AddMethods(Builder* b)
{
    unsigned short rows = 0, functions = 0, events = 0;
    if (!rtRoutineCount(b->s, 0, b->instance, RT_BY_INSTANCE, 0, &rows, &functions, &events))
        return -201;
    for (unsigned short vid = 0; vid < rows; ++vid) {
        RT_ROUTINE_INFO r = {};
        if (!rtRoutineInfo(b->s, 0, b->instance, RT_BY_INSTANCE, 0, vid, &r))
            return -202;
        if (r.is_event || r.access != 0 || !r.name) {
            rt_free_call_info_values(b->s, &r);
            continue;
        }
        std::vector<ELEMDESC> parameters(r.arg_count);
        // Sized up front and not grown afterwards: the VT_PTR descriptions below keep addresses of
        // its elements.
        std::vector<TYPEDESC> pointed(r.arg_count);
        for (unsigned long i = 0; i < r.arg_count; ++i) {
            const VARTYPE vt = VarTypeOf(b->s, r.args[i].type);
            // Bits 6 and 7 of the flags hold the passing mode, and 1 there means by reference:
            // flags 0x40 give 1, while 0x80 gives 2 and is declared as a plain input value.
            const bool by_reference = ((r.args[i].flags >> 6) & 3) == 1;
            if (by_reference) {
                pointed[i].vt = vt;
                parameters[i].tdesc.vt = VT_PTR;
                parameters[i].tdesc.lptdesc = &pointed[i];
                parameters[i].paramdesc.wParamFlags = PARAMFLAG_FIN | PARAMFLAG_FOUT;
            } else {
                parameters[i].tdesc.vt = vt;
                parameters[i].paramdesc.wParamFlags = PARAMFLAG_FIN;
            }
        }
        FUNCDESC d = {};
        d.memid = static_cast<MEMBERID>(b->counter);
        d.funckind = FUNC_PUREVIRTUAL;
        d.invkind = INVOKE_FUNC;
        d.callconv = kCallingConvention;
        d.cParams = static_cast<SHORT>(r.arg_count);
        d.lprgelemdescParam = parameters.data();
        // A return type code of 0 means the routine returns nothing and is declared VT_VOID,
        // without asking VarTypeOf.
        d.elemdescFunc.tdesc.vt = r.ret_type ? VarTypeOf(b->s, r.ret_type) : static_cast<VARTYPE>(VT_VOID);
        d.elemdescFunc.paramdesc.wParamFlags = PARAMFLAG_FRETVAL;
        if (FAILED(b->info->AddFuncDesc(b->counter, &d))) {
            rt_free_call_info_values(b->s, &r);
            return -203;
        }
        std::vector<std::wstring> texts{WideText(r.name)};
        for (unsigned long i = 0; i < r.arg_count; ++i)
            texts.push_back(WideText(r.arg_names && r.arg_names[i] ? r.arg_names[i] : ""));
        // The pointers are collected after the last push_back, since a growing vector moves its
        // strings and would leave earlier pointers dangling. The routine's name comes first, then
        // the parameters in order.
        std::vector<LPOLESTR> names;
        for (std::wstring& t : texts)
            names.push_back(t.data());
        HRESULT hr = b->info->SetFuncAndParamNames(b->counter, names.data(), static_cast<UINT>(names.size()));
        bool advance = true;
        if (hr == TYPE_E_NAMECONFLICT || hr == TYPE_E_AMBIGUOUSNAME) {
            // An overloaded name: the routine is named after its member id as well.
            texts[0] = WideText((std::string(r.name) + "@" + std::to_string(b->counter)).c_str());
            // The assignment may have moved the string's characters, so the pointer is taken
            // again. A routine of_get with counter 7 is named of_get@7.
            names[0] = texts[0].data();
            hr = b->info->SetFuncAndParamNames(b->counter, names.data(), static_cast<UINT>(names.size()));
            advance = hr != TYPE_E_NAMECONFLICT && hr != TYPE_E_AMBIGUOUSNAME;
        }
        // Given back only now because the retry above still reads r.name. The names handed to the
        // type library are copies in texts.
        rt_free_call_info_values(b->s, &r);
        if (FAILED(hr) && advance)
            return -206;
        if (advance)
            ++b->counter;
    }
    return 0;
}

// Gives one of the two interfaces a fresh id on each build. The library and the coclass get the
// ids the caller passed instead, since those are the ones written to the registry.
long SetNewGuid(ICreateTypeInfo* info)
{
    std::string text;
    if (NewGuidText(&text))
        return -18;
    GUID id;
    if (!ParseGuid(text, &id))
        return -18;
    return SUCCEEDED(info->SetGuid(id)) ? 0 : -17;
}

// A name clash is accepted at layout, as overloaded routines can cause one. Other errors stop the
// build.
bool LaidOut(HRESULT hr) { return SUCCEEDED(hr) || hr == TYPE_E_NAMECONFLICT || hr == TYPE_E_AMBIGUOUSNAME; }

} // namespace

// Writes the script in one pass: check the texts, open the file, write the entries, close. It
// answers 0, -2 for a text that cannot be carried, -3 when the file cannot be created and -4 when
// writing failed. An existing file of that name is replaced.
long WriteRegistryScriptFile(const std::string& clsid, const std::string& class_name, const std::string& prog_id,
                             short major, short minor, const std::string& description, const std::string& file_name,
                             const std::string& libraries, long binary_kind)
{
    // Texts a script cannot carry are refused before anything is written.
    for (const std::string* text : {&clsid, &class_name, &prog_id, &description, &libraries})
        if (HasLineBreak(*text))
            return kRegistryBadText;
    // These two become parts of key paths, so they face the stricter test. The other texts are
    // written as quoted values, where Escaped takes care of backslashes and quotes.
    if (BadKeyPart(clsid) || BadKeyPart(prog_id))
        return kRegistryBadText;
    HANDLE handle = CreateFileA(file_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -3;
    ScriptFile f(handle);
    const std::string v = Version(major, minor);
    // With ProgID my.app and version 1.0 this is my.app.1. The plain name points to it through
    // CurVer, and the class id names both: the versioned one under ProgID, the plain one under
    // VersionIndependentProgID.
    const std::string versioned = prog_id + "." + v;
    // REGEDIT4 has to be the first line, because it tells the registry editor the file's format.
    // Lines that begin with a semicolon are comments to it.
    for (const char* line : {"REGEDIT4", kSemicolons, ";"})
        f.Line(line);
    f.Line("; Registry entries for " + prog_id);
    f.Line(";");
    f.Line("; CLSID = " + clsid);
    f.Line(";");
    f.Line("; Quillenworks Generated Registry File");
    f.Line(kSemicolons);
    f.Line();
    f.Line("; Version independent entries:");
    f.KeyDefault(prog_id, description);
    f.KeyDefault(prog_id + "\\CLSID", clsid);
    f.KeyDefault(prog_id + "\\CurVer", versioned);
    f.KeyDefault(prog_id + "\\NotInsertable", "");
    f.Line();
    f.Line("; Version specific entries:");
    f.KeyDefault("AppID\\" + clsid, description);
    f.KeyDefault(versioned, description);
    f.KeyDefault(versioned + "\\CLSID", clsid);
    f.KeyDefault(versioned + "\\NotInsertable", "");
    f.Line();
    f.Line("; CLSID entries:");
    const std::string k = "CLSID\\" + clsid;
    f.KeyDefault(k, description);
    // Lands in the CLSID key opened on the line before and leads to the AppID key written above,
    // which uses the class id as its own id.
    f.Named("AppID", clsid);
    f.KeyDefault(k + "\\ProgID", versioned);
    f.KeyDefault(k + "\\VersionIndependentProgID", prog_id);
    f.KeyDefault(k + "\\InProcServer32", kInprocServer);
    // Belongs to the InProcServer32 key just written, where COM looks for the threading model.
    // Another key between the two lines would take the value instead.
    f.Named("ThreadingModel", kThreading);
    f.KeyDefault(k + "\\NotInsertable", "");
    f.KeyDefault(k + "\\Programmable", "");
    f.KeyDefault(k + "\\Quillenworks\\ClassName", class_name);
    f.KeyDefault(k + "\\Quillenworks\\LibraryList", libraries);
    // A binary_kind of 1 gives MCODE and every other value PCODE.
    f.KeyDefault(k + "\\Quillenworks\\BinaryType", binary_kind == 1 ? "MCODE" : "PCODE");
    // Close comes before the delete because the file was opened without sharing and cannot be
    // deleted while this handle is open. It is also the point where errors of earlier writes show
    // up.
    if (!f.Close()) {
        DeleteFileA(file_name.c_str());  // a half-written script is no script
        return -4;
    }
    return 0;
}

long WriteTypeLibraryFile(Session* session, const std::string& clsid, const std::string& class_name, long lcid,
                          short major, short minor, const std::string& description, long help_context,
                          const std::string& help_file, const std::string& library_id, const std::string& library_file,
                          const std::string& registry_file)
{
    // Texts the registration lines cannot carry are refused before anything is built.
    if (HasLineBreak(description) || HasLineBreak(library_file) || BadKeyPart(clsid) || BadKeyPart(library_id))
        return kRegistryBadText;
    // The members come from an instance of the class, made for the purpose and let go at the end.
    const long position = session->CreateByName(class_name.c_str(), CLSID_NULL);
    if (position <= 0)
        return -14;
    InboundObject* object = session->ObjectAt(position);
    // The reference keeps the instance alive while its fields and routines are read; the guard
    // below gives it back on each way out.
    object->AddRef();
    struct Release {
        InboundObject* o;
        ~Release() { o->Release(); }
    } release{object};

    const std::wstring wide_file = WideText(library_file.c_str());
    ICreateTypeLib2* library = nullptr;
    if (FAILED(CreateTypeLib2(SYS_WIN32, wide_file.c_str(), &library)) || !library)
        return -3;
    struct LibraryHold {
        ICreateTypeLib2* l;
        ~LibraryHold() { l->Release(); }
    } library_hold{library};
    GUID library_guid;
    const std::wstring name = WideText(class_name.c_str()), doc = WideText(description.c_str()),
                       help = WideText(help_file.c_str());
    if (FAILED(library->SetName(const_cast<LPOLESTR>(name.c_str()))))
        return -4;
    if (FAILED(library->SetLcid(static_cast<LCID>(lcid))))
        return -5;
    if (!ParseGuid(library_id, &library_guid))
        return -6;
    if (FAILED(library->SetGuid(library_guid)))
        return -7;
    if (FAILED(library->SetDocString(const_cast<LPOLESTR>(doc.c_str()))))
        return -8;
    if (FAILED(library->SetVersion(static_cast<WORD>(major), static_cast<WORD>(minor))))
        return -9;
    // An empty help file is none: a library naming an empty one cannot be saved.
    if (!help.empty() && FAILED(library->SetHelpFileName(const_cast<LPOLESTR>(help.c_str()))))
        return -11;
    if (FAILED(library->SetHelpContext(static_cast<DWORD>(help_context))))
        return -10;

    ITypeLib* stdole = nullptr;
    // The OLE automation library's types are the bases (its newer form where the old is missing).
    if (FAILED(LoadTypeLib(L"stdole32.tlb", &stdole)) && FAILED(LoadTypeLib(L"stdole2.tlb", &stdole)))
        return -30;
    ITypeInfo* unknown = nullptr;
    ITypeInfo* dispatch = nullptr;
    // Both results are kept and tested only after base_hold exists, so when one lookup fails the
    // type info from the other is still released.
    const bool have_unknown = SUCCEEDED(stdole->GetTypeInfoOfGuid(IID_IUnknown, &unknown));
    const bool have_dispatch = SUCCEEDED(stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch));
    stdole->Release();
    struct BaseHold {
        ITypeInfo* a;
        ITypeInfo* b;
        ~BaseHold()
        {
            if (a)
                a->Release();
            if (b)
                b->Release();
        }
    } base_hold{unknown, dispatch};
    if (!have_unknown)
        return -31;
    if (!have_dispatch)
        return -32;

    // "I" + class: the members.
    ICreateTypeInfo* vtable = nullptr;
    if (FAILED(library->CreateTypeInfo(const_cast<LPOLESTR>((L"I" + name).c_str()), TKIND_INTERFACE, &vtable)))
        return -12;
    struct InfoHold {
        ICreateTypeInfo* i;
        ~InfoHold()
        {
            if (i)
                i->Release();
        }
    } vtable_hold{vtable};
    if (const long r = SetNewGuid(vtable))
        return r;
    if (FAILED(vtable->SetTypeFlags(kHiddenType)))
        return -16;
    Builder b{SessionRuntime(session), object->instance, vtable};
    {
        // The session's runtime is entered for reading the members and left before r is looked at,
        // so a failure does not skip rt_clear_thread. Methods are added only when the properties
        // succeeded.
        rt_move_thread(b.s);
        long r = AddProperties(&b);
        if (!r)
            r = AddMethods(&b);
        rt_clear_thread();
        if (r)
            return r;
    }
    // A reference handle is valid only in the type info that made it. That is why the D interface
    // and the coclass below each make their own instead of using this one.
    HREFTYPE reference = 0;
    if (FAILED(vtable->AddRefTypeInfo(unknown, &reference)))
        return -33;
    if (FAILED(vtable->AddImplType(0, reference)))
        return -34;
    // Layout assigns the members their places, so it comes after the members and the base
    // interface have been added.
    if (!LaidOut(vtable->LayOut()))
        return -20;
    ITypeInfo* vtable_info = nullptr;
    // The result is not tested here: vtable_info stays null on failure, and the D interface step
    // below then answers -33. The coclass step is reached only with a pointer that is set.
    vtable->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&vtable_info));
    struct TypeHold {
        ITypeInfo* i;
        ~TypeHold()
        {
            if (i)
                i->Release();
        }
    } vtable_info_hold{vtable_info};

    // "D" + class: the dispatch interface over it.
    ICreateTypeInfo* dispinterface = nullptr;
    if (FAILED(library->CreateTypeInfo(const_cast<LPOLESTR>((L"D" + name).c_str()), TKIND_DISPATCH, &dispinterface)))
        return -12;
    InfoHold dispinterface_hold{dispinterface};
    if (const long r = SetNewGuid(dispinterface))
        return r;
    if (FAILED(dispinterface->SetDocString(const_cast<LPOLESTR>(doc.c_str()))))
        return -35;
    HREFTYPE dispatch_ref = 0, vtable_ref = 0;
    if (FAILED(dispinterface->AddRefTypeInfo(dispatch, &dispatch_ref)) || !vtable_info ||
        FAILED(dispinterface->AddRefTypeInfo(vtable_info, &vtable_ref)))
        return -33;
    if (FAILED(dispinterface->AddImplType(0, dispatch_ref)))
        return -34;
    dispinterface->AddImplType(1, vtable_ref);  // a dispatch interface may refuse a second base
    if (!LaidOut(dispinterface->LayOut()))
        return -20;
    ITypeInfo* dispinterface_info = nullptr;
    dispinterface->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&dispinterface_info));
    TypeHold dispinterface_info_hold{dispinterface_info};

    // The coclass.
    ICreateTypeInfo* coclass = nullptr;
    if (FAILED(library->CreateTypeInfo(const_cast<LPOLESTR>(name.c_str()), TKIND_COCLASS, &coclass)))
        return -12;
    InfoHold coclass_hold{coclass};
    GUID class_guid;
    if (!ParseGuid(clsid, &class_guid))
        return -18;
    if (FAILED(coclass->SetGuid(class_guid)))
        return -17;
    if (FAILED(coclass->SetDocString(const_cast<LPOLESTR>(doc.c_str()))))
        return -35;
    HREFTYPE d_ref = 0, i_ref = 0;
    if (!dispinterface_info || FAILED(coclass->AddRefTypeInfo(dispinterface_info, &d_ref)) ||
        FAILED(coclass->AddRefTypeInfo(vtable_info, &i_ref)))
        return -33;
    if (FAILED(coclass->AddImplType(0, d_ref)) || FAILED(coclass->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT)) ||
        FAILED(coclass->AddImplType(1, i_ref)))
        return -34;
    if (!LaidOut(coclass->LayOut()))
        return -20;
    // The types are written to the library file here. The registry script is touched only
    // afterwards, so a library that could not be saved is not registered.
    if (FAILED(library->SaveAllChanges()))
        return -13;

    // The script must already exist, as WriteRegistryScriptFile leaves it: OPEN_EXISTING creates
    // nothing and a missing file answers -36. The pointer is then moved to the end so that the
    // class's entries are kept and the new ones follow them.
    HANDLE handle = CreateFileA(registry_file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -36;
    SetFilePointer(handle, 0, nullptr, FILE_END);
    ScriptFile f(handle);
    char locale[16];
    // The locale is written in hexadecimal without leading zeros, as type library keys expect:
    // 1033 becomes 409, and the neutral locale 0 becomes 0.
    snprintf(locale, sizeof locale, "%lX", static_cast<unsigned long>(lcid));
    const std::string t = "TypeLib\\" + library_id + "\\" + std::to_string(major) + "." + std::to_string(minor);
    f.Line();
    f.Line("; Type Library Registration entries:");
    f.KeyDefault("CLSID\\" + clsid + "\\TypeLib", library_id);
    f.KeyDefault(t, "Type Library for " + description);
    f.KeyDefault(t + "\\" + locale + "\\Win32", library_file);
    // A failure here removes the whole script, including the class entries that were in it before,
    // so no partly written registration is left to import. The library file saved above stays.
    if (!f.Close()) {
        DeleteFileA(registry_file.c_str());
        return -4;
    }
    return 0;
}

} // namespace qw::ole
