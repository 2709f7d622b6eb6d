/* Shared inside the pipeline: the keyword tables of the syntax, allocation of descriptions in the
 * record's storage, the failure helpers and the texts. Not a front door. */
#ifndef QW_DATABASE_PIPELINE_INTERNAL_H
#define QW_DATABASE_PIPELINE_INTERNAL_H

#include <string>

#include "database/pipeline/messages.h"
#include "database/pipeline/pipeline.h"
#include "foundation/hook_table.h"

namespace qw::pipeline {

extern qw::foundation::HookTable<DP_HOOKS> g_hooks;

/* ---- keyword tables */
struct TypeKeyword {
    const char* keyword;
    int32_t code;
};
/* The column type keywords in search order ("int" twice: read as 6, code 11 written as "int"). */
extern const TypeKeyword kTypeKeywords[18];
/* The type code of a keyword (case-insensitive), or 0. */
int32_t type_of_keyword(const char* keyword);
/* The keyword of a type code, or null (22 has none). */
const char* keyword_of_type(int32_t code);
/* The bind type of a column type. */
int32_t bind_type_of(int32_t type);
extern const char* const kOptionKeywords[5];
/* The declared argument type of a keyword (case-insensitive), or 0; its keyword. */
int argument_type_of(const char* keyword);
const char* argument_keyword(int type);

/* ---- storage of the record */
char* dup(DPinfo* r, const char* text);
char* dup(DPinfo* r, const std::string& text);
void free_text(DPinfo* r, char*& text);
void* alloc_zero(DPinfo* r, size_t size);
/* A zeroed description with room for count columns and the spare one. */
DPtable* new_table(DPinfo* r, long count);
/* Frees a column's texts (not its buffers). */
void free_column_texts(DPinfo* r, DPcolumn& column);

/* ---- texts and failures */
/* The text of a message of the table (the module's string resource when it has one). */
std::string message(long id);
/* Sets status, side and the record's error text. */
void fail(DPinfo* r, long status, char side, const std::string& text);
/* A database failure of a session: its status and message, with the side. */
void fail_session(DPinfo* r, DBI_SESSION* s, char side);

/* ---- defaults */
/* The sentinel of a "today" default bind: the writers replace it by the current date and time. */
bool is_today(const void* default_bind);
/* Gives each not-null, not-excluded destination column its default bind. */
void set_default_binds(DPinfo* r);

/* ---- the error grid stand-in */
void close_error_grid(DPinfo* r);

}  // namespace qw::pipeline

#endif
