/* The service object of the platform's Java library (qwjvm90), which QW_CreateJavaVM hands out:
 * the Java calls of the PDF export through FOP, reached by their place in the operation table
 * (counted from 0; the places not used here are reserved). Every operation answers a 32-bit
 * status, negative on failure; out arguments receive Java references. The arguments of a call
 * are one value per parameter of its signature, in order. */
#ifndef QW_GRID_EXPORT_SAVEAS_JAVA_SERVICE_H
#define QW_GRID_EXPORT_SAVEAS_JAVA_SERVICE_H

#include <windows.h>
#include <unknwn.h>

#include "values/values.h"

typedef void* QW_JREF;
/* One argument of a Java call: a reference or an int. */
union QW_JARG {
    QW_JREF ref;
    long i;
};

struct QwJavaVM : public IUnknown { /* 0-2; Release (2) releases the service */
    virtual long __stdcall Reserved3() = 0;
    virtual long __stdcall Reserved4() = 0;
    virtual long __stdcall GetLastErrorText(StringValue** text) = 0; /* 5 */
    virtual long __stdcall Reserved6() = 0;
    virtual long __stdcall Reserved7() = 0;
    virtual long __stdcall DeleteReference(QW_JREF object) = 0; /* 8: an object or a class */
    virtual long __stdcall DeleteString(QW_JREF string) = 0;    /* 9 */
    virtual long __stdcall DeleteArray(QW_JREF array) = 0;      /* 10 */
    virtual long __stdcall Reserved11() = 0;
    virtual long __stdcall FindClass(QW_JREF* cls, const char* name) = 0; /* 12: "/" separators */
    virtual long __stdcall Reserved13() = 0;
    virtual long __stdcall NewString(QW_JREF* string, const char* text) = 0; /* 14 */
    virtual long __stdcall Reserved15() = 0;
    virtual long __stdcall Reserved16() = 0;
    virtual long __stdcall Reserved17() = 0;
    /* 18: the signature is the parameters in parentheses, without a result type */
    virtual long __stdcall NewObjectWith(QW_JREF* object, QW_JREF cls, const char* signature, const QW_JARG* args) = 0;
    virtual long __stdcall NewObject(QW_JREF* object, QW_JREF cls) = 0; /* 19 */
    virtual long __stdcall Reserved20() = 0;
    virtual long __stdcall Reserved21() = 0;
    virtual long __stdcall Reserved22() = 0;
    virtual long __stdcall Reserved23() = 0;
    virtual long __stdcall Reserved24() = 0;
    virtual long __stdcall Reserved25() = 0;
    virtual long __stdcall Reserved26() = 0;
    virtual long __stdcall Reserved27() = 0;
    virtual long __stdcall Reserved28() = 0;
    virtual long __stdcall Reserved29() = 0;
    virtual long __stdcall CallVoidMethod(QW_JREF cls, QW_JREF object, const char* name, const char* signature,
                                          const QW_JARG* args) = 0; /* 30 */
    virtual long __stdcall Reserved31() = 0;
    virtual long __stdcall CallObjectMethod(QW_JREF* result, QW_JREF cls, QW_JREF object, const char* name,
                                            const char* signature, const QW_JARG* args) = 0; /* 32 */
    virtual long __stdcall Reserved33() = 0;
    virtual long __stdcall Reserved34() = 0;
    virtual long __stdcall Reserved35() = 0;
    virtual long __stdcall Reserved36() = 0;
    virtual long __stdcall CallStaticObjectMethod(QW_JREF* result, QW_JREF cls, const char* name,
                                                  const char* signature, const QW_JARG* args) = 0; /* 37 */
    virtual long __stdcall CallStaticVoidMethod(QW_JREF cls, const char* name, const char* signature,
                                                const QW_JARG* args) = 0;                   /* 38 */
    virtual long __stdcall GetStaticIntField(long* value, QW_JREF cls, const char* name) = 0; /* 39 */
    virtual long __stdcall Reserved40() = 0;
    virtual long __stdcall NewStringArray(QW_JREF* array, long length) = 0;                   /* 41 */
    virtual long __stdcall SetStringArrayElement(QW_JREF array, long index, QW_JREF string) = 0; /* 42 */
};

/* The Java library's entry (sessions/services forwards to it): the service into *service; the
 * second argument is 0. */
typedef long(__stdcall* QW_CREATE_JAVA_VM)(void* service, void* second);

#endif
