// The in-server create and look-up of components: component code running inside the application
// server reaches other components with the current client's credentials, which the server's
// dispatcher (already loaded in the process, never loaded here) hands out. Each call logs in on a
// new unconnected link and wraps the component's reference, or its home's, in a proxy over it.
// Nothing is reported through an error record: the answer is 0 or 0x80004005.
#include "remote/appserver.h"
#include "remote/zor_connection.h"

#include <string.h>

using qw::remote::orb_entries;

namespace {

constexpr long kFailed = static_cast<long>(0x80004005);
constexpr long kDispatcherSuccess = 1000;
constexpr char kDispatcher[] = "libzordispatch.dll";
constexpr char kInServerLocation[] = "iiop://0:0";
constexpr unsigned long kCredentialSize = 256;

using CredentialEntry = long(QWAPI*)(char* buffer, long size, long* length);

void delete_reference(ZorObjectRef* reference)
{
    if (!reference)
        return;
    try {
        orb_entries()->delete_ZorObjectRef(reference);
    } catch (...) {
    }
}

/* A logged-in link of the current client and the component's reference from its lookup. */
struct InServerSession {
    ZorConnection* driver = nullptr;
    ZorSessionLink* link = nullptr;
    ZorObjectRef* found = nullptr;

    ~InServerSession()
    {
        delete_reference(found);
        if (link)
            link->Release();
        if (driver)
            driver->Release();
    }

    long Open(OB_SESSION_OBJECT* session, const char* component)
    {
        if (!component || ZorMakeUnconnectedLink(session, &driver, &link, nullptr) != 0)
            return kFailed;
        HMODULE dispatcher = GetModuleHandleA(kDispatcher);
        auto user_entry = dispatcher ? reinterpret_cast<CredentialEntry>(
                                           reinterpret_cast<void*>(GetProcAddress(dispatcher, "ZorGetUserName")))
                                     : nullptr;
        auto password_entry = dispatcher ? reinterpret_cast<CredentialEntry>(reinterpret_cast<void*>(
                                               GetProcAddress(dispatcher, "ZorGetPassword")))
                                         : nullptr;
        if (!user_entry || !password_entry)
            return kFailed;
        char user[kCredentialSize] = "";
        char password[kCredentialSize] = "";
        long user_length = 0;
        long password_length = 0;
        const bool got = user_entry(user, kCredentialSize, &user_length) == kDispatcherSuccess &&
                         password_entry(password, kCredentialSize, &password_length) == kDispatcherSuccess;
        user[kCredentialSize - 1] = 0;
        password[kCredentialSize - 1] = 0;
        if (got)
            driver->OpenSession(link, kInServerLocation, user, password);
        SecureZeroMemory(password, sizeof password);
        if (!got || !link->session())
            return kFailed;
        try {
            qw::remote::ObjectHolder* holder = link->session()->lookup(component);
            found = holder->Take();
            holder->Release();
        } catch (...) {
            found = nullptr;
        }
        return found ? 0 : kFailed;
    }
};

}  // namespace

extern "C" {

long QWAPI ZorInServerCreateInstance(OB_SESSION_OBJECT* session, const char* component, const char* declared_class,
                                     OB_RTINST** proxy)
{
    if (!proxy)
        return kFailed;
    *proxy = nullptr;
    try {
        InServerSession in;
        if (in.Open(session, component) != 0)
            return kFailed;
        ZorObjectRef* made = nullptr;
        ZorObjectRef* factory_reference = nullptr;
        try {
            long code = 0;
            factory_reference = orb_entries()->ZorObjectRef_narrow(&code, in.found,
                                                                   qw::remote::SessionManager::kFactoryId);
            if (code != 0) {
                delete_reference(factory_reference);
                return kFailed;
            }
            if (!factory_reference)
                return kFailed;
            auto* factory = qw::remote::SessionManager::Factory::Make(factory_reference);
            try {
                qw::remote::ObjectHolder* holder = factory->create();
                made = holder->Take();
                holder->Release();
            } catch (...) {
                factory->Destroy();
                throw;
            }
            factory->Destroy();
        } catch (...) {
            return kFailed;
        }
        if (!made)
            return kFailed;
        return in.driver->MakeProxy(in.link, made, component, declared_class, proxy) == 0 ? 0 : kFailed;
    } catch (...) {
        *proxy = nullptr;
        return kFailed;
    }
}

long QWAPI ZorInServerLookup(OB_SESSION_OBJECT* session, const char* class_name, const char* component,
                             OB_RTINST** proxy, const char* home_interface)
{
    if (!proxy)
        return kFailed;
    *proxy = nullptr;
    try {
        InServerSession in;
        if (in.Open(session, component) != 0)
            return kFailed;
        ZorObjectRef* home = nullptr;
        if (qw::remote::zor_resolve_home(class_name, component, in.found, true, home_interface, &home) != 0)
            return kFailed;
        return in.driver->MakeProxy(in.link, home, class_name, class_name, proxy) == 0 ? 0 : kFailed;
    } catch (...) {
        *proxy = nullptr;
        return kFailed;
    }
}

}  // extern "C"
