// The type library of the component, made in memory from the method table when the module holds
// none as a resource: the library qwrfweb 9.0 with the dual interface Inv_remote_rowframe (its
// 110 methods after the seven IUnknown and IDispatch slots, each ending with its FuncRetVal out
// and retval parameter) and the class CoClass_nv_remote_rowframe.
#include <string>
#include <vector>

#include "webgrid/methods/call_shape.h"
#include "webgrid/server/server.h"

namespace qw::webgrid {
namespace {

constexpr const wchar_t* kLibraryName = L"qwrfweb";
constexpr const wchar_t* kInterfaceName = L"Inv_remote_rowframe";
constexpr const wchar_t* kClassName = L"CoClass_nv_remote_rowframe";
constexpr const wchar_t* kClassHelp = L"Quillenworks 9.0.2 generated object";
constexpr const wchar_t* kResultName = L"FuncRetVal";
constexpr LCID kLocale = 0x0409;
const GUID kStdOle = {0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

VARTYPE vt_of(char letter)
{
    switch (letter) {
    case 'S':
        return VT_BSTR;
    case 'I':
        return VT_I2;
    case 'L':
        return VT_I4;
    case 'B':
        return VT_BOOL;
    default:
        return VT_R8;
    }
}

std::wstring wide(std::string_view t) { return std::wstring(t.begin(), t.end()); }

template <class T>
void release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

HRESULT add_methods(ICreateTypeInfo* info)
{
    for (size_t i = 0; i < kMethodCount; ++i) {
        const MethodRow& m = kMethods[i];
        const size_t n = m.params.size();
        std::vector<ELEMDESC> params(n + 1);
        for (size_t k = 0; k < n; ++k) {
            params[k].tdesc.vt = vt_of(m.params[k]);
            params[k].paramdesc.wParamFlags = PARAMFLAG_FIN;
        }
        TYPEDESC result = {};
        result.vt = vt_of(m.result);
        params[n].tdesc.vt = VT_PTR;
        params[n].tdesc.lptdesc = &result;
        params[n].paramdesc.wParamFlags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
        FUNCDESC f = {};
        f.memid = m.dispid;
        f.funckind = FUNC_PUREVIRTUAL;
        f.invkind = INVOKE_FUNC;
        f.callconv = CC_STDCALL;
        f.cParams = static_cast<SHORT>(n + 1);
        f.lprgelemdescParam = params.data();
        f.oVft = static_cast<SHORT>((7 + i) * sizeof(void*));
        f.elemdescFunc.tdesc.vt = VT_HRESULT;
        HRESULT hr = info->AddFuncDesc(static_cast<UINT>(i), &f);
        if (FAILED(hr))
            return hr;
        std::vector<std::wstring> names = {wide(m.name)};
        std::string_view rest = m.param_names;
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            names.push_back(wide(rest.substr(0, comma)));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        names.push_back(kResultName);
        std::vector<LPOLESTR> pointers;
        for (std::wstring& w : names)
            pointers.push_back(w.data());
        hr = info->SetFuncAndParamNames(static_cast<UINT>(i), pointers.data(), static_cast<UINT>(pointers.size()));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

}  // namespace

HRESULT BuildTypeLibrary(const QWCOMServerInfo* server, ITypeLib** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ICreateTypeLib2* library = nullptr;
    ITypeLib* stdole = nullptr;
    ITypeInfo* dispatch = nullptr;
    ICreateTypeInfo* face = nullptr;
    ICreateTypeInfo* coclass = nullptr;
    ITypeInfo* face_info = nullptr;
    wchar_t description[kNameSize] = {};
    MultiByteToWideChar(CP_ACP, 0, server->description, -1, description, kNameSize - 1);
    HREFTYPE base = 0, implemented = 0;
    HRESULT hr = CreateTypeLib2(SYS_WIN32, L"qwrfweb.tlb", &library);
    if (SUCCEEDED(hr)) {
        library->SetGuid(*server->libid);
        library->SetName(const_cast<LPOLESTR>(kLibraryName));
        library->SetVersion(static_cast<WORD>(server->typelib_major), static_cast<WORD>(server->typelib_minor));
        library->SetLcid(kLocale);
        library->SetDocString(description);
        library->SetHelpFileName(const_cast<LPOLESTR>(L" "));
        hr = LoadRegTypeLib(kStdOle, 2, 0, 0, &stdole);
    }
    if (SUCCEEDED(hr))
        hr = stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch);
    if (SUCCEEDED(hr))
        hr = library->CreateTypeInfo(const_cast<LPOLESTR>(kInterfaceName), TKIND_INTERFACE, &face);
    if (SUCCEEDED(hr)) {
        face->SetGuid(kInterfaceId);
        face->SetTypeFlags(TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION);
        hr = face->AddRefTypeInfo(dispatch, &base);
    }
    if (SUCCEEDED(hr))
        hr = face->AddImplType(0, base);
    if (SUCCEEDED(hr))
        hr = add_methods(face);
    if (SUCCEEDED(hr))
        hr = face->LayOut();
    if (SUCCEEDED(hr))
        hr = face->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&face_info));
    if (SUCCEEDED(hr))
        hr = library->CreateTypeInfo(const_cast<LPOLESTR>(kClassName), TKIND_COCLASS, &coclass);
    if (SUCCEEDED(hr)) {
        coclass->SetGuid(kClsid);
        coclass->SetTypeFlags(TYPEFLAG_FCANCREATE);
        coclass->SetDocString(const_cast<LPOLESTR>(kClassHelp));
        hr = coclass->AddRefTypeInfo(face_info, &implemented);
    }
    if (SUCCEEDED(hr))
        hr = coclass->AddImplType(0, implemented);
    if (SUCCEEDED(hr))
        hr = coclass->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT);
    if (SUCCEEDED(hr))
        hr = coclass->LayOut();
    if (SUCCEEDED(hr))
        hr = library->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(out));
    release(face_info);
    release(coclass);
    release(face);
    release(dispatch);
    release(stdole);
    release(library);
    return hr;
}

}  // namespace qw::webgrid
