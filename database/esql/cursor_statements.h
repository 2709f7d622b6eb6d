/* Opening and fetching cursors and procedures, shared by the declared and the dynamic forms
 * (cursor_statements.cpp). Internal to database/esql. */
#ifndef QW_DATABASE_ESQL_CURSOR_STATEMENTS_H
#define QW_DATABASE_ESQL_CURSOR_STATEMENTS_H

#include "database/esql/statements.h"

namespace qw::esql {

/* Adds the entry, runs the text (substituted through a position table, or through its "?" markers
 * with marker_values, or as it is) on the entry's session and describes it; a failure closes the
 * entry. Without describe the statement is not described (a dynamic INSERT, UPDATE or DELETE).
 * True when the entry stays open. */
bool open_entry(obthis* s, RTDB_CONNECTION* c, OB_RTINST* transaction, const Descriptor& cursor_d, long kind,
                const std::string& text, const Descriptor* positions, const std::vector<HostVar>& inputs,
                const std::vector<OT_DATA_NODE>* marker_values, bool describe);
/* FETCH of the cursor into the output variables. */
long fetch_into(obthis* s, RTDB_CONNECTION* c, OB_RTINST* transaction, const Descriptor& cursor_d,
                const std::vector<HostVar>& outputs, bool from_descriptor);

}  // namespace qw::esql

#endif
