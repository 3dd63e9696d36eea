// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The automatic reactions of every sort of received messages (F3, the net call,
// lorivane-cli import): receipts, the list service's board list, key answers and key
// import. Own messages never trigger one.

#include <cstddef>

#include "app/app.h"
#include "zconnect/sort.h"

namespace lv {

// The receipt template in templateDir.
inline constexpr const char* RECEIPT_TEMPLATE_FILE = "empb.txt";
// pgp.lst in the data directory: one line per imported key id, upper-cased.
inline constexpr const char* PGP_KEY_LIST_FILE = "pgp.lst";
// A receipt's text is cut here: the template may repeat values of the received message
// as often as it likes.
inline constexpr std::size_t RECEIPT_TEXT_LIMIT = 16 * 1024;
// A received key text longer than this is no public key of a point and is not handed to
// PGP.
inline constexpr std::size_t RECEIVED_KEY_TEXT_LIMIT = 64 * 1024;
// Nor is a key whose id (PGP-ID) is longer than this: the id becomes a line of pgp.lst.
inline constexpr std::size_t RECEIVED_KEY_ID_LIMIT = 256;

// At most this many automatic answers (receipts and key answers together) and key
// imports in one sort: a buffer of forged requests cannot make the program mail or run
// PGP without end. The rest is logged once with its count.
inline constexpr std::size_t MAX_AUTOMATIC_ANSWERS = 50;
inline constexpr std::size_t MAX_KEY_IMPORTS = 20;

// Sets ctx.reactions to the reactions for the active box of `app`. Messages they write
// (receipts, key answers) go through the outgoing writer into the outgoing board, so a
// sort that stops later keeps them. Within one sort each sender gets at most one key
// answer, each message at most one receipt and each key id is offered to PGP once.
void installSortReactions(App& app, SortContext& ctx);

}  // namespace lv
