// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/file_mask.h"

// Starts programs with fork and exec and follows them until they are reaped. The pid from
// startProgram goes to processRunning, releaseProgram or stopProgram, which collect the ended
// child with waitpid; after that the number may belong to another process and must not be used
// again. The one piece of shared state is defaultProgramOutput, which the forked child reads when
// its streams name no output or error descriptor.
extern char** environ;

namespace lv {

namespace {

int defaultProgramOutput = -1;

}  // namespace

void setDefaultProgramOutput(int fd) {
    defaultProgramOutput = fd;
}

std::vector<std::string> splitCommandLine(std::string_view commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            // A quote begins a word even when nothing follows inside it, so "" yields an empty
            // argument, and a"b c"d yields the single word ab cd.
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

int startProgram(const std::vector<std::string>& argv, const std::string& workDir, bool detached,
                 const ProgramStreams& streams) {
    if (argv.empty() || argv[0].empty()) {
        return -1;
    }
    // Everything the child needs is built before the fork: it only calls
    // async-signal-safe functions until exec.
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    if (!streams.environment.empty()) {
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry(*e);
            const bool replaced = std::any_of(
                streams.environment.begin(), streams.environment.end(), [&](const std::string& s) {
                    const std::size_t eq = s.find('=');
                    // The '=' takes part in the comparison: a given "HOME=/x" replaces
                    // "HOME=/root" but leaves "HOMEDIR=/y" alone.
                    return entry.substr(0, eq + 1) == std::string_view(s).substr(0, eq + 1);
                });
            if (!replaced) {
                env.push_back(*e);
            }
        }
        for (const auto& e : streams.environment) {
            env.push_back(const_cast<char*>(e.c_str()));
        }
        env.push_back(nullptr);
    }
    // An exec failure must be visible to the caller, so the child reports it through a
    // close-on-exec pipe instead of being mistaken for a program that exited with 127.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        // A detached program runs as a grandchild, so init reaps it. It works for the user
        // (a viewer, the editor, a terminal), so its files follow the user's umask; a
        // program waited for works on the data directory and keeps the private one.
        if (detached) {
            pid_t grandchild = fork();
            // The middle process ends at once, so the parent's waitpid does not wait for the
            // program. A failed second fork writes nothing to the pipe and shows only in the exit
            // code 127.
            if (grandchild != 0) {
                _exit(grandchild < 0 ? 127 : 0);
            }
            restoreUserFileMask();
        }
        if (streams.userFileMask) {
            restoreUserFileMask();
        }
        if (streams.ownProcessGroup) {
            // This makes the group id equal to the pid, which is how stopProgram recognises a
            // program with its own group.
            setpgid(0, 0);
        }
        if (streams.input >= 0) {
            dup2(streams.input, 0);
        } else {
            int devNull = open("/dev/null", O_RDONLY);
            if (devNull >= 0) {
                dup2(devNull, 0);
                close(devNull);
            }
        }
        const int output = streams.output >= 0 ? streams.output : defaultProgramOutput;
        const int error = streams.error >= 0 ? streams.error : defaultProgramOutput;
        if (output >= 0) {
            dup2(output, 1);
        }
        if (error >= 0) {
            dup2(error, 2);
        }
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) {
            int err = errno;
            (void)!write(report[1], &err, sizeof err);
            _exit(127);
        }
        if (env.empty()) {
            execvp(args[0], args.data());
        } else {
            execvpe(args[0], args.data(), env.data());
        }
        int err = errno;
        (void)!write(report[1], &err, sizeof err);
        _exit(127);
    }
    // The read below sees the end of the pipe only when no write end is open: a successful exec
    // closes the child's, this closes ours.
    close(report[1]);
    int err = 0;
    ssize_t n;
    do {
        n = read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    // Received bytes are the errno of a failed chdir or exec, and that child is reaped here. When
    // detached, pid is the middle process, so success needs both an empty pipe and its exit code
    // 0.
    if (n > 0 || detached) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (n > 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return -1;
        }
        return 0;
    }
    return pid;
}

bool processRunning(int pid, int& exitStatus) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == 0) {
        return true;
    }
    // Nothing to wait for, for example because the process was reaped earlier: it counts as ended
    // with status -1.
    if (r < 0) {
        exitStatus = -1;
        return false;
    }
    if (WIFEXITED(status)) {
        exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // A program ended by SIGKILL (9) gives 137.
        exitStatus = 128 + WTERMSIG(status);
    } else {
        exitStatus = -1;
    }
    return false;
}

int programEndDescriptor(int pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

void releaseProgram(int pid, int errorPipe) {
    std::thread([pid, errorPipe] {
        // In non-blocking mode an empty pipe would make read fail with EAGAIN and end the copying
        // early.
        fcntl(errorPipe, F_SETFL, fcntl(errorPipe, F_GETFL) & ~O_NONBLOCK);
        char buf[4096];
        ssize_t n;
        // The end of the pipe comes only when the program and whatever inherited its standard
        // error have closed it, so reaping can happen later than the program's own end.
        while ((n = read(errorPipe, buf, sizeof buf)) != 0) {
            if (n < 0 && errno != EINTR) {
                break;
            }
            if (n > 0) {
                (void)!write(2, buf, static_cast<std::size_t>(n));
            }
        }
        close(errorPipe);
        int status = 0;
        while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

void stopProgram(int pid) {
    // A failed start gives -1, and kill takes zero and negative numbers as groups of processes.
    if (pid <= 0) {
        return;
    }
    // The negative pid signals the whole group. A program without its own group shares ours, so
    // only the program itself may be hit.
    kill(getpgid(pid) == pid ? -pid : pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace lv
