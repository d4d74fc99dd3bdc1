// Host front end: parses the command line and runs the program.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("fitness 0.1.0\n");
            return 0;
        }
    }
    return 0;
}
