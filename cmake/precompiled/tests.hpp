// Precompiled into every test program: the headers of the library build, and GoogleTest.
#pragma once

#include "cmake/precompiled/common.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
