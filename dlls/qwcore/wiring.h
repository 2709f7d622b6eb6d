/* qwcore's wiring: the one place that fills the hook rows of the runtime's tables (the calls a
 * lower layer makes into a higher one). Process attach calls it first, before the load steps;
 * test programs that link the runtime's libraries directly call it to get the rows the DLL has. */
#ifndef QW_DLLS_QWCORE_WIRING_H
#define QW_DLLS_QWCORE_WIRING_H

namespace qw::qwcore {

/* Fills every row whose owner is built; may be called again (it copies the same rows). */
void install_wiring();

}  // namespace qw::qwcore

#endif
