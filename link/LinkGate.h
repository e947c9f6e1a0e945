#pragma once
// A session's link gate: the commands of the panel, the service and qorctl go through
// here and reach the port only while `connected` is set (decided by the port search,
// then by the unit session as the line goes and comes back). The sender holds the
// session token, as for every frame.

#include "link/KeepAlive.h"
#include "link/TokenRule.h"

#include <QByteArray>
#include <cstdint>

class TComm;

class LinkGate {
public:
    explicit LinkGate(TComm& comm) : comm_(comm) {}

    bool connected = false;
    // The line's keep-alive; ticks go out only through an open gate.
    KeepAlive keepAlive{*this};

    // Sends through TComm when connected; otherwise writes nothing and State keeps its value.
    // `where`: the caller, named when it sends without the session token.
    void SendCommand(const QByteArray& payload, CallSite where = CallSite());
    // ModuleParam: 73 02, header(block, slot), word; outcome not examined.
    void SendModuleParam(int block, int slot, uint32_t word,
                         CallSite where = CallSite());
    // ModulePlace: 73 01, word; outcome not examined.
    void SendModulePlace(uint32_t word, CallSite where = CallSite());

    TComm& comm() const { return comm_; }

private:
    TComm& comm_;
};
