// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands.h"
#include "platform/encoding.h"

namespace lv {

// Translates typed characters, function keys and toolbar buttons into commands. Characters and
// buttons are looked up in the two tables, function keys in a switch, and all three lookups answer
// Command::None for input without a binding. Different inputs may lead to the same command, as F5,
// Ctrl+C and button 124 do for CopyToClipboard. Character and Ctrl flag together form the key of
// an entry, and that pair has to stay unique because the first match wins.
const std::array<KeyBinding, KEY_BINDING_COUNT> KEY_MAP{{
    {'A', true, Command::SelectAll},
    {'B', true, Command::SelectNew},
    {'C', true, Command::CopyToClipboard},
    {'D', true, Command::Decode},
    {'E', true, Command::Decrypt},
    {'F', true, Command::FilterSender},
    {'K', true, Command::SelectNone},
    {'N', true, Command::Resend},
    {'O', true, Command::ReEdit},
    {'R', true, Command::MarkAllOld},
    {'S', true, Command::Search},
    {'U', true, Command::SearchAgain},
    {'W', true, Command::Forward},
    {'Y', true, Command::RequestKey},
    {0x1B, false, Command::Back},
    {'\r', false, Command::Enter},
    {'#', false, Command::Resubmission},
    {'+', false, Command::NextNew},
    {',', false, Command::HoldRelease},
    {'.', false, Command::ToggleView},
    {'A', false, Command::StopReading},
    {'C', false, Command::Delete},
    {'D', false, Command::Print},
    {'E', false, Command::Quit},
    {'G', false, Command::Extract},
    {'L', false, Command::Read},
    {'M', false, Command::RememberAddress},
    {'N', false, Command::ShowBinary},
    {'P', false, Command::PrivateReply},
    {'R', false, Command::BoardEdit},
    {'S', false, Command::Write},
    {'T', false, Command::Reply},
    {'U', false, Command::FollowReference},
    {'V', false, Command::Archive},
    {'W', false, Command::Next},
    {'Z', false, Command::Back},
    {'0', false, Command::MarkAllOldThenNext},
}};

// An id may occur only once, but a command may have several buttons: 101, 117 and 123 all mean
// Back.
const std::array<ButtonBinding, BUTTON_BINDING_COUNT> BUTTON_MAP{{
    {101, Command::Back},         {102, Command::Read},
    {103, Command::Reply},        {104, Command::Write},
    {105, Command::PrivateReply}, {106, Command::Delete},
    {107, Command::StopReading},  {108, Command::ShowBinary},
    {109, Command::Extract},      {110, Command::RememberAddress},
    {111, Command::Print},        {112, Command::FollowReference},
    {113, Command::BoardEdit},    {114, Command::Archive},
    {115, Command::NextNew},      {116, Command::ToggleView},
    {117, Command::Back},         {120, Command::NetCall},
    {121, Command::ServerChoice}, {122, Command::SortBuffer},
    {123, Command::Back},         {124, Command::CopyToClipboard},
    {125, Command::Write},        {126, Command::ToggleView},
}};

// Letters match in either case because the character is raised to upper case before the search, so
// table entries must be capitals. For example, 'a' becomes 'A', which gives SelectAll with Ctrl
// and StopReading without.
Command commandForChar(int ch, bool ctrl) {
    if (ch < 0 || ch > 0xFF) {
        return Command::None;
    }
    // The cast to unsigned char keeps codes from 0x80 up positive where char is signed; 0x84 would
    // otherwise turn into -124.
    const int upper = static_cast<unsigned char>(upperCaseChar(static_cast<char>(ch)));
    for (const KeyBinding& k : KEY_MAP) {
        if (k.ch == upper && k.ctrl == ctrl) {
            return k.command;
        }
    }
    return Command::None;
}

// Modifiers play no part here. The keys F2 to F8 must agree with the accelerator texts in
// MENU_TABLE, which are written separately.
Command commandForKey(int key) {
    switch (key) {
        case KEY_F1:
            return Command::Help;
        case KEY_F2:
            return Command::NetCall;
        case KEY_F3:
            return Command::SortBuffer;
        case KEY_F4:
            return Command::Crunch;
        case KEY_F5:
            return Command::CopyToClipboard;
        case KEY_F6:
            return Command::ReferenceDate;
        case KEY_F7:
            return Command::ServerChoice;
        case KEY_F8:
            return Command::Quit;
        case KEY_DELETE:
            return Command::Delete;
        default:
            return Command::None;
    }
}

// An unknown id is no error; it yields None like an unbound key.
Command commandForButton(int id) {
    for (const ButtonBinding& b : BUTTON_MAP) {
        if (b.id == id) {
            return b.command;
        }
    }
    return Command::None;
}

}  // namespace lv
