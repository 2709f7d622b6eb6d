/* Inside remote/: the SSL service provider's global properties and the registration of a script's
 * SSL callback class, shared by the provider's built-ins and the SSL callback pseudo-component. */
#ifndef QW_REMOTE_SSL_CALLBACK_H
#define QW_REMOTE_SSL_CALLBACK_H

#include <string>
#include <vector>

#include "objects/objects.h"

namespace qw::remote {

/* Codes of the provider's operations. */
constexpr long kSslDone = 0;
constexpr long kSslUnknownProperty = -1;  /* set: not known; get: refused */
constexpr long kSslPropertyRefused = -2;
constexpr long kSslRefused = -3;          /* value refused, no callback class, or no values */
constexpr long kSslNoProvider = -10;      /* no ORB or provider, or another failure */
constexpr long kSslBadArgument = -11;

/* A registered callback class: both markers hold a fixed value while the record lives. */
struct SslRegistration {
    unsigned long marker;
    obthis* session;
    unsigned long class_handle;
    char class_name[41];
    unsigned long end_marker;
};

/* Sets a global property of the provider (the session finds a "callbackimpl" class); a code. */
long ssl_set_global_property(obthis* s, const char* name, const char* value);
/* The values of a global property; a code. */
long ssl_get_global_property(obthis* s, const char* name, std::vector<std::string>* values);

/* A new live record, or null without memory. */
SslRegistration* ssl_register_callback(obthis* s, unsigned long class_handle, const char* class_name);
/* "QW80SSLCB:" and 8 lower-case hexadecimal digits naming the record. */
std::string ssl_registration_handle(const SslRegistration* record);
/* The live record a handle names, or null for a malformed handle or one that names no record this
 * process registered and has not released. */
SslRegistration* ssl_find_registration(const char* handle);
/* Clears the markers and frees a live record (nothing for another pointer). */
void ssl_release_registration(SslRegistration* record);

}  // namespace qw::remote

#endif
