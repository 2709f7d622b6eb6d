/* Inside ole/: the records of the automation server (automation_server.h): the session object
 * (QWOLEQuillenworksSession) and the inbound automation object (QWOLEInBoundAutomationObject)
 * with its member table and IObjectControl part. */
#ifndef QW_OLE_AUTOMATION_OBJECTS_H
#define QW_OLE_AUTOMATION_OBJECTS_H

#include <windows.h>
#include <comsvcs.h>
#undef GetObjectContext

#include <string>
#include <vector>

#include "ole/automation_server.h"
#include "ole/runtime.h"
#include "ole/utility.h"

namespace qw::ole {

class InboundObject;
class Session;

/* A new painter property page, counted among the thread's objects; its QueryInterface answer. */
HRESULT CreatePropertyPageObject(REFIID iid, void** out);

/* The registry script of a generated server (0, -3 no file, -4 a failed write), and its type
 * library with the registration appended to the script (0 or the failing step's code). */
long WriteRegistryScriptFile(const std::string& clsid, const std::string& class_name, const std::string& prog_id,
                             short major, short minor, const std::string& description, const std::string& file_name,
                             const std::string& libraries, long binary_kind);
long WriteTypeLibraryFile(Session* session, const std::string& clsid, const std::string& class_name, long lcid,
                          short major, short minor, const std::string& description, long help_context,
                          const std::string& help_file, const std::string& library_id, const std::string& library_file,
                          const std::string& registry_file);

/* Fills a caller's exception record with one of the server's codes (1 to 8): wCode 1000 + code,
 * the code's description, the source given. Nothing without a record. */
void FillException(EXCEPINFO* info, unsigned short code, const char* source);
/* The result of a call once it ran: a pending script error of the thread's OLE record turns a
 * success into 0x80040000 | (number + 512); the pending error is cleared in any case. */
HRESULT TakePendingScriptError(HRESULT result);
/* The error hook installed in the server's runtimes (RT_HOST_ERROR_HOOK). */
void QWAPI AutomationErrorHook(struct RT_ERROR_STRUCT* record, long* answer, long* action);

class Session final : public IQWAutomationSession, public StorageObject {
public:
    explicit Session(Application* record);
    ~Session() override;
    long Construct();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argument_error) override;
    HRESULT STDMETHODCALLTYPE SetLibraries(BSTR list) override;
    HRESULT STDMETHODCALLTYPE GetLibraries(BSTR* list) override;
    HRESULT STDMETHODCALLTYPE SetBinaryKind(long kind) override;
    HRESULT STDMETHODCALLTYPE GetBinaryKind(long* kind) override;
    HRESULT STDMETHODCALLTYPE CreateScriptObject(BSTR class_name, IDispatch** object) override;
    HRESULT STDMETHODCALLTYPE NewGuidText(BSTR* text, long* result) override;
    HRESULT STDMETHODCALLTYPE WriteRegistryScript(BSTR class_id, BSTR class_name, BSTR prog_id, short major, short minor,
                                                  BSTR description, BSTR file_name, long* result) override;
    HRESULT STDMETHODCALLTYPE WriteTypeLibrary(BSTR class_id, BSTR class_name, long ignored, long lcid, short major,
                                               short minor, BSTR description, long help_context, BSTR help_file,
                                               BSTR library_id, BSTR library_file, BSTR registry_file,
                                               long* result) override;
    HRESULT STDMETHODCALLTYPE RuntimeVersion(float* version) override;
    HRESULT STDMETHODCALLTYPE RuntimeVersionParts(long* a, long* b, long* c, long* d, long* e) override;

    /* The object of a generated server's class id, its table position or a negative code. */
    long CreateObjectInstance(REFCLSID class_id);
    /* A new inbound object for an instance of the class (the session itself for the automation
     * class's id text): its table position, 0 for the session, or a negative code. */
    long CreateByName(const char* class_name, REFCLSID class_id);
    long SetLibraryList(const char* text);
    long UpdateLibraryListMembers();
    long StartRuntime();
    long Wrap(OB_RTINST* instance, VARIANT* out);
    long RemoveObject(InboundObject* object);
    InboundObject* ObjectAt(long position) const;
    const char* Name() const { return name_ ? name_->Text() : ""; }
    const char* Libraries() const { return libraries_ ? libraries_->Text() : ""; }

    obthis* runtime = nullptr;
    long binary_kind = 0;
    Application* record;

private:
    HRESULT Fail(unsigned short code);
    void StopRuntime();

    ULONG references_ = 0;
    RefTable* objects_ = nullptr;
    ITypeInfo* type_info_ = nullptr;
    qwstg_context* storage_ = nullptr;
    String* name_ = nullptr;
    String* libraries_ = nullptr;
    std::string list_copy_;
    std::vector<char*> entries_;
    EXCEPINFO* exception_ = nullptr;
    HRESULT pending_ = S_OK;
    OB_SERVICE_FACTORY* host_context_ = nullptr;
};

/* A member of the inbound object's table. */
struct InboundMember {
    bool variable = false;
    bool function = false;
    bool accessor = false;
    bool constant = false;
    long number = 0;
    std::string name;
    std::string get_routine, set_routine;
};

class InboundObject final : public IQWInboundObject, public StorageObject {
public:
    InboundObject(Session* session, OB_RTINST* instance, bool owned, REFCLSID class_id, const char* name);
    ~InboundObject() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argument_error) override;
    long STDMETHODCALLTYPE IsOfSession(obthis* s) override;

    long BuildSymbolTable();
    long SymbolSearch(const char* name) const;
    /* Fires one of the component events by its system event name: its 16-bit result, 0 when the
     * class has no script for it. */
    long FireComponentEvent(int which);

    Session* session;
    OB_RTINST* instance;
    bool owned;
    CLSID class_id;

private:
    class ObjectControl;
    bool PropertyGet(const InboundMember& m, DISPPARAMS* params, VARIANT* result, UINT* argument_error, bool* done,
                     HRESULT* hr);
    bool PropertyPut(const InboundMember& m, DISPPARAMS* params, EXCEPINFO* exception, bool* done, HRESULT* hr);
    HRESULT Method(const InboundMember& m, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception);
    bool Subscripts(DISPPARAMS* params, UINT first, UINT* bad);
    OT_DATA_NODE* ArrayItem(OT_DATA_NODE* field);

    ULONG references_ = 0;
    ITypeInfo* type_info_ = nullptr;
    String* name_ = nullptr;
    std::vector<InboundMember> members_;
    bool built_ = false;
    unsigned largest_dimensions_ = 0;
    std::vector<long> subscripts_;
    unsigned subscript_count_ = 0;
    ObjectControl* control_ = nullptr;
    long event_ids_[3] = {-1, -1, -1};
    bool looked_up_[3] = {false, false, false};
};

} // namespace qw::ole

#endif
