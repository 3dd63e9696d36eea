// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/encoding.h"
#include "system/frame.h"
#include "system/services.h"
#include "zconnect/command.h"
#include "zconnect/sort.h"

namespace lv {
namespace {

// The plain-buffer test looks at this many bytes of a file that has at least one more.
constexpr std::size_t kPlainTestBytes = 20;
// Name (without extension) of the working copy of a buffer the user chose.
constexpr std::string_view kImportCopyName = "import";
// Numbered names a buffer may take when its packed name is taken.
constexpr int kPackedNameVariants = 999;

bool endsWithUpperCased(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           upperCase(text.substr(text.size() - suffix.size())) == upperCase(suffix);
}

ImportStatus importStatusOf(SortStatus status) {
    switch (status) {
        case SortStatus::Sorted:
            return ImportStatus::Sorted;
        case SortStatus::Missing:
            return ImportStatus::Missing;
        case SortStatus::Defective:
        case SortStatus::FileError:
            return ImportStatus::Defective;
    }
    return ImportStatus::Defective;
}

void add(ImportResult& total, const SortResult& one) {
    ++total.buffers;
    total.messages += one.messages;
    total.filings += one.filings;
    total.duplicates += one.duplicates;
}

// `base` + `extension`, or, when a file has that name, the first free base-1, base-2, ...
// Empty when none is free.
std::string freeName(const std::string& base, std::string_view extension) {
    const std::string dotted = withPackerExtension("", extension);
    std::string name = base + dotted;
    for (int k = 1; fileExistsLong(name) && k <= kPackedNameVariants; ++k)
        name = base + "-" + std::to_string(k) + dotted;
    return fileExistsLong(name) ? std::string() : name;
}

// Gives the packed buffer a name that carries the packer extension. A received file is
// renamed; a file the user chose is copied into temp/ and the copy is used, so that the
// user's file keeps its name. The name never replaces a file: in temp/ it may belong to
// another buffer, kept because it did not sort or still waiting for its turn. Empty on
// failure.
std::string packedName(SortContext& ctx, const std::string& path, BufferOrigin origin,
                       bool& workCopy) {
    const std::string& extension = ctx.settings.packerExtension;
    if (origin == BufferOrigin::ChosenByUser) {
        std::string tempDir = ctx.dataPath + "temp/";
        if (!ensureDirectory(ctx.ui, tempDir))
            return {};
        const std::string copy = freeName(tempDir + std::string(kImportCopyName), extension);
        if (copy.empty() || !copyFileLong(path, copy))
            return {};
        workCopy = true;
        return copy;
    }
    const std::string target = freeName(withPackerExtension(path, ""), extension);
    if (target.empty())
        return {};
    std::error_code error;
    std::filesystem::rename(path, target, error);
    return error ? std::string() : target;
}

// Runs the unpack template on `packed` into `target`, stopping it once what it wrote
// passes `limit`. The exit status, -1 when it could not run, or RUN_STOPPED; a packer
// that ended after writing too much counts as stopped too.
int unpack(SortContext& ctx, const std::string& packed, const std::string& target,
           std::int64_t limit) {
    std::string command;
    if (!substituteCommand(currentUnpackTemplate(ctx.settings.unpackCommand), packed, "", command))
        return -1;
    command += ' ';
    appendCommandWord(command, target);
    auto withinLimit = [&target, limit] { return bytesBelow(target) <= limit; };
    const int status = runWhile(ctx.ui, ctx.clock, command, withinLimit);
    return status == RUN_STOPPED || withinLimit() ? status : RUN_STOPPED;
}

}  // namespace

std::int64_t unpackLimit(std::int64_t packedBytes, std::int64_t floorBytes) {
    return std::max(packedBytes * kUnpackFactor, floorBytes);
}

bool looksLikePlainBuffer(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[kPlainTestBytes + 1];
    if (!in.read(head, sizeof head))
        return false;
    for (std::size_t i = 0; i < kPlainTestBytes; ++i) {
        const auto byte = static_cast<unsigned char>(head[i]);
        if (byte <= 8 || byte > 127)
            return false;
    }
    return true;
}

std::string withPackerExtension(const std::string& path, std::string_view extension) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    std::string result = dot != std::string::npos && dot >= nameStart ? path.substr(0, dot) : path;
    if (!extension.empty() && extension.front() != '.')
        result += '.';
    result += extension;
    return result;
}

