// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/board_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "export/export_record.h"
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

// Bytes of mbox entries gathered before they are written.
constexpr std::size_t MBOX_WRITE_CHUNK = 1 << 20;

class Target {
  public:
    Target(ExportFormat format, std::string path)
        : format_(format),
          path_(std::move(path)),
          maildir_(path_),
          record_(path_ + std::string(EXPORT_RECORD_NAME)) {}

    ExportRecord& record() { return record_; }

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

    bool add(const MailMessage& message, MaildirFlags flags, std::string key) {
        keys_.push_back(std::move(key));
        if (format_ == ExportFormat::Mbox) {
            mbox_ += mboxEntry(message, flags);
            if (mbox_.size() < MBOX_WRITE_CHUNK)
                return true;
            mboxOk_ = mboxOk_ && writeAll(aside_.fd, mbox_);
            mbox_.clear();
            return mboxOk_;
        }
        if (!folderOpen_ && !maildir_.openFolder(folder_)) {
            keys_.pop_back();
            failedPath_ = path_ + folder_;
            return false;
        }
        folderOpen_ = true;
        if (!maildir_.add(message.bytes, flags)) {
            keys_.pop_back();
            failedPath_ = path_ + folder_;
            return false;
        }
        return keys_.size() < MAILDIR_COMMIT_BATCH || commit();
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
            mboxOk_ = mboxOk_ && writeAll(aside_.fd, mbox_);
            mbox_.clear();
            if (finishUserFileAside(aside_, mboxOk_) != UserFileResult::Written)
                done = 0;
        }
        for (std::size_t i = 0; i < done; ++i) record_.add(keys_[i]);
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
    IndexRecord record;
    std::string body;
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
        for (int n = 1; n <= count && !failed; ++n) {
            const std::string_view bytes = recordBytes(list, n);
            if (!decodeIndexRecord(bytes, record)) {
                ++summary.unreadable;
                continue;
            }
            std::string key = exportKey(board.name, record, bytes);
            if (out.record().contains(key)) {
                ++step.known;
                continue;
            }
            if (!readMessageBody(list, n, body)) {
                ++summary.unreadable;
                continue;
            }
            MaildirFlags flags;
            flags.seen = (record.flags & FLAG_READ) != 0;
            flags.flagged = (record.flags & FLAG_HELD) != 0;
            flags.replied = !record.messageId.empty() && answered.count(record.messageId) != 0;
            if (!out.add(mailMessage(record, body), flags, std::move(key))) {
                failed = true;
                break;
            }
            ++step.added;
            if (progress && (n % 256 == 0)) {
                step.fraction = (step.board - 1 + static_cast<double>(n) / count) / step.boards;
                progress(step);
            }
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
