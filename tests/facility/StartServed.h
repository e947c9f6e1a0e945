#pragma once
// A served unit named "studio1" on COM3 of the port folder in use, through its search.
#include "../control/Waiting.h"

#include "facility/ServedUnit.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

inline std::unique_ptr<qor::facility::ServedUnit> startServedOnCom3()
{
    qor::facility::UnitSetup setup;
    setup.name = "studio1";
    setup.searchArgs = {"-com", "3"};
    auto served = std::make_unique<qor::facility::ServedUnit>(setup);
    QSignalSpy started(served.get(), &qor::facility::ServedUnit::started);
    served->start();
    EXPECT_TRUE(waitUntil([&] { return started.count() > 0; }, 20000));
    return served;
}
