#pragma once
// The remote program's link gate: every command of the remote goes through here and
// reaches the port only while `connected` is set (decided by the port search, then by
// the unit session as the line goes and comes back).

#include <QByteArray>
#include <cstdint>

class TComm;

class LinkGate {
public:
    explicit LinkGate(TComm& comm) : comm_(comm) {}

    bool connected = false;

    // Sends through TComm when connected; otherwise writes nothing and State keeps its value.
    void SendCommand(const QByteArray& payload);
    // ModuleParam: 73 02, header(block, slot), word; outcome not examined.
    void SendModuleParam(int block, int slot, uint32_t word);
    // ModulePlace: 73 01, word; outcome not examined.
    void SendModulePlace(uint32_t word);

    TComm& comm() const { return comm_; }

private:
    TComm& comm_;
};
