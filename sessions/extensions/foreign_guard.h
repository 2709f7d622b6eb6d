// The guard of calls into extension code (foreign_guard.cpp).
#ifndef QW_SESSIONS_EXTENSIONS_FOREIGN_GUARD_H
#define QW_SESSIONS_EXTENSIONS_FOREIGN_GUARD_H

#include <type_traits>

namespace qw::ext {

// Runs body(context); 0 when it returned, else the code of the structured exception that ended
// it (the thread's exception chain put back as it was).
unsigned long guarded_call(void (*body)(void*), void* context);

// The same over a callable; anything it changes must live outside its own frame.
template <class F>
unsigned long guarded(F&& f)
{
    using Body = std::remove_reference_t<F>;
    return guarded_call([](void* c) { (*static_cast<Body*>(c))(); }, const_cast<void*>(static_cast<const void*>(&f)));
}

}  // namespace qw::ext

#endif
