/* The members of a stand-in's dispatch object that has no type information: a table of names and
 * dispatch ids, looked up ignoring case as GetIDsOfNames answers for them; and the QueryInterface
 * of an object that is IDispatch alone. Header only, as registration.h. */
#ifndef QW_STANDINS_COM_DISPATCH_MEMBERS_H
#define QW_STANDINS_COM_DISPATCH_MEMBERS_H

#include <windows.h>
#include <oleauto.h>

#include <wchar.h>

namespace qws::com {

struct Member {
    const wchar_t* name;
    DISPID id;
};

/* Each name's id (DISPID_UNKNOWN and DISP_E_UNKNOWNNAME for a name not in the table). */
template <size_t N>
HRESULT idsOfNames(const Member (&members)[N], LPOLESTR* names, UINT count, DISPID* ids)
{
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        for (const Member& m : members)
            if (_wcsicmp(names[i], m.name) == 0)
                ids[i] = m.id;
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

/* QueryInterface of an object that has IUnknown and IDispatch only. */
inline HRESULT queryDispatch(IDispatch* self, REFIID riid, void** out)
{
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
        *out = self;
        self->AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

}  // namespace qws::com

#endif
