// Helpers for the dialog tests: user actions that Qt has no direct call
// for, a temporary folder and environment variables restored at scope end.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/gui/controls.h"

namespace vqd::test {

// The user chooses an item of a drop-down list (raises its selection
// notification, which SetCurSel does not).
inline void UserSelect(vqd::gui::ComboBox* combo, int index) {
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

// Shows a window and waits until it is the active one, so that focus
// changes send their focus events.
inline bool ShowActive(QWidget* w) {
  w->show();
  w->activateWindow();
  return QTest::qWaitForWindowActive(w, 2000);
}

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vqd-gui-XXXXXX").string();
    path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace vqd::test
