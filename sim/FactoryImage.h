#pragma once
// The memory of a unit as it leaves the factory: 100 default presets under a
// valid header, the default configuration record, and a smart card with three
// default presets and no holder name. Written from the unit's documented
// formats, not from the programs' code, so a mistake there still shows.

#include <QByteArray>
#include <QDate>

namespace qorsim {

class Simulator;

// Unit memory followed by the card (UnitMemorySize + CardMemorySize bytes);
// `date` goes into both area headers.
QByteArray factoryImage(QDate date);

// Puts the factory image into the simulator's memories (dated today).
void makeFactoryFresh(Simulator& sim);

}  // namespace qorsim
