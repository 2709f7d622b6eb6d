// The script text of interface (proxy) classes, shared by the generator and the compile driver.
#ifndef QW_DIAGNOSTICS_BUILD_INTERFACE_GENERATION_H
#define QW_DIAGNOSTICS_BUILD_INTERFACE_GENERATION_H

#include <string>

#include "diagnostics/diagnostics.h"

namespace qw::diagnostics {

// A string literal of the script language: the text in double quotes, with the control
// characters, the double quote and the tilde escaped by a tilde.
std::string quoted(const char* text);
// The proxy form of a class's interface, named `interface_name`, whose ProxyName is the proxy
// name (the class's own name when none is given); "" when the class does not resolve.
std::string proxy_form_text(obthis* s, unsigned long handle, const char* interface_name, const char* proxy_name);
// The plain form: the class's own declarations over its direct ancestor.
std::string plain_form_text(obthis* s, unsigned long handle);
// True while the calling thread compiles an interface it generated: that compile applies no
// proxy rule (which would regenerate the same interface again).
bool interface_compile_under_way();

}  // namespace qw::diagnostics

#endif
