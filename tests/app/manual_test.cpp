// SPDX-License-Identifier: GPL-3.0-or-later
// The user's manual against the program: its key table against the key map (every key
// the main window answers is in the table, the table names no key the window ignores,
// the keys of one row do one thing and different rows different things), and its table
// of menus against the menu table.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/commands.h"
#include "app/menu.h"
#include "platform/events.h"

namespace lv {
namespace {

const std::string MANUAL = std::string(LV_FIXTURES) + "/../../docs/lorivane-anleitung.html";

// A key as the main window tells it apart: a character with or without CTRL, or a key
// that is not a character.
struct Key {
    int ch = 0;
    bool ctrl = false;
    int key = KEY_NONE;
    bool operator<(const Key& o) const {
        return std::tie(ch, ctrl, key) < std::tie(o.ch, o.ctrl, o.key);
    }
};

Command commandOf(const Key& k) {
    return k.key != KEY_NONE ? commandForKey(k.key) : commandForChar(k.ch, k.ctrl);
}

// The manual's spelling of a key; false for a spelling it does not know.
bool parseKey(std::string text, Key& out) {
    static const std::map<std::string, int> named = {
        {"F1", KEY_F1}, {"F2", KEY_F2}, {"F3", KEY_F3}, {"F4", KEY_F4},      {"F5", KEY_F5},
        {"F6", KEY_F6}, {"F7", KEY_F7}, {"F8", KEY_F8}, {"Entf", KEY_DELETE}};
    out = Key{};
    if (auto it = named.find(text); it != named.end()) {
        out.key = it->second;
        return true;
    }
    if (text.rfind("STRG+", 0) == 0) {
        out.ctrl = true;
        text = text.substr(5);
    }
    if (text == "Enter") {
        out.ch = '\r';
    } else if (text == "Esc") {
        out.ch = 0x1B;
    } else if (text.size() == 1) {
        out.ch = static_cast<unsigned char>(text[0]);
    } else {
        return false;
    }
    return true;
}

struct Row {
    std::vector<Key> keys;
    std::string spelled;  // for the messages
    std::string meaning;
};

std::string readManual() {
    std::ifstream in(MANUAL);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The two cells of each row of the manual's table `id`, white space collapsed (the
// HTML breaks its lines anywhere).
std::vector<std::pair<std::string, std::string>> tableRows(const std::string& id) {
    const std::string html = readManual();
    const std::size_t start = html.find("<table id=\"" + id + "\">");
    const std::size_t end = html.find("</table>", start);
    if (start == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "no table " << id << " in " << MANUAL;
        return {};
    }
    const std::string table =
        std::regex_replace(html.substr(start, end - start), std::regex(R"(\s+)"), " ");
    const std::regex rowPattern(R"(<tr><td>(.*?)</td><td>(.*?)</td></tr>)");
    std::vector<std::pair<std::string, std::string>> rows;
    for (auto r = std::sregex_iterator(table.begin(), table.end(), rowPattern);
         r != std::sregex_iterator(); ++r) {
        rows.emplace_back((*r)[1].str(), (*r)[2].str());
    }
    return rows;
}

std::vector<Row> keyTable() {
    const std::regex keyPattern(R"(<kbd>(.*?)</kbd>)");
    std::vector<Row> rows;
    for (const auto& [keys, meaning] : tableRows("tastentabelle")) {
        Row row;
        row.spelled = keys;
        row.meaning = meaning;
        for (auto k = std::sregex_iterator(keys.begin(), keys.end(), keyPattern);
             k != std::sregex_iterator(); ++k) {
            Key key;
            EXPECT_TRUE(parseKey((*k)[1].str(), key)) << "unknown key " << (*k)[1].str();
            row.keys.push_back(key);
        }
        EXPECT_FALSE(row.keys.empty()) << "a row without a key: " << row.spelled;
        rows.push_back(row);
    }
    return rows;
}

// Every key the main window answers: the key map's characters and the other keys
// that have a command.
std::set<Key> answeredKeys() {
    std::set<Key> keys;
    for (const KeyBinding& b : KEY_MAP) {
        keys.insert(Key{b.ch, b.ctrl, KEY_NONE});
    }
    for (int code = 1; code < 0x100; ++code) {
        if (commandForKey(code) != Command::None) {
            keys.insert(Key{0, false, code});
        }
    }
    return keys;
}

TEST(ManualKeyTable, ListsEveryKeyOfTheKeyMapAndNoOther) {
    const std::vector<Row> rows = keyTable();
    ASSERT_FALSE(rows.empty());
    std::set<Key> listed;
    for (const Row& row : rows) {
        for (const Key& k : row.keys) {
            EXPECT_TRUE(listed.insert(k).second) << "listed twice: " << row.spelled;
            EXPECT_NE(commandOf(k), Command::None) << "the window ignores " << row.spelled;
        }
    }
    for (const Key& k : answeredKeys()) {
        EXPECT_EQ(listed.count(k), 1u)
            << "missing in the table: char " << k.ch << " ctrl " << k.ctrl << " key " << k.key;
    }
}

TEST(ManualKeyTable, OneRowIsOneCommand) {
    std::map<Command, std::string> rowOf;
    for (const Row& row : keyTable()) {
        EXPECT_FALSE(row.meaning.empty()) << row.spelled;
        ASSERT_FALSE(row.keys.empty());
        const Command c = commandOf(row.keys.front());
        for (const Key& k : row.keys) {
            EXPECT_EQ(commandOf(k), c)
                << "the keys of one row do different things: " << row.spelled;
        }
        const auto [it, fresh] = rowOf.emplace(c, row.spelled);
        EXPECT_TRUE(fresh) << row.spelled << " does what " << it->second
                           << " does: one row for both";
    }
}

// The manual's table of menus has a row for each menu of the window, and that row names
// each of the menu's entries as the menu shows it.
TEST(ManualMenuTable, NamesEveryEntryUnderItsMenu) {
    std::map<std::string, std::string> entriesOf;
    for (const auto& [menu, entries] : tableRows("menues")) {
        entriesOf[menu] = std::regex_replace(entries, std::regex("<[^>]*>"), "");
    }
    ASSERT_FALSE(entriesOf.empty());
    std::string menu;
    int titles = 0;
    for (const MenuItem& item : buildMenuItems()) {
        std::string text = item.text;
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        if (text.empty()) {
            continue;
        }
        if (item.title) {
            menu = text;
            ++titles;
            EXPECT_EQ(entriesOf.count(menu), 1u) << "no row for the menu " << menu;
            continue;
        }
        EXPECT_NE(entriesOf[menu].find(text), std::string::npos)
            << "the row of " << menu << " lacks " << text;
    }
    EXPECT_EQ(static_cast<int>(entriesOf.size()), titles) << "a row for a menu the window lacks";
}

}  // namespace
}  // namespace lv
