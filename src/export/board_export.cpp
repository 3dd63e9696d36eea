// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/board_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "export/export_record.h"
#include "export/export_threads.h"
#include "export/mail_message.h"
#include "export/maildir.h"
#include "export/mbox.h"
#include "store/messages.h"
#include "system/services.h"

namespace lv {
namespace {

// Message ids the user has answered: the references of the user's own copies and of the
// messages waiting in the outgoing board, leaving out what the program wrote on its own
// (receipts, key answers). The store keeps no answered mark of its own.
std::unordered_set<std::string> answeredIds(Ui& ui, const std::string& messageDir,
                                            const BoardTable& table) {
    std::unordered_set<std::string> ids;
    MessageList list;
    for (int i = 0; i <= table.boardLast(); ++i) {
        loadMessageList(ui, list, messageDir, table.boards[static_cast<std::size_t>(i)]);
        for (int n = 1; n <= recordCount(list); ++n) {
            const MessageFlags flags = recordFlags(list, n);
            if ((i != BOARD_OUTGOING && (flags & FLAG_OWN_COPY) == 0) ||
                (flags & (FLAG_STAT_AUTO | FLAG_STAT_CTL)) != 0)
                continue;
            std::string reference = recordField(list, n, SLOT_REFERENCE);
            if (!reference.empty())
                ids.insert(std::move(reference));
        }
    }
    return ids;
}

// An existing directory that is neither empty nor a Maildir (a home directory chosen by
// mistake) is not filled with Maildir folders.
bool otherDirectory(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(path, error) || fs::is_empty(path, error))
        return false;
    return !fs::is_directory(path + "cur", error) &&
           !fs::exists(path + std::string(EXPORT_RECORD_NAME), error);
}

// Records of a board converted at a time, on the export's threads.
constexpr std::size_t EXPORT_WINDOW = 4096;

// One record of a board as the threads leave it for the target.
struct ConvertedMessage {
    enum class State { Unreadable, Known, Ready };
    State state = State::Unreadable;
    std::string key;
    MaildirFlags flags;
    std::string bytes;  // the mbox entry, or the message of a Maildir file
    unsigned long long sequence = 0;
    bool written = false;  // its Maildir file is in tmp/
};

// What one thread reuses from record to record.
struct ConvertScratch {
    IndexRecord record;
    std::string body;
};

// Record n of the board's list as the target takes it. Reads only what no other thread
// changes: the list, the record of the target and the answered ids.
void convertRecord(const MessageList& list, int n, const std::string& boardName,
                   const ExportRecord& exported, const std::unordered_set<std::string>& answered,
                   ExportFormat format, ConvertScratch& scratch, ConvertedMessage& out) {
    out.state = ConvertedMessage::State::Unreadable;
    out.written = false;
    out.bytes.clear();
    const std::string_view bytes = recordBytes(list, n);
    IndexRecord& record = scratch.record;
    if (!decodeIndexRecord(bytes, record))
        return;
    out.key = exportKey(boardName, record, bytes);
    if (exported.contains(out.key)) {
        out.state = ConvertedMessage::State::Known;
        return;
    }
    if (!readMessageBody(list, n, scratch.body))
        return;
    out.flags.seen = (record.flags & FLAG_READ) != 0;
    out.flags.flagged = (record.flags & FLAG_HELD) != 0;
    out.flags.replied = !record.messageId.empty() && answered.count(record.messageId) != 0;
    MailMessage message = mailMessage(record, scratch.body);
    out.bytes =
        format == ExportFormat::Mbox ? mboxEntry(message, out.flags) : std::move(message.bytes);
    out.state = ConvertedMessage::State::Ready;
}

// Bytes of mbox entries gathered before they are written.
constexpr std::size_t MBOX_WRITE_CHUNK = 1 << 20;

// Writes the chunks of an mbox file on a thread of its own, while the next ones are
// converted.
class ChunkWriter {
  public:
    // Chunks handed to the disk and not yet waited for.
    static constexpr off_t CHUNKS_IN_FLIGHT = 8;

