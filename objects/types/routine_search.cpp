// Routine lookup: exact prototype matching, overload resolution by the cost of passing each actual
// value to each formal argument, the statuses with their precedence, the ancestor consistency
// check, the function search (application, global functions, system functions) and the lookups
// of an instance's routine by name.
//
// A class's vtable rows name the defining class and its prototype index; every search visits the
// rows in vtable order, so a descendant's override is seen at its ancestor's slot.
//
// Relies on class resolution and the hierarchy of this folder and on the vtable readers.
#include "objects/types/types.h"
#include "objects/instances/instances.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Upper bound for the loops that follow Super links, so that a chain that leads back into itself
// still ends.
constexpr unsigned kMaxChain = OB_MAX_SLOTS;

// A class id means something only within its group, so the two travel as a pair, and two classes
// are the same when both parts agree after resolve().
struct ClassRef {
    OB_GROUP* group;
    unsigned short id;
};

// Rewrites the group and id in place to the class they lead to. OB_NO_CLASS fails before the
// resolver is asked, and any answer but 1 counts as failure.
bool resolve(obthis* s, ClassRef& c) { return c.id != OB_NO_CLASS && ob_class_indirect(s, &c.group, &c.id) == 1; }

// Takes the pair by value, so whatever ob_get_class_entry writes back to the group and id stays in
// this copy and the caller's reference is unchanged.
OB_CLASS_ENTRY* entry_of(obthis* s, ClassRef c) { return ob_get_class_entry(s, &c.group, &c.id); }

// Covers the null checks for the entry, its slot and its record together, so code behind a true
// answer reads e->record without testing it again.
bool is_class_kind(const OB_CLASS_ENTRY* e)
{
    return e && e->slot && ob_slot_kind(*e->slot) == OB_SLOT_CLASS && e->record;
}

// The class space bits must be neither all clear, which is a simple type, nor all set, which
// category() turns into kInvalid.
bool is_class_type(unsigned short t) { return (t & OB_CLASS_SPACE_MASK) && (t & OB_CLASS_SPACE_MASK) != OB_CLASS_SPACE_MASK; }

// Simple types compare by code, class types by the class they resolve to (each in its own group).
bool same_type(obthis* s, OB_GROUP* ga, unsigned short a, OB_GROUP* gb, unsigned short b)
{
    // With at least one simple type the plain codes decide, and a simple code can't equal a class
    // type because the class space bits differ.
    if (!is_class_type(a) || !is_class_type(b))
        return a == b;
    ClassRef x = {ga, a}, y = {gb, b};
    const bool rx = resolve(s, x), ry = resolve(s, y);
    // A class that resolves can't be the same as one that does not.
    if (rx != ry)
        return false;
    // When neither resolves, the ids as passed are compared, and they count as equal only inside
    // the same group. The arguments are used here rather than x and y, which the resolver was free
    // to write to.
    return rx ? x.group == y.group && x.id == y.id : ga == gb && a == b;
}

// ---- the cost model ----
enum Category { kNumeric, kText, kUntyped, kClass, kOther, kInvalid };

// The type codes the cost model treats specially. A simple code not in this list ends up as kOther
// and matches itself or kAny.
enum : unsigned short {
    kVoid = 0, kInt = 1, kLong = 2, kReal = 3, kDouble = 4, kDecimal = 5, kString = 6, kAny = 8,
    kUint = 9, kUlong = 10, kChar = 18, kLonglong = 20
};

// Gives the position of a type in kNumericCost, for rows and columns alike. category() calls a
// type numeric by this same test, so a kNumeric actual has a row from 0 to 7; a formal may still
// give -1 and must be tested.
int numeric_column(unsigned short t)
{
    switch (t) {
    case kInt: return 0;
    case kLong: return 1;
    case kReal: return 2;
    case kDouble: return 3;
    case kDecimal: return 4;
    case kUint: return 5;
    case kUlong: return 6;
    case kLonglong: return 7;
    default: return -1;
    }
}

// Row: the actual type, column: the formal type, both in the order int, long, real, double,
// decimal, uint, ulong, longlong.
constexpr unsigned short kNumericCost[8][8] = {
    {0, 2, 4, 5, 6, 1, 3, 7}, {6, 0, 2, 3, 4, 5, 1, 7}, {6, 4, 0, 1, 2, 5, 3, 7}, {6, 4, 2, 0, 1, 5, 3, 7},
    {6, 4, 2, 1, 0, 5, 3, 7}, {6, 2, 3, 4, 5, 0, 1, 7}, {6, 1, 2, 3, 4, 5, 0, 7}, {7, 5, 2, 3, 1, 6, 4, 0},
};

Category category(unsigned short t)
{
    // Has to come before the kClass test: a type with all class space bits set would pass that one
    // too.
    if ((t & OB_CLASS_SPACE_MASK) == OB_CLASS_SPACE_MASK)
        return kInvalid;
    if (t & OB_CLASS_SPACE_MASK)
        return kClass;
    if (numeric_column(t) >= 0)
        return kNumeric;
    if (t == kString || t == kChar)
        return kText;
    if (t == kVoid || t == kAny)
        return kUntyped;
    return kOther;
}

// One actual argument, prepared once per search so that its class chain is not walked again for
// each candidate. The chain is filled for kClass only, and bounds points into the caller's
// descriptor, which must outlive the search.
struct Actual {
    Category cat;
    bool variable, array;
    unsigned short type;
    unsigned long dims;
    const long* bounds;
    std::vector<ClassRef> chain;  // the class itself, then its Supers while they are classes
};

// What the cost functions need of a declared argument. The group is kept because a class type in a
// prototype is an id of the prototype's own group, not of the caller's.
struct Formal {
    unsigned short type;
    bool array;
    OB_GROUP* group;  // the prototype's group
};

// An array formal of the any type refuses a scalar. The other three combinations, an array passed
// to a plain any included, cost OB_COST_ANY.
unsigned short any_cost(bool formal_array, bool actual_array)
{
    return formal_array && !actual_array ? OB_COST_NO_MATCH : OB_COST_ANY;
}

// The cost is the distance in the hierarchy: with the actual's chain C, B, A, a formal C costs 0,
// B costs 1 and A costs 2. Nearer ancestors therefore win the overload. A formal below the actual
// class costs OB_COST_DESCENDANT plus its distance.
unsigned short class_cost(obthis* s, const Formal& f, const Actual& a)
{
    // The chain is empty for an actual that is not a class; testing it here also makes a.chain[0]
    // below valid.
    if (!is_class_type(f.type) || f.array != a.array || a.chain.empty())
        return OB_COST_NO_MATCH;
    ClassRef fc = {f.group, f.type};
    if (!resolve(s, fc))
        return OB_COST_NO_MATCH;
    for (size_t i = 0; i < a.chain.size(); ++i)
        if (a.chain[i].group == fc.group && a.chain[i].id == fc.id)
            return static_cast<unsigned short>(i);
    // The formal class may be a descendant of the actual one.
    ClassRef c = fc;
    // Climbs from the formal class towards the actual one. Steps start at 1, so a formal that is a
    // direct child of the actual class costs OB_COST_DESCENDANT + 1.
    for (unsigned steps = 1; steps < kMaxChain; ++steps) {
        OB_CLASS_ENTRY* e = entry_of(s, c);
        if (!is_class_kind(e))
            break;
        c = {c.group, e->record->super};
        // A Super that can't be resolved, or is not of the class kind, ends the climb as a
        // mismatch.
        if (!resolve(s, c) || !is_class_kind(entry_of(s, c)))
            break;
        if (c.group == a.chain[0].group && c.id == a.chain[0].id)
            return static_cast<unsigned short>(OB_COST_DESCENDANT + steps);
    }
    return OB_COST_NO_MATCH;
}

