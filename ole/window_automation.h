/* Inside ole/: the window layer's automation objects, shared by their implementation
 * (window_automation.cpp) and their type library (window_type_library.cpp). Three dual
 * interfaces, each with the class id of its object as interface id: the root object (version,
 * object tests, objects for a window handle), the grid object and the rich-text object. The slot
 * order after IDispatch is the order of the type library's method rows; each interface ends with
 * its destroy slot, which the type library does not describe. A window is passed as a long. */
#ifndef QW_OLE_WINDOW_AUTOMATION_H
#define QW_OLE_WINDOW_AUTOMATION_H

#include <windows.h>
#include <oaidl.h>

#include <string>

namespace qw::ole {

extern const GUID kWindowRootClass;     /* {99991202-9999-1000-8000-080009AC61A9} */
extern const GUID kWindowRowframeClass; /* {99991203-9999-1000-8000-080009AC61A9} */
extern const GUID kWindowRteClass;      /* {99991204-9999-1000-8000-080009AC61A9} */
extern const GUID kWindowTypeLibrary;   /* {99991201-9999-1000-8000-080009AC61A9} */
constexpr WORD kWindowLibraryMajor = 1, kWindowLibraryMinor = 0;
constexpr LCID kWindowLibraryLocale = 9;

struct IFnComRoot : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Version(double* version) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVersion(long* major, long* minor, long* third, long* build, long* flags,
                                                 VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsQuillObject(long window, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClassNameOf(long window, BSTR* name) = 0; /* "GetClassName" */
    virtual HRESULT STDMETHODCALLTYPE GetIUnknown(long window, IUnknown** unknown) = 0;
    virtual HRESULT STDMETHODCALLTYPE ObjectOf(long window, BSTR class_text, IDispatch** object,
                                               VARIANT_BOOL* ok) = 0; /* "GetObject" */
    virtual void STDMETHODCALLTYPE Destroy() = 0;
};

struct IFnComRowframe : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Attach(long window, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentColumn(long* column) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentColumn(long column) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentRow(long* row) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentRow(long row) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRowCount(long* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBandAtPointer(BSTR* band) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetItemNumber(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetItemString(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE Describe(BSTR request, BSTR* answer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChild(BSTR name, long* child, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetItemDateTime(long row, long column, long* year, long* month, long* day,
                                                      long* hour, long* minute, long* second, long* microseconds,
                                                      VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetObjectAtPointer(BSTR* object, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveAs(long file_type, long headings, BSTR file, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectRow(long row, long select, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelectedRow(long* row, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsSelected(long row, VARIANT_BOOL* selected) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllEvents(VARIANT_BOOL* ok) = 0;
    virtual void STDMETHODCALLTYPE Destroy() = 0;
};

struct IFnComRte : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Attach(long window, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE LineCount(long* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelection(long* line1, long* column1, long* line2, long* column2,
                                                   VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSelection(long line1, long column1, long line2, long column2,
                                                   VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE LineLength(long line, long* length, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLine(long line, BSTR* text, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCharFormat(long* answer, long* value1, long* value2, long* value3,
                                                    long* value4, long* byte1, long* byte2, BSTR* face,
                                                    VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCaret(long line, long column, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCaret(long* line, long* column, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentBand(long* band, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentBand(long band, VARIANT_BOOL* ok) = 0;
    virtual void STDMETHODCALLTYPE Destroy() = 0;
};

/* Writes the type library of the three interfaces to the file (installation, DllRegisterServer). */
HRESULT WriteWindowTypeLibrary(const std::string& path);

}  // namespace qw::ole

#endif
