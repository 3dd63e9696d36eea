// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Boards made and changed by hand: the checks of the board edit dialog (and of
// lorivane-cli's newboard and editboard), a group's hold time, and creating a board by
// name.

#include <optional>
#include <string>
#include <string_view>

#include "store/boards.h"

namespace lv {

// holdDays is stored as a signed 16-bit number.
inline constexpr int MAX_HOLD_DAYS = 32767;

// A name typed by the user (UTF-8) as the store keeps it: upper-cased by the comparison
// rule, in the DOS code page of the names that arrive in messages, control bytes blanked.
std::string boardNameFromText(std::string_view text);

// The refusal shown for a name entered for board `index` (already upper-cased and in
// the store's bytes), empty when the name may be stored: it must not be empty, must name
// a board (namesBoard), and no other board may have it.
std::string boardNameRefusal(const BoardTable& table, int index, std::string_view name);

// The hold time of a dialog field: its leading decimal number (text without digits gives
// 0, as an empty field does). None for a negative value or one above MAX_HOLD_DAYS: a
// negative hold time would make the next crunch delete every unheld message.
std::optional<int> parseHoldDays(std::string_view text);
inline constexpr std::string_view HOLD_DAYS_REFUSAL =
    "Die Haltezeit muss zwischen 0 und 32767 Tagen liegen";

// The "l.Eintrag" field: an empty field is 0 (no entry yet); otherwise the text must be
// DD.MM.YYYY HH:MM:SS, and none is returned when it is not.
std::optional<PackedTimestamp> parseLastArrival(std::string_view text);
inline constexpr std::string_view DATE_REFUSAL =
    "Das Datum muss die Form TT.MM.JJJJ HH:MM:SS haben";

inline constexpr std::string_view BOARD_TABLE_FULL = "Die Brettliste ist voll";

// Sets holdDays on every board (the special ones included) whose name begins with
// `groupPath`, which ends in '/' ("/" alone is no group). Returns how many changed.
int setGroupHoldDays(BoardTable& table, std::string_view groupPath, int holdDays);

// When no board of the table (the special boards included) has exactly this name,
// creates it with createBoard (holdDays, "erstellt am: " + today, the next id). The index
// of the board with that name, or none when it could not be created. The caller saves
// the board list.
std::optional<int> createBoardIfMissing(BoardTable& table, std::string_view name, int holdDays,
                                        PackedTimestamp today);

}  // namespace lv