// 0 means an exact fit, a higher number a less welcome conversion, and OB_COST_NO_MATCH rules the
// candidate out. By-reference arguments go through here as well; overload_search then narrows what
// it accepts for them.
unsigned short cost_of(obthis* s, const Formal& f, const Actual& a)
{
    const bool F = f.array, A = a.array;
    switch (a.cat) {
    case kNumeric: {
        if (f.type == kAny)
            return any_cost(F, A);
        const int col = numeric_column(f.type), row = numeric_column(a.type);
        // The table is not symmetric: an int passed to a long formal is row 0, column 1 and costs
        // 2, while a long passed to an int formal is row 1, column 0 and costs 6. Scalar and array
        // don't mix.
        return col >= 0 && F == A ? kNumericCost[row][col] : OB_COST_NO_MATCH;
    }
    case kText:
        if (f.type == kAny)
            return any_cost(F, A);
        // A char fits a char formal of the same shape at 0 and a plain string at 1. The string
        // case does not look at the actual's shape, so a char array goes to a plain string at 1
        // too.
        if (a.type == kChar) {
            if (f.type == kChar && F == A)
                return 0;
            return f.type == kString && !F ? 1 : OB_COST_NO_MATCH;
        }
        // An array of strings fits an array of strings and nothing else, apart from the any type
        // handled above.
        if (A)
            return f.type == kString && F ? 0 : OB_COST_NO_MATCH;
        if (f.type == kString && !F)
            return 0;
        // A plain string prefers a string formal (0), then a char array (1), then a single char
        // (2).
        if (f.type == kChar)
            return F ? 1 : 2;
        return OB_COST_NO_MATCH;
    case kUntyped:
        // The type of an untyped value is not known here, so it goes to every formal, array or
        // not. A formal of the any type is an exact fit and wins over a typed one.
        return f.type == kAny ? 0 : OB_COST_ANY;
    case kOther:
        if (f.type == kAny)
            return any_cost(F, A);
        return f.type == a.type && F == A ? 0 : OB_COST_NO_MATCH;
    case kClass:
        if (f.type == kAny)
            return any_cost(F, A);
        return class_cost(s, f, a);
    default:
        return OB_COST_NO_MATCH;
    }
}

// The dimensions of a by-reference array argument against the formal's declared bounds.
bool dimensions_match(const OB_GROUP* g, const OB_PROTO_ARG& formal, const Actual& a)
{
    // A formal that is not an array has no bounds to compare and fails.
    if (!(formal.flags & 1))
        return false;
    const OB_CONPOOL* pool = g && g->typedefs ? g->typedefs->conpool : nullptr;
    const unsigned long at = formal.array & OB_CONST_OFFSET_MASK;
    // The offset is tested against the pool size first, so the subtraction can't wrap. The
    // definition must lie wholly in the remaining bytes before any of it is read.
    if (!pool || at >= pool->size || !qw::types::arraydef_whole(pool->data + at, pool->size - at))
        return false;
    const unsigned char* definition = pool->data + at;
    const bool bounded = qw::types::arraydef_bounded(definition);
    // With one side unbounded, both must be: an unbounded formal takes an actual without
    // dimensions, and a bounded one refuses it.
    if (!bounded || !a.dims)
        return !bounded && !a.dims;
    const unsigned long dims = qw::types::arraydef_dimensions(definition);
    if (dims != a.dims || !a.bounds)
        return false;
    // Dimensions count from 1 and bounds holds lower and upper in pairs, so dimension 2 is
    // compared with bounds[2] and bounds[3].
    for (unsigned long d = 1; d <= dims; ++d)
        if (qw::types::arraydef_lower(definition, d) != a.bounds[2 * d - 2] ||
            qw::types::arraydef_upper(definition, d) != a.bounds[2 * d - 1])
            return false;
    return true;
}

bool name_in(const char* name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (ob_names_equal(name, n))
            return true;
    return false;
}

// Replaces the status only when its present value is listed in over. That is how the precedence
// works: a status left out of the list outranks the new one and stays.
void raise_status(unsigned long* status, unsigned long to, std::initializer_list<unsigned long> over)
{
    for (unsigned long from : over)
        if (*status == from) {
            *status = to;
            // Stops at the first hit, so the value just written is not itself compared with the
            // rest of the list.
            return;
        }
}

// Event names carry a leading '+' in the prototypes. With event_flag 1, "clicked" becomes
// "+clicked", and a name that already has the mark is left alone. A null name counts as empty.
std::string sought_name(const char* name, long event_flag)
{
    std::string n = name ? name : "";
    if (event_flag == 1 && (n.empty() || n[0] != '+'))
        n.insert(n.begin(), '+');
    return n;
}

// Builds the argument nodes; false when a type cannot be read (status 3).
bool build_actuals(obthis* s, const OB_ARG_DESCRIPT* args, unsigned long count, std::vector<Actual>& out)
{
    out.reserve(count);
    for (unsigned long i = 0; i < count; ++i) {
        const OB_ARG_DESCRIPT& d = args[i];
        Actual a = {category(d.type), (d.flags & OB_ACTUAL_VARIABLE) != 0, (d.flags & OB_ACTUAL_ARRAY) != 0,
                    d.type, d.dims, d.bounds, {}};
        // One unreadable type fails the whole call, because no candidate could be costed at that
        // position.
        if (a.cat == kInvalid)
            return false;
        if (a.cat == kClass) {
            // The type is an id in the group its descriptor names, which can differ from one
            // argument to the next.
            ClassRef c = {ob_types_group(s, d.group_id), d.type};
            if (!resolve(s, c))
                return false;
            for (unsigned n = 0; n < kMaxChain; ++n) {
                OB_CLASS_ENTRY* e = entry_of(s, c);
                // The class goes in before its Super is looked at, so the chain of a class
                // argument has at least one element and element 0 is the class itself.
                a.chain.push_back(c);
                if (!is_class_kind(e) || e->record->super == OB_NO_CLASS)
                    break;
                ClassRef up = {c.group, e->record->super};
                // A Super that is named but can't be resolved fails the build. A shortened chain
                // would turn a fit with an ancestor into a mismatch without any sign of the cause.
                if (!resolve(s, up))
                    return false;
                if (!is_class_kind(entry_of(s, up)))
                    break;
                c = up;
            }
        }
        out.push_back(std::move(a));
    }
    return true;
}

// The best candidate so far. Only vtable_id tells whether it can be used: after a tie it is -2
// while the other fields still describe the earlier candidate.
struct Found {
    long vtable_id = -1;  // -2: ambiguous
    OB_GROUP* group = nullptr;
    unsigned short class_id = OB_NO_CLASS;
    unsigned short proto_index = OB_NO_INDEX;
};

