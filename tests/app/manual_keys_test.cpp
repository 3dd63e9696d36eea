// The key table of the user's manual against the key map: every key the main window
// answers is in the table, the table names no key the window ignores, and the keys of
// one row do one thing while different rows do different things.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/commands.h"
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

std::vector<Row> keyTable() {
    std::ifstream in(MANUAL);
    std::stringstream all;
    all << in.rdbuf();
    const std::string html = all.str();
    const std::size_t start = html.find("<table id=\"tastentabelle\">");
    const std::size_t end = html.find("</table>", start);
    if (start == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "no key table in " << MANUAL;
        return {};
    }
    const std::string table = html.substr(start, end - start);
    const std::regex rowPattern(R"(<tr><td>(.*?)</td><td>(.*?)</td></tr>)");
    const std::regex keyPattern(R"(<kbd>(.*?)</kbd>)");
    std::vector<Row> rows;
    for (auto r = std::sregex_iterator(table.begin(), table.end(), rowPattern);
         r != std::sregex_iterator(); ++r) {
        Row row;
        row.spelled = (*r)[1].str();
        row.meaning = (*r)[2].str();
        const std::string cell = row.spelled;
        for (auto k = std::sregex_iterator(cell.begin(), cell.end(), keyPattern);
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

}  // namespace
}  // namespace lv
