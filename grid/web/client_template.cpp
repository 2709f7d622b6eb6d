// The client script template: the "TEMPLATE" resource 400 of the engine's module, loaded once per
// process into a zero-terminated text that the template expander reads.
#include "grid/web/web.h"

#include "grid/view/view.h"

#include <windows.h>

namespace qw::grid::web {

namespace {

constexpr WORD kTemplateId = 400;

std::string load_template()
{
    HMODULE module = rfEngineModule();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kTemplateId), "TEMPLATE");
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    return bytes ? std::string(bytes, SizeofResource(module, found)) : std::string();
}

}  // namespace

const char* rfHtmlClientTemplate()
{
    static const std::string text = load_template();
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace qw::grid::web
