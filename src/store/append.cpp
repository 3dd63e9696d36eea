// Filing messages: bodies appended to <b>.dat, index entries to <b>.inx, through an
// append session that keeps the files of recently used boards open with write buffers.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <list>
#include <unordered_map>

#include "store/messages.h"
#include "store/store_files.h"

namespace lv {

namespace {

// Open board file pairs per session; the least recently used pair is closed beyond it.
constexpr std::size_t MAX_OPEN_BOARDS = 64;
constexpr std::size_t BODY_BUFFER = 256 * 1024;
constexpr std::size_t INDEX_BUFFER = 64 * 1024;

// A file opened for appending whose logical length counts the buffered bytes too.
struct AppendFile {
    int fd = -1;
    std::uint64_t length = 0;
    std::string buffer;

    bool open(const std::string& path) {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            return false;
        }
        length = static_cast<std::uint64_t>(st.st_size);
        return true;
    }
    bool flush() {
        const bool ok = store::writeAll(fd, buffer);
        buffer.clear();
        return ok;
    }
    bool close() {
        bool ok = true;
        if (fd >= 0) {
            ok = flush();
            ok = ::close(fd) == 0 && ok;
            fd = -1;
        }
        return ok;
    }
};

struct BoardFiles {
    AppendFile body;
    AppendFile index;
    bool broken = false;  // a write failed: the pair takes no more messages
    std::list<std::uint32_t>::iterator lru;

    // Bodies reach the disk before the index entries that point at them.
    bool flush() {
        if (broken) {
            return false;
        }
        if (!body.flush() || !index.flush()) {
            broken = true;
            index.buffer.clear();
            return false;
        }
        return true;
    }
    bool close() {
        const bool ok = flush();
        body.buffer.clear();
        index.buffer.clear();
        const bool closed = body.close() & index.close();
        return ok && closed;
    }
};

}  // namespace

struct AppendSession {
    std::string messageDir;
    std::unordered_map<std::uint32_t, BoardFiles> boards;
    std::list<std::uint32_t> recent;  // front = most recently used
    bool failed = false;

    BoardFiles* filesOf(std::uint32_t boardId) {
        auto found = boards.find(boardId);
        if (found != boards.end()) {
            recent.splice(recent.begin(), recent, found->second.lru);
            return &found->second;
        }
        if (boards.size() >= MAX_OPEN_BOARDS) {
            const std::uint32_t oldest = recent.back();
            failed = !boards[oldest].close() || failed;
            boards.erase(oldest);
            recent.pop_back();
        }
        recoverBoardFiles(messageDir, boardId);
        BoardFiles& files = boards[boardId];
        recent.push_front(boardId);
        files.lru = recent.begin();
        if (!files.body.open(bodyFilePath(messageDir, boardId)) ||
            !files.index.open(indexFilePath(messageDir, boardId))) {
            files.broken = true;
        }
        return &files;
    }
};

void AppendSessionDeleter::operator()(AppendSession* session) const {
    if (session != nullptr) {
        for (auto& [id, files] : session->boards) {
            files.close();
        }
        delete session;
    }
}

AppendSessionPtr openAppendSession(const std::string& messageDir) {
    AppendSessionPtr session(new AppendSession);
    session->messageDir = messageDir;
    return session;
}

bool appendMessage(AppendSession& session, Board& board, const IndexRecord& record,
                   std::string_view body, ArrivalUpdate update) {
    BoardFiles& files = *session.filesOf(board.boardId);
    if (files.broken || files.body.length + body.size() > MAX_BODY_FILE) {
        session.failed = true;
        return false;
    }
    IndexRecord filed = record;
    filed.bodyOffset = static_cast<std::uint32_t>(files.body.length);
    filed.bodyLength = static_cast<std::uint32_t>(body.size());
    const std::string bytes = encodeIndexRecord(filed);

    // A body larger than the buffer goes straight to the file after what is buffered.
    if (files.body.buffer.size() + body.size() > BODY_BUFFER) {
        if (!files.body.flush() ||
            (body.size() > BODY_BUFFER && !store::writeAll(files.body.fd, body))) {
            files.broken = true;
            files.index.buffer.clear();
            session.failed = true;
            return false;
        }
    }
    if (body.size() <= BODY_BUFFER) {
        files.body.buffer.append(body);
    }
    files.body.length += body.size();

    if (files.index.buffer.size() + 2 + bytes.size() > INDEX_BUFFER && !files.flush()) {
        session.failed = true;
        return false;
    }
    files.index.buffer.push_back(static_cast<char>(bytes.size() & 0xFF));
    files.index.buffer.push_back(static_cast<char>(bytes.size() >> 8));
    files.index.buffer += bytes;
    files.index.length += 2 + bytes.size();

    board.countsStale = true;
    if (update == ArrivalUpdate::SetLastArrival) {
        board.lastArrival = record.arrival;
    }
    return true;
}

bool flushAppendSession(AppendSession& session) {
    for (auto& [id, files] : session.boards) {
        if (!files.flush()) {
            session.failed = true;
        }
    }
    return !session.failed;
}

bool closeAppendSession(AppendSessionPtr session) {
    bool ok = !session->failed;
    for (auto& [id, files] : session->boards) {
        ok = files.close() && ok;
    }
    session->boards.clear();
    return ok;
}

bool appendMessage(const std::string& messageDir, Board& board, const IndexRecord& record,
                   std::string_view body, ArrivalUpdate update) {
    AppendSessionPtr session = openAppendSession(messageDir);
    const bool appended = appendMessage(*session, board, record, body, update);
    return closeAppendSession(std::move(session)) && appended;
}

}  // namespace lv
