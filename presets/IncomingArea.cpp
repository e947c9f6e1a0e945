/*
 * Checks an incoming internal area. It compares the area's CRC with the header's unless the header
 * carries none, then validates each of the 100 presets in display order and renames the invalid
 * ones. It copies header and area into the image even when checks failed. A card area gets only
 * the per-preset validation.
 */
#include "presets/IncomingArea.h"

#include "presets/Crc16.h"

#include <cstring>

namespace qor {

const AreaMessages UnitAreaMessages = {"Invalid QOR checksum.", "QOR contains no error detection checkworks."};
const AreaMessages FileAreaMessages = {"Invalid Preset File Checksum.",
                                       "Preset file contains no error detection checkworks."};

AreaFindings TakeOverIncomingArea(const AreaHeader& header, std::array<uint8_t, InternalAreaBytes>& area,
                                  const AreaMessages& messages, PresetMemory& memory, TransferUi& ui, bool nameEvery)
{
    AreaFindings findings;
    bool suppressed = false;
    if (!header.hasNoErrorDetection()) {
        // The CRC runs over the whole area from the default start 0xFFFF.
        if (Crc16(area.data(), area.size()) != header.areaCrc()) {
            findings.checksumMismatch = true;
            ui.Error(QString::fromLatin1(messages.checksum));
        }
    } else {
        ui.Warning(QString::fromLatin1(messages.noErrorDetection));
        // With no checksum, invalid presets are named only when nameEvery is set.
        suppressed = true;
    }
    for (int m = 0; m < InternalPresets; ++m) {
        // Display preset m sits at record DisplayToRecord(m), each record PresetRecord::Size bytes
        // further on.
        uint8_t* at = area.data() + DisplayToRecord(m) * PresetRecord::Size;
        PresetRecord r;
        std::memcpy(r.bytes.data(), at, PresetRecord::Size);
        if (ValidatePreset(r)) {
            ++findings.invalidPresets;
            // m counts from 0, so m >= 50 covers presets 51 to 100.
            if (nameEvery || (!suppressed && m >= 50))
                ui.Warning(QStringLiteral("Preset %1 is invalid - set to default!").arg(m + 1));
            r.setName("PRESET " + std::to_string(m + 1));
        }
        // Written back in every case, so a reset record and its new name land in the caller's
        // area.
        std::memcpy(at, r.bytes.data(), PresetRecord::Size);
    }
    memory.internalHeader = header;
    memory.setInternalArea(area.data());
    return findings;
}

std::array<bool, 3> ValidateCardArea(std::array<uint8_t, CardAreaBytes>& area)
{
    std::array<bool, 3> invalid{};
    for (int slot = 0; slot < 3; ++slot) {
        // Card presets use every other record slot, so slot s starts 2 * s records in.
        uint8_t* at = area.data() + slot * 2 * PresetRecord::Size;
        PresetRecord r;
        std::memcpy(r.bytes.data(), at, PresetRecord::Size);
        invalid[slot] = ValidatePreset(r) != 0;
        std::memcpy(at, r.bytes.data(), PresetRecord::Size);
    }
    return invalid;
}

} // namespace qor
