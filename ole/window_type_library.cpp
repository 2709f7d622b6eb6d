// The type library of the window layer's automation objects, written at installation: the three
// dual interfaces after IDispatch in slot order (window_automation.h), each member returning
// HRESULT with its last out argument as the call's value, so late-bound clients call them by
// name through the objects' IDispatch.
#include "ole/window_automation.h"

#include <vector>

#include "ole/utility.h"

namespace qw::ole {
namespace {

struct Parameter {
    const wchar_t* name;
    VARTYPE vt;
    USHORT flags;
};
struct Method {
    const wchar_t* name;
    std::vector<Parameter> parameters;
};
struct Interface {
    const wchar_t* name;
    const GUID* id;
    std::vector<Method> methods;
};

constexpr USHORT kIn = PARAMFLAG_FIN, kOut = PARAMFLAG_FOUT, kRet = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

std::vector<Interface> Interfaces()
{
    return {
        {L"IFnComRoot",
         &kWindowRootClass,
         {
             {L"Version", {{L"version", VT_R8, kRet}}},
             {L"GetVersion",
              {{L"major", VT_I4, kOut},
               {L"minor", VT_I4, kOut},
               {L"third", VT_I4, kOut},
               {L"build", VT_I4, kOut},
               {L"flags", VT_I4, kOut},
               {L"ok", VT_BOOL, kRet}}},
             {L"IsQuillObject", {{L"window", VT_I4, kIn}, {L"ok", VT_BOOL, kRet}}},
             {L"GetClassName", {{L"window", VT_I4, kIn}, {L"name", VT_BSTR, kRet}}},
             {L"GetIUnknown", {{L"window", VT_I4, kIn}, {L"unknown", VT_UNKNOWN, kRet}}},
             {L"GetObject",
              {{L"window", VT_I4, kIn},
               {L"classText", VT_BSTR, kIn},
               {L"object", VT_DISPATCH, kOut},
               {L"ok", VT_BOOL, kRet}}},
         }},
        {L"IFnComRowframe",
         &kWindowRowframeClass,
         {
             {L"Attach", {{L"window", VT_I4, kIn}, {L"ok", VT_BOOL, kRet}}},
             {L"GetCurrentColumn", {{L"column", VT_I4, kRet}}},
             {L"SetCurrentColumn", {{L"column", VT_I4, kIn}}},
             {L"GetCurrentRow", {{L"row", VT_I4, kRet}}},
             {L"SetCurrentRow", {{L"row", VT_I4, kIn}}},
             {L"GetRowCount", {{L"count", VT_I4, kRet}}},
             {L"GetBandAtPointer", {{L"band", VT_BSTR, kRet}}},
             {L"GetItemNumber", {{L"value", VT_R8, kRet}}},
             {L"GetItemString", {{L"text", VT_BSTR, kRet}}},
             {L"Describe", {{L"request", VT_BSTR, kIn}, {L"answer", VT_BSTR, kRet}}},
             {L"GetChild", {{L"name", VT_BSTR, kIn}, {L"child", VT_I4, kOut}, {L"ok", VT_BOOL, kRet}}},
             {L"GetItemDateTime",
              {{L"row", VT_I4, kIn},
               {L"column", VT_I4, kIn},
               {L"year", VT_I4, kOut},
               {L"month", VT_I4, kOut},
               {L"day", VT_I4, kOut},
               {L"hour", VT_I4, kOut},
               {L"minute", VT_I4, kOut},
               {L"second", VT_I4, kOut},
               {L"microseconds", VT_I4, kOut},
               {L"ok", VT_BOOL, kRet}}},
             {L"GetObjectAtPointer", {{L"object", VT_BSTR, kOut}, {L"ok", VT_BOOL, kRet}}},
             {L"SaveAs",
              {{L"fileType", VT_I4, kIn},
               {L"headings", VT_I4, kIn},
               {L"file", VT_BSTR, kIn},
               {L"ok", VT_BOOL, kRet}}},
             {L"SelectRow", {{L"row", VT_I4, kIn}, {L"select", VT_I4, kIn}, {L"ok", VT_BOOL, kRet}}},
             {L"GetSelectedRow", {{L"row", VT_I4, kOut}, {L"ok", VT_BOOL, kRet}}},
             {L"IsSelected", {{L"row", VT_I4, kIn}, {L"selected", VT_BOOL, kRet}}},
             {L"SetAllEvents", {{L"ok", VT_BOOL, kRet}}},
         }},
        {L"IFnComRte",
         &kWindowRteClass,
         {
             {L"Attach", {{L"window", VT_I4, kIn}, {L"ok", VT_BOOL, kRet}}},
             {L"LineCount", {{L"count", VT_I4, kRet}}},
             {L"GetSelection",
              {{L"line1", VT_I4, kOut},
               {L"column1", VT_I4, kOut},
               {L"line2", VT_I4, kOut},
               {L"column2", VT_I4, kOut},
               {L"ok", VT_BOOL, kRet}}},
             {L"SetSelection",
              {{L"line1", VT_I4, kIn},
               {L"column1", VT_I4, kIn},
               {L"line2", VT_I4, kIn},
               {L"column2", VT_I4, kIn},
               {L"ok", VT_BOOL, kRet}}},
             {L"LineLength", {{L"line", VT_I4, kIn}, {L"length", VT_I4, kOut}, {L"ok", VT_BOOL, kRet}}},
             {L"GetLine", {{L"line", VT_I4, kIn}, {L"text", VT_BSTR, kOut}, {L"ok", VT_BOOL, kRet}}},
             {L"GetCharFormat",
              {{L"answer", VT_I4, kOut},
               {L"value1", VT_I4, kOut},
               {L"value2", VT_I4, kOut},
               {L"value3", VT_I4, kOut},
               {L"value4", VT_I4, kOut},
               {L"byte1", VT_I4, kOut},
               {L"byte2", VT_I4, kOut},
               {L"face", VT_BSTR, kOut},
               {L"ok", VT_BOOL, kRet}}},
             {L"SetCaret", {{L"line", VT_I4, kIn}, {L"column", VT_I4, kIn}, {L"ok", VT_BOOL, kRet}}},
             {L"GetCaret", {{L"line", VT_I4, kOut}, {L"column", VT_I4, kOut}, {L"ok", VT_BOOL, kRet}}},
             {L"GetCurrentBand", {{L"band", VT_I4, kOut}, {L"ok", VT_BOOL, kRet}}},
             {L"SetCurrentBand", {{L"band", VT_I4, kIn}, {L"ok", VT_BOOL, kRet}}},
         }},
    };
}

HRESULT AddInterface(ICreateTypeLib2* library, ITypeInfo* dispatch, const Interface& shape)
{
    ICreateTypeInfo* info = nullptr;
    HRESULT hr = library->CreateTypeInfo(const_cast<LPOLESTR>(shape.name), TKIND_INTERFACE, &info);
    if (FAILED(hr))
        return hr;
    info->SetGuid(*shape.id);
    info->SetTypeFlags(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION);
    HREFTYPE base = 0;
    hr = info->AddRefTypeInfo(dispatch, &base);
    if (SUCCEEDED(hr))
        hr = info->AddImplType(0, base);
    UINT index = 0;
    for (const Method& m : shape.methods) {
        if (FAILED(hr))
            break;
        std::vector<TYPEDESC> pointed(m.parameters.size());
        std::vector<ELEMDESC> elements(m.parameters.size());
        std::vector<LPOLESTR> names{const_cast<LPOLESTR>(m.name)};
        for (size_t i = 0; i < m.parameters.size(); ++i) {
            const Parameter& p = m.parameters[i];
            if (p.flags & PARAMFLAG_FOUT) {
                pointed[i].vt = p.vt;
                elements[i].tdesc.vt = VT_PTR;
                elements[i].tdesc.lptdesc = &pointed[i];
            } else {
                elements[i].tdesc.vt = p.vt;
            }
            elements[i].paramdesc.wParamFlags = p.flags;
            names.push_back(const_cast<LPOLESTR>(p.name));
        }
        FUNCDESC f = {};
        f.memid = static_cast<MEMBERID>(index + 1);
        f.funckind = FUNC_PUREVIRTUAL;
        f.invkind = INVOKE_FUNC;
        f.callconv = CC_STDCALL;
        f.cParams = static_cast<SHORT>(elements.size());
        f.lprgelemdescParam = elements.data();
        f.elemdescFunc.tdesc.vt = VT_HRESULT;
        hr = info->AddFuncDesc(index, &f);
        if (SUCCEEDED(hr))
            hr = info->SetFuncAndParamNames(index, names.data(), static_cast<UINT>(names.size()));
        ++index;
    }
    if (SUCCEEDED(hr))
        hr = info->LayOut();
    info->Release();
    return hr;
}

}  // namespace

HRESULT WriteWindowTypeLibrary(const std::string& path)
{
    ICreateTypeLib2* library = nullptr;
    const std::wstring file = WideText(path.c_str());
    HRESULT hr = CreateTypeLib2(SYS_WIN32, file.c_str(), &library);
    if (FAILED(hr))
        return hr;
    library->SetGuid(kWindowTypeLibrary);
    library->SetVersion(kWindowLibraryMajor, kWindowLibraryMinor);
    library->SetLcid(kWindowLibraryLocale);
    library->SetName(const_cast<LPOLESTR>(L"QuillenworksWindowObjects"));
    ITypeLib* stdole = nullptr;
    ITypeInfo* dispatch = nullptr;
    hr = LoadTypeLib(L"stdole2.tlb", &stdole);
    if (SUCCEEDED(hr))
        hr = stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch);
    for (const Interface& shape : Interfaces()) {
        if (FAILED(hr))
            break;
        hr = AddInterface(library, dispatch, shape);
    }
    if (SUCCEEDED(hr))
        hr = library->SaveAllChanges();
    if (dispatch)
        dispatch->Release();
    if (stdole)
        stdole->Release();
    library->Release();
    return hr;
}

}  // namespace qw::ole
