// The build link's walk and the resources it collects, shared by the link, the library and
// executable writers and the reports.
#ifndef QW_DIAGNOSTICS_BUILD_PROJECT_LINK_H
#define QW_DIAGNOSTICS_BUILD_PROJECT_LINK_H

#include "diagnostics/diagnostics.h"

namespace qw::diagnostics {

// The build link of a group and of every group its references reach (each once): 1 linked.
long link_group_for_build(obthis* s, OB_GROUP* group);
// A picture, icon or pointer file: none or a stock name ("...!") is fine; a missing file reports
// 25902; an existing one goes into the resource set. 1, or the reporter's answer.
long check_file_resource(obthis* s, const char* name, OB_GROUP* group);
// A grid object used by the group: looked up along the library list; in a report it becomes an
// item of `report`, in a build a resource "library(object)" with what the grid object uses.
long check_grid_reference(obthis* s, const char* name, OB_GROUP* group, shlist* report);
// The resources of one window or user object group; 1 when every one was found.
long resolve_group_resources(obthis* s, OB_GROUP* group, const char* entry, shlist* report);
// The resources of every window and user object the build link reached and that is not in a
// library deployed by itself: 1 when all were found.
long resolve_resources(obthis* s);

// The library list's own copy of a library name (report items point to it), or null.
const char* library_text(obthis* s, const char* library);
// Appends a report item unless its name begins with '_' or is in the list already.
OB_REPORT_ITEM* add_report_item(obthis* s, shlist* list, const char* library, const char* name, unsigned long kind,
                                unsigned long flags);

}  // namespace qw::diagnostics

#endif
