/*
 * Returns the registered host, or a shared do-nothing host while none is registered.
 */
#include "document/documenthost.h"

namespace {

NullDocumentHost noHost;
DocumentHost *registered = nullptr;

} // namespace

DocumentHost *defaultDocumentHost()
{
    return registered ? registered : &noHost;
}

void setDefaultDocumentHost(DocumentHost *host)
{
    registered = host;
}
