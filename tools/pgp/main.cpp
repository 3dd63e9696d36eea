// pgp: the PGP 2.6 command lines of Lorivane, carried out with GnuPG.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "pgp_adapter.h"
#include "platform/process.h"

namespace {

using lv::pgp::Operation;

std::string gpgProgram() {
    const char* env = std::getenv("LORIVANE_GPG");
    return env != nullptr && *env != '\0' ? env : "gpg";
}

int run(const std::vector<std::string>& argv) {
    const int pid = lv::startProgram(argv);
    if (pid < 0)
        return 127;
    int status = 0;
    while (lv::processRunning(pid, status)) usleep(10000);
    return status;
}

bool readAll(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Written with mode 0600: decrypted text and keys are nobody else's business.
bool writeAll(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0;
}

// A scratch file beside `near`, removed when it goes out of scope.
struct Scratch {
    explicit Scratch(const std::string& near) {
        const std::size_t slash = near.rfind('/');
        std::string tmpl =
            (slash == std::string::npos ? std::string() : near.substr(0, slash + 1)) +
            ".pgp-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        const int fd = mkstemp(buf.data());
        if (fd >= 0) {
            ::close(fd);
            path = buf.data();
        }
    }
    ~Scratch() {
        if (!path.empty())
            std::remove(path.c_str());
    }
    std::string path;
};

std::vector<std::string> gpg(std::vector<std::string> args) {
    std::vector<std::string> argv{gpgProgram(), "--batch", "--yes", "--quiet"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

int armourOutput(const std::string& binaryPath, const std::string& target, const char* kind) {
    std::string binary;
    if (!readAll(binaryPath, binary) || binary.empty())
        return 1;
    return writeAll(target, lv::pgp::armour(binary, kind)) ? 0 : 1;
}

// The packets of an armoured file in a scratch file (a binary file is used as it is).
bool packetsOf(const std::string& path, Scratch& scratch, std::string& packetPath) {
    std::string text;
    if (!readAll(path, text))
        return false;
    std::string binary;
    if (!lv::pgp::dearmour(text, binary)) {
        packetPath = path;
        return true;
    }
    packetPath = scratch.path;
    return !scratch.path.empty() && writeAll(scratch.path, binary);
}

int holdAfter(const std::vector<std::string>& argv) {
    const int status = run(argv);
    std::cout << "\nWeiter mit der Eingabetaste..." << std::flush;
    std::string ignored;
    std::getline(std::cin, ignored);
    return status;
}

int carryOut(const lv::pgp::Request& r, const std::string& self) {
    switch (r.op) {
        case Operation::GenerateKeys:
            return run(
                lv::pgp::terminalCommand({self, "--hold", gpgProgram(), "--full-generate-key"}));
        case Operation::ListKeys: {
            std::vector<std::string> argv{self, "--hold", gpgProgram(), "--list-keys"};
            if (!r.user.empty())
                argv.push_back(r.user);
            return run(lv::pgp::terminalCommand(argv));
        }
        case Operation::AddKey: {
            Scratch s(r.files[0]);
            std::string packets;
            if (!packetsOf(r.files[0], s, packets))
                return 1;
            return run(gpg({"--import", packets}));
        }
        case Operation::ExportKey: {
            if (r.user.empty())
                return 1;
            Scratch s(r.files[0]);
            if (run(gpg({"--export", "-o", s.path, r.user})) != 0)
                return 1;
            return armourOutput(s.path, r.files[0], "PUBLIC KEY BLOCK");
        }
        case Operation::DetachSign: {
            Scratch s(r.files[0]);
            if (run(gpg({"--detach-sign", "-o", s.path, r.files[0]})) != 0)
                return 1;
            return armourOutput(s.path, lv::pgp::withExtension(r.files[0], ".asc"), "MESSAGE");
        }
        case Operation::Encrypt: {
            Scratch s(r.files[0]);
            std::vector<std::string> args{"--trust-model", "always", "--encrypt", "-r", r.user};
            if (r.sign)
                args.push_back("--sign");
            if (!r.localUser.empty()) {
                args.push_back("-u");
                args.push_back(r.localUser);
            }
            args.insert(args.end(), {"-o", s.path, r.files[0]});
            if (run(gpg(args)) != 0)
                return 1;
            return armourOutput(s.path, lv::pgp::withExtension(r.files[0], ".asc"), "MESSAGE");
        }
        case Operation::Decrypt: {
            Scratch in(r.files[0]);
            std::string packets;
            if (!packetsOf(r.files[0], in, packets))
                return 1;
            Scratch out(r.files[0]);
            if (run(gpg({"--decrypt", "-o", out.path, packets})) != 0)
                return 1;
            std::string plain;
            return readAll(out.path, plain) &&
                           writeAll(lv::pgp::withExtension(r.files[0], ""), plain)
                       ? 0
                       : 1;
        }
        case Operation::CheckSignature: {
            Scratch s(r.files[0]);
            std::string packets;
            if (!packetsOf(r.files[0], s, packets))
                return 1;
            return run(gpg({"--verify", packets, r.files[1]}));
        }
        case Operation::Invalid:
            break;
    }
    std::cerr << "pgp: unbekannter Aufruf\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--hold") {
        // Inside the terminal window: run the command, then keep the window open.
        return holdAfter(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    // The terminal window starts this program again; it needs the absolute path.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string selfPath = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : argv[0];
    return carryOut(lv::pgp::parseRequest(args), selfPath);
}
