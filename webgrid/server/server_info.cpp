// The static record that describes the component class to COM: identities, names, threading
// model and the create function of the component object.
#include "webgrid/server/server.h"

namespace qw::webgrid {

namespace {

QWCOMClassInfo g_classes[1] = {{
    &kClsid,
    1,
    {{&kInterfaceId, "Inv_remote_rowframe", 1}},
    "CoClass_nv_remote_rowframe",
    "nv_remote_rowframe",
    "Quillenworks.HTMLRowframe",
    "Quillenworks.HTMLRowframe.9.0",
    {1, 0},
    "9.0",
    nullptr,
    &CreateComponentObject,
}};

QWCOMServerInfo g_server = {
    1,
    nullptr,
    nullptr,
    0,
    0,
    "qwrfweb",
    nullptr,
    1,
    "qwrfweb.dll",
    "Remote Rowframe (HTML Generation)",
    9,
    0,
    &kLibId,
    g_classes,
    &kAppId,
};

}  // namespace

QWCOMServerInfo* server_info()
{
    g_server.module_file = module_file_name();
    g_server.typelib_path = module_file_name();
    return &g_server;
}

}  // namespace qw::webgrid
