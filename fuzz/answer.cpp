// Arbitrary bytes from the line into the answer recognition, through the in-memory port.
// First input byte: bit 0 picks a plain command instead of a data request, bits 1-3 the
// pacing of the bytes. The rest is what the unit sends back.
#include "link/UnitSession.h"
#include "link/Comm.h"
#include "link/Commands.h"
#include "link/FakePort.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const QByteArray reply(reinterpret_cast<const char*>(data + 1), int(size - 1));

    std::shared_ptr<FakeLine> line;
    auto port = FakePort::answering(
        [&reply](const QByteArray& w) { return w == "Start" ? QByteArray() : reply; }, &line);
    line->byteTimeUs = ((mode >> 1) & 7) * 300;
    TComm comm;
    comm.setPort(std::move(port));
    comm.Com = 1;
    comm.Open();
    comm.Repeat = 1;
    SessionToken token = SessionToken::join(comm);
    comm.Send((mode & 1) ? Cmd::prepareBlock(7) : Cmd::memRead(0x5C000));

    const bool known = comm.State == 3 || comm.State == 4 || comm.State == 5 || comm.State == 6;
    const bool countOk = comm.EmpfAnz >= 0 && comm.EmpfAnz < TComm::RxStoredMax;
    const uint8_t* rx = comm.rxBuffer();
    for (int i = TComm::RxStoredMax; i < TComm::RxBufferSize; ++i)
        if (rx[i] != 0) {
            std::fprintf(stderr, "byte stored beyond 36\n");
            std::abort();
        }
    if (!known || !countOk) {
        std::fprintf(stderr, "State %d EmpfAnz %d\n", comm.State, comm.EmpfAnz);
        std::abort();
    }
    return 0;
}