// Compares one candidate's costs with the best ones: 1 better (cheaper somewhere, dearer nowhere),
// -1 worse (dearer somewhere, cheaper nowhere), 0 neither (equal, or cheaper at one position and
// dearer at another: ambiguous).
int compare_costs(const std::vector<unsigned short>& costs, const std::vector<unsigned short>& best)
{
    // Both vectors have one cost per actual. Against a best of {1, 2}, costs {0, 2} give 1, {1, 3}
    // give -1 and {0, 3} give 0. No sum is formed, so a gain at one position can't make up for a
    // loss at another.
    bool cheaper = false, dearer = false;
    for (size_t i = 0; i < costs.size(); ++i) {
        if (costs[i] < best[i])
            cheaper = true;
        else if (costs[i] > best[i])
            dearer = true;
    }
    return cheaper && !dearer ? 1 : dearer && !cheaper ? -1 : 0;
}

// Sends every vtable row through event kind, name, access, argument count and costs in that order,
// and keeps the cheapest. The caller sets the status to OB_PROTO_FOUND first: here it stands for
// "no failure seen yet", and each rejected row may raise it to the reason it failed.
Found overload_search(obthis* s, ClassRef cls, const char* name, long event_flag, long context,
                      const std::vector<Actual>& actuals, unsigned long* status)
{
    Found found;
    OB_CLASS_ENTRY* e = entry_of(s, cls);
    if (!is_class_kind(e) || !e->vtable)
        return found;
    const std::string sought = sought_name(name, event_flag);
    const size_t w = actuals.size();
    // Starting from OB_COST_NONE_YET lets the first candidate go through the same comparison as
    // later ones.
    std::vector<unsigned short> best(w, OB_COST_NONE_YET), costs(w);
    bool found_varlist = false;
    for (unsigned vid = 0; vid < e->record->vtable_rows; ++vid) {
        const OB_VTABLE_ROW& row = e->vtable[vid];
        if (row.proto == OB_NO_INDEX)
            continue;
        OB_GROUP* pg = nullptr;
        const OB_PROTO* p = ob_vtable_row_proto(s, row, &pg);
        if (!p)
            continue;
        // A routine of the other kind, event or not, is passed over without a trace in the status.
        if (ob_proto_is_event(*p) != (event_flag == 1))
            continue;
        const char* pname = ob_proto_name(pg, *p);
        if (!ob_names_equal(pname, sought.c_str())) {
            // Replaces nothing but OB_PROTO_FOUND, so another routine's name can't hide that an
            // earlier row had the right name and failed for a better reason.
            raise_status(status, OB_PROTO_NO_ROUTINE, {OB_PROTO_FOUND});
            continue;
        }
        // For these functions of the system group the access check runs with context 0, whatever
        // context the caller passed.
        long ctx = context;
        if (event_flag != 1 && pg == s->system_group &&
            name_in(sought.c_str(), {"get1dlowerbound", "getindirectarrayupperbound", "getindirectarray2upperbound",
                                     "getindirectarray3upperbound"}))
            ctx = 0;
        if (!ob_is_class_member_accessable(s, ob_proto_access(*p), ctx, pg != cls.group, 0)) {
            raise_status(status, OB_PROTO_NOT_ACCESSIBLE, {OB_PROTO_FOUND, OB_PROTO_NO_ROUTINE});
            continue;
        }
        const size_t u = ob_proto_arg_count(*p);
        // One missing actual is still allowed, since the last formal may be a variable list that
        // takes nothing. With three formals, two actuals go on and one is rejected; the exact
        // count is settled after the pairing.
        if (w + 1 < u) {
            raise_status(status, OB_PROTO_ARG_COUNT, {OB_PROTO_FOUND, OB_PROTO_NO_ROUTINE, OB_PROTO_NOT_ACCESSIBLE});
            continue;
        }
        const OB_PROTO_ARG* formals = ob_proto_args(pg, *p);
        if (u && !formals)
            continue;
        // The comparison skips a leading '+'. For these three names the by-reference rules below
        // are relaxed, because they take arrays of any element type and any bounds.
        const bool array_function = name_in(pname + (pname[0] == '+'), {"lowerbound", "upperbound", "setnull"});
        bool dropped = false, varlist = false, exact = true;
        const size_t paired = u < w ? u : w;
        for (size_t i = 0; i < paired && !dropped; ++i) {
            const OB_PROTO_ARG& fa = formals[i];
            const Formal f = {fa.type, (fa.flags & 1) != 0, pg};
            const Actual& a = actuals[i];
            unsigned short cost;
            const unsigned mode = ob_arg_pass_mode(fa);
            if (mode == OB_PASS_VARLIST) {
                // Swallows this and every later actual.
                varlist = true;
                // With formals (int, variable list) and four actuals, positions 1 to 3 all get
                // OB_COST_VARLIST. The remaining costs must be written, as the vector still holds
                // those of the previous row.
                for (size_t k = i; k < w; ++k)
                    costs[k] = OB_COST_VARLIST;
                exact = false;
                break;
            }
            if (mode == OB_PASS_REFERENCE) {
                // Written directly, not through raise_status. The OB_PROTO_ARG_TYPE raised below
                // does not list the by-reference statuses, so the more precise reason survives.
                if (!a.variable) {
                    *status = OB_PROTO_REF_NOT_VARIABLE;
                    cost = OB_COST_NO_MATCH;
                } else {
                    cost = cost_of(s, f, a);
                    // The type fits exactly, but for an array the declared bounds must fit as
                    // well, except in the three array functions.
                    if (cost == 0) {
                        if (a.array && !array_function && !dimensions_match(pg, fa, a))
                            cost = OB_COST_NO_MATCH;
                    } else if (cost == OB_COST_ANY) {
                        // A value that would fit by way of the any type is refused by reference,
                        // again except in the three array functions.
                        if (!array_function) {
                            *status = OB_PROTO_REF_TYPE;
                            cost = OB_COST_NO_MATCH;
                        }
                    } else if (a.cat != kClass || (a.array && cost >= OB_COST_DESCENDANT)) {
                        *status = OB_PROTO_REF_TYPE;
                        // The routine works on the caller's own variable, so a conversion is not
                        // accepted: an int variable passed to a long reference costs 2 and is
                        // dropped. Class arguments get here only as arrays whose cost is
                        // OB_COST_DESCENDANT or more.
                        cost = OB_COST_NO_MATCH;
                    } else if (cost >= OB_COST_DESCENDANT) {
                        // Tells a formal that is a descendant of the actual class from one that is
                        // unrelated. Both are refused, but with different statuses. A formal that
                        // is an ancestor costs less than OB_COST_DESCENDANT and passes.
                        ClassRef fc = {pg, fa.type};
                        *status = resolve(s, fc) && entry_of(s, fc) && cost != OB_COST_NO_MATCH ? OB_PROTO_REF_DOWNCAST
                                                                                                   : OB_PROTO_REF_TYPE;
                        cost = OB_COST_NO_MATCH;
                    }
                }
            } else {
                cost = cost_of(s, f, a);
            }
            if (cost == OB_COST_NO_MATCH) {
                // The by-reference statuses and OB_PROTO_AMBIGUOUS are missing from this list, so
                // an ordinary type mismatch does not replace them.
                raise_status(status, OB_PROTO_ARG_TYPE,
                             {OB_PROTO_FOUND, OB_PROTO_NO_ROUTINE, OB_PROTO_ARG_COUNT, OB_PROTO_ARG_TYPE,
                              OB_PROTO_NOT_ACCESSIBLE, OB_PROTO_LIBLIST_FAILED, OB_PROTO_ANCESTORS_DIFFER});
                dropped = true;
                break;
            }
            if (cost != 0)
                exact = false;
            costs[i] = cost;
        }
        if (dropped)
            continue;
        // All actuals are used up and the next formal is a variable list, which then takes
        // nothing: two actuals fit (int, int, variable list).
        if (!varlist && paired < u && ob_arg_pass_mode(formals[paired]) == OB_PASS_VARLIST)
            varlist = true;
        // Past this check each of the w costs was set for this row: either there are as many
        // formals as actuals, or a variable list covers the difference. No cost of an earlier row
        // can reach the comparison.
        if (!varlist && w != u) {
            raise_status(status, OB_PROTO_ARG_COUNT, {OB_PROTO_FOUND, OB_PROTO_NO_ROUTINE, OB_PROTO_NOT_ACCESSIBLE});
            continue;
        }
        if (varlist)
            exact = false;
        // Without actuals there are no costs to compare, so each fitting candidate replaces the
        // one before. A routine with no formals is exact and ends the search; one with just a
        // variable list stays until such a routine turns up.
        int verdict = w == 0 ? 1 : compare_costs(costs, best);
        // At equal costs a routine without a variable list is preferred to one with.
        if (verdict == 0 && costs == best && found_varlist && !varlist)
            verdict = 1;
        if (verdict > 0) {
            found = {static_cast<long>(vid), pg, row.class_id, row.proto};
            best = costs;
            found_varlist = varlist;
            // A candidate better than the tied ones settles the tie, so the ambiguity is
            // withdrawn.
            if (*status == OB_PROTO_AMBIGUOUS)
                *status = OB_PROTO_FOUND;
            // Nothing can be cheaper than zero at every position, so the remaining rows are
            // skipped and the first exact fit in vtable order wins.
            if (exact)
                break;
        } else if (verdict < 0) {
            continue;
        } else if (varlist && found.vtable_id == -1) {
            // A variable-list routine that does not beat the starting costs is still taken while
            // nothing else has been found.
            found = {static_cast<long>(vid), pg, row.class_id, row.proto};
            best = costs;
            found_varlist = true;
        } else if (!varlist || found.vtable_id != -1) {
            // Neither of the two is better. The best costs stay as they are, so a later row that
            // beats them can still win.
            found.vtable_id = -2;
            *status = OB_PROTO_AMBIGUOUS;
        }
    }
    // No row left a reason, so the plain "no routine" is reported.
    if (found.vtable_id < 0 && *status == OB_PROTO_FOUND)
        *status = OB_PROTO_NO_ROUTINE;
    // Clears the reasons left behind by rows rejected on the way to the one that was found.
    if (found.vtable_id >= 0)
        *status = OB_PROTO_FOUND;
    return found;
}

