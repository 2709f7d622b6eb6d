// The connect object: the native object of a script connection until it connects. It keeps the
// connection's properties, trace settings and last error, refuses every remote operation as not
// connected, and on ConnectToServer chooses the connection class by "__DriverName": the
// application server's names ("Zorvan", "Zorvan_DQW") make its connection driver, "CORBA" leaves
// the object unconnected, and every other name (or none) makes the client connection of the
// remote-object protocol. The connection replaces this object in the script object's field once
// it connected.
// Relies on the property list, error record and trace object of the service-manager interface,
// the client connection of this folder and the object manager's fields and reference records.
#include <string.h>

#include <new>

#include "objects/instances/local/local.h"
#include "remote/dqw.h"
#include "remote/zor_connection.h"

DQW_CONNECT_OBJECT::DQW_CONNECT_OBJECT(OB_SESSION_OBJECT* session, OB_RTINST* instance)
    : session_(session), instance_(instance), trace_(new (std::nothrow) SMI_TRACE)
{
    session_->AddRef();
    if (trace_)
        trace_->AddRef();
    if (obthis* s = session_->session())
        if (instance_)
            ob_insert_inst_ref_dbg(s, instance_, &instance_, "dqwconob", __LINE__);
}

DQW_CONNECT_OBJECT::~DQW_CONNECT_OBJECT()
{
    if (obthis* s = session_->session())
        if (instance_)
            ob_clear_instance_ref_no_del(s, &instance_);
    if (trace_)
        trace_->Release();
    session_->Release();
}

long DQW_CONNECT_OBJECT::QueryInterface(const GUID*, void** out)
{
    if (out)
        *out = nullptr;
    return SMI_E_NOINTERFACE;
}

unsigned long DQW_CONNECT_OBJECT::AddRef() { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }

unsigned long DQW_CONNECT_OBJECT::Release()
{
    const long n = InterlockedDecrement(&refs_);
    if (n == 0)
        delete this;
    return static_cast<unsigned long>(n);
}

long DQW_CONNECT_OBJECT::SetProperty(const char* name, const char* text) { return properties_.Set(name, text); }

long DQW_CONNECT_OBJECT::SetOptions(const char* name, const char* text)
{
    return properties_.SetFromString(name, text);
}

long DQW_CONNECT_OBJECT::GetProperty(const char* name, const char** text)
{
    *text = properties_.Get(name, nullptr);
    return 0;
}

long DQW_CONNECT_OBJECT::GetIntProperty(const char* name, long* value) { return GetIntPropertyOr(name, 0, value); }

long DQW_CONNECT_OBJECT::GetIntPropertyOr(const char* name, long fallback, long* value)
{
    *value = properties_.GetLong(name, fallback);
    return 0;
}

long DQW_CONNECT_OBJECT::GetOrbArguments(int* count, char*** vector)
{
    properties_.BuildOrbArguments(count, vector);
    return 0;
}

long DQW_CONNECT_OBJECT::FreeOrbArguments(char** vector)
{
    properties_.FreeOrbArguments(vector);
    return 0;
}

long DQW_CONNECT_OBJECT::SetTraceOptions(const char* text) { return trace_ ? trace_->SetOptions(text) : SMI_E_FAIL; }

long DQW_CONNECT_OBJECT::GetTraceOptions(const char** text)
{
    *text = trace_ ? trace_->Options() : nullptr;
    return 0;
}

long DQW_CONNECT_OBJECT::GetErrorCode(long* number)
{
    *number = error_.code < 0 ? error_.number : 0;
    return 0;
}

long DQW_CONNECT_OBJECT::GetErrorMessage(const char** text)
{
    *text = error_.text;
    return 0;
}

long DQW_CONNECT_OBJECT::SetError(long code, ...)
{
    va_list arguments;
    va_start(arguments, code);
    const long rc = SetErrorV(code, arguments);
    va_end(arguments);
    return rc;
}

