/* Inside ole/: small helpers shared by the control object's contents steps (the workers, the
 * transfers, drag and drop): the wait cursor for a long OLE call, a run of a server's code that
 * may throw, and the clipboard formats registered by name. */
#ifndef QW_OLE_CONTENTS_SUPPORT_H
#define QW_OLE_CONTENTS_SUPPORT_H

#include <windows.h>
#include <ole2.h>

namespace qw::ole {

/* The wait cursor for the length of a scope; the previous cursor comes back. */
class WaitCursorScope {
public:
    WaitCursorScope() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursorScope() { SetCursor(previous_); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    HCURSOR previous_;
};

/* A call into a server that may throw: its result, or the given failure for a throw. */
template <class F>
HRESULT ServerCall(F f, HRESULT thrown = E_FAIL)
{
    try {
        return f();
    } catch (...) {
        return thrown;
    }
}

inline CLIPFORMAT NamedFormat(const char* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatA(name)); }

constexpr char kEmbeddedObjectFormat[] = "Embedded Object";
constexpr char kObjectDescriptorFormat[] = "Object Descriptor";
constexpr char kLinkSourceFormat[] = "Link Source";
constexpr char kLinkSourceDescriptorFormat[] = "Link Source Descriptor";
/* The stream that marks a storage holding an ActiveX control and carries its state, and the
 * sub-storage of the control's own storage data. */
constexpr wchar_t kOcxStreamName[] = L"QWOCXSTREAM";
constexpr wchar_t kOcxStorageName[] = L"QWOCXSTORAGE";

}  // namespace qw::ole

#endif
