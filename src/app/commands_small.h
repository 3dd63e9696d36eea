// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small commands of the main window: buffer choice, clipboard, server box choice,
// user filter, protocol log, signature and before-sort batch file, manual, history, help and home
// page, stop reading.

#include "app/app.h"
#include "system/shipped_files.h"

namespace lv {

// Deployment settings.
inline constexpr const char* HOME_PAGE_ADDRESS = "https://lorivane.example.org/";

void chooseAndSortBuffer(App& app);
void copyToClipboard(App& app);
void chooseServerBox(App& app);
// Makes box slot n active: settings of the old box saved, board list of box n loaded
// and counted, board list shown at its top.
void switchToBox(App& app, int box);
void filterSenderCommand(App& app);
void readProtocol(App& app);
// "S&ignatur": the signature file of the active box in the editor (created empty first).
void editSignature(App& app);
// "Batchdatei vor Sortieren": lv.bat in the editor, written with its comment lines first
// when missing.
void editBeforeSortBatch(App& app);
void deleteProtocol(App& app);
void showManual(App& app);
void showHistory(App& app);
void openHomePage(App& app);
void stopReading(App& app);

}  // namespace lv
