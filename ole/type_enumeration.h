/* Inside ole/: what an OLE class offers to scripts, read from its registered type library. The
 * interfaces of a coclass are walked into one syntax line per function, event or property for a
 * receiver (a list box, a tree view), counted, or declared as the events of the script class that
 * hosts a control; names that would clash in the script language are renamed. The Browse Control
 * sheet shows a class's three lists. Relies on the type texts of type_info.h and on the object
 * manager's event declaration. */
#ifndef QW_OLE_TYPE_ENUMERATION_H
#define QW_OLE_TYPE_ENUMERATION_H

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include "ole/ole.h"

struct obthis;

namespace qw::ole {

class String;

/* What a walk produces (QWOLEENUMREQUEST's kind). */
enum EnumKind : int {
    kEnumFunctions = 0,   /* a line per method and per property accessor with parameters */
    kEnumEvents = 1,      /* a line per method of the default event interface */
    kEnumProperties = 2,  /* a line per accessor without parameters and per variable, enumerators */
    kCountFunctions = 3,  /* the function count of every interface */
    kCountEvents = 4,     /* the function count of the default event interface */
    kCountProperties = 5, /* variables plus property-get accessors of every interface */
    kDeclareEvents = 6,   /* the default event interface's methods become script events */
};

/* A receiver of lines: a negative answer stops the walk. Counting walks call it with a null text
 * and the request as the value. */
using EnumReceiver = long (*)(const char* text, void* value);

/* A tree receiver's nesting: enumerator lines of a property go under the property's line. */
struct EnumNesting {
    void* current_parent = nullptr;
    void* last_item = nullptr;
};

/* The class that gets declared events (the receiver value of kDeclareEvents). */
struct EventTarget {
    obthis* session = nullptr;
    unsigned long class_handle = 0;
};

struct EnumRequest {
    int kind = kEnumFunctions;
    EnumReceiver receiver = nullptr;
    void* value = nullptr;
    long count = 0;
    /* Null, or a null-terminated array of names to skip (exact case) in kinds 0 to 2. */
    String* const* exclusions = nullptr;
    /* A tree receiver's nesting, null for list receivers (which get enumerator lines flat). */
    EnumNesting* nesting = nullptr;
};

/* The type library registered for a class id text ("{...}"): 0 and the library in *library (or
 * released when library is null), -4150 without a "TypeLib" key, -4151 when no locale loads it. */
long LoadClassTypeLib(const char* class_id, ITypeLib** library);
/* The same from a binary class id; -6280 when the id cannot be made a text. */
long LoadRegTypeLibFromCLSID(REFCLSID class_id, ITypeLib** library);
/* Walks the coclass of a class id text: the last answer of the walk, -1 for a request without a
 * receiver (kinds 0 to 5), 0 when the library has no such coclass, else the library's failure. */
long EnumClassTypeInfo(const char* class_id, EnumRequest* request);
/* Walks the interfaces a coclass implements; -1 when its attributes cannot be read. */
long EnumImplementedTypes(ITypeInfo* coclass, EnumRequest* request);

/* The compiler library's reserved-word test and its current context. */
using CurrentCompilerContext = QWOLE_CM_GET_CURR_THIS_FN;
using ReservedWordTest = QWOLE_CM_IS_WORD_RESERVED_FN;
/* Prefixes "OCX_" to a name reserved by the compiler (when the test is given) or taken by a
 * control property, a position or state, or a system event of the script class. */
void ConvertIfKeyWord(String* name, ReservedWordTest reserved, CurrentCompilerContext current);
std::string ConvertIfKeyWord(const std::string& name, ReservedWordTest reserved, CurrentCompilerContext current);

/* TEMPNEWEVENTMEM: the declaration arrays of one event, capacity a multiple of 25. */
class EventWorkMemory {
public:
    static constexpr long kStep = 25;
    EventWorkMemory() { Grow(0); }
    /* Grows to the next multiple of 25 above n; the new capacity, -1 when it cannot be had. */
    long Grow(long n);
    long Capacity() const { return capacity_; }
    std::vector<unsigned short> by_reference;
    std::vector<std::string> type_names;
    std::vector<std::string> parameter_names;

private:
    long capacity_ = 0;
};

/* The list receiver of the Browse Control sheet: adds a text a list or combo box does not yet
 * start with, widening a list box's horizontal extent to it; 0. value is the window. */
long ListReceiver(const char* text, void* value);
/* The Browse Control sheet of a class id text over the owner: the fill result of its Events page
 * (0 when that page was never shown or the sheet could not be shown). */
long BrowseControl(HWND owner, const char* class_id);

} // namespace qw::ole

#endif
