// The main window's traffic with the unit: the link gate, the preset activation
// and the keep-alive tick.
#include "remote/TLQForm.h"

#include "link/Commands.h"

using namespace qor;

void TTLQForm::SendCommand(const uint8_t* payload, int len)
{
    Link.SendCommand(payload, len);
}

void TTLQForm::SendModuleParam(int block, int slot, uint32_t word)
{
    Link.SendModuleParam(block, slot, word);
}

void TTLQForm::SendModulePlace(uint32_t word)
{
    Link.SendModulePlace(word);
}

void TTLQForm::KeepAlive()
{
    // One transaction at a time: a tick that finds one waiting (its own or a
    // transfer's) does nothing.
    if (keepAliveBusy_ || Comm1.busy())
        return;
    keepAliveBusy_ = true;
    Link.SendCommand(Cmd::single(Cmd::KeepAlive));
    keepAliveBusy_ = false;
}

void TTLQForm::ActivatePreset()
{
    const PresetRecord* rec = current();
    if (!rec)
        return;
    Timer1.stop();
    ShowWaitbar(1, 100);
    for (uint32_t v = 0x40000004; v <= 0x40000008; ++v)
        SendModuleParam(3, 0, v);
    for (int i = 0; i < 10; ++i)
        SendModulePlace(Cmd::FixedPlacementWord);
    for (int j = 0; j < ModuleSlots; ++j) {
        ShowWaitbar(unsigned(j + 1), ModuleSlots);
        const int kind = rec->chain(j);
        auto placeAndParam = [&](int block, int word) {
            SendModulePlace(Cmd::placementWord(block, j));
            SendModuleParam(block, j, rec->moduleWord(word));
        };
        switch (kind) {
        case ModExpander: placeAndParam(26, 6); break;
        case ModCompressor: placeAndParam(26, 7); break;
        case ModSub: placeAndParam(31, 0); break;
        case ModPhase: placeAndParam(30, 9); break;
        case ModAgc: placeAndParam(28, 5); break;
        case ModDeesser: placeAndParam(27, 8); break;
        case ModDelay: SendModuleParam(32, 14, rec->moduleWord(10)); break;
        case ModReverb: SendModuleParam(29, 15, rec->moduleWord(11)); break;
        case ModInput: Link.SendCommand(Cmd::inputSet(rec->inputWord())); break;
        case ModEq1:
        case ModEq2:
        case ModEq3:
        case ModEq4: placeAndParam(25, 1 + kind - ModEq1); break;
        case ModLimiter: SendModuleParam(20, 16, rec->moduleWord(19)); break;
        default: break;
        }
    }
    KeepAlive();
    const int failed = SendUntil(Link, Cmd::single(Cmd::GetVersion), Cmd::GetVersionTries, TComm::Answered);
    const uint8_t* a = Comm1.rxBuffer();
    if (!failed && a[0] * 256 + a[1] >= 0x210) {
        Link.SendCommand(Cmd::single(Cmd::ActivationEnd));
    } else {
        for (uint32_t v = 4; v <= 8; ++v)
            SendModuleParam(3, 0, v);
    }
    ShowWaitbar(0, 1);
    Timer1.start();
}