// The record owns copies of the name, the types and the library text, all in the session pool, so
// it does not depend on the caller's buffers. ob_del_funccall_info gives them back.
OB_FUNCCALL_INFO* make_info(obthis* s, const char* name, const unsigned short* types, unsigned long count,
                            unsigned short ret_type, unsigned long module_id, unsigned long where,
                            const char* library, unsigned short group_id, unsigned short class_id)
{
    auto* info = static_cast<OB_FUNCCALL_INFO*>(qwstg_alc(s->storage, sizeof(OB_FUNCCALL_INFO), s->session_pool));
    if (!info)
        return nullptr;
    *info = {qwstg_strdup(s->storage, name, s->session_pool), nullptr, count, ret_type, module_id, where,
             library ? qwstg_strdup(s->storage, library, s->session_pool) : nullptr, group_id, class_id};
    if (count) {
        info->arg_types =
            static_cast<unsigned short*>(qwstg_alc(s->storage, count * sizeof(unsigned short), s->session_pool));
        if (info->arg_types)
            std::memcpy(info->arg_types, types, count * sizeof(unsigned short));
    }
    // A copy that could not be made voids the whole record: the parts that were made are released
    // and the caller gets null.
    if (!info->name || (count && !info->arg_types) || (library && !info->library)) {
        ob_del_funccall_info(s, info);
        return nullptr;
    }
    return info;
}

// Resolves a function call against one class: the information, or null with the status merged.
OB_FUNCCALL_INFO* func_in_class(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                const unsigned short* types, const OB_ARG_DESCRIPT* args, unsigned long count,
                                unsigned long where, bool dll_only, unsigned short* ret_type, unsigned long* status)
{
    unsigned short ret = 0, proto_index = OB_NO_INDEX, vtable_id = OB_NO_INDEX;
    unsigned long kind = 0, found_status = OB_PROTO_NO_ROUTINE;
    const char* library = nullptr;
    // Copies, because the search replaces the group and id with those of the class that defines
    // the routine. The record therefore names the defining class, not the one searched.
    OB_GROUP* g = group;
    unsigned short id = class_id;
    const unsigned short module = ob_type_proto_ref(s, &g, &id, name, 0, 0, args, count, &ret, &kind, &library,
                                                    &proto_index, &vtable_id, &found_status);
    if (module == OB_NO_INDEX || (dll_only && kind != OB_IMPL_DLL)) {
        // With dll_only, a miss or a routine of another implementation kind leaves the status
        // alone. Otherwise the reason is merged by rank with what earlier places reported.
        if (!dll_only)
            *status = ob_proto_error_upgrade(s, *status, found_status);
        return nullptr;
    }
    *status = OB_PROTO_FOUND;
    if (ret_type)
        *ret_type = ret;
    return make_info(s, name, types, count, ret, module, where, library, g ? g->id : OB_NO_GROUP, id);
}

}  // namespace

// Every walk over a vtable uses this to get from a row to its prototype. Null means an empty slot,
// a class that can't be read or an index past the class's prototypes, and the group is written
// only on success.
OB_PROTO* ob_vtable_row_proto(obthis* s, const OB_VTABLE_ROW& row, OB_GROUP** group)
{
    if (row.proto == OB_NO_INDEX)
        return nullptr;
    // A system class's slot is one of the session's system type group, whatever the group id.
    OB_GROUP* g = (row.class_id & OB_CLASS_SPACE_MASK) == OB_CLASS_SYSTEM ? s->system_group
                                                                          : ob_types_group(s, row.group_id);
    unsigned short id = row.class_id;
    OB_CLASS_ENTRY* e = g ? ob_get_class_entry(s, &g, &id) : nullptr;
    if (!e || !e->record || row.proto >= e->record->protos || !e->protos)
        return nullptr;
    if (group)
        *group = g;
    // The prototype a row of proto_rows points to takes precedence over the one stored in protos
    // at the same index.
    return e->proto_rows && e->proto_rows[row.proto].proto ? e->proto_rows[row.proto].proto : &e->protos[row.proto];
}

