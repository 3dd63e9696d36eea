// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/unsubscribe.h"

#include "compose/maps.h"
#include "compose/support_files.h"
#include "compose/writer.h"
#include "system/frame.h"
#include "system/services.h"

namespace lv {

bool sendUnsubscribeList(App& app, const BoardDeletionResult& result) {
    if (result.unsubscribeListPath.empty())
        return false;
    if (!result.unsubscribeReady) {
        // Nothing worth sending (only ">>" boards, or none deleted).
        deleteFileLong(result.unsubscribeListPath);
        return false;
    }
    std::string body;
    if (!readWorkFile(result.unsubscribeListPath, body))
        return false;
    const bool stored = storeGeneratedMessage(app, mapsServiceAddress(app), "",
                                              app.settings.point.mapsDelSubject, body, false);
    // A list that could not be stored stays, so the cancellation can be sent later.
    if (!stored)
        return false;
    showMessage(app.ui, "Brettabbestellungen wurden verschickt");
    deleteFileLong(result.unsubscribeListPath);
    return true;
}

}  // namespace lv
