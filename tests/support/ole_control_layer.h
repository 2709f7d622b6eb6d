// A control layer over the platform's OLE32, put in place of qwcore's control object for one test
// through the control table's exchange: the container the grid's OLE code needs, driving real OLE
// objects (the stand-in servers of standins/oleservers in the tests). Create keeps the creation
// record; SetBinary loads the object from a compound-file image (OleLoad from a storage on an
// ILockBytes over the block's bytes) and GetBinary saves it the same way (OleSave) into locked
// global memory; Show draws it with OleDraw; Insert loads the object of a template file's class
// from the file's storage and InsertClass makes one of a ProgID (OleCreate); Activate runs the
// verb; SetDisplayName calls SetHostNames; the in-place calls answer what the test scripts. An
// advise sink on every object calls the creation record's callback with code 0 on a view change
// and 10 on a save and, with a site set, the site's Invalidate and its operation 13. Every call
// is recorded with its arguments.
#ifndef QW_TESTS_SUPPORT_OLE_CONTROL_LAYER_H
#define QW_TESTS_SUPPORT_OLE_CONTROL_LAYER_H

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "ole/ole.h"

namespace qwt {

class OleSink;

struct OleControl {
    QWROIINITINFO info{};
    IROIControlSite* site = nullptr;
    IOleObject* object = nullptr;
    IStorage* storage = nullptr;  // the object's storage, in memory
    OleSink* sink = nullptr;
    DWORD connection = 0;
    std::string display_name;
    RECT shown{};
    int shows = 0;
    int display_type = -1, contents_allowed = -1, link_option = -1, drop_target = -1;
};

struct OleCall {
    std::string name;
    OleControl* control;
    std::string arguments;
};

class OleControlLayer {
public:
    OleControlLayer();
    ~OleControlLayer();
    OleControlLayer(const OleControlLayer&) = delete;
    OleControlLayer& operator=(const OleControlLayer&) = delete;

    static OleControlLayer& current();

    std::vector<OleControl*> live;   // controls not destroyed
    std::vector<OleCall> calls;
    // every object the layer loaded or made, kept (with a reference) until the layer goes, so that
    // a test can read what a server received after the grid let go of it
    std::vector<IOleObject*> objects;
    // scripted answers of the in-place calls
    int deactivate_answer = 0;
    int point_answer = 1;
    int is_ocx = 0;

    int Count(const std::string& name) const;
    // the arguments of the last call of that name, or "(none)"
    std::string Arguments(const std::string& name) const;
    OleControl* Last() const { return live.empty() ? nullptr : live.back(); }
    // an interface of the last object made, or null (the caller releases it)
    template <class T>
    T* LastObject(REFIID iid) const
    {
        void* out = nullptr;
        if (objects.empty() || FAILED(objects.back()->QueryInterface(iid, &out)))
            return nullptr;
        return static_cast<T*>(out);
    }

    // A compound-file image of an object (as a blob: a 4-byte size, then the bytes), in memory
    // from new, or null.
    static std::string Image(IUnknown* object);

private:
    QWROI_CONTROL_TABLE previous_{};
    HRESULT ole_ = E_FAIL;
};

} // namespace qwt

#endif
