// SPDX-License-Identifier: GPL-3.0-or-later
// pgp: the PGP 2.6 command lines of Lorivane, carried out with GnuPG.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "compose/pgp_status.h"
#include "pgp_adapter.h"
#include "platform/process.h"

namespace {

using lv::pgp::Operation;

// A pass phrase longer than this is not read on (gpg's own limit is far below).
constexpr std::size_t PASSPHRASE_LIMIT = 4096;

std::string gpgProgram() {
    const char* env = std::getenv("LORIVANE_GPG");
    return env != nullptr && *env != '\0' ? env : "gpg";
}

int run(const std::vector<std::string>& argv, const lv::ProgramStreams& streams = {}) {
    const int pid = lv::startProgram(argv, {}, false, streams);
    if (pid < 0)
        return lv::PGP_EXIT_NOT_STARTED;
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

// The pass phrase the program handed over on the descriptor named by PGPPASSFD (one
// line); empty when there is none.
std::string passphraseFromCaller() {
    const char* env = std::getenv(std::string(lv::PGP_PASSPHRASE_FD).c_str());
    if (env == nullptr || *env == '\0')
        return {};
    const int fd = std::atoi(env);
    std::string text;
    char buf[256];
    ssize_t n;
    // One line: the descriptor may be a terminal or a pipe that stays open.
    while (text.size() < PASSPHRASE_LIMIT && text.find('\n') == std::string::npos &&
           (n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

struct GpgRun {
    int status = lv::PGP_EXIT_NOT_STARTED;
    std::string statusLines;  // gpg's machine-readable report
};

// Runs gpg in batch mode. A secret key's pass phrase comes from the gpg agent's cache or
// from `passphrase` (fed on gpg's standard input, never on its command line); gpg never
// opens a pinentry of its own, which would fail without a display or terminal.
// `listing`, when given, receives gpg's standard output.
GpgRun runGpg(const std::vector<std::string>& args, const std::string& near,
              const std::string& passphrase, std::string* listing = nullptr) {
    GpgRun result;
    Scratch status(near);
    std::optional<Scratch> out;
    if (listing != nullptr)
        out.emplace(near);
    if (status.path.empty() || (out && out->path.empty()))
        return result;
    std::vector<std::string> argv{gpgProgram(),      "--batch",  "--yes",         "--quiet",
                                  "--pinentry-mode", "loopback", "--status-file", status.path};
    lv::ProgramStreams streams;
    int feed[2] = {-1, -1};
    if (!passphrase.empty()) {
        const std::string line = passphrase + "\n";
        if (pipe2(feed, O_CLOEXEC) != 0)
            return result;
        const bool written =
            ::write(feed[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(feed[1]);
        if (!written) {
            ::close(feed[0]);
            return result;
        }
        argv.insert(argv.end(), {"--passphrase-fd", "0"});
        streams.input = feed[0];
    }
    int outFd = -1;
    if (out) {
        outFd = ::open(out->path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        streams.output = outFd;
    }
    argv.insert(argv.end(), args.begin(), args.end());
    result.status = run(argv, streams);
    if (feed[0] >= 0)
        ::close(feed[0]);
    if (outFd >= 0) {
        ::close(outFd);
        readAll(out->path, *listing);
    }
    readAll(status.path, result.statusLines);
    return result;
}

// The status of a gpg run that needed the secret key.
int secretKeyStatus(const GpgRun& g) {
    if (g.status == 0)
        return lv::PGP_EXIT_OK;
    if (lv::pgp::passphraseMissing(g.statusLines)) {
        std::cerr << "pgp: Passphrase fehlt oder ist falsch\n";
        return lv::PGP_EXIT_PASSPHRASE;
    }
    return lv::PGP_EXIT_FAILED;
}

int armourOutput(const std::string& binaryPath, const std::string& target, const char* kind) {
    std::string binary;
    if (!readAll(binaryPath, binary) || binary.empty())
        return lv::PGP_EXIT_FAILED;
    return writeAll(target, lv::pgp::armour(binary, kind)) ? lv::PGP_EXIT_OK : lv::PGP_EXIT_FAILED;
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

// An interactive command in a terminal window; the program that started us shows the
// reason when there is no terminal.
int inTerminal(const std::vector<std::string>& argv) {
    const std::vector<std::string> command = lv::pgp::terminalCommand(argv);
    const int status = run(command);
    if (status == lv::PGP_EXIT_NOT_STARTED)
        std::cerr << "pgp: Terminal " << command[0] << " konnte nicht gestartet werden\n";
    return status;
}

int holdAfter(const std::vector<std::string>& argv) {
    const int status = run(argv);
    std::cout << "\nWeiter mit der Eingabetaste..." << std::flush;
    std::string ignored;
    std::getline(std::cin, ignored);
    return status;
}

int encrypt(const lv::pgp::Request& r, const std::string& passphrase) {
    const std::string& file = r.files[0];
    std::string listing;
    // The whole ring: gpg reads some search words as key ids or exact names, so the
    // choice is made here alone.
    runGpg({"--with-colons", "--list-keys"}, file, {}, &listing);
    const lv::pgp::RecipientKey key = lv::pgp::findRecipientKey(listing, r.user);
    if (!key.found) {
        std::cerr << "pgp: kein Schlüssel für " << r.user << "\n";
        return lv::PGP_EXIT_FAILED;
    }
    if (!key.certified && !r.acceptUncertified) {
        std::cerr << "pgp: Schlüssel von " << r.user << " ist nicht beglaubigt\n";
        return lv::PGP_EXIT_UNCERTIFIED;
    }
    // The key was chosen above by its exact address and its validity settled there, so
    // gpg takes it by fingerprint without a trust check of its own.
    Scratch s(file);
    std::vector<std::string> args{"--trust-model", "always", "--encrypt", "--recipient",
                                  key.fingerprint};
    if (r.sign)
        args.push_back("--sign");
    if (!r.localUser.empty())
        args.insert(args.end(), {"--local-user", r.localUser});
    args.insert(args.end(), {"-o", s.path, "--", file});
    const int status = secretKeyStatus(runGpg(args, file, passphrase));
    if (status != lv::PGP_EXIT_OK)
        return status;
    return armourOutput(s.path, lv::pgp::withExtension(file, ".asc"), "MESSAGE");
}

int carryOut(const lv::pgp::Request& r, const std::string& self) {
    switch (r.op) {
        case Operation::GenerateKeys:
            return inTerminal({self, "--hold", gpgProgram(), "--full-generate-key"});
        case Operation::ListKeys: {
            std::vector<std::string> argv{self, "--hold", gpgProgram(), "--list-keys"};
            if (!r.user.empty())
                argv.insert(argv.end(), {"--", r.user});
            return inTerminal(argv);
        }
        case Operation::AddKey: {
            Scratch s(r.files[0]);
            std::string packets;
            if (!packetsOf(r.files[0], s, packets))
                return lv::PGP_EXIT_FAILED;
            return runGpg({"--import", "--", packets}, r.files[0], {}).status == 0
                       ? lv::PGP_EXIT_OK
                       : lv::PGP_EXIT_FAILED;
        }
        case Operation::ExportKey: {
            if (r.user.empty())
                return lv::PGP_EXIT_FAILED;
            Scratch s(r.files[0]);
            if (runGpg({"--export", "-o", s.path, "--", r.user}, r.files[0], {}).status != 0)
                return lv::PGP_EXIT_FAILED;
            return armourOutput(s.path, r.files[0], "PUBLIC KEY BLOCK");
        }
        case Operation::DetachSign: {
            Scratch s(r.files[0]);
            const int status =
                secretKeyStatus(runGpg({"--detach-sign", "-o", s.path, "--", r.files[0]},
                                       r.files[0], passphraseFromCaller()));
            if (status != lv::PGP_EXIT_OK)
                return status;
            return armourOutput(s.path, lv::pgp::withExtension(r.files[0], ".asc"), "MESSAGE");
        }
        case Operation::Encrypt:
            return encrypt(r, passphraseFromCaller());
        case Operation::Decrypt: {
            Scratch in(r.files[0]);
            std::string packets;
            if (!packetsOf(r.files[0], in, packets))
                return lv::PGP_EXIT_FAILED;
            Scratch out(r.files[0]);
            const int status = secretKeyStatus(runGpg({"--decrypt", "-o", out.path, "--", packets},
                                                      r.files[0], passphraseFromCaller()));
            if (status != lv::PGP_EXIT_OK)
                return status;
            std::string plain;
            return readAll(out.path, plain) &&
                           writeAll(lv::pgp::withExtension(r.files[0], ""), plain)
                       ? lv::PGP_EXIT_OK
                       : lv::PGP_EXIT_FAILED;
        }
        case Operation::CheckSignature: {
            // The verdict is one line on standard output, for the program to show.
            Scratch s(r.files[0]);
            std::string packets;
            const GpgRun g = packetsOf(r.files[0], s, packets)
                                 ? runGpg({"--verify", "--", packets, r.files[1]}, r.files[0], {})
                                 : GpgRun{};
            const lv::pgp::Verdict v = lv::pgp::signatureVerdict(g.statusLines);
            std::cout << v.line << "\n";
            if (!v.detail.empty())
                std::cout << v.detail << "\n";
            std::cout << std::flush;
            return v.status;
        }
        case Operation::Invalid:
            break;
    }
    std::cerr << "pgp: unbekannter Aufruf\n";
    return lv::PGP_EXIT_USAGE;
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
