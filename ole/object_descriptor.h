/* Inside ole/: object descriptors (the OBJECTDESCRIPTOR block that travels with an OLE object on
 * the clipboard and in drags) of an OLE object or of transferred data, the user type name of a
 * class, one format of a data object read into global memory, and the switch of an embedded
 * object between content and icon display. Nothing here shows anything: failures are a null
 * handle or an OLE error. */
#ifndef QW_OLE_OBJECT_DESCRIPTOR_H
#define QW_OLE_OBJECT_DESCRIPTOR_H

#include <windows.h>
#include <ole2.h>

namespace qw::ole {

/* The descriptor's fixed head: the strings start right after it. */
constexpr SIZE_T kDescriptorHead = 52;

/* The user type name of a class into buffer (size in characters): the class key's default
 * value, else "Unknown Type" (for an OLE 1 class the default value of its ProgID key). A null
 * key opens HKEY_CLASSES_ROOT for the call. */
void UserTypeOfClass(REFCLSID id, wchar_t* buffer, int size, HKEY classes_root);

/* One format of the data (GDI medium for CF_BITMAP, metafile picture for CF_METAFILEPICT,
 * global memory otherwise), owned by the caller and left described in *medium; null on any
 * failure. */
HGLOBAL ReadFormat(IDataObject* data, CLIPFORMAT format, DVTARGETDEVICE* device, DWORD aspect, STGMEDIUM* medium);

/* A new descriptor in shared moveable memory; a missing source is the user type. Null when
 * memory runs out. */
HGLOBAL BuildObjectDescriptor(REFCLSID id, DWORD aspect, SIZEL extent, POINTL point, DWORD status,
                              LPCOLESTR user_type, LPCOLESTR source);

/* The descriptor of an object: its user class and type ("Linked ..." and the link's source for a
 * link), the given extent or the view's, its misc status. */
HGLOBAL ObjectDescriptorOf(IOleObject* object, LPCOLESTR source, DWORD aspect, POINTL point, const SIZEL* extent);

/* The descriptor of transferred data: its own "Object Descriptor", else one made from
 * "OwnerLink" or "FileName"; *used receives the clipboard format it came from. */
HGLOBAL DataObjectDescriptor(IDataObject* data, STGMEDIUM* medium, CLIPFORMAT* used);

/* Switches the object's cached presentation to new_aspect (*aspect follows); with DVASPECT_ICON
 * and a METAFILEPICT icon it is stored in the cache, else *must_update (when given) asks the
 * caller to update the object. */
HRESULT SwitchDisplayAspect(IUnknown* object, DWORD* aspect, DWORD new_aspect, HGLOBAL icon, BOOL remove_old,
                            BOOL set_advise, IAdviseSink* sink, BOOL* must_update);

}  // namespace qw::ole

#endif
