// The main dialog with its file dialogs answered by the test: a fixture for
// the tests that save and open configuration files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/gui/scripted_ui.h"
#include "mirtal/core/config_file.h"
#include "mirtal/core/config_store.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "tests/mirtal/core/config_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_env.h"

namespace mirtal::test {

class FileDialogFixture : public ::testing::Test {
 protected:
  FileDialogFixture() : env_("XDG_CONFIG_HOME", home_.Path()) { NewDialog(); }

  CMirtalDlg& NewDialog() {
    dlg_ = std::make_unique<CMirtalDlg>();
    dlg_->Create();
    return *dlg_;
  }

  std::string Path(const std::string& name) const { return (std::filesystem::path(files_.Path()) / name).string(); }

  void Open(const std::string& path) {
    ui.fileAnswers.push_back(QString::fromStdString(path));
    dlg_->SendCommand(IDC_OPEN, vqd::gui::BN_CLICKED);
  }
  void Save(const std::string& path) {
    ui.fileAnswers.push_back(QString::fromStdString(path));
    dlg_->SendCommand(IDC_SAVE, vqd::gui::BN_CLICKED);
  }
  // Writes the bytes to a file and opens it.
  void OpenBytes(const std::vector<uint8_t>& bytes, const std::string& name = "in.dat") {
    vqd::test::PutFileBytes(Path(name), bytes);
    Open(Path(name));
  }

  vqd::test::TempDir home_;
  vqd::test::ScopedEnv env_;
  vqd::test::TempDir files_;
  vqd::gui::ScriptedUi ui;
  vqd::gui::ScopedUi scope{&ui};
  std::unique_ptr<CMirtalDlg> dlg_;
};

}  // namespace mirtal::test
