#pragma once
// One 16-byte read of the unit's memory or smart card, the one routine of every transfer
// that reads: the request up to `tries` times until the unit answers with all 16 data
// bytes, which go to `out`. A short answer never counts as the data read (it would leave
// stale bytes in the caller's copy).
#include <QByteArray>

#include <cstdint>

class LinkGate;
class TComm;

// Whether a short answer is asked again within the tries (the configuration's reads) or
// ends the read (the panel's: an answer is an answer).
enum class ShortAnswer { AskAgain, Fails };

bool readSixteen(TComm& comm, const QByteArray& request, int tries, uint8_t* out,
                 ShortAnswer shortAnswer = ShortAnswer::Fails);
// The same through a link gate: nothing is sent while it is closed, and that is no read.
bool readSixteen(LinkGate& gate, const QByteArray& request, int tries, uint8_t* out,
                 ShortAnswer shortAnswer = ShortAnswer::Fails);