    ChunkWriter() = default;
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;
    ~ChunkWriter() { wait(); }

    // Takes `chunk` over (leaving it empty) to be written to `fd` after what was handed
    // over before. False when an earlier chunk could not be written.
    bool write(int fd, std::string& chunk) {
        if (!wait())
            return false;
        writing_.swap(chunk);
        chunk.clear();
        auto work = [this, fd] {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            ok_ = writeAll(fd, writing_);
            if (!ok_ || at < 0)
                return;
            // The disk starts on it now, and the writing keeps pace with the disk: the
            // flush before the file goes into place then has little left to wait for.
            const auto length = static_cast<off_t>(writing_.size());
            ::sync_file_range(fd, at, length, SYNC_FILE_RANGE_WRITE);
            const off_t behind = length * CHUNKS_IN_FLIGHT;
            if (at >= behind)
                ::sync_file_range(fd, at - behind, length,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                      SYNC_FILE_RANGE_WAIT_AFTER);
        };
        try {
            thread_ = std::thread(work);
        } catch (const std::system_error&) {
            work();  // no thread to be had: written here
        }
        return true;
    }

    // Waits for the chunk being written; false when one could not be written.
    bool wait() {
        if (thread_.joinable())
            thread_.join();
        return ok_;
    }

  private:
    std::thread thread_;
    std::string writing_;
    bool ok_ = true;
};

class Target {
  public:
    Target(ExportFormat format, std::string path)
        : format_(format),
          path_(std::move(path)),
          maildir_(path_),
          record_(path_ + std::string(EXPORT_RECORD_NAME)) {}

    ExportRecord& record() { return record_; }
    const ExportRecord& record() const { return record_; }

    ~Target() { discard(); }

