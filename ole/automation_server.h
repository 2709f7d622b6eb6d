/* Inside ole/: the runtime as an automation server. The session object is what a COM client gets
 * for the platform's automation class: it owns one runtime with its own library list, makes
 * script objects in it by class name or by the class id of a generated server, and serves each
 * through an inbound automation object (IDispatch over the instance's public variables and
 * functions, IObjectControl for a transaction server). Everything runs on the thread whose OLE
 * record made the session; its memory comes from that record's storage. */
#ifndef QW_OLE_AUTOMATION_SERVER_H
#define QW_OLE_AUTOMATION_SERVER_H

#include <windows.h>
#include <oaidl.h>

#include "ole/ole.h"

struct obthis;
struct OB_RTINST;

namespace qw::ole {

class Application;

/* Class ids, interfaces and the type library of the automation server. */
extern const CLSID kAutomationSessionClass;   /* {99990001-...}, "Quillenworks.Application" */
extern const IID kAutomationSessionInterface; /* {99990004-...} */
extern const GUID kAutomationTypeLibrary;     /* {99990002-...}, version 1.0 */
extern const IID kInboundObjectInterface;     /* {99990011-...}: IsOfSession */
extern const CLSID kPropertyPageClass;        /* {99990010-...} */

/* The session's dual interface after IDispatch, in operation order. */
struct IQWAutomationSession : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE SetLibraries(BSTR list) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLibraries(BSTR* list) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBinaryKind(long kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBinaryKind(long* kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateScriptObject(BSTR class_name, IDispatch** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE NewGuidText(BSTR* text, long* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteRegistryScript(BSTR class_id, BSTR class_name, BSTR prog_id, short major,
                                                          short minor, BSTR description, BSTR file_name,
                                                          long* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteTypeLibrary(BSTR class_id, BSTR class_name, long ignored, long lcid,
                                                       short major, short minor, BSTR description, long help_context,
                                                       BSTR help_file, BSTR library_id, BSTR library_file,
                                                       BSTR registry_file, long* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE RuntimeVersion(float* version) = 0;
    virtual HRESULT STDMETHODCALLTYPE RuntimeVersionParts(long* a, long* b, long* c, long* d, long* e) = 0;
};

/* The private interface of inbound objects: whether the object belongs to that runtime. */
struct IQWInboundObject : public IDispatch {
    virtual long STDMETHODCALLTYPE IsOfSession(obthis* s) = 0;
};

class Session;

/* QWOLE_CreateSession: a session in the record, and the object made for the class id (the session
 * itself for the automation class). 0 with both, or a negative code with both null. */
long CreateSession(Application* record, REFCLSID class_id, Session** session, IUnknown** object);
/* The runtime of a session (null until its first object). */
obthis* SessionRuntime(Session* session);
/* The session's class name lookup: 1 when a generated server's class name is registered for the
 * class id (copied into the buffer). */
long RegisteredClassName(REFCLSID class_id, char* buffer, unsigned long size);
/* WrapobInst: the instance served through a new inbound object of the session, in *out as
 * VT_DISPATCH with a reference; 0 or a negative code. */
long WrapInstance(void* session, OB_RTINST* instance, VARIANT* out);
/* QWOLE_GenGUID: a new GUID as "{...}" text in upper case; 0 or -6269 to -6272. */
long NewGuidText(std::string* text);

} // namespace qw::ole

#endif
