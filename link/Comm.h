#pragma once
// TComm: the one object through which the programs talk to the unit. One port, one
// transaction at a time: frame a payload, write it, classify the unit's answer.

#include "link/LinkCounters.h"
#include "link/Port.h"
#include "link/TokenRule.h"

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <memory>

enum BR { BR9600, BR19200, BR38400 };

class TComm : public QObject {
    Q_OBJECT
public:
    using BR = ::BR;
    static constexpr BR BR9600 = ::BR9600;
    static constexpr BR BR19200 = ::BR19200;
    static constexpr BR BR38400 = ::BR38400;

    // Values of State.
    enum : int {
        Sending = 2,       // frame built, no outcome yet
        Acknowledged = 3,  // 0x06 received
        TimedOut = 4,      // nothing (complete) in time
        Refused = 5,       // 0x05 received, or a bad answer
        Answered = 6,      // good answer frame; data in rxBuffer(), count in EmpfAnz
        OpenFailed = 20,   // port not opened, or its device went away (see lost())
        NotSent = 21,      // sent without the session token: refused, nothing written (TokenRule.h)
    };

    static constexpr int RxBufferSize = 40;
    static constexpr int RxStoredMax = 36;      // answer data plus checksum byte
    static constexpr int MaxPayload = 138;      // fills the transmit buffer when every byte is escaped
    static constexpr int AnswerWindowMs = 500;
    static constexpr int ByteExtensionMs = 25;
    static constexpr int MaxExtendingBytes = 80;  // a line that never stops sending cannot hold us for ever

    explicit TComm(QObject* parent = nullptr);
    ~TComm() override;

    int Com = 0;
    // A device path given instead of a port number (-com /dev/ttyUSB0); empty: Com's device.
    QString Device;
    BR Baudrate = BR19200;
    int State = 0;
    int Repeat = 0;
    int EmpfAnz = 0;

    // (Re)opens Device, or else the port numbered Com; with neither (Com <= 0) it only
    // closes. Failure: State 20.
    void Open();
    // The device Open() uses: Device, or Com's device.
    QString deviceName() const;
    // How users name it: "COM3", or the device path.
    QString portLabel() const;
    // The next received byte 0..255, or -1. Never blocks.
    int ReadByte();
    // One transaction; outcome in State, EmpfAnz and rxBuffer(). The caller holds the
    // session token (TokenRule.h); `where` names the caller when it does not.
    void Send(const uint8_t* payload, int len, CallSite where = CallSite());
    void Send(const QByteArray& payload, CallSite where = CallSite());

    // Last answer: data bytes, then the unit's checksum byte; zeros when emptied.
    const uint8_t* rxBuffer() const { return rx_; }
    // True while a transaction waits for the unit (the line's own state; whether an action
    // may start is SessionToken::available).
    bool waiting() const { return waiting_; }
    bool isOpen() const;

    // What the line did so far (LinkCounters.h); read in the line's thread.
    const LinkCounters& counters() const { return counters_; }
    // The session found the unit again after a loss.
    void countReconnect() { ++counters_.reconnects; }

    // The session token: an action (or a background transaction) runs. Taken and given
    // back through SessionToken only; the rule of who takes it is in UnitSession.h.
    bool actionRunning() const { return actions_ > 0; }

    // True from the moment the open device went away (unplugged, hung up) until the next
    // successful Open(). Meanwhile Send writes nothing, waits for nothing and leaves State
    // 20, so every caller's retries end at once.
    bool lost() const { return lost_; }
    // True exactly once per loss: whoever gets it tells the user (LinkLostText).
    bool takeLossReport();

    // Tests and the port search: the port object Open() uses, and a factory for extra
    // (trial) ports. Refused while a transaction waits.
    void setPort(std::unique_ptr<Port> port);
    void setPortFactory(PortFactory factory);
    std::unique_ptr<Port> newPort() const;
    Port* port() const { return port_.get(); }

signals:
    // The device went away. May be emitted inside a wait: connect queued.
    void linkLost();
    // The last token was given back: nothing runs any more.
    void actionsEnded();

private:
    void markLost();
    bool checkLost();
    void plainCommand();
    void dataRequest();
    void emptyRx();

    std::unique_ptr<Port> port_;
    PortFactory factory_;
    QByteArray tx_;
    uint8_t rx_[RxBufferSize] = {};
    bool waiting_ = false;
    bool lost_ = false;
    bool lossReported_ = false;
    int actions_ = 0;
    // Nothing runs and nothing waits: the token may be taken.
    bool idle() const { return actions_ == 0 && !waiting_; }
    friend class SessionToken;

    // Stale answers: see Comm.cpp.
    bool writeFrame(qint64* deadline, bool* settled);
    void markUnsettled(bool afterFailure = true);
    bool awaitQuietLine();
    int restOfAnswer(int stored, int escapes) const;
    bool unsettled_ = false;
    bool unsettledByFailure_ = false;
    // The counters; the frame that last went unanswered (its next write is a repeat).
    void heardUnit();
    void unanswered();
    LinkCounters counters_;
    QByteArray lastUnanswered_;
    qint64 unsettledAtMs_ = 0;
};
