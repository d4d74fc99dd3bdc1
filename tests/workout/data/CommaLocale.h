#pragma once
// A process locale whose decimal point is a comma, for the readers that must
// ignore it. Uses an installed one; else compiles de_DE from the system's
// locale sources into a temporary folder (LOCPATH). Restores "C" on scope exit.
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace workout_test {

class CommaLocale {
public:
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
            if (Try(name)) return;
        }
        if (std::filesystem::exists("/usr/share/i18n/locales/de_DE")) {
            const std::filesystem::path dir =
                std::filesystem::temp_directory_path() / ("halc_locale_" + std::to_string(getpid()));
            std::filesystem::create_directories(dir);
            const std::string command = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() +
                                        "' >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0 || std::filesystem::exists(dir / "de_DE.UTF-8")) {
                setenv("LOCPATH", dir.c_str(), 1);
                tempDir = dir;
                if (Try("de_DE.UTF-8")) return;
            }
        }
    }
    ~CommaLocale() {
        setlocale(LC_ALL, "C");
        if (!tempDir.empty()) {
            unsetenv("LOCPATH");
            std::error_code ignored;
            std::filesystem::remove_all(tempDir, ignored);
        }
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Active() const { return active; }

private:
    bool Try(const char* name) {
        if (setlocale(LC_ALL, name) == nullptr) return false;
        active = localeconv()->decimal_point[0] == ',';
        if (!active) setlocale(LC_ALL, "C");
        return active;
    }

    bool active = false;
    std::filesystem::path tempDir;
};

}  // namespace workout_test
