// The service manager: the process's one root of the service-manager interface, with the driver
// table (built-in drivers and driver libraries loaded by name), the service table by 8-bit id and
// the lists of live connections and listeners. Relies on the foundation's library loader.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "remote/smi.h"

namespace {

constexpr long kDetailNullDriver = 2223;
constexpr long kDetailNoDriver = 2217;
constexpr long kDetailNullListenerDriver = 2262;
constexpr long kDetailNoListenerDriver = 2256;

SMI_SERVICE_MANAGER* volatile g_manager = nullptr;

bool names_equal(const char* a, const char* b)
{
    if (IsDBCS())
        return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
    return lstrcmpiA(a, b) == 0;
}

}  // namespace

long QWAPI smi_get_service_manager(SMI_SERVICE_MANAGER** manager)
{
    if (!manager)
        return SMI_E_FAIL;
    if (!g_manager) {
        auto* made = new (std::nothrow) SMI_SERVICE_MANAGER;
        if (!made) {
            *manager = nullptr;
            return SMI_E_OUT_OF_MEMORY;
        }
        Sleep(0);
        if (InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&g_manager), made, nullptr) != nullptr)
            delete made;
    }
    *manager = g_manager;
    return 0;
}

unsigned long smi_get_timestamp()
{
    SMI_SERVICE_MANAGER* manager = nullptr;
    smi_get_service_manager(&manager);
    return manager ? manager->GetTimestamp() : GetTickCount();
}

SMI_SERVICE_MANAGER::SMI_SERVICE_MANAGER()
{
    InitializeCriticalSection(&lock_);
    Register("Local", nullptr, smi_local_connection_factory, nullptr);
    Register("Winsock", nullptr, GetConnection_Winsock, GetListener_Winsock);
    Register("NamedPipes", nullptr, GetConnection_NPdriv, GetListener_NPdriv);
    Register("Loopback", nullptr, smi_inproc_connection_factory, smi_inproc_listener_factory);
    Register("Inproc", nullptr, smi_inproc_connection_factory, smi_inproc_listener_factory);
}

SMI_SERVICE_MANAGER::~SMI_SERVICE_MANAGER()
{
    for (size_t i = 0; i < driver_count_; ++i) {
        QwHeap_free(drivers_[i].name);
        QwHeap_free(drivers_[i].library);
    }
    QwHeap_free(drivers_);
    while (listener_count_)
        delete listeners_[--listener_count_];
    QwHeap_free(listeners_);
    QwHeap_free(connections_);
    for (SMI_SERVICE_FACTORY*& service : services_)
        if (service)
            service->Release();
    DeleteCriticalSection(&lock_);
}

long SMI_SERVICE_MANAGER::QueryInterface(const void*, void** out)
{
    if (out)
        *out = nullptr;
    return SMI_E_NOINTERFACE;
}

unsigned long SMI_SERVICE_MANAGER::AddRef() { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }

unsigned long SMI_SERVICE_MANAGER::Release()
{
    const long count = InterlockedDecrement(&refs_);
    if (count == 0)
        delete this;
    return static_cast<unsigned long>(count);
}

void SMI_SERVICE_MANAGER::Lock() { EnterCriticalSection(&lock_); }
void SMI_SERVICE_MANAGER::Unlock() { LeaveCriticalSection(&lock_); }

SMI_SERVICE_MANAGER::Driver* SMI_SERVICE_MANAGER::FindDriver(const char* name)
{
    for (size_t i = 0; i < driver_count_; ++i)
        if (names_equal(drivers_[i].name, name))
            return &drivers_[i];
    return nullptr;
}

long SMI_SERVICE_MANAGER::Register(const char* name, const char* library, SMI_CONNECTION_FACTORY connection,
                                   SMI_LISTENER_FACTORY listener)
{
    if (!name)
        return SMI_E_FAIL;
    Lock();
    long rc = 0;
    Driver* entry = FindDriver(name);
    if (entry) {
        QwHeap_free(entry->name);
        QwHeap_free(entry->library);
        rc = SMI_S_DRIVER_REPLACED;
    } else {
        void* bigger = drivers_ ? QwHeap_realloc(drivers_, (driver_count_ + 1) * sizeof(Driver))
                                : QwHeap_malloc(sizeof(Driver));
        if (!bigger) {
            Unlock();
            return SMI_E_OUT_OF_MEMORY;
        }
        drivers_ = static_cast<Driver*>(bigger);
        entry = &drivers_[driver_count_++];
    }
    // A library loaded for the replaced entry stays loaded: driver libraries are never unloaded
    // while the process runs, since transports made by them may still be alive.
    *entry = {qwstg_strdup_malloc(name), qwstg_strdup_malloc(library), nullptr, connection, listener};
    Unlock();
    return rc;
}

long SMI_SERVICE_MANAGER::RegisterDriver(const char* name, SMI_CONNECTION_FACTORY connection,
                                         SMI_LISTENER_FACTORY listener)
{
    return Register(name, nullptr, connection, listener);
}

long SMI_SERVICE_MANAGER::RegisterDriverLibrary(const char* name, const char* library)
{
    return Register(name, library, nullptr, nullptr);
}

