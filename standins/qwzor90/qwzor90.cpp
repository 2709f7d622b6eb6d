// The stand-in support library: properties by component name, set by the test, handed out as the
// server's library does (an array of name and value texts from the caller's allocator), and the
// debugger notifications written to a log.
#include "standins/qwzor90/qwzor90.h"

#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Null until QWZ_SetAllocator is called. While it is null, obGetZorRepPropertyInfo answers -1 even
// for a component that has been set.
QWZ_ALLOCATOR g_allocate = nullptr;
std::map<std::string, std::vector<std::pair<std::string, std::string>>> g_components;
// g_handed keeps the text QWZ_Log returned last, so emptying g_log does not invalidate the
// caller's pointer; the next QWZ_Log call replaces it.
std::string g_log, g_handed;

char* copy(const std::string& text)
{
    char* made = static_cast<char*>(g_allocate(text.size() + 1));
    if (made)
        memcpy(made, text.c_str(), text.size() + 1);
    return made;
}

}  // namespace

extern "C" {

long QWAPI obGetZorRepPropertyInfo(const char* component, QWZ_PROPERTY** properties, long* count)
{
    auto found = g_components.find(component ? component : "");
    if (found == g_components.end() || !g_allocate || !properties || !count)
        return -1;
    const auto& rows = found->second;
    // The extra byte keeps the request above zero when a component has no rows, so a null result
    // means that the allocation failed.
    auto* array = static_cast<QWZ_PROPERTY*>(g_allocate(rows.size() * sizeof(QWZ_PROPERTY) + 1));
    if (!array)
        return -1;
    for (size_t i = 0; i < rows.size(); ++i)
        array[i] = {copy(rows[i].first), copy(rows[i].second)};
    *properties = array;
    *count = static_cast<long>(rows.size());
    return 0;
}

void QWAPI DebugNotify(const char* package, const char* component, void*, void*)
{
    g_log += std::string("notify ") + (package ? package : "") + "/" + (component ? component : "") + "\n";
}

void QWAPI DebugNotifyEvent(void*, void*, long flag) { g_log += "event " + std::to_string(flag) + "\n"; }

void QWAPI QWZ_SetAllocator(QWZ_ALLOCATOR allocator) { g_allocate = allocator; }

void QWAPI QWZ_SetProperties(const char* component, const char* lines)
{
    if (!component || !*component) {
        g_components.clear();
        return;
    }
    // The entry is made even when lines is null or empty. Such a component is then known with a
    // count of 0, instead of being answered with -1.
    auto& rows = g_components[component];
    rows.clear();
    std::string text = lines ? lines : "";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // The first '=' splits the line, so "a=b=c" gives the name "a" and the value "b=c". A line
        // without '=' is dropped.
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            rows.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        // After a last line without a newline, end is text.size(), so start passes the end and the
        // loop stops.
        start = end + 1;
    }
}

const char* QWAPI QWZ_Log(void)
{
    g_handed = g_log;
    g_log.clear();
    return g_handed.c_str();
}

}  // extern "C"
