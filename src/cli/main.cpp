// lorivane-cli: the store and the net call without a window, for scripts and cron.

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void usage() {
    std::puts(
        "Aufruf: lorivane-cli [--data DIR] [--box N] BEFEHL ...\n"
        "  --help       diese Hilfe\n"
        "  --version    Versionsnummer");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            usage();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("lorivane-cli " LORIVANE_VERSION_TEXT);
            return 0;
        }
    }
    usage();
    return 2;
}
