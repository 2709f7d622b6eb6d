// The type library of the window layer's automation objects, written at installation: the three
// dual interfaces after IDispatch in slot order (window_automation.h), each member returning
// HRESULT with its last out argument as the call's value, so late-bound clients call them by
// name through the objects' IDispatch.
#include "ole/window_automation.h"

#include "ole/dual_type_library.h"

namespace qw::ole {
namespace {

constexpr USHORT kIn = kDualIn, kOut = kDualOut, kRet = kDualRet;

DualLibrary WindowLibrary()
{
    return {L"QuillenworksWindowObjects",
            &kWindowTypeLibrary,
            kWindowLibraryMajor,
            kWindowLibraryMinor,
            kWindowLibraryLocale,
            {
                {L"IFnComRoot",
                 &kWindowRootClass,
                 {
                     {L"Version", {{L"version", VT_R8, kRet}}},
                     {L"GetVersion",
                      {{L"major", VT_I4, kOut},
                       {L"minor", VT_I4, kOut},
                       {L"third", VT_I4, kOut},
                       {L"build", VT_I4, kOut},
                       {L"flags", VT_I4, kOut},
                       {L"ok", VT_BOOL, kRet}}},
                     {L"IsQuillObject", {{L"window", VT_I4, kIn}, {L"ok", VT_BOOL, kRet}}},
                     {L"GetClassName", {{L"window", VT_I4, kIn}, {L"name", VT_BSTR, kRet}}},
                     {L"GetIUnknown", {{L"window", VT_I4, kIn}, {L"unknown", VT_UNKNOWN, kRet}}},
                     {L"GetObject",
                      {{L"window", VT_I4, kIn},
                       {L"classText", VT_BSTR, kIn},
                       {L"object", VT_DISPATCH, kOut},
                       {L"ok", VT_BOOL, kRet}}},
                 }},
                {L"IFnComRowframe",
                 &kWindowRowframeClass,
                 {
                     {L"Attach", {{L"window", VT_I4, kIn}, {L"ok", VT_BOOL, kRet}}},
                     {L"GetCurrentColumn", {{L"column", VT_I4, kRet}}},
                     {L"SetCurrentColumn", {{L"column", VT_I4, kIn}}},
                     {L"GetCurrentRow", {{L"row", VT_I4, kRet}}},
                     {L"SetCurrentRow", {{L"row", VT_I4, kIn}}},
                     {L"GetRowCount", {{L"count", VT_I4, kRet}}},
                     {L"GetBandAtPointer", {{L"band", VT_BSTR, kRet}}},
                     {L"GetItemNumber", {{L"value", VT_R8, kRet}}},
                     {L"GetItemString", {{L"text", VT_BSTR, kRet}}},
                     {L"Describe", {{L"request", VT_BSTR, kIn}, {L"answer", VT_BSTR, kRet}}},
                     {L"GetChild", {{L"name", VT_BSTR, kIn}, {L"child", VT_I4, kOut}, {L"ok", VT_BOOL, kRet}}},
                     {L"GetItemDateTime",
                      {{L"row", VT_I4, kIn},
                       {L"column", VT_I4, kIn},
                       {L"year", VT_I4, kOut},
                       {L"month", VT_I4, kOut},
                       {L"day", VT_I4, kOut},
                       {L"hour", VT_I4, kOut},
                       {L"minute", VT_I4, kOut},
                       {L"second", VT_I4, kOut},
                       {L"microseconds", VT_I4, kOut},
                       {L"ok", VT_BOOL, kRet}}},
                     {L"GetObjectAtPointer", {{L"object", VT_BSTR, kOut}, {L"ok", VT_BOOL, kRet}}},
                     {L"SaveAs",
                      {{L"fileType", VT_I4, kIn},
                       {L"headings", VT_I4, kIn},
                       {L"file", VT_BSTR, kIn},
                       {L"ok", VT_BOOL, kRet}}},
                     {L"SelectRow", {{L"row", VT_I4, kIn}, {L"select", VT_I4, kIn}, {L"ok", VT_BOOL, kRet}}},
                     {L"GetSelectedRow", {{L"row", VT_I4, kOut}, {L"ok", VT_BOOL, kRet}}},
                     {L"IsSelected", {{L"row", VT_I4, kIn}, {L"selected", VT_BOOL, kRet}}},
                     {L"SetAllEvents", {{L"ok", VT_BOOL, kRet}}},
                 }},
                {L"IFnComRte",
                 &kWindowRteClass,
                 {
                     {L"Attach", {{L"window", VT_I4, kIn}, {L"ok", VT_BOOL, kRet}}},
                     {L"LineCount", {{L"count", VT_I4, kRet}}},
                     {L"GetSelection",
                      {{L"line1", VT_I4, kOut},
                       {L"column1", VT_I4, kOut},
                       {L"line2", VT_I4, kOut},
                       {L"column2", VT_I4, kOut},
                       {L"ok", VT_BOOL, kRet}}},
                     {L"SetSelection",
                      {{L"line1", VT_I4, kIn},
                       {L"column1", VT_I4, kIn},
                       {L"line2", VT_I4, kIn},
                       {L"column2", VT_I4, kIn},
                       {L"ok", VT_BOOL, kRet}}},
                     {L"LineLength", {{L"line", VT_I4, kIn}, {L"length", VT_I4, kOut}, {L"ok", VT_BOOL, kRet}}},
                     {L"GetLine", {{L"line", VT_I4, kIn}, {L"text", VT_BSTR, kOut}, {L"ok", VT_BOOL, kRet}}},
                     {L"GetCharFormat",
                      {{L"answer", VT_I4, kOut},
                       {L"value1", VT_I4, kOut},
                       {L"value2", VT_I4, kOut},
                       {L"value3", VT_I4, kOut},
                       {L"value4", VT_I4, kOut},
                       {L"byte1", VT_I4, kOut},
                       {L"byte2", VT_I4, kOut},
                       {L"face", VT_BSTR, kOut},
                       {L"ok", VT_BOOL, kRet}}},
                     {L"SetCaret", {{L"line", VT_I4, kIn}, {L"column", VT_I4, kIn}, {L"ok", VT_BOOL, kRet}}},
                     {L"GetCaret", {{L"line", VT_I4, kOut}, {L"column", VT_I4, kOut}, {L"ok", VT_BOOL, kRet}}},
                     {L"GetCurrentBand", {{L"band", VT_I4, kOut}, {L"ok", VT_BOOL, kRet}}},
                     {L"SetCurrentBand", {{L"band", VT_I4, kIn}, {L"ok", VT_BOOL, kRet}}},
                 }},
            }};
}

}  // namespace

HRESULT WriteWindowTypeLibrary(const std::string& path) { return WriteDualTypeLibrary(path, WindowLibrary()); }

}  // namespace qw::ole
