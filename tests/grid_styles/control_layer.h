// A recording control layer put in place of qwcore's control object for one test: every control
// entry the grid calls is recorded with its arguments; controls are plain records that keep the
// creation record, the site (with a reference), the data loaded and the last draw; answers the
// tests script (the in-place deactivation's result, the point test, whether a control is an
// ActiveX control, the data object handed out).
#ifndef QW_TESTS_GRID_STYLES_CONTROL_LAYER_H
#define QW_TESTS_GRID_STYLES_CONTROL_LAYER_H

#include <windows.h>

#include <string>
#include <vector>

#include "ole/ole.h"

namespace olet {

struct Control {
    QWROIINITINFO info{};
    IROIControlSite* site = nullptr;
    std::string data;          // bytes of the last SetBinary block
    bool has_data = false;
    RECT shown{};
    int shows = 0;
    int display_type = -1, contents_allowed = -1, link_option = -1, drop_target = -1;
    std::string display_name;
    std::vector<std::string> inserts;  // "file:<name>" or "class:<prog id>"
    int activations = 0;
};

struct Call {
    std::string name;
    Control* control;
};

class ControlLayer {
public:
    ControlLayer();
    ~ControlLayer();
    ControlLayer(const ControlLayer&) = delete;
    ControlLayer& operator=(const ControlLayer&) = delete;

    static ControlLayer& current();
    std::vector<Control*> live;  // controls not destroyed
    std::vector<Call> calls;
    int created = 0, destroyed = 0;
    // scripted answers
    int deactivate_answer = 0;
    int point_answer = 1;
    int is_ocx = 0;
    IDataObject* data_object = nullptr;  // handed out with a reference
    bool refuse_create = false;
    // what a call to Show runs inside it (a re-entrant draw)
    void (*inside_show)(Control*) = nullptr;

    int Count(const std::string& name) const;
    Control* Last() const { return live.empty() ? nullptr : live.back(); }

private:
    QWROI_CONTROL_TABLE previous_{};
};

} // namespace olet

#endif
