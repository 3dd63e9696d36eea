// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/demo_box.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/box.h"
#include "app/demo_store.h"
#include "app/options.h"
#include "app/test_box_call.h"
#include "system/services.h"

namespace lv {

namespace {

// Sets up a demonstration: a test box running as a child process and a data directory whose point
// is configured to call it. DemoBox starts the program and learns its port from the first output;
// prepareDemo needs that port and the same spool directory. It saves the settings and packs a
// buffer of demo messages into the spool's out directory for the point. The child lives as long as
// the DemoBox object, whose destructor ends it.
constexpr const char* DEMO_DIR_NAME = "lorivane-demo";

// A private message for the demo point, in the box's buffer after the boards.
std::string privateMessage(const std::string& eda) {
    // LEN below is the byte count of this text, line ends included: 23 for the first line and 60
    // for the second make 83. Being computed, it follows any change of the wording.
    const std::string body =
        "Hallo und willkommen!\r\nDiese Nachricht kam eben mit dem Netzanruf an die "
        "Testbox.\r\n";
    return "EMP: " + std::string(DEMO_USER_NAME) + "@" + DEMO_POINT_NAME + "." + DEMO_BOX_NAME +
           DEMO_BOX_DOMAIN + "\r\nABS: sysop@testbox.de (Sysop)\r\nBET: Willkommen\r\nEDA: " + eda +
           "\r\nMID: " + eda +
           "@testbox.de\r\nROT: testbox\r\nLEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

DemoBox::DemoBox(const std::string& program, const std::string& spool) {
    int out[2];
    if (pipe(out) != 0) {
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // Also a program that is killed leaves no box behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // Port 0 lets the system pick a free port, which is why the real one is read back through
        // the pipe.
        execlp(program.c_str(), program.c_str(), "--port", "0", "--spool", spool.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent has to give up its write end, or a child that exits without printing would never
    // bring the end of file and fscanf would wait for ever.
    close(out[1]);
    std::FILE* in = fdopen(out[0], "r");
    if (pid_ < 0 || in == nullptr || std::fscanf(in, "PORT %d", &port_) != 1) {
        // Port 0 marks a box that did not start, be it a failed fork, a failed exec or other
        // output.
        port_ = 0;
    }
    if (in != nullptr) {
        std::fclose(in);
    } else {
        close(out[0]);
    }
}

DemoBox::~DemoBox() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waiting after the signal collects the child, so no zombie remains.
        waitpid(pid_, nullptr, 0);
    }
}

// The option wins, then XDG_RUNTIME_DIR, then a temporary directory.
std::string demoDataPath(const std::string& dataDirOption) {
    if (!dataDirOption.empty()) {
        return resolveDataPath(dataDirOption);
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') {
        return resolveDataPath(std::string(runtime) + "/" + DEMO_DIR_NAME);
    }
    // The temporary directory is everybody's: the name is this user's own, and
    // claimPrivateDirectory refuses it when someone else made it first.
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR counts only as an absolute path. Without it, user id 1000 gets
    // /tmp/lorivane-demo-1000.
    const std::string base = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
    return resolveDataPath(base + "/" + DEMO_DIR_NAME + "-" + std::to_string(geteuid()));
}

std::string demoSpoolPath(const std::string& dataPath) {
    // Drops the last character, so dataPath must end in a slash: /tmp/demo/ becomes
    // /tmp/demo.spool/, beside the data directory and not inside it.
    return dataPath.substr(0, dataPath.size() - 1) + ".spool/";
}

bool prepareDemo(App& app, const std::string& dataPath, const std::string& spool, int port) {
    app.dataPath = dataPath;
    app.templateDir = dataPath + "dat/";
    const std::string out = spool + DEMO_POINT_NAME + "/out/";
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (!ensureDirectory(app.ui, app.dataPath) || ec) {
        return false;
    }
    activateBox(app, 0);
    setUpTestBoxCall(app.settings.point, port);
    if (!saveSettings(app.settings, dataPath)) {
        app.ui.messageBox("Einstellungen der Demo nicht gespeichert", "Fehler", Icon::Error);
        return false;
    }
    const std::string eda = edaNow(app.settings.currentZone);
    // The scope closes the stream, so the whole buffer is on disk before zip reads it.
    const std::string buffer = spool + "DEMO";
    {
        std::ofstream f(buffer, std::ios::binary | std::ios::trunc);
        f << demoBuffer(eda) << privateMessage(eda);
    }
    const int packed =
        runAndWait(app.ui, app.clock, "zip -j -q " + out + "DEMO.ZIP " + buffer, true);
    std::remove(buffer.c_str());
    return packed == 0;
}

}  // namespace lv
