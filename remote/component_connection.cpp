// The connection of a component's session: a served call's marshaller gets from it the
// component's package name (user exceptions of the component's own classes are scoped by it), the
// trace and the synchronous connection, and the link over which proxies of references that the
// call reads send their requests back to the server.
#include "remote/zor_connection.h"

#include <new>

ComponentConnection* ComponentConnection::Create(OB_SESSION_OBJECT* session, const char* package)
{
    ZorConnection* driver = nullptr;
    ZorSessionLink* link = nullptr;
    if (ZorMakeUnconnectedLink(session, &driver, &link, nullptr) != 0)
        return nullptr;
    driver->SetProperty("__DriverName", "zorvan");
    driver->SetProperty("__ApplicationName", package);
    auto* made = new (std::nothrow) ComponentConnection(driver, link, package);
    link->Release();
    driver->Release();
    return made;
}

ComponentConnection::ComponentConnection(ZorConnection* driver, ZorSessionLink* link, const char* package)
    : driver_(driver), link_(link), package_(package ? package : ""), context_(this)
{
    driver_->AddRef();
    link_->AddRef();
}

ComponentConnection::~ComponentConnection()
{
    link_->Close();
    link_->Release();
    driver_->Release();
}

HRESULT __stdcall ComponentConnection::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown)) {
        AddRef();
        *out = static_cast<IUnknown*>(this);
        return 0;
    }
    // The proxies' call factory is the link's.
    if (IsEqualGUID(iid, IID_OB_INPROC_CALL_FACTORY))
        return link_->QueryInterface(iid, out);
    return E_NOINTERFACE;
}

ULONG __stdcall ComponentConnection::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG __stdcall ComponentConnection::Release()
{
    const long left = InterlockedDecrement(&refs_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

long ComponentConnection::Context::QueryInterface(const GUID& iid, void** out)
{
    *out = nullptr;
    if (!IsEqualGUID(iid, IID_ZOR_CONNECTION))
        return E_NOINTERFACE;
    ZOR_CONNECTION* face = owner_->link_->connection_face();
    face->AddRef();
    *out = face;
    return 0;
}

long ComponentConnection::Context::GetTrace(SMI_TRACE** out)
{
    *out = owner_->driver_->trace();
    if (*out)
        (*out)->AddRef();
    return 0;
}
