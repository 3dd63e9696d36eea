// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cancellation request that follows deleting boards with "Bretter auch abbestellen?".

#include "app/app.h"
#include "store/boards.h"

namespace lv {

// When the deletion left an unsubscribe list (unsubscribeReady), stores a generated
// message to the list service (mapsUserName@boxNamedomain, subject mapsDelSubject, body
// = result.lst), shows "Brettabbestellungen wurden verschickt" and deletes result.lst.
// A list too short to send is deleted. Returns whether a message was stored. The caller
// reloads its view afterwards.
bool sendUnsubscribeList(App& app, const BoardDeletionResult& result);

}  // namespace lv
