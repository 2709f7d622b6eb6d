// The window layer's automation objects: the class factory of the root, grid and rich-text
// classes, registered for a session started from its launcher and revoked at its end; the three
// outer dual objects, whose IDispatch answers from the registered type library and whose methods
// forward to an inner object; the inner objects, which hold the attached window and read it
// through the native accessors. Inner operations answer a status word: 0 done, 1 failed, 2 the
// handle is no window, 3 no fitting object (no window attached, no language object, another
// class). Reference counts are interlocked; the methods run on the caller's thread.
#include "ole/window_automation.h"

#include <string.h>

#include <new>

#include "ole/ole.h"
#include "ole/utility.h"
#include "windows/windowlayer.h"

namespace qw::ole {

// Serves three automation classes through pairs of objects: an outer COM object that clients see
// and an inner one that does the work on a window. A client gets an outer object from a registered
// ClassFactory or from RootObject::ObjectOf; grid and rich-text objects made by the factory need
// Attach before their methods reach a control. A call goes from the outer method to the inner one
// and on to a native accessor or a window message, and the status that returns becomes an ok flag,
// a BSTR or a zero value. The outer object owns its inner one and releases it when its own count
// reaches 0. Registration and revocation frame a session and share one ClassObjects record.
const GUID kWindowTypeLibrary = {0x99991201, 0x9999, 0x1000, {0x80, 0x00, 0x08, 0x00, 0x09, 0xAC, 0x61, 0xA9}};
const GUID kWindowRootClass = {0x99991202, 0x9999, 0x1000, {0x80, 0x00, 0x08, 0x00, 0x09, 0xAC, 0x61, 0xA9}};
const GUID kWindowRowframeClass = {0x99991203, 0x9999, 0x1000, {0x80, 0x00, 0x08, 0x00, 0x09, 0xAC, 0x61, 0xA9}};
const GUID kWindowRteClass = {0x99991204, 0x9999, 0x1000, {0x80, 0x00, 0x08, 0x00, 0x09, 0xAC, 0x61, 0xA9}};

namespace {

constexpr short kDone = 0, kFailed = 1, kNotWindow = 2, kNoObject = 3;

// The version the root object reports: 9.0, third part 1, build 7204, flags 0x20010.
constexpr long kMajor = 9, kMinor = 0, kThird = 1, kBuild = 7204, kVersionFlags = 0x20010;
// The buffers of these sizes are passed on with sizeof, so a new value here changes both the
// buffer and the limit the accessor is told. kFaceLength is also part of the 54-byte format block
// and cannot change alone.
constexpr size_t kTextBuffer = 256, kClassNameBuffer = 64, kFaceLength = 32;
// Grid messages of the selection queries.
constexpr UINT kGridSelectedRow = 0x536, kGridIsSelected = 0x539;
// Rich-text messages of the caret.
constexpr UINT kRteSetCaret = 0xBF0, kRteCaretBlock = 0xBC4;

// The status counts the other way round from a truth value, 0 being success, so it is compared and
// not cast. VARIANT_TRUE is -1, the form automation clients expect.
VARIANT_BOOL Flag(short status) { return status == kDone ? VARIANT_TRUE : VARIANT_FALSE; }

// Automation carries the handle as a 32-bit long; going through LONG_PTR sign-extends it to
// pointer width, which is how Windows widens handles. Nothing is checked here.
HWND WindowOf(long window) { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(window)); }

// Only the low 16 bits of class_code take part, so a code of 0x00020007 would compare as 7. A
// window without a record gives 0.
unsigned short ClassOf(HWND window)
{
    const CTLDATA* record = FN_CtlFromHwnd(window);
    return record ? static_cast<unsigned short>(record->class_code & 0xFFFF) : 0;
}

// The inner object's text as the caller's BSTR: null unless the status is 0 and there is text.
HRESULT TextOut(short status, const char* text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // A null BSTR is automation's empty string, so a failed status and an empty text look the same
    // to the client here; methods that need the difference also set an ok flag.
    if (status != kDone || !text || !*text)
        return S_OK;
    *out = SysAllocString(WideText(text).c_str());
    // The source has text at this point, so a null result can only mean that no memory was left.
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Makes output pointers optional. T is deduced from both arguments, which therefore need exactly
// the same type; that is why callers write 0L for a long and cast VARIANT_FALSE.
template <class T>
void Put(T* out, T value)
{
    if (out)
        *out = value;
}

// ---- inner objects

// The IUnknown of an inner object: its class id or IID_IUnknown, interlocked counts.
class InnerBase : public IUnknown {
public:
    explicit InnerBase(const GUID& id) : id_(id) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Unlike the outer objects, an inner one has no IDispatch to offer; it answers to its
        // class id and IID_IUnknown with the same pointer.
        if (iid != id_ && iid != IID_IUnknown)
            return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because Destroy deletes the object, and refs_ may not
        // be read after that.
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            Destroy();
        return static_cast<ULONG>(left);
    }
    // The class has no virtual destructor, so deletion through the base would be undefined. Each
    // concrete class deletes itself as its own type.
    virtual void Destroy() = 0;

protected:
    // Starts at 1: whoever creates the object holds the first reference and must release it or
    // pass it on.
    LONG refs_ = 1;
    GUID id_;
};

// An inner object attached to a window of one control class.
class AttachedInner : public InnerBase {
public:
    AttachedInner(const GUID& id, unsigned short control_class) : InnerBase(id), class_(control_class) {}
    // Checks that the handle is a window, then that its control class is the expected one, because
    // the methods call accessors and send messages meant for that class. The handle is stored
    // last, so a refused attach keeps the window attached before.
    short Attach(HWND window)
    {
        if (!window || !IsWindow(window))
            return kNotWindow;
        if (ClassOf(window) != class_)
            return kNoObject;
        window_ = window;
        return kDone;
    }
    HWND window() const { return window_; }

protected:
    // Null until an Attach succeeds; the inner methods take null as their cue to answer kNoObject.
    HWND window_ = nullptr;
    unsigned short class_;
};

// Keeps no window: the methods that concern one receive its handle with each call.
class RootImpl final : public InnerBase {
public:
    RootImpl() : InnerBase(kWindowRootClass) {}
    short GetVersion(long* major, long* minor, long* third, long* build, long* flags)
    {
        Put(major, kMajor);
        Put(minor, kMinor);
        Put(third, kThird);
        Put(build, kBuild);
        Put(flags, kVersionFlags);
        return kDone;
    }
    short IsQuillObject(HWND window, long* flag)
    {
        // The flag is cleared first and set to 1 only when both tests pass, so the caller reads 0
        // on either failure.
        Put(flag, 0L);
        if (!window || !IsWindow(window))
            return kNotWindow;
        if (!FNX_IsQuillObject(window))
            return kNoObject;
        Put(flag, 1L);
        return kDone;
    }
    short ClassName(HWND window, long size, char* buffer)
    {
        // The accessor's answer must be above 0; a 0 or a negative answer becomes kNoObject.
        return FNX_ObjectClassName(window, buffer, size) > 0 ? kDone : kNoObject;
    }
    short GetIUnknown(HWND window, IUnknown** out)
    {
        return FNX_ObjectIUnknown(window, out) == 1 ? kDone : kFailed;
    }
    void Destroy() override { delete this; }
};

// Translates between two conventions: most of the native accessors used here answer 1 for success,
// while these methods answer 0. Each one that uses the window tests window_ first, so an object
// that was never attached fails with kNoObject before the engine is called.
class RowframeImpl final : public AttachedInner {
public:
    RowframeImpl() : AttachedInner(kWindowRowframeClass, FN_CLASS_GRID_CONTROL) {}
    short GetCurrentColumn(long* column)
    {
        // Without a window the output is still written, as 0, so the caller's variable does not
        // keep an old value.
        Put(column, window_ ? FNX_RowframeGetCurrentColumn(window_) : 0L);
        return window_ ? kDone : kNoObject;
    }
    short SetCurrentColumn(long column)
    {
        // Read from the left: no window is kNoObject, an answer of 1 is kDone, and anything else
        // is kFailed.
        return !window_ ? kNoObject : FNX_RowframeSetCurrentColumn(window_, column) == 1 ? kDone : kFailed;
    }
    short GetCurrentRow(long* row)
    {
        Put(row, window_ ? FNX_RowframeGetCurrentRow(window_) : 0L);
        return window_ ? kDone : kNoObject;
    }
    short SetCurrentRow(long row)
    {
        return !window_ ? kNoObject : FNX_RowframeSetCurrentRow(window_, row) == 1 ? kDone : kFailed;
    }
    short GetRowCount(long* count)
    {
        Put(count, window_ ? FNX_RowframeGetRowCount(window_) : 0L);
        return window_ ? kDone : kNoObject;
    }
    short GetBandAtPointer(char* buffer, long size)
    {
        if (!window_)
            return kNoObject;
        // The accessor's answer is not looked at: the status says only that a window was attached.
        // If nothing was written to the zeroed buffer, the client gets an empty text.
        FNX_RowframeGetBandAtPointer(window_, buffer, size);
        return kDone;
    }
    short GetObjectAtPointer(char* buffer, long size)
    {
        if (!window_)
            return kNoObject;
        FNX_RowframeGetObjectAtPointer(window_, buffer, size);
        return kDone;
    }
    // Reads the cell at the grid's current row and column; the client positions the grid first
    // with SetCurrentRow and SetCurrentColumn. The accessor takes the column as a short, hence the
    // cast.
    short GetItemNumber(double* value)
    {
        Put(value, 0.0);
        if (!window_)
            return kNoObject;
        // Read into a local so that a failed read leaves the caller's value at 0 whatever the
        // accessor wrote.
        double read = 0;
        if (FNX_RowframeGetItemNumber(window_, FNX_RowframeGetCurrentRow(window_),
                                      static_cast<short>(FNX_RowframeGetCurrentColumn(window_)), &read) != 1)
            return kFailed;
        Put(value, read);
        return kDone;
    }
    short GetItemString(char* buffer, short size)
    {
        if (!window_)
            return kNoObject;
        // Uses the current cell just as GetItemNumber does. Only an answer of 1 is success.
        return FNX_RowframeGetItemString(window_, FNX_RowframeGetCurrentRow(window_),
                                         static_cast<short>(FNX_RowframeGetCurrentColumn(window_)), buffer,
                                         size) == 1
                   ? kDone
                   : kFailed;
    }
    // The engine's answer, which FreeAnswer gives back to the engine.
    short Describe(const char* request, char** answer)
    {
        *answer = nullptr;
        if (!window_)
            return kNoObject;
        *answer = FN_RFDescribe(window_, request);
        return *answer ? kDone : kFailed;
    }
    // The answer goes back through the window that gave it, so the object must still be attached
    // to that window. Callers copy the text first.
    void FreeAnswer(char* answer) { FN_RFStgFree(window_, answer); }
    short GetChild(const char* name, long* child)
    {
        Put(child, 0L);
        if (!window_)
            return kNoObject;
        const long answer = FNX_RowframeGetChild(window_, name);
        Put(child, answer);
        // A child value of 0 is the accessor's way to say there is none, so it doubles as the
        // failure test.
        return answer ? kDone : kFailed;
    }
    short GetItemDateTime(long row, long column, PSH_TIME* time)
    {
        if (!window_)
            return kNoObject;
        // Here row and column come from the caller and the grid's current cell plays no part.
        return FNX_RowframeGetItemDateTime(window_, row, static_cast<short>(column), time) == 1 ? kDone : kFailed;
    }
    short SaveAs(long file_type, long headings, const char* file)
    {
        if (!window_)
            return kNoObject;
        // The accessor wants the file before the headings, the reverse of this method's order. Any
        // nonzero headings value, -1 included, is passed as 1.
        return FNX_RowframeSaveAs(window_, file_type, file, headings ? 1 : 0) == 1 ? kDone : kFailed;
    }
    short SelectRow(long row, long select)
    {
        if (!window_)
            return kNoObject;
        return FNX_RowframeSelectRow(window_, row, select ? 1 : 0) == 1 ? kDone : kFailed;
    }
    // The first selected row: the grid searches after the row given in lParam (0, from the start)
    // and answers the row found, 0 when none is selected.
    short GetSelectedRow(long* row)
    {
        Put(row, 0L);
        if (!window_)
            return kNoObject;
        const long answer = static_cast<long>(FN_RFSendMessage(window_, kGridSelectedRow, 0, 0));
        // Rows count from 1, so any smaller answer means no selected row; the output then stays 0
        // and the status is kFailed.
        if (answer < 1)
            return kFailed;
        Put(row, answer);
        return kDone;
    }
    // Whether the row given is selected (the grid answers -1 for a row it does not have).
    short IsSelected(long row, long* selected)
    {
        Put(selected, 0L);
        if (!window_)
            return kNoObject;
        // Compared with > 0 and not with != 0, so that -1 for a missing row reads as not selected.
        // The status is kDone in that case too.
        Put(selected, FN_RFSendMessage(window_, kGridIsSelected, 0, row) > 0 ? 1L : 0L);
        return kDone;
    }
    short SetAllEvents()
    {
        if (!window_)
            return kNoObject;
        return FNX_RowframeSetAllEvents(window_) == 1 ? kDone : kFailed;
    }
    void Destroy() override { delete this; }
};

// The rich-text control's character format block: its size, four values, two bytes and the face.
#pragma pack(push, 1)
struct CharFormatBlock {
    uint32_t size;
    int32_t values[4];
    uint8_t bytes[2];
    char face[kFaceLength];
};
#pragma pack(pop)
// 4 + 16 + 2 + 32 bytes make 54. Without the 1-byte packing the size would be rounded up to 56 for
// the alignment of the 32-bit members, and the size field would announce the wrong length.
static_assert(sizeof(CharFormatBlock) == 54, "the character format block is 54 bytes");

// Follows the grid object's pattern, but the accessors differ in how they report failure: 1 for
// success, -1 for failure, a negative count, or no sign at all. Check the test of the method
// concerned before copying it to another.
class RteImpl final : public AttachedInner {
public:
    RteImpl() : AttachedInner(kWindowRteClass, FN_CLASS_RICH_TEXT_EDIT) {}
    short LineCount(long* count)
    {
        Put(count, window_ ? FNX_RteLineCount(window_) : 0L);
        return window_ ? kDone : kNoObject;
    }
    short GetSelection(long* line1, long* column1, long* line2, long* column2)
    {
        if (!window_)
            return kNoObject;
        return FNX_RteGetSelection(window_, line1, column1, line2, column2) == 1 ? kDone : kFailed;
    }
    // The accessor's -1 (positions it refuses, a caret the control refused) and 0 are failures.
    short SetSelection(long line1, long column1, long line2, long column2)
    {
        if (!window_)
            return kNoObject;
        const long answer = FNX_RteSetSelection(window_, line1, column1, line2, column2);
        return answer != 0 && answer != -1 ? kDone : kFailed;
    }
    short LineLength(long line, long* length)
    {
        Put(length, 0L);
        if (!window_)
            return kNoObject;
        // The answer is passed on as it comes; the status tells only that a control was asked.
        Put(length, FNX_RteLineLength(window_, line));
        return kDone;
    }
    short GetLine(long line, char* buffer, long size)
    {
        if (!window_)
            return kNoObject;
        // An answer of 0 is a success, since an empty line has no characters. The client then gets
        // an empty text together with a true flag.
        return FNX_RteGetLine(window_, line, buffer, size) >= 0 ? kDone : kFailed;
    }
    short GetCharFormat(CharFormatBlock* block, long* answer)
    {
        Put(answer, 0L);
        if (!window_)
            return kNoObject;
        // The block's size field must be filled before the call, which RteObject::GetCharFormat
        // does. The accessor's own answer is handed on separately and does not affect the status.
        Put(answer, FNX_RteGetCharFormat(window_, block));
        return kDone;
    }
    short SetCaret(long line, long column)
    {
        if (!window_)
            return kNoObject;
        // Lines and columns count from 1; other values are refused before the control sees them.
        // In the message the column travels as wParam and the line as lParam.
        if (line <= 0 || column <= 0)
            return kFailed;
        return SendMessageA(window_, kRteSetCaret, static_cast<WPARAM>(column), line) > 0 ? kDone : kFailed;
    }
    short GetCaret(long* line, long* column)
    {
        if (!window_)
            return kNoObject;
        long scratch[2] = {};
        // The control receives the address of this block and writes through the pointers in it.
        // The block may live on the stack because SendMessage returns only after the message is
        // handled. Windows does not translate pointers in private messages, so the window has to
        // belong to this process.
        struct {
            long* values[4];
            // The count of 2 covers line and column; the other two pointers lead to scratch so
            // that all four are valid addresses.
            long count;
        } block = {{line, column, &scratch[0], &scratch[1]}, 2};
        return SendMessageA(window_, kRteCaretBlock, 0, reinterpret_cast<LPARAM>(&block)) > 0 ? kDone : kFailed;
    }
    short GetCurrentBand(long* band)
    {
        Put(band, 0L);
        if (!window_)
            return kNoObject;
        const long answer = FNX_RteGetCurrentBand(window_);
        // Only -1 is a failure here. A band numbered 0 would be passed on as a real value, unlike
        // in GetChild, where 0 means nothing was found.
        if (answer == -1)
            return kFailed;
        Put(band, answer);
        return kDone;
    }
    short SetCurrentBand(long band)
    {
        if (!window_)
            return kNoObject;
        // The opposite test from most setters: any answer except -1 counts as done.
        return FNX_RteSetCurrentBand(window_, band) == -1 ? kFailed : kDone;
    }
    void Destroy() override { delete this; }
};

// ---- outer objects

// The IUnknown and IDispatch of an outer object: its class id as interface id, the type
// information of that id from the registered library (loaded on first need and kept), and the
// inner object it owns.
template <class Interface, class Derived, class Inner>
class Outer : public Interface {
public:
    // Takes over the reference the inner object was created with, without an AddRef. If this
    // object cannot be allocated, the creator still owns the inner one and must release it.
    Outer(const GUID& id, Inner* inner) : id_(id), inner_(inner) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The class id serves as the id of the dual interface as well, so a client may ask for the
        // class id, IDispatch or IUnknown and gets the same pointer.
        if (iid != id_ && iid != IID_IDispatch && iid != IID_IUnknown)
            return E_NOINTERFACE;
        *out = static_cast<Interface*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // As with the inner objects, the count is held in a local since Destroy ends the object's
        // life.
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            Destroy();
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        // Loads the type information instead of promising it: if the library is not registered,
        // the client gets a count of 0 and the load error.
        const HRESULT hr = Load();
        *count = SUCCEEDED(hr) ? 1 : 0;
        return hr;
    }
    // The index and locale are ignored, so any index gets the one type description. The caller
    // receives its own reference and this object keeps the cached one.
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        const HRESULT hr = Load();
        if (FAILED(hr))
            return hr;
        type_info_->AddRef();
        *info = type_info_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        const HRESULT hr = Load();
        return FAILED(hr) ? hr : type_info_->GetIDsOfNames(names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argument_error) override
    {
        const HRESULT hr = Load();
        // The type information finds the method by its id, converts the arguments and calls it
        // through the interface's vtable. The pointer must therefore be the Interface part of the
        // object, and the methods' order and signatures must match the registered library.
        return FAILED(hr) ? hr
                          : type_info_->Invoke(static_cast<Interface*>(this), id, flags, params, result, exception,
                                               argument_error);
    }
    // Gives up the type information and the inner object, then deletes the object as Derived, its
    // real type, because the interface has no virtual destructor to rely on. Release calls it at
    // count 0.
    void STDMETHODCALLTYPE Destroy() override
    {
        if (type_info_)
            type_info_->Release();
        if (inner_)
            inner_->Release();
        delete static_cast<Derived*>(this);
    }

protected:
    // The IDispatch methods call this first. A successful load is kept for the object's life; a
    // failed one is not remembered, so the next call tries again. Calls made directly through the
    // vtable do not need the library.
    HRESULT Load()
    {
        if (type_info_)
            return S_OK;
        ITypeLib* library = nullptr;
        HRESULT hr = LoadRegTypeLib(kWindowTypeLibrary, kWindowLibraryMajor, kWindowLibraryMinor,
                                    kWindowLibraryLocale, &library);
        if (FAILED(hr))
            return hr;
        hr = library->GetTypeInfoOfGuid(id_, &type_info_);
        // The library pointer served only to find the type information, so it is released whether
        // or not that worked.
        library->Release();
        // A null pointer marks the information as not loaded; a leftover value would make the next
        // call skip the load.
        if (FAILED(hr))
            type_info_ = nullptr;
        return hr;
    }

