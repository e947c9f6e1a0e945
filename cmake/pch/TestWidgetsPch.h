// Precompiled for the test programs with windows: the widgets set and GoogleTest.
// QtTest stays out: its headers read the per-folder QT_TESTCASE_* definitions, which
// would make one precompiled header unusable in every other test folder.
#pragma once

#include "WidgetsPch.h"

#include <gtest/gtest.h>
