// Extension libraries at run time: the registry of one group loader (its library list), one entry
// per library file name (case ignored) with its module, run-time entries, class objects and
// attached sessions, and the class objects through which native objects are created, destroyed
// and invoked.
#ifndef QW_SESSIONS_EXTENSIONS_LIBRARIES_H
#define QW_SESSIONS_EXTENSIONS_LIBRARIES_H

#include <windows.h>

#include <string>
#include <vector>

#include "sessions/extensions/ext_records.h"

namespace qw::ext {

struct Library;
struct Registry;

// OB_EXT_CLASS: one extension class of one library in use.
struct NativeClass {
    std::string name;
    std::string entry_name;   // the class name and ".udo"
    OB_GROUP* group = nullptr;
    unsigned short class_id = kNoClass;
    unsigned short ancestor_id = kNoClass;
    Library* library = nullptr;
    bool visual = false;      // a user object (system class 16491)

    const char* system_class_name() const { return visual ? "userobject" : "nonvisualobject"; }
    unsigned short group_id() const { return group ? group->id : kNoGroup; }
    // The native object of an instance; null when the entry fails, answers a negative result or
    // is missing. An exception inside raises 20602 through `call`.
    IQW_ExtNativeObject* create_object(obthis* s, OB_RTINST* instance, bool* faulted);
    // Destroy of the native object; false when it faulted.
    bool destroy_object(IQW_ExtNativeObject* native);
    // 0, or -9 (no native object, no global-function entry, a non-zero answer); *faulted when an
    // exception ended the native code.
    long invoke(obthis* s, OB_RTINST* instance, const OB_PROTO* proto, OB_EXT_CALLINFO* info, bool* faulted);
};

// OB_EXT_LIBRARY
struct Library {
    CRITICAL_SECTION lock;
    Registry* registry = nullptr;
    std::vector<NativeClass*> classes;
    volatile LONG refs = 0;
    std::string file;
    HMODULE module = nullptr;
    std::vector<obthis*> sessions;
    QWX_CreateObject_fn create_nonvisual = nullptr;
    QWX_CreateObject_fn create_visual = nullptr;
    QWX_InvokeGlobalFunction_fn invoke_global = nullptr;
    QWX_DrawVisualObject_fn draw = nullptr;
    QWX_Notify_fn notify = nullptr;

    NativeClass* find_class(const char* name);
    void attach_session(obthis* s);
    void detach_session(obthis* s);
    long add_ref();
    long release(obthis* s);
};

// OB_EXT_LIBRARY_REGISTRY: one per group loader.
struct Registry {
    CRITICAL_SECTION lock;
    std::vector<Library*> libraries;

    NativeClass* get_class(obthis* s, const char* file, OB_GROUP* group, unsigned short class_id,
                           unsigned short ancestor_id);
    void remove_group(obthis* s, Library* library, OB_GROUP* group);
    void unload_library(obthis* s, Library* library);
    Library* find_by_module(HMODULE module);
    NativeClass* find_class(const char* name);
};

// Whether a library entry or class object is still alive.
bool is_live(const void* p);
// The class object a runtime class cached, when it is still alive (else the cache is cleared).
NativeClass* cached_class(OB_RUNTIME_CLASS* rc);
// The registry of the session's group loader, made on first need; null without memory.
Registry* registry_of(obthis* s);
// The class object of a native routine's class (null when the prototype is not native or the
// library cannot be had), cached in the runtime class, recorded in the group.
NativeClass* class_object(obthis* s, OB_GROUP* group, unsigned short class_id, const OB_PROTO* proto);
// Frees a registry, unloading every library.
void registry_free(void* registry);
// The group's class object leaves its library entry; an entry left unused is unloaded.
void registry_remove_group(obthis* s, OB_GROUP* group);

}  // namespace qw::ext

#endif
