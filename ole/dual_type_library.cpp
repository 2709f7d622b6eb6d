// Writing a type library of dual interfaces from its table (dual_type_library.h) with the
// platform's type library builder; IDispatch, the base of every interface, comes from the
// standard OLE type library.
#include "ole/dual_type_library.h"

#include "ole/utility.h"

namespace qw::ole {
namespace {

HRESULT AddMethod(ICreateTypeInfo* info, UINT index, const DualMethod& m)
{
    std::vector<TYPEDESC> pointed(m.parameters.size());
    std::vector<ELEMDESC> elements(m.parameters.size());
    std::vector<LPOLESTR> names{const_cast<LPOLESTR>(m.name)};
    for (size_t i = 0; i < m.parameters.size(); ++i) {
        const DualParameter& p = m.parameters[i];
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
    HRESULT hr = info->AddFuncDesc(index, &f);
    if (SUCCEEDED(hr))
        hr = info->SetFuncAndParamNames(index, names.data(), static_cast<UINT>(names.size()));
    return hr;
}

HRESULT AddInterface(ICreateTypeLib2* library, ITypeInfo* dispatch, const DualInterface& shape)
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
    for (UINT index = 0; SUCCEEDED(hr) && index < shape.methods.size(); ++index)
        hr = AddMethod(info, index, shape.methods[index]);
    if (SUCCEEDED(hr))
        hr = info->LayOut();
    info->Release();
    return hr;
}

}  // namespace

HRESULT WriteDualTypeLibrary(const std::string& path, const DualLibrary& shape)
{
    ICreateTypeLib2* library = nullptr;
    const std::wstring file = WideText(path.c_str());
    HRESULT hr = CreateTypeLib2(SYS_WIN32, file.c_str(), &library);
    if (FAILED(hr))
        return hr;
    library->SetGuid(*shape.id);
    library->SetVersion(shape.major, shape.minor);
    if (shape.lcid)
        library->SetLcid(*shape.lcid);
    library->SetName(const_cast<LPOLESTR>(shape.name));
    ITypeLib* stdole = nullptr;
    ITypeInfo* dispatch = nullptr;
    hr = LoadTypeLib(L"stdole2.tlb", &stdole);
    if (SUCCEEDED(hr))
        hr = stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch);
    for (const DualInterface& face : shape.interfaces) {
        if (FAILED(hr))
            break;
        hr = AddInterface(library, dispatch, face);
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
