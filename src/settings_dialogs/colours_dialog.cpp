// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_dialogs/colours_dialog.h"

#include "app/main_window.h"
#include "settings_dialogs/settings_form.h"
#include "view/browser.h"
#include "view/message_view.h"

namespace lv {

namespace {

// Edits six display colours and the display font directly in the live settings, so that a preview
// can follow each choice. COLOUR_BUTTONS ties a button id to a settings field and drives the
// building of the buttons, the handling of a press and the way back. A copy taken before the form
// runs supplies the old colours when the form does not end with OK. The view is refreshed after
// either outcome.
const std::vector<std::string> PREVIEW_LINES = {
    ">>>> Quoteebene 4", ">>> Quoteebene 3", ">> Quoteebene 2", "> Quoteebene 1", "Normaler Text"};

// The order must match PREVIEW_LINES: entry 0 colours ">>>> Quoteebene 4", entry 4 "Normaler
// Text".
std::vector<std::uint32_t> previewColours(const Settings& s) {
    return {s.colourQuote4, s.colourQuote3, s.colourQuote2, s.colourQuote1, s.colourText};
}

struct ColourButton {
    int id;
    const char* text;
    std::uint32_t Settings::*colour;
};
constexpr ColourButton COLOUR_BUTTONS[] = {
    {CF_BACKGROUND, "Hintergrund", &Settings::colourBackground},
    {CF_TEXT, "Text", &Settings::colourText},
    {CF_QUOTE1, "Quote 1", &Settings::colourQuote1},
    {CF_QUOTE2, "Quote 2", &Settings::colourQuote2},
    {CF_QUOTE3, "Quote 3", &Settings::colourQuote3},
    {CF_QUOTE4, "Quote 4", &Settings::colourQuote4},
};
constexpr int BUTTON_STEP = 25;

}  // namespace

void editColoursAndFont(App& app) {
    Settings& s = app.settings.settings;
    const Settings before = s;
    SettingsForm f("Farben+Schriftart", 330);
    f.group("Einstellungen", 10, 10, 290, 205);
    int y = 30;
    for (const ColourButton& b : COLOUR_BUTTONS) {
        f.button(b.id, b.text, 20, y, 100, 25);
        y += BUTTON_STEP;
    }
    // After six steps of 25 from 30, y is 180, so this button follows the last colour button.
    f.button(CF_FONT, "Schrift", 20, y, 100, 25);
    f.preview(CF_PREVIEW, 130, 30, 150, 170, PREVIEW_LINES, displayFontFace(s), s.colourBackground,
              previewColours(s));
    f.button(CF_CANCEL, "Abbruch", 10, 220, 64, 25);
    f.okButton(CF_OK, "OK", 240, 220, 64, 25);
    const bool ok =
        runSettingsForm(app.ui, f, CF_OK, CF_CANCEL, [&](int dialog, const DialogEvent& e) {
            if (e.kind != DialogEventKind::Button) {
                return;
            }
            if (e.id == CF_FONT) {
                const std::string face = app.ui.chooseFont(displayFontFace(s));
                if (face.empty()) {
                    return;
                }
                // The new face goes in before the preview is redrawn below, since displayFontFace
                // reads it from s.
                s.fontName = face;
                applyDisplayFont(app);
            }
            for (const ColourButton& b : COLOUR_BUTTONS) {
                if (b.id == e.id) {
                    app.ui.chooseColour(s.*b.colour, s.*b.colour);
                }
            }
            app.ui.setControlLook(dialog, CF_PREVIEW, displayFontFace(s), s.colourBackground,
                                  previewColours(s));
        });
    // Field by field instead of s = before, which would also undo the chosen font name.
    if (!ok) {
        for (const ColourButton& b : COLOUR_BUTTONS) {
            s.*b.colour = before.*b.colour;
        }
    }
    refreshView(app);
}

}  // namespace lv
