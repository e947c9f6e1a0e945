#pragma once
// The unit's command set: codes, payload builders, try counts and the one retry helper
// every caller uses ("send up to n times until State is x").
//
// Codes below 0x80 are plain commands (answered 0x06 / 0x05); codes from 0x80 up are
// data requests (answered by a data frame). Numbers inside payloads go most significant
// byte first.

#include "link/LinkGate.h"
#include "link/TokenRule.h"

#include <QByteArray>
#include <cstdint>

class TComm;

namespace Cmd {

inline constexpr uint8_t MemWrite = 0x31;
inline constexpr uint8_t PrepareBlock = 0x32;
inline constexpr uint8_t ChipCardWrite = 0x34;
inline constexpr uint8_t KeepAlive = 0x36;
inline constexpr uint8_t SmartCardWrite = 0x37;
inline constexpr uint8_t InputSet = 0x50;
inline constexpr uint8_t ActivationEnd = 0x51;
inline constexpr uint8_t WriteEnd = 0x55;
inline constexpr uint8_t ModulePlace = 0x73;  // second byte 0x01
inline constexpr uint8_t ModuleParam = 0x73;  // second byte 0x02
inline constexpr uint8_t MemRead = 0xB0;
inline constexpr uint8_t CardPresent = 0xB6;
inline constexpr uint8_t SmartCardRead = 0xB7;
inline constexpr uint8_t Identify = 0xF0;
inline constexpr uint8_t GetVersion = 0xF1;
inline constexpr uint8_t GetPermissions = 0xF3;
inline constexpr uint8_t GetActivePreset = 0xF4;

inline constexpr uint8_t ModulePlaceSelector = 0x01;
inline constexpr uint8_t ModuleParamSelector = 0x02;

inline bool isDataRequest(uint8_t code) { return code >= 0x80; }

// Caller tries per command (send, and re-send while State is not the expected one).
inline constexpr int MemWriteTries = 4;
inline constexpr int PrepareBlockTries = 4;
inline constexpr int ChipCardWriteTries = 4;
inline constexpr int WriteEndTries = 2;
inline constexpr int MemReadTries = 4;        // remote
inline constexpr int MemReadTriesConfig = 3;  // configuration program
inline constexpr int CardPresentTries = 4;
inline constexpr int SmartCardReadTries = 4;
inline constexpr int IdentifyTries = 5;
inline constexpr int GetVersionTries = 3;
inline constexpr int GetPermissionsTries = 4;
inline constexpr int GetActivePresetTries = 4;  // after one unchecked send

// Unit memory map of the remote program.
inline constexpr uint32_t PresetAreaHeaderAddress = 0x0005C000;
inline constexpr uint32_t PresetRecordsAddress = 0x0005C010;
inline constexpr uint32_t BusyPollAddress = 0x00050000;
inline constexpr uint8_t PresetBlock = 7;
// Smart-card addresses.
inline constexpr uint16_t CardHeaderAddress = 0x1000;
inline constexpr uint16_t CardHolderAddress = 0x1010;
inline constexpr uint16_t CardPresetsAddress = 0x1030;

// Fixed placement word of the preset activation.
inline constexpr uint32_t FixedPlacementWord = 0xA0000100;

// Module parameter header: 0x80000000 + (block << 18) + (slot << 8).
uint32_t paramHeader(int block, int slot);
// Placement word: the header with bit 28 set as well.
uint32_t placementWord(int block, int slot);

void appendBE16(QByteArray& out, uint16_t v);
void appendBE32(QByteArray& out, uint32_t v);

QByteArray single(uint8_t code);  // KeepAlive, ActivationEnd, WriteEnd, CardPresent, Identify, ...
QByteArray memWrite(uint32_t address, const QByteArray& data);
QByteArray memWrite(uint32_t address, const uint8_t* data, int count);
QByteArray memRead(uint32_t address);
QByteArray prepareBlock(uint8_t block);
QByteArray chipCardWrite(uint16_t offset, const QByteArray& data);
QByteArray smartCardWrite(uint16_t address, const QByteArray& data);
QByteArray smartCardRead(uint16_t address);
QByteArray inputSet(uint32_t inputWord);
QByteArray moduleParam(int block, int slot, uint32_t word);
QByteArray modulePlace(uint32_t word);

}  // namespace Cmd

// Send up to `tries` times until comm.State == state. 0 when reached, 1 otherwise.
int SendUntil(TComm& comm, const QByteArray& payload, int tries, int state,
              CallSite where = CallSite());
// The same through the remote's link gate. With the gate closed nothing is written,
// State keeps its value, and the result is 1: a closed gate never reports success.
int SendUntil(LinkGate& gate, const QByteArray& payload, int tries, int state,
              CallSite where = CallSite());
