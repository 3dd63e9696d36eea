// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menu.h"

namespace lv {

// Holds the texts of the whole menu bar in one flat table and turns them into items for the Ui.
// The position of an entry is its command id, so inserting, removing or moving a line shifts the
// ids after it and the MenuId values must follow. The accelerator is only text; the bindings
// themselves are in KEY_MAP and commandForKey.
const std::array<MenuEntry, MENU_ENTRY_COUNT> MENU_TABLE{{
    {"&Projekt", ""},
    {"Übe&r", ""},
    {"&Netzanruf", "F2"},
    {"Puffer &sortieren", "F3"},
    {"&Bretter crunchen", "F4"},
    {"&In Zwischenablage", "F5"},
    {"Be&zugsdatum ändern", "F6"},
    {"Server wä&hlen", "F7"},
    {"Paßwort einstellen", ""},
    {"&Ende", "F8"},
    {"", ""},
    {"&Maps", ""},
    {"&Brettliste bestellen", ""},
    {"B&retter bestellen", ""},
    {"Br&etter abbestellen", ""},
    {"&Hilfe anfordern", ""},
    {"&PM löschen", ""},
    {"Bretter e&infrieren", ""},
    {"Bretter frei&geben", ""},
    {"andere Nachricht", ""},
    {"", ""},
    {"&Einstellungen", ""},
    {"&Point", ""},
    {"&Modem", ""},
    {"&Sysopmodus", ""},
    {"&Netz", ""},
    {"EMai&lliste", ""},
    {"S&ignatur", ""},
    {"S&onstiges", ""},
    {"User&filterliste", ""},
    {"M&aps", ""},
    {"Fa&rben+Schrift", ""},
    {"", ""},
    {"&Sonstiges", ""},
    {"A&lle", "CTRL+A"},
    {"&Keine", "CTRL+K"},
    {"S&uchen", "CTRL+S"},
    {"weiter su&chen", "CTRL+U"},
    {"&weiterleiten", "CTRL+W"},
    {"User &filtern", "CTRL+F"},
    {"Nachricht nochmal sc&hicken", "CTRL+N"},
    {"Nachricht nache&ditieren", "CTRL+O"},
    {"Alles alt", "CTRL+R"},
    {"UU&Decode/Base64", "CTRL+D"},
    {"Neue Nachrichten markieren", "CTRL+B"},
    {"Wiedervorlage", "#"},
    {"Nachricht(en) halten/freigeben", ","},
    {"", ""},
    {"Supp&ort", ""},
    {"Brief an &Autor", ""},
    {"", ""},
    {"E&xtras", ""},
    {"&neues Brett / Archiv / Mailingliste", ""},
    {"&autom. Senden", ""},
    {"Brett &sortieren", ""},
    {"Protokoll lesen", ""},
    {"Protokoll löschen", ""},
    {"Batchdatei vor Sortieren", ""},
    {"", ""},
    {"P&GP", ""},
    {"&Einstellungen", ""},
    {"&Keys generieren", ""},
    {"&Public-Keys zeigen", ""},
    {"P&ublic-Key anfordern", "CTRL+Y"},
    {"Si&gnatur prüfen", "CTRL+S"},
    {"Nachricht entsch&lüsseln", "CTRL+E"},
    {"", ""},
    {"&Hilfe", ""},
    {"&Anleitung lesen", ""},
    {"&Geschichte von Lorivane", ""},
    {"Windows-Hilfe", "F1"},
    {"Homepage von Lorivane", ""},
}};

// Titles are not marked in the table but follow from the order: the first entry is one, and so is
// each entry after an empty text. Entry 10 is empty, so entry 11, "&Maps", starts the second menu.
std::vector<MenuItem> buildMenuItems() {
    std::vector<MenuItem> items;
    bool atTitle = true;
    for (int id = 0; id < MENU_ENTRY_COUNT; ++id) {
        const MenuEntry& e = MENU_TABLE[id];
        items.push_back({id, std::string(e.text), std::string(e.accelerator), atTitle});
        // Set after the push, since an empty entry makes the next one a title, not itself.
        atTitle = e.text.empty();
    }
    // The table does not end with an empty text, so the last menu is closed here, with an id one
    // past the table (72).
    items.push_back({MENU_ENTRY_COUNT, "", "", false});
    return items;
}

}  // namespace lv
