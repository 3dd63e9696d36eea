// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "support/temp_dir.h"

namespace lv::test {

// Starts a program as a child process, feeds it input, and collects its two output streams and
// exit status; a second helper turns a directory tree into text that can be compared before and
// after a run. The child talks over pipes, or over a pseudo-terminal when a test needs it to see
// one. Output is drained before the child is waited for, so a long output cannot block both sides.
const std::string LORIVANE_CLI = std::string(LV_BINARY_DIR) + "/src/cli/lorivane-cli";
const std::string LORIVANE = std::string(LV_BINARY_DIR) + "/src/platform/qt/lorivane";

namespace {

// Reads both descriptors to their end (a pty's end is EIO once the child is gone).
void drain(int outFd, int errFd, CliOutcome& result) {
    // Both are polled together, because reading one to its end first could leave the child stuck
    // on the other.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips a negative descriptor, so a finished stream drops out while the other
                // goes on.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

CliOutcome runCli(const CliProcess& p) {
    int in[2], out[2], err[2];
    int master = -1, slave = -1;
    // Standard error has its own pipe even in terminal mode, which keeps it apart from the output.
    if (pipe(err) != 0) {
        return {};
    }
    if (p.terminal) {
        // Raw: what the program writes arrives as written (no CR added, no echo).
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
            return {};
        }
    } else if (pipe(in) != 0 || pipe(out) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (p.terminal) {
            // Leaves the test's session, so the child cannot reach the terminal the test was
            // started from.
            setsid();
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
        } else {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
        }
        dup2(err[1], STDERR_FILENO);
        for (const auto& [name, value] : p.env) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        if (!p.directory.empty() && chdir(p.directory.c_str()) != 0) {
            // _exit skips the exit handlers and buffered output copied from the test by fork. 126
            // means the directory was not entered, 127 that the program did not start.
            _exit(126);
        }
        std::vector<char*> argv{const_cast<char*>(p.program.c_str())};
        for (const std::string& a : p.args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        // The descriptors above 2 are the test's, none for the program.
        closefrom(STDERR_FILENO + 1);
        execv(p.program.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held a write end, drain would not see the end of the stream.
    close(err[1]);
    int outFd = -1;
    if (p.terminal) {
        close(slave);
        outFd = master;
        // The master stays open until drain returns, so a program on the terminal gets no end of
        // input and must stop by itself.
        if (!p.input.empty()) {
            [[maybe_unused]] ssize_t n = write(master, p.input.data(), p.input.size());
        }
    } else {
        close(in[0]);
        close(out[1]);
        // Small inputs: the pipe takes them whole before the program reads.
        [[maybe_unused]] ssize_t n = write(in[1], p.input.data(), p.input.size());
        // Gives the child its end of input, even when the input is empty.
        close(in[1]);
        outFd = out[0];
    }
    CliOutcome result;
    drain(outFd, err[0], result);
    close(outFd);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string directorySnapshot(const std::string& root) {
    namespace fs = std::filesystem;
    // Sorted, since directory iteration has no fixed order.
    std::set<std::string> lines;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        // lstat describes a link itself, so a changed target path shows up. The mode holds type
        // and permissions: a regular file with 0644 reads 33188.
        lstat(e.path().c_str(), &st);
        std::string line =
            fs::relative(e.path(), root).string() + " " + std::to_string(st.st_mode) + ": ";
        if (S_ISLNK(st.st_mode)) {
            line += fs::read_symlink(e.path()).string();
        } else if (S_ISREG(st.st_mode)) {
            line += readFile(e.path().string());
        }
        lines.insert(line);
    }
    std::string snapshot;
    for (const std::string& line : lines) {
        snapshot += line + "\n";
    }
    return snapshot;
}

}  // namespace lv::test
