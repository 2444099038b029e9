// Test main for the dialog tests: one QApplication on the offscreen
// platform for the whole run, set up as the programs set theirs up.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/gui/application.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  vqd::gui::InitApplication();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