// Null is also the answer for a prototype without arguments, so callers look at the count before
// they take null as a failure.
const OB_PROTO_ARG* ob_proto_args(const OB_GROUP* group, const OB_PROTO& proto)
{
    const unsigned long count = ob_proto_arg_count(proto);
    const OB_CONPOOL* pool = group && group->typedefs ? group->typedefs->arg_pool : nullptr;
    // The offset is checked first so the subtraction can't wrap, and the remaining size is divided
    // rather than the count multiplied, so a huge count can't overflow the check.
    if (!count || !pool || proto.args > pool->size || (pool->size - proto.args) / sizeof(OB_PROTO_ARG) < count)
        return nullptr;
    return reinterpret_cast<const OB_PROTO_ARG*>(pool->data + proto.args);
}

const char* ob_proto_name(const OB_GROUP* group, const OB_PROTO& proto)
{
    return group && group->typedefs ? ob_conpool_text(group->typedefs->conpool, proto.name) : nullptr;
}

// The first match in vtable order fills the outputs and further ones are only counted. A caller
// that needs a single routine has to look at matches, as S_OK is returned for several as well.
long ob_lookup_class_routine_by_name(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                     unsigned short* vtable_id, unsigned long* matches, long* is_event,
                                     unsigned long* arg_count, unsigned short** arg_types, long* varlist)
{
    if (matches)
        *matches = 0;
    if (arg_types)
        *arg_types = nullptr;
    ClassRef c = {group, class_id};
    OB_CLASS_ENTRY* e = resolve(s, c) ? entry_of(s, c) : nullptr;
    if (!is_class_kind(e) || !e->vtable || !name)
        return E_FAIL;
    unsigned long found = 0;
    for (unsigned vid = 0; vid < e->record->vtable_rows; ++vid) {
        OB_GROUP* pg = nullptr;
        const OB_PROTO* p = ob_vtable_row_proto(s, e->vtable[vid], &pg);
        if (!p)
            continue;
        const char* pname = ob_proto_name(pg, *p);
        // An event stored as "+open" is found as "open" and as "+open".
        if (!pname || !(ob_names_equal(pname, name) || (pname[0] == '+' && ob_names_equal(pname + 1, name))))
            continue;
        if (found++ == 0) {
            unsigned long count = ob_proto_arg_count(*p);
            const OB_PROTO_ARG* args = ob_proto_args(pg, *p);
            // A trailing variable list is reported through varlist and left out of the count:
            // (int, long, variable list) gives an arg_count of 2.
            const bool var = count && args && ob_arg_pass_mode(args[count - 1]) == OB_PASS_VARLIST;
            if (var)
                --count;
            if (vtable_id)
                *vtable_id = static_cast<unsigned short>(vid);
            if (is_event)
                *is_event = ob_proto_is_event(*p) ? 1 : 0;
            if (arg_count)
                *arg_count = count;
            if (varlist)
                *varlist = var ? 1 : 0;
            if (arg_types && count && args) {
                // The array comes from QwHeap_malloc and passes to the caller. It is null when
                // there are no counted arguments or the allocation fails, and the result is S_OK
                // all the same.
                auto* types = static_cast<unsigned short*>(QwHeap_malloc(count * sizeof(unsigned short)));
                if (types)
                    for (unsigned long i = 0; i < count; ++i)
                        types[i] = args[i].type;
                *arg_types = types;
            }
        }
    }
    if (matches)
        *matches = found;
    return found ? S_OK : E_FAIL;
}

// Unlike the lookup above, a second match is an error here, and the outputs set by the first are
// cleared again, so an overloaded name yields no routine at all.
long ob_find_unique_class_routine(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                  OB_GROUP** found_group, OB_PROTO_ROW** found_row, long public_only)
{
    constexpr long kNoSuchRoutine = static_cast<long>(0x80040C41);
    constexpr long kSeveral = static_cast<long>(0x80040C44);
    if (found_group)
        *found_group = nullptr;
    if (found_row)
        *found_row = nullptr;
    ClassRef c = {group, class_id};
    OB_CLASS_ENTRY* e = resolve(s, c) ? entry_of(s, c) : nullptr;
    if (!is_class_kind(e) || !e->vtable || !name)
        return kNoSuchRoutine;
    bool found = false;
    for (unsigned vid = 0; vid < e->record->vtable_rows; ++vid) {
        const OB_VTABLE_ROW& row = e->vtable[vid];
        OB_GROUP* pg = nullptr;
        const OB_PROTO* p = ob_vtable_row_proto(s, row, &pg);
        // Rows that are not public are left out before counting, so a public routine stays unique
        // next to a private overload when public_only is set.
        if (!p || (public_only && ob_proto_access(*p) != 0))
            continue;
        const char* pname = ob_proto_name(pg, *p);
        if (!pname || !(ob_names_equal(pname, name) || (pname[0] == '+' && ob_names_equal(pname + 1, name))))
            continue;
        if (found) {
            if (found_group)
                *found_group = nullptr;
            if (found_row)
                *found_row = nullptr;
            return kSeveral;
        }
        found = true;
        unsigned short id = row.class_id;
        OB_CLASS_ENTRY* def = ob_get_class_entry(s, &pg, &id);
        if (found_group)
            *found_group = pg;
        // The row pointer is null when the defining class has no proto_rows, even though the
        // search itself succeeds.
        if (found_row)
            *found_row = def && def->proto_rows ? &def->proto_rows[row.proto] : nullptr;
    }
    return found ? S_OK : kNoSuchRoutine;
}

QW_EXTERN_C_BEGIN

unsigned long QWAPI ob_proto_error_upgrade(obthis*, unsigned long current, unsigned long next)
{
    // Bit k of row n: status n replaces status k.
    static constexpr unsigned short kReplaces[11] = {
        0x000,                                          // 0
        0x001,                                          // 1: 0
        0x003,                                          // 2: 0 1
        0x287,                                          // 3: 0 1 2 7 9
        0x28F,                                          // 4: 0 1 2 3 7 9
        0x29F,                                          // 5: 0 1 2 3 4 7 9
        0x7BF,                                          // 6: all but 6
        0x007,                                          // 7: 0 1 2
        0x2BF,                                          // 8: 0 1 2 3 4 5 7 9
        0x007,                                          // 9: 0 1 2
        0x3BF,                                          // 10: 0 1 2 3 4 5 7 8 9
    };
    // Keeps the index and the shift below within the table; a value above 10 leaves the current
    // status as it is.
    if (next > 10 || current > 10)
        return current;
    // With current 3 and next 4, bit 3 of 0x28F is set and the result is 4. The other way round,
    // bit 4 of 0x287 is clear and 4 stays, so the order of the two calls does not matter for this
    // pair.
    return (kReplaces[next] >> current) & 1 ? next : current;
}

// Compares declarations with each other, not values with formals, so nothing is converted: types
// and array flags must be the same. A different pass mode still matches, but sets difference to 1.
long QWAPI ob_proto_args_match(obthis* s, OB_GROUP* proto_group, const OB_PROTO* proto, OB_GROUP* args_group,
                               const OB_PROTO_ARG* args, unsigned long count, unsigned long* difference)
{
    if (!s || !proto || ob_proto_arg_count(*proto) != count)
        return 0;
    const OB_PROTO_ARG* formals = ob_proto_args(proto_group, *proto);
    if (count && (!formals || !args))
        return 0;
    for (unsigned long i = 0; i < count; ++i) {
        if ((formals[i].flags & 1) != (args[i].flags & 1) ||
            !same_type(s, proto_group, formals[i].type, args_group, args[i].type))
            return 0;
        // A variable list in the prototype can't stand for an ordinary argument, so that pass mode
        // difference is a mismatch.
        if (ob_arg_pass_mode(formals[i]) != ob_arg_pass_mode(args[i])) {
            if (ob_arg_pass_mode(formals[i]) == OB_PASS_VARLIST)
                return 0;
            if (difference)
                *difference = 1;
        }
    }
    return 1;
}

