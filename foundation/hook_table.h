/* The one shape of a hook table: the functions a lower layer calls in a higher one, which the
 * higher layer cannot give at link time (a lower library never links against a higher one).
 * A table is a list of rows written once as an X-macro, each row
 *     X(need, result, name, parameters)
 * where need says whether a run may go on without the row: optional (the caller has a plain
 * path of its own for a missing row, named in the row's comment) or required (the run start
 * checks the row and does not start without it).
 *
 *     #define MY_HOOKS_TABLE(X) X(required, long, start, (obthis * s)) ...
 *     QW_HOOK_ROWS(MY_HOOKS, MY_HOOKS_TABLE)          // the struct of function pointers
 *     qw::foundation::HookTable<MY_HOOKS> g_my_hooks;  // in the owner of the table
 *
 * Every row is filled in one place, the wiring file of the DLL (dlls/<dll>/wiring.cpp), called
 * from process attach. install copies only the non-null rows, so each owner's rows are one
 * statement; exchange and reset serve tests that stand in for an owner. */
#ifndef QW_FOUNDATION_HOOK_TABLE_H
#define QW_FOUNDATION_HOOK_TABLE_H

namespace qw::foundation {

enum class HookNeed { optional, required };

template <class Rows>
class HookTable {
public:
    constexpr HookTable() = default;

    /* Copies the non-null rows of the given table; the others keep what they hold. */
    void install(const Rows& rows)
    {
        Rows::each_row([&](const char*, HookNeed, auto row) {
            if (rows.*row)
                rows_.*row = rows.*row;
        });
    }

    /* Replaces the whole table and answers the previous one (tests put it back). */
    Rows exchange(const Rows& rows)
    {
        Rows previous = rows_;
        rows_ = rows;
        return previous;
    }

    /* Every row empty again. */
    void reset() { rows_ = Rows{}; }

    constexpr const Rows& rows() const { return rows_; }

    /* The name of the first required row that nobody filled, or null when every one is there. */
    const char* missing_required() const
    {
        const char* missing = nullptr;
        Rows::each_row([&](const char* name, HookNeed need, auto row) {
            if (!missing && need == HookNeed::required && !(rows_.*row))
                missing = name;
        });
        return missing;
    }

private:
    Rows rows_{};
};

}  // namespace qw::foundation

#define QW_HOOK_ROW_MEMBER(need, result, name, params) result(*name) params = nullptr;
#define QW_HOOK_ROW_VISIT(need, result, name, params) visit(#name, ::qw::foundation::HookNeed::need, &Self::name);

/* The struct of a table's function pointers (all null at first), with each_row, which calls
 * visit(name, need, pointer to member) once per row in the order of the list. */
#define QW_HOOK_ROWS(Struct, TABLE)                                                                               \
    struct Struct {                                                                                               \
        TABLE(QW_HOOK_ROW_MEMBER)                                                                                 \
        template <class Visit>                                                                                    \
        static void each_row(Visit&& visit)                                                                       \
        {                                                                                                         \
            using Self = Struct;                                                                                  \
            TABLE(QW_HOOK_ROW_VISIT)                                                                              \
        }                                                                                                         \
    };

#endif
