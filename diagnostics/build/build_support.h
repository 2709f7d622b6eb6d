// What the deployment steps share: the build request in progress (one process-wide slot, read by
// the project link and the writers), the per-build marks of groups (deployed by themselves, the
// symbol tables the build link bound), the resource set, the progress callback, the copy of a
// listing's entries into a target and the compiler library's code-generation entries.
#ifndef QW_DIAGNOSTICS_BUILD_BUILD_SUPPORT_H
#define QW_DIAGNOSTICS_BUILD_BUILD_SUPPORT_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"

namespace qw::diagnostics {

// The state of the build in progress. The development tools run one build at a time.
struct BuildState {
    OB_BUILD_REQUEST* request = nullptr;
    std::set<unsigned short> deployed;                         // groups of libraries deployed by themselves
    std::map<unsigned short, std::vector<OB_GLBSYM>> symbols;  // symbol tables as the build link bound them
};
BuildState& build_state();
// Begins a build with the request (or none): the marks of an earlier build are dropped.
void begin_build(OB_BUILD_REQUEST* request);

// True when the request's library list marks the library as deployed by itself (flag 1).
bool deployed_by_itself(const OB_BUILD_REQUEST* request, const char* library);

// The resources a build collects: file names, and grid objects as "library(object)"; each once,
// in the order they were found.
struct ResourceSet {
    std::vector<std::string> order;
    std::set<std::string> seen;
    bool add(const std::string& text)  // true when it was new
    {
        if (!seen.insert(text).second)
            return false;
        order.push_back(text);
        return true;
    }
    std::string text() const;  // each followed by "\r\n"
};
ResourceSet* resource_set(obthis* s);
ResourceSet* create_resource_set(obthis* s);
void free_resource_set(obthis* s);

// Sets the phase, entry and library and calls the request's callback: false when it cancels.
bool progress(OB_BUILD_REQUEST* request, long phase, const char* entry, const char* library);

// "%ld 'what'\n" at the build-steps level, the tick count first.
void trace_step(obthis* s, const char* what);

// The group of the session's application class, 0xFFFF when it has none.
unsigned short application_group(obthis* s);

// The duplicates text of a build, at most `limit` bytes (0: none asked).
struct Duplicates {
    std::string text;
    size_t limit = 0;
    void add(const char* entry, const char* library);
};

// True for an entry that goes into a compiled library: not a property entry ("pr..."), not a
// source entry ("sr...") other than the pipeline source ".srp".
bool copied_into_compiled_library(const char* entry);
// Copies the entries that pass the filter from the source library into the open target: an
// entry the target already holds is a duplicate (recorded, skipped); each copy is announced to
// the callback in phase 1 first. false on a cancel or a failed copy.
bool copy_entries(obthis* s, OB_BUILD_REQUEST* request, const std::vector<std::string>& entries,
                  const char* source_library, LMI_LIBRARY* target, Duplicates* duplicates, bool filter = true);
// The names of the entries of a library that match the pattern; false when it does not list.
bool list_entries(obthis* s, const char* library, const char* pattern, std::vector<std::string>* out);

// Reports the request's code-generation message through the build error list.
void report_request_message(obthis* s, const OB_BUILD_REQUEST* request);

// The compiler library's code generator, bound by name; a missing entry answers failure.
void* cm_gen_exe_setup(obthis* s, OB_BUILD_REQUEST* request);
long cm_gen_group_code(obthis* s, OB_BUILD_REQUEST* request, unsigned short group_id);
long cm_gen_finish_up(obthis* s, OB_BUILD_REQUEST* request, long failed);

// Case-blind comparison of two texts.
bool same_text(const char* a, const char* b);
// The text after the first '.' of an entry name ("" when none).
const char* extension_of(const char* entry);
// The entry name up to its first '.'.
std::string class_name_of(const char* entry);
// The lower-cased first letter of an entry's extension (0 when none).
char kind_letter(const char* entry);

}  // namespace qw::diagnostics

#endif
