// Precompiled for the test programs without windows: the core set and GoogleTest.
#pragma once

#include "CorePch.h"

#include <gtest/gtest.h>
