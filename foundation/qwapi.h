/* Calling convention and linkage of every exported entry of the runtime.
 * Every public header declares its entries as  QW_EXTERN_C  type QWAPI name(args);
 * the DLL's .def file lists the undecorated name with its fixed ordinal. */
#ifndef QW_FOUNDATION_QWAPI_H
#define QW_FOUNDATION_QWAPI_H

#define QWAPI __stdcall

#ifdef __cplusplus
#define QW_EXTERN_C extern "C"
#define QW_EXTERN_C_BEGIN extern "C" {
#define QW_EXTERN_C_END }
#else
#define QW_EXTERN_C
#define QW_EXTERN_C_BEGIN
#define QW_EXTERN_C_END
#endif

#endif
