// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one guard of every long operation: a sort (with its unpack command and the lines of
// lv.bat), a crunch, a compaction, a net call. Their waits keep the window alive, so the
// events typed meanwhile reach the dispatcher; while a guard is held the dispatcher only
// repaints and notes the close box, and no command can change the store, the view or the
// active box under the operation.

#include "app/app.h"

namespace lv {

class LongOperation {
  public:
    explicit LongOperation(App& app) : app_(app) { ++app_.longOperations; }
    ~LongOperation() { --app_.longOperations; }
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;

  private:
    App& app_;
};

inline bool longOperationRunning(const App& app) {
    return app.longOperations > 0;
}

}  // namespace lv
