// The operations are called from the grid engine's module: no exception may leave them.
#ifndef QW_DATABASE_SAVEAS_GUARD_H
#define QW_DATABASE_SAVEAS_GUARD_H

namespace qw::saveas {

// Runs the body and answers its result, or fallback when it throws (out of memory).
template <typename Result, typename Body>
Result guarded(Result fallback, Body body)
{
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

}  // namespace qw::saveas

#endif
