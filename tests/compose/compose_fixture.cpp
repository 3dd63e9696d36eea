// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/box.h"
#include "compose/writer.h"
#include "platform/process.h"

namespace lv::test {

// Builds the surroundings for the composing tests and the GnuPG homes they need. The constructor
// sets the paths, activates box 0, fills in the point and creates the boards; the record helpers
// then read messages back from the box's message directory, so they see what was really stored.
// The GnuPG part rests on runInHome, which sets GNUPGHOME for the child process only.
// testGnupgHome goes further and changes the environment of the test program itself.
ComposeTest::ComposeTest() {
    app.dataPath = dir.path();
    app.templateDir = dir.path() + "dat/";
    app.batch = true;
    activateBox(app, 0);
    PointData& p = app.settings.point;
    p.boxName = "BOX";
    p.domain = ".de";
    p.pointName = "PUNKT";
    p.userName = "ANNA";
    app.settings.currentZone = "S+1";
    makeSpecialBoards(app.boards);
    createBoard(app.boards, "/T/TEST", 14, 0);
    createBoard(app.boards, "/T/ZWEI", 14, 0);
}

std::vector<IndexRecord> ComposeTest::boardRecords(const std::string& name) {
    std::vector<IndexRecord> out;
    // Stays -1 when no board has the name. The loop does not stop at a match, so the last one
    // would win; boardLast is itself a valid index.
    int index = -1;
    for (int i = 0; i <= app.boards.boardLast(); ++i)
        if (app.boards.boards[static_cast<std::size_t>(i)].name == name)
            index = i;
    if (index < 0)
        return out;
    // A local list keeps app.messageList, which the commands work on, as the test left it.
    MessageList list;
    loadMessageList(ui, list, app.box.messageDir,
                    app.boards.boards[static_cast<std::size_t>(index)]);
    for (int n = 1; n <= recordCount(list); ++n) {
        IndexRecord r;
        // Records that cannot be decoded are left out, so the result can be shorter than the list.
        if (decodeIndexRecord(recordBytes(list, n), r))
            out.push_back(r);
    }
    return out;
}

std::vector<IndexRecord> ComposeTest::outgoingRecords() {
    return boardRecords(std::string(OUTGOING_BOARD_NAME));
}

std::string ComposeTest::bodyOf(const std::string& boardName, const IndexRecord& r) {
    for (const Board& b : app.boards.boards) {
        if (b.name == boardName) {
            std::string body;
            readMessageBody(app.box.messageDir, b.boardId, r.bodyOffset, r.bodyLength, body);
            return body;
        }
    }
    // An unknown board gives the same empty string as an empty body, so callers check the record
    // first.
    return {};
}

void ComposeTest::useAdapter() {
    app.settings.settings.pgpDirectory = std::string(LV_BINARY_DIR) + "/tools/pgp/";
    // This is the address of the own key that testGnupgHome creates.
    app.settings.settings.pgpId = "test@box.de";
}

std::string zconnectMessage(const std::vector<std::string>& lines, const std::string& body) {
    std::string m;
    for (const std::string& l : lines) m += l + "\r\n";
    // The length counts bytes of the body alone: "Hi\r\n" gives LEN: 4.
    m += "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return m;
}

void installAdapterStandIn(const std::string& directory, const char* script) {
    std::filesystem::create_directories(directory);
    // The name is appended as it is, so the directory must end in a slash.
    writeFile(directory + "pgp", script);
    chmod((directory + "pgp").c_str(), 0700);
}

void writeSecretAndSigned(App& app, ScriptedUi& ui, const std::string& to) {
    const bool batch = app.batch;
    // Batch mode is switched off so that the question about the uncertified key reaches the
    // scripted answer; the old value returns at the end.
    app.batch = false;
    ui.answerYesNo(true);
    app.compose.recipient = {to};
    app.compose.subject = "Geheim";
    app.compose.encryptFlag = true;
    writeFile(app.dataPath + "text.txt", "Nur f\xC3\xBCr Bert\n");
    EXPECT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    app.compose.subject = "Unterschrieben";
    app.compose.signFlag = true;
    writeFile(app.dataPath + "text.txt", "Von Anna\n");
    EXPECT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    app.batch = batch;
}

int runInHome(const std::vector<std::string>& argv, const std::string& home,
              const std::string& output) {
    ProgramStreams streams;
    streams.environment = {"GNUPGHOME=" + home};
    if (!output.empty())
        streams.output = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int pid = startProgram(argv, {}, false, streams);
    // Remains -1 when the program does not start. Otherwise the loop asks once a millisecond until
    // processRunning reports the end and fills in the status.
    int status = -1;
    while (pid > 0 && processRunning(pid, status)) usleep(1000);
    if (streams.output >= 0)
        ::close(streams.output);
    return pid > 0 ? status : -1;
}

std::string makeGnupgHome(const std::string& path, const std::string& user,
                          const std::string& passphrase) {
    // Fails when the path already exists, so an old home is never reused; the parent directory
    // must exist.
    if (mkdir(path.c_str(), 0700) != 0)
        return {};
    // Loopback mode takes the pass phrase from the command line, so no pinentry window can block
    // the test.
    const int status =
        runInHome({"gpg", "--batch", "--pinentry-mode", "loopback", "--passphrase", passphrase,
                   "--quick-gen-key", user, "future-default", "default", "never"},
                  path);
    if (status != 0)
        return {};
    struct AgentStopper {
        std::string home;
        ~AgentStopper() { runInHome({"gpgconf", "--kill", "gpg-agent"}, home); }
    };
    // Static, so the stoppers live until the program ends. They are held by pointer because a
    // growing vector would otherwise copy them and run their destructors, stopping agents too
    // early.
    static std::vector<std::unique_ptr<AgentStopper>> stoppers;
    stoppers.push_back(std::make_unique<AgentStopper>(AgentStopper{path}));
    return path;
}

namespace {

TempDir& homes() {
    static TempDir dir;
    return dir;
}

}  // namespace

const std::string& passphraseGnupgHome() {
    // Made at the first call and then kept, and that includes an empty result: a failure is not
    // tried again.
    static const std::string home =
        makeGnupgHome(homes().path() + "pass", "Pass User <pass@box.de>", TEST_PASSPHRASE);
    return home;
}

const std::string& testGnupgHome() {
    static const std::string home = []() -> std::string {
        // The other home comes first because its public key is imported below.
        const std::string& other = passphraseGnupgHome();
        const std::string h =
            makeGnupgHome(homes().path() + "gnupg", "Test User <test@box.de>", "");
        if (h.empty() || other.empty())
            return {};
        const std::string key = homes().path() + "pass.key";
        // The order matters: the export writes the key file that the import reads. The first
        // failing step ends the chain and gives an empty result.
        if (runInHome({"gpg", "--batch", "--passphrase", "", "--quick-gen-key",
                       "Hubert <hubert@box.de>", "future-default", "default", "never"},
                      h) != 0 ||
            runInHome({"gpg", "--batch", "--export", "-o", key, "pass@box.de"}, other) != 0 ||
            runInHome({"gpg", "--batch", "--import", key}, h) != 0)
            return {};
        // Set only after everything has worked, for this process and the programs it starts from
        // now on.
        setenv("GNUPGHOME", h.c_str(), 1);
        return h;
    }();
    return home;
}

}  // namespace lv::test
