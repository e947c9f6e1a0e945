#pragma once
// The real serial port with a line that goes dead after a number of frames written.
// While dead, waiting costs no real time (the port's clock jumps), so the long retry
// chains of a silent unit run in milliseconds.
#include "link/Port.h"

class SilencingPort : public Port {
public:
    SilencingPort(std::unique_ptr<Port> inner, int writesBeforeSilence)
        : inner_(std::move(inner)), left_(writesBeforeSilence)
    {
        connect(inner_.get(), &Port::readyRead, this, &Port::readyRead);
    }
    bool open(const QString& device) override { return inner_->open(device); }
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    bool configure(int baud) override { return inner_->configure(baud); }
    void clearInput() override { inner_->clearInput(); }
    bool write(const QByteArray& bytes) override
    {
        if (left_ <= 0) {
            left_ = -1;
            return true;
        }
        --left_;
        return inner_->write(bytes);
    }
    int readByte() override { return dead() ? -1 : inner_->readByte(); }
    qint64 bytesAvailable() const override { return dead() ? 0 : inner_->bytesAvailable(); }
    void waitForInput(int ms) override
    {
        if (dead()) skipped_ += ms;
        else inner_->waitForInput(ms);
    }
    qint64 nowMs() const override { return inner_->nowMs() + skipped_; }
    QString errorString() const override { return inner_->errorString(); }

    // Dead from the first write past the count (that write is dropped).
    bool dead() const { return left_ < 0; }

private:
    std::unique_ptr<Port> inner_;
    int left_;
    qint64 skipped_ = 0;
};
