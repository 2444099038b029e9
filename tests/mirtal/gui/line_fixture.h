// The main dialog's tests with a device on the in-memory line: a registry
// folder of their own, a scripted user, the virtual clock (or one derived
// from it) and the line bound as COM1.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/gui/scripted_ui.h"
#include "tests/support/gui_test_util.h"

namespace mirtal_test {

template <class ClockType = vqd::VirtualClock>
class DialogOnLine : public ::testing::Test {
 protected:
  DialogOnLine() { opener.Bind("COM1", &line); }

  // The texts of the message boxes shown so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const vqd::gui::MessageRecord& m : ui.messages) texts.push_back(m.text.toStdString());
    return texts;
  }

  vqd::test::TempDir home;
  vqd::test::ScopedEnv env{"XDG_CONFIG_HOME", home.Path()};
  vqd::gui::ScriptedUi ui;
  vqd::gui::ScopedUi scope{&ui};
  ClockType clock;
  vqd::ScopedClock useClock{&clock};
  vqd::MemoryLine line;
  vqd::MemoryPortOpener opener;
  vqd::ScopedPortOpener useOpener{&opener};
};

}  // namespace mirtal_test
