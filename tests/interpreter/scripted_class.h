// Scripts for the prototypes of a class declared in the test group (give_protos): each gets a
// routine record whose p-code is an assembled listing. The records' own blocks come back when the
// scripts are restored (before the session ends).
#ifndef QW_TESTS_INTERPRETER_SCRIPTED_CLASS_H
#define QW_TESTS_INTERPRETER_SCRIPTED_CLASS_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/class_protos.h"
#include "tests/support/pcode_asm.h"

namespace qwt {

// Sets the record's p-code block as the runtime's own writers of a record's words do: the write
// raises the routine words generation, so that frames kept for the record are made again.
inline void set_code(OB_ROUTINE_REC* record, OB_PCODE_BLK* block)
{
    record->pcode = block;
    ob_routine_words_changed();
}

class Scripts {
public:
    ~Scripts() { restore(); }

    // Gives prototype `index` of the class the script of the listing.
    void give(obthis* s, OB_GROUP* g, unsigned short class_id, unsigned index, const std::string& listing)
    {
        OB_GROUP* where = g;
        unsigned short id = class_id;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s, &where, &id);
        ASSERT_NE(e, nullptr);
        OB_PROTO& p = e->protos[index];
        const char* name = ob_proto_name(g, p);
        // A routine given a script again is declared again, which frees the code its record holds:
        // the record gets back its own block first, so that the runtime frees that one and not the
        // block of the earlier script, which is this object's.
        if (OB_ROUTINE_REC* earlier = ob_fetch_routine(e, p.routine_id, nullptr))
            for (auto given = saved_.begin(); given != saved_.end(); ++given)
                if (given->first == earlier) {
                    set_code(earlier, given->second);
                    saved_.erase(given);
                    break;
                }
        unsigned short rid = 0xFFFF;
        unsigned long st = 9;
        const unsigned short module_id =
            ob_rout_declare(s, g, e, name, nullptr, ob_proto_is_event(p), 0, static_cast<unsigned short>(index), index,
                            &rid, g->pool, 1, &st);
        ASSERT_EQ(st, 0u) << name;
        // The parameters are the routine's first locals.
        if (const unsigned long count = ob_proto_arg_count(p)) {
            const OB_PROTO_ARG* formals = ob_proto_args(g, p);
            ASSERT_EQ(ob_open_routine(s, g, e, module_id), 1);
            for (unsigned long i = 0; i < count; ++i) {
                const std::string local = "arg" + std::to_string(i);
                const unsigned short flags = ob_arg_pass_mode(formals[i]) == OB_PASS_REFERENCE ? 0x0580 : 0x0500;
                ob_local_var_declare(s, local.c_str(), formals[i].type, flags, &st);
            }
            ob_close_routine(s);
        }
        p.routine_id = rid;
        p.module_id = module_id;
        e->vtable[p.vtable_id].routine = rid;
        OB_ROUTINE_REC* record = ob_fetch_routine(e, rid, nullptr);
        ASSERT_NE(record, nullptr);
        code_.push_back(assemble(s, listing));
        saved_.emplace_back(record, record->pcode);
        set_code(record, code_.back()->block());
    }

    void restore()
    {
        for (auto& [record, block] : saved_)
            set_code(record, block);
        saved_.clear();
    }

private:
    std::vector<std::unique_ptr<Routine>> code_;
    std::vector<std::pair<OB_ROUTINE_REC*, OB_PCODE_BLK*>> saved_;
};

}  // namespace qwt

#endif