long QWAPI ob_proto_matches(obthis* s, OB_GROUP* proto_group, const OB_PROTO* proto, const char* name,
                            long event_flag, OB_GROUP* args_group, unsigned short ret_type,
                            const OB_PROTO_ARG* args, unsigned long count, unsigned long* difference)
{
    // An exception must not cross the C interface, so the exported functions that catch one turn
    // it into their failure result.
    try {
        if (difference)
            *difference = 0;
        if (!s || !proto || !name)
            return 0;
        const bool event = ob_proto_is_event(*proto);
        // An event_flag other than 0 or 1 accepts events and ordinary routines alike.
        if ((event_flag == 0 && event) || (event_flag == 1 && !event))
            return 0;
        const char* pname = ob_proto_name(proto_group, *proto);
        if (!ob_names_equal(pname, name) && !(event && name[0] != '+' && pname && pname[0] == '+' &&
                                              ob_names_equal(pname + 1, name)))
            return 0;
        // An event sought with event_flag 1 is matched by name alone and its arguments are not
        // compared.
        if ((!event || event_flag != 1) &&
            !ob_proto_args_match(s, proto_group, proto, args_group, args, count, difference))
            return 0;
        // The return type does not prevent a match. A different one sets difference to 2, which
        // replaces a 1 from the pass modes; OB_NO_INDEX as ret_type skips the comparison.
        if (ret_type != OB_NO_INDEX && !same_type(s, proto_group, proto->ret_type, args_group, ret_type) && difference)
            *difference = 2;
        return 1;
    } catch (...) {
        return 0;
    }
}

// Looks through the given rows only, without going to the Supers, and returns the first match. The
// argument types are ids of args_group, which need not be the group of the class.
unsigned short QWAPI ob_prototype_search(obthis* s, OB_PROTO_ROW* rows, unsigned long row_count, OB_GROUP* group,
                                         unsigned short class_id, const char* name, long event_flag,
                                         OB_GROUP* args_group, unsigned short ret_type, const OB_PROTO_ARG* args,
                                         unsigned long count, unsigned long* difference)
{
    try {
        if (!s || !rows)
            return OB_NO_INDEX;
        ClassRef c = {group, class_id};
        if (!resolve(s, c))
            return OB_NO_INDEX;
        // The index is returned as an unsigned short and OB_NO_INDEX means "none", so the loop
        // stops before an index could be taken for it.
        for (unsigned long i = 0; i < row_count && i < OB_NO_INDEX; ++i)
            if (ob_proto_matches(s, c.group, rows[i].proto, name, event_flag, args_group, ret_type, args, count,
                                 difference))
                return static_cast<unsigned short>(i);
        return OB_NO_INDEX;
    } catch (...) {
        return OB_NO_INDEX;
    }
}

long QWAPI ob_find_routine(obthis* s, unsigned long class_handle, long event_flag, const char* name,
                           const char* return_type, unsigned long count, const unsigned short* pass_modes,
                           const char* const* type_names, const unsigned short* array_flags,
                           unsigned long* difference, unsigned short* proto_index, unsigned short* vtable_id)
{
    if (proto_index)
        *proto_index = OB_NO_INDEX;
    if (vtable_id)
        *vtable_id = OB_NO_INDEX;
    try {
        // The handle has the group id in its low 16 bits and the class id in the next 16:
        // 0x00120003 is class 0x12 of group 3.
        const unsigned short group_id = static_cast<unsigned short>(class_handle & 0xFFFF);
        ClassRef c = {s && name ? ob_types_group(s, group_id) : nullptr,
                      static_cast<unsigned short>(class_handle >> 16)};
        OB_CLASS_ENTRY* e = c.group && resolve(s, c) ? entry_of(s, c) : nullptr;
        if (!is_class_kind(e) || !e->proto_rows || (count && (!pass_modes || !type_names)))
            return 0;
        unsigned short ret = 0;
        OB_PROTO_ARG* args = nullptr;
        // Turns the type names into argument records whose type ids belong to the handle's group.
        // That group is passed as args_group below, because resolving the class may have moved c
        // to another one.
        if (!ob_create_proto_args(s, group_id, return_type ? return_type : "", count, pass_modes, type_names,
                                  nullptr, array_flags, &ret, &args))
            return 0;
        unsigned long diff = 0;
        const unsigned short index = ob_prototype_search(s, e->proto_rows, e->record->protos, c.group, c.id, name,
                                                         event_flag, ob_types_group(s, group_id), ret, args, count,
                                                         &diff);
        // Released before the result is looked at, so both outcomes free it.
        if (args)
            qwstg_fee(s->storage, args);
        if (index == OB_NO_INDEX)
            return 0;
        if (difference)
            *difference = diff;
        if (proto_index)
            *proto_index = index;
        if (vtable_id)
            *vtable_id = e->protos[index].vtable_id;
        return 1;
    } catch (...) {
        return 0;
    }
}

