// Google Benchmark and the standard headers the benchmark files share,
// precompiled once per build and read by every benchmark executable's files
// before their own includes (cmake/Halc.cmake). Only headers that no project
// file changes: a benchmark file still includes what it uses.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>
