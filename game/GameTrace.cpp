/*
 * Appends trace lines to one file that any thread may write to. A line first tests an atomic flag
 * without locking, then takes the mutex that guards the file pointer. Open and Close change both
 * under that mutex, and a second Open closes the earlier file and restarts the frame count at 0.
 */
#include "game/GameTrace.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/os/OSThread.h"

namespace {

std::mutex traceLock;
std::FILE* traceFile = nullptr;
std::atomic<bool> traceOpen{false};
std::atomic<unsigned long> framesPresented{0};

}  // namespace

bool GameTrace::Open(const char* path) {
    std::lock_guard<std::mutex> lock(traceLock);
    if (traceFile != nullptr) std::fclose(traceFile);
    traceFile = std::fopen(path, "w");
    framesPresented = 0;
    traceOpen = traceFile != nullptr;
    return traceFile != nullptr;
}

void GameTrace::Close() {
    std::lock_guard<std::mutex> lock(traceLock);
    if (traceFile != nullptr) std::fclose(traceFile);
    traceFile = nullptr;
    traceOpen = false;
}

bool GameTrace::IsOpen() { return traceOpen.load(std::memory_order_relaxed); }

void GameTrace::Line(const std::string& text) {
    if (!IsOpen()) return;
    const char* name = OSGetThreadName(OSGetCurrentThread());
    if (name == nullptr || name[0] == '\0') name = "main";
    std::lock_guard<std::mutex> lock(traceLock);
    // Close may have run between the unlocked test above and taking the lock, so the pointer is
    // tested again.
    if (traceFile == nullptr) return;
    std::fprintf(traceFile, "%lu %s %s\n", framesPresented.load(), name, text.c_str());
    // Flushing line by line keeps what was written so far if the program crashes.
    std::fflush(traceFile);
}

void GameTrace::AppendArgument(std::string& line, const char* text) {
    line += " \"";
    line += text != nullptr ? text : "";
    line += "\"";
}

void GameTrace::AppendArgument(std::string& line, int value) { line += " " + std::to_string(value); }

void GameTrace::AppendArgument(std::string& line, bool value) { line += value ? " true" : " false"; }

void GameTrace::FramePresented() { ++framesPresented; }

unsigned long GameTrace::Frame() { return framesPresented.load(); }
