/* Registry utilities for tools that browse the COM classes of the machine: class entries read
 * through the registry service of a service context, class records (id, name, image index) and
 * the registry image service that turns icon references (a module file and an icon index) into
 * indexes of an image list, with a cache. COM-style objects as those of service_objects.h. */
#ifndef QW_SESSIONS_SERVICES_REGISTRY_UTILITIES_H
#define QW_SESSIONS_SERVICES_REGISTRY_UTILITIES_H

#include "sessions/services/service_objects.h"

inline constexpr GUID IID_QwRegistryUtilities = {0x00E541AD, 0xAF00, 0x11D1, {0xBB, 0x3E, 0x00, 0x00, 0x86, 0x09, 0x5D, 0xDA}};
inline constexpr GUID IID_QwClassRecord = {0x00E541AE, 0xAF00, 0x11D1, {0xBB, 0x3E, 0x00, 0x00, 0x86, 0x09, 0x5D, 0xDA}};
inline constexpr GUID IID_QwRegistryImageService = {0x00E541AF, 0xAF00, 0x11D1, {0xBB, 0x3E, 0x00, 0x00, 0x86, 0x09, 0x5D, 0xDA}};
/* The services a context gives these objects: the registry (a QwRegistry root), the registry image
 * service, an image list and the system images. */
inline constexpr GUID SID_QwRegistry = {0x00E541AA, 0xAF00, 0x11D1, {0xBB, 0x3E, 0x00, 0x00, 0x86, 0x09, 0x5D, 0xDA}};
inline constexpr GUID SID_QwRegistryImageService = IID_QwRegistryImageService;
inline constexpr GUID SID_QwImageList = {0xC025C04A, 0x9402, 0x11D1, {0x98, 0x47, 0x00, 0x60, 0xB0, 0x1A, 0xC6, 0x97}};
inline constexpr GUID SID_QwSystemImages = {0x64077670, 0xA7C2, 0x11D1, {0xBB, 0x2A, 0x00, 0x00, 0x86, 0x09, 0x5D, 0xDA}};

/* The image list service: slot 11 adds a large and a small icon and answers the image index. */
struct QwImageList : public IUnknown {
    virtual HRESULT __stdcall Reserved3() = 0;
    virtual HRESULT __stdcall Reserved4() = 0;
    virtual HRESULT __stdcall Reserved5() = 0;
    virtual HRESULT __stdcall Reserved6() = 0;
    virtual HRESULT __stdcall Reserved7() = 0;
    virtual HRESULT __stdcall Reserved8() = 0;
    virtual HRESULT __stdcall Reserved9() = 0;
    virtual HRESULT __stdcall Reserved10() = 0;
    virtual HRESULT __stdcall AddIcons(HICON large, HICON small, long* index) = 0;  // 11
};

/* The system images: the image index of a system icon by its index. */
struct QwSystemImages : public IUnknown {
    virtual HRESULT __stdcall GetImageIndex(long icon, long* index) = 0;  // 3
};

struct QwClassRecord : public IUnknown {
    virtual HRESULT __stdcall Get(GUID* id, StringValue** name, long* image) = 0;  // 3: name with a reference
};

struct QwRegistryImageService : public IUnknown {
    /* A module named "system" asks the system images first. */
    virtual HRESULT __stdcall GetImageIndex(StringValue* module, long icon, long* image) = 0;  // 3
};

/* Keys and subkeys are paths below the context's registry; everything is opened for reading. */
struct QwRegistryUtilities : public IUnknown {
    virtual HRESULT __stdcall OpenSubKey(StringValue* key, StringValue* subkey, QwRegistry** out) = 0;   // 3
    virtual HRESULT __stdcall GetString(StringValue* key, StringValue* subkey, StringValue* name,
                                        StringValue** text) = 0;                                         // 4
    virtual HRESULT __stdcall GetClassId(StringValue* key, StringValue* subkey, GUID* id) = 0;           // 5
    virtual HRESULT __stdcall OpenClassKey(const GUID* id, QwRegistry** out) = 0;                        // 6
    /* The class records of the registered classes (below "CLSID"). */
    virtual HRESULT __stdcall ListClasses(long reserved, ValueEnumerator** records) = 0;                 // 7
    /* The address of an entry of a loaded in-process server of the class (never loads one). */
    virtual HRESULT __stdcall GetClassEntryAddress(const GUID* id, StringValue* name, void** address) = 0;  // 8
    virtual HRESULT __stdcall Reserved9(long, long, long, long, long) = 0;                               // 9: 0
};

QW_EXTERN_C_BEGIN
long QWAPI QW_CreateRegistryUtilities(QwServiceContext* context, QwRegistryUtilities** utilities);
long QWAPI QW_CreateRegistryImageService(QwServiceContext* context, QwRegistryImageService** service);
QW_EXTERN_C_END

#endif
