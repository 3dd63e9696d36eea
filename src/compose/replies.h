// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Commands that prepare the compose state and text.txt before the compose dialog: new
// messages, replies, forwards and the letter to the program's author.

#include <string_view>

#include "app/app.h"

namespace lv {

#ifndef LORIVANE_SUPPORT_ADDRESS
#define LORIVANE_SUPPORT_ADDRESS "support@lorivane.de"
#endif
// "Brief an &Autor" goes here; set for a deployment with -DLORIVANE_SUPPORT_ADDRESS=...
inline constexpr std::string_view SUPPORT_ADDRESS = LORIVANE_SUPPORT_ADDRESS;

void newMessage(App& app);
void startPrivateMessage(App& app);
void replyToMessage(App& app, bool privateReply);
void forwardMessage(App& app);
void letterToAuthor(App& app);

// Removes the decrypted file "text" and forgets which message it belonged to (after a
// reply quoted it, when another message is decrypted, at shutdown).
void removeDecryptedText(App& app);

}  // namespace lv
