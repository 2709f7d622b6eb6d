// The link container of an OLE control for the system Links dialogs, and the update-links
// operation that runs them. A control holds at most one link, whose key is 1; every call reaches
// it through the object's IOleLink, so an embedded object shows as an unavailable link.
#include "ole/control.h"
#include "foundation/foundation.h"
#include "foundation/companions.h"

#include <string.h>

#include <algorithm>

namespace qw::ole {
namespace {

// Answers the system Links dialogs for one OLE control, and runs those dialogs from
// UpdateLinksDialog. A dialog gets its keys from GetNextLink and passes them back to the other
// methods, most of which turn the key into an IOleLink through LinkOf, use it and release it. Text
// crosses in ANSI while the link works in wide characters, so SetLinkSource widens what comes in
// and GetLinkSource narrows what goes out. They share owner->link_source_available: SetLinkSource
// raises it after binding to the source, GetLinkSource reports it.
constexpr DWORD kOnlyLink = 1;
constexpr WORD kLinksInvalidDialog = 32241;
constexpr int kLinksButton = 2133;
constexpr DWORD kEditLinksNoCancelLink = 0x10;  // ELF_DISABLECANCELLINK
constexpr wchar_t kItemDelimiter[] = L"\\";

// The module that holds the dialog: qwcore itself, or (when this code runs linked into another
// program) the qwcore library of its folder.
HINSTANCE DialogModule()
{
    // A loaded module is accepted only if it holds the dialog, because DialogBoxParamA fails on a
    // module without the template. The companion is opened only when neither candidate passes.
    for (HMODULE m : {ModuleInstance(), os_loaded_companion("qwcore.dll")})
        if (m && FindResourceA(m, MAKEINTRESOURCEA(kLinksInvalidDialog), reinterpret_cast<LPCSTR>(RT_DIALOG)))
            return m;
    return os_open_companion("qwcore.dll");
}

INT_PTR CALLBACK LinksInvalidProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        // Every command closes the dialog with its control identifier as the result, so
        // UpdateLinksDialog can tell kLinksButton from the rest; Esc arrives as IDCANCEL.
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    default:
        return FALSE;
    }
}

// The first element of a moniker: itself, or the first of a generic composite (a reference added).
IMoniker* FirstMoniker(IMoniker* moniker)
{
    DWORD kind = 0;
    if (moniker->IsSystemMoniker(&kind) != S_OK || kind != MKSYS_GENERICCOMPOSITE) {
        // The extra reference matches the composite path, where Next hands out one, so the caller
        // releases the result either way.
        moniker->AddRef();
        return moniker;
    }
    IEnumMoniker* parts = nullptr;
    IMoniker* first = nullptr;
    if (SUCCEEDED(moniker->Enum(TRUE, &parts)) && parts) {
        if (parts->Next(1, &first, nullptr) != S_OK)
            first = nullptr;
        parts->Release();
    }
    return first;
}

// The length in characters of the file part of a moniker (0 when it does not start with a file).
ULONG FilePartLength(IMoniker* moniker)
{
    IMoniker* first = moniker ? FirstMoniker(moniker) : nullptr;
    if (!first)
        return 0;
    ULONG length = 0;
    DWORD kind = 0;
    IBindCtx* bind = nullptr;
    // Only a file moniker is measured, by its display name: the file C:\a.xls followed by an item
    // Sheet1 gives 8, the length of the file name alone.
    if (first->IsSystemMoniker(&kind) == S_OK && kind == MKSYS_FILEMONIKER && SUCCEEDED(CreateBindCtx(0, &bind)) &&
        bind) {
        LPOLESTR name = nullptr;
        if (SUCCEEDED(first->GetDisplayName(bind, nullptr, &name)) && name) {
            length = static_cast<ULONG>(wcslen(name));
            CoTaskMemFree(name);
        }
        bind->Release();
    }
    first->Release();
    return length;
}

// A task-allocated wide text turned into ANSI over its own memory (max: the longest of the texts
// converted together, in characters).
void AnsiInPlace(LPOLESTR text, size_t max)
{
    if (!text)
        return;
    void* buffer = AllocAppMem(max + 4);
    if (!buffer)
        return;
    char* ansi = static_cast<char*>(buffer);
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, static_cast<int>(max + 1), nullptr, nullptr);
    if (n <= 0)
        ansi[0] = 0;
    // The conversion may fill max + 1 bytes, indexes 0 to max, so this terminator lands just past
    // them and still inside the max + 4 bytes allocated.
    ansi[max + 1] = 0;
    // The ANSI form never needs more bytes than the wide one held.
    const size_t bytes = std::min(strlen(ansi) + 1, (wcslen(text) + 1) * sizeof(wchar_t));
    // The byte count has to be taken before this copy, which overwrites the wide text that wcslen
    // reads. The wide text abc holds 8 bytes and its ANSI form needs 4.
    memcpy(text, ansi, bytes);
    reinterpret_cast<char*>(text)[bytes - 1] = 0;
    FreeAppMem(&buffer);
}

}  // namespace