long DQW_CONNECT_OBJECT::SetErrorV(long code, va_list arguments)
{
    error_.SetV(code, arguments);
    if (code < 0 && trace_)
        trace_->Printf(SMI_TRACE_ERRORS, "SMI02 Connection(%08lX): ERROR OCCURRED: %s (%08lX) \r\n",
                       reinterpret_cast<unsigned long>(this), error_.text ? error_.text : "",
                       static_cast<unsigned long>(code));
    return code;
}

long DQW_CONNECT_OBJECT::ConnectToServer()
{
    error_.Clear();
    const char* driver = properties_.Get("__DriverName", nullptr);
    if (driver && (_stricmp(driver, "Zorvan") == 0 || _stricmp(driver, "Zorvan_DQW") == 0)) {
        auto* zor = new (std::nothrow) ZorConnection(session_, this, instance_, nullptr);
        if (!zor)
            return SetError(SMI_E_OUT_OF_MEMORY, "connection", static_cast<long>(__LINE__)), E_OUTOFMEMORY;
        zor->AddRef();
        const long rc = zor->ConnectToServer();
        obthis* s = session_->session();
        if (rc < 0 || !s || !instance_ || dqw_native_of(s, instance_) != this) {
            zor->Release();
            return rc < 0 ? rc : SMI_E_FAIL;
        }
        // The driver keeps this object for its properties and error record; the field's
        // reference to it goes.
        dqw_set_native(s, instance_, zor);
        Release();
        return rc;
    }
    if (driver && _stricmp(driver, "CORBA") == 0)
        return 0;
    DQW_CONNECTION_IFACE* connection = dqw_client_connection_create(this);
    if (!connection)
        return SetError(SMI_E_OUT_OF_MEMORY, "connection", static_cast<long>(__LINE__)), E_OUTOFMEMORY;
    const long rc = connection->ConnectToServer();
    obthis* s = session_->session();
    if (rc < 0 || !s || !instance_ || dqw_native_of(s, instance_) != this) {
        connection->Release();
        return rc < 0 ? rc : SMI_E_FAIL;
    }
    // The connected object takes this one's place; the field's reference to this one goes.
    dqw_set_native(s, instance_, connection);
    Release();
    return rc;
}

long DQW_CONNECT_OBJECT::DisconnectServer() { return SetError(SMI_E_NOT_CONNECTED); }

long DQW_CONNECT_OBJECT::CreateInstance(const char*, const char*, OB_RTINST** out, long)
{
    if (out)
        *out = nullptr;
    return SetError(SMI_E_NOT_CONNECTED);
}

long DQW_CONNECT_OBJECT::CreateInstanceFromProxy(OB_RTINST*) { return SetError(SMI_E_NOT_CONNECTED); }

long DQW_CONNECT_OBJECT::Lookup(const char*, const char*, OB_RTINST** out, long)
{
    if (out)
        *out = nullptr;
    return SetError(SMI_E_NOT_CONNECTED);
}

long DQW_CONNECT_OBJECT::IsConnected(long* connected)
{
    *connected = 0;
    return 0;
}

long DQW_CONNECT_OBJECT::Cleanup() { return 0; }

DQW_CONNECTION_IFACE* dqw_native_of(obthis* s, OB_RTINST* instance)
{
    OT_DATA_NODE* field = instance ? ob_get_field_data(s, instance, kDqwNativeField) : nullptr;
    return field ? reinterpret_cast<DQW_CONNECTION_IFACE*>(field->data) : nullptr;
}

void dqw_set_native(obthis* s, OB_RTINST* instance, DQW_CONNECTION_IFACE* native)
{
    if (OT_DATA_NODE* field = instance ? ob_get_field_data(s, instance, kDqwNativeField) : nullptr) {
        field->data = reinterpret_cast<unsigned long>(native);
        field->flags = static_cast<unsigned short>(field->flags & ~OT_FLAG_NULL);
    }
}