void* SMI_SERVICE_MANAGER::ResolveFactory(const char* name, int kind)
{
    if (!name)
        return nullptr;
    Lock();
    void* factory = nullptr;
    if (Driver* entry = FindDriver(name)) {
        factory = kind == 0 ? reinterpret_cast<void*>(entry->connection) : reinterpret_cast<void*>(entry->listener);
        if (!factory && entry->library) {
            if (!entry->module)
                entry->module = LoadLibraryA(entry->library);
            char entry_name[300];
            snprintf(entry_name, sizeof entry_name, kind == 0 ? "GetConnection_%s" : "GetListener_%s", entry->name);
            factory = entry->module ? reinterpret_cast<void*>(GetProcAddress(entry->module, entry_name)) : nullptr;
            if (kind == 0)
                entry->connection = reinterpret_cast<SMI_CONNECTION_FACTORY>(factory);
            else
                entry->listener = reinterpret_cast<SMI_LISTENER_FACTORY>(factory);
        }
    } else if (const char* at = strchr(name, '@')) {
        // "driver@library": the caller's text stays as it is; the driver part is copied.
        char driver[260];
        const size_t n = static_cast<size_t>(at - name);
        if (n > 0 && n < sizeof driver && at[1]) {
            memcpy(driver, name, n);
            driver[n] = '\0';
            Register(driver, at + 1, nullptr, nullptr);
            factory = ResolveFactory(driver, kind);
        }
    }
    Unlock();
    return factory;
}

long SMI_SERVICE_MANAGER::SetService(int id, SMI_SERVICE_FACTORY* service)
{
    Lock();
    SMI_SERVICE_FACTORY*& slot = services_[id & 0xFF];
    if (service)
        service->AddRef();
    if (slot)
        slot->Release();
    slot = service;
    Unlock();
    return 0;
}

long SMI_SERVICE_MANAGER::GetService(int id, SMI_SERVICE_FACTORY** service)
{
    if (!service)
        return SMI_E_FAIL;
    Lock();
    *service = services_[id & 0xFF];
    Unlock();
    return 0;
}

long SMI_SERVICE_MANAGER::CreateConnection(SMI_CONNECTION** out)
{
    if (!out)
        return SMI_E_FAIL;
    auto* connection = new (std::nothrow) SMI_CONNECTION(this);
    *out = connection;
    if (!connection)
        return SMI_E_OUT_OF_MEMORY;
    connection->AddRef();
    Lock();
    // Every id of the table, 255 included.
    for (int id = 0; id < 256; ++id)
        if (services_[id]) {
            SMI_SERVICE* instance = services_[id]->CreateInstance(connection);
            connection->SetService(id, instance);
            if (instance)
                instance->Release();
        }
    smi_append(connections_, connection_count_, connection_capacity_, connection);
    Unlock();
    return 0;
}

long SMI_SERVICE_MANAGER::CreateListener(SMI_LISTENER** out)
{
    if (!out)
        return SMI_E_FAIL;
    auto* listener = new (std::nothrow) SMI_LISTENER(this);
    *out = listener;
    if (!listener)
        return SMI_E_OUT_OF_MEMORY;
    listener->AddRef();
    Lock();
    smi_append(listeners_, listener_count_, listener_capacity_, listener);
    Unlock();
    return 0;
}

long SMI_SERVICE_MANAGER::RemoveListener(SMI_LISTENER* listener)
{
    Lock();
    const bool listed = smi_remove(listeners_, listener_count_, listener);
    Unlock();
    if (listed)
        listener->Release();
    return 0;
}

unsigned long SMI_SERVICE_MANAGER::GetTimestamp()
{
    Lock();
    const unsigned long now = GetTickCount() + static_cast<unsigned long>(clock_offset_);
    Unlock();
    return now;
}

long SMI_SERVICE_MANAGER::RemoveConnection(SMI_CONNECTION* connection)
{
    Lock();
    smi_remove(connections_, connection_count_, connection);
    Unlock();
    return 0;
}

size_t SMI_SERVICE_MANAGER::ConnectionCount()
{
    Lock();
    const size_t n = connection_count_;
    Unlock();
    return n;
}

long SMI_SERVICE_MANAGER::CreateConnectionTransport(const char* driver, SMI_CONNECTION* connection,
                                                    SMI_CONNECTION_TRANSPORT** transport)
{
    if (!transport || !connection)
        return SMI_E_FAIL;
    *transport = nullptr;
    Lock();
    long rc = 0;
    auto factory = reinterpret_cast<SMI_CONNECTION_FACTORY>(ResolveFactory(driver, 0));
    if (!driver) {
        connection->SetError(SMI_E_UNSUPPORTED_DRIVER, "", kDetailNullDriver);
        rc = SMI_E_UNSUPPORTED_DRIVER;
    } else if (!factory) {
        connection->SetError(SMI_E_UNSUPPORTED_DRIVER, driver, kDetailNoDriver);
        rc = SMI_E_UNSUPPORTED_DRIVER;
    } else {
        *transport = factory(connection);
        rc = *transport ? 0 : SMI_E_FAIL;
    }
    Unlock();
    return rc;
}

long SMI_SERVICE_MANAGER::CreateListenerTransport(const char* driver, SMI_LISTENER* listener,
                                                  SMI_LISTENER_TRANSPORT** transport)
{
    if (!transport || !listener)
        return SMI_E_FAIL;
    *transport = nullptr;
    Lock();
    long rc = 0;
    auto factory = reinterpret_cast<SMI_LISTENER_FACTORY>(ResolveFactory(driver, 1));
    if (!driver) {
        listener->SetError(SMI_E_UNSUPPORTED_LISTENER, "", kDetailNullListenerDriver);
        rc = SMI_E_UNSUPPORTED_LISTENER;
    } else if (!factory) {
        listener->SetError(SMI_E_UNSUPPORTED_LISTENER, driver, kDetailNoListenerDriver);
        rc = SMI_E_UNSUPPORTED_LISTENER;
    } else {
        *transport = factory(listener);
        rc = *transport ? 0 : SMI_E_FAIL;
    }
    Unlock();
    return rc;
}
