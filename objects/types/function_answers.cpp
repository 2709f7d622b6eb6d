// The global function search's remembered answers: a session's last answers of ob_func_search by
// name and argument types, kept while the search key (the process's declarations generation,
// session.h, and the session's mode, library list and system type group) is the one they were
// found under. A grid expression searches its function again for every row (a filter keeps the
// call record of its first search while ob_func_search_key answers the same key), and a search
// walks the library list (reading the library's directory where the session does not keep it); the
// answer only changes when declarations do, and every change raises the generation.
// An answer found while the search itself changed declarations (loaded a group) is not kept: the
// next search finds the same under the new generation and keeps that.
// Relies on the session's sub-pool (the rows go with the session) and the generation.
#include "objects/types/types.h"

#include <string.h>

namespace {

// Rows kept per session: the script functions one grid's expressions call are few.
constexpr unsigned long kRows = 32;

struct Answer {
    unsigned long hash;
    char* name;                  // null: an empty row
    unsigned short* arg_types;   // null without arguments
    unsigned long arg_count;
    unsigned long status;
    unsigned short ret_type;
    unsigned long module_id;
    unsigned long where;
    char* library;
    unsigned short group_id;
    unsigned short class_id;
};

unsigned long hash_of(const char* name, const unsigned short* types, unsigned long count)
{
    unsigned long h = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        h = (h ^ *c) * 16777619u;
    for (unsigned long i = 0; i < count; ++i)
        h = (h ^ types[i]) * 16777619u;
    return h;
}

bool same_key(const Answer& a, unsigned long hash, const char* name, const unsigned short* types,
              unsigned long count)
{
    return a.name && a.hash == hash && a.arg_count == count && strcmp(a.name, name) == 0 &&
           (!count || memcmp(a.arg_types, types, count * sizeof(unsigned short)) == 0);
}

}  // namespace

struct OB_FUNC_ANSWERS {
    OB_FUNC_SEARCH_KEY key;
    unsigned long next;  // the row the next new answer takes when all are used
    Answer rows[kRows];
};

namespace {

OB_FUNC_SEARCH_KEY key_of(const obthis* s)
{
    return {ob_declarations_generation(), s->mode, s->liblist, s->system_group};
}

void empty_row(obthis* s, Answer& a)
{
    qwstg_fee(s->storage, a.name);
    qwstg_fee(s->storage, a.arg_types);
    qwstg_fee(s->storage, a.library);
    a = {};
}

// The session's rows, emptied when what they were found under has changed; null without memory.
OB_FUNC_ANSWERS* current_rows(obthis* s)
{
    OB_FUNC_ANSWERS* t = s->func_answers;
    if (!t) {
        t = static_cast<OB_FUNC_ANSWERS*>(qwstg_alc(s->storage, sizeof(OB_FUNC_ANSWERS), s->session_pool));
        if (!t)
            return nullptr;
        memset(t, 0, sizeof *t);
        t->key.generation = ob_declarations_generation() - 1;
        s->func_answers = t;
    }
    const OB_FUNC_SEARCH_KEY key = key_of(s);
    if (!(t->key == key)) {
        for (Answer& a : t->rows)
            if (a.name)
                empty_row(s, a);
        t->key = key;
        t->next = 0;
    }
    return t;
}

char* copy_text(obthis* s, const char* text)
{
    return text ? qwstg_strdup(s->storage, text, s->session_pool) : nullptr;
}

}  // namespace

const OB_FUNC_ANSWER_VIEW* ob_func_answer_find(obthis* s, const char* name, const unsigned short* types,
                                              unsigned long count, OB_FUNC_ANSWER_VIEW* out)
{
    OB_FUNC_ANSWERS* t = current_rows(s);
    if (!t)
        return nullptr;
    const unsigned long hash = hash_of(name, types, count);
    for (const Answer& a : t->rows)
        if (same_key(a, hash, name, types, count)) {
            *out = {a.status, a.ret_type, a.module_id, a.where, a.library, a.group_id, a.class_id};
            return out;
        }
    return nullptr;
}

void ob_func_answer_keep(obthis* s, unsigned long generation, const char* name, const unsigned short* types,
                         unsigned long count, const OB_FUNC_ANSWER_VIEW& answer)
{
    OB_FUNC_ANSWERS* t = current_rows(s);
    if (!t || t->key.generation != generation)
        return;
    Answer* row = nullptr;
    for (Answer& a : t->rows)
        if (!a.name) {
            row = &a;
            break;
        }
    if (!row) {
        row = &t->rows[t->next];
        t->next = (t->next + 1) % kRows;
        empty_row(s, *row);
    }
    Answer a = {hash_of(name, types, count), copy_text(s, name), nullptr, count, answer.status,
                answer.ret_type, answer.module_id, answer.where, copy_text(s, answer.library), answer.group_id,
                answer.class_id};
    if (count) {
        a.arg_types =
            static_cast<unsigned short*>(qwstg_alc(s->storage, count * sizeof(unsigned short), s->session_pool));
        if (a.arg_types)
            memcpy(a.arg_types, types, count * sizeof(unsigned short));
    }
    *row = a;
    if (!row->name || (count && !row->arg_types) || (answer.library && !row->library))
        empty_row(s, *row);
}

void QWAPI ob_func_search_key(obthis* s, OB_FUNC_SEARCH_KEY* key)
{
    if (key)
        *key = s ? key_of(s) : OB_FUNC_SEARCH_KEY{};
}
