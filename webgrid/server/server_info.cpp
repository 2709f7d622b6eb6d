// The static record that describes the component class to COM: identities, names, threading
// model and the create function of the component object.
#include "webgrid/server/server.h"

namespace qw::webgrid {

const GUID kLibId = {0x9EDE9370, 0xD7D7, 0x11D5, {0xA2, 0x1D, 0x00, 0xC0, 0x4F, 0x60, 0xFA, 0x75}};
const GUID kAppId = {0x9EDE936F, 0xD7D7, 0x11D5, {0xA2, 0x1D, 0x00, 0xC0, 0x4F, 0x60, 0xFA, 0x75}};
const CLSID kClsid = {0x9EDE9371, 0xD7D7, 0x11D5, {0xA2, 0x1D, 0x00, 0xC0, 0x4F, 0x60, 0xFA, 0x75}};
const IID kInterfaceId = {0x9EDE9372, 0xD7D7, 0x11D5, {0xA2, 0x1D, 0x00, 0xC0, 0x4F, 0x60, 0xFA, 0x75}};
const IID kInstanceId = {0x3D326056, 0x5AB3, 0x11D1, {0x92, 0x81, 0x00, 0xA0, 0x24, 0x77, 0x12, 0xF1}};
const IID kObjectControlId = {0x51372AEC, 0xCAE7, 0x11CF, {0xBE, 0x81, 0x00, 0xAA, 0x00, 0xA2, 0xFA, 0x25}};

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
