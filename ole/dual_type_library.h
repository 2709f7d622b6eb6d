/* Inside ole/: the type libraries qwcore writes at installation, each a set of dual interfaces
 * on IDispatch described by a table: per interface its methods in slot order, per method its
 * parameters in order. Every method returns HRESULT; an out parameter is a pointer to its type,
 * and the one marked as the return value is what a late-bound call answers. Member ids count
 * from 1 in slot order. */
#ifndef QW_OLE_DUAL_TYPE_LIBRARY_H
#define QW_OLE_DUAL_TYPE_LIBRARY_H

#include <windows.h>
#include <oaidl.h>

#include <optional>
#include <string>
#include <vector>

namespace qw::ole {

constexpr USHORT kDualIn = PARAMFLAG_FIN, kDualOut = PARAMFLAG_FOUT, kDualRet = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

struct DualParameter {
    const wchar_t* name;
    VARTYPE vt;
    USHORT flags; /* kDualIn, kDualOut or kDualRet */
};
struct DualMethod {
    const wchar_t* name;
    std::vector<DualParameter> parameters;
};
struct DualInterface {
    const wchar_t* name;
    const GUID* id;
    std::vector<DualMethod> methods;
};
struct DualLibrary {
    const wchar_t* name;
    const GUID* id;
    WORD major;
    WORD minor;
    std::optional<LCID> lcid; /* none: the library keeps the default locale */
    std::vector<DualInterface> interfaces;
};

/* Writes the library to the file (made anew); the first failure's HRESULT, else S_OK. */
HRESULT WriteDualTypeLibrary(const std::string& path, const DualLibrary& library);

}  // namespace qw::ole

#endif