    LONG refs_ = 1;
    GUID id_;
    ITypeInfo* type_info_ = nullptr;
    // Owned by this object: released once, in Destroy. The methods test it before use and treat
    // null like a missing window.
    Inner* inner_;
};

// The client's view of a grid. Methods with an ok argument answer S_OK even when the grid refuses,
// and put the outcome in the flag; a failing HRESULT is left for null output pointers and lack of
// memory. This way a script gets a value to test and not a run-time error.
class RowframeObject final : public Outer<IFnComRowframe, RowframeObject, RowframeImpl> {
public:
    explicit RowframeObject(RowframeImpl* inner) : Outer(kWindowRowframeClass, inner) {}

    HRESULT STDMETHODCALLTYPE Attach(long window, VARIANT_BOOL* ok) override
    {
        return Answer(ok, inner_ ? inner_->Attach(WindowOf(window)) : kNoObject);
    }
    HRESULT STDMETHODCALLTYPE GetCurrentColumn(long* column) override
    {
        return Value(column, &RowframeImpl::GetCurrentColumn);
    }
    HRESULT STDMETHODCALLTYPE SetCurrentColumn(long column) override
    {
        // The inner status is dropped, as the interface has no output for it. To see whether the
        // move happened, a client reads the column back with GetCurrentColumn.
        if (inner_)
            inner_->SetCurrentColumn(column);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentRow(long* row) override
    {
        return Value(row, &RowframeImpl::GetCurrentRow);
    }
    HRESULT STDMETHODCALLTYPE SetCurrentRow(long row) override
    {
        if (inner_)
            inner_->SetCurrentRow(row);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRowCount(long* count) override
    {
        return Value(count, &RowframeImpl::GetRowCount);
    }
    HRESULT STDMETHODCALLTYPE GetBandAtPointer(BSTR* band) override
    {
        char buffer[kTextBuffer] = {};
        // The buffer is zeroed before the call, so it is a valid empty text even if the inner
        // method returns early.
        return TextOut(inner_ ? inner_->GetBandAtPointer(buffer, sizeof buffer) : kNoObject, buffer, band);
    }
    HRESULT STDMETHODCALLTYPE GetItemNumber(double* value) override
    {
        if (!value)
            return E_POINTER;
        *value = 0;
        // The status is dropped, so 0 can be a cell's value as well as the sign of a failed read
        // or a missing window.
        if (inner_)
            inner_->GetItemNumber(value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetItemString(BSTR* text) override
    {
        char buffer[kTextBuffer] = {};
        return TextOut(inner_ ? inner_->GetItemString(buffer, sizeof buffer) : kNoObject, buffer, text);
    }
    HRESULT STDMETHODCALLTYPE Describe(BSTR request, BSTR* answer) override
    {
        if (!answer)
            return E_POINTER;
        *answer = nullptr;
        char* text = nullptr;
        // The converted request is a temporary that lives until the end of this statement, long
        // enough for the inner call.
        const short status = inner_ ? inner_->Describe(AnsiText(request).c_str(), &text) : kNoObject;
        // The BSTR is a copy, which must exist before the engine's text is freed below. Freeing
        // does not depend on hr, so the text goes back even when the copy fails.
        const HRESULT hr = TextOut(status, text, answer);
        if (text)
            inner_->FreeAnswer(text);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetChild(BSTR name, long* child, VARIANT_BOOL* ok) override
    {
        long found = 0;
        // The result goes through a local because child may be null; Put then skips it while the
        // flag still reports the outcome.
        const short status = inner_ ? inner_->GetChild(AnsiText(name).c_str(), &found) : kNoObject;
        Put(child, found);
        return Answer(ok, status);
    }
    HRESULT STDMETHODCALLTYPE GetItemDateTime(long row, long column, long* year, long* month, long* day,
                                              long* hour, long* minute, long* second, long* microseconds,
                                              VARIANT_BOOL* ok) override
    {
        PSH_TIME t = {};
        const short status = inner_ ? inner_->GetItemDateTime(row, column, &t) : kNoObject;
        const bool read = status == kDone;
        // The stored year is an offset from PSH_TIME_YEAR_BASE. After a failed read the client
        // gets 0 and not the base year, which would look like a real date.
        Put(year, read ? static_cast<long>(t.year) + PSH_TIME_YEAR_BASE : 0L);
        Put(month, read ? static_cast<long>(t.month) : 0L);
        Put(day, read ? static_cast<long>(t.day) : 0L);
        Put(hour, read ? static_cast<long>(t.hour) : 0L);
        Put(minute, read ? static_cast<long>(t.minute) : 0L);
        Put(second, read ? static_cast<long>(t.second) : 0L);
        Put(microseconds, read ? static_cast<long>(t.usec) : 0L);
        return Answer(ok, status);
    }
    HRESULT STDMETHODCALLTYPE GetObjectAtPointer(BSTR* object, VARIANT_BOOL* ok) override
    {
        char buffer[kTextBuffer] = {};
        const short status = inner_ ? inner_->GetObjectAtPointer(buffer, sizeof buffer) : kNoObject;
        const HRESULT hr = TextOut(status, buffer, object);
        // Set after the text and regardless of hr, so the flag is valid even when object is null
        // and the call answers E_POINTER.
        Put(ok, Flag(status));
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SaveAs(long file_type, long headings, BSTR file, VARIANT_BOOL* ok) override
    {
        // A null BSTR converts to an empty file name, which is passed on for the accessor to
        // judge.
        return Answer(ok, inner_ ? inner_->SaveAs(file_type, headings, AnsiText(file).c_str()) : kNoObject);
    }
    HRESULT STDMETHODCALLTYPE SelectRow(long row, long select, VARIANT_BOOL* ok) override
    {
        return Answer(ok, inner_ ? inner_->SelectRow(row, select) : kNoObject);
    }
    HRESULT STDMETHODCALLTYPE GetSelectedRow(long* row, VARIANT_BOOL* ok) override
    {
        long found = 0;
        const short status = inner_ ? inner_->GetSelectedRow(&found) : kNoObject;
        Put(row, found);
        return Answer(ok, status);
    }
    HRESULT STDMETHODCALLTYPE IsSelected(long row, VARIANT_BOOL* selected) override
    {
        long flag = 0;
        if (inner_)
            inner_->IsSelected(row, &flag);
        // False covers a row that is not selected, one the grid does not have and an object
        // without a window.
        Put(selected, flag ? VARIANT_TRUE : VARIANT_FALSE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetAllEvents(VARIANT_BOOL* ok) override
    {
        return Answer(ok, inner_ ? inner_->SetAllEvents() : kNoObject);
    }

private:
    static HRESULT Answer(VARIANT_BOOL* ok, short status)
    {
        Put(ok, Flag(status));
        return S_OK;
    }
    // Shared by the getters with one long output: the operation arrives as a member pointer, the
    // output is required and starts at 0, and the status is dropped. GetRowCount on an unattached
    // object thus answers S_OK and 0.
    HRESULT Value(long* out, short (RowframeImpl::*operation)(long*))
    {
        if (!out)
            return E_POINTER;
        *out = 0;
        if (inner_)
            (inner_->*operation)(out);
        return S_OK;
    }
};

// The client's view of a rich-text control, with the same reporting as the grid object: results
// are collected in locals, copied to the outputs that are not null, and the status becomes the
// flag.
class RteObject final : public Outer<IFnComRte, RteObject, RteImpl> {
public:
    explicit RteObject(RteImpl* inner) : Outer(kWindowRteClass, inner) {}

    HRESULT STDMETHODCALLTYPE Attach(long window, VARIANT_BOOL* ok) override
    {
        return Answer(ok, inner_ ? inner_->Attach(WindowOf(window)) : kNoObject);
    }
    HRESULT STDMETHODCALLTYPE LineCount(long* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        // With no window attached the client reads a count of 0 and S_OK, the same as for a
        // control that reports no lines.
        if (inner_)
            inner_->LineCount(count);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSelection(long* line1, long* column1, long* line2, long* column2,
                                           VARIANT_BOOL* ok) override
    {
        // All four start at 0, so a call without an inner object or window hands out zeros and no
        // stale values.
        long values[4] = {};
        const short status = inner_ ? inner_->GetSelection(&values[0], &values[1], &values[2], &values[3])
                                    : kNoObject;
        Put(line1, values[0]);
        Put(column1, values[1]);
        Put(line2, values[2]);
        Put(column2, values[3]);
        return Answer(ok, status);
    }
    HRESULT STDMETHODCALLTYPE SetSelection(long line1, long column1, long line2, long column2,
                                           VARIANT_BOOL* ok) override
    {
        return Answer(ok, inner_ ? inner_->SetSelection(line1, column1, line2, column2) : kNoObject);
    }
    HRESULT STDMETHODCALLTYPE LineLength(long line, long* length, VARIANT_BOOL* ok) override
    {
        long value = 0;
        const short status = inner_ ? inner_->LineLength(line, &value) : kNoObject;
        Put(length, value);
        return Answer(ok, status);
    }
    HRESULT STDMETHODCALLTYPE GetLine(long line, BSTR* text, VARIANT_BOOL* ok) override
    {
        char buffer[kTextBuffer] = {};
        const short status = inner_ ? inner_->GetLine(line, buffer, sizeof buffer) : kNoObject;
        // Guards against a line that fills the buffer to its last byte: TextOut looks for a
        // terminator and would otherwise read past the end. At most 255 bytes of a line reach the
        // client.
        buffer[sizeof buffer - 1] = '\0';
        const HRESULT hr = TextOut(status, buffer, text);
        Put(ok, Flag(status));
        return hr;
    }
    // Success once the control was asked for the format (an attached window).
    HRESULT STDMETHODCALLTYPE GetCharFormat(long* answer, long* value1, long* value2, long* value3, long* value4,
                                            long* byte1, long* byte2, BSTR* face, VARIANT_BOOL* ok) override
    {
        CharFormatBlock block = {};
        // Set before the call because the block carries its own length; the inner method passes it
        // on as it stands.
        block.size = sizeof block;
        long said = 0;
        const short status = inner_ ? inner_->GetCharFormat(&block, &said) : kNoObject;
        const bool read = status == kDone;
        Put(answer, said);
        // The format values are handed out only after a kDone status, and that status means the
        // control was asked. Whether it answered usefully is for the client to read from answer.
        Put(value1, read ? static_cast<long>(block.values[0]) : 0L);
        Put(value2, read ? static_cast<long>(block.values[1]) : 0L);
        Put(value3, read ? static_cast<long>(block.values[2]) : 0L);
        Put(value4, read ? static_cast<long>(block.values[3]) : 0L);
        Put(byte1, read ? static_cast<long>(block.bytes[0]) : 0L);
        Put(byte2, read ? static_cast<long>(block.bytes[1]) : 0L);
        // One byte longer than the face field, because a name of 32 characters fills that field
        // without a terminator. The extra zero byte ends it.
        char name[kFaceLength + 1] = {};
        memcpy(name, block.face, kFaceLength);
        const HRESULT hr = TextOut(status, name, face);
        Put(ok, Flag(status));
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetCaret(long line, long column, VARIANT_BOOL* ok) override
    {
        return Answer(ok, inner_ ? inner_->SetCaret(line, column) : kNoObject);
    }
    HRESULT STDMETHODCALLTYPE GetCaret(long* line, long* column, VARIANT_BOOL* ok) override
    {
        long values[2] = {};
        // Two locals are passed even when the client left out line or column, since the control
        // writes through these addresses and they may not be null.
        const short status = inner_ ? inner_->GetCaret(&values[0], &values[1]) : kNoObject;
        Put(line, values[0]);
        Put(column, values[1]);
        return Answer(ok, status);
    }
    HRESULT STDMETHODCALLTYPE GetCurrentBand(long* band, VARIANT_BOOL* ok) override
    {
        long value = 0;
        const short status = inner_ ? inner_->GetCurrentBand(&value) : kNoObject;
        Put(band, value);
        return Answer(ok, status);
    }
    HRESULT STDMETHODCALLTYPE SetCurrentBand(long band, VARIANT_BOOL* ok) override
    {
        return Answer(ok, inner_ ? inner_->SetCurrentBand(band) : kNoObject);
    }

private:
    static HRESULT Answer(VARIANT_BOOL* ok, short status)
    {
        Put(ok, Flag(status));
        return S_OK;
    }
};

// A new outer object of the grid or rich-text kind with its own inner object: the caller's
// reference, or null when memory is short.
template <class Object, class Inner>
Object* MakeAttachable()
{
    Inner* inner = new (std::nothrow) Inner();
    if (!inner)
        return nullptr;
    // From here on the outer object owns the inner one. If the allocation fails nobody does, and
    // releasing the first reference deletes the inner object.
    Object* object = new (std::nothrow) Object(inner);
    if (!object)
        inner->Release();
    return object;
}

// The entry point for scripts: it reports the version, answers questions about any window and,
// through ObjectOf, hands out grid and rich-text objects that are already attached.
class RootObject final : public Outer<IFnComRoot, RootObject, RootImpl> {
public:
    explicit RootObject(RootImpl* inner) : Outer(kWindowRootClass, inner) {}

    HRESULT STDMETHODCALLTYPE Version(double* version) override
    {
        if (!version)
            return E_POINTER;
        // The minor number is taken as one decimal digit: 9 and 0 give 9.0, and a minor of 5 would
        // give 9.5. A minor of 10 would come out as 10.0, so the sum works only for 0 to 9.
        long major = 0, minor = 0;
        *version = inner_ && inner_->GetVersion(&major, &minor, nullptr, nullptr, nullptr) == kDone
                       ? static_cast<double>(major) + static_cast<double>(minor) * 0.1
                       : 0.0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVersion(long* major, long* minor, long* third, long* build, long* flags,
                                         VARIANT_BOOL* ok) override
    {
        const short status = inner_ ? inner_->GetVersion(major, minor, third, build, flags) : kNoObject;
        Put(ok, Flag(status));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsQuillObject(long window, VARIANT_BOOL* ok) override
    {
        long flag = 0;
        // The inner method's flag is not used: its status already tells the two cases apart, and a
        // handle that is no window also reads as false.
        Put(ok, Flag(inner_ ? inner_->IsQuillObject(WindowOf(window), &flag) : kNoObject));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ClassNameOf(long window, BSTR* name) override
    {
        char buffer[kClassNameBuffer] = {};
        const short status = inner_ ? inner_->ClassName(WindowOf(window), sizeof buffer, buffer) : kNoObject;
        return TextOut(status, buffer, name);
    }
    HRESULT STDMETHODCALLTYPE GetIUnknown(long window, IUnknown** unknown) override
    {
        if (!unknown)
            return E_POINTER;
        *unknown = nullptr;
        // A window without such an object leaves the output null with S_OK, so the client tests
        // the pointer and not the HRESULT.
        if (inner_)
            inner_->GetIUnknown(WindowOf(window), unknown);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ObjectOf(long window, BSTR class_text, IDispatch** object, VARIANT_BOOL* ok) override
    {
        // Both outputs are set to the failure answer first, so each early return below can simply
        // leave with S_OK.
        Put(object, static_cast<IDispatch*>(nullptr));
        Put(ok, static_cast<VARIANT_BOOL>(VARIANT_FALSE));
        const HWND handle = WindowOf(window);
        if (!object || !handle || !IsWindow(handle) || !FNX_IsQuillObject(handle) || !class_text)
            return S_OK;
        CLSID id = CLSID_NULL;
        // The text may be a class id in braces or a registered program id; the second reading is
        // tried only if the first fails.
        if (FAILED(CLSIDFromString(class_text, &id)) && FAILED(CLSIDFromProgID(class_text, &id)))
            return S_OK;
        IDispatch* made = nullptr;
        // Only the two attachable classes are made here. Any other id, the root's own included,
        // leaves made null and ends in the failure answer. The objects are built directly, without
        // going through a registered class factory.
        if (id == kWindowRowframeClass)
            made = Attached<RowframeObject, RowframeImpl>(handle);
        else if (id == kWindowRteClass)
            made = Attached<RteObject, RteImpl>(handle);
        if (!made)
            return S_OK;
        *object = made;
        Put(ok, static_cast<VARIANT_BOOL>(VARIANT_TRUE));
        return S_OK;
    }

private:
    // A new object of the kind attached to the window, or null when the window's control is of
    // another kind (or memory is short).
    template <class Object, class Inner>
    static IDispatch* Attached(HWND window)
    {
        Inner* inner = new (std::nothrow) Inner();
        if (!inner)
            return nullptr;
        // Attaching comes before the outer object is built, so a window of another control class
        // costs one release and the client never receives an object without its window.
        if (inner->Attach(window) != kDone) {
            inner->Release();
            return nullptr;
        }
        Object* object = new (std::nothrow) Object(inner);
        if (!object) {
            inner->Release();
            return nullptr;
        }
        // The object's first reference becomes the caller's, so ObjectOf stores the pointer
        // without an AddRef.
        return object;
    }
};

// ---- the class factory

class ClassFactory final : public IClassFactory {
public:
    // One factory serves one class id, fixed here; CreateInstance picks the kind of object from
    // it.
    explicit ClassFactory(const GUID& id) : id_(id) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory)
            return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The objects have no support for being part of a larger one, so a request with an outer
        // unknown is refused, as COM prescribes.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        IDispatch* made = nullptr;
        if (id_ == kWindowRootClass) {
            if (RootImpl* inner = new (std::nothrow) RootImpl()) {
                made = new (std::nothrow) RootObject(inner);
                if (!made)
                    inner->Release();
            }
        } else if (id_ == kWindowRowframeClass) {
            // An object made this way has no window yet; the client has to call Attach before the
            // other methods do anything useful.
            made = MakeAttachable<RowframeObject, RowframeImpl>();
        } else if (id_ == kWindowRteClass) {
            made = MakeAttachable<RteObject, RteImpl>();
        }
        if (!made)
            return E_OUTOFMEMORY;
        // The query adds the caller's reference and the Release drops the one from creation. If
        // the interface is not offered, that Release is the last and destroys the object, so
        // nothing leaks on a refusal.
        const HRESULT hr = made->QueryInterface(iid, out);
        made->Release();
        return hr;
    }
    // Accepts the call but counts nothing: a lock does not prolong the registration, which ends
    // with fnComRevokeClassObjects.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    LONG refs_ = 1;
    GUID id_;
};

// The registration of a session: the three factories and their cookies.
struct ClassObjects {
    ClassFactory* factories[3] = {};
    // A cookie of 0 marks a class that was not registered, and revocation skips it.
    DWORD cookies[3] = {};
};
// The position here ties a class to its factory and cookie in ClassObjects. The arrays and both
// loops use the length 3, so a further class needs all of them changed.
const GUID* const kClasses[3] = {&kWindowRootClass, &kWindowRowframeClass, &kWindowRteClass};

}  // namespace
}  // namespace qw::ole

using namespace qw::ole;

extern "C" {

// Returns a record to be given back to fnComRevokeClassObjects. A non-null answer does not promise
// that all three classes are registered, since a failure with one does not stop the others. COM
// must be initialised on the calling thread, and the catch keeps C++ exceptions from crossing the
// C interface.
void* QWAPI fnComRegisterClassObjects(void)
{
    try {
        auto* holder = new (std::nothrow) ClassObjects();
        if (!holder)
            return nullptr;
        for (int i = 0; i < 3; ++i) {
            ClassFactory* factory = new (std::nothrow) ClassFactory(*kClasses[i]);
            // Stored before the registration is tried, so the holder's reference is released at
            // the end whether or not COM accepted the factory.
            holder->factories[i] = factory;
            if (!factory)
                continue;
            // A class another runtime of the process registered first stays theirs: no cookie.
            if (FAILED(CoRegisterClassObject(*kClasses[i], factory, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                             REGCLS_MULTIPLEUSE, &holder->cookies[i])))
                holder->cookies[i] = 0;
        }
        return holder;
    } catch (...) {
        return nullptr;
    }
}

// Undoes the registration and frees the record, so it may be called once per record, from the
// apartment that registered the classes. Null is accepted, which lets a caller pass on the result
// of a failed registration.
void QWAPI fnComRevokeClassObjects(void* registration)
{
    auto* holder = static_cast<ClassObjects*>(registration);
    if (!holder)
        return;
    for (int i = 0; i < 3; ++i) {
        // Revoking comes first: COM stops handing out the factory and drops its own reference,
        // then the Release below gives up the holder's. Objects clients already hold are counted
        // separately and live on.
        if (holder->cookies[i])
            CoRevokeClassObject(holder->cookies[i]);
        if (holder->factories[i])
            holder->factories[i]->Release();
    }
    delete holder;
}

}  // extern "C"