// Finds a routine by the exact name and the text of its signature instead of by argument costs.
// Group and class_id receive the resolved class that was searched, while found_group and found_row
// describe the class that defines the routine.
long QWAPI ob_class_proto_search(obthis* s, OB_GROUP** group, unsigned short* class_id, const char* name,
                                 const char* signature, unsigned short* vtable_id, unsigned short* found_group,
                                 OB_PROTO_ROW** found_row, unsigned long* status, long public_only)
{
    try {
        unsigned long st = OB_PROTO_NO_ROUTINE;
        if (s && group && class_id && name) {
            ClassRef c = {*group, *class_id};
            OB_CLASS_ENTRY* e = resolve(s, c) ? entry_of(s, c) : nullptr;
            for (unsigned vid = 0; is_class_kind(e) && e->vtable && vid < e->record->vtable_rows; ++vid) {
                const OB_VTABLE_ROW& row = e->vtable[vid];
                OB_GROUP* pg = nullptr;
                const OB_PROTO* p = ob_vtable_row_proto(s, row, &pg);
                if (!p || (public_only && ob_proto_access(*p) != 0) || !ob_names_equal(ob_proto_name(pg, *p), name))
                    continue;
                // A null or empty signature accepts the first routine with the name.
                if (signature && *signature) {
                    const char* text = ob_conpool_text(pg->typedefs->arg_pool, p->signature);
                    if (!text || std::strcmp(text, signature) != 0) {
                        // Remembers that the name exists with other arguments, which is reported
                        // if no later row fits.
                        st = OB_PROTO_ARG_TYPE;
                        continue;
                    }
                }
                *group = c.group;
                *class_id = c.id;
                if (vtable_id)
                    *vtable_id = static_cast<unsigned short>(vid);
                if (found_group)
                    *found_group = pg->id;
                unsigned short id = row.class_id;
                OB_CLASS_ENTRY* def = ob_get_class_entry(s, &pg, &id);
                if (found_row)
                    *found_row = def && def->proto_rows ? &def->proto_rows[row.proto] : nullptr;
                if (status)
                    *status = OB_PROTO_FOUND;
                return S_OK;
            }
        }
        if (status)
            *status = st;
        return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

// Prepares the actuals, runs the overload search and, on success, moves the caller's group and
// class_id on to the defining class. The index in proto_index counts within that class, while
// vtable_id is the slot in the class that was searched.
OB_PROTO_ROW* QWAPI ob_type_proto_search(obthis* s, OB_GROUP** group, unsigned short* class_id, const char* name,
                                         long event_flag, long context, unsigned long,
                                         const OB_ARG_DESCRIPT* args, unsigned long count, unsigned long* status,
                                         unsigned short* proto_index, unsigned short* vtable_id)
{
    try {
        if (!s || !group || !class_id || !status || (count && !args))
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_type_proto_search");
        ClassRef c = {*group, *class_id};
        if (!resolve(s, c) || !entry_of(s, c))
            return nullptr;
        *status = OB_PROTO_FOUND;
        std::vector<Actual> actuals;
        // The descriptors are read once, before any candidate is seen, so a bad type is reported
        // whatever the name is.
        if (!build_actuals(s, args, count, actuals)) {
            *status = OB_PROTO_ARG_TYPE;
            return nullptr;
        }
        const Found f = overload_search(s, c, name, event_flag, context, actuals, status);
        if (f.vtable_id < 0)
            return nullptr;
        unsigned short id = f.class_id;
        OB_GROUP* g = f.group;
        OB_CLASS_ENTRY* def = ob_get_class_entry(s, &g, &id);
        if (!def || !def->proto_rows)
            return nullptr;
        *group = g;
        *class_id = id;
        if (vtable_id)
            *vtable_id = static_cast<unsigned short>(f.vtable_id);
        if (proto_index)
            *proto_index = f.proto_index;
        return &def->proto_rows[f.proto_index];
    } catch (...) {
        return nullptr;
    }
}

// Looks in the Supers for a routine with the same name and argument types but another pass mode or
// return type, and returns the first such difference: 1 for the pass mode, 2 for the return type.
// 0 means that none was found.
long QWAPI ob_proto_overload_search(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                    long event_flag, unsigned short ret_type, const OB_PROTO_ARG* args,
                                    unsigned long count)
{
    try {
        if (!s)
            return 0;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_proto_overload_search");
        ClassRef c = {group, class_id};
        OB_CLASS_ENTRY* e = resolve(s, c) ? entry_of(s, c) : nullptr;
        for (unsigned n = 0; is_class_kind(e) && n < kMaxChain; ++n) {
            // Steps up before looking, so the class itself is not compared with its own
            // declaration.
            ClassRef up = {c.group, e->record->super};
            if (!resolve(s, up))
                break;
            c = up;
            e = entry_of(s, c);
            if (!e || !e->record || !e->proto_rows)
                continue;
            unsigned long difference = 0;
            // The argument types keep belonging to the group passed in, while c moves up through
            // the ancestors and possibly into other groups.
            if (ob_prototype_search(s, e->proto_rows, e->record->protos, c.group, c.id, name, event_flag, group,
                                    ret_type, args, count, &difference) != OB_NO_INDEX &&
                difference != 0)
                return static_cast<long>(difference);
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

// Adds to the overload search the check that the ancestors agree, and returns the module id that a
// call needs. On failure it returns OB_NO_INDEX with the reason in the status.
unsigned short QWAPI ob_type_proto_ref(obthis* s, OB_GROUP** group, unsigned short* class_id, const char* name,
                                       long event_flag, long context, const OB_ARG_DESCRIPT* args,
                                       unsigned long count, unsigned short* ret_type, unsigned long* kind,
                                       const char** library, unsigned short* proto_index,
                                       unsigned short* vtable_id, unsigned long* status)
{
    try {
        if (!s || !group || !class_id || !status)
            return OB_NO_INDEX;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_type_proto_ref");
        *status = OB_PROTO_NO_ROUTINE;
        if (vtable_id)
            *vtable_id = OB_NO_INDEX;
        if (library)
            *library = nullptr;
        unsigned short vid = OB_NO_INDEX, index = OB_NO_INDEX;
        OB_PROTO_ROW* row =
            ob_type_proto_search(s, group, class_id, name, event_flag, context, 0, args, count, status, &index, &vid);
        if (!row || !row->proto)
            return OB_NO_INDEX;
        const OB_PROTO& p = *row->proto;
        const unsigned long n = ob_proto_arg_count(p);
        // Group and class_id already name the defining class here, so the check starts at its
        // Super and not at the class the caller asked about.
        if (ob_proto_overload_search(s, *group, *class_id, ob_proto_name(*group, p), event_flag, p.ret_type,
                                     ob_proto_args(*group, p), n) != 0) {
            *status = OB_PROTO_ANCESTORS_DIFFER;
            return OB_NO_INDEX;
        }
        if (vtable_id)
            *vtable_id = vid;
        if (proto_index)
            *proto_index = index;
        if (ret_type)
            *ret_type = p.ret_type;
        const unsigned k = ob_proto_kind(p);
        if (kind)
            *kind = k;
        // A library name is given for the two DLL kinds; for the others the output keeps the null
        // set at the start.
        if (library && (k == OB_IMPL_DLL || k == OB_IMPL_SYSDLL))
            *library = ob_conpool_text((*group)->typedefs->conpool, p.library);
        return p.module_id;
    } catch (...) {
        return OB_NO_INDEX;
    }
}

// Classifies how class y stands to class x: 1 for the same class, its primary class or a variable
// block within one group, 2 for a tie by ancestry or primary class across groups, 3 for neither
// and 0 for failure.
long QWAPI ob_get_proto_access_type(obthis* s, OB_GROUP* group_x, unsigned short class_x, OB_GROUP* group_y,
                                    unsigned short class_y)
{
    try {
        ClassRef x = {group_x, class_x}, y = {group_y, class_y};
        if (!s || !resolve(s, x))
            return 0;
        resolve(s, y);
        // A separate copy, as the primary class lookup may change the group and x.group is still
        // needed as it was.
        OB_GROUP* pg = x.group;
        const unsigned short primary = ob_get_primary_class(s, &pg, x.id);
        const bool y_is_x = y.group == x.group && y.id == x.id;
        const bool y_is_primary = primary != OB_NO_CLASS && y.group == pg && y.id == primary;
        // Inside one group ancestry is not asked about: a class related to x only by ancestry gets
        // 3 here.
        if (x.group == y.group) {
            OB_CLASS_ENTRY* e = entry_of(s, x);
            const bool var_block = e && e->slot && ob_slot_kind(*e->slot) == OB_SLOT_VAR_BLOCK;
            return y_is_x || var_block || y_is_primary ? 1 : 3;
        }
        long st = 0;
        if (y_is_x || ob_is_an_ancestor(s, x.group, x.id, y.group, y.id, &st) == 1 || y_is_primary ||
            (primary != OB_NO_CLASS && ob_is_an_ancestor(s, pg, primary, y.group, y.id, &st) == 1))
            return 2;
        return 3;
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C_END

namespace {

// The search itself: the application object's external functions, the global functions along
// the library list, the system functions.
OB_FUNCCALL_INFO* search_function(obthis* s, const char* name, const unsigned short* arg_types, unsigned long count,
                                  unsigned short* ret_type, unsigned long* status)
{
    // The caller knows only the types, so each descriptor is marked as neither a variable nor an
    // array and has no bounds.
    std::vector<OB_ARG_DESCRIPT> args(count);
    for (unsigned long i = 0; i < count; ++i)
        args[i] = {arg_types[i], OB_NO_GROUP, 0, 0, nullptr};
    const OB_ARG_DESCRIPT* a = count ? args.data() : nullptr;
    *status = OB_PROTO_NO_ROUTINE;

    unsigned short appl_class = OB_NO_CLASS;
    // In the application object only external functions in a DLL count. An ordinary routine of the
    // same name is passed over and the search goes on with the global functions.
    if (OB_GROUP* appl = ob_get_appl_info(s, &appl_class); appl && appl_class != OB_NO_CLASS) {
        if (OB_FUNCCALL_INFO* info = func_in_class(s, appl, appl_class, name, arg_types, a, count,
                                                   OB_FUNC_APPLICATION, true, ret_type, status))
            return info;
        *status = OB_PROTO_NO_ROUTINE;
    }

    long group_id = -1;
    unsigned short word = OB_NO_CLASS;
    const unsigned short declaring = ob_global_func_decl_search(s, name, &group_id, &word);
    // This outcome also keeps the system functions from being tried below: with the list unread, a
    // global function of that name can't be ruled out.
    if (s->status == 5)
        *status = OB_PROTO_LIBLIST_FAILED;
    else if (declaring == OB_NO_INDEX || group_id < 0 || word == OB_NO_CLASS)
        *status = OB_PROTO_NO_ROUTINE;
    else if (OB_GROUP* g = ob_types_group(s, static_cast<unsigned short>(group_id)))
        // the function's own class (the declaration's first word) declares it
        if (OB_FUNCCALL_INFO* info = func_in_class(s, g, word, name, arg_types, a, count, OB_FUNC_GLOBAL,
                                                   false, ret_type, status))
            return info;

    // Tried even when a global function of the name exists but does not fit; the two reasons are
    // then merged by rank. OB_PROTO_FOUND without a record means that the record could not be
    // made, so looking further would not help.
    if (*status != OB_PROTO_FOUND && *status != OB_PROTO_LIBLIST_FAILED && s->system_group)
        if (OB_FUNCCALL_INFO* info =
                func_in_class(s, s->system_group, static_cast<unsigned short>(OB_SYSTEM_FUNCTIONS_CLASS), name,
                              arg_types, a, count, OB_FUNC_SYSTEM, false, ret_type, status))
            return info;
    return nullptr;
}

}  // namespace

QW_EXTERN_C_BEGIN

OB_FUNCCALL_INFO* QWAPI ob_func_search(obthis* s, const char* name, const unsigned short* arg_types,
                                       unsigned long count, unsigned short* ret_type, unsigned long* status)
{
    try {
        if (!s || !name || !status || (count && !arg_types))
            return nullptr;
        OB_FUNC_ANSWER_VIEW seen;
        // Failures are remembered as well as hits, so an unknown name does not cost a full search
        // each time.
        if (const OB_FUNC_ANSWER_VIEW* a = ob_func_answer_find(s, name, arg_types, count, &seen)) {
            *status = a->status;
            if (a->status != OB_PROTO_FOUND)
                return nullptr;
            if (ret_type)
                *ret_type = a->ret_type;
            // Each hit gets a record of its own, which the caller deletes just like one from a
            // full search.
            return make_info(s, name, arg_types, count, a->ret_type, a->module_id, a->where, a->library, a->group_id,
                             a->class_id);
        }
        // Read before the search. If declarations change while it runs, the answer is filed under
        // the older generation and not under one it did not see.
        const unsigned long generation = ob_declarations_generation();
        OB_FUNCCALL_INFO* info = search_function(s, name, arg_types, count, ret_type, status);
        // A library list that could not be walked may be walked next time; a record that could
        // not be made says nothing of what was found.
        if (info)
            ob_func_answer_keep(s, generation, name, arg_types, count,
                                {OB_PROTO_FOUND, info->ret_type, info->module_id, info->where, info->library,
                                 info->group_id, info->class_id});
        else if (*status != OB_PROTO_FOUND && *status != OB_PROTO_LIBLIST_FAILED)
            ob_func_answer_keep(s, generation, name, arg_types, count, {*status, 0, 0, 0, nullptr, 0, 0});
        return info;
    } catch (...) {
        return nullptr;
    }
}

// Also takes a record that make_info filled only in part. The members go first, since their
// pointers are read from the record.
void QWAPI ob_del_funccall_info(obthis* s, OB_FUNCCALL_INFO* info)
{
    if (!s || !info)
        return;
    qwstg_fee(s->storage, info->name);
    qwstg_fee(s->storage, info->arg_types);
    qwstg_fee(s->storage, info->library);
    qwstg_fee(s->storage, info);
}

long QWAPI ob_lookup_routine_by_name(obthis* s, OB_RTINST* instance, const char* name, unsigned short* vtable_id,
                                     unsigned long* matches, long* is_event, unsigned long* arg_count,
                                     unsigned short** arg_types, long* varlist)
{
    try {
        unsigned short group_id = OB_NO_GROUP, class_id = OB_NO_CLASS;
        if (!s || !instance)
            return E_FAIL;
        // Turns the instance into a group and class id; from there on it is the same lookup as for
        // a class.
        ob_get_rtinst_class_id(s, instance, &group_id, &class_id);
        return ob_lookup_class_routine_by_name(s, ob_types_group(s, group_id), class_id, name, vtable_id, matches,
                                               is_event, arg_count, arg_types, varlist);
    } catch (...) {
        return E_FAIL;
    }
}

// Calls the entry at index 13 of the function table that the object's first word points to, with
// the object as its argument. The position is fixed, so the order of the functions in that
// interface must not change.
obthis* ob_context_session(void* context)
{
    typedef obthis*(QWAPI * SessionOf)(void*);
    return context ? reinterpret_cast<SessionOf>((*static_cast<void***>(context))[13])(context) : nullptr;
}

// The instance version of ob_find_unique_class_routine. A null context, a null instance and an
// exception give the same code as a name that is not found, so the caller can't tell them apart.
long QWAPI ob_find_unique_routine(void* context, OB_RTINST* instance, const char* name, OB_GROUP** found_group,
                                  OB_PROTO_ROW** found_row, long public_only)
{
    try {
        obthis* s = ob_context_session(context);
        unsigned short group_id = OB_NO_GROUP, class_id = OB_NO_CLASS;
        if (!s || !instance)
            return static_cast<long>(0x80040C41);
        ob_get_rtinst_class_id(s, instance, &group_id, &class_id);
        return ob_find_unique_class_routine(s, ob_types_group(s, group_id), class_id, name, found_group, found_row,
                                            public_only);
    } catch (...) {
        return static_cast<long>(0x80040C41);
    }
}

QW_EXTERN_C_END
