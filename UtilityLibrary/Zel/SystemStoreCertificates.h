#pragma once
#include <openssl/x509.h>

namespace Kestrel::Zel {

// Adds the currently valid certificates of the current user's Windows
// system store storeName ("Root", "CA") to store. A store that does not open
// adds nothing.
void AddSystemStoreCertificates(const wchar_t* storeName, X509_STORE* store);

}  // namespace Kestrel::Zel
