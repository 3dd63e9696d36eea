#include "compose_fixture.h"

#include <cstdlib>

#include "app/box.h"
#include "platform/process.h"

namespace lv::test {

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
    int index = -1;
    for (int i = 0; i <= app.boards.boardLast(); ++i)
        if (app.boards.boards[static_cast<std::size_t>(i)].name == name)
            index = i;
    if (index < 0)
        return out;
    MessageList list;
    loadMessageList(ui, list, app.box.messageDir,
                    app.boards.boards[static_cast<std::size_t>(index)]);
    for (int n = 1; n <= recordCount(list); ++n) {
        IndexRecord r;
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
    return {};
}

void ComposeTest::useAdapter() {
    app.settings.settings.pgpDirectory = std::string(LV_BINARY_DIR) + "/tools/pgp/";
    app.settings.settings.pgpId = "test@box.de";
}

const std::string& testGnupgHome() {
    static const std::string home = [] {
        static TempDir keys;
        const std::string h = keys.path() + "gnupg";
        setenv("GNUPGHOME", h.c_str(), 1);
        std::vector<std::string> mk{"mkdir", "-m", "700", h};
        int status = -1;
        int pid = startProgram(mk);
        while (pid > 0 && processRunning(pid, status)) {
        }
        std::vector<std::string> gen{"gpg",
                                     "--batch",
                                     "--passphrase",
                                     "",
                                     "--quick-gen-key",
                                     "Test User <test@box.de>",
                                     "future-default",
                                     "default",
                                     "never"};
        pid = startProgram(gen);
        if (pid < 0)
            return std::string();
        while (processRunning(pid, status)) {
        }
        if (status != 0)
            return std::string();
        // The agent gpg started for this home ends with the test program.
        static struct AgentStopper {
            ~AgentStopper() {
                int st = 0;
                const int p = startProgram({"gpgconf", "--kill", "gpg-agent"});
                while (p > 0 && processRunning(p, st)) {
                }
            }
        } stopper;
        return h;
    }();
    return home;
}

}  // namespace lv::test