    // A Maildir's top folder (INBOX) is there in every Maildir++, whatever the boards
    // hold. An mbox file is written beside itself from the start: what it held first,
    // then the new messages as they come.
    bool open() {
        failedPath_ = path_;
        if (format_ == ExportFormat::Maildir)
            return maildir_.openFolder("");
        aside_ = openUserFileAside(path_);
        if (aside_.fd < 0)
            return false;
        const int old = ::open(aside_.target.c_str(), O_RDONLY | O_CLOEXEC);
        if (old < 0)
            return errno == ENOENT;
        std::string buffer(MBOX_WRITE_CHUNK, '\0');
        ssize_t n = 0;
        bool ok = true;
        while (ok && (n = ::read(old, buffer.data(), buffer.size())) > 0)
            ok = writeAll(aside_.fd, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        ::close(old);
        return ok && n == 0;
    }

    // The board whose messages add() takes next; its folder is made with its first one.
    void openBoard(const Board& board, bool privateMailbox) {
        folder_ = maildirFolderName(board.name, privateMailbox);
        folderOpen_ = false;
    }

    // Records a window of the board may hold at most: a Maildir's window ends where its
    // batch is full, so that the record stays as it is while a window is converted.
    std::size_t windowLength(std::size_t wanted) const {
        if (format_ == ExportFormat::Mbox)
            return wanted;
        return std::min(wanted, MAILDIR_COMMIT_BATCH - keys_.size());
    }

    // Writes the Maildir files of the converted messages into tmp/ of the board's folder,
    // on `threads` threads. False when the folder could not be made (nothing written).
    bool writeFiles(std::vector<ConvertedMessage>& messages, std::size_t threads) {
        if (format_ == ExportFormat::Mbox)
            return true;
        std::vector<std::size_t> ready;
        for (std::size_t i = 0; i < messages.size(); ++i)
            if (messages[i].state == ConvertedMessage::State::Ready)
                ready.push_back(i);
        if (ready.empty())
            return true;
        if (!folderOpen_ && !maildir_.openFolder(folder_)) {
            failedPath_ = path_ + folder_;
            return false;
        }
        folderOpen_ = true;
        const unsigned long long first = maildir_.reserve(ready.size());
        forEachOnThreads(ready.size(), threads, [&](std::size_t i, std::size_t) {
            ConvertedMessage& m = messages[ready[i]];
            m.sequence = first + i;
            m.written = maildir_.write(m.sequence, m.bytes);
        });
        return true;
    }

    // Takes a converted message (its Maildir file written by writeFiles) into the target.
    bool add(ConvertedMessage& message) {
        if (format_ == ExportFormat::Mbox) {
            keys_.push_back(std::move(message.key));
            mbox_ += message.bytes;
            if (mbox_.size() < MBOX_WRITE_CHUNK)
                return true;
            mboxOk_ = mboxOk_ && mboxWriter_.write(aside_.fd, mbox_);
            return mboxOk_;
        }
        if (!message.written) {
            failedPath_ = path_ + folder_;
            return false;
        }
        maildir_.adopt(message.sequence, message.flags);
        message.written = false;
        keys_.push_back(std::move(message.key));
        return keys_.size() < MAILDIR_COMMIT_BATCH || commit();
    }

    // Removes the Maildir file of a converted message that is not taken.
    void drop(ConvertedMessage& message) {
        if (message.written)
            maildir_.drop(message.sequence);
        message.written = false;
    }

    // The end of a board: a Maildir's messages go into place board by board, an mbox
    // file is written once at the end.
    bool endBoard() { return format_ == ExportFormat::Mbox || commit(); }

    // Puts what was added into place and records it.
    bool commit() {
        std::size_t done = keys_.size();
        if (format_ == ExportFormat::Maildir) {
            done = maildir_.commit();
        } else if (keys_.empty()) {
            // Nothing new: the file stays as it was, untouched.
            if (aside_.fd >= 0)
                finishUserFileAside(aside_, false);
        } else {
            mboxOk_ = mboxOk_ && mboxWriter_.wait() && writeAll(aside_.fd, mbox_);
            mbox_.clear();
            if (finishUserFileAside(aside_, mboxOk_) != UserFileResult::Written)
                done = 0;
        }
        record_.reserve(done);
        for (std::size_t i = 0; i < done; ++i) record_.add(std::move(keys_[i]));
        const bool ok = done == keys_.size();
        keys_.clear();
        if (!ok)
            failedPath_ = path_;
        if (!record_.save()) {
            failedPath_ = path_ + std::string(EXPORT_RECORD_NAME);
            return false;
        }
        return ok;
    }

    void discard() {
        maildir_.discard();
        mboxWriter_.wait();
        if (aside_.fd >= 0)
            finishUserFileAside(aside_, false);
        mbox_.clear();
        keys_.clear();
    }

    const std::string& failedPath() const { return failedPath_; }

  private:
    ExportFormat format_;
    std::string path_;
    MaildirWriter maildir_;
    ExportRecord record_;
    std::string folder_;
    bool folderOpen_ = false;
    UserFileAside aside_;
    ChunkWriter mboxWriter_;
    std::string mbox_;  // entries not yet written to the aside file
    bool mboxOk_ = true;
    std::vector<std::string> keys_;
    std::string failedPath_;
};

}  // namespace

ExportSummary exportBoards(Ui& ui, const std::string& messageDir, const BoardTable& table,
                           const std::vector<int>& boards, ExportFormat format,
                           const std::string& target, const ExportProgressReport& progress) {
    ExportSummary summary;
    if (format == ExportFormat::Maildir && otherDirectory(target)) {
        summary.status = ExportStatus::NotAMaildir;
        summary.failedPath = target;
        return summary;
    }
    Target out(format, target);
    if (!out.record().readable()) {
        summary.status = ExportStatus::RecordUnreadable;
        summary.failedPath = target + std::string(EXPORT_RECORD_NAME);
        return summary;
    }
    if (!out.open()) {
        summary.status = ExportStatus::WriteFailed;
        summary.failedPath = out.failedPath();
        return summary;
    }
    const std::size_t recordedBefore = out.record().size();
    const std::unordered_set<std::string> answered = answeredIds(ui, messageDir, table);
    MessageList list;
    const std::size_t threads = exportThreads();
    std::vector<ConvertScratch> scratch(threads);
    std::vector<ConvertedMessage> window;
    std::vector<ConvertedMessage> nextWindow;
    ExportProgress step;
    step.boards = static_cast<int>(boards.size());
    for (int index : boards) {
        if (index < 0 || index > table.boardLast())
            continue;
        const Board& board = table.boards[static_cast<std::size_t>(index)];
        ++step.board;
        step.boardName = board.name;
        step.added = step.known = 0;
        step.boardDone = false;
        out.openBoard(board, index == BOARD_PRIVATE);
        loadMessageList(ui, list, messageDir, board);
        const int count = recordCount(list);
        bool failed = false;
        auto convert = [&](std::vector<ConvertedMessage>& messages, int from) {
            forEachOnThreads(messages.size(), threads, [&](std::size_t i, std::size_t thread) {
                convertRecord(list, from + static_cast<int>(i), board.name, out.record(), answered,
                              format, scratch[thread], messages[i]);
            });
        };
        auto windowAt = [&](std::vector<ConvertedMessage>& messages, int from) {
            messages.resize(
                out.windowLength(std::min<std::size_t>(EXPORT_WINDOW, count - from + 1)));
        };
        int first = 1;
        if (count > 0) {
            windowAt(window, first);
            convert(window, first);
        }
        while (first <= count) {
            const int next = first + static_cast<int>(window.size());
            // Into an mbox file the next window is converted while this one is taken.
            std::thread ahead;
            if (format == ExportFormat::Mbox && next <= count) {
                windowAt(nextWindow, next);
                try {
                    ahead = std::thread(convert, std::ref(nextWindow), next);
                } catch (const std::system_error&) {
                    nextWindow.clear();  // converted below then
                }
            }
            const bool written = out.writeFiles(window, threads);
            for (std::size_t i = 0; i < window.size(); ++i) {
                ConvertedMessage& message = window[i];
                const int n = first + static_cast<int>(i);
                if (failed) {
                    out.drop(message);  // written after the one that failed
                    continue;
                }
                if (message.state == ConvertedMessage::State::Unreadable) {
                    ++summary.unreadable;
                    continue;
                }
                if (message.state == ConvertedMessage::State::Known) {
                    ++step.known;
                    continue;
                }
                if (!written || !out.add(message)) {
                    failed = true;
                    out.drop(message);
                    continue;
                }
                ++step.added;
                if (progress && (n % 256 == 0)) {
                    step.fraction = (step.board - 1 + static_cast<double>(n) / count) / step.boards;
                    progress(step);
                }
            }
            const bool convertedAhead = ahead.joinable();
            if (convertedAhead)
                ahead.join();
            if (failed || next > count)
                break;
            if (!convertedAhead) {
                windowAt(nextWindow, next);
                convert(nextWindow, next);
            }
            window.swap(nextWindow);
            first = next;
        }
        if (failed || !out.endBoard()) {
            summary.status = ExportStatus::WriteFailed;
            break;
        }
        summary.known += step.known;
        step.boardDone = true;
        step.fraction = static_cast<double>(step.board) / step.boards;
        if (progress)
            progress(step);
    }
    releaseMessageList(list);
    if (summary.status == ExportStatus::Done && !out.commit())
        summary.status = ExportStatus::WriteFailed;
    if (summary.status == ExportStatus::WriteFailed) {
        out.discard();
        summary.failedPath = out.failedPath();
    }
    summary.added = static_cast<int>(out.record().size() - recordedBefore);
    return summary;
}

std::string exportFailureText(const ExportSummary& summary) {
    switch (summary.status) {
        case ExportStatus::RecordUnreadable:
            return "Exportliste " + summary.failedPath + " nicht lesbar";
        case ExportStatus::NotAMaildir:
            return summary.failedPath + " ist kein Maildir und nicht leer";
        case ExportStatus::WriteFailed:
            return "Fehler beim Schreiben von " + summary.failedPath;
        case ExportStatus::Done:
            break;
    }
    return "";
}

}  // namespace lv
