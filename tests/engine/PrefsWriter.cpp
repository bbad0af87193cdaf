// Saves the two test versions of a store in turn, forever, until it is killed. Usage: DIR
#include <unistd.h>

#include <cstdio>

#include "engine/PrefsVersions.h"
#include "platform/files/PosixFiles.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATA_DIR\n", argv[0]);
        return 2;
    }
    Tolm::Preferences prefs(argv[1], Tolm::SystemFiles());
    int version = Tolm::Testing::PrefsVersionOf(prefs);
    if (version < 0) {
        std::fprintf(stderr, "%s: the store does not hold a complete version\n", argv[0]);
        return 3;
    }
    // One byte when loading is over and one after each save, so the test can time its kill.
    if (::write(STDOUT_FILENO, "r", 1) != 1) return 4;
    for (;;) {
        version = 1 - version;
        Tolm::Testing::FillPrefsVersion(prefs, version);
        if (!prefs.Save()) return 5;
        if (::write(STDOUT_FILENO, "s", 1) != 1) return 4;
    }
}
