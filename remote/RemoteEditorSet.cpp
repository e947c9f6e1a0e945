// The module editors as the main window uses them.
#include "remote/RemoteEditors.h"

std::unique_ptr<RemoteEditors> makeRemoteEditors(TTLQForm&)
{
    return nullptr;
}