// Gives a link with a reference the caller must release, or null for a key other than 1, a missing
// owner or object, or an object without IOleLink. A non-null result proves that owner and
// owner->object are set, which UpdateLink relies on.
IOleLink* LinkContainerSite::LinkOf(DWORD key)
{
    if (!owner || key != kOnlyLink || !owner->object)
        return nullptr;
    IOleLink* link = nullptr;
    if (FAILED(owner->object->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&link))))
        link = nullptr;
    return link;
}

// Key 0 asks for the first link and gets 1; key 1 gets 0, which ends the walk. Whether the object
// really is a link shows only when LinkOf is called.
DWORD STDMETHODCALLTYPE LinkContainerSite::GetNextLink(DWORD link) { return link == 0 ? kOnlyLink : 0; }

HRESULT STDMETHODCALLTYPE LinkContainerSite::SetLinkUpdateOptions(DWORD key, DWORD options)
{
    IOleLink* link = LinkOf(key);
    if (!link)
        return E_FAIL;
    const HRESULT hr = link->SetUpdateOptions(options);
    link->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE LinkContainerSite::GetLinkUpdateOptions(DWORD key, DWORD* options)
{
    IOleLink* link = LinkOf(key);
    if (!link)
        return E_FAIL;
    const HRESULT hr = link->GetUpdateOptions(options);
    link->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE LinkContainerSite::SetLinkSource(DWORD key, LPSTR name, ULONG file_length, ULONG* eaten,
                                                           WINBOOL validate)
{
    if (!owner || !name)
        return E_FAIL;
    IOleLink* link = LinkOf(key);
    if (!link)
        return E_FAIL;
    const int chars = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    void* buffer = chars > 0 ? AllocAppMem(static_cast<size_t>(chars) * sizeof(wchar_t)) : nullptr;
    if (!buffer) {
        link->Release();
        return E_OUTOFMEMORY;
    }
    auto* wide = static_cast<wchar_t*>(buffer);
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide, chars);
    const ULONG length = static_cast<ULONG>(wcslen(wide));

    IMoniker* moniker = nullptr;
    CLSID id = CLSID_NULL;
    HRESULT failure = S_OK;
    // A name that cannot be parsed or bound is no error in this branch: moniker stays null or id
    // stays CLSID_NULL, and the link is still set below. Only a source that binds and tells its
    // class raises link_source_available.
    if (validate) {
        IBindCtx* bind = nullptr;
        ULONG used = 0;
        if (SUCCEEDED(CreateBindCtx(0, &bind)) && bind) {
            if (FAILED(MkParseDisplayName(bind, wide, &used, &moniker)))
                moniker = nullptr;
            if (eaten)
                *eaten = used;
            IOleObject* source = nullptr;
            if (moniker &&
                SUCCEEDED(
                    moniker->BindToObject(bind, nullptr, IID_IOleObject, reinterpret_cast<void**>(&source))) &&
                source) {
                if (FAILED(source->GetUserClassID(&id)))
                    id = CLSID_NULL;
                source->Release();
            }
            bind->Release();
        }
        if (!IsEqualCLSID(id, CLSID_NULL))
            owner->link_source_available = 1;
    } else {
        // Without validation nothing is bound and the text is cut by position. For C:\a.xls!Sheet1
        // with a file length of 8, the file is the first 8 characters and the item starts at index
        // 9. The minimum keeps a larger file length inside the text.
        const ULONG file_part = std::min(file_length, length);
        std::wstring file(wide, file_part);
        IMoniker* file_moniker = nullptr;
        if (FAILED(CreateFileMoniker(file.c_str(), &file_moniker)) || !file_moniker)
            failure = E_FAIL;
        else if (length > file_part) {
            // The item follows the one separator character after the file part.
            const wchar_t* item = wide + std::min(file_part + 1, length);
            IMoniker* item_moniker = nullptr;
            if (SUCCEEDED(CreateItemMoniker(kItemDelimiter, item, &item_moniker)) && item_moniker &&
                SUCCEEDED(CreateGenericComposite(file_moniker, item_moniker, &moniker)) && moniker) {
            } else {
                moniker = nullptr;
                failure = E_FAIL;
            }
            if (item_moniker)
                item_moniker->Release();
        }
        if (file_moniker)
            file_moniker->Release();
    }
    HRESULT hr = failure;
    // A null moniker without a failure means that the name had no item part or could not be
    // parsed, so the link gets the whole text instead.
    if (SUCCEEDED(hr))
        hr = moniker ? link->SetSourceMoniker(moniker, id) : link->SetSourceDisplayName(wide);
    if (moniker)
        moniker->Release();
    link->Release();
    FreeAppMem(&buffer);
    if (FAILED(hr))
        return hr;
    return owner->link_source_available ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE LinkContainerSite::GetLinkSource(DWORD key, LPSTR* name, ULONG* file_length,
                                                           LPSTR* full_type, LPSTR* short_type, WINBOOL* available,
                                                           WINBOOL* selected)
{
    if (!owner)
        return E_FAIL;
    IOleLink* link = LinkOf(key);
    if (!link)
        return E_FAIL;
    if (available)
        *available = owner->link_source_available ? TRUE : FALSE;
    if (selected)
        *selected = owner->selection ? TRUE : FALSE;
    // The outputs are emptied before the link is asked for its source, so a failure of
    // GetSourceMoniker or GetSourceDisplayName leaves the caller nulls and nothing to free.
    for (LPSTR* text : {name, full_type, short_type})
        if (text)
            *text = nullptr;
    if (file_length)
        *file_length = 0;
    IMoniker* moniker = nullptr;
    HRESULT hr = link->GetSourceMoniker(&moniker);
    if (FAILED(hr)) {
        link->Release();
        return hr;
    }
    LPOLESTR full = nullptr, brief = nullptr, shown = nullptr;
    if (FAILED(owner->object->GetUserType(USERCLASSTYPE_FULL, &full)))
        full = nullptr;
    if (FAILED(owner->object->GetUserType(USERCLASSTYPE_SHORT, &brief)))
        brief = nullptr;
    const ULONG file_part = FilePartLength(moniker);
    if (moniker)
        moniker->Release();
    hr = link->GetSourceDisplayName(&shown);
    link->Release();
    if (FAILED(hr)) {
        CoTaskMemFree(full);
        CoTaskMemFree(brief);
        return hr;
    }
    size_t max = 0;
    for (LPOLESTR text : {shown, full, brief})
        if (text)
            max = std::max(max, wcslen(text));
    for (LPOLESTR text : {shown, full, brief})
        AnsiInPlace(text, max);
    // The dialog frees the texts with the task allocator.
    if (name)
        *name = reinterpret_cast<LPSTR>(shown);
    else
        CoTaskMemFree(shown);
    if (full_type)
        *full_type = reinterpret_cast<LPSTR>(full);
    else
        CoTaskMemFree(full);
    if (short_type)
        *short_type = reinterpret_cast<LPSTR>(brief);
    else
        CoTaskMemFree(brief);
    if (file_length)
        *file_length = file_part;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE LinkContainerSite::OpenLinkSource(DWORD)
{
    if (!owner)
        return E_FAIL;
    QWROIACTIVATION open{};
    owner->Activate(&open);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE LinkContainerSite::UpdateLink(DWORD key, WINBOOL, WINBOOL)
{
    IOleLink* link = LinkOf(key);
    if (!link)
        return E_FAIL;
    link->Release();
    // The link above served only to check the key; the update goes through the object. Any answer
    // but S_OK, a failure included, leads to Update.
    if (owner->object->IsUpToDate() == S_OK)
        return S_OK;
    const HRESULT hr = owner->object->Update();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT STDMETHODCALLTYPE LinkContainerSite::CancelLink(DWORD key)
{
    IOleLink* link = LinkOf(key);
    if (!link)
        return E_FAIL;
    const HRESULT hr = link->SetSourceMoniker(nullptr, CLSID_NULL);
    link->Release();
    return hr;
}

// Returns 0 when the object is not a link, when the update worked and after the dialogs have
// closed. Only a missing object or a site that gives no window is reported as an error.
long Control::UpdateLinksDialog()
{
    if (!object)
        return kCtlNoObject;
    IOleLink* held = nullptr;
    if (FAILED(object->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&held))) || !held)
        return 0;
    held->Release();
    HWND owner = nullptr;
    const SiteAnswer a = Ask(&IROIControlSite::Window, &owner);
    if (!a.handled)
        return FAILED(a.result) ? static_cast<long>(a.result) : kCtlSiteWindow;
    std::string caption = container_name ? container_name->Text() : "";
    if (OleUIUpdateLinksA(&link_container, owner, caption.data(), 1))
        return 0;
    const INT_PTR pressed = DialogBoxParamA(DialogModule(), MAKEINTRESOURCEA(kLinksInvalidDialog), owner,
                                            LinksInvalidProc, 0);
    // Any other result, including the -1 of a dialog that could not be created, skips the link
    // editor and still ends in 0.
    if (pressed == kLinksButton) {
        OLEUIEDITLINKSA edit{};
        edit.cbStruct = sizeof edit;
        edit.dwFlags = kEditLinksNoCancelLink;
        edit.hWndOwner = owner;
        edit.lpOleUILinkContainer = &link_container;
        OleUIEditLinksA(&edit);
    }
    return 0;
}

}  // namespace qw::ole