ImportResult importBuffer(SortContext& ctx, const std::string& path, BufferOrigin origin) {
    const bool deleteAfter = ctx.deleteBufferAfterSort;
    ctx.deleteBufferAfterSort = false;
    ImportResult result;

    const bool packedByName = endsWithUpperCased(path, ctx.settings.packerExtension);
    if (ctx.settings.unpackCommand.empty() ||
        (!packedByName && fileExistsLong(path) && looksLikePlainBuffer(path))) {
        ctx.deleteBufferAfterSort = deleteAfter;
        const SortResult sorted = sortBuffer(ctx, path);
        ctx.deleteBufferAfterSort = false;
        result.status = importStatusOf(sorted.status);
        if (sorted.status != SortStatus::Missing)
            add(result, sorted);
        return result;
    }
    if (!fileExistsLong(path)) {
        if (ctx.refreshView)
            ctx.refreshView();
        return result;
    }

    bool workCopy = false;
    std::string packed = path;
    if (!packedByName) {
        packed = packedName(ctx, path, origin, workCopy);
        if (packed.empty()) {
            logSortProtocol(ctx, "Puffer konnte nicht umbenannt werden: " + path);
            result.status = ImportStatus::UnpackFailed;
            return result;
        }
    }

    std::string temp2 = ctx.dataPath + "temp2/";
    ensureDirectory(ctx.ui, temp2);
    emptyDirectory(temp2);
    const std::int64_t limit = unpackLimit(fileLength(packed), ctx.settings.unpackFloorBytes);
    const int status = unpack(ctx, packed, temp2, limit);
    const std::vector<std::string> names =
        status == RUN_STOPPED ? std::vector<std::string>{} : listFilesBelow(temp2);
    result.status = ImportStatus::Sorted;
    if (status == RUN_STOPPED) {
        result.status = ImportStatus::Defective;
        showMessage(ctx.ui, kDefectiveBufferText);
        logSortProtocol(ctx,
                        std::string(kDefectiveBufferText) + ": entpackt mehr als " +
                            std::to_string(limit) +
                            " Bytes, Entpacken abgebrochen, der Puffer bleibt erhalten: " + packed);
    } else if (status != 0 || names.empty()) {
        result.status = ImportStatus::UnpackFailed;
        result.unpackerStatus = status;
        logSortProtocol(ctx, "Entpacken fehlgeschlagen (Status " + std::to_string(status) + ", " +
                                 std::to_string(names.size()) +
                                 " Dateien), der Puffer bleibt erhalten: " + packed);
    }

    const ShownBoard shown = rememberShownBoard(ctx);
    ctx.suppressBoardSave = true;
    ctx.unpackedFrom = packed;
    for (const std::string& name : names) {
        ctx.currentBufferPath = temp2 + name;
        ctx.deleteBufferAfterSort = true;
        const SortResult sorted = sortBuffer(ctx, ctx.currentBufferPath);
        ctx.deleteBufferAfterSort = false;
        add(result, sorted);
        if (sorted.status != SortStatus::Sorted && result.status == ImportStatus::Sorted) {
            result.status = ImportStatus::Defective;
        }
    }
    ctx.suppressBoardSave = false;
    ctx.unpackedFrom.clear();
    finishSort(ctx, shown);
    // What an unpacked buffer held is in the packed one, which stays unless all was sorted.
    emptyDirectory(temp2);
    if (result.status == ImportStatus::Defective && status != RUN_STOPPED)
        logSortProtocol(ctx, "Der gepackte Puffer bleibt erhalten: " + packed);

    if (workCopy)
        deleteFileLong(packed);
    if (deleteAfter && result.status == ImportStatus::Sorted) {
        deleteFileLong(workCopy ? path : packed);
    }
    return result;
}

}  // namespace lv
