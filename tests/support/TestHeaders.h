// The system headers that most test files include (GoogleTest and the standard
// library), precompiled once per build and read by every test executable's
// files before their own includes (cmake/Halc.cmake). Only headers that no
// project file changes: a test file still includes what it uses.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>
