#pragma once
// What a thread body receives: its Thread and the creator's argument.

class Thread;

struct ThreadArgument {
    Thread* thread;
    void* argument;
};
