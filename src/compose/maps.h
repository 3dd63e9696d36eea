// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of the box's list service ("Maps"): generated messages to the service,
// and ordering and cancelling boards chosen from its board list or the own boards.

#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"

namespace lv {

// The boards chosen for an ADD or DEL message, one name per line, in the data directory.
inline constexpr const char* MAPS_RESULT_FILE = "result.lst";

// mapsUserName "@" boxName domain.
std::string mapsServiceAddress(const App& app);

// The commands whose body is one line break.
enum class MapsCommand { BoardList, Help, ClearPm, HoldOn, HoldOff };

// Stores the command's message to the service and shows its notice ("Brettlisten-
// anforderung wurde verschickt", ...). The caller reloads its view. False when the
// message could not be stored.
bool sendMapsCommand(App& app, MapsCommand command);

// The lines of a received board list that chooseListedBoards offers (mode 0): a line not
// beginning with '/' loses its surrounding blanks and then everything before its first
// '/'; lines that then begin with '/' are offered, whatever follows the name.
std::vector<std::string> listedBoardLines(std::string_view mapsList);

// The board name of an offered line: up to its first TAB, then up to its first blank.
std::string listedBoardName(std::string_view line);

enum class ListedBoardsMode { Order = 0, Cancel = 1 };

// The chooser of "B&retter bestellen" / "Br&etter abbestellen": lines of mapsList (Order)
// or the own boards after the special ones (Cancel), several at a time. Writes the chosen
// names to result.lst (new) and returns true; false when nothing was chosen. In Order
// mode it asks "Sollen die Bretter direkt angelegt werden?" first; on Ja the chosen boards
// that do not exist yet are created (createOrderedBoards) and `createBoards` is set.
bool chooseListedBoards(App& app, const std::string& title, ListedBoardsMode mode,
                        bool& createBoards);

// Writes the names to result.lst (CR LF after each), as the chooser would.
bool writeResultList(App& app, const std::vector<std::string>& names);

// Each name that is not yet a board becomes one (createBoardIfMissing: hold time
// defaultHoldDays, created today); a name that names no board is noted in the protocol.
// The caller saves the board list.
void createOrderedBoards(App& app, const std::vector<std::string>& names);

// Sends result.lst to the service (subject mapsAddSubject, or mapsDelSubject when
// cancelling), deletes it and shows "Brettbestellungen wurden verschickt" /
// "Brettabbestellungen wurden verschickt". With `saveBoards` (boards were created) the
// board list is saved. False when nothing was stored; result.lst then stays.
bool sendResultList(App& app, bool cancel, bool saveBoards);

// "B&retter bestellen": needs a received board list (else the two-part hint "Bitte
// fordern Sie erst eine Brettliste an!" ...), then the chooser and sendResultList.
void orderBoards(App& app);
// "Br&etter abbestellen": the chooser over the own boards, then sendResultList.
void cancelBoards(App& app);
// "andere Nachricht": a new message to the service in mapsMessageMode.
void mapsOtherMessage(App& app);

// The hint shown when ordering without a received board list.
extern const char* const MAPS_NO_LIST_HINT;

}  // namespace lv
